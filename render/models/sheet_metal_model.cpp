// A sheet is sampled over its uncut parameter square (so offcuts share phase,
// holes and rust), then each raw triangle is clipped by itself to the crop window
// and normalised about the window's centre. Profile and clipping arithmetic is in
// double; vertices are stored as floats.
#include "render/models/sheet_metal_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "render/mesh/mesh_math.h"

namespace korvale {

namespace {

// Uncut lengths are kept within 0.01..16 m; a window of no width (or a value that
// is not a number) takes the short end rather than spreading non-finite values.
double clampLength(double length)
{
    // The test is negated because NaN fails every comparison and so lands here too; an infinite
    // length passes it and comes out as 16.
    if (!(length > 0.01)) {
        return 0.01;
    }
    return std::min(length, 16.0);
}

// An axis-aligned boundary whose signedValue is the distance in metres to it, zero or positive on
// the side that is kept.
struct ClipPlane {
    int axis = 0;         // 0 = x, 2 = z
    double sign = 1;      // +1 keeps coordinate >= value, -1 keeps coordinate <= value
    double value = 0;     // metres
    double signedValue(const MeshVertex& v) const
    {
        const double coordinate = axis == 0 ? v.position.x : v.position.z;
        return sign * (coordinate - value);
    }
};

float lerpFloat(float a, float b, double t) { return static_cast<float>(a + t * (double(b) - double(a))); }

Vector3 lerpVector(Vector3 a, Vector3 b, double t)
{
    return {lerpFloat(a.x, b.x, t), lerpFloat(a.y, b.y, t), lerpFloat(a.z, b.z, t)};
}

// Channel by channel, truncated toward zero and kept within 0..255.
uint32_t lerpColor(uint32_t a, uint32_t b, double t)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double ca = double((a >> shift) & 0xffu);
        const double cb = double((b >> shift) & 0xffu);
        const double value = std::clamp(std::trunc(ca + t * (cb - ca)), 0.0, 255.0);
        result |= uint32_t(value) << shift;
    }
    return result;
}

// Makes the vertex where an edge meets a plane. The blend of two unit normals is shorter than one,
// so it is renormalised; the material kind cannot be blended and is taken from the first end.
MeshVertex crossing(const MeshVertex& from, const MeshVertex& to, double t)
{
    MeshVertex v;
    v.position = lerpVector(from.position, to.position, t);
    v.normal = detail::normalizedOrZero(lerpVector(from.normal, to.normal, t));
    v.uv = {lerpFloat(from.uv.x, to.uv.x, t), lerpFloat(from.uv.y, to.uv.y, t)};
    v.materialKind = from.materialKind;
    v.color = lerpColor(from.color, to.color, t);
    v.extra = lerpFloat(from.extra, to.extra, t);
    return v;
}

// One plane's step of Sutherland-Hodgman clipping on a convex polygon: walk the edges, keep the
// corners on the inner side and add a vertex wherever an edge changes side. Distances 1, 1, -1
// turn a triangle into a four-cornered polygon. The result ends up in polygon, and scratch is only
// a buffer reused between calls. An empty polygon stays empty.
void clipPolygon(std::vector<MeshVertex>& polygon, std::vector<MeshVertex>& scratch, const ClipPlane& plane)
{
    scratch.clear();
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const MeshVertex& previous = polygon[(i + n - 1) % n];
        const MeshVertex& current = polygon[i];
        const double wPrevious = plane.signedValue(previous);
        const double wCurrent = plane.signedValue(current);
        if (wCurrent >= 0) {
            if (wPrevious < 0) {
                // The two distances have different signs here, or one is zero, so the divisor is
                // never zero; -1 and 3 give t = 0.25.
                scratch.push_back(crossing(previous, current, wPrevious / (wPrevious - wCurrent)));
            }
            scratch.push_back(current);
        } else if (wPrevious >= 0) {
            // A previous corner lying exactly on the plane gives t = 0 and is stored twice; the
            // area test in buildSheetMetalMesh drops the empty triangle that results.
            scratch.push_back(crossing(previous, current, wPrevious / (wPrevious - wCurrent)));
        }
    }
    polygon.swap(scratch);
}

}  // namespace

std::vector<CorrosionHole> sheetMetalHoles(uint32_t seed, float rustLevel)
{
    std::vector<CorrosionHole> holes;
    // Seed 0 means no holes, and the negated comparison makes a NaN rust level count as none.
    if (seed == 0 || !(rustLevel >= 0.43f)) {
        return holes;
    }
    uint32_t h = seed;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    // The three low bits of the mixed seed decide the whole layout, since b is the low two bits of
    // p, so there are eight layouts. For p = 5, a is 2 and b is 1, which puts the first hole at
    // (0.33, 0.345) and the second at (0.69, 0.715).
    const uint32_t p = h & 7u;
    const float a = static_cast<float>(p % 3u);
    const float b = static_cast<float>(h & 3u);
    // Centres do not depend on the rust level, so as it passes 0.72 the first hole grows in place
    // and the second one appears.
    const bool advanced = rustLevel >= 0.72f;
    CorrosionHole first;
    first.centreU = 0.26f + 0.035f * a;
    first.centreV = 0.29f + 0.055f * b;
    first.radiusU = advanced ? 0.105f : 0.04f;
    first.radiusV = advanced ? 0.14f : 0.065f;
    first.phase = static_cast<float>(p);
    holes.push_back(first);
    if (advanced) {
        CorrosionHole second;
        second.centreU = 0.74f - 0.025f * a;
        second.centreV = 0.74f - 0.025f * b;
        second.radiusU = 0.1f;
        second.radiusV = 0.12f;
        second.phase = 1.7f * static_cast<float>(p);
        holes.push_back(second);
    }
    return holes;
}

