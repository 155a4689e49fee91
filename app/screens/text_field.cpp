/*
 * Edits and draws a single-line text field. The free functions change a caller's string and
 * TextCursor and know nothing of the screen; App::drawTextField turns mouse and key state into
 * calls to them. The caret is the end that moves and the anchor the end that stays, so equal
 * values mean no selection. Fields share one TextFieldState, whose fieldId tells which field its
 * caret, scroll and drag belong to; it changes hands when another field gains focus. The string
 * may change between calls, so indexes are cut to its size before they are used.
 */
#include "app/screens/text_field.h"

#include <algorithm>
#include <cmath>

#include "app/core/app.h"
#include "app/state/ui.h"
#include "gfx/collision.h"
#include "gfx/draw2d.h"
#include "gfx/input.h"
#include "gfx/text.h"
#include "gfx/window.h"

// One call per field and frame both edits and draws: focus and state take-over, the
// mouse (press, right-click clear, drag), the keyboard (Ctrl shortcuts, editing keys,
// typed characters), then the scroll that keeps the caret visible and the drawing.
// Caret and selection are byte indexes of the display string, which has one byte per
// byte of the value, so they index the value too.

namespace korvale {

namespace {

// Layout units of a field.
constexpr float boxTop = 27.0f;        // below the caption
constexpr float boxHeight = 46.0f;
constexpr float textInset = 12.0f;     // text's left edge inside the box
// The left inset of 12 plus 16 on the right: a field 300 wide shows 272 units of text.
constexpr float visibleMargin = 28.0f; // box width minus the visible text width
constexpr double doubleClickSeconds = 0.35;
// A pointer held 20 units past the edge scrolls 160 units a second.
constexpr float dragScrollRate = 8.0f; // units per second per unit beyond the edge

// Leaves out control characters such as tab and newline, DEL (127) and the bytes from 128 up.
bool printable(unsigned char c)
{
    return c >= 32 && c <= 126;
}

// Returns the selection as start and end, in order, whichever way it was made, without changing
// the cursor. Caret 2 and anchor 5 give 2 and 5, or 2 and 3 if the text has only 3 bytes.
std::pair<std::size_t, std::size_t> selectionOf(const TextCursor& cursor, const std::string& text)
{
    const std::size_t caret = std::min(cursor.caret, text.size());
    const std::size_t anchor = std::min(cursor.anchor, text.size());
    return {std::min(caret, anchor), std::max(caret, anchor)};
}

}  // namespace

void clampTextCursor(TextCursor& cursor, const std::string& text)
{
    cursor.caret = std::min(cursor.caret, text.size());
    cursor.anchor = std::min(cursor.anchor, text.size());
}

std::string selectedText(const TextCursor& cursor, const std::string& text)
{
    const auto [start, end] = selectionOf(cursor, text);
    return text.substr(start, end - start);
}

// Harmless without a selection: the erased length is 0 and the cursor stays where it was, apart
// from being cut to the text's size.
void deleteSelection(TextCursor& cursor, std::string& text)
{
    const auto [start, end] = selectionOf(cursor, text);
    text.erase(start, end - start);
    cursor.caret = start;
    cursor.anchor = start;
}

void insertTypedText(TextCursor& cursor, std::string& text, const std::string& input, std::size_t maxLength,
                     bool digitsOnly)
{
    clampTextCursor(cursor, text);
    std::string kept;
    for (const char c : input) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // The test is per byte, so a multi-byte UTF-8 character is dropped whole: its bytes are
        // all 128 or above.
        if (printable(byte) && (!digitsOnly || (byte >= '0' && byte <= '9'))) {
            kept.push_back(c);
        }
    }
    if (kept.empty()) {
        return;
    }
    const auto [start, end] = selectionOf(cursor, text);
    // Selected bytes count as free, since they are about to be replaced. With maxLength 10, 9
    // bytes of text and 3 selected, 6 remain and 4 fit. The comparison keeps the unsigned
    // subtraction from wrapping when the text is already too long.
    const std::size_t remaining = text.size() - (end - start);
    const std::size_t room = maxLength > remaining ? maxLength - remaining : 0;
    if (kept.size() > room) {
        kept.resize(room);
    }
    // Has to come before the deletion, or typing into a full field would lose the selection and
    // insert nothing.
    if (kept.empty()) {
        return;
    }
    // Leaves the caret at the start of the removed range, which is where the new bytes go.
    deleteSelection(cursor, text);
    text.insert(cursor.caret, kept);
    cursor.caret += kept.size();
    cursor.anchor = cursor.caret;
}

