/*
 * Checks the text writeAdminText makes from a roster, a list of samples and a token, both by
 * reading it back and by comparing exact fragments. The first test steps a WireReader through the
 * records in roster order and gives the save text inside each one to deserializeWorld, so a value
 * that strays into another character's record shows up against the entry it came from. The header
 * ends in two counts, characters then samples, and the sample lines close the text.
 */
#include "net/server/admin_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/protocol/wire_text.h"
#include "save/save_text_reader.h"
#include "world/world.h"

namespace korvale::net {
namespace {

const std::string token(64, 'c');

RosterSummaryEntry character(int32_t id, const std::string& name, int32_t itemKind, int32_t count, float health)
{
    World world;
    ItemRecord item;
    item.kind = itemKind;
    item.count = count;
    // EXPECT, not ASSERT: gtest's ASSERT macros leave with a plain return, which a function with a
    // result cannot compile.
    EXPECT_TRUE(world.pack.addItems(item));
    RosterSummaryEntry entry;
    entry.characterId = id;
    entry.name = name;
    entry.health = health;
    entry.hunger = 61.5f;
    entry.thirst = 40.25f;
    entry.bodyTemperature = 38.0f;
    entry.heatStress = 12.0f;
    // x follows the id, 30 for id 3 and 70 for id 7, so the two save texts cannot be swapped
    // unnoticed.
    entry.position = Vec3{10.0 * id, 1.5, -4.0};
    entry.pack = world.pack;
    entry.hotbar = world.hotbar;
    entry.hotbar[5] = ItemRecord{};
    entry.body.posture = Posture::Crouching;
    return entry;
}

TEST(AdminText, TwoCharactersEachCarryTheirOwnSaveText)
{
    std::vector<RosterSummaryEntry> roster{character(3, "Ann \"the\" Bold", 1, 2, 80.0f),
                                           character(7, "Bob", 2, 1, 55.5f)};
    // The flags sit on different entries so that swapped columns fail. The second entry keeps its
    // default latency, which is written as -1.
    roster[0].connected = true;
    roster[0].latencyMs = 23.5f;
    roster[1].banned = true;
    // The values exercise number formatting with twelve significant digits: 1/3 becomes
    // 0.333333333333, 2e9 is written out as 2000000000, and 1e12 turns into 1e+12.
    const std::vector<DashboardSample> history{{1.0, 120.0, 2048.5, 0.25, 3.5, 2e9, 1},
                                               {2.0, 0.0, 1.0 / 3.0, 0.0, 0.0, 1e12, 0}};
    const std::string text = writeAdminText(roster, history, token);

    const std::string header = "KORVALE_ADMIN 1 " + token + " 2 2\n";
    ASSERT_EQ(text.substr(0, header.size()), header);
    // Each record spans several lines: fields are taken with quoted-string reads.
    WireReader r(text);
    r.at = header.size();

    for (const RosterSummaryEntry& expected : roster) {
        SCOPED_TRACE(expected.name);
        int32_t id = 0;
        std::string name;
        bool connected = false;
        bool banned = false;
        float ping = 0.0f;
        std::string saveText;
        // The reads are chained and checked once afterwards through r.failed; their order is the
        // field order of a record.
        r.read(id).readQuoted(name).read(connected).read(banned).read(ping).readQuoted(saveText);
        ASSERT_FALSE(r.failed);
        EXPECT_EQ(id, expected.characterId);
        EXPECT_EQ(name, expected.name);
        EXPECT_EQ(connected, expected.connected);
        EXPECT_EQ(banned, expected.banned);
        EXPECT_EQ(ping, expected.latencyMs);
        World back;
        std::string message;
        ASSERT_TRUE(deserializeWorld(saveText, back, message)) << message;
        EXPECT_EQ(back.pack, expected.pack);
        EXPECT_EQ(back.hotbar, expected.hotbar);
        EXPECT_EQ(back.character, expected.body);
        EXPECT_EQ(back.health, expected.health);
        EXPECT_EQ(back.hunger, expected.hunger);
        EXPECT_EQ(back.thirst, expected.thirst);
        EXPECT_EQ(back.heatStress, expected.heatStress);
        EXPECT_EQ(back.playerPosition, expected.position);
        EXPECT_TRUE(back.parts.empty());
    }
    EXPECT_NE(text.find("\"Ann \\\"the\\\" Bold\" 1 0 23.5 \""), std::string::npos);
    EXPECT_NE(text.find("\n7 \"Bob\" 0 1 -1 \""), std::string::npos);
    const std::string tail = "\n1 120 2048.5 0.25 3.5 2000000000 1\n2 0 0.333333333333 0 0 1e+12 0\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(AdminText, NoCharactersAndOneSampleGiveTheHeaderAndOneLine)
{
    const std::string text = writeAdminText({}, {DashboardSample{1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0}}, token);
    EXPECT_EQ(text, "KORVALE_ADMIN 1 " + token + " 0 1\n1 0 0 0 0 0 0\n");
}

}  // namespace
}  // namespace korvale::net
