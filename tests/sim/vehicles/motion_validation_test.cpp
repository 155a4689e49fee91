/*
 * Checks validateMechanical, which judges a World's mechanical state and names the first fault it
 * finds. The tests are mostly tables: expectRows builds a fresh rig per row, applies one change
 * and compares both the result and the exact message. Rows on either side of a limit pin its
 * value, and rows with two faults pin the order of the checks, which runs from seating through
 * links and part rotation to build motion. A larger World full of valid links tests the connection
 * limit.
 */
#include "sim/vehicles/motion_validation.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "sim/construction/part.h"
#include "sim/vehicles/mechanical_link.h"
#include "tests/support/engine_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using namespace drivetrainrig;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr const char* linkSentence = "Invalid, duplicated, or detached mechanical connection.";
constexpr const char* rotationSentence = "Invalid rotating part state.";

// The drivetrain rig (four links, bearings, wheels) plus a second build, id 2, at rest.
World rigWorld()
{
    World world = drivetrainRigWorld();
    Assembly second;
    second.id = 2;
    second.position = {20.0, 0.0, 0.0};
    world.assemblies.push_back(second);
    world.nextAssemblyId = 3;
    return world;
}

// The rig with 65 more drive shafts on its car and valid, distinct shaft-to-shaft links
// until the World holds count connections.
World manyLinksWorld(std::size_t count)
{
    World world = rigWorld();
    constexpr int32_t firstShaft = 100;
    // 65 shafts give 65 * 64 = 4160 ordered pairs, enough for the 4093 links still needed to reach
    // 4097 after the rig's four; 64 shafts would give 4032 and fall short.
    constexpr int32_t shaftCount = 65;
    for (int32_t id = firstShaft; id < firstShaft + shaftCount; ++id) {
        Part shaftPart;
        shaftPart.id = id;
        shaftPart.kind = kindValue(PartKind::DriveShaft);
        shaftPart.assemblyId = car;
        shaftPart.parentPartId = frame;
        world.parts.push_back(shaftPart);
    }
    world.nextPartId = firstShaft + shaftCount;
    for (int32_t from = firstShaft; from < firstShaft + shaftCount; ++from) {
        // The count is tested in the inner loop, so once it is reached the remaining outer passes
        // add nothing. An ordered pair comes up once, which keeps the links distinct.
        for (int32_t to = firstShaft; to < firstShaft + shaftCount && world.mechanicalLinks.size() < count; ++to) {
            if (from != to) {
                world.mechanicalLinks.push_back(MechanicalLink{from, to, mechanicalDriveLink});
            }
        }
    }
    return world;
}

// Lets a table row write a field in one expression. The id must name a part of that World.
Part& partWithId(World& world, int32_t id)
{
    Part* part = world.findPart(id);
    EXPECT_NE(part, nullptr);
    return *part;
}

struct Row {
    const char* name;
    // A std::function and not a function pointer, because rows of the order test capture other
    // lambdas.
    std::function<void(World&)> mutate;
    std::string message;  // empty: the World passes
};

// An empty message in a row asks for two things: the validator must return true, and it must clear
// the "stale" text. With a rig of its own, no row can affect the next.
void expectRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world = rigWorld();
        row.mutate(world);
        std::string message = "stale";
        EXPECT_EQ(world.validateMechanical(message), row.message.empty());
        EXPECT_EQ(message, row.message);
    }
}

