/*
 * Tests the helpers that stage Worlds for self-test scenarios, add parts to them and fill the
 * player's hands. Most staging tests first dirty an App with leftovers, then stage and look for
 * anything that survived. Repeatability is tested by taking two Apps through the same stagings and
 * comparing ids, suppressed sites and the serialized text. The part and item tests work on a bare
 * World, with whole records compared so that a stray field shows up.
 */
#include "selftest/support/world_staging.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "save/save_text_writer.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "tests/support/part_limit_world.h"
#include "tests/support/temp_dir.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

// An App on a temporary save root; staging needs no window.
struct StagingApp {
    // Declared before app so that it is destroyed after it; the App's save root lies inside this
    // directory.
    test::TempDir data;
    std::unique_ptr<App> app;
    StagingApp()
    {
        std::filesystem::create_directories(data.path / "saves");
        app = std::make_unique<App>(data.path / "saves", data.path.string() + "/");
        app->screenTable = gameScreens();
    }
};

// Fields other than kind and count keep their defaults, so comparing a slot with this record also
// demands that nothing else was set.
ItemRecord item(int32_t kind, int32_t count)
{
    ItemRecord record;
    record.kind = kind;
    record.count = count;
    return record;
}

// Leaves the App as a previous scenario might: a World with content, a held build
// with its kept World, a pinned drag with an explicit click point, turned settings.
void dirty(App& app)
{
    app.world.parts.push_back(Part{});
    app.world.parts.back().id = app.world.nextPartId++;
    // A marker that a staged World must not contain; the repeat test looks for it afterwards.
    app.world.suppressedSites.insert(42);
    app.heldAssembly = 7;
    // Copied after the part and the marker site went in. If a staging put the kept World back
    // instead of dropping it, both would return and be noticed.
    app.heldRestoreWorld = app.world;
    app.stockDrag.pinned = true;
    app.stockDrag.explicitTarget = true;
    app.stockDrag.explicitHit.partId = 3;
    app.buildMode = false;
    app.selectedHotbarSlot = 2;
    app.placementYaw = 0.7f;
    app.heightOffset = 1.5f;
    app.thirdPersonDistance = 4.0f;
    app.screen = App::Screen::Pause;
}

// What two runs are compared by: the ids given to the appended parts, the suppressed sites, and
// the whole World as save text.
struct Staged {
    std::vector<int32_t> partIds;
    std::set<uint64_t> suppressed;
    std::string text;
};

// Dirties the App, stages it, then appends two parts. Their ids expose the part counter, which
// would differ if a staging carried on from the previous World's count. The text is taken last so
// that it includes both parts.
Staged stageAndAppend(App& app, const std::function<void(App&)>& stage)
{
    dirty(app);
    stage(app);
    Staged staged;
    staged.partIds.push_back(appendPart(app.world, corrugationFloor(2.0)));
    staged.partIds.push_back(appendPart(app.world, craftingSmokePart(20, Vec3{0.0, 1.1, 0.0})));
    staged.suppressed = app.world.suppressedSites;
    std::string message;
    staged.text = serializeWorld(app.world, message);
    EXPECT_TRUE(message.empty()) << message;
    return staged;
}

