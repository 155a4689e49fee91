/*
 * Runs the parking-brake check on a playing App, once with its vehicles intact and once with the
 * jeep's driver seat removed through a hook. Both runs read the text report for exact counts and
 * lines. The intact run also looks for the exported pictures and confirms that the World, options
 * and view settings are as they were before.
 */
#include "selftest/vehicles/parking_brake_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/selftest/selftest_app.h"
#include "tests/support/build_paths.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

constexpr uint32_t jeepDriverSeatSlot = 5;

// The App with a ready audio device: the null output (no sound card under the virtual
// display) and the build's sound files.
App& audibleApp()
{
    // The final 0 keeps a driver choice already present in the environment. The variable is set
    // before the App is obtained, so that it is in place when audio starts.
    setenv("ALSOFT_DRIVERS", "null", 0);
    App& app = playingApp();
    app.assetsDirectory = korvale::test::assetsDir();
    return app;
}

std::filesystem::path freshDirectory(const App& app, const std::string& name)
{
    const std::filesystem::path directory = app.saveRoot.parent_path() / name;
    // Pictures left by an earlier run would satisfy the file checks, so the directory is removed
    // and not recreated here.
    std::filesystem::remove_all(directory);
    return directory;
}

TEST(ParkingBrakeCheck, EverySeatLeverAndCuePassesAndTheAppComesBack)
{
    App& app = audibleApp();
    app.online = false;
    // These view settings are given recognisable values before the run, so the comparisons at the
    // end can tell a restored setting from one the check left changed.
    app.thirdPersonDistance = 3.0f;
    app.seatedChaseDistance = 4.0f;
    app.hudHidden = true;
    const World world = app.world;
    const Options options = app.options;
    // The fixture makes its directory when it is missing.
    const std::filesystem::path directory = freshDirectory(app, "parking-brake");
    std::ostringstream report;
    EXPECT_TRUE(runParkingBrakeCheck(app, report, directory));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS "), 67) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    EXPECT_EQ(countOf(text, "PASS Parking-control visual checkpoint exports\n"), 4) << text;
    EXPECT_NE(text.find("PASS Parking-brake audio device initializes\nPASS A stopped engine emits one mechanical "
                        "apply sound\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with("Parking control checks=67 failures=0\n")) << text;
    for (const char* name : {"parking-brake-applied.png", "parking-brake-released.png",
                             "midget-handbrake-released.png", "midget-handbrake-applied.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(directory / name)) << name;
    }
    EXPECT_TRUE(app.world == world);
    EXPECT_TRUE(app.options == options);
    EXPECT_EQ(app.screen, App::Screen::Playing);
    EXPECT_TRUE(app.hudHidden);
    EXPECT_EQ(app.thirdPersonDistance, 3.0f);
    EXPECT_EQ(app.seatedChaseDistance, 4.0f);
}

TEST(ParkingBrakeCheck, AJeepWithoutItsDriverSeatFailsOnlyItsTwoLeverLookups)
{
    App& app = audibleApp();
    ParkingBrakeCheckHooks hooks;
    // Clears bit 5 of the component mask, which marks the driver seat, and leaves the other
    // components fitted.
    hooks.staged = [](World& world) { world.jeepComponentMask &= ~(1u << jeepDriverSeatSlot); };
    std::ostringstream report;
    EXPECT_FALSE(runParkingBrakeCheck(app, report, freshDirectory(app, "parking-brake-no-seat"), hooks));
    const std::string text = report.str();
    const std::string missing = "FAIL Every occupied driver seat exposes its own physical parking lever\n";
    // The jeep's two sequences end at their first check; the buses' and the roadster's run whole.
    EXPECT_TRUE(text.starts_with(missing + missing + "PASS Every occupied driver seat")) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 2) << text;
    // The intact run makes 67 checks. Here each jeep sequence still counts its failed first check,
    // and the steps skipped after those two failures account for the missing 10.
    EXPECT_TRUE(text.ends_with("Parking control checks=57 failures=2\n")) << text;
}

}  // namespace
}  // namespace korvale
