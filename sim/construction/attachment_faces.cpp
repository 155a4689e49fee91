/*
 * Works out where a part meets its surroundings and where its centre must go for one such face to
 * touch a given world point. attachFaces picks the source of the list by testing special cases
 * first, then falls back to the fixed rows of tableFaces, and last to the middle of the underside.
 * attachFaceCount and attachFaceAt rebuild that list on every call, so nothing has to be refreshed
 * when a part is resized. The World methods then carry the chosen face centre into world space
 * along partAxes and return a position; they leave the part itself as it was.
 */
#include "sim/construction/attachment_faces.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/world.h"

// Face centres of the kind table are measured on the kind's default size and scaled
// per axis to the part's actual size; normals keep their direction. Stock anchors sit
// on the first 12.5 cm grid cell instead, and a few kinds take one face from their
// actual height.

namespace korvale {

namespace {

constexpr Vec3 up{0.0, 1.0, 0.0};
constexpr Vec3 down{0.0, -1.0, 0.0};
constexpr Vec3 left{-1.0, 0.0, 0.0};
constexpr Vec3 right{1.0, 0.0, 0.0};
constexpr Vec3 back{0.0, 0.0, -1.0};
constexpr Vec3 front{0.0, 0.0, 1.0};

// turns ends up in turnsWithPart. Rows leave it out unless parts mounted on that face must stay
// still while this part turns.
AttachFace face(const char* name, double x, double y, double z, const Vec3& normal, bool turns = true)
{
    return AttachFace{Vec3{x, y, z}, normal, name, turns};
}

// Faces of the kinds with a row of their own, at the default size; empty otherwise.
std::vector<AttachFace> tableFaces(int32_t kind)
{
    // The order inside a row is the face number that attachFaceAt takes, so swapping two entries
    // or inserting one in front changes which face an existing number selects.
    switch (kind) {
    case kindValue(PartKind::TrailerAxle):
        return {face("Left spring mount", -0.685841, 0.0916667, 0.0, up),
                face("Right spring mount", 0.685841, 0.0916667, 0.0, up),
                face("Left hub", -1.25, -0.00666666, 0.0, left), face("Right hub", 1.25, -0.00666666, 0.0, right),
                face("Drive input", 0.0, -0.00666666, -0.0662338, back)};
    case kindValue(PartKind::TrailerCoupler):
        return {face("Drawbar end", 0.0, -0.0477236, 0.25, front)};
    case kindValue(PartKind::WorkbenchHardware):
        return {face("Hardware base", 0.0, -0.0625, 0.0, down)};
    case kindValue(PartKind::BenchVise):
        return {face("Vise foot", 0.0, -0.15, -0.0321218, down)};
    case kindValue(PartKind::SawMount):
        return {face("Saw table foot", 0.0, -0.0798097, 0.0, down)};
    case kindValue(PartKind::ResearchEquipment):
        return {face("Equipment base", 0.0, -0.25, 0.0, down)};
    case kindValue(PartKind::DomeLight):
        return {face("Lamp backplate", 0.0, -0.03125, 0.0, down)};
    case kindValue(PartKind::Wheel):
        return {face("Inner hub", 0.224, 0.0, 0.0, right), face("Outer hub", -0.206, 0.0, 0.0, left)};
    case kindValue(PartKind::GasolineEngine1600):
        return {face("Engine base", 0.0362236, -0.295, -0.158823, down)};
    // Both seats share this row, but a driver seat taller than 1 m does not get here, because
    // attachFaces answers for it earlier.
    case kindValue(PartKind::DriverSeat):
    case kindValue(PartKind::PassengerSeat):
        return {face("Seat rail", -0.25, -0.405548, -0.280467, down)};
    case kindValue(PartKind::Hood):
        return {face("Bonnet underside", 0.0, -0.0821841, 0.118, down)};
    case kindValue(PartKind::RollBar):
        return {face("Left hoop foot", -0.86, -0.560694, -0.449723, down),
                face("Right hoop foot", 0.86, -0.560694, -0.449723, down)};
    case kindValue(PartKind::SteeringAssembly):
        return {face("Steering stem", 0.0, -0.16, -0.206806, back)};
    case kindValue(PartKind::RadarScreen):
        return {face("Receiver mount", 0.0, -0.208261, -0.0724036, down)};
    case kindValue(PartKind::Bearing):
        // The one row that passes false: what is mounted on the fixed base stays put, while parts
        // on the rotating face keep the default and turn along.
        return {face("Fixed base", -0.00326916, -0.0625, 0.0, down, false),
                face("Rotating face", -0.00326916, 0.0544725, 0.0, up)};
    case kindValue(PartKind::Handlebar):
        return {face("Stem base", 0.0, -0.3125, -0.0668129, down), face("Stem top", 0.0, 0.1871, -0.0668129, up)};
    case kindValue(PartKind::DriveShaft):
        return {face("Shaft end A", 0.0, 0.0, -0.5, back), face("Shaft end B", 0.0, 0.0, 0.5, front)};
    case kindValue(PartKind::StoneFirePit):
        return {face("Ground base", 0.0, -0.175, 0.0, down)};
    case kindValue(PartKind::HangingCampLamp):
        return {face("Top ring", 0.0, 0.225, 0.0, up), face("Base", 0.0, -0.177, 0.0, down)};
    case kindValue(PartKind::FluorescentTroffer):
        return {face("Ceiling mount", 0.0, 0.06, 0.0, up)};
    case kindValue(PartKind::FluorescentTube):
        return {face("Tube end A", 0.0, 0.0, -0.58, back), face("Tube end B", 0.0, 0.0, 0.58, front)};
    case kindValue(PartKind::WallLightSwitch):
        return {face("Wall backplate", 0.0, 0.0, -0.025, back)};
    case kindValue(PartKind::BusFrame):
    case kindValue(PartKind::ReferenceBusFrame):
        return {face("Left frame rail", -0.75, 0.15, -0.55, down), face("Right frame rail", 0.75, 0.15, -0.55, down),
                face("Cabin deck", 0.0, 0.55, 0.0, up)};
    case kindValue(PartKind::BusBonnet):
        return {face("Bonnet hinge", 0.0, 0.1, 0.93, front), face("Radiator surround", 0.0, -0.1, -0.95, back)};
    case kindValue(PartKind::BusWindshield):
        return {face("Cowl base", 0.0, -0.85, 0.0, down)};
    case kindValue(PartKind::BusRoofSection):
        return {face("Left roof gutter", -1.25, -0.18, 0.0, left), face("Right roof gutter", 1.25, -0.18, 0.0, right)};
    case kindValue(PartKind::BusWindowPanel):
        return {face("Lower front post", 0.0, -0.975, -0.385, down), face("Lower rear post", 0.0, -0.975, 0.385, down)};
    case kindValue(PartKind::BusRearPanel):
        return {face("Rear panel sill", 0.0, -1.1, 0.05, down)};
    case kindValue(PartKind::BusEntryDoor):
        return {face("Lower door hinge", 0.0, -0.95, -0.55, back), face("Upper door hinge", 0.0, 0.9, -0.55, back)};
    case kindValue(PartKind::TrailerBed):
        return {face("Bed underside", 0.0, -0.285, 0.35, down), face("Tongue end", 0.0, -0.29, -2.24, back)};
    case kindValue(PartKind::TrailerTailgate):
        return {face("Left gate hinge", -0.97, -0.24, 0.0, down), face("Right gate hinge", 0.97, -0.24, 0.0, down)};
    case kindValue(PartKind::DieselEngine5900):
    case kindValue(PartKind::DieselEngine7600):
        return {face("Engine mounting feet", 0.0, -0.525, 0.0, down)};
    case kindValue(PartKind::BusSkirtCompartment):
        return {face("Inner compartment rail", -0.25, 0.0, 0.0, left),
                face("Upper compartment rail", 0.0, 0.29, 0.0, up)};
    case kindValue(PartKind::BusCompartmentDoor):
        return {face("Upper hinge", 0.0, 0.27, 0.0, up)};
    case kindValue(PartKind::Speedometer):
        return {face("Gauge backplate", 0.0, 0.0, -0.05, back)};
    case kindValue(PartKind::FuelGauge):
    case kindValue(PartKind::Tachometer):
    case kindValue(PartKind::OilTemperatureGauge):
    case kindValue(PartKind::OilLevelGauge):
    case kindValue(PartKind::CoolantLevelGauge):
    case kindValue(PartKind::BatteryChargeGauge):
    case kindValue(PartKind::Odometer):
        return {face("Gauge backplate", 0.0, 0.0, -0.04, back)};
    case kindValue(PartKind::BusWheelArch):
        return {face("Upper body rail", 0.0, 1.24, 0.0, up)};
    case kindValue(PartKind::BallHitch):
        return {face("Ball mount backplate", 0.0, -0.0477236, 0.25, front)};
    case kindValue(PartKind::RoadsterFloor):
        return {face("Left frame rail", -0.3, -0.27, -1.04, down), face("Right frame rail", 0.3, -0.27, -1.04, down)};
    case kindValue(PartKind::RoadsterBonnet):
        return {face("Left bonnet bracket", -0.26, -0.043, 0.52, down),
                face("Right bonnet bracket", 0.26, -0.043, 0.52, down)};
    case kindValue(PartKind::RoadsterRightFrontWing):
        return {face("Inner wing flange", -0.107, 0.21369, 0.0, down)};
    case kindValue(PartKind::RoadsterLeftFrontWing):
        return {face("Inner wing flange", 0.107, 0.21369, 0.0, down)};
    case kindValue(PartKind::RoadsterDoor):
        return {face("Lower door hinge edge", 0.0254442, -0.1875, -0.445, back),
                face("Upper door hinge edge", 0.0254442, 0.1875, -0.445, back)};
    case kindValue(PartKind::RoadsterLeftDoor):
        return {face("Lower door hinge edge", -0.0254442, -0.1875, -0.445, back),
                face("Upper door hinge edge", -0.0254442, 0.1875, -0.445, back)};
    case kindValue(PartKind::RoadsterRightRearQuarter):
        return {face("Inner quarter flange", -0.032, 0.208256, 0.0, down)};
    case kindValue(PartKind::RoadsterLeftRearQuarter):
        return {face("Inner quarter flange", 0.032, 0.208256, 0.0, down)};
    case kindValue(PartKind::RoadsterBootLid):
        return {face("Left boot hinge plate", -0.3, 0.017, -0.263, down),
                face("Right boot hinge plate", 0.3, 0.017, -0.263, down)};
    case kindValue(PartKind::RoadsterTailPanel):
        return {face("Lower panel sill", 0.0, -0.225, 0.005, down)};
    case kindValue(PartKind::RoadsterWindshield):
        return {face("Left screen frame foot", -0.4, -0.257, -0.04, down),
                face("Right screen frame foot", 0.4, -0.257, -0.04, down)};
    case kindValue(PartKind::RoadsterDashboard):
        return {face("Dashboard backplate", 0.0, 0.005, 0.026, back)};
    case kindValue(PartKind::RoadsterEngine1275):
        return {face("Engine block cradle", 0.0, -0.185, -0.035, down)};
    case kindValue(PartKind::SpokedRoadWheel):
        return {face("Spline hub", 0.057, 0.0, 0.0, right), face("Inner spline hub", -0.049, 0.0, 0.0, left)};
    case kindValue(PartKind::RoadsterSoftTop):
        return {face("Left hood frame foot", -0.575, -0.27, 0.24, down),
                face("Right hood frame foot", 0.575, -0.27, 0.24, down)};
    // An empty list is the signal for attachFaces to use its own Base face, so a new kind works
    // without a row as long as its underside is the right mount.
    default:
        return {};
    }
}

// Centre of the first grid cell in the minimum corner, per axis in single precision.
float firstCellCoordinate(double extent)
{
    const float s = static_cast<float>(extent);
    // The first term is half a cell and the second steps back to the minimum side. An extent of
    // 1.0 gives 0.0625 - 0.5 = -0.4375. An extent below one cell, such as 0.05, gives 0.025 -
    // 0.025 = 0, so a thin axis is anchored at its middle.
    return std::min(0.125f, s) * 0.5f - s * 0.5f;
}

}  // namespace

// The range test depends on the order of PartKind: a kind inserted between WeatheredPlank and
// DeadwoodLog becomes grid stock without any change here. FlatMetalSheet is named separately.
bool isGridStockKind(int32_t kind)
{
    return (kind >= kindValue(PartKind::WeatheredPlank) && kind <= kindValue(PartKind::DeadwoodLog))
        || kind == kindValue(PartKind::FlatMetalSheet);
}

// The order of the tests matters: each special case returns before the table is read, and so its
// face is not scaled a second time.
std::vector<AttachFace> attachFaces(const Part& part)
{
    const int32_t kind = part.kind;
    const Vec3 s = partSize(part);
    // A kind outside the table still gets one face, at the part's centre, which keeps the list
    // non-empty and avoids asking for the default size of an unknown kind.
    if (kind < 0 || kind >= partKindCount) {
        return {face("Center", 0.0, 0.0, 0.0, down)};
    }
    if (isGridStockKind(kind)) {
        return {face("First grid cell", firstCellCoordinate(s.x), firstCellCoordinate(s.y), firstCellCoordinate(s.z),
                     down)};
    }
    // Uses the real height directly, so a chair 0.9 m high has its feet at -0.45 whatever its
    // default size is.
    if (kind == kindValue(PartKind::DiningChair)) {
        return {face("Bus seat floor feet", 0.0, -s.y / 2.0, 0.0, down)};
    }
    // Tall driver seats stand on a pedestal under their middle: at 1.2 m the flange is at -0.6. At
    // exactly 1.0 m or less the seat falls through to its Seat rail row.
    if (kind == kindValue(PartKind::DriverSeat) && s.y > 1.0) {
        return {face("Pedestal floor flange", 0.0, -s.y / 2.0, 0.0, down)};
    }
    std::vector<AttachFace> faces = tableFaces(kind);
    // Kinds without a row rest on the centre of their underside, taken from the actual height, so
    // no scaling is needed.
    if (faces.empty()) {
        return {face("Base", 0.0, -s.y / 2.0, 0.0, down)};
    }
    // The default size is the divisor on each axis, so a kind with a row needs a default size
    // without zeros. A drive shaft stretched to twice its default length moves its ends from -0.5
    // and 0.5 to -1.0 and 1.0.
    const Vec3 d = partKindDefaultSize(kind);
    for (AttachFace& f : faces) {
        f.centre = {f.centre.x * s.x / d.x, f.centre.y * s.y / d.y, f.centre.z * s.z / d.z};
    }
    return faces;
}

// At least 1 for every part, since each path through attachFaces yields a face; attachFaceAt
// relies on the same fact when it divides by the count.
int32_t attachFaceCount(const Part& part)
{
    return static_cast<int32_t>(attachFaces(part).size());
}

// Returns a copy because the list it indexes is local and gone after the call.
AttachFace attachFaceAt(const Part& part, int32_t n)
{
    const std::vector<AttachFace> faces = attachFaces(part);
    const int32_t count = static_cast<int32_t>(faces.size());
    // The remainder of a negative number is negative or zero in C++, hence the added count and the
    // second remainder. With 3 faces, -1 gives -1 + 3 = 2, the last face, and -3 gives 0 + 3 = 3,
    // which the outer remainder brings back to 0.
    return faces[static_cast<std::size_t>(((n % count) + count) % count)];
}

// The part's own x, y and z directions in world space, in that order and at unit length, so face
// centres in metres can be multiplied by them without being stretched.
std::array<Vec3, 3> World::partAxes(const Part& part) const
{
    constexpr std::array<Vec3, 3> unit{Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, Vec3{0.0, 0.0, 1.0}};
    std::array<Vec3, 3> axes;
    for (std::size_t i = 0; i < 3; ++i) {
        const Vec3 v = partVectorToWorld(part, unit[i]);
        const double squared = dot(v, v);
        const float rounded = static_cast<float>(squared);
        // Guards the division: an axis shorter than about a millionth, or one whose squared length
        // is not finite as a float, is replaced by the matching world axis. The scaling itself
        // uses the unrounded double.
        axes[i] = (std::isfinite(rounded) && rounded > 1e-12f) ? v * (1.0 / std::sqrt(squared)) : unit[i];
    }
    return axes;
}

// Gives the centre position at which the part's box touches the plane through target from the side
// the normal points to, while the anchor cell stays lined up with target sideways.
Vec3 World::stockFlushPosition(const Part& part, const Vec3& target, const Vec3& surfaceNormal,
                               const Vec3& faceCentre) const
{
    Vec3 n = surfaceNormal;
    const double squared = dot(n, n);
    const float rounded = static_cast<float>(squared);
    // A zero or non-finite normal is treated as level ground, so the result stays finite.
    n = (std::isfinite(rounded) && rounded > 1e-12f) ? n * (1.0 / std::sqrt(squared)) : Vec3{0.0, 1.0, 0.0};
    const std::array<Vec3, 3> a = partAxes(part);
    const Vec3 s = partSize(part);
    // The centre that would put the face centre exactly on target, before the part is lifted clear
    // of the surface.
    const Vec3 c = target - (a[0] * faceCentre.x + a[1] * faceCentre.y + a[2] * faceCentre.z);
    // Half the box's extent measured along n. Absolute values let each axis add its share
    // whichever way it points. A board 0.05 thick lying flat on a floor gives 0.025; standing on a
    // 1.0 m end it gives 0.5.
    const double h = 0.5 * (std::fabs(static_cast<float>(dot(a[0], n))) * s.x
                            + std::fabs(static_cast<float>(dot(a[1], n))) * s.y
                            + std::fabs(static_cast<float>(dot(a[2], n))) * s.z);
    // Replaces the distance from the plane with h and moves along n only. For a flat board 0.25
    // thick, the anchor cell is at -0.0625, so c is 0.0625 above target; h is 0.125, and the shift
    // of 0.0625 brings the underside onto the surface.
    return c + n * (h - dot(c - target, n));
}

// The part's current rotation is used as it is, so it must be turned into place before this is
// asked for a position.
Vec3 World::attachFacePoint(const Part& part, int32_t faceNumber, bool grid, const Vec3& target,
                            const Vec3& surfaceNormal) const
{
    const AttachFace f = attachFaceAt(part, faceNumber);
    // Both conditions are needed: stock placed off the grid, and every other kind, is positioned
    // by its face centre alone and ignores surfaceNormal.
    if (grid && isGridStockKind(part.kind)) {
        return stockFlushPosition(part, target, surfaceNormal, f.centre);
    }
    const std::array<Vec3, 3> a = partAxes(part);
    // Subtracting the turned face centre brings the face onto target: an unturned part with its
    // face at (0, -0.25, 0) gets a centre 0.25 above it.
    return target - (a[0] * f.centre.x + a[1] * f.centre.y + a[2] * f.centre.z);
}

}  // namespace korvale
