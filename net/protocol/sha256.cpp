/*
 * Hashes byte strings piece by piece and builds a keyed digest from the same state. Added bytes
 * gather in a 64-byte buffer, which is compressed into eight running words whenever it fills.
 * Finishing pads a copy of the state, so the caller's own state can go on taking bytes. A digest
 * leaves either as hex text or as raw bytes, the form the keyed digest feeds back into the hash.
 */
#include "net/protocol/sha256.h"

#include <algorithm>

// SHA-256 as FIPS 180-4 states it, in 32-bit unsigned arithmetic; HMAC as RFC 2104
// with a 64-byte block.

namespace korvale {

namespace {

constexpr std::array<std::uint32_t, 64> roundConstants = {
    0x428a2f98u, 0x71374491u, 0xb5c0fbcfu, 0xe9b5dba5u, 0x3956c25bu, 0x59f111f1u, 0x923f82a4u, 0xab1c5ed5u,
    0xd807aa98u, 0x12835b01u, 0x243185beu, 0x550c7dc3u, 0x72be5d74u, 0x80deb1feu, 0x9bdc06a7u, 0xc19bf174u,
    0xe49b69c1u, 0xefbe4786u, 0x0fc19dc6u, 0x240ca1ccu, 0x2de92c6fu, 0x4a7484aau, 0x5cb0a9dcu, 0x76f988dau,
    0x983e5152u, 0xa831c66du, 0xb00327c8u, 0xbf597fc7u, 0xc6e00bf3u, 0xd5a79147u, 0x06ca6351u, 0x14292967u,
    0x27b70a85u, 0x2e1b2138u, 0x4d2c6dfcu, 0x53380d13u, 0x650a7354u, 0x766a0abbu, 0x81c2c92eu, 0x92722c85u,
    0xa2bfe8a1u, 0xa81a664bu, 0xc24b8b70u, 0xc76c51a3u, 0xd192e819u, 0xd6990624u, 0xf40e3585u, 0x106aa070u,
    0x19a4c116u, 0x1e376c08u, 0x2748774cu, 0x34b0bcb5u, 0x391c0cb3u, 0x4ed8aa4au, 0x5b9cca4fu, 0x682e6ff3u,
    0x748f82eeu, 0x78a5636fu, 0x84c87814u, 0x8cc70208u, 0x90befffau, 0xa4506cebu, 0xbef9a3f7u, 0xc67178f2u,
};

// bits must stay within 1..31: with 0 the left shift would be by 32, which is undefined for a
// 32-bit value.
std::uint32_t rotateRight(std::uint32_t value, int bits)
{
    return (value >> bits) | (value << (32 - bits));
}

// Walks each word from its highest four bits down, so leading zeros are kept: 0x0000000a gives
// "0000000a".
std::string wordsHex(const std::array<std::uint32_t, 8>& words)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (const std::uint32_t word : words) {
        for (int shift = 28; shift >= 0; shift -= 4) {
            text += digits[(word >> shift) & 0xFu];
        }
    }
    return text;
}

Sha256State finished(Sha256State state)
{
    // The padding below is written straight into the buffer and leaves totalLength alone, so only
    // message bytes count: 3 bytes give 24 bits.
    const std::uint64_t bitLength = state.totalLength * 8;
    state.buffer[state.bufferLength++] = 0x80;
    // The length needs the last 8 bytes of a block. With 55 bytes pending the marker makes 56 and
    // one block is enough; with 56 it makes 57, so this block is filled with zeros and compressed,
    // and the length goes into a second one.
    if (state.bufferLength > 56) {
        while (state.bufferLength < 64) {
            state.buffer[state.bufferLength++] = 0;
        }
        sha256Transform(state);
    }
    while (state.bufferLength < 56) {
        state.buffer[state.bufferLength++] = 0;
    }
    // Highest byte first; the eight bytes take bufferLength from 56 to exactly 64.
    for (int i = 7; i >= 0; --i) {
        state.buffer[state.bufferLength++] = static_cast<std::uint8_t>(bitLength >> (i * 8));
    }
    sha256Transform(state);
    return state;
}

// Hashes the two pieces as if joined, without building the joined string. The 32 result bytes may
// include zeros, so use them by size, not as a C string.
std::string rawDigest(std::string_view first, std::string_view second)
{
    Sha256State state;
    sha256Add(state, first);
    sha256Add(state, second);
    const Sha256State done = finished(state);
    std::string bytes;
    for (const std::uint32_t word : done.words) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes += static_cast<char>((word >> shift) & 0xFFu);
        }
    }
    return bytes;
}

}  // namespace

