// The Linux backend's decisions against stand-in devices: regular files reached
// through a replaced joystick source. They cannot rumble, which is what a pad without
// force feedback looks like.

#include "platform/evdev_rumble.h"

#include <GLFW/glfw3.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "platform/rumble_controller.h"
#include "tests/platform/hidden_window.h"
#include "tests/support/temp_dir.h"

namespace korvale {

// Safe to call from every test: an open window is reused. The hidden flag has to be set before
// InitWindow, which reads it when it makes the window.
bool test::openHiddenWindow()
{
    if (!IsWindowReady()) {
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        SetTraceLogLevel(LOG_WARNING);
        InitWindow(320, 240, "platform test");
    }
    return IsWindowReady();
}

namespace {

struct FakePad {
    bool connected = true;
    int descriptor = -1;
    std::string path;
};

// Shared state for the source functions below, which are free functions and have no object to
// reach; tests change it between calls.
FakePad& fakePad()
{
    static FakePad pad;
    return pad;
}

bool fakeConnected(int joystick)
{
    return joystick == 0 && fakePad().connected;
}

bool fakeEventDevice(int joystick, int* descriptor, char* path, std::size_t size)
{
    if (joystick != 0 || fakePad().descriptor < 0) {
        return false;
    }
    *descriptor = fakePad().descriptor;
    // snprintf cuts a path that is too long to `size` and still ends it with a zero.
    std::snprintf(path, size, "%s", fakePad().path.c_str());
    return true;
}

std::vector<std::pair<int, int>>& sentinelCalls()
{
    static std::vector<std::pair<int, int>> calls;
    return calls;
}

// Plays the part of the window layer's own joystick callback, so tests can see whether events are
// still passed on to it.
void sentinel(int joystick, int event)
{
    sentinelCalls().push_back({joystick, event});
}

// Each test gets a plain file as the pad's device, the sentinel as the callback in place, and a
// controller with an evdev backend. Tests that need to see backend state directly use their own
// EvdevRumbleState with the detail functions.
class EvdevRumble : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::openHiddenWindow()) {
            GTEST_SKIP() << "no display for the window layer";
        }
        test::plant(device, "");
        fakePad() = FakePad{true, ::open(device.c_str(), O_RDONLY | O_CLOEXEC), device.string()};
        ASSERT_GE(fakePad().descriptor, 0);
        previousSource = detail::replaceJoystickDeviceSource({fakeConnected, fakeEventDevice});
        // Must come before any acquisition, because the backend remembers the callback it finds
        // and puts that one back later.
        layerCallback = glfwSetJoystickCallback(sentinel);
        sentinelCalls().clear();
        // Freeing its backend takes the chained callback out again after each test.
        createEvdevRumbleBackend(owner);
    }
    void TearDown() override
    {
        // TearDown runs after a skip in SetUp too; without a window nothing was replaced and there
        // is nothing to put back.
        if (!IsWindowReady()) {
            return;
        }
        // Closing first lets the backend restore the sentinel; the layer's own callback then
        // replaces that. The other way round, the sentinel would stay installed after the test.
        owner.close();
        detail::replaceJoystickDeviceSource(previousSource);
        glfwSetJoystickCallback(layerCallback);
        ::close(fakePad().descriptor);
    }

    // The callback in place now, left in place.
    static GLFWjoystickfun installedCallback()
    {
        // GLFW offers no way to read the callback, but setting one returns the one before, so it
        // is taken out and put straight back.
        const GLFWjoystickfun current = glfwSetJoystickCallback(nullptr);
        glfwSetJoystickCallback(current);
        return current;
    }

    test::TempDir dir;
    // Needs `dir` to be initialised first, so the order of these members matters.
    std::filesystem::path device = dir.path / "event-stand-in";
    detail::JoystickDeviceSource previousSource;
    GLFWjoystickfun layerCallback = nullptr;
    RumbleController owner;
};

