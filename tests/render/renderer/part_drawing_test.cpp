// Part drawing under the virtual display: lamp values of vehicle parts read back at
// the part's draw, gauge needles, odometer digits, the rocking dummy, planters, the
// trailer axle's wheels and the loose bonnet that must not glow.

#include <gtest/gtest.h>

#include <cmath>

#include "render/renderer/part_drawing.h"
#include "sim/characters/practice_target.h"
#include "sim/construction/garden.h"
#include "sim/construction/gardens.h"
#include "sim/construction/part.h"
#include "sim/mechanics/vehicle_controls.h"
#include "tests/render/renderer/draw_watch.h"
#include "tests/support/camp_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using rendertest::DrawRecord;

// Most tests here send one bare part through drawPart in a small world and read back the draw
// records collected in draws. Records pile up until cleared, so a test that draws more than once
// clears them in between. drawsOf picks records by the address of a model, so the checks name
// entries in the renderer's own model tables. The two PartDials tests call the needle and digit
// functions directly and need no renderer.
constexpr Color white{255, 255, 255, 255};
constexpr float degree = 3.14159265358979323846f / 180.0f;

// The camp with its jeep running, lamps on: every jeep-mounted lamp has power.
World poweredCamp()
{
    World world = newCampWorld();
    world.jeepControls.engineState = EngineState::Running;
    world.jeepHeadlights = true;
    return world;
}

Part partOfKind(int32_t kind, int32_t id)
{
    Part part;
    part.id = id;
    part.kind = kind;
    return part;
}

class PartDrawing : public rendertest::LoadedRendererTest {
protected:
    void SetUp() override
    {
        rendertest::LoadedRendererTest::SetUp();
        // The index and the list are emptied together, so a test starts with no nearby lights,
        // whatever the base set-up left in them.
        impl().nearbyLightIndex.clear();
        impl().nearbyLights.clear();
    }
    // The part drawn at a fixed place near the camera.
    void draw(const World& world, const Part& part, int withAxleWheels = 1)
    {
        const Matrix at = MatrixTranslate(0.0f, 0.0f, -3.0f);
        impl().drawPart(world, part, white, withAxleWheels, &at);
    }
};

TEST_F(PartDrawing, TaillightPanelShowsBrakeAndRunningLamps)
{
    Renderer::Impl& r = impl();
    World world = poweredCamp();
    struct Case {
        const char* name;
        bool braking;
        float condition;
        float brake;
    };
    // The worn-out row keeps braking true, so its 0 can only come from the condition. The middle
    // row shows that the running lamps alone give 0.22 rather than nothing.
    const Case cases[] = {
        {"braking", true, 100.0f, 1.4f},
        {"lamps on", false, 100.0f, 0.22f},
        {"worn out", true, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The brake lamp is state of the world, while the condition belongs to the part; a case
        // needs both set before the draw.
        world.jeepBrakeLamp = c.braking;
        Part panel = partOfKind(36, 900);
        panel.onJeep = true;
        panel.condition = c.condition;
        draws.clear();
        draw(world, panel);
        const std::vector<DrawRecord> drawn = drawsOf(&r.partKindModels[36].model);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_NEAR(drawn[0].brakeLamp, c.brake, 1e-6f);
        // The headlights are on in this world, yet the panel's light shows up only as brakeLamp.
        EXPECT_EQ(drawn[0].vehicleLamp, 0.0f);
    }
}

TEST_F(PartDrawing, LooseBonnetBesideAPoweredJeepStaysDark)
{
    Renderer::Impl& r = impl();
    World world = poweredCamp();
    // Without power on assembly 0 the dark bonnet would prove nothing, so this is checked first.
    ASSERT_TRUE(world.hasStarterPower(0));
    Part bonnet = partOfKind(32, 901);
    bonnet.flags = 1u;  // its lamp switch on
    // A part's default assembly id is 0, the same id that has power here. onJeep is left unset,
    // and the lamp must stay dark although both the id and the switch would fit.
    ASSERT_EQ(bonnet.assemblyId, 0);
    draw(world, bonnet);
    const std::vector<DrawRecord> drawn = drawsOf(&r.partKindModels[32].model);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].vehicleLamp, 0.0f);
    rendertest::expectNeutral(r);
}

