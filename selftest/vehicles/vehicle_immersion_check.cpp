/*
 * Spawns a roadster on the gentlest patch of ground it can find, seats the player in it and
 * compares what the simulation reports with what the renderer shows. The ids found right after
 * spawning serve the later stages, and each stage starts from the car as the one before left it,
 * so their order matters. Input goes through the seat, opening, ignition and lamp calls of the
 * World and App, and the results are read back as fractions, angles, lamp bits and picks. The
 * small functions at the end hold the pass rules and the file naming, and work from their
 * arguments alone.
 */
#include "selftest/vehicles/vehicle_immersion_check.h"

// One run in three stages on the same state: the cockpit, the opening motion and the
// rear lamps with the service and walking views. Required checks throw and stop the
// run; every other check is recorded and the run goes on. Captures wait for the terrain
// stream (two checks each) and always count. Whatever happens, the World, the play
// state and the window go back as they were and the summary is written.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "render/models/driver_controls_pose.h"
#include "render/renderer/eye_points.h"
#include "render/renderer/placement_preview.h"
#include "render/renderer/remote_actor.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/terrain_waits.h"
#include "selftest/support/world_staging.h"
#include "sim/characters/player_input.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/hinge_animation.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/mechanical_link.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

namespace fs = std::filesystem;

constexpr std::array<int32_t, 3> gaugeKinds{43, 73, 44};  // speedometer, tachometer, fuel gauge
constexpr float lampCondition = 100.0f;
constexpr const char* missingComponent = "Factory immersion component missing";
constexpr const char* readinessSentence = "Immersion terrain stream completes before capture";
constexpr const char* exportSentence = "Actual game immersion screenshot exports";

// The App state the run changes, with the window's size and place.
struct SavedState {
    // Held by value, so the run may replace or edit app.world freely while this copy stays as it
    // was.
    World world;
    Options options;
    App::Screen screen;
    PlacementState placement;
    bool hudHidden;
    bool worldOpen;
    bool buildMode;
    bool jeepAttachment;
    bool connectionMode;
    float seatedChaseDistance;
    int width;
    int height;
    Vector2 position;

    explicit SavedState(const App& app)
        : world(app.world), options(app.options), screen(app.screen), placement(app.placement),
          hudHidden(app.hudHidden), worldOpen(app.worldOpen), buildMode(app.buildMode),
          jeepAttachment(app.jeepAttachment), connectionMode(app.connectionMode),
          seatedChaseDistance(app.seatedChaseDistance), width(GetScreenWidth()), height(GetScreenHeight()),
          position(GetWindowPosition())
    {
    }

    // The window's size goes back as well as the App's state, because spawnAndEnter enlarges it.
    // The placement drag is reset last, once the saved World and placement are in place.
    void restore(App& app) const
    {
        app.world = world;
        app.options = options;
        app.screen = screen;
        app.placement = placement;
        app.hudHidden = hudHidden;
        app.worldOpen = worldOpen;
        app.buildMode = buildMode;
        app.jeepAttachment = jeepAttachment;
        app.connectionMode = connectionMode;
        app.seatedChaseDistance = seatedChaseDistance;
        SetWindowSize(width, height);
        SetWindowPosition(static_cast<int>(position.x), static_cast<int>(position.y));
        resetPlacementDrag(app);
    }
};

// The test goes through the item a part belongs to, not through the part's own kind number.
bool isBatteryPart(const Part& part)
{
    const int32_t item = itemKindForPart(part.kind);
    return item == 89 || item == 90;  // the 45 Ah and 100 Ah 12 V batteries
}

// Drives one car through all the stages. The App and the hooks are held by reference and must
// outlive the run. The class restores only what its own stages need; the caller puts back the
// state from before the run.
class ImmersionRun {
public:
    ImmersionRun(App& app, FixtureReport& report, const fs::path& directory, const ImmersionHooks& hooks)
        : app(app), report(report), directory(directory), hooks(hooks)
    {
    }

    void run()
    {
        stage();
        spawnAndEnter();
        cockpit();
        // Runs between two stages, so a change made here can break the door or lamp checks without
        // touching the cockpit results. An empty function would throw when called, hence the test.
        if (hooks.afterCockpit) {
            hooks.afterCockpit(world(), car);
        }
        openingMotion();
        rearLamps();
        serviceViews();
    }

    // Called at the end of serviceViews and again after the guarded run, which covers a run that
    // stopped halfway. The is_open test makes the second call do nothing.
    void closeLog()
    {
        if (motionLog.is_open()) {
            motionLog.close();
        }
    }

private:
    App& app;
    FixtureReport& report;
    fs::path directory;
    const ImmersionHooks& hooks;
    std::ofstream motionLog;
    // The ids stay 0 until spawnAndEnter fills them in. They are kept instead of references
    // because parts are erased and the whole World is reassigned during the run.
    int32_t car = 0;
    int32_t driverSeat = 0;
    int32_t passengerSeat = 0;
    int32_t leftDoor = 0;
    SiteChoice site;
    // The World as it stood at the start of serviceViews, put back after the wheel and the bearing
    // have been taken off.
    World scratch;

