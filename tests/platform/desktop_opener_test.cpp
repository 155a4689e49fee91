// The opener runs a stub "xdg-open" put on PATH, which records its arguments.
// Waiting for the stub and its reaper is polled with a generous deadline.

#include "platform/desktop_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// One entry of the process table, reduced to what tells a running child from one that has ended
// but not been waited for.
struct Child {
    pid_t pid = 0;
    char state = '?';  // 'Z' for a zombie
};

// Walks /proc and keeps the processes whose parent is this one. Zombies are listed too, so an
// empty result means every child has been reaped.
std::vector<Child> childrenOfThisProcess()
{
    std::vector<Child> children;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream in(entry.path() / "stat");
        std::string line;
        // A process may end between the listing and this read; it is skipped like any other
        // unreadable entry.
        if (!std::getline(in, line)) {
            continue;
        }
        // The command name stands in brackets and may itself hold spaces or brackets, so the last
        // ')' ends it. From "42 (a) b) S 7 ..." this leaves " S 7 ...", giving state S and parent
        // 7.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        char state = '?';
        long parent = 0;
        std::istringstream fields(line.substr(close + 1));
        fields >> state >> parent;
        if (parent == ::getpid()) {
            children.push_back(Child{static_cast<pid_t>(std::stol(name)), state});
        }
    }
    return children;
}

// Tests the condition before looking at the clock, so one that already holds succeeds without
// sleeping.
bool waitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A directory holding a stub opener that writes its argument count and arguments to
// the file named `out`, and makes it the whole search path for the scope.
struct StubOpener {
    StubOpener()
    {
        // The script writes to a ".part" file and renames it, so once `out` exists it is complete.
        // It calls /bin/mv by full path because PATH holds nothing but the stub's directory.
        const fs::path stub = bin.path / "xdg-open";
        test::plant(stub, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + out.string() + ".part'\n/bin/mv '" +
                              out.string() + ".part' '" + out.string() + "'\n");
        fs::permissions(stub, fs::perms::owner_all);
        if (const char* path = std::getenv("PATH")) {
            previousPath = path;
        }
        ::setenv("PATH", bin.path.c_str(), 1);
    }
    ~StubOpener() { ::setenv("PATH", previousPath.c_str(), 1); }

    TempDir bin;
    TempDir scratch;
    // Built from `scratch`, so it must stay declared after it.
    fs::path out = scratch.path / "opened.txt";
    std::string previousPath;
};

bool noChildren()
{
    return childrenOfThisProcess().empty();
}

TEST(OpenWithDesktop, StartsTheOpenerWithTheOneArgumentAndReapsIt)
{
    StubOpener stub;
    // Starts without children, so that the last check speaks of this opener alone.
    ASSERT_TRUE(waitFor(noChildren));
    const std::string target = "/tmp/a folder/with spaces & 'quotes'";
    EXPECT_TRUE(openWithDesktop(target));
    ASSERT_TRUE(waitFor([&] { return fs::exists(stub.out); }));
    // The leading 1 is the argument count: spaces, quotes and '&' reached the opener unsplit, with
    // no shell in between.
    EXPECT_EQ(test::readFile(stub.out), "1\n" + target + "\n");
    EXPECT_TRUE(waitFor(noChildren)) << "the opener was not reaped";
}

TEST(OpenWithDesktop, RefusesOptionLikeTextAndAMissingOpener)
{
    StubOpener stub;
    for (const char* refused : {"", "-x", "--help"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(openWithDesktop(refused));
    }
    // Checked at once, without polling: a refusal must not have started a process at all.
    EXPECT_TRUE(noChildren());
    EXPECT_FALSE(fs::exists(stub.out));

    // A search path without any xdg-open in it; the text itself is acceptable, so the missing
    // program is what makes the call fail.
    TempDir empty;
    ::setenv("PATH", empty.path.c_str(), 1);
    EXPECT_FALSE(openWithDesktop("https://example.org/"));
    EXPECT_TRUE(noChildren());
}

TEST(OpenWithDesktop, WithoutAReaperThreadTheNextCallReapsTheOpener)
{
    StubOpener stub;
    ASSERT_TRUE(waitFor(noChildren));
    // A starter that throws stands for a system that cannot make another thread. The opener must
    // still start, but nobody waits for it.
    const detail::ReaperStarter previous = detail::replaceReaperStarter(
        [](pid_t) { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); });
    EXPECT_TRUE(openWithDesktop("/first"));
    // Put back before the second call, which then has its own reaper and has the leftover child to
    // collect as well.
    detail::replaceReaperStarter(previous);
    ASSERT_TRUE(waitFor([] {
        const std::vector<Child> children = childrenOfThisProcess();
        return children.size() == 1 && children[0].state == 'Z';
    })) << "the unreaped opener should linger as a zombie until the next call";

    // Removed so that its reappearance proves the second opener ran.
    fs::remove(stub.out);
    EXPECT_TRUE(openWithDesktop("/second"));
    ASSERT_TRUE(waitFor([&] { return fs::exists(stub.out); }));
    EXPECT_EQ(test::readFile(stub.out), "1\n/second\n");
    EXPECT_TRUE(waitFor(noChildren));
}

}  // namespace
}  // namespace korvale
