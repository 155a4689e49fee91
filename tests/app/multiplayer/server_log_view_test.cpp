/*
 * Checks how the server log is wrapped into display lines, how many rows a panel shows and how the
 * range label reads. Widths come from a measuring function passed in, so no window or font is
 * needed. The wrapping is compared both with written-out lines and with slowWrap, a simple search
 * that shortens a line one byte at a time. The wide-character cases matter most, because there a
 * longer prefix can be narrower than a shorter one.
 */
#include "app/multiplayer/server_log_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvale {
namespace {

// Every byte 8 units wide: a collapsed panel (456 wide) holds 52 bytes a line.
float fixedWidth(const std::string& text)
{
    return 8.0f * static_cast<float>(text.size());
}

// The byte-by-byte cut the halving search must agree with.
std::vector<std::string> slowWrap(const std::string& text, float maxWidth, const LogTextMeasure& measure = fixedWidth)
{
    // The loop ends once start reaches the end of the text, so a final newline adds no empty line,
    // while two newlines in a row do give one. Addresses are not hidden here, so the texts
    // compared with this result must not contain any.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        end = last ? text.size() : end;
        std::string piece = text.substr(start, end - start);
        // Only one carriage return, directly before the newline, is removed.
        if (!piece.empty() && piece.back() == '\r') {
            piece.pop_back();
        }
        if (piece.empty()) {
            lines.emplace_back();
        }
        while (!piece.empty()) {
            // Starts from the longest allowed piece, 180 bytes, and shrinks it until it fits, so
            // it finds the longest prefix that fits even when some shorter prefix would be too
            // wide. Stopping at one byte makes sure each pass uses up text, whatever the width.
            std::size_t n = std::min<std::size_t>(piece.size(), 180);
            while (measure(piece.substr(0, n)) > maxWidth && n > 1) {
                --n;
            }
            lines.push_back(piece.substr(0, n));
            piece.erase(0, n);
        }
        start = last ? text.size() : end + 1;
    }
    return lines;
}

TEST(ServerLogWrap, SplitsLinesDropsCarriageReturnsAndKeepsBlankLines)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    // At 8 units a byte, 416 holds 52 bytes, so none of these lines is cut. The address case shows
    // that the port is hidden together with the address.
    const Case cases[] = {
        {"empty", "", {}},
        {"final newline adds nothing", "a\nb\n", {"a", "b"}},
        {"last piece without newline counts", "a\nb", {"a", "b"}},
        {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
        {"blank between", "one\n\ntwo", {"one", "", "two"}},
        {"address hidden", "joined from 127.0.0.1:27840\n", {"joined from [address hidden]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrapServerLog(c.text, 416.0f, fixedWidth), c.lines);
    }
}

TEST(ServerLogWrap, LongLinesAreCutAtBytesWithinTheWidthAndAtMost180)
{
    const std::string line(400, 'x');
    const float maxWidth = 456.0f - 40.0f;
    // 400 bytes at 52 a line give seven full lines and one of 36. Joining them must give back the
    // input, so cutting neither drops nor repeats a byte.
    const std::vector<std::string> narrow = wrapServerLog(line, maxWidth, fixedWidth);
    ASSERT_GE(narrow.size(), 3u);
    std::string joined;
    for (const std::string& l : narrow) {
        EXPECT_LE(fixedWidth(l), maxWidth);
        EXPECT_LE(l.size(), 180u);
        joined += l;
    }
    EXPECT_EQ(joined, line);
    // Wide enough for more than 180 bytes: the byte cap still holds.
    const std::vector<std::string> wide = wrapServerLog(line, 5000.0f, fixedWidth);
    EXPECT_EQ(wide, (std::vector<std::string>{std::string(180, 'x'), std::string(180, 'x'), std::string(40, 'x')}));
    // Narrower than one byte: one byte a line rather than none.
    EXPECT_EQ(wrapServerLog("abc", 2.0f, fixedWidth), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ServerLogWrap, HalvingFindsTheSameCutsAsTheByteByByteSearch)
{
    std::string text;
    for (int i = 0; i < 40; ++i) {
        // Line lengths run from 0 to 299 bytes: i = 0 gives an empty line, i = 23 gives 299, and i
        // = 24 wraps round to 12.
        text += std::string(static_cast<std::size_t>(i * 13 % 300), static_cast<char>('a' + i % 26)) + "\n";
    }
    // The widths cover less than one byte, then 12, 52 and 155 bytes, and at last 250, where the
    // cap of 180 decides instead of the width.
    for (const float width : {1.0f, 100.0f, 416.0f, 1240.0f, 2000.0f}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(wrapServerLog(text, width, fixedWidth), slowWrap(text, width));
    }
}

// Like the UI font: a whole euro sign (three bytes) is one 8-unit glyph, a cut one shows
// as one fallback glyph per byte, so "x\xE2\x82" is wider than "x\xE2\x82\xAC".
float utf8Width(const std::string& text)
{
    float width = 0.0f;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A whole sign takes one step of 8, with the loop's own increment skipping its third byte.
        // So "x" and two of its bytes measure 24, but "x" and the whole sign only 16.
        if (text.compare(i, 3, "\xE2\x82\xAC") == 0) {
            i += 2;
        }
        width += 8.0f;
    }
    return width;
}

TEST(ServerLogWrap, UnicodeCutsMatchTheByteByByteSearch)
{
    std::string text;
    for (int i = 0; i < 30; ++i) {
        for (int k = 0; k < 60 + i * 7; ++k) {
            // Adding i shifts the signs from line to line, so they meet the cuts at different
            // places.
            text += (k + i) % 3 == 0 ? "\xE2\x82\xAC" : "x";
        }
        text += "\n";
    }
    // At width 20, "x" and a whole sign fit with 16 although "x" and part of the sign do not. A
    // search that takes width to grow with each byte would stop at "x" and differ from slowWrap
    // here.
    for (const float width : {20.0f, 100.0f, 416.0f, 1240.0f}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(wrapServerLog(text, width, utf8Width), slowWrap(text, width, utf8Width));
    }
}

TEST(ServerLogWrap, VisibleRowsAndRange)
{
    // Part of the panel height is not for rows: 338 / 22 alone would give 15, not 11. A panel too
    // low for any row still reports 1.
    EXPECT_EQ(serverLogVisibleRows(338.0f, 22.0f), 11);
    EXPECT_EQ(serverLogVisibleRows(526.0f, 25.0f), 17);
    EXPECT_EQ(serverLogVisibleRows(50.0f, 22.0f), 1);
    // The arguments are the first line counted from 0, the rows in view and the total. The label
    // counts from 1 and its end stops at the total: from 0 with 11 rows but 5 lines it reads 1-5.
    // An empty log reads 0-0.
    EXPECT_EQ(serverLogRange(0, 11, 0), "0-0 / 0");
    EXPECT_EQ(serverLogRange(0, 11, 5), "1-5 / 5");
    EXPECT_EQ(serverLogRange(19, 11, 30), "20-30 / 30");
    EXPECT_EQ(serverLogRange(16, 11, 30), "17-27 / 30");
}

}  // namespace
}  // namespace korvale
