/*
 * Checks the file side of saving on a real temporary directory: stamps and ids, new world folders,
 * path containment, listings, atomic writes and bounded reads. Listing and reading are tried both
 * by path and through a directory descriptor, and the two agree except that the descriptor read
 * refuses links. Folders, FIFOs and links are planted under save names to show what each operation
 * makes of them. Most refusals are compared with their full sentence, so a change of wording
 * breaks these tests. The last test forks two processes that write the same name.
 */
#include "save/save_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "save/save_store.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::plant;
using test::readFile;
using test::TempDir;

// Uses lstat, so a link is reported as itself and not as its target. The mask keeps only the nine
// permission bits.
unsigned modeOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

std::vector<std::string> namesIn(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator promises no order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the order of the paths, because the order of a listing is part of what is tested.
std::vector<std::string> fileNames(const std::vector<fs::path>& paths)
{
    std::vector<std::string> names;
    for (const fs::path& path : paths) {
        names.push_back(path.filename().string());
    }
    return names;
}

std::string utcDate()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc {};
    ::gmtime_r(&now, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &utc);
    return text;
}

TEST(UtcSaveStamp, HasItsLayoutAndNeverRepeats)
{
    // The date is taken before and after the stamps, so a run that crosses midnight UTC still
    // matches one of the two.
    const std::string before = utcDate();
    const std::string first = utcSaveStamp();
    const std::string second = utcSaveStamp();
    const std::string after = utcDate();
    for (const std::string& stamp : {first, second}) {
        SCOPED_TRACE(stamp);
        // Eight date digits, T, nine digits of time down to the millisecond, an underscore and an
        // eight-character counter make 8 + 1 + 9 + 1 + 8 = 27.
        ASSERT_EQ(stamp.size(), 27u);
        EXPECT_TRUE(stamp.substr(0, 8) == before || stamp.substr(0, 8) == after);
        EXPECT_EQ(stamp[8], 'T');
        EXPECT_EQ(stamp[18], '_');
        for (std::size_t i : {9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u}) {
            EXPECT_TRUE(stamp[i] >= '0' && stamp[i] <= '9') << i;
        }
        EXPECT_LT(std::stoi(stamp.substr(9, 2)), 24);
        EXPECT_TRUE(isValidPlaythroughId("world-" + stamp));
    }
    // Made in the same millisecond or not, the counter tells them apart.
    EXPECT_EQ(std::stoul(second.substr(19)), std::stoul(first.substr(19)) + 1);
}

