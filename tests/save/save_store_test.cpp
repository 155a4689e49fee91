/*
 * Exercises SaveStore's save, load, deleteSnapshot and deleteWorld against real directories,
 * including links, damaged files and a process killed while writing. Most tests start from the
 * Saves fixture, change the tree, and compare the result or the failure sentence with a literal.
 * For refusals they take a treeOf snapshot after the last planted file and compare it again after
 * the call, so a stray write, rotation or deletion shows up. Failure strings often start as
 * "stale" to prove that a successful call clears them. The last test forks a child that saves in a
 * loop and inspects the directory after killing it.
 */
#include "save/save_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "save/options.h"
#include "save/save_files.h"
#include "save/save_text_writer.h"
#include "save/world_validator.h"
#include "tests/support/part_limit_world.h"
#include "tests/support/temp_dir.h"
#include "tests/support/validator_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::plant;
using test::readFile;
using test::TempDir;

std::string textOf(const World& world)
{
    std::string message;
    return writeWorldText(world, message);
}

// Every entry below a directory by its relative path, with a file's contents.
std::map<std::string, std::string> treeOf(const fs::path& directory)
{
    // A missing directory gives an empty map. Directories carry a trailing "/" in their key, so an
    // empty directory and an empty file cannot be mistaken for each other.
    std::map<std::string, std::string> tree;
    if (!fs::exists(directory)) {
        return tree;
    }
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        const std::string name = fs::relative(entry.path(), directory).string();
        // Links must be tested first, because is_directory follows them and would record a linked
        // directory as a real one. The iterator does not descend into linked directories by
        // default, so a link appears only as its target path.
        if (entry.is_symlink()) {
            tree[name] = "->" + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            tree[name + "/"] = "";
        } else {
            tree[name] = readFile(entry.path());
        }
    }
    return tree;
}

// Keeps the order of the input, which the tests rely on to read the newest save from the front.
std::vector<std::string> namesOf(const std::vector<fs::path>& paths)
{
    std::vector<std::string> names;
    for (const fs::path& path : paths) {
        names.push_back(path.filename().string());
    }
    return names;
}

// A save root holding world-1 (name.txt and one manual save of a small World) and
// world-2 (name.txt only).
struct Saves {
    // Must stay declared before store: members are initialised in declaration order and store's
    // root is built from dir.path. It is also destroyed last.
    TempDir dir;
    SaveStore store{dir.path / "saves"};
    World world = test::validatedWorld();
    fs::path save;
    Saves()
    {
        world.elapsedSeconds = 750.0f;
        fs::create_directories(store.root / "world-1");
        fs::create_directories(store.root / "world-2");
        plant(store.root / "world-1" / "name.txt", "First\n");
        plant(store.root / "world-2" / "name.txt", "Second\n");
        // The stamp lies in the past, so saves written by the tests sort as newer than this one.
        save = store.root / "world-1" / "manual_20250102T030405678_00000001.sav";
        plant(save, textOf(world));
    }
};

