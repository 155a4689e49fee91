/*
 * Finds the first surface a ray meets and names the prop, jeep, jeep component or part it belongs
 * to. The public query runs a direct pick at once or, while the memo is on, looks for a stored
 * pick along the same ray and makes one if none fits. The direct pick moves the render origin to
 * the ray's start, then hands one shared best hit through terrain, scenery, vehicles, parts,
 * lights, radios, trees and boulders. The distance in that hit only shrinks, so each test is
 * bounded by those before it. Models and placements are chosen to match what is drawn, so a change
 * to either belongs in both places.
 */
#include "render/renderer/aim_picking.h"

// A direct pick works in single precision in a frame centred on the ray origin and
// tests the object classes in a fixed order; a test only ever makes the best hit
// strictly nearer, so of two equally near surfaces the one tested first stays. An
// object's identity is noted with the distance its tests brought best to, and an
// output receives its note only when that distance is still the final one, which
// lets any nearer hit found later cancel it.
//
// The memo path answers identical rays of one HUD draw from one direct query made
// with a reach of at least 6 m; shorter reaches on the same ray reuse it.

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/collision.h"
#include "gfx/math.h"
#include "render/mesh/mesh_builder.h"
#include "render/models/driver_controls_pose.h"
#include "render/renderer/clustered_raycast.h"
#include "render/renderer/frame_transforms.h"
#include "render/renderer/model_raycast.h"
#include "render/renderer/model_selection.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer_impl.h"
#include "sim/construction/light_sources.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/radio_beacon.h"
#include "sim/vehicles/part_pose.h"
#include "world/new_world.h"
#include "world/points_of_interest.h"
#include "world/trees_boulders.h"
#include "world/world.h"
#include "world/building_layout.h"

