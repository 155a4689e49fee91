#pragma once
// The one record of renderer state, shared by every renderer source file. Members
// are declared in the order their owners rely on: the destructor releases GPU
// objects itself, then the members go in reverse order, the horizon worker (which
// stops its thread first) after everything declared below it.
//
// meshOrigins maps a mesh (by the address of its CPU position array) to the world
// origin its float positions are relative to; a mesh without an entry has origin
// (0, 0, 0). Whoever unloads a model erases its meshes' entries first, so a later
// mesh that reuses a freed address never inherits an old origin.

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx/math.h"
#include "gfx/shader_variants.h"
#include "gfx/types.h"
#include "render/models/avatar_model.h"
#include "render/models/creature_rig.h"
#include "render/models/driver_controls_pose.h"
#include "render/models/model_entry.h"
#include "render/renderer/aim_picking.h"
#include "render/renderer/character_instances.h"
#include "render/renderer/combat_effects.h"
#include "render/renderer/frame_lighting.h"
#include "render/renderer/frame_lists.h"
#include "render/renderer/horizon_worker.h"
#include "render/renderer/item_thumbnails.h"
#include "render/renderer/model_caches.h"
#include "render/renderer/radar_screens.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_reports.h"
#include "render/renderer/scene_uploads.h"
#include "render/renderer/shader_interface.h"
#include "render/renderer/shadow_caster_culling.h"
#include "render/renderer/stream_batch.h"
#include "sim/construction/light_sources.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/seats.h"
#include "sim/construction/sky_light.h"
#include "world/building_layout.h"
#include "world/finish.h"
#include "world/item.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/vec.h"

namespace korvale {

struct CharacterState;
struct HandWeaponPose;
struct ItemRecord;
struct Part;
struct PlacementPreview;
struct RemoteActor;
struct World;

constexpr int32_t partKindSlotCount = partKindCount;
constexpr int32_t jeepComponentSlotCount = 11;
constexpr int32_t siteKindSlotCount = kindValue(SiteKind::TimberHouse) + 1;
constexpr int32_t propKindSlotCount = 9;
// One slot per clothing item kind, from the canvas cap to the desert scarf.
constexpr int32_t garmentSlotCount = kindValue(ItemKind::DesertScarf) - kindValue(ItemKind::CanvasCap) + 1;
constexpr int32_t initialSunShadowSize = 2048;
constexpr int32_t headlightShadowSize = 1024;
constexpr int32_t noRegion = std::numeric_limits<int32_t>::min();  // region x before the first streaming step

struct Renderer::Impl {
    Impl();
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // The horizon worker's thread body: takes jobs until the stop flag is set.
    static void workerMain(HorizonWorker* worker);

    // Origin a mesh's positions are relative to; (0, 0, 0) without an entry.
    Vec3 meshOrigin(const Mesh& mesh) const;
    // Erases the origin entries of every mesh of the model, then unloads it when it
    // has meshes; the slot is empty afterwards. Main thread.
    void releaseModel(Model& model);
    void releaseSlot(ModelEntry& slot) { releaseModel(slot.model); }
    // The GPU side of destruction (every set-up resource and cache), in release
    // order. Only for a loaded renderer, on the GL thread.
    void releaseLoadedResources();
    // The 64 x 64 soft round sprite of lamp and fire glows.
    Texture2D makeGlowTexture();
    // Records the model's local bounding box in modelBounds, replacing the item for
    // that model's address when there is one.
    void setModelBounds(const Model& model, BoundingBox bounds);
    // The recorded box of a model; all zero for a model without an entry.
    BoundingBox modelBoundsOf(const Model* model) const;

    // Run-time model caches. A model handed out stays valid only until the next call
    // of any of the three: draw it at once, keep no pointer. Main thread.
    // The model to draw for a library model in that finish: the base itself, or its
    // weathered variant for a worn finish of a model with weathered geometry.
    const Model* cachedModel(const Model* base, const Finish& finish);
    // A flat (68) or corrugated (1) sheet of that size (0 = the kind's default).
    const Model* sheetModel(int32_t partKind, const Vec3& size, const Finish& finish);
    // The bus entry door (37) or the roadster's soft top (98) at its open fraction.
    const Model* animatedPartModel(const Part& part);

