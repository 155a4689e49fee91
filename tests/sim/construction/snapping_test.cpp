/*
 * Checks the geometry that places a held part, or a storage region, against what the player aims
 * at. An aim point and a surface normal pick a box face, the face yields a grid point or a
 * corner-based GridFrame, and that frame turns two corners into a storage region, for which a host
 * part is then sought. Other tests cover snapping to attach faces and fitting slots, laying a
 * turned box flush on a plane, and the hole that two beams share. Expected positions are worked
 * out from part sizes and axes, many of them in a tilted build so that a mix-up of local and world
 * coordinates shows.
 */
#include "sim/construction/snapping.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "sim/collision/oriented_box.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/mechanics/vehicle_catalog.h"
#include "tests/support/building_worlds.h"
#include "tests/support/records.h"
#include "tests/support/vec_checks.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::expectNear;
using test::partOf;

constexpr Vec3 up{0.0, 1.0, 0.0};
// Passed as a surface normal, the zero vector means that no normal is known, and the face is then
// chosen by distance.
constexpr Vec3 none{0.0, 0.0, 0.0};

// The part gets 0 as its assembly, so its position is a world position unless a test puts it on
// the jeep. Without a size argument the size stays zero; tests that need the extent of such a part
// ask partSize for it.
Part posed(int32_t id, int32_t kind, const Vec3& position, const Vec3& size = {})
{
    Part part = partOf(id, kind, 0, position);
    part.size = size;
    return part;
}

// A snap face on the world's top plane through the origin, halfA x halfB.
SnapFrame flatFace(float halfA, float halfB)
{
    // Only the half extents are set; origin, normal and edges keep SnapFrame's defaults, which
    // later tests rely on or overwrite.
    SnapFrame face;
    face.halfA = halfA;
    face.halfB = halfB;
    return face;
}

// Compares the three turned unit axes instead of the angles, because different yaw, pitch and roll
// triples can describe one orientation. Comparing angles would fail on poses that are in fact
// equal.
void expectAxes(const PoseAngles& angles, const std::array<Vec3, 3>& axes, double tolerance)
{
    expectNear(rotateYawPitchRoll(angles.yaw, angles.pitch, angles.roll, {1.0, 0.0, 0.0}), axes[0], tolerance);
    expectNear(rotateYawPitchRoll(angles.yaw, angles.pitch, angles.roll, {0.0, 1.0, 0.0}), axes[1], tolerance);
    expectNear(rotateYawPitchRoll(angles.yaw, angles.pitch, angles.roll, {0.0, 0.0, 1.0}), axes[2], tolerance);
}

TEST(PartWorldAngles, InvertsTheRotationConvention)
{
    struct Case {
        const char* name;
        float yaw, pitch, roll;
        bool sameAngles;  // outside gimbal lock the stored angles come back
    };
    // With the roll at a quarter turn, yaw and pitch turn about the same line, so only their
    // combined effect can be recovered. The two roll cases therefore expect a pitch of exactly 0,
    // with the yaw carrying the rest, and are otherwise judged by their axes alone.
    const float halfPi = 1.5707963f;
    const Case cases[] = {
        {"unturned", 0.0f, 0.0f, 0.0f, true},
        {"yaw only", 2.5f, 0.0f, 0.0f, true},
        {"all three", -0.7f, 0.4f, 0.9f, true},
        {"steep pitch", 1.1f, -1.3f, -0.2f, true},
        {"roll straight up", 0.6f, 0.3f, halfPi, false},
        {"roll straight down", -0.4f, 0.0f, -halfPi, false},
    };
    const World world;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Part part = posed(1, 0, {1.0, 2.0, 3.0});
        part.yaw = c.yaw;
        part.pitch = c.pitch;
        part.roll = c.roll;
        const PoseAngles angles = world.partWorldAngles(part);
        if (c.sameAngles) {
            EXPECT_NEAR(angles.yaw, c.yaw, 1e-5);
            EXPECT_NEAR(angles.pitch, c.pitch, 1e-5);
            EXPECT_NEAR(angles.roll, c.roll, 1e-5);
        } else {
            EXPECT_EQ(angles.pitch, 0.0f);
        }
        // Runs for the cases outside gimbal lock too, and ties the angles to partAxes, so the two
        // ways of reading a part's orientation cannot drift apart unnoticed.
        expectAxes(angles, world.partAxes(part), 1e-4);
    }
}

TEST(PartWorldAngles, IncludesTheBuildFrame)
{
    const World world = tiltedFrameWorld();
    Part part = partOf(1, kindValue(PartKind::WeatheredPlank), 1, {0.5, 0.0, 0.0});
    part.yaw = 0.3f;
    part.roll = 0.2f;
    const PoseAngles angles = world.partWorldAngles(part);
    expectAxes(angles, world.partAxes(part), 1e-5);
    // The axis check alone would pass if partWorldAngles and partAxes both left out the tilt of
    // the build. A world yaw clearly different from the stored 0.3 shows that the frame is
    // included.
    EXPECT_GT(std::fabs(angles.yaw - part.yaw), 0.1f);
}

