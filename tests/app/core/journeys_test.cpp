/*
 * Starts and saves single-player journeys through a real App and compares what it reports with
 * what lies on disk. Each test builds a JourneyApp, sets form fields or App state directly, then
 * calls startNewJourney, saveJourney or the main loop. The outcome is read from two sides: the
 * App's notice, screen and World, and the save root, which a separate SaveStore lists and loads.
 * Refused or failed attempts must leave the World as it was, so those tests copy it beforehand and
 * compare.
 */
#include "app/core/app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "app/core/main_loop.h"
#include "app/dispatch/game_screens.h"
#include "gfx/gfx.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;

// Ends in a space because the tests append the reason to it, giving for example "... to
// 4294967295. seed".
const std::string seedNotice = "New game: enter a seed from 0 to 4294967295. ";

// A fresh App on its own save root, in the program's hidden window.
struct JourneyApp {
    // Member order matters: saveRoot is built from data, and since members are destroyed in
    // reverse, the App goes first while its directory object still exists.
    test::TempDir data;
    fs::path saveRoot = data.path / "saves";
    std::unique_ptr<App> app;
    JourneyApp()
    {
        // The window is made once per process and shared by later JourneyApps. The flags must be
        // set before InitWindow, as they apply to the window being created.
        if (!IsWindowReady()) {
            SetConfigFlags(FLAG_WINDOW_HIDDEN | FLAG_WINDOW_RESIZABLE);
            SetTraceLogLevel(LOG_WARNING);
            InitWindow(640, 400, "journey test");
            SetExitKey(KEY_NULL);
        }
        fs::create_directories(saveRoot);
        app = std::make_unique<App>(saveRoot, data.path.string() + "/");
        app->screenTable = gameScreens();
    }
    // Builds a new SaveStore on each call, so the list comes from the disk and not from anything
    // the App has cached.
    std::vector<PlaythroughEntry> journeys() const { return SaveStore{saveRoot}.listPlaythroughs(); }
    // The newest save of the only journey.
    World newestSave() const
    {
        // Throws instead of using ASSERT, which cannot be used in a function that returns a value.
        // GoogleTest reports the exception as a failure of the running test.
        const std::vector<PlaythroughEntry> list = journeys();
        if (list.size() != 1 || list[0].saves.empty()) {
            throw std::logic_error("not exactly one journey with saves");
        }
        World world;
        std::string failure;
        if (!SaveStore{saveRoot}.load(list[0].saves[0].path, world, failure)) {
            throw std::logic_error(failure);
        }
        return world;
    }
};

