/*
 * Checks inspectServerCheckpoint and copyCheckpointFiles on files planted in a temporary
 * directory. Most checkpoint texts are put together by hand from a header, a serialized world and
 * roster entries, so that a case can spoil one field and leave the rest valid; one test reads a
 * file from net::writeCheckpoint instead, which ties the hand-built format to the server's own.
 * The fixtures' settings, source and destination live through a whole test, so later steps depend
 * on what earlier ones left behind.
 */
#include "hosting/checkpoint_inspection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>

#include "net/protocol/wire_text.h"
#include "net/server/checkpoint_files.h"
#include "save/save_text_writer.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;

// The tests compare the inspected settings with these numbers, so a change here needs the same
// change in their expectations. 30 and 0.25 are exact in binary, which lets the floats be compared
// with EXPECT_EQ after a trip through text.
World ruledWorld()
{
    World world;
    world.seed = 4242;
    world.campEnabled = false;
    world.hungerEnabled = false;
    world.thirstEnabled = true;
    world.dayMinutes = 30.0f;
    world.nightShare = 0.25f;
    world.heatSeverity = 1;
    return world;
}

// An empty result is serializeWorld's sign of failure. The check is an EXPECT because ASSERT
// cannot be used in a function that returns a value.
std::string saveText(const World& world)
{
    std::string message;
    const std::string text = serializeWorld(world, message);
    EXPECT_FALSE(text.empty()) << message;
    return text;
}

// The id and the banned flag are strings so that a case can write values a valid roster would not
// hold, such as id 0 or flag 2.
struct Entry {
    std::string id;
    std::string name;
    std::string token;
    std::string banned = "0";
    std::string text;  // "" = a fresh character's save text
};

// A checkpoint text: header numbers as written, the world, then the entries.
std::string checkpointText(const std::string& header, const std::string& worldText,
                           const std::vector<Entry>& entries, int version = 2)
{
    std::string text = header + "\n";
    net::appendQuoted(text, worldText);
    text += '\n';
    // Serialized on the first call and shared by later ones, since entries without a text of their
    // own need the same character save.
    static const std::string fresh = saveText(World{});
    for (const Entry& e : entries) {
        text += e.id + " ";
        net::appendQuoted(text, e.name);
        text += ' ';
        net::appendQuoted(text, e.token);
        // The flag sits between token and character text in version 2 and is absent in version 1.
        // The parameter does not touch the header, so a caller writing a version 1 header must
        // also pass 1 here.
        if (version == 2) {
            text += " " + e.banned;
        }
        text += ' ';
        net::appendQuoted(text, e.text.empty() ? fresh : e.text);
        text += '\n';
    }
    return text;
}

// Members are initialised in the order they are declared, so temp has to stay ahead of path, which
// is built from it.
class Inspection : public ::testing::Test {
protected:
    // The inspection's message for the text, "" when it passed.
    std::string inspect(const std::string& text)
    {
        test::plant(path, text);
        // A message left from before must be cleared on success: if "stale" survived a passing
        // inspection, the comparison of ok with error.empty() would fail.
        std::string error = "stale";
        const bool ok = inspectServerCheckpoint(path, settings, error);
        EXPECT_EQ(ok, error.empty()) << error;
        return error;
    }

    test::TempDir temp;
    fs::path path = temp.path / "checkpoint.kvs";
    net::ServerSettings settings;
    const std::string world = saveText(ruledWorld());
    // A valid pair for headers whose next id is 9: the ids 2 and 5 differ and lie below it, and
    // the tokens differ. The refusal cases copy Bo and spoil one field.
    const Entry ann{"2", "Ann", std::string(64, 'a'), "0", ""};
    const Entry bo{"5", "Bo", std::string(64, 'b'), "1", ""};
};

TEST_F(Inspection, AcceptsBothVersionsAndTakesTheWorldsRules)
{
    // Name, port and password are set beforehand to show that taking over the world's rules leaves
    // the other settings alone.
    settings.name = "Kept";
    settings.config.port = 31000;
    settings.config.password = "kept";
    // The header reads version 2, next id 9, two entries. Whitespace after the last entry is
    // accepted, unlike the "x" in the trailing data case below.
    ASSERT_EQ(inspect(checkpointText("KORVALE_SERVER 2 9 2", world, {ann, bo}) + " \n\t"), "");
    const net::ServerConfig& c = settings.config;
    EXPECT_EQ(c.seed, 4242u);
    EXPECT_FALSE(c.experimentalCamp);
    EXPECT_FALSE(c.hungerEnabled);
    EXPECT_TRUE(c.thirstEnabled);
    EXPECT_EQ(c.dayLengthMinutes, 30.0f);
    EXPECT_EQ(c.nightShare, 0.25f);
    EXPECT_EQ(c.heatSeverity, 1);
    EXPECT_EQ(settings.name, "Kept");
    EXPECT_EQ(c.port, 31000);
    EXPECT_EQ(c.password, "kept");

    // Starting again from defaults means the seed checked below can come only from the version 1
    // text.
    settings = net::ServerSettings{};
    EXPECT_EQ(inspect(checkpointText("KORVALE_SERVER 1 3 1", world, {ann}, 1)), "");
    EXPECT_EQ(settings.config.seed, 4242u);
}

