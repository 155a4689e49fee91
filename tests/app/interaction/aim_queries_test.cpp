/*
 * Exercises the App's queries for what the player aims at: storage, radios, parts, furnishings,
 * the jeep and its controls. Each test puts a small world into the App, aims a view at a point and
 * compares the answer. The world comes first because the targets are computed from positions in
 * it. The value for nothing aimed differs between queries, so read each expectation with its own
 * query in mind.
 */
#include "app/interaction/aim_queries.h"

#include <gtest/gtest.h>

#include "render/models/dashboard_controls.h"
#include "sim/construction/gardens.h"
#include "sim/construction/part_kind.h"
#include "tests/app/interaction/aim_scene.h"
#include "tests/support/garden_worlds.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/records.h"
#include "world/jeep_components.h"

namespace korvale {
namespace {

using aimtest::aimViewAt;
using aimtest::openGroundAt;
using aimtest::targetHeight;
using cameratest::addBoard;
using cameratest::loadedApp;
using cameratest::lookAt;


// The player looks along negative z here, so a greater distance lowers z. Height counts from the
// player's position, at ground level.
Vec3 ahead(const World& world, double along, double height = targetHeight)
{
    return world.playerPosition + Vec3{0.0, height, -along};
}

RadioBeacon radioAt(int32_t id, const Vec3& base)
{
    RadioBeacon radio;
    radio.id = id;
    radio.position = base;
    return radio;
}

// A small cube of storage centred at the point.
void addCube(World& world, int32_t id, const Vec3& centre)
{
    const Vec3 half{0.2, 0.2, 0.2};
    test::addRegion(world, id, centre - half, centre + half);
}

struct Answers {
    int32_t storage = 0;
    int32_t radio = 0;
    AimHit part;
    float boardDistance = 0.0f;  // from the aim ray's origin to the board's face
};

// Two storages and two radios on the line of sight (the farther of each listed first)
// and a board between them, around a player standing at (x, z).
Answers answersAt(App& app, double x, double z)
{
    // Each query gets a fresh world, so the storages, the radios and the board never block one
    // another.
    Answers answers;
    app.world = openGroundAt(x, z);
    addCube(app.world, 1, ahead(app.world, 2.6));
    addCube(app.world, 2, ahead(app.world, 1.6));
    lookAt(app, ahead(app.world, 2.6));
    answers.storage = app.aimedStorage();

    app.world = openGroundAt(x, z);
    app.world.beacons.push_back(radioAt(7, ahead(app.world, 2.6, targetHeight - 0.2)));
    app.world.beacons.push_back(radioAt(8, ahead(app.world, 1.6, targetHeight - 0.2)));
    lookAt(app, ahead(app.world, 2.6));
    answers.radio = app.aimedRadioBeacon();

    app.world = openGroundAt(x, z);
    addBoard(app.world, ahead(app.world, 2.0), 0.6, 0.6, 0.02);
    lookAt(app, ahead(app.world, 2.0));
    answers.part = app.pickAimed(4.0f);
    // The board is 0.02 thick and centred on the aimed point, so its face is 0.01 nearer. The
    // positions are subtracted in double, and only the short length becomes a float.
    answers.boardDistance = static_cast<float>(length(ahead(app.world, 2.0) - centreRay(app.aimCamera()).origin)) - 0.01f;
    return answers;
}

TEST(AimQueries, NearerStorageFirstRadioAndThePartHitTheSameFarFromTheOrigin)
{
    App& app = loadedApp();
    struct Case {
        const char* name;
        double x, z;
    };
    // Near coordinate 100000 neighbouring floats lie about 0.008 apart, more than the 0.005
    // allowed below, so the far case can expose a hit distance computed from positions held as
    // float.
    const Case cases[] = {{"near the origin", cameratest::openX, cameratest::openZ},
                          {"100 km out", cameratest::openX + 100000.0, cameratest::openZ - 100000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answers answers = answersAt(app, c.x, c.z);
        EXPECT_EQ(answers.storage, 2);  // the nearer, though listed second
        EXPECT_EQ(answers.radio, 7);    // the first listed, though farther
        EXPECT_EQ(answers.part.partId, 1);
        EXPECT_TRUE(answers.part.hit);
        EXPECT_NEAR(answers.part.distance, answers.boardDistance, 0.005);
    }
}

// The view is on the ground, which is no part, so neither its distance nor its point may show up
// in the answer.
TEST(AimQueries, AHitThatIsNoPartIsAllZero)
{
    App& app = loadedApp();
    app.world = openGroundAt(cameratest::openX, cameratest::openZ);
    lookAt(app, app.world.playerPosition + Vec3{0.0, 0.0, -2.0});  // the bare ground
    const AimHit ground = app.pickAimed(4.0f);
    EXPECT_FALSE(ground.hit);
    EXPECT_EQ(ground.partId, 0);
    EXPECT_EQ(ground.distance, 0.0f);
    EXPECT_EQ(ground.point, Vec3{});
}

// The empty answers differ: -2 for the seat, 0 for the headlight part, -1 for the vehicle, whose 0
// already means the jeep.
TEST(AimQueries, WithoutTheJeepNothingOfItIsAimed)
{
    App& app = loadedApp();
    app.world = openGroundAt(cameratest::openX, cameratest::openZ);
    lookAt(app, ahead(app.world, 2.0));
    EXPECT_EQ(app.aimedJeepSeat(), -2);
    EXPECT_EQ(app.aimedJeepComponent(), -1);
    EXPECT_EQ(app.aimedHingedPart(false), -1);
    EXPECT_EQ(app.aimedDrivableBuild(), -1);
    EXPECT_EQ(app.aimedVehicle(), -1);
    EXPECT_FALSE(app.aimedJeepDriverSeatSpot());
    EXPECT_EQ(app.headlightPart(), 0);
}

TEST(AimQueries, ATomatoBehindAWallIsNotAimedOneTheWallOnlyGrazesIs)
{
    App& app = loadedApp();
    // Rebuilds the world on each call, which removes the board of the case before. The planter
    // lands in the same place each time, so the tomato position from the first call still holds in
    // the loop.
    const auto planterScene = [&app] {
        app.world = openGroundAt(cameratest::openX, cameratest::openZ);
        // The part is placed by its centre, so half its height rests it on the ground.
        const double height = partKindDefaultSize(kindValue(PartKind::PottedTomatoPlant)).y;
        addLoosePart(app.world, 1, kindValue(PartKind::PottedTomatoPlant), ahead(app.world, 2.0, height * 0.5));
        GardenState garden;
        garden.growth = maxGardenGrowthDays;
        garden.tomatoGrowth.fill(ripeTomatoGrowth);
        app.world.gardens[1] = garden;
        const Vec3 tomato = app.world.tomatoPosition(*app.world.findPart(1), 0);
        lookAt(app, tomato);
        return tomato;
    };
    const Vec3 tomato = planterScene();
    const AimedFurnishing open = app.aimedFurnishing();
    EXPECT_EQ(open.partId, 1);
    EXPECT_EQ(open.tomatoSlot, 0);

    struct Case {
        const char* name;
        double gap;  // metres from the tomato's near side to the board's face, along z
        int32_t slot;
    };
    const Case cases[] = {{"grazing", 0.04, 0}, {"a wall", 0.4, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        planterScene();
        // The player stands on the positive z side. The tomato's near side is 0.075 from its
        // centre, so a gap of 0.4 puts the board's centre at 0.465 and its near face at 0.475.
        // With 0.04 that face is at 0.115 and the tomato still counts as aimed: a hit just before
        // it is tolerated.
        addBoard(app.world, tomato + Vec3{0.0, 0.0, 0.075 + c.gap - 0.01}, 0.6, 0.6, 0.02);
        EXPECT_EQ(app.aimedFurnishing().tomatoSlot, c.slot);
    }
}

TEST(AimQueries, TheJeepRadarScreenIsAimedUnlessAWallStandsBeforeIt)
{
    App& app = loadedApp();
    app.world = parkedJeepWorld();
    seatJeepDriver(app.world);
    const Vec3 radar = app.world.jeepPointToWorld(jeepComponentOffset(10));
    aimViewAt(app, radar);
    // A clear view answers -1 and the blocked one below answers 0, so these values do not read
    // like those of aimedVehicle.
    EXPECT_EQ(app.aimedRadarScreen(), -1);

    const ViewRay ray = centreRay(app.viewCamera());
    addBoard(app.world, ray.origin + (radar - ray.origin) * 0.5, 0.5, 0.5, 0.02);
    EXPECT_EQ(app.aimedRadarScreen(), 0);
}

TEST(AimQueries, AnEnginelessJeepIsAVehicleButNotADrivableBuild)
{
    App& app = loadedApp();
    app.world = parkedJeepWorld();
    app.world.jeepComponentMask &= ~(1u << 4);  // the engine
    const Vec3 wheel = app.world.jeepPointToWorld(jeepComponentOffset(0));
    app.world.playerPosition = Vec3{wheel.x - 1.7, app.world.groundHeight(wheel.x - 1.7, wheel.z), wheel.z};
    aimViewAt(app, wheel);
    EXPECT_EQ(app.aimedVehicle(), 0);
    EXPECT_EQ(app.aimedDrivableBuild(), -1);

    // Farther than 5 m the jeep is out of reach.
    app.world.playerPosition = Vec3{wheel.x - 6.0, app.world.groundHeight(wheel.x - 6.0, wheel.z), wheel.z};
    // The player has moved, so the view is aimed afresh; otherwise a miss could come from the
    // direction instead of the distance.
    aimViewAt(app, wheel);
    EXPECT_EQ(app.aimedVehicle(), -1);
}

TEST(AimQueries, AFreePartIsNoVehicle)
{
    App& app = loadedApp();
    app.world = openGroundAt(cameratest::openX, cameratest::openZ);
    addBoard(app.world, ahead(app.world, 2.0), 1.0, 1.0, 0.05);
    lookAt(app, ahead(app.world, 2.0));
    // Makes sure the board really is under the aim, so the -1 below cannot come from looking past
    // it.
    ASSERT_NE(app.pickAimed(5.0f).partId, 0);
    EXPECT_EQ(app.aimedVehicle(), -1);
}

TEST(AimQueries, DashboardControlsAnswerOnlyTheDriverInTheFirstPersonSeatView)
{
    App& app = loadedApp();
    app.world = parkedJeepWorld();
    seatJeepDriver(app.world);
    const ControlFrame panel = collectDashboardPanels(app.world).at(0);
    ASSERT_EQ(panel.vehicle, 0);
    const Vec3 out = panel.zAxis * 0.035;
    struct Control {
        Vec3 point;
        int32_t code;
    };
    // Three spots 0.085 apart along the panel's x axis, each lifted 0.035 along its z axis: code 1
    // on the negative side, 2 at the origin, 3 on the positive side.
    const Control controls[] = {{panel.origin - panel.xAxis * 0.085 + out, 1},
                                {panel.origin + out, 2},
                                {panel.origin + panel.xAxis * 0.085 + out, 3}};
    for (const Control& control : controls) {
        SCOPED_TRACE(control.code);
        aimViewAt(app, control.point);
        EXPECT_EQ(app.aimedDashboardControl(), control.code);
    }

    // Aimed just as well, but from the chase view or the passenger seat: nothing.
    app.seatedChaseDistance = 3.0f;
    aimViewAt(app, controls[0].point);
    EXPECT_EQ(app.aimedDashboardControl(), 0);
    // Back to the first-person view, so that only the seat differs from the loop's third case.
    app.seatedChaseDistance = 0.0f;
    app.world.inDriverSeat = false;
    app.world.inPassengerSeat = true;
    aimViewAt(app, controls[2].point);
    EXPECT_EQ(app.aimedDashboardControl(), 0);
    app.world.inPassengerSeat = false;
}

}  // namespace
}  // namespace korvale
