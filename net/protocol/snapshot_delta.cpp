#include "net/protocol/snapshot_delta.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

// Snapshots change little between sends, so the server sends each one as a list of
// line copies from the previous body plus the lines that are new. Lines are matched by
// their exact bytes, their line feed included; a body's last line may lack one.

namespace korvale::net {

namespace {

void appendBigEndian32(std::string& out, std::uint32_t value)
{
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    out.append(bytes, sizeof bytes);
}

// The length of the line starting at offset: through the next line feed, or to the end.
std::size_t lineLength(std::string_view text, std::size_t offset)
{
    const std::size_t feed = text.find('\n', offset);
    return feed == std::string_view::npos ? text.size() - offset : feed + 1 - offset;
}

// A line's bytes mixed eight at a time: only a quick filter before the bytes compare.
std::uint32_t hashLine(std::string_view line)
{
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ line.size();
    std::size_t i = 0;
    for (; i + sizeof(std::uint64_t) <= line.size(); i += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, line.data() + i, sizeof word);
        h = (h ^ word) * 0xff51afd7ed558ccdULL;
        h ^= h >> 32;
    }
    std::uint64_t tail = 0;
    for (std::size_t shift = 0; i < line.size(); ++i, shift += 8) {
        tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(line[i])) << shift;
    }
    h = (h ^ tail) * 0xc4ceb9fe1a85ec53ULL;
    return static_cast<std::uint32_t>(h ^ (h >> 29));
}

// How many leading bytes of a and b (n each) are equal. Long equal stretches are
// compared in growing blocks; a differing block is halved until it is small enough to
// scan a word at a time.
std::size_t commonPrefixLength(const char* a, const char* b, std::size_t n)
{
    constexpr std::size_t smallest = 64;
    constexpr std::size_t largest = 4096;
    std::size_t same = 0;
    std::size_t block = smallest;
    while (n - same > smallest) {
        if (block <= n - same && std::memcmp(a + same, b + same, block) == 0) {
            same += block;
            block = std::min(block * 2, largest);
        } else if (block > smallest) {
            block /= 2;
        } else {
            break;
        }
    }
    for (; n - same >= sizeof(std::uint64_t); same += sizeof(std::uint64_t)) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a + same, sizeof x);
        std::memcpy(&y, b + same, sizeof y);
        if (x != y) {
            const std::uint64_t differ = x ^ y;
            const int bits = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                         : std::countl_zero(differ);
            return same + static_cast<std::size_t>(bits / 8);
        }
    }
    while (same < n && a[same] == b[same]) {
        ++same;
    }
    return same;
}

constexpr std::size_t none = static_cast<std::size_t>(-1);

// The lines of one text in an open-addressed table by their bytes, the first occurrence
// of a line winning. Positions are 32-bit, as in the delta itself.
struct LineTable {
    struct Line {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        std::uint32_t hash = 0;
        std::uint32_t first = 0;  // index of the first line with these bytes
    };
    std::string copy;    // the text indexed, byte for byte, unless shared
    SharedText shared;   // the text indexed, when its owner shares it
    std::vector<Line> lines;
    std::vector<std::uint32_t> slots;  // line index + 1; 0 = empty
    std::size_t mask = 0;
    // Two bits set per line by its hash. Most lines looked up in a base are new to it,
    // and this small map turns them away without touching the large slots.
    std::vector<std::uint64_t> seen;
    unsigned seenShift = 0;  // 32 - log2 of the bit count

    std::pair<std::uint32_t, std::uint32_t> seenBits(std::uint32_t hash) const
    {
        const std::uint32_t mixed = hash * 0x9e3779b1u;
        const std::uint32_t bits = std::uint32_t{1} << (32 - seenShift);
        return {mixed >> seenShift, (mixed ^ (mixed >> 13)) & (bits - 1)};
    }

    bool maybeHolds(std::uint32_t hash) const
    {
        const auto [a, b] = seenBits(hash);
        return ((seen[a / 64] >> (a % 64)) & (seen[b / 64] >> (b % 64)) & 1u) != 0;
    }

    std::string_view text() const { return shared.text ? std::string_view(*shared.text) : std::string_view(copy); }

    bool sameBytes(const Line& line, std::string_view other) const
    {
        return line.length == other.size() && std::memcmp(text().data() + line.offset, other.data(), other.size()) == 0;
    }

    // The index of the first line holding bytes (whose hash is given), or none; slot is
    // then the empty slot where it would go.
    std::size_t find(std::string_view bytes, std::uint32_t hash, std::size_t& slot) const
    {
        for (slot = hash & mask; slots[slot] != 0; slot = (slot + 1) & mask) {
            const Line& line = lines[slots[slot] - 1];
            if (line.hash == hash && sameBytes(line, bytes)) {
                return slots[slot] - 1;
            }
        }
        return none;
    }

