#pragma once

#include <cstdint>

namespace korvale {

// Body posture of a character. Stored as a 32-bit integer so that a value read
// from outside (above 6, or negative) survives until a validator refuses it.
enum class Posture : int32_t {
    Standing = 0,
    Crouching = 1,
    Crawling = 2,
    Prone = 3,
    Sitting = 4,
    LyingOnBack = 5,
    LyingOnSide = 6,
};

}  // namespace korvale
