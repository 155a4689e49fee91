/*
 * Chooses and draws the workbench pages for the part being worked on, and works out from nearby
 * parts which actions to offer. drawWorkbenchScreen asks workbenchPage again on each draw, so a
 * page button only sets a flag and the next draw acts on it. The main page hands the held hotbar
 * item to workbenchInputs and uses the answer for its saw and clamp buttons. Both of those
 * functions only read the World; changes start from the clicks.
 */
#include "app/screens/workbench_screen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/app.h"
#include "app/screens/hud_atlas.h"
#include "app/screens/workstation_actions.h"
#include "app/state/ui.h"
#include "gfx/draw2d.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/item.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr Color workstationBackdrop{9, 14, 14, 215};
constexpr Color workstationPanelTint{145, 151, 140, 247};
constexpr Color workstationFlatBackdrop{15, 26, 26, 247};
constexpr double fittedReach = 3.0;  // metres, straight line, exclusive
constexpr double logReach = 4.0;     // metres, straight line, exclusive

constexpr const char* kicker = "MAKE IT YOURSELF";
constexpr const char* stockSubtitle = "Stock keeps its dimensions. Wooden MBK-N counts 12.5 cm length units.";

double distance(const Vec3& a, const Vec3& b)
{
    const Vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

bool isKind(const Part& part, PartKind kind)
{
    return part.kind == kindValue(kind);
}

}  // namespace

// The order of the tests is the priority. A bearing ignores both flags, and a workstation part
// with both flags set shows the storage page, not the plywood page.
WorkbenchPage workbenchPage(const World& world, int32_t partId, bool plywoodPageOpen, bool storagePageOpen)
{
    const auto found = std::find_if(world.parts.begin(), world.parts.end(), [&](const Part& p) { return p.id == partId; });
    if (found == world.parts.end()) {
        return WorkbenchPage::Missing;
    }
    const Part& part = *found;
    if (isKind(part, PartKind::Bearing)) {
        return WorkbenchPage::Bearing;
    }
    if (isWorkstationPartKind(part.kind) && storagePageOpen) {
        return WorkbenchPage::StorageLinks;
    }
    // The kind is tested along with the flag, so a flag left set has no effect on a part that has
    // no plywood page.
    if ((isKind(part, PartKind::WorkbenchHardware) || isKind(part, PartKind::SawMount)) && plywoodPageOpen) {
        return WorkbenchPage::Plywood;
    }
    if (isKind(part, PartKind::BenchVise)) {
        return WorkbenchPage::Vise;
    }
    if (isKind(part, PartKind::ResearchEquipment)) {
        return WorkbenchPage::InspectionKit;
    }
    return WorkbenchPage::Main;
}

// Works in two ways. A log is its own material and needs a hand saw in the hand; any other part
// looks for equipment fitted near it and for a log within reach.
WorkbenchInputs workbenchInputs(const World& world, const Part& part, const ItemRecord& held)
{
    WorkbenchInputs inputs;
    if (isKind(part, PartKind::DeadwoodLog)) {
        inputs.logId = part.id;
        inputs.canMill = held.kind == kindValue(ItemKind::HandSaw);
        return inputs;
    }
    const Vec3 at = world.partWorldPosition(part);
    for (const Part& other : world.parts) {
        // Equipment must share the assembly and the jeep flag as well as be near, so a
        // neighbouring build's saw mount does not count. The part itself is at distance 0 and
        // passes, which is how a saw mount opened directly finds itself.
        if (other.assemblyId != part.assemblyId || other.onJeep != part.onJeep ||
            distance(world.partWorldPosition(other), at) >= fittedReach) {
            continue;
        }
        inputs.sawMount = inputs.sawMount || isKind(other, PartKind::SawMount);
        inputs.vise = inputs.vise || isKind(other, PartKind::BenchVise);
        inputs.inspectionKit = inputs.inspectionKit || isKind(other, PartKind::ResearchEquipment);
    }
    for (const Part& other : world.parts) {
        // Takes the first log in list order, not the nearest: with one at 3.9 m listed before one
        // at 1 m, the first is milled. Logs need not belong to the same assembly, unlike
        // equipment.
        if (isKind(other, PartKind::DeadwoodLog) && distance(world.partWorldPosition(other), at) < logReach) {
            inputs.logId = other.id;
            break;
        }
    }
    // A hand saw in the hand does not help here; away from the log's own page only a saw mount
    // allows milling.
    inputs.canMill = inputs.sawMount;
    return inputs;
}

