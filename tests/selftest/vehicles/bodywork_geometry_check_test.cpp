/*
 * Tests the bodywork geometry check from its parts up to the whole run. The first tests need no
 * window: they pin the variants and wear levels of the stage finishes, then feed hand-made
 * geometry reports to the stage verdict and the text lines. The later ones take a playing App and
 * ask its renderer for real geometry on both sides of the perforation limit, then run the entire
 * check with a hook that spoils the window size. Expected failures are matched by their exact
 * text, so rewording a check's message means changing it here too.
 */
#include "selftest/vehicles/bodywork_geometry_check.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "render/renderer/geometry_probes.h"
#include "render/renderer/model_caches.h"
#include "selftest/support/fixture_report.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;
using selftesttest::TestReport;

// Only identity and corrosion vary; paint wear stays at 0.8. Differences between two of these
// finishes therefore come from the arguments alone.
Finish worn(uint32_t identity, float corrosion)
{
    Finish finish;
    finish.weatherSeed = identity;
    finish.wearA = 0.8f;
    finish.wearB = corrosion;
    return finish;
}

// The stages and the sweep rest on these: corroded-A and -B on different variants, and
// both the 24 revisited identities and all 64 swept ones reaching every variant.
TEST(BodyworkIdentityVariant, StagesDifferAndTheSweepCoversEveryVariant)
{
    const std::vector<BodyworkStage>& stages = bodyworkStages();
    ASSERT_EQ(stages.size(), 4u);
    EXPECT_EQ(finishVariant(stages[2].finish), 7);
    EXPECT_EQ(finishVariant(stages[3].finish), 5);
    for (const uint32_t last : {24u, 64u}) {
        SCOPED_TRACE(last);
        std::set<int32_t> variants;
        for (uint32_t identity = 1; identity <= last; ++identity) {
            // The set keeps distinct variants, so a size of 8 means that all eight turned up among
            // the identities tried, however often each repeats.
            variants.insert(finishVariant(worn(identity, 0.9f)));
        }
        EXPECT_EQ(variants.size(), 8u);
    }
    // Three wear levels are told apart: both uncorroded stages give 0, a corrosion of 0.6 gives 1
    // and corroded-A gives 2.
    EXPECT_EQ(finishWearLevel(stages[0].finish), 0);
    EXPECT_EQ(finishWearLevel(stages[1].finish), 0);
    EXPECT_EQ(finishWearLevel(worn(555, 0.6f)), 1);
    EXPECT_EQ(finishWearLevel(stages[2].finish), 2);
}

// A report that passes as stage 3: triangle counts fall with distance, the mounts survive and 12
// rays find holes in the hood. The finite and unit-normal flags keep their defaults, which the
// passing cases need to be true.
GeometryReport soundStage()
{
    GeometryReport geometry;
    geometry.completeJeepTriangles = 60000;
    geometry.mediumTriangles = 20000;
    geometry.farTriangles = 6000;
    geometry.mountsSurvive = true;
    geometry.hoodDamageSamples = 12;
    geometry.geometryHash = 77;
    return geometry;
}

