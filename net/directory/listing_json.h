#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/protocol/server_config.h"

namespace korvale::net {

struct JsonValue;

// What a server tells the world about itself, and what the client knows of a server it
// might join. A plain value; every new listing starts from these defaults.
struct ServerListing {
    std::string id;           // 32 lower-case hex characters; empty when unknown
    std::string name;
    std::string description;
    std::string host;         // where the server was found or saved; never in the JSON
    std::string version;
    std::string campLabel;    // derived from experimentalCamp whenever a listing is read or built
    uint16_t port = defaultServerPort;
    int32_t protocol = 0;
    int32_t players = 0;
    int32_t maxPlayers = 0;   // 0 = unlimited
    int32_t pingMs = -1;      // last status round trip; -1 = unknown
    bool online = false;
    bool statusKnown = false; // a status check of this entry has completed
    bool passwordRequired = false;
    bool experimentalCamp = false;
    bool hungerEnabled = true;
    bool thirstEnabled = true;
    float dayLengthMinutes = 48.0f;
    float nightShare = 0.5f;  // fraction of the day that is night
    int32_t heatSeverity = 2; // 0..3

    bool operator==(const ServerListing&) const = default;
};

// "Experimental camp" or "Wasteland".
std::string campLabelFor(bool experimentalCamp);

// The text as a JSON string: only backslashes and double quotes are escaped.
std::string quoteJson(const std::string& text);

// One-line listing object without whitespace; host, campLabel, pingMs, online and
// statusKnown are not written.
std::string writeListingJson(const ServerListing& listing);

// Reads a listing object; throws JsonError when a member is missing or unacceptable.
ServerListing readListingJson(const JsonValue& object);

// A status reply's listing (at most 4,096 bytes). On failure the output is unchanged.
bool parseListingReply(const std::string& text, ServerListing& listing);

// The directory's list document. On failure the list is unchanged and error holds
// "The server directory returned invalid data."; on success error is empty.
bool parseDirectoryList(const std::string& text, std::vector<ServerListing>& list, std::string& error);

}  // namespace korvale::net
