/*
 * Appends a utility trailer's bed and its tailgate to a mesh, using fixed measures in metres. The
 * two functions are independent and each works in its own frame: the tailgate is centred on its
 * own origin, so placing it against the bed is left to the caller. Parts meet through matching
 * numbers rather than shared constants, so resizing one means checking its neighbours.
 */
#include "render/models/utility_trailer.h"

#include <cmath>
#include <vector>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/bus_body_panel.h"
#include "render/models/bus_fittings.h"

namespace korvale {

using namespace detail;

namespace {

constexpr float boardChamfer = 0.007f;

// A bolt with a 0.0162 m washer and a 0.012 m head standing up from a deck board.
void addDeckBolt(MeshBuilder& mesh, Vector3 base)
{
    addBusBolt(mesh, busBright, 21, base, {0, 1, 0}, 0.012f / 0.007f, 0.0015f, 0.0075f);
}

}  // namespace

void addUtilityTrailerBed(MeshBuilder& mesh)
{
    const Matrix id = MatrixIdentity();
    for (const float z : {-1.25f, -0.4f, 0.6f, 1.9f}) {
        mesh.addBox(busDarkMetal, 21, {0, -0.29f, z}, {2.1f, 0.12f, 0.08f}, id);
    }
    for (const float x : {-0.99f, 0.99f}) {
        mesh.addBox(busDarkMetal, 21, {x, -0.29f, 0.35f}, {0.08f, 0.12f, 3.3f}, id);
    }

    const uint32_t deckTones[3] = {packColor(137, 107, 66), packColor(144, 112, 66), packColor(151, 117, 66)};
    for (int j = 0; j < 9; ++j) {
        // Nine boards centred from x = -0.93 to 0.93; at 0.222 m wide they leave gaps of 0.0105 m.
        // Their tops are at -0.24 + 0.045 = -0.195, the height the bolts start from.
        const float x = 0.2325f * static_cast<float>(j) - 0.93f;
        mesh.addChamferedSlab(deckTones[j % 3], 2, {x, -0.24f, 0.35f}, {0.222f, 0.09f, 3.25f}, boardChamfer);
        for (const float z : {-1.15f, 1.8f}) {
            addDeckBolt(mesh, {x, -0.195f, z});
        }
    }

    const uint32_t sideBoard = packColor(135, 105, 65);
    for (const float s : {-1.0f, 1.0f}) {
        // The board stands on the deck top at -0.195. Its outer face, 1.0825, is where the
        // uprights begin, and its inner face, 1.0175, is half the front board's 2.035 m width.
        mesh.addChamferedSlab(sideBoard, 2, {1.05f * s, 0.06f, 0.35f}, {0.065f, 0.51f, 3.3f}, boardChamfer);
        for (const float z : {-1.27f, 0.35f, 1.96f}) {
            mesh.addBevelledBox(busDarkMetal, 21, {1.1275f * s, 0.0f, z}, {0.09f, 0.62f, 0.07f}, 0.008f, id);
        }
        mesh.addBox(busDarkMetal, 21, {1.05f * s, 0.32f, 0.35f}, {0.09f, 0.045f, 3.35f}, id);
    }
    mesh.addChamferedSlab(packColor(132, 101, 61), 2, {0, 0.06f, -1.3f}, {2.035f, 0.51f, 0.065f}, boardChamfer);

    // Mudguards arching over the wheels either side of the axle under the bed's middle.
    for (const float s : {-1.0f, 1.0f}) {
        std::vector<Vector3> arc;
        for (int k = 0; k <= 8; ++k) {
            // The angle runs from 0 to pi, so the arc goes from z = 1.02 over its top at y = -0.22
            // to z = 0.18.
            const float a = static_cast<float>(k) * pi / 8.0f;
            arc.push_back({1.2f * s, -0.62f + 0.4f * std::sin(a), 0.6f + 0.42f * std::cos(a)});
        }
        mesh.addSweptTube(arc, busDarkMetal, 21, 4, 0.055f);
    }
    mesh.addTube(busDarkMetal, 21, 12, true, true, {0.25f, -0.26f, -1.95f}, {0.25f, -0.61f, -1.95f}, 0.035f,
                 0.035f);
}

void addUtilityTrailerTailgate(MeshBuilder& mesh)
{
    const Matrix id = MatrixIdentity();
    const uint32_t board = packColor(139, 108, 67);
    // Half of 1.87 is 0.935, which meets the inner faces of the posts at 0.97 - 0.035.
    mesh.addChamferedSlab(board, 2, {0, -0.13f, 0}, {1.87f, 0.22f, 0.05f}, boardChamfer);
    mesh.addChamferedSlab(board, 2, {0, 0.11f, 0}, {1.87f, 0.22f, 0.05f}, boardChamfer);
    for (const float x : {-0.97f, 0.97f}) {
        mesh.addBox(busDarkMetal, 21, {x, 0, 0}, {0.07f, 0.5f, 0.09f}, id);
        addBusBolt(mesh, busBright, 21, {x, 0.15f, 0.049f}, {0, 0, 1}, 2.0f, 0.002f, 0.008f);
        // The sign test mirrors the tube, so on both sides it runs from the outer end to the inner
        // one.
        mesh.addTube(busDarkMetal, 21, 10, true, true, {x + (x > 0 ? 0.1f : -0.1f), -0.24f, 0},
                     {x - (x > 0 ? 0.1f : -0.1f), -0.24f, 0}, 0.025f, 0.025f);
    }
}

}  // namespace korvale
