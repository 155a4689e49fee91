/*
 * Checks that part poses, collision boxes and box reaches which a thread keeps between calls stay
 * bit for bit equal to ones worked out anew, and that gathered colliders have the right owners,
 * places and sizes. The keeping tests share one pattern: ask about a World so that this thread has
 * something kept, edit the World, ask again and compare with the answers of a thread started for
 * the purpose. The order matters, because an edit made before the first ask would leave nothing
 * stale to catch. The remaining tests compare gathered boxes with numbers written out by hand.
 * Fixture worlds come from the support headers, and several tests index their parts by position,
 * so the order of parts there matters too.
 */
#include "sim/collision/part_colliders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sim/collision/colliders.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/body_boxes.h"
#include "sim/vehicles/part_list_revision.h"
#include "sim/vehicles/part_pose.h"
#include "tests/support/collider_worlds.h"
#include "tests/support/frames_worlds.h"
#include "tests/support/furniture_worlds.h"
#include "tests/support/records.h"
#include "tests/support/vec_checks.h"
#include "world/jeep_components.h"
#include "world/rotation.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {
namespace {

// The height is read from the World's own terrain, so expected centres in the tests are written as
// offsets from this point and not as absolute heights.
Vec3 openGround(const World& world)
{
    return {openGroundX, world.groundHeight(openGroundX, openGroundZ), openGroundZ};
}

// Byte for byte, so that a sign of zero cannot hide.
bool samePoses(const std::vector<PartPose>& a, const std::vector<PartPose>& b)
{
    // The size check comes first so that memcmp reads no further than the shorter list. Two empty
    // lists are settled before memcmp is reached, since data() of an empty vector may be null and
    // memcmp must not be given a null pointer even for zero bytes.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(PartPose)) == 0);
}

// Fresh poses come from a new thread, which has kept nothing.
void expectKeptEqualsFresh(const World& world)
{
    // The thread writes into these two through references, and join() returns before they are
    // read, so no lock is needed. The kept lists are asked for on the calling thread, which is the
    // one that may still hold something from an earlier call.
    std::vector<PartPose> inWorld;
    std::vector<PartPose> inAssemblies;
    std::thread([&] {
        inWorld = world.computePartPoses();
        inAssemblies = world.partPosesInAssemblies();
    }).join();
    // Both checks are EXPECT and not ASSERT, so a failure in the World's list does not hide one in
    // the list in assemblies. What this call leaves kept is the starting state for the caller's
    // next edit.
    EXPECT_TRUE(samePoses(*keptPartPoses(world), inWorld));
    EXPECT_TRUE(samePoses(*keptPartPosesInAssemblies(world), inAssemblies));
}

TEST(KeptPartPoses, FollowEveryChangeOfTheirInputs)
{
    // Each edit is made after the poses were kept for the World as it stood.
    struct Case {
        // A plain function pointer takes only lambdas that capture nothing, so an edit can reach
        // nothing but the World it is handed.
        const char* name;
        void (*edit)(World&);
    };
    // Edits that add, remove or reorder parts call notePartListChanged; edits to a field of a
    // part, a build or the jeep do not, and the kept poses must still follow them. The change to
    // negative zero is there because 0.0 == -0.0 holds: a check of the inputs by value would see
    // no change, while the byte comparison of the results can see one.
    const Case cases[] = {
        {"nothing", [](World&) {}},
        {"a part moved", [](World& w) { w.parts[2].position.x += 0.25; }},
        {"a part turned", [](World& w) { w.parts[0].yaw += 0.1f; }},
        {"a bearing's turn", [](World& w) { w.parts[1].turnAngle = -1.0f; }},
        {"zero to negative zero", [](World& w) { w.parts[0].pitch = -0.0f; w.parts[0].position.y = -0.0; }},
        {"a part's parent", [](World& w) { w.parts[4].parentPartId = 2; }},
        {"a part moved onto the jeep", [](World& w) { w.parts[0].assemblyId = 0; w.parts[0].onJeep = true; }},
        {"a part erased", [](World& w) { w.parts.erase(w.parts.begin() + 3); notePartListChanged(w); }},
        {"parts reordered", [](World& w) { std::swap(w.parts[1], w.parts[4]); notePartListChanged(w); }},
        {"a part added", [](World& w) { w.parts.push_back(w.parts[2]); w.parts.back().id = 40; notePartListChanged(w); }},
        {"parts cleared", [](World& w) { w.parts.clear(); notePartListChanged(w); }},
        {"a build moved", [](World& w) { w.assemblies[0].position.z -= 1.0; }},
        {"a build tilted", [](World& w) { w.assemblies[0].roll = 0.2f; }},
        {"a build renumbered", [](World& w) { w.assemblies[0].id = 9; }},
        {"a build erased", [](World& w) { w.assemblies.clear(); }},
        {"the jeep moved", [](World& w) { w.jeepPosition.y += 0.5; }},
        {"the jeep turned", [](World& w) { w.jeepYaw += 0.3f; w.jeepPitch = -0.05f; }},
        {"the hood opened", [](World& w) { w.parts[4].flags ^= 1u; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own World, so edits do not add up and a failure belongs to the
        // named case alone.
        World world = turnedBearingWorld();
        // The edits index parts up to 4 without a check of their own. This is an ASSERT because
        // going on with a shorter list would read past its end.
        ASSERT_GE(world.parts.size(), 6u);
        expectKeptEqualsFresh(world);
        c.edit(world);
        expectKeptEqualsFresh(world);
    }
}

TEST(KeptPartPoses, AnotherWorldOrACopyIsNeverGivenStalePoses)
{
    const World turned = turnedBearingWorld();
    World other = turned;
    other.assemblies[0].yaw += 1.0f;
    other.parts[1].turnAngle = 0.25f;
    // The first round fills whatever is kept; the later ones come back to a World after others
    // were asked about in between. The copy dies at the end of each round, so the next copy may
    // lie at the same address, and an address alone cannot tell which World the kept poses belong
    // to.
    for (int round = 0; round < 3; ++round) {
        expectKeptEqualsFresh(turned);
        expectKeptEqualsFresh(other);
        const World copy = other;
        expectKeptEqualsFresh(copy);
    }
    // Poses taken before a recomputation stay as they were given.
    const std::shared_ptr<const std::vector<PartPose>> held = keptPartPoses(turned);
    // This is a deep copy of the values, while held only shares the list. If a recomputation wrote
    // into the shared list in place, held would change and this copy would not.
    const std::vector<PartPose> heldCopy = *held;
    expectKeptEqualsFresh(other);
    EXPECT_TRUE(samePoses(*held, heldCopy));
    // turned is const and was not edited, so the held list must still be the right answer for it,
    // and not merely an unchanged one.
    EXPECT_TRUE(samePoses(*held, turned.computePartPoses()));
}

// turnedBearingWorld with a second build holding a part and a part it carries on the
// jeep, a loose part, and a jeep part naming a build that does not exist.
World framesWalkWorld()
{
    World world = turnedBearingWorld();
    Assembly second;
    // Taking the first build's number plus one keeps the two numbers distinct whatever the fixture
    // uses, so a part naming one build cannot ride the other.
    second.id = world.assemblies[0].id + 1;
    second.position = {-6.0, 0.5, 7.0};
    second.yaw = 1.3f;
    second.pitch = -0.1f;
    world.assemblies.push_back(second);
    auto add = [&](int32_t id, int32_t assemblyId, bool onJeep, const Vec3& at) {
        Part part;
        part.id = id;
        part.assemblyId = assemblyId;
        part.onJeep = onJeep;
        part.position = at;
        // The remainder gives each added part a yaw of its own: 101 % 7 is 3, so part 101 gets
        // 0.15, and parts 102 to 104 get 0.20, 0.25 and 0.30. Poses mixed up between these parts
        // therefore differ in their turn as well as their place.
        part.yaw = 0.05f * static_cast<float>(id % 7);
        world.parts.push_back(part);
    };
    add(101, second.id, false, {0.3, 0.2, -0.4});
    add(102, second.id, true, {-0.2, 1.1, 0.6});
    add(103, 0, false, {12.0, 0.3, 4.0});
    // The walk below later adds a build numbered 77, so this part's build comes into being while
    // the part itself stays untouched.
    add(104, 77, true, {0.1, 1.4, -0.9});
    notePartListChanged(world);
    return world;
}

TEST(KeptPartPoses, EqualAFreshComputationThroughAWalkOfFrameEdits)
{
    // The edits build on one another; after each the kept list must be the fresh one,
    // bit for bit, whether only frames moved or the parts changed as well.
    struct Step {
        const char* name;
        void (*edit)(World&);
    };
    // Order matters, since indexes rely on earlier steps. The builds go from two to one, then gain
    // two numbered 77, the first of which is removed with end() - 2; assemblies[1] as the second
    // build is valid only before the pop_back. The one-bit steps on float fields give nextafter
    // float arguments: with a double as the second argument it would step a double, and storing
    // the result back in the float would round the step away.
    const Step steps[] = {
        {"the jeep moved by one bit", [](World& w) { w.jeepPosition.x = std::nextafter(w.jeepPosition.x, 1e9); }},
        {"the jeep turned by one bit", [](World& w) { w.jeepYaw = std::nextafter(w.jeepYaw, 10.0f); }},
        {"the jeep rolled to negative zero", [](World& w) { w.jeepRoll = -0.0f; }},
        {"the first build moved", [](World& w) { w.assemblies[0].position.y += 0.125; }},
        {"the second build pitched by one bit",
         [](World& w) { w.assemblies[1].pitch = std::nextafter(w.assemblies[1].pitch, 1.0f); }},
        {"the jeep and a build moved at once",
         [](World& w) { w.jeepPosition.z -= 0.5; w.assemblies[1].position.x += 0.5; }},
        {"the second build removed", [](World& w) { w.assemblies.pop_back(); }},
        {"the jeep moved without it", [](World& w) { w.jeepPosition.y += 1e-4; }},
        {"a build numbered as the jeep part names",
         [](World& w) { Assembly b = w.assemblies[0]; b.id = 77; b.yaw = -0.9f; w.assemblies.push_back(b); }},
        {"a second build of the same number", [](World& w) { Assembly b = w.assemblies.back(); b.roll = 0.4f; w.assemblies.push_back(b); }},
        {"the first of that number removed", [](World& w) { w.assemblies.erase(w.assemblies.end() - 2); }},
        {"the first build renumbered", [](World& w) { w.assemblies[0].id += 40; }},
        {"the first build renumbered back", [](World& w) { w.assemblies[0].id -= 40; }},
        {"the jeep at a build's pose",
         [](World& w) {
             // From here the jeep and the first build hold the same pose, so the two frames cannot
             // be told apart by their values. The next step puts a part on that build, and the one
             // after it moves the jeep by 0.25, which parts the frames again and would show a part
             // riding the wrong one.
             w.jeepPosition = w.assemblies[0].position;
             w.jeepYaw = w.assemblies[0].yaw;
             w.jeepPitch = w.assemblies[0].pitch;
             w.jeepRoll = w.assemblies[0].roll;
         }},
        {"a part's build changed", [](World& w) { w.parts[6].assemblyId = w.assemblies[0].id; }},
        {"the jeep moved after it", [](World& w) { w.jeepPosition.x -= 0.25; }},
        {"a part taken off the jeep", [](World& w) { w.parts[5].onJeep = false; }},
        {"the jeep turned after it", [](World& w) { w.jeepPitch += 0.01f; }},
        {"a loose part put on the jeep", [](World& w) { w.parts[8].onJeep = true; }},
        {"every build removed", [](World& w) { w.assemblies.clear(); }},
        {"nothing", [](World&) {}},
    };
    World world = framesWalkWorld();
    // Another World with byte for byte the same parts, its frames elsewhere, is asked
    // about between the steps.
    World other = world;
    other.jeepPosition.x += 3.0;
    other.assemblies[0].yaw -= 0.5f;
    expectKeptEqualsFresh(world);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.edit(world);
        expectKeptEqualsFresh(world);
        // Only the frames differ between the two Worlds after this, so a match on the parts alone
        // must not be enough to reuse poses. The steps edit world and not other, so other keeps
        // both its builds to the end. Its jeep creeps by the smallest step a double allows, which
        // gives it a new frame each time round.
        other.parts = world.parts;
        notePartListChanged(other);
        other.jeepPosition.z = std::nextafter(other.jeepPosition.z, 1e9);
        expectKeptEqualsFresh(other);
        // Asking about world once more, with other asked about in between, checks the way back. It
        // also leaves world as the last one asked about, so the next step's edit is met by poses
        // kept for the same World.
        expectKeptEqualsFresh(world);
    }

    // Of two builds with one number, the parts ride the first in the list.
    World twice = framesWalkWorld();
    // once ends up with a single build numbered 77, and twice has the same list plus a last one of
    // that number turned 0.5 further. Equal poses therefore show that the later duplicate had no
    // effect on the parts.
    Assembly named = twice.assemblies[0];
    named.id = 77;
    twice.assemblies.push_back(named);
    World once = twice;
    named.yaw += 0.5f;
    twice.assemblies.push_back(named);
    EXPECT_TRUE(samePoses(twice.computePartPoses(), once.computePartPoses()));
}

TEST(KeptPartPoses, BodyShapesFollowThePartTheyAreAskedFor)
{
    // The fresh boxes come from the plain function on the same thread, so no second thread is
    // needed here. ASSERT_EQ on the sizes keeps memcmp within both lists; it leaves only this
    // lambda, so the remaining parts are still checked after a mismatch.
    const auto expectFresh = [](const Part& part) {
        const std::shared_ptr<const std::vector<LocalBox>> kept = keptBodyPartColliderBoxes(part);
        const std::vector<LocalBox> fresh = bodyPartColliderBoxes(part);
        ASSERT_EQ(kept->size(), fresh.size());
        EXPECT_TRUE(fresh.empty() || std::memcmp(kept->data(), fresh.data(), fresh.size() * sizeof(LocalBox)) == 0);
    };
    // A soft top folding step by step, a bus entry door swinging, a resized bus body
    // part and a plain plank, each asked about again after every change.
    Part top;
    top.id = 1;
    top.kind = kindValue(PartKind::RoadsterSoftTop);
    Part door;
    door.id = 2;
    door.kind = kindValue(PartKind::BusEntryDoor);
    Part body;
    body.id = 3;
    body.kind = kindValue(PartKind::BusFrame);
    Part plank;
    plank.id = 4;
    for (int step = 0; step <= 10; ++step) {
        SCOPED_TRACE(step);
        top.openAnimation = static_cast<float>(step) / 10.0f;
        door.openAnimation = static_cast<float>(step) / 10.0f;
        // Step 0 asks with a size of zero, and later steps scale the default size from 1.05 up to
        // 1.5 times, so the same part and kind come back with a different size each time.
        body.size = step == 0 ? Vec3{} : partKindDefaultSize(body.kind) * (1.0 + 0.05 * step);
        plank.position.x = step;
        for (const Part* part : {&top, &door, &body, &plank}) {
            expectFresh(*part);
            // The second call has the same inputs as the first, so it can be answered from what
            // the first one kept; both must match the fresh boxes.
            expectFresh(*part);
        }
        // Flipping the lowest flag with the opening unchanged means each stage of the fold is
        // asked about with the flag both set and clear. Boxes kept by the opening alone would have
        // to serve both.
        top.flags ^= 1u;
        expectFresh(top);
    }
    // Past the keeper's size it starts again and still answers rightly.
    Part resized = body;
    // The sizes run from 1.0 to 5.999 in steps of 0.001, so each pass asks for a shape not asked
    // for before in this loop. The last size and the soft top, which was asked about before the
    // loop, are then checked again.
    for (int i = 0; i < 5000; ++i) {
        resized.size.x = 1.0 + i * 0.001;
        (void)keptBodyPartColliderBoxes(resized);
    }
    expectFresh(resized);
    expectFresh(top);
}

TEST(GatherColliders, OwnersOfPartsStoragesAndTheJeep)
{
    const World world = ownersWorld();
    const std::vector<CollisionBox> boxes = world.gatherColliders(nullptr, false, 10.0f, openGround(world));
    ASSERT_EQ(boxes.size(), 9u);  // three panels, the chest, the jeep's five body boxes
    struct Expected {
        int32_t ownerId;
        int32_t partId;
        Vec3 centre;
    };
    const double ground = openGround(world).y;
    // Boxes come in the order parts, storages, jeep, and the checks rely on it. An owner of -1 is
    // something standing free, 0 is the jeep, and another number is the build that carries the
    // part. Boxes that belong to no part, here the chest and the jeep's body, have part id 0.
    const Expected expected[] = {
        {-1, 1, {openGroundX, ground + 1.0, openGroundZ}},
        {1, 2, {openGroundX + 3.0, ground + 1.0, openGroundZ}},
        {0, 3, {openGroundX, ground + 1.0, openGroundZ + 6.0}},
        {-1, 0, {openGroundX - 3.0, ground + 0.25, openGroundZ}},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(boxes[i].ownerId, expected[i].ownerId);
        EXPECT_EQ(boxes[i].partId, expected[i].partId);
        EXPECT_NEAR(boxes[i].box.centre.x, expected[i].centre.x, 1e-6);
        EXPECT_NEAR(boxes[i].box.centre.y, expected[i].centre.y, 1e-6);
        EXPECT_NEAR(boxes[i].box.centre.z, expected[i].centre.z, 1e-6);
    }
    EXPECT_EQ(boxes[0].box.halfExtents, (Vec3{0.5, 0.25, 1.0}));
    for (std::size_t i = 4; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].ownerId, 0);
        EXPECT_EQ(boxes[i].partId, 0);
    }
    // The jeep's floor, in its frame at (0, 0.81, 0.16).
    EXPECT_NEAR(boxes[4].box.centre.y, ground + static_cast<double>(0.81f), 1e-9);
    EXPECT_EQ(boxes[4].box.halfExtents, (Vec3{0.85f, 0.04f, 1.05f}));

