#pragma once
// The client's one handle on everything that draws the 3D world. Making one needs
// no window (it only starts the horizon worker); load builds the GPU side once,
// on the thread that owns the GL context, and destruction releases it there.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/types.h"
#include "render/renderer/aim_picking.h"
#include "world/vec.h"

namespace korvale {

struct CharacterState;
struct EnemyRigReport;
struct Finish;
struct FirstPersonReport;
struct GeometryReport;
struct HeldLightReport;
struct HorizonStats;
struct ItemRecord;
struct LocalViewReport;
struct MeshGroupStats;
struct PlacementPreview;
struct PrefabModelStats;
struct RemoteActor;
struct RendererCacheStats;
struct RigGeometryReport;
struct RoadsterModelReport;
struct SheetCropStats;
struct SheetFinishStats;
struct SheetProbeStats;
struct TerrainStreamStats;
struct VehicleViewReport;
struct World;
struct WorldCamera;
struct WorldItem;

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Shaders, textures, shadow targets and the model library, once: a second call
    // does nothing. assetsDirectory has no trailing separator. Reports nothing: a
    // missing shader file gives the default program, a missing moon file no texture.
    // Main thread, window open.
    void load(const std::string& assetsDirectory);
    // True once load has finished; nothing draws before.
    bool loaded() const;
    // The 3D view of one frame into the current target, inside the caller's
    // begin and end of drawing. detailLevel 0 selects the short draw distances;
    // shadows 0..3 (clamped); remoteActors and preview may be null. Draws nothing
    // before load. Main thread.
    void drawFrame(const World& world, const WorldCamera& camera, const PlacementPreview* preview, int detailLevel,
                   int shadows, bool thirdPersonView, bool showAids, const std::vector<RemoteActor>* remoteActors,
                   int localCharacterId, ItemRecord heldLantern);
    // Animals the last main world pass drew; shadow passes leave it alone.
    int32_t wildlifeDrawnCount() const;
    // Height of the drawn ground at world (x, z), metres: the near terrain tiles
    // where they lie, the terrain height function elsewhere. Main thread.
    float renderedTerrainHeight(uint32_t seed, int32_t generation, double x, double z) const;
    // The HUD brackets its prompt queries with these: identical aim picks inside the
    // bracket are answered from a memo, which both calls empty.
    void beginAimCache();
    void endAimCache();
    // The nearest surface the ray from origin along direction (world metres; any
    // length) meets within reach (metres; a hit at reach or farther is a miss) among
    // the drawn terrain and models. A miss has distance max(reach, 0) and point =
    // origin. includeJeep false leaves out the built-in jeep and its mounted parts;
    // excludeVehicle 0 the jeep with its parts and radios, n > 0 build n's, -1 none.
    // Each output given is set to its none value (false, 0, -1, 0), then to the
    // identity of the object hit: the jeep and its component slot 0..10, a part id or
    // a prop id. Inside the aim memo bracket identical rays are answered from the
    // memo. Main thread.
    AimHit pickAimTarget(const World& world, bool includeJeep, bool* outJeepHit, int32_t* outPartId, float reach,
                         const Vec3& origin, const Vec3& direction, int32_t excludeVehicle,
                         int32_t* outJeepComponent, uint64_t* outPropId);

    // Characters: eye points, the seated body's fit, the preview and the rig check.
    // Each sets the render origin for its own work and puts it back. Main thread.
    // The acting player's eye (world metres): the fixed head point while holding a
    // weapon on foot standing or crouching, else the posed eye on the drawn ground;
    // headBob 0 keeps it still, 1 or more follows the stride, between blends.
    Vec3 characterEyePoint(const World& world, float headBob) const;
    // The seated player's eye (world metres) from the posed body in its seat.
    Vec3 seatedEyePoint(const World& world) const;
    // The driver's eye in the built-in jeep's frame, always on the jeep's driver seat.
    Vec3 driverEyeAnchor(const World& world) const;
    // The seated, skinned local body against its vehicle; the unmeasured record before
    // load, on foot or before the local body is built.
    VehicleViewReport vehicleViewReport(const World& world) const;
    // A turntable view of the character into the 2D rectangle (screen pixels) on a
    // clear background; turn in radians, clock in seconds. Nothing before load or for
    // a rectangle under a pixel either way.
    void drawCharacterPreview(const CharacterState& state, float x, float y, float width, float height, float turn,
                              float clock);
    // Measures both coyote rigs and sweeps the skinned one through 128 poses, leaving
    // it at rest. Main thread, loaded.
    RigGeometryReport rigGeometryCheck();

