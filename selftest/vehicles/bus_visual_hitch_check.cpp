/*
 * Stages the compact bus and the utility trailer, judges their meshes, their drawn hitch and the
 * App's choice of hitch, and writes a line for each check. The run object first hitches the two
 * directly through the World and compares the drawn centres, then swaps in a second World in which
 * it questions the App's coupling choice and placement. All stages feed one flag that can only
 * fall from true to false. Part and build ids found while staging are kept in members, so a stage
 * has to be set up before its checks. Since the stages overwrite the App's World, the hitch stage
 * saves and restores the hold state and the run puts the caller's World back last.
 */
#include "selftest/vehicles/bus_visual_hitch_check.h"

// Three independent fresh Worlds: the visual one (drawn and captured from fixed
// cameras), the hitch selection one (never drawn; the App's coupling choice and held
// build placement are asked directly) and, inside the cabin part, the bus cabin one.
// Every check is a plain line and a false result; nothing here throws, so the cabin
// part and the restore always run. The couple command is read from the online branch
// of the placement with a recorder in place of the connection, so no server is needed.

#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "app/core/app.h"
#include "net/protocol/client_command.h"
#include "net/protocol/command_type.h"
#include "render/renderer/geometry_probes.h"
#include "save/finish_checks.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/screenshot_window.h"
#include "selftest/support/world_staging.h"
#include "selftest/vehicles/bus_ui_check.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/hitch_geometry.h"
#include "world/points_of_interest.h"
#include "world/random.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// An exact count, not a minimum: a tenth model fails prefabMeshesPass just as a missing one does.
constexpr int32_t prefabModelCount = 9;
// An exclusive limit: 84,999 full-detail triangles pass and 85,000 fail.
constexpr int32_t triangleBudget = 85000;
// Must match the captureScene calls: ten in visualViews (01 to 07, 07b, 08, 09) and two in
// visualHitch (10, 11). Adding or dropping a view without changing this number makes run() return
// false even when every check passes.
constexpr int32_t expectedCaptures = 12;
constexpr int32_t warmUpFrames = 40;
constexpr int32_t framesPerCapture = 12;
// Used both for the World and for the terrainHeight query in stageVisualWorld; if the two
// differed, the vehicles could stand above or below the drawn ground.
constexpr int32_t visualGeneration = 1;
constexpr uint64_t weatherSalt = 0x74b0d671d39e25a7ULL;

// The first part of the kind on the build; 0 when there is none. frontOnly: only a
// part lying ahead of the build's origin (z < 0 in its frame).
int32_t partOn(const World& world, int32_t build, int32_t kind, bool frontOnly = false)
{
    for (const Part& part : world.parts) {
        // With frontOnly a part at exactly z = 0 is skipped too. When several parts match, the
        // earliest in the World's list wins.
        if (part.assemblyId == build && part.kind == kind && (!frontOnly || part.position.z < 0.0)) {
            return part.id;
        }
    }
    return 0;
}

// The centre as the simulation reckons it, the counterpart of renderedHitchCentre. An unknown id
// gives the zero vector, which looks like a real point at the World origin, so a caller that must
// know tests the id first, as visualHitch does.
Vec3 hitchCentre(const World& world, int32_t partId)
{
    const Part* part = world.findPart(partId);
    return part != nullptr ? world.hitchPointPosition(*part) : Vec3{};
}

// The mating centre as drawn: the part's drawn origin plus its local hitch point.
Vec3 renderedHitchCentre(const World& world, const Part& part)
{
    return world.partWorldPosition(part) + world.partVectorToWorld(part, hitchPointLocal(part));
}

// Shifts a build without turning it; its parts follow because their positions are in the build's
// frame. Callers lay a coupler on a ball by passing ball centre minus coupler centre: with the
// ball at z = 4 and the coupler at z = 6 the build moves by -2. An unknown id does nothing.
void moveBuild(World& world, int32_t build, const Vec3& by)
{
    if (Assembly* assembly = world.findAssembly(build)) {
        assembly->position = assembly->position + by;
    }
}

// What the hitch section changes of the App, put back after it.
struct HoldState {
    World world;
    PlacementState placement;
    int32_t heldAssembly = 0;
    App::AssemblyHold hold;
    bool jeepAttachment = false;
    PlacementTarget lastPlacementTarget;
    std::optional<World> heldRestoreWorld;
    App::StockDrag stockDrag;
};

