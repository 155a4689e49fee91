/*
 * Sets up the camera's projection and view for a 3D pass, and turns lines, spheres, cylinders and
 * billboards into vertices for the rlgl batch. The batch is drawn with the matrices current when
 * it is flushed, so both ends of the pass flush before changing them. A shared state keeps the 2D
 * matrices between begin and end. World-to-screen conversion builds the same camera matrices
 * without touching GL state, so its results match what a pass draws for the same size.
 */
#include "gfx/draw3d.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/gl_core.h"
#include "gfx/math.h"
#include "gfx/rlgl.h"
#include "gfx/window.h"

namespace {

// The matrices in force before the pass. They hold meaningful values only while active is true.
struct Mode3DState {
    bool active = false;
    Matrix projection{};  // restored by EndMode3D
    Matrix modelview{};
};

Mode3DState& mode3D()
{
    static Mode3DState s;
    return s;
}

Matrix cameraMatrix(const Camera& camera)
{
    return MatrixLookAt(camera.position, camera.target, camera.up);
}

// For an orthographic camera fovy is the visible height in world units: fovy 10 with aspect 2
// shows x from -10 to 10 and y from -5 to 5. For a perspective camera it is the full vertical
// angle in degrees, turned into half the height of the near plane.
Matrix cameraProjection(const Camera& camera, double aspect)
{
    const double nearPlane = rlGetCullDistanceNear();
    const double farPlane = rlGetCullDistanceFar();
    if (camera.projection == CAMERA_ORTHOGRAPHIC) {
        const double top = camera.fovy / 2.0;
        const double right = top * aspect;
        return MatrixOrtho(-right, right, -top, top, nearPlane, farPlane);
    }
    const double top = nearPlane * std::tan(camera.fovy * 0.5 * DEG2RAD);
    const double right = top * aspect;
    return MatrixFrustum(-right, right, -top, top, nearPlane, farPlane);
}

// The same projection with clip depth 0..1 running from 1 at the near plane to 0 at
// the far one, its depth row worked out in double from the planes themselves.
Matrix reversedCameraProjection(const Camera& camera, double aspect)
{
    Matrix m = cameraProjection(camera, aspect);
    const double n = rlGetCullDistanceNear();
    const double f = rlGetCullDistanceFar();
    if (camera.projection == CAMERA_ORTHOGRAPHIC) {
        // Clip z is m10 * z + m14 with w = 1, and the camera looks along -z. At z = -n this gives
        // (f - n) / (f - n) = 1, at z = -f it gives 0.
        m.m10 = static_cast<float>(1.0 / (f - n));
        m.m14 = static_cast<float>(f / (f - n));
    } else {
        // Here w is -z, so the depth is divided by the distance. With n = 1 and f = 3, m10 is 0.5
        // and m14 is 1.5: z = -1 gives 1 / 1 = 1, and z = -3 gives 0 / 3 = 0.
        m.m10 = static_cast<float>(n / (f - n));
        m.m14 = static_cast<float>(f * n / (f - n));
    }
    return m;
}

void vertex(Vector3 p)
{
    rlVertex3f(p.x, p.y, p.z);
}

Vector3 spherePoint(Vector3 center, float radius, int ring, int rings, int slice, int slices)
{
    // ring 0 is the south pole and rings + 1 the north pole.
    const float lat = -PI / 2.0f + PI * static_cast<float>(ring) / static_cast<float>(rings + 1);
    // Slice 0 lies towards +z and slices turn towards +x. Slice number slices is a full turn and
    // meets slice 0 again, so callers may ask for j + 1 without wrapping it.
    const float lon = 2.0f * PI * static_cast<float>(slice) / static_cast<float>(slices);
    return {center.x + radius * std::cos(lat) * std::sin(lon), center.y + radius * std::sin(lat),
            center.z + radius * std::cos(lat) * std::cos(lon)};
}

}  // namespace

void BeginMode3D(Camera3D camera)
{
    // Shapes queued so far belong to the old projection and must be drawn before it is replaced.
    rlDrawRenderBatchActive();
    Mode3DState& s = mode3D();
    // A second begin without an end switches the camera but keeps the matrices saved first, so
    // EndMode3D still returns to the 2D ones.
    if (!s.active) {
        s.projection = rlGetMatrixProjection();
        s.modelview = rlGetMatrixModelview();
    }
    s.active = true;
    const int width = rlGetFramebufferWidth();
    const int height = rlGetFramebufferHeight();
    const double aspect = height > 0 ? static_cast<double>(width) / height : 1.0;
    rlSetMatrixProjection(cameraProjection(camera, aspect));
    rlSetMatrixModelview(cameraMatrix(camera));
    if (korvale::detail::screenDepthReversed()) {
        // Only the GPU gets the reversed projection; the matrix set in rlgl above stays the usual
        // one.
        korvale::detail::beginReversedDepthPass(reversedCameraProjection(camera, aspect));
    }
    rlEnableDepthTest();
}

