/*
 * Checks the character and vessel screens at two levels. Plain tests call the helpers directly:
 * the preview state for a posture, the ordered list of vessels in reach, label clipping and page
 * counts. The two fixtures build on AppFrames and drive the whole app: they set up app->world and
 * the screen, send clicks at layout coordinates, then read app state or count coloured pixels in a
 * drawn frame. Card and row positions are computed in the fixtures, so a layout change has to be
 * carried over there and to the coordinates written in the tests.
 */
#include "app/screens/character_screens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/core/cameras.h"
#include "gfx/gfx.h"
#include "sim/construction/part_kind.h"
#include "tests/app/core/app_frame_fixture.h"
#include "tests/app/core/screen_pixels.h"
#include "tests/support/collider_worlds.h"
#include "tests/support/onfoot_worlds.h"
#include "tests/support/records.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {
namespace {

using uitest::AppFrames;
using uitest::Shot;


// The same helper makes the contents put into a bottle and the contents expected afterwards, so
// the two can be compared with ==.
FluidMixture mixture(float water, float oil)
{
    FluidMixture m;
    m.water = water;
    m.oil = oil;
    m.stored = true;
    return m;
}

// The midpoint is taken between the storage's own corners and then converted, so distances to the
// player are measured in world coordinates.
Vec3 storageCentreOf(const World& world, const Storage& storage)
{
    return world.storagePointToWorld(storage, (storage.minCorner + storage.maxCorner) * 0.5);
}

TEST(CharacterPreview, PosturesStandStillAndTheGaitsMove)
{
    CharacterState worn;
    worn.clothing[1] = 32;
    worn.clothingCondition[1] = 40.0f;
    // Prone, moving and running are set on purpose: the preview has to replace all three with its
    // own values and keep only the clothing and its condition.
    worn.posture = Posture::Prone;
    worn.groundSpeed = 2.0f;
    worn.running = true;
    struct Case {
        int32_t preview;
        Posture posture;
        float speed;
        bool running;
        float strideRate;  // radians per second
    };
    const Case cases[] = {
        {0, Posture::Standing, 0.0f, false, 6.0f},  {1, Posture::Crouching, 0.0f, false, 6.0f},
        {6, Posture::LyingOnSide, 0.0f, false, 6.0f}, {7, Posture::Standing, 3.0f, false, 6.0f},
        {8, Posture::Standing, 6.0f, true, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(previewPostureName(c.preview));
        const CharacterState at = characterPreviewState(worn, c.preview, 1.0);
        const CharacterState later = characterPreviewState(worn, c.preview, 1.5);
        EXPECT_EQ(at.posture, c.posture);
        EXPECT_EQ(at.groundSpeed, c.speed);
        EXPECT_EQ(at.running, c.running);
        // The two states are half a second apart, so the stride advances by 3 radians at rate 6
        // and by 5 at rate 10. Postures with zero speed advance it as well.
        EXPECT_NEAR(later.stridePhase - at.stridePhase, c.strideRate * 0.5f, 1e-5f);
        EXPECT_EQ(at.clothing, worn.clothing);
        EXPECT_EQ(at.clothingCondition, worn.clothingCondition);
    }
    EXPECT_STREQ(previewPostureName(8), "Run");
}

TEST(VesselList, OrderReachAndLabels)
{
    World world;
    world.playerPosition = Vec3{openGroundX, world.groundHeight(openGroundX, openGroundZ), openGroundZ};
    world.hotbar = Hotbar{};
    world.hotbar[2] = test::itemOf(kindValue(ItemKind::WaterBottle), mixture(0.5f, 0.0f));
    world.pack.entries.clear();
    ASSERT_TRUE(world.pack.addItems(test::itemOf(kindValue(ItemKind::WaterBottle), mixture(0.25f, 0.0f))));
    const int32_t packId = world.pack.entries.back().id;
    std::string message;
    const Vec3 p = world.playerPosition;
    // The box's centre is 5.5 m along x and 0.5 m along y and z, about 5.55 m from the player. The
    // two asserts below keep that between the clothing reach and the longer vessel reach, so the
    // listing can't pass by using the wrong limit.
    ASSERT_TRUE(world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, p + Vec3{5.0, 0.0, 0.0},
                                 p + Vec3{6.0, 1.0, 1.0}))
        << message;
    Storage& chest = world.storages.back();
    ASSERT_TRUE(chest.contents.addItems(test::itemOf(kindValue(ItemKind::WaterBottle), mixture(0.1f, 0.0f))));
    const int32_t chestEntry = chest.contents.entries.back().id;
    const double chestDistance = length(storageCentreOf(world, chest) - p);
    ASSERT_GT(chestDistance, clothingChestReach);
    ASSERT_LT(chestDistance, vesselStorageReach);

    const std::vector<VesselCandidate> list = vesselCandidates(world, VesselTarget{}, chest.id);
    ASSERT_EQ(list.size(), 3u);
    // Order is hotbar, pack, open storage. The reference holds the zero-based slot 2 while the
    // label counts from one, "Held 3". Pack and storage vessels are referred to by entry id, and a
    // storage entry also carries its storage's id.
    EXPECT_EQ(list[0].reference, (LiquidEndpoint{endpointHotbarSlot, 2, 0, 0}));
    EXPECT_EQ(list[0].label, "Held 3 / Water bottle");
    EXPECT_NEAR(list[0].contents.water, 0.5f, 1e-6f);
    EXPECT_GT(list[0].capacity, 0.0f);
    EXPECT_EQ(list[1].reference, (LiquidEndpoint{endpointPackEntry, packId, 0, 0}));
    EXPECT_EQ(list[1].label, "Pack #" + std::to_string(packId) + " / Water bottle");
    EXPECT_EQ(list[2].reference, (LiquidEndpoint{endpointStorageEntry, chestEntry, chest.id, 0}));

    // The same chest a metre farther off is out of the list; so is a storage not open.
    world.storages.back().minCorner.x += 1.0;
    world.storages.back().maxCorner.x += 1.0;
    EXPECT_EQ(vesselCandidates(world, VesselTarget{}, chest.id).size(), 2u);
    EXPECT_EQ(vesselCandidates(world, VesselTarget{}, 0).size(), 2u);

    // The same 60 characters are cut to 42 bytes for the list and 30 for the contents label; text
    // that already fits is returned unchanged.
    EXPECT_EQ(clippedLabel(std::string(60, 'a'), vesselListLabelBytes).size(), 42u);
    EXPECT_EQ(clippedLabel(std::string(60, 'a'), vesselContentsLabelBytes).size(), 30u);
    EXPECT_EQ(clippedLabel("Held 1", vesselListLabelBytes), "Held 1");
    // Eight vessels fill a page, so 8 still needs one and 9 needs two. An empty list counts as one
    // page, which leaves a page to show.
    for (const auto& [count, pages] : {std::pair{0u, 1}, {8u, 1}, {9u, 2}, {16u, 2}, {17u, 3}}) {
        EXPECT_EQ(vesselPageCount(count), pages) << count;
    }
}

TEST(VesselList, PlacedVesselsMustBeInReachAndInSight)
{
    // The seed-1977 fuel station's west wall, 0.35 m thick about site x - 8.
    World world;
    Vec3 site;
    for (const PointOfInterest& poi : world.pointsOfInterestNear(200.0f, Vec3{})) {
        if (poi.kind == kindValue(SiteKind::FuelStation)) {
            site = Vec3{poi.x, poi.y, poi.z};
        }
    }
    // Held vessels come before others in the list, and the check below looks at list[0] only, so
    // the hotbar must hold none.
    world.hotbar = Hotbar{};
    const double floor = site.y + 0.0115;
    const double z = site.z - 10.5;
    const double outside = world.groundHeight(site.x - 10.4, z);
    world.parts.push_back(test::partOf(9, kindValue(PartKind::SteelBarrel), 0, Vec3{site.x - 10.4, outside + 0.52, z}));
    struct Case {
        const char* name;
        Vec3 player;
        bool listed;
    };
    // The barrel stands at site x - 10.4, outside the wall. From x - 6.0 it is 4.4 m away with the
    // wall between; from x - 14.8 the distance is the same with nothing between, so only sight
    // differs. At x - 15.1 the view is clear but 4.7 m is too far.
    const Case cases[] = {
        {"4.4 m away behind the wall", Vec3{site.x - 6.0, floor, z}, false},
        {"4.4 m away in clear view", Vec3{site.x - 14.8, world.groundHeight(site.x - 14.8, z), z}, true},
        {"4.7 m away in clear view", Vec3{site.x - 15.1, world.groundHeight(site.x - 15.1, z), z}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.playerPosition = c.player;
        const std::vector<VesselCandidate> list = vesselCandidates(world, VesselTarget{}, 0);
        const bool listed = !list.empty() && list[0].reference == LiquidEndpoint{endpointPlacedPart, 9, 0, 0};
        EXPECT_EQ(listed, c.listed);
        if (listed) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test and leaves the part's name open.
            EXPECT_EQ(list[0].label.rfind("Nearby #9 / ", 0), 0u) << list[0].label;
        }
    }
}

// Places clicks and pixel checks on the six clothing cards, laid out in two columns and three
// rows.
class CharacterScreens : public AppFrames {
protected:
    // Card s's left edge and top, layout units.
    static float cardX(int32_t s) { return 560.0f + 409.0f * static_cast<float>(s % 2); }
    static float cardY(int32_t s) { return 235.0f + 167.0f * static_cast<float>(s / 2); }
    void clickOption(int32_t slot, int32_t option)
    {
        // Options lie 42 units apart below the card's heading. Slot 1, option 0 is therefore
        // clicked at x = 560 + 409 + 197 = 1166 and y = 235 + 84 = 319.
        click(cardX(slot) + 197.0f, cardY(slot) + 84.0f + 42.0f * static_cast<float>(option));
    }
    // The wardrobe's chest open, nothing to wear carried, the player distance metres
    // from the chest's centre across the ground.
    void chestAt(double distance)
    {
        const Storage& chest = app->world.storages.back();
        // Being open and being in reach are separate conditions: the chest stays the open storage
        // at either distance, so the tests vary only the distance.
        app->openStorageId = chest.id;
        const Vec3 centre = storageCentreOf(app->world, chest);
        app->world.playerPosition = Vec3{centre.x + distance, 0.0, centre.z};
    }
    // Text of the source line beyond where the short form ends.
    int longSourceInk(const Shot& shot) const
    {
        return uitest::inkOver(*app, shot, Rectangle{900.0f, 740.0f, 400.0f, 22.0f});
    }
};

TEST_F(CharacterScreens, NothingWornReadsBaseOutfitInEveryCard)
{
    app->world = wardrobeWorld();
    app->world.character.clothing = {};
    app->worldOpen = true;
    app->screen = App::Screen::Character;
    {
        const Shot shot(draw());
        for (int32_t s = 0; s < 6; ++s) {
            SCOPED_TRACE(s);
            const Rectangle line{cardX(s) + 16.0f, cardY(s) + 36.0f, 250.0f, 22.0f};
            // Muted ink proves the line is drawn, and the absence of cream proves it is not drawn
            // as a worn item. The shirt set further down turns slot 1 to cream.
            EXPECT_GT(uitest::pixelsNear(*app, shot, line, uiMuted, 10), 10);
            EXPECT_EQ(uitest::pixelsNear(*app, shot, line, uiCream, 10), 0);
        }
    }
    app->world.character.clothing[1] = 32;
    const Shot shot(draw());
    EXPECT_GT(uitest::pixelsNear(*app, shot, Rectangle{cardX(1) + 16.0f, cardY(1) + 36.0f, 250.0f, 22.0f}, uiCream,
                                 10),
              10);
}

TEST_F(CharacterScreens, AnOpenChestServesOnlyWithinReach)
{
    app->world = wardrobeWorld();
    // With the pack and this hotbar slot cleared, the chest is left as the source of the shirt
    // clicked below.
    app->world.pack.entries.clear();
    app->world.hotbar[4] = ItemRecord{};
    app->worldOpen = true;
    app->screen = App::Screen::Character;

    chestAt(3.6);
    {
        const Shot shot(draw());
        EXPECT_GT(longSourceInk(shot), 20);
    }
    // Out of reach the click must change nothing at all: item 32 stays on and no notice appears.
    // The limit lies between this 3.6 m and the 3.4 m used next.
    clickOption(1, 0);  // Work shirt, only in the chest
    EXPECT_EQ(app->world.character.clothing[1], 32);
    EXPECT_EQ(app->notice, "");

    chestAt(3.4);
    {
        const Shot shot(draw());
        EXPECT_EQ(longSourceInk(shot), 0);
    }
    clickOption(1, 0);
    EXPECT_EQ(app->world.character.clothing[1], 31);
    clickOption(1, 0);  // now worn: selected and off
    EXPECT_EQ(app->world.character.clothing[1], 31);
    click(cardX(1) + 329.0f, cardY(1) + 27.0f);  // Remove
    EXPECT_EQ(app->world.character.clothing[1], 0);

    // chestAt opens the chest again and a pack selection is made, so the cleared values below must
    // come from leaving for the inventory.
    chestAt(3.6);
    app->selectionGrid = InventoryGridKind::Pack;
    click(435.0f, 844.0f);  // INVENTORY / I
    EXPECT_EQ(app->screen, App::Screen::Inventory);
    EXPECT_EQ(app->openStorageId, 0);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);
}