namespace korvale {

namespace {

// This slot is handled apart from the other components because it is two models, a fixed column
// and a wheel that turns with the steering.
constexpr int32_t jeepSteeringSlot = 9;
// Worlds at or above this content revision use the late diner and shed models; older ones keep the
// early models.
constexpr int32_t lateContentRevision = 5;
constexpr float memoReach = 6.0f;  // metres: the farthest prompt of a HUD draw
// Boulder searches stop at this radius in metres however long the reach is: a reach of 1198 and
// one of 5000 search the same area.
constexpr float maxBoulderReach = 1200.0f;

// Outputs of one pick, at their none values.
struct AimOutputs {
    bool jeepHit = false;
    int32_t partId = 0;
    int32_t jeepComponent = -1;
    uint64_t propId = 0;
};

// An identity noted with the best distance its tests reached; -1 = not noted.
template <typename T>
struct Note {
    T value{};
    float distance = -1.0f;
};

// Tells the compact steering part from the standard one by its size alone, to within 1 mm per
// axis: a width of 0.3405 still matches, 0.35 does not.
bool isCompactSteering(const Part& part)
{
    return std::abs(part.size.x - 0.34) <= 0.001 && std::abs(part.size.y - 0.32) <= 0.001
           && std::abs(part.size.z - 0.48) <= 0.001;
}

// Subtracts in double before narrowing to float. At 100 km from the world origin floats are almost
// 8 mm apart, so narrowing first would make near surfaces jump.
Vector3 toRender(const Vec3& world)
{
    const Vec3 local = world - renderOrigin;
    return {static_cast<float>(local.x), static_cast<float>(local.y), static_cast<float>(local.z)};
}

Vec3 widened(const Vector3& v) { return {v.x, v.y, v.z}; }

// Squared length of a - b, the differences in double, squared and summed in float.
float closeness(const Vec3& a, const Vec3& b)
{
    const auto dx = static_cast<float>(a.x - b.x);
    const auto dy = static_cast<float>(a.y - b.y);
    const auto dz = static_cast<float>(a.z - b.z);
    return dx * dx + dy * dy + dz * dz;
}

// The one door for model tests in this pick. The flag swaps the clustered search for the plain
// one, and both work on the same best hit.
void castModel(const Renderer::Impl& r, const Model* model, RayCollision& best, const Matrix& matrix, const Ray& ray)
{
    if (aimPickingPlainRaycast) {
        r.raycastModel(model, best, matrix, ray);
    } else {
        raycastModelClustered(r, model, best, matrix, ray);
    }
}

// Runs one full pick without touching the memo. The outputs are reset first, so an early return
// leaves them at their none values. The part met is reported only through the outputs; the hit's
// own part id stays 0. An excluded vehicle of 0 means the built-in jeep, a positive number a
// build, and a negative one nothing.
AimHit pickDirect(Renderer::Impl& r, const World& world, bool includeJeep, float reach, const Vec3& origin,
                  const Vec3& direction, int32_t excludeVehicle, AimOutputs& out)
{
    out = AimOutputs{};
    // Must come before any transform is made: the placements below are relative to the render
    // origin, and the ray is assumed to start at zero in that frame.
    const RenderOriginScope scope(origin);
    AimHit result;
    // Written as a negation so that a NaN reach is turned away too. A reach of -2 comes back as a
    // miss at distance 0.
    if (!(reach > 0.0f) || !r.loaded) {
        result.distance = std::max(reach, 0.0f);
        result.point = origin;
        return result;
    }
    RayCollision best{};
    best.hit = false;
    // Starting at the reach makes it the first bound: a surface at or beyond it is not strictly
    // nearer and is refused, and a total miss reports the reach as its distance.
    best.distance = reach;

    Vector3 d{static_cast<float>(direction.x), static_cast<float>(direction.y), static_cast<float>(direction.z)};
    const float length = Vector3Length(d);
    // A zero direction stays zero instead of being divided into NaN.
    if (length > 0.0f) {
        d = {d.x / length, d.y / length, d.z / length};
    }
    const Ray ray{{0.0f, 0.0f, 0.0f}, d};

    // 1. Terrain, 2. the camp shelter.
    r.raycastTerrain(best, ray);
    // A shelter is tested at the camp position in either case; the camp setting only decides which
    // model stands there.
    castModel(r, world.campEnabled ? &r.campShelterModel.model : &r.plainShelterModel.model, best,
                   poseTransform(0.0f, 0.0f, 0.0f, world.campPosition), ray);

    // 3. Props.
    Note<uint64_t> propNote;
    // The extra 3 m lets in props whose position lies beyond the reach while their near side is
    // within it.
    for (const WorldProp& prop : world.propsNear(reach + 3.0f, origin)) {
        // The kind indexes the model array below, so a kind outside its slots must be skipped
        // first.
        if (prop.kind < 0 || prop.kind >= propKindSlotCount) {
            continue;
        }
        // Comparing with the distance before the test shows whether this prop improved the hit.
        // With props at 4 m and then 2.5 m, the note ends on the second; a part found later at 2 m
        // makes the noted 2.5 stale, and no prop is reported.
        const float before = best.distance;
        castModel(r, &r.propModels[static_cast<std::size_t>(prop.kind)].model, best, propRenderTransform(prop), ray);
        if (best.distance < before) {
            propNote = {prop.id, best.distance};
        }
    }

    // 4. Points of interest: base pad, one detail model, the sign boards.
    const bool late = world.contentRevision >= lateContentRevision;
    // Sites cover far more ground than props, hence the wider margin of 30 m around their
    // position.
    for (const PointOfInterest& site : world.pointsOfInterestNear(reach + 30.0f, origin)) {
        if (site.kind < 0 || site.kind >= siteKindSlotCount) {
            continue;
        }
        const auto k = static_cast<std::size_t>(site.kind);
        const Matrix at = poseTransform(0.0f, 0.0f, 0.0f, Vec3{site.x, site.y, site.z});
        castModel(r, &r.siteBaseModels[k].model, best, at, ray);
        // Default for kinds without a building of their own; the switch replaces it for the four
        // kinds that have one.
        const Model* detail = &r.siteDetailModels[k].model;
        switch (site.kind) {
        case kindValue(SiteKind::FuelStation):
            detail = &r.stationBuildingModel.model;
            break;
        case kindValue(SiteKind::Diner):
            detail = late ? &r.dinerModelLate.model : &r.dinerModelEarly.model;
            break;
        case kindValue(SiteKind::WaterTower):
            detail = &r.waterTowerModel.model;
            break;
        case kindValue(SiteKind::Junkyard):
            detail = late ? &r.shedModelLate.model : &r.shedModelEarly.model;
            break;
        default:
            break;
        }
        castModel(r, detail, best, at, ray);
        if (site.kind == kindValue(SiteKind::FuelStation)) {
            castModel(r, &r.stationSignModel.model, best, at, ray);
        } else if (site.kind == kindValue(SiteKind::Diner)) {
            castModel(r, &r.dinerSignModel.model, best, at, ray);
        }
    }

    // 5. Camp fire pit.
    if (world.campEnabled) {
        castModel(r, &r.campFirePitModel.model, best, poseTransform(0.0f, 0.0f, 0.0f, campOrigin(world)), ray);
    }

    // 6. The built-in jeep: body, then its installed components.
    Note<int32_t> componentNote;
    Note<bool> jeepNote;
    const bool jeepTested = includeJeep && excludeVehicle != 0 && world.jeepPresent;
    if (jeepTested) {
        // Taken before the body, so the jeep note covers body and components together. A hit on a
        // component sets both the jeep flag and the component slot, while a hit on the body leaves
        // the slot at -1.
        const float beforeJeep = best.distance;
        castModel(r, r.cachedModel(&r.jeepBodyModel.model, world.jeepBodyFinish), best,
                       poseTransform(world.jeepYaw, world.jeepPitch, world.jeepRoll, world.jeepPosition), ray);
        for (int32_t slot = 0; slot < jeepComponentSlotCount; ++slot) {
            // A component that is not installed must not stop the ray.
            if (!world.hasJeepComponent(static_cast<uint32_t>(slot))) {
                continue;
            }
            const float before = best.distance;
            const Matrix m = jeepComponentTransform(world, slot);
            if (slot == jeepSteeringSlot) {
                castModel(r, &r.jeepSteeringColumnModel.model, best, m, ray);
                // The wheel turns against the steer value and reaches its stop, about 110 degrees,
                // at half steer: 0.25 gives -0.5 times 1.92, or -0.96 radians, and anything from
                // 0.5 up gives -1.92.
                const float a = std::clamp(-2.0f * world.jeepSteer, -1.0f, 1.0f) * 1.9198622f;
                castModel(r, &r.standardSteeringWheelModel.model, best, composeTransforms(m, jeepSteeringWheelTurn(a)), ray);
            } else {
                const auto s = static_cast<std::size_t>(slot);
                castModel(r, r.cachedModel(&r.jeepComponentModels[s].model, world.jeepComponentFinish[s]), best, m,
                               ray);
            }
            if (best.distance < before) {
                componentNote = {slot, best.distance};
            }
        }
        if (best.distance < beforeJeep) {
            jeepNote = {true, best.distance};
        }
    }

    // 7. Parts, bounded by their own extent.
    Note<int32_t> partNote;
    // Poses match the parts by index. Holding the shared pointer keeps them alive for the whole
    // loop, and the loop stops at the shorter of the two lists.
    const std::shared_ptr<const std::vector<PartPose>> poses = keptPartPosesInAssemblies(world);
    for (std::size_t i = 0; i < world.parts.size() && i < poses->size(); ++i) {
        const Part& part = world.parts[i];
        // Parts mounted on the jeep are left out with it, whether the caller did not ask for the
        // jeep or excluded it.
        if (part.onJeep && (!includeJeep || excludeVehicle == 0)) {
            continue;
        }
        if (excludeVehicle > 0 && part.assemblyId == excludeVehicle) {
            continue;
        }
        const PartPose& pose = (*poses)[i];
        // Null both for a part that belongs to no build and for one whose build cannot be found;
        // the next test tells the two apart.
        const Assembly* assembly = part.assemblyId > 0 ? world.assemblyById(part.assemblyId) : nullptr;
        if (assembly == nullptr && part.assemblyId > 0 && !part.onJeep) {
            continue;  // its build is gone: nothing of it is drawn
        }
        const Vec3 position = world.assemblyPointToWorld(part.onJeep, part.assemblyId, pose.origin);
        const float dx = static_cast<float>(position.x - origin.x);
        const float dy = static_cast<float>(position.y - origin.y);
        const float dz = static_cast<float>(position.z - origin.z);
        const Vec3 size = partSize(part);
        const float extent = static_cast<float>(std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z));
        // A cheap distance test before the costly model cast. It uses the part's full diagonal,
        // not half, plus 2 m of slack. A part of 3 by 4 by 0 m has a diagonal of 5, so with a
        // reach of 6 it is skipped beyond 13 m. Both sides are squared to save a root.
        const float bound = extent + 2.0f + reach;
        if (dx * dx + dy * dy + dz * dz > bound * bound) {
            continue;
        }
        const float before = best.distance;
        if (part.kind == kindValue(PartKind::SteeringAssembly)) {
            const Matrix base = partRenderTransform(world, part);
            const SteeringColumnPose column = steeringColumnPose(world, part);
            // Read from the inside out: the wheel turns about its own z axis, is then set on the
            // column's axes at the hub, and at last goes where the part is.
            const Matrix wheel = composeTransforms(
                base, composeTransforms(columnMatrix(column.basis[0], column.basis[1], column.basis[2], column.hubOffset),
                                        MatrixRotateZ(column.wheelAngle)));
            // The two sizes place their columns differently: the compact column takes the plain
            // part placement, the standard one the model transform. Both wheels share the matrix
            // above.
            if (isCompactSteering(part)) {
                castModel(r, &r.compactSteeringColumnModel.model, best, base, ray);
                castModel(r, &r.compactSteeringWheelModel.model, best, wheel, ray);
            } else {
                castModel(r, &r.standardSteeringColumnModel.model, best, partModelTransform(world, part), ray);
                castModel(r, &r.standardSteeringWheelModel.model, best, wheel, ray);
            }
        } else {
            // A part's pose is local to its build or to the jeep, whose placement then becomes the
            // frame. A loose part's pose is already in world coordinates, so its frame stays the
            // identity and only the render origin is taken off.
            Matrix frame = MatrixIdentity();
            Vec3 poseOrigin = pose.origin;
            if (assembly != nullptr) {
                frame = poseTransform(assembly->yaw, assembly->pitch, assembly->roll, assembly->position);
            } else if (part.onJeep) {
                frame = poseTransform(world.jeepYaw, world.jeepPitch, world.jeepRoll, world.jeepPosition);
            } else {
                poseOrigin = pose.origin - renderOrigin;
            }
            // The scale goes onto the part's own axes before the frame is applied, so a turned
            // vehicle does not skew its parts.
            const Matrix placed = scaledColumns(columnMatrix(pose.xAxis, pose.yAxis, pose.zAxis, poseOrigin),
                                                itemRenderExtents(part));
            const Matrix matrix = composeTransforms(frame, placed);
            const Model* model = nullptr;
            // These two kinds take their model from the animated source, chosen for the part
            // itself, instead of the finish cache.
            if (part.kind == kindValue(PartKind::BusEntryDoor) || part.kind == kindValue(PartKind::RoadsterSoftTop)) {
                model = r.animatedPartModel(part);
            } else {
                model = r.cachedModel(r.modelForPart(part), part.finish);
            }
            castModel(r, model, best, matrix, ray);
            if (part.kind == kindValue(PartKind::TrailerAxle)) {
                // Bit 1 stands for the wheel on side -1 and bit 2 for the wheel on side 1, so
                // flags of 3 test both and 0 tests the bare axle. A hit on a wheel counts as a hit
                // on the axle part, since the distance to beat was taken before the axle.
                if ((part.flags & 1u) != 0) {
                    castModel(r, &r.jeepComponentModels[0].model, best, wheelPartTransform(world, part, -1), ray);
                }
                if ((part.flags & 2u) != 0) {
                    castModel(r, &r.jeepComponentModels[1].model, best, wheelPartTransform(world, part, 1), ray);
                }
            }
        }
        if (best.distance < before) {
            partNote = {part.id, best.distance};
        }
    }

