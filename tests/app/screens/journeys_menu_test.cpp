/*
 * Drives the journey menu of a real App against save files planted under its save root. A test
 * creates journey directories and saves, opens the load screen or calls continueJourney so that
 * saveList is read from disk, then loads or deletes and checks both the App state and the files
 * left behind. World seeds serve as fingerprints that tell which save was loaded. Deleting worlds
 * takes two calls in order: the request fills journeysToDelete and opens the confirmation, and the
 * second call carries it out. Failed loads and refused deletions are checked as closely as
 * successes, since they must leave the open journey and the files alone.
 */
#include "app/screens/journeys_menu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include "app/core/app.h"
#include "save/save_text_writer.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/support/camp_worlds.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::plant;
using uitest::UiWindow;

// A save of revision 3, as the game wrote them at 0.3.0.
const char* const revision3Save = "KORVALE_SAVE 3\ngame 0.3.0\ngeneration 2\nseed 1977\n"
                                  "player 0 0 8 0 0\n"
                                  "vehicle 8 0 -4 0 0 0 0 0 0 0 0 0 1\n"
                                  "driving 0\nbed 0 0 0 0\ninventory 0 0 2\ncollected 0\n"
                                  "survival 2 0 100 9 0\nclock 48 0\njump 0 0\ncampfire 0\n"
                                  "parts 1\n"
                                  "part 1 1 30 0.018 30 0 0 0 0\n"
                                  "pack\ngrid 10 6 60 1 0\n"
                                  "hotbar\nheld 0 0\nheld 0 0\nheld 0 0\nheld 0 0\nheld 1 3\nheld 0 0\nheld 0 0\n"
                                  "chests 1 0\nremoved 0\nsuppressed 0\ntrees 0\nbeacons 1 0\n"
                                  "END\n";

