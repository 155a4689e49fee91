#include "net/snapshot_delta.h"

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
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFFu));
    }
}

// The length of the line starting at offset: through the next line feed, or to the end.
std::size_t lineLength(std::string_view text, std::size_t offset)
{
    const std::size_t feed = text.find('\n', offset);
    return feed == std::string_view::npos ? text.size() - offset : feed + 1 - offset;
}

// A line's bytes mixed eight at a time: only a quick filter before the bytes compare.
std::uint64_t hashLine(std::string_view line)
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
    std::memcpy(&tail, line.data() + i, line.size() - i);
    h = (h ^ tail) * 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 29);
}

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

std::string buildLineDelta(std::string_view base, std::uint64_t baseSequence, std::string_view body)
{
    // The base's lines go into an open-addressed table by their bytes, the first
    // occurrence of a line winning. A body line is first compared with the base line
    // after the last one matched, since a snapshot's lines mostly follow its base's in
    // order; only when that fails is it looked up. Either way it is copied from the
    // first occurrence of its bytes, so the operations do not depend on the shortcut.
    struct BaseLine {
        std::size_t offset = 0;
        std::size_t length = 0;
        std::uint64_t hash = 0;
        std::size_t first = 0;  // index of the first base line with these bytes
    };
    thread_local std::vector<BaseLine> lines;
    thread_local std::vector<std::uint32_t> slots;  // line index + 1; 0 = empty
    lines.clear();
    for (std::size_t at = 0; at < base.size();) {
        const std::size_t length = lineLength(base, at);
        lines.push_back({at, length, hashLine(base.substr(at, length)), 0});
        at += length;
    }
    std::size_t capacity = 16;
    while (capacity < lines.size() * 2) {
        capacity *= 2;
    }
    const std::size_t mask = capacity - 1;
    slots.assign(capacity, 0);
    const auto sameBytes = [base](const BaseLine& line, std::string_view text) {
        return line.length == text.size() && std::memcmp(base.data() + line.offset, text.data(), text.size()) == 0;
    };
    // The index of the first base line holding text (whose hash is given), or none.
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    const auto find = [&](std::string_view text, std::uint64_t hash, std::size_t& slot) {
        for (slot = hash & mask; slots[slot] != 0; slot = (slot + 1) & mask) {
            const BaseLine& line = lines[slots[slot] - 1];
            if (line.hash == hash && sameBytes(line, text)) {
                return static_cast<std::size_t>(slots[slot] - 1);
            }
        }
        return none;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        BaseLine& line = lines[i];
        std::size_t slot = 0;
        const std::size_t found = find(base.substr(line.offset, line.length), line.hash, slot);
        if (found == none) {
            slots[slot] = static_cast<std::uint32_t>(i + 1);
            line.first = i;
        } else {
            line.first = found;
        }
    }

    std::vector<Operation> operations;
    std::size_t next = 0;  // the base line expected to match the next body line
    for (std::size_t at = 0; at < body.size();) {
        const std::size_t length = lineLength(body, at);
        const std::string_view text = body.substr(at, length);
        std::size_t match = none;
        if (next < lines.size() && sameBytes(lines[next], text)) {
            match = lines[next].first;
            ++next;
        } else {
            std::size_t slot = 0;
            match = find(text, hashLine(text), slot);
            next = match == none ? next + 1 : match + 1;
        }
        Operation candidate{match != none, match != none ? lines[match].offset : at, length};
        if (!operations.empty() && operations.back().copy == candidate.copy
            && operations.back().offset + operations.back().length == candidate.offset) {
            operations.back().length += candidate.length;
        } else {
            operations.push_back(candidate);
        }
        at += length;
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
