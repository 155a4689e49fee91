// Every piece is laid out about the hub in one fixed order: tyre, tread, rim,
// then the -x face and the +x face with the same pieces mirrored in x. Angles
// around the axle run from +y toward +z and step in single precision.
#include "render/models/jeep_wheel_model.h"

#include <cmath>
#include <vector>

#include "render/mesh/mesh_math.h"
#include "render/mesh/wheel_lathe.h"
#include "render/models/jeep_wheel_profiles.h"

namespace korvale {

using namespace detail;

namespace {

const uint32_t discColor = packColor(125, 124, 109);
const uint32_t shadedRingColor = packColor(112, 111, 96);
const uint32_t rustSpotColor = packColor(111, 91, 66);
const uint32_t holeWallColor = packColor(68, 70, 65);
const uint32_t nutColor = packColor(146, 145, 131);
const uint32_t hubEndColor = packColor(82, 85, 77);
const uint32_t beadColor = packColor(38, 40, 36);
const uint32_t lugTopColor = packColor(36, 37, 33);

// The disc's dish: axial offset of the face at each ring radius.
struct DiscRing {
    float radius;
    float axial;
};
// Consecutive rings bound the disc's bands. The band from ringA1 to ringC0 is the one the holes
// are cut from, so its two radii also place the hole walls.
constexpr DiscRing ringA0{0.092f, 0.135f};
constexpr DiscRing ringA1{0.151f, 0.14293f};
constexpr DiscRing ringC0{0.232f, 0.15553f};
constexpr DiscRing ringC1{0.269f, 0.16129f};
constexpr DiscRing ringD1{0.283f, 0.163f};

// A quad turned, if needed, so that its face normal points along `towards`.
void orientedQuad(MeshBuilder& b, uint32_t color, int kind, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3,
                  Vector3 towards)
{
    // Reversing the order from p0 flips the normal without changing the shape. Callers can thus
    // list corners the same way for both faces, although mirroring in x reverses their winding. A
    // dot product of exactly zero keeps the given order.
    if (dot(faceNormal(p0, p1, p2), towards) < 0) {
        b.addQuad(color, kind, p0, p3, p2, p1);
    } else {
        b.addQuad(color, kind, p0, p1, p2, p3);
    }
}

struct Wheel {
    // Held by reference, so the builder must outlive this object; the pieces are appended to it
    // directly.
    MeshBuilder& b;
    Vector3 hub;

    // The point at radius r and axial offset a, at the angle with cosine c, sine s.
    Vector3 at(float axial, float r, float c, float s) const { return {hub.x + axial, hub.y + r * c, hub.z + r * s}; }

    void lug(int i, float axial, float e, float psi, float halfLength, float baseRadius, float topRadius)
    {
        // e shifts the lug by a fraction of the pitch, which is 360 / 28 = 12.86 degrees. With i =
        // 0 and e = 0.42 the lug sits at 5.4 degrees.
        const float theta = (static_cast<float>(i) + e) * twoPi / 28.0f;
        const Vector3 radial{0, std::cos(theta), std::sin(theta)};
        const Vector3 around{0, -std::sin(theta), std::cos(theta)};
        const Vector3 x{1, 0, 0};
        // psi turns the lug within the plane touching the tyre: at 0 its length lies along the
        // axle, and a positive psi swings it toward growing theta.
        const Vector3 first = add(scale(x, std::cos(psi)), scale(around, std::sin(psi)));
        const Vector3 second = add(scale(x, -std::sin(psi)), scale(around, std::cos(psi)));
        const Vector3 axis = add(hub, scale(x, axial));
        auto rectangle = [&](float radius, float h1, float h2, Vector3* q) {
            const Vector3 centre = add(axis, scale(radial, radius));
            // Corners (-,-), (-,+), (+,+), (+,-): first x second points inward, so
            // this order faces outward.
            const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
            for (int k = 0; k < 4; ++k) {
                q[k] = add(centre, add(scale(first, signs[k][0] * h1), scale(second, signs[k][1] * h2)));
            }
        };
        Vector3 base[4];
        Vector3 top[4];
        rectangle(baseRadius, halfLength, 0.043f, base);
        // The top is 0.004 smaller on every side than the base, so the four walls slope inward as
        // they rise.
        rectangle(topRadius, halfLength - 0.004f, 0.039f, top);
        b.addQuad(lugTopColor, 22, top[0], top[1], top[2], top[3]);
        // The walls join matching corners of base and top, with n wrapping 3 back to 0. No quad
        // closes the underside.
        for (int k = 0; k < 4; ++k) {
            const int n = (k + 1) % 4;
            b.addQuad(jeepTyreColor, 22, base[k], base[n], top[n], top[k]);
        }
    }

