/*
 * Spawns a roadster in a prepared noon World and puts it through a scripted inspection: settling
 * on its tyres, model statistics, save and load, exterior and interior pictures, hinged parts, the
 * soft top, both seats, powered headlights and removal of a seat. MidgetRun holds the run
 * together; its car id and site coordinates are set when the car spawns and every later step finds
 * parts through them. The steps act on the App's live World and each leaves it ready for the next,
 * so their order matters. Only a failed spawn ends the run early, and runMidgetCheck puts the
 * caller's World back either way.
 */
#include "selftest/vehicles/midget_check.h"

// Every check is recorded inline and the run goes on after a failure, so one report
// shows everything that is wrong with the car. A part the car should have but lacks
// fails the checks that need it; nothing is read through a missing part. Captures wait
// for the terrain stream (two checks each) and export the last frame.

#include <cmath>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "render/renderer/eye_points.h"
#include "render/renderer/geometry_probes.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/terrain_waits.h"
#include "selftest/support/world_staging.h"
#include "selftest/vehicles/roadster_check_rules.h"
#include "selftest/vehicles/roadster_parts_layout.h"
#include "sim/characters/player_input.h"
#include "sim/collision/posture.h"
#include "sim/construction/item_size.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/hinge_animation.h"
#include "sim/vehicles/seats.h"
#include "world/game_version.h"
#include "world/item_kind.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

// The parts toggled together to open and then close the body. The soft top is left out because it
// has its own steps.
constexpr int32_t hingedKinds[4] = {kindValue(PartKind::RoadsterDoor), kindValue(PartKind::RoadsterLeftDoor),
                                     kindValue(PartKind::RoadsterBonnet), kindValue(PartKind::RoadsterBootLid)};

// Decides by the item the part turns into, not by the part kind, and accepts two item numbers.
bool isBatteryPart(const Part& part)
{
    const int32_t item = itemKindForPart(part.kind);
    return item == 89 || item == 90;
}

// Recognises the roadster's seat by its measurements, since the part kinds are shared with other
// seats. Each axis may differ by 0.001: a width of 0.4605 passes and 0.462 does not. Used on both
// the placement preview and the placed part.
bool seatSized(const Part& part)
{
    const Vec3 size = partSize(part);
    return (part.kind == kindValue(PartKind::DriverSeat) || part.kind == kindValue(PartKind::PassengerSeat)) &&
           std::fabs(size.x - 0.46) <= 0.001 && std::fabs(size.y - 0.58) <= 0.001 && std::fabs(size.z - 0.59) <= 0.001;
}

// Keeps references to the App, the report and the hooks, so all three must outlive the run. The
// steps are private and meant to be called only through run(), in its order.
class MidgetRun {
public:
    MidgetRun(App& app, FixtureReport& report, const std::filesystem::path& directory, const MidgetCheckHooks& hooks)
        : app(app), report(report), directory(directory), hooks(hooks)
    {
    }

    // False when the car could not be spawned.
    bool run()
    {
        stage();
        // The one failure that stops the run, because every later step needs a car. Other failures
        // only raise the report's count, so a true result here does not mean that the checks
        // passed.
        if (!spawnAndSettle()) {
            return false;
        }
        inspectModels();
        saveAndLoad("Complete roadster and its service connections survive world save/load");
        exteriorViews();
        bodyOpenings();
        softTopFromOutside();
        // Each call ends with the top folded and the player out of the car, which is the state the
        // next call starts from.
        seat(kindValue(PartKind::DriverSeat));
        seat(kindValue(PartKind::PassengerSeat));
        headlights();
        // Takes the driver seat out of the car, so it has to come after the steps that sit in it.
        recoverDriverSeat();
        // The parts layout makes its own report entries, and its overall result is recorded here
        // as one more expectation.
        expect(report, checkRoadsterPartsLayout(app, report.report, directory, hooks.layoutFactory),
               "All actual removable roadster parts recover/refit and export a grounded reference layout");
        return true;
    }

private:
    App& app;
    FixtureReport& report;
    std::filesystem::path directory;
    const MidgetCheckHooks& hooks;
    // Id of the spawned assembly, or 0 before the spawn. Parts are looked up by this id each time
    // instead of being kept as pointers.
    int32_t car = 0;
    double siteX = 0.0;
    double siteZ = 0.0;
    // Ground height at the spawn site. It is the zero level for the seated eye height and for
    // placing the recovered seat.
    double siteHeight = 0.0;

