/*
 * Checks how a camp World gets its first stock of parked vehicles, loose items and storages, and
 * how a parking site is found. Each test builds a bare camp, crowds or fills it where the case
 * asks for that, and then calls addInitialStock or findVehicleSite. A run either places the stock
 * and sets initialStockAdded or leaves the World equal to what it was, so refusals are checked by
 * comparing whole Worlds. Some limits come in pairs: one place too few must refuse, exactly enough
 * must place.
 */
#include "world/vehicle_stock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "sim/construction/part_kind.h"
#include "tests/support/camp_worlds.h"
#include "tests/support/records.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {
namespace {

// The revision has to be set before addInitialStock runs, since it decides which vehicles, loose
// items and storages are placed.
World campAtRevision(int32_t revision)
{
    World world = bareCampWorld();
    world.contentRevision = revision;
    return world;
}

// Planks on the ground every 5 m over a 140 m square around the centre, leaving out a
// disc of the given radius; no spot of the square is then 8 m from a plank but in
// the disc.
void addPlankGrid(World& world, const Vec3& centre, double clearRadius)
{
    // Each axis takes 29 steps, and 5.0 adds up without rounding, so the last row at 70 is not
    // lost. The middle of a grid square is the farthest a spot can be from a plank, about 3.5 m.
    for (double dx = -70.0; dx <= 70.0; dx += 5.0) {
        for (double dz = -70.0; dz <= 70.0; dz += 5.0) {
            // With a radius of 0 this holds even at the centre, so 29 * 29 = 841 planks are set.
            // With 34 the plank at (30, 15) is left out, as 900 + 225 is below 1156.
            if (dx * dx + dz * dz >= clearRadius * clearRadius) {
                world.parts.push_back(test::partOf(world.nextPartId++, kindValue(PartKind::WeatheredPlank), 0,
                                                   centre + Vec3{dx, 0.0, dz}));
            }
        }
    }
    notePartListChanged(world);
}

// Fills the part list without standing in the way of a vehicle: the planks lie in a row 1 m apart
// from x = -9000, and 1850 of them still leave the revision 5 stock its sites.
void addFarPlanks(World& world, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        world.parts.push_back(test::partOf(world.nextPartId++, kindValue(PartKind::WeatheredPlank), 0,
                                           Vec3{-9000.0 + static_cast<double>(i), 0.0, -9000.0}));
    }
    notePartListChanged(world);
}

std::size_t partsOfKind(const World& world, PartKind kind)
{
    return static_cast<std::size_t>(std::count_if(world.parts.begin(), world.parts.end(),
                                                  [kind](const Part& p) { return p.kind == kindValue(kind); }));
}

// Counts loose items by kind, not the units in them. The check inside makes the two the same, so a
// stack of two fails here.
std::map<int32_t, int32_t> looseItemKinds(const World& world)
{
    std::map<int32_t, int32_t> kinds;
    for (const LooseItem& loose : world.looseItems) {
        EXPECT_EQ(loose.item.count, 1);
        kinds[loose.item.kind] += 1;
    }
    return kinds;
}

const Assembly* buildWith(const World& world, PartKind kind)
{
    for (const Part& part : world.parts) {
        if (part.kind == kindValue(kind)) {
            return world.assemblyById(part.assemblyId);
        }
    }
    return nullptr;
}

