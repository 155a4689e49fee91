/*
 * Checks the luggage compartments of a bus: whether a door covers the opening, and how a storage
 * region is made inside the walls. The tests share one small world with a compartment and its
 * door, change a single thing, and ask again. isCompartmentOpen only queries, while
 * ensureCompartmentStorage creates a region once and then finds it again. When it refuses, the
 * world must stay exactly as it was.
 */
#include <cmath>
#include <functional>
#include <numbers>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/support/body_worlds.h"
#include "tests/support/vec_checks.h"
#include "world/rotation.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {
namespace {

Part& doorOf(World& world)
{
    return *world.findPart(compartment::door);
}

Vec3 compartmentAxis(const World& world, const Vec3& local)
{
    // Turns an offset from the compartment's own axes, +x outward and z along it, into the axes
    // part positions use. Only the part's yaw counts: the positions are relative to the bus, so
    // the bus's heading must stay out.
    return rotateYawPitchRoll(world.findPart(compartment::box)->yaw, 0.0f, 0.0f, local);
}

TEST(IsCompartmentOpen, OnlyAClosedDoorAcrossTheOpeningBlocksIt)
{
    struct Case {
        const char* name;
        std::function<void(World&)> change;
        bool open;
    };
    // The pairs bracket the limits: 0.079 m outward still covers the opening and 0.081 m does not;
    // a turn of 20 degrees covers it and 26 does not. A door has to belong to the same build as
    // well, even when its coordinates match.
    const Case cases[] = {
        {"closed door in place", [](World&) {}, false},
        {"door 0.081 m farther out",
         [](World& w) { doorOf(w).position = doorOf(w).position + compartmentAxis(w, {0.081, 0.0, 0.0}); }, true},
        {"door 0.079 m farther out",
         [](World& w) { doorOf(w).position = doorOf(w).position + compartmentAxis(w, {0.079, 0.0, 0.0}); }, false},
        {"door 0.109 m higher", [](World& w) { doorOf(w).position.y += 0.109; }, true},
        {"door 0.249 m along the compartment",
         [](World& w) { doorOf(w).position = doorOf(w).position + compartmentAxis(w, {0.0, 0.0, 0.249}); }, true},
        {"door turned 26 degrees", [](World& w) { doorOf(w).yaw += 26.0f * std::numbers::pi_v<float> / 180.0f; },
         true},
        {"door turned 20 degrees", [](World& w) { doorOf(w).yaw += 20.0f * std::numbers::pi_v<float> / 180.0f; },
         false},
        {"door swung open", [](World& w) { ASSERT_TRUE(World::startHingeSwing(doorOf(w), 1.0f)); }, true},
        {"door in another build",
         [](World& w) {
             // The copy is made before push_back, which may move the vector's storage.
             Assembly other = w.assemblies[0];
             other.id = w.nextAssemblyId++;
             w.assemblies.push_back(other);
             doorOf(w).assemblyId = other.id;
         },
         true},
        {"door mounted on the jeep instead",
         [](World& w) {
             doorOf(w).assemblyId = 0;
             doorOf(w).onJeep = true;
         },
         true},
        {"no door", [](World& w) { w.parts.resize(1); }, true},
    };
    // Runs the whole table at two headings of the bus, since the answer must not depend on where
    // the bus points.
    for (float busYaw : {0.0f, 1.0f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", bus yaw " << busYaw);
            World world = compartmentWorld(busYaw);
            c.change(world);
            EXPECT_EQ(world.isCompartmentOpen(compartment::box), c.open);
        }
    }
}

TEST(IsCompartmentOpen, LeftSideCompartmentFacesOutward)
{
    // Turned half round, the compartment's +x, and so its door, is on the bus's left.
    World world = compartmentWorld(0.0f, std::numbers::pi_v<float>);
    EXPECT_LT(doorOf(world).position.x, 0.8);
    EXPECT_FALSE(world.isCompartmentOpen(compartment::box));
    // The same door on the inner side does not cover the opening.
    doorOf(world).position.x = 1.275;
    EXPECT_TRUE(world.isCompartmentOpen(compartment::box));
}

TEST(IsCompartmentOpen, OnlyCompartmentsHaveAnOpening)
{
    const World world = compartmentWorld();
    // False does not prove a closed door: a part that is no compartment, an unknown id and id 0
    // all give it too.
    EXPECT_FALSE(world.isCompartmentOpen(compartment::door));
    EXPECT_FALSE(world.isCompartmentOpen(99));
    EXPECT_FALSE(world.isCompartmentOpen(0));
}

