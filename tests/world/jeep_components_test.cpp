/*
 * Checks the jeep as a frame of reference and as a set of removable components. The first tests
 * fix the rotation convention and the mapping between jeep and world coordinates, which parts
 * carried on the jeep also follow. The others cover the component slots: a bit in
 * jeepComponentMask says whether a slot is filled, while arrays indexed by slot hold its condition
 * and finish. Installing and removing must either succeed completely or leave the world as it was,
 * which the refusal tests check by comparing it with a copy taken beforehand.
 */
#include "world/jeep_components.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "tests/support/frames_worlds.h"
#include "tests/support/liquid_worlds.h"
#include "world/rotation.h"
#include "world/world.h"
#include "tests/support/vec_checks.h"

namespace korvale {
namespace {

using test::expectNear;

constexpr double pi = std::numbers::pi;

// The convention written as matrices, R = Ry(yaw) * Rz(roll) * Rx(pitch), with the
// sines and cosines taken in single precision as generation requires.
Vec3 byMatrices(float yaw, float pitch, float roll, const Vec3& v)
{
    // The angles stay float so that the float overloads of cos and sin are chosen; only their
    // results widen to double. Casting the angle first would change the low bits and break the
    // exact comparison made with this function.
    const double cp = std::cos(pitch), sp = std::sin(pitch);
    const double cr = std::cos(roll), sr = std::sin(roll);
    const double cw = std::cos(yaw), sw = std::sin(yaw);
    const Vec3 afterPitch{v.x, v.y * cp - v.z * sp, v.y * sp + v.z * cp};
    const Vec3 afterRoll{afterPitch.x * cr - afterPitch.y * sr, afterPitch.x * sr + afterPitch.y * cr, afterPitch.z};
    return {afterRoll.x * cw + afterRoll.z * sw, afterRoll.y, -afterRoll.x * sw + afterRoll.z * cw};
}

TEST(RotateYawPitchRoll, TurnsPitchThenRollThenYaw)
{
    struct Case { const char* name; float yaw, pitch, roll; Vec3 v; Vec3 expected; };
    const float quarter = static_cast<float>(pi / 2.0);
    const Case cases[] = {
        {"yaw turns +x towards -z", quarter, 0.0f, 0.0f, {1.0, 0.0, 0.0}, {0.0, 0.0, -1.0}},
        {"pitch turns +y towards +z", 0.0f, quarter, 0.0f, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
        {"roll turns +x towards +y", 0.0f, 0.0f, quarter, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
        // Pitch first: +y goes to +z, which roll leaves alone and yaw sends to +x.
        {"order", quarter, quarter, quarter, {0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance is needed because a float cannot hold pi/2 exactly, so the cosine of
        // quarter comes out near -4e-8 instead of 0.
        expectNear(rotateYawPitchRoll(c.yaw, c.pitch, c.roll, c.v), c.expected, 1e-6);
    }
    const Vec3 v{0.3, -1.2, 2.5};
    // Compared without tolerance: the rotation has to agree with the matrix form to the last bit,
    // so even a regrouping of its arithmetic that is equal on paper can fail here.
    EXPECT_EQ(rotateYawPitchRoll(0.7f, -0.4f, 1.1f, v), byMatrices(0.7f, -0.4f, 1.1f, v));
}

TEST(JeepFrame, WorldToJeepUndoesJeepToWorld)
{
    struct Pose { float yaw, pitch, roll; };
    // Includes a yaw of 40 radians, several full turns, and a pitch and roll close to half a turn,
    // so the inverse may not assume small or normalised angles.
    const Pose poses[] = {{0.0f, 0.0f, 0.0f}, {1.2f, 0.0f, 0.0f}, {-2.9f, 0.8f, -0.5f}, {40.0f, 3.1f, 3.1f},
                          {0.3f, -1.5f, 1.5f}};
    const Vec3 points[] = {{0.0, 0.0, 0.0}, {1.04, 0.58, -1.35}, {-12.0, 7.5, 19.0}};
    for (const Pose& pose : poses) {
        World world;
        // Far from the origin, to show that positions keep double precision. Floats near 812345
        // are 0.0625 apart, which would swamp the 2e-6 tolerance below.
        world.jeepPosition = {-250000.0, 37.5, 812345.25};
        world.jeepYaw = pose.yaw;
        world.jeepPitch = pose.pitch;
        world.jeepRoll = pose.roll;
        for (const Vec3& point : points) {
            const Vec3 inWorld = world.jeepPointToWorld(point);
            EXPECT_EQ(inWorld, world.jeepPosition + rotateYawPitchRoll(pose.yaw, pose.pitch, pose.roll, point));
            // Single-precision sines leave the rotation orthonormal only to float rounding.
            expectNear(world.worldPointToJeep(inWorld), point, 2e-6);
        }
    }
}

TEST(JeepComponents, SlotsOutsideTheTableHoldNothing)
{
    EXPECT_EQ(jeepComponentItemKind(11), kindValue(ItemKind::Empty));
    EXPECT_EQ(jeepComponentOffset(11), Vec3{});
    EXPECT_EQ(jeepComponentItemKind(4), kindValue(ItemKind::GasolineEngine1600));
    // The f suffixes matter: the components are doubles, and 0.4f widened to double differs from
    // 0.4. The outer parentheses keep the macro from splitting the braces at the commas.
    EXPECT_EQ(jeepComponentOffset(10), (Vec3{0.4f, 1.35f, -0.27f}));

    World world;
    world.jeepComponentMask = maxJeepComponentMask;
    EXPECT_TRUE(world.hasJeepComponent(0));
    EXPECT_TRUE(world.hasJeepComponent(10));
    EXPECT_FALSE(world.hasJeepComponent(11));
    world.jeepComponentMask = 1u << 5;
    EXPECT_TRUE(world.hasJeepComponent(5));
    EXPECT_FALSE(world.hasJeepComponent(4));
    // The bit for slot 5 is still set; without a jeep the mask must not count.
    world.jeepPresent = false;
    EXPECT_FALSE(world.hasJeepComponent(5));
}

// The arguments are slot, item kind, condition and finish. A condition of 0 is accepted, so a
// worn-out component can still be fitted, and the second install must leave the bit of the first
// in place: 1 | 128 = 129.
TEST(InstallJeepComponent, FillsAnEmptySlotOfItsKind)
{
    Finish weathered;
    weathered.weatherSeed = 77;
    weathered.wearA = 0.4f;
    weathered.wearB = 0.1f;
    weathered.cropSize = {0.5, 0.5};
    World world;
    ASSERT_TRUE(world.installJeepComponent(0, 6, 80.0f, Finish{}));
    EXPECT_EQ(world.jeepComponentMask, 1u);
    EXPECT_EQ(world.jeepComponentCondition[0], 80.0f);
    ASSERT_TRUE(world.installJeepComponent(7, 10, 0.0f, weathered));
    EXPECT_EQ(world.jeepComponentMask, 1u | (1u << 7));
    EXPECT_EQ(world.jeepComponentFinish[7], weathered);
    EXPECT_EQ(world.jeepComponentCondition[7], 0.0f);
}

TEST(InstallJeepComponent, RefusesAndChangesNothing)
{
    Finish weathered;
    weathered.weatherSeed = 77;
    weathered.wearA = 0.4f;
    Finish unsound = weathered;
    unsound.wearA = 1.5f;
    Finish wornButPristine;
    // Both wears are in range here, so the refusal has to come from the missing seed.
    wornButPristine.wearB = 0.2f;  // wear without a weathering seed
    struct Case { const char* name; bool jeep; uint32_t slot; uint32_t kind; float condition; Finish finish; };
    // Rows target empty slots unless the filled one is the point. The hood takes a weathered
    // finish but the driver seat does not, and slot 10 refuses the radar screen although it exists
    // in the table. The last kind does not fit an int32_t: converted it would be -294967296, so it
    // must be refused and not used as an index.
    const Case cases[] = {
        {"slot already filled", true, 1, 6, 100.0f, Finish{}},
        {"engine into a wheel slot", true, 0, 7, 100.0f, Finish{}},
        {"no jeep", false, 2, 6, 100.0f, Finish{}},
        {"condition above 100", true, 2, 6, 100.5f, Finish{}},
        {"condition not a number", true, 2, 6, std::nanf(""), Finish{}},
        {"negative condition", true, 2, 6, -1.0f, Finish{}},
        {"weathered driver seat", true, 5, 8, 100.0f, weathered},
        {"unsound finish on the hood", true, 7, 10, 100.0f, unsound},
        {"wear without seed", true, 7, 10, 100.0f, wornButPristine},
        {"radar screen", true, 10, 15, 100.0f, Finish{}},
        {"slot beyond the table", true, 11, 0, 100.0f, Finish{}},
        {"kind beyond the table", true, 0, 4000000000u, 100.0f, Finish{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        // Slot 1 is filled beforehand, which gives the first row something to collide with.
        world.jeepComponentMask = 1u << 1;
        world.jeepPresent = c.jeep;
        const World before = world;
        EXPECT_FALSE(world.installJeepComponent(c.slot, c.kind, c.condition, c.finish));
        EXPECT_TRUE(world == before);
    }
}

TEST(JeepComponents, PartsOnTheJeepFollowItsFrame)
{
    const World world = turnedBearingWorld();
    const Part& onJeep = world.parts[5];
    // Guards the index above, which depends on the order in which the helper world adds its parts.
    ASSERT_TRUE(onJeep.onJeep);
    expectNear(world.partWorldPosition(onJeep), world.jeepPointToWorld(onJeep.position), 1e-12);
}

TEST(JeepComponents, MountedMassCountsOnlyWhatRidesDirectlyOnTheJeep)
{
    // The expected sum is 4 + 2 + 3.5 + 30 + 36 + 6 + 0.8 = 82.3 kg, so cargo inside a chest and
    // items riding on a mounted part count along with their carrier.
    World world = jeepCargoWorld();
    // Plank 4 kg, half-length plank 2 kg, half-width sheet 7 kg/m2 x 1 m x 0.5 m,
    // trailer axle 30 kg with two fitted wheels of 18 kg, three dry wood of 2 kg in the
    // chest, and the 0.8 kg wrench riding on the plank.
    EXPECT_FLOAT_EQ(world.jeepMountedMass(), 82.3f);

    // Parts on a build do not count even with the jeep flag set.
    world.parts[0].assemblyId = 1;
    // The wrench leaves the sum together with the plank it rides on, giving 77.5 kg.
    EXPECT_FLOAT_EQ(world.jeepMountedMass(), 82.3f - 4.0f - 0.8f);
}

TEST(JeepComponents, RadarComesFromTheSlotOrAScreenOnTheJeep)
{
    World world;
    EXPECT_FALSE(world.hasRadar());
    world.jeepComponentMask = 1u << 10;
    EXPECT_TRUE(world.hasRadar());
    world.jeepComponentMask = 0;

    Part screen;
    screen.id = world.nextPartId++;
    screen.kind = kindValue(PartKind::RadarScreen);
    screen.onJeep = true;
    screen.assemblyId = 1;
    world.parts.push_back(screen);
    EXPECT_FALSE(world.hasRadar());  // on a build, not the jeep
    world.parts[0].assemblyId = 0;
    EXPECT_TRUE(world.hasRadar());

    // The part's flags hold its channel, with 0 meaning unset. An unset screen on the jeep takes
    // the jeep's radio channel, an unset one elsewhere uses channel 1, and passing no part also
    // yields the jeep's channel.
    world.jeepRadioChannel = 42;
    struct Case { const char* name; bool givePart; uint32_t flags; bool onJeep; int32_t channel; };
    const Case cases[] = {
        {"no part", false, 0, false, 42},
        {"own channel", true, 7, false, 7},
        {"own channel on the jeep", true, 7, true, 7},
        {"unset, off the jeep", true, 0, false, 1},
        {"unset, on the jeep", true, 0, true, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The local screen still has assemblyId 1, since only the copy in world.parts was reset.
        // The last row therefore shows that the jeep's channel is used for a screen with the jeep
        // flag even on a build.
        Part part = screen;
        part.flags = c.flags;
        part.onJeep = c.onJeep;
        EXPECT_EQ(world.radarChannel(c.givePart ? &part : nullptr), c.channel);
    }
}

// The missing component is reported before the parking rule, so the first row gets that message
// although the jeep is being driven. Speed counts by size, not sign: -0.1 is refused too.
TEST(RemoveJeepComponent, RefusesInOrderAndChangesNothing)
{
    struct Case { const char* name; uint32_t slot; bool driving; float speed; bool motion; const char* sentence; };
    const Case cases[] = {
        {"empty slot, even while driving", 2, true, 3.0f, false, "That component is not installed."},
        {"slot beyond the table", 11, false, 0.0f, false, "That component is not installed."},
        {"in the driver seat", 1, true, 0.0f, false, "Park and leave the driver seat before removing components."},
        {"rolling backwards", 1, false, -0.1f, false, "Park and leave the driver seat before removing components."},
        {"sliding sideways", 1, false, 0.0f, true, "Park and leave the driver seat before removing components."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.jeepComponentMask = 1u << 1;
        world.inDriverSeat = c.driving;
        world.jeepSpeed = c.speed;
        world.jeepMotionValid = c.motion;
        // In the last row the speed is 0, so the refusal has to come from this sideways velocity.
        // At 0.06 it lies just above the 0.05 that still counts as parked.
        world.jeepVelocity = {0.06, 0.0, 0.0};
        const World before = world;
        ItemRecord out;
        // Filled in advance to prove that the call replaces old text; a successful removal must
        // clear it.
        std::string message = "stale";
        EXPECT_FALSE(world.removeJeepComponent(c.slot, out, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
        EXPECT_EQ(out, ItemRecord{});
    }
}

TEST(RemoveJeepComponent, HandsOutTheComponentAndKeepsItsSlotRecords)
{
    Finish weathered;
    weathered.weatherSeed = 5;
    weathered.wearA = 0.3f;
    World world;
    ASSERT_TRUE(world.installJeepComponent(7, 10, 42.0f, weathered));
    world.jeepSpeed = 0.05f;  // creeping at the limit still counts as parked
    ItemRecord out;
    std::string message = "stale";
    ASSERT_TRUE(world.removeJeepComponent(7, out, message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(world.jeepComponentMask, 0u);
    EXPECT_EQ(out.kind, kindValue(ItemKind::Hood));
    EXPECT_EQ(out.count, 1);
    EXPECT_EQ(out.condition, 42.0f);
    EXPECT_EQ(out.finish, weathered);
    EXPECT_EQ(out.charge, 100.0f);
    // Removal clears only the mask bit. Condition and finish stay in the slot's arrays, so they
    // say nothing about whether a component is fitted.
    EXPECT_EQ(world.jeepComponentCondition[7], 42.0f);
    EXPECT_EQ(world.jeepComponentFinish[7], weathered);
}

TEST(RemoveJeepComponent, TakingOutTheEngineReleasesItsFuelLine)
{
    World world = fuelRigWorld();
    std::string message;
    ASSERT_TRUE(world.connectFuelLine(fuelrig::jeepTank, 0, message, {})) << message;
    // Without this check the final one could pass simply because no line had been connected.
    ASSERT_EQ(world.fuelLines.size(), 1u);
    ItemRecord engine;
    // Slot 4 holds the engine. Its fuel line must go with it, or the line would lead to an engine
    // that is no longer there.
    ASSERT_TRUE(world.removeJeepComponent(4, engine, message)) << message;
    EXPECT_EQ(engine.kind, kindValue(ItemKind::GasolineEngine1600));
    EXPECT_TRUE(world.fuelLines.empty());
}

}  // namespace
}  // namespace korvale
