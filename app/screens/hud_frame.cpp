// The HUD's conductor: refresh the information cache, fill the frame and its hints,
// draw the overlay, the gauge strip and the item cards, and the performance overlay
// last. The aim answers the hint rules need are asked only in the branch that uses
// them, since each is a pick against the drawn scene.
//
// The key hint rules: exactly one branch runs, chosen in this order: the assembly
// tool's connection mode, the passenger seat, the driver seat, a held assembly, build
// mode, a saw cut preview, on foot; the closing rules follow every branch.

#include "app/screens/hud_frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/core/app.h"
#include "app/screens/item_names.h"
#include "app/state/ui.h"
#include "sim/characters/combat_state.h"
#include "sim/characters/ladders.h"
#include "sim/collision/posture_tables.h"
#include "sim/construction/attachment_faces.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/snapping.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/drivetrain.h"
#include "sim/vehicles/mechanical_link.h"
#include "world/item.h"
#include "world/item_kind.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {

namespace {


// Appends to a vector owned by buildHudHints, so the order of add calls is the order of the hints
// in the frame. It holds only a reference and must not outlive that vector.
struct HintList {
    std::vector<HudHint>& hints;
    void add(std::string key, std::string action, int32_t glyph = mouseGlyphNone)
    {
        hints.push_back(HudHint{std::move(key), std::move(action), glyph});
    }
};

// An active fuel hose takes precedence over linkMode: the title, the source test and the X action
// all follow the hose then, whatever link type is still set.
void connectionModeHints(HintList& out, const HudHintState& s)
{
    std::string title;
    if (s.fuelHoseActive) {
        title = "FUEL HOSE / TANK -> ENGINE";
    } else if (s.linkMode == mechanicalDriverLink) {
        title = "STEERING / SEAT, CONTROL, BEARING";
    } else if (s.linkMode == mechanicalSteeringLink) {
        title = "STEERING CONTROL -> BEARING";
    } else if (s.linkMode == mechanicalDriveLink) {
        title = "ENGINE / SHAFT -> POWERED BEARING";
    } else {
        title = "CONNECTION";
    }
    out.add("", title);
    // The two tools mark "no source" differently: the hose uses a negative part, so 0 counts as
    // chosen, while a link source of 0 means none.
    const bool sourceChosen = s.fuelHoseActive ? s.hoseSourcePart >= 0 : s.linkSource != 0;
    out.add("", sourceChosen ? "Select destination" : "Select source", mouseGlyphLeft);
    out.add("R", "Connection type");
    out.add("X", s.fuelHoseActive ? "Disconnect hose" : "Remove aimed links");
    if (s.fuelHoseActive && s.hoseSourcePart >= 0) {
        out.add("Backspace", "Undo hose support");
    }
    out.add("F", "Move mode");
    out.add("", "Clear selection", mouseGlyphRight);
}

// Call it only with aimedHingedPart at 0 or above; drawHud sets the open flag just for those
// values, and otherwise it keeps its default.
void hingedPartHint(HintList& out, const HudHintState& s)
{
    out.add("", s.aimedHingedOpen ? "Close aimed part" : "Open aimed part", mouseGlyphLeft);
}

// Builds the driver's list from the seat's assembly. An active pad changes the key labels but not
// which driving actions are listed, apart from the extra controller line at the end of that block.
void driverHints(HintList& out, const World& world, const HudHintState& s)
{
    const bool pad = s.activePad >= 0;
    const int32_t vehicle = world.seatAssemblyId;
    out.add("E", "Leave");
    // This text survives only when the World has no controls for the vehicle; with controls, each
    // engine state replaces it, and states not named below read as off.
    std::string engine = "No engine";
    if (const VehicleControls* controls = world.constVehicleControls(vehicle)) {
        switch (controls->engineState) {
        case EngineState::Cranking:
            engine = "Starting...";
            break;
        case EngineState::Running:
            engine = "Engine running";
            break;
        case EngineState::FailedStart:
            engine = "Start failed / retry";
            break;
        default:
            engine = "Engine off";
            break;
        }
    }
    out.add(pad ? "Y / Pad X" : "Y", engine);
    out.add(pad ? "W/S / LS" : "W/S", "Throttle");
    out.add(pad ? "A/D / LS" : "A/D", "Steer");
    out.add(pad ? "Space/Pad B" : "Space", "Brake");
    out.add("Alt +", "Camera", mouseGlyphWheel);
    // Assembly id 0 gets the lights hint without a headlight part; other vehicles need one that
    // drawHud has found.
    if (vehicle == 0 || s.headlightPart != 0) {
        out.add("L", "Lights");
    }
    out.add("H", "Horn");
    const bool brakeSet = world.isParkingBrakeSet(vehicle);
    out.add(pad ? "Pad Y" : "", brakeSet ? "Parking brake ON" : "Parking brake OFF");
    if (pad) {
        out.add("", "Controller " + std::to_string(s.activePad + 1) + " / left stick analog");
    }
    // Both hints describe the left button, so only one may show: an aimed hinged part wins over a
    // dashboard control.
    if (s.aimedHingedPart >= 0) {
        hingedPartHint(out, s);
    } else if (s.dashboardControl != 0) {
        // Control 1 keeps this text, 2 is the headlights, 3 the horn, and 4 or above the parking
        // brake, whose wording follows its present state.
        const char* action = "Turn ignition";
        if (s.dashboardControl == 2) {
            action = "Toggle headlights";
        } else if (s.dashboardControl == 3) {
            action = "Sound horn";
        } else if (s.dashboardControl >= 4) {
            action = brakeSet ? "Release parking brake" : "Apply parking brake";
        }
        out.add("", action, mouseGlyphLeft);
    }
    // Id 0 skips the drivetrain analysis and the speed line. The factor 3.6 turns metres per
    // second into km/h, so 10 shows as 36 km/h.
    if (vehicle != 0) {
        const int32_t wheels = world.analyzeDrivetrain(vehicle).wheelCount;
        out.add("", std::to_string(wheels) + " wheels / " + formatFixed(world.vehicleSpeed(vehicle) * 3.6f, 0) +
                        " km/h");
    }
    if (!s.radarPrompt.empty()) {
        out.add("K", s.radarPrompt);
    }
    if (!s.eatDrinkAction.empty()) {
        out.add("F", s.eatDrinkAction);
    }
}

// Shared by the held-assembly and build-mode branches. A nonzero heldAssembly counts as holding
// and switches the wording: the right button cancels instead of finishing, T replaces Q, and the
// hotbar wheel hint goes away.
void placementHints(HintList& out, const HudHintState& s)
{
    const bool holding = s.heldAssembly != 0;
    if (s.slotSnapped) {
        out.add("", s.placementValid ? "Factory position ready" : "Factory position unavailable");
    }
    // The tests run from general to specific. An invalid placement keeps this default; a valid one
    // without a held assembly just confirms; a held assembly names what it will join, with a
    // target part taking precedence over the jeep.
    std::string action = "Adjust placement";
    if (s.placementValid) {
        if (!holding) {
            action = "Place / confirm";
        } else if (s.targetPart != 0) {
            action = "Join build";
        } else if (s.lastTargetHitJeep || s.jeepAttachment) {
            action = "Join jeep";
        } else {
            action = "Place in world";
        }
    }
    out.add("", action, mouseGlyphLeft);
    out.add("", "Drag to adjust", mouseGlyphDrag);
    out.add("", holding ? "Cancel" : "Finish", mouseGlyphRight);
    out.add("F", std::string("Axis: ") + snapModeName(s.rotationAxisMode));
    out.add("MMB drag", "Rotate at anchor");
    if (!holding) {
        out.add("Wheel", "Hotbar");
    }
    out.add("Shift + wheel", "Reach");
    out.add("PgUp / PgDn", "Height");
    out.add("G", s.gridSnap ? "Grid on" : "Grid off");
    out.add("Tab", s.surfaceSnap ? "Surface / factory snap on" : "Surface / factory snap off");
    // Jeep attachment is tested first, so it shows even while holding; "Auto target" appears only
    // when holding without it.
    out.add("C", s.jeepAttachment ? "Jeep attachment" : holding ? "Auto target" : "World attachment");
    out.add("R", "Reset");
    if (holding) {
        out.add("T", "Hitch");
    } else if (!s.storageRegion) {
        out.add("Q", "Drop / Shift: stack");
    }
    // The name is empty unless drawHud found more than one attachment face, so a part with a
    // single face offers no Z hint.
    if (s.buildMode && !s.anchorFaceName.empty()) {
        out.add("Z", "Anchor: " + s.anchorFaceName);
    }
    if (s.targetPart != 0 && s.targetIsBearing) {
        out.add("", s.previewPivot ? "Bearing: rotating face" : "Bearing: fixed face");
    }
    // The cell count means something only once the first corner is set, since drawHud computes it
    // under that same condition.
    if (s.storageRegion) {
        out.add("", s.storageFirstCorner ? "Second corner / " + std::to_string(s.storageCells) + " cells"
                                         : "First storage corner");
    }
}

// Mode 1 shows its position in millimetres and the others in metres: 0.0125 reads "Filet 12.50 mm"
// in mode 1, while 0.5 reads "Rip 0.500 m" in mode 0. The clamp keeps an out-of-range mode inside
// the name table.
void sawHints(HintList& out, const HudHintState& s)
{
    static const char* const names[] = {"Rip ", "Filet ", "Crosscut "};
    const bool filet = s.sawMode == 1;
    const std::string position = filet ? formatFixed(s.sawCutPosition * 1000.0f, 2) + " mm"
                                       : formatFixed(s.sawCutPosition, 3) + " m";
    out.add("", std::string(names[std::clamp(s.sawMode, 0, 2)]) + position);
    out.add("", "Cut", mouseGlyphLeft);
    out.add("R", "Change axis");
    if (!filet) {
        // The offset hint is left out for mode 1 only; the cut and axis hints apply to all modes.
        out.add("Alt +", "Offset", mouseGlyphWheel);
    }
    if (s.sawStockIsLog) {
        out.add("E", "Mill log");
    }
}

void onFootHints(HintList& out, const World& world, const ItemRecord& selected, const HudHintState& s)
{
    if (world.usableLadder()) {
        out.add("W/S", "Climb ladder");
        out.add("A/D", "Step off ladder");
        out.add("Space", "Let go of ladder");
    }
    // Weapons are tested before the combined tool-or-weapon check, which would otherwise give them
    // the tool wording.
    if (isWeaponKind(selected.kind)) {
        const bool machete = selected.kind == kindValue(ItemKind::Machete);
        out.add("", machete ? "Slash" : "Fire", mouseGlyphLeft);
        out.add("", machete ? "Stab" : "Aim", mouseGlyphRight);
        if (selected.kind == kindValue(ItemKind::PumpShotgun)) {
            out.add("R", "Reload");
            out.add("", "12 GA / " + std::to_string(selected.loadedShells) + " loaded");
        }
        out.add("B", "Place weapon");
        out.add("Q", "Drop weapon");
    } else if (isToolOrWeaponKind(selected.kind)) {
        out.add("B", "Place tool");
        out.add("Q", "Drop tool");
    }
    if (!s.eatDrinkAction.empty()) {
        out.add("F", s.eatDrinkAction);
    }
    // Tools, weapons and held liquids are excluded because their own blocks list B and Q; without
    // the exclusions those keys would appear twice.
    if (selected.count != 0 && !isToolOrWeaponKind(selected.kind) && !s.holdingLiquid) {
        out.add("B", "Place item");
        out.add("Q", "Drop item");
    }
    if (s.holdingLiquid) {
        // A filler under the aim replaces the pouring hints, because the left button then fills
        // the tank instead of tilting out a free pour.
        if (s.aimedFuelFiller != 0) {
            out.add("LMB hold", "Fill tank");
            out.add("Shift + LMB", "Siphon to vessel");
        } else {
            out.add("MMB drag", "Rotate vessel");
            out.add("Shift + wheel", "Nearer / farther");
            out.add("LMB hold", "Pour when aligned");
            out.add("R", "Reset vessel");
        }
        out.add("B", "Place vessel");
        out.add("Q", "Drop vessel");
    }
    // The cached prompt has priority; the fitting text is only a fallback for a jeep slot. It is
    // written in prompt syntax, so "LMB Connect ..." comes out of appendPromptHints as a
    // left-mouse glyph with the action "Connect ...".
    std::string prompt = s.promptText;
    if (prompt.empty() && s.jeepSlot >= 0) {
        prompt = s.placementValid ? "LMB Connect " + itemShortName(selected.kind) : "Aim at fitting";
    }
    appendPromptHints(out.hints, prompt);
}

// Adds what is independent of the chosen branch, so each rule has to test for itself the modes in
// which it would be wrong, such as being seated or building.
void closingHints(HintList& out, const World& world, const ItemRecord& selected, const HudHintState& s)
{
    const bool seated = world.isPlayerSeated();
    if (!seated && !s.buildMode && !s.connectionMode && selected.kind == kindValue(ItemKind::AssemblyTool)) {
        out.add("F", "Wire mode");
    }
    // A hold of 1.5 shows as 75%, and from 2.0 upwards the cap keeps it at 100%.
    if (s.rightingHold > 0.0f) {
        out.add("", "Righting jeep / " + formatFixed(std::min(s.rightingHold * 50.0f, 100.0f), 0) + "%");
    }
    // Posture 0 needs no hint, as the offered action is to stand. Seated and building players are
    // skipped too.
    const uint32_t posture = static_cast<uint32_t>(world.character.posture);
    if (!seated && !s.buildMode && posture != 0) {
        out.add("", postureName(posture));
        out.add("Space", "Stand");
    }
    if (s.noticeTime > 0.0f) {
        out.add("", s.notice);
    }
    if (s.online && !s.chatOpen) {
        out.add("Enter", "Chat");
    }
}

}  // namespace

