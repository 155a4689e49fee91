/*
 * Checks which items World::worldItemsNear lists around a point and that the answers it keeps
 * between calls stay right. The first tests cover the spots occupied by parts, storages and
 * beacons, and the index built over them. The later ones cover the items those spots hide or move,
 * the camp stock, dropped and taken items, and the radius rules. Tests of edits share one pattern:
 * ask once so that something is kept, edit the World, ask again, and compare with
 * worldItemsNearUnkept or with a new thread. Where ordinary equality could miss a difference,
 * lists are compared through itemBits.
 */
#include "world/world_items_near.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

#include "save/finish_checks.h"
#include "tests/support/bit_digest.h"
#include "tests/support/camp_worlds.h"
#include "tests/support/generated_worlds.h"
#include "tests/support/pickup_worlds.h"
#include "tests/support/world_digest.h"
#include "sim/vehicles/part_list_revision.h"
#include "sim/construction/loose_item.h"
#include "sim/vehicles/part_pose.h"
#include "world/points_of_interest.h"
#include "world/random.h"
#include "world/same_bits.h"
#include "world/terrain.h"
#include "world/world.h"
#include "world/world_pickups.h"
#include "world/world_tiles.h"
#include "world/building_layout.h"

namespace korvale {
namespace {

// These are numbers within the camp; campThingId with itemTag turns one into the id that a listed
// item carries.
constexpr uint64_t campStone = 1250;       // 16 stones at table position (-6, 22)
constexpr uint64_t campWater = 1270;       // water bottle on the camp table
constexpr uint64_t campPlanter = 1290;     // a generated camp pickup at (-7, -8)

// The result points into the given list, so a caller has to keep the list in a variable for as
// long as it reads the item. Null means no item has the id.
const WorldItem* findById(const std::vector<WorldItem>& items, uint64_t id)
{
    const auto it = std::find_if(items.begin(), items.end(), [id](const WorldItem& item) { return item.id == id; });
    return it == items.end() ? nullptr : &*it;
}

double restingHeight(const World& world, double x, double z)
{
    // The 0.08 m is added in double and the sum then rounded to float, in that order, because the
    // tests compare heights exactly; without the cast the last digits would differ.
    return static_cast<float>(static_cast<double>(terrainHeight(world.seed, world.generation, x, z)) + 0.08);
}

// Every field of every item as bits, so that -0 and +0 (or two NaNs) tell apart.
std::vector<uint64_t> itemBits(const std::vector<WorldItem>& items)
{
    std::vector<uint64_t> out;
    for (const WorldItem& item : items) {
        // Each item gets a digest of its own from the same start value, so the result has one
        // number for each item in list order, and its size can stand for the item count. A field
        // left out here could go wrong in a kept answer without being noticed.
        test::BitDigest d(0x17e5);
        d.add(item.id);
        d.add(item.partKind);
        d.add(Vec3{item.x, item.y, item.z});
        d.add(item.kind);
        d.add(item.count);
        d.add(item.fixedInPlace);
        d.add(item.measurements.x);
        d.add(item.measurements.y);
        d.add(item.measurements.z);
        d.add(item.condition);
        d.add(item.yaw);
        d.add(item.pitch);
        d.add(item.roll);
        d.add(item.finish.weatherSeed);
        d.add(item.finish.wearA);
        d.add(item.finish.wearB);
        d.add(item.finish.cropOrigin.x);
        d.add(item.finish.cropOrigin.y);
        d.add(item.finish.cropSize.x);
        d.add(item.finish.cropSize.y);
        d.add(item.loadedShells);
        d.add(item.fluid.water);
        d.add(item.fluid.gasoline);
        d.add(item.fluid.diesel);
        d.add(item.fluid.oil);
        d.add(item.fluid.stored);
        out.push_back(d.value());
    }
    return out;
}

TEST(OccupiedSpots, ListsPartsStoragesAndBeaconsStaticOnlyLeavesBuildsOut)
{
    World world = partAtWorld({1.0, 2.0, 3.0});
    Assembly build;
    build.id = 5;
    build.position = {10.0, 0.0, 0.0};
    world.assemblies.push_back(build);
    Part carried;
    carried.id = 2;
    // The build stands unturned at x = 10, so this part comes out at (11, 0.5, 0).
    carried.position = {1.0, 0.5, 0.0};
    carried.assemblyId = 5;
    world.parts.push_back(carried);
    Part onJeep;
    onJeep.id = 3;
    // A part on the jeep gives no spot in either list, unlike a beacon there, which counts in the
    // full one.
    onJeep.onJeep = true;
    world.parts.push_back(onJeep);
    world.nextPartId = 4;
    Storage chest;
    chest.id = 1;
    // A storage counts by its middle: corners -2 and -1 give -1.5, and heights 0 and 1 give 0.5.
    // The copy in build 5 is moved by the build to 10 - 1.5 = 8.5.
    chest.minCorner = {-2.0, 0.0, -2.0};
    chest.maxCorner = {-1.0, 1.0, -1.0};
    world.storages.push_back(chest);
    Storage boxed = chest;
    boxed.id = 2;
    boxed.assemblyId = 5;
    world.storages.push_back(boxed);
    world.nextStorageId = 3;
    RadioBeacon free;
    free.id = 1;
    free.position = {4.0, 0.0, 4.0};
    RadioBeacon mounted = free;
    mounted.id = 2;
    mounted.onJeep = true;
    world.beacons = {free, mounted};
    world.nextBeaconId = 3;

    // Points come out with the parts first and the storages after them, each in list order; the
    // beacons are in a list of their own.
    const OccupiedSpots all = world.occupiedSpots(false);
    ASSERT_EQ(all.points.size(), 4u);
    EXPECT_EQ(all.points[0], (Vec3{1.0, 2.0, 3.0}));
    EXPECT_EQ(all.points[1], (Vec3{11.0, 0.5, 0.0}));
    EXPECT_EQ(all.points[2], (Vec3{-1.5, 0.5, -1.5}));
    EXPECT_EQ(all.points[3], (Vec3{8.5, 0.5, -1.5}));
    ASSERT_EQ(all.beacons.size(), 2u);
    EXPECT_EQ(all.beacons[0], (Vec3{4.0, 0.0, 4.0}));
    EXPECT_EQ(all.beacons[1], world.radioBeaconPosition(mounted));

    // The static list leaves out what a build or the jeep carries, and with it whatever moves when
    // they do.
    const OccupiedSpots fixed = world.occupiedSpots(true);
    EXPECT_EQ(fixed.points, (std::vector<Vec3>{{1.0, 2.0, 3.0}, {-1.5, 0.5, -1.5}}));
    EXPECT_EQ(fixed.beacons, (std::vector<Vec3>{{4.0, 0.0, 4.0}}));
}

TEST(OccupiedSpots, PartsOfTurnedBuildsInAnyOrderStandWhereTheirBuildsPutThem)
{
    // Two turned builds' parts interleaved with loose parts, runs of one build, a part
    // naming a build that does not exist and one on the jeep (left out).
    World world;
    const auto addBuild = [&world](int32_t id, const Vec3& at, float yaw, float pitch, float roll) {
        Assembly build;
        build.id = id;
        build.position = at;
        build.yaw = yaw;
        build.pitch = pitch;
        build.roll = roll;
        world.assemblies.push_back(build);
    };
    addBuild(4, {10.0, 1.0, -3.0}, 0.7f, -0.2f, 0.1f);
    addBuild(9, {-6.0, 0.5, 8.0}, -2.1f, 0.05f, 0.3f);
    // 0 stands for a loose part, -1 for one on the jeep, and 12 for a build that is not in the
    // World. The runs of one build and the later returns to it would show up a build's pose being
    // reused for the wrong part.
    const int32_t owners[] = {4, 4, 0, 9, 9, 9, 4, 0, 12, 9, -1, 4};
    int32_t id = 1;
    for (const int32_t owner : owners) {
        Part part;
        part.id = id++;
        part.assemblyId = std::max(owner, 0);
        part.onJeep = owner < 0;
        part.position = {0.3 * part.id, 0.1 * (part.id % 4), -0.45 * part.id};
        part.yaw = 0.2f * static_cast<float>(part.id % 5);
        world.parts.push_back(part);
    }
    world.nextPartId = id;
    world.jeepPresent = true;
    notePartListChanged(world);

    // The expected points are worked out the long way, one part at a time from its pose and its
    // build, leaving out the part on the jeep. 11 of the 12 parts remain, the one naming build 12
    // among them.
    const std::vector<PartPose> poses = world.partPosesInAssemblies();
    std::vector<Vec3> expected;
    for (std::size_t i = 0; i < world.parts.size(); ++i) {
        if (!world.parts[i].onJeep) {
            expected.push_back(world.assemblyPointToWorld(false, world.parts[i].assemblyId, poses[i].origin));
        }
    }
    const OccupiedSpots spots = world.occupiedSpots(false);
    ASSERT_EQ(spots.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(sameBits(spots.points[i], expected[i]));
    }
    // The builds turn their parts: the spots are not the parts' own positions.
    EXPECT_NE(spots.points[0], world.parts[0].position);
    // Entry 3 is the first part of build 9, as entry 0 is of build 4; both lists run in step until
    // the jeep part at index 10.
    EXPECT_NE(spots.points[3], world.parts[3].position);
}

TEST(OccupiedSpots, IndexAnswersAsTheListDoes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    OccupiedSpots spots;
    // A crowded yard in a fixed scatter, with points on the 1.5 m and 3 m edges of
    // others, far points, points that are not finite and two beacons.
    uint64_t state = 12345;
    // A fixed generator makes the scatter the same in each run. Shifting by 11 leaves 53 bits,
    // which a double holds exactly, and scaling by 2^-53 gives a fraction from 0 up to but not
    // including 1.
    const auto next = [&state](double low, double high) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return low + (high - low) * static_cast<double>(state >> 11) * 0x1.0p-53;
    };
    for (int i = 0; i < 400; ++i) {
        spots.points.push_back({next(-30.0, 30.0), next(-4.0, 4.0), next(-30.0, 30.0)});
    }
    // These pair with probes below: (1.5, 0, 0) is exactly 1.5 m from the origin, and (0, 3, -1.5)
    // is exactly 3 m above a probe at height 0 or a hair more than 3 m above the one at
    // -0.0000001.
    spots.points.push_back({1.5, 0.0, 0.0});
    spots.points.push_back({0.0, 3.0, -1.5});
    spots.points.push_back({1.0e12, 0.0, 1.0e12});
    spots.points.push_back({nan, 0.0, 0.0});
    spots.points.push_back({inf, 0.0, 0.0});
    spots.points.push_back({-inf, 0.0, 0.0});
    spots.points.push_back({0.0, nan, 0.0});
    spots.points.push_back({2.0, 0.0, nan});
    spots.beacons = {{40.0, 0.0, 40.0}, {-40.0, 0.0, 1.0}};
    const OccupiedSpotIndex index = indexOccupiedSpots(spots);

