/*
 * Covers how animals enter the world, how distance limits their updates, how they take damage and
 * which ground they may stand on. Regions around an observer are discovered once and noted in
 * wildlifeSpawnRecord; what spawns in them must depend on the region and not on who arrives first
 * or in which order. Discovery runs on wildlifeClock, which the helper below pushes close to its
 * limit so that one short step is enough. Tests of refused calls compare whole worlds, so any
 * stray change makes them fail.
 */
#include "sim/creatures/wildlife_population.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/support/wildlife_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

// What a spawn decides, leaving out what the first steps change.
struct Spawned {
    int32_t kind = 0;
    Vec3 position;
    float heading = 0.0f;
    float stateTimer = 0.0f;
    // Comparing the random state as well means the animals would also draw the same numbers for
    // their later choices.
    uint32_t randomState = 0;
    bool operator==(const Spawned&) const = default;
};

// Keyed by id, so two worlds compare equal even if their animals were added in a different order.
std::map<uint64_t, Spawned> spawnedAnimals(const World& world)
{
    std::map<uint64_t, Spawned> result;
    for (const WildlifeAnimal& a : world.wildlife) {
        result[a.id] = Spawned{a.kind, a.position, a.heading, a.stateTimer, a.randomState};
    }
    return result;
}

// One short step that is due for discovery; resting animals do not move in it.
void discover(World& world, const std::vector<WildlifeObserver>& observers)
{
    // A new world discovers in its first step. After that the clock has to reach one second, and
    // 0.995 plus the 0.01 step takes it past that.
    if (!world.wildlifeSpawnRecord.empty()) {
        world.wildlifeClock = 0.995f;
    }
    world.stepWildlife(observers, nullptr, 0.01f);
}

// Far enough from the open spot that the regions around the two places do not overlap.
const Vec3 farAway{2600.0, 0.0, -1900.0};

TEST(StepWildlife, SameAnimalsWhoeverDiscoversFirst)
{
    const WildlifeObserver a = observerAt(1, Vec3{wildOpenX, 0.0, wildOpenZ});
    const WildlifeObserver b = observerAt(2, farAway);

    World first;
    discover(first, {a});
    discover(first, {b});
    World second;
    discover(second, {b});
    discover(second, {a});
    World together;
    discover(together, {b, a});

    // Each observer uncovers nine regions, and with none in common the record holds 18.
    EXPECT_EQ(first.wildlifeSpawnRecord.size(), 18u);
    EXPECT_FALSE(first.wildlife.empty());
    EXPECT_EQ(spawnedAnimals(first), spawnedAnimals(second));
    EXPECT_EQ(spawnedAnimals(first), spawnedAnimals(together));
    EXPECT_EQ(first.wildlifeSpawnRecord, together.wildlifeSpawnRecord);
    for (const WildlifeAnimal& animal : first.wildlife) {
        EXPECT_TRUE(isClearForAnimal(first, animal.kind, animal.position));
        EXPECT_EQ(animal.health, animal.kind == jackrabbitKind ? 12.0f : 40.0f);
        // The lowest bit is set in each spawned id, so an id can never be 0, which the save
        // section refuses.
        EXPECT_EQ(animal.id & 1u, 1u);
    }
}

TEST(StepWildlife, ARegionIsDiscoveredOnce)
{
    const std::vector<WildlifeObserver> observers{observerAt(1, Vec3{wildOpenX, 0.0, wildOpenZ})};
    World world;
    discover(world, observers);
    const std::map<uint64_t, Spawned> animals = spawnedAnimals(world);
    const std::set<uint64_t> regions = world.wildlifeSpawnRecord;
    // The observer leaves and comes back, so the first regions come into range a second time.
    discover(world, {observerAt(1, farAway)});
    discover(world, observers);
    // Only the nine regions around the far spot are added; the return adds none.
    EXPECT_EQ(world.wildlifeSpawnRecord.size(), regions.size() + 9);
    for (const auto& [id, animal] : animals) {
        // The lookup throws if an animal from the first visit has disappeared, which also fails
        // the test.
        EXPECT_EQ(spawnedAnimals(world).at(id).kind, animal.kind);
    }
    std::size_t nearOnes = 0;
    for (const WildlifeAnimal& a : world.wildlife) {
        nearOnes += animals.count(a.id);
    }
    EXPECT_EQ(nearOnes, animals.size());  // nothing new around the first spot
}

