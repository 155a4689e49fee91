/*
 * Steps hinged parts open at uneven intervals, plays them back at a steady display rate and judges
 * whether the motion stays smooth. runOpeningMotionCheck saves the App's state, stages one World
 * with four vehicles and hands it to OpeningRun, which starts each sequence from a fresh copy so
 * no opening carries over into the next. The samples are recorded first and shown afterwards, with
 * app.world serving both as the stepped World and as the one on screen. The timing and judging
 * rules are plain functions that touch no App state. The saved state goes back whether the guarded
 * run completed or stopped early.
 */
#include "selftest/vehicles/opening_motion_check.h"

// Seven sequences, each one hinged part swinging open from closed: the samples are
// Worlds stepped by irregular intervals; every display frame sets the App's World to the
// newer sample of its bracket and lets interpolateWorld blend it, then checks the
// fraction against the expected blend, writes a trace row and draws the frame. A
// missing part ends the fixture with an "EXCEPTION: " line.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>

#include "app/core/app.h"
#include "app/core/snapshot_interpolation.h"
#include "gfx/draw2d.h"
#include "gfx/image.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "render/renderer/renderer_reports.h"
#include "render/renderer/world_camera.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_frames.h"
#include "sim/mechanics/hinge_animation.h"
#include "world/world.h"

namespace korvale {

namespace {

namespace fs = std::filesystem;

constexpr float fractionTolerance = 0.00001f;
// openingMaxStep holds the same rate as its own literal 120, so a change here must be made there
// too.
constexpr double displayRate = 120.0;
// openingCaptureDue divides a sequence into one interval fewer than this, so its divisor of 5 goes
// with the 6 here.
constexpr int capturesPerSequence = 6;
constexpr StopRule openingStop{"EXCEPTION: ", StopCounting::Counted};

enum class Vehicle { Midget, Bus, Trailer, Jeep };

// The two offsets are added to the vehicle's position as they are, without turning them by its
// heading.
struct Sequence {
    const char* name;
    Vehicle vehicle;
    int32_t partKind;  // 0 for the jeep's bonnet
    Vec3 eyeOffset;
    Vec3 targetOffset;
};

const std::array<Sequence, 7>& sequences()
{
    static const std::array<Sequence, 7> list{{
        {"midget-bonnet", Vehicle::Midget, 85, {-3.2, 1.65, -3.0}, {0.0, 0.65, -0.55}},
        {"midget-door", Vehicle::Midget, 97, {-2.5, 1.35, -0.55}, {-0.45, 0.68, 0.15}},
        {"midget-top", Vehicle::Midget, 98, {-2.8, 1.65, 2.8}, {0.0, 0.9, 0.4}},
        {"bus-bonnet", Vehicle::Bus, 32, {-3.5, 2.3, -8.0}, {0.0, 1.3, -4.6}},
        {"bus-door", Vehicle::Bus, 37, {3.7, 1.8, -4.4}, {1.0, 1.25, -2.3}},
        {"trailer-gate", Vehicle::Trailer, 39, {-2.2, 1.9, 4.2}, {0.0, 0.9, 2.0}},
        {"jeep-bonnet", Vehicle::Jeep, 0, {-3.0, 1.9, -3.8}, {0.0, 1.0, -1.0}},
    }};
    return list;
}

// The App state the check changes.
struct SavedState {
    World world;
    Options options;
    App::Screen screen;
    App::StockDrag stockDrag;
    bool worldOpen;
    bool hudHidden;
    int width;
    int height;

    // The window size is read here as well, so this must be built before the check resizes the
    // window or touches the App.
    explicit SavedState(const App& app)
        : world(app.world), options(app.options), screen(app.screen), stockDrag(app.stockDrag),
          worldOpen(app.worldOpen), hudHidden(app.hudHidden), width(GetScreenWidth()), height(GetScreenHeight())
    {
    }

