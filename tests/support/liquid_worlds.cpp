/*
 * Assembles worlds with tanks, engines and vessels for tests that deal with liquids. The vessel
 * world starts from the fuel rig and adds containers in the hotbar, the pack, a storage and on the
 * ground, so the rig's ids stay valid in it. Positions of mounted parts are in the frame of their
 * build or the jeep, while free parts and dropped items stand in world coordinates. The camp world
 * is separate and only places the camp and the player.
 */
#include "tests/support/liquid_worlds.h"
#include "tests/support/records.h"

namespace korvale {

using test::itemOf;
using test::partOf;

World fuelRigWorld()
{
    using namespace fuelrig;
    World world;
    world.jeepPresent = true;
    world.jeepComponentMask = maxJeepComponentMask;

    Assembly truckBuild;
    truckBuild.id = truck;
    truckBuild.position = Vec3{10.0, 0.0, 0.0};
    world.assemblies.push_back(truckBuild);
    Assembly trailerBuild;
    trailerBuild.id = trailer;
    trailerBuild.position = Vec3{-20.0, 0.0, 0.0};
    world.assemblies.push_back(trailerBuild);
    world.nextAssemblyId = 3;

    // Relative to the truck at (10, 0, 0), so this tank stands at (10, 1, 0) in the world.
    world.parts.push_back(partOf(tank, kindValue(PartKind::FuelTank), truck, Vec3{0.0, 1.0, 0.0}));
    Part spare = partOf(spareTank, kindValue(PartKind::FuelTank), truck, Vec3{2.0, 1.0, 0.0});
    spare.size = Vec3{1.6, 0.5, 1.0};
    world.parts.push_back(spare);
    world.parts.push_back(partOf(engine, kindValue(PartKind::GasolineEngine1600), truck, Vec3{0.0, 1.0, -2.0}));
    world.parts.push_back(partOf(dieselEngine, kindValue(PartKind::DieselEngine5900), truck, Vec3{0.0, 1.0, 2.0}));
    world.parts.push_back(partOf(frame, kindValue(PartKind::CorrugatedMetalSheet), truck, Vec3{0.0, 0.5, 0.0}));
    world.parts.push_back(partOf(filler, kindValue(PartKind::RemoteFuelFiller), truck, Vec3{1.0, 1.5, 1.0}));

    world.parts.push_back(
        partOf(trailerEngine, kindValue(PartKind::GasolineEngine1600), trailer, Vec3{0.0, 1.0, -2.0}));
    world.parts.push_back(partOf(trailerTank, kindValue(PartKind::FuelTank), trailer, Vec3{0.0, 1.0, 0.0}));
    world.parts.push_back(partOf(trailerFiller, kindValue(PartKind::RemoteFuelFiller), trailer, Vec3{1.0, 1.5, 1.0}));

    Part onJeep = partOf(jeepTank, kindValue(PartKind::FuelTank), 0, Vec3{0.0, 1.0, 1.5});
    // Build id 0 alone leaves a part free in the world; this flag mounts it on the jeep, with its
    // position in the jeep's frame.
    onJeep.onJeep = true;
    world.parts.push_back(onJeep);

    world.parts.push_back(partOf(looseTank, kindValue(PartKind::FuelTank), 0, Vec3{5.0, 0.25, 5.0}));
    Part water = partOf(barrel, kindValue(PartKind::SteelBarrel), 0, Vec3{6.0, 0.52, 5.0});
    // The first three amounts are litres of water, gasoline and diesel; the last value marks the
    // amounts as stored.
    water.contents = FluidMixture{40.0f, 0.0f, 0.0f, 0.0f, true};
    world.parts.push_back(water);

    // Leaves a gap above the highest id, 42, so vesselWorld can add part 43 by hand without
    // touching the counter.
    world.nextPartId = 50;
    return world;
}

World vesselWorld()
{
    using namespace vessels;
    World world = fuelRigWorld();
    world.hotbar[bottleSlot] = itemOf(kindValue(ItemKind::WaterBottle), FluidMixture{});
    world.hotbar[canSlot] = itemOf(kindValue(ItemKind::JerryCan), FluidMixture{0.0f, 10.0f, 0.0f, 0.0f, true});

    InventoryEntry barrelStack;
    barrelStack.id = barrelEntry;
    barrelStack.item = itemOf(kindValue(ItemKind::SteelBarrel), FluidMixture{});
    world.pack.entries.push_back(barrelStack);
    // The entry's id was given by hand, so the counter must move past it or the next entry would
    // reuse it.
    world.pack.nextEntryId = barrelEntry + 1;

    Storage box;
    box.id = crate;
    box.minCorner = Vec3{-3.0, 0.0, -3.0};
    box.maxCorner = Vec3{-2.0, 1.0, -2.0};
    InventoryEntry radiator;
    radiator.id = radiatorEntry;
    radiator.item = itemOf(kindValue(ItemKind::CompactRadiator), FluidMixture{2.0f, 0.0f, 0.0f, 0.0f, true});
    box.contents.entries.push_back(radiator);
    box.contents.nextEntryId = radiatorEntry + 1;
    world.storages.push_back(box);
    world.nextStorageId = crate + 1;

    LooseItem can;
    can.id = droppedCan;
    can.position = Vec3{4.0, 0.235, 6.0};
    can.yaw = 0.5f;
    can.item = itemOf(kindValue(ItemKind::JerryCan), FluidMixture{0.0f, 0.0f, 3.0f, 0.0f, true});
    can.resting = true;
    world.looseItems.push_back(can);
    world.nextLooseItemId = droppedCan + 1;

    for (Part& part : world.parts) {
        // Found by id and not by index, so reordering the rig's parts cannot fill the wrong tank.
        if (part.id == fuelrig::tank) {
            part.contents = FluidMixture{0.0f, 30.0f, 0.0f, 0.0f, true};
        }
    }
    Part spilled = partOf(spilledTank, kindValue(PartKind::FuelTank), 0, Vec3{7.0, 0.25, 7.0});
    spilled.contents = FluidMixture{0.0f, 5.0f, 0.0f, 0.0f, false};
    world.parts.push_back(spilled);
    return world;
}

World campVesselsWorld()
{
    World world;
    world.campEnabled = true;
    world.campPosition = Vec3{10.0, 0.0, -5.0};
    world.playerPosition = Vec3{12.6, 0.0, -5.5};
    return world;
}

}  // namespace korvale