// Degrees clockwise from the -z direction: a target straight along -z gives 0, along +x 90, along
// -x -90 and along +z 180. Results lie in -180 to 180, and height is ignored.
float hudHeading(const Vec3& position, const Vec3& target)
{
    return static_cast<float>(std::atan2(target.x - position.x, -(target.z - position.z)) * 180.0 /
                              std::numbers::pi);
}

// Copies the World's values into a frame that needs no further access to it for them. The hints
// stay empty here; drawHud adds them afterwards. The day is shown counting from 1, so a dayCount
// of 0 reads as day 1.
HudFrame makeHudFrame(const World& world, int32_t selectedSlot, float heading)
{
    HudFrame frame;
    frame.health = world.health;
    frame.hunger = world.hunger;
    frame.thirst = world.thirst;
    frame.airTemperature = world.ambientTemperature();
    frame.bodyTemperature = world.bodyTemperature;
    frame.heat = world.heatStress;
    frame.heading = heading;
    frame.day = static_cast<int32_t>(world.dayCount) + 1;
    frame.hour = static_cast<int32_t>(world.timeOfDay);
    // As a float, 7.2 hours is about 7.1999998, whose fraction gives 11.99999 minutes; truncated
    // alone that is 11, but with 0.001 added it is 12.
    const float fraction = world.timeOfDay - std::floor(world.timeOfDay);
    // The small lift keeps a whole minute from showing as the one before; the cap keeps
    // the last instant of an hour from showing 60.
    frame.minute = std::min(static_cast<int32_t>(fraction * 60.0f + 0.001f), 59);
    frame.selectedSlot = selectedSlot;
    frame.weather = "Clear";
    frame.hotbar = world.hotbar;
    frame.seated = world.isPlayerSeated();
    frame.hungerEnabled = world.hungerEnabled;
    frame.thirstEnabled = world.thirstEnabled;
    return frame;
}

