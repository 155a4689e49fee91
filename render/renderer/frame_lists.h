#pragma once
// What each frame gathers around the camera besides the World's own records.
// Matrices are relative to the render origin.

#include "gfx/types.h"

namespace korvale {

struct Part;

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

}  // namespace korvale
