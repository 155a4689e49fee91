/*
 * Tests where a lantern hangs in the camp shelter and the application run that places it. The roof
 * aim point is checked by its coordinates, then a normal run must pass and leave the lamp as the
 * world's last part. A last run moves the camp position away, so that the same aim no longer meets
 * the roof.
 */
#include "selftest/world/lantern_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "sim/construction/build_support.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

// The roof point the preview aims at, for a camp at the origin.
TEST(LanternCheck, RoofAimPoint)
{
    const Vec3 roof = campShelterRoofPoint(7, 9);
    EXPECT_NEAR(roof.x, -1.2, 1e-6);
    // The height gets a wider tolerance than x and z, a thousandth instead of a millionth, as the
    // expected value is given to three decimals.
    EXPECT_NEAR(roof.y, 2.762, 0.001);
    EXPECT_NEAR(roof.z, 0.375, 1e-6);
}

TEST(LanternCheck, LampHangsFromTheRoofAndOffersItsBase)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    EXPECT_TRUE(runLanternCheck(app, report));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS: "), 9) << text;
    // Three of the nine checks share this sentence, one for each picture looked for below.
    EXPECT_EQ(countOf(text, "PASS: Lantern application screenshot exported\n"), 3) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    EXPECT_NE(text.find("0.7.22 lantern application checks=9; failures=0\n"), std::string::npos) << text;
    for (const char* name :
         {"0722-lantern-ring-preview.png", "0722-lantern-hanging.png", "0722-lantern-base-preview.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(app.saveRoot.parent_path() / name)) << name;
    }
    ASSERT_FALSE(app.world.parts.empty());
    // Bit 0 of the flags must be set on the newly placed lamp; the mask ignores the other bits.
    EXPECT_EQ(app.world.parts.back().flags & 1u, 1u);
    EXPECT_FALSE(app.buildMode);
}

// A camp away from the origin leaves the aim on bare ground: the preview hangs from nothing.
TEST(LanternCheck, ShelterAwayFromTheAimFailsTheRoofPreview)
{
    App& app = playingApp(320, 200);
    LanternCheckHooks hooks;
    hooks.staged = [](World& world) { world.campPosition = Vec3{60.0, 0.0, 60.0}; };
    std::ostringstream report;
    EXPECT_FALSE(runLanternCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Grid-snapped ring preview reaches visible canopy surface\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("0.7.22 lantern application checks="), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
