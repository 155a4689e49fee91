#include "render/models/avatar_model.h"

// Skinning of one avatar slot: each rest vertex follows one joint, or blends two by
// its weight. In driver mode the arm joints blend as dual quaternions, which keeps the
// volume of wrists and elbows turned far on a steering wheel where a linear blend
// would pinch them. Fingers below the knuckle line roll toward the palm on a circular
// arc when the hands hold something.
//
// Speed: the slot's plan (avatar_skin_plan.h) poses each distinct corner once, four
// lanes at a time with the group's matrices broadcast. Every lane runs exactly the
// single-precision operations of the one-vertex formula in the same order (no fused
// multiply-add, divisions and square roots correctly rounded), so the result equals
// the plain per-vertex computation bit for bit. The wrist drop and finger curl depend
// on the rest data and the two flags only; they are redone when the flags change.

#include <immintrin.h>

#include <algorithm>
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
using detail::sub;

// Knuckle line of the rest hands and their plane's distance from the body's centre.
constexpr float knuckleHeight = 0.776f;
constexpr float handPlaneX = 0.317f;

bool isArmJoint(int32_t joint) { return joint >= 5 && joint <= 12; }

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

// Four lanes of one channel each; GCC's vector arithmetic on __m128 is lane-wise
// IEEE single precision.
using F4 = __m128;

F4 all(float v) { return _mm_set1_ps(v); }

// b where mask is set, else a.
F4 select(F4 mask, F4 a, F4 b) { return _mm_or_ps(_mm_and_ps(mask, b), _mm_andnot_ps(mask, a)); }

struct V4 {
    F4 x, y, z;
};

struct Q4 {
    F4 x, y, z, w;
};

