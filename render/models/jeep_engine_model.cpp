// Pieces are appended in one fixed order, front to back within each group; the
// grime pass runs last over this call's vertices only, so it never touches what
// the caller appended before or adds after (the fuel inlet).
#include "render/models/jeep_engine_model.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/jeep_fixings.h"

namespace korvale {

using namespace detail;

namespace {

// The grime pass finds its vertices by this exact colour, and jeepEngineGrimeColor repeats the
// three numbers as floats. Change both places together, or clean metal above the grime line will
// no longer match.
const uint32_t blockColor = packColor(104, 107, 98);
const uint32_t darkColor = packColor(55, 60, 55);
const uint32_t brightColor = packColor(132, 134, 121);
const uint32_t paintColor = packColor(118, 118, 89);
const uint32_t rubberColor = packColor(31, 33, 30);
const uint32_t exhaustColor = packColor(97, 66, 43);

// Borrows the caller's builder. The groups share no other changing state, so their order only
// decides the order of the vertices.
struct Engine {
    MeshBuilder& b;
    const Matrix identity = MatrixIdentity();

    void bevelled(uint32_t color, int kind, Vector3 centre, Vector3 size, float bevel)
    {
        b.addBevelledBox(color, kind, centre, size, bevel, identity);
    }
    void tube(uint32_t color, int kind, int sides, Vector3 start, Vector3 end, float r0, float r1 = -1)
    {
        b.addTube(color, kind, sides, true, true, start, end, r0, r1);
    }
    // A tube `length` long centred on `centre` along the direction of `along`.
    void clamp(Vector3 centre, Vector3 along)
    {
        // Half the clamp's length: 5 mm each way gives 1 cm. Only the direction of along counts,
        // so callers can pass plain differences of points.
        const Vector3 half = scale(normalizedOrZero(along), 0.005f);
        tube(brightColor, 21, 10, sub(centre, half), add(centre, half), 0.03f);
    }

    void blockAndHead()
    {
        bevelled(blockColor, 21, {0, 0.987f, 1.37f}, {0.68f, 0.315f, 0.68f}, 0.055f);
        bevelled(darkColor, 21, {0, 0.815f, 1.37f}, {0.56f, 0.055f, 0.6f}, 0.02f);
        b.addBox(darkColor, 21, {0, 0.975f, 1.018f}, {0.49f, 0.185f, 0.016f}, identity);
        bevelled(darkColor, 21, {0, 1.176f, 1.36f}, {0.655f, 0.245f, 0.585f}, 0.03f);
        // Seven cooling fins, 0.013 thick at a pitch of 0.037, which leaves gaps of 0.024. The
        // undersides run from 1.0545 to 1.2765, within the height of the head box, and the fins
        // stand out about 5 cm around it. The top one is bright, so the grime pass skips it.
        for (int k = 0; k < 7; ++k) {
            const float bottom = 1.0545f + 0.037f * static_cast<float>(k);
            b.addChamferedSlab(k == 6 ? brightColor : blockColor, 21, {0, bottom + 0.0065f, 1.36f},
                               {0.75f, 0.013f, 0.685f}, 0.045f);
        }
        bevelled(paintColor, 20, {0, 1.354f, 1.34f}, {0.545f, 0.139f, 0.635f}, 0.04f);
        for (const float x : {-0.17f, 0.0f, 0.17f}) {
            bevelled(brightColor, 21, {x, 1.424f, 1.34f}, {0.02f, 0.01f, 0.43f}, 0.004f);
        }
        const float coverBolts[4][2] = {{-0.22f, 1.105f}, {-0.22f, 1.565f}, {0.22f, 1.105f}, {0.22f, 1.565f}};
        for (const auto& p : coverBolts) {
            // The washer starts at 1.4236, 0.1 mm above the valve cover's top (1.354 + 0.0695 =
            // 1.4235), so the faces do not coincide. Raising the cover means raising these discs
            // and their bolts.
            tube(packColor(103, 85, 62), 25, 10, {p[0], 1.4236f, p[1]}, {p[0], 1.4243f, p[1]}, 0.019f);
            addBoltHead(b, {p[0], 1.4245f, p[1]}, {0, 1, 0}, 0.01f, 0.01f, brightColor);
        }
        const float frontBolts[4][2] = {{-0.225f, 0.875f}, {-0.225f, 1.067f}, {0.225f, 0.875f}, {0.225f, 1.067f}};
        for (const auto& p : frontBolts) {
            addBoltHead(b, {p[0], p[1], 1.006f}, {0, 0, -1}, 0.011f, 0.011f, brightColor);
        }
        const float feet[4][2] = {{-0.354f, 1.14f}, {-0.354f, 1.57f}, {0.354f, 1.14f}, {0.354f, 1.57f}};
        for (const auto& p : feet) {
            bevelled(darkColor, 21, {p[0], 0.85f, p[1]}, {0.095f, 0.05f, 0.12f}, 0.012f);
            // copysign gives the bolt its foot's side: a foot at x = -0.354 gets its bolt at
            // -0.375, one at 0.354 gets it at 0.375.
            addBoltHead(b, {std::copysign(0.375f, p[0]), 0.877f, p[1]}, {0, 1, 0}, 0.013f, 0.014f, brightColor);
        }
    }