    // Model selection: never null; may build through the caches above.
    const Model* modelForPart(const Part& part);
    const Model* modelForTarget(const WorldItem& item);
    // Scale of a world item's model along its x, y and z axes.
    Vector3 worldItemExtents(const WorldItem& item) const;
    // Where a lying item is drawn (world metres) for its extents and model box.
    Vec3 worldItemRestPosition(const World& world, const WorldItem& item, Vector3 extents,
                               const BoundingBox& box) const;
    // A world item's model matrix relative to the render origin; model only names
    // the box looked up in modelBounds.
    Matrix worldItemTransform(const World& world, const WorldItem& item, const Model* model) const;

    // Frame lists around the camera (world metres); the frame camera position must
    // already be stored. Main thread, inside the frame.
    void gatherFrameLists(const World& world, const Vec3& camera);
    // One draw item per part, after the scene refresh.
    void buildPartDrawItems(const World& world);

    // Terrain streaming, once per drawn frame before the scene refresh: decides the
    // regions around the camera (world metres), starts at most one build, uploads
    // and publishes its meshes. Reads the window clock. Main thread.
    void updateWorldStream(const World& world, const Vec3& camera);
    // The same step with the clock's reading given (seconds; 0 is never a reading).
    void updateWorldStream(const World& world, const Vec3& camera, double now);
    // Drops everything streamed: waits for a build in flight and discards it with
    // the held batch, empties the four stream models, forgets both regions and the
    // camera history. The committed fingerprint stays. Main thread.
    void resetWorldStream();

    // Height of the drawn near tiles at world (x, z); terrainHeight where no tile
    // lies. Main thread.
    float renderedTerrainHeight(uint32_t seed, int32_t generation, double x, double z) const;
    // The nearest hit of the ray (relative to the render origin) on the near tiles
    // closer than hit.distance; the record is left alone when there is none.
    void raycastTerrain(RayCollision& hit, const Ray& ray) const;
    // The acting player's position, lowered or raised onto the drawn ground when
    // the player stands on natural ground (world metres).
    Vec3 playerRenderPosition(const World& world) const;

    // The horizon of this frame: merges the worker's sector results, requeues
    // sector jobs when the camera moved or turned, and lists the distant structures
    // to draw in horizonEntries. The camera is relative to the render origin; the
    // screen size is the window's. Main thread.
    void refreshScene(const World& world, const Camera3D& camera);
    void refreshScene(const World& world, const Camera3D& camera, int screenWidth, int screenHeight);

    // Aim memo.
    bool aimCacheEnabled = false;
    std::vector<AimCacheEntry> aimCache;
    // Uniform locations of both shaders (the road-mask, material, light-array and
    // contact locations live in the same records).
    WorldShaderLocations worldLocations;
    SkyShaderLocations skyLocations;
    int32_t headlightProjectionCount = 0;
    Shader worldShader{};
    // What the world shader's next mesh draws need (its variant is chosen from these).
    bool worldHeadlightsLit = true;
    bool worldBodyworkOn = false;
    bool worldVariantsOn = true;  // off: every mesh draws with the whole program
    Shader skyShader{};
    Shader shadowCasterShader{};  // id 0: the shadow passes use the world shader
    RenderTexture2D sunShadowTarget{};
    RenderTexture2D headlightShadowTarget{};
    Texture2D stationSignTexture{};
    Texture2D dinerSignTexture{};
    Texture2D moonTexture{};     // id 0 when the assets hold no moon picture
    Texture2D flameTexture{};    // outlines the fire's flame sheets; id 0 when the assets hold no flame picture
    Texture2D roadMaskTexture{}; // id 0 until the streaming first makes it
    Texture2D glowTexture{};
    Vec3 roadMaskOrigin;         // world metres
    std::vector<LabelTexture> labelTextures;
    std::vector<ThumbnailEntry> thumbnails;
    uint64_t thumbnailClock = 0;
    // Unloads the least recently used thumbnails not handed out in the current frame
    // until at most keep remain, or none but this frame's do. Main thread.
    void trimThumbnails(std::size_t keep);
    // The model an item kind's icon shows: its garment, its part slot or a library
    // model; null for a kind without one.
    const Model* iconModel(int32_t itemKind) const;
    int32_t fixtureLightCount = 0;

