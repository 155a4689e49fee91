/*
 * Turns the chat log into wrapped lines, works out where they sit and draws them. drawChatOverlay
 * passes the log through wrapChatLog, hands the line count to chatOverlayLayout, and draws the
 * tail of the list that the layout's skip and shown select. The text measure comes in as a
 * function, so the wrapping itself needs no font or window.
 */
#include "app/multiplayer/chat_overlay.h"

#include "app/multiplayer/multiplayer_screen.h"
#include "gfx/draw2d.h"
#include "gfx/text.h"
#include "gfx/window.h"

// The wrapped list is rebuilt every frame from at most the 64 messages the App keeps;
// the measure works on unscaled sizes so the wrap does not follow the window size.

namespace korvale {

std::vector<ChatLine> wrapChatLog(const std::deque<App::ChatEntry>& log, bool chatOpen, double now,
                                  const ChatMeasure& measure)
{
    std::vector<ChatLine> lines;
    for (const App::ChatEntry& message : log) {
        if (!chatOpen && now - message.arrival >= chatMessageLifetime) {
            continue;
        }
        std::string s = message.name + ": " + message.text;
        bool first = true;
        while (!s.empty()) {
            std::size_t n = s.size();
            // Stops at one byte even if that byte is too wide, so each pass consumes something; a
            // zero-length line would loop forever.
            while (n >= 2 && measure(s.substr(0, n)) > chatWrapWidth) {
                --n;
            }
            if (n < s.size()) {
                // The byte just after the fitting prefix may be the space to break at.
                const std::size_t p = s.rfind(' ', n);
                // With n = 40 a space at index 21 is taken but one at 20 is not, so an early space
                // cannot leave a very short line. A space at 40 itself keeps all 40 fitting bytes.
                if (p != std::string::npos && p > n / 2) {
                    n = p;
                }
            }
            lines.push_back(ChatLine{s.substr(0, n), first});
            s.erase(0, n);
            const std::size_t start = s.find_first_not_of(' ');
            s.erase(0, start == std::string::npos ? s.size() : start);
            first = false;
        }
    }
    return lines;
}

ChatOverlayLayout chatOverlayLayout(std::size_t lineCount, bool chatOpen)
{
    ChatOverlayLayout layout;
    // Ten lines give skip 3 and shown 7, so the newest stay visible.
    layout.skip = lineCount > chatLinesShown ? lineCount - chatLinesShown : 0;
    layout.shown = lineCount - layout.skip;
    const float h = chatLinePitch * static_cast<float>(layout.shown);
    if (h > 0.0f || chatOpen) {
        // The bottom edge is fixed, at 494 open and 486 closed, and the panel grows upward. Three
        // closed lines make h 75: the panel starts at 393 and its first line at 402.
        layout.panel = chatOpen ? Rectangle{22.0f, 390.0f - h, 566.0f, 104.0f + h}
                                : Rectangle{22.0f, 468.0f - h, 566.0f, 18.0f + h};
    }
    layout.firstLineY = (chatOpen ? 399.0f : 477.0f) - h;
    return layout;
}

void App::drawChatOverlay()
{
    const Font& font = ui.font;
    const std::vector<ChatLine> lines =
        wrapChatLog(chatLog, chatOpen, GetTime(), [&font](const std::string& text) {
            return MeasureTextEx(font, text.c_str(), chatTextSize, 0.5f).x;
        });
    const ChatOverlayLayout layout = chatOverlayLayout(lines.size(), chatOpen);
    if (layout.panel.height > 0.0f) {
        // A short panel would crush the nine-patch's borders: it stays flat.
        if (layout.panel.height >= 90.0f && ui.skin.id != 0) {
            drawAtlasPanel(ui, layout.panel, Color{145, 151, 140, 235});
        } else {
            DrawRectangleRec(ui.toScreen(layout.panel), Color{20, 29, 26, 235});
        }
    }
    for (std::size_t i = 0; i < layout.shown; ++i) {
        const ChatLine& line = lines[layout.skip + i];
        ui.text(line.text, 36.0f, layout.firstLineY + chatLinePitch * static_cast<float>(i), chatTextSize,
                line.firstOfMessage ? uiSage : uiCream, false);
    }
    if (chatOpen) {
        drawTextField("CHAT / ENTER SENDS / ESC CANCELS", chatDraft, chatFieldId, chatMaxBytes, false, 36.0f, 400.0f,
                      535.0f, false);
    }
}

}  // namespace korvale
