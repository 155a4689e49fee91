/*
 * Covers the server configuration from defaults through validation to the text file and back.
 * Tests build a ServerSettings or hand-written text, pass it through saveServerConfig or
 * loadServerConfig, and compare whole structures or exact error sentences. Loading parses line by
 * line, with errors that name the line, and then validates the finished settings, with errors that
 * do not. The fixture supplies a fresh directory per test, with the file one level down so that
 * paths relative to the file can be told from others.
 */
#include "net/protocol/server_config.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace korvale::net {
namespace {

namespace fs = std::filesystem;

const std::string requiredLines = "format=1\nworld=w\nday-minutes=48\nheat=2\nhunger=on\nthirst=on\n";

// Gives each test its own directory and helpers that write, read and load the one file in it.
class ServerConfigFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = temp.path / "s1" / "server.cfg";
        fs::create_directories(file.parent_path());
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything reads it.
    void write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string read() const { return test::readFile(file); }
    // Loads text; returns the error, "" on success.
    std::string load(const std::string& text, ServerSettings& settings)
    {
        write(text);
        // A leftover message shows whether a successful load clears the error.
        std::string error = "stale";
        const bool ok = loadServerConfig(file, settings, error);
        // The return value and the message must agree: success exactly when the error is empty.
        EXPECT_EQ(ok, error.empty()) << error;
        return error;
    }

    test::TempDir temp;
    // A reference into `temp`, so `temp` has to be declared first: members are initialised in
    // declaration order.
    const fs::path& dir = temp.path;
    fs::path file;
};

// Moves the settings that the file stores away from their defaults, so that a key missed in
// writing or reading shows up as a difference. The texts contain quotes, a backslash and '#',
// which survive only with quoting and escapes, and several numbers sit at the edge of their range.
// config.name is left at its default.
ServerSettings unusualSettings(const fs::path& world)
{
    ServerSettings settings;
    settings.name = "Rusty \"Pipe\" \\ Camp # 2";
    ServerConfig& c = settings.config;
    c.bindAddress = "127.0.0.1";
    c.password = "s3cret \"pass\"";
    c.description = "Long roads; #no-rules";
    c.directoryUrl = "https://dir.example.org:8443/korvale/directory.php?v=1";
    c.publicListing = true;
    c.port = 0;
    c.maxPlayers = 0;
    c.autosaveSeconds = 86400;
    c.seed = 4294967295u;
    c.experimentalCamp = false;
    c.pauseWhenEmpty = false;
    c.hungerEnabled = false;
    c.thirstEnabled = false;
    c.dayLengthMinutes = 47.5f;
    c.nightShare = 0.42f;
    c.heatSeverity = 0;
    c.worldDirectory = world;
    return settings;
}

// Pins every default, because a setting absent from the file takes its value from here.
TEST(ServerConfig, DefaultConstructionGivesTheShippedDefaults)
{
    const ServerConfig c;
    EXPECT_EQ(c.bindAddress, "0.0.0.0");
    EXPECT_EQ(c.password, "");
    EXPECT_EQ(c.name, "Desert server");
    EXPECT_EQ(c.description, "");
    EXPECT_EQ(c.directoryUrl, defaultDirectoryUrl);
    EXPECT_FALSE(c.publicListing);
    EXPECT_EQ(c.serverId, "");
    EXPECT_EQ(c.directoryToken, "");
    EXPECT_EQ(c.port, 27840);
    EXPECT_EQ(c.maxPlayers, 4u);
    EXPECT_EQ(c.autosaveSeconds, 300u);
    EXPECT_EQ(c.seed, 1977u);
    EXPECT_TRUE(c.experimentalCamp);
    EXPECT_TRUE(c.pauseWhenEmpty);
    EXPECT_TRUE(c.hungerEnabled);
    EXPECT_TRUE(c.thirstEnabled);
    EXPECT_EQ(c.dayLengthMinutes, 48.0f);
    EXPECT_EQ(c.nightShare, 0.5f);
    EXPECT_EQ(c.heatSeverity, 2);
    // False marks rules that did not come from a file; a successful load sets it to true.
    EXPECT_FALSE(c.rulesFromConfigFile);
    EXPECT_EQ(c.worldDirectory, "server-world");
    EXPECT_EQ(ServerSettings{}.name, "Desert server");
    EXPECT_EQ(ServerSettings{}.config, c);
}