// The aggregate is filled by position, so the order here must follow the fields of HoldState. A
// new field also needs a line in putBack, or the hitch section's value stays in the App.
HoldState holdStateOf(const App& app)
{
    return HoldState{app.world,          app.placement,           app.heldAssembly,
                     app.hold,           app.jeepAttachment,      app.lastPlacementTarget,
                     app.heldRestoreWorld, app.stockDrag};
}

// Takes its own copy so that the Worlds can be moved out of it; the caller's saved state stays
// whole.
void putBack(App& app, HoldState state)
{
    // Assigns into the App's existing World object, so a reference such as w in hitchSelection
    // stays valid across this call, while pointers to parts or builds found earlier must be looked
    // up again.
    app.world = std::move(state.world);
    app.placement = state.placement;
    app.heldAssembly = state.heldAssembly;
    app.hold = state.hold;
    app.jeepAttachment = state.jeepAttachment;
    app.lastPlacementTarget = state.lastPlacementTarget;
    app.heldRestoreWorld = std::move(state.heldRestoreWorld);
    app.stockDrag = state.stockDrag;
}

// The trailer held by its coupler with the ball chosen as the target, as a grab and an
// aim at the ball leave it; the preview is valid, as placing requires.
void holdTrailer(App& app, int32_t trailer, int32_t coupler, int32_t targetBall)
{
    app.heldAssembly = trailer;
    // The hold, the last target and the placement all start from their defaults, so nothing
    // carries over when the second trailer is held after the first.
    app.hold = App::AssemblyHold{};
    app.hold.partId = coupler;
    app.jeepAttachment = false;
    app.lastPlacementTarget = PlacementTarget{};
    app.placement = PlacementState{};
    app.placement.valid = true;
    app.placement.targetPart = targetBall;
}

// One run of the check. It keeps references to the App, the stream and the hooks, which must
// outlive it. The passed flag is not set back to true by run(), so each run needs a new object.
class BusVisualHitchRun {
public:
    BusVisualHitchRun(App& app, std::ostream& stream, const BusVisualHitchHooks& hooks)
        : app(app), stream(stream), hooks(hooks), captures{stream, CheckForm::Older}
    {
    }

    // The result joins the flag with the capture count, so a picture that could not be taken fails
    // the run even when each check line passed.
    bool run()
    {
        const PrefabModelStats stats = app.renderer.prefabModelStats();
        check(prefabMeshesPass(stats), prefabMeshSentence(stats));

        const World callerWorld = app.world;
        folder = captureFolder(app, "vehicles076");
        const ScreenshotWindow window = enterScreenshotWindow();

        visualViews();
        hitchSelection();
        // The call stands left of the && so that the cabin part runs even after an earlier
        // failure; the other way round it would be skipped.
        passed = checkBusUi(app, stream, hooks.cabinStaged) && passed;

        app.world = callerWorld;
        SetWindowSize(window.width, window.height);
        stream << "Vehicle captures=" << captures.captures << '\n';
        return passed && captures.captures == expectedCaptures;
    }

private:
    // Writes the line whatever the result and latches a failure. Nothing is returned, so a step
    // that depends on the condition must test it itself, as visualHitch does with found.
    void check(bool condition, const std::string& sentence)
    {
        stream << checkLine(CheckForm::Older, condition, sentence);
        passed = passed && condition;
    }

    // Takes each picture with the same frame count and settings. The counter moves only for a
    // capture that passed, and run() compares it with expectedCaptures.
    void captureScene(const std::string& fileName, const WorldCamera& camera)
    {
        SceneCaptureView view;
        view.frames = framesPerCapture;
        view.camera = camera;
        view.settings = sceneFrames::busInterface;
        renderAndCaptureScene(app, captures, view, folder, fileName,
                              CaptureRule{CaptureRecording::UncountedLine, "", CaptureCounting::WhenPassed});
    }

