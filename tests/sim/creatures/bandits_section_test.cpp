/*
 * Writes the bandit section of a save to text, reads it back and checks which states the validator
 * accepts. The section opens with a keyword, revision, bandit count, site count and clock,
 * followed by one line per bandit and a line of used sites. Its keyword is taken by the caller,
 * and readBanditsSection reads the rest. Reading changes the world only when the entire section
 * parses and the population is valid; otherwise a sentence says what failed. Revision 1 records
 * are shorter and get their later fields filled in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "save/number_text.h"
#include "sim/creatures/bandit.h"
#include "sim/creatures/bandits_section.h"
#include "tests/support/bandit_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

std::string writeSection(const World& world)
{
    detail::WorldTextOutput out;
    // 17 significant digits are enough for a double to come back bit for bit, which the exact
    // comparisons in the round trip need.
    out.precision(17);
    writeBanditsSection(out, world);
    return out.str();
}

// Reads the keyword, as the save reader does, then the section.
bool readSection(const std::string& text, World& world, std::string& message)
{
    detail::WorldTextInput in(text.data(), text.size());
    std::string keyword;
    in >> keyword;
    // The section reader expects the stream to stand just after the keyword, so it is consumed
    // here first.
    EXPECT_EQ(keyword, "bandits");
    return readBanditsSection(in, world, message);
}

// Three bandits of two sites: one chasing and weaving, one dead and looted, one resting.
World populatedWorld()
{
    World world = fieldBanditWorld();
    // This reference is good only until the push_back calls below, which may move the bandits in
    // memory.
    Bandit& chaser = world.bandits[0];
    chaser.state = BanditState::Chase;
    chaser.targetId = 5;
    chaser.outfitVariant = 2;
    chaser.goal = {-79.25, 0.125, -3.5};
    chaser.lastSeen = chaser.goal;
    // One third has no short decimal form, so it comes back equal only if enough digits are
    // written.
    chaser.heading = 1.0f / 3.0f;
    chaser.health = 61.5f;
    chaser.searchTimer = 4.2f;
    chaser.gaitPhase = 6.1f;
    chaser.speed = 4.6f;
    chaser.weaveTimer = 2.25f;
    chaser.weaveTimeLeft = 0.8f;
    chaser.weaveSide = -1.0f;
    // Above 2147483647, the largest signed 32-bit value, so the count must be written and read as
    // unsigned.
    chaser.weaveCount = 4000000000u;

    // This id is beyond the signed 64-bit range and must survive as unsigned too.
    Bandit corpse = restingBandit(world, 0xFFFFFFFFFFFFFFF1ULL, banditFieldX + 3.0, banditFieldZ);
    corpse.homeSiteId = 0x1020000100003000ULL;
    corpse.health = 0.0f;
    corpse.state = BanditState::Dead;
    corpse.corpseAge = 123.456f;
    corpse.speedAtDeath = 1.1f;
    corpse.lootDropped = true;
    world.bandits.push_back(corpse);
    world.bandits.push_back(restingBandit(world, 3, banditFieldX - 3.0, banditFieldZ));
    // The home site of a bandit has to be in the record, or the validator refuses the population
    // on load.
    world.banditSpawnRecord.insert(corpse.homeSiteId);
    world.banditSpawnRecord.insert(0);  // a used site that spawned nobody
    world.banditClock = 0.7f;
    return world;
}

TEST(BanditsSection, RoundTrip)
{
    const World world = populatedWorld();
    const std::string text = writeSection(world);
    World loaded;
    // Filled beforehand to show that a successful read clears the message.
    std::string message = "stale";
    ASSERT_TRUE(readSection(text, loaded, message)) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(loaded.bandits, world.bandits);
    EXPECT_EQ(loaded.banditSpawnRecord, world.banditSpawnRecord);
    EXPECT_EQ(loaded.banditClock, world.banditClock);
    // Writing the loaded world again must give the same text, which also catches a field that is
    // written but not compared.
    EXPECT_EQ(writeSection(loaded), text);
}

// Colliders, path and their timers are rebuilt while stepping, so a loaded bandit starts with them
// at their defaults.
TEST(BanditsSection, WorkingStateIsNotSaved)
{
    World world = fieldBanditWorld();
    std::vector<BanditTarget> targets{playerAt(world, banditFieldX, banditFieldZ - 20.0)};
    world.stepBandits(targets, 1.0f / 60.0f);
    // Makes sure the step left some working state behind; without it the checks after loading
    // would prove nothing.
    ASSERT_FALSE(world.bandits[0].colliders.empty() && world.bandits[0].colliderRevision == -1);
    World loaded;
    std::string message;
    ASSERT_TRUE(readSection(writeSection(world), loaded, message)) << message;
    const Bandit& read = loaded.bandits[0];
    EXPECT_TRUE(read.colliders.empty());
    EXPECT_TRUE(read.path.empty());
    EXPECT_EQ(read.colliderRefreshTimer, 0.0f);
    EXPECT_EQ(read.pathTimer, 0.0f);
    // -1 means no colliders have been gathered yet; a real gathering stores the world's revision,
    // such as 0.
    EXPECT_EQ(read.colliderRevision, -1);
    EXPECT_EQ(read.position, world.bandits[0].position);
}

TEST(BanditsSection, EmptyBlockText)
{
    World world;
    world.banditClock = 0.5f;
    const std::string text = writeSection(world);
    // In order: revision 2, no bandits, no sites, clock 0.5. The second line break is the empty
    // site list, which is written even when there is nothing in it.
    EXPECT_EQ(text, "bandits 2 0 0 0.5\n\n");
    World loaded;
    std::string message;
    ASSERT_TRUE(readSection(text, loaded, message));
    EXPECT_TRUE(loaded == world);
}

// A revision-1 line: values 1 to 23.
std::string revisionOneLine(float health, int state)
{
    // Five leading values, four points of three numbers, then heading, health and four more make 5
    // + 12 + 2 + 4 = 23.
    return "9 77 1 " + std::to_string(state) + " 0 1 2 3 1 2 3 1 2 3 1 2 3 0.5 " + std::to_string(health)
        + " 0 0 0 0\n";
}

TEST(BanditsSection, RevisionOneDeadBanditLoadsAsAnOlderLootedCorpse)
{
    World loaded;
    std::string message;
    // Two bandits share site 77. The first has health 0 and state 6, which is Dead; the second is
    // alive with health 80.
    ASSERT_TRUE(readSection("bandits 1 2 1 0.25\n" + revisionOneLine(0.0f, 6) + "10 77 0 0 0 4 5 6 4 5 6 4 5 6 "
                                "4 5 6 0 80 1 0 0 0\n77 \n",
                            loaded, message))
        << message;
    ASSERT_EQ(loaded.bandits.size(), 2u);
    // Revision 1 stores no corpse age or loot flag. A dead bandit gets an age of 1.5 s and counts
    // as looted, while a living one gets 0 and may still drop something.
    EXPECT_EQ(loaded.bandits[0].corpseAge, 1.5f);
    EXPECT_TRUE(loaded.bandits[0].lootDropped);
    EXPECT_EQ(loaded.bandits[1].corpseAge, 0.0f);
    EXPECT_FALSE(loaded.bandits[1].lootDropped);
    EXPECT_EQ(loaded.bandits[0].position, (Vec3{1.0, 2.0, 3.0}));

    // Loaded corpses never drop a second time.
    std::vector<BanditTarget> nobody;
    // The step would be the moment for a late drop, and the filled-in loot flag has to prevent it.
    loaded.stepBandits(nobody, 0.25f);
    EXPECT_TRUE(loaded.looseItems.empty());
}

TEST(BanditsSection, ReaderRefusalsLeaveTheWorldUnchanged)
{
    const std::string good = writeSection(populatedWorld());
    const std::string firstLine = good.substr(0, good.find('\n') + 1);
    struct Case {
        const char* name;
        std::string text;
        const char* sentence;
    };
    // Ordered by the stage at which reading fails: header, record, position, motion, lifecycle,
    // site list, and last the validator. A revision 2 line adds seven lifecycle values to the 23
    // of revision 1, so the short lifecycle case ends after 25. The last two cases parse fully and
    // are refused only for what they say.
    const Case cases[] = {
        {"revision 3", "bandits 3 0 0 0\n\n", "Invalid bandit header"},
        {"revision 0", "bandits 0 0 0 0\n\n", "Invalid bandit header"},
        {"513 bandits", "bandits 2 513 0 0\n", "Invalid bandit header"},
        {"16385 sites", "bandits 2 0 16385 0\n", "Invalid bandit header"},
        {"no clock", "bandits 2 0 0\n", "Invalid bandit header"},
        {"short record", "bandits 2 1 1 0\n9 77 1\n", "Incomplete bandit record"},
        {"short position", "bandits 2 1 1 0\n9 77 1 0 0 1 2 3 x\n", "Incomplete bandit position"},
        {"short motion", "bandits 2 1 1 0\n9 77 1 0 0 1 2 3 1 2 3 1 2 3 1 2 3 0 80 1\n", "Incomplete bandit motion"},
        {"loot flag 2",
         "bandits 2 1 1 0\n9 77 1 0 0 1 2 3 1 2 3 1 2 3 1 2 3 0 80 1 0 0 0 0 0 2 0 0 1 0\n77 \n",
         "Incomplete bandit lifecycle"},
        {"short lifecycle", "bandits 2 1 1 0\n9 77 1 0 0 1 2 3 1 2 3 1 2 3 1 2 3 0 80 1 0 0 0 0 0\n",
         "Incomplete bandit lifecycle"},
        {"repeated site", "bandits 2 0 2 0\n77 77 \n", "Invalid bandit POI list"},
        {"missing site", "bandits 2 0 2 0\n77 \n", "Invalid bandit POI list"},
        {"home site not used", "bandits 1 1 1 0\n" + revisionOneLine(80.0f, 0) + "78 \n",
         "Invalid bandit population record"},
        {"clock 1.5", "bandits 2 0 0 1.5\n\n", "Invalid bandit population record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target world already holds bandits, so a reader that stored part of its input before
        // failing would be caught by the comparison below.
        World world = populatedWorld();
        const World before = world;
        std::string message;
        EXPECT_FALSE(readSection(c.text, world, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(BanditsSection, ValidatorCases)
{
    struct Case {
        const char* name;
        // A std::function is needed because two of the cases capture sameSite, which a plain
        // function pointer could not hold.
        std::function<void(World&)> change;
        bool valid;
    };
    // Adds count bandits to the one the field world already has on the same site: 2 gives the
    // allowed three, 3 gives four. Ids start at 100 to stay clear of the existing id 1.
    auto sameSite = [](World& w, int count) {
        for (int i = 0; i < count; ++i) {
            w.bandits.push_back(restingBandit(w, 100 + static_cast<uint64_t>(i), banditFieldX + i, banditFieldZ + 5.0));
        }
    };
    // Most cases change one field to just outside its range, and a few show a value that is still
    // accepted: speed may be 6 but not 6.5, the clock 1.005 but not 1.01. Gait phase 6.3 is just
    // over a full turn of about 6.283.
    const Case cases[] = {
        {"as built", [](World&) {}, true},
        {"three on one site", [&](World& w) { sameSite(w, 2); }, true},
        {"four on one site", [&](World& w) { sameSite(w, 3); }, false},
        {"home site not used", [](World& w) { w.bandits[0].homeSiteId = 78; }, false},
        {"living bandit in state 6", [](World& w) { w.bandits[0].state = BanditState::Dead; }, false},
        {"dead bandit in state 5",
         [](World& w) {
             // Health and state have to agree in both directions: zero health requires Dead, and
             // Dead requires zero health, as the case before this one shows.
             w.bandits[0].health = 0.0f;
             w.bandits[0].state = BanditState::Recover;
         },
         false},
        {"id 0", [](World& w) { w.bandits[0].id = 0; }, false},
        {"repeated id", [](World& w) { w.bandits.push_back(restingBandit(w, 1, banditFieldX, 9.0)); }, false},
        {"variant 3", [](World& w) { w.bandits[0].outfitVariant = 3; }, false},
        {"negative variant", [](World& w) { w.bandits[0].outfitVariant = -1; }, false},
        {"negative target", [](World& w) { w.bandits[0].targetId = -1; }, false},
        {"state 7", [](World& w) { w.bandits[0].state = static_cast<BanditState>(7); }, false},
        {"far goal", [](World& w) { w.bandits[0].goal.z = 2e7; }, false},
        {"nan last seen", [](World& w) { w.bandits[0].lastSeen.y = std::nan(""); }, false},
        {"speed 6", [](World& w) { w.bandits[0].speed = 6.0f; }, true},
        {"speed 6.5", [](World& w) { w.bandits[0].speed = 6.5f; }, false},
        {"speed at death 7", [](World& w) { w.bandits[0].speedAtDeath = 7.0f; }, false},
        {"corpse age 301", [](World& w) { w.bandits[0].corpseAge = 301.0f; }, false},
        {"weave timer 3.1", [](World& w) { w.bandits[0].weaveTimer = 3.1f; }, false},
        {"weave time left -0.1", [](World& w) { w.bandits[0].weaveTimeLeft = -0.1f; }, false},
        {"weave side 2", [](World& w) { w.bandits[0].weaveSide = 2.0f; }, false},
        {"health 81", [](World& w) { w.bandits[0].health = 81.0f; }, false},
        {"action timer 31", [](World& w) { w.bandits[0].actionTimer = 31.0f; }, false},
        {"search timer 5.1", [](World& w) { w.bandits[0].searchTimer = 5.1f; }, false},
        {"gait phase 6.3", [](World& w) { w.bandits[0].gaitPhase = 6.3f; }, false},
        {"heading 1001", [](World& w) { w.bandits[0].heading = 1001.0f; }, false},
        {"nan heading", [](World& w) { w.bandits[0].heading = std::nanf(""); }, false},
        {"clock 1.01", [](World& w) { w.banditClock = 1.01f; }, false},
        {"clock 1.005", [](World& w) { w.banditClock = 1.005f; }, true},
        {"negative clock", [](World& w) { w.banditClock = -0.1f; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fieldBanditWorld();
        c.change(world);
        std::string message = "stale";
        EXPECT_EQ(validateBandits(world, message), c.valid);
        // Whatever rule is broken, the sentence is the same; on success the stale text must be
        // gone.
        EXPECT_EQ(message, c.valid ? "" : "Invalid bandit population record");
    }
}

}  // namespace
}  // namespace korvale