TEST_F(ServerConfigFile, RequiredKeysAloneLeaveEveryOtherDefault)
{
    ServerSettings settings;
    // Must be gone after loading: the result starts from fresh defaults and is not merged into
    // what the caller passed.
    settings.name = "changed";
    ASSERT_EQ(load(requiredLines, settings), "");

    ServerSettings expected;
    expected.config.rulesFromConfigFile = true;
    // The text says world=w and the file lies in s1, so the world resolves to s1/w as an absolute
    // path.
    expected.config.worldDirectory = fs::absolute(dir / "s1" / "w");
    EXPECT_EQ(settings, expected);
    EXPECT_EQ(settings.name, "Desert server");
    // The file has one name key, and loading stores it in both places.
    EXPECT_EQ(settings.config.name, "Desert server");
}

TEST_F(ServerConfigFile, WritesExactLinesOwnerOnlyAndReadsThemBack)
{
    // The world lies beside s1 and not inside it, so the written path has to climb: "../worlds/a".
    const ServerSettings written = unusualSettings(dir / "worlds" / "a");
    std::string error = "stale";
    ASSERT_TRUE(saveServerConfig(file, written, error)) << error;
    EXPECT_EQ(error, "");
    // Compares the whole text, so key order, quoting and number format are fixed too. Texts are
    // quoted with quotes and backslashes escaped, switches become on or off, and the night share
    // is stored as a percentage: 0.42 becomes 42.
    EXPECT_EQ(read(),
              "# Korvale dedicated server. Restart to apply changes.\n"
              "# Seed and camp affect creation only; world rules below also apply on restart.\n"
              "format=1\n"
              "name=\"Rusty \\\"Pipe\\\" \\\\ Camp # 2\"\n"
              "world=\"../worlds/a\"\n"
              "bind=\"127.0.0.1\"\n"
              "port=0\n"
              "password=\"s3cret \\\"pass\\\"\"\n"
              "players=0\n"
              "autosave=86400\n"
              "pause-empty=off\n"
              "seed=4294967295\n"
              "camp=off\n"
              "day-minutes=47.5\n"
              "night-share=42\n"
              "heat=0\n"
              "hunger=off\n"
              "thirst=off\n"
              "public-listing=on\n"
              "description=\"Long roads; #no-rules\"\n"
              "directory-url=\"https://dir.example.org:8443/korvale/directory.php?v=1\"\n");

    // The file can hold the join password.
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask keeps the permission bits; 0600 means read and write for the owner and nothing for
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ServerSettings loaded;
    ASSERT_TRUE(loadServerConfig(file, loaded, error)) << error;
    ServerSettings expected = written;
    // Saving takes the outer name and loading fills both, so the expected copy must be adjusted
    // before comparing.
    expected.config.name = written.name;
    expected.config.rulesFromConfigFile = true;
    EXPECT_EQ(loaded, expected);
}

TEST_F(ServerConfigFile, WorldIsRelativeToTheFileOnBothSides)
{
    ServerSettings settings;
    // The dots are resolved on loading: worlds/./b/../a becomes worlds/a.
    ASSERT_EQ(load("format=1\nworld=worlds/./b/../a\nday-minutes=48\nheat=2\nhunger=on\nthirst=on\n", settings), "");
    EXPECT_EQ(settings.config.worldDirectory, fs::absolute(dir / "s1" / "worlds" / "a"));

    std::string error;
    ASSERT_TRUE(saveServerConfig(file, settings, error)) << error;
    // The leading newline anchors the match to the start of a line.
    EXPECT_NE(read().find("\nworld=\"worlds/a\"\n"), std::string::npos) << read();

    // The world may be the file's own directory, which is written as "." and not as an empty
    // value.
    settings.config.worldDirectory = file.parent_path();
    ASSERT_TRUE(saveServerConfig(file, settings, error)) << error;
    EXPECT_NE(read().find("\nworld=\".\"\n"), std::string::npos) << read();
    ServerSettings again;
    ASSERT_TRUE(loadServerConfig(file, again, error)) << error;
    EXPECT_EQ(again.config.worldDirectory, fs::absolute(file.parent_path()));

    // A relative directory in memory is taken from the current directory when written.
    settings.config.worldDirectory = "here";
    ASSERT_TRUE(saveServerConfig(file, settings, error)) << error;
    ASSERT_TRUE(loadServerConfig(file, again, error)) << error;
    // Loading gives back an absolute path, so it is compared with "here" made absolute from the
    // same current directory.
    EXPECT_EQ(again.config.worldDirectory, fs::absolute("here"));
}