    // Nothing calls this on destruction: a return added to the check after its first change to the
    // App has to call it as well.
    void restore(App& app) const
    {
        app.world = world;
        app.options = options;
        app.screen = screen;
        app.stockDrag = stockDrag;
        app.worldOpen = worldOpen;
        app.hudHidden = hudHidden;
        SetWindowSize(width, height);
    }
};

struct Staged {
    World world;
    int32_t midget = 0;
    int32_t bus = 0;
    int32_t trailer = 0;
};

Staged stageWorld(const OpeningStagingHook& hook)
{
    Staged staged;
    World& world = staged.world;
    world.initialStockAdded = true;
    world.weaponsCratePlaced = true;
    world.timeOfDay = 12.0f;
    world.heatSeverity = 0;
    world.hungerEnabled = false;
    world.thirstEnabled = false;
    // The player is put far from the vehicles; the views come from cameras placed by vehicle
    // position, not from the player.
    world.playerPosition = Vec3{1000.0, 100.0, 1000.0};
    world.jeepPresent = true;
    world.jeepPosition = Vec3{-12.0, 0.0, 8.0};
    world.jeepComponentMask = maxJeepComponentMask;
    staged.midget = world.spawnRoadster(0.0f, 100.0f, Vec3{0.0, 0.0, 8.0});
    staged.bus = world.spawnCompactBus(0.0f, 85.0f, Vec3{16.0, 0.0, 8.0});
    staged.trailer = world.spawnUtilityTrailer(0.0f, 85.0f, Vec3{28.0, 0.0, 8.0});
    // The hook runs last, when the vehicles are in place and their ids are stored, so a part it
    // removes is noticed when its sequence looks for it.
    if (hook) {
        hook(world);
    }
    return staged;
}

// The swinging part's open fraction in a World (the jeep's bonnet for part id 0).
float openFraction(const World& world, int32_t partId)
{
    if (partId == 0) {
        return jeepHoodFraction(world);
    }
    const Part* part = world.findPart(partId);
    // A part that has gone missing reads as closed, so the endpoint check fails instead of a null
    // pointer being followed.
    return part == nullptr ? 0.0f : part->openFraction();
}

// Holds references only, so the App, report, trace stream, directory and staged World must outlive
// it.
class OpeningRun {
public:
    OpeningRun(App& app, FixtureReport& report, std::ostream& csv, const fs::path& directory, const Staged& staged)
        : app(app), report(report), csv(csv), directory(directory), staged(staged)
    {
    }

