/*
 * Toggling opens a new CSV file and writes the column names, or closes the file that is open;
 * whether the stream is open is the only on/off state. While it is open, the update method appends
 * a row once at least a second has passed since the last one, taking its figures from the App's
 * own measurements, the renderer, the world and the network client. Columns are matched by
 * position alone, so the header and the chain of writes must stay in the same order. A failed
 * write ends the recording with a notice.
 */
#include <algorithm>
#include <chrono>
#include <locale>
#include <string>
#include <system_error>

#include "app/core/app.h"
#include "app/core/client_entry.h"
#include "app/state/performance_monitor.h"
#include "gfx/window.h"
#include "net/client/game_client.h"
#include "render/renderer/renderer_reports.h"
#include "render/renderer/renderer_statistics.h"

// The recording is a write-only log, read by people and spreadsheets, never by the
// game: a header of column names, then one row a second, each flushed as it is
// written so a crash loses at most the row in progress. Numbers use the classic
// locale whatever the player's, so a decimal comma can never split a column.

namespace korvale {

namespace {

// Each name here stands for one value written in updatePerformanceRecording, at the same position.
// A column added or removed in one place only shifts every later value under the wrong name. The
// closing newline matters too, since the first row is written straight after it.
constexpr const char* recordingHeader =
    "seconds,game,online,frame_avg_ms,frame_p95_ms,frame_p99_ms,frame_peak_ms,update_ms,network_ms,apply_ms,"
    "interpolate_ms,simulation_ms,audio_ms,scene_submit_ms,ui_submit_ms,present_wait_ms,rss_bytes,private_bytes,"
    "cpu_percent_one_core,parts,assemblies,drops,chests,triangles,terrain_tiles,pending_uploads,"
    "stream_last_prepare_ms,stream_commit_ms,rx_kib_s,tx_kib_s,rtt_ms,snapshot_age_ms,server_interval_ms,"
    "arrival_batch_ms,rebuild_ms,envelope_ms,decode_ms,decoded_per_second,coalesced_per_second,decoded_total,"
    "coalesced_total,wire_pending_bytes,pending_snapshot_packets,queued_snapshots,history_frames,history_span_ms,"
    "wire_snapshot_bytes,rebuilt_snapshot_bytes,weathered_models,weathered_limit,weathered_builds,"
    "weathered_vertex_bytes,resolved_surfaces,item_icons,horizon_sectors,memory_available,"
    "private_memory_available,cpu_available,wire_oldest_ms,decoded_queue_oldest_ms,hud_queries_ms,"
    "hud_information_age_ms,fixture_lights,server_stats_available,server_tick_mean_ms,server_tick_p95_ms,"
    "server_tick_peak_ms,server_tps,server_vehicles_ms,server_world_ms,server_players_ms,server_discovery_ms,"
    "server_ai_ms,server_snapshot_ms,server_wall_interval_ms,server_clamped_seconds,server_active_assemblies,"
    "server_dormant_assemblies,server_parts,server_drops,server_nearby_drops,server_player_movement_ms,"
    "server_player_combat_ms,server_player_survival_ms,server_player_state_ms,server_seated_players,"
    "server_on_foot_players\n";

// Floating values go out as double so a float and a double of one value print alike.
double real(double value)
{
    return value;
}

// Writes a condition as 1 or 0, so a spreadsheet can sum or filter the column.
int flag(bool value)
{
    return value ? 1 : 0;
}

}  // namespace

void App::togglePerformanceRecording()
{
    if (performanceRecording.is_open()) {
        // A failed close marks the stream failed; the next open clears it.
        performanceRecording.close();
        showNotice("Performance recording saved in the performance folder.");
        return;
    }
    const std::filesystem::path folder = saveRoot.parent_path() / "performance";
    // With an error code the call reports failure here instead of throwing. A folder that already
    // exists is not an error, so later recordings share it.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        showNotice("Could not create the performance folder.");
        return;
    }
    // The wall clock only serves to name the file, giving recordings started at different
    // milliseconds separate files; the truncating open below would empty one of the same name. Row
    // times come from the monotonic clock instead, which a change of the system time does not
    // disturb.
    const auto epochMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    performanceRecordingPath =
        folder / ("Korvale-" + std::string(clientVersion) + "-" + std::to_string(epochMs) + ".csv");
    performanceRecording.open(performanceRecordingPath, std::ios::out | std::ios::trunc);
    performanceRecording.imbue(std::locale::classic());
    if (performanceRecording.fail()) {
        // Drops the failure state so that it does not linger on the stream, which stays a member
        // of the App and is used again by the next attempt.
        performanceRecording.clear();
        showNotice("Could not start the performance recording.");
        return;
    }
    performanceRecording << recordingHeader;
    // Both times start equal, so the first row comes a full second after the start, and the
    // seconds column counts from here.
    recordingStartTime = monotonicNanoseconds();
    lastRecordingRowTime = recordingStartTime;
    showNotice("Performance recording on. F6 stops and saves it.");
}

