/*
 * Builds the fixed geometry of a round dashboard instrument around its own centre, with its axis
 * along z. addGaugeModel stacks housing, bezel and face, then lays the scale and lettering at one
 * shared depth just in front of the face, and ends with the mount behind. What is lettered depends
 * on the part kind, and the odometer leaves early with windows instead of a scale. Numbers are
 * split into decimal digits and drawn one by one, while other lettering is made of thin tubes or
 * small boxes.
 */
#include "render/models/gauge_models.h"

#include <cmath>
#include <string>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/seven_segment.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/dashboard_gauges.h"

namespace korvale {

using namespace detail;

namespace {

const uint32_t housingColor = packColor(40, 45, 42);
const uint32_t bezelColor = packColor(112, 119, 113);
const uint32_t faceColor = packColor(13, 19, 17);
const uint32_t markingColor = packColor(239, 230, 190);
const uint32_t windowColor = packColor(5, 8, 6);

// The dot letter of a gauge that carries one: 3 x 5 cells, rows from the top.
const char* gaugeGlyph(int32_t partKind)
{
    switch (static_cast<PartKind>(partKind)) {
    case PartKind::Tachometer: return "111101111110101";
    case PartKind::OilTemperatureGauge: return "111010010010010";
    case PartKind::OilLevelGauge: return "111101101101111";
    case PartKind::CoolantLevelGauge: return "111100100100111";
    case PartKind::BatteryChargeGauge: return "110101110101110";
    // Null also makes addGaugeModel leave out the two end numbers, so a gauge without a letter has
    // no figures from scaleTop either.
    default: return nullptr;
    }
}

// The value at the high end of a lettered gauge's scale.
int scaleTop(int32_t partKind)
{
    switch (static_cast<PartKind>(partKind)) {
    case PartKind::Tachometer: return 6;
    case PartKind::OilTemperatureGauge: return 150;
    // Covers the remaining lettered gauges: oil level, coolant level and battery charge. A new
    // lettered gauge with another range needs its own case here.
    default: return 100;
    }
}

// A capped tube along the instrument's axis.
void addAxialTube(MeshBuilder& builder, uint32_t color, int kind, int segments, float z0, float z1, float r0,
                  float r1)
{
    builder.addTube(color, kind, segments, true, true, {0, 0, z0}, {0, 0, z1}, r0, r1);
}

// count must be at least 2, because the sweep is divided by count - 1. Callers pass 37 or 9.
void addScaleTicks(MeshBuilder& builder, int count, float radius, float markingZ)
{
    for (int i = 0; i < count; ++i) {
        // The angle is measured from straight up, growing toward +x, and sweeps 270 degrees. With
        // count = 9, i = 0 gives -135 degrees at the lower left, i = 4 gives 0 at the top and i =
        // 8 gives +135 at the lower right.
        const float a = (1.5f * static_cast<float>(i) / static_cast<float>(count - 1) - 0.75f) * pi;
        const float sa = std::sin(a);
        const float ca = std::cos(a);
        // Every fourth tick is longer and thicker: 10 of 37 on the speedometer, 3 of 9 elsewhere.
        // Both lengths end at the same outer radius.
        const bool major = i % 4 == 0;
        const float inner = (major ? 0.65f : 0.74f) * radius;
        const float outer = 0.82f * radius;
        builder.addTube(markingColor, 28, 5, true, true, {inner * sa, inner * ca, markingZ},
                        {outer * sa, outer * ca, markingZ}, major ? 0.0013f : 0.00065f, -1.0f);
    }
}

// 0 to 180 by 20, each number centred on its major tick's direction.
void addSpeedNumbers(MeshBuilder& builder, float markingZ)
{
    for (int i = 0; i < 37; i += 4) {
        // Repeats the angle formula of addScaleTicks for 37 ticks, so the two must change
        // together. The radius 0.0636 keeps the numbers inside the major ticks, which start at
        // 0.65 * 0.12 = 0.078.
        const float a = (1.5f * static_cast<float>(i) / 36.0f - 0.75f) * pi;
        addGaugeNumber(builder, 5 * i, markingColor, 0.0636f * std::sin(a), 0.0636f * std::cos(a), markingZ, 0.01f);
    }
}

void addFuelLetters(MeshBuilder& builder, float markingZ)
{
    const auto stroke = [&](float x0, float y0, float x1, float y1) {
        builder.addTube(markingColor, 28, 5, true, true, {x0, y0, markingZ}, {x1, y1, markingZ}, 0.001f, -1.0f);
    };
    // Both letters share a stem, a top bar and a shorter middle bar. The left one also gets a
    // bottom bar, which makes it an E and the other an F.
    for (const float s : {-1.0f, 1.0f}) {
        const float xl = 0.04f * s - 0.0042f;
        const float xr = 0.04f * s + 0.0042f;
        stroke(xl, -0.04f, xl, -0.026f);
        stroke(xl, -0.026f, xr, -0.026f);
        stroke(xl, -0.033f, 0.04f * s + 0.0028f, -0.033f);
        if (s < 0) {
            stroke(xl, -0.04f, xr, -0.04f);
        }
    }
}

void addGlyph(MeshBuilder& builder, const char* glyph, float markingZ)
{
    const Matrix identity = MatrixIdentity();
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (glyph[3 * r + c] == '1') {
                builder.addBox(markingColor, 28,
                               {static_cast<float>(c - 1) * 0.004f, -0.022f - 0.004f * static_cast<float>(r), markingZ},
                               {0.0033f, 0.0033f, 0.0005f}, identity);
            }
        }
    }
}

