#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string_view>

namespace korvale::net {

// Failed hellos before a source address is refused for helloBlockSeconds.
constexpr std::uint32_t maxFailedHellos = 5;
constexpr double helloBlockSeconds = 300.0;
// A failure count is forgotten this long after the address's last failure.
constexpr double failedHelloMemorySeconds = 600.0;
// New characters one source address may create in newCharacterWindowSeconds.
constexpr std::size_t maxNewCharactersPerWindow = 3;
constexpr double newCharacterWindowSeconds = 60.0;
// Largest roster; a new character beyond it is refused.
constexpr std::size_t maxRosterCharacters = 1000;

// What the handshake remembers of one IPv4 source address. Times are server uptime.
struct AddressRecord {
    std::uint32_t failedHellos = 0;   // since the last block, success or forgetting
    double lastFailure = 0.0;
    double blockedUntil = -1.0;       // hellos before this time are refused
    std::deque<double> newCharacters; // creations of the last newCharacterWindowSeconds
};

// Per-address limits of the handshake: password and identity guessing, and character
// creation (each new character forces a checkpoint). Keyed by IPv4 address in host order.
struct HandshakeGuard {
    std::map<std::uint32_t, AddressRecord> addresses;
};

// True while the address is refused after too many failed hellos.
bool isHelloBlocked(const HandshakeGuard& guard, std::uint32_t address, double now);
// Counts a failed hello; the maxFailedHellos-th blocks the address.
void noteFailedHello(HandshakeGuard& guard, std::uint32_t address, double now);
// A successful hello clears the address's failure count.
void noteAcceptedHello(HandshakeGuard& guard, std::uint32_t address);
// True when the address may create another character now.
bool mayCreateCharacter(HandshakeGuard& guard, std::uint32_t address, double now);
void noteCreatedCharacter(HandshakeGuard& guard, std::uint32_t address, double now);

// The peer's IPv4 address in host order; 0 when the socket cannot tell.
std::uint32_t peerAddress(int socket);


}  // namespace korvale::net
