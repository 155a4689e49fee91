/*
 * Runs loadOrCreateServerIdentity against real temporary directories and compares its outputs with
 * what it leaves on disk. One test starts without a file and calls the loader twice; the others
 * prepare a file, link or directory first and check whether it is accepted or refused. An accepted
 * file keeps its text and ends with mode 0600, while a refused one keeps its text and leaves the
 * caller's strings alone. A separate test draws several values from randomHexNonce and checks
 * their form and that none repeats.
 */
#include "net/server/server_identity.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

#include "net/protocol/random_hex.h"

namespace korvale::net {
namespace {

namespace fs = std::filesystem;
using korvale::test::TempDir;
using korvale::test::readFile;



// The unnamed stream is destroyed at the end of its statement, so the text is flushed and the file
// closed before chmod runs. The explicit chmod gives the exact mode whatever the umask of the
// process is.
void writeFile(const fs::path& path, const std::string& text, mode_t mode)
{
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
}

bool isLowerHex(const std::string& text, std::size_t length)
{
    return text.size() == length && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

mode_t modeOf(const fs::path& path)
{
    // lstat does not follow a symbolic link, so a link would report its own mode and not that of
    // its target. The mask 0777 leaves just the permission bits, without the file type.
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode & 0777;
}

// The id has 32 digits and the token 64. With the 19-character first word and three line feeds a
// complete file is 19 + 32 + 64 + 3 = 118 bytes, the base for the size cases below.
const std::string validId = "0123456789abcdef0123456789abcdef";
const std::string validToken = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

TEST(ServerIdentity, CreatedOnceOwnerOnlyThenReadBack)
{
    TempDir dir;
    // The directory is not created here, so the first call has to make it as well as the file.
    const fs::path world = dir.path / "world";
    std::string id;
    std::string token;
    // A non-empty start value proves that success clears the error and does not merely leave it
    // alone.
    std::string error = "stale";
    ASSERT_TRUE(loadOrCreateServerIdentity(world, id, token, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_TRUE(isLowerHex(id, 32)) << id;
    EXPECT_TRUE(isLowerHex(token, 64)) << token;
    const fs::path file = world / "server-identity.txt";
    EXPECT_EQ(readFile(file), "KORVALE_SERVER_ID_1\n" + id + "\n" + token + "\n");
    EXPECT_EQ(modeOf(file), 0600u);

    // Fresh strings make sure the values come from the file and are not left over from the first
    // call.
    std::string id2;
    std::string token2;
    ASSERT_TRUE(loadOrCreateServerIdentity(world, id2, token2, error)) << error;
    EXPECT_EQ(id2, id);
    EXPECT_EQ(token2, token);
    // Nothing but the finished file may remain, so a pending file used during creation must be
    // gone.
    for (const auto& entry : fs::directory_iterator(world)) {
        EXPECT_EQ(entry.path().filename(), "server-identity.txt");
    }
}

TEST(ServerIdentity, AcceptsAnyWhitespaceAndTightensTheMode)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"blanks", "KORVALE_SERVER_ID_1 " + validId + " " + validToken},
        {"several line feeds", "\n\nKORVALE_SERVER_ID_1\n\n\n" + validId + "\r\n\t" + validToken + "\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path / "server-identity.txt";
        // The file starts readable by everyone so that the change to 0600 can be seen.
        writeFile(file, c.text, 0644);
        // A leftover of an interrupted creation changes nothing.
        writeFile(dir.path / "server-identity.txt.pending-0123456789abcdef", "partial", 0600);
        std::string id;
        std::string token;
        std::string error;
        ASSERT_TRUE(loadOrCreateServerIdentity(dir.path, id, token, error)) << error;
        EXPECT_EQ(id, validId);
        EXPECT_EQ(token, validToken);
        EXPECT_EQ(modeOf(file), 0600u);
        // Only the mode is tightened; odd spacing is not rewritten into the three-line form.
        EXPECT_EQ(readFile(file), c.text);
    }
}

TEST(ServerIdentity, RefusesADamagedFileAndLeavesIt)
{
    const std::string good = "KORVALE_SERVER_ID_1\n" + validId + "\n" + validToken + "\n";
    struct Case {
        const char* name;
        std::string text;
    };
    // Each case breaks one rule. For example, substr(1) leaves 63 token digits, and the last case
    // pads 118 good bytes with 139 blanks, so only its length is wrong.
    const Case cases[] = {
        {"other version", "KORVALE_SERVER_ID_2\n" + validId + "\n" + validToken + "\n"},
        {"other case", "korvale_server_id_1\n" + validId + "\n" + validToken + "\n"},
        {"upper-case id", "KORVALE_SERVER_ID_1\n0123456789ABCDEF0123456789abcdef\n" + validToken + "\n"},
        {"short token", "KORVALE_SERVER_ID_1\n" + validId + "\n" + validToken.substr(1) + "\n"},
        {"fourth word", good + "extra\n"},
        {"missing token", "KORVALE_SERVER_ID_1\n" + validId + "\n"},
        {"empty", ""},
        {"257 bytes", good + std::string(257 - good.size(), ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path / "server-identity.txt";
        writeFile(file, c.text, 0600);
        // Known old values show that a refusal does not write half-read results to the caller.
        std::string id = "old id";
        std::string token = "old token";
        std::string error;
        EXPECT_FALSE(loadOrCreateServerIdentity(dir.path, id, token, error));
        EXPECT_EQ(error, "Could not load or save the private server identity.");
        EXPECT_EQ(id, "old id");
        EXPECT_EQ(token, "old token");
        EXPECT_EQ(readFile(file), c.text);
    }
    {
        // The counterpart of the 257-byte case: 118 + 138 line feeds is exactly 256 bytes, which
        // pins the limit from both sides.
        SCOPED_TRACE("256 bytes still load");
        TempDir dir;
        writeFile(dir.path / "server-identity.txt", good + std::string(256 - good.size(), '\n'), 0600);
        std::string id;
        std::string token;
        std::string error;
        EXPECT_TRUE(loadOrCreateServerIdentity(dir.path, id, token, error)) << error;
    }
}

TEST(ServerIdentity, RefusesLinksAndDirectories)
{
    TempDir dir;
    fs::create_directory(dir.path / "linked");
    // The link's target is a valid identity, so the link itself is the only ground for refusal.
    // Its mode 0644 would become 0600 if the loader followed the link, which the last check would
    // catch.
    writeFile(dir.path / "real.txt", "KORVALE_SERVER_ID_1\n" + validId + "\n" + validToken + "\n", 0644);
    fs::create_symlink(dir.path / "real.txt", dir.path / "linked" / "server-identity.txt");
    fs::create_directories(dir.path / "dir" / "server-identity.txt");
    struct Case {
        const char* name;
        std::string error;
    };
    const Case cases[] = {
        {"linked", "Linked files/directories cannot be used for server management."},
        {"dir", "Could not load or save the private server identity."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string id;
        std::string token;
        std::string error;
        EXPECT_FALSE(loadOrCreateServerIdentity(dir.path / c.name, id, token, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(id.empty());
    }
    EXPECT_EQ(modeOf(dir.path / "real.txt"), 0644u);
}

TEST(RandomHexNonce, IsFreshLowerCaseHex)
{
    std::set<std::string> seen;
    for (int i = 0; i < 16; ++i) {
        const std::string nonce = randomHexNonce();
        EXPECT_TRUE(isLowerHex(nonce, 64)) << nonce;
        seen.insert(nonce);
    }
    // The set drops duplicates, so it holds 16 entries only if all 16 values differ.
    EXPECT_EQ(seen.size(), 16u);
}

}  // namespace
}  // namespace korvale::net
