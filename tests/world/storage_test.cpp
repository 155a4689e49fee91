/*
 * Checks container sizing, placement, renaming, name rules and whole-world validation against
 * exact counts and exact message sentences. Where a case breaks two rules at once, the expected
 * sentence fixes which check runs first, so reordering checks in the tested code breaks these
 * tests. The table-driven refusal tests for adding and renaming copy the world just before the
 * call and compare it afterwards, which shows that a failed call leaves nothing behind, not even a
 * used id. The validation tests edit containers directly, past the rules of addStorage, and expect
 * the first broken rule to be the one reported.
 */
#include "world/storage.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "world/world.h"

namespace korvale {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

// Gives the far corner only; paired with an empty Vec3 as the other corner it spans a box of that
// edge from the origin.
Vec3 cube(double edge)
{
    return {edge, edge, edge};
}

TEST(StorageRegionCells, CountsEighthMetreUnits)
{
    struct Case { const char* name; Vec3 a; Vec3 b; int32_t cells; };
    // A cell is eight units, a unit being a cube of 0.125 m. The 1.5 m cube is 12 units per axis,
    // so 12 * 12 * 12 / 8 = 216 cells; 3 m is the longest edge allowed, 24 units, giving 13824 / 8
    // = 1728. A box of 3.1 m would be 24.8 units. Unusable boxes yield 0 instead of an error, so
    // callers can treat 0 as a refusal.
    const Case cases[] = {
        {"1.5 m cube", {}, cube(1.5), 216},
        {"3 m cube", {}, cube(3.0), 1728},
        {"0.25 m cube", {}, cube(0.25), 1},
        {"corners in any order", {1.0, 2.0, 3.0}, {0.5, 1.5, 2.5}, 8},
        {"0.125 m cube is under eight units", {}, cube(0.125), 0},
        {"0.125 x 0.25 x 0.25 is four units", {}, {0.125, 0.25, 0.25}, 0},
        {"3.1 m is too long", {}, {3.1, 1.0, 1.0}, 0},
        {"flat box", {}, {1.0, 0.0, 1.0}, 0},
        {"not finite", {nan, 0.0, 0.0}, cube(1.0), 0},
        {"beyond the world", {1000000.5, 0.0, 0.0}, {1000001.0, 0.5, 0.5}, 0},
        {"above the height bound", {0.0, 10000.0, 0.0}, {0.5, 10000.5, 0.5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(storageRegionCells(c.a, c.b), c.cells);
    }
}

TEST(AddStorage, AppendsAShapedEmptyRegion)
{
    World world;
    // A counter away from its starting value shows that the id is taken from it: the region gets 7
    // and the counter moves on to 8.
    world.nextStorageId = 7;
    std::string message = "stale";
    // The larger corner is passed first, so the corner checks below also prove that the two are
    // sorted per axis before being stored.
    ASSERT_TRUE(world.addStorage(false, message, 0, 0.5f, 0.0f, 0.0f, {2.0, 1.5, 2.0}, {0.5, 0.0, 0.5}));
    // Success has to clear the message, or a caller would show the sentence of an earlier failure.
    EXPECT_EQ(message, "");
    ASSERT_EQ(world.storages.size(), 1u);
    const Storage& storage = world.storages.back();
    EXPECT_EQ(storage.id, 7);
    EXPECT_EQ(world.nextStorageId, 8);
    EXPECT_EQ(storage.minCorner, (Vec3{0.5, 0.0, 0.5}));
    EXPECT_EQ(storage.maxCorner, (Vec3{2.0, 1.5, 2.0}));
    // The 216 cells of a 1.5 m cube are laid out as a grid 12 wide and 18 high, 12 * 18 = 216.
    EXPECT_EQ(storage.contents.width, 12);
    EXPECT_EQ(storage.contents.height, 18);
    EXPECT_EQ(storage.contents.cellCount, 216);
    EXPECT_TRUE(storage.contents.entries.empty());
    EXPECT_EQ(storage.condition, 100.0f);
    EXPECT_TRUE(storage.pivotsWithParent);
    EXPECT_EQ(storage.yaw, 0.5f);
}

TEST(AddStorage, RefusesAndChangesNothing)
{
    // The first two case fields after the name choose the carrier: the jeep flag, or a build id
    // where 0 means no build.
    struct Case {
        const char* name;
        bool onJeep;
        int32_t assemblyId;
        float yaw;
        Vec3 a, b;
        const char* sentence;
    };
    // The limits in the sentence agree with the cell rule: 24 units per axis at most, and 24 * 24
    // * 24 / 8 = 1728 cells.
    const char* const sizeSentence
        = "Small hardware needs 1 to 24 grid units per axis and at least 8 units of volume (up to 1728 cells).";
    const float nanf = std::numeric_limits<float>::quiet_NaN();
    // The last case starts at x = 5.498 while the chest already placed ends at 5.5, so 2 mm of
    // shared depth is enough to refuse. The second case breaks the size rule and names an unknown
    // build, and must report the size.
    const Case cases[] = {
        {"too small", false, 0, 0.0f, {}, cube(0.125), sizeSentence},
        {"too small comes before a bad build", false, 99, 0.0f, {}, cube(0.125), sizeSentence},
        {"unknown build", false, 99, 0.0f, {}, cube(0.5), "Storage assembly is missing or invalid."},
        {"negative build", false, -1, 0.0f, {}, cube(0.5), "Storage assembly is missing or invalid."},
        {"build and jeep at once", true, 1, 0.0f, {}, cube(0.5), "Storage assembly is missing or invalid."},
        {"far from the jeep", true, 0, 0.0f, {20.0, 0.0, 0.0}, {20.5, 0.5, 0.5},
         "Vehicle storage is too far from the chassis."},
        {"rotation not finite", false, 0, nanf, {}, cube(0.5), "Storage rotation is invalid."},
        {"overlaps the chest", false, 0, 0.0f, {5.498, 0.0, 5.0}, {6.0, 0.5, 5.5},
         "This storage region overlaps another container."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        int32_t build = 0;
        std::string message;
        // The build exists so that the cases with a bad build id fail in a world that does have
        // one, and the chest below is what the overlap case runs into.
        ASSERT_TRUE(createAssembly(world, build, message, {30.0, 0.0, 30.0}));
        ASSERT_TRUE(world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, {5.0, 0.0, 5.0}, {5.5, 0.5, 5.5}));
        // Copied after the setup and before the refused call, so a difference can only come from
        // that call.
        const World before = world;
        message = "stale";
        EXPECT_FALSE(world.addStorage(c.onJeep, message, c.assemblyId, c.yaw, 0.0f, 0.0f, c.a, c.b));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

// Chests are compared only with chests on the same carrier. The first box fills 0 to 0.5 on the
// ground, and the final, turned one spans 0.1 to 0.4 inside it, so it is refused although the two
// are not parallel.
TEST(AddStorage, OverlapIsJudgedWithinOneCarrier)
{
    World world;
    int32_t build = 0;
    std::string message;
    ASSERT_TRUE(createAssembly(world, build, message, {0.0, 0.0, 0.0}));
    // Touching faces are no overlap.
    ASSERT_TRUE(world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, {0.0, 0.0, 0.0}, cube(0.5)));
    EXPECT_TRUE(world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, {0.5, 0.0, 0.0}, {1.0, 0.5, 0.5}));
    // The same box on the build at the world origin is another carrier's business.
    EXPECT_TRUE(world.addStorage(false, message, build, 0.0f, 0.0f, 0.0f, {0.0, 0.0, 0.0}, cube(0.5)));
    // Far from the jeep is fine for a build.
    EXPECT_TRUE(world.addStorage(false, message, build, 0.0f, 0.0f, 0.0f, {20.0, 0.0, 0.0}, {20.5, 0.5, 0.5}));
    // A region turned a quarter about its centre still covers its own footprint.
    EXPECT_FALSE(world.addStorage(false, message, 0, 0.7854f, 0.0f, 0.0f, {0.1, 0.0, 0.1}, {0.4, 0.5, 0.4}));
}

TEST(AddStorage, StopsAtTheContainerLimit)
{
    World world;
    std::string message;
    // The fillers are pushed straight into the vector, so the size and overlap rules of addStorage
    // are not applied to them. They still take ids from the counter, which keeps the ids distinct.
    Storage filler;
    for (int32_t i = 0; i < 2048; ++i) {
        filler.id = world.nextStorageId++;
        world.storages.push_back(filler);
    }
    const World before = world;
    // The box lies at x = 100, and the same call succeeds below once there is room, so the count
    // is the only reason for this refusal.
    EXPECT_FALSE(world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, {100.0, 0.0, 0.0}, {100.5, 0.5, 0.5}));
    EXPECT_EQ(message, "This world has reached its container limit.");
    EXPECT_TRUE(world == before);

    // With 2047 left, one more is accepted: 2048 is the largest permitted count, not the first
    // forbidden one.
    world.storages.pop_back();
    EXPECT_TRUE(world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, {100.0, 0.0, 0.0}, {100.5, 0.5, 0.5}));

    World spent;
    // This world is empty, but its id counter has run out. That is reported with the same sentence
    // as a full world.
    spent.nextStorageId = 1'000'000'000;
    EXPECT_FALSE(spent.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, {}, cube(0.5)));
    EXPECT_EQ(message, "This world has reached its container limit.");
}

