/*
 * Draws one construction part along with whatever turns, glows or grows on it. drawPart settles
 * the matrix and extents, gives light fixtures, the bus door and soft top, and the practice dummy
 * branches that return early, and takes other kinds through the lamp uniforms, the body model and
 * then needles, digits, plants, hubs and axle wheels. Steering assemblies leave partway, once the
 * lamp values are sent. Uniforms are state shared by successive draws, so the order of set, draw
 * and clear matters. Needle angles, odometer digits and lamp levels come from free functions that
 * draw nothing.
 */
#include "render/renderer/part_drawing.h"

// One part with everything that moves on it. Vehicle lamp values go to the world
// shader before the part's model is drawn; the brake and reverse values are left for
// the next part to set, the glow values are put back to 0 after the model. A bonnet
// or wing glows from its vehicle's switch only when it belongs to a vehicle: a loose
// one (assembly 0) would otherwise read the built-in jeep's power.

#include <algorithm>
#include <cmath>

#include "gfx/math.h"
#include "gfx/shader.h"
#include "render/models/driver_controls_pose.h"
#include "render/renderer/frame_transforms.h"
#include "render/renderer/model_drawing.h"
#include "render/renderer/model_raycast.h"
#include "render/renderer/model_selection.h"
#include "render/renderer/renderer_impl.h"
#include "sim/construction/gardens.h"
#include "sim/construction/light_sources.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/dashboard_gauges.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float litLampEmission = 1.4f;
constexpr float runningLampEmission = 0.22f;
// One level for every lit dial; unlike a bonnet or wing, it is not scaled by the part's condition.
constexpr float readoutGlow = 0.45f;
constexpr Vector3 unitScale{1.0f, 1.0f, 1.0f};
constexpr float pi = 3.14159265358979323846f;

// The last test is a range over enum values, so any kind numbered between Tachometer and Odometer
// counts as a gauge and is asked for a dashboard readout.
bool isGaugeKind(int32_t kind)
{
    return kind == kindValue(PartKind::Speedometer) || kind == kindValue(PartKind::FuelGauge)
           || (kind >= kindValue(PartKind::Tachometer) && kind <= kindValue(PartKind::Odometer));
}

// A kind that can reach a glow above 0 in drawPart has to be listed here: the value is sent only
// for these kinds, while the reset afterwards looks at the glow alone.
bool sendsVehicleGlow(int32_t kind)
{
    return kind == kindValue(PartKind::BusBonnet) || kind == kindValue(PartKind::BusRearPanel)
           || kind == kindValue(PartKind::TrailerBed) || isGaugeKind(kind)
           || kind == kindValue(PartKind::RoadsterRightFrontWing) || kind == kindValue(PartKind::RoadsterTailPanel)
           || kind == kindValue(PartKind::RoadsterLeftFrontWing);
}

// One part kind covers two steering models, told apart by size. The 0.001 tolerance absorbs
// rounding; a larger difference on any axis selects the standard column and wheel.
bool isCompactSteering(const Part& part)
{
    return std::abs(part.size.x - 0.34) < 0.001 && std::abs(part.size.y - 0.32) < 0.001
           && std::abs(part.size.z - 0.48) < 0.001;
}

void setFloat(const Renderer::Impl& r, int32_t location, float value)
{
    SetShaderValue(r.worldShader, location, &value, SHADER_UNIFORM_FLOAT);
}

// The light-switch part whose state lights this bonnet or wing; null for other kinds
// and for parts of no vehicle.
const Part* glowSwitch(const World& world, const Part& part)
{
    if (part.assemblyId <= 0) {
        return nullptr;
    }
    if (part.kind == kindValue(PartKind::BusBonnet)) {
        return &part;
    }
    if (part.kind == kindValue(PartKind::RoadsterRightFrontWing)
        || part.kind == kindValue(PartKind::RoadsterLeftFrontWing)) {
        // Both wings follow the floor part of their own build. The first match wins, and a build
        // without a floor yields null.
        for (const Part& other : world.parts) {
            if (other.kind == kindValue(PartKind::RoadsterFloor) && other.assemblyId == part.assemblyId) {
                return &other;
            }
        }
    }
    return nullptr;
}

