/*
 * Turns the hosted server's log text into rows that fit the panel, and draws them with scrolling
 * and a follow mode. drawServerLog calls wrapServerLog only when the text, the width or the font
 * size changes, and keeps the result in serverLogLines; other frames reuse those rows.
 * wrapServerLog hides addresses, splits at newlines and hands each line that isn't empty to
 * cutPiece. serverLogFollow and serverLogScroll together choose the first row shown: while
 * following, the end of the log wins over the stored position.
 */
#include "app/multiplayer/server_log_view.h"

#include <algorithm>
#include <cmath>

#include "app/core/app.h"
#include "app/core/endpoint_text.h"
#include "app/multiplayer/hosting_screen.h"
#include "gfx/collision.h"
#include "gfx/draw2d.h"
#include "gfx/input.h"
#include "gfx/text.h"

// The wrap runs on the main thread whenever the followed log grows, so each cut is
// found by halving, starting from the previous cut: in plain ASCII a prefix's width never
// shrinks as bytes are added, which makes the longest prefix that fits the same one a
// byte-by-byte search from 180 down would find. Other bytes take that search itself.

namespace korvale {

namespace {

constexpr float textSpacing = 0.5f;

// guess: the previous cut, where the next one of a long line usually falls too.
void cutPiece(const std::string& piece, float maxWidth, const LogTextMeasure& measure,
              std::vector<std::string>& lines, std::size_t& guess)
{
    std::size_t from = 0;
    // Each pass emits at least one byte, even one wider than maxWidth, so the loop ends for any
    // width.
    while (from < piece.size()) {
        const std::size_t longest = std::min(piece.size() - from, serverLogMaxLineBytes);
        auto fits = [&](std::size_t n) { return measure(piece.substr(from, n)) <= maxWidth; };
        std::size_t n = longest;
        // A cut UTF-8 sequence measures as one fallback glyph per byte, so a prefix can be
        // wider than a longer one; there only the byte-by-byte search finds the right cut.
        const bool plainBytes = std::all_of(piece.begin() + static_cast<std::ptrdiff_t>(from),
                                            piece.begin() + static_cast<std::ptrdiff_t>(from + longest),
                                            [](char c) { return c != '\0' && static_cast<unsigned char>(c) < 0x80; });
        if (!plainBytes) {
            while (n > 1 && !fits(n)) {
                --n;
            }
        } else if (!fits(longest)) {
            // Invariant: lo fits (or is the one-byte floor), hi does not.
            std::size_t lo = 1;
            std::size_t hi = longest;
            // A usable guess settles most cuts in three measurements. With longest 180 and guess
            // 60, 180 is too wide, 60 fits and 61 does not, so lo and hi are already neighbours
            // and the halving below is skipped.
            if (guess > 1 && guess < longest) {
                if (fits(guess)) {
                    lo = guess;
                    if (!fits(guess + 1)) {
                        hi = guess + 1;
                    } else {
                        lo = guess + 1;
                    }
                } else {
                    hi = guess;
                }
            }
            while (hi - lo > 1) {
                // With hi - lo above 1, mid lies strictly between them, so the range shrinks on
                // every pass.
                const std::size_t mid = lo + (hi - lo) / 2;
                if (fits(mid)) {
                    lo = mid;
                } else {
                    hi = mid;
                }
            }
            n = lo;
            // Only a cut forced by the width updates the guess. The short tail of a line fits
            // whole and would be a poor hint for the next long line.
            guess = n;
        }
        lines.push_back(piece.substr(from, n));
        from += n;
    }
}

}  // namespace

std::vector<std::string> wrapServerLog(const std::string& text, float maxWidth, const LogTextMeasure& measure)
{
    // Hiding runs on the whole text before any cut, so an address can't be split over two rows
    // first and then go unrecognised.
    const std::string hidden = hideAddresses(text);
    std::vector<std::string> lines;
    std::size_t guess = 0;
    std::size_t start = 0;
    while (start < hidden.size()) {
        std::size_t end = hidden.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) {
            end = hidden.size();
        }
        std::string piece = hidden.substr(start, end - start);
        if (!piece.empty() && piece.back() == '\r') {
            piece.pop_back();
        }
        if (piece.empty()) {
            // A blank log line keeps its own row: "a\r\n\nb\n" gives "a", "" and "b".
            lines.emplace_back();
        } else {
            cutPiece(piece, maxWidth, measure, lines, guess);
        }
        start = last ? hidden.size() : end + 1;
    }
    return lines;
}

