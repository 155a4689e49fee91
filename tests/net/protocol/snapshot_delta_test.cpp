/*
 * Checks the byte layout and matching rule of line deltas, and which deltas applyLineDelta
 * refuses. What buildLineDelta returns is decoded here by operationsOf, independently of
 * applyLineDelta, and compared with hand-written operations or with operationsByRule, a slow
 * search that serves as the reference. Chains of random edits feed both the plain and the
 * SharedText form, each body becoming the next base, so that earlier calls get a chance to disturb
 * later ones. EditedTexts draws from one running generator, so adding or moving a draw changes the
 * texts after it.
 */
#include "net/protocol/snapshot_delta.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvale::net {
namespace {

// One operation of a delta as read back: 'C' with its base offset and length, or 'L'
// with its literal bytes.
struct ReadOperation {
    char kind = 0;
    // Stays 0 for a literal, which has no offset on the wire.
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    // Stays empty for a copy. The defaulted comparison covers it, so expected copies are written
    // with "".
    std::string literal;
    bool operator==(const ReadOperation&) const = default;
};

// Reads four bytes, highest first. Going through unsigned char matters where char is signed: byte
// 0x80 would otherwise widen to 0xFFFFFF80 and set the higher bits too. There is no bounds check,
// so at + 3 must lie inside the string.
std::uint32_t u32(const std::string& s, std::size_t at)
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8)
        | static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// Walks the delta from byte 16, after the 8-byte sequence, the 4-byte body length and the 4-byte
// operation count. A copy takes 9 bytes and a literal 5 plus its text. Lengths are used as read,
// so this suits what buildLineDelta returns, not the malformed deltas further down.
std::vector<ReadOperation> operationsOf(const std::string& delta)
{
    std::vector<ReadOperation> ops;
    std::size_t at = 16;
    for (std::uint32_t i = 0; i < u32(delta, 12); ++i) {
        ReadOperation op;
        op.kind = delta[at++];
        if (op.kind == 'C') {
            op.offset = u32(delta, at);
            op.length = u32(delta, at + 4);
            at += 8;
        } else {
            op.length = u32(delta, at);
            op.literal = delta.substr(at + 4, op.length);
            at += 4 + op.length;
        }
        ops.push_back(op);
    }
    // A count that is too small leaves bytes over, which the decoded operations alone would not
    // show.
    EXPECT_EQ(at, delta.size());
    return ops;
}

