/*
 * Exercises the checkpoint files of a server directory: the current file, the previous copy, the
 * pending file that exists during a save, and the backups kept when a world from an older format
 * is first saved. The tests write through writeCheckpoint or importSinglePlayerWorld, often damage
 * or replace a file by hand, then read back with readCheckpoint and compare worlds as save text.
 * Throughout, a refused save must leave the stored bytes alone, and a refused load must leave the
 * caller's world, roster and next id alone. The last test kills real saving processes to check the
 * same promise under interruption.
 */
#include "net/server/checkpoint_files.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "save/save_text_writer.h"
#include "tests/support/records.h"
#include "tests/support/seat_worlds.h"
#include "tests/support/temp_dir.h"
#include "tests/support/camp_worlds.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale::net {
namespace {

namespace fs = std::filesystem;
using korvale::test::itemOf;
using korvale::test::readFile;
using korvale::test::TempDir;

// The new camp world, made once: setting it up takes a while.
World campWorld()
{
    // The function returns a copy, so a test may change its world without affecting the others.
    static const World world = newCampWorld();
    return world;
}

constexpr const char* linkSentence = "Linked files/directories cannot be used for server management.";

PlayerState character(int32_t id, const std::string& name, char tokenDigit, double x)
{
    PlayerState r;
    r.characterId = id;
    r.name = name;
    // A token is 64 lowercase hex digits and must be unique within a roster, so callers pass a
    // different digit from a to f for each character.
    r.identityToken = std::string(64, tokenDigit);
    World fresh;
    r.captureFrom(fresh);
    r.position = {x, 1.5, -4.0};
    // Yaw, hunger and the plank count below are derived from the id, so records that get mixed up
    // compare unequal. Id 2 has yaw 1, hunger 42 and two planks.
    r.yaw = 0.5f * static_cast<float>(id);
    r.hunger = 40.0f + static_cast<float>(id);
    EXPECT_TRUE(r.pack.addItems(itemOf(kindValue(ItemKind::WeatheredPlank), id)));
    return r;
}

Roster twoCharacters()
{
    Roster roster;
    roster.emplace(2, character(2, "Ann", 'a', 3.0));
    // The second entry covers the unusual but legal case: a banned character with an empty name.
    // Both ids stay below the next id of 9 that most tests pass, as a checkpoint requires.
    PlayerState banned = character(5, "", 'c', -6.0);
    banned.banned = true;
    roster.emplace(5, banned);
    return roster;
}

std::string saveText(const World& world)
{
    std::string message;
    return serializeWorld(world, message);
}

void writeText(const fs::path& path, const std::string& text)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

unsigned modeOf(const fs::path& path)
{
    struct stat info {};
    // lstat does not follow links, so the mode is that of the name itself. The mask keeps the
    // permission bits and drops the file type.
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// A valid two-character checkpoint written to the directory; its text.
std::string writeValid(const fs::path& directory)
{
    std::string message;
    EXPECT_TRUE(writeCheckpoint(directory, campWorld(), twoCharacters(), 9, message)) << message;
    return readFile(directory / checkpointFileName);
}

TEST(CheckpointFiles, SaveAndLoadRoundTripWithTwoCharacters)
{
    TempDir dir;
    // This directory does not exist yet; the save has to create it.
    const fs::path world = dir.path / "world";
    const World source = campWorld();
    const Roster roster = twoCharacters();
    // Filled beforehand to show that a successful save clears the message.
    std::string message = "stale";
    ASSERT_TRUE(writeCheckpoint(world, source, roster, 9, message)) << message;
    EXPECT_EQ(message, "");
    EXPECT_TRUE(fs::exists(world / checkpointFileName));
    EXPECT_FALSE(fs::exists(world / previousCheckpointFileName));
    EXPECT_FALSE(fs::exists(world / pendingCheckpointFileName));
    const std::string text = readFile(world / checkpointFileName);
    // rfind with position 0 is a prefix test. The first line holds the format version, the second
    // the next id and the number of characters, and the quoted world text follows.
    EXPECT_EQ(text.rfind("KORVALE_SERVER 2\n9 2\n\"KORVALE_SAVE", 0), 0u);

    World loaded;
    Roster loadedRoster;
    // Both start out wrong on purpose, so the checks below pass only if the read sets them.
    int32_t next = 1;
    bool usedPrevious = true;
    ASSERT_TRUE(readCheckpoint(world, loaded, loadedRoster, next, usedPrevious, message)) << message;
    EXPECT_FALSE(usedPrevious);
    EXPECT_EQ(next, 9);
    EXPECT_EQ(saveText(loaded), saveText(source));
    ASSERT_EQ(loadedRoster.size(), 2u);
    for (const auto& [id, record] : roster) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(loadedRoster.at(id) == record);
    }

    // The second save keeps the first as the previous copy.
    Roster more = roster;
    more.emplace(7, character(7, "Cy", 'd', 1.0));
    ASSERT_TRUE(writeCheckpoint(world, source, more, 10, message)) << message;
    // The previous copy is the earlier file byte for byte, not a fresh serialization.
    EXPECT_EQ(readFile(world / previousCheckpointFileName), text);
    ASSERT_TRUE(readCheckpoint(world, loaded, loadedRoster, next, usedPrevious, message)) << message;
    EXPECT_EQ(loadedRoster.size(), 3u);
    EXPECT_EQ(next, 10);
}

TEST(CheckpointFiles, SeatedCharacterStoredStandingWhileTheServerKeepsItSeated)
{
    TempDir dir;
    World world = busSeatWorld(8.0, false, 0.0);
    Roster roster;
    PlayerState seated = character(1, "Sat", 'a', 0.0);
    // Captures from the bus world this time, replacing what the helper took from a fresh one, so
    // the record is seated as a passenger.
    seated.captureFrom(world);
    ASSERT_TRUE(seated.passenger);
    PlayerState boxed = character(2, "Rid", 'b', 0.0);
    boxed.captureFrom(world);
    boxed.seatVehicle = 99;  // its seat is gone: it stands up where it sat
    PlayerState riding = character(3, "Top", 'c', 0.0);
    // Not seated but standing on the moving bus: the position is tied to a platform and an offset
    // from it, which the stored form must drop too.
    riding.platform = busrig::bus;
    riding.platformOffset = {0.0, 1.05, 2.0};
    roster = {{1, seated}, {2, boxed}, {3, riding}};
    // The standing-up may happen only in what is written. These copies prove that the server's own
    // world and roster keep their seats after a save.
    const World before = world;
    const Roster rosterBefore = roster;
    std::string message;
    ASSERT_TRUE(writeCheckpoint(dir.path, world, roster, 4, message)) << message;
    EXPECT_TRUE(world == before);
    EXPECT_TRUE(roster == rosterBefore);

    World loaded;
    Roster stored;
    int32_t next = 0;
    bool usedPrevious = false;
    ASSERT_TRUE(readCheckpoint(dir.path, loaded, stored, next, usedPrevious, message)) << message;
    for (const auto& [id, record] : stored) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(record.driver || record.passenger);
        EXPECT_EQ(record.seatVehicle, 0);
        EXPECT_EQ(record.seatPart, 0);
        EXPECT_EQ(record.platform, -1);
        EXPECT_EQ(record.platformOffset, Vec3{});
    }
    EXPECT_NE(stored.at(1).position, seated.position);  // beside the seat, not in it
    // Without a vehicle to step out of, the character keeps its horizontal place. Height is not
    // compared.
    EXPECT_EQ(stored.at(2).position.x, boxed.position.x);
    EXPECT_EQ(stored.at(2).position.z, boxed.position.z);
    // The world text has seat flags of its own, and they are cleared like those in the records.
    EXPECT_FALSE(loaded.inDriverSeat || loaded.inPassengerSeat);
}

