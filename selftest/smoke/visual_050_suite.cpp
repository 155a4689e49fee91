/*
 * Stages a lit room and then a steering bearing in a temporary World, photographs both, and
 * afterwards checks the part models and exports item icons. Helpers fill the World through
 * appendPart, while the suite moves the clock and clears on bits between pictures, so the order of
 * the captures decides what each one shows. The room is cleared before the bearing is built, since
 * both use assembly id 1. A scope guard holds the App's own World until the last icon is written,
 * and the summary follows once it is back.
 */
#include "selftest/smoke/visual_050_suite.h"

// The room and the bearing stand in build 1 of a World of the suite's own, far from the
// start point, so nothing generated for a camp gets into the pictures. Every check only
// counts; the App's World comes back from its copy whatever happens.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "selftest/smoke/custom_vehicle_visuals.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/attachment_faces.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/terrain.h"
#include "world/world.h"
#include "world/item_kind.h"

namespace korvale {

namespace {

// These are item kinds, not part kinds: the numbers go to exportItemIcon and into the file names.
constexpr int newItemIconKinds[] = {kindValue(ItemKind::HangingCampLamp), kindValue(ItemKind::FluorescentTroffer),
                                  kindValue(ItemKind::FluorescentTube),  kindValue(ItemKind::WallLightSwitch),
                                  kindValue(ItemKind::StoneFirePit),     kindValue(ItemKind::Stone)};
constexpr uint32_t onBit = 1;
// Marks a place in a fixture that holds no tube, as opposed to a tube with a condition such as 50
// or 100.
constexpr float emptyTube = -1.0f;

// Copies the whole World on construction and assigns it back in the destructor, so an early exit
// from the scope restores it too. Copying the guard is disabled because a second one would restore
// a second time.
struct RestoredWorld {
    App& app;
    World world;
    explicit RestoredWorld(App& app) : app(app), world(app.world) {}
    RestoredWorld(const RestoredWorld&) = delete;
    RestoredWorld& operator=(const RestoredWorld&) = delete;
    ~RestoredWorld()
    {
        app.world = world;
        // The assignment swaps the complete part list at once, so the change has to be announced
        // just as after an append.
        notePartListChanged(app.world);
    }
};

// Build 1, unturned, at the room's corner of the terrain.
void addFirstBuild(World& world, const Vec3& position)
{
    Assembly build;
    build.id = 1;
    build.position = position;
    world.assemblies.push_back(build);
    // Id 1 is set by hand above, so the counter must move past it or the next assembly would get
    // the same id.
    world.nextAssemblyId = 2;
}

// Looks the part up again by its new id so the caller can adjust fields that firstBuildPart does
// not take. Callers finish with the reference before the next append, which may move the stored
// parts.
Part& appendRoomPart(World& world, int32_t kind, const Vec3& position, const Vec3& size)
{
    const int32_t id = appendPart(world, firstBuildPart(kind, 0, position, size));
    return *world.findPart(id);
}

void buildRoom(World& world)
{
    appendRoomPart(world, kindValue(PartKind::PlywoodPanel), Vec3{0.0, 0.06, 0.0}, Vec3{4.0, 0.125, 4.0});
    appendRoomPart(world, kindValue(PartKind::PlywoodPanel), Vec3{0.0, 3.2, 0.0}, Vec3{4.0, 0.125, 4.0});
    const Vec3 corners[] = {{-1.94, 1.62, -1.94}, {-1.94, 1.62, 1.94}, {1.94, 1.62, -1.94}, {1.94, 1.62, 1.94}};
    for (const Vec3& corner : corners) {
        // A beam's length runs along z, so a quarter turn of pitch stands it upright. Centred at
        // 1.62 with length 3.125 it reaches from 0.0575 to 3.1825, which puts both ends inside the
        // panels and leaves no gap.
        appendRoomPart(world, kindValue(PartKind::WoodenMbk), corner, Vec3{0.125, 0.125, 3.125}).pitch =
            std::numbers::pi_v<float> / 2.0f;
    }
    // One row per troffer: fully fitted, two tubes of unequal condition, and none. All three get
    // the on bit, so the pictures also show a switched-on fixture without tubes.
    const std::array<float, 4> tubes[] = {
        {100.0f, 100.0f, 100.0f, 100.0f},
        {100.0f, emptyTube, 50.0f, emptyTube},
        {emptyTube, emptyTube, emptyTube, emptyTube},
    };
    const double trofferX[] = {-1.3, 0.0, 1.3};
    for (int i = 0; i < 3; ++i) {
        Part& fixture =
            appendRoomPart(world, kindValue(PartKind::FluorescentTroffer), Vec3{trofferX[i], 3.06, -0.35}, Vec3{});
        fixture.flags |= onBit;
        fixture.tubeCondition = tubes[i];
    }
    appendRoomPart(world, kindValue(PartKind::WallLightSwitch), Vec3{-1.92, 1.3, 1.8}, Vec3{});
    appendRoomPart(world, kindValue(PartKind::HangingCampLamp), Vec3{1.5, 2.74, 1.55}, Vec3{}).flags |= onBit;
    // At x = -3 the fire pit stands 1 m outside the floor, whose edge is at -2.
    appendRoomPart(world, kindValue(PartKind::StoneFirePit), Vec3{-3.0, 0.175, 0.0}, Vec3{}).flags |= onBit;
}

// Clears only the on bit and leaves the other flags alone. With onlyFlames the fire pit and camp
// lamp go out while troffers and switch keep their state; otherwise all four kinds are cleared.
// Nothing is switched back on, so the narrower call has to come first.
void switchOff(World& world, bool onlyFlames)
{
    for (Part& part : world.parts) {
        const bool flame =
            part.kind == kindValue(PartKind::StoneFirePit) || part.kind == kindValue(PartKind::HangingCampLamp);
        const bool light = flame || part.kind == kindValue(PartKind::FluorescentTroffer) ||
                           part.kind == kindValue(PartKind::WallLightSwitch);
        if (onlyFlames ? flame : light) {
            part.flags &= ~onBit;
        }
    }
}

}  // namespace

// The cheap checks on the face data run first and return early, so a single NaN centre means the
// model is never drawn. The null test on a name must precede the look at its first character.
bool partKindSound(const std::vector<AttachFace>& faces, const std::function<bool()>& drawModel)
{
    if (faces.empty()) {
        return false;
    }
    for (const AttachFace& face : faces) {
        if (!std::isfinite(face.centre.x) || !std::isfinite(face.centre.y) || !std::isfinite(face.centre.z)) {
            return false;
        }
        if (face.name == nullptr || face.name[0] == '\0') {
            return false;
        }
    }
    return drawModel();
}

int runVisual050Suite(App& app, std::ostream& stream)
{
    FixtureReport report{stream};
    const std::filesystem::path directory = saveRootParent(app);
    {
        // The guard must be built before the next line replaces the World, or it would save the
        // empty one.
        const RestoredWorld restore(app);
        app.world = World{};
        World& world = app.world;
        world.campEnabled = false;
        world.jeepPresent = false;
        world.campPosition = Vec3{1000.0, 0.0, 1000.0};
        world.playerPosition = Vec3{900.0, 0.0, 900.0};
        world.parts.clear();
        world.storages.clear();
        world.timeOfDay = 12.0f;
        notePartListChanged(world);

        // The ground height at the build's x and z becomes its origin, so the room rests on the
        // terrain and the cameras below are set relative to h.
        const double h = terrainHeight(world.seed, world.generation, 20.0, 0.0);
        const Vec3 buildOrigin{20.0, h, 0.0};
        addFirstBuild(world, buildOrigin);
        buildRoom(world);

        const Vec3 roomEye{14.0, h + 1.1, 5.7};
        const Vec3 roomTarget{20.0, h + 2.15, 0.0};
        captureSmokeScene(app, report, roomEye, roomTarget, 49.0f, "050-lighting-day.png");
        // Only the clock changes here; room and camera stay as they were, so the two pictures
        // differ by the time of day.
        world.timeOfDay = 23.0f;
        captureSmokeScene(app, report, roomEye, roomTarget, 49.0f, "050-lighting-night.png");
        switchOff(world, true);
        captureSmokeScene(app, report, roomEye, roomTarget, 49.0f, "050-fluorescent-night.png");
        switchOff(world, false);
        captureSmokeScene(app, report, roomEye, roomTarget, 49.0f, "050-lighting-off.png");

        world.parts.clear();
        world.assemblies.clear();
        world.mechanicalLinks.clear();
        world.timeOfDay = 11.0f;
        addFirstBuild(world, buildOrigin);
        const int32_t baseId =
            appendPart(world, firstBuildPart(kindValue(PartKind::WoodenMbk), 0, Vec3{}, Vec3{0.125, 0.125, 1.25}));
        const int32_t bearingId =
            appendPart(world, firstBuildPart(kindValue(PartKind::Bearing), baseId, Vec3{0.0, 1.14, 0.0}, Vec3{}));

        // A copy, not a reference, because the push_back below may move the stored parts while the
        // bearing is still being read.
        const Part bearing = *world.findPart(bearingId);
        const AttachFace socket = attachFaceAt(bearing, 1);
        const Vec3 w = world.partWorldPosition(bearing) + world.partVectorToWorld(bearing, socket.centre);
        Part stem;
        stem.kind = kindValue(PartKind::Handlebar);
        stem.assemblyId = 1;
        // Finds where the stem must stand so that its face 0 lands on the socket at w, facing
        // along the socket's normal. The result is in world space, while a part stores its
        // position relative to its assembly, hence the conversion that follows.
        const Vec3 stand = world.attachFacePoint(stem, 0, true, w, world.partVectorToWorld(bearing, socket.normal));
        stem.position = world.worldPointToAssembly(false, 1, stand);
        // The stem is pushed directly instead of through appendPart, so taking an id, advancing
        // the counter and announcing the change are all done here.
        stem.id = world.nextPartId++;
        stem.parentPartId = bearingId;
        world.parts.push_back(stem);
        notePartListChanged(world);

        // Works the stem's face back out to world space from its stored position, which tests the
        // whole round trip. Sideways and vertical distance must each stay under 0.0001.
        const Vec3 w2 = world.partWorldPosition(stem) + world.partVectorToWorld(stem, attachFaceAt(stem, 0).centre);
        expect(report, std::hypot(w2.x - w.x, w2.z - w.z) < 0.0001 && std::abs(w2.y - w.y) < 0.0001,
               "Handlebar stem meets the visible bearing rotor socket");

        const Vec3 stemEye{19.12, h + 1.85, 1.6};
        const Vec3 stemTarget{20.0, h + 1.41, 0.0};
        captureSmokeScene(app, report, stemEye, stemTarget, 38.0f, "050-bearing-stem-snap.png");
        // Turns the bearing in the World, not the local copy, since the picture is drawn from the
        // World.
        world.findPart(bearingId)->turnAngle = 0.65f;
        captureSmokeScene(app, report, stemEye, stemTarget, 38.0f, "050-bearing-stem-turned.png");

        // The models are drawn into one frame of their own, each at the origin.
        Camera3D camera{};
        camera.position = {3.0f, 2.0f, 3.0f};
        camera.target = {0.0f, 0.0f, 0.0f};
        camera.up = {0.0f, 1.0f, 0.0f};
        camera.fovy = 45.0f;
        camera.projection = CAMERA_PERSPECTIVE;
        BeginDrawing();
        ClearBackground(Color{0, 0, 0, 255});
        BeginMode3D(camera);
        // The loop runs inside the open frame because partKindSound draws the model itself. The
        // kind number in each message tells which one failed.
        for (int32_t kind = 0; kind < partKindCount; ++kind) {
            Part part;
            part.kind = kind;
            const bool sound = partKindSound(attachFaces(part), [&app, kind] { return app.renderer.drawModelSlot(kind); });
            expect(report, sound, "Attachment/model bounds / " + std::to_string(kind));
        }
        EndMode3D();
        EndDrawing();

        for (const int kind : newItemIconKinds) {
            const std::string file = "050-item-" + std::to_string(kind) + ".png";
            expect(report, exportItemIcon(app, kind, directory / file), "New lighting/crafting item icon");
        }
    }
    writeSummary(report, SummaryForm::Semicolon, "0.5.0 visual");
    return report.failures;
}

}  // namespace korvale