void App::updatePerformanceRecording()
{
    if (!performanceRecording.is_open()) {
        return;
    }
    const int64_t now = monotonicNanoseconds();
    if (static_cast<double>(now - lastRecordingRowTime) / 1e9 < 1.0) {
        return;
    }
    // Set to the present time, not moved on by exactly one second. A row written at 1.016 s makes
    // the next one due at 2.016 s, and a stall of five seconds yields one late row, not a burst of
    // five.
    lastRecordingRowTime = now;

    const RingSummary frame = performance.frameRing.summary();
    const TerrainStreamStats stream = renderer.streamingStats();
    const net::NetworkStats& n = client.networkStats();
    const ServerMetrics& s = n.serverMetrics;
    const RendererCacheStats caches = renderer.cacheStats();
    double historySpanMs = 0.0;
    // A span needs two snapshots; with none or one it stays 0, and front and back are not read on
    // an empty queue. Server times of 10.00 and 10.15 s give 150 ms.
    if (snapshotQueue.size() >= 2) {
        historySpanMs = (snapshotQueue.back().timing.serverTime - snapshotQueue.front().timing.serverTime) * 1000.0;
    }
    const double hudAgeMs = std::max(0.0, (GetTime() - hudInformationTime) * 1000.0);

    std::ofstream& out = performanceRecording;
    // Fixed notation with three decimals affects only the floating values; counts and byte sizes
    // still print as whole numbers. A value of 0.0004 therefore appears as 0.000.
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(3);
    out << real(static_cast<double>(now - recordingStartTime) / 1e9) << ',' << clientVersion << ',' << flag(online)
        << ',' << frame.mean << ',' << frame.p95 << ',' << frame.p99 << ',' << frame.peak;
    // One column per ring, in the order the rings are stored. The header has nine names for them,
    // from update_ms to present_wait_ms, so the number and order of rings must agree with it.
    for (const SampleRing& ring : performance.scopeRings) {
        out << ',' << ring.mean();
    }
    // Private memory is not measured on this system: 0, flagged unavailable below.
    out << ',' << processUsage.residentBytes << ',' << 0 << ',' << cpuPercent << ',' << world.parts.size() << ','
        << world.assemblies.size() << ',' << world.looseItems.size() << ',' << world.storages.size() << ','
        << renderer.triangleCount() << ',' << stream.activeTiles << ',' << stream.pendingUploads << ','
        << real(stream.lastPrepareMs) << ',' << real(stream.lastUpdateMs);
    out << ',' << real(n.receiveKiBps) << ',' << real(n.sendKiBps) << ',' << real(n.latencyMs) << ','
        << real(n.snapshotAgeMs) << ',' << real(n.snapshotIntervalMs) << ',' << real(n.receiveIntervalMs) << ','
        << real(n.deltaMs) << ',' << real(n.envelopeMs) << ',' << real(n.worldDecodeMs) << ',' << decodedPerSecond
        << ',' << coalescedPerSecond << ',' << n.worldsDecoded << ',' << n.supersededSnapshots << ','
        << n.inputBufferBytes << ',' << n.pendingSnapshotFrames << ',' << n.queueLength << ',' << snapshotQueue.size()
        << ',' << historySpanMs << ',' << n.lastSnapshotFrameBytes << ',' << n.lastSnapshotTextBytes;
    out << ',' << caches.weatheredModels << ',' << caches.weatheredLimit << ',' << caches.weatheredBuilds << ','
        << caches.weatheredVertexBytes << ',' << caches.resolvedSurfaces << ',' << caches.itemIcons << ','
        << caches.horizonSectors << ',' << flag(processUsage.memoryKnown) << ',' << 0 << ','
        << flag(processUsage.processorKnown) << ',' << real(n.receiveBacklogMs) << ',' << real(n.oldestQueuedAgeMs)
        << ',' << real(hudQueryMs) << ',' << hudAgeMs << ',' << renderer.fixtureLightCount();
    // The server's figures go out as the record holds them, fresh or not.
    out << ',' << flag(s.stats_available) << ',' << real(s.tick_mean_ms) << ',' << real(s.tick_p95_ms) << ','
        << real(s.tick_peak_ms) << ',' << real(s.tps) << ',' << real(s.vehicles_ms) << ',' << real(s.world_ms) << ','
        << real(s.players_ms) << ',' << real(s.discovery_ms) << ',' << real(s.ai_ms) << ',' << real(s.snapshot_ms)
        << ',' << real(s.wall_interval_ms) << ',' << s.clamped_seconds << ',' << s.active_assemblies << ','
        << s.dormant_assemblies << ',' << s.parts << ',' << s.drops << ',' << s.nearby_drops << ','
        << real(s.player_movement_ms) << ',' << real(s.player_combat_ms) << ',' << real(s.player_survival_ms) << ','
        << real(s.player_state_ms) << ',' << s.seated_players << ',' << s.on_foot_players << '\n';
    out.flush();

    // Tested after the flush, because buffered output may only fail once it is really written.
    // Closing makes later updates return at once, and clearing comes last since the close can set
    // the failure state again.
    if (out.bad() || out.fail()) {
        out.close();
        out.clear();
        showNotice("Performance recording stopped: the file could not be written.");
    }
}

}  // namespace korvale