    // Leaves little but terrain and the two vehicles for the cameras: the camp is off, the jeep
    // absent, the sites near the origin suppressed and the items within 350 metres of the bus
    // removed.
    void stageVisualWorld()
    {
        World world;
        world.campEnabled = false;
        world.jeepPresent = false;
        // With 10,000 on both axes the camp and the player are about 14,142 metres from the bus,
        // far out of view.
        world.campPosition = Vec3{10000.0, 0.0, 10000.0};
        world.playerPosition = Vec3{10000.0, 0.0, 10000.0};
        world.timeOfDay = 10.5f;
        world.generation = visualGeneration;
        app.world = std::move(world);
        // Read once at the origin and reused for the trailer at (5, 3) and for the cameras, so all
        // of them share one base level even where the ground slopes.
        h = terrainHeight(app.world.seed, visualGeneration, 0.0, 0.0);
        bus = app.world.spawnCompactBus(0.0f, 85.0f, Vec3{0.0, h, 0.0});
        trailer = app.world.spawnUtilityTrailer(0.0f, 85.0f, Vec3{5.0, h, 3.0});
        suppressSitesNearOrigin(app.world);
        for (const WorldItem& item : app.world.worldItemsNear(350.0f, Vec3{0.0, h, 0.0})) {
            app.world.markResourceRemoved(item.id);
        }
    }

    // Touches only bus parts whose item kind can carry a finish; the trailer keeps its look. The
    // finish depends on the part id alone, so equal ids give an equal picture.
    void weatherBus()
    {
        for (Part& part : app.world.parts) {
            if (part.assemblyId == bus && itemKindHasFinish(itemKindForPart(part.kind))) {
                part.finish = weatheredBusFinish(part.id);
            }
        }
    }

    // The views build on each other: the door stays closed from 06 on, the bonnet flag stays set
    // from 07b on, the weathering from 08 on and the shifted bonnet from 09 on. Only the time of
    // day is put back between them, so an inserted view inherits every change made before it.
    void visualViews()
    {
        stageVisualWorld();
        World& world = app.world;
        // Heights are relative to the ground at the origin: with h = 20, at(0, 1.3, -0.6) is the
        // point (0, 21.3, -0.6).
        const auto at = [this](double x, double y, double z) { return Vec3{x, h + y, z}; };
        const WorldCamera cameraA = perspectiveCamera(at(11, 6, -12), at(0, 1.3, -0.6), 48.0f);
        drawSceneFrames(app, warmUpFrames, cameraA, sceneFrames::busInterface);

        captureScene("01-bus-front.png", cameraA);
        captureScene("02-bus-rear.png", perspectiveCamera(at(-10, 5, 11), at(0, 1.5, 0), 48.0f));
        captureScene("03-open-entry.png", perspectiveCamera(at(4.7, 2.3, -4.2), at(0.45, 1.45, -2.4), 59.0f));
        captureScene("04-empty-cabin.png", perspectiveCamera(at(0.1, 2.72, -1.5), at(0, 2.05, 3.5), 75.0f));
        captureScene("05-driver-station.png", perspectiveCamera(at(0.35, 2.65, 0.1), at(-0.35, 1.85, -3.5), 70.0f));
        for (Part& part : world.parts) {
            if (part.kind == kindValue(PartKind::BusEntryDoor)) {
                part.setOpen(false);
            }
        }
        captureScene("06-closed-door.png", perspectiveCamera(at(5.5, 2.5, -3.8), at(0.4, 1.8, -2.5), 60.0f));
        captureScene("07-trailer.png", perspectiveCamera(at(9, 3.5, -2), at(5, 0.8, 3), 46.0f));
        world.timeOfDay = 22.0f;
        for (Part& part : world.parts) {
            if (part.kind == kindValue(PartKind::BusBonnet)) {
                // Sets the lowest bit and keeps the other flags; it is not cleared again for the
                // later views.
                part.flags |= 1u;
            }
        }
        captureScene("07b-bus-headlights.png", perspectiveCamera(at(10, 4, -13), at(0, 1, -3), 55.0f));
        world.timeOfDay = 10.5f;
        weatherBus();
        captureScene("08-weathered-bus.png", cameraA);
        for (Part& part : world.parts) {
            if (part.kind == kindValue(PartKind::BusBonnet)) {
                // The bonnet is shifted in the bus's frame but stays a part of the build; nothing
                // is detached.
                part.position.x -= 3.5;
            }
        }
        captureScene("09-removable-bonnet.png", perspectiveCamera(at(-8, 4, -10), at(-1.1, 1.1, -3.7), 48.0f));
        visualHitch();
    }

