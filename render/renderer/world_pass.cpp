// The world draw pass: terrain, structures, props, the jeep, parts, fixtures, items,
// trees, radios and storage hardware, in that order, into the current target (the
// main pass draws the terrain last: backdropLastOn in renderer_impl.h). A
// shadow pass (shadowMapPass) keeps only shadow casters near the camera and never
// fades between models. Distances are in render-space floats: a world position
// minus the render origin, as floats, minus the frame camera.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "gfx/math.h"
#include "gfx/mesh.h"
#include "gfx/shader.h"
#include "gfx/model.h"
#include "gfx/rlgl.h"
#include "render/renderer/frame_transforms.h"
#include "render/renderer/model_library.h"
#include "render/renderer/model_raycast.h"
#include "render/renderer/part_drawing.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer_impl.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/radio_beacon.h"
#include "sim/construction/timber_house_sites.h"
#include "world/building_layout.h"
#include "world/new_world.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {

namespace {

// The constants with Squared in their names are compared with squared distances and the others
// with plain ones, so a new reach for the first group has to be entered squared: 200 m would be
// 40000.
constexpr Color white{255, 255, 255, 255};
constexpr Vector3 unitScale{1.0f, 1.0f, 1.0f};
constexpr float tileEdge = 384.0f;                    // metres
constexpr float shadowTileReachSquared = 32400.0f;    // 180 m
constexpr float siteReach = 650.0f;
constexpr float shadowSiteReach = 125.0f;
constexpr float timberPreviewReach = 300.0f;
// Past this distance the main pass fades a site from its medium to its far model; up to it, from
// the near to the medium one.
constexpr float farSiteStart = 500.0f;
constexpr float siteSignReach = 320.0f;
constexpr float shelterReach = 650.0f;
constexpr float firePitReach = 160.0f;
constexpr float jeepReach = 350.0f;
constexpr float partReachSquared = 90000.0f;          // 300 m
constexpr float shadowPartReachSquared = 15625.0f;    // 125 m
constexpr float shadowItemReach = 90.0f;
constexpr float shadowTreeReach = 110.0f;
constexpr float radioReach = 180.0f;
constexpr float treeSwitchDistance = 95.0f;
// The one component slot that is drawn as two models, a column and a wheel that turns, instead of
// from jeepComponentModels.
constexpr int32_t jeepSteeringSlot = 9;
constexpr int32_t lateContentRevision = 5;

Vector3 toRender(const Vec3& world)
{
    const Vec3 local = world - renderOrigin;
    return {static_cast<float>(local.x), static_cast<float>(local.y), static_cast<float>(local.z)};
}

// Multiplies the three axis columns and leaves the translation (m12 to m14) alone, so a model is
// stretched along its own axes before it is turned and its origin stays put. A unit box with scale
// (2, 0.1, 4) becomes a plank of that size in any pose.
Matrix scaledBy(Matrix m, const Vec3& scale)
{
    const auto sx = static_cast<float>(scale.x);
    const auto sy = static_cast<float>(scale.y);
    const auto sz = static_cast<float>(scale.z);
    m.m0 *= sx;
    m.m1 *= sx;
    m.m2 *= sx;
    m.m4 *= sy;
    m.m5 *= sy;
    m.m6 *= sy;
    m.m8 *= sz;
    m.m9 *= sz;
    m.m10 *= sz;
    return m;
}

void setFloat(const Renderer::Impl& r, int32_t location, float value)
{
    SetShaderValue(r.worldShader, location, &value, SHADER_UNIFORM_FLOAT);
}

void setVec3(const Renderer::Impl& r, int32_t location, Vector3 value)
{
    SetShaderValue(r.worldShader, location, &value, SHADER_UNIFORM_VEC3);
}

// The entries of a stage's list in the order the pass draws them: the list's order, or
// nearest first, so that the rasterizer rejects the hidden fragments of those behind
// before shading them. Entries at one distance keep the list's order.
template <typename Entry, typename Distance>
std::vector<const Entry*> drawOrder(const std::vector<Entry>& list, bool nearestFirst, Distance distance)
{
    // The result points into the list, so the list must not grow or be reordered while a caller
    // walks the order.
    std::vector<const Entry*> order;
    order.reserve(list.size());
    if (!nearestFirst) {
        for (const Entry& entry : list) {
            order.push_back(&entry);
        }
        return order;
    }
    // Each entry's distance once, not once per comparison.
    std::vector<std::pair<float, const Entry*>> keyed;
    keyed.reserve(list.size());
    for (const Entry& entry : list) {
        keyed.emplace_back(distance(entry), &entry);
    }
    // Only the distance is compared: keys 5, 2, 5 come out as 2, then the first 5, then the
    // second.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, entry] : keyed) {
        order.push_back(entry);
    }
    return order;
}

}  // namespace