TEST(IsValidPlaythroughId, AcceptsOnlyShortPlainNames)
{
    struct Case {
        std::string id;
        bool valid;
    };
    // The longest valid id has 80 bytes. A dot is refused anywhere, which also rules out "." and
    // "..". The last id is built with an explicit length of 3, so its null byte is kept and the id
    // is judged whole; cut at the null it would be the valid "a".
    const Case cases[] = {
        {"world-20250102T030405678_00000000", true},
        {"A_b-9", true},
        {std::string(80, 'q'), true},
        {"", false},
        {std::string(81, 'q'), false},
        {".", false},
        {"..", false},
        {"a.b", false},
        {"a b", false},
        {"a/b", false},
        {"caf\xc3\xa9", false},
        {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(isValidPlaythroughId(c.id), c.valid);
    }
}

TEST(CreateWorld, WritesTheCleanedNamePrivately)
{
    struct Case {
        const char* what;
        std::string name;
        std::string written;
    };
    // Control bytes are dropped before the cut to 80 bytes: two line feeds and 85 letters still
    // give 80 letters. Spaces and the bytes of UTF-8 letters stay. A name with nothing left
    // becomes the default one, and the file always ends in a line feed.
    const Case cases[] = {
        {"100 letters", std::string(100, 'x'), std::string(80, 'x') + "\n"},
        {"only tabs and line feeds", "\t\n\t\n", "Desert expedition\n"},
        {"empty", "", "Desert expedition\n"},
        {"a tab inside", "A\tB", "AB\n"},
        {"delete and controls dropped, UTF-8 kept", "\x7f Caf\xc3\xa9\x01 ", " Caf\xc3\xa9 \n"},
        {"80 kept after dropped bytes", "\n\n" + std::string(85, 'y'), std::string(80, 'y') + "\n"},
    };
    TempDir dir;
    const SaveStore store{dir.path / "new" / "root"};  // not there yet: made on the way
    std::vector<std::string> ids;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = store.createWorld(c.name);
        ASSERT_FALSE(id.empty());
        EXPECT_EQ(id.rfind("world-", 0), 0u);
        EXPECT_TRUE(isValidPlaythroughId(id));
        EXPECT_EQ(readFile(store.root / id / "name.txt"), c.written);
        EXPECT_EQ(modeOf(store.root / id / "name.txt"), 0600u);
        EXPECT_EQ(modeOf(store.root / id), 0700u);
        EXPECT_EQ(namesIn(store.root / id), std::vector<std::string>{"name.txt"});
        ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    // Sorting puts equal ids side by side, so unique returns the end only when no two ids are
    // equal.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());

    // Where a plain file stands in place of the root or its parent, createWorld answers with an
    // empty id and leaves the file alone.
    plant(dir.path / "plain", "x");
    EXPECT_EQ(SaveStore{dir.path / "plain"}.createWorld("x"), "");
    EXPECT_EQ(SaveStore{dir.path / "plain" / "below"}.createWorld("x"), "");
    EXPECT_EQ(readFile(dir.path / "plain"), "x");
}

TEST(IsStrictlyInside, ResolvesLinksAndDotDot)
{
    TempDir dir;
    const fs::path root = dir.path / "root";
    fs::create_directories(root / "world-1");
    fs::create_directory(dir.path / "outside");
    // The link "out" leads from the root to a folder beside it, and "alias" leads from beside the
    // root into it. The answer goes by where a path ends up: out/x is not inside although it is
    // spelled under the root, and alias/x is.
    fs::create_directory_symlink(dir.path / "outside", root / "out");
    fs::create_directory_symlink(root / "world-1", dir.path / "alias");
    struct Case {
        fs::path path;
        fs::path base;
        bool inside;
    };
    // The root is not inside itself, however it is spelled. Paths that do not exist yet, such as
    // root/x, still get an answer. "rootless" begins with the same letters as "root", so comparing
    // the paths as plain text would wrongly accept it.
    const Case cases[] = {
        {root, root, false},
        {root / "", root, false},
        {root / ".", root, false},
        {root / "x", root, true},
        {root / "world-1" / "manual_1.sav", root, true},
        {root / "x" / ".." / ".." / "y", root, false},
        {root / "world-1" / ".." / "world-2", root, true},
        {root / "out", root, false},
        {root / "out" / "x", root, false},
        {dir.path / "alias" / "x", root, true},
        {dir.path / "rootless", root, false},
        {root / "x", root / "", true},
        {dir.path, root, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string() + " in " + c.base.string());
        EXPECT_EQ(isStrictlyInside(c.path, c.base), c.inside);
    }
}

TEST(ListSaveFiles, KeepsOnlySaveFilesNewestFirst)
{
    TempDir dir;
    const fs::path world = dir.path / "world-1";
    fs::create_directory(world);
    // A save name starts with auto_ or manual_ in lower case and ends in .sav. This drops
    // notes.sav, AUTO_1.sav, auto_1.SAV and the temporary name, which goes on after .sav.
    for (const char* name : {"auto_1.sav", "manual_1.sav", "notes.sav", "AUTO_1.sav", "auto_1.SAV",
                             "auto_1.sav.tmp_20250102T030405678_00000003",
                             "auto_20240101T000000000_00000009.sav", "manual_20250102T030405678_00000001.sav",
                             "auto_20250102T030405678_00000002.sav", "manual_20000101_000000.sav", "name.txt"}) {
        plant(world / name, "x");
    }
    // A good name is not enough: a folder is left out, and so are links, even one to a real save
    // in the same folder.
    fs::create_directory(world / "auto_2.sav");
    plant(dir.path / "elsewhere.sav", "x");
    fs::create_symlink(dir.path / "elsewhere.sav", world / "auto_3.sav");
    fs::create_symlink(world / "auto_1.sav", world / "manual_9.sav");

    // The order comes from the part after auto_ or manual_, so both kinds mix: counter 2 comes
    // before counter 1 of the same millisecond, then the stamps of 2024 and 2000, and the short
    // key last.
    const std::vector<std::string> all{"auto_20250102T030405678_00000002.sav",
                                       "manual_20250102T030405678_00000001.sav",
                                       "auto_20240101T000000000_00000009.sav", "manual_20000101_000000.sav",
                                       "manual_1.sav", "auto_1.sav"};
    std::vector<fs::path> listed = listSaveFiles(world, false);
    // auto_1 and manual_1 share the key "1": either may come first.
    ASSERT_EQ(listed.size(), all.size());
    std::vector<std::string> names = fileNames(listed);
    if (names[4] == "auto_1.sav") {
        std::swap(names[4], names[5]);
    }
    EXPECT_EQ(names, all);
    EXPECT_EQ(listed[0], world / "auto_20250102T030405678_00000002.sav");

    EXPECT_EQ(fileNames(listSaveFiles(world, true)),
              (std::vector<std::string>{"auto_20250102T030405678_00000002.sav",
                                        "auto_20240101T000000000_00000009.sav", "auto_1.sav"}));
    EXPECT_TRUE(listSaveFiles(dir.path / "missing", false).empty());
}

// Through a descriptor the listing picks the same names, skips what is not a plain file
// under a save name, and leaves the caller's descriptor open and usable again.
TEST(ListSaveFiles, ByDescriptorMatchesByPathAndSkipsSpecialFiles)
{
    TempDir dir;
    const fs::path world = dir.path / "world-1";
    fs::create_directory(world);
    for (const char* name : {"auto_20250102T030405678_00000002.sav", "manual_20240101T000000000_00000001.sav",
                             "manual_1.sav.tmp_20250102T030405678_00000003", "name.txt", "manual_x"}) {
        plant(world / name, "KORVALE_SAVE 23\n");
    }
    // Nothing ever writes to this FIFO, so a listing that opened it for reading in blocking mode
    // would hang here.
    ASSERT_EQ(::mkfifo((world / "auto_4.sav").c_str(), 0600), 0);
    fs::create_directory(world / "manual_5.sav");
    plant(dir.path / "elsewhere", "KORVALE_SAVE 23\n");
    fs::create_symlink(dir.path / "elsewhere", world / "manual_6.sav");
    fs::create_directory_symlink(dir.path, world / "auto_7.sav");

    const int directoryFd = ::open(world.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directoryFd, 0);
    const std::vector<std::string> all{"auto_20250102T030405678_00000002.sav",
                                       "manual_20240101T000000000_00000001.sav"};
    // Duplicates of a descriptor share one read position, so a listing that left it at the end
    // would find nothing on the next call. The repeated calls would show that.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(listSaveFileNamesAt(directoryFd, false), all);
        EXPECT_EQ(listSaveFileNamesAt(directoryFd, true), std::vector<std::string>{all[0]});
    }
    EXPECT_EQ(fileNames(listSaveFiles(world, false)), all);
    // On a closed descriptor fcntl would return -1; this value also shows that the close-on-exec
    // flag is unchanged.
    EXPECT_EQ(::fcntl(directoryFd, F_GETFD), FD_CLOEXEC);  // still the caller's, still open
    ::close(directoryFd);
    EXPECT_TRUE(listSaveFileNamesAt(-1, false).empty());
}

