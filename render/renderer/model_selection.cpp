/*
 * Decides which model stands for a part or lying item, how far it is stretched and where it rests.
 * worldItemTransform joins the extents from worldItemExtents, the height from
 * worldItemRestPosition and the yaw from drawnYaw into one matrix. The model passed in should be
 * the one modelForTarget picks for the same item, because extents and resting height are worked
 * out for that mesh. No pose is stored here: it is derived again from the item and the ground on
 * each call.
 */
#include "render/renderer/model_selection.h"

// A lying item reuses the part rules through a part-shaped proxy whose size maps the
// item's measurements (length, width, thickness) onto the part's z, x and y.
// Dropped items keep the pose the physics gave them; generated items are turned by
// their id and settled on the drawn ground under their whole footprint.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "render/renderer/frame_transforms.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer_impl.h"
#include "sim/characters/clothing.h"
#include "sim/construction/item_size.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "world/item_kind.h"
#include "world/jeep_components.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr uint64_t droppedTag = 4;
constexpr float flaggedYaw = 0.08f;
constexpr double restClearance = 0.025;  // metres above the highest ground sample

// The top four bits of an id are its tag, so ids from 0x4000000000000000 to 0x4fffffffffffffff
// count as dropped.
uint64_t tagOf(uint64_t id) { return id >> 60; }

// The slack of 0.001 per axis is needed because item measurements are floats: 0.46f widened to
// double is not equal to 0.46.
bool sizeMatches(const Vec3& size, double a, double b, double c)
{
    return std::abs(size.x - a) < 0.001 && std::abs(size.y - b) < 0.001 && std::abs(size.z - c) < 0.001;
}

// The item's measurements (m0, m1, m2), completed by the kind's defaults for sheets.
Vec3f proxyMeasurements(const WorldItem& item)
{
    if (item.kind == kindValue(ItemKind::FlatMetalSheet) || item.kind == kindValue(ItemKind::CorrugatedMetalSheet)) {
        const ItemRecord full = itemMeasurements(itemOfWorldItem(item));
        return {full.sizeX, full.sizeY, full.sizeZ};
    }
    return item.measurements;
}

// Measurements (2.0, 0.375, 0.125) become size (0.375, 0.125, 2.0), the fixed default of kind 0.
// Only kind, finish and size are filled; the item's pose is not carried over.
Part partProxy(const WorldItem& item)
{
    const Vec3f m = proxyMeasurements(item);
    Part proxy;
    proxy.kind = partKindForItem(item.kind);
    proxy.finish = item.finish;
    proxy.size = {static_cast<double>(m.y), static_cast<double>(m.z), static_cast<double>(m.x)};
    return proxy;
}

bool isGarmentItem(int32_t kind)
{
    return kind >= kindValue(ItemKind::CanvasCap) && kind <= kindValue(ItemKind::DesertScarf);
}

// Items whose drawn pose is the stored one.
bool keepsStoredPose(const World& world, const WorldItem& item)
{
    return world.isAuthoredPickup(item.id) || tagOf(item.id) == droppedTag
           || item.kind == kindValue(ItemKind::WaterBottle)
           || item.kind == kindValue(ItemKind::CannedFood);
}

// Radians. The low twelve bits of the id count steps of 0.39, so an id ending in 0x00a is turned
// by 3.9, the same on each call. Resting position and matrix both ask here, so the sampled
// footprint matches the drawn one.
float drawnYaw(const World& world, const WorldItem& item)
{
    if (keepsStoredPose(world, item)) {
        return item.yaw;
    }
    if (item.fixedInPlace) {
        return flaggedYaw;
    }
    return static_cast<float>(item.id & 0xfffu) * 0.39f;
}