void sha256Add(Sha256State& state, std::string_view bytes)
{
    for (const char c : bytes) {
        state.buffer[state.bufferLength++] = static_cast<std::uint8_t>(c);
        ++state.totalLength;
        if (state.bufferLength == 64) {
            sha256Transform(state);
        }
    }
}

void sha256Transform(Sha256State& state)
{
    std::array<std::uint32_t, 64> schedule{};
    for (int t = 0; t < 16; ++t) {
        // Each byte is widened before its shift; a plain uint8_t would become a signed int, and a
        // shift by 24 could reach its sign bit.
        schedule[t] = (std::uint32_t{state.buffer[t * 4]} << 24) | (std::uint32_t{state.buffer[t * 4 + 1]} << 16) |
                      (std::uint32_t{state.buffer[t * 4 + 2]} << 8) | std::uint32_t{state.buffer[t * 4 + 3]};
    }
    for (int t = 16; t < 64; ++t) {
        const std::uint32_t s0 =
            rotateRight(schedule[t - 15], 7) ^ rotateRight(schedule[t - 15], 18) ^ (schedule[t - 15] >> 3);
        const std::uint32_t s1 =
            rotateRight(schedule[t - 2], 17) ^ rotateRight(schedule[t - 2], 19) ^ (schedule[t - 2] >> 10);
        schedule[t] = schedule[t - 16] + s0 + schedule[t - 7] + s1;
    }
    std::uint32_t a = state.words[0], b = state.words[1], c = state.words[2], d = state.words[3];
    std::uint32_t e = state.words[4], f = state.words[5], g = state.words[6], h = state.words[7];
    for (int t = 0; t < 64; ++t) {
        const std::uint32_t sum1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        const std::uint32_t choose = (e & f) ^ (~e & g);
        const std::uint32_t temp1 = h + sum1 + choose + roundConstants[t] + schedule[t];
        const std::uint32_t sum0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t temp2 = sum0 + majority;
        // The order matters: each variable takes its neighbour's old value before that neighbour
        // is overwritten, and e needs d from before d = c.
        h = g;
        g = f;
        f = e;
        e = d + temp1;
        d = c;
        c = b;
        b = a;
        a = temp1 + temp2;
    }
    // Adding to the earlier words, rather than replacing them, carries all previous blocks into
    // the result.
    state.words[0] += a;
    state.words[1] += b;
    state.words[2] += c;
    state.words[3] += d;
    state.words[4] += e;
    state.words[5] += f;
    state.words[6] += g;
    state.words[7] += h;
    state.bufferLength = 0;
}

std::string sha256FinishHex(Sha256State state)
{
    return wordsHex(finished(state).words);
}

namespace net {

std::string hmacSha256Hex(std::string_view key, std::string_view message)
{
    // A 65-byte key becomes its 32-byte raw digest, then gains 32 zeros; a 20-byte key gains 44.
    std::string block = key.size() > 64 ? rawDigest(key, {}) : std::string(key);
    block.resize(64, '\0');
    std::string inner = block;
    std::string outer = block;
    for (std::size_t i = 0; i < 64; ++i) {
        inner[i] = static_cast<char>(inner[i] ^ 0x36);
        outer[i] = static_cast<char>(outer[i] ^ 0x5c);
    }
    const std::string innerDigest = rawDigest(inner, message);
    Sha256State state;
    sha256Add(state, outer);
    sha256Add(state, innerDigest);
    return sha256FinishHex(state);
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    const std::size_t length = std::max(a.size(), b.size());
    // Starting from the lengths keeps "ab" and "ab" plus a zero byte unequal, since the loop reads
    // missing bytes as 0.
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        difference |= static_cast<unsigned>(x ^ y);
    }
    return difference == 0;
}

}  // namespace net

}  // namespace korvale
