#pragma once
// The hand saw's cut kinds and the cut that an aim at a piece of stock previews.

#include <cstdint>

#include "world/vec.h"

namespace korvale {

struct Part;
struct World;

// Cut kinds as World::sawCut takes them.
constexpr int32_t sawRip = 0;
constexpr int32_t sawFilet = 1;
constexpr int32_t sawCrosscut = 2;

// Corrugated or flat metal sheet: cut like wood, but never fileted.
bool isMetalSheetKind(int32_t partKind);

// The cut kind after R: rip, filet, crosscut in turn; with a metal sheet previewed the
// filet is skipped (and left for the crosscut).
int32_t nextSawMode(int32_t mode, bool metalPreviewed);

struct SawCutPreview {
    int32_t cutKind = sawCrosscut;
    float position = 0.0f;  // metres from the part's end on the negative side of the cut
                            // axis; for a filet the finished thickness
    bool valid = false;     // a click would cut
};

// The cut an aim at hitPoint (world metres) on the stock part previews with the cut
// kind and the wheel offset (metres): the aimed point snapped to the 12.5 cm grid,
// kept a grid unit inside both ends.
SawCutPreview previewSawCut(const World& world, const Part& part, const Vec3& hitPoint, int32_t cutKind,
                            float offset);

}  // namespace korvale
