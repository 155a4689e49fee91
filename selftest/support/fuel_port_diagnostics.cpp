/*
 * Looks for a pose from which the App's fuel port pick returns a given port, and reports what the
 * aim ray meets on the way. A try poses the player, then compares the pick with the wanted port,
 * while a sphere test and a scene pick along the same ray explain the result in the report. Fill
 * openings are first tried from a stand on the vehicle, and if that fails, or for other port
 * types, from rings on the terrain. The pose of the last try stays in the World.
 */
#include "selftest/support/fuel_port_diagnostics.h"

#include <cmath>
#include <ostream>
#include <sstream>

#include "app/core/app.h"
#include "app/interaction/fuel_hose_tool.h"
#include "gfx/collision.h"
#include "render/renderer/aim_picking.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/world_staging.h"
#include "sim/collision/posture_tables.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr int32_t fillOpeningType = 2;
constexpr double serviceStandHeight = 1.2361176470588235;  // metres in the vehicle's frame
constexpr double serviceSurfaceLift = 0.002;               // metres above the surface found
constexpr float serviceSurfaceDrop = 1.0f;                 // metres searched below the candidate
constexpr int32_t serviceTurns = 6;
constexpr float serviceReach = 8.0f;
constexpr double ringRadii[] = {0.7, 1.1, 1.8, 2.8, 4.0};
constexpr int32_t ringAngles = 24;
constexpr Posture ringPostures[] = {Posture::Standing, Posture::Crouching, Posture::Prone};

Vector3 toFloat(const Vec3& v)
{
    return Vector3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// The aim camera's centre ray: origin and unit direction (zero when the target is the eye).
struct AimRay {
    Vec3 origin;
    Vec3 direction;
};

AimRay aimRay(App& app)
{
    const WorldCamera camera = app.aimCamera();
    const Vec3 d = camera.target - camera.position;
    const double u = length(d);
    // A zero direction instead of a division by zero when the camera's target coincides with its
    // position.
    return AimRay{camera.position, u > 0.0 ? d * (1.0 / u) : Vec3{}};
}

// The port's sphere against the ray, both taken relative to the ray's origin in single precision.
RayCollision sphereAlong(const AimRay& ray, const Vec3& port, float radius)
{
    // The subtraction is done in double before narrowing. Near coordinate 100000 a float moves in
    // steps of about 0.008 m, which would be lost if both points were narrowed first.
    return GetRayCollisionSphere(Ray{Vector3{0.0f, 0.0f, 0.0f}, toFloat(ray.direction)}, toFloat(port - ray.origin),
                                 radius);
}

struct SceneHit {
    AimHit hit;
    bool vehicle = false;
    int32_t partId = 0;
    int32_t component = -1;
    uint64_t propId = 0;
};

// The renderer fills the fields through pointers; their initial values describe no vehicle, part,
// component or prop.
SceneHit sceneAlong(App& app, const AimRay& ray, float reach)
{
    SceneHit scene;
    scene.hit = app.renderer.pickAimTarget(app.world, true, &scene.vehicle, &scene.partId, reach, ray.origin,
                                           ray.direction, -1, &scene.component, &scene.propId);
    return scene;
}

Vec3 renderedEye(const App& app)
{
    return app.renderer.characterEyePoint(app.world, app.options.headBob);
}

}  // namespace

bool portVisible(bool sphereHit, float sphereDistance, double eyeToPort, bool obstructionHit,
                 float obstructionDistance)
{
    // An obstruction may lie in front of the sphere by less than the allowance and still not hide
    // the port; exactly the allowance in front counts as hidden. The two hit distances must come
    // from the same ray.
    return sphereHit && eyeToPort <= portVisibleRange &&
           (!obstructionHit || obstructionDistance > sphereDistance - obstructionAllowance);
}

const std::array<Vec3, 10>& portCandidateOffsets()
{
    // Tried in this order, and the index is printed as the candidate number. The vectors are not
    // unit length, so (-1, 1, 1) puts the eye about 1.73 times as far away as (0, 1, 0).
    static const std::array<Vec3, 10> offsets{
        Vec3{-1.0, 0.5, 0.0}, Vec3{0.0, 1.0, 1.0}, Vec3{0.0, 1.0, -1.0}, Vec3{-1.0, 1.0, 1.0},
        Vec3{1.0, 1.0, 1.0},  Vec3{0.0, 1.0, 0.0}, Vec3{1.0, 0.0, 0.0},  Vec3{-1.0, 0.0, 0.0},
        Vec3{0.0, 0.0, 1.0},  Vec3{0.0, 0.0, -1.0},
    };
    return offsets;
}

