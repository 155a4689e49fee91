/*
 * Draws a decimal digit by looking up a seven-bit mask and appending one thin box for each set
 * bit. Bit s of the mask selects segments[s], so the table and the array must keep the same order:
 * digit 1, with bits 1 and 2, gives the two right-hand uprights.
 */
#include "render/models/seven_segment.h"

#include <algorithm>

#include "gfx/math.h"

namespace korvale {

namespace {

// Segment bits: top, upper right, lower right, bottom, lower left, upper left, middle.
constexpr uint8_t digitSegments[10] = {
    0b0111111,  // 0
    0b0000110,  // 1
    0b1011011,  // 2
    0b1001111,  // 3
    0b1100110,  // 4
    0b1101101,  // 5
    0b1111101,  // 6
    0b0000111,  // 7
    0b1111111,  // 8
    0b1101111,  // 9
};

}  // namespace

void addSevenSegmentDigit(MeshBuilder& builder, int digit, uint32_t color, float x, float y, float z, float height)
{
    // The clamp also keeps the table index in range.
    const int n = std::clamp(digit, 0, 9);
    const float d = height;
    // The height is measured between the centre lines of the top and bottom bars, so with the bar
    // thickness the digit spans 1.11 d by 0.63 d. The depth does not scale.
    const Vector3 across{0.52f * d, 0.11f * d, 0.0008f};
    const Vector3 upright{0.11f * d, 0.5f * d, 0.0008f};
    struct Segment {
        Vector3 centre;
        Vector3 size;
    };
    const Segment segments[7] = {
        {{x, y + 0.5f * d, z}, across},
        {{x + 0.26f * d, y + 0.25f * d, z}, upright},
        {{x + 0.26f * d, y - 0.25f * d, z}, upright},
        {{x, y - 0.5f * d, z}, across},
        {{x - 0.26f * d, y - 0.25f * d, z}, upright},
        {{x - 0.26f * d, y + 0.25f * d, z}, upright},
        {{x, y, z}, across},
    };
    const Matrix identity = MatrixIdentity();
    for (int s = 0; s < 7; ++s) {
        if ((digitSegments[n] >> s) & 1u) {
            builder.addBox(color, 28, segments[s].centre, segments[s].size, identity);
        }
    }
}

}  // namespace korvale
