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

// A point fixed to bow i (0..2) at the fold.
inline Vec3 onBow(const SoftTopFold& fold, int32_t i, const Vec3& point)
{
    const Vec3 d = point - fold.raisedPivot[i];
    const double c = fold.cosTurn;
    const double s = fold.sinTurn;
    return fold.pivot[i] + Vec3{d.x, d.y * c - d.z * s, d.y * s + d.z * c};
}

// onBow of bow front + j for a point of the station, its z terms taken from the station.
inline Vec3 onStationBow(const SoftTopFold& fold, const SoftTopStation& station, int32_t j, const Vec3& point)
{
    const int32_t i = station.frontBow + j;
    const double dx = point.x - fold.raisedPivot[i].x;
    const double dy = point.y - fold.raisedPivot[i].y;
    return fold.pivot[i] + Vec3{dx, dy * fold.cosTurn - station.bowZSin[j], dy * fold.sinTurn + station.bowZCos[j]};
}

// The rear curtain's own path for the point at the fold; x stays.
inline Vec3 curtainPath(const SoftTopFold& fold, const Vec3& point)
{
    const double curtain = (point.y - 0.72) / 0.57;
    const double td = static_cast<double>(fold.t);
    const double yq = 0.78 + 0.0484 * curtain - 0.15 * (point.z - (0.77 - 0.27 * curtain))
                    + 0.012 * static_cast<double>(std::sin(4.0f * pi * static_cast<float>(1.0 - curtain)));
    return {point.x, point.y + td * (yq - point.y) + fold.curtainLift, point.z + td * (0.61 + 0.114 * curtain - point.z)};
}

// softTopFabricPoint at a worked-out fold and station; with heightsOnly its x is left
// unchecked and unused, for a point whose x the bows carry to a non-zero one.
template <bool heightsOnly = false>
inline Vec3 fabricPointAt(const SoftTopFold& fold, const SoftTopStation& station, const Vec3& point)
{
    if (fold.t == 0.0f) {
        return point;
    }
    const Vec3 qa = onStationBow(fold, station, 0, point);
    const Vec3 qb = onStationBow(fold, station, 1, point);
    Vec3 q = qa + (qb - qa) * static_cast<double>(station.lambda);
    if (station.gathers) {
        q.y += station.gathering;
    }
    // The rear curtain, hanging below the roof line, folds down behind the seats. At or
    // above the edge line its weight is a zero, and adding a zero changes no non-zero
    // value: the curtain path is skipped there.
    const double below = station.edgeLine - point.y;
    if (below <= 0.0 && (heightsOnly || q.x != 0.0) && q.y != 0.0 && q.z != 0.0) {
        return q;
    }
    const double w = std::clamp(below / 0.18, 0.0, 1.0);
    return q + (curtainPath(fold, point) - q) * w;
}

// The side arm of bow b whose pivot is at pivot, the knee turned out by the angle whose
// cosine and sine are given (the bows' turn, pi t / 2).
std::array<Vec3, 3> sideLinkage(int32_t side, const Bow& b, const Vec3& pivot, double cosTurn, double sinTurn)
{
    const double sigma = side < 0 ? -1.0 : 1.0;
    const Vec3 k0{0.575 * sigma, b.foldedHeight, 0.42};
    const Vec3 k2{sigma * halfWidth(b.station), pivot.y, pivot.z};
    const Vec3 d = k2 - k0;
    const double chord = length(d);
    const Vec3 u = d * (1.0 / std::max(chord, 0.001));
    const Vec3 n = Vec3{0.0, -d.z, d.y} * (1.0 / std::max(std::hypot(d.y, d.z), 0.001));
    const Vec3 across{u.y * n.z - u.z * n.y, -u.x * n.z, u.x * n.y};
    const Vec3 e = n * cosTurn - across * (sigma * sinTurn);
    const double h = std::sqrt(std::max(b.link * b.link - chord * chord / 4.0, 0.0001));
    const Vec3 k1 = (k0 + k2) * 0.5 + e * h;
    return {k0, k1, k2};
}

}  // namespace

SoftTopFold softTopFoldAt(float fold)
{
    SoftTopFold f;
    f.t = clampFold(fold);
    const float theta = pi * f.t / 2.0f;
    f.cosTurn = static_cast<double>(std::cos(theta));
    f.sinTurn = static_cast<double>(std::sin(theta));
    f.curtainLift = 0.15 * static_cast<double>(std::sin(pi * f.t));
    for (int32_t i = 0; i < 3; ++i) {
        f.raisedPivot[i] = raisedPivot(bows[i]);
        f.pivot[i] = pivotAt(bows[i], f.t);
    }
    return f;
}

Vec3 softTopBowPoint(const SoftTopFold& fold, int32_t bow, const Vec3& point)
{
    return onBow(fold, std::clamp(bow, 0, 2), point);
}

Vec3 softTopBowPoint(int32_t bow, float fold, const Vec3& point)
{
    return softTopBowPoint(softTopFoldAt(fold), bow, point);
}

std::vector<Vec3> softTopSideLinkage(int32_t side, int32_t bow, float fold)
{
    const float t = clampFold(fold);
    const Bow& b = bowOf(bow);
    const float phi = pi * t / 2.0f;
    const std::array<Vec3, 3> arm =
        sideLinkage(side, b, pivotAt(b, t), static_cast<double>(std::cos(phi)), static_cast<double>(std::sin(phi)));
    return {arm.begin(), arm.end()};
}

std::array<Vec3, 3> softTopSideLinkage(const SoftTopFold& fold, int32_t side, int32_t bow)
{
    const int32_t i = std::clamp(bow, 0, 2);
    return sideLinkage(side, bows[i], fold.pivot[i], fold.cosTurn, fold.sinTurn);
}

SoftTopStation softTopStationAt(const SoftTopFold& fold, double z)
{
    SoftTopStation station;
    const float u = std::clamp(static_cast<float>((z + 0.38425) / 0.88425), 0.0f, 1.0f);
    if (u <= 0.49f) {
        station.lambda = u / 0.49f;
    } else {
        station.frontBow = 1;
        station.lambda = (u - 0.49f) / 0.45f;
    }
    // The fabric gathers in two waves per bow segment as it folds; none behind the rear bow.
    station.gathers = u < 0.94f;
    if (station.gathers) {
        station.gathering = static_cast<double>(0.03f * fold.t * std::sin(4.0f * pi * station.lambda));
    }
    station.edgeLine = edgeLine(u);
    for (int32_t j = 0; j < 2; ++j) {
        const double dz = z - fold.raisedPivot[station.frontBow + j].z;
        station.bowZSin[j] = dz * fold.sinTurn;
        station.bowZCos[j] = dz * fold.cosTurn;
    }
    return station;
}

Vec3 softTopFabricPoint(const SoftTopFold& fold, const SoftTopStation& station, const Vec3& point)
{
    return fabricPointAt(fold, station, point);
}

void softTopFabricHeights(const SoftTopFold& fold, const SoftTopStation& station, double z, const double* y,
                          double* movedY, double* movedZ, std::size_t count)
{
    // A finite x takes no part in y and z. 1 stands in for it: the bows carry it to 1,
    // so the skip of the curtain path needs no look at it.
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3 moved = fabricPointAt<true>(fold, station, {1.0, y[i], z});
        movedY[i] = moved.y;
        movedZ[i] = moved.z;
    }
}

Vec3 softTopFabricPoint(float fold, const Vec3& point)
{
    const SoftTopFold f = softTopFoldAt(fold);
    return softTopFabricPoint(f, softTopStationAt(f, point.z), point);
}

}  // namespace korvale
