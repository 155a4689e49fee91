/*
 * Maps a fixed layout to the window and provides the basic widgets, which draw themselves and
 * report input in the same call. beginFrame has to run before any widget, because it sets the
 * scale and offset that toScreen applies and resets the cursor shape. Widgets then ask for a shape
 * through requestCursor, and drawPointer paints the last one requested, so it belongs after them.
 */
#include "app/state/ui.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

#include "app/core/app.h"
#include "app/screens/hud_atlas.h"
#include "gfx/collision.h"
#include "gfx/draw2d.h"
#include "gfx/input.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "platform/audio.h"

namespace korvale {

// Remembered here as well as passed to SetMouseCursor, because drawPointer chooses its drawing by
// it.
int requestedCursor = MOUSE_CURSOR_DEFAULT;

namespace {

// Text fields and panels measure with the same 0.5, so a change here has to be made there too.
constexpr float textSpacing = 0.5f;  // layout units between glyphs

NPatchInfo atlasNinePatch(HudAtlasEntry entry)
{
    const HudAtlasRect& r = hudAtlasRect(entry);
    return NPatchInfo{Rectangle{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                                static_cast<float>(r.height)},
                      r.left, r.top, r.right, r.bottom, NPATCH_NINE_PATCH};
}

}  // namespace

void requestCursor(int shape)
{
    requestedCursor = shape;
    SetMouseCursor(shape);
}

void Ui::layOut(int width, int height)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // The smaller ratio makes the whole layout fit, and the offset centres it. A window of the
    // layout's height but twice its width gets scale 1 and a margin of half the layout width on
    // either side.
    scale = std::min(w / uiLayoutWidth, h / uiLayoutHeight);
    offset = Vector2{(w - uiLayoutWidth * scale) * 0.5f, (h - uiLayoutHeight * scale) * 0.5f};
}

void Ui::beginFrame()
{
    layOut(GetScreenWidth(), GetScreenHeight());
    // Undoes last frame's request; without it a hand or text cursor would stay after the pointer
    // left the widget.
    requestCursor(MOUSE_CURSOR_DEFAULT);
    BeginDrawing();
    ClearBackground(uiWindowClear);
}

Vector2 Ui::toScreen(float x, float y) const
{
    return Vector2{offset.x + x * scale, offset.y + y * scale};
}

// The offset applies to the position only; width and height are just scaled.
Rectangle Ui::toScreen(Rectangle layout) const
{
    return Rectangle{offset.x + layout.x * scale, offset.y + layout.y * scale, layout.width * scale,
                     layout.height * scale};
}

// Returns true in the frame the left button goes down over it, not on release. A disabled button
// neither reacts nor changes the cursor.
bool Ui::button(const std::string& label, float x, float y, float width, float height, bool enabled,
                bool selected)
{
    const Rectangle r = toScreen(Rectangle{x, y, width, height});
    const bool hovered = CheckCollisionPointRec(GetMousePosition(), r);
    const bool hot = hovered && enabled;

    if (skin.id != 0) {
        // Selected wins over hovered for the face, while the outline below puts hovered first, so
        // a selected button still shows the pointer.
        const Color tint = selected ? Color{198, 195, 153, 255}
                           : hot    ? Color{190, 194, 172, 255}
                                    : Color{135, 145, 135, 240};
        DrawTextureNPatch(skin, atlasNinePatch(HudAtlasEntry::ButtonFace), r, Vector2{0.0f, 0.0f}, 0.0f, tint);
    } else {
        const Color body = selected ? Color{73, 91, 80, 235} : hot ? Color{68, 74, 66, 250} : Color{31, 40, 39, 225};
        DrawRectangleRec(r, body);
    }
    const Color outline = hot ? uiAccent : selected ? uiSage : Color{76, 83, 72, 180};
    DrawRectangleLinesEx(r, 1.0f * scale, outline);

    // Grey is for disabled buttons that are not selected; a selected one keeps the normal label
    // colour.
    const Color labelColour = !enabled && !selected ? uiGrey : hot ? Color{255, 255, 255, 255} : uiCream;
    // Centres the 23-unit text vertically: a height of 57 puts it 17 below the top.
    text(label, x + 17.0f, y + (height - 23.0f) * 0.5f, 23.0f, labelColour, false);

    if (!hot) {
        return false;
    }
    requestCursor(MOUSE_CURSOR_POINTING_HAND);
    const bool clicked = IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
    if (clicked && audio != nullptr) {
        audio->playEffect(SoundEffect::Click, 1.0f);
    }
    return clicked;
}

