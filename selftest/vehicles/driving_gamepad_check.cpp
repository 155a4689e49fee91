/*
 * Feeds synthetic gamepad samples to the jeep and to a factory roadster and requires that they
 * reach engine, brakes and steering as a player's stick and buttons would. Each vehicle first has
 * an offline pass, in which copies of the World are taken and put back so that steering, HUD and
 * suppression steps start from known states. Each then has a network pass, in which a server and
 * the App's client are stepped by turns and the outcome is read from the server's World as well as
 * the App's. The run works directly on the App, so its state is saved before and, after the client
 * has been let go, restored.
 */
#include "selftest/vehicles/driving_gamepad_check.h"

// Offline, per vehicle: seat the driver, feed synthetic pad samples through the App's
// own mapping, measure the steering after physics runs, capture the seated HUD, then
// every state that must ignore the pad. Online, per vehicle: a server on loopback in
// this process holds a checkpoint with one character, the App's own client joins it,
// takes the driver seat through the normal command and sends the pad's input. Any
// failed requirement stops the fixture; the App is put back on every path.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/interaction/commands.h"
#include "gfx/image.h"
#include "gfx/input.h"
#include "gfx/window.h"
#include "net/protocol/random_hex.h"
#include "net/server/checkpoint_files.h"
#include "net/server/game_server.h"
#include "render/models/driver_controls_pose.h"
#include "render/renderer/renderer_reports.h"
#include "save/save_text_writer.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/seats.h"
#include "world/world.h"

namespace korvale {

namespace {

namespace fs = std::filesystem;

// Turns step counts into time: 120 steps are one second, 240 are two and 360 are three.
constexpr float physicsStep = 1.0f / 120.0f;
// pump() makes 90 of these steps, which is 1.5 simulated seconds.
constexpr float pumpStep = 1.0f / 60.0f;
constexpr const char* characterName = "Controller driver";

// The App state the check changes and puts back.
struct SavedState {
    World world;
    App::Screen screen;
    Options options;
    bool worldOpen;
    bool buildMode;
    bool online;
    bool chatOpen;
    bool connectionMode;
    int32_t heldAssembly;
    int32_t activePad;
    GamepadStates padStates;
    bool hudHidden;
    float thirdPersonDistance;
    int width;
    int height;

    // Must be built before the run changes anything. The width and height come from the window,
    // not from the App.
    explicit SavedState(const App& app)
        : world(app.world), screen(app.screen), options(app.options), worldOpen(app.worldOpen),
          buildMode(app.buildMode), online(app.online), chatOpen(app.chatOpen), connectionMode(app.connectionMode),
          heldAssembly(app.heldAssembly), activePad(app.activePad), padStates(app.padStates),
          hudHidden(app.hudHidden), thirdPersonDistance(app.thirdPersonDistance), width(GetScreenWidth()),
          height(GetScreenHeight())
    {
    }

    // Puts back the online flag but no connection; run() requires at its start that there is none.
    void restore(App& app) const
    {
        app.world = world;
        app.screen = screen;
        app.options = options;
        app.worldOpen = worldOpen;
        app.buildMode = buildMode;
        app.online = online;
        app.chatOpen = chatOpen;
        app.connectionMode = connectionMode;
        app.heldAssembly = heldAssembly;
        app.activePad = activePad;
        app.padStates = padStates;
        app.hudHidden = hudHidden;
        app.thirdPersonDistance = thirdPersonDistance;
        SetWindowSize(width, height);
    }
};

// A sample counts only with available set, as the disconnect step of suppressionChecks shows.
// Negative y is the stick pushed forward: y = -0.6 gives positive drive and y = 0.6 gives reverse.
GamepadState stick(float x, float y)
{
    GamepadState pad;
    pad.available = true;
    pad.stickX = x;
    pad.stickY = y;
    return pad;
}

// Lets requireSuppressed notice any change that the save text records, not just the engine and the
// brake.
std::string saveText(const World& world)
{
    std::string message;
    return serializeWorld(world, message);
}

// Both bounds are excluded, so with 0.1 and 0.9 neither a lost axis (0) nor one rounded to a full
// press (1) passes.
bool between(float value, float low, float high)
{
    return value > low && value < high;
}

// Runs the passes and shares the staged vehicle's seat, the current sample and the identity token
// between them. It holds only references to the App, report, stream and directory, so these must
// outlive it.
class DrivingRun {
public:
    DrivingRun(App& app, FixtureReport& report, std::ostream& csv, const fs::path& directory)
        : app(app), report(report), csv(csv), directory(directory)
    {
    }

