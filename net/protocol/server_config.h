#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvale::net {

// The TCP port a server listens on and a client joins when none is given: its one home.
constexpr uint16_t defaultServerPort = 27840;

// Where the public directory lives unless a configuration says otherwise.
constexpr const char* defaultDirectoryUrl = "https://directory.korvale.games/korvale/directory.php";

// Everything a dedicated server is created from. A plain value: copied into the
// server, the hosting screens and directory requests.
struct ServerConfig {
    std::string bindAddress = "0.0.0.0";  // dotted IPv4 or "localhost"
    std::string password;                 // join password; empty = none. Never log it.
    std::string name = "Desert server";   // copy of ServerSettings::name once read or assembled
    std::string description;
    std::string directoryUrl = defaultDirectoryUrl;
    bool publicListing = false;
    std::string serverId;        // from the identity file at start; never in server.cfg
    std::string directoryToken;  // secret half of the identity; never in server.cfg or logs
    uint16_t port = defaultServerPort;  // 0 = let the system choose
    uint32_t maxPlayers = 4;     // 2, 3, 4, or 0 = unlimited
    uint32_t autosaveSeconds = 300;  // 10..86400
    uint32_t seed = 1977;            // used only when the server creates its world
    bool experimentalCamp = true;    // used only when the server creates its world
    bool pauseWhenEmpty = true;
    bool hungerEnabled = true;
    bool thirstEnabled = true;
    float dayLengthMinutes = 48.0f;  // 10..96
    float nightShare = 0.5f;         // fraction of the day, 0..1
    int32_t heatSeverity = 2;        // 0..3
    // Set by the server.cfg reader: the rules above then override an existing world's.
    bool rulesFromConfigFile = false;
    std::filesystem::path worldDirectory = "server-world";

    bool operator==(const ServerConfig&) const = default;
};

// What server.cfg holds: the server's name and its configuration.
struct ServerSettings {
    std::string name = "Desert server";
    ServerConfig config;

    // False with the first failing check's sentence in error (cleared first). Judges
    // this record's name, not config.name.
    bool validate(std::string& error) const;

    bool operator==(const ServerSettings&) const = default;
};

// Reads server.cfg. On failure the settings are unchanged and error holds one sentence.
bool loadServerConfig(const std::filesystem::path& path, ServerSettings& settings, std::string& error);

// Validates, then replaces server.cfg atomically, readable by its owner only since it
// may hold the join password. On failure the old file is untouched.
bool saveServerConfig(const std::filesystem::path& path, const ServerSettings& settings, std::string& error);

// Without spaces, tabs, CR and LF at both ends.
std::string trimConfigText(const std::string& text);

// Decimal digits only (leading zeros allowed) within minimum..maximum inclusive.
bool parseConfigInteger(const std::string& text, uint64_t minimum, uint64_t maximum, uint64_t& value);

// "on", "true", "1" or "off", "false", "0", exactly; value unchanged otherwise.
bool parseConfigBoolean(const std::string& text, bool& value);

// "localhost" or four dot-separated integers 0..255.
bool isBindAddress(const std::string& text);

// At most maxBytes bytes, none below 32 and none equal to 127.
bool isPrintableUpTo(const std::string& text, std::size_t maxBytes);

// "Server configuration line <line>: <message>"
std::string configLineError(std::size_t line, const std::string& message);

}  // namespace korvale::net
