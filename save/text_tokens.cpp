#include "save/text_tokens.h"

#include <cstdint>
#include <locale>
#include <streambuf>

// Keywords are compared as they stream past rather than copied into a string: the
// reader runs for every snapshot a client receives.

namespace korvale {

namespace {

bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

bool expectKeyword(std::istream& in, std::string_view keyword)
{
    const std::istream::sentry words(in);  // skips leading whitespace
    if (!words) {
        return false;
    }
    std::streambuf* buffer = in.rdbuf();
    std::size_t length = 0;
    bool matches = true;
    for (int c = buffer->sgetc();; c = buffer->snextc()) {
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios_base::eofbit);
            break;
        }
        if (isBlank(c)) {
            break;
        }
        matches = matches && length < keyword.size() && keyword[length] == static_cast<char>(c);
        ++length;
    }
    if (length == 0) {
        in.setstate(std::ios_base::failbit);
        return false;
    }
    return matches && length == keyword.size();
}

bool readFlag(std::istream& in, bool& target)
{
    int32_t value = -1;
    if (!(in >> value) || (value != 0 && value != 1)) {
        return false;
    }
    target = value == 1;
    return true;
}

bool readVector3(std::istream& in, Vec3& target)
{
    in >> target.x >> target.y >> target.z;
    return !in.fail() && !in.bad();
}

}  // namespace korvale
