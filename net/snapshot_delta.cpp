#include "net/snapshot_delta.h"

#include <string_view>
#include <unordered_map>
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
    // Lines are viewed in place in the base; the first occurrence of a line wins.
    std::unordered_map<std::string_view, std::size_t> firstOffset;
    for (std::size_t at = 0; at < base.size();) {
        const std::size_t length = lineLength(base, at);
        firstOffset.emplace(base.substr(at, length), at);
        at += length;
    }

    std::vector<Operation> operations;
    for (std::size_t at = 0; at < body.size();) {
        const std::size_t length = lineLength(body, at);
        const auto found = firstOffset.find(body.substr(at, length));
        Operation candidate{found != firstOffset.end(), found != firstOffset.end() ? found->second : at, length};
        if (!operations.empty() && operations.back().copy == candidate.copy
            && operations.back().offset + operations.back().length == candidate.offset) {
            operations.back().length += candidate.length;
        } else {
            operations.push_back(candidate);
        }
        at += length;
    }

    std::string delta;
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
