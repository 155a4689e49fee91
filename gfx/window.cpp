// One window per process. GLFW callbacks write the "current" input state; each
// poll first copies what the frame reported as held to previous (so pressed and
// released are edges between polls) and then lets GLFW deliver the new events.
// Automation playback writes the current state directly, so the very next query
// sees it. A key or button that goes down and up again before anything asked for
// its press (a tap shorter than a frame, an instant click) is reported held, and
// pressed, until the next poll, so that it counts once; a press already asked
// for is released at once, as before.

#include "gfx/window.h"

#include <GLFW/glfw3.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "gfx/gl_core.h"
#include "gfx/input.h"
#include "gfx/log.h"
#include "gfx/rlgl.h"

namespace {

// Sizes every per-key array, and validKey and onKey test against it before indexing. GLFW's key
// codes end at 348, so all of them fit.
constexpr int maxKeys = 512;
constexpr int maxMouseButtons = 8;
constexpr int maxGamepads = 4;
constexpr int maxGamepadButtons = 32;
// Equals the length of the axes array in GLFWgamepadstate, so pollGamepads can copy it whole
// without running past either array.
constexpr int gamepadAxes = 6;
// Once this many characters wait, both onChar and playback drop the newcomer and keep the oldest.
// Each poll empties the queue.
constexpr std::size_t maxCharQueue = 16;

// A pad is two snapshots compared with each other: pressed means set in current and clear in
// previous. It has no counterpart to the tap handling in Buttons.
struct Gamepad {
    // Gate for every query: padFor and IsGamepadAvailable treat a pad that is not ready as absent.
    bool ready = false;
    bool played = false;  // connected by input playback: polls keep its state, no device behind it
    std::array<char, maxGamepadButtons> current{};
    std::array<char, maxGamepadButtons> previous{};
    std::array<float, gamepadAxes> axes{};
};

// One opened input event device, cached per joystick. The guid and name are those of the joystick
// it was matched to, so a different device in the same slot is noticed. The slot owns fd, with -1
// meaning empty, but has no destructor: closeEvdev must run before a slot is overwritten.
struct Evdev {
    std::string guid;
    std::string name;
    std::string path;
    int fd = -1;
};

using Clock = std::chrono::steady_clock;

// Keys or mouse buttons: what the device reports and what the frame reports.
template <std::size_t count>
struct Buttons {
    std::array<char, count> current{};   // as the device last reported it
    std::array<char, count> previous{};  // held as reported in the frame before the last poll
    std::array<char, count> pressed{};   // went down since the last poll
    std::array<char, count> asked{};     // this frame's press was queried
    std::array<char, count> tapped{};    // down and up since the last poll, press not yet queried

    // A tap counts as held although the device already let go, which is what carries it through to
    // the next poll.
    bool down(int i) const { return current[i] || tapped[i]; }
    // A press of something already down changes nothing, so a repeated down event does not count
    // as a second press. A real one clears asked, because this new press has not been seen by any
    // query.
    void press(int i)
    {
        if (!current[i]) {
            current[i] = 1;
            pressed[i] = 1;
            asked[i] = 0;
        }
    }
    // Two outcomes. Down and up with no query between: current is 0, tapped and pressed stay 1, so
    // the frame still sees it held and pressed, and the next poll turns it into a release. If the
    // press was queried, or dates from an earlier frame, pressed is 0 and down() is false unless
    // an earlier tap is still latched.
    void release(int i)
    {
        // An up event without a matching down is ignored, so it cannot alter the latches.
        if (!current[i]) {
            return;
        }
        current[i] = 0;
        if (pressed[i] && !asked[i]) {
            tapped[i] = 1;
        } else {
            pressed[i] = 0;
        }
    }
    // Ends one input frame. It must run before new events are delivered, or their presses would be
    // wiped along with the old ones.
    void poll()
    {
        for (std::size_t i = 0; i < count; ++i) {
            // Uses down(), not current, and runs before tapped is cleared: a tap thus enters
            // previous as 1, and isReleased reports its release in the following frame.
            previous[i] = down(static_cast<int>(i)) ? 1 : 0;
        }
        pressed.fill(0);
        asked.fill(0);
        tapped.fill(0);
    }
    // Not const, because asking has an effect: it marks the press as seen, so a later release in
    // the same frame takes hold at once. Asking when nothing is pressed leaves asked at 0 and does
    // not use up a press still to come.
    bool isPressed(int i)
    {
        asked[i] = asked[i] || pressed[i];
        return pressed[i];
    }
    // Seeing the button held also counts as having seen its press, so this marks asked just as
    // isPressed does.
    bool isDown(int i)
    {
        asked[i] = asked[i] || pressed[i];
        return down(i);
    }
    // Leaves asked alone: a query for the release does not consume a press.
    bool isReleased(int i) const { return previous[i] && !down(i); }
};

// Everything the free functions share. Default values describe "no window", and CloseWindow
// returns to them by assigning a fresh object.
struct WindowState {
    GLFWwindow* window = nullptr;
    bool ready = false;
    // Wishes gathered by SetConfigFlags, read when InitWindow creates the window.
    unsigned int configFlags = 0;
    // What IsWindowState answers from. Written by InitWindow, applyFlag, the two mode toggles and
    // the focus and iconify callbacks.
    unsigned int flags = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    // A size asked for with SetWindowSize that the window system has taken but not yet
    // reported; 0 x 0 when none (see onWindowSize).
    int awaitedWidth = 0;
    int awaitedHeight = 0;
    // KEY_NULL switches the exit key off.
    int exitKey = KEY_ESCAPE;
    // Copied from GLFW's own close flag in each poll, so it holds from that poll to the next.
    bool closeRequested = false;
    bool focused = false;
    bool cursorHidden = false;
    bool cursorOnScreen = false;
    int cursorShape = MOUSE_CURSOR_DEFAULT;
    // Indexed by cursor number and filled on first use by SetMouseCursor. The cursors are owned
    // here and destroyed in CloseWindow.
    std::array<GLFWcursor*, 11> cursors{};
    // Placement to return to when leaving fullscreen or borderless mode.
    int restoreX = 0, restoreY = 0, restoreWidth = 0, restoreHeight = 0;

    Clock::time_point start{};
    // When the last EndDrawing finished waiting; both the frame limiter and frameTime measure from
    // it.
    Clock::time_point frameEnd{};
    double targetFrameTime = 0.0;
    int targetFps = 0;  // as set; 0 = uncapped
    double frameTime = 0.0;
    unsigned long long presentedFrames = 0;
    // Ring of the latest frame durations in seconds. A slot still at 0 has not been filled, and
    // GetFPS skips it.
    std::array<double, 30> recentFrames{};
    std::size_t recentIndex = 0;

