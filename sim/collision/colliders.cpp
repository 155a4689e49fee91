// Separating-axis tests of oriented boxes. The fifteen candidate axes are the three of
// the first shape, the three of the collider and their nine cross products (first
// shape's axis outer). Projections, radii and separations are rounded to single
// precision before they are compared, so the tolerances below (1e-5 parallel slack,
// 5e-5 early entry, 1e-4 resting overlap) hold at any distance from the origin.

#include "sim/collision/colliders.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace korvale {

namespace {

constexpr std::array<Vec3, 3> worldAxes{Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, Vec3{0.0, 0.0, 1.0}};

// The standing body: an upright cylinder of this radius (metres).
constexpr float bodyCylinderRadius = 0.28f;

bool isCylinderFootprint(double ex, double ez)
{
    return ex == static_cast<double>(bodyCylinderRadius) && ez == static_cast<double>(bodyCylinderRadius);
}

// The candidates of two axis triples in their fixed order (first's three, second's
// three, the nine crosses with first outer), each normalised when it is reached and the
// near-zero crosses of parallel axes left out. A test that stops at its first separating
// axis pays only for the axes it reached.
struct CandidateAxes {
    const std::array<Vec3, 3>& first;
    const std::array<Vec3, 3>& second;
    int index = 0;

    // The next candidate into n; false once all fifteen have been given.
    bool next(Vec3& n)
    {
        while (index < 15) {
            const int i = index++;
            const Vec3 axis = i < 3   ? first[i]
                              : i < 6 ? second[i - 3]
                                      : cross(first[(i - 6) / 3], second[(i - 6) % 3]);
            const double len = length(axis);
            if (!(static_cast<float>(len) >= 1e-5f)) {
                continue;
            }
            n = axis * (1.0 / len);
            return true;
        }
        return false;
    }
};

float boxRadius(const OrientedBox& box, const Vec3& n)
{
    float radius = 0.0f;
    for (int k = 0; k < 3; ++k) {
        radius += static_cast<float>(std::fabs(dot(n, box.axes[k])) * (&box.halfExtents.x)[k]);
    }
    return radius;
}

// hypot with one side zero is the other's magnitude exactly; the world axes come here
// first in every body test.
double across(double x, double z)
{
    if (z == 0.0) {
        return std::fabs(x);
    }
    if (x == 0.0) {
        return std::fabs(z);
    }
    return std::hypot(x, z);
}

float bodyRadius(const Vec3& n, double ex, double h, double ez)
{
    if (isCylinderFootprint(ex, ez)) {
        return static_cast<float>(static_cast<double>(bodyCylinderRadius) * across(n.x, n.z) + std::fabs(n.y) * h);
    }
    return static_cast<float>(std::fabs(n.x) * ex + std::fabs(n.y) * h + std::fabs(n.z) * ez);
}

// Extent of a box along world axis k.
double worldExtent(const OrientedBox& box, int k)
{
    double extent = 0.0;
    for (int j = 0; j < 3; ++j) {
        extent += std::fabs((&box.axes[j].x)[k]) * (&box.halfExtents.x)[j];
    }
    return extent;
}

// The world-axis shortcut's test along one axis: the separation of the centres, the
// travel along the axis and the summed reach of the two shapes along it.
bool apartOnAxis(double apart, double travel, double reach)
{
    return apart - travel - reach > 1e-4 + 1e-5 * (apart + travel + reach);
}

bool isFiniteBody(const Vec3& motion, double ex, double h, double ez)
{
    return isFinite(motion) && std::isfinite(ex) && std::isfinite(h) && std::isfinite(ez);
}

// True when the body (centre offset from the box centre, half extents ex, h, ez along
// world x, y, z) swept along the motion and the box lie apart along one world axis by
// more than the single-precision rounding of the full test could close. The full test
// tries the world axes first and finds the pair apart on that axis too; values that
// are not finite are left to it.
bool clearlyApartAlongWorldAxis(const OrientedBox& box, const Vec3& offset, const Vec3& motion, double ex, double h,
                                double ez)
{
    if (!isFinite(offset) || !isFiniteBody(motion, ex, h, ez) || !isFinite(box.halfExtents) ||
        !isFinite(box.axes[0]) || !isFinite(box.axes[1]) || !isFinite(box.axes[2])) {
        return false;
    }
    const double body[3] = {std::fabs(ex), std::fabs(h), std::fabs(ez)};
    for (int k = 0; k < 3; ++k) {
        if (apartOnAxis(std::fabs((&offset.x)[k]), std::fabs((&motion.x)[k]), body[k] + worldExtent(box, k))) {
            return true;
        }
    }
    return false;
}

// clearlyApartAlongWorldAxis for the list forms, every value known to be finite and
// the box's extents worked out (reach): body and travel hold the magnitudes of the
// body's half extents and of the motion.
bool apartAlongWorldAxis(const Vec3& offset, const double* travel, const double* body, const WorldReach& reach)
{
    for (int k = 0; k < 3; ++k) {
        if (apartOnAxis(std::fabs((&offset.x)[k]), travel[k], body[k] + reach.extent[k])) {
            return true;
        }
    }
    return false;
}

// The point of the box nearest to p.
Vec3 nearestPoint(const OrientedBox& box, const Vec3& p)
{
    const Vec3 rel = p - box.centre;
    Vec3 q = box.centre;
    for (int k = 0; k < 3; ++k) {
        const double half = (&box.halfExtents.x)[k];
        const double c = std::clamp(dot(rel, box.axes[k]), -half, half);
        q = q + box.axes[k] * c;
    }
    return q;
}

// One moving shape against one collider over the candidate axes. The moving shape is
// given by its centre and its projected radius on an axis.
struct Sweep {
    bool rejected = false;
    float entry = -std::numeric_limits<float>::infinity();
    float exit = std::numeric_limits<float>::infinity();
    Vec3 entryAxis;  // against the motion

