#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace korvale::net {

// Largest snapshot body a delta may announce: a frame payload stays below 8 MiB.
constexpr std::uint32_t maxSnapshotBodyBytes = 8388608;

// The 'D' payload after its 16-byte envelope: the base sequence, the new body's length,
// the operation count, then 'C' (copy offset, length from the base) and 'L' (length,
// bytes) operations, all integers 32-bit big-endian except the 64-bit base sequence.
// New-body lines found in the base are copied from their first occurrence there.
std::string buildLineDelta(std::string_view base, std::uint64_t baseSequence, std::string_view body);

// A text its owner never changes, shared with the line tables a thread keeps of recent
// bodies: they find it again by its handle instead of comparing, or copying, its bytes.
// Without a string it reads as empty.
struct SharedText {
    std::shared_ptr<const std::string> text;
    operator std::string_view() const { return text ? std::string_view(*text) : std::string_view(); }
    bool operator==(std::string_view other) const { return std::string_view(*this) == other; }
};

// The same delta as for the texts' bytes.
std::string buildLineDelta(const SharedText& base, std::uint64_t baseSequence, const SharedText& body);

// Rebuilds the body a delta describes against base. False, with body left empty, when
// the delta is shorter than its header, names another base sequence than
// expectedBaseSequence, announces more than maxSnapshotBodyBytes or more operations
// than bytes, holds an unknown, truncated or out-of-range operation, does not give
// exactly the announced length, or has bytes after its last operation.
bool applyLineDelta(std::string_view base, std::uint64_t expectedBaseSequence, std::string_view delta,
                    std::string& body);

// 64-bit big-endian integer helpers of the snapshot envelope.
void appendBigEndian64(std::string& out, std::uint64_t value);
std::uint64_t readBigEndian64(std::string_view bytes);  // bytes holds at least 8
std::uint32_t readBigEndian32(std::string_view bytes, std::size_t at);  // bytes holds at + 4

}  // namespace korvale::net
