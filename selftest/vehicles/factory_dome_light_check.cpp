/*
 * Stages a bus in an otherwise fresh night-time world and checks that its built-in ceiling lamp
 * can be aimed at, switched, seen to light the floor, and carried through a save. The entry point
 * copies the App's state, runs the whole sequence under a guard, then puts the state back and
 * returns whether no failure was counted. Inside the sequence each step relies on the one before:
 * staging spawns the bus, the lamp is found and copied, and later steps look it up by id and
 * compare it with that copy. The free predicates hold the pass conditions for pose, identity,
 * emission and floor brightness.
 */
#include "selftest/vehicles/factory_dome_light_check.h"

// After the staging every step is the App's own aim pick, prompt and E, or the save
// codec; the player is only stood at the three cabin points. The lamp's record right
// after the spawn is the reference every later step compares with. A failed required
// check throws; the one handler writes the stop line.

#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "app/interaction/interaction_vectors.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/light_sources.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/game_version.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr double poseTolerance = 0.00001;

// Absolute difference with no angle wrapping, so a yaw of pi and one of -pi count as different.
// The slack absorbs float rounding: pi stored as a float is off by only about 0.00000009.
bool near(double a, double b)
{
    return std::fabs(a - b) < poseTolerance;
}

}  // namespace

// The hypot term measures the distance in x and z from (0, -0.25), so one tolerance covers both
// axes. Bit 0 of flags is the switch, and it must be clear here.
bool hasFactoryLampPose(const Part& lamp)
{
    return std::hypot(lamp.position.x, lamp.position.z + 0.25) < poseTolerance &&
           near(lamp.roll, std::numbers::pi) && (lamp.flags & 1u) == 0;
}

// The flags are left out on purpose of the comparison's use: callers compare the lamp after E has
// changed its switch bit, and that must not count as a different lamp.
bool sameFactoryLamp(const Part& lamp, const Part& reference)
{
    return lamp.id == reference.id && lamp.assemblyId == reference.assemblyId &&
           lamp.parentPartId == reference.parentPartId && lamp.onJeep == reference.onJeep &&
           std::hypot(lamp.position.x - reference.position.x, lamp.position.z - reference.position.z) <
               poseTolerance &&
           std::hypot(lamp.attachPoint.x - reference.attachPoint.x, lamp.attachPoint.z - reference.attachPoint.z) <
               poseTolerance &&
           near(lamp.yaw, reference.yaw) && near(lamp.pitch, reference.pitch) && near(lamp.roll, reference.roll) &&
           near(lamp.condition, reference.condition);
}

bool lampEmits(float flickeredIntensity)
{
    return flickeredIntensity > 0.2f;
}

// The lit picture must beat the dark one by 8 percent plus half a unit. With off = 10 the lit
// value must exceed 11.3; with off = 0 it must still exceed 0.5, so a black reference can't pass
// on a tiny difference.
bool floorLitByLamp(double on, double off)
{
    return on > off * 1.08 + 0.5;
}