    // Works in three stages: find the part and start it opening from closed, step app.world while
    // copying it into samples, then walk the display frames over those samples. Failed
    // expectations are recorded and the sequence goes on; a missing part throws.
    void checkNetworkPresentation(const Sequence& sequence)
    {
        app.world = staged.world;
        const int32_t vehicleId = sequence.vehicle == Vehicle::Midget ? staged.midget
                                  : sequence.vehicle == Vehicle::Bus  ? staged.bus
                                  : sequence.vehicle == Vehicle::Trailer ? staged.trailer
                                                                         : 0;
        int32_t partId = 0;
        // The jeep's bonnet is no Part, so its swing time is given here; the other vehicles
        // replace it with the duration for their part kind.
        float swing = 0.55f;
        Vec3 vehiclePosition = app.world.jeepPosition;
        if (sequence.vehicle == Vehicle::Jeep) {
            app.world.jeepBonnetOpen = false;
            app.world.jeepBonnetAnimation = -1.0f;
            app.world.setJeepHoodOpen(true);
        } else {
            Part* part = nullptr;
            for (Part& candidate : app.world.parts) {
                // Without the test for a positive id, a vehicle id of 0 would match parts whose
                // assemblyId is 0.
                if (candidate.assemblyId == vehicleId && vehicleId > 0 && candidate.kind == sequence.partKind) {
                    part = &candidate;
                    break;
                }
            }
            const Assembly* assembly = app.world.findAssembly(vehicleId);
            if (part == nullptr || assembly == nullptr) {
                throw std::runtime_error("Opening-motion fixture missing");
            }
            part->setOpen(false);
            part->setOpenAnimated(true);
            // Id, duration and position are copied out because app.world is assigned over further
            // down, after which the part and assembly pointers may no longer be valid.
            partId = part->id;
            swing = hingedPartMotionSeconds(sequence.partKind);
            vehiclePosition = assembly->position;
        }

        // The authority's samples.
        const std::vector<double> times = openingSampleTimes(swing);
        std::vector<World> samples;
        samples.reserve(times.size());
        samples.push_back(app.world);
        for (std::size_t i = 1; i < times.size(); ++i) {
            // The interval i - 1 is the one that led from times[i - 1] to times[i], so each
            // sample's World has been stepped for exactly the time listed beside it.
            app.world.stepMovableParts({}, openingSampleStep(i - 1));
            samples.push_back(app.world);
        }
        // A part that never moved would pass the frame checks below, since a constant 0 neither
        // steps back nor jumps; this expectation is what catches it.
        expect(report, openFraction(samples.back(), partId) > 0.999f,
               "Authority reaches the requested endpoint before presentation sampling");

        const WorldCamera camera =
            perspectiveCamera(vehiclePosition + sequence.eyeOffset, vehiclePosition + sequence.targetOffset, 48.0f);
        // Stepping left app.world at the end of the swing, so it goes back to the closed sample
        // before the warm-up frames are drawn.
        app.world = samples.front();
        warmUp(camera);

        const double lastTime = times.back();
        const int frames = openingDisplayFrames(lastTime);
        const float maxStep = openingMaxStep(swing);
        std::size_t older = 0;
        float previous = -1.0f;
        bool allGood = true;
        int captures = 0;
        for (int k = 0; k <= frames; ++k) {
            // The frame count is rounded up, so the last frame can fall past the last sample and
            // is held at it.
            const double v = std::min(k / displayRate, lastTime);
            older = openingBracket(times, older, v);
            const std::size_t newer = std::min(older + 1, times.size() - 1);
            const double span = times[newer] - times[older];
            // With a swing of 0.55 s, frame 10 shows v = 0.08333, between samples at 0.05 and
            // 0.13333, which gives a blend of about 0.4. An empty span takes the newer sample
            // instead of dividing by zero.
            const float blend = span > 0.0 ? static_cast<float>((v - times[older]) / span) : 1.0f;
            app.world = samples[newer];
            interpolateWorld(app.world, samples[older], samples[newer], 0, blend, static_cast<float>(span));
            const float displayed = openFraction(app.world, partId);
            const float olderFraction = openFraction(samples[older], partId);
            const float newerFraction = openFraction(samples[newer], partId);
            allGood = openingFrameGood(displayed, olderFraction, newerFraction, blend, k == 0 ? -1.0f : previous,
                                       maxStep) &&
                      allGood;
            // Rows are written for bad frames too, so the trace shows where a sequence failed
            // although the report gets one verdict for the whole of it.
            csv << sequence.name << ',' << v << ',' << times[older] << ',' << times[newer] << ',' << blend << ','
                << displayed << '\n';
            // Drawing comes before the capture, which reads back whatever the screen holds.
            drawFrame(camera, sequence.name, displayed);
            if (captures < capturesPerSequence && openingCaptureDue(captures, k, frames)) {
                capture(sequence.name, captures);
                ++captures;
            }
            previous = displayed;
        }
        expect(report, allGood,
               "At 120 FPS displayed fractions advance between irregular authoritative samples without snapshot "
               "steps");
        expect(report, captures == capturesPerSequence, "Opening sequence includes six actual renderer captures");
    }

private:
    App& app;
    FixtureReport& report;
    std::ostream& csv;
    const fs::path& directory;
    const Staged& staged;

    void drawScene(const WorldCamera& camera)
    {
        ClearBackground(BLACK);
        app.renderer.drawFrame(app.world, camera, nullptr, app.options.quality, app.options.shadows, false, false,
                               nullptr, 0, ItemRecord{});
    }

    // Draws at least 10 frames and then stops once terrain streaming has nothing preparing or
    // waiting for upload. After 180 frames it gives up quietly and the sequence starts anyway.
    void warmUp(const WorldCamera& camera)
    {
        for (int drawn = 1; drawn <= 180; ++drawn) {
            BeginDrawing();
            drawScene(camera);
            EndDrawing();
            const TerrainStreamStats stats = app.renderer.streamingStats();
            if (drawn >= 10 && !stats.preparing && stats.pendingUploads == 0) {
                return;
            }
            WaitTime(0.003);
        }
    }

    void drawFrame(const WorldCamera& camera, const char* name, float fraction)
    {
        BeginDrawing();
        drawScene(camera);
        DrawRectangle(0, 0, GetScreenWidth(), 44, Color{18, 23, 22, 238});
        char fractionText[32];
        std::snprintf(fractionText, sizeof fractionText, "%.3f", static_cast<double>(fraction));
        const std::string caption =
            std::string("ACTUAL NETWORK PRESENTATION | ") + name + " | fraction " + fractionText;
        DrawText(caption.c_str(), 16, 13, 18, Color{241, 229, 203, 255});
        EndDrawing();
    }

