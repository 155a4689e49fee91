/*
 * Steps a started server tick by tick on a clock moved by hand and checks what each tick does to
 * the shared world and to the rostered characters. The world holds one acting player at a time, so
 * a test sets up that player, calls addCharacter to capture it into a record, and then changes the
 * world for the next character. After ticking, the tests read the records, the world, the frames
 * sent to clients or the server log. The last two tests cover region prefetching, which works on
 * another thread and therefore needs bounded waits.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "net/server/game_server.h"
#include "net/server/game_server_impl.h"
#include "save/world_validator.h"
#include "sim/characters/player_input.h"
#include "sim/construction/part_kind.h"
#include "sim/creatures/bandit.h"
#include "sim/creatures/wildlife.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/net/server/server_rig.h"
#include "tests/support/bandit_worlds.h"
#include "tests/support/build_car_worlds.h"
#include "tests/support/garden_worlds.h"
#include "tests/support/records.h"
#include "tests/support/towing_worlds.h"
#include "tests/support/wildlife_worlds.h"

namespace korvale::net {
namespace {


// Validation sees only the acting player of a world, so each record is applied to its own copy and
// checked there. The live world stays unchanged. With an empty roster nothing is checked.
void expectWorldValid(ServerRig& rig)
{
    for (const auto& [id, record] : rig.state().roster) {
        World copy = rig.world();
        record.applyTo(copy);
        std::string message;
        EXPECT_TRUE(validateWorld(copy, message)) << "character " << id << ": " << message;
    }
}

TEST(ServerTick, PausesWhileNobodyIsJoinedUnlessToldNotTo)
{
    for (const bool pause : {true, false}) {
        SCOPED_TRACE(pause);
        ServerRig rig(pause);
        rig.addCharacter(1, "Ann", false);
        // Full copies of the world and the record are taken, so a paused run is caught if any
        // compared field changes, not just the time of day.
        const World before = rig.world();
        const PlayerState record = rig.player(1);
        rig.tick(120);
        if (pause) {
            EXPECT_TRUE(rig.world() == before);
            EXPECT_TRUE(rig.player(1) == record);
            EXPECT_FALSE(rig.state().worldChanged);
        } else {
            EXPECT_GT(rig.world().timeOfDay, before.timeOfDay);
            EXPECT_TRUE(rig.state().worldChanged);
        }
    }
}

TEST(ServerTick, StaleInputStopsACharacter)
{
    ServerRig rig;
    rig.world() = quietWildlifeWorld();
    rig.world().playerPosition = groundAt(rig.world(), wildOpenX + 20.0, wildOpenZ);
    PlayerState& ann = rig.addCharacter(1, "Ann", true);
    // Written straight into the record, as if a client had sent it. The age starts at 0.5 s, so
    // the next 30 ticks bring it just to the limit.
    ann.inputMoveX = 1.0f;
    ann.inputAge = 0.5f;
    rig.tick(30);  // input age 1.0 s: still walking
    const PlayerState& walking = rig.player(1);
    EXPECT_EQ(walking.inputMoveX, 1.0f);
    // walking refers to the live record, which later ticks change, so the position is copied now.
    const Vec3 moved = walking.position;
    EXPECT_GT(std::hypot(moved.x - (wildOpenX + 20.0), moved.z - wildOpenZ), 0.5);
    // One more tick takes the age past 1.0 s, and the held movement is cleared.
    rig.tick(1);
    EXPECT_EQ(rig.player(1).inputMoveX, 0.0f);
    // Gives the character time to lose its remaining speed before the position is sampled; the
    // following 30 ticks must then not move it.
    rig.tick(60);
    const Vec3 still = rig.player(1).position;
    rig.tick(30);
    EXPECT_NEAR(rig.player(1).position.x, still.x, 1e-3);
    EXPECT_NEAR(rig.player(1).position.z, still.z, 1e-3);
}

// Two characters in one bedroll at 23:00 of a 48-minute day; the second one awake
// beside it when awake is set.
struct Bedtime {
    ServerRig rig;
    World asleep;
    // Each record captures the acting player at the moment of addCharacter, so the order here
    // decides who sleeps. Bob is captured before the bed is used if he is to be awake, and after
    // it if he is to share the night with Ann.
    explicit Bedtime(bool secondAwake)
    {
        World world = bedWorld(kindValue(PartKind::Bedroll));
        world.timeOfDay = 23.0f;
        world.dayMinutes = 48.0f;
        world.heatStress = 30.0f;
        rig.world() = world;
        if (secondAwake) {
            rig.addCharacter(2, "Bob", true);
        }
        std::string message;
        // This call does more than answer a question: characters captured after it are in the bed,
        // and those captured before it are not.
        EXPECT_TRUE(rig.world().canSleepInBed(bedrig::bed, message)) << message;
        asleep = rig.world();
        rig.addCharacter(1, "Ann", true);
        if (!secondAwake) {
            rig.addCharacter(2, "Bob", true);
        }
    }
};

TEST(ServerTick, EveryoneAsleepSkipsTheNightToSeven)
{
    Bedtime night(false);
    ServerRig& rig = night.rig;
    // A single world taken through the same steps gives the expected hunger and thirst: one tick
    // of vitals, which the server runs first, and then the whole night.
    World reference = night.asleep;
    reference.advanceVitals(PlayerInput{}, serverTickStep);
    std::string message;
    ASSERT_TRUE(reference.sleepUntilMorning(message)) << message;

    rig.tick();
    EXPECT_EQ(rig.world().timeOfDay, 7.0f);
    // From 23:00 to 07:00 is 8 hours, so the day count grows by 8/24, about 0.333.
    EXPECT_NEAR(rig.world().dayCount, night.asleep.dayCount + 8.0f / 24.0f, 1e-4f);
    for (const int32_t id : {1, 2}) {
        SCOPED_TRACE(id);
        const PlayerState& r = rig.player(id);
        EXPECT_EQ(r.sleepingBed, -1);
        EXPECT_EQ(r.wakeGrace, 1.0f);
        // Bedtime starts with a heat stress of 30, so 0 shows that a complete night clears it.
        EXPECT_EQ(r.heatStress, 0.0f);
        EXPECT_EQ(r.body.posture, Posture::Standing);
        EXPECT_NEAR(r.hunger, reference.hunger, 0.01f);
        EXPECT_NEAR(r.thirst, reference.thirst, 0.01f);
        // Makes sure the night did use up food, which the comparison with the reference alone
        // would not show if both had stood still.
        EXPECT_LT(r.hunger, night.asleep.hunger);
    }
    // Every client is owed a snapshot at once.
    for (const ServerConnection& c : rig.state().connections) {
        EXPECT_TRUE(c.snapshotDue);
    }
    expectWorldValid(rig);
    rig.tick();  // the notices leave with the next update
    for (const int32_t id : {1, 2}) {
        EXPECT_EQ(rig.received(id, 'N'),
                  std::vector<std::string>{"Rested until 07:00. Hunger and thirst continued while asleep."});
    }
}

TEST(ServerTick, CriticalVitalsInterruptTheNightAfterOneTenSecondStep)
{
    Bedtime night(false);
    ServerRig& rig = night.rig;
    PlayerState& ann = rig.player(1);
    // With hunger and thirst at 0 and almost no health left, Ann cannot outlast the first long
    // step of the night. Bob keeps his normal values, yet the night must end for him too.
    ann.health = 0.2f;
    ann.hunger = 0.0f;
    ann.thirst = 0.0f;
    const float elapsed = rig.world().elapsedSeconds;

    rig.tick();
    // One tick of the clock, then the night in steps of 10 s until Ann's health ran out.
    EXPECT_NEAR(rig.world().elapsedSeconds - elapsed, serverTickStep + 10.0f, 1e-3f);
    EXPECT_NE(rig.world().timeOfDay, 7.0f);
    EXPECT_EQ(rig.player(1).health, 100.0f);  // respawned
    EXPECT_GT(rig.player(2).heatStress, 0.0f);  // kept when the night was cut short
    rig.tick();
    for (const int32_t id : {1, 2}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(rig.player(id).sleepingBed, -1);
        EXPECT_EQ(rig.received(id, 'N'), std::vector<std::string>{"Sleep interrupted by critical hunger or thirst."});
    }
}

TEST(ServerTick, OneSleeperAloneKeepsSleepingThroughTheTick)
{
    Bedtime night(true);
    ServerRig& rig = night.rig;
    // A copy, because the record itself changes during the ticks.
    const PlayerState sleeper = rig.player(1);
    rig.tick(3);
    const PlayerState& r = rig.player(1);
    EXPECT_EQ(r.sleepingBed, bedrig::bed);
    EXPECT_EQ(r.position, sleeper.position);
    EXPECT_LT(r.hunger, sleeper.hunger);
    // A day of 48 minutes is 2880 s, so each second of play adds 24/2880, about 0.0083 hours.
    // Three ticks must add only that much, which rules out any skipping of the night.
    EXPECT_NEAR(rig.world().timeOfDay, 23.0f + 3.0f * serverTickStep * 24.0f / (48.0f * 60.0f), 1e-4f);
    // Notices leave with the update after the one that raised them, so one more tick is needed
    // before their absence means anything.
    rig.tick();
    EXPECT_TRUE(rig.received(1, 'N').empty());
}

// The car of buildCarWorld with a passenger seat behind the driver's: Ann drives,
// Bob rides.
void seatDriverAndPassenger(ServerRig& rig)
{
    // The part is added to the list by hand, so the bookkeeping must follow: it takes id 10,
    // nextPartId moves past it to 11, and the change of the part list is noted.
    World world = buildCarWorld();
    Part bench = test::partOf(10, kindValue(PartKind::PassengerSeat), buildcar::car, Vec3{-0.45, 1.3, 0.9});
    bench.parentPartId = buildcar::frame;
    bench.onRotatingFace = false;
    world.parts.push_back(bench);
    world.nextPartId = 11;
    notePartListChanged(world);
    rig.world() = world;
    World& w = rig.world();
    // The one acting player is seated twice. First it takes the driver's seat and is captured as
    // Ann, then it moves to part 10 and is captured as Bob. updateSeatedPlayer runs after each
    // change of seat and before the capture.
    w.inDriverSeat = true;
    w.seatAssemblyId = buildcar::car;
    w.seatPartId = buildcar::seat;
    w.updateSeatedPlayer();
    rig.addCharacter(1, "Ann", true);
    w.inDriverSeat = false;
    w.inPassengerSeat = true;
    w.seatPartId = 10;
    w.updateSeatedPlayer();
    rig.addCharacter(2, "Bob", true);
    ASSERT_TRUE(rig.player(1).driver);
    ASSERT_TRUE(rig.player(2).passenger);
}

TEST(ServerTick, TheDriversInputDrivesTheCarAndThePassengersDoesNot)
{
    struct Case {
        const char* name;
        int32_t pushing;
        bool moves;
    };
    for (const Case c : {Case{"driver", 1, true}, Case{"passenger", 2, false}}) {
        SCOPED_TRACE(c.name);
        ServerRig rig;
        seatDriverAndPassenger(rig);
        rig.tick(30);  // settle on the ground
        const Vec3 start = rig.world().assemblyById(buildcar::car)->position;
        for (int i = 0; i < 45; ++i) {
            // The input is renewed before each tick with age 0, as from a client that keeps
            // sending, so it cannot go stale during the push.
            PlayerState& r = rig.player(c.pushing);
            r.inputMoveX = 1.0f;
            r.inputAge = 0.0f;
            rig.tick();
        }
        const Assembly& car = *rig.world().assemblyById(buildcar::car);
        const double travelled = std::hypot(car.position.x - start.x, car.position.z - start.z);
        if (c.moves) {
            EXPECT_GT(car.speed, 0.5f);
            EXPECT_GT(travelled, 0.2);
        } else {
            // Small limits instead of zero leave room for the car to settle a little on the
            // ground.
            EXPECT_LT(std::fabs(car.speed), 0.05f);
            EXPECT_LT(travelled, 0.02);
        }
        EXPECT_TRUE(rig.player(1).driver);
        EXPECT_TRUE(rig.player(2).passenger);
        EXPECT_EQ(rig.state().playersSeated, 2u);
        EXPECT_EQ(rig.state().playersOnFoot, 0u);
        expectWorldValid(rig);
    }
}

TEST(ServerTick, ACoyoteBiteReachesTheBittenCharacter)
{
    // Ann (id 1) stands in the coyote's only way out; Bob (id 2), the acting player of
    // every step after the players phase, stands 40 m off.
    ServerRig rig;
    rig.world() = narrowGapWorld();
    // With hunger, thirst and heat switched off, only an attack can lower the health, so the exact
    // values below are meaningful.
    rig.world().hungerEnabled = false;
    rig.world().thirstEnabled = false;
    rig.world().heatSeverity = 0;
    rig.world().playerPosition = groundAt(rig.world(), wildOpenX, wildOpenZ - 1.0);
    rig.addCharacter(1, "Ann", true);
    rig.world().playerPosition = groundAt(rig.world(), wildOpenX + 40.0, wildOpenZ - 1.0);
    rig.addCharacter(2, "Bob", true);
    // Stops at the first loss of health, or after 540 ticks if no bite comes, in which case the
    // check below fails.
    for (int i = 0; i < 60 * 9 && rig.player(1).health == 100.0f; ++i) {
        rig.tick();
    }
    // One bite takes 8 from 100. Bob's full health then shows that it was not charged to the
    // acting player.
    EXPECT_EQ(rig.player(1).health, 92.0f);
    EXPECT_EQ(rig.player(2).health, 100.0f);
}

TEST(ServerTick, ABanditStrikeReachesItsTargetAndAKilledCharacterRespawns)
{
    struct Case {
        const char* name;
        float health;
        float after;
    };
    // The strike takes 10. From 100 it leaves 90; from 5 it kills, and the respawn sets the health
    // back to 100.
    for (const Case c : {Case{"wounded", 100.0f, 90.0f}, Case{"killed", 5.0f, 100.0f}}) {
        SCOPED_TRACE(c.name);
        ServerRig rig;
        rig.world() = fieldBanditWorld();
        World& w = rig.world();
        Bandit& bandit = w.bandits[0];
        bandit.state = BanditState::Windup;
        // The wind-up has less time left than one tick lasts, so the strike lands in the single
        // tick below.
        bandit.actionTimer = 0.01f;
        bandit.targetId = 1;
        // Bob is captured 20 m away along both axes, out of reach. The same acting player is then
        // moved to 1.4 m from the middle of the field and captured as Ann, the bandit's target.
        w.playerPosition = groundPoint(w, banditFieldX + 20.0, banditFieldZ + 20.0);
        rig.addCharacter(2, "Bob", true);
        w.playerPosition = groundPoint(w, banditFieldX, banditFieldZ - 1.4);
        w.playerPosition.y = bandit.position.y;
        PlayerState& ann = rig.addCharacter(1, "Ann", true);
        ann.health = c.health;
        ann.inputMoveZ = 0.0f;
        // These two values serve as marks: a wounded character must keep 3 and 7, while a respawn
        // resets both to -1.
        ann.carriedLampSlot = 3;
        ann.fuelSelection.portPart = 7;
        const Vec3 struckAt = ann.position;

        rig.tick();
        const PlayerState& r = rig.player(1);
        EXPECT_EQ(r.health, c.after);
        EXPECT_EQ(rig.player(2).health, 100.0f);
        // Health of 10 or less does not survive a strike of 10, so this separates the two cases.
        const bool respawned = c.health <= 10.0f;
        EXPECT_EQ(r.carriedLampSlot, respawned ? -1 : 3);
        EXPECT_EQ(r.fuelSelection.portPart, respawned ? -1 : 7);
        if (respawned) {
            // The respawn must also move her away from the place where she was struck.
            EXPECT_GT(std::hypot(r.position.x - struckAt.x, r.position.z - struckAt.z), 10.0);
        }
    }
}

// The lines of server.log that name the event.
std::vector<std::string> logLines(ServerRig& rig, const std::string& event)
{
    const std::string text =
        korvale::test::readFile(rig.state().config.worldDirectory / "diagnostics" / "server.log");
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        // For a last line without a line feed, find returns npos and substr takes the rest of the
        // text. The loop then ends because at is set to the text size.
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        // The blank after the name stops an event from matching a longer one that begins with the
        // same words.
        if (line.find("event=" + event + " ") != std::string::npos) {
            lines.push_back(line);
        }
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST(ServerTick, TowingRecoveriesAreLoggedAtMostOnceASecond)
{
    // No character is joined here, so a server that pauses when empty would never move the towed
    // chain.
    ServerRig rig(false);
    rig.world() = towedChainWorld(1);
    const auto yank = [&rig] {
        // Moves the towing vehicle 2.5 m within one tick of 1/60 s. That is 150 m/s, above the 100
        // m/s limit named in the log line.
        rig.world().jeepPosition.z -= 150.0 / 60.0;
        rig.tick();
    };
    yank();
    yank();
    std::vector<std::string> lines = logLines(rig, "assembly_motion_recovered");
    // Both pulls fall within the same second, so the second one adds no line.
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    EXPECT_NE(line.find(" game=0.7.43 protocol=40 event=assembly_motion_recovered category=towing_projection "
                        "assembly=1 velocity="),
              std::string::npos)
        << line;
    EXPECT_NE(line.find(" hitched=1 action=bound_derived_velocity limit_mps=100"), std::string::npos) << line;
    const std::size_t speed = line.find(" speed=");
    ASSERT_NE(speed, std::string::npos);
    // Position arithmetic on the text: from the point, six digits put the next blank 7 places on.
    // The search for it starts at speed + 1 to skip the blank in front of the word.
    EXPECT_EQ(line.find('.', speed) + 7, line.find(' ', speed + 1));  // six decimals

    *rig.now += 1.2;
    // The clock has jumped by 1.2 s without a tick, so the second is over and this pull may be
    // logged again.
    yank();
    EXPECT_EQ(logLines(rig, "assembly_motion_recovered").size(), 2u);
}

TEST(ServerTick, ACharacterBeyondTheWorldBoundsIsPutBackAndLogged)
{
    ServerRig rig;
    // Half as far again as the limit of 1e6 on the x axis; the tick must bring x back to exactly
    // that limit.
    rig.world().playerPosition = Vec3{1.5e6, 0.0, -20.0};
    rig.addCharacter(1, "Ann", true);
    rig.tick();
    EXPECT_EQ(rig.player(1).position.x, 1e6);
    EXPECT_EQ(logLines(rig, "player_position_clamped").size(), 1u);
    expectWorldValid(rig);
}

}  // namespace
}  // namespace korvale::net

namespace korvale::net {
namespace {

// Regions a test prefetcher was asked to fill, in the order asked.
struct FillLog {
    // Guards regions, which the prefetcher's fill function appends to while the test reads them.
    std::mutex mutex;
    std::vector<PrefetchRegion> regions;

    // Returns a copy, so the caller can go through the list without holding the lock.
    std::vector<PrefetchRegion> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return regions;
    }
    // Waits (bounded) until at least count regions were filled, then a little longer
    // so that a region asked for beyond them would show.
    std::vector<PrefetchRegion> waitFor(std::size_t count)
    {
        // Gives up after 5000 short sleeps and returns what is there, so a missing region shows as
        // a failed check and not as a hang.
        for (int i = 0; i < 5000 && snapshot().size() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return snapshot();
    }
};

int32_t regionOf(double v)
{
    // floor is needed for negative coordinates: -10 lies in region -1, while the cast alone would
    // cut -0.0065 to 0.
    return static_cast<int32_t>(std::floor(v / 1536.0));
}

TEST(ServerTick, RegionsAreFetchedAroundEachCharacterAndAheadOfAWalkingOne)
{
    for (const bool walking : {false, true}) {
        SCOPED_TRACE(walking);
        ServerRig rig;
        // Shared with the fill function, so the log lives as long as either the test or the
        // prefetcher still uses it.
        auto log = std::make_shared<FillLog>();
        rig.state().prefetcher = std::make_unique<RegionPrefetcher>(prefetchRegionBudget(4), [log](const PrefetchRegion& region) {
            std::lock_guard<std::mutex> lock(log->mutex);
            log->regions.push_back(region);
        });
        // x = 3772 and z = -836 lie in region 2, -1, at least 700 m from its borders, so the short
        // walk does not leave the region. The negative z also tests the rounding.
        rig.world().playerPosition = groundAt(rig.world(), 2.0 * 1536.0 + 700.0, -1536.0 + 700.0);
        PlayerState& ann = rig.addCharacter(1, "Ann", true);
        if (walking) {
            ann.inputMoveX = 1.0f;
            // An age far below zero cannot reach the stale limit in this test, so the character
            // keeps walking without new input.
            ann.inputAge = -1e6f;
        }
        const Vec3 from = rig.player(1).position;
        rig.tick(20);
        const Vec3 to = rig.player(1).position;
        const std::vector<PrefetchRegion> filled = log->waitFor(walking ? 12 : 9);

        const int32_t rx = regionOf(to.x);
        const int32_t rz = regionOf(to.z);
        ASSERT_FALSE(filled.empty());
        // The character's own region has to be asked for before its neighbours.
        EXPECT_EQ(filled.front(), (PrefetchRegion{rig.world().seed, rig.world().generation, rx, rz}));
        std::set<std::pair<int32_t, int32_t>> places;
        for (const PrefetchRegion& r : filled) {
            EXPECT_EQ(r.seed, rig.world().seed);
            EXPECT_EQ(r.generation, rig.world().generation);
            places.insert({r.regionX, r.regionZ});
        }
        // The set drops repeated places, so equal sizes mean that no region was filled twice.
        EXPECT_EQ(places.size(), filled.size()) << "a region filled twice";
        for (int32_t z = rz - 1; z <= rz + 1; ++z) {
            for (int32_t x = rx - 1; x <= rx + 1; ++x) {
                EXPECT_EQ(places.count({x, z}), 1u) << x << ", " << z;
            }
        }
        if (!walking) {
            EXPECT_EQ(filled.size(), 9u);
            continue;
        }
        // The block around the next region along the walk reaches two regions over.
        const double dx = to.x - from.x;
        const double dz = to.z - from.z;
        ASSERT_GT(std::hypot(dx, dz), 0.5);
        // Picks the axis with the larger movement and looks two regions along it, a place that the
        // 3 by 3 block around the character does not reach.
        const std::pair<int32_t, int32_t> twoAhead =
            std::fabs(dx) > std::fabs(dz) ? std::pair{rx + (dx > 0.0 ? 2 : -2), rz}
                                          : std::pair{rx, rz + (dz > 0.0 ? 2 : -2)};
        EXPECT_EQ(places.count(twoAhead), 1u);
        // Moving a 3 by 3 block by one region adds 3 new regions along one axis, 9 + 3 = 12. Along
        // a diagonal the two blocks share only 4 regions, so 5 are added, 9 + 5 = 14.
        EXPECT_TRUE(filled.size() == 12u || filled.size() == 14u) << filled.size();
    }
}

// Where ground content was built, by the tick or by the worker, changes nothing the
// server holds.
TEST(ServerTick, RegionPrefetchingLeavesTheWorldAndRosterUnchanged)
{
    // Holds the result of the first run, with prefetching, for comparison with the second run
    // without it.
    std::optional<World> first;
    Roster firstRoster;
    for (const bool prefetch : {true, false}) {
        SCOPED_TRACE(prefetch);
        ServerRig rig;
        rig.state().prefetchRegions = prefetch;
        // Ann starts at x = 1530, 6 m from the region border at 1536, so content of more than one
        // region matters.
        rig.world().playerPosition = groundAt(rig.world(), 1536.0 - 6.0, 300.0);
        PlayerState& ann = rig.addCharacter(1, "Ann", true);
        ann.inputMoveX = 1.0f;
        ann.inputAge = -1e6f;
        // Bob stands at x = -4603 and z = 6139, 5 m from a border on each axis and far from Ann,
        // so the two need different regions.
        rig.world().playerPosition = groundAt(rig.world(), -3.0 * 1536.0 + 5.0, 4.0 * 1536.0 - 5.0);
        rig.addCharacter(2, "Bob", true);
        rig.tick(240);
        EXPECT_EQ(rig.state().prefetcher != nullptr, prefetch);
        if (prefetch) {
            // The worker fills regions in its own time. Without this wait the run could end before
            // it had filled any, and the comparison would say nothing about prefetching.
            for (int i = 0; i < 10000 && rig.state().prefetcher->filledCount() == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_GT(rig.state().prefetcher->filledCount(), 0u);
        }
        // Stopping must also let go of the prefetcher, and it happens in both runs before their
        // worlds are compared.
        rig.server.stop();
        EXPECT_EQ(rig.state().prefetcher, nullptr);
        if (!first) {
            first = rig.world();
            firstRoster = rig.state().roster;
        } else {
            // Compares whole worlds and rosters exactly, with no tolerance, since both runs went
            // through the same 240 ticks.
            EXPECT_TRUE(rig.world() == *first);
            EXPECT_TRUE(rig.state().roster == firstRoster);
        }
    }
}

}  // namespace
}  // namespace korvale::net