namespace {

constexpr float lampReach = 4.0f;
constexpr float lightRadius = 5.0f;
// The newline on each side makes the search match a whole line, not a version that merely starts
// the same way. The replacement keeps both newlines, so the neighbouring lines stay separate.
const std::string currentGameLine = "\ngame " + std::string(gameVersion) + "\n";
constexpr const char* oldGameLine = "\ngame 0.7.6\n";

// Full copies of what the run overwrites. A new field has to be added here, in saveState and in
// restoreState; saveState fills the struct by position, so its order must follow the declaration
// order.
struct SavedState {
    World world;
    App::Screen screen;
    PlacementState placement;
    int32_t attachFaceIndex;
    App::StockDrag drag;
    bool buildMode;
    bool jeepAttachment;
    bool gridSnap;
    int32_t selectedSlot;
    float distanceOffset;
    std::string notice;
    float noticeTime;
};

SavedState saveState(const App& app)
{
    return SavedState{app.world,     app.screen,         app.placement,         app.attachFaceIndex,
                      app.stockDrag, app.buildMode,      app.jeepAttachment,    app.gridSnap,
                      app.selectedHotbarSlot, app.distanceOffset, app.notice, app.noticeTime};
}

void restoreState(App& app, const SavedState& saved)
{
    app.world = saved.world;
    app.screen = saved.screen;
    app.placement = saved.placement;
    app.attachFaceIndex = saved.attachFaceIndex;
    app.stockDrag = saved.drag;
    app.buildMode = saved.buildMode;
    app.jeepAttachment = saved.jeepAttachment;
    app.gridSnap = saved.gridSnap;
    app.selectedHotbarSlot = saved.selectedSlot;
    app.distanceOffset = saved.distanceOffset;
    app.notice = saved.notice;
    app.noticeTime = saved.noticeTime;
}

// The lamp's light among those near point: found, and its intensity at the World's clock.
struct LampLight {
    bool found = false;
    float intensity = 0.0f;
};

// Returns the first light owned by the part, evaluated at the world's current clock. When none is
// in range the result is found = false with intensity 0.
LampLight lampLight(const World& world, int32_t lampId, const Vec3& point)
{
    for (const LightSource& light : world.lightSourcesNear(lightRadius, point)) {
        if (light.partId == lampId) {
            return LampLight{true, light.flickeredIntensity(world.elapsedSeconds)};
        }
    }
    return LampLight{};
}

class DomeRun {
public:
    DomeRun(App& app, FixtureReport& report, const FactoryDomeLightCheckHooks& hooks)
        : app(app), report(report), hooks(hooks), frame(givenCameraSceneFrame(app, sceneFrames::factoryDomeLight))
    {
    }