TEST(ValidateMechanical, ConnectionCountAndDuplicates)
{
    std::string message = "stale";
    World full = manyLinksWorld(maxMechanicalLinks);
    ASSERT_EQ(full.mechanicalLinks.size(), 4096u);
    EXPECT_TRUE(full.validateMechanical(message)) << message;
    EXPECT_EQ(message, "");

    // The links are valid and distinct here too, so being one over the limit is the only fault.
    World over = manyLinksWorld(maxMechanicalLinks + 1);
    ASSERT_EQ(over.mechanicalLinks.size(), 4097u);
    EXPECT_FALSE(over.validateMechanical(message));
    EXPECT_EQ(message, "Too many mechanical connections.");

    expectRows({
        {"the rig as built", [](World&) {}, ""},
        {"same parts and type twice, both valid",
         [](World& w) { w.mechanicalLinks.push_back(w.mechanicalLinks[2]); }, linkSentence},
        {"same parts, other type",
         [](World& w) { w.mechanicalLinks.push_back(MechanicalLink{seat, frontBearing, mechanicalDriverLink}); }, ""},
        {"reversed shaft link is another connection",
         [](World& w) {
             // Part 30 becomes a second shaft. Index 4 has to hold the shaft, because the links
             // below use part 30 as both source and target of a drive link, and a shaft is the
             // kind that fits both. Copying an element of the vector into itself is allowed by
             // push_back.
             w.parts.push_back(w.parts[4]);
             w.parts.back().id = 30;
             w.nextPartId = 31;
             w.mechanicalLinks.push_back(MechanicalLink{shaft, 30, mechanicalDriveLink});
             w.mechanicalLinks.push_back(MechanicalLink{30, shaft, mechanicalDriveLink});
         },
         ""},
        {"a part gone", [](World& w) { w.mechanicalLinks.push_back(MechanicalLink{engine, 99, mechanicalDriveLink}); },
         linkSentence},
        {"across builds",
         [](World& w) {
             // The shaft stays on the car, so its drive link to the rear bearing now joins two
             // builds.
             partWithId(w, rearBearing).assemblyId = 2;
             partWithId(w, rearWheel).assemblyId = 2;
         },
         linkSentence},
        {"unknown type", [](World& w) { w.mechanicalLinks[0].type = 3; }, linkSentence},
    });
}

TEST(ValidateMechanical, RotationFieldsOfEveryPart)
{
    // Angles may reach 3.15, a little over pi, and 3.16 is refused; the row on the frame shows
    // that parts other than bearings and wheels are tested as well. The upper steering ratio is
    // pi/2 as a float, 1.5707964, and has to pass. A bearing's speed may be 80.01 although its top
    // speed may not exceed 60, so the two are checked independently of each other.
    expectRows({
        {"turn 3.15", [](World& w) { partWithId(w, frontBearing).turnAngle = 3.15f; }, ""},
        {"turn 3.16", [](World& w) { partWithId(w, frontBearing).turnAngle = 3.16f; }, rotationSentence},
        {"turn -3.16 on a plank", [](World& w) { partWithId(w, frame).turnAngle = -3.16f; }, rotationSentence},
        {"turn not a number", [](World& w) { partWithId(w, frontBearing).turnAngle = nan; }, rotationSentence},
        {"spin -3.15", [](World& w) { partWithId(w, rearWheel).spinAngle = -3.15f; }, ""},
        {"spin 3.16", [](World& w) { partWithId(w, rearWheel).spinAngle = 3.16f; }, rotationSentence},
        {"steer ratio 0.04", [](World& w) { partWithId(w, frontBearing).steerRatio = 0.04f; }, rotationSentence},
        {"steer ratio 0.05", [](World& w) { partWithId(w, frontBearing).steerRatio = 0.05f; }, ""},
        {"steer ratio pi/2", [](World& w) { partWithId(w, frontBearing).steerRatio = 1.5707964f; }, ""},
        {"steer ratio 1.58", [](World& w) { partWithId(w, frontBearing).steerRatio = 1.58f; }, rotationSentence},
        {"mode -1", [](World& w) { partWithId(w, frontBearing).bearingMode = -1; }, rotationSentence},
        {"mode 3", [](World& w) { partWithId(w, frontBearing).bearingMode = 3; }, rotationSentence},
        {"speed 80.01", [](World& w) { partWithId(w, rearBearing).bearingSpeed = 80.01f; }, ""},
        {"speed 80.02", [](World& w) { partWithId(w, rearBearing).bearingSpeed = 80.02f; }, rotationSentence},
        {"speed -80.02", [](World& w) { partWithId(w, rearBearing).bearingSpeed = -80.02f; }, rotationSentence},
        {"top speed 0.1", [](World& w) { partWithId(w, rearBearing).bearingMaxSpeed = 0.1f; }, ""},
        {"top speed 0.09", [](World& w) { partWithId(w, rearBearing).bearingMaxSpeed = 0.09f; }, rotationSentence},
        {"top speed 60", [](World& w) { partWithId(w, rearBearing).bearingMaxSpeed = 60.0f; }, ""},
        // Anything a bearing command may set beyond 60 would be refused here.
        {"top speed 60.01", [](World& w) { partWithId(w, rearBearing).bearingMaxSpeed = 60.01f; }, rotationSentence},
        {"top speed 100", [](World& w) { partWithId(w, rearBearing).bearingMaxSpeed = 100.0f; }, rotationSentence},
        {"torque 1", [](World& w) { partWithId(w, rearBearing).bearingMaxTorque = 1.0f; }, ""},
        {"torque 0.99", [](World& w) { partWithId(w, rearBearing).bearingMaxTorque = 0.99f; }, rotationSentence},
        {"torque 2000", [](World& w) { partWithId(w, rearBearing).bearingMaxTorque = 2000.0f; }, ""},
        {"torque 2000.5", [](World& w) { partWithId(w, rearBearing).bearingMaxTorque = 2000.5f; }, rotationSentence},
    });
}