    // Lays the socket on the ball, couples through the World and compares the drawn centres. When
    // either part is missing it stops after the failed check, so pictures 10 and 11 are not taken
    // and the capture count falls short as well.
    void visualHitch()
    {
        World& world = app.world;
        const int32_t ball = partOn(world, bus, kindValue(PartKind::BallHitch));
        const int32_t socket = partOn(world, trailer, kindValue(PartKind::TrailerCoupler));
        const bool found = ball != 0 && socket != 0;
        check(found, "Visual fixture has distinct rear bus ball and front trailer socket");
        if (!found) {
            return;
        }
        // The bus does not move in this method, so the point taken here serves the camera of both
        // pictures.
        const Vec3 b = hitchCentre(world, ball);
        const WorldCamera ballCamera = perspectiveCamera(b + Vec3{1.0, 0.7, 1.15}, b, 38.0f);
        captureScene("10-bus-rear-ball.png", ballCamera);
        moveBuild(world, trailer, b - hitchCentre(world, socket));
        std::string refusal;
        const bool hitched = world.hitchTrailer(trailer, bus, socket, ball, refusal);
        std::string sentence = "Rendered ball and socket mating centers coincide after hitching";
        bool coincide = false;
        if (hitched) {
            // The tolerance is a millimetre: centres 0.0005 apart pass, 0.002 apart fail. Drawn
            // positions are compared, not the ones moveBuild aligned by, so a gap between the
            // drawn and the simulated pose shows up here.
            coincide = length(renderedHitchCentre(world, *world.findPart(ball)) -
                              renderedHitchCentre(world, *world.findPart(socket))) < 0.001;
        } else {
            sentence += " / " + refusal;
        }
        check(hitched && coincide, sentence);
        captureScene("11-bus-ball-and-trailer-socket.png", ballCamera);
    }

    // Sets up an ambiguous scene on purpose: the coupler lies exactly on the bus ball and the
    // jeep's ball is only 0.05 beside it. The first check of hitchSelection needs both balls near
    // the coupler.
    void stageHitchWorld()
    {
        World world;
        world.campEnabled = false;
        world.campPosition = Vec3{10000.0, 0.0, 10000.0};
        world.playerPosition = Vec3{10000.0, 0.0, 10000.0};
        app.world = std::move(world);
        World& w = app.world;
        hitchBus = w.spawnCompactBus(0.0f, 100.0f, Vec3{0.0, 0.0, 0.0});
        hitchTrailer = w.spawnUtilityTrailer(0.0f, 100.0f, Vec3{0.0, 0.0, 7.0});
        busFrame = partOn(w, hitchBus, kindValue(PartKind::BusFrame));
        busBall = partOn(w, hitchBus, kindValue(PartKind::BallHitch));
        coupler = partOn(w, hitchTrailer, kindValue(PartKind::TrailerCoupler));
        rearBall = partOn(w, hitchTrailer, kindValue(PartKind::BallHitch));
        moveBuild(w, hitchTrailer, hitchCentre(w, busBall) - hitchCentre(w, coupler));
        // The coupler is measured again after its move. If it now lies at (0, 0.5, 4), wanted is
        // (0.05, 0.5, 4), and the whole jeep is shifted by what its ball still lacks to that
        // point.
        const Vec3 wanted = hitchCentre(w, coupler) + Vec3{0.05, 0.0, 0.0};
        w.jeepPosition = w.jeepPosition + (wanted - w.jeepHitchBallPosition());
        if (hooks.hitchStaged) {
            hooks.hitchStaged(app);
        }
    }

    // The aim is either a part id or the jeep flag; 0 with false means that the player points at
    // nothing.
    CouplingChoice choose(int32_t build, int32_t requiredCoupler, int32_t aimed, bool aimedJeep) const
    {
        return app.checkTrailerCoupling(build, requiredCoupler, aimed, aimedJeep);
    }

