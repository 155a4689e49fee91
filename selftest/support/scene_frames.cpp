/*
 * Draws the 3D scene through the App's renderer with a camera and settings chosen by the caller.
 * One function does the drawing: it settles which placement preview, World and remote characters
 * apply, with a caller's extras going before the defaults, and then presents the frame. The bound
 * shapes are closures over that function and differ in where the camera comes from and what they
 * return.
 */
#include "selftest/support/scene_frames.h"

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "render/renderer/placement_preview.h"
#include "render/renderer/remote_actor.h"
#include "world/item.h"

namespace korvale {

void drawSceneFrame(App& app, const WorldCamera& camera, const SceneFrameSettings& settings,
                    const SceneFrameExtras& extras)
{
    BeginDrawing();
    ClearBackground(Color{0, 0, 0, 255});
    const PlacementPreview nothing{};
    // Declared outside the branch because preview may point at it until drawFrame has run.
    PlacementPreview appRecord;
    const PlacementPreview* preview = &nothing;
    bool overlays = false;
    // A preview handed over wins even when the settings ask for the App's own; either one switches
    // the overlays on.
    if (extras.preview != nullptr) {
        preview = extras.preview;
        overlays = true;
    } else if (settings.appPlacement) {
        appRecord = app.placementPreview();
        preview = &appRecord;
        overlays = true;
    }
    const std::vector<RemoteActor> none;
    const World& world = extras.world != nullptr ? *extras.world : app.world;
    app.renderer.drawFrame(world, camera, preview, settings.quality, settings.shadows, settings.thirdPerson, overlays,
                           extras.remotes != nullptr ? extras.remotes : &none, 0, ItemRecord{});
    // Runs after the scene, so its drawing lands on top, and before EndDrawing presents the frame.
    if (extras.overlay) {
        extras.overlay();
    }
    EndDrawing();
}

void drawSceneFrames(App& app, int count, const WorldCamera& camera, const SceneFrameSettings& settings,
                     const SceneFrameExtras& extras)
{
    for (int frame = 0; frame < count; ++frame) {
        drawSceneFrame(app, camera, settings, extras);
    }
}

std::function<void()> aimCameraSceneFrame(App& app, SceneFrameSettings settings)
{
    return [&app, settings] { drawSceneFrame(app, app.aimCamera(), settings); };
}

std::function<void(const WorldCamera&)> givenCameraSceneFrame(App& app, SceneFrameSettings settings)
{
    return [&app, settings](const WorldCamera& camera) { drawSceneFrame(app, camera, settings); };
}

std::function<void()> fixtureCameraSceneFrame(App& app, const WorldCamera& camera, SceneFrameSettings settings)
{
    // The camera is captured by reference, so the variable must outlive the returned function; the
    // settings are copied.
    return [&app, &camera, settings] { drawSceneFrame(app, camera, settings); };
}

std::function<HeldLightReport(const std::vector<RemoteActor>&)> heldLightSceneFrame(App& app,
                                                                                    const WorldCamera& camera,
                                                                                    SceneFrameSettings settings)
{
    return [&app, &camera, settings](const std::vector<RemoteActor>& remotes) {
        SceneFrameExtras extras;
        extras.remotes = &remotes;
        drawSceneFrame(app, camera, settings, extras);
        // Read straight after the draw, before another frame can replace the report.
        return app.renderer.heldLightReport();
    };
}

WorldCamera perspectiveCamera(const Vec3& eye, const Vec3& target, float fovy)
{
    WorldCamera camera;
    camera.position = eye;
    camera.target = target;
    camera.fovy = fovy;
    return camera;
}

}  // namespace korvale
