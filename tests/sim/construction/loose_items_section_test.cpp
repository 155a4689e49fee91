/*
 * Checks the saved text of loose-item physics and the validation behind it. mixedWorld builds a
 * sample, written turns it into text, and readBack must restore a copy stripped by physicsCleared
 * until it equals the sample. Reading fills in items and builds that are already in the World.
 * Damaged text is made by editing good text, and a refused read must leave the World as it was.
 * The last test breaks one item at a time and calls validateLooseItems without any text.
 */
#include "sim/construction/loose_items_section.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "save/number_text.h"
#include "sim/construction/loose_item.h"
#include "world/world.h"
#include "tests/support/loose_worlds.h"

namespace korvale {
namespace {

std::string written(const World& world)
{
    detail::WorldTextOutput out;
    // Seventeen significant digits bring a double back from decimal text unchanged; with fewer,
    // the 1.0 / 3.0 in mixedWorld would return slightly off and the exact World comparisons would
    // fail.
    out.precision(17);
    writeLooseItemSections(out, world);
    return out.str();
}

// Reads text that starts with the word "loose_physics", as the save reader hands it over.
bool readBack(const std::string& text, World& world, std::string& message)
{
    detail::WorldTextInput in(text.data(), text.size());
    std::string word;
    // The reader takes over after the section word, so this consumes it first. A different word
    // returns false and leaves message untouched.
    if (!(in >> word) || word != "loose_physics") {
        return false;
    }
    return readLooseItemSections(in, world, message);
}

// The bus world with a can riding on the floor, one in the air and one resting beside;
// the bus is falling and the second build is not.
World mixedWorld()
{
    World world = busCargoWorld();
    LooseItem riding = restingItem(world, 4, looserig::cannedFood, 0.0, 0.0);
    riding.position = aboveBusFloor(world, 0.05);
    riding.yaw = 0.3f;
    world.looseItems.push_back(riding);
    // Attached after the push, because the call must change the element stored in the World and
    // not the local copy.
    world.attachLooseItemToPart(world.looseItems.back(), busrig2::floorPanel);
    LooseItem flying = restingItem(world, 7, looserig::dryWood, 22.0, 20.0);
    flying.resting = false;
    flying.restTimer = 0.3f;
    flying.position.y += 1.0;
    flying.velocity = {0.1, -2.5, 1.0 / 3.0};
    flying.angularVelocity = {0.1f, 0.07f, -0.08f};
    flying.yaw = 1.0f / 3.0f;
    flying.pitch = -0.2f;
    flying.roll = 2.5f;
    flying.cargoCandidate = true;
    world.looseItems.push_back(flying);
    world.looseItems.push_back(restingItem(world, 9, looserig::cannedFood, 23.0, 20.0));
    world.nextLooseItemId = 10;
    world.assemblies[0].falling = true;
    Assembly second;
    second.id = 5;
    world.assemblies.push_back(second);
    world.nextAssemblyId = 6;
    return world;
}

// The World as the general sections leave it: items and builds present, physics default.
World physicsCleared(const World& world)
{
    // Only id, position and item survive. Yaw, velocity, carrier and the rest must come from the
    // text, so a field the reader skipped shows up when the Worlds are compared.
    World cleared = world;
    for (LooseItem& item : cleared.looseItems) {
        LooseItem bare;
        bare.id = item.id;
        bare.position = item.position;
        bare.item = item.item;
        item = bare;
    }
    for (Assembly& build : cleared.assemblies) {
        build.falling = false;
    }
    return cleared;
}

TEST(LooseItemSections, WritesBothHeadersAndRecords)
{
    World empty = looseGroundWorld();
    EXPECT_EQ(written(empty), "loose_physics 2 0\nloose_builds 0\n");
    World read = empty;
    std::string message = "stale";
    EXPECT_TRUE(readBack(written(empty), read, message));
    EXPECT_EQ(message, "");
    EXPECT_TRUE(read == empty);

    const std::string text = written(mixedWorld());
    // Searching backwards from position 0 can only match at the start, so this is a starts-with
    // check: version 2, three records, item 4 first.
    EXPECT_EQ(text.rfind("loose_physics 2 3\n4 ", 0), 0u) << text;
    EXPECT_NE(text.find("\nloose_builds 2\n1 1\n5 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 0 0.30000001192092896 0 "), std::string::npos) << text;  // resting, timer, carrier
}

TEST(LooseItemSections, RoundTripInAnyOrderAndUnderAnotherLocale)
{
    const World original = mixedWorld();
    const std::string text = written(original);

    World world = physicsCleared(original);
    std::string message;
    ASSERT_TRUE(readBack(text, world, message)) << message;
    EXPECT_TRUE(world == original);

    // Records reversed within each section.
    std::istringstream lines(text);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) {
        all.push_back(line);
    }
    ASSERT_EQ(all.size(), 7u);
    const std::string reversed = all[0] + "\n" + all[3] + "\n" + all[2] + "\n" + all[1] + "\n" + all[4] + "\n" +
                                 all[6] + "\n" + all[5] + "\n";
    world = physicsCleared(original);
    ASSERT_TRUE(readBack(reversed, world, message)) << message;
    EXPECT_TRUE(world == original);

