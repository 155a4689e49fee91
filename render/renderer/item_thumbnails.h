#pragma once
// The renderer's cache of inventory thumbnails: render textures owned by the
// renderer, released with it.

#include <cstddef>
#include <cstdint>

#include "gfx/types.h"
#include "world/item.h"

namespace korvale {

struct ThumbnailEntry {
    ItemRecord item;           // the key, normalised
    RenderTexture2D texture{}; // id 0 = not made
    uint64_t lastUse = 0;      // stamp of the cache's clock
    // The presented-frame count when it was last handed out: a texture handed out in
    // the frame still being drawn is never evicted, since the caller has yet to draw it.
    unsigned long long handedOutFrame = 0;
};

// The most thumbnails kept once the frame that asked for them has been presented.
constexpr std::size_t thumbnailCacheLimit = 64;

}  // namespace korvale
