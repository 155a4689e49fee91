// Appended in one fixed order, mirrored pieces left (s = -1) before right, so that
// one finish always gives one list. The arches are appended inside the axle loop,
// after each side's damper.
#include "render/models/jeep_chassis_model.h"

#include <cmath>
#include <vector>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/jeep_arches.h"
#include "render/models/jeep_fixings.h"

namespace korvale {

using namespace detail;

namespace {

const uint32_t frameColor = packColor(66, 68, 60);
const uint32_t hardwareColor = packColor(115, 116, 103);
const uint32_t bodyColor = packColor(134, 125, 91);
const uint32_t trimColor = packColor(151, 141, 104);
const uint32_t rubberColor = packColor(31, 33, 30);
const uint32_t springColor = packColor(62, 65, 60);
const uint32_t mainLeafColor = packColor(93, 88, 73);

// Turns local y toward +z and local z toward -y by the angle whose cosine and
// sine are given; a turn about x.
Matrix turnAboutX(float c, float s)
{
    // m5 and m6 say where local y lands, m9 and m10 where local z lands. c and s must belong to
    // one angle, or the part is stretched as well as turned.
    Matrix m = MatrixIdentity();
    m.m5 = c;
    m.m6 = s;
    m.m9 = -s;
    m.m10 = c;
    return m;
}

// Borrows the caller's builder and keeps no other changing state, so the groups do not depend on
// each other; the order they are called in only sets the order of the list.
struct Chassis {
    MeshBuilder& b;
    // Used for every box that stays square to the axes. Only the pedals and the spring leaves pass
    // a turn of their own.
    const Matrix identity = MatrixIdentity();

    void bevelled(uint32_t color, int kind, Vector3 centre, Vector3 size, float bevel)
    {
        b.addBevelledBox(color, kind, centre, size, bevel, identity);
    }
    void box(uint32_t color, int kind, Vector3 centre, Vector3 size) { b.addBox(color, kind, centre, size, identity); }
    // With radiusEnd left out, addTube receives -1 rather than a copy of radius.
    void tube(uint32_t color, int kind, int segments, Vector3 start, Vector3 end, float radius, float radiusEnd = -1)
    {
        b.addTube(color, kind, segments, true, true, start, end, radius, radiusEnd);
    }

    // Each rail is a channel open toward the centreline: two flanges from x = 0.75 to 0.89 and a
    // web at their outer edge. The web spans y = 0.627 to 0.773, so it enters each flange (inner
    // faces at 0.628 and 0.772) by 1 mm and leaves no slit.
    void frameRails()
    {
        for (const float s : {-1.0f, 1.0f}) {
            bevelled(frameColor, 21, {s * 0.82f, 0.781f, 0}, {0.14f, 0.018f, 3.8f}, 0.006f);
            bevelled(frameColor, 21, {s * 0.82f, 0.619f, 0}, {0.14f, 0.018f, 3.8f}, 0.006f);
            bevelled(frameColor, 21, {s * 0.877f, 0.7f, 0}, {0.025f, 0.146f, 3.8f}, 0.005f);
            for (const float z : {-1.74f, -0.67f, 0.48f, 1.72f}) {
                bevelled(frameColor, 21, {s * 0.82f, 0.7f, z}, {0.13f, 0.15f, 0.14f}, 0.006f);
                addBoltHead(b, {s * 0.894f, 0.656f, z}, {s, 0, 0}, 0.014f, 0.015f, hardwareColor);
                addBoltHead(b, {s * 0.894f, 0.744f, z}, {s, 0, 0}, 0.014f, 0.015f, hardwareColor);
            }
        }
        // The cross members end at x = +-0.86, inside the channels and just short of the webs'
        // inner faces at 0.8645, so they do not show through the outside of the rails.
        for (const float z : {-1.75f, -0.65f, 0.5f, 1.7f}) {
            bevelled(frameColor, 21, {0, 0.7f, z}, {1.72f, 0.12f, 0.1f}, 0.008f);
        }
        // Each row holds x, z for three corners. The triangles lie at y = 0.79, the top of the
        // rails (0.781 + 0.009). Two corners sit on a rail's inner edge at x = 0.75; the third
        // points inward at the z of a cross member, -0.65 or 0.5.
        const float gussets[4][6] = {{-0.75f, -0.79f, -0.53f, -0.65f, -0.75f, -0.51f},
                                     {-0.75f, 0.36f, -0.53f, 0.5f, -0.75f, 0.64f},
                                     {0.75f, -0.79f, 0.53f, -0.65f, 0.75f, -0.51f},
                                     {0.75f, 0.36f, 0.53f, 0.5f, 0.75f, 0.64f}};
        for (const auto& g : gussets) {
            b.addTriangle(hardwareColor, 21, {g[0], 0.79f, g[1]}, {g[2], 0.79f, g[3]}, {g[4], 0.79f, g[5]});
        }
    }

