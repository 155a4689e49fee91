/*
 * Drives one hand-built trike through wiring, driving, saving, leaving, carrying and unwiring, all
 * on the App's own World. The stage helper fills that World and returns the part ids by which
 * later steps find the seat, handlebar, engine and axle. The order matters: the links made first
 * are what the drive, the reload and the grab are judged on, and the last step removes one of
 * them. Pointers to parts and builds are looked up again for each stage, because the reload
 * replaces the World. Only a refused seat ends the run early.
 */
#include "selftest/smoke/custom_controls_suite.h"

// The links are made through the App's link tool exactly as two clicks would make them;
// the reload check judges only a World really read back from the save, so a reload that
// found nothing fails it instead of passing on the World still in memory.

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "selftest/smoke/journey_reload.h"
#include "selftest/smoke/smoke_aim.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/custom_builds.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "sim/characters/player_input.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/drivetrain.h"
#include "sim/vehicles/mechanical_link.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// Rows of the handlebar trike, in append order.
constexpr std::size_t frameRow = 0;
constexpr std::size_t seatRow = 1;
constexpr std::size_t bearingRow = 2;
constexpr std::size_t handlebarRow = 4;
constexpr std::size_t rearAxleRow = 6;
constexpr std::size_t engineRow = 7;

constexpr float stepSeconds = 1.0f / 60.0f;
constexpr double eyeTolerance = 0.02;  // metres

// Ids of the staged build and its parts, in the order of the rows it was made from. The index in
// part() is not checked, so a row constant must stay below the number of rows appended.
struct Trike {
    int32_t build = 0;
    std::vector<int32_t> parts;
    int32_t part(std::size_t row) const { return parts[row]; }
};

// Starts from a fresh World, so parts and links of an earlier section cannot enter the counts
// below. The jeep goes to (-100, -100) while the trike stands at (70, 70), some 240 m apart, which
// keeps it out of the drive and the picture.
Trike stage(App& app)
{
    app.world = World{};
    World& world = app.world;
    world.jeepPosition = Vec3{-100.0, 0.0, -100.0};
    // Already stocked: no new-world stocking may add to this World.
    world.initialStockAdded = true;
    world.outfitChestAdded = true;
    Trike trike;
    trike.build = appendBuildRecord(
        world, Vec3{70.0, terrainHeight(world.seed, world.generation, 70.0, 70.0) + 1.1, 70.0});
    trike.parts = appendBuildRows(world, trike.build, handlebarTrikeRows(), false);
    app.buildMode = false;
    app.connectionMode = true;
    // Source 0 means no part is picked yet, so the next click starts a link instead of finishing
    // one.
    app.linkSource = 0;
    app.linkMode = 0;
    app.screen = App::Screen::Playing;
    app.thirdPersonDistance = 0.0f;
    return trike;
}

// The first call picks the source and the second completes the link. That is why the checks after
// a good link also expect linkSource to be back at 0.
void link(App& app, int32_t from, int32_t to)
{
    app.connectMechanicalLink(from);
    app.connectMechanicalLink(to);
}

// Exactly the control link and the drive route, in any order.
bool keepsBothLinks(const World& world, const Trike& trike)
{
    // Both links are spelled out from source to destination with their kind. The size test rules
    // out an extra link and the two counts rule out a doubled one: two copies of the control link
    // would have size 2 but count 0 for the drive route.
    const MechanicalLink control{trike.part(seatRow), trike.part(handlebarRow), mechanicalDriverLink};
    const MechanicalLink drive{trike.part(engineRow), trike.part(rearAxleRow), mechanicalDriveLink};
    const std::vector<MechanicalLink>& links = world.mechanicalLinks;
    return links.size() == 2 && std::count(links.begin(), links.end(), control) == 1 &&
           std::count(links.begin(), links.end(), drive) == 1;
}

// Repeats one unchanged input at the fixed step, so 240 steps are four simulated seconds and 120
// are two.
void step(World& world, const PlayerInput& input, int count)
{
    for (int i = 0; i < count; ++i) {
        world.stepSinglePlayer(input, true, stepSeconds);
    }
}

bool capture(App& app, FixtureReport& fixture)
{
    AppCaptureSteps steps;
    steps.frames = 1;
    return captureApp(app, fixture, saveRootParent(app), "custom-vehicle-driving.png", steps,
                      CaptureRule{CaptureRecording::FixedSentence, "Custom driver camera capture"});
}

}  // namespace

