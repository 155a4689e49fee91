// The skinned coyote drawn for real: its dynamic mesh uploads, and a new pose
// reaches the GPU buffers.

#include <gtest/gtest.h>

#include "gfx/gfx.h"
#include "render/models/coyote_rig.h"
#include "sim/creatures/creature_skeleton.h"
#include "sim/creatures/wildlife.h"
#include "tests/gfx/window_fixture.h"

namespace korvale {
namespace {

using gfxtest::captureFrame;
using gfxtest::OwnedImage;

class CoyoteRigDraw : public gfxtest::WindowTest {};

const Color background{30, 60, 200, 255};

bool isBackground(Color c) { return gfxtest::sameColor(c, background, 8); }

// A side view from +x of a coyote standing at the origin at its drawn scale.
Camera3D sideCamera()
{
    Camera3D camera{};
    camera.position = {2.2f, 0.45f, 0};
    camera.target = {0, 0.4f, 0};
    camera.up = {0, 1, 0};
    camera.fovy = 45;
    camera.projection = CAMERA_PERSPECTIVE;
    return camera;
}

Color pixelAt(const OwnedImage& frame, Vector3 point)
{
    const Vector2 screen = GetWorldToScreen(point, sideCamera());
    return frame.at(int(screen.x), int(screen.y));
}

TEST_F(CoyoteRigDraw, BodyCoversItsPlaceAndFollowsThePose)
{
    CreatureRig rig;
    buildCoyoteRig(rig);
    ASSERT_TRUE(modelEntryLoaded(rig.parts[0]));
    ASSERT_NE(rig.parts[0].model.meshes[0].vaoId, 0u);

    auto draw = [&]() {
        return OwnedImage(captureFrame(background, [&]() {
            BeginMode3D(sideCamera());
            DrawModel(rig.parts[0].model, {0, 0, 0}, float(creatureScale), WHITE);
            EndMode3D();
        }));
    };
    const Vector3 standingChest{0, 0.63f * float(creatureScale), 0};
    const Vector3 aboveTheBack{0, 1.2f * float(creatureScale), 0};

    WildlifeAnimal animal;
    animal.kind = coyoteKind;
    animal.state = 1;
    animal.speed = 1.2f;
    animal.gaitPhase = 0.8f;
    rig.applyPose(animal);
    {
        const OwnedImage frame = draw();
        const Color chest = pixelAt(frame, standingChest);
        EXPECT_FALSE(isBackground(chest));
        EXPECT_GT(chest.r, chest.b + 40);  // tan coat, not sky
        EXPECT_TRUE(isBackground(pixelAt(frame, aboveTheBack)));
    }

    // Long dead it lies on its side: the chest's old place shows the background.
    animal.state = deadWildlifeState;
    animal.corpseAge = 300;
    animal.stateAtDeath = 1;
    animal.speedAtDeath = 1.2f;
    rig.applyPose(animal);
    {
        const OwnedImage frame = draw();
        EXPECT_TRUE(isBackground(pixelAt(frame, standingChest)));
        EXPECT_FALSE(isBackground(pixelAt(frame, {0, 0.16f * float(creatureScale), 0})));
    }
    UnloadModel(rig.parts[0].model);
}

}  // namespace
}  // namespace korvale
