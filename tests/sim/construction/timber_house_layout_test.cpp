/*
 * Pins down the fixed list of timber house parts, the function that appends entries to it, and the
 * table of which entries touch. Entries refer to their parents by list index and contact lists
 * hold the same indices, so order is checked as strictly as content. Most lookups go by name
 * through indexNamed. The orientation and contact-distance tests use their own parts, so they
 * exercise the rules apart from the finished house, and the last test checks that concurrent
 * callers all receive the same two tables.
 */
#include "sim/construction/timber_house_layout.h"

#include <algorithm>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sim/construction/part_kind.h"

namespace korvale {
namespace {

constexpr float halfPi = 1.5707964f;
// Radians, about 20.6 degrees. Expected angles are compared exactly, so this constant has to equal
// the computed float and not merely come close.
constexpr float slope = 0.35877067f;

int32_t indexNamed(const std::string& name)
{
    const std::vector<TimberHousePart>& list = timberHouseParts();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) {
            return static_cast<int32_t>(i);
        }
    }
    // -1 means no such name. Callers that index with the result must rule this out first, because
    // the cast to size_t turns it into a huge index.
    return -1;
}

std::string parentName(const std::string& name)
{
    // The name must exist and must not be the root: "floor" has parent index -1, which cannot be
    // used to look up an entry.
    const TimberHousePart& entry = timberHouseParts()[static_cast<std::size_t>(indexNamed(name))];
    return timberHouseParts()[static_cast<std::size_t>(entry.parentIndex)].name;
}

TEST(TimberHouseParts, NamesIndicesAndParents)
{
    const std::vector<TimberHousePart>& list = timberHouseParts();
    ASSERT_EQ(list.size(), 88u);
    EXPECT_EQ(list[0].name, "floor");
    EXPECT_EQ(list[0].parentIndex, -1);

    // The set drops duplicates, so its size equals the list's only if every name is unique.
    std::set<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        names.insert(list[i].name);
        if (i > 0) {
            // Parents come first, so a build order in list order always has them placed.
            EXPECT_GE(list[i].parentIndex, 0) << list[i].name;
            EXPECT_LT(list[i].parentIndex, static_cast<int32_t>(i)) << list[i].name;
        }
    }
    EXPECT_EQ(names.size(), 88u);

    struct Named { int32_t index; const char* name; };
    // A double hyphen is a separator followed by a minus sign, so "gable--1--7" carries -1 and -7.
    // The gable run shows the order: -7 to 7 is 15 strips, so side -1 fills 52 to 66 and side 1
    // fills 67 to 81. Inserting or removing an entry shifts every later index, and these landmarks
    // reveal where.
    const Named landmarks[] = {
        {1, "foot--1--1"}, {2, "foot--1-1"}, {4, "foot-1-1"}, {5, "post--1-0"}, {9, "post--1-4"},
        {11, "post-1-1"}, {12, "post-1-3"}, {13, "post-1-4"}, {20, "rear-top"}, {21, "rear-post--1"},
        {22, "rear-post-0"}, {23, "rear-post-1"}, {39, "ridge"}, {40, "rafter--1-0"}, {49, "rafter-1-4"},
        {50, "roof--1"}, {51, "roof-1"}, {52, "gable--1--7"}, {59, "gable--1-0"}, {81, "gable-1-7"},
        {83, "interior-switch"}, {84, "light-hanger-0"}, {85, "troffer-0"}, {87, "troffer-1"},
    };
    for (const Named& n : landmarks) {
        EXPECT_EQ(indexNamed(n.name), n.index) << n.name;
    }
    EXPECT_EQ(indexNamed("post-1-2"), -1) << "the window opening has no post";

    // Parents are compared by name so that a failure is readable. For the gables the first number
    // picks the end of the house: -1 hangs from front-top and 1 from rear-top.
    EXPECT_EQ(parentName("rear-top"), "post--1-4");
    EXPECT_EQ(parentName("side-top-1"), "post-1-0");
    EXPECT_EQ(parentName("roof-1"), "rafter-1-2");
    EXPECT_EQ(parentName("gable--1-3"), "front-top");
    EXPECT_EQ(parentName("gable-1--3"), "rear-top");
    EXPECT_EQ(parentName("troffer-1"), "light-hanger-1");
    EXPECT_EQ(parentName("window-header"), "window-jamb-front");

    int cladding = 0;
    for (const TimberHousePart& entry : list) {
        cladding += entry.cladding ? 1 : 0;
        // A default-constructed part supplies the expected tube slots, so the list must leave them
        // untouched for every kind of part.
        const Part defaults;
        EXPECT_EQ(entry.part.id, 0);
        EXPECT_EQ(entry.part.assemblyId, 0);
        EXPECT_EQ(entry.part.flags, 0u);
        EXPECT_EQ(entry.part.condition, 100.0f);
        EXPECT_EQ(entry.part.tubeCondition, defaults.tubeCondition) << entry.name;
    }
    // Only the total of 41 is checked here, not which entries carry the flag.
    EXPECT_EQ(cladding, 9 + 2 + 30);
    for (const char* name : {"troffer-0", "troffer-1"}) {
        const Part& t = list[static_cast<std::size_t>(indexNamed(name))].part;
        EXPECT_EQ(t.kind, kindValue(PartKind::FluorescentTroffer));
        // The loop above already ties these slots to the defaults; this fixes the actual value at
        // -1 in each slot.
        for (float slot : t.tubeCondition) {
            EXPECT_EQ(slot, -1.0f);
        }
    }
}

