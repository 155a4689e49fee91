#pragma once
// Reading back what the smoke suites just saved: the open journey's newest save, found
// by its directory name under the App's save root, either into a World of the suite's
// own or into the App as the load screen would load it. And turning the player's eye
// toward a point the way the mouse would.

#include "world/vec.h"

namespace korvale {

class App;
struct World;

// The newest save of the journey named by the App's journey id, loaded into loaded. False,
// loaded unchanged, when the save root has no such journey, it has no save, or the load
// fails. Nothing in the App changes.
bool loadNewestSave(const App& app, World& loaded);

// The same save loaded into the App through App::loadJourney. resetLoadScreen first
// points the load screen at its first save of its selected journey, clears its error
// and reloads its preview. False when nothing was loaded: no journey, no save, or a save
// that does not load; the App's World is then the one it had.
bool reloadJourneyIntoApp(App& app, bool resetLoadScreen);

// Feet placed so that the eye of the player's current posture is at eye; the view is
// left as it is.
void placeEye(App& app, const Vec3& eye);
// The pitch from the aim camera's position to target (0 when they coincide); the yaw is
// left as it is.
void pitchToward(App& app, const Vec3& target);

}  // namespace korvale