std::string pointText(const Vec3& point)
{
    std::ostringstream text;
    text << '(' << point.x << ',' << point.y << ',' << point.z << ')';
    return text.str();
}

bool portDiagnostic(App& app, FixtureReport& report, int32_t portId, bool tank, int32_t candidate,
                    const std::string& label, const Vec3& port)
{
    const AimRay ray = aimRay(app);
    const Vec3 eye = renderedEye(app);
    // The ray starts at the camera, not at the eye, so the gap is added to the reach: a camera 3 m
    // from the eye searches 11 m.
    const SceneHit scene = sceneAlong(app, ray, static_cast<float>(length(ray.origin - eye)) + 8.0f);
    const RayCollision sphere = sphereAlong(ray, port, portSphereRadius);
    const AimedFuelPort picked = app.pickFuelPort();
    report.report << "PORT DIAGNOSTIC " << label << " id=" << portId << " tank=" << (tank ? 1 : 0)
                  << " candidate=" << candidate << " port=" << pointText(port) << " eye=" << pointText(eye)
                  << " rayOrigin=" << pointText(ray.origin) << " rayDirection=" << pointText(ray.direction)
                  << " sphere=" << (sphere.hit ? 1 : 0) << " sphereDistance=" << sphere.distance
                  << " obstruction=" << (scene.hit.hit ? 1 : 0) << " obstructionDistance=" << scene.hit.distance
                  << " obstructionPoint=" << pointText(scene.hit.point) << " vehicle=" << (scene.vehicle ? 1 : 0)
                  << " part=" << scene.partId << " component=" << scene.component << " prop=" << scene.propId
                  << " picked=" << picked.partId << " pickedTank=" << (picked.typeOne ? 1 : 0) << "\n";
    // This is the geometric answer. The pick is only printed beside it, so the two can be compared
    // in the report.
    return portVisible(sphere.hit, sphere.distance, length(eye - port), scene.hit.hit, scene.hit.distance);
}

bool portDiagnosticFor(App& app, FixtureReport& report, int32_t portId, bool tank)
{
    const FluidPort port = app.world.fuelPortPosition(portId, tank);
    if (!port.valid) {
        report.report << "PORT DIAGNOSTIC invalid id=" << portId << " tank=" << (tank ? 1 : 0) << "\n";
        return false;
    }
    const std::array<Vec3, 10>& offsets = portCandidateOffsets();
    for (int32_t i = 0; i < static_cast<int32_t>(offsets.size()); ++i) {
        const Vec3 eye = port.position + offsets[static_cast<std::size_t>(i)] * candidateEyeDistance;
        placeEyeAt(app, port.position, eye, fuelLineEye);
        // The returned visibility is dropped on purpose of the loop's rule: the pick below
        // decides, and it must match both the part and the tank flag. The line is still written
        // for each candidate tried.
        portDiagnostic(app, report, portId, tank, i, "actual", port.position);
        const AimedFuelPort picked = app.pickFuelPort();
        if (picked.partId == portId && picked.typeOne == tank) {
            return true;
        }
    }
    return false;
}

bool runServiceSearch(const ServiceSearchSteps& steps)
{
    for (const double dz : {0.2, 0.4, 0.6, 0.0}) {
        // A distance without a standing surface is skipped entirely, with no attempt; at 0.2 that
        // also means no capture.
        if (!steps.standAt(dz)) {
            continue;
        }
        const bool picked = steps.attempt(dz);
        // Exact comparison works because dz is the same literal from the list. The capture comes
        // after the attempt, so it shows the aimed pose, and before the return, so success at 0.2
        // is captured too.
        if (dz == 0.2) {
            steps.capture();
        }
        if (picked) {
            return true;
        }
    }
    return false;
}

