// Whether a sun shadow caster can reach the main view: a table of boxes and lights
// around a camera at the origin looking down -z, and the widened view clip.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gfx/math.h"
#include "render/renderer/shadow_caster_culling.h"

namespace korvale {
namespace {

constexpr double aspect = 16.0 / 9.0;
constexpr double fovY = 60.0;  // degrees
constexpr double nearPlane = 0.05;
constexpr double farPlane = 1000.0;

Matrix plainViewClip()
{
    return MatrixMultiply(MatrixLookAt({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}),
                          MatrixPerspective(fovY * DEG2RAD, aspect, nearPlane, farPlane));
}

// x of the view's left edge at depth metres ahead.
float leftEdgeAt(float depth)
{
    return static_cast<float>(-depth * std::tan(0.5 * fovY * DEG2RAD) * aspect);
}

BoundingBox unitBoxAt(Vector3 centre)
{
    return {{centre.x - 0.5f, centre.y - 0.5f, centre.z - 0.5f}, {centre.x + 0.5f, centre.y + 0.5f, centre.z + 0.5f}};
}

TEST(ShadowCasterCulling, CasterOutOfViewOnlyWhenItsShadowCannotReachIt)
{
    const Vector3 overhead{0.0f, 1.0f, 0.0f};
    struct Case {
        const char* name;
        Vector3 centre;
        Vector3 towardLight;
        float margin;
        bool outOfView;
    };
    const Case cases[] = {
        {"in view", {0.0f, 0.0f, -10.0f}, overhead, 1.0f, false},
        {"behind the eye, sun overhead", {0.0f, 0.0f, 10.0f}, overhead, 1.0f, true},
        {"behind the eye, low sun behind it throws the shadow ahead", {0.0f, 0.0f, 10.0f},
         Vector3Normalize({0.0f, 0.3f, 1.0f}), 1.0f, false},
        {"left of the view, sun overhead", {-40.0f, 0.0f, -10.0f}, overhead, 1.0f, true},
        {"left of the view, sun from the left", {-40.0f, 0.0f, -10.0f}, Vector3Normalize({-1.0f, 0.5f, 0.0f}),
         1.0f, false},
        {"right of the view, sun overhead", {40.0f, 0.0f, -10.0f}, overhead, 1.0f, true},
        {"above the view, its shadow falls through it", {0.0f, 30.0f, -10.0f}, overhead, 1.0f, false},
        {"below the view, sun overhead", {0.0f, -30.0f, -10.0f}, overhead, 1.0f, true},
        {"beyond the far plane", {0.0f, 0.0f, -2000.0f}, overhead, 1.0f, true},
        {"1.5 m past the left edge, within the margin", {leftEdgeAt(10.0f) - 2.0f, 0.0f, -10.0f}, overhead, 1.0f,
         false},
        {"1.5 m past the left edge, no margin", {leftEdgeAt(10.0f) - 2.0f, 0.0f, -10.0f}, overhead, 0.0f, true},
        {"touching the left edge", {leftEdgeAt(10.0f) - 0.5f, 0.0f, -10.0f}, overhead, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CasterReach reach;
        reach.viewClip = plainViewClip();
        reach.towardLight = c.towardLight;
        reach.length = 100.0f;
        reach.margin = c.margin;
        EXPECT_EQ(casterShadowOutOfView(unitBoxAt(c.centre), reach), c.outOfView);
    }
}

TEST(ShadowCasterCulling, NonFiniteOrNegativeReachCullsNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const BoundingBox behind = unitBoxAt({0.0f, 0.0f, 10.0f});
    struct Case {
        const char* name;
        BoundingBox box;
        Vector3 towardLight;
        float length;
        float margin;
    };
    const Case cases[] = {
        {"box not finite", {{nan, 0.0f, 9.5f}, {0.5f, 0.5f, 10.5f}}, {0.0f, 1.0f, 0.0f}, 100.0f, 1.0f},
        {"light not finite", behind, {0.0f, nan, 0.0f}, 100.0f, 1.0f},
        {"length infinite", behind, {0.0f, 1.0f, 0.0f}, std::numeric_limits<float>::infinity(), 1.0f},
        {"negative length", behind, {0.0f, 1.0f, 0.0f}, -1.0f, 1.0f},
        {"negative margin", behind, {0.0f, 1.0f, 0.0f}, 100.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CasterReach reach;
        reach.viewClip = plainViewClip();
        reach.towardLight = c.towardLight;
        reach.length = c.length;
        reach.margin = c.margin;
        EXPECT_FALSE(casterShadowOutOfView(c.box, reach));
    }
}

TEST(ShadowCasterCulling, WidenedViewClipHoldsThePlainView)
{
    const Matrix widened = widenedViewClip({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f},
                                           static_cast<float>(fovY), aspect, nearPlane);
    const float top = static_cast<float>(std::tan(0.5 * fovY * DEG2RAD));
    // The corners of the plain view at the near plane and far beyond its far plane lie
    // inside the widened clip volume, a little more than a hair from its edges.
    for (const double depth : {nearPlane, 1.0, 100.0, 5000.0}) {
        for (const float sx : {-1.0f, 1.0f}) {
            for (const float sy : {-1.0f, 1.0f}) {
                SCOPED_TRACE(depth);
                const auto d = static_cast<float>(depth);
                const Vector3 p{sx * d * top * static_cast<float>(aspect), sy * d * top, -d};
                const Vector3 clip = Vector3Transform(p, widened);
                const float w = d;  // a perspective clip's w is the depth ahead
                EXPECT_LT(std::fabs(clip.x), 0.99f * w);
                EXPECT_LT(std::fabs(clip.y), 0.99f * w);
            }
        }
    }
    // A box just outside the widened view, behind the eye, is out of view with the
    // sun overhead, so the widening does not swallow everything.
    CasterReach reach;
    reach.viewClip = widened;
    reach.towardLight = {0.0f, 1.0f, 0.0f};
    reach.length = 100.0f;
    reach.margin = 1.0f;
    EXPECT_TRUE(casterShadowOutOfView(unitBoxAt({0.0f, 0.0f, 5.0f}), reach));
}

}  // namespace
}  // namespace korvale
