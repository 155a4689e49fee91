/*
 * Tests how a trailer build is matched with a hitch ball and how one key couples and unhitches it.
 * The rules come first: checkTrailerCoupling is called on small arranged worlds, then on trailers
 * behind the jeep, and its answer is compared without anything being coupled. After that
 * toggleTrailerHitch is pressed as a player would, so the trailer comes from the aim and the
 * result shows in the World and the notice. The last test sends the same key press to a server,
 * whose World must change before the App's copy follows.
 */
#include "app/state/trailer_coupling.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sim/construction/part_kind.h"
#include "tests/app/core/camera_scene.h"
#include "tests/app/interaction/interaction_app.h"
#include "tests/app/interaction/online_interaction.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/towing_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

// Compared word for word. This sentence also answers for a ball that is near but broken, taken or
// part of a loop, since such a ball is no candidate at all.
const std::string bringCloser =
    "Bring the trailer's coupler within 1.25 m of a free hitch ball. Aim at the ball while holding the build.";
const std::string needsCoupler = "This build needs an unused, working trailer coupler.";
const std::string ambiguous = "Several hitch balls are close. Grab the trailer, aim at the intended ball, then press T.";

// No jeep; a trailer build (1) with its coupler (part 1) and a plank (2) at the origin,
// and two towing builds (2 and 3), each a plank with a ball hitch behind it (parts 3, 4
// and 5, 6), standing 10 m and 20 m away until a case moves them.
struct BallsWorld {
    // These ids must match the ones handed out while the constructor adds builds and parts, so a
    // part added earlier there shifts those after it.
    static constexpr int32_t trailer = 1;
    static constexpr int32_t coupler = 1;
    static constexpr int32_t firstTow = 2;
    static constexpr int32_t firstBall = 4;
    static constexpr int32_t secondTow = 3;
    static constexpr int32_t secondPlank = 5;
    static constexpr int32_t secondBall = 6;

    World world = emptyHandedWorld();

    BallsWorld()
    {
        const int32_t t = addBuildAt(world, {0.0, 0.0, 0.0});
        addPartAt(world, kindValue(PartKind::TrailerCoupler), t, {0.0, 0.3, -1.0});
        addPartAt(world, kindValue(PartKind::WeatheredPlank), t, {0.0, 0.3, 0.0});
        // The plank goes in before the hitch in both rounds, which gives the first tow parts 3 and
        // 4 and the second 5 and 6.
        for (const double x : {10.0, 20.0}) {
            const int32_t tow = addBuildAt(world, {x, 0.0, 0.0});
            addPartAt(world, kindValue(PartKind::WeatheredPlank), tow, {0.0, 0.3, 0.0});
            addPartAt(world, kindValue(PartKind::BallHitch), tow, {0.0, 0.3, 1.0});
        }
    }

    Vec3 couplerPoint() const { return world.hitchPointPosition(*world.findPart(coupler)); }

    // Moves the ball's build so that its hitch point lies at the coupler's plus offset.
    void ballAt(int32_t ball, const Vec3& offset)
    {
        const Part& part = *world.findPart(ball);
        Assembly& build = *world.findAssembly(part.assemblyId);
        // Only the missing difference is added, so the result does not depend on where the build
        // stood before. With offset {0.5, 0, 0} the two hitch points end 0.5 m apart, wherever the
        // ball sits within its build.
        build.position = build.position + (couplerPoint() + offset - world.hitchPointPosition(part));
    }
};

// A row is either a match or a refusal: towing and ball are compared only when ok is true,
// sentence only when it is false. An aimedPart of 0 means that no part is aimed at.
struct CouplingCase {
    const char* name;
    std::function<void(BallsWorld&)> arrange;
    int32_t aimedPart;
    bool ok;
    int32_t towing;   // when ok
    int32_t ball;     // when ok
    std::string sentence;  // when refused
};

