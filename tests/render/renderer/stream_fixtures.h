#pragma once
// Worlds and camera drives shared by the streaming tests. An oasis lies within
// 1000 m of the camp's fine windows, so a first frame there fills all four stream
// models.

#include <gtest/gtest.h>

#include <cmath>

#include "render/renderer/renderer_impl.h"
#include "world/world.h"

namespace korvale::rendertest {

// The renderer's copy of a World needs only these fields.
inline World streamWorld(int32_t generation, uint32_t seed = 1977)
{
    World world;
    world.seed = seed;
    world.generation = generation;
    world.campEnabled = true;
    world.campPosition = Vec3{2738.7, -0.5, 710.5};
    return world;
}

// Metres of the corner between the four central tiles of coarse region (cx, cz).
inline Vec3 coarseCentre(int32_t cx, int32_t cz)
{
    return Vec3{384.0 * cx, 0.0, 384.0 * cz};
}

// Calls once, at most tries times, until the renderer's terrain stream has nothing in
// flight and nothing held back, waiting on the build rather than spinning; false when
// it never settles.
template <typename Once>
bool untilStreamSettles(Renderer::Impl& r, Once once, int tries)
{
    for (int guard = 0; guard < tries; ++guard) {
        if (r.streamBuild.valid()) {
            r.streamBuild.wait();
        }
        once();
        if (!r.streamBuild.valid() && !r.heldBatch) {
            return true;
        }
    }
    return false;
}

// Draws frames with drawOnce until the terrain stream settles; false (and a failed
// expectation) when it never does.
template <typename DrawOnce>
bool drawUntilStreamSettles(Renderer::Impl& r, DrawOnce drawOnce)
{
    if (untilStreamSettles(r, drawOnce, 200)) {
        return true;
    }
    ADD_FAILURE() << "the terrain stream never settled";
    return false;
}

// Drives the streaming step for the tests: the clock never moves unless asked, so
// the smoothed velocity stays as it is and the look-ahead point is the camera.
struct StreamDriver {
    Renderer::Impl& r;
    const World* world = nullptr;
    double clock = 1.0;

    void step(const Vec3& camera) { r.updateWorldStream(*world, camera, clock); }
    // Steps at the camera until the build in flight and the held batch are published.
    void settle(const Vec3& camera)
    {
        if (!untilStreamSettles(r, [&] { step(camera); }, 1000)) {
            ADD_FAILURE() << "the stream never settled";
        }
    }
    // Vertex arrays of the tiles model, in model order.
    std::vector<const float*> tileArrays() const
    {
        std::vector<const float*> arrays;
        const Model& tiles = r.streamModels[0].model;
        for (int i = 0; i < tiles.meshCount; ++i) {
            arrays.push_back(tiles.meshes[i].vertices);
        }
        return arrays;
    }
};

}  // namespace korvale::rendertest