    void topFittings()
    {
        // The stem starts below the cover's top at 1.4235, so it looks planted in it. It is block
        // grey, but at this height the grime pass returns the same colour.
        tube(blockColor, 21, 16, {0, 1.394f, 1.36f}, {0, 1.437f, 1.36f}, 0.066f);
        tube(darkColor, 21, 24, {0, 1.437f, 1.36f}, {0, 1.46f, 1.36f}, 0.175f);
        tube(brightColor, 21, 24, {0, 1.46f, 1.36f}, {0, 1.47f, 1.36f}, 0.184f, 0.173f);
        addBoltHead(b, {0, 1.47f, 1.36f}, {0, 1, 0}, 0.011f, 0.008f, brightColor);

        tube(blockColor, 21, 14, {-0.335f, 1.17f, 1.18f}, {-0.335f, 1.263f, 1.18f}, 0.049f);
        tube(packColor(61, 48, 36), 23, 14, {-0.335f, 1.255f, 1.18f}, {-0.335f, 1.285f, 1.18f}, 0.053f, 0.045f);
        // One lead per cylinder. The starts are spread over the distributor cap, x = -0.353 to
        // -0.317 around its centre at -0.335, while the far ends are 0.145 apart along the engine,
        // z = 1.12 to 1.555.
        for (int k = 0; k < 4; ++k) {
            const float z = 1.12f + 0.145f * static_cast<float>(k);
            b.addSweptTube({{-0.353f + 0.012f * static_cast<float>(k), 1.287f, 1.18f},
                            {-0.31f, 1.337f, 1.19f},
                            {-0.255f, 1.345f, z},
                            {-0.257f, 1.303f, z}},
                           rubberColor, 22, 6, 0.005f);
            tube(packColor(166, 161, 134), 21, 8, {-0.272f, 1.303f, z}, {-0.246f, 1.303f, z}, 0.011f);
        }

        const Vector3 p1{-0.25f, 1.24f, 1.47f};
        const Vector3 p2{-0.405f, 1.22f, 1.53f};
        const Vector3 p3{-0.45f, 1.11f, 1.61f};
        const Vector3 p4{-0.41f, 1.0f, 1.59f};
        b.addSweptTube({p1, p2, p3, p4}, rubberColor, 22, 10, 0.027f);
        // The hose bends at p2, so the clamp takes the direction from p1 to p3 as the tangent
        // there. The second clamp sits 70% of the way along the last straight piece and uses that
        // piece's own direction. Both follow if the points are moved.
        clamp(p2, sub(p3, p1));
        clamp(add(p3, scale(sub(p4, p3), 0.7f)), sub(p4, p3));
    }

