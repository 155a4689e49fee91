/*
 * Draws the radio, crafting and building lighting panels from the current World and carries out
 * what their buttons ask. The radio and lighting panels look their target up again on each frame
 * and show a short "no longer here" page when it has gone. The radio panel lets its widgets change
 * local copies and applies the difference once at the end, while the lighting panel acts inside
 * each button. The free functions above the screens only read the World and work out what is to be
 * shown.
 */
#include "app/screens/panel_screens.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/interaction/aim_queries.h"
#include "app/interaction/commands.h"
#include "app/screens/menu_backdrop.h"
#include "app/state/ui.h"
#include "sim/construction/fire_pit.h"
#include "sim/construction/radio_beacon.h"
#include "world/item_kind.h"
#include "world/resource_history.h"
#include "world/world.h"

// Every control acts at once: offline on the App's World, online by a command whose
// effect shows when the server's snapshot brings it. Online the radio's controls are
// put back to the frame's start values after sending, so the screen never shows a
// state the server has not confirmed. The jeep radar is tuned with K at the radar
// itself online (the server tunes only camp radios near the player), so its channel
// row is off there.

namespace korvale {

namespace {

constexpr Color tubeCardFlat{30, 42, 39, 255};

// The pointer leads into world.beacons, so it is for immediate use and must not be kept while that
// list can change. It is null when no radio has this id.
RadioBeacon* findRadio(World& world, int32_t id)
{
    for (RadioBeacon& radio : world.beacons) {
        if (radio.id == id) {
            return &radio;
        }
    }
    return nullptr;
}

}  // namespace

// Target 0 is the jeep's radar. An id that is not found sets radioGone and still fills in the
// jeep's channel, so a caller has to test radioGone before it trusts the channel to belong to the
// target.
RadioTuning radioTuning(const World& world, int32_t radioTarget)
{
    RadioTuning tuning;
    if (radioTarget != 0) {
        for (const RadioBeacon& radio : world.beacons) {
            if (radio.id == radioTarget) {
                tuning.campRadio = true;
                tuning.channel = radio.channel;
                tuning.on = radio.transmitting;
                return tuning;
            }
        }
        tuning.radioGone = true;
    }
    tuning.channel = world.jeepRadioChannel;
    return tuning;
}

ScreenLine radarSignalLine(const World& world)
{
    const BeaconSighting sighting = world.nearestBeaconForJeep(radarRange);
    if (sighting.beacon == nullptr) {
        return {"NO SIGNAL ON THIS CHANNEL", uiAccent};
    }
    const Vec3 radio = world.radioBeaconPosition(*sighting.beacon);
    // Only x and z are used, so the distance shown is the one along the ground: 300 m and 400 m
    // apart on the two axes gives "500 m", whatever the difference in height.
    const double dx = radio.x - world.jeepPosition.x;
    const double dz = radio.z - world.jeepPosition.z;
    const float distance = static_cast<float>(std::sqrt(dx * dx + dz * dz));
    return {"SIGNAL RECEIVED / " + formatFixed(distance, 0) + " m", uiSage};
}

// One number carries three states: negative for an empty slot, exactly 0 for a broken tube, and
// above 0 for the condition in percent. A value such as 0.3 is not broken and still gets the
// percentage line.
ScreenLine tubeStatusLine(float condition)
{
    if (condition < 0.0f) {
        return {"Empty", uiMuted};
    }
    if (condition == 0.0f) {
        return {"Broken", uiMuted};
    }
    return {formatFixed(condition, 0) + "% condition", uiCream};
}

// Finds the remembered fixture among the lights that exist now and returns it with its current
// values. A fixture that is a placed part is known by its part id; one that belongs to a building
// is known by the building's key and its index there. An empty result means it was not found near
// the search point.
std::optional<LightSource> findLightingFixture(const World& world, const LightSource& target)
{
    Vec3 point = target.position;
    if (target.partId != 0) {
        if (const Part* part = world.findPart(target.partId)) {
            // A part may have moved since it was aimed at, so the search is centred on where it is
            // now. When the part no longer exists, the remembered position is used.
            point = world.partWorldPosition(*part);
        }
    }
    const uint64_t key = structureLightingKey(target.structure);
    for (const LightSource& source : world.lightSourcesNear(lightingSearchRadius, point)) {
        if (target.partId != 0) {
            if (source.partId == target.partId) {
                return source;
            }
        } else if (source.partId == 0 && !source.carried && structureLightingKey(source.structure) == key &&
                   source.fixtureIndex == target.fixtureIndex) {
            return source;
        }
    }
    return std::nullopt;
}

// start holds the tuning as it was when the frame began. It decides which controls appear, and at
// the end it shows whether anything was changed.
void App::drawRadioScreen()
{
    drawMenuBackdrop(ui, 246);
    const RadioTuning start = radioTuning(world, radioTarget);
    drawScreenHeader("FIND YOUR WAY BACK", radioTarget == 0 ? "VEHICLE RADAR" : "CAMP RADIO",
                     "Tune the radio and jeep radar to the same channel. No power is required for testing.");
    if (start.radioGone) {
        // The radar is not what the player came to tune: say so instead of showing it.
        ui.text("This radio is no longer here.", 100.0f, 280.0f, 28.0f, uiCream, false);
        if (ui.button("RETURN", 100.0f, 780.0f, 260.0f, 50.0f, true, false)) {
            setScreen(Screen::Playing);
        }
        // Leaving here keeps the channel row from being drawn with the jeep's channel, which
        // radioTuning filled in for the missing radio.
        return;
    }

    // The widgets change these copies only. The big channel number is drawn before the row, so it
    // shows a new choice on the next frame at the earliest.
    int32_t channel = start.channel;
    bool on = start.on;
    ui.text("CHANNEL " + std::to_string(channel), 100.0f, 252.0f, 49.0f, uiCream, true);
    // A camp radio can be tuned in both kinds of session, the jeep's radar only offline.
    const bool rowEnabled = start.campRadio || !online;
    for (int32_t k = 1; k <= radioChannelCount; ++k) {
        // Channels count from 1 and columns from 0, so channel 4 is at x = 100 + 80 * 3 = 340.
        if (ui.button(std::to_string(k), 100.0f + 80.0f * static_cast<float>(k - 1), 330.0f, 70.0f, 50.0f,
                      rowEnabled, channel == k)) {
            channel = k;
        }
    }
    if (!rowEnabled) {
        ui.text("Aim at the radar and press K to change its channel.", 100.0f, 392.0f, 21.0f, uiAccent, false);
    }
    if (start.campRadio) {
        if (ui.button(on ? "SIGNAL ON" : "SIGNAL OFF", 100.0f, 440.0f, 300.0f, 50.0f, true, on)) {
            on = !on;
        }
        ui.text("The jeep receives the nearest active radio on its selected channel.", 100.0f, 508.0f, 20.0f,
                uiMuted, false);
    } else {
        const ScreenLine signal = radarSignalLine(world);
        ui.text(signal.text, 100.0f, 440.0f, 28.0f, signal.colour, false);
        ui.text("Range: 2.5 km. Aim at a radar and press K to change its channel.", 100.0f, 486.0f, 20.0f, uiMuted,
                false);
    }

    // One test covers both controls, so a frame sends at most one tuning command, and pressing the
    // channel already in use sends none.
    if (channel != start.channel || on != start.on) {
        if (online) {
            sendCommand(tuneRadioCommand(radioTarget, channel, start.campRadio && on));
        } else if (start.campRadio) {
            RadioBeacon* radio = findRadio(world, radioTarget);
            // No null test is needed: start.campRadio is true only if radioTuning found this id in
            // the same World earlier in the frame, and nothing in between removes a radio.
            radio->channel = channel;
            radio->transmitting = on;
        } else {
            world.jeepRadioChannel = channel;
        }
    }
    if (ui.button("RETURN", 100.0f, 780.0f, 260.0f, 50.0f, true, false)) {
        setScreen(Screen::Playing);
    }
}

// The stones are counted again on each frame, so the number, its colour and the button follow the
// inventory without being told of a change.
void App::drawCraftingScreen()
{
    drawMenuBackdrop(ui, 247);
    drawScreenHeader("MAKE IT YOURSELF", "PERSONAL CRAFTING",
                     "Simple recipes you can make wherever you are. No crafting bench required.");
    ui.label("STONE FIRE PIT", 100.0f, 266.0f);
    // This is fixed text, while the colour and the button test firePitStoneCost; a change of the
    // cost has to be made in both.
    ui.text("8 stones", 100.0f, 296.0f, 44.0f, uiCream, true);
    const int32_t stones = world.countCarried(kindValue(ItemKind::Stone));
    ui.text("Carried: " + std::to_string(stones), 100.0f, 362.0f, 24.0f,
            stones < firePitStoneCost ? uiAccent : uiSage, false);
    ui.text("Place it with B. Aim at the pit and press E to light or extinguish it.", 100.0f, 420.0f, 22.0f, uiCream,
            false);
    ui.text("Provides nearby light and warmth. Fuel is not required during testing.", 100.0f, 456.0f, 20.0f, uiMuted,
            false);
    // Needs enough stones and a player who is not in the driver's seat. One stone short turns the
    // count to the accent colour and disables the button.
    if (ui.button("CRAFT FIRE PIT", 100.0f, 520.0f, 360.0f, 54.0f,
                  !world.inDriverSeat && stones >= firePitStoneCost, false)) {
        craftFirePit();
    }
    if (noticeTime > 0.0f) {
        ui.text(notice, 100.0f, 600.0f, 21.0f, uiAccent, false);
    }
    if (ui.button("RETURN / P", 100.0f, 780.0f, 260.0f, 50.0f, true, false)) {
        setScreen(Screen::Playing);
    }
    if (ui.button("INVENTORY / I", 380.0f, 780.0f, 260.0f, 50.0f, true, false)) {
        // Clears the open storage, the selected grid and the quantity to move, so the inventory
        // does not open with a choice left from an earlier visit.
        openStorageId = 0;
        selectionGrid = InventoryGridKind::None;
        moveQuantity = 0;
        setScreen(Screen::Inventory);
    }
}

// The fixture is looked up first, and the values shown for it come from that one result, so the
// panel is consistent within a frame even if a button changes the World halfway.
void App::drawBuildingLightingScreen()
{
    drawMenuBackdrop(ui, 247);
    drawScreenHeader("BUILDING LIGHTING", "T8 TROFFER",
                     "Four tube slots. Fixture and tube condition determine light output.");
    const std::optional<LightSource> fixture = findLightingFixture(world, lightingTarget.light);
    // Has to return before the lines below read through the optional, which would be undefined
    // when it is empty.
    if (!fixture) {
        ui.text("This fixture is no longer here.", 100.0f, 280.0f, 28.0f, uiCream, false);
        if (ui.button("BACK", 100.0f, 780.0f, 260.0f, 50.0f, true, false)) {
            setScreen(Screen::Playing);
        }
        return;
    }
    // The commands and World actions name the fixture as it stands now.
    AimedLight target = lightingTarget;
    // Only the copy is updated. lightingTarget keeps the light as it was aimed at and serves as
    // the search key again on the next frame.
    target.light = *fixture;
    const LightTarget worldTarget = lightTargetOf(target);

    ui.text("Fixture condition: " + formatFixed(fixture->condition, 0) + "%", 100.0f, 248.0f, 22.0f, uiSage, false);
    ui.text("Output: " + formatFixed(fixture->intensity * 100.0f, 0) + "%", 420.0f, 248.0f, 22.0f, uiSage, false);
    const int32_t tubes = world.countCarried(kindValue(ItemKind::FluorescentTube));
    ui.text("Carried tubes: " + std::to_string(tubes), 640.0f, 248.0f, 22.0f, uiMuted, false);

    for (int32_t i = 0; i < static_cast<int32_t>(tubeSlotCount); ++i) {
        // Cards are 292 wide and 312 apart, which leaves gaps of 20: slot 3 starts at 1036 and
        // ends at 1328.
        const float x = 100.0f + 312.0f * static_cast<float>(i);
        const float y = 292.0f;
        drawMenuCard(ui, Rectangle{x, y, 292.0f, 262.0f}, 255, tubeCardFlat);
        const float c = fixture->tubeCondition[static_cast<std::size_t>(i)];
        ui.label("TUBE " + std::to_string(i + 1), x + 20.0f, y + 20.0f);
        const ScreenLine status = tubeStatusLine(c);
        ui.text(status.text, x + 20.0f, y + 56.0f, 24.0f, status.colour, false);
        // A negative condition means an empty slot and gives INSTALL; a broken tube, at exactly 0,
        // gives REPLACE. Either way the player must be carrying at least one tube.
        if (ui.button(c < 0.0f ? "INSTALL" : "REPLACE", x + 20.0f, y + 124.0f, 252.0f, 48.0f, tubes > 0, false)) {
            if (online) {
                sendLightCommand(commandNumber(CommandType::FitFluorescentTube), target, 0, i);
            } else {
                // The cast turns a negative slot number into a huge one, so the single size test
                // rejects both ends. The selected slot is passed on only if it holds a tube: slot
                // 2 with a tube gives 2, slot 2 with stones gives -1.
                const std::size_t held = static_cast<std::size_t>(selectedHotbarSlot);
                const int32_t slot =
                    held < world.hotbar.size()
                        && world.hotbar[held].kind == kindValue(ItemKind::FluorescentTube) ? selectedHotbarSlot : -1;
                std::string message;
                showNotice(world.installFluorescentTube(worldTarget, i, slot, message)
                               ? "Tube installed. Removed tubes return to carried storage."
                               : message);
            }
        }
        // Enabled from 0 upwards, so a broken tube can be taken out as well; only an empty slot
        // disables it.
        if (ui.button("REMOVE", x + 20.0f, y + 188.0f, 252.0f, 48.0f, c >= 0.0f, false)) {
            if (online) {
                sendLightCommand(commandNumber(CommandType::RemoveFluorescentTube), target, 0, i);
            } else {
                std::string message;
                showNotice(world.removeFluorescentTube(worldTarget, i, message) ? "Tube returned to carried storage."
                                                                                 : message);
            }
        }
    }

    // Label and highlight come from the fixture as found at the start of the frame, so a press
    // shows on a later one.
    if (ui.button(fixture->on ? "SWITCH OFF" : "SWITCH ON", 100.0f, 590.0f, 300.0f, 50.0f, true, false)) {
        if (online) {
            sendLightCommand(commandNumber(CommandType::SwitchLight), target, 0, 0);
        } else {
            std::string message;
            // Only a failure gives a notice here, while installing or removing a tube reports
            // success too.
            if (!world.toggleLight(worldTarget, message)) {
                showNotice(message);
            }
        }
    }
    ui.text(lightingTarget.light.partId != 0 ? "No power required for testing."
                                             : "The wall switch controls all fixtures in this building.",
            420.0f, 604.0f, 20.0f, uiMuted, false);
    if (noticeTime > 0.0f) {
        ui.text(notice, 100.0f, 672.0f, 21.0f, uiAccent, false);
    }
    if (ui.button("BACK / E", 100.0f, 780.0f, 260.0f, 50.0f, true, false)) {
        setScreen(Screen::Playing);
    }
}

}  // namespace korvale
