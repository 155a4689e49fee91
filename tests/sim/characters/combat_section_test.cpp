/*
 * Checks the text form of the combat data: weapon shells, the combat state and the practice
 * targets. armouryWorld builds a world with known values, sectionText writes it, and blankedWorld
 * strips what the section has to restore, so that readText must bring it back. The damage tests
 * edit single spots of that text with replaced and expect an error sentence and an unchanged
 * world. The last test skips the text and calls validateCombat on worlds changed in memory.
 * Fixture numbers and the strings searched for depend on each other and have to change together.
 */
#include "sim/characters/combat_section.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "save/number_text.h"
#include "sim/construction/part_kind.h"
#include "tests/support/combat_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

// Expected when the text cannot be taken as a record: wrong words, counts, flags or shell numbers,
// or a weapon that is not there.
constexpr const char* malformed = "Combat, ammunition, or practice-target records are malformed.";
// Expected when a practice target parses but breaks a rule of the world, and for each failure of
// validateCombat.
constexpr const char* invalid = "Invalid weapon or practice-target state.";

ItemRecord shotgun(int32_t shells)
{
    ItemRecord item;
    item.kind = kindValue(ItemKind::PumpShotgun);
    item.count = 1;
    item.loadedShells = shells;
    return item;
}

// Shotguns in every location the section knows, each with its own shell count, a
// mid-swing combat state and one practice dummy with three marks.
World armouryWorld()
{
    // The armed shotgun sits in hotbar slot 4 with 3 shells, which gives the row "1 4 0 3" and the
    // pair "76 4" that the damage cases search for.
    World world = armedWorld(kindValue(ItemKind::PumpShotgun), 3);
    world.weaponsCratePlaced = true;
    EXPECT_TRUE(world.pack.addItems(shotgun(2)));
    std::string message;
    const Vec3 p = world.playerPosition;
    EXPECT_TRUE(world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, p + Vec3{2.0, 0.0, 0.0},
                                 p + Vec3{3.0, 0.5, 1.0}));
    EXPECT_TRUE(world.storages.at(0).contents.addItems(shotgun(4)));
    LooseItem loose;
    loose.id = world.nextLooseItemId++;
    loose.position = p + Vec3{-2.0, 0.1, 0.0};
    loose.item = shotgun(1);
    world.looseItems.push_back(loose);
    // Pushed before the dummy is added, so the shotgun is part 1 and the dummy part 2;
    // blankedWorld and the text edits rely on both numbers.
    Part placed;
    placed.id = world.nextPartId++;
    placed.kind = kindValue(PartKind::PumpShotgun);
    placed.position = p + Vec3{0.0, 0.1, 2.0};
    placed.loadedShells = 5;
    world.parts.push_back(placed);
    const int32_t dummy = addPracticeDummy(world, p.x + 3.0, p.z - 3.0);
    PracticeTarget& target = world.practiceTargets[dummy];
    // After the part id the row holds these numbers in this order and then the mark count, so it
    // ends in " 12 5 3": 12 hits, 5 pellets, 3 marks.
    target = PracticeTarget{0.35f, 9.6f, 7u, 12, 5, {}};
    // The second mark lies right on the sideways limit of 0.45, so a change to 0.46 is enough to
    // make it invalid.
    target.marks = {{0.1f, 0.2f, 0.13f, 29.5f}, {-0.45f, 0.95f, -0.25f, 12.25f}, {0.0f, -0.3f, 0.13f, 0.5f}};
    CombatState& combat = world.character.combat;
    combat.phase = CombatPhase::Pump;
    combat.phaseTime = 0.3f;
    combat.phaseDuration = 0.7f;
    combat.cooldown = 0.4f;
    // Above 2147483647, so the round trip fails if the counter passes through a signed 32-bit
    // number.
    combat.actionCounter = 4000000000u;
    combat.shotCounter = 17u;
    combat.aiming = true;
    combat.lastAction = CombatAction::Pump;
    return world;
}

std::string sectionText(const World& world)
{
    detail::WorldTextOutput out;
    // Seventeen digits bring a double back exactly. They also fix the spelling of widened floats,
    // such as 0.30000001192092896 for 0.3f, which the damage cases look for.
    out.precision(17);
    writeCombatSection(out, world);
    return out.str();
}

