/*
 * Builds worlds for pouring between vessels, with a tank on the ground, filled containers in the
 * held slots and a dropped can nearby. blockedPourWorld adds a sheet to pourWorld, while
 * fillerWorld starts from vesselWorld and joins a filler to its tank by a hose. heldPoseOver works
 * out where a tilted container must be for its mouth to sit over an opening.
 */
#include "tests/support/pour_worlds.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "sim/mechanics/fluid_mixture.h"
#include "tests/support/liquid_worlds.h"
#include "tests/support/records.h"
#include "world/rotation.h"

namespace korvale {

using test::itemOf;
using test::partOf;

namespace {

// Open desert away from the origin's camp and the generated sites near it.
constexpr double rigX = 60.0;
constexpr double rigZ = 60.0;

}  // namespace

World pourWorld()
{
    using namespace pour;
    World world;
    world.jeepPresent = false;
    world.campEnabled = false;
    const double ground = world.groundHeight(rigX, rigZ);
    world.parts.push_back(partOf(tank, kindValue(PartKind::FuelTank), 0, Vec3{rigX, ground + 0.2, rigZ}));
    world.nextPartId = 10;

    const double px = rigX + 0.25;
    const double pz = rigZ + 1.2;
    // The terrain is sampled again at the player's own spot, since its height may differ from that
    // under the tank.
    world.playerPosition = Vec3{px, world.groundHeight(px, pz), pz};

    world.hotbar[canSlot] = itemOf(kindValue(ItemKind::JerryCan), FluidMixture{10.0f, 0.0f, 0.0f, 0.0f, true});
    world.hotbar[bottleSlot] = itemOf(kindValue(ItemKind::WaterBottle), 8);
    world.hotbar[radiatorSlot] =
        itemOf(kindValue(ItemKind::CompactRadiator), FluidMixture{2.0f, 0.0f, 0.0f, 0.0f, true});

    LooseItem can;
    can.id = droppedCan;
    can.position = Vec3{rigX - 1.0, world.groundHeight(rigX - 1.0, rigZ) + 0.235, rigZ};
    // The amount sits in the second component here, but in the first for the held can and
    // radiator, so the two cans hold different fluids.
    can.item = itemOf(kindValue(ItemKind::JerryCan), FluidMixture{0.0f, 3.0f, 0.0f, 0.0f, true});
    can.resting = true;
    world.looseItems.push_back(can);
    world.nextLooseItemId = droppedCan + 1;
    return world;
}

World blockedPourWorld()
{
    World world = pourWorld();
    // The sheet stands halfway between the tank and the player, who is 1.2 m away along z. It is 2
    // m high with its centre 1 m above the feet, so it rises from foot level.
    Part sheet = partOf(pour::wall, kindValue(PartKind::CorrugatedMetalSheet), 0,
                        Vec3{rigX + 0.25, world.playerPosition.y + 1.0, rigZ + 0.6});
    sheet.size = Vec3{2.0, 2.0, 0.05};
    world.parts.push_back(sheet);
    return world;
}

Part heldPoseOver(const ItemRecord& held, const Vec3& opening, float tilt, double height, const Vec3& shift)
{
    Part pose;
    pose.roll = tilt;
    // Turning the container moves its mouth, so the mouth's offset is rotated first and then taken
    // off the target. For an opening at (0, 1, 0), height 0.1, no shift and a rotated offset of
    // (0.2, 0.3, 0), the position is (-0.2, 0.8, 0).
    const Vec3 mouth = rotateYawPitchRoll(0.0f, 0.0f, tilt, vesselGeometry(held).opening);
    pose.position = opening + Vec3{0.0, height, 0.0} - mouth + shift;
    return pose;
}

void fillPack(World& world)
{
    ItemRecord hardware =
        itemOf(kindValue(ItemKind::SmallChestHardware), 4);  // Small chest hardware, 2 x 2 cells, stacks of 4
    int32_t id = world.pack.nextEntryId;
    // Steps by the item's 2 x 2 cells, so a 6 x 4 pack takes six stacks. Existing entries are not
    // looked at: the pack should be empty, with an even width and height.
    for (int32_t y = 0; y < world.pack.height; y += 2) {
        for (int32_t x = 0; x < world.pack.width; x += 2) {
            world.pack.entries.push_back(InventoryEntry{id++, hardware, x, y, false, false});
        }
    }
    world.pack.nextEntryId = id;
}

World fillerWorld()
{
    World world = vesselWorld();
    // Removes the spilled tank of vesselWorld.
    std::erase_if(world.parts, [](const Part& part) { return part.id == vessels::spilledTank; });
    world.findPart(fuelrig::tank)->contents = FluidMixture{0.0f, 0.0f, 30.0f, 0.0f, true};
    world.hotbar[fillerrig::canSlot] =
        itemOf(kindValue(ItemKind::JerryCan), FluidMixture{0.0f, 0.0f, 5.0f, 0.0f, true});
    std::string message;
    if (!world.connectFillHose(fuelrig::filler, fuelrig::tank, message, {})) {
        // Without the hose the world is no use to a test, so a refused connection throws with its
        // message.
        throw std::logic_error(message);
    }
    const VesselGeometry opening = partVesselGeometry(world, *world.findPart(fuelrig::filler));
    // The player stands 1.2 m out along the filler opening's axis; only x and z are used, and the
    // height comes from the ground there.
    const Vec3 feet = opening.opening + opening.axis * 1.2;
    world.playerPosition = Vec3{feet.x, world.groundHeight(feet.x, feet.z), feet.z};
    return world;
}

}  // namespace korvale
