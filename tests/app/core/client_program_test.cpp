// The real client program, started as a player would start it, under the test's
// virtual display.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The -1 default also stands for a failed fork, a death by signal and a kill at the time limit, so
// none of these can pass for the 0, 1 or 2 that the tests expect.
struct ProgramRun {
    int exitCode = -1;  // -1 when it did not end by itself
    std::string errors;
};

// The tests fill this by position, as arguments, environment, working directory and the removal
// flag, so a change in the order of the fields would change what their braces mean.
struct Launch {
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;  // nullopt unsets
    fs::path workingDirectory;  // empty = the test's
    bool removeWorkingDirectory = false;  // the program starts in a deleted directory
};

// Forks, prepares the child's streams, environment and directory, then replaces the child with the
// client while the parent polls for its end. The scratch folder must already exist. Runs that
// share it also share stderr.txt, which is why the text is copied into the result before
// returning.
ProgramRun runClientProgram(const Launch& launch, const fs::path& scratch)
{
    const fs::path errorsPath = scratch / "stderr.txt";
    const pid_t child = fork();
    if (child == 0) {
        // Opened before the change of directory, so a relative scratch path would still be found.
        // O_TRUNC empties the file, so a second run in the same folder does not show the errors of
        // the first.
        const int errorsFile = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(errorsFile, 2);
        // The client reads end of file at once instead of waiting on the terminal, and its
        // standard output is dropped.
        const int nothing = ::open("/dev/null", O_RDWR);
        ::dup2(nothing, 0);
        ::dup2(nothing, 1);
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        // Applied after ALSOFT_DRIVERS, so an entry here can replace that too. When a name comes
        // twice, the later entry wins.
        for (const auto& [name, value] : launch.environment) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        // The codes 120 to 122 mark a failure in this preparation, apart from the client's own
        // codes. _exit also skips the exit handlers and buffered output that the child copied from
        // the test process.
        if (!launch.workingDirectory.empty() && ::chdir(launch.workingDirectory.c_str()) != 0) {
            ::_exit(120);
        }
        // rmdir takes only an empty directory, and the child keeps the removed one as its current
        // directory. The flag needs workingDirectory to be set: with an empty path rmdir fails and
        // the child ends with 122.
        if (launch.removeWorkingDirectory && ::rmdir(launch.workingDirectory.c_str()) != 0) {
            ::_exit(122);
        }
        std::vector<char*> argv;
        // execv does not search PATH, and it would look up a relative path from the directory
        // entered above.
        std::string program = korvale::test::clientProgram();
        argv.push_back(program.data());
        // A copy, because execv wants pointers to writable characters and launch is const. argv
        // points into these strings, so the loop goes by reference and the vector must not change
        // before execv.
        std::vector<std::string> arguments = launch.arguments;
        for (std::string& a : arguments) {
            argv.push_back(a.data());
        }
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(121);
    }
    ProgramRun run;
    // No child was made, so there is nothing to wait for and errors stays empty.
    if (child < 0) {
        return run;
    }
    // A client that entered its frame loop would never end: stop it after a generous
    // minute so that the failure shows instead of a hung test.
    int status = 0;
    // 600 rounds of 100 ms give 60 seconds. WNOHANG makes waitpid return 0 while the child still
    // runs, and the child's id once it has ended, which also reaps it.
    for (int waited = 0; waited < 600; ++waited) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            // A client that crashed ended by a signal and has no exit status, so it reports -1.
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            run.errors = test::readFile(errorsPath);
            return run;
        }
        ::usleep(100000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    // Read after the blocking waitpid, when the child can write no more. exitCode keeps its -1,
    // and the errors up to the kill help to explain the hang.
    run.errors = test::readFile(errorsPath);
    return run;
}

// A newline at the end adds no empty last line, so "a\nb\n" gives two entries, while a blank line
// in the middle is kept.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

class ClientProgram : public ::testing::Test {
protected:
    // Must stay above dataHome, whose initialiser calls scratch.file: members are initialised in
    // the order of their declaration.
    TempDir scratch;
    std::pair<std::string, std::optional<std::string>> dataHome{"XDG_DATA_HOME", scratch.file("data")};
    std::pair<std::string, std::optional<std::string>> noDisplay{"DISPLAY", std::nullopt};
};