// Alternates automatic and manual saves, noting each new name right after it is written. In the
// end every manual save must still be there, while only the three latest of the five autosaves
// remain.
TEST(SaveStoreSave, WritesANewFileEachTimeAndKeepsThreeAutosaves)
{
    Saves saves;
    const fs::path world = saves.store.root / "world-1";
    std::string failure = "stale";
    std::vector<std::string> manuals{saves.save.filename().string()};
    std::vector<std::string> autos;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(saves.store.save("world-1", saves.world, true, failure)) << failure;
        EXPECT_EQ(failure, "");
        // With true, listSaveFiles gives autosaves only, newest first, so its front is the file
        // just written. Inserting at the front keeps autos newest first as well, which lets its
        // first three be compared directly with the survivors.
        autos.insert(autos.begin(), namesOf(listSaveFiles(world, true)).front());
        ASSERT_TRUE(saves.store.save("world-1", saves.world, false, failure)) << failure;
        // With false the list holds manual and automatic saves together; its front is the manual
        // save just written only because the newest comes first across both kinds.
        manuals.push_back(namesOf(listSaveFiles(world, false)).front());
    }
    // Ten saves made well within a second: all names differ.
    EXPECT_EQ(std::set<std::string>(autos.begin(), autos.end()).size(), 5u);
    // Five written here and the one planted by the fixture make six.
    EXPECT_EQ(std::set<std::string>(manuals.begin(), manuals.end()).size(), 6u);
    EXPECT_EQ(namesOf(listSaveFiles(world, true)), std::vector<std::string>(autos.begin(), autos.begin() + 3));
    std::vector<std::string> all = namesOf(listSaveFiles(world, false));
    for (const std::string& manual : manuals) {
        EXPECT_NE(std::find(all.begin(), all.end(), manual), all.end()) << manual;
    }
    // Six manual saves and three autosaves make nine, so together with the check above there is no
    // unexpected file in the list.
    EXPECT_EQ(all.size(), manuals.size() + 3);
    for (const fs::path& path : listSaveFiles(world, false)) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(readFile(path), textOf(saves.world));
        // The planted save was not written by the store, so its mode says nothing. Files from the
        // store must be readable and writable by the owner alone.
        if (path != saves.save) {
            struct stat info {};
            ASSERT_EQ(::stat(path.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        }
        World loaded;
        ASSERT_TRUE(saves.store.load(path, loaded, failure)) << failure;
        EXPECT_EQ(loaded.elapsedSeconds, 750.0f);
    }
    // No backups for a current World over current saves, no temporary files.
    EXPECT_EQ(treeOf(world).size(), all.size() + 1);
}

