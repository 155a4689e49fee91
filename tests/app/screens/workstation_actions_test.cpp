/*
 * Tests the decisions behind the workstation screen and the actions it starts. The first tests
 * call the plain functions for page choice, equipment in reach, clamped stock, plywood volumes and
 * the bearing command. The actions then run offline, where the App changes its own World during
 * the call, and again over loopback, where a command changes the server's World first and the
 * client's copy follows later. Online tests therefore prepare the server's world, announce changes
 * to its part list and pump until the expected state shows up on the side they examine.
 */
#include "app/screens/workstation_actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "app/screens/bearing_page.h"
#include "app/screens/plywood_pages.h"
#include "app/screens/workbench_screen.h"
#include "gfx/gfx.h"
#include "net/protocol/client_command.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/app/core/loopback_join.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tests/support/woodworking_worlds.h"
#include "world/item_kind.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr int32_t plankItem = 1;


TEST(WorkbenchPage, FollowsThePartKindAndTheFlags)
{
    World world = emptyHandedWorld();
    struct Case {
        const char* name;
        int32_t kind;  // -1 = no such part
        bool plywood, storage;
        WorkbenchPage page;
    };
    // The rows with both flags set fix the precedence: the bearing and the log keep their own
    // page, while the vise goes to the storage links. The plywood flag alone opens the plywood
    // page for workbench hardware and the saw mount, but leaves the vise and the research
    // equipment on theirs.
    const Case cases[] = {
        {"missing part", -1, true, true, WorkbenchPage::Missing},
        {"bearing", kindValue(PartKind::Bearing), true, true, WorkbenchPage::Bearing},
        {"link page of a vise", kindValue(PartKind::BenchVise), true, true, WorkbenchPage::StorageLinks},
        {"plywood of a workbench", kindValue(PartKind::WorkbenchHardware), true, false, WorkbenchPage::Plywood},
        {"plywood of a saw mount", kindValue(PartKind::SawMount), true, false, WorkbenchPage::Plywood},
        {"no plywood at a vise", kindValue(PartKind::BenchVise), true, false, WorkbenchPage::Vise},
        {"inspection kit", kindValue(PartKind::ResearchEquipment), true, false, WorkbenchPage::InspectionKit},
        {"main of a saw mount", kindValue(PartKind::SawMount), false, false, WorkbenchPage::Main},
        {"log", kindValue(PartKind::DeadwoodLog), true, true, WorkbenchPage::Main},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on its own copy, so parts added by earlier cases cannot influence it.
        World w = world;
        // The missing case adds nothing and asks for an id that the world does not contain.
        const int32_t id = c.kind < 0 ? 77 : addPartAt(w, c.kind, 0, Vec3{3.0, 0.5, 3.0});
        EXPECT_EQ(workbenchPage(w, id, c.plywood, c.storage), c.page);
    }
}

