/*
 * Pins the checks on the first-person view and the posed camera, and the count of items of one
 * kind across the world. The table tests fill in reports by hand, change one value per row and
 * compare the complete text, with one letter per sentence naming the expected verdict. The last
 * tests run the same checks on a live app, where the figures come from the app itself. The
 * sentence arrays must keep the order in which the checks write their lines.
 */
#include "selftest/support/character_view_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "app/core/app.h"
#include "selftest/support/fixture_report.h"
#include "tests/selftest/selftest_app.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::playingApp;
using selftesttest::TestReport;

constexpr const char* armedLines[3] = {
    "First person draws equipped weapon and arms\n",
    "Armed first person preserves head, neck and torso protection\n",
    "Weapon grip targets stay within natural arm reach\n",
};

// The lines of a body: "PASS: " or "FAIL: " as failed[i] says, before each sentence.
template <std::size_t N>
std::string linesOf(const char* const (&sentences)[N], const std::string& failed)
{
    // failed is read up to index N - 1, so it needs one letter per sentence. Anything other than F
    // counts as a pass. The sentences bring their own line breaks.
    std::string text;
    for (std::size_t i = 0; i < N; ++i) {
        text += (failed[i] == 'F' ? "FAIL: " : "PASS: ");
        text += sentences[i];
    }
    return text;
}