TEST(AtomicWriteFile, ReplacesOrRefusesAndLeavesNoTemporaryFile)
{
    TempDir dir;
    const fs::path target = dir.path / "a" / "b" / "manual_1.sav";
    std::string failure = "kept";
    // The last argument decides about an existing target: false only creates, true may replace.
    // The missing folders a and b are made on the way, open to the owner alone.
    ASSERT_TRUE(atomicWriteFile(target, "first", failure, false)) << failure;
    EXPECT_EQ(failure, "kept");  // written only on failure
    EXPECT_EQ(readFile(target), "first");
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(modeOf(dir.path / "a"), 0700u);
    EXPECT_EQ(modeOf(dir.path / "a" / "b"), 0700u);

    EXPECT_FALSE(atomicWriteFile(target, "second", failure, false));
    EXPECT_EQ(failure, "Could not commit a new save without replacing an existing file.");
    EXPECT_EQ(readFile(target), "first");

    // The explicit length of 7 keeps the null byte in the middle, so a write that stopped at the
    // first null would leave only "sec".
    ASSERT_TRUE(atomicWriteFile(target, std::string("sec\0ond", 7), failure, true)) << failure;
    EXPECT_EQ(readFile(target), std::string("sec\0ond", 7));
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(namesIn(target.parent_path()), std::vector<std::string>{"manual_1.sav"});

    // A link at the target is replaced as a name, never written through.
    plant(dir.path / "outside", "outside");
    fs::create_symlink(dir.path / "outside", dir.path / "a" / "linked");
    // When replacing is not allowed, a link under the name counts as an existing file, whatever it
    // points to.
    EXPECT_FALSE(atomicWriteFile(dir.path / "a" / "linked", "new", failure, false));
    EXPECT_EQ(failure, "Could not commit a new save without replacing an existing file.");
    ASSERT_TRUE(atomicWriteFile(dir.path / "a" / "linked", "new", failure, true)) << failure;
    EXPECT_EQ(readFile(dir.path / "outside"), "outside");
    EXPECT_FALSE(fs::is_symlink(dir.path / "a" / "linked"));

    // Replacing a directory fails at the rename and leaves it.
    fs::create_directory(dir.path / "a" / "folder");
    EXPECT_FALSE(atomicWriteFile(dir.path / "a" / "folder", "new", failure, true));
    EXPECT_EQ(failure, "Could not commit save. Previous file was preserved.");
    EXPECT_TRUE(fs::is_directory(dir.path / "a" / "folder"));

    plant(dir.path / "plain", "plain");
    EXPECT_FALSE(atomicWriteFile(dir.path / "plain" / "x.sav", "new", failure, true));
    // A plain file cannot be the parent folder, so the write stops before there is anything to
    // commit. The text after the colon is not fixed, only required to be there.
    EXPECT_EQ(failure.rfind("Cannot create save directory: ", 0), 0u) << failure;
    EXPECT_GT(failure.size(), std::string("Cannot create save directory: ").size());
    // Neither the refused writes nor the failed rename left a temporary file in this folder.
    EXPECT_EQ(namesIn(dir.path / "a"), (std::vector<std::string>{"b", "folder", "linked"}));
}

