/*
 * Checks how fuel lines and fill hoses in a World are connected, refused, traced, pruned,
 * validated and saved. Each test starts from fuelRigWorld, whose parts are reached through the rig
 * ids, then compares return values, messages and the record lists. Connecting appends a record,
 * paths are worked out from a record and the current places of its parts, and the section tests
 * turn the same records into text and back. Several refusal tests also compare the World with a
 * copy taken just before the call, so a refusal that half changed something would show.
 */
#include "sim/mechanics/fuel_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "save/number_text.h"
#include "sim/construction/part_geometry.h"
#include "tests/support/liquid_worlds.h"
#include "world/world.h"
#include "tests/support/vec_checks.h"

namespace korvale {
namespace {

using test::expectNear;

namespace rig = fuelrig;

// Scans the parts in order and returns a pointer into the vector itself, so a caller can change
// the part in place. The pointer lasts only until parts grows or shrinks. An unknown id gives
// null, and the callers below dereference the result directly, so they must pass an id that the
// rig contains.
Part* partById(World& world, int32_t id)
{
    for (Part& part : world.parts) {
        if (part.id == id) {
            return &part;
        }
    }
    return nullptr;
}

// Writes only the fuel section. Precision 17 is enough for any double to survive the trip through
// text unchanged, which the exact record comparisons after reading back depend on.
std::string sectionText(const World& world)
{
    detail::WorldTextOutput out;
    out.precision(17);
    writeFuelLinesSection(out, world);
    return out.str();
}

// Reads a section text as the save reader would: keyword first, then the section.
bool readSection(const std::string& text, World& world, std::string& message)
{
    // The keyword is consumed here, so readFuelLinesSection starts at the revision number. The
    // check is an EXPECT because a fatal gtest assertion can't be used in a function that returns
    // a value.
    detail::WorldTextInput in(text.data(), text.size());
    std::string keyword;
    in >> keyword;
    EXPECT_EQ(keyword, "fuel_lines");
    return readFuelLinesSection(in, world, message);
}

TEST(FuelPorts, PositionsFollowPartAndKind)
{
    const World world = fuelRigWorld();

    // The flag picks the side of the connection: true asks for the outlet of a tank, false for the
    // inlet of an engine. The same id with the other flag is a different port.
    const FluidPort outlet = world.fuelPortPosition(rig::tank, true);
    EXPECT_TRUE(outlet.valid);
    EXPECT_EQ(outlet.vehicle, rig::truck);
    expectNear(outlet.position, Vec3{10.0 - 0.52, 1.34, -0.08}, 1e-9);

    const FluidPort gasolineInlet = world.fuelPortPosition(rig::engine, false);
    EXPECT_TRUE(gasolineInlet.valid);
    expectNear(gasolineInlet.position, Vec3{9.5, 1.2, -2.18}, 1e-9);
    const FluidPort dieselInlet = world.fuelPortPosition(rig::dieselEngine, false);
    expectNear(dieselInlet.position, Vec3{9.5, 1.2, 2.0 - 0.35}, 1e-9);

    // A tank twice the default length has its outlet twice as far out along x.
    const FluidPort bigOutlet = world.fuelPortPosition(rig::spareTank, true);
    // Along x the offset doubles from 0.52 to 1.04, and along z from 0.08 to 0.16. The expected
    // height is spelled out separately, as 1.0 + 0.425.
    expectNear(bigOutlet.position, Vec3{12.0 - 1.04, 1.0 + 0.425, -0.16}, 1e-6);

    // The typed ids reach the same ports, plus the filler and the fill opening.
    EXPECT_EQ(world.fluidPortPosition(typedPortId(FluidPortType::TankOutlet, rig::tank)), outlet);
    // These compare the whole port with EXPECT_EQ and no tolerance, so the typed lookup and the
    // lookup by part and flag must agree exactly, not just closely.
    EXPECT_EQ(world.fluidPortPosition(typedPortId(FluidPortType::EngineInlet, rig::engine)), gasolineInlet);
    const FluidPort fillerPort = world.fluidPortPosition(typedPortId(FluidPortType::RemoteFiller, rig::filler));
    EXPECT_TRUE(fillerPort.valid);
    EXPECT_EQ(fillerPort.vehicle, rig::truck);
    expectNear(fillerPort.position, Vec3{11.0, 1.5, 1.06}, 1e-9);
    const FluidPort opening = world.fluidPortPosition(typedPortId(FluidPortType::TankFillOpening, rig::tank));
    EXPECT_TRUE(opening.valid);
    EXPECT_EQ(opening.vehicle, rig::truck);
    expectNear(opening.position, Vec3{10.25, 1.212, 0.15}, 1e-6);

    // Part id 0 on the engine side stands for the jeep's own engine, and vehicle 0 is the jeep.
    // Zero is therefore a real answer here; a port without a vehicle reports -1.
    const FluidPort jeepInlet = world.fuelPortPosition(0, false);
    EXPECT_TRUE(jeepInlet.valid);
    EXPECT_EQ(jeepInlet.vehicle, 0);
}

TEST(FuelPorts, RefusedPortsAreInvalidWithoutVehicle)
{
    const World world = fuelRigWorld();
    struct Case {
        const char* name;
        uint64_t port;
    };
    // A typed id carries the port type in its upper 32 bits and the part id in the lower 32. The
    // unknown type row is put together by hand from that layout, with type 4 over a tank id that
    // exists, so the type alone must cause the refusal.
    const Case cases[] = {
        {"engine as tank outlet", typedPortId(FluidPortType::TankOutlet, rig::engine)},
        {"tank as engine inlet", typedPortId(FluidPortType::EngineInlet, rig::tank)},
        {"missing part", typedPortId(FluidPortType::TankOutlet, 999)},
        {"engine as filler", typedPortId(FluidPortType::RemoteFiller, rig::engine)},
        {"filler as fill opening", typedPortId(FluidPortType::TankFillOpening, rig::filler)},
        {"unknown port type", (uint64_t{4} << 32) | rig::tank},
        {"jeep engine as tank", typedPortId(FluidPortType::TankOutlet, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing with a default FluidPort demands more than valid being false: the position and
        // vehicle of a refused port must be left at their defaults too.
        EXPECT_EQ(world.fluidPortPosition(c.port), FluidPort{});
    }

    World noEngine = fuelRigWorld();
    // Bit 4 of the component mask, value 16, stands for the jeep's engine. With it cleared the
    // jeep itself is still there, yet port 0 must vanish from both the position and the vehicle
    // lookup.
    noEngine.jeepComponentMask &= ~(1u << 4);
    EXPECT_EQ(noEngine.fuelPortPosition(0, false), FluidPort{});
    EXPECT_EQ(noEngine.fluidPortVehicle(0, false), -1);
}

// Expected vehicles come in three sorts: a build's id for a part mounted on it, 0 for the jeep and
// -1 for no vehicle. A part of the wrong kind also gives -1, even when it sits on a build, because
// the flag asks for a port it does not have.
TEST(FuelPorts, VehicleOfAPort)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the rows can't capture anything and must do
        // their work through the World they are given.
        void (*change)(World&);
        int32_t partId;
        bool tank;
        int32_t vehicle;
    };
    // The last row erases the first assembly while the tank keeps its assembly id. The lookup must
    // then notice that the id no longer leads to a build and answer -1 instead of repeating the
    // id.
    const Case cases[] = {
        {"tank on a build", [](World&) {}, rig::tank, true, rig::truck},
        {"engine on a build", [](World&) {}, rig::trailerEngine, false, rig::trailer},
        {"tank on the jeep", [](World&) {}, rig::jeepTank, true, 0},
        {"jeep engine", [](World&) {}, 0, false, 0},
        {"tank standing free", [](World&) {}, rig::looseTank, true, -1},
        {"wrong kind", [](World&) {}, rig::frame, true, -1},
        {"tank on the jeep of a World without jeep", [](World& w) { w.jeepPresent = false; }, rig::jeepTank, true,
         -1},
        {"jeep engine of a World without jeep", [](World& w) { w.jeepPresent = false; }, 0, false, -1},
        {"build gone", [](World& w) { w.assemblies.erase(w.assemblies.begin()); }, rig::tank, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fuelRigWorld();
        c.change(world);
        EXPECT_EQ(world.fluidPortVehicle(c.partId, c.tank), c.vehicle);
    }
}

TEST(ConnectFuelLine, AppendsTheLineWithItsRoute)
{
    World world = fuelRigWorld();
    // The message starts out filled so that the test can tell a success that clears it from one
    // that merely leaves it alone.
    std::string message = "stale";
    // Route offsets are measured from the middle of the named part. The frame's half size along x
    // and z is 0.5, so both points lie at its edge, and 0.1 in height is within the allowed 0.0625
    // + 0.12 = 0.1825.
    const std::vector<HosePoint> route{{rig::frame, Vec3{0.5, 0.0, 0.0}}, {rig::frame, Vec3{0.0, 0.1, -0.5}}};
    ASSERT_TRUE(world.connectFuelLine(rig::tank, rig::engine, message, route)) << message;
    EXPECT_EQ(message, "");
    // One tank may feed any number of engines.
    ASSERT_TRUE(world.connectFuelLine(rig::tank, rig::dieselEngine, message, {})) << message;
    // A jeep line names engine 0, so a zero engine id has to pass as a proper endpoint.
    ASSERT_TRUE(world.connectFuelLine(rig::jeepTank, 0, message, {})) << message;
    const std::vector<FuelLine> expected{
        {rig::tank, rig::engine, route}, {rig::tank, rig::dieselEngine, {}}, {rig::jeepTank, 0, {}}};
    EXPECT_EQ(world.fuelLines, expected);
    EXPECT_TRUE(world.validateFuelHoses(message)) << message;
}

TEST(ConnectFuelLine, RefusesAndChangesNothing)
{
    struct Case {
        const char* name;
        int32_t tank;
        int32_t engine;
        std::vector<HosePoint> route;
        const char* sentence;
    };
    // The points sit at the middle of the frame, where each one alone would be accepted. Only
    // their number, one above the limit of 32, can cause the refusal.
    const std::vector<HosePoint> tooLong(33, HosePoint{rig::frame, Vec3{}});
    // The rows also pin the order of the checks. The first one aims at the diesel engine, which is
    // already fed, and still expects the sentence about the kind of port, so kinds are judged
    // before occupied inlets. Faulty routes share the sentence for parts on different vehicles;
    // the row off the part uses 0.0625 + 0.13 = 0.1925, one centimetre past the limit.
    const Case cases[] = {
        {"engine as tank", rig::engine, rig::dieselEngine, {}, "Connect a fuel tank outlet to an engine inlet."},
        {"tank as engine", rig::tank, rig::spareTank, {}, "Connect a fuel tank outlet to an engine inlet."},
        {"missing engine", rig::tank, 999, {}, "Connect a fuel tank outlet to an engine inlet."},
        {"jeep tank to truck engine", rig::jeepTank, rig::engine, {},
         "Attach both the tank and engine to the same vehicle before connecting a fuel line."},
        {"truck tank to trailer engine", rig::tank, rig::trailerEngine, {},
         "Attach both the tank and engine to the same vehicle before connecting a fuel line."},
        {"free tank to its own vehicle", rig::looseTank, rig::engine, {},
         "Attach both the tank and engine to the same vehicle before connecting a fuel line."},
        {"route over the trailer", rig::tank, rig::engine, {{rig::trailerTank, Vec3{}}},
         "Attach both the tank and engine to the same vehicle before connecting a fuel line."},
        {"route off the part", rig::tank, rig::engine, {{rig::frame, Vec3{0.0, 0.0625 + 0.13, 0.0}}},
         "Attach both the tank and engine to the same vehicle before connecting a fuel line."},
        {"route not finite", rig::tank, rig::engine,
         {{rig::frame, Vec3{std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0}}},
         "Attach both the tank and engine to the same vehicle before connecting a fuel line."},
        {"route too long", rig::tank, rig::engine, tooLong,
         "Attach both the tank and engine to the same vehicle before connecting a fuel line."},
        {"same line again", rig::tank, rig::dieselEngine, {}, "That fuel line is already connected."},
        {"second tank to the engine", rig::spareTank, rig::dieselEngine, {},
         "Disconnect this engine's existing fuel line first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fuelRigWorld();
        std::string message;
        // This line occupies the diesel engine and gives the last two rows something to clash
        // with. The other engine stays free, so the route rows that use it can't fail because of
        // an occupied inlet.
        ASSERT_TRUE(world.connectFuelLine(rig::tank, rig::dieselEngine, message, {}));
        const World before = world;
        EXPECT_FALSE(world.connectFuelLine(c.tank, c.engine, message, c.route));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(ConnectFuelLine, ListIsLimited)
{
    World world = fuelRigWorld();
    // The filler records name engines from 1000 upwards, which differ from the engine connected
    // below. The refusal must then come from the number of records and not from an inlet already
    // in use. Pushing them straight into the list avoids the checks in connectFuelLine.
    for (int32_t i = 0; i < static_cast<int32_t>(maxFuelLines); ++i) {
        world.fuelLines.push_back(FuelLine{rig::tank, 1000 + i, {}});
    }
    const World before = world;
    std::string message;
    EXPECT_FALSE(world.connectFuelLine(rig::tank, rig::engine, message, {}));
    EXPECT_EQ(message, "Too many fuel lines.");
    EXPECT_TRUE(world == before);
    // With one record gone there are maxFuelLines - 1, and the same call that was just refused
    // must go through. This fixes the limit as the largest allowed count.
    world.fuelLines.pop_back();
    EXPECT_TRUE(world.connectFuelLine(rig::tank, rig::engine, message, {})) << message;
}

TEST(FuelLineValidity, RoutePointsMayStandOffTheirPartByTwelveCentimetres)
{
    // The frame sheet is 1 x 0.125 x 1 m: half sizes 0.5, 0.0625, 0.5.
    struct Case {
        Vec3 offset;
        bool valid;
    };
    // The margin applies to each axis by itself. Along x the limit is 0.5 + 0.12 = 0.62, which
    // must pass, while 0.63 must fail; in height the limit is 0.0625 + 0.12 = 0.1825. The infinite
    // offset must fail as well.
    const Case cases[] = {
        {Vec3{0.5 + 0.12, 0.0, 0.0}, true},
        {Vec3{0.0, -(0.0625 + 0.12), 0.0}, true},
        {Vec3{0.0, 0.0, 0.5 + 0.12}, true},
        {Vec3{0.5 + 0.13, 0.0, 0.0}, false},
        {Vec3{0.0, 0.0625 + 0.13, 0.0}, false},
        {Vec3{0.0, 0.0, -(0.5 + 0.13)}, false},
        {Vec3{0.0, std::numeric_limits<double>::infinity(), 0.0}, false},
    };
    const World world = fuelRigWorld();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << ", " << c.offset.y << ", " << c.offset.z);
        EXPECT_EQ(world.isFuelLineValid(FuelLine{rig::tank, rig::engine, {{rig::frame, c.offset}}}), c.valid);
    }
    // 32 points are allowed, 33 are not.
    EXPECT_TRUE(world.isFuelLineValid(FuelLine{rig::tank, rig::engine, std::vector<HosePoint>(32, {rig::frame, {}})}));
    EXPECT_FALSE(world.isFuelLineValid(FuelLine{rig::tank, rig::engine, std::vector<HosePoint>(33, {rig::frame, {}})}));
    // Jeep lines route over jeep-mounted parts only.
    EXPECT_TRUE(world.isFuelLineValid(FuelLine{rig::jeepTank, 0, {{rig::jeepTank, Vec3{}}}}));
    EXPECT_FALSE(world.isFuelLineValid(FuelLine{rig::jeepTank, 0, {{rig::looseTank, Vec3{}}}}));
}

TEST(DisconnectFuelLine, RemovesEveryLineAtThePortKeepingOrder)
{
    World world = fuelRigWorld();
    std::string message;
    // The lines from the tank are put first and third, with the jeep's line between them. Removing
    // both must close gaps in two places without swapping the jeep and trailer lines that remain.
    ASSERT_TRUE(world.connectFuelLine(rig::tank, rig::engine, message, {}));
    ASSERT_TRUE(world.connectFuelLine(rig::jeepTank, 0, message, {}));
    ASSERT_TRUE(world.connectFuelLine(rig::tank, rig::dieselEngine, message, {}));
    ASSERT_TRUE(world.connectFuelLine(rig::trailerTank, rig::trailerEngine, message, {}));

    // As in the connecting test, old text in the message shows whether a successful call clears
    // it.
    message = "stale";
    ASSERT_TRUE(world.disconnectFuelLine(rig::tank, true, message));
    EXPECT_EQ(message, "");
    const std::vector<FuelLine> left{{rig::jeepTank, 0, {}}, {rig::trailerTank, rig::trailerEngine, {}}};
    EXPECT_EQ(world.fuelLines, left);

    // Port 0 with the flag false is the jeep engine's inlet, so a line can be taken off from its
    // engine end as well as from its tank.
    ASSERT_TRUE(world.disconnectFuelLine(0, false, message));
    EXPECT_EQ(world.fuelLines, std::vector<FuelLine>({{rig::trailerTank, rig::trailerEngine, {}}}));

    const World before = world;
    // This engine lost its line when the tank was disconnected above, since both ends share one
    // record. A second removal must report that there is nothing left.
    EXPECT_FALSE(world.disconnectFuelLine(rig::engine, false, message));
    EXPECT_EQ(message, "No fuel line is connected to that port.");
    // The tank side of an engine id is another port.
    EXPECT_FALSE(world.disconnectFuelLine(rig::trailerEngine, true, message));
    EXPECT_EQ(message, "No fuel line is connected to that port.");
    EXPECT_TRUE(world == before);
}

TEST(FillHose, ConnectsFindsItsTankAndDisconnects)
{
    World world = fuelRigWorld();
    std::string message = "stale";
    const std::vector<HosePoint> supports{{rig::frame, Vec3{0.0, 0.09, 0.0}}};
    ASSERT_TRUE(world.connectFillHose(rig::filler, rig::tank, message, supports)) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(world.fillHoses, std::vector<FillHose>({{rig::filler, rig::tank, supports}}));
    // Zero means that the filler leads to no tank. It can't be mistaken for a part, because id 0
    // is refused on the tank side.
    EXPECT_EQ(world.fillHoseTarget(rig::filler), rig::tank);
    EXPECT_EQ(world.fillHoseTarget(rig::trailerFiller), 0);

    // A wrecked filler or tank feeds nothing.
    World wrecked = world;
    partById(wrecked, rig::tank)->condition = 0.0f;
    EXPECT_EQ(wrecked.fillHoseTarget(rig::filler), 0);

    // A path holds the filler port, one point per support and the tank's opening, so one support
    // makes three points. The frame's middle is at height 0.5, which puts the support with offset
    // 0.09 at 0.59.
    const std::vector<Vec3> path = world.fillHosePath(world.fillHoses[0]);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path.front(), world.fluidPortPosition(typedPortId(FluidPortType::RemoteFiller, rig::filler)).position);
    expectNear(path[1], Vec3{10.0, 0.59, 0.0}, 1e-9);
    EXPECT_EQ(path.back(), world.fluidPortPosition(typedPortId(FluidPortType::TankFillOpening, rig::tank)).position);

    // For hoses the flag true means the filler side and false the tank side. The hose is taken off
    // at the tank, and the filler side must then find nothing, since there was one record for both
    // ends.
    ASSERT_TRUE(world.disconnectFillHose(rig::tank, false, message));
    EXPECT_TRUE(world.fillHoses.empty());
    EXPECT_FALSE(world.disconnectFillHose(rig::filler, true, message));
    EXPECT_EQ(message, "No fill hose is connected to that port.");
}

TEST(FillHose, RefusesAndChangesNothing)
{
    struct Case {
        const char* name;
        int32_t filler;
        int32_t tank;
        std::vector<HosePoint> supports;
        const char* sentence;
    };
    // Several faults can meet in one row. A filler on the trailer and a tank on the truck are
    // refused for being on different builds, although the tank also has a hose already, so that
    // check comes before the one for occupied ports. The clash over a tank within one build is
    // tried after the loop.
    const Case cases[] = {
        {"tank as filler", rig::tank, rig::spareTank, {}, "Connect a remote filler to the tank's fill opening."},
        {"engine as tank", rig::filler, rig::engine, {}, "Connect a remote filler to the tank's fill opening."},
        {"missing filler", 999, rig::tank, {}, "Connect a remote filler to the tank's fill opening."},
        {"tank on the trailer", rig::filler, rig::trailerTank, {},
         "Attach the filler, tank and hose supports to the same build first."},
        {"support on the trailer", rig::filler, rig::spareTank, {{rig::trailerEngine, Vec3{}}},
         "Attach the filler, tank and hose supports to the same build first."},
        {"filler already used", rig::filler, rig::spareTank, {},
         "Disconnect the existing fill hose from that port first."},
        {"tank already fed", rig::trailerFiller, rig::tank, {},
         "Attach the filler, tank and hose supports to the same build first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fuelRigWorld();
        std::string message;
        // This hose occupies the filler and the tank, which the row with the used filler relies
        // on. The spare tank stays free, so in that row the filler is the only port in the way.
        ASSERT_TRUE(world.connectFillHose(rig::filler, rig::tank, message, {}));
        const World before = world;
        EXPECT_FALSE(world.connectFillHose(c.filler, c.tank, message, c.supports));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }

    // A second filler on the same build may not feed a tank that already has a hose.
    World world = fuelRigWorld();
    std::string message;
    // The filler is copied by value before push_back, which may move the vector and leave the
    // pointer from partById dangling. Apart from its new id the copy is the same part, including
    // its build, so the vehicle check can't be what refuses it.
    Part second = *partById(world, rig::filler);
    second.id = 60;
    world.parts.push_back(second);
    ASSERT_TRUE(world.connectFillHose(rig::filler, rig::tank, message, {}));
    EXPECT_FALSE(world.connectFillHose(60, rig::tank, message, {}));
    EXPECT_EQ(message, "Disconnect the existing fill hose from that port first.");

    // Counting starts at 1 because the list already holds one hose, so the loop ends with exactly
    // maxFillHoses records. Filler 60 and the spare tank are in none of them, which leaves the
    // limit as the reason for the refusal.
    for (int32_t i = 1; i < static_cast<int32_t>(maxFillHoses); ++i) {
        world.fillHoses.push_back(FillHose{1000 + i, 2000 + i, {}});
    }
    EXPECT_FALSE(world.connectFillHose(60, rig::spareTank, message, {}));
    EXPECT_EQ(message, "Too many fill hoses.");
}

TEST(AddHoseSupport, SnapsOutsideTheNearestFace)
{
    World world = fuelRigWorld();
    Assembly* truck = world.findAssembly(rig::truck);
    ASSERT_NE(truck, nullptr);
    // With the truck turned and tilted, world axes no longer line up with those of the tank. A
    // snap that worked in world directions would then give a wrong offset; on a level, unturned
    // truck it could pass unnoticed.
    truck->yaw = 0.7f;
    truck->pitch = 0.1f;
    const Part& tank = *world.findPart(rig::tank);
    const Vec3 h = partSize(tank) * 0.5;
    // The support call takes a world point, while the cases are easier to read as offsets from the
    // tank's middle. This turns such an offset into the point being aimed at.
    const auto aimedAt = [&](const Vec3& local) {
        return world.partWorldPosition(tank) + world.partVectorToWorld(tank, local);
    };
    struct Case {
        const char* name;
        Vec3 local;
        Vec3 snapped;
    };
    // Snapping changes the coordinate across the nearest face to 0.025 outside that face and keeps
    // the other two. A point 0.09 off the right face moves in to 0.025, while one 0.02 inside the
    // left face moves out by 0.045.
    const Case cases[] = {
        {"off the right face", Vec3{h.x + 0.09, 0.05, -0.1}, Vec3{h.x + 0.025, 0.05, -0.1}},
        {"just inside the left face", Vec3{-h.x + 0.02, 0.0, 0.05}, Vec3{-h.x - 0.025, 0.0, 0.05}},
        {"below the bottom", Vec3{0.1, -h.y - 0.05, 0.0}, Vec3{0.1, -h.y - 0.025, 0.0}},
        {"behind the back", Vec3{0.0, 0.1, h.z + 0.04}, Vec3{0.0, 0.1, h.z + 0.025}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list already has one support, so the checks can show that the new one is added at
        // the end and the first is left as it was.
        std::vector<HosePoint> points{HosePoint{rig::frame, Vec3{0.1, 0.0, 0.0}}};
        std::string message = "stale";
        ASSERT_TRUE(world.addHoseSupport(points, rig::tank, message, aimedAt(c.local)));
        EXPECT_EQ(message, "");
        ASSERT_EQ(points.size(), 2u);
        EXPECT_EQ(points.front(), (HosePoint{rig::frame, Vec3{0.1, 0.0, 0.0}}));
        EXPECT_EQ(points.back().partId, rig::tank);
        expectNear(points.back().offset, c.snapped, 1e-6);
    }
}

TEST(AddHoseSupport, RefusesAndLeavesTheListAlone)
{
    World world = fuelRigWorld();
    Part door;
    door.id = 44;
    door.kind = kindValue(PartKind::RoadsterSoftTop);  // its middle lies well under its cover and bows
    door.assemblyId = rig::truck;
    door.position = Vec3{0.0, 1.0, 4.0};
    world.parts.push_back(door);
    // The part was given id 44 by hand, so the next free id is moved past it to keep later ids
    // unique.
    world.nextPartId = 45;
    // Taken after push_back on purpose: adding the part may move the vector, and a reference taken
    // earlier would then point at freed memory.
    const Part& tank = *world.findPart(rig::tank);
    const Vec3 h = partSize(tank) * 0.5;
    // At 0.11 off the face the aim is too far away, while the test above accepts 0.09, so the
    // reach lies between these two distances.
    const Vec3 offRight = world.partWorldPosition(tank) + world.partVectorToWorld(tank, Vec3{h.x + 0.11, 0.0, 0.0});
    const std::vector<HosePoint> full(maxHosePoints, HosePoint{rig::tank, Vec3{}});
    const std::vector<HosePoint> some{HosePoint{rig::tank, Vec3{}}};
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<HosePoint> points;
        int32_t partId;
        Vec3 aim;
        const char* sentence;
    };
    // The row with the infinite point expects an empty message: the call returns false and clears
    // the old text, but gives no sentence. A caller therefore has to look at the return value and
    // can't take an empty message as success.
    const Case cases[] = {
        {"33rd support", full, rig::tank, world.partWorldPosition(tank), "Choose a vehicle surface (maximum 32 supports)."},
        {"missing part", some, 99, Vec3{}, "Choose a vehicle surface (maximum 32 supports)."},
        {"part on no vehicle", some, rig::looseTank, Vec3{5.0, 0.25, 5.0},
         "Choose a vehicle surface (maximum 32 supports)."},
        {"too far off the face", some, rig::tank, offRight, "Aim at a solid surface for the hose support."},
        {"body part aimed between its boxes", some, 44, world.partWorldPosition(door),
         "Aim at a solid surface for the hose support."},
        {"point not finite", some, rig::tank, Vec3{inf, 0.0, 0.0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HosePoint> points = c.points;
        std::string message = "stale";
        EXPECT_FALSE(world.addHoseSupport(points, c.partId, message, c.aim));
        EXPECT_EQ(message, c.sentence);
        EXPECT_EQ(points, c.points);
    }
    // One short of the limit still takes a support.
    std::vector<HosePoint> almost(maxHosePoints - 1, HosePoint{rig::tank, Vec3{}});
    std::string message;
    // The aim is 0.05 off the right face, well within reach, so nothing but the length of the list
    // could stand in the way.
    const Vec3 onRight = world.partWorldPosition(tank) + world.partVectorToWorld(tank, Vec3{h.x + 0.05, 0.0, 0.0});
    EXPECT_TRUE(world.addHoseSupport(almost, rig::tank, message, onRight));
    EXPECT_EQ(almost.size(), maxHosePoints);
}

TEST(FuelLinePath, RunsFromOutletThroughRouteToInletAndBreaksWithItsParts)
{
    World world = fuelRigWorld();
    std::string message;
    // The first line crosses the frame and the second has no route. Both leave the same tank, so
    // removing the frame later tells a broken route apart from a broken endpoint.
    ASSERT_TRUE(world.connectFuelLine(rig::tank, rig::engine, message, {{rig::frame, Vec3{0.0, 0.1, -0.4}}}));
    ASSERT_TRUE(world.connectFuelLine(rig::tank, rig::dieselEngine, message, {}));

    const std::vector<Vec3> path = world.fuelLinePath(world.fuelLines[0]);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[0], world.fuelPortPosition(rig::tank, true).position);
    // The frame's middle is at (10, 0.5, 0), so the offset (0, 0.1, -0.4) comes out at (10, 0.6,
    // -0.4).
    expectNear(path[1], Vec3{10.0, 0.6, -0.4}, 1e-9);
    EXPECT_EQ(path[2], world.fuelPortPosition(rig::engine, false).position);

    // Taking the frame away breaks the routed line only.
    std::erase_if(world.parts, [](const Part& part) { return part.id == rig::frame; });
    // The record is still in the list after its part has gone, so index 0 is valid. A route point
    // without a part must empty the whole path; a path that merely skipped the point would draw a
    // line where none can run.
    EXPECT_TRUE(world.fuelLinePath(world.fuelLines[0]).empty());
    // Validation reports the broken line but leaves the list alone. Dropping it is left to
    // pruneFuelHoses, after which the same validation must succeed.
    EXPECT_FALSE(world.validateFuelHoses(message));
    EXPECT_EQ(message, "Fuel line has invalid, duplicate, or disconnected vehicle endpoints.");
    world.pruneFuelHoses();
    EXPECT_EQ(world.fuelLines, std::vector<FuelLine>({{rig::tank, rig::dieselEngine, {}}}));
    EXPECT_TRUE(world.validateFuelHoses(message)) << message;
}

TEST(PruneFuelHoses, KeepsTheFirstValidRecordPerPortInOrder)
{
    World world = fuelRigWorld();
    // The lists are filled directly, since connectFuelLine would refuse some of these records. The
    // jeep tank's line to the diesel engine comes before the spare tank's and is invalid; it must
    // not claim the inlet, or the good line after it would be lost too. The first fill hose tests
    // the same rule for the filler.
    world.fuelLines = {
        {rig::tank, rig::engine, {}},
        {rig::spareTank, rig::engine, {}},          // duplicate inlet
        {rig::jeepTank, rig::dieselEngine, {}},     // vehicles differ
        {rig::spareTank, rig::dieselEngine, {}},
        {rig::trailerTank, rig::trailerEngine, {}},
    };
    world.fillHoses = {
        {rig::filler, rig::trailerTank, {}},        // vehicles differ
        {rig::filler, rig::tank, {}},
        {rig::filler, rig::spareTank, {}},          // filler taken
        {rig::trailerFiller, rig::trailerTank, {}},
    };
    world.pruneFuelHoses();
    const std::vector<FuelLine> lines{
        {rig::tank, rig::engine, {}}, {rig::spareTank, rig::dieselEngine, {}}, {rig::trailerTank, rig::trailerEngine, {}}};
    const std::vector<FillHose> hoses{{rig::filler, rig::tank, {}}, {rig::trailerFiller, rig::trailerTank, {}}};
    EXPECT_EQ(world.fuelLines, lines);
    EXPECT_EQ(world.fillHoses, hoses);
}

TEST(ValidateFuelHoses, FirstFaultDecides)
{
    struct Case {
        const char* name;
        std::vector<FuelLine> lines;
        std::vector<FillHose> hoses;
        const char* sentence;
    };
    // Rows with several faults show which one is reported. The oversized lists repeat one record,
    // so they contain duplicates as well, but the count is judged first. The last row has a bad
    // line and a bad hose, and the line must decide.
    const Case cases[] = {
        {"too many lines", std::vector<FuelLine>(maxFuelLines + 1, FuelLine{rig::tank, rig::engine, {}}), {},
         "Too many fuel hose records."},
        {"too many hoses", {}, std::vector<FillHose>(maxFillHoses + 1, FillHose{rig::filler, rig::tank, {}}),
         "Too many fuel hose records."},
        {"shared inlet", {{rig::tank, rig::engine, {}}, {rig::spareTank, rig::engine, {}}}, {},
         "Fuel line has invalid, duplicate, or disconnected vehicle endpoints."},
        {"tank id of zero", {{0, rig::engine, {}}}, {},
         "Fuel line has invalid, duplicate, or disconnected vehicle endpoints."},
        {"negative engine id", {{rig::tank, -1, {}}}, {},
         "Fuel line has invalid, duplicate, or disconnected vehicle endpoints."},
        {"shared tank", {}, {{rig::filler, rig::tank, {}}, {60, rig::tank, {}}},
         "Fill hose has invalid, duplicate, or disconnected endpoints."},
        {"hose across builds", {}, {{rig::trailerFiller, rig::tank, {}}},
         "Fill hose has invalid, duplicate, or disconnected endpoints."},
        {"line fault before hose fault", {{rig::looseTank, rig::engine, {}}}, {{rig::trailerFiller, rig::tank, {}}},
         "Fuel line has invalid, duplicate, or disconnected vehicle endpoints."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fuelRigWorld();
        // Assigned straight to the World, because the connect calls would turn most of these
        // records away before validation could see them.
        world.fuelLines = c.lines;
        world.fillHoses = c.hoses;
        std::string message;
        EXPECT_FALSE(world.validateFuelHoses(message));
        EXPECT_EQ(message, c.sentence);
    }
}

TEST(FuelLinesSection, WritesAndReadsBack)
{
    World world = fuelRigWorld();
    std::string message;
    // The literal 0.1f is a float widened to double, so it prints as 0.10000000149011612 and not
    // as 0.1. It shows that the stored value is written with its full digits.
    ASSERT_TRUE(world.connectFuelLine(rig::tank, rig::engine, message, {{rig::frame, Vec3{0.1f, -0.05, 0.3}}}));
    ASSERT_TRUE(world.connectFuelLine(rig::jeepTank, 0, message, {}));
    // The header gives the revision and the number of lines. Each line then has tank, engine and
    // route count, followed by one row per route point with part id and offset. Without fill hoses
    // the writer uses revision 2, which has no hose count.
    EXPECT_EQ(sectionText(world),
              "fuel_lines 2 2\n"
              "11 13 1\n"
              "15 0.10000000149011612 -0.050000000000000003 0.29999999999999999\n"
              "31 0 0\n");

    ASSERT_TRUE(world.connectFillHose(rig::filler, rig::tank, message, {{rig::frame, Vec3{0.0, 0.09, 0.0}}}));
    const std::string text = sectionText(world);
    // One hose is enough to switch the header to revision 3, which adds the hose count after the
    // line count.
    EXPECT_EQ(text.substr(0, text.find('\n')), "fuel_lines 3 2 1");

    World loaded = fuelRigWorld();
    loaded.fuelLines = {{rig::trailerTank, rig::trailerEngine, {}}};  // replaced by the section
    ASSERT_TRUE(readSection(text, loaded, message)) << message;
    EXPECT_EQ(loaded.fuelLines, world.fuelLines);
    EXPECT_EQ(loaded.fillHoses, world.fillHoses);
}

TEST(FuelLinesSection, ReadsEveryRevision)
{
    World world = fuelRigWorld();
    std::string message;
    // Revision 1 has just tank and engine on a line and no route count, so the reader must not
    // expect a third number there. The lines come back with empty routes.
    ASSERT_TRUE(readSection("fuel_lines 1 2\n11 13\n31 0\n", world, message)) << message;
    EXPECT_EQ(world.fuelLines, std::vector<FuelLine>({{rig::tank, rig::engine, {}}, {rig::jeepTank, 0, {}}}));
    EXPECT_TRUE(world.fillHoses.empty());

    // The World still holds the two lines read above. A section with no lines must empty that
    // list, not leave the earlier lines next to the new hose.
    ASSERT_TRUE(readSection("fuel_lines 3 0 1\n16 11 1\n15 0 0.09 0\n", world, message)) << message;
    EXPECT_TRUE(world.fuelLines.empty());
    EXPECT_EQ(world.fillHoses, std::vector<FillHose>({{rig::filler, rig::tank, {{rig::frame, Vec3{0.0, 0.09, 0.0}}}}}));
}

TEST(FuelLinesSection, DamagedTextIsRefused)
{
    struct Case {
        const char* name;
        const char* text;
        const char* sentence;
    };
    // The sentence tells how far reading got. Bad revisions and counts are malformed, numbers
    // missing or unusable inside a record make it incomplete, and records that read well but join
    // different vehicles fail with the validation sentences. For instance 1e999 is beyond the
    // range of a double, and tank 31 is on the jeep while engine 13 is on the truck.
    const Case cases[] = {
        {"revision 0", "fuel_lines 0 0\n", "Fuel hose records are malformed."},
        {"revision 4", "fuel_lines 4 0 0\n", "Fuel hose records are malformed."},
        {"too many lines", "fuel_lines 2 2050\n", "Fuel hose records are malformed."},
        {"negative line count", "fuel_lines 2 -1\n", "Fuel hose records are malformed."},
        {"too many hoses", "fuel_lines 3 0 2050\n", "Fuel hose records are malformed."},
        {"hose count missing", "fuel_lines 3 0\n", "Fuel hose records are malformed."},
        {"word for a count", "fuel_lines two 0\n", "Fuel hose records are malformed."},
        {"line cut short", "fuel_lines 2 1\n11\n", "Fuel line record is incomplete."},
        {"route count 33", "fuel_lines 2 1\n11 13 33\n", "Fuel line record is incomplete."},
        {"route point cut short", "fuel_lines 2 1\n11 13 1\n15 0 0\n", "Fuel line record is incomplete."},
        {"route point not finite", "fuel_lines 2 1\n11 13 1\n15 nan 0 0\n", "Fuel line record is incomplete."},
        {"route point overflows", "fuel_lines 2 1\n11 13 1\n15 1e999 0 0\n", "Fuel line record is incomplete."},
        {"hose cut short", "fuel_lines 3 0 1\n16 11\n", "Fill hose record is incomplete."},
        {"line between vehicles", "fuel_lines 2 1\n31 13 0\n",
         "Fuel line has invalid, duplicate, or disconnected vehicle endpoints."},
        {"hose between vehicles", "fuel_lines 3 0 1\n23 11 0\n",
         "Fill hose has invalid, duplicate, or disconnected endpoints."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fuelRigWorld();
        std::string message;
        // The texts start with the right keyword, so the keyword check inside readSection passes
        // and any failure comes from the section reader.
        EXPECT_FALSE(readSection(c.text, world, message));
        EXPECT_EQ(message, c.sentence);
    }
}

}  // namespace
}  // namespace korvale
