/*
 * Checks the tool that links mechanical parts: a first click picks a source, a second one a
 * destination, and the pair becomes a link in the App's World. Between the clicks linkSource holds
 * the source's part id, and 0 means that none is chosen. Offline, the App changes its own World at
 * once, so links, notice and bearing mode are compared straight after the call. Online, the World
 * changes only when the server's answer comes in, so that test runs both sides until it does.
 */
#include "app/interaction/mechanical_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/app.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/mechanical_link.h"
#include "sim/vehicles/mechanical_links.h"
#include "tests/app/interaction/interaction_fixture.h"
#include "tests/app/interaction/loopback_fixture.h"
#include "tests/support/placed_part_worlds.h"

namespace korvale {
namespace {

using interactiontest::InteractionWindow;
using interactiontest::LoopbackTools;


// One build in front of the player: a driver seat, a steering assembly, an engine, a
// drive shaft and a free bearing (mode 0), each a metre apart.
class LinkTool : public InteractionWindow {
protected:
    void SetUp() override
    {
        InteractionWindow::SetUp();
        app->world = emptyHandedWorld();
        const Vec3 eye = app->viewRay().origin;
        const int32_t build = addBuildAt(app->world, eye + Vec3{0.0, -1.0, -3.0});
        seat = addPartAt(app->world, kindValue(PartKind::DriverSeat), build, Vec3{-2.0, 0.0, 0.0});
        steering = addPartAt(app->world, kindValue(PartKind::SteeringAssembly), build, Vec3{-1.0, 0.0, 0.0});
        engine = addPartAt(app->world, kindValue(PartKind::GasolineEngine1600), build, Vec3{0.0, 0.0, -1.0});
        shaft = addPartAt(app->world, kindValue(PartKind::DriveShaft), build, Vec3{1.0, 0.0, 0.0});
        bearing = addPartAt(app->world, kindValue(PartKind::Bearing), build, Vec3{2.0, 0.0, 0.0});
        app->world.findPart(bearing)->bearingMode = 0;
        app->connectionMode = true;
    }

public:
    // Public because the first test's table takes pointers such as &LinkTool::seat: each test is a
    // derived class, and C++ does not let a derived class form a pointer to a protected member
    // through the base's name.
    int32_t seat = 0, steering = 0, engine = 0, shaft = 0, bearing = 0;
};

TEST_F(LinkTool, TwoClicksLinkWithTheKindTheirPartsCallFor)
{
    struct Case {
        const char* name;
        int32_t linkMode;
        int32_t LinkTool::*source;
        int32_t LinkTool::*destination;
        int32_t kind;
        int32_t bearingMode;  // of the bearing afterwards
    };
    // The link mode alone does not settle the kind: in driver mode the steering assembly gives a
    // steering link, the seat a driver link. The engine to shaft row touches no bearing, so its
    // bearing keeps the mode 0 set before the clicks.
    const Case cases[] = {
        {"steering assembly to bearing", mechanicalDriverLink, &LinkTool::steering, &LinkTool::bearing,
         mechanicalSteeringLink, bearingModeSteering},
        {"driver seat to bearing", mechanicalDriverLink, &LinkTool::seat, &LinkTool::bearing, mechanicalDriverLink,
         bearingModeSteering},
        {"engine to shaft", mechanicalDriveLink, &LinkTool::engine, &LinkTool::shaft, mechanicalDriveLink,
         bearingModeFree},
        {"shaft to bearing", mechanicalDriveLink, &LinkTool::shaft, &LinkTool::bearing, mechanicalDriveLink,
         bearingModePowered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one world. Without this the second case would find two links and fail
        // the size check.
        app->world.mechanicalLinks.clear();
        app->world.findPart(bearing)->bearingMode = 0;
        app->linkMode = c.linkMode;
        app->connectMechanicalLink(this->*c.source);
        EXPECT_EQ(app->notice, "Source selected. Aim at its destination and click.");
        EXPECT_EQ(app->linkSource, this->*c.source);
        app->connectMechanicalLink(this->*c.destination);
        EXPECT_EQ(app->notice, "Connection saved. E on the bearing adjusts its mode and direction.");
        EXPECT_EQ(app->linkSource, 0);
        ASSERT_EQ(app->world.mechanicalLinks.size(), 1u);
        EXPECT_EQ(app->world.mechanicalLinks[0], (MechanicalLink{this->*c.source, this->*c.destination, c.kind}));
        EXPECT_EQ(app->world.findPart(bearing)->bearingMode, c.bearingMode);
    }
}

TEST_F(LinkTool, ARefusedOrEmptyClickKeepsTheSource)
{
    // The engine is taken as a source here; the refusal comes only with the second click. The
    // cases below follow on from each other without picking it again, so a refusal that dropped
    // the source would turn the next click into a first one.
    app->connectMechanicalLink(engine);
    const World before = app->world;
    struct Case {
        const char* name;
        int32_t destination;
        const char* notice;
    };
    const Case cases[] = {
        {"nothing aimed", 0, "Aim at a constructed mechanical part."},
        {"a part that is gone", 999, "Aim at a constructed mechanical part."},
        {"steering links refuse an engine", shaft,
         "Connect a driver seat directly to a bearing on the same build. Legacy handlebars are also supported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->connectMechanicalLink(c.destination);
        EXPECT_EQ(app->notice, c.notice);
        EXPECT_EQ(app->linkSource, engine);
        EXPECT_TRUE(app->world == before);
    }
}

TEST_F(LinkTool, TheFrameClicksTheAimedPartAndXClearsItsConnections)
{
    // The bearing is an end of the first link only, so X on it must leave the link from seat to
    // steering assembly in place.
    app->world.mechanicalLinks.push_back(MechanicalLink{steering, bearing, 1});
    app->world.mechanicalLinks.push_back(MechanicalLink{seat, steering, 0});
    aimAt(app->world.partWorldPosition(*app->world.findPart(bearing)));
    toolButtonFrame(true);
    button(MOUSE_BUTTON_LEFT, false);
    endFrame();
    EXPECT_EQ(app->linkSource, bearing);

    toolKeyFrame(KEY_X);
    EXPECT_EQ(app->notice, "Connections to this part removed.");
    EXPECT_EQ(app->linkSource, 0);
    EXPECT_EQ(app->world.mechanicalLinks, (std::vector<MechanicalLink>{MechanicalLink{seat, steering, 0}}));
}

TEST_F(LoopbackTools, OnlineLinksAreTheServersToMakeOrRefuse)
{
    std::vector<int32_t> ids;
    addServerBuild({{kindValue(PartKind::SteeringAssembly), Vec3{0.0, 0.5, 0.0}}, {kindValue(PartKind::Bearing),
        Vec3{0.6, 0.5, 0.0}}}, ids);
    const int32_t steer = ids[0];
    const int32_t turn = ids[1];

    // Without the tool in hand the App still sends the request: it clears linkSource at once and
    // adds no link, and the refusal arrives later as a notice.
    app->connectMechanicalLink(steer);
    app->connectMechanicalLink(turn);
    EXPECT_EQ(app->linkSource, 0);
    EXPECT_EQ(app->notice, "Source selected. Aim at its destination and click.");  // no notice of its own
    EXPECT_TRUE(app->world.mechanicalLinks.empty());
    EXPECT_TRUE(pumpUntil([this] { return app->notice == "Carry the required tool first."; })) << app->notice;

    carryAssemblyTool();
    app->connectMechanicalLink(steer);
    app->connectMechanicalLink(turn);
    EXPECT_TRUE(pumpUntil([&] {
        return app->world.mechanicalLinks == std::vector<MechanicalLink>{MechanicalLink{steer, turn, 1}};
    }));
    // Read without another wait: the bearing's new mode must be there as soon as the link is.
    EXPECT_EQ(app->world.findPart(turn)->bearingMode, 1);

    app->connectionMode = true;
    aimAt(app->world.partWorldPosition(*app->world.findPart(turn)));
    toolKeyFrame(KEY_X);
    EXPECT_EQ(app->notice, "Connections to this part removed.");
    EXPECT_EQ(app->world.mechanicalLinks.size(), 1u);  // until the server's world arrives
    EXPECT_TRUE(pumpUntil([this] { return app->world.mechanicalLinks.empty(); }));
}

}  // namespace
}  // namespace korvale