// The sizes at which extents come out as one. Built once on the first call; the fixed rows must be
// written after the loop, which would otherwise overwrite them with partSize's defaults.
const std::array<Vec3, partKindCount>& renderDefaultSizes()
{
    static const std::array<Vec3, partKindCount> sizes = [] {
        std::array<Vec3, partKindCount> table{};
        for (int32_t kind = 0; kind < partKindCount; ++kind) {
            Part fresh;
            fresh.kind = kind;
            table[static_cast<std::size_t>(kind)] = partSize(fresh);
        }
        // The stock kinds scale from fixed lengths of their own.
        table[0] = {0.375, 0.125, 2.0};
        table[1] = {1.0, 0.125, 1.0};
        table[2] = {0.125, 0.125, 4.0};
        table[3] = {1.0, 0.125, 1.0};
        table[4] = {0.375, 0.375, 4.0};
        return table;
    }();
    return sizes;
}

}  // namespace

// Index into jeepComponentModels, or -1 for an item without one. Slots 1 to 3 are not reachable
// from an item: the wheel goes to slot 0 and the search starts at 4.
int32_t jeepComponentSlotForItem(int32_t itemKind)
{
    if (itemKind == kindValue(ItemKind::Wheel)) {
        return 0;
    }
    for (uint32_t slot = 4; slot <= 10; ++slot) {
        if (jeepComponentItemKind(slot) == itemKind) {
            return static_cast<int32_t>(slot);
        }
    }
    return -1;
}

// Size over default size per axis: a kind 0 part 3.0 long gives 3.0 / 2.0 = 1.5 along z. A kind
// outside the table divides by a fresh part's size instead of reading past the array.
Vector3 itemRenderExtents(const Part& part)
{
    const Vec3 size = partSize(part);
    Part fresh;
    fresh.kind = part.kind;
    const Vec3 base = part.kind >= 0 && part.kind < partKindCount
                          ? renderDefaultSizes()[static_cast<std::size_t>(part.kind)]
                          : partSize(fresh);
    return {static_cast<float>(size.x / base.x), static_cast<float>(size.y / base.y),
            static_cast<float>(size.z / base.z)};
}

const Model* Renderer::Impl::modelForPart(const Part& part)
{
    const int32_t item = itemKindForPart(part.kind);
    if (item == kindValue(ItemKind::FlatMetalSheet) || item == kindValue(ItemKind::CorrugatedMetalSheet)) {
        return sheetModel(part.kind, partSize(part), part.finish);
    }
    if (part.kind == kindValue(PartKind::DriverSeat) && part.size.y > 1.0) {
        return &wideDriverBenchModel.model;
    }
    if (part.kind == kindValue(PartKind::SteeringAssembly) && sizeMatches(part.size, 0.34, 0.32, 0.48)) {
        return &compactSteeringModel.model;
    }
    if ((part.kind == kindValue(PartKind::DriverSeat) || part.kind == kindValue(PartKind::PassengerSeat))
        && sizeMatches(part.size, 0.46, 0.58, 0.59)) {
        return &compactSeatModel.model;
    }
    if (part.kind == kindValue(PartKind::RoadsterSoftTop) && (part.flags & 1u) != 0) {
        return &foldedSoftTopModel.model;
    }
    if (part.kind < 0 || part.kind >= partKindCount) {
        return &flaggedItemModel.model;
    }
    return &partKindModels[static_cast<std::size_t>(part.kind)].model;
}