void Ui::text(const std::string& text, float x, float y, float size, Color colour, bool title)
{
    DrawTextEx(title ? titleFont : font, text.c_str(), toScreen(x, y), size * scale, textSpacing * scale, colour);
}

void Ui::label(const std::string& text, float x, float y)
{
    // The parameter hides the method of the same name, hence this->.
    this->text(text, x, y, 16.0f, uiAccent, false);
}

// The value follows the pointer while the button is held inside the hit area, which is 34 high
// around a 5-unit track. It is rounded to whole numbers: a third of the way from 0 to 100 gives
// 33. max must differ from min, because the fill divides by their difference.
void Ui::slider(float& value, float min, float max, float x, float y, float width)
{
    const Rectangle hit = toScreen(Rectangle{x, y - 12.0f, width, 34.0f});
    const Vector2 mouse = GetMousePosition();
    if (CheckCollisionPointRec(mouse, hit) && IsMouseButtonDown(MOUSE_BUTTON_LEFT)) {
        const float f = std::clamp((mouse.x - hit.x) / hit.width, 0.0f, 1.0f);
        value = std::round(min + f * (max - min));
    }
    DrawRectangleRec(toScreen(Rectangle{x, y, width, 5.0f}), uiTrack);
    const float fill = width * (value - min) / (max - min);
    DrawRectangleRec(toScreen(Rectangle{x, y, fill, 5.0f}), uiAccent);
    DrawCircleV(toScreen(x + fill, y + 2.0f), 9.0f * scale, uiCream);
}

void App::drawScreenHeader(const std::string& kicker, const std::string& title, const std::string& subtitle)
{
    ui.label(kicker, 78.0f, 68.0f);
    ui.text(title, 75.0f, 96.0f, 65.0f, uiCream, true);
    ui.text(subtitle, 78.0f, 177.0f, 22.0f, uiMuted, false);
    DrawRectangleRec(ui.toScreen(Rectangle{78.0f, 218.0f, 1284.0f, 1.0f}), Color{116, 111, 90, 130});
}

// Works in screen pixels straight from the mouse position, so toScreen is not applied. The clamp
// limits how small or large the pointer gets in extreme window sizes.
void drawPointer(float scale)
{
    const float s = std::clamp(scale, 0.85f, 1.75f);
    const Vector2 m = GetMousePosition();
    if (requestedCursor == MOUSE_CURSOR_IBEAM) {
        const Vector2 lines[3][2] = {
            {{m.x, m.y - 9.0f * s}, {m.x, m.y + 9.0f * s}},
            {{m.x - 4.0f * s, m.y - 9.0f * s}, {m.x + 4.0f * s, m.y - 9.0f * s}},
            {{m.x - 4.0f * s, m.y + 9.0f * s}, {m.x + 4.0f * s, m.y + 9.0f * s}},
        };
        // The dark strokes are finished before the light ones start, or the outline of one bar
        // would cut across another where they meet.
        for (const auto& line : lines) {
            DrawLineEx(line[0], line[1], 5.0f * s, uiInk);
        }
        for (const auto& line : lines) {
            DrawLineEx(line[0], line[1], 2.0f * s, uiCream);
        }
        return;
    }
    // The tip at 0, 0 sits on the mouse position and is also the pivot of the fan. Seen from it,
    // the other points follow in steady counter-clockwise order, which lets a fan fill the notched
    // shape; reordering them would break the fill.
    const Vector2 shape[7] = {{0.0f, 0.0f},   {2.0f, 23.0f},  {8.0f, 17.0f},  {13.0f, 26.0f},
                              {17.0f, 24.0f}, {12.0f, 15.0f}, {21.0f, 14.0f}};
    Vector2 points[7];
    for (int i = 0; i < 7; ++i) {
        points[i] = Vector2{m.x + shape[i].x * s, m.y + shape[i].y * s};
    }
    DrawTriangleFan(points, 7, requestedCursor == MOUSE_CURSOR_POINTING_HAND ? uiAccent : uiCream);
    for (int i = 0; i < 7; ++i) {
        // The modulo joins the last point back to the first.
        DrawLineEx(points[i], points[(i + 1) % 7], 1.8f * s, uiInk);
    }
}

std::string formatFixed(float value, int decimals)
{
    std::ostringstream out;
    // The classic locale gives a point as decimal sign and no digit grouping, whatever the global
    // locale: 2.5 with two decimals is 2.50.
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(decimals) << static_cast<double>(value);
    return out.str();
}

}  // namespace korvale
