/*
 * Checks what the App sends to the pad's two motors by changing one piece of App or World state,
 * running a rumble frame and reading back what the recorder received. Each frame also becomes a
 * CSV row, so the table shows the frames between the checks too. The rows of a pass share state
 * and depend on their order: impact sequence numbers climb from 1 to 3, and the engine is left
 * idling so that later silence means something. Preconditions go through require, observations
 * through expect. The caller's state is copied before the recorder is installed and put back after
 * it is removed.
 */
#include "selftest/smoke/vehicle_feedback_check.h"

// Two passes, the built-in jeep then a factory roadster. Each seats the player in the
// driver seat of a running engine and walks the rumble through the frames a player can
// reach: engine speeds, an impact and its decay, another vehicle's impact, every state
// that must silence both motors and back, a pad switch, then the passenger seat. The
// recorder stands in for the device backend; the controller ends the run with none.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "app/core/app.h"
#include "save/save_text_writer.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/rumble_recorder.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/seats.h"

namespace korvale {

namespace {

// The App state the check changes and puts back.
struct SavedAppState {
    // A full copy, so putting it back also removes the staged vehicles and their crash events.
    World world;
    App::Screen screen;
    bool worldOpen;
    bool chatOpen;
    bool buildMode;
    bool connectionMode;
    bool running;
    int32_t heldAssembly;
    int32_t activePad;

    // A field added to this struct needs a line here and another in restore. The rumble rules and
    // backend are not kept; the end of the check resets them instead.
    explicit SavedAppState(const App& app)
        : world(app.world), screen(app.screen), worldOpen(app.worldOpen), chatOpen(app.chatOpen),
          buildMode(app.buildMode), connectionMode(app.connectionMode), running(app.running),
          heldAssembly(app.heldAssembly), activePad(app.activePad)
    {
    }

    void restore(App& app) const
    {
        app.world = world;
        app.screen = screen;
        app.worldOpen = worldOpen;
        app.chatOpen = chatOpen;
        app.buildMode = buildMode;
        app.connectionMode = connectionMode;
        app.running = running;
        app.heldAssembly = heldAssembly;
        app.activePad = activePad;
    }
};

bool near(float value, float expected)
{
    // Far finer than the 0.04 between the engine levels compared here, so neighbouring levels
    // cannot be confused. A NaN compares false and fails the check.
    return std::fabs(value - expected) < 0.00001f;
}

bool silent(const RumbleRecorder& recorder)
{
    // Exactly zero, not merely near it: an output of 0.000001 would pass as near zero but still
    // leaves a motor commanded.
    return recorder.low == 0.0f && recorder.high == 0.0f;
}

void appendImpact(World& world, uint64_t sequence, int32_t vehicleId)
{
    // Events are appended and not removed during a pass, so old ones are still in the list on
    // later rows. A new impact therefore needs a higher sequence number than those before it. The
    // last two values are the same for each caller, which leaves sequence and vehicle as the only
    // differences.
    world.crashEvents.push_back(CrashEvent{sequence, vehicleId, 0.0f, 28.0f});
}

// One pass over one vehicle. The vehicle and seat ids mean nothing until stageVehicle has run, so
// staging comes before seating, and seating before the first row. The object keeps references
// only, so the App, report, CSV and recorder must outlive it.
class FeedbackPass {
public:
    FeedbackPass(App& app, FixtureReport& report, std::ostream& csv, RumbleRecorder& recorder, bool midget)
        : app(app), report(report), csv(csv), recorder(recorder), midget(midget)
    {
    }

    void run()
    {
        // The second pass starts again at sequence 1 after the first ended at 3, so the rules are
        // replaced and the output stopped before anything is staged; no impact memory carries
        // over.
        app.rumbleRules = RumbleRules{};
        app.rumble.stop();
        stageWorld();
        stageVehicle();
        seatPlayer(driverSeat, true);
        VehicleControls* controls = app.world.vehicleControls(vehicleId);
        require(report, controls != nullptr, "Feedback reads the occupied body's production engine state");
        // The engine is set running by hand at 750 rpm, the idle speed that the 0.02 expectations
        // below rest on.
        controls->engineState = EngineState::Running;
        controls->rpm = 750.0f;
        drivingRows();
        silencingRows();
        switchRow();
        passengerRows();
    }

private:
    App& app;
    FixtureReport& report;
    std::ostream& csv;
    RumbleRecorder& recorder;
    // Selects the roadster instead of the jeep, and is handed on with each CSV row.
    bool midget;
    int32_t vehicleId = 0;
    int32_t driverSeat = 0;
    int32_t passengerSeat = -1;

