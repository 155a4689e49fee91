/*
 * Drives one pass through a bus cabin by putting items, position and view into the App, then
 * calling its pick, use, preview and confirm functions and checking what changed. BusUiRun holds
 * the staged part ids, the ground height and the report, and its steps depend on each other: the
 * seats placed first are later boarded, aimed from and checked for survival. A failed require ends
 * the scenario, so later steps rely on what earlier ones proved, while a failed expect is counted
 * and the run goes on. The World and App state are copied before the scenario and written back
 * after it.
 */
#include "selftest/vehicles/bus_ui_check.h"

// Every step stands the player where a person would stand, turns the view through a
// point, draws one frame and asks the production pick; the actions are then the ones E,
// a click or X reach. Only the staging and the two forged previews write App or World
// state directly. The cabin World is a fresh one; the caller's comes back at the end
// whatever happened.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "save/save_text_writer.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/world_staging.h"
#include "sim/collision/posture_tables.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr int32_t busGeneration = 1;
constexpr float aimReach = 4.0f;
constexpr float floorReach = 5.0f;

// A count of exactly 1 lets a later count of 0 in the slot prove that a placement used the item
// up.
ItemRecord heldItem(int32_t kind)
{
    ItemRecord item;
    item.kind = kind;
    item.count = 1;
    item.condition = 100.0f;
    return item;
}

// What the run changes of the App besides its World.
struct CabinAppState {
    // The field order matters: cabinStateOf fills this struct by position. A new field has to be
    // added here, in cabinStateOf and in putBack, or it will not survive the run.
    App::Screen screen = App::Screen::Playing;
    bool buildMode = false;
    bool jeepAttachment = false;
    bool surfaceSnap = true;
    bool gridSnap = false;
    int32_t selectedSlot = 4;
    float placementYaw = 0.0f;
    float placementPitch = 0.0f;
    float placementRoll = 0.0f;
    float heightOffset = 0.0f;
    float distanceOffset = 0.0f;
    int32_t attachFaceIndex = 0;
};

CabinAppState cabinStateOf(const App& app)
{
    // Positional initialisation in the struct's field order. Two neighbouring bools or floats
    // swapped here would still compile and come back exchanged.
    return CabinAppState{app.screen,         app.buildMode,    app.jeepAttachment, app.surfaceSnap,
                         app.gridSnap,       app.selectedHotbarSlot, app.placementYaw, app.placementPitch,
                         app.placementRoll,  app.heightOffset, app.distanceOffset, app.attachFaceIndex};
}

void putBack(App& app, const CabinAppState& state)
{
    app.screen = state.screen;
    setBuildToggles(app, state.buildMode, state.jeepAttachment, state.surfaceSnap, state.gridSnap);
    app.selectedHotbarSlot = state.selectedSlot;
    app.placementYaw = state.placementYaw;
    app.placementPitch = state.placementPitch;
    app.placementRoll = state.placementRoll;
    app.heightOffset = state.heightOffset;
    app.distanceOffset = state.distanceOffset;
    app.attachFaceIndex = state.attachFaceIndex;
}