// The limits are exclusive here: a protection radius of 0.24 fails and so does a grip error of
// 0.035, while the starting values 0.26 and 0.02 pass. A NaN grip error must fail too. The camera
// pose checks accept a radius of exactly 0.24, so the two comparisons cannot simply be merged.
TEST(FirstPersonChecks, ProtectionWeaponAndGrip)
{
    struct Case {
        const char* name;
        std::function<void(FirstPersonReport&, LocalViewReport&)> change;
        const char* failed;  // per check: P or F
    };
    const Case cases[] = {
        {"armed and protected", [](FirstPersonReport&, LocalViewReport&) {}, "PPP"},
        {"no weapon", [](FirstPersonReport& f, LocalViewReport&) { f.firstPersonWeapon = false; }, "FPP"},
        {"no arms", [](FirstPersonReport& f, LocalViewReport&) { f.armsDrawn = false; }, "FPP"},
        {"radius exactly 0.24", [](FirstPersonReport&, LocalViewReport& v) { v.protectionRadius = 0.24f; }, "PFP"},
        {"head drawn", [](FirstPersonReport&, LocalViewReport& v) { v.localHeadDrawn = true; }, "PFP"},
        {"exterior limbs drawn", [](FirstPersonReport&, LocalViewReport& v) { v.exteriorLimbsDrawn = true; }, "PFP"},
        {"grip at the limit", [](FirstPersonReport& f, LocalViewReport&) { f.gripReachError = 0.035f; }, "PPF"},
        {"grip not finite", [](FirstPersonReport& f, LocalViewReport&) { f.gripReachError = std::nanf(""); }, "PPF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirstPersonReport firstPerson;
        firstPerson.firstPersonWeapon = true;
        firstPerson.armsDrawn = true;
        firstPerson.gripReachError = 0.02f;
        LocalViewReport view;
        view.protectionRadius = 0.26f;
        // Applied after both reports hold passing values, so a row's failure can be put down to
        // its one change.
        c.change(firstPerson, view);
        TestReport out;
        writeFirstPersonChecks(out.report, firstPerson, view);
        EXPECT_EQ(out.text.str(), linesOf(armedLines, c.failed));
        EXPECT_EQ(out.report.checks, 3);
        // No row fails more than one check, so whether an F occurs, turned into 0 or 1, is already
        // the number of failures. A row with two failures would need a real count.
        EXPECT_EQ(out.report.failures, static_cast<int32_t>(std::string(c.failed).find('F') != std::string::npos));
    }
}

constexpr const char* poseLines[5] = {
    "Posed camera is finite in every stance and seat orientation\n",
    "First-person lens coincides with the eyes of the rendered posed rig\n",
    "Local head/neck are hidden and near-eye body protection is active\n",
    "On-foot first-person view stays clear while seated views retain exterior legs and arms\n",
    "First-person survivor retains the complete head in shadow passes\n",
};

// A radius of 0.24 still passes and 0.2399 fails. The lens may be 0.0029 from the eyes but not
// 0.003, whichever axis the offset is on. The seated flag reverses the fourth check: exterior
// limbs must be drawn when seated and must be absent on foot.
TEST(CameraPoseChecks, LensProtectionLimbsAndShadow)
{
    struct Case {
        const char* name;
        std::function<void(WorldCamera&, LocalViewReport&)> change;
        bool seated;
        const char* failed;
    };
    // The non-finite row spoils the up vector and not the position, because a NaN position would
    // also enter the distance between lens and eyes and blur which check failed.
    const Case cases[] = {
        {"on foot", [](WorldCamera&, LocalViewReport&) {}, false, "PPPPP"},
        {"seated with limbs", [](WorldCamera&, LocalViewReport& v) { v.exteriorLimbsDrawn = true; }, true, "PPPPP"},
        {"seated without limbs", [](WorldCamera&, LocalViewReport&) {}, true, "PPPFP"},
        {"on foot with limbs", [](WorldCamera&, LocalViewReport& v) { v.exteriorLimbsDrawn = true; }, false, "PPPFP"},
        {"radius exactly 0.24", [](WorldCamera&, LocalViewReport& v) { v.protectionRadius = 0.24f; }, false,
         "PPPPP"},
        {"radius below", [](WorldCamera&, LocalViewReport& v) { v.protectionRadius = 0.2399f; }, false, "PPFPP"},
        {"radius not a number", [](WorldCamera&, LocalViewReport& v) { v.protectionRadius = std::nanf(""); }, false,
         "PPFPP"},
        {"head drawn", [](WorldCamera&, LocalViewReport& v) { v.localHeadDrawn = true; }, false, "PPFPP"},
        {"lens 2.9 mm off", [](WorldCamera& c, LocalViewReport&) { c.position.y += 0.0029; }, false, "PPPPP"},
        {"lens 3 mm off", [](WorldCamera& c, LocalViewReport&) { c.position.x += 0.003; }, false, "PFPPP"},
        {"camera not finite", [](WorldCamera& c, LocalViewReport&) { c.up.z = std::nan(""); }, false, "FPPPP"},
        {"no head in the shadows", [](WorldCamera&, LocalViewReport& v) { v.shadowBodyDrawn = false; }, false,
         "PPPPF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldCamera camera;
        camera.position = Vec3{120.0, 14.5, -300.0};
        camera.target = Vec3{120.0, 14.5, -301.0};
        LocalViewReport view;
        // Copied before the row's change, so moving the camera opens a gap to the eyes of exactly
        // that size.
        view.eyePosition = camera.position;
        view.protectionRadius = 0.26f;
        view.shadowBodyDrawn = true;
        c.change(camera, view);
        TestReport out;
        writeCameraPoseChecks(out.report, camera, view, c.seated);
        EXPECT_EQ(out.text.str(), linesOf(poseLines, c.failed));
        EXPECT_EQ(out.report.checks, 5);
    }
}

// The first total is 2 in the hotbar, 3 in the pack and 4 in a storage, which makes 9. Wearing one
// piece raises it to 10. The hotbar, pack, storages and clothing are emptied first, so nothing a
// new World may hold can add to the totals.
TEST(CountItemKind, HandsPackEveryStorageAndWornPieces)
{
    World world;
    world.hotbar = Hotbar{};
    world.pack = InventoryGrid{};
    world.storages.clear();
    world.character.clothing = {};
    ItemRecord stack;
    stack.kind = kindValue(ItemKind::DesertScarf);
    stack.count = 2;
    world.hotbar[5] = stack;
    world.hotbar[6] = ItemRecord{};
    InventoryEntry entry;
    entry.id = 1;
    entry.item = stack;
    entry.item.count = 3;
    world.pack.entries.push_back(entry);
    Storage far;
    far.id = 1;
    // Placed thousands of units out to show that distance does not keep a storage from being
    // counted.
    far.minCorner = Vec3{5000.0, 0.0, 5000.0};
    far.maxCorner = Vec3{5001.0, 1.0, 5001.0};
    entry.item.count = 4;
    far.contents.entries.push_back(entry);
    // Only the kind changes, so this second entry has the same count of 4 and must be told apart
    // by kind alone.
    entry.item.kind = kindValue(ItemKind::Bearing);
    far.contents.entries.push_back(entry);
    world.storages.push_back(far);
    EXPECT_EQ(countItemKind(world, kindValue(ItemKind::DesertScarf)), 9);
    // A worn piece counts one, whatever a stack of it would hold.
    world.character.clothing[2] = kindValue(ItemKind::DesertScarf);
    EXPECT_EQ(countItemKind(world, kindValue(ItemKind::DesertScarf)), 10);
    EXPECT_EQ(countItemKind(world, kindValue(ItemKind::Bearing)), 4);
    // Blank slots are not items, so asking for the empty kind gives 0 even with unused places in
    // the hotbar.
    EXPECT_EQ(countItemKind(world, kindValue(ItemKind::Empty)), 0);
}

TEST(CheckCameraPoses, OnFootTheLensSitsAtTheRenderedEyes)
{
    App& app = playingApp();
    TestReport out;
    std::ostream& stream = checkCameraPoses(app, out.report);
    // The function hands back the stream of the report it was given, not a copy or another stream.
    EXPECT_EQ(&stream, &out.text);
    EXPECT_EQ(out.text.str(), linesOf(poseLines, "PPPPP"));
}

TEST(CheckCameraPoses, SeatedInTheJeepTheLimbsStay)
{
    App& app = playingApp();
    World& world = app.world;
    world.jeepPresent = true;
    world.jeepComponentMask = maxJeepComponentMask;
    const Vec3 feet = world.playerPosition;
    // The ground height is sampled at the jeep's own x, three units from the player, because the
    // terrain there may differ from that under the player.
    world.jeepPosition = Vec3{feet.x + 3.0, world.groundHeight(feet.x + 3.0, feet.z), feet.z};
    world.inDriverSeat = true;
    world.seatAssemblyId = 0;
    world.seatPartId = 0;
    world.seatSlot = 0;
    // The checks compare the camera with the rendered rig, so a frame is drawn once the player has
    // been seated and before they run.
    app.draw();
    TestReport out;
    checkCameraPoses(app, out.report);
    EXPECT_EQ(out.text.str(), linesOf(poseLines, "PPPPP"));
}

TEST(CheckFirstPerson, EmptyHandsFailTheWeaponCheck)
{
    App& app = playingApp();
    TestReport out;
    checkFirstPerson(app, out.report);
    EXPECT_EQ(out.report.checks, 3);
    // rfind with position 0 matches only at the very start, so this tests the first line alone.
    // The other two verdicts are left open, which is why at least one failure is asked for and not
    // exactly one.
    EXPECT_EQ(out.text.str().rfind("FAIL: First person draws equipped weapon and arms\n", 0), 0u) << out.text.str();
    EXPECT_GE(out.report.failures, 1);
}

}  // namespace
}  // namespace korvale
