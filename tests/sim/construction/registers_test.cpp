/*
 * Checks the search of a register prop, the rules that furniture records must meet, and the text
 * section that saves them. A first search creates a storage container and records its id under the
 * register's prop id; later searches return that id. The validation tests break one thing at a
 * time in a world that first passes. The section tests read text into a world and expect a refused
 * read to leave it as it was.
 */
#include "sim/construction/registers.h"

#include <clocale>
#include <cstdint>
#include <functional>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "save/number_text.h"
#include "sim/construction/gardening_section.h"
#include "sim/construction/part_kind.h"
#include "tests/support/furniture_worlds.h"
#include "tests/support/prop_worlds.h"
#include "tests/support/records.h"
#include "world/building_layout.h"
#include "world/world.h"

namespace korvale {
namespace {

// The first seed whose XOR with the register's id leaves the wanted remainder of 30:
// the supplies depend only on k AND 1, k mod 3 and k mod 5.
uint32_t seedForRemainder(uint64_t propId, uint64_t remainder)
{
    for (uint32_t seed = 0;; ++seed) {
        // Counting the seed up runs the low 32 bits of the XOR through every value, so the loop
        // ends for a remainder below 30. With 30 or more it would never return.
        if (((propId ^ seed) % 30u) == remainder) {
            return seed;
        }
    }
}

int32_t countOf(const InventoryGrid& grid, int32_t kind)
{
    int32_t count = 0;
    for (const InventoryEntry& entry : grid.entries) {
        count += entry.item.kind == kind ? entry.item.count : 0;
    }
    return count;
}

const Storage* storageById(const World& world, int32_t id)
{
    for (const Storage& storage : world.storages) {
        if (storage.id == id) {
            return &storage;
        }
    }
    return nullptr;
}

TEST(RegistersTest, ASecondSearchOpensTheSameContainer)
{
    World world = besidePropWorld(fuelStationRegisterId);
    std::string message;
    const int32_t first = world.searchRegister(fuelStationRegisterId, message);
    ASSERT_GT(first, 0) << message;
    EXPECT_EQ(world.searchedRegisters.at(fuelStationRegisterId), first);
    const Storage* container = storageById(world, first);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->parentPartId, 0);
    EXPECT_EQ(container->contents.cellCount, 6);
    EXPECT_DOUBLE_EQ(container->maxCorner.x - container->minCorner.x, 0.5);
    const World before = world;
    EXPECT_EQ(world.searchRegister(fuelStationRegisterId, message), first);
    EXPECT_EQ(message, "");
    EXPECT_TRUE(world == before);
    EXPECT_TRUE(world.validateFurniture(message)) << message;
}

TEST(RegistersTest, SuppliesFollowTheIdAndSeed)
{
    // The expected counts follow the remainder: jerky is 2 when it is odd and 1 when even, a
    // bottle comes with multiples of 3 and hardware with multiples of 5. So 5 gives 2 jerky, no
    // bottle and one hardware, and 2 gives a single jerky.
    struct Case {
        uint64_t remainder;  // of the XOR, mod 30
        int32_t jerky;
        int32_t bottles;
        int32_t hardware;
    };
    // With a bottle already in the six cells the 2 x 2 hardware finds no room: seven
    // cells of supplies never fit, so remainder 15 ends without it.
    for (const Case& c : {Case{15, 2, 1, 0}, Case{2, 1, 0, 0}, Case{5, 2, 0, 1}, Case{3, 2, 1, 0}}) {
        SCOPED_TRACE(c.remainder);
        World world = besidePropWorld(fuelStationRegisterId);
        world.seed = seedForRemainder(fuelStationRegisterId, c.remainder);
        std::string message;
        const int32_t id = world.searchRegister(fuelStationRegisterId, message);
        ASSERT_GT(id, 0) << message;
        const InventoryGrid& grid = storageById(world, id)->contents;
        EXPECT_EQ(countOf(grid, 72), c.jerky);
        EXPECT_EQ(countOf(grid, 51), c.bottles);
        EXPECT_EQ(countOf(grid, 3), c.hardware);
    }
}

TEST(RegistersTest, SearchRefusalsChangeNothing)
{
    struct Case {
        const char* name;
        uint64_t propId;
        std::function<void(World&)> arrange;
        const char* sentence;
    };
    const std::vector<Case> cases{
        {"not a register", fuelStationTableId, [](World&) {}, "That register is out of reach."},
        {"too far", fuelStationRegisterId, [](World& w) { w.playerPosition.x += 5.5; },
         "That register is out of reach."},
        {"seated", fuelStationRegisterId, [](World& w) { w.inPassengerSeat = true; },
         "That register is out of reach."},
        {"ids spent", fuelStationRegisterId, [](World& w) { w.nextStorageId = maxIdCounter; },
         "Storage limit reached."},
        {"container deleted", fuelStationRegisterId,
         [](World& w) {
             std::string m;
             ASSERT_GT(w.searchRegister(fuelStationRegisterId, m), 0) << m;
             // The container goes but searchedRegisters keeps its id, so the next search has to
             // report the loss and not create and fill a second container.
             w.storages.pop_back();
         },
         "Register storage is missing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = besidePropWorld(fuelStationRegisterId);
        c.arrange(world);
        // Taken after arrange, so that the comparison covers just what the refused search did.
        const World before = world;
        std::string message;
        EXPECT_EQ(world.searchRegister(c.propId, message), 0);
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(FurnitureValidationTest, EachFaultHasItsSentence)
{
    using namespace furnished;
    struct Case {
        const char* name;
        std::function<void(World&)> arrange;
        const char* sentence;
    };
    // NAN compares false against both bounds, so a plain below-or-above test would let it through.
    // Two registers may not share one container, and that container may not hang on a part.
    const std::vector<Case> cases{
        {"negative claimed bed", [](World& w) { w.claimedBed = -1; }, "Invalid bed identity."},
        {"sleeping below -1", [](World& w) { w.sleepingBed = -2; }, "Invalid bed identity."},
        {"more gardens than parts",
         [](World& w) {
             // Ten gardens outnumber the parts, so some of these ids belong to no part. The count
             // sentence is still the one expected, which means the count is checked before the
             // references.
             for (int32_t id = 1; id <= 10; ++id) {
                 w.gardens[id] = GardenState{};
             }
         },
         "Invalid furniture state count."},
        {"garden of a plank", [](World& w) { w.gardens[plank] = GardenState{}; },
         "Garden refers to a missing planter or collector."},
        {"garden of nothing", [](World& w) { w.gardens[42] = GardenState{}; },
         "Garden refers to a missing planter or collector."},
        {"water 1.3", [](World& w) { w.gardens[planter].water = 1.3f; }, "Invalid garden growth or water."},
        {"growth above a year", [](World& w) { w.gardens[planter].growth = 365.5f; },
         "Invalid garden growth or water."},
        {"dew not finite", [](World& w) { w.gardens[collector].dew = NAN; }, "Invalid garden growth or water."},
        {"tomato -0.7", [](World& w) { w.gardens[planter].tomatoGrowth[3] = -0.7f; },
         "Invalid individual tomato growth."},
        {"not a prop id", [](World& w) { w.searchedRegisters = {{(uint64_t{1} << 60) | 5u, registerChest}}; },
         "Invalid searched container identity."},
        {"container id 0", [](World& w) { w.searchedRegisters[registerProp] = 0; },
         "Invalid searched container identity."},
        {"container shared", [](World& w) { w.searchedRegisters[registerProp + 1] = registerChest; },
         "Invalid searched container identity."},
        {"container gone", [](World& w) { w.searchedRegisters[registerProp] = 999; },
         "Searched register inventory is missing."},
        {"container attached",
         [](World& w) {
             for (Storage& s : w.storages) {
                 if (s.id == registerChest) {
                     s.parentPartId = plank;
                 }
             }
         },
         "Static register storage changed attachment."},
    };
    std::string message;
    World valid = furnishedWorld();
    // The base world holds a default garden for planter and collector and has to pass first, so
    // that a refusal comes from the one change a case makes.
    valid.gardens[planter] = GardenState{};
    valid.gardens[collector] = GardenState{};
    ASSERT_TRUE(valid.validateFurniture(message)) << message;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = valid;
        c.arrange(world);
        EXPECT_FALSE(world.validateFurniture(message));
        EXPECT_EQ(message, c.sentence);
    }
}

World gardenedWorld()
{
    using namespace furnished;
    World world = furnishedWorld();
    world.parts.push_back(test::partOf(10, kindValue(PartKind::PottedTomatoPlant), 0, {20.0, 2.0, 0.0}));
    world.nextPartId = 11;
    GardenState first;
    // Values such as 3.1415927f, -0.30000001f and 1e-7f need many digits or an exponent, so a
    // writer that rounds them would fail the equality after reading.
    first.growth = 3.1415927f;
    first.water = 0.1f;
    first.tomatoGrowth = {0.8f, 0.7f, 0.1f, -0.2f, -0.30000001f, -0.6f};
    world.gardens[planter] = first;
    GardenState second;
    second.growth = 1e-7f;
    second.water = 1.25f;
    world.gardens[10] = second;
    GardenState dew;
    dew.dew = 0.33333334f;
    world.gardens[collector] = dew;
    world.claimedBed = bedroll;
    world.sleepingBed = bedroll;
    return world;
}

std::string writtenSection(const World& world)
{
    detail::WorldTextOutput out;
    // Seventeen significant digits let any double read back unchanged, which covers single
    // precision too. Set it before writing.
    out.precision(17);
    writeGardeningSection(out, world);
    return out.str();
}

// Reads a section text (after its keyword) into a copy of the target.
bool readSection(const std::string& text, World& target, std::string& message)
{
    detail::WorldTextInput in(text.data(), text.size());
    return readGardeningSection(in, target, message);
}

TEST(GardeningSectionTest, RoundTripKeepsEveryRecordInIdOrder)
{
    const World world = gardenedWorld();
    const std::string text = writtenSection(world);
    // The header reads version 2, three gardens, one searched register, claimed bed 7, sleeping
    // bed 7. Searching backwards from position 0 can match only at the start, so this is a prefix
    // test.
    ASSERT_EQ(text.rfind("gardening 2 3 1 7 7\n", 0), 0u) << text;
    World loaded = world;
    // Emptying the copy first means that equality can come only from what the section restores.
    // The values 0 and -1 stand for no claimed and no sleeping bed.
    loaded.gardens.clear();
    loaded.searchedRegisters.clear();
    loaded.claimedBed = 0;
    loaded.sleepingBed = -1;
    std::string message;
    ASSERT_TRUE(readSection(text.substr(std::string("gardening").size()), loaded, message)) << message;
    EXPECT_TRUE(loaded == world);
}

TEST(GardeningSectionTest, RoundTripIgnoresTheProcessLocale)
{
    const std::locale previous = std::locale();
    try {
        // An unknown name throws in the locale constructor, before the global locale is touched,
        // so the skip has nothing to restore.
        std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    // German number formatting uses a decimal comma, so code that followed the locale would write
    // 3,1415927 or stop reading at the point.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const World world = gardenedWorld();
    const std::string text = writtenSection(world);
    World loaded = world;
    loaded.gardens.clear();
    std::string message;
    const bool read = readSection(text.substr(std::string("gardening").size()), loaded, message);
    // Both locales go back before the assertions, because a failed ASSERT_TRUE returns at once and
    // would leave the German locale to later tests.
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(read) << message;
    EXPECT_TRUE(loaded == world);
}

TEST(GardeningSectionTest, VersionOneHasNoBeds)
{
    World world = furnishedWorld();
    world.bedSet = true;
    world.claimedBed = 7;
    world.sleepingBed = 7;
    std::string message;
    // A version 1 header has only the version, garden count and register count. The garden row
    // holds id 2, growth 1, water 0.5, dew 0 and six tomato growths; the register row maps prop id
    // 2^61 + 5 to container 112.
    ASSERT_TRUE(readSection(" 1 1 1\n2 1 0.5 0 0 -0.12 -0.24 -0.36 -0.48 -0.6\n2305843009213693957 112\n", world,
                            message))
        << message;
    // Beds absent from the text are reset to their empty values instead of keeping the 7s, while
    // the reader leaves bedSet as it was.
    EXPECT_EQ(world.claimedBed, 0);
    EXPECT_EQ(world.sleepingBed, -1);
    EXPECT_TRUE(world.bedSet);
    EXPECT_EQ(world.gardens.at(furnished::planter).growth, 1.0f);
    EXPECT_EQ(world.searchedRegisters.at(furnished::registerProp), furnished::registerChest);
}

TEST(GardeningSectionTest, ReaderRefusalsLeaveTheFurnitureAlone)
{
    struct Case {
        const char* text;
        const char* sentence;
    };
    // Failures come in stages: header limits, bed fields, garden rows, register rows. The last two
    // texts parse in full and are refused with the same sentences that validateFurniture gives.
    const Case cases[] = {
        {" 3 0 0 0 -1\n", "Unsupported or invalid gardening state."},
        {" 2 10001 0 0 -1\n", "Unsupported or invalid gardening state."},
        {" 2 0 2049 0 -1\n", "Unsupported or invalid gardening state."},
        {" 2 0 -1 0 -1\n", "Unsupported or invalid gardening state."},
        {" 2 0 0\n", "Invalid bed state."},
        {" 2 0 0 -1 -1\n", "Invalid bed state."},
        {" 2 0 0 0 -2\n", "Invalid bed state."},
        {" 2 1 0 0 -1\n2 1 0.5\n", "Incomplete gardening state."},
        {" 2 1 0 0 -1\n2 1 0.5 0 0 0 0\n", "Incomplete individual fruit state."},
        {" 2 2 0 0 -1\n2 1 0.5 0 0 0 0 0 0 0\n2 1 0.5 0 0 0 0 0 0 0\n", "Duplicate garden identity."},
        {" 2 0 1 0 -1\n2305843009213693957\n", "Invalid searched register state."},
        {" 2 0 2 0 -1\n2305843009213693957 112\n2305843009213693957 112\n", "Invalid searched register state."},
        {" 2 1 0 0 -1\n2 1 1.3 0 0 0 0 0 0 0\n", "Invalid garden growth or water."},
        {" 2 0 1 0 -1\n2305843009213693957 5\n", "Searched register inventory is missing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        World world = furnishedWorld();
        // The headers below carry at most 0 as the claimed bed, so a reader that stored it before
        // failing would show up against this 7.
        world.claimedBed = 7;
        const World before = world;
        std::string message;
        EXPECT_FALSE(readSection(c.text, world, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

}  // namespace
}  // namespace korvale