// Height is left out, so a point offset by (0.003, 0.4, 0.004) counts as 0.005 away.
double horizontalDistance(const Vec3& a, const Vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Good for one run: stage() fills most ids only while they are still 0, so a second pass on the
// same object would keep ids from the first World.
class BusUiRun {
public:
    BusUiRun(App& app, std::ostream& stream, const std::function<void(App&)>& staged)
        : app(app), report{stream, CheckForm::Older}, staged(staged),
          renderSceneFrame(aimCameraSceneFrame(app, sceneFrames::busInterface))
    {
    }

    bool run()
    {
        // A full copy taken before stage() replaces app.world. runGuarded ends the scenario at a
        // failed require and control comes back here, so the lines that restore the state run in
        // that case too.
        const World savedWorld = app.world;
        const CabinAppState savedState = cabinStateOf(app);
        runGuarded(report, stops::busInterface, [this] { scenario(); });
        app.world = savedWorld;
        putBack(app, savedState);
        // The preview is cleared rather than restored, because it can name parts of the cabin
        // World, such as targetPart, that mean nothing in the caller's.
        app.placement = PlacementState{};
        resetPlacementDrag(app);
        writeSummary(report, SummaryForm::Blank, "Bus UI");
        return report.failures == 0;
    }

private:
    // Builds the World and sets the App toggles before the bus is spawned, then looks up the part
    // ids the later steps aim at.
    void stage()
    {
        World world;
        world.generation = busGeneration;
        world.campEnabled = false;
        world.jeepPresent = false;
        // The camp is switched off and also moved far from the origin, where the bus stands.
        world.campPosition = Vec3{10000.0, 0.0, 10000.0};
        world.heatSeverity = 0;
        world.hotbar = Hotbar{};
        world.timeOfDay = 10.5f;
        app.world = std::move(world);
        app.screen = App::Screen::Playing;
        setBuildToggles(app, false, false, true, false);
        app.selectedHotbarSlot = 4;
        resetPlacementAdjustment(app);
        app.distanceOffset = 0.0f;
        app.attachFaceIndex = 0;
        resetPlacementDrag(app);

        // The ground height is asked for with the same seed and generation the World carries, so
        // the bus rests on the terrain that is drawn. Later heights are given as h plus an offset.
        h = terrainHeight(app.world.seed, busGeneration, 0.0, 0.0);
        bus = app.world.spawnCompactBus(0.0f, 85.0f, Vec3{0.0, h, 0.0});
        suppressSitesNearOrigin(app.world);
        // The hook runs before the ids are gathered, so a part it removes leaves its id at 0 and
        // the first require in scenario() reports it.
        if (staged) {
            staged(app);
        }
        // Parts of other assemblies are skipped. The first frame, door and driver seat in list
        // order win, and an id left at 0 means not found.
        for (const Part& part : app.world.parts) {
            if (part.assemblyId != bus) {
                continue;
            }
            if (part.kind == kindValue(PartKind::BusFrame) && frame == 0) {
                frame = part.id;
            } else if (part.kind == kindValue(PartKind::BusEntryDoor) && door == 0) {
                door = part.id;
            } else if (part.kind == kindValue(PartKind::DriverSeat) && driverSeat == 0) {
                // Of the window panels, the one wanted has a negative x and a z within 0.01 of
                // 0.05 in its stored position; recoverBodyPanel aims at the same z from the
                // negative x side.
                driverSeat = part.id;
            } else if (part.kind == kindValue(PartKind::BusWindowPanel) && panel == 0 && part.position.x < 0.0 &&
                       std::fabs(part.position.z - 0.05) <= 0.01) {
                panel = part.id;
            } else if (part.kind == kindValue(PartKind::TrailerAxle)) {
                axle = part.id;  // the last one in list order
            }
        }
    }

    // The player's eye at (x, h + a, z), looking through target along a fixed yaw or
    // towards it; one frame, then the pick.
    AimHit aimAt(double x, double a, double z, std::optional<float> yaw, const Vec3& target, float reach)
    {
        // The player's position is set at the feet: the posture's eye height is subtracted so that
        // the eye comes out at h + a.
        World& world = app.world;
        world.playerPosition =
            Vec3{x, h + a - eyeHeightForPosture(static_cast<uint32_t>(world.character.posture)), z};
        // Yaw 0 looks towards negative z and pi/2 towards negative x. Standing at x 0, z -0.55 and
        // aiming at x -0.68, z 0.35 gives atan2(0.68, -0.9), about 2.49.
        world.playerYaw = yaw ? *yaw : static_cast<float>(std::atan2(x - target.x, z - target.z));
        // The eye is read back from the renderer after position and yaw are set, so the pitch fits
        // the eye actually used for the view and not just the nominal height.
        const Vec3 eye = app.renderer.characterEyePoint(world, app.options.headBob);
        const Vec3 d = target - eye;
        const double distance = length(d);
        // Pitch is the arcsine of the rise over the distance: a target 1.62 below and 1.97 away
        // gives about -0.96. The zero case avoids a division by zero when eye and target coincide.
        world.playerPitch = distance > 0.0 ? static_cast<float>(std::asin(d.y / distance)) : 0.0f;
        resetPlacementDrag(app);
        renderSceneFrame();
        return app.pickAimed(reach);
    }

    // A missing part yields the origin, so callers pass ids that a require has already confirmed.
    Vec3 worldPositionOf(int32_t partId) const
    {
        const Part* part = app.world.findPart(partId);
        return part != nullptr ? app.world.partWorldPosition(*part) : Vec3{};
    }

    // The order is fixed by state: seats are placed in build mode, which is off again before one
    // is boarded; the fitting checks need the player seated; the panel step needs the player on
    // foot. The picture comes last and shows the bus with both seats in and the panel gone.
    void scenario()
    {
        stage();
        require(report, frame != 0 && door != 0 && driverSeat != 0 && panel != 0,
                "Bus UI fixture has separately addressable frame, entry, driver seat and body panel");
        // The door is closed explicitly, so the prompt expected first is E OPEN however the bus
        // was spawned.
        app.world.findPart(door)->setOpen(false);
        entryDoor();
        driverStation();
        // The two passes differ in rotation, 0 and a quarter turn, and in floor point, so a
        // placement that snapped to one fixed spot or angle would fail at least one of them.
        const int32_t first = placePassengerSeat(0.0f, Vec3{0.0, 2.72, -0.55}, Vec3{-0.68, h + 1.1, 0.35});
        const int32_t second = placePassengerSeat(static_cast<float>(std::numbers::pi / 2.0), Vec3{0.15, 2.72, 2.45},
                                                  Vec3{0.38, h + 1.1, 1.2});
        app.buildMode = false;
        app.placement = PlacementState{};
        boardPassengerSeat(second);
        passengerFitting();
        require(report, app.world.leaveSeat(message), "Passenger can leave a freely placed cabin seat");
        recoverBodyPanel(first, second);
        capture();
    }

    void entryDoor()
    {
        // The yaw of pi/2 faces negative x, straight from x 3.1 to the door at x 1.25, a distance
        // of 1.85 against a reach of 4.
        AimHit hit = aimAt(3.1, 1.7, -2.5, static_cast<float>(std::numbers::pi / 2.0), Vec3{1.25, h + 1.35, -2.5},
                           aimReach);
        require(report, hit.partId == door && app.buildingPrompt() == "E OPEN",
                "Looking at the closed bus door offers its actual entry command");
        const bool acted = app.useAimedPart();
        const Part* opened = app.world.findPart(door);
        // The null test comes before isOpen(), and a failed require stops the run, so opened is
        // not null where it is dereferenced below.
        require(report, acted && opened != nullptr && opened->isOpen(),
                "Using the entry command opens the actual removable door");
        // The offset is in the door's own axes and is turned into world axes before it is added.
        // The aim therefore follows the door's orientation to where the folded leaves are, about
        // 0.57 from the part's origin.
        const Vec3 leaves =
            app.world.partWorldPosition(*opened) + app.world.partVectorToWorld(*opened, Vec3{-0.274, 0.0, -0.5});
        hit = aimAt(3.1, 1.8, -2.8, std::nullopt, leaves, aimReach);
        expect(report, hit.partId == door && app.buildingPrompt() == "E CLOSE",
               "The folded entry leaves remain selectable at their physical position");
    }

    void driverStation()
    {
        // The eye stands inside the cabin, 2.65 above the ground, so the pick has to reach the
        // seat past whatever lies between.
        const AimHit hit = aimAt(-0.05, 2.65, -1.15, std::nullopt, worldPositionOf(driverSeat), aimReach);
        require(report, hit.partId == driverSeat, "The driver seat can be picked through the empty cabin");
        const bool acted = app.useAimedPart();
        require(report,
                acted && app.world.inDriverSeat && app.world.seatAssemblyId == bus &&
                    app.world.seatPartId == driverSeat,
                "The ordinary bus driver seat starts driving through the production interaction");
        // The player must be on foot again, since the next step sets a standing position and aims
        // at the floor.
        require(report, app.world.leaveSeat(message), "Driver can leave the seat before furnishing the bus");
    }

    // One pass: the seat item in slot 4 turned by rotation, the floor aimed at from
    // stand (x, a, z); returns the placed seat's id.
    int32_t placePassengerSeat(float rotation, const Vec3& stand, const Vec3& floorPoint)
    {
        // Here stand.y is a height above the terrain, while floorPoint.y is a world height with h
        // already added: 2.72 against h + 1.1 puts the eye 1.62 above the floor.
        app.buildMode = true;
        app.world.hotbar[4] = heldItem(kindValue(ItemKind::PassengerSeat));
        app.selectHotbarSlot(4);
        app.placementYaw = rotation;
        const AimHit hit = aimAt(stand.x, stand.y, stand.z, std::nullopt, floorPoint, floorReach);
        // A normal with y above 0.99 is within about 8 degrees of straight up, which rules out a
        // side face of the frame.
        require(report, hit.partId == frame && hit.normal.y > 0.99,
                "Interior floor is picked at its real top face, without a solid cabin bounding box");
        app.updateBuildPreview();
        require(report,
                app.placement.valid && app.placement.targetPart == frame &&
                    app.placement.previewPart.assemblyId == bus,
                "Passenger-seat preview attaches anywhere on the bus floor");
        // Where the seat's rail meets the floor: the point the player chose.
        expect(report, horizontalDistance(app.placement.markerPoint, floorPoint) < 0.015,
               "Face placement preserves a player-chosen position without forced seating sockets");
        // Both values are read before the confirmation: the new seat is expected to take
        // nextPartId, and the list must grow by exactly one.
        const int32_t id = app.world.nextPartId;
        const std::size_t parts = app.world.parts.size();
        app.confirmPlacement();
        require(report,
                app.world.hotbar[4].count == 0 && app.world.parts.size() == parts + 1 &&
                    app.world.findPart(id) != nullptr,
                "Confirming the preview consumes and places exactly one passenger seat");
        const Part* seat = app.world.findPart(id);
        expect(report,
               seat->parentPartId == frame && seat->assemblyId == bus && std::fabs(seat->yaw - rotation) < 0.001f,
               "Placed passenger seat keeps the chosen rotation and bus attachment");
        return id;
    }

    void boardPassengerSeat(int32_t seat)
    {
        // The seat is picked from a new position by its id, so hitting the other passenger seat
        // would fail here.
        const AimHit hit = aimAt(0.1, 2.7, 1.9, std::nullopt, worldPositionOf(seat), aimReach);
        require(report, hit.partId == seat, "A freely rotated passenger seat remains selectable inside the cabin");
        const bool acted = app.useAimedPart();
        require(report,
                acted && app.world.inPassengerSeat && !app.world.inDriverSeat && app.world.seatPartId == seat,
                "Interacting with the custom passenger seat boards as a passenger");
    }

    void passengerFitting()
    {
        // The axle is not among the parts scenario() requires, so it is checked here before it is
        // dereferenced.
        require(report, axle != 0 && app.world.findPart(axle) != nullptr,
                "Passenger fitting regression has a real bus axle");
        const Part& axlePart = *app.world.findPart(axle);
        // The fitting point is the axle's end: half its length along its own x axis, turned into
        // world axes and added to its position.
        const Vec3 fitting = app.world.partWorldPosition(axlePart) +
                             app.world.partVectorToWorld(axlePart, Vec3{partSize(axlePart).x * 0.5, 0.0, 0.0});
        const Part* seat = app.world.findPart(app.world.seatPartId);
        if (seat != nullptr) {
            const Vec3 toFitting = fitting - app.aimCamera().position;
            const Vec3 d = toFitting * (1.0 / length(toFitting));
            // The view is turned to the fitting through the seat's own axes, because this seat
            // stands a quarter turn round and the angles are worked out relative to it.
            const ViewAngles view = seatedViewAngles(d, app.world.partVectorToWorld(*seat, Vec3{1.0, 0.0, 0.0}),
                                                     app.world.partVectorToWorld(*seat, Vec3{0.0, 1.0, 0.0}),
                                                     app.world.partVectorToWorld(*seat, Vec3{0.0, 0.0, 1.0}));
            app.world.playerYaw = view.yaw;
            app.world.playerPitch = view.pitch;
        }
        // The camera is read again after the turn, so the ray tested is the one the player really
        // has, not the direction asked for.
        const WorldCamera camera = app.aimCamera();
        const Vec3 along = camera.target - camera.position;
        const Vec3 unit = along * (1.0 / length(along));
        const Ray ray{Vector3{static_cast<float>(camera.position.x), static_cast<float>(camera.position.y),
                              static_cast<float>(camera.position.z)},
                      Vector3{static_cast<float>(unit.x), static_cast<float>(unit.y), static_cast<float>(unit.z)}};
        // This proves the aim is good: the ray must pass within 0.65 of the fitting and meet that
        // sphere less than 5 away. Without it, the missing preview checked below could simply come
        // from looking elsewhere.
        const RayCollision crossing = GetRayCollisionSphere(
            ray, Vector3{static_cast<float>(fitting.x), static_cast<float>(fitting.y), static_cast<float>(fitting.z)},
            0.65f);
        require(report, crossing.hit && crossing.distance < 5.0f,
                "Passenger's aiming ray crosses an otherwise reachable wheel fitting");

        app.world.hotbar[4] = heldItem(kindValue(ItemKind::Wheel));
        app.selectHotbarSlot(4);
        app.updateBuildPreview();
        // No socket means partId 0; the preview must be neither active nor valid.
        const AxleWheelSocket socket = app.aimedAxleWheelSocket();
        expect(report, socket.partId == 0 && !app.placement.active && !app.placement.valid,
               "A seated passenger holding a wheel gets no axle or component fitting preview");

        // The record is rebuilt from defaults before each forged preview, so only the fields set
        // here differ and nothing carries over from the one before.
        app.placement = PlacementState{};
        app.placement.active = true;
        app.placement.valid = true;
        app.placement.axleSocketPart = axle;
        app.placement.axleSocketSide = 1;
        expect(report, placementLeavesSaveUnchanged(),
               "A stale axle fitting preview cannot mutate the world or consume a passenger's wheel");

        // The jeep is made present so that a refusal cannot be put down to its absence. It is set
        // before the first save text is taken, so the flag is the same in both texts.
        app.world.jeepPresent = true;
        app.placement = PlacementState{};
        app.placement.active = true;
        app.placement.valid = true;
        app.placement.jeepSlot = 0;
        expect(report, placementLeavesSaveUnchanged(),
               "A stale jeep component fitting preview cannot mutate the world or consume a passenger's wheel");
        app.world.jeepPresent = false;
        app.placement = PlacementState{};
    }

    // The save text around a confirmation of the App's current placement record.
    bool placementLeavesSaveUnchanged()
    {
        // Comparing whole save texts catches a change anywhere in the saved state, such as a new
        // part or a wheel gone from the hotbar, without naming each field.
        const std::string before = serializeWorld(app.world, message);
        app.confirmPlacement();
        const std::string after = serializeWorld(app.world, message);
        return before.size() == after.size() && before == after;
    }

    void recoverBodyPanel(int32_t first, int32_t second)
    {
        // The part is copied, not referenced, because the recovery removes it from the World and
        // its item form is needed afterwards for comparison.
        const Part panelPart = *app.world.findPart(panel);
        const ItemRecord panelItem = itemFromPart(panelPart);
        const std::size_t parts = app.world.parts.size();
        app.world.hotbar[0] = heldItem(kindValue(ItemKind::Wrench));
        app.selectHotbarSlot(0);
        const AimHit hit = aimAt(-3.0, 1.65, 0.05, static_cast<float>(-std::numbers::pi / 2.0),
                                 Vec3{-1.22, h + 1.65, 0.05}, aimReach);
        require(report, hit.partId == panel, "A body section can be independently targeted from outside");
        app.recoverConstructionPiece(hit.partId);
        const World& world = app.world;
        // The recovered item may land in the hotbar or in the pack, so both are searched for a
        // record equal to the one made from the panel beforehand.
        const bool held = std::any_of(world.hotbar.begin(), world.hotbar.end(), [&](const ItemRecord& item) {
            return item.count > 0 && itemRecordsEqual(item, panelItem);
        });
        const bool packed =
            std::any_of(world.pack.entries.begin(), world.pack.entries.end(),
                        [&](const InventoryEntry& entry) { return itemRecordsEqual(entry.item, panelItem); });
        // The size test written as size + 1 == parts allows exactly one part to disappear.
        expect(report, (held || packed) && world.findPart(panel) == nullptr && world.parts.size() + 1 == parts,
               "Recovering one body section preserves its finish and leaves the rest of the bus intact");
        expect(report,
               world.findPart(frame) != nullptr && world.findPart(driverSeat) != nullptr &&
                   world.findPart(first) != nullptr && world.findPart(second) != nullptr,
               "Removing bodywork leaves player-added cabin furnishings attached");
    }

    void capture()
    {
        const std::filesystem::path folder = captureFolder(app, "vehicles076");
        SceneCaptureView view;
        // The camera is inside the cabin looking along positive z, towards the seats placed near z
        // 0.35 and 1.2.
        view.camera = perspectiveCamera(Vec3{0.0, h + 2.8, -1.3}, Vec3{0.15, h + 1.7, 2.7}, 78.0f);
        view.settings = sceneFrames::busInterface;
        renderAndCaptureScene(app, report, view, folder, "10-free-interior-seats.png",
                              CaptureRule{CaptureRecording::FixedSentence,
                                          "Freely furnished interior visual checkpoint saved"});
    }

    App& app;
    FixtureReport report;
    // Held by reference, so the caller's function must outlive this object. In checkBusUi it does,
    // as the run ends before the call returns, even for the default argument.
    const std::function<void(App&)>& staged;
    std::function<void()> renderSceneFrame;
    std::string message;
    double h = 0.0;
    int32_t bus = 0;
    int32_t frame = 0;
    int32_t door = 0;
    int32_t driverSeat = 0;
    int32_t panel = 0;
    int32_t axle = 0;
};

}  // namespace

bool checkBusUi(App& app, std::ostream& report, const std::function<void(App&)>& staged)
{
    BusUiRun run(app, report, staged);
    return run.run();
}

}  // namespace korvale