    // Library, first block.
    ModelEntry bearingHousingModel;
    ModelEntry bearingRotorModel;
    ModelEntry stoneModel;
    ModelEntry jeepBodyModel;
    ModelEntry campShelterModel;      // camp flag set
    ModelEntry plainShelterModel;     // camp flag clear
    ModelEntry stationBuildingModel;
    ModelEntry stationSignModel;
    ModelEntry dinerModelEarly;       // content revision below 5
    ModelEntry dinerModelLate;        // revision 5 and later
    ModelEntry dinerSignModel;
    ModelEntry waterTowerModel;
    ModelEntry shedModelEarly;
    ModelEntry shedModelLate;
    ModelEntry campFirePitModel;
    ModelEntry campFireGlowModel;
    ModelEntry chestHardwareModel;
    ModelEntry hammerModel;
    ModelEntry scrapAxeModel;
    ModelEntry dryWoodModel;
    ModelEntry campRadioModel;
    ModelEntry standingTreeModel;
    ModelEntry farTreeModel;
    ModelEntry felledTreeModel;
    ModelEntry cutFaceModel;
    ModelEntry handSawModel;
    ModelEntry assemblyToolModel;
    ModelEntry flaggedItemModel;

    // Streamed models, by layer: tiles, rings, scenery, oases.
    static constexpr std::size_t tilesLayer = 0;
    static constexpr std::size_t ringsLayer = 1;
    static constexpr std::size_t sceneryLayer = 2;
    static constexpr std::size_t oasesLayer = 3;
    std::array<ModelEntry, 4> streamModels{};

    // Library, second block.
    ModelEntry flaggedBusDoorModel;
    ModelEntry gaugeNeedleModel;
    ModelEntry tomatoPlantModel;
    ModelEntry tomatoModel;
    std::array<ModelEntry, 10> odometerDigitModels{};
    std::array<ModelEntry, 2> busHubModels{};
    std::array<ModelEntry, 2> roadsterHubModels{};
    ModelEntry controlPanelModel;
    ModelEntry ignitionKeyModel;
    ModelEntry lightKnobModel;
    ModelEntry controlCableModel;
    ModelEntry parkingLeverBaseModel;
    ModelEntry parkingLeverArmModel;

    AvatarModel localAvatar;
    AvatarModel previewAvatar;
    AvatarModel firstPersonAvatar;

    ModelEntry shotgunReceiverModel;
    ModelEntry shotgunPumpModel;
    ModelEntry shotgunShellModel;
    ModelEntry dummyStandModel;
    ModelEntry dummyBodyModel;
    ModelEntry hitMarkModel;

    Matrix firstPersonTransform = MatrixIdentity();
    bool firstPersonWeapon = false;
    bool firstPersonLamp = false;
    ItemRecord heldLamp;
    HeldLightReport heldLightReport;
    FirstPersonReport firstPersonReport;
    std::vector<EffectTrail> effectTrails;
    std::map<uint64_t, BanditView> banditActors;

    CreatureRig jackrabbitRig;
    CreatureRig coyoteRig;           // the revised, skinned rig
    CreatureRig preservedCoyoteRig;
    uint64_t preservedRigCreature = 0;
    int32_t wildlifeDrawn = 0;

    uint64_t stockFingerprint = 0;
    std::unordered_map<int32_t, ModelEntry> resolvedStock;
    std::unordered_map<int32_t, uint64_t> resolvedKeys;
    int32_t resolvedCount = 0;
    std::unordered_map<int32_t, HubSide> busHubs;
    std::unordered_map<int32_t, HubSide> roadsterHubs;

    Matrix localAvatarTransform = MatrixIdentity();
    LocalViewReport localViewReport;
    std::unordered_map<int32_t, RemoteActorView> remoteActors;

    std::array<ModelEntry, garmentSlotCount> garmentModels{};
    RenderTexture2D previewTarget{};
    Shader previewShader{};
    std::array<ModelEntry, partKindSlotCount> partKindModels{};

    // Steering, seat and soft-top variants.
    ModelEntry standardSteeringColumnModel;
    ModelEntry jeepSteeringColumnModel;
    ModelEntry standardSteeringWheelModel;
    ModelEntry compactSteeringColumnModel;
    ModelEntry compactSteeringWheelModel;
    ModelEntry compactSteeringModel;
    ModelEntry wideDriverBenchModel;
    ModelEntry compactSeatModel;
    ModelEntry foldedSoftTopModel;

    std::unordered_map<int32_t, std::unique_ptr<AnimatedPartRecord>> animatedParts;
    uint64_t animatedClock = 0;
    std::array<ModelEntry, jeepComponentSlotCount> jeepComponentModels{};

