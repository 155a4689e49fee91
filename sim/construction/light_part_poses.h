#pragma once

#include <cstddef>
#include <vector>

#include "sim/vehicles/part_pose.h"

namespace korvale {

struct World;

// One light part (kinds 11, 23, 24, 25) of a World's part list and its pose in world
// coordinates: World::partWorldPosition and World::partVectorToWorld of its own axes.
struct LightPartPose {
    std::size_t index = 0;  // position in the part list
    PartPose pose;
};

// The light parts of the World's list in list order with their world poses. The list
// lives in this thread's storage until the next call on this thread.
//
// Asked every frame, so each thread keeps, per part-list revision stamp, which parts are
// lights and the pose of each with the exact fields it came from (the part, the parents
// its walk read and its build's or the jeep's pose); a pose is reused only when all of
// them are equal bit for bit. A list never stamped (revision 0), or one whose count no
// longer matches its stamp, is worked out afresh on every call.
const std::vector<LightPartPose>& lightPartPoses(const World& world);

}  // namespace korvale
