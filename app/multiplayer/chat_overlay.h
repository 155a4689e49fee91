#pragma once
// The playing screen's chat overlay: the recent messages wrapped into a panel at the
// lower left and, while the chat line is open, the field the message is typed in.
// Layout units of the 1440 x 900 layout throughout.

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "gfx/types.h"

namespace korvale {

constexpr double chatMessageLifetime = 12.0;  // seconds a message stays while the line is closed
constexpr float chatWrapWidth = 532.0f;
constexpr float chatTextSize = 19.0f;
constexpr float chatLinePitch = 25.0f;
constexpr std::size_t chatLinesShown = 7;
constexpr int32_t chatFieldId = 77;
constexpr std::size_t chatMaxBytes = 240;

struct ChatLine {
    std::string text;
    bool firstOfMessage = false;  // starts with the sender's name
    bool operator==(const ChatLine&) const = default;
};

// Width of a text at the chat size, unscaled layout units.
using ChatMeasure = std::function<float(const std::string&)>;

// Every message still shown (all while the line is open, else those younger than the
// lifetime at now, seconds of the window clock) as "name: text", wrapped oldest first.
// A line breaks at its last space past half of what fits, else hard after the last
// byte that fits; a continuation loses its leading spaces.
std::vector<ChatLine> wrapChatLog(const std::deque<App::ChatEntry>& log, bool chatOpen, double now,
                                  const ChatMeasure& measure);

struct ChatOverlayLayout {
    std::size_t skip = 0;   // oldest wrapped lines left out
    std::size_t shown = 0;  // lines drawn, at most chatLinesShown
    Rectangle panel{};      // zero size when no panel is drawn
    float firstLineY = 0.0f;
};

ChatOverlayLayout chatOverlayLayout(std::size_t lineCount, bool chatOpen);

}  // namespace korvale
