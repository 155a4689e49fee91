/*
 * Creates, names, finds and validates storage containers, whose measured box decides how many
 * cells they hold. World::addStorage and validateContainers both measure through
 * storageRegionCells, so a new container and a stored one are sized alike. Adding works on the
 * world's storages and nextStorageId, while validation only reads them and needs lookups of parts
 * and assemblies, which validateWorldContainers builds. A refusal is returned as false with the
 * reason in message, which is cleared at the start of each such call.
 */
#include "world/storage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "save/region_checks.h"
#include "sim/construction/part.h"
#include "world/world.h"

// Storage regions measure in 0.125 m grid units. Container names come from players and
// peers, so they are checked byte by byte as UTF-8 and refused when they hold anything
// that could reorder or break the text they are shown in.

namespace korvale {

namespace {

constexpr double maxHorizontalCoordinate = 1000000.0;
constexpr double maxHeightCoordinate = 10000.0;
constexpr double jeepStorageReach = 20.0;

bool cornerInWorld(const Vec3& c)
{
    return isFinite(c) && std::fabs(c.x) <= maxHorizontalCoordinate && std::fabs(c.z) <= maxHorizontalCoordinate
        && std::fabs(c.y) <= maxHeightCoordinate;
}

// Units of 0.125 m along one axis, 0 when the extent is out of range.
int32_t axisUnits(double a, double b)
{
    const float extent = static_cast<float>(std::fabs(a - b));
    // The bounds lie slightly outside 0.125 and 3 to absorb rounding, and the negated test also
    // turns NaN into 0.
    if (!(extent >= 0.1249f && extent <= 3.0001f)) {
        return 0;
    }
    // Whole units only, with a small push so that a value just under a multiple still counts: 0.3
    // gives 2.4 and so 2 units, 0.12495 gives about 1.0004 and so 1.
    const int32_t units = static_cast<int32_t>(std::floor(extent * 8.0f + 0.0008f));
    return units >= 1 && units <= 24 ? units : 0;
}

// Regions are compared only within one frame: the same carrier, parent and angles.
bool shareFrame(const Storage& a, const Storage& b)
{
    return a.onJeep == b.onJeep && a.assemblyId == b.assemblyId && a.parentPartId == b.parentPartId
        && a.pivotsWithParent == b.pivotsWithParent && a.yaw == b.yaw && a.pitch == b.pitch && a.roll == b.roll;
}

// The index of the first region that overlaps an earlier one of its frame, or the list's
// size when none does. A sweep along x compares only regions whose x spans meet: once a
// span ends at or before the next start it cannot overlap that region or any later one.
// Regions with a non-finite corner fail their own checks first and are left out.
std::size_t firstOverlappingStorage(const std::vector<Storage>& storages)
{
    struct Span {
        double low = 0.0;
        double high = 0.0;
        std::size_t index = 0;
    };
    std::vector<Span> spans;
    spans.reserve(storages.size());
    for (std::size_t i = 0; i < storages.size(); ++i) {
        const Storage& s = storages[i];
        if (isFinite(s.minCorner) && isFinite(s.maxCorner)) {
            spans.push_back({std::min(s.minCorner.x, s.maxCorner.x), std::max(s.minCorner.x, s.maxCorner.x), i});
        }
    }
    // Ties go by index, so the order does not depend on how the sort treats equal starts.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return a.low < b.low || (a.low == b.low && a.index < b.index);
    });
    std::size_t first = storages.size();
    std::vector<Span> open;
    for (const Span& span : spans) {
        // Spans that merely touch are not compared: one ending at 1 is dropped before one starting
        // at 1 is tested.
        std::erase_if(open, [&span](const Span& o) { return o.high <= span.low; });
        for (const Span& o : open) {
            const std::size_t later = std::max(o.index, span.index);
            const Storage& a = storages[std::min(o.index, span.index)];
            const Storage& b = storages[later];
            // The sweep meets pairs in x order, not list order, so the smallest later index is
            // kept: overlaps (0, 5) and (2, 3) give 3. Testing later < first up front skips the
            // box test where it could not lower the result.
            if (later < first && shareFrame(a, b)
                && storageRegionsOverlap(a.minCorner, a.maxCorner, b.minCorner, b.maxCorner)) {
                first = later;
            }
        }
        open.push_back(span);
    }
    return first;
}

bool isPrintableCodePoint(uint32_t c)
{
    // Control characters and surrogates. The decoder in isValidContainerName lets surrogates
    // through as three bytes, ED A0 80 giving 0xD800, so this test is what refuses them.
    if (c < 0x20u || (c >= 0x7Fu && c <= 0x9Fu) || (c >= 0xD800u && c <= 0xDFFFu)) {
        return false;
    }
    // Line and paragraph separators; bidirectional embeddings, overrides and isolates.
    if (c == 0x2028u || c == 0x2029u || (c >= 0x202Au && c <= 0x202Eu) || (c >= 0x2066u && c <= 0x2069u)) {
        return false;
    }
    return true;
}

bool withinJeepReach(const Vec3& c)
{
    return std::fabs(c.x) <= jeepStorageReach && std::fabs(c.y) <= jeepStorageReach
        && std::fabs(c.z) <= jeepStorageReach;
}