    void floor()
    {
        bevelled(bodyColor, 20, {0, 0.81f, 0.16f}, {1.7f, 0.08f, 2.1f}, 0.025f);
        for (const float s : {-1.0f, 1.0f}) {
            for (int j = 0; j < 4; ++j) {
                // The ribs run outward from x = 0.23 (j = 0) to 0.635 (j = 3). Their undersides,
                // at 0.857 - 0.008 = 0.849, are sunk 1 mm into the floor, whose top is at 0.85, so
                // the two faces never share a plane.
                const float x = s * (0.23f + 0.135f * static_cast<float>(j));
                bevelled(trimColor, 20, {x, 0.857f, -0.36f}, {0.037f, 0.016f, 0.83f}, 0.007f);
            }
            bevelled(bodyColor, 20, {s * 0.82f, 0.882f, 0.15f}, {0.07f, 0.09f, 2.0f}, 0.014f);
            b.addSweptTube({{s * 0.854f, 0.925f, -0.78f}, {s * 0.854f, 0.925f, 0.93f}, {s * 0.81f, 0.925f, 1.08f}},
                           trimColor, 26, 8, 0.012f);
            const float blotchZ[4] = {-0.18f, -0.07f, 0.04f, 0.15f};
            for (int k = 0; k < 4; ++k) {
                // The first argument differs for all eight blotches: -5 to -2 on the left, 5 to 8
                // on the right. The height 0.927 is the top face of the sill box above (0.882 +
                // 0.045), so moving the sill means moving these too.
                b.addBlotch(5 * static_cast<int>(s) + k, {s * 0.82f, 0.927f, blotchZ[k]}, {1, 0, 0}, {0, 0, 1},
                            {0, 1, 0}, 0.019f, 0.035f);
            }
            // The mat's top, at 0.866, has to stay above the floor ribs it covers, which reach
            // 0.865.
            bevelled(rubberColor, 22, {s * 0.62f, 0.862f, -0.67f}, {0.29f, 0.008f, 0.25f}, 0.006f);
            for (int j = 0; j < 5; ++j) {
                // The offsets run from -0.09 to +0.09 about the mat's centre. They are not
                // multiplied by s, but being symmetric they give both mats the same look.
                box(packColor(45, 46, 40), 22, {s * 0.62f - 0.09f + 0.045f * static_cast<float>(j), 0.868f, -0.67f},
                    {0.012f, 0.005f, 0.23f});
            }
            for (const float z : {-0.77f, 0.23f, 0.99f}) {
                addHexStud(b, {s * 0.76f, 0.856f, z}, {0, 1, 0}, 0.012f, 0.008f, hardwareColor);
            }
            bevelled(bodyColor, 20, {s * 0.84f, 1.015f, 0.99f}, {0.023f, 0.26f, 0.45f}, 0.008f);
            // Follows the top edge of the panel just added: y = 1.015 + 0.13 = 1.145, z = 0.99 -+
            // 0.225. Panel and tube must be changed together.
            b.addSweptTube({{s * 0.84f, 1.145f, 0.765f}, {s * 0.84f, 1.145f, 1.215f}}, trimColor, 26, 8, 0.014f);
        }
        bevelled(bodyColor, 20, {0, 0.878f, -0.3f}, {0.25f, 0.06f, 1.08f}, 0.022f);
    }

