// Radar screen displays: the label text, the 20 m reach, the first-in-first-out label
// cache, the beacon's distance and the face mapping onto a screen part.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "render/renderer/radar_screens.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/radio_beacon.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/renderer_assets.h"
#include "world/jeep_components.h"
#include "world/world.h"

namespace korvale {
namespace {

using rendertest::TestAssets;


// Radar displays are drawn in real window frames and judged mostly through the renderer's label
// cache, whose entries keep their text. The fixture's world has no jeep and one screen part at
// (100, 2, 100), so a label found there belongs to that screen; tests add beacons as they need
// them. One test reads pixels to find the beacon's colour, and others call the label text and face
// mapping functions directly.
TEST(RadarLabel, ChannelAndWholeMetresOrDashes)
{
    // Metres are cut, not rounded: 418.7 reads 418 and 0.4 reads 0.
    EXPECT_EQ(radarLabelText(3, 418.7), "CH: 3, 418 m");
    EXPECT_EQ(radarLabelText(12, 0.4), "CH: 12, 0 m");
    // A negative distance means that there is no beacon to measure to; 0 remains a real distance.
    EXPECT_EQ(radarLabelText(3, -1.0), "CH: 3, --");
}

class RadarScreens : public gfxtest::WindowTest {
protected:
    void SetUp() override
    {
        gfxtest::WindowTest::SetUp();
        assets = std::make_unique<TestAssets>("radar");
        renderer = std::make_unique<Renderer>();
        renderer->load(assets->directory());
        ASSERT_TRUE(renderer->loaded());
        r = renderer->impl.get();
        // The jeep has a display of its own, which would add to the labels counted below.
        world.jeepPresent = false;
        Part screen;
        screen.id = world.nextPartId++;
        screen.kind = kindValue(PartKind::RadarScreen);
        screen.position = {100.0, 2.0, 100.0};
        // This is the channel the screen listens on: the labels below read CH: 3.
        screen.flags = 3;
        world.parts.push_back(screen);
        // The part was pushed straight into the list, so the change has to be announced; anything
        // that goes by the list's revision could otherwise miss the screen.
        notePartListChanged(world);
    }
    void TearDown() override
    {
        // The origin is shared by the whole program rather than owned by the fixture, so it must
        // not carry over into the next test.
        renderOrigin = Vec3{};
        renderer.reset();
        assets.reset();
    }

    // One display seen from distance metres along +x, inside a 3D frame.
    void drawFrom(double distance)
    {
        renderOrigin = Vec3{};
        // drawRadarScreens is given no camera, so the viewer's place is set in the renderer as
        // well as in the 3D mode. With a zero origin both use plain world coordinates.
        r->cameraPosition = {static_cast<float>(100.0 + distance), 2.0f, 100.0f};
        Camera3D camera{};
        camera.position = r->cameraPosition;
        camera.target = {100.0f, 2.0f, 100.0f};
        camera.up = {0.0f, 1.0f, 0.0f};
        camera.fovy = 45.0f;
        BeginDrawing();
        ClearBackground(BLACK);
        BeginMode3D(camera);
        r->drawRadarScreens(world);
        EndMode3D();
        EndDrawing();
    }

    void addBeacon(const Vec3& position, int32_t channel)
    {
        RadioBeacon beacon;
        beacon.id = world.nextBeaconId++;
        beacon.position = position;
        beacon.channel = channel;
        world.beacons.push_back(beacon);
    }

    std::unique_ptr<TestAssets> assets;
    std::unique_ptr<Renderer> renderer;
    Renderer::Impl* r = nullptr;
    World world;
};

TEST_F(RadarScreens, DrawnBelowTwentyMetresOnly)
{
    // 120 is exact in float, so the viewer stands at exactly 20 m; the limit itself is already out
    // of reach and no label is made.
    drawFrom(20.0);
    EXPECT_TRUE(r->labelTextures.empty());
    drawFrom(19.9);
    ASSERT_EQ(r->labelTextures.size(), 1u);
    EXPECT_EQ(r->labelTextures[0].text, "CH: 3, --");
}

TEST_F(RadarScreens, BeaconDistanceOnItsChannel)
{
    addBeacon({100.0 + 418.7, 0.0, 100.0}, 3);
    // If the channel were ignored, this beacon would win and the label would read 20 m.
    addBeacon({100.0 + 20.0, 0.0, 100.0}, 4);  // nearer, on another channel
    // The viewer stands at x = 105, only 413.7 m from the beacon in x, so 418 shows that the
    // distance is taken from the screen and not from the viewer.
    drawFrom(5.0);
    ASSERT_EQ(r->labelTextures.size(), 1u);
    EXPECT_EQ(r->labelTextures[0].text, "CH: 3, 418 m");
}

TEST_F(RadarScreens, BlipAndBeaconLineOnlyWithABeacon)
{
    const Part& screen = world.parts.back();
    const BoundingBox box = r->modelBoundsOf(&r->jeepComponentModels[10].model);
    // The face mapping divides by the box's depth, so an empty box would spoil each point computed
    // below.
    ASSERT_GT(box.max.z - box.min.z, 0.0f);
    // Facing the display from 0.5 m in front of its face.
    renderOrigin = Vec3{};
    const Vector3 centre = radarFacePoint(world, &screen, box, 0.0f, 0.0f);
    Camera3D camera{};
    camera.position = {centre.x, centre.y, centre.z + 0.5f};
    camera.target = centre;
    camera.up = {0.0f, 1.0f, 0.0f};
    camera.fovy = 30.0f;
    // A beacon due +x lies on the cross's right arm: halfway out, the beacon line
    // covers the arm where it is drawn.
    const Vector2 onArm = GetWorldToScreen(radarFacePoint(world, &screen, box, 0.016f, 0.0f), camera);
    // Both frames use the same camera, so the beacon is the only difference between them.
    const auto drawDisplay = [&]() {
        r->cameraPosition = camera.position;
        return gfxtest::OwnedImage(gfxtest::captureFrame(BLACK, [&]() {
            BeginMode3D(camera);
            r->drawRadarScreens(world);
            EndMode3D();
        }));
    };
    // A thin line may fall a pixel beside the projected point and its colour may be slightly off,
    // so the nine pixels around it are searched with a tolerance of 12.
    const auto beaconColourNear = [&](const gfxtest::OwnedImage& frame) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (gfxtest::colorIs(frame.at(static_cast<int>(onArm.x) + dx, static_cast<int>(onArm.y) + dy),
                                     Color{127, 250, 146, 255}, 12)) {
                    return true;
                }
            }
        }
        return false;
    };
    // The empty display has to be drawn first, as the beacon stays in the world once added.
    EXPECT_FALSE(beaconColourNear(drawDisplay()));
    addBeacon({100.0 + 418.7, 2.0, 100.0}, 3);
    EXPECT_TRUE(beaconColourNear(drawDisplay()));
}

