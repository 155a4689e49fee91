/*
 * Checks that a timber house follows from a variant and a site id alone: which parts are kept, how
 * worn they are and which light tubes are missing. The first tests pin the draws and the build
 * order, the next place houses directly with placeTimberHouse, and the later ones go through
 * stepTimberHouses, which builds near the player and records a key in removedResources. Previews
 * are compared with the parts that really get built. Many refusals are checked by copying the
 * world and comparing the whole copy afterwards, so that copy has to be taken after the test's own
 * setup.
 */
#include "sim/construction/timber_house_sites.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/timber_house_layout.h"
#include "tests/support/house_worlds.h"
#include "tests/support/vec_checks.h"
#include "world/random.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {
namespace {

// Kept as a float because the facing test compares with exact equality, so the expected angle must
// be rounded like the computed one.
constexpr float halfPi = 1.5707964f;

World flatWorld()
{
    World world;
    world.seed = 1977;
    world.generation = 4;
    world.contentRevision = 8;
    return world;
}

// The result keeps the order of world.parts, which lets callers match the k-th part with the k-th
// build step. The pointers lead into that vector, so they go stale once parts are added or
// removed.
std::vector<const Part*> partsOfBuild(const World& world, int32_t buildId)
{
    std::vector<const Part*> found;
    for (const Part& part : world.parts) {
        if (part.assemblyId == buildId) {
            found.push_back(&part);
        }
    }
    return found;
}

// Looks at the entry index alone; which parent the step hangs from does not matter here.
bool hasEntry(const std::vector<TimberHouseBuildStep>& order, int32_t index)
{
    return std::any_of(order.begin(), order.end(), [&](const TimberHouseBuildStep& s) { return s.entryIndex == index; });
}

// Turns a part name into its position in the house list, the number that build steps carry. An
// unknown name gives -1, which is no list position, so a later check that the part is present
// fails.
int32_t entryNamed(const std::string& name)
{
    const std::vector<TimberHousePart>& list = timberHouseParts();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Both records turn the unit axes the same way (angles may differ at gimbal lock).
void expectSameOrientation(const Part& actual, const Part& expected)
{
    // One axis would not be enough, because a spin about that axis leaves it where it was.
    // Comparing turned axes also accepts different yaw, pitch and roll values that describe the
    // same attitude.
    for (const Vec3& axis : {Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, Vec3{0.0, 0.0, 1.0}}) {
        test::expectNear(rotateYawPitchRoll(actual.yaw, actual.pitch, actual.roll, axis),
                         rotateYawPitchRoll(expected.yaw, expected.pitch, expected.roll, axis), 1e-4);
    }
}

TEST(TimberHouseSiteDraws, GoldenVariantsFacingsAndKeys)
{
    struct Case { uint32_t seed; uint64_t id; uint32_t variant; int quarterTurns; uint64_t key; };
    // Fixed results for fixed input. A change to the draws would give existing worlds other
    // houses, and a change to the key would make built sites look unbuilt. The two rows with seed
    // 42 and neighbouring ids show that the id alone can change the variant.
    const Case cases[] = {
        {1977, 0x10200006ffffd180ULL, 2, 1, 0xeca48a2d1ae32d01ULL},
        {42, 0x101ffffcffffb180ULL, 1, 1, 0xef5fec89d03fe329ULL},
        {42, 0x101fffff00001180ULL, 2, 2, 0xeee84a783eeb8d04ULL},
        {42, 0x101fffff00003180ULL, 1, 2, 0xee085e27cf62485eULL},
        {7, 1, 0, 0, 0xe692161d100b05e5ULL},
        {123456789, 0xdeadbeefULL, 1, 2, 0xee062702ec929eeaULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seed << " " << std::hex << c.id);
        EXPECT_EQ(timberHouseVariant(c.seed, c.id), c.variant);
        // Exact comparison of a whole number of quarter turns: 2 turns must give 2 * 1.5707964 as
        // a float, with no drift allowed.
        EXPECT_EQ(timberHouseFacing(c.seed, c.id), static_cast<float>(c.quarterTurns) * halfPi);
        // The key is made from the site id without the seed.
        EXPECT_EQ(timberHouseBuiltKey(c.id), c.key);
    }
}

TEST(TimberHouseBuildOrder, IntactHouseIsTheWholeList)
{
    // Variant 0 drops nothing, so the steps must be the list itself, in list order and with the
    // parents the list names. The intact house test relies on this when it pairs parts with list
    // entries by index.
    const std::vector<TimberHouseBuildStep> order = timberHouseBuildOrder(0, 12345);
    const std::vector<TimberHousePart>& list = timberHouseParts();
    ASSERT_EQ(order.size(), list.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i], (TimberHouseBuildStep{static_cast<int32_t>(i), list[i].parentIndex}));
    }
    EXPECT_TRUE(timberHouseBuildOrder(3, 12345).empty());
}

