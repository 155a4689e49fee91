/*
 * Turns a part kind into a list of vertices for one furnishing. buildFurnishingMesh hands an empty
 * MeshBuilder to the add function for that kind, which appends its shapes, and the Model builders
 * upload the finished list. The pallet and the camp furniture take their boxes from the collision
 * code and pass them through addStaticBox, so a changed collision box changes the drawing too. The
 * pot, dew collector, bedroll and cash register are instead written out here as fixed dimensions.
 * The small integer beside each colour is a material kind, not a part kind.
 */
#include "render/models/furnishing_models.h"

#include <cmath>
#include <vector>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/eight_point_prism.h"
#include "render/models/provision_models.h"
#include "sim/construction/part_kind.h"
#include "world/rotation.h"
#include "world/static_boxes.h"

namespace korvale {

using namespace detail;

namespace {

const uint32_t stringerColor = packColor(108, 82, 48);
const uint32_t wood = packColor(137, 104, 65);
// Used by the cot, the shelving, the dew collector and the cash register, so a change here shows
// in all four.
const uint32_t steel = packColor(91, 106, 98);
const uint32_t canvasGreen = packColor(111, 125, 85);
const uint32_t cream = packColor(188, 179, 143);
const uint32_t dark = packColor(42, 48, 42);

// One collision box as drawn: the same centre, size and turn, in single precision.
void addStaticBox(MeshBuilder& builder, uint32_t color, int kind, const StaticBox& box)
{
    // The turned unit axes become the columns of the matrix: x fills m0, m1, m2, y fills m4, m5,
    // m6 and z fills m8, m9, m10. The translation stays zero because addBox takes the centre
    // separately.
    const Vec3 ax = rotateYawPitchRoll(box.yaw, box.pitch, box.roll, {1.0, 0.0, 0.0});
    const Vec3 ay = rotateYawPitchRoll(box.yaw, box.pitch, box.roll, {0.0, 1.0, 0.0});
    const Vec3 az = rotateYawPitchRoll(box.yaw, box.pitch, box.roll, {0.0, 0.0, 1.0});
    Matrix turn = MatrixIdentity();
    turn.m0 = static_cast<float>(ax.x);
    turn.m1 = static_cast<float>(ax.y);
    turn.m2 = static_cast<float>(ax.z);
    turn.m4 = static_cast<float>(ay.x);
    turn.m5 = static_cast<float>(ay.y);
    turn.m6 = static_cast<float>(ay.z);
    turn.m8 = static_cast<float>(az.x);
    turn.m9 = static_cast<float>(az.y);
    turn.m10 = static_cast<float>(az.z);
    builder.addBox(color, kind,
                   {static_cast<float>(box.center.x), static_cast<float>(box.center.y),
                    static_cast<float>(box.center.z)},
                   {static_cast<float>(box.size.x), static_cast<float>(box.size.y), static_cast<float>(box.size.z)},
                   turn);
}

void addCampFurniture(MeshBuilder& builder, int32_t partKind)
{
    const std::vector<StaticBox> boxes = campFurnitureCollisionBoxes(partKind, 0.0, 0.0, 0.0);
    const Matrix identity = MatrixIdentity();
    switch (static_cast<PartKind>(partKind)) {
    case PartKind::CampCot:
        // Colour goes by place in the list: the first box is canvas, the last cream and those
        // between steel. Reordering the cot's collision boxes would recolour it without any error.
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (i == 0) {
                addStaticBox(builder, canvasGreen, 5, boxes[i]);
            } else if (i + 1 == boxes.size()) {
                addStaticBox(builder, cream, 5, boxes[i]);
            } else {
                addStaticBox(builder, steel, 3, boxes[i]);
            }
        }
        for (const float z : {-0.8f, 0.8f}) {
            builder.addBox(cream, 5, {0, 0.153f, z}, {1.01f, 0.006f, 0.012f}, identity);
        }
        for (const float x : {-0.47f, 0.47f}) {
            builder.addBox(cream, 5, {x, 0.153f, 0}, {0.009f, 0.006f, 1.71f}, identity);
        }
        break;
    case PartKind::SalvagedTable:
    case PartKind::StorageCrate:
        for (const StaticBox& box : boxes) {
            addStaticBox(builder, wood, 2, box);
        }
        // The table shares this case but gets no battens. At 0.008 thick about z = 0.378, each
        // batten on that side fills 0.374 to 0.382.
        if (partKind == kindValue(PartKind::StorageCrate)) {
            for (const float x : {-0.33f, 0.33f}) {
                for (const float z : {-0.378f, 0.378f}) {
                    builder.addBox(dark, 2, {x, 0, z}, {0.075f, 0.75f, 0.008f}, identity);
                }
            }
        }
        break;
    case PartKind::MetalShelving:
        for (const StaticBox& box : boxes) {
            addStaticBox(builder, steel, 3, box);
        }
        break;
    default: break;
    }
}

void addTomatoPot(MeshBuilder& builder)
{
    builder.addTube(packColor(151, 91, 60), 1, 24, true, true, {0, -0.1875f, 0}, {0, 0.151f, 0}, 0.234f, 0.287f);
    // The rim starts at 0.132, below the wall's top at 0.151, so no gap opens between the two
    // tubes.
    builder.addTube(packColor(171, 111, 74), 1, 24, true, true, {0, 0.132f, 0}, {0, 0.1875f, 0}, 0.305f, -1.0f);
    // The soil's top at 0.188 lies 0.0005 above the rim's closed top at 0.1875; at equal heights
    // the two flat faces would flicker against each other.
    builder.addTube(packColor(76, 60, 39), 1, 24, true, true, {0, 0.183f, 0}, {0, 0.188f, 0}, 0.27f, -1.0f);
    // Clods are scattered without a random source, so the pot looks the same on every build. Each
    // turns 2.4 radians on from the last, close to the golden angle, and the radius cycles through
    // seven steps from 0.06 to 0.24, inside the soil's 0.27. For j = 8 the remainder is 1 and the
    // radius 0.09.
    for (int j = 0; j < 23; ++j) {
        const float a = 2.4f * static_cast<float>(j);
        const float r = static_cast<float>(j % 7) * 0.03f + 0.06f;
        builder.addEllipsoid(packColor(104, 84, 53), 1, 6, 3, {r * std::cos(a), 0.191f, r * std::sin(a)},
                             {0.014f, 0.006f, 0.009f});
    }
    // Quarter turns written exactly, so the four feet are true copies of each other.
    const float cosines[4] = {1, 0, -1, 0};
    const float sines[4] = {0, 1, 0, -1};
    const Vector3 places[4] = {{0.252f, -0.145f, 0}, {0, -0.145f, 0.252f}, {-0.252f, -0.145f, 0}, {0, -0.145f, -0.252f}};
    for (int k = 0; k < 4; ++k) {
        // A turn about y that keeps the foot's 0.025 side pointing outward. That side runs from
        // 0.2395 to 0.2645, so its inner end just sinks into the wall, whose radius at this height
        // is about 0.241.
        Matrix turn = MatrixIdentity();
        turn.m0 = cosines[k];
        turn.m2 = -sines[k];
        turn.m8 = sines[k];
        turn.m10 = cosines[k];
        builder.addBox(dark, 1, places[k], {0.025f, 0.018f, 0.015f}, turn);
    }
}

void addDewCollector(MeshBuilder& builder)
{
    const Matrix identity = MatrixIdentity();
    // Each leg stands 0.36 times the square root of 2, about 0.509, from the axis. The funnel's
    // slope is at about 0.415 there, so a leg top at 0.42 just reaches the sheet.
    for (const float x : {-0.36f, 0.36f}) {
        for (const float z : {-0.36f, 0.36f}) {
            builder.addTube(steel, 3, 8, true, true, {x, -0.5f, z}, {x, 0.42f, z}, 0.026f, -1.0f);
        }
    }
    builder.addTube(packColor(109, 126, 106), 3, 24, true, true, {0, -0.43f, 0}, {0, -0.14f, 0}, 0.22f, -1.0f);
    builder.addTube(steel, 3, 10, true, true, {0, -0.12f, 0}, {0, 0.13f, 0}, 0.035f, -1.0f);
    // The funnel's sheet faces up into the bowl, where the dew runs down.
    for (int s = 0; s < 24; ++s) {
        const float a0 = static_cast<float>(s) * pi / 12.0f;
        const float a1 = static_cast<float>(s + 1) * pi / 12.0f;
        const Vector3 inner0{0.07f * std::cos(a0), 0.1f, 0.07f * std::sin(a0)};
        const Vector3 inner1{0.07f * std::cos(a1), 0.1f, 0.07f * std::sin(a1)};
        const Vector3 outer0{0.6f * std::cos(a0), 0.48f, 0.6f * std::sin(a0)};
        const Vector3 outer1{0.6f * std::cos(a1), 0.48f, 0.6f * std::sin(a1)};
        builder.addQuad(packColor(182, 189, 177), 3, inner0, inner1, outer1, outer0);
        // Every third of the 24 edges carries a rib, which gives eight ribs 45 degrees apart,
        // lying along the sheet's own edges.
        if (s % 3 == 0) {
            builder.addTube(steel, 3, 6, true, true, inner0, outer0, 0.01f, -1.0f);
        }
    }
    // A point on a ring of radius 0.6 and thickness radius 0.012: i goes round the funnel, j round
    // the tube. The ring's centre line is the sheet's outer edge and both use 24 steps, so their
    // corners line up and the edge is hidden.
    const auto rimPoint = [](int i, int j) {
        const float t = static_cast<float>(i) * twoPi / 24.0f;
        const float p = static_cast<float>(j) * pi / 3.0f;
        const float r = 0.6f + 0.012f * std::cos(p);
        return Vector3{r * std::cos(t), 0.48f + 0.012f * std::sin(p), r * std::sin(t)};
    };
    for (int i = 0; i < 24; ++i) {
        for (int j = 0; j < 6; ++j) {
            // This corner order faces the quads out of the tube; swapping i and j would turn them
            // inside out.
            builder.addQuad(steel, 3, rimPoint(i, j), rimPoint(i, j + 1), rimPoint(i + 1, j + 1), rimPoint(i + 1, j));
        }
    }
    builder.addBox(cream, 5, {0, -0.34f, -0.226f}, {0.16f, 0.11f, 0.01f}, identity);
    // Centred 0.007 further out than the cream plate, so it stands 0.0045 proud of it instead of
    // sharing its face.
    builder.addBox(packColor(69, 127, 144), 5, {0, -0.34f, -0.233f}, {0.05f, 0.065f, 0.005f}, identity);
    builder.addTube(steel, 3, 8, true, true, {0.18f, -0.32f, 0}, {0.31f, -0.32f, 0}, 0.017f, -1.0f);
    builder.addBox(dark, 4, {0.28f, -0.285f, 0}, {0.06f, 0.018f, 0.035f}, identity);
}

void addBedroll(MeshBuilder& builder)
{
    const Matrix identity = MatrixIdentity();
    addEightPointPrism(builder, canvasGreen, 5, chamferedRectangle(0.75f, 2.0f, 0.042f), -0.055f, 0.055f, 0, 0);
    // The pillow starts at 0.0075, inside the mattress, and ends at 0.0625, so only its top 0.0075
    // shows.
    addEightPointPrism(builder, cream, 5, chamferedRectangle(0.57f, 0.34f, 0.025f), 0.0075f, 0.0625f, 0, -0.73f);
    // The nine seams run from z = -0.4 to 0.84 and so begin clear of the pillow, which ends at
    // -0.56.
    for (int k = 0; k < 9; ++k) {
        builder.addBox(packColor(92, 103, 70), 5, {0, 0.057f, -0.4f + 0.155f * static_cast<float>(k)},
                       {0.67f, 0.004f, 0.009f}, identity);
    }
    // At x = 0.34 the long seams pass beside the pillow, whose half width is 0.285.
    for (const float x : {-0.34f, 0.34f}) {
        builder.addBox(packColor(175, 169, 128), 5, {x, 0.058f, 0.04f}, {0.008f, 0.006f, 1.75f}, identity);
    }
    for (const float z : {-0.72f, 0.72f}) {
        builder.addBox(dark, 5, {0.377f, -0.016f, z}, {0.025f, 0.028f, 0.11f}, identity);
    }
}

void addCashRegister(MeshBuilder& builder)
{
    const Matrix identity = MatrixIdentity();
    addEightPointPrism(builder, cream, 3, chamferedRectangle(0.5f, 0.47f, 0.018f), -0.1875f, -0.0025f, 0, 0.015f);
    addEightPointPrism(builder, packColor(158, 161, 140), 3, chamferedRectangle(0.44f, 0.27f, 0.022f), -0.0675f,
                       0.1775f, 0, -0.075f);
    builder.addBox(dark, 4, {0, 0.123f, -0.218f}, {0.32f, 0.067f, 0.009f}, identity);
    builder.addBox(steel, 3, {0.05f, -0.104f, 0.253f}, {0.18f, 0.025f, 0.012f}, identity);
    const PrismOutline key = chamferedRectangle(0.045f, 0.031f, 0.004f);
    // Four rows of six keys climb like stairs: each row lies 0.045 further back and 0.016 higher
    // than the one before. The cream keys are those where k + l is 0 or 7, which happens at (0,
    // 0), (2, 5) and (3, 4).
    for (int k = 0; k < 4; ++k) {
        for (int l = 0; l < 6; ++l) {
            const float step = 0.016f * static_cast<float>(k);
            addEightPointPrism(builder, (k + l) % 7 == 0 ? cream : dark, 4, key, 0.0025f + step, 0.0215f + step,
                               0.061f * static_cast<float>(l) - 0.155f, 0.185f - 0.045f * static_cast<float>(k));
        }
    }
    for (const float x : {-0.226f, 0.226f}) {
        for (const float z : {-0.195f, 0.195f}) {
            builder.addBox(dark, 4, {x, -0.179f, z}, {0.045f, 0.017f, 0.04f}, identity);
        }
    }
    for (int i = 0; i < 5; ++i) {
        builder.addBox(packColor(125, 79, 48), 3, {-0.19f + 0.083f * static_cast<float>(i), -0.08f, 0.254f},
                       {0.024f, 0.003f, 0.002f}, identity);
    }
    // Ends at 0.1875, which is 0.01 above the housing and as far above the origin as the base lies
    // below it.
    builder.addTube(cream, 5, 12, true, true, {0.16f, 0.14f, -0.07f}, {0.16f, 0.1875f, -0.07f}, 0.025f, -1.0f);
}

}  // namespace

