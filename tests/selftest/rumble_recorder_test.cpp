/*
 * Tests a pad backend that records rumble instead of playing it, first through its acquire
 * function, then under a RumbleController and last inside the App. The recorder's address is the
 * context pointer of the callbacks, so it has to outlive whatever holds them.
 */
#include "selftest/support/rumble_recorder.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/rumble_controller.h"
#include "tests/app/interaction/interaction_app.h"
#include "world/world.h"

namespace korvale {
namespace {

TEST(RumbleRecorder, AcquiresOnlyConnectedPadsZeroToThree)
{
    struct Case {
        int joystick;
        bool connected;
        uint64_t handle;
    };
    // The handle is the joystick number plus one, so pad 0 gets 1 and a handle of 0 is left to
    // mean that nothing was acquired.
    const Case cases[] = {{0, true, 1}, {3, true, 4}, {4, true, 0}, {-1, true, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joystick);
        RumbleRecorder recorder;
        recorder.connected = c.connected;
        EXPECT_EQ(recorderAcquire(&recorder, c.joystick), c.handle);
    }
}

TEST(RumbleRecorder, KeepsTheLastPlayAndClearsOnRelease)
{
    RumbleRecorder recorder;
    RumbleController controller(&recorder, recorderAcquire, recorderPlay, recorderRelease);
    EXPECT_TRUE(controller.setMotors(1, true, 0.3f, 0.1f));
    EXPECT_TRUE(controller.setMotors(1, true, 0.5f, 0.2f));
    EXPECT_EQ(recorder.controller, 1);
    EXPECT_EQ(recorder.plays, 2);
    EXPECT_FLOAT_EQ(recorder.low, 0.5f);
    EXPECT_FLOAT_EQ(recorder.high, 0.2f);

    // A pad with no device: the controller lets go of the old one.
    EXPECT_FALSE(controller.setMotors(4, true, 0.5f, 0.2f));
    EXPECT_EQ(recorder.controller, -1);
    EXPECT_EQ(recorder.low, 0.0f);
    EXPECT_EQ(recorder.high, 0.0f);
    EXPECT_EQ(recorder.releases, 1);
}

TEST(RumbleRecorder, RowWriterRunsOneAppFrameAndWritesWhatWasRecorded)
{
    test::InteractionApp fixture{World{}};
    App& app = *fixture.app;
    RumbleRecorder recorder;
    installRumbleRecorder(app, recorder);
    std::ostringstream csv;
    // Not seated: the frame silences the pad.
    writeRumbleRow(app, csv, true, recorder, "on_foot", true, 0.0f);
    // The -1 and the two zeros are the same idle values that a release leaves behind.
    EXPECT_EQ(csv.str(), "midget,on_foot,-1,0,0\n");
    // The recorder is destroyed before the fixture and its App, so the callbacks are taken out
    // here; otherwise the App would keep a dangling pointer.
    app.rumble.replaceBackend(nullptr, nullptr, nullptr, nullptr);
}

}  // namespace
}  // namespace korvale