    void run()
    {
        // Comes first because the passes take over the App's client, its online flag and its
        // World, which would disturb a session in progress.
        require(report, !app.client.isConnected() && !app.client.isConnecting() && !app.online,
                "Controller diagnostic begins without an existing user connection");
        describeLivePads();
        offlinePass(false);
        offlinePass(true);
        // Made once and used for both network passes, in the checkpoint as well as in the join.
        identityToken = net::randomHexNonce();
        networkPass(false);
        networkPass(true);
    }

    // The client the network pass joined, let go of on every path.
    void disconnect()
    {
        // The flag makes a second call leave the client alone: networkPass calls this at its end
        // and runDrivingGamepadCheck calls it again.
        if (connected) {
            app.client.disconnect();
            connected = false;
        }
        app.online = false;
    }

private:
    App& app;
    FixtureReport& report;
    std::ostream& csv;
    const fs::path& directory;
    // What requireSuppressed feeds; suppressionChecks sets it and changes only its availability
    // between steps.
    GamepadState sample;
    // Part id of the roadster's driver seat; it stays 0 for the jeep. seatDriver sets it and
    // networkPass reads it.
    int32_t driverSeat = 0;
    bool connected = false;
    std::string identityToken;

    // Starts from empty values, so whatever comes back is due to the pad alone. A press of X or Y
    // shows not in the result but in the World, or online as a queued command.
    DrivingValues feed(const GamepadState& pad, bool focused = true)
    {
        return app.applyGamepadDriving(DrivingValues{}, pad, focused);
    }

    // Throws instead of returning null, so the checks can read fields directly. It is called
    // afresh for each reading, because assigning a World or taking a snapshot can replace the
    // record.
    VehicleControls& controls(int32_t vehicleId)
    {
        VehicleControls* found = app.world.vehicleControls(vehicleId);
        if (found == nullptr) {
            throw std::runtime_error("Controller fixture lost its vehicle");
        }
        return *found;
    }

    // Information only: no requirement depends on a connected pad, so a machine without one can
    // still pass.
    void describeLivePads()
    {
        int listed = 0;
        for (int pad = 0; pad < 4; ++pad) {
            if (!IsGamepadAvailable(pad)) {
                continue;
            }
            const char* name = GetGamepadName(pad);
            report.report << "Live gamepad index=" << pad << " name=" << (name != nullptr && *name ? name : "unreported")
                          << " axes=" << GetGamepadAxisCount(pad) << " left_x=" << GetGamepadAxisMovement(pad, 0)
                          << " left_y=" << GetGamepadAxisMovement(pad, 1) << '\n';
            ++listed;
        }
        const GamepadState polled = app.pollGamepads();
        report.report << "Live adapter available=" << listed << " selected=" << app.activePad
                      << " sample_connected=" << (polled.available ? 1 : 0) << " sample_left_x=" << polled.stickX
                      << " sample_left_y=" << polled.stickY
                      << "; read-only polling, physical controls not actuated\n";
    }

    // Stages a fresh World with the player in the driver seat and returns the vehicle id: 0 for
    // the jeep, a positive build id for the roadster. The App states that suppressionChecks later
    // uses to block the pad, such as menus, chat and a held build, are all cleared here, or
    // mappingChecks would get no input.
    int32_t seatDriver(bool midget)
    {
        app.world = campFreeWorld();
        World& world = app.world;
        app.worldOpen = true;
        app.online = false;
        app.screen = App::Screen::Playing;
        app.buildMode = false;
        app.connectionMode = false;
        app.chatOpen = false;
        app.heldAssembly = 0;

        int32_t vehicleId = 0;
        driverSeat = 0;
        if (!midget) {
            world.jeepPresent = true;
            world.jeepPosition = Vec3{0.0, 0.0, 0.0};
            // The jeep is given its components, a tank and service parts because mappingChecks
            // starts its engine for real and expects it to run.
            world.jeepComponentMask = maxJeepComponentMask;
            world.ensureVehicleFuelTank(0, true);
            world.ensureVehicleServiceParts(0);
        } else {
            world.jeepPresent = false;
            vehicleId = world.spawnRoadster(0.0f, 100.0f, Vec3{0.0, 0.1, 0.0});
            require(report, vehicleId > 0, "Controller fixture creates the actual factory Midget");
            for (const Part& part : world.parts) {
                if (part.assemblyId == vehicleId && part.kind == static_cast<int32_t>(PartKind::DriverSeat)) {
                    driverSeat = part.id;
                }
            }
            require(report, driverSeat > 0, "Controller fixture finds the actual Midget driver seat");
        }
        // The player is put at the seat first, so that distance is no reason for takeSeat to
        // refuse.
        world.playerPosition = world.seatPose(vehicleId, driverSeat, 0).seatPosition;
        std::string message;
        require(report, world.takeSeat(vehicleId, driverSeat, message, -1),
                "Controller fixture enters through the ordinary occupancy API");
        require(report, world.inDriverSeat && !world.inPassengerSeat,
                "The occupied fixture is an actual driver, not a passenger");
        return vehicleId;
    }

