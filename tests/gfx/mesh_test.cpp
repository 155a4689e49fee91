// Mesh upload and update, seen through the pixels a test shader draws.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include <epoxy/gl.h>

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

// A square of corners top-left, bottom-left, bottom-right, top-right from (100, 50)
// to (200, 150) whose one indexed triangle is the upper-right half (CPU only).
Mesh upperRightHalf()
{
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
    return mesh;
}

TEST_F(GfxMesh, IndexedMeshDrawsOnlyTheIndexedTriangles)
{
    // A non-indexed draw of the first three corners would fill the lower-left half.
    Mesh mesh = upperRightHalf();
    UploadMesh(&mesh, false);
    Material material = LoadMaterialDefault();
    material.maps[MATERIAL_MAP_ALBEDO].color = GREEN;
    OwnedImage shot(captureFrame(BLACK, [&] { DrawMesh(mesh, material, MatrixIdentity()); }));
    EXPECT_TRUE(colorIs(shot.at(190, 60), GREEN));
    EXPECT_TRUE(colorIs(shot.at(110, 140), BLACK));
    MemFree(material.maps);
    UnloadMesh(mesh);
}

TEST_F(GfxMesh, RewrittenIndexListDrawsTheTrianglesItNowNames)
{
    // The list rewritten to name the lower-left half.
    Mesh mesh = upperRightHalf();
    UploadMesh(&mesh, true);
    mesh.indices[0] = 0;
    mesh.indices[1] = 1;
    mesh.indices[2] = 2;
    UpdateMeshBuffer(mesh, 6, mesh.indices, 3 * sizeof(unsigned short), 0);
    Material material = LoadMaterialDefault();
    material.maps[MATERIAL_MAP_ALBEDO].color = GREEN;
    OwnedImage shot(captureFrame(BLACK, [&] { DrawMesh(mesh, material, MatrixIdentity()); }));
    EXPECT_TRUE(colorIs(shot.at(110, 140), GREEN));
    EXPECT_TRUE(colorIs(shot.at(190, 60), BLACK));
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

// A grid of cells x rows squares of side pixels from (x0, y0), two triangles each,
// repeating shared corners as a triangle list does; each cell has its own colour,
// so corners of neighbouring cells share positions but not colours. CPU only.
Mesh cellGrid(int cells, int rows, float x0, float y0, float side)
{
    Mesh mesh{};
    mesh.vertexCount = cells * rows * 6;
    mesh.triangleCount = cells * rows * 2;
    mesh.vertices = static_cast<float*>(MemAlloc(static_cast<unsigned int>(mesh.vertexCount) * 3 * sizeof(float)));
    mesh.colors = static_cast<unsigned char*>(MemAlloc(static_cast<unsigned int>(mesh.vertexCount) * 4));
    int v = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cells; ++c) {
            const float xa = x0 + side * static_cast<float>(c);
            const float ya = y0 + side * static_cast<float>(r);
            const float corners[6][2] = {{xa, ya}, {xa, ya + side}, {xa + side, ya + side},
                                         {xa, ya}, {xa + side, ya + side}, {xa + side, ya}};
            for (const auto& corner : corners) {
                mesh.vertices[3 * v] = corner[0];
                mesh.vertices[3 * v + 1] = corner[1];
                mesh.vertices[3 * v + 2] = 0.0f;
                mesh.colors[4 * v] = static_cast<unsigned char>(40 + 5 * c);
                mesh.colors[4 * v + 1] = static_cast<unsigned char>(30 + 7 * r);
                mesh.colors[4 * v + 2] = static_cast<unsigned char>((c + r) % 2 == 0 ? 220 : 90);
                mesh.colors[4 * v + 3] = 255;
                ++v;
            }
        }
    }
    return mesh;
}

// Corners the GPU holds for the mesh's positions.
int gpuCorners(const Mesh& mesh)
{
    GLint bytes = 0;
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vboId[0]);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return bytes / static_cast<int>(3 * sizeof(float));
}