    bool touches() const { return !rejected && entry >= -5e-5f && entry <= 1.0f && exit >= 0.0f; }

    // Entry only grows and exit only shrinks as axes are added: past this no later
    // axis can make the pair touch.
    bool settledApart() const { return rejected || entry > 1.0f || exit < 0.0f; }

    // One axis: separation s, approach speed v and summed radius R, all rounded. On an
    // axis parallel to the motion the sweep rules a pair out from 1e-5 m short of
    // touching; the contact test keeps pairs up to 1e-5 m apart (lenient).
    void axis(const Vec3& n, float s, float v, float radius, bool lenient)
    {
        if (std::fabs(v) < 1e-7f) {
            if (lenient ? radius - std::fabs(s) < -1e-5f : std::fabs(s) >= radius - 1e-5f) {
                rejected = true;
            }
            return;
        }
        const float t1 = (-radius - s) / v;
        const float t2 = (radius - s) / v;
        const float tIn = std::min(t1, t2);
        if (tIn > entry) {
            entry = tIn;
            entryAxis = v > 0.0f ? -n : n;
        }
        exit = std::min(exit, std::max(t1, t2));
        if (entry > exit) {
            rejected = true;
        }
    }
};

template <typename RadiusOf>
Sweep sweepAgainst(const Vec3& centre, const Vec3& motion, const std::array<Vec3, 3>& movingAxes,
                   const OrientedBox& collider, RadiusOf radiusOf)
{
    CandidateAxes axes{movingAxes, collider.axes};
    const Vec3 offset = centre - collider.centre;
    Sweep sweep;
    Vec3 n;
    while (!sweep.settledApart() && axes.next(n)) {
        const float s = static_cast<float>(dot(n, offset));
        const float v = static_cast<float>(dot(n, motion));
        const float radius = radiusOf(n) + boxRadius(collider, n);
        sweep.axis(n, s, v, radius, false);
    }
    return sweep;
}

Sweep boxSweep(const OrientedBox& box, const Vec3& motion, const OrientedBox& collider)
{
    return sweepAgainst(box.centre, motion, box.axes, collider, [&box](const Vec3& n) { return boxRadius(box, n); });
}

// Collider::bodyPenetration past its world-axis shortcut; offset is the body centre
// less the box centre.
bool bodyPenetrationOnAxes(const OrientedBox& box, const Vec3& offset, double halfX, double halfHeight, double halfZ,
                           Vec3& pushOut)
{
    bool found = false;
    float best = 0.0f;
    Vec3 bestAxis;
    CandidateAxes axes{worldAxes, box.axes};
    Vec3 a;
    while (axes.next(a)) {
        const float along = static_cast<float>(dot(offset, a));
        const float depth = bodyRadius(a, halfX, halfHeight, halfZ) + boxRadius(box, a) - std::fabs(along);
        if (!(depth > 1e-4f)) {
            return false;
        }
        if (!found || depth < best) {
            found = true;
            best = depth;
            bestAxis = along < 0.0f ? -a : a;
        }
    }
    if (!found) {
        return false;
    }
    pushOut = bestAxis * (static_cast<double>(best) + 0.0015);
    return true;
}

// bodySweepAgainstCollider past its world-axis shortcut; centre is the body's.
SweepHit bodySweepOnAxes(const OrientedBox& box, const Vec3& centre, const Vec3& motion, double ex, double h,
                         double ez)
{
    const Sweep sweep =
        sweepAgainst(centre, motion, worldAxes, box, [&](const Vec3& n) { return bodyRadius(n, ex, h, ez); });
    SweepHit hit;
    if (sweep.touches()) {
        hit.hit = true;
        hit.fraction = std::max(sweep.entry, 0.0f);
        hit.normal = sweep.entryAxis;
    }
    return hit;
}

}  // namespace

