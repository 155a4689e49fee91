/*
 * Exercises local path checks, atomic file replacement and the per-directory server lock against a
 * real temporary directory, using real links, fifos, file locks and forked processes. Each test
 * builds its own TempDir, so no state passes from one to the next. The cleanup tests share a pair
 * of helpers: plantAround fills a directory with stale pending files and with look-alikes, then
 * expectOnlyStaleRemoved checks what a write or a lock left behind. Tests that fork use pipes to
 * put parent and child in step, and reap the child before looking at what it left.
 */
#include "net/protocol/server_files.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace korvale::net {
namespace {

namespace fs = std::filesystem;
using korvale::test::TempDir;
using korvale::test::readFile;



// Counts names that contain ".pending-" anywhere, directly in this directory only. Files in use
// count as well as stale ones, so a live writer shows up as 1.
int pendingFiles(const fs::path& directory)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (entry.path().filename().string().find(".pending-") != std::string::npos) {
            ++count;
        }
    }
    return count;
}

TEST(CheckLocalPath, RefusesSharesControlBytesAndLinks)
{
    TempDir dir;
    fs::create_directory(dir.path / "real");
    fs::create_directory_symlink(dir.path / "real", dir.path / "link");
    const std::string notLocal = "Choose a local filesystem path.";
    const std::string linked = "Linked files/directories cannot be used for server management.";
    struct Case {
        std::string path;
        bool ok;
        std::string error;
    };
    // Two leading separators of either kind, even mixed, mark a share. The long path has 32768
    // characters. Missing components are accepted, because a server file may not exist yet, while
    // a link is refused both as the last component and further up. The case with ".." shows that a
    // link is still found when the path first goes through another directory.
    const Case cases[] = {
        {"//server/share", false, notLocal},
        {"\\\\server\\share", false, notLocal},
        {"/\\server", false, notLocal},
        {"\\/server", false, notLocal},
        {"", false, notLocal},
        {(dir.path / "tab\there").string(), false, notLocal},
        {(dir.path / "new\nline").string(), false, notLocal},
        {(dir.path / "del\x7f").string(), false, notLocal},
        {"/" + std::string(32767, 'a'), false, notLocal},
        {(dir.path / "real" / "server.cfg").string(), true, ""},
        {(dir.path / "caf\xc3\xa9" / "world").string(), true, ""},
        {(dir.path / "missing" / "deeper" / "file").string(), true, ""},
        {(dir.path / "link").string(), false, linked},
        {(dir.path / "link" / "server.cfg").string(), false, linked},
        {(dir.path / "real" / ".." / "link" / "x").string(), false, linked},
        {"/", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 80));
        // Starts with text in it, so the accepted cases also prove that success clears the
        // message.
        std::string error = "stale";
        EXPECT_EQ(checkLocalPath(c.path, error), c.ok);
        EXPECT_EQ(error, c.error);
    }
}

// A regular file used as a directory makes the lookup fail with something other than "not found".
// A merely missing component passes in the test above, so the two outcomes must stay apart.
TEST(CheckLocalPath, ReportsComponentsThatCannotBeInspected)
{
    TempDir dir;
    std::ofstream(dir.path / "plain") << "x";
    std::string error;
    EXPECT_FALSE(checkLocalPath(dir.path / "plain" / "below", error));
    // rfind with position 0 can match only at the start, which makes this a prefix check. The rest
    // of the message is left open.
    EXPECT_EQ(error.rfind("Could not inspect local path: ", 0), 0u) << error;
}

