/*
 * Shortens text to a given width for lists and buttons, with addresses hidden first. listButton
 * relies on fitListText to keep its label inside the button.
 */
#include "app/core/app.h"
#include "app/core/endpoint_text.h"
#include "gfx/text.h"

namespace korvale {

namespace {

constexpr float listTextSpacing = 0.5f;
constexpr const char* ellipsis = "...";

}  // namespace

std::string App::fitListText(const std::string& text, float maxWidth, float fontSize) const
{
    std::string fitted = hideAddresses(text);
    const auto width = [&](const std::string& line) {
        return MeasureTextEx(ui.font, line.c_str(), fontSize, listTextSpacing).x;
    };
    if (width(fitted) <= maxWidth) {
        return fitted;
    }
    // Byte by byte: a multi-byte character at the cut may be split.
    while (!fitted.empty() && width(fitted + ellipsis) > maxWidth) {
        // If even the dots are too wide, the loop ends on an empty string and the dots alone are
        // returned.
        fitted.pop_back();
    }
    return fitted + ellipsis;
}

bool App::listButton(const std::string& label, bool enabled, bool selected, Rectangle bounds)
{
    const bool clicked = ui.button("", bounds.x, bounds.y, bounds.width, bounds.height, enabled, selected);
    const float size = bounds.height >= 40.0f ? 21.0f : 18.0f;
    // The 22 units are two side margins of 11. A button 43 high gets size 21 and starts its text
    // 11 below the top.
    ui.text(fitListText(label, bounds.width - 22.0f, size), bounds.x + 11.0f, bounds.y + (bounds.height - size) / 2.0f,
            size, enabled ? uiCream : uiMuted, false);
    return clicked;
}

}  // namespace korvale
