/*
 * Checks the radio, crafting and lighting panels, first through the functions that choose their
 * texts and state, then through clicks and pixels in the App. Offline, a click changes app->world
 * at once. Online, the same click only sends a command, and the client's world changes when a
 * later snapshot brings the server's result, so those tests pump both sides between click and
 * check. Several tests also remove or omit the panel's target, which must leave a screen that can
 * still be closed.
 */
#include "app/screens/panel_screens.h"

#include <gtest/gtest.h>

#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "sim/construction/fire_pit.h"
#include "sim/construction/radio_beacon.h"
#include "tests/app/core/app_frame_fixture.h"
#include "tests/app/core/screen_pixels.h"
#include "tests/net/server/server_harness.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/lighting_worlds.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {
namespace {

using uitest::AppFrames;
using uitest::Shot;


RadioBeacon radioAt(int32_t id, const Vec3& position, int32_t channel, bool on)
{
    RadioBeacon radio;
    radio.id = id;
    radio.position = position;
    radio.channel = channel;
    radio.transmitting = on;
    return radio;
}

// Layout centre of channel button k (1..8) on the radio screen.
float channelX(int32_t k)
{
    // The buttons are 80 apart and channels count from 1, so channel 5 lies at 135 + 4 * 80 = 455.
    return 135.0f + 80.0f * static_cast<float>(k - 1);
}

TEST(RadioTuning, TheTargetChoosesTheRadarARadioOrNothing)
{
    World world;
    world.jeepRadioChannel = 6;
    world.beacons.push_back(radioAt(4, Vec3{1.0, 0.0, 1.0}, 3, false));
    struct Case {
        const char* name;
        int32_t target;
        bool campRadio;
        bool gone;
        int32_t channel;
    };
    // Target 0 means the jeep's radar; other values are looked up as beacon ids. Id 5 matches no
    // beacon, so radioGone is set and the channel falls back to the jeep's 6.
    const Case cases[] = {
        {"the jeep radar", 0, false, false, 6},
        {"a camp radio", 4, true, false, 3},
        {"a radio picked up since", 5, false, true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RadioTuning tuning = radioTuning(world, c.target);
        EXPECT_EQ(tuning.campRadio, c.campRadio);
        EXPECT_EQ(tuning.radioGone, c.gone);
        EXPECT_EQ(tuning.channel, c.channel);
        EXPECT_FALSE(tuning.on);
    }
}

TEST(RadarSignal, MeasuresAlongTheGroundOnTheRadarsChannel)
{
    World world = parkedJeepWorld();
    ASSERT_TRUE(world.hasRadar());
    world.jeepRadioChannel = 2;
    const Vec3 jeep = world.jeepPosition;
    // 40 m away across the ground and 30 m above: 50 m in a straight line.
    world.beacons.push_back(radioAt(1, jeep + Vec3{24.0, 30.0, 32.0}, 2, true));
    // Only the horizontal offsets count: 24 and 32 give 40, since 576 + 1024 = 1600. The height of
    // 30 would make it 50.
    ScreenLine line = radarSignalLine(world);
    EXPECT_EQ(line.text, "SIGNAL RECEIVED / 40 m");
    EXPECT_TRUE(uitest::near(line.colour, uiSage, 0));

    world.jeepRadioChannel = 3;
    line = radarSignalLine(world);
    EXPECT_EQ(line.text, "NO SIGNAL ON THIS CHANNEL");
    EXPECT_TRUE(uitest::near(line.colour, uiAccent, 0));

    world.jeepRadioChannel = 2;
    // The channel matches again, so here distance alone loses the signal; the text is the same as
    // for a wrong channel.
    world.beacons[0].position = jeep + Vec3{2600.0, 0.0, 0.0};
    EXPECT_EQ(radarSignalLine(world).text, "NO SIGNAL ON THIS CHANNEL");
}

TEST(TubeStatus, EmptyBrokenOrTheConditionInWholePercent)
{
    struct Case {
        float condition;
        const char* text;
        Color colour;
    };
    // A slot holds -1 when it has no tube and 0 when its tube is spent. Above that the condition
    // is shown in whole percent, 55.4 as 55.
    const Case cases[] = {
        {-1.0f, "Empty", uiMuted},
        {0.0f, "Broken", uiMuted},
        {55.4f, "55% condition", uiCream},
        {100.0f, "100% condition", uiCream},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ScreenLine line = tubeStatusLine(c.condition);
        EXPECT_EQ(line.text, c.text);
        EXPECT_TRUE(uitest::near(line.colour, c.colour, 0));
    }
}

class PanelScreens : public AppFrames {
protected:
    // The lighting rig's troffer with tubes (-1, 0, 55.4, 100), the player beside it,
    // no tube carried, aimed at it from the lighting screen.
    void openTroffer()
    {
        app->world = test::lightBuildWorld();
        Part* troffer = app->world.findPart(test::lightrig::troffer);
        // A failed ASSERT leaves this helper but not the test that called it, which then goes on
        // without a prepared fixture.
        ASSERT_NE(troffer, nullptr);
        // One slot for each state the buttons must tell apart: empty, broken, worn and new.
        troffer->tubeCondition = {-1.0f, 0.0f, 55.4f, 100.0f};
        app->worldOpen = true;
        const std::optional<LightSource> fixture = [&] {
            LightSource target;
            target.partId = test::lightrig::troffer;
            return findLightingFixture(app->world, target);
        }();
        ASSERT_TRUE(fixture.has_value());
        // Builds the aim result by hand, starting from a fresh AimedLight so nothing from an
        // earlier aim remains, with the light record looked up in this world.
        app->lightingTarget = AimedLight{};
        app->lightingTarget.found = true;
        app->lightingTarget.light = *fixture;
        app->screen = App::Screen::BuildingLighting;
    }
    std::array<float, 4> tubes() const
    {
        return app->world.findPart(test::lightrig::troffer)->tubeCondition;
    }
    // Card i's buttons, layout centres.
    static float cardX(int32_t i) { return 246.0f + 312.0f * static_cast<float>(i); }
    static constexpr float installY = 440.0f;
    static constexpr float removeY = 504.0f;
};

TEST_F(PanelScreens, OfflineTheChannelsTuneTheRadarOrTheCampRadioAtOnce)
{
    app->world = parkedJeepWorld();
    app->worldOpen = true;
    app->world.jeepRadioChannel = 1;
    app->world.beacons.push_back(radioAt(7, app->world.playerPosition + Vec3{1.0, 0.0, 0.0}, 2, true));
    app->radioTarget = 0;
    app->screen = App::Screen::RadioRadar;
    click(channelX(5), 355.0f);
    EXPECT_EQ(app->world.jeepRadioChannel, 5);
    EXPECT_EQ(app->world.beacons[0].channel, 2);

    app->radioTarget = 7;
    click(channelX(8), 355.0f);
    // The radio was placed transmitting, so this click switches it off.
    click(250.0f, 465.0f);  // SIGNAL ON
    EXPECT_EQ(app->world.beacons[0].channel, 8);
    EXPECT_FALSE(app->world.beacons[0].transmitting);
    // Still 5 from the first half: tuning the camp radio must not reach the jeep's radar.
    EXPECT_EQ(app->world.jeepRadioChannel, 5);
    click(230.0f, 805.0f);  // RETURN
    EXPECT_EQ(app->screen, App::Screen::Playing);
}

TEST_F(PanelScreens, ARadioThatIsGoneOffersOnlyTheWayBack)
{
    app->world = parkedJeepWorld();
    app->worldOpen = true;
    app->world.jeepRadioChannel = 1;
    // No beacon has this id, as when the radio was picked up while its screen was open.
    app->radioTarget = 9;
    app->screen = App::Screen::RadioRadar;
    {
        const Shot shot(draw());
        // No channel row and no signal line over the backdrop.
        EXPECT_EQ(uitest::inkOver(*app, shot, Rectangle{100.0f, 330.0f, 630.0f, 160.0f}), 0);
        EXPECT_GT(uitest::inkOver(*app, shot, Rectangle{100.0f, 280.0f, 400.0f, 30.0f}), 50);
    }
    // radioTuning falls back to the jeep's channel for a missing radio, so a click where channel 5
    // would be must not retune the jeep.
    click(channelX(5), 355.0f);
    EXPECT_EQ(app->world.jeepRadioChannel, 1);
    EXPECT_EQ(app->screen, App::Screen::RadioRadar);
    click(230.0f, 805.0f);
    EXPECT_EQ(app->screen, App::Screen::Playing);
}

TEST_F(PanelScreens, TheFirePitNeedsEightStonesAndNoDriver)
{
    struct Case {
        const char* name;
        int32_t stones;
        bool driver;
        bool passenger;
        bool crafted;
        Color countColour;
    };
    // The count's colour depends on the stones alone: in the driver seat it stays sage with 8
    // stones although crafting is refused. The passenger seat does not prevent crafting.
    const Case cases[] = {
        {"seven stones", 7, false, false, false, uiAccent},
        {"eight stones", 8, false, false, true, uiSage},
        {"eight stones in the driver seat", 8, true, false, false, uiSage},
        {"eight stones in the passenger seat", 8, false, true, true, uiSage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case, so stones, seats and crafted pits do not carry over.
        app->world = World{};
        app->worldOpen = true;
        app->world.hotbar[5] = ItemRecord{};
        app->world.hotbar[5].kind = kindValue(ItemKind::Stone);
        app->world.hotbar[5].count = c.stones;
        app->world.inDriverSeat = c.driver;
        app->world.inPassengerSeat = c.passenger;
        app->screen = App::Screen::PersonalCrafting;
        {
            const Shot shot(draw());
            const Rectangle count{100.0f, 362.0f, 160.0f, 26.0f};
            EXPECT_GT(uitest::pixelsNear(*app, shot, count, c.countColour, 12), 10);
            // The two candidate colours are told apart by their red channel; the one not expected
            // must be missing from the count.
            const Color other = c.countColour.r == uiSage.r ? uiAccent : uiSage;
            EXPECT_EQ(uitest::pixelsNear(*app, shot, count, other, 12), 0);
        }
        click(280.0f, 547.0f);  // CRAFT FIRE PIT
        // Crafting takes exactly 8 stones, leaving 0 of 8; a refused click leaves the 7 or 8 as
        // they were.
        EXPECT_EQ(app->world.countCarried(kindValue(ItemKind::Stone)), c.crafted ? c.stones - 8 : c.stones);
        EXPECT_EQ(app->screen, App::Screen::PersonalCrafting);
    }
    // Leftover storage and selection state, planted so that opening the inventory from here has
    // something to clear.
    app->openStorageId = 3;
    app->selectionGrid = InventoryGridKind::Pack;
    click(510.0f, 805.0f);  // INVENTORY / I
    EXPECT_EQ(app->screen, App::Screen::Inventory);
    EXPECT_EQ(app->openStorageId, 0);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);
}

TEST_F(PanelScreens, TubeButtonsFollowEachSlotAndTheCarriedTubes)
{
    openTroffer();
    ASSERT_EQ(app->world.countCarried(kindValue(ItemKind::FluorescentTube)), 0);
    // Nothing carried: no INSTALL or REPLACE acts; REMOVE is off on the empty slot only.
    for (int32_t i = 0; i < 4; ++i) {
        click(cardX(i), installY);
    }
    click(cardX(0), removeY);
    EXPECT_EQ(tubes(), (std::array<float, 4>{-1.0f, 0.0f, 55.4f, 100.0f}));

    click(cardX(2), removeY);
    // The slot goes back to -1, the empty mark, and the tube turns up among the carried items.
    EXPECT_EQ(tubes()[2], -1.0f);
    EXPECT_EQ(app->notice, "Tube returned to carried storage.");
    EXPECT_EQ(app->world.countCarried(kindValue(ItemKind::FluorescentTube)), 1);

    // The selected held slot's tube goes in when it holds one.
    const int32_t packTubes = app->world.countCarried(kindValue(ItemKind::FluorescentTube));
    app->world.hotbar[5] = ItemRecord{};
    app->world.hotbar[5].kind = kindValue(ItemKind::FluorescentTube);
    app->world.hotbar[5].count = 1;
    app->world.hotbar[5].condition = 77.0f;
    app->selectedHotbarSlot = 5;
    // Slot 0 is empty, so no old tube comes back. The carried count goes from 1 to 2 with the held
    // tube and returns to 1 after the install.
    click(cardX(0), installY);
    EXPECT_EQ(app->notice, "Tube installed. Removed tubes return to carried storage.");
    // 77 identifies the held tube; the one removed earlier had 55.4.
    EXPECT_EQ(tubes()[0], 77.0f);
    EXPECT_EQ(app->world.hotbar[5].count, 0);
    EXPECT_EQ(app->world.countCarried(kindValue(ItemKind::FluorescentTube)), packTubes);
}

TEST_F(PanelScreens, TheSwitchAndAFixtureThatIsGone)
{
    openTroffer();
    // Bit 0 of the part's flags is the switch, so the click must flip it whichever way it stood.
    const bool on = app->world.findPart(test::lightrig::troffer)->flags & 1u;
    click(250.0f, 615.0f);  // SWITCH ON / OFF
    EXPECT_NE(static_cast<bool>(app->world.findPart(test::lightrig::troffer)->flags & 1u), on);

    // The fixture vanishes while its screen is open, so the cards must disappear and BACK must
    // still work.
    std::erase_if(app->world.parts, [](const Part& p) { return p.id == test::lightrig::troffer; });
    {
        const Shot shot(draw());
        EXPECT_EQ(uitest::inkOver(*app, shot, Rectangle{100.0f, 330.0f, 1240.0f, 224.0f}), 0);
    }
    click(230.0f, 805.0f);  // BACK
    EXPECT_EQ(app->screen, App::Screen::Playing);
}

// The App joined over loopback to a server on a hand-moved clock, drawn in the UI
// window: a click's command reaches the server, its effect comes back in a snapshot.
class OnlinePanelScreens : public PanelScreens {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the lines below already use app.
        PanelScreens::SetUp();
        app->refreshSuspended = true;
        std::string message;
        ASSERT_TRUE(app->client.connect("127.0.0.1", harness.server.port(), app->joinName, "", "", message))
            << message;
        app->online = true;
        app->worldOpen = true;
        // Raised by hand before pumping; the wait below ends when the client clears it, so the
        // tests start with a world received from the server.
        app->awaitingFirstSnapshot = true;
        ASSERT_TRUE(pumpUntil([this] { return !app->awaitingFirstSnapshot; })) << app->notice;
    }
    // Steps the server and then the client until done() holds, for at most 400 rounds, which is 4
    // seconds of server time. The last call of done() catches a change that arrived in the final
    // round.
    bool pumpUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 400; ++i) {
            if (done()) {
                return true;
            }
            harness.step(0.01f);
            app->updateMultiplayer(0.016f);
        }
        return done();
    }
    net::test::ServerHarness harness;
};

