// The pallet shack is rebuilt from its piece table on every call. A piece's id comes
// from its table index alone, so pieces left out by the decay variant or salvaged by
// a player never shift the ids of the others, and every client and the server agree
// on what still stands. All table values are single-precision constants.

#include "world/building_layout.h"

#include <array>
#include <cmath>

#include "world/cell_content.h"
#include "world/points_of_interest.h"
#include "world/random.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

// Answers two questions about a site: which pieces of its shack still stand, and whether a point
// is inside its building. buildingLayout walks the table from shackPieces, drops or tilts pieces
// by decay variant, leaves out removed ones and turns the rest into world-space props.
// isInsideBuilding sends a shack to insideShack, which runs buildingLayout again, so a lost roof
// sheet covers nothing; the walled kinds are tested against a fixed box.
constexpr float halfPi = 1.5707964f;

struct ShackPiece {
    int32_t kind;
    bool roof;
    float yaw, pitch;
    float x, y, z;     // local position, metres
    float sx, sy, sz;  // full extents, metres
};

// Two courses of standing pallets (back wall of three, front wall of two around the
// doorway at x = 0, side walls of three), corner posts, braces, roof beams, nine roof
// sheets sloping towards +z and a pallet lying on the floor.
const std::array<ShackPiece, shackPieceCount>& shackPieces()
{
    // Built once on first use, then shared as constant data. The 11 + 11 + 19 entries must match
    // shackPieceCount, since the copies below are not bounds-checked. An entry's place gives its
    // id, so inserting one in the middle would renumber those after it.
    static const std::array<ShackPiece, shackPieceCount> table = [] {
        // The quarter turn in pitch stands a pallet up, so its 1.0 depth becomes height and this
        // course spans 0.02 to 1.02. In front, pallets 1.2 wide at x -1.2 and 1.2 leave an opening
        // from -0.6 to 0.6.
        const std::array<ShackPiece, 11> course{{
            {3, false, 0.0f, halfPi, -1.2f, 0.52f, -1.5f, 1.2f, 0.16f, 1.0f},
            {3, false, 0.0f, halfPi, -1.2f, 0.52f, 1.5f, 1.2f, 0.16f, 1.0f},
            {3, false, 0.0f, halfPi, 0.0f, 0.52f, -1.5f, 1.2f, 0.16f, 1.0f},
            {3, false, 0.0f, halfPi, 1.2f, 0.52f, -1.5f, 1.2f, 0.16f, 1.0f},
            {3, false, 0.0f, halfPi, 1.2f, 0.52f, 1.5f, 1.2f, 0.16f, 1.0f},
            {3, false, halfPi, halfPi, -1.85f, 0.52f, -1.0f, 1.0f, 0.16f, 1.0f},
            {3, false, halfPi, halfPi, -1.85f, 0.52f, 0.0f, 1.0f, 0.16f, 1.0f},
            {3, false, halfPi, halfPi, -1.85f, 0.52f, 1.0f, 1.0f, 0.16f, 1.0f},
            {3, false, halfPi, halfPi, 1.85f, 0.52f, -1.0f, 1.0f, 0.16f, 1.0f},
            {3, false, halfPi, halfPi, 1.85f, 0.52f, 0.0f, 1.0f, 0.16f, 1.0f},
            {3, false, halfPi, halfPi, 1.85f, 0.52f, 1.0f, 1.0f, 0.16f, 1.0f},
        }};
        const std::array<ShackPiece, 19> rest{{
            {4, false, 0.0f, 0.0f, -1.8f, 1.08f, -1.47f, 0.13f, 2.16f, 0.065f},
            {4, false, 0.0f, 0.0f, -1.8f, 1.08f, 1.47f, 0.13f, 2.16f, 0.065f},
            {4, false, 0.0f, 0.0f, 1.8f, 1.08f, -1.47f, 0.13f, 2.16f, 0.065f},
            {4, false, 0.0f, 0.0f, 1.8f, 1.08f, 1.47f, 0.13f, 2.16f, 0.065f},
            {4, false, 0.0f, 0.55f, -1.8f, 1.05f, 0.0f, 0.065f, 2.4f, 0.13f},
            {4, false, 0.0f, 0.55f, 1.8f, 1.05f, 0.0f, 0.065f, 2.4f, 0.13f},
            {4, false, 0.0f, 0.0f, -1.2f, 2.1f, 0.0f, 0.1f, 0.12f, 3.35f},
            {4, false, 0.0f, 0.0f, 0.0f, 2.1f, 0.0f, 0.1f, 0.12f, 3.35f},
            {4, false, 0.0f, 0.0f, 1.2f, 2.1f, 0.0f, 0.1f, 0.12f, 3.35f},
            {5, true, 0.0f, 0.08f, -1.32f, 2.252f, -1.05f, 1.4f, 0.035f, 1.15f},
            {5, true, 0.0f, 0.08f, -1.32f, 2.18f, 0.0f, 1.4f, 0.035f, 1.15f},
            {5, true, 0.0f, 0.08f, -1.32f, 2.108f, 1.05f, 1.4f, 0.035f, 1.15f},
            {5, true, 0.0f, 0.08f, 0.0f, 2.252f, -1.05f, 1.4f, 0.035f, 1.15f},
            {5, true, 0.0f, 0.08f, 0.0f, 2.18f, 0.0f, 1.4f, 0.035f, 1.15f},
            {5, true, 0.0f, 0.08f, 0.0f, 2.108f, 1.05f, 1.4f, 0.035f, 1.15f},
            {5, true, 0.0f, 0.08f, 1.32f, 2.252f, -1.05f, 1.4f, 0.035f, 1.15f},
            {5, true, 0.0f, 0.08f, 1.32f, 2.18f, 0.0f, 1.4f, 0.035f, 1.15f},
            {5, true, 0.0f, 0.08f, 1.32f, 2.108f, 1.05f, 1.4f, 0.035f, 1.15f},
            {3, false, 0.0f, 0.0f, 0.0f, 0.1f, -0.85f, 1.2f, 0.16f, 1.0f},
        }};
        std::array<ShackPiece, shackPieceCount> pieces{};
        std::size_t n = 0;
        for (const ShackPiece& piece : course) {
            pieces[n++] = piece;
        }
        for (ShackPiece piece : course) {
            // One metre higher, so the upper course starts where the lower one ends. The loop
            // variable is a copy, which leaves course unchanged.
            piece.y = 1.52f;
            pieces[n++] = piece;
        }
        for (const ShackPiece& piece : rest) {
            pieces[n++] = piece;
        }
        return pieces;
    }();
    return table;
}

