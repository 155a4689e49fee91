/*
 * Puts the player on foot, in the jeep or in a build's seat, asks the App for its view and aim
 * cameras, and compares them with points worked out from the scene. Obstacles are thin boards with
 * known faces, so the place where the camera must stop can be computed. The tests share one loaded
 * App: loadedApp resets the view settings but not the World, so a test has to assign its World
 * before asking for a camera. Distances are metres and angles radians.
 */
#include "app/core/cameras.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/collision/posture_tables.h"
#include "tests/app/core/camera_scene.h"
#include "tests/support/jeep_worlds.h"
#include "world/rotation.h"
#include "world/terrain.h"

namespace korvale {
namespace {

using cameratest::addBoard;
using cameratest::loadedApp;
using cameratest::nearVec;
using cameratest::openGroundWorld;

// The vector must not be zero, as its length is divided by.
Vec3 unitOf(const Vec3& v) { return v * (1.0 / length(v)); }

// Depends on x and z alone; the point's own height plays no part.
double terrainUnder(const World& world, const Vec3& p)
{
    return terrainHeight(world.seed, world.generation, p.x, p.z);
}

TEST(CentreRay, IsUnitAndZeroWhenTargetIsThePosition)
{
    ViewCamera camera;
    camera.position = Vec3{1000.5, 2.0, -3.0};
    // The offset is (3, 4, 0) with length 5, hence the unit direction (0.6, 0.8, 0).
    camera.target = Vec3{1003.5, 6.0, -3.0};
    ViewRay ray = centreRay(camera);
    EXPECT_EQ(ray.origin, camera.position);
    EXPECT_TRUE(nearVec(ray.direction, Vec3{0.6, 0.8, 0.0}, 1e-12));
    // With no offset there is no direction to normalise; the result is a zero vector instead of
    // NaN.
    camera.target = camera.position;
    ray = centreRay(camera);
    EXPECT_EQ(ray.direction, Vec3{});
    EXPECT_EQ(ray.origin, camera.position);
}

// Behind the jeep: the wanted spot 6 m back and 1.1 m up from the pivot over its seats.
struct JeepChase {
    App& app = loadedApp();
    Vec3 pivot;
    Vec3 wanted;
    Vec3 u;
    explicit JeepChase(float pitch)
    {
        // The World is replaced before the driver is seated, since the seating is part of the
        // World.
        app.world = parkedJeepWorld();
        seatJeepDriver(app.world);
        app.world.playerYaw = 0.0f;
        app.world.playerPitch = pitch;
        app.seatedChaseDistance = 6.0f;
        pivot = app.world.jeepPointToWorld(Vec3{0.0, 1.15, 0.0});
        // The way back follows the jeep's yaw and the player's pitch. At pitch 0 it runs 6 m back
        // and 1.1 m up, about 6.1 m in all, and u is its unit vector.
        wanted = pivot - lookDirection(app.world.jeepYaw, pitch) * 6.0 + Vec3{0.0, 1.1, 0.0};
        u = unitOf(wanted - pivot);
    }
};

TEST(ChaseCamera, BehindTheJeepIgnoresTheJeepButStopsBeforeLooseParts)
{
    JeepChase chase(0.0f);
    App& app = chase.app;
    // The jeep's own body lies across the way back, and the view passes through it.
    EXPECT_TRUE(app.renderer
                    .pickAimTarget(app.world, true, nullptr, nullptr, static_cast<float>(length(chase.wanted - chase.pivot)),
                                   chase.pivot, chase.u, -1, nullptr, nullptr)
                    .hit);
    ViewCamera camera = app.viewCamera();
    EXPECT_TRUE(nearVec(camera.position, chase.wanted, 1e-6));
    EXPECT_EQ(camera.target, chase.pivot);
    EXPECT_EQ(camera.up, (Vec3{0.0, 1.0, 0.0}));
    EXPECT_EQ(camera.fovy, 74.0f);
    EXPECT_EQ(camera.projection, 0);

    // A loose board 3 m behind: the camera waits 0.25 m in front of its near face.
    const int32_t board = addBoard(app.world, chase.pivot + Vec3{0.0, 0.5, 3.0}, 4.0, 4.0, 0.1);
    // The board's centre is 3 m back and half its thickness is 0.05, so the near face is 2.95 m
    // away along z. Dividing by u.z, about 0.984, turns that into the distance along the slanted
    // way back: about 3.0 m, less the 0.25 m gap.
    const double face = 2.95 / chase.u.z;
    camera = app.viewCamera();
    EXPECT_TRUE(nearVec(camera.position, chase.pivot + chase.u * (face - 0.25), 0.01));

    // Right behind the pivot: never nearer than 0.4 m.
    app.world.findPart(board)->position = chase.pivot + Vec3{0.0, 0.5, 0.35};
    camera = app.viewCamera();
    EXPECT_TRUE(nearVec(camera.position, chase.pivot + chase.u * 0.4, 1e-4));
}

TEST(ChaseCamera, StaysAboveTheGround)
{
    // Looking up, the way back runs into the ground.
    {
        JeepChase chase(1.3f);
        const ViewCamera camera = chase.app.viewCamera();
        const double ground = terrainUnder(chase.app.world, camera.position);
        EXPECT_GE(camera.position.y, ground + 0.3 - 1e-6);
        // The upper bound shows that the ground is what holds the camera: it has to rest close
        // above its clearance, not just somewhere higher up.
        EXPECT_LT(camera.position.y, ground + 0.45);
    }
    {
        App& app = loadedApp();
        app.world = openGroundWorld();
        app.world.playerPitch = 1.3f;
        app.thirdPersonDistance = 4.0f;
        const ViewCamera camera = app.viewCamera();
        const double ground = terrainUnder(app.world, camera.position);
        // On foot the clearance is 0.2 m, against 0.3 m behind the jeep.
        EXPECT_GE(camera.position.y, ground + 0.2 - 1e-6);
        EXPECT_LT(camera.position.y, ground + 0.35);
    }
}

TEST(ChaseCamera, OnFootStopsBeforeWallsNearerThanTheSeatedOne)
{
    App& app = loadedApp();
    app.world = openGroundWorld();
    app.thirdPersonDistance = 4.0f;
    // The pivot on foot is 0.72 of the standing eye height, so it lies below the eyes.
    const Vec3 pivot = app.world.playerPosition + Vec3{0.0, 0.72 * eyeHeightForPosture(0), 0.0};
    const Vec3 wanted = pivot + Vec3{0.0, 0.35, 4.0};
    const Vec3 u = unitOf(wanted - pivot);
    ViewCamera camera = app.viewCamera();
    EXPECT_TRUE(nearVec(camera.position, wanted, 1e-6));
    EXPECT_EQ(camera.target, pivot);

    const int32_t board = addBoard(app.world, pivot + Vec3{0.0, 0.0, 2.5}, 4.0, 4.0, 0.1);
    camera = app.viewCamera();
    // Same sum as behind the jeep with a smaller gap: the face is 2.5 - 0.05 = 2.45 m back, about
    // 2.46 m along the way, less 0.2 m.
    EXPECT_TRUE(nearVec(camera.position, pivot + u * (2.45 / u.z - 0.2), 0.01));

    // The face is 0.25 m back, so the gap would leave about 0.05 m; on foot the minimum is 0.25 m.
    app.world.findPart(board)->position = pivot + Vec3{0.0, 0.0, 0.3};
    camera = app.viewCamera();
    EXPECT_TRUE(nearVec(camera.position, pivot + u * 0.25, 1e-4));
}

// A small build: a 2 m board floor with a driver seat on it, the player in the seat.
struct SeatedBuild {
    App& app = loadedApp();
    int32_t build = 0;
    int32_t seat = 0;
    SeatedBuild()
    {
        app.world = openGroundWorld();
        // Parts with an assembly id are placed relative to this origin, so the floor lies at it
        // and the chair 0.5 m above.
        const Vec3 origin = app.world.playerPosition + Vec3{0.0, 0.3, 0.0};
        Assembly car;
        car.id = build = app.world.nextAssemblyId++;
        car.position = origin;
        app.world.assemblies.push_back(car);
        Part floor;
        floor.id = app.world.nextPartId++;
        floor.kind = static_cast<int32_t>(PartKind::PlywoodPanel);
        floor.size = Vec3{1.6, 0.05, 2.0};
        floor.assemblyId = build;
        app.world.parts.push_back(floor);
        Part chair;
        chair.id = seat = app.world.nextPartId++;
        chair.kind = static_cast<int32_t>(PartKind::DriverSeat);
        chair.position = Vec3{0.0, 0.5, 0.0};
        chair.assemblyId = build;
        app.world.parts.push_back(chair);
        // These fields alone seat the player; the player's position stays at the spot on the
        // ground.
        app.world.inDriverSeat = true;
        app.world.seatAssemblyId = build;
        app.world.seatPartId = seat;
        app.world.seatSlot = 0;
    }
};

TEST(ChaseCamera, BehindABuildIgnoresItsOwnBuildOnly)
{
    SeatedBuild car;
    App& app = car.app;
    app.seatedChaseDistance = 2.4f;
    ViewCamera camera = app.viewCamera();
    // Aimed at the build's middle from behind (+z), out beyond the build's own box.
    EXPECT_NEAR(camera.target.x, car.app.world.playerPosition.x, 0.3);
    EXPECT_GT(camera.position.z - camera.target.z, 1.8);
    // Taken from the camera found, not worked out beforehand, because the distance kept behind a
    // build also depends on the build.
    const Vec3 u = unitOf(camera.position - camera.target);
    // A plain pick along the same way does hit the build, so the free view above shows that the
    // camera skips it.
    EXPECT_TRUE(app.renderer.pickAimTarget(app.world, true, nullptr, nullptr, 3.0f, camera.target, u, -1, nullptr,
                                           nullptr)
                    .hit);
    const double free = length(camera.position - camera.target);

    // Another build's board across the way stops it.
    Assembly other;
    other.id = app.world.nextAssemblyId++;
    // The board is centred on this assembly's origin, at 60 percent of the free distance, so the
    // camera must end up nearer than that but no nearer than 0.4 m.
    other.position = camera.target + u * (free * 0.6);
    app.world.assemblies.push_back(other);
    addBoard(app.world, Vec3{}, 4.0, 4.0, 0.1, other.id);
    camera = app.viewCamera();
    EXPECT_LT(length(camera.position - camera.target), free * 0.6);
    EXPECT_GE(length(camera.position - camera.target), 0.4 - 1e-6);
}

TEST(FirstPersonCamera, UpFollowsTheJeepAndTheSeat)
{
    App& app = loadedApp();
    app.world = parkedJeepWorld();
    seatJeepDriver(app.world);
    // The angles differ from one another and from zero, so swapping two of them or turning in
    // another order would show.
    app.world.jeepYaw = 0.5f;
    app.world.jeepPitch = 0.1f;
    app.world.jeepRoll = 0.3f;
    app.world.playerYaw = 0.2f;
    app.world.playerPitch = -0.1f;
    ViewCamera camera = app.viewCamera();
    EXPECT_TRUE(nearVec(camera.position, app.renderer.seatedEyePoint(app.world), 1e-9));
    EXPECT_TRUE(nearVec(camera.up, rotateYawPitchRoll(0.5f, 0.1f, 0.3f, Vec3{0.0, 1.0, 0.0}), 1e-9));
    // The player's look is relative to the jeep: it is built from the player's yaw and pitch first
    // and then turned by the jeep's three angles.
    EXPECT_TRUE(nearVec(camera.target - camera.position,
                        rotateYawPitchRoll(0.5f, 0.1f, 0.3f, lookDirection(0.2f, -0.1f)), 1e-9));

    // Resets the same shared App and replaces its World, so the jeep scene above is gone from here
    // on.
    SeatedBuild car;
    Part& seat = *car.app.world.findPart(car.seat);
    // The build itself stays level and just the seat is turned, so the camera's up has to come
    // from the seat.
    seat.yaw = 0.7f;
    seat.roll = 0.4f;
    camera = car.app.viewCamera();
    const Vec3 seatUp = car.app.world.partVectorToWorld(seat, Vec3{0.0, 1.0, 0.0});
    // Makes sure the seat really leans: a roll of 0.4 tips its up vector sideways by sin 0.4,
    // about 0.39. With an upright seat the next check would prove nothing.
    EXPECT_GT(std::abs(seatUp.x) + std::abs(seatUp.z), 0.3);
    EXPECT_TRUE(nearVec(camera.up, seatUp, 1e-9));
    EXPECT_TRUE(nearVec(camera.position, car.app.renderer.seatedEyePoint(car.app.world), 1e-9));
}

TEST(AimCamera, ThirdPersonAimsFromTheEyesAtWhatTheScreenCentreShows)
{
    App& app = loadedApp();
    app.world = openGroundWorld();
    app.world.playerPitch = 0.02f;  // just over the ground: nothing in sight
    app.thirdPersonDistance = 4.0f;
    const Vec3 eye = app.renderer.characterEyePoint(app.world, app.options.headBob);
    ViewCamera view = app.viewCamera();
    ViewCamera aim = app.aimCamera();
    EXPECT_EQ(aim.position, eye);
    // With nothing to hit, the aim ends 18 m along the view, measured from the camera behind the
    // player and not from the eyes.
    EXPECT_NEAR(length(aim.target - view.position), 18.0, 1e-3);
    EXPECT_EQ(aim.fovy, 74.0f);

    // A board 10 m ahead: the aim ends on its face, on the view's centre line.
    addBoard(app.world, app.world.playerPosition + Vec3{0.0, 1.5, -10.0}, 8.0, 4.0, 0.1);
    view = app.viewCamera();
    aim = app.aimCamera();
    EXPECT_EQ(aim.position, eye);
    // The board's centre is 10 m ahead towards -z, and the face towards the player is half its
    // thickness, 0.05 m, nearer.
    EXPECT_NEAR(aim.target.z, app.world.playerPosition.z - 10.0 + 0.05, 0.01);
    const Vec3 along = unitOf(view.target - view.position);
    const Vec3 toHit = aim.target - view.position;
    // Takes away the part of the vector that runs along the view; what remains is the hit's
    // distance from the centre line, which must be under a millimetre.
    EXPECT_LT(length(toHit - along * dot(toHit, along)), 1e-3);
    // The ray starts at the eyes but passes through the point seen from the camera, so the two
    // lines meet at the hit although they start apart.
    const ViewRay ray = app.viewRay();
    EXPECT_EQ(ray.origin, eye);
    EXPECT_TRUE(nearVec(ray.direction, unitOf(aim.target - eye), 1e-9));

    // First person and seated, the aim is the view.
    app.thirdPersonDistance = 0.0f;
    view = app.viewCamera();
    aim = app.aimCamera();
    EXPECT_EQ(aim.position, view.position);
    EXPECT_EQ(aim.target, view.target);
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

// Only seats of builds and of the jeep take a player, but a seat left on its own must
// not send the camera to the world's origin.
TEST(ChaseCamera, ASeatStandingAloneIsItsOwnVehicle)
{
    App& app = loadedApp();
    app.world = openGroundWorld();
    Part chair;
    chair.id = app.world.nextPartId++;
    chair.kind = static_cast<int32_t>(PartKind::DriverSeat);
    chair.position = app.world.playerPosition + Vec3{0.0, 0.5, 0.0};
    app.world.parts.push_back(chair);
    // No assembly is given for the seat, so the vehicle has to be found from the part alone.
    app.world.inDriverSeat = true;
    app.world.seatPartId = chair.id;
    app.seatedChaseDistance = 4.0f;
    const ViewCamera camera = app.viewCamera();
    EXPECT_TRUE(cameratest::nearVec(camera.target, app.world.partWorldPosition(chair), 1e-6));
    EXPECT_TRUE(isFinite(camera.position));
    // The world's origin is over 20 m from this seat, so a camera sent there would break the
    // limit.
    EXPECT_LT(length(camera.position - camera.target), 12.0);
}

}  // namespace
}  // namespace korvale
