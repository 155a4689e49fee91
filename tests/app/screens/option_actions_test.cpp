/*
 * Checks the option setters of App and saveOptions by comparing up to three places after a call:
 * app->options in memory, options.cfg read back from disk, and the frame pace and vsync state of
 * the live window. The tests also pin what happens on refused values and on writes that fail,
 * where the setters differ in whether the new value stays. Because the window outlives a test, the
 * fixture resets the pace and vsync on the way out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/core/app.h"
#include "gfx/window.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using uitest::UiWindow;

class OptionActions : public UiWindow {
protected:
    void TearDown() override
    {
        // The window is shared with the other tests of the program.
        SetTargetFPS(0);
        ClearWindowState(FLAG_VSYNC_HINT);
        UiWindow::TearDown();
    }
    // Loads the file afresh on each call, so a comparison sees what was really written and not the
    // copy in memory.
    Options onDisk() const { return Options::load(app->saveRoot); }
    // options.cfg as a directory: the atomic replace of the file cannot succeed.
    void blockOptionsFile() const
    {
        // The plain file has to go first, because create_directories cannot make a folder where a
        // regular file stands.
        fs::remove(app->saveRoot / "options.cfg");
        fs::create_directories(app->saveRoot / "options.cfg" / "inside");
    }
};

TEST_F(OptionActions, FpsLimitFromZeroToOneThousand)
{
    struct Case {
        uint32_t limit;
        bool accepted;
    };
    // A pace other than 0 makes the first case, limit 0, a visible change.
    SetTargetFPS(60);
    // The refused cases follow 1000, so they must leave 1000 in memory, in the text field, in the
    // window and on disk. The last, 4294967295, would become -1 as an int32_t. 144 then shows that
    // a refusal does not block later changes.
    for (const Case& c : {Case{0, true}, Case{1000, true}, Case{1001, false}, Case{4294967295u, false},
                          Case{144, true}}) {
        SCOPED_TRACE(c.limit);
        app->notice.clear();
        const Options before = app->options;
        const std::string textBefore = app->fpsLimitText;
        const int paceBefore = GetTargetFPS();
        EXPECT_EQ(app->setFpsLimit(c.limit), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(app->notice.empty()) << app->notice;
            EXPECT_EQ(app->options.fpsLimit, static_cast<int32_t>(c.limit));
            EXPECT_EQ(app->fpsLimitText, std::to_string(c.limit));
            EXPECT_EQ(GetTargetFPS(), static_cast<int>(c.limit));
            EXPECT_EQ(onDisk().fpsLimit, static_cast<int32_t>(c.limit));
        } else {
            EXPECT_EQ(app->notice, "Enter 1 to 1000 FPS, or 0 for unlimited.");
            EXPECT_EQ(app->options, before);
            EXPECT_EQ(app->fpsLimitText, textBefore);
            EXPECT_EQ(GetTargetFPS(), paceBefore);
            EXPECT_EQ(onDisk().fpsLimit, before.fpsLimit);
        }
    }
}

TEST_F(OptionActions, FpsLimitAppliesVSyncAndStaysWhenTheFileCannotBeWritten)
{
    app->options.vsync = true;
    ASSERT_TRUE(app->setFpsLimit(75));
    EXPECT_TRUE(IsWindowState(FLAG_VSYNC_HINT));
    app->options.vsync = false;
    // The limit is 75 again, yet vsync must still be applied: an unchanged limit is no reason to
    // skip the window state.
    ASSERT_TRUE(app->setFpsLimit(75));
    EXPECT_FALSE(IsWindowState(FLAG_VSYNC_HINT));

    blockOptionsFile();
    // Returns true although the write fails: the limit already holds in memory and in the window,
    // and the notice reports the file. setAntiAliasing does the opposite and returns false.
    EXPECT_TRUE(app->setFpsLimit(90));
    const std::string prefix = "Options could not be saved: ";
    // rfind with position 0 is a starts-with test; the size check below then demands a reason
    // after the prefix.
    EXPECT_EQ(app->notice.rfind(prefix, 0), 0u) << app->notice;
    EXPECT_GT(app->notice.size(), prefix.size());
    EXPECT_EQ(app->options.fpsLimit, 90);
    EXPECT_EQ(app->fpsLimitText, "90");
    EXPECT_EQ(GetTargetFPS(), 90);
}

TEST_F(OptionActions, AntiAliasingIsSavedForTheNextStart)
{
    // The notice depends on the level the session started with: choosing 4 against 4 needs no
    // restart, choosing 0 against 4 does.
    app->startupAntiAliasing = 4;
    app->options.antialiasing = 0;
    EXPECT_TRUE(app->setAntiAliasing(4));
    EXPECT_EQ(app->notice, "Anti-aliasing preference saved.");
    EXPECT_EQ(app->options.antialiasing, 4);
    EXPECT_EQ(onDisk().antialiasing, 4);

    EXPECT_TRUE(app->setAntiAliasing(0));
    EXPECT_EQ(app->notice, "Anti-aliasing saved. Restart the game to apply.");
    EXPECT_EQ(app->options.antialiasing, 0);
    EXPECT_EQ(onDisk().antialiasing, 0);
    EXPECT_EQ(app->startupAntiAliasing, 4);

    // Refused levels return false without a notice, and neither memory nor file moves from 0.
    for (int32_t refused : {2, 8, -4}) {
        SCOPED_TRACE(refused);
        app->notice.clear();
        EXPECT_FALSE(app->setAntiAliasing(refused));
        EXPECT_TRUE(app->notice.empty());
        EXPECT_EQ(app->options.antialiasing, 0);
        EXPECT_EQ(onDisk().antialiasing, 0);
    }

    // A write that fails keeps the choice in memory as it was.
    blockOptionsFile();
    EXPECT_FALSE(app->setAntiAliasing(4));
    EXPECT_EQ(app->notice.rfind("Options could not be saved: ", 0), 0u) << app->notice;
    EXPECT_EQ(app->options.antialiasing, 0);
}

TEST_F(OptionActions, SaveOptionsReportsAFailedWrite)
{
    app->options.headBob = 0.5f;
    app->saveOptions();
    EXPECT_TRUE(app->notice.empty());
    EXPECT_EQ(onDisk().headBob, 0.5f);

    app->options.headBob = 2.0f;  // out of range: refused by the file
    app->saveOptions();
    EXPECT_EQ(app->notice, "Options could not be saved: Options contain invalid values.");
    // The value stays in memory after the refusal, so memory (2.0) and file (0.5) differ from here
    // on.
    EXPECT_EQ(app->options.headBob, 2.0f);
    EXPECT_EQ(onDisk().headBob, 0.5f);
}

// A save root that cannot be made (a file stands where one of its folders should be):
// the notice names the folder, as the start-up and save-slot notices do.
TEST_F(OptionActions, AFolderThatCannotTakeTheOptionsIsNamed)
{
    const fs::path saveRoot = app->saveRoot;
    test::plant(data.path / "blocked", "a file");
    app->saveRoot = data.path / "blocked" / "saves";
    const std::string named =
        "Options could not be saved: " + app->saveRoot.string() + ": Cannot create save directory: ";
    app->saveOptions();
    EXPECT_EQ(app->notice.rfind(named, 0), 0u) << app->notice;
    EXPECT_GT(app->notice.size(), named.size());

    app->notice.clear();
    // Picks whichever of 0 and 4 is not set now, so the call is a real change with an accepted
    // level.
    EXPECT_FALSE(app->setAntiAliasing(app->options.antialiasing == 4 ? 0 : 4));
    EXPECT_EQ(app->notice.rfind(named, 0), 0u) << app->notice;
    app->saveRoot = saveRoot;
}

}  // namespace
}  // namespace korvale
