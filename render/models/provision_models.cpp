/*
 * Builds small food and drink items by nesting simple solids whose surfaces differ by a millimetre
 * or less, so that labels, bands and emblems show over the body beneath. buildProvisionMesh picks
 * the bottle or the can and returns its own list, which buildProvisionModel uploads. The tomato
 * and jerky functions append to a list the caller already holds and are not reached through either
 * of those. When changing a radius or depth, keep the order of the layers, or an outer detail
 * sinks into the one below.
 */
#include "render/models/provision_models.h"

#include <cmath>
#include <utility>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/eight_point_prism.h"
#include "sim/construction/part_kind.h"

namespace korvale {

using namespace detail;

namespace {

// A 24-sided capped tube along y; r1 < 0 keeps r0.
void addUpright(MeshBuilder& builder, uint32_t color, int kind, float y0, float y1, float r0, float r1 = -1.0f)
{
    builder.addTube(color, kind, 24, true, true, {0, y0, 0}, {0, y1, 0}, r0, r1);
}

void addWaterBottle(MeshBuilder& builder)
{
    const uint32_t plastic = packColor(124, 187, 192);
    const uint32_t rib = packColor(151, 204, 208);
    const uint32_t blue = packColor(38, 107, 142);
    // The body is a stack of tubes from the base up. Each starts at the height and radius where
    // the last one ended, so changing one end means changing its neighbour too.
    addUpright(builder, plastic, 18, -0.135f, -0.122f, 0.039f, 0.045f);
    addUpright(builder, plastic, 18, -0.122f, -0.106f, 0.045f, 0.043f);
    addUpright(builder, plastic, 18, -0.106f, 0.051f, 0.043f);
    addUpright(builder, plastic, 18, 0.051f, 0.071f, 0.043f, 0.04f);
    addUpright(builder, plastic, 18, 0.071f, 0.093f, 0.04f, 0.026f);
    addUpright(builder, plastic, 18, 0.093f, 0.099f, 0.026f, 0.018f);
    addUpright(builder, plastic, 18, 0.099f, 0.116f, 0.018f);
    addUpright(builder, plastic, 18, 0.116f, 0.116f, 0.018f, 0.02f);
    // The ribs stay clear of the label, which spans -0.058 to 0.009: the third ends at -0.064 and
    // the fourth starts at 0.026.
    for (const float y : {-0.104f, -0.087f, -0.07f, 0.026f, 0.043f}) {
        addUpright(builder, rib, 18, y, y + 0.006f, 0.045f, 0.044f);
    }
    // The layers step outward from the 0.043 wall: label 0.044, blue bands 0.0445, emblem 0.0446.
    addUpright(builder, packColor(222, 222, 188), 18, -0.058f, 0.009f, 0.044f);
    for (const float y : {-0.056f, 0.001f}) {
        addUpright(builder, blue, 18, y, y + 0.008f, 0.0445f);
    }
    addUpright(builder, blue, 18, 0.113f, 0.135f, 0.022f);
    // Twenty grip ridges 18 degrees apart, centred on the cap's own radius so that about half of
    // each stands out.
    for (int k = 0; k < 20; ++k) {
        const float a = static_cast<float>(k) * pi / 10.0f;
        const float x = 0.022f * std::cos(a);
        const float z = 0.022f * std::sin(a);
        builder.addTube(packColor(73, 140, 168), 18, 5, true, true, {x, 0.116f, z}, {x, 0.132f, z}, 0.0013f, -1.0f);
    }
    // The emblem is a flattened ellipsoid with a triangle on top. The triangle's base at -0.025
    // lies inside the ellipse, which is about 8.7 mm wide to each side there, so the two read as
    // one drop.
    for (const float z : {-0.0446f, 0.0446f}) {
        builder.addEllipsoid(blue, 18, 12, 6, {0, -0.028f, z}, {0.009f, 0.012f, 0.0006f});
        // The tip faces out of the label on either side of the bottle.
        const Vector3 left{-0.007f, -0.025f, z};
        const Vector3 top{0, -0.009f, z};
        const Vector3 right{0.007f, -0.025f, z};
        if (z < 0) {
            builder.addTriangle(blue, 18, left, top, right);
        } else {
            builder.addTriangle(blue, 18, right, top, left);
        }
    }
}

void addCannedFood(MeshBuilder& builder)
{
    const uint32_t tin = packColor(176, 181, 169);
    const uint32_t rim = packColor(210, 208, 185);
    addUpright(builder, tin, 13, -0.057f, 0.057f, 0.05f);
    // The label stands 1 mm outside the tin, its stripes another half millimetre, and the rims
    // furthest out at 0.0525.
    addUpright(builder, packColor(167, 155, 94), 18, -0.043f, 0.043f, 0.051f);
    addUpright(builder, rim, 13, -0.055f, -0.051f, 0.0525f);
    addUpright(builder, rim, 13, 0.053f, 0.057f, 0.0525f);
    for (const float y : {-0.036f, 0.029f}) {
        addUpright(builder, packColor(140, 65, 42), 18, y, y + 0.007f, 0.0515f);
    }
    addUpright(builder, tin, 13, 0.057f, 0.06f, 0.0485f);

    // The pull ring is built about the x axis and laid flat on the lid by swapping x
    // and y. That swap is a mirror, so each triangle's corners are put back in
    // counter-clockwise order to keep the ring's outside facing out.
    const std::size_t first = builder.vertices.size();
    builder.addTorus(packColor(102, 109, 103), 13, 16, 6, 0, 0, 0.012f, 0.003f, 0.002f);
    for (std::size_t k = first; k < builder.vertices.size(); ++k) {
        MeshVertex& v = builder.vertices[k];
        // A point at (0.002, 0.012, 0) lands at (0.012, 0.061, -0.005). The normal takes the swap
        // but not the offsets, since it is a direction.
        v.position = {v.position.y, v.position.x + 0.059f, v.position.z - 0.005f};
        v.normal = {v.normal.y, v.normal.x, v.normal.z};
    }
    for (std::size_t k = first; k + 2 < builder.vertices.size(); k += 3) {
        std::swap(builder.vertices[k + 1], builder.vertices[k + 2]);
    }
    builder.addTube(tin, 13, 10, true, true, {0, 0.059f, 0.017f}, {0, 0.06f, 0.017f}, 0.004f, -1.0f);
    // The beans are centred at the label's radius on both sides of the can and are only 1 mm deep
    // either way.
    for (const float z : {-0.051f, 0.051f}) {
        for (const Vector3 bean : {Vector3{-0.017f, -0.004f, z}, Vector3{-0.002f, 0.005f, z},
                                   Vector3{0.013f, -0.004f, z}}) {
            builder.addEllipsoid(packColor(108, 91, 49), 18, 10, 6, bean, {0.006f, 0.009f, 0.001f});
        }
    }
}

}  // namespace

void addTomatoModel(MeshBuilder& builder)
{
    builder.addEllipsoid(packColor(206, 57, 35), 6, 16, 9, {0, 0, 0}, {0.0375f, 0.034f, 0.0375f});
    const float degree = pi / 180.0f;
    // Five leaves 72 degrees apart, each with its third corner turned 40 degrees further round.
    // The outer point at radius 0.022 sits at 0.028, about half a millimetre above the fruit,
    // whose surface there is near 0.0275.
    for (int k = 0; k < 5; ++k) {
        const float t = static_cast<float>(72 * k) * degree;
        const float tip = t + 40.0f * degree;
        const Vector3 top{0, 0.034f, 0};
        const Vector3 point{0.022f * std::cos(t), 0.028f, 0.022f * std::sin(t)};
        const Vector3 end{0.006f * std::cos(tip), 0.036f, 0.006f * std::sin(tip)};
        // Wound to face up, away from the fruit it lies on.
        builder.addTriangle(packColor(66, 102, 42), 6, top, end, point);
    }
    // The stalk starts 2 mm below the top of the fruit, so its lower end stays hidden, and leans 4
    // mm towards +x.
    builder.addTube(packColor(71, 99, 43), 6, 5, true, true, {0, 0.032f, 0}, {0.004f, 0.042f, 0}, 0.003f, -1.0f);
}

void addJerkyModel(MeshBuilder& builder)
{
    const Matrix identity = MatrixIdentity();
    const PrismOutline pouch{{{-0.044f, -0.01f},
                              {0.044f, -0.01f},
                              {0.05f, -0.004f},
                              {0.05f, 0.004f},
                              {0.044f, 0.01f},
                              {-0.044f, 0.01f},
                              {-0.05f, 0.004f},
                              {-0.05f, -0.004f}}};
    addEightPointPrism(builder, packColor(139, 71, 42), 5, pouch, -0.075f, 0.075f, 0, 0);
    // The details go on the -z side only, where the pouch's front lies at -0.01. The seal strips
    // at -0.011 straddle that face.
    for (const float y : {-0.068f, 0.068f}) {
        builder.addBox(packColor(197, 161, 100), 5, {0, y, -0.011f}, {0.098f, 0.009f, 0.003f}, identity);
    }
    builder.addBox(packColor(188, 179, 143), 5, {0, 0.008f, -0.011f}, {0.076f, 0.064f, 0.002f}, identity);
    // The strips stand in front of the label, 2 mm nearer the viewer at -0.013, or the label would
    // hide them.
    for (const float x : {-0.022f, 0.0f, 0.022f}) {
        builder.addBox(packColor(104, 55, 33), 5, {x, 0.01f, -0.013f}, {0.012f, 0.041f, 0.002f}, identity);
    }
}

MeshBuilder buildProvisionMesh(int32_t partKind)
{
    // Stays empty when neither kind matches, which includes the tomato and the jerky.
    MeshBuilder builder;
    if (partKind == kindValue(PartKind::WaterBottle)) {
        addWaterBottle(builder);
    } else if (partKind == kindValue(PartKind::CannedFood)) {
        addCannedFood(builder);
    }
    return builder;
}

Model buildProvisionModel(int32_t partKind) { return buildProvisionMesh(partKind).toModel(false); }

}  // namespace korvale
