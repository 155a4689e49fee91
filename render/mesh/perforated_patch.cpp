// Clipping is linear in parameter space and every emitted vertex, crossings
// included, comes from the surface callback, so cut rims lie exactly on the
// surface. Fronts are wound to agree with the callback's normal and backs against
// it; bands are laid so that they continue that orientation across the shell's
// edge (a rim band faces into its hole, a border band away from the sheet), which
// keeps the front, back and bands one consistently wound closed shell.
#include "render/mesh/perforated_patch.h"

#include <algorithm>
#include <cmath>

#include "render/mesh/mesh_math.h"

namespace korvale {

using namespace detail;

namespace {

// ((B - A) x (C - A)) . nA: positive when the triangle's corner order winds along
// the surface normal, negative when against it.
float windingAlongNormal(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c)
{
    return dot(cross(sub(b.position, a.position), sub(c.position, a.position)), a.normal);
}

Vector2 lerp2(Vector2 p, Vector2 q, float t) { return {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)}; }

}  // namespace

float holeDistance(const std::vector<CorrosionHole>& holes, float u, float v)
{
    float d = 1.0f;
    for (const CorrosionHole& hole : holes) {
        const float x = (u - hole.centreU) / hole.radiusU;
        const float y = (v - hole.centreV) / hole.radiusV;
        const float r = std::sqrt(x * x + y * y);
        const float m = std::min(hole.radiusV, hole.radiusU);
        // The ragged outline never reaches past 1.255 radii, and rounding keeps
        // the order, so a hole whose bound cannot undercut d leaves it as it is:
        // skipping its trigonometry changes no result.
        if (m > 0 && m * (r - 1.26f) >= d) {
            continue;
        }
        const float a = std::atan2(y, x);
        const float boundary = 1.0f + 0.13f * std::sin(5.0f * a + hole.phase) +
                               0.08f * std::sin(11.0f * a - 1.7f * hole.phase) +
                               0.045f * std::sin(19.0f * a + 0.7f * hole.phase);
        const float value = m * (r - boundary);
        d = std::min(value, d);
    }
    return d;
}

float rustValue(const std::vector<CorrosionHole>& holes, float u, float v)
{
    return std::clamp(1.0f - holeDistance(holes, u, v) / 0.035f, 0.0f, 1.0f);
}

void addPerforatedPatch(const PatchSurface& surface, Vector2 a, Vector2 b, Vector2 c)
{
    const Vector2 corners[3] = {a, b, c};
    const float d[3] = {holeDistance(surface.holes, a.x, a.y), holeDistance(surface.holes, b.x, b.y),
                        holeDistance(surface.holes, c.x, c.y)};
    Vector2 kept[6];
    int keptCount = 0;
    Vector2 cut[3];
    int cutCount = 0;
    for (int e = 0; e < 3; ++e) {
        const Vector2 p = corners[e];
        const Vector2 q = corners[(e + 1) % 3];
        const float dp = d[e];
        const float dq = d[(e + 1) % 3];
        // A corner whose distance is not a number fails this test and is dropped.
        if (dp >= 0) {
            kept[keptCount++] = p;
        }
        if ((dp < 0) != (dq < 0)) {
            const Vector2 x = lerp2(p, q, dp / (dp - dq));
            kept[keptCount++] = x;
            cut[cutCount++] = x;
        }
    }

    float strongestWinding = 0;
    for (int k = 2; k < keptCount; ++k) {
        const MeshVertex fa = surface.vertex(kept[0], 0);
        const MeshVertex fb = surface.vertex(kept[k - 1], 0);
        const MeshVertex fc = surface.vertex(kept[k], 0);
        const float s = windingAlongNormal(fa, fb, fc);
        if (std::fabs(s) > std::fabs(strongestWinding)) {
            strongestWinding = s;
        }
        if (s < 0) {
            surface.builder.appendTriangle(fa, fc, fb);
        } else {
            surface.builder.appendTriangle(fa, fb, fc);
        }
        const MeshVertex ba = surface.vertex(kept[0], 1);
        const MeshVertex bb = surface.vertex(kept[k - 1], 1);
        const MeshVertex bc = surface.vertex(kept[k], 1);
        if (s < 0) {
            surface.builder.appendTriangle(ba, bb, bc);
        } else {
            surface.builder.appendTriangle(ba, bc, bb);
        }
    }

    if (cutCount != 2) {
        return;
    }
    if (keptCount < 3) {
        // No face to continue: the rim in the order the crossings were found.
        stripBuilderAddBand(surface, true, cut[0], cut[1]);
        return;
    }
    // The kept polygon runs along the cut from the first crossing to the second,
    // unless corner a was dropped, when the cut is its closing edge and runs back.
    // The band runs against the front face along that edge.
    const bool cornerAKept = d[0] >= 0;
    const Vector2 from = cornerAKept ? cut[0] : cut[1];
    const Vector2 to = cornerAKept ? cut[1] : cut[0];
    if (strongestWinding < 0) {
        stripBuilderAddBand(surface, true, to, from);
    } else {
        stripBuilderAddBand(surface, true, from, to);
    }
}

