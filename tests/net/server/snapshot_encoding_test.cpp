/*
 * Checks the text a server sends each client as a snapshot, from the body format up to live
 * streams. The first tests build a body through bodyFor and compare it with hand-written text. The
 * SnapshotForm tests cover the choice between a full text ('S') and a line delta ('D') and the
 * 16-byte envelope in front of either. The SendSnapshot tests run whole servers: clients rebuild
 * each body from the one before, so frames have to be applied in sequence order. The later helpers
 * walk a delta's operations to show that an idle world sends almost nothing.
 */
#include "net/server/snapshot_encoding.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/client/game_client.h"
#include "net/client/snapshot_intake.h"
#include "net/protocol/snapshot.h"
#include "net/protocol/snapshot_delta.h"
#include "net/protocol/wire_text.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "save/world_validator.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/net/server/server_harness.h"
#include "tests/net/server/server_rig.h"
#include "tests/support/loose_worlds.h"
#include "tests/support/records.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale::net {
namespace {

using test::Frame;
using test::ServerHarness;

// Fields not set here keep their defaults, so an expected record only has to spell out what its
// test changes. The token has a fixed value, which keeps the texts repeatable.
PlayerState character(int32_t id, const std::string& name)
{
    PlayerState r;
    r.characterId = id;
    r.name = name;
    r.identityToken = std::string(64, 'c');
    return r;
}

// A failed write is recorded with its message but does not stop the test; the caller then compares
// whatever text was produced. Cursors of 0 leave every effect and crash eligible, since ids count
// as new only above the cursor.
std::string bodyFor(const World& world, const PlayerState& receiver, const Roster& roster,
                    const std::set<int32_t>& joined, uint64_t effectCursor = 0, uint64_t crashCursor = 0)
{
    std::string body;
    std::string message;
    EXPECT_TRUE(writeSnapshotBody(world, receiver, roster, joined, effectCursor, crashCursor, body, message))
        << message;
    return body;
}

TEST(SnapshotEncoding, ALoneClientGetsHeaderSaveTextAndEmptySections)
{
    World world;
    PlayerState me = character(1, "Ann");
    me.body.stridePhase = 0.5f;
    me.body.groundSpeed = 2.0f;
    me.body.running = true;
    me.platform = 3;
    me.platformOffset = {1.0, 0.25, -2.0};
    me.platformYaw = 0.1f;
    const Roster roster{{1, me}};
    const std::string body = bodyFor(world, me, roster, {1});

    // In order: stride phase, ground speed, running, platform, the three offsets and the platform
    // yaw. The yaw 0.1f is not exactly 0.1, and its digits are those of the float widened to
    // double, so the reader gets the same float back.
    const std::string header = "0.5 2 1 3 1 0.25 -2 0.10000000149011612\n";
    ASSERT_EQ(body.substr(0, header.size()), header);
    // The reader starts at the opening quote of the save text, so its position is relative to the
    // end of the header. That is why the last check adds header.size() to reader.at to find what
    // follows the closing quote.
    WireReader reader(std::string_view(body).substr(header.size()));
    std::string saveText;
    reader.readQuoted(saveText);
    ASSERT_FALSE(reader.failed);
    std::string message;
    // The two texts agree for this untouched World. They need not agree once the world has run:
    // the ResupportClocks test below shows that a body leaves out clock changes which
    // serializeWorld keeps.
    EXPECT_EQ(saveText, serializeWorld(world, message));
    // The 0 counts the other characters. In each of the two event sections the middle number is
    // the world's next id, here still 1, and the last is the number of records.
    EXPECT_EQ(body.substr(header.size() + reader.at),
              " 0\ncombat_effects 1 1 0\nvehicle_crashes 1 1 0");
}

TEST(SnapshotEncoding, OtherCharactersTravelAsFortySevenFieldsInIdOrder)
{
    World world;
    const PlayerState me = character(2, "Me");
    PlayerState bo = character(5, "B\"o");
    bo.position = {1.5, 2.0, -3.0};
    bo.yaw = 0.5f;
    bo.pitch = -0.25f;
    bo.jumpHeight = 0.125f;
    bo.driver = true;
    bo.seatVehicle = 4;
    bo.seatPart = 7;
    bo.seatSlot = 1;
    bo.platform = 4;
    bo.platformOffset = {0.5, 1.0, 0.0};
    bo.platformYaw = 0.75f;
    bo.body.posture = static_cast<Posture>(1);
    bo.body.stridePhase = 1.5f;
    bo.body.groundSpeed = 3.0f;
    bo.body.clothing[0] = 29;
    bo.body.clothingCondition[0] = 50.0f;
    bo.body.clothing[5] = 40;
    CombatState& c = bo.body.combat;
    c.weaponKind = 75;
    c.hotbarSlot = 2;
    c.phase = CombatPhase::Slash;
    c.phaseTime = 0.5f;
    c.phaseDuration = 1.0f;
    c.cooldown = 0.25f;
    c.actionCounter = 3;
    c.shotCounter = 4;
    c.meleeHitDone = true;
    c.lastAction = CombatAction::Slash;
    PlayerState al = character(1, "Al");
    const Roster roster{{1, al}, {2, me}, {5, bo}, {7, character(7, "Offline")}};
    // Character 7 is in the roster but not among the joined, and 2 is the receiver, so neither
    // gets a record. That leaves a count of 2, with Al (1) ahead of Bo (5).
    const std::string body = bodyFor(world, me, roster, {1, 2, 5});

    // The first 22 fields run from the id to the running flag, with the quote in the name escaped.
    // Six clothing pairs of kind and condition follow: slot 0 is 29 at 50 and slot 5 is 40 at 100.
    // The last 13 are the combat state and then the visible lamp, here kind 0 at 100, which means
    // none: 22 + 12 + 13 = 47.
    const std::string boRecord = "5 \"B\\\"o\" 1.5 2 -3 0.5 -0.25 0.125 1 0 4 7 1 4 0.5 1 0 0.75 1 1.5 3 0 "
                                 "29 50 0 100 0 100 0 100 0 100 40 100 "
                                 "75 2 0 1 0.5 1 0.25 3 4 1 1 0 100";
    // The record of an untouched character pins the defaults. The two -1 values are the platform
    // and the hotbar slot, while an empty clothing slot reads as kind 0 at condition 100.
    const std::string alRecord = "1 \"Al\" 0 0 0 0 0 0 0 0 0 0 0 -1 0 0 0 0 0 0 0 0 "
                                 "0 100 0 100 0 100 0 100 0 100 0 100 "
                                 "0 -1 0 0 0 0 0 0 0 0 0 0 100";
    // Starting at the closing quote of the save text lets the check ignore that text and still
    // prove that nothing stands between it and the character count.
    const std::string tail = "\" 2 " + alRecord + " " + boRecord + "\ncombat_effects 1 1 0\nvehicle_crashes 1 1 0";
    ASSERT_GE(body.size(), tail.size());
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
}

TEST(SnapshotEncoding, OthersSeeOnlyALitLampHeldUpUnarmedStandingAndAlive)
{
    struct Case {
        const char* name;
        void (*change)(PlayerState&);
        int32_t kind;
        float condition;
    };
    // Each row after the first breaks a single condition of the same lamp holder: kind 46 at
    // condition 80 in slot 3. Whatever breaks, the result is the same pair, kind 0 at 100, so
    // others cannot tell the reasons apart.
    const Case cases[] = {
        {"held up", [](PlayerState&) {}, 46, 80.0f},
        {"no lamp slot", [](PlayerState& r) { r.carriedLampSlot = -1; }, 0, 100.0f},
        {"seated", [](PlayerState& r) { r.passenger = true; }, 0, 100.0f},
        {"lying", [](PlayerState& r) { r.body.posture = static_cast<Posture>(2); }, 0, 100.0f},
        {"dead", [](PlayerState& r) { r.health = 0.0f; }, 0, 100.0f},
        {"armed", [](PlayerState& r) { r.body.combat.weaponKind = 75; }, 0, 100.0f},
        {"slot empty", [](PlayerState& r) { r.hotbar[3] = ItemRecord{}; }, 0, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerState r = character(3, "Lu");
        r.hotbar[3].kind = 46;
        r.hotbar[3].count = 1;
        r.hotbar[3].condition = 80.0f;
        r.carriedLampSlot = 3;
        c.change(r);
        const VisibleLamp lamp = visibleCarriedLamp(r);
        EXPECT_EQ(lamp.kind, c.kind);
        EXPECT_EQ(lamp.condition, c.condition);
    }
}

TEST(SnapshotEncoding, DistantLooseItemsAreLeftOut)
{
    World world;
    const auto item = [](int32_t id, double x, double z) {
        LooseItem l;
        l.id = id;
        l.item.kind = 29;  // clothing: largest extent 0.4 m
        l.item.count = 1;
        l.position = {x, 5.0, z};
        return l;
    };
    // Items 1 to 4 bracket the limit between 768.3 and 768.5 m along x and z, which fits 768 m
    // widened by the item's 0.4 m extent. Item 5 is within the limit on each axis, but its
    // distance is sqrt(600² + 500²), about 781 m, so it shows that the range is round and not
    // square.
    const Vec3 feet{100.0, 0.0, -50.0};
    world.looseItems = {item(1, 100.0 + 768.5, -50.0), item(2, 100.0 + 768.3, -50.0), item(3, 100.0, -50.0 - 768.5),
                        item(4, 100.0, -50.0 + 768.3), item(5, 100.0 + 600.0, -50.0 + 500.0)};
    // The list is filtered in place and the kept items stay in their order, so a caller that still
    // needs the full World must pass a copy.
    removeDistantLooseItems(world, feet);
    std::vector<int32_t> kept;
    for (const LooseItem& l : world.looseItems) {
        kept.push_back(l.id);
    }
    EXPECT_EQ(kept, (std::vector<int32_t>{2, 4}));
}

TEST(SnapshotEncoding, CombatEffectsAndCrashesNewerThanTheCursors)
{
    World world;
    // The two effects differ only in their ids, so nothing but the cursor can decide which of them
    // is written.
    for (uint64_t id = 3; id <= 4; ++id) {
        CombatEffect e;
        e.id = id;
        e.ownerId = 2;
        e.kind = 2;
        e.age = 0.25f;
        e.position = {1.0, 2.0, 3.0};
        CombatImpact impact;
        impact.point = {4.0, 5.0, 6.0};
        impact.normal = {0.0, 1.0, 0.0};
        impact.surfaceKind = SurfaceKind::Metal;
        impact.partId = 12;
        impact.localPoint = {0.5, 0.0, 0.0};
        impact.localNormal = {0.0, 0.0, 1.0};
        e.impacts.push_back(impact);
        world.combatEffects.push_back(e);
    }
    world.nextCombatEffectId = 5;
    world.crashEvents = {CrashEvent{6, 0, 0.5f, 8.0f}, CrashEvent{7, 3, 1.5f, 12.5f}};
    world.nextCrashSequence = 8;
    const PlayerState me = character(1, "Ann");
    // Both cursors name the last id already seen and are compared strictly: cursor 3 drops effect
    // 3 and keeps 4, and cursor 6 drops crash 6 and keeps 7.
    const std::string body = bodyFor(world, me, {{1, me}}, {1}, 3, 6);
    // The effect line reads id 4, owner 2, kind 2, age 0.25 and position 1 2 3. Then comes an
    // impact count of 1 with its point, normal, surface kind 3, part 12, local point and local
    // normal. The next ids, 5 and 8, are sent whether or not older records were dropped.
    const std::string tail = "\" 0\ncombat_effects 1 5 1\n4 2 2 0.25 1 2 3 1 4 5 6 0 1 0 3 12 0.5 0 0 0 0 1"
                             "\nvehicle_crashes 1 8 1\n7 3 1.5 12.5";
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
}

TEST(SnapshotForm, DeltaOnlyWhenItSavesATenthAndTheLastFullIsYoung)
{
    // A 130-byte copied line and a literal: delta = 16 + 9 + 5 + literal bytes.
    const std::string copied = std::string(129, 'c') + "\n";
    const std::string base = copied + "old\n";
    struct Case {
        const char* name;
        uint64_t previous;
        float age;
        std::string body;
        char kind;
    };
    // A previous sequence of 0 means that the client has no base, so even an unchanged body goes
    // out in full. For the size rule, 870 literal bytes make a delta of 900 against a body of
    // 1000, exactly 90 %, which is not enough. With 860 literal bytes the delta is 890 against
    // 990, just under the limit of 891.
    const Case cases[] = {
        {"first snapshot", 0, 0.0f, base, 'S'},
        {"identical", 4, 0.0f, base, 'D'},
        {"last full 5 s old", 4, 5.0f, base, 'S'},
        {"just under 5 s", 4, 4.99f, base, 'D'},
        {"delta exactly 90 %", 4, 0.0f, copied + std::string(870, 'n'), 'S'},
        {"delta just under 90 %", 4, 0.0f, copied + std::string(859, 'n') + "\n", 'D'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SnapshotForm form = chooseSnapshotForm(c.previous, c.age, base, c.body);
        EXPECT_EQ(form.kind, c.kind);
        if (c.kind == 'S') {
            EXPECT_EQ(form.data, c.body);
        } else {
            std::string rebuilt;
            // The delta is tied to the sequence of its base, so the same number that went into
            // choosing the form has to be given when it is applied.
            EXPECT_TRUE(applyLineDelta(base, c.previous, form.data, rebuilt));
            EXPECT_EQ(rebuilt, c.body);
        }
    }
    // Pins the size that the 90 % row relies on. If the delta format grew or shrank, that row
    // would no longer sit on the boundary, and this line would tell.
    EXPECT_EQ(buildLineDelta(base, 4, copied + std::string(870, 'n')).size(), 900u);
}

TEST(SnapshotForm, EnvelopeCarriesSequenceAndMicroseconds)
{
    // All eight bytes of the sequence differ, so any swap in byte order shows. The time is
    // 2000001.5 microseconds and its fraction is dropped. The size is 8 + 8 bytes of envelope plus
    // the 4 of the body.
    const std::string payload = snapshotPayload(0x0102030405060708ull, 2.0000015, "body");
    ASSERT_EQ(payload.size(), 20u);
    EXPECT_EQ(readBigEndian64(payload), 0x0102030405060708ull);
    EXPECT_EQ(readBigEndian64(payload.substr(8)), 2000001u);
    EXPECT_EQ(payload.substr(16), "body");
}

// The loop plays the client by hand: it keeps the latest body, replaces it on 'S' and patches it
// on 'D'. The 140 steps of 0.05 s make 7 s, long enough for one full text after the first.
TEST(SendSnapshot, StreamsDeltasWithAFullTextEveryFiveSecondsAndMetricsOnceASecond)
{
    ServerHarness h;
    GameServer::Impl& s = h.state();
    CombatEffect before;
    before.id = s.world.nextCombatEffectId++;
    s.world.combatEffects.push_back(before);
    auto client = h.join("Ann");

    CombatEffect after;
    after.id = s.world.nextCombatEffectId++;
    s.world.combatEffects.push_back(after);

    std::string body;
    uint64_t sequence = 0;
    double lastFull = -1.0;
    double longestFullGap = 0.0;
    int deltas = 0;
    int metrics = 0;
    bool metricsPending = false;
    for (int step = 0; step < 140; ++step) {
        h.step(0.05f);
        client->poll();
        while (!client->frames.empty()) {
            const Frame f = client->frames.front();
            client->frames.pop_front();
            if (f.kind == 'M') {
                // A second metrics frame before any snapshot would find the flag still set, so
                // this proves that each one is followed by a snapshot before the next arrives.
                EXPECT_FALSE(metricsPending);
                metricsPending = true;
                ++metrics;
                ServerMetrics m;
                ASSERT_TRUE(readMetrics(f.payload, m));
                // It carries this connection's smoothed snapshot interval.
                if (metrics > 1) {
                    EXPECT_NEAR(m.wall_interval_ms, 50.0f, 5.0f);
                }
                continue;
            }
            if (f.kind != 'S' && f.kind != 'D') {
                continue;
            }
            metricsPending = false;
            ASSERT_GE(f.payload.size(), 16u);
            // Sequences start at 1 and have no gaps, and both kinds of frame share the one count.
            EXPECT_EQ(readBigEndian64(f.payload), sequence + 1);
            sequence += 1;
            const double serverTime = static_cast<double>(readBigEndian64(f.payload.substr(8))) / 1e6;
            if (f.kind == 'S') {
                // The first full text has no earlier one to measure from, which lastFull marks
                // with -1.
                if (lastFull >= 0.0) {
                    longestFullGap = std::max(longestFullGap, serverTime - lastFull);
                }
                lastFull = serverTime;
                body = f.payload.substr(16);
            } else {
                ++deltas;
                std::string rebuilt;
                // The base is the body rebuilt from the frame just before, not the last 'S' text,
                // so deltas form a chain. One missed frame would leave the client unable to go on
                // until the next full text.
                ASSERT_TRUE(applyLineDelta(body, sequence - 1, std::string_view(f.payload).substr(16), rebuilt));
                body = rebuilt;
            }
            // The effect made before the join is never sent; the one made after it is,
            // until it expires (0.7 s).
            if (sequence == 1) {
                // This snapshot was built during the join, before the second effect was made, so
                // the next id is still 2. The count of 0 shows that a new connection's cursor
                // starts past the effects that already exist.
                EXPECT_NE(body.find("\ncombat_effects 1 2 0\n"), std::string::npos);
            } else if (sequence <= 5) {
                EXPECT_NE(body.find("\ncombat_effects 1 3 1\n2 "), std::string::npos);
            } else if (sequence > 30) {
                // An effect of 0.7 s spans about 14 snapshots at this step. Sequences 6 to 30 go
                // unchecked, which leaves room around the moment it expires.
                EXPECT_NE(body.find("\ncombat_effects 1 3 0\n"), std::string::npos);
            }
        }
    }
    ServerConnection& c = s.connections.front();
    EXPECT_EQ(sequence, c.snapshotSequence);
    // Despite its name, the field holds the text of the newest snapshot whichever form was sent,
    // because that is the base of the next delta.
    EXPECT_EQ(body, c.lastFullSnapshot);
    EXPECT_GT(deltas, 100);
    EXPECT_GT(longestFullGap, 4.9);
    EXPECT_LE(longestFullGap, 5.05);
    // 7 s of snapshots: one metrics frame a second, each just before a snapshot.
    EXPECT_GE(metrics, 7);
    EXPECT_LE(metrics, 8);
    EXPECT_GT(c.snapshotSpacing, 45.0f);
    EXPECT_LT(c.snapshotSpacing, 55.0f);
    // The ring's count rises by one with each snapshot and stops at the ring's size.
    EXPECT_EQ(s.timingRings[1].count, std::min<uint64_t>(sequence, timingRingSize));
}

// Bo joins first and gets id 1, which makes the game client character 2. Its connect call returns
// before the handshake is done; the server only answers while the loop steps it.
TEST(SendSnapshot, TheGameClientTakesFullAndDeltaSnapshots)
{
    ServerHarness h;
    GameServer::Impl& s = h.state();
    auto bo = h.join("Bo");
    GameClient client;
    std::string message;
    ASSERT_TRUE(client.connect("127.0.0.1", h.server.port(), "Ann", "", "", message)) << message;
    std::vector<SnapshotTiming> timings;
    World world;
    std::vector<RemotePlayer> others;
    for (int step = 0; step < 40; ++step) {
        h.step(0.05f);
        bo->poll();
        bo->frames.clear();
        client.update(0.05f);
        SnapshotTiming timing;
        // One update can bring in several snapshots, so all are taken. Reading just one per step
        // could let them pile up and would leave the final comparison on an old state.
        while (client.takeSnapshot(world, others, &timing)) {
            timings.push_back(timing);
        }
    }
    EXPECT_EQ(client.popMessage(), "Connected to dedicated server.");
    EXPECT_EQ(client.popMessage(), "");
    ASSERT_TRUE(client.isConnected());
    EXPECT_EQ(client.characterId(), 2);
    EXPECT_EQ(client.identityToken(), s.roster.at(2).identityToken);
    // Forty steps leave up to ten for the handshake. The loop that follows then requires an
    // unbroken run of sequences from 1.
    ASSERT_GE(timings.size(), 30u);
    for (std::size_t i = 0; i < timings.size(); ++i) {
        EXPECT_EQ(timings[i].sequence, i + 1);
    }
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].id, 1);
    EXPECT_EQ(others[0].name, "Bo");
    EXPECT_EQ(others[0].position, s.roster.at(1).position);
    EXPECT_EQ(world.playerPosition, s.roster.at(2).position);
    EXPECT_EQ(world.seed, s.world.seed);
    EXPECT_EQ(world.parts.size(), s.world.parts.size());
}

// One scene played on two servers: one whose snapshots reuse kept save text sections and
// write from the server World when nothing is filtered, one that copies the World and
// writes every text anew. Each script step changes something a kept section reads.
struct SnapshotScene {
    ServerRig rig;
    std::unique_ptr<test::RawClient> late;  // joins through the handshake mid-way