MeshVertex sheetSurfaceVertex(const SheetParameters& sheet, int face, Vector2 point)
{
    const double u = point.x;
    const double v = point.y;
    const double depth = sheet.depth;
    double height = 0.5 * depth;
    double slope = 0;
    if (!sheet.flat) {
        const double phase = sheet.phaseScale * u;
        // The front profile runs from 0.5 of the depth at a crest to -0.444 in a trough; the back,
        // 0.056 of the depth further down, reaches -0.5, so crests and troughs stay within the
        // nominal depth.
        height = depth * (0.472 * std::sin(phase) + 0.028);
        // Slope dy/dx by the chain rule: the phase changes by phaseScale per unit of u, and x by
        // lengthX.
        slope = depth * 0.472 * sheet.phaseScale * std::cos(phase) / sheet.lengthX;
    }
    const double norm = std::sqrt(slope * slope + 1);
    const double nx = -slope / norm;
    const double ny = 1 / norm;
    double x = (u - 0.5) * sheet.lengthX;
    double y = height;
    const double z = (v - 0.5) * sheet.lengthZ;
    MeshVertex vertex;
    vertex.normal = {static_cast<float>(nx), static_cast<float>(ny), 0};
    vertex.color = sheet.frontColor;
    if (face != 0) {
        // The back is offset along the front normal, not straight down, which keeps the thickness
        // constant on the steep flanks.
        x -= sheet.thickness * nx;
        y -= sheet.thickness * ny;
        vertex.normal = {static_cast<float>(-nx), static_cast<float>(-ny), 0};
        vertex.color = sheet.backColor;
    }
    vertex.position = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    vertex.uv = point;
    vertex.materialKind = materialValue(MaterialKind::PaintedMetal);
    vertex.extra = rustValue(sheet.holes, point.x, point.y);
    return vertex;
}