// Files of every kind a bounded read meets: empty, one byte, a folder, a FIFO, a link
// to the one-byte file, and files of exactly the limit and one byte more.
void plantReadCases(const fs::path& dir)
{
    plant(dir / "empty", "");
    plant(dir / "one", "x");
    fs::create_directory(dir / "folder");
    // A failed ASSERT leaves only this helper, and the calling test would go on without the
    // remaining files.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "one", dir / "link");
    // The files are stretched by resize_file instead of being filled byte by byte. Each is named
    // after its size, so that the case tables can build the name from the limit.
    for (const std::uintmax_t size : {maxSaveFileBytes, maxSaveFileBytes + 1}) {
        std::ofstream(dir / std::to_string(size)).close();
        fs::resize_file(dir / std::to_string(size), size);
    }
}

// Shared by several refusals: besides the three it names, a folder and a FIFO get the same
// sentence.
const std::string tooLarge = "Save is missing, empty, or too large.";

// One file to read and the expected outcome. The size counts only for a successful read by path;
// the descriptor test compares the contents themselves.
struct ReadCase {
    std::string name;
    bool ok;
    std::string failure;
    std::size_t size;
};

TEST(ReadFileBounded, TakesOneByteTo16MiB)
{
    TempDir dir;
    plantReadCases(dir.path);
    // The limit is inclusive: maxSaveFileBytes is accepted and one byte more is refused. By path a
    // link is followed, so "link" yields the one byte of its target. The FIFO has no writer, so it
    // must be refused without waiting for one.
    const ReadCase cases[] = {
        {"one", true, "", 1},
        {"link", true, "", 1},
        {std::to_string(maxSaveFileBytes), true, "", maxSaveFileBytes},
        {std::to_string(maxSaveFileBytes + 1), false, tooLarge, 0},
        {"empty", false, tooLarge, 0},
        {"missing", false, tooLarge, 0},
        {"folder", false, tooLarge, 0},
        {"fifo", false, tooLarge, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string contents;
        std::string failure;
        EXPECT_EQ(readFileBounded(dir.path / c.name, contents, failure), c.ok);
        EXPECT_EQ(failure, c.failure);
        if (c.ok) {
            EXPECT_EQ(contents.size(), c.size);
        }
    }
    // Root may read a file whatever its permission bits say, so this case runs only for other
    // users.
    if (::geteuid() != 0) {
        ::chmod((dir.path / "one").c_str(), 0);
        std::string contents;
        std::string failure;
        EXPECT_FALSE(readFileBounded(dir.path / "one", contents, failure));
        EXPECT_EQ(failure, "Cannot read save file.");
    }
}

// Through a directory descriptor the read keeps the bounds and sentences of the read by
// path, except that a link under the name is refused rather than followed.
TEST(ReadFileBounded, ByDescriptorMatchesByPathButNeverFollowsALink)
{
    TempDir dir;
    plantReadCases(dir.path);
    fs::create_symlink(dir.path / "fifo", dir.path / "link to fifo");
    fs::create_symlink(dir.path / "missing", dir.path / "dangling");
    // What a link leads to decides the sentence: one to a FIFO or to nothing is refused like a
    // missing file, while one to a readable file gets "Cannot read save file."
    const ReadCase cases[] = {
        {"one", true, "", 1},
        {std::to_string(maxSaveFileBytes), true, "", maxSaveFileBytes},
        {std::to_string(maxSaveFileBytes + 1), false, tooLarge, 0},
        {"empty", false, tooLarge, 0},
        {"missing", false, tooLarge, 0},
        {"folder", false, tooLarge, 0},
        {"fifo", false, tooLarge, 0},
        {"link to fifo", false, tooLarge, 0},
        {"dangling", false, tooLarge, 0},
        {"link", false, "Cannot read save file.", 0},
    };
    const int directoryFd = ::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directoryFd, 0);
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string contents = "kept";
        // The marker shows that a successful read leaves the failure text untouched, while a
        // refusal overwrites it.
        std::string failure = "kept";
        EXPECT_EQ(readFileBoundedAt(directoryFd, c.name, contents, failure), c.ok);
        EXPECT_EQ(failure, c.ok ? "kept" : c.failure);
        if (c.ok) {
            EXPECT_EQ(contents, readFile(dir.path / c.name));
        }
        // Names starting with "link" are not compared with the read by path, which follows them.
        // "dangling" is compared, since both reads refuse it with the same sentence.
        if (c.name.find("link") != 0) {
            std::string byPath;
            std::string pathFailure = "kept";
            EXPECT_EQ(readFileBounded(dir.path / c.name, byPath, pathFailure), c.ok);
            EXPECT_EQ(pathFailure, c.ok ? "kept" : c.failure);
        }
    }
    EXPECT_EQ(readFile(dir.path / "one"), "x");
    ::close(directoryFd);
}