TEST(TrailerCoupling, ChoosesTheNearestFreeBallWithinReachOrSaysWhy)
{
    using B = BallsWorld;
    // Reach is measured without height: the first row's ball is 1.25 m to the side and 0.4 m up,
    // about 1.31 m in a straight line, and still couples. The second row is level and fails by 1
    // cm.
    const CouplingCase cases[] = {
        {"1.25 m couples", [](B& w) { w.ballAt(B::firstBall, {1.25, 0.4, 0.0}); }, 0, true, B::firstTow,
         B::firstBall, ""},
        {"1.26 m is too far", [](B& w) { w.ballAt(B::firstBall, {0.0, 0.0, 1.26}); }, 0, false, 0, 0, bringCloser},
        {"nearer of two balls well apart",
         [](B& w) {
             // The distances differ by 0.4 m, enough to take the nearer ball without any aim.
             w.ballAt(B::firstBall, {0.9, 0.0, 0.0});
             w.ballAt(B::secondBall, {0.0, 0.0, -0.5});
         },
         0, true, B::secondTow, B::secondBall, ""},
        {"two balls 0.1 m apart in distance, nothing aimed",
         [](B& w) {
             // What counts is the difference between the two distances, 0.5 m and 0.6 m. The balls
             // themselves lie 1.1 m apart on opposite sides of the coupler.
             w.ballAt(B::firstBall, {0.5, 0.0, 0.0});
             w.ballAt(B::secondBall, {-0.6, 0.0, 0.0});
         },
         0, false, 0, 0, ambiguous},
        {"the same with the second vehicle aimed",
         [](B& w) {
             // Aiming at a plank of the towing build is enough to choose its ball, and it beats
             // the nearer one: 0.6 m wins over 0.5 m.
             w.ballAt(B::firstBall, {0.5, 0.0, 0.0});
             w.ballAt(B::secondBall, {-0.6, 0.0, 0.0});
         },
         B::secondPlank, true, B::secondTow, B::secondBall, ""},
        {"the same with the second ball itself aimed",
         [](B& w) {
             w.ballAt(B::firstBall, {0.5, 0.0, 0.0});
             w.ballAt(B::secondBall, {-0.6, 0.0, 0.0});
         },
         B::secondBall, true, B::secondTow, B::secondBall, ""},
        {"aiming at the trailer itself requires nothing",
         [](B& w) { w.ballAt(B::firstBall, {0.5, 0.0, 0.0}); }, B::coupler + 1, true, B::firstTow, B::firstBall,
         ""},
        {"broken coupler",
         [](B& w) {
             // A ball stays well within reach in this row and the next ones, so the refusal can
             // only come from the state changed after it.
             w.ballAt(B::firstBall, {0.5, 0.0, 0.0});
             w.world.findPart(B::coupler)->condition = 0.0f;
         },
         0, false, 0, 0, needsCoupler},
        {"broken ball",
         [](B& w) {
             w.ballAt(B::firstBall, {0.5, 0.0, 0.0});
             w.world.findPart(B::firstBall)->condition = 0.0f;
         },
         0, false, 0, 0, bringCloser},
        {"coupler already in use",
         [](B& w) {
             // The trailer is recorded as towed by the second build, which still stands 20 m away.
             // The record alone makes the coupler used, even with a free ball 0.5 m off.
             w.ballAt(B::firstBall, {0.5, 0.0, 0.0});
             setHitched(w.world, B::trailer, B::secondTow, B::coupler, B::secondBall);
         },
         0, false, 0, 0, needsCoupler},
        {"ball already taken",
         [](B& w) {
             // The coupler id is 0 here, so the ball counts as taken by its own id in the other
             // build's record.
             w.ballAt(B::firstBall, {0.5, 0.0, 0.0});
             setHitched(w.world, B::secondTow, B::firstTow, 0, B::firstBall);
         },
         0, false, 0, 0, bringCloser},
        {"a build the trailer tows makes a loop",
         [](B& w) {
             // The ball is free and near, but its build already hangs on the trailer, which would
             // end up towing itself.
             w.ballAt(B::firstBall, {0.5, 0.0, 0.0});
             setHitched(w.world, B::firstTow, B::trailer, 0, 0);
         },
         0, false, 0, 0, bringCloser},
        {"a build the trailer tows through another makes a loop",
         [](B& w) {
             // The chain has to be followed to its end: build 2 is towed by build 3, and build 3
             // by build 1, the trailer. Looking at the direct parent alone would let this loop
             // through.
             w.ballAt(B::firstBall, {0.5, 0.0, 0.0});
             setHitched(w.world, B::secondTow, B::trailer, 0, 0);
             setHitched(w.world, B::firstTow, B::secondTow, 0, B::secondBall);
         },
         0, false, 0, 0, bringCloser},
        {"another trailer's coupler aimed",
         [](B& w) {
             // Turning the plank into a coupler makes the aimed part one that cannot tow. The
             // first ball is free at 0.5 m, yet it is not used in its place.
             w.ballAt(B::firstBall, {0.5, 0.0, 0.0});
             w.world.findPart(B::secondPlank)->kind = kindValue(PartKind::TrailerCoupler);
         },
         B::secondPlank, false, 0, 0, "A trailer coupler needs a hitch ball on the towing vehicle."},
        {"no parts at all", [](B& w) { w.world.parts.clear(); }, 0, false, 0, 0, needsCoupler},
    };
    // Every row gets its own world and App, so hitches and broken parts do not leak into the next
    // row.
    for (const CouplingCase& c : cases) {
        SCOPED_TRACE(c.name);
        BallsWorld balls;
        c.arrange(balls);
        test::InteractionApp game(balls.world);
        const World before = game.app->world;
        // The 0 asks for no particular coupler, and the final false says that the jeep is not
        // aimed at.
        const CouplingChoice choice = game.app->checkTrailerCoupling(BallsWorld::trailer, 0, c.aimedPart, false);
        EXPECT_EQ(choice.ok, c.ok) << choice.message;
        if (c.ok) {
            EXPECT_EQ(choice.couplerPart, BallsWorld::coupler);
            EXPECT_EQ(choice.towingAssembly, c.towing);
            EXPECT_EQ(choice.hitchPart, c.ball);
            EXPECT_EQ(choice.message, "");
        } else {
            EXPECT_EQ(choice.message, c.sentence);
        }
        // The check only answers; coupled or refused, the World must stay as it was.
        EXPECT_TRUE(game.app->world == before);
    }
}

