/*
 * Checks how the renderer treats a list of remote actors by staging a small World with a jeep,
 * then editing one vector of three actors step by step. The frame lambda hands that vector to the
 * scene drawing, and the count it returns is compared with what each edit should leave. Edits
 * accumulate, so the order matters: a later expected count relies on what earlier steps left in
 * the list. The caller's World is copied at the start and put back at the end.
 */
#include "selftest/actors/remote_character_check.h"

// Every step draws exactly one scene frame with the current list and then reads the
// renderer's count of remote rigs drawn in that frame, or captures the frame.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "render/renderer/remote_actor.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr uint32_t wholeJeep = 0x7ff;

RemoteActor remoteAt(int32_t id, const Vec3& position)
{
    RemoteActor actor;
    actor.characterId = id;
    actor.position = position;
    return actor;
}

// Build 1 tilted over the jeep's spot: a plywood deck and a driver seat above it.
void addTiltedSeatBuild(World& world, const Vec3& position)
{
    Assembly build;
    build.id = 1;
    build.position = position;
    build.yaw = 0.65f;
    build.pitch = 0.1f;
    build.roll = 0.1f;
    world.assemblies.push_back(build);
    // The build and part ids are written by hand, so both counters are raised past them (to at
    // least 2 for builds and 3 for parts); otherwise a later allocation could reuse one.
    world.nextAssemblyId = std::max(world.nextAssemblyId, 2);

    Part deck;
    deck.id = 1;
    deck.kind = kindValue(PartKind::PlywoodPanel);
    deck.assemblyId = 1;
    deck.position = Vec3{0.0, 0.6, 0.0};
    deck.size = Vec3{2.0, 0.125, 2.0};
    Part seat;
    seat.id = 2;
    seat.kind = kindValue(PartKind::DriverSeat);
    seat.assemblyId = 1;
    seat.position = Vec3{0.0, 1.45, 0.0};
    world.parts.push_back(deck);
    world.parts.push_back(seat);
    world.nextPartId = std::max(world.nextPartId, 3);
    notePartListChanged(world);
}

}  // namespace

bool runRemoteCharacterCheck(App& app, std::ostream& stream)
{
    FixtureReport report{stream};
    const std::filesystem::path folder = saveRootParent(app);
    const World savedWorld = app.world;

    World staged;
    staged.seed = 1977;
    staged.campEnabled = false;
    staged.campPosition = Vec3{900.0, 0.0, 900.0};
    staged.playerPosition = Vec3{900.0, 0.0, 900.0};
    staged.parts.clear();
    notePartListChanged(staged);
    staged.storages.clear();
    staged.timeOfDay = 11.0f;
    // One terrain height, sampled at x = 20, z = 0, serves the jeep and all three actors, so they
    // share a level whatever the slope.
    const double h = terrainHeight(staged.seed, staged.generation, 20.0, 0.0);
    staged.jeepPosition = Vec3{23.0, h, 0.0};
    staged.jeepComponentMask = wholeJeep;
    app.world = staged;

    RemoteActor standing = remoteAt(1, Vec3{18.0, h, 0.0});
    standing.state.clothing = {30, 32, 34, 36, 38, 39};
    RemoteActor crouching = remoteAt(2, Vec3{20.0, h, -0.5});
    crouching.state.posture = Posture::Crouching;
    RemoteActor driver = remoteAt(3, Vec3{23.0, h, 0.0});
    driver.driverSeat = true;
    std::vector<RemoteActor> remotes{standing, crouching, driver};

    const WorldCamera camera = perspectiveCamera(Vec3{15.0, h + 3.0, -8.0}, Vec3{20.5, h + 0.85, 0.0}, 51.0f);
    SceneFrameSettings settings;
    settings.shadows = 2;
    settings.thirdPerson = false;
    settings.quality = 1;
    // Captures by reference, so an edit to remotes between two calls shows up in the next frame
    // without rebuilding anything.
    const auto frame = [&] {
        SceneFrameExtras extras;
        extras.remotes = &remotes;
        drawSceneFrame(app, camera, settings, extras);
        return app.renderer.visibleRemoteActorCount();
    };
    const CaptureRule byName{CaptureRecording::FileName, "", CaptureCounting::None};

    expect(report, frame() == 3, "Three remote characters render independently with local first-person head hidden");
    captureScene(report, folder, "060-remote-characters.png", byName);

    // A copy of actor 1 makes the list four long with ids 1, 2, 3, 1, and the count must stay at
    // 3.
    remotes.push_back(remotes[0]);
    expect(report, frame() == 3, "Duplicate remote IDs do not create duplicate bodies");

    remotes.pop_back();
    remotes[1].state.posture = Posture::Prone;
    remotes[0].state.clothing.fill(0);
    frame();
    captureScene(report, folder, "060-remote-prone-outfit.png", byName);

    // Goes into app.world because staged was only copied there. The actor's seat ids below name
    // the build and the seat part created here.
    addTiltedSeatBuild(app.world, Vec3{23.0, h, 0.0});
    remotes[2].seatAssemblyId = 1;
    remotes[2].seatPartId = 2;
    remotes[2].seatSlot = 0;
    frame();
    captureScene(report, folder, "060-remote-custom-seat.png", byName);

    // Moves the actor from x = 18 to x = 1018, so two of the three remain.
    remotes[0].position.x += 1000.0;
    expect(report, frame() == 2, "Distant remote characters are culled without moving or dropping other rigs");

    // A count of zero needs all three to drop out, each for its own reason: the first is still
    // 1000 m away, the second gets id 0 and the third a NaN coordinate.
    remotes[1].characterId = 0;
    remotes[2].position.x = std::numeric_limits<double>::quiet_NaN();
    expect(report, frame() == 0, "Invalid remote identifiers and non-finite positions are rejected");

    remotes.clear();
    expect(report, frame() == 0, "Disconnected remote rigs are removed");

    app.world = savedWorld;
    writeSummary(report, SummaryForm::Semicolon, remoteCharacterTitle);
    return report.failures == 0;
}

}  // namespace korvale
