/*
 * Gives lighting tests their worlds, their targets and a strict way to compare light lists. A
 * query's answer can mix lights or switches of several structures, so two filters cut it down to
 * one building. An answer can also be computed on a new thread and compared bit by bit with one
 * from the calling thread. The world builders set ids, parents and counters by hand, and these
 * must be kept in step with each other.
 */
#include "tests/support/lighting_worlds.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "sim/construction/part_kind.h"
#include "tests/support/records.h"

namespace korvale::test {

PointOfInterest landmarkOfKind(const World& world, int32_t kind)
{
    for (const PointOfInterest& site : fixedLandmarks(world.seed, world.generation)) {
        if (site.kind == kind) {
            return site;
        }
    }
    ADD_FAILURE() << "no fixed landmark of kind " << kind;
    return {};
}

Part lightPartOf(int32_t id, int32_t kind, const Vec3& position, bool on)
{
    Part part;
    part.id = id;
    part.kind = kind;
    part.position = position;
    part.flags = on ? 1u : 0u;
    return part;
}

std::vector<LightSource> lightsOf(const std::vector<LightSource>& lights, const PointOfInterest& structure)
{
    std::vector<LightSource> out;
    for (const LightSource& light : lights) {
        // Lights that are placed parts carry a nonzero partId; skipping them leaves the building's
        // own fixtures, in the order of the query.
        if (light.partId == 0 && light.structure == structure) {
            out.push_back(light);
        }
    }
    return out;
}

namespace {

// With == a NaN would differ even from its own copy; the bit patterns match, so an unchanged list
// still compares equal.
bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

bool sameBits(const Vec3& a, const Vec3& b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z); }

bool sameBits(const PointOfInterest& a, const PointOfInterest& b)
{
    return a.kind == b.kind && sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z) && a.id == b.id;
}

bool sameBits(const LightSource& a, const LightSource& b)
{
    bool tubes = true;
    for (std::size_t t = 0; t < a.tubeCondition.size(); ++t) {
        tubes = tubes && sameBits(a.tubeCondition[t], b.tubeCondition[t]);
    }
    // The fields are listed by hand, so one added to LightSource goes unchecked until it is added
    // here.
    return a.partId == b.partId && sameBits(a.structure, b.structure) && a.fixtureIndex == b.fixtureIndex
        && a.lightKind == b.lightKind && sameBits(a.position, b.position) && sameBits(a.axisX, b.axisX)
        && sameBits(a.axisY, b.axisY) && sameBits(a.axisZ, b.axisZ) && sameBits(a.condition, b.condition) && tubes
        && a.removed == b.removed && a.on == b.on && sameBits(a.intensity, b.intensity) && a.carried == b.carried;
}

}  // namespace

bool sameLightBits(const std::vector<LightSource>& a, const std::vector<LightSource>& b)
{
    // Passing both ends of b makes lists of different lengths unequal instead of reading past the
    // shorter one; the order of the lights counts too.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const LightSource& x, const LightSource& y) { return sameBits(x, y); });
}

std::vector<LightSource> freshThreadLightSourcesNear(const World& world, float radius, const Vec3& point)
{
    std::vector<LightSource> lights;
    // The join ends the thread before lights is returned, which makes capturing locals by
    // reference valid.
    std::thread([&] { lights = world.lightSourcesNear(radius, point); }).join();
    return lights;
}

std::vector<LightSwitch> switchesOf(const std::vector<LightSwitch>& switches, const PointOfInterest& structure)
{
    std::vector<LightSwitch> out;
    for (const LightSwitch& lightSwitch : switches) {
        if (lightSwitch.structure == structure) {
            out.push_back(lightSwitch);
        }
    }
    return out;
}

LightTarget fixtureTarget(const PointOfInterest& structure, int32_t fixtureIndex)
{
    return LightTarget{0, structure, fixtureIndex};
}

// A part target sets the part id and leaves the structure empty; a fixture target does the
// reverse, with part id 0.
LightTarget partTarget(int32_t partId) { return LightTarget{partId, PointOfInterest{}, 0}; }