    Buttons<maxKeys> keys;
    // Set by the system's auto-repeat and cleared in each poll; the first press does not set it.
    std::array<char, maxKeys> keyRepeat{};
    std::deque<int> chars;
    Buttons<maxMouseButtons> mouse;
    Vector2 mousePosition{0.0f, 0.0f};
    Vector2 mousePreviousPosition{0.0f, 0.0f};
    // Set by a warp; the next poll then reads the cursor position from the window system.
    bool warped = false;
    Vector2 wheel{0.0f, 0.0f};
    std::array<Gamepad, maxGamepads> pads{};
    // Has a slot for each GLFW joystick number, 16 in all, whereas pads covers the first four.
    std::array<Evdev, GLFW_JOYSTICK_LAST + 1> evdev{};
};

// A local static is built at the first call, so functions such as SetConfigFlags can store values
// before there is a window.
WindowState& state()
{
    static WindowState s;
    return s;
}

// The steady clock does not follow changes to the system time, so intervals cannot jump or turn
// negative.
double secondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Closes the handle, if there is one, and empties the slot, which lets another joystick claim that
// device path. Does nothing harmful on an empty slot. The caller must have checked that jid is
// within 0 to GLFW_JOYSTICK_LAST.
void closeEvdev(int jid)
{
    Evdev& e = state().evdev[static_cast<std::size_t>(jid)];
    if (e.fd >= 0) {
        ::close(e.fd);
    }
    e = Evdev{};
}

// Runs inside glfwPollEvents, after PollInputEvents has closed the previous input frame, so what
// it records belongs to the new one.
void onKey(GLFWwindow* window, int key, int, int action, int)
{
    WindowState& s = state();
    // GLFW reports keys it does not know as -1, which must not become an array index.
    if (key < 0 || key >= maxKeys) {
        return;
    }
    if (action == GLFW_PRESS) {
        s.keys.press(key);
    } else if (action == GLFW_RELEASE) {
        s.keys.release(key);
    } else if (action == GLFW_REPEAT) {
        s.keyRepeat[key] = 1;
    }
    // Raises GLFW's close flag, which PollInputEvents picks up right after event delivery, in the
    // same poll. Played key events go straight to keys.press and do not pass here, so a replayed
    // exit key does not ask for closing.
    if (action == GLFW_PRESS && s.exitKey != KEY_NULL && key == s.exitKey) {
        glfwSetWindowShouldClose(window, GLFW_TRUE);
    }
}

void onChar(GLFWwindow*, unsigned int codepoint)
{
    WindowState& s = state();
    if (s.chars.size() < maxCharQueue) {
        s.chars.push_back(static_cast<int>(codepoint));
    }
}

// GLFW sends no repeat for mouse buttons, so an action other than press is a release.
void onMouseButton(GLFWwindow*, int button, int action, int)
{
    if (button >= 0 && button < maxMouseButtons) {
        if (action == GLFW_PRESS) {
            state().mouse.press(button);
        } else {
            state().mouse.release(button);
        }
    }
}

// Several moves in one poll simply overwrite each other; GetMouseDelta still gives the full
// distance because the previous position is taken once, before the events.
void onCursorPos(GLFWwindow*, double x, double y)
{
    state().mousePosition = {static_cast<float>(x), static_cast<float>(y)};
}

// Adds up, since one poll may deliver several scroll events. PollInputEvents zeroes the sum
// beforehand.
void onScroll(GLFWwindow*, double x, double y)
{
    state().wheel.x += static_cast<float>(x);
    state().wheel.y += static_cast<float>(y);
}

void onCursorEnter(GLFWwindow*, int entered)
{
    state().cursorOnScreen = entered == GLFW_TRUE;
}

// Keeps the focused member and the inverse flag bit in step. InitWindow also calls it directly to
// set the starting state.
void onFocus(GLFWwindow*, int focused)
{
    WindowState& s = state();
    s.focused = focused == GLFW_TRUE;
    if (s.focused) {
        s.flags &= ~static_cast<unsigned int>(FLAG_WINDOW_UNFOCUSED);
    } else {
        s.flags |= FLAG_WINDOW_UNFOCUSED;
    }
}

// Follows the window system, so minimising by the user shows in the flags as well as minimising by
// the program.
void onIconify(GLFWwindow*, int iconified)
{
    WindowState& s = state();
    if (iconified) {
        s.flags |= FLAG_WINDOW_MINIMIZED;
    } else {
        s.flags &= ~static_cast<unsigned int>(FLAG_WINDOW_MINIMIZED);
    }
}

void onWindowSize(GLFWwindow*, int width, int height)
{
    // A minimised window reports 0 x 0; keep the last real size.
    if (width <= 0 || height <= 0) {
        return;
    }
    WindowState& s = state();
    // While a size asked for is awaited, reports of other sizes are from earlier changes
    // that it overtook: applied late, they would shrink the frame back for a while.
    if (s.awaitedWidth > 0) {
        // For example, sizes 800 x 600 and then 1024 x 768 are set in quick succession. 1024 x 768
        // is awaited, so the late 800 x 600 report stops here; the 1024 x 768 report clears the
        // wait, and from then on reports of any size are applied.
        if (width != s.awaitedWidth || height != s.awaitedHeight) {
            return;
        }
        s.awaitedWidth = 0;
        s.awaitedHeight = 0;
    }
    s.screenWidth = width;
    s.screenHeight = height;
    korvale::detail::resizeScreenTarget(width, height);
}

// Keeps both tables in line with plugging and unplugging. The limits differ on purpose: a joystick
// numbered 4 or above has no pad entry but may hold an event device that must be closed.
void onJoystick(int jid, int event)
{
    if (event == GLFW_DISCONNECTED) {
        if (jid >= 0 && jid < maxGamepads) {
            state().pads[static_cast<std::size_t>(jid)] = Gamepad{};
        }
        if (jid >= 0 && jid <= GLFW_JOYSTICK_LAST) {
            closeEvdev(jid);
        }
    } else if (event == GLFW_CONNECTED && jid >= 0 && jid < maxGamepads) {
        // Marks availability alone; buttons and axes are filled by the next pollGamepads. A
        // joystick without a gamepad mapping stays unavailable.
        state().pads[static_cast<std::size_t>(jid)].ready = glfwJoystickIsGamepad(jid) == GLFW_TRUE;
    }
}

void onError(int code, const char* description)
{
    TraceLog(LOG_WARNING, "GLFW: Error: %i Description: %s", code, description);
}

// The window library's gamepad buttons in its order, as our numbering.
constexpr int gamepadButtonMap[GLFW_GAMEPAD_BUTTON_LAST + 1] = {
    GAMEPAD_BUTTON_RIGHT_FACE_DOWN,  // A
    GAMEPAD_BUTTON_RIGHT_FACE_RIGHT, // B
    GAMEPAD_BUTTON_RIGHT_FACE_LEFT,  // X
    GAMEPAD_BUTTON_RIGHT_FACE_UP,    // Y
    GAMEPAD_BUTTON_LEFT_TRIGGER_1,   // left bumper
    GAMEPAD_BUTTON_RIGHT_TRIGGER_1,  // right bumper
    GAMEPAD_BUTTON_MIDDLE_LEFT,      // back
    GAMEPAD_BUTTON_MIDDLE_RIGHT,     // start
    GAMEPAD_BUTTON_MIDDLE,           // guide
    GAMEPAD_BUTTON_LEFT_THUMB,
    GAMEPAD_BUTTON_RIGHT_THUMB,
    GAMEPAD_BUTTON_LEFT_FACE_UP,     // d-pad
    GAMEPAD_BUTTON_LEFT_FACE_RIGHT,
    GAMEPAD_BUTTON_LEFT_FACE_DOWN,
    GAMEPAD_BUTTON_LEFT_FACE_LEFT,
};

// Samples devices instead of collecting events, so real pads change state once per poll.
void pollGamepads()
{
    WindowState& s = state();
    for (int jid = 0; jid < maxGamepads; ++jid) {
        Gamepad& pad = s.pads[static_cast<std::size_t>(jid)];
        // Done before the playback test, so a played pad's press is also an edge for one frame and
        // then merely held.
        pad.previous = pad.current;
        if (pad.played) {
            continue;
        }
        GLFWgamepadstate gs;
        // A pad that is gone is reset completely, previous included, so buttons held at that
        // moment do not leave stale state for a later device.
        if (glfwJoystickIsGamepad(jid) != GLFW_TRUE || glfwGetGamepadState(jid, &gs) != GLFW_TRUE) {
            pad = Gamepad{};
            continue;
        }
        pad.ready = true;
        // The map fills only part of the array; clearing first keeps unmapped buttons at 0.
        pad.current.fill(0);
        for (int b = 0; b <= GLFW_GAMEPAD_BUTTON_LAST; ++b) {
            pad.current[static_cast<std::size_t>(gamepadButtonMap[b])] = gs.buttons[b] == GLFW_PRESS ? 1 : 0;
        }
        for (int a = 0; a < gamepadAxes; ++a) {
            pad.axes[static_cast<std::size_t>(a)] = gs.axes[a];
        }
        // Triggers rest at -1; past the middle they count as pressed buttons.
        pad.current[GAMEPAD_BUTTON_LEFT_TRIGGER_2] = gs.axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER] > 0.1f ? 1 : 0;
        // The axis runs from -1 to 1, so 0.1 is reached at 55 % of the travel: (0.1 + 1) / 2.
        pad.current[GAMEPAD_BUTTON_RIGHT_TRIGGER_2] = gs.axes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER] > 0.1f ? 1 : 0;
    }
}

