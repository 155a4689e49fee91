#pragma once
// What the smoke suites share: reading the open journey back from disk into a World of
// their own, and turning the player's eye toward a point the way the mouse would.

#include "world/vec.h"

namespace korvale {

class App;
struct World;

// Loads the newest save of the playthrough whose directory is the App's open journey
// into into (a fresh default World first). False when no such playthrough or save is
// listed or the load fails; into is then unspecified.
bool reloadOpenJourney(const App& app, World& into);

// Feet placed so that the eye of the player's current posture is at eye; the view is
// left as it is.
void placeEye(App& app, const Vec3& eye);
// The pitch from the aim camera's position to target (0 when they coincide); the yaw is
// left as it is.
void pitchToward(App& app, const Vec3& target);

}  // namespace korvale