int32_t serverLogVisibleRows(float height, float lineHeight)
{
    // Of the 91 units, 47 lie above the first row and 44 below the last, which clears the buttons
    // that start 36 from the bottom. A height of 338 with 22 per row leaves 247 / 22, cut to 11
    // rows.
    return std::max(1, static_cast<int32_t>((height - 91.0f) / lineHeight));
}

std::string serverLogRange(int32_t first, int32_t rows, int32_t total)
{
    // first counts from 0 but the text counts from 1: first 20, rows 11 and total 25 give "21-25 /
    // 25". An empty log gives "0-0 / 0".
    const int32_t a = total == 0 ? 0 : first + 1;
    const int32_t b = std::min(first + rows, total);
    return std::to_string(a) + "-" + std::to_string(b) + " / " + std::to_string(total);
}

void App::drawServerLog(bool expanded, float x, float y, float width, float height)
{
    if (height >= 90.0f && width >= 220.0f && ui.skin.id != 0) {
        float px = x, py = y, pw = width, ph = height;
        if (width >= 1400.0f && height >= 880.0f) {
            DrawRectangleRec(ui.toScreen(Rectangle{x, y, width, height}), Color{9, 14, 14, 215});
            px += 22.0f;
            py += 22.0f;
            pw -= 44.0f;
            ph -= 44.0f;
        }
        drawHostingPanel(ui, px, py, pw, ph);
    } else {
        DrawRectangleRec(ui.toScreen(Rectangle{x, y, width, height}), Color{25, 33, 30, 245});
    }
    ui.label("SERVER LOG", x + 20.0f, y + 17.0f);
    const float size = expanded ? 18.0f : 16.0f;
    const float lineHeight = expanded ? 25.0f : 22.0f;
    if (serverLogText != serverLogWrapText || width != serverLogWrapWidth || size != serverLogWrapFontSize) {
        serverLogWrapText = serverLogText;
        serverLogWrapWidth = width;
        serverLogWrapFontSize = size;
        const Font font = ui.font;
        // The 40 units are the 20-unit text margins on both sides.
        serverLogLines = wrapServerLog(serverLogText, width - 40.0f, [&](const std::string& t) {
            return MeasureTextEx(font, t.c_str(), size, textSpacing).x;
        });
    }
    const int32_t total = static_cast<int32_t>(serverLogLines.size());
    const int32_t rows = serverLogVisibleRows(height, lineHeight);
    const int32_t lastFirst = std::max(0, total - rows);

    const float wheel = GetMouseWheelMove();
    // The wheel area ends 42 units above the panel's bottom, so it leaves out the button row.
    const Rectangle area = ui.toScreen(Rectangle{x + 8.0f, y + 43.0f, width - 16.0f, height - 85.0f});
    if (wheel != 0.0f && CheckCollisionPointRec(GetMousePosition(), area)) {
        if (serverLogFollow) {
            // Rows may have been added since the last frame, so scrolling starts from the present
            // end and not from the stored position.
            serverLogScroll = lastFirst;
        }
        serverLogFollow = false;
        serverLogScroll -= static_cast<int32_t>(std::trunc(wheel * 3.0f));
        serverLogScroll = std::clamp(serverLogScroll, 0, lastFirst);
        // Only a downward turn that reaches the end resumes following; an upward turn leaves it
        // off.
        if (wheel < 0.0f && serverLogScroll == lastFirst) {
            serverLogFollow = true;
        }
    }
    // A rewrap can leave fewer rows than before, so the stored position is clamped again even
    // without wheel input.
    const int32_t first = serverLogFollow ? lastFirst : std::clamp(serverLogScroll, 0, lastFirst);
    serverLogScroll = first;

    for (int32_t i = 0; i < rows && first + i < total; ++i) {
        ui.text(serverLogLines[static_cast<std::size_t>(first + i)], x + 20.0f,
                y + 47.0f + static_cast<float>(i) * lineHeight, size, hostingPrimary, false);
    }
    if (total == 0) {
        ui.text("No server output yet.", x + 20.0f, y + 51.0f, 18.0f, hostingMuted, false);
    }
    if (drawListRow(serverLogFollow ? "LIVE" : "FOLLOW", true, serverLogFollow, x + 18.0f, y + height - 36.0f,
                    116.0f, 27.0f)) {
        // The rows above are already drawn, so the jump to the end shows in the next frame.
        serverLogFollow = true;
        serverLogScroll = lastFirst;
    }
    ui.text(serverLogRange(first, rows, total), x + 146.0f, y + height - 29.0f, 14.0f, hostingMuted, false);
    if (!expanded && drawListRow("EXPAND", true, false, x + width - 145.0f, y + height - 36.0f, 127.0f, 27.0f)) {
        setScreen(Screen::ServerLog);
    }
}

}  // namespace korvale