TEST(WorldStaging, EveryStagingRunTwiceGivesTheSameWorld)
{
    // resetsDrag is the expected fate of the pinned drag set by dirty: false means that the
    // staging leaves both flags as they were.
    struct Case {
        const char* name;
        std::function<void(App&)> stage;
        int32_t firstId;    // the camp furniture's ids stay counted after it is taken away
        bool resetsDrag;    // the removal site sets no placement state
    };
    // With firstId 5 the appended parts get ids 5 and 6, because four ids were used up before them
    // although no furniture part remains.
    const Case cases[] = {
        {"attachment site", [](App& app) { stageWorld(app, SiteStaging::Attachment, true); }, 1, true},
        {"removal site", [](App& app) { stageWorld(app, SiteStaging::Removal, false); }, 1, false},
        {"placement inventory", [](App& app) { loadStagedWorld(app, StagedLoad::PlacementInventory); }, 1, true},
        {"workshop smoke", [](App& app) { loadStagedWorld(app, StagedLoad::WorkshopSmoke); }, 5, true},
        {"placement smoke", [](App& app) { loadStagedWorld(app, StagedLoad::PlacementSmoke); }, 1, true},
        {"smoke visual", [](App& app) { loadStagedWorld(app, StagedLoad::SmokeVisual); }, 1, true},
    };
    // The Apps live through the whole table, so each case after the first starts from the previous
    // staging with fresh dirt on top.
    StagingApp first;
    StagingApp second;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Staged a = stageAndAppend(*first.app, c.stage);
        const Staged b = stageAndAppend(*second.app, c.stage);
        EXPECT_EQ(a.partIds, (std::vector<int32_t>{c.firstId, c.firstId + 1}));
        EXPECT_EQ(a.partIds, b.partIds);
        EXPECT_EQ(a.suppressed, b.suppressed);
        EXPECT_EQ(a.text, b.text);
        EXPECT_NE(a.suppressed.count(42), 1u) << "the previous World's sites must go with it";
        EXPECT_EQ(first.app->stockDrag.explicitTarget, !c.resetsDrag);
        EXPECT_EQ(first.app->stockDrag.pinned, !c.resetsDrag);
        EXPECT_EQ(first.app->screen, App::Screen::Playing);
    }
}

TEST(WorldStaging, StagedSiteLeavesNoGeneratedSiteNearTheOrigin)
{
    // An untouched World of the same generation as the staged ones. Without a site near its
    // origin, finding none after staging would prove nothing.
    World reference;
    reference.generation = 3;
    ASSERT_FALSE(reference.pointsOfInterestNear(stagedSiteClearRadius, Vec3{}).empty())
        << "the seed offers no site near the origin to suppress";

    StagingApp staging;
    stageWorld(*staging.app, SiteStaging::Attachment, false);
    const World& world = staging.app->world;
    EXPECT_TRUE(world.pointsOfInterestNear(stagedSiteClearRadius, Vec3{}).empty());
    bool fartherKept = false;
    // The wider search shows that sites beyond the clear radius survive; a staging that suppressed
    // everything would pass the check above but fail here.
    for (const PointOfInterest& site : world.pointsOfInterestNear(1200.0f, Vec3{})) {
        fartherKept = fartherKept || std::hypot(site.x, site.z) > stagedSiteClearRadius;
    }
    EXPECT_TRUE(fartherKept);
    EXPECT_FALSE(world.suppressedSites.empty());
}

TEST(WorldStaging, AttachmentSiteDropsTheKeptWorldAndSetsTheHands)
{
    StagingApp staging;
    App& app = *staging.app;
    dirty(app);
    stageWorld(app, SiteStaging::Attachment, true);
    const World& world = app.world;
    // The dirtied World and its kept copy each hold one part, so a single survivor here would mean
    // that cancelling the held build restored the copy.
    EXPECT_TRUE(world.parts.empty()) << "the kept World must not be put back";
    EXPECT_FALSE(app.heldRestoreWorld.has_value());
    EXPECT_EQ(app.heldAssembly, 0);
    EXPECT_EQ(world.generation, 3);
    EXPECT_FALSE(world.campEnabled);
    EXPECT_TRUE(world.initialStockAdded);
    EXPECT_TRUE(world.jeepPresent);
    EXPECT_EQ(world.campPosition, (Vec3{10000.0, 0.0, 10000.0}));
    EXPECT_EQ(world.hotbar, Hotbar{});
    EXPECT_FLOAT_EQ(world.timeOfDay, 10.5f);
    EXPECT_TRUE(app.buildMode);
    EXPECT_FALSE(app.jeepAttachment);
    EXPECT_TRUE(app.surfaceSnap);
    EXPECT_FALSE(app.gridSnap);
    EXPECT_EQ(app.selectedHotbarSlot, 4);
    EXPECT_EQ(app.thirdPersonDistance, 0.0f);
    EXPECT_EQ(app.placementYaw, 0.0f);
    EXPECT_EQ(app.heightOffset, 0.0f);
    EXPECT_EQ(app.freeAimDistance, 6.0f);
}