    std::vector<Vec3> probes{{0.0, 0.0, 0.0},      {1.5, 0.0, 0.0},     {2.99, 0.0, 0.0},    {0.0, 0.0, 0.0},
                             {0.0, -0.0000001, -1.5}, {1.0e12, 1.0, 1.0e12 + 1.0}, {nan, 0.0, 0.0},
                             {inf, 0.0, 0.0},      {-inf, 0.0, 0.0},    {2.0, 0.0, nan},     {41.0, 9.0, 40.0},
                             {-39.0, 0.0, 1.2},    {60.0, 0.0, 60.0}};
    for (int i = 0; i < 4000; ++i) {
        probes.push_back({next(-34.0, 34.0), next(-8.0, 8.0), next(-34.0, 34.0)});
    }
    int touching = 0;
    for (const Vec3& p : probes) {
        const bool plain = touchesOccupiedSpot(spots, p.x, p.y, p.z);
        touching += plain ? 1 : 0;
        EXPECT_EQ(touchesOccupiedSpot(index, p.x, p.y, p.z), plain) << p.x << ' ' << p.y << ' ' << p.z;
    }
    // Guards the scatter itself: with nearly all of the 4013 probes answering alike, the agreement
    // above would prove little.
    EXPECT_GT(touching, 400);
    EXPECT_LT(touching, 3600);

