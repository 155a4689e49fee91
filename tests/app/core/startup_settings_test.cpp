/*
 * Checks how a list of arguments becomes startup settings and what is then derived from them.
 * parseCommandLine works through the list over a default save root. Its result goes to
 * startupSaveRoot, which picks the root to use, or to requestedSelfTest, which names a single
 * check. The tables hold bare arguments without a program name, and their loops label a failure
 * with the row's name.
 */
#include "app/core/startup_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace korvale {
namespace {

namespace fs = std::filesystem;

const fs::path defaultRoot = "/home/player/.local/share/korvale/saves";

// Expected form of a relative argument: joined to the current directory and normalised. The
// working directory must be the same here as during the parse.
fs::path here(const std::string& relative)
{
    return (fs::current_path() / relative).lexically_normal();
}

TEST(ParseCommandLine, SaveRootAndReportDirectoryFollowTheLastOptionThatSetsThem)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        fs::path saveRoot;
        fs::path reportDirectory;
        // Tells that --save-root took a value, not that its path is still in force: after
        // --save-root /y --jeep-check /a the root is /a/saves, yet this stays true.
        bool saveRootGiven;
    };
    // An option takes the next argument whatever it looks like. In --items-check --save-root /x
    // the check's directory is the text --save-root, which leaves /x as an unknown argument and no
    // save root given.
    const Case cases[] = {
        {"nothing", {}, defaultRoot, {}, false},
        {"save root", {"--save-root", "/data/mine"}, "/data/mine", {}, true},
        {"save root last is ignored", {"--save-root"}, defaultRoot, {}, false},
        {"a value is consumed even when it looks like an option", {"--items-check", "--save-root", "/x"},
         here("--save-root") / "saves", here("--save-root"), false},
        {"check then check: the last decides", {"--items-check", "/a", "--road-check", "/b"}, "/b/saves", "/b",
         false},
        {"check then save root", {"--jeep-check", "/a", "--save-root", "/y"}, "/y", "/a", true},
        {"save root then check", {"--save-root", "/y", "--jeep-check", "/a"}, "/a/saves", "/a", true},
        {"perf then diagnose", {"--perf", "/p", "--diagnose", "/d"}, "/d/saves", "/d", false},
        {"relative save root is made absolute", {"--save-root", "saves"}, here("saves"), {}, true},
        {"trailing separators are dropped", {"--save-root", "/x/saves/"}, "/x/saves", {}, true},
        {"dot segments are resolved", {"--save-root", "/x/./saves/.."}, "/x", {}, true},
        {"unknown arguments are skipped", {"-v", "--save-root", "/z", "extra"}, "/z", {}, true},
        {"case matters", {"--Save-Root", "/z"}, defaultRoot, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StartupSettings s = parseCommandLine(c.arguments, defaultRoot);
        EXPECT_EQ(s.saveRoot, c.saveRoot);
        EXPECT_EQ(s.reportDirectory, c.reportDirectory);
        EXPECT_EQ(s.saveRootGiven, c.saveRootGiven);
    }
}

TEST(ParseCommandLine, ChecksSmokeProfileAndPathsAreRecorded)
{
    const StartupSettings s = parseCommandLine(
        {"--items-check", "r1", "--road-check", "r2", "--smoke", "out/", "--startup-profile", "prof",
         "--join-prefill", "h.cfg", "--diagnostic-source", "/worlds/w", "--perf", "r3"},
        defaultRoot);
    // --perf is not a member of the set, although its r3 came last and replaced r1 and r2 as the
    // report directory.
    EXPECT_EQ(s.checks, (std::set<std::string>{"--items-check", "--road-check"}));
    EXPECT_TRUE(s.anyCheck);
    EXPECT_FALSE(s.diagnose);
    EXPECT_EQ(s.reportDirectory, here("r3"));
    EXPECT_TRUE(s.smoke);
    EXPECT_EQ(s.smokeDirectory, here("out"));
    EXPECT_EQ(s.profileDirectory, here("prof"));
    EXPECT_EQ(s.joinPrefill, here("h.cfg"));
    EXPECT_EQ(s.fixtureWorld, fs::path("/worlds/w"));

    // At the end of the list there is no value to take, so smoke stays off.
    const StartupSettings none = parseCommandLine({"--smoke"}, defaultRoot);
    EXPECT_FALSE(none.smoke);
    EXPECT_TRUE(none.smokeDirectory.empty());
}

// The profile wins over a given save root, and a given save root wins over smoke in either order.
// With --save-root /y --road-check /c --smoke /x the root counts as given but the check has moved
// it, hence /c/saves; without --save-root smoke wins, hence /x/saves.
TEST(StartupSaveRoot, ProfileThenSmokeThenTheCommandLine)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        fs::path saveRoot;
    };
    const Case cases[] = {
        {"smoke alone", {"--smoke", "/x"}, "/x/saves"},
        {"smoke then save root", {"--smoke", "/x", "--save-root", "/y"}, "/y"},
        {"save root then smoke", {"--save-root", "/y", "--smoke", "/x"}, "/y"},
        {"save root then a check then smoke", {"--save-root", "/y", "--road-check", "/c", "--smoke", "/x"},
         "/c/saves"},
        {"a check then smoke", {"--road-check", "/c", "--smoke", "/x"}, "/x/saves"},
        {"profile over save root", {"--save-root", "/y", "--startup-profile", "/p"}, "/p/saves"},
        {"neither", {"--save-root", "/y"}, "/y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(startupSaveRoot(parseCommandLine(c.arguments, defaultRoot)), c.saveRoot);
    }
}

TEST(RequestedSelfTest, TheCheckThatWouldRunIsNamed)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* expected;
    };
    // Rows whose winner comes second prove the fixed order, since going by the first option on the
    // command line would name the other one.
    const Case cases[] = {
        {"none", {"--save-root", "/s"}, ""},
        {"dispatch order, not command-line order", {"--road-check", "/a", "--items-check", "/b"}, "--items-check"},
        {"jeep before menus", {"--menus-check", "/a", "--jeep-check", "/b"}, "--jeep-check"},
        {"vehicle feedback before all", {"--driving-gamepad-check", "/a", "--vehicle-feedback-check", "/b"},
         "--vehicle-feedback-check"},
        {"ground after the table", {"--ground-check", "/a", "--perf", "/b"}, "--ground-check"},
        {"perf", {"--perf", "/a"}, "--perf"},
        {"diagnose last", {"--perf", "/a", "--diagnose", "/a"}, "--diagnose"},
        {"smoke", {"--smoke", "/a"}, "--smoke"},
        {"a check before smoke", {"--smoke", "/a", "--menus-check", "/b"}, "--menus-check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(requestedSelfTest(parseCommandLine(c.arguments, defaultRoot)), c.expected);
    }
}

}  // namespace
}  // namespace korvale