    void dashboard()
    {
        bevelled(bodyColor, 20, {0, 1.1f, -0.38f}, {1.59f, 0.23f, 0.19f}, 0.024f);
        b.addSweptTube({{-0.77f, 1.211f, -0.287f}, {0.77f, 1.211f, -0.287f}}, trimColor, 26, 8, 0.014f);
        for (const float x : {-0.3f, 0.02f}) {
            b.addSweptTube({{x, 1.19f, -0.4f}, {x, 1.29f, -0.53f}, {x, 1.4f, -0.55f}}, hardwareColor, 21, 8, 0.018f);
            bevelled(hardwareColor, 21, {x, 1.2f, -0.4f}, {0.12f, 0.025f, 0.1f}, 0.006f);
        }
        const float fixings[6][2] = {{-0.7f, 1.03f}, {-0.7f, 1.18f}, {-0.03f, 1.03f},
                                     {-0.03f, 1.18f}, {0.69f, 1.03f}, {0.69f, 1.18f}};
        for (const auto& f : fixings) {
            addHexStud(b, {f[0], f[1], -0.28f}, {0, 0, 1}, 0.008f, 0.007f, hardwareColor);
        }
        tube(hardwareColor, 21, 12, {-0.57f, 1.076f, -0.28f}, {-0.57f, 1.076f, -0.245f}, 0.019f);
        // The key slot is a thin dark box placed in front of the barrel's end at z = -0.245, not a
        // hole cut into it.
        box(rubberColor, 22, {-0.57f, 1.076f, -0.243f}, {0.002f, 0.018f, 0.003f});
        for (const float x : {-0.03f, 0.09f, 0.2f}) {
            tube(hardwareColor, 21, 8, {x, 1.04f, -0.275f}, {x, 1.04f, -0.24f}, 0.009f);
            tube(rubberColor, 22, 12, {x, 1.04f, -0.24f}, {x, 1.04f, -0.22f}, 0.02f);
        }
        // A grab handle: the path leaves the dashboard at x = 0.47, comes 0.1 m toward the seats
        // and returns at x = 0.73. The points at z = -0.2 and -0.18 form the slanted corners.
        b.addSweptTube({{0.47f, 1.105f, -0.28f},
                        {0.47f, 1.105f, -0.2f},
                        {0.5f, 1.125f, -0.18f},
                        {0.7f, 1.125f, -0.18f},
                        {0.73f, 1.105f, -0.2f},
                        {0.73f, 1.105f, -0.28f}},
                       hardwareColor, 21, 10, 0.013f);
    }