TEST(LineDelta, OperationsFollowTheLineMatchingRule)
{
    struct Case {
        const char* name;
        std::string base;
        std::string body;
        std::vector<ReadOperation> expected;
    };
    // Copy offsets count bytes in the base. In the changed middle line case, "a\n" starts at 0,
    // "bb\n" at 2 and "ccc\n" at 5, which gives a copy of 2 bytes from 0, the 3 new bytes, then a
    // copy of 4 bytes from 5. The feed belongs to its line, so "b" and "b\n" do not match.
    const std::vector<Case> cases = {
        {"identical body is one copy", "a\nbb\nccc", "a\nbb\nccc", {{'C', 0, 8, ""}}},
        {"one changed middle line", "a\nbb\nccc\n", "a\nXX\nccc\n", {{'C', 0, 2, ""}, {'L', 0, 3, "XX\n"}, {'C', 5, 4, ""}}},
        {"changed first line", "a\nbb\n", "Z\nbb\n", {{'L', 0, 2, "Z\n"}, {'C', 2, 3, ""}}},
        {"changed last line", "a\nbb\n", "a\nQQ\n", {{'C', 0, 2, ""}, {'L', 0, 3, "QQ\n"}}},
        // The second "x\n" of the base is copied from the first, which breaks the run.
        {"repeated base line copied from its first occurrence", "x\ny\nx\n", "x\ny\nx\n",
         {{'C', 0, 4, ""}, {'C', 0, 2, ""}}},
        {"an added final line feed makes the last line new", "a\nb", "a\nb\n", {{'C', 0, 2, ""}, {'L', 0, 2, "b\n"}}},
        {"consecutive new lines are one literal", "a\n", "p\nq\na\n", {{'L', 0, 4, "p\nq\n"}, {'C', 0, 2, ""}}},
        {"empty body has no operations", "a\n", "", {}},
        {"empty base gives one literal", "", "a\nb", {{'L', 0, 3, "a\nb"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string delta = buildLineDelta(c.base, 41, c.body);
        // Stops here on a short result, because the reads below need the full 16-byte header.
        ASSERT_GE(delta.size(), 16u);
        EXPECT_EQ(readBigEndian64(delta), 41u);
        EXPECT_EQ(u32(delta, 8), c.body.size());
        EXPECT_EQ(operationsOf(delta), c.expected);
        std::string rebuilt;
        ASSERT_TRUE(applyLineDelta(c.base, 41, delta, rebuilt));
        EXPECT_EQ(rebuilt, c.body);
    }
}

TEST(LineDelta, RoundTripOfLargerBodies)
{
    std::string base;
    for (int i = 0; i < 500; ++i) {
        base += "part " + std::to_string(i % 37) + " 1.25 0 " + std::to_string(i) + "\n";
    }
    std::string body = base;
    body.replace(1000, 3, "9.5\n7");
    body += "END";
    std::string rebuilt;
    ASSERT_TRUE(applyLineDelta(base, 7, buildLineDelta(base, 7, body), rebuilt));
    EXPECT_EQ(rebuilt, body);
    // By the matching rule this takes four operations: a copy of 996 bytes, a 20-byte literal, a
    // copy of the rest and the literal END. That is 16 + 9 + 25 + 9 + 8 = 67 bytes for a body of
    // over 9000. One copy per line would break the bound.
    EXPECT_LT(buildLineDelta(base, 7, body).size(), body.size() / 10);
}

// The operations the rule gives, one body line at a time: each line is copied from the
// first base line with its bytes, else a literal; runs that continue are joined.
std::vector<ReadOperation> operationsByRule(const std::string& base, const std::string& body)
{
    // Returns the line with its feed, or the rest of the text if no feed follows. The result is
    // not empty for a position inside the text, which is what moves both loops below forward.
    const auto lineAt = [](const std::string& text, std::size_t at) {
        const std::size_t feed = text.find('\n', at);
        return text.substr(at, feed == std::string::npos ? std::string::npos : feed + 1 - at);
    };
    std::vector<ReadOperation> ops;
    // Body position where the latest literal began. Literals are stored with offset 0 to match
    // operationsOf, so their true start is kept apart.
    std::size_t literalStart = 0;
    for (std::size_t at = 0; at < body.size();) {
        const std::string line = lineAt(body, at);
        std::size_t found = std::string::npos;
        // Ends at the first match, so a repeated line resolves to its earliest place. An empty
        // base skips the loop and the line becomes a literal.
        for (std::size_t b = 0; b < base.size() && found == std::string::npos;) {
            const std::string candidate = lineAt(base, b);
            found = candidate == line ? b : found;
            b += candidate.size();
        }
        const char kind = found == std::string::npos ? 'L' : 'C';
        const std::uint32_t offset = static_cast<std::uint32_t>(found == std::string::npos ? at : found);
        ReadOperation* last = ops.empty() ? nullptr : &ops.back();
        // End of the last operation, in the base for a copy and in the body for a literal. With
        // "x\ny\nx\n" as base and body, the first two lines join into a copy ending at 4; the
        // third is found at 0, not 4, and starts a new copy.
        const std::uint32_t lastEnd = last == nullptr ? 0 : (last->kind == 'C' ? last->offset : static_cast<std::uint32_t>(literalStart)) + last->length;
        if (last != nullptr && last->kind == kind && lastEnd == offset) {
            last->length += static_cast<std::uint32_t>(line.size());
            if (kind == 'L') {
                last->literal += line;
            }
        } else {
            if (kind == 'L') {
                literalStart = at;
            }
            ops.push_back({kind, kind == 'C' ? offset : 0, static_cast<std::uint32_t>(line.size()), kind == 'L' ? line : ""});
        }
        at += line.size();
    }
    return ops;
}

// Texts edited the way snapshots change: lines edited, moved, inserted, dropped and
// repeated, the last line feed present or not.
struct EditedTexts {
    // The fixed start value lets a given build repeat the same texts, so a failing round can be
    // reached again.
    std::uint32_t random = 12345;

    // Steps a linear congruential generator whose unsigned arithmetic wraps at 2^32. Its low bits
    // repeat in short cycles, the lowest just alternating, so the low 8 are dropped. The bound is
    // a divisor and must not be 0.
    std::uint32_t next(std::uint32_t bound)
    {
        random = random * 1664525u + 1013904223u;
        return (random >> 8) % bound;
    }
    // Gives 0 to 59 lines. About a quarter take a number from 0 to 4 instead of their index, so
    // that equal lines can occur and the first-occurrence rule matters.
    std::vector<std::string> fresh()
    {
        std::vector<std::string> lines;
        const std::uint32_t count = next(60);
        for (std::uint32_t i = 0; i < count; ++i) {
            lines.push_back("line " + std::to_string(next(4) == 0 ? next(5) : i) + std::string(next(20), 'x'));
        }
        return lines;
    }
    void edit(std::vector<std::string>& lines)
    {
        // Makes up to five edits. An erase can empty the list midway, so emptiness is checked
        // before each draw; next(0) would divide by zero.
        for (std::uint32_t edits = next(6); edits > 0 && !lines.empty(); --edits) {
            const std::uint32_t at = next(static_cast<std::uint32_t>(lines.size()));
            switch (next(4)) {
            case 0: lines[at] += " edited"; break;
            case 1: lines.erase(lines.begin() + at); break;
            case 2: lines.insert(lines.begin() + at, lines[next(static_cast<std::uint32_t>(lines.size()))]); break;
            default: std::swap(lines[at], lines[next(static_cast<std::uint32_t>(lines.size()))]); break;
            }
        }
    }
    // Drops the final feed about one time in three. Since that is a draw, two calls on the same
    // lines may differ: keep the returned string where the same bytes are needed again.
    std::string text(const std::vector<std::string>& lines)
    {
        std::string out;
        for (const std::string& line : lines) {
            out += line + '\n';
        }
        if (!out.empty() && next(3) == 0) {
            out.pop_back();
        }
        return out;
    }
};

// Compares the operations as well as the rebuilt body, because a copy taken from a later duplicate
// would rebuild correctly and still break the rule. A failed ASSERT leaves only this helper; the
// calling test goes on.
void expectDeltaByRule(const std::string& base, std::uint64_t sequence, const std::string& body)
{
    const std::string delta = buildLineDelta(base, sequence, body);
    EXPECT_EQ(operationsOf(delta), operationsByRule(base, body));
    std::string rebuilt;
    ASSERT_TRUE(applyLineDelta(base, sequence, delta, rebuilt));
    EXPECT_EQ(rebuilt, body);
}

// Each delta against a new base, then chains in which every body is the next base, two
// chains taking turns as a server's connections do.
TEST(LineDelta, DeltasFollowTheRuleOverManyEditedBodies)
{
    EditedTexts texts;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> lines = texts.fresh();
        const std::string base = texts.text(lines);
        texts.edit(lines);
        expectDeltaByRule(base, 5, texts.text(lines));
    }
    std::vector<std::string> chains[2] = {texts.fresh(), texts.fresh()};
    std::string bases[2] = {texts.text(chains[0]), texts.text(chains[1])};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int chain = round % 2;
        texts.edit(chains[chain]);
        // About one time in ten the chain restarts with newly drawn lines, so the base may have
        // little in common with the body.
        if (texts.next(10) == 0) {
            chains[chain] = texts.fresh();
        }
        const std::string body = texts.text(chains[chain]);
        expectDeltaByRule(bases[chain], static_cast<std::uint64_t>(round), body);
        bases[chain] = body;
    }
}

// Allocates a new string per call, so equal bytes can be held under two different handles.
SharedText shared(const std::string& text)
{
    return {std::make_shared<const std::string>(text)};
}

// A shared body's delta, checked like a plain one, and the same bytes as the plain
// form gives for the texts' bytes.
void expectSharedDeltaByRule(const SharedText& base, std::uint64_t sequence, const SharedText& body)
{
    const std::string baseBytes(static_cast<std::string_view>(base));
    const std::string bodyBytes(static_cast<std::string_view>(body));
    const std::string delta = buildLineDelta(base, sequence, body);
    ASSERT_GE(delta.size(), 16u);
    EXPECT_EQ(readBigEndian64(delta), sequence);
    EXPECT_EQ(u32(delta, 8), bodyBytes.size());
    EXPECT_EQ(operationsOf(delta), operationsByRule(baseBytes, bodyBytes));
    // Passing string_view picks the plain form. The shared form may reuse earlier work, but must
    // not change a byte of the result.
    EXPECT_EQ(delta, buildLineDelta(std::string_view(baseBytes), sequence, std::string_view(bodyBytes)));
}

// Long texts with scattered edits, so that runs of repeated lines span many blocks of
// the byte comparison and end anywhere inside a line.
std::string longText(std::uint32_t seed, std::size_t lines, std::uint32_t edits)
{
    std::uint32_t random = seed;
    const auto next = [&random](std::uint32_t bound) {
        random = random * 1664525u + 1013904223u;
        return (random >> 8) % bound;
    };
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        std::string line = "item " + std::to_string(i % 97) + ' ' + std::string(i * 7 % 150, 'a' + static_cast<char>(i % 26));
        // With edits at 0 nothing is drawn and the seed has no effect, so longText(1, 900, 0) is
        // the unedited form of longText(2, 900, 20). Otherwise about that many lines get one byte
        // replaced by '#', which no unedited line contains; the length stays the same.
        if (edits > 0 && next(static_cast<std::uint32_t>(lines)) < edits) {
            line[next(static_cast<std::uint32_t>(line.size()))] = '#';
        }
        text += line + '\n';
    }
    return text;
}

