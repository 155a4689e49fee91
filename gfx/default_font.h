#pragma once
// The built-in bitmap font: code points 32..126, each glyph 5 pixels wide in a
// cell 10 pixels high (row 0 empty, capitals on rows 1..7, descenders on row 8).

namespace korvale::detail {

constexpr int defaultFontFirst = 32;
constexpr int defaultFontCount = 95;
constexpr int defaultFontSize = 10;
constexpr int defaultGlyphWidth = 5;

// Eight rows (cell rows 1..8) of glyph index i, two hex digits each; bit 4 of
// a row is the leftmost pixel.
const char* defaultGlyphRows(int index);

}  // namespace korvale::detail