TEST(TimberHouseBuildOrder, DamagedVariantsWalkFromTheFloorThroughKeptParts)
{
    const std::vector<TimberHousePart>& list = timberHouseParts();
    const std::vector<std::vector<int32_t>>& contacts = timberHouseContacts();
    const int32_t roof1 = entryNamed("roof-1");
    // Both damaged variants run through the same 300 ids. Smallest starts at the full list size
    // and largest at zero, so the first house sets both.
    for (uint32_t variant : {1u, 2u}) {
        std::size_t smallest = list.size(), largest = 0;
        for (uint64_t n = 0; n < 300; ++n) {
            // Hashing the counter scatters the ids, and setting bit 60 keeps them from being zero.
            const uint64_t siteId = mix64(n) | (uint64_t{1} << 60);
            SCOPED_TRACE(testing::Message() << "variant " << variant << " site " << std::hex << siteId);
            const std::vector<TimberHouseBuildStep> order = timberHouseBuildOrder(variant, siteId);
            ASSERT_FALSE(order.empty());
            // Entry 0 is the floor, the root of the walk, and -1 marks that it has no parent.
            EXPECT_EQ(order[0], (TimberHouseBuildStep{0, -1}));
            // Holds what has been placed so far, starting with the floor. It serves two checks at
            // once: insert reports a repeated entry, and count shows whether the parent came
            // earlier.
            std::set<int32_t> placed{0};
            for (std::size_t k = 1; k < order.size(); ++k) {
                const TimberHouseBuildStep& step = order[k];
                EXPECT_TRUE(placed.insert(step.entryIndex).second) << "twice: " << step.entryIndex;
                EXPECT_TRUE(placed.count(step.parentIndex)) << "parent after child: " << step.entryIndex;
                const std::vector<int32_t>& touching = contacts[static_cast<std::size_t>(step.entryIndex)];
                // A damaged house may hang a part from another neighbour than the list's parent,
                // but the two must touch. The binary search needs the contact lists to be sorted
                // in ascending order.
                EXPECT_TRUE(std::binary_search(touching.begin(), touching.end(), step.parentIndex));
                const TimberHousePart& entry = list[static_cast<std::size_t>(step.entryIndex)];
                // Repeats the draw that decides whether an entry is lost, a number from 0 to 99
                // that depends on the site and the entry. For entry 10 it is mix64(siteId + 79190)
                // % 100; the sum may wrap, which is well defined for unsigned numbers.
                const uint64_t r = mix64(siteId + 7919u * static_cast<uint64_t>(step.entryIndex)) % 100u;
                // A kept part of this kind must have drawn at least 12 in variant 1 or 38 in
                // variant 2, so a draw of 20 survives the first and not the second. Feet are
                // exempt. The check runs one way: a part with a high draw can still be missing
                // because the walk found no kept neighbour to reach it through.
                if (entry.part.kind == kindValue(PartKind::WoodenMbk) && entry.name.rfind("foot-", 0) != 0) {
                    EXPECT_GE(r, variant == 1 ? 12u : 38u) << entry.name;
                }
                // In variant 1 the cladding draw is checked for the gable strips alone, with a
                // limit of 14. In variant 2 it covers all cladding, with a limit of 58. The rfind
                // call with position 0 tests for a prefix.
                if (entry.cladding && (variant == 2 || entry.name.rfind("gable-", 0) == 0)) {
                    EXPECT_GE(r, variant == 1 ? 14u : 58u) << entry.name;
                }
            }
            // The four feet survive whatever the site draws.
            for (const char* foot : {"foot--1--1", "foot--1-1", "foot-1--1", "foot-1-1"}) {
                EXPECT_TRUE(hasEntry(order, entryNamed(foot))) << foot;
            }
            if (variant == 2) {
                EXPECT_FALSE(hasEntry(order, roof1));
            }
            smallest = std::min(smallest, order.size());
            largest = std::max(largest, order.size());
        }
        // Real damage: some houses lose much more than others, none keeps everything.
        EXPECT_LT(smallest, largest);
        EXPECT_LT(largest, list.size());
    }
}