TEST(CheckpointFiles, NoCheckpointLoadsNothing)
{
    TempDir dir;
    World world = campWorld();
    const World before = world;
    Roster roster;
    int32_t next = 4;
    bool usedPrevious = false;
    std::string message = "stale";
    // A directory without a checkpoint counts as success: the message is cleared, while world,
    // roster and next id stay as the caller set them.
    EXPECT_TRUE(readCheckpoint(dir.path, world, roster, next, usedPrevious, message));
    EXPECT_EQ(message, "");
    EXPECT_TRUE(world == before);
    EXPECT_EQ(next, 4);
    EXPECT_TRUE(roster.empty());
}

TEST(CheckpointFiles, DamagedCheckpointsRefusedWithTheirSentences)
{
    TempDir dir;
    // A single save leaves no previous copy, so the damaged files below have nothing to fall back
    // on and their own sentence is reported.
    const std::string valid = writeValid(dir.path);
    const std::size_t worldEnd = valid.find("\n2 \"Ann\"");
    ASSERT_NE(worldEnd, std::string::npos);
    // Skips two line ends, those of the version line and of the count line. The result starts with
    // the second newline, so a case can put its own two header lines in front.
    const std::string body = valid.substr(valid.find('\n', valid.find('\n') + 1));  // from the world text on
    const std::string header = "Invalid server checkpoint header.";
    const std::string roster = "Invalid player roster in checkpoint.";
    // Changes the first match only. If the text were not found, replace would throw out_of_range,
    // so a case cannot silently test an undamaged file.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = valid;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        std::string sentence;
    };
    // The header cases fail before any entry is read. The oversized count is one more than an
    // entry per eight bytes: a file of 8000 bytes would claim 1001. In the roster cases, id 9
    // fails because ids must be below the next id, 25 characters is too long for a name, capital C
    // is not accepted as hex, and the missing entry leaves one record where the header promises
    // two.
    const Case cases[] = {
        {"next id 0", "KORVALE_SERVER 2\n0 2" + body, header},
        {"version 3", "KORVALE_SERVER 3\n9 2" + body, header},
        {"digit glued to the word", "KORVALE_SERVER2\n9 2" + body, header},
        {"other letter case", "Korvale_Server 2\n9 2" + body, header},
        {"roster larger than the file can hold",
         "KORVALE_SERVER 2\n9 " + std::to_string(valid.size() / 8 + 1) + body, header},
        {"entry id equal to the next id", replaced("\n5 \"\"", "\n9 \"\""), roster},
        {"repeated token", replaced(std::string(64, 'c'), std::string(64, 'a')), roster},
        {"name of 25 characters", replaced("\"Ann\"", "\"" + std::string(25, 'A') + "\""), roster},
        {"token not hex", replaced(std::string(64, 'c'), std::string(64, 'C')), roster},
        {"missing entry", valid.substr(0, valid.rfind("\n5 \"\"") + 1), roster},
        {"trailing word", valid + "x\n", "Trailing bytes in server checkpoint."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(dir.path / checkpointFileName, c.text);
        World world = campWorld();
        const World before = world;
        Roster loaded;
        int32_t next = 1;
        bool usedPrevious = false;
        std::string message;
        EXPECT_FALSE(readCheckpoint(dir.path, world, loaded, next, usedPrevious, message));
        EXPECT_EQ(message, c.sentence);
        // A refusal hands out nothing, not even a world that was itself readable before the roster
        // failed.
        EXPECT_TRUE(world == before);
        EXPECT_TRUE(loaded.empty());
        EXPECT_EQ(next, 1);
    }

    // Blank lines after the last entry and an empty name are fine.
    writeText(dir.path / checkpointFileName, valid + "\n\n  \n");
    World world;
    Roster loaded;
    int32_t next = 1;
    bool usedPrevious = false;
    std::string message;
    EXPECT_TRUE(readCheckpoint(dir.path, world, loaded, next, usedPrevious, message)) << message;
    EXPECT_EQ(loaded.at(5).name, "");
    EXPECT_TRUE(loaded.at(5).banned);
}

