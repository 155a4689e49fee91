#pragma once
// What each frame gathers around the camera besides the World's own records.
// Matrices are relative to the render origin.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gfx/types.h"

namespace korvale {

struct LightSource;
struct Part;
struct World;
struct WorldItem;

struct ControlPanelInstance {
    Matrix panel{};   // the mount frame
    Matrix key{};     // ignition key
    Matrix knob{};    // light knob
    bool cable = false;  // the mount names a part: the cable is drawn too
};

struct ParkingLeverInstance {
    Matrix base{};
    Matrix arm{};
};

struct PartDrawItem {
    const Part* part = nullptr;  // into the frame's World; valid during the frame only
    Matrix transform{};          // extents scale included
    float distanceSquared = 0.0f;  // square metres from the frame camera
    Matrix local{};              // pose within the holder, extents scale included
};

// Fills index with each light's position in the list by its part id: the first light
// of an id keeps it, and lights of no part (id 0) are left out.
void indexLights(const std::vector<LightSource>& lights, std::unordered_map<int32_t, std::size_t>& index);

// Moves the dropped items of the list that are loose items in flight to where they
// are between their last two physics steps, by the World's unstepped time; items
// that jumped more than 2 m, and every item while the World has not stepped its
// loose items, keep the listed pose.
void smoothLooseItems(const World& world, std::vector<WorldItem>& items);

}  // namespace korvale
