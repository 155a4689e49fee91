/*
 * Checks that numbers in world text are written and read alike whatever the global locale is. The
 * fixture installs a locale for C++ and C before each case and takes it away afterwards, and the
 * suite runs once with the classic locale and once with a German one that uses a decimal comma.
 * Cases go through two helpers: writeText prints a value at 17 digits, and readText extracts one
 * and reports the value, the stream state and the unread text.
 */
#include "save/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <iterator>
#include <limits>
#include <memory>
#include <locale>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using korvale::detail::WorldTextInput;
using korvale::detail::WorldTextOutput;

// Sets both the global C++ locale and the C library's locale for the scope of a test.
class GlobalLocale {
public:
    // The current C locale name is copied into a string because a later setlocale call may
    // overwrite the buffer it points to. If the named locale does not exist, std::locale throws
    // before anything is changed and installed stays false.
    explicit GlobalLocale(const std::string& name)
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        previousC = current != nullptr ? current : "C";
        try {
            std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
            return;
        }
        installed = std::setlocale(LC_ALL, name.c_str()) != nullptr;
    }
    GlobalLocale(const GlobalLocale&) = delete;
    GlobalLocale& operator=(const GlobalLocale&) = delete;
    ~GlobalLocale()
    {
        // The C++ locale goes first: installing a named one also sets the C locale, so the
        // setlocale call after it has the last word.
        std::locale::global(previousCpp);
        std::setlocale(LC_ALL, previousC.c_str());
    }
    bool active() const { return installed; }

private:
    std::locale previousCpp;  // copy of the global locale at construction
    std::string previousC;
    bool installed = false;
};

// 17 significant digits are enough to restore a double exactly. Floats get the same precision,
// which is why 0.1f comes out as 0.10000000149011612 and not as 0.1.
template <class T>
std::string writeText(T value)
{
    WorldTextOutput out;
    out.precision(17);
    out << value;
    return out.str();
}

template <class T>
struct ReadResult {
    T value{};
    bool fail = false;
    bool eof = false;
    std::string rest;  // text left unread
};

// The target starts at initial, so a caller can tell whether a failed read touched it. The state
// is recorded before clear() wipes it, and the rest is taken character by character, which keeps
// blanks and line ends.
template <class T>
ReadResult<T> readText(const std::string& text, T initial)
{
    WorldTextInput in(text.data(), text.size());
    ReadResult<T> result;
    result.value = initial;
    in >> result.value;
    result.fail = in.fail();
    result.eof = in.eof();
    in.clear();
    result.rest.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
}

class NumberText : public testing::TestWithParam<std::string> {
protected:
    // A skip here keeps the test body from running, but TearDown still runs and destroys the
    // scope, so no case passes its locale on to the next.
    void SetUp() override
    {
        scope = std::make_unique<GlobalLocale>(GetParam());
        if (!scope->active()) {
            GTEST_SKIP() << "locale " << GetParam() << " is not installed on this machine";
        }
    }
    void TearDown() override { scope.reset(); }

    std::unique_ptr<GlobalLocale> scope;
};

// Without this, the other cases under a comma locale would prove nothing.
TEST_P(NumberText, GlobalLocaleIsInEffect)
{
    // A new ostringstream takes the global C++ locale and snprintf the C one, so the two halves of
    // GlobalLocale are checked separately.
    std::ostringstream plain;
    plain << 0.5;
    char printed[16];
    std::snprintf(printed, sizeof printed, "%g", 0.5);
    const std::string expected = GetParam() == "C" ? "0.5" : "0,5";
    EXPECT_EQ(plain.str(), expected);
    EXPECT_EQ(std::string(printed), expected);
}

