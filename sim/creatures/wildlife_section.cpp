/*
 * Saves the animals, the discovered regions and the discovery clock as whitespace-separated text,
 * and loads them back. The writer's field order is matched by two readers: readMotion takes the
 * first sixteen values of an animal, readCombat the remaining fourteen that only revision 2 has.
 * readWildlife parses into local containers, fills in health for revision 1, passes everything
 * through validateWildlife and only then moves it into the World. A new field therefore needs the
 * writer, a reader and a range check changed together.
 */
#include "sim/creatures/wildlife_section.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "sim/creatures/wildlife_population.h"
#include "world/world.h"

// Animal line: id, kind, state, x, y, z, heading, home x, home z, target x, target z,
// state timer, gait phase, speed, update accumulator, random state (revision 1 ends
// here), health, alert timer, attack cooldown, corpse age, speed at death, state at
// death, state timer at death, threat x, y, z, threat id, bite committed (0 or 1), hits
// taken, bites started.

namespace korvale {

namespace {

// Written into the header and compared on load. readWildlife accepts the literals 1 and 2 and
// reads combat fields only when the revision equals this constant, so raising it means revisiting
// both tests.
constexpr int32_t sectionRevision = 2;
constexpr int32_t maxLegacyState = 8;
constexpr int32_t maxStateAtDeath = 12;
// Inclusive limit on the size of position, home, target and threat coordinates.
constexpr float maxWorldCoordinate = 10'000'000.0f;
constexpr int32_t maxCharacterId = 1'000'000'000;

// Extraction does nothing more after its first failure, so one test at the end covers all sixteen
// values. Line breaks count as ordinary whitespace: a short line takes its missing values from the
// next.
bool readMotion(std::istream& in, WildlifeAnimal& animal)
{
    return static_cast<bool>(in >> animal.id >> animal.kind >> animal.state >> animal.position.x >> animal.position.y
                             >> animal.position.z >> animal.heading >> animal.homeX >> animal.homeZ >> animal.targetX
                             >> animal.targetZ >> animal.stateTimer >> animal.gaitPhase >> animal.speed
                             >> animal.updateAccumulator >> animal.randomState);
}

bool readCombat(std::istream& in, WildlifeAnimal& animal)
{
    int32_t committed = -1;
    // The bite flag is read as an integer so that a 2 is refused instead of becoming true.
    if (!(in >> animal.health >> animal.alertTimer >> animal.attackCooldown >> animal.corpseAge
             >> animal.speedAtDeath >> animal.stateAtDeath >> animal.stateTimerAtDeath >> animal.threatPosition.x
             >> animal.threatPosition.y >> animal.threatPosition.z >> animal.threatId >> committed
             >> animal.hitsTaken >> animal.bitesStarted)
        || (committed != 0 && committed != 1)) {
        return false;
    }
    animal.biteCommitted = committed == 1;
    return true;
}

// Both ends are included, and a NaN is outside every range because its comparisons are false.
bool within(float value, float low, float high)
{
    return value >= low && value <= high;
}

// Narrows to float before comparing. Floats near ten million are 1 apart, so 10,000,000.4 rounds
// down and passes, while 10,000,000.6 becomes 10,000,001 and fails. A NaN gives false here, so
// finiteness has to be tested first.
bool beyondWorld(double value)
{
    return std::fabs(static_cast<float>(value)) > maxWorldCoordinate;
}

bool motionFinite(const WildlifeAnimal& a)
{
    return isFinite(a.position) && std::isfinite(a.homeX) && std::isfinite(a.homeZ) && std::isfinite(a.targetX)
        && std::isfinite(a.targetZ) && std::isfinite(a.heading) && std::isfinite(a.stateTimer)
        && std::isfinite(a.gaitPhase) && std::isfinite(a.speed) && std::isfinite(a.updateAccumulator);
}

bool coordinatesInWorld(const WildlifeAnimal& a)
{
    return !beyondWorld(a.position.x) && !beyondWorld(a.position.y) && !beyondWorld(a.position.z)
        && !beyondWorld(a.homeX) && !beyondWorld(a.homeZ) && !beyondWorld(a.targetX) && !beyondWorld(a.targetZ);
}

bool combatFinite(const WildlifeAnimal& a)
{
    return std::isfinite(a.health) && std::isfinite(a.alertTimer) && std::isfinite(a.attackCooldown)
        && std::isfinite(a.corpseAge) && std::isfinite(a.speedAtDeath) && std::isfinite(a.stateTimerAtDeath)
        && isFinite(a.threatPosition);
}

// Health cannot be negative, so dead means exactly 0. Death and deadWildlifeState must go
// together: health 0 in another state fails, and so does the dead state with health 5. A dead
// animal must also have no threat and no speed. Revision 1 animals come through here with the
// combat defaults of WildlifeAnimal, which must therefore stay within these ranges.
bool combatInRange(const WildlifeAnimal& a)
{
    const bool dead = a.health <= 0.0f;
    return within(a.health, 0.0f, 40.0f) && within(a.alertTimer, 0.0f, 6.01f) && within(a.attackCooldown, 0.0f, 3.0f)
        && within(a.corpseAge, 0.0f, 300.01f) && within(a.speedAtDeath, 0.0f, 20.0f)
        && within(a.stateTimerAtDeath, 0.0f, 3600.0f)
        && static_cast<uint32_t>(a.stateAtDeath) <= static_cast<uint32_t>(maxStateAtDeath)
        && (a.threatId == -1 || a.threatId < maxCharacterId)
        && std::fabs(a.threatPosition.x) <= maxWorldCoordinate && std::fabs(a.threatPosition.y) <= maxWorldCoordinate
        && std::fabs(a.threatPosition.z) <= maxWorldCoordinate && dead == (a.state == deadWildlifeState)
        && (!dead || (a.threatId == -1 && a.speed == 0.0f));
}

// The heading is limited only in size and need not be wrapped to a single turn.
bool motionInRange(const WildlifeAnimal& a)
{
    return within(a.stateTimer, 0.0f, 3600.0f) && within(a.gaitPhase, 0.0f, 6.2841854f) && within(a.speed, 0.0f, 20.0f)
        && within(a.updateAccumulator, 0.0f, 1.01f) && std::fabs(a.heading) <= 1000.0f;
}

}  // namespace

void writeWildlife(std::ostream& out, const World& world)
{
    writeWildlife(out, world, world.wildlifeClock);
}

void writeWildlife(std::ostream& out, const World& world, float clock)
{
    // The stream's precision decides whether a section loads again: at the default six digits a
    // clock of 1.009999 is written as 1.01, which validateWildlife refuses.
    out << "wildlife " << sectionRevision << ' ' << static_cast<uint64_t>(world.wildlife.size()) << ' '
        << static_cast<uint64_t>(world.wildlifeSpawnRecord.size()) << ' ' << clock << '\n';
    for (const WildlifeAnimal& a : world.wildlife) {
        // The flag goes out as 1 or 0 explicitly, since a stream set to boolalpha would print a
        // word that readCombat cannot parse.
        out << a.id << ' ' << a.kind << ' ' << a.state << ' ' << a.position.x << ' ' << a.position.y << ' '
            << a.position.z << ' ' << a.heading << ' ' << a.homeX << ' ' << a.homeZ << ' ' << a.targetX << ' '
            << a.targetZ << ' ' << a.stateTimer << ' ' << a.gaitPhase << ' ' << a.speed << ' '
            << a.updateAccumulator << ' ' << a.randomState << ' ' << a.health << ' ' << a.alertTimer << ' '
            << a.attackCooldown << ' ' << a.corpseAge << ' ' << a.speedAtDeath << ' ' << a.stateAtDeath << ' '
            << a.stateTimerAtDeath << ' ' << a.threatPosition.x << ' ' << a.threatPosition.y << ' '
            << a.threatPosition.z << ' ' << a.threatId << ' ' << (a.biteCommitted ? 1 : 0) << ' ' << a.hitsTaken
            << ' ' << a.bitesStarted << '\n';
    }
    for (uint64_t region : world.wildlifeSpawnRecord) {
        out << region << ' ';
    }
    out << '\n';
}

bool readWildlife(std::istream& in, World& world, std::string& message)
{
    int32_t revision = 0;
    uint64_t animalCount = 0;
    uint64_t regionCount = 0;
    float clock = 0.0f;
    // Both counts are bounded before anything is allocated from them. A written -1 wraps to the
    // top of uint64_t and is refused as too large.
    if (!(in >> revision >> animalCount >> regionCount >> clock) || (revision != 1 && revision != 2)
        || animalCount > maxWildlife || regionCount > maxWildlifeSpawnRecords) {
        message = "Invalid wildlife block header";
        return false;
    }
    std::vector<WildlifeAnimal> animals(static_cast<std::size_t>(animalCount));
    for (WildlifeAnimal& animal : animals) {
        if (!readMotion(in, animal)) {
            message = "Incomplete wildlife record";
            return false;
        }
        if (revision == sectionRevision) {
            if (!readCombat(in, animal)) {
                message = "Incomplete wildlife combat record";
                return false;
            }
            continue;
        }
        // Only the upper end is tested here; a negative state is left to the unsigned comparison
        // in validateWildlife.
        if (animal.state > maxLegacyState) {
            message = "Invalid legacy wildlife behavior";
            return false;
        }
        // Revision 1 stores no health, so each animal starts full. An unknown kind gets 40 for the
        // moment and is refused by validateWildlife.
        animal.health = animal.kind == jackrabbitKind ? 12.0f : 40.0f;
    }
    std::set<uint64_t> regions;
    for (uint64_t index = 0; index < regionCount; ++index) {
        uint64_t region = 0;
        // Any order is accepted because the set sorts, but a repeated id fails the load, so the
        // set ends with exactly regionCount entries.
        if (!(in >> region) || !regions.insert(region).second) {
            message = "Invalid wildlife region list";
            return false;
        }
    }
    if (!validateWildlife(animals, regions, clock, message)) {
        return false;
    }
    world.wildlife = std::move(animals);
    world.wildlifeSpawnRecord = std::move(regions);
    world.wildlifeClock = clock;
    message.clear();
    return true;
}

bool validateWildlife(const std::vector<WildlifeAnimal>& animals, const std::set<uint64_t>& regions, float clock,
                      std::string& message)
{
    if (animals.size() > maxWildlife || regions.size() > maxWildlifeSpawnRecords) {
        message = "Wildlife population exceeds its bounds";
        return false;
    }
    // The upper end is excluded here, unlike the update accumulator, which may equal 1.01.
    if (!std::isfinite(clock) || clock < 0.0f || clock >= 1.01f) {
        message = "Invalid wildlife discovery clock";
        return false;
    }
    std::set<uint64_t> seen;
    for (const WildlifeAnimal& animal : animals) {
        // A xorshift32 state of 0 stays 0 for good, so such an animal would draw the same number
        // forever.
        if (animal.id == 0 || !seen.insert(animal.id).second || animal.randomState == 0) {
            message = "Invalid or repeated wildlife identity";
            return false;
        }
        // The unsigned casts fold both ends into one test: -1 becomes 4294967295 and exceeds
        // either limit.
        if (static_cast<uint32_t>(animal.kind) > static_cast<uint32_t>(coyoteKind)
            || static_cast<uint32_t>(animal.state) > static_cast<uint32_t>(maxWildlifeState)) {
            message = "Invalid wildlife type or state";
            return false;
        }
        // Must come before coordinatesInWorld, which lets a NaN through.
        if (!motionFinite(animal)) {
            message = "Invalid wildlife numeric value";
            return false;
        }
        if (!coordinatesInWorld(animal)) {
            message = "Wildlife coordinate exceeds world limits";
            return false;
        }
        if (!combatFinite(animal)) {
            message = "Invalid wildlife combat numeric value";
            return false;
        }
        if (!combatInRange(animal)) {
            message = "Invalid wildlife combat state";
            return false;
        }
        if (!motionInRange(animal)) {
            message = "Invalid wildlife motion state";
            return false;
        }
    }
    return true;
}

}  // namespace korvale
