#pragma once
// The lighting and atmosphere values that hold for a whole frame: sun or moon, fog,
// the camp fire, the 32 nearest lamps, the powered headlight pairs, the sky and its
// clouds. The gathering is plain computation over the World (tested without a
// window); the Renderer::Impl methods that send it live in frame_lighting.cpp.

#include <array>
#include <cstdint>
#include <vector>

#include "gfx/types.h"
#include "render/renderer/shader_interface.h"
#include "world/vec.h"

namespace korvale {

struct AvatarModel;
struct ItemRecord;
struct LightSource;
struct SkyLight;
struct World;

constexpr int maxHeadlightProjections = 8;

// One point light sent to the world shader; positions in render space.
struct LampSlot {
    const LightSource* source = nullptr;  // into the frame's light list; null for vehicle lamps
    Vector3 position{0.0f, 0.0f, 0.0f};
    float distanceSq = 0.0f;   // square metres from the camera
    float power = 0.0f;        // intensity x kind factor x distance fade
    float range = 0.0f;        // metres
    float directional = 0.0f;  // 1 shines into the hemisphere along its direction, 0 all round
    Vector3 colour{1.0f, 1.0f, 1.0f};
    Vector3 direction{0.0f, 0.0f, 0.0f};  // vehicle lamps only; others take the source's axis
};

// The nearest lamps, nearest first; count 0..maxLampSlots.
struct LampSlots {
    std::array<LampSlot, maxLampSlots> slots{};
    int32_t count = 0;
};

// One powered headlight pair; positions in render space.
struct HeadlightProjection {
    Vector3 left{0.0f, 0.0f, 0.0f};
    Vector3 right{0.0f, 0.0f, 0.0f};
    Vector3 direction{0.0f, 0.0f, -1.0f};  // unit beam direction
    Vector3 up{0.0f, 1.0f, 0.0f};          // unit
    float power = 0.0f;                    // 0..1
    float priority = 0.0f;  // -2 the build the player sits in, -1 the jeep the player sits in, else distance squared
};

// Where the world shader's short-reaching lights can change a fragment, as the frame
// sent them; positions in render space.
struct LocalLightReach {
    Vector3 firePosition{0.0f, 0.0f, 0.0f};
    float firePower = 0.0f;
    std::array<Vector4, maxCharacterContacts> contacts{};  // (position, radius)
    int32_t contactCount = 0;
    std::array<Vector4, maxLampSlots> lamps{};  // (position, range)
    int32_t lampCount = 0;
    bool sunShadowRead = false;  // the main pass samples the sun (or moon) shadow map
    Matrix sunViewProj{};        // the map's light camera, render space to clip space
};
// The world shader's variant bits for a draw whose fragments all lie in box: the camp
// fire, the lamps and the contact shading are compiled out where none of them reaches
// (the fire ends at 14 m, a lamp at its range, a contact at 1.6 radii), and the sun's
// shadow map where the shader would not sample it (every point, moved 4 cm along its
// normal, beyond one side of the map or past its far depth), with a margin for the
// rounding between this box and the shader's interpolated positions.
unsigned int worldPlaceVariant(const LocalLightReach& reach, const BoundingBox& box);

// Cloud drift and shape values of the sky shader.
struct CloudValues {
    Vector3 motion{0.0f, 0.0f, 0.0f};
    Vector2 evolution{0.0f, 0.0f};
    float coverage = 0.0f;
};

// The sky's view of the screen (screen coordinates, y down): the camera basis of the
// sky shader, the width over the height and the tangent of half the vertical field of
// view.
struct SkyView {
    Vector3 forward{0.0f, 0.0f, -1.0f};
    Vector3 right{1.0f, 0.0f, 0.0f};
    Vector3 up{0.0f, 1.0f, 0.0f};
    float aspect = 1.0f;
    float fieldOfView = 1.0f;
    int width = 0;
    int height = 0;
};
// The screen split at the horizon: "above" holds every pixel whose ray may point at or
// above it (with a few pixels to spare), "below" the rest, where every ray points below
// it. Each is a convex polygon, empty or of 3 to 5 corners; together they cover the
// screen once, sharing the corners of the cut.
struct SkyRegions {
    std::vector<Vector2> above;
    std::vector<Vector2> below;
};
SkyRegions skyRegions(const SkyView& view);
// The sky's view of a screen of width x height from the camera.
SkyView skyView(const Camera3D& camera, int width, int height);
// The sky variant for the screen above the horizon: the moon's disc compiled out while
// it lies outside the view or below the horizon, the stars while the day leaves none.
unsigned int skyAboveVariant(const SkyView& view, Vector3 moonDirection, float sunlight, float twilight);

// Fog and sky horizon colour for the sky light.
Vector3 frameFogColour(const SkyLight& sky);
// The direction the world shader lights with: the sun's above sunlight 0.02, else the moon's.
Vector3 worldLightDirection(const SkyLight& sky);
// Puts the slot in distance order: after every slot at most as far, dropped at index
// maxLampSlots, the farthest falling off a full list.
void insertLampSlot(LampSlots& lamps, const LampSlot& slot);
// The lit lights of the list (flickering by the World's elapsed clock) within 80 m of
// the camera (render space) and the tail and reverse lamps of the jeep and builds
// within 64 m, nearest first. Reads the render origin.
LampSlots gatherLampSlots(const World& world, const std::vector<LightSource>& lights, Vector3 camera);
// The powered headlight pairs, the player's own vehicle first, then nearest first; at
// most maxHeadlightProjections. Reads the render origin.
std::vector<HeadlightProjection> gatherHeadlightProjections(const World& world, Vector3 camera);
// Clouds for the seed, the elapsed clock (seconds) and the camera (world metres).
CloudValues cloudValues(uint32_t seed, double elapsedSeconds, const Vec3& camera);
// The camp fire's flicker at the World's elapsed clock; 0 without the start camp or a
// lit fire.
float campFirePower(const World& world);

// Appends the light of the lantern at the avatar's lamp anchor (model matrix relative
// to the render origin) when the anchor is valid and the lantern a usable camp lamp;
// otherwise the list is left alone.
void appendHeldLampLight(std::vector<LightSource>& lights, const ItemRecord& lantern, const AvatarModel& avatar,
                         const Matrix& model);

}  // namespace korvale