    // Beacons alone, and nothing at all.
    OccupiedSpots beaconsOnly;
    beaconsOnly.beacons = spots.beacons;
    // The probe is 0.7 m from the beacon on the ground and 100 m above it, which still counts,
    // since a beacon covers its spot at any height.
    EXPECT_TRUE(touchesOccupiedSpot(indexOccupiedSpots(beaconsOnly), 40.5, 100.0, 40.5));
    EXPECT_FALSE(touchesOccupiedSpot(indexOccupiedSpots(OccupiedSpots{}), 0.0, 0.0, 0.0));
}

TEST(WorldItemsNear, KeptSpotsFollowEveryEditOfWhatStandsOnThem)
{
    // The spots are kept per thread: after a query of the World as it stood, each edit
    // must give what a thread that never saw it computes afresh.
    const World open;
    const std::vector<WorldItem> items = open.worldItemsNear(60.0f, open.campPosition);
    const WorldItem* stone = findById(items, campThingId(itemTag, campStone));
    const WorldItem* planter = findById(items, campThingId(itemTag, campPlanter));
    ASSERT_NE(stone, nullptr);
    ASSERT_NE(planter, nullptr);
    const Vec3 onStone{stone->x, stone->y, stone->z};
    const Vec3 onPlanter{planter->x, planter->y, planter->z};

    struct Case {
        const char* name;
        std::function<void(World&)> edit;
    };
    const auto addStorage = [](World& w, const Vec3& at) {
        Storage chest;
        chest.id = w.nextStorageId++;
        chest.minCorner = at - Vec3{0.3, 0.0, 0.3};
        chest.maxCorner = at + Vec3{0.3, 0.6, 0.3};
        w.storages.push_back(chest);
    };
    const auto addBeacon = [](World& w, const Vec3& at) {
        RadioBeacon beacon;
        beacon.id = w.nextBeaconId++;
        beacon.position = at;
        w.beacons.push_back(beacon);
    };
    // Of these edits only the erasing calls notePartListChanged; moved parts, storages and beacons
    // have to be noticed without it. The steps of 1.6 m and 3.5 m are just past the 1.5 m and 3 m
    // within which a part covers a spot.
    const Case cases[] = {
        {"nothing", [](World&) {}},
        {"the part moved onto another item", [&](World& w) { w.parts[0].position = onPlanter; }},
        {"the part moved a little", [](World& w) { w.parts[0].position.x += 1.6; }},
        {"the part lifted", [](World& w) { w.parts[0].position.y += 3.5; }},
        {"the part erased", [](World& w) { w.parts.clear(); notePartListChanged(w); }},
        {"a storage set down", [&](World& w) { addStorage(w, onPlanter); }},
        {"a beacon set down", [&](World& w) { addBeacon(w, onPlanter); }},
        {"a storage and a beacon moved off", [&](World& w) {
             addStorage(w, onPlanter);
             addBeacon(w, onPlanter + Vec3{0.0, 0.0, 0.5});
             // Moving both corners by the same amount shifts the storage's middle without changing
             // its size. The spot it covers goes 3 m away, clear of the planter.
             w.storages.back().minCorner.x += 3.0;
             w.storages.back().maxCorner.x += 3.0;
             w.beacons.back().position.x += 3.0;
         }},
    };
    int changed = 0;
    for (const bool onBuild : {false, true}) {
        const World base = partAtWorld(onStone, onBuild ? 3 : 0);
        const std::vector<WorldItem> baseItems = base.worldItemsNear(60.0f, base.campPosition);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            World world = base;
            (void)world.worldItemsNear(60.0f, world.campPosition);
            c.edit(world);
            // On a build each case moves the build as well, the one named nothing included, so a
            // kept spot must follow the build and not only the part.
            if (onBuild && !world.assemblies.empty()) {
                world.assemblies.front().position.z += 0.5;  // the build moves the part with it
            }
            const std::vector<WorldItem> warm = world.worldItemsNear(60.0f, world.campPosition);
            std::vector<WorldItem> cold;
            // A new thread has no kept spots, so its answer is worked out from the edited World
            // alone. It is joined before cold is read.
            std::thread fresh([&] { cold = world.worldItemsNear(60.0f, world.campPosition); });
            fresh.join();
            EXPECT_EQ(warm, cold);
            changed += cold != baseItems ? 1 : 0;
        }
    }
    EXPECT_GE(changed, 8);
}

