#pragma once

#include <cstdint>
#include <vector>

#include "world/vec.h"

// Hinged parts swing instead of snapping: a request flips the open bit at once and the
// part then travels toward that end over its swing time. The animated setters and the
// swing step are members of Part and World (sim/construction/part.h, world/world.h):
// Part::setOpenAnimated, World::toggleOpenablePart, World::setJeepHoodOpen,
// World::toggleJeepHood and World::stepMovableParts. The jeep hood's Part-shaped proxy
// is World::jeepHoodAsPart.

namespace korvale {

struct Part;
struct World;

// A person a swing must not push into.
struct MovableOccupant {
    Vec3 position;              // metres, world: the feet on foot, the seat point when seated
    int32_t posture = 0;        // 0..6, as Posture
    int32_t seatAssemblyId = 0; // 0 = the jeep
    int32_t seatPartId = 0;
    int32_t seatSlot = 0;
    bool seated = false;        // in a driver or passenger seat; the seat reference then counts
    bool operator==(const MovableOccupant&) const = default;
};

// An oriented box in world coordinates, tagged with the part it belongs to.
struct WorldBox {
    Vec3 centre;       // metres
    Vec3 halfExtents;  // metres along the axes below
    Vec3 axisX{1.0, 0.0, 0.0};
    Vec3 axisY{0.0, 1.0, 0.0};
    Vec3 axisZ{0.0, 0.0, 1.0};
    int32_t partId = 0;
    int32_t assemblyId = 0;
    bool operator==(const WorldBox&) const = default;
};

struct WorldBoxSet {
    std::vector<WorldBox> boxes;
    Vec3 boundingCentre;          // the first box's centre
    double boundingRadius = 0.0;  // metres; every box lies within it of boundingCentre; 0 when empty
    bool operator==(const WorldBoxSet&) const = default;
};

// Seconds a full travel from closed to open takes: 0.85 for the bus bonnet, 0.65 for the
// bus entry door, 2.4 for the soft top, 0.55 for every other kind (and the jeep hood).
float hingedPartMotionSeconds(int32_t kind);

// The jeep hood's open fraction: its animation value while 0 or more (not clamped),
// else 1 or 0 from its open flag.
float jeepHoodFraction(const World& world);

// The part's collision boxes in world coordinates: the body kinds' shaped lists, one box
// of its size for every other kind.
WorldBoxSet partWorldBoxes(const World& world, const Part& part);

// Metres by which the occupant's body spheres sink into the boxes; 0 for an occupant far
// from them or a seated one whose seat is gone.
double occupantPenetration(const World& world, const WorldBoxSet& boxes, const MovableOccupant& occupant);

// Moves part rigidly with its parent's change of pose from before to after; all three
// poses in the same frame.
void followParentMotion(Part& part, const Part& before, const Part& after);

// The two records are the same hinged part in the same mounting, whatever their
// openings: kind, parent, build, frame, pivot, size and closed pose agree.
bool sameHingedPart(const Part& a, const World& worldA, const Part& b, const World& worldB);

// Blends the swings of two authoritative snapshots into the presented World (blend
// clamped to 0..1, 0 = older). Parts of heldAssemblyId (0 = none) are left as they are;
// mounted things move with the parts they hang on.
void interpolateHingedParts(World& presented, const World& older, const World& newer, int32_t heldAssemblyId,
                            float blend);

}  // namespace korvale