// Also used by the vehicle inspection screen. With a skin it darkens the whole layout and lays the
// panel on top with a 22 unit margin on each side (1440 - 2 * 22 = 1396); without one a single,
// more opaque fill does both.
void App::drawWorkstationBackdrop()
{
    const Rectangle whole = ui.toScreen(Rectangle{0.0f, 0.0f, uiLayoutWidth, uiLayoutHeight});
    if (ui.skin.id == 0) {
        DrawRectangleRec(whole, workstationFlatBackdrop);
        return;
    }
    DrawRectangleRec(whole, workstationBackdrop);
    const HudAtlasRect& r = hudAtlasRect(HudAtlasEntry::DarkPanel);
    const NPatchInfo patch{Rectangle{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                                     static_cast<float>(r.height)},
                           r.left, r.top, r.right, r.bottom, NPATCH_NINE_PATCH};
    DrawTextureNPatch(ui.skin, patch, ui.toScreen(Rectangle{22.0f, 22.0f, 1396.0f, 856.0f}), Vector2{0.0f, 0.0f},
                      0.0f, workstationPanelTint);
}

void App::drawWorkbenchScreen()
{
    drawWorkstationBackdrop();
    const Part* found = world.findPart(workstationPartId);
    // A copy: the clicked actions may change the part list under the page.
    const Part part = found != nullptr ? *found : Part{};
    // The empty Part made above when nothing is found is only a placeholder; the Missing case does
    // not use it.
    switch (workbenchPage(world, workstationPartId, plywoodPageOpen, storagePageOpen)) {
    case WorkbenchPage::Missing:
        drawWorkbenchMissingPage();
        break;
    case WorkbenchPage::Bearing:
        drawBearingPage(part);
        break;
    case WorkbenchPage::StorageLinks:
        drawStorageLinkPage(part);
        break;
    case WorkbenchPage::Plywood:
        drawPlywoodPage(part);
        break;
    case WorkbenchPage::Vise:
    case WorkbenchPage::InspectionKit:
        drawViseOrInspectionPage(part);
        break;
    case WorkbenchPage::Main:
        drawWorkbenchMainPage(part);
        break;
    }
}

void App::drawWorkbenchMissingPage()
{
    drawScreenHeader(kicker, "CUSTOM WORKBENCH", stockSubtitle);
    ui.text("The working piece is no longer available.", 90.0f, 285.0f, 26.0f, uiCream, false);
    if (ui.button("BACK", 90.0f, 770.0f, 230.0f, 46.0f, true, false)) {
        setScreen(Screen::Playing);
    }
}

