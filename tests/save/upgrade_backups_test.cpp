/*
 * Runs createUpgradeBackups on temporary directories and compares snapshots of the whole tree, so
 * a missing copy, a stray folder and a changed save all show up in one comparison. A save's format
 * number picks its backup folder; without force, recent formats and unrecognised headers are left
 * alone, and with force they are copied too. An identical copy counts as done, while a differing
 * one leads to a second folder or to a refusal with a message. Tests that expect copies usually
 * take a snapshot first and add the new entries to it.
 */
#include "save/upgrade_backups.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::plant;
using test::readFile;
using test::TempDir;

// Every file below a directory by its relative path, with its contents; links as "->",
// pipes and other special files as "special".
std::map<std::string, std::string> treeOf(const fs::path& directory)
{
    std::map<std::string, std::string> tree;
    // The iterator doesn't descend into linked directories by default, so a linked folder yields
    // one entry and nothing from behind it.
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        const std::string name = fs::relative(entry.path(), directory).string();
        // Links have to be tested first: is_directory and is_regular_file follow them, so a link
        // to a save would be recorded with the contents of its target.
        if (entry.is_symlink()) {
            tree[name] = "->";
        } else if (entry.is_directory()) {
            // The slash keeps a folder apart from an empty file, which also maps to "". A backup
            // folder created without a copy in it therefore still breaks a comparison.
            tree[name + "/"] = "";
        } else if (!entry.is_regular_file()) {
            tree[name] = "special";  // never opened: a pipe would stall the test
        } else {
            tree[name] = readFile(entry.path());
        }
    }
    return tree;
}

TEST(CreateUpgradeBackups, ClassifiesEachSaveByItsFirstLine)
{
    struct Case {
        std::string text;
        std::string folder;        // unforced; empty = left alone
        std::string forcedFolder;  // with force
    };
    // Format 6 needs more than its first line. With a line that begins with "character " the save
    // is left alone unless forced; in the row where a space precedes that word, it goes to
    // backup-before-0.4.13 either way.
    const std::string character = "player 0\ncharacter 1 2\nEND\n";
    // The header has to match exactly and end in \n or \r\n. A trailing space, a leading zero,
    // lower case, a lone \r, a missing line end or the number 24 makes it unrecognised: such a
    // save is skipped without force and goes to backup-before-0.4.21 with it. Formats 8, 10 and 23
    // are recognised but current enough to be copied under force alone, into backup-before-0.7.43.
    const Case cases[] = {
        {"KORVALE_SAVE 1\nseed 1\n", "backup-before-0.4.0", "backup-before-0.4.0"},
        {"KORVALE_SAVE 2\r\nseed 1\n", "backup-before-0.4.0", "backup-before-0.4.0"},
        {"KORVALE_SAVE 3\n", "backup-before-0.4.0", "backup-before-0.4.0"},
        {"KORVALE_SAVE 4\n", "backup-before-0.4.2", "backup-before-0.4.2"},
        {"KORVALE_SAVE 5\n", "backup-before-0.4.3", "backup-before-0.4.3"},
        {"KORVALE_SAVE 6\nplayer 0\n character 1\nEND\n", "backup-before-0.4.13", "backup-before-0.4.13"},
        {"KORVALE_SAVE 6\n" + character, "", "backup-before-0.4.21"},
        {"KORVALE_SAVE 6\r\n" + character, "", "backup-before-0.4.21"},
        {"KORVALE_SAVE 7\n", "backup-before-0.5.0", "backup-before-0.5.0"},
        {"KORVALE_SAVE 7\r\nseed 1\r\n", "backup-before-0.5.0", "backup-before-0.5.0"},
        {"KORVALE_SAVE 8\n", "", "backup-before-0.7.43"},
        {"KORVALE_SAVE 23\n", "", "backup-before-0.7.43"},
        {"KORVALE_SAVE 10\n", "", "backup-before-0.7.43"},
        {"KORVALE_SAVE 1 \n", "", "backup-before-0.4.21"},
        {"KORVALE_SAVE 24\n", "", "backup-before-0.4.21"},
        {"KORVALE_SAVE 05\n", "", "backup-before-0.4.21"},
        {"KORVALE_SAVE 5\r", "", "backup-before-0.4.21"},
        {"KORVALE_SAVE 7", "", "backup-before-0.4.21"},
        {"korvale_save 5\n", "", "backup-before-0.4.21"},
        {" KORVALE_SAVE 5\n", "", "backup-before-0.4.21"},
    };
    for (const Case& c : cases) {
        for (const bool force : {false, true}) {
            SCOPED_TRACE(c.text.substr(0, 20) + (force ? " forced" : ""));
            // A new directory for both values of force; otherwise the forced run would find the
            // copy made by the unforced one and prove nothing.
            TempDir dir;
            plant(dir.path / "manual_1.sav", c.text);
            plant(dir.path / "name.txt", "Camp\n");
            std::string failure;
            ASSERT_TRUE(createUpgradeBackups(dir.path, force, failure)) << failure;
            EXPECT_EQ(failure, "");
            // The originals must stay in place unchanged, and name.txt must not turn up in a
            // backup folder, since it isn't a save.
            std::map<std::string, std::string> expected{{"manual_1.sav", c.text}, {"name.txt", "Camp\n"}};
            const std::string& folder = force ? c.forcedFolder : c.folder;
            if (!folder.empty()) {
                expected[folder + "/"] = "";
                expected[folder + "/manual_1.sav"] = c.text;
                struct stat info {};
                ASSERT_EQ(::stat((dir.path / folder / "manual_1.sav").c_str(), &info), 0);
                // The mask drops the file type bits from st_mode. What remains says that the copy
                // can be read and written by its owner and by nobody else.
                EXPECT_EQ(info.st_mode & 0777, 0600u);
            }
            EXPECT_EQ(treeOf(dir.path), expected);
        }
    }
}

