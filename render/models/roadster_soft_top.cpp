/*
 * Builds the folding top as one triangle list for a given fold and can upload it as a model. The
 * main skins, their bindings and the bows sample two surface functions, roof and curtain, so their
 * seams line up. TopBuild carries the mesh, the clamped fold and the frame ranges through the add
 * functions. The fold has to be set before the bows are added, and the ranges have to be complete
 * before foldCloth runs.
 */
#include "render/models/roadster_soft_top.h"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "render/mesh/mesh_math.h"
#include "render/models/roadster_body.h"
#include "render/models/soft_top_bow_tubes.h"
#include "sim/mechanics/soft_top_fold.h"
#include "world/vec.h"

// The top is authored in body-frame doubles, appended shifted into the model frame,
// and then folded: frame members move rigidly as they are appended (their vertices
// are recorded as frame ranges), and afterwards every vertex outside those ranges
// follows the cloth rule. Flat normals are taken last, from the folded positions.

namespace korvale {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double originY = 0.98;  // body-frame origin of the model
constexpr double originZ = 0.18;

constexpr RoadsterShade outerCloth{packColor(29, 31, 30), 23};
constexpr RoadsterShade lining{packColor(23, 25, 23), 23};
constexpr RoadsterShade binding{packColor(47, 48, 43), 23};
// A colour and kind, not to be confused with TopBuild::frame, which is a list of vertex ranges.
constexpr RoadsterShade frame{packColor(92, 96, 89), 21};
constexpr RoadsterShade glass{packColor(149, 179, 174), 24};

struct TopBuild {
    MeshBuilder mesh;
    float fold = 0.0f;  // clamped
    // Half-open ranges [first, last) that foldCloth must leave alone. It walks them with a single
    // cursor, so they have to stay in ascending order without overlap, as appending gives them.
    std::vector<SoftTopFrameRange> frame;
};

Vector3 toModel(const Vec3& body)
{
    return {static_cast<float>(body.x), static_cast<float>(body.y - originY), static_cast<float>(body.z - originZ)};
}

// Leaves out the origin shift of toModel, because the points handed to addSoftTopBowTubes stay in
// the body frame.
Vector3 toBodyFloat(const Vec3& body)
{
    return {static_cast<float>(body.x), static_cast<float>(body.y), static_cast<float>(body.z)};
}

// Roof point at crossing d (-1 left .. +1 right) and station t (0 front .. 1 rear).
Vec3 roof(double d, double t)
{
    // The sine terms vanish at both ends, so the front edge is straight at y 1.215, reaching 0.57
    // to each side, and the rear edge at 1.29, reaching 0.54. In the middle, d = 0 and t = 0.5, y
    // is 0.045 + 0.0375 + 1.215 = 1.2975.
    const double halfWidth = 0.57 + 0.045 * std::sin(pi * t) - 0.03 * t;
    const double crown = 0.025 + 0.02 * (1.0 - d * d);
    return {d * halfWidth, crown * std::sin(pi * t) + 0.075 * t + 1.215, 0.88425 * t - 0.38425};
}

// Rear curtain point at crossing a (-1 .. +1) and drop b (0 top .. 1 bottom).
Vec3 curtain(double a, double b)
{
    // b = 0 gives the roof's rear edge, (0.54 a, 1.29, 0.5), so the two surfaces meet; b = 1 gives
    // the line of the rear rail, y 0.72 and z 0.77.
    return {(0.54 + 0.05 * b) * a, 1.29 - 0.57 * b, 0.5 + 0.27 * b};
}

Vec3 lowered(Vec3 p, double dy)
{
    p.y -= dy;
    return p;
}

void quad(TopBuild& top, RoadsterShade shade, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d)
{
    top.mesh.addQuad(shade.color, shade.kind, toModel(a), toModel(b), toModel(c), toModel(d));
}

void tube(TopBuild& top, RoadsterShade shade, int segments, const Vec3& a, const Vec3& b, double radius)
{
    top.mesh.addTube(shade.color, shade.kind, segments, true, true, toModel(a), toModel(b),
                     static_cast<float>(radius), -1.0f);
}

void polyline(TopBuild& top, RoadsterShade shade, const std::vector<Vec3>& points, double radius)
{
    // Comparing k + 1 avoids size() - 1, which would wrap round for an empty list.
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        tube(top, shade, 6, points[k], points[k + 1], radius);
    }
}

