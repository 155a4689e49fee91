#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/gfx/window_fixture.h"

namespace {

class GfxInput : public korvale::gfxtest::WindowTest {};

AutomationEvent event(unsigned int type, int p0, int p1 = 0)
{
    return AutomationEvent{0, type, {p0, p1, 0, 0}};
}

TEST_F(GfxInput, KeyEventsWriteTheCurrentStateAtOnce)
{
    PollInputEvents();
    PlayAutomationEvent(event(INPUT_KEY_DOWN, KEY_LEFT_ALT));
    // Seen with no poll in between, as a pressed edge.
    EXPECT_TRUE(IsKeyDown(342));
    EXPECT_TRUE(IsKeyPressed(KEY_LEFT_ALT));
    EXPECT_FALSE(IsKeyReleased(KEY_LEFT_ALT));
    PollInputEvents();
    EXPECT_TRUE(IsKeyDown(KEY_LEFT_ALT));
    EXPECT_FALSE(IsKeyPressed(KEY_LEFT_ALT));
    PlayAutomationEvent(event(INPUT_KEY_UP, KEY_LEFT_ALT));
    EXPECT_FALSE(IsKeyDown(KEY_LEFT_ALT));
    EXPECT_TRUE(IsKeyReleased(KEY_LEFT_ALT));
    PollInputEvents();
    EXPECT_FALSE(IsKeyReleased(KEY_LEFT_ALT));

    // Out-of-range codes are ignored.
    PlayAutomationEvent(event(INPUT_KEY_DOWN, 100000));
    PlayAutomationEvent(event(INPUT_KEY_DOWN, -5));
    EXPECT_FALSE(IsKeyDown(100000));
    EXPECT_FALSE(IsKeyPressed(-5));
}

// A press and release inside one frame (a 50 ms tap at 10 frames a second, an
// instant click) reads as pressed and held in that frame and as released in the
// next; a key held across polls keeps its held state.
TEST_F(GfxInput, PressesShorterThanAFrameCountOnce)
{
    struct Case {
        const char* what;
        unsigned int down;
        unsigned int up;
        int code;
        bool (*pressed)(int);
        bool (*held)(int);
        bool (*released)(int);
    };
    const Case cases[] = {
        {"key tap", INPUT_KEY_DOWN, INPUT_KEY_UP, KEY_E, IsKeyPressed, IsKeyDown, IsKeyReleased},
        {"instant click", INPUT_MOUSE_BUTTON_DOWN, INPUT_MOUSE_BUTTON_UP, MOUSE_BUTTON_LEFT,
         IsMouseButtonPressed, IsMouseButtonDown, IsMouseButtonReleased},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PollInputEvents();
        PlayAutomationEvent(event(c.down, c.code));
        PlayAutomationEvent(event(c.up, c.code));
        EXPECT_TRUE(c.pressed(c.code));
        EXPECT_TRUE(c.pressed(c.code));  // asking again does not use it up
        EXPECT_TRUE(c.held(c.code));
        EXPECT_FALSE(c.released(c.code));
        PollInputEvents();
        EXPECT_FALSE(c.pressed(c.code));
        EXPECT_FALSE(c.held(c.code));
        EXPECT_TRUE(c.released(c.code));
        PollInputEvents();
        EXPECT_FALSE(c.released(c.code));

        // A press seen in its frame is released at once, and does not count again.
        PlayAutomationEvent(event(c.down, c.code));
        EXPECT_TRUE(c.pressed(c.code));
        PlayAutomationEvent(event(c.up, c.code));
        EXPECT_FALSE(c.pressed(c.code));
        EXPECT_FALSE(c.held(c.code));
        PollInputEvents();
        EXPECT_FALSE(c.pressed(c.code));
        EXPECT_FALSE(c.held(c.code));

        // Held over several frames: held, pressed once, released when let go.
        PlayAutomationEvent(event(c.down, c.code));
        PollInputEvents();
        PollInputEvents();
        EXPECT_TRUE(c.held(c.code));
        EXPECT_FALSE(c.pressed(c.code));
        PlayAutomationEvent(event(c.up, c.code));
        EXPECT_FALSE(c.held(c.code));
        EXPECT_TRUE(c.released(c.code));
        PollInputEvents();
    }
}

// The layer's own window-library callbacks, fed directly: the events a real
// keyboard would deliver, without depending on input focus on a shared display.
struct Callbacks {
    GLFWwindow* window = glfwGetCurrentContext();
    GLFWkeyfun key = nullptr;
    GLFWcharfun character = nullptr;
    GLFWscrollfun scroll = nullptr;
    GLFWcursorposfun cursor = nullptr;
    GLFWwindowfocusfun focus = nullptr;
    Callbacks()
    {
        key = glfwSetKeyCallback(window, nullptr);
        glfwSetKeyCallback(window, key);
        character = glfwSetCharCallback(window, nullptr);
        glfwSetCharCallback(window, character);
        scroll = glfwSetScrollCallback(window, nullptr);
        glfwSetScrollCallback(window, scroll);
        cursor = glfwSetCursorPosCallback(window, nullptr);
        glfwSetCursorPosCallback(window, cursor);
        focus = glfwSetWindowFocusCallback(window, nullptr);
        glfwSetWindowFocusCallback(window, focus);
    }
};

TEST_F(GfxInput, RepeatAndTypedCharactersLastOneFrame)
{
    Callbacks cb;
    ASSERT_NE(cb.key, nullptr);
    ASSERT_NE(cb.character, nullptr);
    PollInputEvents();
    cb.key(cb.window, KEY_BACKSPACE, 0, GLFW_PRESS, 0);
    EXPECT_TRUE(IsKeyPressed(KEY_BACKSPACE));
    EXPECT_FALSE(IsKeyPressedRepeat(KEY_BACKSPACE));
    PollInputEvents();
    cb.key(cb.window, KEY_BACKSPACE, 0, GLFW_REPEAT, 0);
    EXPECT_TRUE(IsKeyPressedRepeat(KEY_BACKSPACE));
    EXPECT_FALSE(IsKeyPressed(KEY_BACKSPACE));
    EXPECT_TRUE(IsKeyDown(KEY_BACKSPACE));
    PollInputEvents();
    EXPECT_FALSE(IsKeyPressedRepeat(KEY_BACKSPACE));
    cb.key(cb.window, KEY_BACKSPACE, 0, GLFW_RELEASE, 0);
    EXPECT_TRUE(IsKeyReleased(KEY_BACKSPACE));
    cb.key(cb.window, GLFW_KEY_UNKNOWN, 0, GLFW_PRESS, 0);  // ignored

    cb.character(cb.window, 'a');
    cb.character(cb.window, 0xE9);
    EXPECT_EQ(GetCharPressed(), 'a');
    EXPECT_EQ(GetCharPressed(), 0xE9);
    EXPECT_EQ(GetCharPressed(), 0);
    for (int i = 0; i < 20; ++i) {
        cb.character(cb.window, 'x');
    }
    int queued = 0;
    while (GetCharPressed() != 0) {
        ++queued;
    }
    EXPECT_EQ(queued, 16);
    cb.character(cb.window, 'z');
    PollInputEvents();  // characters not taken this frame are dropped
    EXPECT_EQ(GetCharPressed(), 0);
}

TEST_F(GfxInput, TypedCodePointsPlayBackAsTheKeyboardsWould)
{
    PollInputEvents();
    PlayAutomationEvent(event(INPUT_CHAR_TYPED, 'k'));
    PlayAutomationEvent(event(INPUT_CHAR_TYPED, 0x20AC));
    PlayAutomationEvent(event(INPUT_CHAR_TYPED, 0));          // not a code point
    PlayAutomationEvent(event(INPUT_CHAR_TYPED, -7));         // not a code point
    PlayAutomationEvent(event(INPUT_CHAR_TYPED, 0x110000));   // past Unicode
    EXPECT_EQ(GetCharPressed(), 'k');
    EXPECT_EQ(GetCharPressed(), 0x20AC);
    EXPECT_EQ(GetCharPressed(), 0);

    // The same queue limit as typing, and gone at the next poll.
    for (int i = 0; i < 20; ++i) {
        PlayAutomationEvent(event(INPUT_CHAR_TYPED, 'q'));
    }
    int queued = 0;
    while (GetCharPressed() != 0) {
        ++queued;
    }
    EXPECT_EQ(queued, 16);
    PlayAutomationEvent(event(INPUT_CHAR_TYPED, 'z'));
    PollInputEvents();
    EXPECT_EQ(GetCharPressed(), 0);
}

TEST_F(GfxInput, ExitKeyWheelAndFocusEvents)
{
    Callbacks cb;
    PollInputEvents();
    cb.key(cb.window, KEY_ESCAPE, 0, GLFW_PRESS, 0);
    cb.key(cb.window, KEY_ESCAPE, 0, GLFW_RELEASE, 0);
    PollInputEvents();
    EXPECT_FALSE(WindowShouldClose());  // no exit key: Esc belongs to the game
    SetExitKey(KEY_F10);
    cb.key(cb.window, KEY_F10, 0, GLFW_PRESS, 0);
    PollInputEvents();
    EXPECT_TRUE(WindowShouldClose());
    SetExitKey(KEY_NULL);
    cb.key(cb.window, KEY_F10, 0, GLFW_RELEASE, 0);
    PollInputEvents();
    EXPECT_FALSE(WindowShouldClose());

    cb.scroll(cb.window, 0.0, 1.0);
    cb.scroll(cb.window, 0.0, 1.0);
    EXPECT_EQ(GetMouseWheelMove(), 2.0f);
    PollInputEvents();
    EXPECT_EQ(GetMouseWheelMove(), 0.0f);

    cb.focus(cb.window, GLFW_FALSE);
    EXPECT_FALSE(IsWindowFocused());
    EXPECT_TRUE(IsWindowState(FLAG_WINDOW_UNFOCUSED));
    cb.focus(cb.window, GLFW_TRUE);
    EXPECT_TRUE(IsWindowFocused());
    EXPECT_FALSE(IsWindowState(FLAG_WINDOW_UNFOCUSED));
}

TEST_F(GfxInput, ClickIsPositionDownDrawUpDraw)
{
    PollInputEvents();
    PlayAutomationEvent(event(INPUT_MOUSE_POSITION, 123, 45));
    EXPECT_EQ(GetMousePosition().x, 123.0f);
    EXPECT_EQ(GetMousePosition().y, 45.0f);
    PlayAutomationEvent(event(INPUT_MOUSE_BUTTON_DOWN, MOUSE_BUTTON_LEFT));
    EXPECT_TRUE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT));
    EXPECT_TRUE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
    BeginDrawing();
    EndDrawing();  // polls
    EXPECT_FALSE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT));
    EXPECT_TRUE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
    PlayAutomationEvent(event(INPUT_MOUSE_BUTTON_UP, MOUSE_BUTTON_LEFT));
    EXPECT_TRUE(IsMouseButtonReleased(MOUSE_BUTTON_LEFT));
    BeginDrawing();
    EndDrawing();
    EXPECT_FALSE(IsMouseButtonReleased(MOUSE_BUTTON_LEFT));
    EXPECT_EQ(GetMousePosition().x, 123.0f);
}

