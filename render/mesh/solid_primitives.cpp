// The rounded and bevelled solids. Each appends whole triangles in a fixed order,
// so a model built twice from the same arguments is the same list vertex for
// vertex; angles around circles step in single precision.
#include <algorithm>
#include <array>
#include <cmath>

#include "render/mesh/mesh_builder.h"
#include "render/mesh/mesh_math.h"

namespace korvale {

using namespace detail;

namespace {

// Component by index, so loops can treat x, y and z alike; an index other than 0 or 1 means z.
float& axis(Vector3& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }
float axis(const Vector3& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }

// Point with coordinate values given along axes a, b and c.
Vector3 alongAxes(int a, float va, int b, float vb, int c, float vc)
{
    Vector3 p{};
    // The three axes must differ, or a later value overwrites an earlier one and a component stays
    // zero.
    axis(p, a) = va;
    axis(p, b) = vb;
    axis(p, c) = vc;
    return p;
}

}  // namespace

// Sweeps a circle from start to end in a frame (u, v) square to the axis, adding the wall and the
// wanted cap wedges segment by segment.
void MeshBuilder::addTube(uint32_t color, int kind, int segments, bool capStart, bool capEnd, Vector3 start,
                          Vector3 end, float radiusStart, float radiusEnd)
{
    if (segments <= 0) {
        return;
    }
    // A negative end radius means the same as the start; zero is kept and tapers the tube to a
    // point.
    if (radiusEnd < 0) {
        radiusEnd = radiusStart;
    }
    const Vector3 a = normalizedOrZero(sub(end, start));
    // An axis within about 18 degrees of vertical is crossed with x instead of y, since a nearly
    // parallel reference would give a cross product too short to normalise reliably.
    const Vector3 reference = std::fabs(a.y) > 0.95f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
    const Vector3 u = normalizedOrZero(cross(a, reference));
    // Already of unit length, as a and u are perpendicular unit vectors. This order makes u x v
    // equal a, which the winding below relies on.
    const Vector3 v = cross(a, u);
    const Vector3 minusA = negate(a);
    // Six wall vertices per segment and three per cap: 12 segments with both caps need 144.
    reserveRoom(static_cast<std::size_t>(segments) * (6 + (capStart ? 3 : 0) + (capEnd ? 3 : 0)));
    const float n = static_cast<float>(segments);
    for (int i = 0; i < segments; ++i) {
        const float t0 = static_cast<float>(i) * twoPi / n;
        const float t1 = static_cast<float>(i + 1) * twoPi / n;
        const Vector3 w0 = add(scale(u, std::cos(t0)), scale(v, std::sin(t0)));
        const Vector3 w1 = add(scale(u, std::cos(t1)), scale(v, std::sin(t1)));
        const Vector3 p0 = add(start, scale(w0, radiusStart));
        const Vector3 p1 = add(start, scale(w1, radiusStart));
        const Vector3 q0 = add(end, scale(w0, radiusEnd));
        const Vector3 q1 = add(end, scale(w1, radiusEnd));
        const float s0 = static_cast<float>(i) / n;
        const float s1 = static_cast<float>(i + 1) / n;
        // Increasing angle turns counter-clockwise about the axis, so this corner order faces
        // outward.
        appendTriangle(makeVertex(p0, w0, s0, 0, kind, color), makeVertex(p1, w1, s1, 0, kind, color),
                       makeVertex(q1, w1, s1, 1, kind, color));
        appendTriangle(makeVertex(p0, w0, s0, 0, kind, color), makeVertex(q1, w1, s1, 1, kind, color),
                       makeVertex(q0, w0, s0, 1, kind, color));
        if (capStart) {
            // The two caps take their rim points in opposite orders because they face opposite
            // ways along the axis.
            appendTriangle(makeVertex(start, minusA, 0.5f, 0.5f, kind, color),
                           makeVertex(p1, minusA, 1, 0, kind, color), makeVertex(p0, minusA, 0, 0, kind, color));
        }
        if (capEnd) {
            appendTriangle(makeVertex(end, a, 0.5f, 0.5f, kind, color), makeVertex(q0, a, 0, 1, kind, color),
                           makeVertex(q1, a, 1, 1, kind, color));
        }
    }
}

// The ring stands upright around the x axis with its centre at z = 0. The tube's section is an
// ellipse, tubeRadius away from the ring's centre and tubeHalfWidth along x.
void MeshBuilder::addTorus(uint32_t color, int kind, int segments, int sides, float centreX, float centreY,
                           float majorRadius, float tubeRadius, float tubeHalfWidth)
{
    if (segments <= 0 || sides <= 0) {
        return;
    }
    const float fs = static_cast<float>(segments);
    const float fd = static_cast<float>(sides);
    // i runs around the ring and j around the tube. The last index of each is evaluated at 2 pi
    // rather than wrapped to 0, so uv reaches 1 there and the closing cells do not run the texture
    // backwards.
    auto point = [&](int i, int j) {
        const float theta = static_cast<float>(i) * twoPi / fs;
        const float phi = static_cast<float>(j) * twoPi / fd;
        const float ring = majorRadius + tubeRadius * std::cos(phi);
        const Vector3 position{centreX + tubeHalfWidth * std::sin(phi), centreY + ring * std::cos(theta),
                               ring * std::sin(theta)};
        const Vector3 normal = normalizedOrZero(
            {std::sin(phi), std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta)});
        return makeVertex(position, normal, static_cast<float>(i) / fs, static_cast<float>(j) / fd, kind, color);
    };
    reserveRoom(static_cast<std::size_t>(segments) * static_cast<std::size_t>(sides) * 6);
    for (int i = 0; i < segments; ++i) {
        for (int j = 0; j < sides; ++j) {
            const MeshVertex p00 = point(i, j);
            const MeshVertex p10 = point(i + 1, j);
            const MeshVertex p11 = point(i + 1, j + 1);
            const MeshVertex p01 = point(i, j + 1);
            // From p00, i leads along the ring and j around the tube; taken in this order both
            // triangles face out of the tube.
            appendTriangle(p00, p10, p11);
            appendTriangle(p00, p11, p01);
        }
    }
}