// Looks for one standing roof sheet whose centre is above the point and whose extents contain the
// point's vertical projection. buildingLayout returns no roof for variant 3, so the answer there
// is false.
bool insideShack(const World& world, const PointOfInterest& site, const Vec3& p)
{
    for (const WorldProp& sheet : buildingLayout(world, site)) {
        if (sheet.kind != shackRoofPropKind || !(sheet.position.y > p.y)) {
            continue;
        }
        const Vec3 ax = rotateYawPitchRoll(sheet.yaw, sheet.pitch, sheet.roll, {1.0, 0.0, 0.0});
        const Vec3 ay = rotateYawPitchRoll(sheet.yaw, sheet.pitch, sheet.roll, {0.0, 1.0, 0.0});
        const Vec3 az = rotateYawPitchRoll(sheet.yaw, sheet.pitch, sheet.roll, {0.0, 0.0, 1.0});
        // ay is the sheet's normal. When its y part is near zero the sheet is almost upright, and
        // the division below would give huge or undefined heights.
        if (std::fabs(ay.y) < 0.1) {
            continue;
        }
        const double dx = p.x - sheet.position.x;
        const double dz = p.z - sheet.position.z;
        // Height of the sheet's plane over the spot, relative to its centre.
        const double dy = static_cast<float>(-(ay.x * dx + ay.z * dz) / ay.y);
        // The spot now lies on the sheet's plane, so the distances along its own two axes decide.
        // A sheet 1.4 by 1.15 covers u below 0.7 and v below 0.575, edges excluded.
        const float u = static_cast<float>(std::fabs(ax.x * dx + ax.y * dy + ax.z * dz));
        const float v = static_cast<float>(std::fabs(az.x * dx + az.y * dy + az.z * dz));
        if (u < 0.5 * sheet.size.x && v < 0.5 * sheet.size.z) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<WorldProp> buildingLayout(const World& world, const PointOfInterest& site)
{
    std::vector<WorldProp> out;
    if (site.kind != kindValue(SiteKind::PalletShack)) {
        return out;
    }
    const int variant = buildingVariant(site);
    // Clears the top four and the low twelve bits of the site id, then sets tag 2. The low twelve
    // take 3400 + n, at most 3440, so the OR cannot disturb the site's part.
    const uint64_t base = (site.id & 0x0ffffffffffff000ULL) | 0x2000000000000000ULL;
    uint64_t n = 0;
    for (const ShackPiece& piece : shackPieces()) {
        const uint64_t id = base | (3400 + n);
        ++n;
        // One draw decides both loss and falling: in variant 2 a value of 0.2 removes the piece,
        // 0.5 leaves it as it stood and 0.9 topples a wall pallet.
        const float d = frac24(id + 4);
        if (variant == 3 && piece.roof) {
            continue;
        }
        if ((variant == 2 && d < 0.35f) || (variant == 3 && d < 0.72f)) {
            continue;
        }
        if (world.isResourceRemoved(id)) {
            continue;
        }
        double lx = piece.x;
        double ly = piece.y;
        float yaw = piece.yaw;
        float pitch = piece.pitch;
        float roll = 0.0f;
        if (variant == 1) {
            pitch = pitch + (frac24(id + 1) - 0.5f) * 0.045f;
            roll = (frac24(id) - 0.5f) * 0.065f;
        } else if ((variant == 2 || variant == 3) && piece.kind == shackWallPropKind && !piece.roof && d > 0.85f) {
            // The pallet has fallen over.
            lx = lx + 0.55;
            // Both courses end at this height, so a pallet from 1.52 comes down to 0.16 and lies
            // almost flat.
            ly = 0.16f;
            yaw = yaw + 0.45f;
            pitch = 0.1f;
        }
        // A 24-bit whole number fits a float exactly, and the factor is -1 / 2^24, so at most 12
        // points come off. Variant 1 starts at 73, and h = 8388608 gives 73 - 6 = 67.
        const float h = static_cast<float>(mix64(id + 91) & 0xFFFFFFULL);
        const float condition =
            static_cast<float>(95 - 22 * variant) + (h * -5.9604644775390625e-8f) * 12.0f;

        WorldProp prop;
        prop.id = id;
        prop.kind = piece.kind;
        prop.position = {site.x + lx, site.y + ly, site.z + static_cast<double>(piece.z)};
        prop.size = {piece.sx, piece.sy, piece.sz};
        prop.yaw = yaw;
        prop.condition = condition;
        prop.pitch = pitch;
        prop.roll = roll;
        out.push_back(prop);
    }
    return out;
}

bool isInsideBuilding(const World& world, const PointOfInterest& site, double x, double y, double z)
{
    if (site.kind == kindValue(SiteKind::PalletShack)) {
        return insideShack(world, site, {x, y, z});
    }
    // The box is centred on the site and aligned with the world axes. Height limits are inclusive
    // and footprint limits exclusive: at a GabledHouse 4.9 along x and 3.9 along z is inside, 5.0
    // along x is not.
    const float dy = static_cast<float>(y - site.y);
    const float ax = static_cast<float>(std::fabs(x - site.x));
    const float az = static_cast<float>(std::fabs(z - site.z));
    const float top = site.kind == kindValue(SiteKind::LargeMetalShed) ? 4.9f : 3.1f;
    if (dy < -0.9f || dy > top) {
        return false;
    }
    switch (site.kind) {
    case kindValue(SiteKind::GabledHouse): return az < 4.0f && ax < 5.0f;
    case kindValue(SiteKind::GeneralStore): return az < 4.0f && ax < 7.0f;
    case kindValue(SiteKind::OpenMetalBuilding): return az < 5.0f && ax < 7.0f;
    case kindValue(SiteKind::LargeMetalShed): return ax < 12.0f && az < 9.0f;
    case kindValue(SiteKind::PorchBuilding): return ax < 7.0f && az < 6.0f;
    case kindValue(SiteKind::LongCounterBuilding): return az < 5.0f && ax < 8.0f;
    default: return false;
    }
}

}  // namespace korvale