    // Tries stick, ignition, throttle and parking brake in turn, each on the state the one before
    // has left. It ends with the engine started and the parking brake switched over, and
    // offlinePass goes on from there.
    void mappingChecks(int32_t vehicleId)
    {
        // Both axes are deflected at once, so an axis that is dropped or turned into a full press
        // is caught.
        DrivingValues input = feed(stick(0.45f, -0.6f));
        require(report, between(input.forward, 0.1f, 0.9f) && between(input.steer, 0.1f, 0.9f),
                "App preserves simultaneous partial throttle and steering instead of converting the stick to digital "
                "buttons");
        input = feed(stick(0.45f, 0.6f));
        require(report, between(input.forward, -0.9f, -0.1f), "Pulling the left stick back supplies variable reverse drive");

        // An ignition action cranks the engine; it catches a moment later.
        const uint32_t startsBefore = controls(vehicleId).startAttempts;
        GamepadState press = stick(0.0f, 0.0f);
        press.xPressed = true;
        feed(press);
        require(report,
                controls(vehicleId).engineState == EngineState::Cranking &&
                    controls(vehicleId).startAttempts == startsBefore + 1,
                "X dispatch starts the real occupied engine through the existing ignition action");
        // xPressed marks the moment of the press, so a button that is merely held arrives with it
        // false. The attempt count must then stay as it was.
        feed(stick(0.0f, 0.0f));
        require(report,
                controls(vehicleId).engineState == EngineState::Cranking &&
                    controls(vehicleId).startAttempts == startsBefore + 1,
                "A held X without a new press cannot toggle or retry ignition each frame");

        input = feed(stick(0.45f, -0.6f));
        // One second of engine steps, in which cranking has to turn into running. The throttle
        // input stays the same throughout, so the engine's own value can be compared with it
        // closely.
        for (int i = 0; i < 120; ++i) {
            app.world.stepEngine(vehicleId, input.forward, physicsStep);
        }
        require(report,
                app.world.isEngineRunning(vehicleId) &&
                    std::fabs(controls(vehicleId).throttle - input.forward) < 0.0001f,
                "Partial App throttle reaches the running production engine without quantization");

        // The starting state is read, not assumed. The change count is needed as well, because
        // three toggles would end in the same state as one.
        const bool brakeBefore = app.world.isParkingBrakeSet(vehicleId);
        const uint32_t brakeChanges = app.world.parkingBrakeChangeCount(vehicleId);
        press = stick(0.0f, 0.0f);
        press.yPressed = true;
        feed(press);
        require(report,
                app.world.isParkingBrakeSet(vehicleId) != brakeBefore &&
                    app.world.parkingBrakeChangeCount(vehicleId) == brakeChanges + 1,
                "Y dispatch toggles the occupied body's persistent parking brake exactly once");
        feed(stick(0.0f, 0.0f));
        require(report, app.world.parkingBrakeChangeCount(vehicleId) == brakeChanges + 1,
                "Holding Y without a new press does not replay parking-brake events");
        GamepadState brake = stick(0.0f, 0.0f);
        brake.bHeld = true;
        require(report, feed(brake).brake, "B supplies the held service-brake input");
        require(report, !feed(stick(0.0f, 0.0f)).brake, "Releasing B immediately releases the service-brake input");
    }