TEST(WorldStaging, RemovalSiteWithoutJeepKeepsItsPlaceAndComponents)
{
    StagingApp staging;
    App& app = *staging.app;
    dirty(app);
    // Set to a nonzero value first, so the zero expected below has to come from the staging.
    app.options.headBob = 1.0f;
    stageWorld(app, SiteStaging::Removal, false);
    const World& world = app.world;
    EXPECT_FALSE(world.jeepPresent);
    // The jeep's place is worked out from the terrain at the origin, using the World's own seed
    // and generation 3, and lies 5.0 above it. It is set even though the jeep is absent.
    const double ground = terrainHeight(world.seed, 3, 0.0, 0.0);
    EXPECT_EQ(world.jeepPosition, (Vec3{0.0, ground + 5.0, 0.0}));
    EXPECT_EQ(world.jeepComponentMask, 2047u);
    EXPECT_EQ(world.hotbar[0], item(kindValue(ItemKind::Wrench), 1));
    EXPECT_FLOAT_EQ(world.timeOfDay, 12.0f);
    EXPECT_FALSE(app.buildMode);
    EXPECT_EQ(app.selectedHotbarSlot, 0);
    EXPECT_EQ(app.options.headBob, 0.0f);
    EXPECT_TRUE(world.pointsOfInterestNear(stagedSiteClearRadius, Vec3{}).empty());
}

TEST(WorldStaging, LoadsCancelTheHeldBuildAndSetTheirWorld)
{
    StagingApp staging;
    App& app = *staging.app;

    // The App is dirtied again before each load, so no load can pass on what the one before it had
    // already cleaned up.
    dirty(app);
    loadStagedWorld(app, StagedLoad::PlacementInventory);
    EXPECT_FALSE(app.heldRestoreWorld.has_value());
    EXPECT_EQ(app.heldAssembly, 0);
    EXPECT_FALSE(app.world.campEnabled);
    EXPECT_FALSE(app.world.jeepPresent);
    EXPECT_EQ(app.world.playerPosition, (Vec3{20.0, 8.0, 20.0}));
    EXPECT_TRUE(app.gridSnap);
    EXPECT_EQ(app.selectionGrid, InventoryGridKind::None);

    dirty(app);
    loadStagedWorld(app, StagedLoad::WorkshopSmoke);
    EXPECT_TRUE(app.world.parts.empty());
    EXPECT_TRUE(app.world.storages.empty());
    EXPECT_TRUE(app.world.campEnabled);
    EXPECT_EQ(app.world.hotbar[0], item(kindValue(ItemKind::HandSaw), 1));
    EXPECT_EQ(app.sawMode, 2);
    EXPECT_FALSE(app.buildMode);
    // A control for the empty parts list above: the same installation in a new World does add
    // parts, so their absence means they were taken away and not that they were never there.
    World furnished;
    furnished.installCampFurniture();
    EXPECT_FALSE(furnished.parts.empty()) << "the camp furniture installs nothing to take away";

    dirty(app);
    loadStagedWorld(app, StagedLoad::PlacementSmoke);
    EXPECT_EQ(app.world.hotbar[4], item(kindValue(ItemKind::WeatheredPlank), 3));
    EXPECT_TRUE(app.buildMode);
    EXPECT_FALSE(app.surfaceSnap);

    dirty(app);
    loadStagedWorld(app, StagedLoad::SmokeVisual);
    EXPECT_EQ(app.world.campPosition, (Vec3{900.0, 0.0, 900.0}));
    EXPECT_EQ(app.world.jeepPosition, (Vec3{900.0, 0.0, 900.0}));
    EXPECT_EQ(app.sawMode, 1);
    EXPECT_EQ(app.thirdPersonDistance, 0.0f);
}