    // Kept so that the global locale can be put back. If the named locale is missing, its
    // constructor throws before global is called, so the skip has nothing to undo.
    const std::locale previous = std::locale();
    try {
        std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // German uses a decimal comma, so a number formatted through the locale would turn 0.5 into
    // 0,5. The text must equal the one written before the switch.
    const std::string german = written(original);
    world = physicsCleared(original);
    const bool ok = readBack(german, world, message);
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(german, text);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(world == original);
}

// Replaces the first occurrence of from in text by to.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    // A pattern that does not occur fails the test here, so a case cannot quietly run on undamaged
    // text. ASSERT would need a function returning void.
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(LooseItemSections, RefusesDamageAndChangesNothing)
{
    const World original = mixedWorld();
    const std::string text = written(original);
    // The match begins at the newline before the record, so adding 1 gives the first character of
    // record 7.
    const std::size_t record2 = text.find("\n7 ") + 1;
    const std::string line2 = text.substr(record2, text.find('\n', record2) - record2);
    // Record 7 with its resting and cargo fields replaced.
    const auto record7 = [&](const std::string& resting, const std::string& cargo) {
        std::istringstream fields(line2);
        std::vector<std::string> f;
        for (std::string w; fields >> w;) {
            f.push_back(w);
        }
        // Fields count from 0 with the id first: 10 is the resting flag and 19, the last, the
        // cargo flag. The good record has 0 and 1 there.
        f[10] = resting;
        f[19] = cargo;
        std::string out;
        for (const std::string& w : f) {
            out += (out.empty() ? "" : " ") + w;
        }
        return replaced(text, line2, out);
    };
    struct Case {
        const char* name;
        std::string text;
        const char* sentence;
    };
    // A wrong word, version or count is called incomplete; a bad flag or a record cut after eight
    // characters is malformed. The count cases claim 2 items where there are 3, and 3 builds where
    // there are 2. Repeated or unknown ids and a build flag of 2 are refused with an empty
    // sentence. The last case parses, but an item cannot rest and be a cargo candidate at once, so
    // it gets the sentence of validateLooseItems.
    const Case cases[] = {
        {"no header numbers", "loose_physics x\n", "Loose-item physics is incomplete."},
        {"version 3", replaced(text, "loose_physics 2", "loose_physics 3"), "Loose-item physics is incomplete."},
        {"version 1 from this revision", replaced(text, "loose_physics 2", "loose_physics 1"),
         "Loose-item physics is incomplete."},
        {"count", replaced(text, "loose_physics 2 3", "loose_physics 2 2"), "Loose-item physics is incomplete."},
        {"resting 2", record7("2", "1"), "Malformed loose-item physics."},
        {"cut short", text.substr(0, record2 + 8), "Malformed loose-item physics."},
        {"cargo 2", record7("0", "2"), "Malformed cargo loading state."},
        {"builds word", replaced(text, "loose_builds", "loose_build"), "Loose build records are incomplete."},
        {"builds count", replaced(text, "loose_builds 2", "loose_builds 3"), "Loose build records are incomplete."},
        {"repeated item record", replaced(text, "\n7 ", "\n4 "), ""},
        {"unknown item", replaced(text, "\n7 ", "\n8 "), ""},
        {"repeated build", replaced(text, "\n5 0\n", "\n1 0\n"), ""},
        {"unknown build", replaced(text, "\n5 0\n", "\n6 0\n"), ""},
        {"build flag 2", replaced(text, "\n5 0\n", "\n5 2\n"), ""},
        {"resting candidate", record7("1", "1"), "Invalid loose-item physics or cargo attachment."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = physicsCleared(original);
        const World before = world;
        std::string message = "stale";
        EXPECT_FALSE(readBack(c.text, world, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(LooseItemSections, VersionOneOnlyFromLegacySaves)
{
    World original = mixedWorld();
    for (LooseItem& item : original.looseItems) {
        // Version 1 has no place for this flag, so the expected World must hold false for the
        // comparison to succeed.
        item.cargoCandidate = false;
    }
    // Version 1 lines: the cargo field dropped from every record.
    std::istringstream lines(written(original));
    std::string text;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("loose_physics", 0) == 0) {
            line = replaced(line, " 2 ", " 1 ");
        } else if (std::count(line.begin(), line.end(), ' ') == 19) {
            // Only item records have 19 spaces, that is 20 fields; build lines pass through
            // unchanged. Cutting at the last space drops the cargo field.
            line = line.substr(0, line.rfind(' '));
        }
        text += line + "\n";
    }
    struct Case {
        int32_t revision;
        const char* version;
        bool accepted;
    };
    // Acceptance needs both the revision and the version, and the accepted versions are not one
    // span: at revision 8, 0.7.5 and 0.7.33 pass while 0.7.9 to 0.7.32 and 0.7.43 are refused.
    const Case cases[] = {{8, "0.7.5", true},  {9, "0.7.5", false},  {8, "0.7.9", false},
                          {8, "0.7.20", false}, {8, "0.7.32", false}, {8, "0.7.33", true},
                          {8, "0.7.43", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " revision " + std::to_string(c.revision));
        World expected = original;
        // The text names neither revision nor game version. The reader finds them in the World it
        // is given, so they are set before physicsCleared copies it.
        expected.saveRevision = c.revision;
        expected.gameVersion = c.version;
        World world = physicsCleared(expected);
        world.looseItems[1].cargoCandidate = true;  // not carried by version 1: reads as false
        std::string message;
        EXPECT_EQ(readBack(text, world, message), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(world == expected);
        } else {
            EXPECT_EQ(message, "Loose-item physics is incomplete.");
        }
    }
}

TEST(ValidateLooseItems, RefusesBrokenPhysics)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(LooseItem&)> damage;
    };
    const Case cases[] = {
        {"101 m/s", [](LooseItem& i) { i.velocity = {0.0, -101.0, 0.0}; }},
        {"spin 20.01", [](LooseItem& i) { i.angularVelocity = {20.01, 0.0, 0.0}; }},
        {"rest timer 10.5", [](LooseItem& i) { i.restTimer = 10.5f; }},
        {"rest timer negative", [](LooseItem& i) { i.restTimer = -0.1f; }},
        {"candidate with a carrier",
         [](LooseItem& i) {
             i.cargoCandidate = true;
             i.carrierPartId = busrig2::floorPanel;
         }},
        {"resting candidate",
         [](LooseItem& i) {
             i.cargoCandidate = true;
             i.resting = true;
         }},
        {"missing carrier", [](LooseItem& i) { i.carrierPartId = 99; }},
        {"negative carrier", [](LooseItem& i) { i.carrierPartId = -1; }},
        {"NaN yaw", [&](LooseItem& i) { i.yaw = static_cast<float>(nan); }},
        {"NaN carrier roll", [&](LooseItem& i) { i.carrierRoll = nan; }},
        {"infinite offset", [](LooseItem& i) { i.carrierOffset.z = std::numeric_limits<double>::infinity(); }},
    };
    World good = mixedWorld();
    std::string message = "stale";
    ASSERT_TRUE(good.validateLooseItems(message));
    EXPECT_EQ(message, "");
    // Both limits are inclusive: 100 m/s and a timer of 10.0 pass, while 101 and 10.5 are refused.
    good.looseItems[2].velocity = {0.0, -100.0, 0.0};
    good.looseItems[2].restTimer = 10.0f;
    EXPECT_TRUE(good.validateLooseItems(message));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new World for each case keeps the damages apart. Item 2 is the can lying free on the
        // ground, valid until it is damaged.
        World world = mixedWorld();
        c.damage(world.looseItems[2]);
        EXPECT_FALSE(world.validateLooseItems(message));
        EXPECT_EQ(message, "Invalid loose-item physics or cargo attachment.");
    }
}

}  // namespace
}  // namespace korvale
