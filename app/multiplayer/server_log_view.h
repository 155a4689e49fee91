#pragma once
// The hosted server's log panel: wrapping the log tail into visual lines.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvale {

// Layout units of a text at the panel's font size.
using LogTextMeasure = std::function<float(const std::string&)>;

// Bytes at most in one visual line.
constexpr std::size_t serverLogMaxLineBytes = 180;

// The log text with addresses hidden, split at newlines (one trailing carriage return
// dropped, no line after a final newline) and cut at byte positions so that no visual
// line measures wider than maxWidth unless it is a single byte.
std::vector<std::string> wrapServerLog(const std::string& text, float maxWidth, const LogTextMeasure& measure);

// Rows a panel of this height shows at this line height; at least 1.
int32_t serverLogVisibleRows(float height, float lineHeight);

// "a-b / total" for the first line shown, the rows visible and the line count.
std::string serverLogRange(int32_t first, int32_t rows, int32_t total);

}  // namespace korvale
