/*
 * Checks what SaveStore::listPlaythroughs reports for save roots built on disk in a temporary
 * directory. The tests plant directories, name files and saves, run the listing, and compare
 * identifiers, display names and save entries with literal values. Order is part of what is
 * checked, because the lists are compared as sequences. Entries that must be left out are planted
 * beside those that must appear, so an exact match proves the omissions too.
 */
#include "save/save_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "save/save_text_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/validator_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::plant;
using test::TempDir;

// The caller's elapsed time is the one value set here, so a test can tell by it which file an
// entry was read from.
std::string saveText(float elapsedSeconds)
{
    World world = test::validatedWorld();
    world.elapsedSeconds = elapsedSeconds;
    std::string message;
    return writeWorldText(world, message);
}

std::vector<std::string> idsOf(const std::vector<PlaythroughEntry>& list)
{
    std::vector<std::string> ids;
    for (const PlaythroughEntry& entry : list) {
        ids.push_back(entry.id);
    }
    return ids;
}

TEST(ListPlaythroughs, EmptyOrMissingRootGivesNothing)
{
    TempDir dir;
    EXPECT_TRUE(SaveStore{dir.path / "missing"}.listPlaythroughs().empty());
    EXPECT_TRUE(SaveStore{dir.path}.listPlaythroughs().empty());
    // Plain files in the root are passed over, even one whose name would do as a playthrough
    // identifier.
    plant(dir.path / "options.cfg", "KORVALE_OPTIONS 6\n");
    plant(dir.path / "world-1", "a file");
    EXPECT_TRUE(SaveStore{dir.path}.listPlaythroughs().empty());
}

// The expected order is descending byte order of the identifier, not directory time: 'z' > 'w' >
// 'a' > 'A', and 2025 comes before 2024. A space or a dot makes a name invalid, so those two
// directories are left out.
TEST(ListPlaythroughs, ListsValidWorldDirectoriesNewestFirst)
{
    TempDir dir;
    const fs::path root = dir.path / "saves";
    for (const char* id : {"world-20250102T030405678_00000000", "world-20240101T000000000_00000001", "zeta",
                           "Alpha", "alpha", "with space", "with.dot"}) {
        fs::create_directories(root / id);
    }
    // Links to directories are left out whether they lead inside the root or out of it.
    fs::create_directory_symlink(root / "alpha", root / "linked");
    fs::create_directory(dir.path / "outside");
    fs::create_directory_symlink(dir.path / "outside", root / "outward");
    EXPECT_EQ(idsOf(SaveStore{root}.listPlaythroughs()),
              (std::vector<std::string>{"zeta", "world-20250102T030405678_00000000",
                                        "world-20240101T000000000_00000001", "alpha", "Alpha"}));
}

