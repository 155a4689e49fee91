/*
 * Tests the helpers behind the vehicle immersion check without opening a window: choosing a site,
 * reading the steering wheel angle, judging lamp bits and door motion, naming motion frames and
 * preparing the service view. Most tests are tables of inputs and expected results. The ones that
 * need vehicle parts build a small World by hand with appendPart and keep the returned ids, since
 * links and parent references go by id. Ground is supplied as a function of x and z, so the site
 * search runs on invented terrain.
 */
#include "selftest/vehicles/vehicle_immersion_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/mechanical_link.h"
#include "world/world.h"

namespace korvale {
namespace {

// The search compares height spreads and replaces its choice only for a strictly smaller one, so
// among equals the first candidate visited stays.
TEST(ImmersionSite, FirstOfTheFlattestWins)
{
    struct Case {
        const char* name;
        GroundSampler ground;
        double x;
        double z;
        double spread;
    };
    const Case cases[] = {
        {"all spreads equal", [](double, double) { return 5.0f; }, 3744.0, 3744.0, 0.0},
        // Flat only in one 2 m square around (4032, 3808): the footprint reaches 0.8 m
        // across and 1.9 m along, so the candidate there is the only flat one.
        {"one flat candidate",
         [](double x, double z) {
             // Outside the flat patch the ground climbs 0.1 m per metre of z, so a footprint 3.8 m
             // long sees a height difference of about 0.38 m. The patch lies on the grid: 4032 is
             // 3744 + 9 * 32 and 3808 is 3744 + 2 * 32.
             return std::fabs(x - 4032.0) <= 1.0 && std::fabs(z - 3808.0) <= 2.0 ? 0.0f
                                                                                  : static_cast<float>(z * 0.1);
         },
         4032.0, 3808.0, 0.0},
        // The 4224 row is as flat as the 3744 row would be, but later: equal never replaces.
        {"a later equal candidate",
         [](double x, double z) { return z > 4200.0 || x < 3750.0 ? 1.0f : static_cast<float>(z); }, 3744.0,
         3744.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SiteChoice site = immersionSite(c.ground);
        EXPECT_EQ(site.x, c.x);
        EXPECT_EQ(site.z, c.z);
        // The sampler returns float heights, so the spread is compared with a tolerance, while the
        // chosen coordinates must match exactly.
        EXPECT_NEAR(site.spread, c.spread, 1e-4);
    }
}

// The sampler records where it is asked. Its ground is flat everywhere, so the very first
// candidate is already perfect, and the full sample count shows that the search still does not
// stop early.
TEST(ImmersionSite, VisitsTheWholeGridAtItsNinePoints)
{
    std::vector<std::pair<double, double>> samples;
    immersionSite([&samples](double x, double z) {
        samples.emplace_back(x, z);
        return 0.0f;
    });
    // 16 x 16 candidates with nine samples each make 2304. The assertion also guards front() and
    // back(), which are undefined on an empty vector.
    ASSERT_EQ(samples.size(), 16u * 16u * 9u);
    // The first sample is the low corner of the first footprint and the last is the high corner of
    // the last one: 0.8 m to the side and 1.9 m along from the grid points 3744 and 4224.
    EXPECT_DOUBLE_EQ(samples.front().first, 3744.0 - 0.8);
    EXPECT_DOUBLE_EQ(samples.front().second, 3744.0 - 1.9);
    EXPECT_DOUBLE_EQ(samples.back().first, 4224.0 + 0.8);
    EXPECT_DOUBLE_EQ(samples.back().second, 4224.0 + 1.9);
}

// The defaults describe a bearing that counts towards the wheel angle, so a case lists values only
// up to the one it changes. The braces fill the members by position, so reordering them would
// silently change the cases.
struct Bearing {
    float turn = 0.0f;
    float maxTurn = 0.6f;
    bool reversed = false;
    int32_t mode = 1;
    float condition = 100.0f;
    int32_t assembly = 1;
    int32_t linkType = mechanicalSteeringLink;
};

// Each counted bearing gives turn / maxTurn, clamped to -1..1 and negated when reversed. The wheel
// angle is the mean of these shares times the full angle.
TEST(ImmersionWheelAngle, AveragesTheWorkingSteeringBearings)
{
    constexpr float full = 1.9198622f;
    struct Case {
        const char* name;
        std::vector<Bearing> bearings;
        float angle;
    };
    // For two averaged bearings the shares are 0.6 / 0.6 = 1 and 0.3 / 0.6 = 0.5, mean 0.75. A
    // skipped bearing leaves the divisor as well: with the broken one counted, the condition 0
    // case would give 0.75 of full or less, not full.
    const Case cases[] = {
        {"no bearing", {}, 0.0f},
        {"half turn", {{0.3f}}, 0.5f * full},
        {"reversed flag negates", {{0.3f, 0.6f, true}}, -0.5f * full},
        {"two averaged", {{0.6f}, {0.3f}}, 0.75f * full},
        {"clamped to full turn", {{1.2f}}, full},
        {"clamped the other way", {{-0.9f, 0.3f}}, -full},
        {"condition 0 skipped", {{0.3f, 0.6f, false, 1, 0.0f}, {0.6f}}, full},
        {"only a broken bearing", {{0.3f, 0.6f, false, 1, 0.0f}}, 0.0f},
        {"powered bearing skipped", {{0.3f, 0.6f, false, 2}}, 0.0f},
        {"free bearing skipped", {{0.3f, 0.6f, false, 0}, {-0.3f}}, -0.5f * full},
        {"other vehicle skipped", {{0.3f, 0.6f, false, 1, 100.0f, 2}}, 0.0f},
        {"drive link skipped", {{0.3f, 0.6f, false, 1, 100.0f, 1, mechanicalDriveLink}}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        AppendedPart steering;
        steering.kind = kindValue(PartKind::SteeringAssembly);
        steering.assemblyId = 1;
        const int32_t steeringId = appendPart(world, steering);
        for (const Bearing& b : c.bearings) {
            AppendedPart part;
            part.kind = kindValue(PartKind::Bearing);
            part.assemblyId = b.assembly;
            const int32_t id = appendPart(world, part);
            // The steering values are written to the stored part, looked up by id after the
            // append. The reference is used only until the next append, which may move the parts.
            Part& bearing = *world.findPart(id);
            bearing.turnAngle = b.turn;
            bearing.steerRatio = b.maxTurn;
            bearing.steerReversed = b.reversed;
            bearing.bearingMode = b.mode;
            bearing.condition = b.condition;
            world.mechanicalLinks.push_back(MechanicalLink{steeringId, id, b.linkType});
        }
        EXPECT_NEAR(immersionWheelAngle(world, steeringId), c.angle, 1e-6f);
    }
    // An id that names no part gives exactly 0 and must not be dereferenced.
    EXPECT_EQ(immersionWheelAngle(World{}, 7), 0.0f);
}

// Tail, brake and reverse all need the low byte to be non-zero. Bit 8 or bit 16 alone therefore
// matches no scenario, and both together rule out brake as well as reverse. Bit 24 does not count
// as light, so that state is still dark.
TEST(ImmersionLamps, EachScenarioWantsItsOwnBits)
{
    struct Case {
        uint32_t state;
        bool tail, brake, reverse, dark;
    };
    const Case cases[] = {
        {0u, false, false, false, true},
        {1u, true, false, false, false},
        {0xffu, true, false, false, false},
        {1u | 1u << 8, false, true, false, false},
        {1u | 1u << 16, false, false, true, false},
        {1u | 1u << 8 | 1u << 16, false, false, false, false},
        {1u << 8, false, false, false, false},
        {1u << 16, false, false, false, false},
        {1u << 24, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(lampsTailOnly(c.state), c.tail);
        EXPECT_EQ(lampsBrake(c.state), c.brake);
        EXPECT_EQ(lampsReverse(c.state), c.reverse);
        EXPECT_EQ(lampsDark(c.state), c.dark);
    }
}

// The flag says whether the target is the open end at 1 or the closed end at 0. A step has to go
// more than 0.05 towards it: 0.2 to 0.26 counts, 0.2 to 0.25 does not, and moving the wrong way
// fails however far it goes.
TEST(ImmersionMotion, StepAndEndJudgeTheDirectionOfTheTarget)
{
    EXPECT_TRUE(motionStepMoved(0.2f, 0.26f, true));
    EXPECT_FALSE(motionStepMoved(0.2f, 0.25f, true));
    EXPECT_FALSE(motionStepMoved(0.2f, 0.1f, true));
    EXPECT_TRUE(motionStepMoved(0.8f, 0.74f, false));
    EXPECT_FALSE(motionStepMoved(0.8f, 0.76f, false));
    EXPECT_FALSE(motionStepMoved(0.8f, 0.9f, false));
    // An end counts as reached within a small tolerance: 0.9995 passes and 0.998 does not.
    EXPECT_TRUE(motionEndReached(0.9995f, true));
    EXPECT_FALSE(motionEndReached(0.998f, true));
    EXPECT_TRUE(motionEndReached(0.0005f, false));
    EXPECT_FALSE(motionEndReached(1.0f, false));
}

// The three texts format the same frame differently. The file name pads the number to two digits,
// the log row keeps up to six significant digits (12.3456789 becomes 12.3457), and the caption has
// exactly three decimals (0.123456 becomes 0.123).
TEST(ImmersionMotion, FrameNamesRowsAndCaptions)
{
    struct Case {
        int frame;
        float fraction;
        double seconds;
        const char* file;
        const char* row;
        const char* caption;
    };
    const Case cases[] = {
        {0, 0.0f, 0.0, "0742-motion-door-00.png", "0742-motion-door,0,0,0\n",
         "ACTUAL CONTINUOUS MOTION | 0742-motion-door / physical fraction 0.000"},
        {7, 0.875f, 1.25, "0742-motion-door-07.png", "0742-motion-door,7,0.875,1.25\n",
         "ACTUAL CONTINUOUS MOTION | 0742-motion-door / physical fraction 0.875"},
        {10, 0.123456f, 3.5, "0742-motion-door-10.png", "0742-motion-door,10,0.123456,3.5\n",
         "ACTUAL CONTINUOUS MOTION | 0742-motion-door / physical fraction 0.123"},
        {16, 1.0f, 12.3456789, "0742-motion-door-16.png", "0742-motion-door,16,1,12.3457\n",
         "ACTUAL CONTINUOUS MOTION | 0742-motion-door / physical fraction 1.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(motionFrameFileName("0742-motion-door", c.frame), c.file);
        EXPECT_EQ(motionLogRow("0742-motion-door", c.frame, c.fraction, c.seconds), c.row);
        EXPECT_EQ(motionCaption("0742-motion-door", c.fraction), c.caption);
    }
}

TEST(ImmersionServiceView, OnlyTheFirstLeftBearingLosesItsWheels)
{
    World world;
    const auto add = [&world](int32_t kind, int32_t assembly, int32_t parent, double x) {
        AppendedPart part;
        part.kind = kind;
        part.assemblyId = assembly;
        part.parentPartId = parent;
        part.position = Vec3{x, 0.3, -1.0};
        return appendPart(world, part);
    };
    // The order of these parts is the point of the test. The other car's bearing comes first and
    // must be passed over for its assembly, the right one for its positive x, and the second left
    // one only because it comes later.
    const int32_t otherCar = add(20, 2, 0, -0.6);
    const int32_t right = add(20, 1, 0, 0.6);
    const int32_t left = add(20, 1, 0, -0.6);
    const int32_t secondLeft = add(20, 1, 0, -0.6);
    add(12, 1, left, -0.1);
    const int32_t hub = add(21, 1, left, -0.1);
    add(94, 1, left, -0.1);
    const int32_t rightWheel = add(94, 1, right, 0.1);
    const int32_t otherWheel = add(12, 1, secondLeft, -0.1);
    EXPECT_EQ(firstLeftBearing(world, 1), left);

    eraseWheelsOfBearing(world, left);
    std::vector<int32_t> ids;
    for (const Part& part : world.parts) {
        ids.push_back(part.id);
    }
    // Only the parts of kinds 12 and 94 under the chosen bearing are gone. The hub under the same
    // bearing stays, and so do the wheels of the other bearings, with the order unchanged.
    EXPECT_EQ(ids, (std::vector<int32_t>{otherCar, right, left, secondLeft, hub, rightWheel, otherWheel}));

    // No left bearing: nothing is erased.
    World rightOnly;
    AppendedPart bearing;
    bearing.kind = kindValue(PartKind::Bearing);
    bearing.assemblyId = 1;
    bearing.position = Vec3{0.6, 0.3, -1.0};
    const int32_t only = appendPart(rightOnly, bearing);
    AppendedPart wheel;
    wheel.kind = kindValue(PartKind::Wheel);
    wheel.assemblyId = 1;
    wheel.parentPartId = only;
    appendPart(rightOnly, wheel);
    const World before = rightOnly;
    EXPECT_EQ(firstLeftBearing(rightOnly, 1), 0);
    // With no left bearing the search returns 0, and erasing with that id must match no wheel. The
    // wheel here hangs on the right bearing, so a careless match would show in the comparison.
    eraseWheelsOfBearing(rightOnly, firstLeftBearing(rightOnly, 1));
    EXPECT_TRUE(rightOnly == before);
    EXPECT_EQ(firstLeftBearing(World{}, 1), 0);
}

}  // namespace
}  // namespace korvale
