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
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + '"';
}

TEST(WireText, QuotingEscapesEveryQuotationMarkAndBackslashAndReadsBack)
{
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
