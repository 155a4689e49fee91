#pragma once
// What the build preview shows this frame: the ghost of what the player is about
// to place and the aids around it. The world-interaction code fills it each frame;
// the frame only reads it.

#include <cstdint>

#include "sim/construction/part.h"
#include "world/item.h"
#include "world/vec.h"

namespace korvale {

struct PlacementPreview {
    bool active = false;
    bool allowed = false;        // the placement is valid
    bool solid = false;          // drawn opaque rather than as a ghost
    Part part;                   // the previewed part at its preview pose
    int32_t jeepSlot = 11;       // jeep component slot shown, 0..10; 11 or more = none
    bool looseItem = false;      // an item set down loose rather than a part
    ItemRecord item;             // the loose item's record
    int32_t itemKind = 0;        // item kind shown
    bool heldAssembly = false;   // the held build's ghost
    int32_t heldAssemblyId = 0;
    int32_t wheelPartId = 0;     // wheel being fitted; 0 = none
    int32_t wheelSide = 0;       // -1 or +1
    bool storageRegion = false;  // a storage region is being marked out
    bool storageOnJeep = false;  // the region's parent: the jeep, else the build below
    int32_t storageAssemblyId = 0;
    Vec3 storageCornerA;         // corners in the parent frame, metres
    Vec3 storageCornerB;
    float storageYaw = 0.0f;     // the region's orientation, radians
    float storagePitch = 0.0f;
    float storageRoll = 0.0f;
    bool fittingSlots = false;   // factory fitting-slot mode
    bool snapMarker = false;
    Vec3 snapPoint;              // world metres
    Vec3 snapDirectionPoint;     // world metres
    bool sawCut = false;
    int32_t sawCutAxis = 0;      // 0 x, 1 y, else z
    float sawCutOffset = 0.0f;   // metres along the axis from the part's low face
    int32_t sawCutPartId = 0;
};

}  // namespace korvale
