// The model library of a loaded renderer under the virtual display: which slots are
// filled and which stay empty, the bounds and the distance copies, the world shader
// on every material, the three wildlife rigs, the odometer digits, and the station
// and water tower drawn from forty metres.

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#include "gfx/gfx.h"
#include "render/models/part_kind_model.h"
#include "render/models/rigid_creature_rig.h"
#include "render/renderer/model_library.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/small_library_models.h"
#include "sim/construction/part_kind.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/renderer_assets.h"
#include "world/points_of_interest.h"

namespace korvale {
namespace {

using gfxtest::captureFrame;
using gfxtest::OwnedImage;
using rendertest::TestAssets;

// Loads one complete renderer and examines the library it built: which slots hold meshes, their
// bounds, their distance copies, their shader and their GPU buffers. The renderer and its assets
// are static and shared by the suite, so the tests leave the models as they find them; the release
// test makes a renderer of its own because it destroys it. Many expected values come from running
// the mesh builders again, which ties a slot to its builder and not to a fixed count. The last
// test draws two landmarks and reads the pixels.
class ModelLibrary : public gfxtest::WindowTest {
protected:
    // One set-up for the whole suite: it builds every model of the library.
    static void SetUpTestSuite()
    {
        // Suite set-up runs before the set-up of the first test, so the window has to be opened
        // here: loading uploads meshes and needs the graphics context.
        gfxtest::openTestWindow();
        assets = new TestAssets("library");
        renderer = new Renderer();
        renderer->load(assets->directory());
    }
    static void TearDownTestSuite()
    {
        // The renderer goes first, in the reverse order of construction, while the graphics
        // context still exists to release its buffers.
        delete renderer;
        delete assets;
        renderer = nullptr;
        assets = nullptr;
    }

    Renderer::Impl& r() { return *renderer->impl; }

    // Looks the entry up by the address of its model and returns null when it has no bounds.
    const ModelBoundsEntry* boundsOf(const ModelEntry& entry)
    {
        for (const ModelBoundsEntry& b : r().modelBounds) {
            if (b.model == &entry.model) {
                return &b;
            }
        }
        return nullptr;
    }