// "KM/H" under the speedometer's hub.
void addSpeedUnit(MeshBuilder& builder, float markingZ)
{
    // Each row is x0, y0, x1, y1 before addGaugeStroke moves it down, so y = 0.005 ends up at
    // -0.029.
    const float strokes[11][4] = {
        {-0.022f, -0.005f, -0.022f, 0.005f}, {-0.022f, 0.0f, -0.016f, 0.005f}, {-0.022f, 0.0f, -0.016f, -0.005f},
        {-0.012f, -0.005f, -0.012f, 0.005f}, {-0.012f, 0.005f, -0.008f, 0.0f}, {-0.008f, 0.0f, -0.004f, 0.005f},
        {-0.004f, 0.005f, -0.004f, -0.005f}, {0.0f, -0.005f, 0.006f, 0.005f},   {0.012f, -0.005f, 0.012f, 0.005f},
        {0.019f, -0.005f, 0.019f, 0.005f},   {0.012f, 0.0f, 0.019f, 0.0f},
    };
    for (const auto& s : strokes) {
        addGaugeStroke(builder, markingZ, markingColor, s[0], s[1], s[2], s[3]);
    }
}

// The depths are fixed numbers that rely on the 0.08 deep case, whose face ends at z = 0.042. The
// windows at 0.044 and the dots at 0.047 lie in front of it; a change of depth has to move them
// too.
void addOdometerWindows(MeshBuilder& builder)
{
    const Matrix identity = MatrixIdentity();
    for (const float y : {0.015f, -0.027f}) {
        builder.addBevelledBox(windowColor, 28, {0, y, 0.044f}, {0.11f, 0.026f, 0.002f}, 0.001f, identity);
    }
    for (const float y : {0.005f, -0.037f}) {
        builder.addBox(markingColor, 28, {0.034f, y, 0.047f}, {0.002f, 0.002f, 0.001f}, identity);
    }
}

