#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/construction/part.h"
#include "world/vec.h"

namespace korvale {

// One named part of the timber house, in the house's own frame: metres, y up, the
// floor's top at y = 0, the door side towards -z.
struct TimberHousePart {
    std::string name;      // unique within the layout
    Part part;             // kind, position, yaw, pitch, roll and size; every other field at its default
    int32_t parentIndex = -1;  // entry it is fixed to; -1 for the floor only
    bool cladding = false;     // wall, roof or gable sheet rather than frame
    bool operator==(const TimberHousePart&) const = default;
};

// Number of entries of the layout.
constexpr std::size_t timberHousePartCount = 88;

// The house's 88 entries (index 0 the floor), built once on first use from any thread
// and shared read-only until the program ends. A failed build leaves it unbuilt and the
// next caller builds again.
const std::vector<TimberHousePart>& timberHouseParts();

// For every entry, the ascending indices of the entries whose boxes touch it (up to
// 4 cm apart). Built once like the layout.
const std::vector<std::vector<int32_t>>& timberHouseContacts();

// Appends an entry given as an axis-aligned box (centre and full extents, house frame)
// turned by turn radians, storing it in its kind's canonical orientation, and records
// its name in indexByName. Returns the new entry's index.
int32_t addTimberHousePart(std::vector<TimberHousePart>& list, std::map<std::string, int32_t>& indexByName,
                           const std::string& name, int32_t kind, int32_t parentIndex, bool cladding, float turn,
                           const Vec3& position, const Vec3& extents);

// The layout's contact rule for two parts posed in the house frame (position, size and
// angles only): the separating-axis test with a 4 cm allowance.
bool timberHousePartsTouch(const Part& a, const Part& b);

}  // namespace korvale