TEST(ReportBodyworkStage, JudgesEachStageByItsCorrosion)
{
    struct Case {
        const char* name;
        int stage;
        void (*change)(GeometryReport&);
        int checks;
        const char* failed;  // null: none
    };
    // Each row breaks at most one rule. Stages 1 and 2 must have no holes, stages 3 and 4 must
    // have some, which is why the stage 2 row also clears the hood samples: otherwise it would
    // fail twice. The triangle limit includes 70,000 itself, and a far model must be strictly
    // cheaper than the medium one.
    const Case cases[] = {
        {"corroded stage with holes", 3, [](GeometryReport&) {}, 5, nullptr},
        {"preserved without holes", 1, [](GeometryReport& g) { g.hoodDamageSamples = 0; }, 5, nullptr},
        {"preserved with holes", 1, [](GeometryReport&) {}, 5,
         "FAIL: Actual open holes only after corrosion reaches perforation stage / x\n"},
        {"corroded without holes", 3, [](GeometryReport& g) { g.hoodDamageSamples = 0; }, 5,
         "FAIL: Actual open holes only after corrosion reaches perforation stage / x\n"},
        {"70,000 triangles", 3, [](GeometryReport& g) { g.completeJeepTriangles = 70000; }, 5, nullptr},
        {"70,001 triangles", 3, [](GeometryReport& g) { g.completeJeepTriangles = 70001; }, 5,
         "FAIL: Complete weathered jeep remains within 70,000 triangles / x\n"},
        {"far as dear as medium", 2,
         [](GeometryReport& g) {
             g.hoodDamageSamples = 0;
             g.farTriangles = g.mediumTriangles;
         },
         5, "FAIL: Shared distance models reduce geometry / x\n"},
        {"lost mounts", 3, [](GeometryReport& g) { g.mountsSurvive = false; }, 5,
         "FAIL: Hood mounting socket contacts surviving metal / x\n"},
        {"non-unit normals", 3, [](GeometryReport& g) { g.unitNormals = false; }, 5,
         "FAIL: Finite geometry and unit normals / x\n"},
        {"fourth stage of another identity", 4, [](GeometryReport&) {}, 6, nullptr},
        {"fourth stage on stage 3's geometry", 4, [](GeometryReport& g) { g.geometryHash = 5; }, 6,
         "FAIL: Same corrosion amount, different item identities create different missing metal\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryReport geometry = soundStage();
        c.change(geometry);
        TestReport out;
        // The last argument, 5, is the geometry hash of stage 3. It matters to stage 4 only, which
        // gets a sixth check: hash 77 differs from 5 and passes, while a hash of 5 means both
        // identities produced the same metal.
        reportBodyworkStage(out.report, c.stage, "x", geometry, 5);
        EXPECT_EQ(out.report.checks, c.checks);
        EXPECT_EQ(out.report.failures, c.failed == nullptr ? 0 : 1) << out.text.str();
        if (c.failed != nullptr) {
            EXPECT_NE(out.text.str().find(c.failed), std::string::npos) << out.text.str();
        }
    }
}

TEST(BodyworkLines, StageAndTimingLinesReadExactly)
{
    GeometryReport geometry = soundStage();
    // The largest unsigned 64-bit value shows that the hash is printed in full and without a sign.
    geometry.geometryHash = 18446744073709551615ull;
    EXPECT_EQ(bodyworkStageLine("corroded-A", geometry),
              "corroded-A: near=60000, medium=20000, far=6000, open-hood rays=12, hash=18446744073709551615\n");
    std::vector<double> samples;
    for (int i = 1; i <= 60; ++i) {
        samples.push_back(i);
    }
    // With samples 1 to 60 the two middle ones are 30 and 31, and the line shows 31. The p95 of 58
    // is the sorted sample at zero-based position 57, which is 0.95 times 60.
    EXPECT_EQ(bodyworkTimingLine(samples), "Damaged jeep 1440x900 full-frame wall: median=31 ms, p95=58 ms "
                                           "(uncapped/VSync off, includes world and driver wait)\n");
}

// Perforation starts at corrosion 0.43: just below it the plain models are drawn, so no
// ray passes the hood and no family is built; at 0.43 weathered geometry is drawn (its
// family may already be cached by an earlier test) and reused without a rebuild.
TEST(BodyworkGeometry, PerforationStartsAtCorrosionPointFortyThree)
{
    App& app = playingApp(640, 400);
    const GeometryReport plain = app.renderer.geometryReport(worn(4242, 0.42f));
    const GeometryReport again = app.renderer.geometryReport(worn(4242, 0.42f));
    EXPECT_EQ(plain.hoodDamageSamples, 0);
    // Build counts are compared between two reports rather than with a fixed number, because
    // earlier tests may already have made the renderer build families.
    EXPECT_EQ(again.weatheredBuilds, plain.weatheredBuilds);
    const GeometryReport perforated = app.renderer.geometryReport(worn(4242, 0.43f));
    // Identity 4242 is the same on both sides, so the step from 0.42 to 0.43 alone accounts for
    // the changed hash.
    EXPECT_NE(perforated.geometryHash, plain.geometryHash);
    EXPECT_GT(perforated.weatheredModels, 0);
    EXPECT_TRUE(perforated.finite && perforated.unitNormals && perforated.mountsSurvive);
    const GeometryReport reused = app.renderer.geometryReport(worn(4242, 0.43f));
    EXPECT_EQ(reused.weatheredBuilds, perforated.weatheredBuilds);
    EXPECT_EQ(reused.geometryHash, perforated.geometryHash);
}

// A window put back to another size after staging fails every size check but still
// exports every view; the App's World and window come back.
TEST(BodyworkGeometryCheck, WindowOfAnotherSizeFailsTheCaptureDimensionChecks)
{
    App& app = playingApp(640, 400);
    const World before = app.world;
    BodyworkGeometryCheckHooks hooks;
    // Any size but the captures' own fails their checks; a small one draws quickly.
    hooks.staged = [](App&) { SetWindowSize(480, 300); };
    std::ostringstream report;
    EXPECT_FALSE(runBodyworkGeometryCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Capture dimensions / 01-preserved.png\n"), std::string::npos) << text;
    // Sixteen pictures give sixteen size failures, and the summary's failures=16 shows that
    // nothing else failed. The checkpoint lines pass for the same sixteen, so a wrong size does
    // not stop the export.
    EXPECT_EQ(countOf(text, "FAIL: Capture dimensions / "), 16) << text;
    EXPECT_EQ(countOf(text, "PASS: Visual checkpoint / "), 16) << text;
    EXPECT_NE(text.find("PASS: Revisited family does not regenerate or churn cached geometry\n"), std::string::npos);
    EXPECT_NE(text.find("PASS: Bodywork geometry remains identical after cache reuse\n"), std::string::npos);
    EXPECT_NE(text.find("PASS: Diagnostic restores caller world exactly without writing saves\n"), std::string::npos);
    EXPECT_NE(text.find("0.7.4 bodywork checks=58; failures=16; captures=16\n"), std::string::npos) << text;
    EXPECT_TRUE(app.world == before);
    // The hook left the window at 480 by 300, so 640 by 400 here means that the check itself put
    // the size back.
    EXPECT_EQ(GetScreenWidth(), 640);
    EXPECT_EQ(GetScreenHeight(), 400);
}

}  // namespace
}  // namespace korvale
