/*
 * Places props, parts and lying items in render space and answers aim and bounds queries against
 * those same placements. A pick puts the render origin at the ray's start, gets the item's model
 * and matrix from the selection code, and lets raycastModel narrow one best hit mesh by mesh.
 * Bounds follow the same path with the origin at the item. The origin scope must open before a
 * matrix is built, since matrices hold offsets from it; results return to world coordinates by
 * adding that origin in doubles.
 */
#include "render/renderer/model_raycast.h"

// The ray test carries the ray into the model's own frame without renormalising its
// direction, so a distance there is the same distance along the render-space ray
// whatever the matrix scales; the box test in that frame decides whether the mesh
// triangles are visited at all. A ray starting inside the box always tests the
// meshes (a camera inside a cab).

#include <algorithm>
#include <cmath>

#include "gfx/collision.h"
#include "gfx/math.h"
#include "render/renderer/frame_transforms.h"
#include "render/renderer/model_selection.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer_impl.h"
#include "world/building_layout.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

// The scale is the wanted size over the size the mesh was modelled at, so an axis taking the raw
// size belongs to a mesh one unit long there. A table 4.25 along x gives 4.25 / 2.125 = 2.
Vector3 propScale(const WorldProp& prop)
{
    const Vec3& s = prop.size;
    Vec3 scale{1.0, 1.0, 1.0};
    switch (prop.kind) {
    case shackWallPropKind:
        scale = {s.x / static_cast<double>(1.2f), s.y / static_cast<double>(0.16f), s.z};
        break;
    case shackBracePropKind:
    case shackRoofPropKind:
        scale = s;
        break;
    case tablePropKind:
        scale = {s.x / 2.125, s.y, s.z / 0.875};
        break;
    case cratePropKind:
        scale = {s.x, s.y / 0.75, s.z / 0.75};
        break;
    default:
        break;
    }
    return {static_cast<float>(scale.x), static_cast<float>(scale.y), static_cast<float>(scale.z)};
}

// Faces count as inside, so a ray starting exactly on the box skips the box test and goes on to
// the triangles.
bool insideBox(const Vector3& p, const BoundingBox& box)
{
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z
           && p.z <= box.max.z;
}

Vector3 toFloats(const Vec3& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

Vec3 toDoubles(const Vector3& v) { return {v.x, v.y, v.z}; }

}  // namespace

Matrix propRenderTransform(const WorldProp& prop)
{
    const Vector3 scale = propScale(prop);
    const YawPitchRoll turn = yawPitchRollOf(prop.yaw, prop.pitch, prop.roll);
    // Each column is a turned unit axis times its own scale, so a tilted prop stretches along its
    // own edges rather than the world's.
    return columnMatrix(rotateYawPitchRoll(turn, {1.0, 0.0, 0.0}) * static_cast<double>(scale.x),
                        rotateYawPitchRoll(turn, {0.0, 1.0, 0.0}) * static_cast<double>(scale.y),
                        rotateYawPitchRoll(turn, {0.0, 0.0, 1.0}) * static_cast<double>(scale.z),
                        prop.position - renderOrigin);
}

Matrix partModelTransform(const World& world, const Part& part)
{
    return scaledColumns(partRenderTransform(world, part), itemRenderExtents(part));
}

// best is both limit and result: the caller seeds its distance with the reach, and only a strictly
// nearer hit replaces it. A null or empty model leaves it as it was.
void Renderer::Impl::raycastModel(const Model* model, RayCollision& best, const Matrix& matrix, const Ray& ray) const
{
    if (model == nullptr || model->meshCount <= 0) {
        return;
    }
    const Matrix inverse = MatrixInvert(matrix);
    const Vector3 localOrigin = Vector3Transform(ray.position, inverse);
    // A direction is carried without the translation.
    const Vector3 localDirection{
        inverse.m0 * ray.direction.x + inverse.m4 * ray.direction.y + inverse.m8 * ray.direction.z,
        inverse.m1 * ray.direction.x + inverse.m5 * ray.direction.y + inverse.m9 * ray.direction.z,
        inverse.m2 * ray.direction.x + inverse.m6 * ray.direction.y + inverse.m10 * ray.direction.z};
    const BoundingBox box = modelBoundsOf(model);
    if (!insideBox(localOrigin, box)) {
        // With a matrix that doubles x, a render direction of (1, 0, 0) becomes (0.5, 0, 0) here;
        // a box face 3 units away in the model is then met at distance 6, directly comparable with
        // best.distance. Normalising would give 3 and spoil the early exit.
        const RayCollision boxHit = GetRayCollisionBox(Ray{localOrigin, localDirection}, box);
        if (!boxHit.hit || boxHit.distance > best.distance) {
            return;
        }
    }
    for (int i = 0; i < model->meshCount; ++i) {
        const RayCollision hit = GetRayCollisionMesh(ray, model->meshes[i], matrix);
        if (hit.hit && hit.distance >= 0.0f && hit.distance < best.distance) {
            best = hit;
        }
    }
}

AimHit Renderer::pickWorldItem(const World& world, const WorldItem& item, float reach, const Vec3& origin,
                               const Vec3& direction)
{
    Impl& r = *impl;
    const RenderOriginScope scope(origin);
    AimHit result;
    // Written as a negated comparison so that a NaN reach is refused too.
    if (!(reach > 0.0f) || !r.loaded || world.isResourceRemoved(item.id)) {
        result.distance = std::max(reach, 0.0f);
        result.point = origin;
        return result;
    }
    Vector3 d = toFloats(direction);
    const float length = Vector3Length(d);
    if (length > 0.0f) {
        d = {d.x / length, d.y / length, d.z / length};
    }
    const Model* model = r.modelForTarget(item);
    const Matrix matrix = r.worldItemTransform(world, item, model);
    // A miss leaves best at the full reach with a zero point, which the origin added below turns
    // into the ray's start.
    RayCollision best{};
    best.hit = false;
    best.distance = reach;
    r.raycastModel(model, best, matrix, Ray{{0.0f, 0.0f, 0.0f}, d});
    result.hit = best.hit;
    result.distance = best.distance;
    result.point = toDoubles(best.point) + origin;
    result.normal = toDoubles(best.normal);
    return result;
}

Vec3 Renderer::worldItemRestPosition(const World& world, const WorldItem& item)
{
    Impl& r = *impl;
    const Model* model = r.modelForTarget(item);
    const BoundingBox box = r.modelBoundsOf(model);
    return r.worldItemRestPosition(world, item, r.worldItemExtents(item), box);
}

std::array<double, 6> Renderer::worldItemBounds(const World& world, const WorldItem& item)
{
    Impl& r = *impl;
    const Vec3 position{item.x, item.y, item.z};
    const RenderOriginScope scope(position);
    const Model* model = r.modelForTarget(item);
    const BoundingBox box = r.modelBoundsOf(model);
    const Matrix matrix = r.worldItemTransform(world, item, model);
    const BoundingBox placed = TransformBoundingBox(box, matrix);
    const Vec3 min = toDoubles(placed.min) + position;
    const Vec3 max = toDoubles(placed.max) + position;
    return {min.x, min.y, min.z, max.x, max.y, max.z};
}

void Renderer::setPreservedRigCreature(uint64_t id) { impl->preservedRigCreature = id; }

}  // namespace korvale