// Under the German locale a plain stream would write a decimal comma and could group digits,
// turning 1234567 into 1.234.567. The expected texts have neither, and negative zero keeps its
// sign.
TEST_P(NumberText, WritesTheSameTextUnderAnyLocale)
{
    EXPECT_EQ(writeText(0.1f), "0.10000000149011612");
    EXPECT_EQ(writeText(1.6f), "1.6000000238418579");
    EXPECT_EQ(writeText(100.0f), "100");
    EXPECT_EQ(writeText(1e20), "1e+20");
    EXPECT_EQ(writeText(1.5e-7), "1.4999999999999999e-07");
    EXPECT_EQ(writeText(0.0), "0");
    EXPECT_EQ(writeText(-0.0), "-0");
    EXPECT_EQ(writeText(-5), "-5");
    EXPECT_EQ(writeText(1234567), "1234567");
    EXPECT_EQ(writeText(1234567.25), "1234567.25");
    EXPECT_EQ(writeText(true), "1");
    EXPECT_EQ(writeText(false), "0");
    EXPECT_EQ(writeText(std::numeric_limits<long long>::min()), "-9223372036854775808");
    EXPECT_EQ(writeText(std::numeric_limits<unsigned long long>::max()), "18446744073709551615");
    EXPECT_EQ(writeText(uint32_t{4000000000u}), "4000000000");

    // A new stream writes at precision 6, like any other stream.
    WorldTextOutput fresh;
    fresh << 3.14159265 << ' ' << 2.5f << ' ' << 1e-5;
    EXPECT_EQ(fresh.str(), "3.14159 2.5 1e-05");
}

// The width of 5 applies to 42 alone, so three blanks of padding follow the written one. Infinity
// ignores the fixed precision and can be written, although reading it back is refused.
TEST_P(NumberText, FormatFlagsAndWidthStillWork)
{
    WorldTextOutput out;
    out << std::hex << 255 << std::dec << ' ' << std::setw(5) << 42 << ' ' << std::boolalpha << true
        << std::noboolalpha << ' ' << std::fixed << std::setprecision(2) << 2.5 << ' '
        << std::numeric_limits<double>::infinity();
    EXPECT_EQ(out.str(), "ff    42 true 2.50 inf");
}

TEST_P(NumberText, RoundTripsEveryFiniteValueExactly)
{
    const double doubles[] = {
        0.0, -0.0, 0.1, -1.6, 1e20, 1.5e-7, 1.0 / 3.0, 123456789.123, std::nextafter(1.0, 2.0),
        std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(), 1.2345e-310,
        std::nextafter(std::numeric_limits<double>::min(), 0.0),
    };
    const float floats[] = {
        0.0f, -0.0f, 0.1f, 1.6f, -100.0f, 1.0f / 3.0f, 16777217.0f, std::nextafter(1.0f, 2.0f),
        std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
        std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(), 3.0e-40f,
        std::nextafter(std::numeric_limits<float>::min(), 0.0f),
    };
    // Bits are compared because -0.0 == 0.0 would hide a lost sign. The line end must still be
    // unread afterwards, as the number may not consume what follows it.
    const auto checkDouble = [](double value) {
        const std::string text = writeText(value);
        const ReadResult<double> back = readText(text + "\n", 42.0);
        EXPECT_FALSE(back.fail) << text;
        EXPECT_EQ(std::bit_cast<uint64_t>(back.value), std::bit_cast<uint64_t>(value)) << text;
        EXPECT_EQ(back.rest, "\n") << text;
    };
    const auto checkFloat = [](float value) {
        const std::string text = writeText(value);
        const ReadResult<float> back = readText(text + " ", 42.0f);
        EXPECT_FALSE(back.fail) << text;
        EXPECT_EQ(std::bit_cast<uint32_t>(back.value), std::bit_cast<uint32_t>(value)) << text;
        EXPECT_EQ(back.rest, " ") << text;
    };
    for (double value : doubles) {
        checkDouble(value);
    }
    for (float value : floats) {
        checkFloat(value);
    }

    // Arbitrary bit patterns reach exponents and mantissas no table lists.
    std::mt19937_64 bits(20240613);
    int checked = 0;
    while (checked < 4000) {
        const auto pattern = bits();
        const double value = std::bit_cast<double>(pattern);
        // Takes bits 17 to 48 of the pattern; the cast drops the higher ones.
        const float single = std::bit_cast<float>(static_cast<uint32_t>(pattern >> 17));
        if (std::isfinite(value)) {
            checkDouble(value);
        }
        if (std::isfinite(single)) {
            checkFloat(single);
        }
        ++checked;
    }
}