void addRoof(TopBuild& top)
{
    for (int i = 0; i < 20; ++i) {
        const double d0 = -1.0 + 0.1 * i;
        const double d1 = -1.0 + 0.1 * (i + 1);
        for (int j = 0; j < 16; ++j) {
            const double t0 = j / 16.0;
            const double t1 = (j + 1) / 16.0;
            quad(top, outerCloth, roof(d0, t0), roof(d0, t1), roof(d1, t1), roof(d1, t0));
            // The lining takes the same corners in the opposite order, so that it faces down into
            // the cockpit.
            quad(top, lining, lowered(roof(d0, t0), 0.01), lowered(roof(d1, t0), 0.01), lowered(roof(d1, t1), 0.01),
                 lowered(roof(d0, t1), 0.01));
        }
    }
}

// Bindings close the 10 mm between the outer skin and the lining along every edge.
void addRoofEdges(TopBuild& top)
{
    for (const double d : {-1.0, 1.0}) {
        for (int j = 0; j < 16; ++j) {
            const Vec3 a = roof(d, j / 16.0);
            const Vec3 b = roof(d, (j + 1) / 16.0);
            if (d > 0) {
                quad(top, binding, a, b, lowered(b, 0.01), lowered(a, 0.01));
            } else {
                quad(top, binding, a, lowered(a, 0.01), lowered(b, 0.01), b);
            }
        }
        std::vector<Vec3> piping;
        for (int k = 0; k <= 16; ++k) {
            // A negative drop raises the line by 3 mm, the piping's radius, so the tube rests on
            // the cloth.
            piping.push_back(lowered(roof(0.988 * d, k / 16.0), -0.003));
        }
        polyline(top, binding, piping, 0.003);
    }
    for (const double t : {0.0, 1.0}) {
        for (int i = 0; i < 20; ++i) {
            const Vec3 a = roof(-1.0 + 0.1 * i, t);
            const Vec3 b = roof(-1.0 + 0.1 * (i + 1), t);
            // The front and rear strips face opposite ways and need opposite windings. The exact
            // comparison holds because t is one of the two literals.
            if (t == 0.0) {
                quad(top, binding, a, b, lowered(b, 0.01), lowered(a, 0.01));
            } else {
                quad(top, binding, a, lowered(a, 0.01), lowered(b, 0.01), b);
            }
        }
    }
}

void addBowsAndLinks(TopBuild& top)
{
    const double stations[3] = {0.0, 0.49, 0.94};
    for (int32_t m = 0; m < 3; ++m) {
        std::vector<Vector3> bow;
        for (int k = 0; k <= 16; ++k) {
            // Lowering by 22 mm puts the top of the 7.5 mm radius tube 14.5 mm down, 4.5 mm clear
            // of the lining.
            bow.push_back(toBodyFloat(lowered(roof(-1.0 + 0.125 * k, stations[m]), 0.022)));
        }
        addSoftTopBowTubes(top.mesh, top.fold, top.frame, bow, frame.color, frame.kind, m, 0.0075f);
    }
    const SoftTopFold fold = softTopFoldAt(top.fold);
    for (const int32_t side : {-1, 1}) {
        for (int32_t m = 0; m < 3; ++m) {
            // The joints are asked for at the current fold, so they already carry the link's
            // motion, whereas the bows above are handed over in their raised shape with their
            // index m.
            const std::array<Vec3, 3> joints = softTopSideLinkage(fold, side, m);
            const std::vector<Vector3> link = {toBodyFloat(joints[0]), toBodyFloat(joints[1]), toBodyFloat(joints[2])};
            addSoftTopBowTubes(top.mesh, top.fold, top.frame, link, frame.color, frame.kind, -2, 0.007f);
        }
        // This box stays where it is at any fold: recording it as a range keeps foldCloth off it.
        // The count has to be taken before the box is appended.
        const std::size_t first = top.mesh.vertices.size();
        top.mesh.addBevelledBox(frame.color, frame.kind, toModel({0.575 * side, 0.78, 0.42}), {0.028f, 0.14f, 0.05f},
                                0.006f, roadsterIdentity());
        top.frame.push_back({first, top.mesh.vertices.size()});
    }
}

