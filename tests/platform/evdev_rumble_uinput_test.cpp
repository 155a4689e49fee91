// The force-feedback backend against a real kernel pad made with uinput. The pad is
// reached through a replaced joystick source, so no gamepad mapping is needed; a
// thread answers the kernel's effect uploads and counts the played effects. Skipped,
// with the reason, where uinput is not available (not root, no /dev/uinput, or the
// event node never appears).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/uinput.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/evdev_rumble.h"
#include "platform/rumble_controller.h"
#include "tests/platform/hidden_window.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A virtual gamepad seen from both ends: `control` plays the hardware, `libraryView` is what the
// window layer would hold. The counters are atomic because the server thread raises them while the
// test reads them.
struct UinputPad {
    int control = -1;       // the uinput side
    int libraryView = -1;   // read-only descriptor on the event node, as the window layer holds
    std::string node;
    std::atomic<int> uploads{0};
    std::atomic<int> plays{0};
    std::atomic<int> erases{0};
    std::atomic<bool> running{true};
    std::thread server;

    // Empty when the pad could be made; else why not.
    std::string create(bool forceFeedback)
    {
        if (::geteuid() != 0) {
            return "making a uinput pad needs root";
        }
        // Non-blocking, because serve() reads until nothing is left and would otherwise hang in
        // the last read.
        control = ::open("/dev/uinput", O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (control < 0) {
            return std::string("/dev/uinput cannot be opened: ") + std::strerror(errno);
        }
        ::ioctl(control, UI_SET_EVBIT, EV_KEY);
        ::ioctl(control, UI_SET_KEYBIT, BTN_SOUTH);
        // Capabilities must be declared before UI_DEV_CREATE; the kernel fixes them when the
        // device is made.
        if (forceFeedback) {
            ::ioctl(control, UI_SET_EVBIT, EV_FF);
            ::ioctl(control, UI_SET_FFBIT, FF_RUMBLE);
        }
        uinput_setup setup{};
        setup.id.bustype = BUS_USB;
        setup.id.vendor = 0x1d50;
        setup.id.product = 0x6a4b;
        std::snprintf(setup.name, sizeof(setup.name), "Korvale test pad");
        // The number of effects the pad can hold at once. It goes with the EV_FF bit above: a pad
        // without force feedback holds none.
        setup.ff_effects_max = forceFeedback ? 4 : 0;
        if (::ioctl(control, UI_DEV_SETUP, &setup) < 0 || ::ioctl(control, UI_DEV_CREATE) < 0) {
            return std::string("the uinput pad cannot be created: ") + std::strerror(errno);
        }
        char sysName[64] = {};
        if (::ioctl(control, UI_GET_SYSNAME(sizeof(sysName)), sysName) < 0) {
            return "the uinput pad has no system name";
        }
        // The event node appears some time after the device is created, so it is looked for again
        // every 10 ms for up to 5 seconds.
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline && libraryView < 0) {
            // With an error code, a directory that is not there yet gives an empty listing instead
            // of an exception.
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(fs::path("/sys/devices/virtual/input") / sysName, error)) {
                const std::string name = entry.path().filename().string();
                // The system name leads to the node: if it is "input12" and its directory holds
                // "event7", the node is "/dev/input/event7".
                if (name.rfind("event", 0) == 0) {
                    node = "/dev/input/" + name;
                    // May fail while the node is still being set up; the descriptor then stays
                    // negative and the outer loop tries again.
                    libraryView = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                }
            }
            if (libraryView < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        if (libraryView < 0) {
            return "the uinput pad's event node did not appear";
        }
        // Started last, so the early returns above leave no thread behind.
        server = std::thread([this] { serve(); });
        return "";
    }

    // Acts as the pad's driver. An upload or erase asked for on the event node blocks its caller
    // until this side answers, so it needs a thread of its own.
    void serve()
    {
        while (running) {
            pollfd p{control, POLLIN, 0};
            // The short timeout lets the loop notice within about 10 ms that `running` was
            // cleared.
            if (::poll(&p, 1, 10) <= 0) {
                continue;
            }
            input_event event{};
            while (::read(control, &event, sizeof(event)) == static_cast<ssize_t>(sizeof(event))) {
                if (event.type == EV_UINPUT && event.code == UI_FF_UPLOAD) {
                    uinput_ff_upload upload{};
                    // The event carries just a request number. BEGIN fetches the request with that
                    // number and END answers it; a retval of 0 reports success to the waiting
                    // caller.
                    upload.request_id = static_cast<uint32_t>(event.value);
                    ::ioctl(control, UI_BEGIN_FF_UPLOAD, &upload);
                    upload.retval = 0;
                    ::ioctl(control, UI_END_FF_UPLOAD, &upload);
                    ++uploads;
                } else if (event.type == EV_UINPUT && event.code == UI_FF_ERASE) {
                    uinput_ff_erase erase{};
                    erase.request_id = static_cast<uint32_t>(event.value);
                    ::ioctl(control, UI_BEGIN_FF_ERASE, &erase);
                    erase.retval = 0;
                    ::ioctl(control, UI_END_FF_ERASE, &erase);
                    ++erases;
                } else if (event.type == EV_FF && event.value == 1) {
                    ++plays;
                }
            }
        }
    }

    ~UinputPad()
    {
        // The thread must be finished before `control` is closed, as it polls and reads that
        // descriptor.
        running = false;
        if (server.joinable()) {
            server.join();
        }
        if (libraryView >= 0) {
            ::close(libraryView);
        }
        if (control >= 0) {
            ::ioctl(control, UI_DEV_DESTROY);
            ::close(control);
        }
    }
};

// Lets the free functions below reach the fixture's pad; null means no pad is connected.
UinputPad* currentPad = nullptr;

bool padConnected(int joystick)
{
    return joystick == 0 && currentPad != nullptr;
}

// Hands out the descriptor without giving it away: the pad still closes it in its destructor.
bool padDevice(int joystick, int* descriptor, char* path, std::size_t size)
{
    if (joystick != 0 || currentPad == nullptr) {
        return false;
    }
    *descriptor = currentPad->libraryView;
    std::snprintf(path, size, "%s", currentPad->node.c_str());
    return true;
}

template <typename Done>
bool waitFor(Done done)
{
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The pad is made by each test through makePad, because the tests differ in whether it has force
// feedback.
class EvdevRumbleOnUinput : public ::testing::Test {
protected:
    // GTEST_SKIP returns from this function alone, so a test has to look at IsSkipped() afterwards
    // and return itself.
    void makePad(bool forceFeedback)
    {
        if (!test::openHiddenWindow()) {
            GTEST_SKIP() << "no display for the window layer";
        }
        const std::string why = pad.create(forceFeedback);
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
        // Set before the source is replaced, so the pad can be found from the first lookup on.
        currentPad = &pad;
        previous = detail::replaceJoystickDeviceSource({padConnected, padDevice});
        createEvdevRumbleBackend(rumble);
    }
    void TearDown() override
    {
        // Closed while the pad is still served, since removing an effect waits for the server
        // thread's answer.
        rumble.close();
        // Still null when makePad skipped, in which case the source was never replaced.
        if (currentPad != nullptr) {
            detail::replaceJoystickDeviceSource(previous);
            currentPad = nullptr;
        }
    }

    // Declared before the controller, and so destroyed after it.
    UinputPad pad;
    RumbleController rumble;
    detail::JoystickDeviceSource previous;
};

TEST_F(EvdevRumbleOnUinput, SteadyLevelsAreResentAtMostEveryTenthOfASecond)
{
    makePad(true);
    if (IsSkipped()) {
        return;
    }
    // Written as fractions of 65535, the top of the 16-bit strength range, so that a single step
    // can be asked for further down.
    const float strong = 16384.0f / 65535.0f;
    const float weak = 8192.0f / 65535.0f;
    const auto start = Clock::now();
    int calls = 0;
    while (Clock::now() - start < std::chrono::milliseconds(350)) {
        ASSERT_TRUE(rumble.setMotors(0, true, strong, weak));
        ++calls;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const int sent = pad.uploads.load();
    // A play reaches the server as an event of its own after its upload, so its count may lag
    // behind.
    EXPECT_TRUE(waitFor([&] { return pad.plays.load() >= sent; }));
    EXPECT_GE(sent, 1);
    // One upload at the start and one more for each full tenth of a second: 0.35 seconds gives 1 +
    // 3 = 4 at most.
    EXPECT_LE(sent, 1 + static_cast<int>(elapsed / 0.1));
    // Shows that unchanged levels were asked for more often than they were sent.
    EXPECT_GT(calls, sent);

    // One step more on one motor goes out at once.
    ASSERT_TRUE(rumble.setMotors(0, true, 16385.0f / 65535.0f, weak));
    EXPECT_EQ(pad.uploads.load(), sent + 1);
    EXPECT_TRUE(waitFor([&] { return pad.plays.load() == sent + 1; }));

    // Stopping removes the effect.
    rumble.stop();
    EXPECT_TRUE(waitFor([&] { return pad.erases.load() == 1; }));
}

TEST_F(EvdevRumbleOnUinput, APadWithoutForceFeedbackIsNotRetried)
{
    makePad(false);
    if (IsSkipped()) {
        return;
    }
    EXPECT_FALSE(rumble.setMotors(0, true, 1.0f, 1.0f));
    // A separate state, so the failure the controller has just met does not count here and the
    // first acquisition succeeds.
    EvdevRumbleState state;
    const uint64_t token = detail::evdevRumbleAcquire(&state, 0);
    ASSERT_NE(token, 0u);
    EXPECT_FALSE(detail::evdevRumblePlay(&state, 0, token, 1.0f, 1.0f));
    // After the failed play this connection of the pad is refused.
    EXPECT_EQ(detail::evdevRumbleAcquire(&state, 0), 0u);
    // Neither attempt got as far as sending an effect to the pad.
    EXPECT_EQ(pad.uploads.load(), 0);
}

}  // namespace
}  // namespace korvale