TEST_F(Inspection, RefusesDamagedCheckpointsWithTheirSentence)
{
    const std::string select = "Select a dedicated server checkpoint directory.";
    const std::string roster = "Invalid player roster in checkpoint.";
    Entry shared = bo;
    shared.token = ann.token;
    // Ids must lie below the header's next id, so 9 against a next id of 9 is the nearest refused
    // value.
    Entry atNext = bo;
    atNext.id = "9";
    Entry longName = bo;
    // One byte over the longest name allowed would be hard to spot in a literal, hence the counted
    // string.
    longName.name = std::string(25, 'n');
    Entry emptyName = bo;
    emptyName.name = "";
    Entry emptyToken = bo;
    emptyToken.token = "";
    Entry sameId = bo;
    sameId.id = "2";
    Entry zeroId = bo;
    zeroId.id = "0";
    Entry badFlag = bo;
    badFlag.banned = "2";
    Entry badCharacter = bo;
    badCharacter.text = "KORVALE_SAVE nonsense";
    struct Case {
        const char* name;
        std::string text;
        std::string message;  // "*" = any sentence but the fixed ones
    };
    // A bad header or an unquoted world gives the first sentence, a bad or missing entry the
    // second. The count of 99999999 belongs to the first group: it is refused as a header fault,
    // not as a roster that ends early. With a count of 1 and two entries, Ann is read and Bo's
    // line is left over, so that case reports trailing data.
    const Case cases[] = {
        {"another word", checkpointText("KORVALE_SAVE 2 9 0", world, {}), select},
        {"version 3", checkpointText("KORVALE_SERVER 3 9 0", world, {}), select},
        {"next id 0", checkpointText("KORVALE_SERVER 2 0 0", world, {}), select},
        {"negative count", checkpointText("KORVALE_SERVER 2 9 -1", world, {}), select},
        {"count beyond the file size", checkpointText("KORVALE_SERVER 2 9 99999999", world, {}), select},
        {"world not quoted", "KORVALE_SERVER 2 9 0\nworld\n", select},
        {"empty file", "", select},
        {"shared token", checkpointText("KORVALE_SERVER 2 9 2", world, {ann, shared}), roster},
        {"id equal to next", checkpointText("KORVALE_SERVER 2 9 2", world, {ann, atNext}), roster},
        {"25-byte name", checkpointText("KORVALE_SERVER 2 9 2", world, {ann, longName}), roster},
        {"empty name", checkpointText("KORVALE_SERVER 2 9 2", world, {ann, emptyName}), roster},
        {"empty token", checkpointText("KORVALE_SERVER 2 9 2", world, {ann, emptyToken}), roster},
        {"repeated id", checkpointText("KORVALE_SERVER 2 9 2", world, {ann, sameId}), roster},
        {"id 0", checkpointText("KORVALE_SERVER 2 9 2", world, {ann, zeroId}), roster},
        {"banned flag 2", checkpointText("KORVALE_SERVER 2 9 2", world, {ann, badFlag}), roster},
        {"fewer entries than counted", checkpointText("KORVALE_SERVER 2 9 3", world, {ann, bo}), roster},
        {"trailing data", checkpointText("KORVALE_SERVER 2 9 1", world, {ann}) + "x", "Trailing data in server checkpoint."},
        {"more entries than counted", checkpointText("KORVALE_SERVER 2 9 1", world, {ann, bo}),
         "Trailing data in server checkpoint."},
        {"world text not a save", checkpointText("KORVALE_SERVER 2 9 0", "nonsense", {}), "*"},
        {"character text not a save", checkpointText("KORVALE_SERVER 2 9 2", world, {ann, badCharacter}), "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = inspect(c.text);
        // For a damaged save text the wording is left open; what matters is that there is a
        // message and that it does not blame the header or the roster.
        if (c.message == "*") {
            EXPECT_FALSE(message.empty());
            EXPECT_NE(message, select);
            EXPECT_NE(message, roster);
        } else {
            EXPECT_EQ(message, c.message);
        }
    }
}

// Nothing is planted before the first call, so the path is missing. The link then points at a
// well-formed checkpoint, so the refusal can come only from the link itself.
TEST_F(Inspection, RefusesALinkOrAMissingFile)
{
    std::string error;
    EXPECT_FALSE(inspectServerCheckpoint(path, settings, error));
    EXPECT_EQ(error, "Not a regular file: " + path.string());
    test::plant(temp.path / "real.kvs", checkpointText("KORVALE_SERVER 2 9 0", world, {}));
    fs::create_symlink(temp.path / "real.kvs", path);
    EXPECT_FALSE(inspectServerCheckpoint(path, settings, error));
    EXPECT_EQ(error, "Not a regular file: " + path.string());
}

// Guards against the hand-built texts drifting away from what the server writes. The next id 7 is
// above both roster ids, 2 and 4, and one character is banned so that both kinds pass through the
// writer.
TEST_F(Inspection, ACheckpointTheServerWroteReadsWithItsRules)
{
    net::Roster roster;
    for (const auto& [id, name, digit] : {std::tuple{2, "Ann", 'a'}, std::tuple{4, "Bo", 'b'}}) {
        net::PlayerState character;
        character.characterId = id;
        character.name = name;
        character.identityToken = std::string(64, digit);
        World fresh;
        character.captureFrom(fresh);
        roster.emplace(id, character);
    }
    roster.at(4).banned = true;
    const fs::path directory = temp.path / "world";
    fs::create_directory(directory);
    std::string message;
    ASSERT_TRUE(net::writeCheckpoint(directory, ruledWorld(), roster, 7, message)) << message;
    std::string error;
    ASSERT_TRUE(inspectServerCheckpoint(directory / "checkpoint.kvs", settings, error)) << error;
    EXPECT_EQ(settings.config.seed, 4242u);
    EXPECT_FALSE(settings.config.experimentalCamp);
    EXPECT_FALSE(settings.config.hungerEnabled);
    EXPECT_EQ(settings.config.dayLengthMinutes, 30.0f);
    EXPECT_EQ(settings.config.nightShare, 0.25f);
    EXPECT_EQ(settings.config.heatSeverity, 1);
}

// lstat reports on a link itself and not on its target. The mask 07777 keeps the setuid, setgid
// and sticky bits, so a comparison with 0600 also fails if one of those is set.
unsigned modeOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The destination and its parent are left uncreated, so the copy has to make both folders.
class CheckpointCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(source);
        // The first three names are to be copied and the last three are not.
        // checkpoint.before-x.txt has a backup's prefix but not its extension. Each content names
        // its file, so a copy under the wrong name shows.
        for (const char* name : {"checkpoint.kvs", "checkpoint.previous.kvs", "checkpoint.before-0.7.43.kvs",
                                 "checkpoint.pending", "checkpoint.before-x.txt", "server-identity.txt"}) {
            test::plant(source / name, std::string("content of ") + name);
        }
    }
    // The copy's message, "" when it passed.
    std::string copy(bool requireCheckpoint)
    {
        try {
            copyCheckpointFiles(source, destination, requireCheckpoint);
            return "";
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    test::TempDir temp;
    fs::path source = temp.path / "from";
    fs::path destination = temp.path / "to" / "world";
};

TEST_F(CheckpointCopy, CopiesTheCheckpointAndItsBackupsOwnerOnly)
{
    // With an empty umask the process masks nothing out, so modes 0600 and 0700 must come from the
    // copy itself. The old mask is put back before the ASSERT, which could leave the test early.
    const mode_t old = ::umask(0);
    const std::string message = copy(true);
    ::umask(old);
    ASSERT_EQ(message, "");
    const std::set<std::string> expected = {"checkpoint.kvs", "checkpoint.previous.kvs",
                                            "checkpoint.before-0.7.43.kvs"};
    // Comparing the whole set also shows that the pending file, the text file and the identity
    // file were left out.
    EXPECT_EQ(namesIn(destination), expected);
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test::readFile(destination / name), "content of " + name);
        EXPECT_EQ(modeOf(destination / name), 0600u);
    }
    EXPECT_EQ(modeOf(destination), 0700u);
    EXPECT_EQ(modeOf(temp.path / "to"), 0700u);
}