// Answers the closed-mesh culling that drawWorld installs. Back faces may be left out only where
// the front faces in front of them have no holes, so a draw that may discard fragments has to
// answer false. In the main pass that is the case while the character clip is active, or when the
// draw's set of material bits contains the flame bit, even if other materials are in the set too.
bool Renderer::Impl::discardsNoFragment(const ShaderDrawPlace& place, bool shadowMapPass) const
{
    if (shadowMapPass) {
        return place.opaque;  // a caster's cut-out drops fragments of alpha under 0.3
    }
    return !characterClipActive && (place.materialValues & (std::uint64_t{1} << materialFlame)) == 0;
}

// Tiles, rings, scenery and oases, each mesh at its origin.
void Renderer::Impl::drawTerrainChunks(bool shadowMapPass)
{
    for (std::size_t layer = 0; layer < streamModels.size(); ++layer) {
        // The rings cast no shadows, so a shadow pass leaves the whole layer out.
        if (shadowMapPass && layer == ringsLayer) {
            continue;
        }
        const Model& model = streamModels[layer].model;
        // The ground (tiles and rings) seen from above hides its own back faces; the
        // rasterizer would still shade those not yet behind a drawn front face.
        const bool groundLayer = layer == tilesLayer || layer == ringsLayer;
        const bool groundFacesCulled = !shadowMapPass && groundBackFacesHidden && groundLayer;
        // Culling is switched on for this layer alone; scenery and oases are drawn without it
        // because their back faces can be in view.
        if (groundFacesCulled) {
            rlEnableBackfaceCulling();
        }
        for (int i = 0; i < model.meshCount; ++i) {
            const Mesh& mesh = model.meshes[i];
            const Vec3 origin = meshOrigin(mesh);
            const Vector3 local = toRender(origin);
            if (shadowMapPass && layer == tilesLayer) {
                // Measures to the nearest point of the tile's square as seen from above, which is
                // 0 while the camera is over the tile; height is ignored. With the camera at 0 and
                // the tile starting 100 m away in x and 160 m in z, the sum is 10000 + 25600 =
                // 35600, over 32400, so the tile is skipped.
                const float dx = cameraPosition.x - std::clamp(cameraPosition.x, local.x, local.x + tileEdge);
                const float dz = cameraPosition.z - std::clamp(cameraPosition.z, local.z, local.z + tileEdge);
                if (dx * dx + dz * dz >= shadowTileReachSquared) {
                    continue;
                }
            }
            const Matrix placed = MatrixTranslate(local.x, local.y, local.z);
            // A mesh out of view leaves here, before the uniform is set, and the draw watcher is
            // not told of it.
            if (viewCulling && IsMeshOutsideClipVolume(mesh, placed)) {
                continue;
            }
            // The shader gets the origin in world metres while the matrix uses the render-space
            // one. The uniform keeps its value from draw to draw, so it has to be set for each
            // mesh before that mesh is drawn.
            setVec3(*this, worldLocations.materialOrigin,
                    Vector3{static_cast<float>(origin.x), static_cast<float>(origin.y), static_cast<float>(origin.z)});
            if (drawWatcher) {
                drawWatcher(model, placed);
            }
            // A model without a material table per mesh uses material 0. The range check below
            // skips the draw rather than index outside the materials array.
            const int material = model.meshMaterial != nullptr ? model.meshMaterial[i] : 0;
            if (model.materials != nullptr && material >= 0 && material < model.materialCount) {
                if (viewCulling) {
                    DrawMeshInView(mesh, model.materials[material], placed);
                } else {
                    DrawMesh(mesh, model.materials[material], placed);
                }
            }
        }
        // Later draws with this shader must not inherit the origin of the last terrain mesh. A
        // model without meshes has not touched the uniform, so nothing needs resetting.
        if (model.meshCount > 0) {
            setVec3(*this, worldLocations.materialOrigin, Vector3{0.0f, 0.0f, 0.0f});
        }
        if (groundFacesCulled) {
            rlDisableBackfaceCulling();
        }
    }
}

