/*
 * Checks how a workstation is linked to the storages it takes from and delivers to, and the text
 * that describes a workspace. A link is stored as two storage ids on the station's part, with 0
 * for none, and one id can serve both directions. Linking goes through a row of checks, and the
 * first that fails sets the message and leaves the world as it was. The last test covers the
 * description, which depends on the hardware fitted to the same build or lying close by.
 */
#include "sim/construction/workstations.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/support/body_worlds.h"
#include "tests/support/records.h"
#include "tests/support/woodworking_worlds.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {
namespace {

// Returns a reference so that callers can alter the storage in place. An unknown id falls back to
// the first storage, so the list must not be empty and callers should pass an id that exists.
Storage& storageOf(World& world, int32_t id)
{
    for (Storage& storage : world.storages) {
        if (storage.id == id) {
            return storage;
        }
    }
    return world.storages.front();
}

// Moves both corners by the same amount, so the box keeps its size and just its distance from
// station and player changes.
void shiftStorage(World& world, int32_t id, double dx)
{
    Storage& s = storageOf(world, id);
    s.minCorner.x += dx;
    s.maxCorner.x += dx;
}

TEST(WorkstationLinks, LinksBothRolesAndUnlinks)
{
    World world = workshopWorld();
    // Old text in the message shows that a successful link clears it.
    std::string message = "stale";
    ASSERT_TRUE(world.linkWorkstationStorage(workshop::station, workshop::input, workshop::output, message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(world.parts[0].workstationStorageA, workshop::input);
    EXPECT_EQ(world.parts[0].workstationStorageB, workshop::output);
    EXPECT_TRUE(world.checkWorkstationLinks(workshop::station, message)) << message;

    // One link serves both roles.
    ASSERT_TRUE(world.linkWorkstationStorage(workshop::station, workshop::output, 0, message)) << message;
    // The id was given as input with 0 as output, and the output lookup falls back to it. The next
    // link does the same the other way round.
    EXPECT_EQ(workstationInputStorage(world.parts[0]), workshop::output);
    EXPECT_EQ(workstationOutputStorage(world.parts[0]), workshop::output);
    ASSERT_TRUE(world.linkWorkstationStorage(workshop::station, 0, workshop::input, message)) << message;
    EXPECT_EQ(workstationInputStorage(world.parts[0]), workshop::input);
    EXPECT_EQ(workstationOutputStorage(world.parts[0]), workshop::input);

    ASSERT_TRUE(world.linkWorkstationStorage(workshop::station, 0, 0, message)) << message;
    // Compared with the part from a fresh world, so unlinking must leave no trace in any field,
    // not just in the two ids.
    EXPECT_EQ(world.parts[0], workshopWorld().parts[0]);
}

TEST(WorkstationLinks, RefusesInCheckOrderAndChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(World&)> setup;
        int32_t partId, input, output;
        const char* sentence;
    };
    const char* working = "Select a working placed workstation.";
    const char* near = "Stand near the workstation to link storage.";
    const char* reach = "Keep linked storage within 4.5 m of the station and stay within 6 m of it.";
    const auto none = [](World&) {};
    const int32_t k = workshop::station;
    const int32_t in = workshop::input;
    const int32_t out = workshop::output;
    // The rows follow the order of the checks: the station itself, the player's distance, the form
    // of the ids, whether the storage exists, the distances to it, and last whether it can be
    // opened. A negative id has its own message and is not reported as a missing storage.
    const Case cases[] = {
        {"no such part", none, 9, in, out, working},
        {"not a workstation", [](World& w) { w.parts[0].kind = kindValue(PartKind::WeatheredPlank); }, k, in, out,
         working},
        {"broken", [](World& w) { w.parts[0].condition = 0.0f; }, k, in, out, working},
        {"seated", [](World& w) { w.inPassengerSeat = true; }, k, in, out, near},
        {"5 m away", [](World& w) { w.playerPosition.z += 3.5; }, k, in, out, near},
        {"negative input", none, k, -1, out, "Invalid storage identity."},
        {"negative output", none, k, in, -2, "Invalid storage identity."},
        {"missing storage", none, k, in, 7, "Linked storage is missing. Relink the workstation before crafting."},
        {"storage 5 m from the station", [](World& w) { shiftStorage(w, in, 3.25); }, k, in, out, reach},
        {"player 7 m from the storage",
         [](World& w) {
             // The input moves by 2.0, less than the 3.25 that breaks the station's limit in the
             // row above. The player goes 3.5 the other way in x, so the two end up 5.5 m further
             // apart and the 6 m limit is the one that fails.
             shiftStorage(w, in, 2.0);
             w.playerPosition.x -= 3.5;
             w.playerPosition.z -= 2.0;
         },
         k, in, out, reach},
        {"storage broken", [](World& w) { storageOf(w, out).condition = 0.0f; }, k, in, out,
         "Linked storage is inaccessible. Open its compartment first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = workshopWorld();
        c.setup(world);
        // Taken after the setup, so the comparison covers just what the refused call did.
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.linkWorkstationStorage(c.partId, c.input, c.output, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(WorkstationLinks, AClosedCompartmentCannotBeLinked)
{
    World world = compartmentWorld();
    ASSERT_TRUE(world.ensureCompartmentStorage(compartment::box));
    // Keeps the id and not the pointer, since the world is changed further on.
    const int32_t storageId = world.findStorageOfPart(compartment::box)->id;
    const int32_t station = world.nextPartId++;
    world.parts.push_back(test::partOf(station, kindValue(PartKind::SawMount), compartment::bus, {0.0, 0.5, 0.0}));
    // Puts the player about 2 m from the new station, found through its world position because the
    // part is stored in the frame of the bus. With the distances in order, the closed door is the
    // one reason left to refuse.
    world.playerPosition = world.partWorldPosition(world.parts.back()) + Vec3{0.0, -0.5, 2.0};
    const World before = world;
    std::string message;
    EXPECT_FALSE(world.linkWorkstationStorage(station, storageId, 0, message));
    EXPECT_EQ(message, "Linked storage is inaccessible. Open its compartment first.");
    EXPECT_TRUE(world == before);

    // Opening the door is the sole change before the same link succeeds, which proves that the
    // refusal came from the door.
    ASSERT_TRUE(world.toggleHingedPart(compartment::door));
    EXPECT_TRUE(world.linkWorkstationStorage(station, storageId, 0, message)) << message;
}

TEST(WorkstationLinks, CheckNamesAPlacedWorkstation)
{
    World world = workshopWorld();
    world.parts[0].kind = kindValue(PartKind::DomeLight);
    std::string message;
    EXPECT_FALSE(world.checkWorkstationLinks(workshop::station, message));
    EXPECT_EQ(message, "Select a placed workstation.");
    // The id 0 means no link, so there is nothing to check and the call passes even for a part
    // that is no workstation.
    EXPECT_TRUE(world.checkLinkedStorage(world.parts[0], 0, message));
}

TEST(WorkbenchCapability, DescribesTheWorkspace)
{
    struct Piece {
        PartKind kind;
        int32_t assemblyId;
        Vec3 position;
    };
    struct Case {
        const char* name;
        std::vector<Piece> pieces;  // ids 1, 2, ...; the text is asked of part 1
        const char* text;
    };
    // A lone vise, saw mount or research part describes itself. The fitted build lists its
    // hardware in reverse and up to 9 m away, yet the text keeps a fixed order and distance does
    // not count within a build. Loose parts are held to 2.5 m, so the workbench at 2.4 counts and
    // the saw mount at 2.6 does not. Hardware of another build is left out even at the same spot.
    const Case cases[] = {
        {"vise", {{PartKind::BenchVise, 0, {}}}, "Vise: clamp selected stock directly"},
        {"saw mount", {{PartKind::SawMount, 0, {}}}, "Saw station: plywood panels and log processing"},
        {"research", {{PartKind::ResearchEquipment, 0, {}}}, "Inspection equipment: examine selected stock"},
        {"bare workbench", {{PartKind::WorkbenchHardware, 0, {}}}, "Workbench: measuring and material processing"},
        {"fitted build",
         {{PartKind::WeatheredPlank, 1, {}},
          {PartKind::ResearchEquipment, 1, {9.0, 0.0, 0.0}},
          {PartKind::WorkbenchHardware, 1, {8.0, 0.0, 0.0}},
          {PartKind::SawMount, 1, {7.0, 0.0, 0.0}},
          {PartKind::BenchVise, 1, {6.0, 0.0, 0.0}}},
         "Workbench: measuring and material processing / vise: secured work / saw mount: log processing / "
         "research equipment installed (research progression planned)"},
        {"loose hardware within 2.5 m",
         {{PartKind::WeatheredPlank, 0, {}}, {PartKind::WorkbenchHardware, 0, {2.4, 0.0, 0.0}},
          {PartKind::SawMount, 0, {0.0, 0.0, 2.6}}},
         "Workbench: measuring and material processing"},
        {"hardware in another build", {{PartKind::WeatheredPlank, 1, {}}, {PartKind::WorkbenchHardware, 2, {}}},
         "Fit workbench hardware to designate this workspace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.jeepPresent = false;
        int32_t id = 1;
        for (const Piece& piece : c.pieces) {
            // Ids are given out from 1 in list order, so the first piece is the one asked about.
            // Pieces form a build simply by carrying the same assembly id.
            world.parts.push_back(test::partOf(id++, kindValue(piece.kind), piece.assemblyId, piece.position));
        }
        world.nextPartId = id;
        EXPECT_EQ(workbenchCapabilityText(world, 1), c.text);
    }
    // An empty world has no part 1, and the call answers with a text instead of failing.
    EXPECT_EQ(workbenchCapabilityText(World{}, 1), "No workbench selected");
}

}  // namespace
}  // namespace korvale