TEST(WorldItemsNear, KeptSpotsFollowTheJeepOnlyWhereABeaconRidesIt)
{
    const World open;
    const std::vector<WorldItem> items = open.worldItemsNear(60.0f, open.campPosition);
    const WorldItem* planter = findById(items, campThingId(itemTag, campPlanter));
    ASSERT_NE(planter, nullptr);
    for (const bool beaconOnJeep : {false, true}) {
        SCOPED_TRACE(beaconOnJeep);
        World world = open;
        if (beaconOnJeep) {
            RadioBeacon beacon;
            beacon.id = world.nextBeaconId++;
            beacon.onJeep = true;
            // The planter's place is turned into the jeep's own coordinates, so that the beacon
            // stands right over it until the jeep moves.
            beacon.position = world.worldPointToAssembly(true, 0, {planter->x, planter->y, planter->z});
            world.beacons.push_back(beacon);
        }
        const std::vector<WorldItem> before = world.worldItemsNear(60.0f, world.campPosition);
        EXPECT_EQ(findById(before, planter->id) == nullptr, beaconOnJeep);
        // 4 m takes the beacon clear of the planter. Without a beacon the jeep's move must leave
        // the list bit for bit the same.
        world.jeepPosition.x += 4.0;
        const std::vector<WorldItem> after = world.worldItemsNear(60.0f, world.campPosition);
        EXPECT_EQ(itemBits(after), itemBits(worldItemsNearUnkept(world, 60.0f, world.campPosition)));
        EXPECT_EQ(itemBits(after) != itemBits(before), beaconOnJeep);
    }
}

TEST(WorldItemsNear, KeptSpotsFollowABeaconOntoAndOffTheCreepingJeep)
{
    // One World through a run of edits, asked after each: the jeep creeps between them,
    // as a parked one does, so only the beacon riding it makes its pose matter.
    World world;
    const std::vector<WorldItem> items = world.worldItemsNear(60.0f, world.campPosition);
    const WorldItem* planter = findById(items, campThingId(itemTag, campPlanter));
    ASSERT_NE(planter, nullptr);
    const Vec3 onPlanter{planter->x, planter->y, planter->z};
    struct Step {
        const char* name;
        std::function<void(World&)> edit;
    };
    const Step steps[] = {
        {"creeps", [](World&) {}},
        {"a beacon set on the jeep over the planter",
         [&](World& w) {
             RadioBeacon beacon;
             beacon.id = w.nextBeaconId++;
             beacon.onJeep = true;
             beacon.position = w.worldPointToAssembly(true, 0, onPlanter);
             w.beacons.push_back(beacon);
         }},
        {"the jeep drives off with it", [](World& w) { w.jeepPosition.x += 4.0; }},
        {"the jeep comes back", [](World& w) { w.jeepPosition.x -= 4.0; }},
        {"the jeep turns", [](World& w) { w.jeepYaw += 1.0f; }},
        {"the beacon taken off where it stands",
         [](World& w) {
             // The place on the jeep becomes a world position by the jeep's present pose, so that
             // taking the beacon off does not move it.
             w.beacons.back().position = w.assemblyPointToWorld(true, 0, w.beacons.back().position);
             w.beacons.back().onJeep = false;
         }},
        {"the jeep drives off without it", [](World& w) { w.jeepPosition.x += 4.0; }},
        {"the beacon lifted", [](World& w) { w.beacons.clear(); }},
    };
    std::vector<std::vector<WorldItem>> seen;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.edit(world);
        // The jeep shifts by 0.1 mm before each query, so its pose is a new one in each step, also
        // where the step itself leaves it alone.
        world.jeepPosition.z += 1e-4;
        const std::vector<WorldItem> warm = world.worldItemsNear(60.0f, world.campPosition);
        EXPECT_EQ(itemBits(warm), itemBits(worldItemsNearUnkept(world, 60.0f, world.campPosition)));
        seen.push_back(warm);
    }
    // Step 0 has no beacon yet and step 7 has none any more, so the lists agree although the jeep
    // stands elsewhere. In step 2 the beacon is away and the planter back in the list, between
    // steps 1 and 3 that hide it.
    EXPECT_EQ(itemBits(seen[0]), itemBits(seen[7]));
    EXPECT_NE(itemBits(seen[1]), itemBits(seen[2]));
    EXPECT_NE(itemBits(seen[2]), itemBits(seen[3]));
}

TEST(WorldItemsNear, CoveredSpotsHideGeneratedItemsAndMoveCampItems)
{
    const World open;
    const std::vector<WorldItem> before = open.worldItemsNear(60.0f, open.campPosition);
    const WorldItem* stone = findById(before, campThingId(itemTag, campStone));
    const WorldItem* planter = findById(before, campThingId(itemTag, campPlanter));
    const WorldItem* water = findById(before, campThingId(itemTag, campWater));
    ASSERT_NE(stone, nullptr);
    ASSERT_NE(planter, nullptr);
    ASSERT_NE(water, nullptr);

    // A camp item steps aside to the first free point of the 1.5 m rings.
    const World stoneCovered = partAtWorld({stone->x, stone->y, stone->z});
    const std::vector<WorldItem> stoneCoveredItems = stoneCovered.worldItemsNear(60.0f, stoneCovered.campPosition);
    const WorldItem* moved = findById(stoneCoveredItems, stone->id);
    ASSERT_NE(moved, nullptr);
    // The first free point lies 1.5 m along x, and the height is taken anew from the ground there
    // and not carried over from the old spot.
    EXPECT_EQ(moved->x, stone->x + 1.5);
    EXPECT_EQ(moved->z, stone->z);
    EXPECT_EQ(moved->y, restingHeight(open, moved->x, moved->z));
    EXPECT_EQ(moved->count, 16);

    // A part far above or below leaves the spot free.
    const World stoneBelow = partAtWorld({stone->x, stone->y - 3.5, stone->z});
    const std::vector<WorldItem> stoneBelowItems = stoneBelow.worldItemsNear(60.0f, stoneBelow.campPosition);
    const WorldItem* unmoved = findById(stoneBelowItems, stone->id);
    ASSERT_NE(unmoved, nullptr);
    EXPECT_EQ(*unmoved, *stone);

    // A generated pickup is not shown at all; the camp's provisions stay where they are.
    const World planterCovered = partAtWorld({planter->x, planter->y, planter->z});
    const std::vector<WorldItem> planterCoveredItems = planterCovered.worldItemsNear(60.0f, planterCovered.campPosition);
    EXPECT_EQ(findById(planterCoveredItems, planter->id), nullptr);
    const World waterCovered = partAtWorld({water->x, water->y, water->z});
    const std::vector<WorldItem> waterCoveredItems = waterCovered.worldItemsNear(60.0f, waterCovered.campPosition);
    const WorldItem* stays = findById(waterCoveredItems, water->id);
    ASSERT_NE(stays, nullptr);
    EXPECT_EQ(*stays, *water);

    // A beacon covers a spot whatever its height.
    World beaconed;
    RadioBeacon beacon;
    beacon.id = 1;
    beacon.position = {planter->x + 1.0, planter->y + 50.0, planter->z};
    beaconed.beacons.push_back(beacon);
    beaconed.nextBeaconId = 2;
    const std::vector<WorldItem> beaconedItems = beaconed.worldItemsNear(60.0f, beaconed.campPosition);
    EXPECT_EQ(findById(beaconedItems, planter->id), nullptr);
}

