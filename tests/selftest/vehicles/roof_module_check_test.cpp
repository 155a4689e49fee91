/*
 * Checks how a pending press turns into a placement drag, then runs the roof module check on two
 * worlds staged to fail. The drag tests feed two mouse movements through the same state. The
 * failing runs show that the check stops at the first requirement that does not hold, and the
 * earlier of them also compares the App with its state before the run.
 */
#include "selftest/vehicles/roof_module_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sim/construction/part_kind.h"
#include "sim/construction/part_removal.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

TEST(DragPlacementPress, BecomesADragFromFourPixelsOfTravel)
{
    struct Case {
        const char* name;
        bool pressed;
        Vector2 first;
        Vector2 second;
        bool dragged;
        Vec3 offset;  // metres, with 0.01 m per pixel, right +x and up +y
    };
    // Travel adds up over calls, so 3 and then 1 pixel make a drag, and its offset is the full
    // 0.04 m including the pixels before the threshold. The diagonal (2, 2) is about 2.8 pixels
    // long and stays a press, so the axes are not simply added.
    const Case cases[] = {
        {"three pixels", true, {3.0f, 0.0f}, {0.0f, 0.0f}, false, {}},
        {"four pixels", true, {4.0f, 0.0f}, {0.0f, 0.0f}, true, {0.04, 0.0, 0.0}},
        {"three then one", true, {3.0f, 0.0f}, {1.0f, 0.0f}, true, {0.04, 0.0, 0.0}},
        {"diagonal under four", true, {2.0f, 2.0f}, {0.0f, 0.0f}, false, {}},
        {"roof drag", true, {28.0f, 0.0f}, {0.0f, 0.0f}, true, {0.28, 0.0, 0.0}},
        {"down the screen is down", true, {0.0f, 5.0f}, {0.0f, 0.0f}, true, {0.0, -0.05, 0.0}},
        {"no press", false, {28.0f, 0.0f}, {0.0f, 0.0f}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App::StockDrag drag;
        // Without a pending press, movement must leave both the flag and the offset alone, however
        // far it goes.
        drag.pressPending = c.pressed;
        drag.dragRight = Vec3{1.0, 0.0, 0.0};
        drag.dragUp = Vec3{0.0, 1.0, 0.0};
        drag.metresPerPixel = 0.01f;
        dragPlacementPress(drag, c.first);
        dragPlacementPress(drag, c.second);
        EXPECT_EQ(drag.dragged, c.dragged);
        EXPECT_NEAR(drag.dragOffset.x, c.offset.x, 1e-7);
        // Screen y grows downwards while dragUp points up, so 5 pixels down must give -0.05 m.
        EXPECT_NEAR(drag.dragOffset.y, c.offset.y, 1e-7);
        EXPECT_NEAR(drag.dragOffset.z, c.offset.z, 1e-7);
    }
}

TEST(RoofModuleCheck, ABusMissingARoofModuleStopsAtItsFirstCheckAndRestoresTheApp)
{
    App& app = playingApp(320, 200);
    app.selectedHotbarSlot = 2;
    app.surfaceSnap = false;
    app.placementYaw = 0.5f;
    const World before = app.world;
    RoofModuleCheckHooks hooks;
    hooks.staged = [](World& world) {
        for (const Part& part : world.parts) {
            if (part.kind == kindValue(PartKind::BusRoofSection)) {
                eraseRecoveredPart(world, part.id);
                // Leaving at once is required: the erase changes world.parts while the loop is
                // still walking over it. It also limits the damage to one module.
                return;
            }
        }
    };
    std::ostringstream report;
    EXPECT_FALSE(runRoofModuleCheck(app, report, hooks));
    const std::string text = report.str();
    // The whole report is compared, so any further check would fail the test. The stop line counts
    // as a second failure but not as a check, hence checks=1 and failures=2.
    EXPECT_EQ(text,
              "FAIL Roof regression has separately removable first, middle and last modules\n"
              "FAIL Roof UI validation stopped: Roof regression has separately removable first, middle and last "
              "modules\n"
              "Roof UI checks=1 failures=2\n");
    EXPECT_TRUE(app.world == before);
    EXPECT_EQ(app.selectedHotbarSlot, 2);
    EXPECT_FALSE(app.surfaceSnap);
    EXPECT_EQ(app.placementYaw, 0.5f);
}

TEST(RoofModuleCheck, AFirstModuleThatWouldJoinItsAimedNeighbourInsteadOfTheWindshieldFails)
{
    App& app = playingApp(320, 200);
    RoofModuleCheckHooks hooks;
    // Off its factory place the windshield no longer holds the first module's slot, so
    // the slot hangs on the neighbouring module the placement ray reaches.
    hooks.staged = [](World& world) {
        for (Part& part : world.parts) {
            if (part.kind == kindValue(PartKind::BusWindshield)) {
                // Five centimetres are enough to take the windshield off the place the first
                // module's slot depends on.
                part.position.z -= 0.05;
            }
        }
    };
    std::ostringstream report;
    EXPECT_FALSE(runRoofModuleCheck(app, report, hooks));
    const std::string text = report.str();
    // One unbroken block fixes the order: the ray check passes, the ghost check right after it
    // fails, and nothing but the stop line and the summary follows. Four of the five checks have
    // passed by then.
    EXPECT_NE(text.find("PASS The real placement ray reaches the intended neighboring seam or upper body edge\n"
                        "FAIL Production ghost restores the exact factory position with face snap or grid snap\n"
                        "FAIL Roof UI validation stopped: Production ghost restores the exact factory position with "
                        "face snap or grid snap\n"
                        "Roof UI checks=5 failures=2\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace korvale