TEST_F(OnlinePanelScreens, ACampRadioIsTunedByTheServer)
{
    World& server = harness.server.world();
    // One metre from the character as the server places it, since tuning from too far away is
    // refused.
    const Vec3 at = harness.state().roster.at(app->client.characterId()).position + Vec3{1.0, 0.0, 0.0};
    // Takes the id from the server's own counter and advances it, so a beacon made later cannot
    // get the same one.
    const int32_t id = server.nextBeaconId++;
    server.beacons.push_back(radioAt(id, at, 4, true));
    // The client learns of the beacon through a snapshot, so its screen can target the id only
    // after this wait.
    ASSERT_TRUE(pumpUntil([&] { return !app->world.beacons.empty(); }));
    app->radioTarget = id;
    app->screen = App::Screen::RadioRadar;

    click(250.0f, 465.0f);  // SIGNAL ON: sent, but shown as the server has it
    ASSERT_EQ(app->world.beacons.size(), 1u);
    // Directly after the click the client must still show the server's state; a local change made
    // in advance would fail here.
    EXPECT_TRUE(app->world.beacons[0].transmitting);
    ASSERT_TRUE(pumpUntil([&] { return !app->world.beacons[0].transmitting; })) << app->notice;
    EXPECT_FALSE(server.beacons[0].transmitting);
    EXPECT_EQ(server.beacons[0].channel, 4);

    click(channelX(6), 355.0f);
    EXPECT_EQ(app->world.beacons[0].channel, 4);
    ASSERT_TRUE(pumpUntil([&] { return app->world.beacons[0].channel == 6; })) << app->notice;
    // Tuning the channel must not switch the signal back on.
    EXPECT_FALSE(server.beacons[0].transmitting);
}

TEST_F(OnlinePanelScreens, TheRadarsChannelRowIsOffAndSendsNothing)
{
    const int32_t channel = app->world.jeepRadioChannel;
    // Picks a channel that differs from the current one, so a click that wrongly acted would be
    // visible.
    const int32_t other = channel == 5 ? 6 : 5;
    app->radioTarget = 0;
    app->screen = App::Screen::RadioRadar;
    {
        const Shot shot(draw());
        const Rectangle hint{100.0f, 392.0f, 520.0f, 24.0f};
        EXPECT_GT(uitest::pixelsNear(*app, shot, hint, uiAccent, 12), 10);
    }
    click(channelX(other), 355.0f);
    // A predicate that never holds runs all 400 rounds, giving a command sent by mistake time to
    // reach the server and be answered.
    pumpUntil([] { return false; });
    EXPECT_EQ(app->world.jeepRadioChannel, channel);
    EXPECT_EQ(harness.server.world().jeepRadioChannel, channel);
    // A refused command would have come back as the server's sentence.
    EXPECT_NE(app->notice, "Move closer to the camp radio.");
}

}  // namespace
}  // namespace korvale
