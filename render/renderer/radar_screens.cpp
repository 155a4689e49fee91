/*
 * Draws the contents of the radar displays as one textured quad and many 3D lines.
 * drawRadarScreens picks the displays; drawRadarScreen finds the nearest beacon, then draws the
 * label, the rings, cross and sweep, and last the blip. A null screen stands for the jeep's
 * component throughout. The layout is written once in flat coordinates, because radarFacePoint
 * places every point, and labelTexture keeps finished labels so that unchanged text is not painted
 * again.
 */
#include "render/renderer/radar_screens.h"

// A display is drawn in face coordinates (u, v) metres and mapped onto the screen's
// model: for a part through the jeep radar model's box scaled to the part's size, so a
// resized screen carries a resized display; for the jeep straight in the jeep frame.
// A part whose reference box is flat in any axis would divide by zero and is skipped.

#include <algorithm>
#include <cmath>

#include "gfx/draw3d.h"
#include "gfx/image.h"
#include "gfx/math.h"
#include "gfx/rlgl.h"
#include "gfx/text.h"
#include "render/renderer/frame_transforms.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer_impl.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/radio_beacon.h"
#include "world/jeep_components.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr Color labelBackground{12, 35, 25, 255};
constexpr Color labelText{143, 239, 165, 255};
constexpr Color ringColour{38, 111, 63, 255};
constexpr Color sweepColour{69, 157, 87, 255};
constexpr Color beaconColour{127, 250, 146, 255};
constexpr uint32_t jeepRadarSlot = 10;
constexpr float beaconRange = 2500.0f;  // metres
constexpr float pi = 3.14159265358979f;

// The subtraction is done in doubles and only the small difference is narrowed. Narrowing first
// would lose detail far out: at 100,000 m neighbouring floats are about 8 mm apart.
Vector3 toRender(const Vec3& world)
{
    const Vec3 local = world - renderOrigin;
    return {static_cast<float>(local.x), static_cast<float>(local.y), static_cast<float>(local.z)};
}

bool hasVolume(const BoundingBox& box)
{
    return box.max.x - box.min.x > 0.0f && box.max.y - box.min.y > 0.0f && box.max.z - box.min.z > 0.0f;
}

// Height is ignored, so a beacon straight overhead reads as 0 m.
double horizontalDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

std::string radarLabelText(int channel, double distance)
{
    std::string text = "CH: " + std::to_string(channel) + ", ";
    if (distance < 0.0) {
        return text + "--";
    }
    return text + std::to_string(static_cast<long long>(std::floor(distance))) + " m";
}

