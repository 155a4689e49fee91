/*
 * Checks that moving a part, storage region or radio between the world, the jeep and a build
 * changes its stored numbers but not its place in the world. The re-framing tests measure a world
 * pose, call the reparent method, then measure again through the new frame. The bearing tests work
 * inside one build: unturnPartPose takes bearing turns out of a pose before the parent is set, and
 * bakeBearingTurn writes a turn into a pose before the parent is cleared.
 */
#include "sim/construction/reframing.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "sim/construction/part_geometry.h"
#include "sim/construction/part.h"
#include "tests/support/frames_worlds.h"
#include "world/rotation.h"
#include "world/world.h"
#include "tests/support/vec_checks.h"

namespace korvale {
namespace {

using test::expectNear;

constexpr double pi = std::numbers::pi;
constexpr Vec3 unitX{1.0, 0.0, 0.0};
constexpr Vec3 unitY{0.0, 1.0, 0.0};
constexpr Vec3 unitZ{0.0, 0.0, 1.0};

// A pose as two points and three axis directions. Axes are compared instead of angles because
// different yaw, pitch and roll triples can describe the same orientation.
struct WorldPose {
    Vec3 position, attach, x, y, z;
};

// The record's own pose through its frame only, as re-framing sees it.
WorldPose worldPoseOf(const World& world, const Part& part)
{
    // The part's own angles turn the unit vector into its frame first, then the frame turns it
    // into the world. A direction must not pick up the frame's position.
    const auto axis = [&](const Vec3& unit) {
        return detail::frameVectorToWorld(world, part.onJeep, part.assemblyId,
                                          rotateYawPitchRoll(part.yaw, part.pitch, part.roll, unit));
    };
    return {world.assemblyPointToWorld(part.onJeep, part.assemblyId, part.position),
            world.assemblyPointToWorld(part.onJeep, part.assemblyId, part.attachPoint), axis(unitX), axis(unitY),
            axis(unitZ)};
}

void expectSamePose(const WorldPose& a, const WorldPose& b, double tolerance)
{
    expectNear(a.position, b.position, tolerance);
    expectNear(a.attach, b.attach, tolerance);
    expectNear(a.x, b.x, tolerance);
    expectNear(a.y, b.y, tolerance);
    expectNear(a.z, b.z, tolerance);
}

// The tests name the second build by the literal id 2, so the base world's counter has to stand at
// 2 here. With another id the moves would fall back to the jeep or the world and never exercise
// this frame.
World twoBuildWorld()
{
    World world = turnedBearingWorld();
    Assembly second;
    second.id = world.nextAssemblyId++;
    second.position = {-40.0, 3.0, 17.5};
    second.yaw = -2.2f;
    second.pitch = 0.35f;
    second.roll = 0.6f;
    world.assemblies.push_back(second);
    return world;
}

TEST(ReparentPart, KeepsTheWorldPoseInEveryFrame)
{
    const World world = twoBuildWorld();
    struct Frame { const char* name; bool onJeep; int32_t build; };
    const Frame frames[] = {{"world", false, 0}, {"jeep", true, 0}, {"build", false, 1}, {"other build", false, 2}};
    for (const Frame& from : frames) {
        for (const Frame& to : frames) {
            SCOPED_TRACE(std::string(from.name) + " to " + to.name);
            Part part;
            part.position = {1.25, -0.5, 2.0};
            part.attachPoint = {1.0, -0.5, 2.0};
            part.yaw = 0.8f;
            part.pitch = -0.3f;
            part.roll = 1.1f;
            part.onJeep = from.onJeep;
            part.assemblyId = from.build;
            const WorldPose before = worldPoseOf(world, part);
            world.reparentPart(part, to.onJeep, to.build);
            EXPECT_EQ(part.onJeep, to.onJeep);
            EXPECT_EQ(part.assemblyId, to.build);
            expectSamePose(worldPoseOf(world, part), before, 2e-5);
        }
    }
}

TEST(ReparentPart, IntoABuildAtItsPositionGivesTheOrigin)
{
    World world;
    Assembly build;
    build.id = 1;
    build.position = {7.0, 1.0, -3.0};
    world.assemblies.push_back(build);
    Part part;
    part.position = build.position;
    part.yaw = 0.4f;
    part.pitch = 0.1f;
    part.roll = -0.2f;
    // The build has no turn of its own, so subtracting its position leaves exactly zero and the
    // angles come through unchanged but for rounding.
    world.reparentPart(part, false, 1);
    EXPECT_EQ(part.position, Vec3{});
    EXPECT_NEAR(part.yaw, 0.4f, 1e-6);
    EXPECT_NEAR(part.pitch, 0.1f, 1e-6);
    EXPECT_NEAR(part.roll, -0.2f, 1e-6);
}

TEST(ReparentPart, AMissingBuildMeansTheJeepOrTheWorld)
{
    const World world = turnedBearingWorld();
    const Vec3 where{12.0, 3.0, -1.0};
    Part part;
    part.position = where;
    Part onJeep = part;
    // Build 42 doesn't exist, yet its id is stored as given. Only the coordinates fall back, to
    // the jeep's frame when the flag is set and to the world otherwise.
    world.reparentPart(onJeep, true, 42);
    EXPECT_EQ(onJeep.assemblyId, 42);
    expectNear(onJeep.position, world.worldPointToJeep(where), 1e-12);
    Part inWorld = part;
    world.reparentPart(inWorld, false, 42);
    EXPECT_EQ(inWorld.position, where);
}

TEST(ReparentPart, GimbalLockPutsTheTurnIntoYaw)
{
    const World world;
    Part part;
    part.yaw = 0.6f;
    part.pitch = 0.4f;
    part.roll = static_cast<float>(pi / 2.0);
    const WorldPose before = worldPoseOf(world, part);
    // World to world still recomputes the angles: pitch goes from 0.4 to exactly 0. With roll at a
    // quarter turn, yaw and pitch turn about the same axis, so only their combined effect can be
    // recovered.
    world.reparentPart(part, false, 0);
    EXPECT_NEAR(part.roll, pi / 2.0, 1e-6);
    EXPECT_EQ(part.pitch, 0.0f);
    expectSamePose(worldPoseOf(world, part), before, 1e-5);
}

TEST(ReparentStorage, KeepsTheRegionWhereItIs)
{
    const World world = twoBuildWorld();
    Storage storage;
    storage.id = 3;
    storage.minCorner = {0.5, 0.0, -1.0};
    storage.maxCorner = {1.5, 0.5, 0.0};
    storage.yaw = 0.9f;
    storage.roll = -0.3f;
    storage.assemblyId = 1;
    const OrientedBox before = world.storageBox(storage);
    world.reparentStorage(storage, true, 0);
    EXPECT_TRUE(storage.onJeep);
    EXPECT_EQ(storage.assemblyId, 0);
    // The half extents, (0.5, 0.25, 0.5) from the corners above, depend on size alone and not on
    // any turn, hence their much tighter tolerance.
    const OrientedBox after = world.storageBox(storage);
    expectNear(after.centre, before.centre, 1e-5);
    expectNear(after.halfExtents, before.halfExtents, 1e-12);
    for (int i = 0; i < 3; ++i) {
        expectNear(after.axes[i], before.axes[i], 1e-6);
    }
}

TEST(ReparentRadio, MovesWithItsProxy)
{
    const World world = twoBuildWorld();
    RadioBeacon radio;
    radio.position = {-1.0, 0.5, 2.0};
    radio.yaw = 1.3f;
    radio.assemblyId = 2;
    radio.supportPartId = 0;
    const Vec3 before = world.radioBeaconPosition(radio);
    world.reparentRadio(radio, false, 1);
    EXPECT_EQ(radio.assemblyId, 1);
    EXPECT_EQ(radio.supportPartId, 0);
    expectNear(world.radioBeaconPosition(radio), before, 1e-5);
}

TEST(UnturnPartPose, AttachingToATurnedBearingKeepsTheCurrentPose)
{
    const World world = turnedBearingWorld();
    // A new part placed in the build frame where the player sees it, hung on the inner
    // bearing (which itself hangs on the outer one).
    Part part;
    part.id = 50;
    part.position = {1.6, 1.4, -0.3};
    part.attachPoint = {1.5, 1.2, -0.2};
    part.yaw = 0.5f;
    part.pitch = -0.2f;
    part.roll = 0.7f;
    part.assemblyId = 1;
    const Vec3 seenAt = part.position;
    const Vec3 seenX = rotateYawPitchRoll(part.yaw, part.pitch, part.roll, unitX);
    const Vec3 seenY = rotateYawPitchRoll(part.yaw, part.pitch, part.roll, unitY);
    // The future parent is passed in because the part isn't linked to it yet. The call removes the
    // turns of both bearings in the chain; once parentPartId is set, the same turns are added
    // back.
    world.unturnPartPose(part, 4, true);
    part.parentPartId = 4;

    World attached = world;
    attached.parts.push_back(part);
    const Part& stored = attached.parts.back();
    expectNear(attached.partPositionInAssembly(stored), seenAt, 1e-6);
    expectNear(attached.partVectorInAssembly(stored, unitX), seenX, 1e-6);
    expectNear(attached.partVectorInAssembly(stored, unitY), seenY, 1e-6);
}

TEST(UnturnPartPose, OnlyTheRotatingFaceWithinTheBuildCounts)
{
    World world = turnedBearingWorld();
    Part part;
    part.position = {2.0, 0.5, 0.0};
    part.yaw = 0.25f;
    part.assemblyId = 1;

    Part fixedFace = part;
    world.unturnPartPose(fixedFace, 2, false);
    EXPECT_EQ(fixedFace.position, part.position);
    EXPECT_NEAR(fixedFace.yaw, part.yaw, 1e-7);

    // The outer bearing turns by 0.5 rad: the pose is stored turned by -0.5 rad about
    // its y axis through its position.
    Part onFace = part;
    world.unturnPartPose(onFace, 2, true);
    const Part& bearing = world.parts[1];
    const Vec3 axis = rotateYawPitchRoll(bearing.yaw, bearing.pitch, bearing.roll, unitY);
    const Vec3 d = part.position - bearing.position;
    const double c = std::cos(-0.5f);
    const double s = std::sin(-0.5f);
    // Rodrigues' rotation of the offset d: the component across the axis is scaled by cos(-0.5),
    // about 0.878, its perpendicular by sin(-0.5), about -0.479, and the component along the axis
    // is kept whole. Adding the bearing's position returns to build coordinates.
    expectNear(onFace.position, bearing.position + d * c + cross(axis, d) * s + axis * (dot(axis, d) * (1.0 - c)),
               1e-6);

    // A chain that leaves the build stops there: the bearing belongs to another build.
    Part otherBuild = part;
    otherBuild.assemblyId = 2;
    world.unturnPartPose(otherBuild, 2, true);
    EXPECT_EQ(otherBuild.position, part.position);
}

TEST(BakeBearingTurn, KeepsThePoseWhenTheBearingGoes)
{
    World world = turnedBearingWorld();
    const Part wheel = world.parts[2];  // on the outer bearing's rotating face
    const Vec3 position = world.partPositionInAssembly(wheel);
    const Vec3 x = world.partVectorInAssembly(wheel, unitX);
    const Vec3 z = world.partVectorInAssembly(wheel, unitZ);

    Part baked = wheel;
    // The turn is written into the pose first, then the parent link is dropped. Measured with the
    // link still set, the bearing's turn would be counted a second time.
    bakeBearingTurn(world.parts[1], baked);
    baked.parentPartId = 0;  // the bearing is gone
    expectNear(world.partPositionInAssembly(baked), position, 1e-6);
    expectNear(world.partVectorInAssembly(baked, unitX), x, 1e-6);
    expectNear(world.partVectorInAssembly(baked, unitZ), z, 1e-6);
}

}  // namespace
}  // namespace korvale
