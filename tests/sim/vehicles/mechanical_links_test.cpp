/*
 * Covers the life of the links that carry driving, steering and drive between parts: making them,
 * the bearing mode they set, removing them with a part, pruning those that went stale, and
 * following them from an engine. Most tests start from the drivetrain rig, whose four links run
 * from seat to steering control to front bearing, and from engine to shaft to rear bearing.
 * Refusals are compared with a copy of the World, since a refused call must change nothing but the
 * message. The pruning tests also cover the seated player, whose seat can be lost in the same way
 * as a link's end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "sim/collision/posture.h"
#include "sim/vehicles/mechanical_link.h"
#include "sim/vehicles/mechanical_links.h"
#include "sim/vehicles/seats.h"
#include "tests/support/engine_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using namespace drivetrainrig;

constexpr const char* driverSentence =
    "Connect a driver seat directly to a bearing on the same build. Legacy handlebars are also supported.";
constexpr const char* steeringSentence = "Connect a steering control to a bearing on the same build.";
// The sentence is chosen by the link type asked for, and a type that is neither driver nor
// steering gets this one, as types 3 and -1 show below.
constexpr const char* driveSentence = "Connect an engine or shaft to a shaft, axle, bearing, or wheel on the same build.";

// Assembly 0 means that the part belongs to no build; onJeep then tells a jeep-mounted part from
// one lying loose in the world.
Part loosePart(int32_t id, int32_t kind, int32_t assemblyId, bool onJeep)
{
    Part part;
    part.id = id;
    part.kind = kind;
    part.assemblyId = assemblyId;
    part.onJeep = onJeep;
    return part;
}

// The rig plus a second build (part 30, a bearing), two jeep-mounted parts (31 engine,
// 32 wheel) and two loose world parts (33 engine, 34 wheel).
World linkWorld()
{
    World world = drivetrainRigWorld();
    world.assemblies.push_back(Assembly{});
    world.assemblies.back().id = 2;
    world.parts.push_back(loosePart(30, 20, 2, false));
    world.parts.push_back(loosePart(31, 13, 0, true));
    world.parts.push_back(loosePart(32, 12, 0, true));
    world.parts.push_back(loosePart(33, 13, 0, false));
    world.parts.push_back(loosePart(34, 12, 0, false));
    return world;
}

TEST(ConnectMechanical, RefusesInvalidLinksWithTheSentenceOfTheirType)
{
    struct Case { const char* name; int32_t from; int32_t to; int32_t type; const char* sentence; };
    // The self-link uses a shaft, a kind that may stand at both ends of a drive link, so being the
    // same part is its one fault. Parts 33 and 34 share assembly 0 and are still refused, while 31
    // and 32, also with assembly 0 but mounted on the jeep, may be linked in the next test.
    const Case cases[] = {
        {"part to itself", shaft, shaft, mechanicalDriveLink, driveSentence},
        {"missing part", engine, 99, mechanicalDriveLink, driveSentence},
        {"two builds", engine, 30, mechanicalDriveLink, driveSentence},
        {"build to jeep-mounted part", engine, 32, mechanicalDriveLink, driveSentence},
        {"two loose world parts", 33, 34, mechanicalDriveLink, driveSentence},
        {"seat to a wheel", seat, rearWheel, mechanicalDriverLink, driverSentence},
        {"engine as a driver", engine, frontBearing, mechanicalDriverLink, driverSentence},
        {"steering to a wheel", steering, frontWheel, mechanicalSteeringLink, steeringSentence},
        {"seat as a steering control", seat, frontBearing, mechanicalSteeringLink, steeringSentence},
        {"wheel drives nothing", rearWheel, rearBearing, mechanicalDriveLink, driveSentence},
        {"engine to a seat", engine, seat, mechanicalDriveLink, driveSentence},
        {"unknown type", engine, shaft, 3, driveSentence},
        {"negative type", engine, shaft, -1, driveSentence},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = linkWorld();
        const World before = world;
        std::string message = "stale";
        EXPECT_FALSE(world.connectMechanical(c.from, c.to, c.type, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(ConnectMechanical, AcceptsJeepPartsAndTellsDuplicatesFromNewLinks)
{
    World world = linkWorld();
    std::string message = "stale";
    EXPECT_TRUE(world.connectMechanical(31, 32, mechanicalDriveLink, message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(world.mechanicalLinks.back(), (MechanicalLink{31, 32, mechanicalDriveLink}));

    const World before = world;
    // The rig already holds this link, so the call repeats a valid one and gets its own sentence
    // instead of the one for its type.
    EXPECT_FALSE(world.connectMechanical(engine, shaft, mechanicalDriveLink, message));
    EXPECT_EQ(message, "These parts are already connected.");
    EXPECT_TRUE(world == before);
    // Between two shafts, the other direction is another link.
    Part second = world.parts[shaft - 1];
    // The copy keeps the shaft's kind and build, which makes both directions valid drive links;
    // the id is what sets it apart.
    second.id = 11;
    world.parts.push_back(second);
    EXPECT_TRUE(world.connectMechanical(shaft, 11, mechanicalDriveLink, message));
    EXPECT_TRUE(world.connectMechanical(11, shaft, mechanicalDriveLink, message));
    EXPECT_FALSE(world.connectMechanical(11, shaft, mechanicalDriveLink, message));
}

TEST(ConnectMechanical, StopsAtTheLinkLimitUntilOneIsRemoved)
{
    World world = linkWorld();
    // Copies of one link will do, because the limit counts entries. They are pushed directly,
    // since connectMechanical would refuse the second as a duplicate.
    while (world.mechanicalLinks.size() < maxMechanicalLinks) {
        world.mechanicalLinks.push_back(MechanicalLink{31, 32, mechanicalDriveLink});
    }
    const World before = world;
    std::string message;
    // This link is valid and new, so the full list is the one reason to refuse it; the same call
    // succeeds below once an entry is gone.
    EXPECT_FALSE(world.connectMechanical(shaft, rearWheel, mechanicalDriveLink, message));
    EXPECT_EQ(message, "This world's mechanical connection limit is reached.");
    EXPECT_TRUE(world == before);
    // Validity is checked before the limit.
    EXPECT_FALSE(world.connectMechanical(seat, rearWheel, mechanicalDriverLink, message));
    EXPECT_EQ(message, driverSentence);

    world.mechanicalLinks.pop_back();
    EXPECT_TRUE(world.connectMechanical(shaft, rearWheel, mechanicalDriveLink, message));
    EXPECT_EQ(world.mechanicalLinks.size(), maxMechanicalLinks);
}

TEST(ConnectMechanical, SetsTheModeOfTheBearingItReaches)
{
    World world = drivetrainRigWorld();
    // The rig's links turned both Free bearings: steering onto the front, drive onto the rear.
    EXPECT_EQ(world.findPart(frontBearing)->bearingMode, bearingModeSteering);
    EXPECT_EQ(world.findPart(rearBearing)->bearingMode, bearingModePowered);

    world.findPart(rearBearing)->bearingSpeed = 4.0f;
    std::string message;
    // The rig already has a drive link onto this bearing, yet the link made last decides the mode.
    // The speed set above must drop to zero with the change.
    ASSERT_TRUE(world.connectMechanical(steering, rearBearing, mechanicalSteeringLink, message));
    EXPECT_EQ(world.findPart(rearBearing)->bearingMode, bearingModeSteering);
    EXPECT_EQ(world.findPart(rearBearing)->bearingSpeed, 0.0f);

    world.findPart(frontBearing)->bearingSpeed = 2.0f;
    ASSERT_TRUE(world.connectMechanical(shaft, frontBearing, mechanicalDriveLink, message));
    EXPECT_EQ(world.findPart(frontBearing)->bearingMode, bearingModePowered);
    EXPECT_EQ(world.findPart(frontBearing)->bearingSpeed, 0.0f);
}

// An accepted mode stops the bearing but leaves it at its turn angle; a refused one leaves both,
// which is why both start at non-zero values. The rows with a wrong or missing part use mode 1, so
// that the part is what gets refused.
TEST(SetBearingMode, AcceptsOnlyTheThreeModesOnABearing)
{
    struct Case { const char* name; int32_t part; int32_t mode; bool ok; };
    const Case cases[] = {
        {"free", frontBearing, 0, true},
        {"powered", frontBearing, 2, true},
        {"mode 3", frontBearing, 3, false},
        {"negative mode", frontBearing, -1, false},
        {"not a bearing", rearWheel, 1, false},
        {"missing part", 99, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = drivetrainRigWorld();
        world.findPart(frontBearing)->bearingSpeed = 3.0f;
        world.findPart(frontBearing)->turnAngle = 0.5f;
        const World before = world;
        std::string message = "stale";
        EXPECT_EQ(world.setBearingMode(c.part, c.mode, message), c.ok);
        if (c.ok) {
            EXPECT_EQ(message, "");
            EXPECT_EQ(world.findPart(frontBearing)->bearingMode, c.mode);
            EXPECT_EQ(world.findPart(frontBearing)->bearingSpeed, 0.0f);
            EXPECT_EQ(world.findPart(frontBearing)->turnAngle, 0.5f);
        } else {
            EXPECT_EQ(message, "Select a bearing and a valid rotation mode.");
            EXPECT_TRUE(world == before);
        }
    }
}

// One matching id is enough to remove a connection: either end of a link, line or hose, or a point
// along a hose's route. The part itself stays in the World.
TEST(RemoveConnectionsOfPart, TakesEveryLinkLineAndHoseNamingThePart)
{
    World world = drivetrainRigWorld();
    world.fuelLines = {FuelLine{12, shaft, {}}, FuelLine{12, 13, {}}, FuelLine{shaft, 14, {}}};
    // The hose from 15 to 17 ends elsewhere but runs through a point on the shaft, so it goes; the
    // one from 18 to 19 has its point on the frame and stays.
    world.fillHoses = {FillHose{15, 16, {}}, FillHose{15, 17, {HosePoint{shaft, {}}}},
                       FillHose{shaft, 16, {}}, FillHose{18, 19, {HosePoint{frame, {}}}}};
    world.removeConnectionsOfPart(shaft);
    EXPECT_EQ(world.mechanicalLinks,
              (std::vector<MechanicalLink>{{seat, steering, mechanicalDriverLink},
                                           {steering, frontBearing, mechanicalSteeringLink}}));
    EXPECT_EQ(world.fuelLines, (std::vector<FuelLine>{FuelLine{12, 13, {}}}));
    EXPECT_EQ(world.fillHoses,
              (std::vector<FillHose>{FillHose{15, 16, {}}, FillHose{18, 19, {HosePoint{frame, {}}}}}));
    EXPECT_EQ(world.parts.size(), drivetrainRigWorld().parts.size());
}

TEST(PruneConnections, KeepsTheValidLinksInTheirOrder)
{
    World world = linkWorld();
    // Type 7 is no known link type, so this entry is dropped although both its parts are on the
    // car. Placed second, it also tests that the links behind it move up in order.
    world.mechanicalLinks.insert(world.mechanicalLinks.begin() + 1, MechanicalLink{seat, frontBearing, 7});
    world.mechanicalLinks.push_back(MechanicalLink{engine, 99, mechanicalDriveLink});
    world.mechanicalLinks.push_back(MechanicalLink{seat, frontBearing, mechanicalDriverLink});
    world.fuelLines = {FuelLine{98, 99, {}}};
    world.fillHoses = {FillHose{98, 99, {}}};
    // The steering assembly is split off onto build 2.
    world.findPart(steering)->assemblyId = 2;

    World expected = world;
    expected.mechanicalLinks = {{engine, shaft, mechanicalDriveLink},
                                {shaft, rearBearing, mechanicalDriveLink},
                                {seat, frontBearing, mechanicalDriverLink}};
    expected.fuelLines.clear();
    expected.fillHoses.clear();
    world.pruneConnections();
    EXPECT_EQ(world.mechanicalLinks, expected.mechanicalLinks);
    // Comparing whole Worlds shows that pruning touches nothing else: the front bearing, for one,
    // keeps its Steering mode although its steering link is gone.
    EXPECT_TRUE(world == expected);
}

// Being seated depends on the seat part and not on its links: with the steering control split off,
// the seat's link is stale but the player stays. The seat is lost when it leaves the build named
// by seatAssemblyId or when its condition is 0.
TEST(PruneConnections, UnseatsThePlayerOnlyWhenTheSeatIsLost)
{
    struct Case { const char* name; void (*change)(World&); bool seated; };
    const Case cases[] = {
        {"nothing changed", [](World&) {}, true},
        {"the steering split off", [](World& w) { w.findPart(steering)->assemblyId = 2; }, true},
        {"the seat split off", [](World& w) { w.findPart(seat)->assemblyId = 2; }, false},
        {"the seat broken", [](World& w) { w.findPart(seat)->condition = 0.0f; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = linkWorld();
        world.inDriverSeat = true;
        world.seatAssemblyId = car;
        world.seatPartId = seat;
        world.playerPosition = world.seatPose(car, seat, 0).seatPosition;
        world.character.posture = Posture::Sitting;
        c.change(world);
        const World before = world;

        world.pruneConnections();
        EXPECT_EQ(world.isPlayerSeated(), c.seated);
        EXPECT_EQ(world.seatAssemblyId, c.seated ? car : 0);
        EXPECT_EQ(world.seatPartId, c.seated ? seat : 0);
        // Unseating clears the seat ids but neither moves the player nor stands them up, and
        // validateSeating accepts a sitting posture without a seat.
        EXPECT_EQ(world.playerPosition, before.playerPosition);
        EXPECT_EQ(world.character.posture, Posture::Sitting);
        std::string message;
        EXPECT_TRUE(world.validateSeating(message)) << message;
    }
}

TEST(MechanicallyConnectedParts, SpreadsAlongDriveLinksAndAcrossShaftsOnly)
{
    World world = drivetrainRigWorld();
    // Start 0 names no engine and here gives the same set as the rig's engine. The walk goes from
    // engine to shaft to rear bearing; driver and steering links are not followed, so the seat,
    // the steering control and the front bearing are not in the set.
    EXPECT_EQ(world.mechanicallyConnectedParts(car, 0), (std::set<int32_t>{engine, shaft, rearBearing}));
    EXPECT_EQ(world.mechanicallyConnectedParts(car, engine), (std::set<int32_t>{engine, shaft, rearBearing}));
    EXPECT_TRUE(world.engineDrivesBuild(engine));

    // A wheel hung from the shaft joins through the parent relation; a wheel on the
    // axle does not (neither of the pair is a shaft).
    Part onShaft;
    onShaft.id = 11;
    onShaft.kind = kindValue(PartKind::Wheel);
    onShaft.assemblyId = car;
    onShaft.parentPartId = shaft;
    world.parts.push_back(onShaft);
    Part onAxle = onShaft;
    onAxle.id = 12;
    onAxle.parentPartId = axle;
    world.parts.push_back(onAxle);
    // A drive link onto a broken wheel stays valid but never carries drive.
    Part broken = onShaft;
    broken.id = 13;
    broken.parentPartId = frame;
    broken.condition = 0.0f;
    world.parts.push_back(broken);
    std::string message;
    ASSERT_TRUE(world.connectMechanical(shaft, 13, mechanicalDriveLink, message));
    EXPECT_TRUE(world.isMechanicalConnectionValid(world.mechanicalLinks.back()));
    // 11 is in through its parent, 12 is out as a child of the axle, and 13 is out because it is
    // broken, although a drive link reaches it.
    EXPECT_EQ(world.mechanicallyConnectedParts(car, 0), (std::set<int32_t>{engine, shaft, rearBearing, 11}));

    // A second engine reaching nothing drives nothing; the broken first one reaches nothing.
    Part spare;
    spare.id = 14;
    spare.kind = kindValue(PartKind::DieselEngine5900);
    spare.assemblyId = car;
    world.parts.push_back(spare);
    // A working start is part of its own set, so a set of one means that nothing is driven. A
    // broken start gives an empty set.
    EXPECT_EQ(world.mechanicallyConnectedParts(car, 14), (std::set<int32_t>{14}));
    EXPECT_FALSE(world.engineDrivesBuild(14));
    world.findPart(engine)->condition = 0.0f;
    EXPECT_EQ(world.mechanicallyConnectedParts(car, engine), (std::set<int32_t>{}));
    EXPECT_FALSE(world.engineDrivesBuild(engine));
    EXPECT_FALSE(world.engineDrivesBuild(shaft));
}

}  // namespace
}  // namespace korvale