    void controls()
    {
        // About 20 degrees (0.3429 / 0.93937 = tan 20). Local y leans toward +z, so the pads'
        // upper faces look up and back at the driver and their front edges are the higher ones.
        const Matrix pedalTurn = turnAboutX(0.93937f, 0.3429f);
        // Rows are x, pad width and ridge width; the last pedal is the narrow one.
        const float pedals[3][3] = {{-0.62f, 0.085f, 0.07f}, {-0.43f, 0.085f, 0.07f}, {-0.23f, 0.055f, 0.043f}};
        for (const auto& p : pedals) {
            const float x = p[0];
            tube(hardwareColor, 21, 8, {x, 0.87f, -0.47f}, {x, 0.98f, -0.6f}, 0.01f);
            b.addBevelledBox(rubberColor, 22, {x, 0.984f, -0.61f}, {p[1], 0.022f, 0.11f}, 0.008f, pedalTurn);
            for (const float z : {-0.637f, -0.61f, -0.583f}) {
                b.addBox(packColor(63, 63, 52), 22, {x, 0.998f, z}, {p[2], 0.004f, 0.005f}, pedalTurn);
            }
        }
        // Five shrinking slabs make the lever's boot. They rise in steps of 0.012 but are 0.014
        // thick, so each overlaps the next by 2 mm. The top one ends at 0.903 + 0.007 = 0.91,
        // which hides the lever's lower end at 0.9.
        for (int j = 0; j < 5; ++j) {
            const float fj = static_cast<float>(j);
            bevelled(rubberColor, 22, {0.02f, 0.855f + 0.012f * fj, 0.2f}, {0.14f - 0.018f * fj, 0.014f, 0.17f - 0.02f * fj},
                     0.008f);
        }
        b.addSweptTube({{0.02f, 0.9f, 0.2f}, {0.02f, 1.02f, 0.155f}, {0.02f, 1.12f, 0.08f}}, hardwareColor, 21, 10,
                       0.014f);
        b.addEllipsoid(rubberColor, 22, 16, 10, {0.02f, 1.135f, 0.08f}, {0.033f, 0.037f, 0.033f});
        for (const float x : {0.008f, 0.02f, 0.032f}) {
            box(trimColor, 20, {x, 1.171f, 0.08f}, {0.0015f, 0.001f, 0.018f});
        }
        // The crossbar completes the gate pattern of the three bars. It sits 0.5 mm higher than
        // they do, so the top faces do not coincide where they cross.
        box(trimColor, 20, {0.02f, 1.1715f, 0.08f}, {0.027f, 0.001f, 0.0015f});
    }

    // Each lamp is a stack of tubes along z. Rim, lens and guard bars each start 1 mm beyond the
    // end of the piece before (-1.989 to -1.99, -2.001 to -2.002, -2.006 to -2.007), which keeps
    // their end faces from falling in one plane.
    void lamps()
    {
        for (const float s : {-1.0f, 1.0f}) {
            const float x = s * 0.65f;
            tube(frameColor, 20, 32, {x, 1.02f, -1.82f}, {x, 1.02f, -1.925f}, 0.132f, 0.15f);
            tube(bodyColor, 20, 32, {x, 1.02f, -1.925f}, {x, 1.02f, -1.989f}, 0.15f);
            tube(hardwareColor, 21, 32, {x, 1.02f, -1.99f}, {x, 1.02f, -2.001f}, 0.143f);
            tube(packColor(231, 221, 172), 27, 32, {x, 1.02f, -2.002f}, {x, 1.02f, -2.006f}, 0.12f);
            for (int k = -3; k <= 3; ++k) {
                const float offset = 0.026f * static_cast<float>(k);
                // Half the chord of a circle of radius 0.112 at this offset, so the bars end on a
                // circle inside the 0.12 lens: 0.112 at k = 0, about 0.080 at k = 3 (offset
                // 0.078). The spacing must stay below 0.112 / 3, or the root's argument turns
                // negative and h is not a number.
                const float h = std::sqrt(0.112f * 0.112f - offset * offset);
                tube(packColor(177, 176, 146), 24, 4, {x + offset, 1.02f - h, -2.007f}, {x + offset, 1.02f + h, -2.007f},
                     0.0014f);
            }
            bevelled(frameColor, 21, {x, 0.855f, -1.84f}, {0.15f, 0.09f, 0.12f}, 0.008f);
            addBoltHead(b, {x - 0.13f, 1.02f, -2.002f}, {0, 0, -1}, 0.007f, 0.004f, hardwareColor);
            addBoltHead(b, {x + 0.13f, 1.02f, -2.002f}, {0, 0, -1}, 0.007f, 0.004f, hardwareColor);
        }
        // A second loop, so both headlamps come before any rear lamp in the list. Each lens starts
        // at z = 2.065, 1 mm beyond its housing's end at 2.064.
        for (const float s : {-1.0f, 1.0f}) {
            const float stop = s * 0.78f;
            tube(rubberColor, 21, 16, {stop, 0.82f, 1.99f}, {stop, 0.82f, 2.064f}, 0.085f);
            tube(packColor(177, 28, 23), 29, 16, {stop, 0.82f, 2.065f}, {stop, 0.82f, 2.072f}, 0.068f);
            const float reversing = s * 0.54f;
            tube(rubberColor, 21, 12, {reversing, 0.82f, 2.01f}, {reversing, 0.82f, 2.064f}, 0.057f);
            tube(packColor(218, 222, 203), 30, 12, {reversing, 0.82f, 2.065f}, {reversing, 0.82f, 2.072f}, 0.044f);
        }
    }

