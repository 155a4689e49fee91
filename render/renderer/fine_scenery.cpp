// The fine window's meshes are built relative to its corner (128 fx, 0, 128 fz).
// Every random draw comes from a generator seeded per 16 m cell (or per camp or per
// oasis), so a window rebuilt anywhere gives the same scenery for the same World.
// The order of draws within a cell is part of the look: site, kind, then the
// shrub's own draws, branch by branch.

#include "render/renderer/fine_scenery.h"

#include <cmath>
#include <vector>

#include "render/mesh/mesh_builder.h"
#include "render/mesh/triangle_grouping.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/stream_batch.h"
#include "world/oasis_water.h"
#include "world/road_mask.h"
#include "world/terrain.h"
#include "world/trees_boulders.h"

namespace korvale {

namespace {

constexpr float twoPi = 6.28318530717958647692f;
constexpr float pi = 3.14159265358979323846f;

// Scenery cells around the fine corner on each side, and their edge in metres.
constexpr int32_t sceneryCellReach = 20;
// A reach of 20 cells visits 41 by 41 of them, about 320 m to each side of the corner. Being a
// double, the edge times a cell index stays exact far from the world's centre.
constexpr double sceneryCell = 16.0;
// metres; scenery triangles are grouped on this grid before chunking, so each
// chunk covers one patch and the passes can leave patches out of sight.
constexpr float sceneryGroupingCell = 16.0f;
// Metres, wide enough for any site that can block a cell. A jittered site lies at most 20 * 16 + 7
// = 327 m out on each axis, and a fuel station blocks 13 m and 19 m further, so the farthest one
// that matters is at (340, 346), about 485 m away. Raise this with the cell reach, or outer cells
// would put scenery on top of sites.
constexpr float scenerySiteRadius = 490.0f;
constexpr float oasisSearchRadius = 1000.0f;

const uint32_t shrubWood = packColor(114, 103, 65);
const uint32_t shrubLeaf = packColor(154, 140, 88);
const uint32_t tuftBlade = packColor(117, 121, 67);
const uint32_t plantStemLow = packColor(114, 99, 66);
const uint32_t plantStemHigh = packColor(139, 128, 81);
const uint32_t plantLeaf = packColor(129, 133, 77);
const uint32_t plantGrass = packColor(158, 144, 94);
const uint32_t waterColor = packColor(58, 112, 106);
const uint32_t reedStem = packColor(92, 120, 67);
const uint32_t reedLeaf = packColor(98, 127, 69);
const uint32_t palmTrunk = packColor(111, 87, 56);
const uint32_t palmFrond = packColor(79, 108, 62);
const uint32_t palmRib = packColor(121, 111, 62);

// A world point as a vertex position relative to the thread's render origin.
Vector3 local(double x, double y, double z)
{
    // The subtraction runs in double and the small difference is what gets narrowed. At 100 km a
    // float steps by about 8 mm, which would visibly bend blades and twigs if world coordinates
    // were narrowed first.
    return {static_cast<float>(x - renderOrigin.x), static_cast<float>(y - renderOrigin.y),
            static_cast<float>(z - renderOrigin.z)};
}

Vector3 offset(Vector3 p, float dx, float dy, float dz)
{
    return {p.x + dx, p.y + dy, p.z + dz};
}

uint32_t cellSeed(uint32_t seed, int32_t cellX, int32_t cellZ)
{
    // Negative cell numbers wrap to large unsigned values, so the products overflow in a defined
    // way and give the same seed on every platform.
    const uint32_t h = (static_cast<uint32_t>(cellZ) * 19349663u) ^ (static_cast<uint32_t>(cellX) * 73856093u);
    const uint32_t mix = seed * 83492791u;
    // Equal halves would XOR to zero, on which a xorshift generator sticks, so 1 is returned
    // instead. World seed 0 with cell (0, 0) takes this path.
    return h == mix ? 1u : (h ^ mix);
}

// Tests an axis-aligned box around each site, not a circle, and with strict limits. A point 12 m
// away in x and 5 m in z is refused beside a fuel station (limits 13 and 19) but accepted beside
// any other kind (limits 11 and 9). An empty list accepts everything.
bool clearOfSites(double x, double z, const std::vector<PointOfInterest>& sites)
{
    for (const PointOfInterest& p : sites) {
        const double dx = std::fabs(x - p.x);
        const double dz = std::fabs(z - p.z);
        if (p.kind == kindValue(SiteKind::FuelStation) ? (dx < 13.0 && dz < 19.0) : (dx < 11.0 && dz < 9.0)) {
            return false;
        }
    }
    return true;
}

void addBoulders(MeshBuilder& builder, const World& world, int32_t cellX, int32_t cellZ,
                 const std::vector<PointOfInterest>& sites)
{
    for (const Boulder& boulder : bouldersInCell(world, cellX, cellZ, sites)) {
        // Remembers where this rock's vertices begin, so that the loop below tints them once and
        // leaves earlier rocks and shrubs in the shared builder alone.
        const std::size_t first = builder.vertices.size();
        uint32_t state = boulder.shapeSeed;
        builder.addRock(state, local(boulder.x, boulder.y, boulder.z),
                        {static_cast<float>(boulder.sizeX), static_cast<float>(boulder.sizeY),
                         static_cast<float>(boulder.sizeZ)});
        const TerrainTint tint = terrainTint(world.seed, boulder.x, boulder.z);
        for (std::size_t k = first; k < builder.vertices.size(); ++k) {
            uint32_t& c = builder.vertices[k].color;
            // The packed colour holds red in the lowest byte and alpha in the highest. Each
            // product is truncated, so red 201 under a tint of 0.5 becomes 100; alpha passes
            // through unchanged.
            const auto r = static_cast<uint8_t>(static_cast<double>(c & 0xffu) * tint.r);
            const auto g = static_cast<uint8_t>(static_cast<double>((c >> 8) & 0xffu) * tint.g);
            const auto b = static_cast<uint8_t>(static_cast<double>((c >> 16) & 0xffu) * tint.b);
            c = packColor(r, g, b, static_cast<uint8_t>(c >> 24));
        }
    }
}

// Builds a shrub 0.22 to 0.65 m high from a stem, seven branches and three leaves on each branch.
// It takes 85 draws: one for the height, then three per branch and three per leaf. The draws sit
// in separate statements because C++ does not fix the order in which function arguments are
// evaluated.
void addShrub(MeshBuilder& builder, SceneryRandom& random, Vector3 base)
{
    const float height = 0.22f + 0.43f * random.frac();
    builder.addTube(shrubWood, 6, 5, true, true, base, offset(base, 0.02f, height, 0.02f), 0.013f, 0.004f);
    // All branches leave the stem at 35 % of its height but end between 20 % and 80 %, so some
    // droop below the fork.
    const Vector3 fork = offset(base, 0.0f, 0.35f * height, 0.0f);
    for (int branch = 0; branch < 7; ++branch) {
        const float a = twoPi * random.frac();
        const float reach = 0.11f + 0.24f * random.frac();
        const float share = 0.2f + 0.6f * random.frac();
        const Vector3 end{base.x + reach * std::cos(a), base.y + share * height, base.z + reach * std::sin(a)};
        builder.addTube(shrubWood, 6, 4, true, true, fork, end, 0.007f, 0.002f);
        for (int leaf = 0; leaf < 3; ++leaf) {
            const float cx = end.x + 0.12f * random.frac() - 0.06f;
            const float cy = end.y + 0.09f * random.frac() - 0.035f;
            const float z = end.z + 0.12f * random.frac() - 0.06f;
            builder.addTriangle(shrubLeaf, 6, {cx - 0.025f, cy, z}, {cx + 0.025f, cy, z}, {cx, cy + 0.09f, z + 0.015f});
        }
    }
}

void addSceneryCells(MeshBuilder& builder, const World& world, const Vec3& fineOrigin,
                     const std::vector<PointOfInterest>& sites)
{
    const Vec3 camp = defaultStartPosition();
    const Vec3& start = world.campPosition;
    // Floor, not a plain cast, keeps cells consistent west and north of zero. A corner at x = -128
    // gives cell -8 and visits cells -28 to 12.
    const auto centreX = static_cast<int32_t>(std::floor(fineOrigin.x / sceneryCell));
    const auto centreZ = static_cast<int32_t>(std::floor(fineOrigin.z / sceneryCell));
    for (int32_t z = centreZ - sceneryCellReach; z <= centreZ + sceneryCellReach; ++z) {
        for (int32_t x = centreX - sceneryCellReach; x <= centreX + sceneryCellReach; ++x) {
            // A fresh generator per cell means that leaving a cell early with continue cannot
            // shift the draws of the next one.
            SceneryRandom random(cellSeed(world.seed, x, z));
            // The site strays up to 7 m from the cell's grid point, so sites of neighbouring cells
            // stay at least 2 m apart along the axis that separates them.
            const double siteX = sceneryCell * x + (14.0f * random.frac() - 7.0f);
            const double siteZ = sceneryCell * z + (14.0f * random.frac() - 7.0f);
            if (std::fabs(siteX - start.x) < 7.0 && std::fabs(siteZ - start.z) < 7.0) {
                continue;
            }
            if (world.generation <= 2 && std::fabs(siteX - camp.x) < 13.0 && std::fabs(siteZ - camp.z) < 19.0) {
                continue;
            }
            if (!clearOfSites(siteX, siteZ, sites)) {
                continue;
            }
            // Drawn after the position and before the shrub's own draws. Below 0.31 the cell gets
            // boulders, from 0.31 to 0.55 a shrub, and above that nothing, which leaves about 45 %
            // of the accepted cells empty.
            const float kind = random.frac();
            if (kind > 0.55f) {
                continue;
            }
            // The boulders' places and shapes come from bouldersInCell, not from this generator.
            // The jittered site just decides whether the cell shows them.
            if (kind < 0.31f) {
                addBoulders(builder, world, x, z, sites);
                continue;
            }
            const float ground = terrainHeight(world.seed, world.generation, siteX, siteZ);
            addShrub(builder, random, local(siteX, ground, siteZ));
        }
    }
}

// Uses seven draws per tuft (x, z, height and four blade angles), 700 in all. Changing that number
// would change every plant that addCampPlants makes next from the same generator.
void addCampTufts(MeshBuilder& builder, const World& world, SceneryRandom& random)
{
    const Vec3 camp = defaultStartPosition();
    for (int tuft = 0; tuft < 100; ++tuft) {
        const double x = camp.x + 25.0 + 45.0f * random.frac();
        // The tufts follow a wavy strip 8 m wide. The sine takes the world x, with a wavelength of
        // about 180 m, so the 45 m run covers roughly a quarter of a wave.
        const double z = camp.z + 24.0 + 12.0 * std::sin(0.035 * x) + (8.0f * random.frac() - 4.0f);
        const float ground = terrainHeight(world.seed, world.generation, x, z);
        const float top = ground + 0.12f + 0.3f * random.frac();
        const Vector3 foot = local(x, ground, z);
        const float topY = local(x, top, z).y;
        for (int blade = 0; blade < 4; ++blade) {
            // The base and the tip's lean share one direction, so a blade is a flat upright
            // triangle 0.09 m wide whose tip hangs 0.11 m to one side. The four blades of a tuft
            // share the same tip height.
            const float th = pi * random.frac();
            const float dx = 0.045f * std::cos(th);
            const float dz = 0.045f * std::sin(th);
            builder.addTriangle(tuftBlade, 6, offset(foot, -dx, 0.0f, -dz), offset(foot, dx, 0.0f, dz),
                                {foot.x + 0.11f * std::cos(th), topY, foot.z + 0.11f * std::sin(th)});
        }
    }
}

// Builds eight two-piece stems with leaves and then a ring of twelve grass blades, taking 60 draws
// in that order.
void addCampPlant(MeshBuilder& builder, SceneryRandom& random, Vector3 base)
{
    for (int j = 0; j < 8; ++j) {
        const float a = static_cast<float>(j) * pi / 4.0f + (0.3f * random.frac() - 0.15f);
        const float spread = 0.23f + 0.26f * random.frac();
        const float length = 0.35f + 0.3f * random.frac();
        const float ca = std::cos(a);
        const float sa = std::sin(a);
        // The lower tube ends and the upper one starts here with the same radius, 0.011 m, so the
        // bend shows no step.
        const Vector3 knee{base.x + 0.6f * spread * ca, base.y + 0.63f * length, base.z + 0.6f * spread * sa};
        const Vector3 tip{base.x + spread * ca, base.y + length, base.z + spread * sa};
        builder.addTube(plantStemLow, 6, 5, true, true, base, knee, 0.019f, 0.011f);
        builder.addTube(plantStemHigh, 6, 5, true, true, knee, tip, 0.011f, 0.003f);
        // A pair of small leaves on either side of the stem, each 0.14 m out.
        const float side = a + 0.7f;
        const float sx = 0.14f * std::cos(side);
        const float sz = 0.14f * std::sin(side);
        for (int k = 0; k < 5; ++k) {
            // Leaf pairs sit at 40 % to 88 % of the upper piece, which leaves its lower end and
            // its tip bare.
            const float t = 0.4f + 0.12f * static_cast<float>(k);
            const Vector3 at{knee.x + t * (tip.x - knee.x), knee.y + t * (tip.y - knee.y),
                             knee.z + t * (tip.z - knee.z)};
            for (const float dir : {1.0f, -1.0f}) {
                const Vector3 out = offset(at, dir * sx, 0.0f, dir * sz);
                builder.addQuad(plantLeaf, 6, at, out, offset(out, 0.0f, 0.035f, 0.0f), offset(at, 0.0f, 0.035f, 0.0f));
            }
        }
    }
    for (int blade = 0; blade < 12; ++blade) {
        const float angle = twoPi * random.frac();
        const float distance = 0.2f + 0.4f * random.frac();
        const float height = 0.16f + 0.18f * random.frac();
        const float ca = std::cos(angle);
        const float sa = std::sin(angle);
        const Vector3 foot{base.x + distance * ca, base.y, base.z + distance * sa};
        // Base across the direction from the plant, 0.036 m wide.
        const float wx = -0.018f * sa;
        const float wz = 0.018f * ca;
        builder.addTriangle(plantGrass, 6, offset(foot, -wx, 0.0f, -wz), offset(foot, wx, 0.0f, wz),
                            offset(foot, 0.0f, height, 0.0f));
    }
}

void addCampPlants(MeshBuilder& builder, const World& world, SceneryRandom& random)
{
    const Vec3 camp = defaultStartPosition();
    // The first eight places are fixed world coordinates and the last two follow the camp. The
    // order matters, since the plants share one generator and swapping two rows would swap their
    // shapes.
    const double places[10][2] = {{-8.0, 3.0},   {5.0, 13.0},  {11.0, -11.0},          {-15.0, -4.0},
                                  {19.0, -8.0},  {21.0, 9.0},  {26.0, -21.0},          {-11.0, 12.0},
                                  {camp.x + 12.0, camp.z + 20.0}, {camp.x - 12.0, camp.z + 17.0}};
    for (const auto& place : places) {
        const double ground = terrainHeight(world.seed, world.generation, place[0], place[1]);
        addCampPlant(builder, random, local(place[0], ground + 0.025, place[1]));
    }
}

MeshVertex waterVertex(const World& world, const Vec3& p)
{
    MeshVertex v;
    v.position = local(p.x, p.y, p.z);
    v.normal = {0.0f, 1.0f, 0.0f};
    // The water's depth travels in uv.x. A surface at 3.2 m over ground at 2.5 m gives about 0.7,
    // and ground above the surface gives 0 instead of a negative depth.
    const double depth = p.y - terrainHeight(world.seed, world.generation, p.x, p.z);
    v.uv = {static_cast<float>(depth > 0.0 ? depth : 0.0), 0.0f};
    v.materialKind = materialValue(MaterialKind::Water);
    v.color = waterColor;
    v.extra = 0.0f;
    return v;
}

// All six tips of a clump end at the same height v above q; the direction and the lean of 0.15 to
// 0.45 m vary. Each leaf is a triangle that shares its stem's tip.
void addReeds(MeshBuilder& builder, SceneryRandom& random, Vector3 q, float v)
{
    for (int stem = 0; stem < 6; ++stem) {
        const float a = twoPi * random.frac();
        const float l = 0.15f + 0.3f * random.frac();
        const Vector3 tip = offset(q, l * std::cos(a), v, l * std::sin(a));
        builder.addTube(reedStem, 6, 4, true, true, q, tip, 0.009f, 0.003f);
        builder.addTriangle(reedLeaf, 6, offset(q, -0.05f, 0.0f, 0.0f), offset(q, 0.05f, 0.0f, 0.0f), tip);
    }
}

// With v between 0.55 and 1.25 the trunk stands 4.05 to 4.75 m high. Its lean takes two draws; the
// nine fronds take none and are spaced evenly.
void addPalm(MeshBuilder& builder, SceneryRandom& random, Vector3 q, float v)
{
    const float dx = 0.36f * random.frac() - 0.18f;
    const float dz = 0.36f * random.frac() - 0.18f;
    const Vector3 top = offset(q, dx, v + 3.5f, dz);
    builder.addTube(palmTrunk, 2, 9, true, true, q, top, 0.15f, 0.085f);
    for (int k = 0; k < 9; ++k) {
        const float th = static_cast<float>(k) * twoPi / 9.0f;
        const float ct = std::cos(th);
        const float st = std::sin(th);
        const Vector3 far{top.x + 2.0f * ct, top.y - 0.65f, top.z + 2.0f * st};
        // The point 45 % of the way out is lifted by 0.35 m, which puts it about 0.06 m above the
        // crown while the tip hangs 0.65 m below it. That gives the frond its arch.
        const Vector3 mid{top.x + 0.45f * (far.x - top.x), top.y + 0.45f * (far.y - top.y) + 0.35f,
                          top.z + 0.45f * (far.z - top.z)};
        builder.addQuad(palmFrond, 6, top, offset(mid, -0.22f * st, 0.0f, 0.22f * ct), far,
                        offset(mid, 0.22f * st, 0.0f, -0.22f * ct));
        builder.addTube(palmRib, 6, 5, true, true, top, mid, 0.014f, 0.004f);
    }
}

void addOasis(MeshBuilder& builder, const World& world, const PointOfInterest& site)
{
    const OasisWaterBody body = oasisWaterBody(world, site);
    for (std::size_t t = 0; t + 2 < body.surface.size(); t += 3) {
        const Vec3& a = body.surface[t];
        const Vec3& b = body.surface[t + 1];
        const Vec3& c = body.surface[t + 2];
        // This is the y component of the triangle's normal. For a = (0, 0), b = (1, 0) and c = (0,
        // 1) in x and z it is -1, so b and c are swapped below and the surface faces up.
        const double up = (c.x - a.x) * (b.z - a.z) - (c.z - a.z) * (b.x - a.x);
        if (up >= 0.0) {
            builder.appendTriangle(waterVertex(world, a), waterVertex(world, b), waterVertex(world, c));
        } else {
            builder.appendTriangle(waterVertex(world, a), waterVertex(world, c), waterVertex(world, b));
        }
    }
    // One generator serves the whole oasis, shore first and rocks after, so adding a shore point
    // changes all that follows it.
    SceneryRandom random(world.seed ^ static_cast<uint32_t>(site.id & 0xffffffffu));
    for (std::size_t i = 0; i < body.shore.size(); ++i) {
        const float v = 0.55f + 0.7f * random.frac();
        const Vec3& point = body.shore[i];
        const Vector3 q = local(point.x, point.y, point.z);
        // Points 0, 7, 14 and so on carry a palm and the others reeds. The height v is drawn
        // before the choice in both cases.
        if (i % 7 == 0) {
            addPalm(builder, random, q, v);
        } else {
            addReeds(builder, random, q, v);
        }
    }
    for (const Vec3& rock : body.decoration) {
        builder.addRock(random.state, local(rock.x, rock.y, rock.z), {0.21f, 0.12f, 0.17f});
    }
}

}  // namespace

void buildFineWindow(StreamBatch& batch)
{
    const World& world = batch.world;
    const Vec3 fineOrigin{fineRegionSize * batch.fineX, 0.0, fineRegionSize * batch.fineZ};
    // Must come before any geometry is made, since local() reads this origin; the chunks below are
    // handed the same fineOrigin.
    RenderOriginScope scope(fineOrigin);

    MeshBuilder scenery;
    const std::vector<PointOfInterest> sites = world.pointsOfInterestNear(scenerySiteRadius, fineOrigin);
    addSceneryCells(scenery, world, fineOrigin, sites);
    if (world.generation <= 2) {
        // The tufts and the plants draw from one generator, tufts first.
        SceneryRandom random(world.seed + 781u);
        addCampTufts(scenery, world, random);
        addCampPlants(scenery, world, random);
    }
    addGroupedMeshChunks(batch.chunks, scenery, sceneryGroupingCell, static_cast<int32_t>(StreamLayer::Scenery),
                         fineOrigin);

    RoadMask mask = roadMaskForArea(world, static_cast<float>(fineOrigin.x), static_cast<float>(fineOrigin.z));
    batch.maskOriginX = mask.originX;
    batch.maskOriginZ = mask.originZ;
    // Only the cells are moved out. The origin and the counters are plain reads from the mask and
    // are still valid around this line.
    batch.maskBytes = std::move(mask.cells);
    batch.maskCellsEvaluated = mask.cellsEvaluated;
    batch.maskPiecesDrawn = mask.piecesDrawn;

    MeshBuilder oases;
    for (const PointOfInterest& site : world.pointsOfInterestNear(oasisSearchRadius, fineOrigin)) {
        if (site.kind == kindValue(SiteKind::Oasis)) {
            addOasis(oases, world, site);
        }
    }
    batch.addMeshChunks(oases, StreamLayer::Oases, fineOrigin);
}

}  // namespace korvale