// The pose's axes become the columns and the hub offset the translation, so the result carries the
// wheel from the hub's frame into the part's.
Matrix frameMatrix(const SteeringColumnPose& pose)
{
    return columnMatrix(pose.basis[0], pose.basis[1], pose.basis[2], pose.hubOffset);
}

Color planterTomatoColor(float ripeness, Color tint)
{
    // Green (73, 139, 43) holds up to ripeness 0.6, then blends linearly to red (208, 48, 28) at
    // 1. Ripeness 0.8 gives c = 0.5 and about (140, 93, 35) before the tint is multiplied in.
    const float c = std::clamp((ripeness - 0.6f) / 0.4f, 0.0f, 1.0f);
    const int base[3] = {static_cast<int>(c * 135.0f + 73.0f) & 0xFF, static_cast<int>(c * -91.0f + 139.0f) & 0xFF,
                         static_cast<int>(c * -15.0f + 43.0f) & 0xFF};
    return {static_cast<unsigned char>(base[0] * tint.r / 255), static_cast<unsigned char>(base[1] * tint.g / 255),
            static_cast<unsigned char>(base[2] * tint.b / 255), tint.a};
}

}  // namespace

// Linear in the fraction: 0.25 gives -(0.375 - 0.75) * pi, or +67.5 degrees. Nothing is clamped,
// so a fraction outside 0..1 turns the needle beyond that sweep.
float gaugeNeedleAngle(float fraction) { return -(fraction * 1.5f - 0.75f) * pi; }

std::array<int32_t, 6> odometerDigits(double metres)
{
    // The comparison also sends NaN to 0. A reading of 123456 m floors to 1234 hundreds and shows
    // 0 0 1 2 3 4.
    const double hundreds = metres > 0.0 ? std::floor(metres / 100.0) : 0.0;
    // The modulo runs in floating point before the cast, so even a huge finite reading fits the
    // integer.
    auto shown = static_cast<int64_t>(std::fmod(hundreds, 1000000.0));
    std::array<int32_t, 6> digits{};
    for (int k = 5; k >= 0; --k) {
        digits[static_cast<std::size_t>(k)] = static_cast<int32_t>(shown % 10);
        shown /= 10;
    }
    return digits;
}

// The swing grows with the wobble up to 1 and stays level above it. A wobble of 0.5 gives 0.0325 *
// sin(21 * 0.5), about -0.029 radians; 0 gives no turn.
float dummyRockAngle(float wobble) { return std::min(wobble * 0.065f, 0.065f) * std::sin(wobble * 21.0f); }

int32_t vehicleOf(const Part& part)
{
    // The build id wins over the jeep flag when a part has both.
    if (part.assemblyId > 0) {
        return part.assemblyId;
    }
    return part.onJeep ? 0 : -1;
}

Vector2 vehicleLampEmissions(const World& world, int32_t vehicle, float lampCondition)
{
    if (vehicle < 0) {
        return {0.0f, 0.0f};
    }
    const uint32_t lamps = world.vehicleLampState(vehicle, lampCondition);
    // Bit 8 is braking, bit 0 the running lamps, bit 16 reversing. Braking replaces the running
    // level instead of adding to it: 0x101 gives (1.4, 0) and 0x10001 gives (0.22, 1.4).
    return {(lamps & 0x100u) != 0 ? litLampEmission : ((lamps & 1u) != 0 ? runningLampEmission : 0.0f),
            (lamps & 0x10000u) != 0 ? litLampEmission : 0.0f};
}

Vector2 partLampEmissions(const World& world, const Part& part)
{
    return vehicleLampEmissions(world, vehicleOf(part), part.condition);
}

