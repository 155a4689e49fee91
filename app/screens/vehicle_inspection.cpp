/*
 * Turns one vehicle's World state into counts, masses and condition rows, then draws them as a
 * paged screen with buttons. A build's figures come from the World's drivetrain analysis and the
 * jeep's from its fixed component slots, after which both go through the same part and storage
 * loops. The rows are rebuilt on each draw and never kept, so only the page number has to be
 * fitted to a list that may have changed. The oil and trip buttons act while drawing: offline they
 * call the World directly, online they send a command.
 */
#include "app/screens/vehicle_inspection.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/core/app.h"
#include "app/screens/hud_atlas.h"
#include "app/state/ui.h"
#include "gfx/draw2d.h"
#include "net/protocol/client_command.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/dashboard_gauges.h"
#include "sim/vehicles/drivetrain.h"
#include "sim/vehicles/engine_catalogue.h"
#include "sim/vehicles/mechanical_link.h"
#include "world/world.h"
#include "world/item_kind.h"

namespace korvale {

namespace {

// Indexed by component slot, so the order is fixed by the slot numbers tested in addJeepSummary: 0
// to 3 are wheels, 4 the engine, 5 and 6 the seats, 9 the steering.
constexpr std::array<const char*, jeepComponentSlots> jeepSlotNames{
    "Front left wheel", "Front right wheel", "Rear left wheel", "Rear right wheel", "Engine", "Driver seat",
    "Passenger seat",   "Hood",              "Rollbar",         "Steering",         "Radar"};
constexpr uint32_t jeepEngineSlot = 4;
constexpr float jeepBodyMass = 420.0f;  // kg of the bare jeep

// A build is matched by assembly id alone. For the jeep, assembly 0 is not enough, because a part
// that belongs to no vehicle can have it too; onJeep tells them apart.
bool belongsTo(int32_t assemblyId, bool onJeep, int32_t vehicleId)
{
    return vehicleId > 0 ? assemblyId == vehicleId : assemblyId == 0 && onJeep;
}

// Engine id 0 is a valid question here: addJeepSummary uses it for the jeep's built-in engine,
// which is a component slot and not a Part.
bool fuelLineAtEngine(const World& world, int32_t engineId)
{
    for (const FuelLine& line : world.fuelLines) {
        if (line.enginePart == engineId) {
            return true;
        }
    }
    return false;
}

bool fuelLineAtTank(const World& world, int32_t tankId)
{
    for (const FuelLine& line : world.fuelLines) {
        if (line.tankPart == tankId) {
            return true;
        }
    }
    return false;
}

// Counts a link only when the part is at its from end. A drive link that merely arrives at the
// part, or a link of another type, gives false.
bool driveLinkFrom(const World& world, int32_t partId)
{
    for (const MechanicalLink& link : world.mechanicalLinks) {
        if (link.type == mechanicalDriveLink && link.fromPartId == partId) {
            return true;
        }
    }
    return false;
}

const char* hoseState(bool connected)
{
    return connected ? "Fuel hose connected" : "No fuel hose";
}

// Builds the text of the State column. The checks run from general to specific and a later match
// replaces the earlier text, so their order matters; only the hose note of a build's engine is
// appended instead.
std::string partState(const World& world, const Part& part, int32_t vehicleId)
{
    std::string state = "Attached";
    const int32_t itemKind = itemKindForPart(part.kind);
    // An engine part mounted on the jeep skips this and gets just the hose text at the end.
    if (isEnginePartKind(part.kind) && vehicleId > 0) {
        state = driveLinkFrom(world, part.id) ? "Engine / drive link" : "Engine / check drive links";
    }
    if (isGaugePartKind(part.kind)) {
        const GaugeReading reading = world.dashboardReadout(part);
        // The odometer keeps two decimals, as in the gauge strip; the other gauges are shown as
        // whole numbers.
        state = reading.valid
                    ? formatFixed(reading.value,
                        part.kind == kindValue(PartKind::Odometer) ? 2 : 0) + " " + reading.unit
                    : std::string("Disconnected");
    }
    if (part.kind == kindValue(PartKind::Bearing)) {
        // Mode 0 is free and 1 is steering; any other value reads as powered.
        state = part.bearingMode == 0 ? "Free bearing" : part.bearingMode == 1 ? "Steering bearing" : "Powered bearing";
    }
    // Compares item kinds, not part kinds, so that both battery sizes are told from the item the
    // part maps to. The radiators below work the same way.
    if (itemKind == kindValue(ItemKind::Battery45Ah) || itemKind == kindValue(ItemKind::Battery100Ah)) {
        state = formatFixed(part.batteryCharge, 0) + "% charge";
    }
    if (itemKind == kindValue(ItemKind::CompactRadiator) || itemKind == kindValue(ItemKind::HeavyDutyRadiator)) {
        state = formatFixed(partFluidMixture(part).water, 1) + " L water";
    }
    if (part.kind == kindValue(PartKind::FuelTank)) {
        state = hoseState(fuelLineAtTank(world, part.id));
    } else if (isEnginePartKind(part.kind)) {
        const bool connected = fuelLineAtEngine(world, part.id);
        // A build's engine already has its drive link text, which must survive, so the hose note
        // is added to it. On the jeep there is no such text to keep.
        if (vehicleId > 0) {
            state += connected ? " / fuel hose connected" : " / no fuel hose";
        } else {
            state = hoseState(connected);
        }
    }
    return state;
}

// Fills the summary from the component slots, the counterpart of the drivetrain analysis used for
// builds. It also adds one row per slot, so these rows come before those of mounted parts.
void addJeepSummary(const World& world, VehicleInspection& out)
{
    out.simulatedMass = jeepBodyMass + world.jeepMountedMass() + world.jeepCargoMass();
    out.speed = world.jeepSpeed;
    for (uint32_t slot = 0; slot < jeepComponentSlots; ++slot) {
        // An empty slot still gets a row, as "Missing" at condition 0, so the jeep's list has the
        // same leading rows whatever is fitted.
        InspectionRow row{jeepSlotNames[slot], 0.0f, "Missing"};
        const bool installed = world.hasJeepComponent(slot);
        if (installed) {
            row.condition = world.jeepComponentCondition[slot];
            if (slot == jeepEngineSlot) {
                row.state = hoseState(fuelLineAtEngine(world, 0));
            } else {
                row.state = row.condition > 0.0f ? "Installed" : "Broken";
            }
        }
        // Stricter than installed: a wheel or engine at condition 0 is listed as a row but not
        // counted. Seats and steering below count as soon as they are installed, even when broken.
        const bool working = installed && world.jeepComponentCondition[slot] > 0.0f;
        if (slot < 4 && working) {
            ++out.workingWheels;
        }
        if (slot == jeepEngineSlot && working) {
            out.workingEngines = 1;
        }
        if ((slot == 5 || slot == 6) && installed) {
            ++out.seats;
        }
        if (slot == 9 && installed) {
            out.steeringLinks = 1;
            out.steeringLinked = true;
        }
        out.rows.push_back(std::move(row));
    }
    // Has to follow the loop, because the engine slot comes after the wheel slots. It is all or
    // nothing: three working wheels give 3 driven wheels with a working engine and 0 without one.
    out.drivenWheels = out.workingEngines > 0 ? out.workingWheels : 0;
}

}  // namespace

// Takes the summary first, then adds rows for parts and last for storages. That order is the order
// on the pages. No check is made that the vehicle exists; the drawing code does that before it
// calls.
VehicleInspection buildVehicleInspectionRows(const World& world, int32_t vehicleId)
{
    VehicleInspection out;
    if (vehicleId > 0) {
        const DrivetrainSummary summary = world.analyzeDrivetrain(vehicleId);
        out.workingWheels = summary.wheelCount;
        out.drivenWheels = summary.drivenWheelCount;
        out.steeringLinks = summary.steeredBearingCount;
        out.seats = summary.driverSeatCount;
        out.workingEngines = summary.engineCount;
        out.simulatedMass = summary.mass;
        out.speed = summary.speed;
        out.steeringLinked = summary.hasDriverLink;
    } else {
        addJeepSummary(world, out);
    }

    for (const Part& part : world.parts) {
        if (!belongsTo(part.assemblyId, part.onJeep, vehicleId)) {
            continue;
        }
        // The part id in the name tells apart several parts of one kind.
        out.rows.push_back(InspectionRow{itemDisplayName(itemFromPart(part)) + " #" + std::to_string(part.id),
                                         part.condition, partState(world, part, vehicleId)});
        if (part.kind == kindValue(PartKind::TrailerAxle)) {
            for (uint32_t side = 0; side < 2; ++side) {
                // Bit 0 of flags stands for the left side and bit 1 for the right. Flags of 2
                // therefore list only the right tire, and a side whose bit is clear gets no row at
                // all.
                if ((part.flags & (1u << side)) == 0) {
                    continue;
                }
                const float condition = part.axleWheelCondition[side];
                out.rows.push_back(InspectionRow{std::string(side == 0 ? "Left" : "Right") + " axle tire #" +
                                                     std::to_string(part.id),
                                                 condition, condition > 0.0f ? "Fitted" : "Broken"});
            }
        }
    }

    for (const Storage& storage : world.storages) {
        if (!belongsTo(storage.assemblyId, storage.onJeep, vehicleId)) {
            continue;
        }
        // Counts entries, not the quantity in them; an empty storage still counts as a container
        // and shows "0 stacks".
        const int32_t stacks = static_cast<int32_t>(storage.contents.entries.size());
        ++out.containers;
        out.occupiedStacks += stacks;
        for (const InventoryEntry& entry : storage.contents.entries) {
            // Only tallied for display; simulatedMass was set earlier and is not changed by it.
            out.cargoMass += drivetrainItemMass(entry.item);
        }
        out.rows.push_back(InspectionRow{"Storage #" + std::to_string(storage.id), storage.condition,
                                         std::to_string(stacks) + " stacks"});
    }
    return out;
}

VehicleInspection App::buildVehicleInspectionRows() const
{
    // The namespace is needed: inside the member function the plain name finds the member itself,
    // which takes no arguments and hides the free function.
    return korvale::buildVehicleInspectionRows(world, inspectedVehicleId);
}

// Label and value sit at fixed columns, so callers give just the height, in layout units.
void App::drawInspectionSummaryLine(const std::string& label, const std::string& value, float y)
{
    ui.text(label, 100.0f, y, 20.0f, uiMuted, false);
    ui.text(value, 285.0f, y, 22.0f, uiCream, false);
}

namespace {

constexpr Color inspectionPanelTint{145, 151, 140, 245};
constexpr Color inspectionFlatPanel{22, 32, 29, 245};
constexpr Color conditionTrack{48, 55, 47, 255};
constexpr Color lowCondition{216, 94, 68, 255};
// Exclusive, and tested on the unrounded value: 25.0 is not low, 24.9 is.
constexpr float lowConditionBelow = 25.0f;  // percent
constexpr std::size_t inspectionNameBytes = 36;
constexpr std::size_t inspectionStateBytes = 25;

// The rectangle is in layout units and is converted here, so callers must not pass window pixels.
// Without a skin a flat fill takes the place of the nine-patch.
void drawInspectionPanel(const Ui& ui, Rectangle layout)
{
    if (ui.skin.id != 0) {
        const HudAtlasRect& r = hudAtlasRect(HudAtlasEntry::DarkPanel);
        const NPatchInfo patch{Rectangle{static_cast<float>(r.x), static_cast<float>(r.y),
                                         static_cast<float>(r.width), static_cast<float>(r.height)},
                               r.left, r.top, r.right, r.bottom, NPATCH_NINE_PATCH};
        DrawTextureNPatch(ui.skin, patch, ui.toScreen(layout), Vector2{0.0f, 0.0f}, 0.0f, inspectionPanelTint);
    } else {
        DrawRectangleRec(ui.toScreen(layout), inspectionFlatPanel);
    }
}

}  // namespace

// Draws the screen and handles its clicks in one pass. An action therefore shows in the summary
// and rows no earlier than the next draw, as those are already on screen when the buttons run.
void App::drawVehicleInspection()
{
    drawWorkstationBackdrop();
    const int32_t vehicle = inspectedVehicleId > 0 ? inspectedVehicleId : 0;  // 0 = the jeep
    const std::string title = vehicle > 0 ? "CUSTOM BUILD #" + std::to_string(vehicle) : std::string("JEEP");
    drawScreenHeader("VEHICLE INSPECTION", title,
                     "Components, connections and cargo from this vehicle. Condition is shown per part.");
    // Checked on each draw because the vehicle can disappear while the screen is open. The early
    // return then leaves out the figures and vehicle actions and offers only the way back.
    const bool available = vehicle > 0 ? world.findAssembly(vehicle) != nullptr : world.jeepPresent;
    if (!available) {
        ui.text("This vehicle is no longer available.", 100.0f, 285.0f, 27.0f, uiCream, false);
        if (ui.button("BACK TO WORLD", 100.0f, 790.0f, 290.0f, 49.0f, true, false)) {
            setScreen(Screen::Playing);
        }
        return;
    }

    const VehicleInspection inspection = buildVehicleInspectionRows();
    const float speed = world.vehicleSpeed(vehicle);

    drawInspectionPanel(ui, Rectangle{78.0f, 246.0f, 382.0f, 498.0f});
    ui.label("CURRENT VEHICLE", 100.0f, 270.0f);
    // The sign is dropped so that reversing reads as a normal speed, and 3.6 turns m/s into km/h:
    // -10 shows as "36.0 km/h".
    drawInspectionSummaryLine("Speed", formatFixed(std::fabs(speed) * 3.6f, 1) + " km/h", 309.0f);
    drawInspectionSummaryLine("Simulated mass", formatFixed(inspection.simulatedMass, 1) + " kg", 352.0f);
    drawInspectionSummaryLine("Working wheels", std::to_string(inspection.workingWheels), 395.0f);
    drawInspectionSummaryLine("Driven wheels", std::to_string(inspection.drivenWheels), 438.0f);
    drawInspectionSummaryLine("Working engines", std::to_string(inspection.workingEngines), 481.0f);
    drawInspectionSummaryLine("Seats", std::to_string(inspection.seats), 524.0f);
    drawInspectionSummaryLine("Steering",
                              inspection.steeringLinked ? std::to_string(inspection.steeringLinks) + " linked"
                                                        : std::string("Not linked"),
                              567.0f);
    drawInspectionSummaryLine("Cargo", formatFixed(inspection.cargoMass, 1) + " kg", 610.0f);
    ui.text(std::to_string(inspection.containers) + " containers / " + std::to_string(inspection.occupiedStacks) +
                " occupied stacks",
            100.0f, 660.0f, 18.0f, uiMuted, false);
    // Stays as it is for the jeep; a build replaces it with its physics state.
    std::string activity = "Includes attached load and tow mass";
    if (vehicle > 0) {
        const Assembly* build = world.findAssembly(vehicle);
        activity = build != nullptr && build->simulated ? "Physics active" : "Build held / inactive";
    }
    ui.text(activity, 100.0f, 704.0f, 18.0f, uiSage, false);

    drawInspectionPanel(ui, Rectangle{482.0f, 246.0f, 880.0f, 498.0f});
    ui.label("PART", 506.0f, 270.0f);
    ui.label("CONDITION", 925.0f, 270.0f);
    ui.label("STATE", 1080.0f, 270.0f);

    const int32_t rowCount = static_cast<int32_t>(inspection.rows.size());
    // Rounds up, so a partly filled last page counts. If a page held 10 rows, 21 rows would give
    // (21 + 9) / 10 = 3 pages. The minimum of 1 keeps the clamp's range valid and shows "1 / 1"
    // for an empty list.
    const int32_t pages = std::max(1, (rowCount + inspectionRowsPerPage - 1) / inspectionRowsPerPage);
    // The list can shrink between draws, for example when a part is removed. Clamping before the
    // page is used brings the player back to the last page that still exists.
    inspectionPage = std::clamp(inspectionPage, 0, pages - 1);
    for (int32_t i = 0; i < inspectionRowsPerPage; ++i) {
        const int32_t index = inspectionPage * inspectionRowsPerPage + i;
        if (index >= rowCount) {
            break;
        }
        const InspectionRow& row = inspection.rows[static_cast<std::size_t>(index)];
        const float y = 309.0f + 39.0f * static_cast<float>(i);
        ui.text(row.name.substr(0, inspectionNameBytes), 506.0f, y, 20.0f, uiCream, false);
        // Keeps the bar inside its track: condition 50 gives 126 * 50 / 100 = 63 units, and 130 is
        // drawn as the full 126.
        const float c = std::clamp(row.condition, 0.0f, 100.0f);
        const bool low = c < lowConditionBelow;
        // The dark track goes first, so the part the bar leaves uncovered shows what is lost.
        DrawRectangleRec(ui.toScreen(Rectangle{925.0f, y + 22.0f, 126.0f, 3.0f}), conditionTrack);
        DrawRectangleRec(ui.toScreen(Rectangle{925.0f, y + 22.0f, 126.0f * c / 100.0f, 3.0f}),
                         low ? lowCondition : uiSage);
        ui.text(formatFixed(c, 0) + "%", 925.0f, y, 18.0f, low ? uiAccent : uiCream, false);
        ui.text(row.state.substr(0, inspectionStateBytes), 1080.0f, y, 18.0f, uiMuted, false);
    }

    // The rows above were drawn with the old page, so a click changes them on the next draw. The
    // page number below already shows the new value.
    if (ui.button("<", 1035.0f, 704.0f, 70.0f, 30.0f, inspectionPage > 0, false)) {
        --inspectionPage;
    }
    ui.text(std::to_string(inspectionPage + 1) + " / " + std::to_string(pages), 1130.0f, 709.0f, 18.0f, uiMuted,
            false);
    if (ui.button(">", 1248.0f, 704.0f, 70.0f, 30.0f, inspectionPage + 1 < pages, false)) {
        ++inspectionPage;
    }

    const EngineModel engine = engineModel(world.vehicleEngineKind(vehicle));
    ui.text(engine.name + " / " + formatFixed(engine.power, 0) + " hp / " + formatFixed(engine.torque, 0) +
                " Nm / " + fluidName(engine.fuelType) + " / Oil capacity " + formatFixed(engine.oilCapacity, 1) +
                " L",
            100.0f, 755.0f, 19.0f, uiMuted, false);
    const FuelSummary fuel = world.vehicleFuelSummary(vehicle);
    // Judged by usable litres, not by the liquid present, so a tank can show a fill level and
    // still read "no usable fuel".
    const bool usable = fuel.usableLitres > 0.0f;
    ui.text("Fuel: " + formatFixed(fuel.liquidLitres, 1) + " / " + formatFixed(fuel.capacityLitres, 1) + " L" +
                (usable ? "" : " - no usable fuel"),
            100.0f, 780.0f, 19.0f, usable ? uiSage : uiAccent, false);

    if (ui.button("FLUID CONTENTS", 455.0f, 810.0f, 270.0f, 48.0f, true, false)) {
        // With 0 no placed part is chosen, so the vessels screen starts with the held item if that
        // can contain liquid.
        openVesselScreen(0);
    }
    if (ui.button("ADD HELD OIL", 990.0f, 810.0f, 270.0f, 48.0f, true, false)) {
        // Online nothing changes here: the vehicle and hotbar slot go out in a command and no
        // notice is shown at this point. Offline the World acts at once, and on failure its
        // message becomes the notice.
        if (online) {
            ClientCommand command;
            command.type = commandNumber(CommandType::AddEngineOil);
            command.a0 = vehicle;
            command.a2 = selectedHotbarSlot;
            sendCommand(command);
        } else {
            std::string message;
            if (world.addEngineOil(vehicle, selectedHotbarSlot, message)) {
                showNotice("Engine oil topped up.");
            } else {
                showNotice(message);
            }
        }
    }
    if (ui.button("RESET TRIP", 750.0f, 810.0f, 220.0f, 48.0f, true, false)) {
        // The same split as for the oil, but the command needs only the vehicle; 0 stands for the
        // jeep.
        if (online) {
            ClientCommand command;
            command.type = commandNumber(CommandType::ResetTripMeter);
            command.a0 = vehicle;
            sendCommand(command);
        } else {
            std::string message;
            world.resetTripMeter(vehicle, message);
        }
    }
    if (ui.button("BACK TO WORLD", 100.0f, 810.0f, 300.0f, 48.0f, true, false)) {
        setScreen(Screen::Playing);
    }
}

}  // namespace korvale