// The message prints the build's motion as it stands and names one field. Rows with two faults fix
// the order: velocity and spin are tested for being finite before the speed limits, and the scalar
// speed is tested before the wheel count.
TEST(ValidateMechanical, BuildMotionNamesTheFirstFailingField)
{
    // Velocity and spin are limited by the length of the vector: {6, -6, 7} gives sqrt(36 + 36 +
    // 49) = 11 and passes, though its components add up to 19 in size.
    expectRows({
        {"exactly 101 m/s", [](World& w) { w.assemblies[0].velocity = {101.0, 0.0, 0.0}; }, ""},
        {"101.01 m/s", [](World& w) { w.assemblies[0].velocity = {101.01, 0.0, 0.0}; },
         "Invalid assembly motion. assembly=1 field=linear_speed velocity=101.010000,0.000000,0.000000 "
         "angular=0.000000,0.000000,0.000000 speed=0.000000 wheels=0 hitched=0 parent=0"},
        {"spinning at 11.5 rad/s", [](World& w) { w.assemblies[0].angularVelocity = {0.0, 11.5, 0.0}; },
         "Invalid assembly motion. assembly=1 field=angular_speed velocity=0.000000,0.000000,0.000000 "
         "angular=0.000000,11.500000,0.000000 speed=0.000000 wheels=0 hitched=0 parent=0"},
        {"spinning at 11 rad/s over three axes",
         [](World& w) { w.assemblies[0].angularVelocity = {6.0, -6.0, 7.0}; }, ""},
        {"huge finite velocity on the second build",
         [](World& w) {
             // The first build is at rest, so the message names assembly 2. With six decimals,
             // 1e22 takes 23 digits before the point, and the message must have room for them.
             // Both powers of ten are exact in a double, so the expected text holds no rounding
             // digits.
             w.assemblies[1].velocity = {1e20, -1e22, 0.0};
             w.assemblies[1].speed = 1.5f;
             w.assemblies[1].groundedWheels = 2;
             w.assemblies[1].hitched = true;
             w.assemblies[1].towParentId = 1;
         },
         "Invalid assembly motion. assembly=2 field=linear_speed velocity=100000000000000000000.000000,"
         "-10000000000000000000000.000000,0.000000 angular=0.000000,0.000000,0.000000 speed=1.500000 "
         "wheels=2 hitched=1 parent=1"},
        {"velocity not finite, also spinning",
         [](World& w) {
             w.assemblies[0].velocity = {nan, -infinity, infinity};
             w.assemblies[0].angularVelocity = {0.0, 50.0, 0.0};
         },
         "Invalid assembly motion. assembly=1 field=velocity_nonfinite velocity=nan,-inf,inf "
         "angular=0.000000,50.000000,0.000000 speed=0.000000 wheels=0 hitched=0 parent=0"},
        {"angular not finite, also too fast",
         [](World& w) {
             // On its own, 200 m/s would be reported as linear_speed; the spin that is not a
             // number is named instead.
             w.assemblies[0].velocity = {200.0, 0.0, 0.0};
             w.assemblies[0].angularVelocity = {0.0, 0.0, nan};
         },
         "Invalid assembly motion. assembly=1 field=angular_nonfinite velocity=200.000000,0.000000,0.000000 "
         "angular=0.000000,0.000000,nan speed=0.000000 wheels=0 hitched=0 parent=0"},
        {"speed not a number, tested before its limit",
         [](World& w) { w.assemblies[0].speed = std::numeric_limits<float>::quiet_NaN(); },
         "Invalid assembly motion. assembly=1 field=speed_nonfinite velocity=0.000000,0.000000,0.000000 "
         "angular=0.000000,0.000000,0.000000 speed=nan wheels=0 hitched=0 parent=0"},
        {"speed -101", [](World& w) { w.assemblies[0].speed = -101.0f; }, ""},
        {"speed -101.5, also 4097 wheels",
         [](World& w) {
             // The size of the speed counts, not its sign: -101 passes and -101.5 does not. The
             // wheel count is one over its limit as well but is tested later.
             w.assemblies[0].speed = -101.5f;
             w.assemblies[0].groundedWheels = 4097;
         },
         "Invalid assembly motion. assembly=1 field=scalar_speed velocity=0.000000,0.000000,0.000000 "
         "angular=0.000000,0.000000,0.000000 speed=-101.500000 wheels=4097 hitched=0 parent=0"},
        {"4096 wheels", [](World& w) { w.assemblies[0].groundedWheels = 4096; }, ""},
        {"4097 wheels", [](World& w) { w.assemblies[0].groundedWheels = 4097; },
         "Invalid assembly motion. assembly=1 field=grounded_wheels velocity=0.000000,0.000000,0.000000 "
         "angular=0.000000,0.000000,0.000000 speed=0.000000 wheels=4097 hitched=0 parent=0"},
    });
}