TEST(WorkbenchInputs, FittedEquipmentAndTheLogWithinReach)
{
    World world = emptyHandedWorld();
    const int32_t build = addBuildAt(world, Vec3{0.0, 0.0, 0.0});  // build frame = world frame
    const int32_t bench = addPartAt(world, kindValue(PartKind::WorkbenchHardware), build, Vec3{10.0, 0.5, 10.0});
    // A default record stands for an empty hand.
    const ItemRecord nothing;
    // A copy and not a reference, because the parts added below may move the stored ones in
    // memory.
    const Part station = *world.findPart(bench);

    // Nothing fitted, no log: no milling.
    WorkbenchInputs in = workbenchInputs(world, station, nothing);
    EXPECT_EQ(in.logId, 0);
    EXPECT_FALSE(in.canMill);

    // A log within 4 m but the saw mount 3 m away (exclusive) and a vise on another frame.
    const int32_t farLog = addPartAt(world, kindValue(PartKind::DeadwoodLog), 0, Vec3{13.5, 0.5, 10.0});
    addPartAt(world, kindValue(PartKind::SawMount), build, Vec3{13.0, 0.5, 10.0});
    // Only 1 m away and still not counted: the station belongs to the build and this vise to the
    // ground, and equipment must share the station's frame even where the two frames coincide.
    addPartAt(world, kindValue(PartKind::BenchVise), 0, Vec3{11.0, 0.5, 10.0});
    in = workbenchInputs(world, station, nothing);
    // The log lies on the ground and is found from a station on the build, so the same-frame rule
    // does not extend to logs.
    EXPECT_EQ(in.logId, farLog);
    EXPECT_FALSE(in.sawMount);
    EXPECT_FALSE(in.vise);
    EXPECT_FALSE(in.canMill);

    // A second log nearer but later in part order; a saw mount just inside 3 m.
    addPartAt(world, kindValue(PartKind::DeadwoodLog), 0, Vec3{10.0, 0.5, 11.0});
    addPartAt(world, kindValue(PartKind::SawMount), build, Vec3{12.99, 0.5, 10.0});
    addPartAt(world, kindValue(PartKind::ResearchEquipment), build, Vec3{9.0, 0.5, 10.0});
    in = workbenchInputs(world, station, nothing);
    // The log 3.5 m away wins over the one at 1 m: the search keeps the first log in part order
    // that is in reach, not the nearest.
    EXPECT_EQ(in.logId, farLog);
    EXPECT_TRUE(in.sawMount);
    EXPECT_TRUE(in.inspectionKit);
    EXPECT_TRUE(in.canMill);

    // A saw station counts itself; ground equipment counts for a station on the ground.
    World ground = emptyHandedWorld();
    const int32_t saw = addPartAt(ground, kindValue(PartKind::SawMount), 0, Vec3{5.0, 0.5, 5.0});
    // 2.5 m from the saw mount, so inside the 3 m limit for equipment.
    const int32_t vise = addPartAt(ground, kindValue(PartKind::BenchVise), 0, Vec3{7.5, 0.5, 5.0});
    in = workbenchInputs(ground, *ground.findPart(saw), nothing);
    EXPECT_TRUE(in.sawMount);
    EXPECT_TRUE(in.vise);
    EXPECT_EQ(in.logId, 0);
    // From z 5.0 to 8.9 is 3.9 m, just inside the 4 m reach for logs.
    const int32_t log = addPartAt(ground, kindValue(PartKind::DeadwoodLog), 0, Vec3{5.0, 0.5, 8.9});
    EXPECT_TRUE(workbenchInputs(ground, *ground.findPart(saw), nothing).canMill);
    EXPECT_EQ(workbenchInputs(ground, *ground.findPart(saw), nothing).logId, log);
    (void)vise;

    // The log page: the log itself, milled with the hand saw whatever its condition.
    ItemRecord wornSaw = test::itemOf(kindValue(ItemKind::HandSaw));
    wornSaw.condition = 0.0f;
    in = workbenchInputs(ground, *ground.findPart(log), wornSaw);
    EXPECT_EQ(in.logId, log);
    EXPECT_TRUE(in.canMill);
    // On the log page the held tool decides: with a wrench the answer is no, and the saw mount 3.9
    // m away is beyond the 3 m for equipment.
    EXPECT_FALSE(workbenchInputs(ground, *ground.findPart(log), test::itemOf(kindValue(ItemKind::Wrench))).canMill);
}