    // By default no time passes in a row, so a check sees the effect of the state change alone.
    // The two rows that test decay pass a dt of their own.
    void row(const std::string& caseText, bool focused = true, float dt = 0.0f)
    {
        writeRumbleRow(app, csv, midget, recorder, caseText, focused, dt);
    }

    // Checked once after seating; a vehicle gone since then stops the pass.
    VehicleControls& controls()
    {
        // Looked up afresh on each call instead of kept as a pointer, so a row cannot write
        // through one that the World has since made stale.
        VehicleControls* found = app.world.vehicleControls(vehicleId);
        if (found == nullptr) {
            throw std::runtime_error("Feedback reads the occupied body's production engine state");
        }
        return *found;
    }

    void stageWorld()
    {
        app.world = World{};
        World& world = app.world;
        world.campEnabled = false;
        world.initialStockAdded = true;
        world.campLampAdded = true;
        world.campPosition = Vec3{10000.0, 10000.0, 10000.0};
        world.hungerEnabled = false;
        world.thirstEnabled = false;
        // These are the states that silencingRows flips one at a time. Each must start at its
        // playing value, or one left over from the caller would silence the motors and spoil the
        // rows that expect output.
        app.running = true;
        app.worldOpen = true;
        app.screen = App::Screen::Playing;
        app.connectionMode = false;
        app.buildMode = false;
        app.chatOpen = false;
        app.heldAssembly = 0;
        app.activePad = 0;
        recorder.connected = true;
    }

    void stageVehicle()
    {
        World& world = app.world;
        if (!midget) {
            world.jeepPresent = true;
            world.jeepComponentMask = maxJeepComponentMask;
            world.ensureVehicleFuelTank(0, true);
            world.ensureVehicleServiceParts(0);
            // The jeep is vehicle 0 and its seats are not parts: seat 0 stands for the driver's
            // and -1 for the passenger's. The roadster uses real part ids instead.
            vehicleId = 0;
            driverSeat = 0;
            passengerSeat = -1;
            return;
        }
        // Takes the jeep out of the second pass, so the roadster is the vehicle that can be
        // occupied.
        world.jeepPresent = false;
        vehicleId = world.spawnRoadster(0.0f, 100.0f, Vec3{0.0, 0.1, 0.0});
        require(report, vehicleId > 0, "Feedback fixture creates an actual factory Midget");
        driverSeat = 0;
        passengerSeat = 0;
        // The first driver seat found is kept, because later ones no longer meet the == 0 test.
        // The passenger seat has no such test, so the last match wins: with matching parts 12 and
        // 15, 15 is used.
        for (const Part& part : world.parts) {
            if (part.assemblyId != vehicleId) {
                continue;
            }
            const auto kind = static_cast<PartKind>(part.kind);
            if (kind == PartKind::DriverSeat && driverSeat == 0) {
                driverSeat = part.id;
            }
            if (kind == PartKind::PassengerSeat || kind == PartKind::DiningChair || kind == PartKind::BusBench) {
                passengerSeat = part.id;
            }
        }
    }

    void seatPlayer(int32_t seatPart, bool driver)
    {
        World& world = app.world;
        const SeatPose pose = world.seatPose(vehicleId, seatPart, 0);
        // The player is put at the seat before asking for it, so distance should not be what
        // refuses the request.
        world.playerPosition = pose.seatPosition;
        std::string message;
        // Goes through the World's own seat call instead of setting flags; both flags are then
        // checked, so sitting in two seats at once fails as well.
        const bool taken = world.takeSeat(vehicleId, seatPart, message, -1);
        if (driver) {
            require(report, taken && world.inDriverSeat && !world.inPassengerSeat,
                    "Feedback fixture occupies the actual driver seat");
        } else {
            require(report, taken && world.inPassengerSeat && !world.inDriverSeat,
                    "Feedback fixture enters the actual passenger seat");
        }
    }

