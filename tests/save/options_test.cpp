/*
 * Checks how Options are saved to options.cfg and loaded from it. The key table, fileOf and
 * changedOptions describe one set of values as text and as a record, so a test can plant a text
 * and compare the loaded record, or save a record and compare the file. Loading is all or nothing:
 * a text with anything wrong yields the defaults. Saving refuses an invalid record and leaves the
 * file as it was. The test bodies run through inBothLocales, because a decimal comma must not
 * reach the file.
 */
#include "save/options.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::plant;
using test::readFile;
using test::TempDir;

// The floats stand as their 17-digit values, so 0.1f reads 0.10000000149011612. A changed default
// or a new key must be entered here too.
const std::string defaultsText = "KORVALE_OPTIONS 6\n"
                                 "autosave_seconds 300\n"
                                 "sensitivity 0.10000000149011612\n"
                                 "volume 0.44999998807907104\n"
                                 "quality 1\n"
                                 "fullscreen 0\n"
                                 "shadows 2\n"
                                 "vsync 0\n"
                                 "fps_limit 60\n"
                                 "dashboard_hud 0\n"
                                 "head_bob 0.15000000596046448\n"
                                 "audio_categories 0.80000001192092896 0.55000001192092896 0.80000001192092896 "
                                 "0.64999997615814209\n"
                                 "antialiasing 4\n"
                                 "END\n";

// The keys of the file in their order, each with the revision that brought it and a
// value other than the default.
struct Key {
    const char* name;
    int since;
    const char* value;
};
// The values are spelled as save writes them, since fileOf(6) is compared with a saved file byte
// for byte. They must also match changedOptions(), field by field.
const Key keys[] = {
    {"autosave_seconds", 1, "600"}, {"sensitivity", 1, "0.25"},  {"volume", 1, "0.5"},
    {"quality", 1, "2"},            {"fullscreen", 1, "1"},      {"shadows", 2, "3"},
    {"vsync", 3, "1"},              {"fps_limit", 3, "144"},     {"dashboard_hud", 4, "1"},
    {"head_bob", 5, "0"},           {"audio_categories", 5, "0.5 0.25 1 0"}, {"antialiasing", 6, "0"},
};

// A file of the revision with the keys it has; replace swaps one line's value.
std::string fileOf(int revision, std::pair<std::string, std::string> replace = {})
{
    // The number goes into the header as given, while keys stop at those the table knows:
    // fileOf(7) has the keys of revision 6 under a 7. An empty replace matches no key and changes
    // nothing.
    std::string text = "KORVALE_OPTIONS " + std::to_string(revision) + "\n";
    for (const Key& key : keys) {
        if (key.since <= revision) {
            text += std::string(key.name) + " " + (replace.first == key.name ? replace.second : key.value) + "\n";
        }
    }
    return text + "END\n";
}

// Each field differs from its default, so a value that was not read, or was wrongly reset, shows
// up in a comparison.
Options changedOptions()
{
    Options options;
    options.autosaveSeconds = 600;
    options.sensitivity = 0.25f;
    options.volume = 0.5f;
    options.quality = 2;
    options.fullscreen = true;
    options.shadows = 3;
    options.vsync = true;
    options.fpsLimit = 144;
    options.dashboardHud = true;
    options.headBob = 0.0f;
    options.audioCategories = {0.5f, 0.25f, 1.0f, 0.0f};
    options.antialiasing = 0;
    return options;
}

