#include <algorithm>
#include <utility>
#include <vector>

#include "app/core/app.h"
#include "sim/characters/player_input.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/world.h"

namespace korvale {

// Offline the App puts the held build back where it was grabbed from its copy of the
// World; the App is never online before the network session exists.
void App::cancelHeldAssembly()
{
    if (heldAssembly == 0) {
        return;
    }
    if (!online && heldRestoreWorld) {
        world = std::move(*heldRestoreWorld);
    }
    heldRestoreWorld.reset();
    heldAssembly = 0;
    placementAttachTarget = 0;
    stockDrag = StockDrag{};
}

void App::stepWorldExcludingHeldAssembly(const PlayerInput& input, float dt)
{
    // 1. Whatever the step does to construction is thrown away afterwards.
    std::vector<Part> parts = world.parts;
    std::vector<MechanicalLink> links = world.mechanicalLinks;
    std::vector<FuelLine> fuelLines = world.fuelLines;
    std::vector<FillHose> fillHoses = world.fillHoses;

    // 2. Items riding on the held build sit the step out.
    std::vector<int32_t> heldParts;
    for (const Part& part : world.parts) {
        if (heldAssembly != 0 && part.assemblyId == heldAssembly) {
            heldParts.push_back(part.id);
        }
    }
    const auto onHeldBuild = [&heldParts](int32_t partId) {
        return partId != 0 && std::find(heldParts.begin(), heldParts.end(), partId) != heldParts.end();
    };
    std::vector<LooseItem> riders;
    std::vector<LooseItem> others;
    others.reserve(world.looseItems.size());
    for (LooseItem& item : world.looseItems) {
        (onHeldBuild(item.carrierPartId) ? riders : others).push_back(std::move(item));
    }
    world.looseItems = std::move(others);

    // 3. The held build is not there for the step to collide with.
    std::erase_if(world.parts, [&](const Part& part) { return onHeldBuild(part.id); });
    notePartListChanged(world);

    // 4. The step itself.
    if (online) {
        const int32_t posture =
            postureRequest.pending ? postureRequest.posture : static_cast<int32_t>(world.character.posture);
        client.sendInput(input, posture, world.playerYaw, world.playerPitch);
    } else {
        world.stepSinglePlayer(input, false, dt);
    }

    // 5. Construction as it was, riders back at the end of the list.
    world.parts = std::move(parts);
    world.mechanicalLinks = std::move(links);
    world.fuelLines = std::move(fuelLines);
    world.fillHoses = std::move(fillHoses);
    notePartListChanged(world);
    for (LooseItem& item : riders) {
        world.looseItems.push_back(std::move(item));
    }
    world.updateCargoItems();
    if (!online) {
        world.materializePickupsNear(24.0f, world.playerPosition);
    }
}

}  // namespace korvale