TEST_F(ClientProgram, StartupProfileWritesTwelveStagesInOrderAndEndsWithoutTheLoop)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the virtual display";
    const fs::path profile = scratch.path / "profile";
    const ProgramRun run = runClientProgram(
        {{"--startup-profile", profile.string(), "--save-root", scratch.file("elsewhere")}, {dataHome}, {}},
        scratch.path);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<std::string> written = lines(test::readFile(profile / "startup.txt"));
    const char* const stages[] = {"entered_main",     "window_ready",    "app_constructed",     "options_ready",
                                  "fonts_ready",      "renderer_ready",  "hud_ready",           "save_list_ready",
                                  "audio_content_ready", "first_menu_frame", "second_menu_frame", "closed"};
    // An ASSERT, because the loop below indexes stages by the position in written.
    ASSERT_EQ(written.size(), std::size(stages));
    // The number pattern lets exponents such as 1.5e+03 through. The match is asserted before
    // std::stod reads the groups.
    const std::regex form(R"(([a-z_]+) stage_ms=([0-9.e+-]+) total_ms=([0-9.e+-]+))");
    double previousTotal = 0.0;
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(written[i]);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(written[i], match, form));
        EXPECT_EQ(match[1].str(), stages[i]);
        const double stage = std::stod(match[2].str());
        const double total = std::stod(match[3].str());
        EXPECT_GE(stage, 0.0);
        EXPECT_GE(total, previousTotal);
        // The totals are rounded when written, so their difference is not exactly the stage. A
        // total of 1234.567 is written as 1234.57, and the margin there is 0.01 + 0.012, about
        // 0.022 ms.
        EXPECT_NEAR(total - previousTotal, stage, 0.01 + total * 1e-5);  // six significant digits
        previousTotal = total;
    }
    // The profile's own save root wins over --save-root.
    EXPECT_FALSE(fs::exists(scratch.path / "elsewhere"));
}

TEST_F(ClientProgram, RefusedStartsExitWithTwoBeforeAnyWindow)
{
    // Without a display, a run that tried to open its window would end with 1.
    const fs::path blocker = scratch.path / "plain-file";
    test::plant(blocker, "x");
    const fs::path taken = scratch.path / "taken";
    // A directory stands where the profile's file should go, so opening it for writing fails even
    // for root, whom permission bits would not stop.
    fs::create_directories(taken / "startup.txt");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string errorText;  // a part of standard error
        fs::path absent;        // must not exist afterwards; empty = no check
    };
    // The first two rows give the two options in opposite orders, and also check that the refusal
    // comes before the profile folder is made. The last two fail on the file and on the folder,
    // and the message must name the path.
    const Case cases[] = {
        {"profile with a check", {"--startup-profile", scratch.file("p1"), "--menus-check", scratch.file("d")},
         "cannot be combined", scratch.path / "p1"},
        {"profile with smoke", {"--smoke", scratch.file("s1"), "--startup-profile", scratch.file("p2")},
         "cannot be combined", scratch.path / "p2"},
        {"unwritable profile file", {"--startup-profile", taken.string()}, (taken / "startup.txt").string(), {}},
        {"profile directory cannot be made", {"--startup-profile", (blocker / "p").string()},
         "Could not create " + (blocker / "p").string() + ": Not a directory.", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runClientProgram({c.arguments, {dataHome, noDisplay}, {}}, scratch.path);
        EXPECT_EQ(run.exitCode, 2) << run.errors;
        EXPECT_NE(run.errors.find(c.errorText), std::string::npos) << run.errors;
        if (!c.absent.empty()) {
            EXPECT_FALSE(fs::exists(c.absent));
        }
    }
}

TEST_F(ClientProgram, TheVehicleFeedbackCheckRunsAndAnUnusableReportFolderFails)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the virtual display";
    // Neither level exists yet, so the check has to create both.
    const fs::path reports = scratch.path / "reports" / "feedback";
    const ProgramRun run = runClientProgram({{"--vehicle-feedback-check", reports.string()}, {dataHome}, {}},
                                            scratch.path);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::string report = test::readFile(reports / "vehicle-feedback-report.txt");
    EXPECT_NE(report.find("Vehicle feedback App checks=58; failures=0; physical output not actuated\n"),
              std::string::npos)
        << report;
    EXPECT_TRUE(fs::is_regular_file(reports / "rumble-output.csv"));

    const fs::path plainFile = scratch.path / "plain-file";
    test::plant(plainFile, "x");
    const ProgramRun refused = runClientProgram({{"--vehicle-feedback-check", plainFile.string()}, {dataHome}, {}},
                                                scratch.path);
    // An unusable report folder ends with 1, unlike an unusable profile folder, which ends with 2.
    EXPECT_EQ(refused.exitCode, 1) << refused.errors;
    EXPECT_NE(refused.errors.find("Could not create the report folder " + plainFile.string()), std::string::npos)
        << refused.errors;
}

TEST_F(ClientProgram, NoDisplayOrNoDataDirectoryExitsWithOne)
{
    // The data folder is set, so the missing display is what stops this run.
    const ProgramRun withoutDisplay = runClientProgram({{"--save-root", scratch.file("saves")}, {dataHome, noDisplay}, {}},
                                                scratch.path);
    EXPECT_EQ(withoutDisplay.exitCode, 1) << withoutDisplay.errors;

    const fs::path gone = scratch.path / "gone";
    // The folder has to exist for the child's chdir. The child then removes it before the client
    // starts.
    fs::create_directories(gone);
    Launch homeless{{}, {{"XDG_DATA_HOME", std::nullopt}, {"HOME", std::nullopt}}, gone, true};
    const ProgramRun run = runClientProgram(homeless, scratch.path);
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    // A missing display gives exit code 1 as well, so the message is what tells the two failures
    // apart.
    EXPECT_NE(run.errors.find("Could not find a folder for saves: set HOME or XDG_DATA_HOME.\n"), std::string::npos)
        << run.errors;
}

}  // namespace
}  // namespace korvale