    explicit SnapshotScene(bool plain)
    {
        // Set before any character is added, so that the whole scene runs in one mode.
        rig.state().plainSnapshots = plain;
        World& w = rig.world();
        // Taken as a copy, because the loop below overwrites playerPosition for each character.
        const Vec3 start = w.playerPosition;
        for (int32_t id = 1; id <= 3; ++id) {
            const double x = start.x + 2.0 * id;
            w.playerPosition = Vec3{x, w.groundHeight(x, start.z), start.z};
            rig.addCharacter(id, "P" + std::to_string(id), true);
        }
        for (int32_t i = 0; i < 4; ++i) {
            w.looseItems.push_back(restingItem(w, w.nextLooseItemId++, looserig::cannedFood, start.x + 1.0 + i,
                                               start.z + 3.0));
        }
        Assembly build;
        build.id = w.nextAssemblyId++;
        build.position = Vec3{start.x - 6.0, w.groundHeight(start.x - 6.0, start.z), start.z};
        w.assemblies.push_back(build);
        Part frame;
        frame.id = w.nextPartId++;
        frame.assemblyId = build.id;
        frame.position = Vec3{0.0, 0.3, 0.0};
        frame.size = Vec3{1.5, 0.1, 2.0};
        w.parts.push_back(frame);
        // Adding to the part list is followed by this call, here and in step 28. Step 19 only
        // moves a part that is already in the list and makes no such call.
        notePartListChanged(w);
    }