// The World as the other sections would have read it: shells, combat state and
// practice targets not yet known.
World blankedWorld(const World& world)
{
    World blank = world;
    blank.weaponsCratePlaced = false;
    blank.character.combat = CombatState{};
    blank.practiceTargets.clear();
    // The weapons stay in place because the reader puts shells into weapons that already exist.
    // Index 0 is right here since armouryWorld puts its shotgun first in each container.
    blank.hotbar[weaponSlot].loadedShells = 0;
    blank.pack.entries[0].item.loadedShells = 0;
    blank.storages[0].contents.entries[0].item.loadedShells = 0;
    blank.looseItems[0].item.loadedShells = 0;
    blank.parts[0].loadedShells = 0;
    return blank;
}

bool readText(const std::string& text, World& world, std::string& message)
{
    detail::WorldTextInput in(text.data(), text.size());
    // The section's first word is taken off here, as readCombatSection starts with the version
    // number behind it.
    std::string keyword;
    in >> keyword;
    EXPECT_EQ(keyword, "combat_state");
    return readCombatSection(in, world, message);
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // Changes the first match alone. A pattern that is no longer in the text fails here by name,
    // instead of leaving a case that damages nothing.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

TEST(CombatSection, RoundTripsEveryShotgunAndTarget)
{
    const World world = armouryWorld();
    const std::string text = sectionText(world);
    // Each row is location, owner, inner entry and shells. The locations run 0 pack, 1 hotbar, 2
    // storage, 3 loose item, 4 placed part; the storage row "2 1 1 4" is the one that uses the
    // third number.
    EXPECT_NE(text.find("loaded_weapons 5\n0 1 0 2\n1 4 0 3\n2 1 1 4\n3 1 0 1\n4 1 0 5\npractice_targets 1\n"),
              std::string::npos)
        << text;
    World read = blankedWorld(world);
    // The old text shows that a successful read clears the message.
    std::string message = "stale";
    ASSERT_TRUE(readText(text, read, message)) << message;
    EXPECT_EQ(message, "");
    EXPECT_TRUE(read == world);
}

TEST(CombatSection, WritesTheExampleWorld)
{
    World world;
    world.weaponsCratePlaced = true;
    // The shotgun lies in slot 2 while the character is unarmed: shells are recorded for stored
    // weapons too, not just for the one in hand.
    world.hotbar[2] = shotgun(3);
    world.character.combat.actionCounter = 4;
    world.character.combat.shotCounter = 1;
    world.character.combat.lastAction = CombatAction::Shot;
    // The first line runs: version 1, crate flag 1, weapon kind 0, slot -1, aiming, phase, three
    // times, action counter 4, shot counter 1, a flag, and last action 2 for a shot.
    EXPECT_EQ(sectionText(world),
              "combat_state 1 1 0 -1 0 0 0 0 0 4 1 0 2\nloaded_weapons 1\n1 2 0 3\npractice_targets 0\n");
    World empty;
    const std::string none = sectionText(empty);
    EXPECT_NE(none.find("loaded_weapons 0\npractice_targets 0\n"), std::string::npos);
    World read = empty;
    // A leftover cooldown must be overwritten by the zero in the text, not kept.
    read.character.combat.cooldown = 1.0f;
    std::string message;
    ASSERT_TRUE(readText(none, read, message));
    EXPECT_TRUE(read == empty);
}

TEST(CombatSection, RefusesDamagedTextAndKeepsTheWorld)
{
    const World world = armouryWorld();
    const std::string text = sectionText(world);
    // Holds just the combat_state line, so the "last action" case can swap its closing " 3"
    // without touching a row further down.
    const std::string head = text.substr(0, text.find('\n') + 1);
    struct Case {
        const char* name;
        std::string text;
        const char* sentence;
    };
    // Each case breaks one thing. "time" puts 2.5 into a phase lasting 0.7, "count" leaves a fifth
    // weapon row where the next keyword belongs, and "not a dummy" points the target at part 1,
    // the shotgun. The last four cases read as numbers but fail the target rules, hence the other
    // sentence.
    const Case cases[] = {
        {"version", replaced(text, "combat_state 1 1", "combat_state 2 1"), malformed},
        {"crate flag", replaced(text, "combat_state 1 1", "combat_state 1 2"), malformed},
        {"weapon kind", replaced(text, "combat_state 1 1 76 4", "combat_state 1 1 74 4"), malformed},
        {"slot without weapon", replaced(text, "combat_state 1 1 76 4", "combat_state 1 1 0 4"), malformed},
        {"aiming flag", replaced(text, "76 4 1 3", "76 4 2 3"), malformed},
        {"phase", replaced(text, "76 4 1 3", "76 4 1 6"), malformed},
        {"negative phase", replaced(text, "76 4 1 3", "76 4 1 -1"), malformed},
        {"last action", replaced(head, " 3\n", " 7\n") + text.substr(head.size()), malformed},
        {"time", replaced(text, "76 4 1 3 0.30000001192092896", "76 4 1 3 2.5"), malformed},
        {"count", replaced(text, "loaded_weapons 5", "loaded_weapons 4"), malformed},
        {"word", replaced(text, "loaded_weapons 5", "loaded_weapon 5"), malformed},
        {"listed twice", replaced(text, "3 1 0 1\n", "0 1 0 1\n"), malformed},
        {"nothing there", replaced(text, "3 1 0 1\n", "3 9 0 1\n"), malformed},
        {"six shells", replaced(text, "4 1 0 5\n", "4 1 0 6\n"), malformed},
        {"negative shells", replaced(text, "4 1 0 5\n", "4 1 0 -1\n"), malformed},
        {"too many targets", replaced(text, "practice_targets 1", "practice_targets 4"), malformed},
        {"25 marks", replaced(text, " 12 5 3\n", " 12 5 25\n"), malformed},
        {"truncated", text.substr(0, text.size() - 8), malformed},
        {"not a dummy", replaced(text, "practice_targets 1\n2 ", "practice_targets 1\n1 "), invalid},
        {"mark beyond the body", replaced(text, "-0.44999998807907104", "-0.46000000834465027"), invalid},
        {"flash", replaced(text, " 0.34999999403953552 ", " 1.5 "), invalid},
        {"pellets above hits", replaced(text, " 12 5 3\n", " 12 13 3\n"), invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World read = blankedWorld(world);
        // Reading must be all or nothing: even damage near the end of the text may not leave
        // earlier values in the world.
        const World before = read;
        std::string message;
        EXPECT_FALSE(readText(c.text, read, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(read == before);
    }
}

TEST(CombatSection, DuplicateTargetIsMalformed)
{
    World world = armouryWorld();
    const int32_t second = addPracticeDummy(world, 5.0, 5.0);
    world.practiceTargets[second] = PracticeTarget{};
    // The default target gives a row of six zeros. Renaming its id to 2, the first dummy, lists
    // one target twice; the newline in the pattern ties the match to the start of a row.
    const std::string text = replaced(sectionText(world), "\n" + std::to_string(second) + " 0 0 0 0 0 0\n",
                                      "\n2 0 0 0 0 0 0\n");
    World read = blankedWorld(world);
    std::string message;
    EXPECT_FALSE(readText(text, read, message));
    EXPECT_EQ(message, malformed);
}

TEST(ValidateCombat, MarksShellsAndTargets)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture anything.
        void (*damage)(World&);
        bool valid;
    };
    // There is one target, so begin() reaches it, and parts[0] is the placed shotgun. Each damage
    // starts from a fresh valid world.
    const Case cases[] = {
        {"as built", [](World&) {}, true},
        {"mark at 0.45", [](World& w) { w.practiceTargets.begin()->second.marks[0].x = 0.45f; }, true},
        {"mark at 0.46", [](World& w) { w.practiceTargets.begin()->second.marks[0].x = 0.46f; }, false},
        {"mark lifetime", [](World& w) { w.practiceTargets.begin()->second.marks[0].lifetime = 30.5f; }, false},
        {"hits above limit", [](World& w) { w.practiceTargets.begin()->second.totalHits = 1000000001; }, false},
        {"negative hits", [](World& w) { w.practiceTargets.begin()->second.totalHits = -1; }, false},
        {"damage", [](World& w) { w.practiceTargets.begin()->second.lastDamage = 100.5f; }, false},
        {"plank with shells",
         [](World& w) {
             // The five shells stay behind on a part that cannot hold them.
             w.parts[0].kind = kindValue(PartKind::WeatheredPlank);
         },
         false},
        {"six shells", [](World& w) { w.parts[0].loadedShells = 6; }, false},
        {"combat state", [](World& w) { w.character.combat.cooldown = 2.5f; }, false},
        {"target without part", [](World& w) { w.practiceTargets[999] = PracticeTarget{}; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = armouryWorld();
        c.damage(world);
        std::string message = "stale";
        EXPECT_EQ(world.validateCombat(message), c.valid);
        EXPECT_EQ(message, c.valid ? "" : invalid);
    }
}

}  // namespace
}  // namespace korvale
