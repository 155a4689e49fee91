#pragma once

#include <array>
#include <cstdint>

#include "sim/construction/reframing.h"
#include "world/vec.h"

namespace korvale {

// Geometry behind the build preview and the held-build move: where a held part or
// build should go on the part under the reticle. Every function here is a pure query;
// the server calls none of them (it validates the poses the client sends instead).

// One face of an oriented box, chosen for snapping (World::nearestPartBox).
struct SnapFrame {
    Vec3 origin;                // on the face plane: its centre, or the plane moved through the aim
    Vec3 normal{0.0, 1.0, 0.0}; // unit, outward
    Vec3 edgeA{1.0, 0.0, 0.0};  // unit; with edgeB the two box axes other than the normal's
    Vec3 edgeB{0.0, 0.0, 1.0};
    float halfA = 0.0f;         // metres, half the face along edgeA
    float halfB = 0.0f;         // metres, half the face along edgeB
    int32_t axisIndex = 1;      // 0, 1 or 2: the part axis the normal follows
    float sign = 1.0f;          // +1 or -1
    bool operator==(const SnapFrame&) const = default;

    // The preview turns about normal (mode 0), edgeA (1) or edgeB (2); modes wrap modulo 3.
    Vec3 axis(int32_t mode) const;
    // The face point nearest the aim, clamped to the face; with grid set, on the centre of
    // a cell of cellSize metres counted from the face's corner (0.125 when cellSize is
    // not finite or not above 1e-6).
    Vec3 gridPoint(bool grid, float cellSize, const Vec3& aim) const;
};

// "Face normal", "Face edge A" or "Face edge B"; modes wrap modulo 3.
const char* snapModeName(int32_t mode);

// A local frame in which storage regions are marked out.
struct GridFrame {
    Vec3 origin;                 // world metres
    Vec3 axisX{1.0, 0.0, 0.0};   // unit, world
    Vec3 axisY{0.0, 1.0, 0.0};
    Vec3 axisZ{0.0, 0.0, 1.0};
    bool onJeep = false;         // what is built from the frame rides on the jeep
    int32_t assemblyId = 0;      // ... or on this build; 0 none
    bool operator==(const GridFrame&) const = default;

    // Coordinates of a world point along the three axes, single precision; with round
    // set each is taken to the nearest 1/8 m, halves away from zero.
    Vec3 toLocal(const Vec3& point, bool round) const;
};

// Result of World::snapToAttachFace.
struct SnapResult {
    Vec3 point;                 // world
    Vec3 normal;                // unit, world
    bool turnsWithPart = true;  // the matched face's flag; true when none matched
    bool faceMatched = false;
    bool operator==(const SnapResult&) const = default;
};

// Result of World::snapToFittingSlot; every field keeps its default when nothing is found.
struct FittingSnap {
    bool found = false;
    Vec3 position;              // the snapped part's centre, world
    Vec3 contactPoint;          // where it meets its parent, world
    bool factorySlot = false;   // false: a roof-section seam
    float yaw = 0.0f;           // radians, relative to the frame of the held part's build
    float pitch = 0.0f;
    float roll = 0.0f;
    int32_t parentPartId = 0;
    bool onRotatingFace = true;
    int32_t slotIndex = -1;
    bool operator==(const FittingSnap&) const = default;
};

// Result of World::commonBeamHole: the line of a hole two beams share, from first to
// second along -axis, spanning both beams.
struct BeamHoleMatch {
    bool found = false;
    Vec3 first;   // world
    Vec3 second;  // world
    Vec3 axis;    // unit, from second towards first
    bool operator==(const BeamHoleMatch&) const = default;
};

// The orientation (yaw, pitch, roll) turned by angle radians about axis (world). Input
// that is not finite comes back unchanged; an axis of squared length not above 1e-12
// is (0, 1, 0).
PoseAngles rotateAnglesAboutAxis(float yaw, float pitch, float roll, float angle, const Vec3& axis);

// The translation that lays a box (unit axes, full extents sizes, centre) on the plane
// through target with that normal ((0, 1, 0) when degenerate) with the anchor over
// the target: the box's lowest point along the normal lands on the plane.
Vec3 flushOffsetAlongNormal(const std::array<Vec3, 3>& axes, const Vec3& sizes, const Vec3& centre,
                            const Vec3& anchor, const Vec3& target, const Vec3& normal);

}  // namespace korvale