TEST(ClampedStock, AcceptsStockOnlyAndLiesOnTheStation)
{
    struct Case {
        const char* name;
        ItemRecord item;
        bool clampable;
    };
    ItemRecord emptied = test::itemOf(plankItem);
    // The kind is still a plank, so this case shows that the count is looked at as well.
    emptied.count = 0;
    const Case cases[] = {
        {"wrench", test::itemOf(kindValue(ItemKind::Wrench)), false},
        {"empty slot", ItemRecord{}, false},
        {"count 0", emptied, false},
        {"plank", test::itemOf(plankItem, 3), true},
        {"flat metal sheet", test::itemOf(itemKindForPart(kindValue(PartKind::FlatMetalSheet))), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isClampableStock(c.item), c.clampable);
    }

    Part station = test::partOf(4, kindValue(PartKind::BenchVise), 2, Vec3{1.0, 2.0, 3.0});
    station.yaw = 0.5f;
    station.pitch = 0.1f;
    ItemRecord plank = test::itemOf(plankItem);
    plank.sizeX = 2.0f;
    plank.sizeY = 0.375f;
    plank.sizeZ = 0.125f;
    const Part part = clampedStockPart(station, plank);
    EXPECT_EQ(part.kind, partKindForItem(plankItem));
    // The axes change places: the item's 2 m on X run along the part's Z, its 0.375 m on Y becomes
    // the width on X, and its 0.125 m on Z becomes the height on Y.
    EXPECT_EQ(part.size.x, 0.375f);
    EXPECT_EQ(part.size.y, 0.125f);
    EXPECT_EQ(part.size.z, 2.0f);
    EXPECT_EQ(part.assemblyId, 2);
    EXPECT_EQ(part.yaw, 0.5f);
    EXPECT_EQ(part.pitch, 0.1f);
    // Half the station's height plus half the stock's thickness of 0.125 m, which puts the
    // underside of the stock on top of the station.
    const double lift = partSize(station).y * 0.5 + 0.0625;
    // The lift follows the station's own up direction and not the world's, so a pitched station
    // also shifts the stock sideways.
    const Vec3 up = rotateYawPitchRoll(0.5f, 0.1f, 0.0f, Vec3{0.0, lift, 0.0});
    EXPECT_NEAR(part.position.x, 1.0 + up.x, 1e-9);
    EXPECT_NEAR(part.position.y, 2.0 + up.y, 1e-9);
    EXPECT_NEAR(part.position.z, 3.0 + up.z, 1e-9);
}

TEST(PlywoodNumbers, BatchVolumeCoverAndLinks)
{
    // 16 units are 2 m, so 2 x 2 m at thickness index 2 gives 0.125 m3, a thickness of 0.03125 m.
    // The next case has three panels of 4 x 1 m at index 0, which is 0.125 m thick, and comes to
    // 1.5 m3.
    EXPECT_DOUBLE_EQ(plywoodBatchVolume(1, 16, 16, 2), 0.125);
    EXPECT_DOUBLE_EQ(plywoodBatchVolume(3, 32, 8, 0), 3 * 4.0 * 1.0 * 0.125);
    EXPECT_TRUE(plywoodBatchCovered(0.125f, 0.125));
    // A tiny shortfall is forgiven, so rounding in the float sum of the wood does not refuse an
    // exact batch: 0.00000009 m3 short still passes, 0.0000005 m3 short does not.
    EXPECT_TRUE(plywoodBatchCovered(static_cast<float>(0.125 - 0.00000009), 0.125));
    EXPECT_FALSE(plywoodBatchCovered(static_cast<float>(0.125 - 0.0000005), 0.125));
    Part station;
    // With only B set, the input falls back on it, so one link fills both roles.
    station.workstationStorageB = 7;
    EXPECT_EQ(stationLinks(station).input, 7);
    EXPECT_EQ(stationLinks(station).output, 7);
    // Once A is set it takes over the input, and B keeps the output.
    station.workstationStorageA = 3;
    EXPECT_EQ(stationLinks(station).input, 3);
    EXPECT_EQ(stationLinks(station).output, 7);
}

TEST(BearingCommand, CarriesTheSettingsOfItsMode)
{
    Part draft;
    draft.id = 12;
    draft.steerRatio = 0.4f;
    draft.steerReversed = true;
    draft.bearingMaxSpeed = 9.0f;
    draft.bearingMaxTorque = 250.0f;
    // The opposite of steerReversed, so a command that picked the wrong one of the two would show
    // in its flag.
    draft.bearingReversed = false;
    for (int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        draft.bearingMode = mode;
        const ClientCommand c = bearingSettingsCommand(draft);
        EXPECT_EQ(c.type, 17);
        EXPECT_EQ(c.a0, 12);
        EXPECT_EQ(c.a4, mode);
        // One float field serves all modes: in mode 1 it carries the steering ratio of 0.4, in
        // modes 0 and 2 the maximum speed of 9. The flag switches between the two reversal
        // settings in the same way, while the torque is sent in each mode.
        EXPECT_EQ(c.float0, mode == 1 ? 0.4f : 9.0f);
        EXPECT_EQ(c.float1, 250.0f);
        EXPECT_EQ(c.flag, mode == 1);
    }
}

