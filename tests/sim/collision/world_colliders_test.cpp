/*
 * Checks which collision boxes a World reports around a point: buildings and props of sites, the
 * camp's canopy, palms, trees and boulders. Most tests find a feature through the World's own
 * queries, ask for the boxes at its position and compare counts, placement and axes. Later tests
 * gather the same boxes by two paths, one that reuses trees and boulders kept per thread and one
 * that gathers them directly, and demand identical bytes before and after the World is edited. Box
 * order matters throughout, since several tests index into the list or take its tail. The last
 * test checks the helpers that append single beams and boxes.
 */
#include "sim/collision/world_colliders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sim/collision/colliders.h"
#include "sim/construction/part.h"
#include "sim/construction/radio_beacon.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/support/collider_worlds.h"
#include "world/cell_content.h"
#include "world/building_layout.h"
#include "world/oasis_water.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/storage.h"
#include "world/trees_boulders.h"
#include "world/world.h"

namespace korvale {
namespace {

// The first site of the kind near the first layout's start, seed 1977.
PointOfInterest siteOfKind(const World& world, int32_t kind)
{
    // Takes the first match in the order the query returns, searching 400 m around the origin. On
    // a miss the failure is recorded but the caller keeps running with a default site, so later
    // checks in that test fail too.
    for (const PointOfInterest& site : world.pointsOfInterestNear(400.0f, Vec3{})) {
        if (site.kind == kind) {
            return site;
        }
    }
    ADD_FAILURE() << "no site of kind " << kind;
    return {};
}

Vec3 at(const PointOfInterest& site)
{
    return {site.x, site.y, site.z};
}

// An axis-aligned box with this centre and full size (single-precision constants).
bool containsBox(const std::vector<CollisionBox>& boxes, const Vec3& centre, float sx, float sy, float sz)
{
    // The float sizes are widened before halving, so the half extents can be compared exactly.
    // Only the centre gets a tolerance, because adding the site position rounds. The axes must
    // equal those of a default OrientedBox, so a turned box of the same size does not match.
    const Vec3 half{static_cast<double>(sx) / 2.0, static_cast<double>(sy) / 2.0, static_cast<double>(sz) / 2.0};
    return std::any_of(boxes.begin(), boxes.end(), [&](const CollisionBox& box) {
        return length(box.box.centre - centre) < 1e-9 && box.box.halfExtents == half &&
               box.box.axes == OrientedBox{}.axes;
    });
}

TEST(WorldColliders, NothingOnOpenGround)
{
    const World world;
    // Other tests put their camp on this spot and count boxes there, which relies on it
    // contributing none of its own.
    EXPECT_TRUE(world.worldCollidersNear(1.0f, {openGroundX, 0.0, openGroundZ}).empty());
    EXPECT_TRUE(world.staticCollidersNear(1.0f, {openGroundX, 0.0, openGroundZ}).empty());
}

TEST(WorldColliders, FuelStationAndItsProps)
{
    const World world;
    const PointOfInterest station = siteOfKind(world, 0);
    const Vec3 site = at(station);
    // Radius 0 still brings the whole building of a site within 24 m.
    const std::vector<CollisionBox> boxes = world.worldCollidersNear(0.0f, site);
    ASSERT_EQ(boxes.size(), 18u);
    // World boxes belong to no built object: owner -1 and part 0 mark them.
    for (const CollisionBox& box : boxes) {
        EXPECT_EQ(box.ownerId, -1);
        EXPECT_EQ(box.partId, 0);
    }
    // The slab's centre lies 0.55 below the site and its half height is 0.55, so its top is level
    // with the site's own height.
    EXPECT_EQ(boxes[0].box.centre, (site + Vec3{0.0, static_cast<double>(-0.55f), -10.5}));
    EXPECT_EQ(boxes[0].box.halfExtents, (Vec3{8.25, static_cast<double>(1.1f) / 2.0, 5.75}));
    EXPECT_TRUE(containsBox(boxes, site + Vec3{-8.0, static_cast<double>(1.85f), -10.5}, 0.35f, 3.7f, 11.0f));
    EXPECT_TRUE(containsBox(boxes, site + Vec3{0.0, 4.5, 7.0}, 20.0f, 0.09f, 14.0f));

    // Props within 2 m of the point follow the site, turned with the prop.
    std::vector<WorldProp> props = world.propsNear(300.0f, site);
    ASSERT_FALSE(props.empty());
    for (int32_t kind : {barrelPropKind, palletPropKind}) {
        SCOPED_TRACE(kind);
        const auto prop =
            std::find_if(props.begin(), props.end(), [kind](const WorldProp& p) { return p.kind == kind; });
        // Must stop the test here, since the iterator is dereferenced below.
        ASSERT_NE(prop, props.end());
        // The query point is now the prop, yet the station's 18 boxes are still expected because
        // the prop stands near enough to it. A pallet adds 13 boxes (31 in all) and a barrel 1 (19
        // in all). They come after the building's, which is why back() belongs to the prop.
        const std::vector<CollisionBox> withProp = world.worldCollidersNear(0.0f, prop->position);
        ASSERT_EQ(withProp.size(), 18u + (kind == palletPropKind ? 13u : 1u));
        const CollisionBox& last = withProp.back();
        EXPECT_EQ(last.box.axes[0], rotateYawPitchRoll(prop->yaw, prop->pitch, prop->roll, {1.0, 0.0, 0.0}));
        if (kind == barrelPropKind) {
            EXPECT_EQ(last.box.centre, prop->position);
            EXPECT_EQ(last.box.halfExtents, prop->size * 0.5);
        }
    }
    // Without built parts in this World, the static colliders are just the world boxes passed
    // through toColliders, in the same order.
    EXPECT_EQ(world.staticCollidersNear(3.0f, site), toColliders(world.worldCollidersNear(3.0f, site)));
}

TEST(WorldColliders, FurnishingsFollowTheContentRevision)
{
    struct Case {
        int32_t revision;
        bool furnished;
    };
    // Comparing containsBox with the flag checks both directions: the furnishing boxes must be
    // present at revision 4 and absent at revision 5. The boxes under EXPECT_TRUE must be there at
    // both.
    for (const Case& c : {Case{4, true}, Case{5, false}}) {
        SCOPED_TRACE(c.revision);
        World world;
        world.contentRevision = c.revision;
        const Vec3 diner = at(siteOfKind(world, 1));
        const std::vector<CollisionBox> dinerBoxes = world.worldCollidersNear(0.0f, diner);
        EXPECT_EQ(containsBox(dinerBoxes, diner + Vec3{4.85f, 1.08f, -3.0}, 1.35f, 0.1f, 1.74f), c.furnished);
        EXPECT_EQ(containsBox(dinerBoxes, diner + Vec3{-4.85f, 0.615f, 3.2f}, 0.16f, 0.83f, 0.16f), c.furnished);
        EXPECT_EQ(containsBox(dinerBoxes, diner + Vec3{0.0, 0.56f, -3.9f}, 7.0f, 1.1f, 0.85f), c.furnished);
        EXPECT_TRUE(containsBox(dinerBoxes, diner + Vec3{-6.5, 0.58f, 0.3f}, 1.55f, 0.25f, 1.85f));
        EXPECT_TRUE(containsBox(dinerBoxes, diner + Vec3{2.4f, 0.795f, -2.8f}, 0.58f, 0.13f, 0.58f));

        const Vec3 junkyard = at(siteOfKind(world, 3));
        const std::vector<CollisionBox> junkBoxes = world.worldCollidersNear(0.0f, junkyard);
        EXPECT_EQ(containsBox(junkBoxes, junkyard + Vec3{-0.5, 0.2f, -4.08f}, 4.4f, 0.19f, 0.19f), c.furnished);
        EXPECT_TRUE(containsBox(junkBoxes, junkyard + Vec3{0.0, 1.5, -6.0}, 14.0f, 3.0f, 0.08f));
    }
}

TEST(WorldColliders, WaterTowerLegsLeanInwards)
{
    const World world;
    const Vec3 tower = at(siteOfKind(world, 2));
    const std::vector<CollisionBox> boxes = world.worldCollidersNear(0.0f, tower);
    // The index arithmetic below depends on this layout: 4 footings at 0 to 3, 8 pads and legs at
    // 4 to 11, 24 tank slabs at 12 to 35, then 144 more, 180 in all.
    ASSERT_EQ(boxes.size(), 4u + 8u + 24u + 144u);
    // Footings, then for each corner a pad and a leg.
    const CollisionBox& leg = boxes[5];
    const Vec3 foot = tower + Vec3{-3.0, static_cast<double>(0.22f), -3.0};
    // The same float expression is widened once to give 2.65 towards the negative corner. The leg
    // thus runs from 3.0 out at height 0.22 to 2.65 out at 7.25, about 7.05 long, so its half
    // extent along y is about 3.52.
    const double inset = static_cast<double>(-3.0f / 3.0f * 2.65f);
    const Vec3 top = tower + Vec3{inset, 7.25, inset};
    const Vec3 span = top - foot;
    EXPECT_NEAR(length(leg.box.centre - (foot + top) * 0.5), 0.0, 1e-9);
    EXPECT_NEAR(leg.box.halfExtents.y, length(span) / 2.0, 1e-9);
    EXPECT_EQ(leg.box.halfExtents.x, static_cast<double>(0.16f));
    // A dot product of 1 between unit vectors means the box's y axis points up along the leg; the
    // two checks after it make the other axes perpendicular to it.
    EXPECT_NEAR(dot(leg.box.axes[1], span * (1.0 / length(span))), 1.0, 1e-12);
    EXPECT_NEAR(dot(leg.box.axes[0], leg.box.axes[1]), 0.0, 1e-12);
    EXPECT_NEAR(dot(leg.box.axes[2], leg.box.axes[1]), 0.0, 1e-12);
    // The widest tank slab spans the tank's diameter.
    double widest = 0.0;
    for (std::size_t i = 12; i < 36; ++i) {
        widest = std::max(widest, boxes[i].box.halfExtents.x);
    }
    // A half extent of 3.4 is the tank's radius, 6.8 across. The loose tolerance leaves room for a
    // slab that does not pass exactly through the middle.
    EXPECT_NEAR(widest, 3.4, 0.01);
}

TEST(WorldColliders, CanopyNearTheCampOnly)
{
    // One query around the camp and the total number of boxes expected from it.
    struct Case {
        const char* name;
        Vec3 offset;  // from the camp point
        float radius;
        std::size_t boxes;
    };
    // The limits apply to x and z separately, not to the distance. Offset (5.5, -4.5) is about 7.1
    // m away and still counts. With radius 1.5 the point (7.0, 5.5) comes down to 5.5 and 4.0,
    // inside both limits.
    const Case cases[] = {
        {"under the roof", {0.0, 0.0, 0.0}, 0.0f, 323u},
        {"inside on x", {5.9, 0.0, 0.0}, 0.0f, 323u},
        {"outside on x", {6.1, 0.0, 0.0}, 0.0f, 0u},
        {"outside on z", {0.0, 0.0, 5.1}, 0.0f, 0u},
        {"corner beyond 6 m but within both limits", {5.5, 0.0, -4.5}, 0.0f, 323u},
        {"radius widens both limits", {7.0, 0.0, 5.5}, 1.5f, 323u},
    };
    World world;
    world.campPosition = {openGroundX, 0.0, openGroundZ};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(world.worldCollidersNear(c.radius, world.campPosition + c.offset).size(), c.boxes);
    }