TEST(CreateUpgradeBackups, NothingToDoCreatesNothing)
{
    TempDir dir;
    std::string failure;
    // Even with force, a directory without saves is a success and gets no empty backup folder.
    EXPECT_TRUE(createUpgradeBackups(dir.path, true, failure));
    EXPECT_TRUE(treeOf(dir.path).empty());
    plant(dir.path / "auto_1.sav", "KORVALE_SAVE 23\nEND\n");
    plant(dir.path / "manual_2.sav", "KORVALE_SAVE 23\nEND\n");
    plant(dir.path / "other_1.sav", "KORVALE_SAVE 3\n");  // not a save file of the world
    const auto before = treeOf(dir.path);
    // Runs without force, because force would copy both format 23 saves. The format 3 header in
    // other_1.sav would earn a copy if the file name didn't rule it out.
    EXPECT_TRUE(createUpgradeBackups(dir.path, false, failure));
    EXPECT_EQ(treeOf(dir.path), before);
    EXPECT_EQ(failure, "");
}

// Only plain files are save files: a pipe, a folder or a link under a save name is never
// read, followed or copied, even when the link leads to an older save.
TEST(CreateUpgradeBackups, LeavesWhatIsNotAPlainFileUnderASaveNameAlone)
{
    TempDir dir;
    const fs::path world = dir.path / "world-1";
    fs::create_directory(world);
    plant(world / "manual_1.sav", "KORVALE_SAVE 23\nmine\n");
    // A plain open of a pipe for reading blocks until a writer appears, so code that tried to read
    // this entry would hang here.
    ASSERT_EQ(::mkfifo((world / "auto_2.sav").c_str(), 0600), 0);
    fs::create_directory(world / "manual_3.sav");
    // Lies outside the world folder, so the snapshots of the world don't cover it and its contents
    // are checked separately at the end. If the link were followed, format 3 would produce a
    // backup-before-0.4.0 folder.
    plant(dir.path / "older.sav", "KORVALE_SAVE 3\n");
    fs::create_symlink(dir.path / "older.sav", world / "manual_4.sav");
    const auto before = treeOf(world);
    std::string failure;
    ASSERT_TRUE(createUpgradeBackups(world, false, failure)) << failure;
    EXPECT_EQ(treeOf(world), before);

    // The unforced run left no trace, so the same world can be used again. Of the four entries
    // with save names, manual_1.sav alone is a plain file and gets a copy.
    ASSERT_TRUE(createUpgradeBackups(world, true, failure)) << failure;
    auto expected = before;
    expected["backup-before-0.7.43/"] = "";
    expected["backup-before-0.7.43/manual_1.sav"] = "KORVALE_SAVE 23\nmine\n";
    EXPECT_EQ(treeOf(world), expected);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(readFile(dir.path / "older.sav"), "KORVALE_SAVE 3\n");
}

