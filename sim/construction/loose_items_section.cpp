// loose_physics record: id, yaw, pitch, roll, velocity x y z, angular velocity x y z,
// resting (0/1), rest timer, carrier part id, carrier offset x y z, carrier yaw, pitch,
// roll, then from version 2 the cargo candidate flag (0/1). loose_builds record: build
// id and falling flag (0/1). The reader fills copies of the items and the falling
// flags and only writes them back once everything has been read and validated.

#include "sim/construction/loose_items_section.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <istream>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "save/number_text.h"
#include "sim/construction/loose_item.h"
#include "sim/construction/part.h"
#include "sim/construction/part_bytes.h"
#include "world/game_version.h"
#include "world/world.h"

namespace korvale {

namespace {

// The writer puts this number in the header. The reader takes it or 1, and only for this one does
// it expect a cargo flag at the end of each item record.
constexpr int32_t currentVersion = 2;
constexpr const char* incomplete = "Loose-item physics is incomplete.";
constexpr const char* malformed = "Malformed loose-item physics.";
constexpr const char* badCargoState = "Malformed cargo loading state.";
constexpr const char* buildsIncomplete = "Loose build records are incomplete.";
constexpr const char* invalidPhysics = "Invalid loose-item physics or cargo attachment.";

// Game versions that already wrote the cargo field: a version-1 section from them is damage.
bool wroteCargoField(const std::string& gameVersion)
{
    // The qualified name is needed because the parameter hides the program's own version constant
    // of the same name.
    if (gameVersion == "0.7.9" || gameVersion == "0.7.10" || gameVersion == "0.7.11"
        || gameVersion == korvale::gameVersion) {
        return true;
    }
    // Covers 0.7.12 to 0.7.32 by exact text, so 0.7.3 or 0.7.120 does not match.
    for (int minor = 12; minor <= 32; ++minor) {
        if (gameVersion == "0.7." + std::to_string(minor)) {
            return true;
        }
    }
    return false;
}

// Assigns flag only after a clean 0 or 1 has been read; a 2 or a failed extraction returns false
// and leaves it as it was.
bool readFlag(std::istream& in, bool& flag)
{
    int32_t value = -1;
    if (!(in >> value) || (value != 0 && value != 1)) {
        return false;
    }
    flag = value == 1;
    return true;
}

bool finite(const Vec3& v)
{
    return isFinite(v);
}

// Rounded to single precision so that the speed and spin limits are compared float against float.
float lengthF(const Vec3& v)
{
    return static_cast<float>(length(v));
}

}  // namespace

// Stops at the first item that breaks a rule. The reader runs it on the freshly read list, so the
// World's parts must already be loaded for the carrier lookup to succeed.
bool World::validateLooseItems(std::string& message) const
{
    for (const LooseItem& item : looseItems) {
        bool ok = std::isfinite(item.yaw) && std::isfinite(item.pitch) && std::isfinite(item.roll);
        // Both limits are inclusive: an item moving at exactly maxLooseItemSpeed still passes.
        ok = ok && finite(item.velocity) && finite(item.angularVelocity)
             && lengthF(item.velocity) <= static_cast<float>(maxLooseItemSpeed)
             && lengthF(item.angularVelocity) <= static_cast<float>(maxLooseItemSpin);
        ok = ok && std::isfinite(item.restTimer) && item.restTimer >= 0.0f && item.restTimer <= maxLooseItemRestTimer;
        ok = ok && finite(item.carrierOffset) && std::isfinite(item.carrierYaw) && std::isfinite(item.carrierPitch)
             && std::isfinite(item.carrierRoll);
        // A cargo candidate may be neither attached to a carrier nor resting; any other item may
        // have carrier 0 for none, or the id of an existing part. Negative ids fail.
        if (ok && item.cargoCandidate) {
            ok = item.carrierPartId == 0 && !item.resting;
        } else if (ok) {
            ok = item.carrierPartId >= 0 && (item.carrierPartId == 0 || findPart(item.carrierPartId) != nullptr);
        }
        if (!ok) {
            message = invalidPhysics;
            return false;
        }
    }
    message.clear();
    return true;
}

namespace {

// An item's loose_physics line up to its rest timer and the blank after the flag.
void writeLineHead(std::ostream& out, const LooseItem& i)
{
    // The field order here and in writeLineTail must match the order of extraction in
    // readLooseItemSections. Numbers take the stream's precision, which is why lineKey includes
    // it.
    out << i.id << ' ' << i.yaw << ' ' << i.pitch << ' ' << i.roll << ' ' << i.velocity.x << ' ' << i.velocity.y
        << ' ' << i.velocity.z << ' ' << i.angularVelocity.x << ' ' << i.angularVelocity.y << ' '
        << i.angularVelocity.z << ' ' << (i.resting ? 1 : 0) << ' ';
}

// The rest of the line after the rest timer.
void writeLineTail(std::ostream& out, const LooseItem& i)
{
    out << ' ' << i.carrierPartId << ' ' << i.carrierOffset.x << ' ' << i.carrierOffset.y << ' '
        << i.carrierOffset.z << ' ' << i.carrierYaw << ' ' << i.carrierPitch << ' ' << i.carrierRoll << ' '
        << (i.cargoCandidate ? 1 : 0) << '\n';
}

void writeBuilds(std::ostream& out, const World& world)
{
    out << "loose_builds " << static_cast<uint64_t>(world.assemblies.size()) << '\n';
    for (const Assembly& build : world.assemblies) {
        out << build.id << ' ' << (build.falling ? 1 : 0) << '\n';
    }
}

// A kept line: the bytes of every field it writes but the rest timer, and the stream
// precision it was written at.
using LineKey = std::array<unsigned char, sizeof(std::streamsize) + sizeof(int32_t) + 3 * sizeof(float)
                                              + 2 * sizeof(Vec3) + sizeof(bool) + sizeof(int32_t) + sizeof(Vec3)
                                              + 3 * sizeof(double) + sizeof(bool)>;

// A field added to the line must be added here and to LineKey's size as well: without the put, a
// change in that field would leave a stale kept line in use; without the size, the writer would
// run past the array, as it does no bounds check. Comparing bytes also keeps -0 and +0 apart,
// which print differently.
LineKey lineKey(const LooseItem& i, std::streamsize precision)
{
    LineKey key;
    ValueByteWriter w{key.data()};
    w.put(precision);
    w.put(i.id);
    w.put(i.yaw);
    w.put(i.pitch);
    w.put(i.roll);
    w.put(i.velocity);
    w.put(i.angularVelocity);
    w.put(i.resting);
    w.put(i.carrierPartId);
    w.put(i.carrierOffset);
    w.put(i.carrierYaw);
    w.put(i.carrierPitch);
    w.put(i.carrierRoll);
    w.put(i.cargoCandidate);
    return key;
}

// Lines of two lists' worth of items; emptied whole beyond.
constexpr std::size_t keptLineLimit = 2 * maxLooseItems;

}  // namespace

float peerRestTimer(const LooseItem& item)
{
    return item.resting ? looseItemRestAfter : item.restTimer;
}

// Shares the head, tail and build writers with writeLooseItemSectionsKept, so a change to the line
// format reaches both.
void writeLooseItemSections(std::ostream& out, const World& world, bool forPeers)
{
    out << "loose_physics " << currentVersion << ' ' << static_cast<uint64_t>(world.looseItems.size()) << '\n';
    for (const LooseItem& i : world.looseItems) {
        writeLineHead(out, i);
        out << (forPeers ? peerRestTimer(i) : i.restTimer);
        writeLineTail(out, i);
    }
    writeBuilds(out, world);
}

// Looks up each item's line by id and rebuilds it only when its key differs. The line is then sent
// in three pieces: the kept head, the timer formatted now, and the kept tail.
void writeLooseItemSectionsKept(std::ostream& out, const World& world, bool forPeers)
{
    struct Kept {
        LineKey key;
        std::string line;
        std::size_t timerAt = 0;  // where the rest timer goes in the line
    };
    // One map per thread needs no lock, and it outlives the call. Lines left from another World do
    // no harm, since a line is reused only when id, fields and precision are all the same bytes.
    thread_local std::unordered_map<int32_t, Kept> kept;
    thread_local detail::WorldTextOutput scratch;
    out << "loose_physics " << currentVersion << ' ' << static_cast<uint64_t>(world.looseItems.size()) << '\n';
    for (const LooseItem& i : world.looseItems) {
        const LineKey key = lineKey(i, out.precision());
        auto found = kept.find(i.id);
        if (found == kept.end() || found->second.key != key) {
            // Only a new id can make the map grow; a changed line replaces its old entry. Clearing
            // invalidates iterators, but found is assigned again below before it is used.
            if (found == kept.end() && kept.size() >= keptLineLimit) {
                kept.clear();
            }
            // Starts from an empty buffer so that tellp below counts from the beginning of this
            // line.
            scratch.str(std::string());
            scratch.precision(out.precision());
            writeLineHead(scratch, i);
            // The split falls just after the blank that follows the resting flag. A head of "7 0 0
            // 0 0 0 0 0 0 0 1 " has eleven one-digit fields with a blank each, so timerAt is 22.
            const auto timerAt = static_cast<std::size_t>(scratch.tellp());
            writeLineTail(scratch, i);
            found = kept.insert_or_assign(i.id, Kept{key, std::move(scratch).str(), timerAt}).first;
        }
        const Kept& line = found->second;
        out.write(line.line.data(), static_cast<std::streamsize>(line.timerAt));
        out << (forPeers ? peerRestTimer(i) : i.restTimer);
        out.write(line.line.data() + line.timerAt, static_cast<std::streamsize>(line.line.size() - line.timerAt));
    }
    writeBuilds(out, world);
}

bool readLooseItemSections(std::istream& in, World& world, std::string& message)
{
    int32_t version = 0;
    uint64_t count = 0;
    if (!(in >> version >> count) || (version != 1 && version != currentVersion)) {
        message = incomplete;
        return false;
    }
    // Refuses a version 1 header when either the save revision or the game version shows that the
    // cargo field should have been there.
    if (version == 1 && (world.saveRevision > 8 || wroteCargoField(world.gameVersion))) {
        message = incomplete;
        return false;
    }
    // Equal counts, together with the checks below for repeated and unknown ids, mean that each
    // item gets exactly one record.
    if (count != world.looseItems.size()) {
        message = incomplete;
        return false;
    }
    std::vector<LooseItem> items = world.looseItems;
    std::set<int32_t> seen;
    for (uint64_t n = 0; n < count; ++n) {
        int32_t id = 0;
        if (!(in >> id) || !seen.insert(id).second) {
            message.clear();
            return false;
        }
        const auto found = std::find_if(items.begin(), items.end(), [id](const LooseItem& i) { return i.id == id; });
        if (found == items.end()) {
            message.clear();
            return false;
        }
        LooseItem& i = *found;
        if (!(in >> i.yaw >> i.pitch >> i.roll >> i.velocity.x >> i.velocity.y >> i.velocity.z >> i.angularVelocity.x
                 >> i.angularVelocity.y >> i.angularVelocity.z)
            || !readFlag(in, i.resting)
            || !(in >> i.restTimer >> i.carrierPartId >> i.carrierOffset.x >> i.carrierOffset.y >> i.carrierOffset.z
                    >> i.carrierYaw >> i.carrierPitch >> i.carrierRoll)) {
            message = malformed;
            return false;
        }
        // A version 1 record has no flag to read, so the value copied from the World must not
        // survive.
        i.cargoCandidate = false;
        if (version == currentVersion && !readFlag(in, i.cargoCandidate)) {
            message = badCargoState;
            return false;
        }
    }
    std::string word;
    uint64_t buildCount = 0;
    if (!(in >> word >> buildCount) || word != "loose_builds" || buildCount != world.assemblies.size()) {
        message = buildsIncomplete;
        return false;
    }
    // Indexed by position in world.assemblies, not by build id; the list is not changed before the
    // flags are copied back.
    std::vector<bool> falling(world.assemblies.size(), false);
    std::set<int32_t> seenBuilds;
    for (uint64_t n = 0; n < buildCount; ++n) {
        int32_t id = 0;
        int32_t flag = -1;
        if (!(in >> id >> flag) || (flag != 0 && flag != 1) || !seenBuilds.insert(id).second) {
            message.clear();
            return false;
        }
        const auto found = std::find_if(world.assemblies.begin(), world.assemblies.end(),
                                        [id](const Assembly& a) { return a.id == id; });
        if (found == world.assemblies.end()) {
            message.clear();
            return false;
        }
        falling[static_cast<std::size_t>(found - world.assemblies.begin())] = flag == 1;
    }
    // validateLooseItems looks at the World's own list, so the new items are swapped in first. The
    // old list waits in items, and the second swap puts it back on failure.
    std::swap(world.looseItems, items);
    if (!world.validateLooseItems(message)) {
        std::swap(world.looseItems, items);
        return false;
    }
    // Nothing can fail from here on, so the falling flags change only together with the accepted
    // items.
    for (std::size_t b = 0; b < falling.size(); ++b) {
        world.assemblies[b].falling = falling[b];
    }
    return true;
}

}  // namespace korvale