bool validKey(int key)
{
    return key >= 0 && key < maxKeys;
}

bool validButton(int button)
{
    return button >= 0 && button < maxMouseButtons;
}

// Folds three checks into one pointer: pad number, button number and readiness. Callers index with
// button only after the result proved non-null.
const Gamepad* padFor(int gamepad, int button)
{
    if (gamepad < 0 || gamepad >= maxGamepads || button < 0 || button >= maxGamepadButtons) {
        return nullptr;
    }
    const Gamepad& pad = state().pads[static_cast<std::size_t>(gamepad)];
    return pad.ready ? &pad : nullptr;
}

// Applies one single-bit flag to the live window and records it. Cases that end in break reach the
// bookkeeping at the bottom; returning skips it. A window must exist, which SetWindowState and
// ClearWindowState check.
void applyFlag(unsigned int flag, bool on)
{
    WindowState& s = state();
    GLFWwindow* w = s.window;
    switch (flag) {
    case FLAG_VSYNC_HINT:
        // Acts on the context current in the calling thread, so it belongs on the thread that
        // called InitWindow.
        glfwSwapInterval(on ? 1 : 0);
        break;
    case FLAG_WINDOW_UNDECORATED:
        glfwSetWindowAttrib(w, GLFW_DECORATED, on ? GLFW_FALSE : GLFW_TRUE);
        break;
    case FLAG_WINDOW_HIDDEN:
        if (on) {
            glfwHideWindow(w);
        } else {
            glfwShowWindow(w);
        }
        break;
    case FLAG_WINDOW_RESIZABLE:
        glfwSetWindowAttrib(w, GLFW_RESIZABLE, on ? GLFW_TRUE : GLFW_FALSE);
        break;
    case FLAG_WINDOW_TOPMOST:
        glfwSetWindowAttrib(w, GLFW_FLOATING, on ? GLFW_TRUE : GLFW_FALSE);
        break;
    case FLAG_WINDOW_MINIMIZED:
        if (on) {
            glfwIconifyWindow(w);
        } else {
            glfwRestoreWindow(w);
        }
        break;
    case FLAG_WINDOW_MAXIMIZED:
        if (on) {
            glfwMaximizeWindow(w);
        } else {
            glfwRestoreWindow(w);
        }
        break;
    // Nothing to tell the window system; the bit is merely remembered.
    case FLAG_WINDOW_ALWAYS_RUN:
        break;
    default:
        // Creation-only or mode flags do not change here.
        return;
    }
    // For minimising, this records the request at once and onIconify then writes what the window
    // system actually did.
    if (on) {
        s.flags |= flag;
    } else {
        s.flags &= ~flag;
    }
}

// Null for an index out of range or when there are no monitors. The handle belongs to GLFW and is
// not to be freed.
GLFWmonitor* monitorAt(int index)
{
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    if (monitors == nullptr || index < 0 || index >= count) {
        return nullptr;
    }
    return monitors[index];
}

// Builds the same text GLFW uses as a joystick GUID on Linux, so that an event device can be
// compared with a joystick: 16 bytes as 32 hex digits, plus the terminator.
std::string guidOf(const input_id& id, const char* name)
{
    char text[33] = {0};
    if (id.vendor != 0 && id.product != 0 && id.version != 0) {
        // Each 16-bit number is written low byte first and followed by two zero bytes: bus type
        // 0x0003 and vendor 0x045e give "03000000" and "5e040000".
        std::snprintf(text, sizeof(text), "%02x%02x0000%02x%02x0000%02x%02x0000%02x%02x0000", id.bustype & 0xff,
                      id.bustype >> 8, id.vendor & 0xff, id.vendor >> 8, id.product & 0xff, id.product >> 8,
                      id.version & 0xff, id.version >> 8);
    } else {
        // Without a full set of ids the name stands in: 4 bytes for the bus, 11 from the name and
        // one zero make 16. Shorter names are padded with zeros, longer ones cut; no terminator is
        // needed as the bytes are printed one by one.
        unsigned char n[11] = {0};
        std::memcpy(n, name, std::min(std::strlen(name), sizeof(n)));
        std::snprintf(text, sizeof(text), "%02x%02x0000%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x00",
                      id.bustype & 0xff, id.bustype >> 8, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9],
                      n[10]);
    }
    return text;
}

}  // namespace

// Calls add up, as bits are joined and not replaced. Has no effect on a window already open;
// SetWindowState is for that.
void SetConfigFlags(unsigned int flags)
{
    state().configFlags |= flags;
}

