/*
 * Draws one captioned view of the World, saves it as an image and proves that doing so changed
 * nothing in the save text. The World is serialized before the first frame and after the export,
 * and the two texts are compared. The optional overlay turns each animal's posed volumes into
 * corners, edges and coloured lines, drawn with the same camera as the scene so that they line up.
 */
#include "selftest/support/coyote_views.h"

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "render/renderer/render_origin.h"
#include "save/save_text_writer.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/terrain_waits.h"
#include "sim/collision/colliders.h"
#include "sim/creatures/creature_skeleton.h"

// The overlay sets the render origin to the camera's eye and draws both the camera and
// every box corner relative to it, so the lines stay exact far from the world's origin.

namespace korvale {

namespace {

constexpr float coyoteViewFov = 43.0f;
constexpr int coyoteViewLimit = 300;
constexpr CaptionBar coyoteCaption{42, Color{16, 20, 14, 230}, 18, 11, 19, Color{238, 224, 195, 255}};

// Subtracts before narrowing to float. Near 100000 m neighbouring floats are 1/128 m apart, so
// narrowing first would make the lines jitter. The result depends on the render origin in force at
// the time of the call.
Vector3 relative(const Vec3& point)
{
    const Vec3 local = point - renderOrigin;
    return Vector3{static_cast<float>(local.x), static_cast<float>(local.y), static_cast<float>(local.z)};
}

}  // namespace

Color hurtVolumeColour(int32_t region)
{
    if (region == headHurtRegion) {
        return Color{255, 203, 0, 255};
    }
    if (region == torsoHurtRegion) {
        return Color{0, 228, 48, 255};
    }
    return Color{102, 191, 255, 255};
}

std::array<Vec3, 8> boxCorners(const OrientedBox& box)
{
    std::array<Vec3, 8> corners;
    for (int j = 0; j < 8; ++j) {
        Vec3 corner = box.centre;
        for (int axis = 0; axis < 3; ++axis) {
            const double half = axis == 0 ? box.halfExtents.x : (axis == 1 ? box.halfExtents.y : box.halfExtents.z);
            // Corner 5 is binary 101, so it lies on the plus side of axes 0 and 2 and on the minus
            // side of axis 1.
            const double sign = (j >> axis) & 1 ? 1.0 : -1.0;
            corner = corner + box.axes[static_cast<std::size_t>(axis)] * (sign * half);
        }
        corners[static_cast<std::size_t>(j)] = corner;
    }
    return corners;
}

std::array<std::array<int, 2>, 12> boxEdges()
{
    std::array<std::array<int, 2>, 12> edges{};
    std::size_t n = 0;
    for (int j = 0; j < 8; ++j) {
        for (int bit = 0; bit < 3; ++bit) {
            // Taking an edge only from the end whose bit is clear lists it once: 8 corners times 3
            // bits, halved, gives the 12 slots. Corner 0 yields 0-1, 0-2 and 0-4, corner 7 none.
            if ((j & (1 << bit)) == 0) {
                edges[n++] = {j, j | (1 << bit)};
            }
        }
    }
    return edges;
}

int drawHurtVolumes(const World& world, const WorldCamera& camera)
{
    // Must precede the Camera3D below, since relative() reads the render origin; the camera then
    // sits at zero and the corners are measured from the same point.
    const RenderOriginScope origin(camera.position);
    BeginMode3D(Camera3D{relative(camera.position), relative(camera.target), Vector3{0.0f, 1.0f, 0.0f},
                         coyoteViewFov, CAMERA_PERSPECTIVE});
    int edges = 0;
    for (const WildlifeAnimal& animal : world.wildlife) {
        for (const Collider& volume : posedCreatureMesh(animal)) {
            const std::array<Vec3, 8> corners = boxCorners(volume.box);
            // The collider's ownerId is read as the body region here, not as the id of an animal.
            const Color colour = hurtVolumeColour(volume.ownerId);
            for (const std::array<int, 2>& edge : boxEdges()) {
                DrawLine3D(relative(corners[edge[0]]), relative(corners[edge[1]]), colour);
                ++edges;
            }
        }
    }
    EndMode3D();
    return edges;
}

int checkComparisonViews(App& app, FixtureReport& report, const std::filesystem::path& directory,
                         const std::string& fileName, const std::string& caption, bool overlay,
                         const Vec3& cameraPosition, const Vec3& cameraTarget)
{
    std::string message;
    const std::string before = serializeWorld(app.world, message);

    const WorldCamera camera = perspectiveCamera(cameraPosition, cameraTarget, coyoteViewFov);
    int edges = 0;
    SceneFrameExtras extras;
    extras.overlay = [&] {
        // Assigned rather than added to, so repeated frames do not pile up the count. The lambda
        // refers to locals of this function and must not outlive it.
        edges = overlay ? drawHurtVolumes(app.world, camera) : 0;
        drawCaptionBar(coyoteCaption, caption);
    };
    const TerrainWaitOutcome wait = waitForSettledTerrain(
        coyoteViewLimit, [&] { drawSceneFrame(app, camera, SceneFrameSettings{}, extras); },
        [&app] { return app.renderer.streamingStats(); }, [](double seconds) { WaitTime(seconds); });
    // A wait that ends without settled terrain is recorded as a failure, yet the picture is still
    // taken and the later checks still run.
    expect(report, wait.ready, "Coyote comparison terrain is ready");

    const Image image = LoadImageFromScreen();
    const std::filesystem::path file = directory / fileName;
    expect(report, ExportImage(image, file.c_str()), "Actual coyote comparison screenshot exports");
    UnloadImage(image);

    const std::string after = serializeWorld(app.world, message);
    expect(report, before == after, "Rendering and pose inspection never mutate wildlife or save state");
    return edges;
}

}  // namespace korvale