TEST(WriteFileAtomically, ReplacesCreatesAndKeepsSecretsPrivate)
{
    TempDir dir;
    // Neither "a" nor "b" exists, so the first write has to create both parent directories.
    const fs::path target = dir.path / "a" / "b" / "server.cfg";
    std::string error = "stale";
    ASSERT_TRUE(writeFileAtomically(target, "first", error)) << error;
    EXPECT_EQ(error, "");
    // The length is passed because the text contains a zero byte: without it the string would stop
    // after "sec". All 8 bytes must reach the file.
    ASSERT_TRUE(writeFileAtomically(target, std::string("sec\0ond\n", 8), error)) << error;
    EXPECT_EQ(readFile(target), std::string("sec\0ond\n", 8));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // Checked after the second write, so the private mode holds for a file that replaced an
    // earlier one, not just for a new one.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Empty contents are a valid write and leave an empty file, not an error or the old text.
    ASSERT_TRUE(writeFileAtomically(target, "", error));
    EXPECT_EQ(readFile(target), "");
    EXPECT_EQ(pendingFiles(target.parent_path()), 0);
}

TEST(WriteFileAtomically, RefusesWhatIsNotARegularFileAndLeavesItAlone)
{
    TempDir dir;
    fs::create_directory(dir.path / "directory");
    std::ofstream(dir.path / "real.cfg") << "original";
    fs::create_symlink(dir.path / "real.cfg", dir.path / "link.cfg");
    // Opening a fifo can block until the other end is opened, so the type has to be found out
    // without waiting on it.
    ASSERT_EQ(::mkfifo((dir.path / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string error;
    };
    const Case cases[] = {
        {"directory", "Server file is not a regular file."},
        {"fifo", "Server file is not a regular file."},
        {"link.cfg", "Linked files/directories cannot be used for server management."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(writeFileAtomically(dir.path / c.name, "new", error));
        EXPECT_EQ(error, c.error);
    }
    // A refused write must not have replaced the directory or the link by a regular file, nor
    // written through the link into real.cfg.
    EXPECT_TRUE(fs::is_directory(dir.path / "directory"));
    EXPECT_TRUE(fs::is_symlink(dir.path / "link.cfg"));
    EXPECT_EQ(readFile(dir.path / "real.cfg"), "original");
    EXPECT_EQ(pendingFiles(dir.path), 0);
}

TEST(WriteFileAtomically, AKilledWriterLeavesTheOldOrTheNewFileWhole)
{
    TempDir dir;
    const fs::path target = dir.path / "checkpoint.kvs";
    // The two contents differ in letter and in length, 1048576 against 1048583 bytes, so a cut-off
    // or mixed file equals neither. The size also makes each write long enough for a kill to land
    // inside it.
    const std::string contents[2] = {std::string(1 << 20, 'A'), std::string((1 << 20) + 7, 'B')};
    std::string error;
    // Puts a whole file in place first, so that there is an old version to fall back on from the
    // first round on.
    ASSERT_TRUE(writeFileAtomically(target, contents[0], error)) << error;
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE(round);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            std::string childError;
            // Alternates the contents beginning with the B text: i = 0 writes contents[1], i = 1
            // writes contents[0]. The loop ends only by the kill or by a failure, which exits with
            // its own code.
            for (int i = 0;; ++i) {
                if (!writeFileAtomically(target, contents[(i + 1) % 2], childError)) {
                    ::_exit(3);
                }
                // One byte per finished write lets the parent count them.
                const char done = 'w';
                if (::write(ready[1], &done, 1) != 1) {
                    ::_exit(4);
                }
            }
        }
        ::close(ready[1]);
        // Kill after a growing number of finished writes, while the next is under way.
        for (int i = 0; i < round; ++i) {
            char done = 0;
            // The parent has closed its own write end, so if the child exits early this read
            // returns 0 and the test fails instead of hanging.
            ASSERT_EQ(::read(ready[0], &done, 1), 1);
        }
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting comes before reading the target: only once the child is gone can it no longer
        // replace the file.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(ready[0]);
        // Tells the intended kill from a child that gave up with exit code 3 or 4.
        EXPECT_TRUE(WIFSIGNALED(status));
        const std::string now = readFile(target);
        // Compared inside EXPECT_TRUE so that a failure prints the size and not a megabyte of
        // letters.
        EXPECT_TRUE(now == contents[0] || now == contents[1]) << "size " << now.size();
    }
}

// Stale pending files planted beside server files, and look-alikes that must stay.
struct PlantedPending {
    std::vector<std::string> stale;  // left by writers that died: removed
    std::vector<std::string> kept;   // anything else: left as it is
    fs::path outside;                // target of a planted link; must stay untouched
    int heldFd = -1;                 // a live writer's pending file, flock held
    // Closing the descriptor also ends its flock, so the object has to outlive the checks that
    // count on a live writer.
    ~PlantedPending()
    {
        if (heldFd >= 0) {
            ::close(heldFd);
        }
    }
};

// Replaces an existing file of that name. The parent directory must already exist, as a failed
// open is not reported here.
void plant(const fs::path& path, const std::string& text = "secret")
{
    std::ofstream(path, std::ios::binary) << text;
}

// Plants in directory, around the target file name: stale pending files of the
// target, the same names as a link, a directory, a fifo, a file held by a live
// writer, a file of another user (when we may give one away), and names that only
// look alike.
void plantAround(const fs::path& directory, const std::string& target, const std::vector<std::string>& staleNames,
                 PlantedPending& planted)
{
    for (const std::string& name : staleNames) {
        plant(directory / name);
        planted.stale.push_back(name);
    }
    // Lies beside the directory, not in it: for "profile" it is "profile-outside". Callers
    // therefore pass a subdirectory of their TempDir, which keeps this file inside the temporary
    // tree.
    planted.outside = directory.parent_path() / (directory.filename().string() + "-outside");
    plant(planted.outside, "outside");
    fs::create_symlink(planted.outside, directory / (target + ".pending-11-1"));
    fs::create_directory(directory / (target + ".pending-12-1"));
    // The ASSERT macros return from the enclosing function, which is why this helper returns void.
    ASSERT_EQ(::mkfifo((directory / (target + ".pending-13-1")).c_str(), 0600), 0);
    const fs::path held = directory / (target + ".pending-14-1");
    plant(held);
    planted.heldFd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(planted.heldFd, 0);
    // A flock belongs to the open file description, not to the process. Code in this same process
    // that opens the file anew meets the lock just as it would meet another writer's.
    ASSERT_EQ(::flock(planted.heldFd, LOCK_EX), 0);
    planted.kept.insert(planted.kept.end(), {target + ".pending-11-1", target + ".pending-12-1",
                                             target + ".pending-13-1", target + ".pending-14-1"});
    // Giving a file away needs privileges, so this case is planted only when the tests run as
    // root.
    if (::geteuid() == 0) {
        const fs::path foreign = directory / (target + ".pending-15-1");
        plant(foreign);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        planted.kept.push_back(foreign.filename().string());
    }
    // Each name breaks the pattern of target, ".pending-", number, dash, number in one way: a
    // missing or empty number, a letter, a third number, a suffix, a prefix or another target. The
    // last entry is the target itself, so it already exists when the tested call runs. The
    // std::string around the literal keeps the elements of one type, which the braced list needs.
    for (const std::string& name :
         {target + ".pending-", target + ".pending-1", target + ".pending-1-", target + ".pending--1",
          target + ".pending-x-1", target + ".pending-1-2-3", target + ".pending-1-2.bak", target + ".pendingx-1-2",
          "x" + target + ".pending-1-2", std::string("other.cfg.pending-1-2"), target}) {
        plant(directory / name);
        planted.kept.push_back(name);
    }
}

void expectOnlyStaleRemoved(const fs::path& directory, const PlantedPending& planted)
{
    for (const std::string& name : planted.stale) {
        // symlink_status looks at the entry itself, so a planted link counts as present whatever
        // has become of its target.
        EXPECT_FALSE(fs::exists(fs::symlink_status(directory / name))) << name;
    }
    for (const std::string& name : planted.kept) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(directory / name))) << name;
    }
    // Fails if the cleanup, or a write, went through the planted link.
    EXPECT_EQ(readFile(planted.outside), "outside");
}

