#pragma once
// The HUD's cache of aim-dependent texts: the interaction prompt lines and the card of
// the thing under the aim ray. They are recomputed in six phases spread over frames
// and thrown away as soon as the aim or the world changes noticeably.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "app/state/hud_cache.h"
#include "app/state/text_panel.h"
#include "gfx/types.h"
#include "world/vec.h"

namespace korvale {

constexpr int32_t hudInformationPhaseCount = 6;
constexpr double hudInformationBudget = 0.0015;     // seconds of phase work per frame
constexpr double hudInformationCycleGap = 0.1;      // seconds between full cycles
constexpr double hudInformationMaxAge = 0.35;       // seconds without a phase before a reset
constexpr double hudInformationMoveSquared = 0.56;  // square metres of camera travel
constexpr double hudInformationTurnDot = 0.996;     // view directions closer than this keep the cache

// What the first steps of a refresh decided.
struct HudInformationStatus {
    bool cleared = false;  // the texts were emptied (the caller drops its cached target too)
    bool due = false;      // phases should run now
};

// Empties the texts and makes the next refresh due at once; the phase stays.
void clearHudInformation(HudInformation& information);

// off: building, wiring, holding an assembly or seated: the cache stays empty. Else a
// key that moved, turned or changed, or a last phase older than the maximum age
// (informationTime, seconds), resets the cache to the new key.
HudInformationStatus prepareHudInformation(HudInformation& information, bool off, const HudInformationKey& key,
                                           double now, double informationTime);

// Runs phases from the cache's next one until a cycle ends (the next starts after the
// gap) or clock() has passed start by the budget; each phase sets informationTime to now.
void runHudInformationPhases(HudInformation& information, double now, double start,
                             const std::function<double()>& clock, const std::function<void(int32_t)>& runPhase,
                             double& informationTime);

// The aimed card's search along the aim ray: the nearest surface first, then dropped
// items that are not clearly behind it, then a lamp a little behind the best hit.
struct AimedCardSearch {
    float best = 3.2f;  // metres along the ray of the nearest hit so far
    TextPanel card;
    // The reach to test the next dropped item with.
    float itemReach() const { return best + 0.015f; }
    // A dropped item hit at distance (metres) within itemReach becomes the best hit.
    void offerItem(float distance, TextPanel itemCard);
    // A lamp hit within best + 0.045 m replaces the card; best stays.
    void offerLamp(float distance, TextPanel lampCard);
};

}  // namespace korvale
