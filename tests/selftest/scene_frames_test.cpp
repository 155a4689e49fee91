/*
 * Draws scene frames in a hidden window and judges them by the pixels read back. Each test takes
 * the shared App, sets up a camera, draws, and captures the screen before the next frame replaces
 * it. Pictures are compared with a tolerance, since two frames of the same scene need not match
 * exactly. Tests that change the App's screen or placement put it back themselves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "render/renderer/remote_actor.h"
#include "selftest/support/scene_frames.h"
#include "sim/construction/light_sources.h"
#include "sim/construction/part.h"
#include "tests/selftest/selftest_app.h"

namespace korvale {
namespace {

using selftesttest::Picture;
using selftesttest::pixelsDiffering;
using selftesttest::playingApp;

// From 3 m beside the player (whose body stays out of the middle), a little above level
// towards -z.
WorldCamera levelCamera(const App& app)
{
    WorldCamera camera;
    camera.position = app.world.playerPosition + Vec3{3.0, 1.6, 0.0};
    camera.target = camera.position + Vec3{0.0, 1.0, -10.0};
    camera.fovy = 60.0f;
    return camera;
}

TEST(SceneFrames, AFixtureCameraFollowsItsVariableBetweenCalls)
{
    App& app = playingApp();
    WorldCamera camera = levelCamera(app);
    // The small z part keeps the view off the exact vertical, where a direction parallel to the up
    // axis leaves the camera's roll undefined.
    camera.target = camera.position + Vec3{0.0, 10.0, -0.5};  // up into the sky
    // The frame looks at the variable again on each call, so camera has to outlive it, and
    // changing the target is enough to turn the view.
    const auto frame = fixtureCameraSceneFrame(app, camera, sceneFrames::road);
    frame();
    const Picture sky(LoadImageFromScreen());
    camera.target = camera.position + Vec3{0.0, -10.0, -0.5};  // down at the ground
    frame();
    const Picture ground(LoadImageFromScreen());
    // For a picture of 320 x 200 this asks for more than 32000 of the 64000 pixels to differ.
    EXPECT_GT(pixelsDiffering(sky, ground, 30), sky.image.width * sky.image.height / 2);
}

TEST(SceneFrames, NeverShowTheAppsScreen)
{
    App& app = playingApp();
    const WorldCamera camera = levelCamera(app);
    const auto frame = givenCameraSceneFrame(app, sceneFrames::jeep);
    frame(camera);
    const Picture playing(LoadImageFromScreen());
    app.screen = App::Screen::Pause;
    frame(camera);
    const Picture paused(LoadImageFromScreen());
    // The App's own frame on the same screen shows its menu over the world.
    app.draw();
    const Picture appFrame(LoadImageFromScreen());
    // Restored before the comparisons, so the shared App is back in play whatever they find.
    app.screen = App::Screen::Playing;
    const int pixels = playing.image.width * playing.image.height;
    EXPECT_LT(pixelsDiffering(playing, paused, 24), pixels / 200);
    // This is the counterpart to the line above: at 320 x 200 the paused scene may differ in fewer
    // than 320 pixels, while the menu must change more than 3200. Without it the test would also
    // pass if the pause screen drew nothing.
    EXPECT_GT(pixelsDiffering(paused, appFrame, 24), pixels / 20);
}

TEST(SceneFrames, OnlyThePrefabRefitSettingsShowTheAppsPlacementPreview)
{
    App& app = playingApp();
    const WorldCamera camera = levelCamera(app);
    Part board;
    board.id = app.world.nextPartId;
    board.kind = static_cast<int32_t>(PartKind::PlywoodPanel);
    board.position = camera.position + Vec3{0.0, 0.0, -3.0};
    // The view rises 1 m in 10, so at the board, 3 m ahead, its centre line is 0.3 m up. That is
    // well within the board's half height of 1.5 m, so the board covers the middle of the picture.
    board.size = Vec3{3.0, 3.0, 0.05};
    app.placement.active = true;
    app.placement.valid = true;
    app.placement.previewPart = board;
    const PlacementState before = app.placement;

    // The baseline differs from the prefab refit settings in the preview alone, so a change at the
    // centre can be put down to the board.
    SceneFrameSettings plain = sceneFrames::prefabRefit;
    plain.appPlacement = false;
    drawSceneFrame(app, camera, plain);
    const Picture without(LoadImageFromScreen());
    const int cx = without.image.width / 2;
    const int cy = without.image.height / 2;
    auto differsAtCentre = [&](const Picture& picture) {
        const Color a = picture.at(cx, cy);
        const Color b = without.at(cx, cy);
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 20;
    };
    struct Member {
        const char* name;
        SceneFrameSettings settings;
    };
    const Member members[] = {
        {"prefab refit", sceneFrames::prefabRefit}, {"bus interface", sceneFrames::busInterface},
        {"roof modules", sceneFrames::roofModules}, {"removal", sceneFrames::removal},
        {"factory dome", sceneFrames::factoryDomeLight}, {"bus attachment", sceneFrames::busAttachment},
        {"bodywork", sceneFrames::bodyworkGeometry}, {"jeep", sceneFrames::jeep}, {"road", sceneFrames::road},
        {"day and night", sceneFrames::dayNight}, {"stock", sceneFrames::smokeStock},
        {"survival", sceneFrames::smokeSurvival}, {"held light", sceneFrames::heldLight},
    };
    for (const Member& member : members) {
        SCOPED_TRACE(member.name);
        drawSceneFrame(app, camera, member.settings);
        const Picture shown(LoadImageFromScreen());
        // The expected answer is the setting's own flag, so a new row needs no separate column for
        // it.
        EXPECT_EQ(differsAtCentre(shown), member.settings.appPlacement);
    }
    // Drawing may read the App's placement but must not alter it, also when the settings keep the
    // preview hidden.
    EXPECT_TRUE(app.placement == before);
    app.placement = PlacementState{};
}

TEST(SceneFrames, TheHeldLightShapeReturnsTheReportOfItsOwnFrame)
{
    App& app = playingApp();
    app.world.timeOfDay = 0.0f;
    WorldCamera camera = levelCamera(app);
    // A frame with a lit lantern in hand leaves a report that emits light.
    ItemRecord lantern;
    lantern.kind = kindValue(ItemKind::HangingCampLamp);
    lantern.count = 1;
    const std::vector<RemoteActor> none;
    BeginDrawing();
    ClearBackground(Color{0, 0, 0, 255});
    app.renderer.drawFrame(app.world, camera, nullptr, 1, 1, false, false, &none, 0, lantern);
    EndDrawing();
    // Makes sure the renderer holds a report that emits light. Without this, the false answers
    // below could simply be what was there before, not the report of the frame just drawn.
    ASSERT_TRUE(app.renderer.heldLightReport().lightEmitted);

    const auto frame = heldLightSceneFrame(app, camera);
    const HeldLightReport report = frame(none);
    EXPECT_FALSE(report.lightEmitted);
    EXPECT_FALSE(report.firstPersonLamp);
}

}  // namespace
}  // namespace korvale