    // Without world colliders the lists agree element by element.
    const std::vector<Collider> all = world.allColliders();
    // allColliders takes no distance, so the lists can agree only because everything in this World
    // lies within the 10 asked for above. The sizes are asserted first, as the loop indexes both
    // lists.
    ASSERT_EQ(all.size(), boxes.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The two types take their ids in a different order: Collider is built with the part id
        // before the owner id. Swapping them here would still compile, since both are integers.
        EXPECT_EQ(all[i], (Collider{boxes[i].box, boxes[i].partId, boxes[i].ownerId}));
    }
}

TEST(GatherColliders, JeepComponentsComeAndGoWithTheMask)
{
    World world = ownersWorld();
    world.parts.clear();
    world.storages.clear();
    const Vec3 at = world.jeepPosition;
    struct Case {
        const char* name;
        uint32_t mask;
        std::size_t boxes;
    };
    // Each count is the five body boxes plus those of the set bits: one for each wheel in bits 0
    // to 3, one for the engine, two for each seat, one for the bonnet and three for the roll bar.
    // Both seats thus give 5 + 2 * 2 = 9. Bits 9 and 10 add nothing.
    const Case cases[] = {
        {"bare", 0u, 5u},
        {"wheels", 0xFu, 9u},
        {"engine", 1u << 4, 6u},
        {"both seats", (1u << 5) | (1u << 6), 9u},
        {"bonnet", 1u << 7, 6u},
        {"roll bar", 1u << 8, 8u},
        {"steering and radar", (1u << 9) | (1u << 10), 5u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.jeepComponentMask = c.mask;
        // With a radius of zero at the jeep's own position, all its boxes are still expected. The
        // top of the roll bar sits 2.28 up with a half height of only 0.045, so the jeep's boxes
        // are not meant to be dropped one by one for their own distance.
        EXPECT_EQ(world.gatherColliders(nullptr, false, 0.0f, at).size(), c.boxes);
    }
    world.jeepComponentMask = 0xFu;
    const std::vector<CollisionBox> wheels = world.gatherColliders(nullptr, false, 0.0f, at);
    // Component boxes follow the five body boxes, so index 5 is the first component present: wheel
    // 0 with this mask, and the bonnet once only bit 7 is set.
    EXPECT_EQ(wheels[5].box.halfExtents, (Vec3{0.195f, 0.58f, 0.58f}));
    EXPECT_NEAR(wheels[5].box.centre.x, at.x + static_cast<double>(-1.04f), 1e-9);

    world.jeepComponentMask = 1u << 7;
    const OrientedBox shut = world.gatherColliders(nullptr, false, 0.0f, at)[5].box;
    test::expectNear(shut.centre, world.jeepPointToWorld(jeepComponentOffset(7)), 1e-9);
    world.jeepBonnetOpen = true;
    const OrientedBox open = world.gatherColliders(nullptr, false, 0.0f, at)[5].box;
    EXPECT_EQ(open.halfExtents, shut.halfExtents);
    EXPECT_GT(open.centre.y, shut.centre.y + 0.3);  // swung up about its rear edge
    // axes[1] is the bonnet's own upward axis. This jeep is not turned, so a z above 0.9 means
    // that the bonnet has swung more than about 64 degrees, the angle whose sine is 0.9.
    EXPECT_GT(open.axes[1].z, 0.9);

    // The component mask and the open bonnet are left set, so this shows that an absent jeep gives
    // no boxes whatever its other fields say.
    world.jeepPresent = false;
    EXPECT_TRUE(world.gatherColliders(nullptr, false, 0.0f, at).empty());
}

TEST(GatherColliders, JeepBoxesStandWhereTheJeepIsBuilt)
{
    // Every body and component box, centre in the jeep's frame and half extents,
    // on a jeep turned on all three axes (the bonnet, slot 7, is left out).
    World world = ownersWorld();
    world.parts.clear();
    world.storages.clear();
    world.jeepYaw = 0.7f;
    world.jeepPitch = -0.1f;
    world.jeepRoll = 0.05f;
    // 0x7FF sets bits 0 to 10, and bit 7 is then cleared. What remains gives 5 body boxes, 4
    // wheels, 1 engine, 4 seat boxes and 3 for the roll bar, 17 in all, which is the length of the
    // table below.
    world.jeepComponentMask = 0x7FFu & ~(1u << 7);
    struct Expected {
        Vec3 centre;  // jeep frame
        Vec3 half;
    };
    // Taking the numbers as floats before they widen to doubles gives the rounded values that the
    // exact comparison of half extents needs; 0.85 written as a double would not equal 0.85f.
    const auto f = [](float x, float y, float z) { return Vec3{x, y, z}; };
    const auto at = [&](uint32_t slot, float x, float y, float z) { return jeepComponentOffset(slot) + f(x, y, z); };
    // The order is part of the check: body boxes first, then components by rising slot. Entries
    // made with at() are relative to their slot's offset, while the roll bar's three are given
    // straight in the jeep's frame.
    const Expected expected[] = {
        {f(0.0f, 0.81f, 0.16f), f(0.85f, 0.04f, 1.05f)},        {f(0.0f, 1.1f, -0.38f), f(0.795f, 0.115f, 0.095f)},
        {f(0.0f, 0.7f, 0.0f), f(0.86f, 0.08f, 1.9f)},           {f(-0.84f, 1.015f, 0.99f), f(0.0115f, 0.13f, 0.225f)},
        {f(0.84f, 1.015f, 0.99f), f(0.0115f, 0.13f, 0.225f)},   {at(0, 0, 0, 0), f(0.195f, 0.58f, 0.58f)},
        {at(1, 0, 0, 0), f(0.195f, 0.58f, 0.58f)},              {at(2, 0, 0, 0), f(0.195f, 0.58f, 0.58f)},
        {at(3, 0, 0, 0), f(0.195f, 0.58f, 0.58f)},              {at(4, 0, 0, 0), f(0.475f, 0.23f, 0.35f)},
        {at(5, 0.0f, -0.14f, 0.0f), f(0.29f, 0.07f, 0.275f)},   {at(5, 0.0f, 0.16f, 0.23f), f(0.29f, 0.285f, 0.05f)},
        {at(6, 0.0f, -0.14f, 0.0f), f(0.29f, 0.07f, 0.275f)},   {at(6, 0.0f, 0.16f, 0.23f), f(0.29f, 0.285f, 0.05f)},
        {f(-0.86f, 1.62f, 0.7f), f(0.045f, 0.675f, 0.045f)},    {f(0.86f, 1.62f, 0.7f), f(0.045f, 0.675f, 0.045f)},
        {f(0.0f, 2.28f, 0.7f), f(0.9f, 0.045f, 0.045f)},
    };
    const std::vector<CollisionBox> boxes = world.gatherColliders(nullptr, false, 0.0f, world.jeepPosition);
    ASSERT_EQ(boxes.size(), std::size(expected));
    // The box axes are compared exactly, so these must be the same float angles that were set on
    // the jeep above, turned by the same function. Change them in both places together.
    const std::array<Vec3, 3> axes{rotateYawPitchRoll(0.7f, -0.1f, 0.05f, {1.0, 0.0, 0.0}),
                                   rotateYawPitchRoll(0.7f, -0.1f, 0.05f, {0.0, 1.0, 0.0}),
                                   rotateYawPitchRoll(0.7f, -0.1f, 0.05f, {0.0, 0.0, 1.0})};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        test::expectNear(boxes[i].box.centre, world.jeepPointToWorld(expected[i].centre), 1e-9);
        EXPECT_EQ(boxes[i].box.halfExtents, expected[i].half);
        EXPECT_EQ(boxes[i].box.axes, axes);
        EXPECT_EQ(boxes[i].ownerId, 0);
        EXPECT_EQ(boxes[i].partId, 0);
    }
}