void EndMode3D()
{
    // The queued 3D shapes still need the camera's matrices and the depth test, so they are drawn
    // before either goes.
    rlDrawRenderBatchActive();
    Mode3DState& s = mode3D();
    if (s.active) {
        rlSetMatrixProjection(s.projection);
        rlSetMatrixModelview(s.modelview);
        s.active = false;
    }
    korvale::detail::endReversedDepthPass();
    rlDisableDepthTest();
}

Vector2 GetWorldToScreen(Vector3 position, Camera camera)
{
    return GetWorldToScreenEx(position, camera, GetScreenWidth(), GetScreenHeight());
}

Vector2 GetWorldToScreenEx(Vector3 position, Camera camera, int width, int height)
{
    const double aspect = height > 0 ? static_cast<double>(width) / height : 1.0;
    // The view comes first and the projection second, so m takes a world point straight to clip
    // space.
    const Matrix viewProjection = MatrixMultiply(cameraMatrix(camera), cameraProjection(camera, aspect));
    const Matrix& m = viewProjection;
    const float x = m.m0 * position.x + m.m4 * position.y + m.m8 * position.z + m.m12;
    const float y = m.m1 * position.x + m.m5 * position.y + m.m9 * position.z + m.m13;
    const float w = m.m3 * position.x + m.m7 * position.y + m.m11 * position.z + m.m15;
    const float ndcX = x / w;
    const float ndcY = y / w;
    // Maps -1..1 to pixels and turns y over, because clip y points up and screen y down. At 800 x
    // 600, (0, 0) lands on (400, 300) and (1, 1) on (800, 0).
    return {(ndcX + 1.0f) / 2.0f * static_cast<float>(width), (1.0f - ndcY) / 2.0f * static_cast<float>(height)};
}

void DrawLine3D(Vector3 startPos, Vector3 endPos, Color color)
{
    rlBegin(RL_LINES);
    rlColor4ub(color.r, color.g, color.b, color.a);
    vertex(startPos);
    vertex(endPos);
    rlEnd();
}

void DrawSphere(Vector3 centerPos, float radius, Color color)
{
    DrawSphereEx(centerPos, radius, 16, 16, color);
}

void DrawSphereEx(Vector3 centerPos, float radius, int rings, int slices, Color color)
{
    rings = std::max(rings, 1);
    slices = std::max(slices, 3);
    // Selects no texture, so the sphere is not painted with a picture left over from an earlier
    // draw.
    rlSetTexture(0);
    rlBegin(RL_TRIANGLES);
    rlColor4ub(color.r, color.g, color.b, color.a);
    // rings inner circles make rings + 1 bands, each with two triangles per slice: 16 rings and 16
    // slices give 17 * 16 * 2 = 544. At the poles one triangle of each pair shrinks to nothing.
    for (int i = 0; i <= rings; ++i) {
        for (int j = 0; j < slices; ++j) {
            const Vector3 a = spherePoint(centerPos, radius, i, rings, j, slices);
            const Vector3 b = spherePoint(centerPos, radius, i, rings, j + 1, slices);
            const Vector3 c = spherePoint(centerPos, radius, i + 1, rings, j + 1, slices);
            const Vector3 d = spherePoint(centerPos, radius, i + 1, rings, j, slices);
            vertex(a);
            vertex(b);
            vertex(c);
            vertex(a);
            vertex(c);
            vertex(d);
        }
    }
    rlEnd();
}

void DrawSphereWires(Vector3 centerPos, float radius, int rings, int slices, Color color)
{
    rings = std::max(rings, 1);
    slices = std::max(slices, 3);
    rlBegin(RL_LINES);
    rlColor4ub(color.r, color.g, color.b, color.a);
    for (int i = 0; i <= rings; ++i) {
        // Each cell draws only its lower and left edge; the neighbouring cells supply the other
        // two, so no edge is drawn twice.
        for (int j = 0; j < slices; ++j) {
            const Vector3 a = spherePoint(centerPos, radius, i, rings, j, slices);
            vertex(a);
            vertex(spherePoint(centerPos, radius, i, rings, j + 1, slices));
            vertex(a);
            vertex(spherePoint(centerPos, radius, i + 1, rings, j, slices));
        }
    }
    rlEnd();
}