TEST(InitialStock, EachContentRevisionGetsItsStock)
{
    struct Case {
        int32_t revision;
        std::size_t builds;
        std::map<int32_t, int32_t> loose;  // item kind -> loose items
    };
    // From revision 6 on the loose items add up to 3 + 2 + 18 + 2 = 25, the number the tests of
    // limits below count with. Revision 7 adds a build but no loose item.
    const Case cases[] = {
        {5, 2, {{9, 3}}},
        {6, 3, {{9, 3}, {99, 2}, {100, 18}, {101, 2}}},
        {7, 4, {{9, 3}, {99, 2}, {100, 18}, {101, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision);
        World world = campAtRevision(c.revision);
        world.addInitialStock();
        EXPECT_TRUE(world.initialStockAdded);
        EXPECT_EQ(world.assemblies.size(), c.builds);
        EXPECT_EQ(partsOfKind(world, PartKind::BusFrame), 1u);
        EXPECT_EQ(partsOfKind(world, PartKind::ReferenceBusFrame), c.revision >= 6 ? 1u : 0u);
        EXPECT_EQ(partsOfKind(world, PartKind::RoadsterFloor), c.revision >= 7 ? 1u : 0u);
        EXPECT_EQ(looseItemKinds(world), c.loose);

        const Assembly* bus = buildWith(world, PartKind::BusFrame);
        ASSERT_NE(bus, nullptr);
        EXPECT_EQ(bus->yaw, 0.0f);
        for (int32_t t = 0; t < 3; ++t) {
            const LooseItem& seat = world.looseItems[static_cast<std::size_t>(t)];
            EXPECT_EQ(seat.item.kind, kindValue(ItemKind::PassengerSeat));
            EXPECT_EQ(seat.item.sizeX, 0.0f);
            EXPECT_EQ(seat.position.x, bus->position.x + 3.5);
            // The step is multiplied in float and only then widened, because the comparison is
            // exact; 0.9 * t in double would differ in the last digits. The offsets run about
            // -1.4, -0.5 and 0.4.
            EXPECT_EQ(seat.position.z, bus->position.z - 1.4 + static_cast<double>(0.9f * static_cast<float>(t)));
            EXPECT_EQ(seat.position.y, static_cast<double>(world.groundHeight(seat.position.x, seat.position.z)));
        }
        if (c.revision >= 6) {
            const Assembly* reference = buildWith(world, PartKind::ReferenceBusFrame);
            ASSERT_NE(reference, nullptr);
            // The ninth row of benches, right-hand seat, and the last filler.
            const LooseItem& bench = world.looseItems[3 + 17];
            EXPECT_EQ(bench.position.x, reference->position.x + 5.5);
            // Benches follow the three seats, two to a row, so 17 = 8 * 2 + 1 is the second seat
            // of row 8 counted from 0. Its offset is -3.8 + 7.6 = 3.8 m.
            EXPECT_EQ(bench.position.z, reference->position.z + (-3.8 + 0.95 * 8));
            EXPECT_TRUE(bench.resting);
            const LooseItem& filler = world.looseItems[3 + 21];
            EXPECT_EQ(filler.item.kind, kindValue(ItemKind::RemoteFuelFiller));
            EXPECT_EQ(filler.position.x, reference->position.x + 7.6);
            EXPECT_EQ(filler.position.z, reference->position.z + 0.3);
        }
        // Everything stands clear of the camp it was parked around and the result is
        // a sound World.
        std::string message;
        EXPECT_TRUE(world.validateTowing(message)) << message;

        // Once placed, never again.
        const World placed = world;
        world.addInitialStock();
        EXPECT_TRUE(world == placed);
    }
}

TEST(InitialStock, RoadsterSparesCrateAndCompartmentLabels)
{
    World world = campAtRevision(7);
    // An old world's own unnamed chest and an unnamed furniture crate keep no name.
    Storage& chest = test::addRegion(world, world.nextStorageId, world.campPosition + Vec3{-3.0, 0.0, 2.0},
                                     world.campPosition + Vec3{-2.0, 0.8, 3.0});
    // The id is kept and not the reference, since storages added below may move the chest in
    // memory.
    const int32_t chestId = chest.id;
    Part crate = test::partOf(world.nextPartId++, kindValue(PartKind::StorageCrate), 0,
                              world.campPosition + Vec3{-4.0, 0.5, -2.0});
    crate.size = {2.0, 1.0, 1.0};
    world.parts.push_back(crate);
    notePartListChanged(world);
    const int32_t furnitureId = world.ensureFurnitureStorage(crate.id);
    ASSERT_NE(furnitureId, 0);

    world.addInitialStock();
    ASSERT_TRUE(world.initialStockAdded);
    EXPECT_EQ(world.findStorage(chestId)->name, "");
    EXPECT_EQ(world.findStorage(furnitureId)->name, "");

    const Storage* spares = nullptr;
    std::vector<std::string> compartments;
    // Sorts the named storages into the spares crate and the compartments, in list order. Four
    // compartments for each bus and the crate make the 9 storages that revision 7 needs room for.
    for (const Storage& storage : world.storages) {
        if (storage.name == "Midget body & wire-wheel spares") {
            spares = &storage;
        } else if (!storage.name.empty()) {
            compartments.push_back(storage.name);
        }
    }
    const std::vector<std::string> labels{"Compact bus compartment 1",   "Compact bus compartment 2",
                                          "Compact bus compartment 3",   "Compact bus compartment 4",
                                          "Reference bus compartment 1", "Reference bus compartment 2",
                                          "Reference bus compartment 3", "Reference bus compartment 4"};
    EXPECT_EQ(compartments, labels);

    ASSERT_NE(spares, nullptr);
    const Part* holder = world.findPart(spares->parentPartId);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->kind, kindValue(PartKind::StorageCrate));
    EXPECT_EQ(holder->size, (Vec3{2.5, 1.0, 1.8}));
    const Assembly* roadster = buildWith(world, PartKind::RoadsterFloor);
    ASSERT_NE(roadster, nullptr);
    EXPECT_EQ(holder->position.x, roadster->position.x + 3.2);
    EXPECT_EQ(holder->position.z, roadster->position.z);

    // Units are summed by kind and entries counted apart. Two bearings in separate stacks would
    // give the same map but 16 entries.
    std::map<int32_t, int32_t> stacks;
    int32_t records = 0;
    for (const InventoryEntry& entry : spares->contents.entries) {
        stacks[entry.item.kind] += entry.item.count;
        ++records;
        if (entry.item.kind == kindValue(ItemKind::Bearing)) {
            EXPECT_EQ(entry.item.sizeX, 0.12f);
            EXPECT_EQ(entry.item.sizeZ, 0.08f);
        }
    }
    const std::map<int32_t, int32_t> expected{{41, 2},  {103, 1}, {104, 1}, {105, 1}, {106, 1},
                                              {107, 1}, {108, 1}, {109, 1}, {110, 1}, {111, 1},
                                              {112, 1}, {113, 1}, {114, 1}, {115, 1}, {116, 1}};
    EXPECT_EQ(stacks, expected);
    EXPECT_EQ(records, 15);  // the two bearings share one stack
}

// Each case takes away one thing the stock needs, and the run must then leave the World as it was,
// with no vehicle left half placed.
TEST(InitialStock, NothingWithoutRoomOrASite)
{
    struct Case {
        const char* name;
        int32_t revision;
        void (*setUp)(World&);
    };
    // Revision 7 needs 397 parts, 4 builds, 28 links, 25 loose items and 9 storages, and the + 1
    // leaves one place too few: maxStorages - 9 + 1 taken leaves 8 free. The id counters may end
    // on maxIdCounter but not past it, so 397 new part ids starting from maxIdCounter - 396 are
    // one too many.
    const Case cases[] = {
        {"no camp", 7, [](World& w) { w.campEnabled = false; }},
        {"already placed", 7, [](World& w) { w.initialStockAdded = true; }},
        {"1851 parts", 5, [](World& w) { addFarPlanks(w, 1851); }},
        {"parts", 7, [](World& w) { addFarPlanks(w, maxParts - 397 + 1); }},
        {"builds", 7,
         [](World& w) {
             for (std::size_t i = 0; i < maxAssemblies - 4 + 1; ++i) {
                 test::addBuild(w, w.nextAssemblyId, Vec3{-9000.0, 0.0, -9000.0 + static_cast<double>(i)});
             }
         }},
        {"links", 7, [](World& w) { w.mechanicalLinks.resize(maxMechanicalLinks - 28 + 1); }},
        {"loose items", 7, [](World& w) { w.looseItems.resize(maxLooseItems - 25 + 1); }},
        {"storage at 7", 7, [](World& w) { addSmallStorages(w, maxStorages - 9 + 1); }},
        {"storage at 6", 6, [](World& w) { addSmallStorages(w, maxStorages - 8 + 1); }},
        {"storage at 5", 5, [](World& w) { addSmallStorages(w, maxStorages - 4 + 1); }},
        {"part ids", 7, [](World& w) { w.nextPartId = maxIdCounter - 396; }},
        {"no part id", 7, [](World& w) { w.nextPartId = 0; }},
        {"build ids", 7, [](World& w) { w.nextAssemblyId = maxIdCounter - 3; }},
        {"loose ids", 7, [](World& w) { w.nextLooseItemId = maxIdCounter - 24; }},
        {"storage ids", 7, [](World& w) { w.nextStorageId = maxIdCounter - 8; }},
        {"no bus site", 5, [](World& w) { addPlankGrid(w, w.campPosition, 0.0); }},
        // The compact bus finds its spot 25 m out; the reference bus none from 38 m on,
        // so the bus placed first is given back too.
        {"no reference bus site", 6, [](World& w) { addPlankGrid(w, w.campPosition, 34.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = campAtRevision(c.revision);
        c.setUp(world);
        const World before = world;
        world.addInitialStock();
        EXPECT_TRUE(world == before);
    }
}

// The other side of the limits above. Checking the flag is enough, as a refused run leaves it
// false.
TEST(InitialStock, RoomExactlyEnoughStillPlaces)
{
    struct Case {
        const char* name;
        int32_t revision;
        void (*setUp)(World&);
    };
    const Case cases[] = {
        {"1850 parts", 5, [](World& w) { addFarPlanks(w, 1850); }},
        {"storage at 5", 5, [](World& w) { addSmallStorages(w, maxStorages - 4); }},
        {"part ids", 7, [](World& w) { w.nextPartId = maxIdCounter - 397; }},
        {"loose ids", 6, [](World& w) { w.nextLooseItemId = maxIdCounter - 25; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = campAtRevision(c.revision);
        c.setUp(world);
        world.addInitialStock();
        EXPECT_TRUE(world.initialStockAdded);
    }
}

TEST(VehicleSite, KeepsClearOfPartsAndCanFail)
{
    World world = bareCampWorld();
    const Vec3 centre = world.campPosition;
    // Parts where some of the nearer candidates would fall.
    for (int32_t i = 0; i < 8; ++i) {
        // Steps of 0.8 rad on a 26 m ring put neighbouring planks about 20 m apart, so a spot
        // midway on the ring is some 10 m from both and sites are still to be had.
        const double a = 0.8 * i;
        world.parts.push_back(test::partOf(world.nextPartId++, kindValue(PartKind::WeatheredPlank), 0,
                                           centre + Vec3{std::cos(a) * 26.0, 0.0, std::sin(a) * 26.0}));
    }
    notePartListChanged(world);
    const std::optional<Vec3> site = world.findVehicleSite(0.0f, 25.0f, centre);
    ASSERT_TRUE(site.has_value());
    for (const Part& part : world.parts) {
        EXPECT_FALSE(withinHorizontalRadius(8.0f, part.position.x, part.position.z, site->x, site->z));
    }
    // The site stands on its highest ground sample, never below the ground there.
    EXPECT_GE(site->y, static_cast<double>(world.groundHeight(site->x, site->z)));
    // The search starts at the 25 m asked for, and the site must lie no more than 46 m out. The
    // 1e-3 allows for rounding in the distance.
    const double reach = std::hypot(site->x - centre.x, site->z - centre.z);
    EXPECT_GE(reach, 25.0 - 1e-3);
    EXPECT_LE(reach, 46.0 + 1e-3);
    EXPECT_EQ(world.findVehicleSite(0.0f, 25.0f, centre), site);

    // The grid reaches 70 m along each axis, past the 46 m of the search, so each candidate has a
    // plank within 8 m and no site is left.
    addPlankGrid(world, centre, 0.0);
    EXPECT_FALSE(world.findVehicleSite(0.0f, 25.0f, centre).has_value());
}

}  // namespace
}  // namespace korvale
