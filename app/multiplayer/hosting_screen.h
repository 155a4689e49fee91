#pragma once
// What the hosting screens share besides their App methods: the palette, the state
// and heat labels, and the layout constants of the list view and the slide.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "gfx/types.h"
#include "hosting/server_status.h"
#include "net/protocol/server_config.h"

namespace korvale {

struct Ui;

constexpr Color hostingPrimary{237, 224, 198, 255};  // names, values, enabled labels
constexpr Color hostingMuted{169, 169, 149, 255};    // secondary lines, idle state labels, hints
constexpr Color hostingAccent{221, 149, 77, 255};    // hover outlines, warnings, server errors
constexpr Color hostingRunning{140, 193, 174, 255};  // running servers, waiting progress
constexpr Color hostingDim{110, 117, 108, 255};      // labels of disabled rows and buttons

// Seconds the list and management views take to slide into each other.
constexpr double hostingSlideSeconds = 0.22;

// Where the two views stand during the slide: layout units each is drawn shifted
// along x, for the slide's progress (0 at its start, 1 at its end; clamped) toward
// the management view (managementOpen) or back to the list.
struct HostingSlideShifts {
    float list = 0.0f;
    float management = 0.0f;
};
HostingSlideShifts hostingSlideShifts(double progress, bool managementOpen);
// Seconds of frame time between two hosting ticks.
constexpr float hostingTickSeconds = 0.75f;
constexpr int32_t hostedRowsPerPage = 6;
// Bytes of server.log the log view holds.
constexpr std::size_t serverLogTailBytes = 65536;

// "STOPPED", "STARTING", "RUNNING", "SAVING & STOPPING", "NEEDS ATTENTION"; any
// other value reads "STOPPED".
std::string hostingStateLabel(ManagedServerState state);
// The heat clamped to 0..3: "OFF", "MILD", "STANDARD", "HARSH".
std::string hostingHeatLabel(int32_t heat);
// The last page of a list of count servers, six a page; 0 for an empty list.
int32_t lastHostedListPage(std::size_t count);

// The four rule lines of the list view's preview: seed and cycle, heat and camp, hunger
// and thirst, players and listing.
std::array<std::string, 4> hostedPreviewLines(const net::ServerConfig& config, const ManagedServerStatus& status);

// A panel in layout units: the skin's nine-patch tinted, or flat without the skin.
void drawHostingPanel(Ui& ui, float x, float y, float width, float height);
void drawHostingPanel(Ui& ui, float x, float y, float width, float height, Color tint);

}  // namespace korvale
