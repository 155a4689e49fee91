/*
 * Checks the two steps that turn a dead tree into building material. World::fellDeadTree counts
 * three chops in treeDamage and on the fourth marks the tree removed and lays a log on the ground;
 * World::processLog then replaces a log by beams, boards or panel blanks, each a build of its own.
 * Both report failure through a message and must leave the world as it was, which the tests verify
 * by comparing whole World values. The limits on parts, builds, ids and history entries are tried
 * from both sides.
 */
#include "sim/construction/log_processing.h"

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "tests/support/records.h"
#include "tests/support/vec_checks.h"
#include "tests/support/woodworking_worlds.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::expectNear;

// Three times 0.125 m in width and thickness, so it divides evenly into three boards or nine
// beams. The 4 m length is also the longest that felling yields.
constexpr Vec3 defaultLog{0.375, 0.375, 4.0};
// Base for made-up tree ids that carry the tree tag. The tests add 1'000'000 and a counter to fill
// the maps with entries for trees other than the one being felled.
constexpr uint64_t otherTree = treeTag << identityTagShift;

int32_t logKind() { return kindValue(PartKind::DeadwoodLog); }

// Adds planks until the list holds count parts and does nothing if it already does. It takes ids
// from nextPartId and moves that along, so the ids stay unique and the next part made by the world
// does not clash.
void fillParts(World& world, std::size_t count)
{
    for (int32_t id = world.nextPartId; world.parts.size() < count; ++id) {
        world.parts.push_back(test::partOf(id, kindValue(PartKind::WeatheredPlank), 0, {100.0 + id, 1.0, 100.0}));
        world.nextPartId = id + 1;
    }
}

// Adds empty builds with fresh ids until there are count of them, which uses up room in the build
// list without touching the parts.
void fillBuilds(World& world, std::size_t count)
{
    while (world.assemblies.size() < count) {
        Assembly build;
        build.id = world.nextAssemblyId++;
        world.assemblies.push_back(build);
    }
}

// Sits at the origin of its build with nothing beside it to hang from, so the build holds no
// support of its own.
Part hangingLamp(int32_t id, int32_t assemblyId)
{
    return test::partOf(id, kindValue(PartKind::HangingCampLamp), assemblyId, {});
}

TEST(FellDeadTree, ThreeCountedChopsThenTheFourthFells)
{
    World world = forestWorld();
    const WorldTree tree = deadTreeOf(world, 1.0f, 0.4f);
    std::string message;
    for (int32_t chop = 1; chop <= 3; ++chop) {
        SCOPED_TRACE(chop);
        // Copying the world and changing one entry in the copy shows that a chop touches the
        // tree's damage count and nothing else.
        World expected = world;
        expected.treeDamage[tree.id] = chop;
        // Success must clear the text left over from an earlier call.
        message = "stale";
        ASSERT_TRUE(world.fellDeadTree(tree, message));
        EXPECT_EQ(message, "");
        EXPECT_TRUE(world == expected);
    }

    ASSERT_TRUE(world.fellDeadTree(tree, message)) << message;
    EXPECT_EQ(message, "");
    EXPECT_TRUE(world.isResourceRemoved(tree.id));
    // The damage entry is dropped once the tree is felled, which frees its place in the limited
    // map.
    EXPECT_EQ(world.treeDamage.count(tree.id), 0u);
    ASSERT_EQ(world.parts.size(), 1u);
    const Part& log = world.parts[0];
    EXPECT_EQ(log.kind, logKind());
    EXPECT_EQ(log.size, (Vec3{0.375, 0.375, 3.375}));
    EXPECT_EQ(log.condition, 100.0f);
    EXPECT_EQ(log.parentPartId, 0);
    // The near end of the log lies 0.4 m from the trunk, so its middle is half its length further
    // on: 0.5 * 3.375 + 0.4 = 2.0875 m in the direction of the yaw.
    const Vec3 offset = rotateYawPitchRoll(0.4f, 0.0f, 0.0f, {0.0, 0.0, 0.5 * 3.375 + 0.4});
    const double x = tree.x + offset.x;
    const double z = tree.z + offset.z;
    // The height comes from the terrain under the middle of the log, not under the tree, plus
    // 0.1875, half the log's thickness.
    expectNear(world.partWorldPosition(log), {x, terrainHeight(world.seed, world.generation, x, z) + 0.1875, z},
               1e-5);
    expectNear(world.partVectorToWorld(log, {0.0, 0.0, 1.0}), {std::sin(0.4), 0.0, std::cos(0.4)}, 1e-6);

    // Taken after the felling, to show that another chop at the same tree adds neither damage nor
    // a second log.
    const World before = world;
    EXPECT_FALSE(world.fellDeadTree(tree, message));
    EXPECT_EQ(message, "This dead tree has already been felled.");
    EXPECT_TRUE(world == before);
}

