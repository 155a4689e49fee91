// Characters and wildlife in a world pass: which rig draws an animal and how its
// rigid parts are placed, draw distances and the count, and the seated local body
// in first and third person read back from the frame.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "gfx/gfx.h"
#include "render/renderer/character_drawing.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "sim/creatures/wildlife.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/renderer_assets.h"
#include "world/world.h"

namespace korvale {
namespace {

// Checks how animals and the local player's figure reach a frame. The wildlife rig tests call the
// rig choice and the part placement directly and compare matrices, with nothing drawn. The tests
// on the CharacterDrawing fixture put the renderer in a chosen state, run updateHeldLamp,
// updateLocalAvatar and placeLocalCharacter in that order, then draw one characters pass and read
// counters, report flags or pixels. World positions are doubles, while cameras work in render
// space, which is world space less the global renderOrigin.
constexpr float pi = 3.14159265f;

// Sets only what tells one animal from another. Speed, gait and timers keep their defaults, so a
// test that checks a pose sets them itself.
WildlifeAnimal animal(uint64_t id, int32_t kind, const Vec3& position)
{
    WildlifeAnimal a;
    a.id = id;
    a.kind = kind;
    a.position = position;
    return a;
}

// The turn about x of a part relative to its parent, both unturned about y.
float turnAboutX(const Matrix& m) { return std::atan2(m.m6, m.m5); }

// The second argument of wildlifeRigIndex is the preserved animal's id, 9 here. It matters for
// coyotes alone: coyote 9 takes rig 2 and coyote 5 takes rig 1, while a jackrabbit with id 9 stays
// on rig 0.
TEST(WildlifeRigs, EveryKindButTheCoyoteTakesTheJackrabbitRig)
{
    struct Case {
        int32_t kind;
        uint64_t id;
        int32_t rig;
    };
    const Case cases[] = {
        {jackrabbitKind, 5, 0}, {jackrabbitKind, 9, 0},  // a jackrabbit named as preserved keeps its rig
        {coyoteKind, 9, 2},     {coyoteKind, 5, 1},
        {2, 9, 0},              {3, 5, 0},  // kinds past the coyote read no rig beyond the table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(wildlifeRigIndex(animal(c.id, c.kind, {}), 9), c.rig);
    }
}

TEST(WildlifeRigs, RunningJackrabbitBobsAndSwingsItsLegsInPairs)
{
    // Part 0 keeps a zero pivot. The others differ in x and z, so a part hung from the wrong pivot
    // lands measurably elsewhere.
    std::array<Vector3, creatureRigPartCount> pivots{};
    for (std::size_t i = 1; i < creatureRigPartCount; ++i) {
        pivots[i] = {0.01f * static_cast<float>(i), -0.05f, 0.02f * static_cast<float>(i)};
    }
    WildlifeAnimal rabbit = animal(1, jackrabbitKind, {});
    rabbit.speed = 3.0f;
    // At a quarter turn the sine is 1 and the cosine 0, so a swing that follows the sine is at its
    // full reach and the expected angles are plain amplitudes.
    rabbit.gaitPhase = pi / 2.0f;
    rabbit.state = 1;
    const Vector3 at{1.0f, 2.0f, 3.0f};
    const Matrix base = creatureBaseTransform(rabbit, at, 0);
    // m13 is the y translation: the animal stands at 2.0 and the running bob lifts it by 0.055.
    EXPECT_NEAR(base.m13, 2.055f, 1e-6f);
    const auto parts = rigidCreatureTransforms(rabbit, base, pivots, 0);
    // Parts 5 and 7 swing one way while 9, 10 and 12 swing equally far the other way. The angle
    // can be read from m5 and m6 alone because the animal has no yaw here.
    EXPECT_NEAR(turnAboutX(parts[5]), 0.55f, 1e-5f);
    EXPECT_NEAR(turnAboutX(parts[7]), 0.55f, 1e-5f);
    EXPECT_NEAR(turnAboutX(parts[6]), -0.05f, 1e-5f);
    EXPECT_NEAR(turnAboutX(parts[8]), -0.05f, 1e-5f);
    EXPECT_NEAR(turnAboutX(parts[9]), -0.55f, 1e-5f);
    EXPECT_NEAR(turnAboutX(parts[10]), -0.55f, 1e-5f);
    EXPECT_NEAR(turnAboutX(parts[12]), -0.55f, 1e-5f);
    EXPECT_NEAR(turnAboutX(parts[4]), 0.2f, 1e-5f);
    // Each lower leg hangs from its upper part's pivot.
    const Vector3 knee = Vector3Transform(pivots[6], parts[5]);
    // The knee is the pivot carried through the swung upper part, so a lower leg placed from the
    // unturned pivot would miss these values.
    EXPECT_NEAR(parts[6].m12, knee.x, 1e-5f);
    EXPECT_NEAR(parts[6].m13, knee.y, 1e-5f);
    EXPECT_NEAR(parts[6].m14, knee.z, 1e-5f);

    // Standing: rest angles but the ears, laid back 0.1 and flicking, turned with the head.
    rabbit.speed = 0.0f;
    // gaitPhase is still a quarter turn from the running half, so it is the zero speed that has to
    // stop the bob and the leg swing.
    rabbit.stateTimer = 0.4f;
    const Matrix still = creatureBaseTransform(rabbit, at, 0);
    // Compared exactly: at rest no trace of the bob may be left in the height.
    EXPECT_EQ(still.m13, 2.0f);
    const auto rest = rigidCreatureTransforms(rabbit, still, pivots, 0);
    // Parts 2 and 3 are left out because they are the ears, which keep moving and are checked
    // below.
    for (const std::size_t i : {1u, 4u, 5u, 6u, 9u, 12u}) {
        EXPECT_NEAR(turnAboutX(rest[i]), 0.0f, 1e-6f) << i;
    }
    // The two ears flick 2.2 rad out of phase: this one sits near -0.064 and the other near
    // -0.093, so they don't move as one.
    EXPECT_NEAR(turnAboutX(rest[2]), -0.1f + 0.05f * std::sin(0.8f), 1e-5f);
    EXPECT_NEAR(turnAboutX(rest[3]), -0.1f + 0.05f * std::sin(0.8f + 2.2f), 1e-5f);
}

// Gives each test a window and a renderer loaded from the test assets. Tests reach into the
// renderer's internals through r.
class CharacterDrawing : public gfxtest::WindowTest {
protected:
    void SetUp() override
    {
        // The window has to exist before the renderer loads, since shaders and meshes need a
        // graphics context.
        gfxtest::WindowTest::SetUp();
        renderer = std::make_unique<Renderer>();
        renderer->load(assets.directory());
        ASSERT_TRUE(renderer->loaded());
        r = renderer->impl.get();
    }
    // renderOrigin is global and outlives the fixture, so it goes back to zero before another test
    // runs.
    void TearDown() override { renderOrigin = Vec3{}; }

