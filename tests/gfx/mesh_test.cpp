// Mesh upload and update, seen through the pixels a test shader draws.

#include <gtest/gtest.h>

#include <vector>

#include "tests/gfx/mesh_fixture.h"
#include "tests/gfx/window_fixture.h"

namespace {

using korvale::gfxtest::captureFrame;
using korvale::gfxtest::colorIs;
using korvale::gfxtest::OwnedImage;
using korvale::gfxtest::QuadAttributes;
using korvale::gfxtest::screenQuad;

class GfxMesh : public korvale::gfxtest::WindowTest {};

// A material drawing with shader; the caller frees its maps and the shader.
Material materialWith(Shader shader)
{
    Material material = LoadMaterialDefault();
    material.shader = shader;
    return material;
}

TEST_F(GfxMesh, EveryAttributeReachesItsShaderInput)
{
    // Distinct values per attribute, so a buffer fed to the wrong slot shows.
    QuadAttributes values;
    values.texcoord = {0.6f, 0.4f};
    values.normal = {0.4f, 0.2f, 1.0f};
    values.color = {10, 200, 30, 255};
    values.tangent = {0.8f, 0.4f, 0.2f, 1.0f};
    values.texcoord2 = {0.2f, 0.8f};
    Mesh mesh = screenQuad({40, 40, 100, 80}, values);
    UploadMesh(&mesh, false);
    ASSERT_NE(mesh.vaoId, 0u);
    // The CPU arrays stay for ray tests and re-skinning.
    ASSERT_NE(mesh.vertices, nullptr);
    EXPECT_EQ(mesh.vertices[3], 40.0f);
    ASSERT_NE(mesh.texcoords2, nullptr);
    EXPECT_EQ(mesh.texcoords2[1], 0.8f);

    struct Case {
        const char* input;
        const char* colour;
        Color expected;
    };
    const Case cases[] = {
        {"vertexTexCoord2", "vec4(vertexTexCoord2, 0.0, 1.0)", {51, 204, 0, 255}},
        {"vertexTexCoord", "vec4(vertexTexCoord, 0.0, 1.0)", {153, 102, 0, 255}},
        {"vertexNormal", "vec4(vertexNormal, 1.0)", {102, 51, 255, 255}},
        {"vertexColor", "vertexColor", {10, 200, 30, 255}},
        {"vertexTangent", "vertexTangent", {204, 102, 51, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const Shader shader = korvale::gfxtest::attributeShader(c.colour);
        ASSERT_NE(shader.id, rlGetShaderIdDefault());
        if (std::string(c.input) == "vertexTexCoord2") {
            EXPECT_EQ(GetShaderLocationAttrib(shader, c.input), RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD2);
            EXPECT_EQ(shader.locs[SHADER_LOC_VERTEX_TEXCOORD02], RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD2);
        }
        const Material material = materialWith(shader);
        OwnedImage shot(captureFrame(BLACK, [&] { DrawMesh(mesh, material, MatrixIdentity()); }));
        EXPECT_TRUE(colorIs(shot.at(90, 80), c.expected, 1));
        EXPECT_TRUE(colorIs(shot.at(20, 20), BLACK));
        MemFree(material.maps);
        UnloadShader(shader);
    }
    UnloadMesh(mesh);
}

TEST_F(GfxMesh, IndexedMeshDrawsOnlyTheIndexedTriangles)
{
    // Corners top-left, bottom-left, bottom-right, top-right; only the upper-right
    // half is indexed, where a non-indexed draw would fill the lower-left half.
    Mesh mesh{};
    mesh.vertexCount = 4;
    mesh.triangleCount = 1;
    mesh.vertices = static_cast<float*>(MemAlloc(4 * 3 * sizeof(float)));
    const float corners[4][2] = {{100, 50}, {100, 150}, {200, 150}, {200, 50}};
    for (int i = 0; i < 4; ++i) {
        mesh.vertices[3 * i] = corners[i][0];
        mesh.vertices[3 * i + 1] = corners[i][1];
    }
    mesh.indices = static_cast<unsigned short*>(MemAlloc(3 * sizeof(unsigned short)));
    mesh.indices[0] = 0;
    mesh.indices[1] = 2;
    mesh.indices[2] = 3;
    UploadMesh(&mesh, false);
    Material material = LoadMaterialDefault();
    material.maps[MATERIAL_MAP_ALBEDO].color = GREEN;
    OwnedImage shot(captureFrame(BLACK, [&] { DrawMesh(mesh, material, MatrixIdentity()); }));
    EXPECT_TRUE(colorIs(shot.at(190, 60), GREEN));
    EXPECT_TRUE(colorIs(shot.at(110, 140), BLACK));
    MemFree(material.maps);
    UnloadMesh(mesh);
}

TEST_F(GfxMesh, DynamicMeshUpdatedEachFrameChangesThePicture)
{
    QuadAttributes values;
    values.normal = {1.0f, 0.0f, 0.0f};
    Mesh mesh = screenQuad({10, 10, 50, 50}, values);
    UploadMesh(&mesh, true);
    const Shader shader = korvale::gfxtest::attributeShader("vec4(vertexNormal, 1.0)");
    const Material material = materialWith(shader);
    auto frame = [&] { return captureFrame(BLACK, [&] { DrawMesh(mesh, material, MatrixIdentity()); }); };

    OwnedImage first(frame());
    EXPECT_TRUE(colorIs(first.at(30, 30), (Color{255, 0, 0, 255})));

    // Move the quad right by 200 pixels and turn its normals to +y, as the
    // skinning code rewrites positions (buffer 0) and normals (buffer 2).
    for (int i = 0; i < mesh.vertexCount; ++i) {
        mesh.vertices[3 * i] += 200.0f;
        mesh.normals[3 * i] = 0.0f;
        mesh.normals[3 * i + 1] = 1.0f;
    }
    UpdateMeshBuffer(mesh, 0, mesh.vertices, mesh.vertexCount * 12, 0);
    UpdateMeshBuffer(mesh, 2, mesh.normals, mesh.vertexCount * 12, 0);
    OwnedImage second(frame());
    EXPECT_TRUE(colorIs(second.at(30, 30), BLACK));
    EXPECT_TRUE(colorIs(second.at(230, 30), (Color{0, 255, 0, 255})));

    // A write past the end of the buffer is refused whole.
    std::vector<float> tooMany(static_cast<std::size_t>(mesh.vertexCount) * 3 + 3, 0.0f);
    UpdateMeshBuffer(mesh, 0, tooMany.data(), static_cast<int>(tooMany.size() * sizeof(float)), 0);
    UpdateMeshBuffer(mesh, 0, mesh.vertices, 12, mesh.vertexCount * 12);
    OwnedImage third(frame());
    EXPECT_TRUE(colorIs(third.at(230, 30), (Color{0, 255, 0, 255})));

    MemFree(material.maps);
    UnloadShader(shader);
    UnloadMesh(mesh);
}

}  // namespace
