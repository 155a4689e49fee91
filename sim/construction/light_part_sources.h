#pragma once

#include <cstdint>
#include <vector>

#include "sim/construction/light_sources.h"

namespace korvale {

struct World;

// The light parts (kinds 11, 23, 24, 25) of the World's list in list order, as listed
// lights: World::partWorldPosition and World::partVectorToWorld of the part's own axes,
// its condition, tubes, switch bit and intensity. The list lives in this thread's
// storage until the next call on this thread.
//
// Asked every frame, so each thread keeps, per part-list revision stamp, which parts are
// lights and the pose of each with the exact fields it came from (the part, the parents
// its walk read and its build's or the jeep's pose); a pose is reused only when all of
// them are equal bit for bit, and a light only while its own fields are too. A list
// never stamped (revision 0), or one whose count no longer matches its stamp, is worked
// out afresh on every call. Which parts are lights is known from the stamp: a part made
// a light kind in place needs notePartListChanged like any change to the list.
const std::vector<LightSource>& lightPartSources(const World& world);

// lightPartSources, with a stamp of this thread (never 0) in listStamp: a list given
// under a stamp given before is that list unchanged.
const std::vector<LightSource>& lightPartSources(const World& world, uint64_t& listStamp);

}  // namespace korvale