    // Four leaves, each eight boxes along the parabola of its line.
    void leafSpring(float s, float za)
    {
        for (int leaf = 0; leaf < 4; ++leaf) {
            const float fb = static_cast<float>(leaf);
            // The leaves shorten downward: 1.0, 0.84, 0.68 and 0.52.
            const float leafLength = 1.0f - 0.16f * fb;
            // t is the distance along z from the axle. The main leaf's ends (t = +-0.5) reach y =
            // 0.48 + 0.64 * 0.25 = 0.64, the height of the bushings in springFixings, so the curve
            // and those fixings must change together. Leaves are 0.012 apart and 0.01 thick,
            // leaving 2 mm between them.
            auto point = [&](float t) {
                return Vector3{s * 0.7f, 0.48f + 0.64f * t * t - 0.012f * fb, za + t};
            };
            const uint32_t color = leaf == 0 ? mainLeafColor : springColor;
            for (int j = 0; j < 8; ++j) {
                // j / 8 - 0.5 runs from -0.5 to 0.5, and one box's t1 is the next one's t0, so the
                // chords join end to end.
                const float t0 = (static_cast<float>(j) / 8.0f - 0.5f) * leafLength;
                const float t1 = (static_cast<float>(j + 1) / 8.0f - 0.5f) * leafLength;
                const Vector3 p0 = point(t0);
                const Vector3 p1 = point(t1);
                const Vector3 chord = sub(p1, p0);
                // The minus sign is needed because turnAboutX tips local z toward -y for a
                // positive angle. For the main leaf's first box the chord is dy = -0.07, dz =
                // 0.125, giving an angle of about +29 degrees; local z then points down and back
                // along the chord.
                const float angle = -std::atan2(chord.y, chord.z);
                // The box is centred on the chord's midpoint, and the extra 1 mm of length makes
                // neighbours overlap slightly.
                b.addBox(color, 21, scale(add(p0, p1), 0.5f), {0.065f, 0.01f, length(chord) + 0.001f},
                         turnAboutX(std::cos(angle), std::sin(angle)));
            }
        }
    }

    void springFixings(float s, float za)
    {
        const float x = s * 0.7f;
        // These are the z of the main leaf's two ends, whose length is 1.0.
        for (const float z : {za - 0.5f, za + 0.5f}) {
            bevelled(springColor, 21, {x, 0.665f, z}, {0.1f, 0.16f, 0.07f}, 0.008f);
            tube(packColor(94, 60, 39), 21, 12, {x - 0.06f, 0.64f, z}, {x + 0.06f, 0.64f, z}, 0.036f);
            addBoltHead(b, {x + 0.06f + 0.004f, 0.64f, z}, {1, 0, 0}, 0.019f, 0.016f, packColor(119, 117, 101));
        }
        bevelled(springColor, 21, {x, 0.449f, za}, {0.13f, 0.025f, 0.17f}, 0.006f);
        const float xa = x - 0.055f;
        const float xb = x + 0.055f;
        // Two U-bolts, one ahead of the axle tube and one behind. At 0.065 from the axle with a
        // radius of 0.009, their near side is 0.056 away, just outside the tube's 0.055. Each path
        // climbs one leg, crosses above the tube and comes down the other.
        for (const float z : {za - 0.065f, za + 0.065f}) {
            b.addSweptTube({{xa, 0.43f, z},
                            {xa, 0.59f, z},
                            {xa + 0.023f, 0.637f, z},
                            {xb - 0.023f, 0.637f, z},
                            {xb, 0.59f, z},
                            {xb, 0.43f, z}},
                           mainLeafColor, 21, 6, 0.009f);
            addBoltHead(b, {xa, 0.429f, z}, {0, -1, 0}, 0.013f, 0.012f, mainLeafColor);
            addBoltHead(b, {xb, 0.429f, z}, {0, -1, 0}, 0.013f, 0.012f, mainLeafColor);
        }
    }

