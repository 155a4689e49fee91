// The frame's overlays read back under the virtual display: what showAids hides and
// what it leaves, the ghost's looks, the rotation arrow's way round, hose tubes and
// joints, the storage outline's reach and the wire-frame ghost leaving fill mode on.

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "render/renderer/frame_overlays.h"
#include "render/renderer/placement_preview.h"
#include "render/renderer/remote_actor.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/world_camera.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/renderer_assets.h"
#include "tests/support/jeep_worlds.h"
#include "world/jeep_components.h"
#include "world/new_world.h"
#include "world/world.h"

namespace korvale {
namespace {

using gfxtest::OwnedImage;
using rendertest::TestAssets;

// Draws whole frames with a chosen placement preview, world state and showAids value, then judges
// the pixels at projected world points. The fixture loads the renderer and sets a camera on a
// parked jeep's fuel line; a test moves the camera or edits the world before it captures, because
// screen points are computed from that same camera. One helper looks for a colour near a point,
// another counts pixels that changed against a reference frame. The hose path test needs no
// renderer and draws a single path onto white.
constexpr Color arcColour{242, 165, 60, 255};
constexpr Color tubeColour{34, 37, 33, 255};
constexpr Color jointColour{137, 130, 100, 255};

// Sums the red, green and blue distances and leaves alpha out. The tube and joint colours are 103
// + 93 + 67 = 263 apart, so the tolerances of 20 to 40 used below cannot mistake one for the
// other.
int difference(Color a, Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Whether a pixel within radius of (x, y) is near the colour.
bool colourAround(const OwnedImage& frame, Vector2 at, Color colour, int tolerance, int radius = 2)
{
    // The default radius of 2 searches 5 by 5 pixels and a radius of 0 tests just the one pixel.
    // One match is enough, so thin lines are found even when the projected point is slightly off.
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int x = static_cast<int>(at.x) + dx;
            const int y = static_cast<int>(at.y) + dy;
            // The bounds are tested before the pixel is read, so a square that hangs over the edge
            // is searched only where it lies inside the frame.
            if (x >= 0 && y >= 0 && x < frame.image.width && y < frame.image.height &&
                difference(frame.at(x, y), colour) <= tolerance) {
                return true;
            }
        }
    }
    return false;
}

// Pixels of the square (half size radius) around a point that differ from the other frame.
int changedAround(const OwnedImage& a, const OwnedImage& b, Vector2 at, int radius)
{
    // The square holds (2 * radius + 1) squared pixels, 49 for a radius of 3, and that is the
    // largest result. The whole square has to lie inside both frames, as the pixels are read
    // without a bounds test.
    int changed = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int x = static_cast<int>(at.x) + dx;
            const int y = static_cast<int>(at.y) + dy;
            // A summed difference of up to 6 counts as the same pixel, so tiny shading differences
            // between two captures do not add up to a change.
            if (difference(a.at(x, y), b.at(x, y)) > 6) {
                ++changed;
            }
        }
    }
    return changed;
}

// Holds what each overlay test starts from: a loaded renderer, a noon world with a parked jeep,
// and a camera near the jeep's first fuel line.
class FrameOverlays : public gfxtest::WindowTest {
protected:
    void SetUp() override
    {
        // The window comes first because loading the renderer needs its GL context.
        gfxtest::WindowTest::SetUp();
        assets = std::make_unique<TestAssets>("frame-overlays");
        renderer = std::make_unique<Renderer>();
        renderer->load(assets->directory());
        // A fatal failure here ends SetUp and keeps the test body from running, so nothing below
        // works with a half-loaded renderer.
        ASSERT_TRUE(renderer->loaded());
        // Points into the renderer without owning it, so it is valid only until TearDown resets
        // the renderer.
        r = renderer->impl.get();
        world = parkedJeepWorld();
        world.timeOfDay = 12.0f;
        // Checked before fuelLines[0] is read; the size check on the path does the same for
        // path[0] and path[1].
        ASSERT_FALSE(world.fuelLines.empty());
        path = world.fuelLinePath(world.fuelLines[0]);
        ASSERT_GE(path.size(), 2u);
        // Looking at the fuel line's first segment from 1.2 m above and behind.
        const Vec3 middle = (path[0] + path[1]) * 0.5;
        camera.position = middle + Vec3{0.0, 1.0, 1.2};
        camera.target = middle;
    }
    void TearDown() override
    {
        // The renderer goes before the assets whose directory it was loaded from.
        renderer.reset();
        assets.reset();
    }

