/*
 * Checks the rules that decide whether a build can be towed and which hitch hardware works.
 * trailerWheels gathers a build's working wheels, and checkTrailerGeometry sets them against a
 * named coupler, then passes the layout or fills in a refusal sentence. The hardware queries judge
 * a part for a given vehicle, where vehicle 0 with ball 0 means the jeep and its own ball. The
 * chain queries follow tow links from a trailer up to whatever heads the chain. Most worlds are
 * put together from records by hand, so ids and parents must agree before a query is made.
 */
#include "sim/vehicles/hitch_geometry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/construction/part_kind.h"
#include "tests/support/records.h"
#include "tests/support/towing_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::partOf;

// Builds and parts are numbered separately, so both ids being 1 is no clash. Both are plain
// int32_t, though, so swapping them in a call would compile and pass the same number.
constexpr int32_t frame = 1;
constexpr int32_t coupler = 1;  // default size at (0, 0.5, 0): hitch point (0, 0.452, -0.207)

// A build of a coupler alone, at the origin, without the jeep.
World couplerOnlyWorld()
{
    World world;
    world.jeepPresent = false;
    Assembly build;
    build.id = frame;
    world.assemblies.push_back(build);
    world.nextAssemblyId = 2;
    world.parts.push_back(partOf(coupler, kindValue(PartKind::TrailerCoupler), frame, {0.0, 0.5, 0.0}));
    // The coupler was pushed directly with id 1, so the counter is moved past it by hand. addPart
    // would otherwise hand out the same id again.
    world.nextPartId = 2;
    return world;
}

int32_t addPart(World& world, int32_t kind, int32_t parent, const Vec3& position, const Vec3& size = {})
{
    Part part = partOf(world.nextPartId++, kind, frame, position);
    part.parentPartId = parent;
    part.size = size;
    world.parts.push_back(part);
    // An id and not a pointer, because a later push_back can move the parts. Callers that change
    // the part look it up again with findPart.
    return part.id;
}

// A 2 m trailer axle at z with the wheel bits given.
int32_t addAxle(World& world, double z, uint32_t bits)
{
    // The x size sets the track: 2.0 puts the wheel centres at x = -1 and x = 1. Bits of 3 give
    // both wheels, 1 just one.
    const int32_t axle = addPart(world, kindValue(PartKind::TrailerAxle), coupler, {0.0, 0.5, z}, {2.0, 0.1, 0.1});
    world.findPart(axle)->flags = bits;
    return axle;
}

// A wheel of radius 0.4 on a bearing at (x, 0.5, z).
void addBearingWheel(World& world, double x, double z, int32_t wheelKind = kindValue(PartKind::Wheel))
{
    // The wheel hangs on this bearing and not on the frame, which is what makes it count as a
    // trailer wheel; one fixed to a plank does not.
    const int32_t bearing = addPart(world, kindValue(PartKind::Bearing), coupler, {x, 0.5, z});
    // The radius is half the y size, 0.8 / 2 = 0.4. The z size of 0.9 would give 0.45, so mixing
    // up the two shows in the radius check.
    addPart(world, wheelKind, bearing, {x, 0.5, z}, {0.3, 0.8, 0.9});
}

