/*
 * Draws the settings page of one bearing and packs an edited draft into a command. The mode
 * buttons run first, then the controls of the mode now in force, both working on whichever Part
 * the edited lambda picks. Angles and speeds are stored in radians and radians per second and are
 * converted to degrees and rpm just for display and dragging.
 */
#include "app/screens/bearing_page.h"

// Offline every click and drag goes straight into the World's bearing, live in the next
// step; online the page edits App::bearingDraft and only APPLY SETTINGS sends it.

#include <numbers>
#include <string>

#include "app/core/app.h"
#include "app/state/ui.h"
#include "net/protocol/client_command.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
// The index is the bearingMode value: 0 free, 1 steering, 2 powered.
constexpr const char* modeTexts[3] = {"FREE", "STEERING", "POWERED"};

}  // namespace

// float0 and flag change meaning with the mode in a4, so edits made under the other mode are not
// sent. Values go out in the stored units, without conversion to degrees or rpm.
ClientCommand bearingSettingsCommand(const Part& draft)
{
    ClientCommand command;
    command.type = commandNumber(CommandType::SetBearingMode);
    command.a0 = draft.id;
    command.a4 = draft.bearingMode;
    const bool steering = draft.bearingMode == 1;
    command.float0 = steering ? draft.steerRatio : draft.bearingMaxSpeed;
    command.float1 = draft.bearingMaxTorque;
    command.flag = steering ? draft.steerReversed : draft.bearingReversed;
    return command;
}

void App::drawBearingPage(const Part& bearing)
{
    // Copies the bearing when there is no valid draft or the draft belongs to another bearing.
    // Copying on each frame would wipe out edits not yet applied.
    if (online && (!bearingDraftValid || bearingDraft.id != bearing.id)) {
        bearingDraft = bearing;
        bearingDraftValid = true;
    }
    drawScreenHeader("MECHANICAL JOINT", "BEARING",
                     "Blue side stays fixed. Orange side and its connected branch rotate around the shown axis.");
    // Offline the bearing must still exist in the world, because the lookup result is dereferenced
    // directly.
    const auto edited = [&]() -> Part& { return online ? bearingDraft : *world.findPart(bearing.id); };

    for (int32_t i = 0; i < 3; ++i) {
        if (!ui.button(modeTexts[i], 100.0f + 225.0f * static_cast<float>(i), 260.0f, 210.0f, 49.0f, true,
                       edited().bearingMode == i)) {
            continue;
        }
        if (online) {
            bearingDraft.bearingMode = i;
        } else {
            std::string message;
            // Offline a mode change goes through the World, which can refuse it. The message it
            // fills in is then shown as a notice.
            if (!world.setBearingMode(bearing.id, i, message)) {
                showNotice(message);
            }
        }
    }

    // Fetched after the buttons, so the controls below follow a mode chosen in this same frame.
    Part& part = edited();
    if (part.bearingMode == 1) {
        // A stored 0.5236 radians shows as 30 degrees.
        float degrees = part.steerRatio * 180.0f / pi;
        ui.text("Travel: " + formatFixed(degrees, 0) + " degrees each side", 100.0f, 345.0f, 27.0f, uiSage, false);
        const float shown = degrees;
        ui.slider(degrees, 5.0f, 80.0f, 100.0f, 410.0f, 600.0f);
        // A stored travel outside the slider's range stays until the slider is dragged.
        if (degrees != shown) {
            part.steerRatio = pi * degrees / 180.0f;
        }
        if (ui.button(part.steerReversed ? "DIRECTION: REVERSED" : "DIRECTION: NORMAL", 100.0f, 460.0f, 420.0f, 49.0f,
                      true, false)) {
            part.steerReversed = !part.steerReversed;
        }
        ui.text("Wire a seat or its steering control to this bearing in steering mode.", 100.0f, 558.0f, 23.0f,
                uiCream, false);
        ui.text("A wooden handle, fork or other construction can form the rotating branch.", 100.0f, 602.0f, 23.0f,
                uiMuted, false);
    } else if (part.bearingMode == 2) {
        // Radians per second to rpm: 10.47 * 60 / 6.283 gives about 100.
        float rpm = part.bearingMaxSpeed * 60.0f / (2.0f * pi);
        ui.text("Maximum speed: " + formatFixed(rpm, 0) + " rpm", 100.0f, 343.0f, 25.0f, uiSage, false);
        // As with the travel, the speed is written back just when the slider moved it, so
        // converting to rpm and back cannot shift it by rounding.
        const float shownRpm = rpm;
        ui.slider(rpm, 10.0f, 300.0f, 100.0f, 393.0f, 600.0f);
        if (rpm != shownRpm) {
            part.bearingMaxSpeed = rpm * 2.0f * pi / 60.0f;
        }
        ui.text("Torque limit: " + formatFixed(part.bearingMaxTorque, 0) + " Nm", 100.0f, 446.0f, 25.0f, uiSage, false);
        // Torque needs no unit conversion, so the slider works directly on the stored value.
        ui.slider(part.bearingMaxTorque, 10.0f, 400.0f, 100.0f, 493.0f, 600.0f);
        if (ui.button(part.bearingReversed ? "ROTATION: REVERSED" : "ROTATION: NORMAL", 100.0f, 545.0f, 420.0f, 49.0f,
                      true, false)) {
            part.bearingReversed = !part.bearingReversed;
        }
        ui.text("Connect an engine or driven shaft. W/S controls it from the occupied seat.", 100.0f, 639.0f, 23.0f,
                uiCream, false);
    } else {
        ui.text("Turns freely from weight, movement and contact forces.", 100.0f, 350.0f, 28.0f, uiSage, false);
        ui.text("No steering or engine input is applied in this mode.", 100.0f, 403.0f, 23.0f, uiMuted, false);
        ui.text("Use it for rolling wheels or a freely swinging branch.", 100.0f, 470.0f, 23.0f, uiCream, false);
    }
    ui.text("Assembly tool: F connections / R steering, drive or fuel hose.", 100.0f, 717.0f, 21.0f, uiMuted, false);

    // Sending leaves the page open and the draft intact, so further edits can be applied
    // afterwards.
    if (online && ui.button("APPLY SETTINGS", 365.0f, 785.0f, 270.0f, 49.0f, true, false)) {
        sendCommand(bearingSettingsCommand(bearingDraft));
    }
    // Dropping the draft discards edits not applied online, and the next visit copies the bearing
    // afresh.
    if (ui.button("BACK", 100.0f, 785.0f, 240.0f, 49.0f, true, false)) {
        bearingDraftValid = false;
        setScreen(Screen::Playing);
    }
}

}  // namespace korvale
