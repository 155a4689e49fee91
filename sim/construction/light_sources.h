#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/construction/building_lighting.h"
#include "world/item.h"
#include "world/points_of_interest.h"
#include "world/vec.h"

namespace korvale {

struct CharacterState;
struct Part;
struct PartPose;

// Light parts: dome light, stone fire pit, hanging camp lamp and troffer.
bool isLightPartKind(int32_t partKind);

// One light near a point: a building fixture, a placed light part or a carried lamp.
struct LightSource {
    int32_t partId = 0;            // the light part; 0 for building fixtures and the carried lamp
    PointOfInterest structure;     // the owning building; all zero for parts and the carried lamp
    int32_t fixtureIndex = 0;      // index in the building's fixture list; 0 otherwise
    int32_t lightKind = 0;         // a PartKind: DomeLight, StoneFirePit, HangingCampLamp or FluorescentTroffer
    Vec3 position;                 // world metres, centre of the light
    Vec3 axisX{1.0, 0.0, 0.0};     // the light's own unit axes in world coordinates
    Vec3 axisY{0.0, 1.0, 0.0};
    Vec3 axisZ{0.0, 0.0, 1.0};
    float condition = 0.0f;        // 0..100
    std::array<float, tubeSlotCount> tubeCondition{emptyTubeSlot, emptyTubeSlot, emptyTubeSlot,
                                                   emptyTubeSlot};  // as in BuildingFixture
    bool removed = false;          // never set in listed lights
    bool on = false;
    float intensity = 0.0f;        // light output; 0 when off or worn out
    bool carried = false;          // the lamp in the acting player's hand
    bool operator==(const LightSource&) const = default;

    // The intensity to draw at seconds (the World's elapsed clock): worn troffers
    // (condition below 45) drop to 0.12 of it in short bursts; 0 for a non-finite time.
    float flickeredIntensity(float seconds) const;
};

// One building wall switch.
struct LightSwitch {
    PointOfInterest structure;
    Vec3 position;                 // world metres
    float yaw = 0.0f;              // radians, facing of the switch plate
    bool on = false;               // the building's switch position
    bool operator==(const LightSwitch&) const = default;
};

// World position and unit axes of a carried lamp, supplied by the caller.
struct LampPose {
    Vec3 position;
    Vec3 axisX{1.0, 0.0, 0.0};
    Vec3 axisY{0.0, 1.0, 0.0};
    Vec3 axisZ{0.0, 0.0, 1.0};
};

// A hanging camp lamp item (ItemKind::HangingCampLamp) with count above 0 and a finite condition 0..100.
bool isUsableCampLamp(const ItemRecord& item);
// The lamp shines while usable, the holder is not seated and stands or crouches.
bool isCarriedLampLit(const ItemRecord& item, const CharacterState& character, bool seated);
// The light of a carried lamp; off, condition 0, when the item is not a usable lamp.
LightSource carriedLampLight(const ItemRecord& item, const LampPose& pose);

// The listed light of a light part whose pose in world coordinates is pose.
LightSource partLightSource(const Part& part, const PartPose& pose);

// The key a building's lighting is stored under: its site id, or kind + 1 without one
// (buildings of one kind without site ids share a state).
uint64_t structureLightingKey(const PointOfInterest& structure);
// Ceiling fixture positions of a building kind, relative to the structure position
// (no rotation); empty for kinds without fixtures and outside 0..13.
std::vector<Vec3> buildingFixtureOffsets(int32_t structureKind);
// The seeded state of a building nobody has changed: switch off, one fixture per offset.
BuildingLighting defaultBuildingLighting(uint32_t seed, const PointOfInterest& structure);

}  // namespace korvale
