/*
 * Carries out what the player chooses at a workstation: sawing a log, clamping held stock,
 * stepping the storage links and making plywood panels. The free functions only compute geometry
 * and reach and change nothing, while the App methods use their results both to build a command
 * and to call the World. Clamped stock is posed here and that same pose goes into the command or
 * into placePart. The storages offered for linking depend on where the player stands as well as on
 * the station, so the choice can differ from one press to the next.
 */
#include "app/screens/workstation_actions.h"

// Every action follows the App's online rule: online it only sends its command (the
// result comes back with the next snapshot, a refusal as the server's notice); offline
// it calls the World, which changes nothing when it refuses.

#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/app.h"
#include "app/state/ui.h"
#include "net/protocol/client_command.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/item.h"
#include "world/rotation.h"
#include "world/world.h"
#include "world/item_kind.h"

namespace korvale {

namespace {

constexpr double linkReachFromStation = 4.5;  // metres, ground plane
constexpr double linkReachFromPlayer = 6.0;   // metres, ground plane

// Height is left out, so a storage straight above or below counts as 0 m away; offsets of 3 and 4
// m give 5 m.
double groundDistance(const Vec3& a, const Vec3& b)
{
    const double dx = a.x - b.x;
    const double dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Wood and the workbench hardware knock like wood; everything else rings like metal.
bool soundsLikeWood(int32_t itemKind)
{
    return itemKind == kindValue(ItemKind::WeatheredPlank) || itemKind == kindValue(ItemKind::DryWood) ||
           itemKind == kindValue(ItemKind::WoodenMbk) || itemKind == kindValue(ItemKind::PlywoodPanel) ||
           itemKind == kindValue(ItemKind::DeadwoodLog) || itemKind == kindValue(ItemKind::WorkbenchHardware);
}

}  // namespace

bool isClampableStock(const ItemRecord& item)
{
    // The range test relies on the numeric order of PartKind: a kind inserted before DeadwoodLog
    // becomes clampable without a change here. Negative results must be ruled out explicitly,
    // since they would pass the upper bound.
    const int32_t kind = partKindForItem(item.kind);
    return ((kind >= 0 && kind <= kindValue(PartKind::DeadwoodLog)) || kind == kindValue(PartKind::FlatMetalSheet)) && item.count > 0;
}

Part clampedStockPart(const Part& station, const ItemRecord& item)
{
    const ItemRecord measured = itemMeasurements(item);
    Part part;
    part.kind = partKindForItem(item.kind);
    // The axes are permuted so the stock lies down: measurements of 2.0, 0.2 and 0.05 become 0.2
    // wide, 0.05 high and 2.0 along z.
    part.size = Vec3{measured.sizeY, measured.sizeZ, measured.sizeX};
    part.onJeep = station.onJeep;
    part.assemblyId = station.assemblyId;
    part.yaw = station.yaw;
    part.pitch = station.pitch;
    part.roll = station.roll;
    // Half of each height puts the stock's underside on the station's top: 0.9 and 0.05 high give
    // 0.475. The part's kind and size must be set before partSize reads them.
    const double lift = partSize(station).y * 0.5 + partSize(part).y * 0.5;
    // Turning the lift with the station keeps the stock on its top face when the station is
    // tilted. The result stays in the station's own frame, which is why onJeep and assemblyId are
    // copied too.
    part.position = station.position + rotateYawPitchRoll(station.yaw, station.pitch, station.roll, Vec3{0.0, lift, 0.0});
    return part;
}

Vec3 storageWorldCentre(const World& world, const Storage& storage)
{
    const Vec3 middle = (storage.minCorner + storage.maxCorner) * 0.5;
    return world.storagePointToWorld(storage, middle);
}

std::vector<int32_t> workstationLinkCandidates(const World& world, const Part& station)
{
    // Storage centres and the player are in world metres, so the station's position has to leave
    // its frame before distances are compared.
    const Vec3 at = world.partWorldPosition(station);
    std::vector<int32_t> ids;
    for (const Storage& storage : world.storages) {
        const Vec3 centre = storageWorldCentre(world, storage);
        // Both limits must hold: a storage 4.0 m from the station but 6.5 m from the player is
        // left out.
        if (groundDistance(centre, at) <= linkReachFromStation &&
            groundDistance(centre, world.playerPosition) <= linkReachFromPlayer) {
            ids.push_back(storage.id);
        }
    }
    std::sort(ids.begin(), ids.end());
    // Inserted after the sort so that "no link" stays first and the list is never empty.
    ids.insert(ids.begin(), 0);
    return ids;
}

void App::millLog(int32_t logPartId, int32_t mode)
{
    if (online) {
        ClientCommand command;
        command.type = commandNumber(CommandType::SawLog);
        command.a0 = logPartId;
        command.a4 = mode;
        // The server's answer comes as a notice; the screen is left either way.
        sendCommand(command);
        setScreen(Screen::Playing);
        return;
    }
    std::string message;
    // A refusal leaves the screen open, so the player can read the reason and choose again.
    if (!world.processLog(logPartId, mode, message)) {
        showNotice(message);
        return;
    }
    audio.playEffect(SoundEffect::Wood, 1.0f);
    showNotice("Milled stock is ready beside the work area.");
    setScreen(Screen::Playing);
}

void App::secureStockInVise(int32_t stationPartId)
{
    const Part* station = world.findPart(stationPartId);
    // Keeps the index inside the hotbar before the cast to an unsigned type; -1 becomes 0.
    const int32_t slot = std::clamp(selectedHotbarSlot, 0, static_cast<int32_t>(hotbarSlotCount) - 1);
    // A copy, so the kind is still known for the sound below whatever happens to the slot.
    const ItemRecord item = world.hotbar[static_cast<std::size_t>(slot)];
    if (station == nullptr || !isClampableStock(item)) {
        return;
    }
    // The pose is finished before placePart changes the World, so the station pointer is not
    // needed afterwards.
    const Part part = clampedStockPart(*station, item);
    if (online) {
        ClientCommand command;
        command.type = commandNumber(CommandType::PlaceHeldPart);
        command.a2 = slot;
        command.a3 = 1;
        command.a1 = stationPartId;
        command.placement = part;
        sendCommand(command);
        return;
    }
    std::string message;
    if (!world.placePart(stationPartId, message, part)) {
        showNotice(message);
        return;
    }
    audio.playEffect(soundsLikeWood(item.kind) ? SoundEffect::Wood : SoundEffect::Metal, 0.75f);
    ItemRecord& held = world.hotbar[static_cast<std::size_t>(slot)];
    // Stock is taken only after the placement succeeded. A stack of 3 becomes 2, while the last
    // piece resets the whole record so no kind lingers with a count of 0.
    if (held.count <= 1) {
        held = ItemRecord{};
    } else {
        --held.count;
    }
    showNotice("Stock secured at the working surface.");
}

std::string App::storageLinkLabel(int32_t storageId) const
{
    if (storageId == 0) {
        return "NO LINK";
    }
    const auto found = std::find_if(world.storages.begin(), world.storages.end(),
                                    [&](const Storage& s) { return s.id == storageId; });
    // A station can hold the id of a storage that is not in the list, so the id is still shown
    // instead of reading as no link.
    if (found == world.storages.end()) {
        return "STORAGE #" + std::to_string(storageId) + " / MISSING";
    }
    std::string label = storageDisplayName(*found);
    if (!found->name.empty()) {
        label += " [#" + std::to_string(storageId) + "]";
    }
    // Measured from the player, not from the station, so this figure alone does not tell whether
    // the storage is within linking reach.
    const double distance = groundDistance(world.playerPosition, storageWorldCentre(world, *found));
    return label + " / " + formatFixed(static_cast<float>(distance), 1) + " m";
}

void App::setWorkstationStorageLinks(int32_t role)
{
    const Part* station = world.findPart(workstationPartId);
    if (station == nullptr) {
        return;
    }
    const std::vector<int32_t> candidates = workstationLinkCandidates(world, *station);
    int32_t input = station->workstationStorageA;
    int32_t output = station->workstationStorageB;
    // A reference to one of two copies: only the chosen role steps, and the other link is passed
    // on as it was.
    int32_t& changed = role == 0 ? input : output;
    const auto current = std::find(candidates.begin(), candidates.end(), changed);
    // With candidates 0, 4, 9 the link steps 0, 4, 9 and back to 0. A link now out of reach, say
    // 7, is not found and drops to 0; testing for that first keeps current + 1 from running past
    // the end.
    changed = current == candidates.end() || current + 1 == candidates.end() ? 0 : *(current + 1);

    if (online) {
        ClientCommand command;
        command.type = commandNumber(CommandType::LinkWorkstationStorage);
        command.a0 = workstationPartId;
        command.a5 = input;
        command.a6 = output;
        sendCommand(command);
        return;
    }
    std::string message;
    if (world.linkWorkstationStorage(workstationPartId, input, output, message)) {
        showNotice("Workstation storage links updated.");
    } else {
        showNotice(message);
    }
}

void App::makePlywoodPanels()
{
    if (online) {
        ClientCommand command;
        command.type = commandNumber(CommandType::MakePlywood);
        command.a0 = workstationPartId;
        command.a3 = plywoodQuantity;
        command.a4 = plywoodThicknessIndex;
        command.a7 = plywoodLengthUnits;
        command.a8 = plywoodWidthUnits;
        command.flag = plywoodUseExisting;
        sendCommand(command);
        return;
    }
    std::string message;
    // Length, width and thickness go over as the screen's units and index, unconverted, just as in
    // the command above.
    if (world.makePlywoodPanels(workstationPartId, plywoodLengthUnits, plywoodWidthUnits, plywoodThicknessIndex,
                                plywoodQuantity, plywoodUseExisting, message)) {
        showNotice(std::to_string(plywoodQuantity) + " plywood panel(s) made. All excess wood returned as offcuts.");
    } else {
        showNotice(message);
    }
}

}  // namespace korvale