    // The order builds up state: the selection questions need a free trailer, then placing couples
    // it to the bus ball, and the recovery, occupied-ball and chain checks rest on that coupling.
    void hitchSelection()
    {
        const HoldState visualState = holdStateOf(app);
        stageHitchWorld();
        World& w = app.world;

        check(!choose(hitchTrailer, coupler, 0, false).ok,
              "Hitch UI rejects ambiguous nearby towing balls until the player chooses a target");

        // Starts as false, so a missing bus ball fails the check instead of skipping it.
        bool otherCoupler = false;
        if (Part* ball = w.findPart(busBall)) {
            ball->kind = kindValue(PartKind::TrailerCoupler);
            otherCoupler = !choose(hitchTrailer, coupler, busBall, false).ok;
            // Turned back at once, because the checks that follow use this part as a ball again.
            w.findPart(busBall)->kind = kindValue(PartKind::BallHitch);
        }
        check(otherCoupler, "Pointing at another coupler is rejected instead of silently choosing a nearby ball");

        const CouplingChoice aimedBall = choose(hitchTrailer, coupler, busBall, false);
        check(aimedBall.ok && aimedBall.couplerPart == coupler && aimedBall.towingAssembly == hitchBus &&
                  aimedBall.hitchPart == busBall,
              "Pointing at visible bus hitch ball chooses that exact hardware despite nearby jeep hitch");

        // Aiming at the frame must lead to the bus without the ball being named. The jeep is
        // answered as build 0 and part 0.
        const CouplingChoice aimedBus = choose(hitchTrailer, coupler, busFrame, false);
        const CouplingChoice towardJeep = choose(hitchTrailer, coupler, 0, true);
        check(aimedBus.ok && aimedBus.towingAssembly == hitchBus && towardJeep.ok &&
                  towardJeep.towingAssembly == 0 && towardJeep.hitchPart == 0,
              "Pointed vehicle domain resolves the intended bus or jeep hitch");

        // The trailer's real coupler lies exactly on the bus ball and would fit, so a fallback to
        // it would show here as a wrong ok.
        check(!choose(hitchTrailer, rearBall, busBall, false).ok,
              "Selecting a rear ball as the trailer socket cannot silently hitch through its front socket");

        check(onlineCoupleCarriesSelection(),
              "Production multiplayer command preserves held pose and lease ID while transmitting both selected "
              "hitch endpoints");

        // Held again, because onlineCoupleCarriesSelection put the hold and the placement back as
        // they were.
        holdTrailer(app, hitchTrailer, coupler, busBall);
        check(app.placeHeldAssembly(true),
              "Placement T command couples the premade trailer to the selected custom bus");

        const Assembly* towed = w.assemblyById(hitchTrailer);
        const Part* couplerPart = w.findPart(coupler);
        // The trailer stays a build of its own: it names the bus and both parts by id, and its
        // coupler still carries the trailer's id. Merging it into the bus would break that.
        check(towed != nullptr && towed->hitched && towed->towParentId == hitchBus && towed->couplerPartId == coupler &&
                  towed->hitchBallPartId == busBall && couplerPart != nullptr &&
                  couplerPart->assemblyId == hitchTrailer && w.assemblyById(hitchBus) != nullptr,
              "App hitch keeps separate vehicle assemblies with persistent selected endpoints");

        // The result of the recovery is judged by its effect, so the part count is taken
        // beforehand.
        const std::size_t parts = w.parts.size();
        app.recoverConstructionPiece(busBall);
        check(w.parts.size() == parts && w.findPart(busBall) != nullptr,
              "Loaded towing hardware cannot be recovered from the bus through the application");

        const int32_t second = w.spawnUtilityTrailer(0.0f, 100.0f, Vec3{0.0, 0.0, 14.0});
        const int32_t secondCoupler = partOn(w, second, kindValue(PartKind::TrailerCoupler), true);
        // Laid exactly on the bus ball, so distance cannot be the reason for the refusal; the
        // first trailer already occupies that ball.
        moveBuild(w, second, hitchCentre(w, busBall) - hitchCentre(w, secondCoupler));
        check(!choose(second, secondCoupler, busBall, false).ok,
              "Application refuses to reuse an occupied target ball");

        // The rear ball is measured at this point, since placing the first trailer may have moved
        // it.
        moveBuild(w, second, hitchCentre(w, rearBall) - hitchCentre(w, secondCoupler));
        holdTrailer(app, second, secondCoupler, rearBall);
        check(app.placeHeldAssembly(true),
              "Placement can couple a second trailer to the first trailer's free rear ball");

        const Assembly* chained = w.assemblyById(second);
        check(chained != nullptr && chained->hitched && chained->towParentId == hitchTrailer &&
                  chained->hitchBallPartId == rearBall,
              "Trailer chain target survives the full application placement transaction");

        putBack(app, visualState);
    }