// Each failure undoes what was set up and leaves ready false, so a later call can try again. A
// call while a window is open does nothing.
void InitWindow(int width, int height, const char* title)
{
    WindowState& s = state();
    if (s.ready) {
        return;
    }
    // GLFW accepts an error callback before initialisation, so a failing glfwInit can already be
    // logged through it.
    glfwSetErrorCallback(onError);
    if (glfwInit() != GLFW_TRUE) {
        TraceLog(LOG_WARNING, "GLFW: Failed to initialize GLFW");
        return;
    }
    const unsigned int cfg = s.configFlags;
    // Hints take effect at glfwCreateWindow, so all of them must be set before it.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_RESIZABLE, (cfg & FLAG_WINDOW_RESIZABLE) ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_DECORATED, (cfg & FLAG_WINDOW_UNDECORATED) ? GLFW_FALSE : GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, (cfg & FLAG_WINDOW_HIDDEN) ? GLFW_FALSE : GLFW_TRUE);
    glfwWindowHint(GLFW_FLOATING, (cfg & FLAG_WINDOW_TOPMOST) ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUSED, (cfg & FLAG_WINDOW_UNFOCUSED) ? GLFW_FALSE : GLFW_TRUE);
    // The window itself is single-sampled: frames are drawn offscreen.
    glfwWindowHint(GLFW_SAMPLES, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    s.window = glfwCreateWindow(width, height, title != nullptr ? title : "", nullptr, nullptr);
    if (s.window == nullptr) {
        TraceLog(LOG_WARNING, "GLFW: Failed to initialize Window");
        glfwTerminate();
        return;
    }
    // The swap interval and the renderer setup below both need a current context.
    glfwMakeContextCurrent(s.window);
    glfwSwapInterval((cfg & FLAG_VSYNC_HINT) ? 1 : 0);
    // The window system may grant a size other than the one asked for, so the size is read back
    // and the renderer is set up with that.
    glfwGetWindowSize(s.window, &s.screenWidth, &s.screenHeight);
    if (!korvale::detail::glCoreInit(s.screenWidth, s.screenHeight, (cfg & FLAG_MSAA_4X_HINT) != 0)) {
        TraceLog(LOG_WARNING, "GL: Failed to set up the renderer");
        glfwDestroyWindow(s.window);
        glfwTerminate();
        s.window = nullptr;
        return;
    }
    // Records just the flags honoured above. Focus is left to onFocus, and mode flags are left out
    // because the window starts in neither mode; a toggle would otherwise try to leave a mode it
    // never entered.
    s.flags = cfg & (FLAG_VSYNC_HINT | FLAG_WINDOW_UNDECORATED | FLAG_WINDOW_HIDDEN | FLAG_WINDOW_RESIZABLE |
                     FLAG_WINDOW_TOPMOST | FLAG_MSAA_4X_HINT | FLAG_WINDOW_ALWAYS_RUN);
    glfwSetKeyCallback(s.window, onKey);
    glfwSetCharCallback(s.window, onChar);
    glfwSetMouseButtonCallback(s.window, onMouseButton);
    glfwSetCursorPosCallback(s.window, onCursorPos);
    glfwSetScrollCallback(s.window, onScroll);
    glfwSetCursorEnterCallback(s.window, onCursorEnter);
    glfwSetWindowFocusCallback(s.window, onFocus);
    glfwSetWindowIconifyCallback(s.window, onIconify);
    glfwSetWindowSizeCallback(s.window, onWindowSize);
    // Installed once; a later owner may chain in front of it.
    glfwSetJoystickCallback(onJoystick);
    // GLFW calls the callbacks on changes, so the state at the start has to be fetched by hand,
    // here and for the pointer below.
    onFocus(s.window, glfwGetWindowAttrib(s.window, GLFW_FOCUSED));
    s.cursorOnScreen = glfwGetWindowAttrib(s.window, GLFW_HOVERED) == GLFW_TRUE;
    double mx = 0.0;
    double my = 0.0;
    glfwGetCursorPos(s.window, &mx, &my);
    s.mousePosition = {static_cast<float>(mx), static_cast<float>(my)};
    // Makes the first GetMouseDelta zero instead of the distance from the corner.
    s.mousePreviousPosition = s.mousePosition;
    // The callback reports later connections; pads already plugged in are found here.
    for (int jid = 0; jid < maxGamepads; ++jid) {
        s.pads[static_cast<std::size_t>(jid)].ready = glfwJoystickIsGamepad(jid) == GLFW_TRUE;
    }
    s.start = Clock::now();
    // Lets the first frame be timed from now and not from the clock's epoch.
    s.frameEnd = s.start;
    // Comes last, as the other functions take it to mean that window, context and renderer all
    // exist.
    s.ready = true;
}

bool IsWindowReady()
{
    return state().ready;
}

// The order matters: the renderer goes while its context still exists, then cursors and window,
// then GLFW itself.
void CloseWindow()
{
    WindowState& s = state();
    if (!s.ready) {
        return;
    }
    korvale::detail::glCoreShutdown();
    for (GLFWcursor*& c : s.cursors) {
        if (c != nullptr) {
            glfwDestroyCursor(c);
            c = nullptr;
        }
    }
    for (int jid = 0; jid <= GLFW_JOYSTICK_LAST; ++jid) {
        closeEvdev(jid);
    }
    glfwDestroyWindow(s.window);
    glfwTerminate();
    // Also forgets config flags, exit key and frame-rate target, so they must be set again before
    // another InitWindow. The event devices had to be closed first, since this overwrites their
    // handles.
    s = WindowState{};
}

// A request is visible until the next poll, so the main loop should ask once per frame.
bool WindowShouldClose()
{
    return state().closeRequested;
}

void SetExitKey(int key)
{
    state().exitKey = key;
}

void SetWindowState(unsigned int flags)
{
    if (!state().ready) {
        return;
    }
    // Goes through the set bits from the lowest up. If the top bit is set, the shift finally
    // yields 0, which is <= flags; the test against 0 ends the loop there.
    for (unsigned int bit = 1; bit != 0 && bit <= flags; bit <<= 1) {
        if (flags & bit) {
            applyFlag(bit, true);
        }
    }
}

void ClearWindowState(unsigned int flags)
{
    if (!state().ready) {
        return;
    }
    for (unsigned int bit = 1; bit != 0 && bit <= flags; bit <<= 1) {
        if (flags & bit) {
            applyFlag(bit, false);
        }
    }
}

// With several bits given, all must be set. The extra test makes 0 answer false; the comparison
// alone would be true for it.
bool IsWindowState(unsigned int flag)
{
    return (state().flags & flag) == flag && flag != 0;
}

bool IsWindowFullscreen()
{
    return (state().flags & FLAG_FULLSCREEN_MODE) != 0;
}

bool IsWindowHidden()
{
    return (state().flags & FLAG_WINDOW_HIDDEN) != 0;
}

bool IsWindowMinimized()
{
    return (state().flags & FLAG_WINDOW_MINIMIZED) != 0;
}

bool IsWindowFocused()
{
    return state().focused;
}

// The new size is not stored here: it arrives through onWindowSize, which also resizes the render
// target.
void ToggleFullscreen()
{
    WindowState& s = state();
    if (!s.ready) {
        return;
    }
    if (s.flags & FLAG_FULLSCREEN_MODE) {
        glfwSetWindowMonitor(s.window, nullptr, s.restoreX, s.restoreY, s.restoreWidth, s.restoreHeight,
                             GLFW_DONT_CARE);
        s.flags &= ~static_cast<unsigned int>(FLAG_FULLSCREEN_MODE);
        return;
    }
    // Picks the monitor under the window's centre and keeps its present video mode, so the display
    // does not change resolution.
    GLFWmonitor* monitor = monitorAt(GetCurrentMonitor());
    const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
    if (mode == nullptr) {
        return;
    }
    // Must be read before the switch, because afterwards the position and size are those of
    // fullscreen.
    glfwGetWindowPos(s.window, &s.restoreX, &s.restoreY);
    s.restoreWidth = s.screenWidth;
    s.restoreHeight = s.screenHeight;
    glfwSetWindowMonitor(s.window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    s.flags |= FLAG_FULLSCREEN_MODE;
}

// Covers the monitor with an ordinary undecorated window, with no change of video mode.
void ToggleBorderlessWindowed()
{
    WindowState& s = state();
    if (!s.ready) {
        return;
    }
    if (s.flags & FLAG_BORDERLESS_WINDOWED_MODE) {
        // Brings the frame back unless the program had asked for an undecorated window.
        glfwSetWindowAttrib(s.window, GLFW_DECORATED, (s.flags & FLAG_WINDOW_UNDECORATED) ? GLFW_FALSE : GLFW_TRUE);
        glfwSetWindowPos(s.window, s.restoreX, s.restoreY);
        SetWindowSize(s.restoreWidth, s.restoreHeight);
        s.flags &= ~static_cast<unsigned int>(FLAG_BORDERLESS_WINDOWED_MODE);
        return;
    }
    const int monitor = GetCurrentMonitor();
    if (monitorAt(monitor) == nullptr) {
        return;
    }
    glfwGetWindowPos(s.window, &s.restoreX, &s.restoreY);
    s.restoreWidth = s.screenWidth;
    s.restoreHeight = s.screenHeight;
    const Vector2 pos = GetMonitorPosition(monitor);
    // Sets the attribute directly and not through applyFlag, so FLAG_WINDOW_UNDECORATED keeps the
    // program's own choice for the way back.
    glfwSetWindowAttrib(s.window, GLFW_DECORATED, GLFW_FALSE);
    glfwSetWindowPos(s.window, static_cast<int>(pos.x), static_cast<int>(pos.y));
    SetWindowSize(GetMonitorWidth(monitor), GetMonitorHeight(monitor));
    s.flags |= FLAG_BORDERLESS_WINDOWED_MODE;
}

void SetWindowFocused()
{
    if (state().ready) {
        glfwFocusWindow(state().window);
    }
}

// Leaves the flags to onIconify, which sets the bit once the window system reports the change.
void MinimizeWindow()
{
    if (state().ready) {
        glfwIconifyWindow(state().window);
    }
}

void RestoreWindow()
{
    if (state().ready) {
        glfwRestoreWindow(state().window);
    }
}

void MaximizeWindow()
{
    if (state().ready) {
        glfwMaximizeWindow(state().window);
    }
}

void SetWindowTitle(const char* title)
{
    if (state().ready) {
        glfwSetWindowTitle(state().window, title != nullptr ? title : "");
    }
}

void SetWindowPosition(int x, int y)
{
    if (state().ready) {
        glfwSetWindowPos(state().window, x, y);
    }
}

Vector2 GetWindowPosition()
{
    int x = 0;
    int y = 0;
    if (state().ready) {
        glfwGetWindowPos(state().window, &x, &y);
    }
    return {static_cast<float>(x), static_cast<float>(y)};
}

// Stores the new size and resizes the render target at once, so the caller can draw at that size
// without waiting for a report.
void SetWindowSize(int width, int height)
{
    WindowState& s = state();
    if (!s.ready || width <= 0 || height <= 0) {
        return;
    }
    // Asking the window system for the size is a round trip: the first answer is the size
    // it has before this change, the second tells whether it took the change at once (a
    // window manager may decide later, or otherwise). Only a change it took and will
    // report is awaited; reports of any other size are then stale.
    int beforeWidth = 0;
    int beforeHeight = 0;
    glfwGetWindowSize(s.window, &beforeWidth, &beforeHeight);
    glfwSetWindowSize(s.window, width, height);
    int afterWidth = 0;
    int afterHeight = 0;
    glfwGetWindowSize(s.window, &afterWidth, &afterHeight);
    const bool taken = afterWidth == width && afterHeight == height;
    const bool changed = beforeWidth != width || beforeHeight != height;
    // Going from 800 x 600 to 1024 x 768 with the change taken, 1024 x 768 is awaited. If the
    // window already had that size, no report will come, and waiting for one would block all later
    // resizes. If the change was not taken, nothing is awaited and the next report, whatever its
    // size, replaces the one stored below.
    s.awaitedWidth = taken && changed ? width : 0;
    s.awaitedHeight = taken && changed ? height : 0;
    s.screenWidth = width;
    s.screenHeight = height;
    korvale::detail::resizeScreenTarget(width, height);
}

// Limits the minimum alone; the maximum stays open.
void SetWindowMinSize(int width, int height)
{
    if (state().ready) {
        glfwSetWindowSizeLimits(state().window, width, height, GLFW_DONT_CARE, GLFW_DONT_CARE);
    }
}

int GetScreenWidth()
{
    return state().screenWidth;
}

int GetScreenHeight()
{
    return state().screenHeight;
}

// The size of the render target, asked from the renderer and not taken from the stored window
// size.
int GetRenderWidth()
{
    return korvale::detail::screenTargetWidth();
}

int GetRenderHeight()
{
    return korvale::detail::screenTargetHeight();
}

int GetMonitorCount()
{
    int count = 0;
    glfwGetMonitors(&count);
    return count;
}

// The current monitor is the one holding the window's centre. With a second monitor starting at x
// = 1920, a window at x = 1800 that is 800 wide has its centre at 2200 and counts as on the
// second.
int GetCurrentMonitor()
{
    WindowState& s = state();
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    if (!s.ready || monitors == nullptr) {
        return 0;
    }
    int wx = 0;
    int wy = 0;
    glfwGetWindowPos(s.window, &wx, &wy);
    const int cx = wx + s.screenWidth / 2;
    const int cy = wy + s.screenHeight / 2;
    for (int i = 0; i < count; ++i) {
        int mx = 0;
        int my = 0;
        glfwGetMonitorPos(monitors[i], &mx, &my);
        const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
        // The far edges are excluded, so a point on the border of two adjoining monitors belongs
        // to one of them.
        if (mode != nullptr && cx >= mx && cx < mx + mode->width && cy >= my && cy < my + mode->height) {
            return i;
        }
    }
    // A centre outside every monitor, as with a window dragged mostly off screen, falls back to
    // the first.
    return 0;
}

Vector2 GetMonitorPosition(int monitor)
{
    GLFWmonitor* m = monitorAt(monitor);
    int x = 0;
    int y = 0;
    if (m != nullptr) {
        glfwGetMonitorPos(m, &x, &y);
    }
    return {static_cast<float>(x), static_cast<float>(y)};
}

// Gives 0 for an unknown monitor, as do the height and refresh rate queries.
int GetMonitorWidth(int monitor)
{
    GLFWmonitor* m = monitorAt(monitor);
    const GLFWvidmode* mode = m != nullptr ? glfwGetVideoMode(m) : nullptr;
    return mode != nullptr ? mode->width : 0;
}

int GetMonitorHeight(int monitor)
{
    GLFWmonitor* m = monitorAt(monitor);
    const GLFWvidmode* mode = m != nullptr ? glfwGetVideoMode(m) : nullptr;
    return mode != nullptr ? mode->height : 0;
}

int GetMonitorRefreshRate(int monitor)
{
    GLFWmonitor* m = monitorAt(monitor);
    const GLFWvidmode* mode = m != nullptr ? glfwGetVideoMode(m) : nullptr;
    return mode != nullptr ? mode->refreshRate : 0;
}

// The part of the monitor not taken by panels and docks. An unknown index gives an empty
// rectangle.
Rectangle GetMonitorWorkArea(int monitor)
{
    GLFWmonitor* m = monitorAt(monitor);
    if (m == nullptr) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    glfwGetMonitorWorkarea(m, &x, &y, &width, &height);
    // If no usable area is reported, the whole monitor is returned.
    if (width <= 0 || height <= 0) {
        const Vector2 origin = GetMonitorPosition(monitor);
        return {origin.x, origin.y, static_cast<float>(GetMonitorWidth(monitor)),
                static_cast<float>(GetMonitorHeight(monitor))};
    }
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height)};
}

