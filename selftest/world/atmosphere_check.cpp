/*
 * Renders one fixed sky view at two elapsed times, first by day and then by night, and counts the
 * sampled pixels that differ. The capture step draws through a view that points at the local
 * World, so a clock field written before a capture takes effect in it. The day part also returns
 * the clock to zero and expects no changed sample, which shows that the clouds follow the clock
 * and not the number of frames drawn. Failed expectations add up in the report, and its failure
 * count decides the result.
 */
#include "selftest/world/atmosphere_check.h"

// The fixture renders a World of its own through the App's renderer, so the App's World
// and screen are never touched. Only the clock fields that drive the clouds, the sun and
// the moon change between captures; the camera stays fixed.

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "gfx/image.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "sim/construction/sky_light.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr uint32_t skySeed = 1977;
constexpr int skyGeneration = 4;
constexpr float laterSeconds = 180.0f;

// Camp and jeep are switched off and the camp position lies 10,000 units out on both axes, away
// from the camera. The player stands at terrain height at the origin, and the caller derives the
// camera height from that.
World skyWorld()
{
    World world;
    world.seed = skySeed;
    world.generation = skyGeneration;
    world.campEnabled = false;
    world.jeepPresent = false;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    world.timeOfDay = 12.0f;
    const double g = terrainHeight(skySeed, skyGeneration, 0.0, 0.0);
    world.playerPosition = Vec3{0.0, g, 0.0};
    return world;
}

}  // namespace

int changedSkySamples(const Image& first, const Image& second)
{
    if (first.height < 2) {
        return 0;
    }
    int changed = 0;
    for (int y = 0; y < first.height / 2; y += 4) {
        for (int x = 0; x < first.width; x += 4) {
            const Color a = GetImageColor(first, x, y);
            const Color b = GetImageColor(second, x, y);
            // The sum spans the three channels, so a pixel off by (1, 1, 1) gives 3 and is not
            // counted, while (2, 1, 1) gives 4 and is.
            const int difference = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            if (difference >= 4) {
                ++changed;
            }
        }
    }
    return changed;
}

bool runAtmosphereCheck(App& app, std::ostream& stream, const AtmosphereCheckHooks& hooks)
{
    FixtureReport report{stream};
    const std::filesystem::path views = captureFolder(app, "atmosphere-views");
    World world = skyWorld();
    const double g = world.playerPosition.y;
    SceneCaptureView view;
    view.frames = 3;
    view.camera = perspectiveCamera(Vec3{0.0, g + 2.0, 0.0}, Vec3{0.0, g + 2.8, -5.0}, 65.0f);
    // The view keeps a pointer, not a copy, so the World must outlive the captures.
    view.extras.world = &world;
    const auto capture = [&](const std::string& fileName) {
        return renderAndCaptureImage(app, report, view, views, fileName, CaptureRule{});
    };

    world.elapsedSeconds = 0.0f;
    const Image dayStart = capture("0734-clouds-day-start.png");
    world.elapsedSeconds = laterSeconds;
    const Image dayLater = capture("0734-clouds-day-later.png");
    // With the hook set the start picture meets itself, the count is 0 and the limit of 200 below
    // must fail.
    const int daylightChanged =
        changedSkySamples(dayStart, hooks.compareDaylightStartWithItself ? dayStart : dayLater);
    stream << "Daylight changed sky samples=" << daylightChanged << '\n';
    expect(report, daylightChanged > 200, "Daylight cloud field moves/evolves at identical camera and solar position");

    world.elapsedSeconds = 0.0f;
    const Image dayRepeat = capture("0734-clouds-day-repeat.png");
    expect(report, changedSkySamples(dayStart, dayRepeat) == 0,
           "Returning to saved elapsed time recreates the same daylight sky");
    // The start picture serves both daylight comparisons, so the three are freed only after the
    // second one.
    UnloadImage(dayStart);
    UnloadImage(dayLater);
    UnloadImage(dayRepeat);

    // These sun and moon settings stay fixed for both moonlit captures, so elapsedSeconds is the
    // one field that differs between them.
    world.nightShare = 1.0f;
    world.dayCount = 0.0f;
    world.timeOfDay = 0.0f;
    world.elapsedSeconds = 0.0f;
    expect(report, world.skyLight().moonlight > 0.1f, "Night sample uses moonlight with no visible sun");

    const Image moonStart = capture("0734-clouds-moonlit-start.png");
    world.elapsedSeconds = laterSeconds;
    const Image moonLater = capture("0734-clouds-moonlit-later.png");
    const int moonlitChanged = changedSkySamples(moonStart, moonLater);
    stream << "Moonlit changed sky samples=" << moonlitChanged << '\n';
    expect(report, moonlitChanged > 100, "Moonlit sky retains moving cloud silhouettes");
    UnloadImage(moonStart);
    UnloadImage(moonLater);

    writeSummary(report, SummaryForm::Blank, "0.7.34 atmosphere application");
    return report.failures == 0;
}

}  // namespace korvale