// Splits the prompt at '|' and lets the first word of each segment choose the hint's form. "LMB
// Open|E Take" becomes a left-mouse glyph with "Open", then key "E" with "Take". Hints are
// appended, so those already in the list stay ahead.
void appendPromptHints(std::vector<HudHint>& hints, const std::string& prompt)
{
    std::size_t start = 0;
    // The test admits start == size, where substr yields an empty string that is skipped as blank.
    // The last segment sets start to size + 1, which ends the loop.
    while (start <= prompt.size()) {
        std::size_t end = prompt.find('|', start);
        if (end == std::string::npos) {
            end = prompt.size();
        }
        std::string segment = prompt.substr(start, end - start);
        start = end + 1;
        const std::size_t first = segment.find_first_not_of(' ');
        if (first == std::string::npos) {
            continue;
        }
        segment.erase(0, first);
        const std::size_t blank = segment.find(' ');
        const std::string word = blank == std::string::npos ? segment : segment.substr(0, blank);
        const std::string rest = blank == std::string::npos ? segment : segment.substr(blank + 1);
        // A one-byte first word is taken for a key, so plain text has to begin with a longer word:
        // "Aim at fitting" reaches the last branch and is kept whole.
        if (word.size() == 1 || word == "HOLD") {
            hints.push_back(HudHint{word, rest, mouseGlyphNone});
        } else if (word == "LMB") {
            hints.push_back(HudHint{"", rest, mouseGlyphLeft});
        } else if (word == "RMB") {
            hints.push_back(HudHint{"", rest, mouseGlyphRight});
        } else {
            hints.push_back(HudHint{"", segment, mouseGlyphNone});
        }
    }
}