void DrawCylinderEx(Vector3 startPos, Vector3 endPos, float startRadius, float endRadius, int sides, Color color)
{
    sides = std::max(sides, 3);
    const Vector3 axis = Vector3Subtract(endPos, startPos);
    // Without a length there is no direction to build the circle around.
    if (Vector3LengthSqr(axis) <= 0.0f) {
        return;
    }
    const Vector3 d = Vector3Normalize(axis);
    // Any unit vector across the axis, then the third so that (b1, b2, d) is right-handed.
    const Vector3 helper = std::fabs(d.y) < 0.9f ? Vector3{0.0f, 1.0f, 0.0f} : Vector3{1.0f, 0.0f, 0.0f};
    const Vector3 b1 = Vector3Normalize(Vector3CrossProduct(helper, d));
    const Vector3 b2 = Vector3CrossProduct(d, b1);
    // One entry more than there are sides: the last repeats the first direction, so k + 1 closes
    // the loop.
    std::vector<Vector3> around(static_cast<std::size_t>(sides) + 1);
    for (int k = 0; k <= sides; ++k) {
        const float angle = 2.0f * PI * static_cast<float>(k) / static_cast<float>(sides);
        around[k] = Vector3Add(Vector3Scale(b1, std::cos(angle)), Vector3Scale(b2, std::sin(angle)));
    }
    rlSetTexture(0);
    rlBegin(RL_TRIANGLES);
    rlColor4ub(color.r, color.g, color.b, color.a);
    for (int k = 0; k < sides; ++k) {
        const Vector3 s0 = Vector3Add(startPos, Vector3Scale(around[k], startRadius));
        const Vector3 s1 = Vector3Add(startPos, Vector3Scale(around[k + 1], startRadius));
        const Vector3 e0 = Vector3Add(endPos, Vector3Scale(around[k], endRadius));
        const Vector3 e1 = Vector3Add(endPos, Vector3Scale(around[k + 1], endRadius));
        vertex(s0);
        vertex(s1);
        vertex(e1);
        vertex(s0);
        vertex(e1);
        vertex(e0);
        // A zero radius makes this end the tip of a cone, which needs no cap. The rim runs
        // backwards here so that the cap faces away from the other end.
        if (startRadius > 0.0f) {
            vertex(startPos);
            vertex(s1);
            vertex(s0);
        }
        if (endRadius > 0.0f) {
            vertex(endPos);
            vertex(e0);
            vertex(e1);
        }
    }
    rlEnd();
}

void DrawBillboard(Camera camera, Texture2D texture, Vector3 position, float scale, Color tint)
{
    if (texture.id == 0 || texture.width <= 0 || texture.height <= 0) {
        return;
    }
    const float height = scale;
    // The width follows the picture's aspect: a 64 x 32 texture at scale 2 is 4 units wide and 2
    // tall.
    const float width = scale * static_cast<float>(texture.width) / static_cast<float>(texture.height);
    // The camera's right and up axes are the first two rows of the view matrix.
    const Matrix view = cameraMatrix(camera);
    const Vector3 right = Vector3Scale({view.m0, view.m4, view.m8}, width / 2.0f);
    const Vector3 up = Vector3Scale({view.m1, view.m5, view.m9}, height / 2.0f);
    const Vector3 bottomLeft = Vector3Subtract(Vector3Subtract(position, right), up);
    const Vector3 bottomRight = Vector3Subtract(Vector3Add(position, right), up);
    const Vector3 topRight = Vector3Add(Vector3Add(position, right), up);
    const Vector3 topLeft = Vector3Add(Vector3Subtract(position, right), up);
    // Image rows run top to bottom, so v = 0 is the picture's top edge.
    rlSetTexture(texture.id);
    rlBegin(RL_QUADS);
    rlColor4ub(tint.r, tint.g, tint.b, tint.a);
    rlTexCoord2f(0.0f, 1.0f);
    vertex(bottomLeft);
    rlTexCoord2f(1.0f, 1.0f);
    vertex(bottomRight);
    rlTexCoord2f(1.0f, 0.0f);
    vertex(topRight);
    rlTexCoord2f(0.0f, 0.0f);
    vertex(topLeft);
    rlEnd();
    rlSetTexture(0);
}
