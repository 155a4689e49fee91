// The play overlay. Every position and size is in the 1920 x 1080 reference space and
// multiplied by the scale s on drawing; panels anchor to the real screen edges through
// the reference extents W and H, so wider screens move panels apart instead of
// stretching them. Text is measured in reference units (size as given, spacing 0.5).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/screens/hud_atlas.h"
#include "app/screens/hud_frame.h"
#include "app/state/hud.h"
#include "gfx/draw2d.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "world/item_kind.h"

namespace korvale {

namespace {

// The tint multiplies the picture's own colours, so white draws an atlas entry unchanged.
constexpr Color white{255, 255, 255, 255};
constexpr Color light{242, 235, 216, 255};
constexpr Color amber{255, 214, 57, 255};
constexpr Color keyColour{237, 187, 97, 255};
constexpr Color muted{145, 147, 133, 255};
constexpr Color panelTint{145, 151, 140, 240};
constexpr Color disabledIcon{110, 112, 105, 255};
constexpr Color airBlue{117, 220, 250, 255};
constexpr Color glyphButton{242, 192, 94, 255};
constexpr Color glyphLine{224, 217, 195, 255};

constexpr float hintTextSize = 20.0f;
// Covers a hint's key, mouse picture and action text together; drawHints subtracts the first two
// before wrapping.
constexpr float hintWrapWidth = 310.0f;
constexpr float hintRowHeight = 26.0f;

Rectangle sourceOf(HudAtlasEntry entry)
{
    const HudAtlasRect& r = hudAtlasRect(entry);
    return Rectangle{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                     static_cast<float>(r.height)};
}

// One row of the hint panel.
struct HintRow {
    std::string key;
    std::string text;
    int glyph = 0;
    float offset = 0.0f;  // reference units from the row's left edge to its action text
};

// Draws in reference units through the Hud's scale.
struct Painter {
    const Hud& hud;
    float s;

    Rectangle scaled(float x, float y, float w, float h) const { return Rectangle{x * s, y * s, w * s, h * s}; }
    Vector2 at(float x, float y) const { return Vector2{x * s, y * s}; }