bool runCustomControlsSuite(App& app, std::ostream& stream, const CustomControlsHooks& hooks)
{
    FixtureReport fixture{stream};
    const Trike trike = stage(app);
    // Calling an empty std::function throws, so the hook is tested first.
    if (hooks.staged) {
        hooks.staged(app);
    }

    link(app, trike.part(seatRow), trike.part(handlebarRow));
    expect(fixture, app.linkSource == 0 && app.world.mechanicalLinks.size() == 1,
           "Wire UI assigns driver seat to physical handlebars");
    // The kind is chosen before the two clicks, since the tool makes the link in whatever mode is
    // set. Afterwards it goes back to 0, the mode that made the seat link.
    app.linkMode = mechanicalDriveLink;
    link(app, trike.part(engineRow), trike.part(rearAxleRow));
    expect(fixture, app.linkSource == 0 && app.world.mechanicalLinks.size() == 2,
           "Prototype drive route uses separate link kind");
    app.linkSource = 0;
    app.linkMode = 0;
    // The frame is no handlebar, so this link must be refused while the count stays at 2.
    link(app, trike.part(seatRow), trike.part(frameRow));
    expect(fixture, app.world.mechanicalLinks.size() == 2, "Invalid control destination preserves existing connections");
    // Drops any source the refused link left picked, so nothing stays half linked when the tool is
    // put away.
    app.linkSource = 0;
    app.connectionMode = false;

    // Puts the player at the seat before taking it. A missing seat leaves the player in place and
    // lets the seating check below decide.
    const Part* seat = app.world.findPart(trike.part(seatRow));
    if (seat != nullptr) {
        app.world.playerPosition = app.world.partWorldPosition(*seat);
    }
    std::string refusal;
    const bool seated = app.world.takeSeatByPart(trike.part(seatRow), refusal, 0);
    // The rest of the run needs a driver, so a refusal is written out and ends it here.
    if (!expect(fixture, seated, "Custom seat enters connected build")) {
        stream << refusal << '\n';
        return false;
    }

    // The engine is set running directly; starting it is not part of what is checked.
    if (Assembly* build = app.world.findAssembly(trike.build)) {
        build->controls.engineState = EngineState::Running;
    }
    app.seatedChaseDistance = 0.0f;
    app.world.playerYaw = 0.0f;
    app.world.playerPitch = 0.0f;
    // A frame is drawn first, so the eye point and the camera are both read after rendering in the
    // same level pose. Chase distance 0 selects the first-person view.
    app.draw();
    const Vec3 seatedEye = app.renderer.seatedEyePoint(app.world);
    expect(fixture, length(app.viewCamera().position - seatedEye) < eyeTolerance,
           "Custom first person uses rendered driver's eye");

    // Four seconds with jump held and no throttle come first, then two seconds of full forward
    // with half steer.
    PlayerInput braking;
    braking.jumpHeld = true;
    step(app.world, braking, 240);
    PlayerInput driving;
    driving.forward = 1.0f;
    driving.steer = 0.5f;
    step(app.world, driving, 120);
    // Looked up after the steps, so the angle is the one the simulation left, not a staged value.
    const Part* bearing = app.world.findPart(trike.part(bearingRow));
    expect(fixture, bearing != nullptr && std::fabs(bearing->turnAngle) > 0.01f,
           "Assigned handlebars physically turn fork bearing");
    expect(fixture, app.world.analyzeDrivetrain(trike.build).wheelCount == 3,
           "Three-wheel topology recognized from connected parts");

    // The chase view from 8 m back shows the whole trike, and the cleared notice keeps earlier
    // messages out of the picture.
    app.seatedChaseDistance = 8.0f;
    app.world.playerYaw = -0.7f;
    app.world.playerPitch = -0.15f;
    app.notice.clear();
    app.noticeTime = 0.0f;
    capture(app, fixture);

    expect(fixture, app.saveJourney(false), "Custom occupied vehicle saves through application");
    // The reload replaces the App's World, so build and seat are compared by id, which must
    // survive the save.
    const bool reloaded = reloadJourneyIntoApp(app, false);
    expect(fixture,
           reloaded && app.world.mechanicalLinks.size() == 2 && app.world.seatAssemblyId == trike.build &&
               app.world.seatPartId == trike.part(seatRow),
           "Reload preserves custom driving and connections");

    // The trike is brought to rest before E is pressed, so leaving is tried from a standstill.
    if (Assembly* build = app.world.findAssembly(trike.build)) {
        build->velocity = Vec3{};
        build->speed = 0.0f;
    }
    app.interact();
    expect(fixture, app.world.seatAssemblyId == 0 && !app.world.inDriverSeat, "E leaves custom vehicle");

    app.world.hotbar[0] = ItemRecord{};
    app.world.hotbar[0].kind = kindValue(ItemKind::AssemblyTool);
    app.world.hotbar[0].count = 1;
    app.selectedHotbarSlot = 0;
    app.seatedChaseDistance = 0.0f;
    app.thirdPersonDistance = 0.0f;
    // Stands the player 1.25 m above the seat and aims down at it, so that the tool's target is a
    // part of this build.
    if (const Part* target = app.world.findPart(trike.part(seatRow))) {
        const Vec3 seatPoint = app.world.partWorldPosition(*target);
        app.world.playerPosition = Vec3{seatPoint.x, seatPoint.y + 1.25, seatPoint.z};
        aimAt(app, seatPoint);
    }
    const bool grabbed = app.grabAssembly();
    expect(fixture, grabbed && app.heldAssembly == trike.build, "Assembly tool grabs a previously wired custom vehicle");
    if (grabbed) {
        // One step of carrying, with the links compared while the build is still held and again
        // once it is placed.
        app.updateHeldAssembly(stepSeconds);
        expect(fixture, keepsBothLinks(app.world, trike),
               "Moving preview preserves seat and drivetrain connections during simulation");
        const bool placed = app.placeHeldAssembly(false);
        expect(fixture, placed && keepsBothLinks(app.world, trike), "Placing a grabbed custom vehicle retains all wiring");
    }

    // Two driven wheels out of three: the drive route reaches only the rear axle, while the front
    // wheel steers.
    const DrivetrainSummary moved = app.world.analyzeDrivetrain(trike.build);
    expect(fixture, moved.drivenWheelCount == 2 && moved.steeredBearingCount > 0,
           "Moved custom vehicle retains functional steering and driven wheels");
    // The drive route does not touch the handlebar, so exactly one of the two links must remain.
    app.world.removeConnectionsOfPart(trike.part(handlebarRow));
    expect(fixture, app.world.mechanicalLinks.size() == 1, "Disconnect removes control link without removing drive route");
    app.connectionMode = false;
    app.linkSource = 0;
    app.seatedChaseDistance = 0.0f;
    writeSummary(fixture, SummaryForm::Semicolon, customControlsTitle);
    return fixture.failures == 0;
}

}  // namespace korvale
