/*
 * Compares ways of placing parts that hang on turned bearings: a walk up the parents of one part,
 * a single pass over the whole list, and formulas written out in the tests. The lookup of parts by
 * id is checked in the same spirit, since an index held by a PartIndexScope has to agree with a
 * plain search of the list. The tests take a small World, edit its part list directly and ask
 * again. Edits that keep the list's storage and length are followed by notePartListChanged. Some
 * comparisons allow rounding, while others ask for equal bits.
 */
#include "sim/vehicles/part_pose.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <numbers>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "tests/support/frames_worlds.h"
#include "world/rotation.h"
#include "world/world.h"
#include "tests/support/vec_checks.h"

namespace korvale {
namespace {

using test::expectNear;

constexpr double pi = std::numbers::pi;

// One tolerance serves both the origin, which is a position, and the three axes, which are
// directions, so pick it for the stricter of the two.
void expectPosesNear(const PartPose& a, const PartPose& b, double tolerance)
{
    expectNear(a.origin, b.origin, tolerance);
    expectNear(a.xAxis, b.xAxis, tolerance);
    expectNear(a.yAxis, b.yAxis, tolerance);
    expectNear(a.zAxis, b.zAxis, tolerance);
}

// The reference for the pose passes: the origin and the images of the three unit vectors come from
// four separate calls, so nothing is shared between them that could hide an error in a combined
// pass.
PartPose walkedPose(const World& world, const Part& part)
{
    return {world.partPositionInAssembly(part), world.partVectorInAssembly(part, {1.0, 0.0, 0.0}),
            world.partVectorInAssembly(part, {0.0, 1.0, 0.0}), world.partVectorInAssembly(part, {0.0, 0.0, 1.0})};
}

// A flat bearing at (1, 0, 0) turned a quarter, and a part one metre beside it.
World quarterTurnWorld()
{
    World world;
    Part bearing;
    bearing.id = 1;
    bearing.kind = kindValue(PartKind::Bearing);
    // Positions are given in the build's frame with bearings unturned, not relative to the parent:
    // the bearing at x = 1 and the child at x = 2 are one metre apart.
    bearing.position = {1.0, 0.0, 0.0};
    bearing.turnAngle = static_cast<float>(pi / 2.0);
    world.parts.push_back(bearing);
    Part child;
    child.id = 2;
    child.kind = kindValue(PartKind::WeatheredPlank);
    child.position = {2.0, 0.0, 0.0};
    // The parent is named by its id, not by its place in the list; id 1 is at index 0.
    child.parentPartId = 1;
    world.parts.push_back(child);
    // Kept above the ids given by hand, so a part added later from this counter cannot repeat one
    // of them.
    world.nextPartId = 3;
    return world;
}

// The child's arm from the bearing is (1, 0, 0). A quarter turn makes it (0, 0, -1), which added
// to (1, 0, 0) gives (1, 0, -1). In the other rows the turn must have no effect, so the child
// stays at its stored (2, 0, 0).
TEST(PartPosition, TurnsWithTheRotatingFaceOfItsBearing)
{
    struct Case { const char* name; float turn; bool onFace; int32_t kind; Vec3 expected; };
    const float quarter = static_cast<float>(pi / 2.0);
    const Case cases[] = {
        // Right-handed about +y: +x goes to -z.
        {"quarter turn", quarter, true, kindValue(PartKind::Bearing), {1.0, 0.0, -1.0}},
        {"unturned bearing", 0.0f, true, kindValue(PartKind::Bearing), {2.0, 0.0, 0.0}},
        {"fixed face", quarter, false, kindValue(PartKind::Bearing), {2.0, 0.0, 0.0}},
        {"parent is no bearing", quarter, true, 0, {2.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = quarterTurnWorld();
        world.parts[0].turnAngle = c.turn;
        world.parts[0].kind = c.kind;
        world.parts[1].onRotatingFace = c.onFace;
        // The float quarter turn misses pi / 2 by about 4.4e-8, and a one metre arm lands that far
        // off, so the tolerance cannot be much tighter than 1e-7.
        expectNear(world.partPositionInAssembly(world.parts[1]), c.expected, 1e-7);
        // The pass returns poses in list order, so index 1 is the child here too.
        const std::vector<PartPose> poses = world.partPosesInAssemblies();
        expectNear(poses[1].origin, c.expected, 1e-7);
    }
}

TEST(PartPosition, NestedBearingsTurnInnerFirst)
{
    const World world = turnedBearingWorld();
    const Part& outer = world.parts[1];
    const Part& inner = world.parts[3];
    const Part& hood = world.parts[4];
    // Rodrigues' rotation about the bearing's own y axis, which its yaw, pitch and roll tilt
    // first. With a = (0, 1, 0), d = (1, 0, 0) and a quarter turn, c is 0 and s is 1, so only
    // cross(a, d) = (0, 0, -1) remains.
    const auto turnAbout = [](const Part& bearing, const Vec3& p) {
        const Vec3 a = rotateYawPitchRoll(bearing.yaw, bearing.pitch, bearing.roll, {0.0, 1.0, 0.0});
        const Vec3 d = p - bearing.position;
        // The angle is a float, so std::cos and std::sin take their float overloads and the
        // results are widened afterwards. Double overloads could differ by some 1e-8, far more
        // than the 1e-12 allowed below.
        const double c = std::cos(bearing.turnAngle);
        const double s = std::sin(bearing.turnAngle);
        return bearing.position + d * c + cross(a, d) * s + a * (dot(a, d) * (1.0 - c));
    };
    // Both stored positions describe the unturned layout, so the inner bearing can turn the hood
    // about its stored place, and the outer one then carries the result. Turning by the outer
    // first would move the hood while the inner pivot stayed behind.
    const Vec3 expected = turnAbout(outer, turnAbout(inner, hood.position));
    expectNear(world.partPositionInAssembly(hood), expected, 1e-12);
    // Outer first would land elsewhere.
    EXPECT_GT(length(turnAbout(inner, turnAbout(outer, hood.position)) - expected), 1e-3);
}

TEST(PartPoses, ComposedPosesMatchTheWalkOfEachPart)
{
    World world = turnedBearingWorld();
    // A deeper chain: each part hangs on the previous one's rotating face.
    int32_t parent = 4;
    for (int i = 0; i < 6; ++i) {
        // Each link is a fresh copy of parts[3], so the offsets below do not add up along the
        // chain: link 0 is moved by (0, 0.2, 0) and link 5 by (0.5, 0.2, -0.25), with turns of 0.3
        // and 1.8.
        Part link = world.parts[3];
        link.id = world.nextPartId++;
        link.parentPartId = parent;
        link.position = link.position + Vec3{0.1 * i, 0.2, -0.05 * i};
        link.turnAngle = 0.3f * static_cast<float>(i + 1);
        link.yaw = 0.2f * static_cast<float>(i);
        world.parts.push_back(link);
        parent = link.id;
    }
    // Listed before its parent, so the chain is collected upwards.
    std::swap(world.parts[1], world.parts[4]);
    const std::vector<PartPose> poses = world.partPosesInAssemblies();
    // Fatal on purpose, because the loop uses one index for both lists.
    ASSERT_EQ(poses.size(), world.parts.size());
    for (std::size_t i = 0; i < world.parts.size(); ++i) {
        SCOPED_TRACE(i);
        // A small tolerance is left because composing rotations can round differently from
        // applying them one after another to a vector.
        expectPosesNear(poses[i], walkedPose(world, world.parts[i]), 1e-9);
    }
}

// Stricter than the test of the whole pass: the single walk that carries origin and axes together
// must do the same arithmetic as the four separate walks, so no tolerance is given.
TEST(PartPoses, OnePoseWalkEqualsTheSeparateWalksExactly)
{
    World world = turnedBearingWorld();
    world.parts[4].pitch = -0.0f;  // unturned angles of either sign
    world.parts[4].roll = 0.7f;
    world.parts[3].yaw = -1.1f;
    for (const Part& part : world.parts) {
        SCOPED_TRACE(part.id);
        const PartPose pose = world.partPoseInAssembly(part);
        const PartPose walked = walkedPose(world, part);
        // Bit for bit, signed zeros included.
        for (const auto& [got, want] : {std::pair{pose.origin, walked.origin}, std::pair{pose.xAxis, walked.xAxis},
                                         std::pair{pose.yAxis, walked.yAxis}, std::pair{pose.zAxis, walked.zAxis}}) {
            for (int i = 0; i < 3; ++i) {
                const double a = i == 0 ? got.x : i == 1 ? got.y : got.z;
                const double b = i == 0 ? want.x : i == 1 ? want.y : want.z;
                // The sign is compared by itself because 0.0 == -0.0 holds, and the equality check
                // after it would let a flipped zero through.
                EXPECT_EQ(std::signbit(a), std::signbit(b));
                EXPECT_EQ(a, b);
            }
        }
    }
}

TEST(Rotation, UnturnedAnglesGiveWhatTheFullSinesGive)
{
    // The rotation with every sine and cosine taken, as the unturned shortcut must match.
    const auto full = [](float yaw, float pitch, float roll, const Vec3& v) {
        const double cp = std::cos(pitch), sp = std::sin(pitch);
        const double cr = std::cos(roll), sr = std::sin(roll);
        const double cw = std::cos(yaw), sw = std::sin(yaw);
        // The order is pitch about x, then roll about z, then yaw about y. Swapping two steps
        // gives another rotation as soon as both angles are non-zero.
        const double y1 = v.y * cp - v.z * sp;
        const double z1 = v.y * sp + v.z * cp;
        const double x2 = v.x * cr - y1 * sr;
        const double y2 = v.x * sr + y1 * cr;
        return Vec3{x2 * cw + z1 * sw, y2, z1 * cw - x2 * sw};
    };
    // Zeros of either sign show whether a shortcut drops a term too early. For (0, -0, 1) with
    // roll -0, pitch 0 gives y = -0, but pitch -0 gives y1 = -0 + 0 = 0 and so y = 0. Returning
    // the input untouched would be wrong in the second case.
    const Vec3 vectors[] = {{0.0, -0.0, 1.0}, {-0.0, 0.0, -0.0}, {-0.0, -2.0, 0.0}, {0.3, -0.4, -0.0}};
    const float angles[] = {0.0f, -0.0f, 0.5f};
    for (const Vec3& v : vectors) {
        for (float yaw : angles) {
            for (float pitch : angles) {
                for (float roll : angles) {
                    const Vec3 got = rotateYawPitchRoll(yaw, pitch, roll, v);
                    const Vec3 want = full(yaw, pitch, roll, v);
                    EXPECT_EQ(std::signbit(got.x), std::signbit(want.x));
                    EXPECT_EQ(std::signbit(got.y), std::signbit(want.y));
                    EXPECT_EQ(std::signbit(got.z), std::signbit(want.z));
                    EXPECT_EQ(got, want);
                }
            }
        }
    }
}

// Two lists where parents cannot simply be placed before their children by id. The pass has to
// finish and equal the single walks exactly, not just nearly.
TEST(PartPoses, LoopsAndDuplicateIdsAreWalkedPartByPart)
{
    World loop = quarterTurnWorld();
    loop.parts[0].parentPartId = 2;  // 1 hangs on 2 and 2 on 1
    // The rider hangs on the loop without being part of it, so its own chain never reaches a root
    // either.
    Part rider = loop.parts[1];
    rider.id = 3;
    rider.parentPartId = 2;
    rider.position = {0.0, 1.0, 3.0};
    loop.parts.push_back(rider);
    const std::vector<PartPose> loopPoses = loop.partPosesInAssemblies();
    for (std::size_t i = 0; i < loop.parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loopPoses[i], walkedPose(loop, loop.parts[i]));
    }

    World twins = turnedBearingWorld();
    Part twin = twins.parts[1];
    twin.position = {5.0, 5.0, 5.0};
    twins.parts.push_back(twin);  // a second part with id 2
    // With a repeated id the first part in the list is the answer, first by plain search and then
    // with an index alive.
    EXPECT_EQ(twins.findPart(2), &twins.parts[1]);
    {
        const PartIndexScope index(twins);
        EXPECT_EQ(twins.findPart(2), &twins.parts[1]);
    }
    const std::vector<PartPose> twinPoses = twins.partPosesInAssemblies();
    for (std::size_t i = 0; i < twins.parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(twinPoses[i], walkedPose(twins, twins.parts[i]));
    }
}

TEST(PartPoses, WorldPosesUseTheBuildTheJeepOrNothing)
{
    World world = turnedBearingWorld();
    Part loose;
    loose.id = world.nextPartId++;
    loose.position = {3.0, 4.0, 5.0};
    loose.yaw = 0.5f;
    // The checks at the end name indices 6 and 7, so the starting World must hold six parts and
    // these two must be appended in this order.
    world.parts.push_back(loose);
    Part stray = loose;
    stray.id = world.nextPartId++;
    stray.onJeep = true;
    stray.assemblyId = 77;  // no such build: the jeep carries it
    world.parts.push_back(stray);

    // Poses in the builds' frames, kept to show that a part with neither build nor jeep has the
    // very same pose in the world.
    const std::vector<PartPose> local = world.partPosesInAssemblies();
    const std::vector<PartPose> poses = world.computePartPoses();
    ASSERT_EQ(poses.size(), world.parts.size());
    for (std::size_t i = 0; i < world.parts.size(); ++i) {
        SCOPED_TRACE(i);
        const Part& part = world.parts[i];
        expectNear(poses[i].origin, world.partWorldPosition(part), 1e-9);
        expectNear(poses[i].xAxis, world.partVectorToWorld(part, {1.0, 0.0, 0.0}), 1e-9);
        expectNear(poses[i].zAxis, world.partVectorToWorld(part, {0.0, 0.0, 1.0}), 1e-9);
    }
    EXPECT_EQ(poses[6], local[6]);  // the free part keeps its stored pose
    expectNear(poses[7].origin, world.jeepPointToWorld(stray.position), 1e-12);
}

TEST(FindPart, TheIndexNeverServesAStaleList)
{
    World world = turnedBearingWorld();
    // Room for the later appends, so the vector is not reallocated and its address cannot give the
    // edits away.
    world.parts.reserve(world.parts.size() + 4);
    const PartIndexScope index(world);
    ASSERT_NE(world.findPart(3), nullptr);
    EXPECT_EQ(world.findPart(3)->kind, kindValue(PartKind::Wheel));

    // Erase and append within capacity: same storage, same count.
    const Part* storage = world.parts.data();
    world.parts.erase(world.parts.begin() + 2);  // the wheel, id 3
    Part replacement;
    replacement.id = world.nextPartId++;
    replacement.kind = kindValue(PartKind::RadarScreen);
    world.parts.push_back(replacement);
    // The list now has its old address and its old length, so neither tells that the contents
    // changed; this call does.
    notePartListChanged(world);
    // Makes sure the difficult case was really set up; with new storage the checks below would
    // prove less.
    ASSERT_EQ(world.parts.data(), storage);
    EXPECT_EQ(world.findPart(3), nullptr);
    ASSERT_NE(world.findPart(replacement.id), nullptr);
    EXPECT_EQ(world.findPart(replacement.id)->kind, kindValue(PartKind::RadarScreen));
    // The erase moved id 4 from index 3 to index 2, so an old index entry would point at the wrong
    // part.
    EXPECT_EQ(world.findPart(4), &world.parts[2]);

    // Growing the list also falls back to the search.
    Part extra = replacement;
    // This append still fits the reserved room and is not announced, which leaves the length as
    // the only sign of a change.
    extra.id = world.nextPartId++;
    world.parts.push_back(extra);
    EXPECT_EQ(world.findPart(extra.id), &world.parts.back());
}

TEST(FindPart, ScopesNestAndServeOnlyTheirOwnWorld)
{
    World first = turnedBearingWorld();
    World second = quarterTurnWorld();
    const PartIndexScope outer(first);
    {
        const PartIndexScope inner(second);
        EXPECT_EQ(second.findPart(2), &second.parts[1]);
        // The innermost index belongs to another World: the search answers.
        EXPECT_EQ(first.findPart(5), &first.parts[4]);
        EXPECT_EQ(first.findPart(99), nullptr);
    }
    // With the inner scope gone, the outer one is innermost again and must still answer for its
    // own World.
    EXPECT_EQ(first.findPart(5), &first.parts[4]);
    // A copy has its own storage, so the index of the original is not used for it.
    const World copy = first;
    EXPECT_EQ(copy.findPart(5), &copy.parts[4]);
}

// What an index over the World answers for ids -1..80 (positions in the list, -1 for
// none) and the pose pass, on the calling thread.
struct IndexAnswers {
    // The entry for an id is at id + 1: slot 0 is for id -1 and slot 81 for id 80.
    std::vector<std::ptrdiff_t> found;
    std::vector<uint64_t> poses;       // every coordinate's bits, in the builds' frames
    std::vector<uint64_t> worldPoses;  // the same in world coordinates
    bool operator==(const IndexAnswers&) const = default;
};

// Twelve integers for each pose, three for each of its four vectors. Compared as integers, 0.0 and
// -0.0 differ, which a comparison of doubles would miss.
std::vector<uint64_t> poseBits(const std::vector<PartPose>& poses)
{
    std::vector<uint64_t> bits;
    for (const PartPose& pose : poses) {
        for (const Vec3& v : {pose.origin, pose.xAxis, pose.yAxis, pose.zAxis}) {
            bits.insert(bits.end(), {std::bit_cast<uint64_t>(v.x), std::bit_cast<uint64_t>(v.y),
                                     std::bit_cast<uint64_t>(v.z)});
        }
    }
    return bits;
}

IndexAnswers indexAnswers(const World& world)
{
    IndexAnswers answers;
    // Alive until the return, so the lookups and both pose passes run under the same index.
    const PartIndexScope index(world);
    for (int32_t id = -1; id <= 80; ++id) {
        const Part* part = world.findPart(id);
        answers.found.push_back(part == nullptr ? -1 : part - world.parts.data());
    }
    answers.poses = poseBits(world.partPosesInAssemblies());
    answers.worldPoses = poseBits(world.computePartPoses());
    return answers;
}

// The same answers from a thread of its own, which has nothing kept from earlier lists.
IndexAnswers coldIndexAnswers(const World& world)
{
    IndexAnswers answers;
    // join comes before the return, so the thread has finished writing answers when they are read.
    std::thread([&] { answers = indexAnswers(world); }).join();
    return answers;
}

TEST(FindPart, RepeatedIndexesAndPosesAnswerAsFreshOnesThroughEveryChange)
{
    // Each change is applied to the World left by the one before; after each, an index
    // and the pose passes asked on this thread, which keeps answers for lists it saw,
    // must answer bit for bit as on a fresh thread, and the index as a plain search.
    struct Change {
        const char* name;
        std::function<void(World&)> apply;
    };
    // One entry below captures this World by reference, so it has to outlive the table.
    const World other = quarterTurnWorld();
    // Order matters, as the indices refer to the list left by the entries before. For example, the
    // duplicate gives parts[1] the id 4 that parts[3] still has, so id 4 is found at index 1, and
    // once it is removed at index 3 again.
    const Change changes[] = {
        {"unchanged", [](World&) {}},
        {"unchanged again", [](World&) {}},
        {"id rewritten in place", [](World& w) { w.parts[2].id = 40; }},
        {"two ids swapped in place", [](World& w) { std::swap(w.parts[0].id, w.parts[4].id); }},
        {"a duplicate id", [](World& w) { w.parts[1].id = w.parts[3].id; }},
        {"duplicate removed", [](World& w) { w.parts[1].id = 2; }},
        {"parts reordered", [](World& w) {
             std::swap(w.parts[1], w.parts[3]);
             notePartListChanged(w);
         }},
        {"a part erased", [](World& w) {
             w.parts.erase(w.parts.begin() + 1);
             notePartListChanged(w);
         }},
        {"a bearing turned", [](World& w) { w.parts[1].turnAngle += 0.25f; }},
        {"a bearing turned to minus zero", [](World& w) { w.parts[1].turnAngle = -0.0f; }},
        {"a bearing turned to zero", [](World& w) { w.parts[1].turnAngle = 0.0f; }},
        {"a part moved and tilted", [](World& w) {
             w.parts[2].position.x += 0.125;
             w.parts[2].pitch = 0.3f;
         }},
        {"a part off its rotating face", [](World& w) { w.parts[2].onRotatingFace = !w.parts[2].onRotatingFace; }},
        {"a part hung elsewhere", [](World& w) { w.parts[3].parentPartId = w.parts[0].id; }},
        {"the build moved", [](World& w) {
             // No part is touched here, so the poses in the builds' frames stay as they were and
             // only those in world coordinates can change.
             w.assemblies[0].position.z -= 1.5;
             w.assemblies[0].yaw += 0.2f;
         }},
        {"the jeep moved", [](World& w) {
             w.jeepPosition.x += 2.0;
             w.jeepRoll = 0.1f;
         }},
        {"another World's list", [&other](World& w) { w.parts = other.parts; }},
        {"a part appended", [](World& w) {
             Part extra = w.parts.back();
             extra.id = 77;
             extra.parentPartId = w.parts.front().id;
             w.parts.push_back(extra);
             notePartListChanged(w);
         }},
    };
    World world = turnedBearingWorld();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(world);
        const World copy = world;
        // The copy has equal parts in other storage and is asked second, when this thread has
        // already seen the same contents at another address. The cast gives both entries one type,
        // which the braced list needs.
        for (const World* w : {static_cast<const World*>(&world), &copy}) {
            const IndexAnswers warm = indexAnswers(*w);
            EXPECT_TRUE(warm == coldIndexAnswers(*w));
            for (int32_t id = -1; id <= 80; ++id) {
                // find_if stops at the first match, which is also the rule for duplicate ids.
                const auto found = std::find_if(w->parts.begin(), w->parts.end(),
                                                [id](const Part& p) { return p.id == id; });
                ASSERT_EQ(warm.found[static_cast<std::size_t>(id + 1)],
                          found == w->parts.end() ? -1 : found - w->parts.begin())
                    << id;
            }
        }
    }
}

TEST(WheelSpin, WheelsSpinOnFreeOrPoweredBearingsAlongTheirAxle)
{
    World world = quarterTurnWorld();
    // These references point into the part list, so nothing may be appended to it while they are
    // in use.
    Part& bearing = world.parts[0];
    bearing.bearingMode = 0;
    Part& wheel = world.parts[1];
    wheel.kind = kindValue(PartKind::Wheel);
    wheel.roll = static_cast<float>(pi / 2.0);  // its x axis along the bearing's y axis
    wheel.spinAngle = 1.25f;
    EXPECT_EQ(world.wheelSpinBearing(wheel), &world.parts[0]);
    // The wheel's own 1.25 is not shown while a bearing carries its spin.
    EXPECT_EQ(world.partDisplayAngle(wheel), 0.0f);

    struct Case { const char* name; int32_t mode; float roll; bool onFace; };
    // Every row breaks a condition for spinning on the bearing: its mode, the axle's direction or
    // the face. With roll 0 the wheel's x axis lies across the bearing's y axis. The wheel then
    // shows its own 1.25.
    const Case cases[] = {
        {"steering bearing", 1, static_cast<float>(pi / 2.0), true},
        {"axle across the bearing", 0, 0.0f, true},
        {"on the fixed face", 2, static_cast<float>(pi / 2.0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World other = world;
        other.parts[0].bearingMode = c.mode;
        other.parts[1].roll = c.roll;
        other.parts[1].onRotatingFace = c.onFace;
        EXPECT_EQ(other.wheelSpinBearing(other.parts[1]), nullptr);
        EXPECT_EQ(other.partDisplayAngle(other.parts[1]), 1.25f);
    }

    // A hitched trailer's wheels always show their own rolling angle.
    World trailer = world;
    Assembly build;
    build.id = 1;
    build.hitched = true;
    trailer.assemblies.push_back(build);
    trailer.parts[0].assemblyId = 1;
    trailer.parts[1].assemblyId = 1;
    // The bearing is still found, so the angle below comes from the build being hitched and not
    // from a missing bearing.
    ASSERT_NE(trailer.wheelSpinBearing(trailer.parts[1]), nullptr);
    EXPECT_EQ(trailer.partDisplayAngle(trailer.parts[1]), 1.25f);
}

}  // namespace
}  // namespace korvale
