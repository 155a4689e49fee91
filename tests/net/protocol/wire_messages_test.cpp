/*
 * Pins down the text form of the wire messages and what their readers refuse. Written texts are
 * compared with exact strings, which fixes field order, number format and quoting; values are
 * written, read back and compared; and broken payloads must leave their targets as they were.
 * sampleCommand and sampleMetrics supply values to all three kinds of check, so changing either
 * also affects the expected strings and the malformed cases that cut or replace pieces of the
 * written text.
 */
#include "net/protocol/wire_messages.h"

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvale::net {
namespace {

ClientCommand sampleCommand(std::int32_t type)
{
    ClientCommand c;
    c.type = type;
    c.worldId = 0x4000000000000123ull;
    c.a0 = 7;
    c.a1 = -1;
    c.a2 = 6;
    c.a3 = 12;
    c.a4 = 2147483647;
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so negating it would
    // involve a wider type.
    c.a5 = -2147483647 - 1;
    c.a6 = 3;
    c.a7 = 4;
    c.a8 = 5;
    c.float0 = 0.1f;
    c.float1 = -2.5e-7f;
    c.flag = true;
    c.pointA = {1.0 / 3.0, -0.0, 123456.789};
    c.pointB = {9999999.0, 1e-300, -5.5};
    c.placement.position = {-1.25, 2.0, 1e6};
    c.placement.yaw = 3.1415927f;
    c.placement.pitch = -0.5f;
    c.placement.roll = 1e-40f;  // a subnormal float
    c.placement.onJeep = true;
    c.placement.assemblyId = 42;
    c.placement.onRotatingFace = false;
    return c;
}

// No two fields share a value. A swap made alike in writer and reader would survive a round trip,
// but shows up in the exact text. The numbers do not follow the wire order, where 13 to 18 come
// last. nearby_drops is the largest 64-bit value, which a double cannot hold exactly.
ServerMetrics sampleMetrics()
{
    ServerMetrics m;
    m.tick_mean_ms = 1.0f;
    m.tick_p95_ms = 2.0f;
    m.tick_peak_ms = 3.0f;
    m.tps = 4.0f;
    m.vehicles_ms = 5.0f;
    m.world_ms = 6.0f;
    m.players_ms = 7.0f;
    m.discovery_ms = 8.0f;
    m.ai_ms = 9.0f;
    m.snapshot_ms = 10.0f;
    m.wall_interval_ms = 11.0f;
    m.player_movement_ms = 13.0f;
    m.player_combat_ms = 14.0f;
    m.player_survival_ms = 15.0f;
    m.player_state_ms = 16.0f;
    m.seated_players = 17;
    m.on_foot_players = 18;
    m.clamped_seconds = 19.5;
    m.active_assemblies = 20;
    m.dormant_assemblies = 21;
    m.parts = 22;
    m.drops = 23;
    m.nearby_drops = 18446744073709551615ull;
    return m;
}

TEST(WireMessages, TextsMatchTheProtocolByteForByte)
{
    Hello hello;
    hello.name = "Ann \"the\" \\ox";
    // Empty strings are written as "" and not left out, so the number of fields stays fixed.
    EXPECT_EQ(writeHello(hello), "40 \"0.7.43\" \"Ann \\\"the\\\" \\\\ox\" \"\" \"\"");

    EXPECT_EQ(writeWelcome({3, std::string(64, 'a')}), "3 \"" + std::string(64, 'a') + "\"");
    EXPECT_EQ(writeChatLine({12, 2, "Bo", "hi \"x\""}), "12 2 \"Bo\" \"hi \\\"x\\\"\"");
    // A ping gets 16 significant digits, while doubles in a command get 17, as in
    // 0.33333333333333331 below. Seventeen restore any double exactly and sixteen do not, hence
    // the tolerance in the ping round trip.
    EXPECT_EQ(writePing(1.0 / 3.0), "0.3333333333333333");

    InputSample input;
    input.input = {0.5f, 0.1f, -1.0f, true, false, true};
    input.yaw = 0.25f;
    input.pitch = -0.0f;
    input.posture = 6;
    // Floats are written with the digits of a double, so 0.1f shows its stored value. Whole
    // numbers have no fraction, booleans become 1 or 0, and negative zero keeps its sign.
    EXPECT_EQ(writeInputSample(input), "0.5 0.10000000149011612 -1 1 0 1 0.25 -0 6");

    ClientCommand rename;
    rename.type = renameStorageCommand;
    // A default command is not all zeros: a3 and placement.onRotatingFace start as 1. For this
    // type the quoted text follows the numbers even when it is empty.
    EXPECT_EQ(writeCommand(rename), "73 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 \"\"");
    ClientCommand other = sampleCommand(5);
    other.text = "not sent";
    // The text set above does not appear, since type 5 does not carry it.
    EXPECT_EQ(writeCommand(other),
              "5 4611686018427388195 7 -1 6 12 2147483647 -2147483648 3 4 5 0.10000000149011612 "
              "-2.4999999936881068e-07 1 0.33333333333333331 -0 123456.789 9999999 1e-300 -5.5 "
              "-1.25 2 1000000 3.1415927410125732 -0.5 9.9999461011147596e-41 1 42 0");

    // Version, ten tick fields, the wall interval, clamped seconds, five counts,
    // four per-player phases, then seated and on-foot players.
    EXPECT_EQ(writeMetrics(sampleMetrics()),
              "2 1 2 3 4 5 6 7 8 9 10 11 19.5 20 21 22 23 18446744073709551615 13 14 15 16 17 18");
}

TEST(WireMessages, NumbersIgnoreTheProcessLocale)
{
    // std::locale::global returns the former locale, which is kept so that it can be restored on
    // both ways out.
    const std::locale saved = std::locale::global(std::locale::classic());
    bool switched = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        try {
            // Building a locale the system lacks throws before the global one is changed, so the
            // loop can simply try the next name. The C locale is set as well because the C number
            // functions follow it.
            std::locale::global(std::locale(name));
            std::setlocale(LC_ALL, name);
            switched = true;
            break;
        } catch (const std::runtime_error&) {
        }
    }
    if (!switched) {
        std::locale::global(saved);
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    InputSample sample;
    sample.input.forward = 0.5f;
    // Large enough for digit grouping, while 0.5 needs a decimal point: a formatter that follows
    // the locale could write 1.234.567 and 0,5.
    sample.yaw = 1234567.0f;
    const std::string text = writeInputSample(sample);
    InputSample back;
    const bool read = readInputSample(text, back);
    // Restored before the expectations, so that neither their messages nor later tests run under
    // the named locale.
    std::locale::global(saved);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(text, "0.5 0 0 0 0 0 1234567 0 0");
    EXPECT_TRUE(read);
    EXPECT_TRUE(back == sample);
}

// The reader starts from a value-initialized T. A field that operator== covers but the wire omits
// must therefore keep its default in values, or the comparison fails.
template <typename T>
void expectRoundTrip(const std::vector<T>& values, std::string (*write)(const T&), bool (*read)(std::string_view, T&))
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        T back{};
        ASSERT_TRUE(read(write(values[i]), back)) << write(values[i]);
        EXPECT_TRUE(back == values[i]) << write(values[i]);
    }
}

