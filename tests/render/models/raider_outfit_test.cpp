/*
 * Dresses a figure the way the avatar build does, applies a raider variant to it and checks what
 * changed in the body and head meshes. The head is cut down to its skin triangles and then given
 * new gear, while the body keeps its vertices, has them recoloured and gets gear appended. The
 * tests therefore record skin counts or vertex counts before the outfit is applied and use them
 * afterwards as the boundary between old and new geometry. Each vertex has a skin binding at the
 * same index, so the two lists must stay equal in length.
 */
#include "render/models/raider_outfit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <utility>

#include "render/models/avatar_body_mesh.h"
#include "render/models/avatar_head.h"
#include "render/models/garment_details.h"
#include "render/models/hand_refinement.h"
#include "render/models/skinned_mesh_builder.h"
#include "render/models/worn_item_mesh.h"
#include "sim/characters/character_state.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

// The body and head meshes of a figure as the avatar build has them before its outfit.
struct Meshes {
    SkinnedMeshBuilder body;
    SkinnedMeshBuilder head;
};

// Builds the body and head first, then adds the details of each clothing slot, and refines the
// hands last. The result is a fresh pair of meshes on every call, which matters because applying
// an outfit changes them in place.
Meshes dressed(const std::array<int32_t, clothingSlotCount>& clothing)
{
    Meshes m;
    CharacterState state;
    state.clothing = clothing;
    buildAvatarBodyMesh(m.body, m.head, clothing, false, false);
    addAvatarHead(m.head, state);
    for (const int32_t kind : clothing) {
        // Hats, goggles and scarves belong to the head mesh, the one the outfit later strips. Any
        // other kind, including an Empty slot, goes to the garment details on the body.
        if (kind == kindValue(ItemKind::CanvasCap) || kind == kindValue(ItemKind::WideBrimHat)
            || kind == kindValue(ItemKind::Goggles) || kind == kindValue(ItemKind::DesertScarf)) {
            addWornItemMesh(m.head, kind);
        } else {
            addGarmentDetails(m.body, kind);
        }
    }
    refineAvatarHands(m.body);
    return m;
}

// A hat, goggles and scarf over the player's own hair.
constexpr std::array<int32_t, clothingSlotCount> fullKit{
    kindValue(ItemKind::WideBrimHat), kindValue(ItemKind::FieldJacket), kindValue(ItemKind::WorkTrousers),
    kindValue(ItemKind::WorkBoots),   kindValue(ItemKind::WorkGloves),  kindValue(ItemKind::DesertScarf)};

// Counts whole triangles by the material of their first vertex. Writing the bound as t + 2 < size
// avoids the unsigned wraparound that size - 2 would cause on an empty mesh.
std::size_t skinTriangles(const SkinnedMeshBuilder& b)
{
    std::size_t count = 0;
    for (std::size_t t = 0; t + 2 < b.mesh.vertices.size(); t += 3) {
        count += b.mesh.vertices[t].materialKind == materialValue(MaterialKind::Skin) ? 1 : 0;
    }
    return count;
}

// Shifts 0, 8, 16 and 24 pick red, green, blue and alpha from a packed colour.
uint8_t channel(uint32_t color, int shift) { return static_cast<uint8_t>((color >> shift) & 0xFFu); }

// Measures the scarf from its own builder, so the expected head size follows any change to that
// mesh.
std::size_t scarfTriangles()
{
    SkinnedMeshBuilder scarf;
    addWornItemMesh(scarf, 40);
    return scarf.mesh.vertices.size() / 3;
}

