/*
 * Wraps paragraphs to a width, picks a title size that fits and draws both on a card.
 * textPanelHeight and drawTextPanel both go through App::wrapText with the same padding, so a
 * height asked for in advance matches the card drawn later at that width. No wrapped lines are
 * kept: both calls measure the text again.
 */
#include "app/screens/text_panels.h"

#include <sstream>

#include "app/core/app.h"
#include "app/screens/hud_atlas.h"
#include "app/state/ui.h"
#include "gfx/draw2d.h"
#include "gfx/text.h"

namespace korvale {

namespace {

// Layout units of a panel.
constexpr float panelPadding = 24.0f;      // left and right of the text
constexpr float panelBodySize = 17.0f;     // body font size
constexpr float panelLineStep = 21.0f;     // body line pitch
// Body lines start 48 below the top, which leaves 18 beneath the last line step. Three lines give
// 66 + 63 = 129.
constexpr float panelBaseHeight = 66.0f;   // height without body lines
// Has to equal the spacing Ui::text draws with, or lines would wrap at the wrong place.
constexpr float panelTextSpacing = 0.5f;

float measured(const Font& font, const std::string& text, float size)
{
    return MeasureTextEx(font, text.c_str(), size, panelTextSpacing).x;
}

}  // namespace

float textPanelTitleSize(const Font& font, const std::string& title, float innerWidth)
{
    for (float size = 20.0f; size >= 14.0f; size -= 1.0f) {
        if (measured(font, title, size) <= innerWidth) {
            return size;
        }
    }
    return 13.0f;
}

// Widths are measured without the UI scale, so a card wraps the same at every window
// size.
std::vector<std::string> App::wrapText(const TextPanel& panel, float maxWidth) const
{
    std::vector<std::string> wrapped;
    for (const std::string& paragraph : panel.lines) {
        // Splitting on whitespace collapses runs of spaces and drops indentation. A paragraph
        // without words adds no line.
        std::istringstream words(paragraph);
        std::string word;
        std::string line;
        while (words >> word) {
            const std::string candidate = line.empty() ? word : line + " " + word;
            // A word wider than maxWidth still gets a line of its own and overflows; the check for
            // an empty line avoids pushing a blank one before it.
            if (!line.empty() && measured(ui.font, candidate, panelBodySize) > maxWidth) {
                wrapped.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        if (!line.empty()) {
            wrapped.push_back(line);
        }
    }
    return wrapped;
}

float App::textPanelHeight(const TextPanel& panel, float width) const
{
    const std::size_t count = wrapText(panel, width - 2.0f * panelPadding).size();
    return panelBaseHeight + panelLineStep * static_cast<float>(count);
}

void App::drawTextPanel(const TextPanel& panel, float x, float y, float width)
{
    // The title decides whether anything is drawn: body lines alone do not show.
    if (panel.title.empty()) {
        return;
    }
    const float inner = width - 2.0f * panelPadding;
    const std::vector<std::string> lines = wrapText(panel, inner);
    const float height = panelBaseHeight + panelLineStep * static_cast<float>(lines.size());

    // Small cards get the flat fill. A single body line makes 87, below 90, so the skin needs at
    // least two lines, which make 108.
    if (ui.skin.id != 0 && width >= 220.0f && height >= 90.0f) {
        Rectangle skinned{x, y, width, height};
        // A panel this large gets a dark sheet over its full area, with the skin inset by 22 on
        // each side. The text positions below do not change.
        if (width >= 1400.0f && height >= 880.0f) {
            DrawRectangleRec(ui.toScreen(skinned), Color{9, 14, 14, 215});
            skinned = Rectangle{x + 22.0f, y + 22.0f, width - 44.0f, height - 44.0f};
        }
        // The borders keep the corners of the atlas entry from stretching with the card.
        const HudAtlasRect& r = hudAtlasRect(HudAtlasEntry::DarkPanel);
        const NPatchInfo patch{Rectangle{static_cast<float>(r.x), static_cast<float>(r.y),
                                         static_cast<float>(r.width), static_cast<float>(r.height)},
                               r.left, r.top, r.right, r.bottom, NPATCH_NINE_PATCH};
        DrawTextureNPatch(ui.skin, patch, ui.toScreen(skinned), Vector2{0.0f, 0.0f}, 0.0f,
                          Color{145, 151, 140, 245});
    } else {
        DrawRectangleRec(ui.toScreen(Rectangle{x, y, width, height}), Color{21, 30, 27, 245});
    }

    ui.text(panel.title, x + panelPadding, y + 18.0f, textPanelTitleSize(ui.font, panel.title, inner), uiCream,
            false);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ui.text(lines[i], x + panelPadding, y + 48.0f + panelLineStep * static_cast<float>(i), panelBodySize,
                uiSage, false);
    }
}

}  // namespace korvale
