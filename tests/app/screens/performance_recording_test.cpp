/*
 * Drives the App's performance recording through its toggle and per-frame update, then reads the
 * CSV file back from disk and checks it as text. Each test gets an App over a temporary data
 * directory, and time is simulated by moving the App's recording clocks back instead of sleeping.
 * A recording must be toggled on before an update can write a row, and toggled off before its file
 * is read. The tests cover the header, number formatting, the column each figure lands in, file
 * naming, and starts and writes that fail.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "net/client/game_client.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;

// Nanoseconds, the unit in which the App keeps its recording times.
constexpr int64_t second = 1'000'000'000;

// Keeps empty pieces, including one after a trailing separator: "a,b," gives "a", "b" and "".
// Empty text gives no pieces at all, not one empty piece.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    // getline reports the end of the stream instead of a last empty piece, so that piece is added
    // here. The line counts in the tests rely on it: a file that ends in a line feed yields one
    // more piece than it has lines.
    if (!text.empty() && text.back() == separator) {
        parts.push_back("");
    }
    return parts;
}

// Binary mode keeps the bytes as they are on disk, so sizes and line feeds can be compared
// exactly. A file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lists every entry, whatever its name. A missing folder gives an empty list, because
// directory_iterator would throw on it.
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
    // The grouping is the character with value 3, not the digit '3'. With it, 123456789 would
    // print as 123.456.789.
    std::string do_grouping() const override { return "\3"; }
};

// The member order matters: data comes first because folder is initialised from it, and because
// members are destroyed in reverse, so the App is gone before its directory is.
struct Recording : ::testing::Test {
    test::TempDir data;
    std::unique_ptr<App> app;
    fs::path folder = data.path / "performance";

    // Replaces any App the fixture already holds; tests call it again to change the locale or the
    // directory an App is made with. It leaves folder alone, which keeps pointing into the first
    // directory.
    void makeApp(const fs::path& dataDirectory)
    {
        app = std::make_unique<App>(dataDirectory / "saves", dataDirectory.string() + "/");
        app->screenTable = gameScreens();
    }
    void SetUp() override { makeApp(data.path); }
    // One row as if a second had passed since the last one.
    void rowASecondLater()
    {
        // Both times move together. The update then sees a full second since the last row, and the
        // row's own seconds figure, counted from the start, grows by at least one as well.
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
    // The 13 digits are the start time in milliseconds. The dots are escaped so that they match
    // only dots.
    EXPECT_TRUE(std::regex_match(app->performanceRecordingPath.filename().string(),
                                 std::regex("Korvale-0\\.7\\.43-[0-9]{13}\\.csv")));
    app->updatePerformanceRecording();  // less than a second in: no row
    app->togglePerformanceRecording();
    EXPECT_EQ(app->notice, "Performance recording saved in the performance folder.");
    EXPECT_FALSE(app->performanceRecording.is_open());

    // The path stays set after the stop, so the finished file can still be found.
    const std::string text = readFile(app->performanceRecordingPath);
    ASSERT_EQ(text.size(), 1408u);
    ASSERT_EQ(text.back(), '\n');
    // The final line feed is cut off first, or it would stay attached to the last name and the
    // comparison with names[86] would fail.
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
    // SetUp has already made an App, but a stream takes the global locale when it is constructed.
    // A new App is needed for its recording stream to start out with the decimal comma. The locale
    // owns the facet and deletes it.
    makeApp(data.path);
    // All frames have the same length, so the average and the peak must both read 16.667 however
    // many frames are counted.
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
    // The locale belongs to the whole process, so it is put back before the file is read and other
    // streams are made.
    std::locale::global(previous);

    const std::vector<std::string> lines = split(readFile(app->performanceRecordingPath), '\n');
    ASSERT_EQ(lines.size(), 5u);  // header, three rows, nothing after the last line feed
    EXPECT_EQ(lines.back(), "");
    // Starts below zero so that the first row is held only to 0.0 or more; each later row must be
    // at least a second past the one before.
    double lastSeconds = -1.0;
    for (std::size_t r = 1; r <= 3; ++r) {
        SCOPED_TRACE(r);
        const std::vector<std::string> v = split(lines[r], ',');
        // A decimal comma would show up here first: 16,667 would split into two fields and push
        // the count past 87.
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
        // Digit grouping would break this one, as a large whole number is where a thousands
        // separator appears.
        EXPECT_EQ(v[16], "123456789");
        EXPECT_EQ(v[17], "0");
        EXPECT_EQ(v[18], "12.500");
        EXPECT_EQ(v[19], "2");
        EXPECT_EQ(v[49], "48");  // the bodywork cache's limit
        // Columns 55 and 57 repeat memoryKnown and processorKnown, which tell a reader whether the
        // memory and processor figures were measured.
        EXPECT_EQ(v[55], "1");
        EXPECT_EQ(v[56], "0");  // private memory is never measured
        EXPECT_EQ(v[57], "1");
        EXPECT_EQ(v[63], "0");  // no server statistics offline
        // The server's clamped seconds: without statistics the field is still filled, with a zero
        // in the usual three decimals, so the row keeps its 87 columns.
        EXPECT_EQ(v[75], "0.000");
    }
}

// The header names the 87 columns in the order a spreadsheet reads them.
TEST_F(Recording, TheHeaderNamesTheColumnsInOrder)
{
    app->togglePerformanceRecording();
    app->togglePerformanceRecording();
    // Comparing the whole file catches a renamed, moved, added or missing column, and also any row
    // written after so short a run.
    EXPECT_EQ(readFile(app->performanceRecordingPath),
              "seconds,game,online,frame_avg_ms,frame_p95_ms,frame_p99_ms,frame_peak_ms,update_ms,network_ms,"
              "apply_ms,interpolate_ms,simulation_ms,audio_ms,scene_submit_ms,ui_submit_ms,present_wait_ms,"
              "rss_bytes,private_bytes,cpu_percent_one_core,parts,assemblies,drops,chests,triangles,terrain_tiles,"
              "pending_uploads,stream_last_prepare_ms,stream_commit_ms,rx_kib_s,tx_kib_s,rtt_ms,snapshot_age_ms,"
              "server_interval_ms,arrival_batch_ms,rebuild_ms,envelope_ms,decode_ms,decoded_per_second,"
              "coalesced_per_second,decoded_total,coalesced_total,wire_pending_bytes,pending_snapshot_packets,"
              "queued_snapshots,history_frames,history_span_ms,wire_snapshot_bytes,rebuilt_snapshot_bytes,"
              "weathered_models,weathered_limit,weathered_builds,weathered_vertex_bytes,resolved_surfaces,"
              "item_icons,horizon_sectors,memory_available,private_memory_available,cpu_available,wire_oldest_ms,"
              "decoded_queue_oldest_ms,hud_queries_ms,hud_information_age_ms,fixture_lights,"
              "server_stats_available,server_tick_mean_ms,server_tick_p95_ms,server_tick_peak_ms,server_tps,"
              "server_vehicles_ms,server_world_ms,server_players_ms,server_discovery_ms,server_ai_ms,"
              "server_snapshot_ms,server_wall_interval_ms,server_clamped_seconds,server_active_assemblies,"
              "server_dormant_assemblies,server_parts,server_drops,server_nearby_drops,server_player_movement_ms,"
              "server_player_combat_ms,server_player_survival_ms,server_player_state_ms,server_seated_players,"
              "server_on_foot_players\n");
}

// Every figure a row can carry here differs from the others, so each lands under its
// own name or the row says which one moved.
TEST_F(Recording, EachFigureLandsUnderItsOwnColumn)
{
    // The lengths 1 to 100 give each statistic its own value: the mean is 5050 / 100 = 50.5, the
    // 95th percentile 95, the 99th 99 and the peak 100.
    for (int ms = 1; ms <= 100; ++ms) {
        app->performance.frameRing.push(static_cast<double>(ms));
    }
    for (std::size_t scope = 0; scope < performanceScopeCount; ++scope) {
        // Each scope gets its own multiple of a quarter: the first gives 0.250 under update_ms,
        // the ninth 2.250 under present_wait_ms. The scopes' order must therefore match the order
        // of those columns.
        app->performance.scopeRings[scope].push(0.25 * static_cast<double>(scope + 1));
    }
    app->processUsage.residentBytes = 123456789;
    app->processUsage.memoryKnown = true;
    // Set apart from memoryKnown so that swapped availability columns would show. The processor
    // figure is still written as 12.500 while cpu_available reads 0.
    app->processUsage.processorKnown = false;
    app->cpuPercent = 12.5;
    app->world.parts.resize(2);
    app->world.assemblies.resize(3);
    app->world.looseItems.resize(4);
    app->world.storages.resize(5);
    app->decodedPerSecond = 7.25;
    app->coalescedPerSecond = 3.5;
    // The history span runs from the first to the last server time: 10.125 - 10.0 seconds is 125
    // ms. Measuring between neighbours would give 50 or 75 instead.
    for (const double serverTime : {10.0, 10.05, 10.125}) {
        net::Snapshot snapshot;
        snapshot.timing.serverTime = serverTime;
        app->snapshotQueue.push_back(snapshot);
    }
    app->hudQueryMs = 1.75f;
    // The connection's record as a session would have left it.
    net::NetworkStats& n = const_cast<net::NetworkStats&>(app->client.networkStats());
    // The fractional figures are multiples of a quarter, which a float holds exactly, so their
    // three printed decimals are exact too.
    n.receiveKiBps = 1.25f;
    n.sendKiBps = 2.5f;
    n.latencyMs = 3.75f;
    n.snapshotAgeMs = 5.0f;
    n.snapshotIntervalMs = 6.25f;
    n.receiveIntervalMs = 7.5f;
    // Several fields are recorded under a different name: this one lands under rebuild_ms,
    // receiveIntervalMs under arrival_batch_ms, supersededSnapshots under coalesced_total and
    // receiveBacklogMs under wire_oldest_ms.
    n.deltaMs = 8.75f;
    n.envelopeMs = 10.0f;
    n.worldDecodeMs = 11.25f;
    n.worldsDecoded = 12;
    n.supersededSnapshots = 13;
    n.inputBufferBytes = 14;
    n.pendingSnapshotFrames = 15;
    n.queueLength = 16;
    n.lastSnapshotFrameBytes = 17;
    n.lastSnapshotTextBytes = 18;
    n.receiveBacklogMs = 19.25f;
    n.oldestQueuedAgeMs = 20.5f;
    ServerMetrics& m = n.serverMetrics;
    // Recorded independently of online: this row reads server_stats_available 1 and online 0.
    m.stats_available = true;
    m.tick_mean_ms = 21.25f;
    m.tick_p95_ms = 22.5f;
    m.tick_peak_ms = 23.75f;
    m.tps = 60.0f;
    m.vehicles_ms = 25.0f;
    m.world_ms = 26.25f;
    m.players_ms = 27.5f;
    m.discovery_ms = 28.75f;
    m.ai_ms = 30.0f;
    m.snapshot_ms = 31.25f;
    m.wall_interval_ms = 32.5f;
    m.clamped_seconds = 33.75;
    m.active_assemblies = 34;
    m.dormant_assemblies = 35;
    m.parts = 36;
    m.drops = 37;
    m.nearby_drops = 38;
    m.player_movement_ms = 39.25f;
    m.player_combat_ms = 40.5f;
    m.player_survival_ms = 41.75f;
    m.player_state_ms = 43.0f;
    m.seated_players = 44;
    m.on_foot_players = 45;

    app->togglePerformanceRecording();
    rowASecondLater();
    app->togglePerformanceRecording();
    const std::vector<std::string> lines = split(readFile(app->performanceRecordingPath), '\n');
    // The header, one row and the empty piece after the last line feed.
    ASSERT_EQ(lines.size(), 3u);
    const std::vector<std::string> names = split(lines[0], ',');
    const std::vector<std::string> row = split(lines[1], ',');
    ASSERT_EQ(names.size(), 87u);
    // Both counts must hold before names and fields are paired by index below.
    ASSERT_EQ(row.size(), 87u);
    std::map<std::string, std::string> value;
    for (std::size_t i = 0; i < names.size(); ++i) {
        value[names[i]] = row[i];
    }

    // Compared as text, so the number of decimals is checked along with the value. Columns this
    // test does not plant, such as seconds and triangles, are mostly left out.
    const std::pair<const char*, const char*> expected[] = {
        {"game", "0.7.43"},
        {"online", "0"},
        {"frame_avg_ms", "50.500"},
        {"frame_p95_ms", "95.000"},
        {"frame_p99_ms", "99.000"},
        {"frame_peak_ms", "100.000"},
        {"update_ms", "0.250"},
        {"network_ms", "0.500"},
        {"apply_ms", "0.750"},
        {"interpolate_ms", "1.000"},
        {"simulation_ms", "1.250"},
        {"audio_ms", "1.500"},
        {"scene_submit_ms", "1.750"},
        {"ui_submit_ms", "2.000"},
        {"present_wait_ms", "2.250"},
        {"rss_bytes", "123456789"},
        {"cpu_percent_one_core", "12.500"},
        {"parts", "2"},
        {"assemblies", "3"},
        {"drops", "4"},
        {"chests", "5"},
        {"rx_kib_s", "1.250"},
        {"tx_kib_s", "2.500"},
        {"rtt_ms", "3.750"},
        {"snapshot_age_ms", "5.000"},
        {"server_interval_ms", "6.250"},
        {"arrival_batch_ms", "7.500"},
        {"rebuild_ms", "8.750"},
        {"envelope_ms", "10.000"},
        {"decode_ms", "11.250"},
        {"decoded_per_second", "7.250"},
        {"coalesced_per_second", "3.500"},
        {"decoded_total", "12"},
        {"coalesced_total", "13"},
        {"wire_pending_bytes", "14"},
        {"pending_snapshot_packets", "15"},
        {"queued_snapshots", "16"},
        {"history_frames", "3"},
        {"history_span_ms", "125.000"},
        {"wire_snapshot_bytes", "17"},
        {"rebuilt_snapshot_bytes", "18"},
        {"weathered_limit", "48"},
        {"memory_available", "1"},
        {"cpu_available", "0"},
        {"wire_oldest_ms", "19.250"},
        {"decoded_queue_oldest_ms", "20.500"},
        {"hud_queries_ms", "1.750"},
        {"server_stats_available", "1"},
        {"server_tick_mean_ms", "21.250"},
        {"server_tick_p95_ms", "22.500"},
        {"server_tick_peak_ms", "23.750"},
        {"server_tps", "60.000"},
        {"server_vehicles_ms", "25.000"},
        {"server_world_ms", "26.250"},
        {"server_players_ms", "27.500"},
        {"server_discovery_ms", "28.750"},
        {"server_ai_ms", "30.000"},
        {"server_snapshot_ms", "31.250"},
        {"server_wall_interval_ms", "32.500"},
        {"server_clamped_seconds", "33.750"},
        {"server_active_assemblies", "34"},
        {"server_dormant_assemblies", "35"},
        {"server_parts", "36"},
        {"server_drops", "37"},
        {"server_nearby_drops", "38"},
        {"server_player_movement_ms", "39.250"},
        {"server_player_combat_ms", "40.500"},
        {"server_player_survival_ms", "41.750"},
        {"server_player_state_ms", "43.000"},
        {"server_seated_players", "44"},
        {"server_on_foot_players", "45"},
    };
    // Looking up a name the header lacks adds an empty string, so a missing column fails the
    // comparison and is reported by name.
    for (const auto& [name, text] : expected) {
        EXPECT_EQ(value[name], text) << name;
    }
}

TEST_F(Recording, EachStartMakesANewFile)
{
    app->togglePerformanceRecording();
    // A copy, because the next start replaces the App's path.
    const fs::path first = app->performanceRecordingPath;
    app->togglePerformanceRecording();
    // The names carry the start's millisecond: wait for the clock's next one.
    const auto started = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    // The sample was taken after the first recording started, so once the clock moves past it, it
    // has also passed the millisecond in the first file's name.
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
    // The failed start must leave the file that is in the way untouched.
    EXPECT_EQ(readFile(folder), "not a folder");

    // A data directory so deep that the folder can be made but no file path in it fits
    // the system's limit.
    fs::path deep = data.path / "deep";
    // Adds 101 characters a turn, a slash and 100 letters, and stops short of 4000. Components
    // stay well under the usual 255-character limit for a single name.
    while (deep.string().size() + 101 < 4000) {
        deep /= std::string(100, 'd');
    }
    // The 13 is the slash before this component plus the 12 characters of "/performance". From a
    // length of 3950 it adds 117 letters: 3950 + 1 + 117 + 12 = 4080. A slash and the 32-character
    // file name then make 4113, over Linux's limit of 4096.
    deep /= std::string(4080 - deep.string().size() - 13, 'e');
    ASSERT_EQ((deep / "performance").string().size(), 4080u);
    makeApp(deep);
    app->togglePerformanceRecording();
    EXPECT_EQ(app->notice, "Could not start the performance recording.");
    EXPECT_FALSE(app->performanceRecording.is_open());
    // A failed open sets the stream's fail bit; the App has to clear it so that the stream is left
    // as if never used.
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
    // Exceeding the size limit raises SIGXFSZ, which ends the process by default. It must be
    // ignored before the limit drops, so that the write returns an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    rowASecondLater();
    // Restored before any expectation runs, since the limit holds for every file the process
    // writes. The signal's handler comes back only once the limit is lifted.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // The notice is already there after the update, without a stop, so the failure has to surface
    // when the row is written and not when the file is closed.
    EXPECT_EQ(app->notice, "Performance recording stopped: the file could not be written.");
    EXPECT_FALSE(app->performanceRecording.is_open());
    EXPECT_TRUE(app->performanceRecording.good());
    // Later frames write nothing, and F6 starts a new recording.
    rowASecondLater();
    // The toggle starts a recording here instead of stopping one, because the failed write has
    // already closed the old one.
    app->togglePerformanceRecording();
    EXPECT_TRUE(app->performanceRecording.is_open());
    app->togglePerformanceRecording();
}

}  // namespace
}  // namespace korvale
