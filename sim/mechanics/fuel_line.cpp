/*
 * Connects fuel tanks to engines and remote fillers to tanks, works out where the hoses run in the
 * world, and saves and loads those connections as text. Small helpers turn a part id into the
 * vehicle carrying it, port lookups add a world position, and two validity checks accept a record
 * only when both ends and its hose points share one vehicle. Connecting, pruning, validating and
 * finding a filler's target rest on these checks. The shared state is the World's two hose lists,
 * whose order counts: pruning keeps the earlier of two valid records that compete for a port.
 * Reading a section ends with validation, so parts and builds must already be in the World.
 */
#include "sim/mechanics/fuel_line.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "sim/construction/part_geometry.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/body_boxes.h"
#include "world/jeep_components.h"
#include "world/world.h"

// Ports are looked up fresh on every call: records refer to parts by id only, so a
// line or hose whose parts moved to another vehicle (or vanished) simply stops being
// valid, and queries treat it as absent until pruneFuelHoses drops it. Connect actions
// check in a fixed order and append only after every check has passed.

namespace korvale {

namespace {

// Slot given to hasJeepComponent and jeepComponentOffset for the built-in engine, which has no
// part record and is therefore addressed as engine part id 0.
constexpr int32_t jeepEngineSlot = 4;
// A hose point may stand this far off its part's box on each axis, metres.
constexpr double hosePointReach = 0.12;
// A support snaps to a face no farther than this from the aimed point, and stands this
// far outside it; metres.
constexpr double supportSnapReach = 0.1;
constexpr double supportStandOff = 0.025;

// The vehicle carrying a part: its build when that exists, else the jeep when the part
// is mounted on it and the World has one.
int32_t carryingVehicle(const World& world, const Part& part)
{
    // A build id takes precedence over onJeep: a part naming a build that no longer exists is on
    // no vehicle, even with onJeep set.
    if (part.assemblyId > 0) {
        return world.assemblyById(part.assemblyId) != nullptr ? part.assemblyId : -1;
    }
    // The jeep is vehicle 0, so "none" has to be -1 and callers must test for a value below 0, not
    // for 0.
    return part.onJeep && world.jeepPresent ? 0 : -1;
}

// A missing part, a part of another kind and a tank on no vehicle all give -1, so callers need a
// single test.
int32_t tankVehicle(const World& world, int32_t tankPartId)
{
    const Part* tank = world.findPart(tankPartId);
    if (tank == nullptr || tank->kind != kindValue(PartKind::FuelTank)) {
        return -1;
    }
    return carryingVehicle(world, *tank);
}

int32_t fillerVehicle(const World& world, int32_t fillerPartId)
{
    const Part* filler = world.findPart(fillerPartId);
    if (filler == nullptr || filler->kind != kindValue(PartKind::RemoteFuelFiller)) {
        return -1;
    }
    // A jeep-mounted filler that also names a build is on no vehicle.
    if (filler->onJeep && filler->assemblyId > 0) {
        return -1;
    }
    return carryingVehicle(world, *filler);
}

// A condition of exactly 0 counts as broken.
bool isPartIntact(const Part& part)
{
    return part.condition > 0.0f;
}

// Callers reject vehicle -1 beforehand, so vehicle is 0 or a build id here. An empty list passes:
// the hose then runs straight from port to port.
bool hosePointsValid(const World& world, const std::vector<HosePoint>& points, int32_t vehicle)
{
    if (points.size() > maxHosePoints) {
        return false;
    }
    for (const HosePoint& point : points) {
        const Part* part = world.findPart(point.partId);
        // For the jeep the id comparison is not enough, because a part with assemblyId 0 that is
        // not on the jeep belongs to no vehicle.
        if (part == nullptr || part->assemblyId != vehicle || (vehicle == 0 && !part->onJeep)) {
            return false;
        }
        // Comparisons with NaN are false, so a NaN offset would slip through the range test below.
        if (!isFinite(point.offset)) {
            return false;
        }
        const Vec3 size = partSize(*part);
        // The offset is measured from the part's centre, hence half the size: a part 1 m wide
        // accepts x from -0.62 to 0.62.
        if (std::abs(point.offset.x) > size.x * 0.5 + hosePointReach
            || std::abs(point.offset.y) > size.y * 0.5 + hosePointReach
            || std::abs(point.offset.z) > size.z * 0.5 + hosePointReach) {
            return false;
        }
    }
    return true;
}

// World points of the hose points; false when a point's part is gone.
bool appendHosePoints(const World& world, const std::vector<HosePoint>& points, std::vector<Vec3>& path)
{
    for (const HosePoint& point : points) {
        const Part* part = world.findPart(point.partId);
        if (part == nullptr) {
            // The path may already hold some points at this stage; callers drop the whole path on
            // false.
            return false;
        }
        // The offset is kept in the part's own axes and turned into world axes here, which is what
        // makes a hose follow a moving or turning part.
        path.push_back(world.partWorldPosition(*part) + world.partVectorToWorld(*part, point.offset));
    }
    return true;
}

// The position is valid whatever the vehicle is, so a loose part still has a port, with vehicle
// -1.
FluidPort partPort(const World& world, const Part& part, const Vec3& localOffset, int32_t vehicle)
{
    return FluidPort{true, world.partWorldPosition(part) + world.partVectorToWorld(part, localOffset), vehicle};
}

}  // namespace

Vec3 fuelPortLocalOffset(int32_t partKind, const Vec3& size)
{
    Vec3 offset;
    if (partKind == kindValue(PartKind::FuelTank)) {
        offset = Vec3{-0.52, 0.34, -0.08};
    } else if (partKind == kindValue(PartKind::RoadsterEngine1275)) {
        offset = Vec3{0.18, 0.04, 0.08};
    } else if (partKind == kindValue(PartKind::DieselEngine5900) || partKind == kindValue(PartKind::DieselEngine7600)) {
        offset = Vec3{-0.5, 0.2, -0.35};
    } else {
        // Also the answer for kinds that are no engine at all; callers check the kind first.
        offset = Vec3{-0.5, 0.2, -0.18};
    }
    // A size with a zero or negative component leaves the standard offset as it is. Otherwise each
    // axis scales by itself: a tank twice the standard width has its outlet at x -1.04 instead of
    // -0.52.
    if (size.x > 0.0 && size.y > 0.0 && size.z > 0.0) {
        // A part with nothing but its kind set makes partSize return the kind's default size, the
        // divisor below.
        Part prototype;
        prototype.kind = partKind;
        const Vec3 standard = partSize(prototype);
        offset.x *= size.x / standard.x;
        offset.y *= size.y / standard.y;
        offset.z *= size.z / standard.z;
    }
    return offset;
}

int32_t World::fluidPortVehicle(int32_t partId, bool tankOutlet) const
{
    // Engine id 0 is the jeep's own engine, which exists only while the jeep is present and its
    // engine slot is filled. The tank side has no such special id.
    if (!tankOutlet && partId == 0) {
        return jeepPresent && hasJeepComponent(jeepEngineSlot) ? 0 : -1;
    }
    const Part* part = findPart(partId);
    if (part == nullptr || (tankOutlet ? part->kind != kindValue(PartKind::FuelTank) : !isEnginePartKind(part->kind))) {
        return -1;
    }
    return carryingVehicle(*this, *part);
}

FluidPort World::fuelPortPosition(int32_t partId, bool tankOutlet) const
{
    // Everything except engine id 0 is an ordinary part and must match the side asked for,
    // otherwise the port comes back invalid.
    if (partId != 0 || tankOutlet) {
        const Part* part = findPart(partId);
        if (part == nullptr ||
            (tankOutlet ? part->kind != kindValue(PartKind::FuelTank) : !isEnginePartKind(part->kind))) {
            return FluidPort{};
        }
        return partPort(*this, *part, fuelPortLocalOffset(part->kind, partSize(*part)),
                        fluidPortVehicle(partId, tankOutlet));
    }
    if (jeepPresent && hasJeepComponent(jeepEngineSlot)) {
        // The jeep's own engine is not scaled: it has no stored size.
        const Vec3 inlet = jeepComponentOffset(jeepEngineSlot) + Vec3{-0.5, 0.2, -0.18};
        // The inlet offset has the same numbers as the default engine offset in
        // fuelPortLocalOffset, added to the engine component's own place on the jeep.
        return FluidPort{true, jeepPointToWorld(inlet), 0};
    }
    return FluidPort{};
}

FluidPort World::fluidPortPosition(uint64_t typedPortId) const
{
    // Undoes typedPortId: 2 * 2^32 + 7 splits into type 2, the tank fill opening, and part 7.
    const uint64_t type = typedPortId >> 32;
    // typedPortId stores the id as unsigned 32 bits; going back through uint32_t restores negative
    // ids, so 0xffffffff becomes -1 again.
    const auto partId = static_cast<int32_t>(static_cast<uint32_t>(typedPortId & 0xffffffffu));
    // These two types are handed on before the part lookup below, because engine id 0 has no part
    // record and would be turned away there.
    if (type == static_cast<uint64_t>(FluidPortType::EngineInlet)
        || type == static_cast<uint64_t>(FluidPortType::TankOutlet)) {
        return fuelPortPosition(partId, type == static_cast<uint64_t>(FluidPortType::TankOutlet));
    }
    const Part* part = findPart(partId);
    if (part == nullptr) {
        return FluidPort{};
    }
    if (type == static_cast<uint64_t>(FluidPortType::RemoteFiller) &&
        part->kind == kindValue(PartKind::RemoteFuelFiller)) {
        // The filler's port is the centre of its +z face, half the depth from the part's centre.
        return partPort(*this, *part, Vec3{0.0, 0.0, partSize(*part).z / 2.0}, fillerVehicle(*this, partId));
    }
    if (type == static_cast<uint64_t>(FluidPortType::TankFillOpening) && part->kind == kindValue(PartKind::FuelTank)) {
        // The opening comes from the vessel geometry, which may itself report no valid opening;
        // that result is passed on as the port's validity.
        const VesselGeometry opening = partVesselGeometry(*this, *part);
        return FluidPort{opening.valid, opening.opening, tankVehicle(*this, partId)};
    }
    // Reached by unknown types and by a type that does not match the part's kind.
    return FluidPort{};
}

bool World::isFuelLineValid(const FuelLine& line) const
{
    const int32_t vehicle = tankVehicle(*this, line.tankPart);
    // The test for a vehicle below 0 is essential: a loose tank and a loose engine both yield -1
    // and would otherwise count as sharing a vehicle. Engine id 0 is allowed, tank id 0 is not.
    if (line.tankPart <= 0 || line.enginePart < 0 || vehicle < 0
        || fluidPortVehicle(line.enginePart, false) != vehicle) {
        return false;
    }
    return hosePointsValid(*this, line.route, vehicle);
}

// Same rule as for fuel lines, except that both ends must be real parts with ids above 0.
// Condition plays no role here; fillHoseTarget looks at that.
bool World::isFillHoseValid(const FillHose& hose) const
{
    const int32_t vehicle = fillerVehicle(*this, hose.fillerPart);
    if (vehicle < 0 || hose.fillerPart <= 0 || hose.tankPart <= 0 || tankVehicle(*this, hose.tankPart) != vehicle) {
        return false;
    }
    return hosePointsValid(*this, hose.supports, vehicle);
}

bool World::connectFuelLine(int32_t tankPartId, int32_t enginePartId, std::string& message,
                            const std::vector<HosePoint>& route)
{
    message.clear();
    // This asks only whether the ports exist. A loose tank passes it and is refused by the vehicle
    // check that follows, so the player gets the message that fits.
    if (!fuelPortPosition(tankPartId, true).valid || !fuelPortPosition(enginePartId, false).valid) {
        message = "Connect a fuel tank outlet to an engine inlet.";
        return false;
    }
    FuelLine line{tankPartId, enginePartId, route};
    if (!isFuelLineValid(line)) {
        message = "Attach both the tank and engine to the same vehicle before connecting a fuel line.";
        return false;
    }
    // An inlet takes one line, while a tank may feed several engines, so only the engine side is
    // compared.
    for (const FuelLine& existing : fuelLines) {
        if (existing.enginePart == enginePartId) {
            message = existing.tankPart == tankPartId ? "That fuel line is already connected."
                                                      : "Disconnect this engine's existing fuel line first.";
            return false;
        }
    }
    if (fuelLines.size() >= maxFuelLines) {
        message = "Too many fuel lines.";
        return false;
    }
    fuelLines.push_back(std::move(line));
    return true;
}

// From the tank side this removes all lines leaving that tank. The part itself is not looked up,
// so a line can be removed even after its part has vanished.
bool World::disconnectFuelLine(int32_t portPartId, bool tankSide, std::string& message)
{
    message.clear();
    // std::erase_if returns how many records it removed, so 0 means nothing matched.
    const auto removed = std::erase_if(fuelLines, [&](const FuelLine& line) {
        return (tankSide ? line.tankPart : line.enginePart) == portPartId;
    });
    if (removed == 0) {
        message = "No fuel line is connected to that port.";
        return false;
    }
    return true;
}

bool World::connectFillHose(int32_t fillerPartId, int32_t tankPartId, std::string& message,
                            const std::vector<HosePoint>& supports)
{
    message.clear();
    if (!fluidPortPosition(typedPortId(FluidPortType::RemoteFiller, fillerPartId)).valid
        || !fluidPortPosition(typedPortId(FluidPortType::TankFillOpening, tankPartId)).valid) {
        message = "Connect a remote filler to the tank's fill opening.";
        return false;
    }
    FillHose hose{fillerPartId, tankPartId, supports};
    if (!isFillHoseValid(hose)) {
        message = "Attach the filler, tank and hose supports to the same build first.";
        return false;
    }
    for (const FillHose& existing : fillHoses) {
        // Unlike a fuel line, a fill hose occupies both of its ports, so a clash at either end
        // refuses the new one.
        if (existing.fillerPart == fillerPartId || existing.tankPart == tankPartId) {
            message = "Disconnect the existing fill hose from that port first.";
            return false;
        }
    }
    if (fillHoses.size() >= maxFillHoses) {
        message = "Too many fill hoses.";
        return false;
    }
    fillHoses.push_back(std::move(hose));
    return true;
}

bool World::disconnectFillHose(int32_t portPartId, bool fillerSide, std::string& message)
{
    message.clear();
    const auto removed = std::erase_if(fillHoses, [&](const FillHose& hose) {
        return (fillerSide ? hose.fillerPart : hose.tankPart) == portPartId;
    });
    if (removed == 0) {
        message = "No fill hose is connected to that port.";
        return false;
    }
    return true;
}

// The path runs from outlet through the route points in stored order to the inlet. Without a route
// it has two points; a missing port or route part gives an empty path.
std::vector<Vec3> World::fuelLinePath(const FuelLine& line) const
{
    const FluidPort outlet = fuelPortPosition(line.tankPart, true);
    const FluidPort inlet = fuelPortPosition(line.enginePart, false);
    if (!outlet.valid || !inlet.valid) {
        return {};
    }
    std::vector<Vec3> path{outlet.position};
    if (!appendHosePoints(*this, line.route, path)) {
        return {};
    }
    path.push_back(inlet.position);
    return path;
}

std::vector<Vec3> World::fillHosePath(const FillHose& hose) const
{
    if (!isFillHoseValid(hose)) {
        return {};
    }
    const FluidPort filler = fluidPortPosition(typedPortId(FluidPortType::RemoteFiller, hose.fillerPart));
    const FluidPort opening = fluidPortPosition(typedPortId(FluidPortType::TankFillOpening, hose.tankPart));
    // A valid hose can still lack an opening position, because isFillHoseValid checks kinds and
    // vehicles but not the tank's vessel geometry.
    if (!filler.valid || !opening.valid) {
        return {};
    }
    std::vector<Vec3> path{filler.position};
    if (!appendHosePoints(*this, hose.supports, path)) {
        return {};
    }
    path.push_back(opening.position);
    return path;
}

// Appends to the caller's list, not to the World, so a route can be built up before it is
// connected. A refused point leaves the list unchanged.
bool World::addHoseSupport(std::vector<HosePoint>& points, int32_t partId, std::string& message,
                           const Vec3& worldPoint) const
{
    message.clear();
    const Part* part = findPart(partId);
    if (part == nullptr || !(part->onJeep || part->assemblyId >= 1) || points.size() >= maxHosePoints) {
        message = "Choose a vehicle surface (maximum 32 supports).";
        return false;
    }
    const Vec3 relative = worldPoint - partWorldPosition(*part);
    // Dot products with the part's three turned unit axes undo its rotation and give the aimed
    // point in the part's own axes, the form a HosePoint stores.
    const Vec3 local{dot(relative, partVectorToWorld(*part, Vec3{1.0, 0.0, 0.0})),
                     dot(relative, partVectorToWorld(*part, Vec3{0.0, 1.0, 0.0})),
                     dot(relative, partVectorToWorld(*part, Vec3{0.0, 0.0, 1.0}))};
    if (!isFinite(local)) {
        return false;
    }
    std::vector<LocalBox> boxes;
    if (hasBodyBoxes(part->kind)) {
        boxes = bodyPartColliderBoxes(*part);
    } else {
        // A kind without body boxes is treated as one box of the part's size, centred on the part.
        boxes.push_back(LocalBox{Vec3{}, partSize(*part)});
    }
    // The nearest face of any box, faces tried x, y, z; ties keep the earlier face.
    double best = 1e9;
    Vec3 snapped;
    for (const LocalBox& box : boxes) {
        const Vec3& c = box.centre;
        const Vec3 h = box.size * 0.5;
        // Signed distance past the face on each axis: with a half size of 0.5, a coordinate of
        // 0.53 gives 0.03 (outside) and 0.2 gives -0.3 (inside).
        const Vec3 n{std::fabs(local.x - c.x) - h.x, std::fabs(local.y - c.y) - h.y, std::fabs(local.z - c.z) - h.z};
        const Vec3 side{local.x < c.x ? -1.0 : 1.0, local.y < c.y ? -1.0 : 1.0, local.z < c.z ? -1.0 : 1.0};
        // Score of the x face: distance to its plane plus any overshoot past the box on the other
        // axes. For a centred box of half size 0.5 and the point (0.53, 0.1, 0.2) the scores are x
        // 0.03, y 0.43 and z 0.33, so x wins and the point snaps to x 0.525.
        const double toX = std::fabs(n.x) + std::max(n.y, 0.0) + std::max(n.z, 0.0);
        if (toX < best) {
            best = toX;
            snapped = Vec3{c.x + side.x * (h.x + supportStandOff), local.y, local.z};
        }
        const double toY = std::max(n.x, 0.0) + std::fabs(n.y) + std::max(n.z, 0.0);
        if (toY < best) {
            best = toY;
            snapped = Vec3{local.x, c.y + side.y * (h.y + supportStandOff), local.z};
        }
        const double toZ = std::max(n.x, 0.0) + std::max(n.y, 0.0) + std::fabs(n.z);
        if (toZ < best) {
            best = toZ;
            snapped = Vec3{local.x, local.y, c.z + side.z * (h.z + supportStandOff)};
        }
    }
    // For a single-box part an accepted point always fits hosePointsValid: it stands 0.025 off on
    // the snapped axis and at most 0.1 off on the others, below the 0.12 allowed there. Keep those
    // three constants in that relation.
    if (boxes.empty() || best > supportSnapReach) {
        message = "Aim at a solid surface for the hose support.";
        return false;
    }
    points.push_back(HosePoint{partId, snapped});
    return true;
}

// Returns 0 for no target, which cannot be mistaken for a tank because a valid hose has a tank id
// above 0.
int32_t World::fillHoseTarget(int32_t fillerPartId) const
{
    for (const FillHose& hose : fillHoses) {
        if (hose.fillerPart != fillerPartId || !isFillHoseValid(hose)) {
            continue;
        }
        // isFillHoseValid has just found both parts, so neither pointer is null here.
        const Part* filler = findPart(hose.fillerPart);
        const Part* tank = findPart(hose.tankPart);
        return isPartIntact(*filler) && isPartIntact(*tank) ? hose.tankPart : 0;
    }
    return 0;
}

void World::pruneFuelHoses()
{
    std::vector<FuelLine> keptLines;
    for (FuelLine& line : fuelLines) {
        // Compared with the kept lines only, so an invalid earlier line does not cost a later
        // valid one its inlet.
        const bool inletTaken = std::any_of(keptLines.begin(), keptLines.end(), [&](const FuelLine& kept) {
            return kept.enginePart == line.enginePart;
        });
        if (!inletTaken && isFuelLineValid(line)) {
            keptLines.push_back(std::move(line));
        }
    }
    // Assigned after the loop, because the loop moves records out of the list it is walking.
    fuelLines = std::move(keptLines);

    std::vector<FillHose> keptHoses;
    for (FillHose& hose : fillHoses) {
        const bool portTaken = std::any_of(keptHoses.begin(), keptHoses.end(), [&](const FillHose& kept) {
            return kept.fillerPart == hose.fillerPart || kept.tankPart == hose.tankPart;
        });
        if (!portTaken && isFillHoseValid(hose)) {
            keptHoses.push_back(std::move(hose));
        }
    }
    fillHoses = std::move(keptHoses);
}

// Applies the rules of pruneFuelHoses without changing anything: the first bad record fails the
// whole check.
bool World::validateFuelHoses(std::string& message) const
{
    if (fuelLines.size() > maxFuelLines || fillHoses.size() > maxFillHoses) {
        message = "Too many fuel hose records.";
        return false;
    }
    for (std::size_t i = 0; i < fuelLines.size(); ++i) {
        const FuelLine& line = fuelLines[i];
        // The range ends before record i, so a line is not compared with itself and each pair is
        // tested once. At the limit of 2049 lines that is about 2.1 million comparisons.
        const bool inletTaken = std::any_of(fuelLines.begin(), fuelLines.begin() + static_cast<std::ptrdiff_t>(i),
                                            [&](const FuelLine& earlier) {
                                                return earlier.enginePart == line.enginePart;
                                            });
        if (inletTaken || !isFuelLineValid(line)) {
            message = "Fuel line has invalid, duplicate, or disconnected vehicle endpoints.";
            return false;
        }
    }
    for (std::size_t i = 0; i < fillHoses.size(); ++i) {
        const FillHose& hose = fillHoses[i];
        const bool portTaken = std::any_of(fillHoses.begin(), fillHoses.begin() + static_cast<std::ptrdiff_t>(i),
                                           [&](const FillHose& earlier) {
                                               return earlier.fillerPart == hose.fillerPart
                                                   || earlier.tankPart == hose.tankPart;
                                           });
        if (portTaken || !isFillHoseValid(hose)) {
            message = "Fill hose has invalid, duplicate, or disconnected endpoints.";
            return false;
        }
    }
    return true;
}

namespace {

// Writes no count; the caller puts it at the end of the record line, where readHosePoints expects
// it first.
void writeHosePoints(std::ostream& out, const std::vector<HosePoint>& points)
{
    for (const HosePoint& point : points) {
        out << point.partId << ' ' << point.offset.x << ' ' << point.offset.y << ' ' << point.offset.z << '\n';
    }
}

// Count, then that many points; false on a short read or a count outside 0..32.
bool readHosePoints(std::istream& in, std::vector<HosePoint>& points)
{
    int32_t count = 0;
    // Checked before the resize, so a damaged count cannot cause a huge allocation.
    if (!(in >> count) || count < 0 || static_cast<std::size_t>(count) > maxHosePoints) {
        return false;
    }
    points.resize(static_cast<std::size_t>(count));
    for (HosePoint& point : points) {
        if (!(in >> point.partId >> point.offset.x >> point.offset.y >> point.offset.z)) {
            return false;
        }
    }
    return true;
}

// The limit itself is allowed: with 2049, a count of 2049 passes while 2050 and -1 fail.
bool isRecordCount(int32_t count, std::size_t limit)
{
    return count >= 0 && static_cast<std::size_t>(count) <= limit;
}

}  // namespace

// One line from tank 12 to the jeep's engine without a route, and no hoses, is written as
// "fuel_lines 2 1" followed by "12 0 0".
void writeFuelLinesSection(std::ostream& out, const World& world)
{
    const int32_t revision = world.fillHoses.empty() ? 2 : 3;
    out << "fuel_lines " << revision << ' ' << world.fuelLines.size();
    if (revision == 3) {
        out << ' ' << world.fillHoses.size();
    }
    out << '\n';
    for (const FuelLine& line : world.fuelLines) {
        out << line.tankPart << ' ' << line.enginePart << ' ' << line.route.size() << '\n';
        writeHosePoints(out, line.route);
    }
    if (revision == 3) {
        for (const FillHose& hose : world.fillHoses) {
            out << hose.fillerPart << ' ' << hose.tankPart << ' ' << hose.supports.size() << '\n';
            writeHosePoints(out, hose.supports);
        }
    }
}

bool readFuelLinesSection(std::istream& in, World& world, std::string& message)
{
    int32_t revision = 0;
    int32_t lineCount = 0;
    int32_t hoseCount = 0;
    // The second count exists only in revision 3. For older revisions hoseCount stays 0 and the
    // hose loop below does not run.
    if (!(in >> revision >> lineCount) || revision < 1 || revision > 3 || !isRecordCount(lineCount, maxFuelLines)
        || (revision == 3 && (!(in >> hoseCount) || !isRecordCount(hoseCount, maxFillHoses)))) {
        message = "Fuel hose records are malformed.";
        return false;
    }
    // Cleared only once the header has been accepted, so a malformed header leaves the World's
    // lists as they were.
    world.fuelLines.clear();
    world.fillHoses.clear();
    for (int32_t i = 0; i < lineCount; ++i) {
        FuelLine line;
        // The oldest revision stored no route.
        if (!(in >> line.tankPart >> line.enginePart) || (revision >= 2 && !readHosePoints(in, line.route))) {
            message = "Fuel line record is incomplete.";
            return false;
        }
        world.fuelLines.push_back(std::move(line));
    }
    for (int32_t i = 0; i < hoseCount; ++i) {
        FillHose hose;
        if (!(in >> hose.fillerPart >> hose.tankPart) || !readHosePoints(in, hose.supports)) {
            message = "Fill hose record is incomplete.";
            return false;
        }
        world.fillHoses.push_back(std::move(hose));
    }
    // The loops above check only form and point counts; whether the named parts exist and share a
    // vehicle is decided here.
    return world.validateFuelHoses(message);
}

}  // namespace korvale