TEST(StepWildlife, AFullPopulationDiscoversNothing)
{
    World world;
    for (uint64_t id = 1; id <= maxWildlife; ++id) {
        // The filler animals stand far from the observer, so the population is full without any of
        // them being near the regions to be discovered.
        world.wildlife.push_back(animalAt(world, id, 0, 5000.0 + static_cast<double>(id), 5000.0));
    }
    discover(world, {observerAt(1, Vec3{wildOpenX, 0.0, wildOpenZ})});
    // The regions must not be marked as discovered while there is no room, or they would stay
    // empty for good once there is.
    EXPECT_TRUE(world.wildlifeSpawnRecord.empty());
    EXPECT_EQ(world.wildlife.size(), maxWildlife);
}

TEST(StepWildlife, EightFailedPlacementsLeaveTheRegionEmpty)
{
    const std::vector<WildlifeObserver> observers{observerAt(1, Vec3{wildOpenX, 0.0, wildOpenZ})};
    World world;
    discover(world, observers);
    ASSERT_FALSE(world.wildlife.empty());
    const uint64_t id = world.wildlife.front().id;

    // Block each accepted spot in turn; the spawn moves on to its next try.
    World blocked;
    std::vector<Vec3> spots;
    // A spawn has eight tries, so by the ninth round at the latest the animal must be missing.
    for (int round = 0; round < 9; ++round) {
        // Each round discovers from a fresh copy, so the same spawn repeats its tries from the
        // start and only the blocking parts carry over.
        World attempt = blocked;
        discover(attempt, observers);
        const auto found = std::find_if(attempt.wildlife.begin(), attempt.wildlife.end(),
                                        [&](const WildlifeAnimal& a) { return a.id == id; });
        if (found == attempt.wildlife.end()) {
            // A region whose animal found no place still counts as discovered.
            EXPECT_EQ(attempt.wildlifeSpawnRecord.size(), 9u);
            break;
        }
        spots.push_back(found->position);
        Part part;
        part.id = blocked.nextPartId++;
        part.kind = kindValue(PartKind::PlywoodPanel);
        part.position = found->position + Vec3{0.0, 1.0, 0.0};
        part.size = {2.0, 2.0, 2.0};
        blocked.parts.push_back(part);
    }
    EXPECT_GE(spots.size(), 1u);
    // Nine spots would mean the loop ended without the spawn ever giving up.
    EXPECT_LE(spots.size(), 8u);
}

TEST(StepWildlife, DistantAnimalsFreezeAndFarOnesMoveInBursts)
{
    World world = quietWildlifeWorld();
    const Vec3 player{wildOpenX, 0.0, wildOpenZ};
    // At 310 m the animal is frozen, while the one at 200 m is still updated, but in bursts.
    WildlifeAnimal frozen = animalAt(world, 1, 1, wildOpenX + 310.0, wildOpenZ);
    frozen.state = 5;
    frozen.speed = 1.2f;
    frozen.targetX = frozen.position.x + 30.0;
    WildlifeAnimal far = animalAt(world, 2, 1, wildOpenX + 200.0, wildOpenZ);
    far.state = 5;
    far.targetX = far.position.x + 30.0;
    world.wildlife = {frozen, far};
    const std::vector<WildlifeObserver> observers{observerAt(1, player)};

    for (int step = 1; step <= 4; ++step) {
        world.stepWildlife(observers, nullptr, 0.1f);
        EXPECT_EQ(world.wildlife[1].position, far.position) << step;
    }
    // Four steps of 0.1 s are only saved up. The fifth brings the total to 0.5 s, which is then
    // spent in one go and the accumulator returns to zero.
    EXPECT_NEAR(world.wildlife[1].updateAccumulator, 0.4f, 1e-5f);
    world.stepWildlife(observers, nullptr, 0.1f);
    EXPECT_GT(world.wildlife[1].position.x, far.position.x + 0.3);  // accelerates over five slices
    EXPECT_EQ(world.wildlife[1].updateAccumulator, 0.0f);
    EXPECT_EQ(world.wildlife[1].state, 5);

    EXPECT_EQ(world.wildlife[0].position, frozen.position);
    // Freezing stops the animal but keeps its state and timer, and it saves up no time, so it does
    // not leap forward when an observer comes near again.
    EXPECT_EQ(world.wildlife[0].speed, 0.0f);
    EXPECT_EQ(world.wildlife[0].state, 5);
    EXPECT_EQ(world.wildlife[0].stateTimer, frozen.stateTimer);
    EXPECT_EQ(world.wildlife[0].updateAccumulator, 0.0f);
}