    std::unordered_map<const Model*, LodPair> lodPairs;
    std::vector<std::unique_ptr<WeatheredModel>> weatheredModels;
    std::vector<std::unique_ptr<SheetModelEntry>> sheetModels;
    uint64_t sheetClock = 0;
    uint64_t sheetBytes = 0;
    uint64_t weatheredClock = 0;
    int32_t weatheredBuilds = 0;
    float slowestWeatheredBuildMs = 0.0f;
    const ModelEntry* lastKeyedBodyworkModel = nullptr;
    int32_t lastKeyedBodyworkKey = 0;
    bool shadowPassActive = false;
    // True while a frame pass draws the world through its own camera: a model or
    // terrain mesh wholly outside the current clip volume (the view, or a shadow
    // camera's box) is not sent to the driver, since it would give no fragment, and
    // of a terrain mesh only its runs of triangles in that volume are sent.
    bool viewCulling = false;
    bool viewCullingOn = true;  // off: the frame passes send every draw, as if nothing were culled
    // Whether the frame's main pass culls the ground's back faces: the eye is clear
    // above the drawn ground, so they lie behind its front faces (a height field).
    bool groundBackFacesHidden = false;
    bool groundFaceCullingOn = true;  // off: the ground is drawn two-sided like everything else
    // Whether the world passes leave out the turned-away faces of models that close
    // around their inside (SetClosedMeshCulling) where no fragment they cover is
    // discarded: the faces turned towards the eye hide them. The drawing layer does so
    // only with blending off, as the shadow passes and the main pass with the backdrop
    // last draw. Off: those are drawn two-sided.
    bool closedFaceCullingOn = true;
    // True while the world shader cuts away the local character near the eye
    // ("localCharacterClipRadius" above 0): a face turned away may then show.
    bool characterClipActive = false;
    // The closed-mesh culling rule of a world pass: a mesh draw discards no fragment it
    // covers (no cut-outs in a shadow pass, no flame sheets or character clip in the
    // main pass).
    bool discardsNoFragment(const ShaderDrawPlace& place, bool shadowMapPass) const;
    // The main pass draws its backdrop last: the terrain after the world's other
    // stages and the sky after the world, on the pixels left empty, where the screen's
    // depth allows (rlBeginBackground). The software rasterizer tests depth before
    // shading, so what the objects hide is then never shaded. The frame is the same:
    // the main pass draws opaque with blending off, so only a tie in depth could show
    // the order, and the terrain's materials take none of the lamp values the parts
    // leave. Off: the order of the stages as listed.
    bool backdropLastOn = true;
    // True while the sun pass draws the world's casters (characters aside): a model
    // whose shadow cannot reach the main view (sunCasterReach) is not sent.
    bool sunCasterCulling = false;
    CasterReach sunCasterReach{};

    std::array<ModelEntry, siteKindSlotCount> siteMediumModels{};
    std::array<ModelEntry, siteKindSlotCount> siteFarModels{};
    std::array<ModelEntry, siteKindSlotCount> siteBaseModels{};
    std::array<ModelEntry, siteKindSlotCount> siteDetailModels{};
    ModelEntry unitBoxModel;
    ModelEntry corrugatedRoofBoxModel;

    HorizonWorker horizon;
    // Horizon statistics.
    int32_t horizonSectorCount = 0;
    int32_t horizonCandidates = 0;
    int32_t horizonNearSites = 0;
    int32_t horizonEntryCount = 0;
    int32_t horizonTriangles = 0;
    bool horizonWorkPending = false;
    float horizonFarthestDrawn = 0.0f;  // metres
    std::vector<HorizonEntry> horizonEntries;
    // Settled-height offsets by structure key, valid for one coarse region and
    // horizon generation.
    std::unordered_map<uint64_t, float> settleOffsets;
    int32_t settleRegionX = noRegion;
    int32_t settleRegionZ = 0;
    uint64_t settleGeneration = 0;

    std::array<ModelEntry, propKindSlotCount> propModels{};

    // Frame lists.
    std::vector<WorldProp> nearbyProps;
    std::vector<PointOfInterest> nearbySites;
    std::vector<LightSource> nearbyLights;
    std::vector<LightSwitch> nearbySwitches;
    std::unordered_map<int32_t, std::size_t> nearbyLightIndex;
    std::vector<WorldItem> nearbyItems;
    std::vector<WorldTree> nearbyTrees;
    std::vector<PartDrawItem> partDrawItems;
    std::vector<ControlPanelInstance> controlPanels;
    std::vector<ParkingLeverInstance> parkingLevers;

