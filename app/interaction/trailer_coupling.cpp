/*
 * Hitches or unhitches the aimed trailer. toggleTrailerHitch releases a build that is already
 * hitched; otherwise checkTrailerCoupling pairs the trailer's usable couplers with the balls of
 * other vehicles and passes each pair to considerHitchBall. That method filters the pair and
 * records the nearest and second nearest distances in a HitchSearch. The resulting CouplingChoice
 * holds either the ids to hitch with or the message to show.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/app.h"
#include "app/state/trailer_coupling.h"
#include "net/protocol/client_command.h"
#include "sim/construction/part_kind.h"
#include "world/world.h"

// The rules run on the client before anything is sent or changed, so that the player
// learns which ball would be taken and why none is. World::hitchTrailer repeats the
// distance test with its own refusals and also needs both builds stopped and empty.
// Candidates are weighed in part order: the jeep's ball first, then every Ball hitch of
// another vehicle; the nearest within reach wins, and an unaimed choice between two
// nearly equal balls is refused rather than guessed.

namespace korvale {

namespace {

bool isCoupler(const Part& part)
{
    return part.kind == kindValue(PartKind::TrailerCoupler);
}

bool isBall(const Part& part)
{
    return part.kind == kindValue(PartKind::BallHitch);
}

// The vehicle a part belongs to: its build, 0 for the jeep, -1 for none.
int32_t vehicleOf(const Part& part)
{
    if (part.onJeep) {
        return 0;
    }
    return part.assemblyId > 0 ? part.assemblyId : -1;
}

// A hitched build already hangs on that ball.
bool isBallTaken(const World& world, int32_t towingBuild, int32_t hitchPart)
{
    // Both ids are compared because the jeep's own ball has hitch part 0 on towing build 0, while
    // a Ball hitch fitted to the jeep shares build 0 but has its own part id.
    return std::any_of(world.assemblies.begin(), world.assemblies.end(), [&](const Assembly& build) {
        return build.hitched && build.towParentId == towingBuild && build.hitchBallPartId == hitchPart;
    });
}

float horizontalDistance(const Vec3& a, const Vec3& b)
{
    return static_cast<float>(std::hypot(a.x - b.x, a.z - b.z));
}

}  // namespace

// Weighs one coupler and ball pair and changes search only if the pair passes all the tests. The
// cheap id tests come before the distance.
void App::considerHitchBall(HitchSearch& search, const Part& coupler, int32_t towingBuild, int32_t hitchPart,
                            const Vec3& ball) const
{
    if (towingBuild == search.trailer) {
        return;
    }
    // Negative means no demand. 0 is a real demand, for the jeep, so the test must be >= 0.
    if (search.requiredTowing >= 0 && towingBuild != search.requiredTowing) {
        return;
    }
    if (search.requiredBall >= 0 && hitchPart != search.requiredBall) {
        return;
    }
    if (isBallTaken(world, towingBuild, hitchPart)) {
        return;
    }
    // Coupling to a build the trailer already tows would close a loop.
    if (towingBuild > 0 && world.towChainReaches(towingBuild, search.trailer)) {
        return;
    }
    const float distance = horizontalDistance(world.hitchPointPosition(coupler), ball);
    // Written as a negated <= so that a distance that is not a number is refused too.
    if (!(distance <= couplingReach)) {
        return;
    }
    // With distances 0.9, 0.4 and 0.5 in turn, best ends at 0.4 and secondBest at 0.5: the 0.4
    // pushes 0.9 down to second, then 0.5 replaces it. On an exact tie the earlier pair stays
    // chosen.
    if (distance < search.best) {
        search.secondBest = search.best;
        search.best = distance;
        search.result.ok = true;
        search.result.couplerPart = coupler.id;
        search.result.towingAssembly = towingBuild;
        search.result.hitchPart = hitchPart;
    } else {
        search.secondBest = std::min(search.secondBest, distance);
    }
}

// A requiredCoupler or aimedPart of 0 sets no demand. The method changes nothing in the World, so
// a caller can ask without committing to a hitch.
CouplingChoice App::checkTrailerCoupling(int32_t trailer, int32_t requiredCoupler, int32_t aimedPart,
                                         bool aimedJeep) const
{
    HitchSearch search;
    search.trailer = trailer;
    if (const Part* aimed = aimedPart != 0 ? world.findPart(aimedPart) : nullptr) {
        const int32_t vehicle = vehicleOf(*aimed);
        // Aiming at a loose part or at the trailer itself narrows nothing. A part of another
        // vehicle limits the search to that vehicle, and a ball limits it to that very ball.
        if (vehicle >= 0 && vehicle != trailer) {
            search.requiredTowing = vehicle;
            if (isCoupler(*aimed)) {
                search.result.message = "A trailer coupler needs a hitch ball on the towing vehicle.";
                return search.result;
            }
            if (isBall(*aimed)) {
                search.requiredBall = aimed->id;
            }
        }
    }
    // Comes after the part test, so an aimed jeep overrides the vehicle found there.
    if (aimedJeep) {
        search.requiredTowing = 0;
    }

    const Assembly* build = world.assemblyById(trailer);
    bool unusedCouplerExists = false;
    for (const Part& coupler : world.parts) {
        // Parts of other builds, other kinds of part and couplers with no condition left are
        // passed over.
        if (coupler.assemblyId != trailer || !isCoupler(coupler) || !(coupler.condition > 0.0f)) {
            continue;
        }
        if (requiredCoupler != 0 && coupler.id != requiredCoupler) {
            continue;
        }
        // The coupler that holds the present hitch cannot take a second ball.
        if (build != nullptr && build->hitched && build->couplerPartId == coupler.id) {
            continue;
        }
        // Set before any ball is weighed, so the failure message can tell a missing coupler from a
        // ball out of reach.
        unusedCouplerExists = true;
        // The jeep's built-in ball is not in world.parts, so it is offered separately as hitch
        // part 0.
        if (world.jeepPresent) {
            considerHitchBall(search, coupler, 0, 0, world.jeepHitchBallPosition());
        }
        for (const Part& ball : world.parts) {
            const int32_t vehicle = vehicleOf(ball);
            if (!isBall(ball) || !(ball.condition > 0.0f) || vehicle < 0 || vehicle == trailer) {
                continue;
            }
            considerHitchBall(search, coupler, vehicle, ball.id, world.hitchPointPosition(ball));
        }
    }

    if (!search.result.ok) {
        search.result = CouplingChoice{};
        search.result.message =
            unusedCouplerExists
                ? "Bring the trailer's coupler within 1.25 m of a free hitch ball. Aim at the ball while holding the "
                  "build."
                : "This build needs an unused, working trailer coupler.";
        return search.result;
    }
    // Only an open search can be ambiguous. Once a vehicle is demanded, its nearest ball is taken
    // even if another is almost as close. Pairs at 0.40 m and 0.45 m leave a gap of 0.05 m to
    // compare with couplingAmbiguity.
    if (search.requiredTowing < 0 && search.secondBest - search.best < couplingAmbiguity) {
        // A fresh choice drops the ids and the ok flag already recorded for the nearest pair.
        search.result = CouplingChoice{};
        search.result.message =
            "Several hitch balls are close. Grab the trailer, aim at the intended ball, then press T.";
        return search.result;
    }
    return search.result;
}

void App::toggleTrailerHitch()
{
    const AimHit hit = pickAimed(5.0f);
    const Part* part = hit.partId != 0 ? world.findPart(hit.partId) : nullptr;
    if (part == nullptr || part->assemblyId == 0) {
        showNotice("Aim at a trailer assembly first.");
        return;
    }
    const int32_t trailer = part->assemblyId;
    const Assembly* build = world.assemblyById(trailer);
    std::string message;
    // A hitched build is released whichever of its parts is aimed at, so the same key cannot move
    // it straight to another ball.
    if (build != nullptr && build->hitched) {
        if (online) {
            ClientCommand unhitch;
            unhitch.type = commandNumber(CommandType::UnhitchTrailer);
            unhitch.a0 = trailer;
            sendCommand(unhitch);
        } else if (world.unhitchTrailer(trailer, message)) {
            showNotice("Trailer unhitched and parked.");
        } else {
            showNotice(message);
        }
        return;
    }
    // Aiming at a coupler picks that one; aiming at any other part leaves the choice among the
    // build's couplers to the distances.
    const int32_t requiredCoupler = isCoupler(*part) ? part->id : 0;
    // No ball or jeep is named here, so the ambiguity test applies to this call.
    const CouplingChoice choice = checkTrailerCoupling(trailer, requiredCoupler, 0, false);
    if (!choice.ok) {
        showNotice(choice.message);
        return;
    }
    if (online) {
        ClientCommand hitch;
        hitch.type = commandNumber(CommandType::HitchTrailer);
        hitch.a0 = trailer;
        // 0 here names the jeep, and 0 in a6 its built-in ball.
        hitch.a1 = choice.towingAssembly;
        hitch.a5 = choice.couplerPart;
        hitch.a6 = choice.hitchPart;
        sendCommand(hitch);
    } else if (world.hitchTrailer(trailer, choice.towingAssembly, choice.couplerPart, choice.hitchPart, message)) {
        showNotice("Trailer coupled. Rear hitch balls can tow another trailer.");
    } else {
        showNotice(message);
    }
}

}  // namespace korvale