Vec3 componentMin(const Vec3& a, const Vec3& b)
{
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
}

Vec3 componentMax(const Vec3& a, const Vec3& b)
{
    return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
}

}  // namespace

int32_t storageRegionCells(const Vec3& cornerA, const Vec3& cornerB)
{
    if (!cornerInWorld(cornerA) || !cornerInWorld(cornerB)) {
        return 0;
    }
    const int32_t x = axisUnits(cornerA.x, cornerB.x);
    const int32_t y = axisUnits(cornerA.y, cornerB.y);
    const int32_t z = axisUnits(cornerA.z, cornerB.z);
    // Eight units of volume make one cell and the remainder is dropped: 3 by 3 by 3 is 27 units,
    // so 3 cells. One axis out of range makes the product 0, and a volume below 8 also ends at 0,
    // which callers read as refused. The largest region, 24 cubed, gives 1728.
    return x * y * z / 8;
}

// Decodes the name one code point at a time and stops at the first bad one. The limit counts
// bytes, not characters, and an empty name passes.
bool isValidContainerName(const std::string& name)
{
    if (name.size() > maxContainerNameBytes) {
        return false;
    }
    std::size_t i = 0;
    while (i < name.size()) {
        // Goes through unsigned char because plain char may be signed, and bytes from 0x80 up
        // would then widen to huge values.
        const uint32_t lead = static_cast<unsigned char>(name[i]);
        std::size_t length = 0;
        uint32_t value = 0;
        if (lead < 0x80u) {
            length = 1;
            value = lead;
        } else if (lead >= 0xC2u && lead <= 0xDFu) {
            // 0xC0 and 0xC1 are left out: they could only spell values below 0x80 in two bytes.
            length = 2;
            value = lead & 0x1Fu;
        } else if (lead >= 0xE0u && lead <= 0xEFu) {
            length = 3;
            value = lead & 0x0Fu;
        } else if (lead >= 0xF0u && lead <= 0xF4u) {
            length = 4;
            value = lead & 0x07u;
        } else {
            return false;
        }
        // Must come before the loop below, which would otherwise read past the end when the name
        // stops in mid-sequence.
        if (name.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const uint32_t next = static_cast<unsigned char>(name[i + k]);
            if (next < 0x80u || next > 0xBFu) {
                return false;
            }
            value = (value << 6) | (next & 0x3Fu);
        }
        // Refuses values written longer than needed and those above Unicode's range: E0 80 80
        // decodes to 0, F4 90 80 80 to 0x110000.
        if ((length == 3 && value < 0x800u) || (length == 4 && (value < 0x10000u || value > 0x10FFFFu))) {
            return false;
        }
        if (!isPrintableCodePoint(value)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string storageDisplayName(const Storage& storage)
{
    if (!storage.name.empty()) {
        return storage.name;
    }
    return "Storage #" + std::to_string(storage.id);
}

// Runs its checks before it changes the world, so a refusal leaves storages and nextStorageId as
// they were. The first failing check decides the message.
bool World::addStorage(bool onJeep, std::string& message, int32_t assemblyId, float yaw, float pitch, float roll,
                       const Vec3& cornerA, const Vec3& cornerB)
{
    message.clear();
    const int32_t cells = storageRegionCells(cornerA, cornerB);
    if (cells == 0) {
        message = "Small hardware needs 1 to 24 grid units per axis and at least 8 units of volume (up to 1728 cells).";
        return false;
    }
    // Zero means no assembly. Storage on the jeep must use it; any other id has to name an
    // existing assembly.
    if (assemblyId < 0 || (assemblyId != 0 && (onJeep || findAssembly(assemblyId) == nullptr))) {
        message = "Storage assembly is missing or invalid.";
        return false;
    }
    if (storages.size() > maxStorages - 1 || nextStorageId < 1 || nextStorageId > maxRecordId) {
        message = "This world has reached its container limit.";
        return false;
    }
    if (onJeep && (!withinJeepReach(cornerA) || !withinJeepReach(cornerB))) {
        message = "Vehicle storage is too far from the chassis.";
        return false;
    }
    if (!std::isfinite(yaw) || !std::isfinite(pitch) || !std::isfinite(roll)) {
        message = "Storage rotation is invalid.";
        return false;
    }
    Storage storage;
    storage.id = nextStorageId;
    storage.minCorner = componentMin(cornerA, cornerB);
    storage.maxCorner = componentMax(cornerA, cornerB);
    storage.onJeep = onJeep;
    storage.contents = gridShapeForCells(cells);
    storage.assemblyId = assemblyId;
    storage.yaw = yaw;
    storage.pitch = pitch;
    storage.roll = roll;
    storage.condition = 100.0f;
    storage.parentPartId = 0;
    storage.pivotsWithParent = true;
    for (const Storage& existing : storages) {
        if (existing.onJeep == onJeep && existing.assemblyId == assemblyId && storagesOverlap(existing, storage)) {
            message = "This storage region overlaps another container.";
            return false;
        }
    }
    ++nextStorageId;
    // Growing the vector may move its elements, so pointers taken from findStorage before this
    // must not be used afterwards.
    storages.push_back(std::move(storage));
    return true;
}

const Storage* World::findStorage(int32_t id) const
{
    for (const Storage& storage : storages) {
        if (storage.id == id) {
            return &storage;
        }
    }
    return nullptr;
}

Storage* World::findStorage(int32_t id)
{
    // as_const picks the const overload; without it this would call itself without end. Casting
    // const away is allowed because this object is not const here.
    return const_cast<Storage*>(std::as_const(*this).findStorage(id));
}

bool World::renameStorage(int32_t id, const std::string& name, std::string& message)
{
    message.clear();
    if (!isValidContainerName(name)) {
        message = "Use a printable container name of at most 48 UTF-8 bytes.";
        return false;
    }
    Storage* target = findStorage(id);
    if (target == nullptr) {
        message = "That storage no longer exists.";
        return false;
    }
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) {
        target->name.clear();  // spaces only: back to the default label
    } else {
        // Trims spaces at both ends and keeps inner ones: for two spaces, "Tool box" and one
        // space, first is 2 and the last index is 9, so 8 bytes are kept.
        target->name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    }
    return true;
}

bool validateContainers(const World& world, const std::map<int32_t, const Part*>& partsById,
                        const std::set<int32_t>& assemblyIds, std::string& message)
{
    message.clear();
    if (world.storages.size() > maxStorages || world.nextStorageId < 1 || world.nextStorageId > maxRecordId) {
        message = "Container identifiers or count are invalid.";
        return false;
    }
    // The region checks of container i come after its own checks, against containers
    // before it only; which region overlaps first is worked out once for the list.
    const std::size_t firstOverlap = firstOverlappingStorage(world.storages);
    std::set<int32_t> seenIds;
    for (std::size_t i = 0; i < world.storages.size(); ++i) {
        const Storage& s = world.storages[i];
        if (!isValidContainerName(s.name)) {
            message = "Container name is invalid.";
            return false;
        }
        if (!std::isfinite(s.condition) || s.condition < 0.0f || s.condition > 100.0f) {
            message = "Chest hardware condition is invalid.";
            return false;
        }
        // Zero means no parent. The end test stands before the dereferences, so an unknown id is
        // refused without touching the iterator.
        if (s.parentPartId != 0) {
            const auto parent = partsById.find(s.parentPartId);
            if (s.parentPartId < 0 || parent == partsById.end() || parent->second->onJeep != s.onJeep
                || parent->second->assemblyId != s.assemblyId) {
                message = "Container parent is missing or belongs to another assembly.";
                return false;
            }
        }
        // Ids have to lie below nextStorageId, or addStorage could later hand out one in use; a
        // failed insert means a duplicate.
        if (s.id < 1 || s.id >= world.nextStorageId || !seenIds.insert(s.id).second || !cornerInWorld(s.minCorner)
            || !cornerInWorld(s.maxCorner)) {
            message = "Container bounds or identifiers are invalid.";
            return false;
        }
        const bool angleOk = std::fabs(s.yaw) <= maxStoredAngle && std::fabs(s.pitch) <= maxStoredAngle
            && std::fabs(s.roll) <= maxStoredAngle;  // false for NaN too
        if (s.assemblyId < 0 || (s.assemblyId != 0 && (s.onJeep || assemblyIds.count(s.assemblyId) == 0))
            || !angleOk) {
            message = "Container attachment or orientation is invalid.";
            return false;
        }
        if (s.onJeep && (!withinJeepReach(s.minCorner) || !withinJeepReach(s.maxCorner))) {
            message = "Vehicle container is outside mounting bounds.";
            return false;
        }
        const int32_t cells = storageRegionCells(s.minCorner, s.maxCorner);
        // Contents may hold fewer cells than the region measures, but more only for built-in
        // storage.
        if (cells == 0 || (s.contents.cellCount > cells && !world.isBuiltInStorage(s)) || !s.contents.isValid()) {
            message = "Container storage exceeds its measured volume.";
            return false;
        }
        // Derived from the grid's own cell count, since that may differ from the region's.
        const InventoryGrid shape = gridShapeForCells(s.contents.cellCount);
        if (s.contents.width != shape.width || s.contents.height != shape.height) {
            message = "Container storage dimensions are invalid.";
            return false;
        }
        // With no overlap firstOverlap equals the list's size, which i never reaches inside the
        // loop.
        if (i == firstOverlap) {
            message = "Container storage regions overlap.";
            return false;
        }
    }
    return true;
}

bool validateWorldContainers(const World& world, std::string& message)
{
    std::map<int32_t, const Part*> partsById;
    for (const Part& part : world.parts) {
        // The map points into world.parts, which must stay unchanged while it is in use. If two
        // parts share an id, emplace keeps the first.
        partsById.emplace(part.id, &part);
    }
    std::set<int32_t> assemblyIds;
    for (const Assembly& assembly : world.assemblies) {
        assemblyIds.insert(assembly.id);
    }
    return validateContainers(world, partsById, assemblyIds, message);
}

}  // namespace korvale
