// The lists a frame gathers: part draw items with their extents and holders, the
// light index, the 80 m cut of dashboard panels, and the smoothing of loose items
// between their physics steps. None of it needs a window.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/models/dashboard_controls.h"
#include "render/renderer/frame_lists.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "sim/construction/light_sources.h"
#include "sim/construction/loose_item.h"
#include "sim/construction/part.h"
#include "tests/support/building_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

// Puts tag 4 in the top four bits and the loose id in the low 32, so id 17 becomes
// 0x4000000000000011. The cast to uint32_t stops a negative id from sign-extending into the tag.
constexpr uint64_t droppedId(int32_t looseId) { return (uint64_t{4} << 60) | static_cast<uint32_t>(looseId); }

// Columns 0 to 2 are where the matrix sends the local x, y and z axes, scale included; any other
// index reads the translation.
Vec3 columnOf(const Matrix& m, int column)
{
    switch (column) {
    case 0:
        return {m.m0, m.m1, m.m2};
    case 1:
        return {m.m4, m.m5, m.m6};
    case 2:
        return {m.m8, m.m9, m.m10};
    default:
        return {m.m12, m.m13, m.m14};
    }
}

// Checks each axis on its own, so a failure names the axis that is off.
void expectNear(const Vec3& actual, const Vec3& expected, double within)
{
    EXPECT_NEAR(actual.x, expected.x, within);
    EXPECT_NEAR(actual.y, expected.y, within);
    EXPECT_NEAR(actual.z, expected.z, within);
}

TEST(PartDrawItems, LongPlankStretchesItsModelAlongZ)
{
    World world = tiltedFrameWorld();
    Part plank;
    plank.id = 5;
    plank.kind = 0;
    plank.size = {0.375, 0.125, 4.0};
    plank.position = {3.0, 1.0, 2.0};
    plank.yaw = 0.6f;
    world.parts.push_back(plank);

    Renderer renderer;
    Renderer::Impl& r = *renderer.impl;
    // The expected values below are plain world coordinates, which match the transforms only while
    // the render origin is zero.
    const RenderOriginScope origin(Vec3{});
    r.buildPartDrawItems(world);
    ASSERT_EQ(r.partDrawItems.size(), 1u);
    const PartDrawItem& item = r.partDrawItems[0];
    // The item points into world.parts rather than holding a copy, so adding parts after the build
    // can leave it dangling.
    EXPECT_EQ(item.part, &world.parts[0]);
    // Twice the default plank's 2 m length; the cross-section keeps its scale.
    expectNear(columnOf(item.transform, 2), Vec3{std::sin(0.6), 0.0, std::cos(0.6)} * 2.0, 1e-5);
    // A yaw of 0.6 sends local x to (cos, 0, -sin). The length stays 1 here, against 2 for the z
    // column, which shows that the stretch is on one axis only.
    expectNear(columnOf(item.transform, 0), Vec3{std::cos(0.6), 0.0, -std::sin(0.6)}, 1e-5);
    // A free part's local matrix is its transform.
    EXPECT_EQ(std::memcmp(&item.local, &item.transform, sizeof(Matrix)), 0);
}

TEST(PartDrawItems, MovingABuildMovesItsPartsButNotTheirLocalPoses)
{
    World world = twoBuildsWorld();
    Renderer renderer;
    Renderer::Impl& r = *renderer.impl;
    const RenderOriginScope origin(Vec3{});
    r.cameraPosition = {0.0f, 0.0f, 0.0f};
    r.buildPartDrawItems(world);
    // Copied because the second build refills the same list. Later checks pair item i with
    // world.parts[i], so the order must hold too.
    const std::vector<PartDrawItem> before = r.partDrawItems;
    ASSERT_EQ(before.size(), world.parts.size());

    Assembly* build = nullptr;
    for (Assembly& assembly : world.assemblies) {
        if (assembly.id == buildrig::carried) {
            build = &assembly;
        }
    }
    ASSERT_NE(build, nullptr);
    // The shift is on x alone, so m12 should change by 3 for parts of this build and by 0 for the
    // others, while m14 stays put for both.
    build->position = build->position + Vec3{3.0, 0.0, 0.0};
    r.buildPartDrawItems(world);
    for (std::size_t i = 0; i < world.parts.size(); ++i) {
        SCOPED_TRACE(i);
        const PartDrawItem& now = r.partDrawItems[i];
        // A byte comparison, stricter than a tolerance: the local pose may not change even by
        // rounding when its build moves.
        EXPECT_EQ(std::memcmp(&now.local, &before[i].local, sizeof(Matrix)), 0);
        const double moved = world.parts[i].assemblyId == buildrig::carried ? 3.0 : 0.0;
        EXPECT_NEAR(now.transform.m12 - before[i].transform.m12, moved, 1e-4);
        EXPECT_NEAR(now.transform.m14, before[i].transform.m14, 1e-5);
        // The distance follows the transform.
        const Vector3 at{now.transform.m12, now.transform.m13, now.transform.m14};
        // With the camera at zero, the squared distance is just the squared length of the
        // translation.
        EXPECT_FLOAT_EQ(now.distanceSquared, Vector3LengthSqr(at));
    }
}

