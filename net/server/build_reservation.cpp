/*
 * Ends build reservations, either by dropping them or by putting the reserved records back as they
 * were at the grab. expireReservations counts the time down and hands those that are due to
 * restoreReservation, which takes the reservation out of the map and lets restoreGrabPlacement
 * change the World. Inside that function the order matters: parts and storages come back first,
 * since the assembly steps look at them, and the clean-up comes last.
 */
#include "net/server/command_checks.h"

#include <algorithm>
#include <vector>

#include "net/server/game_server_impl.h"
#include "sim/vehicles/part_list_revision.h"

// Restoring puts back exactly the records whose ids the reservation noted at the grab,
// taken from the grab copy, whatever happened to them since; the rest of the World
// keeps its present state.

namespace korvale::net {

// Only forgets the reservation: the World stays as it is now and nothing is put back. The result
// tells whether there was one.
bool GameServer::eraseReservationOf(const PlayerState& player)
{
    return impl->reservations.erase(player.characterId) != 0;
}

void restoreGrabPlacement(World& w, const BuildReservation& r)
{
    const World& copy = r.grabCopy;
    const auto inParts = [&](int32_t id) { return r.partIds.count(id) != 0; };

    // Present versions go before the copies are added, so no id appears twice. A part destroyed
    // since the grab has nothing to erase and still comes back.
    std::erase_if(w.parts, [&](const Part& p) { return inParts(p.id); });

    // Set aside before the erase, because the current contents of built-in storages are needed
    // again below.
    std::vector<Storage> present;
    for (const Storage& st : w.storages) {
        if (r.storageIds.count(st.id) != 0) {
            present.push_back(st);
        }
    }
    std::erase_if(w.storages, [&](const Storage& st) { return r.storageIds.count(st.id) != 0; });
    for (const Storage& st : copy.storages) {
        if (r.storageIds.count(st.id) == 0) {
            continue;
        }
        Storage back = st;
        // A built-in storage keeps what it holds now: with 5 items at the grab and 2 today it
        // returns with 2, so the 3 taken out are not duplicated. Other storages, and built-in ones
        // that have since vanished, return with the contents they had at the grab.
        if (copy.isBuiltInStorage(st)) {
            const auto now = std::find_if(present.begin(), present.end(),
                                          [&](const Storage& p) { return p.id == st.id; });
            if (now != present.end()) {
                back.contents = now->contents;
            }
        }
        w.storages.push_back(std::move(back));
    }

    std::erase_if(w.beacons, [&](const RadioBeacon& b) { return r.radioIds.count(b.id) != 0; });
    for (const RadioBeacon& b : copy.beacons) {
        if (r.radioIds.count(b.id) != 0) {
            w.beacons.push_back(b);
        }
    }

    for (const Part& p : copy.parts) {
        if (inParts(p.id)) {
            w.parts.push_back(p);
        }
    }
    // Called after both the removal and the re-adding, so the notice covers the finished part
    // list.
    notePartListChanged(w);

    // An assembly that disappeared since the grab is added again only if a restored part belongs
    // to it. One that still exists is skipped here, which keeps its id unique.
    for (const Assembly& a : copy.assemblies) {
        if (w.assemblyById(a.id) != nullptr) {
            continue;
        }
        const bool used = std::any_of(w.parts.begin(), w.parts.end(),
                                      [&](const Part& p) { return inParts(p.id) && p.assemblyId == a.id; });
        if (used) {
            w.assemblies.push_back(a);
        }
    }

    for (const MechanicalLink& link : copy.mechanicalLinks) {
        if (!inParts(link.fromPartId) && !inParts(link.toPartId)) {
            continue;
        }
        // Links are not erased beforehand, so a link counts as present when both ends and the type
        // agree; without this test a surviving link would be doubled.
        const bool known = std::any_of(w.mechanicalLinks.begin(), w.mechanicalLinks.end(), [&](const auto& l) {
            return l.fromPartId == link.fromPartId && l.toPartId == link.toPartId && l.type == link.type;
        });
        if (!known) {
            w.mechanicalLinks.push_back(link);
        }
    }

    // Looked up after the missing assemblies are back, so a re-added one is found too. The whole
    // record returns to its state at the grab; if either side lacks it, nothing happens.
    const Assembly* held = copy.assemblyById(r.assembly);
    if (Assembly* now = w.findAssembly(r.assembly); held != nullptr && now != nullptr) {
        *now = *held;
    }

    const auto lineHeld = [&](const FuelLine& l) { return inParts(l.tankPart) || inParts(l.enginePart); };
    // Unlike the links, fuel lines are replaced: one attached to a held part since the grab
    // disappears, and those from the copy return. The hoses below work the same way, and there a
    // single support on a held part is enough.
    std::erase_if(w.fuelLines, lineHeld);
    for (const FuelLine& l : copy.fuelLines) {
        if (lineHeld(l)) {
            w.fuelLines.push_back(l);
        }
    }
    const auto hoseHeld = [&](const FillHose& h) {
        return inParts(h.fillerPart) || inParts(h.tankPart) ||
               std::any_of(h.supports.begin(), h.supports.end(), [&](const HosePoint& p) { return inParts(p.partId); });
    };
    std::erase_if(w.fillHoses, hoseHeld);
    for (const FillHose& h : copy.fillHoses) {
        if (hoseHeld(h)) {
            w.fillHoses.push_back(h);
        }
    }

    // Restored parts may have left an assembly they had joined meanwhile, and it would stay behind
    // empty. A storage alone is enough to keep one.
    std::erase_if(w.assemblies, [&](const Assembly& a) {
        const bool hasPart = std::any_of(w.parts.begin(), w.parts.end(),
                                         [&](const Part& p) { return p.assemblyId == a.id; });
        const bool hasStorage = std::any_of(w.storages.begin(), w.storages.end(),
                                            [&](const Storage& st) { return st.assemblyId == a.id; });
        return !hasPart && !hasStorage;
    });
    w.pruneConnections();
}

void GameServer::restoreReservation(int32_t characterId)
{
    Impl& s = *impl;
    const auto found = s.reservations.find(characterId);
    if (found == s.reservations.end()) {
        return;
    }
    // Moved out first, so that r and its grab copy outlive the map entry erased on the next line.
    const BuildReservation r = std::move(found->second);
    s.reservations.erase(found);
    restoreGrabPlacement(s.world, r);
    s.worldChanged = true;
}

void GameServer::expireReservations(float dt)
{
    Impl& s = *impl;
    // Collected first because restoreReservation erases from the map, which would invalidate the
    // iterator of the loop over it. With 0.05 seconds left and a dt of 0.1 the rest is -0.05 and
    // the owner is due; exactly 0 counts as well.
    std::vector<int32_t> due;
    for (auto& [owner, r] : s.reservations) {
        r.secondsLeft -= dt;
        if (r.secondsLeft <= 0.0f) {
            due.push_back(owner);
        }
    }
    for (const int32_t owner : due) {
        restoreReservation(owner);
        // The World is restored whether or not the owner is connected; the notice goes only to
        // connections that carry the owner's id.
        for (ServerConnection& c : s.connections) {
            if (c.characterId == owner) {
                c.connection.queueFrame('N', "Build reservation expired; original placement restored.");
            }
        }
    }
}

}  // namespace korvale::net
