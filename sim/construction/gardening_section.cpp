// Save section of beds, gardens and searched registers.
#include "sim/construction/gardening_section.h"

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <utility>

#include "world/world.h"

namespace korvale {

namespace {

constexpr int32_t sectionVersion = 2;
// Bounds the garden count accepted from a save before the read loop runs.
constexpr int32_t maxGardenRecords = 10000;

}  // namespace

// The counts come first because the lists have no end marker and the reader loops exactly that
// many times over each. Fields are parted by white space alone, so a new field needs a new version
// and a matching read in the same place.
void writeGardeningSection(std::ostream& out, const World& world)
{
    out << "gardening " << sectionVersion << ' ' << static_cast<uint64_t>(world.gardens.size()) << ' '
        << static_cast<uint64_t>(world.searchedRegisters.size()) << ' ' << world.claimedBed << ' '
        << world.sleepingBed << '\n';
    for (const auto& [partId, state] : world.gardens) {
        out << partId << ' ' << state.growth << ' ' << state.water << ' ' << state.dew;
        for (const float tomato : state.tomatoGrowth) {
            out << ' ' << tomato;
        }
        out << '\n';
    }
    for (const auto& [propId, containerId] : world.searchedRegisters) {
        out << propId << ' ' << containerId << '\n';
    }
}

// Everything is parsed into locals first, so a bad line returns with the world untouched; only a
// complete section is swapped in and checked.
bool readGardeningSection(std::istream& in, World& world, std::string& message)
{
    message.clear();
    int32_t version = 0;
    int32_t gardenCount = 0;
    int32_t registerCount = 0;
    // The extraction stands first, so version and counts are judged only after all three were
    // read.
    if (!(in >> version >> gardenCount >> registerCount) || (version != 1 && version != sectionVersion) ||
        gardenCount < 0 || gardenCount > maxGardenRecords || registerCount < 0 ||
        registerCount > static_cast<int32_t>(maxSearchedRegisters)) {
        message = "Unsupported or invalid gardening state.";
        return false;
    }
    // These defaults stand for a version 1 header, which skips the read below and goes straight on
    // to the garden lines.
    int32_t claimed = 0;
    int32_t sleeping = -1;
    if (version == sectionVersion && (!(in >> claimed >> sleeping) || claimed < 0 || sleeping < -1)) {
        message = "Invalid bed state.";
        return false;
    }
    std::map<int32_t, GardenState> gardens;
    for (int32_t index = 0; index < gardenCount; ++index) {
        int32_t partId = 0;
        GardenState state;
        if (!(in >> partId >> state.growth >> state.water >> state.dew)) {
            message = "Incomplete gardening state.";
            return false;
        }
        for (float& tomato : state.tomatoGrowth) {
            if (!(in >> tomato)) {
                message = "Incomplete individual fruit state.";
                return false;
            }
        }
        // emplace keeps the first record and reports false for a repeated part id, which fails the
        // load instead of silently dropping a garden.
        if (!gardens.emplace(partId, state).second) {
            message = "Duplicate garden identity.";
            return false;
        }
    }
    SearchedRegisterMap registers;
    for (int32_t index = 0; index < registerCount; ++index) {
        uint64_t propId = 0;
        int32_t containerId = 0;
        if (!(in >> propId >> containerId) || !registers.emplace(propId, containerId).second) {
            message = "Invalid searched register state.";
            return false;
        }
    }
    // Swapped in for the check and swapped back when it fails.
    std::swap(world.gardens, gardens);
    std::swap(world.searchedRegisters, registers);
    std::swap(world.claimedBed, claimed);
    std::swap(world.sleepingBed, sleeping);
    // The check works on the world's own members, so the new values must be in place before it
    // runs.
    if (!world.validateFurniture(message)) {
        std::swap(world.gardens, gardens);
        std::swap(world.searchedRegisters, registers);
        std::swap(world.claimedBed, claimed);
        std::swap(world.sleepingBed, sleeping);
        return false;
    }
    return true;
}

}  // namespace korvale