TEST(CheckpointFiles, ImportedWorldLoadsAndItsFirstSaveKeepsAVerifiedBackup)
{
    TempDir dir;
    const World single = campWorld();
    std::string message;
    ASSERT_TRUE(importSinglePlayerWorld(dir.path, single, message)) << message;
    const std::string imported = readFile(dir.path / checkpointFileName);
    // An import writes format 1 with next id 1 and no characters. The lambda repeats the quoting
    // by hand, a backslash before every quote and backslash, so the expected text does not depend
    // on the code under test.
    EXPECT_EQ(imported, "KORVALE_SERVER 1\n1 0\n\"" + [&] {
        std::string quoted;
        for (const char c : saveText(single)) {
            if (c == '"' || c == '\\') {
                quoted += '\\';
            }
            quoted += c;
        }
        return quoted;
    }() + "\"\n");
    // An import never replaces a checkpoint.
    EXPECT_FALSE(importSinglePlayerWorld(dir.path, World{}, message));
    EXPECT_EQ(readFile(dir.path / checkpointFileName), imported);

    World world;
    Roster roster;
    int32_t next = 7;
    bool usedPrevious = false;
    ASSERT_TRUE(readCheckpoint(dir.path, world, roster, next, usedPrevious, message)) << message;
    EXPECT_EQ(next, 1);
    EXPECT_TRUE(roster.empty());
    // This flag makes the next save keep a backup of the file it is about to replace.
    EXPECT_TRUE(world.migratedOnLoad);

    ASSERT_TRUE(writeCheckpoint(dir.path, world, roster, next, message)) << message;
    const fs::path backup = dir.path / "checkpoint.before-0.7.43.kvs";
    EXPECT_EQ(readFile(backup), imported);
    EXPECT_EQ(readFile(dir.path / checkpointFileName).rfind("KORVALE_SERVER 2\n1 0\n", 0), 0u);

    // A later upgrade whose backup name holds other bytes keeps its copy under the
    // source-format name; the first backup stays as it was.
    const std::string second = readFile(dir.path / checkpointFileName);
    // The world still counts as migrated, so this save wants a backup again. The plain name
    // already holds the imported bytes, which differ from the current file, and the revision 17
    // goes into the alternative name.
    world.saveRevision = 17;
    ASSERT_TRUE(writeCheckpoint(dir.path, world, roster, next, message)) << message;
    EXPECT_EQ(readFile(backup), imported);
    EXPECT_EQ(readFile(dir.path / "checkpoint.before-0.7.43.source-format-17.kvs"), second);

    // A revision outside 1..23 cannot name a backup: nothing is replaced.
    const std::string third = readFile(dir.path / checkpointFileName);
    world.saveRevision = 0;
    EXPECT_FALSE(writeCheckpoint(dir.path, world, roster, next, message));
    EXPECT_EQ(message, "Upgrade checkpoint source format is invalid.");
    EXPECT_EQ(readFile(dir.path / checkpointFileName), third);

    // A backup that is not a regular file stops the save before anything is replaced.
    world.saveRevision = 23;
    // Revision 23 is within range, so the directory put in the backup's place is the only reason
    // left to refuse.
    fs::remove(backup);
    fs::create_directory(backup);
    EXPECT_FALSE(writeCheckpoint(dir.path, world, roster, next, message));
    EXPECT_EQ(message, "Upgrade checkpoint backup is not a regular file.");
    EXPECT_EQ(readFile(dir.path / checkpointFileName), third);
}

