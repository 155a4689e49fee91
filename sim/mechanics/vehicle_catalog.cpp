/*
 * Works out where the factory parts of the built-in vehicles belong on a vehicle in the world, and
 * which of those places are already taken. The rows are built once, on the first call to
 * builtInVehicleCatalog, and World::factoryFittingSlots walks them for the asked part. The Jeep
 * row goes straight to makeFittingSlot; the other rows pass through appendPrefabSlots, which first
 * needs an anchor (a real or inferred root) and then a real support for each part. makeFittingSlot
 * carries the catalogue pose over to that support and tests whether a part already fills the
 * place. Filled slots are returned too, marked as such.
 */
#include "sim/mechanics/vehicle_catalog.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "sim/construction/part_geometry.h"
#include "sim/vehicles/hinged_parts.h"
#include "sim/vehicles/part_pose.h"
#include "sim/vehicles/pose_angles.h"
#include "world/jeep_components.h"
#include "world/rotation.h"
#include "world/world.h"

// The catalogue is recorded by running the game's own builders on scratch Worlds, so a
// factory layout can never drift from what the builders make. Slot queries then match
// a vehicle in the world against a row: the row's root part is found by kind and size
// (or inferred from the asked part), and every catalogue part is placed relative to
// the real part standing where its catalogue parent stands. Positions of a build's
// parts are compared in the build's frame, as stored.