TEST(TimberHouseParts, PositionsAndGableHeights)
{
    const std::vector<TimberHousePart>& list = timberHouseParts();
    struct Case { const char* name; Vec3 position; Vec3 size; };
    // Gable strips sit 0.25 m apart in x and all start at 2.25, the top of the posts. Strip 7 is
    // 0.125 high, so its centre is 2.25 + 0.0625 = 2.3125; strip 0 is 0.75 high, giving 2.625.
    // Their height is the z size because these panels are stored lying flat and pitched upright.
    const Case cases[] = {
        {"foot--1--1", {-1.875, -0.25, -1.875}, {0.125, 0.125, 0.5}},
        {"post-1-3", {1.9375, 1.125, 1.0}, {0.125, 0.125, 2.25}},
        {"rear-post-0", {0.0, 1.125, 1.9375}, {0.125, 0.125, 2.25}},
        {"gable--1--7", {-1.75, 2.3125, -2.03125}, {0.25, 0.0625, 0.125}},
        {"gable-1-6", {1.5, 2.375, 2.03125}, {0.25, 0.0625, 0.25}},
        {"gable-1--3", {-0.75, 2.5, 2.03125}, {0.25, 0.0625, 0.5}},
        {"gable--1-1", {0.25, 2.625, -2.03125}, {0.25, 0.0625, 0.75}},
        {"gable-1-0", {0.0, 2.625, 2.03125}, {0.25, 0.0625, 0.75}},
        {"utility-panel", {1.3125, 1.25, static_cast<double>(-1.825f)}, {1.25, 0.0625, 0.375}},
        {"troffer-0", {0.0, static_cast<double>(2.7f), -1.0},
         {static_cast<double>(0.6096f), static_cast<double>(0.12f), static_cast<double>(1.2192f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t i = indexNamed(c.name);
        ASSERT_GE(i, 0);
        // Exact equality is intended. That is why some expected values are written as floats
        // widened to double: 2.7f widened is not the same number as 2.7.
        EXPECT_EQ(list[static_cast<std::size_t>(i)].part.position, c.position);
        EXPECT_EQ(list[static_cast<std::size_t>(i)].part.size, c.size);
    }
}

TEST(AddTimberHousePart, CanonicalOrientations)
{
    // The turn and extents are inputs, with extents describing the box as it lies in the house.
    // Size, yaw, pitch and roll are the expected stored form.
    struct Case {
        const char* name;
        int32_t kind;
        float turn;
        Vec3 extents;
        Vec3 size;
        float yaw, pitch, roll;
    };
    const int32_t beam = kindValue(PartKind::WoodenMbk);
    const int32_t plywood = kindValue(PartKind::PlywoodPanel);
    const int32_t plank = kindValue(PartKind::WeatheredPlank);
    // Beams are stored with their length along z, panels and planks with their thickness along y,
    // and a quarter turn restores the original pose. For example, the z-facing panel {4.0, 2.25,
    // 0.0625} becomes {4.0, 0.0625, 2.25} with pitch halfPi. An extra turn normally lands in roll,
    // but the rafter is already yawed, so its turn of -slope appears as pitch +slope. A panel with
    // equal x and z extents, an upright sheet with a turn, and the switch all keep their box
    // unchanged.
    const Case cases[] = {
        {"upright beam", beam, 0.0f, {0.125, 2.25, 0.125}, {0.125, 0.125, 2.25}, 0.0f, -halfPi, 0.0f},
        {"beam along x", beam, 0.0f, {4.0, 0.125, 0.125}, {0.125, 0.125, 4.0}, halfPi, 0.0f, 0.0f},
        {"sloped rafter", beam, -slope, {2.25, 0.125, 0.125}, {0.125, 0.125, 2.25}, halfPi, slope, 0.0f},
        {"beam along z", beam, 0.0f, {0.125, 0.125, 4.0}, {0.125, 0.125, 4.0}, 0.0f, 0.0f, 0.0f},
        {"x-facing panel", plywood, 0.0f, {0.0625, 2.25, 4.0}, {2.25, 0.0625, 4.0}, 0.0f, 0.0f, halfPi},
        {"z-facing panel", plywood, 0.0f, {4.0, 2.25, 0.0625}, {4.0, 0.0625, 2.25}, 0.0f, halfPi, 0.0f},
        {"z-facing plank", plank, 0.0f, {0.25, 0.5, 0.0625}, {0.25, 0.0625, 0.5}, 0.0f, halfPi, 0.0f},
        {"panel whose extents tie", plywood, 0.0f, {0.125, 2.25, 0.125}, {0.125, 2.25, 0.125}, 0.0f, 0.0f, 0.0f},
        {"flat floor", plywood, 0.0f, {4.0, 0.125, 4.0}, {4.0, 0.125, 4.0}, 0.0f, 0.0f, 0.0f},
        {"turned roof sheet", plywood, slope, {2.375, 0.0625, 4.0}, {2.375, 0.0625, 4.0}, 0.0f, 0.0f, slope},
        {"turned upright sheet keeps its box", plywood, 0.5f, {0.0625, 2.25, 4.0}, {0.0625, 2.25, 4.0}, 0.0f,
         0.0f, 0.5f},
        {"switch", kindValue(PartKind::WallLightSwitch), 0.0f, {0.09, 0.14, 0.05}, {0.09, 0.14, 0.05}, 0.0f,
         0.0f, 0.0f},
    };
    // List and name map are shared by all cases, so each call must append at the next index and
    // record it. Case names therefore have to be unique.
    std::vector<TimberHousePart> list;
    std::map<std::string, int32_t> names;
    int32_t expectedIndex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 position{1.0, 2.0, 3.0};
        // Each entry takes the previous one as its parent, which makes the first parent -1, the
        // value used for a root.
        const int32_t index = addTimberHousePart(list, names, c.name, c.kind, expectedIndex - 1, true, c.turn,
                                                 position, c.extents);
        ASSERT_EQ(index, expectedIndex);
        ASSERT_EQ(list.size(), static_cast<std::size_t>(expectedIndex + 1));
        EXPECT_EQ(names.at(c.name), index);
        const TimberHousePart& entry = list.back();
        EXPECT_EQ(entry.name, c.name);
        EXPECT_EQ(entry.parentIndex, expectedIndex - 1);
        EXPECT_TRUE(entry.cladding);
        EXPECT_EQ(entry.part.kind, c.kind);
        EXPECT_EQ(entry.part.position, position);
        EXPECT_EQ(entry.part.size, c.size);
        EXPECT_EQ(entry.part.yaw, c.yaw);
        EXPECT_EQ(entry.part.pitch, c.pitch);
        EXPECT_EQ(entry.part.roll, c.roll);
        ++expectedIndex;
    }
}

TEST(TimberHouseContacts, FourCentimetresStillTouch)
{
    Part a;
    a.kind = kindValue(PartKind::WoodenMbk);
    a.size = {0.125, 0.125, 2.0};
    struct Case { const char* name; Vec3 offset; float yaw; bool touch; };
    // Faces 0.125 m apart when the centres are, so the offset adds the gap to that.
    const Case cases[] = {
        {"3.9 cm along x", {0.125 + 0.039, 0.0, 0.0}, 0.0f, true},
        {"4.1 cm along x", {0.125 + 0.041, 0.0, 0.0}, 0.0f, false},
        {"3.9 cm along y", {0.0, 0.125 + 0.039, 0.0}, 0.0f, true},
        {"4.1 cm along y", {0.0, 0.125 + 0.041, 0.0}, 0.0f, false},
        {"3.9 cm end to end", {0.0, 0.0, 2.039}, 0.0f, true},
        {"4.1 cm end to end", {0.0, 0.0, 2.041}, 0.0f, false},
        {"crossing beam 3.9 cm above", {0.0, 0.125 + 0.039, 0.0}, halfPi, true},
        {"crossing beam 4.1 cm above", {0.0, 0.125 + 0.041, 0.0}, halfPi, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Part b = a;
        b.position = c.offset;
        b.yaw = c.yaw;
        EXPECT_EQ(timberHousePartsTouch(a, b), c.touch);
        // Swapping the arguments must not change the answer, since the contact lists are expected
        // to be symmetric.
        EXPECT_EQ(timberHousePartsTouch(b, a), c.touch);
    }
}

TEST(TimberHouseContacts, SymmetricAscendingListsOfTouchingEntries)
{
    const std::vector<TimberHousePart>& list = timberHouseParts();
    const std::vector<std::vector<int32_t>>& contacts = timberHouseContacts();
    // Fatal on mismatch, because the loops below use one index for both tables.
    ASSERT_EQ(contacts.size(), list.size());
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        SCOPED_TRACE(list[i].name);
        EXPECT_TRUE(std::is_sorted(contacts[i].begin(), contacts[i].end()));
        for (std::size_t j = 0; j < list.size(); ++j) {
            // Checking all pairs catches both a missing contact and a listed one that does not
            // touch. The i != j condition means an entry must never list itself.
            const bool listed = std::find(contacts[i].begin(), contacts[i].end(), static_cast<int32_t>(j))
                                != contacts[i].end();
            const bool touch = i != j && timberHousePartsTouch(list[i].part, list[j].part);
            EXPECT_EQ(listed, touch) << list[j].name;
        }
    }
    // Both names must exist: the first is used as an index, and an unknown second name would
    // simply read as no contact.
    const auto touches = [&](const char* a, const char* b) {
        const std::vector<int32_t>& of = contacts[static_cast<std::size_t>(indexNamed(a))];
        return std::find(of.begin(), of.end(), indexNamed(b)) != of.end();
    };
    EXPECT_TRUE(touches("floor", "foot--1--1"));
    EXPECT_TRUE(touches("troffer-0", "light-hanger-0"));
    EXPECT_TRUE(touches("interior-switch", "utility-panel"));
    EXPECT_TRUE(touches("roof-1", "rafter-1-2"));
    EXPECT_TRUE(touches("gable--1-0", "front-top"));
    EXPECT_FALSE(touches("floor", "ridge"));
    EXPECT_FALSE(touches("troffer-0", "troffer-1"));
}

TEST(TimberHouseParts, BuiltOnceForConcurrentCallers)
{
    constexpr int threads = 8;
    // Sized up front so that each worker writes only its own slot and needs no lock.
    std::vector<const void*> lists(threads), graphs(threads);
    // Holds each worker until all eight have arrived, so their calls start as close together as
    // possible.
    std::latch start(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The index is captured by value because the loop changes t while workers run. Everything
        // else is captured by reference and outlives the workers, which are joined below.
        workers.emplace_back([&, t] {
            start.arrive_and_wait();
            // Half ask for the graph first, so both tables are raced from either side.
            if (t % 2 == 0) {
                graphs[static_cast<std::size_t>(t)] = &timberHouseContacts();
                lists[static_cast<std::size_t>(t)] = &timberHouseParts();
            } else {
                lists[static_cast<std::size_t>(t)] = &timberHouseParts();
                graphs[static_cast<std::size_t>(t)] = &timberHouseContacts();
            }
        });
    }
    for (std::thread& worker : workers) {
        // Joining makes the workers' writes visible here before the slots are read.
        worker.join();
    }
    // Equal addresses show that each worker received the very same table, not an equal copy.
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(lists[static_cast<std::size_t>(t)], &timberHouseParts());
        EXPECT_EQ(graphs[static_cast<std::size_t>(t)], &timberHouseContacts());
    }
    EXPECT_EQ(timberHouseParts().size(), 88u);
    EXPECT_EQ(timberHouseContacts().size(), 88u);
}

}  // namespace
}  // namespace korvale
