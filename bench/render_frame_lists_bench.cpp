#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/busy_site.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "sim/construction/part.h"

// A frame's lists around a busy site: the fuel station with its props and the jeep,
// plus 2,000 parts (four builds of 400 planks and 400 free planks), gathered and
// given their draw items as the frame entry does. No window is needed: the lists
// are CPU work. Goal: under 1 ms.

namespace korvale {
namespace {

World siteWithParts(Vec3& camera)
{
    BusySite busy = busySite();
    World& world = busy.world;
    camera = busy.feet + Vec3{0.0, 1.6, 0.0};
    for (int32_t build = 1; build <= 4; ++build) {
        Assembly assembly;
        assembly.id = build;
        assembly.position = busy.feet + Vec3{8.0 * build, 0.5, 6.0};
        assembly.yaw = 0.3f * static_cast<float>(build);
        world.assemblies.push_back(assembly);
    }
    for (int32_t i = 0; i < 2000; ++i) {
        Part plank;
        plank.id = world.nextPartId++;
        plank.kind = 0;
        plank.size = {0.375, 0.125, 1.0 + 0.001 * i};
        plank.assemblyId = i < 1600 ? 1 + i / 400 : 0;
        const double along = static_cast<double>(i % 400) * 0.13;
        plank.position = plank.assemblyId > 0 ? Vec3{along * 0.1, 0.2 * (i % 7), along}
                                              : busy.feet + Vec3{-10.0 - along * 0.1, 0.06, along};
        plank.yaw = 0.01f * static_cast<float>(i % 50);
        world.parts.push_back(plank);
    }
    return world;
}

void frameListsBusySite(benchmark::State& state)
{
    Vec3 camera;
    const World world = siteWithParts(camera);
    Renderer renderer;
    Renderer::Impl& r = *renderer.impl;
    const RenderOriginScope origin(
        Vec3{std::floor(camera.x / 256.0) * 256.0, std::floor(camera.y / 256.0) * 256.0,
             std::floor(camera.z / 256.0) * 256.0});
    const Vec3 local = camera - renderOrigin;
    r.cameraPosition = {static_cast<float>(local.x), static_cast<float>(local.y), static_cast<float>(local.z)};
    for (auto _ : state) {
        r.gatherFrameLists(world, camera);
        r.buildPartDrawItems(world);
        benchmark::DoNotOptimize(r.partDrawItems.data());
    }
    state.counters["parts"] = static_cast<double>(r.partDrawItems.size());
    state.counters["items"] = static_cast<double>(r.nearbyItems.size());
    state.counters["props"] = static_cast<double>(r.nearbyProps.size());
}
BENCHMARK(frameListsBusySite)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