    World& world() { return app.world; }

    // The car's first part of the kind; null when it has none.
    Part* carPart(int32_t kind)
    {
        // The pointer leads into the World's part list, so callers use it at once or copy the id
        // before doing anything that may change the list.
        for (Part& part : world().parts) {
            if (part.assemblyId == car && part.kind == kind) {
                return &part;
            }
        }
        return nullptr;
    }

    // Returns 0 for a missing part, and callers test for 0 before they accept a result, so a
    // missing part becomes a failed check.
    int32_t carPartId(int32_t kind)
    {
        const Part* part = carPart(kind);
        return part != nullptr ? part->id : 0;
    }

    // Turns a car-frame offset into a world point by rotating it with the car's yaw, pitch and
    // roll and then adding the car's position. If the car is gone the offset comes back unchanged.
    Vec3 carPoint(const Vec3& offset)
    {
        const Assembly* a = world().findAssembly(car);
        if (a == nullptr) {
            return offset;
        }
        return a->position + rotateYawPitchRoll(a->yaw, a->pitch, a->roll, offset);
    }

    void stage()
    {
        // Replaces the World and then clears the App's build, connection and placement state, so
        // nothing left from earlier use shows in the pictures or changes what an interaction does.
        app.world = campFreeNoonWorld();
        app.screen = App::Screen::Playing;
        app.worldOpen = true;
        app.hudHidden = true;
        app.buildMode = false;
        app.connectionMode = false;
        app.placement = PlacementState{};
    }

    bool spawnAndSettle()
    {
        const World& w = world();
        // The site is chosen from ground heights alone, read through the callback. The car is then
        // spawned 0.1 above the ground there and drops onto its wheels during the steps below.
        const SiteChoice site = roadsterSpawnSite([&w](double x, double z) { return w.groundHeight(x, z); });
        siteX = site.x;
        siteZ = site.z;
        siteHeight = w.groundHeight(siteX, siteZ);
        car = world().spawnRoadster(0.0f, 100.0f, Vec3{siteX, siteHeight + 0.1, siteZ});
        if (!expect(report, car > 0, "Native-size reference roadster spawns")) {
            return false;
        }
        std::string message;
        bool seated = false;
        if (const Part* seat = carPart(kindValue(PartKind::DriverSeat))) {
            // The id is copied out before the player moves and sits down, so the call does not
            // depend on the part pointer. The player is first put at the seat itself, which makes
            // it the near one.
            const int32_t id = seat->id;
            world().playerPosition = world().partWorldPosition(*seat);
            seated = world().takeSeatByPart(id, message, -1);
        }
        expect(report, seated, "Normal driver entry activates the parked vehicle body");
        PlayerInput input;
        input.jumpHeld = true;
        // 240 steps of 1/120 s give the car two simulated seconds to come to rest while the driver
        // is in it.
        for (int step = 0; step < 240; ++step) {
            world().stepBuildVehicles(input, nullptr, true, car, 1.0f / 120.0f);
        }
        expect(report, World::leaveSeatThunk(world(), message), "Driver exits the settled parked car for exterior review");
        // Looked up again after the stepping, and a car that has vanished fails the check instead
        // of being read.
        const Assembly* assembly = world().findAssembly(car);
        expect(report, assembly != nullptr && assembly->groundedWheels == 4,
               "Capture car settles on its actual four tyres before visual review");
        return true;
    }