    // Applies the change for step t and then ticks once, so the change is already in the snapshots
    // of that tick. Two scenes stay comparable only if both are given the same steps in the same
    // order.
    void step(int t)
    {
        World& w = rig.world();
        PlayerState& walker = rig.player(2);
        PlayerState& traveller = rig.player(3);
        switch (t) {
        case 4:
            walker.inputMoveX = 1.0f;
            // An age this far below zero keeps the held input from growing stale, although no
            // client frames renew it. Step 31 relies on this when it only turns the direction
            // round.
            walker.inputAge = -1e6f;
            break;
        case 10:
            traveller.position.x += 2000.0;  // beyond the loose items' range
            break;
        case 13:
            w.jeepHeadlights = !w.jeepHeadlights;
            break;
        case 16:
            rig.player(1).hotbar[4] = korvale::test::itemOf(looserig::cannedFood, 2);
            break;
        case 19:
            w.parts.back().position.x += 0.25;
            break;
        case 22: {
            CombatEffect effect;
            effect.id = w.nextCombatEffectId++;
            effect.ownerId = 1;
            effect.kind = 1;
            effect.position = w.looseItems[0].position;
            w.combatEffects.push_back(effect);
            break;
        }
        case 25:
            late = std::make_unique<test::RawClient>(rig.server.port());
            late->sendHello("Late");
            break;
        case 28: {
            Part panel = w.parts.back();
            panel.id = w.nextPartId++;
            panel.position.y += 0.5;
            w.parts.push_back(panel);
            notePartListChanged(w);
            break;
        }
        case 31:
            walker.inputMoveX = -1.0f;
            break;
        case 34:
            traveller.position.x -= 2000.0;
            break;
        case 37:
            w.looseItems[1].resting = false;
            w.looseItems[1].velocity = Vec3{0.5, 1.0, 0.0};
            break;
        case 40:
            rig.player(2).pack.entries.push_back(InventoryEntry{rig.player(2).pack.nextEntryId++,
                                                                korvale::test::itemOf(looserig::cannedFood, 1), 5, 5});
            break;
        case 42:
            // The lamp shows to others only while its holder is unarmed, standing and alive. Step
            // 45 then lowers its condition alone, a change in one character's hotbar that has to
            // reach the records the others receive.
            rig.player(1).hotbar[3] =
                korvale::test::itemOf(kindValue(ItemKind::HangingCampLamp), 1);  // a camp lamp, held up
            rig.player(1).hotbar[3].condition = 80.0f;
            rig.player(1).carriedLampSlot = 3;
            break;
        case 45:
            rig.player(1).hotbar[3].condition = 60.0f;
            break;
        case 47:
            w.jeepComponentCondition[0] -= 5.0f;
            break;
        case 48:
            w.assemblies.back().controls.engineTemperature += 5.0f;
            break;
        case 49:
            w.assemblies.back().parkingBrake.applied = !w.assemblies.back().parkingBrake.applied;
            w.assemblies.back().parkingBrake.changes += 1;
            break;
        default:
            break;
        }
        rig.tick();
    }

