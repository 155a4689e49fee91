/*
 * Builds the text that a server's manager reads: a header with counts, the roster, then the load
 * history. A roster entry's character travels as a complete save text inside one quoted field,
 * made by filling a fresh World and serializing it.
 */
#include "net/server/admin_text.h"

#include <locale>
#include <sstream>

#include "net/protocol/wire_text.h"
#include "save/save_text_writer.h"
#include "world/world.h"

namespace korvale::net {

namespace {

// A default World holding only the character's body, pack, hotbar and vitals: the
// manager reads them back with the ordinary save reader.
std::string characterSaveText(const RosterSummaryEntry& entry)
{
    World world;
    world.playerPosition = entry.position;
    world.health = entry.health;
    world.hunger = entry.hunger;
    world.thirst = entry.thirst;
    world.bodyTemperature = entry.bodyTemperature;
    world.heatStress = entry.heatStress;
    world.pack = entry.pack;
    world.hotbar = entry.hotbar;
    world.character = entry.body;
    std::string message;
    // The reason in message is dropped. serializeWorld signals failure with an empty text, which
    // would be written as "" and keep the record's number of fields.
    return serializeWorld(world, message);
}

}  // namespace

std::string writeAdminText(const std::vector<RosterSummaryEntry>& roster, const std::vector<DashboardSample>& history,
                           const std::string& sessionToken)
{
    std::ostringstream out;
    // Without the classic locale a global one could group digits, turning 1234567 into 1,234,567,
    // or write a decimal comma, and the blank-separated numbers would no longer parse.
    out.imbue(std::locale::classic());
    out.precision(12);
    out << "KORVALE_ADMIN 1 " << sessionToken << ' ' << roster.size() << ' ' << history.size() << '\n';
    for (const RosterSummaryEntry& entry : roster) {
        out << entry.characterId << ' ';
        out << quotedText(entry.name);
        out << ' ' << (entry.connected ? 1 : 0) << ' ' << (entry.banned ? 1 : 0) << ' '
            << static_cast<double>(entry.latencyMs) << ' ';
        out << quotedText(characterSaveText(entry));
        out << '\n';
    }
    for (const DashboardSample& sample : history) {
        out << sample.time << ' ' << sample.bytesReceived << ' ' << sample.bytesSent << ' ' << sample.tickMs << ' '
            << sample.cpuPercent << ' ' << sample.residentBytes << ' ' << sample.connectedPlayers << '\n';
    }
    return out.str();
}

}  // namespace korvale::net
