/*
 * Keeps one renderer alive for a whole test suite and records, for each draw the renderer reports,
 * the uniform values the world shader holds at that moment. SetUp installs a watcher on the
 * renderer; the watcher reads the values back through the small uniform readers and appends a
 * record to the test's log, which drawsOf then filters by model. The readers ask OpenGL, so they
 * need a current context, which the suite opens before it loads anything.
 */
#pragma once
// A loaded renderer shared by the tests of one suite, and a log of every model the
// passes draw with the world shader's per-model values read back from the program at
// the moment of the draw.

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "gfx/gfx.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/renderer_assets.h"

namespace korvale::rendertest {

struct DrawRecord {
    const Model* model = nullptr;
    Matrix transform{};
    float coverage = 0.0f;
    int complement = 0;
    Vector4 bodyworkState{};
    Vector3 bodyworkPaint{};
    float domeEmission = 0.0f;
    float vehicleLamp = 0.0f;
    float brakeLamp = 0.0f;
    float reverseLamp = 0.0f;
};

// glGetUniformfv writes as many floats as the uniform has components, so the buffer has room for a
// mat4 and a wrongly chosen location cannot overrun it.
inline float uniformFloat(const Renderer::Impl& r, int location)
{
    float values[16] = {};
    glGetUniformfv(r.worldShader.id, location, values);
    return values[0];
}

inline int uniformInt(const Renderer::Impl& r, int location)
{
    // If the query fails, GL leaves the variable as it was, so -99 shows up instead of a
    // believable 0 or 1.
    int value = -99;
    glGetUniformiv(r.worldShader.id, location, &value);
    return value;
}

inline Vector4 uniformVec4(const Renderer::Impl& r, int location)
{
    float values[16] = {};
    glGetUniformfv(r.worldShader.id, location, values);
    return {values[0], values[1], values[2], values[3]};
}

// The values every draw must leave behind.
inline void expectNeutral(const Renderer::Impl& r)
{
    EXPECT_EQ(uniformFloat(r, r.worldLocations.detailCoverage), 1.0f);
    EXPECT_EQ(uniformInt(r, r.worldLocations.detailComplement), 0);
    const Vector4 state = uniformVec4(r, r.worldLocations.bodyworkState);
    EXPECT_EQ(state.x, 0.0f);
    EXPECT_EQ(state.w, 0.0f);
    EXPECT_EQ(uniformFloat(r, r.worldLocations.domeEmission), 0.0f);
}

// One loaded renderer for the suite; the log is emptied before each test.
class LoadedRendererTest : public gfxtest::WindowTest {
protected:
    static inline std::unique_ptr<TestAssets> assets;
    static inline std::unique_ptr<Renderer> renderer;
    std::vector<DrawRecord> draws;

    static void SetUpTestSuite()
    {
        gfxtest::openTestWindow();
        assets = std::make_unique<TestAssets>("draw-watch");
        // The window comes first because loading needs its GL context.
        renderer = std::make_unique<Renderer>();
        renderer->load(assets->directory());
    }
    static void TearDownTestSuite()
    {
        // The renderer goes before the assets, so the directory it was loaded from outlives it.
        renderer.reset();
        assets.reset();
    }

    Renderer::Impl& impl() { return *renderer->impl; }

    void SetUp() override
    {
        gfxtest::WindowTest::SetUp();
        ASSERT_TRUE(renderer->loaded());
        Renderer::Impl& r = impl();
        r.cameraPosition = {0.0f, 0.0f, 0.0f};
        r.shadowPassActive = false;
        renderOrigin = Vec3{};
        // The watcher holds this and a reference to the renderer's Impl. The renderer outlives the
        // test object, so TearDown has to clear the watcher or a later draw would write into a
        // dead log.
        r.drawWatcher = [this, &r](const Model& model, const Matrix& transform) {
            DrawRecord record;
            record.model = &model;
            record.transform = transform;
            // The values are copied during the callback because the next draw may set the same
            // uniforms again.
            record.coverage = uniformFloat(r, r.worldLocations.detailCoverage);
            record.complement = uniformInt(r, r.worldLocations.detailComplement);
            record.bodyworkState = uniformVec4(r, r.worldLocations.bodyworkState);
            const Vector4 paint = uniformVec4(r, r.worldLocations.bodyworkPaint);
            record.bodyworkPaint = {paint.x, paint.y, paint.z};
            record.domeEmission = uniformFloat(r, r.worldLocations.domeEmission);
            record.vehicleLamp = uniformFloat(r, r.worldLocations.vehicleLampEmission);
            record.brakeLamp = uniformFloat(r, r.worldLocations.brakeLampEmission);
            record.reverseLamp = uniformFloat(r, r.worldLocations.reverseLampEmission);
            draws.push_back(record);
        };
        BeginDrawing();
    }
    void TearDown() override
    {
        EndDrawing();
        impl().drawWatcher = nullptr;
        impl().shadowPassActive = false;
        renderOrigin = Vec3{};
    }

    // The draws of one model, in order.
    std::vector<DrawRecord> drawsOf(const Model* model) const
    {
        std::vector<DrawRecord> out;
        for (const DrawRecord& d : draws) {
            if (d.model == model) {
                out.push_back(d);
            }
        }
        return out;
    }
};

}  // namespace korvale::rendertest
