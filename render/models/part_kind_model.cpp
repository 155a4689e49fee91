// Dispatch order: the roadster's kinds, the tool and furniture table of 53..83,
// the bus and trailer parts, the lettered components, furniture, provisions, the
// jeep's components, and last the kinds drawn here from primitives and the
// catalogue appenders (fitted to size for 5..22, then split for the bearing).
//
// The list and the model take the same road kind by kind; only the hand tools
// differ in form, stretched on the uploaded model as the tool fitting does it,
// which gives the same vertices as stretching the list.
#include "render/models/part_kind_model.h"

#include <cmath>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/bench_cushion.h"
#include "render/models/bus_part_model.h"
#include "render/models/combat_models.h"
#include "render/models/eight_point_prism.h"
#include "render/models/fixture_models.h"
#include "render/models/furnishing_models.h"
#include "render/models/furniture_small_part_models.h"
#include "render/models/hand_tool_models.h"
#include "render/models/jeep_model.h"
#include "render/models/lettered_part_model.h"
#include "render/models/mechanical_part_models.h"
#include "render/models/plywood_log_models.h"
#include "render/models/prop_models.h"
#include "render/models/provision_models.h"
#include "render/models/roadster_part_model.h"
#include "render/models/sheet_metal_model.h"
#include "render/models/tool_fitting.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/hitch_geometry.h"
#include "world/finish.h"

namespace korvale {

using namespace detail;

namespace {

// A part kind as the unsigned value this file dispatches on.
constexpr uint32_t slotOf(PartKind kind) { return static_cast<uint32_t>(kindValue(kind)); }

// Which builder makes a kind.
enum class Road {
    // The two public functions each switch over these values, so a new value needs a case in both,
    // or the list and the model of the same kind would come from different builders.
    Roadster,
    HandTool,
    Combat,
    Pallet,
    DiningChair,
    BusPart,
    Lettered,
    Furniture,
    Provision,
    JeepComponent,
    SheetMetal,
    Barrel,
    Built,
};

// The tests run from top to bottom and the first match wins, so their order is part of the result.
// Single kinds and narrow ranges that a broader test further down could also claim must stay above
// it. The two public functions both ask here, so a kind takes the same road whether a list or a
// model is wanted.
Road roadOf(uint32_t kind)
{
    if (kind >= slotOf(PartKind::RoadsterFloor) && kind <= slotOf(PartKind::RoadsterSoftTop)) {
        return Road::Roadster;
    }
    if (kind >= slotOf(PartKind::Hammer) && kind <= slotOf(PartKind::AssemblyTool)) {
        return Road::HandTool;
    }
    if (kind >= slotOf(PartKind::Machete) && kind <= slotOf(PartKind::PracticeDummy)) {
        return Road::Combat;
    }
    if (kind == slotOf(PartKind::WoodenPallet)) {
        return Road::Pallet;
    }
    if (kind == slotOf(PartKind::DiningChair)) {
        return Road::DiningChair;
    }
    // These three are drawn in builtMesh. They are tested ahead of the bus range and the
    // open-ended lettered test so that neither can take them.
    if (kind == slotOf(PartKind::Wrench) || kind == slotOf(PartKind::BusBench)
        || kind == slotOf(PartKind::RemoteFuelFiller)) {
        return Road::Built;
    }
    if ((kind >= slotOf(PartKind::BusFrame) && kind <= slotOf(PartKind::TrailerTailgate))
        || kind == slotOf(PartKind::BusSkirtCompartment) || kind == slotOf(PartKind::BusCompartmentDoor)
        || kind == slotOf(PartKind::BusWheelArch) || kind == slotOf(PartKind::ReferenceBusFrame)) {
        return Road::BusPart;
    }
    // The last condition has no upper end: a kind above FlatMetalSheet that no earlier test took
    // lands here, so a later kind with another builder must be tested before this line. A negative
    // id also ends here, since -1 arrives as 4294967295. The comparison is strict, which leaves
    // FlatMetalSheet itself to the sheet metal test below.
    if (kind == slotOf(PartKind::DieselEngine5900) || kind == slotOf(PartKind::Speedometer)
        || kind == slotOf(PartKind::FuelGauge) || kind == slotOf(PartKind::FuelTank)
        || kind == slotOf(PartKind::JerryCan) || kind > slotOf(PartKind::FlatMetalSheet)) {
        return Road::Lettered;
    }
    if ((kind >= slotOf(PartKind::PottedTomatoPlant) && kind <= slotOf(PartKind::Jerky))
        || (kind >= slotOf(PartKind::CampCot) && kind <= slotOf(PartKind::StorageCrate))) {
        return Road::Furniture;
    }
    if (kind == slotOf(PartKind::WaterBottle) || kind == slotOf(PartKind::CannedFood)) {
        return Road::Provision;
    }
    if (kind >= slotOf(PartKind::Wheel) && kind <= slotOf(PartKind::RadarScreen)) {
        return Road::JeepComponent;
    }
    if (kind == slotOf(PartKind::CorrugatedMetalSheet) || kind == slotOf(PartKind::FlatMetalSheet)) {
        return Road::SheetMetal;
    }
    if (kind == slotOf(PartKind::SteelBarrel)) {
        return Road::Barrel;
    }
    // Kinds that no test claimed share this road with the three named above. builtMesh starts from
    // an empty mesh and fills it only if its switch or one of the appenders knows the kind.
    return Road::Built;
}

// Part kind 12..19 to the jeep's component slot.
int32_t jeepComponentOf(uint32_t kind)
{
    // The slots are not consecutive: kind 12 gives index 0 and slot 0, kind 13 gives slot 4, and
    // kind 19 gives index 7 and slot 10. The index is not checked. A kind below Wheel would wrap
    // round to a huge unsigned index, so call this only for kinds that roadOf sent to
    // JeepComponent.
    constexpr int32_t slots[8] = {0, 4, 5, 6, 7, 8, 9, 10};
    return slots[kind - slotOf(PartKind::Wheel)];
}

// Gets the size by asking partSize about a fresh Part in which only the kind is set, so the answer
// depends on the kind and on the defaults of Part, not on a part standing in the world.
Vec3 defaultSize(uint32_t kind)
{
    Part part;
    part.kind = static_cast<int32_t>(kind);
    return partSize(part);
}

// Returns the tool before fitting; the caller stretches it to the part size. The default case
// takes whatever the HandTool range holds besides the three named kinds, so a kind added inside
// that range without a case would appear as the assembly tool.
Model handToolModel(uint32_t kind)
{
    switch (kind) {
    case slotOf(PartKind::Hammer):
        return buildHammerModel();
    case slotOf(PartKind::ScrapAxe):
        return buildScrapAxeModel();
    case slotOf(PartKind::HandSaw):
        return buildHandSawModel();
    default:
        return buildAssemblyToolModel();
    }
}

// The same choice as handToolModel, for the vertex list. The cases of both functions must match,
// or the list and the model of one kind would show different tools.
MeshBuilder handToolMesh(uint32_t kind)
{
    switch (kind) {
    case slotOf(PartKind::Hammer):
        return buildHammerMesh();
    case slotOf(PartKind::ScrapAxe):
        return buildScrapAxeMesh();
    case slotOf(PartKind::HandSaw):
        return buildHandSawMesh();
    default:
        return buildAssemblyToolMesh();
    }
}

// A short hand for the primitives below. It holds a reference, so the builder must outlive the
// pen, and whatever is drawn through it or directly through b lands in the same mesh in call
// order.
struct Pen {
    MeshBuilder& b;
    Matrix identity = MatrixIdentity();

