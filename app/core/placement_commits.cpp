/*
 * Turns the placement preview and the selected hotbar item into one change to the build, through
 * an ordered chain of cases in which the first match wins. The online and offline chains test the
 * same placement fields but in slightly different order (radio and jeep slot are swapped), so a
 * new kind of placement needs a case in both. The two storage clicks communicate through
 * storageFirstCorner, placementAttachTarget and storageFirstCornerPivot. Offline, the item is
 * consumed only after the change it pays for has been made.
 */
#include "app/core/app.h"

// A click commits the frame's placement preview. Online the matching command goes to
// the server and nothing changes here until its snapshot; offline the World's own
// placement call decides and its sentence is the notice. A storage region takes two
// clicks: the first only remembers the corner (the preview keeps tracking it until
// then), the second builds the region against a part of that build; a refused second
// click keeps the first corner.

#include <algorithm>

#include "net/protocol/command_type.h"
#include "world/item_kind.h"
#include "world/storage.h"

namespace korvale {

namespace {


// Collects the preview's storage fields as a query for findStorageHostPart and as arguments for
// addStorage. The corners are copied as they stand, not sorted into minimum and maximum here.
Storage previewRegion(const PlacementState& placement)
{
    Storage region;
    region.onJeep = placement.storageOnJeep;
    region.assemblyId = placement.storageAssembly;
    region.minCorner = placement.storageCornerA;
    region.maxCorner = placement.storageCornerB;
    region.yaw = placement.storageYaw;
    region.pitch = placement.storagePitch;
    region.roll = placement.storageRoll;
    return region;
}

}  // namespace

// Returns nothing, so build mode recognises success by a changed item count or by
// storageFirstCorner being set.
void App::confirmPlacement()
{
    if (world.isPlayerSeated()) {
        showNotice("Leave your seat before changing the build.");
        return;
    }
    if (!placement.valid) {
        showNotice("Aim at the fitting, or adjust the storage corners / placement.");
        return;
    }
    // Needs a non-empty hotbar, since the upper bound would otherwise be -1, below the lower one.
    // With seven slots, a selection of 9 becomes 6.
    const int32_t slot = std::clamp(selectedHotbarSlot, 0, static_cast<int32_t>(world.hotbar.size()) - 1);
    const ItemRecord item = world.hotbar[static_cast<std::size_t>(slot)];
    const int32_t attachTarget = placement.targetPart;
    // A reference into placement: it reads as a default Part once placement is reset, so the loose
    // item case resets only after its last use.
    const Part& preview = placement.previewPart;

    if (online) {
        ClientCommand command;
        // Slot, target and preview are common to the cases below, which override what they need.
        // This is the argument commandCue reads as the hotbar slot.
        command.a2 = slot;
        command.a1 = attachTarget;
        command.placement = preview;
        if (placement.looseItemPreview) {
            command.type = commandNumber(CommandType::PlaceHeldPart);
            // Target, jeep flag and build are cleared so that the command names nothing to attach
            // to, whatever the preview held.
            command.a1 = 0;
            command.placement.onJeep = false;
            command.placement.assemblyId = 0;
        } else if (placement.axleSocketPart != 0) {
            command.type = commandNumber(CommandType::FitTrailerWheel);
            command.a0 = placement.axleSocketPart;
            command.a4 = placement.axleSocketSide;
        } else if (placement.jeepSlot >= 0) {
            command.type = commandNumber(CommandType::FitJeepComponent);
            command.a0 = placement.jeepSlot;
        } else if (item.kind == kindValue(ItemKind::CampRadio)) {
            command.type = commandNumber(CommandType::PlaceRadio);
        } else if (placement.storageRegion && !storageFirstCorner) {
            storageFirstCorner = true;
            placementAttachTarget = attachTarget;
            // Remembered now because the second click may have its preview on a different face.
            storageFirstCornerPivot = preview.onRotatingFace;
            showNotice("Choose the opposite corner of storage.");
            return;
        } else if (placement.storageRegion) {
            // The host is sought with the target of the first click, not with the part aimed at
            // now.
            const int32_t host = world.findStorageHostPart(previewRegion(placement), placementAttachTarget);
            if (host == 0) {
                showNotice("Fit the storage region against a piece of this assembly first.");
                return;
            }
            command.type = commandNumber(CommandType::BuildStorage);
            command.a0 = placement.storageAssembly;
            command.flag = placement.storageOnJeep;
            command.a1 = host;
            command.a4 = storageFirstCornerPivot ? 1 : 0;
            command.pointA = placement.storageCornerA;
            command.pointB = placement.storageCornerB;
            command.placement.yaw = placement.storageYaw;
            command.placement.pitch = placement.storagePitch;
            command.placement.roll = placement.storageRoll;
            // Cleared as the command goes out, so the next click starts a new region.
            storageFirstCorner = false;
        } else {
            command.type = commandNumber(CommandType::PlaceHeldPart);
        }
        sendCommand(command);
        return;
    }

    std::string message;
    if (placement.looseItemPreview) {
        const bool placed =
            world.placeLooseItem(slot, message, preview.yaw, preview.pitch, preview.roll, preview.position);
        showNotice(placed ? "Item placed." : message);
        placement = PlacementState{};
        return;
    }
    if (placement.axleSocketPart != 0) {
        Part* axle = world.findPart(placement.axleSocketPart);
        if (axle == nullptr || item.kind != kindValue(ItemKind::Wheel)) {
            return;
        }
        // Side -1 gives index 0 and bit 1; side 1 gives index 1 and bit 2. These two flag bits
        // record which ends already carry a wheel, so a repeated click returns below without using
        // up another.
        const std::size_t side = placement.axleSocketSide < 0 ? 0 : 1;
        const uint32_t bit = 1u << side;
        if ((axle->flags & bit) != 0) {
            return;
        }
        axle->flags |= bit;
        axle->axleWheelCondition[side] = item.condition;
        consumeSelectedSlotItem();
        showNotice("Wheel fitted to the trailer axle.");
        return;
    }
    if (item.kind == kindValue(ItemKind::CampRadio)) {
        if (!world.placeRadio(attachTarget, message, item.condition, preview)) {
            showNotice(message);
            return;
        }
        consumeSelectedSlotItem();
        showNotice("Radio placed on channel 1. E configures its signal.");
        return;
    }
    if (placement.jeepSlot >= 0) {
        // The slot is known to be zero or more here; a negative one would turn into a huge number
        // in the unsigned cast.
        if (world.installJeepComponent(static_cast<uint32_t>(placement.jeepSlot), static_cast<uint32_t>(item.kind),
                                       item.condition, item.finish)) {
            consumeSelectedSlotItem();
            showNotice("Component connected to the jeep");
        }
        return;
    }
    if (placement.storageRegion && !storageFirstCorner) {
        storageFirstCorner = true;
        placementAttachTarget = attachTarget;
        storageFirstCornerPivot = preview.onRotatingFace;
        showNotice("First corner set. Choose the opposite corner, up to 3 m / 24 units per axis.");
        return;
    }
    if (placement.storageRegion) {
        const Storage region = previewRegion(placement);
        const int32_t host = world.findStorageHostPart(region, placementAttachTarget);
        if (host == 0) {
            showNotice("Fit the storage region against a piece of this assembly first.");
            return;
        }
        // The region and its attachment succeed together or not at all.
        World changed = world;
        if (!changed.addStorage(region.onJeep, message, region.assemblyId, region.yaw, region.pitch, region.roll,
                                region.minCorner, region.maxCorner)) {
            showNotice(message);
            return;
        }
        // Relies on addStorage appending the new region. The reference points into the copy, so it
        // must not be used after the move below.
        Storage& made = changed.storages.back();
        made.condition = item.condition;
        if (!changed.attachStorage(made.id, host, storageFirstCornerPivot, message)) {
            showNotice(message);
            return;
        }
        // Replaces the whole World, hotbar included, so the item has to be consumed afterwards:
        // done earlier on the old World, its count would be restored by this assignment.
        world = std::move(changed);
        consumeSelectedSlotItem();
        storageFirstCorner = false;
        showNotice("Storage fitted. E near its region opens the inventory.");
        return;
    }
    if (!world.placePart(attachTarget, message, preview)) {
        showNotice(message);
        return;
    }
    consumeSelectedSlotItem();
    const Part placed = world.parts.back();
    const Assembly* build = world.findAssembly(placed.assemblyId);
    // A lamp on a falling build is not reported as mounted and gets one of the general notices
    // instead.
    if (build != nullptr && !build->falling && world.isHangingLampSupported(placed)) {
        showNotice("Lantern mounted.");
    } else if (attachTarget != 0 || preview.onJeep || preview.assemblyId != 0) {
        showNotice("Part connected. Its stock dimensions and attachment are saved.");
    } else {
        showNotice("Part placed as a loose build.");
    }
}

}  // namespace korvale