// Between the listing and the read a save may change under its name: the read takes the
// file as it is when opened, and never blocks on a pipe or follows a link put there.
TEST(ReadFileBounded, ByDescriptorTakesAListedFileAsItIsWhenOpened)
{
    TempDir dir;
    const std::string text = "KORVALE_SAVE 23\nseed 1\nEND\n";
    const char* const names[] = {"manual_1.sav", "manual_2.sav", "manual_3.sav", "manual_4.sav",
                                 "manual_5.sav", "manual_6.sav", "manual_7.sav"};
    for (const char* name : names) {
        plant(dir.path / name, text);
    }
    plant(dir.path / "outside", text);
    const int directoryFd = ::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directoryFd, 0);
    // All seven names are listed as plain saves first, so the changes below fall between the
    // listing and the reads.
    ASSERT_EQ(listSaveFileNamesAt(directoryFd, false).size(), 7u);

    fs::resize_file(dir.path / "manual_1.sav", 5);                    // shrank
    plant(dir.path / "manual_2.sav", text + std::string(100000, 'g'));  // grew
    fs::resize_file(dir.path / "manual_3.sav", 0);                    // emptied
    fs::remove(dir.path / "manual_4.sav");
    ASSERT_EQ(::mkfifo((dir.path / "manual_4.sav").c_str(), 0600), 0);
    fs::remove(dir.path / "manual_5.sav");
    fs::create_directory(dir.path / "manual_5.sav");
    fs::remove(dir.path / "manual_6.sav");
    fs::create_symlink(dir.path / "outside", dir.path / "manual_6.sav");
    fs::remove(dir.path / "manual_7.sav");
    struct Case {
        const char* name;
        std::string contents;  // empty when refused
        std::string failure;
    };
    // An empty failure marks a read that must succeed. The shrunken file yields its five bytes and
    // the grown one all its bytes, so the size at the time of listing plays no part.
    const Case cases[] = {
        {"manual_1.sav", text.substr(0, 5), ""},
        {"manual_2.sav", text + std::string(100000, 'g'), ""},
        {"manual_3.sav", "", tooLarge},
        {"manual_4.sav", "", tooLarge},
        {"manual_5.sav", "", tooLarge},
        {"manual_6.sav", "", "Cannot read save file."},
        {"manual_7.sav", "", tooLarge},
    };
    std::string contents;  // one buffer through the files, as a pass over a world uses it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string failure;
        EXPECT_EQ(readFileBoundedAt(directoryFd, c.name, contents, failure), c.failure.empty());
        EXPECT_EQ(failure, c.failure);
        if (c.failure.empty()) {
            // The buffer still holds the previous file, so manual_2 must replace the five bytes of
            // manual_1 and not follow them.
            EXPECT_EQ(contents, c.contents);
        }
    }
    ::close(directoryFd);
}