// Many saves, each read through one buffer: a short save after a long one is classified
// by its own bytes alone, and every older one gets its own copy.
TEST(CreateUpgradeBackups, ReadsEverySaveByItselfThroughTheDirectory)
{
    TempDir dir;
    struct Save {
        std::string name;
        std::string text;
        std::string folder;  // empty = left alone
    };
    // Long enough to show whether a copy is complete: the padded format 4 save has 15 header bytes
    // plus 200000, and the comparison covers all 200015.
    const std::string padding(200000, 'p');
    // The two format 6 saves test for leftovers. If the "character 1" line of the long one were
    // still in the buffer when the short one is classified, the short one would seem to have it
    // too and would miss its copy in backup-before-0.4.13.
    const Save saves[] = {
        {"manual_20250102T030405678_00000009.sav", "KORVALE_SAVE 23\n" + padding, ""},
        {"auto_20250102T030405678_00000008.sav", "KORVALE_SAVE 6\n", "backup-before-0.4.13"},
        {"manual_20250102T030405678_00000007.sav", "KORVALE_SAVE 6\nplayer 0\ncharacter 1\n" + padding, ""},
        {"manual_20250102T030405678_00000006.sav", "KORVALE_SAVE 4\n", "backup-before-0.4.2"},
        {"auto_20250102T030405678_00000005.sav", "KORVALE_SAVE 4\n" + padding, "backup-before-0.4.2"},
        {"manual_20250102T030405678_00000004.sav", "KORVALE_SAVE 12\n", ""},
    };
    for (const Save& save : saves) {
        plant(dir.path / save.name, save.text);
    }
    auto expected = treeOf(dir.path);
    for (const Save& save : saves) {
        if (!save.folder.empty()) {
            expected[save.folder + "/"] = "";
            expected[save.folder + "/" + save.name] = save.text;
        }
    }
    std::string failure;
    ASSERT_TRUE(createUpgradeBackups(dir.path, false, failure)) << failure;
    EXPECT_EQ(treeOf(dir.path), expected);
}

// A crash or a full disk can leave an empty save: it needs no copy, and the readable
// older saves beside it still get theirs.
TEST(CreateUpgradeBackups, SkipsAnEmptySaveAndLeavesItAsItIs)
{
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "unforced");
        TempDir dir;
        plant(dir.path / "manual_1.sav", "");
        plant(dir.path / "auto_2.sav", "KORVALE_SAVE 5\nold\n");
        plant(dir.path / "manual_3.sav", "KORVALE_SAVE 23\nnew\n");
        // The snapshot holds manual_1.sav as an empty file and no copy of it is added below, so an
        // empty backup fails the test even with force. That sets it apart from a save with an
        // unrecognised header, which force does copy.
        auto expected = treeOf(dir.path);
        expected["backup-before-0.4.3/"] = "";
        expected["backup-before-0.4.3/auto_2.sav"] = "KORVALE_SAVE 5\nold\n";
        if (force) {
            expected["backup-before-0.7.43/"] = "";
            expected["backup-before-0.7.43/manual_3.sav"] = "KORVALE_SAVE 23\nnew\n";
        }
        std::string failure;
        ASSERT_TRUE(createUpgradeBackups(dir.path, force, failure)) << failure;
        EXPECT_EQ(failure, "");
        EXPECT_EQ(treeOf(dir.path), expected);
    }
}

