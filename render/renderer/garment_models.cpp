/*
 * Makes the mesh of a single garment out of the builders that dress the avatar. The item kind
 * picks the route: boots and gloves are cut from a dressed body, sandals consist of details alone,
 * and the rest use the worn mesh. All routes append to one skinned builder, whose mesh is returned
 * without its bindings.
 */
#include "render/renderer/garment_models.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "render/models/avatar_body_mesh.h"
#include "render/models/garment_details.h"
#include "render/models/skinned_mesh_builder.h"
#include "render/models/worn_item_mesh.h"
#include "sim/characters/character_state.h"
#include "world/item_kind.h"

namespace korvale {

namespace {

constexpr std::size_t feetSlot = 3, handsSlot = 4;

// A body wearing only the boots or the gloves, cut down to the garment: its skin
// dropped, and of the rest only the triangles where hands or feet are.
void addCutGarment(SkinnedMeshBuilder& garment, int32_t kind)
{
    std::array<int32_t, clothingSlotCount> clothing{};
    // Anything other than work boots is treated as gloves, so the caller must filter the kinds
    // first.
    const bool gloves = kind != kindValue(ItemKind::WorkBoots);
    clothing[gloves ? handsSlot : feetSlot] = kind;
    SkinnedMeshBuilder body;
    SkinnedMeshBuilder head;
    buildAvatarBodyMesh(body, head, clothing, false, false);
    const std::vector<MeshVertex>& vertices = body.mesh.vertices;
    for (std::size_t t = 0; t + 2 < vertices.size(); t += 3) {
        // The first vertex's material stands for the whole triangle.
        if (vertices[t].materialKind == materialValue(MaterialKind::Skin)) {
            continue;
        }
        const float cx = (vertices[t].position.x + vertices[t + 1].position.x + vertices[t + 2].position.x) / 3.0f;
        const float cy = (vertices[t].position.y + vertices[t + 1].position.y + vertices[t + 2].position.y) / 3.0f;
        // The absolute value keeps both hands: a centroid at x -0.3, y 0.8 passes just as one at x
        // 0.3 does.
        const bool kept = gloves ? (std::fabs(cx) > 0.27f && cy < 0.837f) : cy < 0.26f;
        if (!kept) {
            continue;
        }
        garment.mesh.appendTriangle(vertices[t], vertices[t + 1], vertices[t + 2]);
        for (std::size_t k = 0; k < 3; ++k) {
            // Bindings run parallel to the vertices, so each copied vertex needs its own.
            garment.bindings.push_back(body.bindings[t + k]);
        }
    }
}

}  // namespace

MeshBuilder buildGarmentMesh(int32_t itemKind)
{
    SkinnedMeshBuilder garment;
    // Comparing against the two end kinds relies on the clothing kinds being consecutive in the
    // enum.
    if (itemKind < kindValue(ItemKind::CanvasCap) || itemKind > kindValue(ItemKind::DesertScarf)) {
        return garment.mesh;
    }
    if (itemKind == kindValue(ItemKind::WorkBoots) || itemKind == kindValue(ItemKind::FingerlessGloves)
        || itemKind == kindValue(ItemKind::WorkGloves)) {
        addCutGarment(garment, itemKind);
    } else if (itemKind != kindValue(ItemKind::Sandals)) {
        addWornItemMesh(garment, itemKind);
    }
    addGarmentDetails(garment, itemKind);
    return garment.mesh;
}

}  // namespace korvale