std::vector<Collider> toColliders(const std::vector<CollisionBox>& boxes)
{
    std::vector<Collider> colliders;
    toCollidersInto(boxes, colliders);
    return colliders;
}

void toCollidersInto(const std::vector<CollisionBox>& boxes, std::vector<Collider>& out)
{
    out.clear();
    out.reserve(boxes.size());
    for (const CollisionBox& box : boxes) {
        out.push_back(Collider{box.box, box.partId, box.ownerId});
    }
}

float Collider::rayDistance(float maxDistance, const Vec3& origin, const Vec3& direction) const
{
    const double len = length(direction);
    if (!(maxDistance >= 0.0f) || !(len >= 1e-6)) {
        return -1.0f;
    }
    const Vec3 dir = direction * (1.0 / len);
    const Vec3 offset = origin - box.centre;
    double tMin = 0.0;
    double tMax = maxDistance;
    for (int k = 0; k < 3; ++k) {
        const double half = (&box.halfExtents.x)[k];
        const double e = dot(offset, box.axes[k]);
        const double f = dot(dir, box.axes[k]);
        if (std::fabs(f) < 1e-6) {
            if (std::fabs(e) > half) {
                return -1.0f;
            }
            continue;
        }
        const double t1 = (-half - e) / f;
        const double t2 = (half - e) / f;
        tMin = std::max(tMin, std::min(t1, t2));
        tMax = std::min(tMax, std::max(t1, t2));
        if (tMin > tMax) {
            return -1.0f;
        }
    }
    return static_cast<float>(tMin);
}

std::array<Vec3, 15> Collider::separatingAxes(const CollisionBox& collider)
{
    std::array<Vec3, 15> axes;
    for (int i = 0; i < 3; ++i) {
        axes[i] = worldAxes[i];
        axes[3 + i] = collider.box.axes[i];
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            axes[6 + 3 * i + j] = cross(worldAxes[i], collider.box.axes[j]);
        }
    }
    return axes;
}

bool Collider::bodyPenetration(const CollisionBox& collider, const Vec3& feet, double halfX, double halfHeight,
                               double halfZ, Vec3& pushOut)
{
    const Vec3 offset = feet + Vec3{0.0, halfHeight, 0.0} - collider.box.centre;
    if (clearlyApartAlongWorldAxis(collider.box, offset, Vec3{}, halfX, halfHeight, halfZ)) {
        return false;
    }
    return bodyPenetrationOnAxes(collider.box, offset, halfX, halfHeight, halfZ, pushOut);
}

bool boxMotionHitsWall(const OrientedBox& box, const Vec3& motion, const std::vector<Collider>& colliders)
{
    for (const Collider& collider : colliders) {
        const Sweep sweep = boxSweep(box, motion, collider.box);
        if (sweep.touches() && std::fabs(sweep.entryAxis.y) < 0.65) {
            return true;
        }
    }
    return false;
}

bool isBoxMoveBlocked(const Vec3& startCentre, const Vec3& endCentre, const Vec3& halfExtents,
                      const std::vector<Collider>& colliders)
{
    OrientedBox box;
    box.centre = startCentre;
    box.halfExtents = halfExtents;
    return boxMotionHitsWall(box, endCentre - startCentre, colliders);
}