    void drivingRows()
    {
        row("idle");
        expect(report, recorder.controller == 0 && near(recorder.low, 0.02f) && recorder.high == 0.0f,
               "Actual App driver emits two percent idle rumble only to its selected pad");
        // The bed is expected to grow in a straight line: 750 rpm gives 0.02, 2650 is 1900 higher
        // and gives 0.06, and 4550 is another 1900 higher and gives 0.10. The high motor stays at
        // 0, as it is left for impacts.
        controls().rpm = 2650.0f;
        row("mid_rpm");
        expect(report, near(recorder.low, 0.06f) && recorder.high == 0.0f,
               "Actual App running RPM continuously scales the engine bed");
        controls().rpm = 4550.0f;
        row("high_rpm");
        expect(report, near(recorder.low, 0.10f), "Actual App full authored RPM reaches ten percent engine rumble");
        // The engine stays off through the impact rows, so what the motors do there comes from
        // impacts and not from the engine bed.
        controls().engineState = EngineState::Off;
        row("engine_off");
        expect(report, silent(recorder), "Stopping the actual engine immediately silences its rumble");
        appendImpact(app.world, 1, vehicleId);
        row("severe_contact");
        expect(report, recorder.low == 1.0f && recorder.high == 1.0f,
               "A fresh authoritative body impact reaches both motors at full intensity");
        std::string message;
        // Taken after the impact and before the next frame, so a rumble frame that wrote anything
        // saved back into the World would show as a difference.
        const std::string saved = serializeWorld(app.world, message);
        // The impact with sequence 1 is still in the list, but it is no longer new: after 0.1 s
        // the output must have dropped below 1.0 without reaching 0. Starting over at full
        // strength would fail.
        row("same_snapshot", true, 0.1f);
        expect(report, recorder.low > 0.0f && recorder.low < 1.0f && serializeWorld(app.world, message) == saved,
               "Repeated impact snapshots decay and presentation never changes health or saved state");
        row("release", true, 1.0f);
        expect(report, silent(recorder), "Impact output fully releases without needing another snapshot");
        // An id that belongs to no vehicle staged here. With the engine off, the right answer is
        // complete silence.
        appendImpact(app.world, 2, vehicleId + 999);
        row("other_body");
        expect(report, silent(recorder), "Another body's impact is not fed to this controller");
        // Back to idle for silencingRows: with the engine off, its checks would pass without
        // testing anything.
        controls().engineState = EngineState::Running;
        controls().rpm = 750.0f;
        row("idle_again");
    }

    // One state that must silence both motors, then the state undone.
    void silenced(const char* sentence, const std::function<void()>& enter, const std::function<void()>& leave,
                  const char* resumeCase = "resume", bool focused = true)
    {
        enter();
        // The sentence serves as both the CSV case and the check's text. The row after leave is
        // recorded without a check, so a state that fails to resume shows in the table and not in
        // the failure count.
        row(sentence, focused);
        expect(report, silent(recorder), sentence);
        leave();
        row(resumeCase);
    }

    void silencingRows()
    {
        silenced("Pause stops both motors", [&] { app.screen = App::Screen::Pause; },
                 [&] { app.screen = App::Screen::Playing; });
        silenced("Inventory stops both motors", [&] { app.screen = App::Screen::Inventory; },
                 [&] { app.screen = App::Screen::Playing; });
        silenced("Chat stops both motors", [&] { app.chatOpen = true; }, [&] { app.chatOpen = false; });
        // Focus is not App state but an argument of the frame, so there is nothing to enter or
        // leave and false is passed down to the row instead.
        silenced("Focus loss stops both motors", [] {}, [] {}, "focus_regained", false);
        silenced("Placement mode stops both motors", [&] { app.buildMode = true; }, [&] { app.buildMode = false; });
        silenced("Wiring mode stops both motors", [&] { app.connectionMode = true; },
                 [&] { app.connectionMode = false; });
        // The jeep is held as build 1 while edited.
        silenced("Assembly editing stops both motors", [&] { app.heldAssembly = midget ? vehicleId : 1; },
                 [&] { app.heldAssembly = 0; });
        silenced("Leaving the world stops both motors", [&] { app.worldOpen = false; },
                 [&] { app.worldOpen = true; });
        silenced("A dead actor cannot retain controller rumble", [&] { app.world.health = 0.0f; },
                 [&] { app.world.health = 100.0f; });
        silenced("Quitting stops both motors", [&] { app.running = false; }, [&] { app.running = true; });
        // The connection belongs to the recorder, which answers in place of the device, so it is
        // switched there and not in the App.
        silenced("A disconnected controller stops both motors", [&] { recorder.connected = false; },
                 [&] { recorder.connected = true; }, "reconnected");
    }

