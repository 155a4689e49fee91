/*
 * Checks where a part exposes its attachment faces and how a part is placed so that a chosen face
 * lands on a target point. The first test reads face counts and face records straight from parts
 * of a given kind and size. The others use a tilted fixture world, ask it for centres or axes, and
 * compare them with the same quantity rebuilt by another route. Positions are stored relative to a
 * part's own frame, so a centre returned in world space is converted before it goes into a part of
 * a build.
 */
#include "sim/construction/attachment_faces.h"

#include <array>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "sim/collision/oriented_box.h"
#include "sim/construction/part.h"
#include "tests/support/building_worlds.h"
#include "tests/support/records.h"
#include "tests/support/vec_checks.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::expectNear;
using test::partOf;

// An empty size selects the kind's stock dimensions. Kind 0 then has its first cell at z -0.9375,
// half a 0.125 cell in from the end at -1.0.
Part sized(int32_t kind, const Vec3& size)
{
    Part part = partOf(1, kind, 0, {});
    part.size = size;
    return part;
}

TEST(AttachFaces, ListsFacesByKindAndSize)
{
    struct Case {
        const char* name;
        Part part;
        int32_t faceNumber;
        int32_t count;
        const char* faceName;
        Vec3 centre;
        Vec3 normal;
        bool turns;
    };
    const Vec3 down{0.0, -1.0, 0.0};
    // Face numbers wrap around the count: with two faces, 2 becomes 0 and -1 becomes 1. An unknown
    // kind falls back to a single centre face, so number 5 becomes 0 there. Explicit sizes move
    // the faces: an axle 5.0 wide has hubs at x -2.5 and 2.5, a seat 1.2 tall has its base at y
    // -0.6, and plywood 1.0 wide starts its cells at -0.5 + 0.0625 = -0.4375.
    const Case cases[] = {
        {"default plank", sized(0, {}), 0, 1, "First grid cell", {-0.125, 0.0, -0.9375}, down, true},
        {"thin plywood anchors mid-thickness", sized(3, {1.0, 0.03125, 1.0}), 0, 1, "First grid cell",
         {-0.4375, 0.0, -0.4375}, down, true},
        {"bearing face 2 wraps to the fixed base", sized(20, {}), 2, 2, "Fixed base", {-0.00326916, -0.0625, 0.0},
         down, false},
        {"bearing face -1 is the last", sized(20, {}), -1, 2, "Rotating face", {-0.00326916, 0.0544725, 0.0},
         {0.0, 1.0, 0.0}, true},
        {"double-width axle: left hub", sized(5, {5.0, 0.2, 0.3}), 2, 5, "Left hub", {-2.5, -0.00666666, 0.0},
         {-1.0, 0.0, 0.0}, true},
        {"double-width axle: right hub", sized(5, {5.0, 0.2, 0.3}), 3, 5, "Right hub", {2.5, -0.00666666, 0.0},
         {1.0, 0.0, 0.0}, true},
        {"tall driver seat", sized(14, {0.5, 1.2, 0.5}), 0, 1, "Pedestal floor flange", {0.0, -0.6, 0.0}, down,
         true},
        {"default driver seat", sized(14, {}), 0, 1, "Seat rail", {-0.25, -0.405548, -0.280467}, down, true},
        {"dining chair", sized(81, {0.5, 0.9, 0.5}), 0, 1, "Bus seat floor feet", {0.0, -0.45, 0.0}, down, true},
        {"steel barrel has a base only", sized(28, {0.6, 0.9, 0.6}), 0, 1, "Base", {0.0, -0.45, 0.0}, down, true},
        {"not a part kind", sized(99, {}), 5, 1, "Center", {0.0, 0.0, 0.0}, down, true},
        {"negative kind", sized(-3, {}), 0, 1, "Center", {0.0, 0.0, 0.0}, down, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(attachFaceCount(c.part), c.count);
        const AttachFace face = attachFaceAt(c.part, c.faceNumber);
        EXPECT_EQ(std::string(face.name), c.faceName);
        expectNear(face.centre, c.centre, 1e-6);
        // Normals lie along an axis, so they must match exactly; centres are allowed rounding.
        expectNear(face.normal, c.normal, 0.0);
        EXPECT_EQ(face.turnsWithPart, c.turns);
    }
}

TEST(AttachFaces, FacePointPutsTheFaceOnTheTargetInAnyOrientation)
{
    const World world = tiltedFrameWorld();
    const Vec3 target{11.5, 2.25, -4.0};
    struct Case {
        const char* name;
        int32_t kind;
        int32_t faceNumber;
        float yaw, pitch, roll;
    };
    const Case cases[] = {
        {"plank turned by yaw", 0, 0, 1.1f, 0.0f, 0.0f},
        {"plank turned by pitch", 0, 0, 0.0f, 0.9f, 0.0f},
        {"plank turned by roll", 0, 0, 0.0f, 0.0f, -2.0f},
        {"roll bar right foot", 17, 1, 0.4f, -0.5f, 2.2f},
        {"axle drive input", 5, 4, -2.9f, 0.3f, 0.1f},
    };
    for (const bool inBuild : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (inBuild ? " in the tilted build" : " in the world"));
            Part part = partOf(7, c.kind, inBuild ? 1 : 0, {});
            part.yaw = c.yaw;
            part.pitch = c.pitch;
            part.roll = c.roll;
            const Vec3 centre = world.attachFacePoint(part, c.faceNumber, false, target, {0.0, 0.0, 0.0});
            // The returned centre is in world space, while a part stores its position in the frame
            // its assembly id names. Skipping this conversion would misplace the part in the
            // tilted build.
            part.position = world.worldPointToAssembly(false, part.assemblyId, centre);
            // Rebuilds the face point from the stored pose: the part's world centre plus the local
            // face offset turned into world directions.
            const Vec3 facePoint = world.partWorldPosition(part)
                                   + world.partVectorToWorld(part, attachFaceAt(part, c.faceNumber).centre);
            expectNear(facePoint, target, 1e-5);
        }
    }
}