TEST(GatherColliders, BodyPartsCollideAsTheirShapedBoxes)
{
    World world = ownersWorld();
    world.jeepPresent = false;
    world.storages.clear();
    world.parts.resize(2);
    // Part 1: a free-standing trailer bed turned a quarter left; part 2: a roadster door
    // on build 1.
    world.parts[0].kind = kindValue(PartKind::TrailerBed);
    // A size of zero stands for the shape's own default size, as the expected boxes below show:
    // the bed's wall still has a half length of 1.65.
    world.parts[0].size = {};
    world.parts[0].yaw = static_cast<float>(std::acos(0.0));
    world.parts[1].kind = kindValue(PartKind::RoadsterDoor);
    world.parts[1].size = {};

    const Vec3 at = openGround(world);
    const std::vector<CollisionBox> boxes = world.gatherColliders(nullptr, false, 10.0f, at);
    ASSERT_EQ(boxes.size(), 7u);  // the bed's floor, walls and runners, then the door's skin
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(boxes[i].partId, 1);
        EXPECT_EQ(boxes[i].ownerId, -1);
    }
    EXPECT_EQ(boxes[6].partId, 2);
    EXPECT_EQ(boxes[6].ownerId, 1);

    // The bed's left wall at (-1.05, 0.06, 0.35) in its frame: the quarter turn takes
    // the bed's x to world -z and its z to world +x.
    const Vec3 bed = world.parts[0].position;
    const OrientedBox& wall = boxes[1].box;
    // By the mapping above, the wall's local x of -1.05 becomes +1.05 in world z and its local z
    // of 0.35 becomes +0.35 in world x. The half extents are not swapped, because they are
    // measured along the box's own turned axes. The tolerance leaves room for the quarter turn
    // being rounded to a float.
    EXPECT_NEAR(wall.centre.x, bed.x + 0.35, 1e-6);
    EXPECT_NEAR(wall.centre.y, bed.y + 0.06, 1e-6);
    EXPECT_NEAR(wall.centre.z, bed.z + 1.05, 1e-6);
    EXPECT_EQ(wall.halfExtents, (Vec3{0.05, 0.255, 1.65}));
    EXPECT_NEAR(wall.axes[0].z, -1.0, 1e-6);
    EXPECT_NEAR(wall.axes[2].x, 1.0, 1e-6);

    // The door is its thin skin, not its whole default box.
    EXPECT_NEAR(boxes[6].box.centre.x, openGroundX + 3.0, 1e-9);
    EXPECT_NEAR(boxes[6].box.centre.y, at.y + 1.0, 1e-9);
    EXPECT_EQ(boxes[6].box.halfExtents, (Vec3{0.017, 0.245, 0.44}));
}