    // Fills the table from lines already holding their offsets, lengths and hashes.
    void index()
    {
        std::size_t capacity = 16;
        while (capacity < lines.size() * 2) {
            capacity *= 2;
        }
        mask = capacity - 1;
        slots.assign(capacity, 0);
        // Four bits per slot: some eight per line.
        seenShift = 32 - static_cast<unsigned>(std::countr_zero(capacity * 4));
        seen.assign(capacity * 4 / 64, 0);
        const std::string_view all = text();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Line& line = lines[i];
            const auto [a, b] = seenBits(line.hash);
            seen[a / 64] |= std::uint64_t{1} << (a % 64);
            seen[b / 64] |= std::uint64_t{1} << (b % 64);
            std::size_t slot = 0;
            const std::size_t found = find(all.substr(line.offset, line.length), line.hash, slot);
            if (found == none) {
                slots[slot] = static_cast<std::uint32_t>(i + 1);
                line.first = static_cast<std::uint32_t>(i);
            } else {
                line.first = static_cast<std::uint32_t>(found);
            }
        }
    }
};

// A server deltas each connection's snapshot against its previous one, so the table of
// every body made is kept per thread for its turn as a base, found by its bytes.
constexpr std::size_t keptLineTables = 32;
constexpr std::size_t keptLineTableBytes = std::size_t{16} << 20;  // of the texts kept

struct Operation {
    bool copy = false;
    std::size_t offset = 0;  // into the base for a copy, into the new body for a literal
    std::size_t length = 0;
};

}  // namespace

void appendBigEndian64(std::string& out, std::uint64_t value)
{
    for (int shift = 56; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFFu));
    }
}

std::uint32_t readBigEndian32(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

std::uint64_t readBigEndian64(std::string_view bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

namespace {

// The delta of body against base; a shared base is found among the kept tables by its
// handle and a shared body kept by it, other texts by their bytes.
std::string buildDelta(std::string_view base, const SharedText* sharedBase, std::uint64_t baseSequence,
                       std::string_view body, const SharedText* sharedBody)
{
    // A body line is first compared with the base line after the last one matched,
    // since a snapshot's lines mostly follow its base's in order; only when that fails
    // is it looked up. Either way it is copied from the first occurrence of its bytes,
    // so the operations do not depend on the shortcut or on which tables are kept.
    thread_local std::vector<LineTable> kept;  // most recent first
    auto table = sharedBase != nullptr
                     ? std::find_if(kept.begin(), kept.end(),
                                    [sharedBase](const LineTable& t) { return t.shared.text == sharedBase->text; })
                     : std::find_if(kept.begin(), kept.end(), [base](const LineTable& t) { return t.text() == base; });
    if (table == kept.end()) {
        LineTable made;
        if (sharedBase != nullptr) {
            made.shared = *sharedBase;
        } else {
            made.copy.assign(base);
        }
        for (std::size_t at = 0; at < base.size();) {
            const std::size_t length = lineLength(base, at);
            made.lines.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(length),
                                  hashLine(base.substr(at, length)), 0});
            at += length;
        }
        made.index();
        kept.insert(kept.begin(), std::move(made));
        table = kept.begin();
    }
    const LineTable& baseTable = *table;
    const std::vector<LineTable::Line>& lines = baseTable.lines;

    // The body's table, for its turn as a base, is made in the buffers of the last one
    // dropped: a server makes one every snapshot, all about the same size.
    thread_local LineTable spare;
    LineTable next = std::move(spare);
    spare = LineTable{};
    if (sharedBody != nullptr) {
        next.shared = *sharedBody;
        next.copy.clear();
    } else {
        next.copy.assign(body);
    }
    next.lines.clear();
    next.lines.reserve(lines.size() + lines.size() / 8 + 16);
    thread_local std::vector<Operation> operations;
    operations.clear();
    const auto addOperation = [](Operation candidate) {
        if (!operations.empty() && operations.back().copy == candidate.copy
            && operations.back().offset + operations.back().length == candidate.offset) {
            operations.back().length += candidate.length;
        } else {
            operations.push_back(candidate);
        }
    };
    std::size_t expected = 0;  // the base line expected to match the next body line
    for (std::size_t at = 0; at < body.size();) {
        // Where the body goes on repeating the base from the expected line, every base
        // line wholly inside the equal bytes is the next body line; a last base line
        // without its line feed only when the body ends with it too.
        if (expected < lines.size()) {
            const std::size_t start = lines[expected].offset;
            const std::size_t equalEnd =
                start + commonPrefixLength(body.data() + at, base.data() + start,
                                           std::min(body.size() - at, base.size() - start));
            for (; expected < lines.size() && lines[expected].offset + lines[expected].length <= equalEnd;
                 ++expected) {
                const LineTable::Line& line = lines[expected];
                if (base[line.offset + line.length - 1] != '\n' && at + line.length != body.size()) {
                    break;
                }
                next.lines.push_back({static_cast<std::uint32_t>(at), line.length, line.hash, 0});
                addOperation({true, lines[line.first].offset, line.length});
                at += line.length;
            }
            if (at >= body.size()) {
                break;
            }
        }
        const std::size_t length = lineLength(body, at);
        const std::string_view text = body.substr(at, length);
        std::size_t match = none;
        std::uint32_t hash = 0;
        if (expected < lines.size() && baseTable.sameBytes(lines[expected], text)) {
            match = lines[expected].first;
            hash = lines[expected].hash;
            ++expected;
        } else {
            std::size_t slot = 0;
            hash = hashLine(text);
            match = baseTable.maybeHolds(hash) ? baseTable.find(text, hash, slot) : none;
            expected = match == none ? expected + 1 : match + 1;
        }
        next.lines.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(length), hash, 0});
        addOperation({match != none, match != none ? lines[match].offset : at, length});
        at += length;
    }
    next.index();
    kept.insert(kept.begin(), std::move(next));
    std::size_t keptBytes = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        keptBytes += kept[i].text().size();
        if (i > 0 && (i >= keptLineTables || keptBytes > keptLineTableBytes)) {
            spare = std::move(kept.back());
            spare.shared = {};
            kept.resize(i);
            break;
        }
    }

    std::string delta;
    delta.reserve(16 + operations.size() * 9);
    appendBigEndian64(delta, baseSequence);
    appendBigEndian32(delta, static_cast<std::uint32_t>(body.size()));
    appendBigEndian32(delta, static_cast<std::uint32_t>(operations.size()));
    for (const Operation& op : operations) {
        delta.push_back(op.copy ? 'C' : 'L');
        if (op.copy) {
            appendBigEndian32(delta, static_cast<std::uint32_t>(op.offset));
            appendBigEndian32(delta, static_cast<std::uint32_t>(op.length));
        } else {
            appendBigEndian32(delta, static_cast<std::uint32_t>(op.length));
            delta.append(body.substr(op.offset, op.length));
        }
    }
    return delta;
}

}  // namespace

