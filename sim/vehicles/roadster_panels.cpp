#include "sim/vehicles/roadster_panels.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <iterator>
#include <numbers>

#include "sim/construction/part_geometry.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/soft_top_fold.h"

// The panels are thin slabs laid along the body's profile curves. Profile heights, the
// fractions that feed them and the sines, powers and exponentials are single precision
// so that the collision follows the drawn body exactly; positions along the grids and
// the box fields are doubles. Every list is built at the kind's default size and then
// scaled per axis to the part's size.

namespace korvale {

namespace {

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Heights over the body coordinate zc (metres along the car, + toward the rear).
float bonnetLine(double zc)
{
    return 0.666f + 0.049f * clamp01((static_cast<float>(zc) + 1.666f) / 1.152f);
}

float deckLine(double zc)
{
    return 0.715f - 0.055f * clamp01((static_cast<float>(zc) - 0.554f) / 1.092f);
}

double wide(float v)
{
    return static_cast<double>(v);
}

void add(std::vector<LocalBox>& boxes, const Vec3& centre, const Vec3& size)
{
    boxes.push_back(LocalBox{centre, size});
}

void appendDoor(std::vector<LocalBox>& boxes)
{
    add(boxes, {0.0, 0.0, 0.0}, {0.034, 0.49, 0.88});
}

void appendDashboard(std::vector<LocalBox>& boxes)
{
    add(boxes, {0.0, 0.005, 0.052}, {1.15, 0.31, 0.052});
    add(boxes, {0.0, 0.16, 0.061}, {1.15, 0.02, 0.024});
    add(boxes, {-0.31, -0.07, 0.09}, {0.09, 0.07, 0.04});
}

void appendWindshield(std::vector<LocalBox>& boxes)
{
    add(boxes, {-0.59, 0.0, 0.022875}, {0.027, 0.49, 0.14});
    add(boxes, {0.59, 0.0, 0.022875}, {0.027, 0.49, 0.14});
    add(boxes, {0.0, 0.245, 0.08575}, {1.18, 0.025, 0.035});
    // The glass leans back by 0.25663266 m per metre of height.
    for (int j = 0; j < 7; ++j) {
        const double y = 0.07 * j - 0.21;
        add(boxes, {0.0, y, 0.022875 + 0.25663266 * y}, {1.16, 0.075, 0.037});
    }
}

void appendBonnet(std::vector<LocalBox>& boxes)
{
    for (int i = 0; i < 8; ++i) {
        const double z = -0.5075 + 0.145 * i;
        add(boxes, {0.0, wide(bonnetLine(z - 1.09)) - 0.6875, z}, {0.9, 0.025, 0.145});
    }
}

void appendBootLid(std::vector<LocalBox>& boxes)
{
    for (int i = 0; i < 8; ++i) {
        const double z = (i + 0.5) * 0.1055 - 0.298;
        add(boxes, {0.0, wide(deckLine(z + 1.1)) - 0.6875, z}, {1.066, 0.025, 0.1055});
    }
}

// side: +1 the right wing (skin at +x), -1 the left.
void appendFrontWing(std::vector<LocalBox>& boxes, double side)
{
    for (int i = 0; i < 20; ++i) {
        const double z = 0.0735 * i - 0.69825;
        const double zc = z - 1.015;
        // The wheel arch: a circle of radius 0.331 about z = -0.001, y = -0.199.
        const float a = static_cast<float>(z + 0.001);
        float yb = -0.3f;
        if (std::fabs(a) < 0.331f) {
            yb = std::max(std::sqrt(std::max(0.109561f - a * a, 0.0f)) - 0.199f, -0.3f);
        }
        const float yt = bonnetLine(zc) - 0.009f - 0.48f;
        if (yt > yb) {
            const float ym = (yb + yt) / 2.0f;
            // The nose tucks the skin rearward, more low down.
            const float r = clamp01((-1.44f - static_cast<float>(zc)) / 0.31f);
            const float q = clamp01(2.0f * (0.68f - (ym + 0.48f)));
            const float tuck = (0.07f + 0.08f * q) * r;
            add(boxes, {0.105 * side, wide(ym), z + wide(tuck)}, {0.025, wide(yt - yb), 0.074});
        }
        // The flange carries the headlamp crown, a bump around zc = -1.69.
        const float bump = (static_cast<float>(zc) + 1.69f) / 0.34f;
        const float y = bonnetLine(zc) + 0.022f + 0.065f * std::exp(-(bump * bump)) - 0.0045f - 0.48f;
        add(boxes, {0.0, wide(y), z}, {0.24, 0.022, 0.074});
    }
}

void appendRearQuarter(std::vector<LocalBox>& boxes, double side)
{
    for (int i = 0; i < 18; ++i) {
        const double z = 0.0684 * i - 0.581;
        const double zc = z + 1.085;
        // The wheel arch is a flat-topped opening.
        const float yb = std::fabs(z + 0.069) < 0.306 ? 0.105f : -0.29f;
        const float yt = deckLine(zc) - 0.012f - 0.48f;
        if (yt > yb) {
            const float ym = (yb + yt) / 2.0f;
            // The tail tucks the skin forward.
            const float r = clamp01((static_cast<float>(zc) - 1.42f) / 0.28f);
            const float q = clamp01(2.0f * (0.66f - (ym + 0.48f)));
            const float tuck = (0.035f + 0.06f * q) * r;
            add(boxes, {0.103 * side, wide(ym), z - wide(tuck)}, {0.025, wide(yt - yb), 0.069});
        }
        add(boxes, {0.05 * side, wide(deckLine(zc) + 0.016f - 0.48f), z}, {0.16, 0.022, 0.069});
    }
}

void appendTailPanel(std::vector<LocalBox>& boxes)
{
    constexpr double width = 0.16625;
    for (int i = 0; i < 8; ++i) {
        const double x = (i + 0.5) * width - 0.665;
        const float xf = static_cast<float>(x);
        const float u = xf / 0.665f;
        const float u2 = u * u;
        const float htop = 0.67f + 0.012f * (1.0f - u2);
        const float hbot = 0.21f + 0.025f * (1.0f - std::fabs(u));
        const float zr = 1.68f + 0.035f * (1.0f - u2 * u2);  // the rear bulge
        for (int j = 0; j < 4; ++j) {
            const float phi = (static_cast<float>(j) + 0.5f) / 4.0f;
            const float back = (1.0f - phi) * (1.0f - phi);
            add(boxes, {x, wide(hbot + phi * (htop - hbot)) - 0.46, wide(zr - 0.055f * back) - 1.655},
                {width, wide((htop - hbot) / 4.0f), 0.022});
        }
        float yl = 0.0f;
        if (std::fabs(xf) <= 0.533f) {
            const float v = xf / 0.533f;
            yl = 0.66f + 0.025f * (1.0f - v * v);
        } else {
            yl = 0.66f - 0.012f * (std::fabs(xf) - 0.533f) / 0.132f;
        }
        for (const float f : {0.25f, 0.75f}) {
            add(boxes, {x, wide(yl + f * (htop - yl)) - 0.466, wide(1.649f + f * (zr - 1.649f)) - 1.655},
                {width, 0.012, wide((zr - 1.649f) / 2.0f)});
        }
    }
}

// Scuttle front edge height across the car (shared with the front bulkhead panel).
float scuttleFrontEdge(float x)
{
    if (std::fabs(x) <= 0.458f) {
        const float v = x / 0.458f;
        return 0.715f + 0.025f * (1.0f - v * v);
    }
    const float s = clamp01((std::fabs(x) - 0.46f) / 0.237f);
    return 0.715f + 0.0220004f * std::sin(std::numbers::pi_v<float> * s) - 0.009f * s;
}

void appendFloor(std::vector<LocalBox>& boxes)
{
    static constexpr LocalBox fixed[] = {
        {{0.0, -0.21, 0.0}, {1.22, 0.035, 1.32}},  // floor pan
        {{0.0, -0.152, 0.385}, {0.13, 0.037, 0.19}},
        {{-0.3, -0.235, -1.04}, {0.08, 0.07, 1.3}},
        {{0.3, -0.235, -1.04}, {0.08, 0.07, 1.3}},
        {{-0.4125, -0.19, -1.016}, {0.275, 0.08, 0.1}},
        {{-0.525, -0.155, -1.016}, {0.135, 0.03, 0.135}},
        {{0.4125, -0.19, -1.016}, {0.275, 0.08, 0.1}},
        {{0.525, -0.155, -1.016}, {0.135, 0.03, 0.135}},
        {{-0.65, -0.16, 0.08}, {0.08, 0.14, 1.0}},
        {{0.65, -0.16, 0.08}, {0.08, 0.14, 1.0}},
        {{0.0, -0.06, -1.699}, {0.94, 0.31, 0.035}},
        {{0.0, -0.115, -1.731}, {1.33, 0.075, 0.07}},
        {{0.0, -0.14, 1.712}, {1.32, 0.075, 0.07}},
        {{0.0, -0.17, 1.13}, {1.08, 0.035, 0.91}},
    };
    boxes.insert(boxes.end(), std::begin(fixed), std::end(fixed));

    // Rear deck: columns left to right, rows front to rear.
    for (int i = 0; i < 12; ++i) {
        const double x = (i + 0.5) * 1.066 / 12.0 - 0.533;
        const float v = static_cast<float>(x) / 0.533f;
        const float crown = 0.025f * (1.0f - v * v);
        for (int j = 0; j < 6; ++j) {
            const double z = (j + 0.5) * 0.209 / 6.0 + 0.59;
            add(boxes, {x, wide(deckLine(z) + crown) - 0.406, z}, {1.066 / 12.0, 0.012, 0.209 / 6.0});
        }
    }

    // Rear bulkhead: columns left to right, rows bottom up; it leans forward as it rises.
    for (int i = 0; i < 12; ++i) {
        const double x = (i + 0.5) * 1.348 / 12.0 - 0.674;
        const float xf = static_cast<float>(x);
        constexpr float deckAtBulkhead = 0.7131868f;  // the deck line at zc = 0.59
        float ytop = 0.0f;
        if (std::fabs(xf) <= 0.533f) {
            const float v = xf / 0.533f;
            ytop = deckAtBulkhead + 0.025f * (1.0f - v * v);
        } else {
            const float s = clamp01((std::fabs(xf) - 0.535f) / 0.162f);
            ytop = deckAtBulkhead + 0.022f * std::sin(std::numbers::pi_v<float> * s) - 0.012f * s;
        }
        const float height = ytop - 0.2195f;
        for (int j = 0; j < 8; ++j) {
            const float f = (static_cast<float>(j) + 0.5f) / 8.0f;
            add(boxes, {x, wide(0.2075f + f * height) - 0.4, 0.664 - 0.065 * wide(f)},
                {1.348 / 12.0, wide(height / 8.0f), 0.027});
        }
    }

    add(boxes, {-0.674, 0.051, 0.711}, {0.016, 0.5, 0.177});
    add(boxes, {0.674, 0.051, 0.711}, {0.016, 0.5, 0.177});

    // Scuttle: columns left to right, rows front to rear, rising along a smoothstep.
    for (int i = 0; i < 12; ++i) {
        const double x = (i + 0.5) * 1.22 / 12.0 - 0.61;
        const float xf = static_cast<float>(x);
        const float e = scuttleFrontEdge(xf);
        const float v = xf / 0.61f;
        const float v2 = v * v;
        const float c = 0.7294141f + 0.0955859f * (1.0f - v2 * v2);
        for (int j = 0; j < 8; ++j) {
            const float f = (static_cast<float>(j) + 0.5f) / 8.0f;
            const float rise = f * f * (3.0f - 2.0f * f);
            add(boxes, {x, wide(e + (c - e) * rise) - 0.409, 0.166 * wide(f) - 0.511},
                {1.22 / 12.0, 0.018, 0.02075});
        }
    }

    // Front bulkhead panel: one column under each scuttle column, from 0.625 up.
    for (int i = 0; i < 12; ++i) {
        const double x = (i + 0.5) * 1.22 / 12.0 - 0.61;
        const double yt = wide(scuttleFrontEdge(static_cast<float>(x)) - 0.018f);
        add(boxes, {x, (yt + 0.625) / 2.0 - 0.4, -0.517}, {1.22 / 12.0, yt - 0.625, 0.012});
    }

    add(boxes, {-0.56, 0.04, -0.53}, {0.016, 0.47, 0.26});
    add(boxes, {0.56, 0.04, -0.53}, {0.016, 0.47, 0.26});

    // Firewall, bottom up, leaning forward.
    for (int j = 0; j < 7; ++j) {
        const double y = 0.062 * j - 0.18;
        add(boxes, {0.0, y, -0.65 + 0.34 * (y + 0.18)}, {1.12, 0.065, 0.025});
    }
}

// The box around the bounds low..high of points in the soft-top frame.
inline LocalBox boxAround(const Vec3& low, const Vec3& high)
{
    constexpr double grow = 0.016;
    return {(low + high) * 0.5 + Vec3{0.0, -0.98, -0.18}, high - low + Vec3{grow, grow, grow}};
}

// The box appendPointsBoundingBox appends for count (at least 1) points.
inline LocalBox boundsOf(const Vec3* points, std::size_t count)
{
    Vec3 low = points[0];
    Vec3 high = points[0];
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3& p = points[i];
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    return boxAround(low, high);
}

// boundsOf for two and four points, the same minima and maxima taken in the same order
// without the loop.
inline LocalBox boundsOf(const Vec3& a, const Vec3& b)
{
    return boxAround({std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
                     {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)});
}

inline LocalBox boundsOf(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d)
{
    return boxAround({std::min(std::min(std::min(a.x, b.x), c.x), d.x), std::min(std::min(std::min(a.y, b.y), c.y), d.y),
                      std::min(std::min(std::min(a.z, b.z), c.z), d.z)},
                     {std::max(std::max(std::max(a.x, b.x), c.x), d.x), std::max(std::max(std::max(a.y, b.y), c.y), d.y),
                      std::max(std::max(std::max(a.z, b.z), c.z), d.z)});
}

// The raised soft top at station s: z(s), hw(s) and yf(s, n) = lift + crown(n) sin(pi s).
struct RaisedStation {
    double z;
    double halfWidth;
    double lift;
    double sine;
};

RaisedStation raisedStation(float s)
{
    RaisedStation st;
    st.z = static_cast<double>(0.88425f * s - 0.38425f);
    st.sine = static_cast<double>(std::sin(std::numbers::pi_v<float> * s));
    st.halfWidth = 0.57 + 0.045 * st.sine - 0.03 * static_cast<double>(s);
    st.lift = 1.215 + static_cast<double>(0.075f * s);
    return st;
}

double crownOf(double n)
{
    return 0.025 + 0.02 * (1.0 - n * n);
}

// What of the soft top's raised shape the fold does not change, worked out once: the
// cover's 17 rows of stations and 40 column edges (edge 2a is column a's left edge, 2a + 1
// its right one), each row's distinct raised heights, and the bows' raised points. A row
// has fewer heights than edges: the crown of an edge depends on the square of its lateral
// fraction, and at the front edge the crown's sine is 0.
struct SoftTopRaised {
    static constexpr int edgeCount = 40;
    std::array<double, edgeCount> edgeN;
    std::array<RaisedStation, 17> rows;
    std::array<int, 18> rowStart;  // row r's heights are height[rowStart[r]] to height[rowStart[r + 1] - 1]
    std::array<double, 17 * edgeCount> height;
    std::array<std::array<int, edgeCount>, 17> heightOf;  // per row and edge, its index into height
    std::array<std::array<Vec3, 17>, 3> bowPoints;         // per bow, lateral fractions -1 + k / 8
};

const SoftTopRaised& softTopRaised()
{
    static const SoftTopRaised raised = [] {
        SoftTopRaised top;
        for (int a = 0; a < 20; ++a) {
            top.edgeN[2 * a] = -1.0 + 0.1 * a;
            top.edgeN[2 * a + 1] = top.edgeN[2 * a] + 0.1;
        }
        int next = 0;
        for (int r = 0; r <= 16; ++r) {
            const RaisedStation& st = top.rows[r] = raisedStation(static_cast<float>(r) / 16.0f);
            top.rowStart[r] = next;
            for (int e = 0; e < SoftTopRaised::edgeCount; ++e) {
                const double y = st.lift + crownOf(top.edgeN[e]) * st.sine;
                int h = top.rowStart[r];
                while (h < next && top.height[h] != y) {
                    ++h;
                }
                if (h == next) {
                    top.height[next++] = y;
                }
                top.heightOf[r][e] = h;
            }
        }
        top.rowStart[17] = next;
        constexpr float stations[3] = {0.0f, 0.49f, 0.94f};
        for (int i = 0; i < 3; ++i) {
            const RaisedStation st = raisedStation(stations[i]);
            for (int k = 0; k <= 16; ++k) {
                const double n = -1.0 + k / 8.0;  // an eighth is exact: segment k ends where k + 1 starts
                top.bowPoints[i][k] = {n * st.halfWidth, st.lift + crownOf(n) * st.sine - 0.022, st.z};
            }
        }
        return top;
    }();
    return raised;
}

// The soft top's boxes at its fold: the raised cover, curtain and bows pushed through
// the fold paths, one box around each few points. The bows' fold is worked out once and
// the station terms once per station. A fabric point moves in y and z by its raised y
// and z alone, so each distinct raised height of a row is moved once and every point
// takes its own x; neighbouring bow segments share their ends. Every value is what the
// point functions give, bit for bit.
void appendSoftTop(std::vector<LocalBox>& boxes, float fold)
{
    const SoftTopRaised& raised = softTopRaised();
    const SoftTopFold moved = softTopFoldAt(fold);
    const std::size_t first = boxes.size();
    boxes.resize(first + 392);
    LocalBox* out = boxes.data() + first;

    // Cover: 20 columns of 16 rows; row r spans the stations r / 16 and (r + 1) / 16.
    std::array<double, 17 * SoftTopRaised::edgeCount> movedY;
    std::array<double, 17 * SoftTopRaised::edgeCount> movedZ;
    for (int r = 0; r <= 16; ++r) {
        const int h = raised.rowStart[r];
        const double z = raised.rows[r].z;
        softTopFabricHeights(moved, softTopStationAt(moved, z), z, &raised.height[h], &movedY[h], &movedZ[h],
                             static_cast<std::size_t>(raised.rowStart[r + 1] - h));
    }
    // A cover box bounds the points left r, right r, left r + 1 and right r + 1. std::min
    // and std::max keep the first of equal values, so the bounds of each row's pair, taken
    // once and then paired, are those of the four points taken in turn, bit for bit.
    std::array<Vec3, 17> pairLow;
    std::array<Vec3, 17> pairHigh;
    for (int a = 0; a < 20; ++a) {
        const int l = 2 * a;
        const int rt = l + 1;
        for (int r = 0; r <= 16; ++r) {
            const double xl = softTopFabricX(moved, raised.edgeN[l] * raised.rows[r].halfWidth);
            const double xr = softTopFabricX(moved, raised.edgeN[rt] * raised.rows[r].halfWidth);
            const int hl = raised.heightOf[r][l];
            const int hr = raised.heightOf[r][rt];
            pairLow[r] = {std::min(xl, xr), std::min(movedY[hl], movedY[hr]), std::min(movedZ[hl], movedZ[hr])};
            pairHigh[r] = {std::max(xl, xr), std::max(movedY[hl], movedY[hr]), std::max(movedZ[hl], movedZ[hr])};
        }
        for (int r = 0; r < 16; ++r) {
            const Vec3& l0 = pairLow[r];
            const Vec3& l1 = pairLow[r + 1];
            const Vec3& h0 = pairHigh[r];
            const Vec3& h1 = pairHigh[r + 1];
            *out++ = boxAround({std::min(l0.x, l1.x), std::min(l0.y, l1.y), std::min(l0.z, l1.z)},
                               {std::max(h0.x, h1.x), std::max(h0.y, h1.y), std::max(h0.z, h1.z)});
        }
    }

    // Rear curtain: 12 strips between 13 lines across it, each line's two ends mirrored.
    std::array<std::array<Vec3, 2>, 13> lines;
    for (int b = 0; b <= 12; ++b) {
        const double v = static_cast<double>(b) / 12.0;
        const double w = 0.54 + 0.05 * v;
        const double h = 1.29 - 0.57 * v;
        const double d = 0.5 + 0.27 * v;
        double y = 0.0;
        double z = 0.0;
        softTopFabricHeights(moved, softTopStationAt(moved, d), d, &h, &y, &z, 1);
        lines[b] = {Vec3{softTopFabricX(moved, -w), y, z}, Vec3{softTopFabricX(moved, w), y, z}};
    }
    for (int b = 0; b < 12; ++b) {
        *out++ = boundsOf(lines[b][0], lines[b][1], lines[b + 1][0], lines[b + 1][1]);
    }

    // Bows: sixteen segments between seventeen points, then the two arms.
    std::array<Vec3, 17> bowPoints;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k <= 16; ++k) {
            bowPoints[k] = softTopBowPoint(moved, i, raised.bowPoints[i][k]);
        }
        for (int k = 0; k < 16; ++k) {
            *out++ = boundsOf(bowPoints[k], bowPoints[k + 1]);
        }
        for (const int side : {-1, 1}) {
            const std::array<Vec3, 3> arm = softTopSideLinkage(moved, side, i);
            *out++ = boundsOf(arm[0], arm[1]);
            *out++ = boundsOf(arm[1], arm[2]);
        }
    }
    assert(out == boxes.data() + boxes.size());
}