TEST(RotateAnglesAboutAxis, TurnsTheOrientation)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float yaw, pitch, roll, angle;
        Vec3 axis;
        float yaw2, pitch2, roll2;
    };
    // The turn is applied in the world, outside the existing pose. Yaw is the outermost angle, so
    // a turn about y simply adds to it, 0.3 + 0.4 = 0.7, and leaves pitch and roll alone even when
    // they are not zero. The axis need not have unit length, as (0, 5, 0) shows. An unusable axis
    // falls back to y, whereas a non-finite angle, in the turn or in the pose, returns the pose as
    // it came.
    const Case cases[] = {
        {"about y adds to the yaw", 0.3f, 0.2f, -0.1f, 0.4f, {0.0, 5.0, 0.0}, 0.7f, 0.2f, -0.1f},
        {"about x is a pitch", 0.0f, 0.0f, 0.0f, 0.3f, {2.0, 0.0, 0.0}, 0.0f, 0.3f, 0.0f},
        {"about z is a roll", 0.0f, 0.0f, 0.0f, -0.25f, {0.0, 0.0, 1.0}, 0.0f, 0.0f, -0.25f},
        {"a zero axis is y", 0.1f, 0.0f, 0.0f, 0.5f, {0.0, 0.0, 0.0}, 0.6f, 0.0f, 0.0f},
        {"a vanishing axis is y", 0.1f, 0.0f, 0.0f, 0.5f, {1e-7, 0.0, 0.0}, 0.6f, 0.0f, 0.0f},
        {"a non-finite axis is y", 0.1f, 0.0f, 0.0f, 0.5f, {nan, 1.0, 0.0}, 0.6f, 0.0f, 0.0f},
        {"non-finite angle: unchanged", 0.1f, 0.2f, 0.3f, nan, {1.0, 0.0, 0.0}, 0.1f, 0.2f, 0.3f},
        {"infinite angle: unchanged", 0.1f, 0.2f, 0.3f, inf, {1.0, 0.0, 0.0}, 0.1f, 0.2f, 0.3f},
        {"non-finite pitch: unchanged", 0.1f, inf, 0.3f, 0.5f, {0.0, 1.0, 0.0}, 0.1f, inf, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PoseAngles angles = rotateAnglesAboutAxis(c.yaw, c.pitch, c.roll, c.angle, c.axis);
        EXPECT_NEAR(angles.yaw, c.yaw2, 1e-5);
        // The difference of two equal infinities is NaN, which EXPECT_NEAR rejects, so an infinite
        // pitch has to be compared for equality.
        if (std::isfinite(c.pitch2)) {
            EXPECT_NEAR(angles.pitch, c.pitch2, 1e-5);
        } else {
            EXPECT_EQ(angles.pitch, c.pitch2);
        }
        EXPECT_NEAR(angles.roll, c.roll2, 1e-5);
    }
    // A NaN yaw stands outside the table because NaN equals nothing, itself included; neither
    // comparison used in the loop could accept it.
    const PoseAngles nanYaw = rotateAnglesAboutAxis(nan, 0.2f, 0.3f, 0.5f, up);
    EXPECT_TRUE(std::isnan(nanYaw.yaw));
    EXPECT_EQ(nanYaw.pitch, 0.2f);
    EXPECT_EQ(nanYaw.roll, 0.3f);
}

