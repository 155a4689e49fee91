#pragma once
// The smoke run's placement section: free stock anchoring, legacy stock, dragging over
// scenery, edge picking, the face grid on a rotated member, drag versus click, and held
// builds dragged, cancelled, confirmed and joined, all through the App's own calls.

#include <functional>
#include <iosfwd>

#include "world/vec.h"

namespace korvale {

class App;
struct Part;
struct World;

// Runs the section on the App, checks into report, captures into "placement-views"
// in the parent of the App's save root. Leaves the App with its last stage's World,
// build mode off (no held build after a stop) and the cursor enabled. True when no
// check failed.
bool runPlacementSmokeCheck(App& app, std::ostream& report);
// The same, calling staged with the App and the stage's letter ('A', 'C' to 'G') once
// each stage's World is set up, before its first gesture.
bool runPlacementSmokeCheck(App& app, std::ostream& report, const std::function<void(App&, char)>& staged);

// The centre of the first 12.5 cm cell of stock width (x) by length (z) metres, in the
// part's own axes from its centre, half-way through the thickness.
Vec3 firstCellOffset(double width, double length);
// That cell's centre in the world for a part of the World (or a preview in one).
Vec3 firstCellPoint(const World& world, const Part& part);

// The three mouse gestures on the App's drag state, as a player's input drives them.
// Press: the drag begins at the current placement target.
void pressPlacement(App& app);
// Mouse travel in pixels (x right, y down); nothing without a pending press.
void movePlacementMouse(App& app, float dx, float dy);

// What a left release did.
struct PlacementRelease {
    bool pressPending = false;  // a press was pending at the release
    bool dragged = false;       // that press had become a drag, now pinned
    bool click = false;         // the release is a click, to be confirmed by the caller
};
// The release; confirms nothing itself.
PlacementRelease releasePlacement(App& app);
// True when the release left the preview to adjust: a drag, or no press at all.
bool releaseKeepsPreview(const PlacementRelease& release);

}  // namespace korvale