    // Prints the raw numbers ahead of each verdict, so a failed line can be understood from the
    // report alone. The limits themselves live in the rule functions, which take the same model
    // report.
    void inspectModels()
    {
        const RoadsterModelReport models = app.renderer.roadsterModelReport();
        std::ostream& out = report.report;
        out << "models=" << models.models << " triangles=" << models.triangles
            << " wire_wheel_triangles=" << models.wheelTriangles << " spokes=" << models.wheelSpokes
            << " degenerate=" << models.degenerateTriangles << '\n';
        expect(report, roadsterPolygonBudget(models),
               "Fifteen authored removable part models have a bounded polygon budget");
        expect(report, roadsterStaticMeshesClean(models),
               "All authored triangles have finite vertices, unit normals and nonzero area");
        expect(report, roadsterWireWheel(models),
               "Reference wheel has sixty modelled open spokes with rim, tyre and spline hub");
        out << "top_raised_max_y=" << models.topHeight[0] << " top_folded_max_y=" << models.topHeight[1]
            << " previous_folded_assertion_limit=.80 authored_folded_limit=.86 raised_top_degenerate="
            << models.topDegenerate[0] << " folded_top_degenerate=" << models.topDegenerate[1] << '\n';
        expect(report, roadsterSoftTopShapes(models),
               "Soft top has distinct raised geometry and a compact folded cloth/frame packet below the authored .86 m "
               "bound");
        out << "animated_top_samples=" << models.poses << " triangles_per_pose=" << models.trianglesPerPose
            << " degenerate=" << models.poseDegenerate << " topology_stable=" << (models.poseTopologyStable ? 1 : 0)
            << " cpu_updates_match=" << (models.poseUploadsMatch ? 1 : 0) << '\n';
        // Lists only the poses that have degenerate triangles. The index is turned into a fraction
        // of the top's travel by dividing by 20, which fits 21 poses from 0 to 1: pose 7 prints as
        // 0.35. A different pose count needs a different divisor.
        for (int j = 0; j < roadsterTopPoses; ++j) {
            if (models.poseDegenerateByPose[static_cast<std::size_t>(j)] != 0) {
                out << " top_fraction=" << j / 20.0 << " degenerate=" << models.poseDegenerateByPose[static_cast<std::size_t>(j)]
                    << '\n';
            }
        }
        expect(report, roadsterTopAnimation(models),
               "Actual production hood mesh keeps finite unit normals, stable topology and nonzero triangles through 21 "
               "live CPU/GPU pose updates");
    }

    // Loads into a separate World, so the car under test is not disturbed. It passes when the
    // writer gives text and the reader accepts it; empty text fails without calling the reader.
    void saveAndLoad(const std::string& sentence)
    {
        std::string message;
        const std::string text = serializeWorld(world(), message);
        World loaded;
        const bool ok = !text.empty() && deserializeWorld(text, loaded, message);
        expect(report, ok, sentence);
    }

    void capture(const std::string& fileName, const std::string& caption, bool thirdPerson, float fovy,
                 const Vec3& eye, const Vec3& target)
    {
        const std::string readiness = "Roadster terrain stream is ready";
        // With no car there is nothing to frame, so both the readiness check and the picture are
        // recorded as failures. The number of recorded checks stays the same as on the normal
        // path.
        if (world().findAssembly(car) == nullptr) {
            expect(report, false, readiness);
            expect(report, false, fileName);
            return;
        }
        TerrainWaitView view;
        view.camera = assemblyFramedCamera(world(), car, eye, target, fovy);
        view.thirdPerson = thirdPerson;
        view.bar = captionBars::midget;
        view.caption = caption;
        view.limit = 300;
        view.readinessSentence = readiness;
        waitForTerrain(app, report, view);
        captureAfterWait(report, directory, fileName, "");
    }

    static std::string localCaption(const std::string& tail)
    {
        return "LOCAL " + std::string(gameVersion) + " | " + tail;
    }

    // The offsets are in the car's frame, where -z is the front and +z the tail: the front view
    // stands at z -4.7 and the rear one at z 3.9.
    void exteriorViews()
    {
        capture("0742-midget-front-three-quarter.png",
                "1968 REFERENCE ROADSTER | Actual polygon parts / wire-wheel option", false, 43.0f,
                Vec3{-3.3, 1.65, -4.0}, Vec3{0.0, 0.55, -0.1});
        capture("0742-midget-front.png", "ACTUAL GAME MODEL | Bowed bonnet, torpedo wings and vertical-slat grille",
                false, 43.0f, Vec3{0.0, 1.0, -4.7}, Vec3{0.0, 0.56, -0.5});
        capture("0742-midget-side.png",
                "ACTUAL GAME MODEL | 2.032 m wheelbase, low cockpit and early square rear arch", false, 43.0f,
                Vec3{3.8, 1.0, 0.0}, Vec3{0.0, 0.53, 0.0});
        capture("0742-midget-rear-three-quarter.png",
                "ACTUAL GAME MODEL | Rounded tail / removable quarters and boot lid", false, 43.0f,
                Vec3{-3.3, 1.6, 3.9}, Vec3{0.0, 0.55, 0.35});
        // Aims at a front wheel's hub. Its z of -1.016 is half of the 2.032 m wheelbase named in
        // the side view's caption.
        capture("0742-midget-wire-wheel.png",
                "ACTUAL GAME MODEL | Open 60-spoke 4 x 13 inch wire wheel, 145R13 tyre", false, 35.0f,
                Vec3{1.27, 0.48, -1.55}, Vec3{0.59, 0.29, -1.016});
        capture("0742-midget-cockpit.png",
                "ACTUAL GAME MODEL | Separate two seats, dashboard, controls and open cockpit", false, 55.0f,
                Vec3{0.5, 1.7, 0.85}, Vec3{-0.1, 0.52, -0.16});
    }

