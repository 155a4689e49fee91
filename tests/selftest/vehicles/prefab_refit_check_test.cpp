/*
 * Tests the prefab refit check and the helpers it is built on. The early tests cover finding a
 * component, searching held slots, choosing flat ground and reading a protected save. A generated
 * World with a roadster whose front-left wheel is in hand then serves both as the reference for
 * the committed save and as input to full runs. Those runs are steered by hooks or bad saves to
 * stop at chosen points, and the report shows how far they got.
 */
#include "selftest/vehicles/prefab_refit_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "save/save_text_writer.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/part_removal.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/selftest/selftest_app.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_dir.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

// The committed user save the runner's second run names, beside the runner.
const std::filesystem::path committedUserWorld =
    std::filesystem::path(korvale::test::sourceDir()) / "scripts/checks/prefab-refit-user-world.txt";

// Fields other than kind and count keep their defaults, so two items made alike compare as the
// same stock.
ItemRecord itemOf(int32_t kind, int32_t count)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    return item;
}

// A fresh World with the factory roadster on the refit site and the player beside its
// front left; with recovered, its front-left wheel was taken off into held slot 6.
World userWorld(bool recovered)
{
    World world = campFreeNoonWorld();
    // The site is picked from this World's own ground heights, so the car and player stand on the
    // terrain the check will meet.
    const RefitSite site = refitSite([&world](double x, double z) { return world.groundHeight(x, z); });
    const int32_t car = world.spawnRoadster(
        0.43f, 100.0f, Vec3{site.x, static_cast<double>(world.groundHeight(site.x, site.z)) + 0.1, site.z});
    // The standing point is given in the car's coordinates and turned into World ones. Its height
    // is then replaced by the ground height there, since the car is spawned 0.1 above the ground.
    const Vec3 stand = world.assemblyPointToWorld(false, car, Vec3{-2.2, 0.0, -1.4});
    world.playerPosition = Vec3{stand.x, static_cast<double>(world.groundHeight(stand.x, stand.z)), stand.z};
    // Scenario 1 is the front-left wheel, the one the user copy is expected to lack.
    const int32_t wheelId = refitScenarioComponent(world, refitScenarios()[1]);
    // This is a copy, not a pointer into the part list, because the wheel is still needed after
    // the part is erased below.
    const Part wheel = *world.findPart(wheelId);
    if (recovered) {
        // The wheel goes to the player first and is erased from the car only afterwards, the order
        // of a real recovery.
        EXPECT_EQ(givePartToActingPlayer(world, wheel), PartReturn::Given);
        eraseRecoveredPart(world, wheelId);
        const int32_t slot = recoveredItemSlot(world.hotbar, itemFromPart(wheel));
        EXPECT_GE(slot, 4);
        // Whichever held slot received the wheel, the swap moves it to slot 6 and puts that slot's
        // former item in its place.
        std::swap(world.hotbar[static_cast<std::size_t>(slot)], world.hotbar[6]);
    } else {
        // Here the car keeps its wheel and the player holds an extra one, so the run finds a wheel
        // in hand but no vacant slot.
        world.hotbar[6] = itemFromPart(wheel);
    }
    return world;
}

std::string userWorldText(bool recovered)
{
    std::string message;
    const std::string text = serializeWorld(userWorld(recovered), message);
    // The writer reports trouble through message, so it has to stay empty for the text to be
    // usable.
    EXPECT_EQ(message, "");
    return text;
}

TEST(RefitScenarioComponent, TakesTheFirstPartOfTheKindOnTheNamedSideAndEnd)
{
    World world;
    // Returns the new part's id, which the table below compares with what the search finds.
    auto add = [&world](int32_t kind, double x, double z) {
        AppendedPart part;
        part.kind = kind;
        part.position = Vec3{x, 0.3, z};
        return appendPart(world, part);
    };
    const int32_t radiator = add(69, 0.0, -1.0);
    // At z 0 this wheel sits on the line between front and rear. It is added before the one at z
    // -1, so it must win as the first match.
    const int32_t frontRightAtAxle = add(94, 0.6, 0.0);
    const int32_t frontRight = add(94, 0.6, -1.0);
    const int32_t rearLeft = add(94, -0.6, 1.0);
    // A second match on the same side and end. The search has to stop at the earlier wheel, and
    // likewise at the earlier part of kind 69.
    add(94, -0.6, 1.2);
    const int32_t rearRight = add(94, 0.6, 1.0);
    add(69, 0.0, 1.0);

    // An expected value of 0 means that no part fits the scenario.
    struct Case { const char* name; int32_t index; int32_t expected; };
    const Case cases[] = {
        {"front right: z 0 counts as front, the first in part order", 0, frontRightAtAxle},
        {"front left: none carries it", 1, 0},
        {"turned front right", 2, frontRightAtAxle},
        {"rear right", 4, rearRight},
        {"rear left: the first of two", 5, rearLeft},
        {"radiator: the first of its kind wherever it sits", 6, radiator},
        {"battery: none", 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refitScenarioComponent(world, refitScenarios()[static_cast<std::size_t>(c.index)]), c.expected);
    }
    // Confirms that the two front-right wheels have different ids, without which the first row
    // would prove nothing.
    EXPECT_NE(frontRight, frontRightAtAxle);
}