// Extrudes an eight-sided outline along y. The chamfer cuts just the four upright edges; the rims
// of the top and bottom stay sharp.
void MeshBuilder::addChamferedSlab(uint32_t color, int kind, Vector3 centre, Vector3 size, float chamfer)
{
    const float h = size.x / 2;
    const float f = size.z / 2;
    const float c = chamfer;
    // Outline in the xz plane, with z held in Vector2's y. The chamfer is not clamped here: it
    // must lie between 0 and the smaller half extent, or the outline crosses itself. Size 2 by 1
    // with chamfer 0.25 starts (-0.75, -0.5), (0.75, -0.5), (1, -0.25).
    const std::array<Vector2, 8> outline{{{-h + c, -f},
                                          {h - c, -f},
                                          {h, -f + c},
                                          {h, f - c},
                                          {h - c, f},
                                          {-h + c, f},
                                          {-h, f - c},
                                          {-h, -f + c}}};
    const float bottom = centre.y - size.y / 2;
    const float top = centre.y + size.y / 2;
    const Vector3 topCentre{centre.x, top, centre.z};
    const Vector3 bottomCentre{centre.x, bottom, centre.z};
    // Eight sides of one quad and two cap triangles: 8 * (6 + 3 + 3).
    reserveRoom(96);
    for (int k = 0; k < 8; ++k) {
        const Vector2 p = outline[k];
        const Vector2 q = outline[(k + 1) % 8];
        const Vector3 pb{centre.x + p.x, bottom, centre.z + p.y};
        const Vector3 pt{centre.x + p.x, top, centre.z + p.y};
        const Vector3 qb{centre.x + q.x, bottom, centre.z + q.y};
        const Vector3 qt{centre.x + q.x, top, centre.z + q.y};
        // The side, top and bottom orders all depend on the outline's direction; reversing the
        // table would turn the whole slab inside out.
        addQuad(color, kind, pb, pt, qt, qb);
        addTriangle(color, kind, topCentre, qt, pt);
        addTriangle(color, kind, bottomCentre, pb, qb);
    }
}