    // One pass of the characters stages inside a frame, seen from camera.
    Image drawPass(const World& world, const Camera3D& camera, bool shadowPass)
    {
        // Magenta marks the pixels that no draw touched. The returned image belongs to the caller,
        // who has to unload it.
        return gfxtest::captureFrame(Color{255, 0, 255, 255}, [&] {
            BeginMode3D(camera);
            r->drawCharacters(world, shadowPass);
            EndMode3D();
        });
    }

    // Declared before renderer, so it is built first and destroyed last, and the asset directory
    // outlives the renderer that loaded from it.
    rendertest::TestAssets assets{"character-drawing"};
    std::unique_ptr<Renderer> renderer;
    // Borrowed from renderer, which owns it; valid only while renderer lives.
    Renderer::Impl* r = nullptr;
};

// Of the five animals two are in range: the coyote at 150 m and the odd kind at 50 m. The
// jackrabbit and the odd kind at 150 m and the coyote at 195 m are out, which puts the coyote's
// limit between 150 m and 195 m and the jackrabbit's between 50 m and 150 m.
TEST_F(CharacterDrawing, AnimalsAreDrawnWithinTheirKindsDistanceAndCountedInTheMainPass)
{
    World world;
    world.playerPosition = Vec3{0.0, -50.0, 0.0};
    world.wildlife = {animal(1, jackrabbitKind, {150.0, 0.0, 0.0}), animal(2, coyoteKind, {0.0, 0.0, 150.0}),
                      animal(3, 2, {-150.0, 0.0, 0.0}), animal(4, 2, {-50.0, 0.0, 0.0}),
                      animal(5, coyoteKind, {0.0, 0.0, -195.0})};
    Camera3D camera{};
    camera.position = {0.0f, 0.0f, 0.0f};
    // The view is along -z, so the counted coyote at z = 150 is behind the camera: the count goes
    // by distance and not by what is on screen.
    camera.target = {0.0f, 0.0f, -1.0f};
    camera.up = {0.0f, 1.0f, 0.0f};
    camera.fovy = 45.0f;
    // The renderer keeps its own camera position apart from the camera given to the pass, so both
    // are set to the same point.
    r->cameraPosition = camera.position;
    r->wildlifeDrawn = 0;
    // The local figure too, so the shadow pass has a head to draw.
    r->updateHeldLamp(world, nullptr, ItemRecord{});
    r->updateLocalAvatar(world, nullptr, camera);
    r->placeLocalCharacter(world);
    UnloadImage(drawPass(world, camera, false));
    EXPECT_EQ(r->wildlifeDrawn, 2);  // the near odd kind as a jackrabbit, the coyote at 150 m
    // One pose for two coyotes: the one beyond its distance isn't posed.
    EXPECT_EQ(r->coyoteRig.poseUpdates, 1);
    UnloadImage(drawPass(world, camera, true));
    // The shadow pass must leave the count alone; adding its own animals would make it 4.
    EXPECT_EQ(r->wildlifeDrawn, 2);
    EXPECT_TRUE(r->localViewReport.shadowBodyDrawn);
}

TEST_F(CharacterDrawing, SeatedFirstPersonBodyHasNoHeadAndThirdPersonShowsIt)
{
    World world;
    world.jeepPosition = Vec3{3.0, 0.0, -4.0};
    world.jeepComponentMask = (1u << 5) | (1u << 9);
    world.playerPosition = world.jeepPosition;
    world.inDriverSeat = true;
    world.seatAssemblyId = 0;
    world.seatPartId = 0;
    // Moves the jeep from z = -4 in the world to z = 252 in render space, so the camera position
    // below lies two metres ahead of it.
    const RenderOriginScope origin(Vec3{0.0, 0.0, -256.0});
    Camera3D view{};
    view.up = {0.0f, 1.0f, 0.0f};
    view.fovy = 30.0f;

    // The third-person flag is set again on every call because the steps can clear it. view is
    // captured by reference, so later calls see the camera placed further down.
    auto prepare = [&](bool thirdPerson) {
        r->cameraPosition = {3.0f, 2.0f, 250.0f};
        r->thirdPersonView = thirdPerson;
        r->updateHeldLamp(world, nullptr, ItemRecord{});
        r->updateLocalAvatar(world, nullptr, view);
        r->placeLocalCharacter(world);
    };
    // This first run is only for the eye point, from which the camera is then placed.
    prepare(true);
    const Vec3 eyeWorld = r->localViewReport.eyePosition;
    // The origin is subtracted in double and the small result narrowed to float, which keeps
    // precision far from the world's centre.
    const Vector3 eye{static_cast<float>(eyeWorld.x - renderOrigin.x), static_cast<float>(eyeWorld.y - renderOrigin.y),
                      static_cast<float>(eyeWorld.z - renderOrigin.z)};
    // Looking back at the face from ahead of the jeep, the chest below the head in view.
    view.position = Vector3Add(eye, Vector3{0.0f, -0.15f, -2.2f});
    // The view axis runs level, 0.15 below the eye. At 2.2 m with a 30 degree field the frame
    // reaches about 0.59 m up and down from it, so the face at +0.15 and the chest at -0.30 both
    // fall inside.
    view.target = Vector3Add(eye, Vector3{0.0f, -0.15f, 0.0f});
    const int eyeLocation = GetShaderLocation(r->worldShader, "eyePosition");
    // The shader is given the figure's own eye here, not the position of the camera that looks at
    // it.
    SetShaderValue(r->worldShader, eyeLocation, &eye, SHADER_UNIFORM_VEC3);

    struct Case {
        bool thirdPerson;
        bool headShown;
        float clip;
    };
    // First person expects a protection radius of 0.26 and no head; third person expects a radius
    // of 0 and the head shown. The body and limbs are expected in both.
    for (const Case c : {Case{false, false, 0.26f}, Case{true, true, 0.0f}}) {
        SCOPED_TRACE(c.thirdPerson);
        prepare(c.thirdPerson);
        gfxtest::OwnedImage frame(drawPass(world, view, false));
        EXPECT_TRUE(r->localViewReport.localBodyDrawn);
        EXPECT_TRUE(r->localViewReport.exteriorLimbsDrawn);
        EXPECT_EQ(r->localViewReport.localHeadDrawn, c.headShown);
        EXPECT_EQ(r->localViewReport.thirdPerson, c.thirdPerson);
        EXPECT_EQ(r->localViewReport.protectionRadius, c.clip);
        const Vector2 face = GetWorldToScreen(eye, view);
        const Vector2 chest = GetWorldToScreen(Vector3Add(eye, Vector3{0.0f, -0.45f, 0.0f}), view);
        const Color magenta{255, 0, 255, 255};
        // With the head left out, the background shows at the face, so a magenta pixel there is
        // the wanted result in first person.
        EXPECT_EQ(gfxtest::sameColor(frame.at(static_cast<int>(face.x), static_cast<int>(face.y)), magenta, 8),
                  !c.headShown);
        EXPECT_FALSE(gfxtest::sameColor(frame.at(static_cast<int>(chest.x), static_cast<int>(chest.y)), magenta, 8));
    }
}

// The report flags say what the pass drew: the limbs flag follows the body model
// into a main pass and the shadow flag the head model into a shadow pass, so a pass
// that drops a model (or draws one it should not) shows in the report.
TEST_F(CharacterDrawing, LocalViewFlagsFollowTheModelsThePassDrew)
{
    World world;
    world.jeepPosition = Vec3{3.0, 0.0, -4.0};
    world.jeepComponentMask = (1u << 5) | (1u << 9);
    world.playerPosition = Vec3{0.0, 0.0, -6.0};
    world.seatAssemblyId = 0;
    world.seatPartId = 0;
    const RenderOriginScope origin(Vec3{0.0, 0.0, -256.0});
    Camera3D view{};
    // In render space the player on foot is at (0, 0, 250) and the jeep at (3, 0, 252), so the
    // figure is beside or behind this camera. The flags are expected all the same: they follow the
    // draws, not what is visible.
    view.position = {3.0f, 2.0f, 250.0f};
    view.target = {3.0f, 1.0f, 240.0f};
    view.up = {0.0f, 1.0f, 0.0f};
    view.fovy = 45.0f;

    int bodyDraws = 0;
    int headDraws = 0;
    // A model is recognised by its mesh array pointer, which a copy of the Model struct still
    // shares.
    r->drawWatcher = [&](const Model& model, const Matrix&) {
        bodyDraws += model.meshes == r->localAvatar.body.model.meshes ? 1 : 0;
        headDraws += model.meshes == r->localAvatar.head.model.meshes ? 1 : 0;
    };

    // Names the model whose mesh count is set to zero for one pass.
    enum class Emptied { None, Body, Head };
    struct Case {
        const char* name;
        bool seated;
        bool thirdPerson;
        bool shadowPass;
        Emptied emptied;
        bool limbs;       // main pass: exteriorLimbsDrawn
        bool shadowHead;  // shadow pass: shadowBodyDrawn
    };
    // The main pass leaves out the body only on foot in first person. The shadow pass draws the
    // head in first person too, so the shadow isn't headless, and it leaves the limbs flag unset.
    const Case cases[] = {
        {"on foot, first person", false, false, false, Emptied::None, false, false},
        {"on foot, third person", false, true, false, Emptied::None, true, false},
        {"seated, first person", true, false, false, Emptied::None, true, false},
        {"seated, third person", true, true, false, Emptied::None, true, false},
        {"seated, first person, no body mesh", true, false, false, Emptied::Body, false, false},
        {"on foot, third person, no body mesh", false, true, false, Emptied::Body, false, false},
        {"shadow, on foot, first person", false, false, true, Emptied::None, false, true},
        {"shadow, seated, first person", true, false, true, Emptied::None, false, true},
        {"shadow, seated, third person", true, true, true, Emptied::None, false, true},
        {"shadow, on foot, no head mesh", false, false, true, Emptied::Head, false, false},
        {"shadow, seated, no head mesh", true, true, true, Emptied::Head, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.inDriverSeat = c.seated;
        world.playerPosition = c.seated ? world.jeepPosition : Vec3{0.0, 0.0, -6.0};
        r->cameraPosition = view.position;
        r->thirdPersonView = c.thirdPerson;
        r->updateHeldLamp(world, nullptr, ItemRecord{});
        r->updateLocalAvatar(world, nullptr, view);
        r->placeLocalCharacter(world);
        // Both models need real meshes first, or the rows without a mesh would pass for the wrong
        // reason.
        ASSERT_TRUE(r->localAvatar.body.hasMesh());
        ASSERT_TRUE(r->localAvatar.head.hasMesh());
        // With None this falls to the head, whose count is then saved and written back unchanged.
        AvatarMeshSlot& emptied = c.emptied == Emptied::Body ? r->localAvatar.body : r->localAvatar.head;
        const int meshCount = emptied.model.meshCount;
        if (c.emptied != Emptied::None) {
            // A model with no meshes draws nothing, yet its mesh pointer stays, so the watcher
            // could still recognise it.
            emptied.model.meshCount = 0;
        }
        // Cleared after the preparation steps, which write to the report too, so that the flags
        // checked below come from the pass alone.
        r->localViewReport = LocalViewReport{};
        bodyDraws = 0;
        headDraws = 0;
        UnloadImage(drawPass(world, view, c.shadowPass));
        // Put back before the checks, so the next case and the final unloading see the true number
        // of meshes.
        emptied.model.meshCount = meshCount;

        EXPECT_EQ(r->localViewReport.exteriorLimbsDrawn, c.limbs);
        EXPECT_EQ(r->localViewReport.shadowBodyDrawn, c.shadowHead);
        // Only the counter that goes with the pass's own flag is compared, as drawn or not drawn;
        // the number of draws is left open.
        if (c.shadowPass) {
            EXPECT_EQ(headDraws > 0, c.shadowHead);
        } else {
            EXPECT_EQ(bodyDraws > 0, c.limbs);
        }
    }
    // The watcher holds references to this test's local counters, so it is removed before they go
    // out of scope.
    r->drawWatcher = nullptr;
}

}  // namespace
}  // namespace korvale
