/*
 * Appends a dashboard display to the caller's builder as a run of boxes, tubes and bolt heads at
 * fixed positions. The housing comes first, and the parts on its front and back are placed against
 * its faces at z -0.19 and -0.35, then the arm and foot carry it. Nothing is computed from the
 * housing's size, so moving or resizing it means shifting the dependent numbers by hand.
 */
#include "render/models/jeep_radar_screen_model.h"

#include "gfx/math.h"
#include "render/models/jeep_fixings.h"

namespace korvale {

void buildJeepRadarScreenMesh(MeshBuilder& builder)
{
    const uint32_t housingColor = packColor(66, 80, 64);
    const uint32_t trimColor = packColor(30, 35, 29);
    const uint32_t metalColor = packColor(114, 120, 104);
    const Matrix identity = MatrixIdentity();
    auto bevelled = [&](uint32_t color, int kind, Vector3 centre, Vector3 size, float bevel) {
        builder.addBevelledBox(color, kind, centre, size, bevel, identity);
    };
    builder.reserveRoom(1520 * 3);

    bevelled(housingColor, 20, {0.4f, 1.35f, -0.27f}, {0.39f, 0.27f, 0.16f}, 0.018f);
    bevelled(packColor(54, 67, 54), 20, {0.4f, 1.35f, -0.344f}, {0.36f, 0.238f, 0.018f}, 0.008f);
    // Centred at x 0.375, left of the housing's 0.4, to leave room for the knobs: the bezel ends
    // at 0.5265 and the knobs begin at 0.53.
    builder.addBox(packColor(12, 35, 25), 9, {0.375f, 1.358f, -0.186f}, {0.29f, 0.205f, 0.012f}, identity);
    bevelled(trimColor, 22, {0.227f, 1.358f, -0.182f}, {0.007f, 0.216f, 0.013f}, 0.002f);
    bevelled(trimColor, 22, {0.523f, 1.358f, -0.182f}, {0.007f, 0.216f, 0.013f}, 0.002f);
    bevelled(trimColor, 22, {0.375f, 1.252f, -0.182f}, {0.298f, 0.007f, 0.013f}, 0.002f);
    bevelled(trimColor, 22, {0.375f, 1.464f, -0.182f}, {0.298f, 0.007f, 0.013f}, 0.002f);
    for (const float y : {1.28f, 1.425f}) {
        // Base, cap and mark stack toward +z, each starting where the last one ends: -0.179, then
        // -0.164.
        builder.addTube(metalColor, 21, 16, true, true, {0.56f, y, -0.187f}, {0.56f, y, -0.179f}, 0.03f, 0.03f);
        builder.addTube(trimColor, 22, 16, true, true, {0.56f, y, -0.179f}, {0.56f, y, -0.164f}, 0.027f, 0.025f);
        builder.addBox(packColor(164, 166, 143), 21, {0.56f, y + 0.013f, -0.163f}, {0.003f, 0.011f, 0.002f}, identity);
    }
    const float screws[4][2] = {{0.221f, 1.234f}, {0.221f, 1.466f}, {0.579f, 1.234f}, {0.579f, 1.466f}};
    for (const auto& p : screws) {
        addBoltHead(builder, {p[0], p[1], -0.191f}, {0, 0, 1}, 0.005f, 0.004f, metalColor);
    }
    for (int k = 0; k <= 6; ++k) {
        bevelled(trimColor, 22, {0.31f + 0.026f * static_cast<float>(k), 1.425f, -0.355f}, {0.013f, 0.075f, 0.006f},
                 0.002f);
    }
    // The arm starts just inside the housing's underside at y 1.215 and ends at the top of the
    // foot.
    builder.addSweptTube({{0.4f, 1.21f, -0.27f}, {0.4f, 1.16f, -0.288f}, {0.4f, 1.06f, -0.33f}}, metalColor, 21, 10,
                         0.024f);
    builder.addTube(housingColor, 21, 12, true, true, {0.365f, 1.205f, -0.27f}, {0.435f, 1.205f, -0.27f}, 0.03f, 0.03f);
    addBoltHead(builder, {0.436f, 1.205f, -0.27f}, {1, 0, 0}, 0.012f, 0.007f, metalColor);
    bevelled(housingColor, 20, {0.4f, 1.049f, -0.332f}, {0.095f, 0.021f, 0.082f}, 0.006f);
    addBoltHead(builder, {0.368f, 1.061f, -0.332f}, {0, 1, 0}, 0.007f, 0.005f, metalColor);
    addBoltHead(builder, {0.432f, 1.061f, -0.332f}, {0, 1, 0}, 0.007f, 0.005f, metalColor);
}

}  // namespace korvale
