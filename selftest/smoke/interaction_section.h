#pragma once
// The smoke run's interaction section: one journey played through the App operations
// that keyboard and mouse input reach, each step checked in the World and the App.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "world/vec.h"

namespace korvale {

class App;
struct PlaythroughEntry;

// Plays the "Interaction validation" journey in the App, writing one line per check
// (each flushed) and the summary into report. True when no check failed; false when one
// did or the section stopped because the pack held nothing to inspect. Exceptions from
// the App or the World are not caught.
bool runInteractionSmokeCheck(App& app, std::ostream& report);
// The same, with afterStaging run once the first step has staged its World (before the
// first frame), so that a test can break that World.
bool runInteractionSmokeCheckStaged(App& app, std::ostream& report, const std::function<void(App&)>& afterStaging);

// The line written after the two-corner storage: the selected box's extents (metres),
// the preview's valid flag, the storage count, the first-corner flag and the notice.
std::string storageSelectionLine(const Vec3& extents, bool previewValid, int32_t chests, bool firstCornerPending,
                                 const std::string& notice);

// The journeys-list selection of a journey's newest snapshot; both -1 when the journey
// is not listed or has no snapshot.
struct SnapshotSelection {
    int32_t journey = -1;   // into the list
    int32_t snapshot = -1;  // into that journey's saves
    bool resolved() const { return journey >= 0 && snapshot >= 0; }
};
// The last listed entry whose identifier is journeyId, with its snapshot 0.
SnapshotSelection newestSnapshotOf(const std::vector<PlaythroughEntry>& journeys, const std::string& journeyId);

}  // namespace korvale
