/*
 * Turns 32 random bytes into a 64-digit hex string.
 */
#include "net/protocol/random_hex.h"

#include <cstdint>

#include "net/protocol/random_source.h"

namespace korvale::net {

std::string randomHexNonce()
{
    std::uint32_t values[8] = {};
    fillRandomBytes(values, sizeof values);

    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (const std::uint32_t value : values) {
        // Highest four bits first, with leading zeros kept: 0x2a becomes "0000002a", so the length
        // never varies.
        for (int shift = 28; shift >= 0; shift -= 4) {
            text += digits[(value >> shift) & 0xFu];
        }
    }
    return text;
}

}  // namespace korvale::net