    // World items as drawn. Main thread.
    // The nearest hit of the ray from origin along direction (world metres; any
    // length) on the item's drawn model within reach (metres); a miss at
    // max(reach, 0) with point = origin for a removed item, a reach of 0 or less, or
    // before load.
    AimHit pickWorldItem(const World& world, const WorldItem& item, float reach, const Vec3& origin,
                         const Vec3& direction);
    // Where the item is drawn, world metres.
    Vec3 worldItemRestPosition(const World& world, const WorldItem& item);
    // The drawn item's box in world metres: min x, y, z, then max x, y, z.
    std::array<double, 6> worldItemBounds(const World& world, const WorldItem& item);
    // Item pictures, outside the frame. Main thread, loaded.
    // The kind's model drawn unlit into a new 128 x 128 render texture the caller
    // unloads; transparent for a kind without a model.
    RenderTexture2D renderItemIcon(int itemKind);
    // The item as it is (size, finish, wear) in a 128 x 128 texture the renderer
    // keeps: draw it, never unload it. Id 0 for kind 0 or an invalid record. Stays
    // loaded at least until the frame that asked for it has been presented.
    RenderTexture2D renderItemThumbnail(ItemRecord item);
    // True when every attachment face of the part kind lies on or inside its model.
    bool attachFacesWithinModel(int partKind);
    // Draws the part kind's model at the origin into the caller's 3D mode; false, with
    // nothing drawn, for a kind outside 0..98 or one whose model slot is empty.
    bool drawModelSlot(int partKind);
    // The one coyote the world pass draws on the preserved rig; 0 = none.
    void setPreservedRigCreature(uint64_t id);

    // Statistics of the last frame and of the caches (records in renderer_reports.h
    // and renderer_statistics.h). Plain reads or short sums; main thread.
    TerrainStreamStats streamingStats() const;
    RendererCacheStats cacheStats() const;
    // Resident streamed triangles plus the local body and head and those of every
    // remote player seen this frame.
    uint32_t triangleCount() const;
    int32_t resolvedSurfaceCount() const;
    int32_t fixtureLightCount() const;
    int32_t activeHeadlightCount() const;
    int32_t visibleRemoteActorCount() const;
    // 0 for a character the renderer holds no figure for.
    int32_t remoteActorRebuildCount(int32_t characterId) const;
    LocalViewReport localViewReport() const;
    HeldLightReport heldLightReport() const;
    // The frame's record completed with the held tool and weapon models' checks.
    FirstPersonReport firstPersonReport() const;
    EnemyRigReport enemyRigReport() const;
    HorizonStats horizonStats() const;

    // Geometry probes over the CPU arrays (records in geometry_probes.h). Main thread.
    // The built-in jeep's body and component models, with their distance copies.
    MeshGroupStats meshGroupStats() const;
    // The bus and trailer part models.
    PrefabModelStats prefabModelStats() const;
    // The rest may build cached models as drawing would (evicting older ones) and
    // leave every model they borrow unchanged.
    // A lying metal sheet's model; the defaults for any other or an invalid item.
    SheetProbeStats itemModelStats(const WorldItem& item);
    // The same for a stack's kind, measurements and finish lying at the origin.
    SheetProbeStats itemRecordModelStats(const ItemRecord& item);
    // Offcuts laid into the uncut sheet they were cut from by their crop windows;
    // the defaults unless parent is a valid metal sheet.
    SheetCropStats sheetMeshStats(const std::vector<ItemRecord>& pieces, ItemRecord parent);
    // Both sheet styles in that finish; partId > 0 also checks that part's resolved
    // model (0 = none).
    SheetFinishStats modelStatsForKey(int32_t partId, const Finish& finish);
    // The jeep's body, hood and hood part weathered by the finish.
    GeometryReport geometryReport(const Finish& finish);
    // The roadster's part models and its soft top in 21 poses; builds and unloads a
    // top model of its own.
    RoadsterModelReport roadsterModelReport();

    struct Impl;
    // The renderer's state, shared by its own source files (and its tests); null only
    // once destroyed.
    std::unique_ptr<Impl> impl;
};

}  // namespace korvale
