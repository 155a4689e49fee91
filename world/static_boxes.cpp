// Box sets of buildings, pallets and camp furniture. Every offset and extent is a
// single-precision constant (sums of constants are formed in single precision too),
// widened to double; only the sums with the site position are formed in double.

#include "world/static_boxes.h"

#include <cmath>

#include "sim/construction/part_kind.h"
#include "world/building_layout.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"

namespace korvale {

namespace {

// Adds the offset to the site position and leaves all three angles at zero, so these boxes stay
// aligned with the world axes; a turn has to be set by the caller afterwards.
StaticBox siteBox(const PointOfInterest& site, float ox, float oy, float oz, float sx, float sy, float sz)
{
    StaticBox box;
    box.center = {site.x + static_cast<double>(ox), site.y + static_cast<double>(oy), site.z + static_cast<double>(oz)};
    box.size = {sx, sy, sz};
    return box;
}

// Kind 4: a ring of sixteen blocks and a few posts and a beam.
void ringSiteBoxes(const PointOfInterest& site, std::vector<StaticBox>& out)
{
    for (int i = 0; i < 16; ++i) {
        // One sixteenth of a turn per block, shifted by half a step: block 0 sits at 11.25
        // degrees, about (1.04, 0.21) in x and z. The blocks themselves are not turned to follow
        // the ring.
        const float a = (static_cast<float>(i) + 0.5f) * 2.0f * 3.1415927f * 0.0625f;
        out.push_back(siteBox(site, std::cos(a) * 1.06f, 0.35f, std::sin(a) * 1.06f, 0.36f, 0.7f, 0.36f));
    }
    out.push_back(siteBox(site, 4.0f, 0.75f, 0.0f, 2.1f, 1.5f, 2.1f));
    out.push_back(siteBox(site, -1.25f, 1.55f, 0.0f, 0.14f, 3.1f, 0.14f));
    out.push_back(siteBox(site, 1.25f, 1.55f, 0.0f, 0.14f, 3.1f, 0.14f));
    out.push_back(siteBox(site, 0.0f, 2.8f, 0.0f, 2.8f, 0.15f, 0.15f));
    out.push_back(siteBox(site, 2.8f, 0.6f, 0.0f, 0.18f, 1.16f, 0.18f));
}

void floorSlab(const PointOfInterest& site, float w, float d, std::vector<StaticBox>& out)
{
    // Centre 0.4 below and height 0.8 put the top level with the site, where the walls start. The
    // slab sticks out 0.25 beyond w and d on each side.
    out.push_back(siteBox(site, 0.0f, -0.4f, 0.0f, w + 0.5f, 0.8f, d + 0.5f));
}

// Kind 7: eight half-ellipse arches across x, each of sixteen straight segments, on a
// slab, with low blocks along both sides.
void archSiteBoxes(const PointOfInterest& site, std::vector<StaticBox>& out)
{
    floorSlab(site, 10.0f, 14.0f, out);
    for (int g = 0; g < 8; ++g) {
        const double ribZ = site.z + static_cast<double>(2 * g - 7);
        double prevX = -5.0;
        // The first segment starts 0.06 above the slab rather than at 0; later points come from
        // the ellipse alone, with its peak of 3.2 at i = 8.
        double prevY = static_cast<double>(0.06f);
        for (int i = 1; i <= 16; ++i) {
            const float a = static_cast<float>(i) * 3.1415927f * 0.0625f;
            const double px = std::cos(a) * -5.0f;
            const double py = std::sin(a) * 3.2f;
            const double dx = px - prevX;
            const double dy = py - prevY;
            StaticBox box;
            box.center = {site.x + (prevX + px) / 2.0, site.y + (prevY + py) / 2.0, ribZ};
            // The box is centred between two neighbouring arch points and its y extent is their
            // distance, so consecutive segments meet end to end. The first runs from (-5, 0.06) to
            // about (-4.90, 0.62), a length near 0.57.
            box.size = {0.084f, static_cast<float>(std::hypot(dx, dy)), 0.084f};
            // A roll r turns the box's y axis to (-sin r, cos r), hence the minus sign and dx
            // before dy in atan2: the long side then points along (dx, dy). The first segment gets
            // about -0.17, a level one would get -pi/2.
            box.roll = -static_cast<float>(std::atan2(dx, dy));
            out.push_back(box);
            prevX = px;
            prevY = py;
        }
    }
    for (float x : {-3.2f, 3.2f}) {
        for (float z : {-5.5f, -2.5f, 0.5f, 3.5f}) {
            out.push_back(siteBox(site, x, 0.315f, z, 1.75f, 0.63f, 2.4f));
        }
    }
}

// An offset from the site and full extents, metres.
struct BoxShape {
    float x, y, z;
    float sx, sy, sz;
};

// The boxes a walled kind adds inside or before its walls, in order.
std::vector<BoxShape> extraBoxes(int32_t kind)
{
    switch (kind) {
    case kindValue(SiteKind::GabledHouse):  // a block standing through the roof
        return {{3.0f, 4.0f, -2.0f, 0.65f, 1.8f, 0.75f}};
    case kindValue(SiteKind::GeneralStore):  // counter, canopy and its posts
        return {
            {2.8f, 0.48f, 2.5f, 2.2f, 0.96f, 0.8f},
            {0.0f, 3.5f, 5.2f, 14.0f, 0.16f, 2.5f},
            {-6.5f, 1.8f, 6.2f, 0.16f, 3.6f, 0.16f},
            {6.5f, 1.8f, 6.2f, 0.16f, 3.6f, 0.16f},
        };
    case kindValue(SiteKind::OpenMetalBuilding):  // two posts, each with a platform
        return {
            {-5.0f, 1.3f, -4.0f, 0.14f, 2.6f, 0.14f},
            {-5.0f, 1.0f, -3.0f, 2.0f, 0.12f, 1.7f},
            {5.0f, 1.3f, -4.0f, 0.14f, 2.6f, 0.14f},
            {5.0f, 1.0f, -3.0f, 2.0f, 0.12f, 1.7f},
        };
    case kindValue(SiteKind::LargeMetalShed):  // front pillars
        // Placed on the open front line at z = d / 2 and as tall as the walls, 5 m; a change to
        // the shed's size in walledSiteBoxes must be repeated here.
        return {
            {-12.0f, 2.5f, 9.0f, 0.22f, 5.0f, 0.22f},
            {0.0f, 2.5f, 9.0f, 0.22f, 5.0f, 0.22f},
            {12.0f, 2.5f, 9.0f, 0.22f, 5.0f, 0.22f},
        };
    case kindValue(SiteKind::PorchBuilding):
        return {
            {2.8f, 0.48f, 2.5f, 2.2f, 0.96f, 0.8f},
            {0.0f, 3.1f, 7.2f, 14.0f, 0.16f, 2.5f},
            {-6.5f, 1.6f, 8.2f, 0.16f, 3.2f, 0.16f},
            {6.5f, 1.6f, 8.2f, 0.16f, 3.2f, 0.16f},
        };
    case kindValue(SiteKind::LongCounterBuilding):
        return {
            {0.0f, 0.53f, -3.5f, 10.0f, 1.06f, 0.9f},
            {0.0f, 3.1f, 6.2f, 16.0f, 0.16f, 2.5f},
            {-7.5f, 1.6f, 7.2f, 0.16f, 3.2f, 0.16f},
            {7.5f, 1.6f, 7.2f, 0.16f, 3.2f, 0.16f},
        };
    default:
        return {};
    }
}

// Kinds 5, 6, 8, 11, 12 and 13: slab, walls with a doorway in front (kinds 8 and 11
// are open in front), the kind's own boxes, then the roof.
void walledSiteBoxes(const PointOfInterest& site, std::vector<StaticBox>& out)
{
    // Width, depth and wall height. The offsets in extraBoxes are fixed numbers that fit these
    // sizes and do not scale with them.
    float w = 0.0f, d = 0.0f, g = 3.2f;
    switch (site.kind) {
    case kindValue(SiteKind::GabledHouse): w = 10.0f; d = 8.0f; break;
    case kindValue(SiteKind::GeneralStore): w = 14.0f; d = 8.0f; g = 3.6f; break;
    case kindValue(SiteKind::OpenMetalBuilding): w = 14.0f; d = 10.0f; break;
    case kindValue(SiteKind::LargeMetalShed): w = 24.0f; d = 18.0f; g = 5.0f; break;
    case kindValue(SiteKind::PorchBuilding): w = 14.0f; d = 12.0f; break;
    default: w = 16.0f; d = 10.0f; break;  // the long counter building
    }
    floorSlab(site, w, d, out);
    out.push_back(siteBox(site, -w / 2.0f, g / 2.0f, 0.0f, 0.18f, g, d));
    out.push_back(siteBox(site, w / 2.0f, g / 2.0f, 0.0f, 0.18f, g, d));
    out.push_back(siteBox(site, 0.0f, g / 2.0f, -d / 2.0f, w, g, 0.18f));
    if (site.kind != kindValue(SiteKind::OpenMetalBuilding) && site.kind != kindValue(SiteKind::LargeMetalShed)) {
        // A doorway 3 m wide and g - 0.9 m high.
        out.push_back(siteBox(site, -(w / 4.0f + 0.75f), g / 2.0f, d / 2.0f, w / 2.0f - 1.5f, g, 0.18f));
        // Each front panel covers 1.5 to w / 2 on its side: with w = 14 it is 5.5 wide and centred
        // at 4.25.
        out.push_back(siteBox(site, w / 4.0f + 0.75f, g / 2.0f, d / 2.0f, w / 2.0f - 1.5f, g, 0.18f));
        // The lintel fills the top 0.9 of the wall above the gap; with g = 3.6 the opening is 2.7
        // high.
        out.push_back(siteBox(site, 0.0f, g - 0.45f, d / 2.0f, 3.0f, 0.9f, 0.18f));
    }
    for (const BoxShape& b : extraBoxes(site.kind)) {
        out.push_back(siteBox(site, b.x, b.y, b.z, b.sx, b.sy, b.sz));
    }
    // Centred on the wall tops, so the lower 0.06 of its thickness sinks into them; it overhangs
    // the wall lines by 0.225.
    out.push_back(siteBox(site, 0.0f, g, 0.0f, w + 0.45f, 0.12f, d + 0.45f));
}

void shackBoxes(const World& world, const PointOfInterest& site, std::vector<StaticBox>& out)
{
    for (const WorldProp& piece : buildingLayout(world, site)) {
        if (piece.kind != shackWallPropKind) {
            out.push_back({piece.position, piece.size, piece.yaw, piece.pitch, piece.roll});
            continue;
        }
        for (const StaticBox& local : palletCollisionBoxes(piece.size.x, piece.size.y, piece.size.z)) {
            StaticBox box;
            // The pallet boxes are local to the piece and unturned, so each centre is turned first
            // and then moved to the piece's position, and the box takes over the piece's angles.
            // Using the same angles for both keeps the 13 boxes together as one rigid pallet.
            box.center = piece.position + rotateYawPitchRoll(piece.yaw, piece.pitch, piece.roll, local.center);
            box.size = local.size;
            box.yaw = piece.yaw;
            box.pitch = piece.pitch;
            box.roll = piece.roll;
            out.push_back(box);
        }
    }
}

// Authored at the kind's default size, in the part's frame.
std::vector<BoxShape> defaultFurnitureBoxes(int32_t partKind)
{
    // campFurnitureCollisionBoxes divides by partKindDefaultSize, so these numbers and that size
    // have to change together. Kinds without a case get no boxes.
    switch (partKind) {
    case kindValue(PartKind::CampCot):  // the raised block lies at the -z end
        return {
            {0.0f, 0.09f, 0.0f, 1.08f, 0.12f, 1.95f},
            {-0.53f, 0.015f, 0.0f, 0.045f, 0.055f, 2.0f},
            {-0.53f, -0.11f, -0.85f, 0.055f, 0.28f, 0.055f},
            {-0.53f, -0.11f, 0.85f, 0.055f, 0.28f, 0.055f},
            {0.53f, 0.015f, 0.0f, 0.045f, 0.055f, 2.0f},
            {0.53f, -0.11f, -0.85f, 0.055f, 0.28f, 0.055f},
            {0.53f, -0.11f, 0.85f, 0.055f, 0.28f, 0.055f},
            {0.0f, 0.195f, -0.73f, 0.8f, 0.11f, 0.32f},
        };
    case kindValue(PartKind::SalvagedTable): {
        // The top covers 0.415 to 0.5 in height; the legs end near 0.458, inside it, so no gap is
        // left.
        std::vector<BoxShape> boxes{{0.0f, 0.4575f, 0.0f, 2.125f, 0.085f, 0.875f}};
        for (float x : {-0.95f, 0.95f}) {
            for (float z : {-0.325f, 0.325f}) {
                boxes.push_back({x, -0.021f, z, 0.11f, 0.9575f, 0.11f});
            }
        }
        return boxes;
    }
    case kindValue(PartKind::MetalShelving): {
        std::vector<BoxShape> boxes;
        for (float x : {-0.8775f, 0.8775f}) {
            for (float z : {-0.3f, 0.3f}) {
                boxes.push_back({x, 0.0f, z, 0.045f, 1.85f, 0.045f});
            }
        }
        for (float h : {-0.75f, -0.25f, 0.25f, 0.75f}) {
            boxes.push_back({0.0f, h, 0.0f, 1.74f, 0.036f, 0.64f});
            boxes.push_back({0.0f, h - 0.035f, -0.32f, 1.76f, 0.07f, 0.018f});
            boxes.push_back({0.0f, h - 0.035f, 0.32f, 1.76f, 0.07f, 0.018f});
        }
        return boxes;
    }
    case kindValue(PartKind::StorageCrate):  // open at the top
        return {
            {0.0f, -0.35f, 0.0f, 1.0f, 0.05f, 0.75f},
            {-0.475f, 0.0f, 0.0f, 0.05f, 0.75f, 0.75f},
            {0.475f, 0.0f, 0.0f, 0.05f, 0.75f, 0.75f},
            {0.0f, 0.0f, -0.35f, 0.9f, 0.75f, 0.05f},
            {0.0f, 0.0f, 0.35f, 0.9f, 0.75f, 0.05f},
        };
    default:
        return {};
    }
}

}  // namespace

std::vector<StaticBox> palletCollisionBoxes(double sizeX, double sizeY, double sizeZ)
{
    // The numbers below describe a pallet 1.2 by 0.16 by 1, so x and y become factors and the
    // depth serves as its own. Dividing by the widened float constant gives exactly 1 for a size
    // of 1.2f, which 1.2 as a double would not.
    const double sx = sizeX / static_cast<double>(1.2f);
    const double sy = sizeY / static_cast<double>(0.16f);
    const double d = sizeZ;
    const auto f = [](float value) { return static_cast<double>(value); };
    std::vector<StaticBox> out;
    out.reserve(palletBoxCount);
    for (float x : {-0.46f, 0.0f, 0.46f}) {
        out.push_back({{f(x) * sx, 0.0, 0.0}, {f(0.13f) * sx, f(0.11f) * sy, f(0.9f) * d}});
    }
    // Bottom boards first, then top. Centres at 0.0675 put their inner faces at 0.055, half the
    // runner height of 0.11, so boards and runners meet at any thickness. Boards 0.16 wide at a
    // step of 0.21 leave gaps of 0.05 for a depth of 1.
    for (float y : {-0.0675f, 0.0675f}) {
        for (float z : {-0.42f, -0.21f, 0.0f, 0.21f, 0.42f}) {
            out.push_back({{0.0, f(y) * sy, f(z) * d}, {f(1.2f) * sx, f(0.025f) * sy, f(0.16f) * d}});
        }
    }
    return out;
}

std::vector<StaticBox> buildingCollisionBoxes(const World& world, const PointOfInterest& site)
{
    std::vector<StaticBox> out;
    switch (site.kind) {
    case kindValue(SiteKind::PalletShack): shackBoxes(world, site, out); break;
    case kindValue(SiteKind::Well): ringSiteBoxes(site, out); break;
    case kindValue(SiteKind::HoopHouse): archSiteBoxes(site, out); break;
    case kindValue(SiteKind::GabledHouse):
    case kindValue(SiteKind::GeneralStore):
    case kindValue(SiteKind::OpenMetalBuilding):
    case kindValue(SiteKind::LargeMetalShed):
    case kindValue(SiteKind::PorchBuilding):
    case kindValue(SiteKind::LongCounterBuilding):
        // A kind added to this group also needs its own size in walledSiteBoxes, or it takes the
        // 16 by 10 default.
        walledSiteBoxes(site, out);
        break;
    default: break;
    }
    return out;
}

bool isCampFurniturePartKind(int32_t partKind)
{
    // A range test, so it relies on the furniture kinds having neighbouring values; a kind
    // numbered between them would count as furniture too.
    return partKind >= kindValue(PartKind::CampCot) && partKind <= kindValue(PartKind::StorageCrate);
}

std::vector<StaticBox> campFurnitureCollisionBoxes(int32_t partKind, double sizeX, double sizeY, double sizeZ)
{
    std::vector<StaticBox> out;
    if (!isCampFurniturePartKind(partKind)) {
        return out;
    }
    const Vec3 def = partKindDefaultSize(partKind);
    Vec3 size{sizeX, sizeY, sizeZ};
    // Written as a negated test so that NaN also counts as unusable. One bad extent replaces all
    // three: (2, 0, 1) gives the full default size, not a mix.
    if (!(sizeX > 0.0) || !(sizeY > 0.0) || !(sizeZ > 0.0)) {
        size = def;
    }
    for (const BoxShape& b : defaultFurnitureBoxes(partKind)) {
        StaticBox box;
        // Each axis stretches on its own, thicknesses included: a crate twice its default x gets
        // side walls 0.1 thick instead of 0.05.
        box.center = {static_cast<double>(b.x) * size.x / def.x, static_cast<double>(b.y) * size.y / def.y,
                      static_cast<double>(b.z) * size.z / def.z};
        box.size = {static_cast<double>(b.sx) * size.x / def.x, static_cast<double>(b.sy) * size.y / def.y,
                    static_cast<double>(b.sz) * size.z / def.z};
        out.push_back(box);
    }
    return out;
}

}  // namespace korvale