TEST(WorldItemsNear, TakenItemsNeverReturn)
{
    World world;
    const std::vector<WorldItem> before = world.worldItemsNear(60.0f, world.campPosition);
    const WorldItem* stone = findById(before, campThingId(itemTag, campStone));
    ASSERT_NE(stone, nullptr);
    const uint64_t stoneId = stone->id;
    ASSERT_TRUE(world.markResourceRemoved(stoneId));
    ASSERT_TRUE(world.markResourceRemoved(campThingId(itemTag, 1620)));  // the camp barrel
    const std::vector<WorldItem> after = world.worldItemsNear(60.0f, world.campPosition);
    EXPECT_EQ(findById(after, stoneId), nullptr);
    EXPECT_EQ(findById(after, campThingId(itemTag, 1620)), nullptr);
    // Exactly two fewer shows that nothing else went missing and nothing came in to replace them.
    EXPECT_EQ(after.size() + 2, before.size());
    // The first layout's fixed items are taken through their mask bits.
    World fixed;
    const std::vector<WorldItem> all = fixed.worldItemsNear(maxFeatureQueryRadius, fixed.campPosition);
    ASSERT_NE(findById(all, 5), nullptr);
    ASSERT_TRUE(fixed.markResourceRemoved(5));
    const std::vector<WorldItem> fixedAfter = fixed.worldItemsNear(maxFeatureQueryRadius, fixed.campPosition);
    EXPECT_EQ(findById(fixedAfter, 5), nullptr);
}

TEST(WorldItemsNear, DroppedItemsAreListedWhileTheyExist)
{
    World world;
    LooseItem dropped;
    dropped.id = 7;
    dropped.position = {3.0, 0.4, 3.0};
    dropped.item.kind = kindValue(ItemKind::Stone);
    dropped.item.count = 2;
    dropped.yaw = 0.5f;
    world.looseItems.push_back(dropped);
    world.nextLooseItemId = 8;
    // A dropped item is listed under its own loose id with the tag shifted in above it, which
    // keeps id 7 apart from a generated item with the number 7.
    const uint64_t id = 7 | (droppedItemTag << identityTagShift);
    const std::vector<WorldItem> items = world.worldItemsNear(10.0f, world.campPosition);
    const WorldItem* listed = findById(items, id);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->kind, kindValue(ItemKind::Stone));
    EXPECT_EQ(listed->count, 2);
    EXPECT_EQ(listed->x, 3.0);
    EXPECT_EQ(listed->yaw, 0.5f);
    EXPECT_FALSE(listed->fixedInPlace);
    ASSERT_TRUE(world.markResourceRemoved(id));
    const std::vector<WorldItem> afterTaking = world.worldItemsNear(10.0f, world.campPosition);
    EXPECT_EQ(findById(afterTaking, id), nullptr);
}

TEST(WorldItemsNear, CampStockFollowsTheCampFromGenerationThree)
{
    struct Case { int generation; Vec3 camp; double x, z; };
    // The stone's table position is (-6, 22). Generation 2 uses it as it is; with the camp at
    // (1000, 500) it becomes (994, 522), and at (-2000, 800) it becomes (-2006, 822).
    const Case cases[] = {
        {2, {0.0, 0.0, 0.0}, -6.0, 22.0},          // table positions are world positions
        {3, {1000.0, 3.0, 500.0}, 994.0, 522.0},   // moved with the camp
        {4, {-2000.0, 1.0, 800.0}, -2006.0, 822.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generation);
        World world = generatorWorld(1977, c.generation, 2);
        world.campPosition = c.camp;
        const std::vector<WorldItem> items = world.worldItemsNear(60.0f, {c.x, 0.0, c.z});
        const WorldItem* stone = findById(items, campThingId(itemTag, campStone));
        ASSERT_NE(stone, nullptr);
        EXPECT_EQ(stone->x, c.x);
        EXPECT_EQ(stone->z, c.z);
        // Resting on the ground where it lies, in every generation.
        EXPECT_EQ(stone->y, restingHeight(world, c.x, c.z));
    }
}

