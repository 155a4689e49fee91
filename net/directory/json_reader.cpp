/*
 * Turns bounded JSON text into a tree of JsonValue and hands out checked members of that tree.
 * parseJsonDocument creates one Cursor, and parseValue, parseObject and parseArray call each other
 * while moving it forward, so its position is the only state they share. Numbers and booleans stay
 * as text in the tree; conversion and range checks wait until a caller asks for a member by name
 * and type. Syntax errors and unsuitable members both end in fail(), so a caller needs a single
 * catch for the whole read.
 */
#include "net/directory/json_reader.h"

#include <charconv>
#include <cmath>

// A narrow JSON subset: no signs or exponents on numbers, '\u' escapes only below 0x80,
// and hard limits on size, depth, member and element counts and string length. Every
// deviation is the same JsonError, so a caller never acts on half a document. The depth
// limit also bounds the recursion of the parser.

namespace korvale::net {

namespace {

// Reads through a view, so the text must outlive the parse; the finished tree holds its own string
// copies and does not need it.
struct Cursor {
    std::string_view text;
    std::size_t position = 0;

    bool atEnd() const { return position >= text.size(); }
    // Has no bounds check of its own: test atEnd() first.
    char peek() const { return text[position]; }
};

// Being noreturn lets parseValue end in fail() without a return value.
[[noreturn]] void fail()
{
    throw JsonError();
}

void skipWhitespace(Cursor& cursor)
{
    while (!cursor.atEnd()) {
        const char c = cursor.peek();
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            return;
        }
        ++cursor.position;
    }
}

// Gives 0 to 15, or -1 for a character that is no hex digit; the caller must test for -1 before
// adding the digit in.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Expects the cursor on the opening quote and leaves it just past the closing one. The result
// holds decoded bytes, so its size can be smaller than the source text.
std::string parseString(Cursor& cursor)
{
    if (cursor.atEnd() || cursor.peek() != '"') {
        fail();
    }
    ++cursor.position;
    std::string result;
    for (;;) {
        if (cursor.atEnd()) {
            fail();
        }
        // The unsigned type matters for the control character test below: as a signed char, a byte
        // such as 0xC3 would be negative and be refused as if it were below 0x20. Bytes from 0x80
        // up are copied unchanged.
        const unsigned char c = static_cast<unsigned char>(cursor.text[cursor.position++]);
        if (c == '"') {
            return result;
        }
        if (c < 0x20) {
            fail();
        }
        if (c != '\\') {
            result.push_back(static_cast<char>(c));
        } else {
            if (cursor.atEnd()) {
                fail();
            }
            const char escape = cursor.text[cursor.position++];
            switch (escape) {
            case '"':
            case '/':
            case '\\':
                result.push_back(escape);
                break;
            case 'n':
                result.push_back('\n');
                break;
            case 'r':
                result.push_back('\r');
                break;
            case 't':
                result.push_back('\t');
                break;
            case 'u': {
                // position has only moved past characters that exist, so it is at most size() and
                // this subtraction cannot wrap.
                if (cursor.text.size() - cursor.position < 4) {
                    fail();
                }
                int value = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexDigit(cursor.text[cursor.position++]);
                    if (digit < 0) {
                        fail();
                    }
                    // Builds the value from the left: the digits 0041 give 0, 0, 4, then 4 * 16 +
                    // 1 = 65, the letter A.
                    value = value * 16 + digit;
                }
                // Values below 0x80 fit the single byte appended next; larger ones would need a
                // multi-byte encoding. A control character can still enter this way, which is why
                // memberText checks the decoded bytes again.
                if (value >= 0x80) {
                    fail();
                }
                result.push_back(static_cast<char>(value));
                break;
            }
            default:
                fail();
            }
        }
        // Tested after every appended byte, so the string can pass the limit by one byte at most
        // before parsing stops: 4096 bytes pass, the 4097th fails.
        if (result.size() > jsonMaxStringBytes) {
            fail();
        }
    }
}

// Moves the cursor only on a match. substr shortens its result near the end of the text, so a
// cut-off literal simply compares unequal. What follows is not examined: "nullx" matches here, and
// the leftover x is refused by whoever expects a comma, a bracket or the end.
bool consumeLiteral(Cursor& cursor, std::string_view literal)
{
    if (cursor.text.substr(cursor.position, literal.size()) != literal) {
        return false;
    }
    cursor.position += literal.size();
    return true;
}

JsonValue parseValue(Cursor& cursor, int depth);

// Starts just after the opening brace. depth is the object's own level, so its members are parsed
// one level deeper.
JsonValue parseObject(Cursor& cursor, int depth)
{
    JsonValue value;
    value.kind = JsonValue::kindObject;
    skipWhitespace(cursor);
    // An empty object is recognised only here. After a comma the loop insists on another key, so
    // {"a":1,} fails in parseString.
    if (!cursor.atEnd() && cursor.peek() == '}') {
        ++cursor.position;
        return value;
    }
    for (;;) {
        skipWhitespace(cursor);
        std::string key = parseString(cursor);
        skipWhitespace(cursor);
        if (cursor.atEnd() || cursor.peek() != ':') {
            fail();
        }
        ++cursor.position;
        JsonValue member = parseValue(cursor, depth + 1);
        // The member is already parsed when the count is tested: 40 are kept and a 41st fails.
        if (value.members.size() >= jsonMaxMembers) {
            fail();
        }
        // emplace leaves an existing key alone and reports false, so a repeated key is an error
        // rather than a silent choice between two values.
        if (!value.members.emplace(std::move(key), std::move(member)).second) {
            fail();
        }
        skipWhitespace(cursor);
        if (cursor.atEnd()) {
            fail();
        }
        const char next = cursor.text[cursor.position++];
        if (next == '}') {
            return value;
        }
        if (next != ',') {
            fail();
        }
    }
}

