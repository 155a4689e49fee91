/*
 * Builds a small world record by record, taking record ids from the world's own counters and
 * linking records through them.
 */
#include "tests/support/validator_worlds.h"

#include "tests/support/records.h"

namespace korvale::test {

World validatedWorld()
{
    World world;
    world.jeepComponentMask = maxJeepComponentMask;

    Assembly build;
    build.id = world.nextAssemblyId++;
    build.position = {12.0, 0.0, 12.0};
    world.assemblies.push_back(build);

    world.parts.push_back(partOf(world.nextPartId++, kindValue(PartKind::WeatheredPlank), build.id, {0.0, 0.05, 0.0}));
    Part sheet = partOf(world.nextPartId++, kindValue(PartKind::CorrugatedMetalSheet), build.id, {0.0, 0.2, 0.0});
    // The literal 1 is the plank pushed just above, the first id of a fresh world. A part added
    // before it would break this link and the radio's.
    sheet.parentPartId = 1;
    world.parts.push_back(sheet);
    Part mounted = partOf(world.nextPartId++, kindValue(PartKind::WeatheredPlank), 0, {1.0, 1.0, 0.0});
    // The workbench below has assembly 0 as well; this flag is what puts the plank on the jeep
    // instead of free in the world.
    mounted.onJeep = true;
    world.parts.push_back(mounted);
    world.parts.push_back(partOf(world.nextPartId++, kindValue(PartKind::WorkbenchHardware), 0, {-20.0, 0.5, 20.0}));

    RadioBeacon radio;
    radio.id = world.nextBeaconId++;
    radio.position = {0.0, 0.2, 0.0};
    radio.assemblyId = build.id;
    radio.supportPartId = 1;
    world.beacons.push_back(radio);

    Storage chest;
    chest.id = world.nextStorageId++;
    chest.minCorner = {-4.0, 0.0, -4.0};
    chest.maxCorner = {-3.5, 0.5, -3.5};
    // A cube of 0.5 m makes 8 cells, so the shape must follow if the corners change.
    chest.contents = gridShapeForCells(8);
    chest.contents.entries.push_back(
        InventoryEntry{chest.contents.nextEntryId++, itemOf(kindValue(ItemKind::Wrench)), 0, 0, false, false});
    world.storages.push_back(chest);

    LooseItem wrench;
    wrench.id = world.nextLooseItemId++;
    wrench.position = {6.0, 0.05, 6.0};
    wrench.item = itemOf(kindValue(ItemKind::Wrench));
    wrench.resting = true;
    world.looseItems.push_back(wrench);

    // The top four bits of these keys hold a tag (2, 1 and 3 here) and the low bits a number.
    world.removedResources.insert((uint64_t{2} << 60) | 77u);
    world.suppressedSites.insert((uint64_t{1} << 60) | 78u);
    world.treeDamage[(uint64_t{3} << 60) | 79u] = 2;
    return world;
}

}  // namespace korvale::test