// The first match wins, so the special cases must stay ahead of the general lookup by part kind.
// An item fixed in place shows the flagged model whatever its kind.
const Model* Renderer::Impl::modelForTarget(const WorldItem& item)
{
    if (item.fixedInPlace) {
        return &flaggedItemModel.model;
    }
    const Part proxy = partProxy(item);
    if (item.kind == kindValue(ItemKind::FlatMetalSheet) || item.kind == kindValue(ItemKind::CorrugatedMetalSheet)) {
        return modelForPart(proxy);
    }
    const int32_t p = partKindForItem(item.kind);
    const Vec3 m{item.measurements.x, item.measurements.y, item.measurements.z};
    // Same reordering as partProxy, so the size tests below accept the same seats and steering as
    // modelForPart, which then picks the variant.
    const Vec3 measured{m.y, m.z, m.x};
    if (p == kindValue(PartKind::DiningChair) || p == kindValue(PartKind::BusBench)
        || (p == kindValue(PartKind::DriverSeat) && m.z > 1.0)
        || ((p == kindValue(PartKind::DriverSeat) || p == kindValue(PartKind::PassengerSeat))
            && sizeMatches(measured, 0.46, 0.58, 0.59))
        || (p == kindValue(PartKind::SteeringAssembly) && sizeMatches(measured, 0.34, 0.32, 0.48))) {
        return modelForPart(proxy);
    }
    // A measured steering assembly uses the part-kind model, which worldItemExtents scales by its
    // measurements; an unmeasured one goes on to the component lookup.
    if (item.kind == kindValue(ItemKind::SteeringAssembly) && m.x > 0.0) {
        return &partKindModels[kindValue(PartKind::SteeringAssembly)].model;
    }
    const int32_t slot = jeepComponentSlotForItem(item.kind);
    if (slot >= 0) {
        return &jeepComponentModels[static_cast<std::size_t>(slot)].model;
    }
    if (isClothingKind(item.kind)) {
        return &garmentModels[static_cast<std::size_t>(item.kind - kindValue(ItemKind::CanvasCap))].model;
    }
    switch (item.kind) {
    case kindValue(ItemKind::SmallChestHardware):
        return &chestHardwareModel.model;
    case kindValue(ItemKind::DryWood):
        return &dryWoodModel.model;
    case kindValue(ItemKind::CampRadio):
        return &campRadioModel.model;
    case kindValue(ItemKind::Stone):
        return &stoneModel.model;
    case kindValue(ItemKind::BuckshotShells):
        return &shotgunShellModel.model;
    default:
        break;
    }
    if (p < 0 || p >= partKindCount) {
        // Only an empty or unknown kind gets here; it still needs something to draw.
        return &flaggedItemModel.model;
    }
    return &partKindModels[static_cast<std::size_t>(p)].model;
}

Vector3 Renderer::Impl::worldItemExtents(const WorldItem& item) const
{
    const Vector3 unit{1.0f, 1.0f, 1.0f};
    if (item.fixedInPlace) {
        return unit;
    }
    const bool measuredSeat = item.kind == kindValue(ItemKind::DriverSeat)
                              || item.kind == kindValue(ItemKind::PassengerSeat)
                              || item.kind == kindValue(ItemKind::SteeringAssembly)
                              || item.kind == kindValue(ItemKind::DiningChair)
                              || item.kind == kindValue(ItemKind::BusBench);
    if (measuredSeat && item.measurements.x > 0.0f) {
        return itemRenderExtents(partProxy(item));
    }
    if (jeepComponentSlotForItem(item.kind) >= 0) {
        return unit;
    }
    // An item may borrow a part model that belongs to another item kind. Only the kind the part
    // maps back to is scaled; a borrower is shown at the model's own size.
    if (itemKindForPart(partKindForItem(item.kind)) != item.kind) {
        return unit;
    }
    return itemRenderExtents(partProxy(item));
}