MeshBuilder buildPalletMesh()
{
    MeshBuilder builder;
    const std::vector<StaticBox> boxes =
        palletCollisionBoxes(static_cast<double>(1.2f), static_cast<double>(0.16f), 1.0);
    const uint32_t shades[3] = {packColor(137, 108, 65), packColor(143, 112, 65), packColor(149, 116, 65)};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // Relies on the three stringers coming first in the list. The first board, i = 3, takes
        // shade 4 % 3 = 1, then come shades 2 and 0.
        addStaticBox(builder, i < 3 ? stringerColor : shades[(i + 1) % 3], 2, boxes[i]);
    }
    return builder;
}

Model buildPalletModel() { return buildPalletMesh().toModel(false); }

MeshBuilder buildFurnishingMesh(int32_t partKind)
{
    MeshBuilder builder;
    switch (static_cast<PartKind>(partKind)) {
    case PartKind::PottedTomatoPlant: addTomatoPot(builder); break;
    case PartKind::DewCollector: addDewCollector(builder); break;
    case PartKind::Bedroll: addBedroll(builder); break;
    case PartKind::CashRegister: addCashRegister(builder); break;
    case PartKind::Tomato: addTomatoModel(builder); break;
    case PartKind::Jerky: addJerkyModel(builder); break;
    // These four kinds must also have a case in addCampFurniture, which switches on the kind
    // again; one listed only here would come out empty.
    case PartKind::CampCot:
    case PartKind::SalvagedTable:
    case PartKind::MetalShelving:
    case PartKind::StorageCrate: addCampFurniture(builder, partKind); break;
    default: break;
    }
    return builder;
}

Model buildFurnishingModel(int32_t partKind) { return buildFurnishingMesh(partKind).toModel(false); }

}  // namespace korvale