    // The world reference names app.world itself, so it stays valid when the decoded save is moved
    // in, but pointers to parts taken before that move do not. Parts are therefore looked up again
    // by id after it.
    void run()
    {
        stage();
        World& world = app.world;

        const Part* found = nullptr;
        for (const Part& part : world.parts) {
            if (part.kind == kindValue(PartKind::DomeLight) && part.assemblyId == bus) {
                found = &part;
            }
        }
        require(report, found != nullptr, "Untouched bus prefab includes its factory dome light");
        // A copy, not a pointer, because the reference values must survive both the toggles and
        // the replacement of the world.
        lamp = *found;
        require(report, hasFactoryLampPose(lamp), "Regression uses the original 0.7.6 factory lamp pose and off state");
        const std::size_t partCount = world.parts.size();
        lampPoint = world.partWorldPosition(lamp);

        // The number of approaches matters: the lamp starts off and each one toggles it, giving
        // on, off, on. The emission check after the loop needs that odd count.
        const std::array<Vec3, 3> approaches{Vec3{0.0, h + 2.72, 0.6}, Vec3{-0.45, h + 2.72, -0.8},
                                             Vec3{0.45, h + 2.72, 0.2}};
        for (std::size_t i = 0; i < approaches.size(); ++i) {
            const AimHit hit = aimAndPick(approaches[i]);
            // Tested from the first approach only. The roof box must be hit nearer than the lamp
            // on the same ray while the pick still returns the lamp, which shows that the box
            // doesn't block the aim.
            if (i == 0) {
                const ViewCamera camera = app.aimCamera();
                const Vec3 direction = unitOrZero(camera.target - camera.position);
                const Vec3 roofCentre{0.0, h + 3.34, 0.15};
                const BoxHit roof =
                    rayIntersectBox(lampReach, camera.position - roofCentre, direction, Vec3{0.8, 0.035, 0.5});
                expect(report, roof.hit && hit.partId == lamp.id && hit.distance > roof.distance,
                       "Legacy roof volume would intercept the same aiming ray before the factory lamp");
            }
            require(report, hit.partId == lamp.id && app.buildingPrompt().find("DOME LIGHT") != std::string::npos,
                    "Factory dome light is targeted from the cabin and offers its actual E command");
            const bool wasOn = lampOn();
            app.interact();
            require(report, app.screen == App::Screen::Playing && lampOn() != wasOn,
                    "E toggles the untouched factory light from each cabin approach");
        }

        const LampLight lit = lampLight(world, lamp.id, lampPoint);
        expect(report, lit.found && lampEmits(lit.intensity),
               "Factory light emits through the regular lighting system after E switches it on");

        try {
            folder = captureFolder(app, "bus-light077");
        } catch (const std::filesystem::filesystem_error&) {
            // The exports into the missing folder then fail as ordinary checks.
            folder = saveRootParent(app) / "bus-light077";
        }
        // The player stands at the same point for both pictures, so the change in brightness comes
        // from the switch and not from a moved player.
        aimFrom(approaches[0]);
        const double on = capture("factory-dome-on.png");

        aimFrom(approaches[0]);
        app.interact();
        const LampLight dark = lampLight(world, lamp.id, lampPoint);
        // Off may show up in two ways, as no light listed for the part or as a listed light of
        // zero intensity, and both are accepted.
        require(report, !lampOn() && (!dark.found || dark.intensity == 0.0f),
                "E switches off the same factory light and removes its emitted light");
        const double off = capture("factory-dome-off.png");
        report.report << "Factory dome floor luminance on=" << on << " off=" << off << "\n";
        expect(report, floorLitByLamp(on, off), "Factory dome illuminates the cabin floor, beyond its own emissive lens");

        const Part* now = world.findPart(lamp.id);
        expect(report,
               world.parts.size() == partCount && now != nullptr && sameFactoryLamp(*now, lamp) &&
                   world.countCarried(kindValue(ItemKind::DomeLight)) == 0,
               "Interaction leaves factory identity, attachment, orientation and condition untouched");

        std::string message;
        // The lamp is off when the world is written, so the single E press after loading must turn
        // it on.
        std::string text = serializeWorld(world, message);
        const std::size_t versionAt = text.find(currentGameLine);
        require(report, versionAt != std::string::npos, "Factory regression includes a versioned save record");
        text.replace(versionAt, currentGameLine.size(), oldGameLine);

        // Decoding goes into a separate World, and the require below comes before the move, so a
        // failed read never replaces the App's world.
        World decoded;
        const bool read = deserializeWorld(text, decoded, message);
        if (!read) {
            report.report << "Factory save decode error: " << message << "\n";
        }
        require(report, read, "An existing 0.7.6 bus save loads without rebuilding the factory light");
        app.world = std::move(decoded);

        const Part* loaded = app.world.findPart(lamp.id);
        require(report, loaded != nullptr && sameFactoryLamp(*loaded, lamp) && app.world.parts.size() == partCount,
                "Save decoding preserves the factory lamp's exact pose, parent and ID");
        // aimFrom steers by lampPoint, so it is taken again from the loaded world before the next
        // aim.
        lampPoint = app.world.partWorldPosition(*loaded);

        const AimHit again = aimAndPick(approaches[1]);
        require(report, again.partId == lamp.id, "The existing-save factory lamp is selectable immediately after load");

        app.interact();
        const LampLight relit = lampLight(app.world, lamp.id, lampPoint);
        const Part* after = app.world.findPart(lamp.id);
        expect(report, lampOn() && relit.found && lampEmits(relit.intensity) && after != nullptr &&
                           sameFactoryLamp(*after, lamp),
               "The existing-save factory lamp switches on through E without recovery or replacement");
    }

private:
    // Generation is set before terrainHeight reads it, and the height before the bus is spawned on
    // it. The hook comes last, so it sees the finished scene and can change it before the lamp is
    // recorded.
    void stage()
    {
        app.world = World{};
        World& world = app.world;
        world.generation = 3;
        world.campEnabled = false;
        world.jeepPresent = false;
        world.campPosition = Vec3{10000.0, 0.0, 10000.0};
        world.heatSeverity = 0;
        world.hotbar = Hotbar{};
        world.timeOfDay = 23.0f;
        world.dayCount = 14.0f;
        app.screen = App::Screen::Playing;
        app.buildMode = false;
        app.jeepAttachment = false;
        app.gridSnap = false;
        app.selectedHotbarSlot = 4;
        app.distanceOffset = 0.0f;
        app.placement = PlacementState{};
        resetPlacementDrag(app);

        h = terrainHeight(world.seed, world.generation, 0.0, 0.0);
        bus = world.spawnCompactBus(0.0f, 85.0f, Vec3{0.0, h, 0.0});
        suppressSitesNearOrigin(world);
        if (hooks.staged) {
            hooks.staged(world);
        }
    }

