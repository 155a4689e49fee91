#include "render/models/avatar_model.h"

// Skinning of one avatar slot: each rest vertex follows one joint, or blends two by
// its weight. In driver mode the arm joints blend as dual quaternions, which keeps the
// volume of wrists and elbows turned far on a steering wheel where a linear blend
// would pinch them. Fingers below the knuckle line roll toward the palm on a circular
// arc when the hands hold something.

#include <cmath>
#include <cstddef>

#include "gfx/mesh.h"
#include "render/mesh/mesh_math.h"

namespace korvale {
namespace {

using detail::add;
using detail::cross;
using detail::dot;
using detail::length;
using detail::normalizedOrZero;
using detail::scale;
using detail::sub;

// Knuckle line of the rest hands and their plane's distance from the body's centre.
constexpr float knuckleHeight = 0.776f;
constexpr float handPlaneX = 0.317f;

Vector3 rotateByMatrix(const Matrix& m, Vector3 v)
{
    return {m.m0 * v.x + m.m4 * v.y + m.m8 * v.z, m.m1 * v.x + m.m5 * v.y + m.m9 * v.z,
            m.m2 * v.x + m.m6 * v.y + m.m10 * v.z};
}

struct Quat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

Quat multiply(const Quat& a, const Quat& b)
{
    return {a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
            a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z)};
}

// The rotation part as a unit quaternion, extracting the largest component first.
Quat rotationOf(const Matrix& m)
{
    const float fw = 1.0f + m.m0 + m.m5 + m.m10;
    const float fx = 1.0f + m.m0 - m.m5 - m.m10;
    const float fy = 1.0f - m.m0 + m.m5 - m.m10;
    const float fz = 1.0f - m.m0 - m.m5 + m.m10;
    Quat q;
    if (fw >= fx && fw >= fy && fw >= fz) {
        q.w = std::sqrt(fw) * 0.5f;
        const float f = 0.25f / q.w;
        q.x = (m.m6 - m.m9) * f;
        q.y = (m.m8 - m.m2) * f;
        q.z = (m.m1 - m.m4) * f;
    } else if (fx >= fy && fx >= fz) {
        q.x = std::sqrt(fx) * 0.5f;
        const float f = 0.25f / q.x;
        q.w = (m.m6 - m.m9) * f;
        q.y = (m.m4 + m.m1) * f;
        q.z = (m.m8 + m.m2) * f;
    } else if (fy >= fz) {
        q.y = std::sqrt(fy) * 0.5f;
        const float f = 0.25f / q.y;
        q.w = (m.m8 - m.m2) * f;
        q.x = (m.m4 + m.m1) * f;
        q.z = (m.m9 + m.m6) * f;
    } else {
        q.z = std::sqrt(fz) * 0.5f;
        const float f = 0.25f / q.z;
        q.w = (m.m1 - m.m4) * f;
        q.x = (m.m8 + m.m2) * f;
        q.y = (m.m9 + m.m6) * f;
    }
    return q;
}

struct DualQuat {
    Quat real;
    Quat dual;
};

DualQuat dualOf(const Matrix& m)
{
    DualQuat d;
    d.real = rotationOf(m);
    const Quat t{m.m12, m.m13, m.m14, 0.0f};
    const Quat product = multiply(t, d.real);
    d.dual = {0.5f * product.x, 0.5f * product.y, 0.5f * product.z, 0.5f * product.w};
    return d;
}

Vector3 rotateByQuat(const Quat& q, Vector3 v)
{
    // v + 2 w (q x v) + 2 q x (q x v)
    const Vector3 u{q.x, q.y, q.z};
    const Vector3 t = scale(cross(u, v), 2.0f);
    return add(add(v, scale(t, q.w)), cross(u, t));
}

void blendDual(const Matrix& ma, const Matrix& mb, float w, Vector3& p, Vector3& n)
{
    const DualQuat a = dualOf(ma);
    DualQuat b = dualOf(mb);
    const float sameHemisphere = a.real.x * b.real.x + a.real.y * b.real.y + a.real.z * b.real.z + a.real.w * b.real.w;
    const float sb = sameHemisphere < 0.0f ? -w : w;
    const float sa = 1.0f - w;
    Quat real{sa * a.real.x + sb * b.real.x, sa * a.real.y + sb * b.real.y, sa * a.real.z + sb * b.real.z,
              sa * a.real.w + sb * b.real.w};
    Quat dual{sa * a.dual.x + sb * b.dual.x, sa * a.dual.y + sb * b.dual.y, sa * a.dual.z + sb * b.dual.z,
              sa * a.dual.w + sb * b.dual.w};
    const float len = std::sqrt(real.x * real.x + real.y * real.y + real.z * real.z + real.w * real.w);
    if (len > 0.0f) {
        const float inv = 1.0f / len;
        real = {real.x * inv, real.y * inv, real.z * inv, real.w * inv};
        dual = {dual.x * inv, dual.y * inv, dual.z * inv, dual.w * inv};
    }
    const Quat conjugate{-real.x, -real.y, -real.z, real.w};
    const Quat t = multiply(dual, conjugate);
    p = add(rotateByQuat(real, p), Vector3{2.0f * t.x, 2.0f * t.y, 2.0f * t.z});
    n = rotateByQuat(real, n);
}

}  // namespace

