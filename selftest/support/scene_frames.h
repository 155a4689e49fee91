#pragma once
// Scene frames: one presented frame of the 3D world alone, drawn by the production
// renderer from a camera the fixture chooses. No HUD, screen or menu; the App's options
// and screen are never read, and its placement record is only ever read.

#include <functional>
#include <vector>

#include "render/renderer/renderer_reports.h"
#include "render/renderer/world_camera.h"

namespace korvale {

class App;
struct PlacementPreview;
struct RemoteActor;
struct World;

// What differs between the fixtures' scene frames; the rest is fixed (opaque black
// clear, local character 0, no held lantern).
struct SceneFrameSettings {
    int shadows = 2;             // 0 off, 1..3
    bool thirdPerson = false;    // the player's own body is drawn
    bool appPlacement = false;   // the App's live placement record, with its overlays
    int quality = 1;             // the renderer's detail level
};

// The bound scene-frame renderers' settings.
namespace sceneFrames {
constexpr SceneFrameSettings prefabRefit{0, false, true};
constexpr SceneFrameSettings busInterface{};
constexpr SceneFrameSettings roofModules{};
constexpr SceneFrameSettings removal{};
constexpr SceneFrameSettings factoryDomeLight{};
constexpr SceneFrameSettings busAttachment{};
constexpr SceneFrameSettings bodyworkGeometry{};
constexpr SceneFrameSettings jeep{};
constexpr SceneFrameSettings road{2, true};
constexpr SceneFrameSettings dayNight{1, true};
constexpr SceneFrameSettings smokeStock{1, true};
constexpr SceneFrameSettings smokeSurvival{1, true};
constexpr SceneFrameSettings heldLight{1, false};
}  // namespace sceneFrames

// What a few callers hand over beyond the settings; every null or empty member keeps
// the scene frame's rule.
struct SceneFrameExtras {
    const World* world = nullptr;                   // null: the App's World
    const PlacementPreview* preview = nullptr;      // shown with its overlays; null: per the settings
    const std::vector<RemoteActor>* remotes = nullptr;  // null: none drawn
    std::function<void()> overlay;                  // 2D or 3D drawing over the scene, before the frame ends
};

// A perspective camera from eye to target, up (0, 1, 0); fovy in degrees.
WorldCamera perspectiveCamera(const Vec3& eye, const Vec3& target, float fovy);

// Draws and presents one scene frame; returns once it has been presented.
void drawSceneFrame(App& app, const WorldCamera& camera, const SceneFrameSettings& settings,
                    const SceneFrameExtras& extras = {});
// The same frame count times in a row.
void drawSceneFrames(App& app, int count, const WorldCamera& camera, const SceneFrameSettings& settings,
                     const SceneFrameExtras& extras = {});

// The four shapes a fixture binds. Each bound renderer keeps references only: the App
// and, for the fixture-camera shapes, the fixture's camera variable, read at each call.
// Aim camera: App::aimCamera at the moment of the frame.
std::function<void()> aimCameraSceneFrame(App& app, SceneFrameSettings settings);
// Given camera: a camera with each call.
std::function<void(const WorldCamera&)> givenCameraSceneFrame(App& app, SceneFrameSettings settings);
// Fixture camera: assigning the variable between calls moves the next frame's view.
std::function<void()> fixtureCameraSceneFrame(App& app, const WorldCamera& camera, SceneFrameSettings settings);
// Held light: a fixture camera drawing the caller's remote characters; returns the
// held-light report of the frame it has just drawn.
std::function<HeldLightReport(const std::vector<RemoteActor>&)> heldLightSceneFrame(
    App& app, const WorldCamera& camera, SceneFrameSettings settings = sceneFrames::heldLight);

}  // namespace korvale