void addRearCurtain(TopBuild& top)
{
    struct Band {
        double a0, a1, b0, b1;
    };
    // The bands leave a window opening with a within 0.83 either side and b from 0.13 to 0.86. The
    // side bands fill only the height between the two full-width ones, so nothing overlaps.
    const Band bands[4] = {
        {-1.0, 1.0, 0.0, 0.13}, {-1.0, 1.0, 0.86, 1.0}, {-1.0, -0.83, 0.13, 0.86}, {0.83, 1.0, 0.13, 0.86}};
    const Vec3 liningOffset{0.0, -0.006, -0.006};
    for (const Band& band : bands) {
        const Vec3 p00 = curtain(band.a0, band.b0);
        const Vec3 p01 = curtain(band.a0, band.b1);
        const Vec3 p11 = curtain(band.a1, band.b1);
        const Vec3 p10 = curtain(band.a1, band.b0);
        quad(top, outerCloth, p00, p01, p11, p10);
        quad(top, lining, p00 + liningOffset, p10 + liningOffset, p11 + liningOffset, p01 + liningOffset);
    }
    std::vector<Vec3> window;
    const double corners[5][2] = {{-0.83, 0.13}, {0.83, 0.13}, {0.83, 0.86}, {-0.83, 0.86}, {-0.83, 0.13}};
    for (const auto& corner : corners) {
        Vec3 p = curtain(corner[0], corner[1]);
        p.z += 0.004;
        window.push_back(p);
    }
    polyline(top, binding, window, 0.0035);
    for (const float s : {1.0f, -1.0f}) {
        // These corners are already in the model frame. The first is curtain(0.825, 0.14) =
        // (0.451275, 1.2102, 0.5378) less the origin, just inside the opening's corner at (0.83,
        // 0.13).
        top.mesh.addTriangle(glass.color, glass.kind, {0.451275f * s, 0.2302f, 0.3578f},
                             {0.457463f * s, 0.1447f, 0.3983f}, {0.36102f * s, 0.2302f, 0.3578f});
    }
}

void addQuarterCurtains(TopBuild& top)
{
    for (const double side : {-1.0, 1.0}) {
        // The first corner is the roof's rear corner and the third the rear curtain's lower
        // corner, so both have to follow any change to roof or curtain. The loop below fills the
        // ring between outer and inner, one quad to an edge.
        const Vec3 outer[3] = {{0.54 * side, 1.29, 0.5}, {0.62 * side, 0.72, 0.39}, {0.59 * side, 0.72, 0.77}};
        const Vec3 inner[3] = {{0.553 * side, 1.176, 0.516}, {0.609 * side, 0.777, 0.439}, {0.588 * side, 0.777, 0.705}};
        const Vec3 liningOffset{-0.006 * side, -0.002, 0.0};
        for (int e = 0; e < 3; ++e) {
            const Vec3& p = outer[e];
            const Vec3& q = outer[(e + 1) % 3];
            const Vec3& pw = inner[e];
            const Vec3& qw = inner[(e + 1) % 3];
            // The triangle A, B, C winds toward the cockpit on the right-hand side.
            if (side > 0) {
                quad(top, outerCloth, p, pw, qw, q);
                quad(top, lining, p + liningOffset, q + liningOffset, qw + liningOffset, pw + liningOffset);
            } else {
                quad(top, outerCloth, p, q, qw, pw);
                quad(top, lining, p + liningOffset, pw + liningOffset, qw + liningOffset, q + liningOffset);
            }
        }
        polyline(top, binding, {inner[0], inner[1], inner[2], inner[0]}, 0.0035);
        const Vec3 corner = inner[0];
        top.mesh.addTriangle(glass.color, glass.kind, toModel(corner), toModel(corner + (inner[1] - corner) * 0.28),
                             toModel(corner + (inner[2] - corner) * 0.28));
        // The edge from the third corner back to the first gets no piping here; it is the seam
        // with the side of the rear curtain.
        polyline(top, binding, {outer[0], outer[1], outer[2]}, 0.006);
        const Vec3 studs[3] = {outer[1], (outer[1] + outer[2]) * 0.5, outer[2]};
        for (const Vec3& stud : studs) {
            tube(top, frame, 8, {stud.x + 0.003 * side, stud.y + 0.01, stud.z},
                 {stud.x + 0.011 * side, stud.y + 0.01, stud.z}, 0.007);
        }
    }
}

