#include "tests/support/lighting_worlds.h"

#include <gtest/gtest.h>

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
        if (light.partId == 0 && light.structure == structure) {
            out.push_back(light);
        }
    }
    return out;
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

}  // namespace korvale::test