TEST(ValidateMechanical, ChecksRunInOrder)
{
    // These lambdas break one check apiece. A row breaks the check it is named for together with
    // the ones that follow it, so its sentence shows that the later checks did not get to speak
    // first. If two checks changed places, a row would report the wrong sentence.
    const auto spoilMotion = [](World& w) { w.assemblies[0].speed = 200.0f; };
    const auto spoilRotation = [](World& w) { partWithId(w, rearBearing).bearingMaxSpeed = 61.0f; };
    const auto spoilLinks = [](World& w) { w.mechanicalLinks.push_back(w.mechanicalLinks[0]); };
    const auto spoilSeating = [](World& w) {
        w.inDriverSeat = true;
        w.inPassengerSeat = true;
    };
    // The [&] rows refer to the lambdas above, which are still alive because expectRows runs the
    // rows before it returns.
    expectRows({
        {"seating first",
         [&](World& w) {
             spoilSeating(w);
             spoilLinks(w);
             spoilRotation(w);
             spoilMotion(w);
         },
         "A player cannot drive and occupy a passenger seat at once."},
        {"a seat left over", [](World& w) { w.seatPartId = seat; }, "An unseated player retains a vehicle seat."},
        {"links before parts",
         [&](World& w) {
             spoilLinks(w);
             spoilRotation(w);
             spoilMotion(w);
         },
         linkSentence},
        {"parts before builds",
         [&](World& w) {
             spoilRotation(w);
             spoilMotion(w);
         },
         rotationSentence},
    });
}

}  // namespace
}  // namespace korvale