TEST(GatherColliders, EntryDoorLeavesFollowItsOpening)
{
    World world = ownersWorld();
    world.jeepPresent = false;
    world.storages.clear();
    world.parts.resize(1);
    // This refers to the part inside the World, so the swing started below changes what the next
    // gathering reads. It stays valid only while world.parts is not resized.
    Part& door = world.parts[0];
    door.kind = kindValue(PartKind::BusEntryDoor);
    door.size = {};
    const Vec3 at = openGround(world);

    std::vector<CollisionBox> boxes = world.gatherColliders(nullptr, false, 10.0f, at);
    ASSERT_EQ(boxes.size(), 2u);  // two leaves, not the door's whole box
    EXPECT_NEAR(boxes[0].box.centre.z, door.position.z - 0.275, 1e-6);
    EXPECT_NEAR(boxes[1].box.centre.z, door.position.z + 0.275, 1e-6);

    // The call that starts the swing sits inside the assertion, so taking the assertion out would
    // also leave the door shut.
    ASSERT_TRUE(World::startHingeSwing(door, 1.0f));
    boxes = world.gatherColliders(nullptr, false, 10.0f, at);
    ASSERT_EQ(boxes.size(), 2u);
    // The first leaf turns about its outer edge at z -0.55: its centre stays 0.275 from there, now
    // at 85 degrees, giving x -0.275 * sin 85 = -0.27395 and z -0.55 + 0.275 * cos 85 = -0.52603.
    // The second leaf folds back from the first one's far edge at z -0.50206, and adding another
    // 0.02397 puts its centre at -0.4781.
    EXPECT_NEAR(boxes[0].box.centre.x, door.position.x - 0.27395, 1e-5);
    EXPECT_NEAR(boxes[0].box.centre.z, door.position.z - 0.52603, 1e-5);
    EXPECT_NEAR(boxes[1].box.centre.z, door.position.z - 0.47810, 1e-5);
    EXPECT_NEAR(boxes[1].box.halfExtents.z, 0.064, 5e-4);
}