    // One steering input held over the physics steps, B held; the angle afterwards.
    float steer(int32_t vehicleId, float x, int steps, DrivingValues* last = nullptr)
    {
        GamepadState pad = stick(x, 0.0f);
        pad.bHeld = true;
        // The pad is mapped once and the result held for all steps, so the angle depends only on
        // deflection, time and the starting state.
        const DrivingValues values = feed(pad);
        PlayerInput input;
        input.forward = values.forward;
        input.steer = values.steer;
        // The service brake travels in jumpHeld; pump() fills its frames in the same way.
        input.jumpHeld = values.brake;
        for (int i = 0; i < steps; ++i) {
            // Id 0 is the jeep, which has a step of its own. Other vehicles are stepped over
            // levelGroundHeight, which keeps slopes out of the steering measurement.
            if (vehicleId == 0) {
                app.world.stepJeep(input, physicsStep);
            } else {
                app.world.stepBuildVehicles(input, levelGroundHeight, true, vehicleId, physicsStep);
            }
        }
        if (last != nullptr) {
            *last = values;
        }
        return physicalSteeringAngle(app.world, vehicleId);
    }

    // The columns follow the heading written by runDrivingGamepadCheck. Throttle and angle are
    // read from the App's World as it stands, so the row must be written before that World is
    // replaced.
    void sampleRow(bool midget, const char* axis, const DrivingValues& values, int32_t vehicleId)
    {
        csv << (midget ? "midget" : "jeep") << ',' << axis << ',' << values.forward << ',' << values.steer << ','
            << controls(vehicleId).throttle << ',' << physicalSteeringAngle(app.world, vehicleId) << '\n';
    }

    // The fixture spawns its vehicles near height 0, whatever the terrain's height there. Before
    // drawing or serving them they are set 0.1 above the ground below. The World is a parameter
    // because networkPass lifts the vehicle in its authority copy, not in the App's World.
    void liftOntoTerrain(World& world, int32_t vehicleId)
    {
        if (vehicleId == 0) {
            world.jeepPosition.y = world.groundHeight(world.jeepPosition.x, world.jeepPosition.z) + 0.1;
        } else if (Assembly* assembly = world.findAssembly(vehicleId)) {
            assembly->position.y = world.groundHeight(assembly->position.x, assembly->position.z) + 0.1;
        }
    }

    void hudCapture(bool midget, int32_t vehicleId)
    {
        liftOntoTerrain(app.world, vehicleId);
        // The vehicle has just been moved, so the seated player is brought along before the view
        // is drawn.
        app.world.updateSeatedPlayer();
        app.world.playerYaw = 0.0f;
        app.world.playerPitch = -0.1f;
        app.thirdPersonDistance = 0.0f;
        app.activePad = 0;
        app.hudHidden = false;
        app.options.quality = 0;
        app.options.shadows = 0;
        SetWindowSize(1600, 900);
        bool settled = false;
        // Draws at least 10 and at most 240 frames with a short pause between them. A stream at
        // rest from frame 4 on is still captured only after frame 10; one that never rests fails
        // the requirement below.
        for (int drawn = 1; drawn <= 240 && !settled; ++drawn) {
            app.draw();
            const TerrainStreamStats stats = app.renderer.streamingStats();
            settled = drawn >= 10 && !stats.preparing && stats.pendingUploads == 0;
            if (!settled) {
                WaitTime(0.003);
            }
        }
        require(report, settled, "Actual controller HUD capture waits for the rendered terrain stream");
        const fs::path file = directory / (std::string(midget ? "midget" : "jeep") + "-driving-controller-hud.png");
        Image image = LoadImageFromScreen();
        const bool exported = ExportImage(image, file.c_str());
        // Released before the result is judged, since a failed requirement stops the fixture and
        // would skip this line.
        UnloadImage(image);
        require(report, exported, "Actual driver HUD and controller bindings export to a game capture");
        ++report.captures;
    }

    // Demands neutral values and an unchanged save text. The text is what exposes an ignition or
    // parking-brake action, which the returned values do not show.
    void requireSuppressed(const char* sentence, bool focused)
    {
        const std::string before = saveText(app.world);
        const DrivingValues input = feed(sample, focused);
        require(report,
                input.forward == 0.0f && input.steer == 0.0f && !input.brake && saveText(app.world) == before,
                sentence);
    }