TEST(WireMessages, EveryMessageReadsBackAsWritten)
{
    // readHello accepts protocol 39 and -5 as well, so comparing the number with the supported one
    // is not its task. Quotation marks, backslashes and leading blanks have to survive the
    // quoting.
    expectRoundTrip<Hello>({Hello{},
                            Hello{40, "0.7.43", "Ann", "pass word", std::string(64, 'f')},
                            Hello{39, "0.7.42", "\"\\\"", std::string(128, '~'), "x"},
                            Hello{-5, "", " lead", "\\", ""}},
                           writeHello, readHello);
    expectRoundTrip<Welcome>({Welcome{1, std::string(64, '0')}, Welcome{2147483647, "x y"}, Welcome{-3, ""}},
                             writeWelcome, readWelcome);
    // Each of the 240 quotation marks gains a backslash, so 480 characters stand between the
    // enclosing quotes. A length limit meant for the text must not be applied to its escaped form.
    expectRoundTrip<ChatLine>({ChatLine{1, 1, "A", "hi"},
                               ChatLine{18446744073709551615ull, 2147483647, std::string(24, 'n'),
                                        std::string(240, '"')},
                               ChatLine{0, -1, "", ""}},
                              writeChatLine, readChatLine);

    InputSample moving;
    moving.input = {1.0f, -1.0f, 0.333333343f, true, true, false};
    moving.yaw = -6.2831855f;
    moving.pitch = 1.45f;
    moving.posture = 3;
    // Covers the ends of the float range: the largest values must not overflow on the way back,
    // and the smallest subnormal must not be refused or turned into 0.
    InputSample extreme;
    extreme.input.forward = std::numeric_limits<float>::max();
    extreme.input.right = std::numeric_limits<float>::denorm_min();
    extreme.input.steer = std::numeric_limits<float>::lowest();
    extreme.posture = -2147483647 - 1;
    expectRoundTrip<InputSample>({InputSample{}, moving, extreme}, writeInputSample, readInputSample);

    ClientCommand renamed = sampleCommand(renameStorageCommand);
    renamed.text = "Tool \"chest\" \\ 2";
    ClientCommand emptyName = sampleCommand(renameStorageCommand);
    expectRoundTrip<ClientCommand>({ClientCommand{}, sampleCommand(0), sampleCommand(58), renamed, emptyName},
                                   writeCommand, readCommand);

    ServerMetrics zero;
    expectRoundTrip<ServerMetrics>({zero, sampleMetrics()}, writeMetrics, readMetrics);

    for (const double clock : {0.0, 1.0 / 3.0, 12345.678901234567, 1e-9}) {
        // Differs from the clocks above, so a reader that reports success without storing a value
        // is noticed.
        double back = -1.0;
        ASSERT_TRUE(readPing(writePing(clock), back));
        // The tolerance is relative; for 0.0 it is zero, so that clock has to come back exactly.
        EXPECT_NEAR(back, clock, std::abs(clock) * 1e-15);
    }
}

