// Components are built in the jeep frame as if mounted, then localised to their
// mount point and fitted. The wheel is the exception to the first step: it is
// laid out about its own hub, which is what appending it at the mount point and
// subtracting the mount point again amounts to, but without the float rounding
// that would make the four wheel slots differ in their last bits.
//
// Fitting works per axis: the scale is size / extent in double precision from
// the float extent, stored as a float; normals are divided by it and
// renormalised, a zero normal stays zero.
#include "render/models/jeep_model.h"

#include <algorithm>

#include "render/mesh/mesh_math.h"
#include "render/models/jeep_chassis_model.h"
#include "render/models/jeep_engine_model.h"
#include "render/models/jeep_hood_model.h"
#include "render/models/jeep_radar_screen_model.h"
#include "render/models/jeep_roll_bar_model.h"
#include "render/models/jeep_seat_model.h"
#include "render/models/jeep_steering_wheel_model.h"
#include "render/models/jeep_wheel_model.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fuel_line.h"
#include "world/jeep_components.h"

namespace korvale {

using namespace detail;

namespace {

constexpr int32_t engineComponent = 4;
constexpr int32_t lastComponent = 10;

void localise(MeshBuilder& builder, const Vec3& mount)
{
    const Vector3 m{static_cast<float>(mount.x), static_cast<float>(mount.y), static_cast<float>(mount.z)};
    for (MeshVertex& v : builder.vertices) {
        v.position = sub(v.position, m);
    }
}

void fit(MeshBuilder& builder, const Vec3& size)
{
    if (builder.vertices.empty()) {
        return;
    }
    Vector3 low = builder.vertices.front().position;
    Vector3 high = low;
    for (const MeshVertex& v : builder.vertices) {
        low = {std::min(low.x, v.position.x), std::min(low.y, v.position.y), std::min(low.z, v.position.z)};
        high = {std::max(high.x, v.position.x), std::max(high.y, v.position.y), std::max(high.z, v.position.z)};
    }
    const Vector3 centre{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    const Vector3 k{static_cast<float>(size.x / static_cast<double>(high.x - low.x)),
                    static_cast<float>(size.y / static_cast<double>(high.y - low.y)),
                    static_cast<float>(size.z / static_cast<double>(high.z - low.z))};
    for (MeshVertex& v : builder.vertices) {
        const Vector3 p = sub(v.position, centre);
        v.position = {p.x * k.x, p.y * k.y, p.z * k.z};
        v.normal = normalizedOrZero({v.normal.x / k.x, v.normal.y / k.y, v.normal.z / k.z});
    }
}

// The engine's fuel inlet pipe and collar at the fitted engine's port.
void addFuelInlet(MeshBuilder& builder, const Vec3& size)
{
    const Vec3 port = fuelPortLocalOffset(kindValue(PartKind::GasolineEngine1600), size);
    const Vector3 p{static_cast<float>(port.x), static_cast<float>(port.y), static_cast<float>(port.z)};
    float s = 1.0f;
    float length = 0.18f;
    if (size.x > 0) {
        s = static_cast<float>(size.x / partKindDefaultSize(kindValue(PartKind::GasolineEngine1600)).x);
        length = 0.5f * s;
    }
    builder.addTube(packColor(159, 125, 71), 21, 10, true, true, {p.x + length, p.y, p.z}, p, 0.022f, 0.022f);
    builder.addTube(packColor(132, 134, 121), 21, 8, true, true, {p.x + 0.025f * s, p.y, p.z},
                    {p.x + 0.005f * s, p.y, p.z}, 0.032f, 0.032f);
}

}  // namespace

MeshBuilder buildJeepMesh(int32_t component, const Vec3& size, const Finish& finish)
{
    MeshBuilder builder;
    if (component < 0) {
        buildJeepChassisModel(builder, finish);
        return builder;
    }
    if (component > lastComponent) {
        return builder;
    }
    switch (component) {
    case 0:
    case 1:
    case 2:
    case 3:
        buildJeepWheelMesh(builder, {0, 0, 0});
        break;
    case 4:
        buildJeepEngineMesh(builder);
        break;
    case 5:
        buildJeepSeatModel(builder, 0);
        break;
    case 6:
        buildJeepSeatModel(builder, 1);
        break;
    case 7:
        buildJeepHoodMesh(builder, finish);
        break;
    case 8:
        buildJeepRollBarMesh(builder);
        break;
    case 9:
        buildJeepSteeringWheelModel(builder, 0);
        break;
    default:
        buildJeepRadarScreenMesh(builder);
        break;
    }
    if (component > 3) {
        localise(builder, jeepComponentOffset(static_cast<uint32_t>(component)));
    }
    if (size.x > 0) {
        fit(builder, size);
    }
    if (component == engineComponent) {
        addFuelInlet(builder, size);
    }
    return builder;
}

Model buildJeepModel(int32_t component, const Vec3& size, const Finish& finish)
{
    return buildJeepMesh(component, size, finish).toModel(false);
}

}  // namespace korvale
