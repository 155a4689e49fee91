#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>

#include "world/vec.h"

namespace korvale {

class App;
struct World;

// What an attachment is expected to join: the built-in jeep, or a part of a build.
struct AttachmentJoint {
    bool onJeep = false;
    int32_t build = 0;  // 0 = none
    int32_t part = 0;   // the preview's target part, the commit's parent or support; 0 = none
    bool operator==(const AttachmentJoint&) const = default;
};

// Metres between two points in x and z alone.
double horizontalDistance(const Vec3& a, const Vec3& b);
// A committed thing lies where its preview was: under 2 mm apart horizontally; heights
// are not compared.
bool atPreviewSpot(const Vec3& committed, const Vec3& preview);

// Test hook to break the run on purpose; an empty one does nothing.
struct PatchAttachmentCheckHooks {
    // Changes pass 1's (jeep) or pass 2's (deck) World right after it was made, before
    // the deck is placed.
    std::function<void(World&, int32_t pass)> staged;
};

// The attachment patch check: the previews of ten held item kinds attach to the aimed
// jeep (pass 1), then to a fixture deck (pass 2), with the jeep attachment toggle off;
// each commit consumes the one item and makes one part or radio where its preview was;
// a radio follows its vehicle; aiming at ground with the toggle on gives a ground
// preview. A deck that cannot be placed skips pass 2's items. The App's World and
// placement settings are put back. False when a check failed.
bool runPatchAttachmentCheck(App& app, std::ostream& report, const PatchAttachmentCheckHooks& hooks = {});

}  // namespace korvale
