#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/protocol/client_command.h"
#include "sim/characters/player_input.h"
#include "net/protocol/server_metrics.h"
#include "world/game_version.h"

namespace korvale::net {

// Both sides speak exactly this protocol and game version.
constexpr std::int32_t protocolNumber = 40;
using korvale::gameVersion;

// Payload bounds that receivers apply before reading.
constexpr std::size_t maxHelloBytes = 512;
constexpr std::size_t maxInputBytes = 256;
constexpr std::size_t maxCommandBytes = 1024;
constexpr std::size_t maxChatRelayBytes = 640;
constexpr std::size_t maxMetricsBytes = 1024;
constexpr std::size_t maxNoticeBytes = 512;
constexpr std::size_t maxChatText = 240;
constexpr std::size_t maxPlayerName = 24;
constexpr std::size_t maxPassword = 128;
// Version written first in every metrics payload.
constexpr std::int32_t metricsFormatVersion = 2;

// 'H': the client's hello.
struct Hello {
    std::int32_t protocol = protocolNumber;
    std::string version = std::string(gameVersion);
    std::string name;
    std::string password;
    std::string identity;  // empty for a new player, else 64 lower-case hex digits
    bool operator==(const Hello&) const = default;
};

// 'W': the server's welcome.
struct Welcome {
    std::int32_t characterId = 0;  // at least 1 when valid
    std::string identityToken;
    bool operator==(const Welcome&) const = default;
};

// 'T' from the server: one relayed chat line.
struct ChatLine {
    std::uint64_t sequence = 0;
    std::int32_t senderId = 0;
    std::string senderName;
    std::string text;
    bool operator==(const ChatLine&) const = default;
};

// 'I': one input sample with the look and the posture asked for.
struct InputSample {
    PlayerInput input;
    float yaw = 0.0f;    // radians
    float pitch = 0.0f;  // radians
    std::int32_t posture = 0;  // 0..6
    bool operator==(const InputSample&) const = default;
};

// True when text has at most maxLength characters, each 0x20..0x7E (empty passes).
bool isPrintableText(std::string_view text, std::size_t maxLength);
// True when text is exactly 64 characters 0-9 or a-f.
bool isIdentityToken(std::string_view text);
// The chat rule: at most maxChatText characters 0x20..0x7E, not all blanks. True
// with the text stripped of leading and trailing blanks in trimmed; false leaves
// trimmed unchanged.
bool cleanChatText(std::string_view text, std::string& trimmed);

// Writers give the exact payload text; readers decode the whole message into a
// copy and only assign the output when every field read. Readers check syntax
// (and the metrics format version); each receiver applies its own value rules.
std::string writeHello(const Hello& hello);
// Text after the identity is ignored.
bool readHello(std::string_view payload, Hello& out);

std::string writeWelcome(const Welcome& welcome);
// Text after the token is ignored.
bool readWelcome(std::string_view payload, Welcome& out);

std::string writeChatLine(const ChatLine& line);
// Only whitespace may follow the text.
bool readChatLine(std::string_view payload, ChatLine& out);

// 'P': the client's clock in seconds, written with 16 significant digits.
std::string writePing(double clock);
bool readPing(std::string_view payload, double& clock);

std::string writeInputSample(const InputSample& sample);
// Text after the posture is ignored.
bool readInputSample(std::string_view payload, InputSample& out);

// 29 fields, then for renameStorageCommand a blank and the quoted text.
std::string writeCommand(const ClientCommand& command);
// Fields not on the wire keep the values out had. Only whitespace may follow.
bool readCommand(std::string_view payload, ClientCommand& out);

// 'M': 24 values; stats_available does not travel and is left as it was in out.
std::string writeMetrics(const ServerMetrics& metrics);
// False unless the version is metricsFormatVersion; only whitespace may follow.
bool readMetrics(std::string_view payload, ServerMetrics& out);

}  // namespace korvale::net