TEST(RefitHeldSlots, SearchOrdersAndAcceptedSlots)
{
    const ItemRecord wheel = itemOf(kindValue(ItemKind::SpokedRoadWheel), 1);
    ItemRecord worn = wheel;
    // Only the condition differs from the plain wheel. That is enough to make it other stock for
    // the recovery searches, while the user-copy search still accepts it by kind and count.
    worn.condition = 40.0f;
    struct Case {
        const char* name;
        Hotbar hotbar;
        int32_t userCopy;   // 6, 5, 4: exactly one wheel
        int32_t recovered;  // 0..6: first equal
        int32_t second;     // 4, 5, 6: last equal
    };
    // Slots that are not listed stay empty.
    auto hotbarWith = [](std::initializer_list<std::pair<int, ItemRecord>> items) {
        Hotbar hotbar{};
        for (const auto& [slot, item] : items) {
            hotbar[static_cast<std::size_t>(slot)] = item;
        }
        return hotbar;
    };
    const Case cases[] = {
        {"empty hands", Hotbar{}, -1, -1, -1},
        {"wheel in 4 and 6: six first, four first, six last", hotbarWith({{4, wheel}, {6, wheel}}), 6, 4, 6},
        {"wheel in 5", hotbarWith({{5, wheel}}), 5, 5, 5},
        {"two wheels in one slot: not the user's one wheel, yet the same stock",
         hotbarWith({{6, itemOf(kindValue(ItemKind::SpokedRoadWheel), 2)}}), -1, 6, 6},
        {"a tool slot is found first but never held over", hotbarWith({{2, wheel}, {5, wheel}}), 5, 2, 5},
        {"a different wheel record is not the same stock", hotbarWith({{4, worn}}), 4, -1, -1},
    };
    // The three searches differ in direction and range. With wheels in 4 and 6, the user-copy
    // search starts at 6, the recovery search starts at 0 and finds 4, and the second recovery
    // takes the last match, 6. A result of -1 means nothing was found.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(userCopyWheelSlot(c.hotbar), c.userCopy);
        EXPECT_EQ(recoveredItemSlot(c.hotbar, wheel), c.recovered);
        EXPECT_EQ(secondRecoverySlot(c.hotbar, wheel), c.second);
    }
    // The range runs one past each end of the hotbar, so the not-found value -1 and the slot
    // number 7 are refused along with tool slots 0 to 3.
    for (int32_t slot = -1; slot <= 7; ++slot) {
        EXPECT_EQ(acceptedRecoverySlot(slot), slot >= 4 && slot <= 6) << slot;
    }
}

TEST(RefitSite, StrictlySmallerSpreadWinsInScanOrder)
{
    // Flat everywhere: the first candidate (3872, 3872) wins over the start.
    const RefitSite flat = refitSite([](double, double) { return 5.0; });
    EXPECT_EQ(flat.x, 3872.0);
    EXPECT_EQ(flat.z, 3872.0);
    EXPECT_EQ(flat.spread, 0.0);

    // A slope along z everywhere but one flat candidate later in the scan.
    const RefitSite dip = refitSite([](double x, double z) {
        // The patch reaches less than 1 m in x and 2 m in z from its centre. A spread of exactly 0
        // therefore also shows that the heights compared for this candidate lie inside those
        // bounds, since the slope outside is near 393.6 against 1.0 within.
        const bool flatHere = std::fabs(x - 4064.0) < 1.0 && std::fabs(z - 3936.0) < 2.0;
        return flatHere ? 1.0 : 0.1 * z;
    });
    EXPECT_EQ(dip.x, 4064.0);
    EXPECT_EQ(dip.z, 3936.0);
    EXPECT_EQ(dip.spread, 0.0);
}

