#pragma once
// The F3 panel's pages of live measurements: the lines are built from one record of
// what the App, the network client and the renderer report, so the same text can be
// checked without a connection or a loaded renderer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/types.h"
#include "platform/process_usage.h"
#include "render/renderer/renderer_reports.h"
#include "render/renderer/renderer_statistics.h"

namespace korvale {

namespace net {
struct NetworkStats;
}
struct PerformanceMonitor;
struct Ui;
class App;

constexpr int32_t performancePageCount = 4;

// One page's title, its panel height and the y of its footer line, in layout units.
struct PerformancePageLayout {
    const char* title;
    float panelHeight;
    float footerY;
};
const PerformancePageLayout& performancePageLayout(int32_t page);

struct PerformanceOverlayLine {
    std::string text;
    Color colour;
};

// Everything a page reads, gathered from the App once per drawn frame.
struct PerformanceOverlayFacts {
    int32_t page = 0;  // 0..3
    bool online = false;
    bool recording = false;
    int32_t fps = 0;
    const PerformanceMonitor* monitor = nullptr;  // never null when lines are built
    const net::NetworkStats* network = nullptr;   // never null when lines are built
    ProcessUsageSample processUsage;
    double cpuPercent = 0.0;
    double receivedPerSecond = 0.0;
    double decodedPerSecond = 0.0;
    double coalescedPerSecond = 0.0;
    float hudQueryMs = 0.0f;
    float displayDelayMs = 0.0f;
    std::size_t historyFrames = 0;  // snapshots kept for interpolation
    bool vsync = false;
    int32_t fpsLimit = 0;  // 0 = unlimited
    int32_t quality = 0;
    int32_t shadows = 0;
    int32_t antiAliasing = 0;  // as the window was opened
    std::size_t parts = 0;
    std::size_t assemblies = 0;
    std::size_t drops = 0;
    std::size_t chests = 0;
    uint32_t seed = 0;
    double playerX = 0.0;  // metres
    double playerZ = 0.0;
    float dayCount = 0.0f;
    TerrainStreamStats stream;
    RendererCacheStats caches;
    uint32_t triangles = 0;
    int32_t resolvedSurfaces = 0;
};

// The App's figures of this frame; the record points into the App.
PerformanceOverlayFacts performanceOverlayFacts(const App& app);

// The panel with the page's lines and footer, in the layout of ui.
void drawPerformanceOverlay(const Ui& ui, const PerformanceOverlayFacts& facts);
// The panel and footer the facts' page is drawn with: the page's own, except the
// shorter one of the server page while its measurements are unavailable.
const PerformancePageLayout& performancePanelLayout(const PerformanceOverlayFacts& facts);

// The page's lines in drawing order, the footer not included; lines is cleared first.
void performanceOverlayLines(const PerformanceOverlayFacts& facts, std::vector<PerformanceOverlayLine>& lines);

// The footer line every page ends with.
extern const char* const performanceOverlayFooter;

// "unavailable" when the resident size could not be read, else MiB with one decimal.
std::string formatResidentMemory(const ProcessUsageSample& usage);

}  // namespace korvale