void pasteText(TextCursor& cursor, std::string& text, const std::string& clipboard, std::size_t maxLength,
               bool digitsOnly)
{
    // The cut comes before filtering, so bytes that are later dropped count towards the limit too.
    insertTypedText(cursor, text, clipboard.substr(0, pasteLimit), maxLength, digitsOnly);
}

void eraseBackward(TextCursor& cursor, std::string& text)
{
    clampTextCursor(cursor, text);
    if (cursor.caret != cursor.anchor) {
        deleteSelection(cursor, text);
    } else if (cursor.caret > 0) {
        text.erase(cursor.caret - 1, 1);
        cursor.caret -= 1;
        // The anchor follows the caret, or a one-byte selection would open.
        cursor.anchor = cursor.caret;
    }
}

void eraseForward(TextCursor& cursor, std::string& text)
{
    clampTextCursor(cursor, text);
    if (cursor.caret != cursor.anchor) {
        deleteSelection(cursor, text);
    } else if (cursor.caret < text.size()) {
        // The caret keeps its index, which now refers to the byte that followed the erased one.
        text.erase(cursor.caret, 1);
    }
}

void moveCaretLeft(TextCursor& cursor, const std::string& text, bool shift)
{
    clampTextCursor(cursor, text);
    // A plain move with a selection takes no step but jumps to its start: caret 5 and anchor 2
    // both become 2. With shift only the caret moves, so the selection grows or shrinks.
    if (shift || cursor.caret == cursor.anchor) {
        if (cursor.caret > 0) {
            cursor.caret -= 1;
        }
        if (!shift) {
            cursor.anchor = cursor.caret;
        }
    } else {
        cursor.caret = std::min(cursor.caret, cursor.anchor);
        cursor.anchor = cursor.caret;
    }
}

void moveCaretRight(TextCursor& cursor, const std::string& text, bool shift)
{
    clampTextCursor(cursor, text);
    // Mirrors moveCaretLeft: a plain move with a selection goes to its end.
    if (shift || cursor.caret == cursor.anchor) {
        if (cursor.caret < text.size()) {
            cursor.caret += 1;
        }
        if (!shift) {
            cursor.anchor = cursor.caret;
        }
    } else {
        cursor.caret = std::max(cursor.caret, cursor.anchor);
        cursor.anchor = cursor.caret;
    }
}

void moveCaretHome(TextCursor& cursor, const std::string& text, bool shift)
{
    clampTextCursor(cursor, text);
    cursor.caret = 0;
    if (!shift) {
        cursor.anchor = 0;
    }
}

void moveCaretEnd(TextCursor& cursor, const std::string& text, bool shift)
{
    clampTextCursor(cursor, text);
    cursor.caret = text.size();
    if (!shift) {
        cursor.anchor = text.size();
    }
}

// The caret goes to the end, so a following shift+Left shortens the selection from the right.
void selectAllText(TextCursor& cursor, const std::string& text)
{
    cursor.anchor = 0;
    cursor.caret = text.size();
}

// Size and spacing have to match what Ui::text draws the field with, or caret and selection drift
// away from the glyphs.
float textFieldTextWidth(const Font& font, const std::string& text)
{
    return MeasureTextEx(font, text.c_str(), 23.0f, 0.5f).x;
}

std::size_t caretIndexAtX(const Font& font, const std::string& display, float offset)
{
    float before = 0.0f;  // width of display[0, i)
    for (std::size_t i = 0; i < display.size(); ++i) {
        const float after = textFieldTextWidth(font, display.substr(0, i + 1));
        // The boundary between two indexes is the middle of the character. If the first one is 10
        // wide, offset 4 gives index 0 and offset 6 gives 1. A negative offset gives 0, one past
        // the last middle the end.
        if ((before + after) * 0.5f > offset) {
            return i;
        }
        before = after;
    }
    return display.size();
}