    // The sequence checkOpeningMotion runs.
    struct Sequence {
        int32_t partId = 0;
        std::string name;
        WorldCamera camera;
        bool seated = false;
        double startTime = 0.0;
        int frames = 0;
    };
    // The sequence in progress. captureMotionFrame reads the part, name and camera from here and
    // advances the frame count.
    Sequence sequence;

    World& world() { return app.world; }

    // The car's first part of the kind; throws when it has none.
    Part& carPart(int32_t kind)
    {
        // Parts are tried in part order, so a kind fitted more than once gives the first one.
        for (Part& part : world().parts) {
            if (part.assemblyId == car && part.kind == kind) {
                return part;
            }
        }
        throw std::runtime_error(missingComponent);
    }

    WorldCamera carCamera(const Vec3& eye, const Vec3& target, float fovy)
    {
        return assemblyCamera(world(), car, eye, target, fovy);
    }

    void capture(const std::string& fileName, const std::string& caption, const WorldCamera& camera,
                 bool thirdPerson)
    {
        TerrainWaitView view;
        view.camera = camera;
        view.thirdPerson = thirdPerson;
        view.bar = captionBars::immersion;
        view.caption = caption;
        view.limit = 240;
        view.readinessSentence = readinessSentence;
        waitForTerrain(app, report, view);
        captureAfterWait(report, directory, fileName, exportSentence, true);
    }

    void stepCar(const PlayerInput& input, int steps)
    {
        // Each step is 1/120 s, so 360 steps make 3 s and 180 make 1.5 s.
        for (int step = 0; step < steps; ++step) {
            world().stepBuildVehicles(input, nullptr, true, car, 1.0f / 120.0f);
        }
    }

    bool enterSeat(int32_t seatId)
    {
        const Part* seat = world().findPart(seatId);
        if (seat == nullptr) {
            throw std::runtime_error(missingComponent);
        }
        // The player is put at the seat first, so that being too far away cannot be the reason a
        // seat is refused.
        world().playerPosition = world().partWorldPosition(*seat);
        std::string message;
        return world().takeSeatByPart(seatId, message, -1);
    }

    void stage()
    {
        std::error_code error;
        // The overload with an error code does not throw, and a folder that already exists is no
        // error.
        fs::create_directories(directory, error);
        // The scene is built in a separate World and assigned in one go. Camp and player start
        // 10000 out on both axes, well away from the site near 4000, and the needs and the heat
        // are off so that they do not affect the driver.
        World fresh;
        fresh.campEnabled = false;
        fresh.jeepPresent = false;
        fresh.initialStockAdded = true;
        fresh.campPosition = Vec3{10000.0, 0.0, 10000.0};
        fresh.playerPosition = fresh.campPosition;
        fresh.timeOfDay = 12.0f;
        fresh.heatSeverity = 0;
        fresh.hungerEnabled = false;
        fresh.thirstEnabled = false;
        app.world = fresh;
        app.screen = App::Screen::Playing;
        app.worldOpen = true;
        app.buildMode = false;
        app.jeepAttachment = false;
        app.connectionMode = false;
        app.placement = PlacementState{};
        app.hudHidden = true;
        // With no chase distance the view camera sits at the seated player's eye, which the driver
        // and passenger pictures rely on.
        app.seatedChaseDistance = 0.0f;
        app.options.dashboardHud = false;
    }

    void spawnAndEnter()
    {
        const World& w = world();
        // The site search is given the new World's own ground height, so stage must have run
        // first.
        site = immersionSite([&w](double x, double z) { return w.groundHeight(x, z); });
        // The car is spawned 0.1 above the ground at the site's centre, so that it drops onto its
        // wheels instead of starting inside the terrain.
        car = world().spawnRoadster(0.0f, 100.0f,
                                    Vec3{site.x, static_cast<double>(world().groundHeight(site.x, site.z)) + 0.1, site.z});
        require(report, car > 0, "Immersion test uses the production car on naturally gentle terrain");
        // The hook comes before the part lookups below: if it removes a seat or the door, carPart
        // throws and the run stops there.
        if (hooks.afterSpawn) {
            hooks.afterSpawn(world(), car);
        }
        driverSeat = carPart(kindValue(PartKind::DriverSeat)).id;
        passengerSeat = carPart(kindValue(PartKind::PassengerSeat)).id;
        leftDoor = carPart(kindValue(PartKind::RoadsterLeftDoor)).id;

        require(report, enterSeat(driverSeat), "Driver enters through the normal occupancy API");
        PlayerInput brake;
        // For a seated driver jumpHeld is the brake. It is held for 3 s while the car settles,
        // after which all four wheels must touch the ground.
        brake.jumpHeld = true;
        stepCar(brake, 360);
        const Assembly* assembly = world().findAssembly(car);
        require(report, assembly != nullptr && assembly->groundedWheels == 4,
                "Actual tyres settle before the cockpit is reviewed");

        // The window system may not grant this size, so the size actually obtained is read back
        // and logged after a short wait.
        SetWindowSize(2560, 1440);
        WaitTime(0.06);
        report.report << "Immersion actual viewport=" << GetScreenWidth() << "x" << GetScreenHeight()
                      << " natural grade spread=" << site.spread << '\n';
    }

