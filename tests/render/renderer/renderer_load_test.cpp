// Set-up and release of a loaded renderer under the virtual display: one set of GPU
// objects however often load is called, every one of them gone after destruction,
// and the shader contract resolved as the frame will use it.

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <unistd.h>

#include <memory>
#include <vector>

#include "gfx/gfx.h"
#include "render/mesh/mesh_builder.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/renderer_assets.h"

namespace korvale {
namespace {

using rendertest::TestAssets;

// These tests load a renderer in a real GL context and ask GL itself whether its objects exist.
// For a release test, the names are gathered into OwnedNames while the objects live, because
// release zeroes handles and empties containers; afterwards expectAllGone looks up each name.
// Small box models are put into chosen slots and caches so that these have something to release.
// The last two tests compare the resolved shader locations with the shipped shaders and with none
// at all.
class RendererLoad : public gfxtest::WindowTest {};

// GL names a loaded renderer owns, to be checked after it is gone.
struct OwnedNames {
    std::vector<GLuint> textures;
    std::vector<GLuint> framebuffers;
    std::vector<GLuint> programs;
    std::vector<GLuint> vertexArrays;
    std::vector<GLuint> buffers;
};

// Notes the vertex array and the first buffer of each mesh. The model must still be loaded, since
// its mesh array is read here.
void addModel(OwnedNames& names, const Model& model)
{
    for (int i = 0; i < model.meshCount; ++i) {
        names.vertexArrays.push_back(model.meshes[i].vaoId);
        // In raylib the first buffer holds the vertex positions; it stands in for the mesh's other
        // buffers.
        names.buffers.push_back(model.meshes[i].vboId[0]);
    }
}

OwnedNames namesOf(const Renderer::Impl& r)
{
    OwnedNames names;
    names.textures = {r.stationSignTexture.id, r.dinerSignTexture.id, r.glowTexture.id,
                      r.sunShadowTarget.texture.id, r.headlightShadowTarget.texture.id};
    // The pictures are optional. A zero id is skipped because GL never counts name 0 as a texture,
    // so checking it would pass without proving anything.
    for (const Texture2D& picture : {r.moonTexture, r.flameTexture}) {
        if (picture.id != 0) {
            names.textures.push_back(picture.id);
        }
    }
    names.framebuffers = {r.sunShadowTarget.id, r.headlightShadowTarget.id};
    names.programs = {r.worldShader.id, r.skyShader.id};
    addModel(names, r.stationSignModel.model);
    addModel(names, r.dinerSignModel.model);
    return names;
}

// Needs a live GL context, and has to run before new objects are made: GL may hand out a freed
// name again, which would then look like an object that was never released.
void expectAllGone(const OwnedNames& names)
{
    for (GLuint id : names.textures) {
        EXPECT_FALSE(glIsTexture(id)) << "texture " << id;
    }
    for (GLuint id : names.framebuffers) {
        EXPECT_FALSE(glIsFramebuffer(id)) << "framebuffer " << id;
    }
    for (GLuint id : names.programs) {
        // A program still in use is only flagged for deletion until it is replaced.
        GLint flagged = GL_FALSE;
        // Asking for the status of a name that is no longer a program is a GL error, so the query
        // is made only while the program exists.
        if (glIsProgram(id)) {
            glGetProgramiv(id, GL_DELETE_STATUS, &flagged);
        }
        EXPECT_TRUE(!glIsProgram(id) || flagged == GL_TRUE) << "program " << id;
    }
    for (GLuint id : names.vertexArrays) {
        EXPECT_FALSE(glIsVertexArray(id)) << "vertex array " << id;
    }
    for (GLuint id : names.buffers) {
        EXPECT_FALSE(glIsBuffer(id)) << "buffer " << id;
    }
}

// Each call builds and uploads a new box, so no two slots share GL objects and each release can be
// checked by itself.
Model smallModel()
{
    MeshBuilder builder;
    builder.addBox(packColor(200, 200, 200), 3, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, MatrixIdentity());
    return builder.toModel(false);
}

TEST_F(RendererLoad, SetUpMakesOneSetOfObjectsAndMarksItLoaded)
{
    TestAssets assets("load-twice");
    Renderer renderer;
    renderer.load(assets.directory());
    ASSERT_TRUE(renderer.loaded());
    const Renderer::Impl& r = *renderer.impl;
    EXPECT_EQ(r.sunShadowSize, 2048);
    EXPECT_EQ(r.sunShadowTarget.texture.width, 2048);
    EXPECT_EQ(r.headlightShadowTarget.texture.width, 1024);
    EXPECT_NE(r.sunShadowTarget.id, 0u);
    EXPECT_NE(r.headlightShadowTarget.id, 0u);
    EXPECT_EQ(r.stationSignTexture.width, 1024);
    EXPECT_EQ(r.stationSignTexture.height, 180);
    // The sign has a mipmap chain, while the glow below has its base level only.
    EXPECT_GT(r.stationSignTexture.mipmaps, 1);
    EXPECT_EQ(r.dinerSignTexture.width, 768);
    EXPECT_EQ(r.glowTexture.width, 64);
    EXPECT_EQ(r.glowTexture.mipmaps, 1);
    EXPECT_EQ(r.moonTexture.id, 0u);  // no pictures in these assets
    EXPECT_EQ(r.flameTexture.id, 0u);
    // The boards carry their sign textures.
    ASSERT_TRUE(modelEntryLoaded(r.stationSignModel));
    // The board's material refers to the same GL texture that the renderer holds, not to a second
    // one.
    EXPECT_EQ(r.stationSignModel.model.materials[0].maps[MATERIAL_MAP_ALBEDO].texture.id, r.stationSignTexture.id);
    EXPECT_EQ(r.dinerSignModel.model.materials[0].maps[MATERIAL_MAP_ALBEDO].texture.id, r.dinerSignTexture.id);

    // These are copies of the handles, taken before the second load, so the checks compare old
    // values with new ones. Copying a handle does not copy the GL object.
    const Shader worldShader = r.worldShader;
    const Texture2D glow = r.glowTexture;
    const RenderTexture2D sunTarget = r.sunShadowTarget;
    const Model stationBoard = r.stationSignModel.model;
    renderer.load(assets.directory());
    EXPECT_EQ(r.worldShader.id, worldShader.id);
    EXPECT_EQ(r.glowTexture.id, glow.id);
    EXPECT_EQ(r.sunShadowTarget.id, sunTarget.id);
    // The same mesh pointer means that the board was not built again.
    EXPECT_EQ(r.stationSignModel.model.meshes, stationBoard.meshes);
}

TEST_F(RendererLoad, DestructionReleasesEveryObjectOnceAndForgetsTheirOrigins)
{
    TestAssets assets("destroy");
    // The pictures have to be in the folder before load, which reads them from there.
    assets.addMoon(Color{200, 200, 190, 255});
    assets.addFlame();
    auto renderer = std::make_unique<Renderer>();
    renderer->load(assets.directory());
    Renderer::Impl& r = *renderer->impl;
    ASSERT_NE(r.moonTexture.id, 0u);
    ASSERT_NE(r.flameTexture.id, 0u);
    EXPECT_EQ(r.campFireGlowModel.model.materials[0].maps[MATERIAL_MAP_ALBEDO].texture.id, r.flameTexture.id);

    // Slots of several release groups, some with origins, plus cache entries; what
    // set-up put in a slot is released before the test's model takes its place.
    r.releaseSlot(r.partKindModels[12]);
    r.partKindModels[12].model = smallModel();
    r.releaseSlot(r.propModels[3]);
    r.propModels[3].model = smallModel();
    r.streamModels[0].model = smallModel();
    // Origins are keyed by the address of a mesh's vertex array. One is given to a stream model
    // and one to a part model, because the release step treats the two differently.
    r.meshOrigins[r.streamModels[0].model.meshes[0].vertices] = Vec3{2048.0, 0.0, 1024.0};
    r.meshOrigins[r.partKindModels[12].model.meshes[0].vertices] = Vec3{5.0, 0.0, 5.0};
    r.resolvedStock[42].model = smallModel();
    auto animated = std::make_unique<AnimatedPartRecord>();
    animated->model = smallModel();
    r.animatedParts[7] = std::move(animated);
    auto weathered = std::make_unique<WeatheredModel>();
    weathered->model = smallModel();
    // The pair is keyed by the address of the weathered model. Moving the unique_ptr into the list
    // below leaves the object where it is, so the key stays good.
    r.lodPairs[&weathered->model] = LodPair{smallModel(), smallModel()};
    r.weatheredModels.push_back(std::move(weathered));

    // Gathered now, since the release step clears the slots and containers that these names are
    // read from.
    OwnedNames names = namesOf(r);
    for (const Model* model : {&r.partKindModels[12].model, &r.propModels[3].model, &r.resolvedStock[42].model, &r.animatedParts[7]->model,
                               &r.weatheredModels[0]->model, &r.lodPairs.begin()->second.medium,
                               &r.lodPairs.begin()->second.far}) {
        addModel(names, *model);
    }
    // Stream models are the streaming's, released on destruction loaded or not.
    OwnedNames streamNames;
    // Kept apart from the other names because these objects must outlive the release step and go
    // only with the renderer.
    addModel(streamNames, r.streamModels[0].model);
    // Shows that the names are real objects first; a name that was never live would pass the later
    // check for nothing.
    for (GLuint id : names.vertexArrays) {
        ASSERT_TRUE(glIsVertexArray(id));
    }

    // The release step itself, as the destructor runs it: origins go with their meshes.
    r.releaseLoadedResources();
    // The part model's origin went with its mesh, and the stream model's is the one left.
    EXPECT_EQ(r.meshOrigins.size(), 1u);
    EXPECT_EQ(r.meshOrigins.count(r.streamModels[0].model.meshes[0].vertices), 1u);
    EXPECT_TRUE(r.animatedParts.empty());
    EXPECT_TRUE(r.lodPairs.empty());
    EXPECT_FALSE(modelEntryLoaded(r.partKindModels[12]));
    // The handle is zeroed as well as the texture freed, so the slot reads as empty afterwards.
    EXPECT_EQ(r.moonTexture.id, 0u);
    EXPECT_EQ(r.flameTexture.id, 0u);
    expectAllGone(names);
    // Released once: destroying afterwards must not release anything again.
    r.loaded = false;
    // The stream model has come through the release step untouched.
    for (GLuint id : streamNames.vertexArrays) {
        EXPECT_TRUE(glIsVertexArray(id));
    }
    // r refers into the destroyed renderer from here on and must not be used; the names were
    // copied and stay valid.
    renderer.reset();
    expectAllGone(streamNames);
}

TEST_F(RendererLoad, DestroyingALoadedRendererReleasesItsObjects)
{
    TestAssets assets("destroy-direct");
    auto renderer = std::make_unique<Renderer>();
    renderer->load(assets.directory());
    // Whatever set-up put into the slot is released first; overwriting it would lose the only
    // handle to its GL objects.
    renderer->impl->releaseSlot(renderer->impl->siteFarModels[4]);
    renderer->impl->siteFarModels[4].model = smallModel();
    OwnedNames names = namesOf(*renderer->impl);
    addModel(names, renderer->impl->siteFarModels[4].model);
    // Here loaded is still true and nothing was released by hand, so the destructor does the whole
    // release itself.
    renderer.reset();
    expectAllGone(names);
}

// Reads a float uniform (or the first components of a vector) of a program.
std::vector<float> uniformValues(const Shader& shader, int location, int count)
{
    // GL is not told how much room there is and writes as many floats as the uniform has, at most
    // 16 for a 4 x 4 matrix. An entry it does not write keeps -99 and fails the comparison.
    std::vector<float> values(16, -99.0f);
    glGetUniformfv(shader.id, location, values.data());
    values.resize(count);
    return values;
}

TEST_F(RendererLoad, ShaderContractIsResolvedWithNeutralStartingValues)
{
    TestAssets assets("locations");
    Renderer renderer;
    renderer.load(assets.directory());
    Renderer::Impl& r = *renderer.impl;
    // raylib falls back to its default shader when loading fails, and the checks below would then
    // test the wrong program.
    ASSERT_NE(r.worldShader.id, rlGetShaderIdDefault());
    ASSERT_NE(r.skyShader.id, rlGetShaderIdDefault());

    // The shipped shaders use every name of the contract.
    for (auto& [name, location] : worldShaderLocationNames(r.worldLocations)) {
        // location points into the renderer's own table, so this reads the value that load stored
        // there.
        EXPECT_GE(*location, 0) << name;
    }
    for (auto& [name, location] : skyShaderLocationNames(r.skyLocations)) {
        EXPECT_GE(*location, 0) << name;
    }
    // The last element of each array is checked. Index 31 resolves and 32 gives -1, so the
    // shader's lamp array has exactly 32 entries.
    EXPECT_EQ(r.worldLocations.lampRange[31], GetShaderLocation(r.worldShader, "lampRange[31]"));
    EXPECT_EQ(r.worldLocations.characterContact[3], GetShaderLocation(r.worldShader, "characterContact[3]"));
    EXPECT_EQ(GetShaderLocation(r.worldShader, "lampRange[32]"), -1);

    EXPECT_EQ(uniformValues(r.worldShader, r.worldLocations.detailCoverage, 1), std::vector<float>{1.0f});
    // Starts at -1 so that a query which writes nothing cannot pass for the expected 0.
    GLint complement = -1;
    glGetUniformiv(r.worldShader.id, r.worldLocations.detailComplement, &complement);
    EXPECT_EQ(complement, 0);
    EXPECT_EQ(uniformValues(r.worldShader, r.worldLocations.bodyworkState, 4), (std::vector<float>{0, 0, 0, 0}));
    // The scale starts at 1 on each axis, which leaves coordinates as they are; 0 would collapse
    // them.
    EXPECT_EQ(uniformValues(r.worldShader, r.worldLocations.bodyworkCoordinateScale, 3),
              (std::vector<float>{1, 1, 1}));

    EXPECT_EQ(r.worldShader.locs[SHADER_LOC_MATRIX_MODEL], GetShaderLocation(r.worldShader, "matModel"));
    EXPECT_EQ(r.worldShader.locs[SHADER_LOC_MATRIX_NORMAL], GetShaderLocation(r.worldShader, "matNormal"));
    // The equality above would also hold if both sides were -1, so the location has to be shown to
    // exist.
    EXPECT_GE(r.worldShader.locs[SHADER_LOC_MATRIX_MODEL], 0);
    // This one is a vertex attribute, not a uniform, so it is looked up by the attribute call.
    EXPECT_EQ(r.worldShader.locs[SHADER_LOC_VERTEX_TEXCOORD02], GetShaderLocationAttrib(r.worldShader, "vertexTexCoord2"));
    EXPECT_GE(r.worldShader.locs[SHADER_LOC_VERTEX_TEXCOORD02], 0);
}

TEST_F(RendererLoad, MissingFilesFallBackAndSetUpStillFinishes)
{
    // With false the folders are made but no shader is copied into them.
    TestAssets assets("missing", false);
    Renderer renderer;
    renderer.load(assets.directory());
    EXPECT_TRUE(renderer.loaded());
    Renderer::Impl& r = *renderer.impl;
    EXPECT_EQ(r.worldShader.id, rlGetShaderIdDefault());
    for (auto& [name, location] : worldShaderLocationNames(r.worldLocations)) {
        // GL silently ignores a uniform set at location -1, so code that sets these values needs
        // no special case for the fallback.
        EXPECT_EQ(*location, -1) << name;
    }
    for (auto& [name, location] : skyShaderLocationNames(r.skyLocations)) {
        EXPECT_EQ(*location, -1) << name;
    }
    EXPECT_EQ(r.moonTexture.id, 0u);
    EXPECT_EQ(r.sunShadowSize, 2048);
    // The fallback's own slots were adjusted, not the default program's.
    EXPECT_NE(r.worldShader.locs, rlGetShaderLocsDefault());
}

}  // namespace
}  // namespace korvale