// Edits text in place. The mouse can give this field the focus, but keys are read only while
// focusedFieldId equals id, so fields drawn together need distinct ids. A press outside the box
// leaves the focus as it is.
void App::drawTextField(const std::string& label, std::string& text, int32_t id, std::size_t maxLength,
                        bool digitsOnly, float x, float y, float width, bool masked)
{
    TextFieldState& state = textField;
    TextCursor& cursor = state.cursor;
    const float visibleWidth = width - visibleMargin;
    // One star per byte keeps the indexes valid for a masked value. It is a lambda because the
    // text can change during the call.
    auto displayOf = [&] { return masked ? std::string(text.size(), '*') : text; };

    ui.label(label, x, y);
    const Rectangle box = ui.toScreen(Rectangle{x, y + boxTop, width, boxHeight});
    const Vector2 mouse = GetMousePosition();
    // Mouse x as layout units from the text's left edge, before scrolling.
    const float local = (mouse.x - box.x) / ui.scale - textInset;

    const bool hovered = CheckCollisionPointRec(mouse, box);
    const bool leftPressed = hovered && IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
    const bool rightPressed = hovered && IsMouseButtonPressed(MOUSE_BUTTON_RIGHT);
    if (leftPressed || rightPressed) {
        focusedFieldId = id;
    }
    // Also covers focus that was set elsewhere, without a click. The caret starts at the end of
    // the text; a left click then moves it in the code below.
    if ((leftPressed || rightPressed || focusedFieldId == id) && state.fieldId != id) {
        state.fieldId = id;
        state.dragging = false;
        cursor.caret = text.size();
        cursor.anchor = text.size();
        state.scroll = 0.0f;
        state.dragFieldId = -1;
    }
    if (hovered) {
        requestCursor(MOUSE_CURSOR_IBEAM);
    }
    std::string display = displayOf();
    // The one state belongs to the focused field: another field's shorter text must not
    // pull its caret back.
    if (state.fieldId == id) {
        clampTextCursor(cursor, text);
    }

    if (leftPressed) {
        const double now = GetTime();
        // The time is stored after either branch, so a third quick click selects everything again.
        if (state.lastClickFieldId == id && now - state.lastClickTime < doubleClickSeconds) {
            // The button is still down; a drag left running would replace the full selection with
            // the pointer position.
            state.dragging = false;
            selectAllText(cursor, text);
            state.dragFieldId = -1;
        } else {
            const bool shift = IsKeyDown(KEY_LEFT_SHIFT) || IsKeyDown(KEY_RIGHT_SHIFT);
            cursor.caret = std::min(text.size(), caretIndexAtX(ui.font, display, local + state.scroll));
            // With shift the anchor stays, so the click extends the selection.
            if (!shift) {
                cursor.anchor = cursor.caret;
            }
            state.dragging = true;
            state.dragFieldId = id;
        }
        state.lastClickFieldId = id;
        state.lastClickTime = now;
    }
    if (rightPressed) {
        text.clear();
        display.clear();
        cursor = TextCursor{};
        state.dragging = false;
        state.dragFieldId = -1;
    }
    // Hovering is not required, so a drag goes on when the pointer leaves the box.
    if (focusedFieldId == id && state.dragFieldId == id && state.dragging) {
        // Signed distance beyond the visible text: -10 when 10 units left of it, 15 when 15 units
        // right of it, 0 inside.
        const float edge = local < 0.0f ? local : local > visibleWidth ? local - visibleWidth : 0.0f;
        const float limit = std::max(0.0f, textFieldTextWidth(ui.font, display) - visibleWidth);
        // The frame time is capped at 0.05 s, so after a stall the text moves at most 0.4 units
        // per unit beyond the edge.
        state.scroll =
            std::clamp(state.scroll + edge * std::min(GetFrameTime(), 0.05f) * dragScrollRate, 0.0f, limit);
        // The pointer is held to the visible range, so outside it the caret advances only as the
        // text scrolls.
        cursor.caret = std::min(
            text.size(), caretIndexAtX(ui.font, display, std::clamp(local, 0.0f, visibleWidth) + state.scroll));
        // Checked after the caret update, so the position at release still counts.
        if (!IsMouseButtonDown(MOUSE_BUTTON_LEFT)) {
            state.dragging = false;
            state.dragFieldId = -1;
        }
    }

    const bool focused = focusedFieldId == id;
    if (focused) {
        clampTextCursor(cursor, text);
        const bool ctrl = IsKeyDown(KEY_LEFT_CONTROL) || IsKeyDown(KEY_RIGHT_CONTROL);
        const bool shift = IsKeyDown(KEY_LEFT_SHIFT) || IsKeyDown(KEY_RIGHT_SHIFT);
        if (ctrl) {
            if (IsKeyPressed(KEY_A)) {
                state.dragging = false;
                selectAllText(cursor, text);
            }
            // A masked value never leaves the field.
            const bool copyable = !masked && cursor.caret != cursor.anchor;
            if (IsKeyPressed(KEY_C) && copyable) {
                SetClipboardText(selectedText(cursor, text).c_str());
            }
            if (IsKeyPressed(KEY_X) && copyable) {
                SetClipboardText(selectedText(cursor, text).c_str());
                deleteSelection(cursor, text);
            }
            if (IsKeyPressed(KEY_V)) {
                if (const char* clipboard = GetClipboardText()) {
                    pasteText(cursor, text, clipboard, maxLength, digitsOnly);
                }
            }
        }
        // The first press and the repeats of a held key are separate queries.
        auto stroke = [](int key) { return IsKeyPressed(key) || IsKeyPressedRepeat(key); };
        if (stroke(KEY_BACKSPACE)) {
            eraseBackward(cursor, text);
        }
        if (stroke(KEY_DELETE)) {
            eraseForward(cursor, text);
        }
        if (stroke(KEY_LEFT)) {
            moveCaretLeft(cursor, text, shift);
        }
        if (stroke(KEY_RIGHT)) {
            moveCaretRight(cursor, text, shift);
        }
        if (stroke(KEY_HOME)) {
            moveCaretHome(cursor, text, shift);
        }
        if (stroke(KEY_END)) {
            moveCaretEnd(cursor, text, shift);
        }
        // Empties the character queue even while Ctrl is held, so those characters are discarded.
        // The range test must precede the cast: code point 321 would otherwise be cut to 65, an A.
        for (int codepoint = GetCharPressed(); codepoint != 0; codepoint = GetCharPressed()) {
            if (!ctrl && codepoint >= 32 && codepoint <= 126) {
                insertTypedText(cursor, text, std::string(1, static_cast<char>(codepoint)), maxLength, digitsOnly);
            }
        }
        clampTextCursor(cursor, text);
    }
    // The keys may have changed the text, and the widths below must be those of the new string.
    display = displayOf();

    // An unfocused field is drawn from its start, since the shared scroll belongs to the focused
    // one.
    float scroll = 0.0f;
    float caretX = 0.0f;
    if (focused) {
        caretX = textFieldTextWidth(ui.font, display.substr(0, cursor.caret));
        const float need = std::max(caretX - visibleWidth, 0.0f);
        // Keeps scroll between caretX - visibleWidth and caretX. With 272 visible and the caret at
        // 300, scroll 0 becomes 28; after Home the caret is at 0 and scroll returns to 0.
        state.scroll = state.scroll < need ? need : std::min(caretX, state.scroll);
        scroll = state.scroll;
    }

    DrawRectangleRec(box, Color{27, 33, 31, 245});
    DrawRectangleLinesEx(box, 1.0f * ui.scale, focused ? uiAccent : uiMuted);
    // Clips scrolled text to the box, less 6 units on either side. The scissor takes whole screen
    // pixels, hence the scaling and casts.
    BeginScissorMode(static_cast<int>(box.x + 6.0f * ui.scale), static_cast<int>(box.y),
                     static_cast<int>((width - 12.0f) * ui.scale), static_cast<int>(boxHeight * ui.scale));
    if (focused && cursor.caret != cursor.anchor) {
        const auto [start, end] = selectionOf(cursor, display);
        const float startX = textFieldTextWidth(ui.font, display.substr(0, start));
        const float endX = textFieldTextWidth(ui.font, display.substr(0, end));
        DrawRectangleRec(ui.toScreen(Rectangle{x + textInset + startX - scroll, y + 35.0f, endX - startX, 30.0f}),
                         Color{107, 119, 87, 200});
    }
    ui.text(display, x + textInset - scroll, y + 37.0f, 23.0f, uiCream, false);
    // Half a second on, half a second off.
    if (focused && static_cast<int64_t>(std::floor(GetTime() * 2.0)) % 2 == 0) {
        DrawRectangleRec(ui.toScreen(Rectangle{x + textInset + caretX - scroll, y + 36.0f, 1.5f, 27.0f}), uiCream);
    }
    // Must pair with BeginScissorMode, or whatever is drawn next would be clipped to this box.
    EndScissorMode();
}

}  // namespace korvale