    // The damper leans inward and toward -z as it rises. Only x is mirrored by s, so the front and
    // rear pairs lean the same way.
    void damper(float s, float za)
    {
        const Vector3 lower{s * 0.88f, 0.54f, za + 0.09f};
        const Vector3 upper{s * 0.72f, 0.83f, za - 0.12f};
        const Vector3 span = sub(upper, lower);
        // The body covers the first 66% of the span and the rod starts at 61%. With a span of
        // about 0.39 m they overlap by about 2 cm, so no gap opens between them.
        tube(bodyColor, 20, 12, lower, add(lower, scale(span, 0.66f)), 0.025f);
        tube(hardwareColor, 21, 10, add(lower, scale(span, 0.61f)), upper, 0.011f);
        for (const Vector3 eye : {lower, upper}) {
            tube(rubberColor, 22, 10, {eye.x - 0.032f, eye.y, eye.z}, {eye.x + 0.032f, eye.y, eye.z}, 0.025f);
        }
    }

    void axles(const Finish& finish)
    {
        for (const float za : {-1.35f, 1.35f}) {
            tube(frameColor, 21, 16, {-1.08f, 0.58f, za}, {1.08f, 0.58f, za}, 0.055f);
            b.addEllipsoid(frameColor, 21, 20, 12, {0, 0.58f, za}, {0.19f, 0.15f, 0.16f});
            tube(hardwareColor, 21, 20, {0, 0.58f, za + 0.115f}, {0, 0.58f, za + 0.155f}, 0.122f);
            // Eight studs 45 degrees apart on a circle of radius 0.104, inside the cover's 0.122;
            // k = 2, for example, sits straight above the centre at y = 0.684. They start at za +
            // 0.157, 2 mm past the cover's end.
            for (int k = 0; k < 8; ++k) {
                const float angle = static_cast<float>(k) * pi / 4.0f;
                addHexStud(b, {0.104f * std::cos(angle), 0.58f + 0.104f * std::sin(angle), za + 0.157f}, {0, 0, 1},
                           0.01f, 0.009f, hardwareColor);
            }
            addBoltHead(b, {0, 0.55f, za + 0.162f}, {0, 0, 1}, 0.018f, 0.01f, packColor(89, 88, 75));
            // The side stays an int for addJeepArch, and s is its float copy for mirroring. The
            // finish is passed to the arches and to nothing else.
            for (const int side : {-1, 1}) {
                const float s = static_cast<float>(side);
                leafSpring(s, za);
                springFixings(s, za);
                damper(s, za);
                addJeepArch(b, za, side, finish);
            }
        }
    }

    void driveline()
    {
        // The rod drops and moves forward between its ends to pass the front differential, which
        // reaches z = -1.35 - 0.16 = -1.51. At z = -1.55 with radius 0.018 the rod clears it by
        // about 2 cm.
        b.addSweptTube({{-0.95f, 0.58f, -1.47f}, {-0.84f, 0.54f, -1.55f}, {0.84f, 0.54f, -1.55f}, {0.95f, 0.58f, -1.47f}},
                       hardwareColor, 21, 10, 0.018f);
        for (const float x : {-0.93f, 0.93f}) {
            b.addEllipsoid(frameColor, 21, 12, 8, {x, 0.58f, -1.47f}, {0.035f, 0.027f, 0.035f});
        }
        // The front shaft climbs from 0.63 to 0.66 on its way back and the rear one descends from
        // 0.66 to 0.6, leaving a break between z = 0.48 and 0.57.
        tube(frameColor, 21, 12, {0, 0.63f, -1.24f}, {0, 0.66f, 0.48f}, 0.036f);
        tube(frameColor, 21, 12, {0, 0.66f, 0.57f}, {0, 0.6f, 1.2f}, 0.044f);
        for (const float z : {-1.2f, 0.48f, 0.59f, 1.17f}) {
            tube(hardwareColor, 21, 12, {0, 0.63f, z}, {0, 0.63f, z + 0.045f}, 0.065f);
        }
    }