// An App without a window on the workshop: the player beside a saw mount with two
// storages in reach.
class WorkstationActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory is created before the App that is given its path.
        std::filesystem::create_directories(data.path / "saves");
        app = std::make_unique<App>(data.path / "saves", data.path.string() + "/");
        app->screenTable = gameScreens();
        app->world = workshopWorld();
        app->workstationPartId = workshop::station;
    }
    // Declared before app and so destroyed after it, which keeps the temporary directory's owner
    // alive for as long as the App exists.
    test::TempDir data;
    std::unique_ptr<App> app;
};

TEST_F(WorkstationActions, LinksCycleThroughTheStoragesInReachInIdOrder)
{
    // Ids 9 and 4 instead of 1 and 2.
    app->world.storages[0].id = 9;
    app->world.storages[1].id = 4;
    // Kept above the highest id in use, now 9, so that a new storage could not repeat one.
    app->world.nextStorageId = 10;
    // This reference stays usable because the test adds no parts.
    const Part& station = *app->world.findPart(workshop::station);
    // Starting without a link, the clicks go 0 to 4, 4 to 9 and 9 back to 0. The storages are held
    // in the order 9, 4, so following their stored order would fail at the first step.
    for (const char* expected : {"4", "9", "0"}) {
        app->setWorkstationStorageLinks(0);
        EXPECT_EQ(std::to_string(station.workstationStorageA), expected);
        EXPECT_EQ(station.workstationStorageB, 0);
        EXPECT_EQ(app->notice, "Workstation storage links updated.");
    }
    // Argument 0 steps link A and argument 1 steps link B, each from its own current value.
    app->setWorkstationStorageLinks(1);
    EXPECT_EQ(station.workstationStorageB, 4);
    EXPECT_EQ(app->storageLinkLabel(0), "NO LINK");
    EXPECT_EQ(app->storageLinkLabel(55), "STORAGE #55 / MISSING");
    const Vec3 centre = storageWorldCentre(app->world, app->world.storages[1]);
    // Only the horizontal distance counts for the label; the height difference is left out.
    const double d = std::hypot(centre.x - app->world.playerPosition.x, centre.z - app->world.playerPosition.z);
    EXPECT_EQ(app->storageLinkLabel(4), "Storage #4 / " + formatFixed(static_cast<float>(d), 1) + " m");
    app->world.storages[1].name = "Lumber";
    EXPECT_EQ(app->storageLinkLabel(4), "Lumber [#4] / " + formatFixed(static_cast<float>(d), 1) + " m");

    // A linked storage that moved out of reach gives way to no link on the next click.
    app->world.storages[1].minCorner.x += 30.0;
    app->world.storages[1].maxCorner.x += 30.0;
    app->setWorkstationStorageLinks(1);
    // The result is 0 and not 9, although storage 9 is still in reach: a current link that is no
    // longer among the reachable storages ends the cycle instead of moving on.
    EXPECT_EQ(station.workstationStorageB, 0);
}

TEST_F(WorkstationActions, ClampingTheLastPlankEmptiesTheSlot)
{
    World& w = app->world;
    const int32_t vise = addPartAt(w, kindValue(PartKind::BenchVise), workshop::build, Vec3{0.0, 0.125, 1.0});
    ItemRecord plank = test::itemOf(plankItem, 1);
    w.hotbar[4] = plank;
    app->selectedHotbarSlot = 4;
    const std::size_t parts = w.parts.size();
    app->secureStockInVise(vise);
    EXPECT_EQ(app->notice, "Stock secured at the working surface.");
    // The whole record returns to its default; a plank record with a count of 0 would not compare
    // equal.
    EXPECT_EQ(w.hotbar[4], ItemRecord{});
    ASSERT_EQ(w.parts.size(), parts + 1);
    EXPECT_EQ(w.parts.back().kind, partKindForItem(plankItem));
    EXPECT_EQ(w.parts.back().assemblyId, workshop::build);

    // Nothing without stock or without the station.
    app->notice.clear();
    app->secureStockInVise(vise);
    // Stock is back in the selected slot, so only the unknown station id can stop the next call.
    app->world.hotbar[4] = test::itemOf(plankItem, 2);
    app->secureStockInVise(999);
    EXPECT_EQ(w.parts.size(), parts + 1);
    // Both refusals are silent: the notice cleared above is still empty.
    EXPECT_EQ(app->notice, "");
}