    // Every frame the clients read since the last call, by client and kind; the payloads
    // of probes (random nonces), the welcome (a random identity) and metrics (measured
    // times) are left out.
    std::vector<std::string> frames()
    {
        std::vector<std::string> out;
        const auto add = [&out](int32_t id, char kind, const std::string& payload) {
            const bool measured = kind == 'p' || kind == 'W' || kind == 'M';
            // Ids are a single digit here, with 4 for the late client. The test can therefore read
            // the client from the first character and the kind from the second.
            out.push_back(std::to_string(id) + kind + (measured ? std::string() : payload));
        };
        for (const int32_t id : {1, 2, 3}) {
            for (const auto& [kind, payload] : rig.framesFor(id)) {
                add(id, kind, payload);
            }
        }
        if (late) {
            late->poll();
            for (const test::Frame& f : late->frames) {
                add(4, f.kind, f.payload);
            }
            late->frames.clear();
        }
        return out;
    }
};

TEST(SendSnapshot, KeptSectionsQueueTheSameBytesAsAPlainServer)
{
    SnapshotScene fast(false);
    SnapshotScene plain(true);
    int snapshots = 0;
    int deltas = 0;
    bool lateSnapshot = false;
    bool farFromTheItems = false;
    bool lampSeen = false;
    // The last scripted change comes at step 49, so 51 steps include it and one quiet tick after
    // it.
    for (int t = 0; t < 51; ++t) {
        SCOPED_TRACE(t);
        fast.step(t);
        plain.step(t);
        const std::vector<std::string> got = fast.frames();
        const std::vector<std::string> expected = plain.frames();
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // The form with both ends stops at the shorter frame, so frames of different length
            // are handled too. The reported offset counts the two characters of the prefix.
            const auto differ = std::mismatch(got[i].begin(), got[i].end(), expected[i].begin(), expected[i].end());
            ASSERT_TRUE(got[i] == expected[i]) << "frame " << got[i].substr(0, 2) << " differs at byte "
                                               << (differ.first - got[i].begin()) << " of " << got[i].size();
        }
        // These counts and flags prove that the scene reached the cases it was written for; two
        // servers that sent nothing would also agree.
        for (const std::string& frame : got) {
            snapshots += frame[1] == 'S' || frame[1] == 'D' ? 1 : 0;
            deltas += frame[1] == 'D' ? 1 : 0;
            lateSnapshot = lateSnapshot || (frame[0] == '4' && frame[1] == 'S');
            // The end of a character record: two counters, the melee flag and the last action, all
            // 0, then lamp 46 at the lowered condition 60. The trailing space means that another
            // record follows.
            lampSeen = lampSeen || frame.find(" 0 0 0 0 46 60 ") != std::string::npos;
        }
        const World& w = fast.rig.world();
        farFromTheItems = farFromTheItems || (fast.rig.player(3).position.x - w.looseItems[0].position.x > 1000.0);
    }
    EXPECT_GT(snapshots, 40);
    EXPECT_GT(deltas, 30);
    EXPECT_TRUE(lateSnapshot);
    EXPECT_TRUE(farFromTheItems);
    EXPECT_TRUE(lampSeen);
}

}  // namespace
}  // namespace korvale::net