// Records what it sends, so a write to either uniform that bypasses this method leaves
// lampEmissionsSent out of step with the shader.
void Renderer::Impl::sendLampEmissions(Vector2 brakeAndReverse)
{
    setFloat(*this, worldLocations.brakeLampEmission, brakeAndReverse.x);
    setFloat(*this, worldLocations.reverseLampEmission, brakeAndReverse.y);
    lampEmissionsSent = brakeAndReverse;
}

void Renderer::Impl::drawPart(const World& world, const Part& part, Color tint, int withAxleWheels,
                              const Matrix* transform)
{
    if (part.kind < 0 || part.kind >= partKindSlotCount) {
        return;
    }
    const Matrix matrix = transform != nullptr ? *transform : partModelTransform(world, part);
    const Vector3 extents = itemRenderExtents(part);

    if (part.kind == kindValue(PartKind::HangingCampLamp) || part.kind == kindValue(PartKind::FluorescentTroffer)) {
        const bool lit = (part.flags & 1u) != 0;
        float intensity = lit ? part.condition / 100.0f : 0.0f;
        // A fixture listed among the nearby lights takes its flickering level from that light. Any
        // other keeps condition / 100 while lit, such as 0.8 at condition 80. The size test
        // rejects an index past the end of the list.
        const auto light = nearbyLightIndex.find(part.id);
        if (light != nearbyLightIndex.end() && light->second < nearbyLights.size()) {
            intensity = nearbyLights[light->second].flickeredIntensity(world.elapsedSeconds);
        }
        const std::array<float, 5> tubes{part.condition, part.tubeCondition[0], part.tubeCondition[1],
                                         part.tubeCondition[2], part.tubeCondition[3]};
        drawLightFixture(part.kind, tubes, lit, tint, intensity, matrix);
        return;
    }
    if (part.kind == kindValue(PartKind::BusEntryDoor) || part.kind == kindValue(PartKind::RoadsterSoftTop)) {
        drawCachedModel(animatedPartModel(part), tint, 0, extents, matrix, part.finish);
        return;
    }
    if (part.kind == kindValue(PartKind::PracticeDummy)) {
        drawModelEntry(&dummyStandModel.model, tint, unitScale, matrix);
        const auto target = world.practiceTargets.find(part.id);
        const float a = target != world.practiceTargets.end() ? dummyRockAngle(target->second.flashTime) : 0.0f;
        // Read right to left, this raises the body by 0.2, turns it and lowers it again, so it
        // rocks about a point 0.2 below its origin while the stand keeps still.
        const Matrix rock = composeTransforms(MatrixTranslate(0.0f, -0.2f, 0.0f),
                                              composeTransforms(MatrixRotateX(a), MatrixTranslate(0.0f, 0.2f, 0.0f)));
        const Matrix body = composeTransforms(matrix, rock);
        drawModelEntry(&dummyBodyModel.model, tint, unitScale, body);
        // Marks are placed in the body's frame and so rock with it. The shadow pass leaves them
        // out, and a mark whose lifetime has run out is skipped.
        if (!shadowPassActive && target != world.practiceTargets.end()) {
            for (const PracticeTargetMark& mark : target->second.marks) {
                if (mark.lifetime > 0.0f) {
                    drawModelEntry(&hitMarkModel.model, tint, unitScale,
                                   composeTransforms(body, MatrixTranslate(mark.x, mark.y, mark.z)));
                }
            }
        }
        return;
    }

    // Vehicle lamps.
    const int32_t vehicle = vehicleOf(part);
    sendLampEmissions(partLampEmissions(world, part));

    const bool domeLit = part.kind == kindValue(PartKind::DomeLight) && part.condition > 0.0f && (part.flags & 1u) != 0;
    if (part.kind == kindValue(PartKind::SteeringAssembly)) {
        const SteeringColumnPose pose = steeringColumnPose(world, part);
        const Matrix base = partRenderTransform(world, part);
        const bool compact = isCompactSteering(part);
        const Model* column = compact ? &compactSteeringColumnModel.model : &standardSteeringColumnModel.model;
        const Model* wheel = compact ? &compactSteeringWheelModel.model : &standardSteeringWheelModel.model;
        drawModelEntry(column, tint, unitScale, compact ? base : partModelTransform(world, part));
        // Read right to left, the wheel turns about its own z axis, moves to the hub, then goes
        // into the part's frame. Turning after the move would swing it around the part's origin.
        drawModelEntry(wheel, tint, unitScale,
                       composeTransforms(base, composeTransforms(frameMatrix(pose), MatrixRotateZ(pose.wheelAngle))));
        return;
    }
    GaugeReading readout;
    if (isGaugeKind(part.kind)) {
        readout = world.dashboardReadout(part);
    }

    float glow = readout.lit ? readoutGlow : 0.0f;
    if (const Part* lampSwitch = glowSwitch(world, part)) {
        // The switch's bit 0 and starter power are both needed. Brightness follows the condition
        // of the part being drawn, not the switch's, so a wing at 60 glows at 0.6.
        glow = (lampSwitch->flags & 1u) != 0 && world.hasStarterPower(part.assemblyId)
                   ? std::clamp(part.condition / 100.0f, 0.0f, 1.0f)
                   : 0.0f;
    }
    if (sendsVehicleGlow(part.kind)) {
        setFloat(*this, worldLocations.vehicleLampEmission, glow);
    }
    if (domeLit) {
        setFloat(*this, worldLocations.domeEmission, part.condition / 100.0f);
    }

    Matrix placed = matrix;
    if (part.kind == kindValue(PartKind::Wheel) || part.kind == kindValue(PartKind::SpokedRoadWheel)) {
        placed = composeTransforms(matrix, MatrixRotateX(-world.partDisplayAngle(part)));
    }
    // A bearing shows only its housing here, because the rotor drawn further down has a turn of
    // its own.
    const Model* chosen = part.kind == kindValue(PartKind::Bearing) ? &bearingHousingModel.model : modelForPart(part);
    const int32_t key = bodyworkModelKey(*this, chosen);
    // A model stored under this part's id replaces the chosen one, though the bodywork key still
    // comes from the chosen model.
    const auto resolved = resolvedStock.find(part.id);
    if (resolved != resolvedStock.end()) {
        drawCachedModel(&resolved->second.model, tint, key, extents, placed, part.finish);
    } else {
        drawCachedModel(chosen, tint, key, extents, placed, part.finish);
    }

    if (isGaugeKind(part.kind) && part.kind != kindValue(PartKind::Odometer)) {
        const bool speedometer = part.kind == kindValue(PartKind::Speedometer);
        const float s = speedometer ? 0.12f : 0.08f;
        const float d = speedometer ? 0.057f : 0.047f;
        const Matrix needle = composeTransforms(
            placed, composeTransforms(MatrixTranslate(0.0f, 0.0f, d),
                                      composeTransforms(MatrixRotateZ(gaugeNeedleAngle(readout.fraction)),
                                                        MatrixScale(s, s, s))));
        drawModelEntry(&gaugeNeedleModel.model, tint, unitScale, needle);
    } else if (part.kind == kindValue(PartKind::Odometer)) {
        if (const VehicleControls* controls = vehicle >= 0 ? world.constVehicleControls(vehicle) : nullptr) {
            const std::pair<double, float> rows[2] = {{controls->odometer, 0.015f}, {controls->tripDistance, -0.027f}};
            for (const auto& [reading, y] : rows) {
                const std::array<int32_t, 6> digits = odometerDigits(reading);
                for (int k = 0; k < 6; ++k) {
                    // Subtracting 2.5 centres the six digits: their x runs from -0.035 to 0.035 in
                    // steps of 0.014.
                    const Matrix at = composeTransforms(
                        placed, MatrixTranslate((static_cast<float>(k) - 2.5f) * 0.014f, y, 0.047f));
                    drawModelEntry(&odometerDigitModels[static_cast<std::size_t>(digits[static_cast<std::size_t>(k)])].model,
                                   tint, unitScale, at);
                }
            }
        }
    }

    drawPlanterPlant(world, part, placed, tint);

    if (part.kind == kindValue(PartKind::Bearing)) {
        // Rotor and hubs share this matrix, so they turn together about the bearing's y axis.
        const Matrix turned = composeTransforms(placed, MatrixRotateY(part.turnAngle));
        drawModelEntry(&bearingRotorModel.model, tint, extents, turned);
        const auto bus = busHubs.find(part.id);
        if (bus != busHubs.end()) {
            drawModelEntry(&busHubModels[bus->second != 0 ? 1 : 0].model, tint, unitScale, turned);
        }
        const auto roadster = roadsterHubs.find(part.id);
        if (roadster != roadsterHubs.end()) {
            drawModelEntry(&roadsterHubModels[roadster->second != 0 ? 1 : 0].model, tint, unitScale,
                           composeTransforms(turned, MatrixScale(2.0833335f, 1.5625f, 2.0833335f)));
        }
    }

    if (domeLit) {
        setFloat(*this, worldLocations.domeEmission, 0.0f);
    }
    // Cleared only after the needle and digits, which are therefore drawn under the same glow
    // value as their dial.
    if (glow > 0.0f) {
        setFloat(*this, worldLocations.vehicleLampEmission, 0.0f);
    }

    // Only the exact value 1 asks for wheels. Flag bits 0 and 1 cover sides -1 and +1 separately,
    // so an axle can show just one.
    if (part.kind == kindValue(PartKind::TrailerAxle) && withAxleWheels == 1) {
        if ((part.flags & 1u) != 0) {
            drawModelEntry(&jeepComponentModels[0].model, tint, unitScale, wheelPartTransform(world, part, -1));
        }
        if ((part.flags & 2u) != 0) {
            drawModelEntry(&jeepComponentModels[1].model, tint, unitScale, wheelPartTransform(world, part, 1));
        }
    }
}