    void cockpit()
    {
        struct Input {
            float steer;
            const char* label;
        };
        // The order matters to the check after the loop, which reads angles[0] as straight,
        // angles[1] as left and angles[2] as right.
        const std::array<Input, 3> inputs{{{0.0f, "straight"}, {-1.0f, "left"}, {1.0f, "right"}}};
        std::array<float, 3> angles{};
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const std::string label = inputs[i].label;
            PlayerInput input;
            input.steer = inputs[i].steer;
            // The brake stays on while the wheel turns for 1.5 s, so the car holds its place and
            // the views stay comparable.
            input.jumpHeld = true;
            stepCar(input, 180);
            world().playerYaw = 0.0f;
            world().playerPitch = -0.18f;

            // The angle comes from the linked bearings and not from the input, so a steering wheel
            // that is not connected reads 0.
            angles[i] = immersionWheelAngle(world(), carPart(kindValue(PartKind::SteeringAssembly)).id);
            const DriverControlsPose pose = computeDriverControlsPose(world(), car, driverSeat, world().seatSlot);
            expect(report, pose.valid, "Driver hand targets derive from the actual connected steering wheel");

            capture("0742-immersion-driver-" + label + ".png",
                    "ACTUAL DRIVER VIEW | " + label + " input / hands follow the physical steering wheel",
                    app.viewCamera(), true);
            capture("0742-immersion-hands-" + label + ".png",
                    "ACTUAL SKINNED DRIVER | " + label + " steering / wheel and hand motion",
                    carCamera(Vec3{-0.95, 1.45, 0.7}, Vec3{-0.3, 0.78, -0.08}, 51.0f), true);

            const Vec3 eye = app.renderer.seatedEyePoint(world());
            bool allVisible = true;
            for (const int32_t kind : gaugeKinds) {
                const Part& gauge = carPart(kind);
                // Half the depth would lie exactly on the gauge's face; 0.55 puts the point just
                // in front of it. For a gauge 0.04 deep that is 0.022 from the centre instead of
                // 0.020.
                const Vec3 face = world().partWorldPosition(gauge) +
                                  world().partVectorToWorld(gauge, Vec3{0.0, 0.0, 0.55 * partSize(gauge).z});
                const Vec3 d = face - eye;
                // The pick reaches 0.15 past the point, far enough to meet the gauge behind it. A
                // spoke or the rim in between would be hit first and give another part id.
                const float reach = static_cast<float>(std::sqrt(dot(d, d)) + 0.15);
                int32_t firstPart = 0;
                const AimHit hit = app.renderer.pickAimTarget(world(), true, nullptr, &firstPart, reach, eye, d, -1,
                                                              nullptr, nullptr);
                const bool visible = hit.hit && firstPart == gauge.id;
                // Gathered over all the gauges instead of stopping at the first failure, so each
                // one gets its line in the report.
                allVisible = allVisible && visible;
                report.report << "Gauge material=" << kind << " visible_from_actual_eye=" << (visible ? 1 : 0)
                              << " first_mesh=" << firstPart << '\n';
            }
            expect(report, allVisible,
                   "All three physical gauge centres are visible from the actual seated eye without wheel/spoke "
                   "obstruction");
            const VehicleViewReport view = app.renderer.vehicleViewReport(world());
            report.report << "Driver skin state=" << label << " shoulder_folds=" << view.shoulderFolds
                          << " hand_folds=" << view.handFolds << '\n';
        }
        // The product tests sign and size together: -0.4 and 0.4 rad give -0.16 and pass, while
        // -0.3 and 0.3 give -0.09 and fail. A wheel that does not move gives 0 and fails. Straight
        // ahead allows 0.03 rad, about 1.7 degrees.
        expect(report, std::fabs(angles[0]) < 0.03f && angles[1] * angles[2] < -0.1f,
               "Opposite real steering inputs produce opposite rim/hand angles and neutral centres the wheel");