TEST(FellDeadTree, LogLengthFollowsTheTreeScale)
{
    struct Case {
        float scale;
        double length;
    };
    // Lengths stay between 1 m and 4 m: scale 0.2 would give 0.675 in proportion and gets 1.0,
    // scale 2 would give 6.75 and gets 4.0. In between they are whole steps of 0.125 m, so scale
    // 0.5 gives 1.625 and not 1.6875.
    const Case cases[] = {{1.0f, 3.375}, {0.2f, 1.0}, {2.0f, 4.0}, {0.5f, 1.625}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        World world = forestWorld();
        const WorldTree tree = deadTreeOf(world, c.scale, 0.0f);
        // Three chops already counted, so the single call below fells the tree.
        world.treeDamage[tree.id] = 3;
        std::string message;
        ASSERT_TRUE(world.fellDeadTree(tree, message)) << message;
        ASSERT_EQ(world.parts.size(), 1u);
        EXPECT_EQ(world.parts[0].size.z, c.length);
    }
}

TEST(FellDeadTree, RefusesAndChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(World&, WorldTree&)> setup;
        const char* sentence;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The coordinate cases lie just past the limits of 1'000'000 for x and 10'000 for y, or are
    // not finite. The last three cases run out of room at different steps: the first chop needs a
    // damage entry, while the felling chop needs a history entry and a part.
    const Case cases[] = {
        {"already felled", [](World& w, WorldTree& t) { w.removedResources.insert(t.id); },
         "This dead tree has already been felled."},
        {"x not finite", [nan](World&, WorldTree& t) { t.x = nan; }, "Invalid tree."},
        {"x beyond the world", [](World&, WorldTree& t) { t.x = 1'000'000.5; }, "Invalid tree."},
        {"z infinite", [inf](World&, WorldTree& t) { t.z = -inf; }, "Invalid tree."},
        {"y too high", [](World&, WorldTree& t) { t.y = 10'000.5; }, "Invalid tree."},
        {"y not finite", [nan](World&, WorldTree& t) { t.y = nan; }, "Invalid tree."},
        {"scale 0", [](World&, WorldTree& t) { t.scale = 0.0f; }, "Invalid tree."},
        {"scale negative", [](World&, WorldTree& t) { t.scale = -1.0f; }, "Invalid tree."},
        {"scale infinite", [](World&, WorldTree& t) { t.scale = std::numeric_limits<float>::infinity(); },
         "Invalid tree."},
        {"damage map full",
         [](World& w, WorldTree&) {
             // The keys rise with i, so the hint at the end is right each time and filling the map
             // stays fast. The tested tree has no entry, so its first chop would need one more.
             for (uint64_t i = 0; i < maxTreeDamageEntries; ++i) {
                 w.treeDamage.emplace_hint(w.treeDamage.end(), otherTree + 1'000'000 + i, 1);
             }
         },
         "This world cannot record any more tree damage."},
        {"removed history full",
         [](World& w, WorldTree& t) {
             // With three chops counted the next call is the felling one, the step that writes to
             // the removed history.
             w.treeDamage[t.id] = 3;
             for (uint64_t i = 0; i < maxRemovedResources; ++i) {
                 w.removedResources.emplace_hint(w.removedResources.end(), otherTree + 1'000'000 + i);
             }
         },
         "This world cannot record any more felled trees."},
        {"part list full",
         [](World& w, WorldTree& t) {
             w.treeDamage[t.id] = 3;
             fillParts(w, maxParts);
         },
         "Part limit or invalid material."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = forestWorld();
        WorldTree tree = deadTreeOf(world, 1.0f, 0.0f);
        c.setup(world, tree);
        // Taken after the setup, so the comparison covers what fellDeadTree did and not what the
        // case prepared.
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.fellDeadTree(tree, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(FellDeadTree, AFullDamageMapStillCountsChopsOfTreesInIt)
{
    World world = forestWorld();
    const WorldTree tree = deadTreeOf(world, 1.0f, 0.0f);
    // Starts at 1 to leave one place, which the tested tree takes below. The map is then exactly
    // full, but chopping this tree changes an existing entry and needs no new one.
    for (uint64_t i = 1; i < maxTreeDamageEntries; ++i) {
        world.treeDamage.emplace_hint(world.treeDamage.end(), otherTree + 1'000'000 + i, 1);
    }
    world.treeDamage[tree.id] = 2;
    std::string message;
    ASSERT_TRUE(world.fellDeadTree(tree, message)) << message;
    EXPECT_EQ(world.treeDamage[tree.id], 3);
    ASSERT_TRUE(world.fellDeadTree(tree, message)) << message;
    // Felling gives the tree's entry back, so the full map has one free place again.
    EXPECT_EQ(world.treeDamage.size(), maxTreeDamageEntries - 1);
    EXPECT_TRUE(world.isResourceRemoved(tree.id));
}

TEST(FellDeadTree, RechecksLampsHangingNearTheTree)
{
    World world = forestWorld();
    const WorldTree tree = deadTreeOf(world, 1.0f, 0.0f);
    world.treeDamage[tree.id] = 3;
    // Two resting builds, each holding only a lamp in the air: one 2 m behind the tree,
    // one 20 m away.
    for (int32_t id = 1; id <= 2; ++id) {
        Assembly build;
        build.id = id;
        // With yaw 0 the log falls towards +z, so neither lamp is in its way. The near one counts
        // because of its distance from the tree.
        const double dz = id == 1 ? -2.0 : -20.0;
        build.position = {tree.x, tree.y + 1.5, tree.z + dz};
        world.assemblies.push_back(build);
        world.parts.push_back(hangingLamp(id, id));
    }
    // The ids above were given by hand, so the counters must be moved past them before felling
    // creates the log.
    world.nextAssemblyId = 3;
    world.nextPartId = 3;
    std::string message;
    ASSERT_TRUE(world.fellDeadTree(tree, message)) << message;
    // Neither build is held up by anything, but just the one near the tree is looked at again and
    // starts to fall. The far one keeps resting because felling does not recheck it.
    EXPECT_TRUE(world.assemblyById(1)->falling);
    EXPECT_FALSE(world.assemblyById(2)->falling);
}

TEST(ProcessLog, MillsADefaultLog)
{
    struct Case {
        const char* name;
        int32_t product;
        Vec3 size;
        std::size_t pieces;
        Vec3 pieceSize;
    };
    // Worked out in float because the piece sizes are compared exactly. A 0.4 m log is split into
    // equal thirds of about 0.133 m, not into 0.125 m pieces with waste left over.
    const float third = 0.4f / 3.0f;
    const Case cases[] = {
        {"beams", 2, defaultLog, 9, {0.125, 0.125, 4.0}},
        {"boards", 0, defaultLog, 3, {0.375, 0.125, 4.0}},
        {"panel blanks", 3, defaultLog, 3, {0.375, 0.125, 4.0}},
        {"beams of a 0.4 m log", 2, {0.4, 0.4, 3.0}, 9, {third, third, 3.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = stockWorld(logKind(), c.size);
        // A copy, along with the centre and direction taken from it, because the log and its build
        // are gone once processLog succeeds.
        const Part log = world.parts[0];
        const Vec3 centre = world.partWorldPosition(log);
        const Vec3 along = world.partVectorToWorld(log, {0.0, 0.0, 1.0});
        // Offset of the first piece, in the corner with the lowest x and y. A beam from the
        // default log gets -0.1875 + 0.0625 = -0.125 on both axes; a board is as wide as the log,
        // so its x offset is 0 and its y offset -0.125.
        const Vec3 firstOffset = world.partVectorToWorld(
            log, {-c.size.x / 2.0 + c.pieceSize.x / 2.0, -c.size.y / 2.0 + c.pieceSize.y / 2.0, 0.0});
        std::string message = "stale";
        ASSERT_TRUE(world.processLog(stockrig::piece, c.product, message)) << message;
        EXPECT_EQ(message, "");
        ASSERT_EQ(world.parts.size(), c.pieces);
        // The log had id 1 and its id is not used again: nine beams get ids 2 to 10, and the next
        // free one is 11.
        EXPECT_EQ(world.nextPartId, static_cast<int32_t>(2 + c.pieces));
        EXPECT_EQ(world.assemblyById(stockrig::build), nullptr);
        Vec3 sum;
        std::set<int32_t> builds;
        for (std::size_t i = 0; i < c.pieces; ++i) {
            const Part& piece = world.parts[i];
            EXPECT_EQ(piece.id, static_cast<int32_t>(2 + i));
            EXPECT_EQ(piece.kind, c.product);
            EXPECT_EQ(piece.size, c.pieceSize);
            EXPECT_NE(world.assemblyById(piece.assemblyId), nullptr);
            builds.insert(piece.assemblyId);
            expectNear(world.partVectorToWorld(piece, {0.0, 0.0, 1.0}), along, 1e-6);
            sum = sum + world.partWorldPosition(piece);
        }
        // Each piece is a build of its own, and together they fill the log.
        EXPECT_EQ(builds.size(), c.pieces);
        EXPECT_EQ(world.assemblies.size(), c.pieces);
        // The mean of the piece centres must be the log's centre, which would fail if the pieces
        // were shifted to one side.
        expectNear(sum * (1.0 / static_cast<double>(c.pieces)), centre, 1e-5);
        expectNear(world.partWorldPosition(world.parts[0]), centre + firstOffset, 1e-5);
    }
}

TEST(ProcessLog, RefusesAndChangesNothing)
{
    struct Case {
        const char* name;
        Vec3 size;
        std::function<void(World&)> setup;
        int32_t partId;
        int32_t product;
        const char* sentence;
    };
    const auto none = [](World&) {};
    const char* select = "Select a felled log to process.";
    const char* products = "Logs can be sawn into boards, beams, or panel blanks.";
    const char* section = "This log cannot yield a full grid-sized section.";
    const char* room = "No room for the processed material.";
    // Nine beams replace one log, so maxParts - 7 parts would become maxParts + 1. For builds the
    // log's own is not counted as freed: maxAssemblies - 8 plus nine is one too many. The section
    // cases are longer than 4 m, or narrower or thinner than 0.125 m.
    const Case cases[] = {
        {"no such part", defaultLog, none, 9, 2, select},
        {"a plank", defaultLog, [](World& w) { w.parts[0].kind = kindValue(PartKind::WeatheredPlank); }, 1, 2, select},
        {"product 1", defaultLog, none, 1, 1, products},
        {"product 4", defaultLog, none, 1, 4, products},
        {"product -1", defaultLog, none, 1, -1, products},
        {"carries a part",
         defaultLog,
         [](World& w) {
             // The child's parent is the log itself, so cutting the log would leave the child
             // attached to a part that no longer exists.
             Part child = test::partOf(2, kindValue(PartKind::WeatheredPlank), stockrig::build, {0.0, 0.5, 0.0});
             child.parentPartId = stockrig::piece;
             w.parts.push_back(child);
             w.nextPartId = 3;
         },
         1, 2, "Remove attachments from this piece before cutting it."},
        {"in a hitched trailer", defaultLog, [](World& w) { w.assemblies[0].hitched = true; }, 1, 2,
         "Disconnect the towing joints before processing these parts."},
        {"4.5 m long", {0.375, 0.375, 4.5}, none, 1, 2, section},
        {"0.12 m wide", {0.12, 0.375, 4.0}, none, 1, 0, section},
        {"0.12 m thick", {0.375, 0.12, 4.0}, none, 1, 0, section},
        {"parts over the limit", defaultLog, [](World& w) { fillParts(w, maxParts - 7); }, 1, 2, room},
        {"builds over the limit", defaultLog, [](World& w) { fillBuilds(w, maxAssemblies - 8); }, 1, 2, room},
        {"part ids run out", defaultLog, [](World& w) { w.nextPartId = maxRecordId + 1 - 9; }, 1, 2, room},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = stockWorld(logKind(), c.size);
        c.setup(world);
        // Set after the case's own changes, so that any difference found later comes from
        // processLog.
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.processLog(c.partId, c.product, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(ProcessLog, FillsTheListsExactlyToTheirLimits)
{
    struct Case {
        const char* name;
        std::function<void(World&)> setup;
    };
    // One step below the refused cases in parts, builds and ids. The part list ends exactly full:
    // maxParts - 8, less the log, plus nine beams. With builds, maxAssemblies - 9 leaves room for
    // nine new ones while the log's build still exists. Nine ids from maxRecordId - 9 leave
    // nextPartId at maxRecordId.
    const Case cases[] = {
        {"parts", [](World& w) { fillParts(w, maxParts - 8); }},
        {"builds", [](World& w) { fillBuilds(w, maxAssemblies - 9); }},
        {"part ids", [](World& w) { w.nextPartId = maxRecordId - 9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = stockWorld(logKind(), defaultLog);
        c.setup(world);
        std::string message;
        ASSERT_TRUE(world.processLog(stockrig::piece, 2, message)) << message;
        EXPECT_LE(world.parts.size(), maxParts);
        EXPECT_LE(world.assemblies.size(), maxAssemblies);
        EXPECT_LE(world.nextPartId, maxRecordId + 1);
    }
}

}  // namespace
}  // namespace korvale
