#pragma once

#include <memory>
#include <vector>

#include "world/vec.h"

namespace korvale {

struct Part;
struct World;

// One part's pose: its origin and its own three unit axes, in the frame the producing
// query names (build frames, or the world).
struct PartPose {
    Vec3 origin;
    Vec3 xAxis{1.0, 0.0, 0.0};
    Vec3 yAxis{0.0, 1.0, 0.0};
    Vec3 zAxis{0.0, 0.0, 1.0};
    bool operator==(const PartPose&) const = default;
};

// World::partPoseInAssembly, also appending to read every parent of the chain whose
// fields the walk read, nearest first (a pose is the same while the part and these are).
PartPose partPoseInAssemblyReading(const World& world, const Part& part, std::vector<const Part*>& read);

// World::partPosesInAssemblies of world, kept per thread and given again while the parts
// are byte for byte those they were made from (the poses depend on the part list
// alone): collision, shade and occupied-spot queries ask for them many times a tick.
std::shared_ptr<const std::vector<PartPose>> keptPartPosesInAssemblies(const World& world);

// Opens a lookup index of the World's parts by id on this thread for the life of the
// scope; World::findPart answers from it while it is the innermost open index, it was
// built for this very World and the part list still has the storage, count and
// revision stamp it was built from (else lookups fall back to the list search).
// Scopes nest; closing one restores the index that was current before it. Part ids
// must not change while a scope is open.
class PartIndexScope {
public:
    explicit PartIndexScope(const World& world);
    ~PartIndexScope();
    PartIndexScope(const PartIndexScope&) = delete;
    PartIndexScope& operator=(const PartIndexScope&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace korvale
