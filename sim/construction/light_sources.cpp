/*
 * Gathers the lights and wall switches within a radius of a point and works out how brightly each
 * light shines. Building fixtures are built from per-kind offset tables plus either the stored
 * record or seed defaults; light parts arrive ready made from lightPartSources; both are then cut
 * down to those in reach and copied out. Two per-thread caches sit on this path: one holds every
 * fixture light of the last site query, the other the index runs last found in reach. Stamps tie
 * them together, so a list that is rebuilt must take a new stamp before its runs are looked up.
 * The remaining functions cover a lamp carried as an item and the flicker of worn fluorescents.
 */
#include "sim/construction/light_sources.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>
#include <utility>

#include "sim/characters/character_state.h"
#include "sim/construction/light_part_sources.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_pose.h"
#include "world/random.h"
#include "world/same_bits.h"
#include "world/world.h"

// Building lights are not records: a building's fixtures come from its kind's table
// and its state from the seed until a player changes it. Lists come out buildings
// first (in the order the point-of-interest query gives them, fixtures in index
// order), then light parts in part-list order, so every machine draws the same list.

namespace korvale {

namespace {

// Wall switch of a building kind; only kinds with fixtures have one.
struct SwitchPlacement {
    // Added to the site's position as it stands, with no turn by any site heading.
    Vec3 offset;
    float yaw = 0.0f;
};

// Returns false and leaves placement untouched for a kind without a row. The kinds here are the
// same ten that have fixture tables below; lightSwitchesNear asks for both, so a new kind needs an
// entry in each to show a switch.
bool switchPlacement(int32_t kind, SwitchPlacement& placement)
{
    switch (kind) {
    case kindValue(SiteKind::FuelStation): placement = {{1.4, 1.4, -4.675}, 0.0f}; return true;
    case kindValue(SiteKind::Diner): placement = {{1.5, 1.4, 5.175}, 0.0f}; return true;
    case kindValue(SiteKind::Junkyard): placement = {{-6.905, 1.4, 4.0}, std::numbers::pi_v<float> / 2.0f}; return true;
    case kindValue(SiteKind::GabledHouse):
    case kindValue(SiteKind::GeneralStore): placement = {{1.5, 1.4, 4.175}, 0.0f}; return true;
    case kindValue(SiteKind::HoopHouse): placement = {{4.91, 1.4, 6.8}, 0.0f}; return true;
    case kindValue(SiteKind::OpenMetalBuilding): placement = {{-6.905, 1.4, 4.0}, 0.0f}; return true;
    case kindValue(SiteKind::LargeMetalShed): placement = {{0.18, 1.4, 9.15}, 0.0f}; return true;
    case kindValue(SiteKind::PorchBuilding): placement = {{1.5, 1.4, 6.175}, 0.0f}; return true;
    case kindValue(SiteKind::LongCounterBuilding): placement = {{1.5, 1.4, 5.175}, 0.0f}; return true;
    default: return false;
    }
}

// Heights are single-precision constants widened to double.
constexpr Vec3 offset(double x, float y, double z) { return {x, static_cast<double>(y), z}; }

// A building kind's ceiling fixture offsets, from one table that lives for the program.
struct FixtureOffsets {
    // Borrowed from the static tables in fixtureOffsetsOf, so copies of this view stay valid and
    // nothing is freed. It is null for a kind without fixtures, with count 0.
    const Vec3* first = nullptr;
    std::size_t count = 0;
    const Vec3* begin() const { return first; }
    const Vec3* end() const { return first + count; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
};

// The order within a table is part of the world's state: position i picks the stored record's
// fixture i, the default drawn for i + 1 and the fixtureIndex of the light. Reordering a table
// would hand saved conditions to other fixtures. No table may be longer than maxBuildingFixtures,
// the room SiteKey has for copied fixtures.
FixtureOffsets fixtureOffsetsOf(int32_t structureKind)
{
    static constexpr Vec3 kind0[] = {offset(-4, 3.69f, -11), offset(4, 3.69f, -11), offset(-5, 4.21f, 7),
                                     offset(5, 4.21f, 7)};
    static constexpr Vec3 kind1[] = {offset(-5, 3.29f, 0), offset(0, 3.29f, 0), offset(5, 3.29f, 0)};
    static constexpr Vec3 kind3[] = {offset(-4, 2.97f, -1), offset(4, 2.97f, -1)};
    static constexpr Vec3 kind5[] = {offset(0, 3.08f, 0)};
    static constexpr Vec3 kind6[] = {offset(-4, 3.48f, 0), offset(4, 3.48f, 0)};
    static constexpr Vec3 kind7[] = {offset(0, 3.08f, -3), offset(0, 3.08f, 3)};
    static constexpr Vec3 kind8[] = {offset(-4, 3.08f, 0), offset(4, 3.08f, 0)};
    static constexpr Vec3 kind11[] = {offset(-6, 4.86f, -4), offset(6, 4.86f, -4), offset(-6, 4.86f, 4),
                                      offset(6, 4.86f, 4)};
    static constexpr Vec3 kind12[] = {offset(-4, 3.08f, -2), offset(4, 3.08f, -2), offset(0, 3.08f, 3)};
    static constexpr Vec3 kind13[] = {offset(-5, 3.08f, 0), offset(0, 3.08f, 0), offset(5, 3.08f, 0)};
    switch (structureKind) {
    case kindValue(SiteKind::FuelStation): return {kind0, std::size(kind0)};
    case kindValue(SiteKind::Diner): return {kind1, std::size(kind1)};
    case kindValue(SiteKind::Junkyard): return {kind3, std::size(kind3)};
    case kindValue(SiteKind::GabledHouse): return {kind5, std::size(kind5)};
    case kindValue(SiteKind::GeneralStore): return {kind6, std::size(kind6)};
    case kindValue(SiteKind::HoopHouse): return {kind7, std::size(kind7)};
    case kindValue(SiteKind::OpenMetalBuilding): return {kind8, std::size(kind8)};
    case kindValue(SiteKind::LargeMetalShed): return {kind11, std::size(kind11)};
    case kindValue(SiteKind::PorchBuilding): return {kind12, std::size(kind12)};
    case kindValue(SiteKind::LongCounterBuilding): return {kind13, std::size(kind13)};
    default: return {};
    }
}

// Fixture c (counting from 1) of a building nobody has changed.
BuildingFixture defaultFixture(uint32_t seed, uint64_t key, uint64_t c)
{
    // Everything about the fixture is drawn from this one hash by adding a different number each
    // time: 1, 2, 3 to 6 and 9 to 12, which never meet for up to four tubes. Changing a constant
    // here changes every untouched building of existing worlds.
    const uint64_t e = mix64((c * 0x9e3779b97f4a7c15ULL) ^ key ^ seed);
    BuildingFixture fixture;
    // Gives 30 to 95. Remainders 0 to 14 land below 45, where flickeredIntensity lets a burning
    // fluorescent flicker.
    fixture.condition = static_cast<float>(e % 66 + 30);
    // From 0 to 4 tubes, so a fixture may start with none.
    const uint64_t tubes = mix64(e + 1) % 5;
    const uint64_t first = mix64(e + 2) % 4;
    for (uint64_t k = 0; k < tubes; ++k) {
        // Slots wrap round: first 3 with two tubes fills slots 3 and 0. At most four steps are
        // taken, so no slot is written twice.
        float& slot = fixture.tubeCondition[(first + k) % 4];
        // About one tube in nine is dead at 0 and adds nothing to the intensity; the others get 25
        // to 100.
        slot = mix64(e + 3 + k) % 9 == 0 ? 0.0f : static_cast<float>(mix64(e + 9 + k) % 76 + 25);
    }
    return fixture;
}

// Call usableRadius first: std::min returns a NaN first argument unchanged, so this would let it
// through.
float clampedRadius(float radius) { return std::min(radius, maxFeatureQueryRadius); }

// Zero is accepted and reaches only lights at the point itself. Infinity is refused here instead
// of being clamped.
bool usableRadius(float radius) { return std::isfinite(radius) && radius >= 0.0f; }

// Takes the squared radius, which saves a square root, and counts the edge as inside: with radius
// 5, r2 is 25 and a light 3 along and 4 across gives 25, so it is in reach.
bool withinLightRadius(float r2, const Vec3& a, const Vec3& b)
{
    const Vec3 d = a - b;
    return static_cast<float>(dot(d, d)) <= r2;  // a non-finite point reaches nothing
}

Vec3 structurePosition(const PointOfInterest& structure) { return {structure.x, structure.y, structure.z}; }

// Condition scales a factor per kind. A troffer at condition 80 with tubes 100, 50, 0 and 0 has
// working 1.5, factor 0.375 and intensity 0.3. A kind without a case gets factor 0 and so stays
// dark.
float lightIntensity(int32_t kind, bool on, float condition, const std::array<float, tubeSlotCount>& tubes)
{
    // Written as a negated comparison so that a NaN condition also gives 0.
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
            // Skips NaN and negative tubes as well as dead ones, so one bad slot can't spoil the
            // sum.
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

// A listed light, every field given: filling a default-made one field by field costs
// more than the rest of the light.
LightSource listedLight(int32_t partId, const PointOfInterest& structure, int32_t fixtureIndex, int32_t kind,
                        const PartPose& pose, float condition, const std::array<float, tubeSlotCount>& tubes, bool on)
{
    return LightSource{.partId = partId,
                       .structure = structure,
                       .fixtureIndex = fixtureIndex,
                       .lightKind = kind,
                       .position = pose.origin,
                       .axisX = pose.xAxis,
                       .axisY = pose.yAxis,
                       .axisZ = pose.zAxis,
                       .condition = condition,
                       .tubeCondition = tubes,
                       .removed = false,
                       .on = on,
                       .intensity = lightIntensity(kind, on, condition, tubes),
                       .carried = false};
}

// What a site's fixture lights were made from: the site and its stored lighting, as
// far as the lights read it.
struct SiteKey {
    // Set even for a site without fixtures, since sameSite compares it before anything else.
    PointOfInterest site;
    bool stored = false;            // a record was found; else the seed's defaults
    bool on = false;
    // The whole size, even beyond the kind's table. With equal sizes, sameSite and listSiteLights
    // arrive at the same number of bytes to compare and to copy.
    std::size_t recordFixtures = 0;  // size of the record's list
    std::array<unsigned char, maxBuildingFixtures * sizeof(BuildingFixture)> fixtures{};  // bytes of the ones read
};
// The fixtures are copied and compared as raw bytes, which is only valid for such a type. A
// differing padding byte merely causes another listing.
static_assert(std::is_trivially_copyable_v<BuildingFixture>);

// Every fixture light of the sites of one site query, wherever the viewer stands, kept
// per thread with what each came from and the seed: a viewer walking about meets the
// same sites and records call after call.
struct SiteLights {
    // Without this flag, a first call with no sites and seed 0 would match the empty default.
    bool known = false;
    uint64_t stamp = 0;  // new with every listing on this thread
    uint32_t seed = 0;
    std::vector<SiteKey> sites;       // one per site, in the query's order
    std::vector<LightSource> lights;  // sites in order, fixtures in index order; none removed
};

// Must check everything listSiteLights takes from the world for this site, apart from the seed,
// which siteLightsOf compares once for all sites. A new input to the lights belongs in SiteKey and
// here, or old lights would be handed out.
bool sameSite(const World& world, const PointOfInterest& site, const SiteKey& key)
{
    if (site.kind != key.site.kind || !sameBits(site.x, key.site.x) || !sameBits(site.y, key.site.y)
        || !sameBits(site.z, key.site.z) || site.id != key.site.id) {
        return false;
    }
    const FixtureOffsets offsets = fixtureOffsetsOf(site.kind);
    // Has to come before the lookup: listSiteLights leaves stored false for these kinds, so a
    // record found under their key would otherwise force a new listing on every call.
    if (offsets.empty()) {
        return true;
    }
    const auto stored = world.buildingLights.find(structureLightingKey(site));
    if ((stored != world.buildingLights.end()) != key.stored) {
        return false;
    }
    // No record then or now means seed defaults, which the site's kind, key and the seed settle
    // completely.
    if (!key.stored) {
        return true;
    }
    const BuildingLighting& record = stored->second;
    if (record.on != key.on || record.fixtures.size() != key.recordFixtures) {
        return false;
    }
    const std::size_t count = std::min(offsets.size(), record.fixtures.size());
    // The count test keeps memcmp away from the data pointer of an empty vector, which may be
    // null.
    return count == 0 || std::memcmp(record.fixtures.data(), key.fixtures.data(), count * sizeof(BuildingFixture)) == 0;
}

// The stored state is read in place; a default one is made fixture by fixture.
void listSiteLights(const World& world, const PointOfInterest& structure, SiteKey& key, std::vector<LightSource>& lights)
{
    // Expects key to be default-made, because the early return below fills in nothing but the
    // site.
    key.site = structure;
    const FixtureOffsets offsets = fixtureOffsetsOf(structure.kind);
    if (offsets.empty()) {
        return;
    }
    const uint64_t lightingKey = structureLightingKey(structure);
    const auto stored = world.buildingLights.find(lightingKey);
    const BuildingLighting* record = stored != world.buildingLights.end() ? &stored->second : nullptr;
    // The shorter of table and record decides: for a kind with three offsets, a record of two
    // fixtures gives two lights and a record of five gives three.
    const std::size_t count = record != nullptr ? std::min(offsets.size(), record->fixtures.size()) : offsets.size();
    key.stored = record != nullptr;
    // Without a record the fixtures are listed as off with intensity 0; they are not left out.
    key.on = record != nullptr && record->on;
    key.recordFixtures = record != nullptr ? record->fixtures.size() : 0;
    if (record != nullptr && count > 0) {
        std::memcpy(key.fixtures.data(), record->fixtures.data(), count * sizeof(BuildingFixture));
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Same key and same count from 1 as defaultBuildingLighting, so both give one building the
        // same fixtures.
        const BuildingFixture fixture = record != nullptr ? record->fixtures[i] : defaultFixture(world.seed, lightingKey, i + 1);
        // The index still moves on, so with fixture 1 removed the others keep fixtureIndex 0 and
        // 2.
        if (fixture.removed) {
            continue;
        }
        // Every field given at once, so nothing is stored twice.
        constexpr int32_t kind = kindValue(PartKind::FluorescentTroffer);
        const bool on = key.on;
        // Part id 0 marks a building light; flickeredIntensity then takes its phase from structure
        // and index. The axes are the world's own, as fixtures are not turned.
        lights.push_back(LightSource{0, structure, static_cast<int32_t>(i), kind,
                                     structurePosition(structure) + offsets.begin()[i], Vec3{1.0, 0.0, 0.0},
                                     Vec3{0.0, 1.0, 0.0}, Vec3{0.0, 0.0, 1.0}, fixture.condition, fixture.tubeCondition,
                                     false, on, lightIntensity(kind, on, fixture.condition, fixture.tubeCondition),
                                     false});
    }
}

// Reuse is all or nothing: one changed site, or the same sites in another order, lists them all
// again. The reference is to this thread's storage and its contents last until a later call
// relists.
const SiteLights& siteLightsOf(const World& world, const std::vector<PointOfInterest>& structures)
{
    thread_local SiteLights kept;
    // The sizes are compared first because the loop indexes kept.sites by the new query's
    // positions.
    bool same = kept.known && kept.seed == world.seed && kept.sites.size() == structures.size();
    for (std::size_t s = 0; same && s < structures.size(); ++s) {
        same = sameSite(world, structures[s], kept.sites[s]);
    }
    if (same) {
        return kept;
    }
    kept.known = true;
    // Tells nearLights that its runs into the old list no longer hold.
    ++kept.stamp;
    kept.seed = world.seed;
    // Resets every key to its defaults, as listSiteLights needs.
    kept.sites.assign(structures.size(), SiteKey{});
    kept.lights.clear();
    for (std::size_t s = 0; s < structures.size(); ++s) {
        listSiteLights(world, structures[s], kept.sites[s], kept.lights);
    }
    return kept;
}

using Runs = std::vector<std::pair<std::size_t, std::size_t>>;

// The lights of a list within reach of a point, as runs [first, last) of it; the count.
std::size_t nearRuns(const std::vector<LightSource>& lights, float r2, const Vec3& point, Runs& runs)
{
    // Lights 2, 3, 4 and 7 in reach give the runs [2, 5) and [7, 8) and a count of 4.
    runs.clear();
    std::size_t count = 0;
    for (std::size_t k = 0; k < lights.size(); ++k) {
        if (!withinLightRadius(r2, lights[k].position, point)) {
            continue;
        }
        if (!runs.empty() && runs.back().second == k) {
            ++runs.back().second;
        } else {
            runs.emplace_back(k, k + 1);
        }
        ++count;
    }
    return count;
}

// The building and part lights within reach of a point, kept per thread for the stamps
// of the two lists, the radius and the point they were found for (a viewer asks again
// from where it stands until something moves).
struct NearLights {
    bool known = false;
    uint64_t siteStamp = 0;
    uint64_t listStamp = 0;
    float r2 = 0.0f;  // compared as bits
    Vec3 point;       // compared as bits
    Runs sites;                       // of SiteLights::lights
    Runs parts;                       // of the part light list
    std::size_t count = 0;
};

// The runs are bare indices, valid only for the lists whose stamps are kept with them. One answer
// is kept per thread, so callers that alternate between two points search again each time.
const NearLights& nearLights(const SiteLights& siteLights, const std::vector<LightSource>& partLights,
                             uint64_t listStamp, float r2, const Vec3& point)
{
    thread_local NearLights near;
    if (near.known && near.siteStamp == siteLights.stamp && near.listStamp == listStamp && sameBits(near.r2, r2)
        && sameBits(near.point, point)) {
        return near;
    }
    near.known = true;
    near.siteStamp = siteLights.stamp;
    near.listStamp = listStamp;
    near.r2 = r2;
    near.point = point;
    near.count = nearRuns(siteLights.lights, r2, point, near.sites) + nearRuns(partLights, r2, point, near.parts);
    return near;
}

// The runs must have been found on this same list in its present state, since their ends are not
// checked.
void appendRuns(std::vector<LightSource>& lights, const std::vector<LightSource>& from, const Runs& runs)
{
    for (const auto& [first, last] : runs) {
        lights.insert(lights.end(), from.begin() + static_cast<std::ptrdiff_t>(first),
                      from.begin() + static_cast<std::ptrdiff_t>(last));
    }
}

}  // namespace

// Decides which parts lightPartSources lists. The same four kinds have a factor in lightIntensity;
// a kind added only here would be listed but dark.
bool isLightPartKind(int32_t partKind)
{
    return partKind == kindValue(PartKind::DomeLight) || partKind == kindValue(PartKind::StoneFirePit) ||
           partKind == kindValue(PartKind::HangingCampLamp) || partKind == kindValue(PartKind::FluorescentTroffer);
}

// Condition 0 still passes: such a lamp is usable but sheds no light.
bool isUsableCampLamp(const ItemRecord& item)
{
    return item.kind == kindValue(ItemKind::HangingCampLamp) && item.count > 0 && std::isfinite(item.condition) &&
           item.condition >= 0.0f && item.condition <= 100.0f;
}

// Says nothing about brightness: a lamp at condition 0 counts as lit, and carriedLampLight gives
// it intensity 0.
bool isCarriedLampLit(const ItemRecord& item, const CharacterState& character, bool seated)
{
    return isUsableCampLamp(item) && !seated && static_cast<int32_t>(character.posture) < 2;
}

// An unusable item still yields a placed light, with condition, on and intensity left at their
// defaults. Posture and seat are not looked at; that is left to isCarriedLampLit.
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
        // The 0.35 has to match the camp lamp factor in lightIntensity so that a lamp shines alike
        // carried or placed. Condition 60 gives 0.21.
        light.intensity = item.condition > 0.0f ? item.condition / 100.0f * 0.35f : 0.0f;
    }
    return light;
}

// lightPartSources reuses the result while the part fields it watches are unchanged, so any
// further field read here must join its stateFields. It also passes a light's own position and
// axes back in as the pose, which works because they are stored unaltered.
LightSource partLightSource(const Part& part, const PartPose& pose)
{
    return listedLight(part.id, {}, 0, part.kind, pose, part.condition, part.tubeCondition, (part.flags & 1u) != 0);
}

uint64_t structureLightingKey(const PointOfInterest& structure)
{
    if (structure.id != 0) {
        return structure.id;
    }
    // Sites without an id share one key per kind, and with it one record. Adding 1 gives kind 0
    // the key 1, not 0.
    return static_cast<uint64_t>(static_cast<int64_t>(structure.kind) + 1);
}

std::vector<Vec3> buildingFixtureOffsets(int32_t structureKind)
{
    const FixtureOffsets offsets = fixtureOffsetsOf(structureKind);
    return {offsets.begin(), offsets.end()};
}

// Counts from 1 as defaultFixture expects; a kind without fixtures gets an empty list.
BuildingLighting defaultBuildingLighting(uint32_t seed, const PointOfInterest& structure)
{
    const uint64_t key = structureLightingKey(structure);
    const std::size_t count = fixtureOffsetsOf(structure.kind).size();
    BuildingLighting lighting;
    for (std::size_t c = 1; c <= count; ++c) {
        lighting.fixtures.push_back(defaultFixture(seed, key, c));
    }
    return lighting;
}

// Depends only on the time and the light's own fields, so no flicker state is kept between frames.
float LightSource::flickeredIntensity(float seconds) const
{
    if (!std::isfinite(seconds) || !(intensity > 0.0f)) {
        return 0.0f;
    }
    // The negated comparison also sends a NaN condition to the steady branch.
    if (lightKind != kindValue(PartKind::FluorescentTroffer) || !(condition < 45.0f)) {
        return intensity;
    }
    // Gives each light its own phase, so neighbouring fixtures of a building, whose seeds differ
    // by 1, don't blink together. Part 400 gets c = 6.
    const uint64_t seed = partId != 0
        ? static_cast<uint64_t>(static_cast<int64_t>(partId))
        : structureLightingKey(structure) + static_cast<uint64_t>(static_cast<int64_t>(fixtureIndex));
    const float c = static_cast<float>(seed % 197);
    // Both sines must be beyond 0.68 in size with the same sign to pass the test below, so the
    // dips are short and irregular. In a dip, intensity 0.5 falls to 0.06.
    const float wave = std::sin(17.0f * seconds + c) * std::sin(41.0f * seconds + 0.7f * c);
    return wave > 0.68f ? 0.12f * intensity : intensity;
}

// Returns a copy and stores nothing, so asking about an untouched building creates no record.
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
    // Sites are sought 20 farther out because fixtures hang away from the site's position, up to
    // about 12.3 in the tables above. The exact test is made later on each light.
    const std::vector<PointOfInterest> structures = pointsOfInterestNear(radius + 20.0f, point);
    uint64_t listStamp = 0;
    // This reference lasts only until the next lightPartSources call on this thread, so none may
    // come before the runs are copied out below.
    const std::vector<LightSource>& partLights = lightPartSources(*this, listStamp);
    const SiteLights& siteLights = siteLightsOf(*this, structures);
    const NearLights& near = nearLights(siteLights, partLights, listStamp, r2, point);
    lights.reserve(near.count);
    appendRuns(lights, siteLights.lights, near.sites);
    appendRuns(lights, partLights, near.parts);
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
        // Tested before the lighting state is fetched, which copies a record or works out every
        // default fixture.
        if (fixtureOffsetsOf(structure.kind).empty() || !switchPlacement(structure.kind, placement)) {
            continue;
        }
        const BuildingLighting lighting = buildingLightingState(structure);
        const Vec3 position = structurePosition(structure) + placement.offset;
        // Reach is measured to the switch itself, so a building's switch can be listed without its
        // lights, or the other way round.
        if (lighting.switchRemoved || !withinLightRadius(r2, position, point)) {
            continue;
        }
        switches.push_back(LightSwitch{structure, position, placement.yaw, lighting.on});
    }
    return switches;
}

}  // namespace korvale