TEST(ReadProtectedWorldText, ReadsOnlyARegularFileNeverThroughALink)
{
    test::TempDir dir;
    const std::filesystem::path save = dir.path / "save.txt";
    // The text holds a zero byte, so its length of 12 is given explicitly. Without it the string
    // would end after KORVALE and the test could not show that the read goes past the zero.
    test::plant(save, std::string("KORVALE\0text", 12));
    // The link points to a file that reads well on its own, so a refusal can only come from its
    // being a link.
    std::filesystem::create_symlink(save, dir.path / "link.txt");
    std::filesystem::create_directory(dir.path / "folder");

    std::string text = "left over";
    ASSERT_TRUE(readProtectedWorldText(save, text));
    EXPECT_EQ(text, std::string("KORVALE\0text", 12));
    for (const char* refused : {"link.txt", "folder", "missing.txt"}) {
        SCOPED_TRACE(refused);
        // The string is filled again before each attempt to show that a refused read clears it
        // instead of leaving old text behind.
        text = "left over";
        EXPECT_FALSE(readProtectedWorldText(dir.path / refused, text));
        EXPECT_EQ(text, "");
    }
}

// The committed save must stay what production code writes for the user scenario. Set
// KORVALE_WRITE_REFIT_USER_WORLD to a path to have the current text written there.
TEST(PrefabRefitUserWorld, CommittedSaveIsTheGeneratedOne)
{
    const std::string generated = userWorldText(true);
    // The file is written before the comparison, so a run that fails because the save is out of
    // date still produces the new text.
    if (const char* out = std::getenv("KORVALE_WRITE_REFIT_USER_WORLD")) {
        std::ofstream(out, std::ios::binary) << generated;
    }
    ASSERT_FALSE(generated.empty());
    // The match is byte for byte, so a change to spawning, wheel recovery, site choice or the save
    // format can make the committed file stale.
    EXPECT_TRUE(test::readFile(committedUserWorld) == generated)
        << "regenerate " << committedUserWorld << " through KORVALE_WRITE_REFIT_USER_WORLD";
}

// Runs the fixture on a save planted in a temporary folder; the run's text.
struct UserCopyRun {
    // The folder belongs to the run's record and not to runOnSave, so a test can still look for
    // captures there after that function returns.
    test::TempDir folder;
    std::string text;
    bool passed = false;
    // The bytes of the save before and after the check, kept so that a test can show the file was
    // not touched.
    std::string before;
    std::string after;
};

void runOnSave(App& app, UserCopyRun& run, const std::string& saveText, const PrefabRefitCheckHooks& hooks)
{
    const std::filesystem::path save = run.folder.path / "user" / "journey.txt";
    std::filesystem::create_directories(save.parent_path());
    test::plant(save, saveText);
    // Write permission is dropped only after the save is planted. The check must then work from a
    // file its owner may read but not write, and its report goes to a separate folder.
    std::filesystem::permissions(save, std::filesystem::perms::owner_read);
    run.before = test::readFile(save);
    std::ostringstream report;
    run.passed = runPrefabRefitCheck(app, report, run.folder.path / "report", save, hooks);
    run.text = report.str();
    run.after = test::readFile(save);
}

// The jeep World given its engine back: the first factory check fails, so the run
// ends right after the user copy.
PrefabRefitCheckHooks stopAtJeep()
{
    PrefabRefitCheckHooks hooks;
    // Bit 4 is the engine, the component that the jeep's factory preview is meant to offer. With
    // it already fitted there is nothing to preview.
    hooks.jeepWorld = [](World& world) { world.jeepComponentMask |= 1u << 4; };
    return hooks;
}