    // 8. Structure light fixtures. The carried lamp also has part id 0, but it is
    // not drawn as a fixture, so it never stops the ray.
    for (const LightSource& light : world.lightSourcesNear(reach + 3.0f, origin)) {
        // Lights with a part id belong to parts, which step 7 has covered. The kind is checked
        // because it indexes the model array.
        if (light.partId != 0 || light.carried || light.lightKind < 0 || light.lightKind >= partKindSlotCount) {
            continue;
        }
        castModel(r, &r.partKindModels[static_cast<std::size_t>(light.lightKind)].model, best,
                       columnMatrix(light.axisX, light.axisY, light.axisZ, light.position - renderOrigin), ray);
    }

    // 9. Wall switches.
    for (const LightSwitch& wallSwitch : world.lightSwitchesNear(reach + 3.0f, origin)) {
        // Like fixtures, radios, trees and boulders, a switch leaves no note: it can only hide
        // what lies behind it, and the pick then reports a hit without an identity.
        castModel(r, &r.partKindModels[kindValue(PartKind::WallLightSwitch)].model, best,
                       poseTransform(wallSwitch.yaw, 0.0f, 0.0f, wallSwitch.position), ray);
    }

    // 10. Camp radios, whatever their distance.
    for (const RadioBeacon& beacon : world.beacons) {
        if ((excludeVehicle == 0 && beacon.onJeep) || (excludeVehicle > 0 && beacon.assemblyId == excludeVehicle)) {
            continue;
        }
        // The beacon is recast as a part so that its placement goes through the same transform as
        // a part's.
        castModel(r, &r.campRadioModel.model, best, partRenderTransform(world, radioBeaconAsPart(beacon)), ray);
    }