void stripBuilderAddBand(const PatchSurface& surface, bool rust, Vector2 a, Vector2 b)
{
    MeshVertex fa = surface.vertex(a, 0);
    MeshVertex fb = surface.vertex(b, 0);
    MeshVertex ba = surface.vertex(a, 1);
    MeshVertex bb = surface.vertex(b, 1);
    const Vector3 n = normalizedOrZero(cross(sub(ba.position, fa.position), sub(bb.position, fa.position)));
    for (MeshVertex* v : {&fa, &fb, &ba, &bb}) {
        v->normal = n;
        v->materialKind = rust ? 25.0f : 20.0f;
        if (rust) {
            v->color = packColor(88, 47, 28);
        }
    }
    surface.builder.appendTriangle(fa, ba, bb);
    surface.builder.appendTriangle(fa, bb, fb);
}

void samplePerforatedSurface(const PatchSurface& surface, int rows, int columns)
{
    if (rows <= 0 || columns <= 0) {
        return;
    }
    const float fr = static_cast<float>(rows);
    const float fc = static_cast<float>(columns);
    auto refined = [&](float u0, float u1, float v0, float v1) {
        for (const CorrosionHole& hole : surface.holes) {
            const float spanU = 1.35f * hole.radiusU;
            const float spanV = 1.35f * hole.radiusV;
            if (hole.centreU + spanU > u0 && hole.centreU - spanU < u1 && hole.centreV + spanV > v0 &&
                hole.centreV - spanV < v1) {
                return true;
            }
        }
        return false;
    };

    // Room for the uncut yield up front: large sheets otherwise spend most of
    // their time moving the list as it grows.
    std::size_t subCells = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            subCells += refined(static_cast<float>(c) / fc, static_cast<float>(c + 1) / fc, static_cast<float>(r) / fr,
                                static_cast<float>(r + 1) / fr)
                            ? 16
                            : 1;
        }
    }
    const std::size_t borderSegments = 8 * (static_cast<std::size_t>(rows) + static_cast<std::size_t>(columns));
    surface.builder.reserveRoom((subCells * 4 + borderSegments * 2) * 3);

    for (int r = 0; r < rows; ++r) {
        const float v0 = static_cast<float>(r) / fr;
        const float v1 = static_cast<float>(r + 1) / fr;
        for (int c = 0; c < columns; ++c) {
            const float u0 = static_cast<float>(c) / fc;
            const float u1 = static_cast<float>(c + 1) / fc;
            const int n = refined(u0, u1, v0, v1) ? 4 : 1;
            // Sub-cell corners as whole-number ratios, so the outer ones equal the
            // cell's corners exactly and neighbouring cells meet without cracks.
            const float du = static_cast<float>(columns * n);
            const float dv = static_cast<float>(rows * n);
            for (int sr = 0; sr < n; ++sr) {
                const float va = static_cast<float>(r * n + sr) / dv;
                const float vb = static_cast<float>(r * n + sr + 1) / dv;
                for (int sc = 0; sc < n; ++sc) {
                    const float ua = static_cast<float>(c * n + sc) / du;
                    const float ub = static_cast<float>(c * n + sc + 1) / du;
                    addPerforatedPatch(surface, {ua, va}, {ub, va}, {ub, vb});
                    addPerforatedPatch(surface, {ua, va}, {ub, vb}, {ua, vb});
                }
            }
        }
    }

    // Cells run counter-clockwise in (u, v); whether that is along or against the
    // surface normal decides which borders need their segments reversed for the
    // bands to face away from the sheet.
    const MeshVertex oa = surface.vertex({0, 0}, 0);
    const MeshVertex ob = surface.vertex({1 / fc, 0}, 0);
    const MeshVertex oc = surface.vertex({1 / fc, 1 / fr}, 0);
    const bool cellsAlongNormal = windingAlongNormal(oa, ob, oc) >= 0;

    auto border = [&](Vector2 p, Vector2 q, bool reverse) {
        bool rust = false;
        if (!surface.holes.empty()) {
            const float dp = holeDistance(surface.holes, p.x, p.y);
            const float dq = holeDistance(surface.holes, q.x, q.y);
            if (dp < 0 && dq < 0) {
                return;
            }
            const Vector2 crossing = (dp < 0) != (dq < 0) ? lerp2(p, q, dp / (dp - dq)) : p;
            if (dp < 0) {
                p = crossing;
            } else if (dq < 0) {
                q = crossing;
            }
            rust = std::min(dp, dq) < 0.025f;
        }
        if (reverse) {
            stripBuilderAddBand(surface, rust, q, p);
        } else {
            stripBuilderAddBand(surface, rust, p, q);
        }
    };
    const int alongV = 4 * rows;
    const int alongU = 4 * columns;
    const float fv = static_cast<float>(alongV);
    const float fu = static_cast<float>(alongU);
    for (int k = 0; k < alongV; ++k) {
        border({0, static_cast<float>(k) / fv}, {0, static_cast<float>(k + 1) / fv}, cellsAlongNormal);
    }
    for (int k = 0; k < alongV; ++k) {
        border({1, static_cast<float>(k) / fv}, {1, static_cast<float>(k + 1) / fv}, !cellsAlongNormal);
    }
    for (int k = 0; k < alongU; ++k) {
        border({static_cast<float>(k) / fu, 0}, {static_cast<float>(k + 1) / fu, 0}, !cellsAlongNormal);
    }
    for (int k = 0; k < alongU; ++k) {
        border({static_cast<float>(k) / fu, 1}, {static_cast<float>(k + 1) / fu, 1}, cellsAlongNormal);
    }
}

}  // namespace korvale