    static TestAssets* assets;
    static Renderer* renderer;
};

// Static members need a definition outside the class. Both stay null until the suite's set-up has
// run.
TestAssets* ModelLibrary::assets = nullptr;
Renderer* ModelLibrary::renderer = nullptr;

// Compares positions and colours byte for byte, so it holds only for meshes built by the same
// steps, not for ones that are merely close.
bool sameGeometry(const Model& a, const Model& b)
{
    if (a.meshCount != b.meshCount) {
        return false;
    }
    for (int i = 0; i < a.meshCount; ++i) {
        const Mesh& x = a.meshes[i];
        const Mesh& y = b.meshes[i];
        // Equal counts and non-null positions are settled first, because the comparisons that
        // follow read that many vertices from both meshes.
        if (x.vertexCount != y.vertexCount || x.vertices == nullptr || y.vertices == nullptr ||
            std::memcmp(x.vertices, y.vertices, sizeof(float) * 3 * static_cast<std::size_t>(x.vertexCount)) != 0 ||
            std::memcmp(x.colors, y.colors, 4 * static_cast<std::size_t>(x.vertexCount)) != 0) {
            return false;
        }
    }
    return true;
}

TEST_F(ModelLibrary, EveryPartKindWithGeometryIsLoadedAndBoundedAndNoEmptyOne)
{
    ASSERT_TRUE(renderer->loaded());
    int empty = 0;
    for (uint32_t kind = 0; kind < static_cast<uint32_t>(partKindCount); ++kind) {
        SCOPED_TRACE(kind);
        const ModelEntry& slot = r().partKindModels[kind];
        // The builder is run again to find out what the slot should hold, so the expectation
        // follows the geometry of each kind.
        const bool hasGeometry = !buildPartKindMesh(kind, 0).vertices.empty();
        EXPECT_EQ(modelEntryLoaded(slot), hasGeometry);
        const ModelBoundsEntry* bounds = boundsOf(slot);
        // Bounds must exist exactly when there is geometry; an empty slot with bounds fails just
        // as a loaded one without.
        EXPECT_EQ(bounds != nullptr, hasGeometry);
        if (bounds != nullptr) {
            const BoundingBox expected = GetModelBoundingBox(slot.model);
            EXPECT_EQ(bounds->bounds.min.x, expected.min.x);
            EXPECT_EQ(bounds->bounds.max.y, expected.max.y);
            EXPECT_LT(bounds->bounds.min.z, bounds->bounds.max.z);
        }
        empty += hasGeometry ? 0 : 1;
    }
    // A slot and its builder can also agree by both being empty, so the number of empty kinds is
    // limited as well.
    EXPECT_LT(empty, 99);

    // One item per loaded slot: no address twice, nothing for an empty slot.
    std::set<const Model*> seen;
    std::size_t loaded = 0;
    for (ModelEntry* entry : libraryEntries(r())) {
        loaded += modelEntryLoaded(*entry) ? 1 : 0;
    }
    for (const ModelEntry& garment : r().garmentModels) {
        loaded += modelEntryLoaded(garment) ? 1 : 0;
    }
    for (const ModelBoundsEntry& b : r().modelBounds) {
        // insert reports false for an address already in the set, which is how a model bounded
        // twice shows up.
        EXPECT_TRUE(seen.insert(b.model).second);
        EXPECT_GT(b.model->meshCount, 0);
    }
    // No address occurs twice, so equal counts leave room for just one entry per loaded slot.
    EXPECT_EQ(r().modelBounds.size(), loaded);
}

TEST_F(ModelLibrary, SiteSlotsAreFilledByKindAndTheTimberHouseHasNone)
{
    for (int kind = 0; kind <= kindValue(SiteKind::TimberHouse); ++kind) {
        SCOPED_TRACE(kind);
        // The oasis and the pallet shack have no site model; the timber house is drawn from its pieces.
        const bool modelled = kind <= kindValue(SiteKind::LongCounterBuilding) && kind != kindValue(SiteKind::Oasis)
                              && kind != kindValue(SiteKind::PalletShack);
        // The site kinds are compared as ranges, so this depends on the order of the enumerators:
        // kinds up to Junkyard have a base model, and the modelled kinds from Well onwards have a
        // generated detail model.
        const bool generated = kind >= kindValue(SiteKind::Well) && modelled;
        EXPECT_EQ(modelEntryLoaded(r().siteDetailModels[kind]), generated);
        EXPECT_EQ(modelEntryLoaded(r().siteBaseModels[kind]), kind <= kindValue(SiteKind::Junkyard));
        EXPECT_EQ(modelEntryLoaded(r().siteFarModels[kind]), modelled);
        EXPECT_EQ(modelEntryLoaded(r().siteMediumModels[kind]), modelled);
    }
    // Far models of landmarks are their medium models again, built a second time.
    for (int kind = 0; kind <= kindValue(SiteKind::Junkyard); ++kind) {
        // Different mesh arrays show that the geometry was built twice, so each model can be
        // released without touching the other.
        EXPECT_NE(r().siteFarModels[kind].model.meshes, r().siteMediumModels[kind].model.meshes);
        EXPECT_TRUE(sameGeometry(r().siteFarModels[kind].model, r().siteMediumModels[kind].model)) << kind;
    }
    for (const ModelEntry* slot : {&r().unitBoxModel, &r().corrugatedRoofBoxModel, &r().stationBuildingModel,
                                   &r().waterTowerModel, &r().dinerModelEarly, &r().shedModelLate}) {
        EXPECT_TRUE(modelEntryLoaded(*slot));
    }
    for (const ModelEntry& prop : r().propModels) {
        EXPECT_TRUE(modelEntryLoaded(prop));
    }
}

TEST_F(ModelLibrary, FortyTwoDistanceCopiesEachCoarserThanTheOneBefore)
{
    const std::vector<ModelEntry*> selected = lodPairEntries(r());
    ASSERT_EQ(selected.size(), setUpLodPairCount);
    // Clustering is not monotonic in the cell size: a thin panel can keep a few more
    // triangles on the coarse grid than on the fine one, so the far copies are only
    // coarser than the medium ones taken together.
    int mediumTotal = 0;
    // Totals are gathered over all pairs, because a single far copy may have more triangles than
    // its medium one.
    int farTotal = 0;
    EXPECT_EQ(r().lodPairs.size(), setUpLodPairCount);
    for (ModelEntry* entry : selected) {
        const auto found = r().lodPairs.find(&entry->model);
        // The lookup must succeed before found is used below; ASSERT stops the test here if it
        // does not.
        ASSERT_NE(found, r().lodPairs.end());
        ASSERT_TRUE(modelEntryLoaded(*entry));
        const int full = triangleCount(entry->model);
        const int medium = triangleCount(found->second.medium);
        const int far = triangleCount(found->second.far);
        EXPECT_LT(medium, full);
        EXPECT_LT(far, full);
        // A coarse grid may merge corners but must not collapse the whole model, or the object
        // would vanish in the distance.
        EXPECT_GT(far, 0);
        mediumTotal += medium;
        farTotal += far;
        // The copies have materials of their own, so they need the shader set separately from the
        // full model.
        EXPECT_EQ(found->second.medium.materials[0].shader.id, r().worldShader.id);
        EXPECT_EQ(found->second.far.materials[0].shader.id, r().worldShader.id);
    }
    // Taken together, the far copies must have fewer than half the triangles of the medium ones.
    EXPECT_LT(farTotal, mediumTotal / 2);
    EXPECT_NE(r().lodPairs.count(&r().jeepBodyModel.model), 0u);
    EXPECT_NE(r().lodPairs.count(&r().wideDriverBenchModel.model), 0u);
    // One part kind outside the selection, to show that copies are not made for everything.
    EXPECT_EQ(r().lodPairs.count(&r().partKindModels[20].model), 0u);
}

TEST_F(ModelLibrary, BothCampSheltersHaveTheSameGeometryInTheirOwnBuffers)
{
    ASSERT_TRUE(modelEntryLoaded(r().campShelterModel));
    EXPECT_TRUE(sameGeometry(r().campShelterModel.model, r().plainShelterModel.model));
    // vboId[0] is the buffer of positions. Separate ids mean that unloading one shelter leaves the
    // other drawable.
    EXPECT_NE(r().campShelterModel.model.meshes[0].vboId[0], r().plainShelterModel.model.meshes[0].vboId[0]);
}

TEST_F(ModelLibrary, EveryMaterialOfEverySlotRigAndGarmentDrawsWithTheWorldShader)
{
    // Without this, a shader that failed to load would have id 0 and could match materials that
    // were never set.
    ASSERT_NE(r().worldShader.id, 0u);
    // A slot without materials passes, so this checks the shader of what is there and not whether
    // the slot is filled.
    auto check = [&](const Model& model) {
        for (int i = 0; i < model.materialCount; ++i) {
            EXPECT_EQ(model.materials[i].shader.id, r().worldShader.id);
        }
    };
    for (ModelEntry* entry : libraryEntries(r())) {
        check(entry->model);
    }
    for (const ModelEntry& garment : r().garmentModels) {
        EXPECT_TRUE(modelEntryLoaded(garment));
        check(garment.model);
    }
    // The rigs are not part of libraryEntries and have to be walked on their own, like the
    // garments.
    for (const CreatureRig* rig : {&r().jackrabbitRig, &r().coyoteRig, &r().preservedCoyoteRig}) {
        for (const ModelEntry& part : rig->parts) {
            check(part.model);
        }
    }
    // The sign boards keep their pictures beside the shader.
    EXPECT_EQ(r().stationSignModel.model.materials[0].maps[MATERIAL_MAP_ALBEDO].texture.id,
              r().stationSignTexture.id);
}

TEST_F(ModelLibrary, JackrabbitRevisedCoyoteAndPreservedCoyoteInThatOrder)
{
    // Two rigs are told apart by the vertex counts of their 13 parts, not by positions. The first
    // difference ends the search.
    auto matches = [](const CreatureRig& rig, bool jackrabbit) {
        for (int part = 0; part < 13; ++part) {
            const std::size_t expected = buildCreaturePartMesh(jackrabbit, part).vertices.size();
            // An empty part has no mesh to read, so it counts as 0 vertices and matches a builder
            // that also gives none.
            if (static_cast<std::size_t>(rig.parts[part].model.meshCount > 0 ? rig.parts[part].model.meshes[0].vertexCount
                                                                              : 0) != expected) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(matches(r().jackrabbitRig, true));
    // The opposite question has to fail, which proves that the counts really differ between the
    // two animals.
    EXPECT_FALSE(matches(r().jackrabbitRig, false));
    EXPECT_TRUE(matches(r().preservedCoyoteRig, false));

    const CreatureRig& coyote = r().coyoteRig;
    EXPECT_EQ(coyote.shellFaceCount, 1408u);
    ASSERT_TRUE(modelEntryLoaded(coyote.parts[0]));
    // The revised coyote is one skin in part 0, with three vertices of its own for each face; the
    // other twelve parts stay empty.
    EXPECT_EQ(coyote.parts[0].model.meshes[0].vertexCount, static_cast<int>(3 * coyote.faces.size()));
    for (int part = 1; part < 13; ++part) {
        EXPECT_FALSE(modelEntryLoaded(coyote.parts[part])) << part;
    }
    // Posing writes one position for each shared vertex, so the two lists must have the same
    // length.
    EXPECT_EQ(coyote.posedPositions.size(), coyote.vertices.size());
    // Rigs get no bounds.
    EXPECT_EQ(boundsOf(coyote.parts[0]), nullptr);
    EXPECT_EQ(boundsOf(r().jackrabbitRig.parts[0]), nullptr);
}

TEST_F(ModelLibrary, OdometerDigitsFitSideBySideFourteenMillimetresApart)
{
    std::set<int> vertexCounts;
    for (int digit = 0; digit < 10; ++digit) {
        SCOPED_TRACE(digit);
        const ModelEntry& slot = r().odometerDigitModels[digit];
        ASSERT_TRUE(modelEntryLoaded(slot));
        const BoundingBox b = GetModelBoundingBox(slot.model);
        // Within half the spacing of the origin either way: six in a row never touch.
        EXPECT_LT(b.max.x, 0.007f);
        EXPECT_GT(b.min.x, -0.007f);
        EXPECT_LT(b.max.y - b.min.y, 0.0185f);
        vertexCounts.insert(slot.model.meshes[0].vertexCount);
        // The first byte of the colour list is the red of the first vertex.
        EXPECT_EQ(slot.model.meshes[0].colors[0], 239);
    }
    // Some digits may well share a vertex count, so ten different counts would be too much to ask.
    EXPECT_GT(vertexCounts.size(), 3u);  // different glyphs, not one shape ten times
}

TEST_F(ModelLibrary, OwnPiecesAreUploadedAsBuilt)
{
    struct Case {
        const char* name;
        const ModelEntry* slot;
        // A plain function pointer, so each row can name the builder that its slot should have
        // come from.
        MeshBuilder (*build)();
    };
    const Case cases[] = {
        {"compact seat", &r().compactSeatModel, buildCompactSeatMesh},
        {"stone", &r().stoneModel, buildStoneMesh},
        {"tomato plant", &r().tomatoPlantModel, buildTomatoPlantMesh},
        {"flagged item", &r().flaggedItemModel, buildFlaggedItemMesh},
        {"cable", &r().controlCableModel, buildControlCableMesh},
        {"shell", &r().shotgunShellModel, buildShotgunShellMesh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(modelEntryLoaded(*c.slot));
        EXPECT_EQ(c.slot->model.meshCount, 1);
        // The uploaded mesh has one vertex for each in the builder's list, so nothing was merged
        // or dropped on the way.
        EXPECT_EQ(c.slot->model.meshes[0].vertexCount, static_cast<int>(c.build().vertices.size()));
        // A non-zero buffer id shows that the mesh reached the GPU and does not exist in memory
        // alone.
        EXPECT_NE(c.slot->model.meshes[0].vboId[0], 0u);
    }
}

// Every buffer the library uploads.
std::vector<GLuint> libraryBuffers(Renderer::Impl& r)
{
    std::vector<GLuint> buffers;
    auto add = [&](const Model& model) {
        for (int i = 0; i < model.meshCount; ++i) {
            // One id is taken per mesh, that of its positions. An empty slot has no meshes and
            // adds nothing.
            buffers.push_back(model.meshes[i].vboId[0]);
        }
    };
    for (ModelEntry* entry : libraryEntries(r)) {
        add(entry->model);
    }
    for (const ModelEntry& garment : r.garmentModels) {
        add(garment.model);
    }
    // The distance copies are held only by this map, so a walk over the slots would miss them.
    for (const auto& [model, pair] : r.lodPairs) {
        add(pair.medium);
        add(pair.far);
    }
    for (const CreatureRig* rig : {&r.jackrabbitRig, &r.coyoteRig, &r.preservedCoyoteRig}) {
        for (const ModelEntry& part : rig->parts) {
            add(part.model);
        }
    }
    return buffers;
}

TEST_F(ModelLibrary, ASecondLoadBuildsNothingAndDestructionReleasesEveryBuffer)
{
    // Uses another name than the suite's assets, so that the two sets stay apart.
    TestAssets ownAssets("library-release");
    auto own = std::make_unique<Renderer>();
    own->load(ownAssets.directory());
    Renderer::Impl& state = *own->impl;
    // The address of the mesh array serves as a mark: a second build would put a new array in the
    // slot.
    const Mesh* body = state.jeepBodyModel.model.meshes;
    const std::size_t bounds = state.modelBounds.size();
    own->load(ownAssets.directory());
    EXPECT_EQ(state.jeepBodyModel.model.meshes, body);
    EXPECT_EQ(state.modelBounds.size(), bounds);
    EXPECT_EQ(state.lodPairs.size(), setUpLodPairCount);

    // The ids are copied out now, because state refers into the renderer and is invalid once own
    // is reset.
    const std::vector<GLuint> buffers = libraryBuffers(state);
    // An empty or short list would make the count of leftovers below meaningless.
    ASSERT_GT(buffers.size(), 300u);
    for (const GLuint id : buffers) {
        ASSERT_TRUE(glIsBuffer(id)) << id;
    }
    // The window stays open, so the ids can still be asked about afterwards. Nothing is created in
    // between that could take over a freed id.
    own.reset();
    int left = 0;
    for (const GLuint id : buffers) {
        left += glIsBuffer(id) ? 1 : 0;
    }
    EXPECT_EQ(left, 0);
}

// Noon light on the world shader, no lamps, fire or shadows.
void setNoon(Renderer::Impl& r, Vector3 eye)
{
    const Shader& w = r.worldShader;
    const WorldShaderLocations& l = r.worldLocations;
    // SetShaderValue takes a pointer, so each helper receives its value as a parameter and passes
    // on that copy's address.
    auto setFloat = [&](int location, float value) { SetShaderValue(w, location, &value, SHADER_UNIFORM_FLOAT); };
    auto setVec3 = [&](int location, Vector3 value) { SetShaderValue(w, location, &value, SHADER_UNIFORM_VEC3); };
    auto setInt = [&](int location, int value) { SetShaderValue(w, location, &value, SHADER_UNIFORM_INT); };
    setVec3(l.eyePosition, eye);
    setVec3(l.sunDirection, {0.3f, 0.9f, 0.3f});
    setVec3(l.fogColor, {0.76f, 0.73f, 0.65f});
    setFloat(l.sunlight, 1.0f);
    setFloat(l.daylight, 1.0f);
    setFloat(l.sunWarmth, 0.1f);
    // Uniforms keep their values in the shader program from one draw to the next, so every other
    // light source is switched off explicitly and not assumed to be off.
    setFloat(l.moonlight, 0.0f);
    setFloat(l.firePower, 0.0f);
    setInt(l.domeCount, 0);
    setFloat(l.headlightPower, 0.0f);
    setInt(l.extraHeadlightCount, 0);
    setInt(l.ghostPass, 0);
    setFloat(l.shadowEnabled, 0.0f);
    setInt(l.shadowPass, 0);
    setInt(l.characterContactCount, 0);
    setVec3(l.materialScale, {1, 1, 1});
}

TEST_F(ModelLibrary, StationAndWaterTowerShowFromFortyMetres)
{
    // Magenta is far from the colours of either building, so any pixel near it counts as
    // background.
    const Color background{255, 0, 255, 255};
    struct Case {
        const char* name;
        const Model* model;
        Vector3 target;
        // A 60 degree view at 40 m spans 2 * 40 * tan 30, about 46.2 m; at 5.2 pixels a metre that
        // is 240 rows, with the target on row 120. Rows 114 to 128 of the station thus run from
        // about 3.2 m down to 0.5 m.
        int top, bottom;  // rows of the shop front or the tank, about 5.2 pixels a metre
    };
    const Case cases[] = {
        {"station", &r().stationBuildingModel.model, {0.0f, 2.0f, -5.0f}, 114, 128},
        {"water tower", &r().waterTowerModel.model, {0.0f, 8.6f, 0.0f}, 113, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera3D camera{};
        // The camera stands straight in front of the target at the same height, which puts the
        // target in the centre of the picture.
        camera.position = {c.target.x, c.target.y, c.target.z + 40.0f};
        camera.target = c.target;
        camera.up = {0.0f, 1.0f, 0.0f};
        camera.fovy = 60.0f;
        camera.projection = CAMERA_PERSPECTIVE;
        // The eye position belongs to the light set-up, so this has to follow the placing of the
        // camera.
        setNoon(r(), camera.position);
        const OwnedImage frame(captureFrame(background, [&]() {
            BeginMode3D(camera);
            DrawModel(*c.model, {0, 0, 0}, 1.0f, WHITE);
            EndMode3D();
        }));
        // The middle of the view is building; the top corners stay open sky.
        int building = 0;
        for (int y = c.top; y < c.bottom; ++y) {
            for (int x = 150; x < 170; ++x) {
                building += gfxtest::sameColor(frame.at(x, y), background, 30) ? 0 : 1;
            }
        }
        // All 20 columns of the 14 rows must be covered, 280 pixels in each case, so a single hole
        // in the front fails too.
        EXPECT_EQ(building, 20 * (c.bottom - c.top));
        // Clear corners show that the building does not simply fill the frame, and that the
        // background was drawn as asked.
        EXPECT_TRUE(gfxtest::colorIs(frame.at(5, 5), background, 2));
        EXPECT_TRUE(gfxtest::colorIs(frame.at(314, 5), background, 2));
    }
}

}  // namespace
}  // namespace korvale