// Works from its arguments alone and makes no picks, so every aim-dependent field must be filled
// in state beforehand. The slot is clamped to the hotbar's 0 to 6 before indexing.
std::vector<HudHint> buildHudHints(const World& world, int32_t selectedSlot, const HudHintState& state)
{
    std::vector<HudHint> hints;
    HintList out{hints};
    const ItemRecord selected = world.hotbar[static_cast<std::size_t>(std::clamp(selectedSlot, 0, 6))];
    if (state.connectionMode) {
        connectionModeHints(out, state);
    } else if (world.inPassengerSeat) {
        out.add("E", "Leave seat");
        out.add("Alt +", "Camera", mouseGlyphWheel);
        if (state.aimedHingedPart >= 0) {
            hingedPartHint(out, state);
        }
    } else if (world.inDriverSeat) {
        driverHints(out, world, state);
    } else if (state.heldAssembly != 0) {
        out.add("", "Move / join assembly");
        // The held assembly is tested before build mode and the saw preview, so it keeps the
        // placement hints even when either of those is also set.
        placementHints(out, state);
    } else if (state.buildMode && !state.sawPreview) {
        out.add("", selected.count != 0 ? itemDescription(selected) : "Select a held item");
        placementHints(out, state);
    } else if (state.sawPreview) {
        sawHints(out, state);
    } else {
        onFootHints(out, world, selected, state);
    }
    closingHints(out, world, selected, state);
    return hints;
}