    void rear()
    {
        bevelled(frameColor, 21, {0, 0.73f, 1.98f}, {1.96f, 0.12f, 0.12f}, 0.018f);
        for (const float s : {-1.0f, 1.0f}) {
            // Joins frame and bumper: the bracket spans z = 1.74 to 2.0, while the rails stop at
            // 1.9 and the bumper begins at 1.92.
            bevelled(frameColor, 21, {s * 0.75f, 0.7f, 1.87f}, {0.1f, 0.11f, 0.26f}, 0.008f);
            addBoltHead(b, {s * 0.75f, 0.73f, 2.044f}, {0, 0, 1}, 0.02f, 0.014f, hardwareColor);
        }
        bevelled(frameColor, 21, {0, 0.62f, 2.27f}, {0.16f, 0.12f, 0.6f}, 0.012f);
        bevelled(hardwareColor, 21, {0, 0.672f, 2.57f}, {0.16f, 0.018f, 0.15f}, 0.012f);
        // The neck ends at (0, 0.7, 2.6), the value of jeepHitchBallCentre written out by hand; if
        // the constant moves, this tube and the plate under the ball must follow.
        tube(hardwareColor, 21, 16, {0, 0.62f, 2.6f}, {0, 0.7f, 2.6f}, 0.035f);
        b.addEllipsoid(packColor(169, 172, 159), 21, 20, 12, jeepHitchBallCentre, {0.055f, 0.055f, 0.055f});
        addBoltHead(b, {0, 0.685f, 2.12f}, {0, 1, 0}, 0.021f, 0.014f, hardwareColor);
        addBoltHead(b, {0, 0.685f, 2.3f}, {0, 1, 0}, 0.021f, 0.014f, hardwareColor);
    }

    void mirrors()
    {
        for (const float s : {-1.0f, 1.0f}) {
            b.addSweptTube({{s * 0.85f, 1.09f, -0.46f}, {s * 0.9f, 1.19f, -0.46f}, {s * 1.02f, 1.39f, -0.43f}},
                           frameColor, 21, 10, 0.016f);
            bevelled(frameColor, 21, {s * 1.02f, 1.43f, -0.43f}, {0.17f, 0.11f, 0.04f}, 0.018f);
            // The glass sits on the housing's +z side, so it faces the driver. Being 0.026
            // narrower and 0.024 lower than the housing, it leaves a rim of about 13 mm around it.
            bevelled(packColor(151, 166, 157), 24, {s * 1.02f, 1.43f, -0.407f}, {0.144f, 0.086f, 0.005f}, 0.012f);
            addBoltHead(b, {s * 0.85f, 1.1f, -0.43f}, {0, 0, 1}, 0.014f, 0.012f, hardwareColor);
        }
    }
};

}  // namespace

void buildJeepChassisModel(MeshBuilder& builder, Finish finish)
{
    // The plain chassis is 20,194 triangles; holed arches add a few thousand.
    builder.reserveRoom(21000 * 3);
    // Holds a reference to the builder, so every piece goes straight into the caller's list.
    // Reordering the calls below changes that list even though the shape stays the same.
    Chassis chassis{builder};
    chassis.frameRails();
    chassis.floor();
    chassis.dashboard();
    chassis.controls();
    chassis.lamps();
    chassis.axles(finish);
    chassis.driveline();
    chassis.rear();
    chassis.mirrors();
}

}  // namespace korvale
