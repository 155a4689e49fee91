// The aim queries at the seed-1977 starting camp, the player on foot 3 m beside the
// jeep and looking at it: each query as one key press or prompt asks it, outside the
// HUD's memo bracket (aim under 0.5 ms each). Needs a display (run under xvfb-run);
// without one nothing is measured.

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>

#include "app/core/app.h"
#include "bench/app_bench_window.h"
#include "gfx/gfx.h"

namespace korvale {
namespace {

App* campApp()
{
    static App* made = []() -> App* {
        App* app = campBenchApp(640, 360, "aim queries bench", "korvale-aim-bench");
        if (app == nullptr) {
            return nullptr;
        }
        World& world = app->world;
        const Vec3 feet = world.jeepPosition + Vec3{3.0, 0.0, 0.0};
        world.playerPosition = Vec3{feet.x, world.groundHeight(feet.x, feet.z), feet.z};
        // Face the jeep's middle: yaw 0 looks along -z.
        const Vec3 eye = app->renderer.characterEyePoint(world, app->options.headBob);
        const Vec3 d = world.jeepPosition + Vec3{0.0, 1.0, 0.0} - eye;
        world.playerYaw = static_cast<float>(std::atan2(-d.x, -d.z));
        world.playerPitch = static_cast<float>(std::asin(d.y / length(d)));
        return app;
    }();
    return made;
}

void run(benchmark::State& state, const std::function<void(App&)>& query)
{
    App* app = campApp();
    if (app == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        query(*app);
    }
}

#define AIM_QUERY(name, call)                                                          \
    void name(benchmark::State& state)                                                 \
    {                                                                                  \
        run(state, [](App& app) { benchmark::DoNotOptimize(call); });                  \
    }                                                                                  \
    BENCHMARK(name)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true)

AIM_QUERY(pickAimedCampJeep, app.pickAimed(4.0f));
AIM_QUERY(aimedJeepComponentCampJeep, app.aimedJeepComponent());
AIM_QUERY(aimedHingedPartCampJeep, app.aimedHingedPart(false));
AIM_QUERY(headlightPartCampJeep, app.headlightPart());
AIM_QUERY(aimedRadarScreenCampJeep, app.aimedRadarScreen());
AIM_QUERY(aimedPickupCampJeep, app.aimedPickup(app.world.worldItemsNear(12.0f, app.world.playerPosition)));
AIM_QUERY(aimedRadioBeaconCampJeep, app.aimedRadioBeacon());
AIM_QUERY(aimedTreeCampJeep, app.aimedTree());
AIM_QUERY(aimedCampfireCampJeep, app.aimedCampfire());
AIM_QUERY(aimedStorageCampJeep, app.aimedStorage());
AIM_QUERY(aimedJeepSeatCampJeep, app.aimedJeepSeat());
AIM_QUERY(aimedJeepDriverSeatSpotCampJeep, app.aimedJeepDriverSeatSpot());
AIM_QUERY(aimedFurnishingCampJeep, app.aimedFurnishing());
AIM_QUERY(aimedDrivableBuildCampJeep, app.aimedDrivableBuild());
AIM_QUERY(aimedLightCampJeep, app.aimedLight(5.0f));
AIM_QUERY(pickFuelPortCampJeep, app.pickFuelPort());
AIM_QUERY(aimedMechanicalPartCampJeep, app.aimedMechanicalPart(2));

// The dashboard is only aimed from the driver's seat: seated for the measurement, on
// foot again after it.
void aimedDashboardControlJeepDriver(benchmark::State& state)
{
    App* app = campApp();
    if (app == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    const World onFoot = app->world;
    app->world.inDriverSeat = true;
    app->world.seatAssemblyId = 0;
    app->world.seatPartId = 0;
    app->world.playerYaw = 0.0f;
    app->world.playerPitch = -0.3f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(app->aimedDashboardControl());
    }
    app->world = onFoot;
}
BENCHMARK(aimedDashboardControlJeepDriver)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvale
