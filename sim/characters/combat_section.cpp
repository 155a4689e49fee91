// A shotgun's loaded shells travel in its item or part record, which other sections
// write without them; this section lists every shotgun by location (0 pack entry,
// 1 hotbar slot, 2 storage entry, 3 loose item, 4 placed part) and the reader puts the
// shells back. Every shotgun of the World must be listed exactly once.

#include "sim/characters/combat_section.h"

#include <cmath>
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "sim/characters/combat_state.h"
#include "sim/construction/part_kind.h"
#include "world/world.h"

namespace korvale {

namespace {

// The reader accepts this number alone, so raising it makes text written with the former value
// unreadable.
constexpr int32_t sectionRevision = 1;
constexpr int32_t maxLoadedShells = 5;
constexpr const char* malformed = "Combat, ammunition, or practice-target records are malformed.";
constexpr const char* invalidState = "Invalid weapon or practice-target state.";

using ShotgunKey = std::tuple<int32_t, int32_t, int32_t>;  // location, a, b

// Calls visit(key, shells field) for every shotgun of the World in the section's order.
template <class W, class Visit>
void forEachShotgun(W& world, Visit visit)
{
    // W is a const World for the writers, which then see read-only shell counts, and a mutable one
    // for the reader, which keeps pointers to them. The third key number is used by storage
    // entries alone: entry 3 of storage 12 has the key 2, 12, 3.
    for (auto& entry : world.pack.entries) {
        if (entry.item.kind == kindValue(ItemKind::PumpShotgun)) {
            visit(ShotgunKey{0, entry.id, 0}, entry.item.loadedShells);
        }
    }
    for (std::size_t slot = 0; slot < world.hotbar.size(); ++slot) {
        if (world.hotbar[slot].kind == kindValue(ItemKind::PumpShotgun)) {
            visit(ShotgunKey{1, static_cast<int32_t>(slot), 0}, world.hotbar[slot].loadedShells);
        }
    }
    for (auto& storage : world.storages) {
        for (auto& entry : storage.contents.entries) {
            if (entry.item.kind == kindValue(ItemKind::PumpShotgun)) {
                visit(ShotgunKey{2, storage.id, entry.id}, entry.item.loadedShells);
            }
        }
    }
    for (auto& loose : world.looseItems) {
        if (loose.item.kind == kindValue(ItemKind::PumpShotgun)) {
            visit(ShotgunKey{3, loose.id, 0}, loose.item.loadedShells);
        }
    }
    for (auto& part : world.parts) {
        if (part.kind == kindValue(PartKind::PumpShotgun)) {
            visit(ShotgunKey{4, part.id, 0}, part.loadedShells);
        }
    }
}

bool within(float value, float low, float high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

// A mark must lie in a box centred on zero, 0.9 by 1.9 by 0.5. A lifetime of exactly 0 is still
// accepted here, although expireCombatEffects would remove such a mark.
bool markValid(const PracticeTargetMark& mark)
{
    return std::isfinite(mark.x) && std::isfinite(mark.y) && std::isfinite(mark.z) && std::fabs(mark.x) <= 0.45f
           && std::fabs(mark.y) <= 0.95f && std::fabs(mark.z) <= 0.25f && within(mark.lifetime, 0.0f, 30.0f);
}

bool targetValid(const World& world, int32_t partId, const PracticeTarget& target)
{
    const Part* part = world.findPart(partId);
    if (part == nullptr || part->kind != kindValue(PartKind::PracticeDummy)) {
        return false;
    }
    // The casts make negative counts huge. The total is bounded first, so the pellet count is then
    // compared with a sound number: 3 pellet hits out of 2 in total are refused.
    if (!within(target.flashTime, 0.0f, 1.0f) || !within(target.lastDamage, 0.0f, 100.0f)
        || static_cast<uint32_t>(target.totalHits) > static_cast<uint32_t>(maxPracticeTargetHits)
        || static_cast<uint32_t>(target.pelletHits) > static_cast<uint32_t>(target.totalHits)
        || target.marks.size() > maxPracticeTargetMarks) {
        return false;
    }
    for (const PracticeTargetMark& mark : target.marks) {
        if (!markValid(mark)) {
            return false;
        }
    }
    return true;
}

// Reads the numbers in the order writeCombatStateLine puts them, but not the leading word
// combat_state, which the caller must already have consumed. On false the outputs may be half
// filled and must be thrown away.
bool readCombatState(std::istream& in, bool& cratePlaced, CombatState& state)
{
    int32_t revision = 0;
    int32_t crate = 0;
    int32_t aiming = 0;
    int32_t phase = 0;
    int32_t hitDone = 0;
    int32_t lastAction = 0;
    if (!(in >> revision >> crate >> state.weaponKind >> state.hotbarSlot >> aiming >> phase >> state.phaseTime
             >> state.phaseDuration >> state.cooldown >> state.actionCounter >> state.shotCounter >> hitDone
             >> lastAction)) {
        return false;
    }
    // The flags are read as integers so that anything other than 0 or 1 can be refused instead of
    // being taken as true.
    if (revision != sectionRevision || static_cast<uint32_t>(crate) > 1u || static_cast<uint32_t>(aiming) > 1u
        || static_cast<uint32_t>(hitDone) > 1u) {
        return false;
    }
    cratePlaced = crate == 1;
    state.aiming = aiming == 1;
    state.meleeHitDone = hitDone == 1;
    state.phase = static_cast<CombatPhase>(phase);
    state.lastAction = static_cast<CombatAction>(lastAction);
    if (state.weaponKind != kindValue(ItemKind::Empty) && !isWeaponKind(state.weaponKind)) {
        return false;
    }
    if (static_cast<uint32_t>(lastAction) >= 7u || static_cast<uint32_t>(phase) >= 6u) {
        return false;
    }
    // Slot -1 and an empty weapon kind must come together: slot 4 without a weapon fails, and so
    // does a weapon with slot -1.
    if (state.hotbarSlot < -1 || state.hotbarSlot > 6 ||
        (state.hotbarSlot == -1) != (state.weaponKind == kindValue(ItemKind::Empty))) {
        return false;
    }
    // The time checks of the state validator, which also covers what was checked above.
    return isValidCombatState(state);
}

// Checks the form and the number of marks only; the ranges of the values are left to targetValid,
// which runs once the whole section is in the World. The count is bounded before the resize so
// that a bad number cannot demand a huge allocation.
bool readTarget(std::istream& in, int32_t& partId, PracticeTarget& target)
{
    uint32_t markCount = 0;
    if (!(in >> partId >> target.flashTime >> target.lastDamage >> target.hitSequence >> target.totalHits
             >> target.pelletHits >> markCount)
        || markCount > maxPracticeTargetMarks) {
        return false;
    }
    target.marks.resize(markCount);
    for (PracticeTargetMark& mark : target.marks) {
        if (!(in >> mark.x >> mark.y >> mark.z >> mark.lifetime)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The reader takes the three blocks in exactly this order, so they cannot be swapped on one side
// alone.
void writeCombatSection(std::ostream& out, const World& world)
{
    writeCombatStateLine(out, world);
    writeLoadedWeapons(out, world);
    writePracticeTargets(out, world);
}

// Times are printed with whatever precision the stream has, so the caller's stream settings decide
// whether they survive a round trip exactly.
void writeCombatStateLine(std::ostream& out, const World& world)
{
    const CombatState& c = world.character.combat;
    out << "combat_state " << sectionRevision << ' ' << (world.weaponsCratePlaced ? 1 : 0) << ' ' << c.weaponKind
        << ' ' << c.hotbarSlot << ' ' << (c.aiming ? 1 : 0) << ' ' << static_cast<int32_t>(c.phase) << ' '
        << c.phaseTime << ' ' << c.phaseDuration << ' ' << c.cooldown << ' ' << c.actionCounter << ' '
        << c.shotCounter << ' ' << (c.meleeHitDone ? 1 : 0) << ' ' << static_cast<int32_t>(c.lastAction) << '\n';
}

void writeLoadedWeapons(std::ostream& out, const World& world)
{
    uint64_t shotguns = 0;
    forEachShotgun(world, [&](const ShotgunKey&, const int32_t&) { ++shotguns; });
    out << "loaded_weapons " << shotguns << '\n';
    forEachShotgun(world, [&](const ShotgunKey& key, const int32_t& shells) {
        out << std::get<0>(key) << ' ' << std::get<1>(key) << ' ' << std::get<2>(key) << ' ' << shells << '\n';
    });
}

void writePracticeTargets(std::ostream& out, const World& world)
{
    out << "practice_targets " << static_cast<uint64_t>(world.practiceTargets.size()) << '\n';
    // Each target's line ends with its number of marks, which tells the reader how many mark lines
    // follow before the next target.
    for (const auto& [partId, t] : world.practiceTargets) {
        out << partId << ' ' << t.flashTime << ' ' << t.lastDamage << ' ' << t.hitSequence << ' ' << t.totalHits
            << ' ' << t.pelletHits << ' ' << static_cast<uint64_t>(t.marks.size()) << '\n';
        for (const PracticeTargetMark& mark : t.marks) {
            out << mark.x << ' ' << mark.y << ' ' << mark.z << ' ' << mark.lifetime << '\n';
        }
    }
}

// The pack, hotbar, storages, loose items and parts must be loaded before this runs, since the
// listed shotguns and targets are matched against them. On failure the World keeps its former
// values and the message says why, but the stream stays where reading stopped.
bool readCombatSection(std::istream& in, World& world, std::string& message)
{
    message.clear();
    bool cratePlaced = false;
    CombatState state;
    if (!readCombatState(in, cratePlaced, state)) {
        message = malformed;
        return false;
    }
    // Holds the shotguns not yet listed, with pointers straight to their shell counts. The
    // pointers stay good because nothing here adds, removes or moves an item or part.
    std::map<ShotgunKey, int32_t*> open;
    long long shotguns = 0;
    forEachShotgun(world, [&](const ShotgunKey& key, int32_t& shells) {
        open.emplace(key, &shells);
        ++shotguns;
    });
    std::string word;
    long long count = 0;
    if (!(in >> word >> count) || word != "loaded_weapons" || count != shotguns) {
        message = malformed;
        return false;
    }
    // Shell counts are collected first and written later, so a malformed line further on leaves
    // the World untouched.
    std::vector<std::pair<int32_t*, int32_t>> loads;
    for (long long i = 0; i < count; ++i) {
        int32_t location = 0;
        int32_t a = 0;
        int32_t b = 0;
        int32_t shells = 0;
        if (!(in >> location >> a >> b >> shells) || static_cast<uint32_t>(shells) > maxLoadedShells) {
            message = malformed;
            return false;
        }
        const auto found = open.find({location, a, b});
        if (found == open.end()) {
            message = malformed;
            return false;
        }
        loads.push_back({found->second, shells});
        // Removing a matched key makes a second line for the same shotgun fail. Together with the
        // equal count this proves that none is left out: with two shotguns, naming one twice fails
        // at the second line.
        open.erase(found);
    }
    unsigned long long targetCount = 0;
    // Each target needs a part of its own, so more targets than parts cannot be right; this also
    // bounds the loop.
    if (!(in >> word >> targetCount) || word != "practice_targets" || targetCount > world.parts.size()) {
        message = malformed;
        return false;
    }
    std::map<int32_t, PracticeTarget> targets;
    for (unsigned long long i = 0; i < targetCount; ++i) {
        int32_t partId = 0;
        PracticeTarget target;
        // A part id listed twice fails the emplace and with it the whole section.
        if (!readTarget(in, partId, target) || !targets.emplace(partId, std::move(target)).second) {
            message = malformed;
            return false;
        }
    }
    // Everything parsed: apply, validate the whole, and put the old values back on failure.
    const bool oldCrate = world.weaponsCratePlaced;
    const CombatState oldState = world.character.combat;
    std::vector<int32_t> oldShells;
    oldShells.reserve(loads.size());
    // Old counts are stored in the order of loads, so the same index puts each one back during the
    // rollback.
    for (auto& [field, shells] : loads) {
        oldShells.push_back(*field);
        *field = shells;
    }
    world.weaponsCratePlaced = cratePlaced;
    world.character.combat = state;
    // The swap leaves the former targets in the local map, from which a second swap restores them.
    std::swap(world.practiceTargets, targets);
    // Failure here carries the message of validateCombat, not the one for malformed text.
    if (!world.validateCombat(message)) {
        world.weaponsCratePlaced = oldCrate;
        world.character.combat = oldState;
        std::swap(world.practiceTargets, targets);
        for (std::size_t i = 0; i < loads.size(); ++i) {
            *loads[i].first = oldShells[i];
        }
        return false;
    }
    return true;
}

// Looks at the combat state, the placed parts and the practice targets. Shells in carried, stored
// and loose items are not examined here; the reader limits those to 0..5 while parsing.
bool World::validateCombat(std::string& message) const
{
    message.clear();
    bool valid = isValidCombatState(character.combat) && practiceTargets.size() <= parts.size();
    for (const Part& part : parts) {
        if (!valid) {
            break;
        }
        // Only a placed pump shotgun may hold shells; any other part must have 0.
        valid = static_cast<uint32_t>(part.loadedShells) <= static_cast<uint32_t>(maxLoadedShells)
                && (part.loadedShells == 0 || part.kind == kindValue(PartKind::PumpShotgun));
    }
    for (const auto& [partId, target] : practiceTargets) {
        if (!valid) {
            break;
        }
        valid = targetValid(*this, partId, target);
    }
    if (!valid) {
        message = invalidState;
    }
    return valid;
}

}  // namespace korvale