BoxContact cylinderContactAgainstColliders(const std::vector<Collider>& colliders, float halfWidth, float radius,
                                           const Vec3& centre, const Vec3& axisDirection)
{
    BoxContact result;
    const double dirLength = length(axisDirection);
    if (!(dirLength >= 0.001)) {
        return result;
    }
    const Vec3 d = axisDirection * (1.0 / dirLength);
    const double a = halfWidth;
    const double r = radius;
    for (const Collider& collider : colliders) {
        const Vec3 rel = centre - collider.box.centre;
        const double o = dot(rel, d);
        const double p = std::fabs(o) - static_cast<double>(boxRadius(collider.box, d));
        if (p > a) {
            continue;
        }
        const Vec3 q = nearestPoint(collider.box, centre);
        const Vec3 w = centre - q;
        const Vec3 e = w - d * dot(w, d);
        const double len = length(e);
        if (!(len < r)) {
            continue;
        }
        const double radial = r - len;
        double depth = 0.0;
        Vec3 normal;
        bool sideChosen = false;
        if (p > 1e-5) {
            const double side = a - p;
            if (side <= 0.0) {
                continue;
            }
            if (len < 1e-5 || radial > side) {
                depth = side;
                normal = o <= 0.0 ? -d : d;
                sideChosen = true;
            }
        }
        if (!sideChosen || length(normal) < 0.5) {
            if (len < 1e-5) {
                continue;
            }
            depth = radial;
            normal = e * (1.0 / len);
        }
        if (!result.hit || static_cast<float>(depth) > result.depth) {
            result.hit = true;
            result.fraction = 0.0f;
            result.depth = static_cast<float>(depth);
            result.normal = normal;
            result.point = q;
        }
    }
    return result;
}

BoxContact boxContactAgainstColliders(const OrientedBox& box, const std::vector<Collider>& colliders,
                                      const Vec3& motion)
{
    BoxContact result;
    const std::array<double, 3> boxExtent{worldExtent(box, 0), worldExtent(box, 1), worldExtent(box, 2)};
    for (const Collider& collider : colliders) {
        const OrientedBox& other = collider.box;
        bool apart = false;
        for (int k = 0; k < 3 && !apart; ++k) {
            const double m = (&motion.x)[k];
            const double gap = std::fabs((&box.centre.x)[k] + m / 2.0 - (&other.centre.x)[k]);
            apart = gap > worldExtent(other, k) + boxExtent[k] + std::fabs(m) / 2.0;
        }
        if (apart) {
            continue;
        }

        CandidateAxes axes{box.axes, other.axes};
        const Vec3 offset = box.centre - other.centre;
        Sweep sweep;
        bool overlapping = true;
        int count = 0;
        float smallest = std::numeric_limits<float>::infinity();
        Vec3 smallestAxis;
        Vec3 n;
        while (axes.next(n)) {
            ++count;
            const float s = static_cast<float>(dot(n, offset));
            const float v = static_cast<float>(dot(n, motion));
            const float radius = boxRadius(box, n) + boxRadius(other, n);
            const float overlap = radius - std::fabs(s);
            if (!(overlap > 0.0f)) {
                overlapping = false;
            }
            if (overlap < smallest) {
                smallest = overlap;
                smallestAxis = s < 0.0f ? -n : n;
            }
            if (!sweep.rejected) {
                sweep.axis(n, s, v, radius, true);
            }
            if (sweep.rejected && !overlapping) {
                break;
            }
        }

        BoxContact contact;
        if (overlapping && count > 0 && smallest > 1e-4f) {
            contact.hit = true;
            contact.fraction = 0.0f;
            contact.depth = smallest;
            contact.normal = smallestAxis;
        } else if (sweep.touches() && dot(sweep.entryAxis, motion) < -1e-6) {
            contact.hit = true;
            contact.fraction = std::max(sweep.entry, 0.0f);
            contact.depth = 0.0f;
            contact.normal = sweep.entryAxis;
        } else {
            continue;
        }
        contact.point = nearestPoint(other, box.centre + motion * static_cast<double>(contact.fraction));
        if (!result.hit || contact.fraction < result.fraction ||
            (contact.fraction == result.fraction && contact.depth > result.depth)) {
            result = contact;
        }
    }
    return result;
}

