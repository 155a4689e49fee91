/*
 * Checks the SHA-256 and HMAC-SHA-256 code against published vectors, comparing digests as
 * lowercase hex. The hash is used in three steps: a fresh state, any number of adds, then one
 * finish that yields the text. One test feeds a message whole and another cuts it into pieces, and
 * both must reach the same digest. The HMAC is a single call that takes key and data.
 */
#include "net/protocol/sha256.h"

#include <string>

#include <gtest/gtest.h>

namespace korvale {
namespace {

// Hashes a message in one add. The state is new on each call, so no case can affect the next.
std::string sha256Hex(const std::string& message)
{
    Sha256State state;
    sha256Add(state, message);
    return sha256FinishHex(state);
}

// Turns each pair of hex digits into one byte, so "0b0c" gives the two bytes 0x0b and 0x0c. An odd
// digit at the end is dropped, as the loop needs a full pair.
std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

TEST(Sha256, MatchesTheStandardsExamples)
{
    struct Case {
        std::string message;
        const char* digest;
    };
    // Padding takes at least 9 bytes, a marker and an 8-byte length, so 55 + 9 = 64 just fills one
    // block. The million letters make exactly 15625 blocks, which leaves the padding a block of
    // its own.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55, 56 and 64 bytes: the padding fits, just does not fit, and fills a block.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const Case& c : cases) {
        // Cut to 60 characters so that a failure does not print the million-letter message.
        SCOPED_TRACE(c.message.substr(0, 60));
        EXPECT_EQ(sha256Hex(c.message), c.digest);
    }
}

TEST(Sha256, PiecewiseAddingGivesTheSameDigest)
{
    const std::string message = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
    // Sizes around the 64-byte block. With 7, the tenth piece covers bytes 63 to 69 and so crosses
    // a block boundary. With 65, a single add holds more than a block and the second brings the
    // other 47 of the 112 bytes.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{63}, std::size_t{64}, std::size_t{65}}) {
        SCOPED_TRACE(piece);
        Sha256State state;
        for (std::size_t at = 0; at < message.size(); at += piece) {
            // substr shortens the last piece to what is left, so the message length need not be a
            // multiple of the piece.
            sha256Add(state, std::string_view(message).substr(at, piece));
        }
        // The length counts bytes over all adds, and is read before finishing.
        EXPECT_EQ(state.totalLength, message.size());
        EXPECT_EQ(sha256FinishHex(state), "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
    }
}

TEST(HmacSha256, MatchesTheRfcTestVectors)
{
    struct Case {
        const char* name;
        std::string key;
        std::string data;
        const char* mac;  // a prefix where the vector is truncated
    };
    // Keys of 4, 20 and 25 bytes are shorter than a block. The 131-byte keys are longer, so HMAC
    // has to hash them first.
    const Case cases[] = {
        {"1", std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"2", "Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"3", std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"4", fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {"5 (truncated)", std::string(20, '\x0c'), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
        {"6 (key longer than a block)", std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"7 (key and data longer than a block)", std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
         "hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mac = net::hmacSha256Hex(c.key, c.data);
        EXPECT_EQ(mac.size(), 64u);
        // Compares as many digits as the vector gives: 32 for the truncated case, all 64 for the
        // others. The size check above keeps the full length tested in both.
        EXPECT_EQ(mac.substr(0, std::string(c.mac).size()), c.mac);
    }
}

}  // namespace
}  // namespace korvale