TEST(TrailerCoupling, TheJeepsBallAndARequiredCoupler)
{
    using namespace towrig;
    // Each coupler 0.8 m behind the ball ahead of it: the jeep's for A, A's for B.
    World world = trailersBehindJeepWorld(2, 0.8);
    test::InteractionApp game(world);
    App& app = *game.app;

    CouplingChoice choice = app.checkTrailerCoupling(trailerA, 0, 0, false);
    ASSERT_TRUE(choice.ok) << choice.message;
    EXPECT_EQ(choice.couplerPart, couplerOf(trailerA));
    // The jeep is reported as assembly 0 with hitch part 0, so zeros are a real answer here and
    // only ok tells a match from a refusal.
    EXPECT_EQ(choice.towingAssembly, 0);
    EXPECT_EQ(choice.hitchPart, 0);

    // Aiming at the jeep keeps it; a coupler the build does not have finds nothing.
    choice = app.checkTrailerCoupling(trailerA, 0, 0, true);
    EXPECT_TRUE(choice.ok);
    EXPECT_EQ(choice.towingAssembly, 0);
    // B's coupler works, but it belongs to another build, so A is answered as if it had none.
    choice = app.checkTrailerCoupling(trailerA, couplerOf(trailerB), 0, false);
    EXPECT_FALSE(choice.ok);
    EXPECT_EQ(choice.message, needsCoupler);

    // Trailer B reaches A's ball; with the jeep aimed it may not take it.
    choice = app.checkTrailerCoupling(trailerB, couplerOf(trailerB), 0, false);
    ASSERT_TRUE(choice.ok) << choice.message;
    EXPECT_EQ(choice.towingAssembly, trailerA);
    EXPECT_EQ(choice.hitchPart, ballOf(trailerA));
    // Aiming at the jeep rules out A's ball, which the call before accepted, and leaves B nothing
    // within reach.
    choice = app.checkTrailerCoupling(trailerB, 0, 0, true);
    EXPECT_FALSE(choice.ok);
    EXPECT_EQ(choice.message, bringCloser);

    // Without the jeep its ball is no candidate.
    app.world.jeepPresent = false;
    choice = app.checkTrailerCoupling(trailerA, 0, 0, false);
    EXPECT_FALSE(choice.ok);
    EXPECT_EQ(choice.message, bringCloser);
}


// The player 2.5 m beside the trailer's bed, looking at it.
void lookAtBed(App& app, int32_t trailer)
{
    const Vec3 bed = app.world.partWorldPosition(*app.world.findPart(towrig::bedOf(trailer)));
    // The player has to be moved before the aim is taken, because the view direction depends on
    // where the player stands.
    app.world.playerPosition = {bed.x + 2.5, app.world.groundHeight(bed.x + 2.5, bed.z), bed.z};
    cameratest::lookAt(app, bed);
}

