/*
 * Checks how players take, ride in and leave seats: where a seat puts body and eyes, which
 * requests are refused and with what sentence, how a seated player follows a moving vehicle, and
 * how riders add mass. Tests on a world start from seatsWorld or busSeatWorld, change a few
 * fields, call World's methods and inspect the state left behind. A seat is named by assembly,
 * part and slot: assembly 0 is the jeep, whose own seats are part 0 (driver) and part -1
 * (passenger), and slot -1 lets takeSeat choose the place. Expected points are written in the
 * vehicle's frame and mapped to the world by carToWorld and jeepToWorld.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/collision/posture.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/seat.h"
#include "sim/vehicles/seats.h"
#include "tests/support/seat_worlds.h"
#include "tests/support/vec_checks.h"
#include "world/jeep_components.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::expectNear;

// Expected texts shared by several checks. They are compared in full, so rewording the sentence
// shown to the player fails these tests.
constexpr const char* intactSeatSentence = "Select an intact seat attached to a vehicle.";
constexpr const char* boxedInSentence = "No clear place to stand beside this seat. Move the vehicle to a clear area.";

// The car's yaw of pi/2 maps a point (x, y, z) of its frame to (z, y, -x) from its origin.
Vec3 carToWorld(const World& world, const Vec3& local)
{
    return world.assemblyById(seatrig::car)->position + Vec3{local.z, local.y, -local.x};
}

// Uses the same quarter turn as the car, so a jeep with another yaw, or with any pitch or roll,
// would need a different mapping. A forward of (0, 0, -1) becomes (-1, 0, 0), the direction the
// pose tests expect.
Vec3 jeepToWorld(const World& world, const Vec3& local)
{
    return world.jeepPosition + Vec3{local.z, local.y, -local.x};
}

// Writes the seated state directly, without takeSeat's checks or side effects: the player is not
// moved and the build is not switched to simulated. This reaches states that takeSeat refuses,
// such as sitting in a broken seat.
void seatPlayer(World& world, int32_t assemblyId, int32_t partId, int32_t slot, bool driver)
{
    world.inDriverSeat = driver;
    world.inPassengerSeat = !driver;
    world.seatAssemblyId = assemblyId;
    world.seatPartId = partId;
    world.seatSlot = slot;
    world.character.posture = Posture::Sitting;
}

// The pointer refers to the world's own part, so it is used at once and not kept across changes to
// the parts list.
Part* part(World& world, int32_t id)
{
    return world.findPart(id);
}

TEST(SeatGeometry, SlotsLowSeatsAndControlsByKind)
{
    // Kinds that are no seat have zero places, as have -1 and noPartKind, so any slot number is
    // out of range for them.
    struct SlotCase { int32_t kind; int32_t slots; };
    for (const SlotCase c :
         {SlotCase{kindValue(PartKind::DriverSeat), 1}, SlotCase{kindValue(PartKind::PassengerSeat), 1},
          SlotCase{kindValue(PartKind::DiningChair), 1}, SlotCase{kindValue(PartKind::BusBench), 2},
          SlotCase{kindValue(PartKind::WeatheredPlank), 0}, SlotCase{kindValue(PartKind::GasolineEngine1600), 0},
          SlotCase{-1, 0}, SlotCase{noPartKind, 0}}) {
        EXPECT_EQ(seatSlotCount(c.kind), c.slots) << "kind " << c.kind;
    }

    struct LowCase { const char* name; int32_t kind; Vec3 size; bool low; };
    // A low seat needs one of the two vehicle seat kinds and a stored size close to 0.46 by 0.58
    // by 0.59. An error of 0.0009 is accepted and 0.002 is not. A zero size, meaning the kind's
    // default, does not count as low.
    const LowCase lowCases[] = {
        {"passenger seat", kindValue(PartKind::PassengerSeat), {0.46, 0.58, 0.59}, true},
        {"driver seat within a millimetre", kindValue(PartKind::DriverSeat), {0.4609, 0.5791, 0.59}, true},
        {"two millimetres off", kindValue(PartKind::PassengerSeat), {0.462, 0.58, 0.59}, false},
        {"default size", kindValue(PartKind::PassengerSeat), {0.0, 0.0, 0.0}, false},
        {"a chair of that size", kindValue(PartKind::DiningChair), {0.46, 0.58, 0.59}, false},
    };
    for (const LowCase& c : lowCases) {
        Part seat;
        seat.kind = c.kind;
        seat.size = c.size;
        EXPECT_EQ(isLowSeatPart(seat), c.low) << c.name;
    }

    struct ControlsCase { const char* name; int32_t kind; Vec3 size; Vec3 controls; };
    // The tall pedestal raises the controls by half of its height above 0.810356319: (1.4 -
    // 0.810356319) / 2 = 0.294822, less 0.06 gives 0.234822. The same size on a passenger seat
    // gets no lift, so kind and size both decide.
    const ControlsCase controlsCases[] = {
        {"low seat", kindValue(PartKind::PassengerSeat), {0.46, 0.58, 0.59}, {0.0, -0.07, 0.04}},
        {"tall pedestal",
         kindValue(PartKind::DriverSeat),
         {0.67, 1.4, 0.81},
         {0.0, (1.4 - 0.810356319) / 2.0 - 0.06, -0.061}},
        {"tall passenger seat is no pedestal",
         kindValue(PartKind::PassengerSeat),
         {0.67, 1.4, 0.81},
         {0.0, -0.06, -0.061}},
        {"bench", kindValue(PartKind::BusBench), {0.0, 0.0, 0.0}, {0.0, 0.12, -0.061}},
        {"chair", kindValue(PartKind::DiningChair), {0.0, 0.0, 0.0}, {0.0, 0.12, -0.061}},
        {"plank", kindValue(PartKind::WeatheredPlank), {0.0, 0.0, 0.0}, {0.0, -0.06, -0.061}},
    };
    for (const ControlsCase& c : controlsCases) {
        SCOPED_TRACE(c.name);
        Part seat;
        seat.kind = c.kind;
        seat.size = c.size;
        // The offset is in the seat's own frame with no rotation involved, so the tolerance can be
        // far tighter than the 1e-5 of the world-space checks.
        expectNear(seatControlsOffset(seat), c.controls, 1e-12);
    }
}

TEST(SeatPose, JeepSeatsWhileInstalledAndIntact)
{
    // Components 5 and 6 are the jeep's driver and passenger seats. The same numbers serve as bit
    // positions in jeepComponentMask and as indices into jeepComponentCondition.
    const Vec3 driverOffset = jeepComponentOffset(5);
    const Vec3 passengerOffset = jeepComponentOffset(6);
    struct Case {
        const char* name;
        std::function<void(World&)> change;
        int32_t part;
        int32_t slot;
        bool valid;
        bool driver;
        Vec3 offset;
    };
    const Case cases[] = {
        {"driver seat", [](World&) {}, 0, 0, true, true, driverOffset},
        {"passenger seat", [](World&) {}, -1, 0, true, false, passengerOffset},
        {"driver seat removed", [](World& w) { w.jeepComponentMask &= ~(1u << 5); }, 0, 0, false, false, {}},
        {"passenger seat broken", [](World& w) { w.jeepComponentCondition[6] = 0.0f; }, -1, 0, false, false, {}},
        {"slot 1", [](World&) {}, 0, 1, false, false, {}},
        {"part -2", [](World&) {}, -2, 0, false, false, {}},
        {"no jeep", [](World& w) { w.jeepPresent = false; }, 0, 0, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = seatsWorld();
        c.change(world);
        const SeatPose pose = world.seatPose(0, c.part, c.slot);
        EXPECT_EQ(pose.valid, c.valid);
        // Part and slot are echoed back even for an invalid pose, so a filled-in part id does not
        // mean the seat is usable; valid has to be read.
        EXPECT_EQ(pose.partId, c.part);
        EXPECT_EQ(pose.slot, c.slot);
        if (!c.valid) {
            // A refused pose still has unit forward and up vectors, the unrotated axes, while its
            // seat position is the origin.
            EXPECT_EQ(pose.forward, (Vec3{0.0, 0.0, -1.0}));
            EXPECT_EQ(pose.up, (Vec3{0.0, 1.0, 0.0}));
            EXPECT_EQ(pose.seatPosition, Vec3{});
            continue;
        }
        EXPECT_EQ(pose.driver, c.driver);
        EXPECT_FALSE(pose.lowSeat);
        expectNear(pose.seatPosition, jeepToWorld(world, c.offset), 1e-5);
        // The eyes are 0.6 above the seat position and 0.13 ahead of it, forward being negative z.
        expectNear(pose.eyePoint, jeepToWorld(world, c.offset + Vec3{0.0, 0.6, -0.13}), 1e-5);
        expectNear(pose.forward, {-1.0, 0.0, 0.0}, 1e-6);
        expectNear(pose.up, {0.0, 1.0, 0.0}, 1e-6);
    }
}

TEST(SeatPose, SeatPartsByKindAndSlot)
{
    using namespace seatrig;
    struct Case {
        const char* name;
        int32_t assembly;
        int32_t part;
        int32_t slot;
        bool driver;
        bool low;
        Vec3 seat;  // in the car's frame, or the jeep's for assembly 0
        Vec3 eye;
    };
    // The pedestal's extra height lifts the eye but not the seat position: the seat is at 0.7 and
    // the eye at 0.7 + 0.6 + 0.294822 = 1.594822.
    const double pedestalLift = (1.4 - 0.810356319) / 2.0;
    // Eye height above the seat depends on the kind: 0.6 for the plain driver seats, 0.78 for
    // bench and chair, and 0.649 for the low seat, whose eye point is also 0.018 behind the seat
    // instead of ahead. The two bench places lie 0.2075 either side of the part's centre.
    const Case cases[] = {
        {"driver seat", car, driverSeat, 0, true, false, {0.0, 0.5, -1.0}, {0.0, 1.1, -1.13}},
        {"low seat", car, lowSeat, 0, false, true, {1.0, 0.5, 0.0}, {1.0, 1.149, 0.018}},
        {"bench, left place", car, bench, 0, false, false, {-0.2075, 0.5, 2.0}, {-0.2075, 1.28, 1.87}},
        {"bench, right place", car, bench, 1, false, false, {0.2075, 0.5, 2.0}, {0.2075, 1.28, 1.87}},
        {"tall pedestal", car, pedestal, 0, true, false, {-1.0, 0.7, 0.0}, {-1.0, 1.3 + pedestalLift, -0.13}},
        {"dining chair", car, chair, 0, false, false, {1.0, 0.5, 1.0}, {1.0, 1.28, 0.87}},
        {"driver seat part on the jeep", 0, jeepSeat, 0, true, false, {0.0, 1.2, 1.5}, {0.0, 1.8, 1.37}},
    };
    const World world = seatsWorld();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SeatPose pose = world.seatPose(c.assembly, c.part, c.slot);
        ASSERT_TRUE(pose.valid);
        EXPECT_EQ(pose.driver, c.driver);
        EXPECT_EQ(pose.lowSeat, c.low);
        EXPECT_EQ(pose.assemblyId, c.assembly);
        const auto toWorld = c.assembly == 0 ? jeepToWorld : carToWorld;
        expectNear(pose.seatPosition, toWorld(world, c.seat), 1e-5);
        expectNear(pose.eyePoint, toWorld(world, c.eye), 1e-5);
        // The anchor is asked for by part and slot alone, so the vehicle has to be found from the
        // part. The result is the eye point, not the seat position.
        expectNear(world.seatAnchorPosition(c.part, c.slot), toWorld(world, c.eye), 1e-5);
        expectNear(pose.forward, {-1.0, 0.0, 0.0}, 1e-6);
        expectNear(pose.up, {0.0, 1.0, 0.0}, 1e-6);
    }
}

TEST(SeatPose, RefusesWhatIsNoSeatOfThatVehicle)
{
    using namespace seatrig;
    struct Case { const char* name; int32_t assembly; int32_t part; int32_t slot; };
    // Two rows name an intact seat under the wrong vehicle: assembly and part must belong
    // together. Part 0 stands for the driver seat on the jeep alone, so on a build it names
    // nothing.
    const Case cases[] = {
        {"condition 0", car, brokenSeat, 0},
        {"a plank", car, plank, 0},
        {"bench slot 2", car, bench, 2},
        {"chair slot 1", car, chair, 1},
        {"slot -1", car, driverSeat, -1},
        {"build seat named on the jeep", 0, driverSeat, 0},
        {"jeep-mounted seat named on the build", car, jeepSeat, 0},
        {"missing part", car, 99, 0},
        {"missing build", 5, driverSeat, 0},
        {"part 0 of a build", car, 0, 0},
        {"negative vehicle", -1, driverSeat, 0},
    };
    const World world = seatsWorld();
    for (const Case& c : cases) {
        EXPECT_FALSE(world.seatPose(c.assembly, c.part, c.slot).valid) << c.name;
    }
    // A missing part leaves the anchor at the player.
    EXPECT_EQ(world.seatAnchorPosition(99, 0), world.playerPosition);
}

TEST(TakeSeat, RefusesInCheckOrderAndChangesNothing)
{
    using namespace seatrig;
    // The field order is occupant, vehicle, part, driver flag, mass, slot. The ids and the slot
    // are all integers, so a swapped pair would still compile.
    const auto occupant = [](int32_t assembly, int32_t partId, int32_t slot, bool driver) {
        return SeatOccupancy{5, assembly, partId, driver, 80.0f, slot};
    };
    // Reach is measured from the seat position, and 5.0001 is barely past the limit. The next test
    // accepts exactly 5.0.
    const auto farFromDriverSeat = [](World& w) {
        w.playerPosition = w.seatPose(car, driverSeat, 0).seatPosition + Vec3{0.0, 0.0, 5.0001};
    };
    struct Case {
        const char* name;
        std::function<void(World&)> change;
        // A row picks takeSeat or takeSeatByPart here, because the two start their checks in a
        // different order.
        std::function<bool(World&, std::string&)> action;
        const char* sentence;
    };
    // Several rows break two rules at once, and the sentence shows which check comes first.
    // takeSeat reports being seated before a missing seat, takeSeatByPart the reverse. A full
    // bench comes before distance, distance before a taken seat, and another driver before the
    // hitch. Reordering the checks changes what the player reads and fails here.
    const Case cases[] = {
        {"seated, asking for a missing seat", [](World& w) { seatPlayer(w, car, lowSeat, 0, false); },
         [](World& w, std::string& m) { return w.takeSeat(car, 99, m, -1); }, "Leave your current seat first."},
        {"missing part, asked while seated", [](World& w) { seatPlayer(w, car, lowSeat, 0, false); },
         [](World& w, std::string& m) { return w.takeSeatByPart(99, m, 0); }, "Seat no longer exists."},
        {"both bench places taken, from afar",
         [&](World& w) {
             w.seatOccupants = {occupant(car, bench, 1, false), occupant(car, bench, 0, false)};
             w.playerPosition = w.playerPosition + Vec3{0.0, 0.0, 30.0};
         },
         [](World& w, std::string& m) { return w.takeSeat(car, bench, m, -1); }, "That seat is fully occupied."},
        {"broken seat", [](World&) {}, [](World& w, std::string& m) { return w.takeSeatByPart(brokenSeat, m, 0); },
         intactSeatSentence},
        {"broken seat, place chosen", [](World&) {},
         [](World& w, std::string& m) { return w.takeSeat(car, brokenSeat, m, -1); }, intactSeatSentence},
        {"plank, place chosen", [](World&) {}, [](World& w, std::string& m) { return w.takeSeat(car, plank, m, -1); },
         intactSeatSentence},
        {"seat of another vehicle", [](World&) {},
         [](World& w, std::string& m) { return w.takeSeat(0, driverSeat, m, 0); }, intactSeatSentence},
        {"bench slot 2", [](World&) {}, [](World& w, std::string& m) { return w.takeSeat(car, bench, m, 2); },
         intactSeatSentence},
        {"slot -2", [](World&) {}, [](World& w, std::string& m) { return w.takeSeat(car, chair, m, -2); },
         intactSeatSentence},
        {"jeep seat removed, place chosen", [](World& w) { w.jeepComponentMask &= ~(1u << 5); },
         [](World& w, std::string& m) { return w.takeSeat(0, 0, m, -1); }, intactSeatSentence},
        {"just beyond reach, seat taken",
         [&](World& w) {
             farFromDriverSeat(w);
             w.seatOccupants = {occupant(car, driverSeat, 0, true)};
         },
         [](World& w, std::string& m) { return w.takeSeat(car, driverSeat, m, 0); }, "Move closer to that seat."},
        {"taken, by a driver", [&](World& w) { w.seatOccupants = {occupant(car, driverSeat, 0, true)}; },
         [](World& w, std::string& m) { return w.takeSeat(car, driverSeat, m, 0); }, "That seat is already occupied."},
        {"bench place taken", [&](World& w) { w.seatOccupants = {occupant(car, bench, 1, false)}; },
         [](World& w, std::string& m) { return w.takeSeat(car, bench, m, 1); }, "That seat is already occupied."},
        {"another driver on the build, build hitched",
         [&](World& w) {
             // The other driver sits on the pedestal, not in the seat asked for: a vehicle takes
             // one driver, however many driver seats it has.
             w.seatOccupants = {occupant(car, pedestal, 0, true)};
             w.findAssembly(car)->hitched = true;
         },
         [](World& w, std::string& m) { return w.takeSeat(car, driverSeat, m, -1); },
         "Someone is already driving this vehicle."},
        {"another driver in the jeep", [&](World& w) { w.seatOccupants = {occupant(0, 0, 0, true)}; },
         [](World& w, std::string& m) { return w.takeSeatByPart(jeepSeat, m, 0); },
         "Someone is already driving this vehicle."},
        {"hitched build", [](World& w) { w.findAssembly(car)->hitched = true; },
         [](World& w, std::string& m) { return w.takeSeat(car, pedestal, m, 0); },
         "Unhitch this build before driving it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = seatsWorld();
        c.change(world);
        // Copied after the row's change, so the comparison covers only what the refused call did.
        const World before = world;
        std::string message = "stale";
        EXPECT_FALSE(c.action(world, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(TakeSeat, SeatsTheDriverAtExactlyFiveMetresAndHandsTheBuildToThePhysics)
{
    using namespace seatrig;
    World world = seatsWorld();
    const SeatPose pose = world.seatPose(car, driverSeat, 0);
    // The limit is inclusive: exactly 5.0 from the seat is still within reach.
    world.playerPosition = pose.seatPosition + Vec3{0.0, 0.0, 5.0};
    // Walking and platform state gets non-default values first, so the reset values checked after
    // sitting down must have been written by the call.
    world.playerYaw = 1.0f;
    world.playerPitch = 0.3f;
    world.verticalSpeed = 2.0f;
    world.heightAboveGround = 0.4f;
    world.character.groundSpeed = 3.0f;
    world.character.running = true;
    world.platformOwner = 0;
    world.platformLocalPosition = {1.0, 2.0, 3.0};
    world.platformYaw = 0.5f;

    std::string message = "stale";
    // Slot -1 on a seat with one place resolves to 0, and it is the resolved slot that must be
    // stored, not the -1 that was passed.
    ASSERT_TRUE(world.takeSeatByPart(driverSeat, message, -1)) << message;
    EXPECT_EQ(message, "");
    EXPECT_TRUE(world.inDriverSeat);
    EXPECT_FALSE(world.inPassengerSeat);
    EXPECT_EQ(world.seatAssemblyId, car);
    EXPECT_EQ(world.seatPartId, driverSeat);
    EXPECT_EQ(world.seatSlot, 0);
    // A driver switches the build to simulated; a passenger leaves that flag alone, as the next
    // test shows.
    EXPECT_TRUE(world.assemblyById(car)->simulated);
    EXPECT_EQ(world.playerPosition, pose.seatPosition);
    // The view of a seated player is relative to the seat, so it restarts at zero. Leaving adds
    // the vehicle's yaw back.
    EXPECT_EQ(world.playerYaw, 0.0f);
    EXPECT_EQ(world.playerPitch, 0.0f);
    EXPECT_EQ(world.verticalSpeed, 0.0f);
    EXPECT_EQ(world.heightAboveGround, 0.0f);
    EXPECT_EQ(world.character.posture, Posture::Sitting);
    EXPECT_EQ(world.character.groundSpeed, 0.0f);
    EXPECT_FALSE(world.character.running);
    EXPECT_EQ(world.platformOwner, -1);
    EXPECT_EQ(world.platformLocalPosition, Vec3{});
    EXPECT_EQ(world.platformYaw, 0.0f);
    // The acting player's own seat counts as taken although the test adds no entry for it to
    // seatOccupants.
    EXPECT_TRUE(world.isSeatTaken(car, driverSeat, 0));
    EXPECT_FALSE(world.isSeatTaken(car, driverSeat, 1));
    EXPECT_TRUE(world.isVehicleOccupied(car));
    EXPECT_FALSE(world.isVehicleOccupied(0));
}

TEST(TakeSeat, PassengersLeaveTheBuildToItself)
{
    using namespace seatrig;
    World world = seatsWorld();
    std::string message;
    ASSERT_TRUE(world.takeSeat(car, chair, message, 0)) << message;
    EXPECT_TRUE(world.inPassengerSeat);
    EXPECT_FALSE(world.inDriverSeat);
    EXPECT_FALSE(world.assemblyById(car)->simulated);
}

TEST(TakeSeat, JeepSeatsIncludingADriverSeatPartMountedOnIt)
{
    struct Case { const char* name; int32_t assembly; int32_t part; bool driver; };
    // A driver seat part mounted on the jeep is named with assembly 0 like the jeep's own seats,
    // and only its part id tells them apart. Driving the jeep must leave the car's simulated flag
    // off.
    const Case cases[] = {
        {"jeep driver seat", 0, 0, true},
        {"jeep passenger seat", 0, -1, false},
        {"driver seat part on the jeep", 0, seatrig::jeepSeat, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = seatsWorld();
        // Puts the player within reach of all three seats.
        world.playerPosition = world.jeepPosition;
        std::string message;
        ASSERT_TRUE(world.takeSeat(c.assembly, c.part, message, -1)) << message;
        EXPECT_EQ(world.inDriverSeat, c.driver);
        EXPECT_EQ(world.seatAssemblyId, 0);
        EXPECT_EQ(world.seatPartId, c.part);
        EXPECT_FALSE(world.assemblyById(seatrig::car)->simulated);
    }
    // Given the part id alone, the vehicle is read from the part. Here 0 is a real answer, the
    // jeep, and not a sign that no vehicle was found.
    World world = seatsWorld();
    std::string message;
    ASSERT_TRUE(world.takeSeatByPart(seatrig::jeepSeat, message, 0)) << message;
    EXPECT_EQ(world.seatAssemblyId, 0);
    EXPECT_TRUE(world.inDriverSeat);
}

TEST(TakeSeat, BenchChoosesTheNearerFreePlace)
{
    using namespace seatrig;
    struct Case { const char* name; double across; std::vector<int32_t> taken; int32_t slot; };
    // across: the player's offset along the bench (its +x, the right place), 2 m in front.
    const Case cases[] = {
        {"nearer the right place", 0.3, {}, 1},
        {"nearer the left place", -0.3, {}, 0},
        {"level with both: the lower slot", 0.0, {}, 0},
        {"nearer place taken", -0.3, {0}, 1},
        {"the other place taken", -0.3, {1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = seatsWorld();
        world.findAssembly(car)->yaw = 0.0f;  // bench along world x, so a tie is exact
        for (const int32_t slot : c.taken) {
            world.seatOccupants.push_back(SeatOccupancy{9, car, bench, false, 70.0f, slot});
        }
        // Read after the yaw change, because turning the car moves the bench with it.
        world.playerPosition = world.partWorldPosition(*part(world, bench)) + Vec3{c.across, 0.0, -2.0};
        std::string message;
        ASSERT_TRUE(world.takeSeat(car, bench, message, -1)) << message;
        EXPECT_EQ(world.seatSlot, c.slot);
        EXPECT_EQ(world.playerPosition, world.seatPose(car, bench, c.slot).seatPosition);
    }
}

TEST(UpdateSeatedPlayer, CarriesThePlayerWithAMovingBuild)
{
    using namespace seatrig;
    World world = seatsWorld();
    std::string message;
    ASSERT_TRUE(world.takeSeat(car, bench, message, 1)) << message;
    Assembly& build = *world.findAssembly(car);
    // Shift, turn and tilt are applied together, so a player position that was merely translated
    // would not match the new pose.
    build.position = build.position + Vec3{3.0, 0.5, -2.0};
    build.yaw = 1.2f;
    build.pitch = 0.1f;
    // Leftovers of walking, set after sitting down: the update has to clear them as well, not just
    // takeSeat.
    world.platformOwner = car;
    world.verticalSpeed = 1.0f;
    world.character.groundSpeed = 2.0f;

    world.updateSeatedPlayer();
    EXPECT_EQ(world.playerPosition, world.seatPose(car, bench, 1).seatPosition);
    EXPECT_EQ(world.platformOwner, -1);
    EXPECT_EQ(world.verticalSpeed, 0.0f);
    EXPECT_EQ(world.character.groundSpeed, 0.0f);
    EXPECT_EQ(world.character.posture, Posture::Sitting);
    EXPECT_TRUE(world.inPassengerSeat);

    // Nothing happens to a player on foot.
    World walking = seatsWorld();
    // A seated update would clear this owner; on foot it must survive.
    walking.platformOwner = car;
    const World before = walking;
    walking.updateSeatedPlayer();
    EXPECT_TRUE(walking == before);
}

TEST(UpdateSeatedPlayer, LosingTheSeatUnseatsWhereThePlayerSat)
{
    using namespace seatrig;
    struct Case { const char* name; int32_t assembly; int32_t part; std::function<void(World&)> lose; };
    // The rows break different links: the part's existence, its condition, its vehicle and the
    // jeep component. In the third the bench is still intact but no longer belongs to the vehicle
    // the player is seated on, and that is enough to lose the seat.
    const Case cases[] = {
        {"bench removed", car, bench,
         [](World& w) { std::erase_if(w.parts, [](const Part& p) { return p.id == bench; }); }},
        {"bench broken", car, bench, [](World& w) { w.findPart(bench)->condition = 0.0f; }},
        {"bench moved to another build", car, bench, [](World& w) { w.findPart(bench)->assemblyId = 2; }},
        {"jeep seat taken out", 0, 0, [](World& w) { w.jeepComponentMask &= ~(1u << 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = seatsWorld();
        std::string message;
        ASSERT_TRUE(world.takeSeat(c.assembly, c.part, message, -1)) << message;
        c.lose(world);
        // Read before the update, to show that losing a seat leaves the player in place and does
        // not look for a standing spot.
        const Vec3 where = world.playerPosition;
        world.platformOwner = car;
        world.platformLocalPosition = {1.0, 2.0, 3.0};
        world.platformYaw = 0.5f;

        world.updateSeatedPlayer();
        EXPECT_FALSE(world.isPlayerSeated());
        EXPECT_EQ(world.seatAssemblyId, 0);
        EXPECT_EQ(world.seatPartId, 0);
        EXPECT_EQ(world.seatSlot, 0);
        EXPECT_EQ(world.playerPosition, where);
        // The posture stays Sitting although no seat is held any more, and validateSeating accepts
        // that. leaveSeat differs here: with its seat gone it ends in Standing.
        EXPECT_EQ(world.character.posture, Posture::Sitting);
        EXPECT_EQ(world.platformOwner, -1);
        EXPECT_EQ(world.platformLocalPosition, Vec3{});
        EXPECT_EQ(world.platformYaw, 0.0f);
        std::string verdict;
        EXPECT_TRUE(world.validateSeating(verdict)) << verdict;
    }
}

TEST(LeaveSeat, PrefersTheBusFloorWithinTwoMetresThenAnySurface)
{
    using namespace busrig;
    // A free-standing block 7 m across and 2.5 m tall around the whole bus, square to it.
    const auto walledIn = [](World& w) {
        Part block;
        // Takes the id from the world's counter and advances it, so the block does not share an id
        // with a part created later.
        block.id = w.nextPartId++;
        block.kind = kindValue(PartKind::PlywoodPanel);
        // Raised by half of the block's height of 2.5, which puts its base level with the bus
        // origin.
        block.position = w.assemblyById(bus)->position + Vec3{0.0, 1.25, 0.0};
        block.size = {7.0, 2.5, 7.0};
        block.yaw = w.assemblyById(bus)->yaw;
        w.parts.push_back(block);
    };
    struct Case {
        const char* name;
        double floorLength;
        bool crates;
        std::function<void(World&)> change;
        Vec3 spot;      // in the bus frame; y is checked against the surface below instead
        bool onFloor;   // else on the ground
    };
    // With room on the floor the player steps 0.75 ahead, or 2.0 when crates block the nearer
    // part. A floor 0.8 long has no room at 0.75, so the ground beside the bus is used. The block
    // reaches 7 / 2 = 3.5 to each side, and the spot beyond it is at 4.0.
    const Case cases[] = {
        {"room on the floor ahead", 8.0, false, [](World&) {}, {0.0, 0.0, -0.75}, true},
        {"floor blocked up to 1.6 m", 8.0, true, [](World&) {}, {0.0, 0.0, -2.0}, true},
        {"no floor to stand on", 0.8, false, [](World&) {}, {0.75, 0.0, 0.0}, false},
        {"walled in up to 3.5 m", 0.8, false, walledIn, {4.0, 0.0, 0.0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = busSeatWorld(c.floorLength, c.crates, 0.0);
        c.change(world);
        std::string message = "stale";
        ASSERT_TRUE(world.leaveSeat(message)) << message;
        EXPECT_EQ(message, "");

        // Converted back into the bus frame, so the expected spots do not depend on where the bus
        // stands or how it is turned.
        const Vec3 local = world.worldPointToAssembly(false, bus, world.playerPosition);
        EXPECT_NEAR(local.x, c.spot.x, 1e-4);
        EXPECT_NEAR(local.z, c.spot.z, 1e-4);
        if (c.onFloor) {
            EXPECT_NEAR(local.y, 1.05, 0.01);
            // Standing on the bus floor makes the bus the player's platform. The local position is
            // stored exactly as the conversion above gives it, together with the bus yaw of 0.7.
            EXPECT_EQ(world.platformOwner, bus);
            EXPECT_EQ(world.platformLocalPosition, local);
            EXPECT_EQ(world.platformYaw, 0.7f);
        } else {
            EXPECT_NEAR(world.playerPosition.y, world.groundHeight(world.playerPosition.x, world.playerPosition.z),
                        0.01);
            EXPECT_EQ(world.platformOwner, -1);
            EXPECT_EQ(world.platformLocalPosition, Vec3{});
        }
        EXPECT_FALSE(world.isPlayerSeated());
        EXPECT_EQ(world.seatAssemblyId, 0);
        EXPECT_EQ(world.seatPartId, 0);
        EXPECT_EQ(world.character.posture, Posture::Standing);
        EXPECT_NEAR(world.playerYaw, 0.2f + 0.7f, 1e-6f);  // the seat's heading regained
        EXPECT_EQ(world.playerPitch, 0.0f);
    }
}

TEST(LeaveSeat, BoxedInStaysSeated)
{
    // A narrow floor lifted 20 m: nothing to stand on within reach.
    World world = busSeatWorld(0.8, false, 20.0);
    // A refusal must not release the seat halfway: position, posture and seat ids all have to stay
    // as they were.
    const World before = world;
    std::string message;
    EXPECT_FALSE(world.leaveSeat(message));
    EXPECT_EQ(message, boxedInSentence);
    EXPECT_TRUE(world == before);
    // The first call left the world unchanged, so the thunk starts from the same state and must
    // give the same answer.
    EXPECT_FALSE(World::leaveSeatThunk(world, message));
    EXPECT_EQ(message, boxedInSentence);
}

TEST(LeaveSeat, WithoutAUsableSeat)
{
    // On foot: nothing to do.
    World walking = seatsWorld();
    const World before = walking;
    std::string message = "stale";
    // Having no seat to leave counts as success, and the old message is cleared.
    EXPECT_TRUE(walking.leaveSeat(message));
    EXPECT_EQ(message, "");
    EXPECT_TRUE(walking == before);

    // The seat is gone: the player stands up where it sat.
    World world = busSeatWorld(8.0, false, 20.0);
    // The floor is 8.0 long with no crates, so there would be room to step ahead. With the seat
    // part gone there is no valid pose to step from, and the player stays where it is.
    std::erase_if(world.parts, [](const Part& p) { return p.id == busrig::seat; });
    world.platformOwner = busrig::bus;
    const Vec3 where = world.playerPosition;
    EXPECT_TRUE(World::leaveSeatThunk(world, message));
    EXPECT_FALSE(world.isPlayerSeated());
    EXPECT_EQ(world.seatAssemblyId, 0);
    EXPECT_EQ(world.seatPartId, 0);
    EXPECT_EQ(world.playerPosition, where);
    EXPECT_EQ(world.character.posture, Posture::Standing);
    EXPECT_EQ(world.platformOwner, -1);
}

TEST(ValidateSeating, OneSentencePerBrokenState)
{
    using namespace seatrig;
    struct Case { const char* name; std::function<void(World&)> change; const char* sentence; };
    // The row with both flags has a valid seat, so the conflict alone is reported. On foot, a
    // leftover slot or part id is enough to fail. The seat's role counts too: a driver seat held
    // as passenger is as wrong as a bench held as driver.
    const Case cases[] = {
        {"on foot", [](World&) {}, ""},
        {"driving the build", [](World& w) { seatPlayer(w, car, driverSeat, 0, true); }, ""},
        {"riding the bench", [](World& w) { seatPlayer(w, car, bench, 1, false); }, ""},
        {"driving the jeep", [](World& w) { seatPlayer(w, 0, 0, 0, true); }, ""},
        {"both flags",
         [](World& w) {
             seatPlayer(w, car, driverSeat, 0, true);
             w.inPassengerSeat = true;
         },
         "A player cannot drive and occupy a passenger seat at once."},
        {"on foot with a seat slot", [](World& w) { w.seatSlot = 1; }, "An unseated player retains a vehicle seat."},
        {"on foot with a seat part", [](World& w) { w.seatPartId = driverSeat; },
         "An unseated player retains a vehicle seat."},
        {"passenger in a driver seat", [](World& w) { seatPlayer(w, car, driverSeat, 0, false); },
         "The occupied vehicle seat is missing or unavailable."},
        {"driver on the bench", [](World& w) { seatPlayer(w, car, bench, 0, true); },
         "The occupied vehicle seat is missing or unavailable."},
        {"seat broken", [](World& w) { seatPlayer(w, car, brokenSeat, 0, false); },
         "The occupied vehicle seat is missing or unavailable."},
        {"driving a hitched build",
         [](World& w) {
             // The seat itself is valid and only the hitch makes the state wrong. takeSeat would
             // refuse it, so it is written directly.
             seatPlayer(w, car, driverSeat, 0, true);
             w.findAssembly(car)->hitched = true;
         },
         "A hitched build cannot be driven."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = seatsWorld();
        c.change(world);
        std::string message = "stale";
        // An empty sentence in the table means the state is accepted, so one column gives both the
        // expected return value and the expected message.
        EXPECT_EQ(world.validateSeating(message), std::string(c.sentence).empty());
        EXPECT_EQ(message, c.sentence);
    }
}

TEST(VehicleRiders, EachUsableSeatOnceWithClampedMassAboveTheSeat)
{
    using namespace seatrig;
    World world = seatsWorld();
    // Masses are held between 1 and 300, so 500 counts as 300 and 0.5 as 1. The second entry for
    // bench place 0 is dropped because the first already holds it, and the broken seat carries
    // nobody.
    world.seatOccupants = {
        SeatOccupancy{2, car, bench, false, 500.0f, 0},
        SeatOccupancy{3, car, bench, false, 80.0f, 0},   // the same place again
        SeatOccupancy{4, car, bench, false, 0.5f, 1},
        SeatOccupancy{5, car, brokenSeat, false, 80.0f, 0},
        SeatOccupancy{6, 0, -1, false, 60.0f, 0},         // in the jeep
        SeatOccupancy{7, 0, jeepSeat, true, 70.0f, 0},
    };
    // The acting player is not in the list but comes after its riders, here third with a mass of
    // 72.
    seatPlayer(world, car, driverSeat, 0, true);

    const std::vector<SeatRider> riders = world.vehicleRiders(car);
    ASSERT_EQ(riders.size(), 3u);
    EXPECT_EQ(riders[0].mass, 300.0f);
    // Points are in the vehicle's frame and 0.15 above the seat position: 0.5 + 0.15 = 0.65.
    expectNear(riders[0].point, {-0.2075, 0.65, 2.0}, 1e-5);
    EXPECT_EQ(riders[1].mass, 1.0f);
    expectNear(riders[1].point, {0.2075, 0.65, 2.0}, 1e-5);
    EXPECT_EQ(riders[2].mass, 72.0f);
    expectNear(riders[2].point, {0.0, 0.65, -1.0}, 1e-5);
    // The sum uses the clamped masses: 300 + 1 + 72 = 373.
    EXPECT_EQ(world.riderMass(car), 373.0f);

    const std::vector<SeatRider> jeepRiders = world.vehicleRiders(0);
    ASSERT_EQ(jeepRiders.size(), 2u);
    // The jeep's own seat and the seat part mounted on it both count. The mounted one is at height
    // 1.2 + 0.15 = 1.35, and the masses add up to 60 + 70 = 130.
    expectNear(jeepRiders[0].point, jeepComponentOffset(6) + Vec3{0.0, 0.15, 0.0}, 1e-5);
    expectNear(jeepRiders[1].point, {0.0, 1.35, 1.5}, 1e-5);
    EXPECT_EQ(world.riderMass(0), 130.0f);

    // The acting player's own seat counts once even when listed for another player.
    world.seatOccupants = {SeatOccupancy{2, car, driverSeat, true, 90.0f, 0}};
    // The listed entry claims the seat first, so its 90 is used. Adding the player's own 72 as
    // well would give 162.
    EXPECT_EQ(world.riderMass(car), 90.0f);
}

}  // namespace
}  // namespace korvale