// Entries are appended without a look at those already there, so a pack that holds something would
// get overlapping entries.
void fillPackLeaving(World& world, int32_t w, int32_t h)
{
    // Bearings: one cell, eight to a stack.
    const ItemRecord bearings = itemOf(kindValue(ItemKind::Bearing), 8);
    for (int32_t y = 0; y < world.pack.height; ++y) {
        for (int32_t x = 0; x < world.pack.width; ++x) {
            // The second test matters when the last row is partial: with width 10 and cellCount
            // 25, row 2 fills cells 20 to 24 and skips x = 5 and beyond.
            if ((x < w && y < h) || y * world.pack.width + x >= world.pack.cellCount) {
                continue;
            }
            world.pack.entries.push_back(InventoryEntry{world.pack.nextEntryId++, bearings, x, y});
        }
    }
    for (std::size_t slot = 4; slot < hotbarSlotCount; ++slot) {
        world.hotbar[slot] = itemOf(kindValue(ItemKind::Bearing));
    }
}

World wiredPairWorld(double distance)
{
    World world;
    std::string message;
    int32_t first = 0;
    int32_t second = 0;
    // Both builds are made at the origin, so the part positions below read the same in the build's
    // frame and in the world.
    if (!createAssembly(world, first, message, Vec3{}) || !createAssembly(world, second, message, Vec3{})) {
        ADD_FAILURE() << message;
    }
    Part lightSwitch = lightPartOf(1, kindValue(PartKind::WallLightSwitch), {300.0, 1.4, 300.0}, false);
    lightSwitch.assemblyId = first;
    Part dome = lightPartOf(2, kindValue(PartKind::DomeLight), {300.0 + distance, 1.4, 300.0}, false);
    dome.assemblyId = second;
    world.parts = {lightSwitch, dome};
    world.nextPartId = 3;
    return world;
}

World lightBuildWorld()
{
    World world;
    world.jeepPresent = false;
    Assembly build;
    build.id = lightrig::build;
    build.position = {3.0, world.groundHeight(3.0, 2.0), 2.0};
    world.assemblies.push_back(build);
    world.nextAssemblyId = 2;

    Part plank = lightPartOf(lightrig::plank, kindValue(PartKind::WeatheredPlank), {0.0, 3.0, 0.0}, false);
    Part troffer = lightPartOf(lightrig::troffer, kindValue(PartKind::FluorescentTroffer), {0.0, 0.05, 1.5}, true);
    troffer.parentPartId = lightrig::plank;
    troffer.onRotatingFace = false;
    troffer.condition = 70.0f;
    troffer.tubeCondition = {90.0f, -1.0f, 0.0f, 40.0f};
    Part dome = lightPartOf(lightrig::dome, kindValue(PartKind::DomeLight), {0.0, 2.5, 1.5}, false);
    dome.parentPartId = lightrig::troffer;
    dome.onRotatingFace = true;
    // The locals are copied into the World here, so later edits to them would not reach it.
    for (Part* part : {&plank, &troffer, &dome}) {
        part->assemblyId = lightrig::build;
        world.parts.push_back(*part);
    }
    world.nextPartId = 4;

    LooseItem riding;
    riding.id = lightrig::riding;
    riding.item = itemOf(kindValue(ItemKind::Bearing));
    // This world position has to agree with the carrier: build (3, y, 2) plus troffer (0, 0.05,
    // 1.5) plus carrierOffset (0, 0.15, 0) gives (3, y + 0.2, 3.5). Moving one of them means
    // updating this too.
    riding.position = {3.0, build.position.y + 0.2, 3.5};
    riding.resting = true;
    riding.carrierPartId = lightrig::troffer;
    riding.carrierOffset = {0.0, 0.15, 0.0};
    world.looseItems.push_back(riding);
    world.nextLooseItemId = 2;

    world.fillHoses.push_back(FillHose{7, 8, {HosePoint{lightrig::plank, {}}, HosePoint{lightrig::troffer, {}}}});
    world.fillHoses.push_back(FillHose{7, 9, {HosePoint{lightrig::plank, {}}}});
    return world;
}

}  // namespace korvale::test