    // Flips each hinged part, so the same method opens and closes and two calls bring the body
    // back to where it was. A part the car lacks is recorded as a failure and not toggled, while
    // the others still are.
    void toggleOpenings(const std::string& sentence)
    {
        for (const int32_t kind : hingedKinds) {
            const int32_t id = carPartId(kind);
            expect(report, id != 0 && world().toggleHingedPart(id), sentence);
        }
    }

    void bodyOpenings()
    {
        // The first toggle relies on the car having its doors and lids closed, as does the
        // sentence of the second one. The three pictures need the open state between them.
        toggleOpenings("Normal in-world opening uses the physical saved hinge pose");
        capture("0742-midget-open-engine.png",
                "ACTUAL GAME MODEL | Open bonnet and doors / removable 1275 engine and services", false, 43.0f,
                Vec3{-3.0, 2.0, -3.1}, Vec3{0.0, 0.55, -0.4});
        capture("0742-midget-open-boot.png", "ACTUAL GAME MODEL | Boot lid hinge, fuel tank and rear panels", false,
                43.0f, Vec3{2.5, 1.8, 3.0}, Vec3{0.0, 0.5, 1.0});
        capture("0742-midget-lids-raised-side.png",
                localCaption("Bonnet and boot raise above the body; tyres stay grounded"), false, 43.0f,
                Vec3{-3.7, 0.65, 0.0}, Vec3{0.0, 0.65, 0.0});
        toggleOpenings("Body openings return to closed pose");
    }

    // Stands the player at the car-frame point stand (on the ground there) looking at aim.
    Vec3 placeOperator(const Vec3& aimOffset, const Vec3& standOffset)
    {
        // Both offsets are in the car's frame. The height of the standing point is then replaced
        // by the terrain's, so the feet are on the ground whatever y the caller passed.
        const Vec3 aim = carPoint(aimOffset);
        Vec3 stand = carPoint(standOffset);
        stand.y = world().groundHeight(stand.x, stand.z);
        world().character.posture = Posture::Standing;
        world().playerPosition = stand;
        // Yaw 0 faces -z, so the angle is taken from the aim point back to the player. Standing
        // straight behind the aim along +z gives 0, and standing on its +x side gives a quarter
        // turn.
        world().playerYaw = static_cast<float>(std::atan2(stand.x - aim.x, stand.z - aim.z));
        // Read only after posture, position and yaw are set, since the pitch must start from the
        // eye the player really has there. An aim point 0.8 below the eye at a distance of 1.6
        // gives asin(-0.5), 30 degrees down. The zero test below avoids a division by zero.
        const Vec3 eye = app.renderer.characterEyePoint(world(), 0.0f);
        const Vec3 d = aim - eye;
        const double distance = std::sqrt(dot(d, d));
        world().playerPitch = distance > 0.0 ? static_cast<float>(std::asin(d.y / distance)) : 0.0f;
        app.stockDrag = App::StockDrag{};
        return stand;
    }

    bool aimedAtTop(const std::string& prompt)
    {
        // Needs both the pick and the on-screen prompt to agree on the top. The test for 0 keeps a
        // missing top from matching a pick that reports no part.
        const int32_t top = carPartId(kindValue(PartKind::RoadsterSoftTop));
        const AimHit hit = app.pickAimed(4.0f);
        return top != 0 && hit.partId == top && app.buildingPrompt().find(prompt) != std::string::npos;
    }

    // The top counts as folded when its part is open. A missing top also gives false, so a caller
    // that wants it raised must check separately that the part exists.
    bool topFolded()
    {
        const Part* top = carPart(kindValue(PartKind::RoadsterSoftTop));
        return top != nullptr && top->isOpen();
    }