    // The sample drives, steers, presses X and Y and holds B at once, so a blocking state has to
    // stop everything. The states are set one at a time and cleared before the next; one left on
    // would let the following checks pass for the wrong reason.
    void suppressionChecks(int32_t vehicleId, bool midget)
    {
        sample = stick(0.7f, -0.7f);
        sample.xPressed = true;
        sample.yPressed = true;
        sample.bHeld = true;
        const char* menus = "Menus suppress controller driving and engine/brake button actions";
        app.screen = App::Screen::Inventory;
        requireSuppressed(menus, true);
        app.screen = App::Screen::Pause;
        requireSuppressed(menus, true);
        app.screen = App::Screen::MainMenu;
        requireSuppressed(menus, true);
        app.screen = App::Screen::Playing;
        app.chatOpen = true;
        requireSuppressed("Chat suppresses all controller driving actions", true);
        app.chatOpen = false;
        requireSuppressed("An unfocused game suppresses controller driving and button actions", false);
        app.buildMode = true;
        requireSuppressed("Placement mode suppresses controller driving actions", true);
        app.buildMode = false;
        app.connectionMode = true;
        requireSuppressed("Wiring mode suppresses controller driving actions", true);
        app.connectionMode = false;
        // Any id but 0 means that a build is held. The jeep's own id is 0, so its pass uses 1.
        app.heldAssembly = midget ? vehicleId : 1;
        requireSuppressed("Assembly editing suppresses controller driving actions", true);
        app.heldAssembly = 0;
        app.worldOpen = false;
        requireSuppressed("A missing active world suppresses controller driving actions", true);
        app.worldOpen = true;
        // Stick and buttons stay set, so only the missing pad can account for neutral values.
        sample.available = false;
        requireSuppressed("Disconnecting immediately clears controller motion, held braking and edge actions", true);
        sample.available = true;

        std::string message;
        require(report, app.world.leaveSeat(message), "Controller fixture leaves the driver seat normally");
        requireSuppressed("On-foot controller samples do not walk, ignite or change the vehicle brake", true);
        // The jeep's passenger seat is asked for with -1, its driver seat with 0. For the roadster
        // a seat part is looked up below, and the last suitable one in the list is taken.
        int32_t passengerSeat = -1;
        if (midget) {
            for (const Part& part : app.world.parts) {
                const auto kind = static_cast<PartKind>(part.kind);
                if (part.assemblyId == vehicleId &&
                    (kind == PartKind::PassengerSeat || kind == PartKind::DiningChair || kind == PartKind::BusBench)) {
                    passengerSeat = part.id;
                }
            }
        }
        app.world.playerPosition = app.world.seatPose(vehicleId, passengerSeat, 0).seatPosition;
        const bool taken = app.world.takeSeat(vehicleId, passengerSeat, message, -1);
        require(report, taken && app.world.inPassengerSeat && !app.world.inDriverSeat,
                "Controller fixture occupies a real passenger seat");
        requireSuppressed("A passenger cannot use the controller to drive, ignite or change the body's brake", true);
    }

    // copyA holds the vehicle before any steering and copyB after the partial turn. Partial and
    // full deflection both start from the state in copyA and run for 240 steps, so their angles
    // can be compared. The HUD is drawn from copyB, with the steering turned, and the suppression
    // steps start again from copyA.
    void offlinePass(bool midget)
    {
        const int32_t vehicleId = seatDriver(midget);
        mappingChecks(vehicleId);

        const World copyA = app.world;
        DrivingValues values;
        const float partial = steer(vehicleId, 0.45f, 240, &values);
        const World copyB = app.world;
        sampleRow(midget, "partial", values, vehicleId);
        app.world = copyA;
        const float full = steer(vehicleId, 1.0f, 240, &values);
        sampleRow(midget, "full", values, vehicleId);
        // With a full angle of 0.50 the partial one must be above 0.01 and below 0.40.
        require(report, std::fabs(partial) > 0.01f && std::fabs(partial) < 0.8f * std::fabs(full),
                "Partial stick deflection produces a smaller actual steering angle than full deflection on the same "
                "vehicle");
        // Goes on from full deflection the other way, so the mechanism has to cross the centre and
        // gets three seconds instead of two. The product below is negative only if the two angles
        // have opposite signs; an angle of 0 fails.
        const float opposite = steer(vehicleId, -1.0f, 360);
        require(report, full * opposite < 0.0f, "Opposite stick direction turns the actual steering mechanism the other way");
        const float centred = steer(vehicleId, 0.0f, 360);
        require(report, std::fabs(centred) < 0.02f, "Releasing the stick centres the actual steering mechanism");

        app.world = copyB;
        hudCapture(midget, vehicleId);
        app.world = copyA;
        suppressionChecks(vehicleId, midget);
    }

