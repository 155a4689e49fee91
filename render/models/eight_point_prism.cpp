/*
 * Builds an eight-cornered outline and extrudes it upright into a closed solid; the outline's
 * point order decides which way the faces look.
 */
#include "render/models/eight_point_prism.h"

namespace korvale {

PrismOutline chamferedRectangle(float width, float depth, float chamfer)
{
    const float w = width / 2.0f;
    const float d = depth / 2.0f;
    const float c = chamfer;
    return {{{-w + c, -d}, {w - c, -d}, {w, -d + c}, {w, d - c}, {w - c, d}, {-w + c, d}, {-w, d - c}, {-w, -d + c}}};
}

void addEightPointPrism(MeshBuilder& builder, uint32_t color, int kind, const PrismOutline& outline, float y0,
                        float y1, float dx, float dz)
{
    const Vector3 bottomCentre{dx, y0, dz};
    const Vector3 topCentre{dx, y1, dz};
    for (int k = 1; k <= 8; ++k) {
        const Vector2 a = outline[k - 1];
        // The remainder brings the eighth edge back to point 0.
        const Vector2 b = outline[k % 8];
        const Vector3 a0{a.x + dx, y0, a.y + dz};
        const Vector3 a1{a.x + dx, y1, a.y + dz};
        const Vector3 b0{b.x + dx, y0, b.y + dz};
        const Vector3 b1{b.x + dx, y1, b.y + dz};
        builder.addQuad(color, kind, a0, a1, b1, b0);
        builder.addTriangle(color, kind, topCentre, b1, a1);
        builder.addTriangle(color, kind, bottomCentre, a0, b0);
    }
}

}  // namespace korvale