    // Works on a copy so that the camp World keeps its full 323 boxes. Removing the resource drops
    // one box and disabling the camp drops another, while the remaining 321 stay: the canopy
    // depends on campPosition, not on campEnabled.
    World taken = world;
    ASSERT_TRUE(taken.markResourceRemoved(0x2020000100000654));
    EXPECT_EQ(taken.worldCollidersNear(0.0f, world.campPosition).size(), 322u);
    taken.campEnabled = false;
    EXPECT_EQ(taken.worldCollidersNear(0.0f, world.campPosition).size(), 321u);
}

TEST(WorldColliders, CanopyRoofBuiltOnceAlikeOnEveryThread)
{
    World world;
    world.campPosition = {-120.5, 3.25, 44.0};
    // Sized before the threads start, because each thread assigns its own element and a
    // reallocation would pull the elements from under them.
    std::vector<std::vector<CollisionBox>> roofs(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < roofs.size(); ++i) {
        // The index is captured by value, since the loop variable changes while the thread runs.
        threads.emplace_back([&world, &roofs, i] { roofs[i] = world.curvedRoofColliders(); });
    }
    // All threads must be joined before the roofs are read; joining is what makes their writes
    // visible here.
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_EQ(roofs[0].size(), static_cast<std::size_t>(canopyRoofBoxCount));
    for (const std::vector<CollisionBox>& roof : roofs) {
        EXPECT_EQ(roof, roofs[0]);
    }

    // The same boxes at the origin, only shifted.
    const std::vector<CollisionBox> atOrigin = World{}.curvedRoofColliders();
    ASSERT_EQ(atOrigin.size(), roofs[0].size());
    for (std::size_t i = 0; i < atOrigin.size(); ++i) {
        // Centres get a tolerance because shifting by the camp position rounds differently at
        // different magnitudes. The axes take no part in the shift, so they must match exactly.
        EXPECT_NEAR(length(roofs[0][i].box.centre - (atOrigin[i].box.centre + world.campPosition)), 0.0, 1e-9);
        EXPECT_EQ(roofs[0][i].box.axes, atOrigin[i].box.axes);
    }

    // Thin tiles over x -4..4, z -3..3 facing up, about 2.6 to 3.2 m high, with the gap
    // at the +x edge.
    for (const CollisionBox& box : atOrigin) {
        const Vec3& c = box.box.centre;
        // The y component of the tile's up axis is the cosine of its tilt, so 0.9 allows slopes up
        // to about 26 degrees.
        EXPECT_GT(box.box.axes[1].y, 0.9);
        EXPECT_LT(box.box.halfExtents.y, 0.03);
        EXPECT_TRUE(c.x > -4.0 && c.x < 4.0 && c.z > -3.0 && c.z < 3.0);
        EXPECT_TRUE(c.y > 2.3 && c.y < 3.2);
        EXPECT_FALSE(c.x > 3.6 && c.z > 1.125 && c.z < 2.25);
    }
    // The roof comes first in the gathered list, ahead of the other canopy boxes.
    EXPECT_EQ(world.worldCollidersNear(0.0f, world.campPosition)[0], roofs[0][0]);
}

TEST(WorldColliders, OasisPalmsCachedPerThread)
{
    const World world;
    const PointOfInterest oasis = siteOfKind(world, 9);
    const std::vector<CollisionBox> palms = world.worldCollidersNear(0.0f, at(oasis));
    ASSERT_EQ(palms.size(), 24u);  // six palms of four trunk boxes

    // Supplies the palms' positions independently of the colliders; every seventh decoration
    // entry, starting at 0, is the root of one palm.
    const OasisWaterBody water = oasisWaterBody(world, oasis);
    for (std::size_t palm = 0; palm < 6; ++palm) {
        SCOPED_TRACE(palm);
        const Vec3& root = water.decoration[7 * palm];
        const Vec3 base = palms[4 * palm].box.centre - root;
        // The lowest box is centred an eighth of the way up the trunk, so a leaning trunk has
        // moved it only slightly sideways from the root: at most 0.03375.
        EXPECT_LT(std::hypot(base.x, base.z), 0.18 * 0.125 * 1.5);
        for (std::size_t k = 0; k < 4; ++k) {
            const OrientedBox& box = palms[4 * palm + k].box;
            EXPECT_EQ(box.axes, palms[4 * palm].box.axes);
            // The trunk tapers from 0.15 at the root by 0.065 over its length, sampled at each
            // box's middle. Box 0 at 0.125 gives 0.141875 and box 3 at 0.875 gives 0.093125.
            EXPECT_NEAR(box.halfExtents.x, 0.15 - 0.065 * (0.125 + 0.25 * static_cast<double>(k)), 1e-12);
            // Four boxes of two half extents each make up the trunk, so eight half extents are its
            // full length, between 4.05 and 4.8.
            EXPECT_GT(box.halfExtents.y * 8.0, 4.05);
            EXPECT_LT(box.halfExtents.y * 8.0, 4.8);
        }
    }

    // The repeat on this thread and the first query on a new thread must both equal the first
    // answer, so neither reuse nor a separate build may change a box.
    EXPECT_EQ(world.worldCollidersNear(0.0f, at(oasis)), palms);
    std::vector<CollisionBox> elsewhere;
    std::thread([&] { elsewhere = world.worldCollidersNear(0.0f, at(oasis)); }).join();
    EXPECT_EQ(elsewhere, palms);
}

TEST(WorldColliders, FelledTreeLeavesItsStump)
{
    World world;
    world.campPosition = {openGroundX, 0.0, openGroundZ};
    // The camp's position decides where its trees stand, so this offset finds one of them once the
    // camp is on open ground.
    const std::vector<WorldTree> trees = world.treesNear(1.0f, world.campPosition + Vec3{-30.0, 0.0, 20.0});
    ASSERT_EQ(trees.size(), 1u);  // the first of the camp's trees
    const WorldTree& tree = trees[0];
    const Vec3 trunk{tree.x, tree.y, tree.z};

    const std::vector<CollisionBox> standing = world.worldCollidersNear(0.0f, trunk);
    // The trunk is three beams joined end to end, each starting where the last stopped and thinner
    // than it. Comparing whole lists also proves that nothing else collides at this point.
    std::vector<CollisionBox> expected;
    appendBeamCollider(expected, tree, 0.17f, {}, Vec3{0.1f, 1.25f, 0.06f});
    appendBeamCollider(expected, tree, 0.1f, Vec3{0.1f, 1.25f, 0.06f}, Vec3{-0.08f, 2.55f, 0.13f});
    appendBeamCollider(expected, tree, 0.04f, Vec3{-0.08f, 2.55f, 0.13f}, Vec3{0.25f, 3.32f, 0.21f});
    EXPECT_EQ(standing, expected);

    ASSERT_TRUE(world.markResourceRemoved(tree.id));
    expected.clear();
    // The stump keeps the lowest beam's radius and sideways end offset but stops at height 0.36
    // instead of 1.25; the two upper beams vanish.
    appendBeamCollider(expected, tree, 0.17f, {}, Vec3{0.1f, 0.36f, 0.06f});
    EXPECT_EQ(world.worldCollidersNear(0.0f, trunk), expected);
}

// A World with its camp on open ground: the camp's trees and a few boulders stand
// within 60 m of it.
World campTreesWorld()
{
    World world;
    world.campPosition = {openGroundX, 0.0, openGroundZ};
    return world;
}

PointOfInterest campOasisOf(const World& world)
{
    // Matches by id, not by kind, so another oasis within range cannot be mistaken for the camp's.
    for (const PointOfInterest& site : world.pointsOfInterestNear(300.0f, world.campPosition)) {
        if (site.id == campOasisId) {
            return site;
        }
    }
    ADD_FAILURE() << "no camp oasis";
    return {};
}

// Trunks and boulder centres near the camp, each also nudged and moved to the edge of
// its 16 m square, for queries of every radius around them.
std::vector<Vec3> featurePoints(const World& world)
{
    std::vector<Vec3> points{world.campPosition};
    const auto add = [&points](double x, double y, double z) {
        points.push_back({x, y, z});
        points.push_back({x + 0.3, y, z - 0.2});
        // Puts x on the lower edge of its square, for instance 37 becomes 32. Floor, unlike
        // truncation, also goes downwards for negative values: -5 becomes -16.
        points.push_back({std::floor(x / 16.0) * 16.0, y, z});
        points.push_back({std::nextafter(std::floor(z / 16.0) * 16.0, -1e9), y, z + 2.5});
    };
    for (const WorldTree& tree : world.treesNear(60.0f, world.campPosition)) {
        add(tree.x, tree.y, tree.z);
    }
    for (const Boulder& boulder : world.bouldersNear(60.0f, world.campPosition)) {
        add(boulder.x, boulder.y, boulder.z);
    }
    // Around the camp's oasis too, as if it were not there: it keeps trees and boulders away.
    const PointOfInterest oasis = campOasisOf(world);
    // The copy leaves the caller's World untouched. Points at these otherwise hidden trees and
    // boulders are what lets the case that leaves the oasis out show a difference.
    World without = world;
    without.suppressedSites.insert(oasis.id);
    for (const WorldTree& tree : without.treesNear(40.0f, at(oasis))) {
        add(tree.x, tree.y, tree.z);
    }
    for (const Boulder& boulder : without.bouldersNear(40.0f, at(oasis))) {
        add(boulder.x, boulder.y, boulder.z);
    }
    return points;
}

// The world colliders as gathered after the parts (trees and boulders from the kept
// squares) and as gathered alone (directly), per point and radius.
struct Answers {
    std::vector<std::vector<CollisionBox>> kept;
    std::vector<std::vector<CollisionBox>> direct;
};

// Runs seven radii per point and appends to both lists in step, so entry i of kept and entry i of
// direct answer the same query.
Answers worldAnswers(const World& world, const std::vector<Vec3>& points)
{
    Answers out;
    for (const Vec3& point : points) {
        for (const float radius : {0.0f, 0.5f, 2.5f, 8.0002f, 12.0f, 12.5f, 20.0f}) {
            // With the flag set the list holds the World's own colliders first and the world
            // colliders after them. The second call, without the flag, gives the length of that
            // first stretch, and cutting it off leaves only the part to compare.
            std::vector<CollisionBox> all = world.gatherColliders(nullptr, true, radius, point);
            const std::size_t ownCount = world.gatherColliders(nullptr, false, radius, point).size();
            out.kept.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(ownCount), all.end());
            out.direct.push_back(world.worldCollidersNear(radius, point));
        }
    }
    return out;
}