TEST_F(WorkstationActions, OfflineMillingLeavesOnlyOnSuccess)
{
    World& w = app->world;
    app->screen = App::Screen::Workbench;
    // There is no log 999, so the refusal has to leave the screen open and give a reason in the
    // notice.
    app->millLog(999, 0);
    EXPECT_EQ(app->screen, App::Screen::Workbench);
    EXPECT_FALSE(app->notice.empty());
    const Vec3 at = w.partWorldPosition(*w.findPart(workshop::station)) + Vec3{0.0, 0.0, 2.0};
    const int32_t log = addPartAt(w, kindValue(PartKind::DeadwoodLog), 0, at);
    const std::size_t before = w.parts.size();
    app->millLog(log, 0);
    EXPECT_EQ(app->notice, "Milled stock is ready beside the work area.");
    EXPECT_EQ(app->screen, App::Screen::Playing);
    EXPECT_EQ(w.findPart(log), nullptr);
    // The log itself is gone, which accounts for one part less; a count above before - 1 therefore
    // means that at least one milled piece was added.
    EXPECT_GT(w.parts.size(), before - 1);
}

// The same actions over loopback against a real server.
class WorkstationOnline : public test::JoinedApp {
protected:
    // The server's world becomes the workshop around this player.
    void workshopOnServer()
    {
        World shop = workshopWorld();
        // Moved to where the server's player stands.
        const Vec3 shift = player().position - shop.playerPosition;
        // Parts that belong to a build are placed in its frame, so shifting the build carries them
        // along. Storages hold world corners and need the shift themselves.
        for (Assembly& build : shop.assemblies) {
            build.position = build.position + shift;
        }
        for (Storage& storage : shop.storages) {
            storage.minCorner = storage.minCorner + shift;
            storage.maxCorner = storage.maxCorner + shift;
        }
        World& w = harness.server.world();
        w.parts = shop.parts;
        w.assemblies = shop.assemblies;
        w.storages = shop.storages;
        // The counters come over with the lists, so parts added later in a test do not repeat an
        // id that is already taken.
        w.nextPartId = shop.nextPartId;
        w.nextAssemblyId = shop.nextAssemblyId;
        w.nextStorageId = shop.nextStorageId;
        // The list was replaced directly, so the change has to be announced. The online tests do
        // the same after each part they add to the server's world by hand.
        notePartListChanged(w);
        app->workstationPartId = workshop::station;
    }

    // One frame of a screen with the left button held over a layout point, then one
    // with it released; the client and server step between them.
    template <typename Fn>
    void clickOn(float x, float y, Fn draw)
    {
        // The layout must match the current window size before the point is converted, or the
        // click would land elsewhere.
        app->ui.layOut(GetScreenWidth(), GetScreenHeight());
        const Vector2 at = app->ui.toScreen(x, y);
        for (const bool down : {true, false}) {
            // These are screen pixels and hide the layout coordinates of the same names inside the
            // loop.
            const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
            PlayAutomationEvent(AutomationEvent{0, INPUT_MOUSE_POSITION, {x, y, 0, 0}});
            const unsigned int edge = down ? INPUT_MOUSE_BUTTON_DOWN : INPUT_MOUSE_BUTTON_UP;
            PlayAutomationEvent(AutomationEvent{0, edge, {MOUSE_BUTTON_LEFT, 0, 0, 0}});
            // The events are queued into the input state before the frame begins, so the drawing
            // code sees this pass's pointer and button.
            app->ui.beginFrame();
            draw();
            // In raylib, ending the frame also polls input and makes the current button state the
            // previous one, which lets the second pass count as a release.
            EndDrawing();
        }
    }
};

