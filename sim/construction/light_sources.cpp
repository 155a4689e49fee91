#include "sim/construction/light_sources.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sim/characters/character_state.h"
#include "sim/construction/part_kind.h"
#include "world/random.h"
#include "world/world.h"

// Building lights are not records: a building's fixtures come from its kind's table
// and its state from the seed until a player changes it. Lists come out buildings
// first (in the order the point-of-interest query gives them, fixtures in index
// order), then light parts in part-list order, so every machine draws the same list.

namespace korvale {

namespace {

// Wall switch of a building kind; only kinds with fixtures have one.
struct SwitchPlacement {
    Vec3 offset;
    float yaw = 0.0f;
};

bool switchPlacement(int32_t kind, SwitchPlacement& placement)
{
    switch (kind) {
    case 0: placement = {{1.4, 1.4, -4.675}, 0.0f}; return true;
    case 1: placement = {{1.5, 1.4, 5.175}, 0.0f}; return true;
    case 3: placement = {{-6.905, 1.4, 4.0}, std::numbers::pi_v<float> / 2.0f}; return true;
    case 5:
    case 6: placement = {{1.5, 1.4, 4.175}, 0.0f}; return true;
    case 7: placement = {{4.91, 1.4, 6.8}, 0.0f}; return true;
    case 8: placement = {{-6.905, 1.4, 4.0}, 0.0f}; return true;
    case 11: placement = {{0.18, 1.4, 9.15}, 0.0f}; return true;
    case 12: placement = {{1.5, 1.4, 6.175}, 0.0f}; return true;
    case 13: placement = {{1.5, 1.4, 5.175}, 0.0f}; return true;
    default: return false;
    }
}

// Heights are single-precision constants widened to double.
Vec3 offset(double x, float y, double z) { return {x, static_cast<double>(y), z}; }

float clampedRadius(float radius) { return std::min(radius, maxFeatureQueryRadius); }

bool usableRadius(float radius) { return std::isfinite(radius) && radius >= 0.0f; }

bool withinLightRadius(float r2, const Vec3& a, const Vec3& b)
{
    const Vec3 d = a - b;
    return static_cast<float>(dot(d, d)) <= r2;  // a non-finite point reaches nothing
}

Vec3 structurePosition(const PointOfInterest& structure) { return {structure.x, structure.y, structure.z}; }

float lightIntensity(int32_t kind, bool on, float condition, const std::array<float, tubeSlotCount>& tubes)
{
    if (!on || !(condition > 0.0f)) {
        return 0.0f;
    }
    float factor = 0.0f;
    switch (kind) {
    case kindValue(PartKind::StoneFirePit): factor = 0.8f; break;
    case kindValue(PartKind::DomeLight): factor = 0.3f; break;
    case kindValue(PartKind::HangingCampLamp): factor = 0.35f; break;
    case kindValue(PartKind::FluorescentTroffer): {
        float working = 0.0f;
        for (float tube : tubes) {
            if (tube > 0.0f) {
                working += tube / 100.0f;
            }
        }
        factor = 0.25f * working;
        break;
    }
    default: break;
    }
    return condition / 100.0f * factor;
}

}  // namespace

bool isLightPartKind(int32_t partKind)
{
    return partKind == kindValue(PartKind::DomeLight) || partKind == kindValue(PartKind::StoneFirePit) ||
           partKind == kindValue(PartKind::HangingCampLamp) || partKind == kindValue(PartKind::FluorescentTroffer);
}

bool isUsableCampLamp(const ItemRecord& item)
{
    return item.kind == campLampItemKind && item.count > 0 && std::isfinite(item.condition) &&
           item.condition >= 0.0f && item.condition <= 100.0f;
}

bool isCarriedLampLit(const ItemRecord& item, const CharacterState& character, bool seated)
{
    return isUsableCampLamp(item) && !seated && static_cast<int32_t>(character.posture) < 2;
}

LightSource carriedLampLight(const ItemRecord& item, const LampPose& pose)
{
    LightSource light;
    light.lightKind = kindValue(PartKind::HangingCampLamp);
    light.position = pose.position;
    light.axisX = pose.axisX;
    light.axisY = pose.axisY;
    light.axisZ = pose.axisZ;
    light.carried = true;
    if (isUsableCampLamp(item)) {
        light.condition = item.condition;
        light.on = true;
        light.intensity = item.condition > 0.0f ? item.condition / 100.0f * 0.35f : 0.0f;
    }
    return light;
}

uint64_t structureLightingKey(const PointOfInterest& structure)
{
    if (structure.id != 0) {
        return structure.id;
    }
    return static_cast<uint64_t>(static_cast<int64_t>(structure.kind) + 1);
}

std::vector<Vec3> buildingFixtureOffsets(int32_t structureKind)
{
    switch (structureKind) {
    case 0: return {offset(-4, 3.69f, -11), offset(4, 3.69f, -11), offset(-5, 4.21f, 7), offset(5, 4.21f, 7)};
    case 1: return {offset(-5, 3.29f, 0), offset(0, 3.29f, 0), offset(5, 3.29f, 0)};
    case 3: return {offset(-4, 2.97f, -1), offset(4, 2.97f, -1)};
    case 5: return {offset(0, 3.08f, 0)};
    case 6: return {offset(-4, 3.48f, 0), offset(4, 3.48f, 0)};
    case 7: return {offset(0, 3.08f, -3), offset(0, 3.08f, 3)};
    case 8: return {offset(-4, 3.08f, 0), offset(4, 3.08f, 0)};
    case 11: return {offset(-6, 4.86f, -4), offset(6, 4.86f, -4), offset(-6, 4.86f, 4), offset(6, 4.86f, 4)};
    case 12: return {offset(-4, 3.08f, -2), offset(4, 3.08f, -2), offset(0, 3.08f, 3)};
    case 13: return {offset(-5, 3.08f, 0), offset(0, 3.08f, 0), offset(5, 3.08f, 0)};
    default: return {};
    }
}

BuildingLighting defaultBuildingLighting(uint32_t seed, const PointOfInterest& structure)
{
    const uint64_t key = structureLightingKey(structure);
    const std::size_t count = buildingFixtureOffsets(structure.kind).size();
    BuildingLighting lighting;
    for (std::size_t c = 1; c <= count; ++c) {
        const uint64_t e = mix64((c * 0x9e3779b97f4a7c15ULL) ^ key ^ seed);
        BuildingFixture fixture;
        fixture.condition = static_cast<float>(e % 66 + 30);
        const uint64_t tubes = mix64(e + 1) % 5;
        const uint64_t first = mix64(e + 2) % 4;
        for (uint64_t k = 0; k < tubes; ++k) {
            float& slot = fixture.tubeCondition[(first + k) % 4];
            slot = mix64(e + 3 + k) % 9 == 0 ? 0.0f : static_cast<float>(mix64(e + 9 + k) % 76 + 25);
        }
        lighting.fixtures.push_back(fixture);
    }
    return lighting;
}

float LightSource::flickeredIntensity(float seconds) const
{
    if (!std::isfinite(seconds) || !(intensity > 0.0f)) {
        return 0.0f;
    }
    if (lightKind != kindValue(PartKind::FluorescentTroffer) || !(condition < 45.0f)) {
        return intensity;
    }
    const uint64_t seed = partId != 0
        ? static_cast<uint64_t>(static_cast<int64_t>(partId))
        : structureLightingKey(structure) + static_cast<uint64_t>(static_cast<int64_t>(fixtureIndex));
    const float c = static_cast<float>(seed % 197);
    const float wave = std::sin(17.0f * seconds + c) * std::sin(41.0f * seconds + 0.7f * c);
    return wave > 0.68f ? 0.12f * intensity : intensity;
}

BuildingLighting World::buildingLightingState(const PointOfInterest& structure) const
{
    const auto stored = buildingLights.find(structureLightingKey(structure));
    if (stored != buildingLights.end()) {
        return stored->second;
    }
    return defaultBuildingLighting(seed, structure);
}

std::vector<LightSource> World::lightSourcesNear(float radius, const Vec3& point) const
{
    std::vector<LightSource> lights;
    if (!usableRadius(radius)) {
        return lights;
    }
    radius = clampedRadius(radius);
    const float r2 = radius * radius;
    const std::vector<PointOfInterest> structures = pointsOfInterestNear(radius + 20.0f, point);
    const auto lightParts = std::count_if(parts.begin(), parts.end(),
                                          [](const Part& part) { return isLightPartKind(part.kind); });
    lights.reserve(structures.size() * maxBuildingFixtures + static_cast<std::size_t>(lightParts));
    for (const PointOfInterest& structure : structures) {
        const std::vector<Vec3> offsets = buildingFixtureOffsets(structure.kind);
        if (offsets.empty()) {
            continue;
        }
        const BuildingLighting lighting = buildingLightingState(structure);
        const std::size_t count = std::min(offsets.size(), lighting.fixtures.size());
        for (std::size_t i = 0; i < count; ++i) {
            const BuildingFixture& fixture = lighting.fixtures[i];
            const Vec3 position = structurePosition(structure) + offsets[i];
            if (fixture.removed || !withinLightRadius(r2, position, point)) {
                continue;
            }
            LightSource light;
            light.structure = structure;
            light.fixtureIndex = static_cast<int32_t>(i);
            light.lightKind = kindValue(PartKind::FluorescentTroffer);
            light.position = position;
            light.condition = fixture.condition;
            light.tubeCondition = fixture.tubeCondition;
            light.on = lighting.on;
            light.intensity = lightIntensity(light.lightKind, light.on, light.condition, light.tubeCondition);
            lights.push_back(light);
        }
    }
    for (const Part& part : parts) {
        if (!isLightPartKind(part.kind)) {
            continue;
        }
        const Vec3 position = partWorldPosition(part);
        if (!withinLightRadius(r2, position, point)) {
            continue;
        }
        LightSource light;
        light.partId = part.id;
        light.lightKind = part.kind;
        light.position = position;
        light.axisX = partVectorToWorld(part, {1.0, 0.0, 0.0});
        light.axisY = partVectorToWorld(part, {0.0, 1.0, 0.0});
        light.axisZ = partVectorToWorld(part, {0.0, 0.0, 1.0});
        light.condition = part.condition;
        light.tubeCondition = part.tubeCondition;
        light.on = (part.flags & 1u) != 0;
        light.intensity = lightIntensity(light.lightKind, light.on, light.condition, light.tubeCondition);
        lights.push_back(light);
    }
    return lights;
}

std::vector<LightSwitch> World::lightSwitchesNear(float radius, const Vec3& point) const
{
    std::vector<LightSwitch> switches;
    if (!usableRadius(radius)) {
        return switches;
    }
    radius = clampedRadius(radius);
    const float r2 = radius * radius;
    for (const PointOfInterest& structure : pointsOfInterestNear(radius + 20.0f, point)) {
        SwitchPlacement placement;
        if (buildingFixtureOffsets(structure.kind).empty() || !switchPlacement(structure.kind, placement)) {
            continue;
        }
        const BuildingLighting lighting = buildingLightingState(structure);
        const Vec3 position = structurePosition(structure) + placement.offset;
        if (lighting.switchRemoved || !withinLightRadius(r2, position, point)) {
            continue;
        }
        switches.push_back(LightSwitch{structure, position, placement.yaw, lighting.on});
    }
    return switches;
}

}  // namespace korvale
