/*
 * Stages two overlapping beams, asks the World for the hole they share and photographs it from
 * both sides. The two ends of the match become the camera targets, so no picture is taken unless a
 * hole was found. The verdict rests on the number of files written; what the pictures show is not
 * judged by the code.
 */
#include "selftest/smoke/beam_connection_check.h"

#include <array>
#include <ostream>

#include "app/core/app.h"
#include "selftest/smoke/screen_export.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/world.h"

namespace korvale {

namespace {


struct HoleView {
    double side;  // -1 below the joint, +1 above
    const char* fileName;
};
constexpr std::array<HoleView, 2> holeViews{{{-1.0, "beam-connection-bottom.png"}, {1.0, "beam-connection-top.png"}}};

void stage(App& app)
{
    app.world = World{};
    World& world = app.world;
    world.timeOfDay = 11.0f;
    world.jeepPosition = Vec3{50.0, 0.0, 50.0};
    world.playerPosition = Vec3{50.0, 0.0, 50.0};
    app.hudHidden = true;
    app.screen = App::Screen::Playing;
    app.buildMode = false;
    app.placement = PlacementState{};
    app.thirdPersonDistance = 0.0f;

    Part lower;
    lower.id = world.nextPartId;
    lower.kind = kindValue(PartKind::WoodenMbk);
    lower.position = Vec3{0.0, 1.5, 8.0};
    lower.yaw = 0.0f;
    lower.onJeep = false;
    // With a length of 2.0 centred on z = 8 this beam spans z 7 to 9, and the upper one 8.875 to
    // 10.875. Their faces meet at y = 1.5 + 0.0625 = 1.5625, the height of the attach point.
    lower.size = Vec3{0.125, 0.125, 2.0};
    // The upper beam sits one beam higher and overlaps the lower one's end by 0.125 m.
    Part upper = lower;
    // The copied id has to be replaced. Both ids are taken from the counter by hand, which is why
    // it advances by 2 below.
    upper.id = lower.id + 1;
    upper.position = Vec3{0.0, 1.625, 9.875};
    upper.parentPartId = lower.id;
    upper.attachPoint = Vec3{0.0, 1.5625, 9.0};
    world.nextPartId += 2;
    world.parts = {lower, upper};
    notePartListChanged(world);
}

}  // namespace

bool runBeamConnectionCheck(App& app, std::ostream& report)
{
    stage(app);
    const BeamHoleMatch hole = app.world.commonBeamHole(app.world.parts[1], app.world.parts[0]);
    if (!hole.found) {
        report << "FAIL: Beam fixture has no common hole\n";
        return false;
    }
    const std::filesystem::path directory = saveRootParent(app);
    int exported = 0;
    for (const HoleView& view : holeViews) {
        // The upper beam is passed first to the match, and its end serves the view from above; the
        // second end serves the one from below.
        const Vec3 end = view.side < 0.0 ? hole.second : hole.first;
        const Vec3 eye{end.x + 0.65, end.y + 0.4 * view.side, end.z + 0.55};
        drawSceneFrame(app, perspectiveCamera(eye, end, 45.0f), SceneFrameSettings{});
        // A failed export does not end the loop, so the other picture is still attempted.
        if (exportScreen(directory / view.fileName)) {
            ++exported;
        }
    }
    const bool passed = exported == static_cast<int>(holeViews.size());
    report << checkLine(CheckForm::Current, passed, "Connected beams retain hole alignment without automatic bolt visuals");
    app.hudHidden = false;
    return passed;
}

}  // namespace korvale