    // 11. Trees: a felled one only as its felled model.
    for (const WorldTree& tree : world.treesNear(reach + 4.0f, origin)) {
        const Model* model =
            world.isResourceRemoved(tree.id) ? &r.felledTreeModel.model : &r.standingTreeModel.model;
        const Vector3 scale{tree.scale, tree.scale, tree.scale};
        castModel(r, model, best,
                       scaledColumns(poseTransform(tree.yaw, 0.0f, 0.0f, Vec3{tree.x, tree.y, tree.z}), scale), ray);
    }

    // 12. Boulders: the box first, then the rock as the streaming builds it.
    for (const Boulder& boulder : world.bouldersNear(std::min(maxBoulderReach, reach + 2.0f), origin)) {
        const Vector3 centre = toRender(Vec3{boulder.x, boulder.y, boulder.z});
        // The box is 1.2 times the size in x and z: a size of 2 gives a half width of 2.4 m. The
        // box must enclose the whole rock, because a ray that misses it never gets to the
        // triangles.
        const Vector3 half{1.2f * static_cast<float>(boulder.sizeX), static_cast<float>(boulder.sizeY),
                           1.2f * static_cast<float>(boulder.sizeZ)};
        const BoundingBox box{{centre.x - half.x, centre.y - half.y, centre.z - half.z},
                              {centre.x + half.x, centre.y + half.y, centre.z + half.z}};
        if (!GetRayCollisionBox(ray, box).hit) {
            continue;
        }
        MeshBuilder rock;
        // Starting from a copy of the stored seed gives the same rock on each pick. It is built
        // already in render coordinates, so the ray needs no transform.
        uint32_t state = boulder.shapeSeed;
        rock.addRock(state, centre,
                     {static_cast<float>(boulder.sizeX), static_cast<float>(boulder.sizeY),
                      static_cast<float>(boulder.sizeZ)});
        for (std::size_t k = 0; k + 2 < rock.vertices.size(); k += 3) {
            const RayCollision hit = GetRayCollisionTriangle(ray, rock.vertices[k].position,
                                                             rock.vertices[k + 1].position,
                                                             rock.vertices[k + 2].position);
            // A miss has no meaningful distance, so the hit flag has to be checked along with the
            // comparison.
            if (hit.hit && hit.distance < best.distance) {
                best = hit;
            }
        }
    }