TEST_F(EvdevRumble, AcquireRefusesWhatCannotBeDriven)
{
    EvdevRumbleState state;
    struct Case {
        const char* name;
        int joystick;
        bool connected;
        bool device;
        const char* path;
    };
    // Each row breaks one condition and leaves the others good. A null path stands for the working
    // one, which keeps "" free for the empty path case.
    const Case cases[] = {
        {"index below 0", -1, true, true, nullptr},
        {"index 16", 16, true, true, nullptr},
        {"not a gamepad", 0, false, true, nullptr},
        {"no event device", 0, true, false, nullptr},
        {"empty path", 0, true, true, ""},
        {"another slot", 1, true, true, nullptr},
    };
    const FakePad good = fakePad();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakePad().connected = c.connected;
        fakePad().descriptor = c.device ? good.descriptor : -1;
        fakePad().path = c.path != nullptr ? c.path : good.path;
        // 0 is the refusal, so a real token is never 0.
        EXPECT_EQ(detail::evdevRumbleAcquire(&state, c.joystick), 0u);
    }
    fakePad() = good;
    const uint64_t token = detail::evdevRumbleAcquire(&state, 0);
    EXPECT_NE(token, 0u);
    EXPECT_EQ(state.identityGeneration, token);
    EXPECT_EQ(state.libraryDescriptor, good.descriptor);
    EXPECT_EQ(std::string(state.devicePath.data()), good.path);
    // A token of another generation is never played.
    EXPECT_FALSE(detail::evdevRumblePlay(&state, 0, token + 1, 1.0f, 1.0f));
    // The play was turned down before a device was opened.
    EXPECT_EQ(state.descriptor, -1);
}

TEST_F(EvdevRumble, APadWithoutForceFeedbackWaitsUntilItReconnects)
{
    EvdevRumbleState probe;
    const uint64_t first = detail::evdevRumbleAcquire(&probe, 0);
    ASSERT_NE(first, 0u);
    // The controller tries the device, fails and keeps no joystick active.
    EXPECT_FALSE(owner.setMotors(0, true, 0.5f, 0.5f));
    EXPECT_EQ(owner.activeJoystick(), -1);

    // Our own state: the failed pair is remembered and refused from now on.
    EvdevRumbleState state;
    // The same token as before: acquiring does not move the generation on, and the failure above
    // was remembered in another state.
    EXPECT_EQ(detail::evdevRumbleAcquire(&state, 0), first);
    EXPECT_FALSE(detail::evdevRumblePlay(&state, 0, first, 0.5f, 0.5f));
    EXPECT_EQ(state.failedJoystick, 0);
    EXPECT_EQ(state.failedToken, first);
    EXPECT_EQ(state.descriptor, -1);
    detail::evdevRumbleRelease(&state);
    // Releasing does not forget the failure, otherwise a pad without force feedback would be
    // opened again on each attempt.
    EXPECT_EQ(detail::evdevRumbleAcquire(&state, 0), 0u);

    // Unplugged and plugged again: a new generation is tried once more.
    const GLFWjoystickfun chained = installedCallback();
    ASSERT_NE(chained, sentinel);
    chained(0, GLFW_DISCONNECTED);
    chained(0, GLFW_CONNECTED);
    const uint64_t second = detail::evdevRumbleAcquire(&state, 0);
    // The disconnect and the connect together move the generation on by two: a first token of 5
    // gives 7 here. The remembered failure carries 5, so it no longer matches.
    EXPECT_EQ(second, first + 2);
    EXPECT_FALSE(detail::evdevRumblePlay(&state, 0, second, 0.5f, 0.5f));
    EXPECT_EQ(state.failedToken, second);
}

TEST_F(EvdevRumble, ChainsInFrontOfTheLayerCallbackAndCloseRestoresIt)
{
    RumbleController rumble;
    createEvdevRumbleBackend(rumble);
    EXPECT_EQ(installedCallback(), sentinel);  // nothing before the first acquisition
    rumble.setMotors(3, true, 1.0f, 1.0f);
    const GLFWjoystickfun chained = installedCallback();
    ASSERT_NE(chained, sentinel);
    chained(3, GLFW_CONNECTED);
    // Passed on exactly once, with its arguments unchanged.
    EXPECT_EQ(sentinelCalls(), (std::vector<std::pair<int, int>>{{3, GLFW_CONNECTED}}));
    rumble.close();
    EXPECT_EQ(installedCallback(), sentinel);
    // A closed controller refuses and must not install the callback again.
    EXPECT_FALSE(rumble.setMotors(0, true, 1.0f, 1.0f));
    EXPECT_EQ(installedCallback(), sentinel);

    // replaceBackend frees the backend the same way.
    createEvdevRumbleBackend(rumble);
    rumble.setMotors(0, true, 1.0f, 1.0f);
    ASSERT_NE(installedCallback(), sentinel);
    rumble.replaceBackend(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(installedCallback(), sentinel);
}

}  // namespace
}  // namespace korvale
