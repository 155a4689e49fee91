/*
 * Saves the paint finishes of a World as a flat list of keyed lines, reads them back, and makes up
 * finishes for saves that have none. The writer walks the targets twice, first to count them and
 * choose the revision, then to print. The reader walks them once to map each key to a finish in
 * the world, then matches lines against that map, so the owning records must be loaded beforehand.
 */
#include "save/bodywork_section.h"

#include <array>
#include <istream>
#include <map>
#include <ostream>

#include "save/finish_checks.h"
#include "save/text_tokens.h"
#include "sim/construction/part_kind.h"
#include "world/random.h"
#include "world/resource_history.h"
#include "world/world.h"

// Finishes are saved apart from the records that own them, so that the lines of older
// sections keep their layout. Writing, reading and weathering visit the targets through
// one enumeration, so the three always agree on which targets exist and in what order.

namespace korvale {

namespace {

using FinishKey = std::array<int32_t, 3>;

constexpr int32_t jeepHoodSlot = 7;
constexpr uint64_t maxSeed = 0xFFFFFFFFULL;
constexpr float legacyPaintAge = 0.65f;
constexpr uint64_t secondIdSalt = 0x74b0d1c8d39e25a7ULL;
// Per category 0..6, so that equal ids of different targets weather differently.
constexpr std::array<uint64_t, 7> categorySalts{
    0x74b0d1c9d39e25a7ULL, 0x74b0d1cad39e25a7ULL, 0x74b0d1cbd39e25a7ULL, 0x74b0d1ccd39e25a7ULL,
    0x74b0d1cdd39e25a7ULL, 0x74b0d1ced39e25a7ULL, 0x74b0d1cfd39e25a7ULL,
};

// WorldRef is World or const World; visit(category, first id, second id, finish).
template <class WorldRef, class Visit>
void forEachFinishTarget(WorldRef& world, Visit&& visit)
{
    // The category numbers and ids passed here are the keys in the file and also feed the legacy
    // seeds, so changing one breaks the match with existing saves.
    visit(0, 0, 0, world.jeepBodyFinish);
    visit(1, jeepHoodSlot, 0, world.jeepComponentFinish[jeepHoodSlot]);
    for (auto& part : world.parts) {
        if (itemKindHasFinish(itemKindForPart(part.kind))) {
            visit(2, part.id, 0, part.finish);
        }
    }
    for (auto& entry : world.pack.entries) {
        if (itemKindHasFinish(entry.item.kind)) {
            visit(3, entry.id, 0, entry.item.finish);
        }
    }
    for (std::size_t slot = 0; slot < world.hotbar.size(); ++slot) {
        if (itemKindHasFinish(world.hotbar[slot].kind)) {
            visit(4, static_cast<int32_t>(slot), 0, world.hotbar[slot].finish);
        }
    }
    // Both ids go into the key, so entries in two storages may share an entry id.
    for (auto& storage : world.storages) {
        for (auto& entry : storage.contents.entries) {
            if (itemKindHasFinish(entry.item.kind)) {
                visit(5, storage.id, entry.id, entry.item.finish);
            }
        }
    }
    for (auto& loose : world.looseItems) {
        if (itemKindHasFinish(loose.item.kind)) {
            visit(6, loose.id, 0, loose.item.finish);
        }
    }
}

// Compares exactly, so even a tiny difference counts as a crop and gets its values written instead
// of being dropped by revision 1.
bool hasFullCrop(const Finish& finish)
{
    return finish.cropOrigin.x == 0.0 && finish.cropOrigin.y == 0.0 && finish.cropSize.x == 1.0
        && finish.cropSize.y == 1.0;
}

// SplitMix64's output function folded to 32 bits; never 0, which means no weathering.
uint32_t weatherMix(uint64_t value)
{
    const uint32_t folded = fold32(mix64(value));
    return folded == 0 ? 1u : folded;
}

// Hashes in two rounds, the first id under the world seed and the second id under that result. The
// category indexes categorySalts unchecked, so a new one needs its own salt.
uint32_t legacyWeatherSeed(uint32_t worldSeed, int32_t category, int32_t firstId, int32_t secondId)
{
    // Without the cast a negative id would sign-extend over the upper half: -1 must become
    // 0xFFFFFFFF there, leaving the seed's bits alone.
    const uint64_t a = static_cast<uint32_t>(firstId);
    const uint64_t b = static_cast<uint32_t>(secondId);
    const uint64_t first = weatherMix(((uint64_t{worldSeed} << 32) | a) ^ categorySalts[category]);
    return weatherMix(((first << 32) | b) ^ secondIdSalt);
}

}  // namespace

void writeFinishLine(std::ostream& out, int32_t category, int32_t firstId, int32_t secondId, const Finish& finish,
                     int32_t sectionRevision)
{
    out << "finish " << category << ' ' << firstId << ' ' << secondId << ' ' << finish.weatherSeed << ' '
        << finish.wearA << ' ' << finish.wearB;
    if (sectionRevision == 2) {
        out << ' ' << finish.cropOrigin.x << ' ' << finish.cropOrigin.y << ' ' << finish.cropSize.x << ' '
            << finish.cropSize.y;
    }
    out << '\n';
}

void writeBodyworkSection(std::ostream& out, const World& world)
{
    uint64_t count = 0;
    bool cropped = false;
    // One cropped finish switches the whole section: with ten targets and one crop the header is
    // "bodywork 2 10" and all ten lines carry crop values.
    forEachFinishTarget(world, [&](int32_t, int32_t, int32_t, const Finish& finish) {
        ++count;
        cropped = cropped || !hasFullCrop(finish);
    });
    const int32_t revision = cropped ? 2 : 1;
    out << "bodywork " << revision << ' ' << count << '\n';
    forEachFinishTarget(world, [&](int32_t category, int32_t firstId, int32_t secondId, const Finish& finish) {
        writeFinishLine(out, category, firstId, secondId, finish, revision);
    });
}

bool readBodywork(std::istream& in, World& world, std::string& failure)
{
    // Where two targets share a key (two parts with one id) the first keeps it.
    std::map<FinishKey, Finish*> unwritten;
    // The map points into the world's own containers, so nothing may be added to or removed from
    // them until reading ends.
    forEachFinishTarget(world, [&](int32_t category, int32_t firstId, int32_t secondId, Finish& finish) {
        unwritten.emplace(FinishKey{category, firstId, secondId}, &finish);
    });
    int32_t revision = 0;
    uint64_t count = 0;
    if (!(in >> revision >> count) || (revision != 1 && revision != 2) || count != unwritten.size()) {
        failure = "Bodywork record count or revision is invalid.";
        return false;
    }
    for (uint64_t i = 0; i < count; ++i) {
        FinishKey key{};
        // Read into 64 bits and then limited, so that "-1", which wraps to 2^64 - 1, is refused
        // like any other oversized seed.
        uint64_t seed = 0;
        Finish finish;
        if (!expectKeyword(in, "finish") || !(in >> key[0] >> key[1] >> key[2] >> seed >> finish.wearA >> finish.wearB)
            || seed > maxSeed) {
            failure = "Bodywork finish is malformed.";
            return false;
        }
        finish.weatherSeed = static_cast<uint32_t>(seed);
        if (revision == 2
            && !(in >> finish.cropOrigin.x >> finish.cropOrigin.y >> finish.cropSize.x >> finish.cropSize.y)) {
            failure = "Bodywork crop is malformed.";
            return false;
        }
        const auto target = unwritten.find(key);
        if (target == unwritten.end() || !isValidFinish(finish)) {
            failure = "Bodywork target is missing, repeated or invalid.";
            return false;
        }
        *target->second = finish;
        // Erasing makes a second line with the same key fail the lookup. As count equalled the
        // map's size, a loop that runs to its end has filled each key once, and no check for
        // leftovers is needed.
        unwritten.erase(target);
    }
    return true;
}

// Replaces each finish whole, whatever it held, so it has to run after the targets are loaded; one
// added later is not weathered.
void weatherLegacyBodywork(World& world)
{
    const uint32_t worldSeed = world.seed;
    forEachFinishTarget(world, [worldSeed](int32_t category, int32_t firstId, int32_t secondId, Finish& finish) {
        finish = weatheredFinish(legacyWeatherSeed(worldSeed, category, firstId, secondId), legacyPaintAge);
    });
    world.migratedOnLoad = true;
}

}  // namespace korvale
