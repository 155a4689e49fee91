/*
 * Maps a world prop kind to a triangle list, either borrowed from a furnishing or pallet builder
 * or put together here from tubes, boxes, quads and triangles. buildPropMesh makes the choice and
 * returns a fresh list by value, and buildPropModel uploads that same list. The shapes made here
 * are written in final coordinates, so nothing is moved or scaled afterwards in this code.
 */
#include "render/models/prop_models.h"

#include "gfx/math.h"
#include "render/models/furnishing_models.h"
#include "sim/construction/part_kind.h"
#include "world/building_layout.h"

namespace korvale {

namespace {

void addBarrel(MeshBuilder& b)
{
    const uint32_t metal = packColor(96, 123, 113);
    const uint32_t hoop = packColor(63, 60, 48);
    b.addTube(metal, 3, 20, true, true, {0, -0.52f, 0}, {0, 0.46f, 0}, 0.35f, 0.35f);
    // Bottom and top height of each hoop. Their radius of 0.363 stands 13 mm proud of the 0.35
    // body, so they show as raised bands.
    const float hoops[4][2] = {{-0.42f, -0.395f}, {-0.2f, -0.175f}, {0.2f, 0.225f}, {0.39f, 0.415f}};
    for (const auto& y : hoops) {
        b.addTube(hoop, 3, 20, true, true, {0, y[0], 0}, {0, y[1], 0}, 0.363f, 0.363f);
    }
    // The lid sits inset, a centimetre clear of the body's top.
    b.addTube(packColor(98, 104, 90), 3, 24, true, true, {0, 0.47f, 0}, {0, 0.49f, 0}, 0.33f, 0.33f);
    // Both fittings start at 0.485, 5 mm below the lid's upper face at 0.49, so no gap opens
    // beneath them.
    b.addTube(packColor(60, 56, 46), 3, 10, false, true, {0.17f, 0.485f, 0}, {0.17f, 0.52f, 0}, 0.055f, 0.055f);
    b.addTube(packColor(65, 68, 57), 3, 12, false, true, {-0.13f, 0.485f, 0.12f}, {-0.13f, 0.52f, 0.12f}, 0.035f,
              0.035f);
    // The plates are centred 1 mm beyond the body's 0.35 radius, which keeps them in front of the
    // metal.
    for (const float x : {-0.14f, -0.05f, 0.04f}) {
        b.addBox(packColor(186, 169, 108), 3, {x, 0.1f, -0.351f}, {0.065f, 0.14f, 0.004f}, MatrixIdentity());
    }
}

void addBraceBoard(MeshBuilder& b)
{
    b.addChamferedSlab(packColor(137, 104, 65), 2, {0, 0, 0}, {1, 1, 1}, 0.012f);
    // The nail heads end exactly at 0.5 to stay inside the unit cube. They are stretched with the
    // board, so they look round only where x and z are scaled alike.
    for (const float z : {-0.39f, 0.39f}) {
        b.addTube(packColor(63, 60, 52), 3, 8, true, true, {0, 0.499f, z}, {0, 0.5f, z}, 0.027f, 0.027f);
    }
}

// A sawtooth of 1/12 m pitch filling the unit cube: scaled flat by the prop's
// size it reads as a corrugated sheet.
void addShackRoof(MeshBuilder& b)
{
    const uint32_t rising = packColor(123, 135, 126);
    const uint32_t falling = packColor(111, 119, 111);
    const uint32_t ends = packColor(117, 81, 50);
    for (int i = 0; i < 12; ++i) {
        // Tooth i climbs from a to mid and drops to next. For i = 0 that is -0.5, about -0.458 and
        // about -0.417, and tooth 11 ends at 0.5.
        const float a = static_cast<float>(i) / 12.0f - 0.5f;
        const float mid = a + 1.0f / 24.0f;
        const float next = a + 1.0f / 12.0f;
        b.addQuad(rising, 3, {a, -0.5f, -0.5f}, {a, -0.5f, 0.5f}, {mid, 0.5f, 0.5f}, {mid, 0.5f, -0.5f});
        b.addQuad(falling, 3, {mid, 0.5f, -0.5f}, {mid, 0.5f, 0.5f}, {next, -0.5f, 0.5f}, {next, -0.5f, -0.5f});
        for (const float z : {-0.5f, 0.5f}) {
            b.addTriangle(ends, 3, {a, -0.5f, z}, {next, -0.5f, z}, {mid, 0.5f, z});
        }
    }
}

}  // namespace

MeshBuilder buildPropMesh(uint32_t propKind)
{
    switch (propKind) {
    case barrelPropKind: {
        MeshBuilder b;
        addBarrel(b);
        return b;
    }
    // Pallet and shack wall share one list, so a change to the pallet mesh shows in both.
    case palletPropKind:
    case shackWallPropKind:
        return buildPalletMesh();
    case shelvingPropKind:
        return buildFurnishingMesh(kindValue(PartKind::MetalShelving));
    case shackBracePropKind: {
        MeshBuilder b;
        addBraceBoard(b);
        return b;
    }
    case shackRoofPropKind: {
        MeshBuilder b;
        addShackRoof(b);
        return b;
    }
    case registerPropKind:
        return buildFurnishingMesh(kindValue(PartKind::CashRegister));
    case tablePropKind:
        return buildFurnishingMesh(kindValue(PartKind::SalvagedTable));
    case cratePropKind:
        return buildFurnishingMesh(kindValue(PartKind::StorageCrate));
    default:
        return {};
    }
}

Model buildPropModel(uint32_t propKind) { return buildPropMesh(propKind).toModel(false); }

}  // namespace korvale
