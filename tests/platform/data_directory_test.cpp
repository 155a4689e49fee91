/*
 * Runs resolveDataDirectory and prepareDataDirectory against real folders and environment
 * variables, and compares both the result and the reason text. Each resolve test first shapes some
 * of the surroundings (XDG_DATA_HOME, HOME, a marker beside the pretended executable, the current
 * directory) and then makes the call, since the answer depends on them. Environment and current
 * directory belong to the whole process, so a test puts back what it changed. The prepare test
 * walks a list of roots and checks which become usable private folders.
 */
#include "platform/data_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Sets (or, for nullopt, unsets) an environment variable for the scope.
class ScopedVariable {
public:
    // The old value is saved before the change, so scopes may nest and unwind in reverse order.
    // Just the pointer to the name is kept, so the name must outlive the object; the tests pass
    // literals.
    ScopedVariable(const char* name, std::optional<std::string> value) : name(name)
    {
        if (const char* old = std::getenv(name)) {
            // Copied into a string, because setenv may overwrite the storage getenv points to.
            previous = old;
        }
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedVariable()
    {
        if (previous) {
            ::setenv(name, previous->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    // A copy would restore the variable a second time, possibly over a later scope.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name;
    // Nullopt means the variable was not set, which is kept apart from set but empty.
    std::optional<std::string> previous;
};

// What sits under the marker's name in the executable's directory. A file, or a link that leads to
// one, is expected to turn test mode on; a directory or a link to nothing is not.
enum class Marker { None, File, LinkToFile, Directory, DanglingLink };

TEST(ResolveDataDirectory, FollowsTestModeThenTheEnvironmentThenTheCurrentDirectory)
{
    const fs::path cwd = fs::current_path();
    struct Case {
        const char* name;
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        Marker marker;
        std::string expected;  // "<exe>" and "<cwd>" stand for those directories
    };
    // A variable counts when it holds an absolute path, so "relative/dir" falls through to HOME,
    // and with both relative the current directory is used. The marker rows keep both variables
    // valid, to show that a marker file outranks them.
    const Case cases[] = {
        {"XDG", "/data/x", "/home/u", Marker::None, "/data/x/Korvale/saves"},
        {"relative XDG with HOME", "relative/dir", "/home/u", Marker::None, "/home/u/.local/share/Korvale/saves"},
        {"empty XDG", "", "/home/u", Marker::None, "/home/u/.local/share/Korvale/saves"},
        {"neither set", std::nullopt, std::nullopt, Marker::None, "<cwd>/saves"},
        {"both relative", "data", "home", Marker::None, "<cwd>/saves"},
        {"marker file", "/data/x", "/home/u", Marker::File, "<exe>/test-data/saves"},
        {"link to a marker file", "/data/x", "/home/u", Marker::LinkToFile, "<exe>/test-data/saves"},
        {"marker directory", "/data/x", "/home/u", Marker::Directory, "/data/x/Korvale/saves"},
        {"dangling marker link", "/data/x", "/home/u", Marker::DanglingLink, "/data/x/Korvale/saves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir exe;
        const fs::path marker = exe.path / "korvale-test-mode";
        switch (c.marker) {
        case Marker::File:
            test::plant(marker, "");
            break;
        case Marker::LinkToFile:
            test::plant(exe.path / "real-marker", "");
            fs::create_symlink(exe.path / "real-marker", marker);
            break;
        case Marker::Directory:
            fs::create_directory(marker);
            break;
        case Marker::DanglingLink:
            fs::create_symlink(exe.path / "gone", marker);
            break;
        case Marker::None:
            break;
        }
        ScopedVariable xdg("XDG_DATA_HOME", c.xdg);
        ScopedVariable home("HOME", c.home);
        // Both placeholders are five characters long, so substr(5) leaves the part from the slash
        // on, such as "/test-data/saves", to append to a directory known at run time.
        std::string expected = c.expected;
        if (expected.rfind("<exe>", 0) == 0) {
            expected = exe.path.string() + expected.substr(5);
        } else if (expected.rfind("<cwd>", 0) == 0) {
            expected = cwd.string() + expected.substr(5);
        }
        fs::path executableDirectory = exe.path;
        // Starts non-empty to prove that success clears the reason.
        std::string failure = "stale";
        EXPECT_EQ(resolveDataDirectory(executableDirectory, failure), fs::path(expected));
        EXPECT_EQ(failure, "");
        EXPECT_EQ(executableDirectory, exe.path);
        // Resolving just names the folder; making it is the job of prepareDataDirectory.
        EXPECT_FALSE(fs::exists(expected));
    }
}

TEST(ResolveDataDirectory, FillsInTheProgramDirectoryWhenGivenNone)
{
    ScopedVariable xdg("XDG_DATA_HOME", "/data/x");
    fs::path executableDirectory;
    std::string failure;
    EXPECT_EQ(resolveDataDirectory(executableDirectory, failure), fs::path("/data/x/Korvale/saves"));
    // An empty path asks for the directory to be looked up, and the caller gets it back through
    // the same argument.
    EXPECT_EQ(executableDirectory, fs::read_symlink("/proc/self/exe").parent_path());
}

TEST(ResolveDataDirectory, AnUnreadableCurrentDirectoryGivesAReasonInsteadOfThrowing)
{
    const fs::path cwd = fs::current_path();
    ScopedVariable xdg("XDG_DATA_HOME", std::nullopt);
    ScopedVariable home("HOME", std::nullopt);
    std::optional<TempDir> gone(std::in_place);
    const fs::path removed = gone->path / "removed";
    fs::create_directory(removed);
    ASSERT_EQ(::chdir(removed.c_str()), 0);
    // Linux lets a process remove its own current directory; asking for its path then fails, which
    // is the state this test needs.
    fs::remove(removed);
    TempDir exe;
    fs::path executableDirectory = exe.path;
    std::string failure;
    fs::path result;
    EXPECT_NO_THROW(result = resolveDataDirectory(executableDirectory, failure));
    // Goes back before the checks, so later tests start from a valid directory even when one of
    // them fails.
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    EXPECT_TRUE(result.empty());
    // rfind with position 0 matches at the start alone; the system's own text after the bracket is
    // left open.
    EXPECT_EQ(failure.rfind("Could not find a folder for saves: the current directory cannot be read (", 0), 0u)
        << failure;
}

TEST(PrepareDataDirectory, MakesAPrivateFolderOrNamesItAndTheReason)
{
    TempDir data;
    test::plant(data.path / "in-the-way", "a file\n");
    const fs::path readOnly = data.path / "read-only";
    fs::create_directory(readOnly);
    // Readable and searchable but not writable: the folder exists, so the failure comes from
    // writing into it.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string missing = std::make_error_code(std::errc::no_such_file_or_directory).message();
    struct Case {
        const char* name;
        fs::path root;
        std::string problem;  // after the folder's name; empty: usable
    };
    // The order matters: the second row uses the folder the first one made. Nothing can be created
    // under /proc, so "/proc/Korvale/saves" fails at making, while "/proc" itself exists and fails
    // at writing.
    std::vector<Case> cases = {
        {"made with its parents", data.path / "home" / "Korvale" / "saves", ""},
        {"already there", data.path / "home" / "Korvale" / "saves", ""},
        {"cannot be made", "/proc/Korvale/saves", " could not be made (" + missing + ")."},
        {"a file in the way", data.path / "in-the-way" / "saves",
         " could not be made (" + std::make_error_code(std::errc::not_a_directory).message() + ")."},
        {"takes no file", "/proc", " could not be written (" + missing + ")."},
    };
    // The superuser writes into a read-only folder all the same.
    if (::geteuid() != 0) {
        cases.push_back({"read-only", readOnly,
                         " could not be written (" + std::make_error_code(std::errc::permission_denied).message() +
                             ")."});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string failure = "stale";
        EXPECT_EQ(prepareDataDirectory(c.root, failure), c.problem.empty());
        if (c.problem.empty()) {
            EXPECT_EQ(failure, "");
            ASSERT_TRUE(fs::is_directory(c.root));
            EXPECT_TRUE(fs::is_empty(c.root));  // the probe is gone again
            EXPECT_EQ(fs::status(c.root).permissions() & fs::perms::all, fs::perms::owner_all);
        } else {
            EXPECT_EQ(failure, "Journeys cannot be saved: the data folder " + c.root.string() + c.problem);
        }
    }
    fs::permissions(readOnly, fs::perms::owner_all);
}

}  // namespace
}  // namespace korvale
