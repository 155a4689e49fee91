#include "save/number_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <system_error>
#include <type_traits>

// The writer converts with std::to_chars into a stack buffer and copies the characters
// through the output iterator. The reader works directly on the get area of the
// stream's own WorldTextBuffer: it scans one number, converts the span without
// copying the text (floats are copied into a stack buffer for strtod_l), and consumes
// it by moving the read position. Whatever the fast paths do not take is handed,
// unconsumed, to the classic facet, so unusual text behaves exactly as with a classic
// stream. The two locales and the numeric C locale handle are created once, shared by
// every thread, and released at exit.

namespace korvale::detail {
namespace {

using OutIter = std::ostreambuf_iterator<char>;
using InIter = std::istreambuf_iterator<char>;

const std::locale& writerLocale()
{
    // The facet starts with no references, so the locale owns and frees it.
    static const std::locale locale(std::locale::classic(), new WorldNumberWriter());
    return locale;
}

const std::locale& readerLocale()
{
    static const std::locale locale(std::locale::classic(), new WorldNumberReader());
    return locale;
}

struct NumericCLocale {
    locale_t handle = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    NumericCLocale() = default;
    NumericCLocale(const NumericCLocale&) = delete;
    NumericCLocale& operator=(const NumericCLocale&) = delete;
    ~NumericCLocale()
    {
        if (handle != static_cast<locale_t>(nullptr)) {
            freelocale(handle);
        }
    }
};

// Null when the C library could not make it; floating-point reads then fall back.
locale_t numericCLocale()
{
    static const NumericCLocale locale;
    return locale.handle;
}

const std::num_put<char>& classicPut()
{
    return std::use_facet<std::num_put<char>>(std::locale::classic());
}

const std::num_get<char>& classicGet()
{
    return std::use_facet<std::num_get<char>>(std::locale::classic());
}

// A single character goes through the iterator; longer runs in one call to the
// buffer (std::copy does so for a stream buffer iterator).
OutIter copyOut(OutIter out, const char* first, const char* last)
{
    if (last - first == 1) {
        *out = *first;
        return ++out;
    }
    return std::copy(first, last, out);
}

bool integerFastPath(const std::ios_base& io)
{
    const std::ios_base::fmtflags mask = std::ios_base::dec | std::ios_base::hex | std::ios_base::oct
        | std::ios_base::showbase | std::ios_base::showpos | std::ios_base::uppercase;
    return (io.flags() & mask) == std::ios_base::dec && io.width() == 0;
}

template <class T>
OutIter putInteger(OutIter out, std::ios_base& io, char fill, T value)
{
    if (integerFastPath(io)) {
        char text[32];
        const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
        if (result.ec == std::errc{}) {
            return copyOut(out, text, result.ptr);
        }
    }
    return classicPut().put(out, io, fill, value);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* skipDigits(const char* p, const char* last)
{
    while (p != last && isDigit(*p)) {
        ++p;
    }
    return p;
}

// End of an optional sign and a run of digits.
const char* scanInteger(const char* first, const char* last)
{
    const char* p = first;
    if (p != last && (*p == '-' || *p == '+')) {
        ++p;
    }
    return skipDigits(p, last);
}

// End of: sign, digits, '.' and digits, 'e' or 'E' with sign and digits; any part empty.
const char* scanFloat(const char* first, const char* last)
{
    const char* p = scanInteger(first, last);
    if (p != last && *p == '.') {
        p = skipDigits(p + 1, last);
    }
    if (p != last && (*p == 'e' || *p == 'E')) {
        p = scanInteger(p + 1, last);
    }
    return p;
}

template <class T>
bool parseSigned(const char* first, const char* last, T& value)
{
    if (first != last && *first == '+') {
        ++first;
    }
    T parsed{};
    const std::from_chars_result result = std::from_chars(first, last, parsed);
    if (result.ec != std::errc{} || result.ptr != last) {
        return false;
    }
    value = parsed;
    return true;
}

// A '-' negates the magnitude modulo 2^width, as the standard unsigned reads do.
template <class T>
bool parseUnsigned(const char* first, const char* last, T& value)
{
    if (first != last && *first == '+') {
        ++first;
    }
    bool negative = false;
    if (first != last && *first == '-') {
        negative = true;
        ++first;
    }
    T magnitude{};
    const std::from_chars_result result = std::from_chars(first, last, magnitude);
    if (result.ec != std::errc{} || result.ptr != last) {
        return false;
    }
    value = negative ? static_cast<T>(T{0} - magnitude) : magnitude;
    return true;
}

float convertFloat(const char* text, char** stop, locale_t locale, float*)
{
    return strtof_l(text, stop, locale);
}

double convertFloat(const char* text, char** stop, locale_t locale, double*)
{
    return strtod_l(text, stop, locale);
}

// Rounds once, directly to T. False for nothing convertible, a range error or a
// non-finite value; those are left to the classic facet.
template <class T>
bool parseFloat(const char* first, const char* last, T& value)
{
    const locale_t locale = numericCLocale();
    if (locale == static_cast<locale_t>(nullptr)) {
        return false;
    }
    if (first != last && *first == '+') {
        ++first;
    }
    const std::size_t length = static_cast<std::size_t>(last - first);
    char stackText[128];
    std::string heapText;
    char* text = stackText;
    if (length < sizeof stackText) {
        std::memcpy(stackText, first, length);
        stackText[length] = '\0';
    } else {
        heapText.assign(first, last);
        text = heapText.data();
    }
    errno = 0;
    char* stop = nullptr;
    const T parsed = convertFloat(text, &stop, locale, static_cast<T*>(nullptr));
    if (stop == text || stop != text + length || errno == ERANGE || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

// The stream's own buffer when it is a WorldTextBuffer, else null.
WorldTextBuffer* ownBuffer(std::ios_base& io)
{
    auto* stream = dynamic_cast<std::basic_ios<char>*>(&io);
    if (stream == nullptr) {
        return nullptr;
    }
    return dynamic_cast<WorldTextBuffer*>(stream->rdbuf());
}

}  // namespace

WorldNumberWriter::iter_type WorldNumberWriter::do_put(iter_type out, std::ios_base& io, char fill,
                                                       bool value) const
{
    if ((io.flags() & std::ios_base::boolalpha) != 0) {
        return classicPut().put(out, io, fill, value);
    }
    return putInteger(out, io, fill, static_cast<long>(value));
}

WorldNumberWriter::iter_type WorldNumberWriter::do_put(iter_type out, std::ios_base& io, char fill,
                                                       long value) const
{
    return putInteger(out, io, fill, value);
}

WorldNumberWriter::iter_type WorldNumberWriter::do_put(iter_type out, std::ios_base& io, char fill,
                                                       long long value) const
{
    return putInteger(out, io, fill, value);
}

WorldNumberWriter::iter_type WorldNumberWriter::do_put(iter_type out, std::ios_base& io, char fill,
                                                       unsigned long value) const
{
    return putInteger(out, io, fill, value);
}

WorldNumberWriter::iter_type WorldNumberWriter::do_put(iter_type out, std::ios_base& io, char fill,
                                                       unsigned long long value) const
{
    return putInteger(out, io, fill, value);
}

WorldNumberWriter::iter_type WorldNumberWriter::do_put(iter_type out, std::ios_base& io, char fill,
                                                       double value) const
{
    const std::ios_base::fmtflags mask = std::ios_base::fixed | std::ios_base::scientific
        | std::ios_base::showpoint | std::ios_base::showpos | std::ios_base::uppercase;
    const auto precision = static_cast<std::make_unsigned_t<std::streamsize>>(io.precision());
    if ((io.flags() & mask) == 0 && io.width() == 0 && std::isfinite(value) && precision < 33) {
        char text[128];
        const std::to_chars_result result = std::to_chars(text, text + sizeof text, value,
                                                          std::chars_format::general,
                                                          static_cast<int>(precision));
        if (result.ec == std::errc{}) {
            return copyOut(out, text, result.ptr);
        }
    }
    return classicPut().put(out, io, fill, value);
}

WorldNumberWriter::iter_type WorldNumberWriter::do_put(iter_type out, std::ios_base& io, char fill,
                                                       long double value) const
{
    return classicPut().put(out, io, fill, value);
}

WorldTextOutput::WorldTextOutput() : std::ostringstream(std::ios_base::out)
{
    imbue(writerLocale());
}

WorldTextBuffer::WorldTextBuffer(const char* text, std::size_t length)
{
    static char emptyText[1] = {'\0'};
    // The get area is never written through: there is no put area and no pbackfail.
    char* first = length == 0 ? emptyText : const_cast<char*>(text);
    setg(first, first, first + length);
}

WorldTextInput::WorldTextInput(const char* text, std::size_t length)
    : std::istream(nullptr), buffer(text, length)
{
    rdbuf(&buffer);
    clear();
    imbue(readerLocale());
}

void WorldNumberReader::consume(WorldTextBuffer& buffer, std::size_t count)
{
    // gbump takes an int: move in the largest steps it accepts.
    while (count > 0) {
        const std::size_t step = std::min<std::size_t>(count, INT_MAX);
        buffer.gbump(static_cast<int>(step));
        count -= step;
    }
}

template <class T>
WorldNumberReader::iter_type WorldNumberReader::readInteger(iter_type in, iter_type end, std::ios_base& io,
                                                            std::ios_base::iostate& err, T& value,
                                                            bool (*parse)(const char*, const char*, T&)) const
{
    WorldTextBuffer* buffer = ownBuffer(io);
    if (buffer == nullptr) {
        return classicGet().get(in, end, io, err, value);
    }
    const char* first = buffer->gptr();
    const char* last = buffer->egptr();
    const char* stop = scanInteger(first, last);
    // The scanned span is consumed whether or not it converts.
    consume(*buffer, static_cast<std::size_t>(stop - first));
    if (!parse(first, stop, value)) {
        err |= std::ios_base::failbit;
    }
    if (stop == last) {
        err |= std::ios_base::eofbit;
    }
    return iter_type(buffer);
}

template <class T>
WorldNumberReader::iter_type WorldNumberReader::readFloat(iter_type in, iter_type end, std::ios_base& io,
                                                          std::ios_base::iostate& err, T& value) const
{
    WorldTextBuffer* buffer = ownBuffer(io);
    if (buffer == nullptr) {
        return classicGet().get(in, end, io, err, value);
    }
    const char* first = buffer->gptr();
    const char* last = buffer->egptr();
    const char* stop = scanFloat(first, last);
    T parsed{};
    if ((stop != last && !isSpace(*stop)) || !parseFloat(first, stop, parsed)) {
        // Nothing consumed yet: the classic facet reads from the same position.
        return classicGet().get(in, end, io, err, value);
    }
    consume(*buffer, static_cast<std::size_t>(stop - first));
    value = parsed;
    if (stop == last) {
        err |= std::ios_base::eofbit;
    }
    return iter_type(buffer);
}

WorldNumberReader::iter_type WorldNumberReader::do_get(iter_type in, iter_type end, std::ios_base& io,
                                                       std::ios_base::iostate& err, bool& value) const
{
    long number = 0;
    std::ios_base::iostate state = std::ios_base::goodbit;
    iter_type next = readInteger<long>(in, end, io, state, number, parseSigned<long>);
    if ((state & std::ios_base::failbit) == 0) {
        value = number != 0;
        if (static_cast<unsigned long>(number) > 1) {
            state |= std::ios_base::failbit;
        }
    }
    err |= state;
    return next;
}

WorldNumberReader::iter_type WorldNumberReader::do_get(iter_type in, iter_type end, std::ios_base& io,
                                                       std::ios_base::iostate& err, long& value) const
{
    return readInteger<long>(in, end, io, err, value, parseSigned<long>);
}

WorldNumberReader::iter_type WorldNumberReader::do_get(iter_type in, iter_type end, std::ios_base& io,
                                                       std::ios_base::iostate& err, long long& value) const
{
    return readInteger<long long>(in, end, io, err, value, parseSigned<long long>);
}

WorldNumberReader::iter_type WorldNumberReader::do_get(iter_type in, iter_type end, std::ios_base& io,
                                                       std::ios_base::iostate& err, unsigned short& value) const
{
    return readInteger<unsigned short>(in, end, io, err, value, parseUnsigned<unsigned short>);
}

WorldNumberReader::iter_type WorldNumberReader::do_get(iter_type in, iter_type end, std::ios_base& io,
                                                       std::ios_base::iostate& err, unsigned int& value) const
{
    return readInteger<unsigned int>(in, end, io, err, value, parseUnsigned<unsigned int>);
}

WorldNumberReader::iter_type WorldNumberReader::do_get(iter_type in, iter_type end, std::ios_base& io,
                                                       std::ios_base::iostate& err, unsigned long& value) const
{
    return readInteger<unsigned long>(in, end, io, err, value, parseUnsigned<unsigned long>);
}

WorldNumberReader::iter_type WorldNumberReader::do_get(iter_type in, iter_type end, std::ios_base& io,
                                                       std::ios_base::iostate& err,
                                                       unsigned long long& value) const
{
    return readInteger<unsigned long long>(in, end, io, err, value, parseUnsigned<unsigned long long>);
}

WorldNumberReader::iter_type WorldNumberReader::do_get(iter_type in, iter_type end, std::ios_base& io,
                                                       std::ios_base::iostate& err, float& value) const
{
    return readFloat(in, end, io, err, value);
}

WorldNumberReader::iter_type WorldNumberReader::do_get(iter_type in, iter_type end, std::ios_base& io,
                                                       std::ios_base::iostate& err, double& value) const
{
    return readFloat(in, end, io, err, value);
}

WorldNumberReader::iter_type WorldNumberReader::do_get(iter_type in, iter_type end, std::ios_base& io,
                                                       std::ios_base::iostate& err, long double& value) const
{
    return classicGet().get(in, end, io, err, value);
}

}  // namespace korvale::detail
