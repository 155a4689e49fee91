/*
 * Assembles the fixed body of the roadster by appending boxes, tubes and formula-driven grids to
 * one mesh. addRoadsterBodyTub runs the helpers one after another; they share nothing but that
 * mesh, and their pieces fit because they use the same profile formulas and matching constants.
 * Profile heights are measured from the ground and become tub coordinates by subtracting 0.4,
 * whereas literal box and tube positions are already in tub coordinates. Thin panels are made of
 * two grids wound in opposite directions a few millimetres apart.
 */
#include "render/models/roadster_body_tub.h"

#include <cmath>

#include "render/mesh/mesh_math.h"
#include "render/models/roadster_body.h"

// Surfaces that meet along a line evaluate that line's formula exactly: the scuttle
// top sits 0.018 above the dash bulkhead's top edge, the rear bulkhead's top edge
// 0.012 below the rear deck's front edge. Painted and trimmed faces wind
// counter-clockwise seen from the cockpit or from outside; undersides and backs
// the other way.

namespace korvale {

namespace {

constexpr float tubDrop = 0.4f;  // body height minus tub y

// The crown adds 0.025 on the centreline and fades to nothing at x = -0.533 and 0.533, the side
// edges of the deck.
float rearDeckHeight(float x, float z)
{
    const float r = x / 0.533f;
    return roadsterDeckFall(z) + 0.025f * (1.0f - r * r);
}

// Runs from 0 to 1 with no slope at either end, so the scuttle leaves its front edge and reaches
// the cowl without a crease.
float smoothStep(float u)
{
    return (3.0f - 2.0f * u) * u * u;
}

// u = 0 is the front edge and u = 1 the cowl. On the centreline the height goes from 0.74 through
// 0.7825 at u = 0.5 to 0.825.
float scuttleHeight(float x, float u)
{
    const float front = roadsterScuttleLine(x);
    return front + (roadsterCowlLine(x) - front) * smoothStep(u);
}

float gridStep(int i, int n)
{
    // Both operands are converted first, since integer division would give 0 for every step but
    // the last. At i = n the result is exactly 1, so grids end precisely on their edge.
    return static_cast<float>(i) / static_cast<float>(n);
}

void addFloorAndFrontMounts(MeshBuilder& mesh)
{
    const Matrix id = roadsterIdentity();
    mesh.addBox(roadsterTrimBlack.color, roadsterTrimBlack.kind, {0, -0.21f, 0}, {1.22f, 0.035f, 1.32f}, id);
    for (const float s : {-1.0f, 1.0f}) {
        mesh.addBox(roadsterDarkSteel.color, roadsterDarkSteel.kind, {0.3f * s, -0.235f, -1.04f},
                    {0.08f, 0.07f, 1.3f}, id);
    }
    for (const float s : {-1.0f, 1.0f}) {
        mesh.addBox(roadsterDarkSteel.color, roadsterDarkSteel.kind, {0.4125f * s, -0.19f, -1.016f},
                    {0.275f, 0.08f, 0.1f}, id);
        mesh.addBevelledBox(roadsterDarkSteel.color, roadsterDarkSteel.kind, {0.525f * s, -0.155f, -1.016f},
                            {0.135f, 0.03f, 0.135f}, 0.006f, id);
        for (const float dx : {-0.046f, 0.046f}) {
            // Adds dx without the side sign; the offsets are symmetrical, so each pad still gets
            // the same four positions.
            const float x = 0.525f * s + dx;
            for (const float z : {-1.062f, -0.97f}) {
                addRoadsterTube(mesh, roadsterChrome, 12, {x, -0.137f, z}, {x, -0.136f, z}, 0.00945f);
                addRoadsterTube(mesh, roadsterChrome, 6, {x, -0.136f, z}, {x, -0.132f, z}, 0.007f, 0.00658f);
            }
        }
    }
}

void addToeBoardAndBulkhead(MeshBuilder& mesh)
{
    // These two points are the slanted profile of the toe board. It moves back 0.1445 over a rise
    // of 0.425, a slope of 0.34 that the side panels below repeat.
    const Vector3 lowFront{0, -0.2f, -0.6568f};
    const Vector3 highFront{0, 0.225f, -0.5123f};
    auto at = [](Vector3 p, float x, float dz) { return Vector3{x, p.y, p.z + dz}; };
    addRoadsterQuad(mesh, roadsterDarkSteel, false, at(lowFront, -0.56f, 0), at(lowFront, 0.56f, 0),
                    at(highFront, 0.56f, 0), at(highFront, -0.56f, 0));
    // The rear of the board, 25 mm further forward and wound the other way so that it faces the
    // front of the car.
    addRoadsterQuad(mesh, roadsterDarkSteel, true, at(lowFront, -0.56f, -0.025f), at(lowFront, 0.56f, -0.025f),
                    at(highFront, 0.56f, -0.025f), at(highFront, -0.56f, -0.025f));
    for (const float s : {-1.0f, 1.0f}) {
        const float x = 0.56f * s;
        // Closes the ends of the board. Mirroring x reverses the winding, so the left side is
        // flipped to keep facing outward; the other paired panels follow the same rule.
        addRoadsterQuad(mesh, roadsterDarkSteel, s < 0, at(lowFront, x, -0.025f), at(highFront, x, -0.025f),
                        at(highFront, x, 0), at(lowFront, x, 0));
    }

    for (const float back : {0.0f, -0.012f}) {
        addRoadsterGrid(mesh, roadsterDarkSteel, 20, 2, back != 0.0f, [back](int i, int j) {
            const float x = -0.61f + 1.22f * gridStep(i, 20);
            const float r = gridStep(j, 2);
            // The bulkhead stands on the toe board's upper edge and its top follows the underside
            // of the scuttle, reaching 0.322 on the centreline. The slight lean of 0.0013 brings
            // it to z = -0.511, where the scuttle starts.
            const float top = roadsterScuttleLine(x) - 0.418f;
            return Vector3{x, 0.225f + r * (top - 0.225f), -0.5123f + 0.0013f * r + back};
        });
    }

    for (const float s : {-1.0f, 1.0f}) {
        addRoadsterGrid(mesh, roadsterTrimBlack, 4, 6, s < 0, [s](int i, int j) {
            const float y = -0.1925f + 0.47f * gridStep(j, 6);
            // Gives the z of the toe board at this height, so the panel's front edge lies along
            // the board: y = -0.2 gives -0.6568 and y = 0.225 gives -0.5123. The rear edge stays
            // upright at -0.402.
            const float toe = (y + 0.2f) * 0.34f - 0.6568f;
            return Vector3{0.56f * s, y, toe + gridStep(i, 4) * (-0.402f - toe)};
        });
    }

    // A turn of 0.3 radians about x, written as its cosine and sine. It nearly matches the lean of
    // the toe board behind the pads, which is about 0.33 radians.
    Matrix tilt = roadsterIdentity();
    tilt.m5 = 0.9553365f;
    tilt.m9 = -0.2955202f;
    tilt.m6 = 0.2955202f;
    tilt.m10 = 0.9553365f;
    for (const float x : {-0.4f, -0.3f, -0.2f}) {
        mesh.addBevelledBox(roadsterRubber.color, roadsterRubber.kind, {x, -0.12f, -0.6f}, {0.055f, 0.065f, 0.016f},
                            0.006f, tilt);
    }
}

void addRearDeckAndBulkhead(MeshBuilder& mesh)
{
    mesh.addBox(roadsterDarkSteel.color, roadsterDarkSteel.kind, {0, -0.17f, 1.13f}, {1.08f, 0.035f, 0.91f},
                roadsterIdentity());
    auto deck = [](float drop) {
        return [drop](int i, int j) {
            const float x = -0.533f + 1.066f * gridStep(i, 16);
            const float z = 0.59f + 0.209f * gridStep(j, 8);
            return Vector3{x, rearDeckHeight(x, z) - tubDrop - drop, z};
        };
    };
    // A grid that runs along +x and then +z faces down when unflipped, so the visible top is the
    // flipped one and the underside is not. The scuttle follows the same pattern.
    addRoadsterGrid(mesh, roadsterPaint, 16, 8, true, deck(0.0f));
    addRoadsterGrid(mesh, roadsterDarkSteel, 16, 8, false, deck(0.012f));
    // Closes the 12 mm gap between top and underside along the front edge, at the z where the deck
    // meets the rear bulkhead.
    addRoadsterGrid(mesh, roadsterTrimBlack, 16, 1, false, [](int i, int j) {
        const float x = -0.533f + 1.066f * gridStep(i, 16);
        return Vector3{x, rearDeckHeight(x, 0.59f) - tubDrop - 0.012f * static_cast<float>(j), 0.59f};
    });

    for (const float back : {0.0f, 0.018f}) {
        addRoadsterGrid(mesh, back == 0.0f ? roadsterTrimBlack : roadsterDarkSteel, 20, 10, back == 0.0f,
                        [back](int i, int j) {
                            const float x = -0.674f + 1.348f * gridStep(i, 20);
                            const float v = gridStep(j, 10);
                            // Starts at 0.2075, which is the top of the floor (-0.1925) in body
                            // height, and ends 0.012 below the rim line, on the lower edge of the
                            // deck's front strip.
                            const float h = 0.2075f + v * (roadsterRearRimLine(x) - 0.012f - 0.2075f);
                            return Vector3{x, h - tubDrop, 0.655f - 0.065f * v + back};
                        });
    }
    for (const float s : {-1.0f, 1.0f}) {
        addRoadsterGrid(mesh, roadsterTrimBlack, 8, 8, s < 0, [s](int i, int j) {
            const float z = 0.623f + 0.176f * gridStep(i, 8);
            // Stops just under the deck line, by less than a millimetre. The panel ends at z =
            // 0.799, level with the rear edge of the deck grid.
            const float top = roadsterDeckFall(z) - 0.000806f;
            const float h = 0.2075f + gridStep(j, 8) * (top - 0.2075f);
            return Vector3{0.674f * s, h - tubDrop, z};
        });
    }
    for (const float s : {-1.0f, 1.0f}) {
        mesh.addBevelledBox(roadsterPaint.color, roadsterPaint.kind, {0.64f * s, -0.18f, 0.05f}, {0.08f, 0.11f, 0.99f},
                            0.015f, roadsterIdentity());
    }
}

void addScuttle(MeshBuilder& mesh)
{
    auto surface = [](float drop) {
        return [drop](int i, int j) {
            const float x = -0.61f + 1.22f * gridStep(i, 20);
            const float u = gridStep(j, 10);
            return Vector3{x, scuttleHeight(x, u) - tubDrop - drop, -0.511f + 0.166f * u};
        };
    };
    addRoadsterGrid(mesh, roadsterPaint, 20, 10, true, surface(0.0f));
    addRoadsterGrid(mesh, roadsterDarkSteel, 20, 10, false, surface(0.018f));
    // Strips 18 mm high that close the front and cockpit edges. The two face opposite ways, so one
    // of them is flipped.
    for (const float u : {0.0f, 1.0f}) {
        addRoadsterGrid(mesh, roadsterPaint, 20, 1, u != 0.0f, [u](int i, int j) {
            const float x = -0.61f + 1.22f * gridStep(i, 20);
            return Vector3{x, scuttleHeight(x, u) - tubDrop - 0.018f * static_cast<float>(j), -0.511f + 0.166f * u};
        });
    }
    for (const float s : {-1.0f, 1.0f}) {
        addRoadsterGrid(mesh, roadsterPaint, 10, 1, s < 0, [s](int i, int j) {
            const float x = 0.61f * s;
            const float u = gridStep(i, 10);
            return Vector3{x, scuttleHeight(x, u) - tubDrop - 0.018f * static_cast<float>(j), -0.511f + 0.166f * u};
        });
    }
}

void addTunnelAndGearLever(MeshBuilder& mesh)
{
    const Matrix id = roadsterIdentity();
    mesh.addBox(roadsterChassisBlack.color, roadsterChassisBlack.kind, {0, -0.23f, 0.04f}, {0.19f, 0.12f, 1.1f}, id);
    mesh.addBevelledBox(roadsterTrimBlack.color, roadsterTrimBlack.kind, {0, -0.13f, 0.18f}, {0.13f, 0.08f, 0.16f},
                        0.018f, id);
    mesh.addBevelledBox(roadsterTrimBlack.color, roadsterTrimBlack.kind, {0, -0.152f, 0.385f},
                        {0.13f, 0.037f, 0.19f}, 0.006f, id);
    // The lever starts at y = -0.1, 10 mm below the top of the box at -0.09, so its lower cap is
    // hidden.
    addRoadsterTube(mesh, roadsterChrome, 6, {0, -0.1f, 0.13f}, {0, 0.035f, 0.09f}, 0.009f);
    addRoadsterTube(mesh, roadsterTrimBlack, 10, {0, 0.035f, 0.09f}, {0, 0.06f, 0.09f}, 0.022f);
}

void addNoseAndGrille(MeshBuilder& mesh)
{
    addRoadsterGrid(mesh, roadsterPaint, 24, 6, true, [](int i, int j) {
        const float x = -0.458f + 0.916f * gridStep(i, 24);
        const float v = gridStep(j, 6);
        // At v = 1 the outer corners reach y = 0.266 and z = -1.666, which is a body height of
        // 0.666, exactly where roadsterWingTopLine begins. The sine term bulges the panel 16 mm
        // forward at half height and vanishes at both edges.
        const float r = x / 0.458f;
        return Vector3{x, 0.158f + (0.108f + 0.025f * (1.0f - r * r)) * v,
                       -1.747f + 0.081f * v - 0.016f * std::sin(detail::pi * v)};
    });
    for (const float s : {-1.0f, 1.0f}) {
        addRoadsterGrid(mesh, roadsterPaint, 8, 12, s > 0, [s](int i, int j) {
            const float c = gridStep(i, 8);
            const float r = gridStep(j, 12);
            return Vector3{s * (0.447f + 0.119f * c), 0.37f * r - 0.225f, -1.724f + 0.025f * c + 0.018f * (1.0f - r)};
        });
    }
    mesh.addBevelledBox(roadsterChassisBlack.color, roadsterChassisBlack.kind, {0, 0.015f, -1.723f},
                        {0.9f, 0.27f, 0.025f}, 0.1f, roadsterIdentity());
    // Slats fill a superellipse: full height in the middle, shortening only at the ends.
    for (int k = -17; k <= 17; ++k) {
        // The 35 slats stand 24 mm apart. The eighth power leaves them nearly full height for most
        // of the width: the half height is 0.113 in the middle, still 0.1126 at k = 10, and 0.080
        // at k = 17. The fmax keeps the square root valid if a wider range of k takes r past 1.
        const float x = 0.024f * static_cast<float>(k);
        const float r = x / 0.445f;
        const float r2 = r * r;
        const float r8 = r2 * r2 * r2 * r2;
        const float h = 0.113f * std::sqrt(std::fmax(0.0f, 1.0f - r8));
        addRoadsterTube(mesh, roadsterChrome, 5, {x, 0.015f - h, -1.744f}, {x, 0.015f + h, -1.744f}, 0.003f);
    }
    Vector3 loop[49];
    for (int k = 0; k <= 48; ++k) {
        // Works out to k / 48 of a full turn, so the 49th point comes back to the first and the
        // polyline closes.
        const float phi = static_cast<float>(2 * (2 * k)) * detail::pi / 96.0f;
        const float c = std::cos(phi);
        const float sign = c > 0.0f ? 1.0f : (c < 0.0f ? -1.0f : 0.0f);
        // The sign is taken out first because pow gives NaN for a negative base with a fractional
        // exponent. The exponent 0.65 squares off the ends: c = 0.5 gives 0.64 of the half width.
        loop[k] = {0.455f * sign * std::pow(std::fabs(c), 0.65f), 0.015f + 0.138f * std::sin(phi), -1.75f};
    }
    addRoadsterPolyline(mesh, roadsterChrome, 6, loop, 49, 0.008f);
    mesh.addBox(roadsterBadge.color, roadsterBadge.kind, {0, 0.075f, -1.763f}, {0.042f, 0.053f, 0.013f},
                roadsterIdentity());
}

void addBumpers(MeshBuilder& mesh)
{
    const Matrix id = roadsterIdentity();
    for (const float z : {-1.747f, 1.72f}) {
        mesh.addBevelledBox(roadsterChrome.color, roadsterChrome.kind, {0, -0.12f, z}, {1.33f, 0.075f, 0.075f}, 0.025f,
                            id);
        // Sits 25 mm further out than the bumper bar at either end of the car.
        const float overrider = z < 0 ? -1.772f : 1.745f;
        for (const float s : {-1.0f, 1.0f}) {
            mesh.addBevelledBox(roadsterChrome.color, roadsterChrome.kind, {0.43f * s, -0.09f, overrider},
                                {0.043f, 0.15f, 0.08f}, 0.018f, id);
        }
    }
}

void addFrontFrameAndRim(MeshBuilder& mesh)
{
    for (const float s : {-1.0f, 1.0f}) {
        mesh.addBox(roadsterDarkSteel.color, roadsterDarkSteel.kind, {0.43f * s, -0.07f, -1.05f},
                    {0.024f, 0.18f, 0.82f}, roadsterIdentity());
        addRoadsterTube(mesh, roadsterChassisBlack, 12, {0.525f * s, -0.11f, -1.016f}, {0.525f * s, -0.02f, -1.016f},
                        0.055f);
    }
    addRoadsterTube(mesh, roadsterChassisBlack, 8, {-0.36f, -0.16f, -1.05f}, {0.36f, -0.16f, -1.05f}, 0.025f);
    Vector3 rim[25];
    for (int k = 0; k <= 24; ++k) {
        const float x = -0.674f + 1.348f * gridStep(k, 24);
        // Lifts the tube's centre 6 mm above the rim line. With a radius of 10 mm and a position 9
        // mm ahead of the deck's front edge, the tube covers the joint between deck and bulkhead.
        rim[k] = {x, roadsterRearRimLine(x) - 0.394f, 0.581f};
    }
    addRoadsterPolyline(mesh, roadsterTrimBlack, 8, rim, 25, 0.01f);
    for (const float s : {-1.0f, 1.0f}) {
        addRoadsterTube(mesh, roadsterChrome, 6, {0.54f * s, 0.285f, -0.59f}, {0.54f * s, 0.36f, -0.61f}, 0.006f);
        addRoadsterTube(mesh, roadsterChrome, 12, {0.54f * s, 0.36f, -0.61f}, {0.57f * s, 0.37f, -0.61f}, 0.028f);
    }
}

}  // namespace

float roadsterRearRimLine(float x)
{
    // 0.7131868 is the deck fall at z = 0.59, where the rim meets the rear deck.
    const float ax = std::fabs(x);
    // Within this width the result equals rearDeckHeight at z = 0.59, so deck and bulkhead share
    // an edge. The outer part also starts at 0.7131868, because t stays 0 up to 0.535, and it
    // falls to 0.7012 at |x| = 0.697.
    if (ax <= 0.533f) {
        const float r = x / 0.533f;
        return 0.7131868f + 0.025f * (1.0f - r * r);
    }
    const float t = roadsterClamp01((ax - 0.535f) / 0.162f);
    return 0.7131868f + 0.022f * std::sin(detail::pi * t) - 0.012f * t;
}

// Appends to whatever the mesh already holds. No helper reads what another has added, so their
// order affects the sequence of triangles and not the shape.
void addRoadsterBodyTub(MeshBuilder& mesh)
{
    addFloorAndFrontMounts(mesh);
    addToeBoardAndBulkhead(mesh);
    addRearDeckAndBulkhead(mesh);
    addScuttle(mesh);
    addTunnelAndGearLever(mesh);
    addNoseAndGrille(mesh);
    addBumpers(mesh);
    addFrontFrameAndRim(mesh);
}

}  // namespace korvale
