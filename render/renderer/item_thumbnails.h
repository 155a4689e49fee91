#pragma once
// The renderer's cache of inventory thumbnails: render textures owned by the
// renderer, released with it.

#include <cstdint>

#include "gfx/types.h"
#include "world/item.h"

namespace korvale {

struct ThumbnailEntry {
    ItemRecord item;           // the key, normalised
    RenderTexture2D texture{}; // id 0 = not made
    uint64_t lastUse = 0;      // stamp of the cache's clock
};

}  // namespace korvale