// Sets the file's modification time, microseconds of the system clock.
void setModified(const fs::path& path, int64_t micros)
{
    // utimensat takes the access time first and the modification time second; both get the same
    // value.
    timespec times[2];
    for (timespec& t : times) {
        t.tv_sec = static_cast<time_t>(micros / 1000000);
        // The remainder in microseconds becomes nanoseconds: 1700000000250000 splits into
        // 1700000000 s and 250000000 ns.
        t.tv_nsec = static_cast<long>(micros % 1000000) * 1000;
    }
    // A fatal assertion leaves just this helper; the calling test runs on with the failure
    // recorded.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

int64_t nowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The process time zone for one scope.
struct ScopedTimeZone {
    // Empty means TZ was not set at all. The destructor then removes the variable, because an
    // empty TZ is not the same as an absent one.
    std::optional<std::string> previous;
    explicit ScopedTimeZone(const char* zone)
    {
        // The text is copied because setenv may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv("TZ")) {
            previous = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Restores the variable and calls tzset again, since the C library keeps the zone it last
    // read.
    ~ScopedTimeZone()
    {
        if (previous) {
            ::setenv("TZ", previous->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
};

// Tests usually nest journey() in the first plantSave of a journey: the argument is evaluated
// first, so the directory exists before the save is written. Later saves of that journey pass the
// plain id.
class JourneysMenu : public UiWindow {
protected:
    fs::path root() const { return app->saveRoot; }
    // A journey directory with its name file.
    std::string journey(const std::string& id, const std::string& name)
    {
        fs::create_directories(root() / id);
        plant(root() / id / "name.txt", name + "\n");
        return id;
    }
    // A save of a plain World with this seed under the given file name.
    fs::path plantSave(const std::string& id, const std::string& file, uint32_t seed)
    {
        // Differs from a default World in its seed alone, which is enough to recognise it after
        // loading.
        World world;
        world.seed = seed;
        std::string message;
        const std::string text = writeWorldText(world, message);
        EXPECT_FALSE(text.empty()) << message;
        plant(root() / id / file, text);
        return root() / id / file;
    }
    // Looks in the list as the App last read it, so a journey planted since then gives -1.
    int32_t indexOf(const std::string& id) const
    {
        for (std::size_t i = 0; i < app->saveList.size(); ++i) {
            if (app->saveList[i].id == id) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }
    // Ticks the journeys and confirms their deletion.
    void deleteWorlds(std::initializer_list<std::string> ids)
    {
        // Opening the load screen reads the journeys from disk, so those just planted are in
        // saveList before their ids are ticked.
        app->setScreen(App::Screen::LoadJourney);
        for (const std::string& id : ids) {
            app->tickedJourneys.insert(id);
        }
        app->requestDeleteSelectedWorlds();
        // Must stop here if the confirmation did not open: with nothing confirmed,
        // deleteSelectedWorlds removes the selected journey instead.
        ASSERT_EQ(app->screen, App::Screen::DeleteWorlds);
        app->deleteSelectedWorlds();
    }
};

// Ages are cut down to whole units: 3599 s is 59 min, 86399 s is 23 hours, and three days plus 7 s
// is 3 days. A file dated in the future counts as just now, and a count of one keeps the plural,
// as in "1 hours ago".
TEST_F(JourneysMenu, SaveAgeInWholeUnitsWithoutSingulars)
{
    const fs::path file = plantSave(journey("world-a", "A"), "manual_20250102T030405678_00000001.sav", 1);
    SaveEntry save{file.string(), "Manual - x", "2025-01-02 03:04:05 UTC", 0.0f, false};
    struct Case {
        int64_t secondsAgo;
        const char* text;
    };
    const Case cases[] = {
        {0, "Just now"},          {59, "Just now"},          {60, "1 min ago"},
        {3599, "59 min ago"},     {3600, "1 hours ago"},     {86399, "23 hours ago"},
        {86400, "1 days ago"},    {3 * 86400 + 7, "3 days ago"}, {-3600, "Just now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        // The file is stamped right before the call because the age is measured against the
        // running clock. The cases at 59, 3599 and 86399 s have one second left before the next
        // unit.
        setModified(file, nowMicros() - c.secondsAgo * 1000000);
        EXPECT_EQ(formatSaveAge(save, true), c.text);
    }

    // The absolute form is the local time of the file.
    setModified(file, int64_t{1700000000} * 1000000 + 250000);
    {
        ScopedTimeZone zone("UTC");
        EXPECT_EQ(formatSaveAge(save, false), "2023-11-14  22:13:20");
    }
    {
        // POSIX zone strings count west as positive, so "XYZ-2" lies two hours east of UTC and
        // 22:13:20 becomes 00:13:20 of the next day.
        ScopedTimeZone zone("XYZ-2");
        EXPECT_EQ(formatSaveAge(save, false), "2023-11-15  00:13:20");
    }

    // A file that is gone shows the stamp in both forms.
    save.path = (root() / "world-a" / "manual_gone.sav").string();
    EXPECT_EQ(formatSaveAge(save, true), "2025-01-02 03:04:05 UTC");
    EXPECT_EQ(formatSaveAge(save, false), "2025-01-02 03:04:05 UTC");
}

TEST_F(JourneysMenu, ContinueWithNoSavesDoesNothing)
{
    journey("world-empty", "Empty");  // a journey without a loadable save
    // The copy lets the whole world be compared afterwards, not just the flags.
    const World before = app->world;
    app->continueJourney();
    EXPECT_EQ(app->screen, App::Screen::MainMenu);
    EXPECT_FALSE(app->worldOpen);
    EXPECT_TRUE(app->journeyId.empty());
    EXPECT_TRUE(app->notice.empty());
    EXPECT_TRUE(app->world == before);
    ASSERT_EQ(app->saveList.size(), 1u);  // the list was read again
}

// The newest stamps per journey are 5 January for world-c, 1 February for world-b and 1 March for
// world-a, so taking the first journey listed would load the wrong world.
TEST_F(JourneysMenu, ContinueLoadsTheLatestStampOfAllJourneys)
{
    // Listed world-c, world-b, world-a; the latest save lies in the last one listed.
    plantSave(journey("world-c", "C"), "manual_20250101T000000000_00000001.sav", 31);
    plantSave("world-c", "auto_20250105T000000000_00000002.sav", 32);
    plantSave(journey("world-b", "B"), "manual_20250201T000000000_00000003.sav", 21);
    plantSave(journey("world-a", "A"), "manual_20250301T120000000_00000004.sav", 11);
    // Has the highest trailing number and is written last, but carries the oldest stamp. Choosing
    // by number or by file time would load seed 12 instead of 11.
    plantSave("world-a", "auto_20240301T000000000_00000005.sav", 12);

    app->continueJourney();
    EXPECT_EQ(app->world.seed, 11u);
    EXPECT_EQ(app->journeyId, "world-a");
    EXPECT_TRUE(app->worldOpen);
    EXPECT_EQ(app->screen, App::Screen::Playing);
    EXPECT_EQ(app->notice, "Journey restored");
    ASSERT_EQ(app->saveList.size(), 3u);

    // With a journey open Continue only goes back to play: nothing is read from disk.
    app->world.seed = 4242;
    app->setScreen(App::Screen::MainMenu);
    app->notice.clear();
    app->continueJourney();
    EXPECT_EQ(app->screen, App::Screen::Playing);
    EXPECT_EQ(app->world.seed, 4242u);
    EXPECT_TRUE(app->notice.empty());
}

// Stamps are compared in whole seconds. The save of world-a is 888 ms later by its file name, yet
// world-b wins because it comes first in the list and an equal stamp does not replace the one
// already found.
TEST_F(JourneysMenu, ContinueTakesTheFirstMetOfEqualStamps)
{
    // Both stamps read "2025-03-01 00:00:00 UTC"; world-b is listed before world-a.
    plantSave(journey("world-a", "A"), "manual_20250301T000000999_00000001.sav", 11);
    plantSave(journey("world-b", "B"), "manual_20250301T000000111_00000002.sav", 21);
    plantSave("world-b", "auto_20250201T000000000_00000003.sav", 22);
    app->continueJourney();
    ASSERT_EQ(app->saveList.size(), 2u);
    ASSERT_EQ(app->saveList[0].id, "world-b");
    EXPECT_EQ(app->journeyId, "world-b");
    EXPECT_EQ(app->world.seed, 21u);
}

TEST_F(JourneysMenu, LoadEntersPlayWithTheUpgradeNoticeOrTheRestoredOne)
{
    const fs::path current = plantSave(journey("world-a", "A"), "manual_20250301T000000000_00000001.sav", 11);
    // This text says "game 0.3.0", and that version reappears in the upgrade notice below.
    plant(root() / journey("world-old", "Old") / "manual_20200101T000000000_00000002.sav", revision3Save);

    // Leftovers of the previous journey go.
    app->buildMode = true;
    app->connectionMode = true;
    app->openStorageId = 7;
    app->selectionGrid = InventoryGridKind::Pack;
    app->selectionId = 3;
    app->linkSource = 12;
    app->autosaveTimer = 40.0f;
    app->weaponSelectionMemo = 2;
    app->fuelHoseTool.sourcePart = 5;
    app->fuelHoseTool.route.push_back(HosePoint{});
    app->loadJourney(SaveEntry{current.string(), "Manual - x", "x", 0.0f, false}, "world-a");
    EXPECT_EQ(app->notice, "Journey restored");
    EXPECT_EQ(app->world.seed, 11u);
    EXPECT_EQ(app->journeyId, "world-a");
    EXPECT_TRUE(app->worldOpen);
    EXPECT_EQ(app->screen, App::Screen::Playing);
    // The resting value differs by field: 0 for the open storage and the link source, -1 for the
    // hose's source part, -2 for the weapon memo.
    EXPECT_FALSE(app->buildMode);
    EXPECT_FALSE(app->connectionMode);
    EXPECT_EQ(app->openStorageId, 0);
    EXPECT_EQ(app->selectionGrid, InventoryGridKind::None);
    EXPECT_EQ(app->linkSource, 0);
    EXPECT_EQ(app->autosaveTimer, 0.0f);
    EXPECT_EQ(app->weaponSelectionMemo, -2);
    EXPECT_EQ(app->fuelHoseTool.sourcePart, -1);
    EXPECT_TRUE(app->fuelHoseTool.route.empty());

    // The self-tests' way in: a save entry alone, no menu state.
    app->saveList.clear();
    app->selectedJourney = -1;
    app->loadJourney(SaveEntry{(root() / "world-old" / "manual_20200101T000000000_00000002.sav").string(), "", "",
                               0.0f, false},
                     "world-old");
    EXPECT_EQ(app->notice, "World upgraded from 0.3.0. A backup will be created before saving.");
    EXPECT_EQ(app->journeyId, "world-old");
    EXPECT_TRUE(app->world.migratedOnLoad);
}

// A load must succeed completely before it touches the App. World, journey id, open flag and
// screen are checked after each failing case, and the notice is the one thing that changes.
TEST_F(JourneysMenu, FailedLoadLeavesTheOpenJourneyAsItWas)
{
    const fs::path current = plantSave(journey("world-a", "A"), "manual_20250301T000000000_00000001.sav", 11);
    app->loadJourney(SaveEntry{current.string(), "", "", 0.0f, false}, "world-a");
    app->setScreen(App::Screen::Pause);
    // Differs from the 11 on disk, so a world put back from its save would not pass for an
    // untouched one.
    app->world.seed = 4242;  // unsaved progress
    const World before = app->world;

    struct Case {
        const char* name;
        fs::path path;
        const char* notice;
    };
    plant(root() / journey("world-bad", "Bad") / "manual_20250401T000000000_00000002.sav", "not a save\n");
    // Lies directly in the save root, with no journey directory around it. The expected notice
    // speaks of the path, not of the contents.
    plant(root() / "manual_20250401T000000000_00000003.sav", "KORVALE_SAVE 23\n");
    const Case cases[] = {
        {"damaged", root() / "world-bad" / "manual_20250401T000000000_00000002.sav",
         "Could not load: Unsupported or damaged save header. Original save was preserved."},
        {"outside a journey", root() / "manual_20250401T000000000_00000003.sav",
         "Could not load: Save path is outside a valid playthrough."},
        {"missing", root() / "world-a" / "manual_gone.sav", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->notice.clear();
        // The id passed in is world-bad while world-a stays open, so the test also catches an id
        // taken over before the load has succeeded.
        app->loadJourney(SaveEntry{c.path.string(), "", "", 0.0f, false}, "world-bad");
        // A null notice means that just the prefix is fixed; the reason after it is left open.
        if (c.notice != nullptr) {
            EXPECT_EQ(app->notice, c.notice);
        } else {
            EXPECT_EQ(app->notice.rfind("Could not load: ", 0), 0u) << app->notice;
        }
        EXPECT_TRUE(app->world == before);
        EXPECT_EQ(app->journeyId, "world-a");
        EXPECT_TRUE(app->worldOpen);
        EXPECT_EQ(app->screen, App::Screen::Pause);
    }
}

// Loading adds what the camp lacks. The test saves the topped-up world, loads it again and expects
// the same counts, because a top-up that failed to recognise its own additions would grow the camp
// on each load.
TEST_F(JourneysMenu, CampTopUpsComeOnceAndAddNothingOnTheNextLoad)
{
    const World camp = bareCampWorld();
    const std::string id = SaveStore{root()}.createWorld("Camp");
    ASSERT_FALSE(id.empty());
    std::string failure;
    ASSERT_TRUE(SaveStore{root()}.save(id, camp, false, failure)) << failure;
    std::vector<PlaythroughEntry> list = SaveStore{root()}.listPlaythroughs();
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].saves.size(), 1u);

    app->loadJourney(list[0].saves[0], id);
    ASSERT_TRUE(app->worldOpen);
    // Crates, lamp, furniture and vehicle stock were all missing from the save.
    EXPECT_GT(app->world.parts.size(), camp.parts.size());
    EXPECT_GT(app->world.storages.size(), camp.storages.size());
    EXPECT_GT(app->world.assemblies.size(), camp.assemblies.size());
    const World topped = app->world;

    ASSERT_TRUE(app->saveJourney(false));
    list = SaveStore{root()}.listPlaythroughs();
    // Saving adds a second file beside the first, so index 0 below is the topped-up world and not
    // the bare one.
    ASSERT_EQ(list[0].saves.size(), 2u);
    app->loadJourney(list[0].saves[0], id);  // the newest: the one just written
    EXPECT_EQ(app->world.parts.size(), topped.parts.size());
    EXPECT_EQ(app->world.storages.size(), topped.storages.size());
    EXPECT_EQ(app->world.assemblies.size(), topped.assemblies.size());
    // The id counter is compared too, since replaced parts could leave the count equal while using
    // up new ids.
    EXPECT_EQ(app->world.nextPartId, topped.nextPartId);
}

TEST_F(JourneysMenu, LoadSelectedSaveNeedsAValidPreviewedSelection)
{
    plantSave(journey("world-a", "A"), "manual_20250301T000000000_00000001.sav", 11);
    plantSave("world-a", "manual_20250302T000000000_00000002.sav", 12);
    app->setScreen(App::Screen::LoadJourney);
    ASSERT_EQ(app->saveList.size(), 1u);

    struct Case {
        int32_t journey;
        int32_t snapshot;
        bool valid;
    };
    // One thing is wrong in each case: a preview not marked valid, a snapshot one past the two
    // saves, a journey past the single one, and -1 for either index. The call must return without
    // opening a world or leaving the screen.
    for (const Case& c : {Case{0, 1, false}, Case{0, 2, true}, Case{1, 0, true}, Case{0, -1, true},
                          Case{-1, 0, true}}) {
        SCOPED_TRACE(::testing::Message() << c.journey << " " << c.snapshot << " " << c.valid);
        app->selectedJourney = c.journey;
        app->selectedSnapshot = c.snapshot;
        app->selectedSnapshotValid = c.valid;
        app->loadSelectedSave();
        EXPECT_FALSE(app->worldOpen);
        EXPECT_EQ(app->screen, App::Screen::LoadJourney);
    }
    app->selectedJourney = 0;
    app->selectedSnapshot = 1;  // newest first: the older save
    app->selectedSnapshotValid = true;
    app->loadSelectedSave();
    EXPECT_TRUE(app->worldOpen);
    EXPECT_EQ(app->world.seed, 11u);
    EXPECT_EQ(app->journeyId, "world-a");
}

TEST_F(JourneysMenu, DeletingASnapshotKeepsItsJourneySelected)
{
    // Listed before world-a, which puts the selected journey at index 1. A selection that fell
    // back to 0 would therefore be noticed.
    plantSave(journey("world-b", "B"), "manual_20250301T000000000_00000001.sav", 21);
    const fs::path older = plantSave(journey("world-a", "A"), "manual_20250301T000000000_00000002.sav", 11);
    const fs::path newer = plantSave("world-a", "auto_20250302T000000000_00000003.sav", 12);
    app->setScreen(App::Screen::LoadJourney);
    app->selectedJourney = indexOf("world-a");
    ASSERT_EQ(app->selectedJourney, 1);
    app->selectedSnapshot = 0;
    app->snapshotChosen = true;
    app->selectedSnapshotValid = true;
    app->snapshotListScroll = 3;
    // Assigned directly, so nothing that setScreen does can disturb the selection prepared above.
    app->screen = App::Screen::DeleteSnapshot;

    app->deleteSelectedSnapshot();
    EXPECT_EQ(app->notice, "Selected snapshot deleted. Other snapshots are unchanged.");
    EXPECT_FALSE(fs::exists(newer));
    EXPECT_TRUE(fs::exists(older));
    EXPECT_EQ(app->screen, App::Screen::LoadJourney);
    EXPECT_EQ(app->selectedJourney, 1);
    ASSERT_EQ(app->saveList[1].saves.size(), 1u);
    EXPECT_EQ(app->saveList[1].saves[0].path, older.string());
    // The journey stays selected but the snapshot does not. Otherwise index 0 would now mean the
    // older save, and a repeated delete would remove it.
    EXPECT_EQ(app->selectedSnapshot, -1);
    EXPECT_FALSE(app->selectedSnapshotValid);
    EXPECT_EQ(app->snapshotListScroll, 0);

    // Nothing selected: back to the load screen and nothing else.
    app->notice.clear();
    // Relies on the snapshot selection still being -1 from the deletion above.
    app->screen = App::Screen::DeleteSnapshot;
    app->deleteSelectedSnapshot();
    EXPECT_EQ(app->screen, App::Screen::LoadJourney);
    EXPECT_TRUE(app->notice.empty());
    EXPECT_TRUE(fs::exists(older));
}

TEST_F(JourneysMenu, ASaveOutsideItsJourneyIsNotDeleted)
{
    plantSave(journey("world-a", "A"), "manual_20250301T000000000_00000001.sav", 11);
    app->setScreen(App::Screen::LoadJourney);
    fs::create_directories(data.path / "elsewhere");
    plant(data.path / "elsewhere" / "manual_20250301T000000000_00000009.sav", "kept\n");
    // The listed entry is redirected to a file outside the save root whose name has the usual
    // form, so its location is the ground for refusal.
    app->saveList[0].saves[0].path = (data.path / "elsewhere" / "manual_20250301T000000000_00000009.sav").string();
    const std::vector<PlaythroughEntry> list = app->saveList;
    app->selectedSnapshot = 0;
    app->selectedSnapshotValid = true;
    app->screen = App::Screen::DeleteSnapshot;

    app->deleteSelectedSnapshot();
    EXPECT_EQ(app->notice, "Could not delete: Snapshot is not inside a valid playthrough.");
    EXPECT_EQ(app->screen, App::Screen::LoadJourney);
    EXPECT_TRUE(fs::exists(data.path / "elsewhere" / "manual_20250301T000000000_00000009.sav"));
    // The list still holds the redirected path, which shows that a refused deletion does not read
    // it again; a new read would bring back the real one.
    EXPECT_TRUE(app->saveList == list);
    // Unlike after a successful deletion, the selection survives, because the snapshot it points
    // to is still listed.
    EXPECT_EQ(app->selectedSnapshot, 0);
    EXPECT_TRUE(app->selectedSnapshotValid);
}

TEST_F(JourneysMenu, DeletingWorldsCountsThemWithoutASingularSlip)
{
    for (const char* id : {"world-a", "world-b", "world-c"}) {
        plantSave(journey(id, id), "manual_20250301T000000000_00000001.sav", 5);
    }
    // Nothing ticked: no confirmation.
    app->setScreen(App::Screen::LoadJourney);
    app->requestDeleteSelectedWorlds();
    EXPECT_EQ(app->screen, App::Screen::LoadJourney);
    EXPECT_TRUE(app->journeysToDelete.empty());

    // The confirmation lists the ticked journeys in list order.
    app->tickedJourneys = {"world-a", "world-c"};
    app->deleteListScroll = 4;
    app->requestDeleteSelectedWorlds();
    EXPECT_EQ(app->screen, App::Screen::DeleteWorlds);
    EXPECT_EQ(app->deleteListScroll, 0);
    ASSERT_EQ(app->journeysToDelete.size(), 2u);
    // The ticks are a sorted set, a before c, while the list runs c, b, a. Getting c first proves
    // that the order comes from the list.
    EXPECT_EQ(app->journeysToDelete[0].id, "world-c");
    EXPECT_EQ(app->journeysToDelete[1].id, "world-a");
    app->deleteSelectedWorlds();
    EXPECT_EQ(app->notice, "2 worlds and all associated saves deleted.");
    EXPECT_FALSE(fs::exists(root() / "world-a"));
    EXPECT_FALSE(fs::exists(root() / "world-c"));
    EXPECT_EQ(app->screen, App::Screen::LoadJourney);
    ASSERT_EQ(app->saveList.size(), 1u);
    EXPECT_TRUE(app->tickedJourneys.empty());

    // With nothing confirmed the selected journey goes.
    app->selectedJourney = 0;
    app->deleteSelectedWorlds();
    EXPECT_EQ(app->notice, "1 world and all associated saves deleted.");
    EXPECT_FALSE(fs::exists(root() / "world-b"));
    EXPECT_TRUE(app->saveList.empty());
}

TEST_F(JourneysMenu, AJourneyHoldingALinkIsKeptAndTickedAgain)
{
    plantSave(journey("world-a", "Alpha"), "manual_20250301T000000000_00000001.sav", 11);
    plantSave(journey("world-b", "Bravo"), "manual_20250301T000000000_00000002.sav", 21);
    plant(data.path / "outside.txt", "not the game's\n");
    // One link is enough to refuse the entire journey. The check has to come before the first
    // removal, which is why the save beside the link must still exist afterwards.
    fs::create_symlink(data.path / "outside.txt", root() / "world-b" / "notes");

    deleteWorlds({"world-a", "world-b"});
    // The notice gives both counts, then the journey's name from name.txt rather than its id, then
    // the reason.
    EXPECT_EQ(app->notice, "1 deleted; 1 could not be deleted. Bravo: World contains linked or invalid files; "
                           "nothing was deleted.");
    EXPECT_FALSE(fs::exists(root() / "world-a"));
    EXPECT_TRUE(fs::exists(root() / "world-b" / "manual_20250301T000000000_00000002.sav"));
    EXPECT_TRUE(fs::exists(data.path / "outside.txt"));
    EXPECT_EQ(app->screen, App::Screen::LoadJourney);
    ASSERT_EQ(app->saveList.size(), 1u);
    // The failed journey stays ticked so the player can try again, while the deleted one drops
    // out.
    EXPECT_EQ(app->tickedJourneys, (std::set<std::string>{"world-b"}));
    EXPECT_TRUE(app->selectedSnapshotError.empty());
}

TEST_F(JourneysMenu, DeletingTheOpenJourneyClosesItAndContinueReadsTheDisk)
{
    const fs::path open = plantSave(journey("world-b", "Open"), "manual_20250401T000000000_00000001.sav", 21);
    plantSave(journey("world-a", "Other"), "manual_20250301T000000000_00000002.sav", 11);
    app->loadJourney(SaveEntry{open.string(), "", "", 0.0f, false}, "world-b");
    ASSERT_TRUE(app->worldOpen);
    // A seed other than the default makes it visible whether the preview world is reset along with
    // the open one.
    app->savePreviewWorld.seed = 99;
    app->buildMode = true;
    app->fuelHoseTool.sourcePart = 4;

    deleteWorlds({"world-b"});
    EXPECT_EQ(app->notice, "1 world and all associated saves deleted.");
    EXPECT_FALSE(app->worldOpen);
    EXPECT_TRUE(app->journeyId.empty());
    // Closing puts a default World in place, so nothing of the deleted journey remains in memory
    // to be saved again.
    EXPECT_TRUE(app->world == World{});
    EXPECT_TRUE(app->savePreviewWorld == World{});
    EXPECT_FALSE(app->buildMode);
    EXPECT_EQ(app->fuelHoseTool.sourcePart, -1);

    // With no world open, Continue has to read the disk instead of going straight back to play,
    // and finds the one journey left.
    app->continueJourney();
    EXPECT_TRUE(app->worldOpen);
    EXPECT_EQ(app->journeyId, "world-a");
    EXPECT_EQ(app->world.seed, 11u);
}

}  // namespace
}  // namespace korvale