SweepHit bodySweepAgainstCollider(const CollisionBox& collider, const Vec3& feet, const Vec3& motion, double ex,
                                  double h, double ez)
{
    const Vec3 centre = feet + Vec3{0.0, h, 0.0};
    if (clearlyApartAlongWorldAxis(collider.box, centre - collider.box.centre, motion, ex, h, ez)) {
        return SweepHit{};
    }
    return bodySweepOnAxes(collider.box, centre, motion, ex, h, ez);
}

namespace {

// Two doubles worked element by element, each rounded as it would be alone.
using DoublePair = double __attribute__((vector_size(16)));
using BitsPair = uint64_t __attribute__((vector_size(16)));

// The magnitudes of an axis's x and y.
DoublePair magnitudesXY(const Vec3& axis)
{
    DoublePair pair;
    std::memcpy(&pair, &axis.x, sizeof pair);
    constexpr uint64_t magnitudeBits = ~(uint64_t{1} << 63);
    return reinterpret_cast<DoublePair>(reinterpret_cast<BitsPair>(pair) & BitsPair{magnitudeBits, magnitudeBits});
}

}  // namespace

// The extents are worldExtent's sums, written out whole (same terms, same order), those
// along x and y as a pair: this runs for every gathered box of every walking substep.
// Each product of an axis component and a half extent goes into an extent, and is
// finite only when both factors are (zero times infinity is not a number): finite
// extents and centre show every value finite at a glance. A sum that does not is
// looked into value by value.
WorldReach worldReachOf(const OrientedBox& box)
{
    const Vec3& u = box.axes[0];
    const Vec3& v = box.axes[1];
    const Vec3& w = box.axes[2];
    const Vec3& e = box.halfExtents;
    const DoublePair xy = DoublePair{0.0, 0.0} + magnitudesXY(u) * e.x + magnitudesXY(v) * e.y + magnitudesXY(w) * e.z;
    WorldReach reach;
    reach.extent = {xy[0], xy[1], 0.0 + std::fabs(u.z) * e.x + std::fabs(v.z) * e.y + std::fabs(w.z) * e.z};
    const Vec3& c = box.centre;
    const double glance =
        reach.extent[0] + reach.extent[1] + reach.extent[2] + (c.x - c.x) + (c.y - c.y) + (c.z - c.z);
    reach.finite = std::isfinite(glance) ||
                   (isFinite(box.centre) && isFinite(box.halfExtents) && isFinite(box.axes[0]) &&
                    isFinite(box.axes[1]) && isFinite(box.axes[2]));
    if (!reach.finite) {
        reach.extent = {};
    }
    return reach;
}

void appendReachesOf(const std::vector<CollisionBox>& boxes, std::vector<WorldReach>& reaches)
{
    assert(reaches.size() <= boxes.size());
    for (std::size_t i = reaches.size(); i < boxes.size(); ++i) {
        reaches.push_back(worldReachOf(boxes[i].box));
    }
}

namespace {

// True when the box (reach: worldReachOf it) lies so far clear, along one world axis, of
// a body (half extents body, centre within slack of centre) swept no further than slack
// that the shortcut above rules the box out for every such test. Along that axis the
// test's separation less its travel is at least apart - slack, and its sum of
// separation and travel at most apart + slack; the margins here, 1e-3 against the
// shortcut's 1e-4 and 1e-4 against its 1e-5 relative, leave far more than the rounding
// of either side, however far from the origin.
bool clearOfRegion(const OrientedBox& box, const WorldReach& reach, const Vec3& centre, const double* body,
                   double slack)
{
    if (!reach.finite) {
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        const double at = (&centre.x)[k];
        const double other = (&box.centre.x)[k];
        const double apart = std::fabs(at - other);
        const double sum = body[k] + reach.extent[k];
        if (apart < 1e300 && apart - slack - sum >
                                 1e-3 + 1e-4 * (apart + slack + sum) + 1e-12 * (std::fabs(at) + std::fabs(other))) {
            return true;
        }
    }
    return false;
}

// The test's body is the list's and, swept, stays within the list's slack of its place.
bool withinRegion(const BodyTestList& list, const Vec3& centre, const double* travel, double ex, double h, double ez)
{
    if (!(ex == list.ex && h == list.h && ez == list.ez)) {
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        if (!(std::fabs((&centre.x)[k] - (&list.centre.x)[k]) + travel[k] <= list.slack)) {
            return false;
        }
    }
    return true;
}

// Calls test(i) for the boxes from index from on, only the near ones when the body test
// stays within the list's region, until it returns true; the index it stopped at, or
// count.
template <typename Test>
std::size_t scanList(const BodyTestList& list, std::size_t count, std::size_t from, bool inside, Test test)
{
    if (inside) {
        for (auto at = std::lower_bound(list.near.begin(), list.near.end(), from); at != list.near.end(); ++at) {
            if (test(*at)) {
                return *at;
            }
        }
        return count;
    }
    for (std::size_t i = from; i < count; ++i) {
        if (test(i)) {
            return i;
        }
    }
    return count;
}

}  // namespace