TEST(GatherColliders, DistanceLimits)
{
    World world = ownersWorld();
    world.jeepPresent = false;
    world.storages.clear();
    world.parts.resize(1);  // the free panel, half size length sqrt(1.3125)
    world.parts[0].position = {};  // so that the offsets below are exact
    const Vec3 centre;
    // The panel's half size is (0.5, 0.25, 1.0), so its half diagonal is about 1.1456 and the
    // reach with a radius of 1 is about 2.1456. The sum is made in float and only then widened,
    // because the cases on either side of the limit differ by a single step of a double.
    const float reach = static_cast<float>(std::sqrt(0.25 + 0.0625 + 1.0)) + 1.0f;
    const double edge = static_cast<double>(reach);
    struct Case {
        const char* name;
        Vec3 offset;
        std::size_t boxes;
    };
    // The limit itself is outside, and the next smaller double is inside. The last case lies 0.9 *
    // sqrt(3), about 1.56 times the reach, from the panel and is still gathered, so the distance
    // is limited axis by axis and not as a sphere.
    const Case cases[] = {
        {"exactly at reach along x", {edge, 0.0, 0.0}, 0u},
        {"just inside along x", {std::nextafter(edge, 0.0), 0.0, 0.0}, 1u},
        {"exactly at reach along y", {0.0, -edge, 0.0}, 0u},
        {"inside on every axis", {0.9 * edge, 0.9 * edge, 0.9 * edge}, 1u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(world.gatherColliders(nullptr, false, 1.0f, centre + c.offset).size(), c.boxes);
    }
}

TEST(GatherColliders, SuppliedPosesAndTheirCount)
{
    const World world = ownersWorld();
    const Vec3 at = openGround(world);
    const std::vector<Collider> near = world.collidersNear(10.0f, at);

    std::vector<PartPose> poses = world.computePartPoses();
    EXPECT_EQ(world.collidersNearWithPoses(poses, 10.0f, at), near);

    // Poses are used as given: the first panel moved up by a metre.
    poses[0].origin.y += 1.0;
    const std::vector<Collider> moved = world.collidersNearWithPoses(poses, 10.0f, at);
    // A metre up must not carry the panel out of the 10 asked for, so the count stays the same and
    // the first entries of both lists can be compared.
    ASSERT_EQ(moved.size(), near.size());
    EXPECT_NEAR(moved[0].box.centre.y, near[0].box.centre.y + 1.0, 1e-9);

    // A list that does not match the parts is not trusted.
    poses.pop_back();
    // The first pose in the list is still a metre too high. Equality with near therefore shows
    // that the whole list is put aside and the World's own poses are used, not just that the
    // missing last one is filled in.
    EXPECT_EQ(world.collidersNearWithPoses(poses, 10.0f, at), near);
}

TEST(GatherColliders, StoragesBuiltIntoSomethingAddNoBoxOfTheirOwn)
{
    World world = furnishedWorld();
    const float everywhere = std::numeric_limits<float>::infinity();
    auto storageCentres = [&world, everywhere]() {
        std::vector<Vec3> centres;
        for (const CollisionBox& box : world.gatherColliders(nullptr, false, everywhere, Vec3{})) {
            // Part id 0 picks out the storages here, but the jeep's boxes have that id too, so the
            // filter works only as long as this World gathers none for the jeep. The lambda holds
            // the World by reference, so the later calls see the cleared registers.
            if (box.partId == 0) {
                centres.push_back(box.box.centre);
            }
        }
        return centres;
    };
    // Left: the chests hung from the bedroll, the table and the plank, the chest on the
    // ground and the one whose part is gone. Compartment, furniture and register
    // containers are left out.
    EXPECT_EQ(storageCentres(), (std::vector<Vec3>{{14.0, 1.0, 0.0}, {16.0, 1.0, 0.0}, {18.0, 1.0, 0.0},
                                                   {0.0, 1.0, 4.0}, {2.0, 1.0, 4.0}}));

    // A register container the World no longer records collides like any chest.
    world.searchedRegisters.clear();
    EXPECT_EQ(storageCentres().size(), 6u);
    EXPECT_EQ(storageCentres().back(), (Vec3{4.0, 1.0, 4.0}));
}

// The bearing chain of turnedBearingWorld beside free-standing parts of each shape
// family: a camp cot (furniture boxes), a pallet and a roadster soft top (body boxes).
World everyShapeWorld()
{
    World world = turnedBearingWorld();
    const auto add = [&world](int32_t kind, const Vec3& position, float yaw) {
        Part part;
        part.id = world.nextPartId++;
        part.kind = kind;
        part.position = position;
        part.yaw = yaw;
        world.parts.push_back(part);
    };
    // These follow the six parts of the bearing chain, so the cot is parts[6], the pallet parts[7]
    // and the soft top parts[8]. The tests below edit them by those indexes, so add new parts
    // after them.
    add(kindValue(PartKind::CampCot), {8.0, 0.5, -2.0}, 0.3f);
    add(63, {12.0, 0.1, -7.0}, -0.2f);
    add(kindValue(PartKind::RoadsterSoftTop), {6.0, 1.0, -6.0}, 1.1f);
    notePartListChanged(world);
    return world;
}

bool sameBoxBits(const std::vector<CollisionBox>& a, const std::vector<CollisionBox>& b)
{
    // Fifteen doubles (centre 3, half extents 3, axes 9) and two 32-bit ids make 128 bytes with no
    // room for padding, so memcmp compares values only. A new field in the type stops the build
    // here, as a reminder to look at this comparison again.
    static_assert(sizeof(CollisionBox) == 15 * sizeof(double) + 2 * sizeof(int32_t));
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(CollisionBox)) == 0);
}