namespace korvale {

namespace {

constexpr double sizeTolerance = 0.001;
// Greatest distance between a part's centre and its factory place for the part to count as
// standing there; compared squared, as 0.000625.
constexpr double placeTolerance = 0.025;
constexpr double filledCentreTolerance = 0.04;
constexpr float touchMargin = 0.2f;
constexpr float filledOverlap = -0.015f;

// Compares axis by axis in order, so a size of 2 by 1 does not match one of 1 by 2.
bool sameSize(const Part& a, const Part& b)
{
    const Vec3 s = partSize(a);
    const Vec3 t = partSize(b);
    return std::fabs(s.x - t.x) <= sizeTolerance && std::fabs(s.y - t.y) <= sizeTolerance
        && std::fabs(s.z - t.z) <= sizeTolerance;
}

bool isWheelKind(int32_t kind)
{
    return kind == kindValue(PartKind::Wheel) || kind == kindValue(PartKind::SpokedRoadWheel);
}

// Equal kinds; the two wheel kinds stand in for each other.
bool wheelsMatch(int32_t a, int32_t b)
{
    return a == b || (isWheelKind(a) && isWheelKind(b));
}

// Parts hung on these two kinds keep their stored catalogue parent even where they do not touch
// it, and appendPrefabSlots seeks no substitute when such a parent is absent.
bool isAxleOrBearing(int32_t kind)
{
    return kind == kindValue(PartKind::TrailerAxle) || kind == kindValue(PartKind::Bearing);
}

// Left squared to save the root, so limits must be squared before they are compared with it.
double squaredDistance(const Vec3& a, const Vec3& b)
{
    const Vec3 d = a - b;
    return dot(d, d);
}

// Catalogue rows hold hinged parts closed, so a real part that may stand open is compared through
// such a copy; the part in the world keeps its state.
Part closedCopy(const Part& part)
{
    Part copy = part;
    if (isHingedPartKind(copy.kind)) {
        copy.setOpen(false);
    }
    return copy;
}

// R(part)^-1 v without rounding.
Vec3 unrotate(const Part& part, const Vec3& v)
{
    return detail::unrotateYawPitchRoll(part.yaw, part.pitch, part.roll, v);
}

Vec3 rotate(const Part& part, const Vec3& v)
{
    return rotateYawPitchRoll(part.yaw, part.pitch, part.roll, v);
}

// The angles of R(a) R(b)^-1 R(c).
PoseAngles composedAngles(const Part& a, const Part& b, const Part& c)
{
    // Carries each of c's axes back through b and out through a, then reads the angles off the
    // result. With pitch and roll zero and yaws of 90, 0 and 30 degrees for a, b and c, the yaw
    // comes out as 120 degrees; with a and b turned alike, c's own rotation remains.
    const RotationAxes own = rotationAxes(c.yaw, c.pitch, c.roll);
    const RotationAxes turned{rotate(a, unrotate(b, own.x)), rotate(a, unrotate(b, own.y)),
                              rotate(a, unrotate(b, own.z))};
    return anglesOfAxes(turned);
}

void setAngles(Part& part, const PoseAngles& angles)
{
    part.yaw = angles.yaw;
    part.pitch = angles.pitch;
    part.roll = angles.roll;
}

// Null means that the id is not in the row, which is what ends the climb in isRowDescendant at a
// root.
const Part* rowPartById(const std::vector<Part>& row, int32_t id)
{
    for (const Part& part : row) {
        if (part.id == id) {
            return &part;
        }
    }
    return nullptr;
}

// q hangs, anywhere up its chain of row parents, on the part with that id.
bool isRowDescendant(const std::vector<Part>& row, const Part& q, int32_t ancestorId)
{
    const Part* current = &q;
    // The row's size bounds the climb, so parents that form a loop end in false instead of running
    // on for ever.
    for (std::size_t steps = 0; steps < row.size(); ++steps) {
        const Part* parent = rowPartById(row, current->parentPartId);
        if (parent == nullptr) {
            return false;
        }
        if (parent->id == ancestorId) {
            return true;
        }
        current = parent;
    }
    return false;
}

// Records the ten component slots first and then the parts the scratch Jeep carries in its part
// list. The Jeep stands at the origin and a slot's parts are placed by their offsets from it.
BuiltInVehicle buildJeepCatalogEntry()
{
    World scratch;
    scratch.jeepPosition = {};
    // 1024 - 1 = 1023 sets bits 0 to 9. Component 10 stays out of the mask and is recorded below
    // as an ordinary part instead.
    scratch.jeepComponentMask = (1u << 10) - 1u;
    scratch.campEnabled = false;
    scratch.fitDashboardGauges(0, 0);
    scratch.ensureVehicleFuelTank(0, true);
    scratch.ensureVehicleServiceParts(0);

    BuiltInVehicle row;
    row.name = "Built-in Jeep";
    // There is no root part to look for: the Jeep itself carries these parts, and
    // factoryFittingSlots never sends this row to appendPrefabSlots.
    row.rootKind = noPartKind;
    row.isBuiltInJeep = true;
    for (uint32_t slot = 0; slot < 10; ++slot) {
        Part part;
        // Slot 0 becomes -1 and slot 9 becomes -10, so no component gets 0, which as a parent id
        // means no parent.
        part.id = -static_cast<int32_t>(slot + 1);
        part.kind = partKindForItem(jeepComponentItemKind(slot));
        part.position = jeepComponentOffset(slot);
        part.attachPoint = part.position;
        part.onJeep = true;
        row.parts.push_back(part);
        // componentSlots runs parallel to parts and is read with the same index, so each push to
        // one needs a push to the other; -1 marks a part that is not one of the ten component
        // slots.
        row.componentSlots.push_back(static_cast<int32_t>(slot));
    }
    Part radar;
    radar.id = scratch.nextPartId++;
    radar.kind = partKindForItem(jeepComponentItemKind(10));
    radar.position = jeepComponentOffset(10);
    radar.attachPoint = radar.position;
    radar.onJeep = true;
    radar.flags = 1;  // radio channel 1
    scratch.parts.push_back(radar);
    notePartListChanged(scratch);
    for (const Part& part : scratch.parts) {
        // Assembly 0 on the Jeep is the Jeep itself; the radar pushed above is picked up here
        // together with what the fitting calls left.
        if (part.onJeep && part.assemblyId == 0) {
            row.parts.push_back(part);
            row.componentSlots.push_back(-1);
        }
    }
    return row;
}

using PrefabBuilder = int32_t (World::*)(float, float, const Vec3&);

BuiltInVehicle buildPrefabCatalogEntry(const char* name, PrefabBuilder builder)
{
    World scratch;
    scratch.campEnabled = false;
    scratch.jeepPresent = false;
    scratch.campPosition = {10000.0, 0.0, 10000.0};
    const int32_t build = (scratch.*builder)(0.0f, 100.0f, Vec3{});

    BuiltInVehicle row;
    row.name = name;
    for (const Part& part : scratch.parts) {
        // Only the assembly whose id the builder returned is recorded; whatever else the scratch
        // World holds is passed over.
        if (part.assemblyId != build) {
            continue;
        }
        row.parts.push_back(closedCopy(part));
        row.componentSlots.push_back(-1);
        if (part.parentPartId == 0) {
            // appendPrefabSlots finds the row's root by this kind together with the missing
            // parent.
            row.rootKind = part.kind;
        }
    }

    // A part stored on a parent it does not touch (a lamp under the roof, say) hangs,
    // for fitting, on the nearest earlier part it does touch.
    const PartIndexScope index(scratch);
    for (std::size_t r = 0; r < row.parts.size(); ++r) {
        const Part& part = row.parts[r];
        const Part* parent = rowPartById(row.parts, part.parentPartId);
        // Roots, parts on an axle or bearing, and parts that touch their stored parent stay as
        // they are.
        if (parent == nullptr || isAxleOrBearing(parent->kind) || scratch.partsTouch(part, *parent, touchMargin)) {
            continue;
        }
        const Part* best = nullptr;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (std::size_t p = 0; p < row.parts.size(); ++p) {
            const Part& candidate = row.parts[p];
            // Leaving out later ids and the part's own descendants keeps the parent links free of
            // loops once the part is hung on the candidate.
            if (p == r || candidate.id >= part.id || isRowDescendant(row.parts, candidate, part.id)
                || !scratch.partsTouch(part, candidate, touchMargin)) {
                continue;
            }
            const double d = squaredDistance(candidate.position, part.position);
            if (d < bestDistance) {
                bestDistance = d;
                best = &candidate;
            }
        }
        // A part that touches no suitable neighbour keeps its stored parent.
        if (best != nullptr) {
            row.parts[r].parentPartId = best->id;
        }
    }
    return row;
}

// Row order is also the order in which factoryFittingSlots returns its slots.
std::vector<BuiltInVehicle> buildCatalog()
{
    std::vector<BuiltInVehicle> rows;
    rows.push_back(buildJeepCatalogEntry());
    rows.push_back(buildPrefabCatalogEntry("Compact bus", &World::spawnCompactBus));
    rows.push_back(buildPrefabCatalogEntry("Reference bus", &World::spawnReferenceBus));
    rows.push_back(buildPrefabCatalogEntry("Utility trailer", &World::spawnUtilityTrailer));
    rows.push_back(buildPrefabCatalogEntry("Midget", &World::spawnRoadster));
    return rows;
}

// The parts of the asked part's build, closed when hinged where the caller asks so.
struct BuildParts {
    // Points into world.parts, so the list holds only until that vector is changed.
    std::vector<const Part*> parts;
};

BuildParts partsOfBuild(const World& world, bool onJeep, int32_t assemblyId)
{
    BuildParts out;
    for (const Part& part : world.parts) {
        if (part.onJeep == onJeep && part.assemblyId == assemblyId) {
            out.parts.push_back(&part);
        }
    }
    return out;
}

// The part's chain of parents reaches a Bearing through a part that turns with it.
bool hangsUnderTurningBearing(const World& world, const Part& part)
{
    const Part* child = &part;
    for (std::size_t steps = 0; steps < world.parts.size(); ++steps) {
        const Part* parent = child->parentPartId > 0 ? world.findPart(child->parentPartId) : nullptr;
        if (parent == nullptr) {
            return false;
        }
        // The flag is read on the part directly below the bearing, so something mounted on a
        // turning wheel counts even if its own flag is clear.
        if (parent->kind == kindValue(PartKind::Bearing) && child->onRotatingFace) {
            return true;
        }
        child = parent;
    }
    return false;
}

// The root a build without its root part would have, posed so that it explains the
// most existing parts; appends its slot and returns true with the root in `root`.
bool inferRoot(const World& world, const BuildParts& build, const BuiltInVehicle& row, const Part& model,
               const Part& target, Part& root, std::vector<FittingSlot>& slots)
{
    const Part u = closedCopy(target);
    std::vector<Part> closed;
    closed.reserve(build.parts.size());
    for (const Part* part : build.parts) {
        closed.push_back(closedCopy(*part));
    }
    int32_t bestScore = 0;
    bool found = false;
    Part best;
    // The asked part could be any row part of its kind and size, so each is tried in turn, and
    // each gives a different pose for the missing root.
    for (const Part& s : row.parts) {
        if (s.parentPartId == 0 || !wheelsMatch(s.kind, target.kind) || !sameSize(s, target)) {
            continue;
        }
        Part candidate = model;
        // Goes from the asked part to the root by their catalogue offset. With nothing turned, an
        // asked part at (5, 0, 3), its row part at (1, 0, 1) and the model root at the origin put
        // the candidate at (4, 0, 2).
        candidate.position = u.position + rotate(u, unrotate(s, model.position - s.position));
        setAngles(candidate, composedAngles(u, s, model));
        int32_t score = 0;
        for (const Part& q : row.parts) {
            if (q.parentPartId == 0) {
                continue;
            }
            // Where this row part would stand if the candidate were the root; a real part of like
            // kind and size there scores one point.
            const Vec3 place = candidate.position + rotate(candidate, unrotate(model, q.position - model.position));
            for (const Part& real : closed) {
                if (wheelsMatch(real.kind, q.kind) && sameSize(real, q)
                    && squaredDistance(real.position, place) < placeTolerance * placeTolerance) {
                    ++score;
                    break;
                }
            }
        }
        // Among equal parts, such as several wheels, the pose that explains more of the build
        // wins; on a tie the earlier row part stays.
        if (!found || score > bestScore) {
            found = true;
            bestScore = score;
            best = candidate;
        }
    }
    if (!found || bestScore <= 0) {
        return false;
    }
    // Id 0 marks a part that is not in the world. The build's assembly id and Jeep flag are needed
    // for the world conversions below to use the right frame.
    root = best;
    root.id = 0;
    root.parentPartId = 0;
    root.assemblyId = target.assemblyId;
    root.onJeep = target.onJeep;

    const Part* support = nullptr;
    double nearest = std::numeric_limits<double>::infinity();
    for (const Part* part : build.parts) {
        // A part carried round by a bearing moves with its turn angle, so it cannot hold the root;
        // of the others that touch, the nearest is taken.
        if (hangsUnderTurningBearing(world, *part) || !world.partsTouch(root, *part, touchMargin)) {
            continue;
        }
        const double d = squaredDistance(part->position, root.position);
        if (d < nearest) {
            nearest = d;
            support = part;
        }
    }
    if (support == nullptr) {
        // Without a support the caller gets no anchor either, so this row yields no slots.
        return false;
    }
    FittingSlot slot;
    slot.part = root;
    slot.part.parentPartId = support->id;
    slot.worldPosition = world.partWorldPosition(root);
    const Vec3 supportCentre = world.partWorldPosition(*support);
    const std::array<Vec3, 3> supportAxes = world.partAxes(*support);
    const Vec3 half = partSize(*support) * 0.5;
    const Vec3 offset = slot.worldPosition - supportCentre;
    const double halves[3] = {half.x, half.y, half.z};
    slot.attachPoint = supportCentre;
    for (int k = 0; k < 3; ++k) {
        // Clamping the offset along each support axis gives the point of the support's box nearest
        // the root's centre: with a half size of 0.5, an offset of 0.8 becomes 0.5 and one of 0.3
        // stays.
        const double along = std::clamp(dot(offset, supportAxes[k]), -halves[k], halves[k]);
        slot.attachPoint = slot.attachPoint + supportAxes[k] * along;
    }
    slot.axes = world.partAxes(root);
    slot.supportPartId = support->id;
    slot.componentSlot = -1;
    slot.followsBearing = support->kind != kindValue(PartKind::Bearing);
    slot.filled = false;
    slots.push_back(slot);
    return true;
}

void appendPrefabSlots(const World& world, const BuiltInVehicle& row, const Part& target,
                       std::vector<FittingSlot>& slots)
{
    const Part* model = nullptr;
    for (const Part& part : row.parts) {
        if (part.kind == row.rootKind && part.parentPartId == 0) {
            model = &part;
            break;
        }
    }
    if (model == nullptr) {
        return;
    }
    const BuildParts build = partsOfBuild(world, target.onJeep, target.assemblyId);
    std::vector<Part> anchors;
    bool rootKindPresent = false;
    for (const Part* part : build.parts) {
        if (part->kind == model->kind) {
            // Set before the size is compared: a root of the right kind but another size gives no
            // anchor, yet still prevents a second root from being inferred.
            rootKindPresent = true;
            if (sameSize(*part, *model)) {
                anchors.push_back(*part);
            }
        }
    }
    if (!rootKindPresent) {
        Part root;
        if (inferRoot(world, build, row, *model, target, root, slots)) {
            anchors.push_back(root);
        }
    }

    // A build holding several matching roots gets a full set of slots for each.
    for (const Part& anchor : anchors) {
        for (const Part& item : row.parts) {
            // A standing root needs no slot, and for a missing one inferRoot has already added it.
            if (item.parentPartId == 0) {
                continue;
            }
            const Part* catalogParent = rowPartById(row.parts, item.parentPartId);
            if (catalogParent == nullptr) {
                continue;
            }
            const Part* support = nullptr;
            // Starting at the squared tolerance makes one comparison do both jobs: the support
            // must lie within 0.025 of its place, and the nearest one wins.
            double nearest = placeTolerance * placeTolerance;
            const Vec3 parentPlace = World::catalogPositionInBuild(anchor, *model, *catalogParent);
            for (const Part* part : build.parts) {
                if (part->kind != catalogParent->kind || !sameSize(*part, *catalogParent)) {
                    continue;
                }
                const double d = squaredDistance(part->position, parentPlace);
                if (d < nearest) {
                    nearest = d;
                    support = part;
                }
            }
            if (support == nullptr && !isAxleOrBearing(catalogParent->kind)) {
                // Any factory neighbour in its place that the part would touch holds it.
                Part posed = item;
                posed.position = World::catalogPositionInBuild(anchor, *model, item);
                setAngles(posed, composedAngles(anchor, *model, item));
                // An inferred anchor has id 0, so the posed part then has no parent.
                posed.parentPartId = anchor.id;
                posed.assemblyId = target.assemblyId;
                posed.onJeep = target.onJeep;
                double closest = std::numeric_limits<double>::infinity();
                for (const Part& q : row.parts) {
                    // Parts that hang on the item itself cannot hold it up.
                    if (&q == &item || isRowDescendant(row.parts, q, item.id)) {
                        continue;
                    }
                    const Vec3 place = World::catalogPositionInBuild(anchor, *model, q);
                    for (const Part* part : build.parts) {
                        if (part->kind != q.kind || !sameSize(*part, q)
                            || !(squaredDistance(part->position, place) < placeTolerance * placeTolerance)
                            || !world.partsTouch(posed, *part, touchMargin)) {
                            continue;
                        }
                        const double d = squaredDistance(part->position, posed.position);
                        if (d < closest) {
                            closest = d;
                            support = part;
                            // The two must change together: makeFittingSlot measures the item's
                            // offset from catalogParent and applies it at support, so a mismatched
                            // pair would shift the slot.
                            catalogParent = &q;
                        }
                    }
                }
            }
            // With nothing real to hold it, the part gets no slot for now; it can get one once a
            // suitable neighbour stands.
            if (support == nullptr) {
                continue;
            }
            Part copy = item;
            copy.id = 0;
            copy.assemblyId = target.assemblyId;
            copy.onJeep = target.onJeep;
            slots.push_back(world.makeFittingSlot(copy, support, catalogParent, -1));
        }
    }
}

}  // namespace

const std::vector<BuiltInVehicle>& builtInVehicleCatalog()
{
    // Built on the first call and kept until the program ends, so the reference stays valid. The
    // builders run inside this initialisation and must not call this function themselves, as
    // re-entering it is undefined behaviour.
    static const std::vector<BuiltInVehicle> catalog = buildCatalog();
    return catalog;
}

Vec3 World::catalogPositionInBuild(const Part& anchor, const Part& catalogRoot, const Part& catalogPart)
{
    // With anchor and root turned alike, an anchor at (10, 0, 5), a root at (0, 1, 0) and a part
    // at (1, 1, 2) give (11, 0, 7).
    return anchor.position + rotate(anchor, unrotate(catalogRoot, catalogPart.position - catalogRoot.position));
}

Vec3 World::catalogVectorToWorld(const Part* support, const Part* catalogParent, const Part& catalogPart,
                                 const Vec3& vector) const
{
    // With no support the vector is already in the Jeep's frame and needs only the Jeep's
    // attitude.
    if (support == nullptr || catalogParent == nullptr) {
        return rotateYawPitchRoll(jeepYaw, jeepPitch, jeepRoll, vector);
    }
    Vec3 local = unrotate(*catalogParent, vector);
    if (support->kind == kindValue(PartKind::Bearing) && catalogPart.onRotatingFace) {
        // The same turn about the bearing's own y axis that part poses apply.
        const double c = std::cos(support->turnAngle);
        const double s = std::sin(support->turnAngle);
        // At a quarter turn c is 0 and s is 1, so (1, 0, 0) becomes (0, 0, -1).
        local = {local.x * c + local.z * s, local.y, local.z * c - local.x * s};
    }
    return partVectorToWorld(*support, local);
}

// Pass support and catalogParent together, or neither for a place fixed to the Jeep. The slot's
// part keeps its catalogue position and angles; where it belongs in the world is told by
// worldPosition, attachPoint and axes.
FittingSlot World::makeFittingSlot(const Part& catalogPart, const Part* support, const Part* catalogParent,
                                   int32_t componentSlot) const
{
    FittingSlot slot;
    slot.part = catalogPart;
    slot.part.parentPartId = support != nullptr ? support->id : 0;
    slot.supportPartId = slot.part.parentPartId;
    slot.followsBearing = catalogPart.onRotatingFace;
    slot.componentSlot = componentSlot;
    if (support != nullptr && catalogParent != nullptr) {
        const Vec3 base = partWorldPosition(*support);
        slot.worldPosition =
            base + catalogVectorToWorld(support, catalogParent, catalogPart, catalogPart.position - catalogParent->position);
        slot.attachPoint = base + catalogVectorToWorld(support, catalogParent, catalogPart,
                                                       catalogPart.attachPoint - catalogParent->position);
    } else {
        slot.worldPosition = jeepPointToWorld(catalogPart.position);
        slot.attachPoint = jeepPointToWorld(catalogPart.attachPoint);
    }
    const RotationAxes own = rotationAxes(catalogPart.yaw, catalogPart.pitch, catalogPart.roll);
    slot.axes = {catalogVectorToWorld(support, catalogParent, catalogPart, own.x),
                 catalogVectorToWorld(support, catalogParent, catalogPart, own.y),
                 catalogVectorToWorld(support, catalogParent, catalogPart, own.z)};

    // The Jeep's component mask alone decides here; the part list is not searched.
    if (componentSlot >= 0) {
        slot.filled = hasJeepComponent(static_cast<uint32_t>(componentSlot));
        return slot;
    }
    // The radar is recorded as an ordinary part with slot -1, but the Jeep can also carry it as
    // component 10, which the search through parts below would not find.
    if (catalogPart.kind == kindValue(PartKind::RadarScreen) && catalogPart.onJeep && catalogPart.assemblyId == 0
        && hasJeepComponent(10)) {
        slot.filled = true;
        return slot;
    }
    // The probe: the catalogue part standing in the slot, in its build's own frame.
    Part probe = catalogPart;
    // The slot's world pose already includes any bearing turn, so the probe stands without a
    // parent and is not turned a second time.
    probe.parentPartId = 0;
    probe.position = worldPointToAssembly(catalogPart.onJeep, catalogPart.assemblyId, slot.worldPosition);
    Part frame;
    frame.onJeep = catalogPart.onJeep;
    frame.assemblyId = catalogPart.assemblyId;
    const std::array<Vec3, 3> f = partAxes(frame);
    // Dot products with the build's axes express each world axis of the slot in the build's frame,
    // the frame in which part angles are stored.
    const RotationAxes local{{dot(slot.axes[0], f[0]), dot(slot.axes[0], f[1]), dot(slot.axes[0], f[2])},
                             {dot(slot.axes[1], f[0]), dot(slot.axes[1], f[1]), dot(slot.axes[1], f[2])},
                             {dot(slot.axes[2], f[0]), dot(slot.axes[2], f[1]), dot(slot.axes[2], f[2])}};
    setAngles(probe, anglesOfAxes(local));
    for (const Part& part : parts) {
        // Size is not compared, so a part of the same kind but another size can fill the slot too,
        // and either wheel kind fills a wheel's.
        if (part.onJeep != catalogPart.onJeep || part.assemblyId != catalogPart.assemblyId
            || !wheelsMatch(part.kind, catalogPart.kind)) {
            continue;
        }
        const Part closed = closedCopy(part);
        // Either test is enough: a centre within 0.04 of the slot's, or contact with the probe at
        // the filledOverlap margin.
        if (squaredDistance(partWorldPosition(closed), slot.worldPosition)
                < filledCentreTolerance * filledCentreTolerance
            || partsTouch(closed, probe, filledOverlap)) {
            slot.filled = true;
            break;
        }
    }
    return slot;
}

std::vector<FittingSlot> World::factoryFittingSlots(const Part& target) const
{
    std::vector<FittingSlot> slots;
    const PartIndexScope index(*this);
    for (const BuiltInVehicle& row : builtInVehicleCatalog()) {
        if (row.isBuiltInJeep) {
            // Only a part on the Jeep itself asks for the Jeep's slots; one on the Jeep with
            // another assembly id gets none from any row.
            if (!target.onJeep || target.assemblyId != 0 || !jeepPresent) {
                continue;
            }
            for (std::size_t i = 0; i < row.parts.size(); ++i) {
                Part copy = row.parts[i];
                copy.id = 0;
                slots.push_back(makeFittingSlot(copy, nullptr, nullptr, row.componentSlots[i]));
            }
            continue;
        }
        // Loose parts, which have no positive assembly id, belong to no build and get no slots.
        if (target.onJeep || target.assemblyId <= 0) {
            continue;
        }
        // Every prefab row is tried, since a build does not record which one it came from here; a
        // row without an anchor adds nothing.
        appendPrefabSlots(*this, row, target, slots);
    }
    return slots;
}

}  // namespace korvale