// The wheel count does not depend on the coupler: it stays 2 when the coupler is broken or belongs
// to another build, though the layout is refused. The hitch point lies at z = -0.207, so an axle
// at 0.7 - 0.2068 is 0.7 m from it, under the 0.75 m minimum, and one at 25 is about 25.2 m off,
// beyond 24. Wheels at x = 0 and 0.1 have their centre about 2.7 m away, which passes; their
// sideways spread is what fails.
TEST(TrailerGeometry, WheelsAndLayoutDecide)
{
    const std::string noCoupler = "Select a working coupler on the trailer.";
    const std::string fewWheels = "A trailer needs at least two working wheels on axles or bearings.";
    const std::string distance = "Separate the coupler and wheel center by 0.75 to 24 m along the trailer frame.";
    const std::string spread = "Trailer wheels need lateral separation to support the frame.";
    struct Case {
        const char* name;
        std::function<void(World&)> build;
        int32_t couplerId;
        std::size_t wheels;
        std::string sentence;  // empty: the layout passes
    };
    const Case cases[] = {
        {"axle with both wheels counts twice", [](World& w) { addAxle(w, 3.0, 3u); }, coupler, 2, ""},
        {"axle with one wheel", [](World& w) { addAxle(w, 3.0, 1u); }, coupler, 1, fewWheels},
        {"axle with a broken wheel",
         [](World& w) { w.findPart(addAxle(w, 3.0, 3u))->axleWheelCondition[1] = 0.0f; }, coupler, 1, fewWheels},
        {"broken axle", [](World& w) { w.findPart(addAxle(w, 3.0, 3u))->condition = 0.0f; }, coupler, 0, fewWheels},
        {"two wheels on bearings", [](World& w) { addBearingWheel(w, -1.0, 3.0); addBearingWheel(w, 1.0, 3.0); },
         coupler, 2, ""},
        {"road wheels on bearings",
         [](World& w) {
             addBearingWheel(w, -1.0, 3.0, kindValue(PartKind::SpokedRoadWheel));
             addBearingWheel(w, 1.0, 3.0, kindValue(PartKind::SpokedRoadWheel));
         },
         coupler, 2, ""},
        {"a wheel fixed to the frame does not count",
         [](World& w) {
             addBearingWheel(w, -1.0, 3.0);
             const int32_t plank = addPart(w, kindValue(PartKind::WeatheredPlank), coupler, {1.0, 0.5, 3.0});
             addPart(w, kindValue(PartKind::Wheel), plank, {1.0, 0.5, 3.0});
         },
         coupler, 1, fewWheels},
        {"wheels 0.7 m behind the coupler", [](World& w) { addAxle(w, 0.7 - 0.2068, 3u); }, coupler, 2, distance},
        {"wheels 0.76 m behind the coupler", [](World& w) { addAxle(w, 0.76 - 0.2068, 3u); }, coupler, 2, ""},
        {"wheels 25 m away", [](World& w) { addAxle(w, 25.0, 3u); }, coupler, 2, distance},
        {"wheels on one line through the coupler",
         [](World& w) { addBearingWheel(w, 0.0, 2.0); addBearingWheel(w, 0.1, 3.0); }, coupler, 2, spread},
        {"no coupler named", [](World& w) { addAxle(w, 3.0, 3u); }, 0, 2, noCoupler},
        {"broken coupler",
         [](World& w) { addAxle(w, 3.0, 3u); w.findPart(coupler)->condition = 0.0f; }, coupler, 2, noCoupler},
        {"a ball is no coupler",
         [](World& w) { addAxle(w, 3.0, 3u); w.findPart(coupler)->kind = kindValue(PartKind::BallHitch); },
         coupler, 2, noCoupler},
        {"coupler of another build",
         [](World& w) { addAxle(w, 3.0, 3u); w.findPart(coupler)->assemblyId = 2; }, coupler, 2, noCoupler},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = couplerOnlyWorld();
        c.build(world);
        EXPECT_EQ(world.trailerWheels(frame).size(), c.wheels);
        // Leftover text shows that a passing check clears the message and does not leave it as it
        // came.
        std::string message = "stale";
        EXPECT_EQ(world.checkTrailerGeometry(frame, c.couplerId, message), c.sentence.empty());
        EXPECT_EQ(message, c.sentence);
    }
}

// An axle yields two entries, the -x end first, and both carry the axle's id. A wheel on a bearing
// yields one entry with its own id: the axle is 2, the bearing 3 and the wheel 4, hence axle + 2.
// The tiny wheel would have a radius of 0.05 / 2 = 0.025 and is raised to 0.1.
TEST(TrailerGeometry, WheelCentresAndRadii)
{
    World world = couplerOnlyWorld();
    const int32_t axle = addAxle(world, 3.0, 3u);
    addBearingWheel(world, 2.0, 4.0);
    const int32_t bearing = addPart(world, kindValue(PartKind::Bearing), coupler, {-2.0, 0.5, 4.0});
    const int32_t tiny = addPart(world, kindValue(PartKind::Wheel), bearing, {-2.0, 0.5, 4.0}, {0.1, 0.05, 0.3});
    const std::vector<TrailerWheel> expected{
        {{-1.0, 0.5, 3.0}, 0.592f, axle},
        {{1.0, 0.5, 3.0}, 0.592f, axle},
        {{2.0, 0.5, 4.0}, 0.4f, axle + 2},
        {{-2.0, 0.5, 4.0}, 0.1f, tiny},
    };
    // The comparison includes order: here the wheels come out in the order of the part list.
    EXPECT_EQ(world.trailerWheels(frame), expected);
}