TEST(AppendPart, WritesThePartAsGivenWithTheNextId)
{
    World world;
    world.nextPartId = 40;
    // Of the first three arguments, 5 ends up as the assembly and 9 as the parent part. The
    // position is stored twice, as position and as attachPoint.
    const int32_t id = appendPart(world, customVehiclePart(5, 2, 9, 0.5f, 0.25f, Vec3{1.0, 2.0, 3.0},
                                                           Vec3{0.125, 0.125, 1.0}));
    EXPECT_EQ(id, 40);
    EXPECT_EQ(world.nextPartId, 41);
    ASSERT_EQ(world.parts.size(), 1u);
    const Part& part = world.parts[0];
    // Built field by field from defaults and compared as a whole, so a field that appendPart or
    // the builder sets unasked fails the test.
    Part expected;
    expected.id = 40;
    expected.kind = kindValue(PartKind::WoodenMbk);
    expected.position = Vec3{1.0, 2.0, 3.0};
    expected.yaw = 0.5f;
    expected.pitch = 0.25f;
    expected.size = Vec3{0.125, 0.125, 1.0};
    expected.assemblyId = 5;
    expected.parentPartId = 9;
    expected.attachPoint = Vec3{1.0, 2.0, 3.0};
    EXPECT_EQ(part, expected);
}

TEST(AppendPart, DefaultSizeAndPastThePartLimit)
{
    World world;
    // A zero size is stored as given and means the kind's default: partSize looks it up when
    // asked, so the record itself stays zero.
    const int32_t troffer = appendPart(world, craftingSmokePart(25, Vec3{0.0, 2.0, 0.0}));
    const Part* part = world.findPart(troffer);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->size, Vec3{});
    EXPECT_EQ(partSize(*part), partKindDefaultSize(kindValue(PartKind::FluorescentTroffer)));
    EXPECT_NE(partSize(*part), Vec3{});

    // appendPart does not enforce the limit. A World already holding maxParts takes one more part
    // with the next id, so a caller that must stay within the limit has to check it first.
    World full = test::partLimitWorld();
    ASSERT_EQ(full.parts.size(), maxParts);
    const int32_t next = full.nextPartId;
    EXPECT_EQ(appendPart(full, jeepCheckPart(5, Vec3{0.0, 0.592, -1.1}, Vec3{})), next);
    EXPECT_EQ(full.parts.size(), maxParts + 1);
    EXPECT_EQ(full.parts.back().assemblyId, 1);
}

// A pack whose every cell holds a full stack of stones.
InventoryGrid fullPack()
{
    InventoryGrid grid;
    // Cells are numbered row by row: the remainder gives the column and the quotient the row, so
    // in a grid 4 wide cell 6 would land in column 2, row 1. Ids come from the grid's own counter,
    // which keeps them distinct and leaves the counter ready for the next entry.
    for (int32_t cell = 0; cell < grid.cellCount; ++cell) {
        grid.entries.push_back(
            InventoryEntry{grid.nextEntryId++, item(kindValue(ItemKind::Stone), 16), cell % grid.width,
                           cell / grid.width, false, false});
    }
    return grid;
}