TEST(TrailerHitchKey, CouplesTheAimedTrailerThenUnhitchesIt)
{
    using namespace towrig;
    App& app = cameratest::loadedApp();
    app.online = false;
    app.world = trailersBehindJeepWorld(1, 0.5);
    lookAtBed(app, trailerA);
    app.toggleTrailerHitch();
    EXPECT_EQ(app.notice, "Trailer coupled. Rear hitch balls can tow another trailer.");
    EXPECT_TRUE(app.world.assemblyById(trailerA)->hitched);
    EXPECT_EQ(app.world.assemblyById(trailerA)->towParentId, 0);

    // The aim is taken afresh from the trailer's present place. This press relies on the hitch
    // made above: the same key now releases it.
    lookAtBed(app, trailerA);
    app.toggleTrailerHitch();
    EXPECT_EQ(app.notice, "Trailer unhitched and parked.");
    EXPECT_FALSE(app.world.assemblyById(trailerA)->hitched);

    // Out of reach of the ball the rules explain; nothing aimed asks for a trailer.
    app.world.findAssembly(trailerA)->position.z += 2.0;
    lookAtBed(app, trailerA);
    World before = app.world;
    app.toggleTrailerHitch();
    EXPECT_EQ(app.notice, bringCloser);
    EXPECT_TRUE(app.world == before);
    app.world.playerPitch = 1.4f;
    // The view pitch is part of the World, so the copy is taken again after turning away; the
    // older one would differ even if the key did nothing.
    before = app.world;
    app.toggleTrailerHitch();
    EXPECT_EQ(app.notice, "Aim at a trailer assembly first.");
    EXPECT_TRUE(app.world == before);
}

class HitchOnline : public test::LoadedOnlineInteraction {};

TEST_F(HitchOnline, TheServerCouplesAndUnhitchesWhatTheKeySendsAndItsRefusalIsTheNotice)
{
    using namespace towrig;
    World shape = trailersBehindJeepWorld(2, 0.5);
    std::erase_if(shape.parts, [](const Part& part) { return part.onJeep; });
    shape.fuelLines.clear();
    shape.playerPosition = shape.partWorldPosition(*shape.findPart(bedOf(trailerB))) + Vec3{2.5, 0.0, 0.0};
    constructOnServer(shape);
    ASSERT_FALSE(HasFatalFailure());
    World& w = serverWorld();

    lookAtBed(*app, trailerB);
    app->toggleTrailerHitch();
    ASSERT_TRUE(pumpUntil([&] { return w.assemblyById(trailerB)->hitched; })) << app->notice;
    const Assembly& b = *w.assemblyById(trailerB);
    EXPECT_EQ(b.towParentId, trailerA);
    EXPECT_EQ(b.couplerPartId, couplerOf(trailerB));
    EXPECT_EQ(b.hitchBallPartId, ballOf(trailerA));
    // The App's copy follows the server's World later. The next aim is worked out from that copy,
    // so both must show the hitch before the key is pressed again.
    ASSERT_TRUE(pumpUntil([&] { return app->world.assemblyById(trailerB)->hitched; }));

    lookAtBed(*app, trailerB);
    app->toggleTrailerHitch();
    ASSERT_TRUE(pumpUntil([&] { return !w.assemblyById(trailerB)->hitched; })) << app->notice;
    ASSERT_TRUE(pumpUntil([&] { return !app->world.assemblyById(trailerB)->hitched; }));

    // The player walks off on the server before it takes the command.
    lookAtBed(*app, trailerB);
    // An empty notice lets the wait below end on the answer to this press and not on an older
    // text.
    app->notice.clear();
    app->toggleTrailerHitch();
    // The move comes after the key press but before any pumping: the App still sends the command
    // from beside the trailer, and the server judges it with the player 30 m away.
    player().position = player().position + Vec3{30.0, 0.0, 0.0};
    ASSERT_TRUE(pumpUntil([this] { return !app->notice.empty(); }));
    EXPECT_EQ(app->notice, "Move closer to an unoccupied trailer and towing vehicle.");
    EXPECT_FALSE(w.assemblyById(trailerB)->hitched);
}

}  // namespace
}  // namespace korvale
