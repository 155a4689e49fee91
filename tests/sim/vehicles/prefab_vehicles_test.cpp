/*
 * Builds the prefab vehicles, a trailer and two buses, in empty Worlds and reads back what was
 * made: parts, parents, links, storages and fuel lines. New parts are appended with consecutive
 * ids, and many checks use this to turn a list index into an id, so a change in the order of
 * building shows up in several tests. Other tests add a single part, refit a fuel filler, or undo
 * an older way of storing hitches. Those last two compare whole Worlds to show that nothing else
 * was altered.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "save/finish_checks.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/vehicles/body_panels.h"
#include "tests/support/vec_checks.h"
#include "world/world.h"

namespace korvale {
namespace {

// Single precision, because angles in parts are floats and are compared here without a tolerance.
constexpr float pi = std::numbers::pi_v<float>;

std::vector<int32_t> partKinds(const World& world)
{
    std::vector<int32_t> kinds;
    for (const Part& part : world.parts) {
        kinds.push_back(part.kind);
    }
    return kinds;
}

// Returns null when the World has no such part. The pointer goes into world.parts, so it must not
// be used after the list has grown or shrunk.
const Part* firstOfKind(const World& world, PartKind kind)
{
    for (const Part& part : world.parts) {
        if (part.kind == kindValue(kind)) {
            return &part;
        }
    }
    return nullptr;
}

// The kinds the vehicle operations fit after a bus's own parts: gauges, tank, battery
// and radiator; they keep the conditions those operations give.
bool isFactoryFitting(int32_t kind)
{
    return kind == kindValue(PartKind::Speedometer) || kind == kindValue(PartKind::FuelGauge)
        || kind == kindValue(PartKind::FuelTank) || kind == kindValue(PartKind::Battery100Ah)
        || kind == kindValue(PartKind::HeavyDutyRadiator);
}

// A reference bus whose remote filler and its hose were taken off again.
World referenceBusWithoutFiller(int32_t& build)
{
    World world;
    build = world.spawnReferenceBus(0.0f, 100.0f, {});
    const Part* filler = firstOfKind(world, PartKind::RemoteFuelFiller);
    std::string message;
    // The hose is taken off while its filler is still listed, and the id is read before the erase
    // below leaves the pointer dangling. A fatal ASSERT cannot be used in a function that returns
    // a value, hence EXPECT.
    EXPECT_TRUE(world.disconnectFillHose(filler->id, true, message)) << message;
    std::erase_if(world.parts, [](const Part& part) { return part.kind == kindValue(PartKind::RemoteFuelFiller); });
    // The erase changed the list directly, so an index over the parts has to be told.
    notePartListChanged(world);
    return world;
}

TEST(AddPrefabPart, AppendsWithTheNextIdAndAWeatheredFinishWherePainted)
{
    World world;
    world.nextPartId = 40;
    // Read before the call; the check further down only asks that the revision differs, not by how
    // much.
    const uint64_t revision = world.partListRevision.value;
    const int32_t id = world.addPrefabPart(3, kindValue(PartKind::BusWindowPanel), 7, 55.0f, 0.5f, {1.0, 2.0, 3.0},
                                           {0.1, 0.2, 0.3});
    EXPECT_EQ(id, 40);
    EXPECT_EQ(world.nextPartId, 41);
    ASSERT_EQ(world.parts.size(), 1u);
    const Part& part = world.parts[0];
    EXPECT_EQ(part.assemblyId, 3);
    EXPECT_EQ(part.parentPartId, 7);
    EXPECT_EQ(part.condition, 55.0f);
    EXPECT_EQ(part.yaw, 0.5f);
    EXPECT_EQ(part.position, (Vec3{1.0, 2.0, 3.0}));
    EXPECT_EQ(part.attachPoint, part.position);
    EXPECT_EQ(part.size, (Vec3{0.1, 0.2, 0.3}));
    EXPECT_NE(world.partListRevision.value, revision);

    // Painted kinds weather by seed and id; others keep the plain finish.
    for (const int32_t kind : {kindValue(PartKind::BusWindowPanel), kindValue(PartKind::BusFrame), 12, 5}) {
        SCOPED_TRACE(kind);
        World a;
        World b;
        // Both Worlds are new and hand out the same part id, so the seed is the only difference
        // that can give the two parts different finishes.
        b.seed = a.seed + 1;
        const Part& pa = *a.findPart(a.addPrefabPart(1, kind, 0, 100.0f, 0.0f, {}, {}));
        const Part& pb = *b.findPart(b.addPrefabPart(1, kind, 0, 100.0f, 0.0f, {}, {}));
        // The expected side is taken from the item kind, so the list of kinds above can grow
        // without marking which of them are painted.
        if (itemKindHasFinish(itemKindForPart(kind))) {
            EXPECT_NE(pa.finish, Finish{});
            EXPECT_NE(pa.finish, pb.finish);
        } else {
            EXPECT_EQ(pa.finish, Finish{});
        }
    }
}

TEST(SpawnUtilityTrailer, SevenPartsOnANewBuild)
{
    struct Case {
        float condition;
        float expected;
    };
    // The condition is held within 1 to 100: 0 and -5 become 1, 150 becomes 100, and 60 passes
    // through.
    for (const Case c : {Case{0.0f, 1.0f}, Case{-5.0f, 1.0f}, Case{150.0f, 100.0f}, Case{60.0f, 60.0f}}) {
        SCOPED_TRACE(c.condition);
        World world;
        world.nextAssemblyId = 7;
        world.nextPartId = 12;
        // Counted before spawning, as the trailer must add no mechanical links.
        const std::size_t links = world.mechanicalLinks.size();
        const int32_t build = world.spawnUtilityTrailer(0.25f, c.condition, {5.0, 1.0, -3.0});
        EXPECT_EQ(build, 7);
        ASSERT_NE(world.findAssembly(build), nullptr);
        EXPECT_EQ(world.findAssembly(build)->yaw, 0.25f);
        EXPECT_FALSE(world.findAssembly(build)->parkingBrake.applied);
        ASSERT_EQ(world.parts.size(), 7u);
        const int32_t kinds[] = {38, 39, 5, 12, 12, 6, 52};
        // These are part ids, not kinds, although 12 occurs in both tables. Ids start at 12, so
        // parent 12 is the part at index 0, and parent 14 is the one at index 2, which carries the
        // two parts of kind 12.
        const int32_t parents[] = {0, 12, 12, 14, 14, 12, 12};
        for (std::size_t i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            const Part& part = world.parts[i];
            EXPECT_EQ(part.id, 12 + static_cast<int32_t>(i));
            EXPECT_EQ(part.kind, kinds[i]);
            EXPECT_EQ(part.parentPartId, parents[i]);
            EXPECT_EQ(part.assemblyId, build);
            EXPECT_EQ(part.condition, c.expected);
        }
        EXPECT_FALSE(world.parts[1].isOpen());
        // The layout is computed in single precision and then widened, so the stored value is that
        // of -1.2f, which is not equal to the double -1.2.
        EXPECT_EQ(world.parts[3].position.x, static_cast<double>(-1.2f));
        EXPECT_EQ(world.parts[6].yaw, std::numbers::pi_v<float>);
        EXPECT_EQ(world.mechanicalLinks.size(), links);
        EXPECT_TRUE(world.storages.empty());
    }
}

TEST(SpawnCompactBus, FortyNinePartsLinkedParkedAndFuelled)
{
    World world;
    world.nextAssemblyId = 7;
    world.nextPartId = 30;
    const int32_t build = world.spawnCompactBus(0.5f, 80.0f, {10.0, 2.0, -4.0});
    EXPECT_EQ(build, 7);
    EXPECT_EQ(world.nextAssemblyId, 8);
    const Assembly* bus = world.findAssembly(build);
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->yaw, 0.5f);
    EXPECT_EQ(bus->position, (Vec3{10.0, 2.0, -4.0}));
    EXPECT_TRUE(bus->parkingBrake.applied);
    EXPECT_FALSE(bus->hitched);

    ASSERT_EQ(world.parts.size(), 49u);
    // The bus's own 44 parts in building order, at indices 0 to 43. The indices used in the rest
    // of this test count along this list.
    const std::vector<int32_t> own = {31, 32, 33, 34, 34, 34, 34, 34, 34, 34, 35, 35, 35, 35, 51, 35, 35, 41, 42, 41,
                                      42, 35, 35, 35, 35, 51, 41, 42, 41, 42, 36, 37, 14, 18, 40, 20, 12, 20, 12, 5,
                                      12, 12, 52, 11};
    std::vector<int32_t> kinds = partKinds(world);
    EXPECT_EQ(std::vector<int32_t>(kinds.begin(), kinds.begin() + 44), own);
    // The last five come from the fitting operations and are sorted first, so the test does not
    // depend on the order in which they are fitted.
    std::vector<int32_t> fitted(kinds.begin() + 44, kinds.end());
    std::sort(fitted.begin(), fitted.end());
    EXPECT_EQ(fitted, (std::vector<int32_t>{43, 44, 61, 70, 72}));
    for (std::size_t i = 0; i < world.parts.size(); ++i) {
        SCOPED_TRACE(i);
        // Index and id differ by 30 throughout, which is how ids such as 64 below can be read as
        // index 34.
        EXPECT_EQ(world.parts[i].id, 30 + static_cast<int32_t>(i));
        EXPECT_EQ(world.parts[i].assemblyId, build);
    }

    // Parents: the frame, a compartment for its door, a bearing or the axle for a wheel.
    const auto parentOf = [&](std::size_t index) { return world.parts[index].parentPartId; };
    EXPECT_EQ(parentOf(0), 0);
    EXPECT_EQ(parentOf(1), 30);
    EXPECT_EQ(parentOf(18), world.parts[17].id);
    EXPECT_EQ(parentOf(29), world.parts[28].id);
    EXPECT_EQ(parentOf(36), world.parts[35].id);
    EXPECT_EQ(parentOf(38), world.parts[37].id);
    EXPECT_EQ(parentOf(40), world.parts[39].id);
    EXPECT_EQ(parentOf(41), world.parts[39].id);

    // Single-precision layout, the roof on the frame's roof line.
    EXPECT_EQ(world.parts[0].position.y, static_cast<double>(0.55f));
    // The height is a sum of single-precision values that need not hit the decimal 3.22, hence a
    // tolerance here, where the values around it are compared exactly.
    test::expectNear(world.parts[3].position, Vec3{0.0, 3.22, -2.85}, 1e-6);
    test::expectNear(world.parts[9].position, Vec3{0.0, 3.22, 3.15}, 1e-6);
    EXPECT_EQ(world.parts[12].position.z, static_cast<double>(0.05f));
    EXPECT_EQ(world.parts[16].size, (Vec3{0.12f, 1.95f, 0.6f}));
    EXPECT_EQ(world.parts[36].size, (Vec3{0.28f, 1.18f, 1.18f}));
    EXPECT_EQ(world.parts[35].steerRatio, 0.48f);
    EXPECT_EQ(world.parts[37].steerRatio, 0.48f);
    // Indices 10 and 21 have the same kind but face opposite ways, one turned by half a circle and
    // the other not at all.
    EXPECT_EQ(world.parts[10].yaw, pi);
    EXPECT_EQ(world.parts[21].yaw, 0.0f);
    const Part& hitch = world.parts[42];
    EXPECT_EQ(hitch.yaw, pi);
    EXPECT_FALSE(hitch.onRotatingFace);
    const Part& dome = world.parts[43];
    EXPECT_EQ(dome.roll, pi);
    EXPECT_EQ(dome.attachPoint, (Vec3{0.0, 3.37125f, -0.25f}));

    const Part& door = world.parts[31];
    EXPECT_TRUE(door.isOpen());
    // The door is fully open from the start: openFraction gives 1 although openAnimation holds -1,
    // so the raw field must not be read as a fraction.
    EXPECT_EQ(door.openAnimation, -1.0f);
    EXPECT_EQ(door.openFraction(), 1.0f);

    // Less 30, the ids are list indices: 62 to 65 are 32 to 35, 67 is 37 and 69 is 39. The part 63
    // is joined to the driver link and to both steering links, while 64, the engine of the fuel
    // line below, drives 69.
    const std::vector<MechanicalLink> links = {
        {62, 63, mechanicalDriverLink}, {63, 65, mechanicalSteeringLink}, {63, 67, mechanicalSteeringLink},
        {64, 69, mechanicalDriveLink}};
    EXPECT_EQ(world.mechanicalLinks, links);

    const Part* tank = firstOfKind(world, PartKind::FuelTank);
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->size, (Vec3{1.2, 0.5, 0.6}));
    EXPECT_FLOAT_EQ(tank->contents.diesel, 135.0f);
    EXPECT_EQ(tank->contents.gasoline, 0.0f);
    ASSERT_EQ(world.fuelLines.size(), 1u);
    EXPECT_EQ(world.fuelLines[0].tankPart, tank->id);
    EXPECT_EQ(world.fuelLines[0].enginePart, 64);

    // Each compartment has its storage, the left ones turned with their side.
    ASSERT_EQ(world.storages.size(), 4u);
    // The positions of kind 41 in the list above; each is followed directly by its door.
    for (const int32_t index : {17, 19, 26, 28}) {
        SCOPED_TRACE(index);
        const Part& box = world.parts[static_cast<std::size_t>(index)];
        const Storage* storage = world.findStorageOfPart(box.id);
        ASSERT_NE(storage, nullptr);
        EXPECT_EQ(storage->yaw, box.yaw);
        // The difference of the corners is the inner size, so this holds wherever the compartment
        // sits.
        test::expectNear(storage->maxCorner - storage->minCorner, Vec3{0.375, 0.5, 1.2}, 1e-6);
    }
    // Storages are kept in building order, and the first one belongs to a compartment that is
    // turned by half a circle.
    EXPECT_EQ(world.storages[0].yaw, pi);
}

TEST(SpawnPrefabBuses, ConditionIsClampedForTheirOwnPartsOnly)
{
    struct Case {
        float condition;
        float expected;
    };
    // Two buses with four conditions each, so eight pairs of Worlds.
    for (const bool reference : {false, true}) {
        for (const Case c : {Case{0.0f, 1.0f}, Case{-5.0f, 1.0f}, Case{150.0f, 100.0f}, Case{42.5f, 42.5f}}) {
            SCOPED_TRACE(std::string(reference ? "reference " : "compact ") + std::to_string(c.condition));
            World world;
            if (reference) {
                world.spawnReferenceBus(0.0f, c.condition, {});
            } else {
                world.spawnCompactBus(0.0f, c.condition, {});
            }
            // The same bus at condition 100. Fittings that come out alike in both Worlds do not
            // depend on the requested condition. The comparison goes by index, so both must list
            // their parts in the same order.
            World fresh;
            if (reference) {
                fresh.spawnReferenceBus(0.0f, 100.0f, {});
            } else {
                fresh.spawnCompactBus(0.0f, 100.0f, {});
            }
            ASSERT_EQ(world.parts.size(), fresh.parts.size());
            for (std::size_t i = 0; i < world.parts.size(); ++i) {
                const Part& part = world.parts[i];
                SCOPED_TRACE(part.kind);
                // Asked first because isFactoryFitting does not include the filler, which would
                // otherwise be expected to have the clamped condition. It is 100 whatever was
                // requested.
                if (part.kind == kindValue(PartKind::RemoteFuelFiller)) {
                    EXPECT_EQ(part.condition, 100.0f);
                } else if (isFactoryFitting(part.kind)) {
                    EXPECT_EQ(part.condition, fresh.parts[i].condition);
                } else {
                    EXPECT_EQ(part.condition, c.expected);
                }
            }
            for (const Storage& storage : world.storages) {
                // A storage keeps a condition of its own, which has to follow the clamped value as
                // well.
                EXPECT_EQ(storage.condition, c.expected);
            }
        }
    }
}

// The anchors of the frame account for 71 parts and the kinds listed further down for the other 9,
// which makes the 80.
TEST(SpawnReferenceBus, EightyPartsOnTheirAnchors)
{
    World world;
    world.nextAssemblyId = 7;
    const int32_t firstId = world.nextPartId;
    const int32_t build = world.spawnReferenceBus(-1.0f, 100.0f, {3.0, 0.0, 4.0});
    EXPECT_EQ(build, 7);
    const Assembly* bus = world.findAssembly(build);
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->yaw, -1.0f);
    EXPECT_TRUE(bus->parkingBrake.applied);
    ASSERT_EQ(world.parts.size(), 80u);
    EXPECT_EQ(world.mechanicalLinks.size(), 4u);
    const Part& frame = world.parts[0];
    EXPECT_EQ(frame.id, firstId);
    EXPECT_EQ(frame.kind, kindValue(PartKind::ReferenceBusFrame));
    EXPECT_EQ(frame.position, (Vec3{0.0, 0.4930588235294118, 0.0}));

    // Every anchor of the frame holds exactly one part of its kind, turned and sized as
    // the anchor says.
    const std::vector<BodyAnchor> anchors = vehicleBodyAnchors(frame);
    ASSERT_EQ(anchors.size(), 71u);
    // Marks the parts claimed by an anchor, so that the remainder can be listed afterwards.
    std::vector<bool> used(world.parts.size(), false);
    for (const BodyAnchor& anchor : anchors) {
        SCOPED_TRACE(std::string(anchor.name) + " " + std::to_string(anchor.kind));
        // Anchors are relative to the frame, so its height is added. The rounded 0.493059 is about
        // 1.8e-7 above the exact height checked earlier, well inside the 2e-6 used for matching.
        const Vec3 at = anchor.position + Vec3{0.0, 0.493059, 0.0};
        int32_t matches = 0;
        for (std::size_t i = 0; i < world.parts.size(); ++i) {
            const Part& part = world.parts[i];
            // The kind must match as well as the place, so a different part close to the anchor is
            // not counted.
            if (part.kind == anchor.kind && length(part.position - at) < 2e-6) {
                ++matches;
                used[i] = true;
                EXPECT_EQ(part.yaw, anchor.yaw);
                test::expectNear(partSize(part), anchor.size, 1e-6);
                // An anchored part must hang on some other part; 0 means no parent, as with the
                // frame itself.
                EXPECT_NE(part.parentPartId, 0);
            }
        }
        // Zero would mean an anchor left empty, and two a part built twice in the same place.
        EXPECT_EQ(matches, 1);
    }
    // Off the anchor list: the frame, steering, four wheels, dome light and gauges.
    std::vector<int32_t> unanchored;
    for (std::size_t i = 0; i < used.size(); ++i) {
        if (!used[i]) {
            unanchored.push_back(world.parts[i].kind);
        }
    }
    // Sorted so that only the kinds and their number matter, not the order of building.
    std::sort(unanchored.begin(), unanchored.end());
    EXPECT_EQ(unanchored, (std::vector<int32_t>{11, 12, 12, 12, 12, 18, 43, 44, 79}));

    // The compartment doors hang on the compartment beside them.
    for (const Part& door : world.parts) {
        if (door.kind != kindValue(PartKind::BusCompartmentDoor)) {
            continue;
        }
        const Part* box = world.findPart(door.parentPartId);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->kind, kindValue(PartKind::BusSkirtCompartment));
        // Beside each other means the same z and the same sign of x, so a door paired with the
        // compartment across the bus would fail.
        EXPECT_NEAR(box->position.z, door.position.z, 1e-9);
        EXPECT_EQ(box->position.x < 0.0, door.position.x < 0.0);
    }
    EXPECT_EQ(world.storages.size(), 4u);
    const Part* entry = firstOfKind(world, PartKind::BusEntryDoor);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isOpen());
    EXPECT_EQ(entry->openAnimation, -1.0f);

    const Part* tank = firstOfKind(world, PartKind::FuelTank);
    ASSERT_NE(tank, nullptr);
    EXPECT_FLOAT_EQ(tank->contents.diesel, 227.1f);
    EXPECT_EQ(tank->attachPoint, tank->position);
    EXPECT_TRUE(isValidMixture(tank->contents, partLiquidCapacity(*tank)));
    ASSERT_EQ(world.fuelLines.size(), 1u);
    // Fatal, because a missing line or a shorter route would make the checks below meaningless.
    ASSERT_EQ(world.fuelLines[0].route.size(), 3u);
    EXPECT_EQ(world.fuelLines[0].tankPart, tank->id);
    for (const HosePoint& point : world.fuelLines[0].route) {
        // The points are offsets from the frame, at the same height as the first support of the
        // fill hose checked below.
        EXPECT_EQ(point.partId, frame.id);
        EXPECT_NEAR(point.offset.y, 0.343059, 1e-6);
    }
    EXPECT_TRUE(world.isFuelLineValid(world.fuelLines[0]));

    // The filler is fitted after the other parts, so it is the last in the list; the refit test
    // relies on this too.
    const Part& filler = world.parts.back();
    EXPECT_EQ(filler.kind, kindValue(PartKind::RemoteFuelFiller));
    EXPECT_EQ(filler.condition, 100.0f);
    ASSERT_EQ(world.fillHoses.size(), 1u);
    EXPECT_EQ(world.fillHoses[0].fillerPart, filler.id);
    EXPECT_EQ(world.fillHoses[0].tankPart, tank->id);
    EXPECT_TRUE(world.isFillHoseValid(world.fillHoses[0]));
    EXPECT_NEAR(world.fillHoses[0].supports[0].offset.y, 0.343059, 1e-6);
    std::string message;
    // The message is printed on failure, so the log says which rule a hose broke.
    EXPECT_TRUE(world.validateFuelHoses(message)) << message;
}

TEST(FitRemoteFuelFiller, FitsOnceOnAReferenceBusAndOtherwiseChangesNothing)
{
    // Refitted to a bus whose filler was taken off: the next part id, a working hose.
    int32_t build = 0;
    World world = referenceBusWithoutFiller(build);
    // Taken after the old filler was removed. Erasing a part does not give its id back, so the new
    // filler gets the next unused one.
    const int32_t next = world.nextPartId;
    const int32_t filler = world.fitRemoteFuelFiller(build);
    EXPECT_EQ(filler, next);
    ASSERT_EQ(world.fillHoses.size(), 1u);
    EXPECT_EQ(world.fillHoses[0].fillerPart, filler);
    EXPECT_EQ(world.findPart(filler)->yaw, -pi / 2.0f);

    // make writes the id of the build to ask for through its reference, and expected gets the
    // World as it was before the call. Both are plain function pointers, so the lambdas in the
    // table cannot capture anything.
    struct Case {
        const char* name;
        World (*make)(int32_t& build);
        int32_t (*expected)(const World& world);
    };
    const Case cases[] = {
        {"a second call returns the first filler",
         [](int32_t& b) {
             World w;
             b = w.spawnReferenceBus(0.0f, 100.0f, {});
             return w;
         },
         [](const World& w) { return w.parts.back().id; }},
        {"a compact bus has no frame for one",
         [](int32_t& b) {
             World w;
             b = w.spawnCompactBus(0.0f, 100.0f, {});
             return w;
         },
         [](const World&) { return 0; }},
        {"no build of that id",
         [](int32_t& b) {
             World w;
             w.spawnReferenceBus(0.0f, 100.0f, {});
             // A bus that could take the call exists, but the id asked for is not its own, so the
             // answer must be 0 and not that bus's filler.
             b = 99;
             return w;
         },
         [](const World&) { return 0; }},
        {"the hose is refused",
         [](int32_t& b) {
             // Starts without a filler, so the call gets past the check for an existing one and
             // fails at the hose.
             World w = referenceBusWithoutFiller(b);
             // Fills the list of hoses up to its limit with entries that name no real part, which
             // leaves no room for another.
             w.fillHoses.assign(maxFillHoses, FillHose{-1, -1, {}});
             return w;
         },
         [](const World&) { return 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t id = 0;
        World w = c.make(id);
        // The whole World is copied, so a part or hose left behind by a refused call shows up as a
        // difference.
        const World before = w;
        const int32_t next = w.nextPartId;
        EXPECT_EQ(w.fitRemoteFuelFiller(id), c.expected(before));
        EXPECT_TRUE(w == before);
        // Checked by itself so that a refused fitting is seen not to use up a part id.
        EXPECT_EQ(w.nextPartId, next);
    }
}

TEST(SpawnPrefabVehicles, OldSavesTurnTheirBallHitchesBackFromCouplers)
{
    // Older revisions stored the rear ball hitch of the trailer and compact bus as a
    // coupler; the load fix-up must recognise the prefab's own hitch.
    for (const bool bus : {false, true}) {
        SCOPED_TRACE(bus ? "compact bus" : "trailer");
        World world;
        if (bus) {
            world.spawnCompactBus(0.3f, 100.0f, {});
        } else {
            world.spawnUtilityTrailer(0.3f, 100.0f, {});
        }
        // One copy is put into the old form and the other kept as the goal.
        World legacy = world;
        Part* hitch = nullptr;
        for (Part& part : legacy.parts) {
            // The search does not stop at the first match, so with several ball hitches the last
            // would be changed; these prefabs are expected to have one.
            if (part.kind == kindValue(PartKind::BallHitch)) {
                hitch = &part;
            }
        }
        ASSERT_NE(hitch, nullptr);
        // Only the kind is altered. Position, yaw and parent stay as built, and they are what is
        // left to tell this hitch from a real coupler.
        hitch->kind = kindValue(PartKind::TrailerCoupler);
        legacy.fixLegacyCouplerLinks();
        // Equality of the whole World asks for two things: the kind is restored, and the fix-up
        // changes nothing else on the vehicle.
        EXPECT_TRUE(legacy == world);
    }
}

}  // namespace
}  // namespace korvale
