#pragma once
// The HUD's cache of aim-dependent texts: the interaction prompt lines and the card of
// the thing under the aim ray. They are recomputed in six phases spread over frames
// and thrown away as soon as the aim or the world changes noticeably.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "app/screens/text_panels.h"
#include "gfx/types.h"
#include "world/vec.h"

namespace korvale {

constexpr int32_t hudInformationPhaseCount = 6;
constexpr double hudInformationBudget = 0.0015;     // seconds of phase work per frame
constexpr double hudInformationCycleGap = 0.1;      // seconds between full cycles
constexpr double hudInformationMaxAge = 0.35;       // seconds without a phase before a reset
constexpr double hudInformationMoveSquared = 0.56;  // square metres of camera travel
constexpr double hudInformationTurnDot = 0.996;     // view directions closer than this keep the cache

// What the cached texts were computed for.
struct HudInformationKey {
    std::string saveSlot;
    uint32_t seed = 0;
    int32_t selectedSlot = 0;
    std::size_t partCount = 0;
    std::size_t looseItemCount = 0;
    Vec3 position;   // aim camera, world metres
    Vec3 direction;  // unit; zero when the camera's target equals its position
};

struct HudInformation {
    std::array<std::string, 4> promptLines;  // interaction prompt of groups 0..3
    TextPanel aimedCard;                     // empty title = nothing aimed
    HudInformationKey key;
    int32_t phase = 0;             // next phase to compute, 0..5
    double nextRefreshTime = 0.0;  // seconds; no phase runs before it
};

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

// Where the item cards of one frame go, in layout units of the 1440 x 900 reference.
struct HudCards {
    TextPanel held;        // empty title = not shown
    TextPanel looking;     // empty title = not shown
    float heldX = 555.0f;
    float lookingX = 555.0f;
    float y = 783.0f;      // top of both cards
    bool arrow = false;    // ">" between the two cards
    Color arrowColour{169, 169, 149, 255};
    std::string statusLine;  // centred on x 720 above the cards; empty = none
    Color statusColour{237, 224, 198, 255};
    TextPanel aimed;       // the aimed-thing card at x 530; empty title = not shown
    float aimedY = 783.0f;
};

}  // namespace korvale