// Bodies shared with the kept tables are found again by their handle: the deltas must
// not change with which handle, table or bytes a base had before.
TEST(LineDelta, SharedTextsGiveTheDeltasOfTheirBytes)
{
    struct Case {
        const char* name;
        std::string base;
        std::string body;
    };
    // The reordered lines need four copies, from 6, 4, 2 and 0, since none starts where the one
    // before it ended. "bc" against "bcd\n" is a literal: a match needs the whole line, not a
    // common start.
    const std::vector<Case> cases = {
        {"identical", "a\nbb\nccc", "a\nbb\nccc"},
        {"repeated lines", "x\ny\nx\nx\n", "x\nx\ny\nx\n"},
        {"reordered lines", "a\nb\nc\nd\n", "d\nc\nb\na\n"},
        {"base without its last line feed", "a\nb", "a\nb\n"},
        {"body without its last line feed", "a\nb\n", "a\nb"},
        {"body ending inside a base line", "a\nbcd\n", "a\nbc"},
        {"empty body", "a\n", ""},
        {"empty base", "", "a\nb"},
        {"equal sizes, other bytes", "abc\ndef\n", "abd\ndef\n"},
        {"new lines repeated", "a\nb\n", "n\na\nn\nm\nb\nm\nn"},
        {"long texts, scattered edits", longText(1, 900, 0), longText(2, 900, 20)},
        {"long texts, one line longer", longText(3, 700, 0), longText(3, 700, 0) + "tail\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SharedText base = shared(c.base);
        const SharedText body = shared(c.body);
        expectSharedDeltaByRule(base, 9, body);
        // The body's table, made while its delta was, now serves as the base.
        expectSharedDeltaByRule(body, 10, shared(c.body));
        // Swaps the roles, so the handle first given as a base now comes as the body.
        expectSharedDeltaByRule(body, 11, base);
    }

    // A text without its string is an empty base.
    expectSharedDeltaByRule(SharedText{}, 0, shared("first\nbody"));

    // Eight chains taking turns as a server's connections do, each body the base of its
    // chain's next one; now and then a body is given again under a new handle, a base is
    // replaced by other bytes of the same size, or so many bodies pass that the base's
    // table is dropped.
    EditedTexts texts;
    std::vector<std::vector<std::string>> chains(8);
    std::vector<SharedText> bases(8);
    for (std::size_t chain = 0; chain < chains.size(); ++chain) {
        chains[chain] = texts.fresh();
        bases[chain] = shared(texts.text(chains[chain]));
    }
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const std::size_t chain = static_cast<std::size_t>(round) % chains.size();
        texts.edit(chains[chain]);
        SharedText body = shared(texts.text(chains[chain]));
        switch (texts.next(12)) {
        case 0:
            bases[chain] = shared(std::string(bases[chain]));
            break;
        case 1: {
            std::string other(bases[chain]);
            if (!other.empty()) {
                // Flipping the lowest bit keeps the size, which would expose a base recognised by
                // size alone. It can also turn a feed (0x0A) into 0x0B and so merge two lines.
                other[texts.next(static_cast<std::uint32_t>(other.size()))] ^= 1;
            }
            bases[chain] = shared(other);
            break;
        }
        case 2:
            // Puts 80 other shared texts through before this chain's base is used again.
            for (int passing = 0; passing < 40; ++passing) {
                buildLineDelta(shared("other\n"), 1, shared("other " + std::to_string(passing) + "\n"));
            }
            break;
        default:
            break;
        }
        expectSharedDeltaByRule(bases[chain], static_cast<std::uint64_t>(round), body);
        // Keeps the handle and not just the bytes, so the chain's next base is a text already seen
        // as a body, unless the switch replaces it.
        bases[chain] = body;
    }
}