    void tread()
    {
        for (int i = 0; i < 28; ++i) {
            // The outer rows lean in opposite directions to make the chevron. The middle row is
            // set 0.42 of a pitch on, between its neighbours, and its tops stand higher, at 0.584
            // against 0.578.
            lug(i, -0.112f, 0.0f, -0.28f, 0.047f, 0.559f, 0.578f);
            lug(i, 0.0f, 0.42f, 0.28f, 0.043f, 0.568f, 0.584f);
            lug(i, 0.112f, 0.0f, 0.28f, 0.047f, 0.559f, 0.578f);
        }
    }

    // One dished ring quad between two disc rings over step j, facing side s.
    void ringQuad(uint32_t color, float s, DiscRing inner, DiscRing outer, float c0, float s0, float c1, float s1)
    {
        const Vector3 innerStart = at(s * inner.axial, inner.radius, c0, s0);
        const Vector3 outerStart = at(s * outer.axial, outer.radius, c0, s0);
        const Vector3 innerEnd = at(s * inner.axial, inner.radius, c1, s1);
        const Vector3 outerEnd = at(s * outer.axial, outer.radius, c1, s1);
        // Mirroring in x reverses the winding, so the -x face lists its corners the other way
        // round to keep its normal pointing away from the wheel.
        if (s < 0) {
            b.addQuad(color, 21, innerEnd, outerEnd, outerStart, innerStart);
        } else {
            b.addQuad(color, 21, innerStart, outerStart, outerEnd, innerEnd);
        }
    }

    // The radial wall closing a hole at the angle (c, sn); the hole lies toward `towards`.
    void endWall(float s, float c, float sn, Vector3 towards)
    {
        // The two literal offsets are ringC0.axial and ringA1.axial less 0.016, the depth of the
        // hole. They must change together with the rings, here and in disc.
        orientedQuad(b, holeWallColor, 21, at(s * ringA1.axial, ringA1.radius, c, sn),
                     at(s * ringC0.axial, ringC0.radius, c, sn), at(s * 0.13953f, ringC0.radius, c, sn),
                     at(s * 0.12693f, ringA1.radius, c, sn), towards);
    }

    void disc(float s)
    {
        for (int j = 0; j < 48; ++j) {
            const float a0 = static_cast<float>(j) * twoPi / 48.0f;
            const float a1 = static_cast<float>(j + 1) * twoPi / 48.0f;
            const float c0 = std::cos(a0), s0 = std::sin(a0);
            const float c1 = std::cos(a1), s1 = std::sin(a1);
            // The 48 steps of 7.5 degrees form six groups of eight. Steps 2 to 5 of a group are
            // open, so the first hole runs from 15 to 45 degrees.
            const int m = j % 8;
            ringQuad(m == 3 || m == 4 ? shadedRingColor : discColor, s, ringA0, ringA1, c0, s0, c1, s1);
            ringQuad(discColor, s, ringC0, ringC1, c0, s0, c1, s1);
            const bool rust = j == 3 || j == 16 || j == 28 || j == 42;
            ringQuad(rust ? rustSpotColor : discColor, s, ringC1, ringD1, c0, s0, c1, s1);
            if (m >= 2 && m <= 5) {
                // The mid-step direction is perpendicular to the flat wall segment, which makes it
                // a reliable guide for choosing the winding.
                const float cm = std::cos(0.5f * (a0 + a1));
                const float sm = std::sin(0.5f * (a0 + a1));
                const Vector3 outward{0, cm, sm};
                // This inner wall faces away from the axle and the next one toward it, so both are
                // seen from within the hole.
                orientedQuad(b, holeWallColor, 21, at(s * ringA1.axial, ringA1.radius, c0, s0),
                             at(s * ringA1.axial, ringA1.radius, c1, s1), at(s * 0.12693f, ringA1.radius, c1, s1),
                             at(s * 0.12693f, ringA1.radius, c0, s0), outward);
                orientedQuad(b, holeWallColor, 21, at(s * ringC0.axial, ringC0.radius, c0, s0),
                             at(s * ringC0.axial, ringC0.radius, c1, s1), at(s * 0.13953f, ringC0.radius, c1, s1),
                             at(s * 0.13953f, ringC0.radius, c0, s0), negate(outward));
                if (m == 2) {
                    // The wall at the hole's start faces growing angles.
                    endWall(s, c0, s0, {0, -s0, c0});
                }
            } else {
                ringQuad(discColor, s, ringA1, ringC0, c0, s0, c1, s1);
                if (m == 6) {
                    // Step 6 begins where the hole ended, so its start angle places the closing
                    // wall, which faces back toward smaller angles.
                    endWall(s, c0, s0, {0, s0, -c0});
                }
            }
        }
    }

