/*
 * Runs the vehicle feedback check on an offline App and judges it by what it leaves behind: the
 * text report, the CSV of motor samples and the App's own state. The first test takes the full
 * passing run and walks the CSV row by row, tracking which pad should be in use. The other two
 * make the check fail, once by putting the App online and once by blocking the CSV path.
 * GoogleTest builds a new fixture for each test, so the App, the report directory and the report
 * stream are not shared between them.
 */
#include "selftest/smoke/vehicle_feedback_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/interaction/interaction_app.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale {
namespace {

// A final newline adds no empty entry, so a report of 59 terminated lines gives exactly 59
// strings.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// Splits on every comma and knows no quoting, and an empty last field is dropped. A row therefore
// has five fields only if no case name holds a comma and the high_motor column is filled.
std::vector<std::string> fields(const std::string& row)
{
    std::vector<std::string> out;
    std::istringstream in(row);
    for (std::string field; std::getline(in, field, ',');) {
        out.push_back(field);
    }
    return out;
}

// A rumble backend that accepts everything and adds each acquire, play and release to one counter.
// A count of zero therefore rules out all three kinds of call at once.
struct Counting {
    int calls = 0;
    static uint64_t acquire(void* self, int)
    {
        ++static_cast<Counting*>(self)->calls;
        return 1;
    }
    static bool play(void* self, int, uint64_t, float, float)
    {
        ++static_cast<Counting*>(self)->calls;
        return true;
    }
    static void release(void* self) { ++static_cast<Counting*>(self)->calls; }
};

class VehicleFeedbackCheck : public ::testing::Test {
protected:
    test::InteractionApp fixture{World{}};
    test::TempDir reports;
    std::ostringstream report;
};

TEST_F(VehicleFeedbackCheck, BothVehiclesPassEveryCheckAndRecordEveryFrame)
{
    App& app = *fixture.app;
    Counting device;
    // The backend keeps a plain pointer to a local, which is valid only while this test body runs.
    app.rumble.replaceBackend(&device, Counting::acquire, Counting::play, Counting::release);
    World before = app.world;
    before.playerPosition = Vec3{3.0, 0.0, 5.0};
    app.world = before;
    app.screen = App::Screen::Inventory;

    ASSERT_TRUE(runVehicleFeedbackCheck(app, report, reports.path)) << report.str();

    const std::vector<std::string> written = lines(report.str());
    // 58 check lines and one summary. The assertion also guards the loop below, which leaves out
    // the last line because it does not begin with PASS.
    ASSERT_EQ(written.size(), 59u) << report.str();
    for (std::size_t i = 0; i + 1 < written.size(); ++i) {
        EXPECT_EQ(written[i].rfind("PASS: ", 0), 0u) << written[i];
    }
    EXPECT_EQ(written.back(), "Vehicle feedback App checks=58; failures=0; physical output not actuated");

    const std::vector<std::string> rows = lines(test::readFile(reports.path / "rumble-output.csv"));
    // One header and 35 samples for each vehicle, 71 lines in all: rows 1 to 35 are the jeep and
    // rows 36 to 70 the midget.
    ASSERT_EQ(rows.size(), 1u + 2u * 35u);
    EXPECT_EQ(rows[0], "vehicle,case,controller,low_motor,high_motor");
    bool switched = false;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        const std::vector<std::string> row = fields(rows[i]);
        ASSERT_EQ(row.size(), 5u);
        EXPECT_EQ(row[0], i <= 35 ? "jeep" : "midget");
        if (i == 36) {
            switched = false;  // each vehicle starts on pad 0
        }
        if (row[1] == "controller_switch") {
            switched = true;
        }
        // Stop rows name no pad and carry -1. The idle, mid_rpm and resume rows follow the switch:
        // pad 0 before the vehicle's controller_switch row and pad 1 after it. The passenger_idle
        // row is on pad 1 in either case.
        if (row[1].find("stops both motors") != std::string::npos) {
            EXPECT_EQ(row[2], "-1");
        } else if (row[1] == "idle" || row[1] == "mid_rpm" || row[1] == "resume") {
            EXPECT_EQ(row[2], switched ? "1" : "0");
        } else if (row[1] == "passenger_idle") {
            EXPECT_EQ(row[2], "1");
        }
        if (row[1] == "same_snapshot") {
            // 1 - 0.1 / 0.45 is about 0.7778, the low motor level expected to within 0.0001.
            EXPECT_NEAR(std::stod(row[3]), 1.0 - 0.1 / 0.45, 1e-4);
        }
    }

    // The pad's own device was never reached and the controller has none afterwards.
    EXPECT_EQ(device.calls, 0);
    EXPECT_FALSE(app.rumble.setMotors(0, true, 0.5f, 0.5f));
    EXPECT_EQ(device.calls, 0);
    // The App is as the check found it.
    EXPECT_TRUE(app.world == before);
    EXPECT_EQ(app.screen, App::Screen::Inventory);
    EXPECT_TRUE(app.worldOpen);
    EXPECT_EQ(app.activePad, -1);
}

TEST_F(VehicleFeedbackCheck, AnOnlineAppStopsAtTheFirstRequirement)
{
    App& app = *fixture.app;
    app.online = true;
    EXPECT_FALSE(runVehicleFeedbackCheck(app, report, reports.path));
    app.online = false;
    // The failed requirement ends the run and is reported twice, once as itself and once as the
    // reason for stopping. The second line adds a failure but no check, hence checks=1 and
    // failures=2.
    EXPECT_EQ(report.str(),
              "FAIL: Feedback diagnostic uses an isolated offline fixture\n"
              "FAIL: Feedback App diagnostic stopped: Feedback diagnostic uses an isolated offline fixture\n"
              "Vehicle feedback App checks=1; failures=2; physical output not actuated\n");
    // The CSV already has its header when the first requirement fails, so a stopped run still
    // leaves a file without samples.
    EXPECT_EQ(test::readFile(reports.path / "rumble-output.csv"), "vehicle,case,controller,low_motor,high_motor\n");
}

TEST_F(VehicleFeedbackCheck, ASampleFileThatCannotBeWrittenFails)
{
    // A directory standing at the CSV's path cannot be opened as a file for writing, which makes
    // the sample output fail.
    std::filesystem::create_directories(reports.path / "rumble-output.csv");
    EXPECT_FALSE(runVehicleFeedbackCheck(*fixture.app, report, reports.path));
}

}  // namespace
}  // namespace korvale
