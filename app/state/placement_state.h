#pragma once
// The build preview the App recomputes every frame: the part, loose item, radio or
// storage region that the selected hotbar item would become, where, and whether a
// confirmation would be attempted.

#include <cstdint>

#include "sim/construction/part.h"
#include "sim/construction/snapping.h"
#include "world/item.h"
#include "world/vec.h"

namespace korvale {

// A fresh value is the reset state. valid implies active.
struct PlacementState {
    bool active = false;       // a preview exists this frame
    bool valid = false;        // confirming would be attempted
    bool slotSnapped = false;  // the preview sits in a factory fitting slot
    Part previewPart;          // posed in its parent's frame; id = the World's next part id
    bool looseItemPreview = false;
    ItemRecord previewItem;    // the held item with count 1, for a loose-item preview
    bool surfaceSnapUsed = true;
    int32_t jeepSlot = -1;     // jeep component slot 0..9 the preview fills; -1 none
    bool storageRegion = false;
    bool storageOnJeep = false;
    Vec3 storageCornerA;       // the region's corners in its parent's frame
    Vec3 storageCornerB;
    float storageYaw = 0.0f;   // radians
    float storagePitch = 0.0f;
    float storageRoll = 0.0f;
    int32_t storageAssembly = 0;
    int32_t itemKind = 0;
    bool heldAssemblyPreview = false;
    int32_t heldAssemblyId = 0;
    int32_t axleSocketPart = 0;  // trailer axle a held wheel would be fitted to; 0 none
    int32_t axleSocketSide = 0;  // -1 or +1
    bool markerVisible = false;
    Vec3 markerPoint;            // world
    Vec3 aimPoint;               // world, snapped
    int32_t targetAssembly = 0;
    int32_t targetPart = 0;
    bool sawPreview = false;
    int32_t sawCutKind = 2;
    float sawCutPosition = 0.0f;  // metres
    int32_t sawPart = 0;
    bool operator==(const PlacementState&) const = default;
};

// Below these the World has room for one more part, loose item or camp radio.
constexpr std::size_t placementPartLimit = 2048;
constexpr std::size_t placementLooseItemLimit = 2048;
constexpr std::size_t placementRadioLimit = 64;

}  // namespace korvale