// A German locale uses a decimal comma. If it leaked into the code, 47.5 would be written as 47,5
// or reading would stop at the point.
TEST_F(ServerConfigFile, NumbersIgnoreTheProcessLocale)
{
    const char* const commaLocale = "de_DE.UTF-8";
    std::locale comma;
    try {
        comma = std::locale(commaLocale);
    } catch (const std::runtime_error&) {
        // A machine without this locale skips the test, since the std::locale constructor throws
        // for an unknown name.
        GTEST_SKIP() << "locale " << commaLocale << " is not installed";
    }
    const ServerSettings written = unusualSettings(dir / "w");
    std::string error;
    ASSERT_TRUE(saveServerConfig(file, written, error)) << error;
    // Text written under the normal locale, kept as the reference for the second save.
    const std::string classicText = read();

    const std::locale previous = std::locale::global(comma);
    // Sets the C library's locale as well as the C++ global one, so both stream and C number
    // conversions are covered.
    std::setlocale(LC_ALL, commaLocale);
    ASSERT_TRUE(saveServerConfig(file, written, error)) << error;
    const std::string commaText = read();
    ServerSettings settings;
    // The result is stored and asserted only after the locales are restored, because a failed
    // ASSERT returns from the test at once.
    const bool loaded = loadServerConfig(file, settings, error);
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");

    EXPECT_EQ(commaText, classicText);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(settings.config.dayLengthMinutes, 47.5f);
    EXPECT_EQ(settings.config.nightShare, 0.42f);
}

