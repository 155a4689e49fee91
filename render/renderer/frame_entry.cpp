#include "render/renderer/renderer.h"

// One frame of the 3D view, the only place the passes are ordered. All drawing is in
// floats relative to the render origin, the camera's 256 m cell corner, so that
// geometry keeps its precision far from the world's centre; the origin is put back
// whatever happens inside. The caller owns the frame: no begin, end or clear here.

#include <algorithm>
#include <cmath>

#include "gfx/draw3d.h"
#include "gfx/rlgl.h"
#include "gfx/window.h"
#include "render/renderer/placement_preview.h"
#include "render/renderer/remote_actor.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/world_camera.h"
#include "world/item.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr double originCell = 256.0;   // metres
constexpr double farClipLate = 18000.0;  // metres, terrain generation 4 and later
constexpr double farClipLeast = 2200.0;  // metres, earlier generations
constexpr int32_t lateGeneration = 4;
// Height of the eye above the drawn ground from which the ground's back faces cannot
// show: well beyond the near plane's reach even across a steep slope.
constexpr double groundFaceClearance = 0.5;  // metres

double cellCorner(double value) { return std::floor(value / originCell) * originCell; }

Vector3 toFloats(const Vec3& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

}  // namespace

void Renderer::drawFrame(const World& world, const WorldCamera& camera, const PlacementPreview* preview,
                         int detailLevel, int shadows, bool thirdPersonView,
                         bool showAids, [[maybe_unused]] const std::vector<RemoteActor>* remoteActors,
                         [[maybe_unused]] int localCharacterId, [[maybe_unused]] ItemRecord heldLantern)
{
    Impl& r = *impl;
    // 1.
    if (!r.loaded) {
        return;
    }

    // 2. Origin, frame camera and the frame's reports.
    const RenderOriginScope origin(
        Vec3{cellCorner(camera.position.x), cellCorner(camera.position.y), cellCorner(camera.position.z)});
    const Camera3D frameCamera{toFloats(camera.position - renderOrigin), toFloats(camera.target - renderOrigin),
                               toFloats(camera.up), camera.fovy, camera.projection};
    r.cameraPosition = frameCamera.position;
    r.thirdPersonView = thirdPersonView;
    r.detailLevel = detailLevel;
    r.localViewReport = LocalViewReport{};
    r.heldLightReport = HeldLightReport{};
    r.firstPersonReport = FirstPersonReport{};

    // 3. Whether the held lantern gives light.
    r.updateHeldLamp(world, preview, heldLantern);

    // 4, 5. The acting player, the local avatar and the first-person rig.
    r.updateLocalAvatar(world, preview, frameCamera);

    // 6. Lights, controls, switches, sites, props, items and trees around the camera.
    r.gatherFrameLists(world, camera.position);

    // 7. Sun shadow target size.
    r.updateSunShadowTarget(shadows);

    // 8. Terrain streaming, then the horizon's scene refresh.
    r.updateWorldStream(world, camera.position);
    r.refreshScene(world, frameCamera);

    // 9. One draw item per part.
    r.buildPartDrawItems(world);

    // 10. Scene mesh uploads.
    r.uploadSceneMeshes(world);

    // 11. The local body's matrix, eye point and the third-person test.
    r.placeLocalCharacter(world);

    // 12. Remote players and bandits, on the frame clock read once.
    const double now = r.fixedFrameClock >= 0.0 ? r.fixedFrameClock : GetTime();
    r.updateRemoteActors(world, remoteActors, now);
    r.updateBandits(world, now);

    // 13. Held lamp lights.
    r.appendHeldLampLights();

    // 14. Per-frame world shader values.
    r.setFrameLightingValues(world, frameCamera, shadows);

    // 15. Shadow passes, light matrices, shadow and road-mask units.
    r.renderShadowPasses(world, frameCamera, shadows);

    // 16. Sky; with the backdrop last, after the main pass where the screen's depth
    // shows what the world left empty.
    const bool skyAfterWorld = r.backdropLastOn && rlBackgroundAvailable();
    if (!skyAfterWorld) {
        r.drawSky(world, frameCamera, camera.position);
    }

    // 17. Far clip plane.
    const double nearClip = rlGetCullDistanceNear();
    const double farClip = rlGetCullDistanceFar();
    rlSetClipPlanes(nearClip, world.generation >= lateGeneration ? farClipLate : std::max(farClipLeast, farClip));

    // 18. Main pass, opaque (see backdropLastOn).
    BeginMode3D(frameCamera);
    rlDisableBackfaceCulling();
    if (r.backdropLastOn) {
        rlDisableColorBlend();
    }
    r.viewCulling = r.viewCullingOn;
    r.groundBackFacesHidden =
        r.groundFaceCullingOn
        && camera.position.y - r.renderedTerrainHeight(world.seed, world.generation, camera.position.x,
                                                       camera.position.z)
               > groundFaceClearance;
    r.drawWorld(world, false);
    r.viewCulling = false;
    if (r.backdropLastOn) {
        rlEnableColorBlend();
    }
    if (skyAfterWorld) {
        // The sky is drawn in screen space, as before the pass.
        EndMode3D();
        if (rlBeginBackground()) {
            r.drawSky(world, frameCamera, camera.position);
            rlEndBackground();
        }
        BeginMode3D(frameCamera);
    }

    // Combat effects, after the world pass.
    r.drawCombatEffects(world, frameCamera, localCharacterId);

    // Camp fire and fire pit glows.
    r.drawGlows(world);

    // 19. Placement aids.
    if (preview != nullptr) {
        r.drawPlacementAids(world, *preview, showAids);
    }

    // 20. Radar screen displays.
    r.drawRadarScreens(world);

    // 21. Storage outlines, fuel lines and fill hoses.
    r.drawStorageOutlinesAndHoses(world, showAids);

    // 22. State restored; the origin goes back as the scope ends.
    rlEnableBackfaceCulling();
    EndMode3D();
    rlSetClipPlanes(nearClip, farClip);
}

}  // namespace korvale
