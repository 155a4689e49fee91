/*
 * Defines the per-thread origin that positions are made relative to.
 */
#include "render/renderer/render_origin.h"

namespace korvale {

thread_local Vec3 renderOrigin;

}  // namespace korvale