void MeshBuilder::addBevelledBox(uint32_t color, int kind, Vector3 centre, Vector3 size, float bevel,
                                 const Matrix& transform)
{
    const Vector3 half{size.x / 2, size.y / 2, size.z / 2};
    // Capping the bevel at 95% of the smallest half extent keeps every flat face wider than zero.
    // A box of 2 x 1 x 0.4 asked for bevel 0.5 gets 0.19, leaving inner half extents 0.81, 0.31
    // and 0.01.
    const float limit = 0.95f * std::min(half.x, std::min(half.y, half.z));
    const float b = std::max(0.0f, std::min(bevel, limit));
    // A negative or negligible bevel, or a box with a zero extent, would give only sliver strips,
    // so a plain box is made instead.
    if (b < 0.00001f) {
        addBox(color, kind, centre, size, transform);
        return;
    }
    const Vector3 inner{half.x - b, half.y - b, half.z - b};
    // Six face quads, twelve edge quads and eight corner triangles: 36 + 72 + 24 vertices.
    reserveRoom(132);

    // Each polygon is turned to face its reference direction before it is placed.
    auto emit = [&](Vector3* points, int count, Vector3 reference) {
        // The test runs in box space, before the transform, so a mirroring transform still
        // reverses the final winding. Reversing the list keeps neighbouring corners adjacent, so a
        // quad stays a quad.
        if (dot(cross(sub(points[1], points[0]), sub(points[2], points[0])), reference) < 0) {
            std::reverse(points, points + count);
        }
        for (int k = 0; k < count; ++k) {
            // The centre is added after the transform and is not transformed itself, so a rotation
            // turns the box about its own middle. The caller's array is overwritten.
            points[k] = add(centre, transformPoint(transform, points[k]));
        }
        if (count == 3) {
            addTriangle(color, kind, points[0], points[1], points[2]);
        } else {
            addQuad(color, kind, points[0], points[1], points[2], points[3]);
        }
    };

    // Flat faces: each lies at the full half extent along its own axis and is shrunk to the inner
    // extents along the other two.
    for (int a = 0; a < 3; ++a) {
        const int bAxis = (a + 1) % 3;
        const int cAxis = (a + 2) % 3;
        for (const float s : {-1.0f, 1.0f}) {
            const float fa = s * axis(half, a);
            const float ib = axis(inner, bAxis);
            const float ic = axis(inner, cAxis);
            Vector3 quad[4] = {alongAxes(a, fa, bAxis, -ib, cAxis, -ic), alongAxes(a, fa, bAxis, ib, cAxis, -ic),
                               alongAxes(a, fa, bAxis, ib, cAxis, ic), alongAxes(a, fa, bAxis, -ib, cAxis, ic)};
            emit(quad, 4, alongAxes(a, s, bAxis, 0, cAxis, 0));
        }
    }
    // Edge strips: for each axis, four quads parallel to it, one per sign pair of the other two
    // axes. Their corners reuse the same half and inner values as the flat faces, so strip and
    // face meet without a gap.
    for (int a = 0; a < 3; ++a) {
        const int bAxis = (a + 1) % 3;
        const int cAxis = (a + 2) % 3;
        const float ia = axis(inner, a);
        for (const float sb : {-1.0f, 1.0f}) {
            for (const float sc : {-1.0f, 1.0f}) {
                const float hb = sb * axis(half, bAxis);
                const float hc = sc * axis(half, cAxis);
                const float ib = sb * axis(inner, bAxis);
                const float ic = sc * axis(inner, cAxis);
                Vector3 quad[4] = {alongAxes(a, -ia, bAxis, hb, cAxis, ic), alongAxes(a, ia, bAxis, hb, cAxis, ic),
                                   alongAxes(a, ia, bAxis, ib, cAxis, hc), alongAxes(a, -ia, bAxis, ib, cAxis, hc)};
                // The diagonal between the two adjoining faces serves as the outward direction.
                emit(quad, 4, alongAxes(a, 0, bAxis, sb, cAxis, sc));
            }
        }
    }
    for (const float sx : {-1.0f, 1.0f}) {
        for (const float sy : {-1.0f, 1.0f}) {
            for (const float sz : {-1.0f, 1.0f}) {
                const Vector3 corner{sx * inner.x, sy * inner.y, sz * inner.z};
                // Each point pushes one coordinate out to its face, giving the triangle left open
                // where three edge strips meet. Mirrored corners come out wound the other way,
                // which emit corrects.
                Vector3 tri[3] = {corner, corner, corner};
                tri[0].x = sx * half.x;
                tri[1].y = sy * half.y;
                tri[2].z = sz * half.z;
                emit(tri, 3, Vector3{sx, sy, sz});
            }
        }
    }
}