// The target starts at -3, which no successful case expects, so -3 afterwards means it was left
// alone; the standard num_get would store zero or the nearest limit. Reading stops at the first
// character that does not fit: 0x1F gives 0 and leaves x1F, and +-5 fails with the plus sign
// consumed.
TEST_P(NumberText, ReadsIntegersDecimallyInPlace)
{
    struct Case {
        const char* text;
        long expected;
        bool fail;
        bool eof;
        const char* rest;
    };
    const Case cases[] = {
        {"007", 7, false, true, ""},
        {"+5 ", 5, false, false, " "},
        {"-0", 0, false, true, ""},
        {"12abc", 12, false, false, "abc"},
        {"0x1F", 0, false, false, "x1F"},
        {"1,234", 1, false, false, ",234"},
        {"99999999999999999999 7", -3, true, false, " 7"},  // consumed, target unchanged
        {"abc", -3, true, false, "abc"},
        {"-", -3, true, true, ""},
        {"+-5", -3, true, false, "-5"},
        {"   ", -3, true, true, ""},
        {"", -3, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ReadResult<long> result = readText(c.text, -3L);
        EXPECT_EQ(result.value, c.expected);
        EXPECT_EQ(result.fail, c.fail);
        EXPECT_EQ(result.eof, c.eof);
        EXPECT_EQ(result.rest, c.rest);
    }

    EXPECT_EQ(readText("4000000000", 0LL).value, 4000000000LL);
    EXPECT_TRUE(readText("2147483648", 0).fail);  // int range is the stream's own check
    EXPECT_EQ(readText("-2147483648", 0).value, std::numeric_limits<int>::min());

    // A minus sign is accepted for unsigned types and wraps: -1 becomes 2^32 - 1. 4294967296 is
    // 2^32 itself, which does not fit, so the read fails and the 9 stays.
    const ReadResult<unsigned int> minusOne = readText("-1", 0u);
    EXPECT_FALSE(minusOne.fail);
    EXPECT_EQ(minusOne.value, 4294967295u);
    const ReadResult<unsigned int> tooBig = readText("4294967296", 9u);
    EXPECT_TRUE(tooBig.fail);
    EXPECT_EQ(tooBig.value, 9u);
    EXPECT_EQ(readText("-1", uint64_t{0}).value, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(readText("65535", static_cast<unsigned short>(0)).value, 65535);
    EXPECT_TRUE(readText("65536", static_cast<unsigned short>(0)).fail);
}

// Unlike the integer reads, a failed one can change the target here: 2 and -1 set the fail bit and
// still store true over the initial false. The word true is refused because boolalpha is off.
TEST_P(NumberText, ReadsBooleansAsZeroOrOne)
{
    struct Case {
        const char* text;
        bool expected;
        bool fail;
    };
    const Case cases[] = {
        {"0", false, false},
        {"1", true, false},
        {"2", true, true},
        {"-1", true, true},
        {"true", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ReadResult<bool> result = readText(c.text, false);
        EXPECT_EQ(result.value, c.expected);
        EXPECT_EQ(result.fail, c.fail);
    }
}

TEST_P(NumberText, ReadsFloatsWhateverFollows)
{
    struct Case {
        const char* text;
        double expected;
        bool eof;
        const char* rest;
    };
    const Case cases[] = {
        {"1.5", 1.5, true, ""},
        {"1.5 x", 1.5, false, " x"},
        {"1.5\n", 1.5, false, "\n"},
        {"+2.25e1\t", 22.5, false, "\t"},
        {"-.5 ", -0.5, false, " "},
        {"5. ", 5.0, false, " "},
        {"1.5x", 1.5, false, "x"},    // glued text goes to the classic reader
        {"1,5", 1.0, false, ",5"},    // never a decimal comma
        {"2.5e-3,", 0.0025, false, ","},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ReadResult<double> asDouble = readText(c.text, 0.0);
        EXPECT_FALSE(asDouble.fail);
        EXPECT_EQ(asDouble.value, c.expected);
        EXPECT_EQ(asDouble.eof, c.eof);
        EXPECT_EQ(asDouble.rest, c.rest);
        // The same text is read again as a float, since the two types may round and stop
        // differently.
        const ReadResult<float> asFloat = readText(c.text, 0.0f);
        EXPECT_FALSE(asFloat.fail);
        EXPECT_EQ(asFloat.value, static_cast<float>(c.expected));
        EXPECT_EQ(asFloat.rest, c.rest);
    }

    // Rounded once, straight to float: not through double first.
    EXPECT_EQ(readText("0.10000000149011612", 0.0f).value, 0.1f);
    // The text lies just above the midpoint between 1 and the next float, so it must round up. As
    // a double the last digits would be lost, leaving an exact tie that rounds to the even
    // neighbour, 1.0.
    EXPECT_EQ(readText("1.00000005960464477539062500001", 0.0f).value, std::nextafter(1.0f, 2.0f));
    // A token of 203 characters must still be read whole. Its last digit is far below what a
    // double can hold, so the value is exactly 1.
    const std::string longToken = "1." + std::string(200, '0') + "1 ";
    EXPECT_EQ(readText(longToken, 0.0).value, 1.0);
}

// 1e999 is beyond double, whose limit is about 1.8e308. 1e39 and 3.5e38 pass the float limit of
// about 3.4e38, and 1e39 still reads as a double. The entries e5 and . have no digits before any
// exponent.
TEST_P(NumberText, RefusesNonFiniteAndOutOfRangeNumbers)
{
    const char* texts[] = {"nan", "NaN", "inf", "-inf", "infinity", "1e999", "-1e999", "e5", ".", ""};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(readText(text, 0.0).fail);
        EXPECT_TRUE(readText(text, 0.0f).fail);
    }
    EXPECT_TRUE(readText("1e39", 0.0f).fail);
    EXPECT_TRUE(readText("3.5e38 ", 0.0f).fail);
    EXPECT_FALSE(readText("1e39", 0.0).fail);
}

TEST_P(NumberText, ReadsALineOfWordsAndNumbers)
{
    const std::string text = "fuel_lines 3 1 2\n14 -0.5 1e-07 0.10000000149011612\nEND";
    WorldTextInput in(text.data(), text.size());
    std::string keyword;
    int revision = 0;
    int lines = 0;
    int hoses = 0;
    int part = 0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    float offsetZ = 0.0f;
    std::string end;
    in >> keyword >> revision >> lines >> hoses >> part >> offsetX >> offsetY >> offsetZ >> end;
    // One check covers the whole chain, because after a failed extraction the later ones do
    // nothing.
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(keyword, "fuel_lines");
    EXPECT_EQ(revision, 3);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(hoses, 2);
    EXPECT_EQ(part, 14);
    EXPECT_EQ(offsetX, -0.5);
    EXPECT_EQ(offsetY, 1e-07);
    EXPECT_EQ(offsetZ, 0.1f);
    EXPECT_EQ(end, "END");
    // END runs up to the end of the text, so the stream is at its end without having failed; the
    // next extraction is the one that fails.
    EXPECT_TRUE(in.eof());
    in >> part;
    EXPECT_TRUE(in.fail());
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberText, testing::Values("C", "de_DE.UTF-8"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // Test names may hold just letters, digits and underscores, so
                             // de_DE.UTF-8 cannot serve as one. A third locale would need its own
                             // name here, as names must be unique.
                             return info.param == "C" ? std::string("ClassicLocale")
                                                      : std::string("CommaLocale");
                         });

}  // namespace