    void beltDrive()
    {
        tube(darkColor, 21, 24, {0, 0.991f, 1.706f}, {0, 0.991f, 1.759f}, 0.105f);
        tube(brightColor, 21, 24, {0, 0.991f, 1.759f}, {0, 0.991f, 1.768f}, 0.116f);
        addBoltHead(b, {0, 0.991f, 1.768f}, {0, 0, 1}, 0.02f, 0.016f, brightColor);

        tube(blockColor, 21, 16, {0.29f, 1.18f, 1.53f}, {0.29f, 1.18f, 1.71f}, 0.083f, 0.075f);
        tube(darkColor, 21, 20, {0.29f, 1.18f, 1.71f}, {0.29f, 1.18f, 1.758f}, 0.057f);
        tube(brightColor, 21, 20, {0.29f, 1.18f, 1.758f}, {0.29f, 1.18f, 1.768f}, 0.065f);
        addBoltHead(b, {0.29f, 1.18f, 1.768f}, {0, 0, 1}, 0.013f, 0.013f, brightColor);
        // Eight ribs along the alternator's tapering housing. Their centres lie just inside its
        // surface and close in from 0.077 to 0.072 with the taper, so the ribs stand only 1 to 2
        // mm proud.
        for (int k = 0; k < 8; ++k) {
            const float angle = static_cast<float>(k) * (pi / 4.0f);
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            tube(brightColor, 21, 5, {0.29f + 0.077f * c, 1.18f + 0.077f * s, 1.555f},
                 {0.29f + 0.072f * c, 1.18f + 0.072f * s, 1.68f}, 0.006f);
        }
        b.addSweptTube({{0.18f, 1.03f, 1.695f}, {0.25f, 1.06f, 1.704f}, {0.29f, 1.18f, 1.704f}}, paintColor, 21, 8,
                       0.016f);

        // The belt's last crank point meets its start point, so the sweep drops the
        // closing repeat and joins the loop on itself.
        std::vector<Vector3> belt;
        // One start point, 11 on the alternator, 15 on the crank and the closing repeat: 28.
        belt.reserve(28);
        const Vector3 start{-0.048327f, 1.096454f, 1.754f};
        belt.push_back(start);
        for (int k = 0; k <= 10; ++k) {
            // Ten steps take the angle from 2.0005 down to -0.8453, where the crank arc begins. As
            // both arcs share their end angles, the straight runs between them are tangent to both
            // pulleys. The two sweeps, 2.8458 and 3.4373, add up to a full turn, so a change to
            // either pulley's position or radius needs new angles and a new start point.
            const float angle = 2.0005102f - static_cast<float>(k) * 0.28458476f;
            belt.push_back({0.29f + 0.065f * std::cos(angle), 1.18f + 0.065f * std::sin(angle), 1.754f});
        }
        for (int k = 0; k <= 14; ++k) {
            const float angle = -0.8453375f - static_cast<float>(k) * 3.4373379f / 14.0f;
            belt.push_back({0.116f * std::cos(angle), 0.991f + 0.116f * std::sin(angle), 1.754f});
        }
        belt.push_back(start);
        b.addSweptTube(belt, rubberColor, 22, 5, 0.007f);
    }

    void exhaust()
    {
        // The two branches start at different z but share their last two points, so they merge
        // into one. The wider pipe that follows starts exactly where they end.
        for (const float z0 : {1.2f, 1.5f}) {
            b.addSweptTube(
                {{0.31f, 1.15f, z0}, {0.39f, 1.12f, z0 + 0.04f}, {0.43f, 1.04f, 1.5f}, {0.52f, 0.975f, 1.6f}},
                exhaustColor, 25, 10, 0.026f);
        }
        b.addSweptTube({{0.52f, 0.975f, 1.6f}, {0.58f, 0.95f, 1.65f}, {0.6f, 0.95f, 1.7f}}, exhaustColor, 25, 12,
                       0.038f);
        tube(packColor(93, 94, 80), 21, 18, {0.6f, 0.95f, 1.69f}, {0.6f, 0.95f, 1.87f}, 0.069f, 0.065f);
        // The bands have a radius of 0.074, above the muffler's largest 0.069, so they show all
        // the way round.
        tube(darkColor, 21, 18, {0.6f, 0.95f, 1.704f}, {0.6f, 0.95f, 1.716f}, 0.074f);
        tube(darkColor, 21, 18, {0.6f, 0.95f, 1.844f}, {0.6f, 0.95f, 1.856f}, 0.074f);
        b.addSweptTube({{0.6f, 0.95f, 1.86f}, {0.62f, 0.95f, 1.92f}, {0.62f, 0.98f, 1.97f}, {0.62f, 1.085f, 1.99f}},
                       exhaustColor, 25, 12, 0.043f);
        pipeEnd();
        b.addSweptTube({{0.3f, 1.05f, 1.67f}, {0.43f, 1.05f, 1.7f}, {0.55f, 0.99f, 1.74f}, {0.6f, 0.99f, 1.74f}},
                       brightColor, 21, 8, 0.011f);
    }