    // Captures one frame over black with shadows at 0, so frames differ only through the preview,
    // showAids and whatever the test changed in the world or camera.
    OwnedImage draw(const PlacementPreview& preview, bool showAids)
    {
        const std::vector<RemoteActor> remotes;
        return OwnedImage(gfxtest::captureFrame(BLACK, [&]() {
            renderer->drawFrame(world, camera, &preview, 1, 0, true, showAids, &remotes, 0, ItemRecord{});
        }));
    }

    // Where a world point lands on the screen with the frame's origin and camera.
    Vector2 screenOf(const Vec3& point) const
    {
        // The origin is the camera position rounded down to a multiple of 256 on each axis: x =
        // 300.25 gives 256, x = -10 gives -256. It must match the renderer's own origin, or the
        // pixels looked at would not be where the point was drawn.
        const Vec3 origin{std::floor(camera.position.x / 256.0) * 256.0, std::floor(camera.position.y / 256.0) * 256.0,
                          std::floor(camera.position.z / 256.0) * 256.0};
        const auto f = [&](const Vec3& v) {
            // The subtraction is done in doubles and only the small remainder becomes float, which
            // keeps precision far from the world's zero: 300.25 becomes 44.25.
            const Vec3 local = v - origin;
            return Vector3{static_cast<float>(local.x), static_cast<float>(local.y), static_cast<float>(local.z)};
        };
        Camera3D c{};
        c.position = f(camera.position);
        c.target = f(camera.target);
        // Up is fixed to +y here whatever camera.up holds, so a view straight down needs a
        // projection of its own, as in the bearing test.
        c.up = {0.0f, 1.0f, 0.0f};
        c.fovy = camera.fovy;
        return GetWorldToScreen(f(point), c);
    }

    // A ghost plank hanging in view beside the fuel line.
    PlacementPreview plankPreview() const
    {
        PlacementPreview preview;
        preview.active = true;
        preview.part.id = 0;
        preview.part.kind = kindValue(PartKind::WeatheredPlank);
        // The camera looks along -z, so this puts the plank 0.35 m to the left of the fuel line's
        // middle and 0.3 m above it, clear of the tube.
        preview.part.position = camera.target + Vec3{-0.35, 0.3, 0.0};
        return preview;
    }

    std::unique_ptr<TestAssets> assets;
    std::unique_ptr<Renderer> renderer;
    Renderer::Impl* r = nullptr;
    World world;
    // The points of the first fuel line in world coordinates, taken once in SetUp.
    std::vector<Vec3> path;
    WorldCamera camera;
};

TEST_F(FrameOverlays, WithoutAidsNoGhostOrMarkerButTheFuelLineStays)
{
    // The reference has aids on but an inactive preview, so a change in a later frame with aids
    // comes from the preview.
    const OwnedImage plain = draw(PlacementPreview{}, true);
    const Vector2 tube = screenOf((path[0] + path[1]) * 0.5);
    EXPECT_TRUE(colourAround(plain, tube, tubeColour, 30));

    PlacementPreview preview = plankPreview();
    preview.snapMarker = true;
    // The marker sits on the other side of the target from the plank, so the two sample squares do
    // not overlap.
    preview.snapPoint = camera.target + Vec3{0.3, 0.3, 0.0};
    preview.snapDirectionPoint = preview.snapPoint + Vec3{0.0, 0.2, 0.0};
    const Vector2 ghost = screenOf(preview.part.position);
    const Vector2 snap = screenOf(preview.snapPoint);

    const OwnedImage hidden = draw(preview, false);
    // Not one pixel may differ, which also rules out a faint ghost above the threshold of 6.
    EXPECT_EQ(changedAround(plain, hidden, ghost, 3), 0);
    EXPECT_EQ(changedAround(plain, hidden, snap, 2), 0);
    EXPECT_TRUE(colourAround(hidden, tube, tubeColour, 30));

    const OwnedImage shown = draw(preview, true);
    // More than 20 of the 49 pixels must change, so a stray line through the square would not pass
    // for a drawn plank.
    EXPECT_GT(changedAround(plain, shown, ghost, 3), 20);
    EXPECT_TRUE(colourAround(shown, snap, Color{240, 110, 83, 255}, 30));  // blocked snap colour
}