TEST(ContainerName, AcceptsPrintableUtf8Only)
{
    struct Case { const char* name; std::string text; bool valid; };
    // Length is counted in bytes, with 48 the last accepted. Being well-formed UTF-8 is not
    // enough, since control characters, line separators and direction marks are refused too. Some
    // literals are split in two because a hex escape swallows any hex digits that follow it:
    // without the break, the letter c after an escape would become part of the byte.
    const Case cases[] = {
        {"empty", "", true},
        {"plain", "Tools & spares", true},
        {"48 bytes", std::string(48, 'a'), true},
        {"49 bytes", std::string(49, 'a'), false},
        {"two-byte letters", "K\xC3\xBC" "che", true},
        {"three-byte letter", "\xE2\x82\xAC" "5", true},
        {"four-byte symbol", "\xF0\x9F\x94\xA7", true},
        {"tab", "a\tb", false},
        {"line feed", "a\nb", false},
        {"delete", "a\x7F", false},
        {"C1 control", "a\xC2\x85", false},
        {"lone continuation byte", "\x80", false},
        {"truncated sequence", "\xE2\x82", false},
        {"overlong two-byte lead", "\xC0\xAF", false},
        {"overlong three-byte form", "\xE0\x80\xAF", false},
        {"overlong four-byte form", "\xF0\x80\x80\xAF", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead byte F5", "\xF5\x80\x80\x80", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"line separator", "\xE2\x80\xA8", false},
        {"right-to-left override", "abc\xE2\x80\xAE" "def", false},
        {"isolate", "\xE2\x81\xA6", false},
        {"bad continuation", "\xC3\x28", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidContainerName(c.text), c.valid);
    }
}

TEST(RenameStorage, TrimsSpacesAndFallsBackToTheDefaultLabel)
{
    World world;
    // The first region takes this value as its id, and the default label is built from the id.
    world.nextStorageId = 12;
    std::string message;
    ASSERT_TRUE(world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, {}, cube(0.5)));
    EXPECT_EQ(storageDisplayName(world.storages[0]), "Storage #12");

    // Only the outer spaces go; the double space between the words is kept.
    ASSERT_TRUE(world.renameStorage(12, "  Fuel  cans ", message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(world.storages[0].name, "Fuel  cans");
    EXPECT_EQ(storageDisplayName(world.storages[0]), "Fuel  cans");

    // A name of spaces alone is accepted and stored as empty. The label is worked out when asked
    // for, so the default text is never written into the name field.
    ASSERT_TRUE(world.renameStorage(12, "  ", message));
    EXPECT_EQ(world.storages[0].name, "");
    EXPECT_EQ(storageDisplayName(world.storages[0]), "Storage #12");
}

TEST(RenameStorage, RefusesAndChangesNothing)
{
    struct Case { const char* name; int32_t id; std::string text; const char* sentence; };
    const char* const nameSentence = "Use a printable container name of at most 48 UTF-8 bytes.";
    // The leading space and 48 letters make 49 bytes and are refused, although the trimmed text
    // would fit. The tab with id 5 breaks both rules and must report the name.
    const Case cases[] = {
        {"49 letters", 1, std::string(49, 'x'), nameSentence},
        {"tab", 1, "a\tb", nameSentence},
        {"bidi override", 1, "\xE2\x80\xAE" "x", nameSentence},
        // 48 bytes of text plus surrounding spaces is judged before trimming.
        {"too long before trimming", 1, " " + std::string(48, 'y'), nameSentence},
        {"name is checked before the id", 5, "a\tb", nameSentence},
        {"unknown id", 5, "Crate", "That storage no longer exists."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        std::string message;
        ASSERT_TRUE(world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, {}, cube(0.5)));
        // A real name is set first, so a refusal that cleared or overwrote it would show up in the
        // comparison.
        ASSERT_TRUE(world.renameStorage(1, "Old", message));
        const World before = world;
        message = "stale";
        EXPECT_FALSE(world.renameStorage(c.id, c.text, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

// A chest on the ground, one on the jeep hanging from a jeep part, and one on a build.
World containerWorld()
{
    // The cases below address the chests by index: 0 on the ground, 1 on the jeep, 2 on the build.
    // The order of the addStorage calls must therefore stay as it is. EXPECT is used because the
    // ASSERT macros cannot appear in a function that returns a value.
    World world;
    std::string message;
    int32_t build = 0;
    EXPECT_TRUE(createAssembly(world, build, message, {50.0, 0.0, 50.0}));
    // One case below refers to this part by the literal id 1, so it should remain the first part
    // made here.
    Part hook;
    hook.id = world.nextPartId++;
    hook.onJeep = true;
    world.parts.push_back(hook);
    EXPECT_TRUE(world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, {0.0, 0.0, 0.0}, {0.5, 0.5, 0.5}));
    EXPECT_TRUE(world.addStorage(true, message, 0, 0.0f, 0.0f, 0.0f, {0.0, 1.0, 0.0}, {0.5, 1.5, 0.5}));
    // addStorage takes no parent argument, so the link is set afterwards. Chest and part are both
    // on the jeep, as the parent rule demands.
    world.storages[1].parentPartId = hook.id;
    EXPECT_TRUE(world.addStorage(false, message, build, 0.0f, 0.0f, 0.0f, {0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}));
    // Gives chest 0 an entry for the broken contents case to spoil; without it, entries[0] would
    // not exist.
    ItemRecord food;
    food.kind = kindValue(ItemKind::CannedFood);
    food.count = 2;
    EXPECT_TRUE(world.storages[0].contents.addItems(food));
    return world;
}

TEST(ValidateContainers, ReportsTheFirstBrokenRuleInOrder)
{
    using Change = void (*)(World&);
    // The change is a plain function pointer, so the lambdas in the table must not capture
    // anything.
    struct Case { const char* name; Change change; const char* sentence; };
    // The rows follow the order of the checks, and rows with two faults pin that order. Copies
    // made by the resize also repeat an id, yet the count is reported. Chest 0 is 4 units per
    // axis, 64 / 8 = 8 cells, so a grid for 9 exceeds it. An edge of 0.1 m is less than one unit
    // and measures 0 cells.
    const Case cases[] = {
        {"too many regions", [](World& w) { w.storages.resize(2049, w.storages[0]); },
         "Container identifiers or count are invalid."},
        {"counter spent", [](World& w) { w.nextStorageId = 1'000'000'000; }, "Container identifiers or count are invalid."},
        {"name with a tab", [](World& w) { w.storages[0].name = "a\tb"; }, "Container name is invalid."},
        {"name before condition", [](World& w) { w.storages[0].name = "a\tb"; w.storages[0].condition = -1.0f; },
         "Container name is invalid."},
        {"condition not a number", [](World& w) { w.storages[0].condition = std::nanf(""); },
         "Chest hardware condition is invalid."},
        {"condition above 100", [](World& w) { w.storages[0].condition = 100.5f; }, "Chest hardware condition is invalid."},
        {"negative parent", [](World& w) { w.storages[0].parentPartId = -1; },
         "Container parent is missing or belongs to another assembly."},
        {"missing parent", [](World& w) { w.storages[0].parentPartId = 99; },
         "Container parent is missing or belongs to another assembly."},
        {"parent on the jeep, region not", [](World& w) { w.storages[0].parentPartId = 1; },
         "Container parent is missing or belongs to another assembly."},
        {"parent before id", [](World& w) { w.storages[0].parentPartId = 99; w.storages[0].id = 0; },
         "Container parent is missing or belongs to another assembly."},
        {"id 0", [](World& w) { w.storages[0].id = 0; }, "Container bounds or identifiers are invalid."},
        {"id at the counter", [](World& w) { w.storages[0].id = w.nextStorageId; },
         "Container bounds or identifiers are invalid."},
        {"repeated id", [](World& w) { w.storages[2].id = w.storages[0].id; }, "Container bounds or identifiers are invalid."},
        {"corner not finite", [](World& w) { w.storages[0].minCorner.y = std::nan(""); },
         "Container bounds or identifiers are invalid."},
        {"corner beyond the world", [](World& w) { w.storages[0].maxCorner.x = 1000000.5; },
         "Container bounds or identifiers are invalid."},
        {"unknown build", [](World& w) { w.storages[2].assemblyId = 9; }, "Container attachment or orientation is invalid."},
        {"build and jeep", [](World& w) { w.storages[2].onJeep = true; }, "Container attachment or orientation is invalid."},
        {"yaw too large", [](World& w) { w.storages[0].yaw = 100001.0f; }, "Container attachment or orientation is invalid."},
        {"far from the jeep", [](World& w) { w.storages[1].maxCorner.z = 20.5; },
         "Vehicle container is outside mounting bounds."},
        {"more cells than the box", [](World& w) { w.storages[0].contents = gridShapeForCells(9); },
         "Container storage exceeds its measured volume."},
        {"region too small", [](World& w) { w.storages[0].maxCorner = {0.1, 0.5, 0.5}; },
         "Container storage exceeds its measured volume."},
        {"broken contents", [](World& w) { w.storages[0].contents.entries[0].item.count = 99; },
         "Container storage exceeds its measured volume."},
        {"grid of another shape", [](World& w) { w.storages[2].contents.width = 12; w.storages[2].contents.height = 6; },
         "Container storage dimensions are invalid."},
        {"overlap by 2 mm", [](World& w) {
             // Moves the build chest to the ground, where its near face at 0.498 lies 2 mm inside
             // chest 0, which ends at 0.5. Its edges stay 1 m long, so its grid still fits and the
             // overlap is the first rule broken.
             w.storages[2].assemblyId = 0;
             w.storages[2].minCorner = {0.498, 0.0, 0.0};
             w.storages[2].maxCorner = {1.498, 1.0, 1.0};
         },
         "Container storage regions overlap."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = containerWorld();
        std::string message;
        // The unchanged world has to pass, otherwise the failure below could not be put down to
        // the change.
        ASSERT_TRUE(validateWorldContainers(world, message)) << message;
        c.change(world);
        EXPECT_FALSE(validateWorldContainers(world, message));
        EXPECT_EQ(message, c.sentence);
    }
}

TEST(ValidateContainers, AcceptsRegionsThatOnlyTouchOrTurnDifferently)
{
    World world = containerWorld();
    world.storages[2].assemblyId = 0;
    world.storages[2].minCorner = {0.5, 0.0, 0.0};  // shares a face with the first chest
    world.storages[2].maxCorner = {1.5, 1.0, 1.0};
    std::string message = "stale";
    EXPECT_TRUE(validateWorldContainers(world, message)) << message;
    EXPECT_EQ(message, "");
    // This is the same 2 mm overlap that is refused in the table above; only the yaw set below
    // makes it acceptable.
    world.storages[2].minCorner.x = 0.498;
    world.storages[2].maxCorner.x = 1.498;
    world.storages[2].yaw = 0.5f;  // turned regions are not compared as boxes
    EXPECT_TRUE(validateWorldContainers(world, message)) << message;
}

TEST(ValidateContainers, NamesTheFirstContainerThatOverlapsAnEarlierOne)
{
    // Containers 1 and 2 overlap, and so do 0 and 3; along x the second pair comes first.
    World world;
    // Near and far x of four chests, in index order. Chests 1 and 2 share 5.5 to 6, and chests 0
    // and 3 share 0.5 to 1.
    const double spans[][2] = {{0.0, 1.0}, {5.0, 6.0}, {5.5, 6.5}, {0.5, 1.5}};
    for (const auto& span : spans) {
        Storage chest;
        chest.id = world.nextStorageId++;
        chest.minCorner = {span[0], 0.0, 0.0};
        chest.maxCorner = {span[1], 0.5, 0.5};
        // The grid must match the measured box, here 8 * 4 * 4 / 8 = 16 cells, or the volume rule
        // would answer before the overlap rule is reached.
        chest.contents = gridShapeForCells(storageRegionCells(chest.minCorner, chest.maxCorner));
        world.storages.push_back(chest);
    }
    world.storages[3].name = "\x01";  // a later failure of container 3's own checks
    std::string message;
    // Containers are finished one at a time: chest 2 fails on its overlap with chest 1 before the
    // bad name of chest 3 is looked at.
    EXPECT_FALSE(validateWorldContainers(world, message));
    EXPECT_EQ(message, "Container storage regions overlap.");

    world.storages[2].name = "\x01";  // its own checks come before its overlap
    EXPECT_FALSE(validateWorldContainers(world, message));
    EXPECT_EQ(message, "Container name is invalid.");

    world.storages[2].name.clear();
    // The roll takes chest 2 out of the box comparison, so validation gets as far as chest 3 and
    // stops at its name.
    world.storages[2].roll = 0.25f;  // now only container 3 overlaps an earlier one
    EXPECT_FALSE(validateWorldContainers(world, message));
    EXPECT_EQ(message, "Container name is invalid.");
    // With the name mended, the overlap of chest 3 with chest 0 is what remains.
    world.storages[3].name.clear();
    EXPECT_FALSE(validateWorldContainers(world, message));
    EXPECT_EQ(message, "Container storage regions overlap.");
    world.storages[3].minCorner.x = 1.0;  // touching container 0
    world.storages[3].maxCorner.x = 2.0;
    EXPECT_TRUE(validateWorldContainers(world, message)) << message;
}

}  // namespace
}  // namespace korvale