TEST(FrameLights, FirstLightOfAnIdKeepsTheIndex)
{
    std::vector<LightSource> lights(5);
    lights[0].partId = 7;
    lights[1].partId = 0;
    lights[2].partId = 7;
    lights[3].partId = 9;
    lights[4].partId = 0;
    // Starts with a stale entry for id 42. The final size of 2 shows that it is cleared, that both
    // lights with id 0 are skipped, and that id 7 keeps index 0 rather than 2.
    std::unordered_map<int32_t, std::size_t> index{{42, 0}};
    indexLights(lights, index);
    EXPECT_EQ(index.size(), 2u);
    EXPECT_EQ(index.at(7), 0u);
    EXPECT_EQ(index.at(9), 3u);
    EXPECT_EQ(index.count(0), 0u);
}

TEST(FrameControls, PanelsAreListedUpToEightyMetres)
{
    World world = yardWorld();
    world.jeepYaw = 0.0f;
    // Puts the jeep's panel pivot on whole metres so that distances are exact in floats.
    const std::vector<ControlFrame> mounts = collectDashboardPanels(world);
    ASSERT_FALSE(mounts.empty());
    // The shift below moves this pivot only if the first panel belongs to the jeep, vehicle 0.
    ASSERT_EQ(mounts[0].vehicle, 0);
    const Vec3 pivot = mounts[0].origin;
    // Moves the jeep by the pivot's rounding remainder: a pivot at x = 12.3 gives a shift of -0.3
    // and lands on 12.
    world.jeepPosition = world.jeepPosition + Vec3{std::round(pivot.x) - pivot.x, std::round(pivot.y) - pivot.y,
                                                   std::round(pivot.z) - pivot.z};
    const Vec3 whole = collectDashboardPanels(world)[0].origin;
    ASSERT_EQ(whole.x, std::round(whole.x));
    ASSERT_EQ(whole.z, std::round(whole.z));

    Renderer renderer;
    Renderer::Impl& r = *renderer.impl;
    const RenderOriginScope origin(Vec3{});
    struct Case {
        float away;
        bool listed;
    };
    // Exactly 80 m still counts as listed. The 10 m case comes last to show that a panel dropped
    // by one gather returns in the next.
    for (const Case c : {Case{80.0f, true}, Case{80.01f, false}, Case{10.0f, true}}) {
        SCOPED_TRACE(c.away);
        // Offset on z alone, so the distance to the pivot is exactly c.away.
        const Vec3 camera = whole + Vec3{0.0, 0.0, static_cast<double>(c.away)};
        r.cameraPosition = {static_cast<float>(camera.x), static_cast<float>(camera.y), static_cast<float>(camera.z)};
        r.gatherFrameLists(world, camera);
        // Tests for emptiness before indexing, then identifies the panel by exact float equality,
        // which works because the pivot is on whole metres.
        const bool found = !r.controlPanels.empty()
                           && r.controlPanels[0].panel.m12 == static_cast<float>(whole.x)
                           && r.controlPanels[0].panel.m14 == static_cast<float>(whole.z);
        EXPECT_EQ(found, c.listed);
    }
}

TEST(FrameControls, KeyAndKnobFollowTheJeep)
{
    World world = yardWorld();
    Renderer renderer;
    Renderer::Impl& r = *renderer.impl;
    const RenderOriginScope origin(Vec3{});
    const Vec3 camera = world.jeepPosition;
    r.cameraPosition = {static_cast<float>(camera.x), static_cast<float>(camera.y), static_cast<float>(camera.z)};

    world.jeepHeadlights = false;
    world.jeepControls.engineState = EngineState::Off;
    r.gatherFrameLists(world, camera);
    ASSERT_FALSE(r.controlPanels.empty());
    // A copy, since the next gather refills the list.
    const ControlPanelInstance off = r.controlPanels[0];
    // Off: the key lies in the panel frame; the knob is turned +0.4 about x.
    expectNear(columnOf(off.key, 0), columnOf(off.panel, 0), 1e-6);
    const Vec3 y = columnOf(off.panel, 1);
    const Vec3 z = columnOf(off.panel, 2);
    expectNear(columnOf(off.knob, 1), y * std::cos(0.4) + z * std::sin(0.4), 1e-5);
    // The knob sits 0.033 m along the panel's z.
    expectNear(columnOf(off.knob, 3), columnOf(off.panel, 3) + z * 0.033, 1e-5);

    world.jeepHeadlights = true;
    world.jeepControls.engineState = EngineState::Running;
    r.gatherFrameLists(world, camera);
    const ControlPanelInstance on = r.controlPanels[0];
    const Vec3 x = columnOf(on.panel, 0);
    // A running engine turns the key by -0.5 about the panel's z, which takes x to x cos + y sin.
    expectNear(columnOf(on.key, 0), x * std::cos(-0.5) + columnOf(on.panel, 1) * std::sin(-0.5), 1e-5);
    // Reuses y and z from the first gather, which is valid because the jeep has not moved in
    // between.
    expectNear(columnOf(on.knob, 1), y * std::cos(-0.4) + z * std::sin(-0.4), 1e-5);
}

