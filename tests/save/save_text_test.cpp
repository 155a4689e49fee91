/*
 * Checks the text save format in both directions: Worlds are written to text and read back, older
 * texts are repaired on load, and damaged ones must be refused with a set sentence while the
 * destination World stays as it was. textOf and load wrap the writer and the reader for the tests.
 * Old texts are cut from a current one: blocksOf splits it by the ordered list in topKeywords, and
 * oldTextOf drops or shortens blocks to fit a revision. The writer keeps pieces of earlier texts
 * on its thread, so the tests of that keeping compare its output with text made on a new thread or
 * by writeWorldTextAfresh.
 */
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <locale>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/construction/part_kind.h"
#include "sim/creatures/bandit.h"
#include "sim/creatures/wildlife.h"
#include "sim/mechanics/fuel_line.h"
#include "sim/vehicles/mechanical_link.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/support/camp_worlds.h"
#include "tests/support/engine_worlds.h"
#include "tests/support/records.h"
#include "tests/support/towing_worlds.h"
#include "tests/support/validator_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::validatedWorld;

// The check is an EXPECT because an ASSERT cannot be used in a function that returns a value. A
// writer error therefore marks the running test as failed, but the text, possibly empty, still
// goes back to the caller.
std::string textOf(const World& world)
{
    std::string message;
    std::string text = writeWorldText(world, message);
    EXPECT_EQ(message, "");
    return text;
}

// getline drops the '\n' and yields no extra empty line after the last one, so "parts 0\nEND\n"
// gives two lines and an empty text gives none. A '\r' would stay in the line and make exact
// comparisons fail.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// For a line without a space, find gives npos and substr then takes the whole line, which is how
// single-word lines such as "END" and "pack" are matched.
std::string firstWord(const std::string& line)
{
    return line.substr(0, line.find(' '));
}

// The first word of each line the writer lays out itself or opens a section with, in
// the writer's order.
const std::vector<std::string>& topKeywords()
{
    // The order is part of the data: blocksOf waits for one entry at a time, and the default World
    // test compares the found blocks with this list. A section added to the writer needs its
    // keyword here at the same position, or its lines are counted as part of the block before it.
    static const std::vector<std::string> keywords{
        "KORVALE_SAVE", "game", "generation", "seed", "player", "vehicle", "motion", "driving", "bed", "inventory",
        "collected", "survival", "clock", "jump", "campfire", "parts", "pack", "hotbar", "chests", "removed",
        "suppressed", "trees", "beacons", "assemblies", "drops", "vitals", "character", "start",
        "component_condition", "custom_driver", "links", "lighting", "content", "survival_rules", "wildlife",
        "bodywork", "vehicles", "towing", "inventory_layout", "loose_physics", "loose_builds", "gardening",
        "engine_controls", "beacon_attachments", "combat_state", "day_night", "fluids", "fuel_lines",
        "workstations", "bandits", "vehicle_service", "parking_brakes", "storage_names", "vehicle_animation",
        "vehicle_signals", "END"};
    return keywords;
}

// A text split into the blocks that start at each top keyword, found in order; a
// block runs to the start of the next one.
std::vector<std::pair<std::string, std::vector<std::string>>> blocksOf(const std::string& text)
{
    // Only the keyword at index next can open a block. If the text lacks one keyword, the search
    // stays on it and the rest of the text piles up in the block already open; the list of found
    // keys then comes out short. The first line has to be the KORVALE_SAVE line, since a line can
    // only be added once a block exists.
    std::vector<std::pair<std::string, std::vector<std::string>>> blocks;
    const std::vector<std::string>& keys = topKeywords();
    std::size_t next = 0;
    for (const std::string& line : linesOf(text)) {
        if (next < keys.size() && firstWord(line) == keys[next]) {
            blocks.push_back({keys[next++], {}});
        }
        // The keyword line itself is stored too, so lines[0] of a block is its header and the
        // records start at index 1. oldTextOf relies on this when it shortens header lines and
        // hotbar records.
        blocks.back().second.push_back(line);
    }
    return blocks;
}

// The count includes the keyword: three tokens of "held 0 0 0 0 0 100" give "held 0 0". A line
// with fewer tokens comes back with all it has, and runs of whitespace become one space.
std::string keepTokens(const std::string& line, std::size_t count)
{
    std::istringstream in(line);
    std::string out;
    std::string token;
    for (std::size_t i = 0; i < count && in >> token; ++i) {
        out += (i == 0 ? "" : " ") + token;
    }
    return out;
}

// Whether a text of the revision and version carries a section of this keyword when
// it is the least such text.
bool fromVersion(const std::string& version, int first)
{
    // The current version has every section, so it is accepted whatever first is, even 0. Callers
    // that use 0 to mean "not tied to a version" have to test for that before they call.
    if (version == "0.7.43") {
        return true;
    }
    // Versions are compared as whole strings, from 0.7.first to 0.7.32. With first at 29, "0.7.28"
    // matches nothing and gives false, while "0.7.32" is reached at the last step and gives true.
    // Versions outside that span, such as "0.4.21", give false.
    for (int n = first; n <= 32; ++n) {
        if (version == "0.7." + std::to_string(n)) {
            return true;
        }
    }
    return false;
}

// The members are filled by position in the tests, as in {8, "0.7.28", 4, {"content"}}, so their
// order matters. An empty pair of braces asks for the current revision and version with world
// generation 2.
struct OldText {
    int revision = 23;
    std::string version = "0.7.43";
    int generation = 2;
    std::set<std::string> dropped;  // sections left out on top of what the revision lacks
};

// The text an older writer made of a World with no parts, containers, radios, builds
// or drops: the current text cut down to the lines and fields the revision has, with
// every optional section left out.
std::string oldTextOf(const World& world, const OldText& old)
{
    // Two filters act on each block. The lambda required decides on sections that came in as
    // optional ones, by version or by revision, and the chain of branches further down drops or
    // shortens the lines that belong to the fixed layout.
    const int r = old.revision;
    const std::string& v = old.version;
    auto required = [&](const std::string& key) {
        // The numbers are the n of the 0.7.n version that brought the section, and they matter
        // only below revision 9, where fromVersion decides. For bodywork at 4, a revision 8 text
        // of 0.7.3 goes without the section and one of 0.7.4 has it; from revision 9 the version
        // no longer counts.
        static const std::vector<std::pair<std::string, int>> byVersion{
            {"bodywork", 4},         {"vehicles", 6},      {"towing", 6},           {"inventory_layout", 8},
            {"loose_physics", 8},    {"loose_builds", 8},  {"gardening", 8},        {"engine_controls", 14},
            {"beacon_attachments", 14}, {"combat_state", 15}, {"day_night", 20},    {"fluids", 25},
            {"fuel_lines", 29},      {"workstations", 32}};
        for (const auto& [name, first] : byVersion) {
            if (name == key) {
                return r >= 9 || fromVersion(v, first);
            }
        }
        if (key == "content" || key == "survival_rules" || key == "wildlife") {
            return r >= 9;
        }
        if (key == "bandits") {
            return r >= 10;
        }
        if (key == "vehicle_service") {
            return r >= 12;
        }
        if (key == "parking_brakes") {
            return r >= 17;
        }
        if (key == "storage_names") {
            return r >= 19;
        }
        if (key == "vehicle_animation" || key == "vehicle_signals") {
            return r >= 21;
        }
        // Keys that no test above names pass here. Those that early revisions lack, such as
        // "motion" or "lighting", are dropped by the branches in the loop below.
        return true;
    };
    std::string out;
    // The pair is taken by value because the branches below rewrite lines, or replace them whole,
    // before they are joined to the output.
    for (auto [key, lines] : blocksOf(textOf(world))) {
        if (old.dropped.count(key) != 0 || !required(key)) {
            continue;
        }
        if (key == "KORVALE_SAVE") {
            // The header has to be rewritten along with the body, since the reader picks its rules
            // by this number. The same holds for the version in the game line and for the
            // generation line, which are left out below revisions 2 and 3.
            lines = {"KORVALE_SAVE " + std::to_string(r)};
        } else if (key == "game") {
            if (r < 2) {
                continue;
            }
            lines = {"game " + v};
        } else if (key == "generation") {
            if (r < 3) {
                continue;
            }
            lines = {"generation " + std::to_string(old.generation)};
        } else if (key == "vehicle") {
            // The vehicle line grew at its end, so an older line is a prefix of the current one.
            // Counting the keyword, revision 1 has 7 tokens, revision 2 has 10 and later ones 14;
            // the hand-made texts further down show the same 7 at revision 1 and 14 at revision 3.
            lines[0] = keepTokens(lines[0], r < 2 ? 7 : r < 3 ? 10 : 14);
        } else if (key == "motion" && r < 5) {
            continue;
        } else if ((key == "clock" || key == "jump" || key == "campfire" || key == "pack" || key == "chests") &&
                   r < 2) {
            continue;
        } else if (key == "hotbar") {
            if (r < 2) {
                continue;
            }
            for (std::size_t i = 1; i < lines.size(); ++i) {
                // The loop starts at 1 to leave the "hotbar" header alone. A record keeps 3 tokens
                // up to revision 3, 6 in revisions 4 to 6 and all 7 from revision 7, so "held 0 0
                // 0 0 0 100" becomes "held 0 0" and then "held 0 0 0 0 0".
                lines[i] = keepTokens(lines[i], r < 4 ? 3 : r < 7 ? 6 : 7);
            }
        } else if ((key == "removed" || key == "suppressed" || key == "trees" || key == "beacons") && r < 3) {
            continue;
        } else if (key == "assemblies" && r < 4) {
            continue;
        } else if (key == "drops" && r < 6) {
            continue;
        } else if ((key == "start" || key == "component_condition" || key == "custom_driver" || key == "links") &&
                   r < 7) {
            continue;
        } else if (key == "custom_driver" && r < 15) {
            // Only revisions 7 to 14 get here, because the branch before it has already dropped
            // the line below 7. If the two were swapped, a revision 3 text would keep a shortened
            // custom_driver line it should not have.
            lines[0] = keepTokens(lines[0], 3);
        } else if (key == "lighting" && r < 8) {
            continue;
        }
        for (const std::string& line : lines) {
            out += line + '\n';
        }
    }
    return out;
}

