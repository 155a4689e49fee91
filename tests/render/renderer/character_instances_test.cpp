// The frame's character instances: the held lamp, the first-person rigs, the local
// eye and third-person test, remote players (limit, refresh rate, ground snap) and
// bandits (nearest 24, a settled corpse).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "gfx/math.h"
#include "render/renderer/character_instances.h"
#include "render/renderer/placement_preview.h"
#include "render/renderer/remote_actor.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "sim/creatures/bandit.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/stream_fixtures.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

// Runs the steps that prepare a frame's characters and checks the state they leave in the
// renderer, without reading pixels. For the local player, localSteps sets the camera and calls
// updateHeldLamp, updateLocalAvatar and placeLocalCharacter in order; tests then read the lamp,
// the first-person rig and the eye point. Remote players and bandits go through updateRemoteActors
// and updateBandits, which keep views by id from call to call, so those tests call them repeatedly
// with a rising time to see views refreshed, added or dropped. The small builders fill in only the
// fields a test depends on.
ItemRecord campLamp()
{
    ItemRecord lamp;
    // The same kind is expected back in heldLamp.kind when the lantern is lit.
    lamp.kind = 46;
    lamp.count = 1;
    return lamp;
}

// North is -z. The target is level with the camera, so the view has no pitch and the rig offsets
// can be checked axis by axis.
Camera3D lookingNorth(Vector3 position)
{
    Camera3D camera{};
    camera.position = position;
    camera.target = Vector3Add(position, Vector3{0.0f, 0.0f, -10.0f});
    camera.up = {0.0f, 1.0f, 0.0f};
    camera.fovy = 45.0f;
    return camera;
}

void equip(World& world, int32_t weapon, Posture posture, bool aiming = false)
{
    world.character.combat.weaponKind = weapon;
    // Weapon 0 means unarmed and goes with slot -1, no hotbar slot selected; a real weapon is
    // placed in slot 0.
    world.character.combat.hotbarSlot = weapon == 0 ? -1 : 0;
    world.character.combat.aiming = aiming;
    world.character.posture = posture;
}

// An id of 0 counts as no id, and such a record isn't shown.
RemoteActor remoteAt(int32_t id, const Vec3& position)
{
    RemoteActor actor;
    actor.characterId = id;
    actor.position = position;
    return actor;
}

// The renderer is created but no assets are loaded: these tests stop at the prepared state and
// draw nothing.
class CharacterInstances : public gfxtest::WindowTest {
protected:
    void SetUp() override
    {
        gfxtest::WindowTest::SetUp();
        renderer = std::make_unique<Renderer>();
        r = renderer->impl.get();
    }
    // One frame's first steps with the camera at (render space) position.
    void localSteps(const World& world, Vector3 camera, bool thirdPerson, const PlacementPreview& preview,
                    const ItemRecord& lantern)
    {
        // Both are inputs to the steps and have to be set first. The steps may clear
        // thirdPersonView, so a test reads it again afterwards.
        r->cameraPosition = camera;
        r->thirdPersonView = thirdPerson;
        r->updateHeldLamp(world, &preview, lantern);
        r->updateLocalAvatar(world, &preview, lookingNorth(camera));
        r->placeLocalCharacter(world);
    }

    std::unique_ptr<Renderer> renderer;
    Renderer::Impl* r = nullptr;
};