Vec3 Renderer::Impl::worldItemRestPosition(const World& world, const WorldItem& item, Vector3 extents,
                                           const BoundingBox& box) const
{
    // Liquid containers take their position from worldItemAsPart. worldItemTransform makes the
    // same test for the full pose, so the two must change together.
    if (itemLiquidCapacity(itemOfWorldItem(item)) > 0.0f) {
        return worldItemAsPart(world, item).position;
    }
    const Vec3 stored{item.x, item.y, item.z};
    // A drop keeps its pose, except one an older version left under the ground: buried,
    // it could never be seen or picked up, so it rests on the drawn ground instead.
    const bool buriedDrop = tagOf(item.id) == droppedTag
                            && item.y < renderedTerrainHeight(world.seed, world.generation, item.x, item.z);
    if (keepsStoredPose(world, item) && !buriedDrop) {
        return stored;
    }
    const float yaw = drawnYaw(world, item);
    const double c = std::cos(yaw);
    const double s = std::sin(yaw);
    // Corners, edge middles and centre of the footprint, turned by yaw alone. The box need not be
    // centred on the item's origin, hence the separate first sample there. The highest sample
    // wins, so on a slope the downhill side hangs clear rather than the uphill side sinking in.
    const double xs[3] = {box.min.x * extents.x, (box.min.x + box.max.x) * extents.x * 0.5f, box.max.x * extents.x};
    const double zs[3] = {box.min.z * extents.z, (box.min.z + box.max.z) * extents.z * 0.5f, box.max.z * extents.z};
    float ground = renderedTerrainHeight(world.seed, world.generation, item.x, item.z);
    for (double lx : xs) {
        for (double lz : zs) {
            const double wx = item.x + c * lx + s * lz;
            const double wz = item.z - s * lx + c * lz;
            ground = std::max(ground, renderedTerrainHeight(world.seed, world.generation, wx, wz));
        }
    }
    // Lowest point of the model relative to its origin. Yaw does not change it, so a level item
    // needs only the box's lower face; with pitch or roll a different corner may be lowest, and
    // all eight are turned.
    double bottom = box.min.y * extents.y;
    if (item.pitch != 0.0f || item.roll != 0.0f || std::isnan(item.pitch) || std::isnan(item.roll)) {
        const YawPitchRoll turn = yawPitchRollOf(yaw, item.pitch, item.roll);
        bottom = std::numeric_limits<double>::infinity();
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 local{((corner & 1) ? box.max.x : box.min.x) * extents.x,
                             ((corner & 2) ? box.max.y : box.min.y) * extents.y,
                             ((corner & 4) ? box.max.z : box.min.z) * extents.z};
            bottom = std::min(bottom, rotateYawPitchRoll(turn, local).y);
        }
    }
    // With ground at 12.0 and the lowest point at -0.3, the item is placed at 12.0 + 0.3 + 0.025 =
    // 12.325.
    return {item.x, ground - bottom + restClearance, item.z};
}

// composeTransforms applies its right-hand matrix first, so the local scaling happens before the
// pose. The result is relative to the render origin, which the caller sets beforehand.
Matrix Renderer::Impl::worldItemTransform(const World& world, const WorldItem& item, const Model* model) const
{
    const Vector3 ext = worldItemExtents(item);
    const BoundingBox box = modelBoundsOf(model);
    const Matrix scale = MatrixScale(ext.x, ext.y, ext.z);
    if (itemLiquidCapacity(itemOfWorldItem(item)) > 0.0f) {
        const Part proxy = worldItemAsPart(world, item);
        return composeTransforms(poseTransform(proxy.yaw, proxy.pitch, proxy.roll, proxy.position), scale);
    }
    const Vec3 position = worldItemRestPosition(world, item, ext, box);
    Matrix local = scale;
    if (tagOf(item.id) == droppedTag && isGarmentItem(item.kind)) {
        // Laid flat: centred, turned so the garment's height runs along z and its
        // depth down y, then scaled as a whole to fit the item's extents.
        const Vector3 centre{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                             (box.min.z + box.max.z) * 0.5f};
        const float dx = box.max.x - box.min.x;
        const float dy = box.max.y - box.min.y;
        const float dz = box.max.z - box.min.z;
        const Vec3 size = itemSize(itemOfWorldItem(item));
        // Depth is compared with size.y and height with size.z because the turn swaps them. A box
        // 0.5 wide, 0.8 high and 0.2 deep in a size of (0.6, 0.1, 0.8) gives 1.2, 0.5 and 1.0, so
        // s is 0.5. The 0.001 floor avoids dividing by zero on a flat mesh.
        const float s = std::min({static_cast<float>(size.x) / std::max(dx, 0.001f),
                                  static_cast<float>(size.y) / std::max(dz, 0.001f),
                                  static_cast<float>(size.z) / std::max(dy, 0.001f)});
        // A true rotation, not a mirror: y goes to +z and z to -y, so triangles keep their facing.
        const Matrix lying = columnMatrix({1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, {0.0, -1.0, 0.0}, {});
        local = composeTransforms(MatrixScale(s, s, s),
                                  composeTransforms(lying, MatrixTranslate(-centre.x, -centre.y, -centre.z)));
    }
    return composeTransforms(poseTransform(drawnYaw(world, item), item.pitch, item.roll, position), local);
}

}  // namespace korvale