TEST(CreateUpgradeBackups, AnIdenticalBackupCountsAsDone)
{
    TempDir dir;
    plant(dir.path / "manual_1.sav", "KORVALE_SAVE 5\nold\n");
    plant(dir.path / "auto_2.sav", "KORVALE_SAVE 23\nnew\n");
    std::string failure;
    // Force is needed here to get both kinds of copy: format 5 goes to backup-before-0.4.3 and
    // format 23 to backup-before-0.7.43.
    ASSERT_TRUE(createUpgradeBackups(dir.path, true, failure)) << failure;
    const fs::path older = dir.path / "backup-before-0.4.3" / "manual_1.sav";
    const fs::path current = dir.path / "backup-before-0.7.43" / "auto_2.sav";
    // Equal contents can't show that a copy was replaced by a new file with the same bytes. The
    // inode numbers are kept because such a replacement normally changes them.
    struct stat first[2] {};
    ASSERT_EQ(::stat(older.c_str(), &first[0]), 0);
    ASSERT_EQ(::stat(current.c_str(), &first[1]), 0);
    const auto before = treeOf(dir.path);
    for (const bool force : {false, true}) {
        ASSERT_TRUE(createUpgradeBackups(dir.path, force, failure)) << failure;
        EXPECT_EQ(treeOf(dir.path), before);
        struct stat again[2] {};
        ASSERT_EQ(::stat(older.c_str(), &again[0]), 0);
        ASSERT_EQ(::stat(current.c_str(), &again[1]), 0);
        EXPECT_EQ(again[0].st_ino, first[0].st_ino);  // not rewritten
        EXPECT_EQ(again[1].st_ino, first[1].st_ino);
    }
}

TEST(CreateUpgradeBackups, AConflictingCurrentBackupMovesToItsSourceFormatFolder)
{
    TempDir dir;
    plant(dir.path / "manual_1.sav", "KORVALE_SAVE 23\nmine\n");
    fs::create_directory(dir.path / "backup-before-0.7.43");
    // Same name and same format as the save but other contents, so it can neither count as done
    // nor be overwritten.
    plant(dir.path / "backup-before-0.7.43" / "manual_1.sav", "KORVALE_SAVE 23\nearlier\n");
    std::string failure;
    // The differing copy stays as it is, and the new one goes one level deeper, into a folder
    // named after the save's own format number, here 23.
    ASSERT_TRUE(createUpgradeBackups(dir.path, true, failure)) << failure;
    EXPECT_EQ(readFile(dir.path / "backup-before-0.7.43" / "manual_1.sav"), "KORVALE_SAVE 23\nearlier\n");
    EXPECT_EQ(readFile(dir.path / "backup-before-0.7.43" / "source-format-23" / "manual_1.sav"),
              "KORVALE_SAVE 23\nmine\n");
    // Once there, it counts as done too.
    const auto before = treeOf(dir.path);
    // This run meets the differing copy again, but then finds the identical one in
    // source-format-23 and adds nothing further.
    ASSERT_TRUE(createUpgradeBackups(dir.path, true, failure)) << failure;
    EXPECT_EQ(treeOf(dir.path), before);
}