TEST(PrefabRefitCheck, RefitsTheUserCopyInMemoryAndLeavesTheFileAndAppAsTheyWere)
{
    App& app = playingApp(640, 400);
    const World world = app.world;
    // Four placement settings are changed before the run so that the comparisons at the end show
    // they were put back.
    app.selectedHotbarSlot = 2;
    app.surfaceSnap = false;
    app.gridSnap = true;
    app.heightOffset = 1.5f;
    UserCopyRun run;
    runOnSave(app, run, userWorldText(true), stopAtJeep());
    const std::string& text = run.text;
    EXPECT_FALSE(run.passed);
    EXPECT_EQ(countOf(text, "PASS: "), 19) << text;
    EXPECT_EQ(countOf(text, "User-copy guide raw_owner="), 1) << text;
    EXPECT_NE(text.find("PASS: Actual user-copy refit leaves the other wheels, parts, IDs, inventory, routes and "
                        "state unchanged\n"),
              std::string::npos);
    EXPECT_NE(text.find("FAIL: Native Jeep engine factory preview is available inside its ordinary seven-metre "
                        "installation reach\nFAIL: Refit diagnostic stopped: "),
              std::string::npos)
        << text;
    // The 19 passes and the failed preview make 20 checks. The line that reports the stop adds a
    // second failure without being a check.
    EXPECT_NE(text.find("Prefab UI refit checks=20; failures=2; captures=5\n"), std::string::npos) << text;
    // No factory scenario was reached, as the run ended at the jeep.
    EXPECT_EQ(countOf(text, "Refit scenario="), 0);
    EXPECT_EQ(run.after, run.before);
    for (const char* capture : {"user-copy-front-left-preview.png", "user-copy-front-left-normal-hud.png",
                                "user-copy-front-left-preview-side.png", "user-copy-front-left-installed.png",
                                "user-copy-front-left-installed-side.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(run.folder.path / "report" / capture)) << capture;
    }
    EXPECT_TRUE(app.world == world);
    EXPECT_EQ(app.selectedHotbarSlot, 2);
    EXPECT_FALSE(app.surfaceSnap);
    EXPECT_TRUE(app.gridSnap);
    EXPECT_EQ(app.heightOffset, 1.5f);
    EXPECT_EQ(app.selectionGrid, InventoryGridKind::None);
    // The App is held by reference and outlives this test, so the four settings are set once more
    // here and the values chosen above do not carry over.
    app.selectedHotbarSlot = 4;
    app.surfaceSnap = true;
    app.gridSnap = false;
    app.heightOffset = 0.0f;
}

TEST(PrefabRefitCheck, UserCopyFailuresStopBeforeTheFactoryScenarios)
{
    // saveText: the planted save when not empty, else the user copy as recovered says.
    struct Case { const char* name; bool plant; bool recovered; const char* failure; std::string saveText; };
    // The rows fail at different depths: the first save loads but its wheel is still mounted, the
    // second does not exist, and the third is refused by the decoder because of its header and
    // adds the decoder's message to the report.
    const Case cases[] = {
        {"front-left wheel still mounted", true, false,
         "FAIL: Actual user copy has the expected vacant front-left slot on its existing kingpin\n", ""},
        {"missing save", false, false, "FAIL: Protected user-world copy loads through the production decoder\n", ""},
        {"a save that does not decode", true, false,
         "FAIL: Protected user-world copy loads through the production decoder\n"
         "Fixture world decode error: Unsupported or damaged save header. Original save was preserved.\n",
         "KORVALE_SAVE 999\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App& app = playingApp(640, 400);
        const World world = app.world;
        UserCopyRun run;
        if (c.plant) {
            // No hook is needed to end these runs, because the user copy comes first and its
            // failure stops the rest.
            runOnSave(app, run, c.saveText.empty() ? userWorldText(c.recovered) : c.saveText, {});
        } else {
            std::ostringstream report;
            run.passed = runPrefabRefitCheck(app, report, run.folder.path / "report",
                                             run.folder.path / "no-such-save.txt");
            run.text = report.str();
        }
        EXPECT_FALSE(run.passed);
        EXPECT_NE(run.text.find(std::string(c.failure) + "FAIL: Refit diagnostic stopped: "), std::string::npos)
            << run.text;
        // Two lines are expected, the failed check itself and the stop that follows it.
        EXPECT_EQ(countOf(run.text, "FAIL: "), 2) << run.text;
        EXPECT_EQ(countOf(run.text, "Refit scenario="), 0);
        // The jeep's engine check comes after the user copy, so it must not appear either.
        EXPECT_EQ(countOf(run.text, "Native engine inside"), 0);
        EXPECT_TRUE(app.world == world);
    }
}

TEST(PrefabRefitCheck, WithoutAFixtureWorldStartsAtTheJeepAndStopsAtAMissingComponent)
{
    App& app = playingApp(640, 400);
    PrefabRefitCheckHooks hooks;
    hooks.scenarioWorld = [](World& world, int32_t) {
        // Spoked wheels are removed from whichever scenario World the hook is given, so the
        // component lookup has nothing to find.
        std::erase_if(world.parts, [](const Part& part) { return part.kind == kindValue(PartKind::SpokedRoadWheel); });
        // The list was edited directly, so the change has to be noted by hand.
        notePartListChanged(world);
    };
    test::TempDir folder;
    std::ostringstream report;
    // An empty save path leaves out the user copy, and the run begins with the jeep.
    EXPECT_FALSE(runPrefabRefitCheck(app, report, folder.path, {}, hooks));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "User-copy guide raw_owner="), 0);
    EXPECT_EQ(countOf(text, "Native engine inside component=4 snapped=1 valid=1"), 1) << text;
    EXPECT_NE(text.find("PASS: Native Jeep factory guide remains visible but cannot approve installation beyond seven "
                        "metres\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("FAIL: Requested factory service component exists\nFAIL: Refit diagnostic stopped: "),
              std::string::npos)
        << text;
    // Three checks pass before the missing component fails the fourth, and the stop line is the
    // second failure. The run ends before any picture is taken.
    EXPECT_NE(text.find("Prefab UI refit checks=4; failures=2; captures=0\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