TEST_F(FrameOverlays, SolidGhostIsOpaqueABlockedOneTranslucentRed)
{
    // All four frames share one camera and one plank position, so a single screen point can be
    // compared across them.
    const OwnedImage plain = draw(PlacementPreview{}, true);
    PlacementPreview preview = plankPreview();
    const Vector2 at = screenOf(preview.part.position);

    preview.solid = true;
    const OwnedImage solid = draw(preview, true);
    // With solid off, allowed alone decides the tint of the two translucent frames.
    preview.solid = false;
    preview.allowed = false;
    const OwnedImage blocked = draw(preview, true);
    preview.allowed = true;
    const OwnedImage allowed = draw(preview, true);

    // The background at the ghost's point, against which the solid ghost is compared.
    const Color sky = plain.at(static_cast<int>(at.x), static_cast<int>(at.y));
    const Color s = solid.at(static_cast<int>(at.x), static_cast<int>(at.y));
    const Color b = blocked.at(static_cast<int>(at.x), static_cast<int>(at.y));
    const Color a = allowed.at(static_cast<int>(at.x), static_cast<int>(at.y));
    EXPECT_GT(difference(s, sky), 20);
    // The blocked ghost leans red, the allowed one green-blue, both through the sky.
    EXPECT_GT(b.r - b.b, a.r - a.b);
    EXPECT_GT(a.g, b.g);
    // Catches a GL call in any of the frames above that raised an error without changing the
    // pixels looked at.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FrameOverlays, JeepComponentGhostLeavesFillModeOn)
{
    PlacementPreview preview;
    preview.active = true;
    // The ghost is chosen by jeep slot here and not by a part, and jeepComponentOffset gives the
    // place to look for it.
    preview.jeepSlot = 10;
    // The camera is placed in the jeep's own frame, 2.5 up and 3 along its z axis, so the view
    // does not depend on how the jeep is parked.
    camera.position = world.jeepPointToWorld(Vec3{0.0, 2.5, 3.0});
    camera.target = world.jeepPosition;
    const OwnedImage plain = draw(PlacementPreview{}, true);
    const OwnedImage ghost = draw(preview, true);
    // GL may write two values for this query, front and back, so the array has room for both. It
    // is read straight after the ghost frame, before later drawing could set the mode again.
    GLint mode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
    const Vector2 at = screenOf(world.jeepPointToWorld(jeepComponentOffset(10)));
    // A wire frame covers only thin lines, so one changed pixel among the 169 is enough.
    EXPECT_GT(changedAround(plain, ghost, at, 6), 0);
}

TEST_F(FrameOverlays, GhostsAndGlowsGoThroughTheModelDrawing)
{
    // A blocked practice dummy ghost: the part drawing gives it its stand and its
    // body, both in the ghost's colour. The lit camp fire's glow stands at the camp.
    PlacementPreview preview = plankPreview();
    preview.part.kind = 60;
    world.campEnabled = true;
    world.campfireLit = true;
    struct Seen {
        const Model* model;
        Matrix transform;
    };
    std::vector<Seen> seen;
    // Stores the model's address and not a copy, which lets the counts below compare against the
    // renderer's own model members.
    r->drawWatcher = [&](const Model& model, const Matrix& transform) { seen.push_back({&model, transform}); };
    // The captured image is dropped; only the list of draws matters here.
    draw(preview, true);
    // The watcher refers to the local list, so it has to be removed before that list goes out of
    // scope.
    r->drawWatcher = nullptr;

    // Models are drawn relative to the frame's origin, so the expected places are shifted the same
    // way before they meet the recorded transforms.
    const Vec3 origin{std::floor(camera.position.x / 256.0) * 256.0, std::floor(camera.position.y / 256.0) * 256.0,
                      std::floor(camera.position.z / 256.0) * 256.0};
    const Vec3 ghostAt = preview.part.position - origin;
    const Vec3 campAt = campOrigin(world) - origin;
    const auto near = [](const Matrix& m, const Vec3& p) {
        // m12, m13 and m14 hold the matrix's translation; rotation and scale are ignored and each
        // axis may be 1 cm off.
        return std::fabs(m.m12 - p.x) < 0.01 && std::fabs(m.m13 - p.y) < 0.01 && std::fabs(m.m14 - p.z) < 0.01;
    };
    const auto drawnAt = [&](const Model* model, const Vec3& p) {
        int count = 0;
        for (const Seen& s : seen) {
            count += s.model == model && near(s.transform, p) ? 1 : 0;
        }
        return count;
    };
    // Exactly one draw is expected, so a ghost drawn twice fails as well as a missing one. Shadows
    // are 0 in draw(), which keeps shadow passes from adding to the count.
    EXPECT_EQ(drawnAt(&r->dummyStandModel.model, ghostAt), 1);
    EXPECT_EQ(drawnAt(&r->dummyBodyModel.model, ghostAt), 1);
    EXPECT_EQ(drawnAt(&r->campFireGlowModel.model, campAt), 1);
}

TEST_F(FrameOverlays, ReversedBearingTurnsTheArrowTheOtherWay)
{
    // A steering bearing seen along its axis (its y axis, straight up).
    PlacementPreview preview;
    preview.active = true;
    preview.snapMarker = true;
    preview.part.kind = kindValue(PartKind::Bearing);
    preview.part.bearingMode = 1;
    preview.part.position = world.jeepPosition + Vec3{0.0, 4.0, 6.0};
    preview.snapPoint = preview.part.position;
    preview.snapDirectionPoint = preview.part.position;
    camera.position = preview.part.position + Vec3{0.0, 1.0, 0.0};
    camera.target = preview.part.position;
    // The view is straight down, where +y would be parallel to the line of sight and give no
    // usable up direction. With -z up, +x is to the right on the screen.
    camera.up = {0.0, 0.0, -1.0};

    // The ring of radius 0.24 in the frame u = a x w, v = u x a with a = +y, w = +x.
    const auto ring = [&](float angle) {
        const Vec3 u{0.0, 0.0, -1.0};
        const Vec3 v{1.0, 0.0, 0.0};
        // Angle 0 lies towards -z, the top of the screen, and positive angles turn towards +x,
        // clockwise as seen. At 0.9 the point is about 0.15 m up and 0.19 m right of the centre;
        // at -0.9 it is as far to the left.
        return preview.part.position + (u * std::cos(angle) + v * std::sin(angle)) * 0.24;
    };
    // Projects like screenOf but with the up vector this top view uses.
    const auto screen = [&](const Vec3& point) {
        Camera3D c{};
        const Vec3 origin{std::floor(camera.position.x / 256.0) * 256.0, std::floor(camera.position.y / 256.0) * 256.0,
                          std::floor(camera.position.z / 256.0) * 256.0};
        const auto f = [&](const Vec3& p) {
            return Vector3{static_cast<float>(p.x - origin.x), static_cast<float>(p.y - origin.y),
                           static_cast<float>(p.z - origin.z)};
        };
        c.position = f(camera.position);
        c.target = f(camera.target);
        c.up = {0.0f, 0.0f, -1.0f};
        c.fovy = camera.fovy;
        return GetWorldToScreen(f(point), c);
    };
    // Halfway along the arc, each way round.
    const Vector2 forward = screen(ring(0.9f));
    const Vector2 backward = screen(ring(-0.9f));

    const OwnedImage normal = draw(preview, true);
    EXPECT_TRUE(colourAround(normal, forward, arcColour, 40));
    // Looking on the opposite side too means a full ring, or arrows both ways, would not pass.
    EXPECT_FALSE(colourAround(normal, backward, arcColour, 40));

    preview.part.steerReversed = true;
    const OwnedImage reversed = draw(preview, true);
    EXPECT_FALSE(colourAround(reversed, forward, arcColour, 40));
    EXPECT_TRUE(colourAround(reversed, backward, arcColour, 40));
}

// Needs only a window and its GL context, since drawHosePath is called directly without a loaded
// renderer.
class HosePaths : public gfxtest::WindowTest {};

TEST_F(HosePaths, TwoPointsOneTubeAndNoJointThreePointsOneJoint)
{
    // Keeps the render origin at zero while the frames are drawn, so path points and camera
    // coordinates are the same numbers.
    const RenderOriginScope origin(Vec3{});
    Camera3D c{};
    c.position = {0.0f, 0.0f, 2.0f};
    c.target = {0.0f, 0.0f, 0.0f};
    c.up = {0.0f, 1.0f, 0.0f};
    c.fovy = 45.0f;
    const auto frame = [&](const std::vector<Vec3>& path) {
        return OwnedImage(gfxtest::captureFrame(WHITE, [&]() {
            BeginMode3D(c);
            drawHosePath(path, c.position);
            EndMode3D();
        }));
    };
    // The end of the two-point path and the inner point of the three-point one, so the same spot
    // shows whether a joint was added.
    const Vector2 middle = GetWorldToScreen({0.0f, 0.0f, 0.0f}, c);
    const Vector2 between = GetWorldToScreen({-0.2f, 0.0f, 0.0f}, c);

    const OwnedImage two = frame({{-0.4, 0.0, 0.0}, {0.0, 0.0, 0.0}});
    // Radius 0 asks for this very pixel, halfway along the first segment, to be tube coloured.
    EXPECT_TRUE(colourAround(two, between, tubeColour, 20, 0));
    // The end of a path gets no joint, and the wider 7 by 7 search makes the absence a stronger
    // statement.
    EXPECT_FALSE(colourAround(two, middle, jointColour, 20, 3));

    const OwnedImage three = frame({{-0.4, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.4, 0.0, 0.0}});
    EXPECT_TRUE(colourAround(three, middle, jointColour, 20, 1));

    // A zero-length segment draws nothing, not even its joint.
    const OwnedImage stub = frame({{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}});
    EXPECT_FALSE(colourAround(stub, middle, jointColour, 20, 3));
    EXPECT_FALSE(colourAround(stub, middle, tubeColour, 20, 3));
}

TEST_F(FrameOverlays, StorageOutlinesReachThreeAndAHalfMetres)
{
    // Eight metres away from the jeep on both axes, so the storage box stands apart from it.
    const Vec3 ground{world.jeepPosition.x + 8.0, 0.0, world.jeepPosition.z + 8.0};
    const double y = world.groundHeight(ground.x, ground.z);
    std::string message;
    // A box 0.5 m on each side that rests on the ground; if it is refused, the message says why
    // and the test stops.
    ASSERT_TRUE(world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, Vec3{ground.x - 0.25, y, ground.z - 0.25},
                                 Vec3{ground.x + 0.25, y + 0.5, ground.z + 0.25}))
        << message;
    const Vec3 centre{ground.x, y + 0.25, ground.z};
    struct Case {
        double distance;
        bool outlined;
    };
    // The two distances lie 0.1 m either side of the limit. At 3.6 the box's near face is only
    // 3.35 m away and still no outline is expected, so the reach is not measured to the nearest
    // face.
    for (const Case& c : {Case{3.4, true}, Case{3.6, false}}) {
        SCOPED_TRACE(c.distance);
        camera.position = centre + Vec3{0.0, 0.0, c.distance};
        camera.target = centre;
        // The upper left corner facing the camera, where outline edges meet, so a small square is
        // sure to cross them.
        const Vector2 corner = screenOf(Vec3{ground.x - 0.25, y + 0.5, ground.z + 0.25});
        const OwnedImage hidden = draw(PlacementPreview{}, false);
        const OwnedImage shown = draw(PlacementPreview{}, true);
        // Both frames differ only in showAids, and the test demands a change inside the limit and
        // none beyond it.
        EXPECT_EQ(changedAround(hidden, shown, corner, 2) > 0, c.outlined);
    }
}

}  // namespace
}  // namespace korvale