TEST(PlaceTimberHouse, RefusesAndChangesNothing)
{
    World flat = flatWorld();
    // A spread of at most 0.2 lies well under the flatness limit, so uneven ground cannot be the
    // reason for a refusal below.
    const PointOfInterest site = houseSiteOnSpread(flat, 0x1000000000000777ULL, 0.0f, 0.2f);
    const Vec3 at{site.x, site.y, site.z};
    const double nan = std::nan("");
    struct Case {
        const char* name;
        uint32_t variant;
        float yaw;
        Vec3 position;
        int32_t nextPartId;
        const char* sentence;
    };
    // The first four rows break an argument, the fifth lifts the house 5 m off the ground, and the
    // last two leave too few part ids. The row that fails at a gable strip matters most: 52
    // entries have an id before the refusal, yet none of them may remain in the world.
    const Case cases[] = {
        {"position not finite", 0, 0.0f, {nan, at.y, at.z}, 1, "Invalid timber house placement."},
        {"height not finite", 0, 0.0f, {at.x, INFINITY, at.z}, 1, "Invalid timber house placement."},
        {"yaw not finite", 0, NAN, at, 1, "Invalid timber house placement."},
        {"no such variant", 3, 0.0f, at, 1, "Invalid timber house placement."},
        {"hanging in the air", 0, 0.0f, at + Vec3{0.0, 5.0, 0.0}, 1, "Timber house needs ground support."},
        // 52 ids are left: the floor up to the last rafter and roof sheet, not the first gable strip.
        {"ids run out at a gable strip", 0, 0.0f, at, maxRecordId - 51,
         "Timber house gable--1--7: Part limit or invalid material."},
        {"ids run out at once", 1, 0.0f, at, maxRecordId + 1, "Timber house floor: Part limit or invalid material."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = flat;
        world.nextPartId = c.nextPartId;
        // Copied after nextPartId is set, so the case's own setup does not count as a change. The
        // comparison then also proves that no id was used up.
        const World before = world;
        // Starting with old text shows that the call really writes its message.
        std::string message = "stale";
        EXPECT_EQ(world.placeTimberHouse(c.variant, site.id, message, c.yaw, c.position), 0);
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(PlaceTimberHouse, IntactHouseStandsWhereItsPreviewShows)
{
    World world = flatWorld();
    // A site id whose own variant is 0, so that its preview is the intact house.
    uint64_t siteId = 0x1000000000000100ULL;
    // The preview takes its variant from the seed and the id, while placeTimberHouse is told the
    // variant. Searching for an id that draws 0 makes the two agree.
    while (timberHouseVariant(world.seed, siteId) != 0) {
        ++siteId;
    }
    const PointOfInterest site = houseSiteOnSpread(world, siteId, 0.0f, 0.2f);
    const float yaw = timberHouseFacing(world.seed, siteId);
    // Taken before placing, because a house in the way would empty the preview.
    const std::vector<Part> preview = timberHousePreviewParts(world, site);
    ASSERT_EQ(preview.size(), 88u);

    std::string message = "stale";
    // The preview turns the house by the site's own facing, so the same yaw has to be passed here
    // for the positions to match.
    const int32_t buildId = world.placeTimberHouse(0, siteId, message, yaw, Vec3{site.x, site.y, site.z});
    ASSERT_NE(buildId, 0) << message;
    EXPECT_EQ(message, "");
    const std::vector<const Part*> house = partsOfBuild(world, buildId);
    ASSERT_EQ(house.size(), 88u);
    EXPECT_EQ(world.parts.size(), 88u);
    const Assembly* build = world.assemblyById(buildId);
    ASSERT_NE(build, nullptr);
    EXPECT_FALSE(build->falling);
    // Index i means the same part in the house, the preview and the list, since the intact order
    // is the list order.
    for (std::size_t i = 0; i < house.size(); ++i) {
        const Part& part = *house[i];
        SCOPED_TRACE(timberHouseParts()[i].name);
        EXPECT_EQ(part.kind, preview[i].kind);
        // A placed part stores its position in the frame of its build, so it must be brought into
        // the world before it is compared with the preview.
        test::expectNear(world.partWorldPosition(part), preview[i].position, 1e-4);
        EXPECT_EQ(part.size, preview[i].size);
        EXPECT_EQ(part.condition, 100.0f);
        // The floor is the one part without a parent; the others hang from something.
        EXPECT_EQ(part.parentPartId == 0, i == 0);
        if (part.kind == kindValue(PartKind::FluorescentTroffer)) {
            EXPECT_EQ(part.flags, 0u);
            for (float tube : part.tubeCondition) {
                EXPECT_EQ(tube, 100.0f);
            }
        }
    }
    // The floor's top lies at the given height.
    EXPECT_NEAR(world.partWorldPosition(*house[0]).y + 0.0625, site.y, 1e-6);
}

TEST(PlaceTimberHouse, WornHouseKeepsItsFixturesWornWithSomeTubesMissing)
{
    const World flat = flatWorld();
    int housesWithFixtures = 0;
    // Tries up to 40 sites and stops after three that still have the fixtures at entries 83, 85
    // and 87.
    for (uint64_t n = 0; n < 40 && housesWithFixtures < 3; ++n) {
        const uint64_t siteId = mix64(n + 1000) | (uint64_t{1} << 60);
        const std::vector<TimberHouseBuildStep> order = timberHouseBuildOrder(1, siteId);
        // The walk drops a fixture whose hanger or panel is gone; look at houses that kept all.
        if (!hasEntry(order, 83) || !hasEntry(order, 85) || !hasEntry(order, 87)) {
            continue;
        }
        ++housesWithFixtures;
        SCOPED_TRACE(testing::Message() << std::hex << siteId);
        World world = flat;
        const PointOfInterest site = houseSiteOnSpread(world, siteId, 0.0f, 0.2f);
        std::string message;
        const int32_t buildId = world.placeTimberHouse(1, siteId, message, 0.0f, Vec3{site.x, site.y, site.z});
        ASSERT_NE(buildId, 0) << message;
        const std::vector<const Part*> house = partsOfBuild(world, buildId);
        // One part for each step, in step order. The loop below depends on it when it reads the
        // entry index from order[k] for house[k].
        ASSERT_EQ(house.size(), order.size());
        for (std::size_t k = 0; k < order.size(); ++k) {
            const Part& part = *house[k];
            const std::string& name = timberHouseParts()[static_cast<std::size_t>(order[k].entryIndex)].name;
            // Wear in variant 1 touches the lights and switches, which drop to 65. The structure
            // that is left stays at 100.
            if (part.kind == kindValue(PartKind::FluorescentTroffer) || part.kind == kindValue(PartKind::WallLightSwitch)) {
                EXPECT_EQ(part.condition, 65.0f) << name;
            } else {
                EXPECT_EQ(part.condition, 100.0f) << name;
            }
            if (part.kind == kindValue(PartKind::FluorescentTroffer)) {
                // Slot and entry both feed the draw, which removes a tube when it gives 0 out of 0
                // to 3. An entry index of 83 with slot 2 draws from siteId + 1079 + 2. Because
                // entries lie 13 apart and slots run to 3, no two tubes of a house share a draw. A
                // missing tube is -1, not 0.
                for (std::size_t slot = 0; slot < 4; ++slot) {
                    const bool empty =
                        mix64(siteId + 13u * static_cast<uint64_t>(order[k].entryIndex) + slot) % 4u == 0u;
                    EXPECT_EQ(part.tubeCondition[slot], empty ? -1.0f : 65.0f) << name << " slot " << slot;
                }
            }
        }
        for (const char* name : {"floor", "foot--1--1", "foot--1-1", "foot-1--1", "foot-1-1"}) {
            EXPECT_TRUE(hasEntry(order, entryNamed(name))) << name;
        }
    }
    // Without this the test would pass when no site qualified and nothing was checked.
    EXPECT_EQ(housesWithFixtures, 3);
}

TEST(TimberHousePreview, WornTroffersLackATubeOneTimeInFour)
{
    const World world = flatWorld();
    int slots = 0, empty = 0;
    // The loop ends by the number of tubes seen, not by the number of sites, so the share is
    // measured over at least 4000 slots.
    for (uint64_t n = 0; slots < 4000; ++n) {
        const uint64_t siteId = mix64(n + 5000) | (uint64_t{1} << 60);
        if (timberHouseVariant(world.seed, siteId) != 1) {
            continue;
        }
        // The preview needs no built house, so a hand-made site at the origin will do; the id is
        // what drives the tube draws.
        const PointOfInterest site{kindValue(SiteKind::TimberHouse), 0.0, 0.0, 0.0, siteId};
        for (const Part& part : timberHousePreviewParts(world, site)) {
            if (part.kind == kindValue(PartKind::FluorescentTroffer)) {
                EXPECT_EQ(part.flags, 0u);
                for (float tube : part.tubeCondition) {
                    ++slots;
                    empty += tube == -1.0f ? 1 : 0;
                    EXPECT_TRUE(tube == -1.0f || tube == 65.0f);
                }
            }
        }
    }
    // With 4000 slots, chance moves the share by about 0.007, so 0.02 is a wide margin. The ids
    // are fixed, so the result repeats from run to run.
    EXPECT_NEAR(static_cast<double>(empty) / slots, 0.25, 0.02);
}

TEST(TimberHouseSite, FlatnessDecidesWhetherItBuilds)
{
    World flat = flatWorld();
    struct Case { const char* name; float minSpread, maxSpread; bool builds; };
    // The two bands lie close on either side of the limit, which pins it between 0.295 and 0.305
    // m.
    const Case cases[] = {
        {"0.31 m", 0.305f, 0.315f, false},
        {"0.29 m", 0.285f, 0.295f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = flat;
        const PointOfInterest site = houseSiteOnSpread(world, 0x1000000000000555ULL, c.minSpread, c.maxSpread);
        // Copied after the site has been found, so that whatever the fixture did to the world is
        // not taken for a change made by the build.
        const World before = world;
        EXPECT_EQ(buildTimberHouseAtSite(world, site), c.builds);
        if (!c.builds) {
            EXPECT_TRUE(world == before);
            EXPECT_FALSE(world.isTimberHouseBuilt(site));
            continue;
        }
        EXPECT_TRUE(world.isTimberHouseBuilt(site));
        ASSERT_FALSE(world.parts.empty());
        // The floor is the first step of the build order, so it is the first part in the list.
        const Part& floor = world.parts.front();
        EXPECT_EQ(floor.kind, kindValue(PartKind::PlywoodPanel));
        const double floorTop = world.partWorldPosition(floor).y + 0.0625;
        // The floor lies 0.125 above the top of the ground at the site. With the ground top at
        // 10.0 the floor's centre is at 10.0625 and its upper face, half a thickness higher, at
        // 10.125.
        EXPECT_NEAR(floorTop, static_cast<double>(houseSiteTop(world, site.x, site.z)) + 0.125, 1e-5);
    }
}

TEST(TimberHouseSite, PartsWithinFourMetresKeepItSilent)
{
    const HouseSite fixture = houseSiteOfVariant(0);
    struct Case { const char* name; Vec3 offset; bool blocks; };
    // The limit applies to x and z separately, not to the straight distance: 3.9 m along both is
    // about 5.5 m away and still blocks. Height does not count, so a plank 50 m up blocks as well.
    const Case cases[] = {
        {"3.9 m off in x and z", {3.9, 0.0, -3.9}, true},
        {"on the site, far above", {0.0, 50.0, 0.0}, true},
        {"4.1 m off in x", {4.1, 0.0, 0.0}, false},
        {"4.1 m off in z", {-1.0, 0.0, -4.1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fixture.world;
        const PointOfInterest& site = fixture.site;
        addLoosePlanks(world, 1, Vec3{site.x, site.y, site.z} + c.offset);
        // The preview must vanish under the same condition that stops the build, or the player
        // would see a house that does not appear.
        EXPECT_EQ(timberHousePreviewParts(world, site).empty(), c.blocks);
        EXPECT_EQ(timberHousePreviewPoses(world, site).empty(), c.blocks);
        const World before = world;
        world.stepTimberHouses(Vec3{site.x, site.y, site.z});
        EXPECT_EQ(world.isTimberHouseBuilt(site), !c.blocks);
        if (c.blocks) {
            EXPECT_TRUE(world == before);
            // Once the part is gone the site builds.
            world.parts.clear();
            world.stepTimberHouses(Vec3{site.x, site.y, site.z});
            EXPECT_TRUE(world.isTimberHouseBuilt(site));
        }
    }
}

// Parts of builds and of the jeep count where they stand in the world, through their
// build's pose and through turned bearings, however far their frame's origin is.
TEST(TimberHouseSite, PartsCountWhereTheirFramesPutThem)
{
    const HouseSite fixture = houseSiteOfVariant(0);
    const Vec3 at{fixture.site.x, fixture.site.y, fixture.site.z};
    struct Case {
        const char* name;
        bool onJeep;
        Vec3 frameOffset;    // build or jeep origin from the site
        float frameYaw;
        bool viaBearing;     // the part hangs from a bearing at the frame origin, turned by pi
        Vec3 local;          // the part's stored position in its frame
        bool blocks;
        bool splitRun = false;  // a part of another frame lies between the bearing and the part
    };
    // Each row puts the part 3 m from the site, inside the 4 m limit, or at least 5 m away. For a
    // build 10 m off, a local x of -7 gives 10 - 7 = 3 and blocks, while -5 gives 5 and does not.
    // A quarter turn carries local +x to -z, so 7 lands at z = 10 - 7 = 3. A bearing turned by pi
    // flips the sign: 7 becomes -7, and again 10 - 7 = 3.
    const Case cases[] = {
        {"build 10 m off, part reaching back", false, {10.0, 0.0, 0.0}, 0.0f, false, {-7.0, 0.0, 0.0}, true},
        {"build 10 m off, part short of it", false, {10.0, 0.0, 0.0}, 0.0f, false, {-5.0, 0.0, 0.0}, false},
        {"turned build", false, {0.0, 0.0, 10.0}, halfPi, false, {7.0, 0.0, 0.0}, true},
        {"turned build, part away", false, {0.0, 0.0, 10.0}, halfPi, false, {-7.0, 0.0, 0.0}, false},
        {"bearing turns the part in", false, {10.0, 0.0, 0.0}, 0.0f, true, {7.0, 0.0, 0.0}, true},
        {"bearing turns the part out", false, {10.0, 0.0, 0.0}, 0.0f, true, {-7.0, 0.0, 0.0}, false},
        {"bearing further up the list", false, {10.0, 0.0, 0.0}, 0.0f, true, {7.0, 0.0, 0.0}, true, true},
        {"on the jeep", true, {12.0, 0.0, 0.0}, 0.0f, false, {-9.0, 1.0, 0.0}, true},
        {"on the jeep, away", true, {12.0, 0.0, 0.0}, 0.0f, false, {-3.0, 1.0, 0.0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fixture.world;
        // Other builds first, so that the frame under test is not the only one.
        addLoosePlanks(world, 5, at + Vec3{40.0, 0.0, 40.0});
        int32_t buildId = 0;
        std::string message;
        // A part on the jeep belongs to no build, so buildId stays 0 and the jeep's own pose is
        // the frame.
        if (c.onJeep) {
            world.jeepPosition = at + c.frameOffset;
            world.jeepYaw = c.frameYaw;
        } else {
            ASSERT_TRUE(createAssembly(world, buildId, message, at + c.frameOffset));
            world.findAssembly(buildId)->yaw = c.frameYaw;
            // A later build listed first: builds need not be in id order.
            int32_t farId = 0;
            ASSERT_TRUE(createAssembly(world, farId, message, at + Vec3{-60.0, 0.0, 0.0}));
            // Moves the newest build to the front, so its higher id now comes before the lower
            // ones. A lookup that assumes ascending ids or takes an index for an id would use the
            // wrong pose.
            std::rotate(world.assemblies.begin(), world.assemblies.end() - 1, world.assemblies.end());
            ASSERT_EQ(world.assemblies.front().id, farId);
        }
        Part part;
        part.kind = kindValue(PartKind::WeatheredPlank);
        part.onJeep = c.onJeep;
        part.assemblyId = buildId;
        part.position = c.local;
        if (c.viaBearing) {
            Part bearing;
            bearing.id = world.nextPartId++;
            bearing.kind = kindValue(PartKind::Bearing);
            bearing.assemblyId = buildId;
            bearing.turnAngle = 3.14159265f;
            world.parts.push_back(bearing);
            // The parent link is what brings the bearing's turn into the part's position; both are
            // stored in the same build.
            part.parentPartId = bearing.id;
            if (c.splitRun) {
                addLoosePlanks(world, 1, at + Vec3{-40.0, 0.0, 40.0});
            }
        }
        // Taken after the bearing's id, so the child follows its parent in the list and has the
        // higher id.
        part.id = world.nextPartId++;
        world.parts.push_back(part);
        EXPECT_EQ(timberHousePreviewParts(world, fixture.site).empty(), c.blocks);
        world.stepTimberHouses(at);
        EXPECT_EQ(world.isTimberHouseBuilt(fixture.site), !c.blocks);
    }
}

TEST(StepTimberHouses, LeavesRoomInThePartAndHistoryLists)
{
    const HouseSite fixture = houseSiteOfVariant(0);
    const Vec3 at{fixture.site.x, fixture.site.y, fixture.site.z};
    struct Case { const char* name; std::size_t parts; std::size_t removed; bool builds; };
    // The first pair brackets the part limit: 1960 + 88 = 2048 fits and 1961 + 88 = 2049 does not.
    // The second pair brackets the removed keys, where the house needs one entry for its own key:
    // 65,535 leaves room for it and 65,536 does not.
    const Case cases[] = {
        {"1960 parts: the house fills the list", 1960, 0, true},
        {"1961 parts", 1961, 0, false},
        {"65,535 removed keys", 0, 65535, true},
        {"65,536 removed keys", 0, 65536, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fixture.world;
        // The planks stand 300 m off, so they fill the list without blocking the site.
        addLoosePlanks(world, c.parts, at + Vec3{300.0, 0.0, 0.0});
        for (uint64_t k = 0; k < c.removed; ++k) {
            // The number k stays below bit 60, so the keys differ from one another and the set
            // grows by one with each insert.
            world.removedResources.insert((uint64_t{2} << 60) | k);
        }
        const World before = world;
        world.stepTimberHouses(at);
        EXPECT_EQ(world.isTimberHouseBuilt(fixture.site), c.builds);
        if (c.builds) {
            EXPECT_EQ(world.parts.size(), c.parts + 88);
        } else {
            EXPECT_TRUE(world == before);
        }
    }
}

TEST(StepTimberHouses, BuildsOnceAndTheRendererSeesThePreviewedHouse)
{
    for (uint32_t variant : {0u, 1u, 2u}) {
        SCOPED_TRACE(testing::Message() << "variant " << variant);
        HouseSite fixture = houseSiteOfVariant(variant);
        World& world = fixture.world;
        const PointOfInterest& site = fixture.site;
        const Vec3 at{site.x, site.y, site.z};
        const std::vector<Part> preview = timberHousePreviewParts(world, site);
        ASSERT_FALSE(preview.empty());
        // Before the house is built there are no real parts to pose, so both functions must agree.
        EXPECT_EQ(timberHousePreviewPoses(world, site), preview);

        // Out of reach: not built.
        World away = world;
        away.stepTimberHouses(at + Vec3{161.0, 0.0, 0.0});
        EXPECT_FALSE(away.isTimberHouseBuilt(site));

        // This is about 141 m away in a straight line and still within reach, while 161 m above is
        // not.
        world.stepTimberHouses(at + Vec3{100.0, 0.0, 100.0});
        ASSERT_TRUE(world.isTimberHouseBuilt(site));
        EXPECT_TRUE(world.removedResources.count(timberHouseBuiltKey(site.id)));
        // From here the two functions part ways: the preview ends once the site is built, and the
        // poses go on to show the house as it stands.
        EXPECT_TRUE(timberHousePreviewParts(world, site).empty());

        const std::vector<Part> posed = timberHousePreviewPoses(world, site);
        ASSERT_EQ(posed.size(), preview.size());
        for (std::size_t i = 0; i < posed.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(posed[i].kind, preview[i].kind);
            EXPECT_EQ(posed[i].size, preview[i].size);
            EXPECT_EQ(posed[i].condition, preview[i].condition);
            EXPECT_EQ(posed[i].tubeCondition, preview[i].tubeCondition);
            EXPECT_EQ(posed[i].flags, preview[i].flags);
            // Posed parts are given in world coordinates, so their links to build and parent are
            // cleared; otherwise the frame could be applied a second time. The id stays and tells
            // them from preview parts.
            EXPECT_EQ(posed[i].assemblyId, 0);
            EXPECT_EQ(posed[i].parentPartId, 0);
            EXPECT_NE(posed[i].id, 0);
            test::expectNear(posed[i].position, preview[i].position, 1e-4);
            expectSameOrientation(posed[i], preview[i]);
        }
        // In a variant 2 house the lights carry the tube values of a default part, so a fresh Part
        // serves as the reference.
        if (variant == 2) {
            const Part noTubes;
            for (const Part& part : posed) {
                if (part.kind == kindValue(PartKind::FluorescentTroffer)) {
                    EXPECT_EQ(part.tubeCondition, noTubes.tubeCondition);
                }
            }
            EXPECT_FALSE(hasEntry(timberHouseBuildOrder(2, site.id), entryNamed("roof-1")));
        }

        // Built once: stepping again changes nothing, and nor does taking the house apart.
        const World built = world;
        world.stepTimberHouses(at);
        EXPECT_TRUE(world == built);
        world.parts.clear();
        // Clears the house but leaves removedResources alone. The key there is what keeps the site
        // from building again.
        world.assemblies.clear();
        const World razed = world;
        world.stepTimberHouses(at);
        EXPECT_TRUE(world == razed);
        EXPECT_TRUE(timberHousePreviewParts(world, site).empty());
        EXPECT_TRUE(timberHousePreviewPoses(world, site).empty());
    }
}

TEST(TimberHousePreview, MovedHouseAndOtherSitesShowNothing)
{
    HouseSite fixture = houseSiteOfVariant(0);
    World& world = fixture.world;
    const PointOfInterest site = fixture.site;
    // Same place and id but another kind of site, so the kind alone must be enough to show
    // nothing.
    PointOfInterest otherKind = site;
    otherKind.kind = kindValue(SiteKind::LongCounterBuilding);
    EXPECT_TRUE(timberHousePreviewParts(world, otherKind).empty());
    EXPECT_TRUE(timberHousePreviewPoses(world, otherKind).empty());

    world.stepTimberHouses(Vec3{site.x, site.y, site.z});
    ASSERT_TRUE(world.isTimberHouseBuilt(site));
    // The build's origin lies on the site, so its x and z find it without knowing its id.
    const auto house = std::find_if(world.assemblies.begin(), world.assemblies.end(), [&](const Assembly& a) {
        return std::hypot(a.position.x - site.x, a.position.z - site.z) < 0.01;
    });
    ASSERT_NE(house, world.assemblies.end());
    // An index stays valid in the copies made below, where an iterator into world would not.
    const std::size_t houseIndex = static_cast<std::size_t>(house - world.assemblies.begin());
    const std::size_t houseParts = partsOfBuild(world, house->id).size();
    EXPECT_GT(houseParts, 40u);
    struct Case { const char* name; Vec3 shift; float yaw; bool shown; };
    // A whole turn leaves the house where it was, so yaw has to be compared modulo 2 pi. A slide
    // of 2 cm, a lift of 6 cm or a turn of 0.01 rad is enough to hide it.
    const Case cases[] = {
        {"unmoved", {}, 0.0f, true},
        {"a whole turn", {}, 6.2831855f, true},
        {"slid 2 cm", {0.02, 0.0, 0.0}, 0.0f, false},
        {"lifted 6 cm", {0.0, 0.06, 0.0}, 0.0f, false},
        {"turned a little", {}, 0.01f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World moved = world;
        Assembly& build = moved.assemblies[houseIndex];
        build.position = build.position + c.shift;
        build.yaw += c.yaw;
        // It is all or nothing: a moved house shows no parts at all, not just those still in
        // place.
        EXPECT_EQ(timberHousePreviewPoses(moved, site).size(), c.shown ? houseParts : 0u);
    }
}

}  // namespace
}  // namespace korvale