    // Looks the lamp up by id on each call, so it also works after the world is replaced. A lamp
    // that no longer exists reads as off.
    bool lampOn() const
    {
        const Part* part = app.world.findPart(lamp.id);
        return part != nullptr && (part->flags & 1u) != 0;
    }

    // The player's eye height put at the approach point, looking at the lamp from the
    // rendered eye.
    void aimFrom(const Vec3& p)
    {
        World& world = app.world;
        world.playerPosition = Vec3{p.x, p.y - eyeHeightOf(world), p.z};
        // The yaw is taken from the lamp towards the player, so a player straight out on the
        // lamp's +z side gets yaw 0 and faces -z.
        world.playerYaw = static_cast<float>(std::atan2(p.x - lampPoint.x, p.z - lampPoint.z));
        // Read after position and yaw are set, since the eye point is computed from the world.
        // Pitch is the arcsine of height over distance: a lamp 0.3 above an eye 0.6 away gives
        // about 0.52 radians. A zero distance gives pitch 0 instead of a division by zero.
        const Vec3 eye = app.renderer.characterEyePoint(world, app.options.headBob);
        const double distance = length(lampPoint - eye);
        world.playerPitch = distance > 0.0 ? static_cast<float>(std::asin((lampPoint.y - eye.y) / distance)) : 0.0f;
        resetPlacementDrag(app);
    }

    // The frame is run with the new aim camera before the pick, so both work from the pose just
    // set.
    AimHit aimAndPick(const Vec3& p)
    {
        aimFrom(p);
        frame(app.aimCamera());
        return app.pickAimed(lampReach);
    }

    // The camera is fixed relative to the ground height and looks down into the cabin, independent
    // of the player's aim. The returned centre brightness is thus comparable between the lit and
    // dark pictures.
    double capture(const std::string& fileName)
    {
        SceneCaptureView view;
        view.frames = 4;
        view.camera = perspectiveCamera(Vec3{0.0, h + 2.72, -1.5}, Vec3{0.0, h + 1.105, -0.25}, 70.0f);
        view.settings = sceneFrames::factoryDomeLight;
        const CaptureRule rule{CaptureRecording::FixedSentence, "Factory lamp illumination checkpoint saved"};
        return renderAndCaptureCentreLuma(app, report, view, folder, fileName, rule);
    }

    App& app;
    FixtureReport& report;
    const FactoryDomeLightCheckHooks& hooks;
    std::function<void(const WorldCamera&)> frame;
    std::filesystem::path folder;
    double h = 0.0;
    int32_t bus = 0;
    Part lamp;
    Vec3 lampPoint;
};

}  // namespace

// State is copied before anything is staged, and restored after the guarded call, so a required
// check that throws partway still leads to the restore and the summary.
bool runFactoryDomeLightCheck(App& app, std::ostream& stream, const FactoryDomeLightCheckHooks& hooks)
{
    FixtureReport report{stream};
    report.form = CheckForm::Older;
    const SavedState saved = saveState(app);
    DomeRun run(app, report, hooks);
    runGuarded(report, stops::factoryDome, [&] { run.run(); });
    restoreState(app, saved);
    writeSummary(report, SummaryForm::Blank, "Factory dome");
    return report.failures == 0;
}

}  // namespace korvale
