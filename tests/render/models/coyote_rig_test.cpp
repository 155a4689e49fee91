/*
 * Checks the coyote's skinned mesh on the CPU: its coat colours, its closed outer shell, the
 * details fixed to single joints, and how a pose moves them. One static rig is built per suite;
 * applyPose skins its vertices into posedPositions and rewrites the corners of the drawn mesh,
 * which the tests read back. Faces index shared rig vertices, while the drawn mesh holds three
 * corners of its own per face, so corner c of face f is mesh vertex 3 * f + c. The rig's pose and
 * update counter carry over between tests, so a test that needs a given pose applies it first.
 */
#include "render/models/coyote_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <numeric>
#include <utility>

#include "gfx/model.h"
#include "sim/creatures/creature_skeleton.h"
#include "sim/creatures/wildlife.h"
#include "tests/render/mesh/mesh_checks.h"

namespace korvale {
namespace {

using testing::crossOf;
using testing::dotOf;
using testing::minus;
using testing::Point;
using testing::toPoint;

// Leaves the corpse fields at their defaults, so a test that poses a dead animal sets corpseAge
// and the at-death fields itself.
WildlifeAnimal coyote(int32_t state, float speed, float gaitPhase, float stateTimer)
{
    WildlifeAnimal animal;
    animal.kind = coyoteKind;
    animal.state = state;
    animal.speed = speed;
    animal.gaitPhase = gaitPhase;
    animal.stateTimer = stateTimer;
    return animal;
}

// The skinned coyote with its CPU mesh (nothing reaches the GPU without a window).
class CoyoteRig : public ::testing::Test {
protected:
    // Built once because the tests share it: they repose it, but leave its faces and rest vertices
    // alone.
    static void SetUpTestSuite() { buildCoyoteRig(rig); }
    static void TearDownTestSuite()
    {
        // Unload while the rig still holds the model's mesh pointers; assigning a fresh rig
        // afterwards leaves no dangling pointers in the static.
        UnloadModel(rig.parts[0].model);
        rig = CreatureRig{};
    }
    static const Mesh& mesh() { return rig.parts[0].model.meshes[0]; }
    static Point corner(std::size_t vertex)
    {
        // Positions are packed as three floats per vertex, so vertex 5 starts at float 15.
        const float* p = mesh().vertices + 3 * vertex;
        return {p[0], p[1], p[2]};
    }
    static CreatureRig rig;
};
CreatureRig CoyoteRig::rig;

TEST(CoyoteCoat, RegionsOfTheCoat)
{
    // Positions are in the rest pose, head toward -z and tail toward +z: the head sample lies at z
    // = -0.7, the tail tip at z = 0.92. The colours are the plain region colours, before the
    // shading that RigBuilder puts on top.
    struct Case { const char* name; Vector3 position; Color coat; };
    const Case cases[] = {
        {"flank", {0.2f, 0.6f, 0}, {218, 164, 101, 255}},
        {"belly", {0, 0.4f, 0}, {241, 218, 178, 255}},
        {"tail tip", {0, 0.31f, 0.92f}, {64, 61, 54, 255}},
        {"top of the head", {0, 0.95f, -0.7f}, {167, 146, 114, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Color coat = coyoteCoatColour(c.position);
        EXPECT_EQ(coat.r, c.coat.r);
        EXPECT_EQ(coat.g, c.coat.g);
        EXPECT_EQ(coat.b, c.coat.b);
        EXPECT_EQ(coat.a, 255);
    }
}

TEST(CoyoteRigBuilder, ColourWithAlphaIsKeptWithoutItTheCoatIsShaded)
{
    RigBuilder builder;
    const Vector3 flank{0.2f, 0.6f, 0};
    builder.addVertex(3, 3, packColor(10, 20, 30), flank, 0);
    // A packed colour of 0 has alpha 0, so the builder takes the coat colour at the vertex's
    // position instead.
    builder.addVertex(0, 4, 0, flank, 0.25f);
    // The shade stays between 0.95 and 1.0 and depends on position alone. For this flank point the
    // sine's argument is 65.2, which gives a shade of about 0.9925; red 218 becomes 216.4 and
    // green 164 becomes 162.8, and both are truncated, to 216 and 162, not rounded.
    const float shade = 0.975f + 0.025f * std::sin(97.0f * flank.z + 113.0f * flank.x + 71.0f * flank.y);
    EXPECT_EQ(builder.vertices[0].color.r, 10);
    EXPECT_EQ(builder.vertices[0].color.b, 30);
    EXPECT_EQ(builder.vertices[1].color.r, int(218.0f * shade));
    EXPECT_EQ(builder.vertices[1].color.g, int(164.0f * shade));
    EXPECT_EQ(builder.vertices[1].color.a, 255);
    EXPECT_EQ(builder.vertices[1].bone1, 4);
    EXPECT_EQ(builder.vertices[1].weight, 0.25f);

    // Details: slivers are dropped, the rest keep their kind and colours, wholly on one bone.
    MeshBuilder list;
    // The cross product of this triangle's edges has length 1, that of the next one 1e-18, so the
    // next one counts as a sliver. The surviving triangle brings three vertices of its own, which
    // with the two above makes five.
    list.addTriangle(packColor(1, 2, 3), 7, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    list.addTriangle(packColor(1, 2, 3), 7, {0, 0, 0}, {1e-9f, 0, 0}, {0, 1e-9f, 0});
    builder.addMeshTriangles(list, 6);
    ASSERT_EQ(builder.faces.size(), 1u);
    EXPECT_EQ(builder.faces[0].kind, 7);
    EXPECT_EQ(builder.vertices.size(), 5u);
    // Vertices 0 and 1 were added by hand above, so the detail's corners start at 2. Naming bone 6
    // twice with weight 0 makes each corner move rigidly with that bone.
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(builder.vertices[i].bone0, 6);
        EXPECT_EQ(builder.vertices[i].bone1, 6);
        EXPECT_EQ(builder.vertices[i].weight, 0.0f);
        EXPECT_EQ(builder.vertices[i].color.g, 2);
    }
}

TEST_F(CoyoteRig, ShellIsOneClosedOutwardSurface)
{
    ASSERT_EQ(rig.shellFaceCount, 1408u);
    // A union-find over the vertices: each starts as its own root, and every face edge merges two
    // sets. If the shell is one piece, all its corners end under the same root.
    std::vector<int> parent(rig.vertices.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int v) {
        while (parent[std::size_t(v)] != v) {
            // Points v at its grandparent while climbing, which keeps the chains short over
            // thousands of merges.
            v = parent[std::size_t(v)] = parent[std::size_t(parent[std::size_t(v)])];
        }
        return v;
    };
    // Keyed by the smaller index first, so both faces on an edge meet in one entry. If one face
    // runs 4 to 9 and its neighbour 9 to 4, the entry (4, 9) ends with two uses and an orientation
    // sum of 1 - 1 = 0.
    std::map<std::pair<int, int>, std::pair<int, int>> edges;  // uses, orientation sum
    double volume = 0;
    int largestIndex = 0;
    for (std::size_t f = 0; f < rig.shellFaceCount; ++f) {
        const RigFace& face = rig.faces[f];
        EXPECT_EQ(face.kind, 19);
        const int v[3] = {face.i0, face.i1, face.i2};
        for (int e = 0; e < 3; ++e) {
            const int a = v[e];
            const int b = v[(e + 1) % 3];
            auto& use = edges[{std::min(a, b), std::max(a, b)}];
            ++use.first;
            use.second += a < b ? 1 : -1;
            parent[std::size_t(find(a))] = find(b);
            // Each corner of a face is the start of exactly one of its edges, so looking at a
            // alone covers all three.
            largestIndex = std::max(largestIndex, a);
        }
        const Point a = toPoint(rig.vertices[std::size_t(face.i0)].position);
        const Point b = toPoint(rig.vertices[std::size_t(face.i1)].position);
        const Point c = toPoint(rig.vertices[std::size_t(face.i2)].position);
        // This is six times the signed volume of the tetrahedron from the origin to the face. Over
        // a closed surface the parts outside cancel, and the sum is positive when the faces wind
        // outward; a shell turned inside out would pass the edge checks and fail here.
        volume += dotOf(a, crossOf(b, c));
    }
    int boundary = 0, nonManifold = 0, winding = 0;
    for (const auto& [edge, use] : edges) {
        boundary += use.first == 1;
        // Also counts the boundary edges, as well as edges shared by three or more faces.
        nonManifold += use.first != 2;
        winding += use.second != 0;
    }
    EXPECT_EQ(boundary, 0);
    EXPECT_EQ(nonManifold, 0);
    EXPECT_EQ(winding, 0);
    const int root = find(rig.faces[0].i0);
    // One corner per face is enough, since the loop above has already merged the three corners of
    // each face.
    for (std::size_t f = 0; f < rig.shellFaceCount; ++f) {
        ASSERT_EQ(find(rig.faces[f].i0), root) << "face " << f;
    }
    EXPECT_GT(volume, 0.0);
    EXPECT_EQ(largestIndex, 709);  // the shell's 710 vertices come first
    // Seen from outside: the winding number is one inside the chest, zero beside it.
    MeshBuilder shell = expandRigFaces(rig);
    // The expanded mesh keeps the face order with three vertices per face, and the shell's faces
    // come first, so cutting it here removes exactly the details.
    shell.vertices.resize(3 * rig.shellFaceCount);
    EXPECT_NEAR(testing::windingNumber(shell, {0, 0.63, 0}), 1.0, 1e-6);
    EXPECT_NEAR(testing::windingNumber(shell, {0.5, 0.63, 0}), 0.0, 1e-6);
}

TEST_F(CoyoteRig, WholeRigIsFlatShadedWithinItsBudget)
{
    const std::size_t faces = rig.faces.size();
    EXPECT_GE(faces, 801u);
    EXPECT_LE(faces, 7999u);
    // Corners are not shared between faces in the drawn mesh, since each face needs its own normal
    // for flat shading.
    ASSERT_EQ(std::size_t(mesh().vertexCount), 3 * faces);
    EXPECT_EQ(rig.posedPositions.size(), rig.vertices.size());
    const MeshBuilder rest = expandRigFaces(rig);
    for (std::size_t f = 0; f < faces; ++f) {
        const Point a = toPoint(rest.vertices[3 * f].position);
        const Point b = toPoint(rest.vertices[3 * f + 1].position);
        const Point c = toPoint(rest.vertices[3 * f + 2].position);
        // The cross product points along the face normal for this winding and is twice the face's
        // area long. The length check has to come before the divisions below, which a face without
        // area would break.
        const Point n = crossOf(minus(b, a), minus(c, a));
        const double length = testing::lengthOf(n);
        ASSERT_GT(length * length, 1e-16) << "face " << f;
        for (std::size_t k = 3 * f; k < 3 * f + 3; ++k) {
            const Point normal = toPoint(rest.vertices[k].normal);
            EXPECT_NEAR(normal.x, n.x / length, 1e-3);
            EXPECT_NEAR(normal.y, n.y / length, 1e-3);
            EXPECT_NEAR(normal.z, n.z / length, 1e-3);
            EXPECT_EQ(rest.vertices[k].materialKind, float(rig.faces[f].kind));
            const Vector3 p = rest.vertices[k].position;
            // The texture coordinate follows from the vertex's position here and not from its
            // face, so corners that share a rig vertex agree on it.
            EXPECT_FLOAT_EQ(rest.vertices[k].uv.x, 0.21f * p.x + 0.75f * p.z);
        }
    }
}

// Counts drawn corners rather than faces, by loose colour bounds that leave room for the shading.
// The flank colour 218, 164, 101 counts as tan, for 218 exceeds 1.12 * 164 = 183.7 and 164 exceeds
// 1.15 * 101 = 116.2.
TEST_F(CoyoteRig, CoatHasCreamTanAndSaddleRegions)
{
    int cream = 0, tan = 0, saddle = 0;
    for (int i = 0; i < mesh().vertexCount; ++i) {
        const int r = mesh().colors[4 * i], g = mesh().colors[4 * i + 1], b = mesh().colors[4 * i + 2];
        cream += r > 220 && g >= 206 && b > 170;
        tan += r >= 186 && r > 1.12 * g && g > 1.15 * b;
        saddle += r > 100 && r < 170 && std::abs(r - g) <= 14;
    }
    EXPECT_GE(cream, 21);
    EXPECT_GE(tan, 51);
    EXPECT_GE(saddle, 21);
}

TEST_F(CoyoteRig, DetailsFollowTheirOwnJointsOnly)
{
    for (std::size_t f = rig.shellFaceCount; f < rig.faces.size(); ++f) {
        // Reading the first corner will do, because addMeshTriangles puts all three corners of a
        // detail on one bone. Joint 0, the torso, is not among those allowed below.
        const RigVertex& v = rig.vertices[std::size_t(rig.faces[f].i0)];
        EXPECT_EQ(v.bone0, v.bone1);
        EXPECT_EQ(v.weight, 0.0f);
        const bool claw = v.bone0 == 6 || v.bone0 == 8 || v.bone0 == 10 || v.bone0 == 12;
        EXPECT_TRUE(claw || v.bone0 == 1 || v.bone0 == 2 || v.bone0 == 3) << "face " << f;
    }
}

// The welded corners of the drawn mesh are one rig vertex, so no pose can part them.
TEST_F(CoyoteRig, WeldedCornersStayTogetherOver128Poses)
{
    const std::pair<int32_t, float> runs[] = {{5, 1.5f}, {2, 1.5f}, {0, 1.5f}, {5, 0.4f}};
    std::vector<std::size_t> firstShown(rig.vertices.size(), SIZE_MAX);
    double weldGap = 0, uvGap = 0;
    int colourGap = 0, poses = 0;
    for (const auto& [state, speed] : runs) {
        for (int i = 0; i < 32; ++i) {
            // The phase steps by pi / 16, so 32 steps make one whole gait cycle, while the state
            // timer runs from 0 to about 2.26.
            rig.applyPose(coyote(state, speed, float(i) * std::numbers::pi_v<float> / 16, 0.073f * float(i)));
            ++poses;
            std::fill(firstShown.begin(), firstShown.end(), SIZE_MAX);
            for (std::size_t f = 0; f < rig.faces.size(); ++f) {
                const int corners[3] = {rig.faces[f].i0, rig.faces[f].i1, rig.faces[f].i2};
                for (std::size_t c = 0; c < 3; ++c) {
                    const std::size_t k = 3 * f + c;
                    const Point p = corner(k);
                    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
                    // Holds the first drawn corner met for this rig vertex in the current pose, or
                    // SIZE_MAX before one is met. Later corners of the same vertex are measured
                    // against it.
                    std::size_t& first = firstShown[std::size_t(corners[c])];
                    if (first == SIZE_MAX) {
                        first = k;
                        continue;
                    }
                    weldGap = std::max(weldGap, testing::lengthOf(minus(p, corner(first))));
                    // Texture coordinates and colours are compared as well as positions, since a
                    // difference in them would show as a seam even where the corners still touch.
                    uvGap = std::max(uvGap, std::hypot(double(mesh().texcoords[2 * k] - mesh().texcoords[2 * first]),
                                                       double(mesh().texcoords[2 * k + 1] - mesh().texcoords[2 * first + 1])));
                    for (std::size_t ch = 0; ch < 4; ++ch) {
                        colourGap = std::max(colourGap, std::abs(int(mesh().colors[4 * k + ch]) -
                                                                 int(mesh().colors[4 * first + ch])));
                    }
                }
            }
        }
    }
    EXPECT_EQ(poses, 128);
    EXPECT_LT(weldGap, 1e-6);
    EXPECT_LT(uvGap, 1e-6);
    EXPECT_EQ(colourGap, 0);
}

TEST_F(CoyoteRig, PosedFacesStayFiniteAndOpenOverADenseSweep)
{
    int poses = 0;
    // Crosses 14 states, 7 speeds and 12 steps. Each step moves the gait phase by about 30 degrees
    // and also advances the timers, the corpse age and the state at death, so these vary together
    // and not independently.
    for (int32_t state = 0; state <= 13; ++state) {
        for (const float speed : {0.0f, 0.4f, 1.0f, 1.8f, 3.0f, 4.5f, 8.0f}) {
            for (int i = 0; i < 12; ++i) {
                WildlifeAnimal animal = coyote(state, speed, float(i) * 0.5236f, 0.05f * float(i));
                animal.corpseAge = 0.06f * float(i);
                animal.stateAtDeath = i % 13;
                animal.speedAtDeath = speed;
                animal.stateTimerAtDeath = 0.03f * float(i);
                rig.applyPose(animal);
                ++poses;
                for (std::size_t f = 0; f < rig.faces.size(); ++f) {
                    const Point a = corner(3 * f), b = corner(3 * f + 1), c = corner(3 * f + 2);
                    const Point n = crossOf(minus(b, a), minus(c, a));
                    ASSERT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z))
                        << "state " << state << " speed " << speed << " face " << f;
                    // The squared length of the cross product, so the bound asks for a length
                    // above 1e-8: no pose may collapse a face to a line or a point, which would
                    // leave it without a normal.
                    ASSERT_GT(dotOf(n, n), 1e-16) << "state " << state << " speed " << speed << " face " << f;
                    // Nine floats per face, three for each corner; this reads the normal of the
                    // first corner.
                    const float* normal = mesh().normals + 9 * f;
                    ASSERT_NEAR(std::hypot(normal[0], normal[1], normal[2]), 1.0, 1e-3);
                }
            }
        }
    }
    EXPECT_EQ(poses, 14 * 7 * 12);
}

TEST_F(CoyoteRig, SameKeyPosesOnceAndEveryKeyFieldCounts)
{
    WildlifeAnimal animal = coyote(1, 1.2f, 0.7f, 0.4f);
    rig.applyPose(animal);
    // The counter rises when applyPose really skins the mesh, and stays put when the animal's key
    // equals the last one.
    const int32_t updates = rig.poseUpdates;
    const std::vector<Vector3> posed = rig.posedPositions;
    animal.position = {10, 0, 4};  // placement is the renderer's, not the pose's
    animal.heading = 1.0f;
    animal.health = 3.0f;
    rig.applyPose(animal);
    EXPECT_EQ(rig.poseUpdates, updates);

    struct Case { const char* name; void (*change)(WildlifeAnimal&); };
    const Case cases[] = {
        {"gait phase", [](WildlifeAnimal& a) { a.gaitPhase += 0.1f; }},
        {"speed", [](WildlifeAnimal& a) { a.speed += 0.1f; }},
        {"state timer", [](WildlifeAnimal& a) { a.stateTimer += 0.1f; }},
        {"state", [](WildlifeAnimal& a) { a.state = 4; }},
        {"time since death", [](WildlifeAnimal& a) { a.corpseAge += 0.1f; }},
        {"speed at death", [](WildlifeAnimal& a) { a.speedAtDeath += 0.1f; }},
        {"state timer at death", [](WildlifeAnimal& a) { a.stateTimerAtDeath += 0.1f; }},
        {"state at death", [](WildlifeAnimal& a) { a.stateAtDeath = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changes a copy, so each case differs from the base animal in one field.
        WildlifeAnimal changed = animal;
        c.change(changed);
        // Puts the base key back after the previous case. The counter is read after this call, so
        // the one further update must come from the changed field.
        rig.applyPose(animal);
        const int32_t before = rig.poseUpdates;
        rig.applyPose(changed);
        EXPECT_EQ(rig.poseUpdates, before + 1);
        EXPECT_EQ(rig.lastPoseKey, creaturePoseKey(changed));
    }
}

// The fault the death fields in the key mend: two dead coyotes that died in
// different states, at different speeds or timers lie differently.
TEST_F(CoyoteRig, DeadCoyotesDifferingOnlyInHowTheyDiedPoseDifferently)
{
    // Still falling (0.3 s after death), so the pose it died in shows.
    auto dead = [](int32_t stateAtDeath, float speedAtDeath, float timerAtDeath) {
        // Speed and timer are 0 and the phase is the same for every corpse, which leaves the
        // at-death fields as the only difference within a pair.
        WildlifeAnimal animal = coyote(deadWildlifeState, 0, 1.3f, 0);
        animal.corpseAge = 0.3f;
        animal.stateAtDeath = stateAtDeath;
        animal.speedAtDeath = speedAtDeath;
        animal.stateTimerAtDeath = timerAtDeath;
        return animal;
    };
    struct Case { const char* name; WildlifeAnimal first; WildlifeAnimal second; };
    const Case cases[] = {
        {"state at death", dead(1, 1.5f, 0.2f), dead(2, 1.5f, 0.2f)},
        {"speed at death", dead(1, 1.5f, 0.2f), dead(1, 4.0f, 0.2f)},
        {"state timer at death", dead(10, 0.0f, 0.3f), dead(10, 0.0f, 0.05f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.applyPose(c.first);
        const std::vector<Vector3> posedFirst = rig.posedPositions;
        const int32_t updates = rig.poseUpdates;
        rig.applyPose(c.second);
        // A new key by itself would raise the counter even if both corpses came out alike, so the
        // vertices are compared too.
        EXPECT_EQ(rig.poseUpdates, updates + 1);
        double largest = 0;
        for (std::size_t i = 0; i < posedFirst.size(); ++i) {
            // Takes the vertex that moved furthest, because a different death pose may leave much
            // of the body where it was.
            largest = std::max(largest, testing::lengthOf(minus(toPoint(rig.posedPositions[i]),
                                                               toPoint(posedFirst[i]))));
        }
        EXPECT_GT(largest, 0.005);
    }
}

TEST(CreatureRigPose, VerticesFollowTheirJointsByWeight)
{
    // A bare rig with pivots and vertices but no faces, which is enough for applyPose to fill
    // posedPositions.
    CreatureRig rig;
    rig.bonePivots[0] = {0, 0, 0};
    rig.bonePivots[5] = {0.108f, 0.61f, -0.265f};
    const Vector3 rest{0.12f, 0.4f, -0.25f};
    // Each entry is rest position, first joint, second joint, the second joint's weight and
    // colour.
    rig.vertices = {
        {rest, 0, 0, 0.8f, {}},   // one joint: its weight means nothing
        {rest, 5, 5, 0.3f, {}},
        {rest, 0, 5, 0.0f, {}},   // weight 0: the first joint alone
        {rest, 0, 5, 0.5f, {}},
    };
    const WildlifeAnimal animal = coyote(4, 3.0f, 0.9f, 0.5f);
    rig.applyPose(animal);
    EXPECT_EQ(rig.poseUpdates, 1);
    std::array<JointFrame, creatureJointCount> frames;
    creatureSkeleton(frames, animal);
    auto through = [&](std::size_t joint) {
        // A joint's frame maps points given relative to its pivot in the rest pose. For joint 5
        // the offset is 0.12 - 0.108 = 0.012 in x, 0.4 - 0.61 = -0.21 in y and -0.25 + 0.265 =
        // 0.015 in z.
        const Vec3 local{rest.x - rig.bonePivots[joint].x, rest.y - rig.bonePivots[joint].y,
                         rest.z - rig.bonePivots[joint].z};
        return frames[joint].map(local);
    };
    const Vec3 torso = through(0);
    const Vec3 hip = through(5);
    const Vec3 expected[] = {torso, hip, torso, (torso + hip) * 0.5};
    // If the two joints carried the point to the same place, any weighting would pass, so they
    // must lie clearly apart.
    ASSERT_GT(length(torso - hip), 0.01);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(rig.posedPositions[i].x, expected[i].x, 1e-5);
        EXPECT_NEAR(rig.posedPositions[i].y, expected[i].y, 1e-5);
        EXPECT_NEAR(rig.posedPositions[i].z, expected[i].z, 1e-5);
    }
}

}  // namespace
}  // namespace korvale
