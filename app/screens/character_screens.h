#pragma once
// The character (clothing and posture preview) and vessels screens are App members;
// the preview state, the clothing choices and the list of reachable vessels are
// worked out here from the World alone.

#include <cstdint>
#include <string>
#include <vector>

#include "app/screens/item_actions.h"
#include "sim/characters/character_state.h"
#include "sim/mechanics/fluid_mixture.h"

namespace korvale {

struct VesselTarget;
struct World;

// Reaches of the two screens, metres.
constexpr double clothingChestReach = storageActionReach;  // open chest, horizontal (3.5)
constexpr double vesselStorageReach = 6.0;                  // open storage's vessels, 3D
constexpr double nearbyVesselReach = 4.5;                   // placed vessels, 3D
constexpr float nearbyVesselSightLength = 6.0f;             // longest line-of-sight test
constexpr double nearbyVesselEyeHeight = 1.5;               // sight line starts this far above the feet

constexpr int32_t previewPostureCount = 9;  // Stand .. Side, then Walk and Run
constexpr int32_t vesselsPerPage = 8;
constexpr std::size_t vesselListLabelBytes = 42;
constexpr std::size_t vesselContentsLabelBytes = 30;

// "Stand" .. "Run" for 0..8.
const char* previewPostureName(int32_t previewPosture);

// The character as the portrait shows it: its clothing and conditions as they are,
// in the previewed posture or gait; seconds on the window clock drive the stride.
CharacterState characterPreviewState(const CharacterState& character, int32_t previewPosture, double seconds);

// The item kind's display name, "Unknown" past the table.
std::string clothingName(int32_t itemKind);
// The two garments offered for a clothing slot 0..5.
int32_t clothingOption(int32_t slot, int32_t option);

// One row of the vessels list.
struct VesselCandidate {
    LiquidEndpoint reference;
    std::string label;
    FluidMixture contents;
    float capacity = 0.0f;  // litres
};

// Every vessel the player can reach, in the list's order: held slots, pack, placed
// parts in sight, the vessel under the reticle (when it is a world object) and the
// open storage's. Only references the World resolves are listed.
std::vector<VesselCandidate> vesselCandidates(const World& world, const VesselTarget& looking, int32_t openStorageId);

// At most the first bytes of the label.
std::string clippedLabel(const std::string& label, std::size_t bytes);

// Pages of the list, at least 1.
int32_t vesselPageCount(std::size_t candidates);

}  // namespace korvale
