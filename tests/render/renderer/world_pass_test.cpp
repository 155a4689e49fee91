// The world pass under the virtual display: which sites, terrain tiles and trees it
// draws at which distances in the main and shadow passes, the jeep's lamp values, and
// a frame of the starting camp read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/renderer/placement_preview.h"
#include "render/renderer/remote_actor.h"
#include "render/renderer/world_camera.h"
#include "tests/render/renderer/draw_watch.h"
#include "tests/support/camp_worlds.h"
#include "sim/mechanics/vehicle_controls.h"
#include "world/world.h"

namespace korvale {
namespace {

using rendertest::DrawRecord;

class WorldPass : public rendertest::LoadedRendererTest {
protected:
    void SetUp() override
    {
        rendertest::LoadedRendererTest::SetUp();
        clearLists();
    }
    void TearDown() override
    {
        clearLists();
        rendertest::LoadedRendererTest::TearDown();
    }
    void clearLists()
    {
        Renderer::Impl& r = impl();
        r.nearbySites.clear();
        r.nearbyProps.clear();
        r.nearbyItems.clear();
        r.nearbyTrees.clear();
        r.nearbyLights.clear();
        r.nearbySwitches.clear();
        r.nearbyLightIndex.clear();
        r.partDrawItems.clear();
        r.controlPanels.clear();
        r.parkingLevers.clear();
        r.horizonEntries.clear();
    }
    bool drew(const Model* model) const { return !drawsOf(model).empty(); }
};

// A terrain tile model of one small box.
Model oneTileModel()
{
    MeshBuilder builder;
    builder.addBox(packColor(90, 80, 70), 1, {1.0f, 0.0f, 1.0f}, {2.0f, 0.1f, 2.0f}, MatrixIdentity());
    return builder.toModel(false);
}

// A World with nothing near the camera at the origin: no camp, no jeep.
World emptyWorld()
{
    World world;
    world.campEnabled = false;
    world.jeepPresent = false;
    world.campPosition = Vec3{5000.0, 0.0, 5000.0};
    return world;
}

TEST_F(WorldPass, SitesByDistanceAndPass)
{
    Renderer::Impl& r = impl();
    const int32_t kind = 4;
    const Model* detail = &r.siteDetailModels[kind].model;
    const Model* medium = &r.siteMediumModels[kind].model;
    ASSERT_GT(detail->meshCount, 0);
    ASSERT_GT(medium->meshCount, 0);
    const World world = emptyWorld();
    struct Case {
        const char* name;
        double distance;
        bool shadow;
        bool detailDrawn;
        bool mediumDrawn;
        bool farDrawn;
    };
    const Case cases[] = {
        {"650 m, main", 650.0, false, false, false, false},
        {"649 m, main", 649.0, false, false, false, true},
        {"125.5 m, main", 125.5, false, true, false, false},
        {"125.5 m, shadow", 125.5, true, false, false, false},
        {"124 m, shadow", 124.0, true, true, false, false},
        // The far branch, medium as its near model, from 500 m.
        {"500 m, main", 500.0, false, false, true, false},
        {"500.5 m, main", 500.5, false, false, true, false},
        {"600 m, main", 600.0, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draws.clear();
        r.nearbySites = {PointOfInterest{kind, c.distance, 0.0, 0.0, 77}};
        r.drawWorld(world, c.shadow);
        EXPECT_EQ(drew(detail), c.detailDrawn);
        EXPECT_EQ(drew(medium), c.mediumDrawn);
        EXPECT_EQ(drew(&r.siteFarModels[kind].model), c.farDrawn);
        rendertest::expectNeutral(r);
    }
}

TEST_F(WorldPass, ShadowPassKeepsTilesWithinReachOfTheCamera)
{
    Renderer::Impl& r = impl();
    ModelEntry& tiles = r.streamModels[0];
    ASSERT_EQ(tiles.model.meshCount, 0);
    tiles.model = oneTileModel();
    const World world = emptyWorld();
    struct Case {
        const char* name;
        Vec3 origin;  // the tile's corner; it spans 384 m in x and z
        bool drawn;
    };
    const Case cases[] = {
        {"edge 179 m ahead", {179.0, 0.0, -10.0}, true},
        {"edge 180 m ahead", {180.0, 0.0, -10.0}, false},
        {"edge 179 m behind", {-563.0, 0.0, -10.0}, true},
        {"corner 180 m away diagonally", {108.0, 0.0, 144.0}, false},
        {"camera inside", {-100.0, 0.0, -100.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.meshOrigins[tiles.model.meshes[0].vertices] = c.origin;
        draws.clear();
        r.drawWorld(world, true);
        EXPECT_EQ(drew(&tiles.model), c.drawn);
        // The main pass draws every tile.
        draws.clear();
        r.drawWorld(world, false);
        EXPECT_TRUE(drew(&tiles.model));
    }
    r.releaseSlot(tiles);
}

// The main pass draws the terrain after every other stage, so that the rasterizer
// rejects the ground the objects hide before shading it; a shadow pass, and the main
// pass with the backdrop in the listed order, draw it first.
TEST_F(WorldPass, MainPassDrawsTheTerrainLast)
{
    Renderer::Impl& r = impl();
    ModelEntry& tiles = r.streamModels[0];
    ASSERT_EQ(tiles.model.meshCount, 0);
    tiles.model = oneTileModel();
    r.meshOrigins[tiles.model.meshes[0].vertices] = Vec3{-10.0, 0.0, -10.0};
    WorldItem sheet;
    sheet.kind = 2;  // a corrugated metal sheet
    sheet.count = 1;
    sheet.x = 5.0;
    r.nearbyItems.push_back(sheet);
    const World world = emptyWorld();
    struct Case {
        const char* name;
        bool shadowPass;
        bool backdropLast;
        bool terrainFirst;
    };
    const Case cases[] = {
        {"main pass", false, true, false},
        {"shadow pass", true, true, true},
        {"main pass, listed order", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.backdropLastOn = c.backdropLast;
        draws.clear();
        r.drawWorld(world, c.shadowPass);
        ASSERT_GT(draws.size(), 1U) << "the tile and the sheet";
        EXPECT_EQ(draws.front().model == &tiles.model, c.terrainFirst);
        EXPECT_EQ(draws.back().model == &tiles.model, !c.terrainFirst);
    }
    r.backdropLastOn = true;
    rendertest::expectNeutral(r);
    r.releaseSlot(tiles);
}

// The main pass draws parts and world items nearest first, so that the rasterizer
// rejects what the nearer ones hide before shading it; a shadow pass keeps the lists'
// order. The draws are told apart by where they stand along x.
TEST_F(WorldPass, MainPassDrawsPartsAndItemsNearestFirst)
{
    Renderer::Impl& r = impl();
    const World world = emptyWorld();
    const float partsAt[] = {40.0f, 8.0f, 20.0f};
    const double itemsAt[] = {30.0, 5.0, 15.0};
    std::vector<Part> parts(std::size(partsAt));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i].id = static_cast<int32_t>(i) + 1;
        const Matrix at = MatrixTranslate(partsAt[i], 0.0f, 0.0f);
        r.partDrawItems.push_back(PartDrawItem{&parts[i], at, partsAt[i] * partsAt[i], at});
    }
    for (const double x : itemsAt) {
        WorldItem item;
        item.kind = 2;  // a corrugated metal sheet
        item.count = 1;
        item.x = x;
        r.nearbyItems.push_back(item);
    }
    const auto drawnAlongX = [this] {
        std::vector<int> order;
        for (const DrawRecord& d : draws) {
            const int x = static_cast<int>(std::lround(d.transform.m12));
            const bool placed = x == 5 || x == 8 || x == 15 || x == 20 || x == 30 || x == 40;
            if (placed && (order.empty() || order.back() != x)) {
                order.push_back(x);
            }
        }
        return order;
    };
    r.drawWorld(world, false);
    EXPECT_EQ(drawnAlongX(), (std::vector<int>{8, 20, 40, 5, 15, 30}));
    draws.clear();
    r.drawWorld(world, true);
    EXPECT_EQ(drawnAlongX(), (std::vector<int>{40, 8, 20, 30, 5, 15}));
    rendertest::expectNeutral(r);

    // A lamp value left lit by an earlier draw, or sent by a part of a vehicle with its
    // lamps on, reaches the parts that send none in the list's order: the parts keep it.
    r.sendLampEmissions({0.22f, 0.0f});
    draws.clear();
    r.drawWorld(world, false);
    EXPECT_EQ(drawnAlongX(), (std::vector<int>{40, 8, 20, 5, 15, 30}));
    EXPECT_EQ(r.lampEmissionsSent.x, 0.0f) << "the parts of no vehicle send dark lamps";

    World lampsOn = world;
    lampsOn.jeepPresent = true;
    lampsOn.jeepPosition = Vec3{1000.0, 0.0, 0.0};  // beyond the jeep stage's reach
    lampsOn.jeepControls.engineState = EngineState::Running;
    lampsOn.jeepHeadlights = true;
    ASSERT_TRUE(lampsOn.hasStarterPower(0));
    r.sendLampEmissions({0.0f, 0.0f});
    parts[2].onJeep = true;
    draws.clear();
    r.drawWorld(lampsOn, false);
    EXPECT_EQ(drawnAlongX(), (std::vector<int>{40, 8, 20, 5, 15, 30}));
    EXPECT_NEAR(r.lampEmissionsSent.x, 0.22f, 1e-6f) << "the jeep's part, last in the list, sends its tail lamps";
    r.sendLampEmissions({0.0f, 0.0f});
}

TEST_F(WorldPass, ChoppedStandingTreeShowsItsCutFace)
{
    Renderer::Impl& r = impl();
    World world = emptyWorld();
    const WorldTree tree{(3ull << 60) | 42u, 20.0, 0.0, 0.0, 1.0f, 0.3f};
    r.nearbyTrees = {tree};
    world.treeDamage[tree.id] = 2;
    r.drawWorld(world, false);
    EXPECT_TRUE(drew(&r.standingTreeModel.model));
    EXPECT_TRUE(drew(&r.cutFaceModel.model));
    EXPECT_FALSE(drew(&r.felledTreeModel.model));

    draws.clear();
    world.removedResources.insert(tree.id);
    ASSERT_TRUE(world.isResourceRemoved(tree.id));
    r.drawWorld(world, false);
    EXPECT_TRUE(drew(&r.felledTreeModel.model));
    EXPECT_FALSE(drew(&r.cutFaceModel.model));
    EXPECT_FALSE(drew(&r.standingTreeModel.model));
}

TEST_F(WorldPass, JeepLampsReachTheShaderAndTheGlowIsPutBack)
{
    Renderer::Impl& r = impl();
    World world = newCampWorld();
    ASSERT_TRUE(world.jeepPresent);
    world.jeepControls.engineState = EngineState::Running;
    ASSERT_TRUE(world.hasStarterPower(0));
    renderOrigin = world.jeepPosition + Vec3{0.0, 0.0, 10.0};
    world.jeepHeadlights = true;
    for (bool braking : {false, true}) {
        SCOPED_TRACE(braking);
        world.jeepBrakeLamp = braking;
        draws.clear();
        r.drawWorld(world, false);
        const std::vector<DrawRecord> body = drawsOf(&r.jeepBodyModel.model);
        ASSERT_FALSE(body.empty());
        EXPECT_NEAR(body[0].brakeLamp, braking ? 1.4f : 0.22f, 1e-6f);
        EXPECT_EQ(body[0].vehicleLamp, 1.0f);
        EXPECT_EQ(rendertest::uniformFloat(r, r.worldLocations.vehicleLampEmission), 0.0f);
        rendertest::expectNeutral(r);
    }
}

TEST_F(WorldPass, StartingCampFrameShowsJeepAndShelter)
{
    Renderer::Impl& r = impl();
    r.drawWatcher = nullptr;
    EndDrawing();
    const World world = newCampWorld();
    const Color clear{10, 20, 200, 255};
    // From beside the camp, looking at the jeep, then at the shelter.
    for (const Vec3& target : {world.jeepPosition, world.campPosition}) {
        WorldCamera camera;
        camera.position = target + Vec3{6.0, 3.0, 6.0};
        camera.target = target + Vec3{0.0, 0.6, 0.0};
        camera.up = {0.0, 1.0, 0.0};
        camera.fovy = 60.0f;
        const PlacementPreview preview;
        const std::vector<RemoteActor> remotes;
        gfxtest::OwnedImage frame(gfxtest::captureFrame(clear, [&] {
            renderer->drawFrame(world, camera, &preview, 1, 0, true, true, &remotes, 0, ItemRecord{});
        }));
        // The middle of the view, where the target is.
        int differing = 0;
        for (int dy = -4; dy <= 4; ++dy) {
            for (int dx = -4; dx <= 4; ++dx) {
                const Color c = frame.at(gfxtest::testWidth / 2 + dx, gfxtest::testHeight / 2 + dy);
                differing += gfxtest::sameColor(c, clear, 6) ? 0 : 1;
            }
        }
        EXPECT_GT(differing, 30) << "target " << target.x << ", " << target.z;
    }
    BeginDrawing();
}

// Looks down -z from the render origin, 60 degrees high.
Camera3D forwardCamera()
{
    return Camera3D{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, 60.0f, CAMERA_PERSPECTIVE};
}

// x of the view's left edge at depth metres ahead of forwardCamera.
float leftEdgeAt(float depth)
{
    const float aspect = static_cast<float>(GetScreenWidth()) / static_cast<float>(GetScreenHeight());
    return -depth * std::tan(30.0f * DEG2RAD) * aspect;
}

TEST_F(WorldPass, ViewCullingLeavesOutModelsAndTerrainWhollyOutOfSight)
{
    Renderer::Impl& r = impl();
    const World world = emptyWorld();
    const Model* box = &r.unitBoxModel.model;
    const BoundingBox local = GetModelBoundingBox(*box);
    MeshBuilder builder;
    builder.addBox(packColor(90, 80, 70), 1, {0.0f, 0.0f, 0.0f}, {2.0f, 0.5f, 2.0f}, MatrixIdentity());
    // The scenery layer lent to one test mesh; whatever it streamed is put back.
    ModelEntry& scenery = r.streamModels[2];
    const Model streamed = scenery.model;
    scenery.model = builder.toModel(false);
    const BoundingBox ground = GetModelBoundingBox(scenery.model);
    struct Case {
        const char* name;
        float depth;  // metres ahead of the camera to the far face
        float gap;    // metres from the view's left edge to the right face; > 0 inside
        bool culling;
        bool drawn;
    };
    const Case cases[] = {
        {"just inside", 20.0f, 0.05f, true, true},
        {"just outside", 20.0f, -0.05f, true, false},
        {"far off to the side", 20.0f, -50.0f, true, false},
        {"behind the camera", -5.0f, 100.0f, true, false},
        // Passes that do not ask for culling (tools, tests) send everything.
        {"outside, culling off", 20.0f, -50.0f, false, true},
    };
    BeginMode3D(forwardCamera());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draws.clear();
        r.viewCulling = c.culling;
        // A model through the drawing primitives: its right face c.gap inside the left edge.
        const float x = leftEdgeAt(c.depth) + c.gap - local.max.x;
        r.drawModelEntry(box, WHITE, {1.0f, 1.0f, 1.0f}, MatrixTranslate(x, 0.0f, -c.depth - local.min.z));
        EXPECT_EQ(drew(box), c.drawn);
        // A streamed mesh placed the same way by its origin.
        const double gx = leftEdgeAt(c.depth) + c.gap - ground.max.x;
        r.meshOrigins[scenery.model.meshes[0].vertices] = Vec3{gx, 0.0, -c.depth - ground.min.z};
        r.drawWorld(world, false);
        EXPECT_EQ(drew(&scenery.model), c.drawn);
    }
    r.viewCulling = false;
    EndMode3D();
    r.releaseSlot(scenery);
    scenery.model = streamed;
}

TEST_F(WorldPass, CasterOutOfSightStillDrawsIntoTheSunShadow)
{
    Renderer::Impl& r = impl();
    struct Seen {
        const Model* model;
        bool shadowPass;
    };
    std::vector<Seen> seen;
    r.drawWatcher = [&](const Model& model, const Matrix&) { seen.push_back({&model, r.shadowPassActive}); };
    EndDrawing();
    World world = newCampWorld();
    world.timeOfDay = 12.0f;
    const PlacementPreview preview;
    const std::vector<RemoteActor> remotes;
    // Standing 3 m beside the jeep and looking away from it, then looking at it.
    for (const bool facing : {false, true}) {
        SCOPED_TRACE(facing);
        seen.clear();
        WorldCamera camera;
        camera.position = world.jeepPosition + Vec3{0.0, 1.7, 3.0};
        camera.target = camera.position + Vec3{0.0, -0.2, facing ? -1.0 : 1.0};
        BeginDrawing();
        ClearBackground(BLACK);
        renderer->drawFrame(world, camera, &preview, 1, 2, true, true, &remotes, 0, ItemRecord{});
        EndDrawing();
        int inShadow = 0;
        int inMain = 0;
        for (const Seen& s : seen) {
            if (s.model == &r.jeepBodyModel.model) {
                (s.shadowPass ? inShadow : inMain) += 1;
            }
        }
        EXPECT_EQ(inShadow, 1);
        EXPECT_EQ(inMain, facing ? 1 : 0);
    }
    r.drawWatcher = nullptr;
    BeginDrawing();
}

}  // namespace
}  // namespace korvale