TEST_F(RadarScreens, TheThirtyThirdLabelEvictsTheFirst)
{
    std::vector<unsigned int> ids;
    // Asking for an unknown text makes its texture, so 32 different texts fill the cache exactly
    // without pushing any out.
    for (int i = 0; i < 32; ++i) {
        ids.push_back(r->labelTexture("label " + std::to_string(i)).id);
    }
    ASSERT_EQ(r->labelTextures.size(), 32u);
    EXPECT_EQ(r->labelTexture("label 5").id, ids[5]);  // a hit makes nothing
    EXPECT_EQ(r->labelTextures.size(), 32u);

    r->labelTexture("label 32");
    // The size holds at 32 because label 0 leaves as label 32 arrives; the front is now label 1.
    ASSERT_EQ(r->labelTextures.size(), 32u);
    EXPECT_EQ(r->labelTextures.front().text, "label 1");
    EXPECT_EQ(r->labelTextures.back().text, "label 32");

    // Asked again, the first is made anew at the back and the next oldest goes.
    r->labelTexture("label 0");
    EXPECT_EQ(r->labelTextures.back().text, "label 0");
    EXPECT_EQ(r->labelTextures.front().text, "label 2");
}

TEST_F(RadarScreens, LabelTextureIsTheBackgroundWithLightText)
{
    const Texture2D texture = r->labelTexture("CH: 7, 12 m");
    EXPECT_EQ(texture.width, 256);
    EXPECT_EQ(texture.height, 32);
    // This is a copy of the texture in main memory, and it has to be unloaded separately.
    Image image = LoadImageFromTexture(texture);
    // A point near the top right corner, clear of the short text, shows the bare background.
    EXPECT_TRUE(gfxtest::colorIs(GetImageColor(image, 250, 2), Color{12, 35, 25, 255}));
    int textPixels = 0;
    for (int y = 4; y < 28; ++y) {
        for (int x = 5; x < 120; ++x) {
            const Color c = GetImageColor(image, x, y);
            // The background's green is 35, so a green above 150 can only be text. More than 30
            // such pixels is a loose bound that does not depend on exact glyph shapes.
            textPixels += c.g > 150 ? 1 : 0;
        }
    }
    UnloadImage(image);
    EXPECT_GT(textPixels, 30);
}

TEST_F(RadarScreens, FaceMapsThroughTheReferenceBoxAndThePartSize)
{
    renderOrigin = Vec3{};
    const Part& screen = world.parts.back();
    // The box measures 0.4 x 0.2 x 0.1, which gives the divisors 0.1 and 0.4 in the expected
    // values below.
    const BoundingBox box{{-0.2f, -0.1f, -0.05f}, {0.2f, 0.1f, 0.05f}};
    // The display's centre sits 0.095 model units in front of the box centre.
    const Vector3 centre = radarFacePoint(world, &screen, box, 0.025f, 0.004f);
    const Vec3 size = partSize(screen);
    EXPECT_NEAR(centre.x, 100.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 2.0f, 1e-4f);
    EXPECT_NEAR(centre.z, 100.0 + 0.095 * size.z / 0.1, 1e-4);
    // A face point 0.1 m right lands 0.1 x (part width / box width) along the part's x.
    const Vector3 right = radarFacePoint(world, &screen, box, 0.125f, 0.004f);
    EXPECT_NEAR(right.x, 100.0 + 0.1 * size.x / 0.4, 1e-4);

    // The jeep's display follows the jeep frame without any box.
    World withJeep = world;
    withJeep.jeepPresent = true;
    // A null part selects the jeep's display. The box passed has no extent, so a mapping that used
    // it could not give the expected point.
    const Vector3 jeepFace = radarFacePoint(withJeep, nullptr, BoundingBox{}, 0.025f, 0.004f);
    // The same 0.095 in front, but added to component 10's offset in the jeep's frame and only
    // then turned into world coordinates.
    const Vec3 expected = withJeep.jeepPointToWorld(jeepComponentOffset(10) + Vec3{0.0, 0.0, 0.095});
    EXPECT_NEAR(jeepFace.x, expected.x, 1e-4);
    EXPECT_NEAR(jeepFace.z, expected.z, 1e-4);
}

}  // namespace
}  // namespace korvale