V4 cross4(const V4& a, const V4& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The matrix's 3 x 4 part, each element in all four lanes.
struct Matrix4 {
    F4 m0, m1, m2, m4, m5, m6, m8, m9, m10, m12, m13, m14;
    explicit Matrix4(const Matrix& m)
        : m0(all(m.m0)), m1(all(m.m1)), m2(all(m.m2)), m4(all(m.m4)), m5(all(m.m5)), m6(all(m.m6)),
          m8(all(m.m8)), m9(all(m.m9)), m10(all(m.m10)), m12(all(m.m12)), m13(all(m.m13)), m14(all(m.m14))
    {
    }
    V4 point(const V4& p) const
    {
        return {m0 * p.x + m4 * p.y + m8 * p.z + m12, m1 * p.x + m5 * p.y + m9 * p.z + m13,
                m2 * p.x + m6 * p.y + m10 * p.z + m14};
    }
    V4 direction(const V4& n) const
    {
        return {m0 * n.x + m4 * n.y + m8 * n.z, m1 * n.x + m5 * n.y + m9 * n.z, m2 * n.x + m6 * n.y + m10 * n.z};
    }
};

// Divided by its length; a zero vector stays zero.
V4 normalizedOrZero4(const V4& a)
{
    const F4 len = _mm_sqrt_ps(a.x * a.x + a.y * a.y + a.z * a.z);
    const F4 zero = _mm_cmpeq_ps(len, _mm_setzero_ps());
    return {select(zero, a.x / len, a.x), select(zero, a.y / len, a.y), select(zero, a.z / len, a.z)};
}

// v + 2 w (q x v) + 2 q x (q x v)
V4 rotateByQuat4(const Q4& q, const V4& v)
{
    const V4 u{q.x, q.y, q.z};
    const V4 c = cross4(u, v);
    const F4 two = all(2.0f);
    const V4 t{c.x * two, c.y * two, c.z * two};
    const V4 ut = cross4(u, t);
    return {v.x + t.x * q.w + ut.x, v.y + t.y * q.w + ut.y, v.z + t.z * q.w + ut.z};
}

struct Lanes {
    const float* in[6];
    float* out[6];
    const float* weight;

    V4 load(int first, std::size_t l) const
    {
        return {_mm_loadu_ps(in[first] + l), _mm_loadu_ps(in[first + 1] + l), _mm_loadu_ps(in[first + 2] + l)};
    }
    void store(std::size_t l, const V4& p, const V4& n) const
    {
        _mm_storeu_ps(out[0] + l, p.x);
        _mm_storeu_ps(out[1] + l, p.y);
        _mm_storeu_ps(out[2] + l, p.z);
        _mm_storeu_ps(out[3] + l, n.x);
        _mm_storeu_ps(out[4] + l, n.y);
        _mm_storeu_ps(out[5] + l, n.z);
    }
};

void skinRigid(const Lanes& lanes, const AvatarSkinGroup& group, const Matrix& ma)
{
    const Matrix4 a(ma);
    for (std::size_t l = group.begin; l < group.end; l += 4) {
        const V4 p = a.point(lanes.load(0, l));
        const V4 n = a.direction(lanes.load(3, l));
        lanes.store(l, p, normalizedOrZero4(n));
    }
}

void skinLinear(const Lanes& lanes, const AvatarSkinGroup& group, const Matrix& ma, const Matrix& mb)
{
    const Matrix4 a(ma);
    const Matrix4 b(mb);
    for (std::size_t l = group.begin; l < group.end; l += 4) {
        const V4 rest = lanes.load(0, l);
        const V4 restNormal = lanes.load(3, l);
        const F4 w = _mm_loadu_ps(lanes.weight + l);
        const V4 pa = a.point(rest);
        const V4 na = a.direction(restNormal);
        const V4 pb = b.point(rest);
        const V4 nb = b.direction(restNormal);
        const V4 p{pa.x + (pb.x - pa.x) * w, pa.y + (pb.y - pa.y) * w, pa.z + (pb.z - pa.z) * w};
        const V4 n{na.x + (nb.x - na.x) * w, na.y + (nb.y - na.y) * w, na.z + (nb.z - na.z) * w};
        lanes.store(l, p, normalizedOrZero4(n));
    }
}

Q4 all(const Quat& q) { return {all(q.x), all(q.y), all(q.z), all(q.w)}; }

void skinDual(const Lanes& lanes, const AvatarSkinGroup& group, const Matrix& ma, const Matrix& mb)
{
    const DualQuat da = dualOf(ma);
    const DualQuat db = dualOf(mb);
    const bool flip =
        da.real.x * db.real.x + da.real.y * db.real.y + da.real.z * db.real.z + da.real.w * db.real.w < 0.0f;
    const Q4 ar = all(da.real);
    const Q4 ad = all(da.dual);
    const Q4 br = all(db.real);
    const Q4 bd = all(db.dual);
    const F4 one = all(1.0f);
    const F4 two = all(2.0f);
    const F4 zero = _mm_setzero_ps();
    for (std::size_t l = group.begin; l < group.end; l += 4) {
        const F4 w = _mm_loadu_ps(lanes.weight + l);
        const F4 sb = flip ? -w : w;
        const F4 sa = one - w;
        Q4 real{sa * ar.x + sb * br.x, sa * ar.y + sb * br.y, sa * ar.z + sb * br.z, sa * ar.w + sb * br.w};
        Q4 dual{sa * ad.x + sb * bd.x, sa * ad.y + sb * bd.y, sa * ad.z + sb * bd.z, sa * ad.w + sb * bd.w};
        const F4 len = _mm_sqrt_ps(real.x * real.x + real.y * real.y + real.z * real.z + real.w * real.w);
        const F4 positive = _mm_cmpgt_ps(len, zero);
        const F4 inv = one / len;
        real = {select(positive, real.x, real.x * inv), select(positive, real.y, real.y * inv),
                select(positive, real.z, real.z * inv), select(positive, real.w, real.w * inv)};
        dual = {select(positive, dual.x, dual.x * inv), select(positive, dual.y, dual.y * inv),
                select(positive, dual.z, dual.z * inv), select(positive, dual.w, dual.w * inv)};
        // dual x conjugate(real): only its vector part moves the point.
        const Q4 c{-real.x, -real.y, -real.z, real.w};
        const V4 t{dual.w * c.x + c.w * dual.x + (dual.y * c.z - dual.z * c.y),
                   dual.w * c.y + c.w * dual.y + (dual.z * c.x - dual.x * c.z),
                   dual.w * c.z + c.w * dual.z + (dual.x * c.y - dual.y * c.x)};
        const V4 turned = rotateByQuat4(real, lanes.load(0, l));
        const V4 p{turned.x + two * t.x, turned.y + two * t.y, turned.z + two * t.z};
        const V4 n = rotateByQuat4(real, lanes.load(3, l));
        lanes.store(l, p, normalizedOrZero4(n));
    }
}

// The rest lanes with the wrists dropped by their blend value (driver mode) and the
// fingers below the knuckles curled (curl hands) into the input channels.
void prepareInputs(AvatarSkinPlan& plan, bool curlHands, bool driverMode)
{
    const float curlRate = driverMode ? 22.0f : 30.0f;
    for (int c = 0; c < 6; ++c) {
        const float* rest = plan.channel(static_cast<SkinChannel>(static_cast<int>(SkinChannel::RestX) + c));
        float* input = plan.channel(static_cast<SkinChannel>(static_cast<int>(SkinChannel::InputX) + c));
        std::copy(rest, rest + plan.laneCount, input);
    }
    float* px = plan.channel(SkinChannel::InputX);
    float* py = plan.channel(SkinChannel::InputY);
    float* nx = plan.channel(SkinChannel::InputNormalX);
    float* ny = plan.channel(SkinChannel::InputNormalY);
    const float* blend = plan.channel(SkinChannel::Blend);
    for (const AvatarSkinGroup& group : plan.groups) {
        const bool hand = group.jointA == 8 || group.jointA == 12;
        const float s = group.jointA == 8 ? -1.0f : 1.0f;
        for (std::size_t l = group.begin; l < group.end; ++l) {
            if (driverMode) {
                py[l] -= blend[l];
            }
            if (!curlHands || !hand || !(py[l] < knuckleHeight)) {
                continue;
            }
            const float phi = curlRate * (knuckleHeight - py[l]);
            const float u = px[l] - handPlaneX * s;
            const float c = std::cos(phi);
            const float sn = std::sin(phi);
            px[l] = handPlaneX * s + u * c - s * (1.0f - c) / curlRate;
            py[l] = knuckleHeight - sn / curlRate - s * u * sn;
            const float cs = std::cos(s * phi);
            const float ss = std::sin(s * phi);
            const float x = nx[l];
            const float y = ny[l];
            nx[l] = x * cs + y * ss;
            ny[l] = -x * ss + y * cs;
        }
    }
    plan.inputMode = (curlHands ? 1 : 0) | (driverMode ? 2 : 0);
}

}  // namespace

