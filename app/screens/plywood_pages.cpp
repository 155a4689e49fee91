/*
 * Draws the two workstation pages for plywood, one to choose a batch of panels and one to link
 * storage containers. Controls are drawn and answered in the same call, so a click changes the
 * App's fields at once and the code further down already sees the new value. The choices give a
 * batch volume, which is compared with the wood the world reports as usable; that result and a
 * check of the links decide whether panels can be made. The small calculations stand apart from
 * the drawing.
 */
#include "app/screens/plywood_pages.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/app.h"
#include "app/state/ui.h"
#include "net/protocol/client_command.h"
#include "world/world.h"

namespace korvale {

namespace {

// Lengths and widths are whole multiples of this, so the limit of 32 units is 32 * 0.125 = 4 m,
// the maximum the page's text states.
constexpr double plywoodGridUnit = 0.125;      // metres per length or width unit
constexpr double plywoodFullThickness = 0.125;  // metres at thickness index 0
constexpr double batchTolerance = 0.0000001;   // m3
constexpr int32_t maxPlywoodUnits = 32;
constexpr int32_t maxPlywoodQuantity = 99;
// The texts follow the thickness index, each half the one before, and must agree with the division
// in plywoodBatchVolume: index 2 is 0.125 / 4 = 0.03125 m.
constexpr const char* thicknessTexts[3] = {"125 mm", "62.5 mm", "31.25 mm"};

// A slider over 1..32 grid units; the result is whole and within range.
int32_t unitSlider(Ui& ui, int32_t units, float y)
{
    float value = static_cast<float>(units);
    ui.slider(value, 1.0f, static_cast<float>(maxPlywoodUnits), 90.0f, y, 560.0f);
    // The slider works on a float, so its value is rounded to the nearest unit, 12.6 becoming 13,
    // and then clamped in case it lies outside the range.
    return std::clamp(static_cast<int32_t>(std::lround(value)), 1, maxPlywoodUnits);
}

std::string metres(int32_t units)
{
    return formatFixed(static_cast<float>(units * plywoodGridUnit), 3) + " m";
}

std::string panels(int32_t quantity)
{
    return std::to_string(quantity) + (quantity == 1 ? " PANEL" : " PANELS");
}

}  // namespace

// Volume in cubic metres, with the thickness halved for each index step. Two panels of 16 by 8
// units at index 1 give 2 * 2.0 * 1.0 * 0.0625 = 0.25.
double plywoodBatchVolume(int32_t quantity, int32_t lengthUnits, int32_t widthUnits, int32_t thicknessIndex)
{
    return quantity * (lengthUnits * plywoodGridUnit) * (widthUnits * plywoodGridUnit) *
           (plywoodFullThickness / std::pow(2.0, thicknessIndex));
}

// The usable wood is a float while the batch is a double, so an exact match could fail by rounding
// alone. For a batch of 0.25, a usable 0.24999995 still passes and 0.2499 does not.
bool plywoodBatchCovered(float usable, double batch)
{
    return static_cast<double>(usable) + batchTolerance >= batch;
}

// An id of 0 means no link, and a single link fills both roles: 7 and 0 give 7 for input and
// output, 3 and 7 stay as they are. Both results are 0 only when neither link is set, which the
// plywood page shows as carried stock and inventory.
StationLinks stationLinks(const Part& station)
{
    const int32_t a = station.workstationStorageA;
    const int32_t b = station.workstationStorageB;
    return StationLinks{a != 0 ? a : b, b != 0 ? b : a};
}

void App::drawPlywoodPage(const Part& station)
{
    drawScreenHeader("MAKE IT YOURSELF", "CUSTOM PLYWOOD",
                     "Choose panel size and batch quantity. Existing plywood is protected by default.");
    ui.label("LENGTH / " + metres(plywoodLengthUnits), 90.0f, 258.0f);
    plywoodLengthUnits = unitSlider(ui, plywoodLengthUnits, 302.0f);
    ui.label("WIDTH / " + metres(plywoodWidthUnits), 90.0f, 356.0f);
    plywoodWidthUnits = unitSlider(ui, plywoodWidthUnits, 400.0f);
    ui.text("0.125 m increments / maximum 4 x 4 m.", 90.0f, 445.0f, 21.0f, uiMuted, false);

    ui.label("THICKNESS", 90.0f, 493.0f);
    for (int32_t i = 0; i < 3; ++i) {
        const std::string text = (i == plywoodThicknessIndex ? "> " : "") + std::string(thicknessTexts[i]);
        if (ui.button(text, 90.0f + 193.0f * static_cast<float>(i), 533.0f, 177.0f, 47.0f, true, false)) {
            plywoodThicknessIndex = i;
        }
    }

    ui.label("QUANTITY", 90.0f, 617.0f);
    // Enabled from 2 upwards, so the quantity cannot drop below 1.
    if (ui.button("-", 90.0f, 654.0f, 65.0f, 46.0f, plywoodQuantity >= 2, false)) {
        --plywoodQuantity;
    }
    ui.text(panels(plywoodQuantity), 185.0f, 664.0f, 25.0f, uiSage, false);
    // Read after the minus button, and used by both plus buttons for their limit and their sum.
    const int32_t before = plywoodQuantity;
    if (ui.button("+", 380.0f, 654.0f, 65.0f, 46.0f, before < maxPlywoodQuantity, false)) {
        plywoodQuantity = before + 1;
    }
    if (ui.button("+10", 465.0f, 654.0f, 100.0f, 46.0f, before < maxPlywoodQuantity, false)) {
        // Capping before adding keeps the result at 99 or less: 40 becomes 50, while 95 is first
        // cut to 89 and ends at 99.
        plywoodQuantity = std::min(before, maxPlywoodQuantity - 10) + 10;
    }

    // Worked out after the size, thickness and quantity controls, so the figures and the MAKE
    // button below match this frame's choices.
    const double batch =
        plywoodBatchVolume(plywoodQuantity, plywoodLengthUnits, plywoodWidthUnits, plywoodThicknessIndex);
    const float usable = world.usableWoodForPanels(station.id, plywoodLengthUnits, plywoodWidthUnits,
                                                   plywoodThicknessIndex, plywoodUseExisting);
    const bool covered = plywoodBatchCovered(usable, batch);
    const StationLinks links = stationLinks(station);
    ui.text("Batch wood: " + formatFixed(static_cast<float>(batch), 4) + " m3", 760.0f, 270.0f, 24.0f, uiSage, false);
    ui.text("Usable input: " + formatFixed(usable, 4) + " m3", 760.0f, 310.0f, 22.0f,
            static_cast<double>(usable) >= batch ? uiMuted : uiAccent, false);
    ui.text("IN: " + (links.input != 0 ? storageLinkLabel(links.input) : std::string("CARRIED STOCK")), 760.0f, 365.0f,
            20.0f, uiCream, false);
    ui.text("OUT: " + (links.output != 0 ? storageLinkLabel(links.output) : std::string("CARRIED INVENTORY")), 760.0f,
            402.0f, 20.0f, uiCream, false);
    if (ui.button("LINK INPUT / OUTPUT", 760.0f, 451.0f, 550.0f, 45.0f, true, false)) {
        storagePageOpen = true;
    }
    if (ui.button(plywoodUseExisting ? "EXISTING PLYWOOD: USE AS MATERIAL" : "EXISTING PLYWOOD: PROTECTED", 760.0f,
                  518.0f, 550.0f, 45.0f, true, false)) {
        plywoodUseExisting = !plywoodUseExisting;
    }
    ui.text("All excess returns as measured offcuts.", 760.0f, 596.0f, 21.0f, uiMuted, false);
    ui.text("The entire batch must fit before anything is used.", 760.0f, 631.0f, 20.0f, uiMuted, false);
    std::string linkProblem;
    const bool linksUsable = world.checkWorkstationLinks(station.id, linkProblem);
    if (!linksUsable) {
        ui.text(linkProblem, 760.0f, 680.0f, 18.0f, uiAccent, false);
    }

    // Needs both usable links and enough wood; the message drawn above explains only a link
    // problem.
    if (ui.button("MAKE " + panels(plywoodQuantity), 90.0f, 758.0f, 310.0f, 52.0f, linksUsable && covered, false)) {
        makePlywoodPanels();
    }
    if (ui.button("< WORKSTATION", 430.0f, 758.0f, 310.0f, 52.0f, true, false)) {
        plywoodPageOpen = false;
    }
    if (ui.button("BACK TO WORLD", 1010.0f, 810.0f, 330.0f, 48.0f, true, false)) {
        setScreen(Screen::Playing);
    }
}

void App::drawStorageLinkPage(const Part& station)
{
    drawScreenHeader("MAKE IT YOURSELF", "WORKSTATION STORAGE",
                     "Choose nearby input and output containers. Click either role to cycle available storage.");
    ui.label("INPUT / RAW MATERIAL", 90.0f, 280.0f);
    // Shows the stored link itself, not the one stationLinks fills in, so a role without its own
    // link can be told apart. The argument 0 selects the input role, 1 the output role.
    if (ui.button(storageLinkLabel(station.workstationStorageA), 90.0f, 325.0f, 600.0f, 55.0f, true, false)) {
        setWorkstationStorageLinks(0);
    }
    ui.label("OUTPUT / PANELS AND OFFCUTS", 90.0f, 435.0f);
    if (ui.button(storageLinkLabel(station.workstationStorageB), 90.0f, 480.0f, 600.0f, 55.0f, true, false)) {
        setWorkstationStorageLinks(1);
    }
    const bool linked = station.workstationStorageA != 0 || station.workstationStorageB != 0;
    if (ui.button("CLEAR BOTH LINKS", 760.0f, 325.0f, 420.0f, 55.0f, linked, false)) {
        // Online the request goes out as a command naming the station, and nothing is changed
        // locally here. Offline the world is changed directly, with 0 for both containers, and its
        // message is shown if it refuses.
        if (online) {
            ClientCommand command;
            command.type = commandNumber(CommandType::LinkWorkstationStorage);
            command.a0 = station.id;
            sendCommand(command);
        } else {
            std::string message;
            if (world.linkWorkstationStorage(station.id, 0, 0, message)) {
                showNotice("Workstation uses carried stock again.");
            } else {
                showNotice(message);
            }
        }
    }
    ui.text("One linked container serves both roles.", 90.0f, 590.0f, 24.0f, uiSage, false);
    ui.text("With either link set, personal material is never used.", 90.0f, 633.0f, 23.0f, uiCream, false);
    ui.text("With both links cleared, use carried material and inventory.", 90.0f, 675.0f, 22.0f, uiMuted, false);
    ui.text("Containers must stay within 4.5 m of the station.", 90.0f, 715.0f, 22.0f, uiMuted, false);
    if (ui.button("< WORKSTATION", 90.0f, 795.0f, 350.0f, 50.0f, true, false)) {
        storagePageOpen = false;
    }
    if (ui.button("BACK TO WORLD", 1000.0f, 795.0f, 350.0f, 50.0f, true, false)) {
        // Closes this page as well as leaving for the world, whereas the workstation button only
        // closes the page.
        storagePageOpen = false;
        setScreen(Screen::Playing);
    }
}

}  // namespace korvale