        capture("0742-immersion-footwell.png", "ACTUAL DRIVER | Lower knees, pedals and feet inside the footwell",
                carCamera(Vec3{-0.92, 1.4, 0.43}, Vec3{-0.3, 0.39, -0.3}, 57.0f), true);
        const VehicleViewReport view = app.renderer.vehicleViewReport(world());
        expect(report, view.ok && view.finite && view.posedLegMinY > 0.2f,
               "Actual rendered leg vertices remain inside the low-car floor clearance");

        capture("0742-immersion-front-cowl.png",
                "FIXED BODY FIT | Continuous bonnet / cowl / windscreen and dashboard",
                carCamera(Vec3{-0.78, 1.42, -0.05}, Vec3{0.0, 0.75, -0.48}, 56.0f), true);
        capture("0742-immersion-rear-bulkhead.png",
                "FIXED BODY FIT | Closed rear bulkhead and parcel shelf behind both seats",
                carCamera(Vec3{0.35, 1.36, -0.22}, Vec3{0.0, 0.55, 0.67}, 58.0f), true);
        capture("0742-immersion-radio-clearance.png",
                "RESERVED EMPTY SPACE | Under the dash for a future radio / no radio fitted",
                carCamera(Vec3{0.4, 0.6, 0.36}, Vec3{0.12, 0.44, -0.24}, 54.0f), true);
    }

    // Whole seconds of simulated swing, in sub-steps of at most 0.01 s.
    void advanceMovables(double seconds)
    {
        // The last sub-step takes what is left: 0.025 s runs as 0.01, 0.01 and 0.005. Stopping at
        // 1e-9 instead of 0 keeps a rounding remainder from adding one more, almost empty step.
        double left = seconds;
        while (left > 1e-9) {
            const double dt = std::min(0.01, left);
            world().stepMovableParts({}, static_cast<float>(dt));
            left -= dt;
        }
    }

    // A missing part reads as fully closed here, and isOpen gives the matching answer.
    float openFraction(int32_t partId)
    {
        const Part* part = world().findPart(partId);
        return part != nullptr ? part->openFraction() : 0.0f;
    }

    bool isOpen(int32_t partId)
    {
        const Part* part = world().findPart(partId);
        return part != nullptr && part->isOpen();
    }

    void captureMotionFrame()
    {
        // Read once, so the log row and the caption on the picture show the same value. The
        // fraction follows simulated time, while the seconds in the row are real time since the
        // sequence began.
        const float fraction = openFraction(sequence.partId);
        motionLog << motionLogRow(sequence.name, sequence.frames, fraction, GetTime() - sequence.startTime);
        // Flushed row by row, so the log is complete up to the last frame if the run stops.
        motionLog.flush();
        capture(motionFrameFileName(sequence.name, sequence.frames), motionCaption(sequence.name, fraction),
                sequence.camera, sequence.seated);
        // Advanced last, because the row and the file name above must carry the same number.
        ++sequence.frames;
    }

    // Runs a part to its other state and back in eight steps each way, taking a picture after
    // every step. With the starting picture that makes 1 + 2 x 8 = 17 frames. When seated is true
    // the aim goes to leftDoor, so kind must then be the left door.
    void checkOpeningMotion(int32_t kind, const std::string& name, const WorldCamera& camera, bool seated)
    {
        const Part& part = carPart(kind);
        sequence = Sequence{part.id, name, camera, seated, 0.0, 0};
        // Copied now, because the motion below changes the part and the last check needs the state
        // it started in.
        const bool startOpen = part.isOpen();
        sequence.startTime = GetTime();
        // An eighth of the part's own full swing time, so a part that takes 0.8 s moves in steps
        // of 0.1 s.
        const double step = static_cast<double>(hingedPartMotionSeconds(kind)) * 0.125;
        captureMotionFrame();
        for (int pass = 0; pass < 2; ++pass) {
            if (seated) {
                // Aimed afresh on each pass, because the door stands somewhere else once the first
                // pass has moved it.
                aimSeatedAtPart(app, leftDoor);
                expect(report, app.aimedHingedPart(true) == sequence.partId,
                       "Seated aim selects the actual door through the production mesh picker");
                expect(report, app.toggleAimedOpening(true),
                       "Production seated LMB dispatch requests the physical door motion");
            } else {
                expect(report, world().toggleOpenablePart(sequence.partId),
                       "Normal opening request starts the authored service-part motion");
            }
            // Read after the request: isOpen already gives the state asked for, not where the part
            // is, so it serves as the direction. If the request was refused the fraction stays put
            // and the step checks below fail.
            const bool opening = isOpen(sequence.partId);
            float previous = openFraction(sequence.partId);
            float fraction = previous;
            for (int k = 0; k < 8; ++k) {
                advanceMovables(step);
                // The same time passes for real, so the seconds in the log keep up with the
                // simulated swing.
                WaitTime(step);
                fraction = openFraction(sequence.partId);
                expect(report, motionStepMoved(previous, fraction, opening),
                       "Requested opening moves continuously instead of stalling on an actor collision");
                captureMotionFrame();
                previous = fraction;
            }
            expect(report, motionEndReached(fraction, opening), "Actual motion reaches its requested endpoint");
        }
        expect(report, isOpen(sequence.partId) == startOpen && sequence.frames == 17,
               "Complete open/close motion returns to the original state with seventeen real frames");
    }

    Vec3 carPoint(const Vec3& offset)
    {
        const Assembly* a = world().findAssembly(car);
        if (a == nullptr) {
            throw std::runtime_error(missingComponent);
        }
        // Turns an offset in the car's own frame into a world position using its full attitude, so
        // on a slope the height shifts as well.
        return a->position + rotateYawPitchRoll(a->yaw, a->pitch, a->roll, offset);
    }

    void openingMotion()
    {
        motionLog.open(directory / "animation-fractions.csv", std::ios::out | std::ios::trunc);
        // The columns must stay in the order that motionLogRow writes them. Opening with trunc has
        // dropped the rows of an earlier run.
        motionLog << "sequence,frame,fraction,real_seconds\n";

        checkOpeningMotion(kindValue(PartKind::RoadsterLeftDoor), "0742-motion-door",
                           carCamera(Vec3{-2.3, 1.15, 0.6}, Vec3{-0.45, 0.65, 0.07}, 49.0f), true);

        // The door is aimed at on purpose: E has to leave the seat even when something that can be
        // opened is in view.
        aimSeatedAtPart(app, leftDoor);
        app.interact();
        require(report, !world().isPlayerSeated(), "E leaves the driver seat even while the door is targeted");

        require(report, enterSeat(passengerSeat), "Passenger enters normally for the same left-door interaction");
        // The eye has moved to the other seat, so the aim has to be worked out again before the
        // door can be picked.
        aimSeatedAtPart(app, leftDoor);
        const bool aimed = app.aimedHingedPart(true) == leftDoor;
        expect(report, aimed && app.toggleAimedOpening(true),
               "Passenger can aim at and operate the left door with production LMB dispatch");
        // Simulates 0.6 s of swing in one go, which must be enough for the door to open fully;
        // only the end is checked here, not the path.
        advanceMovables(0.6);
        expect(report, openFraction(leftDoor) > 0.999f, "Passenger's physical door request completes");
        capture("0742-immersion-passenger-door.png", "ACTUAL PASSENGER VIEW | Left door operates from either seat",
                app.viewCamera(), true);

        aimSeatedAtPart(app, leftDoor);
        // Noted before E is pressed. The aimed door must still be in this state afterwards, which
        // shows that the key press went to the seat alone.
        const bool doorWasOpen = isOpen(leftDoor);
        app.interact();
        require(report, !world().isPlayerSeated() && isOpen(leftDoor) == doorWasOpen,
                "E leaves the passenger seat without toggling the aimed door");

        // Puts the player 3 out on the right, across the car from the left door, where the closing
        // door cannot meet them.
        world().playerPosition = carPoint(Vec3{3.0, 0.0, 0.0});
        expect(report, world().toggleOpenablePart(leftDoor),
               "Open door closes through the ordinary request path after leaving");
        advanceMovables(0.6);

        // From here on the player is on foot, so these sequences ask the World directly instead of
        // aiming from a seat.
        checkOpeningMotion(kindValue(PartKind::RoadsterBonnet), "0742-motion-bonnet",
                           carCamera(Vec3{-2.4, 1.5, -2.8}, Vec3{0.0, 0.65, -1.0}, 46.0f), false);
        checkOpeningMotion(kindValue(PartKind::RoadsterBootLid), "0742-motion-boot",
                           carCamera(Vec3{1.9, 1.4, 2.7}, Vec3{0.0, 0.65, 1.15}, 48.0f), false);
        checkOpeningMotion(kindValue(PartKind::RoadsterSoftTop), "0742-motion-top",
                           carCamera(Vec3{-2.8, 1.65, 0.35}, Vec3{0.0, 0.9, 0.18}, 47.0f), false);
    }

    uint32_t lamps() { return world().vehicleLampState(car, lampCondition); }

    // A full single-player step, unlike stepCar, which moves only the vehicles.
    void simulate(const PlayerInput& input, float dt) { world().stepSinglePlayer(input, false, dt); }

    void rearLamps()
    {
        // Worked out once and used for all the lamp pictures, so they differ in the lamps and not
        // in the view.
        const WorldCamera camera = carCamera(Vec3{1.8, 1.15, 3.6}, Vec3{0.0, 0.5, 1.65}, 43.0f);
        require(report, enterSeat(carPart(kindValue(PartKind::DriverSeat)).id),
                "Driver re-enters for the real brake/reverse input checks");
        world().timeOfDay = 22.0f;
        PlayerInput input;
        // One step with nothing held, so the brake from the earlier stages is released before the
        // first picture.
        simulate(input, 1.0f / 60.0f);
        capture("0742-lamps-off.png", "ACTUAL REAR LIGHTS | Switches off", camera, true);

        // The light switch stays on from here to the end of the stage, so the brake and reverse
        // checks expect the tail bit as well.
        app.toggleHeadlights();
        expect(report, lampsTailOnly(lamps()), "Production light control powers the tail lamps only");
        capture("0742-lamps-tail.png", "ACTUAL REAR LIGHTS | Tail / parking lights", camera, true);

        input.jumpHeld = true;
        simulate(input, 1.0f / 60.0f);
        expect(report, lampsBrake(lamps()), "Actual brake input lights the distinct red brake chambers");
        capture("0742-lamps-brake.png", "ACTUAL REAR LIGHTS | Brake held / distinct red lamp chambers", camera, true);

        input.jumpHeld = false;
        std::string message;
        expect(report, world().startEngine(car, message), "Connected engine starts using the ordinary ignition request");
        // Allows the engine up to 480 steps of 1/120 s, or 4 s, to catch, and stops as soon as it
        // runs.
        for (int step = 0; step < 480 && !world().isEngineRunning(car); ++step) {
            simulate(input, 1.0f / 120.0f);
        }
        require(report, world().isEngineRunning(car), "Reverse-light check uses an actually running connected engine");

        input.forward = -1.0f;
        simulate(input, 1.0f / 60.0f);
        expect(report, lampsReverse(lamps()), "Actual reverse input powers the separate clear reverse chambers");
        capture("0742-lamps-reverse.png", "ACTUAL REAR LIGHTS | Reverse selected / separate white lamps", camera,
                true);
        // The same call switches a running engine off, so it must come only while the engine is
        // known to run, as required above.
        expect(report, world().startEngine(car, message), "Engine switches off through the ordinary ignition request");

        input.forward = 0.0f;
        input.jumpHeld = true;
        // Half a second with the brake held, so the car and the engine come to rest before the
        // batteries are emptied.
        for (int step = 0; step < 60; ++step) {
            simulate(input, 1.0f / 120.0f);
        }
        // Empties the batteries in the World directly, since waiting for them to drain would take
        // far too long. It does not ask which vehicle they belong to; the car is the only one
        // spawned.
        for (Part& part : world().parts) {
            if (isBatteryPart(part)) {
                part.batteryCharge = 0.0f;
            }
        }
        // The light switch is still on and the brake still held in this step, so dark lamps can
        // come only from the lack of power.
        simulate(input, 1.0f / 60.0f);
        expect(report,
               !world().isEngineRunning(car) && world().vehicleBatteryState(car).averageCharge <= 0.01f &&
                   !world().hasStarterPower(car) && lampsDark(lamps()),
               "Depleted battery with stopped engine removes every powered rear lamp");
        capture("0742-lamps-flat-battery.png",
                "ACTUAL REAR LIGHTS | Flat battery, engine off / powered lamps unavailable", camera, true);
    }

    void serviceViews()
    {
        // Copied before anything is taken off. The copy still has the night time and the flat
        // batteries from rearLamps, which is why the time of day is set again after it is put
        // back.
        scratch = world();
        world().timeOfDay = 12.0f;
        const int32_t bearing = firstLeftBearing(world(), car);
        eraseWheelsOfBearing(world(), bearing);
        capture("0743-midget-exposed-front-spindle.png",
                "ACTUAL SERVICE VIEW | Wheel removed / visible steering knuckle and spindle",
                carCamera(Vec3{-1.8, 0.55, -1.8}, Vec3{-0.53, 0.3, -1.016}, 42.0f), false);

        // The bearing goes in a second step, because the first picture needs it in place with the
        // bare spindle. An id of 0 means none was found, and nothing is erased.
        if (bearing != 0) {
            std::erase_if(world().parts, [bearing](const Part& part) { return part.id == bearing; });
        }
        PlacementPreview preview;
        preview.active = true;
        preview.allowed = true;
        preview.part.kind = kindValue(PartKind::Bearing);
        preview.part.assemblyId = car;
        // The previewed bearing floats beside the car, away from the vacant mount, so the guide
        // and the empty place can be told apart.
        preview.part.position = Vec3{-1.5, 0.6, 0.0};
        preview.part.size = Vec3{0.12, 0.08, 0.12};
        SceneFrameExtras extras;
        // The extras hold a pointer, so the preview has to stay alive until the frames have been
        // drawn.
        extras.preview = &preview;
        SceneFrameSettings guide;
        guide.shadows = 2;
        drawSceneFrames(app, 3, carCamera(Vec3{-1.8, 0.65, -1.8}, Vec3{-0.53, 0.26, -1.016}, 43.0f), guide, extras);
        captureScene(report, directory, "0743-midget-vacant-bearing-guide.png",
                     CaptureRule{CaptureRecording::FixedSentence,
                                 "Vacant bearing guide and its actual frame support capture exports",
                                 CaptureCounting::Always});

        capture("0743-midget-rear-filler.png",
                "ACTUAL REAR SERVICE VIEW | Fuel cap faces out / hose returns toward tank",
                carCamera(Vec3{0.7, 0.9, 2.9}, Vec3{0.0, 0.51, 1.7}, 38.0f), false);

        // Brings the wheel and the bearing back, so the walking scene has a complete car behind
        // it.
        app.world = scratch;
        world().timeOfDay = 12.0f;
        remoteWalking();
        app.world = scratch;
        closeLog();
    }

    void remoteWalking()
    {
        Vec3 point = carPoint(Vec3{-2.0, 0.0, 0.0});
        // The car's attitude has shifted the height of the offset point, so it is replaced by the
        // ground height there and the walker's feet meet the terrain.
        point.y = world().groundHeight(point.x, point.z);
        const WorldCamera camera = carCamera(Vec3{-4.0, 1.4, 3.0}, Vec3{-2.0, 0.8, 0.0}, 46.0f);
        SceneFrameSettings walking;
        walking.shadows = 0;
        std::vector<RemoteActor> remotes(1);
        remotes[0].characterId = 123;
        remotes[0].position = point;
        SceneFrameExtras extras;
        extras.remotes = &remotes;
        int32_t base = 0;
        for (int k = 0; k <= 12; ++k) {
            // Each frame has a stride phase of its own, from 0 to 2.04 in steps of 0.17, so no
            // frame can reuse the pose of the one before.
            remotes[0].state.stridePhase = 0.17f * static_cast<float>(k);
            drawSceneFrame(app, camera, walking, extras);
            if (k == 0) {
                // Taken after the first frame, which has to build the actor in any case. The 12
                // frames that follow must each add one rebuild, so a count of 1 here has to end at
                // 13; skinning every other frame would fall short.
                base = app.renderer.remoteActorRebuildCount(123);
            }
        }
        expect(report, app.renderer.remoteActorRebuildCount(123) == base + 12,
               "Nearby remote walking skins every submitted rendered frame instead of holding alternating poses at "
               "30 Hz");
        captureScene(report, directory, "0743-remote-walking.png",
                     CaptureRule{CaptureRecording::FixedSentence, "Actual nearby remote walking capture exports",
                                 CaptureCounting::Always});
    }
};

}  // namespace