TEST_F(GfxInput, WheelNotchesLastOneFrame)
{
    PollInputEvents();
    PlayAutomationEvent(event(INPUT_MOUSE_WHEEL_MOTION, 0, -1));
    EXPECT_EQ(GetMouseWheelMove(), -1.0f);
    PollInputEvents();
    EXPECT_EQ(GetMouseWheelMove(), 0.0f);
    PlayAutomationEvent(event(INPUT_MOUSE_WHEEL_MOTION, 0, 1));
    EXPECT_EQ(GetMouseWheelMove(), 1.0f);
    PlayAutomationEvent(event(INPUT_MOUSE_WHEEL_MOTION, 3, 1));
    EXPECT_EQ(GetMouseWheelMove(), 3.0f);  // the dominant axis
}

TEST_F(GfxInput, MousePositionAndCursorModes)
{
    SetMousePosition(420, 250);
    EXPECT_EQ(GetMousePosition().x, 420.0f);
    EXPECT_EQ(GetMousePosition().y, 250.0f);
    PollInputEvents();
    EXPECT_EQ(GetMousePosition().x, 420.0f);
    EXPECT_EQ(GetMousePosition().y, 250.0f);

    DisableCursor();
    EXPECT_TRUE(IsCursorHidden());
    SetMousePosition(5, 7);
    EnableCursor();
    EXPECT_FALSE(IsCursorHidden());
    // Enabling puts the cursor at the window centre.
    EXPECT_EQ(GetMousePosition().x, GetScreenWidth() / 2.0f);
    EXPECT_EQ(GetMousePosition().y, GetScreenHeight() / 2.0f);
    for (int i = 0; i < 2; ++i) {
        PollInputEvents();
        EXPECT_EQ(GetMousePosition().x, GetScreenWidth() / 2.0f);
        EXPECT_EQ(GetMousePosition().y, GetScreenHeight() / 2.0f);
    }
    HideCursor();
    EXPECT_TRUE(IsCursorHidden());
    ShowCursor();
    EXPECT_FALSE(IsCursorHidden());
    for (int i = 0; i < 3; ++i) {  // every frame, as the menus do
        SetMouseCursor(MOUSE_CURSOR_POINTING_HAND);
        SetMouseCursor(MOUSE_CURSOR_IBEAM);
        SetMouseCursor(MOUSE_CURSOR_DEFAULT);
    }
}