    // Steps the client and the server by turns and then copies the latest snapshot into the App's
    // World. Commands queued before the call are answered during it, so each online step needs a
    // pump before its result is checked. A null input sends no driving frames, as for the join and
    // the seat.
    void pump(net::GameServer& server, const DrivingValues* input)
    {
        std::vector<net::RemotePlayer> remotes;
        for (int i = 0; i < 90; ++i) {
            if (input != nullptr) {
                PlayerInput frame;
                frame.forward = input->forward;
                frame.steer = input->steer;
                frame.jumpHeld = input->brake;
                app.sendPlayerInput(frame);
            }
            app.client.update(pumpStep);
            server.update(pumpStep);
            // A second update with no time passing lets the client take in what the server has
            // just sent.
            app.client.update(0.0f);
            app.client.takeSnapshot(app.world, remotes);
            // A little real time in each round lets the loopback connection deliver its data.
            WaitTime(0.001);
        }
    }

    bool writeAuthorityCheckpoint(const fs::path& folder, const World& authority)
    {
        net::Roster roster;
        net::PlayerState character;
        character.characterId = 1;
        character.name = characterName;
        // The same token is later given to connect(), which ties the joining client to this stored
        // character.
        character.identityToken = identityToken;
        // The player's state is taken from the authority World, so networkPass must have cleared
        // the seat and set the standing place before this.
        character.captureFrom(authority);
        roster.emplace(1, character);
        std::string message;
        return net::writeCheckpoint(folder, authority, roster, 2, message);
    }