// Tries a grid of 16 x 16 spots, 32 apart, with x and z both from 3744 to 4224, and keeps the one
// whose ground varies least in height under a car-sized patch. The comparison is strict, so of two
// equal spots the earlier one wins and the same terrain gives the same site on each run.
SiteChoice immersionSite(const GroundSampler& ground)
{
    SiteChoice best;
    for (int i = -8; i <= 7; ++i) {
        const double x = 4000.0 + 32.0 * i;
        for (int j = 0; j <= 15; ++j) {
            const double z = 3744.0 + 32.0 * j;
            double low = 0.0;
            double high = 0.0;
            bool first = true;
            // Nine samples over an area 1.6 wide and 3.8 long, about the footprint of the car.
            for (const double dx : {-0.8, 0.0, 0.8}) {
                for (const double dz : {-1.9, 0.0, 1.9}) {
                    const double h = ground(x + dx, z + dz);
                    // The first sample sets both bounds. Starting from the zeros instead would
                    // count the height above 0 as spread on high ground.
                    low = first ? h : std::min(low, h);
                    high = first ? h : std::max(high, h);
                    first = false;
                }
            }
            const double spread = high - low;
            if (spread < best.spread) {
                best = SiteChoice{x, z, spread};
            }
        }
    }
    return best;
}