    // 180 steps of 1/60 s make three simulated seconds, time for the top to travel before it is
    // photographed or aimed at.
    void settleMovables()
    {
        for (int step = 0; step < 180; ++step) {
            world().stepMovableParts({}, 1.0f / 60.0f);
        }
    }

    // Starts and ends with the top folded. Raising and folding both go through the App's aim,
    // prompt and use path, as a player would do it from beside the car, and not through a direct
    // toggle.
    void softTopFromOutside()
    {
        expect(report, topFolded(), "New roadster starts with a real folded convertible top");
        app.seatedChaseDistance = 0.0f;
        app.thirdPersonDistance = 0.0f;
        const Vec3 stand = placeOperator(Vec3{-0.38, 0.805, 0.7}, Vec3{-1.6, 1.55, 0.65});
        expect(report, !world().isBodyBlocked(stand), "Outside roof operator stands on actual ground clear of the car");
        expect(report, aimedAtTop("E RAISE TOP"), "Outside player can aim at folded pack and see E RAISE TOP");
        bool used = app.useAimedPart();
        // The part is looked up as well because topFolded() is also false when there is no top,
        // which would otherwise pass as raised.
        expect(report, used && carPart(kindValue(PartKind::RoadsterSoftTop)) != nullptr && !topFolded(),
               "Production E interaction raises the removable soft top");
        settleMovables();
        capture("0742-midget-top-raised-front.png",
                localCaption("Raised vinyl soft top, bows and clear window openings"), false, 43.0f,
                Vec3{-3.0, 1.65, -3.7}, Vec3{0.0, 0.65, 0.0});
        capture("0742-midget-top-raised-rear.png", localCaption("Raised soft top / rear and quarter windows"), false,
                43.0f, Vec3{2.8, 1.55, 3.4}, Vec3{0.0, 0.65, 0.35});
        saveAndLoad("Raised convertible state survives complete world save/load");
        // The raised cloth is higher than the folded pack, so the aim point moves up from 0.805 to
        // 1.29 in the car's frame.
        placeOperator(Vec3{-0.35, 1.29, 0.15}, Vec3{-1.6, 1.9, 0.6});
        expect(report, aimedAtTop("E FOLD TOP"), "Outside player can aim at raised hood and see E FOLD TOP");
        used = app.useAimedPart();
        expect(report, used && topFolded(), "Production E interaction folds the top again");
        settleMovables();
    }

