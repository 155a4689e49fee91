/*
 * Writes and reads back how each radio of a World is mounted, as a section with its own revision
 * and count. The radios must already be in world.beacons before the read, which looks each one up
 * by id and fills in only its mounting.
 */
#include "save/radio_attachments.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <vector>

#include "save/text_tokens.h"
#include "world/world.h"

namespace korvale {

void writeRadioAttachments(std::ostream& out, const World& world)
{
    out << "beacon_attachments 1 " << static_cast<uint64_t>(world.beacons.size()) << '\n';
    // The angles take whatever precision the caller has set on out.
    for (const RadioBeacon& radio : world.beacons) {
        out << radio.id << ' ' << (radio.onJeep ? 1 : 0) << ' ' << radio.assemblyId << ' ' << radio.supportPartId
            << ' ' << radio.yaw << ' ' << radio.pitch << ' ' << radio.roll << ' ' << (radio.onRotatingFace ? 1 : 0)
            << '\n';
    }
}

bool readRadioAttachments(std::istream& in, World& world, std::string& failure)
{
    int32_t revision = 0;
    uint64_t count = 0;
    // Comparing the count with the radios before the reserve below keeps a wrong number in the
    // file from asking for a huge allocation.
    if (!(in >> revision >> count) || revision != 1 || count != world.beacons.size()) {
        failure = "Radio attachment footer is incomplete.";
        return false;
    }
    std::vector<int32_t> seen;
    seen.reserve(static_cast<std::size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        int32_t id = 0;
        bool onJeep = false;
        int32_t assemblyId = 0;
        int32_t supportPartId = 0;
        float yaw = 0.0f;
        float pitch = 0.0f;
        float roll = 0.0f;
        bool pivot = false;
        // With the count equal, refusing a repeated id means every radio gets exactly one record;
        // otherwise two records for id 5 could hide a missing one for id 6.
        if (!(in >> id) || !readFlag(in, onJeep) || !(in >> assemblyId >> supportPartId >> yaw >> pitch >> roll)
            || !readFlag(in, pivot) || std::find(seen.begin(), seen.end(), id) != seen.end()) {
            failure = "Radio attachment record is malformed.";
            return false;
        }
        seen.push_back(id);
        const auto radio = std::find_if(world.beacons.begin(), world.beacons.end(),
                                        [id](const RadioBeacon& r) { return r.id == id; });
        if (radio == world.beacons.end()) {
            failure = "Radio attachment refers to a missing radio.";
            return false;
        }
        // Stored only once the whole record has been read, so a malformed record leaves its own
        // radio unchanged.
        radio->onJeep = onJeep;
        radio->assemblyId = assemblyId;
        radio->supportPartId = supportPartId;
        radio->yaw = yaw;
        radio->pitch = pitch;
        radio->roll = roll;
        radio->onRotatingFace = pivot;
    }
    return true;
}

}  // namespace korvale