TEST(WorldItemsNear, NoCampMeansNothingGeneratedNearTheCampPosition)
{
    for (int generation : {3, 4}) {
        SCOPED_TRACE(generation);
        World world = generatorWorld(1977, generation, 6);
        world.campPosition = {300.0, 0.0, -200.0};
        world.campEnabled = false;
        const std::vector<WorldItem> items = world.worldItemsNear(400.0f, world.campPosition);
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE(items.empty());
        for (const WorldItem& item : items) {
            const double dx = item.x - world.campPosition.x;
            const double dz = item.z - world.campPosition.z;
            // 2500 is 50 m squared, so the list leaves the ground around the camp position bare
            // although the query reaches 400 m. The square is narrowed to float first, and one
            // that rounds up to 2500 passes.
            EXPECT_GE(static_cast<float>(dx * dx + dz * dz), 2500.0f) << std::hex << item.id;
        }
    }
}

TEST(WorldItemsNear, SheetsWithoutMeasurementsGetADrawnSize)
{
    const World world = generatorWorld(1977, 4, 6);
    const std::vector<WorldItem> items = world.worldItemsNear(700.0f, {0.0, 0.0, 0.0});
    int sheets = 0;
    for (const WorldItem& item : items) {
        if (item.kind != kindValue(ItemKind::CorrugatedMetalSheet) &&
            item.kind != kindValue(ItemKind::FlatMetalSheet)) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << std::hex << item.id);
        ++sheets;
        EXPECT_EQ(item.measurements.z, item.kind == kindValue(ItemKind::CorrugatedMetalSheet) ? 0.04f : 0.01f);
        EXPECT_GE(item.measurements.x, 1.0f);
        EXPECT_LE(item.measurements.x, 5.0f);
        EXPECT_GE(item.measurements.y, 1.0f);
        EXPECT_LE(item.measurements.y, 3.0f);
        // The first measurement comes in half metres: 2.5 doubled is 5 and leaves no remainder,
        // while 2.3 would leave 0.6.
        EXPECT_EQ(std::fmod(item.measurements.x * 2.0f, 1.0f), 0.0f);
        EXPECT_NE(item.finish.weatherSeed, 0u);
    }
    EXPECT_GT(sheets, 0);
    // A World built anew from the same seed must draw the same sizes, so the draw cannot depend on
    // earlier calls or on chance.
    EXPECT_EQ(generatorWorld(1977, 4, 6).worldItemsNear(700.0f, {0.0, 0.0, 0.0}), items);
}

TEST(WorldItemsNear, RadiusClampsAndRefusals)
{
    const World world;
    // A radius over 1200 m counts as 1200.
    EXPECT_EQ(world.worldItemsNear(5000.0f, {0.0, 0.0, 0.0}), world.worldItemsNear(1200.0f, {0.0, 0.0, 0.0}));

    const std::vector<WorldItem> near = world.worldItemsNear(60.0f, world.campPosition);
    ASSERT_FALSE(near.empty());
    const WorldItem& target = near.front();
    // Radius 0 still finds what lies exactly at the point, and the height of -40 shows that only
    // the distance on the ground is measured.
    const std::vector<WorldItem> exact = world.worldItemsNear(0.0f, {target.x, -40.0, target.z});
    EXPECT_NE(findById(exact, target.id), nullptr);
    for (const WorldItem& item : exact) {
        EXPECT_EQ(item.x, target.x);
        EXPECT_EQ(item.z, target.z);
    }
    EXPECT_EQ(world.worldItemsNear(-5.0f, {target.x, 0.0, target.z}), exact);

    // Nothing for a position beyond the world or not finite, even with a dropped item there.
    World far;
    LooseItem lost;
    lost.id = 1;
    // The item lies right at the position asked about, so an empty answer can only come from the
    // refusal and not from there being nothing to list.
    lost.position = {1.0e6 + 10.0, 0.0, 0.0};
    lost.item.kind = kindValue(ItemKind::Stone);
    lost.item.count = 1;
    far.looseItems.push_back(lost);
    far.nextLooseItemId = 2;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(far.worldItemsNear(50.0f, lost.position).empty());
    EXPECT_TRUE(far.worldItemsNear(50.0f, {nan, 0.0, 0.0}).empty());
    EXPECT_TRUE(far.worldItemsNear(50.0f, {0.0, 0.0, nan}).empty());
    EXPECT_TRUE(far.worldItemsNear(std::numeric_limits<float>::quiet_NaN(), {0.0, 0.0, 0.0}).empty());
}

LooseItem droppedCan(int32_t id, const Vec3& at)
{
    LooseItem can;
    can.id = id;
    // 0.5 m along x and z puts the can 0.7 m to the side, off the point itself but well inside the
    // smallest scene radius of 24 m.
    can.position = at + Vec3{0.5, 0.3, -0.5};
    can.item.kind = kindValue(ItemKind::CannedFood);
    can.item.count = 1;
    return can;
}

// A World and the points it is asked about, each with one dropped can beside the first.
struct KeptScene {
    const char* name;
    World world;
    std::vector<Vec3> points;
    float radius;
};