TEST(WireMessages, CommandFieldsOffTheWireKeepTheReadersValues)
{
    ClientCommand sent = sampleCommand(2);
    ClientCommand received;
    // This field and the two set next are not in the text of a type 2 command, so the receiver's
    // own values have to remain.
    received.placement.kind = 17;
    received.placement.condition = 55.0f;
    received.text = "kept";
    ASSERT_TRUE(readCommand(writeCommand(sent), received));
    EXPECT_EQ(received.placement.kind, 17);
    EXPECT_EQ(received.placement.condition, 55.0f);
    EXPECT_EQ(received.text, "kept");
    EXPECT_EQ(received.placement.position, sent.placement.position);
    EXPECT_EQ(received.placement.onJeep, true);
    // Defaults are false for onJeep and true for this flag; the sample sets the opposite of both,
    // which proves that they were read.
    EXPECT_EQ(received.placement.onRotatingFace, false);
}

TEST(WireMessages, MalformedPayloadsAreRefusedAndChangeNothing)
{
    const std::string token(64, 'a');
    const std::string command = writeCommand(sampleCommand(4));
    const std::string metrics = writeMetrics(sampleMetrics());
    struct Case {
        const char* name;
        std::function<bool()> read;
    };
    // Cases of one message share one target, and the marker values are checked after the loop. A
    // failure there tells that some case wrote to the target, but not which one.
    Hello hello;
    hello.name = "unchanged";
    Welcome welcome{9, "unchanged"};
    ChatLine chat{9, 9, "unchanged", "unchanged"};
    InputSample input;
    input.posture = 5;
    ClientCommand cmd;
    cmd.a0 = 99;
    ServerMetrics met;
    met.parts = 99;
    double clock = 7.0;
    // The lambdas refer to the locals above and run in the loop below. 2147483648 and
    // 18446744073709551616 are one past the signed 32-bit and unsigned 64-bit limits; 1e39 fits a
    // double but not a float, so the range must be checked for the target type. Replacing the
    // first character of command by "73" works because its type, 4, has one digit.
    const std::vector<Case> cases = {
        {"hello: empty", [&] { return readHello("", hello); }},
        {"hello: missing identity", [&] { return readHello("40 \"0.7.43\" \"a\" \"\"", hello); }},
        {"hello: unquoted name", [&] { return readHello("40 \"0.7.43\" a \"\" \"\"", hello); }},
        {"hello: unterminated quote", [&] { return readHello("40 \"0.7.43\" \"a\" \"\" \"abc", hello); }},
        {"hello: escape at the end", [&] { return readHello("40 \"0.7.43\" \"a\" \"\" \"\\", hello); }},
        {"hello: protocol not a number", [&] { return readHello("forty \"0.7.43\" \"a\" \"\" \"\"", hello); }},
        {"hello: protocol overflows", [&] { return readHello("2147483648 \"v\" \"a\" \"\" \"\"", hello); }},
        {"hello: protocol glued to text", [&] { return readHello("40x \"v\" \"a\" \"\" \"\"", hello); }},
        {"welcome: no token", [&] { return readWelcome("3", welcome); }},
        {"welcome: fractional id", [&] { return readWelcome("3.5 \"" + token + "\"", welcome); }},
        {"chat: trailing word", [&] { return readChatLine("1 2 \"a\" \"b\" c", chat); }},
        {"chat: negative sequence", [&] { return readChatLine("-1 2 \"a\" \"b\"", chat); }},
        {"chat: sequence overflows", [&] { return readChatLine("18446744073709551616 2 \"a\" \"b\"", chat); }},
        {"ping: empty", [&] { return readPing("", clock); }},
        {"ping: infinity", [&] { return readPing("inf", clock); }},
        {"ping: not a number", [&] { return readPing("nan", clock); }},
        {"ping: overflow", [&] { return readPing("1e400", clock); }},
        {"input: eight fields", [&] { return readInputSample("0 0 0 0 0 0 0 0", input); }},
        {"input: boolean 2", [&] { return readInputSample("0 0 0 2 0 0 0 0 0", input); }},
        {"input: boolean word", [&] { return readInputSample("0 0 0 true 0 0 0 0 0", input); }},
        {"input: float overflow", [&] { return readInputSample("1e39 0 0 0 0 0 0 0 0", input); }},
        {"input: float infinity", [&] { return readInputSample("0 -inf 0 0 0 0 0 0 0", input); }},
        {"input: hexadecimal", [&] { return readInputSample("0x1p3 0 0 0 0 0 0 0 0", input); }},
        {"command: empty", [&] { return readCommand("", cmd); }},
        {"command: trailing word", [&] { return readCommand(command + " extra", cmd); }},
        {"command: one field short", [&] { return readCommand(command.substr(0, command.rfind(' ')), cmd); }},
        {"command: rename without text", [&] { return readCommand("73" + command.substr(1), cmd); }},
        {"command: rename with unquoted text", [&] {
             // This sample's text is empty, so the payload ends in two quotation marks; putting ab
             // in their place leaves a bare word where a quoted one is required.
             const std::string text = writeCommand(sampleCommand(73));
             return readCommand(text.substr(0, text.size() - 2) + "ab", cmd);
         }},
        {"command: text after the quoted name", [&] { return readCommand(writeCommand(sampleCommand(73)) + " x", cmd); }},
        {"command: nan coordinate", [&] {
             // Replaces the third number of pointA, which is ten characters long, so only this
             // field is wrong.
             std::string text = command;
             return readCommand(text.replace(text.find("123456.789"), 10, "nan"), cmd);
         }},
        {"metrics: version 3", [&] { return readMetrics("3" + metrics.substr(1), met); }},
        {"metrics: trailing word", [&] { return readMetrics(metrics + " 1", met); }},
        {"metrics: 23 values", [&] { return readMetrics(metrics.substr(0, metrics.rfind(' ')), met); }},
        {"metrics: negative count", [&] {
             // The blanks in the pattern pin it to the whole number 20, active_assemblies. A minus
             // sign has to be refused here, since -20 read as unsigned could wrap to a huge count.
             std::string text = metrics;
             return readMetrics(text.replace(text.find(" 20 "), 4, " -20 "), met);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.read());
    }
    // With the identity missing, the name "a" comes before the point of failure, and the chat text
    // "b" comes before the trailing c. A reader must therefore fill its target only once the whole
    // payload is accepted.
    EXPECT_EQ(hello.name, "unchanged");
    EXPECT_EQ(welcome.characterId, 9);
    EXPECT_EQ(chat.text, "unchanged");
    EXPECT_EQ(clock, 7.0);
    EXPECT_EQ(input.posture, 5);
    EXPECT_EQ(cmd.a0, 99);
    EXPECT_EQ(met.parts, 99u);
}

// A field appended to a hello or an input sample would go unnoticed by these readers, while chat
// lines, commands and metrics with an extra word are refused.
TEST(WireMessages, LenientReadersIgnoreTrailingTextStrictOnesAcceptOnlyBlanks)
{
    Hello hello;
    EXPECT_TRUE(readHello("40 \"0.7.43\" \"a\" \"\" \"\" whatever", hello));
    EXPECT_EQ(hello.name, "a");
    InputSample input;
    EXPECT_TRUE(readInputSample("1 0 0 0 0 0 0 0 2 junk", input));
    EXPECT_EQ(input.posture, 2);
    ChatLine chat;
    EXPECT_TRUE(readChatLine("1 2 \"a\" \"b\"   ", chat));
    ClientCommand command;
    EXPECT_TRUE(readCommand(writeCommand(sampleCommand(1)) + "  ", command));
}

TEST(WireMessages, TextChecks)
{
    struct Case {
        std::string text;
        // The cases place maxPlayerName at 24: that many characters pass and 25 do not. An empty
        // text passes too.
        bool printable24;
        bool identity;
    };
    // '~' (0x7E) is accepted but 0x7F is not, nor are bytes above it such as 0xC3. An identity
    // needs exactly 64 characters, and a single "A" or "g" among them spoils it.
    const Case cases[] = {
        {"", true, false},
        {std::string(24, '~'), true, false},
        {std::string(25, 'a'), false, false},
        {"tab\there", false, false},
        {"del\x7f", false, false},
        {"caf\xc3\xa9", false, false},
        {std::string(64, '0'), false, true},
        {std::string(63, 'a'), false, false},
        {std::string(65, 'a'), false, false},
        {std::string(63, 'a') + "A", false, false},
        {std::string(63, 'a') + "g", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isPrintableText(c.text, maxPlayerName), c.printable24);
        EXPECT_EQ(isIdentityToken(c.text), c.identity);
    }
}

TEST(WireMessages, ChatRuleTrimsBlanksAndRefusesTheRest)
{
    struct Case {
        std::string text;
        bool ok;
        std::string trimmed;
    };
    // The limit of 240 applies before trimming: 240 blanks and an x make 241 characters and are
    // refused, although one would remain. A leading tab is refused, not trimmed.
    const Case cases[] = {
        {"  hi  ", true, "hi"},
        {"a b", true, "a b"},
        {std::string(240, 'x'), true, std::string(240, 'x')},
        {" " + std::string(239, 'x'), true, std::string(239, 'x')},
        {std::string(241, 'x'), false, ""},
        {std::string(240, ' ') + "x", false, ""},
        {"", false, ""},
        {"   ", false, ""},
        {"new\nline", false, ""},
        {"\thi", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A refusal leaves the output untouched, so callers have to go by the return value.
        std::string trimmed = "before";
        EXPECT_EQ(cleanChatText(c.text, trimmed), c.ok);
        EXPECT_EQ(trimmed, c.ok ? c.trimmed : std::string("before"));
    }
}

}  // namespace
}  // namespace korvale::net
