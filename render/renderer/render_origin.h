#pragma once
// The point all drawing is relative to: the renderer works in single precision near
// it, so world doubles stay exact far from the world's origin. One per thread, so a
// stream build can set its own while the main thread draws.

#include "world/vec.h"

namespace korvale {

// World metres; (0, 0, 0) on a thread that never set it.
extern thread_local Vec3 renderOrigin;

// Sets the calling thread's render origin and puts the old one back when it goes.
class RenderOriginScope {
public:
    explicit RenderOriginScope(const Vec3& origin) : saved(renderOrigin) { renderOrigin = origin; }
    ~RenderOriginScope() { renderOrigin = saved; }
    RenderOriginScope(const RenderOriginScope&) = delete;
    RenderOriginScope& operator=(const RenderOriginScope&) = delete;

private:
    Vec3 saved;
};

}  // namespace korvale