namespace {


// Id 0 and ids the World cannot find both give noPartKind, so callers can compare kinds without a
// null check.
int32_t partKindOf(const World& world, int32_t partId)
{
    const Part* part = partId != 0 ? world.findPart(partId) : nullptr;
    return part != nullptr ? part->kind : noPartKind;
}

}  // namespace

// Answers in order of cost and precedence: a held vessel, then held food, and only then the pick
// under the reticle. An empty string means there is nothing to eat or drink, and the hint builders
// then leave out the F key.
std::string App::eatDrinkActionText()
{
    const ItemRecord& selected = world.hotbar[static_cast<std::size_t>(std::clamp(selectedHotbarSlot, 0, 6))];
    if (selected.count > 0 && itemLiquidCapacity(selected) > 0.0f) {
        return "Drink held water";
    }
    if (selected.count > 0 && isFoodOrWaterKind(selected.kind)) {
        return "Eat food";
    }
    const VesselTarget target = pickReticleTarget();
    // The item is read only after present is confirmed; a vessel whose mixture is not pure water
    // gives no action.
    if (target.present && isPureWaterMixture(itemFluidMixture(target.item))) {
        return "Drink from vessel";
    }
    return std::string();
}

// Returns the part id of a remote fuel filler within 3.5 of the aim, or 0. The modes that give the
// mouse another job, and sitting, return 0 before any pick is made.
int32_t App::aimedFuelFiller()
{
    if (buildMode || connectionMode || heldAssembly != 0 || world.isPlayerSeated()) {
        return 0;
    }
    const AimHit hit = pickAimed(3.5f);
    return hit.partId != 0 && partKindOf(world, hit.partId) == kindValue(PartKind::RemoteFuelFiller) ? hit.partId : 0;
}

