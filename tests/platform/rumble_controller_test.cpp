/*
 * Drives RumbleController against a recording backend and checks both its return values and the
 * exact order of the backend calls. Recorder is handed over as an untyped pointer next to three
 * static functions, so the controller's calls land in one list of strings that the tests compare
 * and clear between steps. The token map and the play result are the inputs a test changes to act
 * out a pad that reconnects, vanishes or refuses to play. The last test follows backends through
 * adoption, replacement and closing, and counts how often the free callback runs.
 */
#include "platform/rumble_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvale {
namespace {

// A backend that records every call; tokens per pad and the play result are set by
// the test.
struct Recorder {
    std::map<int, uint64_t> tokens;  // missing pad: token 0
    bool playWorks = true;
    std::vector<std::string> calls;
    // Starts outside the 0 to 1 range, so a test expecting a level of 0 cannot pass unless play
    // really ran.
    float strong = -1.0f;
    float weak = -1.0f;

    static uint64_t acquire(void* self, int joystick)
    {
        auto& r = *static_cast<Recorder*>(self);
        r.calls.push_back("acquire " + std::to_string(joystick));
        // find does not insert, unlike operator[], so asking for an unknown pad leaves the map as
        // the test set it.
        const auto it = r.tokens.find(joystick);
        return it == r.tokens.end() ? 0 : it->second;
    }
    static bool play(void* self, int joystick, uint64_t token, float strong, float weak)
    {
        auto& r = *static_cast<Recorder*>(self);
        r.calls.push_back("play " + std::to_string(joystick) + " " + std::to_string(token));
        r.strong = strong;
        r.weak = weak;
        return r.playWorks;
    }
    static void release(void* self) { static_cast<Recorder*>(self)->calls.push_back("release"); }
};

using Calls = std::vector<std::string>;

TEST(RumbleController, LevelsAreCleanedAndZeroOrDisabledStops)
{
    Recorder r;
    r.tokens = {{0, 7}};
    RumbleController rumble(&r, Recorder::acquire, Recorder::play, Recorder::release);
    struct Case {
        const char* name;
        int joystick;
        bool enabled;
        float strong;
        float weak;
        bool result;
        float playedStrong;
        float playedWeak;
    };
    const float nan = std::nanf("");
    // NaN becomes 0 while 2 is clamped to 1, so one motor still runs and the call returns true.
    // The cases share one controller, and pad 0 is still active with token 7 after the last of
    // them, which the checks below the loop rely on.
    const Case cases[] = {
        {"NaN and 2", 0, true, nan, 2.0f, true, 0.0f, 1.0f},
        {"negative and above one", 0, true, -0.5f, 1.5f, true, 0.0f, 1.0f},
        {"in range", 0, true, 0.25f, 0.75f, true, 0.25f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rumble.setMotors(c.joystick, c.enabled, c.strong, c.weak), c.result);
        EXPECT_EQ(r.strong, c.playedStrong);
        EXPECT_EQ(r.weak, c.playedWeak);
    }
    EXPECT_EQ(rumble.activeJoystick(), 0);
    EXPECT_EQ(rumble.activeToken(), 7u);

    // Infinity is not clamped to 1 as 2 is: it counts as 0, and with the other level at 0 nothing
    // is left to play.
    const struct {
        const char* name;
        int joystick;
        bool enabled;
        float strong;
        float weak;
    } stops[] = {{"both zero", 0, true, 0.0f, 0.0f}, {"disabled", 0, false, 1.0f, 1.0f}, {"no pad", -1, true, 1.0f, 1.0f},
                 {"infinite counts as zero", 0, true, INFINITY, 0.0f}};
    for (const auto& c : stops) {
        SCOPED_TRACE(c.name);
        // Each case must start with a held device, because a stop with nothing held makes no
        // backend call. The clear then drops the acquire and play of this set-up.
        ASSERT_TRUE(rumble.setMotors(0, true, 0.5f, 0.5f));
        r.calls.clear();
        EXPECT_FALSE(rumble.setMotors(c.joystick, c.enabled, c.strong, c.weak));
        // No acquire is listed: a stop is decided without asking the backend for a token.
        EXPECT_EQ(r.calls, Calls{"release"});
        EXPECT_EQ(rumble.activeJoystick(), -1);
        EXPECT_EQ(rumble.activeToken(), 0u);
    }
    // Stopping again releases nothing more.
    r.calls.clear();
    EXPECT_FALSE(rumble.setMotors(0, true, 0.0f, 0.0f));
    EXPECT_TRUE(r.calls.empty());
}

TEST(RumbleController, SwitchingPadsOrReconnectingReleasesTheOldDeviceFirst)
{
    Recorder r;
    r.tokens = {{0, 3}, {1, 9}};
    RumbleController rumble(&r, Recorder::acquire, Recorder::play, Recorder::release);
    EXPECT_TRUE(rumble.setMotors(0, true, 0.5f, 0.5f));
    EXPECT_TRUE(rumble.setMotors(0, true, 0.6f, 0.5f));
    // The token is asked for again on the second call. It is still 3, which is why no release
    // stands between the two plays.
    EXPECT_EQ(r.calls, (Calls{"acquire 0", "play 0 3", "acquire 0", "play 0 3"}));
    r.calls.clear();
    EXPECT_TRUE(rumble.setMotors(1, true, 0.5f, 0.5f));
    // The new pad is acquired while the old one is still held; the release then comes before the
    // first play on pad 1.
    EXPECT_EQ(r.calls, (Calls{"acquire 1", "release", "play 1 9"}));
    r.calls.clear();
    r.tokens[1] = 10;  // the pad reconnected
    EXPECT_TRUE(rumble.setMotors(1, true, 0.5f, 0.5f));
    // The pad number is unchanged, but the token went from 9 to 10, so the controller treats it as
    // another device and releases the old one.
    EXPECT_EQ(r.calls, (Calls{"acquire 1", "release", "play 1 10"}));
}

TEST(RumbleController, RefusalsAndFailuresReleaseAndForget)
{
    Recorder r;
    r.tokens = {{0, 4}};
    RumbleController rumble(&r, Recorder::acquire, Recorder::play, Recorder::release);
    ASSERT_TRUE(rumble.setMotors(0, true, 1.0f, 0.0f));
    r.calls.clear();
    r.tokens.erase(0);  // no usable device any more
    EXPECT_FALSE(rumble.setMotors(0, true, 1.0f, 0.0f));
    // Token 0 means play is not tried, yet the device held from the earlier call is still
    // released.
    EXPECT_EQ(r.calls, (Calls{"acquire 0", "release"}));
    EXPECT_EQ(rumble.activeJoystick(), -1);

    // Nothing is held at this point, so the release expected below belongs to the failed play:
    // token 5 was acquired and must not stay behind as the active one.
    r.tokens[0] = 5;
    r.playWorks = false;
    r.calls.clear();
    EXPECT_FALSE(rumble.setMotors(0, true, 1.0f, 0.0f));
    EXPECT_EQ(r.calls, (Calls{"acquire 0", "play 0 5", "release"}));
    EXPECT_EQ(rumble.activeJoystick(), -1);
    EXPECT_EQ(rumble.activeToken(), 0u);
}

TEST(RumbleController, BackendsAreReplacedClosedAndFreedOnce)
{
    RumbleController empty;
    EXPECT_FALSE(empty.setMotors(0, true, 1.0f, 1.0f));
    empty.stop();
    empty.close();

    // Static, so the lambdas below can count in it without a capture.
    static int freed = 0;
    // The initialiser runs once per process, so a repeated run of this test needs the explicit
    // reset.
    freed = 0;
    // Both recorders are declared outside the inner block so that they outlive the controller,
    // whose destructor still runs the free callback for the backend adopted last.
    Recorder owned;
    owned.tokens = {{2, 1}};
    Recorder later;
    later.tokens = {{2, 1}};
    {
        RumbleController rumble;
        rumble.adoptBackend(
            &owned, [](void*) { ++freed; }, Recorder::acquire, Recorder::play, Recorder::release);
        ASSERT_TRUE(rumble.setMotors(2, true, 0.3f, 0.3f));
        owned.calls.clear();
        // Replacing while pad 2 plays first releases it through the old backend and then frees
        // that backend. The new one is passed without a free callback, so replacing it later
        // leaves the count at 1.
        rumble.replaceBackend(&later, Recorder::acquire, Recorder::play, Recorder::release);
        EXPECT_EQ(owned.calls, Calls{"release"});
        EXPECT_EQ(freed, 1);
        EXPECT_TRUE(rumble.setMotors(2, true, 0.3f, 0.3f));
        rumble.stop();
        // The list starts with an acquire, although pad and token match the old backend's: nothing
        // held carries over.
        EXPECT_EQ(later.calls, (Calls{"acquire 2", "play 2 1", "release"}));
        rumble.stop();
        EXPECT_EQ(later.calls.size(), 3u);

        rumble.replaceBackend(nullptr, nullptr, nullptr, nullptr);
        EXPECT_FALSE(rumble.setMotors(2, true, 0.3f, 0.3f));
        EXPECT_EQ(later.calls.size(), 3u);
        rumble.adoptBackend(
            &owned, [](void*) { ++freed; }, Recorder::acquire, Recorder::play, Recorder::release);
        // Closing frees the adopted backend even though it never played.
        rumble.close();
        EXPECT_EQ(freed, 2);
        owned.calls.clear();
        EXPECT_FALSE(rumble.setMotors(2, true, 0.3f, 0.3f));
        EXPECT_TRUE(owned.calls.empty());
        // A closed controller accepts a new backend; leaving the block destroys it and takes the
        // count from 2 to 3.
        rumble.adoptBackend(
            &owned, [](void*) { ++freed; }, Recorder::acquire, Recorder::play, Recorder::release);
    }
    EXPECT_EQ(freed, 3);
}

}  // namespace
}  // namespace korvale