    void capture(const char* name, int index)
    {
        const fs::path file = directory / ("0743-opening-" + std::string(name) + "-0" + std::to_string(index) + ".png");
        Image image = LoadImageFromScreen();
        expect(report, ExportImage(image, file.c_str()), "Actual interpolated opening frame exports from the game renderer");
        UnloadImage(image);
        ++report.captures;
    }
};

}  // namespace

float openingSampleStep(std::size_t index)
{
    static constexpr std::array<float, 4> steps{0.05f, 0.083333f, 0.033333f, 0.116667f};
    return steps[index % steps.size()];
}

// For a swing of 0.55 s the end is 0.70: the tenth step reaches only 0.699999, so an eleventh is
// added and the list ends at 0.733332 with 12 entries. The extra 0.15 s leaves room for the part
// to reach its endpoint.
std::vector<double> openingSampleTimes(float swingSeconds)
{
    std::vector<double> times{0.0};
    const double end = static_cast<double>(swingSeconds) + 0.15;
    for (std::size_t i = 0; times.back() < end; ++i) {
        times.push_back(times.back() + static_cast<double>(openingSampleStep(i)));
    }
    return times;
}

// A last sample at 0.733332 s gives 87.99984, rounded up to 88; the caller runs frames 0 to 88
// inclusive.
int openingDisplayFrames(double lastSampleTime)
{
    return std::max(1, static_cast<int>(std::ceil(lastSampleTime * displayRate)));
}

// One frame's share of a swing at constant speed plus a little slack for rounding: 0.55 s allows
// 1/66 + 0.0001, about 0.01525.
float openingMaxStep(float swingSeconds)
{
    return 1.0f / (swingSeconds * 120.0f) + 0.0001f;
}

std::size_t openingBracket(const std::vector<double>& times, std::size_t older, double v)
{
    if (times.size() < 2) {
        return 0;
    }
    // The index only moves forward, so display times must not decrease between calls. A time equal
    // to a sample stays in the earlier pair, where its blend is 1, and stopping at the second-last
    // sample keeps older + 1 a valid index.
    while (older + 2 < times.size() && v > times[older + 1]) {
        ++older;
    }
    return older;
}

bool openingFrameGood(float displayed, float olderFraction, float newerFraction, float blend, float previous,
                      float maxStep)
{
    const float expected = std::clamp(blend, 0.0f, 1.0f) * (newerFraction - olderFraction) + olderFraction;
    // Written as a negated less-than so that a NaN fraction fails as well.
    if (!(std::fabs(displayed - expected) < fractionTolerance)) {
        return false;
    }
    if (previous < 0.0f) {
        return true;
    }
    return displayed >= previous - fractionTolerance && displayed - previous <= maxStep;
}

bool openingCaptureDue(int capturesTaken, int frame, int frames)
{
    // With 88 frames the six captures fall due at frames 0, 18, 35, 53, 70 and 88. Because the
    // test is at-or-after, a late capture is still taken, one per frame.
    return frame >= static_cast<int>(std::lround(capturesTaken * frames / 5.0));
}

bool runOpeningMotionCheck(App& app, std::ostream& reportStream, const fs::path& reportDirectory,
                           const OpeningStagingHook& stagingHook)
{
    FixtureReport report{reportStream};
    const SavedState saved(app);
    // A directory that cannot be made is not reported here; it shows up when the trace or the
    // captures fail to be written.
    std::error_code error;
    fs::create_directories(reportDirectory, error);

    const Staged staged = stageWorld(stagingHook);
    app.worldOpen = true;
    app.screen = App::Screen::Playing;
    app.hudHidden = true;
    app.stockDrag = App::StockDrag{};
    SetWindowSize(1280, 720);
    WaitTime(0.05);

    std::ofstream csv(reportDirectory / "opening-interpolation.csv", std::ios::out | std::ios::trunc);
    csv << "sequence,display_seconds,older_seconds,newer_seconds,blend,displayed_fraction\n";
    OpeningRun run(app, report, csv, reportDirectory, staged);
    const bool completed = runGuarded(report, openingStop, [&] {
        for (const Sequence& sequence : sequences()) {
            run.checkNetworkPresentation(sequence);
        }
    });
    if (completed) {
        // Flushing first brings buffered write errors into the stream state before it is tested; a
        // trace that never opened fails here too.
        csv.flush();
        expect(report, static_cast<bool>(csv), "Opening interpolation trace is written beside actual captures");
    }
    csv.close();
    saved.restore(app);
    writeSummary(report, SummaryForm::CapturesBetween, "Opening motion");
    return report.failures == 0;
}

}  // namespace korvale