void prepareBodyTests(const std::vector<CollisionBox>& boxes, const Vec3& feet, double ex, double h, double ez,
                      double slack, BodyTestList& list)
{
    list.reaches.clear();
    list.reaches.reserve(boxes.size());
    appendReachesOf(boxes, list.reaches);
    prepareBodyTestsWithReaches(boxes, feet, ex, h, ez, slack, list);
}

void prepareBodyTestsWithReaches(const std::vector<CollisionBox>& boxes, const Vec3& feet, double ex, double h,
                                 double ez, double slack, BodyTestList& list)
{
    assert(boxes.size() <= std::numeric_limits<uint32_t>::max());
    assert(list.reaches.size() == boxes.size());
    list.near.clear();
    list.centre = feet + Vec3{0.0, h, 0.0};
    list.ex = ex;
    list.h = h;
    list.ez = ez;
    list.slack = slack;
    const bool finiteRegion = isFiniteBody(list.centre, ex, h, ez) && std::isfinite(slack);
    const double body[3] = {std::fabs(ex), std::fabs(h), std::fabs(ez)};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!(finiteRegion && clearOfRegion(boxes[i].box, list.reaches[i], list.centre, body, slack))) {
            list.near.push_back(static_cast<uint32_t>(i));
        }
    }
}

// The list forms weigh the body's finiteness and magnitudes once for the whole list;
// per box they run the one-box tests' very arithmetic.
std::size_t nextBodyPenetration(const std::vector<CollisionBox>& boxes, const BodyTestList& list, std::size_t from,
                                const Vec3& feet, double ex, double h, double ez, Vec3& push)
{
    assert(list.reaches.size() == boxes.size());
    const Vec3 centre = feet + Vec3{0.0, h, 0.0};
    const bool finiteBody = isFiniteBody(Vec3{}, ex, h, ez);
    const double body[3] = {std::fabs(ex), std::fabs(h), std::fabs(ez)};
    const double still[3] = {0.0, 0.0, 0.0};
    const bool inside = withinRegion(list, centre, still, ex, h, ez);
    return scanList(list, boxes.size(), from, inside, [&](std::size_t i) {
        const OrientedBox& box = boxes[i].box;
        const WorldReach& reach = list.reaches[i];
        const Vec3 offset = centre - box.centre;
        if (finiteBody && reach.finite && isFinite(offset) && apartAlongWorldAxis(offset, still, body, reach)) {
            return false;
        }
        return bodyPenetrationOnAxes(box, offset, ex, h, ez, push);
    });
}

std::size_t nextBodySweepHit(const std::vector<CollisionBox>& boxes, const BodyTestList& list, std::size_t from,
                             const Vec3& feet, const Vec3& motion, double ex, double h, double ez, SweepHit& hit)
{
    assert(list.reaches.size() == boxes.size());
    const Vec3 centre = feet + Vec3{0.0, h, 0.0};
    const bool finiteBody = isFiniteBody(motion, ex, h, ez);
    const double body[3] = {std::fabs(ex), std::fabs(h), std::fabs(ez)};
    const double travel[3] = {std::fabs(motion.x), std::fabs(motion.y), std::fabs(motion.z)};
    const bool inside = withinRegion(list, centre, travel, ex, h, ez);
    return scanList(list, boxes.size(), from, inside, [&](std::size_t i) {
        const OrientedBox& box = boxes[i].box;
        const WorldReach& reach = list.reaches[i];
        const Vec3 offset = centre - box.centre;
        if (finiteBody && reach.finite && isFinite(offset) && apartAlongWorldAxis(offset, travel, body, reach)) {
            return false;
        }
        const SweepHit found = bodySweepOnAxes(box, centre, motion, ex, h, ez);
        if (!found.hit) {
            return false;
        }
        hit = found;
        return true;
    });
}

}  // namespace korvale