TEST(StepWildlife, NothingForABadStepOrNoObservers)
{
    World world = quietWildlifeWorld();
    // An animal right beside the observer would react to a step that was wrongly accepted.
    world.wildlife.push_back(animalAt(world, 1, 1, wildOpenX, wildOpenZ));
    const World before = world;
    const std::vector<WildlifeObserver> observers{observerAt(1, Vec3{wildOpenX, 0.0, wildOpenZ})};
    world.stepWildlife(observers, nullptr, 0.0f);
    world.stepWildlife(observers, nullptr, -1.0f);
    // Comparisons with NaN are false, so a plain test for a step of zero or less would let it
    // through.
    world.stepWildlife(observers, nullptr, std::numeric_limits<float>::quiet_NaN());
    world.stepWildlife(observers, nullptr, std::numeric_limits<float>::infinity());
    world.stepWildlife({}, nullptr, 0.1f);
    EXPECT_TRUE(world == before);
}

TEST(DamageAnimal, RefusalsChangeNothing)
{
    World world = quietWildlifeWorld();
    world.wildlife.push_back(animalAt(world, 5, 1, wildOpenX, wildOpenZ));
    WildlifeAnimal dead = animalAt(world, 6, 1, wildOpenX + 3.0, wildOpenZ);
    dead.health = 0.0f;
    dead.state = 13;
    world.wildlife.push_back(dead);
    const Vec3 hit{wildOpenX, 1.0, wildOpenZ + 1.0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        uint64_t id;
        int32_t attacker;
        float damage;
        Vec3 hit;
    };
    // Each row spoils one argument and leaves the others valid, so a refusal can be traced to that
    // argument.
    const Case cases[] = {
        {"zero damage", 5, 1, 0.0f, hit},
        {"negative damage", 5, 1, -3.0f, hit},
        {"infinite damage", 5, 1, inf, hit},
        {"attacker 1e9", 5, 1'000'000'000, 10.0f, hit},
        {"negative attacker", 5, -1, 10.0f, hit},
        {"hit not finite", 5, 1, 10.0f, Vec3{nan, 0.0, 0.0}},
        {"hit beyond the world", 5, 1, 10.0f, Vec3{0.0, 0.0, 2.0e7}},
        {"no such animal", 99, 1, 10.0f, hit},
        {"already dead", 6, 1, 10.0f, hit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World copy = world;
        EXPECT_FALSE(copy.damageAnimal(c.id, c.attacker, c.damage, c.hit));
        EXPECT_TRUE(copy == world);
    }
}

TEST(DamageAnimal, HitsAndKills)
{
    World world = quietWildlifeWorld();
    WildlifeAnimal coyote = animalAt(world, 5, 1, wildOpenX, wildOpenZ);
    coyote.state = 5;
    coyote.speed = 1.2f;
    coyote.stateTimer = 4.0f;
    world.wildlife.push_back(coyote);
    world.wildlife.push_back(animalAt(world, 7, 0, wildOpenX + 5.0, wildOpenZ));
    const Vec3 hit{wildOpenX, 0.5, wildOpenZ - 2.0};

    // The shot came from 5 m to the side and 2 m in front, so the flight target lies 18 m away in
    // the opposite direction. Health drops from 12 to 7.
    ASSERT_TRUE(world.damageAnimal(7, 3, 5.0f, hit));
    const WildlifeAnimal& rabbit = world.wildlife[1];
    EXPECT_EQ(rabbit.state, 4);
    EXPECT_EQ(rabbit.health, 7.0f);
    EXPECT_EQ(rabbit.threatId, 3);
    EXPECT_NEAR(std::hypot(rabbit.targetX - rabbit.position.x, rabbit.targetZ - rabbit.position.z), 18.0, 1e-4);
    EXPECT_GT(rabbit.targetX, rabbit.position.x);  // away from the shot

    // 50 damage is more than the coyote's 40 health, which must stop at zero and not go negative.
    ASSERT_TRUE(world.damageAnimal(5, 3, 50.0f, hit));
    const WildlifeAnimal& dead = world.wildlife[0];
    EXPECT_EQ(dead.state, 13);
    EXPECT_EQ(dead.health, 0.0f);
    // State, speed and timer are saved before they are overwritten, because the death pose starts
    // from the last living motion.
    EXPECT_EQ(dead.stateAtDeath, 5);
    EXPECT_EQ(dead.speedAtDeath, 1.2f);
    EXPECT_EQ(dead.stateTimerAtDeath, 4.0f);
    EXPECT_EQ(dead.speed, 0.0f);
    // The threat is cleared because a dead animal that still has one is refused when a save is
    // read.
    EXPECT_EQ(dead.threatId, -1);
    EXPECT_TRUE(dead.biteCommitted);
    EXPECT_EQ(dead.hitsTaken, 1u);
    EXPECT_FALSE(world.damageAnimal(5, 3, 50.0f, hit));
}

TEST(WildlifeObstacles, SitesBoxesAndSteepGround)
{
    const World world;
    const Vec3 open = groundAt(world, wildOpenX, wildOpenZ);
    // The spot is clear in an untouched world, so the later refusals here come from the jeep.
    EXPECT_TRUE(isClearForAnimal(world, 1, open));
    // The fuel station's forecourt reaches 18 m south and 15 m north of it.
    EXPECT_FALSE(isClearForAnimal(world, 1, groundAt(world, fuelStationX + 5.0, fuelStationZ - 17.0)));
    EXPECT_TRUE(isClearForAnimal(world, 1, groundAt(world, fuelStationX + 5.0, fuelStationZ - 19.0)));
    // The jeep stands 1 m above its origin, 1.3 m to each side.
    World withJeep;
    withJeep.jeepPosition = open;
    // 1.4 m is already outside the jeep's 1.3 m side but still blocked, and 1.6 m is clear, so the
    // animal's own size adds between 0.1 and 0.3 m.
    EXPECT_FALSE(isClearForAnimal(withJeep, 0, groundAt(world, wildOpenX + 1.4, wildOpenZ)));
    EXPECT_TRUE(isClearForAnimal(withJeep, 0, groundAt(world, wildOpenX + 1.6, wildOpenZ)));
    // A chest turned about its centre blocks a disc of its half diagonal around it.
    World withChest;
    const Vec3 corner = groundAt(world, wildOpenX, wildOpenZ);
    std::string message;
    ASSERT_TRUE(withChest.addStorage(false, message, 0, 0.7f, 0.0f, 0.0f, corner, corner + Vec3{1.0, 0.5, 1.0}))
        << message;
    const double cx = wildOpenX + 0.5;
    const double cz = wildOpenZ + 0.5;
    // Half the diagonal of the 1 m square footprint is about 0.707 m. Adding the animal's margin
    // puts the edge between 0.9 and 0.95 m, whatever way the chest is turned.
    EXPECT_FALSE(isClearForAnimal(withChest, 0, groundAt(world, cx + 0.9, cz)));
    EXPECT_TRUE(isClearForAnimal(withChest, 0, groundAt(world, cx + 0.95, cz)));
    EXPECT_EQ(wildlifeKindName(1), "Coyote");
    // An unknown kind falls back to the jackrabbit's name, while an unknown state has a name of
    // its own.
    EXPECT_EQ(wildlifeKindName(7), "Jackrabbit");
    EXPECT_EQ(wildlifeStateName(9), "Defensive warning");
    EXPECT_EQ(wildlifeStateName(14), "Unknown");
}

}  // namespace
}  // namespace korvale