    // Exact float equality is intended: the note holds a copy of the best distance, not a
    // recomputed one. Any later improvement is strictly smaller and so breaks the match.
    if (propNote.distance >= 0.0f && propNote.distance == best.distance) {
        out.propId = propNote.value;
    }
    if (jeepNote.distance >= 0.0f && jeepNote.distance == best.distance) {
        out.jeepHit = true;
    }
    if (componentNote.distance >= 0.0f && componentNote.distance == best.distance) {
        out.jeepComponent = componentNote.value;
    }
    if (partNote.distance >= 0.0f && partNote.distance == best.distance) {
        out.partId = partNote.value;
    }
    result.hit = best.hit;
    result.distance = best.distance;
    // On a miss the best point is still zero, so adding the origin yields the ray's start.
    result.point = widened(best.point) + origin;
    result.normal = widened(best.normal);
    return result;
}

}  // namespace

// Answers a pick directly or from the memo, then copies the identities out. Both routes give the
// same kind of answer, so callers need not know whether the memo is on.
AimHit Renderer::pickAimTarget(const World& world, bool includeJeep, bool* outJeepHit, int32_t* outPartId,
                               float reach, const Vec3& origin, const Vec3& direction, int32_t excludeVehicle,
                               int32_t* outJeepComponent, uint64_t* outPropId)
{
    Impl& r = *impl;
    AimOutputs out;
    AimHit result;
    if (!r.aimCacheEnabled) {
        result = pickDirect(r, world, includeJeep, reach, origin, direction, excludeVehicle, out);
    } else {
        const AimCacheEntry* found = nullptr;
        for (const AimCacheEntry& entry : r.aimCache) {
            // A longer stored reach can answer a shorter one, but not the other way round. The
            // limit is on squared length, so origins and directions may differ by about 0.00001.
            // The world is matched by address only, so changes made to it while the memo holds
            // entries go unnoticed.
            if (entry.world == &world && entry.includeJeep == includeJeep && entry.excludeVehicle == excludeVehicle
                && entry.reach >= reach && closeness(entry.rayOrigin, origin) < 1e-10f
                && closeness(entry.rayDirection, direction) < 1e-10f) {
                found = &entry;
                break;
            }
        }
        if (found == nullptr) {
            // The direct query neither consults nor extends the memo.
            r.aimCacheEnabled = false;
            AimCacheEntry entry;
            entry.world = &world;
            entry.rayOrigin = origin;
            entry.rayDirection = direction;
            // Raising the reach lets later prompts share the entry: a first query at 2 m is cast
            // to 6 m, and one at 4 m on the same ray then needs no cast.
            entry.reach = std::max(reach, memoReach);
            entry.includeJeep = includeJeep;
            entry.excludeVehicle = excludeVehicle;
            AimOutputs made;
            entry.hit = pickDirect(r, world, includeJeep, entry.reach, origin, direction, excludeVehicle, made);
            entry.jeepHit = made.jeepHit;
            entry.partId = made.partId;
            entry.jeepComponent = made.jeepComponent;
            entry.propId = made.propId;
            r.aimCache.push_back(entry);
            r.aimCacheEnabled = true;
            // Taken after the push so that it points at the stored entry; nothing is added to the
            // memo while it is in use.
            found = &r.aimCache.back();
        }
        // Strictly greater, as in the direct pick, where a surface exactly at the reach is no hit.
        // With a stored hit at 4 m, a reach of 5 returns it, while a reach of 2.5 is a miss at 2.5
        // and the identities keep their none values.
        if (found->hit.hit && reach > found->hit.distance) {
            result = found->hit;
            out = {found->jeepHit, found->partId, found->jeepComponent, found->propId};
        } else {
            // A miss within this reach: point at the ray origin, as the direct query
            // gives it, so a caller reading the point never sees the world origin.
            result.distance = reach;
            result.point = origin;
        }
    }
    // Callers may pass null for an output they do not need. The others are written on a miss as
    // well, so no old value survives.
    if (outJeepHit != nullptr) {
        *outJeepHit = out.jeepHit;
    }
    if (outPartId != nullptr) {
        *outPartId = out.partId;
    }
    if (outJeepComponent != nullptr) {
        *outJeepComponent = out.jeepComponent;
    }
    if (outPropId != nullptr) {
        *outPropId = out.propId;
    }
    return result;
}

}  // namespace korvale