    Vector3 cameraPosition{0.0f, 0.0f, 0.0f};  // render space
    bool thirdPersonView = true;
    int32_t sunShadowSize = 0;  // edge of sunShadowTarget in texels; 0 until load
    int32_t detailLevel = 1;
    std::vector<ModelBoundsEntry> modelBounds;
    int32_t fineRegionX = noRegion;
    int32_t fineRegionZ = 0;
    Vec3 committedStart;
    std::unordered_map<const float*, Vec3> meshOrigins;
    uint32_t committedSeed = 0;
    int32_t coarseRegionX = noRegion;
    int32_t coarseRegionZ = 0;
    int32_t committedGeneration = 0;
    uint32_t residentTriangles = 0;
    bool loaded = false;
    uint64_t committedRemovedHash = 0;
    std::future<std::unique_ptr<StreamBatch>> streamBuild;  // in flight when valid
    std::unique_ptr<StreamBatch> heldBatch;
    TerrainStreamStats streamStats;
    Vec3 previousCameraPosition;
    Vector3 cameraVelocity{0.0f, 0.0f, 0.0f};  // smoothed, metres per second
    double previousStreamTime = 0.0;          // 0 = no previous step

    // Characters, wildlife and combat effects. The acting player as the frame found
    // it before streaming: its render position (world metres), seat and controls.
    Vec3 playerRenderPoint;
    SeatPose playerSeat;
    DriverControlsPose playerControls;
    float playerAirborne = 0.0f;  // 0.1 while the player moves vertically, else 0
    double fixedFrameClock = -1.0;  // seconds tests make the frame clock read; below 0 the window's clock
    // Frame steps, main thread, inside the frame. The held lantern gives light or
    // heldLamp is the empty record.
    void updateHeldLamp(const World& world, const PlacementPreview* preview, const ItemRecord& heldLantern);
    // The acting player's render position, seat and controls, then the local avatar
    // and the first-person rig attached to the frame camera.
    void updateLocalAvatar(const World& world, const PlacementPreview* preview, const Camera3D& frameCamera);
    // The local body's model matrix, the eye point of the view report and the
    // third-person test.
    void placeLocalCharacter(const World& world);
    // now: seconds of the frame clock, read once a frame. remoteActors may be null.
    void updateRemoteActors(const World& world, const std::vector<RemoteActor>* remoteActors, double now);
    void updateBandits(const World& world, double now);
    // The local player, the first-person rig, remote players, bandits and animals
    // of one world pass, in that order.
    void drawCharacters(const World& world, bool shadowMapPass);
    // Shots, blasts, tracers and impacts after the main pass; publishes the held
    // item's tip and inner points first. localCharacterId: 0 offline.
    void drawCombatEffects(const World& world, const Camera3D& camera, int32_t localCharacterId);
    // A camera-facing glow quad from a to b (render space), half-width in metres.
    void drawEffectStreak(Color color, const Camera3D& camera, Vector3 a, Vector3 b, float halfWidth);

