// Header: keyword, revision, hood open flag (0 or 1), hood animation value, count N of
// swinging parts. Entry: part id, animation value. The reader decodes every entry and
// checks the result before it writes, so a refused section leaves the World as it was.

#include "sim/mechanics/vehicle_animation_section.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "sim/vehicles/hinged_parts.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr int32_t sectionRevision = 1;

// The value -1 stands for rest and passes only when exact, so -0.5 is refused along with NaN and
// the infinities.
bool isAnimationValue(float value)
{
    return std::isfinite(value) && (value == -1.0f || (value >= 0.0f && value <= 1.0f));
}

}  // namespace

void writeVehicleAnimationSection(std::ostream& out, const World& world)
{
    // The count goes ahead of the entries, so it takes a pass of its own. Both passes must use the
    // same test, or the reader would stop short of the last entry or run past it.
    uint64_t count = 0;
    for (const Part& part : world.parts) {
        if (part.openAnimation >= 0.0f) {
            ++count;
        }
    }
    out << "vehicle_animation " << sectionRevision << ' ' << (world.jeepBonnetOpen ? 1 : 0) << ' '
        << world.jeepBonnetAnimation << ' ' << count << '\n';
    for (const Part& part : world.parts) {
        if (part.openAnimation >= 0.0f) {
            out << part.id << ' ' << part.openAnimation << '\n';
        }
    }
}

bool readVehicleAnimationSection(std::istream& in, World& world, std::string& message)
{
    int32_t revision = 0;
    int32_t open = 0;
    float hood = 0.0f;
    uint64_t count = 0;
    // Bounding the count by the number of parts comes before the reserve below, so a damaged count
    // cannot ask for a huge allocation.
    if (!(in >> revision >> open >> hood >> count) || revision != sectionRevision || (open != 0 && open != 1)
        || count > world.parts.size()) {
        message = "Invalid vehicle animation header";
        return false;
    }
    std::map<int32_t, std::size_t> firstById;
    // emplace keeps the first index for an id that occurs twice, so an entry goes to the earliest
    // such part.
    for (std::size_t i = 0; i < world.parts.size(); ++i) {
        firstById.emplace(world.parts[i].id, i);
    }
    std::vector<std::pair<std::size_t, float>> entries;
    entries.reserve(static_cast<std::size_t>(count));
    std::set<int32_t> seen;
    for (uint64_t n = 0; n < count; ++n) {
        int32_t id = 0;
        float value = 0.0f;
        // Narrower than isAnimationValue: parts at rest are not listed, so an entry of -1 is
        // refused, and so is a second entry for the same id.
        if (!(in >> id >> value) || !std::isfinite(value) || value < 0.0f || value > 1.0f
            || !seen.insert(id).second) {
            message = "Invalid vehicle animation entry";
            return false;
        }
        const auto found = firstById.find(id);
        if (found == firstById.end() || !isHingedPartKind(world.parts[found->second].kind)) {
            message = "Animation refers to a missing movable part";
            return false;
        }
        entries.emplace_back(found->second, value);
    }
    // Every other part is at rest, so check them as they will stand before writing.
    if (!isAnimationValue(hood)) {
        message = "Invalid Jeep bonnet animation";
        return false;
    }
    // Writing starts here, after the last check that can refuse the section. Every part is put to
    // rest before the entries are applied; the other order would wipe them.
    world.jeepBonnetOpen = open == 1;
    world.jeepBonnetAnimation = hood;
    for (Part& part : world.parts) {
        part.openAnimation = -1.0f;
    }
    for (const auto& [index, value] : entries) {
        world.parts[index].openAnimation = value;
    }
    // The values just written have passed these same tests, so this call serves to clear the
    // message.
    return validateVehicleAnimation(world, message);
}

bool validateVehicleAnimation(const World& world, std::string& message)
{
    if (!isAnimationValue(world.jeepBonnetAnimation)) {
        message = "Invalid Jeep bonnet animation";
        return false;
    }
    for (const Part& part : world.parts) {
        // Rest is allowed for any kind; a value of 0 or more needs a hinged one.
        if (!isAnimationValue(part.openAnimation) || (part.openAnimation >= 0.0f && !isHingedPartKind(part.kind))) {
            message = "Invalid movable part animation";
            return false;
        }
    }
    message.clear();
    return true;
}

}  // namespace korvale