// Averages the steering of the bearings linked to this wheel and scales it to a rim angle in
// radians. A missing part or no usable bearing gives 0, the same as a centred wheel, so a caller
// must also test that the angle changes.
float immersionWheelAngle(const World& world, int32_t steeringPartId)
{
    const Part* steering = world.findPart(steeringPartId);
    if (steering == nullptr) {
        return 0.0f;
    }
    double sum = 0.0;
    int count = 0;
    for (const MechanicalLink& link : world.mechanicalLinks) {
        if (link.type != mechanicalSteeringLink || link.fromPartId != steeringPartId) {
            continue;
        }
        const Part* bearing = world.findPart(link.toPartId);
        // Left out are bearings in another mode, worn out to a condition of 0, or on another
        // vehicle. Writing the condition test as a negation rejects a NaN as well.
        if (bearing == nullptr || bearing->kind != kindValue(PartKind::Bearing) || bearing->bearingMode != 1 ||
            !(bearing->condition > 0.0f) || bearing->assemblyId != steering->assemblyId ||
            bearing->onJeep != steering->onJeep) {
            continue;
        }
        const double reading = static_cast<double>(bearing->turnAngle) / static_cast<double>(bearing->steerRatio);
        // A reversed bearing turns the other way for the same input, so its sign is flipped before
        // averaging. Readings of 0.5 and a reversed -0.5 average to 0.5 instead of cancelling out.
        sum += bearing->steerReversed ? -reading : reading;
        ++count;
    }
    if (count == 0) {
        return 0.0f;
    }
    // The factor is 110 degrees in radians, so the rim turns at most that far either way. An
    // average of 0.5 gives about 0.96 rad, and anything beyond 1 is held at full lock.
    return static_cast<float>(std::clamp(sum / count, -1.0, 1.0) * 1.9198622);
}

