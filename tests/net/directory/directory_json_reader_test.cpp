/*
 * Checks the directory's JSON parser from both sides: what parseJsonDocument accepts and decodes,
 * and what it refuses by throwing JsonError. Text comes back as a tree of JsonValue nodes, whose
 * kind, text, elements and members are inspected directly or through the typed member accessors.
 * parseFailure reduces a refusal to its message, so tables of bad input can be compared with one
 * fixed text. Numbers stay as literal text in the tree, so a literal such as 1.2.3 parses and
 * fails only when memberNumber reads it.
 */
#include "net/directory/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace korvale::net {
namespace {

// Parser and accessors both throw with exactly this text, so a changed message breaks the
// comparisons here.
const char* const invalidResponse = "Invalid server directory response.";

// Runs the parser and returns the failure text, or "" when it parsed.
std::string parseFailure(const std::string& text)
{
    // Only JsonError is caught; another exception type escapes and fails the calling test.
    try {
        parseJsonDocument(text);
        return "";
    } catch (const JsonError& failure) {
        return failure.what();
    }
}

// Puts count brackets on each side of inner: count 2 with 1 gives [[1]], and an empty inner leaves
// the innermost array empty.
std::string nestedArrays(int count, const std::string& inner)
{
    return std::string(count, '[') + inner + std::string(count, ']');
}

TEST(JsonReader, ReadsNestedValuesWithDecodedStrings)
{
    // The hex escapes are raw bytes in the document, while the doubled backslashes reach the
    // parser as JSON escapes to decode. The byte 0xFF never occurs in valid UTF-8.
    const JsonValue value = parseJsonDocument(
        " {\"list\":[1, 2.50, \"x\"],\t\"obj\":{\"n\":null,\"t\":true,\"f\":false},"
        "\"esc\":\"\\\"\\\\\\/\\n\\r\\t\\u0041\\u007e\",\"raw\":\"\xC3\xA9\xFF\"}\r\n");
    ASSERT_EQ(value.kind, JsonValue::kindObject);
    ASSERT_EQ(value.members.size(), 4u);

    const JsonValue& list = value.member("list");
    ASSERT_EQ(list.kind, JsonValue::kindArray);
    // Stops the test on a wrong count, because indexing past the end of elements below would be
    // undefined.
    ASSERT_EQ(list.elements.size(), 3u);
    EXPECT_EQ(list.elements[0].kind, JsonValue::kindNumber);
    EXPECT_EQ(list.elements[1].text, "2.50");  // the literal as written
    EXPECT_EQ(list.elements[2].kind, JsonValue::kindString);
    EXPECT_EQ(list.elements[2].text, "x");

    const JsonValue& obj = value.member("obj");
    EXPECT_EQ(obj.member("n").kind, JsonValue::kindNull);
    EXPECT_EQ(obj.member("t").kind, JsonValue::kindBoolean);
    EXPECT_TRUE(obj.memberBool("t"));
    EXPECT_FALSE(obj.memberBool("f"));

    EXPECT_EQ(value.member("esc").text, "\"\\/\n\r\tA~");
    // Bytes above 0x7F pass through the parser untouched, valid UTF-8 or not.
    EXPECT_EQ(value.member("raw").text, "\xC3\xA9\xFF");
}

TEST(JsonReader, RefusesMalformedDocuments)
{
    // text is a std::string because one row holds a NUL byte, at which a plain C string would end.
    struct Case {
        const char* name;
        std::string text;
    };
    // The accepted grammar is narrower than standard JSON: negative numbers, exponents, the \b and
    // \f escapes, and unicode escapes above 0x7F are refused although the standard allows them.
    // The no-break space row splits its literal because the hex escape would otherwise swallow the
    // digit 1 that follows, and the NUL row passes length 4 to keep the final byte.
    const Case cases[] = {
        {"empty", ""},
        {"blanks only", "  \n"},
        {"truncated object", "{\"a\":1"},
        {"truncated after key", "{\"a\""},
        {"truncated after colon", "{\"a\":"},
        {"truncated array", "[1,2"},
        {"truncated string", "\"abc"},
        {"truncated escape", "\"ab\\"},
        {"truncated unicode escape", "\"\\u00"},
        {"truncated literal", "tru"},
        {"trailing comma in array", "[1,]"},
        {"trailing comma in object", "{\"a\":1,}"},
        {"unquoted key", "{a:1}"},
        {"missing colon", "{\"a\" 1}"},
        {"missing separator", "[1 2]"},
        {"two documents", "{} {}"},
        {"negative number", "-5"},
        {"leading point", ".5"},
        {"exponent", "[1e3]"},
        {"exponent at end", "1e3"},
        {"literal followed by letter", "[truex]"},
        {"capitalised literal", "True"},
        {"escape b", "\"\\b\""},
        {"escape f", "\"\\f\""},
        {"unknown escape", "\"\\x41\""},
        {"unicode escape above 0x7F", "\"\\u00e9\""},
        {"unicode escape not hex", "\"\\u00g1\""},
        {"control byte in string", std::string("\"a\x01") + "\""},
        {"raw newline in string", "\"a\nb\""},
        {"duplicate key with equal values", "{\"a\":1,\"a\":1}"},
        {"form feed as whitespace", "\f[1]"},
        {"no-break space as whitespace", "[\xC2\xA0" "1]"},
        {"NUL after document", std::string("[1]\0", 4)},
        {"single quotes", "['a']"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseFailure(c.text), invalidResponse);
    }
}

TEST(JsonReader, EnforcesSizeAndCountLimits)
{
    // Whitespace padding keeps the document valid so only its size decides.
    std::string exact = "[1]";
    // Grows the 3-byte document to exactly the limit, which is still accepted; one more space is
    // refused.
    exact.resize(jsonMaxDocumentBytes, ' ');
    EXPECT_EQ(parseFailure(exact), "");
    EXPECT_EQ(parseFailure(exact + " "), invalidResponse);

    // Keys are distinct because a repeated key would be refused for its own reason. Two members
    // give {"k0":0,"k1":1}.
    const auto object = [](int members) {
        std::string text = "{";
        for (int i = 0; i < members; ++i) {
            text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
        }
        return text + "}";
    };
    EXPECT_EQ(parseJsonDocument(object(40)).members.size(), 40u);
    EXPECT_EQ(parseFailure(object(41)), invalidResponse);

    const auto array = [](int elements) {
        std::string text = "[";
        for (int i = 0; i < elements; ++i) {
            text += i ? ",0" : "0";
        }
        return text + "]";
    };
    // The limit is inclusive: 512 elements parse and 513 do not.
    EXPECT_EQ(parseJsonDocument(array(512)).elements.size(), 512u);
    EXPECT_EQ(parseFailure(array(513)), invalidResponse);

    // The string limit counts decoded bytes, so escapes count once.
    EXPECT_EQ(parseJsonDocument("\"" + std::string(4096, 'a') + "\"").text.size(), 4096u);
    EXPECT_EQ(parseFailure("\"" + std::string(4097, 'a') + "\""), invalidResponse);
    // Left without its closing quote so that one more escape can be added below. The 4096 escapes
    // take 8192 characters in the document but decode to 4096 newlines, exactly the limit.
    std::string escaped = "\"";
    for (int i = 0; i < 4096; ++i) {
        escaped += "\\n";
    }
    EXPECT_EQ(parseJsonDocument(escaped + "\"").text, std::string(4096, '\n'));
    EXPECT_EQ(parseFailure(escaped + "\\n\""), invalidResponse);
}

TEST(JsonReader, LimitsNestingDepth)
{
    // A value inside a container counts as a level of its own. Seven arrays around 1 make eight
    // levels and are refused; seven with nothing inside, or six around 1, make seven and pass.
    EXPECT_EQ(parseFailure(nestedArrays(7, "1")), invalidResponse);
    EXPECT_EQ(parseFailure(nestedArrays(7, "")), "");
    EXPECT_EQ(parseFailure(nestedArrays(6, "1")), "");
    // Objects follow the same count: the outer one and those under a to f make seven, and the
    // number under g in the next check would be the eighth level.
    EXPECT_EQ(parseFailure("{\"a\":{\"b\":{\"c\":{\"d\":{\"e\":{\"f\":{}}}}}}}"), "");
    EXPECT_EQ(parseFailure("{\"a\":{\"b\":{\"c\":{\"d\":{\"e\":{\"f\":{\"g\":1}}}}}}}"), invalidResponse);
    // A hostile depth is refused at the limit instead of exhausting the stack.
    EXPECT_EQ(parseFailure(std::string(500000, '[')), invalidResponse);
}

TEST(JsonReader, TypedAccessorsCheckKindAndRange)
{
    // The parser lets these number literals through unjudged: leading zeros, a trailing point, two
    // points, and a 1 followed by 400 zeros, which is beyond the range of double.
    const JsonValue value = parseJsonDocument(
        "{\"zeros\":007,\"whole\":3.0,\"half\":2.5,\"dots\":1.2.3,\"point\":1.,\"huge\":1" +
        std::string(400, '0') +
        ",\"text\":\"abc\",\"empty\":\"\",\"del\":\"a\\u007f\",\"high\":\"\xC3\xA9\",\"tab\":\"a\\tb\","
        "\"yes\":true,\"nothing\":null,\"list\":[]}");

    // The arguments after the name say whether a whole number is required, then the lowest and
    // highest accepted value. 3.0 counts as whole because its value has no fraction.
    EXPECT_EQ(value.memberNumber("zeros", true, 0, 10), 7.0);
    EXPECT_EQ(value.memberNumber("whole", true, 0, 10), 3.0);
    EXPECT_EQ(value.memberNumber("half", false, 0, 10), 2.5);
    EXPECT_EQ(value.memberNumber("point", true, 1, 1), 1.0);
    EXPECT_EQ(value.memberNumber("zeros", true, 7, 7), 7.0);  // bounds are inclusive
    // The length limit is inclusive, so three characters fit a limit of 3 and the empty text fits
    // 0.
    EXPECT_EQ(value.memberText("text", 3), "abc");
    EXPECT_EQ(value.memberText("empty", 0), "");
    EXPECT_TRUE(value.memberBool("yes"));
    EXPECT_TRUE(value.hasMember("list"));
    EXPECT_FALSE(value.hasMember("missing"));
    // hasMember on an array answers false, whereas member on an array throws, as a row below
    // shows.
    EXPECT_FALSE(value.member("list").hasMember("text"));

    // A plain function pointer is enough because the lambdas capture nothing and receive the
    // parsed document as an argument.
    struct Case {
        const char* name;
        void (*access)(const JsonValue&);
    };
    const Case cases[] = {
        {"fraction where integer wanted", [](const JsonValue& v) { v.memberNumber("half", true, 0, 10); }},
        {"two decimal points", [](const JsonValue& v) { v.memberNumber("dots", false, 0, 10); }},
        {"not finite", [](const JsonValue& v) { v.memberNumber("huge", false, 0, 1e308); }},
        {"below minimum", [](const JsonValue& v) { v.memberNumber("zeros", true, 8, 10); }},
        {"above maximum", [](const JsonValue& v) { v.memberNumber("zeros", true, 0, 6); }},
        {"string as number", [](const JsonValue& v) { v.memberNumber("text", false, 0, 10); }},
        {"missing number", [](const JsonValue& v) { v.memberNumber("missing", false, 0, 10); }},
        {"text too long", [](const JsonValue& v) { v.memberText("text", 2); }},
        {"text with DEL", [](const JsonValue& v) { v.memberText("del", 10); }},
        {"text above ASCII", [](const JsonValue& v) { v.memberText("high", 10); }},
        {"text with tab", [](const JsonValue& v) { v.memberText("tab", 10); }},
        {"number as text", [](const JsonValue& v) { v.memberText("zeros", 10); }},
        {"null as boolean", [](const JsonValue& v) { v.memberBool("nothing"); }},
        {"text as boolean", [](const JsonValue& v) { v.memberBool("text"); }},
        {"member of an array", [](const JsonValue& v) { v.member("list").member("text"); }},
        {"missing member", [](const JsonValue& v) { v.member("missing"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.access(value);
            // Reached only when the accessor returned instead of throwing.
            ADD_FAILURE() << "accepted";
        } catch (const JsonError& failure) {
            EXPECT_STREQ(failure.what(), invalidResponse);
        }
    }
}

}  // namespace
}  // namespace korvale::net