TEST(CheckpointFiles, UnreadableCheckpointFallsBackToThePreviousCopy)
{
    TempDir dir;
    // This save becomes the previous copy once the one below, with a third character, has replaced
    // it. Roster sizes of 2 and 3 tell which file was loaded.
    const std::string first = writeValid(dir.path);
    std::string message;
    Roster three = twoCharacters();
    three.emplace(8, character(8, "Di", 'e', 0.0));
    ASSERT_TRUE(writeCheckpoint(dir.path, campWorld(), three, 9, message)) << message;
    const std::string second = readFile(dir.path / checkpointFileName);

    struct Case {
        const char* name;
        bool remove;
        std::string text;
    };
    const Case cases[] = {
        {"torn in half", false, second.substr(0, second.size() / 2)},
        {"empty", false, ""},
        {"missing", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.remove) {
            fs::remove(dir.path / checkpointFileName);
        } else {
            writeText(dir.path / checkpointFileName, c.text);
        }
        World world;
        Roster roster;
        int32_t next = 1;
        bool usedPrevious = false;
        // Falling back is a success, reported only through usedPrevious. The previous copy must
        // survive the read, since the next case relies on it again.
        ASSERT_TRUE(readCheckpoint(dir.path, world, roster, next, usedPrevious, message)) << message;
        EXPECT_TRUE(usedPrevious);
        EXPECT_EQ(roster.size(), 2u);  // the first save's roster
        EXPECT_EQ(next, 9);
    }

    // With both copies damaged the checkpoint's own sentence is reported.
    writeText(dir.path / checkpointFileName, "KORVALE_SERVER 2\n0 0\n");
    // Alone, this file would be refused for trailing bytes; the header sentence below therefore
    // shows which of the two failures wins.
    writeText(dir.path / previousCheckpointFileName, first + "x");
    World world;
    Roster roster;
    int32_t next = 1;
    bool usedPrevious = false;
    EXPECT_FALSE(readCheckpoint(dir.path, world, roster, next, usedPrevious, message));
    EXPECT_EQ(message, "Invalid server checkpoint header.");
}

