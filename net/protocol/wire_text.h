#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvale::net {

// Appends value between double quotes, a backslash before every '"' and '\'.
void appendQuoted(std::string& out, std::string_view value);
// The same as a string of its own.
std::string quotedText(std::string_view value);

// Builds a text payload: fields separated by one blank, numbers independent of the
// locale, floating values in the general format with `precision` significant
// digits (floats widened to double), booleans as 0/1, strings quoted with '"' and
// a backslash before every '"' and '\'.
struct WireWriter {
    std::string text;
    int precision = 17;

    WireWriter& integer(std::int64_t value);
    WireWriter& unsignedInteger(std::uint64_t value);
    WireWriter& real(double value);
    WireWriter& boolean(bool value);
    WireWriter& quoted(std::string_view value);
};

// Reads a text payload field by field. Whitespace before a field is skipped; a
// field that does not parse, overflows its type or runs past the end sets
// `failed`, and every later read then fails too. Numbers are plain decimal
// (no "inf" or "nan"); booleans are 0 or 1; strings must be quoted.
struct WireReader {
    std::string_view text;
    std::size_t at = 0;
    bool failed = false;

    explicit WireReader(std::string_view payload) : text(payload) {}

    WireReader& read(std::int32_t& value);
    WireReader& read(std::uint64_t& value);
    WireReader& read(float& value);
    WireReader& read(double& value);
    WireReader& read(bool& value);
    WireReader& readQuoted(std::string& value);
    // The next whitespace-free token, unquoted; empty and failed when there is none
    // (or the reader had already failed).
    std::string_view readWord();
    // True when only whitespace is left.
    bool atEnd();
};

}  // namespace korvale::net
