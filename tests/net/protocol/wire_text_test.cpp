/*
 * Checks how text is quoted for the wire and how WireReader takes it apart again. Quoting is
 * compared with a simple reference version and then read back, which holds writer and reader to
 * the same escapes. The word test covers the reader's failed flag, which stops further reading
 * once it is set.
 */
#include "net/protocol/wire_text.h"

#include <gtest/gtest.h>

#include <string>

namespace korvale::net {
namespace {

// Quoting one character at a time: the form every reader of quoted fields expects.
std::string quotedOneByOne(const std::string& value)
{
    std::string out = "\"";
    for (const char c : value) {
        // Line feeds and zero bytes pass unchanged; a"b becomes "a\"b".
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + '"';
}

TEST(WireText, QuotingEscapesEveryQuotationMarkAndBackslashAndReadsBack)
{
    // The case with a zero byte gives its length, 11, because a plain literal would end after
    // "nul".
    const std::string cases[] = {
        "",
        "plain text\nwith lines\n",
        "\"",
        "\\",
        "\\\"",
        "\"\"\\\\",
        "a\"b\\c\"d\\",
        "ends with a backslash\\",
        "\"starts quoted",
        std::string("nul\0inside\"", 11),
        std::string(5000, 'x') + "\"" + std::string(3000, '\\') + "y",
    };
    for (const std::string& value : cases) {
        SCOPED_TRACE(value.substr(0, 40));
        const std::string expected = quotedOneByOne(value);
        EXPECT_EQ(quotedText(value), expected);
        // Text already in the string has to stay in front of the quoted value.
        std::string appended = "prefix ";
        appendQuoted(appended, value);
        EXPECT_EQ(appended, "prefix " + expected);
        std::string read;
        WireReader reader(expected);
        reader.readQuoted(read);
        EXPECT_FALSE(reader.failed);
        EXPECT_EQ(read, value);
    }
}

}  // namespace
}  // namespace korvale::net

namespace korvale::net {
namespace {

TEST(WireReaderWords, TokensUntilTheEndThenFailure)
{
    WireReader reader(" KORVALE_ADMIN\t2 \"quoted\"\n");
    EXPECT_EQ(reader.readWord(), "KORVALE_ADMIN");
    std::int32_t version = 0;
    reader.read(version);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(reader.readWord(), "\"quoted\"");  // words are not unquoted
    EXPECT_FALSE(reader.failed);
    // Only the line feed is left. The empty result alone does not explain itself; failed tells
    // that the input has run out.
    EXPECT_EQ(reader.readWord(), "");
    EXPECT_TRUE(reader.failed);

    // A reader that already failed reads no further word.
    WireReader broken("x y");
    broken.failed = true;
    EXPECT_EQ(broken.readWord(), "");
    EXPECT_EQ(broken.at, 0u);
}

}  // namespace
}  // namespace korvale::net
