#pragma once
// The workstation screen is drawn by App::drawWorkbenchScreen; which page it shows and
// what the main page can mill or clamp are worked out here, afresh every frame.

#include <cstdint>

namespace korvale {

struct ItemRecord;
struct Part;
struct World;

enum class WorkbenchPage {
    Missing,        // the part no longer exists
    Bearing,
    StorageLinks,
    Plywood,
    Vise,
    InspectionKit,  // research equipment
    Main,           // a workstation or a log
};

// The first rule that applies: missing, bearing, storage links (workstation kinds),
// plywood (workbench hardware and saw mount), vise, inspection equipment, else main.
WorkbenchPage workbenchPage(const World& world, int32_t partId, bool plywoodPageOpen, bool storagePageOpen);

// What the main page offers.
struct WorkbenchInputs {
    int32_t logId = 0;           // the log milling would saw; 0 = none
    bool canMill = false;        // a saw is at hand (a fitted saw mount, or the hand saw for a log)
    bool sawMount = false;       // fitted within 3 m on the station's frame
    bool vise = false;
    bool inspectionKit = false;
};

// For a log: the log itself, milled with the hand saw held. For a station: the parts
// on its frame within 3 m (itself included) and the first log in part order within 4 m.
WorkbenchInputs workbenchInputs(const World& world, const Part& part, const ItemRecord& held);

}  // namespace korvale
