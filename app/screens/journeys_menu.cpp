/*
 * Lists, opens and deletes saved journeys, and words the age of a save. continueJourney picks the
 * newest save and loadSelectedSave the chosen one; both hand it to loadJourney, which replaces the
 * World. Deleting worlds takes two steps: requestDeleteSelectedWorlds collects the ticked journeys
 * for the confirmation screen, and deleteSelectedWorlds removes them. The selected journey and
 * snapshot are indexes into saveList, so they are range-checked before use and must be set again
 * when the list is rebuilt.
 */
#include "app/screens/journeys_menu.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <ctime>
#include <set>
#include <utility>

#include <sys/stat.h>

#include "app/core/app.h"

// Every action ends in one notice. A load works on a fresh World and touches the App
// only once the file has been read, so a failed load leaves the open journey playing.
// The deletions set the screen number directly where the load screen's selection has
// to survive, and through setScreen (which rescans) where the list changed under it.

namespace korvale {

namespace {

constexpr int64_t microsPerSecond = 1000000;

// Back to the start values of everything that belongs to the open journey's World:
// ids of its parts and storages, the build and tool modes, the rumble and the timers.
void resetJourneyState(App& app)
{
    app.rumbleRules = RumbleRules{};
    app.lastWreckCellX = INT_MAX;
    app.lastWreckCellZ = INT_MAX;
    app.weaponSelectionMemo = -2;
    app.buildMode = false;
    app.placement = PlacementState{};
    app.storageFirstCorner = false;
    app.connectionMode = false;
    app.seatedChaseDistance = 0.0f;
    app.thirdPersonDistance = 0.0f;
    app.autosaveTimer = 0.0f;
    app.stockDrag = App::StockDrag{};
    app.openStorageId = 0;
    app.cancelInventorySelection();
    app.labelStorageId = 0;
    // The assembly is simply forgotten, not cancelled as openCharacterScreen does it, because the
    // World it came from is being replaced and there is nothing to put it back into.
    app.heldAssembly = 0;
    app.heldRestoreWorld.reset();
    app.hold = App::AssemblyHold{};
    app.placementAttachTarget = 0;
    app.linkSource = 0;
}

}  // namespace

// Falls back on the stamp stored in the entry whenever the file cannot be examined or its time
// cannot be put into words.
std::string formatSaveAge(const SaveEntry& save, bool relative)
{
    struct stat info {};
    if (::stat(save.path.c_str(), &info) != 0) {
        return save.stampText;
    }
    if (relative) {
        // Seconds and nanoseconds are joined into microseconds to match now: 5 s and 250000000 ns
        // become 5250000.
        const int64_t modified =
            static_cast<int64_t>(info.st_mtim.tv_sec) * microsPerSecond + info.st_mtim.tv_nsec / 1000;
        const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        const int64_t age = now - modified;
        // A file time ahead of the system clock, as after the clock is set back, counts as age 0
        // and reads "Just now".
        const int64_t seconds = age > 0 ? age / microsPerSecond : 0;
        if (seconds < 60) {
            return "Just now";
        }
        // Whole-number division drops the remainder, so 119 s reads as 1 minute and 3599 s as 59.
        if (seconds < 3600) {
            return std::to_string(seconds / 60) + " min ago";
        }
        // Days are tested before hours, which leaves 3600 to 86399 s, or 1 to 23 hours, for the
        // last return.
        if (seconds >= 86400) {
            return std::to_string(seconds / 86400) + " days ago";
        }
        return std::to_string(seconds / 3600) + " hours ago";
    }
    const std::time_t modified = info.st_mtim.tv_sec;
    std::tm local{};
    char text[64];
    if (::localtime_r(&modified, &local) == nullptr) {
        return save.stampText;
    }
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d  %H:%M:%S", &local);
    // strftime returns 0 when the text does not fit, and the buffer's contents are then
    // unspecified, so they must not be used.
    return length == 0 ? save.stampText : std::string(text, length);
}

// An open journey is resumed without touching the disk. Otherwise every snapshot of every journey
// is compared, and with none at all the screen stays as it is.
void App::continueJourney()
{
    if (worldOpen) {
        setScreen(Screen::Playing);
        return;
    }
    saveList = SaveStore{saveRoot}.listPlaythroughs();
    const SaveEntry* latest = nullptr;
    const std::string* directory = nullptr;
    for (const PlaythroughEntry& journey : saveList) {
        for (const SaveEntry& save : journey.saves) {
            // Strictly greater: among equal stamps the first one met stays.
            if (latest == nullptr || save.stampText > latest->stampText) {
                latest = &save;
                directory = &journey.id;
            }
        }
    }
    if (latest != nullptr) {
        // latest and directory point into saveList. Copies keep the references given to
        // loadJourney valid even if the list is rebuilt on the way.
        const SaveEntry chosen = *latest;
        const std::string id = *directory;
        loadJourney(chosen, id);
    }
}

void App::loadJourney(const SaveEntry& save, const std::string& directory)
{
    World loaded;
    std::string failure;
    if (!SaveStore{saveRoot}.load(save.path, loaded, failure)) {
        showNotice("Could not load: " + failure);
        return;
    }
    const bool upgraded = loaded.migratedOnLoad;
    // Must be read before the move below, which leaves loaded in no state to be relied on.
    const std::string writtenBy = loaded.gameVersion;
    // The old journey's rumble stops only now, once the load can no longer fail.
    rumble.stop();
    world = std::move(loaded);
    // Each acts at most once per world; a world at its limits simply goes without.
    world.placeWeaponsCrate();
    world.addOutfitChest();
    world.addCampLamp();
    world.installCampFurniture();
    world.addInitialStock();
    cancelFuelHoseTool();
    journeyId = directory;
    worldOpen = true;
    // Ids held by the App refer to the previous World, so they are cleared before the Playing
    // screen is shown.
    resetJourneyState(*this);
    setScreen(Screen::Playing);
    showNotice(upgraded ? "World upgraded from " + writtenBy + ". A backup will be created before saving."
                        : "Journey restored");
}

// Does nothing unless both indexes are in range and the snapshot was found valid; a selection of
// -1 ends here too.
void App::loadSelectedSave()
{
    if (selectedJourney < 0 || selectedJourney >= static_cast<int32_t>(saveList.size())) {
        return;
    }
    const PlaythroughEntry& journey = saveList[static_cast<std::size_t>(selectedJourney)];
    if (selectedSnapshot < 0 || selectedSnapshot >= static_cast<int32_t>(journey.saves.size()) ||
        !selectedSnapshotValid) {
        return;
    }
    // Copied for the same reason as in continueJourney: both values live inside saveList.
    const SaveEntry save = journey.saves[static_cast<std::size_t>(selectedSnapshot)];
    const std::string directory = journey.id;
    loadJourney(save, directory);
}

// Walks the current list, not the ticks, so a tick for a journey no longer listed is ignored.
// Whole entries are copied, which keeps the confirmation independent of later changes to saveList.
void App::requestDeleteSelectedWorlds()
{
    journeysToDelete.clear();
    deleteListScroll = 0;
    for (const PlaythroughEntry& journey : saveList) {
        if (tickedJourneys.count(journey.id) != 0) {
            journeysToDelete.push_back(journey);
        }
    }
    // With nothing ticked there is nothing to confirm, and the screen does not change.
    if (!journeysToDelete.empty()) {
        screen = Screen::DeleteWorlds;
    }
}

void App::deleteSelectedSnapshot()
{
    if (selectedJourney < 0 || selectedJourney >= static_cast<int32_t>(saveList.size()) || selectedSnapshot < 0 ||
        selectedSnapshot >= static_cast<int32_t>(saveList[static_cast<std::size_t>(selectedJourney)].saves.size())) {
        screen = Screen::LoadJourney;
        return;
    }
    const PlaythroughEntry& journey = saveList[static_cast<std::size_t>(selectedJourney)];
    // journey refers into saveList, which is replaced below, so the id has to be copied to find
    // the journey again.
    const std::string directory = journey.id;
    const SaveStore store{saveRoot};
    std::string failure;
    if (!store.deleteSnapshot(journey.saves[static_cast<std::size_t>(selectedSnapshot)].path, failure)) {
        showNotice("Could not delete: " + failure);
        screen = Screen::LoadJourney;
        return;
    }
    saveList = store.listPlaythroughs();
    // The journey may have moved in the new list and is looked up by id; if it is gone, the first
    // row is selected.
    selectedJourney = 0;
    for (std::size_t i = 0; i < saveList.size(); ++i) {
        if (saveList[i].id == directory) {
            selectedJourney = static_cast<int32_t>(i);
            break;
        }
    }
    // The old index could now point at a different snapshot, so the choice and its validity are
    // cleared together.
    selectedSnapshot = -1;
    snapshotChosen = false;
    selectedSnapshotValid = false;
    selectedSnapshotError.clear();
    snapshotListScroll = 0;
    screen = Screen::LoadJourney;
    showNotice("Selected snapshot deleted. Other snapshots are unchanged.");
}

void App::deleteSelectedWorlds()
{
    // Without ticked journeys the highlighted one is the target. Working on copies keeps the loop
    // independent of both lists.
    std::vector<PlaythroughEntry> targets = journeysToDelete;
    if (targets.empty() && selectedJourney >= 0 && selectedJourney < static_cast<int32_t>(saveList.size())) {
        targets.push_back(saveList[static_cast<std::size_t>(selectedJourney)]);
    }
    const SaveStore store{saveRoot};
    int32_t successes = 0;
    int32_t failures = 0;
    std::set<std::string> failed;
    std::string firstFailure;
    for (const PlaythroughEntry& journey : targets) {
        std::string failure;
        if (store.deleteWorld(journey.id, failure)) {
            ++successes;
            // Deleting the journey being played also closes it: its id, modes, preview and World
            // all go, so continueJourney will look for a save instead of resuming it.
            if (journey.id == journeyId) {
                worldOpen = false;
                journeyId.clear();
                resetJourneyState(*this);
                savePreviewWorld = World{};
                cancelFuelHoseTool();
                world = World{};
            }
            continue;
        }
        failed.insert(journey.id);
        // The notice has room for one reason, so the first is kept and later ones are only
        // counted.
        if (failures == 0) {
            firstFailure = journey.name + ": " + failure;
        }
        ++failures;
    }
    setScreen(Screen::LoadJourney);
    selectedSnapshotError.clear();
    for (const PlaythroughEntry& journey : saveList) {
        // Failed journeys are ticked again after setScreen has rescanned the list, ready for
        // another try; those no longer listed are passed over.
        if (failed.count(journey.id) != 0) {
            tickedJourneys.insert(journey.id);
        }
    }
    if (failures > 0) {
        // With three targets and one refusal this reads "2 deleted; 1 could not be deleted."
        // followed by that journey's name and reason.
        showNotice(std::to_string(successes) + " deleted; " + std::to_string(failures) + " could not be deleted. " +
                   firstFailure);
    } else {
        showNotice(std::to_string(successes) + (successes == 1 ? " world" : " worlds") +
                   " and all associated saves deleted.");
    }
}

}  // namespace korvale