// The result is a Rectangle in type only: its four fields carry the left, top, right and bottom
// thickness of the frame, not a position and a size.
Rectangle GetWindowFrameSize()
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // Only a shown window is asked: for a hidden or minimised one the window library
    // asks the window manager to compute the frame and waits for the answer, and while
    // any other event is queued that wait never ends under a manager that does not
    // answer. Such a window has no frame on screen anyway.
    if (state().ready && glfwGetWindowAttrib(state().window, GLFW_VISIBLE) == GLFW_TRUE) {
        glfwGetWindowFrameSize(state().window, &left, &top, &right, &bottom);
    }
    return {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right), static_cast<float>(bottom)};
}

const char* GetMonitorName(int monitor)
{
    GLFWmonitor* m = monitorAt(monitor);
    return m != nullptr ? glfwGetMonitorName(m) : "";
}

// The result ends in a slash, so a file name can be appended directly: "/opt/app/bin" gives
// "/opt/app/".
const char* GetApplicationDirectory()
{
    // Static, so the returned pointer stays valid and the link is read once.
    static std::string directory;
    if (directory.empty()) {
        std::vector<char> buffer(4096);
        // readlink does not terminate its output, hence the string below is built from the
        // returned length. On failure the string is empty, no slash is found and "./" is used.
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
        std::string exe = n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
        const std::size_t slash = exe.rfind('/');
        directory = slash != std::string::npos ? exe.substr(0, slash + 1) : std::string("./");
    }
    return directory.c_str();
}