void addRearRailAndLatches(TopBuild& top)
{
    polyline(top, binding, {{-0.59, 0.72, 0.77}, {0.0, 0.72, 0.77}, {0.59, 0.72, 0.77}}, 0.007);
    // Nine studs 129.8 mm apart, from x = -0.5192 to 0.5192, with k = 4 on the centre line.
    for (int k = 0; k <= 8; ++k) {
        const double x = -0.5192 + 0.1298 * k;
        tube(top, frame, 8, {x, 0.724, 0.77}, {x, 0.733, 0.77}, 0.006);
    }
    // Although shaded as frame, these boxes and the studs are not recorded as ranges, so they fold
    // with the cloth they sit on.
    for (const double side : {-1.0, 1.0}) {
        top.mesh.addBevelledBox(frame.color, frame.kind, toModel({0.43 * side, 1.199, -0.369}),
                                {0.045f, 0.022f, 0.028f}, 0.004f, roadsterIdentity());
    }
}

// Every vertex outside the frame ranges rides the cloth. Neighbouring vertices often
// share a station, so the station terms are kept while z repeats.
void foldCloth(TopBuild& top, const SoftTopFold& fold)
{
    std::vector<MeshVertex>& vertices = top.mesh.vertices;
    std::size_t range = 0;
    // Needed because stationZ starts at 0, which a real vertex may also have; without the flag
    // such a first vertex would use a station that was never worked out.
    bool haveStation = false;
    double stationZ = 0.0;
    SoftTopStation station;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        while (range < top.frame.size() && top.frame[range].last <= i) {
            ++range;
        }
        if (range < top.frame.size() && top.frame[range].first <= i) {
            // The loop's ++i then lands on last: a range {300, 360} met at i = 300 sets i to 359,
            // and the next pass starts at 360 and drops the range.
            i = top.frame[range].last - 1;
            continue;
        }
        // The origin is added back because the cloth rule works in body coordinates. Positions are
        // overwritten in place, so a second pass would fold the folded shape again.
        Vector3& p = vertices[i].position;
        const Vec3 body{static_cast<double>(p.x), static_cast<double>(p.y) + originY,
                        static_cast<double>(p.z) + originZ};
        if (!haveStation || body.z != stationZ) {
            station = softTopStationAt(fold, body.z);
            stationZ = body.z;
            haveStation = true;
        }
        p = toModel(softTopFabricPoint(fold, station, body));
    }
}

void flatNormals(MeshBuilder& mesh)
{
    // The list is unindexed, three vertices to a triangle, so each normal can be replaced without
    // touching a neighbouring face.
    for (std::size_t i = 0; i + 2 < mesh.vertices.size(); i += 3) {
        const Vector3 n = detail::faceNormal(mesh.vertices[i].position, mesh.vertices[i + 1].position,
                                             mesh.vertices[i + 2].position);
        mesh.vertices[i].normal = n;
        mesh.vertices[i + 1].normal = n;
        mesh.vertices[i + 2].normal = n;
    }
}

}  // namespace

MeshBuilder buildRoadsterTopMesh(float fold)
{
    TopBuild top;
    const SoftTopFold at = softTopFoldAt(fold);
    top.fold = at.t;
    top.mesh.vertices.reserve(static_cast<std::size_t>(roadsterTopTriangles) * 3);
    addRoof(top);
    addRoofEdges(top);
    addBowsAndLinks(top);
    addRearCurtain(top);
    addQuarterCurtains(top);
    addRearRailAndLatches(top);
    // The raised top is the authored shape: at rest nothing moves.
    if (at.t != 0.0f) {
        foldCloth(top, at);
    }
    flatNormals(top.mesh);
    // A member of a local object is not moved implicitly; without std::move the whole vertex list
    // would be copied.
    return std::move(top.mesh);
}

Model buildRoadsterTopModel(float fold)
{
    return buildRoadsterTopMesh(fold).toModel(false);
}

}  // namespace korvale