TEST(CreateUpgradeBackups, RefusesAndTouchesNoSave)
{
    const std::string unsafeFolder = "Upgrade backup directory is unsafe; original saves are untouched.";
    const std::string verification = "Upgrade backup verification failed; no upgraded save was written or rotated.";
    struct Case {
        const char* what;
        std::string save;
        bool force;
        // Sets up the obstacle for one case. The lambdas capture nothing, which is what lets them
        // convert to a plain function pointer.
        void (*prepare)(const fs::path& world, const fs::path& outside);
        std::string failure;  // a prefix when it ends in ": "
    };
    const Case cases[] = {
        {"an older backup with other contents", "KORVALE_SAVE 3\n", false,
         [](const fs::path& world, const fs::path&) {
             // An older format has no second place to go: unlike the format 23 conflict in the
             // test above, a differing copy here ends the run with a failure.
             fs::create_directory(world / "backup-before-0.4.0");
             plant(world / "backup-before-0.4.0" / "manual_1.sav", "KORVALE_SAVE 3\nother\n");
         },
         verification},
        {"a linked backup folder", "KORVALE_SAVE 5\n", false,
         [](const fs::path& world, const fs::path& outside) {
             // Format 5 belongs in backup-before-0.4.3, which here leads out of the world. Writing
             // through it would put the copy in the outside folder.
             fs::create_directory_symlink(outside, world / "backup-before-0.4.3");
         },
         unsafeFolder},
        {"a linked source-format folder", "KORVALE_SAVE 23\nmine\n", true,
         [](const fs::path& world, const fs::path& outside) {
             fs::create_directory(world / "backup-before-0.7.43");
             // The differing copy takes the first place, so that the run has to go on to
             // source-format-23 and meets the link there.
             plant(world / "backup-before-0.7.43" / "manual_1.sav", "KORVALE_SAVE 23\nearlier\n");
             fs::create_directory_symlink(outside, world / "backup-before-0.7.43" / "source-format-23");
         },
         unsafeFolder},
        {"a linked destination", "KORVALE_SAVE 4\n", false,
         [](const fs::path& world, const fs::path& outside) {
             fs::create_directory(world / "backup-before-0.4.2");
             // The link's target doesn't exist. Opening it for writing in the usual way would
             // create "copy" in the outside folder, which the check for emptiness would notice.
             fs::create_symlink(outside / "copy", world / "backup-before-0.4.2" / "manual_1.sav");
         },
         "Upgrade backup destination is unsafe."},
        {"a backup folder that is a file", "KORVALE_SAVE 7\n", false,
         [](const fs::path& world, const fs::path&) { plant(world / "backup-before-0.5.0", "x"); },
         "Cannot create upgrade backup: "},
        {"an empty current backup", "KORVALE_SAVE 23\nmine\n", true,
         [](const fs::path& world, const fs::path&) {
             fs::create_directory(world / "backup-before-0.7.43");
             // An empty copy is treated differently from one with other contents: the run fails
             // instead of moving on to source-format-23.
             plant(world / "backup-before-0.7.43" / "manual_1.sav", "");
         },
         verification},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path world = dir.path / "world-1";
        const fs::path outside = dir.path / "outside";
        fs::create_directory(world);
        fs::create_directory(outside);
        plant(world / "manual_1.sav", c.save);
        c.prepare(world, outside);
        // Taken after prepare, so the planted obstacles are part of the state that has to survive
        // the refusal.
        const auto before = treeOf(world);
        std::string failure;
        EXPECT_FALSE(createUpgradeBackups(world, c.force, failure));
        // For a message ending in ": " the rest isn't fixed, so the test asks for the prefix and
        // for some text after it. rfind with position 0 can match at the start alone, which makes
        // it a prefix test.
        if (c.failure.ends_with(": ")) {
            EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << failure;
            EXPECT_GT(failure.size(), c.failure.size());
        } else {
            EXPECT_EQ(failure, c.failure);
        }
        EXPECT_EQ(treeOf(world), before);
        // The outside folder lies beside the world and isn't in its snapshot, so anything written
        // through a link has to be looked for here.
        EXPECT_TRUE(fs::is_empty(outside));
    }
}

}  // namespace
}  // namespace korvale