// A ball works if it is an unbroken ball hitch belonging to the vehicle asked about. For a build
// that means the same build id and no jeep mark. For vehicle 0 it means a ball mounted on the
// jeep, or ball 0 for the jeep's own, and either way the jeep must be present.
TEST(HitchHardware, BallsThatWorkForTheirVehicle)
{
    struct Case {
        const char* name;
        std::function<void(World&)> change;
        int32_t vehicle;
        int32_t ball;
        bool valid;
    };
    // The ball is pushed in directly, so its id lies far above those the world has given out.
    constexpr int32_t ball = 100;
    const auto ballOn = [](int32_t build, bool onJeep) {
        // The returned callback copies build and onJeep, since it runs after this call has ended.
        return [build, onJeep](World& w) {
            Part part = partOf(ball, kindValue(PartKind::BallHitch), build, {0.0, 0.5, 2.0});
            part.onJeep = onJeep;
            w.parts.push_back(part);
        };
    };
    const Case cases[] = {
        {"the jeep's own ball", [](World&) {}, 0, 0, true},
        {"the jeep's own ball without a jeep", [](World& w) { w.jeepPresent = false; }, 0, 0, false},
        {"a ball on the build", ballOn(frame, false), frame, ball, true},
        {"a broken ball on the build",
         [&](World& w) { ballOn(frame, false)(w); w.findPart(ball)->condition = 0.0f; }, frame, ball, false},
        {"a coupler named as the ball", [](World&) {}, frame, coupler, false},
        {"a ball of another build", ballOn(frame, false), 2, ball, false},
        {"a ball on a missing build", [&](World& w) { ballOn(2, false)(w); }, 2, ball, false},
        {"a build ball marked on the jeep", ballOn(frame, true), frame, ball, false},
        {"a ball mounted on the jeep", ballOn(0, true), 0, ball, true},
        {"a jeep-mounted ball without a jeep",
         [&](World& w) { ballOn(0, true)(w); w.jeepPresent = false; }, 0, ball, false},
        {"a build's ball named for the jeep", ballOn(frame, false), 0, ball, false},
        {"a missing ball", [](World&) {}, frame, ball, false},
        {"a negative vehicle", ballOn(frame, false), -1, ball, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = couplerOnlyWorld();
        // The jeep is put back before the row's change, so that a row can take it away again.
        world.jeepPresent = true;
        c.change(world);
        EXPECT_EQ(world.isHitchHardwareValid(c.vehicle, c.ball), c.valid);
    }
}

TEST(TowingQueries, ChainRelations)
{
    using namespace towrig;
    // The chain is the jeep, then trailer A, then trailer B. Reaching runs from towed to towing,
    // so B reaches A and the jeep but A does not reach B. B's coupler is in use, while its ball is
    // free because nothing hangs on it.
    World world = towedChainWorld(2);
    EXPECT_TRUE(world.towChainReaches(trailerB, trailerA));
    EXPECT_TRUE(world.towChainReaches(trailerB, 0));
    EXPECT_FALSE(world.towChainReaches(trailerA, trailerB));
    EXPECT_FALSE(world.towChainReaches(trailerB, 99));
    EXPECT_TRUE(world.isHitchHardwareInUse(0, 0));
    EXPECT_TRUE(world.isHitchHardwareInUse(trailerA, ballOf(trailerA)));
    EXPECT_TRUE(world.isHitchHardwareInUse(trailerB, couplerOf(trailerB)));
    EXPECT_FALSE(world.isHitchHardwareInUse(trailerB, ballOf(trailerB)));
    // The root speed is a magnitude, so reversing at -0.3 counts as 0.3. Once A is unhitched
    // below, A itself heads the chain and its velocity counts, the vertical part included: (0,
    // 0.4, 0) gives 0.4.
    world.jeepSpeed = -0.3f;
    EXPECT_FLOAT_EQ(world.towRootSpeed(trailerB), 0.3f);
    EXPECT_EQ(world.towRootSpeed(-1), 0.0f);
    world.findAssembly(trailerA)->hitched = false;
    world.findAssembly(trailerA)->velocity = {0.0, 0.4, 0.0};
    EXPECT_FLOAT_EQ(world.towRootSpeed(trailerB), 0.4f);
}

TEST(LegacyJeepCouplers, NearestCouplerToTheJeepBall)
{
    using namespace towrig;
    World world = trailersBehindJeepWorld(1, 0.0);
    // A farther coupler first in the part list; the nearer one must still win.
    Part far = *world.findPart(couplerOf(trailerA));
    far.id = world.nextPartId++;
    far.position.z += 0.5;
    // Inserting at the front shifts the other parts, so pointers taken earlier into the list no
    // longer hold. far is a copy for that reason.
    world.parts.insert(world.parts.begin(), far);
    // Coupler 0 records a hitch with no coupler named, which is the gap the assignment fills in.
    // Vehicle 0 with ball 0 is the jeep and its own ball.
    setHitched(world, trailerA, 0, 0, 0);
    World other = world;
    world.assignLegacyJeepCouplers();
    EXPECT_EQ(world.findAssembly(trailerA)->couplerPartId, couplerOf(trailerA));
    // A named coupler or a build ball is left alone.
    other.findAssembly(trailerA)->hitchBallPartId = ballOf(trailerA);
    const World before = other;
    other.assignLegacyJeepCouplers();
    EXPECT_TRUE(other == before);
}

}  // namespace
}  // namespace korvale