// Builds the Worlds anew at each call, so an edit made in one case cannot reach the next. The four
// scenes read different inputs: the first layout's camp, the landmarks, a generation 4 camp with a
// site, and tile items on a site floor.
std::vector<KeptScene> keptScenes()
{
    std::vector<KeptScene> scenes;
    const World camp;
    scenes.push_back({"first layout camp", camp, {camp.campPosition, {-30.0, 0.0, 25.0}}, 60.0f});
    World diner;
    diner.contentRevision = 5;
    scenes.push_back({"landmarks at revision 5", diner, {landmarkDinerPosition, landmarkJunkyardPosition}, 24.0f});
    const World modern = bareCampWorld();
    std::vector<Vec3> modernPoints{modern.campPosition, modern.campPosition + Vec3{6.0, 0.0, 9.0}};
    for (const PointOfInterest& site : modern.pointsOfInterestNear(900.0f, modern.campPosition)) {
        // Takes the first site that has an id and is not an oasis, and goes on with the camp
        // points alone if there is none.
        if (site.id != 0 && site.kind != kindValue(SiteKind::Oasis)) {
            modernPoints.push_back({site.x, site.y, site.z});
            break;
        }
    }
    scenes.push_back({"generation 4 camp and a site", modern, modernPoints, 40.0f});
    // Tile items standing on a cell site's floor, far from any camp.
    World floors;
    floors.generation = 3;
    floors.contentRevision = 8;
    floors.campEnabled = false;
    scenes.push_back({"tile items on a site floor", floors, {{8427.0, 0.0, -15009.1}, {8432.0, 0.0, -15014.0}}, 24.0f});
    for (KeptScene& scene : scenes) {
        scene.world.looseItems.push_back(droppedCan(scene.world.nextLooseItemId++, scene.points.front()));
    }
    return scenes;
}

// Compares the kept answer with the one worked out afresh for each point. Both see the same World,
// so a difference means that something kept is out of date.
void expectKeptAsPlain(const World& world, const KeptScene& scene)
{
    for (const Vec3& p : scene.points) {
        EXPECT_EQ(itemBits(world.worldItemsNear(scene.radius, p)),
                  itemBits(worldItemsNearUnkept(world, scene.radius, p)));
    }
}