    void patch(HudAtlasEntry entry, float x, float y, float w, float h, Color tint) const
    {
        // An id of 0 is raylib's mark for a texture that is not loaded; the picture is then left
        // out while text and lines still appear.
        if (hud.atlas.id == 0) {
            return;
        }
        const HudAtlasRect& r = hudAtlasRect(entry);
        // The nine-patch keeps the corners at their source pixel size and stretches what lies
        // between, so frames of different sizes share one picture without distorted corners.
        const NPatchInfo info{sourceOf(entry), r.left, r.top, r.right, r.bottom, NPATCH_NINE_PATCH};
        DrawTextureNPatch(hud.atlas, info, scaled(x, y, w, h), Vector2{0.0f, 0.0f}, 0.0f, tint);
    }
    void darkPanel(float x, float y, float w, float h) const { patch(HudAtlasEntry::DarkPanel, x, y, w, h, panelTint); }
    void image(HudAtlasEntry entry, float x, float y, float w, float h, Color tint) const
    {
        if (hud.atlas.id == 0) {
            return;
        }
        DrawTexturePro(hud.atlas, sourceOf(entry), scaled(x, y, w, h), Vector2{0.0f, 0.0f}, 0.0f, tint);
    }
    void text(const std::string& line, float x, float y, float size, Color colour) const
    {
        // Size and spacing are scaled alike, so the drawn width is the result of measure() times
        // s. Changing the 0.5 here without changing it there would break wrapping and alignment.
        DrawTextEx(hud.font, line.c_str(), at(x, y), size * s, 0.5f * s, colour);
    }
    void line(float x0, float y0, float x1, float y1, float thick, Color colour) const
    {
        DrawLineEx(at(x0, y0), at(x1, y1), thick * s, colour);
    }
    void rounded(float x, float y, float w, float h, float roundness, int segments, Color colour) const
    {
        DrawRectangleRounded(scaled(x, y, w, h), roundness, segments, colour);
    }
    void outline(float x, float y, float w, float h, float roundness, int segments, float thick, Color colour) const
    {
        DrawRectangleRoundedLinesEx(scaled(x, y, w, h), roundness, segments, thick * s, colour);
    }
};

float measure(const Font& font, const std::string& text, float size)
{
    return MeasureTextEx(font, text.c_str(), size, 0.5f).x;
}

void drawStatusPanel(const Painter& p, const HudFrame& frame)
{
    p.darkPanel(16.0f, 16.0f, 260.0f, 90.0f);
    p.image(HudAtlasEntry::ClockIcon, 28.0f, 23.44f, 32.0f, 31.11f, white);
    p.text("Day " + std::to_string(frame.day), 85.0f, 28.0f, 24.0f, light);
    // Large enough for any two int values: at most 11 characters each, plus the colon and the
    // terminator, make 24.
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02d:%02d", frame.hour, frame.minute);
    p.text(clock, 178.0f, 28.0f, 24.0f, light);
    const Color thermometer{237, 229, 209, 255};
    p.line(44.0f, 65.0f, 44.0f, 87.0f, 4.0f, thermometer);
    DrawCircleV(p.at(44.0f, 88.0f), 5.0f * p.s, thermometer);
    // Rounding to an integer before formatting means -0.4 shows as "0 C" and not as "-0 C".
    p.text(std::to_string(static_cast<long>(std::lround(frame.airTemperature))) + " C", 85.0f, 68.0f, 24.0f, amber);
    p.text(frame.weather, 178.0f, 68.0f, 24.0f, light);
}

void drawCompass(const Painter& p, const HudFrame& frame, float width)
{
    static const char* const labels[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    const float c = width / 2.0f;
    p.patch(HudAtlasEntry::CompassStrip, c - 310.0f, 27.0f, 620.0f, 25.0f, white);
    // The scissor rectangle is in screen pixels, so the scale is applied by hand. It is inset by 8
    // units at each end of the strip, so letters and ticks vanish before they reach its ends.
    BeginScissorMode(static_cast<int>((c - 302.0f) * p.s), static_cast<int>(27.0f * p.s),
                     static_cast<int>(604.0f * p.s), static_cast<int>(25.0f * p.s));
    for (int bearing = 0; bearing < 360; bearing += 15) {
        // remainder() takes the shorter way round, giving -180..180 and a seamless pass through
        // north. With a heading of 350 and a bearing of 0 it yields 10, which puts "N" 50 units
        // right of the centre.
        const float offset = std::remainder(static_cast<float>(bearing) - frame.heading, 360.0f);
        // At 5 units per degree, 62 degrees is 310 units, half the strip. Marks beyond that are
        // skipped; the scissor trims those near the edge.
        if (std::fabs(offset) > 62.0f) {
            continue;
        }
        const float x = c + 5.0f * offset;
        // Multiples of 45 get a letter label and the other 15 degree steps a tick. The labels
        // start 7 or 13 units left of their bearing, to roughly centre one or two letters on it.
        if (bearing % 45 == 0) {
            const bool cardinal = bearing % 90 == 0;
            p.text(labels[bearing / 45], x - (cardinal ? 7.0f : 13.0f), 29.0f, 20.0f, light);
        } else {
            p.line(x, 33.0f, x, 44.0f, 1.5f, Color{185, 176, 150, 255});
        }
    }
    // Has to end before the pointers are drawn, because they reach above and below the strip and
    // would be cut off.
    EndScissorMode();
    p.image(HudAtlasEntry::CompassPointerTop, c - 7.875f, 13.0f, 15.75f, 18.0f, white);
    p.image(HudAtlasEntry::CompassPointerBottom, c - 8.0f, 54.09f, 16.0f, 17.82f, white);
}

float fractionOf(float value)
{
    return std::clamp(value / 100.0f, 0.0f, 1.0f);
}

float scaleX(float temperature)
{
    // Maps -10..50 degrees onto x = 90..322, 9 units inside each end of the scale picture;
    // readings outside stop at the ends. For example 22 degrees gives 90 + 232 * 32 / 60, about
    // 213.7.
    return 90.0f + 232.0f * std::clamp((temperature + 10.0f) / 60.0f, 0.0f, 1.0f);
}

void drawVitals(const Painter& p, const HudFrame& frame, float height)
{
    // The panel is 250 high, so its lower edge stays 16 units above the bottom of the screen. All
    // positions below are relative to y.
    const float y = height - 266.0f;
    p.darkPanel(14.0f, y, 382.0f, 250.0f);

    struct Row {
        HudAtlasEntry icon;
        Rectangle iconBox;  // x, y below the panel top, width, height
        float t;
        float value;
        HudAtlasEntry fill;
        bool enabled;
    };
    // A disabled need is given the value 0 here, so its bar stays empty whatever the frame holds,
    // with a grey icon and "OFF" over the trough.
    const Row rows[] = {
        {HudAtlasEntry::HealthIcon, {29.09f, 17.0f, 38.82f, 37.0f}, 23.0f, frame.health, HudAtlasEntry::HealthFill, true},
        {HudAtlasEntry::HungerIcon, {32.29f, 61.0f, 31.43f, 36.0f}, 67.0f, frame.hungerEnabled ? frame.hunger : 0.0f,
         HudAtlasEntry::HungerFill, frame.hungerEnabled},
        {HudAtlasEntry::ThirstIcon, {33.43f, 105.0f, 29.14f, 36.0f}, 111.0f, frame.thirstEnabled ? frame.thirst : 0.0f,
         HudAtlasEntry::ThirstFill, frame.thirstEnabled},
        {HudAtlasEntry::HeatIcon, {28.0f, 194.83f, 40.0f, 38.33f}, 205.0f, frame.heat, HudAtlasEntry::HeatFill, true},
    };
    for (const Row& row : rows) {
        p.image(row.icon, row.iconBox.x, y + row.iconBox.y, row.iconBox.width, row.iconBox.height,
                row.enabled ? white : disabledIcon);
        p.patch(HudAtlasEntry::BarTrough, 81.0f, y + row.t, 280.0f, 22.0f, white);
        p.outline(83.0f, y + row.t + 2.0f, 276.0f, 18.0f, 0.5f, 8, 0.8f, Color{186, 174, 145, 255});
        const float fraction = fractionOf(row.value);
        // The full fill is 272 wide in a 280 wide trough, leaving 4 units on each side. A value of
        // 50 gives 136.
        const float fillWidth = 272.0f * fraction;
        if (fillWidth > 0.0f) {
            if (row.fill == HudAtlasEntry::HeatFill) {
                // The heat fill is one picture stretched over the whole bar and cut at
                // the fill width, so its colours stay where the bar puts them.
                if (p.hud.atlas.id != 0) {
                    // Source and destination are cut by the same fraction, so the picture keeps
                    // its stretch. The 209 below is this row's t of 205 plus the 4 unit inset;
                    // move the two together.
                    Rectangle source = sourceOf(HudAtlasEntry::HeatFill);
                    source.width *= fraction;
                    DrawTexturePro(p.hud.atlas, source, p.scaled(85.0f, y + 209.0f, fillWidth, 14.0f),
                                   Vector2{0.0f, 0.0f}, 0.0f, white);
                }
            } else {
                p.patch(row.fill, 85.0f, y + row.t + 4.0f, fillWidth, 14.0f, white);
            }
        }
        if (!row.enabled) {
            p.text("OFF", 193.0f, y + row.t + 2.0f, 16.0f, muted);
        }
    }

    p.image(HudAtlasEntry::TemperatureIcon, 28.0f, y + 150.19f, 40.0f, 35.62f, white);
    p.image(HudAtlasEntry::TemperatureScale, 81.0f, y + 157.0f, 250.0f, 18.0f, white);
    const float xa = scaleX(frame.airTemperature);
    p.image(HudAtlasEntry::AirMarker, xa - 5.0f, y + 157.37f, 10.0f, 18.26f, airBlue);
    // raylib expects the corners counter-clockwise and culls the triangle otherwise, hence top
    // left, tip, top right.
    DrawTriangle(p.at(xa - 5.0f, y + 147.0f), p.at(xa, y + 152.0f), p.at(xa + 5.0f, y + 147.0f), airBlue);
    const float xb = scaleX(frame.bodyTemperature);
    p.image(HudAtlasEntry::BodyMarker, xb - 6.0f, y + 157.5f, 12.0f, 18.0f, white);
    if (p.hud.flame.id != 0) {
        const Rectangle source{0.0f, 0.0f, static_cast<float>(p.hud.flame.width),
                               static_cast<float>(p.hud.flame.height)};
        DrawTexturePro(p.hud.flame, source, p.scaled(343.0f, y + 146.0f, 42.0f, 42.0f), Vector2{0.0f, 0.0f}, 0.0f,
                       white);
    }
}

// Runs of whitespace count as one separator, so an empty or blank text gives an empty list and
// repeated spaces are not kept.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream stream(text);
    std::string word;
    while (stream >> word) {
        out.push_back(word);
    }
    return out;
}

}  // namespace

void Hud::draw(const HudFrame& frame, const Font& uiFont)
{
    // The font and scale are stored first because the hotbar, hint and mouse picture methods read
    // them from the Hud.
    font = uiFont;
    // The smaller ratio makes the whole layout fit. A 2560 x 1080 window gives min(1.33, 1.0) =
    // 1.0, so the reference extents become 2560 x 1080 and the side panels move outwards at an
    // unchanged size.
    scale = std::min(static_cast<float>(GetScreenWidth()) / 1920.0f, static_cast<float>(GetScreenHeight()) / 1080.0f);
    const float width = static_cast<float>(GetScreenWidth()) / scale;
    const float height = static_cast<float>(GetScreenHeight()) / scale;
    const Painter p{*this, scale};
    drawStatusPanel(p, frame);
    drawCompass(p, frame, width);
    drawVitals(p, frame, height);
    drawHotbar(frame, Vector2{width / 2.0f, height - 16.0f});
    drawHints(frame, width, height);
    // Drawn last so that it lies on top, and offset by half its size to sit on the exact centre.
    p.image(HudAtlasEntry::Reticle, width / 2.0f - 15.0f, height / 2.0f - 14.82f, 30.0f, 29.64f, white);
}

// The position is in reference units and the stored scale is used, so scale must be set before a
// call.
void Hud::drawHotbar(const HudFrame& frame, Vector2 bottomCentre)
{
    const Painter p{*this, scale};
    const float left = bottomCentre.x - 388.0f;
    const float top = bottomCentre.y - 104.0f;
    p.darkPanel(left, top, 776.0f, 104.0f);
    for (int i = 0; i < 7; ++i) {
        // Slots are 106 apart, with 16 more from the fifth on. Slot 3 starts at 22 + 318 = 340 and
        // slot 4 at 22 + 424 + 16 = 462 from the panel's left edge; the divider at 444 falls into
        // that gap.
        const float x = left + 22.0f + 106.0f * static_cast<float>(i) + (i >= 4 ? 16.0f : 0.0f);
        p.image(HudAtlasEntry::ButtonFace, x + 2.44f, top + 12.0f, 79.12f, 80.0f, white);
        if (i == frame.selectedSlot) {
            p.outline(x + 1.0f, top + 13.0f, 78.0f, 78.0f, 0.08f, 4, 2.0f, Color{238, 178, 68, 255});
        }
        const ItemRecord& item = frame.hotbar[static_cast<std::size_t>(i)];
        // The bounds on kind protect the index into itemIcons; a kind outside them, or a count of
        // 0, leaves the slot looking empty.
        if (item.kind > kindValue(ItemKind::Empty) && item.kind < hudItemIconCount && item.count > 0) {
            const RenderTexture2D& icon = itemIcons[static_cast<std::size_t>(item.kind)];
            // A missing icon skips only the picture; the count below is still drawn.
            if (icon.id != 0) {
                // Render textures hold their picture upside down.
                DrawTexturePro(icon.texture, Rectangle{0.0f, 0.0f, 128.0f, -128.0f},
                               p.scaled(x + 5.0f, top + 17.0f, 70.0f, 70.0f), Vector2{0.0f, 0.0f}, 0.0f, white);
            }
            if (item.count >= 2) {
                p.text(std::to_string(item.count), x + 58.0f, top + 69.0f, 16.0f, light);
            }
        }
    }
    p.line(left + 444.0f, top + 14.0f, left + 444.0f, top + 90.0f, 2.0f, Color{235, 220, 188, 255});
}

void Hud::drawHints(const HudFrame& frame, float width, float height)
{
    if (frame.hints.empty()) {
        return;
    }
    // All rows are laid out before anything is drawn, because the panel is anchored bottom right
    // and its size depends on the widest row and the number of rows.
    std::vector<HintRow> rows;
    float contentWidth = 0.0f;
    for (const HudHint& hint : frame.hints) {
        const float keyWidth = hint.key.empty() ? 0.0f : measure(font, hint.key, hintTextSize) + 10.0f;
        // Widths reserved for the mouse picture: a 17 wide body plus a gap for the button forms,
        // and more for wheel and drag, whose arrows reach 23 and 28 units from the left.
        const float glyphWidth = hint.mouseGlyph == 1 || hint.mouseGlyph == 2   ? 25.0f
                                 : hint.mouseGlyph == 3 || hint.mouseGlyph == 4 ? 34.0f
                                                                                : 0.0f;
        const float k = keyWidth + glyphWidth;
        // The key and mouse picture use up part of the 310, but at least 100 is left for text.
        // With k = 75 the text wraps at 235; with k = 260 it wraps at 100 and the panel grows
        // wider than usual.
        const float wrap = std::max(hintWrapWidth - k, 100.0f);
        bool first = true;
        // Adds one row. The first non-empty line takes the key, the mouse picture and the offset;
        // an action without words adds no row, so its key is not shown either.
        auto emit = [&](const std::string& line) {
            if (line.empty()) {
                return;
            }
            HintRow row{first ? hint.key : std::string(), line, first ? hint.mouseGlyph : 0, first ? k : 0.0f};
            first = false;
            contentWidth = std::max(contentWidth, measure(font, line, hintTextSize) + row.offset);
            rows.push_back(std::move(row));
        };
        std::string line;
        for (const std::string& word : words(hint.action)) {
            const std::string candidate = line.empty() ? word : line + " " + word;
            // The check for an empty line lets a single word wider than the wrap width stand on
            // its own row instead of being held back.
            if (!line.empty() && measure(font, candidate, hintTextSize) > wrap) {
                emit(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        // The loop emits a line only when the next word overflows it, so the last one is still
        // pending here.
        emit(line);
    }
    if (rows.empty()) {
        return;
    }
    const Painter p{*this, scale};
    const float n = static_cast<float>(rows.size());
    // Adds 22 units of padding left and right, and 16 above and below. Three rows make the panel
    // 26 * 3 + 32 = 110 high.
    const float panelWidth = contentWidth + 44.0f;
    const float panelHeight = hintRowHeight * n + 32.0f;
    const float panelLeft = width - 16.0f - panelWidth;
    const float panelTop = height - 16.0f - panelHeight;
    p.darkPanel(panelLeft, panelTop, panelWidth, panelHeight);
    const float x0 = panelLeft + 22.0f;
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const HintRow& row = rows[j];
        const float y = panelTop + 16.0f + hintRowHeight * static_cast<float>(j);
        if (!row.key.empty()) {
            p.text(row.key, x0, y, hintTextSize, keyColour);
        }
        if (row.glyph != 0) {
            // Must follow the same key width plus 10 as the layout pass, or the picture would run
            // into the key or the action text.
            const float glyphX = row.key.empty() ? x0 : x0 + measure(font, row.key, hintTextSize) + 10.0f;
            drawMouseGlyph(row.glyph, Vector2{glyphX, y - 1.0f});
        }
        p.text(row.text, x0 + row.offset, y, hintTextSize, light);
    }
}

void Hud::drawMouseGlyph(int glyph, Vector2 topLeft)
{
    const Painter p{*this, scale};
    const float x = topLeft.x;
    const float y = topLeft.y;
    p.rounded(x, y, 17.0f, 23.0f, 0.65f, 8, Color{226, 221, 204, 255});
    // The dark inner shape is 1.5 units smaller on every side, which leaves the light one showing
    // as a rim.
    p.rounded(x + 1.5f, y + 1.5f, 14.0f, 20.0f, 0.6f, 8, Color{28, 32, 30, 255});
    // Dragging is done with the left button held, so it shares the left button's highlight and
    // adds an arrow further down.
    if (glyph == 1 || glyph == 4) {
        p.rounded(x + 2.0f, y + 2.0f, 6.0f, 9.0f, 0.5f, 6, glyphButton);
    } else if (glyph == 2) {
        p.rounded(x + 9.0f, y + 2.0f, 6.0f, 9.0f, 0.5f, 6, glyphButton);
    }
    // Drawn after the highlight so that the line between the buttons stays visible beside it.
    p.line(x + 8.5f, y + 2.0f, x + 8.5f, y + 11.0f, 1.0f, glyphLine);
    // The wheel is a thicker stroke over the line between the buttons, with a vertical arrow to
    // the right of the body.
    if (glyph == 3) {
        p.line(x + 8.5f, y + 4.0f, x + 8.5f, y + 9.0f, 3.0f, glyphButton);
        p.line(x + 20.0f, y + 2.0f, x + 20.0f, y + 21.0f, 1.0f, glyphLine);
        p.line(x + 17.0f, y + 5.0f, x + 20.0f, y + 2.0f, 1.0f, white);
        p.line(x + 20.0f, y + 21.0f, x + 23.0f, y + 18.0f, 1.0f, white);
    } else if (glyph == 4) {
        p.line(x + 20.0f, y + 12.0f, x + 28.0f, y + 12.0f, 1.0f, white);
        p.line(x + 25.0f, y + 9.0f, x + 28.0f, y + 12.0f, 1.0f, white);
    }
}

}  // namespace korvale