Vector3 radarFacePoint(const World& world, const Part* screen, const BoundingBox& box, float u, float v)
{
    // Shifts from the rings' centre to the model's own origin; 0.095 below is the matching depth
    // along z.
    const float uu = u - 0.025f;
    const float vv = v - 0.004f;
    if (screen == nullptr) {
        const Vec3 local = jeepComponentOffset(jeepRadarSlot) + Vec3{uu, vv, 0.095};
        return toRender(world.jeepPointToWorld(local));
    }
    const Vector3 c{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f};
    const Vector3 s{box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
    const Vec3 size = partSize(*screen);
    // Takes the point relative to the box centre and scales it by part size over box extent. With
    // a box 0.3 wide centred on 0 and a part 0.6 wide, u = 0.075 becomes uu = 0.05 and lands at x
    // = 0.1.
    const Vector3 local{(uu - c.x) * static_cast<float>(size.x) / s.x, (vv - c.y) * static_cast<float>(size.y) / s.y,
                        (0.095f - c.z) * static_cast<float>(size.z) / s.z};
    return Vector3Transform(local, partRenderTransform(world, *screen));
}

Texture2D Renderer::Impl::labelTexture(const std::string& text)
{
    // The whole text is the key, so a new channel or another whole metre needs a new texture. A
    // hit does not move the entry, and a label still in use can be the next to go.
    for (const LabelTexture& label : labelTextures) {
        if (label.text == text) {
            return label.texture;
        }
    }
    if (labelTextures.size() >= maxLabelTextures) {
        // The oldest may still be queued in the batch: draw it before it goes.
        rlDrawRenderBatchActive();
        // Erasing the entry alone would lose the id and leave the texture allocated.
        UnloadTexture(labelTextures.front().texture);
        labelTextures.erase(labelTextures.begin());
    }
    Image image = GenImageColor(256, 32, labelBackground);
    ImageDrawText(&image, text.c_str(), 5, 4, 24, labelText);
    const Texture2D texture = LoadTextureFromImage(image);
    UnloadImage(image);
    SetTextureFilter(texture, TEXTURE_FILTER_BILINEAR);
    labelTextures.push_back(LabelTexture{text, texture});
    return texture;
}

void Renderer::Impl::drawRadarScreens(const World& world)
{
    if (world.jeepPresent && world.hasJeepComponent(jeepRadarSlot)) {
        drawRadarScreen(world, nullptr);
    }
    for (const Part& part : world.parts) {
        if (part.kind == kindValue(PartKind::RadarScreen)) {
            drawRadarScreen(world, &part);
        }
    }
}

void Renderer::Impl::drawRadarScreen(const World& world, const Part* screen)
{
    const Vec3 p = screen != nullptr ? world.partWorldPosition(*screen)
                                     : world.jeepPointToWorld(jeepComponentOffset(jeepRadarSlot));
    // Written as a negated less-than so that a NaN distance is skipped too.
    if (!(Vector3Distance(toRender(p), cameraPosition) < radarDisplayReach)) {
        return;
    }
    const BoundingBox box = modelBoundsOf(&jeepComponentModels[jeepRadarSlot].model);
    // The jeep's own display never divides by the box, so only parts need this test.
    if (screen != nullptr && !hasVolume(box)) {
        return;
    }
    const auto face = [&](float u, float v) { return radarFacePoint(world, screen, box, u, v); };

    const RadioBeacon* beacon = world.nearestBeaconForScreen(screen, beaconRange);
    const Vec3 beaconPosition = beacon != nullptr ? world.radioBeaconPosition(*beacon) : Vec3{};
    // The -1 makes the label show dashes; 0 is a real reading.
    const double distance = beacon != nullptr ? horizontalDistance(beaconPosition, p) : -1.0;

    const Texture2D label = labelTexture(radarLabelText(world.radarChannel(screen), distance));
    rlSetTexture(label.id);
    rlBegin(RL_QUADS);
    rlColor4ub(255, 255, 255, 255);
    // Corners run counter-clockwise from the top left as seen from the front. Texture t is 0 at
    // the top because image rows run downwards.
    const struct {
        float u, v, s, t;
    } corners[4] = {{-0.127f, 0.108f, 0.0f, 0.0f},
                    {-0.127f, 0.080f, 0.0f, 1.0f},
                    {0.127f, 0.080f, 1.0f, 1.0f},
                    {0.127f, 0.108f, 1.0f, 0.0f}};
    for (const auto& corner : corners) {
        const Vector3 point = face(corner.u, corner.v);
        rlTexCoord2f(corner.s, corner.t);
        rlVertex3f(point.x, point.y, point.z);
    }
    rlEnd();
    rlSetTexture(0);

    for (const float radius : {0.039f, 0.078f}) {
        for (int k = 1; k <= 32; ++k) {
            const float a0 = static_cast<float>(k - 1) * pi / 16.0f;
            const float a1 = static_cast<float>(k) * pi / 16.0f;
            DrawLine3D(face(radius * std::cos(a0), radius * std::sin(a0)),
                       face(radius * std::cos(a1), radius * std::sin(a1)), ringColour);
        }
    }
    DrawLine3D(face(-0.09f, 0.0f), face(0.09f, 0.0f), ringColour);
    DrawLine3D(face(0.0f, -0.09f), face(0.0f, 0.09f), ringColour);
    // At 1.5 radians per second a full turn takes about 4.2 seconds.
    const float sweep = 1.5f * world.elapsedSeconds;
    DrawLine3D(face(0.0f, 0.0f), face(0.079f * std::cos(sweep), 0.079f * std::sin(sweep)), sweepColour);

    if (beacon == nullptr) {
        return;
    }
    double fx = 0.0;
    double fz = 0.0;
    // Finds how far the beacon lies along the display's own x and z axes, so the blip's direction
    // changes as the screen or jeep turns.
    if (screen != nullptr) {
        const Vec3 d = beaconPosition - p;
        fx = dot(d, world.partVectorToWorld(*screen, Vec3{1.0, 0.0, 0.0}));
        fz = dot(d, world.partVectorToWorld(*screen, Vec3{0.0, 0.0, 1.0}));
    } else {
        const Vec3 local = world.worldPointToJeep(beaconPosition);
        fx = local.x;
        fz = local.z;
    }
    const float d = static_cast<float>(distance);
    Vector2 blip{0.0f, 0.0f};
    // Within a centimetre there is no useful direction and the division would blow up, so the blip
    // stays at the centre.
    if (d > 0.01f) {
        // Distance maps to a radius from 0.025 up to 0.075 at full range, inside the outer ring at
        // 0.078; 1250 m gives 0.05.
        const float r = std::min(d / beaconRange, 1.0f) * 0.05f + 0.025f;
        // The minus sign puts a beacon towards the display's -z at the top: d = 1250 with fz =
        // -1250 gives (0, 0.05).
        blip = {r * static_cast<float>(fx) / d, -r * static_cast<float>(fz) / d};
    }
    DrawLine3D(face(0.0f, 0.0f), face(blip.x, blip.y), beaconColour);
    for (int k = 1; k <= 12; ++k) {
        const float a0 = static_cast<float>(k - 1) * pi / 6.0f;
        const float a1 = static_cast<float>(k) * pi / 6.0f;
        DrawLine3D(face(blip.x + 0.007f * std::cos(a0), blip.y + 0.007f * std::sin(a0)),
                   face(blip.x + 0.007f * std::cos(a1), blip.y + 0.007f * std::sin(a1)), beaconColour);
    }
}

}  // namespace korvale