TEST_F(CharacterScreens, PosturesAndDraggingThePortrait)
{
    app->worldOpen = true;
    app->screen = App::Screen::Character;
    // Posture buttons are 143 units apart, starting at 75, and 67 reaches into the button: index 8
    // is clicked at x = 1286, index 2 at x = 428.
    click(75.0f + 143.0f * 8.0f + 67.0f, 790.0f);  // Run
    EXPECT_EQ(app->characterPreviewPosture, 8);
    click(75.0f + 143.0f * 2.0f + 67.0f, 790.0f);  // Crawl
    EXPECT_EQ(app->characterPreviewPosture, 2);

    // 50 window pixels to the right with the button held over the portrait.
    const Vector2 from = app->ui.toScreen(300.0f, 480.0f);
    // Each input change gets its own frame. The press has to be seen while the pointer is over the
    // portrait, and the move while the button is down, or there is no drag to measure.
    uitest::moveMouse(from.x, from.y);
    step();
    uitest::setButton(MOUSE_BUTTON_LEFT, true);
    step();
    uitest::moveMouse(from.x + 50.0f, from.y);
    step();
    uitest::setButton(MOUSE_BUTTON_LEFT, false);
    step();
    // 50 window pixels give 0.6, which is 0.012 for each pixel.
    EXPECT_NEAR(app->characterPreviewYaw, 0.6f, 1e-4f);
    click(190.0f, 844.0f);  // RETURN / J
    EXPECT_EQ(app->screen, App::Screen::Playing);
}