bool serviceAimDebug(App& app, FixtureReport& report, uint64_t typedPortId, int32_t portType,
                     int32_t vehicleAssembly)
{
    const FluidPort port = app.world.fluidPortPosition(typedPortId);
    if (!port.valid) {
        return false;
    }
    // The low 32 bits of the typed id are the part id: 0x200000005 gives part 5.
    const int32_t partId = static_cast<int32_t>(typedPortId & 0xffffffffu);
    const auto pickedThis = [&](const AimedFuelPort& picked) {
        return picked.partId == partId && effectivePortType(picked) == portType;
    };

    if (portType == fillOpeningType) {
        // Taken to the vehicle's frame so that dz runs along the vehicle, whatever its heading.
        // The stand uses just local.z; its x is the vehicle's centre line.
        const Vec3 local = app.world.worldPointToAssembly(false, vehicleAssembly, port.position);
        app.world.character.posture = Posture::Standing;
        ServiceSearchSteps steps;
        steps.standAt = [&](double dz) {
            const Vec3 candidate =
                app.world.assemblyPointToWorld(false, vehicleAssembly, Vec3{0.0, serviceStandHeight, local.z + dz});
            Vec3 surface;
            int32_t owner = -1;
            if (!app.world.findStandingSurface(surface, &owner, serviceSurfaceDrop, candidate)) {
                return false;
            }
            app.world.playerPosition = surface + Vec3{0.0, serviceSurfaceLift, 0.0};
            // Must follow the move, since it looks for the platform under the player's current
            // feet.
            app.world.findPlatformUnderPlayer();
            return true;
        };
        steps.attempt = [&](double dz) {
            // The feet stay on the surface found, so the aim alone is repeated as the eye moves
            // with the angles. The sine is clamped here, which keeps the pitch a number.
            for (int32_t turn = 0; turn < serviceTurns; ++turn) {
                const ViewAngles view = viewAnglesToward(renderedEye(app), port.position, true);
                app.world.playerYaw = view.yaw;
                app.world.playerPitch = view.pitch;
            }
            resetPlacementDrag(app);
            const bool blocked = app.world.isBodyBlocked(app.world.playerPosition);
            const AimedFuelPort picked = app.pickFuelPort();
            const AimRay ray = aimRay(app);
            const SceneHit scene = sceneAlong(app, ray, serviceReach);
            const RayCollision sphere = sphereAlong(ray, port.position, serviceSphereRadius);
            // Part id 0 means no part was hit; the lookup is skipped and the material is printed
            // as -1.
            const Part* hitPart = scene.partId != 0 ? app.world.findPart(scene.partId) : nullptr;
            const Vec3 eye = renderedEye(app);
            report.report << "SERVICE_AIM dz=" << dz << " local=" << local.x << ',' << local.y << ',' << local.z
                          << " playerCollision=" << (blocked ? 1 : 0) << " eye=" << eye.x << ',' << eye.y << ','
                          << eye.z << " sphere=" << (sphere.hit ? 1 : 0) << '/' << sphere.distance
                          << " obstruction=" << (scene.hit.hit ? 1 : 0) << '/' << scene.hit.distance
                          << " part=" << scene.partId << " material=" << (hitPart != nullptr ? hitPart->kind : -1)
                          << " component=" << scene.component << " picked=" << picked.partId << '/'
                          << effectivePortType(picked) << "\n";
            // A pick from inside an obstacle does not count, even when it returns the right port.
            return !blocked && picked.partId == partId && effectivePortType(picked) == fillOpeningType;
        };
        steps.capture = [&] {
            app.draw();
            app.draw();
            captureScene(report, saveRootParent(app), serviceCaptureName, CaptureRule{});
        };
        if (runServiceSearch(steps)) {
            return true;
        }
    }

    // At most 3 x 5 x 24 = 360 poses, nearest ring first within each posture, so all standing ones
    // come before any crouched one.
    for (const Posture posture : ringPostures) {
        for (const double radius : ringRadii) {
            for (int32_t i = 0; i < ringAngles; ++i) {
                // Steps of 15 degrees starting at +x: i = 6 gives about 1.5708, a point on the
                // port's +z side.
                const double a = i * 6.283185307 / ringAngles;
                const double x = port.position.x + radius * std::cos(a);
                const double z = port.position.z + radius * std::sin(a);
                const double y = terrainHeight(app.world.seed, app.world.generation, x, z);
                // Set before the placement, which derives the feet from the current posture's eye
                // height. With the same height added to the terrain, the first guess puts the feet
                // on the ground.
                app.world.character.posture = posture;
                const double eyeHeight = eyeHeightForPosture(static_cast<uint32_t>(posture));
                placeEyeAt(app, port.position, Vec3{x, y + eyeHeight, z}, fuelFillerEye);
                // Tested on the corrected feet, which may have moved off the ring point.
                if (app.world.isBodyBlocked(app.world.playerPosition)) {
                    continue;
                }
                if (pickedThis(app.pickFuelPort())) {
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace korvale