void SetClipboardText(const char* text)
{
    if (state().ready) {
        glfwSetClipboardString(state().window, text != nullptr ? text : "");
    }
}

// The text belongs to GLFW and lasts until the next clipboard call or CloseWindow; copy it to keep
// it. Null without a window or when the clipboard holds no text.
const char* GetClipboardText()
{
    return state().ready ? glfwGetClipboardString(state().window) : nullptr;
}

void BeginDrawing()
{
    korvale::detail::beginScreenTarget();
}

// Finishes a frame in a fixed order: show the image, wait out the rest of the frame time, measure,
// and poll input last, so that the next frame starts with fresh input.
void EndDrawing()
{
    WindowState& s = state();
    if (!s.ready) {
        return;
    }
    int fbWidth = 0;
    int fbHeight = 0;
    // Counted in pixels, which can differ from the window size on a scaled display.
    glfwGetFramebufferSize(s.window, &fbWidth, &fbHeight);
    korvale::detail::presentScreenTarget(fbWidth, fbHeight);
    glfwSwapBuffers(s.window);
    if (s.targetFrameTime > 0.0) {
        // Includes drawing and any wait for vsync. At 60 frames per second the target is about
        // 16.7 ms; if 10 ms have gone, 6.7 ms are left to wait.
        const double elapsed = secondsSince(s.frameEnd);
        if (elapsed < s.targetFrameTime) {
            WaitTime(s.targetFrameTime - elapsed);
        }
    }
    // Taken after the wait, so frameTime covers it. The next frame is timed from here and not from
    // an ideal schedule, so a slow frame is not made up for by shorter ones.
    const Clock::time_point now = Clock::now();
    s.frameTime = std::chrono::duration<double>(now - s.frameEnd).count();
    s.frameEnd = now;
    s.recentFrames[s.recentIndex] = s.frameTime;
    s.recentIndex = (s.recentIndex + 1) % s.recentFrames.size();
    ++s.presentedFrames;
    PollInputEvents();
}

unsigned long long GetPresentedFrameCount()
{
    return state().presentedFrames;
}

void ClearBackground(Color color)
{
    rlClearColor(color.r, color.g, color.b, color.a);
    rlClearScreenBuffers();
}

// Zero or a negative number removes the limit; this also avoids a division by zero.
void SetTargetFPS(int fps)
{
    state().targetFrameTime = fps > 0 ? 1.0 / fps : 0.0;
    state().targetFps = fps > 0 ? fps : 0;
}

int GetTargetFPS()
{
    return state().targetFps;
}

// Averages durations, not rates: 30 frames of 0.02 s sum to 0.6 s, and 30 / 0.6 gives 50. Early on
// it uses the frames there are, and returns 0 before the first.
int GetFPS()
{
    const WindowState& s = state();
    double sum = 0.0;
    int count = 0;
    for (double t : s.recentFrames) {
        if (t > 0.0) {
            sum += t;
            ++count;
        }
    }
    return (count == 0 || sum <= 0.0) ? 0 : static_cast<int>(std::lround(count / sum));
}

float GetFrameTime()
{
    return static_cast<float>(state().frameTime);
}

// Seconds since InitWindow finished, or 0 while no window is open.
double GetTime()
{
    return state().ready ? secondsSince(state().start) : 0.0;
}

void WaitTime(double seconds)
{
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(seconds > 0.0)) {
        return;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(seconds));
    // Sleep until shortly before the deadline; the scheduler can overshoot.
    constexpr auto margin = std::chrono::microseconds(1500);
    // A wait of 6.7 ms sleeps for about 5.2 ms and yields through the last 1.5 ms. Waits shorter
    // than the margin skip the sleep altogether.
    if (deadline - Clock::now() > margin) {
        std::this_thread::sleep_until(deadline - margin);
    }
    while (Clock::now() < deadline) {
        std::this_thread::yield();
    }
}

// Starts a new input frame. All clearing comes before glfwPollEvents, because the callbacks fill
// the same members during that call. EndDrawing already calls this; a further call in the same
// frame would end that input frame early and drop presses and characters not yet read.
void PollInputEvents()
{
    WindowState& s = state();
    if (!s.ready) {
        return;
    }
    s.keys.poll();
    s.keyRepeat.fill(0);
    s.chars.clear();
    s.mouse.poll();
    // Taken before the events, so GetMouseDelta covers the motion this poll delivers.
    s.mousePreviousPosition = s.mousePosition;
    s.wheel = {0.0f, 0.0f};
    pollGamepads();
    glfwPollEvents();
    // The window system reports a warp as motion that may arrive a poll late, and only
    // the latest warp's own motion is filtered: the late motion of an earlier warp would
    // otherwise put the mouse back where that warp left it. A hidden or iconified window
    // gets no motion and cannot take the pointer, so there the warped point stays.
    if (s.warped && glfwGetWindowAttrib(s.window, GLFW_VISIBLE) == GLFW_TRUE &&
        glfwGetWindowAttrib(s.window, GLFW_ICONIFIED) == GLFW_FALSE) {
        double x = 0.0;
        double y = 0.0;
        glfwGetCursorPos(s.window, &x, &y);
        s.mousePosition = {static_cast<float>(x), static_cast<float>(y)};
    }
    // Dropped even when the position was not read back, so a warp affects one poll at most.
    s.warped = false;
    s.closeRequested = glfwWindowShouldClose(s.window) == GLFW_TRUE;
    // The request is taken over into closeRequested and GLFW's flag reset, so a program may
    // decline to close and will be told again only on a new request.
    glfwSetWindowShouldClose(s.window, GLFW_FALSE);
}

