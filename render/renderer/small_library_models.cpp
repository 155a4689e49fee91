/*
 * Assembles small models in code from boxes, tubes, quads, ellipsoids, leaves and prisms. Each
 * builder starts an empty MeshBuilder, appends pieces through the thin helpers at the top or
 * directly, and returns it by value, so the builders share no state and can run in any order. Two
 * go over their vertices afterwards: the seat is modelled at a fixed size and then stretched to
 * the part's size, and the cable is modelled in another frame and then moved into the panel's.
 * Pieces are not welded together; many are sunk slightly into a neighbour or stand just proud of
 * it, so moving one means checking those around it.
 */
#include "render/renderer/small_library_models.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "gfx/math.h"
#include "render/renderer/landmark_geometry.h"
#include "sim/construction/gardens.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"

namespace korvale {

namespace {

constexpr float pi = 3.1415927f;

Vector3 plus(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 times(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }

void box(MeshBuilder& b, uint32_t color, int kind, Vector3 centre, Vector3 size)
{
    b.addBox(color, kind, centre, size, MatrixIdentity());
}

// Takes no rotation, as it passes the identity matrix; a tilted piece such as the seat back has to
// call addBevelledBox itself.
void bevelled(MeshBuilder& b, uint32_t color, int kind, Vector3 centre, Vector3 size, float bevel)
{
    b.addBevelledBox(color, kind, centre, size, bevel, MatrixIdentity());
}

// An endRadius left out reaches addTube as -1, unlike openTube, which passes its one radius for
// both ends.
void tube(MeshBuilder& b, uint32_t color, int kind, int sides, Vector3 from, Vector3 to, float radius,
          float endRadius = -1.0f)
{
    b.addTube(color, kind, sides, true, true, from, to, radius, endRadius);
}

void openTube(MeshBuilder& b, uint32_t color, int kind, int sides, Vector3 from, Vector3 to, float radius)
{
    b.addTube(color, kind, sides, false, false, from, to, radius, radius);
}

// A washer under a slightly tapered six-sided bolt head, both along one axis.
void addBolt(MeshBuilder& b, uint32_t color, Vector3 base, Vector3 axis, float washerFrom, float washerTo,
             float headTo, float washerRadius, float headRadius, float headEndRadius)
{
    // washerFrom, washerTo and headTo are distances from base along axis, so axis must have unit
    // length for them to be metres. The head starts at washerTo, where the washer ends, which
    // leaves no gap between the two. On the control panel the washer runs from z 0.019 to 0.0202
    // and the head on to 0.025.
    tube(b, color, 21, 12, plus(base, times(axis, washerFrom)), plus(base, times(axis, washerTo)), washerRadius);
    tube(b, color, 21, 6, plus(base, times(axis, washerTo)), plus(base, times(axis, headTo)), headRadius,
         headEndRadius);
}

}  // namespace

MeshBuilder buildCompactSeatShape()
{
    MeshBuilder b;
    const uint32_t cushion = packColor(27, 29, 28);
    for (const float s : {-1.0f, 1.0f}) {
        bevelled(b, packColor(69, 74, 68), 21, {s * 0.17f, -0.265f, -0.02f}, {0.025f, 0.035f, 0.49f}, 0.006f);
    }
    bevelled(b, cushion, 23, {0, -0.105f, -0.035f}, {0.45f, 0.1f, 0.47f}, 0.045f);
    const Vector3 backCentre{0, 0.095f, 0.205f};
    b.addBevelledBox(cushion, 23, backCentre, {0.445f, 0.38f, 0.1f}, 0.045f, MatrixRotateX(0.12f));
    // The back's own up and forward directions after its 0.12 radian tilt: 0.992809 is cos 0.12
    // and 0.119712 is sin 0.12. They are written out as numbers, so a change of the angle in the
    // line before needs new values here, or the stitching leaves the back's surface.
    const Vector3 up{0, 0.992809f, 0.119712f};
    const Vector3 front{0, 0.119712f, -0.992809f};

    const uint32_t thread = packColor(213, 211, 190);
    const std::vector<Vector2> seat = roundedRectOutline(0.42f, 0.43f, 0.045f);
    // Joins each outline point to the one before it and adds no segment from the last back to the
    // first, so the stitching closes only if the outline ends on its starting point.
    for (std::size_t i = 1; i < seat.size(); ++i) {
        // The cushion's top lies at -0.105 + 0.05 = -0.055, so thread of radius 0.0023 centred at
        // -0.052 runs just clear of it. The -0.035 shift brings the outline, laid out around zero,
        // to the cushion's centre in z.
        openTube(b, thread, 23, 5, {seat[i - 1].x, -0.052f, seat[i - 1].y - 0.035f},
                 {seat[i].x, -0.052f, seat[i].y - 0.035f}, 0.0023f);
    }
    const std::vector<Vector2> back = roundedRectOutline(0.405f, 0.34f, 0.04f);
    // Maps a point of the back's flat outline into the model: u across, v up the tilted back, out
    // towards the sitter from the middle of its thickness. The back is 0.1 thick, so its front
    // face is at out 0.05, and the 0.053 and 0.052 used below put stitches just in front of it.
    auto onBack = [&](float u, float v, float out) {
        return plus(plus(plus(backCentre, Vector3{u, 0, 0}), times(up, v)), times(front, out));
    };
    for (std::size_t i = 1; i < back.size(); ++i) {
        openTube(b, thread, 23, 5, onBack(back[i - 1].x, back[i - 1].y, 0.053f),
                 onBack(back[i].x, back[i].y, 0.053f), 0.0023f);
    }
    const uint32_t seam = packColor(49, 50, 46);
    // Five seams, at x -0.134, -0.067, 0, 0.067 and 0.134. Cushion and back use the same x, so
    // their seams line up.
    for (int k = -2; k <= 2; ++k) {
        const float x = 0.067f * static_cast<float>(k);
        openTube(b, seam, 23, 4, {x, -0.053f, -0.19f}, {x, -0.053f, 0.12f}, 0.0016f);
        openTube(b, seam, 23, 4, onBack(x, -0.13f, 0.052f), onBack(x, 0.13f, 0.052f), 0.0016f);
    }
    return b;
}

void stretchMesh(MeshBuilder& mesh, Vector3 scale)
{
    for (MeshVertex& v : mesh.vertices) {
        v.position = {v.position.x * scale.x, v.position.y * scale.y, v.position.z * scale.z};
        // Under an uneven scale a normal multiplied like a position would no longer be square to
        // its surface; dividing keeps it so. With scale {1, 2, 1} the normal (0.707, 0.707, 0)
        // becomes (0.707, 0.354, 0), then (0.894, 0.447, 0) at unit length.
        const Vector3 n{v.normal.x / scale.x, v.normal.y / scale.y, v.normal.z / scale.z};
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length > 0.0f) {
            v.normal = {n.x / length, n.y / length, n.z / length};
        }
    }
}

MeshBuilder buildCompactSeatMesh()
{
    MeshBuilder b = buildCompactSeatShape();
    Part seat;
    seat.kind = kindValue(PartKind::DriverSeat);
    const Vec3 size = partSize(seat);
    // The factors are real size over modelled size on each axis, so a changed part size carries
    // over without touching the shape. compactSeatModelSize has to be kept in step with the
    // shape's dimensions, since nothing here measures the mesh.
    stretchMesh(b, {static_cast<float>(size.x) / compactSeatModelSize.x,
                    static_cast<float>(size.y) / compactSeatModelSize.y,
                    static_cast<float>(size.z) / compactSeatModelSize.z});
    return b;
}

MeshBuilder buildShotgunShellMesh()
{
    MeshBuilder b;
    tube(b, packColor(153, 46, 31), 5, 12, {0, -0.031f, 0}, {0, 0.026f, 0}, 0.0118f);
    // The two brass tubes are wider than the red body, 0.0128 and 0.014 against 0.0118, so they
    // enclose it where they overlap instead of sharing its surface.
    tube(b, packColor(175, 144, 66), 3, 12, {0, -0.032f, 0}, {0, -0.02f, 0}, 0.0128f);
    tube(b, packColor(194, 164, 91), 3, 12, {0, -0.034f, 0}, {0, -0.031f, 0}, 0.014f);
    // Six thin spokes 60 degrees apart mark the closed end. They lie at y 0.027, and with radius
    // 0.00065 they stay above the body's end at 0.026.
    for (int k = 0; k < 6; ++k) {
        const float a = static_cast<float>(k) * pi / 3.0f;
        tube(b, packColor(84, 36, 25), 4, 3, {0, 0.027f, 0}, {0.009f * std::cos(a), 0.027f, 0.009f * std::sin(a)},
             0.00065f);
    }
    return b;
}

MeshBuilder buildDummyHitMarkMesh()
{
    MeshBuilder b;
    b.addEllipsoid(packColor(57, 43, 28), 4, 6, 4, {0, 0, 0}, {0.012f, 0.012f, 0.012f});
    return b;
}

MeshBuilder buildGaugeNeedleMesh()
{
    MeshBuilder b;
    // The origin is the pivot: the pointer tapers from 0.036 wide at y -0.1 to 0.016 at y 0.72,
    // and the hub is centred on the z axis, so a turn about z swings it in place.
    b.addQuad(packColor(244, 108, 54), 28, {-0.018f, -0.1f, 0}, {0.018f, -0.1f, 0}, {0.008f, 0.72f, 0},
              {-0.008f, 0.72f, 0});
    tube(b, packColor(246, 228, 182), 28, 16, {0, 0, -0.006f}, {0, 0, 0.006f}, 0.065f);
    return b;
}

MeshBuilder buildTomatoMesh()
{
    MeshBuilder b;
    b.addEllipsoid(packColor(255, 255, 255), 6, 14, 8, {0, 0, 0}, {0.048f, 0.044f, 0.048f});
    return b;
}

MeshBuilder buildTomatoPlantMesh()
{
    MeshBuilder b;
    const uint32_t green = packColor(83, 117, 44);
    // Each stem piece starts where the last one ended, which keeps the wavy stem unbroken from the
    // origin to y 1.166. The radius passed falls from 0.0122 for the first piece to 0.0042 for the
    // last.
    Vector3 previous{0, 0, 0};
    for (int k = 1; k <= 11; ++k) {
        const float fk = static_cast<float>(k);
        const Vector3 next{0.023f * std::sin(0.63f * fk), 0.106f * fk, 0.022f * std::cos(0.71f * fk)};
        tube(b, green, 6, 8, previous, next, 0.013f - 0.0008f * fk);
        previous = next;
    }
    for (int i = 0; i < 8; ++i) {
        const float fi = static_cast<float>(i);
        // About 137.5 degrees, the golden angle, between successive branches, so none of the eight
        // stands directly over another.
        const float a = 2.39996f * fi;
        const float h = 0.15f + 0.125f * fi;
        const float length = 0.3f - 0.012f * fi;
        const Vector3 root{0, h, 0};
        const Vector3 end{length * std::cos(a), h + 0.1f, length * std::sin(a)};
        tube(b, green, 6, 7, root, end, 0.0055f, 0.0022f);
        // Leaves spread sideways from the branch, horizontally across it.
        const Vector3 along{end.x - root.x, end.y - root.y, end.z - root.z};
        // Never zero, since each branch ends 0.1 above its root, so the division below always has
        // a valid length.
        const float reach = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
        const Vector3 direction = times(along, 1.0f / reach);
        const Vector3 side{-std::sin(a), 0, std::cos(a)};
        // Counts the leaves along this branch so that addLeaf's first argument cycles through 0,
        // 1, 2. Adding i shifts the cycle: branch 0 begins 0, 1, 2 and branch 1 begins 1, 2, 0.
        int position = 0;
        for (int k = 1; k <= 3; ++k) {
            const float fk = static_cast<float>(k);
            // Leaf pairs sit at a quarter, half and three quarters of the branch, raised 0.018
            // above it. Further out they get smaller: the reach goes 0.132, 0.114, 0.096 and the
            // width 0.054, 0.048, 0.042.
            const Vector3 base = plus(plus(root, times(along, fk / 4.0f)), Vector3{0, 0.018f, 0});
            const float out = 0.15f - 0.018f * fk;
            const float width = 0.06f - 0.006f * fk;
            for (const float s : {-1.0f, 1.0f}) {
                b.addLeaf((i + position) % 3, base, plus(base, times(side, s * out)), width / 2.0f);
                ++position;
            }
        }
        // The seventh leaf points along the branch from three quarters of its length. On the first
        // branch, 0.316 long, the remaining quarter is 0.079, so this 0.12 leaf extends about 0.04
        // past the tip.
        const Vector3 last = plus(root, times(along, 0.75f));
        b.addLeaf((i + position) % 3, last, plus(last, times(direction, 0.12f)), 0.055f / 2.0f);
    }
    for (int t = 0; t < 6; ++t) {
        // The stalks follow the simulation's slot offsets, so they move with the slots. Each
        // slopes from the stem's axis to a point 0.155 below the slot's height, then drops
        // straight to 0.19 below it; fruit has to be placed from the same offsets to meet its
        // stalk.
        const Vec3 o = tomatoSlotOffset(t);
        const float x = static_cast<float>(o.x);
        const float y = static_cast<float>(o.y);
        const float z = static_cast<float>(o.z);
        tube(b, green, 6, 6, {0, y - 0.095f, 0}, {x, y - 0.155f, z}, 0.0034f);
        tube(b, green, 6, 5, {x, y - 0.155f, z}, {x, y - 0.19f, z}, 0.0028f);
    }
    tube(b, packColor(146, 119, 72), 2, 6, {0.035f, -0.03f, 0.025f}, {0.035f, 1.24f, 0.025f}, 0.008f);
    // Each tie runs diagonally past the stem's axis and through the stake at x 0.035, z 0.025, so
    // moving the stake means moving the ties as well.
    for (const float y : {0.36f, 0.76f}) {
        tube(b, packColor(174, 154, 113), 5, 6, {-0.015f, y, -0.018f}, {0.05f, y, 0.04f}, 0.004f);
    }
    return b;
}

MeshBuilder buildControlPanelMesh()
{
    MeshBuilder b;
    const uint32_t plate = packColor(36, 41, 37);
    const uint32_t steel = packColor(133, 135, 119);
    bevelled(b, plate, 21, {0, 0, 0}, {0.29f, 0.13f, 0.035f}, 0.015f);
    for (const float x : {-0.125f, 0.125f}) {
        for (const float y : {-0.045f, 0.045f}) {
            addBolt(b, steel, {x, y, 0}, {0, 0, 1}, 0.019f, 0.0202f, 0.025f, 0.00945f, 0.007f, 0.00658f);
        }
    }
    for (const float x : {-0.085f, 0.0f, 0.085f}) {
        // The plate's front face is at 0.035 / 2 = 0.0175, so a collar starting at 0.017 is sunk
        // slightly into it and shows no gap. The darker disc then starts exactly where the collar
        // ends.
        tube(b, steel, 21, 20, {x, 0, 0.017f}, {x, 0, 0.027f}, 0.025f);
        tube(b, plate, 22, 16, {x, 0, 0.027f}, {x, 0, 0.032f}, 0.02f);
    }
    // Reaches z 0.035, a millimetre beyond the disc's front at 0.032 plus its own half depth of
    // 0.001 and more, so it stays visible.
    box(b, packColor(9, 10, 8), 22, {-0.085f, 0, 0.034f}, {0.003f, 0.024f, 0.002f});
    tube(b, packColor(154, 64, 44), 22, 16, {0.085f, 0, 0.03f}, {0.085f, 0, 0.042f}, 0.016f);
    const uint32_t label = packColor(230, 218, 177);
    for (const float x : {-0.007f, 0.0f, 0.007f}) {
        box(b, label, 28, {x, -0.043f, 0.021f}, {0.002f, 0.01f, 0.001f});
    }
    box(b, label, 28, {0.085f, -0.043f, 0.021f}, {0.017f, 0.006f, 0.001f});
    return b;
}

MeshBuilder buildControlKeyMesh()
{
    MeshBuilder b;
    const uint32_t brass = packColor(178, 176, 151);
    box(b, brass, 21, {0, 0.012f, 0}, {0.009f, 0.045f, 0.005f});
    for (const float y : {0.014f, 0.023f, 0.031f}) {
        // The teeth span x 0.003 to 0.011 and the shaft ends at 0.0045, so each tooth is rooted in
        // the shaft.
        box(b, brass, 21, {0.007f, y, 0}, {0.008f, 0.004f, 0.005f});
    }
    bevelled(b, packColor(45, 48, 41), 22, {0, -0.02f, 0}, {0.029f, 0.025f, 0.01f}, 0.006f);
    return b;
}

MeshBuilder buildControlKnobMesh()
{
    MeshBuilder b;
    tube(b, packColor(188, 179, 140), 21, 12, {0, 0, 0}, {0, 0, 0.019f}, 0.012f);
    // The grip starts at z 0.017, inside the shaft that ends at 0.019. Being much taller than it
    // is wide, it makes the knob's turn about z visible.
    box(b, packColor(54, 68, 48), 22, {0, 0, 0.023f}, {0.01f, 0.028f, 0.012f});
    return b;
}

MeshBuilder buildControlCableMesh()
{
    MeshBuilder b;
    const uint32_t sheath = packColor(76, 82, 73);
    bevelled(b, sheath, 21, {-0.25f, -0.394f, -0.280467f}, {0.13f, 0.025f, 0.13f}, 0.006f);
    // The sweep starts at y -0.382, just inside the foot plate whose top is at -0.3815, so the
    // cable's lower end is hidden. The last point is the end that meets the panel.
    b.addSweptTube({{-0.25f, -0.382f, -0.280467f},
                    {-0.36f, -0.34f, -0.280467f},
                    {-0.36f, 0.31f, -0.55f},
                    {-0.29f, 0.44f, -0.57f}},
                   sheath, 21, 8, 0.014f);
    for (const float z : {-0.315f, -0.245f}) {
        // The base is at y 0, so the negative distances are simply y coordinates: the washer
        // starts at -0.378 and the head ends above it at -0.371.
        addBolt(b, packColor(135, 136, 119), {-0.25f, 0, z}, {0, 1, 0}, -0.378f, -0.3766f, -0.371f, 0.0108f, 0.008f,
                0.00752f);
    }
    // Into the panel's frame: the cable end meets the panel's back at its origin.
    for (MeshVertex& v : b.vertices) {
        // Moves the point (-0.29, 0.44, -0.55) to the origin. This has to come before the turn,
        // which is about the origin.
        const Vector3 p{v.position.x + 0.29f, v.position.y - 0.44f, v.position.z + 0.55f};
        // A turn of 0.3 radians about x, with 0.955337 and 0.29552 its cosine and sine. The
        // cable's last point (-0.29, 0.44, -0.57) moves to (0, 0, -0.02) and turns to about (0,
        // 0.006, -0.019), next to the panel's back face at z -0.0175.
        v.position = {p.x, 0.955337f * p.y - 0.29552f * p.z, 0.29552f * p.y + 0.955337f * p.z};
        const Vector3 n = v.normal;
        // Normals are directions, so they get the same turn but not the shift.
        v.normal = {n.x, 0.955337f * n.y - 0.29552f * n.z, 0.29552f * n.y + 0.955337f * n.z};
    }
    return b;
}

MeshBuilder buildParkingLeverBaseMesh()
{
    MeshBuilder b;
    const uint32_t steel = packColor(150, 148, 127);
    bevelled(b, packColor(80, 85, 74), 21, {0.04f, -0.022f, 0.035f}, {0.13f, 0.025f, 0.19f}, 0.006f);
    for (const float z : {-0.025f, 0.095f}) {
        addBolt(b, steel, {0.075f, 0, z}, {0, 1, 0}, -0.005f, -0.0036f, 0.002f, 0.01215f, 0.009f, 0.00846f);
    }
    for (const float s : {-1.0f, 1.0f}) {
        // The two cheeks leave a gap from x -0.016 to 0.016, which the arm's 0.012 radius fits
        // into. A thicker arm or cheek would make them cut into each other.
        bevelled(b, packColor(27, 31, 27), 21, {s * 0.022f, 0.012f, 0}, {0.012f, 0.07f, 0.1f}, 0.007f);
    }
    // The pivot pin lies on the x axis through the origin, where the arm mesh also starts, so
    // turning the arm about x keeps it on the pin. It stands 0.004 out of each cheek.
    tube(b, steel, 21, 12, {-0.032f, 0, 0}, {0.032f, 0, 0}, 0.016f);
    // Four flat strokes form a P seen from above, its top towards -z: one long upright, two
    // crossbars and a short piece closing the bowl.
    const uint32_t letter = packColor(225, 208, 146);
    box(b, letter, 28, {0.079f, -0.006f, 0.055f}, {0.004f, 0.003f, 0.04f});
    box(b, letter, 28, {0.092f, -0.006f, 0.038f}, {0.027f, 0.003f, 0.004f});
    box(b, letter, 28, {0.092f, -0.006f, 0.054f}, {0.027f, 0.003f, 0.004f});
    box(b, letter, 28, {0.104f, -0.006f, 0.046f}, {0.004f, 0.003f, 0.016f});
    return b;
}

MeshBuilder buildParkingLeverArmMesh()
{
    MeshBuilder b;
    tube(b, packColor(129, 131, 113), 21, 10, {0, 0, 0}, {0, 0.045f, -0.26f}, 0.012f);
    bevelled(b, packColor(44, 48, 40), 22, {0, 0.045f, -0.26f}, {0.049f, 0.043f, 0.12f}, 0.014f);
    for (const float z : {-0.295f, -0.275f, -0.255f, -0.235f}) {
        // The grip's top is at 0.045 + 0.0215 = 0.0665, so these ridges are partly sunk and rise
        // 0.002 above it.
        box(b, packColor(63, 65, 53), 22, {0, 0.067f, z}, {0.036f, 0.003f, 0.004f});
    }
    // Starts a millimetre inside the grip, whose end is at z -0.32, and sticks out 0.005.
    tube(b, packColor(216, 179, 90), 21, 12, {0, 0.045f, -0.319f}, {0, 0.045f, -0.325f}, 0.012f);
    return b;
}

MeshBuilder buildStoneMesh()
{
    MeshBuilder b;
    uint32_t state = 94571u;
    b.addRock(state, {0, 0, 0}, {0.11f, 0.085f, 0.09f});
    return b;
}

MeshBuilder buildChestHardwareMesh()
{
    MeshBuilder b;
    const uint32_t brass = packColor(157, 147, 118);
    addOctagonPrism(b, packColor(71, 73, 64), 3, 0, 0, 0.13f, 0.125f, 0.16f, 0.095f, 0.0f, 0.06f);
    for (const float s : {-1.0f, 1.0f}) {
        box(b, brass, 3, {0.1f * s, 0.083f, 0}, {0.09f, 0.017f, 0.18f});
        tube(b, brass, 3, 10, {0.1f * s - 0.047f, 0.1f, 0}, {0.1f * s + 0.047f, 0.1f, 0}, 0.023f);
        for (const float z : {-0.06f, 0.06f}) {
            // The brass plate's top is at 0.083 + 0.0085 = 0.0915, so the studs start inside it
            // and stand 0.0055 proud.
            tube(b, packColor(55, 57, 51), 3, 8, {0.1f * s, 0.09f, z}, {0.1f * s, 0.097f, z}, 0.013f);
        }
    }
    box(b, brass, 3, {0, 0.085f, 0.02f}, {0.036f, 0.035f, 0.15f});
    return b;
}

MeshBuilder buildDryWoodMesh()
{
    MeshBuilder b;
    struct Log {
        float x, y0, y1;
        uint32_t color;
    };
    // The middle log rests on the outer two: at the thick end the centres are 0.14 apart sideways
    // and 0.1 in height, about 0.172, just under two radii of 0.088, so the logs touch with a
    // slight overlap.
    const Log logs[3] = {{-0.14f, 0.09f, 0.1f, packColor(99, 76, 46)},
                         {0.0f, 0.19f, 0.2f, packColor(112, 85, 52)},
                         {0.14f, 0.09f, 0.1f, packColor(125, 94, 58)}};
    for (const Log& log : logs) {
        tube(b, log.color, 2, 9, {log.x, log.y0, -0.34f}, {log.x, log.y1, 0.34f}, 0.088f, 0.064f);
    }
    return b;
}

MeshBuilder buildCampRadioMesh()
{
    MeshBuilder b;
    const uint32_t dark = packColor(34, 39, 32);
    const uint32_t light = packColor(112, 117, 98);
    addOctagonPrism(b, packColor(91, 102, 71), 3, 0, 0, 0.235f, 0.135f, 0.275f, 0.095f, 0.01f, 0.37f);
    box(b, dark, 4, {-0.115f, 0.23f, 0.143f}, {0.25f, 0.21f, 0.015f});
    for (int k = 0; k < 8; ++k) {
        // Eight bars from x -0.22 to -0.017, all within the dark panel. They start at z 0.1485,
        // behind the panel's front at 0.1505, so they are rooted in it.
        box(b, light, 3, {-0.22f + 0.029f * static_cast<float>(k), 0.23f, 0.156f}, {0.009f, 0.18f, 0.015f});
    }
    box(b, packColor(62, 143, 81), 9, {0.135f, 0.26f, 0.144f}, {0.16f, 0.09f, 0.015f});
    for (const float x : {0.085f, 0.18f}) {
        tube(b, dark, 4, 12, {x, 0.11f, 0.145f}, {x, 0.11f, 0.177f}, 0.033f);
    }
    tube(b, light, 3, 8, {-0.2f, 0.37f, -0.07f}, {-0.26f, 1.32f, -0.13f}, 0.012f, 0.004f);
    for (const float x : {-0.15f, 0.15f}) {
        tube(b, dark, 4, 8, {x, 0.37f, 0}, {x, 0.44f, 0}, 0.016f);
    }
    // The handle's bar runs at y 0.44, where the two posts end.
    tube(b, dark, 4, 10, {-0.15f, 0.44f, 0}, {0.15f, 0.44f, 0}, 0.02f);
    return b;
}

MeshBuilder buildTreeCutFaceMesh()
{
    MeshBuilder b;
    for (int i = 0; i < 9; ++i) {
        // The chips spiral outwards, from 0.24 to 0.536 from the centre, turning about 137.5
        // degrees each time, which scatters them round the trunk without a random generator.
        const float d = 0.24f + 0.037f * static_cast<float>(i);
        const float angle = 2.4f * static_cast<float>(i);
        addOctagonPrism(b, packColor(171, 136, 84), 2, d * std::cos(angle), d * std::sin(angle), 0.052f, 0.0205f,
                        0.06f, 0.0125f, 0.007f, 0.045f);
    }
    addOctagonPrism(b, packColor(175, 138, 84), 2, 0.13f, 0.07f, 0.0075f, 0.09f, 0.0225f, 0.075f, 0.66f, 0.82f);
    return b;
}

MeshBuilder buildFlaggedItemMesh()
{
    MeshBuilder b;
    auto at = [](int i, int j) {
        // theta runs round the ring in 28 steps and phi round its cross-section in 10, both full
        // circles, so index 28 or 10 falls back on index 0 and the surface closes without
        // wrapping. The fmax cuts the ring off flat at y -0.29; uncut it would reach -0.47.
        const float theta = static_cast<float>(i) * pi / 14.0f;
        const float phi = static_cast<float>(j) * pi / 5.0f;
        const float rho = 0.34f + 0.13f * std::cos(phi);
        return Vector3{0.17f * std::sin(phi), std::fmax(rho * std::cos(theta), -0.29f), rho * std::sin(theta)};
    };
    const uint32_t ring = packColor(34, 31, 27);
    for (int i = 0; i < 28; ++i) {
        for (int j = 0; j < 10; ++j) {
            // The coil is open over this stretch.
            if (i >= 7 && i <= 9 && j <= 5) {
                // Leaves out three steps of i by six of j, 18 of the 280 quads, which gives the
                // ring's 262.
                continue;
            }
            b.addQuad(ring, 4, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
    for (int k = 0; k < 7; ++k) {
        const float fk = static_cast<float>(k);
        // The wires start at z 0.39 on the side where the ring is open and drop 0.09. Their ends
        // alternate between z 0.49 and 0.525, so they look frayed instead of cut in a line.
        tube(b, packColor(95, 84, 65), 5, 4, {-0.15f + 0.047f * fk, -0.04f, 0.39f},
             {-0.12f + 0.046f * fk, -0.13f, k % 2 == 0 ? 0.49f : 0.525f}, 0.004f);
    }
    return b;
}

}  // namespace korvale