TEST(SnapFrame, ModesWrapIntoAxesAndNames)
{
    SnapFrame face = flatFace(1.0f, 1.0f);
    face.normal = {0.0, 0.0, -1.0};
    face.edgeA = {1.0, 0.0, 0.0};
    face.edgeB = {0.0, 1.0, 0.0};
    struct Case {
        int32_t mode;
        Vec3 axis;
        const char* name;
    };
    // The mode is taken modulo 3 with a result that is never negative: -1 becomes 2 and -5 becomes
    // 1. The % operator alone would give -2 for -5, which names no axis, so stepping backwards
    // through the modes depends on this correction.
    const Case cases[] = {
        {0, face.normal, "Face normal"}, {1, face.edgeA, "Face edge A"}, {2, face.edgeB, "Face edge B"},
        {3, face.normal, "Face normal"}, {-1, face.edgeB, "Face edge B"}, {-5, face.edgeA, "Face edge A"},
        {7, face.edgeA, "Face edge A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(face.axis(c.mode), c.axis);
        EXPECT_EQ(std::string(snapModeName(c.mode)), c.name);
    }
}

TEST(SnapFrame, GridPointsCountCellsFromTheFaceCorner)
{
    struct Case {
        const char* name;
        float halfA;
        bool grid;
        float cellSize;
        double aimA;
        double snappedA;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only whole cells count, starting at the low edge. A 0.375 m face has three, with centres at
    // -0.125, 0 and 0.125. A 0.3 m face has room for two, at -0.15 + 0.0625 = -0.0875 and at
    // 0.0375, and the last 5 cm at the high edge belong to no cell. An aim past the last whole
    // cell is pulled back to it.
    const Case cases[] = {
        {"2 m board: first centre 6.25 cm in", 1.0f, true, 0.125f, -0.99, -0.9375},
        {"2 m board: beyond the edge clamps to the first cell", 1.0f, true, 0.125f, -3.0, -0.9375},
        {"2 m board: last cell", 1.0f, true, 0.125f, 0.99, 0.9375},
        {"0.375 m face: low cell", 0.1875f, true, 0.125f, -0.15, -0.125},
        {"0.375 m face: middle cell", 0.1875f, true, 0.125f, 0.05, 0.0},
        {"0.375 m face: high cell", 0.1875f, true, 0.125f, 0.3, 0.125},
        {"0.3 m face: low cell", 0.15f, true, 0.125f, -0.15, -0.0875},
        {"0.3 m face: high cell is the last whole one", 0.15f, true, 0.125f, 0.15, 0.0375},
        {"a bad cell size is 12.5 cm", 1.0f, true, nan, -0.99, -0.9375},
        {"a zero cell size is 12.5 cm", 0.1875f, true, 0.0f, 0.3, 0.125},
        {"face narrower than a cell: its middle", 0.05f, true, 0.125f, 0.04, 0.0},
        {"grid off: projected", 1.0f, false, 0.125f, 0.4321, 0.4321},
        {"grid off: clamped to the face", 0.1875f, false, 0.125f, -0.5, -0.1875},
        {"negative half extent counts as 0", -0.3f, false, 0.125f, 0.2, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The edges stay at their defaults, so halfA runs along x and halfB along z. The second
        // side always has three cells, and its aim, 0.05 from the middle, falls in the centre
        // cell: z snaps to 0 with the grid on and stays at 0.05 with it off.
        SnapFrame face = flatFace(c.halfA, 0.1875f);
        face.origin = {2.0, 1.0, -3.0};
        face.normal = up;
        const Vec3 aim{2.0 + c.aimA, 1.37, -3.0 + 0.05};
        const Vec3 point = face.gridPoint(c.grid, c.cellSize, aim);
        EXPECT_NEAR(point.x, 2.0 + c.snappedA, 1e-6);
        EXPECT_DOUBLE_EQ(point.y, 1.0);  // on the face plane, not at the aim's height
        EXPECT_NEAR(point.z, -3.0 + (c.grid ? 0.0 : 0.05), 1e-6);
    }
}

TEST(NearestPartBox, TheSurfaceNormalChoosesTheFace)
{
    // A plank 0.375 x 0.125 x 2 m lying in the world frame.
    const World world;
    const Part plank = posed(1, 0, {1.0, 2.0, 3.0}, {0.375, 0.125, 2.0});
    struct Case {
        const char* name;
        Vec3 aim;
        Vec3 normal;
        int32_t axisIndex;
        float sign;
        Vec3 origin;
        float halfA, halfB;
    };
    // The largest component of the normal picks the axis and its sign picks the side; on a tie the
    // earlier axis wins, and the length is irrelevant. The first two rows share one aim, 0.0025 m
    // inside the side face and 0.0075 m below the top. With the top normal the top is chosen,
    // without a normal the side, because it is nearer. halfA and halfB belong to the two remaining
    // axes in x, y, z order, so a top face gives 0.1875 and 1.0.
    const Case cases[] = {
        {"top near the side edge, top normal", {1.185, 2.055, 3.2}, up, 1, 1.0f, {1.0, 2.0625, 3.0}, 0.1875f, 1.0f},
        {"same aim without a normal: the nearer side", {1.185, 2.055, 3.2}, none, 0, 1.0f, {1.1875, 2.0, 3.0},
         0.0625f, 1.0f},
        {"underside", {1.0, 1.9, 2.0}, {0.0, -3.0, 0.0}, 1, -1.0f, {1.0, 1.9375, 3.0}, 0.1875f, 1.0f},
        {"end face", {1.0, 2.0, 4.1}, {0.1, 0.2, 0.9}, 2, 1.0f, {1.0, 2.0, 4.0}, 0.1875f, 0.0625f},
        {"equal x and y: x wins", {1.0, 2.0, 3.0}, {1.0, 1.0, 0.0}, 0, 1.0f, {1.1875, 2.0, 3.0}, 0.0625f, 1.0f},
        {"equal y and z: y wins", {1.0, 2.0, 3.0}, {0.0, -1.0, 1.0}, 1, -1.0f, {1.0, 1.9375, 3.0}, 0.1875f, 1.0f},
        {"non-finite normal counts as none", {0.8, 2.0, 3.0}, {std::nan(""), 1.0, 0.0}, 0, -1.0f,
         {0.8125, 2.0, 3.0}, 0.0625f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SnapFrame face = world.nearestPartBox(plank, c.aim, c.normal);
        EXPECT_EQ(face.axisIndex, c.axisIndex);
        EXPECT_EQ(face.sign, c.sign);
        expectNear(face.origin, c.origin, 1e-9);
        EXPECT_FLOAT_EQ(face.halfA, c.halfA);
        EXPECT_FLOAT_EQ(face.halfB, c.halfB);
        // Builds the world axis named by axisIndex, pointing to the chosen side. It can be
        // compared exactly because the plank is not turned.
        Vec3 expectedNormal{};
        (c.axisIndex == 0 ? expectedNormal.x : (c.axisIndex == 1 ? expectedNormal.y : expectedNormal.z)) = c.sign;
        EXPECT_EQ(face.normal, expectedNormal);
        EXPECT_DOUBLE_EQ(dot(face.edgeA, face.normal), 0.0);
        EXPECT_DOUBLE_EQ(dot(face.edgeB, face.normal), 0.0);
        EXPECT_DOUBLE_EQ(dot(face.edgeA, face.edgeB), 0.0);
    }
}

TEST(NearestPartBox, BodyPanelsAreAimedAtThroughTheirBoxes)
{
    const World world;
    const Part roof = posed(1, 34, {0.0, 3.0, 0.0});
    const Vec3 roofSize = partSize(roof);
    struct Case {
        const char* name;
        const Part* part;
        Vec3 aim;
        Vec3 normal;
        Vec3 origin;
        float halfA, halfB;
    };
    // The aim decides which box of the roof is used. The crown piece from -0.21 to 0 has its
    // centre at -0.105, and its top lies at 3.0 + 0.18. At height 4.0 the aim is too far from the
    // pieces, so the extents come from the whole part while the plane keeps the height of the aim.
    const Case cases[] = {
        // The crown's piece spans x -0.21..0 under the profile's top at 0.18.
        {"roof crown piece", &roof, {-0.1, 3.18, 0.2}, up, {-0.105, 3.18, 0.0}, 0.105f, 0.5f},
        {"far above the roof: own box, plane through the aim", &roof, {0.3, 4.0, 0.2}, up, {0.0, 4.0, 0.0},
         static_cast<float>(roofSize.x / 2.0), static_cast<float>(roofSize.z / 2.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SnapFrame face = world.nearestPartBox(*c.part, c.aim, c.normal);
        EXPECT_EQ(face.axisIndex, 1);
        expectNear(face.origin, c.origin, 1e-5);
        EXPECT_NEAR(face.halfA, c.halfA, 1e-5);
        EXPECT_NEAR(face.halfB, c.halfB, 1e-5);
    }
}

TEST(SnapToAttachFace, ChoosesANearAlignedFace)
{
    const World world;
    Part bearing = posed(1, 20, {0.0, 1.0, 0.0});
    bearing.turnAngle = 0.5f;
    const Part engine = posed(2, 13, {3.0, 1.0, 0.0});
    // Centre of the engine's attach face in the world: the engine's position plus an offset that
    // needs no turning, as the part has no rotation.
    const Vec3 engineBase = Vec3{3.0, 1.0, 0.0} + Vec3{0.0362236, -0.295, -0.158823};
    const Part plank = posed(3, 0, {6.0, 1.0, 0.0}, {0.375, 0.125, 2.0});
    const Vec3 down{0.0, -1.0, 0.0};
    struct Case {
        const char* name;
        const Part* part;
        Vec3 aim;
        Vec3 normal;
        bool matched;
        bool turns;
        Vec3 point;
    };
    const double c = std::cos(0.5f);
    const double s = std::sin(0.5f);
    // The rotating face follows turnAngle about y, which takes a point (x, 0) to (x cos, -x sin)
    // in x and z; with x = -0.00326916 the z value comes out positive. The fixed base ignores the
    // angle, and turnsWithPart tells the two apart. The engine rows show that a match returns the
    // face's own point, wherever within reach the aim lies.
    const Case cases[] = {
        {"bearing from above: rotating face, turned", &bearing, {0.02, 1.2, 0.0}, up, true, true,
         {-0.00326916 * c, 1.0544725, 0.00326916 * s}},
        {"bearing from below: fixed base, unturned", &bearing, {0.02, 0.8, 0.0}, down, true, false,
         {-0.00326916, 0.9375, 0.0}},
        {"engine base aimed at from below", &engine, engineBase + Vec3{0.1, 0.0, 0.05}, down, true, true,
         engineBase},
        {"engine base 0.24 m away", &engine, engineBase + Vec3{0.24, 0.0, 0.0}, down, true, true, engineBase},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const SnapResult result = world.snapToAttachFace(*k.part, false, k.aim, k.normal);
        EXPECT_EQ(result.faceMatched, k.matched);
        EXPECT_EQ(result.turnsWithPart, k.turns);
        expectNear(result.point, k.point, 1e-6);
    }

    struct Refused {
        const char* name;
        const Part* part;
        Vec3 aim;
        Vec3 normal;
    };
    // Each row fails for a different reason: distance, with the limit somewhere between 0.24 and
    // 0.26 m; direction, since the second aim is only 2 cm away but its normal is at right angles
    // to the face; and a kind of part without attach faces.
    const Refused refused[] = {
        {"engine base 0.26 m away", &engine, engineBase + Vec3{0.26, 0.0, 0.0}, down},
        {"engine base from a face at right angles", &engine, engineBase + Vec3{0.0, 0.0, -0.02}, {0.0, 0.0, -1.0}},
        {"stock offers only its grid", &plank, {6.0, 1.0625, -0.9375}, up},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        const SnapResult result = world.snapToAttachFace(*r.part, true, r.aim, r.normal);
        // The fallback must equal what nearestPartBox and gridPoint give for the same aim with
        // 12.5 cm cells, so both routes to a grid point stay in step. It also reports
        // turnsWithPart as true.
        const SnapFrame face = world.nearestPartBox(*r.part, r.aim, r.normal);
        EXPECT_FALSE(result.faceMatched);
        EXPECT_TRUE(result.turnsWithPart);
        EXPECT_EQ(result.point, face.gridPoint(true, 0.125f, r.aim));
        EXPECT_EQ(result.normal, face.normal);
    }
}

TEST(GridFrame, LocalCoordinatesRoundToEighths)
{
    GridFrame frame;
    frame.origin = {1.0, 2.0, 3.0};
    struct Case {
        Vec3 offset;
        Vec3 rounded;
    };
    // Ties round away from zero: 0.0625 is half a step and becomes 0.125, and -0.0625 becomes
    // -0.125. The last row sits just beside a tie, where -0.3124 * 8 = -2.4992 gives -2 steps and
    // 0.3126 * 8 = 2.5008 gives 3. The tie survives adding and removing the origin because these
    // numbers are exact in binary.
    const Case cases[] = {
        {{0.0625, -0.0625, 0.29}, {0.125, -0.125, 0.25}},
        {{0.18, -0.07, 1.0}, {0.125, -0.125, 1.0}},
        {{-0.3124, 0.3126, 0.0}, {-0.25, 0.375, 0.0}},
    };
    for (const Case& c : cases) {
        const Vec3 exact = frame.toLocal(frame.origin + c.offset, false);
        expectNear(exact, c.offset, 1e-6);
        const Vec3 rounded = frame.toLocal(frame.origin + c.offset, true);
        EXPECT_EQ(rounded, c.rounded);
        for (double v : {rounded.x, rounded.y, rounded.z}) {
            EXPECT_EQ(std::fmod(v * 8.0, 1.0), 0.0);
        }
    }
}

TEST(GridFrame, FrameOnAPartStartsAtTheFaceCorner)
{
    World world = tiltedFrameWorld();
    Part plank = partOf(1, kindValue(PartKind::WeatheredPlank), 1, {0.5, 0.2, -0.4});
    plank.size = {0.375, 0.125, 2.0};
    plank.yaw = 0.25f;
    world.parts.push_back(plank);
    const std::array<Vec3, 3> axes = world.partAxes(plank);
    const Vec3 centre = world.partWorldPosition(plank);
    const Vec3 aim = centre + axes[1] * 0.0625 + axes[0] * 0.05;
    // The assembly argument is 0 here, yet the frame reports assembly 1, so with a part given the
    // parent comes from the part. The argument counts only when the part is null, as in the two
    // calls further down.
    const GridFrame frame = world.gridFrameOnPart(&plank, false, 0, aim, axes[1]);
    EXPECT_EQ(frame.assemblyId, 1);
    EXPECT_FALSE(frame.onJeep);
    EXPECT_EQ(frame.axisX, axes[0]);
    // The top face runs from the frame's origin to (0.375, 0, 2) in frame coordinates.
    const Vec3 farCorner = centre + axes[0] * 0.1875 + axes[1] * 0.0625 + axes[2] * 1.0;
    expectNear(frame.toLocal(farCorner, false), {0.375, 0.0, 2.0}, 1e-5);
    // The centre of the plank lies half its thickness below the top face, hence the negative y.
    // Together with the far corner this fixes the origin at the low x, low z corner of the face.
    expectNear(frame.toLocal(centre, false), {0.1875, -0.0625, 1.0}, 1e-5);

    // Without a part the frame starts at the origin of the chosen parent, the jeep or the build,
    // and not at a face corner. The aim and the normal are still passed.
    const GridFrame onJeep = world.gridFrameOnPart(nullptr, true, 0, aim, up);
    EXPECT_TRUE(onJeep.onJeep);
    EXPECT_EQ(onJeep.origin, world.jeepPosition);
    expectNear(onJeep.axisZ, rotateYawPitchRoll(world.jeepYaw, world.jeepPitch, world.jeepRoll, {0.0, 0.0, 1.0}),
               0.0);
    const GridFrame onBuild = world.gridFrameOnPart(nullptr, false, 1, aim, up);
    EXPECT_EQ(onBuild.origin, world.assemblies[0].position);
    EXPECT_EQ(onBuild.assemblyId, 1);
}

TEST(StorageRegionFromCorners, SpansTheCornersInTheFramesParent)
{
    World world = tiltedFrameWorld();
    Part plank = partOf(1, kindValue(PartKind::WeatheredPlank), 1, {0.5, 0.2, -0.4});
    plank.size = {0.375, 0.125, 2.0};
    // Yaw and pitch turn the plank within its build, so the region cannot be described by corners
    // along the build's axes alone and has to carry a rotation of its own.
    plank.yaw = 0.25f;
    plank.pitch = -0.1f;
    world.parts.push_back(plank);
    const std::array<Vec3, 3> axes = world.partAxes(plank);
    const Vec3 aim = world.partWorldPosition(plank) + axes[1] * 0.0625;
    const GridFrame frame = world.gridFrameOnPart(&plank, false, 0, aim, axes[1]);

    // The corners are in frame coordinates and 1 x 0.5 x 0.25 m apart. The result has id 0, full
    // condition and an empty 10 x 6 grid. Its minCorner and maxCorner are checked only through
    // their difference here; storageBox below checks where the region really lies.
    const Storage region = world.storageRegionFromCorners(frame, {0.0, 0.0, 0.0}, {1.0, 0.5, 0.25});
    EXPECT_EQ(region.id, 0);
    EXPECT_EQ(region.assemblyId, 1);
    EXPECT_FALSE(region.onJeep);
    EXPECT_EQ(region.condition, 100.0f);
    EXPECT_EQ(region.contents, InventoryGrid{});
    EXPECT_EQ(region.contents.width, 10);
    EXPECT_EQ(region.contents.height, 6);
    expectNear((region.maxCorner - region.minCorner) * 0.5, {0.5, 0.25, 0.125}, 1e-6);

    // Posed back into the world, the region lies along the frame.
    const OrientedBox box = world.storageBox(region);
    expectNear(box.centre, frame.origin + frame.axisX * 0.5 + frame.axisY * 0.25 + frame.axisZ * 0.125, 1e-5);
    expectNear(box.axes[0], frame.axisX, 1e-5);
    expectNear(box.axes[1], frame.axisY, 1e-5);
    expectNear(box.axes[2], frame.axisZ, 1e-5);

    // Corners given the other way round span the same region.
    const Storage swapped = world.storageRegionFromCorners(frame, {1.0, 0.5, 0.25}, {0.0, 0.0, 0.0});
    EXPECT_EQ(swapped, region);
}

TEST(FindStorageHostPart, PrefersTheNamedPartThenListOrder)
{
    World world;
    world.jeepPresent = false;
    world.parts.push_back(posed(1, 0, {0.0, 0.0, 10.0}));  // far away
    world.parts.push_back(posed(2, 0, {0.0, 0.0, 0.0}, {0.375, 0.125, 2.0}));
    world.parts.push_back(posed(3, 0, {0.3, 0.0, 0.0}, {0.375, 0.125, 2.0}));
    Part carried = posed(4, 0, {0.0, 0.0, 0.0}, {0.375, 0.125, 2.0});
    carried.onJeep = true;
    world.parts.push_back(carried);
    Storage region;
    // The region spans x from -0.1 to 0.4 and so lies over both planks: plank 2 reaches from
    // -0.1875 to 0.1875 and plank 3 from 0.1125 to 0.4875. Either can host it, which lets the
    // preference decide.
    region.minCorner = {-0.1, 0.1, -0.5};  // 0.0375 above both planks
    region.maxCorner = {0.4, 0.6, 0.5};

    struct Case {
        const char* name;
        int32_t preferred;
        int32_t host;
    };
    // The preferred id is only a wish. It must pass the same tests of distance and parent frame as
    // any other part, and when it fails the search goes through the list in order, ending at part
    // 2.
    const Case cases[] = {
        {"no preference: first touching in the list", 0, 2},
        {"the named part when it touches", 3, 3},
        {"a named part too far away is passed over", 1, 2},
        {"a named part in another frame is passed over", 4, 2},
        {"an unknown id is passed over", 99, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(world.findStorageHostPart(region, c.preferred), c.host);
    }

    // Naming part 3 does not stretch the margin, and 0 is the answer when no part is close enough.
    Storage beyondMargin = region;
    beyondMargin.minCorner.y = 0.25;  // 0.1875 above the planks
    EXPECT_EQ(world.findStorageHostPart(beyondMargin, 3), 0);
    // With the region on the jeep the planks of the world frame drop out, and the carried plank,
    // refused above, becomes the host.
    Storage onJeep = region;
    onJeep.onJeep = true;
    EXPECT_EQ(world.findStorageHostPart(onJeep, 0), 4);
}

TEST(FindStorageHostPart, BodyPanelsHostThroughTheirBoxes)
{
    World world;
    world.jeepPresent = false;
    // A skirt compartment is an open box: its +x side has no wall.
    world.parts.push_back(posed(1, 41, {0.0, 0.0, 0.0}));
    const Vec3 size = partSize(world.parts[0]);
    // The gap of 5 cm is smaller than the 6 cm accepted in the second half of this test, so a
    // check against the bounding box would return part 1. A result of 0 shows that the separate
    // wall boxes are measured, even for a part named as preferred.
    Storage inOpening;  // 5 cm off the bounding box, but far from every wall
    inOpening.minCorner = {size.x / 2.0 + 0.05, -0.1, -0.1};
    inOpening.maxCorner = {size.x / 2.0 + 0.25, 0.1, 0.1};
    EXPECT_EQ(world.findStorageHostPart(inOpening, 1), 0);
    Storage onTop;  // 6 cm above the top wall
    onTop.minCorner = {-0.1, size.y / 2.0 + 0.06, -0.1};
    onTop.maxCorner = {0.1, size.y / 2.0 + 0.2, 0.1};
    EXPECT_EQ(world.findStorageHostPart(onTop, 0), 1);
}

TEST(FlushOffsetAlongNormal, LaysATurnedBoxOnThePlane)
{
    const std::array<Vec3, 3> axes{rotateYawPitchRoll(0.4f, -0.2f, 0.3f, {1.0, 0.0, 0.0}),
                                   rotateYawPitchRoll(0.4f, -0.2f, 0.3f, {0.0, 1.0, 0.0}),
                                   rotateYawPitchRoll(0.4f, -0.2f, 0.3f, {0.0, 0.0, 1.0})};
    const Vec3 sizes{0.375, 0.125, 2.0};
    const Vec3 centre{4.0, 5.0, 6.0};
    // The anchor is the centre of the first grid cell of the box's x-z face, 3 x 16 cells of 12.5
    // cm. It lies far from the centre on purpose: moving the centre over the target instead of the
    // anchor would fail.
    const Vec3 anchor = centre + axes[0] * -0.125 + axes[2] * -0.9375;
    const Vec3 target{1.0, 0.5, -2.0};
    struct Case {
        const char* name;
        Vec3 normal;
        Vec3 unit;
    };
    const Case cases[] = {
        {"level ground", {0.0, 2.0, 0.0}, up},
        {"a slope", {0.3, 1.0, -0.2}, Vec3{0.3, 1.0, -0.2} * (1.0 / std::sqrt(1.13))},
        {"a wall", {-1.0, 0.0, 0.0}, {-1.0, 0.0, 0.0}},
        {"degenerate normal is up", {0.0, 0.0, 0.0}, up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 t = flushOffsetAlongNormal(axes, sizes, centre, anchor, target, c.normal);
        const Vec3 n = c.unit;
        // Two conditions fix the offset completely. Across the normal the anchor must meet the
        // target, so what remains of the difference after removing its part along n is zero; along
        // the normal the lowest corner must touch the plane through the target.
        const Vec3 moved = anchor + t - target;
        expectNear(moved - n * dot(moved, n), {}, 1e-9);  // the anchor is over the target
        // Starts above any possible corner height, then takes the minimum over all eight corners.
        // Sizes are full extents, so a factor of 0.5 reaches from the centre to a corner.
        double lowest = 1e9;
        for (double sx : {-0.5, 0.5}) {
            for (double sy : {-0.5, 0.5}) {
                for (double sz : {-0.5, 0.5}) {
                    const Vec3 corner =
                        centre + t + axes[0] * (sx * sizes.x) + axes[1] * (sy * sizes.y) + axes[2] * (sz * sizes.z);
                    lowest = std::min(lowest, dot(corner - target, n));
                }
            }
        }
        EXPECT_NEAR(lowest, 0.0, 1e-6);
    }
}

TEST(SnapToFittingSlot, JeepSlotsTakeMatchingPartsOnly)
{
    World world;
    // A set bit marks a component as installed. Clearing the mask opens the component slots, so
    // that a wheel slot can be found below.
    world.jeepComponentMask = 0;
    Part mount = posed(1, 0, {0.0, 0.5, 0.0});
    mount.onJeep = true;
    world.parts.push_back(mount);
    const std::vector<FittingSlot> slots = world.factoryFittingSlots(mount);
    // Points into slots, which therefore has to outlive it. Slots with a negative componentSlot
    // are skipped because the index is later used as a shift count and compared with slotIndex.
    const FittingSlot* wheel = nullptr;
    for (const FittingSlot& slot : slots) {
        if (wheel == nullptr &&
            (slot.part.kind == kindValue(PartKind::Wheel) || slot.part.kind == kindValue(PartKind::SpokedRoadWheel)) &&
            slot.componentSlot >= 0) {
            wheel = &slot;
        }
    }
    ASSERT_NE(wheel, nullptr);
    const Vec3 wheelSize = partSize(wheel->part);
    auto held = [&](int32_t kind, const Vec3& size) {
        Part part = posed(0, kind, {}, size);
        part.onJeep = true;
        return part;
    };
    const Vec3 aim = wheel->worldPosition + Vec3{0.0, 0.05, 0.0};

    // The aim is 5 cm off, but the snap returns the slot's own position and attach point, not the
    // aim.
    const FittingSnap snap = world.snapToFittingSlot(held(wheel->part.kind, wheelSize), mount, aim);
    ASSERT_TRUE(snap.found);
    EXPECT_TRUE(snap.factorySlot);
    EXPECT_EQ(snap.position, wheel->worldPosition);
    EXPECT_EQ(snap.contactPoint, wheel->attachPoint);
    EXPECT_EQ(snap.slotIndex, wheel->componentSlot);
    EXPECT_EQ(snap.parentPartId, wheel->supportPartId);

    const int32_t otherWheel = wheel->part.kind == kindValue(PartKind::Wheel) ? kindValue(PartKind::SpokedRoadWheel)
                                                                              : kindValue(PartKind::Wheel);
    // The two wheel kinds are interchangeable in a slot as long as the size agrees. Size is held
    // tightly: 2 mm more in x is refused, and a refusal returns an untouched FittingSnap.
    EXPECT_TRUE(world.snapToFittingSlot(held(otherWheel, wheelSize), mount, aim).found);
    const FittingSnap wrongSize =
        world.snapToFittingSlot(held(wheel->part.kind, wheelSize + Vec3{0.002, 0.0, 0.0}), mount, aim);
    EXPECT_FALSE(wrongSize.found);
    EXPECT_EQ(wrongSize, FittingSnap{});
    EXPECT_FALSE(world.snapToFittingSlot(held(13, wheelSize), mount, aim).found);
    Part loose = held(wheel->part.kind, wheelSize);
    loose.onJeep = false;
    EXPECT_FALSE(world.snapToFittingSlot(loose, mount, aim).found);

    World installed = world;
    installed.jeepComponentMask = 1u << wheel->componentSlot;
    const FittingSnap occupied = installed.snapToFittingSlot(held(wheel->part.kind, wheelSize), mount, aim);
    // Another free slot may still be within reach, so a snap is allowed here as long as it does
    // not name the occupied slot.
    EXPECT_FALSE(occupied.found && occupied.slotIndex == wheel->componentSlot);
}

TEST(SnapToFittingSlot, RoofSectionsChainEndToEnd)
{
    World world = tiltedFrameWorld();
    world.parts.push_back(partOf(1, kindValue(PartKind::BusRoofSection), 1, {0.0, 2.0, 0.0}));
    const Part target = world.parts[0];
    const std::array<Vec3, 3> axes = world.partAxes(target);
    const Vec3 centre = world.partWorldPosition(target);
    const double length = partSize(target).z;
    const Part held = partOf(0, kindValue(PartKind::BusRoofSection), 1, {});
    // Aims 5 cm short of the +z end and slightly above the centre line. The end nearer to the aim
    // decides on which side the new section goes.
    const Vec3 aim = centre + axes[2] * (0.5 * length - 0.05) + axes[1] * 0.1;

    const FittingSnap snap = world.snapToFittingSlot(held, target, aim);
    ASSERT_TRUE(snap.found);
    EXPECT_FALSE(snap.factorySlot);
    // Centres of sections joined end to end lie one full length apart. The contact point is the
    // aim moved the missing 5 cm along the axis, onto the end plane, so it keeps the aim's height.
    expectNear(snap.position, centre + axes[2] * length, 1e-9);
    expectNear(snap.contactPoint, aim + axes[2] * 0.05, 1e-6);
    // Chaining uses no component slot and names no parent, hence -1 and 0.
    EXPECT_EQ(snap.slotIndex, -1);
    EXPECT_EQ(snap.parentPartId, 0);

    const FittingSnap back = world.snapToFittingSlot(held, target, centre - axes[2] * (0.5 * length - 0.1));
    ASSERT_TRUE(back.found);
    expectNear(back.position, centre - axes[2] * length, 1e-9);

    EXPECT_FALSE(world.snapToFittingSlot(held, target, centre + axes[1] * 0.1).found);  // the middle
    Part turned = held;
    turned.yaw = 0.1f;
    EXPECT_FALSE(world.snapToFittingSlot(turned, target, aim).found);
    Part narrow = held;
    narrow.size = partSize(held) - Vec3{0.05, 0.0, 0.0};
    EXPECT_FALSE(world.snapToFittingSlot(narrow, target, aim).found);

    World occupied = world;
    // The target is not turned within its build, so an offset of one length in local z is exactly
    // the place the first snap returned. Only that end is blocked; the opposite one still accepts
    // a section.
    occupied.parts.push_back(partOf(2, kindValue(PartKind::BusRoofSection), 1, {0.0, 2.0, length}));
    EXPECT_FALSE(occupied.snapToFittingSlot(held, target, aim).found);
    EXPECT_TRUE(occupied.snapToFittingSlot(held, target, centre - axes[2] * (0.5 * length - 0.1)).found);
}

TEST(CommonBeamHole, FindsTheHoleTwoBeamsShare)
{
    // Beam b lies across the end of beam a, one grid cell higher, overlapping 12.5 cm.
    const World world;
    // The lower beam ends at z = 9 and the upper one begins at 9.875 - 1 = 8.875. They share one
    // cell with its centre at 8.9375, which is where the hole must be.
    Part lower = posed(1, 2, {0.0, 1.5, 8.0}, {0.125, 0.125, 2.0});
    Part upper = posed(2, 2, {0.0, 1.625, 9.875}, {0.125, 0.125, 2.0});
    upper.parentPartId = 1;
    upper.attachPoint = {0.0, 1.5625, 9.0};

    const BeamHoleMatch match = world.commonBeamHole(upper, lower);
    ASSERT_TRUE(match.found);
    // first belongs to the first argument and second to the other: the top of the upper beam,
    // 1.625 + 0.0625, and the underside of the lower one, 1.5 - 0.0625. The hole thus runs through
    // both beams.
    expectNear(match.first, {0.0, 1.6875, 8.9375}, 1e-9);
    expectNear(match.second, {0.0, 1.4375, 8.9375}, 1e-9);
    expectNear(match.axis, up, 0.0);

    struct Case {
        const char* name;
        Vec3 shift;
        int32_t kind;
        bool found;
    };
    // The tolerance for holes lying in line is between 1.5 and 3 mm, across the beam as well as
    // along it. Shifted by a whole cell, the upper beam starts at z = 9, where the lower one ends,
    // and no cell is shared.
    const Case cases[] = {
        {"1.5 mm off still lines up", {0.0015, 0.0, 0.0}, 2, true},
        {"3 mm off across", {0.003, 0.0, 0.0}, 2, false},
        {"3 mm off along", {0.0, 0.0, 0.003}, 2, false},
        {"a plank is no beam", {}, 0, false},
        {"one cell further: no overlap", {0.0, 0.0, 0.125}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Part moved = upper;
        moved.position = upper.position + c.shift;
        // The attach point moves with the beam, so each row changes the alignment of the holes
        // without pulling the contact away from the part.
        moved.attachPoint = upper.attachPoint + c.shift;
        moved.kind = c.kind;
        EXPECT_EQ(world.commonBeamHole(moved, lower).found, c.found);
    }
    // The loop changes only the kind of the first part; here the second is the plank, so both have
    // to be beams.
    Part plank = lower;
    plank.kind = kindValue(PartKind::WeatheredPlank);
    EXPECT_FALSE(world.commonBeamHole(upper, plank).found);
}

}  // namespace
}  // namespace korvale
