/*
 * Exercises the reading and writing of connection profiles on real files in a temporary folder. A
 * test usually reads a ConnectionProfiles from a path, changes it through its own operations,
 * writes it back and reads the path again to compare. Reads and writes return false on failure and
 * put a sentence in the message; the tests then check that the object or the file on disk is as it
 * was before. The later tests have several copies, or several processes, write to one path, where
 * a copy has to be read before it is changed and written so that the changes can be merged.
 */
#include "hosting/connection_profiles_file.h"

#include <csignal>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "hosting/connection_profiles.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::plant;
using test::readFile;
using test::TempDir;

// Identities are 64 characters long here; the damaged-file cases below show that "abc" is refused.
const std::string idA(64, 'a');
const std::string idB(64, 'b');
const std::string idC(64, 'c');

// The mask 07777 drops the file type bits of st_mode, so a regular file and a folder can both be
// compared with plain permissions such as 0600 or 0700. A failed stat is reported but does not
// stop the test.
mode_t modeOf(const fs::path& path)
{
    // Zeroed first, so that a failed stat yields mode 0 and not whatever was on the stack.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// read the caller still gets an object and carries on.
ConnectionProfiles readOrFail(const fs::path& path)
{
    ConnectionProfiles p;
    std::string message;
    EXPECT_TRUE(readConnectionProfiles(p, path, message)) << message;
    return p;
}

// Looks for ".tmp-" anywhere in the names directly inside the folder, without going into
// subfolders. The folder has to exist, since directory_iterator throws otherwise.
bool leftoverTemporary(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(ConnectionProfilesFile, MissingEmptyAndFirstWrite)
{
    TempDir dir;
    // Neither "data" nor "korvale" is created here, so the write further down has to make both
    // folders before it can place the file.
    const fs::path path = dir.path / "data" / "korvale" / "multiplayer-profiles.cfg";
    ConnectionProfiles p = readOrFail(path);
    EXPECT_TRUE(p.servers.empty());
    // A read that found no file still succeeds and leaves a base in the object.
    ASSERT_NE(p.base, nullptr);

    // The quotes and the backslash in the name have to be escaped in the text, and they must come
    // back unchanged in the comparison after the second read.
    const std::string key = p.rememberServer("Say \"hi\" \\ there", "10.0.0.1", "", "");
    p.recordConnection(key, "Ann", idA, 1700000000);
    std::string message;
    ASSERT_TRUE(writeConnectionProfiles(p, path, message)) << message;
    EXPECT_EQ(modeOf(dir.path / "data"), 0700u);
    EXPECT_EQ(modeOf(path.parent_path()), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
    // The lock file is still there after the write has finished, with the same private mode as the
    // profiles.
    EXPECT_EQ(modeOf(path.string() + ".lock"), 0600u);
    // rfind with start position 0 can match only at index 0, so a result of 0 means that the text
    // begins with this header.
    EXPECT_EQ(readFile(path).rfind("KORVALE_CONNECTIONS 4\n", 0), 0u);
    EXPECT_FALSE(leftoverTemporary(path.parent_path()));

    const ConnectionProfiles back = readOrFail(path);
    EXPECT_EQ(back.servers, p.servers);
    EXPECT_EQ(back.characters, p.characters);
    EXPECT_EQ(back.history, p.history);
    EXPECT_EQ(back.findServer(key)->name, "Say \"hi\" \\ there");

    // A file of zero bytes counts as no profiles, not as damage, although it has neither a header
    // nor an END.
    plant(dir.path / "empty.cfg", "");
    EXPECT_TRUE(readOrFail(dir.path / "empty.cfg").servers.empty());
}

TEST(ConnectionProfilesFile, ADirectoryInThePlaceOfTheFileIsNotReadAsEmpty)
{
    TempDir dir;
    const fs::path path = dir.path / "multiplayer-profiles.cfg";
    // Opening a folder for reading can succeed on Linux while reading from it fails, so this must
    // be told apart from a missing or empty file. If it were taken as empty, the servers already
    // held would be lost.
    fs::create_directories(path);
    ConnectionProfiles profiles;
    profiles.rememberServer("Kept", "10.0.0.1", "", "");
    const ConnectionProfiles before = profiles;
    std::string message;
    EXPECT_FALSE(readConnectionProfiles(profiles, path, message));
    EXPECT_EQ(message, "Could not read connection profiles.");
    EXPECT_EQ(profiles.servers, before.servers);
}

TEST(ConnectionProfilesFile, OldVersionsAndLegacyListsMigrate)
{
    TempDir dir;
    // Version 2 has no server entries, so servers must be derived from the favorite and the
    // character. "Host.Example" becomes the key "host.example:27840", lower-cased and with the
    // default port, and takes the favorite's name. The character's address brings no server name,
    // so "Saved server" is used.
    plant(dir.file("v2.cfg"), "KORVALE_CONNECTIONS 2\nfavorite \"Home\" \"Host.Example\"\n"
                              "character \"10.0.0.9\" \"Ann\" \"" + idA + "\"\nselected \"10.0.0.9\" \"" + idA +
                                  "\"\nEND\n");
    ConnectionProfiles v2 = readOrFail(dir.file("v2.cfg"));
    ASSERT_EQ(v2.servers.size(), 2u);
    EXPECT_EQ(v2.servers.at("host.example:27840").name, "Home");
    EXPECT_EQ(v2.servers.at("10.0.0.9:27840").name, "Saved server");
    // The lookup uses the address without a port; it is normalised to the same key as the stored
    // entry.
    EXPECT_EQ(v2.selectedCharacter("10.0.0.9"), idA);
    std::string message;
    ASSERT_TRUE(writeConnectionProfiles(v2, dir.file("v2.cfg"), message)) << message;
    // Writing the migrated object back turns the derived server into an explicit server entry.
    EXPECT_NE(readFile(dir.file("v2.cfg")).find("server \"host.example:27840\" \"Home\""), std::string::npos);

    plant(dir.file("legacy.cfg"), "\"10.0.0.5\" \"" + idA + "\"\n\"10.0.0.5#previous\" \"" + idB + "\"\n");
    ConnectionProfiles legacy = readOrFail(dir.file("legacy.cfg"));
    ASSERT_EQ(legacy.servers.size(), 1u);
    EXPECT_EQ(legacy.servers.begin()->second.name, "Saved server");
    const auto characters = legacy.charactersFor("10.0.0.5");
    ASSERT_EQ(characters.size(), 2u);
    EXPECT_EQ(legacy.selectedCharacter("10.0.0.5"), idA);
    // The order of the characters is not assumed; the name is checked by identity.
    for (const SavedCharacter& c : characters) {
        EXPECT_EQ(c.name, c.identity == idA ? "Saved character" : "Previous character");
    }
}

TEST(ConnectionProfilesFile, DamagedFilesAreRefusedWithTheirSentence)
{
    // One well-formed server line, shared by the cases so that the fault lies elsewhere: in its
    // version, its repetition or the lines around it.
    const std::string server = "server \"10.0.0.1:27840\" \"Home\" \"10.0.0.1:27840\" \"\" \"\"\n";
    struct Case { const char* name; std::string text; const char* sentence; };
    // Each text is refused with its own sentence. The same server line is an unknown entry in
    // version 3 but is read in version 4, where the case without END gets as far as "Incomplete
    // connection profiles."
    const Case cases[] = {
        {"version 5", "KORVALE_CONNECTIONS 5\nEND\n", "Unsupported connection profile version."},
        {"version not a number", "KORVALE_CONNECTIONS x\nEND\n", "Unsupported connection profile version."},
        {"server in version 3", "KORVALE_CONNECTIONS 3\n" + server + "END\n", "Unknown connection profile entry."},
        {"unknown word", "KORVALE_CONNECTIONS 4\nmystery\nEND\n", "Unknown connection profile entry."},
        {"no END", "KORVALE_CONNECTIONS 4\n" + server, "Incomplete connection profiles."},
        {"text after END", "KORVALE_CONNECTIONS 4\nEND\nmore\n", "Incomplete connection profiles."},
        {"duplicate server", "KORVALE_CONNECTIONS 4\n" + server + server + "END\n",
         "Invalid or duplicate saved server."},
        {"favorite without a name", "KORVALE_CONNECTIONS 4\nfavorite \"\" \"10.0.0.1\" \"\"\nEND\n",
         "Invalid saved server."},
        {"short identity", "KORVALE_CONNECTIONS 2\ncharacter \"a\" \"b\" \"abc\"\nEND\n", "Invalid saved character."},
        {"bad history time", "KORVALE_CONNECTIONS 4\n" + server + "history \"10.0.0.1:27840\" soon \"\"\nEND\n",
         "Invalid connection history."},
        {"dangling dedicated", "KORVALE_CONNECTIONS 4\ndedicated \"9.9.9.9:1\"\nEND\n",
         "Invalid dedicated server entry."},
        {"legacy bad identity", "\"10.0.0.1\" \"short\"\n", "Invalid legacy character profile."},
        {"legacy odd pair", "\"10.0.0.1\" \"" + idA + "\" \"10.0.0.2\"", "Damaged legacy character profiles."},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plant(dir.file("p.cfg"), c.text);
        ConnectionProfiles p;
        // The object holds a server before the read, so a reader that filled it while parsing, or
        // cleared it first, would show up in the comparison after the failure.
        p.rememberServer("Kept", "1.1.1.1", "", "");
        const auto before = p.servers;
        std::string message;
        EXPECT_FALSE(readConnectionProfiles(p, dir.file("p.cfg"), message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_EQ(p.servers, before);
    }
}

TEST(ConnectionProfilesFile, WritersMergeTheirOwnChanges)
{
    TempDir dir;
    const fs::path path = dir.file("p.cfg");
    std::string message;
    ConnectionProfiles seed = readOrFail(path);
    const std::string key = seed.rememberServer("Home", "10.0.0.1", "", "");
    seed.rememberServer("Away", "10.0.0.2", "", "");
    seed.setFavorite("10.0.0.2", true);
    seed.putCharacter(key, "Cy", idC);
    ASSERT_TRUE(writeConnectionProfiles(seed, path, message)) << message;

    // All three copies are read before any of them is written, so they start from the same state:
    // Home with Cy, and Away as a favorite.
    ConnectionProfiles a = readOrFail(path);
    ConnectionProfiles b = readOrFail(path);
    ConnectionProfiles olderCopy = readOrFail(path);
    b.setFavorite(key, true);
    b.forgetCharacter(key, idC);
    ASSERT_TRUE(writeConnectionProfiles(b, path, message)) << message;
    // Copy a still holds Cy, whom b has already removed from the file. As a did not touch Cy
    // itself, its write must carry over just the addition of Ann and the removed favorite.
    a.putCharacter(key, "Ann", idA);
    a.setFavorite("10.0.0.2", false);
    ASSERT_TRUE(writeConnectionProfiles(a, path, message)) << message;

    ConnectionProfiles merged = readOrFail(path);
    EXPECT_TRUE(merged.isFavorite(key));           // b's
    EXPECT_FALSE(merged.isFavorite("10.0.0.2"));   // a's removal
    EXPECT_EQ(merged.charactersFor(key).size(), 1u);  // a's Ann; Cy forgotten by b
    EXPECT_EQ(merged.charactersFor(key).at(0).name, "Ann");

    // An older copy saving the forgotten character again does not bring it back.
    olderCopy.putCharacter(key, "Cy again", idC);
    ASSERT_TRUE(writeConnectionProfiles(olderCopy, path, message)) << message;
    // The forgetting is kept in the file, so it wins even over a character that the writing copy
    // has put in itself. Ann stays as the one character.
    EXPECT_TRUE(readOrFail(path).isIdentityForgotten(key, idC));
    EXPECT_EQ(readOrFail(path).charactersFor(key).size(), 1u);
}

// A lock held by someone else makes the write fail at once with a sentence to retry, without
// touching the profiles.
TEST(ConnectionProfilesFile, AHeldLockRefusesTheWriteAndLeavesTheFile)
{
    TempDir dir;
    const fs::path path = dir.file("p.cfg");
    std::string message;
    ConnectionProfiles p = readOrFail(path);
    p.rememberServer("Home", "10.0.0.1", "", "");
    ASSERT_TRUE(writeConnectionProfiles(p, path, message));
    const std::string before = readFile(path);

    // Opened without O_CREAT, so this relies on the earlier write having left the lock file
    // behind.
    const int holder = ::open((path.string() + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // flock belongs to the open file description, not to the process. A separate open of the same
    // file therefore conflicts with this one, and the test can hold the lock without a second
    // process.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    p.rememberServer("Other", "10.0.0.2", "", "");
    EXPECT_FALSE(writeConnectionProfiles(p, path, message));
    EXPECT_EQ(message, "Connection profiles are in use; please retry.");
    EXPECT_EQ(readFile(path), before);
    ::close(holder);
    // Closing the descriptor released the lock. The object still has "Other" pending after the
    // refused write, so the same call can simply be repeated.
    EXPECT_TRUE(writeConnectionProfiles(p, path, message)) << message;
}

TEST(ConnectionProfilesFile, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    TempDir dir;
    const fs::path path = dir.file("p.cfg");
    std::string message;
    ConnectionProfiles p = readOrFail(path);
    p.rememberServer("Home", "10.0.0.1", "", "");
    ASSERT_TRUE(writeConnectionProfiles(p, path, message));
    const std::string before = readFile(path);

    // A file-size limit below the new text makes the temporary file's write fail.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ ends the process when the limit is passed. Ignored, it lets the write
        // call fail with an error that the code can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit is the size of the old file, so the longer text with twenty more servers
        // cannot fit. It is set in the child alone, as a lowered hard limit cannot normally be
        // raised again.
        const rlimit limit{static_cast<rlim_t>(before.size()), static_cast<rlim_t>(before.size())};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        for (int i = 0; i < 20; ++i) {
            p.rememberServer("Server " + std::to_string(i), "10.0.1." + std::to_string(i), "", "");
        }
        std::string childMessage;
        // A failed EXPECT in the child would not reach the parent's test result, so the outcome
        // travels in the exit status. _exit also skips the destructors and exit handlers that
        // belong to the parent.
        const bool ok = writeConnectionProfiles(p, path, childMessage);
        ::_exit(!ok && childMessage == "Could not write connection profiles." ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only if the child exited normally, so WIFEXITED is tested first; a
    // child killed by a signal fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(path), before);
    EXPECT_FALSE(leftoverTemporary(dir.path));
}

// Two child processes add servers to one file while the parent keeps reading it. A lost update
// shows in the final count, a half-written file in badReads.
TEST(ConnectionProfilesFile, ConcurrentWritersKeepEveryChangeAndReadersSeeWholeFiles)
{
    TempDir dir;
    const fs::path path = dir.file("p.cfg");
    constexpr int changes = 200;
    pid_t writers[2] = {};
    for (int w = 0; w < 2; ++w) {
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            // Counted over the whole run of this writer, not per change. Once 1000 is reached the
            // remaining changes are skipped and the exit status is 1.
            int failures = 0;
            for (int i = 0; i < changes; ++i) {
                std::string message;
                ConnectionProfiles p;
                bool done = false;
                while (!done && failures < 1000) {
                    // Read again before every attempt, so that a retry after a refused write
                    // starts from what the other writer has saved meanwhile.
                    if (!readConnectionProfiles(p, path, message)) {
                        ++failures;
                        continue;
                    }
                    // The writer number is part of the address, so the two never add the same
                    // server: writer 1 at i = 37 adds 10.1.0.37. Dividing by 250 keeps the last
                    // two parts within the range of an address.
                    p.rememberServer("W", "10." + std::to_string(w) + "." + std::to_string(i / 250) + "." +
                                              std::to_string(i % 250),
                                     "", "");
                    done = writeConnectionProfiles(p, path, message);
                    failures += done ? 0 : 1;
                }
            }
            ::_exit(failures < 1000 ? 0 : 1);
        }
    }
    int reads = 0;
    int badReads = 0;
    // -1 stands for a child that has not ended yet.
    int statuses[2] = {-1, -1};
    while (statuses[0] < 0 || statuses[1] < 0) {
        for (int w = 0; w < 2; ++w) {
            int status = 0;
            // With WNOHANG the call returns 0 while the child runs, so the parent goes on reading
            // instead of waiting.
            if (statuses[w] < 0 && ::waitpid(writers[w], &status, WNOHANG) == writers[w]) {
                // A child ended by a signal gets 128, which is not negative, so the loop can end,
                // and not 0, so the test fails.
                statuses[w] = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            }
        }
        // The first turns may come before the file exists; that counts as a good read.
        ConnectionProfiles p;
        std::string message;
        badReads += readConnectionProfiles(p, path, message) ? 0 : 1;
        ++reads;
    }
    EXPECT_EQ(statuses[0], 0);
    EXPECT_EQ(statuses[1], 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(badReads, 0);
    // 2 times 200 distinct addresses give 400 servers if no write dropped the other's addition.
    EXPECT_EQ(readOrFail(path).servers.size(), static_cast<std::size_t>(2 * changes));
}

}  // namespace
}  // namespace korvale