// Asking marks the press as seen, which affects how a release later in the frame is handled; see
// Buttons. Unknown keys are simply not pressed.
bool IsKeyPressed(int key)
{
    return validKey(key) && state().keys.isPressed(key);
}

bool IsKeyPressedRepeat(int key)
{
    return validKey(key) && state().keyRepeat[key];
}

bool IsKeyDown(int key)
{
    return validKey(key) && state().keys.isDown(key);
}

bool IsKeyReleased(int key)
{
    return validKey(key) && state().keys.isReleased(key);
}

// Goes through IsKeyDown, so it too marks a press as seen. An invalid key counts as up.
bool IsKeyUp(int key)
{
    return !IsKeyDown(key);
}

// Hands out characters oldest first, and 0 when none are left. Call it until it gives 0, since the
// next poll discards the rest.
int GetCharPressed()
{
    WindowState& s = state();
    if (s.chars.empty()) {
        return 0;
    }
    const int c = s.chars.front();
    s.chars.pop_front();
    return c;
}

bool IsMouseButtonPressed(int button)
{
    return validButton(button) && state().mouse.isPressed(button);
}

bool IsMouseButtonDown(int button)
{
    return validButton(button) && state().mouse.isDown(button);
}

bool IsMouseButtonReleased(int button)
{
    return validButton(button) && state().mouse.isReleased(button);
}

bool IsMouseButtonUp(int button)
{
    return !IsMouseButtonDown(button);
}

int GetMouseX()
{
    return static_cast<int>(state().mousePosition.x);
}

int GetMouseY()
{
    return static_cast<int>(state().mousePosition.y);
}

Vector2 GetMousePosition()
{
    return state().mousePosition;
}

// A position set by playback also counts as motion, because it leaves the previous position alone.
Vector2 GetMouseDelta()
{
    const WindowState& s = state();
    return {s.mousePosition.x - s.mousePreviousPosition.x, s.mousePosition.y - s.mousePreviousPosition.y};
}

void SetMousePosition(int x, int y)
{
    WindowState& s = state();
    s.mousePosition = {static_cast<float>(x), static_cast<float>(y)};
    // Moving both points keeps the jump from showing up as mouse movement.
    s.mousePreviousPosition = s.mousePosition;
    if (s.ready) {
        glfwSetCursorPos(s.window, x, y);
        s.warped = true;
    }
}

// Reduces two axes to the stronger one, with its sign: x = -3 and y = 1 gives -3. On a tie the
// vertical axis wins.
float GetMouseWheelMove()
{
    const Vector2 w = state().wheel;
    return std::fabs(w.x) > std::fabs(w.y) ? w.x : w.y;
}

Vector2 GetMouseWheelMoveV()
{
    return state().wheel;
}

// Asking for the shape already shown returns early, so calling this each frame costs little.
void SetMouseCursor(int cursor)
{
    WindowState& s = state();
    if (!s.ready || cursor < 0 || cursor >= static_cast<int>(s.cursors.size()) || cursor == s.cursorShape) {
        return;
    }
    s.cursorShape = cursor;
    if (cursor == MOUSE_CURSOR_DEFAULT) {
        // A null cursor brings back the system's default, so none has to be created for it.
        glfwSetCursor(s.window, nullptr);
        return;
    }
    GLFWcursor*& cached = s.cursors[static_cast<std::size_t>(cursor)];
    if (cached == nullptr) {
        // Cursor numbers without a case of their own keep the arrow.
        int shape = GLFW_ARROW_CURSOR;
        switch (cursor) {
        case MOUSE_CURSOR_IBEAM:
            shape = GLFW_IBEAM_CURSOR;
            break;
        case MOUSE_CURSOR_CROSSHAIR:
            shape = GLFW_CROSSHAIR_CURSOR;
            break;
        case MOUSE_CURSOR_POINTING_HAND:
            shape = GLFW_HAND_CURSOR;
            break;
        case MOUSE_CURSOR_RESIZE_EW:
            shape = GLFW_HRESIZE_CURSOR;
            break;
        case MOUSE_CURSOR_RESIZE_NS:
            shape = GLFW_VRESIZE_CURSOR;
            break;
        default:
            break;
        }
        // If creation fails the slot stays null, glfwSetCursor then shows the default, and a later
        // change to this shape tries again.
        cached = glfwCreateStandardCursor(shape);
    }
    glfwSetCursor(s.window, cached);
}