    void slab(uint32_t color, int kind, Vector3 centre, Vector3 size, float chamfer)
    {
        b.addChamferedSlab(color, kind, centre, size, chamfer);
    }
    void box(uint32_t color, int kind, Vector3 centre, Vector3 size) { b.addBox(color, kind, centre, size, identity); }
    // Draws a turned box: ax, ay and az become the directions of the box's own x, y and z. They
    // are written into the matrix without normalising, so callers pass perpendicular vectors of
    // about unit length, ordered so that ax cross ay gives az; otherwise the box would be
    // stretched, skewed or mirrored.
    void box(uint32_t color, int kind, Vector3 centre, Vector3 size, Vector3 ax, Vector3 ay, Vector3 az)
    {
        Matrix m = identity;
        m.m0 = ax.x;
        m.m1 = ax.y;
        m.m2 = ax.z;
        m.m4 = ay.x;
        m.m5 = ay.y;
        m.m6 = ay.z;
        m.m8 = az.x;
        m.m9 = az.y;
        m.m10 = az.z;
        b.addBox(color, kind, centre, size, m);
    }
    // Sets both end flags of addTube. The fuel filler's neck needs a tube with them cleared and
    // therefore calls addTube itself.
    void tube(uint32_t color, int kind, int segments, Vector3 start, Vector3 end, float r0, float r1)
    {
        b.addTube(color, kind, segments, true, true, start, end, r0, r1);
    }
    void tube(uint32_t color, int kind, int segments, Vector3 start, Vector3 end, float r)
    {
        tube(color, kind, segments, start, end, r, r);
    }
};

const uint32_t darkSteel = packColor(57, 63, 56);
const uint32_t paleSteel = packColor(133, 137, 120);
const uint32_t rustBrown = packColor(116, 78, 47);

// The axle lies along x and the s loop mirrors wheel ends and springs to both sides. builtMesh
// fits this kind to its part size afterwards, so change a measure here with its relation to the
// others in mind.
void addTrailerAxle(Pen& p)
{
    p.tube(darkSteel, 3, 14, {-1.1f, 0, 0}, {1.1f, 0, 0}, 0.07f);
    p.b.addEllipsoid(rustBrown, 3, 16, 10, {0, 0, 0}, {0.2f, 0.14f, 0.17f});
    for (const float s : {-1.0f, 1.0f}) {
        p.tube(paleSteel, 3, 16, {0.98f * s, 0, 0}, {1.13f * s, 0, 0}, 0.135f);
        p.box(paleSteel, 3, {0.62f * s, 0.12f, 0}, {0.19f, 0.055f, 0.58f});
        // Each pair is the height of a spring leaf and its length along z, shortening upward. The
        // heights step by 0.025 and a leaf is 0.022 thick, so a gap of 0.003 shows between
        // neighbours.
        const float leaves[3][2] = {{0.03f, 0.77f}, {0.055f, 0.65f}, {0.08f, 0.53f}};
        for (const auto& leaf : leaves) {
            p.box(darkSteel, 3, {0.62f * s, leaf[0], 0}, {0.11f, 0.022f, leaf[1]});
        }
        for (const float z : {-0.12f, 0.12f}) {
            p.tube(rustBrown, 3, 8, {0.7f * s, -0.1f, z}, {0.7f * s, 0.16f, z}, 0.018f);
        }
    }
}

void addTrailerCoupler(Pen& p)
{
    p.slab(paleSteel, 3, {0, 0, 0.025f}, {0.19f, 0.13f, 0.35f}, 0.028f);
    p.tube(paleSteel, 3, 16, {0, -0.02f, -0.105f}, {0, -0.02f, -0.205f}, 0.105f, 0.075f);
    // The axes turn the bar by 0.22 rad about x (sine 0.21823, cosine 0.97590). Its +z end rises:
    // half the length, 0.11, times 0.21823 lifts that end by 0.024.
    p.box(rustBrown, 3, {0, 0.105f, -0.035f}, {0.035f, 0.043f, 0.22f}, {1, 0, 0}, {0, 0.97590f, -0.21823f},
          {0, 0.21823f, 0.97590f});
    p.tube(darkSteel, 3, 8, {-0.11f, 0.065f, -0.01f}, {0.11f, 0.065f, -0.01f}, 0.024f);
}

void addWorkbenchHardware(Pen& p)
{
    p.slab(darkSteel, 3, {0, 0, 0}, {0.35f, 0.06f, 0.25f}, 0.016f);
    for (const float x : {-0.14f, 0.14f}) {
        for (const float z : {-0.09f, 0.09f}) {
            // The slab's top lies at y 0.03, half its height of 0.06. The bolts start at 0.028,
            // sunk 0.002 into it, so no bolt face lies in the same plane as the top.
            p.tube(paleSteel, 3, 6, {x, 0.028f, z}, {x, 0.041f, z}, 0.017f);
        }
    }
    for (const float x : {-0.1f, -0.066f, -0.032f, 0.002f, 0.036f, 0.07f, 0.104f}) {
        p.box(packColor(181, 144, 74), 3, {x, 0.033f, 0.04f}, {0.013f, 0.008f, 0.072f});
    }
    p.box(packColor(67, 140, 127), 9, {0, 0.034f, -0.07f}, {0.22f, 0.008f, 0.025f});
}

void addBenchVise(Pen& p)
{
    p.tube(darkSteel, 3, 18, {0, -0.12f, 0}, {0, -0.08f, 0}, 0.17f);
    p.slab(packColor(75, 101, 102), 3, {0, -0.035f, 0}, {0.22f, 0.13f, 0.32f}, 0.026f);
    // Each pair is the z of a jaw block and the z of its pale pad. Pads sit on the sides facing
    // each other and bite into their blocks: the first block ends at -0.115 + 0.0375 = -0.0775,
    // while its pad reaches from -0.081 to -0.061. The second pad starts at 0.106, which leaves an
    // opening of 0.167.
    const float jaws[2][2] = {{-0.115f, -0.071f}, {0.16f, 0.116f}};
    for (const auto& jaw : jaws) {
        p.slab(packColor(77, 107, 106), 3, {0, 0.09f, jaw[0]}, {0.32f, 0.18f, 0.075f}, 0.01f);
        p.box(paleSteel, 3, {0, 0.142f, jaw[1]}, {0.3f, 0.065f, 0.02f});
    }
    p.tube(paleSteel, 3, 12, {0, -0.014f, -0.2f}, {0, -0.014f, 0.29f}, 0.033f);
    p.tube(paleSteel, 3, 10, {-0.15f, -0.014f, 0.29f}, {0.15f, -0.014f, 0.29f}, 0.019f);
}

void addSawMount(Pen& p)
{
    p.slab(paleSteel, 3, {0, -0.12f, 0}, {0.5f, 0.055f, 0.55f}, 0.03f);
    p.box(darkSteel, 3, {-0.12f, -0.02f, 0.08f}, {0.13f, 0.19f, 0.27f});
    p.tube(packColor(164, 165, 145), 3, 48, {-0.02f, 0.02f, 0}, {0.02f, 0.02f, 0}, 0.22f);
    // Teeth round the blade's rim, each turned with its angle about the blade's axis.
    for (int k = 0; k < 60; k += 2) {
        // k advances by 2, so the loop sets 30 teeth 12 degrees apart: k = 2 gives 2 * pi / 30.
        // The last, k = 58, stands at 348 degrees, one step short of the first.
        const float a = static_cast<float>(k) * pi / 30.0f;
        const float c = std::cos(a);
        const float s = std::sin(a);
        // The tooth's y axis (0, c, s) points out from the blade's centre. A tooth is centred on
        // the rim at radius 0.22 and is 0.026 high, so its outer half stands 0.013 proud and the
        // inner half is buried in the disc.
        p.box(paleSteel, 3, {0, 0.02f + 0.22f * c, 0.22f * s}, {0.018f, 0.026f, 0.024f}, {1, 0, 0}, {0, c, s},
              {0, -s, c});
    }
    p.box(rustBrown, 3, {0.16f, -0.06f, 0}, {0.04f, 0.1f, 0.55f});
}

void addResearchEquipment(Pen& p)
{
    p.slab(packColor(85, 108, 72), 3, {0, -0.045f, 0}, {0.46f, 0.15f, 0.34f}, 0.03f);
    p.box(packColor(181, 171, 127), 5, {-0.1f, 0.035f, 0}, {0.19f, 0.015f, 0.28f});
    p.box(darkSteel, 4, {0.1f, 0.052f, -0.03f}, {0.1f, 0.055f, 0.13f});
    p.tube(paleSteel, 3, 8, {0.16f, 0.03f, 0.1f}, {0.12f, 0.22f, 0.06f}, 0.014f);
    // Starts at the exact end point of the tube before it, which forms the elbow of the arm; move
    // both points together or the arm comes apart.
    p.tube(paleSteel, 3, 8, {0.12f, 0.22f, 0.06f}, {0.035f, 0.22f, 0.04f}, 0.015f);
    p.tube(packColor(141, 160, 146), 3, 16, {0.035f, 0.21f, 0.04f}, {0.035f, 0.225f, 0.04f}, 0.065f);
}

void addDomeLight(Pen& p)
{
    p.b.addEllipsoid(packColor(47, 48, 43), 4, 40, 8, {0, -0.023f, 0}, {0.0625f, 0.00825f, 0.125f});
    p.b.addEllipsoid(packColor(171, 162, 136), 13, 40, 8, {0, -0.016f, 0}, {0.061f, 0.009f, 0.1235f});
    // Walks a grid of 40 by 8 cells, two triangles to a cell along the diagonal from a to c. The
    // far corners ask domeLensVertex for l up to 40 and k up to 8, one more than the last cell, so
    // it must answer for both ends of each range.
    for (int l = 0; l < 40; ++l) {
        for (int k = 0; k < 8; ++k) {
            const MeshVertex a = domeLensVertex(l, k);
            const MeshVertex b = domeLensVertex(l, k + 1);
            const MeshVertex c = domeLensVertex(l + 1, k + 1);
            const MeshVertex d = domeLensVertex(l + 1, k);
            p.b.appendTriangle(a, b, c);
            p.b.appendTriangle(a, c, d);
        }
    }
    for (const float z : {-0.11f, 0.11f}) {
        p.tube(packColor(112, 111, 99), 13, 12, {0, -0.008f, z}, {0, -0.004f, z}, 0.0045f);
        p.box(darkSteel, 4, {0, -0.0038f, z}, {0.006f, 0.0006f, 0.001f});
    }
    p.slab(packColor(57, 59, 52), 4, {0.042f, -0.003f, 0.071f}, {0.014f, 0.006f, 0.027f}, 0.003f);
}

void addDeadwoodLog(Pen& p)
{
    buildDeadwoodLogModel(p.b, packColor(104, 82, 55), packColor(174, 142, 91));
    // Twelve thin strips run the length of the log, 30 degrees apart, since k = 2 gives pi / 6.
    // Each ends 0.03 rad further round than it starts, which at radius 0.181 shifts it sideways by
    // about 0.005 and keeps it from running quite parallel to the axis.
    for (int k = 0; k <= 22; k += 2) {
        const float a = static_cast<float>(k) * pi / 12.0f;
        p.tube(packColor(69, 57, 40), 2, 5, {0.181f * std::cos(a), 0.181f * std::sin(a), -1.98f},
               {0.181f * std::cos(a + 0.03f), 0.181f * std::sin(a + 0.03f), 1.98f}, 0.006f);
    }
}

void addBallHitch(Pen& p)
{
    p.slab(darkSteel, 3, {0, 0, 0.225f}, {0.3f, 0.25f, 0.05f}, 0.008f);
    p.slab(darkSteel, 3, {0, -0.106f, -0.002f}, {0.12f, 0.038f, 0.446f}, 0.007f);
    for (const float x : {-0.059f, 0.059f}) {
        const Vector3 a{x, -0.088f, -0.08f};
        const Vector3 b{x, 0.07f, 0.2f};
        const Vector3 c{x, -0.088f, 0.2f};
        // Each gusset faces away from the bar.
        if (x > 0) {
            p.b.addTriangle(paleSteel, 3, a, b, c);
        } else {
            // Swapping b and c reverses the winding. In the order a, b, c the normal points along
            // +x, which is outward only for the gusset on the +x side.
            p.b.addTriangle(paleSteel, 3, a, c, b);
        }
    }
    for (const float x : {-0.105f, 0.105f}) {
        for (const float y : {-0.08f, 0.08f}) {
            p.tube(rustBrown, 3, 6, {x, y, 0.19f}, {x, y, 0.2f}, 0.02f);
        }
    }
    // The ball sits where a default ball hitch meets a coupler.
    Part hitch;
    // Only the kind is set, so the hitch point belongs to a hitch with default values. Taking it
    // from hitchPointLocal keeps the drawn ball on the point that function reports for coupling.
    hitch.kind = kindValue(PartKind::BallHitch);
    const Vec3 socket = hitchPointLocal(hitch);
    const Vector3 ball{static_cast<float>(socket.x), static_cast<float>(socket.y), static_cast<float>(socket.z)};
    // The nut and the shank above it follow the ball in z only; their x and heights are fixed. The
    // shank ends at y -0.06 and the ball's radius is 0.043, so a hitch point moved sideways or
    // much higher needs these two tubes moved as well.
    p.tube(paleSteel, 3, 6, {0, -0.111f, ball.z}, {0, -0.086f, ball.z}, 0.031f);
    p.tube(paleSteel, 3, 16, {0, -0.094f, ball.z}, {0, -0.06f, ball.z}, 0.019f);
    p.b.addEllipsoid(packColor(183, 187, 176), 3, 24, 14, ball, {0.043f, 0.043f, 0.043f});
}

void addWrench(Pen& p)
{
    const uint32_t steel = packColor(153, 162, 155);
    // Both outlines go round a rectangle with its corners cut off, starting at the lower left. The
    // handle's is 0.039 by 0.35 with 0.008 cut from each corner, the neck's 0.115 by 0.065 with
    // 0.018 cut.
    const PrismOutline handle = {{{-0.0115f, -0.175f}, {0.0115f, -0.175f}, {0.0195f, -0.167f}, {0.0195f, 0.167f},
                                  {0.0115f, 0.175f}, {-0.0115f, 0.175f}, {-0.0195f, 0.167f}, {-0.0195f, -0.167f}}};
    addEightPointPrism(p.b, steel, 3, handle, -0.0125f, 0.0125f, 0, 0.035f);
    const PrismOutline neck = {{{-0.0395f, -0.0325f}, {0.0395f, -0.0325f}, {0.0575f, -0.0145f}, {0.0575f, 0.0145f},
                                {0.0395f, 0.0325f}, {-0.0395f, 0.0325f}, {-0.0575f, 0.0145f}, {-0.0575f, -0.0145f}}};
    addEightPointPrism(p.b, steel, 3, neck, -0.014f, 0.014f, 0, -0.14f);
    for (const float s : {-1.0f, 1.0f}) {
        const float c = 0.98393f;
        // The sign of s mirrors the turn of about 0.18 rad, so the two jaw tips lean towards each
        // other at their -z ends: half the length, 0.0375, times 0.179 brings each centre line
        // from 0.046 to about 0.039.
        const float sn = 0.17903f * s;
        p.box(packColor(186, 192, 179), 3, {0.046f * s, 0, -0.183f}, {0.028f, 0.028f, 0.075f}, {c, 0, -sn},
              {0, 1, 0}, {sn, 0, c});
    }
    const auto ring = [](int k) {
        const float a = static_cast<float>(k) * pi / 6.0f;
        return Vector3{0.032f * std::cos(a), 0, 0.218f + 0.032f * std::sin(a)};
    };
    // Twelve straight tubes, 30 degrees each, make the hanging ring. ring(12) is a full turn and
    // falls back on ring(0) but for rounding, which closes it.
    for (int k = 0; k < 12; ++k) {
        p.tube(steel, 3, 6, ring(k), ring(k + 1), 0.01f);
    }
}

// A swept tube through the closed rounded rectangle, in the plane spanned by the
// two axes through centre.
void addPiping(MeshBuilder& b, Vector3 centre, Vector3 along, Vector3 across, float width, float depth, float radius)
{
    const std::array<Vector2, 28> outline = roundedRectPoints(width, depth, radius);
    std::vector<Vector3> path;
    for (const Vector2 q : outline) {
        path.push_back(add(centre, add(scale(along, q.x), scale(across, q.y))));
    }
    // The outline does not repeat its first point, so it is added again here; without it the sweep
    // would leave the stretch from the last point to the first open.
    path.push_back(path.front());
    b.addSweptTube(path, packColor(88, 66, 49), 23, 6, 0.0028f);
}

// Turns a cushion so that its length follows a, its depth b and its thickness h. Only h is scaled:
// a thickness of 0.15 leaves it at full length, and the seat's 0.07 shortens it to about 0.47. The
// matrix carries no translation, because addBenchCushion receives the centre separately.
Matrix cushionPlacement(Vector3 a, Vector3 b, Vector3 h, float thickness)
{
    const Vector3 t = scale(h, thickness / 0.15f);
    Matrix m = MatrixIdentity();
    m.m0 = a.x;
    m.m1 = a.y;
    m.m2 = a.z;
    m.m4 = b.x;
    m.m5 = b.y;
    m.m6 = b.z;
    m.m8 = t.x;
    m.m9 = t.y;
    m.m10 = t.z;
    return m;
}

void addBusBench(Pen& p)
{
    // Seat laid flat: length along x, depth toward -z, thickness up.
    const Vector3 seatA{1, 0, 0};
    const Vector3 seatB{0, 0, -1};
    const Vector3 seatH{0, 1, 0};
    addBenchCushion(p.b, packColor(126, 96, 73), {0, -0.035f, -0.025f}, 0.55f, 0.055f,
                    cushionPlacement(seatA, seatB, seatH, 0.07f));
    const Vector3 backA{1, 0, 0};
    // The back leans by about 0.04 rad, its top towards -z. backB and backH are tilted together so
    // that they stay perpendicular; change one and the other must follow.
    const Vector3 backB{0, 0.9992f, -0.04f};
    const Vector3 backH{0, 0.04f, 0.9992f};
    const Vector3 backCentre{0, 0.2335f, 0.205f};
    addBenchCushion(p.b, packColor(117, 88, 66), backCentre, 0.48f, 0.06f,
                    cushionPlacement(backA, backB, backH, 0.082f));
    // Piping 8 mm in from the face each cushion offers the sitter.
    addPiping(p.b, {0, -0.008f, -0.025f}, seatA, seatB, 0.785f, 0.505f, 0.055f);
    // The back is 0.082 thick, so its face lies 0.041 from the centre, and 0.041 - 0.008 gives
    // 0.033. The sign is negative because the sitter is on the side away from backH. The seat's
    // face is at y -0.035 + 0.035 = 0, hence its piping at -0.008.
    addPiping(p.b, add(backCentre, scale(backH, -0.033f)), backA, backB, 0.785f, 0.435f, 0.06f);

    const uint32_t frame = packColor(70, 67, 57);
    for (const float z : {-0.22f, 0.18f}) {
        p.tube(frame, 21, 10, {-0.35f, -0.135f, z}, {0.35f, -0.135f, z}, 0.018f);
    }
    const uint32_t bolt = packColor(115, 111, 94);
    for (const float x : {-0.35f, 0.35f}) {
        p.b.addSweptTube({{x, -0.455f, -0.215f}, {x, -0.135f, -0.22f}, {x, -0.135f, 0.18f}, {x, -0.455f, 0.19f}},
                         frame, 21, 10, 0.021f);
        // Begins at the rear corner of the leg sweep above, (x, -0.135, 0.18), so the upright that
        // carries the back grows out of the frame.
        p.b.addSweptTube({{x, -0.135f, 0.18f}, {x, -0.02f, 0.278f}, {x, 0.38f, 0.263f}}, frame, 21, 10, 0.021f);
        for (const float z : {-0.215f, 0.19f}) {
            p.b.addBevelledBox(frame, 21, {x, -0.465f, z}, {0.082f, 0.02f, 0.115f}, 0.005f, p.identity);
        }
        // Floor bolts, two through each foot.
        for (const float z : {-0.25f, -0.18f, 0.155f, 0.225f}) {
            // The foot plate is centred at -0.465 and 0.02 high, so its top is at -0.455, where
            // the legs end and these washers begin. The z values lie 0.035 to either side of the
            // foot centres -0.215 and 0.19, and must move with them.
            p.tube(bolt, 21, 12, {x, -0.455f, z}, {x, -0.4536f, z}, 0.0108f);
            // Six segments make the hexagonal bolt head. It starts where the washer ends and
            // narrows slightly towards its top.
            p.tube(bolt, 21, 6, {x, -0.4536f, z}, {x, -0.4468f, z}, 0.008f, 0.00752f);
        }
    }
}

void addRemoteFuelFiller(Pen& p)
{
    const uint32_t flange = packColor(124, 128, 112);
    const uint32_t rubber = packColor(48, 52, 46);
    const uint32_t bright = packColor(169, 162, 128);
    const uint32_t shade = packColor(94, 98, 83);
    p.b.addBevelledBox(flange, 21, {0, 0, 0.012f}, {0.18f, 0.18f, 0.023f}, 0.012f, p.identity);
    p.tube(rubber, 22, 28, {0, 0, 0.001f}, {0, 0, -0.02f}, 0.069f);
    // The outer wall of the neck, with both end flags cleared: the loop below builds the end face
    // and the bore, so the opening stays visible instead of being covered by a disc.
    p.b.addTube(bright, 21, 28, false, false, {0, 0, -0.019f}, {0, 0, -0.06f}, 0.064f, 0.064f);
    p.tube(rubber, 22, 28, {0, 0, -0.014f}, {0, 0, -0.016f}, 0.046f);
    // The ring's end face at the bottom of the neck, and its bore.
    for (int i = 0; i < 28; ++i) {
        const float a0 = static_cast<float>(i) * twoPi / 28.0f;
        const float a1 = static_cast<float>(i + 1) * twoPi / 28.0f;
        const Vector3 o0{0.064f * std::cos(a0), 0.064f * std::sin(a0), -0.06f};
        const Vector3 o1{0.064f * std::cos(a1), 0.064f * std::sin(a1), -0.06f};
        const Vector3 i0{0.046f * std::cos(a0), 0.046f * std::sin(a0), -0.06f};
        const Vector3 i1{0.046f * std::cos(a1), 0.046f * std::sin(a1), -0.06f};
        // Wound from the outer to the inner edge and then round, so that the face looks along -z,
        // out of the neck. At i = 27 the second angle is a full turn, which closes the ring.
        p.b.addQuad(bright, 21, o0, i0, i1, o1);
        const Vector3 t0{i0.x, i0.y, -0.016f};
        const Vector3 t1{i1.x, i1.y, -0.016f};
        // The bore runs from the end face at -0.06 up to -0.016, where the rubber disc of the same
        // radius, 0.046, closes it. This order of corners makes the wall face the axis.
        p.b.addQuad(shade, 21, i0, t0, t1, i1);
    }
    p.tube(rubber, 22, 24, {-0.067f, 0, -0.012f}, {-0.058f, 0, -0.012f}, 0.041f);
    p.tube(flange, 21, 10, {-0.053f, -0.034f, -0.012f}, {-0.053f, 0.034f, -0.012f}, 0.007f);
    p.b.addBevelledBox(shade, 21, {-0.071f, 0, -0.012f}, {0.01f, 0.013f, 0.055f}, 0.003f, p.identity);
    for (const float x : {-0.07f, 0.07f}) {
        for (const float y : {-0.07f, 0.07f}) {
            p.tube(bright, 21, 12, {x, y, -0.002f}, {x, y, -0.003f}, 0.00945f);
            p.tube(bright, 21, 6, {x, y, -0.003f}, {x, y, -0.007f}, 0.007f, 0.00658f);
        }
    }
    p.tube(packColor(151, 118, 64), 21, 16, {0, 0, 0.023f}, {0, 0, 0.06f}, 0.027f);
    // Start and end of each ridge along z. All lie within the pipe, which runs from 0.023 to 0.06,
    // and stand 0.004 out from its radius of 0.027.
    const float rings[3][2] = {{0.033f, 0.037f}, {0.045f, 0.049f}, {0.054f, 0.058f}};
    for (const auto& r : rings) {
        p.tube(bright, 21, 16, {0, 0, r[0]}, {0, 0, r[1]}, 0.031f);
    }
}

// The kinds drawn from primitives and the catalogue appenders.
MeshBuilder builtMesh(uint32_t kind, int32_t variant)
{
    MeshBuilder builder;
    Pen p{builder};
    const uint32_t timber = packColor(154, 116, 68);
    switch (kind) {
    case slotOf(PartKind::WeatheredPlank):
        p.slab(timber, 2, {0, 0, 0}, {0.375f, 0.125f, 2.0f}, 0.01f);
        break;
    case slotOf(PartKind::WoodenMbk):
        p.slab(timber, 11, {0, 0, 0}, {0.125f, 0.125f, 4.0f}, 0.004f);
        break;
    case slotOf(PartKind::PlywoodPanel):
        buildPlywoodPanelModel(builder, packColor(175, 143, 90), packColor(105, 78, 42));
        break;
    case slotOf(PartKind::DeadwoodLog):
        addDeadwoodLog(p);
        break;
    case slotOf(PartKind::TrailerAxle):
        addTrailerAxle(p);
        break;
    case slotOf(PartKind::TrailerCoupler):
        addTrailerCoupler(p);
        break;
    case slotOf(PartKind::WorkbenchHardware):
        addWorkbenchHardware(p);
        break;
    case slotOf(PartKind::BenchVise):
        addBenchVise(p);
        break;
    case slotOf(PartKind::SawMount):
        addSawMount(p);
        break;
    case slotOf(PartKind::ResearchEquipment):
        addResearchEquipment(p);
        break;
    case slotOf(PartKind::DomeLight):
        addDomeLight(p);
        break;
    case slotOf(PartKind::BallHitch):
        addBallHitch(p);
        break;
    case slotOf(PartKind::Wrench):
        addWrench(p);
        break;
    case slotOf(PartKind::BusBench):
        addBusBench(p);
        break;
    case slotOf(PartKind::RemoteFuelFiller):
        addRemoteFuelFiller(p);
        break;
    // Not an error: kinds such as the bearing have no case here and get their shape from the
    // appenders after the switch.
    default:
        break;
    }
    const int32_t partKind = static_cast<int32_t>(kind);
    // Both appenders run for each kind that gets here, and they add to what the switch has drawn.
    // A kind drawn in both places would therefore carry both shapes.
    addMechanicalPartModel(builder, partKind);
    addFixtureModel(builder, partKind);
    // Fitting has to wait until the appenders have run, since the mechanical parts, up to
    // DriveShaft, only exist in the mesh from then on. It also comes before the bearing is split,
    // so that both halves carry the fit of the whole bearing and still match when drawn together.
    if ((kind >= slotOf(PartKind::TrailerAxle) && kind <= slotOf(PartKind::DriveShaft))
        || kind == slotOf(PartKind::Wrench)) {
        fitMeshToPartSize(builder, partKind);
    }
    // The bearing's halves: the collar-coloured rotor turns, the rest stays.
    if (kind == slotOf(PartKind::Bearing) && variant == 1) {
        // The numbers cross over: variant 1 passes selector 2 and keeps the fixed part, variant 2
        // passes selector 1 and keeps the rotor. With other values the bearing stays whole, and
        // other kinds ignore the variant here.
        splitBearingModel(builder, 2);
    } else if (kind == slotOf(PartKind::Bearing) && variant == 2) {
        splitBearingModel(builder, 1);
    }
    return builder;
}

}  // namespace

// The variant is handed on only to builtMesh; the other roads ignore it. Built is the one case
// that leaves the switch, to reach the return at the end.
MeshBuilder buildPartKindMesh(uint32_t partKind, int32_t variant)
{
    const int32_t kind = static_cast<int32_t>(partKind);
    switch (roadOf(partKind)) {
    case Road::Roadster:
        return buildRoadsterPartMesh(kind);
    case Road::HandTool: {
        MeshBuilder tool = handToolMesh(partKind);
        // The builders return a tool in its own measure, so it is stretched here before it leaves;
        // the model function does the matching step with fitToolModelToPartSize.
        fitMeshToPartSize(tool, kind);
        return tool;
    }
    case Road::Combat:
        return buildCombatMesh(kind, 0);
    case Road::Pallet:
        return buildPalletMesh();
    case Road::DiningChair:
        return buildDiningChairMesh(0);
    case Road::BusPart:
        return buildBusPartMesh(kind, 0, Finish{});
    case Road::Lettered:
        return buildLetteredPartMesh(kind);
    case Road::Furniture:
        return buildFurnishingMesh(kind);
    case Road::Provision:
        return buildProvisionMesh(kind);
    case Road::JeepComponent:
        // The jeep's builder wants a size, and there is no placed part to read it from, so the
        // default for the kind stands in. The model function must pass the same size and finish
        // for the two forms to agree.
        return buildJeepMesh(jeepComponentOf(partKind), defaultSize(partKind), Finish{});
    case Road::SheetMetal:
        return buildSheetMetalMesh(static_cast<PartKind>(kind), Finish{}, Vec3{});
    case Road::Barrel:
        return buildPropMesh(0);
    case Road::Built:
        break;
    }
    return builtMesh(partKind, variant);
}

// Mirrors buildPartKindMesh case by case, with the same fixed arguments, so a change to one
// belongs in the other. The returned model passes to the caller, who has to unload it.
Model buildPartKindModel(uint32_t partKind, int32_t variant)
{
    const int32_t kind = static_cast<int32_t>(partKind);
    switch (roadOf(partKind)) {
    case Road::Roadster:
        return buildRoadsterPartModel(kind);
    case Road::HandTool:
        return fitToolModelToPartSize(kind, handToolModel(partKind));
    case Road::Combat:
        return buildCombatModel(kind, 0);
    case Road::Pallet:
        return buildPalletModel();
    case Road::DiningChair:
        return buildDiningChairModel(0);
    case Road::BusPart:
        return buildBusPartModel(kind, 0, Finish{});
    case Road::Lettered:
        return buildLetteredPartModel(kind);
    case Road::Furniture:
        return buildFurnishingModel(kind);
    case Road::Provision:
        return buildProvisionModel(kind);
    case Road::JeepComponent:
        return buildJeepModel(jeepComponentOf(partKind), defaultSize(partKind), Finish{});
    case Road::SheetMetal:
        return buildSheetMetalModel(static_cast<PartKind>(kind), Finish{}, Vec3{});
    case Road::Barrel:
        return buildPropModel(0);
    case Road::Built:
        break;
    }
    // Kinds on this road have no separate model builder: the list itself is turned into the model,
    // so the fit and the bearing split are already in it.
    return builtMesh(partKind, variant).toModel(false);
}

}  // namespace korvale
