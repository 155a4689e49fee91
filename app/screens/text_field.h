#pragma once
// The single-line text field's edit state and the editing steps it shares with the
// chat line. Text is handled as bytes; only printable ASCII (32..126) can be entered.

#include <cstddef>
#include <cstdint>
#include <string>

#include "gfx/types.h"

namespace korvale {

// Byte indexes into the edited string. The selection is [min, max) of the two; every
// step clamps both to the string's length first, so text changed elsewhere never
// leaves them out of range.
struct TextCursor {
    std::size_t caret = 0;
    std::size_t anchor = 0;
    bool operator==(const TextCursor&) const = default;
};

// Caret, selection, drag and scroll of whichever field has the keyboard focus.
struct TextFieldState {
    TextCursor cursor;
    bool dragging = false;         // a mouse selection drag is in progress
    int32_t fieldId = -1;          // the field this state belongs to; -1 none
    int32_t lastClickFieldId = -1; // field of the previous left press, for double clicks; -1 none
    int32_t dragFieldId = -1;      // field being drag-selected; -1 none
    double lastClickTime = 0.0;    // GetTime seconds of the previous left press
    float scroll = 0.0f;           // layout units the focused field's text is scrolled left, >= 0
};

// Bytes of the clipboard a paste considers.
constexpr std::size_t pasteLimit = 4096;

void clampTextCursor(TextCursor& cursor, const std::string& text);
std::string selectedText(const TextCursor& cursor, const std::string& text);
// Erases the selection; caret and anchor both go to its start.
void deleteSelection(TextCursor& cursor, std::string& text);
// Replaces the selection with the printable bytes of input (digits only when asked),
// cut to what maxLength bytes leave room for. Nothing changes, the selection included,
// when no byte can go in.
void insertTypedText(TextCursor& cursor, std::string& text, const std::string& input, std::size_t maxLength,
                     bool digitsOnly);
// insertTypedText with the first pasteLimit bytes of the clipboard.
void pasteText(TextCursor& cursor, std::string& text, const std::string& clipboard, std::size_t maxLength,
               bool digitsOnly);
// Backspace: the selection, else the byte before the caret.
void eraseBackward(TextCursor& cursor, std::string& text);
// Delete: the selection, else the byte at the caret.
void eraseForward(TextCursor& cursor, std::string& text);
// Left and Right: one byte, extending the selection with shift; without shift a
// selection collapses to its start or end.
void moveCaretLeft(TextCursor& cursor, const std::string& text, bool shift);
void moveCaretRight(TextCursor& cursor, const std::string& text, bool shift);
// Home and End; shift keeps the anchor.
void moveCaretHome(TextCursor& cursor, const std::string& text, bool shift);
void moveCaretEnd(TextCursor& cursor, const std::string& text, bool shift);
void selectAllText(TextCursor& cursor, const std::string& text);

// Width of text in a field, layout units: the regular font at 23, spacing 0.5, unscaled.
float textFieldTextWidth(const Font& font, const std::string& text);
// The byte index of display nearest to offset (layout units from the text's left
// edge, scroll included): the caret lands on the nearer side of the character there.
std::size_t caretIndexAtX(const Font& font, const std::string& display, float offset);

}  // namespace korvale
