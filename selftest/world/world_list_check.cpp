/*
 * Plays deletions through the App's list state and SaveStore on real directories, then compares
 * what is left on disk with what the App believes is open, ticked or queued. A world's identifier
 * is also its directory name under the save root, which ties the two sides together. The scenarios
 * build on each other: the world spared by the first batch becomes the one that vanishes in the
 * second, and the open session is closed by one deletion and set up again for the next. Worlds are
 * ticked after the list is opened, because opening it resets the selections.
 */
#include "selftest/world/world_list_check.h"

// Every step runs whatever the earlier checks gave; a deletion is made only for a world
// the list really selected, because a failed selection leaves the index on the first
// listed world, which may be a player's.

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "save/save_store.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"

namespace korvale {

namespace {

namespace fs = std::filesystem;

// Any file-system status but not-found and none; other errors propagate.
bool present(const fs::path& path)
{
    return fs::exists(path);
}

// Reports nothing itself, and the folder must exist beforehand. A write that failed shows later,
// when the file is looked for.
void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// One frame as it is shown, without a notice, written beside the report; no line.
void capture(App& app, const std::string& fileName)
{
    app.noticeTime = 0.0f;
    app.draw();
    Image image = LoadImageFromScreen();
    ExportImage(image, (saveRootParent(app) / fileName).c_str());
    UnloadImage(image);
}

// The manual save and, only when it was written, the automatic one.
bool saveBoth(const SaveStore& store, const std::string& id, const World& world)
{
    std::string failure;
    return store.save(id, world, false, failure) && store.save(id, world, true, failure);
}

}  // namespace

bool selectListedWorld(App& app, const std::string& id)
{
    // Goes through setScreen because assigning app.screen would not rescan: a world created a
    // moment ago would be missing from saveList.
    app.setScreen(App::Screen::LoadJourney);
    for (std::size_t i = 0; i < app.saveList.size(); ++i) {
        if (app.saveList[i].id == id) {
            app.selectedJourney = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

bool runWorldListCheck(App& app, std::ostream& stream, const std::function<void(App&)>& afterStaging)
{
    FixtureReport report{stream};
    const SaveStore store{app.saveRoot};
    const fs::path root = app.saveRoot;

    const std::string keep = store.createWorld("World to keep");
    const std::string doomed = store.createWorld("World to delete");
    // Sets up an open session on the first world by hand, with nothing held, so that saveJourney
    // writes into that world's directory.
    app.world = World{};
    app.worldOpen = true;
    app.journeyId = keep;
    app.heldAssembly = 0;
    app.heldRestoreWorld.reset();
    expect(report, app.saveJourney(false), "Surviving world saves");
    // The second world is not the open journey, so it is saved straight through the store.
    expect(report, saveBoth(store, doomed, app.world), "Disposable world has manual and automatic saves");
    // A subfolder that the saves do not create, so the deletion has to clear nested content as
    // well as snapshots.
    fs::create_directories(root / doomed / "backup-test");
    writeFile(root / doomed / "backup-test" / "old.sav", "backup");
    if (afterStaging) {
        afterStaging(app);
    }

    const bool doomedSelected = selectListedWorld(app, doomed);
    capture(app, "051-world-list.png");
    // Confirm and cancel are played by assigning the screen directly, which keeps the list and the
    // selected index for the deletion below.
    app.screen = App::Screen::DeleteWorlds;
    capture(app, "051-world-confirm.png");
    app.screen = App::Screen::LoadJourney;
    expect(report, present(root / doomed / "backup-test" / "old.sav"), "Cancel keeps world and backups");
    if (doomedSelected) {
        app.deleteSelectedWorlds();
    }
    // The deleted world was not the open one, so the session must still be open on the other.
    expect(report,
           doomedSelected && !present(root / doomed) && present(root / keep) && app.worldOpen && app.journeyId == keep,
           "Delete world removes all snapshots/backups and preserves active other world");

    const bool keepSelected = selectListedWorld(app, keep);
    if (keepSelected) {
        app.deleteSelectedWorlds();
    }
    // The order matters: the directory is looked for after both save attempts, so a save that
    // brought the deleted world back would be caught here.
    expect(report,
           keepSelected && !app.worldOpen && app.journeyId.empty() && !app.saveJourney(true) &&
               !app.saveJourney(false) && !present(root / keep),
           "Deleting active world closes session and prevents subsequent saves");

    // Created but never saved, so its directory holds no snapshot when the list is scanned.
    const std::string empty = store.createWorld("Empty world");
    const bool emptySelected = selectListedWorld(app, empty);
    if (emptySelected) {
        app.deleteSelectedWorlds();
    }
    expect(report, emptySelected && !present(root / empty), "World without snapshots can be deleted");

    std::string failure;
    // Joined to the save root, ".." names the folder that holds it and "../outside" a neighbour of
    // the root, so accepting either would delete outside the saves. The chain stops at the first
    // identifier accepted.
    const bool refused = !store.deleteWorld("..", failure) && !store.deleteWorld("../outside", failure) &&
                         !store.deleteWorld("", failure);
    expect(report, refused, "World deletion rejects traversal and empty IDs");

    const std::string current = store.createWorld("Batch current world");
    const std::string second = store.createWorld("Batch second world");
    // Not ticked in this batch: it shows that the deletion keeps to the ticked worlds, and it is
    // used again in the last scenario.
    const std::string unselected = store.createWorld("Unselected world");
    for (const std::string& id : {current, second, unselected}) {
        expect(report, saveBoth(store, id, app.world), "Batch fixture has manual and automatic saves");
        fs::create_directories(root / id / "backups");
        writeFile(root / id / "backups" / "original.sav", "keep until confirmed");
    }

    const bool currentSelected = selectListedWorld(app, current);
    // The earlier deletion closed the session, so it is opened again on a world of the batch, to
    // see a batch close it too.
    app.worldOpen = true;
    app.journeyId = current;
    app.tickedJourneys.insert(current);
    app.tickedJourneys.insert(second);
    // Only queues the ticked worlds and shows the confirmation; nothing is removed until
    // deleteSelectedWorlds.
    app.requestDeleteSelectedWorlds();
    expect(report,
           currentSelected && app.screen == App::Screen::DeleteWorlds && app.journeysToDelete.size() == 2,
           "Batch confirmation includes exactly the two checked worlds");
    // Cancelling empties the queue but keeps the ticks. Going back through setScreen would reset
    // them, and the second request below would have nothing to queue.
    app.journeysToDelete.clear();
    app.screen = App::Screen::LoadJourney;
    expect(report,
           app.tickedJourneys.size() == 2 && app.journeysToDelete.empty() &&
               present(root / current / "backups" / "original.sav") &&
               present(root / second / "backups" / "original.sav"),
           "Cancelling batch deletion preserves every world, backup and selection");
    app.requestDeleteSelectedWorlds();
    capture(app, "0717-world-multiple-confirm.png");
    if (currentSelected) {
        app.deleteSelectedWorlds();
    }
    expect(report,
           currentSelected && !present(root / current) && !present(root / second) &&
               present(root / unselected / "backups" / "original.sav"),
           "Batch deletion removes all selected saves/backups and preserves the unselected world");
    expect(report,
           currentSelected && !app.worldOpen && app.journeyId.empty() && !app.saveJourney(true) &&
               app.tickedJourneys.empty() && app.journeysToDelete.empty(),
           "Deleting a batch containing the active world closes it and clears selection");

    const std::string succeeds = store.createWorld("Delete succeeds");
    const bool succeedsSelected = selectListedWorld(app, succeeds);
    app.tickedJourneys.insert(succeeds);
    app.tickedJourneys.insert(unselected);
    app.requestDeleteSelectedWorlds();
    // Removed behind the App's back after the request has queued it, so the batch meets a member
    // that is already gone. It also clears away the last world of the earlier batch.
    expect(report, store.deleteWorld(unselected, failure), "Simulate a selected world disappearing before confirmation");
    if (succeedsSelected) {
        app.deleteSelectedWorlds();
    }
    // The missing member must not stop the other deletion. Its tick has to go as well, since it
    // would belong to a world the list no longer shows.
    expect(report,
           succeedsSelected && !present(root / succeeds) && app.tickedJourneys.empty() &&
               app.notice.find("could not be deleted") != std::string::npos,
           "A disappeared batch member is reported without restoring removed worlds or leaving an invisible selection");

    stream << "0.5.1 deletion failures=" << report.failures << "\n";
    return report.failures == 0;
}

}  // namespace korvale