void ShowCursor()
{
    WindowState& s = state();
    if (s.ready) {
        glfwSetInputMode(s.window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    }
    s.cursorHidden = false;
}

void HideCursor()
{
    WindowState& s = state();
    if (s.ready) {
        glfwSetInputMode(s.window, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
    }
    s.cursorHidden = true;
}

bool IsCursorHidden()
{
    return state().cursorHidden;
}

void EnableCursor()
{
    WindowState& s = state();
    if (s.ready) {
        if (glfwRawMouseMotionSupported()) {
            glfwSetInputMode(s.window, GLFW_RAW_MOUSE_MOTION, GLFW_FALSE);
        }
        glfwSetInputMode(s.window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    }
    // Comes after the return to normal mode, so that it places the visible pointer and not the
    // virtual position used while the cursor is disabled.
    SetMousePosition(s.screenWidth / 2, s.screenHeight / 2);
    s.cursorHidden = false;
}

void DisableCursor()
{
    WindowState& s = state();
    // Centres the pointer before it is captured; from then on GLFW reports an unbounded virtual
    // position.
    SetMousePosition(s.screenWidth / 2, s.screenHeight / 2);
    if (s.ready) {
        glfwSetInputMode(s.window, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
        // Raw motion skips the desktop's pointer acceleration and applies only while the cursor is
        // disabled.
        if (glfwRawMouseMotionSupported()) {
            glfwSetInputMode(s.window, GLFW_RAW_MOUSE_MOTION, GLFW_TRUE);
        }
    }
    s.cursorHidden = true;
}

bool IsCursorOnScreen()
{
    return state().cursorOnScreen;
}

bool IsGamepadAvailable(int gamepad)
{
    return gamepad >= 0 && gamepad < maxGamepads && state().pads[static_cast<std::size_t>(gamepad)].ready;
}

// The string belongs to GLFW. For a pad connected by playback GLFW is asked as well, and answers
// null if no real gamepad has that number.
const char* GetGamepadName(int gamepad)
{
    if (!IsGamepadAvailable(gamepad)) {
        return nullptr;
    }
    return glfwGetGamepadName(gamepad);
}

bool IsGamepadButtonPressed(int gamepad, int button)
{
    const Gamepad* pad = padFor(gamepad, button);
    return pad != nullptr && pad->current[static_cast<std::size_t>(button)] &&
           !pad->previous[static_cast<std::size_t>(button)];
}

bool IsGamepadButtonDown(int gamepad, int button)
{
    const Gamepad* pad = padFor(gamepad, button);
    return pad != nullptr && pad->current[static_cast<std::size_t>(button)];
}

bool IsGamepadButtonReleased(int gamepad, int button)
{
    const Gamepad* pad = padFor(gamepad, button);
    return pad != nullptr && !pad->current[static_cast<std::size_t>(button)] &&
           pad->previous[static_cast<std::size_t>(button)];
}

// A missing pad or an invalid button counts as up.
bool IsGamepadButtonUp(int gamepad, int button)
{
    return !IsGamepadButtonDown(gamepad, button);
}

int GetGamepadAxisCount(int gamepad)
{
    return IsGamepadAvailable(gamepad) ? gamepadAxes : 0;
}

// The value comes without a dead zone. Sticks rest near 0 but triggers at -1, so the 0 returned
// for a missing pad is not a trigger's resting value.
float GetGamepadAxisMovement(int gamepad, int axis)
{
    if (!IsGamepadAvailable(gamepad) || axis < 0 || axis >= gamepadAxes) {
        return 0.0f;
    }
    return state().pads[static_cast<std::size_t>(gamepad)].axes[static_cast<std::size_t>(axis)];
}

// Feeds one recorded event into the same state the callbacks write. Numbers out of range and
// unknown types are ignored, so a bad recording cannot index outside the arrays.
void PlayAutomationEvent(AutomationEvent event)
{
    WindowState& s = state();
    const int p0 = event.params[0];
    const int p1 = event.params[1];
    switch (event.type) {
    case INPUT_KEY_UP:
    case INPUT_KEY_DOWN:
        if (validKey(p0)) {
            if (event.type == INPUT_KEY_DOWN) {
                s.keys.press(p0);
            } else {
                s.keys.release(p0);
            }
        }
        break;
    case INPUT_MOUSE_BUTTON_UP:
    case INPUT_MOUSE_BUTTON_DOWN:
        if (validButton(p0)) {
            if (event.type == INPUT_MOUSE_BUTTON_DOWN) {
                s.mouse.press(p0);
            } else {
                s.mouse.release(p0);
            }
        }
        break;
    case INPUT_MOUSE_POSITION:
        // Changes the reported position alone; the real pointer is not moved.
        s.mousePosition = {static_cast<float>(p0), static_cast<float>(p1)};
        break;
    case INPUT_MOUSE_WHEEL_MOTION:
        // Replaces the wheel value, where onScroll adds to it.
        s.wheel = {static_cast<float>(p0), static_cast<float>(p1)};
        break;
    case INPUT_CHAR_TYPED:
        // Accepts the Unicode range without 0, because GetCharPressed uses 0 for an empty queue.
        if (p0 > 0 && p0 <= 0x10FFFF && s.chars.size() < maxCharQueue) {
            s.chars.push_back(p0);
        }
        break;
    case INPUT_GAMEPAD_CONNECT:
    case INPUT_GAMEPAD_DISCONNECT:
        if (p0 >= 0 && p0 < maxGamepads) {
            Gamepad& pad = s.pads[static_cast<std::size_t>(p0)];
            pad = Gamepad{};
            // Both flags rise on connect and fall on disconnect. With played false again, the next
            // poll takes the slot back for a real device, if there is one.
            pad.ready = pad.played = event.type == INPUT_GAMEPAD_CONNECT;
        }
        break;
    case INPUT_GAMEPAD_BUTTON_UP:
    case INPUT_GAMEPAD_BUTTON_DOWN:
        // Applies to pads connected by playback; on others the next poll would overwrite the value
        // with the device's own.
        if (p0 >= 0 && p0 < maxGamepads && p1 >= 0 && p1 < maxGamepadButtons &&
            s.pads[static_cast<std::size_t>(p0)].played) {
            s.pads[static_cast<std::size_t>(p0)].current[static_cast<std::size_t>(p1)] =
                event.type == INPUT_GAMEPAD_BUTTON_DOWN ? 1 : 0;
        }
        break;
    case INPUT_GAMEPAD_AXIS_MOTION:
        if (p0 >= 0 && p0 < maxGamepads && p1 >= 0 && p1 < gamepadAxes &&
            s.pads[static_cast<std::size_t>(p0)].played) {
            // Scales a signed 16-bit value to the range of a real axis: 16384 gives 0.5 and -32768
            // gives -1.
            s.pads[static_cast<std::size_t>(p0)].axes[static_cast<std::size_t>(p1)] =
                static_cast<float>(event.params[2]) / 32768.0f;
        }
        break;
    default:
        break;
    }
}

// Finds the event device behind a GLFW joystick and lends out its handle. The cache keeps
// ownership: the caller must not close it, and it stops being valid on disconnect, on CloseWindow
// or when the slot is matched anew. Either output may be null; on failure they hold -1 and an
// empty path.
bool KvGetJoystickEvdev(int jid, int* fd, char* path, std::size_t pathSize)
{
    WindowState& s = state();
    if (fd != nullptr) {
        *fd = -1;
    }
    if (path != nullptr && pathSize > 0) {
        path[0] = '\0';
    }
    if (!s.ready || jid < 0 || jid > GLFW_JOYSTICK_LAST || glfwJoystickPresent(jid) != GLFW_TRUE) {
        return false;
    }
    const char* guid = glfwGetJoystickGUID(jid);
    const char* name = glfwGetJoystickName(jid);
    if (guid == nullptr || name == nullptr) {
        return false;
    }
    Evdev& cached = s.evdev[static_cast<std::size_t>(jid)];
    // An open handle is reused only while the joystick in this slot still has the same identity;
    // otherwise the old one is closed and the search starts over.
    if (cached.fd < 0 || cached.guid != guid || cached.name != name) {
        closeEvdev(jid);
        std::vector<std::string> candidates;
        if (DIR* dir = ::opendir("/dev/input")) {
            while (const dirent* entry = ::readdir(dir)) {
                if (std::strncmp(entry->d_name, "event", 5) == 0) {
                    candidates.push_back(std::string("/dev/input/") + entry->d_name);
                }
            }
            ::closedir(dir);
        }
        // Directory order is arbitrary; sorting makes the choice between identical devices
        // repeatable. The order is by text, so event10 comes before event2.
        std::sort(candidates.begin(), candidates.end());
        for (const std::string& candidate : candidates) {
            // Two identical pads: each joystick takes the first device no other one holds.
            const bool taken = std::any_of(s.evdev.begin(), s.evdev.end(),
                                           [&](const Evdev& e) { return e.fd >= 0 && e.path == candidate; });
            if (taken) {
                continue;
            }
            // Non-blocking, so a read does not stall when no event waits, and closed on exec, so
            // child programs do not inherit it. Devices this process may not open are passed over.
            const int handle = ::open(candidate.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (handle < 0) {
                continue;
            }
            input_id id{};
            char deviceName[256] = {0};
            // One byte less than the buffer is offered, so the zero at its end survives even a
            // name that fills it.
            const bool described = ::ioctl(handle, EVIOCGID, &id) >= 0 &&
                                   ::ioctl(handle, EVIOCGNAME(sizeof(deviceName) - 1), deviceName) >= 0;
            // Both must agree, since the GUID alone can be shared by different devices. On a match
            // the handle moves into the cache and the break skips the close below.
            if (described && guidOf(id, deviceName) == guid && std::strcmp(deviceName, name) == 0) {
                cached.guid = guid;
                cached.name = name;
                cached.path = candidate;
                cached.fd = handle;
                break;
            }
            ::close(handle);
        }
        if (cached.fd < 0) {
            return false;
        }
    }
    if (fd != nullptr) {
        *fd = cached.fd;
    }
    if (path != nullptr && pathSize > 0) {
        // A path longer than the caller's buffer is cut but still terminated.
        std::snprintf(path, pathSize, "%s", cached.path.c_str());
    }
    return true;
}