    void networkPass(bool midget)
    {
        const int32_t vehicleId = seatDriver(midget);
        const int32_t seatPart = driverSeat;

        // A copy, so the App's World is untouched until a snapshot arrives. The seat is cleared
        // because the player has to join on foot and then take it by command.
        World authority = app.world;
        authority.clearPlayerSeat();
        liftOntoTerrain(authority, vehicleId);
        Vec3 stand = authority.seatPose(vehicleId, seatPart, 0).seatPosition;
        // Beside the vehicle rather than in it, yet near enough for the seat command, which must
        // succeed from here.
        stand.x += 2.5;
        stand.y = authority.groundHeight(stand.x, stand.z);
        authority.playerPosition = stand;
        authority.character.posture = Posture::Standing;

        net::ServerConfig config;
        config.bindAddress = "127.0.0.1";
        // Port 0 lets the system pick a free port; the client asks server.port() for the number.
        config.port = 0;
        config.publicListing = false;
        config.experimentalCamp = false;
        config.worldDirectory = directory / (midget ? "midget-authority" : "jeep-authority");
        std::error_code error;
        fs::create_directories(config.worldDirectory, error);
        require(report, writeAuthorityCheckpoint(config.worldDirectory, authority),
                "An isolated controller authority checkpoint writes");

        net::GameServer server = net::GameServer::create(config);
        std::string message;
        require(report, server.start(message), "The isolated controller authority starts");
        require(report,
                app.client.connect("127.0.0.1", server.port(), characterName, "", identityToken, message),
                "The App controller client begins a real TCP connection");
        // Set as soon as the connection has begun, before the join is confirmed, so a failure in
        // between still lets disconnect() release the client.
        connected = true;
        pump(server, nullptr);
        require(report, app.client.isConnected() && !app.world.isPlayerSeated(),
                "The App joins the isolated authority normally on foot");

        app.online = true;
        const ClientCommand seatCommand = midget ? takeSeatPartCommand(seatPart) : takeJeepSeatCommand(0);
        require(report, app.sendCommand(seatCommand), "The App queues the normal authoritative driver-seat entry action");
        pump(server, nullptr);
        require(report,
                app.world.inDriverSeat && !app.world.inPassengerSeat && app.world.seatAssemblyId == vehicleId,
                "The authority confirms actual driver occupancy before controller input");

        // Readings from before the button presses; both the local check and the one on the server
        // compare against them.
        const uint32_t startsBefore = controls(vehicleId).startAttempts;
        const EngineState engineBefore = controls(vehicleId).engineState;
        const uint32_t brakeChanges = app.world.parkingBrakeChangeCount(vehicleId);
        const bool brakeBefore = app.world.isParkingBrakeSet(vehicleId);
        GamepadState pad = stick(0.4f, -0.55f);
        pad.xPressed = true;
        pad.yPressed = true;
        const DrivingValues input = feed(pad);
        // There is no pump between the feed and this check, so no snapshot can have changed the
        // App's World; a difference could only come from a local change.
        require(report,
                controls(vehicleId).engineState == engineBefore && controls(vehicleId).startAttempts == startsBefore &&
                    app.world.parkingBrakeChangeCount(vehicleId) == brakeChanges,
                "Online controller buttons queue real commands without directly mutating the client world's engine "
                "or parking brake");

        // Sends the stick values in every round, while the X and Y actions go out as the commands
        // that feed() queued. The 1.5 seconds also have to cover the cranking of the engine.
        pump(server, &input);
        World& served = server.world();
        const VehicleControls* servedControls = served.vehicleControls(vehicleId);
        require(report,
                served.isEngineRunning(vehicleId) && served.isParkingBrakeSet(vehicleId) != brakeBefore &&
                    served.parkingBrakeChangeCount(vehicleId) == brakeChanges + 1,
                "The authority accepts X/Y actions for the owned Jeep or Midget exactly once");
        // Equality alone would prove little if the input had already been rounded to 1, so the
        // input must also lie more than 0.1 away from full throttle.
        require(report,
                servedControls != nullptr && std::fabs(servedControls->throttle - input.forward) < 0.0001f &&
                    std::fabs(input.forward - 1.0f) > 0.1f,
                "The network input path preserves the App's fractional throttle at the authoritative engine");
        require(report,
                app.world.isEngineRunning(vehicleId) &&
                    app.world.parkingBrakeChangeCount(vehicleId) == brakeChanges + 1,
                "The App receives the controller action results through normal authoritative snapshots");
        // The client leaves before its server stops, and both are done before the next pass
        // creates another server.
        disconnect();
        server.stop();
    }
};

}  // namespace

// The jeep stores its angle; for a build it is worked out from the first steering assembly in the
// part list. A vehicle without one gives 0, which reads as centred and fails the
// partial-deflection check of offlinePass.
float physicalSteeringAngle(const World& world, int32_t vehicleId)
{
    if (vehicleId == 0) {
        return world.jeepSteer;
    }
    for (const Part& part : world.parts) {
        if (part.assemblyId == vehicleId && part.kind == static_cast<int32_t>(PartKind::SteeringAssembly)) {
            return steeringColumnPose(world, part).wheelAngle;
        }
    }
    return 0.0f;
}

// Flat ground at height 0 everywhere, in the form in which stepBuildVehicles takes its ground
// lookup.
float levelGroundHeight(uint32_t /*seed*/, double /*x*/, double /*z*/)
{
    return 0.0f;
}

bool runDrivingGamepadCheck(App& app, std::ostream& reportStream, const fs::path& reportDirectory)
{
    FixtureReport report{reportStream};
    // Taken before the run object exists, so it holds the caller's state and not a staged one.
    const SavedState saved(app);
    std::error_code error;
    fs::create_directories(reportDirectory, error);
    std::ofstream csv(reportDirectory / "controller-driving-samples.csv", std::ios::out | std::ios::trunc);
    csv << "body,axis,input_forward,input_steer,engine_throttle,physical_steering\n";
    DrivingRun run(app, report, csv, reportDirectory);
    runGuarded(report, stops::drivingGamepad, [&] { run.run(); });
    // This and the restore stand after the guarded run, so they also happen when a failed
    // requirement has cut it short. The client goes first, because disconnect() clears the online
    // flag and restore() then sets the saved one.
    run.disconnect();
    saved.restore(app);
    writeSummary(report, SummaryForm::SemicolonCaptures, "Driving gamepad App",
                 "; physical button/stick actuation unverified");
    // Closed before it is tested, because closing writes out what is still buffered; a write error
    // that appears only then also makes the result false.
    csv.close();
    return report.failures == 0 && !csv.fail();
}

}  // namespace korvale
