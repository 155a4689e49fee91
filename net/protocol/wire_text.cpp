/*
 * Writes and parses the blank-separated text fields that the messages and the checkpoint files are
 * made of. WireWriter methods append to one growing string and return the writer for chaining.
 * WireReader methods move a shared position `at` forward through a view that the caller must keep
 * alive, and set `failed` at the first bad field; from then on the reads do nothing and leave
 * their targets as they were. Numbers go through nextToken and readNumber, while quoted strings
 * have a scanner of their own, because they may contain whitespace.
 */
#include "net/protocol/wire_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>
#include <type_traits>
#include <utility>

// std::to_chars and std::from_chars never consult the locale, so a payload reads
// the same whatever locale the process runs in. The general format at a given
// precision is the classic "%.*g" text that a string stream would produce.

namespace korvale::net {

namespace {

// Fields of a payload are separated by one blank.
void startField(std::string& text)
{
    // Testing for an empty text keeps a blank from appearing before the first field, so the writer
    // needs no separate state for it.
    if (!text.empty()) {
        text += ' ';
    }
}

template <typename Whole>
void appendWhole(std::string& text, Whole value)
{
    startField(text);
    // The longest 64-bit value has 20 characters, as in -9223372036854775808, so to_chars cannot
    // run out of room and its error code needs no check.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A number token must start like a decimal number: this keeps out the "inf" and
// "nan" spellings that from_chars would otherwise take.
bool startsLikeNumber(std::string_view token)
{
    std::size_t i = 0;
    if (i < token.size() && token[i] == '-') {
        ++i;
    }
    return i < token.size() && ((token[i] >= '0' && token[i] <= '9') || token[i] == '.');
}

}  // namespace

WireWriter& WireWriter::integer(std::int64_t value)
{
    appendWhole(text, value);
    return *this;
}

WireWriter& WireWriter::unsignedInteger(std::uint64_t value)
{
    appendWhole(text, value);
    return *this;
}

WireWriter& WireWriter::real(double value)
{
    startField(text);
    // At the default 17 digits the longest results are about 24 characters, such as
    // -1.7976931348623157e+308. A much larger precision would need a bigger buffer. 17 digits
    // bring a double back exactly; the float 0.1f is written as 0.10000000149011612 and also reads
    // back as the same float.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    text.append(buffer, result.ptr);
    return *this;
}

WireWriter& WireWriter::boolean(bool value)
{
    startField(text);
    text += value ? '1' : '0';
    return *this;
}

void appendQuoted(std::string& out, std::string_view value)
{
    // Snapshots quote a whole save text, in which quotation marks and backslashes are
    // rare: the runs between them are found with memchr and appended whole.
    out.reserve(out.size() + value.size() + 2);
    out += '"';
    const char* run = value.data();
    const char* const end = run + value.size();
    const auto next = [end](const char* from, char c) {
        // An empty view may have a null data pointer, which memchr must not be given even for zero
        // bytes, hence the test for from == end.
        const void* found = from == end ? nullptr : std::memchr(from, c, static_cast<std::size_t>(end - from));
        return found == nullptr ? end : static_cast<const char*>(found);
    };
    const char* quote = next(run, '"');
    const char* backslash = next(run, '\\');
    while (quote != end || backslash != end) {
        const char* special = std::min(quote, backslash);
        out.append(run, special);
        out += '\\';
        out += *special;
        run = special + 1;
        if (special == quote) {
            quote = next(run, '"');
        } else {
            backslash = next(run, '\\');
        }
    }
    out.append(run, end);
    out += '"';
}

std::string quotedText(std::string_view value)
{
    std::string out;
    appendQuoted(out, value);
    return out;
}

WireWriter& WireWriter::quoted(std::string_view value)
{
    // An empty value still gives the two characters "", so the field stays present for readQuoted
    // to find.
    startField(text);
    appendQuoted(text, value);
    return *this;
}

namespace {

// The next whitespace-free token, or an empty view (and failed) at the end.
std::string_view nextToken(WireReader& reader)
{
    if (reader.failed) {
        return {};
    }
    while (reader.at < reader.text.size() && isSpace(reader.text[reader.at])) {
        ++reader.at;
    }
    const std::size_t start = reader.at;
    while (reader.at < reader.text.size() && !isSpace(reader.text[reader.at])) {
        ++reader.at;
    }
    if (start == reader.at) {
        reader.failed = true;
    }
    // The view points into the payload itself and nothing is copied; at the end of the text it is
    // empty.
    return reader.text.substr(start, reader.at - start);
}

template <typename T>
void readNumber(WireReader& reader, T& value)
{
    const std::string_view token = nextToken(reader);
    if (reader.failed) {
        return;
    }
    if (!startsLikeNumber(token)) {
        reader.failed = true;
        return;
    }
    T parsed{};
    const char* end = token.data() + token.size();
    std::from_chars_result result{};
    if constexpr (std::is_floating_point_v<T>) {
        result = std::from_chars(token.data(), end, parsed, std::chars_format::general);
    } else {
        result = std::from_chars(token.data(), end, parsed);
    }
    // The number has to fill the whole token. "3.5" read as an integer stops at the point and
    // fails, as do "12abc", "-1" for an unsigned target and a value too large for T.
    if (result.ec != std::errc() || result.ptr != end) {
        reader.failed = true;
        return;
    }
    value = parsed;
}

}  // namespace

WireReader& WireReader::read(std::int32_t& value)
{
    readNumber(*this, value);
    return *this;
}

WireReader& WireReader::read(std::uint64_t& value)
{
    readNumber(*this, value);
    return *this;
}

WireReader& WireReader::read(float& value)
{
    readNumber(*this, value);
    return *this;
}

WireReader& WireReader::read(double& value)
{
    readNumber(*this, value);
    return *this;
}

WireReader& WireReader::read(bool& value)
{
    // Read as an integer first, so that 2 can be told from 1 and refused instead of counting as
    // true.
    std::int32_t number = 0;
    readNumber(*this, number);
    if (!failed && number != 0 && number != 1) {
        failed = true;
    }
    if (!failed) {
        value = number == 1;
    }
    return *this;
}

WireReader& WireReader::readQuoted(std::string& value)
{
    if (failed) {
        return *this;
    }
    while (at < text.size() && isSpace(text[at])) {
        ++at;
    }
    if (at >= text.size() || text[at] != '"') {
        failed = true;
        return *this;
    }
    // No whitespace is required around the quotation marks, so a field may follow directly on a
    // closing one.
    ++at;
    std::string parsed;
    while (true) {
        if (at >= text.size()) {
            failed = true;  // no closing quotation mark
            return *this;
        }
        char c = text[at++];
        if (c == '"') {
            break;
        }
        if (c == '\\') {
            if (at >= text.size()) {
                failed = true;
                return *this;
            }
            // Whatever follows a backslash is taken literally, so \" does not end the string and
            // \n gives the letter n. This undoes exactly what appendQuoted adds.
            c = text[at++];
        }
        parsed += c;
    }
    // Assigned only after the closing quotation mark, so a string that breaks off leaves the
    // caller's value alone.
    value = std::move(parsed);
    return *this;
}

std::string_view WireReader::readWord()
{
    if (failed) {
        return {};
    }
    while (at < text.size() && isSpace(text[at])) {
        ++at;
    }
    const std::size_t start = at;
    while (at < text.size() && !isSpace(text[at])) {
        ++at;
    }
    if (start == at) {
        failed = true;
    }
    return text.substr(start, at - start);
}

bool WireReader::atEnd()
{
    // Skipping moves the position, which does no harm to later reads because they skip leading
    // whitespace too.
    while (at < text.size() && isSpace(text[at])) {
        ++at;
    }
    return at == text.size();
}

}  // namespace korvale::net