TEST_F(WorkstationOnline, EachCommandIsAppliedByTheServer)
{
    workshopOnServer();
    World& w = harness.server.world();
    // The actions look at the client's World, so the workshop has to arrive there before the first
    // of them is called.
    ASSERT_TRUE(pumpUntil([this] { return app->world.findPart(workshop::station) != nullptr; }));
    // Plywood (36) with nothing carried and no links: the server's sentence is the notice.
    app->notice.clear();
    app->makePlywoodPanels();
    ASSERT_TRUE(pumpUntil([this] { return !app->notice.empty(); }));
    EXPECT_EQ(app->notice,
              "Not enough usable wood in the selected input. Existing plywood panels are protected unless explicitly "
              "enabled.");

    // Storage links (63): the input steps to the first storage in reach.
    app->world.playerPosition = player().position;
    app->setWorkstationStorageLinks(0);
    ASSERT_TRUE(pumpUntil([&] { return w.findPart(workshop::station)->workstationStorageA == workshop::input; }))
        << app->notice;

    // Clamping (2): a plank from the held slot onto the saw mount; the slot empties only
    // with the snapshot.
    player().hotbar[4] = test::itemOf(plankItem, 1);
    // The client must know about the plank before it acts, because it reads the held slot from its
    // own copy.
    ASSERT_TRUE(pumpUntil([this] { return app->world.hotbar[4].count == 1; }));
    app->selectedHotbarSlot = 4;
    const std::size_t parts = w.parts.size();
    app->secureStockInVise(workshop::station);
    EXPECT_EQ(app->world.hotbar[4].count, 1);
    // The part is awaited on the server and the emptied slot on the client, in the order in which
    // the change travels.
    ASSERT_TRUE(pumpUntil([&] { return w.parts.size() == parts + 1; })) << app->notice;
    ASSERT_TRUE(pumpUntil([this] { return app->world.hotbar[4].count == 0; }));

    // Milling (14) closes the screen at once, refused or not.
    app->screen = App::Screen::Workbench;
    app->millLog(999, 0);
    EXPECT_EQ(app->screen, App::Screen::Playing);
    const int32_t log = addPartAt(w, kindValue(PartKind::DeadwoodLog), 0,
                                  w.partWorldPosition(*w.findPart(workshop::station)) + Vec3{0.0, 0.0, 2.0});
    notePartListChanged(w);
    // The log was added on the server only, so the client has to receive it before it can ask for
    // it to be milled.
    ASSERT_TRUE(pumpUntil([&] { return app->world.findPart(log) != nullptr; }));
    app->millLog(log, 2);
    ASSERT_TRUE(pumpUntil([&] { return w.findPart(log) == nullptr; })) << app->notice;

    // Bearing settings (17): a powered bearing with the assembly tool carried.
    player().hotbar[0] = test::itemOf(kindValue(ItemKind::AssemblyTool));
    const int32_t bearing = addPartAt(w, kindValue(PartKind::Bearing), workshop::build, Vec3{0.0, 0.125, -1.0});
    notePartListChanged(w);
    // A copy, so the server's part keeps its old settings until the command arrives.
    Part draft = *w.findPart(bearing);
    draft.bearingMode = 2;
    draft.bearingMaxSpeed = 20.0f;
    draft.bearingMaxTorque = 300.0f;
    draft.bearingReversed = true;
    app->sendCommand(bearingSettingsCommand(draft));
    ASSERT_TRUE(pumpUntil([&] { return w.findPart(bearing)->bearingMode == 2; })) << app->notice;
    // One command carries all the settings, so the others can be read as soon as the mode has
    // changed.
    EXPECT_EQ(w.findPart(bearing)->bearingMaxTorque, 300.0f);
    EXPECT_TRUE(w.findPart(bearing)->bearingReversed);
}