TEST(ListPlaythroughs, TakesTheDisplayNameFromTheFirstLineOfNameTxt)
{
    TempDir dir;
    const fs::path root = dir.path;
    struct Case {
        const char* id;
        std::string contents;  // "" = no name.txt
        std::string name;
    };
    // w03 falls back to the identifier because its first line is empty, and w05 keeps the carriage
    // return because only the line feed ends a line. w07 plants 20 << 20 = 20,971,520 bytes with
    // no line end and still expects 80 characters.
    const Case cases[] = {
        {"w01", "", "w01"},
        {"w02", "Camp by the road\nsecond line\n", "Camp by the road"},
        {"w03", "\nLater\n", "w03"},
        {"w04", std::string(100, 'n') + "\n", std::string(80, 'n')},
        {"w05", "Windows\r\n", "Windows\r"},
        {"w06", "no line end", "no line end"},
        {"w07", std::string(20u << 20, 'h'), std::string(80, 'h')},  // larger than any save
    };
    for (const Case& c : cases) {
        fs::create_directory(root / c.id);
        if (!c.contents.empty()) {
            plant(root / c.id / "name.txt", c.contents);
        }
    }
    // Shown by the identifier: a folder, a pipe, a device and a file reached through a link.
    fs::create_directory(root / "w08");
    fs::create_directory(root / "w08" / "name.txt");
    fs::create_directory(root / "w09");
    // Opening a pipe for reading normally blocks until a writer comes, so a listing that simply
    // opened this name would hang.
    ASSERT_EQ(::mkfifo((root / "w09" / "name.txt").c_str(), 0600), 0);
    fs::create_directory(root / "w10");
    // This device never ends and never yields a line feed, so reading to the end of the line would
    // not finish.
    fs::create_symlink("/dev/zero", root / "w10" / "name.txt");
    fs::create_directory(root / "w11");
    plant(root / "elsewhere.txt", "Through a link\n");
    fs::create_symlink(root / "elsewhere.txt", root / "w11" / "name.txt");
    fs::create_directory(root / "w12");
    fs::create_directory(root / "w13");
    plant(root / "w13" / "name.txt", "Hidden\n");
    ::chmod((root / "w13" / "name.txt").c_str(), 0);
    // Root can read a file whatever its mode bits, so under user 0 the name of w13 is "Hidden"
    // instead of the identifier.
    const bool unreadable = ::geteuid() != 0;

    const std::vector<PlaythroughEntry> list = SaveStore{root}.listPlaythroughs();
    // Seven table cases and w08 to w13 make 13; elsewhere.txt is a file and adds none.
    ASSERT_EQ(list.size(), 13u);
    for (const PlaythroughEntry& entry : list) {
        SCOPED_TRACE(entry.id);
        EXPECT_TRUE(entry.saves.empty());
        std::string expected = entry.id;
        for (const Case& c : cases) {
            if (entry.id == c.id) {
                expected = c.name;
            }
        }
        if (entry.id == "w13" && !unreadable) {
            expected = "Hidden";
        }
        EXPECT_EQ(entry.name, expected);
    }
}

TEST(ListPlaythroughs, ListsOnlySavesThatLoadWithTheirLabels)
{
    TempDir dir;
    const fs::path root = dir.path;
    const fs::path world = root / "world-1";
    fs::create_directory(world);
    plant(world / "manual_20000101_000000.sav", saveText(60.0f));
    plant(world / "auto_20250102T030405678_00000007.sav", saveText(125.5f));
    // A proper file name is not enough: this text and the empty file below are dropped because
    // they do not load.
    plant(world / "manual_20241231T235959999_00000003.sav", "KORVALE_SAVE 23\nbroken\n");
    plant(world / "auto_x.sav", saveText(3.0f));
    plant(world / "manual_20240101T000000000_00000004.sav", "");
    plant(world / "manual_1.sav.tmp_20250102T030405678_00000009", saveText(9.0f));
    plant(world / "other_20300101T000000000_00000000.sav", saveText(9.0f));

    const std::vector<PlaythroughEntry> list = SaveStore{root}.listPlaythroughs();
    ASSERT_EQ(list.size(), 1u);
    // Saves are ordered by what follows the prefix, descending: "x", then 2025, then 2000. Sorting
    // whole file names would put the manual save first. The label drops milliseconds and counter,
    // and a tail that is no time stamp is shown as it stands.
    const std::vector<SaveEntry> expected{
        {(world / "auto_x.sav").string(), "Autosave - x", "x", 3.0f, true},
        {(world / "auto_20250102T030405678_00000007.sav").string(), "Autosave - 2025-01-02 03:04:05 UTC",
         "2025-01-02 03:04:05 UTC", 125.5f, true},
        {(world / "manual_20000101_000000.sav").string(), "Manual - 2000-01-01 00:00:00 UTC",
         "2000-01-01 00:00:00 UTC", 60.0f, false},
    };
    EXPECT_EQ(list[0].saves, expected);
    EXPECT_EQ(list[0].name, "world-1");
}

}  // namespace
}  // namespace korvale