    // The placement's online branch with the trailer held for the bus ball, its commands
    // recorded; the offline App state comes back whatever was sent.
    bool onlineCoupleCarriesSelection()
    {
        const HoldState offline = holdStateOf(app);
        std::vector<ClientCommand> sent;
        // Keeps a copy of each command and answers true, as if it had been sent. It refers to the
        // local list, so it must be cleared before this method returns.
        app.commandRecorder = [&sent](const ClientCommand& command) {
            sent.push_back(command);
            return true;
        };
        app.online = true;
        holdTrailer(app, hitchTrailer, coupler, busBall);
        const Assembly* trailerBuild = app.world.assemblyById(hitchTrailer);
        // Filled before placing, so it holds the pose of the trailer as it was held. A missing
        // trailer leaves it empty and the method returns false.
        std::optional<CoupleSelection> expected;
        if (trailerBuild != nullptr) {
            // The coupler appears twice, as the part the trailer was grabbed by and as the chosen
            // coupler.
            expected = coupleSelectionOf(*trailerBuild, coupler, hitchBus, coupler, busBall);
        }
        const bool placed = app.placeHeldAssembly(true);
        // HoldState covers neither the online flag nor the recorder, so both are reset by hand.
        app.online = false;
        app.commandRecorder = nullptr;
        putBack(app, offline);
        if (!sent.empty() && hooks.coupleRecorded) {
            hooks.coupleRecorded(sent.front());
        }
        return placed && expected && !sent.empty() && coupleCommandCarries(sent.front(), *expected);
    }

    App& app;
    std::ostream& stream;
    const BusVisualHitchHooks& hooks;
    FixtureReport captures;  // only its captures counter is read
    std::filesystem::path folder;
    bool passed = true;
    double h = 0.0;
    int32_t bus = 0;
    int32_t trailer = 0;
    // Ids in the hitch selection World; bus and trailer above belong to the visual World, and the
    // two sets must not be mixed.
    int32_t hitchBus = 0;
    int32_t hitchTrailer = 0;
    int32_t busFrame = 0;
    int32_t busBall = 0;
    int32_t coupler = 0;
    int32_t rearBall = 0;
};

}  // namespace

// The detail levels must fall strictly: 60,000 full, 20,000 medium and 20,000 far triangles fail.
bool prefabMeshesPass(const PrefabModelStats& stats)
{
    return stats.models == prefabModelCount && stats.finite && stats.triangles < triangleBudget &&
           stats.unitNormals && stats.farTriangles < stats.mediumTriangles &&
           stats.mediumTriangles < stats.triangles;
}

std::string prefabMeshSentence(const PrefabModelStats& stats)
{
    std::ostringstream line;
    line << "Prefab meshes: models=" << stats.models << " triangles=" << stats.triangles
         << " medium=" << stats.mediumTriangles << " far=" << stats.farTriangles << " finite=" << (stats.finite ? 1 : 0)
         << " normals=" << (stats.unitNormals ? 1 : 0);
    return line.str();
}

uint32_t weatheredBusSeed(int32_t partId)
{
    const uint64_t identity = static_cast<uint64_t>(static_cast<int64_t>(partId)) ^ weatherSalt;
    const uint32_t seed = fold32(mix64(identity));
    // The fold can give 0, which is replaced by 1 to keep the promise that the seed is never 0.
    return seed != 0 ? seed : 1u;
}

Finish weatheredBusFinish(int32_t partId)
{
    Finish finish;
    finish.weatherSeed = weatheredBusSeed(partId);
    finish.wearA = 0.8f;
    finish.wearB = 0.88f;
    finish.cropOrigin = Vec2{0.0, 0.0};
    finish.cropSize = Vec2{1.0, 1.0};
    return finish;
}

// Filled by position. The last four values are all int32_t, so two of them swapped would still
// compile.
CoupleSelection coupleSelectionOf(const Assembly& trailer, int32_t grabbedPart, int32_t towingBuild,
                                  int32_t coupler, int32_t ball)
{
    return CoupleSelection{trailer.position, trailer.yaw,  trailer.pitch, trailer.roll,
                           grabbedPart,      towingBuild,  coupler,       ball};
}

// Compares exactly, floats included, because the command should hold copied values; any rounding
// of the pose on the way makes it false.
bool coupleCommandCarries(const ClientCommand& command, const CoupleSelection& selection)
{
    return command.type == commandNumber(CommandType::HitchTrailer) && command.a0 == selection.grabbedPart &&
           command.a1 == selection.towingBuild && command.a5 == selection.coupler && command.a6 == selection.ball &&
           command.pointA == selection.trailerPosition && command.placement.yaw == selection.trailerYaw &&
           command.placement.pitch == selection.trailerPitch && command.placement.roll == selection.trailerRoll;
}

bool runBusVisualHitchCheck(App& app, std::ostream& report, const BusVisualHitchHooks& hooks)
{
    BusVisualHitchRun run(app, report, hooks);
    return run.run();
}

}  // namespace korvale