namespace korvale::net {
namespace {

// The operation kinds of a 'D' payload's delta (after the 16-byte envelope).
std::string deltaOperations(std::string_view delta)
{
    std::string kinds;
    const uint32_t count = readBigEndian32(delta, 12);
    std::size_t at = 16;
    for (uint32_t i = 0; i < count; ++i) {
        kinds += delta[at];
        at += delta[at] == 'C' ? 9 : 5 + readBigEndian32(delta, at + 1);
    }
    return kinds;
}

// Literal bytes of a 'D' payload's delta (after the 16-byte envelope).
std::size_t literalBytes(std::string_view delta)
{
    std::size_t bytes = 0;
    const uint32_t count = readBigEndian32(delta, 12);
    std::size_t at = 16;
    for (uint32_t i = 0; i < count; ++i) {
        const bool copy = delta[at] == 'C';
        bytes += copy ? 0 : readBigEndian32(delta, at + 1);
        at += copy ? 9 : 5 + readBigEndian32(delta, at + 1);
    }
    return bytes;
}

// The first word of every line a 'D' payload's delta sends as literal bytes.
std::set<std::string> literalLineWords(std::string_view delta)
{
    std::set<std::string> words;
    const uint32_t count = readBigEndian32(delta, 12);
    std::size_t at = 16;
    for (uint32_t i = 0; i < count; ++i) {
        const bool copy = delta[at] == 'C';
        if (!copy) {
            std::istringstream lines{std::string(delta.substr(at + 5, readBigEndian32(delta, at + 1)))};
            for (std::string line; std::getline(lines, line);) {
                words.insert(line.substr(0, line.find(' ')));
            }
        }
        at += copy ? 9 : 5 + readBigEndian32(delta, at + 1);
    }
    return words;
}

// A server on a new world's camp with two characters standing in it, stepped until
// every loose item of the camp lies at rest.
struct IdleCamp {
    ServerRig rig{true, true};