// Shows the test window for a scope: the window system moves the pointer only into a
// window on screen. The only test here that does, so no other test process on the
// display sees the pointer move.
struct ShownWindow {
    ShownWindow()
    {
        ClearWindowState(FLAG_WINDOW_HIDDEN);
        SetWindowPosition(0, 0);
    }
    ~ShownWindow() { SetWindowState(FLAG_WINDOW_HIDDEN); }
};

// The window system reports each warp as motion, late: the motion of an earlier warp
// can come in during the poll after a later one. The later warp must hold.
TEST_F(GfxInput, TheLatestWarpHoldsAfterPolls)
{
    ShownWindow shown;
    Callbacks cb;
    ASSERT_NE(cb.cursor, nullptr);
    struct Case {
        const char* name;
        void (*earlier)();
    };
    const Case cases[] = {
        {"two warps with one poll between", [] { SetMousePosition(40, 30); }},
        {"enabling an enabled cursor, then a warp", [] { EnableCursor(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnableCursor();
        PollInputEvents();
        c.earlier();
        const Vector2 earlier = GetMousePosition();
        PollInputEvents();
        SetMousePosition(250, 190);
        // The earlier warp's motion, delivered late.
        cb.cursor(cb.window, earlier.x, earlier.y);
        for (int poll = 0; poll < 3; ++poll) {
            SCOPED_TRACE(poll);
            PollInputEvents();
            EXPECT_EQ(GetMousePosition().x, 250.0f);
            EXPECT_EQ(GetMousePosition().y, 190.0f);
        }
        EXPECT_EQ(GetMouseDelta().x, 0.0f);
        EXPECT_EQ(GetMouseDelta().y, 0.0f);
    }
}

TEST_F(GfxInput, CloseRequestIsReportedOnce)
{
    PollInputEvents();
    EXPECT_FALSE(WindowShouldClose());
    glfwSetWindowShouldClose(glfwGetCurrentContext(), GLFW_TRUE);
    PollInputEvents();
    EXPECT_TRUE(WindowShouldClose());
    EXPECT_TRUE(WindowShouldClose());  // stable within the frame
    PollInputEvents();
    EXPECT_FALSE(WindowShouldClose());  // a refused close is not repeated
}

TEST_F(GfxInput, ClipboardRoundTrip)
{
    const std::string text = "Korvale \xE2\x9C\x93 0.7.43";
    SetClipboardText(text.c_str());
    const char* back = GetClipboardText();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(back), text);
}

TEST_F(GfxInput, AbsentGamepadsReadAsNothing)
{
    for (int pad = -1; pad <= 4; ++pad) {
        if (pad >= 0 && pad < 4 && glfwJoystickIsGamepad(pad)) {
            continue;  // a real pad on this machine
        }
        EXPECT_FALSE(IsGamepadAvailable(pad));
        EXPECT_EQ(GetGamepadName(pad), nullptr);
        EXPECT_EQ(GetGamepadAxisCount(pad), 0);
        EXPECT_EQ(GetGamepadAxisMovement(pad, GAMEPAD_AXIS_LEFT_X), 0.0f);
        EXPECT_FALSE(IsGamepadButtonDown(pad, GAMEPAD_BUTTON_RIGHT_FACE_UP));
        EXPECT_FALSE(IsGamepadButtonPressed(pad, 99));
    }
    int fd = 7;
    char path[64] = "stale";
    if (!glfwJoystickPresent(GLFW_JOYSTICK_16)) {
        EXPECT_FALSE(KvGetJoystickEvdev(GLFW_JOYSTICK_16, &fd, path, sizeof(path)));
        EXPECT_EQ(fd, -1);
        EXPECT_STREQ(path, "");
    }
    EXPECT_FALSE(KvGetJoystickEvdev(99, &fd, path, sizeof(path)));
}

TEST_F(GfxInput, PlayedGamepadsKeepTheirStateUntilPlayedAway)
{
    constexpr int pad = 3;
    if (glfwJoystickIsGamepad(pad)) {
        GTEST_SKIP() << "a real pad sits on this index";
    }
    // Nothing reaches a pad that was never connected.
    PlayAutomationEvent(event(INPUT_GAMEPAD_BUTTON_DOWN, pad, GAMEPAD_BUTTON_RIGHT_FACE_LEFT));
    EXPECT_FALSE(IsGamepadButtonDown(pad, GAMEPAD_BUTTON_RIGHT_FACE_LEFT));

    PlayAutomationEvent(event(INPUT_GAMEPAD_CONNECT, pad));
    PollInputEvents();
    ASSERT_TRUE(IsGamepadAvailable(pad));
    EXPECT_FALSE(IsGamepadButtonDown(pad, GAMEPAD_BUTTON_RIGHT_FACE_LEFT));

    PlayAutomationEvent(event(INPUT_GAMEPAD_BUTTON_DOWN, pad, GAMEPAD_BUTTON_RIGHT_FACE_LEFT));
    AutomationEvent axis{0, INPUT_GAMEPAD_AXIS_MOTION, {pad, GAMEPAD_AXIS_LEFT_Y, -16384, 0}};
    PlayAutomationEvent(axis);
    EXPECT_TRUE(IsGamepadButtonPressed(pad, GAMEPAD_BUTTON_RIGHT_FACE_LEFT));
    EXPECT_EQ(GetGamepadAxisMovement(pad, GAMEPAD_AXIS_LEFT_Y), -0.5f);

    // The next poll turns the press into a hold; the stick stays where it was played.
    PollInputEvents();
    EXPECT_TRUE(IsGamepadAvailable(pad));
    EXPECT_FALSE(IsGamepadButtonPressed(pad, GAMEPAD_BUTTON_RIGHT_FACE_LEFT));
    EXPECT_TRUE(IsGamepadButtonDown(pad, GAMEPAD_BUTTON_RIGHT_FACE_LEFT));
    EXPECT_EQ(GetGamepadAxisMovement(pad, GAMEPAD_AXIS_LEFT_Y), -0.5f);

    PlayAutomationEvent(event(INPUT_GAMEPAD_BUTTON_UP, pad, GAMEPAD_BUTTON_RIGHT_FACE_LEFT));
    EXPECT_TRUE(IsGamepadButtonReleased(pad, GAMEPAD_BUTTON_RIGHT_FACE_LEFT));

    PlayAutomationEvent(event(INPUT_GAMEPAD_DISCONNECT, pad));
    EXPECT_FALSE(IsGamepadAvailable(pad));
    EXPECT_EQ(GetGamepadAxisMovement(pad, GAMEPAD_AXIS_LEFT_Y), 0.0f);
    PollInputEvents();
    EXPECT_FALSE(IsGamepadAvailable(pad));
}

}  // namespace