    // An open tube end: outer and inner walls joined by the top and bottom rims.
    void pipeEnd()
    {
        const Vector3 bottom{0.62f, 1.082f, 1.989f};
        const Vector3 top{0.62f, 1.135f, 2.002f};
        // u and v are unit vectors square to the pipe's axis. The axis, top - bottom = (0, 0.053,
        // 0.013), has unit form (0, 0.9712, 0.2382), and its dot product with u is zero. If either
        // centre moves off this line, u must be worked out again or the rings will tilt.
        const Vector3 u{0, 0.23822391f, -0.9712103f};
        const Vector3 v{-1, 0, 0};
        const uint32_t outerColor = packColor(89, 83, 68);
        const uint32_t innerColor = packColor(36, 36, 32);
        auto ring = [&](Vector3 centre, float radius, int k) {
            const float a = static_cast<float>(k) * twoPi / 16.0f;
            return add(centre, scale(add(scale(u, std::cos(a)), scale(v, std::sin(a))), radius));
        };
        // At k = 15 the next corner is at a full turn, which lands back on the first one within
        // rounding, so the ring closes.
        for (int k = 0; k < 16; ++k) {
            const Vector3 ob0 = ring(bottom, 0.047f, k), ob1 = ring(bottom, 0.047f, k + 1);
            const Vector3 ot0 = ring(top, 0.047f, k), ot1 = ring(top, 0.047f, k + 1);
            const Vector3 ib0 = ring(bottom, 0.035f, k), ib1 = ring(bottom, 0.035f, k + 1);
            const Vector3 it0 = ring(top, 0.035f, k), it1 = ring(top, 0.035f, k + 1);
            b.addQuad(outerColor, 21, ob0, ob1, ot1, ot0);
            // The corners run the other way round from the outer wall's, so this face looks into
            // the bore instead of out.
            b.addQuad(innerColor, 21, ib0, it0, it1, ib1);
            b.addQuad(outerColor, 21, ot0, ot1, it1, it0);
            b.addQuad(outerColor, 21, ob0, ib0, ib1, ob1);
        }
    }

    void battery()
    {
        bevelled(darkColor, 21, {-0.59f, 0.813f, 1.38f}, {0.31f, 0.032f, 0.49f}, 0.012f);
        bevelled(packColor(48, 58, 48), 23, {-0.59f, 0.975f, 1.38f}, {0.295f, 0.294f, 0.46f}, 0.018f);
        bevelled(rubberColor, 22, {-0.59f, 1.132f, 1.38f}, {0.307f, 0.037f, 0.47f}, 0.012f);
        for (const float z : {1.24f, 1.52f}) {
            tube(brightColor, 21, 10, {-0.59f, 1.15f, z}, {-0.59f, 1.175f, z}, 0.02f);
            // Of the two posts only z = 1.24 is below 1.3, so that one gets the red clamp, and the
            // reddish cable below starts from it. The dark cable starts from the other.
            tube(z < 1.3f ? packColor(107, 48, 35) : rubberColor, 22, 10, {-0.59f, 1.171f, z}, {-0.59f, 1.183f, z},
                 0.027f);
        }
        b.addSweptTube({{-0.59f, 1.183f, 1.24f}, {-0.5f, 1.21f, 1.23f}, {-0.41f, 1.12f, 1.15f}, {-0.34f, 1.02f, 1.12f}},
                       packColor(103, 44, 33), 22, 7, 0.009f);
        b.addSweptTube({{-0.59f, 1.183f, 1.52f}, {-0.53f, 1.18f, 1.58f}, {-0.4f, 1.05f, 1.62f}, {-0.35f, 0.88f, 1.57f}},
                       rubberColor, 22, 7, 0.009f);
        for (const float x : {-0.725f, -0.455f}) {
            tube(brightColor, 21, 6, {x, 0.835f, 1.38f}, {x, 1.16f, 1.38f}, 0.006f);
        }
        bevelled(brightColor, 21, {-0.59f, 1.158f, 1.38f}, {0.29f, 0.015f, 0.029f}, 0.004f);
    }
};

}  // namespace

uint32_t jeepEngineGrimeColor(float y)
{
    // Full grime is reached at y = 1.07 - 0.32 * 0.22, just under 1.0; anything lower gets the
    // same shade. At y = 1.026, d is 0.2 and the colour is (92, 93, 84). The smallest factor is 1
    // - 0.7 * 0.32 = 0.776, so the values stay within a byte.
    const float d = std::min(std::max((1.07f - y) / 0.22f, 0.0f), 0.32f);
    const auto channel = [d](float value, float weight) {
        return static_cast<uint8_t>(std::floor(value * (1.0f - weight * d)));
    };
    return packColor(channel(104.0f, 0.55f), channel(107.0f, 0.65f), channel(98.0f, 0.7f));
}

void buildJeepEngineMesh(MeshBuilder& builder)
{
    // Must be read before anything is appended, because the grime pass below starts from here.
    const std::size_t first = builder.vertices.size();
    builder.reserveRoom(4924 * 3);
    Engine engine{builder};
    engine.blockAndHead();
    engine.topFittings();
    engine.beltDrive();
    engine.exhaust();
    engine.battery();
    for (std::size_t i = first; i < builder.vertices.size(); ++i) {
        MeshVertex& v = builder.vertices[i];
        // Both tests are needed, since other metal parts share the kind. Each vertex takes the
        // shade of its own height, so a face that crosses the grime line darkens toward its lower
        // corners.
        if (v.materialKind == materialValue(MaterialKind::BareMetal) && v.color == blockColor) {
            v.color = jeepEngineGrimeColor(v.position.y);
        }
    }
}

}  // namespace korvale
