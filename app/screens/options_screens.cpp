/*
 * Shows the three options pages and applies each control as soon as it is used. OPTIONS is the
 * hub: the other two pages return to it, and its DONE button goes to whatever screen was stored in
 * optionsReturnScreen. Most controls change the options member and then call saveOptions, while
 * the FPS limit and anti-aliasing go through setters that can refuse a value. The survival
 * controls write to the open World, or to the new-journey fields when none is open, and are
 * disabled online. The free functions hold the choices that do not need an App.
 */
#include "app/screens/options_screens.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "app/core/app.h"
#include "app/core/screenshots.h"
#include "app/screens/menu_backdrop.h"
#include "app/state/ui.h"
#include "gfx/input.h"
#include "gfx/window.h"
#include "platform/desktop_opener.h"
#include "world/world.h"

// Preferences are written to options.cfg as each control changes them; the survival
// rules are not preferences and travel with the world's next save or the next new
// journey instead. The volume sliders change the values every frame of a drag (the
// audio hears them at once) and the file is written once, on the release.

namespace korvale {

namespace {

constexpr Color optionsCardFlat{25, 33, 30, 245};

// Seconds between autosaves, with 0 for off. Entry k belongs to entry k of autosaveLabels, so the
// two tables must keep the same order: 180 goes with "3 MIN".
constexpr std::array<int32_t, 6> autosaveValues{0, 60, 180, 300, 600, 900};
constexpr std::array<const char*, 6> autosaveLabels{"OFF", "1 MIN", "3 MIN", "5 MIN", "10 MIN", "15 MIN"};
// The position in the table is the heat level itself, 0 to 3.
constexpr std::array<const char*, 4> heatLabels{"OFF", "MILD", "STANDARD", "HARSH"};
// The closing 0 stands for no limit and is labelled UNLIMITED when drawn.
constexpr std::array<uint32_t, 9> fpsPresets{30, 60, 90, 120, 144, 165, 240, 360, 0};
constexpr std::array<const char*, 4> shadowLabels{"OFF", "LOW", "MEDIUM", "HIGH"};
// Entry 0 names options.volume; entries 1 to 4 name audioCategories 0 to 3.
constexpr std::array<const char*, 5> volumeLabels{"MASTER", "VEHICLES / ENGINES / HORN", "AMBIENCE",
                                                   "INTERACTIONS / FOOTSTEPS", "UI"};

std::string percentText(float fraction)
{
    return formatFixed(fraction * 100.0f, 0) + "%";
}

}  // namespace

// Only the end being approached is checked: 0.03 goes down to 0.02 and stays there, and 0.49 goes
// up to 0.5. A direction of 0 counts as up.
float steppedSensitivity(float sensitivity, int32_t direction)
{
    if (direction < 0) {
        return std::max(sensitivity - 0.02f, 0.02f);
    }
    return std::min(sensitivity + 0.02f, 0.5f);
}

// The online test comes first, so a session on a server gets the server caption whether or not a
// journey is open.
std::string survivalPanelTitle(bool online, bool journeyOpen)
{
    if (online) {
        return "SURVIVAL / SERVER MANAGED";
    }
    return journeyOpen ? "THIS WORLD / SURVIVAL" : "NEW WORLD / SURVIVAL";
}

void chooseHeatLevel(World* openWorld, int32_t& formLevel, int32_t level)
{
    if (openWorld == nullptr) {
        formLevel = level;
        return;
    }
    // The comparison needs the old level, so it must run before the assignment below. Going from 1
    // to 3 clears the stress, as does any change to 0; going from 3 to 1, or pressing the current
    // level 2 again, keeps it.
    if (level == 0 || openWorld->heatSeverity < level) {
        openWorld->heatStress = 0.0f;
    }
    openWorld->heatSeverity = level;
}

// chosen is the stored preference and session the value the game started with. A difference is
// reported first, because the other two lines describe the running window and would not fit a
// choice still waiting for a restart.
AntiAliasingStatus antiAliasingStatus(int32_t chosen, int32_t session)
{
    if (chosen != session) {
        return {"Restart to apply this selection.", uiAccent};
    }
    // Past the first test both values are equal, so checking one of them is enough.
    if (chosen == 4) {
        return {"4x MSAA requested; depends on driver support.", uiMuted};
    }
    return {"Anti-aliasing is disabled for this session.", uiMuted};
}

// Unlike the main menu, this page does not return after a switch: the controls below the one
// clicked are still drawn and tested in the same frame.
void App::drawOptionsScreen()
{
    drawMenuBackdrop(ui, 240);
    drawScreenHeader("MAKE IT YOURS", "OPTIONS",
                     "Global preferences persist. Survival settings belong to the active world.");

    ui.label(online ? "SINGLE-PLAYER AUTOSAVE INTERVAL" : "AUTOSAVE INTERVAL", 100.0f, 266.0f);
    for (std::size_t k = 0; k < autosaveValues.size(); ++k) {
        if (ui.button(autosaveLabels[k], 100.0f + 110.0f * static_cast<float>(k), 301.0f, 100.0f, 43.0f, true,
                      options.autosaveSeconds == autosaveValues[k])) {
            options.autosaveSeconds = autosaveValues[k];
            // The timer starts over together with the interval, also when the button pressed was
            // the one already active.
            autosaveTimer = 0.0f;
            saveOptions();
        }
    }
    ui.text("Three rotating autosaves per journey. Manual saves are kept separately.", 100.0f, 361.0f, 19.0f,
            uiMuted, false);

    ui.label("MOUSE SENSITIVITY", 100.0f, 423.0f);
    ui.text(formatFixed(options.sensitivity, 2), 370.0f, 423.0f, 23.0f, uiCream, false);
    if (ui.button("-", 100.0f, 459.0f, 65.0f, 42.0f, true, false)) {
        // The file is written even when the value was already at its limit and did not change.
        options.sensitivity = steppedSensitivity(options.sensitivity, -1);
        saveOptions();
    }
    if (ui.button("+", 180.0f, 459.0f, 65.0f, 42.0f, true, false)) {
        options.sensitivity = steppedSensitivity(options.sensitivity, 1);
        saveOptions();
    }
    if (ui.button("AUDIO & CAMERA", 470.0f, 423.0f, 330.0f, 58.0f, true, false)) {
        setScreen(Screen::AudioComfort);
    }
    ui.text("Volume categories / head bob", 470.0f, 491.0f, 19.0f, uiMuted, false);
    if (ui.button("GRAPHICS & DISPLAY", 100.0f, 577.0f, 700.0f, 58.0f, true, false)) {
        setScreen(Screen::GraphicsDisplay);
    }
    ui.text("VSync, FPS limit, render detail and shadows.", 100.0f, 662.0f, 22.0f, uiMuted, false);

    drawMenuCard(ui, Rectangle{840.0f, 263.0f, 492.0f, 438.0f}, 245, Color{33, 45, 40, 245});
    ui.label(survivalPanelTitle(online, worldOpen), 865.0f, 289.0f);
    ui.text("DAYTIME HEAT", 865.0f, 317.0f, 14.0f, uiMuted, false);
    // Null stands for "no world open" in all the survival controls below, and chooseHeatLevel then
    // writes to newHeatLevel instead.
    World* openWorld = worldOpen ? &world : nullptr;
    // Read once before the loop, so all four buttons compare against the same level and a click
    // moves the highlight on the next frame.
    const int32_t heat = openWorld != nullptr ? world.heatSeverity : newHeatLevel;
    for (int32_t i = 0; i < 4; ++i) {
        if (ui.button(heatLabels[static_cast<std::size_t>(i)], 865.0f, 336.0f + 57.0f * static_cast<float>(i), 437.0f,
                      45.0f, !online, heat == i)) {
            chooseHeatLevel(openWorld, newHeatLevel, i);
        }
    }
    // The references bind to the open world's flags or to the form's, so each toggle below is
    // written once and works for both. No saveOptions follows, because these flags are not part of
    // options.
    bool& hunger = openWorld != nullptr ? world.hungerEnabled : newHunger;
    bool& thirst = openWorld != nullptr ? world.thirstEnabled : newThirst;
    if (ui.button(hunger ? "HUNGER: ON" : "HUNGER: OFF", 865.0f, 578.0f, 213.0f, 43.0f, !online, hunger)) {
        hunger = !hunger;
    }
    if (ui.button(thirst ? "THIRST: ON" : "THIRST: OFF", 1090.0f, 578.0f, 212.0f, 43.0f, !online, thirst)) {
        thirst = !thirst;
    }
    ui.text("Disabled needs do not drain or damage health.", 865.0f, 635.0f, 18.0f, uiMuted, false);
    ui.text("Health recovers when fed, hydrated and comfortable.", 865.0f, 662.0f, 17.0f, uiMuted, false);

    if (ui.button("SCREENSHOTS FOLDER", 475.0f, 755.0f, 325.0f, 39.0f, true, false)) {
        const std::filesystem::path folder = screenshotsFolder(*this);
        std::error_code error;
        // The error_code overload reports failure without throwing, and a folder that already
        // exists is not an error. If creating it fails, the desktop is not asked to open it, and
        // both failures give the same notice.
        std::filesystem::create_directories(folder, error);
        if (error || !openWithDesktop(folder)) {
            showNotice("Could not open screenshots folder.");
        }
    }
    if (ui.button("DONE", 100.0f, 813.0f, 260.0f, 47.0f, true, false)) {
        saveOptions();
        setScreen(optionsReturnScreen);
    }
}

// Changes here reach the running window or the options at once, apart from anti-aliasing, which
// waits for the next start, and the custom FPS text, which waits for APPLY.
void App::drawGraphicsScreen()
{
    drawMenuBackdrop(ui, 247);
    drawScreenHeader("MAKE IT YOURS", "GRAPHICS & DISPLAY",
                     "Display and rendering. Anti-aliasing changes require a restart.");
    drawMenuCard(ui, Rectangle{58.0f, 249.0f, 661.0f, 492.0f}, 245, optionsCardFlat);
    drawMenuCard(ui, Rectangle{745.0f, 249.0f, 636.0f, 492.0f}, 245, optionsCardFlat);

    ui.label("FRAME PACING", 82.0f, 270.0f);
    if (ui.button(options.vsync ? "VSYNC: ON" : "VSYNC: OFF", 82.0f, 306.0f, 609.0f, 50.0f, true, options.vsync)) {
        options.vsync = !options.vsync;
        if (options.vsync) {
            SetWindowState(FLAG_VSYNC_HINT);
        } else {
            ClearWindowState(FLAG_VSYNC_HINT);
        }
        // The frame limit is given to the window again after the VSync flag changes, in the same
        // order setFpsLimit uses, so the two settings stay in force together.
        SetTargetFPS(options.fpsLimit);
        saveOptions();
    }
    ui.label("FPS LIMIT", 82.0f, 384.0f);
    for (std::size_t i = 0; i < fpsPresets.size(); ++i) {
        const uint32_t preset = fpsPresets[i];
        const std::string label = preset == 0 ? std::string("UNLIMITED") : std::to_string(preset);
        // Three presets to a row: index 5, which is 165, goes to column 2 of row 1, at x = 82 +
        // 410 = 492 and y = 416 + 53 = 469.
        if (ui.button(label, 82.0f + 205.0f * static_cast<float>(i % 3), 416.0f + 53.0f * static_cast<float>(i / 3),
                      195.0f, 44.0f, true, options.fpsLimit == static_cast<int32_t>(preset))) {
            // setFpsLimit also rewrites fpsLimitText, so the custom field below follows the
            // preset, and it saves the options itself.
            setFpsLimit(preset);
        }
    }
    drawTextField("CUSTOM FPS / 0 IS UNLIMITED", fpsLimitText, 8, 4, true, 82.0f, 592.0f, 397.0f, false);
    if (ui.button("APPLY", 499.0f, 619.0f, 191.0f, 46.0f, true, false)) {
        uint32_t limit = 0;
        const char* first = fpsLimitText.data();
        const char* last = first + fpsLimitText.size();
        // The whole text must be a plain decimal number. "60x" stops at the x, so end is not last;
        // "-5" and " 60" fail at the first character, because no sign or space is accepted for an
        // unsigned type; a number too large for 32 bits sets the error. "1500" passes here and is
        // refused by setFpsLimit with its own notice.
        const auto [end, error] = std::from_chars(first, last, limit, 10);
        if (fpsLimitText.empty() || error != std::errc{} || end != last) {
            showNotice("Enter an FPS limit; 0 means unlimited.");
        } else {
            setFpsLimit(limit);
        }
    }
    ui.text("VSync and the FPS limit can be used together.", 82.0f, 694.0f, 21.0f, uiMuted, false);

    ui.label("RENDER DETAIL", 772.0f, 270.0f);
    if (ui.button("ECONOMY", 772.0f, 306.0f, 275.0f, 50.0f, true, options.quality == 0)) {
        options.quality = 0;
        saveOptions();
    }
    if (ui.button("STANDARD", 1063.0f, 306.0f, 291.0f, 50.0f, true, options.quality == 1)) {
        options.quality = 1;
        saveOptions();
    }
    ui.label("SHADOW QUALITY", 772.0f, 382.0f);
    for (int32_t i = 0; i < 4; ++i) {
        // Lays the four levels out two by two, with the column positions and widths of the RENDER
        // DETAIL buttons. HIGH, index 3, lands in the right column at y = 466.
        const bool even = i % 2 == 0;
        if (ui.button(shadowLabels[static_cast<std::size_t>(i)], even ? 772.0f : 1063.0f,
                      414.0f + 52.0f * static_cast<float>(i / 2), even ? 275.0f : 291.0f, 44.0f, true,
                      options.shadows == i)) {
            options.shadows = i;
            saveOptions();
        }
    }
    ui.label("ANTI-ALIASING", 772.0f, 532.0f);
    if (ui.button("OFF", 772.0f, 562.0f, 275.0f, 44.0f, true, options.antialiasing == 0)) {
        // setAntiAliasing writes the file first and changes options only if that worked, so after
        // a failed write the highlight stays on the old choice.
        setAntiAliasing(0);
    }
    if (ui.button("4x MSAA", 1063.0f, 562.0f, 291.0f, 44.0f, true, options.antialiasing == 4)) {
        setAntiAliasing(4);
    }
    // Worked out after the two buttons, so the line already matches a choice made in this frame.
    const AntiAliasingStatus status = antiAliasingStatus(options.antialiasing, startupAntiAliasing);
    ui.text(status.text, 772.0f, 617.0f, 18.0f, status.colour, false);
    if (ui.button(borderless ? "BORDERLESS / F11" : "WINDOWED / F11", 772.0f, 665.0f, 275.0f, 45.0f, true,
                  borderless)) {
        setBorderlessFullscreen(!borderless, true);
    }
    if (ui.button(options.dashboardHud ? "GAUGE HUD: ON" : "GAUGE HUD: OFF", 1063.0f, 665.0f, 291.0f, 45.0f, true,
                  options.dashboardHud)) {
        options.dashboardHud = !options.dashboardHud;
        saveOptions();
    }
    ui.text("Borderless uses a desktop window for streaming capture.", 772.0f, 717.0f, 17.0f, uiMuted, false);

    if (ui.button("BACK TO OPTIONS", 78.0f, 789.0f, 398.0f, 53.0f, true, false)) {
        setScreen(Screen::OptionsMenu);
    }
}

// The sliders and buttons change options directly, without saving. The single release test near
// the end writes the file for all of them.
void App::drawAudioComfortScreen()
{
    drawMenuBackdrop(ui, 247);
    drawScreenHeader("MAKE IT YOURS", "AUDIO & CAMERA COMFORT",
                     "Volume categories and head movement apply immediately.");
    drawMenuCard(ui, Rectangle{70.0f, 250.0f, 770.0f, 506.0f}, 245, optionsCardFlat);
    drawMenuCard(ui, Rectangle{866.0f, 250.0f, 504.0f, 506.0f}, 245, optionsCardFlat);

    for (int32_t i = 0; i < 5; ++i) {
        // A reference, so the write below lands in options itself. Row 0 is the master volume and
        // row i is category i - 1.
        float& value = i == 0 ? options.volume : options.audioCategories[static_cast<std::size_t>(i - 1)];
        const float y = 282.0f + 90.0f * static_cast<float>(i);
        ui.label(volumeLabels[static_cast<std::size_t>(i)], 96.0f, y);
        ui.text(percentText(value), 725.0f, y, 21.0f, uiCream, false);
        const float before = value * 100.0f;
        float percent = before;
        ui.slider(percent, 0.0f, 100.0f, 100.0f, y + 42.0f, 680.0f);
        // The value is written back only if the slider moved. Converting a fraction to percent and
        // back can round, so an unconditional write could nudge an untouched volume a little on
        // each frame.
        if (percent != before) {
            value = percent / 100.0f;
        }
    }

    ui.label("HEAD BOB", 891.0f, 282.0f);
    ui.text(options.headBob > 0.0f ? percentText(options.headBob) : std::string("OFF"), 1246.0f, 282.0f, 23.0f,
            uiSage, false);
    // The same guard as for the volumes keeps an untouched head bob exactly as it was stored.
    const float bobBefore = options.headBob * 100.0f;
    float bob = bobBefore;
    ui.slider(bob, 0.0f, 100.0f, 898.0f, 340.0f, 440.0f);
    if (bob != bobBefore) {
        options.headBob = bob / 100.0f;
    }
    if (ui.button("OFF", 894.0f, 386.0f, 210.0f, 43.0f, true, false)) {
        options.headBob = 0.0f;
    }
    if (ui.button("GENTLE", 1120.0f, 386.0f, 210.0f, 43.0f, true, false)) {
        // The slider above was drawn before this press, so it moves to 15% on the next frame.
        options.headBob = 0.15f;
    }
    ui.text("Camera motion only.", 894.0f, 478.0f, 24.0f, uiCream, false);
    ui.text("Walking animations remain active.", 894.0f, 519.0f, 22.0f, uiMuted, false);
    if (ui.button("PREVIEW HORN", 894.0f, 597.0f, 436.0f, 49.0f, true, false)) {
        audio.playEffect(SoundEffect::Horn, 1.0f);
    }
    if (ui.button("PREVIEW EFFECT", 894.0f, 659.0f, 436.0f, 49.0f, true, false)) {
        audio.playEffect(SoundEffect::Metal, 1.0f);
    }

    // A drag is written once, when it ends; so are the buttons' changes above.
    if (IsMouseButtonReleased(MOUSE_BUTTON_LEFT)) {
        saveOptions();
    }
    if (ui.button("BACK TO OPTIONS", 78.0f, 801.0f, 398.0f, 53.0f, true, false)) {
        // Also saved on leaving, so the file is current whichever frame the mouse release falls
        // in.
        saveOptions();
        setScreen(Screen::OptionsMenu);
    }
}

}  // namespace korvale
