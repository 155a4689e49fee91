#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace korvale::net {

// A log is kept below this size by moving it to "<name>.previous" first.
constexpr std::uintmax_t maxDiagnosticLogBytes = 262144;
// Longer lines are cut to this many characters.
constexpr std::size_t maxDiagnosticLineChars = 1536;

// Appends "utc_seconds=<seconds> <line>" and a line feed, with the line cut and
// every byte outside 0x20..0x7E made a blank. False (nothing written, nothing
// thrown) for an empty path, a link, directory or special file under the log's
// name or its ".previous" name, a failed rotation or a failed write.
bool appendDiagnosticLine(const std::filesystem::path& path, std::string_view line);

}  // namespace korvale::net