// Runs body in the classic locale and again with a German global locale (decimal comma).
template <class Body>
void inBothLocales(Body body)
{
    {
        SCOPED_TRACE("classic locale");
        body();
    }
    // Constructing the named locale throws before the global one is replaced, so nothing needs
    // restoring on the skip path. The skip returns from this function alone, after the classic run
    // has already taken place.
    const std::locale previous = std::locale();
    try {
        std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    {
        SCOPED_TRACE("de_DE.UTF-8");
        // A failed ASSERT inside body returns from the lambda and not from here, so the locale is
        // still put back below.
        body();
    }
    // Restoring the C++ locale may set the C one as well, so the C library is returned to its
    // classic locale last.
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
}

// The header, twelve keys and END make the fourteen lines. The failure text starts as stale to
// show that a successful save empties it, and the second, shorter save shows that nothing of the
// longer text stays behind.
TEST(Options, DefaultsAreWrittenAsFourteenLinesAndReadBack)
{
    inBothLocales([] {
        TempDir dir;
        std::string failure = "stale";
        ASSERT_TRUE(Options::save(dir.path / "root", Options{}, failure)) << failure;
        EXPECT_EQ(failure, "");
        const fs::path file = dir.path / "root" / "options.cfg";
        EXPECT_EQ(readFile(file), defaultsText);
        // The word struct is needed because stat also names the function called below.
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        // The mask drops the file type bits; what remains must be read and write for the owner
        // alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_TRUE(Options::load(dir.path / "root") == Options{});

        ASSERT_TRUE(Options::save(dir.path / "root", changedOptions(), failure)) << failure;
        EXPECT_EQ(readFile(file), fileOf(6));  // values that need fewer digits get fewer
        EXPECT_TRUE(Options::load(dir.path / "root") == changedOptions());
        EXPECT_EQ(fs::directory_iterator(dir.path / "root")->path().filename(), "options.cfg");
    });
}

// The expectation starts from the defaults and takes over the changed values that the revision
// knows, so a key that is not in the file must come out as its default.
TEST(Options, ReadsEveryRevisionAndFillsWhatItLacks)
{
    inBothLocales([] {
        const Options changed = changedOptions();
        for (int revision = 1; revision <= 6; ++revision) {
            SCOPED_TRACE(revision);
            TempDir dir;
            plant(dir.path / "options.cfg", fileOf(revision));
            Options expected;
            expected.autosaveSeconds = changed.autosaveSeconds;
            expected.sensitivity = changed.sensitivity;
            expected.volume = changed.volume;
            expected.quality = changed.quality;
            expected.fullscreen = changed.fullscreen;
            if (revision >= 2) {
                expected.shadows = changed.shadows;
            }
            if (revision >= 3) {
                expected.vsync = changed.vsync;
                expected.fpsLimit = changed.fpsLimit;
            }
            if (revision >= 4) {
                expected.dashboardHud = changed.dashboardHud;
            }
            if (revision >= 5) {
                expected.headBob = changed.headBob;
                expected.audioCategories = changed.audioCategories;
            }
            if (revision >= 6) {
                expected.antialiasing = changed.antialiasing;
            }
            EXPECT_TRUE(Options::load(dir.path) == expected);
        }
        TempDir dir;
        // Blanks can stand for line ends: the keys are separated by any white space, and white
        // space after END is accepted too.
        std::string oneLine = fileOf(6);
        for (char& c : oneLine) {
            c = c == '\n' ? ' ' : c;
        }
        plant(dir.path / "options.cfg", oneLine);
        EXPECT_TRUE(Options::load(dir.path) == changed);
        plant(dir.path / "options.cfg", fileOf(6) + " \n\t\n");
        EXPECT_TRUE(Options::load(dir.path) == changed);
    });
}

// Apart from the first two cases, the texts derive from fileOf, whose values are not the defaults.
// A loader that kept the keys read before the fault would therefore fail the comparison.
TEST(Options, AnythingWrongGivesEveryDefault)
{
    std::string vsyncFirst = fileOf(6);
    const std::string vsyncLine = "vsync 1\n";
    // Removing the line before searching for dashboard_hud keeps the insert position right. The
    // text then runs shadows, fps_limit, vsync, dashboard_hud, which breaks the required order.
    vsyncFirst.erase(vsyncFirst.find(vsyncLine), vsyncLine.size());
    vsyncFirst.insert(vsyncFirst.find("dashboard_hud"), vsyncLine);
    struct Case {
        const char* what;
        std::string text;
    };
    const std::vector<Case> cases{
        {"empty", ""},
        {"revision 0", "KORVALE_OPTIONS 0\nEND\n"},
        {"revision 7", fileOf(7)},
        {"revision 2 with the keys of 1", [] {
             std::string text = fileOf(1);
             // The header name has 15 characters, a blank follows, and the digit sits at index 16.
             // Replacing 17 characters thus swaps the whole header, and the next case replaces the
             // digit alone.
             return text.replace(0, 17, "KORVALE_OPTIONS 2");
         }()},
        {"revision 6 missing antialiasing", fileOf(5).replace(16, 1, "6")},
        {"lower-case header", "korvale_options" + fileOf(6).substr(15)},
        {"boolean 2", fileOf(6, {"fullscreen", "2"})},
        {"boolean true", fileOf(6, {"vsync", "true"})},
        {"fps_limit before vsync", vsyncFirst},
        {"a word after END", fileOf(6) + "more\n"},
        {"no END", fileOf(6).substr(0, fileOf(6).size() - 4)},
        {"a repeated key", fileOf(1).replace(fileOf(1).find("END"), 3, "fullscreen 1\nEND")},
        {"autosave 29", fileOf(6, {"autosave_seconds", "29"})},
        {"autosave 3601", fileOf(6, {"autosave_seconds", "3601"})},
        {"autosave -30", fileOf(6, {"autosave_seconds", "-30"})},
        {"antialiasing 2", fileOf(6, {"antialiasing", "2"})},
        {"quality -1", fileOf(6, {"quality", "-1"})},
        {"shadows 4", fileOf(6, {"shadows", "4"})},
        {"fps limit 1001", fileOf(6, {"fps_limit", "1001"})},
        {"sensitivity 0.009", fileOf(6, {"sensitivity", "0.009"})},
        {"volume 1.5", fileOf(6, {"volume", "1.5"})},
        {"volume with a comma", fileOf(6, {"volume", "0,5"})},
        {"head bob nan", fileOf(6, {"head_bob", "nan"})},
        {"a category inf", fileOf(6, {"audio_categories", "0.5 inf 1 0"})},
        {"three categories", fileOf(6, {"audio_categories", "0.5 0.25 1"})},
        {"forty digits", fileOf(6, {"fps_limit", std::string(40, '9')})},
        {"a float for an integer", fileOf(6, {"quality", "1.5"})},
    };
    inBothLocales([&cases] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            TempDir dir;
            plant(dir.path / "options.cfg", c.text);
            EXPECT_TRUE(Options::load(dir.path) == Options{});
        }
        TempDir dir;
        EXPECT_TRUE(Options::load(dir.path) == Options{});  // no file
        plant(dir.path / "options.cfg", fileOf(6));
        // 16u << 20 is 16777216 bytes, or 16 MiB, and the file is one byte longer. Its start is a
        // valid text, so size has to count as well as content.
        fs::resize_file(dir.path / "options.cfg", (16u << 20) + 1);  // too large, however it starts
        EXPECT_TRUE(Options::load(dir.path) == Options{});
    });
}