// Stricter than comparing with ==: memcmp tells 0.0 from -0.0, so a box recomputed by a slightly
// different path is caught. It also relies on equal boxes having equal bytes throughout, padding
// included.
bool sameBits(const std::vector<std::vector<CollisionBox>>& a, const std::vector<std::vector<CollisionBox>>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size() ||
            (!a[i].empty() && std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(CollisionBox)) != 0)) {
            return false;
        }
    }
    return true;
}

// The answers through this thread's kept squares, and through a new thread's (which
// kept nothing), each against the direct gathering; returns the direct answers.
std::vector<std::vector<CollisionBox>> expectKeptEqualsFresh(const World& world, const std::vector<Vec3>& points)
{
    // Two runs catch different mistakes. The new thread shows that building the squares from
    // nothing is right; the calling thread may still hold squares from before an edit, so its run
    // shows whether they are refreshed.
    Answers fresh;
    std::thread([&] { fresh = worldAnswers(world, points); }).join();
    EXPECT_TRUE(sameBits(fresh.kept, fresh.direct));
    const Answers warm = worldAnswers(world, points);
    EXPECT_TRUE(sameBits(warm.kept, warm.direct));
    return warm.direct;
}

Vec3 firstTrunk(const World& world)
{
    const std::vector<WorldTree> trees = world.treesNear(60.0f, world.campPosition);
    // Reads the World as it is now, so after a change to its trees the same call can name a
    // different trunk. With no trees it falls back to the origin.
    return trees.empty() ? Vec3{} : Vec3{trees[0].x, trees[0].y, trees[0].z};
}

