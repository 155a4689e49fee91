#include <cmath>
#include <string>

#include "app/core/app.h"
#include "net/protocol/client_command.h"
#include "sim/construction/reframing.h"
#include "sim/mechanics/fluid_mixture.h"
#include "world/item.h"
#include "world/item_kind.h"
#include "world/world.h"

// Q puts the selected item into the world where the player expects it: exactly on the
// build preview in build mode, from the hand for a held vessel, else a step ahead of
// the eyes. Only the build-preview pose is exact; the others may be moved by the World
// to the nearest spot it can reach.

namespace korvale {

namespace {

// How far in front of the eyes an item is let go, metres.
constexpr double dropAhead = 1.3;

}  // namespace

void App::dropSelectedItem(bool wholeStack)
{
    if (screen != Screen::Playing || world.isPlayerSeated() || heldAssembly != 0) {
        return;
    }
    const int32_t slot = selectedHotbarSlot;
    const ItemRecord item = world.hotbar[static_cast<std::size_t>(slot)];
    if (item.count < 1) {
        showNotice("Selected slot is empty.");
        return;
    }

    Vec3 position;
    float yaw = world.playerYaw;
    float pitch = 0.0f;
    float roll = 0.0f;
    bool exact = false;
    bool posed = false;
    if (buildMode) {
        if (!placement.active || !placement.valid || placement.storageRegion) {
            showNotice("Choose a valid part preview before dropping it.");
            return;
        }
        if (placement.looseItemPreview || isBuildableItemKind(placement.itemKind)) {
            position = world.partWorldPosition(placement.previewPart);
            const PoseAngles angles = world.partWorldAngles(placement.previewPart);
            yaw = angles.yaw;
            pitch = angles.pitch;
            roll = angles.roll;
            exact = true;
            posed = true;
        }
    } else if (isHoldingLiquid()) {
        updateHeldVesselTarget();
        position = heldVesselPart.position;
        yaw = heldVesselPart.yaw;
        pitch = heldVesselPart.pitch;
        roll = heldVesselPart.roll;
        posed = true;
    }
    if (!posed) {
        const ViewCamera camera = aimCamera();
        const Vec3 ray = camera.target - camera.position;
        const double rayLength = length(ray);
        const Vec3 direction = rayLength > 0.0 ? ray * (1.0 / rayLength) : Vec3{};
        position = camera.position + direction * dropAhead;
        yaw = world.playerYaw;
        pitch = 0.0f;
        roll = 0.0f;
    }
    const int32_t quantity = wholeStack ? item.count : 1;

    if (online) {
        ClientCommand drop;
        drop.type = commandNumber(CommandType::DropItem);
        drop.a0 = slot;
        drop.a2 = slot;
        drop.a3 = quantity;
        drop.a5 = 2;  // from a held slot
        drop.pointA = position;
        drop.placement.yaw = yaw;
        drop.placement.pitch = pitch;
        drop.placement.roll = roll;
        drop.flag = exact;
        if (sendCommand(drop)) {
            stockDrag = StockDrag{};
            placement = PlacementState{};
        }
        return;
    }
    std::string message;
    if (!world.dropItem(2, slot, 0, quantity, message, yaw, pitch, roll, position, exact)) {
        showNotice(message);
        return;
    }
    stockDrag = StockDrag{};
    placement = PlacementState{};
    audio.playEffect(SoundEffect::Pickup, 0.65f);
    showNotice("Dropped " + itemDisplayName(item) + ". E picks it up.");
}

}  // namespace korvale
