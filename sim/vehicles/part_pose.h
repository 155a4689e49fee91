#pragma once

#include <cstddef>
#include <cstdint>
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

// The frames World::computePartPoses places parts in: each build's pose by id (the first
// build of an id in list order) and the jeep's pose.
class PartFrames {
public:
    struct Pose {
        Vec3 origin;
        float yaw = 0.0f;
        float pitch = 0.0f;
        float roll = 0.0f;
    };

    PartFrames() = default;
    explicit PartFrames(const World& world);

    // The frame the part rides, as a slot below slots(): its build's when that is found,
    // else the jeep's when it is on the jeep, else none.
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t slotOf(const Part& part) const;
    std::size_t slots() const { return builds.size() + 1; }
    const Pose& pose(std::size_t slot) const { return slot < builds.size() ? builds[slot].pose : jeep; }
    // Whether every part rides the same slot here as in other: the builds' ids are the same.
    bool sameSlotsAs(const PartFrames& other) const;

private:
    struct Build {
        int32_t id = 0;
        Pose pose;
    };
    std::vector<Build> builds;  // sorted by id, one per id
    Pose jeep;
};

// World::computePartPoses of a World with these parts and frames, given the parts' poses
// in their builds' frames (keptPartPosesInAssemblies).
std::vector<PartPose> partPosesInFrames(const std::vector<Part>& parts, const std::vector<PartPose>& inAssemblies,
                                        const PartFrames& frames);

// Turns poses, made by partPosesInFrames for these very parts in the frames before, into
// those for the frames now: only the parts whose frame pose differs in bits are placed
// again, with the same arithmetic. False when no part rides a moved frame: poses stay as
// they were.
bool moveFramesOfPartPoses(const std::vector<Part>& parts, const std::vector<PartPose>& inAssemblies,
                           const PartFrames& before, const PartFrames& now, std::vector<PartPose>& poses);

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
