// The window layer opens each pad's event device read-only; force feedback needs a
// write descriptor of our own. Before trusting it we compare it with the layer's
// descriptor (device, inode and special-device numbers), so a path that now names
// another device is never driven. Pads are told apart across unplugging by a
// connection generation per slot, counted by a joystick callback chained in front of
// the layer's; a device that failed is left alone until its generation changes.
// Equal levels are resent at most every 100 ms, within the effect's 250 ms replay, so
// a steady level never gaps and costs no system call in between.

#include "platform/evdev_rumble.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <GLFW/glfw3.h>

#include <cmath>
#include <ctime>
#include <limits>

#include "platform/rumble_controller.h"

namespace korvale {

namespace {

constexpr int joystickSlots = 16;
constexpr int64_t resendInterval = 100'000'000;  // ns
constexpr uint16_t replayMilliseconds = 250;

struct ConnectionWatch {
    std::array<uint64_t, joystickSlots> generations{};
    GLFWjoystickfun previous = nullptr;
    bool installed = false;
    detail::JoystickDeviceSource source;
};

ConnectionWatch& watch()
{
    static ConnectionWatch w;
    return w;
}

void onJoystickConnection(int joystick, int event)
{
    ConnectionWatch& w = watch();
    if (joystick >= 0 && joystick < joystickSlots) {
        uint64_t& generation = w.generations[static_cast<std::size_t>(joystick)];
        generation = generation == std::numeric_limits<uint64_t>::max() ? 1 : generation + 1;
    }
    if (w.previous != nullptr) {
        w.previous(joystick, event);
    }
}

detail::JoystickDeviceSource currentSource()
{
    const detail::JoystickDeviceSource& s = watch().source;
    return s.gamepadConnected != nullptr && s.eventDevice != nullptr ? s : detail::windowJoystickDeviceSource();
}

int64_t monotonicNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Removes the effect and closes our descriptor; the open pad is left to the caller.
void closeDevice(EvdevRumbleState& s)
{
    if (s.descriptor >= 0) {
        if (s.effectId >= 0) {
            ::ioctl(s.descriptor, EVIOCRMFF, s.effectId);
        }
        ::close(s.descriptor);
    }
    s.descriptor = -1;
    s.effectId = -1;
    s.lastStrong = 0;
    s.lastWeak = 0;
    s.resendDeadline = 0;
}

bool sameDevice(int a, int b)
{
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino && first.st_rdev == second.st_rdev;
}

bool supportsRumble(int descriptor)
{
    unsigned char bits[16] = {};
    if (::ioctl(descriptor, EVIOCGBIT(EV_FF, sizeof(bits)), bits) < 0) {
        return false;
    }
    return (bits[FF_RUMBLE / 8] & (1u << (FF_RUMBLE % 8))) != 0;
}

// Our read-write descriptor on the pad's device, or -1 when it is not the device the
// window layer holds or cannot rumble.
int openRumbleDevice(const EvdevRumbleState& s)
{
    const int descriptor = ::open(s.devicePath.data(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return -1;
    }
    if (!sameDevice(s.libraryDescriptor, descriptor) || !supportsRumble(descriptor)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

bool fail(EvdevRumbleState& s, int joystick, uint64_t token)
{
    s.failedJoystick = joystick;
    s.failedToken = token;
    return false;
}

void freeState(void* state)
{
    auto* s = static_cast<EvdevRumbleState*>(state);
    detail::evdevRumbleRelease(s);
    ConnectionWatch& w = watch();
    if (w.installed && detail::windowLayerReady()) {
        const GLFWjoystickfun found = glfwSetJoystickCallback(w.previous);
        if (found != onJoystickConnection) {
            // Someone chained in front of us since: leave theirs in place.
            glfwSetJoystickCallback(found);
        }
    }
    w.installed = false;
    w.previous = nullptr;
    delete s;
}

}  // namespace

void createEvdevRumbleBackend(RumbleController& controller)
{
    controller.adoptBackend(new EvdevRumbleState{}, freeState, detail::evdevRumbleAcquire, detail::evdevRumblePlay,
                            detail::evdevRumbleRelease);
}

namespace detail {

uint64_t evdevRumbleAcquire(void* state, int joystick)
{
    auto& s = *static_cast<EvdevRumbleState*>(state);
    s.identityGeneration = 0;
    s.libraryDescriptor = -1;
    s.devicePath[0] = '\0';
    if (joystick < 0 || joystick >= joystickSlots || !windowLayerReady()) {
        return 0;
    }
    ConnectionWatch& w = watch();
    if (!w.installed) {
        w.previous = glfwSetJoystickCallback(onJoystickConnection);
        w.installed = true;
    }
    const JoystickDeviceSource source = currentSource();
    if (!source.gamepadConnected(joystick)) {
        return 0;
    }
    uint64_t& generation = w.generations[static_cast<std::size_t>(joystick)];
    if (generation == 0) {
        generation = 1;
    }
    s.identityGeneration = generation;
    if (!source.eventDevice(joystick, &s.libraryDescriptor, s.devicePath.data(), s.devicePath.size())) {
        s.libraryDescriptor = -1;
        s.devicePath[0] = '\0';
    }
    s.devicePath.back() = '\0';
    if (s.libraryDescriptor < 0 || s.devicePath[0] == '\0') {
        return 0;
    }
    if (joystick == s.failedJoystick && generation == s.failedToken) {
        return 0;
    }
    return generation;
}

bool evdevRumblePlay(void* state, int joystick, uint64_t token, float strong, float weak)
{
    auto& s = *static_cast<EvdevRumbleState*>(state);
    if (token != s.identityGeneration) {
        return false;
    }
    if (joystick != s.openJoystick || token != s.openToken) {
        closeDevice(s);
        s.openJoystick = joystick;
        s.openToken = token;
        s.descriptor = openRumbleDevice(s);
    }
    const auto strong16 = static_cast<uint16_t>(std::lroundf(strong * 65535.0f));
    const auto weak16 = static_cast<uint16_t>(std::lroundf(weak * 65535.0f));
    if (s.descriptor < 0) {
        return fail(s, joystick, token);
    }
    const int64_t now = monotonicNanoseconds();
    if (s.effectId >= 0 && strong16 == s.lastStrong && weak16 == s.lastWeak && now < s.resendDeadline) {
        return true;
    }
    ff_effect effect{};
    effect.type = FF_RUMBLE;
    effect.id = static_cast<int16_t>(s.effectId);
    effect.direction = 0;
    effect.replay.length = replayMilliseconds;
    effect.replay.delay = 0;
    effect.u.rumble.strong_magnitude = strong16;
    effect.u.rumble.weak_magnitude = weak16;
    if (::ioctl(s.descriptor, EVIOCSFF, &effect) < 0) {
        return fail(s, joystick, token);
    }
    s.effectId = effect.id;
    input_event play{};
    play.type = EV_FF;
    play.code = static_cast<uint16_t>(s.effectId);
    play.value = 1;
    if (::write(s.descriptor, &play, sizeof(play)) != static_cast<ssize_t>(sizeof(play))) {
        return fail(s, joystick, token);
    }
    s.lastStrong = strong16;
    s.lastWeak = weak16;
    s.resendDeadline = now + resendInterval;
    return true;
}

void evdevRumbleRelease(void* state)
{
    auto& s = *static_cast<EvdevRumbleState*>(state);
    closeDevice(s);
    s.openJoystick = -1;
    s.openToken = 0;
}

JoystickDeviceSource replaceJoystickDeviceSource(const JoystickDeviceSource& source)
{
    const JoystickDeviceSource previous = watch().source;
    watch().source = source;
    return previous;
}

}  // namespace detail

}  // namespace korvale
