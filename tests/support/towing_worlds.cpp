/*
 * Lines utility trailers up behind the parked jeep and, for a chain, sets their hitch fields
 * before one towing step.
 */
#include "tests/support/towing_worlds.h"

#include <stdexcept>

#include "tests/support/jeep_worlds.h"

namespace korvale {

World trailersBehindJeepWorld(int32_t trailers, double gap)
{
    World world = parkedJeepWorld();
    Vec3 ball = world.jeepHitchBallPosition();
    for (int32_t n = 1; n <= trailers; ++n) {
        const int32_t id = world.spawnUtilityTrailer(0.0f, 100.0f, {});
        // Later lookups use computed ids, so a shifted id has to stop the fixture here. With seven
        // parts each, trailer 2 has its ball at 2 + 7 + 6 = 15.
        if (id != n || world.findPart(towrig::ballOf(n)) == nullptr
            || world.findPart(towrig::ballOf(n))->kind != kindValue(PartKind::BallHitch)) {
            throw std::logic_error("utility trailer parts are not where the towing fixtures expect them");
        }
        const Vec3 coupler = world.hitchPointPosition(*world.findPart(towrig::couplerOf(n)));
        // Subtracting the coupler's position works as an offset only while the build still stands
        // at the origin.
        world.findAssembly(id)->position = ball + Vec3{0.0, 0.0, gap} - coupler;
        // Read after the move, because the next trailer lines up on this ball.
        ball = world.hitchPointPosition(*world.findPart(towrig::ballOf(n)));
    }
    return world;
}

World towedChainWorld(int32_t trailers)
{
    World world = trailersBehindJeepWorld(trailers, 0.0);
    for (int32_t n = 1; n <= trailers; ++n) {
        // Vehicle 0 with ball 0 means the jeep; trailer 3 gets vehicle 2 and ball 15.
        setHitched(world, n, n - 1, towrig::couplerOf(n), n == 1 ? 0 : towrig::ballOf(n - 1));
    }
    world.stepTowing(nullptr, 0.0f);
    return world;
}

void setHitched(World& world, int32_t trailer, int32_t vehicle, int32_t coupler, int32_t ball)
{
    Assembly& build = *world.findAssembly(trailer);
    build.hitched = true;
    build.towParentId = vehicle;
    build.couplerPartId = coupler;
    build.hitchBallPartId = ball;
}

}  // namespace korvale