// The World every old text is made from: no camp or jeep to repair, nothing in the
// lists the older revisions lack.
World plainWorld()
{
    // The seed is left at its default, 1977, and the emptied hotbar gives records of the form
    // "held 0 0 0 0 0 100"; many tests search for exactly these texts to replace them. Content
    // revision 8 is the highest the reader takes, as a row further down has "content 9" refused.
    World world;
    world.campEnabled = false;
    world.jeepPresent = false;
    world.hotbar = {};
    world.contentRevision = 8;
    world.generation = 2;
    return world;
}

// The message is cleared first so that a sentence from an earlier call cannot satisfy or spoil the
// check on this one. Several tests reuse a single message string across many loads.
bool load(const std::string& text, World& world, std::string& message)
{
    message.clear();
    return readWorldText(text, world, message);
}

// A World with a record in most lists and non-default values in the fields the writer
// lays out itself; it passes the World validator.
World richWorld()
{
    // Starts from a World the validator accepts and changes it within the limits, because the
    // round-trip test has to load the result. The indices used here rely on validatedWorld having
    // at least one storage, beacon, assembly and loose item, and at least four parts.
    World world = validatedWorld();
    world.seed = 4294967295u;
    // 0.1f has no exact decimal form as short as 0.1, which makes it a good probe for lost digits:
    // the writer test looks for 0.10000000149011612. The velocity of 1.0 / 3.0 below does the same
    // for a double.
    world.playerYaw = 0.1f;
    world.playerPitch = -0.25f;
    world.jeepSpeed = 1.5f;
    world.jeepOdometer = 12345.678f;
    world.jeepSteer = -0.3f;
    world.jeepHeadlights = true;
    world.jeepRadioChannel = 7;
    world.jeepVelocity = {0.5, -0.25, 1.0 / 3.0};
    world.jeepMotionValid = true;
    world.jeepGroundedWheels = 4;
    world.jeepOnGround = true;
    world.bedSet = true;
    world.bedPosition = {3.0, 0.0, -2.5};
    world.collectedMask = 0x5555555555ull & maxCollectedMask;
    world.heatSeverity = 3;
    world.heatStress = 12.5f;
    world.health = 77.7f;
    world.timeOfDay = 21.125f;
    world.elapsedSeconds = 98765.4f;
    world.dayMinutes = 30.0f;
    world.dayCount = 2.5f;
    world.campfireLit = true;
    world.hunger = 55.5f;
    world.thirst = 44.4f;
    world.bodyTemperature = 36.6f;
    world.outfitChestAdded = true;
    world.campLampAdded = true;
    world.hungerEnabled = false;
    world.nightShare = 0.3f;
    world.initialStockAdded = true;
    // The numbers are given out of order on purpose. The writer test expects them as 7, 99 and
    // 123456789012345, so it also covers that they are written in ascending order.
    world.discoveredVehicles = {99, 7, 123456789012345ull};
    world.jeepComponentCondition[3] = 66.6f;
    // Holds both characters that the quoted form has to escape, a double quote and a backslash, as
    // well as spaces, which would otherwise end the field.
    world.storages[0].name = "Tools \"A\" \\ B";
    world.storages[0].condition = 81.25f;
    world.parts[1].finish.weatherSeed = 77;
    world.parts[1].finish.wearA = 0.25f;
    // A crop other than the full texture is what turns the bodywork line from "bodywork 1" into
    // "bodywork 2". The writer test sets it back to 1.0 and expects the 1 again.
    world.parts[1].finish.cropSize.x = 0.5;
    world.parts[3].workstationStorageA = world.storages[0].id;
    world.beacons[0].channel = 42;
    world.beacons[0].condition = 61.0f;
    world.assemblies[0].speed = 0.0f;
    world.looseItems[0].item.condition = 33.0f;
    return world;
}

TEST(SaveTextWriter, DefaultWorldHasEveryLineInItsPlace)
{
    const std::string text = textOf(World{});
    std::vector<std::string> firsts;
    for (const auto& [key, lines] : blocksOf(text)) {
        firsts.push_back(key);
    }
    // blocksOf finds keywords only in their listed order, so this one comparison covers both that
    // each is present and that none is out of place. A missing keyword ends the list of found ones
    // early.
    EXPECT_EQ(firsts, topKeywords());
    const std::vector<std::string> lines = linesOf(text);
    const std::set<std::string> present(lines.begin(), lines.end());
    for (const char* expected : {"KORVALE_SAVE 23", "game 0.7.43", "parts 0", "chests 1 0", "beacons 1 0",
                                 "assemblies 1 0", "drops 1 0", "links 0", "lighting 0 0", "bodywork 1 2",
                                 "vehicles 1 0 0 0", "towing 0", "inventory_layout 1 0", "workstations 1 0",
                                 "storage_names 1 0", "day_night 1 0.5"}) {
        EXPECT_EQ(present.count(expected), 1u) << expected;
    }
    // The last five characters are the newline before END, the word and its own newline, so
    // nothing follows the end line. The checks after it rule out carriage returns and doubled
    // spaces, meaning fields are parted by single spaces.
    EXPECT_EQ(text.substr(text.size() - 5), "\nEND\n");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find("  "), std::string::npos);
}

TEST(SaveTextWriter, WritesExactRealsQuotedNamesAndOnlyTheLinesThatCount)
{
    World world = richWorld();
    world.gameVersion = "0.5.0";  // the header always names the writing program
    world.heightAboveGround = 1.0f;
    const std::string text = textOf(world);
    const std::vector<std::string> lines = linesOf(text);
    const std::set<std::string> present(lines.begin(), lines.end());
    EXPECT_EQ(present.count("game 0.7.43"), 1u);
    // Yaw and pitch close the player line, hence the newline in the pattern. The float 0.1f is
    // written with the digits of its widened value, 0.10000000149011612, while -0.25 is exact in
    // binary and stays short.
    EXPECT_NE(text.find(" 0.10000000149011612 -0.25\n"), std::string::npos);
    EXPECT_EQ(present.count("storage_names 1 1"), 1u);
    EXPECT_EQ(present.count(std::to_string(world.storages[0].id) + " \"Tools \\\"A\\\" \\\\ B\""), 1u);
    EXPECT_EQ(present.count("workstations 1 1"), 1u);
    std::string bodywork;
    for (const std::string& line : lines) {
        if (firstWord(line) == "bodywork") {
            bodywork = line;
        }
    }
    EXPECT_EQ(bodywork.substr(0, 11), "bodywork 2 ");  // the sheet's crop is not the full texture
    const std::size_t vehicles = text.find("vehicles 1 0 1 3\n");
    ASSERT_NE(vehicles, std::string::npos);
    // The offset 17 is the length of "vehicles 1 0 1 3" with its newline. The 21 characters after
    // it are the three numbers with theirs, 2 + 3 + 16, so the last field of the header, 3, agrees
    // with the lines that follow.
    EXPECT_EQ(text.substr(vehicles + 17, 21), "7\n99\n123456789012345\n");

    world.storages[0].name.clear();
    world.parts[3].workstationStorageA = 0;
    world.parts[1].finish.cropSize.x = 1.0;
    const std::string plain = textOf(world);
    // With the name cleared the count is 0 and the next section starts on the very next line, so
    // no record is left behind for an unnamed storage. The workstations check below works the same
    // way.
    EXPECT_NE(plain.find("storage_names 1 0\nvehicle_animation"), std::string::npos);
    EXPECT_NE(plain.find("workstations 1 0\nbandits"), std::string::npos);
    // Position 11 is where the text after "bodywork 2 " begins. The rest of the line has to be
    // unchanged, so restoring the crop changes nothing but the leading number.
    EXPECT_NE(plain.find("bodywork 1 " + bodywork.substr(11) + "\n"), std::string::npos);
}