// Serves a log as well as a bench or saw mount. The upper half is shared, and a log leaves before
// the equipment section.
void App::drawWorkbenchMainPage(const Part& part)
{
    const bool log = isKind(part, PartKind::DeadwoodLog);
    const std::string title = log ? "MILL A LOG" : isKind(part, PartKind::SawMount) ? "SAW STATION" : "CUSTOM WORKBENCH";
    drawScreenHeader(kicker, title, stockSubtitle);
    // Keeps the index inside the hotbar whatever the selected slot holds.
    const int32_t slot = std::clamp(selectedHotbarSlot, 0, static_cast<int32_t>(hotbarSlotCount) - 1);
    const ItemRecord held = world.hotbar[static_cast<std::size_t>(slot)];
    const WorkbenchInputs inputs = workbenchInputs(world, part, held);

    ui.text(log ? itemDescription(itemFromPart(part)) : std::string("Workspace / fit equipment to your connected frame"),
            90.0f, 266.0f, 25.0f, uiSage, false);
    ui.text(log ? "Saw the squared timber into useful stock."
                : "Put a log within 4 m; attach a saw mount to enable milling.",
            90.0f, 321.0f, 22.0f, uiCream, false);
    // Log id 0 means no log in reach. Both halves are needed: on a log's own page the id is set
    // from the start, but without a hand saw canMill is false.
    const bool millable = inputs.logId != 0 && inputs.canMill;
    // The second argument picks the product: 0 for boards here, 2 for wooden MBK below.
    if (ui.button("SAW INTO BOARDS", 90.0f, 375.0f, 365.0f, 53.0f, millable, false)) {
        millLog(inputs.logId, 0);
    }
    if (ui.button("SAW INTO WOODEN MBK", 480.0f, 375.0f, 365.0f, 53.0f, millable, false)) {
        millLog(inputs.logId, 2);
    }
    ui.text("Length comes from this log, up to 4 m. Output pieces appear beside it.", 90.0f, 456.0f, 22.0f, uiMuted,
            false);
    ui.text("For custom lengths: equip the hand saw, aim a cut, and left-click.", 90.0f, 495.0f, 22.0f, uiMuted, false);
    ui.text("R cycles crosscut / rip / filet. Filet halves plank thickness, twice.", 90.0f, 534.0f, 22.0f, uiMuted,
            false);
    // workbenchInputs leaves the equipment flags false for a log, so the fitted list and the clamp
    // button would have nothing to show.
    if (log) {
        if (ui.button("BACK", 90.0f, 786.0f, 230.0f, 48.0f, true, false)) {
            setScreen(Screen::Playing);
        }
        return;
    }

    std::string fitted = "Fitted: ";
    fitted += inputs.sawMount ? "saw mount   " : "";
    fitted += inputs.vise ? "vise   " : "";
    fitted += inputs.inspectionKit ? "inspection kit" : "";
    ui.text(fitted, 880.0f, 380.0f, 19.0f, uiSage, false);
    // Needs a vise within reach and held stock that can be clamped; either one alone leaves the
    // button disabled.
    if (ui.button("CLAMP HELD STOCK", 90.0f, 596.0f, 365.0f, 50.0f, inputs.vise && isClampableStock(held), false)) {
        secureStockInVise(part.id);
    }
    if (ui.button("CUSTOM PLYWOOD PANELS", 480.0f, 596.0f, 420.0f, 50.0f, true, false)) {
        // Only the flag changes here. The rest of this page is still drawn, and workbenchPage
        // reads the flag on the next draw.
        plywoodPageOpen = true;
    }
    if (ui.button("INPUT / OUTPUT STORAGE", 930.0f, 596.0f, 420.0f, 50.0f, true, false)) {
        storagePageOpen = true;
    }
    ui.text(inputs.vise ? "Vise fitted: hold stock in slots 5-7 to secure it above the worktop."
                        : "Attach a vise to clamp carried stock onto the worktop.",
            90.0f, 663.0f, 20.0f, uiMuted, false);
    if (inputs.inspectionKit) {
        ui.text("Inspection equipment: " + itemDescription(held) + " / discovery research is a later system.", 90.0f,
                703.0f, 18.0f, uiSage, false);
    }
    if (ui.button("BACK", 90.0f, 786.0f, 230.0f, 48.0f, true, false)) {
        setScreen(Screen::Playing);
    }
}

// Covers both kinds of equipment and tells them apart by the part's kind again, since the page
// value is not passed in.
void App::drawViseOrInspectionPage(const Part& part)
{
    const bool vise = isKind(part, PartKind::BenchVise);
    drawScreenHeader(kicker, vise ? "VISE" : "INSPECTION EQUIPMENT",
                     vise ? "Secure the selected carried stock at this vise."
                          : "Inspect the dimensions and condition of your selected carried item.");
    const int32_t slot = std::clamp(selectedHotbarSlot, 0, static_cast<int32_t>(hotbarSlotCount) - 1);
    const ItemRecord held = world.hotbar[static_cast<std::size_t>(slot)];
    ui.text(itemDescription(held), 90.0f, 295.0f, 25.0f, uiSage, false);
    if (vise) {
        // No reach test as on the main page: the part opened is the vise itself, so only the held
        // stock decides.
        if (ui.button("CLAMP SELECTED STOCK", 90.0f, 390.0f, 500.0f, 55.0f, isClampableStock(held), false)) {
            secureStockInVise(part.id);
        }
        ui.text("Select stock in the hotbar before opening the vise.", 90.0f, 475.0f, 22.0f, uiMuted, false);
    } else {
        ui.text("Research progression is planned; inspection is available now.", 90.0f, 390.0f, 22.0f, uiMuted, false);
    }
    if (ui.button("BACK TO WORLD", 90.0f, 795.0f, 350.0f, 50.0f, true, false)) {
        setScreen(Screen::Playing);
    }
}

}  // namespace korvale