// Two processes commit the same new name at once: one wins whole, the other is told.
// Forked from one parent, both children start from the same stamp counter; in odd
// rounds they keep it, so their temporary names may meet too and the loser may be
// stopped already at the exclusive creation.
TEST(AtomicWriteFile, OfTwoRacingWritersOneWinsAndTheOtherFails)
{
    TempDir dir;
    // The two texts differ in letter and in length, 65536 and 65539 bytes, so a mixed or shortened
    // file would match neither.
    const std::string contents[2] = {std::string(1 << 16, 'A'), std::string((1 << 16) + 3, 'B')};
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const fs::path target = dir.path / ("manual_" + std::to_string(round) + ".sav");
        // The pipe is the starting gate: a child blocks in read until no write end is open any
        // more, and then gets 0 for end of file.
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            children[i] = ::fork();
            ASSERT_GE(children[i], 0);
            // The child first closes its own copy of the write end, since its read could otherwise
            // never see end of file. It leaves through _exit, so it runs neither the rest of the
            // loop nor the cleanup that belongs to the parent, such as removing the directory.
            if (children[i] == 0) {
                ::close(go[1]);
                char start = 0;
                if (::read(go[0], &start, 1) != 0) {
                    ::_exit(5);
                }
                // In even rounds the second child uses up one stamp, which puts its counter one
                // ahead of the first child's.
                if (round % 2 == 0 && i == 1) {
                    utcSaveStamp();
                }
                // The exit code tells the parent the outcome: 0 for the winner, 1 for an expected
                // loss, 2 for another failure and 5 when the gate did not work. The sentence about
                // the temporary file passes as a loss only in odd rounds, where both children may
                // pick the same temporary name.
                std::string failure;
                if (atomicWriteFile(target, contents[i], failure, false)) {
                    ::_exit(0);
                }
                if (failure == "Could not commit a new save without replacing an existing file.") {
                    ::_exit(1);
                }
                ::_exit(failure == "Cannot open temporary save file." && round % 2 == 1 ? 1 : 2);
            }
        }
        ::close(go[0]);
        ::close(go[1]);  // both start when the pipe closes
        int codes[2];
        for (int i = 0; i < 2; ++i) {
            int status = 0;
            ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
            // A child ended by a signal has no exit code, so this is ruled out before the code is
            // read.
            ASSERT_TRUE(WIFEXITED(status));
            codes[i] = WEXITSTATUS(status);
        }
        // Two zeros would mean that one writer replaced the other's save unnoticed, and two ones
        // that neither was saved.
        ASSERT_TRUE((codes[0] == 0 && codes[1] == 1) || (codes[0] == 1 && codes[1] == 0))
            << codes[0] << " " << codes[1];
        EXPECT_EQ(readFile(target), contents[codes[0] == 0 ? 0 : 1]);
    }
    // Each of the eight rounds uses its own target name, so eight entries are just the winners'
    // files.
    EXPECT_EQ(namesIn(dir.path).size(), 8u);  // no temporary file left
}

}  // namespace
}  // namespace korvale
