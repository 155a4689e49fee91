/*
 * Checks joining a fuel tank to an engine or a remote filler by picking two ports, with hose
 * supports between them. A first connectFuelHose call stores the source port; the second either
 * makes the hose and clears the selection or leaves source and route standing. HoseTool drives
 * this on an offline World, by direct calls or by simulated mouse and key frames. OnlineHoseTool
 * puts a scripted server behind the same App and compares the commands that arrive, while the
 * LoopbackTools case runs against a server that answers. The search for the hose sample nearest to
 * a ray is tested on its own.
 */
#include "app/interaction/fuel_hose_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/protocol/client_command.h"
#include "net/protocol/wire_messages.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fuel_line.h"
#include "tests/app/interaction/interaction_fixture.h"
#include "tests/app/interaction/loopback_fixture.h"
#include "tests/net/client/fake_game_server.h"
#include "tests/support/build_paths.h"
#include "tests/support/engine_worlds.h"
#include "tests/support/placed_part_worlds.h"

namespace korvale {
namespace {

using interactiontest::InteractionWindow;
using interactiontest::LoopbackTools;
using namespace servicerig;


// Stands in for an aimed port, so that connectFuelHose can be called without turning the view. A
// tank outlet is passed with typeOne set, under type 0 as well as type 1; the online test expects
// type 0 with the flag to go out as type 1.
AimedFuelPort port(int32_t partId, int32_t type, bool typeOne = false)
{
    AimedFuelPort hit;
    hit.partId = partId;
    hit.portType = type;
    hit.typeOne = typeOne;
    return hit;
}

// The check on valid does not stop the test: a missing port is reported here, and the caller then
// aims at whatever position came back.
Vec3 portAt(const World& world, int32_t partId, FluidPortType type)
{
    const FluidPort p = world.fluidPortPosition(typedPortId(type, partId));
    EXPECT_TRUE(p.valid);
    return p.position;
}

// The service rig's truck, with a remote filler added and the jeep gone, moved to stand
// a few metres in front of the player's eye so that every port is within reach.
class HoseTool : public InteractionWindow {
protected:
    void SetUp() override
    {
        InteractionWindow::SetUp();
        World world = serviceRigWorld();
        world.jeepPresent = false;
        filler = addPartAt(world, kindValue(PartKind::RemoteFuelFiller), truck, Vec3{0.8, 1.0, 0.8});
        app->world = world;
        app->connectionMode = true;
        app->fuelHoseTool.active = true;
        // Read after the rig's world is in the App, so the truck is placed relative to the eye
        // that the tests will really look from.
        const Vec3 eye = app->viewRay().origin;
        app->world.findAssembly(truck)->position = eye + Vec3{-1.0, -2.0, -2.0};
    }
    int32_t filler = 0;
};

// The finished line is stored from tank to engine whichever end was picked first. With the engine
// first the clicks give {nearEngine, nearTank}, and the stored route must be the reverse,
// {nearTank, nearEngine}.
TEST_F(HoseTool, EitherClickOrderConnectsTheFuelLineWithItsSupportsFromTheTank)
{
    const HosePoint nearTank{truckBattery, Vec3{0.0, 0.15, 0.0}};
    const HosePoint nearEngine{truckRadiator, Vec3{0.0, 0.2, 0.0}};
    struct Case {
        const char* name;
        AimedFuelPort first;
        AimedFuelPort second;
        const char* selected;
        std::vector<HosePoint> clicked;  // supports in the order the player added them
    };
    const Case cases[] = {
        {"tank outlet first", port(truckTank, 0, true), port(truckEngine, 0),
         "TANK OUTLET selected. Choose its matching destination or add hose supports.", {nearTank, nearEngine}},
        {"engine inlet first", port(truckEngine, 0), port(truckTank, 1, true),
         "ENGINE INLET selected. Choose its matching destination or add hose supports.", {nearEngine, nearTank}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A line left by the previous case would hold the same two ports, and the World refuses a
        // second line there.
        app->world.fuelLines.clear();
        app->connectFuelHose(c.first);
        EXPECT_EQ(app->notice, c.selected);
        // The route is written directly because adding supports by clicking needs the loaded
        // renderer, which this test does without.
        app->fuelHoseTool.route = c.clicked;
        app->connectFuelHose(c.second);
        EXPECT_EQ(app->notice, "Fuel hose connected.");
        // Fatal on purpose: the checks below index the first line.
        ASSERT_EQ(app->world.fuelLines.size(), 1u);
        EXPECT_EQ(app->world.fuelLines[0].tankPart, truckTank);
        EXPECT_EQ(app->world.fuelLines[0].enginePart, truckEngine);
        EXPECT_EQ(app->world.fuelLines[0].route, (std::vector<HosePoint>{nearTank, nearEngine}));
        EXPECT_EQ(app->fuelHoseTool.sourcePart, -1);
        EXPECT_TRUE(app->fuelHoseTool.route.empty());
    }
}

// A refused second pick must not cost the player the work done so far, so source, type and route
// are checked after each one. The notice differs by case: picking the source again is silent,
// while a mismatched pair explains itself.
TEST_F(HoseTool, RefusalsKeepTheSourceAndItsRoute)
{
    // A partId of -1 is a click that met no port. With no source chosen yet it yields the hint and
    // selects nothing.
    app->connectFuelHose(port(-1, 0));
    EXPECT_EQ(app->notice, "Aim at a tank outlet, tank fill opening, engine inlet or filler connector.");
    EXPECT_EQ(app->fuelHoseTool.sourcePart, -1);

    struct Case {
        const char* name;
        AimedFuelPort destination;
        const char* notice;  // "" = nothing shown
    };
    const Case cases[] = {
        {"the source itself", port(truckTank, 2), ""},
        {"fill opening to engine inlet", port(truckEngine, 0),
         "Connect filler to tank fill opening, or tank outlet to engine inlet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replacing the whole tool state also resets active, which therefore has to be switched on
        // again.
        app->fuelHoseTool = App::FuelHoseTool{};
        app->fuelHoseTool.active = true;
        app->connectFuelHose(port(truckTank, 2));
        EXPECT_EQ(app->notice, "TANK FILL OPENING selected. Choose its matching destination or add hose supports.");
        // One support is enough to show whether a refusal empties the route.
        app->fuelHoseTool.route = {HosePoint{truckBattery, Vec3{}}};
        // Without this the selection notice from the first pick would still stand, and the silent
        // case could not be told from one that wrote something.
        app->notice.clear();
        app->connectFuelHose(c.destination);
        EXPECT_EQ(app->notice, c.notice);
        EXPECT_EQ(app->fuelHoseTool.sourcePart, truckTank);
        EXPECT_EQ(app->fuelHoseTool.sourceType, 2);
        EXPECT_EQ(app->fuelHoseTool.route.size(), 1u);
        EXPECT_TRUE(app->world.fillHoses.empty());
    }

    // The World's own refusal: the bus engine belongs to another vehicle.
    app->fuelHoseTool = App::FuelHoseTool{};
    app->connectFuelHose(port(truckTank, 1, true));
    const World before = app->world;
    app->connectFuelHose(port(busEngine, 0));
    // Only the presence of some notice other than the success text is checked, so the World can
    // reword its refusal without breaking this test.
    EXPECT_NE(app->notice, "");
    EXPECT_NE(app->notice, "Fuel hose connected.");
    EXPECT_EQ(app->fuelHoseTool.sourcePart, truckTank);
    EXPECT_TRUE(app->world == before);
}

// The press selects the filler and arms the drag; the release over a different, matching port acts
// as the second pick. The hose then records filler and tank in their own fields.
TEST_F(HoseTool, PressOnTheFillerAndReleaseOverTheFillOpeningConnectsInOneDrag)
{
    aimAt(portAt(app->world, filler, FluidPortType::RemoteFiller));
    toolButtonFrame(true);
    EXPECT_EQ(app->fuelHoseTool.sourcePart, filler);
    EXPECT_TRUE(app->fuelHoseTool.armed);

    aimAt(portAt(app->world, truckTank, FluidPortType::TankFillOpening));
    toolButtonFrame(false);
    EXPECT_EQ(app->notice, "Filler hose connected.");
    ASSERT_EQ(app->world.fillHoses.size(), 1u);
    EXPECT_EQ(app->world.fillHoses[0].fillerPart, filler);
    EXPECT_EQ(app->world.fillHoses[0].tankPart, truckTank);
    EXPECT_EQ(app->fuelHoseTool.sourcePart, -1);
    EXPECT_FALSE(app->fuelHoseTool.armed);
}

// The counterpart of the drag: a release over the port that was pressed disarms the drag but keeps
// the selection, so that click-then-click works as well as press-drag-release.
TEST_F(HoseTool, PressAndReleaseOnTheSourceKeepsItForASecondClick)
{
    aimAt(portAt(app->world, truckTank, FluidPortType::TankOutlet));
    toolButtonFrame(true);
    toolButtonFrame(false);
    EXPECT_EQ(app->fuelHoseTool.sourcePart, truckTank);
    EXPECT_EQ(app->fuelHoseTool.sourceType, 1);
    EXPECT_TRUE(app->fuelHoseTool.sourceIsTankOutlet);
    EXPECT_FALSE(app->fuelHoseTool.armed);
    EXPECT_TRUE(app->world.fuelLines.empty());
}

// The part is removed straight from the list, with no call that could tell the tool.
// updateFuelHoseTool must therefore find out by itself that the source id no longer exists, and
// drop the route with it.
TEST_F(HoseTool, AVanishedSourceEndsTheSelectionSilently)
{
    app->connectFuelHose(port(truckTank, 1, true));
    app->fuelHoseTool.route = {HosePoint{truckBattery, Vec3{}}};
    std::erase_if(app->world.parts, [](const Part& p) { return p.id == truckTank; });
    // Clears the text of the first pick so that the final check proves the update wrote nothing.
    app->notice.clear();
    app->updateFuelHoseTool();
    EXPECT_EQ(app->fuelHoseTool.sourcePart, -1);
    EXPECT_TRUE(app->fuelHoseTool.route.empty());
    EXPECT_EQ(app->notice, "");
}

TEST_F(HoseTool, RCyclesSteeringDriveAndHoseAndAlwaysDropsTheSelection)
{
    app->fuelHoseTool.active = false;
    struct Step {
        int32_t linkMode;
        bool hose;
    };
    // Hose mode has no linkMode of its own: it is linkMode 2 with the hose tool active. The second
    // press therefore changes active alone, and the third leaves both, going to linkMode 0.
    const Step steps[] = {{2, false}, {2, true}, {0, false}};
    for (const Step& s : steps) {
        // Seeded afresh before each press, since the previous press has just cleared it; otherwise
        // the later steps would prove nothing about dropping the selection.
        app->linkSource = 7;
        app->fuelHoseTool.sourcePart = truckTank;
        app->fuelHoseTool.route = {HosePoint{truckBattery, Vec3{}}};
        toolKeyFrame(KEY_R);
        // The key goes up and the frame ends before the next round, so that the next R counts as a
        // new press.
        key(KEY_R, false);
        endFrame();
        EXPECT_EQ(app->linkMode, s.linkMode);
        EXPECT_EQ(app->fuelHoseTool.active, s.hose);
        EXPECT_EQ(app->linkSource, 0);
        EXPECT_EQ(app->fuelHoseTool.sourcePart, -1);
        EXPECT_TRUE(app->fuelHoseTool.route.empty());
    }
}

TEST_F(HoseTool, XOnAHoseBetweenItsPortsDisconnectsIt)
{
    // With no supports the path is the straight stretch between the two ports, so its midpoint is
    // path[0] plus half the difference.
    app->world.fuelLines.push_back(FuelLine{truckTank, truckEngine, {}});
    const std::vector<Vec3> path = app->world.fuelLinePath(app->world.fuelLines[0]);
    ASSERT_EQ(path.size(), 2u);
    const Vec3 middle = path[0] + (path[1] - path[0]) * 0.5;

    aimAt(middle + Vec3{0.0, 0.3, 0.0});  // above the hose: nothing happens
    toolKeyFrame(KEY_X);
    key(KEY_X, false);
    endFrame();
    EXPECT_EQ(app->world.fuelLines.size(), 1u);
    EXPECT_EQ(app->notice, "");

    // The midpoint is on the hose but away from both ports, so this cut depends on finding the
    // hose itself and not on aiming at an end.
    aimAt(middle);
    toolKeyFrame(KEY_X);
    EXPECT_TRUE(app->world.fuelLines.empty());
    EXPECT_EQ(app->notice, "Fuel hose disconnected.");
}

// Both calls share one search, which carries the best hit from hose to hose. The second hose has
// the same path and so the same distances, and an equal distance must not replace the earlier hit:
// id 5 with kind 0 stays.
TEST(NearestHoseSample, TakesTheNearestSampleWithinReachAndKeepsTheEarlierOnATie)
{
    // A hose 0.3 m long along x, 2 m in front of the ray origin; samples every 6 cm,
    // one of them at x = 0.
    const std::vector<Vec3> hose{Vec3{-0.12, 0.0, -2.0}, Vec3{0.18, 0.0, -2.0}};
    struct Case {
        const char* name;
        Vec3 direction;
        float bestDistance;  // what the ray may reach before a surface
        int32_t expectedId;
    };
    // Divided by the 2 m to the hose to give a slope: 0.044 / 2 = 0.022 up per metre ahead puts
    // the ray 4.4 cm above the hose there, and 0.05 / 2 = 0.025 puts it 5 cm above. The two cases
    // hold the reach between those figures.
    const double off = 0.044 / 2.0;  // 4.4 cm off the hose at 2 m
    const double miss = 0.05 / 2.0;
    const Case cases[] = {
        {"straight at it", {0.0, 0.0, -1.0}, 8.0f, 5},
        {"4.4 cm above a sample", {0.0, off, -1.0}, 8.0f, 5},
        {"5 cm above", {0.0, miss, -1.0}, 8.0f, -1},
        {"a surface in front", {0.0, 0.0, -1.0}, 1.9f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HoseSampleSearch search;
        // Scaled to unit length so that bestDistance compares with metres along the ray. The 1.9 m
        // case then ends 10 cm short of the hose at 2 m and must find nothing.
        search.rayDirection = c.direction * (1.0 / length(c.direction));
        search.bestDistance = c.bestDistance;
        nearestHoseSample(hose, 5, 0, search);
        nearestHoseSample(hose, 9, 1, search);  // the same path as a fill hose loses the tie
        EXPECT_EQ(search.bestId, c.expectedId);
        if (c.expectedId >= 0) {
            EXPECT_EQ(search.bestKind, 0);
            // The stored point is the sample on the hose at x = 0, also when the ray passes 4.4 cm
            // above it.
            EXPECT_NEAR(search.bestPoint.z, -2.0, 1e-9);
            EXPECT_NEAR(search.bestPoint.x, 0.0, 1e-9);
        }
    }
}

// An App joined to a scripted server that records the commands it receives.
class OnlineHoseTool : public HoseTool {
protected:
    void SetUp() override
    {
        HoseTool::SetUp();
        // The client joins first and online is switched on afterwards, so the App starts acting as
        // online with a connected client.
        peer = test::joinClient(app->client, server, "Wanderer", 4);
        app->online = true;
    }
    // The commands the server received since the last call, once it holds count more.
    std::vector<ClientCommand> sent(std::size_t count)
    {
        // The result of the wait is not checked here. If too few commands arrive, the returned
        // list is shorter and the caller's comparison fails; extra ones that have arrived are
        // returned too and fail it likewise.
        test::pumpUntil(app->client, server, [&] { return server.payloads(peer, 'C').size() >= seen + count; });
        std::vector<ClientCommand> commands;
        const std::vector<std::string> payloads = server.payloads(peer, 'C');
        for (std::size_t i = seen; i < payloads.size(); ++i) {
            ClientCommand c;
            EXPECT_TRUE(net::readCommand(payloads[i], c)) << payloads[i];
            commands.push_back(c);
        }
        // Moves past everything read, so a call also serves to discard commands that a test does
        // not care about.
        seen = payloads.size();
        return commands;
    }
    // Builds an expected command for comparison as a whole. Note that value1 goes into a4; a field
    // not set here keeps its default, so an unexpected value sent in one of those also fails the
    // comparison.
    static ClientCommand command(int32_t type, int32_t target, int32_t target2 = 0, int32_t value1 = 0,
                                 bool flag = false, const Vec3& point = Vec3{})
    {
        ClientCommand c;
        c.type = type;
        c.a0 = target;
        c.a1 = target2;
        c.a4 = value1;
        c.flag = flag;
        c.pointA = point;
        return c;
    }

    test::FakeServer server;
    std::size_t peer = 0;
    std::size_t seen = 0;
};

TEST_F(OnlineHoseTool, EachStepGoesOutAsItsCommandAndTheWorldWaitsForTheServer)
{
    // The World must stay equal to this copy through all the steps, because online the App sends
    // requests and leaves the result to the server.
    const World before = app->world;
    app->connectFuelHose(port(truckTank, 1, true));
    app->fuelHoseTool.route = {HosePoint{truckBattery, Vec3{}}};
    toolKeyFrame(KEY_BACKSPACE);
    key(KEY_BACKSPACE, false);
    endFrame();
    EXPECT_TRUE(app->fuelHoseTool.route.empty());
    app->connectFuelHose(port(truckEngine, 0));
    // The four in order: the first pick sends 62 with the port, Backspace sends 66, and the second
    // pick sends 60 with tank and engine followed by 62 with -1, which goes with clearing the
    // selection. Writing the route by hand sent nothing.
    EXPECT_EQ(sent(4), (std::vector<ClientCommand>{command(62, truckTank, 0, 1, true), command(66, 0),
                                                  command(60, truckTank, truckEngine), command(62, -1)}));
    EXPECT_EQ(app->fuelHoseTool.sourcePart, -1);

    // Picked from the tank to the filler, yet command 70 names the filler first and the tank
    // second. As with fuel lines, the order of the clicks does not reach the server.
    app->connectFuelHose(port(truckTank, 2));
    app->connectFuelHose(port(filler, 3));
    app->disconnectFuelHose(port(truckTank, 0, true));
    EXPECT_EQ(sent(4), (std::vector<ClientCommand>{command(62, truckTank, 0, 2), command(70, filler, truckTank),
                                                  command(62, -1), command(61, truckTank, 0, 1, true)}));

    // Put into the client's World by hand, since the earlier request must not have added it.
    app->world.fillHoses.push_back(FillHose{filler, truckTank, {}});
    const std::vector<Vec3> path = app->world.fillHosePath(app->world.fillHoses[0]);
    ASSERT_EQ(path.size(), 2u);
    aimAt(path[0] + (path[1] - path[0]) * 0.5);
    toolKeyFrame(KEY_X);
    key(KEY_X, false);
    endFrame();
    const std::vector<ClientCommand> cut = sent(1);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].type, 69);
    EXPECT_EQ(cut[0].a0, filler);
    EXPECT_TRUE(cut[0].flag);
    // A sample of the hose (6 cm apart) near the aim.
    EXPECT_LT(length(cut[0].pointA - (path[0] + (path[1] - path[0]) * 0.5)), 0.07);
    // A zero cross product means the sent point lies on the straight line of the hose, not merely
    // close to it.
    EXPECT_NEAR(length(cross(cut[0].pointA - path[0], path[1] - path[0])), 0.0, 1e-9);
    EXPECT_EQ(app->world.fillHoses.size(), 1u);  // removed only when the server says so
    // Takes out the hose that the test itself added, before the World is compared with the first
    // copy.
    app->world.fillHoses.clear();
    World expected = before;
    // Aiming at the hose turned the player, so the two angles are carried over; everything else
    // must match.
    expected.playerYaw = app->world.playerYaw;
    expected.playerPitch = app->world.playerPitch;
    EXPECT_TRUE(app->world == expected);
}

TEST_F(OnlineHoseTool, ASelectionExpiresAfterFortyFiveSecondsOnlineOnly)
{
    app->connectFuelHose(port(truckTank, 1, true));
    // Consumes the command of the first pick, so that the later check sees just the one sent on
    // expiry.
    sent(1);
    // The start time is moved back instead of waiting: 44 s must keep the selection and 46 s must
    // end it.
    app->fuelHoseTool.selectTime = GetTime() - 44.0;
    app->updateFuelHoseTool();
    EXPECT_EQ(app->fuelHoseTool.sourcePart, truckTank);

    app->fuelHoseTool.selectTime = GetTime() - 46.0;
    app->updateFuelHoseTool();
    EXPECT_EQ(app->fuelHoseTool.sourcePart, -1);
    EXPECT_EQ(app->notice, "Fuel selection expired. Select a connection point again.");
    EXPECT_EQ(sent(1), (std::vector<ClientCommand>{command(62, -1)}));

    // The same App taken offline: even 1000 s leave the source selected.
    app->online = false;
    app->connectFuelHose(port(truckTank, 1, true));
    app->fuelHoseTool.selectTime = GetTime() - 1000.0;
    app->updateFuelHoseTool();
    EXPECT_EQ(app->fuelHoseTool.sourcePart, truckTank);
}

TEST_F(LoopbackTools, TheServerConnectsTheLineOrSendsBackItsRefusal)
{
    carryAssemblyTool();
    std::vector<int32_t> ids;
    addServerBuild({{61, Vec3{0.0, 0.5, 0.0}}, {13, Vec3{0.0, 0.5, -1.5}}}, ids);
    const int32_t tank = ids[0];
    const int32_t engine = ids[1];

    app->connectFuelHose(port(tank, 1, true));
    app->connectFuelHose(port(engine, 0));
    // Checked before any pumping: the second pick alone must not add the line to the client's
    // World.
    EXPECT_TRUE(app->world.fuelLines.empty());
    ASSERT_TRUE(pumpUntil([&] { return app->world.fuelLines.size() == 1; })) << app->notice;
    EXPECT_EQ(app->world.fuelLines[0].tankPart, tank);
    EXPECT_EQ(app->world.fuelLines[0].enginePart, engine);

    // A second line on the same ports is the World's refusal, spoken by the server.
    World copy = app->world;
    std::string expected;
    ASSERT_FALSE(copy.connectFuelLine(tank, engine, expected, {}));
    // Picked in the opposite order this time; the refusal must be the same.
    app->connectFuelHose(port(engine, 0));
    app->connectFuelHose(port(tank, 1, true));
    EXPECT_TRUE(pumpUntil([&] { return app->notice == expected; })) << app->notice;
    EXPECT_EQ(app->world.fuelLines.size(), 1u);
}

// Supports are found by the drawn scene, so this one loads the renderer.
TEST_F(HoseTool, SupportsGoOnTheSourcesVehicleOnlyAndNoMoreThanThirtyTwo)
{
    app->renderer.load(korvale::test::assetsDir());
    ASSERT_TRUE(app->renderer.loaded());
    // The bus stands beside the truck, its engine within reach too.
    app->world.findAssembly(bus)->position = app->world.findAssembly(truck)->position + Vec3{-2.5, 0.0, 1.0};
    // Press and release on one spot, aimed at the part's position in the World at the moment of
    // the call, so it also works for a bus that has been moved.
    const auto clickOn = [this](int32_t partId) {
        aimAt(app->world.partWorldPosition(*app->world.findPart(partId)));
        toolButtonFrame(true);
        toolButtonFrame(false);
    };
    app->connectFuelHose(port(truckTank, 1, true));

    clickOn(truckBattery);
    EXPECT_EQ(app->notice, "Hose support added. Backspace undoes the last support.");
    ASSERT_EQ(app->fuelHoseTool.route.size(), 1u);
    EXPECT_EQ(app->fuelHoseTool.route[0].partId, truckBattery);

    clickOn(busEngine);
    EXPECT_EQ(app->notice, "Choose a surface on this vehicle.");
    EXPECT_EQ(app->fuelHoseTool.route.size(), 1u);

    // Filled with copies of the first support up to the limit, so that the next click would be the
    // 33rd.
    app->fuelHoseTool.route.resize(32, app->fuelHoseTool.route[0]);
    clickOn(truckRadiator);
    EXPECT_EQ(app->notice, "Choose a vehicle surface (maximum 32 supports).");
    EXPECT_EQ(app->fuelHoseTool.route.size(), 32u);

    // 1.4 rad is about 80 degrees upwards, where the ray meets neither a vehicle nor a port. Such
    // a miss must not drop the source.
    app->world.playerPitch = 1.4f;  // the open sky
    toolButtonFrame(true);
    EXPECT_EQ(app->notice, "Aim at a vehicle surface or the destination port.");
    EXPECT_EQ(app->fuelHoseTool.sourcePart, truckTank);
}

TEST_F(OnlineHoseTool, ASupportGoesOutWithItsPartAndWorldPoint)
{
    app->renderer.load(korvale::test::assetsDir());
    ASSERT_TRUE(app->renderer.loaded());
    app->connectFuelHose(port(truckTank, 1, true));
    sent(1);
    const Vec3 battery = app->world.partWorldPosition(*app->world.findPart(truckBattery));
    aimAt(battery);
    toolButtonFrame(true);
    EXPECT_EQ(app->notice, "Hose support added. Backspace undoes the last support.");
    const std::vector<ClientCommand> support = sent(1);
    ASSERT_EQ(support.size(), 1u);
    EXPECT_EQ(support[0].type, 65);
    EXPECT_EQ(support[0].a0, truckBattery);
    // The point is where the ray met the surface, not the part's centre, hence a tolerance of 0.3
    // m instead of equality.
    EXPECT_LT(length(support[0].pointA - battery), 0.3);  // on the battery's near face
    EXPECT_EQ(app->fuelHoseTool.route.size(), 1u);
}

}  // namespace
}  // namespace korvale