void AvatarMeshSlot::skin(const std::array<Matrix, avatarJointCount>& joints, bool curlHands, bool driverMode)
{
    if (!hasMesh()) {
        return;
    }
    Mesh& mesh = model.meshes[0];
    const std::size_t count = std::min(restVertices.size(), static_cast<std::size_t>(mesh.vertexCount));
    if (plan.inputMode != ((curlHands ? 1 : 0) | (driverMode ? 2 : 0))) {
        prepareInputs(plan, curlHands, driverMode);
    }

    Lanes lanes;
    for (int c = 0; c < 6; ++c) {
        lanes.in[c] = plan.channel(static_cast<SkinChannel>(static_cast<int>(SkinChannel::InputX) + c));
        lanes.out[c] = plan.channel(static_cast<SkinChannel>(static_cast<int>(SkinChannel::PosedX) + c));
    }
    lanes.weight = plan.channel(SkinChannel::Weight);
    for (const AvatarSkinGroup& group : plan.groups) {
        const Matrix& ma = joints[static_cast<std::size_t>(group.jointA)];
        const Matrix& mb = joints[static_cast<std::size_t>(group.jointB)];
        if (group.jointB == group.jointA) {
            skinRigid(lanes, group, ma);
        } else if (driverMode && (isArmJoint(group.jointA) || isArmJoint(group.jointB))) {
            skinDual(lanes, group, ma, mb);
        } else {
            skinLinear(lanes, group, ma, mb);
        }
    }

    float* positions = mesh.vertices;
    float* normals = mesh.normals;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t l = plan.vertexLane[i];
        positions[3 * i] = lanes.out[0][l];
        positions[3 * i + 1] = lanes.out[1][l];
        positions[3 * i + 2] = lanes.out[2][l];
        normals[3 * i] = lanes.out[3][l];
        normals[3 * i + 1] = lanes.out[4][l];
        normals[3 * i + 2] = lanes.out[5][l];
    }

    if (driverMode && count > 2) {
        shoulderFolds = 0;
        handFolds = 0;
        // Only triangles with a shoulder or hand corner can count.
        for (std::size_t f = 0; f < plan.foldTriangles.size(); ++f) {
            const std::size_t t = 3 * static_cast<std::size_t>(plan.foldTriangles[f]);
            if (t + 2 >= count) {
                break;
            }
            Vector3 corner[3];
            Vector3 normalSum{0.0f, 0.0f, 0.0f};
            for (std::size_t k = 0; k < 3; ++k) {
                const std::size_t v = t + k;
                corner[k] = {positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]};
                normalSum = add(normalSum, Vector3{normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]});
            }
            const Vector3 face = cross(sub(corner[1], corner[0]), sub(corner[2], corner[0]));
            if (!(dot(normalSum, face) < -0.1f * length(face))) {
                continue;
            }
            shoulderFolds += (plan.foldKinds[f] & 1) != 0 ? 1 : 0;
            handFolds += (plan.foldKinds[f] & 2) != 0 ? 1 : 0;
        }
    }

    const int bytes = mesh.vertexCount * 3 * static_cast<int>(sizeof(float));
    UpdateMeshBuffer(mesh, 0, mesh.vertices, bytes, 0);
    UpdateMeshBuffer(mesh, 2, mesh.normals, bytes, 0);
}

}  // namespace korvale
