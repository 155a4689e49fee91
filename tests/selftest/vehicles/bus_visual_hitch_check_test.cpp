/*
 * Tests the bus visuals, the hitch command and the cabin check, from pure functions to complete
 * runs. The first three tests use hand-made values for the prefab verdict, the weathered finish
 * and the comparison of a couple command with the player's selection. The last two take a playing
 * App: one expects a clean cabin run, the other spoils three stagings through hooks and looks for
 * the matching FAIL lines. Both compare the World with a copy taken beforehand, and check App
 * settings and window size separately where they matter.
 */
#include "selftest/vehicles/bus_visual_hitch_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "net/protocol/client_command.h"
#include "net/protocol/command_type.h"
#include "render/renderer/geometry_probes.h"
#include "selftest/vehicles/bus_ui_check.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

// Nine models whose triangle counts fall with distance. The finite and normals flags keep their
// defaults, which must be true for the sound case to pass.
PrefabModelStats soundPrefabs()
{
    PrefabModelStats stats;
    stats.models = 9;
    stats.triangles = 60000;
    stats.mediumTriangles = 21000;
    stats.farTriangles = 8000;
    return stats;
}

TEST(PrefabMeshes, LineAndVerdict)
{
    struct Case {
        const char* name;
        void (*change)(PrefabModelStats&);
        bool passes;
    };
    // The model count must be exactly nine, so eight and ten both fail. The triangle total must
    // stay below 85,000: 84,999 passes and 85,000 does not. Each distance level must be strictly
    // cheaper than the one before it, so equal counts fail.
    const Case cases[] = {
        {"sound", [](PrefabModelStats&) {}, true},
        {"84,999 triangles", [](PrefabModelStats& s) { s.triangles = 84999; }, true},
        {"85,000 triangles", [](PrefabModelStats& s) { s.triangles = 85000; }, false},
        {"medium as full", [](PrefabModelStats& s) { s.mediumTriangles = s.triangles; }, false},
        {"far as medium", [](PrefabModelStats& s) { s.farTriangles = s.mediumTriangles; }, false},
        {"far as full", [](PrefabModelStats& s) { s.farTriangles = s.mediumTriangles = s.triangles; }, false},
        {"eight models", [](PrefabModelStats& s) { s.models = 8; }, false},
        {"ten models", [](PrefabModelStats& s) { s.models = 10; }, false},
        {"not finite", [](PrefabModelStats& s) { s.finite = false; }, false},
        {"normals off", [](PrefabModelStats& s) { s.unitNormals = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a new sound copy, so a change made by one row cannot carry over
        // into the next.
        PrefabModelStats stats = soundPrefabs();
        c.change(stats);
        EXPECT_EQ(prefabMeshesPass(stats), c.passes);
    }
    PrefabModelStats stats = soundPrefabs();
    EXPECT_EQ(prefabMeshSentence(stats),
              "Prefab meshes: models=9 triangles=60000 medium=21000 far=8000 finite=1 normals=1");
    stats.finite = false;
    stats.unitNormals = false;
    EXPECT_EQ(prefabMeshSentence(stats),
              "Prefab meshes: models=9 triangles=60000 medium=21000 far=8000 finite=0 normals=0");
}

TEST(WeatheredBus, SeedFollowsThePartIdAloneAndTheWearIsFixed)
{
    struct Case { int32_t id; uint32_t seed; };
    // The seeds are pinned as literals, so a change to the derivation, which would give existing
    // buses another look, shows up here. The ids include a negative one and both ends of the
    // 32-bit range. The lowest is written as -2147483647 - 1 because 2147483648 does not fit a
    // 32-bit int before the minus is applied.
    const Case cases[] = {
        {1, 3551378841u},  {2, 3707793218u},           {77, 81222485u},
        {-1, 3136576177u}, {-2147483647 - 1, 1314089776u}, {2147483647, 3478180170u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(weatheredBusSeed(c.id), c.seed);
        const Finish finish = weatheredBusFinish(c.id);
        EXPECT_EQ(finish.weatherSeed, c.seed);
        EXPECT_FLOAT_EQ(finish.wearA, 0.8f);
        EXPECT_FLOAT_EQ(finish.wearB, 0.88f);
        // The crop covers the whole texture, from the origin to full size, whatever the part id.
        EXPECT_EQ(finish.cropOrigin, (Vec2{0.0, 0.0}));
        EXPECT_EQ(finish.cropSize, (Vec2{1.0, 1.0}));
    }
}

TEST(CoupleCommand, CarriesThePoseTheGrabAndBothEndpoints)
{
    Assembly trailer;
    trailer.position = Vec3{0.4, 0.2, 7.1};
    trailer.yaw = 0.25f;
    trailer.pitch = -0.02f;
    trailer.roll = 0.01f;
    // The command built by hand below must repeat this selection: 41 goes into a0 and a5, 3 into
    // a1 and 17 into a6, along with the trailer's position and its three angles.
    const CoupleSelection selection = coupleSelectionOf(trailer, 41, 3, 41, 17);
    ClientCommand sound;
    sound.type = commandNumber(CommandType::HitchTrailer);
    sound.a0 = 41;
    sound.a1 = 3;
    sound.a5 = 41;
    sound.a6 = 17;
    sound.pointA = trailer.position;
    sound.placement.yaw = 0.25f;
    sound.placement.pitch = -0.02f;
    sound.placement.roll = 0.01f;
    EXPECT_TRUE(coupleCommandCarries(sound, selection));

    struct Case {
        const char* name;
        void (*change)(ClientCommand&);
    };
    // Each row alters one field, and every one must be enough to reject the command. The fields a0
    // and a5 both hold 41, so they get a row each to show that each is compared. The pose
    // comparison is fine enough to notice 0.01 in position and 0.001 in yaw.
    const Case broken[] = {
        {"a plain placement", [](ClientCommand& c) { c.type = commandNumber(CommandType::PlaceHeldAssembly); }},
        {"the jeep's ball", [](ClientCommand& c) { c.a6 = 0; }},
        {"the rear ball", [](ClientCommand& c) { c.a6 = 18; }},
        {"another lease", [](ClientCommand& c) { c.a0 = 42; }},
        {"the jeep tows", [](ClientCommand& c) { c.a1 = 0; }},
        {"another coupler", [](ClientCommand& c) { c.a5 = 40; }},
        {"moved", [](ClientCommand& c) { c.pointA.z += 0.01; }},
        {"turned", [](ClientCommand& c) { c.placement.yaw += 0.001f; }},
        {"tipped", [](ClientCommand& c) { c.placement.pitch = 0.0f; }},
        {"rolled", [](ClientCommand& c) { c.placement.roll = 0.0f; }},
    };
    for (const Case& c : broken) {
        SCOPED_TRACE(c.name);
        ClientCommand command = sound;
        c.change(command);
        EXPECT_FALSE(coupleCommandCarries(command, selection));
    }
}

// The cabin part on its own, through the real aim, E, preview and recovery: every check
// passes and the App is handed back as it came.
TEST(BusCabin, RunsThroughThePlayersEntryPointsAndPutsTheAppBack)
{
    App& app = playingApp(640, 400);
    // Values chosen before the run, so that the comparisons at the end show them being put back.
    app.selectedHotbarSlot = 2;
    app.placementYaw = 0.3f;
    const World before = app.world;
    std::ostringstream report;
    EXPECT_TRUE(checkBusUi(app, report));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS "), 29) << text;
    // The summary's lowercase failures=0 does not match this search, so zero means that not one
    // FAIL line was written.
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    EXPECT_NE(text.find("PASS Looking at the closed bus door offers its actual entry command\n"), std::string::npos);
    EXPECT_NE(text.find("\nBus UI checks=29 failures=0\n"), std::string::npos) << text;
    // The picture goes into a directory beside the save root, not inside it.
    EXPECT_TRUE(std::filesystem::is_regular_file(app.saveRoot.parent_path() / "vehicles076" /
                                                 "10-free-interior-seats.png"));
    EXPECT_TRUE(app.world == before);
    EXPECT_EQ(app.selectedHotbarSlot, 2);
    EXPECT_FLOAT_EQ(app.placementYaw, 0.3f);
    EXPECT_FALSE(app.buildMode);
    EXPECT_EQ(app.screen, App::Screen::Playing);
}

// The jeep parked with its ball 0.3 m from the coupler leaves no doubt to refuse, a
// recorded couple command naming the rear ball is caught, and a bus without its left
// body panel stops the cabin part at its first check; the visual part still takes all
// twelve views and the App comes back.
TEST(BusVisualHitch, BrokenStagingsWriteTheirFailLines)
{
    App& app = playingApp(640, 400);
    const World before = app.world;
    BusVisualHitchHooks hooks;
    hooks.hitchStaged = [](App& a) {
        World& w = a.world;
        for (const Part& part : w.parts) {
            // The coupler the staging parked the jeep's ball beside.
            if (part.kind == kindValue(PartKind::TrailerCoupler) &&
                length(w.hitchPointPosition(part) - w.jeepHitchBallPosition()) < 0.06) {
                const Vec3 wanted = w.hitchPointPosition(part) + Vec3{0.3, 0.0, 0.0};
                // Moving the jeep by what the ball still lacks puts the ball on the wanted point,
                // whatever its offset from the jeep's origin. With the ball 0.05 past the coupler
                // in x, the wanted point is at 0.3 and the jeep moves by 0.25.
                w.jeepPosition = w.jeepPosition + (wanted - w.jeepHitchBallPosition());
                break;
            }
        }
    };
    hooks.coupleRecorded = [](ClientCommand& command) { command.a6 += 1; };
    hooks.cabinStaged = [](App& a) {
        // Picks the panel by place: negative x is the left side, and z must be within 0.01 of
        // 0.05.
        std::erase_if(a.world.parts, [](const Part& part) {
            return part.kind == kindValue(PartKind::BusWindowPanel) && part.position.x < 0.0 &&
                   std::fabs(part.position.z - 0.05) <= 0.01;
        });
    };
    std::ostringstream report;
    EXPECT_FALSE(runBusVisualHitchCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL Hitch UI rejects ambiguous nearby towing balls until the player chooses a target\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("FAIL Production multiplayer command preserves held pose and lease ID while transmitting "
                        "both selected hitch endpoints\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("FAIL Bus UI fixture has separately addressable frame, entry, driver seat and body panel\n"
                        "FAIL Bus UI validation stopped: Bus UI fixture has separately addressable frame, entry, "
                        "driver seat and body panel\nBus UI checks=1 failures=2\n"),
              std::string::npos)
        << text;
    // One failure comes from the moved jeep, one from the altered command and two from the cabin
    // part, which writes both the failed check and its stop line. A fifth would mean that a hook
    // disturbed something else.
    EXPECT_EQ(countOf(text, "FAIL"), 4) << text;
    EXPECT_NE(text.find("PASS 11-bus-ball-and-trailer-socket.png\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PASS Rendered ball and socket mating centers coincide after hitching\n"), std::string::npos);
    EXPECT_NE(text.find("PASS Trailer chain target survives the full application placement transaction\n"),
              std::string::npos);
    // The capture count must close the report, which shows that the pictures were finished even
    // though the cabin part stopped early.
    EXPECT_TRUE(text.ends_with("Vehicle captures=12\n")) << text;
    EXPECT_TRUE(app.world == before);
    // Held assembly, online flag and command recorder are App state outside the World. The hitch
    // part must leave none of them set, or later play would carry a held trailer or go on
    // recording commands.
    EXPECT_EQ(app.heldAssembly, 0);
    EXPECT_FALSE(app.online);
    EXPECT_FALSE(app.commandRecorder);
    EXPECT_EQ(GetScreenWidth(), 640);
    EXPECT_EQ(GetScreenHeight(), 400);
}

}  // namespace
}  // namespace korvale