TEST_F(CheckpointCopy, RefusesToReplaceAndRefusesLinkedOrMissingSources)
{
    fs::create_directories(destination);
    test::plant(destination / "checkpoint.kvs", "older");
    EXPECT_NE(copy(false), "");
    EXPECT_EQ(test::readFile(destination / "checkpoint.kvs"), "older");

    // The destination is emptied before each new attempt, because files already there would cause
    // a refusal of their own.
    fs::remove_all(destination);
    fs::remove(source / "checkpoint.kvs");
    EXPECT_EQ(copy(true), "Not a regular file: " + (source / "checkpoint.kvs").string());
    EXPECT_EQ(copy(false), "");  // the backups alone

    for (const bool directory : {true, false}) {
        SCOPED_TRACE(directory ? "backup is a folder" : "backup is a link");
        fs::remove_all(destination);
        // The name fits the backup pattern, so the copy has to consider it; an entry that is no
        // regular file stops the whole copy and is not skipped.
        const fs::path odd = source / "checkpoint.before-odd.kvs";
        if (directory) {
            fs::create_directory(odd);
        } else {
            fs::create_symlink(source / "checkpoint.previous.kvs", odd);
        }
        EXPECT_EQ(copy(false), "Not a regular file: " + odd.string());
        fs::remove(odd);
    }

    fs::remove_all(destination);
    // The files behind the link are the ones accepted earlier with copy(false); only the way to
    // the folder has changed.
    fs::create_directory_symlink(source, temp.path / "linked");
    source = temp.path / "linked";
    EXPECT_EQ(copy(false), "Linked or special paths are not supported: " + source.string());
}

}  // namespace
}  // namespace korvale
