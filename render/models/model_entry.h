#pragma once
// One model slot of the renderer: a model and, later, the renderer's own data
// about it. An all-zero entry is an empty slot that is never drawn, picked,
// bounded or unloaded.

#include "gfx/types.h"

namespace korvale {

struct ModelEntry {
    Model model{};  // owned: whoever holds the entry unloads it once
};

// Loaded means the model has meshes; an empty slot has none.
inline bool modelEntryLoaded(const ModelEntry& entry) { return entry.model.meshCount > 0; }

}  // namespace korvale
