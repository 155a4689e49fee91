#pragma once
// The Multiplayer screen's list geometry and column texts, which need no window, and
// the drawing steps its panels share.

#include <cstdint>
#include <string>

#include "gfx/types.h"

namespace korvale {

namespace net {
struct ServerListing;
}
struct TextFieldState;
struct Ui;

// Layout units: the top of the first row and the distance between rows.
constexpr float serverListTop = 244.0f;
constexpr float serverRowStep = 57.0f;

// The list's bottom edge in layout units: 586 on the direct-connections tab, else 757.
float serverListBottom(int32_t tab);
// Whole rows between the list's top and its bottom: 6 on tab 3, else 9.
int32_t visibleServerRows(int32_t tab);
// The greatest list scroll, at least 0.
int32_t greatestListScroll(int32_t rows, int32_t visibleRows);

// The thumb of a track of trackHeight layout units starting at serverListTop.
struct ScrollThumb {
    float top = 0.0f;     // layout units
    float height = 0.0f;  // layout units
};
ScrollThumb scrollThumb(int32_t rows, int32_t visibleRows, int32_t scroll, float trackHeight);

// How long ago a join was, from its age in whole seconds: "just now" up to 59 s (and
// for a time in the future), then "5m ago", "2h ago", "3d ago".
std::string joinAgeText(int64_t ageSeconds);

// The next focused field starts with its caret at the end of its text.
void resetCaretMemory(TextFieldState& state);
// The HUD atlas's panel nine-patch over a layout rectangle; needs the skin loaded.
void drawAtlasPanel(const Ui& ui, Rectangle layout, Color tint);
// The mouse is over the layout rectangle.
bool mouseOver(const Ui& ui, Rectangle layout);

// "Refreshing...", "Not refreshed" before any status results (lastRefreshTime < 0),
// else "Updated 12 sec ago"; times in seconds of the window clock.
std::string refreshStateText(bool refreshing, double lastRefreshTime, double now);

// The players column: "3 / 8", "3 / INF" without a limit, "--" unless online.
std::string playersColumnText(const net::ServerListing& listing);

}  // namespace korvale
