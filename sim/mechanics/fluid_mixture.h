#pragma once

#include <cstdint>
#include <string>

#include "world/vec.h"

namespace korvale {

struct ItemRecord;
struct Part;
struct World;
struct WorldItem;

// Litres of the four fluids a vessel holds, in the fixed index order
// 0 water, 1 gasoline, 2 diesel, 3 oil.
struct FluidMixture {
    float water = 0.0f;
    float gasoline = 0.0f;
    float diesel = 0.0f;
    float oil = 0.0f;
    // Set: the four amounts are the vessel's contents. Clear: the vessel holds the
    // factory contents of its kind and the four amounts are zero.
    bool stored = false;
    bool operator==(const FluidMixture&) const = default;
};

constexpr int32_t fluidCount = 4;
// No vessel holds more than this many litres.
constexpr float maxLiquidCapacity = 2000.0f;
// Litres a mixture's total may exceed its vessel's capacity by (rounding of pours).
constexpr double liquidCapacitySlack = 0.00002;

// The opening of a vessel.
struct VesselGeometry {
    Vec3 opening;                 // centre, in the vessel's frame or the world's as the producer says
    Vec3 axis{0.0, 1.0, 0.0};     // unit direction out of the opening
    float radius = 0.0f;          // metres
    bool valid = false;           // the vessel has an opening
    bool operator==(const VesselGeometry&) const = default;
};

// Kinds of LiquidEndpoint.
constexpr int32_t endpointHotbarSlot = 0;
constexpr int32_t endpointPackEntry = 1;
constexpr int32_t endpointPlacedPart = 2;
constexpr int32_t endpointStorageEntry = 3;
constexpr int32_t endpointWorldItem = 4;
constexpr int32_t endpointRemoteFiller = 5;

// Names one vessel for every liquid operation; carried in gameplay commands, so any
// field may hold anything until resolved.
struct LiquidEndpoint {
    int32_t kind = 0;          // endpointHotbarSlot .. endpointRemoteFiller
    int32_t id = 0;            // hotbar slot 0..6, grid entry id, part id or filler part id; 0 for world items
    int32_t storageId = 0;     // storage entries only; else 0
    uint64_t worldItemId = 0;  // world items only (tagged 64-bit id); else 0
    bool operator==(const LiquidEndpoint&) const = default;
};

// "Water", "Gasoline", "Diesel", "Oil" for 0..3; "Unknown" for any other index.
const char* fluidName(int32_t index);

// The amount at a fluid index 0..2; any other index is oil.
float& fluidAmount(FluidMixture& mixture, int32_t index);
float fluidAmount(const FluidMixture& mixture, int32_t index);

// Litres: the four amounts summed in single precision.
float mixtureVolume(const FluidMixture& mixture);

// Kilograms of the four amounts.
float mixtureMass(const FluidMixture& mixture);

// The contents a reader uses: the stored amounts, or the kind's factory contents when
// the stored flag is clear (half a litre of water in a water bottle, else nothing).
// The result always has the stored flag set.
FluidMixture itemFluidMixture(const ItemRecord& item);
FluidMixture partFluidMixture(const Part& part);

// Kilograms of liquid in the whole stack; 0 for a count of 0 or less.
float itemFluidMass(const ItemRecord& item);

// Litres the vessel holds; 0 for anything that is no vessel or a fuel tank of unusable
// size. A fuel tank's capacity follows its measurements (or the part's size).
float itemLiquidCapacity(const ItemRecord& item);
float partLiquidCapacity(const Part& part);

// The mixture could be the contents of a vessel of that capacity.
bool isValidMixture(const FluidMixture& mixture, float capacity);

// Only water, some of it; the stored flag is not consulted. Only this is drinkable.
bool isPureWaterMixture(const FluidMixture& mixture);

// "Empty", or the total with two decimals, " L " and the fluid's name ("mixture" when
// more than one fluid is present), e.g. "0.50 L Water".
std::string describeMixture(const FluidMixture& mixture);

// The opening in the item's own frame; invalid for kinds without one.
VesselGeometry vesselGeometry(const ItemRecord& item);

// The opening of the item held at the pose of a part-shaped record (its position, yaw,
// pitch and roll), in world coordinates; invalid for a non-finite pose.
VesselGeometry vesselGeometryAtPose(const ItemRecord& item, const Part& pose);

// The opening of a placed part in world coordinates (the part's item kind; a fuel tank
// measured by its size).
VesselGeometry partVesselGeometry(const World& world, const Part& part);

// The part-shaped stand-in of a world item, for drawing, reach and pouring: its kind,
// size, condition and contents as a part. Dropped items, water bottles and authored
// stock keep their pose; the camp's barrel and jerry can stand at their fixed spots;
// everything else takes a yaw from its id and rests on the ground.
Part worldItemAsPart(const World& world, const WorldItem& item);

// The item record a world item stands for: kind, count, measurements, condition,
// finish, shells and contents.
ItemRecord itemOfWorldItem(const WorldItem& worldItem);

}  // namespace korvale