bool sameColliderBits(const std::vector<Collider>& a, const std::vector<Collider>& b)
{
    static_assert(sizeof(Collider) == 15 * sizeof(double) + 2 * sizeof(int32_t));
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Collider)) == 0);
}

// Every answer this thread gives (with whatever it kept) against a new thread's, which
// has kept nothing, over points at and between the parts and radii from none to all.
void expectGatheringEqualsFresh(const World& world)
{
    std::vector<Vec3> points{world.jeepPosition, {30.0, 0.0, 30.0}};
    for (const PartPose& pose : world.computePartPoses()) {
        points.push_back(pose.origin);
        points.push_back(pose.origin + Vec3{0.7, -0.4, 0.9});
    }
    for (const Storage& storage : world.storages) {
        points.push_back(world.storagePointToWorld(storage, (storage.minCorner + storage.maxCorner) * 0.5));
    }
    const float radii[] = {0.0f, 0.4f, 1.5f, 6.0f, std::numeric_limits<float>::infinity()};
    struct Answers {
        std::vector<std::vector<CollisionBox>> boxes;
        std::vector<std::vector<Collider>> withPoses;
        std::vector<Collider> all;
    };
    // Both threads run this same lambda over the same points and radii, so answers at the same
    // index belong to the same question. The infinite radius is asked only of gatherColliders, so
    // withPoses is shorter than boxes and needs its own loop below.
    const auto answer = [&] {
        Answers out;
        const std::vector<PartPose> poses = world.computePartPoses();
        for (const Vec3& at : points) {
            for (const float radius : radii) {
                out.boxes.push_back(world.gatherColliders(nullptr, false, radius, at));
                if (std::isfinite(radius)) {
                    out.withPoses.push_back(world.collidersNearWithPoses(poses, radius, at));
                }
            }
        }
        world.allCollidersInto(out.all);
        return out;
    };
    Answers fresh;
    std::thread([&] { fresh = answer(); }).join();
    const Answers kept = answer();
    ASSERT_EQ(kept.boxes.size(), fresh.boxes.size());
    std::size_t gathered = 0;
    for (std::size_t i = 0; i < kept.boxes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(sameBoxBits(kept.boxes[i], fresh.boxes[i]));
        gathered += kept.boxes[i].size();
    }
    for (std::size_t i = 0; i < kept.withPoses.size(); ++i) {
        EXPECT_TRUE(sameColliderBits(kept.withPoses[i], fresh.withPoses[i]));
    }
    EXPECT_TRUE(sameColliderBits(kept.all, fresh.all));
    // Two empty answers would agree as well. This makes sure that at least one box was compared,
    // also after an edit that clears all parts.
    EXPECT_GT(gathered, 0u);
}