class VesselsScreen : public AppFrames {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the lines after it use app.
        AppFrames::SetUp();
        app->world.hotbar = Hotbar{};
        app->world.pack.entries.clear();
        app->worldOpen = true;
        app->screen = App::Screen::Playing;
    }
    int rowsWithText(const Shot& shot) const
    {
        int rows = 0;
        for (int r = 0; r < 8; ++r) {
            // The comparison adds 1 for a row with more than 20 inked pixels. Rows are 48 apart
            // and the rectangle is 40 high, so neighbouring rows don't overlap.
            rows += uitest::inkOver(*app, shot, Rectangle{94.0f, 290.0f + 48.0f * static_cast<float>(r), 600.0f, 40.0f}) >
                    20;
        }
        return rows;
    }
    void clickView(int32_t row) { click(815.0f, 313.0f + 48.0f * static_cast<float>(row)); }
    void clickNext() { click(270.0f, 695.0f); }
    void clickDrink() { click(1141.0f, 665.0f); }
};

TEST_F(VesselsScreen, SeventeenVesselsMakeThreePages)
{
    for (std::size_t m = 0; m < hotbarSlotCount; ++m) {
        app->world.hotbar[m] = test::itemOf(kindValue(ItemKind::WaterBottle), mixture(0.5f, 0.0f));
    }
    // Ten pack bottles on top of the hotbar's make seventeen, shown as 8, 8 and 1. The first one
    // holds 0.05 * 0 = 0 water and still has to be listed.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(app->world.pack.addItems(test::itemOf(kindValue(ItemKind::WaterBottle),
            mixture(0.05f * static_cast<float>(i), 0.0f))));
    }
    app->openVesselScreen(0);
    ASSERT_EQ(app->screen, App::Screen::Vessels);
    {
        const Shot shot(draw());
        EXPECT_EQ(rowsWithText(shot), 8);
    }
    clickNext();
    clickNext();
    EXPECT_EQ(app->vesselListPage, 2);
    {
        const Shot shot(draw());
        EXPECT_EQ(rowsWithText(shot), 1);
    }
    clickNext();  // off on the last page
    EXPECT_EQ(app->vesselListPage, 2);
    // A page number beyond the end, as when the list shrinks, is brought back to the last page
    // within one frame.
    app->vesselListPage = 7;
    step();
    EXPECT_EQ(app->vesselListPage, 2);
    click(80.0f + 120.0f, 825.0f);  // BACK
    EXPECT_EQ(app->screen, App::Screen::Playing);
}