// Covers the freedom given to people who edit the file by hand; each case loads and then checks
// only the setting it is about.
TEST_F(ServerConfigFile, AcceptsHandEditedForms)
{
    struct Case {
        const char* name;
        std::string text;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        bool (*check)(const ServerSettings&);
    };
    // Required keys may come in any order, and blanks around keys and values are dropped. A bare
    // value ends at '#', while a quoted one keeps it. Leading zeros do not mean octal: 0080 is 80.
    // The word "unlimited" and the number 0 give the same player limit. The absolute world path is
    // not joined to the file's directory, but its dots are still resolved.
    const Case cases[] = {
        {"comments, blanks, CRLF and any order",
         "\r\n# comment\r\n  thirst = off\t\r\n\t\r\nhunger=on\r\nheat=3\r\nday-minutes=48\r\nworld=w\r\nformat=1\r\n",
         [](const ServerSettings& s) { return !s.config.thirstEnabled && s.config.heatSeverity == 3; }},
        {"byte order mark on line 1", "\xEF\xBB\xBF" + requiredLines,
         [](const ServerSettings& s) { return s.name == "Desert server"; }},
        {"bare value ends at a comment", requiredLines + "name=My # server\n",
         [](const ServerSettings& s) { return s.name == "My"; }},
        {"quoted value keeps '#' and escapes", requiredLines + "name=\"My # \\\"server\\\\\"  # note\n",
         [](const ServerSettings& s) { return s.name == "My # \"server\\" && s.config.name == s.name; }},
        {"quoted empty password", requiredLines + "password=\"\"\n",
         [](const ServerSettings& s) { return s.config.password.empty(); }},
        {"quoted number", requiredLines + "port=\"27000\"\n", [](const ServerSettings& s) { return s.config.port == 27000; }},
        {"leading zeros", requiredLines + "port=0080\n", [](const ServerSettings& s) { return s.config.port == 80; }},
        {"players unlimited", requiredLines + "players=unlimited\n",
         [](const ServerSettings& s) { return s.config.maxPlayers == 0; }},
        {"players 0", requiredLines + "players=0\n", [](const ServerSettings& s) { return s.config.maxPlayers == 0; }},
        {"players 3", requiredLines + "players=3\n", [](const ServerSettings& s) { return s.config.maxPlayers == 3; }},
        {"switch words", requiredLines + "camp=false\npause-empty=0\npublic-listing=true\n",
         [](const ServerSettings& s) {
             return !s.config.experimentalCamp && !s.config.pauseWhenEmpty && s.config.publicListing;
         }},
        {"night share in percent", requiredLines + "night-share=50\n",
         [](const ServerSettings& s) { return s.config.nightShare == 0.5f; }},
        {"seed at the top", requiredLines + "seed=4294967295\n",
         [](const ServerSettings& s) { return s.config.seed == 4294967295u; }},
        {"absolute world", "format=1\nworld=/srv/x/../worlds/a\nday-minutes=48\nheat=2\nhunger=on\nthirst=on\n",
         [](const ServerSettings& s) { return s.config.worldDirectory == fs::path("/srv/worlds/a"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerSettings settings;
        ASSERT_EQ(load(c.text, settings), "");
        EXPECT_TRUE(c.check(settings));
    }

    struct Day {
        const char* text;
        float minutes;
    };
    // The required keys are spelled out again without day-minutes, because appending it to
    // requiredLines would make it a duplicate. Day length accepts an exponent, a plus sign and a
    // trailing blank inside quotes, which the port does not.
    for (const Day& day : {Day{"47.5", 47.5f}, Day{"4.75e1", 47.5f}, Day{"+10", 10.0f}, Day{"\"96 \"", 96.0f}}) {
        SCOPED_TRACE(day.text);
        ServerSettings settings;
        ASSERT_EQ(load("format=1\nworld=w\nheat=2\nhunger=on\nthirst=on\nday-minutes=" + std::string(day.text) + "\n",
                       settings),
                  "");
        EXPECT_EQ(settings.config.dayLengthMinutes, day.minutes);
    }
}

// Each text has a fault and must give exactly one sentence, while the caller's settings stay as
// they were.
TEST_F(ServerConfigFile, RefusesBadLinesWithTheirSentence)
{
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    };
    // Prefix for a fault in the line that follows the six required ones.
    const auto line7 = [](const std::string& message) { return "Server configuration line 7: " + message; };
    const auto with = [](const std::string& line) { return requiredLines + line + "\n"; };
    // A duplicate is caught before its value is judged: heat=4 after heat=2 reports the
    // repetition, not the range. The line number is that of the second occurrence. When several
    // required keys are missing, 'format' is the one named. The last two cases parse well and fail
    // in the validation afterwards, so they carry no line number.
    const Case cases[] = {
        {"format 2", "# c\n\nformat=2\n", "Server configuration line 3: unsupported config format."},
        {"repeated key with good values", requiredLines + "port=1\nport=1\n",
         "Server configuration line 8: invalid or duplicate setting."},
        {"no equals sign", with("port"), line7("invalid or duplicate setting.")},
        {"bare empty value", with("password="), line7("invalid or duplicate setting.")},
        {"bare value holding a quote", with("name=a\"b"), line7("invalid or duplicate setting.")},
        {"text after a quoted value", with("name=\"a\" b"), line7("invalid or duplicate setting.")},
        {"unterminated quote", with("name=\"abc"), line7("invalid or duplicate setting.")},
        {"escape at the end", with("name=\"abc\\"), line7("invalid or duplicate setting.")},
        {"unknown key", "format=1\n\ncolour=red\n", "Server configuration line 3: unknown setting 'colour'."},
        {"keys are case-sensitive", with("Port=1"), line7("unknown setting 'Port'.")},
        {"byte order mark on a later line", "\n\xEF\xBB\xBF" "format=1\n",
         "Server configuration line 2: unknown setting '\xEF\xBB\xBF" "format'."},
        {"port with sign", with("port=+80"), line7("port must be 0 through 65535.")},
        {"port with blank inside quotes", with("port=\"80 \""), line7("port must be 0 through 65535.")},
        {"port too big", with("port=65536"), line7("port must be 0 through 65535.")},
        {"port beyond 64 bits", with("port=99999999999999999999"), line7("port must be 0 through 65535.")},
        {"players 1", with("players=1"), line7("players must be 2 through 4 or unlimited.")},
        {"players 5", with("players=5"), line7("players must be 2 through 4 or unlimited.")},
        {"autosave 9", with("autosave=9"), line7("autosave must be 10 through 86400 seconds.")},
        {"autosave 86401", with("autosave=86401"), line7("autosave must be 10 through 86400 seconds.")},
        {"pause-empty upper case", with("pause-empty=ON"), line7("pause-empty must be on or off.")},
        {"seed beyond 32 bits", with("seed=4294967296"), line7("invalid 32-bit world seed.")},
        {"camp yes", with("camp=yes"), line7("camp must be on or off.")},
        {"required key repeated", with("heat=4"), line7("invalid or duplicate setting.")},
        {"hunger maybe", "format=1\nhunger=maybe\n", "Server configuration line 2: hunger must be on or off."},
        {"thirst 2", "format=1\nthirst=2\n", "Server configuration line 2: thirst must be on or off."},
        {"public listing yes", with("public-listing=yes"), line7("public-listing must be on or off.")},
        {"night share with percent sign", with("night-share=50%"), line7("night share must be 0 through 100 percent.")},
        {"night share above 100", with("night-share=100.5"), line7("night share must be 0 through 100 percent.")},
        {"night share negative", with("night-share=-1"), line7("night share must be 0 through 100 percent.")},
        {"night share word", with("night-share=half"), line7("invalid night share.")},
        {"day length 9.99", "format=1\nday-minutes=9.99\n",
         "Server configuration line 2: day length must be 10 through 96 minutes."},
        {"day length 96.5", "format=1\nday-minutes=96.5\n",
         "Server configuration line 2: day length must be 10 through 96 minutes."},
        {"day length with unit", "format=1\nday-minutes=48min\n",
         "Server configuration line 2: day length must be 10 through 96 minutes."},
        {"day length word", "format=1\nday-minutes=long\n", "Server configuration line 2: invalid day length."},
        {"heat out of range", "format=1\nheat=4\n", "Server configuration line 2: heat must be 0 through 3."},
        {"missing world", "format=1\nday-minutes=48\nheat=2\nhunger=on\nthirst=on\n",
         "Server configuration is missing required setting 'world'."},
        {"missing format first", "world=w\n", "Server configuration is missing required setting 'format'."},
        {"empty file", "", "Server configuration is missing required setting 'format'."},
        {"invalid after reading", with("bind=1.2.3"), "Bind address must be an IPv4 address."},
        {"invalid name", with("name=\"  \""), "Server name must contain 1 to 80 printable characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerSettings settings;
        // Values unlike the defaults, so that a failed load that reset or partly filled the
        // settings would be noticed.
        settings.name = "kept";
        settings.config.port = 1234;
        const ServerSettings before = settings;
        EXPECT_EQ(load(c.text, settings), c.error);
        EXPECT_EQ(settings, before);
    }
}

TEST_F(ServerConfigFile, RefusesFilesThatAreNotSmallRegularFiles)
{
    const std::string missing = "Server configuration is missing or exceeds 64 KiB.";
    std::string padded = requiredLines + "#";
    // Pads a comment line to 65535 bytes; the newline makes it 65536, exactly 64 KiB, which still
    // loads. One more newline is one byte too many.
    padded.resize(65535, 'x');
    padded += "\n";
    ServerSettings settings;
    EXPECT_EQ(load(padded, settings), "");
    EXPECT_EQ(load(padded + "\n", settings), missing);

    std::string error;
    // An absent file, and below it a directory, share the sentence used for an oversized file.
    EXPECT_FALSE(loadServerConfig(dir / "absent.cfg", settings, error));
    EXPECT_EQ(error, missing);
    EXPECT_FALSE(loadServerConfig(dir, settings, error));
    EXPECT_EQ(error, missing);

    write(requiredLines);
    // The link points to a file with acceptable contents, so only the link itself can be the
    // reason for the refusal.
    fs::create_symlink(file, dir / "link.cfg");
    EXPECT_FALSE(loadServerConfig(dir / "link.cfg", settings, error));
    EXPECT_EQ(error, "Linked files/directories cannot be used for server management.");
    // A leading double slash counts as a network path and gets its own sentence, not the one for a
    // missing file.
    EXPECT_FALSE(loadServerConfig("//share/server.cfg", settings, error));
    EXPECT_EQ(error, "Choose a local filesystem path.");
}

TEST(ServerSettings, ValidatesEachFieldWithItsSentence)
{
    struct Case {
        const char* name;
        // Alters settings that start from the valid defaults, so the expected sentence can be
        // traced to that change.
        void (*change)(ServerSettings&);
        const char* error;
    };
    const char* const nameError = "Server name must contain 1 to 80 printable characters.";
    const char* const textError =
        "Server name and description must use printable text (description up to 320 characters).";
    // Control characters in the name give the name sentence, but bytes above ASCII give the one
    // shared with the description. Lengths are tried at the limit and one past it. NaN compares
    // false with both bounds, so a check that only looks for values below or above the range would
    // let it through.
    const Case cases[] = {
        {"defaults", [](ServerSettings&) {}, ""},
        {"name of 80", [](ServerSettings& s) { s.name = std::string(80, 'n'); }, ""},
        {"name of 81", [](ServerSettings& s) { s.name = std::string(81, 'n'); }, nameError},
        {"name of blanks", [](ServerSettings& s) { s.name = " \t "; }, nameError},
        {"name with a newline", [](ServerSettings& s) { s.name = "a\nb"; }, nameError},
        {"name with DEL", [](ServerSettings& s) { s.name = "a\x7f"; }, nameError},
        {"name above ASCII", [](ServerSettings& s) { s.name = "Caf\xC3\xA9"; }, textError},
        {"config name is not judged", [](ServerSettings& s) { s.config.name = ""; }, ""},
        {"description of 320", [](ServerSettings& s) { s.config.description = std::string(320, 'd'); }, ""},
        {"description of 321", [](ServerSettings& s) { s.config.description = std::string(321, 'd'); }, textError},
        {"description with tab", [](ServerSettings& s) { s.config.description = "a\tb"; }, textError},
        {"directory not HTTPS while unlisted",
         [](ServerSettings& s) {
             // The address is judged even when the server is not listed, so a bad one cannot wait
             // in the file until listing is switched on.
             s.config.publicListing = false;
             s.config.directoryUrl = "http://dir.example.org/";
         },
         "Server directory must be a valid HTTPS address."},
        {"bind of three parts", [](ServerSettings& s) { s.config.bindAddress = "1.2.3"; },
         "Bind address must be an IPv4 address."},
        {"password of 128", [](ServerSettings& s) { s.config.password = std::string(128, 'p'); }, ""},
        {"password of 129", [](ServerSettings& s) { s.config.password = std::string(129, 'p'); },
         "Password must contain at most 128 printable ASCII characters."},
        {"password above ASCII", [](ServerSettings& s) { s.config.password = "\xC3\xA9"; },
         "Password must contain at most 128 printable ASCII characters."},
        {"players 1", [](ServerSettings& s) { s.config.maxPlayers = 1; }, "Player limit must be 2, 3, 4, or unlimited (0)."},
        {"players 5", [](ServerSettings& s) { s.config.maxPlayers = 5; }, "Player limit must be 2, 3, 4, or unlimited (0)."},
        {"autosave 9", [](ServerSettings& s) { s.config.autosaveSeconds = 9; },
         "Autosave interval must be between 10 and 86400 seconds."},
        {"day length not finite", [](ServerSettings& s) { s.config.dayLengthMinutes = std::nanf(""); },
         "Day length must be between 10 and 96 minutes."},
        {"day length 96.5", [](ServerSettings& s) { s.config.dayLengthMinutes = 96.5f; },
         "Day length must be between 10 and 96 minutes."},
        {"night share not finite",
         [](ServerSettings& s) { s.config.nightShare = std::numeric_limits<float>::infinity(); },
         "Night share must be between 0 and 1."},
        {"night share negative", [](ServerSettings& s) { s.config.nightShare = -0.1f; },
         "Night share must be between 0 and 1."},
        {"autosave 10", [](ServerSettings& s) { s.config.autosaveSeconds = 10; }, ""},
        {"autosave 86400", [](ServerSettings& s) { s.config.autosaveSeconds = 86400; }, ""},
        {"autosave 86401", [](ServerSettings& s) { s.config.autosaveSeconds = 86401; },
         "Autosave interval must be between 10 and 86400 seconds."},
        {"day length 10", [](ServerSettings& s) { s.config.dayLengthMinutes = 10.0f; }, ""},
        {"day length 9.99", [](ServerSettings& s) { s.config.dayLengthMinutes = 9.99f; },
         "Day length must be between 10 and 96 minutes."},
        {"day length 96", [](ServerSettings& s) { s.config.dayLengthMinutes = 96.0f; }, ""},
        {"night share 0", [](ServerSettings& s) { s.config.nightShare = 0.0f; }, ""},
        {"night share 1", [](ServerSettings& s) { s.config.nightShare = 1.0f; }, ""},
        {"night share 1.01", [](ServerSettings& s) { s.config.nightShare = 1.01f; },
         "Night share must be between 0 and 1."},
        {"heat negative", [](ServerSettings& s) { s.config.heatSeverity = -1; }, "Heat severity must be between 0 and 3."},
        {"heat 4", [](ServerSettings& s) { s.config.heatSeverity = 4; }, "Heat severity must be between 0 and 3."},
        {"world on a share", [](ServerSettings& s) { s.config.worldDirectory = "//nas/world"; },
         "Choose a local filesystem path."},
        {"first failure decides",
         [](ServerSettings& s) {
             // Two fields are wrong at once; the bind address is checked before the heat, so its
             // sentence wins.
             s.config.heatSeverity = 9;
             s.config.bindAddress = "";
         },
         "Bind address must be an IPv4 address."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerSettings settings;
        c.change(settings);
        std::string error = "stale";
        // An empty expected sentence stands for valid settings, and the "stale" text must then
        // have been cleared.
        EXPECT_EQ(settings.validate(error), std::string(c.error).empty());
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(ServerConfigFile, InvalidSettingsAreNotWritten)
{
    write("old contents");
    ServerSettings settings;
    // Only 0, 2, 3 and 4 are valid player limits.
    settings.config.maxPlayers = 7;
    std::string error;
    EXPECT_FALSE(saveServerConfig(file, settings, error));
    EXPECT_EQ(error, "Player limit must be 2, 3, 4, or unlimited (0).");
    // Validation has to come before the file is opened for writing, or the old contents would
    // already be gone.
    EXPECT_EQ(read(), "old contents");

    fs::remove(file);
    // A directory now sits at the file's path. The settings passed are valid defaults, so the
    // refusal comes from the path alone.
    fs::create_directory(file);
    EXPECT_FALSE(saveServerConfig(file, ServerSettings{}, error));
    EXPECT_EQ(error, "Server file is not a regular file.");
}

TEST(BindAddress, AcceptsDottedQuadsAndLocalhost)
{
    struct Case {
        const char* text;
        bool accepted;
    };
    // Needs exactly four decimal parts of at most 255, with leading zeros allowed. Blanks, signs,
    // a hexadecimal prefix, an empty part or a trailing dot are refused, and "localhost" is
    // matched with its case.
    const Case cases[] = {
        {"localhost", true},       {"0.0.0.0", true},    {"001.002.003.004", true}, {"255.255.255.255", true},
        {"Localhost", false},      {"1.2.3", false},     {"1.2.3.4.", false},       {"1.2.3.4.5", false},
        {"256.1.1.1", false},      {"1..2.3", false},    {" 1.2.3.4", false},       {"+1.2.3.4", false},
        {"1.2.3.4 ", false},       {"", false},          {"0x1.2.3.4", false},      {"::1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isBindAddress(c.text), c.accepted);
    }
}

}  // namespace
}  // namespace korvale::net