class LooseItemSmoothing : public ::testing::Test {
protected:
    World world;
    std::vector<WorldItem> listed;

    // One moving loose item stepped from previous to current; the list holds it at
    // its current pose, as the World lists it.
    void SetUp() override
    {
        LooseItem loose;
        loose.id = 17;
        loose.previousPosition = {10.0, 2.0, 10.0};
        loose.position = {11.0, 2.0, 10.0};
        loose.previousYaw = 0.2;
        loose.yaw = 0.4f;
        loose.hasPreviousPose = true;
        world.looseItems.push_back(loose);
        world.looseItemClockRunning = true;
        WorldItem item;
        item.id = droppedId(17);
        item.x = 11.0;
        item.y = 2.0;
        item.z = 10.0;
        item.yaw = 0.4f;
        listed.push_back(item);
    }

    // Smooths a fresh copy of the list, so repeated calls never build on an earlier result.
    WorldItem smoothed(double clock)
    {
        world.looseItemClock = clock;
        std::vector<WorldItem> items = listed;
        smoothLooseItems(world, items);
        return items[0];
    }
};

TEST_F(LooseItemSmoothing, DrawsBetweenTheLastTwoSteps)
{
    const RenderOriginScope origin(Vec3{});
    struct Case {
        double clock;
        double x;
        float yaw;
    };
    // The blend is the clock over a 1/60 s step: 1/120 s gives 0.5, so x = 10 + 0.5 * 1 = 10.5 and
    // yaw = 0.3. At clock 0 the item is drawn at its previous pose.
    for (const Case& c : {Case{0.0, 10.0, 0.2f}, Case{1.0 / 120.0, 10.5, 0.3f}, Case{1.0 / 60.0, 11.0, 0.4f}}) {
        SCOPED_TRACE(c.clock);
        const WorldItem item = smoothed(c.clock);
        EXPECT_NEAR(item.x, c.x, 1e-9);
        EXPECT_NEAR(item.yaw, c.yaw, 1e-6);
    }
}

// Every check uses clock 0, where a smoothed item would sit at its previous x; reading 11
// therefore proves the listed pose was kept. Each condition is undone before the next, so that
// only one is tested at a time.
TEST_F(LooseItemSmoothing, LeavesAloneWhatItMustNot)
{
    const RenderOriginScope origin(Vec3{});
    // Before the World ever stepped its loose items.
    world.looseItemClockRunning = false;
    EXPECT_EQ(smoothed(0.0).x, 11.0);
    world.looseItemClockRunning = true;

    // A jump of 3 m in one step is drawn where it landed.
    world.looseItems[0].previousPosition = {8.0, 2.0, 10.0};
    EXPECT_EQ(smoothed(0.0).x, 11.0);
    world.looseItems[0].previousPosition = {10.0, 2.0, 10.0};

    // Resting, carried or untagged items keep their listed pose.
    world.looseItems[0].resting = true;
    EXPECT_EQ(smoothed(0.0).x, 11.0);
    world.looseItems[0].resting = false;
    world.looseItems[0].carrierPartId = 3;
    EXPECT_EQ(smoothed(0.0).x, 11.0);
    world.looseItems[0].carrierPartId = 0;
    // The low bits still say 17, but the tag is 2 instead of 4, so a matching number alone must
    // not pick up the loose item's pose.
    listed[0].id = (uint64_t{2} << 60) | 17u;
    EXPECT_EQ(smoothed(0.0).x, 11.0);
}

TEST_F(LooseItemSmoothing, TurnsTheShortWayRound)
{
    const RenderOriginScope origin(Vec3{});
    world.looseItems[0].previousYaw = 3.1;
    world.looseItems[0].yaw = -3.1f;
    listed[0].yaw = -3.1f;
    const double shortTurn = 2.0 * 3.141592653589793 - 6.2;  // about 0.083
    // The plain difference is -6.2, nearly a full turn backwards. The short way adds about 0.083
    // and ends near 3.183, not -3.1: the smoothed yaw may pass pi and is not wrapped back.
    EXPECT_NEAR(smoothed(1.0 / 60.0).yaw, 3.1 + shortTurn, 1e-5);
    EXPECT_NEAR(smoothed(1.0 / 120.0).yaw, 3.1 + shortTurn / 2.0, 1e-5);
}

}  // namespace
}  // namespace korvale
