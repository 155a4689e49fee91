#pragma once
// How the frame looks at the world: the player's camera in play, a fixed view of the
// camp behind the main menu while no journey is open.

#include "render/renderer/placement_preview.h"
#include "render/renderer/world_camera.h"

namespace korvale {

class App;

struct FrameView {
    WorldCamera camera;
    bool thirdPerson = false;   // the player's own body is drawn
    bool previewShown = true;   // the build and held-vessel preview is handed over
};

// From (23, 8, 25) towards (3, 0.5, -5), 55 degrees, perspective.
WorldCamera mainMenuCamera();
// The main menu without a journey takes the fixed camera, no preview and the body
// drawn; otherwise viewCamera, the preview unless the HUD is hidden, and the third
// person while the chase distance in use (seated or on foot) is above 0.
FrameView chooseFrameView(const App& app, const WorldCamera& viewCamera);
// The held liquid container drawn solid at the pose App::updateHeldVesselTarget gave it.
PlacementPreview heldVesselPreview(const App& app);

}  // namespace korvale