std::vector<LocalBox> buildDefaultList(const Part& part)
{
    const int32_t kind = part.kind;
    std::vector<LocalBox> boxes;
    switch (static_cast<PartKind>(kind)) {
    case PartKind::RoadsterFloor:
        appendFloor(boxes);
        break;
    case PartKind::RoadsterBonnet:
        appendBonnet(boxes);
        break;
    case PartKind::RoadsterRightFrontWing:
        appendFrontWing(boxes, 1.0);
        break;
    case PartKind::RoadsterLeftFrontWing:
        appendFrontWing(boxes, -1.0);
        break;
    case PartKind::RoadsterDoor:
    case PartKind::RoadsterLeftDoor:
        appendDoor(boxes);
        break;
    case PartKind::RoadsterRightRearQuarter:
        appendRearQuarter(boxes, 1.0);
        break;
    case PartKind::RoadsterLeftRearQuarter:
        appendRearQuarter(boxes, -1.0);
        break;
    case PartKind::RoadsterBootLid:
        appendBootLid(boxes);
        break;
    case PartKind::RoadsterTailPanel:
        appendTailPanel(boxes);
        break;
    case PartKind::RoadsterWindshield:
        appendWindshield(boxes);
        break;
    case PartKind::RoadsterDashboard:
        appendDashboard(boxes);
        break;
    case PartKind::RoadsterEngine1275:
    case PartKind::SpokedRoadWheel:
        add(boxes, {}, roadsterPartDefaultSize(kind));
        break;
    case PartKind::RoadsterSoftTop:
        appendSoftTop(boxes, part.openFraction());
        break;
    default:
        add(boxes, {}, {});
        break;
    }
    return boxes;
}