TEST(RaiderOutfit, HeadKeepsOnlyItsSkinThenTheVariantsOwnGear)
{
    struct Case { int32_t variant; std::size_t gear; bool scarf; };
    // The gear is counted in triangles: 404 for variant 0, 320 for variant 1, and the scarf plus
    // 360 for variant 2.
    const Case cases[] = {
        {0, 224 + 160 + 20, false},
        {1, 96 + 32 + 12 + 160 + 20, false},
        {2, scarfTriangles() + 180 + 160 + 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        Meshes m = dressed(fullKit);
        const std::size_t skin = skinTriangles(m.head);
        // Makes sure the dressed head has something besides skin; otherwise the test couldn't show
        // that anything was removed.
        ASSERT_LT(skin, m.head.mesh.vertices.size() / 3);
        applyRaiderOutfit(m.body, m.head, c.variant);
        // Kept skin and new gear must account for the whole mesh, so leftover hair or hat
        // triangles would show up as a wrong count.
        ASSERT_EQ(m.head.mesh.vertices.size(), 3 * (skin + c.gear));
        ASSERT_EQ(m.head.bindings.size(), m.head.mesh.vertices.size());
        for (std::size_t t = 0; t < skin; ++t) {
            // The skin comes first in the list, which lets other code and tests address it as the
            // first 3 * skin vertices.
            ASSERT_EQ(m.head.mesh.vertices[3 * t].materialKind, 14.0f) << t;
        }
        if (c.scarf) {
            SkinnedMeshBuilder scarf;
            addWornItemMesh(scarf, 40);
            // The scarf is the first gear after the skin. Its x must equal the plain scarf's, so
            // the widening that variant 2 gives the head's skin must not be applied to it.
            const MeshVertex& first = m.head.mesh.vertices[3 * skin];
            EXPECT_EQ(first.position.x, scarf.mesh.vertices[0].position.x);
            EXPECT_EQ(first.position.y, scarf.mesh.vertices[0].position.y);
            EXPECT_EQ(m.head.bindings[3 * skin], scarf.bindings[0]);
        }
        for (const MeshVertex& v : m.head.mesh.vertices) {
            ASSERT_NE(v.materialKind, 5.0f);
        }
    }
}

TEST(RaiderOutfit, ClothIsDyedTheVariantsMottledColour)
{
    const uint8_t dye[3] = {78, 64, 45};
    Meshes m = dressed({kindValue(ItemKind::Empty), kindValue(ItemKind::WorkShirt), kindValue(ItemKind::WorkTrousers),
                        kindValue(ItemKind::WorkBoots), kindValue(ItemKind::WorkGloves), kindValue(ItemKind::Empty)});
    // Gear is appended after this index. It has to stay out of the loop because it can carry the
    // undimmed dye, which is brighter than the range allowed for cloth.
    const std::size_t before = m.body.mesh.vertices.size();
    applyRaiderOutfit(m.body, m.head, 0);
    std::size_t cloth = 0;
    for (std::size_t i = 0; i < before; ++i) {
        const uint32_t color = m.body.mesh.vertices[i].color;
        if (m.body.mesh.vertices[i].materialKind == materialValue(MaterialKind::Skin)) {
            continue;
        }
        ++cloth;
        for (int k = 0; k < 3; ++k) {
            const uint8_t value = channel(color, 8 * k);
            // Mottling scales the dye by 0.68 to 0.92 and the bounds are rounded down: red 78
            // gives 53 to 71, green 64 gives 43 to 58 and blue 45 gives 30 to 41.
            ASSERT_GE(value, static_cast<uint8_t>(std::floor(0.68 * dye[k]))) << i;
            ASSERT_LE(value, static_cast<uint8_t>(std::floor(0.92 * dye[k]))) << i;
        }
        ASSERT_EQ(channel(color, 24), 255);
    }
    // Guards against an empty pass: if no vertex counted as cloth, the checks in the loop would
    // never run.
    EXPECT_GT(cloth, 1000u);
}

TEST(RaiderOutfit, SkinToneByVariant)
{
    struct Case { int32_t variant; uint8_t r, g, b; };
    // A skin colour of (250, 200, 100): variant 1 darkest, variant 2 lightest with red capped.
    const Case cases[] = {{0, 225, 169, 79}, {1, 180, 135, 63}, {2, 255, 203, 95}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        // The head stays empty, so the outfit must also cope with a head that has no triangles.
        SkinnedMeshBuilder body, head;
        body.mesh.addTriangle(packColor(250, 200, 100), 14, {0.0f, 1.0f, 0.0f}, {0.1f, 1.0f, 0.0f},
                              {0.0f, 1.1f, 0.0f});
        // The triangle was added straight to the mesh, so its three bindings have to be supplied
        // by hand to keep both lists the same length.
        body.bindings.assign(3, SkinBinding{2, 2, 0.0f, 0.0f});
        applyRaiderOutfit(body, head, c.variant);
        // Gear is added behind the existing triangle, so vertex 0 is still the skin under test.
        const uint32_t color = body.mesh.vertices[0].color;
        EXPECT_EQ(channel(color, 0), c.r);
        EXPECT_EQ(channel(color, 8), c.g);
        EXPECT_EQ(channel(color, 16), c.b);
    }
}

TEST(RaiderOutfit, HeadWidthByVariant)
{
    Meshes player = dressed(fullKit);
    float playerWidth = 0.0f;
    for (std::size_t t = 0; t + 2 < player.head.mesh.vertices.size(); t += 3) {
        if (player.head.mesh.vertices[t].materialKind == materialValue(MaterialKind::Skin)) {
            for (std::size_t k = t; k < t + 3; ++k) {
                // The largest distance from x = 0 over skin alone; the hat and scarf are left out
                // because they could reach further than the head.
                playerWidth = std::fmax(playerWidth, std::fabs(player.head.mesh.vertices[k].position.x));
            }
        }
    }
    // Taken from the untouched player. Each figure below is dressed in the same kit, so its skin
    // has the same count and fills the front of its head list once the outfit is applied.
    const std::size_t skin = skinTriangles(player.head);
    for (const auto& [variant, factor] : {std::pair{0, 1.12f}, std::pair{1, 0.96f}, std::pair{2, 1.02f}}) {
        SCOPED_TRACE(variant);
        Meshes m = dressed(fullKit);
        applyRaiderOutfit(m.body, m.head, variant);
        float width = 0.0f;
        for (std::size_t i = 0; i < 3 * skin; ++i) {
            width = std::fmax(width, std::fabs(m.head.mesh.vertices[i].position.x));
        }
        // Both values are half widths, so their ratio is the variant's scale: 1.12 widens the head
        // by 12 percent and 0.96 narrows it by 4.
        EXPECT_NEAR(width / playerWidth, factor, 1e-5f);
    }
}

TEST(RaiderOutfit, BodyGearIsTheSameForEveryVariant)
{
    const uint32_t dyes[3] = {packColor(78, 64, 45), packColor(60, 67, 62), packColor(104, 72, 48)};
    for (const int32_t variant : {0, 1, 2}) {
        SCOPED_TRACE(variant);
        Meshes m =
            dressed({kindValue(ItemKind::Empty), kindValue(ItemKind::FieldJacket), kindValue(ItemKind::WorkTrousers),
                     kindValue(ItemKind::WorkBoots), kindValue(ItemKind::WorkGloves), kindValue(ItemKind::Empty)});
        const std::size_t before = m.body.mesh.vertices.size();
        applyRaiderOutfit(m.body, m.head, variant);
        // 377 triangles add 1131 vertices whichever variant is chosen; only colours may differ.
        ASSERT_EQ(m.body.mesh.vertices.size(), before + 3 * 377);
        ASSERT_EQ(m.body.bindings.size(), m.body.mesh.vertices.size());
        std::size_t steel = 0;
        // Starts at the first added vertex, so the garments' own materials don't affect the steel
        // count.
        for (std::size_t i = before; i < m.body.mesh.vertices.size(); ++i) {
            const MeshVertex& v = m.body.mesh.vertices[i];
            ASSERT_NE(v.materialKind, 5.0f);
            if (v.materialKind == materialValue(MaterialKind::Steel)) {
                ++steel;
                // The shoulder pad: left shoulder, carried by the chest.
                EXPECT_LT(v.position.x, -0.1f);
                EXPECT_GT(v.position.y, 1.37f);
                EXPECT_EQ(m.body.bindings[i], (SkinBinding{2, 2, 0.0f, 0.0f}));
            }
        }
        // All the steel in the added gear is the pad's 32 triangles, 96 vertices in total.
        EXPECT_EQ(steel, 32u * 3u);
        // The torn hem closes the list in the exact cloth colour, on the pelvis.
        const std::size_t last = m.body.mesh.vertices.size() - 1;
        EXPECT_EQ(m.body.bindings[last], (SkinBinding{0, 0, 0.0f, 0.0f}));
        EXPECT_EQ(m.body.mesh.vertices[last].materialKind, 15.0f);
        // Unlike the mottled garments, the hem must match the dye exactly, so it shows directly
        // which variant's colour was used.
        EXPECT_EQ(m.body.mesh.vertices[last].color, dyes[variant]);
    }
}

}  // namespace
}  // namespace korvale