TEST(CheckpointFiles, LinkAtEachNameRefused)
{
    for (const char* name : {checkpointFileName, pendingCheckpointFileName, previousCheckpointFileName}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const fs::path world = dir.path / "world";
        writeValid(world);
        const fs::path outside = dir.path / "outside.txt";
        writeText(outside, "keep me");
        // After one save only the checkpoint exists. For the pending and previous names this
        // removes nothing, which std::filesystem::remove does not treat as an error.
        fs::remove(world / name);
        fs::create_symlink(outside, world / name);
        const std::string before = readFile(world / checkpointFileName);
        std::string message;
        EXPECT_FALSE(writeCheckpoint(world, campWorld(), twoCharacters(), 9, message));
        EXPECT_EQ(message, linkSentence);
        // The save neither wrote through the link nor, as the next line checks, replaced the link
        // with a file of its own.
        EXPECT_EQ(readFile(outside), "keep me");
        EXPECT_TRUE(fs::is_symlink(world / name));
    }
}

TEST(CheckpointFiles, StalePendingFileReplacedAndModesOwnerOnly)
{
    TempDir dir;
    const fs::path world = dir.path / "world";
    fs::create_directories(world);
    // Opened wide along with the leftover pending file, so the strict modes below must be set by
    // the save and cannot come from how the files were created.
    fs::permissions(world, fs::perms::all);
    writeText(world / pendingCheckpointFileName, "left by a save that died");
    fs::permissions(world / pendingCheckpointFileName, fs::perms::all);
    writeValid(world);
    // The second save is needed for a previous copy to exist.
    writeValid(world);
    EXPECT_FALSE(fs::exists(world / pendingCheckpointFileName));
    EXPECT_EQ(modeOf(world), 0700u);
    EXPECT_EQ(modeOf(world / checkpointFileName), 0600u);
    EXPECT_EQ(modeOf(world / previousCheckpointFileName), 0600u);

    World imported;
    // Set by hand to make the save keep an upgrade backup, whose mode is checked next.
    imported.migratedOnLoad = true;
    std::string message;
    ASSERT_TRUE(writeCheckpoint(world, imported, {}, 1, message)) << message;
    EXPECT_EQ(modeOf(world / "checkpoint.before-0.7.43.kvs"), 0600u);
    ASSERT_TRUE(preserveCheckpointBeforeSettings(world, 1234, message)) << message;
    // The same number a second time must not overwrite the first backup; the new copy gets the
    // suffix -1.
    ASSERT_TRUE(preserveCheckpointBeforeSettings(world, 1234, message)) << message;
    EXPECT_EQ(modeOf(world / "checkpoint.before-settings-1234.kvs"), 0600u);
    EXPECT_EQ(readFile(world / "checkpoint.before-settings-1234-1.kvs"), readFile(world / checkpointFileName));
}