// Cleans the path, places a ring of vertices at each remaining point, joins neighbouring rings,
// then either welds the ends of a loop or caps an open path.
void MeshBuilder::addSweptTube(const std::vector<Vector3>& points, uint32_t color, int kind, int sides, float radius)
{
    if (radius <= 0 || points.size() < 2 || sides <= 0) {
        return;
    }
    std::vector<Vector3> p;
    p.reserve(points.size());
    for (const Vector3& point : points) {
        if (p.empty()) {
            p.push_back(point);
            continue;
        }
        const Vector3 d = sub(point, p.back());
        // Steps of 0.00001 or less are dropped, as they give no usable direction. The distance is
        // measured from the last kept point, so tiny steps add up: points 0.000004 apart keep
        // about every third one.
        if (dot(d, d) > 1e-10f) {
            p.push_back(point);
        }
    }
    const std::size_t n = p.size();
    // Dropping points can leave a single one, which has no direction to sweep along.
    if (n < 2) {
        return;
    }
    const Vector3 ends = sub(p[n - 1], p[0]);
    // A loop is recognised by its last point returning to within about 0.00003 of the first, so
    // the caller must repeat the first point at the end.
    const bool closed = dot(ends, ends) < 1e-9f;

    // One vertex more than there are sides: the last repeats the first one's place with u = 1.
    const std::size_t ringSize = static_cast<std::size_t>(sides) + 1;
    std::vector<MeshVertex> rings(n * ringSize);
    Vector3 previousNormal{};
    for (std::size_t k = 0; k < n; ++k) {
        // The direction spans both neighbours, so a ring at a bend sits between its two segments;
        // at an open end it follows the single segment there.
        Vector3 t = sub(p[std::min(k + 1, n - 1)], p[k == 0 ? 0 : k - 1]);
        if (closed && (k == 0 || k == n - 1)) {
            // On a loop the first and last points coincide, so both take the direction across the
            // join, from the point before it to the point after.
            t = sub(p[1], p[n - 2]);
        }
        t = normalizedOrZero(t);
        const Vector3 reference = std::fabs(t.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
        Vector3 normal;
        if (k == 0) {
            normal = cross(t, reference);
        } else {
            // Carry the previous frame along so the tube does not twist.
            normal = sub(previousNormal, scale(t, dot(previousNormal, t)));
            // The path has turned to run along the old normal, leaving almost nothing to
            // normalise, so the frame restarts from the reference.
            if (dot(normal, normal) < 1e-8f) {
                normal = cross(t, reference);
            }
        }
        normal = normalizedOrZero(normal);
        previousNormal = normal;
        const Vector3 binormal = cross(t, normal);
        for (std::size_t i = 0; i < ringSize; ++i) {
            const float theta = static_cast<float>(i) * twoPi / static_cast<float>(sides);
            const Vector3 d = add(scale(normal, std::cos(theta)), scale(binormal, std::sin(theta)));
            rings[k * ringSize + i] =
                makeVertex(add(p[k], scale(d, radius)), d, static_cast<float>(i) / static_cast<float>(sides),
                           static_cast<float>(k) / static_cast<float>(n), kind, color);
        }
    }
    if (closed) {
        // The carried frame can return rotated after a full loop. Copying the first ring over the
        // last makes the join exact, and the final span takes up the difference.
        std::copy(rings.begin(), rings.begin() + static_cast<std::ptrdiff_t>(ringSize),
                  rings.begin() + static_cast<std::ptrdiff_t>((n - 1) * ringSize));
    }

    // The two caps together need 6 vertices per side, as much as one more span: 8 sides over 5
    // open points give 6 * 8 * 5 = 240.
    reserveRoom(6 * static_cast<std::size_t>(sides) * (n - 1 + (closed ? 0 : 1)));
    for (std::size_t k = 1; k < n; ++k) {
        const MeshVertex* prev = &rings[(k - 1) * ringSize];
        const MeshVertex* cur = &rings[k * ringSize];
        for (int s = 0; s < sides; ++s) {
            // normal x binormal runs along the path, so this order faces outward.
            appendTriangle(prev[s], prev[s + 1], cur[s + 1]);
            appendTriangle(prev[s], cur[s + 1], cur[s]);
        }
    }
    if (closed) {
        return;
    }
    // Rim vertices are copied with the cap's normal, which keeps a hard edge against the smoothly
    // shaded wall.
    auto capVertex = [](const MeshVertex& ring, Vector3 normal) {
        MeshVertex v = ring;
        v.normal = normal;
        return v;
    };
    // Each end ring was built square to its end segment, so these normals are square to flat caps.
    const Vector3 startNormal = normalizedOrZero(sub(p[0], p[1]));
    const Vector3 endNormal = normalizedOrZero(sub(p[n - 1], p[n - 2]));
    const MeshVertex startCentre = makeVertex(p[0], startNormal, 0.5f, 0.5f, kind, color);
    const MeshVertex endCentre = makeVertex(p[n - 1], endNormal, 0.5f, 0.5f, kind, color);
    const MeshVertex* first = &rings[0];
    const MeshVertex* last = &rings[(n - 1) * ringSize];
    for (int s = 0; s < sides; ++s) {
        appendTriangle(startCentre, capVertex(first[s + 1], startNormal), capVertex(first[s], startNormal));
    }
    for (int s = 0; s < sides; ++s) {
        appendTriangle(endCentre, capVertex(last[s], endNormal), capVertex(last[s + 1], endNormal));
    }
}

// Longitude runs around the y axis and latitude from the +y pole at b = 0 down to the -y pole.
void MeshBuilder::addEllipsoid(uint32_t color, int kind, int longitudeSteps, int latitudeSteps, Vector3 centre,
                               Vector3 radii)
{
    if (longitudeSteps <= 0 || latitudeSteps <= 0) {
        return;
    }
    const float fn = static_cast<float>(longitudeSteps);
    const float fm = static_cast<float>(latitudeSteps);
    // The closing column computes its angle afresh (2 pi), not from column 0.
    auto corner = [&](int a, int b) {
        const float longitude = static_cast<float>(a) * twoPi / fn;
        const float latitude = static_cast<float>(b) * pi / fm;
        const Vector3 d{std::cos(longitude) * std::sin(latitude), std::cos(latitude),
                        std::sin(longitude) * std::sin(latitude)};
        const Vector3 position{centre.x + radii.x * d.x, centre.y + radii.y * d.y, centre.z + radii.z * d.z};
        // Dividing by the radii follows the surface's gradient, not the direction from the centre:
        // radii (2, 1, 1) with d = (0.6, 0.8, 0) lean towards (0.3, 0.8, 0). No radius may be
        // zero.
        const Vector3 normal = normalizedOrZero({d.x / radii.x, d.y / radii.y, d.z / radii.z});
        return makeVertex(position, normal, static_cast<float>(a) / fn, static_cast<float>(b) / fm, kind, color);
    };
    reserveRoom(static_cast<std::size_t>(longitudeSteps) * static_cast<std::size_t>(latitudeSteps) * 6);
    for (int i = 0; i < longitudeSteps; ++i) {
        for (int j = 0; j < latitudeSteps; ++j) {
            const MeshVertex c00 = corner(i, j);
            const MeshVertex c10 = corner(i + 1, j);
            const MeshVertex c11 = corner(i + 1, j + 1);
            const MeshVertex c01 = corner(i, j + 1);
            // In the rows touching a pole, one triangle of each cell shrinks to nothing; it is
            // still appended, so the count depends on the steps alone.
            appendTriangle(c00, c10, c11);
            appendTriangle(c00, c11, c01);
        }
    }
}

// Counter-clockwise outline of four quarter arcs; the straight sides are the gaps between one
// arc's end and the next one's start.
std::vector<Vector2> roundedRectOutline(float width, float height, float radius)
{
    // Arc centres lie one radius inside the sides. The radius must not exceed half the shorter
    // side, or the centres swap over and the arcs cross. Width 2, height 1 and radius 0.25 put the
    // first centre at (0.75, 0.25).
    const float ex = width / 2 - radius;
    const float ey = height / 2 - radius;
    const Vector2 centres[4] = {{ex, ey}, {-ex, ey}, {-ex, -ey}, {ex, -ey}};
    std::vector<Vector2> outline;
    // Four arcs of five points, plus the closing one.
    outline.reserve(21);
    for (int q = 0; q < 4; ++q) {
        for (int j = 0; j < 5; ++j) {
            // Steps of 22.5 degrees with both ends included, so each arc touches the two sides it
            // joins; in the example above the first runs from (1, 0.25) to (0.75, 0.5).
            const float alpha = static_cast<float>(q) * (pi / 2) + static_cast<float>(j) * (pi / 8);
            outline.push_back({centres[q].x + radius * std::cos(alpha), centres[q].y + radius * std::sin(alpha)});
        }
    }
    // An exact copy of the first point closes the loop, the form addSweptTube looks for in its own
    // paths.
    outline.push_back(outline.front());
    return outline;
}

}  // namespace korvale
