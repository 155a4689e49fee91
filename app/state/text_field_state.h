#pragma once
// The focused text field's caret, selection, drag and scroll. Text is handled as bytes.

#include <cstddef>
#include <cstdint>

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

}  // namespace korvale