// Runs the stages for either pass. A shadow pass takes shorter reaches in several stages, omits
// the horizon entries and passes its flag on so that models do not fade. The stages share the
// uniforms of worldShader, so a stage that changes materialOrigin, detailCoverage or
// vehicleLampEmission sets the neutral value again before the next one starts.
void Renderer::Impl::drawWorld(const World& world, bool shadowMapPass)
{
    const auto distanceTo = [this](const Vec3& p) { return Vector3Distance(toRender(p), cameraPosition); };

    // 1. Pass set-up.
    shadowPassActive = shadowMapPass;
    // The count belongs to the main pass; a shadow pass must leave it as it is.
    if (!shadowMapPass) {
        wildlifeDrawn = 0;
    }
    setVec3(*this, worldLocations.materialScale, unitScale);
    if (closedFaceCullingOn) {
        // The function holds this and the pass flag, so it is valid for this pass only and is
        // removed at the end of drawWorld.
        SetClosedMeshCulling([this, shadowMapPass](const ShaderDrawPlace& place) {
            return discardsNoFragment(place, shadowMapPass);
        });
    }

    // 2. Terrain chunks; the main pass draws them after the last stage instead.
    if (shadowMapPass || !backdropLastOn) {
        drawTerrainChunks(shadowMapPass);
    }

    // 3. Camp shelter.
    if (distanceTo(world.campPosition) < shelterReach) {
        drawModelAt(world.campEnabled ? &campShelterModel.model : &plainShelterModel.model, white, 0.0f,
                    world.campPosition);
    }

    // 4. Sites.
    const float nearSwitch = detailLevel != 0 ? 260.0f : 160.0f;
    for (const PointOfInterest& site : nearbySites) {
        const Vec3 at{site.x, site.y, site.z};
        const float d = distanceTo(at);
        // The main pass draws a site below 650 m; a shadow pass also drops those beyond 125 m.
        if (d >= siteReach || (shadowMapPass && d > shadowSiteReach)) {
            continue;
        }
        // A timber house is put together from its parts and has no use for the site models, so it
        // leaves the loop here whether or not it is near enough to be drawn.
        if (site.kind == kindValue(SiteKind::TimberHouse)) {
            if (d < timberPreviewReach) {
                for (const Part& part : timberHousePreviewParts(world, site)) {
                    // Only these three kinds are drawn, each as a unit box stretched to the part's
                    // size; parts of other kinds are passed over.
                    if (part.kind == kindValue(PartKind::WeatheredPlank) || part.kind == kindValue(PartKind::WoodenMbk)
                        || part.kind == kindValue(PartKind::PlywoodPanel)) {
                        drawModelEntry(&unitBoxModel.model, white, unitScale,
                                       scaledBy(poseTransform(part.yaw, part.pitch, part.roll, part.position), part.size));
                    }
                }
            }
            continue;
        }
        // The kind indexes the site model arrays below, so a value outside them draws nothing.
        if (site.kind < 0 || site.kind >= siteKindSlotCount) {
            continue;
        }
        const auto k = static_cast<std::size_t>(site.kind);
        drawModelAt(&siteBaseModels[k].model, white, 0.0f, at);
        const Matrix placed = poseTransform(0.0f, 0.0f, 0.0f, at);
        // At 550 m, for example, the main pass fades between medium and far around the 600 m
        // switch. The shadow pass always takes the other branch.
        if (d > farSiteStart && !shadowMapPass) {
            drawDetailCrossfade(&siteMediumModels[k].model, &siteFarModels[k].model, false, d, 600.0f, placed);
        } else {
            const bool late = world.contentRevision >= lateContentRevision;
            const Model* nearModel = &siteDetailModels[k].model;
            // Four kinds have near models of their own, two of them in an early and a late form
            // chosen by the content revision (5 and up is late). Other kinds keep the entry from
            // siteDetailModels.
            switch (site.kind) {
            case kindValue(SiteKind::FuelStation):
                nearModel = &stationBuildingModel.model;
                break;
            case kindValue(SiteKind::Diner):
                nearModel = late ? &dinerModelLate.model : &dinerModelEarly.model;
                break;
            case kindValue(SiteKind::WaterTower):
                nearModel = &waterTowerModel.model;
                break;
            case kindValue(SiteKind::Junkyard):
                nearModel = late ? &shedModelLate.model : &shedModelEarly.model;
                break;
            default:
                break;
            }
            drawDetailCrossfade(nearModel, &siteMediumModels[k].model, shadowMapPass, d, nearSwitch, placed);
        }
        // The signs are separate models with a shorter reach: at 400 m the station or diner is
        // drawn without this model.
        if (d < siteSignReach) {
            if (site.kind == kindValue(SiteKind::FuelStation)) {
                drawModelAt(&stationSignModel.model, white, 0.0f, at);
            } else if (site.kind == kindValue(SiteKind::Diner)) {
                drawModelAt(&dinerSignModel.model, white, 0.0f, at);
            }
        }
    }

    // 5. Horizon entries.
    if (!shadowMapPass) {
        horizonTriangles = 0;
        for (const HorizonEntry& entry : horizonEntries) {
            // The entry's alpha applies to every draw of that entry, however many boxes it is made
            // of. The next entry overwrites it, and after the loop it goes back to 1.
            setFloat(*this, worldLocations.detailCoverage, entry.alpha);
            if (entry.site.kind == kindValue(SiteKind::PalletShack)) {
                for (const WorldProp& prop : buildingLayout(world, entry.site)) {
                    const Model* box = prop.kind == shackRoofPropKind ? &corrugatedRoofBoxModel.model : &unitBoxModel.model;
                    drawModelEntry(box, white, unitScale,
                                   scaledBy(poseTransform(prop.yaw, prop.pitch, prop.roll, prop.position), prop.size));
                    // A box counts as six faces of two triangles, so a shack of 20 props adds 240.
                    horizonTriangles += 12;
                }
            } else if (entry.site.kind == kindValue(SiteKind::TimberHouse)) {
                // The poses are asked for at the unsettled height, and the difference to the
                // entry's real height is then added to each part. With y = 12.5 and unsettledY =
                // 12.0 the lift is 0.5 m for the whole house, so its parts keep their places
                // relative to each other.
                PointOfInterest unsettled = entry.site;
                unsettled.y = entry.unsettledY;
                const double lift = entry.site.y - static_cast<double>(entry.unsettledY);
                for (const Part& part : timberHousePreviewPoses(world, unsettled)) {
                    if (part.kind == kindValue(PartKind::WeatheredPlank) || part.kind == kindValue(PartKind::WoodenMbk)
                        || part.kind == kindValue(PartKind::PlywoodPanel)) {
                        const Vec3 raised = part.position + Vec3{0.0, lift, 0.0};
                        drawModelEntry(&unitBoxModel.model, white, unitScale,
                                       scaledBy(poseTransform(part.yaw, part.pitch, part.roll, raised), part.size));
                        horizonTriangles += 12;
                    }
                }
            } else if (entry.site.kind >= 0 && entry.site.kind < siteKindSlotCount) {
                const Model& far = siteFarModels[static_cast<std::size_t>(entry.site.kind)].model;
                drawModelAt(&far, white, 0.0f, Vec3{entry.site.x, entry.site.y, entry.site.z});
                horizonTriangles += korvale::triangleCount(far);
            }
        }
        // Without this the props and everything after them would be drawn with the last entry's
        // coverage.
        setFloat(*this, worldLocations.detailCoverage, 1.0f);
    }

    // 6. Props.
    const float propReach = shadowMapPass ? 110.0f : (detailLevel != 0 ? 220.0f : 140.0f);
    for (const WorldProp& prop : nearbyProps) {
        // The kind is checked before it is used as an index below; a prop with a kind outside
        // propModels is not drawn.
        if (distanceTo(prop.position) < propReach && prop.kind >= 0 && prop.kind < propKindSlotCount) {
            drawModelEntry(&propModels[static_cast<std::size_t>(prop.kind)].model, white, unitScale,
                           propRenderTransform(prop));
        }
    }

    // 7. Camp fire pit.
    if (world.campEnabled) {
        const Vec3 pit = campOrigin(world);
        if (distanceTo(pit) < firePitReach) {
            drawModelAt(&campFirePitModel.model, white, 0.0f, pit);
        }
    }

    // 8. Built-in jeep.
    if (world.jeepPresent && distanceTo(world.jeepPosition) < jeepReach) {
        // Has to come before the jeep's draws, which use the values. Of the lamp values, this
        // stage sets only the headlamp one back to 0 when it ends; the parts stage tests
        // lampEmissionsSent before it reorders its draws.
        sendLampEmissions(vehicleLampEmissions(world, 0, 100.0f));
        setFloat(*this, worldLocations.vehicleLampEmission,
                 world.jeepHeadlights && world.hasStarterPower(0) ? 1.0f : 0.0f);
        drawCachedModel(&jeepBodyModel.model, white, 0, unitScale,
                        poseTransform(world.jeepYaw, world.jeepPitch, world.jeepRoll, world.jeepPosition),
                        world.jeepBodyFinish);
        for (int32_t slot = 0; slot < jeepComponentSlotCount; ++slot) {
            if (!world.hasJeepComponent(static_cast<uint32_t>(slot))) {
                continue;
            }
            const Matrix m = jeepComponentTransform(world, slot);
            if (slot == jeepSteeringSlot) {
                drawModelEntry(&jeepSteeringColumnModel.model, white, unitScale, m);
                // Full turn is 1.919862 rad, or 110 degrees, and is reached at half steer because
                // of the factor 2. A steer of 0.25 gives -0.5, so -55 degrees; 0.5 and 1.0 both
                // give -110.
                const float angle = std::clamp(-2.0f * world.jeepSteer, -1.0f, 1.0f) * 1.919862f;
                drawModelEntry(&standardSteeringWheelModel.model, white, unitScale,
                               composeTransforms(m, jeepSteeringWheelTurn(angle)));
                continue;
            }
            drawCachedModel(&jeepComponentModels[static_cast<std::size_t>(slot)].model, white, 0, unitScale, m,
                            world.jeepComponentFinish[static_cast<std::size_t>(slot)]);
        }
        // The headlamp value is for the jeep alone; left at 1 it would light up the models drawn
        // afterwards.
        setFloat(*this, worldLocations.vehicleLampEmission, 0.0f);
    }

    // 9 to 13. Characters and wildlife, whose draws feed reports: every caster is sent.
    const bool casterCulling = sunCasterCulling;
    sunCasterCulling = false;
    drawCharacters(world, shadowMapPass);
    // Puts back the saved value rather than true, so that culling stays off if it was off before.
    sunCasterCulling = casterCulling;

    // 14. Parts. The main pass draws them nearest first while every lamp value about is
    // 0: a part's brake and reverse values stay for the draws after it that send none,
    // so with a lamp lit their order would show.
    const float partReach = shadowMapPass ? shadowPartReachSquared : partReachSquared;
    bool nearestFirst = !shadowMapPass && lampEmissionsSent.x == 0.0f && lampEmissionsSent.y == 0.0f;
    // The loop ends at the first lit part, since one is enough to require the list's order. Parts
    // beyond the reach are not asked because they are not drawn.
    for (std::size_t i = 0; nearestFirst && i < partDrawItems.size(); ++i) {
        const PartDrawItem& item = partDrawItems[i];
        if (item.part != nullptr && item.distanceSquared < partReach) {
            const Vector2 lamps = partLampEmissions(world, *item.part);
            nearestFirst = lamps.x == 0.0f && lamps.y == 0.0f;
        }
    }
    const auto partDistance = [](const PartDrawItem& item) { return item.distanceSquared; };
    for (const PartDrawItem* item : drawOrder(partDrawItems, nearestFirst, partDistance)) {
        if (item->part != nullptr && item->distanceSquared < partReach) {
            drawPart(world, *item->part, white, 1, &item->transform);
        }
    }

    // 15. Vehicle controls.
    for (const ControlPanelInstance& panel : controlPanels) {
        // There is no distance test for panels and levers here: both passes draw whatever the
        // lists hold, so the code that fills them decides the reach.
        drawModelEntry(&controlPanelModel.model, white, unitScale, panel.panel);
        if (panel.cable) {
            drawModelEntry(&controlCableModel.model, white, unitScale, panel.panel);
        }
        drawModelEntry(&ignitionKeyModel.model, white, unitScale, panel.key);
        drawModelEntry(&lightKnobModel.model, white, unitScale, panel.knob);
    }
    for (const ParkingLeverInstance& lever : parkingLevers) {
        drawModelEntry(&parkingLeverBaseModel.model, white, unitScale, lever.base);
        drawModelEntry(&parkingLeverArmModel.model, white, unitScale, lever.arm);
    }

    // 16. Structure light fixtures.
    for (const LightSource& light : nearbyLights) {
        // Lights that belong to a part, are carried or have been removed are not fixtures of a
        // structure and are passed over.
        if (light.partId != 0 || light.carried || light.removed) {
            continue;
        }
        const Matrix m = columnMatrix(light.axisX, light.axisY, light.axisZ, light.position - renderOrigin);
        // The light's own condition comes first and the four tube conditions follow;
        // drawLightFixture gets them in this fixed order.
        const std::array<float, 5> tubes{light.condition, light.tubeCondition[0], light.tubeCondition[1],
                                         light.tubeCondition[2], light.tubeCondition[3]};
        drawLightFixture(light.lightKind, tubes, light.on, white, light.flickeredIntensity(world.elapsedSeconds), m);
    }

    // 17. Wall switches.
    for (const LightSwitch& wallSwitch : nearbySwitches) {
        drawModelAt(&partKindModels[kindValue(PartKind::WallLightSwitch)].model, white, wallSwitch.yaw,
            wallSwitch.position);
    }

    // 18. World items.
    const auto itemDistance = [&distanceTo](const WorldItem& item) { return distanceTo(Vec3{item.x, item.y, item.z}); };
    // In the main pass the distance only sets the order and every listed item is drawn. A shadow
    // pass keeps the list's order and applies its reach inside the loop.
    for (const WorldItem* entry : drawOrder(nearbyItems, !shadowMapPass, itemDistance)) {
        const WorldItem& item = *entry;
        if (shadowMapPass && itemDistance(item) > shadowItemReach) {
            continue;
        }
        const Model* base = modelForTarget(item);
        // The transform is worked out from the variant that the finish selects, while the draw
        // takes the base model and the finish. Both must use the same finish, or the pose would
        // belong to another model.
        const Model* variant = cachedModel(base, item.finish);
        const Vector3 extents = worldItemExtents(item);
        const Matrix m = worldItemTransform(world, item, variant);
        drawCachedModel(base, white, 0, extents, m, item.finish);
    }

    // 19. Trees.
    for (const WorldTree& tree : nearbyTrees) {
        const Vec3 at{tree.x, tree.y, tree.z};
        const float d = distanceTo(at);
        if (shadowMapPass && d > shadowTreeReach) {
            continue;
        }
        const Matrix m = scaledBy(poseTransform(tree.yaw, 0.0f, 0.0f, at), Vec3{tree.scale, tree.scale, tree.scale});
        // A removed tree stays in the list and is drawn as the felled model, without a fade at any
        // distance.
        const bool felled = world.isResourceRemoved(tree.id);
        if (felled) {
            drawModelEntry(&felledTreeModel.model, white, unitScale, m);
        } else {
            drawDetailCrossfade(&standingTreeModel.model, &farTreeModel.model, shadowMapPass, d, treeSwitchDistance, m);
        }
        // The cut face is added only to a standing tree with damage above 0, using the tree's own
        // matrix so that it turns and scales with the trunk. The lookup uses find, so an undamaged
        // tree gets no entry.
        const auto chopped = world.treeDamage.find(tree.id);
        if (!felled && chopped != world.treeDamage.end() && chopped->second > 0) {
            drawModelEntry(&cutFaceModel.model, white, unitScale, m);
        }
    }

    // 20. Camp radios.
    for (const RadioBeacon& beacon : world.beacons) {
        if (distanceTo(world.radioBeaconPosition(beacon)) < radioReach) {
            drawModelEntry(&campRadioModel.model, white, unitScale, partRenderTransform(world, radioBeaconAsPart(beacon)));
        }
    }

    // 21. Storage hardware.
    for (const Storage& storage : world.storages) {
        if (world.isBuiltInStorage(storage)) {
            continue;
        }
        Part proxy;
        proxy.id = -storage.id;
        proxy.position = (storage.minCorner + storage.maxCorner) * 0.5;
        proxy.parentPartId = storage.parentPartId;
        proxy.yaw = storage.yaw;
        proxy.pitch = storage.pitch;
        proxy.roll = storage.roll;
        proxy.onJeep = storage.onJeep;
        proxy.assemblyId = storage.assemblyId;
        proxy.onRotatingFace = storage.pivotsWithParent;
        // Distance from the box's centre to just in front of its +z face. With corners at z = 2
        // and z = 3 the centre is 2.5 and the result 0.535, half the depth plus 0.035 so that the
        // hardware is not buried in the face.
        const float front = static_cast<float>(storage.maxCorner.z + 0.035 - proxy.position.z);
        const Matrix m = composeTransforms(partRenderTransform(world, proxy),
                                           composeTransforms(MatrixTranslate(0.0f, 0.0f, front),
                                                             MatrixRotateX(1.57079632679489662f)));
        drawModelEntry(&chestHardwareModel.model, white, unitScale, m);
    }

    if (!shadowMapPass && backdropLastOn) {
        // The stages in between draw with scales of their own, so the scale is set to 1 again
        // before the terrain.
        setVec3(*this, worldLocations.materialScale, unitScale);
        drawTerrainChunks(false);
    }
    // Removes the function installed at the start, so that no later draw calls it with this pass's
    // flag.
    SetClosedMeshCulling({});
}

}  // namespace korvale
