/*
 * Draws the world settings form in two columns and writes each change straight into the caller's
 * variables. It keeps no copy of its own and saves nothing, so the caller decides what becomes of
 * the values. The editable flag locks only the seed and the starting camp; name, heat, cycle,
 * night share and survival rules can be changed either way.
 */
#include "app/screens/world_settings_panel.h"

#include <array>
#include <string>

#include "app/core/app.h"
#include "app/state/ui.h"

// Immediate mode: every control reads and changes the caller's values in this frame's
// drawing order, so the summary lines below the sliders already show this frame's drag.
// Positions are layout units of the reference layout.

namespace korvale {

namespace {

constexpr float leftX = 100.0f;
constexpr float rightX = 785.0f;
constexpr float columnWidth = 545.0f;
constexpr std::size_t maxWorldNameBytes = 64;
constexpr std::size_t maxSeedBytes = 10;
constexpr float minCycleMinutes = 10.0f;
constexpr float maxCycleMinutes = 96.0f;

}  // namespace

void App::drawWorldSettingsPanel(std::string& worldName, std::string& seedText, int32_t& heatLevel, float& fullCycle,
                                 float& nightShare, bool& experimentalCamp, bool& hunger, bool& thirst, bool editable)
{
    drawTextField("WORLD NAME", worldName, worldNameFieldId, maxWorldNameBytes, false, leftX, 305.0f, columnWidth,
                  false);
    // When locked, the seed is drawn as plain text, so no text field is created under
    // worldSeedFieldId.
    if (editable) {
        drawTextField("WORLD SEED", seedText, worldSeedFieldId, maxSeedBytes, true, leftX, 401.0f, columnWidth,
                      false);
    } else {
        ui.label("WORLD SEED / FIXED FOR THIS WORLD", leftX, 401.0f);
        ui.text(seedText, 112.0f, 440.0f, 25.0f, uiMuted, false);
    }

    ui.label("DAYTIME HEAT", leftX, 491.0f);
    static const std::array<const char*, 4> heatNames{"OFF", "MILD", "STANDARD", "HARSH"};
    for (int32_t i = 0; i < 4; ++i) {
        // The loop index is itself the stored heat level, so the order of the names matters: 2 is
        // STANDARD. A level outside 0..3 would highlight no button.
        if (ui.button(heatNames[static_cast<std::size_t>(i)], leftX + 140.0f * static_cast<float>(i), 523.0f, 130.0f,
                      46.0f, true, i == heatLevel)) {
            heatLevel = i;
        }
    }

    // Built before the slider runs, so during a drag this label shows the value from before this
    // frame's change.
    ui.label("FULL CYCLE: " + formatFixed(fullCycle, 0) + " MINUTES", leftX, 579.0f);
    ui.slider(fullCycle, minCycleMinutes, maxCycleMinutes, leftX, 614.0f, columnWidth);
    ui.text("10 MIN", leftX, 631.0f, 15.0f, uiMuted, false);
    ui.text("96 MIN", 595.0f, 631.0f, 15.0f, uiMuted, false);

    // The slider works on a percentage while the caller keeps a fraction, so the share is
    // converted here and written back every frame, dragged or not.
    float percent = nightShare * 100.0f;
    ui.label("NIGHT SHARE: " + formatFixed(percent, 0) + "%", leftX, 662.0f);
    ui.slider(percent, 0.0f, 100.0f, leftX, 697.0f, columnWidth);
    nightShare = percent / 100.0f;
    // A 48 minute cycle with a 25% night share reads 36.0 min of daylight and 12.0 min of night.
    ui.text("Daylight " + formatFixed((1.0f - percent / 100.0f) * fullCycle, 1) + " min   /   Night " +
                formatFixed(fullCycle * nightShare, 1) + " min",
            leftX, 722.0f, 19.0f, uiCream, false);

    ui.label("STARTING CONDITIONS", rightX, 305.0f);
    // The caption and highlight use the value from before the click, while the description below
    // already follows the new one. When locked, the button still shows the setting.
    if (ui.button(experimentalCamp ? "EXPERIMENTAL CAMP: ON" : "EXPERIMENTAL CAMP: OFF", rightX, 348.0f, 550.0f,
                  55.0f, editable, experimentalCamp)) {
        experimentalCamp = !experimentalCamp;
    }
    ui.text(experimentalCamp ? "Tools, parts, outfits, food and water for testing."
                             : "Only a canopy. Empty inventory. No vehicle.",
            rightX, 431.0f, 22.0f, uiCream, false);
    ui.text(editable ? "Natural terrain. Explore and settle at your own pace."
                     : "Seed and starting camp remain as this world was created.",
            rightX, 477.0f, 20.0f, uiMuted, false);

    ui.label("SURVIVAL RULES", rightX, 552.0f);
    if (ui.button(hunger ? "HUNGER: ON" : "HUNGER: OFF", rightX, 599.0f, 265.0f, 47.0f, true, hunger)) {
        hunger = !hunger;
    }
    if (ui.button(thirst ? "THIRST: ON" : "THIRST: OFF", 1070.0f, 599.0f, 265.0f, 47.0f, true, thirst)) {
        thirst = !thirst;
    }
    ui.text("Disable either need independently. Health remains active.", rightX, 674.0f, 18.0f, uiMuted, false);
    // The exact comparisons work because 0 and 100 percent divide to exactly 0 and 1. A share of
    // 0.99 still gets the dawn and dusk line.
    const char* balance = nightShare == 0.0f   ? "Always daylight. Time and growth keep moving."
                          : nightShare == 1.0f ? "Always night. Moon phases continue; no dawn or dusk."
                                               : "Dawn and dusk follow the selected day/night balance.";
    ui.text(balance, rightX, 715.0f, 18.0f, uiMuted, false);
}

}  // namespace korvale
