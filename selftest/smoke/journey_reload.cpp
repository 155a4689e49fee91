/*
 * Finds the newest save of the App's open journey and reads it into a caller's World or into the
 * App; two helpers place and turn the player's eye. Both load paths start at findNewestSave, and
 * neither replaces the World it was given until the save has loaded once. pitchToward measures
 * from the aim camera, so place the eye before pitching it.
 */
#include "selftest/smoke/journey_reload.h"

// A reload that never happened must not pass on the World still in memory, so both
// forms answer whether a save was really read; App::loadJourney itself only leaves a
// notice when it fails, and the save is therefore read once beforehand.

#include <optional>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "save/save_store.h"
#include "selftest/support/eye_placement.h"
#include "world/world.h"

namespace korvale {

namespace {

// Owns copies of the id and the entry, so both outlast the temporary listing and any change
// loadJourney makes to app.journeyId.
struct NewestSave {
    std::string journey;
    SaveEntry save;
};

std::optional<NewestSave> findNewestSave(const App& app)
{
    const std::string journey = app.journeyId;
    if (journey.empty()) {
        return std::nullopt;
    }
    for (const PlaythroughEntry& entry : SaveStore{app.saveRoot}.listPlaythroughs()) {
        // The saves are taken as listed newest first, so front() is the newest.
        if (entry.id == journey && !entry.saves.empty()) {
            return NewestSave{journey, entry.saves.front()};
        }
    }
    return std::nullopt;
}

}  // namespace

bool loadNewestSave(const App& app, World& loaded)
{
    const std::optional<NewestSave> found = findNewestSave(app);
    if (!found) {
        return false;
    }
    World fresh;
    std::string failure;
    if (!SaveStore{app.saveRoot}.load(found->save.path, fresh, failure)) {
        return false;
    }
    // Moved out only after a successful load, so a load that fails part way leaves the caller's
    // World untouched.
    loaded = std::move(fresh);
    return true;
}

bool reloadJourneyIntoApp(App& app, bool resetLoadScreen)
{
    const std::optional<NewestSave> found = findNewestSave(app);
    if (!found) {
        return false;
    }
    if (resetLoadScreen) {
        app.selectedSnapshot = 0;
        app.selectedSnapshotError.clear();
        // With no journey selected (-1) or an index past the list, the preview and its valid flag
        // stay as they were.
        if (app.selectedJourney >= 0 && app.selectedJourney < static_cast<int32_t>(app.saveList.size())) {
            const PlaythroughEntry& listed = app.saveList[static_cast<std::size_t>(app.selectedJourney)];
            if (!listed.saves.empty()) {
                std::string failure;
                app.selectedSnapshotValid =
                    SaveStore{app.saveRoot}.load(listed.saves.front().path, app.savePreviewWorld, failure);
            }
        }
    }
    World probe;
    std::string failure;
    if (!SaveStore{app.saveRoot}.load(found->save.path, probe, failure)) {
        return false;
    }
    app.loadJourney(found->save, found->journey);
    return app.journeyId == found->journey && app.worldOpen;
}

void placeEye(App& app, const Vec3& eye)
{
    // An eye at y 11.6 with an eye height of 1.6 puts the feet at 10.0.
    app.world.playerPosition = Vec3{eye.x, eye.y - eyeHeightOf(app.world), eye.z};
}

void pitchToward(App& app, const Vec3& target)
{
    app.world.playerPitch = viewAnglesToward(app.aimCamera().position, target, false).pitch;
}

}  // namespace korvale