MeshBuilder buildSheetMetalMesh(PartKind kind, const Finish& finish, const Vec3& size)
{
    const bool flat = kind == PartKind::FlatMetalSheet;
    const double defaultDepth = flat ? 0.01 : 0.125;
    Vec3 extent = size;
    auto usable = [](double value) { return std::isfinite(value) && value > 0; };
    // One unusable component, whether zero, negative, infinite or NaN, replaces all three, so the
    // proportions are never a mix of given and default sizes.
    if (!usable(extent.x) || !usable(extent.y) || !usable(extent.z)) {
        extent = {1.0, defaultDepth, 1.0};
    }
    const double x0 = finish.cropOrigin.x;
    const double z0 = finish.cropOrigin.y;
    const double width = finish.cropSize.x;
    const double depthWindow = finish.cropSize.y;

    SheetParameters sheet;
    sheet.flat = flat;
    // The size is that of the cut piece and the crop window is a fraction of the uncut sheet, so
    // dividing recovers the sheet: a 0.5 m piece with a window 0.25 wide comes from a 2 m sheet.
    sheet.lengthX = clampLength(extent.x / width);
    sheet.lengthZ = clampLength(extent.z / depthWindow);
    // Eight corrugations per metre of uncut sheet, whatever its length.
    sheet.phaseScale = 2.0 * std::numbers::pi * 8.0 * sheet.lengthX;
    sheet.depth = static_cast<float>(extent.y);
    sheet.thickness = flat ? sheet.depth : static_cast<float>(0.056 * sheet.depth);
    sheet.holes = sheetMetalHoles(finish.weatherSeed, finish.wearB);

    // The profile varies only along x, so one row is enough until holes have to be resolved.
    const int rows = sheet.holes.empty() ? 1 : 12;
    int columns = rows;
    if (!flat) {
        // Sixteen columns per corrugation, capped at a 16 m uncut sheet.
        const double wanted = std::ceil(16.0 * std::min(128.0, 8.0 * sheet.lengthX));
        columns = static_cast<int>(std::clamp(wanted, 16.0, 2048.0));
    }

    MeshBuilder raw;
    const PatchSurface surface{sheet.holes,
                               [&sheet](Vector2 point, int face) { return sheetSurfaceVertex(sheet, face, point); },
                               raw};
    // This fills raw, in metres and centred on the uncut sheet. The lambda refers to sheet, which
    // therefore must not change or go away before the call is done.
    samplePerforatedSurface(surface, rows, columns);

    std::vector<ClipPlane> planes;
    // A window edge that coincides with the sheet's own border gets no plane, so rounding cannot
    // shave the border; the limit just below 1 absorbs error in the sum.
    const bool uncropped = x0 == 0 && z0 == 0 && width == 1 && depthWindow == 1;
    if (!uncropped) {
        if (x0 != 0) {
            planes.push_back({0, 1, (x0 - 0.5) * sheet.lengthX});
        }
        if (x0 + width < 0.999999999999) {
            planes.push_back({0, -1, (x0 + width - 0.5) * sheet.lengthX});
        }
        if (z0 != 0) {
            planes.push_back({2, 1, (z0 - 0.5) * sheet.lengthZ});
        }
        if (z0 + depthWindow < 0.999999999999) {
            planes.push_back({2, -1, (z0 + depthWindow - 0.5) * sheet.lengthZ});
        }
    }
    // Centre of the window in the same metres as the planes. On a 2 m sheet, a window from 0.5
    // with width 0.25 is clipped to x 0 to 0.5, its centre is 0.25, and division by the 0.5 m
    // extent gives -0.5 to 0.5.
    const double cx = (x0 + width / 2 - 0.5) * sheet.lengthX;
    const double cz = (z0 + depthWindow / 2 - 0.5) * sheet.lengthZ;
    const double normalScaleY = sheet.depth / defaultDepth;

    // Triangles are processed one by one and never yield more than they take
    // unless they are clipped, so an uncropped sheet is finished in place.
    MeshBuilder result;
    MeshBuilder& out = planes.empty() ? raw : result;
    if (!planes.empty()) {
        result.vertices.reserve(raw.vertices.size());
    }
    std::vector<MeshVertex> polygon;
    std::vector<MeshVertex> scratch;
    const std::size_t triangles = raw.vertices.size() / 3;
    std::size_t kept = 0;  // in-place write position, in vertices
    for (std::size_t t = 0; t < triangles; ++t) {
        // Copied out first because an uncropped sheet writes back into raw; kept never passes 3 *
        // t, so no unread triangle is overwritten.
        polygon.assign(raw.vertices.begin() + static_cast<std::ptrdiff_t>(3 * t),
                       raw.vertices.begin() + static_cast<std::ptrdiff_t>(3 * t + 3));
        for (const ClipPlane& plane : planes) {
            clipPolygon(polygon, scratch, plane);
            if (polygon.empty()) {
                break;
            }
        }
        if (polygon.size() < 3) {
            continue;
        }
        for (MeshVertex& v : polygon) {
            // Width and length become 1 and the depth becomes the default for the kind, so the
            // real size has to be applied again as a scale when the mesh is drawn.
            v.position = {static_cast<float>((v.position.x - cx) / extent.x),
                          static_cast<float>(v.position.y * defaultDepth / sheet.depth),
                          static_cast<float>((v.position.z - cz) / extent.z)};
            // Normals take the inverse of the scale applied to the positions, which keeps them
            // perpendicular to the surface when x, y and z shrink by different amounts.
            const Vector3 n{static_cast<float>(v.normal.x * extent.x), static_cast<float>(v.normal.y * normalScaleY),
                            static_cast<float>(v.normal.z * extent.z)};
            v.normal = detail::normalizedOrZero(n);
        }
        // A fan from corner 0 is valid because a clipped triangle stays convex; four planes can
        // leave seven corners, hence five triangles.
        for (std::size_t k = 2; k < polygon.size(); ++k) {
            const Vector3 e1 = detail::sub(polygon[k - 1].position, polygon[0].position);
            const Vector3 e2 = detail::sub(polygon[k].position, polygon[0].position);
            const double cx2 = double(e1.y) * e2.z - double(e1.z) * e2.y;
            const double cy2 = double(e1.z) * e2.x - double(e1.x) * e2.z;
            const double cz2 = double(e1.x) * e2.y - double(e1.y) * e2.x;
            // The sum is the square of twice the triangle's area in normalised units, so slivers
            // and repeated corners are dropped here.
            if (cx2 * cx2 + cy2 * cy2 + cz2 * cz2 <= 1e-15) {
                continue;
            }
            if (planes.empty()) {
                raw.vertices[kept++] = polygon[0];
                raw.vertices[kept++] = polygon[k - 1];
                raw.vertices[kept++] = polygon[k];
            } else {
                result.appendTriangle(polygon[0], polygon[k - 1], polygon[k]);
            }
        }
    }
    if (planes.empty()) {
        // Everything past kept is left over from the unprocessed list.
        raw.vertices.resize(kept);
    }
    // out is a reference, so without the move the whole vertex list would be copied on return.
    return std::move(out);
}

Model buildSheetMetalModel(PartKind kind, const Finish& finish, const Vec3& size)
{
    return buildSheetMetalMesh(kind, finish, size).toModel(false);
}

}  // namespace korvale
