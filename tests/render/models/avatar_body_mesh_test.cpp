/*
 * Builds the avatar's body and head meshes for chosen outfits and checks where each garment begins
 * and ends, how vertices are bound to joints and which way the triangles face. Garments are told
 * apart by vertex colour: a test builds an outfit, gathers the heights of one colour within a
 * region, and compares them with the ring heights where cloth should stop. Triangle counts show
 * that dressing the full figure recolours its surface without adding triangles. Further tests
 * cover the modes that build just a torso or legs garment.
 */
#include "render/models/avatar_body_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "render/mesh/mesh_math.h"
#include "render/models/skinned_mesh_builder.h"
#include "tests/render/mesh/mesh_checks.h"

namespace korvale {
namespace {

using Clothing = std::array<int32_t, clothingSlotCount>;

struct Body {
    SkinnedMeshBuilder body;
    SkinnedMeshBuilder head;
};

Body build(const Clothing& clothing, bool torsoOnly = false, bool legsOnly = false)
{
    Body out;
    // The body builder comes before the head builder; both have the same type, so swapping them
    // would still compile.
    buildAvatarBodyMesh(out.body, out.head, clothing, torsoOnly, legsOnly);
    return out;
}

// Fills the slots in the order torso, legs, feet, hands at indices 1 to 4. The first and last
// slots stay 0, and 0 in a slot means nothing is worn there.
Clothing wearing(int32_t torso, int32_t legs, int32_t feet = 0, int32_t hands = 0)
{
    return {0, torso, legs, feet, hands, 0};
}

// Tests find a surface by exact comparison with these packed values, so a changed garment colour
// has to be changed here too, or its span comes back empty.
constexpr uint32_t skin = packColor(184, 139, 109);
constexpr uint32_t undershirt = packColor(199, 196, 171);
constexpr uint32_t underpants = packColor(106, 123, 129);
constexpr uint32_t shirt = packColor(135, 151, 144);
constexpr uint32_t jacket = packColor(118, 106, 78);
constexpr uint32_t shorts = packColor(153, 133, 91);
constexpr uint32_t trousers = packColor(90, 106, 100);
constexpr uint32_t fingerless = packColor(68, 65, 53);
constexpr uint32_t bootUpper = packColor(90, 68, 45);
constexpr uint32_t bootSole = packColor(36, 34, 28);

// The lowest and highest height of the vertices of a colour that pass a filter.
struct Span {
    // The start values lie outside the figure's heights, so the first match replaces both. With no
    // match low stays 1e9 and high -1e9; a bound on one side can then hold for an empty span, and
    // count tells the cases apart.
    float low = 1e9f, high = -1e9f;
    int count = 0;
};
Span spanOf(const MeshBuilder& mesh, uint32_t color, const std::function<bool(Vector3)>& keep = [](Vector3) { return true; })
{
    Span span;
    for (const MeshVertex& v : mesh.vertices) {
        if (v.color == color && keep(v.position)) {
            span.low = std::min(span.low, v.position.y);
            span.high = std::max(span.high, v.position.y);
            ++span.count;
        }
    }
    return span;
}

// Arms hang beyond 0.2 to either side of the middle, so x alone separates sleeves from the trunk.
bool isArm(Vector3 p) { return std::fabs(p.x) > 0.2f; }
// The upper limit is strict: the ring at exactly 0.946, where trunk and hips meet, does not count
// as leg.
bool isLeg(Vector3 p) { return std::fabs(p.x) < 0.2f && p.y < 0.946f; }

TEST(AvatarBodyMesh, UndressedBodyWearsUndershirtAndUnderpants)
{
    const Body body = build(Clothing{});
    EXPECT_EQ(testing::triangleCount(body.body.mesh), 2310u);
    EXPECT_EQ(testing::triangleCount(body.head.mesh), 64u);
    EXPECT_EQ(body.body.bindings.size(), body.body.mesh.vertices.size());
    EXPECT_EQ(body.head.bindings.size(), body.head.mesh.vertices.size());
    for (const MeshVertex& v : body.head.mesh.vertices) {
        EXPECT_EQ(v.color, skin);
        EXPECT_EQ(v.materialKind, 14.0f);
    }
    for (const MeshVertex& v : body.body.mesh.vertices) {
        const bool known = v.color == skin || v.color == undershirt || v.color == underpants;
        ASSERT_TRUE(known) << v.color;
        // The material kind must follow the colour: 14 for skin, 15 for cloth.
        EXPECT_EQ(v.materialKind, v.color == skin ? 14.0f : 15.0f);
    }
    // Underpants from the hips down to 0.71; the undershirt never reaches the arms or
    // the neck, and covers the trunk in front only up to the scooped neckline.
    const Span pants = spanOf(body.body.mesh, underpants);
    EXPECT_FLOAT_EQ(pants.low, 0.71f);
    EXPECT_FLOAT_EQ(pants.high, 0.946f);
    const Span shirtArms = spanOf(body.body.mesh, undershirt, isArm);
    EXPECT_EQ(shirtArms.count, 0);
    const Span straps = spanOf(body.body.mesh, undershirt);
    // The undershirt starts on the same ring at 0.946 where the underpants end. Both colours
    // report that height because each band has its own vertices on a shared ring.
    EXPECT_FLOAT_EQ(straps.low, 0.946f);
    EXPECT_LE(straps.high, 1.43f);
    // Bare leg begins exactly where the underpants stop, so neither a gap nor an overlap lies
    // between them.
    EXPECT_EQ(spanOf(body.body.mesh, skin, isLeg).high, 0.71f);
}

TEST(AvatarBodyMesh, GarmentsEndWhereTheyShould)
{
    struct Case {
        const char* name;
        Clothing clothing;
        uint32_t color;
        std::function<bool(Vector3)> region;
        float low;
    };
    // The region matters for tops: a shirt also covers the trunk down to 0.946, so without isArm
    // its low would be 0.946 instead of the sleeve's end at 1.175.
    const Case cases[] = {
        {"shirt sleeves", wearing(31, 0), shirt, isArm, 1.175f},
        {"jacket sleeves", wearing(32, 0), jacket, isArm, 0.835f},
        {"shorts", wearing(0, 33), shorts, isLeg, 0.535f},
        {"trousers", wearing(0, 34), trousers, isLeg, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Body body = build(c.clothing);
        EXPECT_EQ(testing::triangleCount(body.body.mesh), 2310u);
        const Span span = spanOf(body.body.mesh, c.color, c.region);
        // Stops before the height check when the colour is absent, since low would then be just
        // the start value 1e9.
        ASSERT_GT(span.count, 0);
        EXPECT_FLOAT_EQ(span.low, c.low);
    }
    // The jacket's raised collar: cloth above 1.445 beside the neck.
    EXPECT_GT(spanOf(build(wearing(32, 0)).body.mesh, jacket).high, 1.445f);
    EXPECT_LE(spanOf(build(wearing(31, 0)).body.mesh, shirt).high, 1.465f);
}

TEST(AvatarBodyMesh, FingerlessGlovesLeaveTheFingersBare)
{
    const Body body = build(wearing(0, 0, 0, 37));
    int gloved = 0, bare = 0;
    const auto& v = body.body.mesh.vertices;
    // Vertices come unindexed, three to a triangle. Writing t + 2 < size also keeps an empty mesh
    // from wrapping the unsigned subtraction that size - 2 would need.
    for (std::size_t t = 0; t + 2 < v.size(); t += 3) {
        const float low = std::min({v[t].position.y, v[t + 1].position.y, v[t + 2].position.y});
        const float high = std::max({v[t].position.y, v[t + 1].position.y, v[t + 2].position.y});
        // A hand triangle starts at least 0.29 from the middle and has no corner above the wrist
        // at 0.835.
        if (std::fabs(v[t].position.x) < 0.29f || high > 0.835f) {
            continue;  // not a hand triangle
        }
        if (v[t].color == fingerless) {
            ++gloved;
            // The glove ends at 0.755. A gloved triangle must reach that height or higher, a bare
            // one must dip below it; one spanning 0.75 to 0.76 would satisfy either rule, so its
            // colour decides.
            EXPECT_GE(high, 0.755f);
            EXPECT_EQ(v[t].materialKind, 15.0f);
        } else {
            ++bare;
            EXPECT_EQ(v[t].color, skin);
            EXPECT_LT(low, 0.755f);
        }
    }
    EXPECT_GT(gloved, 0);
    EXPECT_GT(bare, 0);
}

TEST(AvatarBodyMesh, BootsChangeNothingAboveTheirTops)
{
    const Body barefoot = build(wearing(0, 34));
    const Body booted = build(wearing(0, 34, 36));
    // The loop below pairs vertices by index, which is valid just when both meshes have the same
    // size.
    ASSERT_EQ(barefoot.body.mesh.vertices.size(), booted.body.mesh.vertices.size());
    // Bands take the colour of their lower ring, so a changed triangle reaches down to
    // a boot ring at 0.18 or below; smooth normals just above bend along, nothing else.
    int changed = 0;
    const auto& a = barefoot.body.mesh.vertices;
    const auto& b = booted.body.mesh.vertices;
    for (std::size_t t = 0; t + 2 < b.size(); t += 3) {
        bool same = true;
        float low = 1e9f;
        for (std::size_t k = t; k < t + 3; ++k) {
            // Position, colour and material are compared but normals are left out, as they may
            // bend just above the boots.
            same = same && a[k].position.x == b[k].position.x && a[k].position.y == b[k].position.y
                   && a[k].position.z == b[k].position.z && a[k].color == b[k].color
                   && a[k].materialKind == b[k].materialKind;
            low = std::min(low, b[k].position.y);
        }
        if (!same) {
            ++changed;
            EXPECT_LE(low, 0.18f) << t;
        }
    }
    EXPECT_GT(changed, 0);
    // Boot upper bands down to the ring at 0.065, sole bands (and the cap) below it.
    EXPECT_FLOAT_EQ(spanOf(booted.body.mesh, bootUpper).low, 0.065f);
    // The upper's colour reaches 0.25 although its highest boot ring is at 0.18: the band from
    // 0.18 to 0.25 takes its colour from the lower ring.
    EXPECT_FLOAT_EQ(spanOf(booted.body.mesh, bootUpper).high, 0.25f);
    const Span sole = spanOf(booted.body.mesh, bootSole);
    EXPECT_FLOAT_EQ(sole.high, 0.065f);
    EXPECT_NEAR(sole.low, 0.014f, 1e-6f);
    for (const MeshVertex& v : booted.body.mesh.vertices) {
        if (v.color == bootSole) {
            EXPECT_EQ(v.materialKind, 4.0f);
        }
    }
}

TEST(AvatarBodyMesh, GarmentOnlyModes)
{
    {
        SCOPED_TRACE("torso only, shirt");
        // Trousers, boots and gloves are passed as well, yet must add nothing: the count is 256 +
        // 2 * (28 + 96) = 504 triangles.
        const Body body = build(wearing(31, 34, 36, 38), true, false);
        // Torso faces and two arms of a shoulder band and three ring bands each.
        EXPECT_EQ(testing::triangleCount(body.body.mesh), 256u + 2u * (28u + 3u * 32u));
        const Span all = spanOf(body.body.mesh, shirt);
        EXPECT_FLOAT_EQ(spanOf(body.body.mesh, shirt, isArm).low, 1.175f);
        EXPECT_FLOAT_EQ(all.low, 0.946f);
        for (const MeshVertex& v : body.body.mesh.vertices) {
            EXPECT_GE(v.position.y, 0.946f - 1e-6f);  // no hands, hips or legs
        }
    }
    {
        SCOPED_TRACE("legs only, trousers");
        const Body body = build(wearing(0, 34, 0, 0), false, true);
        EXPECT_TRUE(body.head.mesh.vertices.empty());
        // Arms and hands in skin, hips, legs down to ring 12, crotch; no torso faces or soles.
        EXPECT_EQ(testing::triangleCount(body.body.mesh), 2u * 348u + 2u * 110u + 32u + 2u * (16u + 13u * 32u) + 18u);
        EXPECT_FLOAT_EQ(spanOf(body.body.mesh, trousers).low, 0.1f);
        // No skin may show in the leg region, since this mode leaves out what the trousers do not
        // cover there.
        EXPECT_EQ(spanOf(body.body.mesh, skin, isLeg).count, 0);
    }
}

TEST(AvatarBodyMesh, BindingsStayInRange)
{
    for (const Clothing& clothing : {Clothing{}, wearing(32, 34, 36, 38), wearing(31, 33, 35, 37)}) {
        const Body body = build(clothing);
        int shoulder = 0;
        for (std::size_t i = 0; i < body.body.bindings.size(); ++i) {
            const SkinBinding& b = body.body.bindings[i];
            // The asserts keep weights within 0 to 1 and joints within 0 to 18, the indices of a
            // 19-joint skeleton.
            ASSERT_GE(b.weight, 0.0f);
            ASSERT_LE(b.weight, 1.0f);
            ASSERT_GE(b.jointA, 0);
            ASSERT_LT(b.jointA, 19);
            ASSERT_GE(b.jointB, 0);
            ASSERT_LT(b.jointB, 19);
            // Shoulder vertices blend joint 2 with the first joint of an arm, 5 on the negative x
            // side and 9 on the other. The weight limits keep both joints taking part.
            if (b.jointA == 2 && (b.jointB == 5 || b.jointB == 9)) {
                ++shoulder;
                EXPECT_GE(b.weight, 0.1f);
                EXPECT_LE(b.weight, 0.6f);
                // Compares two truth values, so joint 5 on the wrong side fails just as joint 9
                // does.
                EXPECT_EQ(b.jointB == 5, body.body.mesh.vertices[i].position.x < 0.0f);
            }
            // The wrist points carry the driver's blend.
            if (b.blend != 0.0f) {
                EXPECT_EQ(b.blend, 0.01f);
                EXPECT_FLOAT_EQ(body.body.mesh.vertices[i].position.y, 0.835f);
            }
        }
        EXPECT_GT(shoulder, 0);
    }
}

// Every triangle of a region faces away from the region's axis.
TEST(AvatarBodyMesh, NormalsAreUnitAndFaceOutward)
{
    for (const Clothing& clothing : {Clothing{}, wearing(32, 34, 36, 38)}) {
        const Body body = build(clothing);
        for (const MeshBuilder* mesh : {&body.body.mesh, &body.head.mesh}) {
            for (const MeshVertex& v : mesh->vertices) {
                ASSERT_NEAR(detail::length(v.normal), 1.0f, 1e-5f);
            }
        }
        EXPECT_EQ(testing::normalFaults(body.head.mesh), "");
        struct Region {
            const char* name;
            std::function<bool(Vector3)> contains;
            // Gives the axis point at the triangle's own height, so the outward vector is
            // horizontal. For a thigh centre at (-0.12, 0.4, 0) the axis point is (-0.095, 0.4, 0)
            // and outward is (-0.025, 0, 0).
            std::function<Vector3(Vector3)> axis;
        };
        const Region regions[] = {
            {"trunk", [](Vector3 c) { return c.y > 0.96f && c.y < 1.2f && std::fabs(c.x) < 0.2f; },
             [](Vector3 c) { return Vector3{0.0f, c.y, 0.0f}; }},
            {"thighs", [](Vector3 c) { return c.y > 0.2f && c.y < 0.65f; },
             [](Vector3 c) { return Vector3{c.x < 0.0f ? -0.095f : 0.095f, c.y, 0.0f}; }},
            {"forearms", [](Vector3 c) { return c.y > 0.9f && c.y < 1.1f && std::fabs(c.x) > 0.24f; },
             [](Vector3 c) { return Vector3{c.x < 0.0f ? -0.29f : 0.29f, c.y, 0.0f}; }},
            {"neck", [](Vector3 c) { return c.y > 1.47f; }, [](Vector3 c) { return Vector3{0.0f, c.y, 0.0f}; }},
        };
        for (const Region& region : regions) {
            SCOPED_TRACE(region.name);
            // The neck belongs to the head mesh. The choice goes by the region's name, so renaming
            // that row would send its search to the body mesh.
            const MeshBuilder& mesh = std::string(region.name) == "neck" ? body.head.mesh : body.body.mesh;
            int checked = 0;
            for (std::size_t t = 0; t + 2 < mesh.vertices.size(); t += 3) {
                const Vector3 a = mesh.vertices[t].position, b = mesh.vertices[t + 1].position,
                              c = mesh.vertices[t + 2].position;
                const Vector3 centre = detail::scale(detail::add(detail::add(a, b), c), 1.0f / 3.0f);
                if (!region.contains(centre)) {
                    continue;
                }
                ++checked;
                const Vector3 out = detail::sub(centre, region.axis(centre));
                // The cross product of two edges gives the facing that follows from corner order,
                // independent of the stored normals. A positive dot product means it points away
                // from the axis.
                EXPECT_GT(detail::dot(detail::cross(detail::sub(b, a), detail::sub(c, a)), out), 0.0f) << t;
            }
            // Guards against a region whose limits match few or no triangles, where the loop would
            // pass without testing much.
            EXPECT_GT(checked, 20);
        }
    }
}

}  // namespace
}  // namespace korvale
