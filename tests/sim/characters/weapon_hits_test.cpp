/*
 * Sends single weapon rays through small test worlds and checks what each one strikes, how far
 * away, and what applying the hit then changes. In the usual path gatherWeaponTargets collects
 * volumes around a point, castWeaponRay reports the nearest strike along a ray, and applyWeaponHit
 * turns that result into marks, counts or lost health. The gathered volumes are a plain vector, so
 * a test that changes the bodies in the world gathers again before its next ray. The first test
 * builds its volumes by hand and the last its hits, which gives exact distances and counts.
 */
#include "sim/characters/weapon_hits.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/collision/colliders.h"
#include "sim/construction/part_geometry.h"
#include "sim/creatures/creature_skeleton.h"
#include "tests/support/bandit_worlds.h"
#include "tests/support/collider_worlds.h"
#include "tests/support/combat_worlds.h"
#include "tests/support/vec_checks.h"
#include "tests/support/wildlife_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::expectNear;

// Sets just the box's place, size and surface. The axes and ids keep their defaults, and the
// straight normals expected below rely on those default axes being the world's.
HitVolume boxVolume(const Vec3& centre, const Vec3& half, SurfaceKind kind)
{
    HitVolume v;
    v.collider.box.centre = centre;
    v.collider.box.halfExtents = half;
    v.surfaceKind = kind;
    return v;
}