// The refusal notice is expected to carry the standard library's own exception text, which differs
// between implementations, so it is taken from a live call. Text that parses gives an empty
// reason, which the case table reads as "the journey starts".
std::string parserReason(const std::string& text)
{
    try {
        (void)std::stoull(text);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(NewJourney, TakesEverySeedUpTo32BitsAndRefusesTheRestChangingNothing)
{
    struct Case {
        std::string seed;
        std::string reason;  // empty: the journey starts
    };
    // The edges of the range: 4294967295 is 2^32 - 1 and starts, one more is refused. stoull skips
    // the leading blanks of "  42", but would also accept "12ab" as 12, so that case needs a check
    // of the unread rest. 18446744073709551616 is 2^64, too large for stoull itself, and the empty
    // text has no digits; both of these throw.
    const Case cases[] = {
        {"4294967295", ""},
        {"  42", ""},
        {"4294967296", "seed"},
        {"12ab", "seed"},
        {"18446744073709551616", parserReason("18446744073709551616")},
        {"", parserReason("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("seed text '" + c.seed + "'");
        JourneyApp disk;
        App& app = *disk.app;
        app.newSeedText = c.seed;
        // A seed that no case enters, so a refused seed that still reached the World would show in
        // the comparison with the copy.
        app.world.seed = 5;
        const World before = app.world;
        app.startNewJourney();
        if (c.reason.empty()) {
            EXPECT_EQ(app.screen, App::Screen::Playing);
            EXPECT_TRUE(app.worldOpen);
            EXPECT_EQ(app.world.seed, std::stoull(c.seed));
            EXPECT_EQ(app.notice, "Your camp. Your direction. J opens your character; H opens the field guide.");
            EXPECT_EQ(disk.journeys().size(), 1u);
        } else {
            EXPECT_FALSE(c.reason.empty());
            EXPECT_EQ(app.notice, seedNotice + c.reason);
            EXPECT_TRUE(app.world == before);
            EXPECT_EQ(app.screen, App::Screen::MainMenu);
            EXPECT_FALSE(app.worldOpen);
            EXPECT_TRUE(app.journeyId.empty());
            EXPECT_TRUE(fs::is_empty(disk.saveRoot));
        }
    }
}

TEST(NewJourney, FirstSaveHoldsTheFormAndTheLiveWorldTheWeaponsCrate)
{
    JourneyApp disk;
    App& app = *disk.app;
    // An empty name is allowed: the journey is then listed as "Wanderer".
    app.newWorldName = "";
    app.newSeedText = "31337";
    app.newHeatLevel = 1;
    app.newDayMinutes = 30.0f;
    app.newNightShare = 0.25f;
    app.newHunger = false;
    app.newThirst = true;
    // These four stand for leftovers of earlier play. Starting a journey must reset them, to
    // false, 0, 0 and -2, or they would carry over into the new world.
    app.buildMode = true;
    app.thirdPersonDistance = 4.0f;
    app.autosaveTimer = 100.0f;
    app.weaponSelectionMemo = 3;
    app.startNewJourney();

    ASSERT_TRUE(app.worldOpen);
    const std::vector<PlaythroughEntry> journeys = disk.journeys();
    ASSERT_EQ(journeys.size(), 1u);
    EXPECT_EQ(journeys[0].name, "Wanderer");
    EXPECT_EQ(journeys[0].id, app.journeyId);
    EXPECT_FALSE(app.buildMode);
    EXPECT_EQ(app.thirdPersonDistance, 0.0f);
    EXPECT_EQ(app.autosaveTimer, 0.0f);
    EXPECT_EQ(app.weaponSelectionMemo, -2);
    // Checked on the live World here and on disk only after the manual save below. Nothing is
    // asserted about the flag in the first save.
    EXPECT_TRUE(app.world.weaponsCratePlaced);

    // Loaded back from disk, so the form values have gone through writing and reading. The floats
    // are compared exactly, which means the save may not round them.
    const World first = disk.newestSave();
    EXPECT_EQ(first.seed, 31337u);
    EXPECT_EQ(first.heatSeverity, 1);
    EXPECT_EQ(first.dayMinutes, 30.0f);
    EXPECT_EQ(first.nightShare, 0.25f);
    EXPECT_FALSE(first.hungerEnabled);
    EXPECT_TRUE(first.thirstEnabled);
    EXPECT_TRUE(first.initialStockAdded);

    ASSERT_TRUE(app.saveJourney(false));
    EXPECT_EQ(app.notice, "Manual save created");
    // newestSave now picks the manual save just made, no longer the first one.
    EXPECT_TRUE(disk.newestSave().weaponsCratePlaced);
}

TEST(NewJourney, AFailedFirstSaveLeavesNoWorldDirectory)
{
    JourneyApp disk;
    App& app = *disk.app;
    app.newHeatLevel = 9;  // beyond what a world may hold: the save refuses it
    const World before = app.world;
    app.startNewJourney();
    // rfind with position 0 can match only at the start, so this is a prefix test. The next check
    // asks that some reason follows the prefix, without fixing its wording.
    EXPECT_EQ(app.notice.rfind("New journey could not be saved: ", 0), 0u) << app.notice;
    EXPECT_GT(app.notice.size(), std::string("New journey could not be saved: ").size());
    EXPECT_TRUE(fs::is_empty(disk.saveRoot));
    EXPECT_TRUE(disk.journeys().empty());
    EXPECT_TRUE(app.world == before);
    EXPECT_FALSE(app.worldOpen);
    EXPECT_EQ(app.screen, App::Screen::MainMenu);
}

TEST(NewJourney, ASaveSlotThatCannotBeMadeNamesItsFolderAndTheReason)
{
    // The system's own wording for the error codes, so the expected notices do not depend on how
    // the platform phrases them.
    const std::string missing = std::make_error_code(std::errc::no_such_file_or_directory).message();
    const std::string notFolder = std::make_error_code(std::errc::not_a_directory).message();
    struct Case {
        const char* name;
        fs::path root;  // relative: under the test's data folder
        std::string reason;
    };
    // /proc does not let even root make folders, so the first two cases fail whoever runs the
    // test: once on the save root's own path, once on the slot inside an existing root. In the
    // third a plain file sits where a parent folder is needed.
    const Case cases[] = {
        {"a data folder that cannot be made", "/proc/Korvale/saves", missing},
        {"a data folder that takes no folder", "/proc", missing},
        {"a file in the way", "in-the-way/saves", notFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JourneyApp disk;
        App& app = *disk.app;
        test::plant(disk.data.path / "in-the-way", "a file\n");
        // Redirects the App after construction; disk.saveRoot keeps its old value. An absolute
        // root is used as it stands, the relative one lands beneath the file planted above.
        app.saveRoot = c.root.is_absolute() ? c.root : disk.data.path / c.root;
        const World before = app.world;
        app.startNewJourney();
        EXPECT_EQ(app.notice, "Could not create a save slot in " + app.saveRoot.string() + ": " + c.reason);
        EXPECT_TRUE(app.world == before);
        EXPECT_FALSE(app.worldOpen);
        EXPECT_EQ(app.screen, App::Screen::MainMenu);
    }
}

TEST(SaveJourney, RefusalsWriteNothing)
{
    struct Case {
        const char* name;
        void (*set)(App&);
        bool autosave;
        const char* notice;  // null: silent
    };
    // By hand, an online save explains itself, while the autosave stays silent. A held assembly is
    // reported both ways. A missing journey or slot refuses without a notice.
    const Case cases[] = {
        {"online, by hand", [](App& a) { a.online = true; }, false, "The server owns this world and its autosaves."},
        {"online, autosave", [](App& a) { a.online = true; }, true, nullptr},
        {"holding an assembly", [](App& a) { a.heldAssembly = 4; }, false,
         "Place or cancel the held assembly before saving."},
        {"holding an assembly, autosave", [](App& a) { a.heldAssembly = 4; }, true,
         "Place or cancel the held assembly before saving."},
        {"no journey", [](App& a) { a.worldOpen = false; }, false, nullptr},
        {"no save slot", [](App& a) { a.journeyId.clear(); }, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JourneyApp disk;
        App& app = *disk.app;
        // The journey starts normally and the one obstacle is applied afterwards, so each refusal
        // has a single cause. The welcome notice is cleared in between, or the silent cases could
        // not be told apart.
        app.startNewJourney();
        ASSERT_TRUE(app.worldOpen);
        app.notice.clear();
        c.set(app);
        EXPECT_FALSE(app.saveJourney(c.autosave));
        EXPECT_EQ(app.notice, c.notice == nullptr ? "" : c.notice);
        ASSERT_EQ(disk.journeys().size(), 1u);
        // The one save is the first save made by startNewJourney.
        EXPECT_EQ(disk.journeys()[0].saves.size(), 1u);
    }
}

TEST(SaveJourney, AnUpgradedWorldIsBackedUpOnceAndThenSavedAsCurrent)
{
    JourneyApp disk;
    App& app = *disk.app;
    app.startNewJourney();
    ASSERT_TRUE(app.worldOpen);
    app.world.migratedOnLoad = true;  // as a load from an older revision leaves it
    app.world.gameVersion = "0.6.0";
    app.world.saveRevision = 19;
    app.autosaveTimer = 30.0f;
    ASSERT_TRUE(app.saveJourney(true));
    EXPECT_EQ(app.notice, "Autosaved to this journey");
    EXPECT_FALSE(app.world.migratedOnLoad);
    EXPECT_EQ(app.world.gameVersion, "0.7.43");
    EXPECT_EQ(app.world.saveRevision, 23);
    EXPECT_EQ(app.autosaveTimer, 0.0f);
    const fs::path backups = disk.saveRoot / app.journeyId / "backup-before-0.7.43";
    // Counts the entries afresh on each call, so a second backup made by the later manual save
    // would show.
    auto backupCount = [&] {
        std::size_t n = 0;
        for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(backups)) {
            ++n;
        }
        return n;
    };
    ASSERT_TRUE(fs::is_directory(backups));
    const std::size_t once = backupCount();
    EXPECT_EQ(once, 1u);
    ASSERT_TRUE(app.saveJourney(false));
    EXPECT_EQ(backupCount(), once);
    // The first save, the autosave and the manual save; the backup is not listed among them.
    EXPECT_EQ(disk.journeys()[0].saves.size(), 3u);

    // A failing save keeps the World and restarts the autosave timer all the same.
    app.journeyId = "world-gone";
    app.autosaveTimer = 30.0f;
    const World before = app.world;
    EXPECT_FALSE(app.saveJourney(true));
    EXPECT_EQ(app.notice.rfind("Save failed: ", 0), 0u) << app.notice;
    EXPECT_EQ(app.autosaveTimer, 0.0f);
    EXPECT_TRUE(app.world == before);
}

TEST(CloseWithAJourney, SavesAndQuitsOrWaitsOnUnsavedChangesUntilASaveWorks)
{
    JourneyApp disk;
    App& app = *disk.app;
    app.startNewJourney();
    ASSERT_TRUE(app.worldOpen);
    const std::string slot = app.journeyId;
    app.journeyId = "world-gone";  // the save cannot be written

    int closes = 0;
    FrameSource source;
    // A fixed frame time and no focus keep the loop independent of the real clock and of the
    // hidden window's state.
    source.frameTime = [] { return 0.016f; };
    source.focused = [] { return false; };
    ScriptedFrameSteps steps;
    // The slot is mended after the second frame is drawn, before the close request of the third.
    // The first request therefore fails to save and leaves the loop running, and the next one
    // succeeds and ends it.
    steps.afterDraw = [&](App& a, uint64_t frame) {
        if (frame == 2) {
            EXPECT_TRUE(a.running);
            EXPECT_EQ(a.screen, App::Screen::UnsavedChanges);
            EXPECT_EQ(a.notice.rfind("Save failed: ", 0), 0u) << a.notice;
            a.journeyId = slot;  // mended
        }
    };
    source.closeRequested = [&] {
        // A close on the first frame and again on the third.
        ++closes;
        return closes == 1 || closes == 3;
    };
    runMainLoop(app, source, &steps);
    EXPECT_FALSE(app.running);
    EXPECT_EQ(closes, 3);
    EXPECT_EQ(app.notice, "Manual save created");
    ASSERT_EQ(disk.journeys().size(), 1u);
    // The first save and the one made on closing; the failed attempt added none.
    EXPECT_EQ(disk.journeys()[0].saves.size(), 2u);
}

}  // namespace
}  // namespace korvale