// Writes the 16 header bytes by hand. Nothing ties the numbers to what follows, so a case can
// announce 3 operations and append 2.
std::string header(std::uint64_t base, std::uint32_t length, std::uint32_t count)
{
    std::string d;
    appendBigEndian64(d, base);
    for (std::uint32_t v : {length, count}) {
        d.push_back(static_cast<char>(v >> 24));
        d.push_back(static_cast<char>(v >> 16));
        d.push_back(static_cast<char>(v >> 8));
        d.push_back(static_cast<char>(v));
    }
    return d;
}

// The braces list four characters, zeros included: be32(6) has length 4 and starts with three zero
// bytes.
std::string be32(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

TEST(LineDelta, MalformedDeltasAreRefusedAndLeaveNoBody)
{
    const std::string base = "hello\nworld\n";
    struct Case {
        const char* name;
        std::string delta;
    };
    // The base has 12 bytes and sequence 3 is expected; a case should be wrong only in the way it
    // is named, or it may be refused for another reason. Copying 7 bytes from 6 ends at 13, one
    // too far. With length 0xFFFFFFFF a 32-bit sum wraps to 5 and would seem in range.
    const std::vector<Case> cases = {
        {"shorter than its header", header(3, 0, 0).substr(0, 15)},
        {"another base sequence", header(4, 0, 0)},
        {"length above the bound", header(3, maxSnapshotBodyBytes + 1, 0)},
        {"more operations than bytes", header(3, 2, 3) + "L" + be32(1) + "a" + "L" + be32(1) + "b"},
        {"literal longer than the announced length", header(3, 10, 1) + "L" + be32(11) + "01234567890"},
        {"literal past the end of the delta", header(3, 10, 1) + "L" + be32(10) + "012345678"},
        {"copy offset past the base", header(3, 1, 1) + "C" + be32(13) + be32(0)},
        {"copy length past the base", header(3, 8, 1) + "C" + be32(6) + be32(7)},
        {"copy length overflowing offset", header(3, 8, 1) + "C" + be32(6) + be32(0xFFFFFFFFu)},
        {"truncated copy", header(3, 5, 1) + "C" + be32(0)},
        {"unknown operation", header(3, 1, 1) + "X" + be32(1) + "a"},
        {"fewer bytes than announced", header(3, 6, 1) + "C" + be32(0) + be32(5)},
        {"a byte after the last operation", header(3, 6, 1) + "C" + be32(0) + be32(6) + "!"},
        {"missing operation", header(3, 6, 2) + "C" + be32(0) + be32(6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts filled, so the check below proves that a refusal clears the output.
        std::string body = "stale";
        EXPECT_FALSE(applyLineDelta(base, 3, c.delta, body));
        EXPECT_TRUE(body.empty());
    }
    std::string body;
    // Shows that header and be32 can also form an accepted delta, so the refusals above are not
    // caused by the helpers. The copy of 6 bytes from 6 ends exactly at the end of the base.
    EXPECT_TRUE(applyLineDelta(base, 3, header(3, 6, 1) + "C" + be32(6) + be32(6), body));
    EXPECT_EQ(body, "world\n");
    // The first delta of a connection is against an empty base and sequence 0.
    EXPECT_TRUE(applyLineDelta("", 0, header(0, 2, 2) + "C" + be32(0) + be32(0) + "L" + be32(2) + "ok", body));
    // A zero-length copy from an empty base is allowed, and the "world\n" left in body is
    // replaced, not appended to.
    EXPECT_EQ(body, "ok");
}

}  // namespace
}  // namespace korvale::net
