// Bandit line: id, home site id, outfit variant, state, target id, position, home,
// goal and last seen (x y z each), heading, health, action timer, search timer, gait
// phase, speed, then from revision 2 corpse age, speed at death, loot flag (0 or 1),
// weave timer, weave time left, weave side and weave count.

#include "sim/creatures/bandits_section.h"

#include <cmath>
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <set>
#include <vector>

#include "world/world.h"

namespace korvale {

namespace {

// The number written into the header. The reader compares against the literals 1 and 2, so raising
// it here without extending readBanditsSection would make new saves fail to load.
constexpr int32_t sectionRevision = 2;
constexpr std::size_t maxBanditsPerSite = 3;
constexpr const char* invalidRecord = "Invalid bandit population record";

// Inclusive at both ends. NaN fails both comparisons and so counts as outside.
bool within(float value, float low, float high)
{
    return value >= low && value <= high;
}

// The limit is tested after rounding to float, whose step at this size is 1: 10000000.4 rounds to
// 10000000 and passes, 10000001 does not.
bool coordinateValid(double value)
{
    return std::isfinite(value) && std::fabs(static_cast<float>(value)) <= 1e7f;
}

bool pointValid(const Vec3& point)
{
    return coordinateValid(point.x) && coordinateValid(point.y) && coordinateValid(point.z);
}

bool banditValid(const Bandit& bandit, const std::set<uint64_t>& usedSites)
{
    // The casts to unsigned fold the negative check into the upper bound: a state of -1 becomes
    // 4294967295 and fails. The loader stores the state unchecked, so this is where a bad one is
    // caught.
    if (bandit.id == 0 || usedSites.count(bandit.homeSiteId) == 0
        || static_cast<uint32_t>(bandit.outfitVariant) > 2u || bandit.targetId < 0
        || static_cast<uint32_t>(bandit.state) >= 7u) {
        return false;
    }
    if (!pointValid(bandit.position) || !pointValid(bandit.home) || !pointValid(bandit.goal)
        || !pointValid(bandit.lastSeen)) {
        return false;
    }
    const float floats[] = {bandit.heading,    bandit.health,       bandit.actionTimer, bandit.searchTimer,
                            bandit.gaitPhase,  bandit.speed,        bandit.corpseAge,   bandit.speedAtDeath,
                            bandit.weaveTimer, bandit.weaveTimeLeft, bandit.weaveSide};
    // The fabs tests below need this pass first: NaN > 1.0f is false, so a NaN heading or weave
    // side would slip through them.
    for (float value : floats) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    // The writer checks none of these bounds, so if the simulation comes to exceed one, the save
    // it writes is refused on load. Change both together.
    if (!within(bandit.corpseAge, 0.0f, 300.0f) || !within(bandit.speedAtDeath, 0.0f, 6.0f)
        || !within(bandit.weaveTimer, 0.0f, 3.01f) || !within(bandit.weaveTimeLeft, 0.0f, 0.801f)
        || std::fabs(bandit.weaveSide) > 1.0f || !within(bandit.health, 0.0f, banditFullHealth)
        || !within(bandit.actionTimer, 0.0f, 30.0f) || !within(bandit.searchTimer, 0.0f, 5.01f)
        || !within(bandit.gaitPhase, 0.0f, 6.2931857f) || !within(bandit.speed, 0.0f, 6.0f)
        || std::fabs(bandit.heading) > 1000.0f) {
        return false;
    }
    // Health and state must agree: zero health requires Dead, and anything above zero forbids it.
    const bool dead = bandit.state == BanditState::Dead;
    return bandit.health <= 0.0f ? dead : !dead;
}

bool populationValid(const std::vector<Bandit>& bandits, const std::set<uint64_t>& usedSites, float clock)
{
    // Unlike the ranges above, the clock's upper bound is exclusive.
    if (bandits.size() > maxBandits || usedSites.size() > maxBanditSpawnRecords || !std::isfinite(clock)
        || clock < 0.0f || clock >= 1.01f) {
        return false;
    }
    std::set<uint64_t> ids;
    std::map<uint64_t, std::size_t> perSite;
    for (const Bandit& bandit : bandits) {
        // A new map entry starts at zero, so a site's fourth bandit counts 4 > 3 and fails. insert
        // reports false for an id already seen, which keeps ids unique across sites.
        if (++perSite[bandit.homeSiteId] > maxBanditsPerSite || !ids.insert(bandit.id).second
            || !banditValid(bandit, usedSites)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The reader takes values by position, so the header has to come first: its counts tell how many
// bandits and sites follow.
void writeBanditsSection(std::ostream& out, const World& world)
{
    writeBanditsHeader(out, world);
    writeBanditRecords(out, world);
}

void writeBanditsHeader(std::ostream& out, const World& world)
{
    writeBanditsHeader(out, world, world.banditClock);
}

void writeBanditsHeader(std::ostream& out, const World& world, float clock)
{
    // Stream precision is left as the caller set it, and it decides how exactly the clock, here
    // and the coordinates in the records survive a reload.
    out << "bandits " << sectionRevision << ' ' << static_cast<uint64_t>(world.bandits.size()) << ' '
        << static_cast<uint64_t>(world.banditSpawnRecord.size()) << ' ' << clock << '\n';
}

void writeBanditRecords(std::ostream& out, const World& world)
{
    for (const Bandit& b : world.bandits) {
        // Field order here must match the extraction order in readBanditsSection; nothing in the
        // text names a field.
        out << b.id << ' ' << b.homeSiteId << ' ' << b.outfitVariant << ' ' << static_cast<int32_t>(b.state) << ' '
            << b.targetId;
        for (const Vec3* point : {&b.position, &b.home, &b.goal, &b.lastSeen}) {
            out << ' ' << point->x << ' ' << point->y << ' ' << point->z;
        }
        // The loot flag goes out as an int, so a stream set to boolalpha still writes 0 or 1.
        out << ' ' << b.heading << ' ' << b.health << ' ' << b.actionTimer << ' ' << b.searchTimer << ' '
            << b.gaitPhase << ' ' << b.speed << ' ' << b.corpseAge << ' ' << b.speedAtDeath << ' '
            << (b.lootDropped ? 1 : 0) << ' ' << b.weaveTimer << ' ' << b.weaveTimeLeft << ' ' << b.weaveSide << ' '
            << b.weaveCount << '\n';
    }
    for (uint64_t site : world.banditSpawnRecord) {
        out << site << ' ';
    }
    out << '\n';
}

bool readBanditsSection(std::istream& in, World& world, std::string& message)
{
    int32_t revision = 0;
    uint64_t banditCount = 0;
    uint64_t siteCount = 0;
    float clock = 0.0f;
    // The counts are capped before reserve, so a damaged header cannot ask for a huge allocation.
    if (!(in >> revision >> banditCount >> siteCount >> clock) || (revision != 1 && revision != 2)
        || banditCount > maxBandits || siteCount > maxBanditSpawnRecords) {
        message = "Invalid bandit header";
        return false;
    }
    std::vector<Bandit> bandits;
    bandits.reserve(static_cast<std::size_t>(banditCount));
    for (uint64_t index = 0; index < banditCount; ++index) {
        Bandit b;
        int32_t state = 0;
        if (!(in >> b.id >> b.homeSiteId >> b.outfitVariant >> state >> b.targetId)) {
            message = "Incomplete bandit record";
            return false;
        }
        b.state = static_cast<BanditState>(state);
        if (!(in >> b.position.x >> b.position.y >> b.position.z >> b.home.x >> b.home.y >> b.home.z >> b.goal.x
                 >> b.goal.y >> b.goal.z >> b.lastSeen.x >> b.lastSeen.y >> b.lastSeen.z)) {
            message = "Incomplete bandit position";
            return false;
        }
        if (!(in >> b.heading >> b.health >> b.actionTimer >> b.searchTimer >> b.gaitPhase >> b.speed)) {
            message = "Incomplete bandit motion";
            return false;
        }
        // A revision 1 line ends at speed; reading on would take the next bandit's id as a corpse
        // age. Living bandits keep the lifecycle values a new Bandit starts with.
        if (revision == 1) {
            // Older saves kept no corpse clock: a dead bandit counts as looted so that
            // loading never drops its loot a second time.
            if (b.health <= 0.0f) {
                b.corpseAge = 1.5f;
                b.lootDropped = true;
            }
        } else {
            int32_t looted = 0;
            // A flag such as 2 parses as a number but still fails the load.
            if (!(in >> b.corpseAge >> b.speedAtDeath >> looted >> b.weaveTimer >> b.weaveTimeLeft >> b.weaveSide
                     >> b.weaveCount)
                || (looted != 0 && looted != 1)) {
                message = "Incomplete bandit lifecycle";
                return false;
            }
            b.lootDropped = looted == 1;
        }
        bandits.push_back(std::move(b));
    }
    // The ids may come in any order, but a repeat fails the insert. With no sites listed, any
    // bandit is refused later, since its home must be among them.
    std::set<uint64_t> sites;
    for (uint64_t index = 0; index < siteCount; ++index) {
        uint64_t site = 0;
        if (!(in >> site) || !sites.insert(site).second) {
            message = "Invalid bandit POI list";
            return false;
        }
    }
    // This has to wait until the sites are read, because each bandit's home is looked up in them.
    if (!populationValid(bandits, sites, clock)) {
        message = invalidRecord;
        return false;
    }
    // World is first touched here, after the last check that can refuse the data; an earlier
    // assignment would leave it half loaded on failure.
    world.bandits = std::move(bandits);
    world.banditSpawnRecord = std::move(sites);
    world.banditClock = clock;
    message.clear();
    return true;
}

// Applies the loader's own rules to the live World, so the two cannot drift apart.
bool validateBandits(const World& world, std::string& message)
{
    if (!populationValid(world.bandits, world.banditSpawnRecord, world.banditClock)) {
        message = invalidRecord;
        return false;
    }
    message.clear();
    return true;
}

}  // namespace korvale
