/*
 * Generates two pieces of static scenery from fixed dimensions and no random input, so the same
 * arguments give the same triangles. Nearly everything is a capped tapering tube: each limb is a
 * chain of tubes in which the next one starts at the last one's end point with its end radius, so
 * both must be changed together. The mesh builders only fill a list; the two model functions at
 * the end upload it.
 */
#include "render/models/scenery_models.h"

#include <cmath>

#include "render/mesh/mesh_math.h"

namespace korvale {

using namespace detail;

namespace {

void cappedTube(MeshBuilder& b, uint32_t color, int kind, int segments, Vector3 start, Vector3 end, float r0, float r1)
{
    b.addTube(color, kind, segments, true, true, start, end, r0, r1);
}

void addPit(MeshBuilder& b)
{
    const uint32_t stones[3] = {packColor(100, 93, 75), packColor(112, 102, 82), packColor(124, 111, 89)};
    // The stones keep their axes on x and z all round the ring.
    for (int k = 0; k < 14; ++k) {
        // With fourteen stones and three colours the last stone takes colour 1 and the first
        // colour 0, so no two neighbours match where the ring closes.
        const float theta = static_cast<float>(k) * twoPi / 14.0f;
        b.addChamferedSlab(stones[k % 3], 1, {0.77f * std::cos(theta), 0.11f, 0.77f * std::sin(theta)},
                           {0.32f, 0.23f, 0.30f}, 0.075f);
    }
    // Three axes 60 degrees apart, each with one log at height 0.15 and one at 0.27. The upper and
    // lower log of an axis run in opposite directions, so the thick end of one lies over the thin
    // end of the other.
    const Vector3 logs[6][2] = {
        {{-0.54f, 0.15f, 0}, {0.54f, 0.15f, 0}},
        {{-0.27f, 0.27f, -0.4677f}, {0.27f, 0.27f, 0.4677f}},
        {{0.27f, 0.15f, -0.4677f}, {-0.27f, 0.15f, 0.4677f}},
        {{0.54f, 0.27f, 0}, {-0.54f, 0.27f, 0}},
        {{0.27f, 0.15f, 0.4677f}, {-0.27f, 0.15f, -0.4677f}},
        {{-0.27f, 0.27f, 0.4677f}, {0.27f, 0.27f, -0.4677f}},
    };
    for (const auto& log : logs) {
        cappedTube(b, packColor(57, 43, 30), 2, 10, log[0], log[1], 0.09f, 0.075f);
    }
    cappedTube(b, packColor(47, 43, 38), 1, 24, {0, 0.02f, 0}, {0, 0.07f, 0}, 0.52f, 0.52f);
}

void addFlame(MeshBuilder& b)
{
    const uint32_t white = packColor(255, 255, 255);
    for (int i = 0; i < 5; ++i) {
        // Each sheet reaches 0.52 to both sides of the centre, so five of them at 0 to 144 degrees
        // cover the full circle; a sixth at 180 would coincide with the first.
        const float alpha = static_cast<float>(i) * 36.0f * pi / 180.0f;
        const float c = 0.52f * std::cos(alpha);
        const float s = 0.52f * std::sin(alpha);
        b.addQuad(white, 8, {-c, 0.17f, -s}, {c, 0.17f, s}, {c, 1.13f, s}, {-c, 1.13f, -s});
    }
}

}  // namespace

MeshBuilder buildFirePitMesh(int variant)
{
    MeshBuilder b;
    if (variant == 0) {
        addPit(b);
    } else {
        addFlame(b);
    }
    return b;
}

MeshBuilder buildDeadTreeMesh(int detailed, int stump)
{
    MeshBuilder b;
    const uint32_t bark = packColor(104, 88, 66);
    const int n = detailed != 0 ? 11 : 6;
    const float h = stump != 0 ? 0.36f : 1.25f;
    const float r = stump != 0 ? 0.17f : 0.14f;
    cappedTube(b, bark, 2, n, {0, 0, 0}, {0.1f, h, 0.06f}, 0.2f, r);
    for (int k = 0; k < 5; ++k) {
        const float beta = static_cast<float>(k) * 72.0f * pi / 180.0f;
        const float c = std::cos(beta);
        const float s = std::sin(beta);
        // The root tip's radius equals its height, 0.018, so the tip rests on the ground.
        cappedTube(b, bark, 2, n, {0.12f * c, 0.16f, 0.12f * s}, {0.45f * c, 0.018f, 0.45f * s}, 0.09f, 0.018f);
    }
    if (stump != 0) {
        // The saw cut: a thin disc in the paler colour of fresh wood.
        cappedTube(b, packColor(166, 137, 89), 2, n, {0.1f, 0.36f, 0.06f}, {0.105f, 0.365f, 0.061f}, 0.17f, 0.17f);
        return b;
    }
    cappedTube(b, bark, 2, n, {0.1f, 1.25f, 0.06f}, {-0.08f, 2.55f, 0.13f}, 0.14f, 0.063f);
    cappedTube(b, bark, 2, n, {-0.08f, 2.55f, 0.13f}, {0.25f, 3.32f, 0.21f}, 0.063f, 0.012f);
    for (int i = 0; i < 5; ++i) {
        // 2.39996 radians is about 137.5 degrees, so the five branches spread round the trunk at
        // 0, 137.5, 275, 52.5 and 190 degrees with none above another.
        const float phi = 2.39996f * static_cast<float>(i);
        const float y = 0.92f + 0.32f * static_cast<float>(i);
        const float g = 0.65f + 0.05f * static_cast<float>(i);
        const Vector3 e{g * std::cos(phi), y + 0.43f, g * std::sin(phi)};
        const Vector3 f{1.48f * e.x, e.y + 0.36f, 1.48f * e.z};
        // The start point keeps the same x and z at all five heights, 0.92 to 2.2; the trunk leans
        // but still encloses it, so the open joint is hidden.
        cappedTube(b, bark, 2, n, {0.03f, y, 0.08f}, e, 0.075f, 0.039f);
        cappedTube(b, bark, 2, n, e, f, 0.039f, 0.008f);
        if (detailed != 0) {
            const Vector3 side = add(e, {0.28f * std::cos(phi + 0.8f), 0.68f, 0.28f * std::sin(phi + 0.8f)});
            cappedTube(b, bark, 2, 7, e, side, 0.032f, 0.006f);
            // At 63 percent of the outer branch its radius is about 0.0195, enough to bury the
            // twig's 0.017 base.
            const Vector3 g0 = add(e, scale(sub(f, e), 0.63f));
            const Vector3 fork = add(f, {0.22f * std::cos(phi - 0.7f), -0.06f, 0.22f * std::sin(phi - 0.7f)});
            cappedTube(b, bark, 2, 6, g0, fork, 0.017f, 0.004f);
        }
    }
    return b;
}

Model buildFirePitModel(int variant) { return buildFirePitMesh(variant).toModel(false); }
Model buildDeadTreeModel(int detailed, int stump) { return buildDeadTreeMesh(detailed, stump).toModel(false); }

}  // namespace korvale