bool samePixels(const OwnedImage& a, const OwnedImage& b)
{
    for (int y = 0; y < a.image.height; ++y) {
        for (int x = 0; x < a.image.width; ++x) {
            if (!colorIs(a.at(x, y), b.at(x, y))) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(GfxMesh, StaticListsGoUpAsTheirDistinctCornersAndDrawTheSamePixels)
{
    // 48 x 30 cells of 8 pixels, the right third off the screen: 2,880 triangles, so
    // DrawMeshInView tests it in runs. Uploaded dynamic, each vertex keeps its corner.
    const float left = static_cast<float>(GetScreenWidth()) - 32.0f * 8.0f;
    Mesh shared = cellGrid(48, 30, left, 20.0f, 8.0f);
    Mesh whole = cellGrid(48, 30, left, 20.0f, 8.0f);
    UploadMesh(&shared, false);
    UploadMesh(&whole, true);
    EXPECT_EQ(gpuCorners(shared), 48 * 30 * 4);
    EXPECT_EQ(gpuCorners(whole), 48 * 30 * 6);
    EXPECT_EQ(shared.triangleCount, 48 * 30 * 2);
    const Shader shader = korvale::gfxtest::attributeShader("vertexColor");
    const Material material = materialWith(shader);
    for (const bool inView : {false, true}) {
        SCOPED_TRACE(inView ? "DrawMeshInView" : "DrawMesh");
        const auto frame = [&](const Mesh& mesh) {
            return captureFrame(BLACK, [&] {
                if (inView) {
                    DrawMeshInView(mesh, material, MatrixIdentity());
                } else {
                    DrawMesh(mesh, material, MatrixIdentity());
                }
            });
        };
        OwnedImage a(frame(shared));
        OwnedImage b(frame(whole));
        EXPECT_TRUE(colorIs(a.at(static_cast<int>(left) + 4, 24), (Color{40, 30, 220, 255})));
        EXPECT_TRUE(samePixels(a, b));
    }
    MemFree(material.maps);
    UnloadShader(shader);
    UnloadMesh(shared);
    UnloadMesh(whole);
}

TEST_F(GfxMesh, CornersAreSharedOnlyWhenEveryArrayAgrees)
{
    // A quad's second triangle repeats two corners of the first; its copy of the
    // first corner differs from it in one array only, so five corners go up.
    struct Case {
        const char* array;
        int corners;
        std::function<void(Mesh&)> change;
    };
    const Case cases[] = {
        {"none", 4, [](Mesh&) {}},
        {"positions", 5, [](Mesh& m) { m.vertices[3 * 3 + 2] = 0.5f; }},
        {"texcoords", 5, [](Mesh& m) { m.texcoords[2 * 3] = 0.5f; }},
        {"normals", 5, [](Mesh& m) { m.normals[3 * 3] = 0.5f; }},
        {"colours", 5, [](Mesh& m) { m.colors[4 * 3] = 7; }},
        {"tangents", 5, [](Mesh& m) { m.tangents[4 * 3] = 0.5f; }},
        {"texcoords2", 5, [](Mesh& m) { m.texcoords2[2 * 3 + 1] = 0.5f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.array);
        Mesh mesh = screenQuad({40, 40, 100, 80});
        c.change(mesh);
        UploadMesh(&mesh, false);
        EXPECT_EQ(gpuCorners(mesh), c.corners);
        UnloadMesh(mesh);
    }
    // Without a corner to share, the list goes up as it is.
    Mesh apart = screenQuad({40, 40, 100, 80});
    apart.vertices[3 * 3] = 41.0f;
    apart.vertices[3 * 4] = 141.0f;
    UploadMesh(&apart, false);
    EXPECT_EQ(gpuCorners(apart), 6);
    UnloadMesh(apart);
}

TEST_F(GfxMesh, RewritingAStaticListMovesOnlyTheVerticesWritten)
{
    // The second triangle's copy of the quad's bottom-right corner moves 100 pixels
    // right; the first triangle, sharing that corner on the GPU, must stay.
    Mesh mesh = screenQuad({40, 40, 100, 80});
    UploadMesh(&mesh, false);
    ASSERT_EQ(gpuCorners(mesh), 4);
    Material material = LoadMaterialDefault();
    material.maps[MATERIAL_MAP_ALBEDO].color = GREEN;
    // The index list is the layer's own; the mesh has none to rewrite.
    const unsigned short collapsed[6] = {0, 0, 0, 0, 0, 0};
    UpdateMeshBuffer(mesh, 6, collapsed, sizeof collapsed, 0);
    OwnedImage whole(captureFrame(BLACK, [&] { DrawMesh(mesh, material, MatrixIdentity()); }));
    EXPECT_TRUE(colorIs(whole.at(45, 110), GREEN));
    EXPECT_TRUE(colorIs(whole.at(135, 100), GREEN));
    mesh.vertices[3 * 4] = 240.0f;
    UpdateMeshBuffer(mesh, 0, mesh.vertices, mesh.vertexCount * 12, 0);
    EXPECT_EQ(gpuCorners(mesh), 6);
    OwnedImage shot(captureFrame(BLACK, [&] { DrawMesh(mesh, material, MatrixIdentity()); }));
    EXPECT_TRUE(colorIs(shot.at(45, 110), GREEN));   // the first triangle
    EXPECT_TRUE(colorIs(shot.at(180, 85), GREEN));   // the moved one, right of the quad
    EXPECT_TRUE(colorIs(shot.at(135, 100), BLACK));  // where the second triangle was
    MemFree(material.maps);
    UnloadMesh(mesh);
}

// A square of side 0.4 m in the z = 0 plane, centred on the origin (CPU only).
Mesh square()
{
    return screenQuad({-0.2f, -0.2f, 0.4f, 0.4f});
}

// Looks down -z from the origin; at 5 m the view is 2 * 5 tan 30 degrees high.
Camera3D forwardCamera()
{
    return Camera3D{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, 60.0f, CAMERA_PERSPECTIVE};
}

// Whether any pixel of the frame is lit.
bool anyLit(const OwnedImage& frame)
{
    for (int y = 0; y < frame.image.height; ++y) {
        for (int x = 0; x < frame.image.width; ++x) {
            if (!colorIs(frame.at(x, y), BLACK, 8)) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(GfxMesh, ClipVolumeTestAgreesWithWhatIsDrawn)
{
    const float halfHeight = 5.0f * std::tan(30.0f * DEG2RAD);
    const float halfWidth = halfHeight * static_cast<float>(GetScreenWidth()) / static_cast<float>(GetScreenHeight());
    const float far = static_cast<float>(rlGetCullDistanceFar());
    struct Case {
        const char* name;
        Matrix transform;
        bool outside;
        bool lit;
    };
    // The square's right edge 0.05 m (about two pixels) inside or outside the left
    // edge of the view; a square wider than the view whose corners all lie outside,
    // each beyond another plane; behind the eye. Past the far plane the depth range
    // is too coarse to be sure of: not reported, though clipped.
    const Case cases[] = {
        {"ahead", MatrixTranslate(0.0f, 0.0f, -5.0f), false, true},
        {"just inside the left edge", MatrixTranslate(-halfWidth - 0.15f, 0.0f, -5.0f), false, true},
        {"just outside the left edge", MatrixTranslate(-halfWidth - 0.25f, 0.0f, -5.0f), true, false},
        {"just outside the top edge", MatrixTranslate(0.0f, halfHeight + 0.25f, -5.0f), true, false},
        {"wider than the view", MatrixMultiply(MatrixScale(100.0f, 100.0f, 1.0f), MatrixTranslate(0.0f, 0.0f, -5.0f)),
         false, true},
        {"behind the eye", MatrixTranslate(0.0f, 0.0f, 5.0f), true, false},
        {"past the far plane", MatrixTranslate(0.0f, 0.0f, -far - 5.0f), false, false},
    };
    Mesh mesh = square();
    UploadMesh(&mesh, false);
    const Material material = LoadMaterialDefault();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool outside = !c.outside;
        OwnedImage frame(captureFrame(BLACK, [&] {
            BeginMode3D(forwardCamera());
            rlDisableBackfaceCulling();
            outside = IsMeshOutsideClipVolume(mesh, c.transform);
            DrawMesh(mesh, material, c.transform);
            rlEnableBackfaceCulling();
            EndMode3D();
        }));
        EXPECT_EQ(outside, c.outside);
        EXPECT_EQ(anyLit(frame), c.lit);
    }
    MemFree(material.maps);
    UnloadMesh(mesh);
}

TEST_F(GfxMesh, ClipVolumeTestFollowsThePositionsOnTheGpu)
{
    const Matrix offScreen = MatrixTranslate(0.0f, 0.0f, 5.0f);  // behind the eye
    Mesh mesh = square();
    bool beforeUpload = true;
    std::vector<bool> seen;
    BeginDrawing();
    BeginMode3D(forwardCamera());
    // Unknown until uploaded: never reported outside.
    beforeUpload = IsMeshOutsideClipVolume(mesh, offScreen);
    UploadMesh(&mesh, true);
    seen.push_back(IsMeshOutsideClipVolume(mesh, offScreen));
    // Every position moved 10 m forward: in sight under the same transform.
    for (int i = 0; i < mesh.vertexCount; ++i) {
        mesh.vertices[3 * i + 2] -= 10.0f;
    }
    UpdateMeshBuffer(mesh, 0, mesh.vertices, mesh.vertexCount * 12, 0);
    seen.push_back(IsMeshOutsideClipVolume(mesh, offScreen));
    // Moved back whole: the box is replaced, not grown.
    for (int i = 0; i < mesh.vertexCount; ++i) {
        mesh.vertices[3 * i + 2] += 10.0f;
    }
    UpdateMeshBuffer(mesh, 0, mesh.vertices, mesh.vertexCount * 12, 0);
    seen.push_back(IsMeshOutsideClipVolume(mesh, offScreen));
    // One vertex moved into sight: the rest stay, so the box grows to hold it.
    const float forward[3] = {0.0f, 0.0f, -10.0f};
    UpdateMeshBuffer(mesh, 0, forward, 12, 12);
    seen.push_back(IsMeshOutsideClipVolume(mesh, offScreen));
    EndMode3D();
    EndDrawing();
    EXPECT_FALSE(beforeUpload);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
    UnloadMesh(mesh);
}

}  // namespace
