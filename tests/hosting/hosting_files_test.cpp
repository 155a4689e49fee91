/*
 * Checks path validation, whole-file writes and size-limited reads against real folders, links,
 * FIFOs and permission bits, with a fresh temporary folder for each test that plants files.
 * Failure takes two forms here: the require and write functions throw std::runtime_error, whose
 * text callers can see, while readSmallFile answers with an empty string. The umask and the
 * working directory belong to the whole process, so a test that changes one also puts it back.
 */
#include "hosting/hosting_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "hosting/managed_server.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;

// The message requireSafePath raised, "" when it passed.
std::string safePathMessage(const fs::path& path)
{
    try {
        requireSafePath(path);
        return "";
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

// Uses lstat, so a link would report its own mode and not its target's. The mask drops the file
// type and keeps the permission, set-id and sticky bits: a regular file with st_mode 0100600 gives
// 0600.
unsigned modeOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Names in the folder other than the given ones.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(SafePath, PassesRealEntriesAndMissingTailsAndRefusesEveryLinkOrSpecialPrefix)
{
    test::TempDir temp;
    const fs::path& t = temp.path;
    fs::create_directories(t / "dir" / "sub");
    test::plant(t / "dir" / "file.txt", "x");
    fs::create_directory_symlink(t / "dir", t / "dirlink");
    fs::create_symlink(t / "nowhere", t / "dangling");
    fs::create_symlink(t / "dir" / "file.txt", t / "filelink");
    ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);

    // A refusal names the first offending prefix, not the whole path asked about: dirlink/sub is
    // refused as dirlink. The two strings differ in the cases below a link and match where the
    // link or FIFO is itself the last element.
    struct Case {
        const char* name;
        fs::path path;
        std::string refusedPrefix;  // empty: the path passes
    };
    const std::string linked = "Linked or special paths are not supported: ";
    // The passing rows show that only links and special files are refused here. A missing tail
    // passes, and so does a child below a regular file, although no such child could exist.
    const Case cases[] = {
        {"folder", t / "dir" / "sub", ""},
        {"file", t / "dir" / "file.txt", ""},
        {"missing tail", t / "dir" / "new" / "deeper" / "server.log", ""},
        {"below a file", t / "dir" / "file.txt" / "child", ""},
        {"dot-dot folded", t / "dir" / "sub" / ".." / "file.txt", ""},
        {"link to a folder", t / "dirlink" / "sub", (t / "dirlink").string()},
        {"link as the last element", t / "dirlink", (t / "dirlink").string()},
        {"link to a file", t / "filelink", (t / "filelink").string()},
        {"dangling link", t / "dangling", (t / "dangling").string()},
        {"below a dangling link", t / "dangling" / "server.log", (t / "dangling").string()},
        {"fifo", t / "fifo", (t / "fifo").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(safePathMessage(c.path), c.refusedPrefix.empty() ? "" : linked + c.refusedPrefix);
    }
    // A relative path is judged by its absolute form.
    const fs::path before = fs::current_path();
    // The checks that follow are EXPECTs, which carry on after a failure, so the old working
    // directory is restored either way. An ASSERT would return from the test with the process
    // still inside a folder that is about to go.
    fs::current_path(t);
    EXPECT_EQ(safePathMessage("dangling/x"), linked + (t / "dangling").string());
    EXPECT_EQ(safePathMessage("dir/x"), "");
    fs::current_path(before);
}

TEST(RegularEntry, AcceptsOnlyTheAskedKindWithoutFollowingLinks)
{
    test::TempDir temp;
    const fs::path& t = temp.path;
    fs::create_directory(t / "dir");
    test::plant(t / "file", "x");
    fs::create_directory_symlink(t / "dir", t / "dirlink");
    fs::create_symlink(t / "file", t / "filelink");
    ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
    // The name is also the entry's name under the temporary folder. A row with both flags false
    // must be refused as a folder and as a file; "missing" is deliberately never created.
    struct Case {
        const char* name;
        bool directory;
        bool file;
    };
    const Case cases[] = {
        {"dir", true, false},     {"file", false, true},     {"dirlink", false, false},
        {"filelink", false, false}, {"fifo", false, false},  {"missing", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isRegularEntry(t / c.name, true), c.directory);
        EXPECT_EQ(isRegularEntry(t / c.name, false), c.file);
    }
    // ADD_FAILURE is reached only when nothing was thrown, so a helper that silently accepts the
    // link cannot pass this block.
    try {
        requireRegularEntry(t / "filelink", false);
        ADD_FAILURE() << "a link passed";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Not a regular file: " + (t / "filelink").string());
    }
    try {
        requireRegularEntry(t / "file", true);
        ADD_FAILURE() << "a file passed as a directory";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Not a regular directory: " + (t / "file").string());
    }
}

TEST(UniqueSuffix, SuffixesMadeTogetherDifferAndAreProfileIdentifiers)
{
    std::set<std::string> seen;
    std::set<std::string> randomParts;
    for (int i = 0; i < 2000; ++i) {
        // Identifiers may have up to 64 characters, so a suffix of at most 33 leaves at least 31
        // for whatever is put in front of it.
        const std::string suffix = makeUniqueSuffix();
        EXPECT_TRUE(isValidServerId(suffix)) << suffix;
        EXPECT_LE(suffix.size(), 33u) << suffix;
        EXPECT_TRUE(seen.insert(suffix).second) << "repeated " << suffix;
        const std::size_t dash = suffix.find('-');
        // This must stop the test: npos + 1 wraps to 0, so substr would return the whole suffix
        // and the count of random parts would prove nothing.
        ASSERT_NE(dash, std::string::npos);
        EXPECT_NE(suffix[0], '0');
        randomParts.insert(suffix.substr(dash + 1));
    }
    // The random parts alone differ, so suffixes that share a microsecond (how many do
    // depends on the machine's speed) still differ.
    EXPECT_EQ(randomParts.size(), seen.size());
}

TEST(ManagedFile, WritesOwnerOnlyReplacesWholeAndLeavesNoPendingFile)
{
    test::TempDir temp;
    const fs::path target = temp.path / "process.txt";
    // With no umask the 0600 seen below must come from the writer itself. A umask of 077 would
    // turn a careless 0666 into 0600 and hide the difference.
    const mode_t old = ::umask(0);
    writeManagedFile(target, "1234 0\n");
    ::umask(old);
    EXPECT_EQ(test::readFile(target), "1234 0\n");
    EXPECT_EQ(modeOf(target), 0600u);
    // The explicit length keeps the bytes after the NUL, where a plain literal would stop at 4.
    // These 6 bytes also replace 7, so a write in place without truncation would leave the old
    // final newline behind.
    writeManagedFile(target, std::string("a\r\nb\0c", 6));
    EXPECT_EQ(test::readFile(target), std::string("a\r\nb\0c", 6));
    EXPECT_EQ(namesIn(temp.path), std::set<std::string>{"process.txt"});
}

TEST(ManagedFile, RefusesMissingParentsAndLinkedTargetsCreatingNothing)
{
    test::TempDir temp;
    const fs::path missing = temp.path / "absent" / "process.txt";
    try {
        writeManagedFile(missing, "x");
        ADD_FAILURE() << "wrote without a parent folder";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Could not write " + missing.string());
    }
    // The missing parent is not created on the writer's way to failing.
    EXPECT_TRUE(namesIn(temp.path).empty());

    // A dangling link must not lead the write to its target.
    fs::create_symlink(temp.path / "elsewhere", temp.path / "server.log");
    try {
        writeManagedFile(temp.path / "server.log", "x");
        ADD_FAILURE() << "wrote through a dangling link";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Linked or special paths are not supported: " + (temp.path / "server.log").string());
    }
    EXPECT_FALSE(fs::exists(temp.path / "elsewhere"));

    // A rename that fails (a folder holds the name) leaves no pending file behind.
    fs::create_directory(temp.path / "status.txt");
    EXPECT_THROW(writeManagedFile(temp.path / "status.txt", "x"), std::runtime_error);
    // server.log is the dangling link planted above, still in place after the refused write. The
    // extra parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(namesIn(temp.path), (std::set<std::string>{"server.log", "status.txt"}));
}

TEST(ManagedFile, AReaderBesideRewritesSeesOldOrNewNeverAMix)
{
    test::TempDir temp;
    const fs::path target = temp.path / "status.txt";
    // The texts differ in both letter and length, and both fit the reader's limit of 16384, so a
    // blend, a cut-off text or an empty answer all count as mixed. The target must therefore never
    // be absent, even for a moment, between two versions.
    const std::string first(3000, 'a');
    const std::string second(5000, 'b');
    writeManagedFile(target, first);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> mixed{0};
    std::thread reader([&] {
        while (!done.load()) {
            const std::string seen = readSmallFile(target, 16384);
            if (seen != first && seen != second) {
                ++mixed;
            }
            ++reads;
        }
    });
    // Starts with the second text because the first is already in place, so every write changes
    // the content.
    for (int i = 0; i < 1000; ++i) {
        writeManagedFile(target, i % 2 == 0 ? second : first);
    }
    done = true;
    reader.join();
    // Without at least one read, a mixed count of zero would say nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(mixed.load(), 0);
}

TEST(SmallFile, ReadsOnlyRegularFilesUpToTheLimit)
{
    test::TempDir temp;
    const fs::path& t = temp.path;
    // The limit is inclusive: 100 bytes pass a limit of 100, while 101 give an empty string and
    // not the first 100 bytes.
    test::plant(t / "exact", std::string(100, 'x'));
    test::plant(t / "over", std::string(101, 'x'));
    fs::create_symlink(t / "exact", t / "link");
    ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(readSmallFile(t / "exact", 100), std::string(100, 'x'));
    EXPECT_EQ(readSmallFile(t / "over", 100), "");
    EXPECT_EQ(readSmallFile(t / "link", 100), "");
    EXPECT_EQ(readSmallFile(t / "fifo", 100), "");  // returns at once, no writer needed
    EXPECT_EQ(readSmallFile(t / "missing", 100), "");

    // A large limit reads a file of any size below it whole, and files that report
    // size 0 (those under /proc) whole as well.
    const std::string big(200000, 'b');
    test::plant(t / "big", big);
    // Compared inside EXPECT_TRUE so that a failure does not print 200000 characters. The limit is
    // 64 * 2^20 = 67108864 bytes.
    EXPECT_TRUE(readSmallFile(t / "big", 64u << 20) == big);
    EXPECT_EQ(readSmallFile(t / "big", 199999), "");
    std::ifstream maxPid("/proc/sys/kernel/pid_max");
    std::string expected;
    std::getline(maxPid, expected);
    // The expected value is read from the running machine, and getline drops the newline that the
    // file ends with, so it is added back.
    EXPECT_EQ(readSmallFile("/proc/sys/kernel/pid_max", 64), expected + "\n");
}

TEST(PrivateDirectories, NewFoldersAreOwnerOnlyWhateverTheUmask)
{
    test::TempDir temp;
    fs::create_directory(temp.path / "kept");
    // Set explicitly because create_directory's result depends on the umask the test was started
    // with.
    fs::permissions(temp.path / "kept", fs::perms(0755));
    const mode_t old = ::umask(0);
    makePrivateDirectories(temp.path / "kept" / "a" / "b");
    ::umask(old);
    EXPECT_EQ(modeOf(temp.path / "kept"), 0755u);  // what existed stays as it was
    EXPECT_EQ(modeOf(temp.path / "kept" / "a"), 0700u);
    EXPECT_EQ(modeOf(temp.path / "kept" / "a" / "b"), 0700u);
}

}  // namespace
}  // namespace korvale
