/*
 * Runs the beam connection check on a playing App and judges it by its return value, its one
 * report line, the two pictures and the parts left in the World. The second test makes one picture
 * unwritable and expects the same sentence to turn from PASS to FAIL.
 */
#include "selftest/smoke/beam_connection_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::playingApp;

TEST(BeamConnectionCheck, SharedHoleIsPhotographedFromBelowAndAbove)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    EXPECT_TRUE(runBeamConnectionCheck(app, report));
    EXPECT_EQ(report.str(), "PASS: Connected beams retain hole alignment without automatic bolt visuals\n");
    for (const char* name : {"beam-connection-bottom.png", "beam-connection-top.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(app.saveRoot.parent_path() / name)) << name;
    }
    ASSERT_EQ(app.world.parts.size(), 2u);
    EXPECT_EQ(app.world.parts[1].parentPartId, app.world.parts[0].id);
    EXPECT_FALSE(app.hudHidden);
}

TEST(BeamConnectionCheck, PictureThatCannotBeWrittenFailsTheLine)
{
    App& app = playingApp(320, 200);
    const std::filesystem::path blocked = app.saveRoot.parent_path() / "beam-connection-top.png";
    std::filesystem::remove_all(blocked);
    // A directory under the picture's name keeps a file from being written there. An earlier
    // picture has to go first, because a directory cannot be created over a file.
    std::filesystem::create_directory(blocked);
    std::ostringstream report;
    const bool passed = runBeamConnectionCheck(app, report);
    std::filesystem::remove_all(blocked);
    EXPECT_FALSE(passed);
    EXPECT_EQ(report.str(), "FAIL: Connected beams retain hole alignment without automatic bolt visuals\n");
}

}  // namespace
}  // namespace korvale