TEST(WriteFileAtomically, RemovesPendingFilesOfDeadWritersOfTheSameTarget)
{
    TempDir dir;
    const fs::path directory = dir.path / "profile";
    fs::create_directory(directory);
    PlantedPending planted;
    // The numbers need not belong to any process that ran: a long one, a single digit and 0-0 are
    // all stale once nobody holds a lock on the file.
    plantAround(directory, "server.cfg",
                {"server.cfg.pending-123456789-1", "server.cfg.pending-1-99", "server.cfg.pending-0-0"}, planted);
    std::string error;
    ASSERT_TRUE(writeFileAtomically(directory / "server.cfg", "new", error)) << error;
    EXPECT_EQ(readFile(directory / "server.cfg"), "new");
    expectOnlyStaleRemoved(directory, planted);
}

TEST(WriteFileAtomically, AWriteAfterAKilledWriterLeavesNoPendingFile)
{
    TempDir dir;
    const fs::path target = dir.path / "status.txt";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(target, "old", error)) << error;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Stands for a writer killed between creating its pending file and the rename.
        const std::string pending = target.string() + ".pending-42-7";
        const int fd = ::open(pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // Takes the flock before writing and before reporting, so the parent never sees this
        // pending file unlocked while the child lives.
        const bool ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::write(fd, "half", 4) == 4;
        const char done = ok ? 'y' : 'n';
        if (::write(ready[1], &done, 1) != 1) {
            ::_exit(4);
        }
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char done = 0;
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ::close(ready[0]);
    // While it lives, its pending file is in use and stays.
    EXPECT_TRUE(writeFileAtomically(target, "while alive", error)) << error;
    // The one left is the child's. The parent's write has already renamed or removed its own.
    EXPECT_EQ(pendingFiles(dir.path), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    // The kernel drops the flock when the child ends, so the next write may treat the file as
    // stale only after this wait.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Checked only now, so that a failed setup in the child does not leave it paused behind the
    // test.
    ASSERT_EQ(done, 'y');
    ASSERT_TRUE(writeFileAtomically(target, "new", error)) << error;
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(pendingFiles(dir.path), 0);
}

TEST(ServerLock, OnlyOneHolderAtATime)
{
    TempDir dir;
    // Neither directory exists yet, so acquire has to create them both.
    const fs::path locked = dir.path / "world" / "nested";
    ServerLock first;
    EXPECT_FALSE(first.isHeld());
    ASSERT_TRUE(first.acquire(locked));
    EXPECT_TRUE(first.isHeld());
    EXPECT_TRUE(fs::is_regular_file(locked / "server.lock"));
    struct stat info {};
    ASSERT_EQ(::stat((locked / "server.lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The lock works between two handles in one process, not just between processes.
    ServerLock second;
    EXPECT_FALSE(second.acquire(locked));
    EXPECT_FALSE(second.isHeld());
    // A handle that holds a lock refuses another and keeps its own.
    EXPECT_FALSE(first.acquire(dir.path / "other"));
    EXPECT_TRUE(first.isHeld());

    first.release();
    EXPECT_FALSE(first.isHeld());
    // Releasing gives up the lock but leaves the file, so its presence alone does not mean that
    // the directory is in use.
    EXPECT_TRUE(fs::exists(locked / "server.lock"));
    EXPECT_TRUE(second.acquire(locked));
    {
        // Succeeds only if the refused attempt of the first handle left no lock on "other".
        // Leaving the scope must then release it, or the acquire after the block would fail. That
        // one also shows that a released handle can be used again.
        ServerLock scoped;
        EXPECT_TRUE(scoped.acquire(dir.path / "other"));
    }
    EXPECT_TRUE(first.acquire(dir.path / "other"));
}

TEST(ServerLock, AnotherProcessHoldingTheLockKeepsUsOut)
{
    TempDir dir;
    // One pipe carries the child's result to the parent, the other tells the child when it may
    // exit. Without the second, the child could be gone before the parent has tried the lock.
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Created after the fork, so the lock belongs to the child alone. The child leaves through
        // _exit, which runs no destructors, so it is the end of the process that frees the lock.
        ServerLock lock;
        const char answer = lock.acquire(dir.path) ? 'y' : 'n';
        if (::write(toParent[1], &answer, 1) != 1) {
            ::_exit(2);
        }
        char go = 0;
        ::read(toChild[0], &go, 1);  // hold until the parent has tried
        ::_exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(toParent[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    ServerLock lock;
    EXPECT_FALSE(lock.acquire(dir.path));
    const char go = 'g';
    ASSERT_EQ(::write(toChild[1], &go, 1), 1);
    int status = 0;
    // The child must be reaped before the next attempt, or the lock might still be held.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The lock ended with the process that held it.
    EXPECT_TRUE(lock.acquire(dir.path));
    for (const int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) {
        ::close(fd);
    }
}

TEST(ServerLock, AcquiringRemovesStalePendingFilesOfServerFiles)
{
    TempDir dir;
    const fs::path directory = dir.path / "control";
    fs::create_directory(directory);
    PlantedPending planted;
    // Taking the lock cleans up after a set of file names, where a write cleans up only after its
    // own target. The identity file has another pattern: 16 lowercase hex digits in place of two
    // numbers.
    plantAround(directory, "status.txt",
                {"status.txt.pending-5-1", "ready.txt.pending-5-2", "dashboard.txt.pending-5-3",
                 "stop.done.pending-5-4", "snapshot.done.pending-5-5", "admin.done.pending-5-6",
                 "server-identity.txt.pending-0123456789abcdef"},
                planted);
    // Near misses: a file name outside the set, uppercase hex digits, 15 digits instead of 16, and
    // no dash after "pending".
    for (const char* name : {"notes.txt.pending-1-2", "server-identity.txt.pending-0123456789ABCDEF",
                             "server-identity.txt.pending-0123456789abcde", "checkpoint.pending"}) {
        plant(directory / name);
        planted.kept.push_back(name);
    }
    ServerLock lock;
    ASSERT_TRUE(lock.acquire(directory));
    expectOnlyStaleRemoved(directory, planted);

    // A handle refused the lock touches nothing: the holder may be writing.
    for (const std::string& name : planted.stale) {
        // Puts the same names back while the first handle still holds the lock. They were
        // removable a moment ago, so if they now stay, it is because the lock was refused.
        plant(directory / name);
    }
    ServerLock refused;
    EXPECT_FALSE(refused.acquire(directory));
    for (const std::string& name : planted.stale) {
        EXPECT_TRUE(fs::exists(directory / name)) << name;
    }
}

// Covers a lock file that is a link, one that is a fifo, and a proper directory reached through a
// link. Each must fail without blocking and leave the handle unheld.
TEST(ServerLock, RefusesALinkedOrSpecialLockFile)
{
    TempDir dir;
    fs::create_directory(dir.path / "linked");
    std::ofstream(dir.path / "elsewhere") << "";
    fs::create_symlink(dir.path / "elsewhere", dir.path / "linked" / "server.lock");
    fs::create_directory(dir.path / "fifo");
    ASSERT_EQ(::mkfifo((dir.path / "fifo" / "server.lock").c_str(), 0600), 0);
    fs::create_directory(dir.path / "real");
    fs::create_directory_symlink(dir.path / "real", dir.path / "via-link");
    for (const char* name : {"linked", "fifo", "via-link"}) {
        SCOPED_TRACE(name);
        ServerLock lock;
        EXPECT_FALSE(lock.acquire(dir.path / name));
        EXPECT_FALSE(lock.isHeld());
    }
}

}  // namespace
}  // namespace korvale::net