TEST(PartDials, NeedleSweepsTwoHundredSeventyDegrees)
{
    const struct {
        float fraction;
        float degrees;
    } cases[] = {{0.0f, 135.0f}, {0.5f, 0.0f}, {1.0f, -135.0f}, {0.25f, 67.5f}};
    // The sweep runs backwards from +135 to -135 degrees, that is 135 - 270 x fraction: 0.25 gives
    // 135 - 67.5 = 67.5. The function returns radians, hence the factor.
    for (const auto& c : cases) {
        EXPECT_NEAR(gaugeNeedleAngle(c.fraction), c.degrees * degree, 1e-5f) << c.fraction;
    }
}

TEST(PartDials, OdometerShowsHundredsOfMetresInSixDigits)
{
    const struct {
        double metres;
        std::array<int32_t, 6> digits;
    } cases[] = {
        {123456789.0, {2, 3, 4, 5, 6, 7}},
        {99.0, {0, 0, 0, 0, 0, 0}},
        {1250.0, {0, 0, 0, 0, 1, 2}},
        {-500.0, {0, 0, 0, 0, 0, 0}},
    };
    // Metres are divided by 100, cut to a whole number and kept to six digits: 123456789 gives
    // 1234567, whose last six digits are 234567. 99 m is still 0, 1250 m gives 12, and a negative
    // distance shows as 0.
    for (const auto& c : cases) {
        EXPECT_EQ(odometerDigits(c.metres), c.digits) << c.metres;
    }
}

TEST_F(PartDrawing, JeepOdometerDrawsBothRowsOfDigits)
{
    Renderer::Impl& r = impl();
    World world = poweredCamp();
    world.jeepControls.odometer = 123456789.0;
    world.jeepControls.tripDistance = 1250.0;
    Part odometer = partOfKind(78, 902);
    odometer.onJeep = true;
    draw(world, odometer);
    std::vector<int32_t> shown;
    std::vector<float> ys;
    for (const DrawRecord& d : draws) {
        // Comparing a record's model with the ten digit models turns it back into a number. The
        // records are walked in draw order, so shown also fixes the order in which the digits are
        // drawn.
        for (int digit = 0; digit < 10; ++digit) {
            if (d.model == &r.odometerDigitModels[static_cast<std::size_t>(digit)].model) {
                shown.push_back(digit);
                ys.push_back(d.transform.m13);
            }
        }
    }
    // First the odometer's six digits, then the trip's: 1250 m is 12 hundreds, padded to 000012.
    const std::vector<int32_t> expected{2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 1, 2};
    EXPECT_EQ(shown, expected);
    // The next check reads entries 0 and 6, the first digit of each row, so the count must hold
    // before it.
    ASSERT_EQ(ys.size(), 12u);
    EXPECT_GT(ys[0], ys[6]);  // the odometer row above the trip row
}

TEST_F(PartDrawing, PracticeDummyRocksWithItsWobble)
{
    Renderer::Impl& r = impl();
    // At 0.5 the swing is 0.0325, half of the 0.065 bound tested below; the angle comes to about
    // -0.0286 radians.
    EXPECT_NEAR(dummyRockAngle(0.5f), 0.0325f * std::sin(10.5f), 1e-6f);
    for (float t = 0.0f; t < 2.0f; t += 0.01f) {
        ASSERT_LE(std::abs(dummyRockAngle(t)), 0.065f);
    }

    World world = newCampWorld();
    Part dummy = partOfKind(60, 903);
    draw(world, dummy);
    std::vector<DrawRecord> body = drawsOf(&r.dummyBodyModel.model);
    ASSERT_EQ(body.size(), 1u);
    EXPECT_NEAR(body[0].transform.m6, 0.0f, 1e-6f);  // upright without a record

    PracticeTarget target;
    target.flashTime = 0.5f;
    target.marks.push_back(PracticeTargetMark{0.0f, 0.3f, 0.1f, 10.0f});
    target.marks.push_back(PracticeTargetMark{0.0f, 0.1f, 0.1f, 0.0f});  // faded
    // The record is found by the part's id. The first draw had none, so the same dummy stood
    // upright.
    world.practiceTargets[dummy.id] = target;
    draws.clear();
    draw(world, dummy);
    body = drawsOf(&r.dummyBodyModel.model);
    ASSERT_EQ(body.size(), 1u);
    // The body's y axis tips by the angle about x: its z component is sin(a).
    EXPECT_NEAR(body[0].transform.m6, std::sin(0.0325f * std::sin(10.5f)), 1e-5f);
    // Two marks are stored but one is drawn: the mark whose last value is 0 is left out.
    EXPECT_EQ(drawsOf(&r.hitMarkModel.model).size(), 1u);

    draws.clear();
    // The live mark is still in the record, so an empty result can only come from the shadow pass.
    r.shadowPassActive = true;
    draw(world, dummy);
    EXPECT_TRUE(drawsOf(&r.hitMarkModel.model).empty());
}