// The writer keeps each part's line by the part's bytes; after every kind of change a
// warm writer must give the text a writer on a new thread (nothing kept) gives.
TEST(SaveTextWriter, KeptPartLinesMatchAFreshWriterAfterEveryChange)
{
    // Each call runs on its own thread, where the writer has no kept lines yet, and the join makes
    // sure the text is complete before it is returned. The test's own thread stays warm from step
    // to step.
    const auto fresh = [](const World& world) {
        std::string text;
        std::thread([&] { text = textOf(world); }).join();
        return text;
    };
    World world = richWorld();
    ASSERT_GE(world.parts.size(), 3u);
    // The edits build on each other, so their order matters. The zero steps go 0.0, -0.0, 0.0
    // because the two compare equal with == yet differ in their bytes; a line kept by value
    // comparison would be wrongly reused there. The nextafter step changes a coordinate by the
    // smallest amount a double can hold.
    const std::vector<std::pair<const char*, std::function<void(World&)>>> edits{
        {"unchanged", [](World&) {}},
        {"moved a hair", [](World& w) { w.parts[0].position.x = std::nextafter(w.parts[0].position.x, 1e9); }},
        {"zero", [](World& w) { w.parts[1].position.y = 0.0; }},
        {"negative zero", [](World& w) { w.parts[1].position.y = -0.0; }},
        {"zero again", [](World& w) { w.parts[1].position.y = 0.0; }},
        {"negative zero yaw", [](World& w) { w.parts[2].yaw = -0.0f; }},
        {"tube", [](World& w) { w.parts[0].tubeCondition[3] = 42.5f; }},
        {"flags", [](World& w) { w.parts[0].flags ^= 1u; }},
        {"spin", [](World& w) { w.parts[2].spinAngle = 1.25f; }},
        {"field the line leaves out", [](World& w) { w.parts[2].batteryCharge = 50.0f; }},
        {"a copy under a new id", [](World& w) {
             // The copy differs from the first part in its id alone, so a kept line that ignored
             // the id would be handed out for the wrong part.
             Part copy = w.parts[0];
             copy.id = w.nextPartId++;
             w.parts.push_back(copy);
         }},
        {"reordered", [](World& w) { std::swap(w.parts[0], w.parts[1]); }},
        {"erased", [](World& w) { w.parts.erase(w.parts.begin()); }},
        {"none", [](World& w) { w.parts.clear(); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        edit(world);
        const std::string warm = textOf(world);
        EXPECT_EQ(warm, fresh(world));
        // The first warm text may have had to make new lines; this second one comes from an
        // unchanged World, so it covers the case where the lines just kept are used again.
        EXPECT_EQ(textOf(world), warm);
    }
}

// Whole sections are kept by the bytes of what they read, so a snapshot of each player
// reuses what the others share. Every edit touches an input of some kept section; the
// kept text must match a text written afresh after each, and after going back to a
// World whose text was kept earlier.
TEST(SaveTextWriter, KeptSectionsMatchAFreshTextAfterEveryChange)
{
    // The fresh text bypasses what is kept. textOf is then called twice: the first call may have
    // to rebuild a section after the edit, and the second can reuse it, so both paths are
    // compared. A failed ASSERT leaves only this lambda, and the caller goes on with the next
    // edit.
    const auto check = [](const World& world) {
        std::string message;
        const std::string fresh = writeWorldTextAfresh(world, message);
        ASSERT_EQ(message, "");
        EXPECT_EQ(textOf(world), fresh);
        EXPECT_EQ(textOf(world), fresh);
    };
    World world = richWorld();
    ASSERT_FALSE(world.storages.empty());
    ASSERT_FALSE(world.looseItems.empty());
    ASSERT_FALSE(world.assemblies.empty());
    ASSERT_FALSE(world.beacons.empty());
    ASSERT_GE(world.parts.size(), 2u);
    // The edits below change pack.entries[0] and copy it to the hotbar and a chest, so the pack
    // needs at least one entry. Its id comes from the pack's own counter, as ids must not repeat.
    InventoryEntry carried;
    carried.id = world.pack.nextEntryId++;
    carried.item = world.looseItems[0].item;
    world.pack.entries.push_back(carried);
    const World start = world;
    // Each edit works on the World left by the ones before it, and many depend on that: the fuel
    // route edits need the line added earlier, the bandit edits change the one just pushed, and
    // "link retyped" needs the link. Keep new edits behind whatever they use. The texts are only
    // written and compared here, not read back, so a step may leave references that a load would
    // have to judge.
    const std::vector<std::pair<const char*, std::function<void(World&)>>> edits{
        {"unchanged", [](World&) {}},
        {"pack item", [](World& w) { w.pack.entries[0].item.condition = 12.5f; }},
        {"pack shape", [](World& w) { w.pack.nextEntryId += 1; }},
        {"hotbar", [](World& w) { w.hotbar[2] = w.pack.entries[0].item; }},
        {"hotbar negative zero", [](World& w) { w.hotbar[2].condition = -0.0f; }},
        {"hotbar zero", [](World& w) { w.hotbar[2].condition = 0.0f; }},
        {"chest item", [](World& w) { w.storages[0].contents.entries.push_back(w.pack.entries[0]); }},
        {"chest corner", [](World& w) { w.storages[0].maxCorner.y += 0.125; }},
        {"chest yaw", [](World& w) { w.storages[0].yaw = 0.5f; }},
        {"chest name", [](World& w) { w.storages[0].name = "Spare"; }},
        {"storage counter", [](World& w) { w.nextStorageId += 3; }},
        {"removed resource", [](World& w) { w.removedResources.insert(987654321); }},
        {"suppressed site", [](World& w) { w.suppressedSites.insert(55); }},
        {"tree damage", [](World& w) { w.treeDamage[31] = 2; }},
        {"beacon", [](World& w) { w.beacons[0].transmitting = !w.beacons[0].transmitting; }},
        {"beacon counter", [](World& w) { w.nextBeaconId += 1; }},
        {"build moved", [](World& w) { w.assemblies[0].position.x += 0.5; }},
        {"build falling", [](World& w) { w.assemblies[0].falling = !w.assemblies[0].falling; }},
        {"build engine", [](World& w) { w.assemblies[0].controls.rpm = 900.0f; }},
        {"build service", [](World& w) { w.assemblies[0].controls.oilLevel = 0.75f; }},
        {"build oil warm", [](World& w) { w.assemblies[0].controls.oilTemperature = 60.0f; }},
        {"build engine warm", [](World& w) { w.assemblies[0].controls.engineTemperature = 70.0f; }},
        {"build odometer", [](World& w) { w.assemblies[0].controls.odometer = 1000.0; }},
        {"build trip", [](World& w) { w.assemblies[0].controls.tripDistance = 12.0; }},
        {"build counter", [](World& w) { w.nextAssemblyId += 1; }},
        {"build turned", [](World& w) { w.assemblies[0].yaw = 0.75f; }},
        {"build pitched", [](World& w) { w.assemblies[0].pitch = -0.125f; }},
        {"build rolled", [](World& w) { w.assemblies[0].roll = 0.0625f; }},
        {"build hitched", [](World& w) { w.assemblies[0].hitched = !w.assemblies[0].hitched; }},
        {"build towed wheel", [](World& w) { w.assemblies[0].towedWheelAngle = 1.5f; }},
        {"build velocity", [](World& w) { w.assemblies[0].velocity.y = -0.5; }},
        {"build spin", [](World& w) { w.assemblies[0].angularVelocity.z = 0.25; }},
        {"build speed", [](World& w) { w.assemblies[0].speed = -2.0f; }},
        {"build wheels down", [](World& w) { w.assemblies[0].groundedWheels = 2; }},
        {"build simulated", [](World& w) { w.assemblies[0].simulated = !w.assemblies[0].simulated; }},
        {"build settled", [](World& w) { w.assemblies[0].settled = !w.assemblies[0].settled; }},
        {"build brake lamp", [](World& w) { w.assemblies[0].brakeLamp = !w.assemblies[0].brakeLamp; }},
        {"loose item moved", [](World& w) { w.looseItems[0].position.z -= 1.0; }},
        {"loose item spinning", [](World& w) { w.looseItems[0].angularVelocity.y = 0.25; }},
        {"loose support clock", [](World& w) { w.looseItems[0].restTimer = 0.125f; }},
        {"loose support clock again", [](World& w) { w.looseItems[0].restTimer = 0.25f; }},
        {"loose item turned", [](World& w) { w.looseItems[0].yaw = 0.5f; }},
        {"loose item tipped", [](World& w) { w.looseItems[0].pitch = -0.25f; }},
        {"loose item rolled", [](World& w) { w.looseItems[0].roll = 1.0f; }},
        {"loose item falling", [](World& w) { w.looseItems[0].velocity.x = -1.5; }},
        {"loose item asleep", [](World& w) { w.looseItems[0].resting = !w.looseItems[0].resting; }},
        {"loose item carried", [](World& w) { w.looseItems[0].carrierPartId = w.parts[0].id; }},
        {"loose cargo offset", [](World& w) { w.looseItems[0].carrierOffset.y = 0.375; }},
        {"loose cargo yaw", [](World& w) { w.looseItems[0].carrierYaw = 0.5; }},
        {"loose cargo pitch", [](World& w) { w.looseItems[0].carrierPitch = -0.5; }},
        {"loose cargo roll", [](World& w) { w.looseItems[0].carrierRoll = 0.25; }},
        {"loose cargo candidate", [](World& w) { w.looseItems[0].cargoCandidate = !w.looseItems[0].cargoCandidate; }},
        {"loose item stepped back", [](World& w) { w.looseItems[0].previousPosition.x += 1.0; }},
        {"loose stack count", [](World& w) { w.looseItems[0].item.count += 1; }},
        {"loose stack size", [](World& w) { w.looseItems[0].item.sizeY = 0.5f; }},
        {"loose stack worn", [](World& w) { w.looseItems[0].item.condition = 21.0f; }},
        {"loose item finish", [](World& w) { w.looseItems[0].item.finish.wearB = 0.5f; }},
        {"loose item dropped",
         [](World& w) {
             // Adding an element of the same vector is allowed by push_back even when the storage
             // has to grow. The copy then gets an id of its own from the World's counter, leaving
             // the id as the one difference between the two items.
             w.looseItems.push_back(w.looseItems[0]);
             w.looseItems.back().id = w.nextLooseItemId++;
         }},
        {"loose counter", [](World& w) { w.nextLooseItemId += 1; }},
        {"loose item painted", [](World& w) { w.looseItems[0].item.kind = kindValue(ItemKind::CorrugatedMetalSheet); }},
        {"loose paint worn", [](World& w) { w.looseItems[0].item.finish.wearA = 0.375f; }},
        {"loose bottle", [](World& w) { w.looseItems[0].item.kind = kindValue(ItemKind::WaterBottle); }},
        {"loose water", [](World& w) { w.looseItems[0].item.contents.water = 0.25f; }},
        {"loose battery", [](World& w) { w.looseItems[0].item.kind = kindValue(ItemKind::Battery45Ah); }},
        {"loose charge", [](World& w) { w.looseItems[0].item.charge = 40.0f; }},
        {"bottle in the pack", [](World& w) { w.pack.entries[0].item.kind = kindValue(ItemKind::WaterBottle); }},
        {"water in the pack", [](World& w) { w.pack.entries[0].item.contents.water = 0.125f; }},
        {"animal",
         [](World& w) {
             // A default animal is enough, since the edits that follow change only its position
             // and the wildlife records around it. They reach it through back(), so it has to stay
             // the last one in the list.
             w.wildlife.push_back(WildlifeAnimal{});
             w.wildlife.back().id = 9;
         }},
        {"animal moved", [](World& w) { w.wildlife.back().position.x = 4.0; }},
        {"animal region", [](World& w) { w.wildlifeSpawnRecord.insert(17); }},
        {"wildlife clock", [](World& w) { w.wildlifeClock = 0.5f; }},
        {"bandit",
         [](World& w) {
             w.bandits.push_back(Bandit{});
             w.bandits.back().id = 12;
         }},
        {"bandit clock", [](World& w) { w.banditClock = 1.25f; }},
        {"bandit site", [](World& w) { w.bandits.back().homeSiteId = 4; }},
        {"bandit outfit", [](World& w) { w.bandits.back().outfitVariant = 2; }},
        {"bandit state", [](World& w) { w.bandits.back().state = BanditState::Chase; }},
        {"bandit target", [](World& w) { w.bandits.back().targetId = 3; }},
        {"bandit walked", [](World& w) { w.bandits.back().position.x = 0.5; }},
        {"bandit home", [](World& w) { w.bandits.back().home.z = -2.0; }},
        {"bandit goal", [](World& w) { w.bandits.back().goal.y = 1.0; }},
        {"bandit saw", [](World& w) { w.bandits.back().lastSeen.x = 7.0; }},
        {"bandit heading", [](World& w) { w.bandits.back().heading = 0.75f; }},
        {"bandit hurt", [](World& w) { w.bandits.back().health = 40.0f; }},
        {"bandit action", [](World& w) { w.bandits.back().actionTimer = 0.5f; }},
        {"bandit search", [](World& w) { w.bandits.back().searchTimer = 2.0f; }},
        {"bandit gait", [](World& w) { w.bandits.back().gaitPhase = 1.0f; }},
        {"bandit speed", [](World& w) { w.bandits.back().speed = 1.5f; }},
        {"bandit corpse", [](World& w) { w.bandits.back().corpseAge = 3.0f; }},
        {"bandit fell", [](World& w) { w.bandits.back().speedAtDeath = 2.5f; }},
        {"bandit looted", [](World& w) { w.bandits.back().lootDropped = true; }},
        {"bandit weave", [](World& w) { w.bandits.back().weaveTimer = 0.25f; }},
        {"bandit weave left", [](World& w) { w.bandits.back().weaveTimeLeft = 0.5f; }},
        {"bandit weave side", [](World& w) { w.bandits.back().weaveSide = -1.0f; }},
        {"bandit weaves", [](World& w) { w.bandits.back().weaveCount = 3; }},
        {"bandit path",
         [](World& w) {
             w.bandits.back().path.push_back(Vec3{1.0, 0.0, 1.0});
         }},
        {"bandit used site", [](World& w) { w.banditSpawnRecord.insert(81); }},
        {"fuel line",
         [](World& w) {
             // The line starts with an empty route, so that the next edit can add the first point
             // and the later ones can move that point and change the parts the line joins. Each of
             // these steps alters a single input of the section.
             w.fuelLines.push_back(FuelLine{w.parts[0].id, 0, {}});
         }},
        {"fuel line routed",
         [](World& w) {
             w.fuelLines[0].route.push_back(HosePoint{w.parts[1].id, Vec3{0.25, 0.0, 0.0}});
         }},
        {"fuel route moved", [](World& w) { w.fuelLines[0].route[0].offset.z = -0.5; }},
        {"fuel route part", [](World& w) { w.fuelLines[0].route[0].partId = w.parts[0].id; }},
        {"fuel line engine", [](World& w) { w.fuelLines[0].enginePart = w.parts[1].id; }},
        {"fuel line tank", [](World& w) { w.fuelLines[0].tankPart = w.parts[1].id; }},
        {"fill hose",
         [](World& w) {
             // The hose joins the first two parts and starts without supports. It is filled,
             // changed at both ends and finally removed, which returns the list to empty, a state
             // whose text was kept before the hose was added.
             w.fillHoses.push_back(FillHose{w.parts[0].id, w.parts[1].id, {}});
         }},
        {"fill hose support",
         [](World& w) {
             w.fillHoses[0].supports.push_back(HosePoint{w.parts[0].id, Vec3{}});
         }},
        {"fill hose filler", [](World& w) { w.fillHoses[0].fillerPart = w.parts[1].id; }},
        {"fill hose tank", [](World& w) { w.fillHoses[0].tankPart = w.parts[0].id; }},
        {"fill hose gone", [](World& w) { w.fillHoses.clear(); }},
        {"jeep paint", [](World& w) { w.jeepBodyFinish.wearA = 0.125f; }},
        {"bonnet paint", [](World& w) { w.jeepComponentFinish[7].cropSize.y = 0.5; }},
        {"part paint", [](World& w) { w.parts[1].finish.wearB = 0.75f; }},
        {"part liquid", [](World& w) { w.parts[0].contents.water += 1.0f; }},
        {"part charge", [](World& w) { w.parts[0].batteryCharge = 10.0f; }},
        {"jeep engine", [](World& w) { w.jeepControls.rpm = 1234.5f; }},
        {"jeep service", [](World& w) { w.jeepControls.odometer = 77.0f; }},
        {"jeep trip", [](World& w) { w.jeepControls.tripDistance = 5.0; }},
        {"part battery", [](World& w) { w.parts[0].kind = static_cast<int32_t>(PartKind::Battery45Ah); }},
        {"part battery charge", [](World& w) { w.parts[0].batteryCharge = 20.0f; }},
        {"part moved", [](World& w) { w.parts[1].position.x = -0.0; }},
        {"part renumbered", [](World& w) { w.parts[1].id = w.nextPartId++; }},
        {"part kind", [](World& w) { w.parts[1].kind = w.parts[0].kind; }},
        {"loose item renumbered", [](World& w) { w.looseItems[0].id = w.nextLooseItemId++; }},
        {"build renumbered", [](World& w) { w.assemblies[0].id = w.nextAssemblyId++; }},
        {"part erased", [](World& w) { w.parts.pop_back(); }},
        {"jeep settled a hair", [](World& w) { w.jeepPosition.y = std::nextafter(w.jeepPosition.y, 1e9); }},
        {"jeep turned", [](World& w) { w.jeepYaw += 0.25f; }},
        {"jeep rolling", [](World& w) { w.jeepSpeed = 1.5f; }},
        {"jeep odometer", [](World& w) { w.jeepOdometer += 2.0f; }},
        {"jeep component", [](World& w) { w.jeepComponentMask ^= 2u; }},
        {"jeep pitch", [](World& w) { w.jeepPitch = -0.0f; }},
        {"jeep roll", [](World& w) { w.jeepRoll = 0.0625f; }},
        {"jeep wheels", [](World& w) { w.jeepWheelSpin += 3.0f; }},
        {"jeep steer", [](World& w) { w.jeepSteer = -0.5f; }},
        {"jeep headlights", [](World& w) { w.jeepHeadlights = !w.jeepHeadlights; }},
        {"jeep radio", [](World& w) { w.jeepRadioChannel = 7; }},
        {"jeep velocity", [](World& w) { w.jeepVelocity.z = 0.5; }},
        {"jeep spin", [](World& w) { w.jeepAngularVelocity.x = -0.25; }},
        {"jeep motion", [](World& w) { w.jeepMotionValid = !w.jeepMotionValid; }},
        {"jeep wheels down", [](World& w) { w.jeepGroundedWheels = 3; }},
        {"jeep aground", [](World& w) { w.jeepOnGround = !w.jeepOnGround; }},
        {"camp", [](World& w) { w.campEnabled = !w.campEnabled; }},
        {"jeep gone", [](World& w) { w.jeepPresent = !w.jeepPresent; }},
        {"camp moved", [](World& w) { w.campPosition.x += 0.5; }},
        {"jeep worn", [](World& w) { w.jeepComponentCondition[10] = 33.0f; }},
        {"jeep parking brake", [](World& w) { w.jeepParkingBrake.applied = !w.jeepParkingBrake.applied; }},
        {"jeep parking brake pulled", [](World& w) { w.jeepParkingBrake.changes += 1; }},
        {"jeep bonnet", [](World& w) { w.jeepBonnetOpen = !w.jeepBonnetOpen; }},
        {"jeep bonnet swinging", [](World& w) { w.jeepBonnetAnimation = 0.5f; }},
        {"jeep brake lamp", [](World& w) { w.jeepBrakeLamp = !w.jeepBrakeLamp; }},
        {"jeep reverse lamp", [](World& w) { w.jeepReverseLamp = !w.jeepReverseLamp; }},
        {"build parking brake",
         [](World& w) { w.assemblies[0].parkingBrake.applied = !w.assemblies[0].parkingBrake.applied; }},
        {"build parking brake pulled", [](World& w) { w.assemblies[0].parkingBrake.changes += 2; }},
        {"build reverse lamp", [](World& w) { w.assemblies[0].reverseLamp = !w.assemblies[0].reverseLamp; }},
        {"part swinging", [](World& w) { w.parts[0].openAnimation = 0.25f; }},
        {"workstation", [](World& w) { w.parts[0].workstationStorageB = w.storages[0].id; }},
        {"storage renamed", [](World& w) { w.storages[0].name = "Tools"; }},
        {"link",
         [](World& w) {
             // Joins the first two parts as type 3; the next edit changes the type to 2 and leaves
             // both ends alone, so the section has to be rebuilt for the type by itself.
             w.mechanicalLinks.push_back(MechanicalLink{w.parts[0].id, w.parts[1].id, 3});
         }},
        {"link retyped", [](World& w) { w.mechanicalLinks[0].type = 2; }},
        {"camp lamp", [](World& w) { w.campLampAdded = !w.campLampAdded; }},
        {"building light", [](World& w) { w.buildingLights[77].fixtures.resize(2); }},
        {"building switch", [](World& w) { w.buildingLights[77].on = !w.buildingLights[77].on; }},
        {"building switch taken", [](World& w) { w.buildingLights[77].switchRemoved = true; }},
        {"building tube", [](World& w) { w.buildingLights[77].fixtures[1].tubeCondition[2] = 40.0f; }},
        {"building fixture out", [](World& w) { w.buildingLights[77].fixtures[0].removed = true; }},
        {"second building", [](World& w) { w.buildingLights[78] = w.buildingLights[77]; }},
        {"seat", [](World& w) { w.seatPartId = w.parts[0].id; }},
        {"content", [](World& w) { w.contentRevision += 1; }},
        {"thirst rule", [](World& w) { w.thirstEnabled = !w.thirstEnabled; }},
        {"shotgun",
         [](World& w) {
             // The slot takes a copy of a full item record and then becomes a pump shotgun. The
             // kind has to be set before the following edit, which loads three shells into this
             // slot.
             w.hotbar[1] = w.pack.entries[0].item;
             w.hotbar[1].kind = kindValue(ItemKind::PumpShotgun);
         }},
        {"shotgun loaded", [](World& w) { w.hotbar[1].loadedShells = 3; }},
        {"placed shotgun", [](World& w) { w.parts[1].kind = static_cast<int32_t>(PartKind::PumpShotgun); }},
        {"placed shotgun loaded", [](World& w) { w.parts[1].loadedShells = 2; }},
        {"practice target", [](World& w) { w.practiceTargets[w.parts[1].id].totalHits = 3; }},
        {"aiming", [](World& w) { w.character.combat.aiming = !w.character.combat.aiming; }},
        {"vehicle discovered", [](World& w) { w.discoveredVehicles.insert(4242); }},
        {"passenger", [](World& w) { w.inPassengerSeat = !w.inPassengerSeat; }},
        {"stock added", [](World& w) { w.initialStockAdded = !w.initialStockAdded; }},
        {"towed", [](World& w) { w.assemblies[0].towParentId = 9; }},
        {"coupler", [](World& w) { w.assemblies[0].couplerPartId = w.parts[0].id; }},
        {"hitch ball", [](World& w) { w.assemblies[0].hitchBallPartId = w.parts[1].id; }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        edit(world);
        check(world);
    }
    SCOPED_TRACE("back to the start and forth again");
    // Goes from the last World to the first, forward and back again. The text of the first World
    // was kept many edits ago, so it can be reused only where its bytes match, and it must not be
    // mixed with sections of the World written in between.
    check(start);
    check(world);
    check(start);
    // More Worlds than a section keeps texts for, then again newest to oldest.
    std::vector<World> players(20, world);
    // The twenty Worlds differ in the condition of one pack item and the place of one loose item
    // and share the rest. That makes new texts for some sections on each turn while the others can
    // be reused.
    for (std::size_t i = 0; i < players.size(); ++i) {
        players[i].pack.entries[0].item.condition = static_cast<float>(i);
        players[i].looseItems[0].position.x += static_cast<double>(i);
        check(players[i]);
    }
    // The decrement happens in the test, so the body sees 19 down to 0 and the unsigned index does
    // not wrap around inside the loop. Going newest to oldest meets the recent texts first and
    // then those that may have been discarded.
    for (std::size_t i = players.size(); i-- > 0;) {
        check(players[i]);
    }
}

TEST(SaveTextWriter, KeptPartLinesStayRightPastTheKeepersLimit)
{
    World world = richWorld();
    ASSERT_FALSE(world.parts.empty());
    const Part model = world.parts[0];
    // 2048 is the most parts a save may hold; a row in the header test has "parts 2049" refused.
    // Six rounds of as many different parts ask for 12288 separate lines.
    std::vector<Part> many(2048, model);
    for (int round = 0; round < 6; ++round) {
        for (std::size_t i = 0; i < many.size(); ++i) {
            // A round uses 2048 steps out of a span of 4096, so no yaw comes back in a later
            // round: round 0 covers steps 0 to 2047 and round 1 covers 4096 to 6143. The largest
            // yaw is 22527 steps, about 2.25, where floats are still much finer than one step of
            // 0.0001.
            many[i].yaw = static_cast<float>(round * 4096 + static_cast<int>(i)) * 1e-4f;
        }
        world.parts = many;
        std::string expected;
        // The new thread sees this round's parts alone, while the test's thread still carries
        // lines from earlier rounds. A line lost or mixed up when the limit is passed would show
        // as a difference between the two texts.
        std::thread([&] { expected = textOf(world); }).join();
        EXPECT_EQ(textOf(world), expected) << round;
    }
}

TEST(SaveTextWriter, RefusesMoreBatteriesThanTheServiceSectionCanNumber)
{
    std::string message;
    // One battery above the limit of 32768. The writer reports the failure through both channels,
    // an empty text and a sentence, and callers should not save the text without looking at them.
    EXPECT_EQ(writeWorldText(storedBatteriesWorld(32769), message), "");
    EXPECT_EQ(message, "This world holds more batteries than a save can record (at most 32768).");
}

TEST(SaveTextReader, RichWorldsReadBackEqualAndWriteTheSameText)
{
    const std::vector<std::pair<const char*, World>> worlds{
        {"rich", richWorld()}, {"camp", newCampWorld()}, {"fueled truck", fueledTruckWorld()}};
    for (const auto& [name, world] : worlds) {
        SCOPED_TRACE(name);
        const std::string text = textOf(world);
        World read;
        std::string message;
        ASSERT_TRUE(load(text, read, message)) << message;
        EXPECT_TRUE(read == world);
        // Comparing the second text as well catches what == cannot see, such as a zero that
        // changed its sign, since 0.0 and -0.0 are equal as numbers but are written differently.
        EXPECT_EQ(textOf(read), text);
    }
}

TEST(SaveTextReader, NumbersIgnoreTheGlobalLocale)
{
    const World world = richWorld();
    const std::string text = textOf(world);
    std::locale german;
    try {
        // The constructor throws std::runtime_error when the system does not know the name. It
        // runs before the global locale is touched, so the skip has nothing to undo.
        german = std::locale("de_DE.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    const std::locale previous = std::locale::global(german);
    // In this locale a number such as 0.5 would be written as 0,5 by code that follows the global
    // setting. The C++ and the C locale are both set, so streams as well as printf and strtod
    // style functions are covered.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const std::string germanText = textOf(world);
    World read;
    std::string message;
    const bool ok = load(text, read, message);
    // Both locales are put back before anything is checked, because a failing ASSERT leaves the
    // test at once and would carry the German setting into the tests that run after it. For the
    // same reason the result of the load is held in ok.
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(germanText, text);
    ASSERT_TRUE(ok) << message;
    EXPECT_TRUE(read == world);
}

TEST(SaveTextReader, AcceptsEveryRevisionWithItsGameVersions)
{
    struct Row {
        int revision;
        std::vector<std::string> versions;
        int generation;
    };
    // Up to revision 8 a revision is accepted only with versions that belong to it. The rows take
    // samples from those sets, and the third number is the world generation used with them.
    const std::vector<Row> rows{
        {1, {"0.1.0"}, 1},
        {2, {"0.2.0"}, 1},
        {3, {"0.3.0"}, 2},
        {4, {"0.4.0", "0.4.1"}, 2},
        {5, {"0.4.2"}, 2},
        {6, {"0.4.3", "0.4.21", "0.5.1", "0.6.0", "0.7.0", "0.7.32", "0.7.43"}, 2},
        {7, {"0.4.21"}, 3},
        {8, {"0.5.0", "0.6.1", "0.7.3", "0.7.4", "0.7.28", "0.7.32", "0.7.43"}, 4},
    };
    std::vector<Row> all = rows;
    for (int r = 9; r <= 23; ++r) {
        // From revision 9 the version may be any well-formed one, including 9.9.9 and a part of
        // nine digits. Ten digits are too many, as the test of bad headers shows with
        // 0.7.1234567890.
        all.push_back({r, {"0.7.43", "9.9.9", "123456789.0.1"}, 4});
    }
    for (const Row& row : all) {
        for (const std::string& version : row.versions) {
            SCOPED_TRACE(std::to_string(row.revision) + " " + version);
            World world;
            // Set to something other than the 1977 in the text, so the check on the seed below can
            // pass only if the reader really stored it.
            world.seed = 1;
            std::string message;
            ASSERT_TRUE(load(oldTextOf(plainWorld(), {row.revision, version, row.generation, {}}), world, message))
                << message;
            EXPECT_EQ(world.saveRevision, row.revision);
            // A revision 1 text has no game line, so for the first row the reader has to supply
            // "0.1.0" itself.
            EXPECT_EQ(world.gameVersion, version);
            EXPECT_EQ(world.seed, 1977u);
            // A World counts as migrated if either number is not the current one. Revision 23 with
            // version 9.9.9 is therefore marked as migrated, while revision 23 with 0.7.43 is not.
            EXPECT_EQ(world.migratedOnLoad, row.revision < 23 || version != "0.7.43");
        }
    }
}

TEST(SaveTextReader, RefusesBadHeadersWithTheirSentences)
{
    const std::string header = "Unsupported or damaged save header. Original save was preserved.";
    const std::string malformed = "Save game version is malformed; original save was preserved.";
    const std::string unsupported = "Save game version is unsupported; original save was preserved.";
    const std::string generation = "Unsupported world-generation version; original save was preserved.";
    const std::string fields = "Save fields are missing or malformed.";
    auto at = [](int r, std::string v, int g) { return oldTextOf(plainWorld(), {r, std::move(v), g, {}}); };
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        // If the searched text is absent, find gives npos and std::string::replace throws
        // std::out_of_range. A row whose pattern no longer occurs thus fails the test instead of
        // loading an unchanged text.
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The last hotbar slot takes any item.
    auto replaceLast = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.rfind(from), from.size(), to);
        return text;
    };
    const std::string current = at(23, "0.7.43", 4);
    // Several rows sit just past a limit: seed 4294967296 is one above the largest 32-bit value,
    // 2049 parts is one above 2048, and item kind 116 is refused at revision 19 but passes at 20
    // further down. Others pair a valid version with the wrong revision, which has its own
    // sentence for 0.4.20 at 7 and 0.4.21 at 8.
    const std::vector<std::pair<std::string, std::string>> rows{
        {"", header},
        {replace(current, "KORVALE_SAVE 23", "KORVALE_SAVE 0"), header},
        {replace(current, "KORVALE_SAVE 23", "KORVALE_SAVE 24"), header},
        {replace(current, "KORVALE_SAVE 23", "KORVALE_SAVES 23"), header},
        {"garbage " + current, header},
        {replace(current, "game 0.7.43", "game 0.7.1234567890"), malformed},
        {replace(current, "game 0.7.43", "game 0.743"), malformed},
        {replace(current, "game 0.7.43", "game 0.7."), malformed},
        {replace(current, "game 0.7.43", "game 0.7.4.3"), malformed},
        {replace(current, "game 0.7.43", "gamer 0.7.43"), malformed},
        {at(2, "0.3.0", 1), unsupported},
        {at(5, "0.4.3", 2), unsupported},
        {at(6, "0.4.2", 2), unsupported},
        {at(6, "0.7.33", 2), unsupported},
        {at(7, "0.3.0", 3), unsupported},
        {at(7, "0.4.20", 3), "Unsupported new save revision."},
        {at(8, "0.4.21", 4), "Unsupported new save revision."},
        {at(8, "0.7.40", 4), unsupported},
        {at(6, "0.4.3", 3), generation},
        {at(7, "0.4.21", 4), generation},
        {at(23, "0.7.43", 1), generation},
        {at(23, "0.7.43", 5), generation},
        {replace(current, "seed 1977", "seed 4294967296"), fields},
        {replace(current, "seed 1977", "seed -1"), fields},
        {replace(current, "driving 0", "driving 2"), fields},
        {replace(current, "campfire 0", "campfire 2"), "World clock, jump or fire record is malformed."},
        {replace(at(2, "0.2.0", 1), "vehicle 8 0 -4 0 0 0 0", "vehicle 8 0 -4 0 0 0 1024"),
         "Legacy vehicle contains unknown components."},
        {replaceLast(current, "held 0 0 0 0 0 100", "held 117 1 0 0 0 100"), "Held-item record is malformed."},
        {replaceLast(at(19, "0.7.43", 4), "held 0 0 0 0 0 100", "held 116 1 0 0 0 100"),
         "Held-item record is malformed."},
        {replace(at(3, "0.3.0", 2), "held 0 0", "held 17 1"), "Legacy held-item kind is unknown."},
        {replace(at(2, "0.2.0", 1), "held 0 0", "held 13 1"), "Legacy held-item kind is unknown."},
        {replace(at(3, "0.3.0", 2), "parts 0", "parts 1\npart 1 2 0 0 0 0 1 0 0"),
         "Constructed part material is unknown."},
        {replace(current, "parts 0", "parts 2049"), "Constructed part count is missing or too large."},
        {replace(current, "beacons 1 0", "beacons 1 65"), "Radio beacon count is malformed."},
    };
    for (const auto& [text, sentence] : rows) {
        SCOPED_TRACE(sentence + "\n" + text.substr(0, 80));
        // The destination is a filled camp World and not an empty one, so that a reader which
        // cleared it or wrote into it before failing would be noticed in the last comparison.
        World world = newCampWorld();
        const World before = world;
        std::string message;
        EXPECT_FALSE(load(text, world, message));
        EXPECT_EQ(message, sentence);
        EXPECT_TRUE(world == before);
    }
    // The neighbours of the refused values pass.
    World world;
    std::string message;
    EXPECT_TRUE(load(replace(current, "seed 1977", "seed 4294967295"), world, message)) << message;
    EXPECT_TRUE(load(replaceLast(at(20, "0.7.43", 4), "held 0 0 0 0 0 100", "held 116 1 0 0 0 100"), world,
                     message))
        << message;
    EXPECT_TRUE(load(at(7, "0.4.21", 3), world, message)) << message;
    EXPECT_TRUE(load(at(8, "0.5.0", 4), world, message)) << message;
}

TEST(SaveTextReader, EachMissingSectionIsRefusedWhereItIsRequired)
{
    struct Section {
        const char* key;
        int firstVersion;   // 0.7.n it came with; 0 for sections of a revision
        int firstRevision;  // revision from which it is required
        const char* sentence;
    };
    const std::vector<Section> sections{
        {"content", 0, 9, "Save is missing its content records."},
        {"survival_rules", 0, 9, "Save is missing its survival settings."},
        {"wildlife", 0, 9, "Save is missing its wildlife records."},
        {"bodywork", 4, 9, "Save is missing its required bodywork records."},
        {"vehicles", 6, 9, "Save is missing its required vehicle records."},
        {"inventory_layout", 8, 9, "Save is missing its required upgrade records."},
        {"engine_controls", 14, 9, "Save is missing its required ignition records."},
        {"beacon_attachments", 14, 9, "Save is missing its required beacon attachment records."},
        {"combat_state", 15, 9, "Save is missing its required combat records."},
        {"day_night", 20, 9, "Save is missing its day and night settings."},
        {"fluids", 25, 9, "Save is missing its required fluid records."},
        {"fuel_lines", 29, 9, "Save is missing its required fuel line records."},
        {"workstations", 32, 9, "Save is missing its workstation storage records."},
        {"bandits", 0, 10, "Save is missing bandit records."},
        {"vehicle_service", 0, 12, "Vehicle service records are missing."},
        {"parking_brakes", 0, 17, "Parking brake records are missing."},
        {"storage_names", 0, 19, "Container name records are missing."},
        {"vehicle_animation", 0, 21, "Vehicle animation records are missing."},
        {"vehicle_signals", 0, 21, "Vehicle signal records are missing."},
    };
    // The pairs straddle the points where a section becomes required: 0.7.3 and 0.7.4 for
    // bodywork, 0.7.28 below fuel lines at 29, and revisions 9 and 10, 11 and 12, 16 and 17, 18
    // and 19, 20 and 21 for the sections tied to a revision.
    const std::vector<std::pair<int, std::string>> texts{
        {8, "0.7.3"},  {8, "0.7.4"},  {8, "0.7.13"}, {8, "0.7.28"}, {8, "0.7.43"}, {9, "0.7.43"},
        {10, "0.7.43"}, {11, "0.7.43"}, {12, "0.7.43"}, {16, "0.7.43"}, {17, "0.7.43"}, {18, "0.7.43"},
        {19, "0.7.43"}, {20, "0.7.43"}, {21, "0.7.43"}, {23, "0.7.43"}};
    World full = plainWorld();
    for (const auto& [revision, version] : texts) {
        for (const Section& section : sections) {
            // The test for firstVersion above 0 is needed because fromVersion accepts "0.7.43"
            // whatever the starting number. Without it, a revision 8 text of 0.7.43 would seem to
            // need bandits, which are required only from revision 10.
            const bool required = revision >= section.firstRevision ||
                                  (section.firstVersion > 0 && fromVersion(version, section.firstVersion));
            // Where the revision has no such section, oldTextOf leaves it out anyway and the extra
            // drop changes nothing. Those texts then have to load.
            const std::string text = oldTextOf(full, {revision, version, 4, {section.key}});
            SCOPED_TRACE(std::to_string(revision) + " " + version + " without " + section.key);
            World world;
            const World before = world;
            std::string message;
            const bool ok = load(text, world, message);
            if (required) {
                EXPECT_FALSE(ok);
                EXPECT_EQ(message, section.sentence);
                EXPECT_TRUE(world == before);
            } else {
                EXPECT_TRUE(ok) << message;
            }
        }
    }
}

TEST(SaveTextReader, SectionsMustComeInOrderAndNothingMayFollowTheEnd)
{
    const std::string current = oldTextOf(plainWorld(), {});
    auto refused = [](const std::string& text, const std::string& sentence) {
        World world = newCampWorld();
        const World before = world;
        std::string message;
        EXPECT_FALSE(load(text, world, message));
        EXPECT_EQ(message, sentence);
        EXPECT_TRUE(world == before);
    };
    const std::string trailing = "Save is incomplete or has unexpected trailing data.";
    refused(current + "x\n", trailing);
    refused(current + "END\n", trailing);
    // Removes the four characters of "END\n". The reader names the section it was in when the text
    // ran out, here the signals, and not the general sentence about trailing data.
    refused(current.substr(0, current.size() - 4), "Vehicle signal records are incomplete.");

    const std::vector<std::string> lines = linesOf(current);
    std::string swapped;
    std::string combat;
    for (const std::string& line : lines) {
        // The combat section spans three kinds of lines, and they have to move together. They are
        // collected here and put back after the fluids line, which normally comes later, so the
        // text holds the same lines in another order.
        if (firstWord(line) == "combat_state" || firstWord(line) == "loaded_weapons" ||
            firstWord(line) == "practice_targets") {
            combat += line + '\n';
        } else {
            swapped += line + '\n';
            if (firstWord(line) == "fluids") {
                swapped += combat;
            }
        }
    }
    // The section is in the text, but not where it is looked for, so the reader reports it as
    // missing. An unknown line placed right before it has the same effect in the next case.
    refused(swapped, "Save is missing its required combat records.");
    std::string unknown = current;
    unknown.insert(unknown.find("combat_state"), "mystery 1\n");
    refused(unknown, "Save is missing its required combat records.");

    // A revision 3 text has only optional sections: an unknown word is passed over
    // by every test and is refused at the end.
    std::string old = oldTextOf(plainWorld(), {3, "0.3.0", 2, {}});
    old.insert(old.find("END"), "mystery\n");
    refused(old, trailing);

    World world;
    std::string message;
    // Whitespace after END is the one kind of trailing text that passes; a single letter or a
    // second END is refused above.
    EXPECT_TRUE(load(current + "  \n\n\t", world, message)) << message;
}

TEST(SaveTextReader, SectionRecordsAreChecked)
{
    const std::string current = oldTextOf(plainWorld(), {});
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        // Unlike the helper of the header test, this one reports a missing pattern and hands back
        // the text unchanged, so the message names the pattern and the other rows still run.
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // Name records need a storage to refer to, so this World gets one chest. It takes the first
    // storage id, 1, which is why the rows below use 1 for the chest and 2 for a storage that does
    // not exist.
    World withChest = plainWorld();
    Storage chest;
    chest.id = withChest.nextStorageId++;
    chest.minCorner = {40.0, 0.0, 40.0};
    chest.maxCorner = {40.5, 0.5, 40.5};
    chest.contents = gridShapeForCells(8);
    withChest.storages.push_back(chest);
    const std::string chested = textOf(withChest);
    // Each row damages one section of a text that is otherwise good, so the sentence can be tied
    // to that section. The row that adds vehicle_animation at revision 20 shows that a section can
    // also be refused for coming too early, since it belongs to revision 21 and later.
    const std::vector<std::pair<std::string, std::string>> rows{
        {replace(current, "vitals 100 100 37", "vitals 100 x 37"), "Malformed vitals."},
        {replace(current, "character 2 0", "character 3 0"), "Character record is malformed."},
        {replace(current, "character 2 0", "character 2 7"), "Character record is malformed."},
        {replace(current, "character 2 0 0 0", "character 2 0 0 117"), "Character clothing identifier is invalid."},
        {replace(current, "start 0 0", "start 0 2"), "World start settings are malformed."},
        {replace(current, "links 0", "links 1\n1 2 3"), "Mechanical link is malformed."},
        {replace(current, "lighting 0 0", "lighting 0 2\nbuilding_light 5 1 0 1\nfixture 100 0 -1 -1 -1 -1\n"
                                          "building_light 5 1 0 1\nfixture 100 0 -1 -1 -1 -1"),
         "Duplicate building lighting state."},
        {replace(current, "lighting 0 0", "lighting 0 1\nbuilding_light 5 1 0 5"),
         "Building light record is malformed."},
        {replace(current, "content 8", "content 9"), "World content revision is unsupported."},
        {replace(current, "survival_rules 1", "survival_rules 2"), "Survival settings are malformed."},
        {replace(current, "towing 0", "towing 1\n1 0 0 0"), "Towing records are incomplete."},
        {replace(current, "vehicles 1 0 0 0", "vehicles 1 0 0 2\n5\n5"), "Vehicle discovery identity is invalid."},
        {replace(current, "day_night 1 0.5", "day_night 1 1.5"), "Day and night settings are malformed."},
        {replace(current, "day_night 1 0.5", "day_night 1 -0.5"), "Day and night settings are malformed."},
        {replace(current, "workstations 1 0", "workstations 1 1\n1 0 0"),
         "Workstation storage records are malformed."},
        {replace(chested, "storage_names 1 0", "storage_names 1 1\n2 \"Spare\""),
         "Container name refers to missing storage."},
        {replace(chested, "storage_names 1 0", "storage_names 1 1\n1 \"\""), "Container name is invalid or repeated."},
        {replace(chested, "storage_names 1 0", "storage_names 1 2\n1 \"A\"\n1 \"B\""),
         "Container name records are malformed."},
        {replace(oldTextOf(plainWorld(), {20, "0.7.43", 4, {}}), "END", "vehicle_animation 1 0 -1 0\nEND"),
         "Vehicle animation records are not part of this save revision."},
        {replace(current, "vehicle_signals 1 1\n0 0 0\nEND", "vehicle_signals 1 1\n0 0 0"),
         "Vehicle signal records are incomplete."},
        {replace(current, "bandits 2", "bandits 2 x"), ""},
    };
    for (const auto& [text, sentence] : rows) {
        SCOPED_TRACE(sentence);
        World world = newCampWorld();
        const World before = world;
        std::string message;
        EXPECT_FALSE(load(text, world, message));
        // An empty sentence in a row means that the exact wording is left open. The load must
        // still fail, and the check below still asks for some message.
        if (!sentence.empty()) {
            EXPECT_EQ(message, sentence);
        }
        EXPECT_NE(message, "");  // no failure goes without a sentence
        EXPECT_TRUE(world == before);
    }
    World world;
    std::string message;
    // The share of night may be exactly 1, the upper end of its range; the rows above have 1.5 and
    // -0.5 refused.
    EXPECT_TRUE(load(replace(current, "day_night 1 0.5", "day_night 1 1"), world, message)) << message;
    // The name stands in the text with a backslash before each inner quote, and the reader has to
    // remove them again, which the last check confirms.
    EXPECT_TRUE(load(replace(chested, "storage_names 1 0", "storage_names 1 1\n1 \"Spare \\\"parts\\\"\""), world,
                     message))
        << message;
    EXPECT_EQ(world.storages.at(0).name, "Spare \"parts\"");
}

TEST(SaveTextReader, FinalValidationFailureLeavesTheDestinationAlone)
{
    World broken = plainWorld();
    // 150 is a well-formed number, so the vitals line itself can be read and the fault shows only
    // when the World's values are judged. The writer does not object to it either, as textOf would
    // report that.
    broken.hunger = 150.0f;
    World world = newCampWorld();
    const World before = world;
    std::string message;
    EXPECT_FALSE(load(textOf(broken), world, message));
    EXPECT_NE(message, "");
    EXPECT_TRUE(world == before);
}

TEST(SaveTextReader, OldTextsAreRepairedOnLoad)
{
    std::string message;
    {
        SCOPED_TRACE("revision 1: the plank and sheet counters become stacks");
        std::string text = oldTextOf(plainWorld(), {1, "0.1.0", 1, {}});
        // The 15 characters are exactly "inventory 0 0 1". Three planks and two sheets must come
        // back as five carried items of kinds 1 and 2.
        text.replace(text.find("inventory 0 0 1"), 15, "inventory 3 2 1");
        World world;
        ASSERT_TRUE(load(text, world, message)) << message;
        EXPECT_EQ(world.countCarried(1) + world.countCarried(2), 5);
        // Revision 1 has no generation line, so the value comes from the reader, which has to give
        // at least 2.
        EXPECT_GE(world.generation, 2);
    }
    {
        SCOPED_TRACE("revision 6: no bodywork, weathered from the seed");
        World world;
        ASSERT_TRUE(load(oldTextOf(plainWorld(), {6, "0.4.3", 2, {}}), world, message)) << message;
        // Version 0.4.3 is older than the bodywork section, so the text says nothing about the
        // finish. A seed other than 0 shows that the load made one up for the jeep's body.
        EXPECT_NE(world.jeepBodyFinish.weatherSeed, 0u);
        EXPECT_TRUE(world.migratedOnLoad);
    }
    {
        SCOPED_TRACE("revision 8 at 0.7.28: no fuel lines, engines connected to their tanks");
        // The truck alone: the bus carries kinds a revision 8 text cannot name.
        World rig = fueledTruckWorld();
        std::erase_if(rig.parts, [](const Part& p) { return p.assemblyId == 2; });
        std::erase_if(rig.assemblies, [](const Assembly& a) { return a.id == 2; });
        // The part list was changed directly and not through the World, so the change has to be
        // announced by hand. The other tests here that assign parts and then use the World do the
        // same.
        notePartListChanged(rig);
        ASSERT_FALSE(rig.fuelLines.empty());
        std::string text = textOf(rig);
        World expected;
        // The uncut text is loaded first, so that if the shortened one fails below, the cause lies
        // in the cuts and not in the truck's World.
        ASSERT_TRUE(load(text, expected, message)) << message;
        // Replaces everything before the generation line, that is the header and the game line.
        // The truck has parts and fluids, so its text is cut by hand here instead of going through
        // oldTextOf.
        text.replace(0, text.find("generation"), "KORVALE_SAVE 8\ngame 0.7.28\n");
        const std::size_t from = text.find("\nfuel_lines");
        const std::size_t to = text.find("\nworkstations");
        // The span runs from the newline before fuel_lines to the newline before workstations, so
        // one newline remains and the neighbouring sections stay on separate lines. The later cut
        // from vehicle_animation to END uses the same trick and takes the signals along.
        text.erase(from, to - from);
        const std::size_t driver = text.find("\ncustom_driver") + 1;
        const std::size_t driverEnd = text.find('\n', driver);
        // Shortens the custom_driver line to the three tokens it has below revision 15, the same
        // cut as in oldTextOf. The 1 added to driver skips the newline that was part of the
        // search.
        text.replace(driver, driverEnd - driver, keepTokens(text.substr(driver, driverEnd - driver), 3));
        const std::size_t animation = text.find("\nvehicle_animation");
        text.erase(animation, text.find("\nEND") - animation);
        World world;
        ASSERT_TRUE(load(text, world, message)) << message;
        // The text has no fuel lines left, so the ones counted here were made by the load, one for
        // each line the truck had before.
        EXPECT_EQ(world.fuelLines.size(), rig.fuelLines.size());
        EXPECT_TRUE(world.migratedOnLoad);
    }
    {
        SCOPED_TRACE("revision 16 without parking brakes loads; at 17 it may not");
        World world;
        EXPECT_TRUE(load(oldTextOf(plainWorld(), {16, "0.7.43", 4, {"parking_brakes"}}), world, message))
            << message;
        EXPECT_FALSE(load(oldTextOf(plainWorld(), {17, "0.7.43", 4, {"parking_brakes"}}), world, message));
        EXPECT_EQ(message, "Parking brake records are missing.");
    }
    {
        SCOPED_TRACE("revision 13: a passenger seat measured like a dining chair becomes one");
        for (int revision : {13, 14}) {
            std::string text = oldTextOf(plainWorld(), {revision, "0.7.43", 4, {}});
            const std::string empty = "held 0 0 0 0 0 100";
            // The last empty record is the seventh slot, read back as hotbar[6]. Kind 9 with the
            // size 0.6 by 0.45 by 0.9 becomes kind 99 from a revision 13 text and stays 9 from a
            // revision 14 one.
            text.replace(text.rfind(empty), empty.size(), "held 9 1 0.6 0.45 0.9 100");
            World world;
            ASSERT_TRUE(load(text, world, message)) << message;
            EXPECT_EQ(world.hotbar[6].kind, revision == 13 ? 99 : 9);
        }
    }
    {
        SCOPED_TRACE("revision 8 without content records: content revision raised");
        World world;
        ASSERT_TRUE(load(oldTextOf(plainWorld(), {8, "0.7.43", 4, {"content"}}), world, message)) << message;
        EXPECT_GT(world.contentRevision, 0);
    }
    {
        SCOPED_TRACE("radar screens of channel 0 take the jeep's channel on the jeep, else 1");
        World base = plainWorld();
        base.jeepPresent = true;
        base.jeepRadioChannel = 9;
        // For a radar screen the flags hold its channel, and 0 here means none is set. The one on
        // the jeep should take the jeep's channel 9 and the one on the ground should get 1. The
        // text is of the current revision, so this repair is not limited to old saves.
        Part onJeep = test::partOf(base.nextPartId++, kindValue(PartKind::RadarScreen), 0, {0.0, 1.0, 0.5});
        onJeep.onJeep = true;
        Part ground = test::partOf(base.nextPartId++, kindValue(PartKind::RadarScreen), 0, {30.0, 0.3, 30.0});
        base.parts = {onJeep, ground};
        notePartListChanged(base);
        World world;
        const bool ok = load(textOf(base), world, message);
        ASSERT_TRUE(ok) << message;
        EXPECT_EQ(world.parts.at(0).flags, 9u);
        EXPECT_EQ(world.parts.at(1).flags, 1u);
    }
}

TEST(SaveTextReader, SnapshotWorldsSkipTheRepairsButNotTheValidation)
{
    // A load gives a radar screen of channel 0 the jeep's channel; a snapshot must show
    // it as the server holds it.
    World served = plainWorld();
    served.jeepPresent = true;
    served.jeepRadioChannel = 9;
    Part screen = test::partOf(served.nextPartId++, kindValue(PartKind::RadarScreen), 0, {0.0, 1.0, 0.5});
    screen.onJeep = true;
    served.parts = {screen};
    notePartListChanged(served);
    const std::string text = textOf(served);
    std::string message;

    World loaded;
    ASSERT_TRUE(load(text, loaded, message)) << message;
    // The ordinary load is run first to show that this text does trigger the repair. Without that,
    // the equal World from the snapshot would prove little.
    EXPECT_EQ(loaded.parts.at(0).flags, 9u);

    World snapshot;
    ASSERT_TRUE(deserializeSnapshotWorld(text, snapshot, message)) << message;
    // Equality includes the screen's flags, which must still be 0. The text is compared as well,
    // so a snapshot can be written again without a change.
    EXPECT_TRUE(snapshot == served);
    EXPECT_EQ(textOf(snapshot), text);

    World broken = plainWorld();
    broken.hunger = 150.0f;
    World untouched = newCampWorld();
    const World before = untouched;
    // Cleared by hand because the snapshot reader is called directly and not through load, and a
    // leftover sentence would satisfy the check on the message.
    message.clear();
    EXPECT_FALSE(deserializeSnapshotWorld(textOf(broken), untouched, message));
    EXPECT_NE(message, "");
    EXPECT_TRUE(untouched == before);
}

// Texts as the writers of revisions 1 and 3 made them.
TEST(SaveTextReader, ReadsHandMadeEarlyTexts)
{
    // Written out in full, so the reader is also checked against texts that do not depend on the
    // current writer or on the cuts made by oldTextOf. There is no game or generation line, and
    // the vehicle line has its six numbers.
    const std::string revision1 = "KORVALE_SAVE 1\n"
                                  "seed 1977\n"
                                  "player 0 0 8 0 0\n"
                                  "vehicle 8 0 -4 0 0 0\n"
                                  "driving 0\n"
                                  "bed 0 0 0 0\n"
                                  "inventory 4 2 1\n"
                                  "collected 0\n"
                                  "survival 2 0 100 9 0\n"
                                  "parts 0\n"
                                  "END\n";
    // The part lies at height 0.018, half of the thickness 0.036 that the load gives it, so it
    // rests on the ground. Its record carries no size or condition, and the fifth held record,
    // "held 1 3", names only a kind and a count.
    const std::string revision3 = "KORVALE_SAVE 3\ngame 0.3.0\ngeneration 2\nseed 1977\n"
                                  "player 0 0 8 0 0\n"
                                  "vehicle 8 0 -4 0 0 0 0 0 0 0 0 0 1\n"
                                  "driving 0\nbed 0 0 0 0\ninventory 0 0 2\ncollected 0\n"
                                  "survival 2 0 100 9 0\nclock 48 0\njump 0 0\ncampfire 0\n"
                                  "parts 1\n"
                                  "part 1 1 30 0.018 30 0 0 0 0\n"
                                  "pack\ngrid 10 6 60 1 0\n"
                                  "hotbar\nheld 0 0\nheld 0 0\nheld 0 0\nheld 0 0\nheld 1 3\nheld 0 0\nheld 0 0\n"
                                  "chests 1 0\nremoved 0\nsuppressed 0\ntrees 0\nbeacons 1 0\n"
                                  "END\n";
    std::string message;
    World first;
    ASSERT_TRUE(load(revision1, first, message)) << message;
    EXPECT_EQ(first.saveRevision, 1);
    EXPECT_EQ(first.gameVersion, "0.1.0");
    EXPECT_EQ(first.countCarried(1), 4);
    EXPECT_EQ(first.countCarried(2), 2);
    EXPECT_TRUE(first.migratedOnLoad);

    World third;
    ASSERT_TRUE(load(revision3, third, message)) << message;
    const Part* sheet = third.findPart(1);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->kind, kindValue(PartKind::CorrugatedMetalSheet));
    EXPECT_FALSE(sheet->onJeep);
    // Neither the size nor the condition of 100 is in the text; the reader fills in both for a
    // sheet of this revision. The plank in the hotbar gets its three measurements in the same way.
    EXPECT_EQ(sheet->size, (Vec3{1.1f, 0.036f, 1.5f}));
    EXPECT_EQ(sheet->condition, 100.0f);
    EXPECT_EQ(third.hotbar[4].kind, kindValue(ItemKind::WeatheredPlank));
    EXPECT_EQ(third.hotbar[4].count, 3);
    EXPECT_EQ(third.hotbar[4].sizeX, 1.6f);
    EXPECT_EQ(third.hotbar[4].sizeY, 0.32f);
    EXPECT_EQ(third.hotbar[4].sizeZ, 0.1f);
    // Written again, it is a current text that reads back to the same World.
    World again;
    // After one load the repairs are done and the World is written in the current form, so loading
    // and writing it once more must not change a character.
    ASSERT_TRUE(load(textOf(third), again, message)) << message;
    EXPECT_EQ(textOf(again), textOf(third));
}


// A revision 8 text of game version 0.7.5 has no vehicle records: builds hitched to the
// jeep's ball then name no coupler, and get the one nearest to that ball.
TEST(SaveTextReader, TowingOfOldTextsIsRepairedAndChecked)
{
    using namespace towrig;
    World rig = trailersBehindJeepWorld(1, 0.0);
    setHitched(rig, trailerA, 0, couplerOf(trailerA), 0);
    rig.stepTowing(nullptr, 0.0f);
    std::string message;
    // The rig is checked before it is written, so a load that fails below points to the reading
    // and not to a badly hitched trailer.
    ASSERT_TRUE(rig.validateTowing(message)) << message;
    const std::string current = textOf(rig);
    World expected;
    ASSERT_TRUE(load(current, expected, message)) << message;

    World world;
    // Version 0.7.5 comes just before the vehicles and towing sections at 0.7.6, so both are cut
    // and the coupler's id is not in the text. The id checked below can therefore only come from
    // the repair.
    ASSERT_TRUE(load(oldTextOf(rig, {8, "0.7.5", 4, {}}), world, message)) << message;
    const Assembly* trailer = world.findAssembly(trailerA);
    ASSERT_NE(trailer, nullptr);
    EXPECT_TRUE(trailer->hitched);
    EXPECT_EQ(trailer->couplerPartId, couplerOf(trailerA));
    // A hitched build with parent 0 is behind the jeep and not behind another build.
    EXPECT_EQ(trailer->towParentId, 0);
}


TEST(SaveTextReader, TowingIsCheckedWithTheVehicleRecords)
{
    // A towing parent naming its own build; a later section is broken too, and the
    // towing sentence must come first.
    World rig = towedChainWorld(1);
    rig.findAssembly(towrig::trailerA)->towParentId = towrig::trailerA;
    std::string text = textOf(rig);
    const std::size_t dayNight = text.find("day_night 1 ");
    // The whole line is replaced with a night share above 1, which is refused on its own. Vehicles
    // come before day_night, so the towing sentence shows that the parent is judged when its
    // records are read and not after the whole text.
    text.replace(dayNight, text.find('\n', dayNight) - dayNight, "day_night 1 1.5");
    World world = newCampWorld();
    const World before = world;
    std::string message;
    EXPECT_FALSE(load(text, world, message));
    EXPECT_EQ(message, "A towing parent is invalid.");
    EXPECT_TRUE(world == before);
}

TEST(SaveTextReader, SheetsWithoutMeasurementsAreSizedUpToRevision16)
{
    for (int revision : {16, 17}) {
        SCOPED_TRACE(revision);
        World base = plainWorld();
        // Three sheets go in the last slot, which gives a record starting with "held 2 3 ". The
        // search below relies on this kind and count.
        base.hotbar[6] = test::itemOf(kindValue(ItemKind::CorrugatedMetalSheet), 3);
        std::string text = oldTextOf(base, {revision, "0.7.43", 4, {}});
        const std::size_t held = text.find("held 2 3 ");
        ASSERT_NE(held, std::string::npos);
        // Sets the three measurements to 0 and keeps kind, count and condition. At revision 16 the
        // load turns this into 1 by 1 by 0.125, while at 17 the zeros are kept as they are.
        text.replace(held, text.find('\n', held) - held, "held 2 3 0 0 0 100");
        World world;
        std::string message;
        ASSERT_TRUE(load(text, world, message)) << message;
        const ItemRecord& sheet = world.hotbar[6];
        EXPECT_EQ(sheet.count, 3);
        if (revision == 16) {
            EXPECT_EQ(sheet.sizeX, 1.0f);
            EXPECT_EQ(sheet.sizeY, 1.0f);
            EXPECT_EQ(sheet.sizeZ, 0.125f);
        } else {
            EXPECT_EQ(sheet.sizeX, 0.0f);
        }
    }
}

// Revisions 19 to 21 stored roadster lids turned about their far edge (up to 19) and
// the storage of a camp crate left at its first place (up to 21).
TEST(SaveTextReader, LidsAndCampCratesOfRevisions19To21AreRepaired)
{
    World base = bareCampWorld();
    const double d = base.campPosition.x - 9.0;
    const double e = base.campPosition.z - 3.0;
    Part crate;
    crate.id = base.nextPartId++;
    crate.kind = kindValue(PartKind::StorageCrate);
    crate.size = {2.0, 1.0, 1.0};
    // The crate stands at its corrected place, 9 and 3 units back from the camp's origin and 0.62
    // above the ground there. Its storage below is left around the earlier place, so the two do
    // not match.
    crate.position = {d, static_cast<double>(base.groundHeight(d, e)) + 0.62, e};
    Part bonnet = test::partOf(base.nextPartId++, kindValue(PartKind::RoadsterBonnet), 0,
                               base.campPosition + Vec3{40.0, 0.6, 40.0});
    // An open lid turned the old way, by -70 degrees, or about -1.22 radians. The repair has to
    // flip the sign to 70 degrees, and the flag of 1 must leave it open in each case.
    bonnet.pitch = static_cast<float>(-70.0 * std::numbers::pi / 180.0);
    bonnet.flags = 1u;
    base.parts = {crate, bonnet};
    Storage region;
    region.id = base.nextStorageId++;
    const Vec3 oldCentre = base.campPosition + Vec3{6.0, 0.5, 5.0};
    // The half extents are those of the crate, 1.0 by 0.5 by 0.5, less 0.06 on each side, so the
    // region fits inside it once the two share a centre.
    region.minCorner = oldCentre - Vec3{0.94, 0.44, 0.44};
    region.maxCorner = oldCentre + Vec3{0.94, 0.44, 0.44};
    region.contents = gridShapeForCells(storageRegionCells(region.minCorner, region.maxCorner));
    // Ties the region to the crate although they lie apart, so the load can tell which crate's
    // position the region belongs to.
    region.parentPartId = crate.id;
    base.storages = {region};
    notePartListChanged(base);

    struct Case { int revision; bool lidTurned; bool crateFixed; };
    // The lid is turned only at revision 19 and the crate's storage is moved at 19, 20 and 21.
    // Revision 22 is the first where both stay as stored, so it guards against repairing data that
    // is already right.
    const Case cases[] = {{19, true, true}, {20, false, true}, {21, false, true}, {22, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision);
        World world;
        std::string message;
        ASSERT_TRUE(load(oldTextOf(base, {c.revision, "0.7.43", 4, {}}), world, message)) << message;
        const Part* lid = world.findPart(bonnet.id);
        ASSERT_NE(lid, nullptr);
        EXPECT_NEAR(lid->pitch, c.lidTurned ? 70.0 * std::numbers::pi / 180.0 : bonnet.pitch, 1e-5);
        EXPECT_TRUE(lid->isOpen());
        const Storage* stored = world.findStorage(region.id);
        ASSERT_NE(stored, nullptr);
        const Vec3 centre = (stored->minCorner + stored->maxCorner) * 0.5;
        // The centre is the middle of the two corners. After the repair it has to match the
        // crate's own position, and at revision 22 it has to remain at the earlier place.
        const Vec3 expected = c.crateFixed ? crate.position : oldCentre;
        EXPECT_NEAR(centre.x, expected.x, 1e-9);
        EXPECT_NEAR(centre.y, expected.y, 1e-9);
        EXPECT_NEAR(centre.z, expected.z, 1e-9);
    }
}

}  // namespace
}  // namespace korvale
