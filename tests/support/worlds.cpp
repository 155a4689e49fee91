/*
 * Fills a default world with one small record in many of its containers, linked by ids from the
 * world's counters. The stacks go straight into the entry lists, so entry ids and the chest's grid
 * are set by hand.
 */
#include "tests/support/worlds.h"
#include "tests/support/records.h"

namespace korvale {

using test::itemOf;

World smallBuildWorld()
{
    World world;

    Assembly build;
    build.id = world.nextAssemblyId++;
    build.position = Vec3{3.0, 0.0, 5.0};
    world.assemblies.push_back(build);

    Part floor;
    floor.id = world.nextPartId++;
    floor.kind = kindValue(PartKind::WeatheredPlank);
    floor.assemblyId = build.id;
    floor.condition = 80.0f;
    world.parts.push_back(floor);

    // The copy also takes over the assembly and condition 80. Its id must be replaced, or two
    // parts would share one.
    Part post = floor;
    post.id = world.nextPartId++;
    post.kind = kindValue(PartKind::PracticeDummy);  // standing on the floor
    post.parentPartId = floor.id;
    post.position = Vec3{0.0, 0.5, 0.0};
    world.parts.push_back(post);

    // A 0.5 m cube: 4 x 4 x 4 grid units, 8 cells, laid out 3 x 3.
    Storage chest;
    chest.id = world.nextStorageId++;
    chest.minCorner = Vec3{-2.0, 0.0, -2.0};
    chest.maxCorner = Vec3{-1.5, 0.5, -1.5};
    // A 3 x 3 grid has nine squares, so the count of 8 has to be given separately.
    chest.contents.width = 3;
    chest.contents.height = 3;
    chest.contents.cellCount = 8;
    InventoryEntry planks;
    planks.id = chest.contents.nextEntryId++;
    planks.item = itemOf(kindValue(ItemKind::WeatheredPlank), 2);
    chest.contents.entries.push_back(planks);
    world.storages.push_back(chest);

    InventoryEntry jerky;
    jerky.id = world.pack.nextEntryId++;
    jerky.item = itemOf(kindValue(ItemKind::Jerky), 3);
    world.pack.entries.push_back(jerky);

    world.character.clothing[0] = 29;
    world.character.clothingCondition[0] = 90.0f;

    WildlifeAnimal coyote;
    coyote.id = 7;
    coyote.kind = coyoteKind;
    coyote.position = Vec3{40.0, 0.0, 40.0};
    world.wildlife.push_back(coyote);
    world.wildlifeSpawnRecord.insert(7);

    Bandit bandit;
    bandit.id = 9;
    // The path is a container inside a record, like the dummy's marks below, so copies are tested
    // one level deeper.
    bandit.path.push_back(Vec3{10.0, 0.0, 10.0});
    world.bandits.push_back(bandit);

    PracticeTarget dummy;
    dummy.totalHits = 1;
    dummy.marks.push_back(PracticeTargetMark{0.0f, 1.0f, 0.1f, 30.0f});
    // Keyed by part id, which ties the record to the post standing on the floor.
    world.practiceTargets[post.id] = dummy;

    // Tag 3 sits in the key's top four bits, 42 in the low ones.
    world.treeDamage[(uint64_t{3} << 60) | 42u] = 1;
    return world;
}

}  // namespace korvale