// Bit 0 is the tail lamps, bit 8 the brake and bit 16 the reverse lamps; other bits are ignored. A
// state of 1 passes, while 257 (tail and brake) does not.
bool lampsTailOnly(uint32_t state)
{
    return (state & 1u) != 0 && (state & (1u << 8)) == 0 && (state & (1u << 16)) == 0;
}

// The tail bit must stay lit while the brake joins it, so 257 passes and 256 alone fails.
bool lampsBrake(uint32_t state)
{
    return (state & 1u) != 0 && (state & (1u << 8)) != 0 && (state & (1u << 16)) == 0;
}

// Needs tail and reverse without the brake, so 65537 passes. The caller has to release the brake
// first.
bool lampsReverse(uint32_t state)
{
    return (state & 1u) != 0 && (state & (1u << 16)) != 0 && (state & (1u << 8)) == 0;
}

// Tests the same three bits, so a state with only other bits set still counts as dark.
bool lampsDark(uint32_t state)
{
    return (state & (1u | 1u << 8 | 1u << 16)) == 0;
}

// An even swing moves 0.125 per eighth, so asking for more than 0.05 leaves room for easing at the
// ends and still catches a part that sticks. Opening from 0.25 to 0.31 passes, to 0.29 fails.
bool motionStepMoved(float previous, float now, bool opening)
{
    return opening ? now > previous + 0.05f : now < previous - 0.05f;
}

