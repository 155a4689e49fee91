/*
 * Builds creature rigs for a jackrabbit and a coyote and reads back the CPU-side mesh arrays,
 * pivots and pose record. buildCreaturePartMesh gives a part before fur variation, and
 * buildCreatureRig fills the rig with the varied parts, so the tests rebuild single parts as the
 * reference for what the rig holds. Part numbers are shared between the tests: 1 is the head, 2
 * and 3 are the left and right ears, and 4 is the coyote's tail. A test that builds a rig hands
 * its models back through unloadParts at the end.
 */
#include "render/models/rigid_creature_rig.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gfx/model.h"
#include "tests/render/mesh/mesh_checks.h"

namespace korvale {
namespace {

// The channels sit one byte apart with red lowest; the top byte is left out here and tested
// separately with a shift by 24.
uint8_t red(uint32_t c) { return uint8_t(c & 0xffu); }
uint8_t green(uint32_t c) { return uint8_t((c >> 8) & 0xffu); }
uint8_t blue(uint32_t c) { return uint8_t((c >> 16) & 0xffu); }

// Resetting each entry after the unload leaves no pointer to freed arrays, so a second call on the
// same rig finds nothing loaded and does nothing.
void unloadParts(CreatureRig& rig)
{
    for (ModelEntry& entry : rig.parts) {
        if (modelEntryLoaded(entry)) {
            UnloadModel(entry.model);
        }
        entry = ModelEntry{};
    }
}

// Without a window nothing reaches the GPU, but the models keep their CPU arrays.
TEST(RigidCreatureRig, ThirteenLoadedPartsWithTheirPivots)
{
    struct Case {
        const char* name;
        bool jackrabbit;
        // Counted as two triangles per quad, 24 quads around and 7 or 9 bands along: 336 for the
        // jackrabbit and 432 for the coyote.
        int torsoTriangles;
        Vector3 head;
        Vector3 rightEar;
        Vector3 leftHindHip;
        Vector3 hindKnee;
    };
    const Case cases[] = {
        {"jackrabbit", true, 2 * 24 * 7, {0, 0.43f, -0.255f}, {0.068f, 0.081f, 0.012f}, {-0.125f, 0.28f, 0.16f},
         {0, -0.15f, 0.11f}},
        {"coyote", false, 2 * 24 * 9, {0, 0.86f, -0.56f}, {0.083f, 0.104f, 0.025f}, {-0.113f, 0.64f, 0.32f},
         {0, -0.245f, -0.125f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreatureRig rig;
        buildCreatureRig(rig, c.jackrabbit);
        for (std::size_t part = 0; part < creatureRigPartCount; ++part) {
            SCOPED_TRACE(part);
            // These two checks are fatal because the lines below read meshes[0], which needs a
            // loaded model with a mesh in it.
            ASSERT_TRUE(modelEntryLoaded(rig.parts[part]));
            ASSERT_EQ(rig.parts[part].model.meshCount, 1);
            const MeshBuilder expected = buildCreaturePartMesh(c.jackrabbit, int(part));
            // The meshes are unindexed, with three vertices per triangle, so the builder's vertex
            // count must carry over unchanged. Fur variation changes colours and adds no vertices,
            // which is why the unvaried mesh can serve as the reference.
            EXPECT_EQ(std::size_t(rig.parts[part].model.meshes[0].vertexCount), expected.vertices.size());
            EXPECT_EQ(testing::normalFaults(expected), "");
        }
        EXPECT_EQ(rig.parts[0].model.meshes[0].triangleCount, c.torsoTriangles);
        // Pivots are compared exactly, since they are expected to be the table's own float values
        // and not the result of arithmetic.
        auto expectPivot = [&](std::size_t part, Vector3 p) {
            EXPECT_EQ(rig.partPivots[part].x, p.x) << part;
            EXPECT_EQ(rig.partPivots[part].y, p.y) << part;
            EXPECT_EQ(rig.partPivots[part].z, p.z) << part;
        };
        expectPivot(0, {0, 0, 0});
        expectPivot(1, c.head);
        expectPivot(3, c.rightEar);
        // The left part's pivot is the right one with x negated, so the table stores one side of
        // each pair.
        expectPivot(2, {-c.rightEar.x, c.rightEar.y, c.rightEar.z});
        expectPivot(11, c.leftHindHip);
        expectPivot(9, {-c.leftHindHip.x, c.leftHindHip.y, c.leftHindHip.z});
        expectPivot(12, c.hindKnee);
        // A rig made of rigid parts has no use for the skin arrays, and a default pose key means
        // that no pose has been recorded yet.
        EXPECT_TRUE(rig.vertices.empty());
        EXPECT_TRUE(rig.faces.empty());
        EXPECT_EQ(rig.lastPoseKey, CreaturePoseKey{});
        unloadParts(rig);
    }
}

TEST(RigidCreatureRig, OnlyFurVariesDetailsKeepTheirColours)
{
    for (const bool jackrabbit : {true, false}) {
        SCOPED_TRACE(jackrabbit ? "jackrabbit" : "coyote");
        const MeshBuilder plain = buildCreaturePartMesh(jackrabbit, 1);
        // The variation works in place, so the copy must be taken first to keep the original
        // colours for comparison.
        MeshBuilder varied = plain;
        applyFurVariation(varied);
        int glossy = 0;
        int changed = 0;
        for (std::size_t i = 0; i < plain.vertices.size(); ++i) {
            const MeshVertex& before = plain.vertices[i];
            const MeshVertex& after = varied.vertices[i];
            if (before.materialKind == materialValue(MaterialKind::Gloss)) {
                ++glossy;
                EXPECT_EQ(after.color, before.color) << i;
                continue;
            }
            // Anything that is not gloss has to be of this one kind, otherwise the colour formula
            // below would not apply to it.
            ASSERT_EQ(before.materialKind, 19.0f);
            // The factor depends on position alone and stays between 0.967 and 1.003. Each channel
            // is scaled and then truncated: at p = 0 the factor is 0.985, so 100 becomes 98.5 and
            // is stored as 98. Even a channel of 255 gives at most 255.765, which still fits in
            // its byte.
            const float p = 17 * before.position.x + 13 * before.position.y + 11 * before.position.z;
            const float factor = 0.985f + 0.018f * std::sin(p);
            EXPECT_EQ(red(after.color), int(float(red(before.color)) * factor)) << i;
            EXPECT_EQ(green(after.color), int(float(green(before.color)) * factor)) << i;
            EXPECT_EQ(blue(after.color), int(float(blue(before.color)) * factor)) << i;
            EXPECT_EQ(after.color >> 24, 255u);
            // The comparison adds 0 or 1, so this counts vertices whose colour really moved. The
            // lower bound after the loop then rejects a variation that leaves the fur as it was.
            changed += after.color != before.color;
        }
        EXPECT_GT(glossy, 100);  // eyes, nose and (coyote) mouth lines
        EXPECT_GT(changed, 500);

        // What is uploaded is the varied list.
        CreatureRig rig;
        buildCreatureRig(rig, jackrabbit);
        // The model stores colours as four separate bytes per vertex, so vertex i starts at 4 * i
        // and is packed again before the comparison.
        const Mesh& mesh = rig.parts[1].model.meshes[0];
        for (std::size_t i = 0; i < varied.vertices.size(); ++i) {
            const uint32_t uploaded = packColor(mesh.colors[4 * i], mesh.colors[4 * i + 1], mesh.colors[4 * i + 2],
                                                mesh.colors[4 * i + 3]);
            ASSERT_EQ(uploaded, varied.vertices[i].color) << i;
        }
        unloadParts(rig);
    }
}

TEST(RigidCreatureRig, DarkTipsOnJackrabbitEarsAndCoyoteTail)
{
    // The tip colour is complete beyond full and has not begun up to from, both measured along the
    // chosen axis in the part's own frame.
    struct Case { const char* name; bool jackrabbit; int part; int axis; float from; float full; uint32_t tip; };
    const Case cases[] = {
        {"jackrabbit left ear", true, 2, 1, 0.245f, 0.305f, packColor(84, 75, 61)},
        {"jackrabbit right ear", true, 3, 1, 0.245f, 0.305f, packColor(84, 75, 61)},
        {"coyote tail", false, 4, 2, 0.36f, 0.51f, packColor(87, 81, 67)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshBuilder mesh = buildCreaturePartMesh(c.jackrabbit, c.part);
        int tips = 0;
        int plain = 0;
        for (const MeshVertex& v : mesh.vertices) {
            // Axis 1 reads y, for the upright ears; any other value reads z, for the tail.
            // Vertices between from and full may hold a blend and are left unchecked.
            const float along = c.axis == 1 ? v.position.y : v.position.z;
            if (along > c.full) {
                EXPECT_EQ(v.color, c.tip);
                ++tips;
            } else if (along <= c.from) {
                plain += v.color != c.tip;
            }
        }
        EXPECT_GT(tips, 10);
        EXPECT_GT(plain, 100);
    }
}

TEST(RigidCreatureRig, CoyoteEarIsAFacetedPyramidWithAnInnerEar)
{
    const MeshBuilder ear = buildCreaturePartMesh(false, 3);
    // Five triangles make 15 vertices, so index 3 opens the second triangle and index 12 the
    // fifth, which carries the inner ear's colour.
    ASSERT_EQ(testing::triangleCount(ear), 5u);
    // The tip leans to the ear's own side.
    EXPECT_FLOAT_EQ(ear.vertices[1].position.x, 0.025f);
    EXPECT_EQ(ear.vertices[3].color, packColor(87, 81, 67));
    EXPECT_EQ(ear.vertices[12].color, packColor(167, 121, 102));
    EXPECT_FLOAT_EQ(buildCreaturePartMesh(false, 2).vertices[1].position.x, -0.025f);
}

TEST(RigidCreatureRig, ClearsWhatTheRecordHeldBefore)
{
    CreatureRig rig;
    // Stale values go into the arrays, the counter and the pose key so that a build which skips
    // one of them is noticed.
    rig.vertices.resize(4);
    rig.faces.resize(2);
    rig.posedPositions.resize(4);
    rig.poseUpdates = 7;
    rig.lastPoseKey.state = 3;
    buildCreatureRig(rig, true);
    EXPECT_TRUE(rig.vertices.empty());
    EXPECT_TRUE(rig.faces.empty());
    EXPECT_TRUE(rig.posedPositions.empty());
    EXPECT_EQ(rig.poseUpdates, 0);
    EXPECT_EQ(rig.lastPoseKey, CreaturePoseKey{});
    unloadParts(rig);

    rig.vertices.resize(4);
    rig.faces.resize(2);
    rig.posedPositions.resize(4);
    // Releasing must give the memory back, not just empty the vectors: clear() alone would leave
    // the capacity at 4 or more.
    rig.releaseSkin();
    EXPECT_TRUE(rig.vertices.empty());
    EXPECT_TRUE(rig.faces.empty());
    EXPECT_TRUE(rig.posedPositions.empty());
    EXPECT_EQ(rig.vertices.capacity(), 0u);
}

}  // namespace
}  // namespace korvale