TEST_F(PartDrawing, PlanterShowsOnlyFruitBeyondTheFirstHundredth)
{
    Renderer::Impl& r = impl();
    World world = newCampWorld();
    Part planter = partOfKind(45, 904);
    // No garden is stored for this planter yet: the plant is drawn all the same, without fruit.
    draw(world, planter);
    EXPECT_EQ(drawsOf(&r.tomatoPlantModel.model).size(), 1u);
    EXPECT_TRUE(drawsOf(&r.tomatoModel.model).empty());

    // Fruiting, but every slot at ripeness 0.01 at most: still no fruit; one beyond it.
    GardenState garden;
    garden.growth = 20.0f;
    float edge = 0.008f;  // the largest growth that reads as ripeness 0.01 at most
    // The float quotient may land just above 0.01, so edge moves down one representable value at a
    // time until it is at the limit or under it.
    while (edge / ripeTomatoGrowth > 0.01f) {
        edge = std::nextafter(edge, 0.0f);
    }
    // Five slots sit at the limit and the last lies a tenth above 0.008, so exactly one fruit
    // shows that ripeness must exceed 0.01, not merely reach it.
    garden.tomatoGrowth = {edge, edge, edge, edge, edge, 0.0088f};
    world.gardens[planter.id] = garden;
    ASSERT_LE(tomatoRipeness(world.findPlanterState(planter.id), 0), 0.01f);
    // Together with the check above this pins slot 0 between 0.0099 and 0.01; a value far below
    // would not test the limit.
    ASSERT_GT(tomatoRipeness(world.findPlanterState(planter.id), 0), 0.0099f);
    draws.clear();
    draw(world, planter);
    EXPECT_EQ(drawsOf(&r.tomatoModel.model).size(), 1u);

    garden.tomatoGrowth = {10.0f, 10.0f, 10.0f, 10.0f, 10.0f, 10.0f};
    world.gardens[planter.id] = garden;
    ASSERT_GT(tomatoRipeness(world.findPlanterState(planter.id), 0), 0.99f);
    draws.clear();
    draw(world, planter);
    // One fruit per slot. The length of m0, m1, m2 is the scale along the model's x axis, which a
    // rotation does not change.
    const std::vector<DrawRecord> fruit = drawsOf(&r.tomatoModel.model);
    ASSERT_EQ(fruit.size(), 6u);
    // Ripe fruit at full size.
    EXPECT_NEAR(Vector3Length({fruit[0].transform.m0, fruit[0].transform.m1, fruit[0].transform.m2}), 1.0f, 1e-4f);
}

TEST_F(PartDrawing, TrailerAxleWheelsOnlyWhenAsked)
{
    Renderer::Impl& r = impl();
    World world = newCampWorld();
    Part axle = partOfKind(5, 905);
    // The flags are the same for both draws, so the wheels appear or vanish through the last
    // argument alone.
    axle.flags = 3u;
    draw(world, axle, 1);
    EXPECT_EQ(drawsOf(&r.jeepComponentModels[0].model).size(), 1u);
    EXPECT_EQ(drawsOf(&r.jeepComponentModels[1].model).size(), 1u);
    draws.clear();
    draw(world, axle, 0);
    EXPECT_TRUE(drawsOf(&r.jeepComponentModels[0].model).empty());
    EXPECT_TRUE(drawsOf(&r.jeepComponentModels[1].model).empty());
}

TEST_F(PartDrawing, BusDoorPreviewUsesTheAnimatedModelAndTint)
{
    Renderer::Impl& r = impl();
    World world = newCampWorld();
    Part door = partOfKind(37, 906);
    // Called directly because the fixture's draw always passes white and a placement matrix, while
    // the preview has its own tint and no matrix.
    r.drawPart(world, door, Color{90, 200, 90, 120}, 0, nullptr);
    ASSERT_EQ(draws.size(), 1u);
    // Checked before at(), which throws when the id is missing.
    ASSERT_EQ(r.animatedParts.count(door.id), 1u);
    EXPECT_EQ(draws[0].model, &r.animatedParts.at(door.id)->model);
    EXPECT_EQ(r.partKindModels[37].model.meshCount > 0, true);
    // The kind's shared model exists too, as the line above shows, but the door is drawn from the
    // record kept under its own part id.
    EXPECT_NE(draws[0].model, &r.partKindModels[37].model);
}

}  // namespace
}  // namespace korvale
