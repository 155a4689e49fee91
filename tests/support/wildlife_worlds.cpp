/*
 * Builds wildlife worlds around one open desert spot, along with the animal, observer and target
 * records used in them. The quiet world is the base: it marks the nearby regions as discovered,
 * and the two penned-in worlds add an animal and panels to it. The populated world stands apart
 * and holds hand-picked field values instead of a scene to step.
 */
#include "tests/support/wildlife_worlds.h"

#include <cmath>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/creatures/wildlife_population.h"

namespace korvale {

namespace {

// A free-standing panel of the given full extents, centred at (x, ground + 0.6, z).
void addPanel(World& world, double x, double z, const Vec3& size)
{
    Part part;
    part.id = world.nextPartId++;
    part.kind = kindValue(PartKind::PlywoodPanel);
    // With the 1.2 m height used below, a centre 0.6 m up makes the panel reach from the ground to
    // 1.2 m. Another height would leave a gap or sink it.
    part.position = {x, world.groundHeight(x, z) + 0.6, z};
    part.size = size;
    world.parts.push_back(part);
}

}  // namespace

World quietWildlifeWorld()
{
    World world;
    // Regions are 512 m squares, and floor rounds down below zero where a plain cast would not: x
    // = -60 gives region -1, z = 60 gives 0. The loops then cover x regions -2 to 0 and z regions
    // -1 to 1, nine in all.
    const int32_t rx = static_cast<int32_t>(std::floor(wildOpenX / 512.0));
    const int32_t rz = static_cast<int32_t>(std::floor(wildOpenZ / 512.0));
    for (int32_t ox = -1; ox <= 1; ++ox) {
        for (int32_t oz = -1; oz <= 1; ++oz) {
            world.wildlifeSpawnRecord.insert(wildlifeRegionId(rx + ox, rz + oz));
        }
    }
    return world;
}

Vec3 groundAt(const World& world, double x, double z)
{
    return {x, world.groundHeight(x, z), z};
}

WildlifeAnimal animalAt(const World& world, uint64_t id, int32_t kind, double x, double z)
{
    WildlifeAnimal animal;
    animal.id = id;
    animal.kind = kind;
    animal.position = groundAt(world, x, z);
    animal.homeX = x;
    animal.homeZ = z;
    animal.targetX = x;
    animal.targetZ = z;
    animal.stateTimer = 10.0f;
    // Animals with different small ids start from different values, yet each run repeats. Only the
    // low 32 bits of the id count.
    animal.randomState = 12345u + static_cast<uint32_t>(id);
    animal.health = wildlifeKindTraits(kind).fullHealth;
    return animal;
}

WildlifeObserver observerAt(int32_t characterId, const Vec3& feet, float noise)
{
    WildlifeObserver observer;
    observer.position = feet;
    observer.noise = noise;
    observer.characterId = characterId;
    observer.active = true;
    return observer;
}

WildlifeBiteTarget biteTargetAt(int32_t characterId, const Vec3& feet, bool seated)
{
    WildlifeBiteTarget target;
    target.characterId = characterId;
    target.position = feet;
    target.present = true;
    target.seated = seated;
    return target;
}

World narrowGapWorld()
{
    World world = quietWildlifeWorld();
    world.wildlife.push_back(animalAt(world, 1, coyoteKind, wildOpenX, wildOpenZ));
    // The side panels' inner faces lie 0.55 - 0.05 = 0.5 m from the animal's centre, and their 2 m
    // length runs from 0.5 m in front of it to 1.5 m behind.
    addPanel(world, wildOpenX - 0.55, wildOpenZ + 0.5, {0.1, 1.2, 2.0});
    addPanel(world, wildOpenX + 0.55, wildOpenZ + 0.5, {0.1, 1.2, 2.0});
    // At 1.2 m wide this panel reaches the outer faces of the side panels, 0.6 m out, which closes
    // the back corners.
    addPanel(world, wildOpenX, wildOpenZ + 0.55, {1.2, 1.2, 0.1});
    return world;
}

World boxedInWorld(int32_t kind)
{
    World world = quietWildlifeWorld();
    WildlifeAnimal animal = animalAt(world, 1, kind, wildOpenX, wildOpenZ);
    animal.state = 1;
    // The target lies beyond the +z panel, so heading for it leads straight into the panel.
    animal.targetZ = wildOpenZ + 10.0;
    world.wildlife.push_back(animal);
    // For a half width of 0.3 m, inner is 0.305 and centre 0.355. Half the panel's 0.1 m thickness
    // comes off again, so its face stands 5 mm from the body.
    const double inner = static_cast<double>(wildlifeKindTraits(kind).halfWidth) + 0.005;
    const double centre = inner + 0.05;
    addPanel(world, wildOpenX - centre, wildOpenZ, {0.1, 1.2, 2.0});
    addPanel(world, wildOpenX + centre, wildOpenZ, {0.1, 1.2, 2.0});
    addPanel(world, wildOpenX, wildOpenZ - centre, {2.0, 1.2, 0.1});
    addPanel(world, wildOpenX, wildOpenZ + centre, {2.0, 1.2, 0.1});
    return world;
}

World populatedWildlifeWorld()
{
    World world;
    WildlifeAnimal coyote;
    // Larger than any signed 64-bit value, so passing it through a signed type would show.
    coyote.id = 0xF00DF00DF00DF00Dull;
    coyote.kind = coyoteKind;
    coyote.state = 9;
    coyote.position = {-1234.5678901234567, 12.345678901234567, 98765.432109876543};
    coyote.homeX = -1200.125;
    coyote.homeZ = 98700.0625;
    coyote.targetX = -1250.1;
    coyote.targetZ = 98800.3;
    coyote.heading = -2.7182817f;
    coyote.stateTimer = 0.7f;
    coyote.gaitPhase = 6.1f;
    // One third has no exact binary or finite decimal form, so careless rounding would change it.
    coyote.speed = 1.0f / 3.0f;
    coyote.updateAccumulator = 0.0999f;
    coyote.randomState = 4000000000u;
    coyote.health = 27.5f;
    coyote.alertTimer = 5.9f;
    coyote.attackCooldown = 0.6f;
    coyote.corpseAge = 0.0f;
    coyote.speedAtDeath = 0.25f;
    // The living coyote sets the AtDeath fields too, so values in them do not by themselves mean a
    // corpse.
    coyote.stateAtDeath = 3;
    coyote.stateTimerAtDeath = 1.5f;
    coyote.threatPosition = {-1233.0, 12.5, 98764.0};
    coyote.threatId = 999999999;
    coyote.biteCommitted = true;
    coyote.hitsTaken = 3;
    coyote.bitesStarted = 4000000001u;
    world.wildlife.push_back(coyote);

    WildlifeAnimal rabbit;
    rabbit.id = 7;
    rabbit.kind = jackrabbitKind;
    rabbit.state = deadWildlifeState;
    rabbit.position = {0.1, 0.2, 0.3};
    rabbit.heading = 999.0f;
    rabbit.randomState = 1;
    rabbit.health = 0.0f;
    rabbit.corpseAge = 300.0f;
    rabbit.speedAtDeath = 6.0f;
    rabbit.stateAtDeath = 4;
    rabbit.stateTimerAtDeath = 2.25f;
    rabbit.threatPosition = {-5.0, 0.0, 5.0};
    rabbit.biteCommitted = true;
    rabbit.hitsTaken = 1;
    world.wildlife.push_back(rabbit);

    // A small, a middle and the largest 64-bit id: cutting them to 32 bits would turn the middle
    // one into 0.
    world.wildlifeSpawnRecord = {3, uint64_t{1} << 40, 0xFFFFFFFFFFFFFFFFull};
    world.wildlifeClock = 0.37f;
    return world;
}

}  // namespace korvale