TEST(EnsureCompartmentStorage, MakesTheRegionInsideTheWalls)
{
    // The bus yaw of 0.3 and the compartment yaw of 0.2 differ on purpose. The storage must take
    // the 0.2, as its pose is relative to the bus.
    World world = compartmentWorld(0.3f, 0.2f);
    world.parts[0].pitch = 0.1f;
    world.parts[0].condition = 42.0f;
    world.nextStorageId = 7;
    ASSERT_TRUE(world.ensureCompartmentStorage(compartment::box));
    ASSERT_EQ(world.storages.size(), 1u);
    EXPECT_EQ(world.nextStorageId, 8);
    const Storage& storage = world.storages[0];
    EXPECT_EQ(storage.id, 7);
    // The corners are given before rotation, around the compartment's centre (1.0, 0.5, 0); the
    // turn is carried by the yaw and pitch fields.
    test::expectNear(storage.minCorner, Vec3{1.0 - 0.1875, 0.25, -0.6}, 1e-6);
    test::expectNear(storage.maxCorner, Vec3{1.0 + 0.1875, 0.75, 0.6}, 1e-6);
    EXPECT_FALSE(storage.onJeep);
    EXPECT_EQ(storage.assemblyId, compartment::bus);
    EXPECT_EQ(storage.yaw, 0.2f);
    EXPECT_EQ(storage.pitch, 0.1f);
    EXPECT_EQ(storage.condition, 42.0f);
    EXPECT_EQ(storage.parentPartId, compartment::box);
    EXPECT_TRUE(storage.pivotsWithParent);
    EXPECT_TRUE(storage.name.empty());
    // The grid has more places than cells: 13 cells do not fit in 3 x 3 = 9, so it is 4 x 4.
    EXPECT_EQ(storage.contents.cellCount, 13);
    EXPECT_EQ(storage.contents.width, 4);
    EXPECT_EQ(storage.contents.height, 4);
    EXPECT_TRUE(world.storagePartOf(storage));

    // A second call finds it and changes nothing.
    const World before = world;
    EXPECT_TRUE(world.ensureCompartmentStorage(compartment::box));
    EXPECT_EQ(world, before);
}

TEST(EnsureCompartmentStorage, DoubleSizeGetsAnElevenByElevenGrid)
{
    World world = compartmentWorld();
    // The inner edges come out twice as long as before, eight times the volume, but the count is
    // 114 and not 8 * 13 = 104. A 10 x 10 grid would hold only 100, hence 11 x 11.
    world.parts[0].size = {1.0, 1.16, 2.6};
    ASSERT_TRUE(world.ensureCompartmentStorage(compartment::box));
    const Storage& storage = world.storages[0];
    test::expectNear(storage.maxCorner - storage.minCorner, Vec3{0.75, 1.0, 2.4}, 1e-6);
    EXPECT_EQ(storage.contents.cellCount, 114);
    EXPECT_EQ(storage.contents.width, 11);
    EXPECT_EQ(storage.contents.height, 11);
}

TEST(EnsureCompartmentStorage, LimitsAndRefusals)
{
    auto fill = [](World& w, std::size_t count) {
        // Free-standing regions elsewhere: they never overlap the bus's compartment.
        for (std::size_t i = 0; i < count; ++i) {
            Storage s;
            s.id = w.nextStorageId++;
            w.storages.push_back(s);
        }
    };
    struct Case {
        const char* name;
        std::function<void(World&)> change;
        int32_t partId;
        bool made;
    };
    // The limits are tested from both sides: with 2047 storages one more fits, with 2048 none
    // does, and the last id handed out is 999,999,999. An id counter of 0 is refused as well.
    const Case cases[] = {
        {"2047 storages", [&](World& w) { fill(w, 2047); }, compartment::box, true},
        {"2048 storages", [&](World& w) { fill(w, 2048); }, compartment::box, false},
        {"next id 999,999,999", [](World& w) { w.nextStorageId = 999'999'999; }, compartment::box, true},
        {"next id 1,000,000,000", [](World& w) { w.nextStorageId = 1'000'000'000; }, compartment::box, false},
        {"next id 0", [](World& w) { w.nextStorageId = 0; }, compartment::box, false},
        {"compartment 0.1 m on every axis", [](World& w) { w.parts[0].size = {0.1, 0.1, 0.1}; }, compartment::box,
         false},
        {"overlaps a storage on the same build",
         [](World& w) {
             Storage s;
             s.id = w.nextStorageId++;
             s.assemblyId = compartment::bus;
             // A small box well inside the compartment's region on the same bus; partly shared
             // space is enough to refuse a new storage.
             s.minCorner = {0.9, 0.4, -0.2};
             s.maxCorner = {1.1, 0.6, 0.2};
             w.storages.push_back(s);
         },
         compartment::box, false},
        {"not a compartment", [](World&) {}, compartment::door, false},
        {"missing part", [](World&) {}, 99, false},
        {"the door already has a storage",
         [](World& w) {
             Storage s;
             s.id = w.nextStorageId++;
             s.parentPartId = compartment::door;
             w.storages.push_back(s);
         },
         compartment::door, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = compartmentWorld();
        c.change(world);
        const World before = world;
        EXPECT_EQ(world.ensureCompartmentStorage(c.partId), c.made);
        // The lookup must agree with the returned value, so a true result without a storage, or a
        // refusal that left one behind, fails.
        EXPECT_EQ(world.findStorageOfPart(c.partId) != nullptr, c.made);
        if (!c.made) {
            EXPECT_EQ(world, before);
        }
    }
}

}  // namespace
}  // namespace korvale