    IdleCamp()
    {
        World& w = rig.world();
        for (int32_t id = 1; id <= 2; ++id) {
            const double x = w.campPosition.x - 1.0 + id;
            const double z = w.campPosition.z + 8.0;
            w.playerPosition = Vec3{x, w.groundHeight(x, z), z};
            rig.addCharacter(id, "Camper " + std::to_string(id), true);
        }
        const char ping[] = {0, 0, 0, 2, 'P', '0'};
        // At least 121 ticks run before rest can end the loop, and 1800 is the upper limit. The
        // loop may therefore end with items still moving, which is why the tests assert allRest()
        // again.
        for (int t = 0; t < 1800 && !(t > 120 && allRest()); ++t) {
            rig.tick();
            if (t % 60 == 0) {
                for (const auto& [id, fd] : rig.peers) {
                    // Reading and dropping the frames keeps unread data from building up over the
                    // long wait. The ping is a length of 2 followed by the kind and one byte of
                    // payload, 6 bytes in all.
                    rig.framesFor(id);
                    EXPECT_EQ(::send(fd, ping, sizeof ping, MSG_NOSIGNAL), 6);
                }
            }
        }
    }

    // An item with a carrier part counts as lying still, since it need not come to rest by itself.
    bool allRest() const
    {
        const std::vector<LooseItem>& items = rig.server.world().looseItems;
        return std::all_of(items.begin(), items.end(),
                           [](const LooseItem& i) { return i.resting || i.carrierPartId != 0; });
    }
};

TEST(SendSnapshot, ResupportClocksOfAWorldLyingStillChangeNoLine)
{
    IdleCamp camp;
    ASSERT_TRUE(camp.allRest());
    // A copy, so that the clocks can be stepped by hand without touching the running server.
    World world = camp.rig.world();
    ASSERT_GT(std::count_if(world.looseItems.begin(), world.looseItems.end(),
                            [](const LooseItem& i) { return i.resting; }),
              20);
    const Roster& roster = camp.rig.state().roster;
    const PlayerState& receiver = roster.at(1);
    const std::string before = bodyFor(world, receiver, roster, {1, 2});
    const World start = world;
    // Five ticks of the clocks that pace the server's own checks: the items' support
    // re-checks, wildlife discovery and the bandit spawns.
    for (int t = 0; t < 5; ++t) {
        world.stepLooseItemPhysics(serverTickStep);
        world.wildlifeClock = std::fmod(world.wildlifeClock + serverTickStep, 1.0f);
        world.banditClock = std::fmod(world.banditClock + serverTickStep, 1.0f);
    }
    int wound = 0;
    // Positions must hold while the timers move. Counting the changed timers shows that the clocks
    // really ran, without which equal bodies would prove nothing.
    for (std::size_t i = 0; i < world.looseItems.size(); ++i) {
        EXPECT_EQ(world.looseItems[i].position, start.looseItems[i].position);
        wound += world.looseItems[i].restTimer != start.looseItems[i].restTimer ? 1 : 0;
    }
    EXPECT_GT(wound, 20);
    const std::string after = bodyFor(world, receiver, roster, {1, 2});
    const SnapshotForm form = chooseSnapshotForm(1, 0.1f, before, after);
    ASSERT_EQ(form.kind, 'D');
    // Copies only (repeated lines of the base break the run into several).
    EXPECT_EQ(deltaOperations(form.data).find('L'), std::string::npos);
    EXPECT_EQ(after, before);

    // What the client rebuilds from it is a valid World whose items lie where the
    // server's do; the server's checkpoint text keeps the exact clocks.
    PendingSnapshot pending;
    std::string reason;
    ASSERT_TRUE(readSnapshotBody(after, pending, reason)) << reason;
    Snapshot snapshot;
    ASSERT_TRUE(finishSnapshot(std::move(pending), snapshot, reason)) << reason;
    EXPECT_TRUE(validateWorld(snapshot.world, reason)) << reason;
    ASSERT_EQ(snapshot.world.looseItems.size(), world.looseItems.size());
    for (std::size_t i = 0; i < world.looseItems.size(); ++i) {
        EXPECT_EQ(snapshot.world.looseItems[i].position, world.looseItems[i].position);
        EXPECT_EQ(snapshot.world.looseItems[i].resting, world.looseItems[i].resting);
    }
    std::string message;
    World saved;
    ASSERT_TRUE(deserializeWorld(serializeWorld(world, message), saved, message)) << message;
    for (std::size_t i = 0; i < world.looseItems.size(); ++i) {
        EXPECT_EQ(saved.looseItems[i].restTimer, world.looseItems[i].restTimer);
    }
    EXPECT_EQ(saved.wildlifeClock, world.wildlifeClock);
    EXPECT_EQ(saved.banditClock, world.banditClock);
}

TEST(SendSnapshot, AnIdleCampsDeltasCarryOnlyWhatRuns)
{
    IdleCamp camp;
    ASSERT_TRUE(camp.allRest());
    // Ten seconds more for the last items to come to rest for good (one at this camp
    // wakes once on its support re-check and settles again), then ten seconds watched.
    std::vector<std::string> payloads;
    // Each round reads what the previous 30 ticks sent. Rounds 21 to 39 are kept, 19 half seconds
    // or about 9.5 s. Client 2's frames are read only to empty its connection.
    for (int t = 0; t < 40; ++t) {
        camp.rig.framesFor(2);
        for (std::string& payload : camp.rig.received(1, 'D')) {
            if (t > 20) {
                payloads.push_back(std::move(payload));
            }
        }
        camp.rig.tick(30);
    }
    // Between two snapshots only the time of day and the receiver's vitals change: a few
    // short lines, not one per item lying at the camp, and none of the parked jeep's.
    int deltas = 0;
    const std::set<std::string> running{"survival", "clock", "vitals"};
    for (const std::string& payload : payloads) {
        // Payloads taken from the wire still carry the 16-byte envelope, which has to be cut off
        // before the delta helpers can find their offsets.
        EXPECT_LT(literalBytes(std::string_view(payload).substr(16)), 1024u);
        const std::set<std::string> words = literalLineWords(std::string_view(payload).substr(16));
        // std::includes needs both ranges sorted, which std::set provides. A delta without
        // literals gives no words and passes.
        EXPECT_TRUE(std::includes(running.begin(), running.end(), words.begin(), words.end()))
            << ::testing::PrintToString(words);
        ++deltas;
    }
    // Both checks above sit inside the loop and would pass with no payloads at all, so a minimum
    // number is required.
    EXPECT_GE(deltas, 100);
}

}  // namespace
}  // namespace korvale::net
