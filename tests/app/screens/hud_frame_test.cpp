/*
 * Checks how the heads-up display turns the world, the selected hotbar slot and a HudHintState
 * into an ordered list of hints, each made of a key text, an action text and a mouse glyph. Most
 * tests set a few state fields, call buildHudHints and look at the whole list, its first or last
 * entry, or whether an action occurs. The modes take precedence over one another, so several tests
 * leave competing state set to show which one wins. The last test covers the frame's clock, day
 * and slots, and the compass heading.
 */
#include "app/screens/hud_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/records.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {
namespace {

// Reduces hints to their keys in order, with an empty string where a hint has only a mouse glyph
// or plain text, so a test can check the sequence without spelling out the actions.
std::vector<std::string> keysOf(const std::vector<HudHint>& hints)
{
    std::vector<std::string> keys;
    for (const HudHint& hint : hints) {
        keys.push_back(hint.key);
    }
    return keys;
}

// Matches the whole action text, so a search for "Drop item" is not satisfied by "Drop weapon".
bool hasAction(const std::vector<HudHint>& hints, const std::string& action)
{
    for (const HudHint& hint : hints) {
        if (hint.action == action) {
            return true;
        }
    }
    return false;
}

// The acting player in the built-in jeep's driver seat.
World driverWorld()
{
    World world;
    world.inDriverSeat = true;
    world.seatAssemblyId = 0;
    return world;
}

TEST(HudHints, ConnectionModeShowsOnlyTheToolAndClosingHints)
{
    World world = driverWorld();  // seated and holding a plank: neither shows
    world.hotbar[4] = test::itemOf(kindValue(ItemKind::WeatheredPlank), 3);
    HudHintState state;
    state.connectionMode = true;
    state.online = true;
    // The whole list is compared, order included, so a seat or plank hint slipping in would fail.
    // The first entry is a title without key or glyph, and Chat is there because online is set.
    const std::vector<HudHint> expected = {
        {"", "STEERING / SEAT, CONTROL, BEARING", mouseGlyphNone},
        {"", "Select source", mouseGlyphLeft},
        {"R", "Connection type", mouseGlyphNone},
        {"X", "Remove aimed links", mouseGlyphNone},
        {"F", "Move mode", mouseGlyphNone},
        {"", "Clear selection", mouseGlyphRight},
        {"Enter", "Chat", mouseGlyphNone},
    };
    EXPECT_EQ(buildHudHints(world, 4, state), expected);

    state.fuelHoseActive = true;
    // Part number 0 counts as a chosen source, so the left button now asks for a destination. The
    // title and the X hint change too, Backspace is added, and Chat goes because online is
    // switched off.
    state.hoseSourcePart = 0;
    state.online = false;
    const std::vector<HudHint> hose = {
        {"", "FUEL HOSE / TANK -> ENGINE", mouseGlyphNone},
        {"", "Select destination", mouseGlyphLeft},
        {"R", "Connection type", mouseGlyphNone},
        {"X", "Disconnect hose", mouseGlyphNone},
        {"Backspace", "Undo hose support", mouseGlyphNone},
        {"F", "Move mode", mouseGlyphNone},
        {"", "Clear selection", mouseGlyphRight},
    };
    EXPECT_EQ(buildHudHints(world, 4, state), hose);
}

TEST(HudHints, DriverKeysFollowTheGamepad)
{
    const World world = driverWorld();
    HudHintState state;
    const std::vector<HudHint> keyboard = buildHudHints(world, 4, state);
    EXPECT_EQ(keysOf(keyboard),
              (std::vector<std::string>{"E", "Y", "W/S", "A/D", "Space", "Alt +", "L", "H", ""}));
    EXPECT_EQ(keyboard.back().action, "Parking brake OFF");
    EXPECT_FALSE(hasAction(keyboard, "Controller 1 / left stick analog"));

    // Pads are numbered from 0 in the state and from 1 in the text, so pad 0 reads "Controller 1".
    // Its buttons are added to the keyboard keys; "Pad Y" takes the ninth place, where the
    // keyboard list ends without a key, and the controller line follows.
    state.activePad = 0;
    const std::vector<HudHint> pad = buildHudHints(world, 4, state);
    EXPECT_EQ(keysOf(pad), (std::vector<std::string>{"E", "Y / Pad X", "W/S / LS", "A/D / LS", "Space/Pad B",
                                                     "Alt +", "L", "H", "Pad Y", ""}));
    EXPECT_EQ(pad.back(), (HudHint{"", "Controller 1 / left stick analog", mouseGlyphNone}));
}

TEST(HudHints, DriverAimedControlsAndBuiltVehicles)
{
    World world = driverWorld();
    HudHintState state;
    state.dashboardControl = 4;
    // -1 stands for no aimed part, while 0, used next, is a real one.
    state.aimedHingedPart = -1;
    EXPECT_TRUE(hasAction(buildHudHints(world, 4, state), "Apply parking brake"));
    // An aimed hinged part takes the click before the dashboard.
    state.aimedHingedPart = 0;
    state.aimedHingedOpen = true;
    // dashboardControl is still 4 here, so the missing brake hint shows the hinged part winning,
    // not the dashboard being unaimed.
    const std::vector<HudHint> hinged = buildHudHints(world, 4, state);
    EXPECT_TRUE(hasAction(hinged, "Close aimed part"));
    EXPECT_FALSE(hasAction(hinged, "Apply parking brake"));

    // A build without headlights: no L hint, its wheels and speed instead.
    test::addBuild(world, 7, Vec3{0.0, 0.0, 0.0});
    world.seatAssemblyId = 7;
    const std::vector<HudHint> build = buildHudHints(world, 4, HudHintState{});
    // The engine hint is second in the driver's list. It reads "Engine off" for a build with its
    // engine stopped and "No engine" below, where the seat belongs to the jeep but the jeep is
    // absent.
    EXPECT_EQ(build[1].action, "Engine off");
    EXPECT_FALSE(hasAction(build, "Lights"));
    EXPECT_TRUE(hasAction(build, "0 wheels / 0 km/h"));

    World noJeep = driverWorld();
    noJeep.jeepPresent = false;
    EXPECT_EQ(buildHudHints(noJeep, 4, HudHintState{})[1].action, "No engine");
}

TEST(HudHints, BuildAndPlacementBranches)
{
    World world;
    HudHintState state;
    state.buildMode = true;
    const std::vector<HudHint> empty = buildHudHints(world, 4, state);
    ASSERT_FALSE(empty.empty());
    EXPECT_EQ(empty.front(), (HudHint{"", "Select a held item", mouseGlyphNone}));
    EXPECT_TRUE(hasAction(empty, "Adjust placement"));
    EXPECT_TRUE(hasAction(empty, "Drop / Shift: stack"));

    struct Case {
        const char* name;
        HudHintState state;
        const char* action;  // the confirm hint (left button)
    };
    HudHintState held;
    held.heldAssembly = 3;
    held.placementValid = true;
    // Copies of the held state differ from it in one field each, so a changed confirm text can
    // only come from that field.
    HudHintState join = held;
    join.targetPart = 9;
    HudHintState jeep = held;
    jeep.lastTargetHitJeep = true;
    HudHintState place;
    place.buildMode = true;
    place.placementValid = true;
    const Case cases[] = {
        {"held, free", held, "Place in world"},
        {"held, on a build", join, "Join build"},
        {"held, on the jeep", jeep, "Join jeep"},
        {"build mode", place, "Place / confirm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<HudHint> hints = buildHudHints(world, 4, c.state);
        bool found = false;
        for (const HudHint& hint : hints) {
            // The first hint with the left-button glyph is taken as the confirm hint. The found
            // flag keeps the case from passing when no such hint is in the list.
            if (hint.mouseGlyph == mouseGlyphLeft) {
                EXPECT_EQ(hint.action, c.action);
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found);
        // Hitch belongs to carrying an assembly: expected in the three held cases, absent in plain
        // build mode.
        EXPECT_EQ(hasAction(hints, "Hitch"), c.state.heldAssembly != 0);
    }

    HudHintState storage;
    storage.buildMode = true;
    storage.storageRegion = true;
    // With the first corner set, the closing hint asks for the second one and gives the cell
    // count. The drop hint seen in ordinary build mode must not appear.
    storage.storageFirstCorner = true;
    storage.storageCells = 12;
    const std::vector<HudHint> region = buildHudHints(world, 4, storage);
    EXPECT_EQ(region.back().action, "Second corner / 12 cells");
    EXPECT_FALSE(hasAction(region, "Drop / Shift: stack"));
}

// The action shown beside a key; empty when the key has no hint.
std::string actionOf(const std::vector<HudHint>& hints, const std::string& key)
{
    for (const HudHint& hint : hints) {
        if (hint.key == key) {
            return hint.action;
        }
    }
    return "";
}

// In build mode each key's hint names what that key changes, in its current state.
TEST(HudHints, BuildModeKeysNameTheirSettings)
{
    World world;
    world.hotbar[4] = test::itemOf(kindValue(ItemKind::WeatheredPlank), 3);
    struct Case {
        const char* name;
        int32_t axisMode;
        bool grid, surface, jeep;
        // Only the pairs listed are checked, so a case may leave out keys it has no interest in. A
        // missing hint comes back as empty text and fails against the expected action.
        std::vector<std::pair<const char*, const char*>> keyed;
    };
    const Case cases[] = {
        {"defaults",
         0,
         false,
         true,
         false,
         {{"F", "Axis: Face normal"},
          {"MMB drag", "Rotate at anchor"},
          {"Wheel", "Hotbar"},
          {"Shift + wheel", "Reach"},
          {"PgUp / PgDn", "Height"},
          {"G", "Grid off"},
          {"Tab", "Surface / factory snap on"},
          {"C", "World attachment"},
          {"R", "Reset"},
          {"Q", "Drop / Shift: stack"}}},
        {"every toggle turned",
         1,
         true,
         false,
         true,
         {{"F", "Axis: Face edge A"},
          {"G", "Grid on"},
          {"Tab", "Surface / factory snap off"},
          {"C", "Jeep attachment"}}},
        {"second edge", 2, false, true, false, {{"F", "Axis: Face edge B"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HudHintState state;
        state.buildMode = true;
        state.placementValid = true;
        state.rotationAxisMode = c.axisMode;
        state.gridSnap = c.grid;
        state.surfaceSnap = c.surface;
        state.jeepAttachment = c.jeep;
        const std::vector<HudHint> hints = buildHudHints(world, 4, state);
        for (const auto& [key, action] : c.keyed) {
            EXPECT_EQ(actionOf(hints, key), action) << key;
        }
    }
}

TEST(HudHints, SawPreviewWritesTheCutPosition)
{
    const World world;
    HudHintState state;
    state.sawPreview = true;
    // The position is in metres. Mode 1 prints it as millimetres with two decimals, 12.50; mode 2
    // prints metres with three, and as 0.0125f lies slightly above 0.0125 it rounds to 0.013.
    state.sawCutPosition = 0.0125f;
    state.sawMode = 1;
    std::vector<HudHint> hints = buildHudHints(world, 4, state);
    EXPECT_EQ(hints.front().action, "Filet 12.50 mm");
    EXPECT_FALSE(hasAction(hints, "Offset"));
    state.sawMode = 2;
    // Being a log adds the milling hint at the very end; the board case before it had neither this
    // setting nor an Offset hint.
    state.sawStockIsLog = true;
    hints = buildHudHints(world, 4, state);
    EXPECT_EQ(hints.front().action, "Crosscut 0.013 m");
    EXPECT_TRUE(hasAction(hints, "Offset"));
    EXPECT_EQ(hints.back(), (HudHint{"E", "Mill log", mouseGlyphNone}));
}

TEST(HudHints, OnFootByTheHeldItem)
{
    World world;
    HudHintState state;
    world.hotbar[4] = test::itemOf(kindValue(ItemKind::PumpShotgun));
    world.hotbar[4].loadedShells = 3;
    std::vector<HudHint> hints = buildHudHints(world, 4, state);
    EXPECT_TRUE(hasAction(hints, "12 GA / 3 loaded"));
    EXPECT_TRUE(hasAction(hints, "Drop weapon"));
    EXPECT_FALSE(hasAction(hints, "Drop item"));

    // A new record replaces the shotgun in the slot, so its shell count goes with it.
    world.hotbar[4] = test::itemOf(kindValue(ItemKind::WaterBottle));
    state.holdingLiquid = true;
    state.aimedFuelFiller = 16;
    state.eatDrinkAction = "Drink held water";
    hints = buildHudHints(world, 4, state);
    // In this branch the mouse buttons are written out in the key text instead of shown as glyphs,
    // which is why they appear among the keys. The indexes below rely on this order.
    EXPECT_EQ(keysOf(hints), (std::vector<std::string>{"F", "LMB hold", "Shift + LMB", "B", "Q"}));
    EXPECT_EQ(hints[1].action, "Fill tank");
    EXPECT_EQ(hints[4].action, "Drop vessel");

    world.hotbar[4] = test::itemOf(kindValue(ItemKind::AssemblyTool));
    // A fresh state is passed, because the liquid, filler and drink settings above would otherwise
    // still apply to the tool.
    hints = buildHudHints(world, 4, HudHintState{});
    EXPECT_EQ(hints.back(), (HudHint{"F", "Wire mode", mouseGlyphNone}));
}

TEST(HudHints, ClosingRules)
{
    World world;
    world.character.posture = static_cast<Posture>(1);
    HudHintState state;
    // Two seconds of holding make 100 %: 3.0 would be 150 and is capped, and 0.5 further down
    // gives 25.
    state.rightingHold = 3.0f;  // 150 % capped
    state.notice = "Item placed.";
    state.noticeTime = 2.0f;
    state.online = true;
    std::vector<HudHint> hints = buildHudHints(world, 4, state);
    ASSERT_EQ(hints.size(), 5u);
    EXPECT_EQ(hints[0].action, "Righting jeep / 100%");
    EXPECT_EQ(hints[2], (HudHint{"Space", "Stand", mouseGlyphNone}));
    EXPECT_EQ(hints[3].action, "Item placed.");
    EXPECT_EQ(hints[4], (HudHint{"Enter", "Chat", mouseGlyphNone}));

    state.chatOpen = true;
    // The notice text is still set, so it is the expired time that hides it. In the same way
    // online stays true and the open chat alone removes the Chat hint.
    state.noticeTime = 0.0f;
    state.rightingHold = 0.5f;
    hints = buildHudHints(world, 4, state);
    EXPECT_EQ(hints.front().action, "Righting jeep / 25%");
    EXPECT_FALSE(hasAction(hints, "Chat"));
    EXPECT_FALSE(hasAction(hints, "Item placed."));
}

TEST(HudHints, PromptSegmentsBecomeKeyedHints)
{
    struct Case {
        const char* prompt;
        std::vector<HudHint> hints;
    };
    // Segments are split at the bar and lose their leading spaces. The first word becomes the key
    // and one space after it is dropped, so "E  OPEN" gives " OPEN" and trailing spaces remain.
    // LMB and RMB become glyphs with an empty key. Blank segments and an empty prompt give
    // nothing, a lone "E" serves as key and action, and "Radio CH 3" stays whole without a key.
    const Case cases[] = {
        {"E", {{"E", "E", mouseGlyphNone}}},
        {"LMB  CHOP DEAD TREE", {{"", " CHOP DEAD TREE", mouseGlyphLeft}}},
        {"E  OPEN STORAGE   |   X  RECOVER HARDWARE WHEN EMPTY",
         {{"E", " OPEN STORAGE   ", mouseGlyphNone}, {"X", " RECOVER HARDWARE WHEN EMPTY", mouseGlyphNone}}},
        {"E OPEN |    | RMB CLOSE", {{"E", "OPEN ", mouseGlyphNone}, {"", "CLOSE", mouseGlyphRight}}},
        {"HOLD V RIGHT JEEP|Radio CH 3", {{"HOLD", "V RIGHT JEEP", mouseGlyphNone}, {"", "Radio CH 3", mouseGlyphNone}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        std::vector<HudHint> hints;
        appendPromptHints(hints, c.prompt);
        EXPECT_EQ(hints, c.hints);
    }
}

TEST(HudHints, JeepSlotStandsInForAnEmptyPrompt)
{
    World world;
    world.hotbar[4] = test::itemOf(kindValue(ItemKind::WeatheredPlank));
    HudHintState state;
    state.jeepSlot = 2;
    EXPECT_EQ(buildHudHints(world, 4, state).back(), (HudHint{"", "Aim at fitting", mouseGlyphNone}));
    // A valid placement turns the advice into a left-button hint. Only the "Connect " prefix is
    // checked, leaving the fitting's name free.
    state.placementValid = true;
    const HudHint connect = buildHudHints(world, 4, state).back();
    EXPECT_EQ(connect.mouseGlyph, mouseGlyphLeft);
    EXPECT_EQ(connect.action.rfind("Connect ", 0), 0u);
    state.promptText = "E  OPEN";
    EXPECT_EQ(buildHudHints(world, 4, state).back(), (HudHint{"E", " OPEN", mouseGlyphNone}));
}

TEST(HudFrameFill, ClockDayAndHeading)
{
    World world;
    // 0.9999 of an hour is 59.994 minutes, and the display must cut this to 8:59 and not round up
    // to 60 or to the next hour.
    world.timeOfDay = 8.9999f;
    world.dayCount = 2.7f;
    world.hungerEnabled = false;
    world.hotbar[2] = test::itemOf(kindValue(ItemKind::WeatheredPlank), 5);
    const HudFrame frame = makeHudFrame(world, 2, 10.0f);
    EXPECT_EQ(frame.hour, 8);
    EXPECT_EQ(frame.minute, 59);
    EXPECT_EQ(frame.day, 3);
    EXPECT_EQ(frame.selectedSlot, 2);
    EXPECT_FALSE(frame.hungerEnabled);
    EXPECT_EQ(frame.hotbar[2].count, 5);
    EXPECT_EQ(frame.weather, "Clear");

    world.timeOfDay = 8.99999f;  // the lift alone would make it 60
    EXPECT_EQ(makeHudFrame(world, 0, 0.0f).minute, 59);
    world.timeOfDay = 13.5f;
    EXPECT_EQ(makeHudFrame(world, 0, 0.0f).minute, 30);

    // Heading is taken from the first point to the second: towards -z is 0 degrees, +x is 90 and
    // -x is -90. The height difference of 5 in the second check has no effect.
    EXPECT_NEAR(hudHeading(Vec3{1.0, 0.0, 1.0}, Vec3{1.0, 0.0, -4.0}), 0.0f, 1e-4f);
    EXPECT_NEAR(hudHeading(Vec3{0.0, 0.0, 0.0}, Vec3{2.0, 5.0, 0.0}), 90.0f, 1e-4f);
    EXPECT_NEAR(hudHeading(Vec3{0.0, 0.0, 0.0}, Vec3{-1.0, 0.0, 0.0}), -90.0f, 1e-4f);
}

}  // namespace
}  // namespace korvale
