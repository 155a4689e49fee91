#pragma once
// Entries of the run-time model caches. Each cached model is allocated on its own,
// so that the address of a model handed out stays valid until its own eviction.

#include <cstdint>

#include "gfx/types.h"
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

}  // namespace korvale