TEST(AttachFaces, GridFlagPushesStockFlushAgainstTheSurface)
{
    const World world = tiltedFrameWorld();
    const Part plank = partOf(7, kindValue(PartKind::WeatheredPlank), 0, {});
    const Vec3 target{1.0, 2.0, 3.0};

    // Unturned: the first cell stays over the target, the underside rests on it.
    const Vec3 zeroNormal = world.attachFacePoint(plank, 0, true, target, {0.0, 0.0, 0.0});
    // Target minus face centre gives (1 + 0.125, 2, 3 + 0.9375). The grid flag then lifts the
    // plank by half its 0.125 thickness, 0.0625.
    expectNear(zeroNormal, {1.125, 2.0625, 3.9375}, 1e-12);
    // An up normal of length 5 gives the same centre as the zero normal, so zero counts as
    // straight up and length has no effect.
    expectNear(world.attachFacePoint(plank, 0, true, target, {0.0, 5.0, 0.0}), zeroNormal, 1e-12);
    // Without the grid flag the same stock part is placed like any other part.
    expectNear(world.attachFacePoint(plank, 0, false, target, {0.0, 1.0, 0.0}), {1.125, 2.0, 3.9375}, 1e-12);

    // Against a wall facing +x a turned plank's lowest point along x lies on the wall.
    Part turned = plank;
    turned.yaw = 0.5f;
    turned.roll = 0.3f;
    const Vec3 wall{1.0, 0.0, 0.0};
    const Vec3 centre = world.attachFacePoint(turned, 0, true, target, wall);
    const OrientedBox box = [&] {
        Part placed = turned;
        placed.position = centre;
        return world.partBox(placed);
    }();
    // The box's half-width along the wall normal is the sum of its half extents, each scaled by
    // how far its axis points along that normal. Subtracting it from the centre gives the plank's
    // lowest x.
    double reach = 0.0;
    for (int i = 0; i < 3; ++i) {
        reach += std::fabs(dot(box.axes[i], wall)) * (&box.halfExtents.x)[i];
    }
    EXPECT_NEAR(centre.x - reach, target.x, 1e-6);
}

TEST(AttachFaces, PartAxesFollowTheFrame)
{
    const World world = tiltedFrameWorld();
    Part part = partOf(7, kindValue(PartKind::Wheel), 1, {});
    part.yaw = 0.25f;
    // The axes combine the part's own yaw with the tilt of the build it belongs to, so they must
    // agree with the collision box, which is worked out for the same pose.
    const std::array<Vec3, 3> axes = world.partAxes(part);
    const OrientedBox box = world.partBox(part);
    for (int i = 0; i < 3; ++i) {
        expectNear(axes[i], box.axes[i], 1e-6);
        EXPECT_NEAR(length(axes[i]), 1.0, 1e-12);
    }
}

}  // namespace
}  // namespace korvale