    void tube(uint32_t color, int kind, int sides, float axialStart, float axialEnd, float r0, float r1)
    {
        // At radius 0 the cosine and sine have no effect, so both ends lie on the axle.
        b.addTube(color, kind, sides, true, true, at(axialStart, 0, 1, 0), at(axialEnd, 0, 1, 0), r0, r1);
    }

    void face(float s)
    {
        disc(s);
        // Three tubes stack outward, each starting where the last one ends: 0.126 to 0.199, 0.225
        // and 0.241. The first, 0.091 in radius, fills the disc's open centre of 0.092.
        tube(holeWallColor, 21, 20, s * 0.126f, s * 0.199f, 0.091f, 0.085f);
        tube(nutColor, 21, 12, s * 0.199f, s * 0.225f, 0.07f, 0.063f);
        tube(hubEndColor, 21, 12, s * 0.225f, s * 0.241f, 0.053f, 0.046f);
        for (int k = 0; k < 6; ++k) {
            // The half step puts the nuts at 30, 90, 150 degrees and so on, in line with the
            // middles of the holes and the shaded ring steps.
            const float angle = (static_cast<float>(k) + 0.5f) * (pi / 3.0f);
            const float c = std::cos(angle);
            const float sn = std::sin(angle);
            const Vector3 base = at(s * 0.143f, 0.111f, c, sn);
            const Vector3 washerTop = at(s * (0.143f + 0.00264f), 0.111f, c, sn);
            const Vector3 nutTop = at(s * (0.143f + 0.024f), 0.111f, c, sn);
            b.addTube(nutColor, 21, 12, true, true, base, washerTop, 0.0162f, 0.0162f);
            b.addTube(nutColor, 21, 6, true, true, washerTop, nutTop, 0.012f, 0.01128f);
        }
        std::vector<Vector3> bead;
        bead.reserve(33);
        // The inclusive bound adds a 33rd point at a full turn, which brings the ring back to its
        // start.
        for (int k = 0; k <= 32; ++k) {
            const float angle = static_cast<float>(k) * pi / 16.0f;
            bead.push_back(at(s * 0.211f, 0.486f, std::cos(angle), std::sin(angle)));
        }
        b.addSweptTube(bead, beadColor, 22, 3, 0.0023f);
        // Only y and z are read from this point; x is set per face. The stem sits 0.259 from the
        // axle at about 35.5 degrees, the same on both faces.
        const Vector3 valve{0, hub.y + 0.2107945f, hub.z + 0.150488f};
        b.addTube(jeepTyreColor, 22, 6, true, true, {hub.x + s * 0.166f, valve.y, valve.z},
                  {hub.x + s * 0.195f, valve.y, valve.z}, 0.006f, 0.006f);
    }
};

}  // namespace

void buildJeepWheelMesh(MeshBuilder& builder, Vector3 hub)
{
    // Three vertices per triangle; the figure has to follow any change in the number of pieces.
    builder.reserveRoom(5320 * 3);
    addWheelLathe(builder, jeepTyreProfile(), jeepTyreColor, kindValue(MaterialKind::BlackRubber), hub);
    Wheel wheel{builder, hub};
    wheel.tread();
    addWheelLathe(builder, jeepRimProfile(), jeepRimColor, kindValue(MaterialKind::BareMetal), hub);
    wheel.face(-1.0f);
    wheel.face(1.0f);
}

}  // namespace korvale