// Only an axis whose size differs from the default is touched, so an unsized part
// keeps its boxes exactly as built.
double scaled(double value, double partExtent, double defaultExtent)
{
    return partExtent == defaultExtent ? value : value * partExtent / defaultExtent;
}

}  // namespace

Vec3 roadsterPartDefaultSize(int32_t kind)
{
    if (kind < kindValue(PartKind::RoadsterFloor) || kind > kindValue(PartKind::RoadsterSoftTop)) {
        return {};
    }
    return partKindDefaultSize(kind);
}

std::vector<LocalBox> roadsterPanelGeometry(const Part& part)
{
    std::vector<LocalBox> boxes = buildDefaultList(part);
    const Vec3 d = roadsterPartDefaultSize(part.kind);
    if (!(d.x > 0.0) || boxes.empty()) {
        return boxes;
    }
    const Vec3 s = partSize(part);
    if (s == d) {
        return boxes;  // every box would scale by exactly 1
    }
    for (LocalBox& box : boxes) {
        box.centre = {scaled(box.centre.x, s.x, d.x), scaled(box.centre.y, s.y, d.y), scaled(box.centre.z, s.z, d.z)};
        box.size = {scaled(box.size.x, s.x, d.x), scaled(box.size.y, s.y, d.y), scaled(box.size.z, s.z, d.z)};
    }
    return boxes;
}

void appendPointsBoundingBox(std::vector<LocalBox>& boxes, const std::vector<Vec3>& points)
{
    if (!points.empty()) {
        boxes.push_back(boundsOf(points.data(), points.size()));
    }
}

}  // namespace korvale