TEST_F(VesselsScreen, OnlyPureWaterOffersADrink)
{
    app->world.hotbar[4] = test::itemOf(kindValue(ItemKind::WaterBottle), mixture(0.4f, 0.01f));
    app->world.hotbar[5] = test::itemOf(kindValue(ItemKind::WaterBottle), mixture(0.5f, 0.0f));
    app->world.thirst = 50.0f;
    app->selectedHotbarSlot = 4;
    app->openVesselScreen(0);
    ASSERT_TRUE(app->selectedVesselValid);
    // The trace of oil, 0.01, is enough to refuse the drink: the contents stay exactly as they
    // were and no notice is given.
    clickDrink();
    EXPECT_EQ(app->world.hotbar[4].contents, mixture(0.4f, 0.01f));
    EXPECT_EQ(app->notice, "");

    clickView(1);  // the clean bottle in slot 6
    EXPECT_EQ(app->selectedVessel, (LiquidEndpoint{endpointHotbarSlot, 5, 0, 0}));
    clickDrink();
    EXPECT_LT(app->world.hotbar[5].contents.water, 0.5f) << app->notice;

    // A selection that leaves the list shows nothing, and comes back with it.
    const ItemRecord bottle = app->world.hotbar[5];
    // Only the slot is emptied; selectedVessel still points to it. Drawing must cope with a
    // selection that matches no listed vessel, and selectedVesselValid stays true so that the
    // details return with the bottle.
    app->world.hotbar[5] = ItemRecord{};
    {
        const Shot shot(draw());
        EXPECT_EQ(uitest::pixelsNear(*app, shot, Rectangle{940.0f, 326.0f, 400.0f, 26.0f}, uiSage, 10), 0);
    }
    EXPECT_TRUE(app->selectedVesselValid);
    app->world.hotbar[5] = bottle;
    const Shot shot(draw());
    EXPECT_GT(uitest::pixelsNear(*app, shot, Rectangle{940.0f, 326.0f, 400.0f, 26.0f}, uiSage, 10), 10);
}

}  // namespace
}  // namespace korvale
