#include "app/core/app.h"
#include "world/game_version.h"

// A new journey is built whole in a temporary World and written once as a manual save
// before it replaces the App's World, so a refused seed or a failed save leaves the
// open journey (or the menu) as it was. The weapons crate is placed only in the live
// World after that first save; the next save carries it.

#include <climits>
#include <exception>
#include <stdexcept>
#include <utility>

namespace korvale {

namespace {

constexpr unsigned long long largestSeed = 4294967295ull;

// The seed of the form: an unsigned decimal number after optional white space and
// nothing after it. Throws with the number parser's reason, or "seed".
uint32_t parseSeed(const std::string& text)
{
    std::size_t used = 0;
    const unsigned long long value = std::stoull(text, &used, 10);
    if (value > largestSeed || used != text.size()) {
        throw std::runtime_error("seed");
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

void App::startNewJourney()
{
    rumbleRules = RumbleRules{};
    rumble.stop();
    lastWreckCellX = INT_MAX;
    lastWreckCellZ = INT_MAX;
    try {
        World fresh;
        fresh.seed = parseSeed(newSeedText);
        fresh.heatSeverity = newHeatLevel;
        fresh.nightShare = newNightShare;
        fresh.dayMinutes = newDayMinutes;
        fresh.setUpNewWorld(newExperimentalCamp);
        fresh.installCampFurniture();
        fresh.hungerEnabled = newHunger;
        fresh.thirstEnabled = newThirst;
        fresh.addInitialStock();

        const std::string name = newWorldName.empty() ? "Wanderer" : newWorldName;
        const SaveStore store{saveRoot};
        std::string failure;
        const std::string slot = store.createWorld(name, failure);
        if (slot.empty()) {
            showNotice("Could not create a save slot in " + saveRoot.string() + ": " + failure);
            return;
        }
        if (!store.save(slot, fresh, false, failure)) {
            // A journey without a save would be listed but could never be loaded.
            std::string ignored;
            store.deleteWorld(slot, ignored);
            showNotice("New journey could not be saved: " + failure);
            return;
        }

        world = std::move(fresh);
        weaponSelectionMemo = -2;
        world.addInitialStock();
        world.placeWeaponsCrate();

        connectionMode = false;
        linkSource = 0;
        cancelFuelHoseTool();
        journeyId = slot;
        worldOpen = true;
        buildMode = false;
        placement = PlacementState{};
        storageFirstCorner = false;
        placementAttachTarget = 0;
        seatedChaseDistance = 0.0f;
        thirdPersonDistance = 0.0f;
        autosaveTimer = 0.0f;
        stockDrag = StockDrag{};
        setScreen(Screen::Playing);
        showNotice("Your camp. Your direction. J opens your character; H opens the field guide.");
    } catch (const std::exception& e) {
        showNotice(std::string("New game: enter a seed from 0 to 4294967295. ") + e.what());
    }
}

bool App::saveJourney(bool autosave)
{
    if (online) {
        if (!autosave) {
            showNotice("The server owns this world and its autosaves.");
        }
        return false;
    }
    if (heldAssembly != 0) {
        showNotice("Place or cancel the held assembly before saving.");
        return false;
    }
    if (!worldOpen || journeyId.empty()) {
        return false;
    }
    // Restarted also on failure: a failing autosave is tried again one interval later.
    autosaveTimer = 0.0f;
    std::string failure;
    if (!SaveStore{saveRoot}.save(journeyId, world, autosave, failure)) {
        showNotice("Save failed: " + failure);
        return false;
    }
    autosaveTimer = 0.0f;
    // Written at the current revision: the next save needs no upgrade backup.
    world.migratedOnLoad = false;
    world.gameVersion = std::string(gameVersion);
    world.saveRevision = 23;
    lastSavedJourneyId = journeyId;
    lastSavedWorld = world;
    showNotice(autosave ? "Autosaved to this journey" : "Manual save created");
    return true;
}

}  // namespace korvale