// Within 0.001 of the end counts as there: 0.9995 is open, 0.998 is not.
bool motionEndReached(float fraction, bool opening)
{
    return std::fabs(fraction - (opening ? 1.0f : 0.0f)) < 0.001f;
}

// Two digits keep the files in frame order when sorted by name: frame 7 of the door gives
// 0742-motion-door-07.png.
std::string motionFrameFileName(const std::string& sequence, int frame)
{
    return sequence + "-" + (frame < 10 ? "0" : "") + std::to_string(frame) + ".png";
}

std::string motionLogRow(const std::string& sequence, int frame, float fraction, double seconds)
{
    std::ostringstream row;
    row << sequence << ',' << frame << ',' << fraction << ',' << seconds << '\n';
    return row.str();
}

// Three decimals give the caption a steady width, so a fraction of 0.5 reads 0.500. snprintf cuts
// off at the buffer's size, which is ample for values from 0 to 1.
std::string motionCaption(const std::string& sequence, float fraction)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(fraction));
    return "ACTUAL CONTINUOUS MOTION | " + sequence + " / physical fraction " + text;
}

// The left side has x below 0 in the car's frame. The first match in part order wins, and 0 means
// there is none, which both users in serviceViews allow for.
int32_t firstLeftBearing(const World& world, int32_t carId)
{
    for (const Part& part : world.parts) {
        if (part.assemblyId == carId && part.kind == kindValue(PartKind::Bearing) && part.position.x < 0.0) {
            return part.id;
        }
    }
    return 0;
}

void eraseWheelsOfBearing(World& world, int32_t bearingId)
{
    // Without this return, id 0 would match each wheel whose parent id is 0.
    if (bearingId == 0) {
        return;
    }
    std::erase_if(world.parts, [bearingId](const Part& part) {
        return part.parentPartId == bearingId &&
               (part.kind == kindValue(PartKind::Wheel) || part.kind == kindValue(PartKind::SpokedRoadWheel));
    });
}

bool runVehicleImmersionCheck(App& app, std::ostream& stream, const fs::path& reportDirectory,
                              const ImmersionHooks& hooks)
{
    FixtureReport report{stream};
    // Taken before the run exists, while the App and the window are still untouched.
    const SavedState saved(app);
    ImmersionRun run(app, report, reportDirectory, hooks);
    runGuarded(report, stops::vehicleImmersion, [&run] { run.run(); });
    // Closing, restoring and the summary stand after the guarded call, so they also happen when a
    // required check has stopped the run.
    run.closeLog();
    saved.restore(app);
    writeSummary(report, SummaryForm::ActualCaptures, "Vehicle immersion App");
    return report.failures == 0;
}

}  // namespace korvale