TEST_F(WorkstationOnline, TheBearingPageSendsItsDraftOnlyOnApply)
{
    workshopOnServer();
    World& w = harness.server.world();
    player().hotbar[0] = test::itemOf(kindValue(ItemKind::AssemblyTool));
    const int32_t bearing = addPartAt(w, kindValue(PartKind::Bearing), workshop::build, Vec3{0.0, 0.125, -1.0});
    w.findPart(bearing)->bearingMode = 0;
    notePartListChanged(w);
    ASSERT_TRUE(pumpUntil([&] { return app->world.findPart(bearing) != nullptr; }));
    // Set only after the bearing has reached the client, because the page draws from the client's
    // World.
    app->workstationPartId = bearing;
    app->screen = App::Screen::Workbench;
    const auto page = [this] { app->drawWorkbenchScreen(); };

    clickOn(430.0f, 284.0f, page);  // STEERING
    clickOn(650.0f, 412.0f, page);  // travel near 80 degrees
    clickOn(310.0f, 484.0f, page);  // DIRECTION: REVERSED
    EXPECT_EQ(app->bearingDraft.bearingMode, 1);
    EXPECT_TRUE(app->bearingDraft.steerReversed);
    // Kept so that the value the server ends up with can be compared exactly with the one drafted
    // here. The check below is just a lower bound, since the precise angle depends on where the
    // click falls on the slider.
    const float travel = app->bearingDraft.steerRatio;
    EXPECT_GT(travel * 180.0f / std::numbers::pi_v<float>, 70.0f);
    // Nothing reaches either World before APPLY SETTINGS.
    pumpUntil([] { return false; }, 20);
    // The wait above has a condition that never holds, so it uses up its whole limit. A command
    // sent too early would have had time to arrive before these checks for no change.
    EXPECT_EQ(w.findPart(bearing)->bearingMode, 0);
    EXPECT_EQ(app->world.findPart(bearing)->bearingMode, 0);
    EXPECT_FALSE(w.findPart(bearing)->steerReversed);

    clickOn(500.0f, 809.0f, page);  // APPLY SETTINGS
    // The reversal starts out false on the server, so its turning true marks the arrival of the
    // command.
    ASSERT_TRUE(pumpUntil([&] { return w.findPart(bearing)->steerReversed; })) << app->notice;
    EXPECT_EQ(w.findPart(bearing)->bearingMode, 1);
    EXPECT_EQ(w.findPart(bearing)->steerRatio, travel);
    EXPECT_TRUE(w.findPart(bearing)->steerReversed);
    // The client's own part changes only when the server's state comes back, so this needs a wait
    // of its own.
    ASSERT_TRUE(pumpUntil([&] { return app->world.findPart(bearing)->bearingMode == 1; }));
}

TEST_F(WorkstationOnline, TheInspectionScreenResetsTheTripAndAddsOil)
{
    World& w = harness.server.world();
    w.jeepPresent = true;
    w.jeepPosition = player().position + Vec3{2.0, 0.0, 0.0};
    w.jeepComponentMask = maxJeepComponentMask;
    w.jeepControls.odometer = 1200.0;
    w.jeepControls.tripDistance = 500.0;
    w.jeepControls.oilLevel = 0.0f;
    // The fourth value is the oil, so the can starts with 20 units of it and none of the first
    // three liquids.
    player().hotbar[4] = test::itemOf(kindValue(ItemKind::JerryCan), FluidMixture{0.0f, 0.0f, 0.0f, 20.0f, true});
    ASSERT_TRUE(pumpUntil([this] { return app->world.hotbar[4].kind == kindValue(ItemKind::JerryCan); })) << app->notice;
    // Both the held can and the jeep must have reached the client before the screen is drawn and
    // clicked.
    ASSERT_TRUE(pumpUntil([this] { return app->world.jeepPresent; }));
    app->selectedHotbarSlot = 4;
    app->inspectedVehicleId = 0;
    app->screen = App::Screen::VehicleInspection;
    const auto screen = [this] { app->drawVehicleInspection(); };

    clickOn(860.0f, 834.0f, screen);  // RESET TRIP (67)
    ASSERT_TRUE(pumpUntil([&] { return w.jeepControls.tripDistance == 0.0; })) << app->notice;
    clickOn(1125.0f, 834.0f, screen);  // ADD HELD OIL (68)
    ASSERT_TRUE(pumpUntil([&] { return w.jeepControls.oilLevel > 0.0f; })) << app->notice;
    // The oil is moved and not created: what the engine gains has to be missing from the held can.
    EXPECT_LT(itemFluidMixture(player().hotbar[4]).oil, 20.0f);
}

}  // namespace
}  // namespace korvale