// Covers refusals by identifier, by directory and by World, each with its own sentence. Both links
// lead to real directories, one of them a proper world in the same root, so it is the link itself
// that is refused.
TEST(SaveStoreSave, RefusesAndWritesNothing)
{
    struct Case {
        const char* what;
        std::string id;
        bool invalidWorld;
        std::string failure;  // empty: the validator's own sentence
    };
    const std::string invalidId = "Invalid playthrough identifier.";
    const std::string badDirectory = "Playthrough directory is missing or invalid.";
    const Case cases[] = {
        {"dot dot", "../x", false, invalidId},
        {"a slash", "world-1/x", false, invalidId},
        {"empty", "", false, invalidId},
        {"a dot", "world.1", false, invalidId},
        {"missing directory", "world-9", false, badDirectory},
        {"a file for a directory", "world-file", false, badDirectory},
        {"a linked directory", "world-link", false, badDirectory},
        {"a link to outside", "world-out", false, badDirectory},
        {"an invalid World", "world-1", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case keeps one case's leftovers out of the next one's snapshot.
        Saves saves;
        plant(saves.store.root / "world-file", "x");
        fs::create_directory_symlink(saves.store.root / "world-2", saves.store.root / "world-link");
        fs::create_directory(saves.dir.path / "outside");
        fs::create_directory_symlink(saves.dir.path / "outside", saves.store.root / "world-out");
        if (c.invalidWorld) {
            // Puts hunger outside what validateWorld accepts, which the assertion below confirms.
            saves.world.hunger = 250.0f;
        }
        // The snapshot covers the whole temporary directory and not just the root, so a write that
        // went through world-out would be seen in outside.
        const auto before = treeOf(saves.dir.path);
        std::string failure;
        EXPECT_FALSE(saves.store.save(c.id, saves.world, false, failure));
        std::string expected = c.failure;
        if (expected.empty()) {
            // Besides proving that the World is invalid, this call fills expected with the
            // validator's sentence, which save must pass on unchanged.
            ASSERT_FALSE(validateWorld(saves.world, expected));
        }
        EXPECT_EQ(failure, expected);
        EXPECT_EQ(treeOf(saves.dir.path), before);
    }
}

// Follows one world through three stages: a save beside an old revision, a save of a migrated
// World, and a save whose backup conflicts. The stages depend on each other, since the last one
// needs the backup made by the first.
TEST(SaveStoreSave, BacksUpOlderSavesFirstAndStopsWhenThatFails)
{
    Saves saves;
    const fs::path world = saves.store.root / "world-1";
    const std::string revision5 = "KORVALE_SAVE 5\nseed 1\n";
    plant(world / "auto_20200101T000000000_00000000.sav", revision5);
    std::string failure;
    ASSERT_TRUE(saves.store.save("world-1", saves.world, false, failure)) << failure;
    EXPECT_EQ(readFile(world / "backup-before-0.4.3" / "auto_20200101T000000000_00000000.sav"), revision5);
    // Only the old revision was copied. The fixture's save is current, so it needs no backup while
    // the World itself is not migrated.
    EXPECT_FALSE(fs::exists(world / "backup-before-0.7.43"));

    // A migrated World backs up every save, the current ones too.
    saves.world.migratedOnLoad = true;
    ASSERT_TRUE(saves.store.save("world-1", saves.world, true, failure)) << failure;
    // The text is produced after migratedOnLoad was set and still equals the bytes planted before,
    // so the flag leaves no trace in the written text.
    EXPECT_EQ(readFile(world / "backup-before-0.7.43" / saves.save.filename()), textOf(saves.world));

    // A conflicting older backup: the save is refused and no autosave is rotated away.
    plant(world / "backup-before-0.4.3" / "auto_20200101T000000000_00000000.sav", "KORVALE_SAVE 5\nother\n");
    // Without the flag only the older save asks for a backup, so the refusal below comes from the
    // conflicting copy. That save is still in place because the world holds just two autosaves,
    // the one from 2020 and the migrated one, and rotation keeps three.
    saves.world.migratedOnLoad = false;
    // Repeating the attempt shows that a refused save leaves nothing behind that would let a later
    // one through or slowly push out autosaves.
    for (int i = 0; i < 3; ++i) {
        const auto before = treeOf(world);
        EXPECT_FALSE(saves.store.save("world-1", saves.world, true, failure));
        EXPECT_EQ(failure, "Upgrade backup verification failed; no upgraded save was written or rotated.");
        EXPECT_EQ(treeOf(world), before);
    }
}

// One empty save (a crash or a full disk leaves one) must not block every later save.
TEST(SaveStoreSave, SavesBesideAnEmptySaveAndLeavesItAlone)
{
    Saves saves;
    const fs::path world = saves.store.root / "world-1";
    const fs::path empty = world / "manual_20250102T030405678_00000002.sav";
    plant(empty, "");
    for (const bool automatic : {false, true}) {
        std::string failure = "stale";
        ASSERT_TRUE(saves.store.save("world-1", saves.world, automatic, failure)) << failure;
        EXPECT_EQ(failure, "");
    }
    // The fixture's save, the empty one, one manual and one automatic save make four.
    // listSaveFiles goes by file, so it counts the empty save although that cannot be loaded.
    EXPECT_EQ(listSaveFiles(world, false).size(), 4u);
    // Checked first and fatally, because file_size throws when the file does not exist.
    ASSERT_TRUE(fs::is_regular_file(empty));
    EXPECT_EQ(fs::file_size(empty), 0u);
    EXPECT_EQ(readFile(saves.save), textOf(saves.world));
}

// A path is accepted by where it really leads: a .sav file directly in a validly named, unlinked
// directory of the root. Refused paths mostly hold text that would load elsewhere, so the refusal
// must come from the place and not from the contents.
TEST(SaveStoreLoad, TakesOnlySavesDirectlyInAWorld)
{
    Saves saves;
    const fs::path root = saves.store.root;
    const std::string text = textOf(saves.world);
    fs::create_directories(root / "world-1" / "sub");
    plant(root / "manual_1.sav", text);
    plant(root / "world-1" / "sub" / "manual_1.sav", text);
    plant(root / "world-1" / "manual_1.txt", text);
    plant(root / "world-1" / "other.sav", text);
    plant(root / "world-1" / "manual_2.sav", "KORVALE_SAVE 23\ngarbage\n");
    fs::create_directories(root / "world.x");
    plant(root / "world.x" / "manual_1.sav", text);
    fs::create_directory_symlink(root / "world-1", root / "world-link");
    // Refused although its target is a valid save in this very world; the file itself must not be
    // a link.
    fs::create_symlink(saves.save, root / "world-1" / "manual_3.sav");
    plant(saves.dir.path / "manual_4.sav", text);
    const std::string outside = "Save path is outside a valid playthrough.";
    struct Case {
        fs::path path;
        std::string failure;  // empty: loads
    };
    // The path through ".." loads because it comes back to the same directory. The missing file
    // lies in a proper place, so it passes the location check and gets the sentence about the file
    // instead.
    const Case cases[] = {
        {saves.save, ""},
        {root / "world-1" / "other.sav", ""},  // the prefix is not asked for
        {root / "world-1" / ".." / "world-1" / saves.save.filename(), ""},
        {root / "manual_1.sav", outside},
        {root / "world-1" / "sub" / "manual_1.sav", outside},
        {root / "world-1" / "manual_1.txt", outside},
        {root / "world-link" / saves.save.filename(), outside},
        {root / "world-1" / "manual_3.sav", outside},
        {root / "world.x" / "manual_1.sav", outside},
        {saves.dir.path / "manual_4.sav", outside},
        {root / "world-1" / "missing.sav", "Save is missing, empty, or too large."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        World world;
        world.seed = 5;
        // Compared whole after a refusal, so a World that was partly filled before load gave up
        // would show.
        const World before = world;
        std::string failure = "stale";
        EXPECT_EQ(saves.store.load(c.path, world, failure), c.failure.empty());
        EXPECT_EQ(failure, c.failure);
        if (c.failure.empty()) {
            EXPECT_EQ(textOf(world), text);
            EXPECT_EQ(world.elapsedSeconds, 750.0f);
        } else {
            EXPECT_TRUE(world == before);
        }
    }
    // A root named with a trailing separator is the same root.
    World again;
    std::string failure;
    // Appending an empty path adds the separator. A plain comparison of the save's parent
    // directories with this root could fail on it, so both load and deleteSnapshot are tried.
    EXPECT_TRUE((SaveStore{root / ""}.load(saves.save, again, failure))) << failure;
    plant(root / "world-1" / "manual_5.sav", text);
    EXPECT_TRUE((SaveStore{root / ""}.deleteSnapshot(root / "world-1" / "manual_5.sav", failure))) << failure;

    // A text the reader refuses gives the reader's sentence, and the World stays.
    World world;
    const World before = world;
    // This file passes the checks on its place, so the failure has to come from reading it. Only
    // the sentence's presence and its difference from the location failure are checked, which
    // leaves the reader free to word it.
    EXPECT_FALSE(saves.store.load(root / "world-1" / "manual_2.sav", world, failure));
    EXPECT_FALSE(failure.empty());
    EXPECT_NE(failure, outside);
    EXPECT_TRUE(world == before);
}

// Deletion is stricter than loading: other_1.sav is refused for its prefix, while load accepts a
// .sav file without asking for one. Directories, links and missing files all get the same sentence
// as paths outside a world.
TEST(SaveStoreDeleteSnapshot, RemovesOneSaveFileAndNothingElse)
{
    Saves saves;
    const fs::path root = saves.store.root;
    const fs::path world = root / "world-1";
    const std::string text = textOf(saves.world);
    plant(world / "auto_1.sav", text);
    plant(world / "other_1.sav", text);
    fs::create_directory(world / "manual_dir.sav");
    fs::create_directory_symlink(world, root / "world-link");
    plant(saves.dir.path / "manual_9.sav", text);
    fs::create_symlink(saves.dir.path / "manual_9.sav", world / "manual_9.sav");
    const std::string refused = "Snapshot is not inside a valid playthrough.";
    const fs::path refusedPaths[] = {
        world / "name.txt",
        world / "other_1.sav",
        world / "manual_404.sav",
        world / "manual_dir.sav",
        world / "manual_9.sav",
        root / "world-link" / "auto_1.sav",
        saves.dir.path / "manual_9.sav",
        root / "manual_1.sav",
    };
    // Taken once for all the refused paths, so the comparison after the loop covers their combined
    // effect, including the linked file's target outside the root.
    const auto before = treeOf(saves.dir.path);
    for (const fs::path& path : refusedPaths) {
        SCOPED_TRACE(path.string());
        std::string failure;
        EXPECT_FALSE(saves.store.deleteSnapshot(path, failure));
        EXPECT_EQ(failure, refused);
    }
    EXPECT_EQ(treeOf(saves.dir.path), before);

    std::string failure = "stale";
    // The same file was refused above when named through world-link, so only the route to it made
    // the difference.
    EXPECT_TRUE(saves.store.deleteSnapshot(world / "auto_1.sav", failure)) << failure;
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(saves.store.deleteSnapshot(saves.save, failure)) << failure;
    EXPECT_FALSE(fs::exists(world / "auto_1.sav"));
    EXPECT_FALSE(fs::exists(saves.save));
    // Deleting a save a second time is a failure, not a silent success.
    EXPECT_FALSE(saves.store.deleteSnapshot(saves.save, failure));
    EXPECT_EQ(failure, refused);
    // The world stays, listed with no saves.
    const std::vector<PlaythroughEntry> list = saves.store.listPlaythroughs();
    ASSERT_EQ(list.size(), 2u);
    // Identifiers are listed in descending order, so world-2 is at index 0 and world-1 at index 1.
    EXPECT_EQ(list[1].id, "world-1");
    EXPECT_TRUE(list[1].saves.empty());
}

// A world is removed with its backups, nested directories and half-written temporary files, and
// its saves need not be loadable. A single link anywhere below it refuses the whole deletion, so
// the tree must be checked before the first file is removed.
TEST(SaveStoreDeleteWorld, RemovesEverythingOrNothing)
{
    Saves saves;
    const fs::path root = saves.store.root;
    const fs::path world = root / "world-1";
    plant(world / "auto_1.sav", "x");
    fs::create_directories(world / "backup-before-0.4.3" / "deeper");
    plant(world / "backup-before-0.4.3" / "manual_1.sav", "x");
    plant(world / "manual_2.sav.tmp_20250102T030405678_00000003", "half");

    struct Case {
        std::string id;
        std::string failure;
    };
    // The third identifier names a directory that exists, but a slash is refused before that
    // matters. The last case is a real world that holds a link one level down.
    const Case refusals[] = {
        {"", "Invalid world identifier."},
        {"..", "Invalid world identifier."},
        {"world-1/backup-before-0.4.3", "Invalid world identifier."},
        {"world-9", "World directory is missing or invalid."},
        {"world-file", "World directory is missing or invalid."},
        {"world-link", "World directory is missing or invalid."},
        {"world-3", "World contains linked or invalid files; nothing was deleted."},
    };
    plant(root / "world-file", "x");
    fs::create_directory_symlink(world, root / "world-link");
    fs::create_directories(root / "world-3" / "backup-before-0.4.0");
    plant(root / "world-3" / "manual_1.sav", "keep");
    plant(saves.dir.path / "outside.txt", "outside");
    // The link sits in a backup directory beside an ordinary save, so a deletion that removed
    // files as it went could lose manual_1.sav before meeting it.
    fs::create_symlink(saves.dir.path / "outside.txt", root / "world-3" / "backup-before-0.4.0" / "manual_1.sav");
    const auto before = treeOf(saves.dir.path);
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.id);
        std::string failure;
        EXPECT_FALSE(saves.store.deleteWorld(c.id, failure));
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(treeOf(saves.dir.path), before);
    }

    std::string failure = "stale";
    ASSERT_TRUE(saves.store.deleteWorld("world-1", failure)) << failure;
    EXPECT_EQ(failure, "");
    // symlink_status does not follow links, so even a dangling link left at this path would count
    // as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(world)));
    EXPECT_TRUE(fs::exists(root / "world-2" / "name.txt"));
    EXPECT_EQ(readFile(saves.dir.path / "outside.txt"), "outside");
    // A world with no save at all goes as well.
    ASSERT_TRUE(saves.store.deleteWorld("world-2", failure)) << failure;
    EXPECT_FALSE(fs::exists(root / "world-2"));
    // world-3 was refused earlier and must also survive the deletion of its neighbours.
    EXPECT_EQ(readFile(root / "world-3" / "manual_1.sav"), "keep");

    EXPECT_FALSE(SaveStore{saves.dir.path / "no-root"}.deleteWorld("world-1", failure));
    // rfind with position 0 tests for a prefix. The rest of the sentence is left open here and
    // printed if the check fails.
    EXPECT_EQ(failure.rfind("World deletion failed: ", 0), 0u) << failure;
}

