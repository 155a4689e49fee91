#include "sim/mechanics/soft_top_fold.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Each bow's pivot travels from its raised place to its folded place, lifted on the
// way, while the bow turns a quarter turn rearward about x; the fabric rides on the two
// bows around it, blended by its station between them. Station terms and fold angles
// are single precision, positions double, so the drawn top and its collision agree.

namespace korvale {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

struct Bow {
    float station;
    double foldedHeight;
    double foldedZ;
    double lift;
    double link;
};

constexpr Bow bows[3] = {
    {0.0f, 0.79, 0.61, 0.42, 0.5},
    {0.49f, 0.808, 0.67, 0.22, 0.35},
    {0.94f, 0.826, 0.70, 0.08, 0.29},
};

float clampFold(float fold)
{
    if (!(fold > 0.0f)) {
        return 0.0f;
    }
    return std::min(fold, 1.0f);
}

double stationZ(float s)
{
    return static_cast<double>(0.88425f * s - 0.38425f);
}

double halfWidth(float s)
{
    return 0.57 + 0.045 * static_cast<double>(std::sin(pi * s)) - 0.03 * static_cast<double>(s);
}

double edgeLine(float s)
{
    return 1.215 + static_cast<double>(0.075f * s) + 0.025 * static_cast<double>(std::sin(pi * s));
}

const Bow& bowOf(int32_t bow)
{
    return bows[std::clamp(bow, 0, 2)];
}

Vec3 raisedPivot(const Bow& b)
{
    return {0.0, edgeLine(b.station) - 0.022, stationZ(b.station)};
}

Vec3 pivotAt(const Bow& b, float t)
{
    const Vec3 p0 = raisedPivot(b);
    const double y = p0.y + static_cast<double>(t) * (b.foldedHeight - p0.y) + b.lift * static_cast<double>(std::sin(pi * t));
    const double z = p0.z + static_cast<double>(std::sin(pi * t / 2.0f)) * (b.foldedZ - p0.z);
    return {0.0, y, z};
}

}  // namespace

Vec3 softTopBowPoint(int32_t bow, float fold, const Vec3& point)
{
    const float t = clampFold(fold);
    const Bow& b = bowOf(bow);
    const Vec3 d = point - raisedPivot(b);
    const float theta = pi * t / 2.0f;
    const double c = static_cast<double>(std::cos(theta));
    const double s = static_cast<double>(std::sin(theta));
    return pivotAt(b, t) + Vec3{d.x, d.y * c - d.z * s, d.y * s + d.z * c};
}

std::vector<Vec3> softTopSideLinkage(int32_t side, int32_t bow, float fold)
{
    const float t = clampFold(fold);
    const Bow& b = bowOf(bow);
    const double sigma = side < 0 ? -1.0 : 1.0;
    const Vec3 k0{0.575 * sigma, b.foldedHeight, 0.42};
    const Vec3 pivot = pivotAt(b, t);
    const Vec3 k2{sigma * halfWidth(b.station), pivot.y, pivot.z};
    const Vec3 d = k2 - k0;
    const double chord = length(d);
    const Vec3 u = d * (1.0 / std::max(chord, 0.001));
    const Vec3 n = Vec3{0.0, -d.z, d.y} * (1.0 / std::max(std::hypot(d.y, d.z), 0.001));
    const Vec3 across{u.y * n.z - u.z * n.y, -u.x * n.z, u.x * n.y};
    const float phi = pi * t / 2.0f;
    const Vec3 e = n * static_cast<double>(std::cos(phi)) - across * (sigma * static_cast<double>(std::sin(phi)));
    const double h = std::sqrt(std::max(b.link * b.link - chord * chord / 4.0, 0.0001));
    const Vec3 k1 = (k0 + k2) * 0.5 + e * h;
    return {k0, k1, k2};
}

Vec3 softTopFabricPoint(float fold, const Vec3& point)
{
    const float t = clampFold(fold);
    if (t == 0.0f) {
        return point;
    }
    const float u = std::clamp(static_cast<float>((point.z + 0.38425) / 0.88425), 0.0f, 1.0f);
    int32_t front = 0;
    float lambda = 0.0f;
    if (u <= 0.49f) {
        lambda = u / 0.49f;
    } else {
        front = 1;
        lambda = (u - 0.49f) / 0.45f;
    }
    const Vec3 qa = softTopBowPoint(front, t, point);
    const Vec3 qb = softTopBowPoint(front + 1, t, point);
    Vec3 q = qa + (qb - qa) * static_cast<double>(lambda);
    if (u < 0.94f) {
        // The fabric gathers in two waves per bow segment as it folds.
        q.y += static_cast<double>(0.03f * t * std::sin(4.0f * pi * lambda));
    }
    // The rear curtain, hanging below the roof line, folds down behind the seats.
    const double w = std::clamp((edgeLine(u) - point.y) / 0.18, 0.0, 1.0);
    const double curtain = (point.y - 0.72) / 0.57;
    const double td = static_cast<double>(t);
    const double yq = 0.78 + 0.0484 * curtain - 0.15 * (point.z - (0.77 - 0.27 * curtain))
                    + 0.012 * static_cast<double>(std::sin(4.0f * pi * static_cast<float>(1.0 - curtain)));
    const Vec3 r{point.x, point.y + td * (yq - point.y) + 0.15 * static_cast<double>(std::sin(pi * t)),
                 point.z + td * (0.61 + 0.114 * curtain - point.z)};
    return q + (r - q) * w;
}

}  // namespace korvale