TEST(CastWeaponRay, BoxesStrikeAtTheirNearFaceAndKeepTheEarlierOfEqualHits)
{
    const World world = armedWorld(kindValue(ItemKind::Machete));
    const Vec3 eye = eyeOf(world);
    // Straight ahead of the eye along d, so a box here with a half depth of 0.5 has its near face
    // at 2.0 - 0.5 = 1.5 m.
    const Vec3 ahead = eye + Vec3{0.0, 0.0, -2.0};
    const Vec3 d{0.0, 0.0, -1.0};
    struct Case {
        const char* name;
        std::vector<HitVolume> volumes;
        float distance;
        Vec3 normal;
        SurfaceKind kind;
    };
    // With equal distances the strict order of the list decides, so Glass stays. A half depth of
    // 0.6 brings the Metal face to 2.0 - 0.6 = 1.4 m, and it wins although it comes second. The
    // box beside the ray starts at 0.6 - 0.5 = 0.1 m to the side; that miss reports the full range
    // of 4 m, no normal and the surface Nothing.
    const Case cases[] = {
        {"origin inside", {boxVolume(eye, {0.5, 0.5, 0.5}, SurfaceKind::Wood)}, 0.0f, {0.0, 0.0, 1.0},
         SurfaceKind::Wood},
        {"near face", {boxVolume(ahead, {0.5, 0.5, 0.5}, SurfaceKind::Wood)}, 1.5f, {0.0, 0.0, 1.0},
         SurfaceKind::Wood},
        {"equal keeps first",
         {boxVolume(ahead, {0.5, 0.5, 0.5}, SurfaceKind::Glass), boxVolume(ahead, {0.5, 0.3, 0.5}, SurfaceKind::Metal)},
         1.5f, {0.0, 0.0, 1.0}, SurfaceKind::Glass},
        {"nearer replaces",
         {boxVolume(ahead, {0.5, 0.5, 0.5}, SurfaceKind::Glass), boxVolume(ahead, {0.5, 0.3, 0.6}, SurfaceKind::Metal)},
         1.4f, {0.0, 0.0, 1.0}, SurfaceKind::Metal},
        {"beside the ray", {boxVolume(ahead + Vec3{0.6, 0.0, 0.0}, {0.5, 0.5, 0.5}, SurfaceKind::Wood)}, 4.0f,
         {}, SurfaceKind::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WeaponRayHit hit = world.castWeaponRay(c.volumes, 4.0f, eye, d);
        EXPECT_NEAR(hit.distance, c.distance, 1e-5);
        expectNear(hit.impact.normal, c.normal, 1e-9);
        EXPECT_EQ(hit.impact.surfaceKind, c.kind);
        // Holds for the miss as well: its impact point is the end of the ray, 4 m out.
        expectNear(hit.impact.point, eye + d * static_cast<double>(c.distance), 1e-5);
        EXPECT_EQ(hit.banditId, 0u);
        EXPECT_EQ(hit.practiceTargetId, 0);
    }
}

TEST(CastWeaponRay, PelletPassesBetweenTheRollBarPosts)
{
    World world = armedWorld(kindValue(ItemKind::PumpShotgun), 5);
    const Vec3 eye = eyeOf(world);
    const Vec3 centre{eye.x, eye.y - 0.2, eye.z - 4.0};
    const int32_t bar = addRollBar(world, centre);
    const std::vector<HitVolume> volumes = world.gatherWeaponTargets(66.0f, eye);

    const WeaponRayHit through = world.castWeaponRay(volumes, 10.0f, eye, directionTo(eye, centre));
    // The ray through the middle may still strike something behind the bar, so the test asks just
    // that it is not the bar.
    EXPECT_NE(through.impact.partId, bar);
    // Aims 0.045 m inward from the part's side, which puts the ray on a post instead of in the gap
    // between the two.
    const double postOffset = partSize(world.parts.back()).x / 2.0 - 0.045;
    const WeaponRayHit post =
        world.castWeaponRay(volumes, 10.0f, eye, directionTo(eye, centre + Vec3{postOffset, 0.0, 0.0}));
    EXPECT_EQ(post.impact.partId, bar);
    EXPECT_EQ(post.impact.surfaceKind, SurfaceKind::Metal);
    EXPECT_NEAR(post.impact.localPoint.x, postOffset, 0.05);
    // The ray travels towards -z, so the struck face of the post looks back along +z in the part's
    // own frame.
    EXPECT_NEAR(post.impact.localNormal.z, 1.0, 1e-6);
}

TEST(CastWeaponRay, BanditBeforeTheGroundIsReported)
{
    World world = armedWorld(kindValue(ItemKind::PumpShotgun), 5);
    const Vec3 eye = eyeOf(world);
    const Vec3 groundAhead = groundPoint(world, eye.x, eye.z - 30.0);
    // Aimed at ground 30 m out, so the ray slopes down and passes the bandit's place at 20 m on
    // the way.
    const Vec3 d = directionTo(eye, groundAhead);
    const WeaponRayHit ground = world.castWeaponRay(world.gatherWeaponTargets(66.0f, eye), 65.0f, eye, d);
    EXPECT_EQ(ground.impact.surfaceKind, SurfaceKind::Ground);
    EXPECT_NEAR(ground.distance, length(groundAhead - eye), 0.05);
    EXPECT_GT(ground.impact.normal.y, 0.9);

    world.bandits.push_back(restingBandit(world, 7, eye.x, eye.z - 20.0));
    // The same ray with a fresh list of targets, since the bandit was added after the first cast.
    // The strike comes 0.22 m before the bandit's middle, at about 19.78 m; the tolerance of 0.1
    // also takes up the slope of the ray.
    const WeaponRayHit bandit = world.castWeaponRay(world.gatherWeaponTargets(66.0f, eye), 65.0f, eye, d);
    EXPECT_EQ(bandit.banditId, 7u);
    EXPECT_EQ(bandit.impact.surfaceKind, SurfaceKind::Soft);
    EXPECT_NEAR(bandit.distance, 20.0 - 0.22, 0.1);

    // With no health left the bandit stays in the list of bandits but no longer stops the ray.
    world.bandits.back().health = 0.0f;
    EXPECT_EQ(world.castWeaponRay(world.gatherWeaponTargets(66.0f, eye), 65.0f, eye, d).banditId, 0u);
}

TEST(CastWeaponRay, DummyBodyScoresAndItsStandOnlyLeavesWood)
{
    World world = armedWorld(kindValue(ItemKind::Machete));
    const Vec3 eye = eyeOf(world);
    const int32_t dummy = addPracticeDummy(world, eye.x, eye.z - 1.03);
    const Vec3 p = world.parts.back().position;
    const std::vector<HitVolume> volumes = world.gatherWeaponTargets(2.0f, eye);

    const WeaponRayHit body = world.castWeaponRay(volumes, 1.5f, eye, directionTo(eye, p + Vec3{0.0, 0.3, 0.0}));
    EXPECT_EQ(body.practiceTargetId, dummy);
    EXPECT_EQ(body.impact.partId, dummy);
    EXPECT_EQ(body.impact.surfaceKind, SurfaceKind::Soft);
    // The struck front of the body lies 0.13 m from the part's position, in the part's own frame.
    EXPECT_NEAR(body.impact.localPoint.z, 0.13, 1e-4);
    EXPECT_EQ(body.markPoint, body.impact.localPoint);

    // Starts 1 m in front of the dummy and 0.6 m below its position, level with the stand. The
    // stand's face is 0.095 m forward, so the ray runs 0.905 m. The part id is still the dummy's,
    // but the practice target id stays 0, and that is what keeps the hit from scoring.
    const Vec3 front = p + Vec3{0.0, -0.6, 1.0};
    const WeaponRayHit post = world.castWeaponRay(volumes, 2.0f, front, {0.0, 0.0, -1.0});
    EXPECT_EQ(post.practiceTargetId, 0);
    EXPECT_EQ(post.impact.partId, dummy);
    EXPECT_EQ(post.impact.surfaceKind, SurfaceKind::Wood);
    EXPECT_NEAR(post.distance, 1.0 - 0.095, 1e-4);

    // The stand's hit goes first, while no target has been recorded, to show that it creates no
    // entry; the body's hit then creates one.
    world.applyWeaponHit(post, false, 25.0f);
    EXPECT_TRUE(world.practiceTargets.empty());
    world.applyWeaponHit(body, false, 25.0f);
    ASSERT_EQ(world.practiceTargets.count(dummy), 1u);
    const PracticeTarget& target = world.practiceTargets.at(dummy);
    EXPECT_EQ(target.totalHits, 1);
    EXPECT_EQ(target.pelletHits, 0);
    EXPECT_EQ(target.lastDamage, 25.0f);
    EXPECT_EQ(target.flashTime, 0.7f);
    ASSERT_EQ(target.marks.size(), 1u);
    // Marks hold floats while the hit holds doubles, so the expected value has to be narrowed
    // before an exact comparison.
    EXPECT_EQ(target.marks[0].z, static_cast<float>(body.markPoint.z));
    EXPECT_EQ(target.marks[0].lifetime, 30.0f);
}

TEST(CastWeaponRay, JackrabbitIsNotStruckButACoyoteIs)
{
    World world = armedWorld(kindValue(ItemKind::PumpShotgun), 5);
    const Vec3 eye = eyeOf(world);
    world.wildlife.push_back(animalAt(world, 1, jackrabbitKind, eye.x, eye.z - 3.0));
    // Set 2 m to the side so that neither animal hides the other from the eye.
    world.wildlife.push_back(animalAt(world, 2, coyoteKind, eye.x + 2.0, eye.z - 3.0));
    const std::vector<HitVolume> volumes = world.gatherWeaponTargets(66.0f, eye);

    const Vec3 rabbit = world.wildlife[0].position + Vec3{0.0, 0.15, 0.0};
    const WeaponRayHit past = world.castWeaponRay(volumes, 65.0f, eye, directionTo(eye, rabbit));
    EXPECT_EQ(past.animalId, 0u);
    EXPECT_EQ(past.impact.surfaceKind, SurfaceKind::Ground);
    // The ray goes through the jackrabbit's place and ends on the ground behind it.
    EXPECT_GT(past.distance, length(rabbit - eye));

    const Vec3 torso = posedCreatureMesh(world.wildlife[1])[0].box.centre;
    const WeaponRayHit coyote = world.castWeaponRay(volumes, 65.0f, eye, directionTo(eye, torso));
    EXPECT_EQ(coyote.animalId, 2u);
    EXPECT_EQ(coyote.impact.surfaceKind, SurfaceKind::Soft);
    EXPECT_LT(coyote.distance, length(torso - eye));

    world.applyWeaponHit(coyote, true, 10.0f);
    EXPECT_EQ(world.wildlife[1].health, 30.0f);
}

TEST(GatherWeaponTargets, CrateJeepAndWallSurfaces)
{
    World world = ownersWorld();
    const Vec3 around{openGroundX, world.groundHeight(openGroundX, openGroundZ), openGroundZ};
    const std::vector<HitVolume> volumes = world.gatherWeaponTargets(10.0f, around);
    const Vec3 crate = world.partWorldPosition(storageAsPart(world.storages[0]));
    // Volumes are told apart by what they carry: the crate by its centre, the jeep by an owner and
    // part that are both 0. The crate must appear exactly once, while the jeep may consist of
    // several boxes.
    int crates = 0;
    int jeep = 0;
    for (const HitVolume& v : volumes) {
        if (length(v.collider.box.centre - crate) < 1e-6) {
            EXPECT_EQ(v.surfaceKind, SurfaceKind::Wood);
            ++crates;
        } else if (v.collider.ownerId == 0 && v.collider.partId == 0) {
            EXPECT_EQ(v.surfaceKind, SurfaceKind::Metal);
            ++jeep;
        }
    }
    EXPECT_EQ(crates, 1);
    EXPECT_GT(jeep, 0);
    // From 2 m in front of the crate's centre the ray meets the face after 1.5 m, so the crate is
    // 0.5 m deep on that side.
    const WeaponRayHit crateHit =
        world.castWeaponRay(volumes, 5.0f, crate + Vec3{0.0, 0.0, 2.0}, {0.0, 0.0, -1.0});
    EXPECT_EQ(crateHit.impact.surfaceKind, SurfaceKind::Wood);
    EXPECT_NEAR(crateHit.distance, 1.5, 1e-4);

    const Vec3 station = groundPoint(world, landmarkFuelStation.x, landmarkFuelStation.z);
    const std::vector<CollisionBox> walls = world.worldCollidersNear(15.0f, station);
    ASSERT_FALSE(walls.empty());
    const std::vector<HitVolume> siteVolumes = world.gatherWeaponTargets(15.0f, station);
    bool found = false;
    for (const HitVolume& v : siteVolumes) {
        // The wall is recognised by its exact box, taken from the world's own colliders near the
        // same place.
        if (v.collider.box == walls[0].box) {
            EXPECT_EQ(v.surfaceKind, SurfaceKind::Stone);
            found = true;
            break;
        }
    }
    EXPECT_TRUE(found);
}

TEST(ApplyWeaponHit, MarksKeepTheNewest24AndHitsSaturate)
{
    World world = armedWorld(kindValue(ItemKind::PumpShotgun), 5);
    const int32_t dummy = addPracticeDummy(world, 0.0, 0.0);
    WeaponRayHit hit;
    hit.practiceTargetId = dummy;
    // Hits 0 to 24 leave marks at x = 0.00 to 0.24. Room for 24 marks drops the oldest, so the
    // first one left is 0.01. The even numbers count as pellets: 0, 2, ... 24 makes 13.
    for (int i = 0; i < 25; ++i) {
        hit.markPoint = {0.01 * i, 0.0, 0.0};
        world.applyWeaponHit(hit, i % 2 == 0, 3.0f);
    }
    const PracticeTarget& target = world.practiceTargets.at(dummy);
    ASSERT_EQ(target.marks.size(), 24u);
    EXPECT_EQ(target.marks.front().x, 0.01f);
    EXPECT_EQ(target.marks.back().x, 0.24f);
    EXPECT_EQ(target.totalHits, 25);
    EXPECT_EQ(target.pelletHits, 13);
    EXPECT_EQ(target.hitSequence, 25u);

    struct Case {
        int32_t before;
        int32_t after;
    };
    // Both counters stop at 1000000000: one step below it still counts up, and at the limit a
    // further hit changes nothing.
    for (const Case c : {Case{999999998, 999999999}, Case{999999999, 1000000000}, Case{1000000000, 1000000000}}) {
        world.practiceTargets[dummy].totalHits = c.before;
        world.practiceTargets[dummy].pelletHits = c.before;
        // Passed as a pellet, so that the total and the pellet count move together.
        world.applyWeaponHit(hit, true, 3.0f);
        EXPECT_EQ(world.practiceTargets[dummy].totalHits, c.after);
        EXPECT_EQ(world.practiceTargets[dummy].pelletHits, c.after);
    }
}

}  // namespace
}  // namespace korvale