TEST(CheckpointFiles, PreviousNameAlreadyTheCurrentFileLeavesNoTemporaryName)
{
    TempDir dir;
    const fs::path world = dir.path / "world";
    writeValid(world);
    const std::string first = readFile(world / checkpointFileName);
    // The two names of one file, as a copy made by hand or a save that died between
    // its link and its rename leaves them.
    fs::remove(world / previousCheckpointFileName);
    // POSIX rename does nothing, yet succeeds, when both names already refer to one file. A
    // temporary link renamed onto the previous name would then stay behind, and that is the name
    // checked for below.
    fs::create_hard_link(world / checkpointFileName, world / previousCheckpointFileName);
    World changed = campWorld();
    // Makes the new text differ from the old; otherwise the last check could not tell whether the
    // checkpoint was replaced.
    changed.timeOfDay = 15.0f;
    std::string message;
    ASSERT_TRUE(writeCheckpoint(world, changed, twoCharacters(), 7, message)) << message;
    EXPECT_FALSE(fs::exists(world / "checkpoint.previous.pending"));
    EXPECT_EQ(readFile(world / previousCheckpointFileName), first);
    EXPECT_NE(readFile(world / checkpointFileName), first);
}

TEST(CheckpointFiles, InvalidWorldOrCharacterRefused)
{
    TempDir dir;
    std::string message;
    World broken = campWorld();
    broken.hunger = -5.0f;
    // The empty roster leaves the negative hunger as the only fault. Below, the world is valid and
    // one character's health is not, which gives a different sentence.
    EXPECT_FALSE(writeCheckpoint(dir.path, broken, {}, 1, message));
    EXPECT_EQ(message.rfind("Refusing invalid server checkpoint: ", 0), 0u) << message;

    Roster roster = twoCharacters();
    roster.at(5).health = 250.0f;
    EXPECT_FALSE(writeCheckpoint(dir.path, campWorld(), roster, 9, message));
    EXPECT_EQ(message.rfind("Refusing invalid character checkpoint: ", 0), 0u) << message;
    // Both checks come before any writing, so neither refusal left a checkpoint.
    EXPECT_FALSE(fs::exists(dir.path / checkpointFileName));
}

// A save killed at any moment leaves a checkpoint that loads: the current one or,
// failing that, the previous copy.
TEST(CheckpointFiles, KilledSaveAlwaysLeavesALoadableCheckpoint)
{
    TempDir dir;
    const World world = campWorld();
    const Roster roster = twoCharacters();
    std::string message;
    ASSERT_TRUE(writeCheckpoint(dir.path, world, roster, 9, message)) << message;
    // The fixed seed repeats the same delays with a given standard library, but where a kill lands
    // in a save still depends on the machine.
    std::mt19937 random(20261214u);
    std::uniform_int_distribution<int> delay(0, 6000);  // microseconds
    int midWrite = 0;  // kills that left a pending file behind, for the record
    for (int trial = 0; trial < 100; ++trial) {
        SCOPED_TRACE(trial);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string ignored;
            // The child never leaves this loop, so it cannot run on into gtest or remove the
            // shared directory through TempDir's destructor. SIGKILL cannot be caught, so no
            // cleanup runs either.
            for (int32_t next = 9;; ++next) {
                writeCheckpoint(dir.path, world, roster, next, ignored);
            }
        }
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting until the child is gone ensures that nothing writes to the directory while it is
        // read.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        midWrite += fs::exists(dir.path / pendingCheckpointFileName) ||
                            fs::exists(dir.path / "checkpoint.previous.pending")
                        ? 1
                        : 0;
        World loaded;
        Roster loadedRoster;
        int32_t next = 0;
        bool usedPrevious = false;
        ASSERT_TRUE(readCheckpoint(dir.path, loaded, loadedRoster, next, usedPrevious, message)) << message;
        // Stricter than being loadable: in every trial the current file itself must load, without
        // help from the previous copy.
        EXPECT_FALSE(usedPrevious);
        EXPECT_EQ(loadedRoster.size(), 2u);
        // Every child counts up from 9, so the number may drop between trials but not below 9. A
        // child killed before its first save leaves the earlier file.
        EXPECT_GE(next, 9);
    }
    RecordProperty("killsLeavingAPendingFile", midWrite);
}

}  // namespace
}  // namespace korvale::net