// The link leads to a valid world whose save would load under its direct path, so each refusal is
// due to the link alone. The final comparison shows that neither the link nor its target was
// touched.
TEST(SaveStore, ALinkedWorldDirectoryIsRefusedByEveryOperation)
{
    Saves saves;
    const fs::path root = saves.store.root;
    fs::create_directory_symlink(root / "world-1", root / "world-link");
    const fs::path linkedSave = root / "world-link" / saves.save.filename();
    const auto before = treeOf(saves.dir.path);
    std::string failure;
    EXPECT_FALSE(saves.store.save("world-link", saves.world, true, failure));
    EXPECT_EQ(failure, "Playthrough directory is missing or invalid.");
    World world;
    EXPECT_FALSE(saves.store.load(linkedSave, world, failure));
    EXPECT_EQ(failure, "Save path is outside a valid playthrough.");
    EXPECT_FALSE(saves.store.deleteSnapshot(linkedSave, failure));
    EXPECT_EQ(failure, "Snapshot is not inside a valid playthrough.");
    EXPECT_FALSE(saves.store.deleteWorld("world-link", failure));
    EXPECT_EQ(failure, "World directory is missing or invalid.");
    EXPECT_EQ(treeOf(saves.dir.path), before);
}

// A child saves a World at the part limit (manual and automatic saves) and rewrites
// options.cfg without pause; it is killed at a random moment. Whatever it was doing,
// nothing written before is harmed and nothing half-written is ever taken.
TEST(SaveStore, AKilledSaverLeavesEveryCommittedFileWhole)
{
    TempDir dir;
    const SaveStore store{dir.path / "saves"};
    const std::string id = store.createWorld("Crash test");
    // An empty identifier is how a failed createWorld shows itself here.
    ASSERT_FALSE(id.empty());
    const fs::path world = store.root / id;
    World big = test::partLimitWorld();
    std::string failure;
    ASSERT_TRUE(validateWorld(big, failure)) << failure;
    // Every save in this test is of the same World, so one text serves as the expected content of
    // each file found later.
    const std::string text = textOf(big);
    Options options[2];
    options[1].volume = 0.9f;
    options[1].fpsLimit = 144;
    ASSERT_TRUE(Options::save(store.root, options[0], failure)) << failure;
    const std::string optionsText[2] = {readFile(store.root / "options.cfg"), ""};
    // Saved one level above the root only to learn the bytes of the second set; the root still
    // starts out with the first.
    ASSERT_TRUE(Options::save(dir.path, options[1], failure)) << failure;
    const std::string newOptionsText = readFile(dir.path / "options.cfg");
    // Gives the first trial an autosave to begin with, which the check for a remaining autosave
    // relies on even if the child is killed at once.
    ASSERT_TRUE(store.save(id, big, true, failure)) << failure;

    // The fixed seed repeats the same counts of finished steps on each run, but the exact moment
    // of the kill still depends on timing.
    std::mt19937 random(1977);
    std::map<std::string, std::string> earlier;  // every save present before a trial
    for (int trial = 0; trial < 24; ++trial) {
        SCOPED_TRACE(trial);
        earlier.clear();
        for (const fs::path& path : listSaveFiles(world, false)) {
            earlier[path.filename().string()] = readFile(path);
        }
        // The child sends one byte through this pipe for each finished step, which lets the parent
        // wait for progress instead of sleeping.
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must never return into the test framework. Its loop has no end of its own, so
        // it leaves by _exit or by the kill.
        if (child == 0) {
            ::close(progress[0]);
            std::string childFailure;
            for (int step = 0;; ++step) {
                // Steps go round in threes: 0 saves automatically, 1 manually, 2 writes the
                // options. The options alternate between rounds, as (2 / 3) % 2 = 0 and (5 / 3) %
                // 2 = 1.
                const bool ok = step % 3 == 2 ? Options::save(store.root, options[(step / 3) % 2], childFailure)
                                              : store.save(id, big, step % 3 == 0, childFailure);
                if (!ok || !childFailure.empty()) {
                    ::_exit(3);
                }
                const char done = 's';
                if (::write(progress[1], &done, 1) != 1) {
                    ::_exit(4);
                }
            }
        }
        ::close(progress[1]);
        // Killed while the next step after some finished ones is under way.
        const int finished = std::uniform_int_distribution<int>(0, 3)(random);
        // With the parent's write end closed, a child that died early makes read return 0 and
        // fails the assertion instead of blocking. The child may already be further on than the
        // bytes read here.
        for (int i = 0; i < finished; ++i) {
            char done = 0;
            ASSERT_EQ(::read(progress[0], &done, 1), 1);
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(progress[0]);
        // A normal exit means a step went wrong: status 3 for a failed save and 4 for a failed
        // write to the pipe.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself: " << WEXITSTATUS(status);

        const std::vector<fs::path> saves = listSaveFiles(world, false);
        std::set<std::string> listed;
        for (const fs::path& path : saves) {
            const std::string name = path.filename().string();
            listed.insert(name);
            EXPECT_EQ(name.find(".tmp_"), std::string::npos) << name;
            // Compared inside EXPECT_TRUE, so a failure prints the file name and not two complete
            // World texts.
            EXPECT_TRUE(readFile(path) == text) << name << " is not whole";
        }
        for (const auto& [name, contents] : earlier) {
            // Only manual saves must all survive. An earlier autosave may have been rotated away
            // by the child, but if it is still listed its contents must be unchanged.
            if (name.rfind("manual_", 0) == 0) {
                EXPECT_TRUE(listed.count(name)) << name << " is gone";
            }
            if (listed.count(name)) {
                EXPECT_TRUE(readFile(world / name) == contents) << name << " changed";
            }
        }
        // A kill during rotation must still leave at least one autosave.
        EXPECT_FALSE(listSaveFiles(world, true).empty());
        const std::string now = readFile(store.root / "options.cfg");
        // Either complete text is right, since the kill may fall before or after the replacement;
        // a mixture or a shortened file matches neither.
        EXPECT_TRUE(now == optionsText[0] || now == newOptionsText);
        const Options loaded = Options::load(store.root);
        EXPECT_TRUE(loaded == options[0] || loaded == options[1]);

        // Keep the folder small: the backup pass of every save reads all of them.
        std::vector<fs::path> manuals;
        for (const fs::path& path : saves) {
            if (path.filename().string().rfind("manual_", 0) == 0) {
                manuals.push_back(path);
            }
        }
        // saves is newest first and the filter keeps that order, so starting at 2 keeps the two
        // newest manual saves and deletes the rest.
        for (std::size_t i = 2; i < manuals.size(); ++i) {
            ASSERT_TRUE(store.deleteSnapshot(manuals[i], failure)) << failure;
        }
    }
    // What is left loads and is listed; leftover temporary files are never listed.
    const std::vector<PlaythroughEntry> list = store.listPlaythroughs();
    ASSERT_EQ(list.size(), 1u);
    // The listing leaves out saves that do not load, so equal counts mean that every remaining
    // save file is loadable.
    EXPECT_EQ(list[0].saves.size(), listSaveFiles(world, false).size());
    for (const SaveEntry& entry : list[0].saves) {
        EXPECT_EQ(entry.path.find(".tmp_"), std::string::npos);
    }
}

}  // namespace
}  // namespace korvale