std::string buildLineDelta(std::string_view base, std::uint64_t baseSequence, std::string_view body)
{
    return buildDelta(base, nullptr, baseSequence, body, nullptr);
}

std::string buildLineDelta(const SharedText& base, std::uint64_t baseSequence, const SharedText& body)
{
    // A text without its string is empty, and an empty text is found by its bytes.
    const SharedText* sharedBase = base.text ? &base : nullptr;
    const SharedText* sharedBody = body.text ? &body : nullptr;
    return buildDelta(base, sharedBase, baseSequence, body, sharedBody);
}

bool applyLineDelta(std::string_view base, std::uint64_t expectedBaseSequence, std::string_view delta,
                    std::string& body)
{
    body.clear();
    if (delta.size() < 16 || readBigEndian64(delta) != expectedBaseSequence) {
        return false;
    }
    const std::uint32_t newLength = readBigEndian32(delta, 8);
    const std::uint32_t count = readBigEndian32(delta, 12);
    if (newLength > maxSnapshotBodyBytes || count > newLength) {
        return false;
    }
    std::string text;
    text.reserve(newLength);
    std::size_t at = 16;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at >= delta.size()) {
            return false;
        }
        const char kind = delta[at++];
        if (kind == 'C') {
            if (delta.size() - at < 8) {
                return false;
            }
            const std::size_t offset = readBigEndian32(delta, at);
            const std::size_t length = readBigEndian32(delta, at + 4);
            at += 8;
            if (offset > base.size() || length > base.size() - offset || length > newLength - text.size()) {
                return false;
            }
            text.append(base.substr(offset, length));
        } else if (kind == 'L') {
            if (delta.size() - at < 4) {
                return false;
            }
            const std::size_t length = readBigEndian32(delta, at);
            at += 4;
            if (length > delta.size() - at || length > newLength - text.size()) {
                return false;
            }
            text.append(delta.substr(at, length));
            at += length;
        } else {
            return false;
        }
    }
    if (text.size() != newLength || at != delta.size()) {
        return false;
    }
    body = std::move(text);
    return true;
}

}  // namespace korvale::net