void Renderer::Impl::drawPlanterPlant(const World& world, const Part& part, const Matrix& transform, Color tint)
{
    if (part.kind != kindValue(PartKind::PottedTomatoPlant)) {
        return;
    }
    const GardenState* state = world.findPlanterState(part.id);
    const float s = plantGrowthScale(state);
    // Scaling comes before the 0.19 lift, so a growing plant keeps its model origin at that
    // height.
    drawModelEntry(&tomatoPlantModel.model, tint, unitScale,
                   composeTransforms(transform, composeTransforms(MatrixTranslate(0.0f, 0.19f, 0.0f), MatrixScale(s, s, s))));
    for (int32_t i = 0; i < 6; ++i) {
        const float r = tomatoRipeness(state, i);
        if (r <= 0.01f) {
            continue;
        }
        const Vec3 o = tomatoSlotOffset(i);
        // Repeats the plant's scaling about height 0.19 to keep the fruit in place on it: at s =
        // 0.5, an offset y of 0.59 becomes 0.39.
        const Vector3 at{static_cast<float>(o.x) * s, (static_cast<float>(o.y) - 0.19f) * s + 0.19f,
                         static_cast<float>(o.z) * s};
        // Fruit size follows ripeness and not the plant's scale: ripeness 0.5 gives 0.625, and 1
        // gives full size.
        const float size = r * 0.75f + 0.25f;
        drawModelEntry(&tomatoModel.model, planterTomatoColor(r, tint), unitScale,
                       composeTransforms(transform, composeTransforms(MatrixTranslate(at.x, at.y, at.z),
                                                                      MatrixScale(size, size, size))));
    }
}

}  // namespace korvale