    // Covers one whole visit to a seat: get in, check the eye, take the pictures, measure legs and
    // head, work the top, get out. Driver and passenger share the code, with the cameras mirrored
    // from one side to the other.
    void seat(int32_t kind)
    {
        const bool driver = kind == kindValue(PartKind::DriverSeat);
        const std::string side = driver ? "driver" : "passenger";
        std::string message;
        const int32_t seatId = carPartId(kind);
        bool seated = false;
        if (const Part* part = carPart(kind)) {
            world().playerPosition = world().partWorldPosition(*part);
            seated = world().takeSeatByPart(seatId, message, -1);
        }
        expect(report, seated, "Ordinary seat entry works for driver and passenger");
        const SeatPose pose = world().seatPose(car, seatId, 0);
        // The eye is measured from the ground at the site: with ground at 12.0, an eye at 13.2
        // passes and one at 13.35 fails. The id test fails the check when the car has no such
        // seat.
        expect(report, seatId != 0 && pose.valid && pose.eyePoint.y - siteHeight < 1.3,
               "Seated human eye stays behind the roadster windscreen");

        // This picture is the player's own view, so it is drawn by the App with the HUD showing
        // and read from the screen instead of going through capture. The HUD is hidden again for
        // the framed views.
        app.hudHidden = false;
        app.seatedChaseDistance = 0.0f;
        app.draw();
        app.draw();
        const Image image = LoadImageFromScreen();
        const std::string viewFile = "0742-midget-" + side + "-view.png";
        expect(report, ExportImage(image, (directory / viewFile).string().c_str()), "Actual seated first-person view exports");
        UnloadImage(image);
        app.hudHidden = true;

        if (driver) {
            capture("0742-midget-human-scale.png", "ACTUAL GAME MODEL | Driver seated at human scale", true, 43.0f,
                    Vec3{-2.0, 1.4, -2.3}, Vec3{-0.3, 0.58, 0.15});
        }
        // Mirrors the side cameras: -1 puts them on the driver's side, -x, and +1 on the
        // passenger's. The low view therefore stands at x -2.3 or 2.3.
        const double across = driver ? -1.0 : 1.0;
        capture("0742-midget-" + side + "-floor-clearance.png",
                localCaption("Low side view: seated legs stay inside the car"), true, 45.0f,
                Vec3{2.3 * across, 0.34, 0.0}, Vec3{0.0, 0.34, -0.14});
        capture("0742-midget-" + side + "-footwell.png", localCaption("Bent knees and forward feet in the footwell"),
                true, 57.0f, Vec3{0.95 * across, 1.45, 0.3}, Vec3{0.3 * across, 0.35, -0.26});

        const VehicleViewReport view = app.renderer.vehicleViewReport(world());
        report.report << "seat=" << kind << " posed_leg_min_y=" << view.posedLegMinY
                      << " posed_head_max_y=" << view.posedHeadMaxY << " leg_z=" << view.legMinZ << ","
                      << view.legMaxZ << '\n';
        // The vertex count guards the two limits, so a report with few or no leg vertices cannot
        // pass on untouched minimum values.
        expect(report, view.legVertices > 100 && view.posedLegMinY > 0.2f && view.legMinZ > -0.67f,
               "Actual skinned leg vertices clear floor and toe board for either seat");
        report.report << " head_roof_samples=" << view.headRoofSamples << " min_clearance_m=" << view.minClearance
                      << " tight_xyz=" << view.tightPoint.x << "," << view.tightPoint.y << "," << view.tightPoint.z
                      << '\n';
        // Requires a roof sample for each head vertex, so a vertex with nothing measured above it
        // fails the check instead of being left out of the minimum.
        expect(report, view.ok && view.headRoofSamples == view.headVertices && view.minClearance >= 0.01f,
               "Every actual head/hair vertex has at least 10 mm clearance beneath local cloth, bows and rear pane");

        // The id is reused for both toggles. The second one returns the top to folded, which the
        // next seat's visit expects.
        const int32_t top = carPartId(kindValue(PartKind::RoadsterSoftTop));
        expect(report, top != 0 && world().toggleHingedPart(top), "Convertible raises with an occupant seated");
        capture("0742-midget-" + side + "-top-raised.png", localCaption("Seated occupant beneath raised soft top"), true,
                46.0f, Vec3{2.6 * across, 1.24, -1.75}, Vec3{0.0, 0.77, 0.1});
        expect(report, top != 0 && world().toggleHingedPart(top), "Convertible folds again with occupant seated");
        expect(report, World::leaveSeatThunk(world(), message), "Ordinary driver/passenger exit works");
    }

    // Sets every battery part in the World, not only those of the car, so no other battery keeps
    // its charge when the empty case is tested.
    void setBatteryCharge(float charge)
    {
        for (Part& part : world().parts) {
            if (isBatteryPart(part)) {
                part.batteryCharge = charge;
            }
        }
    }

    void headlights()
    {
        if (Part* floor = carPart(kindValue(PartKind::RoadsterFloor))) {
            // Sets the lowest flag bit on the floor part and leaves its other bits as they were.
            // This is done before the hook, so a test can still undo it or change the charge.
            floor->flags |= 1u;
        }
        world().timeOfDay = 23.0f;
        if (hooks.beforeHeadlights) {
            hooks.beforeHeadlights(world());
        }
        const Vec3 eye{-3.0, 1.3, -3.8};
        const Vec3 target{0.0, 0.5, -0.3};
        capture("0742-midget-headlights-night.png",
                "ACTUAL GAME MODEL | Battery-powered headlamps and illuminated dashboard", false, 43.0f, eye, target);
        // Counted after the capture, when the scene has been drawn in the state being tested. The
        // same order is used for the flat battery below.
        expect(report, app.renderer.activeHeadlightCount() == 1,
               "Roadster produces a real powered headlight projection pair");
        // Charge is the only thing changed between the two pictures, so a difference in the
        // headlight count comes from the battery.
        setBatteryCharge(0.0f);
        capture("0742-midget-headlights-flat-battery.png",
                "ACTUAL GAME MODEL | Empty battery removes powered headlight projection", false, 43.0f, eye, target);
        expect(report, app.renderer.activeHeadlightCount() == 0, "Empty battery disables roadster headlight projection");
        // Back to noon and full charge, because the next step takes a daylight picture.
        world().timeOfDay = 12.0f;
        setBatteryCharge(100.0f);
    }

