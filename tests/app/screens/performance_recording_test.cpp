#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <locale>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;

constexpr int64_t second = 1'000'000'000;

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    if (!text.empty() && text.back() == separator) {
        parts.push_back("");
    }
    return parts;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> recordingsIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    if (fs::is_directory(folder)) {
        for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
            files.push_back(e.path());
        }
    }
    return files;
}

// A player's locale: decimal comma and grouped thousands.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

struct Recording : ::testing::Test {
    test::TempDir data;
    std::unique_ptr<App> app;
    fs::path folder = data.path / "performance";

    void makeApp(const fs::path& dataDirectory)
    {
        app = std::make_unique<App>(dataDirectory / "saves", dataDirectory.string() + "/");
    }
    void SetUp() override { makeApp(data.path); }
    // One row as if a second had passed since the last one.
    void rowASecondLater()
    {
        app->recordingStartTime -= second;
        app->lastRecordingRowTime -= second;
        app->updatePerformanceRecording();
    }
};

TEST_F(Recording, StartAndStopWithinASecondLeaveOnlyTheHeader)
{
    app->togglePerformanceRecording();
    EXPECT_EQ(app->notice, "Performance recording on. F6 stops and saves it.");
    ASSERT_TRUE(app->performanceRecording.is_open());
    EXPECT_EQ(app->performanceRecordingPath.parent_path(), folder);
    EXPECT_TRUE(std::regex_match(app->performanceRecordingPath.filename().string(),
                                 std::regex("Korvale-0\\.7\\.43-[0-9]{13}\\.csv")));
    app->updatePerformanceRecording();  // less than a second in: no row
    app->togglePerformanceRecording();
    EXPECT_EQ(app->notice, "Performance recording saved in the performance folder.");
    EXPECT_FALSE(app->performanceRecording.is_open());

    const std::string text = readFile(app->performanceRecordingPath);
    ASSERT_EQ(text.size(), 1408u);
    ASSERT_EQ(text.back(), '\n');
    const std::vector<std::string> names = split(text.substr(0, text.size() - 1), ',');
    ASSERT_EQ(names.size(), 87u);
    EXPECT_EQ(names[0], "seconds");
    EXPECT_EQ(names[2], "online");
    EXPECT_EQ(names[16], "rss_bytes");
    EXPECT_EQ(names[63], "server_stats_available");
    EXPECT_EQ(names[86], "server_on_foot_players");
}

TEST_F(Recording, RowsHold87ClassicValuesASecondApart)
{
    // The App is made under the player's decimal-comma locale, as the game would be.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    makeApp(data.path);
    for (int i = 0; i < 3; ++i) {
        app->performance.frameRing.push(16.667);
    }
    app->performance.beginFrame(16.667);
    app->performance.addScopeTime(PerformanceScope::Update, 2.25);
    app->performance.commitFrame();
    app->processUsage.memoryKnown = true;
    app->processUsage.processorKnown = true;
    app->processUsage.residentBytes = 123456789;
    app->cpuPercent = 12.5;
    app->world.parts.resize(2);

    app->togglePerformanceRecording();
    ASSERT_TRUE(app->performanceRecording.is_open());
    rowASecondLater();
    app->updatePerformanceRecording();  // the same second: no row
    rowASecondLater();
    rowASecondLater();
    app->togglePerformanceRecording();
    std::locale::global(previous);

    const std::vector<std::string> lines = split(readFile(app->performanceRecordingPath), '\n');
    ASSERT_EQ(lines.size(), 5u);  // header, three rows, nothing after the last line feed
    EXPECT_EQ(lines.back(), "");
    double lastSeconds = -1.0;
    for (std::size_t r = 1; r <= 3; ++r) {
        SCOPED_TRACE(r);
        const std::vector<std::string> v = split(lines[r], ',');
        ASSERT_EQ(v.size(), 87u);
        EXPECT_TRUE(std::regex_match(v[0], std::regex("[0-9]+\\.[0-9]{3}")));
        const double seconds = std::stod(v[0]);
        EXPECT_GE(seconds, lastSeconds + 1.0);
        lastSeconds = seconds;
        EXPECT_EQ(v[1], "0.7.43");
        EXPECT_EQ(v[2], "0");  // offline
        EXPECT_EQ(v[3], "16.667");
        EXPECT_EQ(v[6], "16.667");
        EXPECT_EQ(v[7], "2.250");
        EXPECT_EQ(v[8], "0.000");
        EXPECT_EQ(v[16], "123456789");
        EXPECT_EQ(v[17], "0");
        EXPECT_EQ(v[18], "12.500");
        EXPECT_EQ(v[19], "2");
        EXPECT_EQ(v[49], "48");  // the bodywork cache's limit
        EXPECT_EQ(v[55], "1");
        EXPECT_EQ(v[56], "0");  // private memory is never measured
        EXPECT_EQ(v[57], "1");
        EXPECT_EQ(v[63], "0");  // no server statistics offline
        EXPECT_EQ(v[75], "0.000");
    }
}

TEST_F(Recording, EachStartMakesANewFile)
{
    app->togglePerformanceRecording();
    const fs::path first = app->performanceRecordingPath;
    app->togglePerformanceRecording();
    // The names carry the start's millisecond: wait for the clock's next one.
    const auto started = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    while (std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) == started) {
    }
    app->togglePerformanceRecording();
    app->togglePerformanceRecording();
    EXPECT_NE(app->performanceRecordingPath, first);
    EXPECT_EQ(recordingsIn(folder).size(), 2u);
}

TEST_F(Recording, AFolderThatCannotBeMadeOrAFileThatCannotOpenLeavesItStopped)
{
    // A plain file where the folder belongs.
    std::ofstream(folder) << "not a folder";
    app->togglePerformanceRecording();
    EXPECT_EQ(app->notice, "Could not create the performance folder.");
    EXPECT_FALSE(app->performanceRecording.is_open());
    EXPECT_EQ(readFile(folder), "not a folder");

    // A data directory so deep that the folder can be made but no file path in it fits
    // the system's limit.
    fs::path deep = data.path / "deep";
    while (deep.string().size() + 101 < 4000) {
        deep /= std::string(100, 'd');
    }
    deep /= std::string(4080 - deep.string().size() - 13, 'e');
    ASSERT_EQ((deep / "performance").string().size(), 4080u);
    makeApp(deep);
    app->togglePerformanceRecording();
    EXPECT_EQ(app->notice, "Could not start the performance recording.");
    EXPECT_FALSE(app->performanceRecording.is_open());
    EXPECT_TRUE(app->performanceRecording.good());
    EXPECT_TRUE(fs::is_directory(deep / "performance"));
    EXPECT_TRUE(fs::is_empty(deep / "performance"));
}

TEST_F(Recording, AFailedWriteEndsTheRecording)
{
    app->togglePerformanceRecording();
    ASSERT_TRUE(app->performanceRecording.is_open());
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    rowASecondLater();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(app->notice, "Performance recording stopped: the file could not be written.");
    EXPECT_FALSE(app->performanceRecording.is_open());
    EXPECT_TRUE(app->performanceRecording.good());
    // Later frames write nothing, and F6 starts a new recording.
    rowASecondLater();
    app->togglePerformanceRecording();
    EXPECT_TRUE(app->performanceRecording.is_open());
    app->togglePerformanceRecording();
}

}  // namespace
}  // namespace korvale
