/*
 * Sets up an armed player and things to shoot at in a default World, and supplies the eye point
 * and direction for an aimed shot. Targets are appended straight to the part list, and their
 * returned ids let a test find them again afterwards.
 */
#include "tests/support/combat_worlds.h"

#include <string>

#include "sim/characters/aim.h"
#include "sim/construction/part_kind.h"
#include "tests/support/bandit_worlds.h"

namespace korvale {

World armedWorld(int32_t weaponKind, int32_t loadedShells)
{
    World world;
    world.playerPosition = groundPoint(world, banditFieldX, banditFieldZ);
    ItemRecord weapon;
    weapon.kind = weaponKind;
    weapon.count = 1;
    weapon.loadedShells = loadedShells;
    // The slot is filled first because selectWeapon is given just the slot index.
    world.hotbar[weaponSlot] = weapon;
    std::string message;
    world.selectWeapon(weaponSlot, message);
    return world;
}

int32_t addPracticeDummy(World& world, double x, double z)
{
    Part dummy;
    dummy.id = world.nextPartId++;
    dummy.kind = kindValue(PartKind::PracticeDummy);
    // The stand's feet (0.925 m below the centre) rest on the ground.
    dummy.position = {x, world.groundHeight(x, z) + 0.925, z};
    world.parts.push_back(dummy);
    return dummy.id;
}

int32_t addRollBar(World& world, const Vec3& centre)
{
    Part bar;
    bar.id = world.nextPartId++;
    bar.kind = kindValue(PartKind::RollBar);
    bar.position = centre;
    world.parts.push_back(bar);
    return bar.id;
}

Vec3 eyeOf(const World& world)
{
    return characterHeadPoint(world);
}

Vec3 directionTo(const Vec3& from, const Vec3& to)
{
    // The points must differ, since the offset is divided by its length: (3, 0, 4) has length 5
    // and gives (0.6, 0, 0.8).
    const Vec3 d = to - from;
    return d * (1.0 / length(d));
}

}  // namespace korvale
