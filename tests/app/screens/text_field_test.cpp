/*
 * Checks text field editing at two levels. A table first runs the editing functions directly on a
 * string and its cursor, with no window involved. The fixture tests then play mouse, key and
 * character events into the window and draw the field through the App, which applies the input
 * while drawing. Events therefore have to be played before the frame meant to see them, and a
 * pressed key or button counts as newly pressed for one frame. The focus lives in
 * app->focusedFieldId and the caret, scroll, drag and click memory in app->textField, so tests set
 * or reset these to reach a given starting state.
 */
#include "app/screens/text_field.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/state/ui.h"
#include "tests/app/screens/ui_fixture.h"

namespace korvale {
namespace {

using uitest::colourDistance;
using uitest::inputEvent;
using uitest::moveMouse;
using uitest::setButton;
using uitest::setKey;
using uitest::Shot;
using uitest::typeText;
using uitest::UiWindow;

// A cursor pair holds the caret first and the anchor second. Equal values mean no selection, and
// the caret may lie on either side of the anchor: {15, 5} and {5, 15} cover the same ten
// characters.
TEST(TextEditing, StepsKeepTheLimitTheAlphabetAndTheSelection)
{
    // As long as the limit of 48 that the cases pass, so there is no room until a selection is
    // replaced.
    const std::string full48(48, 'x');
    std::string tenThousand;
    // Makes 10,000 bytes in which each printable byte is followed by a control byte. The first
    // 2048 pairs fill bytes 0 to 4095 with 'a', so the expected 2048 letters 'a' and no 'z' show
    // that the 4096 cap counts clipboard bytes before the control bytes are dropped.
    for (int i = 0; i < 5000; ++i) {
        tenThousand += i < 2048 ? "a\x01" : "z\x01";  // printable bytes past 4096 are 'z'
    }
    struct Case {
        const char* name;
        std::string text;
        TextCursor cursor;
        // std::function lets the table mix plain functions such as eraseBackward with lambdas, one
        // of which captures the long clipboard text.
        std::function<void(TextCursor&, std::string&)> step;
        std::string after;
        TextCursor cursorAfter;
    };
    // With ten of 48 characters selected, replacing them leaves room for ten, so A to J go in at 5
    // and the caret ends at 15. When filtering leaves nothing to insert, the selection must not be
    // deleted either. For the shortened text, {9, 7} clamps to {3, 3} in "abc", which is no longer
    // a selection, so Backspace removes just the 'c'.
    const Case cases[] = {
        {"digits-only paste", "", {0, 0},
         [](TextCursor& c, std::string& t) { pasteText(c, t, "12a3", 10, true); }, "123", {3, 3}},
        {"digits-only typed letter", "12", {2, 2},
         [](TextCursor& c, std::string& t) { insertTypedText(c, t, "a", 10, true); }, "12", {2, 2}},
        {"typed into a full field", full48, {48, 48},
         [](TextCursor& c, std::string& t) { insertTypedText(c, t, "a", 48, false); }, full48, {48, 48}},
        {"pasted into a full field", full48, {20, 20},
         [](TextCursor& c, std::string& t) { pasteText(c, t, "abc", 48, false); }, full48, {20, 20}},
        {"10 selected, 20 pasted", full48, {15, 5},
         [](TextCursor& c, std::string& t) { pasteText(c, t, "ABCDEFGHIJKLMNOPQRST", 48, false); },
         std::string(5, 'x') + "ABCDEFGHIJ" + std::string(33, 'x'), {15, 15}},
        {"nothing fits: the selection survives", full48, {15, 5},
         [](TextCursor& c, std::string& t) { pasteText(c, t, "\x01\x02", 48, false); }, full48, {15, 5}},
        {"10,000-byte clipboard", "", {0, 0},
         [&](TextCursor& c, std::string& t) { pasteText(c, t, tenThousand, 100000, false); }, std::string(2048, 'a'),
         {2048, 2048}},
        {"UTF-8 dropped", "x", {1, 1},
         [](TextCursor& c, std::string& t) { pasteText(c, t, "caf\xc3\xa9 \xc3\xbc!", 48, false); }, "xcaf !",
         {6, 6}},
        {"inserted at the caret", "held", {2, 2},
         [](TextCursor& c, std::string& t) { insertTypedText(c, t, "ro", 48, false); }, "herold", {4, 4}},
        {"Backspace at 0", "abc", {0, 0}, eraseBackward, "abc", {0, 0}},
        {"Backspace", "abc", {2, 2}, eraseBackward, "ac", {1, 1}},
        {"Backspace over a selection", "abcdef", {1, 4}, eraseBackward, "aef", {1, 1}},
        {"Backspace past a shortened text", "abc", {9, 7}, eraseBackward, "ab", {2, 2}},
        {"Delete at the end", "abc", {3, 3}, eraseForward, "abc", {3, 3}},
        {"Delete", "abc", {1, 1}, eraseForward, "ac", {1, 1}},
        {"Left collapses to the start", "abcdef", {4, 1},
         [](TextCursor& c, std::string& t) { moveCaretLeft(c, t, false); }, "abcdef", {1, 1}},
        {"Left with Shift extends", "abcdef", {4, 1},
         [](TextCursor& c, std::string& t) { moveCaretLeft(c, t, true); }, "abcdef", {3, 1}},
        {"Left at 0", "abc", {0, 0}, [](TextCursor& c, std::string& t) { moveCaretLeft(c, t, false); }, "abc",
         {0, 0}},
        {"Right collapses to the end", "abcdef", {1, 4},
         [](TextCursor& c, std::string& t) { moveCaretRight(c, t, false); }, "abcdef", {4, 4}},
        {"Right at the end", "abc", {3, 3}, [](TextCursor& c, std::string& t) { moveCaretRight(c, t, false); },
         "abc", {3, 3}},
        {"Home with Shift", "abcdef", {4, 4}, [](TextCursor& c, std::string& t) { moveCaretHome(c, t, true); },
         "abcdef", {0, 4}},
        {"End", "abcdef", {1, 3}, [](TextCursor& c, std::string& t) { moveCaretEnd(c, t, false); }, "abcdef",
         {6, 6}},
        {"cut selection", "abcdef", {5, 2}, deleteSelection, "abf", {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The steps edit their arguments in place, so they get copies and the table stays
        // constant.
        std::string text = c.text;
        TextCursor cursor = c.cursor;
        c.step(cursor, text);
        EXPECT_EQ(text, c.after);
        EXPECT_EQ(cursor, c.cursorAfter);
    }
    // The caret lies after the anchor here, and characters 2 to 4 come back in text order. In the
    // next check 40 clamps to the length 6, leaving characters 4 and 5.
    EXPECT_EQ(selectedText(TextCursor{5, 2}, "abcdef"), "cde");
    EXPECT_EQ(selectedText(TextCursor{40, 4}, "abcdef"), "ef");  // ends clamped
}

// Draws one field at a fixed place and plays input at it. The helpers keep the order the field
// depends on: set the input, draw a frame, then release.
class TextFieldOnScreen : public UiWindow {
protected:
    static constexpr int id = 7;
    // Position and width are in layout units. Drawing takes them as they are, while mouse
    // positions must go through toScreen first.
    static constexpr float fieldX = 100.0f;
    static constexpr float fieldY = 100.0f;
    static constexpr float fieldWidth = 400.0f;

    void SetUp() override
    {
        UiWindow::SetUp();
        // The window outlives a single test, so the pointer may still rest where an earlier one
        // left it; the corner is clear of the field.
        moveMouse(2.0f, 2.0f);
    }
    // One frame of the field editing text.
    Image draw(std::string& text, bool masked = false, bool digitsOnly = false, std::size_t maxLength = 48)
    {
        // The returned image belongs to the caller, which has to wrap it in a Shot or unload it.
        return frame([&] {
            app->drawTextField("NAME", text, id, maxLength, digitsOnly, fieldX, fieldY, fieldWidth, masked);
        });
    }
    // Runs a frame for its effect on the state; the temporary Shot frees the pixels at once.
    void step(std::string& text, bool masked = false) { Shot(draw(text, masked)); }
    // Window pixel of a point in the box, offset layout units from the text's left edge.
    Vector2 textPoint(float offset) const { return app->ui.toScreen(fieldX + 12.0f + offset, fieldY + 50.0f); }
    // Measured with the field's own function, so click offsets follow the font instead of relying
    // on fixed numbers.
    float width(const std::string& text) const { return textFieldTextWidth(app->ui.font, text); }
    // A left press at the point, held for one frame, then released.
    void click(std::string& text, Vector2 at, int button = MOUSE_BUTTON_LEFT)
    {
        moveMouse(at.x, at.y);
        setButton(button, true);
        step(text);
        // No frame is drawn after this, so the field learns of the release in the next step the
        // test makes.
        setButton(button, false);
    }
    // Control goes down before the frame that sees the key, so both are held when the press is
    // noticed. The closing frame with both up clears the held state, without which a repeat of the
    // same key would not count as a new press.
    void chord(std::string& text, int key, bool masked = false)
    {
        setKey(KEY_LEFT_CONTROL, true);
        setKey(key, true);
        step(text, masked);
        setKey(key, false);
        setKey(KEY_LEFT_CONTROL, false);
        step(text, masked);
    }
};

TEST_F(TextFieldOnScreen, ClickFocusesAndTypedPrintableCharactersGoIn)
{
    std::string text;
    click(text, textPoint(20.0f));
    EXPECT_EQ(app->focusedFieldId, id);
    EXPECT_EQ(app->textField.fieldId, id);
    EXPECT_EQ(requestedCursor, MOUSE_CURSOR_IBEAM);
    typeText("Hi 5");
    // Lies outside printable ASCII, so it is dropped and the '!' queued behind it still goes in,
    // giving five characters.
    PlayAutomationEvent(inputEvent(INPUT_CHAR_TYPED, 0xE9));  // é
    typeText("!");
    step(text);
    EXPECT_EQ(text, "Hi 5!");
    EXPECT_EQ(app->textField.cursor, (TextCursor{5, 5}));

    // Characters typed with Control down are shortcuts, never text.
    setKey(KEY_LEFT_CONTROL, true);
    typeText("q");
    step(text);
    setKey(KEY_LEFT_CONTROL, false);
    EXPECT_EQ(text, "Hi 5!");

    // A digits-only field keeps the digits; Backspace goes through the key playback.
    std::string digits = "4";
    app->focusedFieldId = id;
    // Makes the field take the editing state anew with its caret at the end of "4". The caret at 5
    // belonged to the other string.
    app->textField.fieldId = -1;
    typeText("a2");
    Shot(frame([&] { app->drawTextField("PORT", digits, id, 5, true, fieldX, fieldY, fieldWidth, false); }));
    EXPECT_EQ(digits, "42");
    setKey(KEY_BACKSPACE, true);
    Shot(frame([&] { app->drawTextField("PORT", digits, id, 5, true, fieldX, fieldY, fieldWidth, false); }));
    setKey(KEY_BACKSPACE, false);
    EXPECT_EQ(digits, "4");

    // Another field's focus leaves this one alone.
    app->focusedFieldId = id + 1;
    typeText("zz");
    step(text);
    EXPECT_EQ(text, "Hi 5!");
}

TEST_F(TextFieldOnScreen, MaskedFieldsShowStarsAndKeepTheirValueOffTheClipboard)
{
    std::string secret = "abc";
    std::string stars = "***";
    std::string plain = "abc";
    app->focusedFieldId = -1;  // no caret, no selection: only the text differs
    // Three frames that differ just in the text drawn: a masked "abc", three literal stars and a
    // plain "abc".
    Shot masked(draw(secret, true));
    Shot shownStars(draw(stars, false));
    Shot shownPlain(draw(plain, false));
    // The box starts 27 units below the field's y and is 46 high, so textPoint's offset of 50 hits
    // its vertical middle.
    const Rectangle box = app->ui.toScreen(Rectangle{fieldX, fieldY + 27.0f, fieldWidth, 46.0f});
    int differentFromStars = 0;
    int differentFromPlain = 0;
    for (int y = static_cast<int>(box.y); y < static_cast<int>(box.y + box.height); ++y) {
        for (int x = static_cast<int>(box.x); x < static_cast<int>(box.x + box.width); ++x) {
            differentFromStars += colourDistance(masked.at(x, y), shownStars.at(x, y)) > 0 ? 1 : 0;
            differentFromPlain += colourDistance(masked.at(x, y), shownPlain.at(x, y)) > 0 ? 1 : 0;
        }
    }
    // The mask has to match real stars pixel for pixel. The second count proves that the
    // comparison would notice letters showing through.
    EXPECT_EQ(differentFromStars, 0);
    EXPECT_GT(differentFromPlain, 20);

    // A known value on the clipboard makes an unwanted copy visible.
    SetClipboardText("kept");
    app->focusedFieldId = id;
    // Lets the field take the editing state before the first shortcut arrives.
    step(secret, true);
    chord(secret, KEY_A, true);
    EXPECT_EQ(app->textField.cursor, (TextCursor{3, 0}));
    chord(secret, KEY_C, true);
    EXPECT_STREQ(GetClipboardText(), "kept");
    chord(secret, KEY_X, true);
    EXPECT_STREQ(GetClipboardText(), "kept");
    EXPECT_EQ(secret, "abc");
    // The selection from Ctrl+A is still in place, so the paste replaces "abc" and the result is
    // "kept", not "abckept".
    chord(secret, KEY_V, true);  // pasting still works
    EXPECT_EQ(secret, "kept");

    // An unmasked field copies and cuts.
    std::string open = "open text";
    step(open);
    chord(open, KEY_A);
    chord(open, KEY_C);
    EXPECT_STREQ(GetClipboardText(), "open text");
    EXPECT_EQ(open, "open text");
    // Overwrites the copied text, so the match after Ctrl+X can come just from the cut itself.
    SetClipboardText("");
    chord(open, KEY_X);
    EXPECT_STREQ(GetClipboardText(), "open text");
    EXPECT_EQ(open, "");
}

TEST_F(TextFieldOnScreen, RightClickFocusesAndEmpties)
{
    std::string text = "to be cleared";
    // Without focus beforehand, the right click has to both take the focus and empty the text.
    app->focusedFieldId = -1;
    click(text, textPoint(30.0f), MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(text, "");
    EXPECT_EQ(app->focusedFieldId, id);
    EXPECT_EQ(app->textField.cursor, (TextCursor{0, 0}));

    // Outside the box a right click does nothing.
    text = "stays";
    // The box ends 73 units below the field's y, so 90 is under it.
    click(text, app->ui.toScreen(fieldX + 10.0f, fieldY + 90.0f), MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(text, "stays");
}

TEST_F(TextFieldOnScreen, SecondPressWithin035SecondsSelectsAll)
{
    std::string text = "hello world";
    const float offset = width("hello wor");  // between "r" and "l"
    struct Case {
        double ago;
        TextCursor cursor;
        bool dragging;
    };
    // The threshold is 0.35 seconds. At 0.3 the press selects all eleven characters and starts no
    // drag; at 0.4 it is a plain press that puts caret and anchor at 9 and starts a drag.
    const Case cases[] = {{0.3, {11, 0}, false}, {0.4, {9, 9}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ago);
        app->focusedFieldId = id;
        step(text);
        app->textField.lastClickFieldId = id;
        // Back-dates an earlier press instead of sleeping. Time runs on until the frame is drawn,
        // so the 0.3 case has about 0.05 seconds to spare.
        app->textField.lastClickTime = GetTime() - c.ago;
        moveMouse(textPoint(offset).x, textPoint(offset).y);
        setButton(MOUSE_BUTTON_LEFT, true);
        // The drag that follows a placing press runs on within the same frame; the
        // caret it places lands on the same character.
        step(text);
        EXPECT_EQ(app->textField.cursor, c.cursor);
        EXPECT_EQ(app->textField.dragging, c.dragging);
        EXPECT_EQ(app->textField.lastClickFieldId, id);
        setButton(MOUSE_BUTTON_LEFT, false);
        step(text);
        EXPECT_FALSE(app->textField.dragging);
        // Starts the next round with no remembered click and with the field taking its state
        // afresh.
        app->textField.fieldId = -1;
        app->textField.lastClickFieldId = -1;
    }
}

TEST_F(TextFieldOnScreen, ShiftClickExtendsFromTheAnchor)
{
    std::string text = "hello world";
    click(text, textPoint(width("he")));
    ASSERT_EQ(app->textField.cursor, (TextCursor{2, 2}));
    app->textField.lastClickTime = -10.0;  // not a double click
    setKey(KEY_LEFT_SHIFT, true);
    // The anchor stays at 2 from the first click and the caret moves to 9, which selects
    // characters 2 to 8.
    click(text, textPoint(width("hello wor")));
    setKey(KEY_LEFT_SHIFT, false);
    EXPECT_EQ(app->textField.cursor, (TextCursor{9, 2}));
    // This frame is the first to see the button released; the selection has to outlive it.
    step(text);
    EXPECT_EQ(selectedText(app->textField.cursor, text), "llo wor");

    // Without Shift the press collapses the selection there.
    app->textField.lastClickTime = -10.0;
    click(text, textPoint(width("hello")));
    EXPECT_EQ(app->textField.cursor, (TextCursor{5, 5}));
}

TEST_F(TextFieldOnScreen, ShortenedValueAndScreenChangeKeepTheCaretInRange)
{
    std::string text = "abcdef";
    app->focusedFieldId = id;
    step(text);
    ASSERT_EQ(app->textField.cursor, (TextCursor{6, 6}));
    // The value changes behind the field's back while the caret is at 6. The next frame must pull
    // it to 2, or Backspace would act beyond the end.
    text = "ab";
    step(text);
    EXPECT_EQ(app->textField.cursor, (TextCursor{2, 2}));
    setKey(KEY_BACKSPACE, true);
    step(text);
    setKey(KEY_BACKSPACE, false);
    EXPECT_EQ(text, "a");

    // A screen change resets the state; the focused field takes it again, caret at the end.
    app->textField.cursor = TextCursor{0, 0};
    // The caret was just put at 0, so finding it at 3 below proves that the field took the state
    // again and did not keep the old caret.
    app->setScreen(App::Screen::OptionsMenu);
    EXPECT_EQ(app->textField.fieldId, -1);
    EXPECT_EQ(app->focusedFieldId, id);  // only the multiplayer screen clears the focus
    text = "abc";
    step(text);
    EXPECT_EQ(app->textField.fieldId, id);
    EXPECT_EQ(app->textField.cursor, (TextCursor{3, 3}));
}

TEST_F(TextFieldOnScreen, AShorterFieldDrawnAfterTheFocusedOneLeavesItsCaret)
{
    std::string name = "Wanderer";
    std::string seed = "19";
    app->focusedFieldId = id;
    // Draws the focused field first and a shorter one after it. Both see the same app->textField:
    // if SEED clamped the caret to its own length of 2, the typed 's' would give "Wasnderer".
    auto both = [&] {
        Shot(frame([&] {
            app->drawTextField("NAME", name, id, 48, false, fieldX, fieldY, fieldWidth, false);
            app->drawTextField("SEED", seed, id + 1, 10, true, fieldX, fieldY + 100.0f, fieldWidth, false);
        }));
    };
    both();
    typeText("s");
    both();
    typeText("!");
    both();
    EXPECT_EQ(name, "Wanderers!");
    EXPECT_EQ(seed, "19");
    EXPECT_EQ(app->textField.cursor, (TextCursor{10, 10}));
}

TEST_F(TextFieldOnScreen, CaretLandsOnTheNearerSideOfTheCharacter)
{
    const std::string display = "Wide mill";
    EXPECT_EQ(caretIndexAtX(app->ui.font, display, -5.0f), 0u);
    EXPECT_EQ(caretIndexAtX(app->ui.font, display, width(display) + 40.0f), display.size());
    // Character i - 1 spans left to right, measured as the widths of the text before and after it.
    // A click 40% across belongs to the index before the character, one at 60% to the index after.
    // For the 'W' these are 0 and 1.
    for (std::size_t i = 1; i < display.size(); ++i) {
        const float left = width(display.substr(0, i - 1));
        const float right = width(display.substr(0, i));
        SCOPED_TRACE(i);
        EXPECT_EQ(caretIndexAtX(app->ui.font, display, left + (right - left) * 0.4f), i - 1);
        EXPECT_EQ(caretIndexAtX(app->ui.font, display, left + (right - left) * 0.6f), i);
    }
}

TEST_F(TextFieldOnScreen, LongTextScrollsToKeepTheCaretVisible)
{
    std::string text(60, 'm');
    app->focusedFieldId = id;
    step(text);
    const float visible = fieldWidth - 28.0f;
    // On taking focus the caret is at the end, so the text is shifted by exactly what does not fit
    // in the 372 visible units.
    EXPECT_NEAR(app->textField.scroll, width(text) - visible, 0.01f);
    setKey(KEY_HOME, true);
    step(text);
    setKey(KEY_HOME, false);
    EXPECT_EQ(app->textField.scroll, 0.0f);

    // A drag held past the right edge scrolls, never beyond the text's end.
    moveMouse(textPoint(10.0f).x, textPoint(10.0f).y);
    // The drag has to begin inside the box, with the scroll back at 0, before the pointer leaves
    // it.
    setButton(MOUSE_BUTTON_LEFT, true);
    step(text);
    moveMouse(textPoint(visible + 200.0f).x, textPoint(visible + 200.0f).y);
    // Holds the pointer still beyond the edge: the scrolling has to go on without mouse movement.
    // The checks give bounds, not an exact distance.
    for (int i = 0; i < 20; ++i) {
        step(text);
    }
    EXPECT_GT(app->textField.scroll, 0.0f);
    EXPECT_LE(app->textField.scroll, width(text) - visible + 0.01f);
    EXPECT_TRUE(app->textField.dragging);
    setButton(MOUSE_BUTTON_LEFT, false);
    step(text);
    // The release ends the drag although the pointer is outside the box.
    EXPECT_FALSE(app->textField.dragging);
    EXPECT_EQ(app->textField.dragFieldId, -1);
}

}  // namespace
}  // namespace korvale