// Mirrors parseObject, starting just after the opening bracket. A trailing comma fails because
// parseValue then meets ']' and finds no value that begins with it.
JsonValue parseArray(Cursor& cursor, int depth)
{
    JsonValue value;
    value.kind = JsonValue::kindArray;
    skipWhitespace(cursor);
    if (!cursor.atEnd() && cursor.peek() == ']') {
        ++cursor.position;
        return value;
    }
    for (;;) {
        JsonValue element = parseValue(cursor, depth + 1);
        if (value.elements.size() >= jsonMaxElements) {
            fail();
        }
        value.elements.push_back(std::move(element));
        skipWhitespace(cursor);
        if (cursor.atEnd()) {
            fail();
        }
        const char next = cursor.text[cursor.position++];
        if (next == ']') {
            return value;
        }
        if (next != ',') {
            fail();
        }
    }
}

JsonValue parseValue(Cursor& cursor, int depth)
{
    // Depth 6 is still accepted: in [[[[[[1]]]]]] the arrays sit at depths 0 to 5 and the number
    // at 6. One more pair of brackets would put the number at 7 and fail.
    if (depth > jsonMaxDepth) {
        fail();
    }
    skipWhitespace(cursor);
    if (cursor.atEnd()) {
        fail();
    }
    const char first = cursor.peek();
    if (first == '"') {
        JsonValue value;
        value.kind = JsonValue::kindString;
        value.text = parseString(cursor);
        return value;
    }
    if (first == '{') {
        ++cursor.position;
        return parseObject(cursor, depth);
    }
    if (first == '[') {
        ++cursor.position;
        return parseArray(cursor, depth);
    }
    if (first >= '0' && first <= '9') {
        const std::size_t start = cursor.position;
        // Collects digits and dots without judging their arrangement. memberNumber does that: for
        // 1.2.3 the conversion stops at the second dot, short of the end, and fails.
        while (!cursor.atEnd() && ((cursor.peek() >= '0' && cursor.peek() <= '9') || cursor.peek() == '.')) {
            ++cursor.position;
        }
        JsonValue value;
        value.kind = JsonValue::kindNumber;
        value.text = std::string(cursor.text.substr(start, cursor.position - start));
        return value;
    }
    // A new value already has kindNull, so the null branch can return it as it is.
    JsonValue value;
    if (consumeLiteral(cursor, "null")) {
        return value;
    }
    value.kind = JsonValue::kindBoolean;
    if (consumeLiteral(cursor, "true")) {
        value.text = "1";
        return value;
    }
    if (consumeLiteral(cursor, "false")) {
        value.text = "0";
        return value;
    }
    fail();
}

}  // namespace

JsonError::JsonError() : std::runtime_error("Invalid server directory response.") {}

// The reference points into this object's map, so it is valid only while the object lives and the
// member stays in it.
const JsonValue& JsonValue::member(const std::string& key) const
{
    if (kind != kindObject) {
        fail();
    }
    const auto found = members.find(key);
    if (found == members.end()) {
        fail();
    }
    return found->second;
}

bool JsonValue::hasMember(const std::string& key) const
{
    return kind == kindObject && members.count(key) != 0;
}

// The length limit counts decoded bytes, not the escaped source text.
std::string JsonValue::memberText(const std::string& key, std::size_t maxLength) const
{
    const JsonValue& value = member(key);
    if (value.kind != kindString || value.text.size() > maxLength) {
        fail();
    }
    for (const char c : value.text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) {
            fail();
        }
    }
    return value.text;
}

double JsonValue::memberNumber(const std::string& key, bool integerOnly, double minimum, double maximum) const
{
    const JsonValue& value = member(key);
    if (value.kind != kindNumber) {
        fail();
    }
    const char* begin = value.text.data();
    const char* end = begin + value.text.size();
    double number = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, number, std::chars_format::fixed);
    // Requiring stop to reach the end makes the whole literal count, not just a valid beginning.
    if (error != std::errc() || stop != end || !std::isfinite(number)) {
        fail();
    }
    // Callers cast the result to narrower integer types, so this inclusive range is what keeps
    // those casts in bounds.
    if (!(number >= minimum && number <= maximum)) {
        fail();
    }
    // Judges the value, not the spelling: 3.0 passes as whole, 3.5 does not.
    if (integerOnly && number != std::floor(number)) {
        fail();
    }
    return number;
}

bool JsonValue::memberBool(const std::string& key) const
{
    const JsonValue& value = member(key);
    if (value.kind != kindBoolean) {
        fail();
    }
    return value.text == "1";
}

JsonValue parseJsonDocument(std::string_view text)
{
    if (text.size() > jsonMaxDocumentBytes) {
        fail();
    }
    Cursor cursor{text, 0};
    JsonValue value = parseValue(cursor, 0);
    skipWhitespace(cursor);
    // Anything but whitespace after the first value fails, so {} {} is refused.
    if (!cursor.atEnd()) {
        fail();
    }
    return value;
}

}  // namespace korvale::net
