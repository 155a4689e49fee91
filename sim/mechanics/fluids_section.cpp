#include "sim/mechanics/fluids_section.h"

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <tuple>
#include <vector>

#include "sim/construction/part.h"
#include "sim/mechanics/fluid_mixture.h"
#include "world/world.h"

// Record line: record kind, id, sub id, stored flag (0 or 1), then water, gasoline,
// diesel and oil as stored. Record kinds: 0 pack entry (id the entry), 1 hotbar slot
// (id the slot), 2 placed part (id the part), 3 storage entry (id the storage, sub the
// entry), 4 loose item (id the loose item); sub is 0 wherever it names nothing. These
// numbers are the save's own and differ from the endpoint kinds of gameplay commands.

namespace korvale {

namespace {

constexpr int32_t sectionRevision = 1;
constexpr int32_t packRecord = 0;
constexpr int32_t hotbarRecord = 1;
constexpr int32_t partRecord = 2;
constexpr int32_t storageRecord = 3;
constexpr int32_t looseRecord = 4;

using VesselKey = std::tuple<int32_t, int32_t, int32_t>;

struct Vessel {
    FluidMixture* contents = nullptr;
    float capacity = 0.0f;
};

// Visits every vessel of the World (const or not) in the section's order with its
// key, its stored contents and its capacity.
template <class AnyWorld, class Visit>
void forEachVessel(AnyWorld& world, const Visit& visit)
{
    auto visitItem = [&visit](int32_t kind, int32_t id, int32_t sub, auto& item) {
        const float capacity = itemLiquidCapacity(item);
        if (capacity > 0.0f) {
            visit(VesselKey{kind, id, sub}, item.contents, capacity);
        }
    };
    for (auto& entry : world.pack.entries) {
        visitItem(packRecord, entry.id, 0, entry.item);
    }
    for (std::size_t slot = 0; slot < world.hotbar.size(); ++slot) {
        visitItem(hotbarRecord, static_cast<int32_t>(slot), 0, world.hotbar[slot]);
    }
    for (auto& part : world.parts) {
        const float capacity = partLiquidCapacity(part);
        if (capacity > 0.0f) {
            visit(VesselKey{partRecord, part.id, 0}, part.contents, capacity);
        }
    }
    for (auto& storage : world.storages) {
        for (auto& entry : storage.contents.entries) {
            visitItem(storageRecord, storage.id, entry.id, entry.item);
        }
    }
    for (auto& loose : world.looseItems) {
        visitItem(looseRecord, loose.id, 0, loose.item);
    }
}

}  // namespace

void writeFluidsSection(std::ostream& out, const World& world)
{
    std::size_t count = 0;
    forEachVessel(world, [&count](const VesselKey&, const FluidMixture&, float) { ++count; });
    out << "fluids " << sectionRevision << ' ' << count << '\n';
    forEachVessel(world, [&out](const VesselKey& key, const FluidMixture& mixture, float) {
        out << std::get<0>(key) << ' ' << std::get<1>(key) << ' ' << std::get<2>(key) << ' '
            << (mixture.stored ? 1 : 0) << ' ' << mixture.water << ' ' << mixture.gasoline << ' ' << mixture.diesel
            << ' ' << mixture.oil << '\n';
    });
}

bool readFluidsSection(std::istream& in, World& world, std::string& message)
{
    // A key may name several vessels only in a broken World; each record then takes
    // the first of them still waiting for its contents (the back of its list).
    std::map<VesselKey, std::vector<Vessel>> waiting;
    std::size_t vessels = 0;
    forEachVessel(world, [&waiting, &vessels](const VesselKey& key, FluidMixture& contents, float capacity) {
        std::vector<Vessel>& list = waiting[key];
        list.insert(list.begin(), Vessel{&contents, capacity});
        ++vessels;
    });
    int32_t revision = 0;
    long long count = 0;
    if (!(in >> revision >> count) || revision != sectionRevision
        || count != static_cast<long long>(vessels)) {
        message = "Fluid records are incomplete.";
        return false;
    }
    for (long long record = 0; record < count; ++record) {
        int32_t kind = 0;
        int32_t id = 0;
        int32_t sub = 0;
        int32_t stored = 0;
        if (!(in >> kind >> id >> sub >> stored) || (stored != 0 && stored != 1)) {
            message = "Fluid record is malformed.";
            return false;
        }
        FluidMixture mixture;
        mixture.stored = stored == 1;
        if (!(in >> mixture.water >> mixture.gasoline >> mixture.diesel >> mixture.oil)) {
            message = "Fluid amounts are incomplete.";
            return false;
        }
        const auto found = waiting.find(VesselKey{kind, id, sub});
        if (found == waiting.end() || found->second.empty()
            || !isValidMixture(mixture, found->second.back().capacity)) {
            message = "Fluid record is invalid or duplicated.";
            return false;
        }
        *found->second.back().contents = mixture;
        found->second.pop_back();
    }
    return true;
}

}  // namespace korvale
