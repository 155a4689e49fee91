/*
 * Checks coupling and uncoupling of trailers, both what is refused and what a success leaves
 * behind. hitchTrailer runs its checks in order and reports the first that fails; if none does, it
 * pulls the trailer onto the ball and records the link. unhitchTrailer clears that link again. The
 * hitching tests start with trailer A on the jeep and B loose, the unhitching test with both in
 * one chain. Around a refusal the whole world is compared, so a partly made link would be noticed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sim/construction/part_kind.h"
#include "sim/vehicles/hitch_geometry.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/towing_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using namespace towrig;

// Arguments for hitchTrailer in call order. 0 as vehicle and ball means the jeep and its own ball;
// 0 as coupler names none and leaves the choice to the call, which takes the nearest working one.
struct HitchCall {
    int32_t trailer = trailerB;
    int32_t vehicle = 0;
    int32_t coupler = 0;
    int32_t ball = 0;
};

// Trailer A hitched to the jeep; trailer B stands loose 0.5 m behind A's rear ball.
World hitchingWorld()
{
    World world = trailersBehindJeepWorld(2, 0.5);
    // The ids are trailer, towing vehicle, coupler and ball. A now occupies the jeep's own ball,
    // which is what makes that ball busy when B asks for it.
    setHitched(world, trailerA, 0, couplerOf(trailerA), 0);
    world.stepTowing(nullptr, 0.0f);
    return world;
}

// Moves trailer B so that its coupler's hitch point is distance metres straight behind
// trailer A's ball.
void placeBehindBallA(World& world, double distance)
{
    const Vec3 ball = world.hitchPointPosition(*world.findPart(ballOf(trailerA)));
    const Vec3 coupler = world.hitchPointPosition(*world.findPart(couplerOf(trailerB)));
    Assembly& b = *world.findAssembly(trailerB);
    // Moving a build shifts its hitch point by the same amount, so adding the wanted point minus
    // the present one lands it there without touching the heading. Behind the ball is +z.
    b.position = b.position + (ball + Vec3{0.0, 0.0, distance} - coupler);
}

// Order matters where two rules fail at once. Trailer A with a driver in the jeep is both attached
// and occupied, and the sentence must be the one about being attached. A row for a later rule
// therefore has to satisfy the earlier ones.
TEST(HitchTrailer, RefusalsInCheckOrderChangeNothing)
{
    const std::string pair = "Select a separate trailer and towing vehicle.";
    const std::string ballRule =
        "Select a working hitch ball on the towing vehicle. Trailer couplers attach to balls, not other couplers.";
    const std::string stop = "Stop both builds before coupling a trailer.";
    struct Case {
        const char* name;
        std::function<void(World&)> change;
        HitchCall call;
        std::string sentence;
    };
    // The speed that counts for the towing side is that of whatever heads the chain: one row names
    // trailer A as the vehicle and is refused because the jeep moves. Without a jeep its ball is
    // gone too, so that row gets the ball sentence.
    const Case cases[] = {
        {"no trailer", [](World&) {}, {0, trailerA, 0, ballOf(trailerA)}, pair},
        {"missing trailer", [](World&) {}, {9, trailerA, 0, ballOf(trailerA)}, pair},
        {"trailer tows itself", [](World&) {}, {trailerB, trailerB, 0, ballOf(trailerB)}, pair},
        {"negative vehicle", [](World&) {}, {trailerB, -1, 0, ballOf(trailerA)}, pair},
        {"already attached before riders",
         [](World& w) { seatJeepDriver(w); }, {trailerA, 0, 0, 0}, "This trailer is already attached."},
        {"someone on the trailer",
         [](World& w) { w.seatOccupants.push_back(SeatOccupancy{2, trailerB, 1, false, 80.0f, 0}); },
         {trailerB, trailerA, 0, ballOf(trailerA)}, "Everyone must leave both vehicles before hitching."},
        {"someone on the jeep", [](World& w) { seatJeepDriver(w); }, {trailerB, 0, 0, 0},
         "Everyone must leave both vehicles before hitching."},
        {"a coupler as the ball", [](World&) {}, {trailerB, trailerA, 0, couplerOf(trailerA)}, ballRule},
        {"broken ball", [](World& w) { w.findPart(ballOf(trailerA))->condition = 0.0f; },
         {trailerB, trailerA, 0, ballOf(trailerA)}, ballRule},
        {"no jeep", [](World& w) { w.jeepPresent = false; }, {trailerB, 0, 0, 0}, ballRule},
        {"a loop",
         [](World& w) { setHitched(w, trailerB, trailerA, couplerOf(trailerB), ballOf(trailerA)); },
         {trailerA, trailerB, 0, ballOf(trailerB)}, "This trailer is already attached."},
        {"a loop through the chain",
         [](World& w) {
             // A trailer that is already attached never reaches the loop check, as the row before
             // shows, so A is first freed from the jeep. B still hangs on A, and joining A to B
             // would close the ring.
             Assembly& a = *w.findAssembly(trailerA);
             a.hitched = false;
             a.towParentId = a.couplerPartId = a.hitchBallPartId = 0;
             setHitched(w, trailerB, trailerA, couplerOf(trailerB), ballOf(trailerA));
         },
         {trailerA, trailerB, 0, ballOf(trailerB)}, "A towing connection cannot form a loop."},
        {"trailer rolling", [](World& w) { w.findAssembly(trailerB)->speed = -0.3f; },
         {trailerB, trailerA, 0, ballOf(trailerA)}, stop},
        {"jeep heading the chain moving", [](World& w) { w.jeepSpeed = 0.3f; },
         {trailerB, trailerA, 0, ballOf(trailerA)}, stop},
        {"busy ball", [](World&) {}, {trailerB, 0, 0, 0},
         "That hitch ball is already connected. Use a separate rear ball for another trailer."},
        {"broken coupler named", [](World& w) { w.findPart(couplerOf(trailerB))->condition = 0.0f; },
         {trailerB, trailerA, couplerOf(trailerB), ballOf(trailerA)}, "Select a working coupler on the trailer."},
        {"no coupler to choose",
         [](World& w) { w.findPart(couplerOf(trailerB))->kind = kindValue(PartKind::WeatheredPlank); },
         {trailerB, trailerA, 0, ballOf(trailerA)}, "Select a working coupler on the trailer."},
        {"trailer without wheels",
         [](World& w) {
             // Breaking one wheel is enough, because the one that remains is below the two a
             // trailer needs.
             w.findPart(leftWheelOf(trailerB))->condition = 0.0f;
         },
         {trailerB, trailerA, 0, ballOf(trailerA)},
         "A trailer needs at least two working wheels on axles or bearings."},
        {"coupler named as someone's ball",
         [](World& w) {
             // A damaged record naming the coupler as the ball another build hangs on.
             w.assemblies.push_back(*w.assemblyById(trailerA));
             // Taken after the push_back, which can move the records. The copy keeps A's hitched
             // state, so with a new id and B's coupler as its ball it counts as a build hanging on
             // that coupler.
             Assembly& odd = w.assemblies.back();
             odd.id = w.nextAssemblyId++;
             odd.towParentId = trailerB;
             odd.hitchBallPartId = couplerOf(trailerB);
         },
         {trailerB, trailerA, couplerOf(trailerB), ballOf(trailerA)}, "That trailer coupler is already connected."},
        {"coupler 1.26 m away",
         [](World& w) { placeBehindBallA(w, 1.26); },
         {trailerB, trailerA, 0, ballOf(trailerA)}, "Move the selected coupler within 1.25 m of the target hitch."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = hitchingWorld();
        c.change(world);
        // Copied after the row's change, so the comparison below sees just what the call itself
        // did.
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.hitchTrailer(c.call.trailer, c.call.vehicle, c.call.coupler, c.call.ball, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(HitchTrailer, CouplerWithinReachIsPulledOntoTheBall)
{
    World world = hitchingWorld();
    // 1.25 m still succeeds, while the 1.26 m row above is refused.
    placeBehindBallA(world, 1.25);
    // A drift of 0.2 does not trip the stop rule. Hitching then sets it to zero, as checked below.
    world.findAssembly(trailerB)->velocity = {0.2, 0.0, 0.0};
    std::string message = "stale";
    ASSERT_TRUE(world.hitchTrailer(trailerB, trailerA, 0, ballOf(trailerA), message)) << message;
    EXPECT_EQ(message, "");
    const Assembly& b = *world.assemblyById(trailerB);
    EXPECT_TRUE(b.hitched);
    EXPECT_EQ(b.towParentId, trailerA);
    // The call passed 0 for the coupler, yet the id of the one chosen is what gets stored.
    EXPECT_EQ(b.couplerPartId, couplerOf(trailerB));
    EXPECT_EQ(b.hitchBallPartId, ballOf(trailerA));
    EXPECT_EQ(b.velocity, Vec3{});
    const Vec3 coupler = world.hitchPointPosition(*world.findPart(couplerOf(trailerB)));
    // The call itself closes the 1.25 m gap; no towing step runs in between.
    EXPECT_LT(length(coupler - world.hitchPointPosition(*world.findPart(ballOf(trailerA)))), 1e-9);
    EXPECT_EQ(b.groundedWheels, 2u);
}

// The right coupler is 0.3 m to the side both times. With the left one at 0.3 the two are equally
// far, and the left wins, being first in the list and lower in id. At 0.2 it wins by distance.
TEST(HitchTrailer, NearerCouplerFirstOnATie)
{
    for (const double offsetA : {0.3, 0.2}) {
        SCOPED_TRACE(offsetA);
        World world = hitchingWorld();
        // Two couplers either side of the original, the original made a plank.
        Part left = *world.findPart(couplerOf(trailerB));
        // left was copied before this change and right is copied from left, so both remain
        // couplers while the original drops out of the choice.
        world.findPart(couplerOf(trailerB))->kind = kindValue(PartKind::WeatheredPlank);
        Part right = left;
        left.id = world.nextPartId++;
        left.position.x -= offsetA;
        right.id = world.nextPartId++;
        right.position.x += 0.3;
        world.parts.push_back(left);
        world.parts.push_back(right);
        std::string message;
        ASSERT_TRUE(world.hitchTrailer(trailerB, trailerA, 0, ballOf(trailerA), message)) << message;
        EXPECT_EQ(world.assemblyById(trailerB)->couplerPartId, left.id);
        // The second ball of a chain is free, the first stays busy.
        EXPECT_TRUE(world.isHitchHardwareInUse(trailerA, ballOf(trailerA)));
    }
}

// A trailer that is loose, missing or given as id 0 gets the same sentence. Links that form a ring
// have no vehicle at their head, and such a chain is refused with the sentence for a moving one.
TEST(UnhitchTrailer, RefusalsAndRelease)
{
    struct Case {
        const char* name;
        std::function<void(World&)> change;
        int32_t trailer;
        std::string sentence;
    };
    const Case cases[] = {
        {"not hitched", [](World& w) { w.findAssembly(trailerB)->hitched = false; }, trailerB,
         "This assembly is not hitched."},
        {"no build", [](World&) {}, 7, "This assembly is not hitched."},
        {"id 0", [](World&) {}, 0, "This assembly is not hitched."},
        {"someone on the trailer",
         [](World& w) { w.seatOccupants.push_back(SeatOccupancy{2, trailerB, 1, false, 80.0f, 0}); }, trailerB,
         "Everyone must leave the trailer before unhitching."},
        {"jeep driving the chain", [](World& w) { w.jeepSpeed = 0.3f; }, trailerB,
         "Stop the towing vehicle before unhitching."},
        {"chain loops",
         [](World& w) { setHitched(w, trailerA, trailerB, couplerOf(trailerA), ballOf(trailerB)); }, trailerB,
         "Stop the towing vehicle before unhitching."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = towedChainWorld(2);
        c.change(world);
        // The row's own change is part of this copy, the damaged ring included, so a refusal must
        // not tidy up the links either.
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.unhitchTrailer(c.trailer, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }

    World world = towedChainWorld(2);
    world.findAssembly(trailerB)->velocity = {0.1, 0.0, 0.0};
    // Slow enough to pass: 0.2 is accepted here and 0.3 is refused above. The jeep keeps this
    // speed after the release.
    world.jeepSpeed = 0.2f;
    World expected = world;
    // The expected result differs in B's record alone: hitched off, the three link ids back to 0
    // and the velocity zeroed. B's position, trailer A and the jeep stay as they were.
    Assembly& b = *expected.findAssembly(trailerB);
    b.hitched = false;
    b.towParentId = b.couplerPartId = b.hitchBallPartId = 0;
    b.velocity = {};
    std::string message = "stale";
    EXPECT_TRUE(world.unhitchTrailer(trailerB, message));
    EXPECT_EQ(message, "");
    EXPECT_TRUE(world == expected);
}

}  // namespace
}  // namespace korvale