    // Model drawing, the world pass, part drawing, scene mesh uploads and the model
    // ray test. Every draw runs on the main thread inside a pass; a draw that moves a
    // per-model shader value away from neutral puts it back before returning.
    // Draws the model slot under the transform with level of detail by distance;
    // false when there was nothing to draw (no model, or no meshes in the slot drawn).
    bool drawModelEntry(const Model* model, Color tint, Vector3 materialScale, const Matrix& transform);
    // The model at a world position (metres), turned by yaw (radians) only.
    void drawModelAt(const Model* model, Color tint, float yaw, const Vec3& position);
    // With the bodywork values of its key (0 = the model's own) and the weathered
    // variant of the finish.
    void drawCachedModel(const Model* model, Color tint, int32_t key, Vector3 materialScale, const Matrix& transform,
                         const Finish& finish);
    // Near model below switchDistance - 25 m, far model beyond + 25 m, both faded
    // between; noFade draws the near model at every distance.
    void drawDetailCrossfade(const Model* nearModel, const Model* farModel, bool noFade, float distance,
                             float switchDistance, const Matrix& transform);
    void drawHeldItem(const CharacterState& character, const HandWeaponPose& pose, const Matrix& transform);
    // lampPose: the lamp point (translation) in the figure's frame; shown = held.
    // True when the lamp was drawn.
    bool drawCarriedLamp(const ItemRecord& lamp, const Matrix& lampPose, bool shown, const Matrix& transform);
    // tubes: the fixture's condition, then the four tube slots (negative = no tube).
    void drawLightFixture(int32_t lightKind, const std::array<float, 5>& tubes, bool lit, Color tint, float intensity,
                          const Matrix& transform);
    // The world's objects into the current target; shadowMapPass cuts distances and
    // never fades.
    void drawWorld(const World& world, bool shadowMapPass);
    // The world pass's terrain stage: tiles, rings (not in a shadow pass), scenery
    // and oases.
    void drawTerrainChunks(bool shadowMapPass);
    // One part with its moving pieces and lamp values; transform null = its own
    // scaled model matrix.
    void drawPart(const World& world, const Part& part, Color tint, int withAxleWheels, const Matrix* transform);
    // Sends "brakeLampEmission" and "reverseLampEmission" (x, y) and keeps them in
    // lampEmissionsSent: draws that send none, parts of other kinds among them, take them.
    void sendLampEmissions(Vector2 brakeAndReverse);
    Vector2 lampEmissionsSent{0.0f, 0.0f};
    void drawPlanterPlant(const World& world, const Part& part, const Matrix& transform, Color tint);
    // Wheel hubs and the stock parts' resolved meshes, once per frame after the part
    // draw items.
    void uploadSceneMeshes(const World& world);
    // Improves best (render space, distances along ray's direction) with the model's
    // nearest mesh hit under matrix; the model's box decides whether meshes are tried.
    void raycastModel(const Model* model, RayCollision& best, const Matrix& matrix, const Ray& ray) const;
    // Every model draw, with its transform, just before it is issued (uniforms set;
    // draws skipped by viewCulling are not seen);
    // empty in the game. Tests watch the passes through it.
    std::function<void(const Model& model, const Matrix& transform)> drawWatcher;
    // The one place a model is drawn: placed by the transform, scale 1, tinted;
    // false when it has no meshes (a culled model was drawn, out of view).
    bool drawSlot(const Model& model, Color tint, const Matrix& transform);
    // Frame lighting, shadow passes, overlays and radar screens.
    // Step 13: the held lamps of the local player and of remote players seen this
    // frame join the light list.
    void appendHeldLampLights();
    // Step 14: every per-frame world shader value, from the frame camera and the
    // shadows option (clamped 0..3).
    void setFrameLightingValues(const World& world, const Camera3D& camera, int shadows);
    void selectWorldVariant();
    // Step 7: replaces the sun shadow target when the quality asks for another side;
    // quality 0 keeps it.
    void updateSunShadowTarget(int shadows);
    // Step 15: the sun and headlight passes, then the light matrices, the shadow units
    // and the road mask. Needs the values of step 14.
    void renderShadowPasses(const World& world, const Camera3D& camera, int shadows);
    // Step 16: the sky values and one full-screen rectangle with the sky shader.
    // cameraWorld: the view camera's position in world metres.
    void drawSky(const World& world, const Camera3D& camera, const Vec3& cameraWorld);
    // End of step 18: the camp fire and lit fire pit glows.
    void drawGlows(const World& world);
    // Step 19: the ghost and the placement aids (nothing unless showAids).
    void drawPlacementAids(const World& world, const PlacementPreview& preview, bool showAids);
    // Step 20: the jeep's radar display, then every radar screen part's.
    void drawRadarScreens(const World& world);
    // One radar display; screen null for the jeep's radar component.
    void drawRadarScreen(const World& world, const Part* screen);
    // The label texture of that text, made on a miss; owned by labelTextures.
    Texture2D labelTexture(const std::string& text);
    // Step 21: storage outlines within 3.5 m (only with showAids), fuel lines and hoses.
    void drawStorageOutlinesAndHoses(const World& world, bool showAids);

    LampSlots frameLamps;                                   // sent this frame, nearest first
    LocalLightReach frameReach;                             // the fire, lamps and contacts as sent
    std::vector<HeadlightProjection> headlightProjections;  // kept this frame, first = the shadowed pair
    float farthestLampDistance = 0.0f;                      // metres; 0 without lamps
    Vector3 roadMaskTransform{0.0f, 0.0f, 0.0f};            // origin x, z (render space), 1 / coverage
    SkyLight frameSky;
    Vector3 frameFog{0.0f, 0.0f, 0.0f};
    Vector3 frameLight{0.0f, 1.0f, 0.0f};       // "sunDirection" as the world shader got it
    Matrix lightViewProj = MatrixIdentity();        // identity when the sun pass did not run
    Matrix headlightViewProj = MatrixIdentity();    // identity when the headlight pass did not run
    Camera3D sunLightCamera{};                      // of the last sun pass

};

}  // namespace korvale