TEST(GiveItem, BringsTheKindIntoSlotFour)
{
    // setup changes a World with empty hands; check then gets that World as it was before the call
    // and after it. Slots are array indices, so slot 4 is hotbar[4].
    struct Case {
        const char* name;
        std::function<void(World&)> setup;
        int32_t kind;
        bool result;
        std::function<void(const World& before, const World& after)> check;
    };
    // Used where nothing may move, both when the kind is already in place and when the call is
    // refused.
    const auto unchanged = [](const World& before, const World& after) {
        EXPECT_EQ(after.hotbar, before.hotbar);
        EXPECT_EQ(after.pack, before.pack);
    };
    // A stack found in another slot moves whole: 3 wheels go from slot 6 to slot 4 and slot 6 is
    // left empty. From the pack a single piece is taken: of 2 bearings one lands in slot 4 and one
    // stays, and the displaced plank joins it, which makes two pack entries. With a full pack and
    // slot 4 occupied, the call returns false even though slot 6 holds the bearing.
    const Case cases[] = {
        {"already in slot 4", [&](World& w) { w.hotbar[4] = item(kindValue(ItemKind::Wheel), 2); },
         kindValue(ItemKind::Wheel), true, unchanged},
        {"full pack, another item in slot 4",
         [&](World& w) {
             w.pack = fullPack();
             w.hotbar[4] = item(kindValue(ItemKind::WeatheredPlank), 1);
             w.hotbar[6] = item(kindValue(ItemKind::Bearing), 1);
         },
         kindValue(ItemKind::Bearing), false, unchanged},
        {"only in slot 6", [&](World& w) { w.hotbar[6] = item(kindValue(ItemKind::Wheel), 3); },
         kindValue(ItemKind::Wheel), true,
         [&](const World&, const World& after) {
             EXPECT_EQ(after.hotbar[4], item(kindValue(ItemKind::Wheel), 3));
             EXPECT_EQ(after.hotbar[6], ItemRecord{});
         }},
        {"from the pack",
         [&](World& w) {
             w.hotbar[4] = item(kindValue(ItemKind::WeatheredPlank), 1);
             ASSERT_TRUE(w.pack.addItems(item(kindValue(ItemKind::Bearing), 2)));
         },
         kindValue(ItemKind::Bearing), true,
         [&](const World&, const World& after) {
             EXPECT_EQ(after.hotbar[4], item(kindValue(ItemKind::Bearing), 1));
             EXPECT_EQ(after.pack.entries.size(), 2u);
             EXPECT_EQ(after.countCarried(kindValue(ItemKind::Bearing)), 2);
             EXPECT_EQ(after.countCarried(kindValue(ItemKind::WeatheredPlank)), 1);
         }},
        {"carried nowhere", [&](World& w) { w.hotbar[4] = item(kindValue(ItemKind::WeatheredPlank), 1); },
         kindValue(ItemKind::Bearing), false, unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        // Empties the hands whatever a new World starts with, so a case holds just what its setup
        // puts there.
        world.hotbar = Hotbar{};
        c.setup(world);
        // Copied after setup and before the call, so the comparison shows the call's own effect.
        const World before = world;
        EXPECT_EQ(giveItemToSlotFour(world, c.kind), c.result);
        c.check(before, world);
    }
}

TEST(GiveItem, HammersFillThePackAndSheetsTheOtherSlots)
{
    World world;
    // Something to be cleared: a bearing still in the pack after the fill would fail the kind
    // comparison in the loop.
    ASSERT_TRUE(world.pack.addItems(item(kindValue(ItemKind::Bearing), 1)));
    fillHandsWithHammersAndSheets(world);
    int32_t hammers = 0;
    for (const InventoryEntry& entry : world.pack.entries) {
        EXPECT_EQ(entry.item.kind, 5);
        hammers += entry.item.count;
    }
    EXPECT_EQ(hammers, 30);
    // Entry numbering starts at 1 in the filled pack, although the bearing had an entry before.
    EXPECT_EQ(world.pack.entries.front().id, 1);
    // Thirty hammers must leave no room for even one more.
    EXPECT_FALSE(world.pack.addItems(item(kindValue(ItemKind::Hammer), 1)));
    for (std::size_t slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(world.hotbar[slot], item(kindValue(ItemKind::Hammer), 1));
    }
    // Three slots of five sheets make 15, next to the four single hammers in slots 0 to 3.
    for (std::size_t slot = 4; slot < 7; ++slot) {
        EXPECT_EQ(world.hotbar[slot], item(kindValue(ItemKind::CorrugatedMetalSheet), 5));
    }
}

}  // namespace
}  // namespace korvale
