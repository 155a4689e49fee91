#pragma once
// The single-line text field's edit state and the editing steps it shares with the
// chat line. Text is handled as bytes; only printable ASCII (32..126) can be entered.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/state/text_field_state.h"
#include "gfx/types.h"

namespace korvale {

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