// Zero for autosave_seconds stands apart from the range 30 to 3600: 0 is accepted while 10 and 29
// are refused elsewhere in these tests. Each case swaps one value in the text and makes the same
// change to the expected record.
TEST(Options, AcceptsTheEndsOfEveryRange)
{
    struct Case {
        const char* key;
        const char* value;
        void (*expect)(Options&);
    };
    const Case cases[] = {
        {"autosave_seconds", "0", [](Options& o) { o.autosaveSeconds = 0; }},
        {"autosave_seconds", "30", [](Options& o) { o.autosaveSeconds = 30; }},
        {"autosave_seconds", "3600", [](Options& o) { o.autosaveSeconds = 3600; }},
        {"fps_limit", "0", [](Options& o) { o.fpsLimit = 0; }},
        {"fps_limit", "1000", [](Options& o) { o.fpsLimit = 1000; }},
        {"sensitivity", "0.01", [](Options& o) { o.sensitivity = 0.01f; }},
        {"sensitivity", "1", [](Options& o) { o.sensitivity = 1.0f; }},
        {"volume", "-0", [](Options& o) { o.volume = -0.0f; }},
        {"quality", "0", [](Options& o) { o.quality = 0; }},
        {"shadows", "0", [](Options& o) { o.shadows = 0; }},
        {"head_bob", "1", [](Options& o) { o.headBob = 1.0f; }},
        {"antialiasing", "4", [](Options& o) { o.antialiasing = 4; }},
    };
    inBothLocales([&cases] {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.key) + " " + c.value);
            TempDir dir;
            plant(dir.path / "options.cfg", fileOf(6, {c.key, c.value}));
            Options expected = changedOptions();
            c.expect(expected);
            EXPECT_TRUE(Options::load(dir.path) == expected);
        }
    });
}

// A valid file is saved first, so the comparison at the end shows that the refused save did not
// touch it. isValid is asked about the same record, because it and save must agree on what is
// acceptable.
TEST(Options, AnInvalidRecordIsNotWritten)
{
    struct Case {
        const char* what;
        void (*change)(Options&);
    };
    const Case cases[] = {
        {"volume 1.5", [](Options& o) { o.volume = 1.5f; }},
        {"sensitivity 0", [](Options& o) { o.sensitivity = 0.0f; }},
        {"head bob nan", [](Options& o) { o.headBob = std::nanf(""); }},
        {"category infinite", [](Options& o) { o.audioCategories[3] = INFINITY; }},
        {"autosave 10", [](Options& o) { o.autosaveSeconds = 10; }},
        {"quality 3", [](Options& o) { o.quality = 3; }},
        {"shadows -1", [](Options& o) { o.shadows = -1; }},
        {"fps limit -1", [](Options& o) { o.fpsLimit = -1; }},
        {"antialiasing 8", [](Options& o) { o.antialiasing = 8; }},
    };
    inBothLocales([&cases] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            TempDir dir;
            std::string failure;
            ASSERT_TRUE(Options::save(dir.path, changedOptions(), failure)) << failure;
            const std::string before = readFile(dir.path / "options.cfg");
            Options options = changedOptions();
            c.change(options);
            EXPECT_FALSE(Options::isValid(options));
            EXPECT_FALSE(Options::save(dir.path, options, failure));
            EXPECT_EQ(failure, "Options contain invalid values.");
            EXPECT_EQ(readFile(dir.path / "options.cfg"), before);
        }
        EXPECT_TRUE(Options::isValid(Options{}));
        EXPECT_TRUE(Options::isValid(changedOptions()));
        TempDir dir;
        // A regular file stands where the directory should be, so creating the directory fails
        // even though the options are valid.
        plant(dir.path / "plain", "x");
        std::string failure;
        EXPECT_FALSE(Options::save(dir.path / "plain", Options{}, failure));
        // Searching backwards from position 0 tests for a prefix; the end of the message is left
        // open.
        EXPECT_EQ(failure.rfind("Cannot create save directory: ", 0), 0u) << failure;
    });
}

}  // namespace
}  // namespace korvale
