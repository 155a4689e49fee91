/*
 * Stages a coyote at a fixed spot in a substitute world, draws it in a series of poses and writes
 * pass or fail lines to the report. The rig is measured first and judged by threshold functions
 * that need no App, then the pictures are drawn from hand-set animal fields. Only after that is
 * the world stepped, so the travel verdict and the save round trip work on a coyote the simulation
 * has moved. All parts share app.world and one FixtureReport, whose failure count decides the
 * result, so the order of the stages matters.
 */
#include "selftest/actors/coyote_check.h"

// Every view draws the World exactly as its coyote fields describe it; the World is
// stepped only in the locomotion rounds, whose discovered-region set is never empty and
// whose discovery clock is reset before each round, so no animal spawns beside the coyote.

#include <cmath>
#include <iomanip>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "render/renderer/rig_geometry_check.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "selftest/support/coyote_views.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/world_staging.h"
#include "sim/creatures/wildlife.h"
#include "world/world.h"

namespace korvale {

namespace {

// The camera positions below are written as literal coordinates around 4000, so moving the site
// means moving them too. coyoteTravelled measures from these same constants.
constexpr double siteX = 4000.0;
constexpr double siteZ = 4000.0;
// These numbers go straight into WildlifeAnimal::state and must agree with the simulation's own
// numbering.
constexpr int32_t patrolState = 5;
constexpr int32_t forageState = 2;
constexpr int32_t restState = 0;
constexpr int32_t alertState = 3;

// Home and target both start at the animal's own position, so it has nowhere to go until a caller
// sets another target. The fixed randomState gives each staged animal the same starting seed, and
// fields not set here, such as speed and gaitPhase, keep the defaults of WildlifeAnimal.
WildlifeAnimal stagedCoyote(uint64_t id, double x, double z, double ground)
{
    WildlifeAnimal coyote;
    coyote.id = id;
    coyote.kind = coyoteKind;
    coyote.state = alertState;
    coyote.position = Vec3{x, ground, z};
    coyote.homeX = x;
    coyote.homeZ = z;
    coyote.targetX = x;
    coyote.targetZ = z;
    coyote.randomState = 123;
    coyote.health = 40.0f;
    coyote.threatId = -1;
    return coyote;
}

// One row of the state pose study; the four values are copied onto the live coyote just before its
// picture is drawn.
struct StatePose {
    int32_t state;
    float stateTimer;
    float health;
    float corpseAge;
};

// Columns are state, stateTimer, health and corpseAge. Only state 13 has zero health and a corpse
// age. The state number becomes part of the picture's file name, so two rows with the same state
// would share one name.
constexpr StatePose statePoses[] = {
    {9, 0.5f, 40.0f, 0.0f}, {10, 0.08f, 40.0f, 0.0f}, {11, 0.8f, 40.0f, 0.0f},
    {12, 0.15f, 40.0f, 0.0f}, {13, 0.0f, 0.0f, 0.8f},
};

}  // namespace

// The caller pairs each entry with its report text by index, so reordering entries here would
// attach verdicts to the wrong sentences.
std::array<bool, 7> coyoteRigVerdicts(const RigGeometryReport& rig)
{
    // The budget bounds are strict: 801 to 7999 triangles pass, 800 and 8000 do not. Flat faces
    // must equal the triangle count exactly, so a single smooth triangle fails the third entry.
    // Weld and UV gaps may reach just under one millionth, while the colour gap must be exactly
    // zero.
    return {
        rig.detailedTriangles > 800 && rig.detailedTriangles < 8000,
        rig.geometryFinite && rig.normalsUnit && rig.bones == 13,
        rig.flatFaces == rig.detailedTriangles && rig.degenerate == 0,
        rig.cream >= 21 && rig.tan >= 51 && rig.saddle >= 21,
        rig.shellComponents == 1 && rig.boundaryEdges == 0 && rig.nonmanifoldEdges == 0 && rig.windingErrors == 0,
        rig.poseSamples == 128 && rig.posedFacesFinite && rig.posedFacesNotDegenerate,
        rig.maximumWeldGap < 0.000001f && rig.maximumUvGap < 0.000001f && rig.maximumColorGap == 0.0f,
    };
}

bool coyoteTravelled(double x, double z)
{
    // The limit is strict and works in any direction: ending at z 3999.4 with x unchanged gives
    // 0.6 and passes, while z 3999.6 gives 0.4 and fails.
    return std::hypot(x - siteX, z - siteZ) > 0.5;
}

bool runCoyoteCheck(App& app, std::ostream& stream, const std::filesystem::path& reportDirectory)
{
    FixtureReport report{stream};
    // A full copy, taken before the next assignment replaces the world; it is the only source for
    // putting the player's world back at the end.
    const World savedWorld = app.world;

    app.world = campFreeNoonWorld();
    // Read from the staged world, so it must follow the assignment above. This one height serves
    // the camera positions around the site and the single replacement coyote.
    const double h = app.world.groundHeight(siteX, siteZ);
    app.world.playerPosition = Vec3{4005.0, h, 4006.0};
    app.screen = App::Screen::Playing;
    app.worldOpen = true;
    app.hudHidden = true;
    app.buildMode = false;
    app.connectionMode = false;
    app.placement = PlacementState{};
    // Each animal stands on the ground height of its own spot. From the first camera at x 4004.8,
    // z 4001.0, animal 1 is about 5.4 m away and animal 2 about 4.8 m, which makes 1 the farther
    // one named in the caption.
    app.world.wildlife = {
        stagedCoyote(1, siteX, 3998.5, app.world.groundHeight(siteX, 3998.5)),
        stagedCoyote(2, siteX, 4001.5, app.world.groundHeight(siteX, 4001.5)),
    };
    // Must be set before the comparison view, where animal 1 shows the preserved rig beside the
    // revised one.
    app.renderer.setPreservedRigCreature(1);

    const RigGeometryReport rig = app.renderer.rigGeometryCheck();
    stream << "detailed_triangles=" << rig.detailedTriangles << " preserved_triangles=" << rig.preservedTriangles
           << " bones=" << rig.bones << '\n';
    const std::array<bool, 7> verdicts = coyoteRigVerdicts(rig);
    expect(report, verdicts[0],
           "Polygonal coyote has a bounded low-poly budget while the complete original rig remains available");
    expect(report, verdicts[1], "Both articulated rigs have finite geometry and unit normals");
    expect(report, verdicts[2], "Every revised triangle has nonzero area and geometric flat normals");
    expect(report, verdicts[3], "Revised coat has distinct cream, warm tan and grey saddle regions");
    stream << "flat_faces=" << rig.flatFaces << " degenerate=" << rig.degenerate << " cream=" << rig.cream
           << " tan=" << rig.tan << " saddle=" << rig.saddle << '\n';
    expect(report, verdicts[4], "Torso, neck, tail and all four limbs form one closed consistently wound fur shell");
    expect(report, verdicts[5], "A dense full gait and head-pose sweep keeps skinned faces finite and nondegenerate");
    expect(report, verdicts[6],
           "Actual expanded render vertices, UVs and coat colours stay coincident across every welded join through "
           "128 poses");
    stream << "shell_components=" << rig.shellComponents << " boundary_edges=" << rig.boundaryEdges
           << " nonmanifold_edges=" << rig.nonmanifoldEdges << " winding_errors=" << rig.windingErrors
           << " pose_samples=" << rig.poseSamples << " maximum_weld_gap=" << rig.maximumWeldGap
           << " maximum_uv_gap=" << rig.maximumUvGap << " maximum_color_gap=" << rig.maximumColorGap
           << " pose_sweep_ms=" << rig.poseSweepMs << '\n';

    // Captures by reference, so each call draws whatever app.world holds at that moment; callers
    // set the animal's fields first. The overlay is off unless asked for, and only the hurt volume
    // view asks.
    const auto view = [&](const std::string& fileName, const std::string& caption, const Vec3& eye,
                          const Vec3& target, bool overlay = false) {
        checkComparisonViews(app, report, reportDirectory, fileName, caption, overlay, eye, target);
    };
    // Discards all earlier pose changes by building a new animal, in the alert state, at the site.
    // It keeps id 2, the one that was not given the preserved rig.
    const auto replaceWildlife = [&] { app.world.wildlife = {stagedCoyote(2, siteX, siteZ, h)}; };
    // Looks the animal up on each call, because replaceWildlife and the simulation may change the
    // container. The list must not be empty when this is called.
    const auto coyote = [&]() -> WildlifeAnimal& { return app.world.wildlife.front(); };
    const auto at = [&](double x, double up, double z) { return Vec3{x, h + up, z}; };

    view("0742-coyote-comparison.png", "PRESERVED ORIGINAL (farther) / REVISED COYOTE (nearer) | Actual game rigs",
         at(4004.8, 1.5, 4001.0), at(4000.0, 0.55, 4000.0));

    replaceWildlife();
    // No staged coyote has id 0, so from here on the pictures show the revised rig.
    app.renderer.setPreservedRigCreature(0);
    const Vec3 detailEye = at(4001.35, 0.74, 3998.55);
    const Vec3 detailTarget = at(4000.0, 0.36, 3999.93);
    view("0742-coyote-detail.png", "REVISED COYOTE | Polygonal anatomy, sandy coat, cream throat and grey saddle",
         detailEye, detailTarget);
    const Vec3 profileEye = at(4003.0, 1.1, 4000.1);
    const Vec3 profileTarget = at(4000.0, 0.5, 3999.98);
    view("0742-coyote-profile.png", "REVISED COYOTE | Tucked waist and low black-tipped tail", profileEye,
         profileTarget);
    view("0742-coyote-detail-left.png", "REVISED COYOTE | Opposite-side depth and ear inspection",
         at(3998.65, 0.74, 3998.55), detailTarget);
    view("0742-coyote-front.png", "REVISED COYOTE | Front ear and muzzle depth inspection", at(4000.15, 1.0, 3997.4),
         at(4000.0, 0.65, 3999.7));
    view("0742-coyote-rear.png", "REVISED COYOTE | Rear shoulder and tail inspection", at(3998.0, 1.25, 4002.0),
         at(4000.0, 0.55, 4000.0));

    coyote().state = patrolState;
    coyote().speed = 1.5f;
    for (int j = 0; j <= 15; ++j) {
        // The world is not stepped here, so the phase is set by hand and the coyote stays in
        // place. Steps of pi/8 from 0 to 15 pi/8 cover one full turn without drawing the starting
        // phase twice.
        coyote().gaitPhase = static_cast<float>(j * std::numbers::pi / 8.0);
        view("0742-coyote-walk-" + std::to_string(j) + ".png", "REVISED COYOTE | Articulated walk-phase inspection",
             profileEye, profileTarget);
    }
    // The sign picks the side of the camera, x 3998.7 or 4001.3, and n gives phases of pi/2 and 3
    // pi/2, half a turn apart.
    for (const int s : {-1, 1}) {
        for (const int n : {1, 3}) {
            coyote().gaitPhase = static_cast<float>(n * std::numbers::pi / 2.0);
            view("0742-hind-join-" + std::to_string(s) + "-" + std::to_string(n) + ".png",
                 "CONNECTED COYOTE | Hip, knee and paw at gait extremes", at(4000.0 + 1.3 * s, 0.65, 4000.95),
                 at(4000.0, 0.42, 4000.2));
        }
    }

    const Vec3 forageEye = at(4002.3, 1.1, 3997.5);
    const Vec3 forageTarget = at(4000.0, 0.5, 3999.85);
    // Nothing resets gaitPhase here, so the forage, rest, distance and orbit views keep the 3 pi/2
    // set by the last hind-join view.
    coyote().state = forageState;
    coyote().speed = 0.0f;
    view("0742-coyote-forage.png", "REBUILT COYOTE | Existing foraging articulation", forageEye, forageTarget);
    coyote().state = restState;
    view("0742-coyote-rest.png", "REBUILT COYOTE | Existing rest articulation", forageEye, forageTarget);

    coyote().state = alertState;
    // The camera stands at x 4044 and then 4046, one metre on either side of the 45 metres named
    // in the caption.
    for (const int d : {44, 46}) {
        view("0742-coyote-distance-" + std::to_string(d) + ".png",
             "REBUILT COYOTE | Same rig through former 45-metre transition", at(4000.0 + d, 1.1, 4000.0),
             at(4000.0, 0.6, 4000.0));
    }
    std::filesystem::create_directories(reportDirectory / "orbit");
    for (int k = 0; k <= 11; ++k) {
        // Twelve steps of 30 degrees on a 2.5 m circle; k = 3 puts the camera at x 4000, z 4002.5.
        // Stopping at 11 avoids repeating the first view.
        const double a = k * 2.0 * std::numbers::pi / 12.0;
        view("orbit/" + std::to_string(k) + ".png", "REBUILT COYOTE | Rotating camera surface inspection",
             at(4000.0 + 2.5 * std::cos(a), 1.05, 4000.0 + 2.5 * std::sin(a)), at(4000.0, 0.6, 4000.0));
    }

    replaceWildlife();
    coyote().state = alertState;
    view("0742-coyote-hurt-volumes.png", "ACTUAL SHARED HURT VOLUMES | Head gold / torso green / limbs blue",
         at(4001.8, 1.0, 3998.1), at(4000.0, 0.45, 3999.9), true);

    for (const StatePose& pose : statePoses) {
        coyote().state = pose.state;
        coyote().speed = 0.0f;
        coyote().stateTimer = pose.stateTimer;
        coyote().health = pose.health;
        coyote().corpseAge = pose.corpseAge;
        view("0742-coyote-state-" + std::to_string(pose.state) + ".png",
             "STATE POSE STUDY | " + wildlifeStateName(pose.state), at(4001.8, 1.0, 3998.1),
             at(4000.0, 0.4, 3999.9));
    }

    // The pose study ends on state 13 with zero health, so a fresh animal with health 40 is needed
    // before the simulation runs.
    replaceWildlife();
    coyote().state = patrolState;
    coyote().targetX = 4000.0;
    // The target lies 20 m away, while all rounds together simulate 1.6 s, so the coyote would
    // need 12.5 m/s to reach it before the last picture.
    coyote().targetZ = 3980.0;
    coyote().heading = 0.0f;
    coyote().stateTimer = 30.0f;
    app.world.wildlifeSpawnRecord.insert(0);
    std::filesystem::create_directories(reportDirectory / "locomotion");
    WildlifeObserver observer;
    // About 64 m from the site horizontally, 45 m along each axis.
    observer.position = Vec3{4045.0, h, 4045.0};
    observer.characterId = 0;
    observer.active = true;
    const std::vector<WildlifeObserver> observers{observer};
    for (int r = 0; r <= 23; ++r) {
        app.world.wildlifeClock = 0.0f;
        // Four steps of 1/60 s advance each picture by 1/15 s. Over 24 rounds that is 1.6 s, so
        // passing the travel check takes an average net speed above roughly 0.31 m/s.
        for (int step = 0; step < 4; ++step) {
            app.world.stepWildlife(observers, nullptr, 1.0f / 60.0f);
        }
        // Guards the front() call that follows. A replacement starts again at the site in the
        // alert state, so any distance covered before it no longer counts.
        if (app.world.wildlife.empty()) {
            replaceWildlife();
        }
        const WildlifeAnimal& walker = coyote();
        std::ostringstream caption;
        caption << "ACTUAL SIMULATED TRAVEL | " << wildlifeStateName(walker.state) << ' ' << std::fixed
                << std::setprecision(6) << walker.speed << " m/s";
        const Vec3 p = walker.position;
        // The camera keeps a fixed offset from the walker and uses its own height rather than h,
        // so the animal stays framed and its travel shows against the ground.
        view("locomotion/" + std::to_string(r) + ".png", caption.str(), Vec3{p.x + 1.8, p.y + 0.85, p.z - 1.9},
             Vec3{p.x, p.y + 0.35, p.z - 0.1});
    }

    // The emptiness test comes first because front() on an empty list is undefined; an empty list
    // counts as not having travelled.
    const bool moved = !app.world.wildlife.empty() &&
                       coyoteTravelled(app.world.wildlife.front().position.x, app.world.wildlife.front().position.z);
    expect(report, moved,
           "Moving-world animation evidence includes actual simulated travel rather than only an in-place phase "
           "loop");
    std::string message;
    // Must run before the saved world returns, since the text has to contain the coyote that has
    // just walked. Reading goes into a separate World, which leaves the staged one untouched.
    const std::string text = serializeWorld(app.world, message);
    World readBack;
    expect(report, deserializeWorld(text, readBack, message),
           "Current wildlife records round-trip through the world save codec");

    app.renderer.setPreservedRigCreature(0);
    app.world = savedWorld;
    app.hudHidden = false;
    writeSummary(report, SummaryForm::Semicolon, "Coyote App");
    return report.failures == 0;
}

}  // namespace korvale
