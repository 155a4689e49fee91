/*
 * Pins the seven verdicts on a coyote rig and the distance rule for a coyote that has travelled.
 * Each table row starts from a report that satisfies all seven checks, moves one figure to or
 * across a limit and compares the whole verdict array. A row therefore shows both that its own
 * check reacts and that the other six stay true. The travel test works on bare coordinates.
 */
#include "selftest/actors/coyote_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "render/renderer/rig_geometry_check.h"

namespace korvale {
namespace {

// Builds the report that passes every check. Fields not set here keep their defaults, which must
// also pass. Several figures sit on the lowest passing value, so one step down is enough to fail:
// bones 13 to 12, cream and saddle 21 to 20, tan 51 to 50, pose samples 128 to 127.
RigGeometryReport soundRig()
{
    RigGeometryReport rig;
    rig.detailedTriangles = 2000;
    rig.preservedTriangles = 900;
    rig.bones = 13;
    rig.flatFaces = 2000;
    rig.cream = 21;
    rig.tan = 51;
    rig.saddle = 21;
    rig.shellComponents = 1;
    rig.poseSamples = 128;
    return rig;
}

// Each case changes one figure of a sound rig; only the named check may change verdict.
TEST(CoyoteRigVerdicts, EachCheckFailsAtItsOwnBoundOnly)
{
    struct Case {
        const char* name;
        std::function<void(RigGeometryReport&)> change;
        int failing;  // index of the check that fails; -1 = all pass
    };
    // The triangle rows move flatFaces together with detailedTriangles, so the two stay equal and
    // only the triangle limits are tested. Both limits are exclusive: 800 and 8000 fail, 801 and
    // 7999 pass.
    const Case cases[] = {
        {"sound rig", [](RigGeometryReport&) {}, -1},
        {"800 triangles", [](RigGeometryReport& r) { r.detailedTriangles = r.flatFaces = 800; }, 0},
        {"801 triangles", [](RigGeometryReport& r) { r.detailedTriangles = r.flatFaces = 801; }, -1},
        {"7999 triangles", [](RigGeometryReport& r) { r.detailedTriangles = r.flatFaces = 7999; }, -1},
        {"8000 triangles", [](RigGeometryReport& r) { r.detailedTriangles = r.flatFaces = 8000; }, 0},
        {"12 bones", [](RigGeometryReport& r) { r.bones = 12; }, 1},
        {"a normal off unit length", [](RigGeometryReport& r) { r.normalsUnit = false; }, 1},
        {"non-finite geometry", [](RigGeometryReport& r) { r.geometryFinite = false; }, 1},
        {"one face not flat", [](RigGeometryReport& r) { r.flatFaces = 1999; }, 2},
        {"one degenerate face", [](RigGeometryReport& r) { r.degenerate = 1; }, 2},
        {"cream 20", [](RigGeometryReport& r) { r.cream = 20; }, 3},
        {"tan 50", [](RigGeometryReport& r) { r.tan = 50; }, 3},
        {"saddle 20", [](RigGeometryReport& r) { r.saddle = 20; }, 3},
        {"two shell pieces", [](RigGeometryReport& r) { r.shellComponents = 2; }, 4},
        {"a boundary edge", [](RigGeometryReport& r) { r.boundaryEdges = 1; }, 4},
        {"a non-manifold edge", [](RigGeometryReport& r) { r.nonmanifoldEdges = 1; }, 4},
        {"a winding error", [](RigGeometryReport& r) { r.windingErrors = 1; }, 4},
        {"127 pose samples", [](RigGeometryReport& r) { r.poseSamples = 127; }, 5},
        {"a non-finite posed face", [](RigGeometryReport& r) { r.posedFacesFinite = false; }, 5},
        {"a degenerate posed face", [](RigGeometryReport& r) { r.posedFacesNotDegenerate = false; }, 5},
        {"weld gap exactly 1e-6", [](RigGeometryReport& r) { r.maximumWeldGap = 0.000001f; }, 6},
        {"weld gap just under 1e-6", [](RigGeometryReport& r) { r.maximumWeldGap = 0.00000099f; }, -1},
        {"UV gap exactly 1e-6", [](RigGeometryReport& r) { r.maximumUvGap = 0.000001f; }, 6},
        {"colour gap 1", [](RigGeometryReport& r) { r.maximumColorGap = 1.0f; }, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each row keeps one row's change from leaking into the next.
        RigGeometryReport rig = soundRig();
        c.change(rig);
        const std::array<bool, 7> verdicts = coyoteRigVerdicts(rig);
        // The index counts from 0 like Case::failing, while the message counts from 1. With
        // failing at -1 no index matches, so all seven verdicts must be true.
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(verdicts[static_cast<std::size_t>(i)], i != c.failing) << "check " << i + 1;
        }
    }
}

// The expected results fit a straight-line distance from 4000, 4000 that must exceed 0.5. A shift
// of 0.5 on one axis fails and 0.51 passes. A shift of 0.25 on both gives about 0.354 and fails,
// while 0.36 on both gives about 0.509 and passes although neither axis reaches 0.5 alone.
TEST(CoyoteTravelled, NeedsMoreThanHalfAMetreFromTheSite)
{
    EXPECT_FALSE(coyoteTravelled(4000.0, 4000.0));
    EXPECT_FALSE(coyoteTravelled(4000.0, 3999.5));
    EXPECT_FALSE(coyoteTravelled(4000.25, 4000.25));
    EXPECT_TRUE(coyoteTravelled(4000.0, 3999.49));
    EXPECT_TRUE(coyoteTravelled(4000.36, 4000.36));
}

}  // namespace
}  // namespace korvale