TEST_F(CharacterInstances, HeldLanternLightsOnlyForALivingPlayerOnFootWithoutPreview)
{
    struct Case {
        const char* name;
        bool previewActive;
        float health;
        bool seated;
        bool lit;
    };
    // Each row after the first changes one condition, so a failure names the condition that was
    // missed.
    const Case cases[] = {
        {"on foot", false, 100.0f, false, true},
        {"preview active", true, 100.0f, false, false},
        {"dead", false, 0.0f, false, false},
        {"seated", false, 100.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.health = c.health;
        world.inDriverSeat = c.seated;
        PlacementPreview preview;
        preview.active = c.previewActive;
        localSteps(world, {0.0f, 5.0f, 20.0f}, false, preview, campLamp());
        // A lantern that may not be lit leaves an empty record, kind 0.
        EXPECT_EQ(r->heldLamp.kind, c.lit ? 46 : 0);
        // campLamp sets no condition, so 100 is the value for the lit lantern and for the empty
        // record alike.
        EXPECT_EQ(r->heldLamp.condition, 100.0f);
        EXPECT_EQ(r->firstPersonLamp, c.lit);
        EXPECT_FALSE(r->firstPersonWeapon);
    }
}

TEST_F(CharacterInstances, WeaponRigShowsForAHeldWeaponStandingOrCrouchingInFirstPerson)
{
    struct Case {
        const char* name;
        int32_t weapon;
        Posture posture;
        bool thirdPerson;
        bool shown;
    };
    // The rig needs a weapon, first person and a posture other than crawling. Each hidden row
    // breaks one of these.
    const Case cases[] = {
        {"machete crouching", 75, Posture::Crouching, false, true},
        {"machete crawling", 75, Posture::Crawling, false, false},
        {"shotgun standing", 76, Posture::Standing, false, true},
        {"machete in third person", 75, Posture::Standing, true, false},
        {"unarmed", 0, Posture::Standing, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        equip(world, c.weapon, c.posture);
        localSteps(world, {0.0f, 5.0f, 20.0f}, c.thirdPerson, PlacementPreview{}, ItemRecord{});
        EXPECT_EQ(r->firstPersonWeapon, c.shown);
        EXPECT_FALSE(r->firstPersonLamp);
        // The arms are checked only where the rig shows; a hidden rig doesn't have to be built.
        if (c.shown) {
            EXPECT_TRUE(r->firstPersonAvatar.keyValid);
            EXPECT_TRUE(r->firstPersonAvatar.arms.hasMesh());
        }
    }
}

TEST_F(CharacterInstances, ShotgunRigSitsFurtherForwardAndShiftsWhenAiming)
{
    const Vector3 camera{3.0f, 5.0f, 20.0f};
    // Uses a new World for every call, so the results differ only by weapon and aim. m12 to m14
    // hold the translation of the rig.
    auto rigTranslation = [&](int32_t weapon, bool aiming) {
        World world;
        equip(world, weapon, Posture::Standing, aiming);
        localSteps(world, camera, false, PlacementPreview{}, ItemRecord{});
        EXPECT_TRUE(r->firstPersonWeapon);
        return Vector3{r->firstPersonTransform.m12, r->firstPersonTransform.m13, r->firstPersonTransform.m14};
    };
    // Looking along -z: the rest eye (0, 1.616, -0.094) lands on the eye point.
    const Vector3 machete = rigTranslation(75, false);
    // Facing -z the rig isn't turned, so its translation is the camera less the rest eye: (3, 5 -
    // 1.616, 20 + 0.094) = (3, 3.384, 20.094).
    EXPECT_NEAR(machete.x, 3.0f, 1e-5f);
    EXPECT_NEAR(machete.y, 5.0f - 1.616f, 1e-5f);
    EXPECT_NEAR(machete.z, 20.0f + 0.094f, 1e-5f);
    const Vector3 shotgun = rigTranslation(76, false);
    // Forward is -z, so the shotgun sits 0.18 further out, at z = 19.914.
    EXPECT_NEAR(shotgun.z - machete.z, -0.18f, 1e-5f);
    EXPECT_NEAR(shotgun.x, machete.x, 1e-5f);

    const Vector3 offset = shotgunAimOffset();
    // Aiming moves the rig sideways and up or down but not forward, which is why aimed.z is
    // compared with the unaimed shotgun below.
    EXPECT_EQ(offset.z, 0.0f);
    EXPECT_TRUE(std::isfinite(offset.x) && std::isfinite(offset.y));
    // The bounds leave the exact offset open and catch one that is missing or far too large.
    EXPECT_GT(std::fabs(offset.x) + std::fabs(offset.y), 1e-3f);
    EXPECT_LT(std::fabs(offset.x) + std::fabs(offset.y), 0.5f);
    const Vector3 aimed = rigTranslation(76, true);
    EXPECT_NEAR(aimed.x - shotgun.x, offset.x, 1e-5f);
    EXPECT_NEAR(aimed.y - shotgun.y, offset.y, 1e-5f);
    EXPECT_NEAR(aimed.z, shotgun.z, 1e-5f);
}

// For a player at (4, 1.5, 6) the eye is expected at about (4, 3.111, 5.906). The camera is then
// moved close to it to find where third person ends.
TEST_F(CharacterInstances, EyePointIsOnTheHeadAndACameraInsideItEndsThirdPerson)
{
    World world;
    world.playerPosition = Vec3{4.0, 1.5, 6.0};
    // With a zero origin, world and render coordinates are the same, so the eye can be used
    // directly as a camera position.
    const RenderOriginScope origin(Vec3{0.0, 0.0, 0.0});
    localSteps(world, {4.0f, 3.5f, 9.0f}, true, PlacementPreview{}, ItemRecord{});
    const Vec3 eye = r->localViewReport.eyePosition;
    EXPECT_NEAR(eye.x, 4.0, 2e-3);
    EXPECT_NEAR(eye.y, 1.5 + 1.611, 2e-3);
    EXPECT_NEAR(eye.z, 6.0 - 0.094, 2e-3);
    EXPECT_TRUE(r->thirdPersonView);
    // The public eye point and the one in the report have to agree exactly, not just nearly.
    EXPECT_EQ(renderer->characterEyePoint(world, 1.0f).y, eye.y);

    const Vector3 atEye{static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z)};
    // This camera is sqrt(0.2² + 0.25²) = 0.32 m from the eye and ends third person, while 0.37 m
    // below keeps it, so the limit lies between the two.
    localSteps(world, Vector3Add(atEye, Vector3{0.2f, 0.0f, 0.25f}), true, PlacementPreview{}, ItemRecord{});
    EXPECT_FALSE(r->thirdPersonView);
    // Third person is asked for again here, so an earlier refusal doesn't last into later frames.
    localSteps(world, Vector3Add(atEye, Vector3{0.0f, 0.0f, 0.37f}), true, PlacementPreview{}, ItemRecord{});
    EXPECT_TRUE(r->thirdPersonView);
}

TEST_F(CharacterInstances, RemotePlayersBeyondTheFifteenthValidAreNotShown)
{
    World world;
    r->cameraPosition = {0.0f, 2.0f, 0.0f};
    std::vector<RemoteActor> actors;
    actors.push_back(remoteAt(0, {1.0, 0.0, 1.0}));  // no id
    RemoteActor broken = remoteAt(90, {1.0, 0.0, 1.0});
    // A yaw that is not a number makes the record invalid, although its id and position are good.
    broken.yaw = std::nanf("");
    actors.push_back(broken);
    for (int32_t id = 1; id <= 16; ++id) {
        // x is twice the id, so a view's translation tells which record it came from. Id 16 is
        // both the last in the list and the farthest away.
        actors.push_back(remoteAt(id, {2.0 * id, 0.0, -3.0}));
        if (id == 2) {
            actors.push_back(remoteAt(2, {50.0, 0.0, 50.0}));  // used once: the first record
        }
    }
    r->updateRemoteActors(world, &actors, 1.0);
    // Sixteen valid ids compete for 15 places. The two invalid records and the repeated id 2 must
    // not use up any of them.
    ASSERT_EQ(r->remoteActors.size(), 15u);
    for (int32_t id = 1; id <= 15; ++id) {
        ASSERT_TRUE(r->remoteActors.count(id)) << id;
        EXPECT_TRUE(r->remoteActors.at(id).seen);
    }
    // 4 = 2 * 2 comes from the first record with id 2; the repeat would have put it at 50.
    EXPECT_NEAR(r->remoteActors.at(2).transform.m12, 4.0f, 1e-4f);
    EXPECT_FALSE(r->remoteActors.count(16));

    // A player who leaves takes his view with him.
    actors.erase(actors.begin() + 2);
    // The two invalid records come first, so the erased entry at index 2 was id 1. Its place goes
    // to id 16 in the same update.
    r->updateRemoteActors(world, &actors, 1.1);
    EXPECT_FALSE(r->remoteActors.count(1));
    EXPECT_TRUE(r->remoteActors.count(16));
}

// Sixty updates over one second at 20, 50 and 100 m: the near player is refreshed on every frame,
// the middle one about 15 times and the far one 5 or 6 times.
TEST_F(CharacterInstances, FarRemotePlayersAreRefreshedAtAReducedRate)
{
    World world;
    r->cameraPosition = {0.0f, 0.0f, 0.0f};
    const std::vector<RemoteActor> actors = {remoteAt(1, {20.0, 0.0, 0.0}), remoteAt(2, {0.0, 0.0, 50.0}),
                                             remoteAt(3, {-100.0, 0.0, 0.0})};
    double now = 10.0;
    for (int frame = 0; frame < 60; ++frame) {
        r->updateRemoteActors(world, &actors, now);
        // Advanced after the update, so the first call is at 10.0 and the last at about 10.98. The
        // ranges below leave room for rounding in the repeated sum.
        now += 1.0 / 60.0;
    }
    EXPECT_EQ(r->remoteActors.at(1).refreshCount, 60);
    EXPECT_GE(r->remoteActors.at(2).refreshCount, 14);
    EXPECT_LE(r->remoteActors.at(2).refreshCount, 16);
    EXPECT_GE(r->remoteActors.at(3).refreshCount, 5);
    EXPECT_LE(r->remoteActors.at(3).refreshCount, 6);

    // A change of look is shown at once, whatever the distance.
    std::vector<RemoteActor> crouched = actors;
    // Index 2 is id 3, the farthest of the three and so the one that would otherwise wait longest
    // for a refresh.
    crouched[2].state.posture = Posture::Crouching;
    const int32_t before = r->remoteActors.at(3).refreshCount;
    r->updateRemoteActors(world, &crouched, now);
    EXPECT_EQ(r->remoteActors.at(3).refreshCount, before + 1);
}

TEST_F(CharacterInstances, RemotePlayerJustAboveTheGroundIsSnappedOntoTheDrawnTerrain)
{
    World world = rendertest::streamWorld(4);
    const Vec3 camp = rendertest::coarseCentre(7, 2);
    rendertest::StreamDriver drive{*r, &world};
    // The tiles are streamed in before any height is taken, because the snap goes to the drawn
    // terrain.
    drive.step(camp);
    ASSERT_EQ(r->streamStats.activeTiles, 16u);

    const RenderOriginScope origin(Vec3{2560.0, 0.0, 768.0});
    // The offsets put the point inside a tile cell, where the flat triangles of the mesh part from
    // the terrain function.
    const double x = camp.x + 3.1;
    const double z = camp.z + 2.3;
    const float ground = terrainHeight(world.seed, world.generation, x, z);
    const float drawn = r->renderedTerrainHeight(world.seed, world.generation, x, z);
    // If the two heights were equal, a snap to the computed ground could not be told from a snap
    // to the drawn one.
    ASSERT_GT(std::fabs(drawn - ground), 1e-4f) << "pick a point inside a tile cell";
    r->cameraPosition = {static_cast<float>(camp.x - renderOrigin.x), ground + 2.0f,
                         static_cast<float>(camp.z - renderOrigin.z)};

    struct Case {
        const char* name;
        float above;
        float verticalSpeed;
        bool snapped;
    };
    // The snap limit lies between 0.03 m and 0.05 m above the ground, and a player who is falling
    // is left where he is even within it.
    const Case cases[] = {
        {"0.03 m up", 0.03f, 0.0f, true},
        {"0.05 m up", 0.05f, 0.0f, false},
        {"falling", 0.03f, -0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteActor actor = remoteAt(7, {x, static_cast<double>(ground + c.above), z});
        actor.verticalSpeed = c.verticalSpeed;
        const std::vector<RemoteActor> actors = {actor};
        r->updateRemoteActors(world, &actors, 1.0);
        const RemoteActorView& view = r->remoteActors.at(7);
        // The transform includes the avatar's ground lift, which is taken off to get the feet. The
        // origin's y is 0, so the result compares directly with world heights.
        const float feet = view.transform.m13 - view.avatar.groundLift;
        EXPECT_NEAR(feet, c.snapped ? drawn : ground + c.above, 2e-4f);
    }
}

TEST_F(CharacterInstances, OnlyTheNearestTwentyFourBanditsAreShown)
{
    World world;
    r->cameraPosition = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 30; ++i) {
        Bandit bandit;
        bandit.id = static_cast<uint64_t>(100 + i);
        // 7 and 30 share no factor, so i * 7 % 30 takes each value from 0 to 29 once: the
        // distances are 3, 5, ... 61 m in mixed order (i = 1 gives 17 m, i = 5 gives 13 m). A
        // choice by list order would fail.
        bandit.position = Vec3{0.0, 0.0, -(3.0 + 2.0 * ((i * 7) % 30))};  // shuffled distances
        world.bandits.push_back(bandit);
    }
    r->updateBandits(world, 1.0);
    ASSERT_EQ(r->banditActors.size(), 24u);
    float farthest = 0.0f;
    for (const auto& [id, view] : r->banditActors) {
        farthest = std::fmax(farthest, view.distance);
    }
    // The nearest 24 are steps 0 to 23, so the farthest one shown is at 3 + 2 * 23 = 49 m.
    EXPECT_NEAR(farthest, 3.0f + 2.0f * 23.0f, 1e-4f);

    // The farthest bandit steps in front: the 24th of before drops out this frame.
    uint64_t dropped = 0;
    uint64_t moved = 0;
    for (Bandit& bandit : world.bandits) {
        // Beyond 60 m there is only the bandit at 61 m.
        if (bandit.position.z < -(3.0 + 2.0 * 28.5)) {
            bandit.position.z = -1.0;
            moved = bandit.id;
        } else if (bandit.position.z < -(3.0 + 2.0 * 22.5) && bandit.position.z > -(3.0 + 2.0 * 23.5)) {
            // Between 48 m and 50 m there is only the one at 49 m, the last that was shown. It
            // loses its place once another stands at 1 m.
            dropped = bandit.id;
        }
    }
    // Both changes have to show in a single update, with no frame that holds 25 views or keeps the
    // old one.
    r->updateBandits(world, 1.1);
    EXPECT_EQ(r->banditActors.size(), 24u);
    EXPECT_FALSE(r->banditActors.count(dropped));
    EXPECT_TRUE(r->banditActors.count(moved));
}

TEST_F(CharacterInstances, SettledCorpseIsPosedOnceMoreThenNever)
{
    World world;
    r->cameraPosition = {0.0f, 0.0f, 0.0f};
    Bandit bandit;
    bandit.id = 5;
    bandit.position = Vec3{0.0, 0.0, -10.0};
    bandit.health = 0.0f;
    bandit.state = BanditState::Dead;
    // A fresh corpse, still being posed: its age is what becomes the view's deathTime.
    bandit.corpseAge = 0.5f;
    world.bandits.push_back(bandit);
    r->updateBandits(world, 1.0);
    EXPECT_EQ(r->banditActors.at(5).refreshCount, 1);
    EXPECT_EQ(r->banditActors.at(5).deathTime, 0.5f);

    // By this age the body counts as settled. It gets one last pose, so that it rests in its final
    // position and not in the one from 0.5 s.
    world.bandits[0].corpseAge = 2.0f;
    r->updateBandits(world, 2.0);
    EXPECT_EQ(r->banditActors.at(5).refreshCount, 2);
    for (int frame = 0; frame < 5; ++frame) {
        // The corpse keeps ageing and the clock moves on by a second per call, so neither may
        // start a new pose.
        world.bandits[0].corpseAge += 0.5f;
        r->updateBandits(world, 3.0 + frame);
    }
    EXPECT_EQ(r->banditActors.at(5).refreshCount, 2);
    // The view stays in place although it is no longer refreshed.
    EXPECT_NEAR(r->banditActors.at(5).transform.m14, -10.0f, 1e-5f);
}

}  // namespace
}  // namespace korvale