void AvatarMeshSlot::skin(const std::array<Matrix, avatarJointCount>& joints, bool curlHands, bool driverMode)
{
    if (!hasMesh()) {
        return;
    }
    Mesh& mesh = model.meshes[0];
    const std::size_t count = std::min(restVertices.size(), static_cast<std::size_t>(mesh.vertexCount));
    const float curlRate = driverMode ? 22.0f : 30.0f;
    // Each distinct corner is posed once, then copied to every corner sharing it.
    const std::size_t distinct = sourceCorners.size();
    for (std::size_t u = 0; u < distinct; ++u) {
        const std::size_t i = sourceCorners[u];
        const SkinBinding& binding = bindings[i];
        Vector3 p = restVertices[i].position;
        Vector3 n = restVertices[i].normal;
        if (driverMode) {
            p.y -= binding.blend;
        }
        if (curlHands && (binding.jointA == 8 || binding.jointA == 12) && p.y < knuckleHeight) {
            const float s = binding.jointA == 8 ? -1.0f : 1.0f;
            const float phi = curlRate * (knuckleHeight - p.y);
            const float u = p.x - handPlaneX * s;
            const float c = std::cos(phi);
            const float sn = std::sin(phi);
            p.x = handPlaneX * s + u * c - s * (1.0f - c) / curlRate;
            p.y = knuckleHeight - sn / curlRate - s * u * sn;
            const float cs = std::cos(s * phi);
            const float ss = std::sin(s * phi);
            n = {n.x * cs + n.y * ss, -n.x * ss + n.y * cs, n.z};
        }
        const Matrix& ma = joints[static_cast<std::size_t>(binding.jointA)];
        const Vector3 restPoint = p;
        const Vector3 restNormal = n;
        p = detail::transformPoint(ma, restPoint);
        n = rotateByMatrix(ma, restNormal);
        if (binding.jointB != binding.jointA && binding.weight > 0.0f) {
            const Matrix& mb = joints[static_cast<std::size_t>(binding.jointB)];
            const bool arm = (binding.jointA >= 5 && binding.jointA <= 12) || (binding.jointB >= 5 && binding.jointB <= 12);
            if (driverMode && arm) {
                p = restPoint;
                n = restNormal;
                blendDual(ma, mb, binding.weight, p, n);
            } else {
                const Vector3 pb = detail::transformPoint(mb, restPoint);
                const Vector3 nb = rotateByMatrix(mb, restNormal);
                p = add(p, scale(sub(pb, p), binding.weight));
                n = add(n, scale(sub(nb, n), binding.weight));
            }
        }
        posedScratch[2 * u] = p;
        posedScratch[2 * u + 1] = normalizedOrZero(n);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t u = cornerSource[i];
        const Vector3 p = posedScratch[2 * u];
        const Vector3 n = posedScratch[2 * u + 1];
        mesh.vertices[3 * i] = p.x;
        mesh.vertices[3 * i + 1] = p.y;
        mesh.vertices[3 * i + 2] = p.z;
        mesh.normals[3 * i] = n.x;
        mesh.normals[3 * i + 1] = n.y;
        mesh.normals[3 * i + 2] = n.z;
    }

    if (driverMode && count > 2) {
        shoulderFolds = 0;
        handFolds = 0;
        for (std::size_t t = 0; t + 2 < count; t += 3) {
            Vector3 corner[3];
            Vector3 normalSum{0.0f, 0.0f, 0.0f};
            for (std::size_t k = 0; k < 3; ++k) {
                const std::size_t v = t + k;
                corner[k] = {mesh.vertices[3 * v], mesh.vertices[3 * v + 1], mesh.vertices[3 * v + 2]};
                normalSum = add(normalSum, Vector3{mesh.normals[3 * v], mesh.normals[3 * v + 1], mesh.normals[3 * v + 2]});
            }
            const Vector3 face = cross(sub(corner[1], corner[0]), sub(corner[2], corner[0]));
            if (!(dot(normalSum, face) < -0.1f * length(face))) {
                continue;
            }
            bool shoulder = false;
            bool hand = false;
            for (std::size_t k = t; k < t + 3; ++k) {
                const Vector3 rest = restVertices[k].position;
                const float ax = std::fabs(rest.x);
                shoulder = shoulder || (rest.y > 1.25f && rest.y < 1.45f && ax > 0.14f && ax < 0.34f);
                hand = hand || bindings[k].jointA == 8 || bindings[k].jointA == 12;
            }
            shoulderFolds += shoulder ? 1 : 0;
            handFolds += hand ? 1 : 0;
        }
    }

    const int bytes = mesh.vertexCount * 3 * static_cast<int>(sizeof(float));
    UpdateMeshBuffer(mesh, 0, mesh.vertices, bytes, 0);
    UpdateMeshBuffer(mesh, 2, mesh.normals, bytes, 0);
}

}  // namespace korvale