TEST(WorldItemsNear, KeptAnswersFollowEveryEditOfWhatTheyRead)
{
    struct Case {
        const char* name;
        // The edit returns nothing, so a failed ASSERT in one leaves only the edit, and the
        // comparisons after it still run.
        std::function<void(World&, const KeptScene&)> edit;
        bool changes;  // the plain answer changes in at least one scene
    };
    // Dropped items are passed over, since the edits want something that the World generates. The
    // item is returned by value because the list it comes from ends with the call. With nothing
    // listed the test is marked failed, and an empty item keeps it running.
    const auto firstListed = [](const World& w, const KeptScene& s) {
        for (const WorldItem& item : worldItemsNearUnkept(w, s.radius, s.points.front())) {
            if (identityTag(item.id) != droppedItemTag) {
                return item;
            }
        }
        ADD_FAILURE() << "nothing listed in " << s.name;
        return WorldItem{};
    };
    // Cases marked false must leave the plain answer alone in each scene: a copy, a removal
    // elsewhere or a long list of suppressed sites may not disturb the result. Those marked true
    // have to change it in one scene at least, not in all four.
    const Case cases[] = {
        {"nothing but a copy", [](World&, const KeptScene&) {}, false},
        {"the first listed item taken",
         [&](World& w, const KeptScene& s) { ASSERT_TRUE(w.markResourceRemoved(firstListed(w, s).id)); }, true},
        {"an item nobody asks about taken",
         [](World& w, const KeptScene&) {
             ASSERT_TRUE(w.markResourceRemoved((itemTag << identityTagShift) | (uint64_t{0x0abc} << 44) | 5));
         },
         false},
        {"a fixed item taken", [](World& w, const KeptScene&) { ASSERT_TRUE(w.markResourceRemoved(5)); }, true},
        {"the props taken",
         [](World& w, const KeptScene& s) {
             for (const Vec3& p : s.points) {
                 // Props are not items, yet taking them has to change a list in at least one
                 // scene, so the kept answer must follow them too.
                 for (const WorldProp& prop : w.propsNear(s.radius, p)) {
                     ASSERT_TRUE(w.markResourceRemoved(prop.id));
                 }
             }
         },
         true},
        {"the sites suppressed",
         [](World& w, const KeptScene& s) {
             for (const Vec3& p : s.points) {
                 // 30 m are added because a site centred outside the circle can still have items
                 // inside it.
                 for (const PointOfInterest& site : w.pointsOfInterestNear(s.radius + 30.0f, p)) {
                     if (site.id != 0) {
                         w.suppressedSites.insert(site.id);
                     }
                 }
             }
         },
         true},
        {"a can dropped",
         [](World& w, const KeptScene& s) {
             w.looseItems.push_back(droppedCan(w.nextLooseItemId++, s.points.front() + Vec3{1.0, 0.0, 1.0}));
         },
         true},
        {"the dropped can picked up",
         [](World& w, const KeptScene&) {
             ASSERT_TRUE(w.markResourceRemoved(static_cast<uint64_t>(w.looseItems.front().id) |
                                               (droppedItemTag << identityTagShift)));
         },
         true},
        {"another seed", [](World& w, const KeptScene&) { w.seed += 1; }, true},
        {"another generation", [](World& w, const KeptScene&) { w.generation = w.generation == 4 ? 3 : 4; }, true},
        {"another content revision",
         [](World& w, const KeptScene&) { w.contentRevision = w.contentRevision >= 5 ? 2 : 5; },
         true},
        {"the camp switched", [](World& w, const KeptScene&) { w.campEnabled = !w.campEnabled; }, true},
        {"the camp moved", [](World& w, const KeptScene&) { w.campPosition.x += 5.0; }, true},
        {"the camp raised", [](World& w, const KeptScene&) { w.campPosition.y += 0.25; }, true},
        {"a part set on the first listed item",
         [&](World& w, const KeptScene& s) {
             // A copy of the item is taken before the part goes in, because from then on the spot
             // is covered and the item hidden or moved.
             const WorldItem item = firstListed(w, s);
             Part part;
             part.id = w.nextPartId++;
             part.position = {item.x, item.y, item.z};
             w.parts.push_back(part);
             notePartListChanged(w);
         },
         true},
        // Covered camp rows move to a free spot and are weathered where they land.
        {"parts set on every weathered item",
         [](World& w, const KeptScene& s) {
             for (const Vec3& p : s.points) {
                 // The list is worked out once before the loop starts, so the parts pushed inside
                 // it do not change what is being walked through.
                 for (const WorldItem& item : worldItemsNearUnkept(w, s.radius, p)) {
                     if (itemKindHasFinish(item.kind) && identityTag(item.id) != droppedItemTag) {
                         Part part;
                         part.id = w.nextPartId++;
                         part.position = {item.x, item.y, item.z};
                         w.parts.push_back(part);
                     }
                 }
             }
             notePartListChanged(w);
         },
         true},
        {"a history too long to keep",
         [](World& w, const KeptScene&) { fillSuppressedSites(w, 2100); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool changed = false;
        for (const KeptScene& scene : keptScenes()) {
            SCOPED_TRACE(scene.name);
            World world = scene.world;
            std::vector<std::vector<uint64_t>> before;
            for (const Vec3& p : scene.points) {
                (void)world.worldItemsNear(scene.radius, p);
                // The call above only fills what is kept, and its result is not needed; this plain
                // list is the one to compare against after the edit.
                before.push_back(itemBits(worldItemsNearUnkept(world, scene.radius, p)));
            }
            c.edit(world, scene);
            expectKeptAsPlain(world, scene);
            std::thread fresh([&] { expectKeptAsPlain(world, scene); });
            fresh.join();
            for (std::size_t i = 0; i < scene.points.size(); ++i) {
                changed = changed || itemBits(worldItemsNearUnkept(world, scene.radius, scene.points[i])) != before[i];
            }
            // Back to the World as it stood: the answers kept for it, if any, are its own.
            expectKeptAsPlain(scene.world, scene);
        }
        EXPECT_EQ(changed, c.changes);
    }
}

TEST(WorldItemsNear, KeptSiteAnswersFollowTheContentRevision)
{
    // A tile site that loses the conflict test from content revision 3 on takes its items
    // with it; asked first at revision 8, the same site must bring them back at 2.
    World world;
    world.generation = 4;
    world.contentRevision = 8;
    world.campEnabled = false;
    std::optional<PointOfInterest> losing;
    // Looks through 25 by 25 tiles around the origin and stops at the first tile whose leading
    // site is refused at revision 8 and is not a timber house. The revision has to be set before,
    // since keepsPointOfInterest is asked about the World as it stands.
    for (int32_t tz = -12; tz <= 12 && !losing; ++tz) {
        for (int32_t tx = -12; tx <= 12 && !losing; ++tx) {
            const std::vector<PointOfInterest>& sites = worldTileSites(world.seed, tx, tz, world.generation);
            if (!sites.empty() && sites.front().kind != kindValue(SiteKind::TimberHouse) &&
                !world.keepsPointOfInterest(sites.front())) {
                losing = sites.front();
            }
        }
    }
    ASSERT_TRUE(losing.has_value());
    const Vec3 at{losing->x, losing->y, losing->z};
    std::vector<std::vector<uint64_t>> answers;
    // Going to 2 and back to 8 checks both directions: the items have to appear and then be gone
    // again.
    for (const int32_t revision : {8, 2, 8}) {
        SCOPED_TRACE(revision);
        world.contentRevision = revision;
        answers.push_back(itemBits(world.worldItemsNear(30.0f, at)));
        EXPECT_EQ(answers.back(), itemBits(worldItemsNearUnkept(world, 30.0f, at)));
    }
    // There is one digest for each item, so the sizes compare item counts.
    EXPECT_GT(answers[1].size(), answers[0].size());
}

TEST(WorldItemsNear, KeptAnswersForManyPointsAndRadii)
{
    // More query points than are kept, asked twice over, and radii that clamp alike.
    const World world = bareCampWorld();
    std::vector<std::pair<float, Vec3>> queries;
    for (int i = 0; i < 40; ++i) {
        // The points wind outward once around the camp, from 0 to 19.5 m, so that neighbouring
        // queries overlap but no two share a centre.
        const double a = 0.157 * i;
        queries.push_back({24.0f, world.campPosition + Vec3{std::cos(a) * 0.5 * i, 0.0, std::sin(a) * 0.5 * i}});
    }
    queries.push_back({24.0f, world.campPosition + Vec3{0.0, 3.0, 0.0}});
    queries.push_back({24.0f, world.campPosition + Vec3{0.0, 0.0, 9.0}});
    queries.push_back({24.0f, world.campPosition + Vec3{0.0, 0.0, -9.0}});
    // -0, 0 and -5 count as radius 0, as 5000 counts as 1200, and each still has to match its own
    // plain answer.
    queries.push_back({-0.0f, world.campPosition});
    queries.push_back({0.0f, world.campPosition});
    queries.push_back({-5.0f, world.campPosition});
    queries.push_back({5000.0f, world.campPosition});
    queries.push_back({1200.0f, world.campPosition});
    // In the second round, points asked early in the first may no longer be kept and then have to
    // be worked out again.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [r, p] : queries) {
            EXPECT_EQ(itemBits(world.worldItemsNear(r, p)), itemBits(worldItemsNearUnkept(world, r, p)));
            const KeptWorldItems kept = worldItemsBesidesDropped(world, r, p);
            // The two lists are copied and joined, before first. They make up the whole answer
            // only because this World has no dropped items; a loose item would be missing from
            // them.
            std::vector<WorldItem> joinedItems = *kept.before;
            joinedItems.insert(joinedItems.end(), kept.after->begin(), kept.after->end());
            EXPECT_EQ(itemBits(joinedItems), itemBits(worldItemsNearUnkept(world, r, p)));
        }
    }
}

}  // namespace
}  // namespace korvale
