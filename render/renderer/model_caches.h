#pragma once
// Entries of the run-time model caches. Each cached model is allocated on its own,
// so that the address of a model handed out stays valid until its own eviction.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"
#include "world/finish.h"

namespace korvale {

struct WeatheredModel {
    int32_t variantKey = 0;
    Model model{};
    uint64_t lastUse = 0;  // stamp of the weathered clock
};

struct SheetModelEntry {
    int32_t partKind = 1;  // 1 or 68
    double sizeX = 0.0, sizeY = 0.0, sizeZ = 0.0;  // as passed; 0 = the kind's default
    Finish finish;
    int32_t wear = 0;      // 0..2
    int32_t variant = 0;   // 0..7
    Model model{};
    uint64_t lastUse = 0;
    uint64_t vertexBytes = 0;  // the model's and its two distance copies' vertex memory
};

struct AnimatedPartRecord {
    Model model{};             // empty until first built
    int32_t partKind = 99;     // 99 until first built
    Finish finish;
    float openFraction = -2.0f;  // -2 until first built, a value no part has
    uint64_t lastUse = 0;
};

// The medium and far copies of a model.
struct LodPair {
    Model medium{};
    Model far{};
};

struct ModelBoundsEntry {
    const Model* model = nullptr;
    BoundingBox bounds{};
};

// Bounds of the caches.
constexpr std::size_t maxWeatheredModels = 48;
constexpr std::size_t maxSheetModels = 64;
constexpr uint64_t maxSheetBytes = 32ull * 1024 * 1024;
constexpr std::size_t maxAnimatedParts = 64;

// How worn a finish's geometry is: 0 (none, and always for identity 0), 1 from a
// second wear value of 0.43, 2 from 0.72.
int32_t finishWearLevel(const Finish& finish);
// Which of eight weathered looks a finish's identity picks, 0..7.
int32_t finishVariant(const Finish& finish);

// Rewrites the positions and normals of a one-mesh model in place from the list (one
// vertex each, same order), leaving its other attributes alone. False, nothing
// changed, unless the model has exactly one mesh of exactly that many vertices.
// Main thread (it uploads).
bool rewriteModelVertices(Model& model, const std::vector<MeshVertex>& vertices);

}  // namespace korvale