void placePart(World& world, const Vec3& position)
{
    Part part;
    part.id = world.nextPartId++;
    part.position = position;
    world.parts.push_back(part);
    // Has to follow the push, so that the change is announced once the list already holds the new
    // part.
    notePartListChanged(world);
}

TEST(WorldColliders, KeptTreesAndBouldersFollowEveryChangeOfTheirInputs)
{
    // A named edit of the World. The lambdas capture nothing, which lets them convert to plain
    // function pointers, and an ASSERT inside one ends only that lambda.
    struct Case {
        const char* name;
        void (*edit)(World&);
        bool changesAnswers = true;  // false: read, but nothing near this camp depends on it
    };
    const Case cases[] = {
        {"nothing", [](World&) {}, false},
        {"a tree felled", [](World& w) { ASSERT_TRUE(w.markResourceRemoved(w.treesNear(60.0f, w.campPosition)[0].id)); }},
        {"a part on a tree", [](World& w) { placePart(w, firstTrunk(w)); }},
        {"a part moved onto a tree", [](World& w) { w.parts[0].position = firstTrunk(w); }},
        {"a part moved off a tree", [](World& w) { w.parts[1].position.x += 10.0; }},
        {"a storage on a tree", [](World& w) {
             Storage storage;
             storage.id = w.nextStorageId++;
             storage.minCorner = firstTrunk(w) - Vec3{0.25, 0.0, 0.25};
             storage.maxCorner = firstTrunk(w) + Vec3{0.25, 0.5, 0.25};
             w.storages.push_back(storage);
         }},
        {"a beacon on a tree", [](World& w) {
             RadioBeacon beacon;
             beacon.id = 1;
             beacon.position = firstTrunk(w);
             w.beacons.push_back(beacon);
         }},
        {"the camp moved", [](World& w) { w.campPosition.x += 3.0; }},
        {"no camp", [](World& w) { w.campEnabled = false; }},
        {"another seed", [](World& w) { w.seed = 4242; }},
        {"another generator", [](World& w) { w.generation = 3; }},
        {"another content revision", [](World& w) { w.contentRevision = 5; }, false},
        {"the oasis left out", [](World& w) { w.suppressedSites.insert(campOasisId); }},
        {"a fixed resource taken", [](World& w) { w.collectedMask |= 1u; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = campTreesWorld();
        // The order fixes the indices the edits use: parts[0] starts away from the camp's centre
        // and parts[1] sits on a trunk.
        placePart(world, world.campPosition + Vec3{40.0, 0.0, 40.0});
        placePart(world, firstTrunk(world));
        // Taken once before the edit and used for both runs, since before and after can only be
        // compared query by query at the same points.
        const std::vector<Vec3> points = featurePoints(world);
        // The camp gives one point and each tree or boulder four, so more than 20 means at least
        // five features are being probed.
        ASSERT_GT(points.size(), 20u);
        const std::vector<std::vector<CollisionBox>> before = expectKeptEqualsFresh(world, points);
        c.edit(world);
        const std::vector<std::vector<CollisionBox>> after = expectKeptEqualsFresh(world, points);
        // An edit that changes some answer shows any answer kept past it.
        EXPECT_NE(sameBits(before, after), c.changesAnswers);
    }
}

TEST(WorldColliders, KeptTreesAndBouldersServeNoOtherWorld)
{
    const World first = campTreesWorld();
    World other = first;
    placePart(other, firstTrunk(other));
    other.campEnabled = false;
    const std::vector<Vec3> points = featurePoints(first);
    // The Worlds take turns on one thread, so squares kept for one are at hand when the next asks.
    // The second round returns to the first World after the others have been served, and the copy
    // checks a separate object with equal contents.
    for (int round = 0; round < 2; ++round) {
        expectKeptEqualsFresh(first, points);
        expectKeptEqualsFresh(other, points);
        const World copy = other;
        expectKeptEqualsFresh(copy, points);
    }
}

TEST(WorldColliders, BouldersInLayersOfSlices)
{
    const World world;
    // The first boulder found along a line away from the camp and the sites.
    for (double x = 300.0; x < 2000.0; x += 16.0) {
        const std::vector<Boulder> boulders = world.bouldersNear(8.0f, {x, 0.0, 600.0});
        if (boulders.empty()) {
            continue;
        }
        const Boulder& b = boulders[0];
        const std::vector<CollisionBox> boxes = world.worldCollidersNear(0.0f, {b.x, b.y, b.z});
        std::vector<CollisionBox> own;
        for (const CollisionBox& box : boxes) {
            // Slices of one boulder share its x and differ in y and z, so this picks them out from
            // the boxes of neighbours.
            if (std::fabs(box.box.centre.x - b.x) < 1e-9) {
                own.push_back(box);
            }
        }
        // Four layers of five slices. Index 2 is therefore the middle slice of layer 0, and 12 and
        // 17 are the middle slices of layers 2 and 3.
        ASSERT_EQ(own.size(), 20u);
        // Layer 0, middle slice: a quarter of the height, the full width of its layer.
        const double f = 0.125;
        // The width factor shrinks with height: 0.92 - 0.45 * 0.125 = 0.86375 for the lowest
        // layer. Here sizeX and sizeZ act as half widths, while sizeY is the full height, so a
        // layer's half height is sizeY / 8.
        const double s = 0.92f - 0.45f * 0.125f;
        EXPECT_NEAR(own[2].box.centre.y, b.y + b.sizeY * f, 1e-6);
        EXPECT_NEAR(own[2].box.halfExtents.x, b.sizeX * s, 1e-6);
        EXPECT_NEAR(own[2].box.halfExtents.y, b.sizeY / 8.0, 1e-12);
        // The outer slice sits 0.8 of the way to the edge, where a unit circle's half chord is
        // sqrt(1 - 0.64) = 0.6, so the slices approximate an ellipse.
        EXPECT_NEAR(own[0].box.halfExtents.x, 0.6 * b.sizeX * s, 1e-6);
        EXPECT_NEAR(own[0].box.centre.z, b.z - 0.8 * b.sizeZ * s, 1e-6);
        // Each layer narrower than the one below.
        EXPECT_LT(own[17].box.halfExtents.x, own[12].box.halfExtents.x);
        // One boulder is enough; the failure below is reached only when the whole line has none.
        return;
    }
    FAIL() << "no boulder found";
}

TEST(AppendBeamCollider, ScaledTurnedAndPlaced)
{
    WorldTree tree;
    tree.x = 10.0;
    tree.y = 2.0;
    tree.z = -4.0;
    tree.scale = 2.0f;
    tree.yaw = 1.5707964f;
    std::vector<CollisionBox> list;
    appendBeamCollider(list, tree, 0.1f, {0.0, 0.0, 0.0}, {0.0, 1.5, 0.0});
    appendBeamCollider(list, tree, 0.1f, {0.0, 1.0, 0.0}, {1.0, 1.0, 0.0});
    ASSERT_EQ(list.size(), 2u);

    // Scale 2 stretches the 1.5 beam to 3, so its middle is 1.5 above the tree's base at 2, giving
    // 3.5. The radius doubles as well, and the yaw leaves an upright beam's direction alone.
    EXPECT_NEAR(length(list[0].box.centre - Vec3{10.0, 3.5, -4.0}), 0.0, 1e-9);
    EXPECT_NEAR(list[0].box.halfExtents.x, 2.0 * static_cast<double>(0.1f), 1e-12);
    EXPECT_NEAR(list[0].box.halfExtents.y, 1.5, 1e-12);
    EXPECT_NEAR(list[0].box.axes[1].y, 1.0, 1e-12);

    // The expected direction comes from the rotation function itself, so the test does not fix the
    // sign of a turn. Height 1 scales to 2 and lands at 4; the beam's length of 2 puts its centre
    // one unit along.
    const Vec3 along = rotateYawPitchRoll(tree.yaw, 0.0f, 0.0f, {1.0, 0.0, 0.0});
    EXPECT_NEAR(length(list[1].box.centre - (Vec3{10.0, 4.0, -4.0} + along)), 0.0, 1e-9);
    EXPECT_NEAR(list[1].box.halfExtents.y, 1.0, 1e-12);
    EXPECT_NEAR(dot(list[1].box.axes[1], along), 1.0, 1e-12);
    EXPECT_EQ(list[1].ownerId, -1);
    EXPECT_EQ(list[1].partId, 0);

    // The arguments are base, offset and full size: (1, 2, 3) plus (0.5, 0, -0.5) gives the
    // centre, and the size is halved. These values are exact in binary, so the whole box can be
    // compared with ==.
    appendBoxCollider(list, {1.0, 2.0, 3.0}, {0.5, 0.0, -0.5}, {2.0, 1.0, 4.0});
    EXPECT_EQ(list.back(), (CollisionBox{OrientedBox{Vec3{1.5, 2.0, 2.5}, Vec3{1.0, 0.5, 2.0}}, -1, 0}));
}

}  // namespace
}  // namespace korvale
