#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvale {

// The running state of one SHA-256 computation; a fresh value is the start state.
struct Sha256State {
    std::array<std::uint32_t, 8> words = {0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au,
                                          0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u};
    std::array<std::uint8_t, 64> buffer = {};
    std::uint64_t bufferLength = 0;  // bytes in buffer, 0..63 between calls
    std::uint64_t totalLength = 0;   // bytes added so far
};

// Adds bytes; every full 64-byte block is compressed at once.
void sha256Add(Sha256State& state, std::string_view bytes);
// Compresses the 64 buffered bytes into the words and empties the buffer.
void sha256Transform(Sha256State& state);
// Pads, compresses the last block(s) and gives the digest as 64 lower-case hex digits.
std::string sha256FinishHex(Sha256State state);

namespace net {

// HMAC-SHA256 of message under key, as 64 lower-case hex digits.
std::string hmacSha256Hex(std::string_view key, std::string_view message);

// Equality that takes the same time whatever the contents, for secrets. Lengths are
// compared too, but a shorter text never ends the loop early.
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace net

}  // namespace korvale