    void switchRow()
    {
        // The count has been growing since the recorder was installed, so only an increase across
        // this one frame shows that the old pad was released.
        const int32_t releasesBefore = recorder.releases;
        app.activePad = 1;
        row("controller_switch");
        expect(report, recorder.controller == 1 && recorder.releases > releasesBefore && near(recorder.low, 0.02f),
               "Switching pads stops the old output before sending the engine bed to the new pad");
    }

    void passengerRows()
    {
        std::string message;
        require(report, app.world.leaveSeat(message), "Feedback fixture leaves the driver seat through the ordinary API");
        row("On-foot play clears the old seat's rumble");
        expect(report, silent(recorder), "On-foot play clears the old seat's rumble");
        // Impacts 1 and 2 are still in the list when the new seat is taken. The next row must show
        // the plain 0.02 bed, which proves that sitting down does not replay them.
        seatPlayer(passengerSeat, false);
        row("passenger_idle");
        expect(report, near(recorder.low, 0.02f) && recorder.high == 0.0f,
               "Passengers also receive the occupied vehicle's running-engine bed without replaying old crashes");
        appendImpact(app.world, 3, vehicleId);
        row("passenger_impact");
        expect(report, recorder.low == 1.0f && recorder.high == 1.0f,
               "A fresh occupied-body impact also reaches a passenger's controller");
        app.rumbleRules = RumbleRules{};
        app.rumble.stop();
        // No frame runs between stop and this check. The last output was full strength on both
        // motors, so the zeros must come from stop itself.
        expect(report, silent(recorder), "Journey/reset cleanup stops output immediately");
    }
};

}  // namespace

bool runVehicleFeedbackCheck(App& app, std::ostream& reportStream, const std::filesystem::path& reportDirectory)
{
    FixtureReport report{reportStream};
    const std::filesystem::path csvPath = reportDirectory / "rumble-output.csv";
    std::ofstream csv(csvPath, std::ios::out | std::ios::trunc);
    // Tried before the App is touched, so this early return has nothing to undo. The directory is
    // not created here and must exist.
    if (!csv.is_open()) {
        std::fprintf(stderr, "Could not write %s.\n", csvPath.c_str());
        return false;
    }
    csv << "vehicle,case,controller,low_motor,high_motor\n";
    const SavedAppState saved(app);
    RumbleRecorder recorder;
    installRumbleRecorder(app, recorder);
    // The cleanup stands after the guarded block and not inside it, so that it does not depend on
    // the passes reaching their end.
    runGuarded(report, stops::vehicleFeedback, [&] {
        require(report, !app.online, "Feedback diagnostic uses an isolated offline fixture");
        FeedbackPass(app, report, csv, recorder, false).run();
        FeedbackPass(app, report, csv, recorder, true).run();
    });
    app.rumbleRules = RumbleRules{};
    // Stop comes first, while the recorder can still receive it. The backend is then removed
    // because the recorder is a local, and the App must not go on calling it after this function
    // returns.
    app.rumble.stop();
    app.rumble.replaceBackend(nullptr, nullptr, nullptr, nullptr);
    saved.restore(app);
    writeSummary(report, SummaryForm::Semicolon, "Vehicle feedback App", "; physical output not actuated");
    csv.close();
    // Buffered rows may reach the disk only on close, so a full disk can first show here; testing
    // the stream earlier would miss it.
    if (csv.fail()) {
        std::fprintf(stderr, "Could not finish writing %s.\n", csvPath.c_str());
        return false;
    }
    return report.failures == 0;
}

}  // namespace korvale
