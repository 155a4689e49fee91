#include "render/renderer/item_thumbnails.h"

// The thumbnail cache the inventory screens draw from. Every visible item is asked
// for on every frame and a grid can show more than the cache keeps, so a texture
// handed out in the frame still being drawn is never unloaded: the cache may grow
// past its limit for that frame and is trimmed back, least recent first, by the first
// request of a later frame.

#include <algorithm>
#include <cmath>

#include "gfx/model.h"
#include "gfx/image.h"
#include "gfx/window.h"
#include "render/renderer/item_icons.h"
#include "render/renderer/renderer_impl.h"
#include "save/finish_checks.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"

namespace korvale {

void Renderer::Impl::trimThumbnails(std::size_t keep)
{
    const unsigned long long frame = GetPresentedFrameCount();
    while (thumbnails.size() > keep) {
        auto oldest = thumbnails.end();
        for (auto it = thumbnails.begin(); it != thumbnails.end(); ++it) {
            if (it->handedOutFrame != frame && (oldest == thumbnails.end() || it->lastUse < oldest->lastUse)) {
                oldest = it;
            }
        }
        if (oldest == thumbnails.end()) {
            return;  // everything left is still to be drawn this frame
        }
        if (oldest->texture.id != 0) {
            UnloadRenderTexture(oldest->texture);
        }
        thumbnails.erase(oldest);
    }
}

RenderTexture2D Renderer::renderItemThumbnail(ItemRecord item)
{
    Renderer::Impl& r = *impl;
    if (item.kind == kindValue(ItemKind::Empty) || !isValidItemRecord(item)) {
        return RenderTexture2D{};
    }
    item.count = 1;  // stacks of any size share one picture
    item = itemMeasurements(item);
    const unsigned long long frame = GetPresentedFrameCount();

    for (ThumbnailEntry& entry : r.thumbnails) {
        if (itemRecordsEqual(entry.item, item)) {
            entry.lastUse = ++r.thumbnailClock;
            entry.handedOutFrame = frame;
            const RenderTexture2D texture = entry.texture;
            r.trimThumbnails(thumbnailCacheLimit);
            return texture;
        }
    }

    RenderTexture2D texture{};
    const int32_t partKind = partKindForItem(item.kind);
    if (partKind == noPartKind) {
        texture = renderItemIcon(item.kind);
    } else {
        Part part;
        part.kind = partKind;
        part.size = Vec3{item.sizeY, item.sizeZ, item.sizeX};
        const Model* model = r.modelForPart(part);
        if (itemKindHasFinish(item.kind)) {
            model = r.cachedModel(model, item.finish);
        }
        Vector3 scale{1.0f, 1.0f, 1.0f};
        if (item.sizeX > 0.0f && model != nullptr && model->meshCount > 0) {
            const BoundingBox box = GetModelBoundingBox(*model);
            scale.x = item.sizeY / std::max(box.max.x - box.min.x, 0.001f);
            scale.y = item.sizeZ / std::max(box.max.y - box.min.y, 0.001f);
            scale.z = item.sizeX / std::max(box.max.z - box.min.z, 0.001f);
        }
        Color tint = WHITE;
        if (itemKindHasCondition(item.kind)) {
            const float level = (item.condition * 0.28f / 100.0f + 0.72f) * 255.0f;
            const unsigned char grey = static_cast<unsigned char>(std::clamp(level, 0.0f, 255.0f));
            tint = Color{grey, grey, grey, 255};
        }
        texture = drawItemPicture(model, scale, tint, true);
    }

    // Room for the new entry; entries handed out this frame stay even past the limit.
    r.trimThumbnails(thumbnailCacheLimit - 1);
    ThumbnailEntry entry;
    entry.item = item;
    entry.texture = texture;
    entry.lastUse = ++r.thumbnailClock;
    entry.handedOutFrame = frame;
    r.thumbnails.push_back(entry);
    return texture;
}

}  // namespace korvale