// Gathers the App's state into one HudHintState, lets buildHudHints turn it into text, then draws.
// The information cache is refreshed first because the prompt text is read from it further down.
void App::drawHud()
{
    refreshHudInformation();

    // The heading comes from the camera's line of sight, not from the way the character faces.
    const ViewCamera camera = viewCamera();
    HudFrame frame = makeHudFrame(world, selectedHotbarSlot, hudHeading(camera.position, camera.target));

    HudHintState state;
    state.connectionMode = connectionMode;
    state.fuelHoseActive = fuelHoseTool.active;
    state.hoseSourcePart = fuelHoseTool.sourcePart;
    state.linkMode = linkMode;
    state.linkSource = linkSource;
    state.buildMode = buildMode;
    state.heldAssembly = heldAssembly;
    state.placementValid = placement.valid;
    state.slotSnapped = placement.slotSnapped;
    state.jeepSlot = placement.jeepSlot;
    state.storageRegion = placement.storageRegion;
    state.storageFirstCorner = storageFirstCorner;
    // Both corners are needed for a count, so before the first one is fixed the field keeps its
    // default.
    if (placement.storageRegion && storageFirstCorner) {
        state.storageCells = storageRegionCells(placement.storageCornerA, placement.storageCornerB);
    }
    state.rotationAxisMode = rotationAxisMode;
    if (buildMode && placement.active && placement.previewPart.kind != noPartKind &&
        attachFaceCount(placement.previewPart) > 1) {
        state.anchorFaceName = attachFaceAt(placement.previewPart, attachFaceIndex).name;
    }
    state.targetPart = placement.targetPart;
    state.targetIsBearing = partKindOf(world, placement.targetPart) == kindValue(PartKind::Bearing);
    state.previewPivot = placement.previewPart.onRotatingFace;
    state.gridSnap = gridSnap;
    state.surfaceSnap = surfaceSnap;
    state.jeepAttachment = jeepAttachment;
    state.lastTargetHitJeep = lastPlacementTarget.hitJeep;
    state.sawPreview = placement.sawPreview;
    state.sawMode = sawMode;
    state.sawCutPosition = placement.sawCutPosition;
    state.sawStockIsLog = placement.previewPart.kind == kindValue(PartKind::DeadwoodLog);
    state.activePad = activePad;
    state.rightingHold = rightingHold;
    state.notice = notice;
    state.noticeTime = noticeTime;
    state.online = online;
    state.chatOpen = chatOpen;

    const bool seated = world.inPassengerSeat || world.inDriverSeat;
    // This repeats the branch order of buildHudHints and has to change with it. If the two
    // disagree, the on-foot hints are built from default fields, or picks are made whose answers
    // no hint uses.
    const bool onFootBranch = !connectionMode && !seated && heldAssembly == 0 && !buildMode && !placement.sawPreview;
    if (!connectionMode && seated) {
        // A positive answer is a part id, 0 stands for the jeep's hood, which is not an ordinary
        // part in the World, and a negative one means nothing hinged is aimed at.
        state.aimedHingedPart = aimedHingedPart(true);
        if (state.aimedHingedPart > 0) {
            const Part* part = world.findPart(state.aimedHingedPart);
            state.aimedHingedOpen = part != nullptr && part->isOpen();
        } else if (state.aimedHingedPart == 0) {
            state.aimedHingedOpen = world.jeepHoodAsPart().isOpen();
        }
        // The passenger branch lists none of these, so their lookups run for the driver only.
        if (!world.inPassengerSeat) {
            state.dashboardControl = aimedDashboardControl();
            state.headlightPart = headlightPart();
            state.radarPrompt = radarPromptText();
            state.eatDrinkAction = eatDrinkActionText();
        }
    }
    if (onFootBranch) {
        state.eatDrinkAction = eatDrinkActionText();
        state.holdingLiquid = isHoldingLiquid();
        // The filler is read only by the liquid hints, so the pick is skipped with anything else
        // in hand.
        if (state.holdingLiquid) {
            state.aimedFuelFiller = aimedFuelFiller();
        }
        state.promptText = cachedPromptText();
    }
    frame.hints = buildHudHints(world, selectedHotbarSlot, state);

    // Later calls paint over earlier ones: the overlay lies beneath the gauges, and the cards,
    // drawn only on the Playing screen, come above both.
    hud.draw(frame, ui.font);
    drawVehicleGauges();
    if (screen == Screen::Playing) {
        drawHudCards();
    }
    if (performanceOverlayVisible) {
        drawPerformanceOverlay();
    }
}

}  // namespace korvale