    void recoverDriverSeat()
    {
        ItemRecord wrench;
        wrench.kind = kindValue(ItemKind::Wrench);
        wrench.count = 1;
        wrench.condition = 100.0f;
        // The hotbar is emptied except for the wrench in the selected slot, so a matching seat
        // found there later must have come from the recovery.
        world().hotbar = Hotbar{};
        world().hotbar[0] = wrench;
        app.selectedHotbarSlot = 0;

        const Part* seat = carPart(kindValue(PartKind::DriverSeat));
        const int32_t seatId = seat != nullptr ? seat->id : 0;
        // The item is made from the seat while it still exists. Recovery removes the part, and
        // this copy is what the hotbar is searched for afterwards.
        const ItemRecord item = seat != nullptr ? itemFromPart(*seat) : ItemRecord{};
        if (seat != nullptr) {
            Vec3 outside = world().partWorldPosition(*seat);
            // Stands the player 1.4 to the -x side of the seat, outside the car but still close to
            // the part being recovered.
            outside.x -= 1.4;
            world().playerPosition = outside;
            app.recoverConstructionPiece(seatId);
        }
        expect(report, seatId != 0 && world().findPart(seatId) == nullptr,
               "Ordinary App recovery removes the actual roadster driver seat");
        int held = -1;
        // Searches slots 6, 5 and 4 in that order and takes the first record equal to the saved
        // item. If the car had no driver seat the loop does not run, held stays -1 and the check
        // below fails.
        for (int slot = 6; slot >= 4 && seatId != 0; --slot) {
            const ItemRecord& candidate = world().hotbar[static_cast<std::size_t>(slot)];
            if (candidate.count != 0 && itemRecordsEqual(candidate, item)) {
                held = slot;
                break;
            }
        }
        if (!expect(report, held >= 0, "Ordinary App recovery retains the roadster seat measurements in a held slot")) {
            // Nothing further can be tested without the item in hand, so only the rest of this
            // step is given up and the run goes on.
            return;
        }
        // The slot must be selected before the preview is updated, because the preview part is
        // built from the held item.
        app.selectHotbarSlot(held);
        app.updateBuildPreview();
        expect(report, seatSized(app.placement.previewPart),
               "Roadster seat placement preview selects the persistent black/piped seat model");
        Part part;
        part.kind = partKindForItem(item.kind);
        // Placed in world space beside the car, 1.7 along +x from the spawn point. The size is
        // taken from the recovered item, which is how the seat's own measurements reach the new
        // part.
        part.position = Vec3{siteX + 1.7, siteHeight + 0.4, siteZ + 0.2};
        part.size = itemSize(item);
        part.condition = item.condition;
        std::string message;
        expect(report, world().placePart(0, message, part),
               "Ordinary placement API accepts recovered roadster seat outside its car");
        // The newly placed part is expected at the end of the list, and the empty test keeps
        // back() from being called on an empty one.
        expect(report, !world().parts.empty() && seatSized(world().parts.back()),
               "Freestanding seat preserves roadster styling independently of its original assembly");
        // Leaves build mode and drops the preview, so the picture shows the placed seat and not a
        // placement ghost.
        app.buildMode = false;
        app.placement = PlacementState{};
        capture("0742-midget-recovered-seat.png",
                "ACTUAL GAME MODEL | Recovered black seat / white piping retains measured style", false, 43.0f,
                Vec3{3.2, 1.2, -1.4}, Vec3{1.3, 0.5, 0.05});
    }
};

}  // namespace

// Works on the App's live World and keeps a full copy to put back on both ways out. A failed spawn
// returns before the summary is written; otherwise the result depends on the failure count alone.
bool runMidgetCheck(App& app, std::ostream& stream, const std::filesystem::path& reportDirectory,
                    const MidgetCheckHooks& hooks)
{
    const World saved = app.world;
    FixtureReport report{stream};
    if (!MidgetRun(app, report, reportDirectory, hooks).run()) {
        app.world = saved;
        return false;
    }
    writeSummary(report, SummaryForm::Semicolon, "Midget App");
    app.world = saved;
    app.hudHidden = false;
    return report.failures == 0;
}

}  // namespace korvale