TEST(GatherColliders, KeptPartBoxesFollowEveryChangeOfTheirInputs)
{
    struct Case {
        const char* name;
        void (*edit)(World&);
    };
    const Case cases[] = {
        {"nothing", [](World&) {}},
        {"a part moved", [](World& w) { w.parts[6].position.x += 0.75; }},
        {"a part nudged by one bit", [](World& w) { w.parts[7].position.z = std::nextafter(w.parts[7].position.z, 1.0); }},
        {"a part resized", [](World& w) { w.parts[0].size = {2.0, 0.1, 0.5}; }},
        {"a part turned", [](World& w) { w.parts[8].yaw += 0.5f; }},
        {"a bearing turned", [](World& w) { w.parts[1].turnAngle = -1.0f; }},
        {"the hood opened", [](World& w) { w.parts[4].flags ^= 1u; }},
        {"zero to negative zero", [](World& w) { w.parts[7].position.y = -0.0; w.parts[7].yaw = -0.0f; }},
        {"a part added", [](World& w) { w.parts.push_back(w.parts[6]); w.parts.back().id = 40; w.parts.back().position.z += 2.0; notePartListChanged(w); }},
        {"a part removed", [](World& w) { w.parts.erase(w.parts.begin() + 6); notePartListChanged(w); }},
        {"parts reordered", [](World& w) { std::swap(w.parts[6], w.parts[8]); notePartListChanged(w); }},
        {"a part moved to the jeep", [](World& w) { w.parts[7].onJeep = true; }},
        {"a build moved", [](World& w) { w.assemblies[0].position.x -= 2.0; }},
        {"a build turned", [](World& w) { w.assemblies[0].yaw += 0.4f; }},
        {"the jeep moved", [](World& w) { w.jeepPosition.z += 1.5; }},
        {"the jeep turned", [](World& w) { w.jeepRoll = 0.1f; }},
        {"parts cleared", [](World& w) { w.parts.clear(); notePartListChanged(w); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = everyShapeWorld();
        ASSERT_EQ(world.parts.size(), 9u);
        expectGatheringEqualsFresh(world);
        c.edit(world);
        expectGatheringEqualsFresh(world);
    }
}

// The id must be in the list, because the result of the search is dereferenced as it is. The
// reference ends with the next change to the length of world.storages, so code that appends a
// chest takes a copy first.
Storage& storage(World& world, int32_t id)
{
    return *std::find_if(world.storages.begin(), world.storages.end(), [id](const Storage& s) { return s.id == id; });
}

TEST(GatherColliders, KeptStorageBoxesFollowEveryChangeOfTheirInputs)
{
    // furnishedWorld's chests hang from parts in a row; a build carries the plank and its
    // chest, and a second build carries nothing but a chest of its own, so the parts'
    // poses stay the same when that build moves.
    struct Case {
        const char* name;
        void (*edit)(World&);
    };
    const Case cases[] = {
        {"nothing", [](World&) {}},
        {"a chest moved", [](World& w) { storage(w, furnished::freeChest).minCorner.x -= 0.5; }},
        {"a chest resized", [](World& w) { storage(w, furnished::freeChest).maxCorner.y += 0.5; }},
        {"a chest turned", [](World& w) { storage(w, furnished::freeChest).yaw = 0.6f; }},
        {"a chest rehung", [](World& w) { storage(w, furnished::freeChest).parentPartId = furnished::table; }},
        {"a chest on the jeep", [](World& w) { w.jeepPresent = true; storage(w, furnished::freeChest).onJeep = true; }},
        {"a chest added", [](World& w) {
             Storage added = storage(w, furnished::freeChest);
             added.id = w.nextStorageId++;
             added.minCorner.z += 3.0;
             added.maxCorner.z += 3.0;
             w.storages.push_back(added);
         }},
        {"a chest removed", [](World& w) { w.storages.erase(w.storages.begin() + 9); }},
        {"its parent moved", [](World& w) { w.parts[8].position.y += 1.0; }},
        {"its parent became furniture", [](World& w) { w.parts[8].kind = kindValue(PartKind::MetalShelving); }},
        {"its build moved", [](World& w) { w.assemblies[0].position.x += 1.0; }},
        {"its build turned", [](World& w) { w.assemblies[0].yaw = 0.5f; }},
        {"a register no longer searched", [](World& w) { w.searchedRegisters.clear(); }},
        {"a build with only a chest moved", [](World& w) { w.assemblies[1].position.z -= 1.5; }},
        {"a build with only a chest turned", [](World& w) { w.assemblies[1].pitch = 0.3f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = furnishedWorld();
        // This build is assemblies[0] in the cases above, and the one added for the carried chest
        // is assemblies[1]. The plank's chest must name the same build as the plank, or moving
        // that build would not test the two together.
        world.parts[8].assemblyId = test::addBuild(world, 5, {0.0, 0.0, 0.0}).id;
        storage(world, 100 + furnished::plank).assemblyId = world.parts[8].assemblyId;
        Storage carried = storage(world, furnished::freeChest);
        carried.id = world.nextStorageId++;
        carried.assemblyId = test::addBuild(world, 6, {3.0, 0.0, -2.0}).id;
        world.storages.push_back(carried);
        notePartListChanged(world);
        expectGatheringEqualsFresh(world);
        c.edit(world);
        expectGatheringEqualsFresh(world);
    }
}

TEST(GatherColliders, KeptPartBoxesServeNoOtherWorldOrPoses)
{
    const World first = everyShapeWorld();
    World other = first;
    other.parts[6].position.y += 1.0;
    other.assemblies[0].roll = 0.3f;
    for (int round = 0; round < 2; ++round) {
        expectGatheringEqualsFresh(first);
        expectGatheringEqualsFresh(other);
        const World copy = other;
        expectGatheringEqualsFresh(copy);
    }

    // Poses given that differ from the World's own by one bit are used as given.
    const Vec3 at = first.parts[6].position;
    std::vector<PartPose> poses = first.computePartPoses();
    (void)first.collidersNearWithPoses(poses, 3.0f, at);
    poses[6].origin.x = std::nextafter(poses[6].origin.x, 100.0);
    std::vector<Collider> fresh;
    std::thread([&] { fresh = first.collidersNearWithPoses(poses, 3.0f, at); }).join();
    // This thread has just kept boxes for the poses before they were nudged, so this call must not
    // be answered from them. The last check asks with the World's own poses and expects a
    // difference, which proves that the one-bit step reaches the boxes at all.
    const std::vector<Collider> given = first.collidersNearWithPoses(poses, 3.0f, at);
    EXPECT_TRUE(sameColliderBits(given, fresh));
    EXPECT_FALSE(sameColliderBits(given, first.collidersNearWithPoses(first.computePartPoses(), 3.0f, at)));
}

bool sameReachBits(const std::vector<WorldReach>& a, const std::vector<WorldReach>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The fields are compared one by one, so bytes that may lie between them take no part. The
        // extents are compared even where finite is false, so they must agree there too.
        if (a[i].finite != b[i].finite ||
            std::memcmp(a[i].extent.data(), b[i].extent.data(), sizeof(a[i].extent)) != 0) {
            return false;
        }
    }
    return true;
}

// The gathering with reaches on this thread (with whatever it kept, also from the plain
// gatherings in between) against the plain gathering and each box's reach worked out on
// a new thread, which has kept nothing, over points at the parts, the chests, the jeep
// and the camp and radii from none past the kept squares' limit; then the body tests
// prepared from those reaches against those prepared from the boxes alone.
void expectReachesEqualFresh(const World& world)
{
    std::vector<Vec3> points{world.jeepPosition, world.campPosition, world.campPosition + Vec3{1.0, 0.0, 8.0},
                             {30.0, 0.0, 30.0}};
    for (const PartPose& pose : world.computePartPoses()) {
        points.push_back(pose.origin + Vec3{0.7, -0.4, 0.9});
    }
    for (const Storage& storage : world.storages) {
        points.push_back(world.storagePointToWorld(storage, storage.minCorner));
    }
    const float radii[] = {0.0f, 1.5f, 8.0f, 12.5f};
    std::vector<std::vector<CollisionBox>> freshBoxes;
    std::vector<std::vector<WorldReach>> freshReaches;
    // The fresh lists are filled point by point and, within each point, radius by radius. The
    // loops further down must run in the same order, because a single running index pairs the
    // answers.
    std::thread([&] {
        for (const Vec3& at : points) {
            for (const float radius : radii) {
                freshBoxes.push_back(world.gatherColliders(nullptr, true, radius, at));
                std::vector<WorldReach>& reaches = freshReaches.emplace_back();
                for (const CollisionBox& box : freshBoxes.back()) {
                    reaches.push_back(worldReachOf(box.box));
                }
            }
        }
    }).join();
    std::vector<CollisionBox> boxes;
    std::vector<WorldReach> reaches;
    std::size_t gathered = 0;
    std::size_t i = 0;
    for (const Vec3& at : points) {
        for (const float radius : radii) {
            SCOPED_TRACE(testing::Message() << "radius " << radius << " at " << at.x << ", " << at.z);
            std::vector<Collider> all;
            world.allCollidersInto(all);  // places the kept parts without reaches in between
            // boxes and reaches are reused from one question to the next and not cleared here, so
            // the call has to replace their contents. Were it to append, the comparison below
            // would fail at the second question that finds a box.
            gatherCollidersWithReaches(world, radius, at, boxes, reaches);
            ASSERT_TRUE(sameBoxBits(boxes, freshBoxes[i]));
            ASSERT_TRUE(sameReachBits(reaches, freshReaches[i]));
            ASSERT_TRUE(sameBoxBits(world.gatherColliders(nullptr, true, radius, at), freshBoxes[i]));
            gathered += boxes.size();
            ++i;

            BodyTestList given;
            // The reaches must be in the list before the call, which takes them from there. worked
            // starts empty and gets its reaches from the boxes, so equal results show that handing
            // in kept reaches changes nothing about which boxes count as near.
            given.reaches = reaches;
            prepareBodyTestsWithReaches(boxes, at, 0.28, 0.9, 0.28, 0.75, given);
            BodyTestList worked;
            prepareBodyTests(boxes, at, 0.28, 0.9, 0.28, 0.75, worked);
            EXPECT_EQ(given.near, worked.near);
            EXPECT_TRUE(sameReachBits(given.reaches, worked.reaches));
        }
    }
    EXPECT_GT(gathered, 0u);
}

TEST(GatherColliders, ReachesFollowEveryChangeOfTheBoxesTheyAreKeptWith)
{
    // furnishedWorld's parts and chests with the camp's canopy beside them and the jeep
    // among them; a build carries the plank and its chest.
    struct Case {
        const char* name;
        void (*edit)(World&);
    };
    // The camp is edited as well, because these gatherings ask for the World's own colliders too.
    // The assertion in the crate case ends only that lambda, but it marks the test failed if
    // nothing was removed, since the case would then compare an unchanged World.
    const Case cases[] = {
        {"nothing", [](World&) {}},
        {"a part moved", [](World& w) { w.parts[6].position.x += 0.75; }},
        {"a part nudged by one bit", [](World& w) { w.parts[7].position.z = std::nextafter(w.parts[7].position.z, 1.0); }},
        {"a part resized", [](World& w) { w.parts[2].size = {2.0, 0.1, 0.5}; }},
        {"a part turned", [](World& w) { w.parts[5].yaw += 0.5f; }},
        {"a part removed", [](World& w) { w.parts.erase(w.parts.begin() + 3); notePartListChanged(w); }},
        {"its build turned", [](World& w) { w.assemblies[0].yaw = 0.5f; }},
        {"a chest moved", [](World& w) { storage(w, furnished::freeChest).minCorner.x -= 0.5; }},
        {"a chest turned", [](World& w) { storage(w, furnished::freeChest).yaw = 0.6f; }},
        {"the jeep crept", [](World& w) { w.jeepPosition.x += 1e-4; }},
        {"the jeep turned", [](World& w) { w.jeepYaw += 0.3f; }},
        {"the camp moved", [](World& w) { w.campPosition.z += 1.5; }},
        {"the camp nudged by one bit", [](World& w) { w.campPosition.x = std::nextafter(w.campPosition.x, 100.0); }},
        {"the camp's zero to negative zero", [](World& w) { w.campPosition.y = -0.0; }},
        {"the camp's crate taken", [](World& w) { ASSERT_TRUE(w.markResourceRemoved(0x2020000100000654)); }},
        {"parts cleared", [](World& w) { w.parts.clear(); notePartListChanged(w); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = furnishedWorld();
        world.parts[8].assemblyId = test::addBuild(world, 5, {0.0, 0.0, 0.0}).id;
        storage(world, 100 + furnished::plank).assemblyId = world.parts[8].assemblyId;
        notePartListChanged(world);
        // Camp, jeep and build are all placed before the first ask, so that the single edit is the
        // only difference between what was kept and what is asked for next. The camp's y is a true
        // zero here, which the case for negative zero depends on.
        world.campPosition = {9.0, 0.0, 6.0};
        world.jeepPresent = true;
        world.jeepPosition = {6.0, 0.0, -3.0};
        expectReachesEqualFresh(world);
        c.edit(world);
        expectReachesEqualFresh(world);
    }
}

TEST(GatherColliders, PartsChangedAmongTheSameListKeepTheRestInPlace)
{
    // everyShapeWorld's nine parts, the cot (6) with several boxes; each edit keeps the
    // number of parts, so boxes are rewritten where they lie unless a part's count of
    // boxes changes. The reaches were kept with the boxes before the edit.
    struct Case {
        const char* name;
        void (*edit)(World&);
    };
    const Case cases[] = {
        {"the first part moved", [](World& w) { w.parts[0].position.x += 0.5; }},
        {"the last part turned", [](World& w) { w.parts[8].yaw += 0.25f; }},
        {"two parts apart moved", [](World& w) { w.parts[1].position.y += 0.3; w.parts[7].position.z -= 0.2; }},
        {"the cot moved by one bit", [](World& w) { w.parts[6].position.x = std::nextafter(w.parts[6].position.x, 100.0); }},
        {"the cot became a plain part", [](World& w) { w.parts[6].kind = w.parts[0].kind; }},
        {"a plain part became a cot", [](World& w) { w.parts[2].kind = kindValue(PartKind::CampCot); }},
        {"a part moved and a later one changed shape", [](World& w) {
             // The earlier part keeps its number of boxes while the cot, further on, drops to that
             // of a plain part. Boxes of the parts after the cot then move to new places in the
             // list, so one edit needs both rewriting in place and shifting.
             w.parts[1].position.x -= 0.4;
             w.parts[6].kind = w.parts[0].kind;
         }},
        {"a part replaced by another", [](World& w) { w.parts[5] = w.parts[7]; w.parts[5].id = 41; notePartListChanged(w); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = everyShapeWorld();
        ASSERT_EQ(world.parts.size(), 9u);
        expectReachesEqualFresh(world);
        c.edit(world);
        expectReachesEqualFresh(world);
        expectGatheringEqualsFresh(world);
        // Relative edits add up, so the first part ends 1.0 from where it began. Edits that assign
        // a kind find it already set, and those cases ask again with the shapes unchanged. This
        // time the plain gathering comes before the one with reaches, so reaches are asked for
        // after boxes were placed without them.
        c.edit(world);  // once more: the second change is placed from the first
        expectGatheringEqualsFresh(world);
        expectReachesEqualFresh(world);
    }
}

TEST(GatherColliders, WorldCollidersFollowOnRequest)
{
    World world;
    world.jeepPresent = false;
    const Vec3 camp{0.0, 0.0, 0.0};
    EXPECT_TRUE(world.gatherColliders(nullptr, false, 2.0f, camp).empty());
    const std::vector<CollisionBox> withWorld = world.gatherColliders(nullptr, true, 2.0f, camp);
    // An empty World without the jeep has no boxes of its own, so the list with world colliders
    // must be exactly what worldCollidersNear gives. The check that it is not empty keeps two
    // empty lists from passing.
    EXPECT_EQ(withWorld, world.worldCollidersNear(2.0f, camp));
    EXPECT_FALSE(withWorld.empty());
}

}  // namespace
}  // namespace korvale
