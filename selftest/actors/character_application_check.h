#pragma once
// The clothing and posture walk-through of a new journey, driven through the App's own
// actions: the outfit chest, the wardrobe, saving and loading the outfit, a refused
// unequip, the seven postures, first-person eye heights and the driver's eye in the
// built-in jeep with a pixel comparison of the forward cockpit view across outfits.

#include <cstdint>
#include <functional>
#include <iosfwd>

#include "gfx/types.h"
#include "render/renderer/renderer_reports.h"

namespace korvale {

class App;

// Title of the summary line ("Character interaction checks=..; failures=..; captures=..").
constexpr const char* characterApplicationTitle = "Character interaction";

// Changed samples of the cockpit comparison window: x from 35 % below 65 % of the
// width, y from 25 % below 58 % of the height, every third pixel both ways; a sample
// changed when |dR| + |dG| + |dB| is 13 or more.
struct CockpitComparison {
    int32_t changed = 0;
    int32_t samples = 0;
};
// Both pictures are RGBA rows from the top-left of the same size.
CockpitComparison compareCockpitWindow(const Color* reference, const Color* current, int width, int height);
// The view counts as unobstructed below one changed sample in a hundred (integer
// division), so a window of 99 samples or fewer never passes.
bool cockpitViewUnobstructed(const CockpitComparison& comparison);

// The cockpit's terrain wait: at most 720 frames, a failure once the stream has stood
// still for 20 s (StreamStillness) or ten times that have passed; a frame is stable
// with 16 active tiles, nothing to upload, no batch being prepared and the
// completed-build count of the frame before. Succeeds once at least 1 s has passed and
// 3 frames in a row were stable. clock: seconds, any origin.
bool waitForStableTerrainRing(const std::function<void()>& drawFrame,
                              const std::function<TerrainStreamStats()>& stats, const std::function<double()>& clock);

// Test hook to break the run on purpose; an empty one does nothing.
struct CharacterApplicationHooks {
    // Called once the journey's World has been staged, before the first check.
    std::function<void(App&)> staged;
};

// Starts the "Character application validation" journey and walks it; captures go to
// character-views beside the save root. A failed check stops the walk; the window's
// size and decoration are put back and the summary written on every path. True when
// no check failed.
bool runCharacterApplicationCheck(App& app, std::ostream& report, const CharacterApplicationHooks& hooks = {});

}  // namespace korvale