void addMountAndStuds(MeshBuilder& builder, float radius, float depth)
{
    builder.addBevelledBox(housingColor, 21, {0, -0.76f * radius, -0.22f * depth},
                           {0.65f * radius, 0.36f * radius, depth / 2.0f}, 0.008f, MatrixIdentity());
    // The studs start at the back plane and run away from the viewer: a thin round collar first,
    // then a six-sided part that tapers slightly.
    const float back = -depth / 2.0f;
    for (const float side : {-1.0f, 1.0f}) {
        const float x = 0.4f * radius * side;
        const float y = -0.89f * radius;
        builder.addTube(bezelColor, 21, 12, true, true, {x, y, back}, {x, y, back - 0.0016f}, 0.01215f, -1.0f);
        builder.addTube(bezelColor, 21, 6, true, true, {x, y, back - 0.0016f}, {x, y, back - 0.008f}, 0.009f,
                        0.00846f);
    }
}

}  // namespace

void addGaugeNumber(MeshBuilder& builder, int value, uint32_t color, float x, float y, float z, float height)
{
    const std::string text = std::to_string(value);
    // Offsets are counted from the middle of the string. For 150 the middle is 1, so at height
    // 0.012 the digits sit at -0.00864, 0 and +0.00864 from x. The text has at least one
    // character, so size() - 1 cannot wrap.
    const float middle = static_cast<float>(text.size() - 1) / 2.0f;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') {
            // The skipped character still takes up its place, so the digits after it are shifted
            // as if it were drawn.
            continue;  // a minus sign has no segment pattern
        }
        const float cx = x + (static_cast<float>(k) - middle) * 0.72f * height;
        addSevenSegmentDigit(builder, text[k] - '0', color, cx, y, z, height);
    }
}

void addGaugeStroke(MeshBuilder& builder, float markingZ, uint32_t color, float x0, float y0, float x1, float y1)
{
    builder.addTube(color, 28, 5, true, true, {x0, y0 - 0.034f, markingZ}, {x1, y1 - 0.034f, markingZ}, 0.0007f,
                    -1.0f);
}

void addGaugeModel(MeshBuilder& builder, int32_t partKind)
{
    if (!isGaugePartKind(partKind)) {
        return;
    }
    const bool speedometer = partKind == kindValue(PartKind::Speedometer);
    const float radius = speedometer ? 0.12f : 0.08f;
    const float depth = speedometer ? 0.1f : 0.08f;
    const float half = depth / 2.0f;
    // The face ends at half + 0.002, so the markings are centred 0.002 in front of it and are not
    // hidden.
    const float markingZ = half + 0.004f;

    addAxialTube(builder, housingColor, 21, 40, -half, half - 0.006f, radius, radius);
    addAxialTube(builder, bezelColor, 21, 48, half - 0.012f, half, radius, radius);
    addAxialTube(builder, faceColor, 22, 48, half + 0.001f, half + 0.002f, 0.9f * radius, 0.9f * radius);

    // The odometer returns here and so gets neither scale nor mount.
    if (partKind == kindValue(PartKind::Odometer)) {
        addOdometerWindows(builder);
        return;
    }
    // With 37 ticks over 0 to 180, one speedometer tick stands for 5.
    addScaleTicks(builder, speedometer ? 37 : 9, radius, markingZ);
    if (speedometer) {
        addSpeedNumbers(builder, markingZ);
    }
    if (partKind == kindValue(PartKind::FuelGauge)) {
        addFuelLetters(builder, markingZ);
    }
    if (const char* glyph = gaugeGlyph(partKind)) {
        // Zero goes low on the left and the top value low on the right, near the two ends of the
        // tick sweep.
        addGaugeNumber(builder, 0, markingColor, -0.04f, -0.032f, markingZ, 0.012f);
        addGaugeNumber(builder, scaleTop(partKind), markingColor, 0.035f, -0.032f, markingZ, 0.012f);
        addGlyph(builder, glyph, markingZ);
    }
    if (speedometer) {
        addSpeedUnit(builder, markingZ);
    }
    addMountAndStuds(builder, radius, depth);
}

}  // namespace korvale
