/*
 * Builds and draws the text panel of performance figures, one of four pages at a time.
 * performanceOverlayFacts gathers the numbers from the App, performanceOverlayLines turns them
 * into coloured lines, and the free drawPerformanceOverlay places those lines on a panel sized for
 * the page. Text and panel size are chosen separately from the same facts, so both must agree on
 * when server measurements count as present. The facts hold pointers to the monitor and the
 * network figures, so they are good only while the App they came from lives.
 */
#include "app/screens/performance_overlay.h"

#include <string>

#include "app/core/app.h"
#include "app/core/client_entry.h"
#include "app/screens/hud_atlas.h"
#include "app/state/performance_monitor.h"
#include "app/state/ui.h"
#include "gfx/draw2d.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "net/client/game_client.h"

// Every page starts with the same five lines (title, keys, frame rate, frame times,
// send spacing) and ends with the footer at its own fixed y; the lines between are the
// page's. The text is rebuilt each visible frame: nothing is cached between frames.

namespace korvale {

namespace {

// The position in this table is the page number: performanceOverlayLines derives it from the
// address of the entry, and the switch there and the test for entry 3 in performancePanelLayout
// rely on the same order. Reordering needs all of them changed.
constexpr PerformancePageLayout pageLayouts[performancePageCount] = {
    {"OVERVIEW", 544.0f, 627.0f},
    {"NETWORK", 515.0f, 598.0f},
    {"SCENE AND MEMORY", 573.0f, 656.0f},
    {"SERVER SIMULATION", 631.0f, 714.0f},
};

// The server page without measurements holds six lines: its panel ends below them as
// the network page's does (footer one line step after the last, panel 31 below it),
// instead of reaching down over the vitals panel.
constexpr PerformancePageLayout serverPageUnavailable{"SERVER SIMULATION", 254.0f, 337.0f};

constexpr float panelX = 35.0f;
constexpr float panelY = 114.0f;
constexpr float panelWidth = 900.0f;
constexpr float lineX = 53.0f;
constexpr float firstLineY = 132.0f;
constexpr float lineStep = 29.0f;
constexpr float lineSize = 18.0f;
constexpr float lineSpacing = 0.5f;
constexpr Color panelTint{145, 151, 140, 244};
constexpr Color panelFill{20, 31, 30, 244};
constexpr double bytesPerMiB = 1048576.0;

// Narrowing to float leaves about seven significant digits, so byte totals are divided down to MiB
// before they come here.
std::string fmt(double value, int decimals)
{
    return formatFixed(static_cast<float>(value), decimals);
}

template <typename Count>
std::string count(Count value)
{
    return std::to_string(value);
}

std::string worldCountsLine(const PerformanceOverlayFacts& f)
{
    return "Parts " + count(f.parts) + " | assemblies " + count(f.assemblies) + " | drops " + count(f.drops) +
           " | chests " + count(f.chests);
}

// frame is handed in because the caller has already sorted that ring for the shared lines. The
// scope figures need only a mean, which the lambda reads from the rings without the sorted copy
// that summary makes. A mean covers committed frames, so the frame being measured now is not in
// it.
void overviewPage(const PerformanceOverlayFacts& f, const RingSummary& frame,
                  std::vector<PerformanceOverlayLine>& lines)
{
    const PerformanceMonitor& m = *f.monitor;
    const net::NetworkStats& n = *f.network;
    auto mean = [&](PerformanceScope scope) { return m.scopeRings[static_cast<std::size_t>(scope)].mean(); };
    // The peak is the largest frame time still in the ring, so a single long frame stays on show
    // until 240 newer samples have replaced it. A limit of 0 is shown as unlimited.
    lines.push_back({"PEAK " + fmt(frame.peak, 1) + " ms | VSync " + (f.vsync ? "ON" : "OFF") + " | cap " +
                         (f.fpsLimit == 0 ? std::string("unlimited") : count(f.fpsLimit)),
                     uiCream});
    lines.push_back({"CPU ms: update " + fmt(mean(PerformanceScope::Update), 2) + " | scene " +
                         fmt(mean(PerformanceScope::SceneSubmit), 2) + " | UI " +
                         fmt(mean(PerformanceScope::UiSubmit), 2),
                     uiCream});
    lines.push_back({"Inside update: net " + fmt(mean(PerformanceScope::Network), 2) + " | sim " +
                         fmt(mean(PerformanceScope::Simulation), 2) + " | audio " +
                         fmt(mean(PerformanceScope::Audio), 2),
                     uiCream});
    lines.push_back({"Optional targeting " + fmt(f.hudQueryMs, 2) + " ms | 100 ms refresh / 1.5 ms budget", uiSage});
    lines.push_back({"Present / wait " + fmt(mean(PerformanceScope::PresentWait), 2) + " ms (driver + VSync / cap)",
                     uiCream});
    lines.push_back({"Memory RSS " + formatResidentMemory(f.processUsage) + " | CPU " + fmt(f.cpuPercent, 1) +
                         "% (100% = one core)",
                     uiCream});
    lines.push_back({worldCountsLine(f), uiCream});
    // Both branches add two lines, so the terrain line after them keeps its row when a connection
    // starts or ends.
    if (f.online) {
        const RingSummary decode = m.decodeRing.summary();
        lines.push_back({"NET: RTT " + fmt(n.latencyMs, 1) + " ms | data age " + fmt(n.snapshotAgeMs, 1) + " ms | " +
                             fmt(f.receivedPerSecond, 1) + " updates/s",
                         uiSage});
        lines.push_back({"World decode " + fmt(decode.mean, 2) + " ms avg / " + fmt(decode.p95, 2) + " p95 | queue " +
                             count(n.pendingSnapshotFrames),
                         uiCream});
    } else {
        lines.push_back({"SINGLE PLAYER | simulation is local", uiSage});
        lines.push_back({"Network measurements appear when connected.", uiMuted});
    }
    lines.push_back({"Terrain tiles " + count(f.stream.activeTiles) + " | uploads waiting " +
                         count(f.stream.pendingUploads) + " | triangles " + count(f.triangles),
                     uiCream});
}

// Offline the page is two lines of explanation. Online it mixes three kinds of figures: the latest
// values kept by the client, rates refreshed about once a second, and averages or percentiles over
// the sample rings.
void networkPage(const PerformanceOverlayFacts& f, std::vector<PerformanceOverlayLine>& lines)
{
    if (!f.online) {
        lines.push_back({"No multiplayer connection.", uiSage});
        lines.push_back({"Connect to a server for live network measurements.", uiMuted});
        return;
    }
    const PerformanceMonitor& m = *f.monitor;
    const net::NetworkStats& n = *f.network;
    const RingSummary decode = m.decodeRing.summary();
    lines.push_back({"RTT " + fmt(n.latencyMs, 1) + " ms | newest data age " + fmt(n.snapshotAgeMs, 1) +
                         " ms | display delay " + fmt(f.displayDelayMs, 0) + " ms",
                     uiCream});
    lines.push_back({"Server cadence " + fmt(n.snapshotIntervalMs, 1) + " +/- " + fmt(n.snapshotJitterMs, 1) + " ms",
                     uiCream});
    lines.push_back({"Arrival batches " + fmt(n.receiveIntervalMs, 1) + " +/- " + fmt(n.receiveJitterMs, 1) +
                         " ms (TCP read batches)",
                     uiCream});
    // These rates come from App::sampleProcessStats, which divides the growth of the client's
    // totals by the time since its last sample, so they move in steps of a second or more and not
    // with each frame.
    lines.push_back({"Updates/s: received " + fmt(f.receivedPerSecond, 1) + " | decoded " + fmt(f.decodedPerSecond, 1) +
                         " | coalesced " + fmt(f.coalescedPerSecond, 1),
                     uiCream});
    lines.push_back({"World decode avg " + fmt(decode.mean, 2) + " | p95 " + fmt(decode.p95, 2) + " | peak " +
                         fmt(decode.peak, 2) + " ms",
                     uiSage});
    lines.push_back({"Last pump ms: rebuild " + fmt(n.deltaMs, 2) + " | envelope " + fmt(n.envelopeMs, 2) +
                         " | decode " + fmt(n.worldDecodeMs, 2),
                     uiCream});
    // A frame without this work counts as 0 in its ring: 6 ms of applying once in three frames
    // shows as 2.00, not 6.00.
    lines.push_back({"Apply " + fmt(m.scopeRings[static_cast<std::size_t>(PerformanceScope::Apply)].mean(), 2) +
                         " | interpolate " +
                         fmt(m.scopeRings[static_cast<std::size_t>(PerformanceScope::Interpolate)].mean(), 2) +
                         " ms (frame averages)",
                     uiCream});
    lines.push_back({"Pending " + count(n.inputBufferBytes) + " bytes / " + count(n.pendingSnapshotFrames) +
                         " updates | oldest " + fmt(n.receiveBacklogMs, 1) + " ms",
                     uiCream});
    // Both limits of 8 are part of the text; a change to the real queue sizes would not show here
    // by itself.
    lines.push_back({"History " + count(f.historyFrames) + "/8 frames | decoded queue " + count(n.queueLength) + "/8",
                     uiCream});
    lines.push_back({"Wire " + count(n.lastSnapshotFrameBytes) + " / rebuilt " + count(n.lastSnapshotTextBytes) +
                         " bytes | RX " + fmt(n.receiveKiBps, 1) + " KiB/s",
                     uiCream});
}

void scenePage(const PerformanceOverlayFacts& f, std::vector<PerformanceOverlayLine>& lines)
{
    const ProcessUsageSample& u = f.processUsage;
    // Private memory is not measured on this system; the sample carries no figure for it.
    lines.push_back({"RSS " + formatResidentMemory(u) + " | private unavailable", uiCream});
    lines.push_back({"CPU " + fmt(f.cpuPercent, 1) + "% of one core | process sampling 1 Hz", uiCream});
    lines.push_back({worldCountsLine(f), uiCream});
    const TerrainStreamStats& s = f.stream;
    lines.push_back({"Terrain " + count(s.activeTiles) + " active tiles | " + count(s.pendingUploads) +
                         " pending uploads",
                     uiCream});
    lines.push_back({"Last background prepare " + fmt(s.lastPrepareMs, 1) + " ms | preparing " +
                         (s.preparing ? "yes" : "no"),
                     uiCream});
    lines.push_back({"Last commit " + fmt(s.lastUpdateMs, 2) + " ms | peak " + fmt(s.peakUpdateMs, 2) + " ms",
                     uiCream});
    lines.push_back({"Terrain builds: initial " + count(s.initialBuilds) + " | background " +
                         count(s.backgroundBuilds) + " | complete " + count(s.completedBuilds),
                     uiCream});
    const RendererCacheStats& c = f.caches;
    // Vertex memory is counted in bytes and shown in MiB: 3145728 / 1048576 gives 3.0.
    lines.push_back({"Bodywork cache " + count(c.weatheredModels) + "/" + count(c.weatheredLimit) + " | builds " +
                         count(c.weatheredBuilds) + " | vertices " +
                         fmt(static_cast<double>(c.weatheredVertexBytes) / bytesPerMiB, 1) + " MiB",
                     uiCream});
    lines.push_back({"Icons " + count(c.itemIcons) + " | bounds " + count(c.bounds) + " | horizon sectors " +
                         count(c.horizonSectors) + " | remote rigs " + count(c.remoteRigs),
                     uiCream});
    lines.push_back({"Triangles " + count(f.triangles) + " | resolved surfaces " + count(f.resolvedSurfaces), uiCream});
    lines.push_back({"Seed " + count(f.seed) + " | pos " + fmt(f.playerX, 0) + ", " + fmt(f.playerZ, 0) + " | day " +
                         fmt(f.dayCount, 1),
                     uiCream});
    // quality and shadows come from the current options, but antiAliasing is copied from
    // startupAntiAliasing, so the AA part need not match the option set now. Any quality other
    // than 0 reads as standard.
    lines.push_back({std::string("Detail ") + (f.quality == 0 ? "economy" : "standard") + " | shadows " +
                         count(f.shadows) + " | AA " + (f.antiAliasing == 0 ? "off" : "4x requested"),
                     uiCream});
}

void serverPage(const PerformanceOverlayFacts& f, std::vector<PerformanceOverlayLine>& lines)
{
    const ServerMetrics& s = f.network->serverMetrics;
    // stats_available alone is not enough: the page also asks for a connection, so figures left
    // over from an earlier server are not shown offline. performancePanelLayout makes the same
    // test to pick the short panel; change both together.
    if (!f.online || !s.stats_available) {
        lines.push_back({"Server measurements unavailable (disconnected, waiting or stale).", uiSage});
        return;
    }
    lines.push_back({"Server tick avg " + fmt(s.tick_mean_ms, 2) + " | p95 " + fmt(s.tick_p95_ms, 2) + " | peak " +
                         fmt(s.tick_peak_ms, 1) + " ms",
                     uiSage});
    // The budget is 1000 ms / 60 = 16.67 ms for a tick, the measure for the tick times in the line
    // above.
    lines.push_back({"Budget 16.67 ms / 60 ticks per second | actual " + fmt(s.tps, 1) + " TPS", uiCream});
    lines.push_back({"Vehicles " + fmt(s.vehicles_ms, 2) + " | world / gardens / drops " + fmt(s.world_ms, 2) + " ms",
                     uiCream});
    lines.push_back({"Players " + fmt(s.players_ms, 2) + " | wildlife / raiders " + fmt(s.ai_ms, 2) + " ms", uiCream});
    lines.push_back({"Player ms: movement " + fmt(s.player_movement_ms, 2) + " | survival " +
                         fmt(s.player_survival_ms, 2),
                     uiCream});
    lines.push_back({"Player ms: combat " + fmt(s.player_combat_ms, 2) + " | state " + fmt(s.player_state_ms, 2),
                     uiCream});
    lines.push_back({"Players seated " + count(s.seated_players) + " | on foot " + count(s.on_foot_players), uiCream});
    lines.push_back({"Discovery " + fmt(s.discovery_ms, 2) + " ms avg | snapshot build " + fmt(s.snapshot_ms, 2) +
                         " ms",
                     uiCream});
    lines.push_back({"Domains: active " + count(s.active_assemblies) + " | dormant " + count(s.dormant_assemblies),
                     uiSage});
    lines.push_back({"Server persistent parts " + count(s.parts) + " | drops " + count(s.drops), uiCream});
    lines.push_back({"Drops within player interest " + count(s.nearby_drops) + " / " + count(s.drops), uiCream});
    // The accent colour marks any lost time at all, even an amount that three decimals print as
    // 0.000.
    lines.push_back({"Time lost to 250 ms stall clamp: " + fmt(s.clamped_seconds, 3) + " sec",
                     s.clamped_seconds > 0.0 ? uiAccent : uiSage});
    lines.push_back({"Server timings: last 240 ticks. Telemetry refreshes once per second.", uiMuted});
}

}  // namespace

const char* const performanceOverlayFooter =
    "CPU timings; scene/UI submit work, not GPU timings. Window: last 240 frames.";

// Accepts page numbers outside the table, so callers can step without wrapping. The remainder of a
// negative number is negative in C++, hence the added count: -1 gives (-1 + 4) % 4 = 3, and 5
// gives (1 + 4) % 4 = 1. The reference always points into pageLayouts, which callers use to find
// the index.
const PerformancePageLayout& performancePageLayout(int32_t page)
{
    const int32_t wrapped = ((page % performancePageCount) + performancePageCount) % performancePageCount;
    return pageLayouts[wrapped];
}

// Only the last page has a second layout. Comparing addresses tests the wrapped page, so
// facts.page 7 counts as the server page as well as 3. network may be null here, which is treated
// as no measurements; performanceOverlayLines needs it set.
const PerformancePageLayout& performancePanelLayout(const PerformanceOverlayFacts& facts)
{
    const PerformancePageLayout& layout = performancePageLayout(facts.page);
    const bool serverStats = facts.online && facts.network != nullptr && facts.network->serverMetrics.stats_available;
    return &layout == &pageLayouts[3] && !serverStats ? serverPageUnavailable : layout;
}

// The unknown case is separate so a missing reading is not shown as 0.0 MiB. A known 157286400
// bytes gives 150.0 MiB.
std::string formatResidentMemory(const ProcessUsageSample& usage)
{
    if (!usage.memoryKnown) {
        return "unavailable";
    }
    return fmt(static_cast<double>(usage.residentBytes) / bytesPerMiB, 1) + " MiB";
}

// Replaces the contents of lines with the five shared lines and then the page's own; the footer is
// not among them. monitor and network must both be set, whichever page is asked for.
void performanceOverlayLines(const PerformanceOverlayFacts& f, std::vector<PerformanceOverlayLine>& lines)
{
    lines.clear();
    const PerformancePageLayout& layout = performancePageLayout(f.page);
    // The offset in the table is the wrapped page number, 0 to 3: page 6 yields entry 2 and the
    // title shows 3/4.
    const int32_t page = static_cast<int32_t>(&layout - pageLayouts);
    const net::NetworkStats& n = *f.network;
    const bool serverStats = f.online && n.serverMetrics.stats_available;
    const RingSummary frame = f.monitor->frameRing.summary();

    lines.push_back({"PERFORMANCE " + count(page + 1) + "/4  |  " + layout.title + "  |  " + clientVersion, uiAccent});
    lines.push_back({std::string("F3 hide  |  Shift+F3 next page  |  F6 ") +
                         (f.recording ? "stop recording" : "record CSV"),
                     uiMuted});
    std::string rate = "Render FPS " + count(f.fps);
    if (serverStats) {
        rate += " | Server TPS " + fmt(n.serverMetrics.tps, 1) + " / 60 target";
    } else if (f.online) {
        rate += " | Server TPS unavailable";
    } else {
        rate += " | Local simulation";
    }
    lines.push_back({rate, uiSage});
    lines.push_back({"Frame avg " + fmt(frame.mean, 2) + " | p95 " + fmt(frame.p95, 2) + " | p99 " + fmt(frame.p99, 2) +
                         " ms",
                     uiCream});
    lines.push_back({serverStats ? "Snapshot send spacing " + fmt(n.serverMetrics.wall_interval_ms, 1) +
                                       " ms / 50 target"
                                 : std::string("Snapshot send spacing unavailable"),
                     uiMuted});

    switch (page) {
    case 0:
        overviewPage(f, frame, lines);
        break;
    case 1:
        networkPage(f, lines);
        break;
    case 2:
        scenePage(f, lines);
        break;
    default:
        serverPage(f, lines);
        break;
    }
}

// Takes the figures by value except monitor and network, which stay pointers into the App. Gather
// them again for each drawn frame, as the overlay does, since copied counts do not follow the App.
PerformanceOverlayFacts performanceOverlayFacts(const App& app)
{
    PerformanceOverlayFacts f;
    f.page = app.performancePage;
    f.online = app.online;
    f.recording = app.performanceRecording.is_open();
    f.fps = GetFPS();
    f.monitor = &app.performance;
    f.network = &app.client.networkStats();
    f.processUsage = app.processUsage;
    f.cpuPercent = app.cpuPercent;
    f.receivedPerSecond = app.receivedPerSecond;
    f.decodedPerSecond = app.decodedPerSecond;
    f.coalescedPerSecond = app.coalescedPerSecond;
    f.hudQueryMs = app.hudQueryMs;
    f.displayDelayMs = app.displayDelayMs;
    f.historyFrames = app.snapshotQueue.size();
    f.vsync = app.options.vsync;
    f.fpsLimit = app.options.fpsLimit;
    f.quality = app.options.quality;
    f.shadows = app.options.shadows;
    f.antiAliasing = app.startupAntiAliasing;
    f.parts = app.world.parts.size();
    f.assemblies = app.world.assemblies.size();
    f.drops = app.world.looseItems.size();
    f.chests = app.world.storages.size();
    f.seed = app.world.seed;
    f.playerX = app.world.playerPosition.x;
    f.playerZ = app.world.playerPosition.z;
    f.dayCount = app.world.dayCount;
    f.stream = app.renderer.streamingStats();
    f.caches = app.renderer.cacheStats();
    f.triangles = app.renderer.triangleCount();
    f.resolvedSurfaces = app.renderer.resolvedSurfaceCount();
    return f;
}

void drawPerformanceOverlay(const Ui& ui, const PerformanceOverlayFacts& facts)
{
    std::vector<PerformanceOverlayLine> lines;
    // Room for the longest page, 5 shared and 13 server lines, so the vector does not grow while
    // it is filled.
    lines.reserve(20);
    performanceOverlayLines(facts, lines);

    const PerformancePageLayout& layout = performancePanelLayout(facts);
    const Rectangle panel = ui.toScreen(Rectangle{panelX, panelY, panelWidth, layout.panelHeight});
    // Texture id 0 means that no skin is loaded, so a plain filled rectangle stands in.
    if (ui.skin.id != 0) {
        const HudAtlasRect& r = hudAtlasRect(HudAtlasEntry::DarkPanel);
        // A nine-patch keeps the corners at their own size and stretches only the parts between,
        // so one image fits each page's panel height.
        const NPatchInfo patch{Rectangle{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                                         static_cast<float>(r.height)},
                               r.left, r.top, r.right, r.bottom, NPATCH_NINE_PATCH};
        DrawTextureNPatch(ui.skin, patch, panel, Vector2{0.0f, 0.0f}, 0.0f, panelTint);
    } else {
        DrawRectangleRec(panel, panelFill);
    }

    float y = firstLineY;
    // y stays in layout units and moves on after each draw; position, size and spacing are scaled
    // only on the way to DrawTextEx, which takes pixels.
    auto line = [&](const std::string& text, Color colour) {
        DrawTextEx(ui.font, text.c_str(), ui.toScreen(lineX, y), lineSize * ui.scale, lineSpacing * ui.scale, colour);
        y += lineStep;
    };
    for (const PerformanceOverlayLine& l : lines) {
        line(l.text, l.colour);
    }
    y = layout.footerY;
    line(performanceOverlayFooter, uiMuted);
}

void App::drawPerformanceOverlay()
{
    // The namespace is needed: inside the class the plain name finds this method, which hides the
    // free function of the same name.
    korvale::drawPerformanceOverlay(ui, performanceOverlayFacts(*this));
}

}  // namespace korvale
