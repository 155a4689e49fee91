#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/vec.h"

namespace korvale {

// The roadster's folding soft top in its top frame (metres; x toward the car's right,
// y up, z toward the rear); the soft-top part's frame is this frame moved so that
// (0, 0.98, 0.18) is its origin. Fold fractions are clamped to 0 (raised) .. 1
// (folded rearward); bows are 0 (front), 1 and 2 (rear).

// Where a point fixed to the bow, lying at point when the top is raised, goes.
Vec3 softTopBowPoint(int32_t bow, float fold, const Vec3& point);

// The side arm of the bow on side -1 (left) or +1 (right): side pivot, knee, bow end.
std::vector<Vec3> softTopSideLinkage(int32_t side, int32_t bow, float fold);

// Where the fabric point lying at point when the top is raised goes.
Vec3 softTopFabricPoint(float fold, const Vec3& point);

// The fold paths at one fold fraction, worked out once for the many points of a box
// list. The overloads below equal the functions above bit for bit.
struct SoftTopFold {
    float t = 0.0f;               // clamped fold fraction
    double cosTurn = 1.0;         // the bows' quarter-turn angle pi t / 2
    double sinTurn = 0.0;
    double curtainLift = 0.0;     // 0.15 sin(pi t), metres
    std::array<Vec3, 3> raisedPivot;  // per bow
    std::array<Vec3, 3> pivot;        // per bow, at t
};
SoftTopFold softTopFoldAt(float fold);
Vec3 softTopBowPoint(const SoftTopFold& fold, int32_t bow, const Vec3& point);

// What a fabric point's motion takes from its z alone, shared by points of one station.
struct SoftTopStation {
    int32_t frontBow = 0;         // 0 or 1; the rear bow follows it
    float lambda = 0.0f;          // blend from the front bow to the rear one
    bool gathers = false;         // ahead of the rear bow, where the fabric gathers
    double gathering = 0.0;       // added to y where it gathers, metres
    double edgeLine = 0.0;        // raised fabric edge height at the station, metres
    // The station's z less the raised pivot z of its front and of its rear bow, times the
    // sine and the cosine of the bows' turn: the part of their turn its points share.
    std::array<double, 2> bowZSin{};
    std::array<double, 2> bowZCos{};
};
SoftTopStation softTopStationAt(const SoftTopFold& fold, double z);
// The fabric point at the fold; station must be softTopStationAt(fold, point.z).
Vec3 softTopFabricPoint(const SoftTopFold& fold, const SoftTopStation& station, const Vec3& point);
// A moved fabric point's y and z depend on its raised y and z alone, and for a finite
// raised x its x is softTopFabricX of it (a raised -0 turns +0 once the top moves): raised
// points that differ only in x are moved once and given their own x.
inline double softTopFabricX(const SoftTopFold& fold, double x)
{
    return fold.t == 0.0f ? x : 0.0 + x;
}
// The moved y and z of count finite fabric points of the station, all at its z, with
// raised heights y[i]: movedY[i] and movedZ[i].
void softTopFabricHeights(const SoftTopFold& fold, const SoftTopStation& station, double z, const double* y,
                          double* movedY, double* movedZ, std::size_t count);

// softTopSideLinkage at a worked-out fold, without the list.
std::array<Vec3, 3> softTopSideLinkage(const SoftTopFold& fold, int32_t side, int32_t bow);

}  // namespace korvale
