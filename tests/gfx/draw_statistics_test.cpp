// Draw statistics: calls and triangles as submitted, fragments as GL counts them.

#include <gtest/gtest.h>

#include "gfx/gfx.h"
#include "tests/gfx/mesh_fixture.h"
#include "tests/gfx/window_fixture.h"

namespace {

using korvale::gfxtest::captureFrame;
using korvale::gfxtest::OwnedImage;
using korvale::gfxtest::screenQuad;

class GfxDrawStatistics : public korvale::gfxtest::WindowTest {};

TEST_F(GfxDrawStatistics, MeshAndBatchDrawsAreCountedAndFragmentsFollowTheCoveredArea)
{
    Mesh mesh = screenQuad({0, 0, 20, 20});
    UploadMesh(&mesh, false);
    const Material material = LoadMaterialDefault();
    struct Case {
        const char* name;
        float scale;  // the quad covers 20 scale x 20 scale pixels
        long long calls;
        long long triangles;
    };
    const Case cases[] = {{"one small quad", 1.0f, 1, 2}, {"one quad four times the area", 2.0f, 1, 2}};
    long long smallFragments = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetDrawStatistics();
        long long fragments = -1;
        OwnedImage shot(captureFrame(BLACK, [&] {
            rlDrawRenderBatchActive();  // the clear's queued work is not this draw's
            ResetDrawStatistics();
            ASSERT_TRUE(BeginFragmentCount());
            DrawMesh(mesh, material, MatrixScale(c.scale, c.scale, 1.0f));
            fragments = EndFragmentCount();
        }));
        const DrawStatistics sent = GetDrawStatistics();
        EXPECT_EQ(sent.drawCalls, c.calls);
        EXPECT_EQ(sent.triangles, c.triangles);
        const double area = 400.0 * c.scale * c.scale;
        EXPECT_GE(static_cast<double>(fragments), area);
        EXPECT_LT(static_cast<double>(fragments), 1.5 * area + 64.0);
        if (c.scale == 1.0f) {
            smallFragments = fragments;
        } else {
            EXPECT_GT(fragments, 3 * smallFragments);
        }
    }

    // Batch triangles count too: a rectangle is two.
    ResetDrawStatistics();
    OwnedImage batch(captureFrame(BLACK, [] {
        DrawRectangle(0, 0, 10, 10, RED);
        rlDrawRenderBatchActive();
    }));
    EXPECT_GE(GetDrawStatistics().triangles, 2);
    EXPECT_GE(GetDrawStatistics().drawCalls, 1);

    // An end without a begin counts nothing.
    EXPECT_EQ(EndFragmentCount(), -1);
    MemFree(material.maps);
    UnloadMesh(mesh);
}

}  // namespace
