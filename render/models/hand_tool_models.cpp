/*
 * Assembles four hand tools from simple solids and flat faces, all placed directly in the tool's
 * own frame. Each mesh function fills a fresh builder and returns it without uploading, so the
 * geometry can be used without a graphics context. The model functions at the end call these and
 * turn the result into a drawable model.
 */
#include "render/models/hand_tool_models.h"

#include <cmath>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"

namespace korvale {

namespace {

void cappedTube(MeshBuilder& b, uint32_t color, int kind, int segments, Vector3 start, Vector3 end, float r0, float r1)
{
    b.addTube(color, kind, segments, true, true, start, end, r0, r1);
}

}  // namespace

MeshBuilder buildHammerMesh()
{
    MeshBuilder b;
    const uint32_t claw = packColor(100, 103, 92);
    b.addChamferedSlab(packColor(129, 92, 51), 2, {0, 0.055f, 0}, {0.07f, 0.08f, 0.42f}, 0.015f);
    b.addChamferedSlab(packColor(119, 124, 112), 3, {0, 0.078f, -0.22f}, {0.30f, 0.13f, 0.12f}, 0.022f);
    // The striking face starts at x = 0.13, inside the head that reaches 0.15, so no gap shows
    // between them. The two claws likewise start within the head at x = -0.1 and taper outward.
    cappedTube(b, packColor(87, 91, 82), 3, 12, {0.13f, 0.078f, -0.22f}, {0.2f, 0.078f, -0.22f}, 0.064f, 0.064f);
    cappedTube(b, claw, 3, 8, {-0.1f, 0.078f, -0.245f}, {-0.22f, 0.095f, -0.245f}, 0.026f, 0.014f);
    cappedTube(b, claw, 3, 8, {-0.1f, 0.078f, -0.19f}, {-0.22f, 0.095f, -0.19f}, 0.026f, 0.014f);
    return b;
}

MeshBuilder buildScrapAxeMesh()
{
    MeshBuilder b;
    const uint32_t steel = packColor(112, 119, 108);
    const uint32_t edge = packColor(177, 181, 166);
    cappedTube(b, packColor(133, 91, 47), 2, 12, {0, 0.06f, 0.39f}, {0.015f, 0.075f, -0.3f}, 0.029f, 0.035f);
    b.addChamferedSlab(steel, 3, {0, 0.082f, -0.29f}, {0.12f, 0.12f, 0.13f}, 0.022f);
    // The blade flares from the head to the cutting edge at x = 0.3; its ends stay open.
    b.addQuad(steel, 3, {0.04f, 0.14f, -0.36f}, {0.29f, 0.115f, -0.44f}, {0.29f, 0.115f, -0.18f},
              {0.04f, 0.14f, -0.23f});
    b.addQuad(steel, 3, {0.04f, 0.03f, -0.36f}, {0.04f, 0.03f, -0.23f}, {0.29f, 0.05f, -0.18f},
              {0.29f, 0.05f, -0.44f});
    // These two strips close the blade to a sharp edge at x = 0.3, y = 0.08. They repeat the outer
    // corners of the upper and lower faces exactly, so moving one of those corners means changing
    // it in both places.
    b.addQuad(edge, 3, {0.29f, 0.115f, -0.44f}, {0.3f, 0.08f, -0.45f}, {0.3f, 0.08f, -0.17f},
              {0.29f, 0.115f, -0.18f});
    b.addQuad(edge, 3, {0.29f, 0.05f, -0.44f}, {0.29f, 0.05f, -0.18f}, {0.3f, 0.08f, -0.17f},
              {0.3f, 0.08f, -0.45f});
    b.addBox(packColor(148, 112, 66), 2, {-0.018f, 0.146f, -0.29f}, {0.027f, 0.012f, 0.081f}, MatrixIdentity());
    return b;
}

MeshBuilder buildHandSawMesh()
{
    MeshBuilder b;
    const uint32_t blade = packColor(170, 173, 157);
    const uint32_t wood = packColor(137, 88, 44);
    // Blade and teeth are single faces looking down (-y).
    b.addQuad(blade, 3, {-0.12f, 0.043f, -0.39f}, {0.12f, 0.043f, -0.39f}, {0.07f, 0.043f, 0.24f},
              {-0.07f, 0.043f, 0.24f});
    for (int i = 0; i < 24; ++i) {
        const float z = -0.37f + 0.025f * static_cast<float>(i);
        // Follows the slanted side of the blade, which narrows from x = 0.12 at z = -0.39 to 0.07
        // at z = 0.24, a length of 0.63. The first tooth, at z = -0.37, gets x = 0.1184. Teeth are
        // 0.02 long at a spacing of 0.025, so short gaps remain.
        const float x = 0.12f - 0.05f * (z + 0.39f) / 0.63f;
        b.addTriangle(blade, 3, {x, 0.043f, z}, {x + 0.022f, 0.043f, z + 0.007f}, {x - 0.002f, 0.043f, z + 0.02f});
    }
    // Two crossbars and two side pieces overlap at the corners and leave an opening for the
    // fingers between them.
    b.addChamferedSlab(wood, 2, {0, 0.05f, 0.26f}, {0.24f, 0.075f, 0.085f}, 0.024f);
    b.addChamferedSlab(wood, 2, {0, 0.05f, 0.43f}, {0.24f, 0.075f, 0.07f}, 0.024f);
    b.addChamferedSlab(wood, 2, {-0.09f, 0.05f, 0.35f}, {0.065f, 0.075f, 0.19f}, 0.02f);
    b.addChamferedSlab(wood, 2, {0.09f, 0.05f, 0.35f}, {0.065f, 0.075f, 0.19f}, 0.02f);
    for (const float x : {-0.065f, 0.065f}) {
        cappedTube(b, packColor(188, 161, 78), 3, 8, {x, 0.087f, 0.255f}, {x, 0.095f, 0.255f}, 0.014f, 0.014f);
    }
    return b;
}

MeshBuilder buildAssemblyToolMesh()
{
    MeshBuilder b;
    const uint32_t rubber = packColor(38, 42, 35);
    b.addChamferedSlab(packColor(172, 125, 48), 3, {0, 0.11f, 0}, {0.16f, 0.15f, 0.31f}, 0.028f);
    b.addChamferedSlab(rubber, 4, {0, 0.045f, 0.15f}, {0.11f, 0.08f, 0.24f}, 0.018f);
    // Centred exactly on the top of the body, 0.11 + 0.075 = 0.185, so half the screen's thickness
    // stands out.
    b.addBox(packColor(72, 196, 168), 9, {0, 0.185f, -0.01f}, {0.085f, 0.011f, 0.08f}, MatrixIdentity());
    // The cable: a closed oval loop beside the grip.
    const auto loop = [](int j) {
        const float theta = static_cast<float>(j) * detail::pi / 10.0f;
        return Vector3{0.16f + 0.12f * std::cos(theta), 0.04f, 0.18f + 0.16f * std::sin(theta)};
    };
    // Twenty steps of 18 degrees bring the last point back to the first. The loop's near side, at
    // x = 0.04, runs inside the grip, which reaches 0.055, so the cable looks attached.
    for (int j = 1; j <= 20; ++j) {
        cappedTube(b, rubber, 4, 6, loop(j - 1), loop(j), 0.015f, 0.015f);
    }
    return b;
}

Model buildHammerModel() { return buildHammerMesh().toModel(false); }
Model buildScrapAxeModel() { return buildScrapAxeMesh().toModel(false); }
Model buildHandSawModel() { return buildHandSawMesh().toModel(false); }
Model buildAssemblyToolModel() { return buildAssemblyToolMesh().toModel(false); }

}  // namespace korvale
