/*
 * Limits handshakes by source address, with one record per address in the caller's HandshakeGuard.
 * Failed hellos raise a count that turns into a timed block, while character creations are kept as
 * a list of times. Asking and recording are separate calls: isHelloBlocked and mayCreateCharacter
 * answer, and the note functions must follow with the outcome. Every now must come from the same
 * clock, since the stored times are compared with it.
 */
#include "net/server/handshake_guard.h"

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

// The guard keeps only addresses with something to remember; stale records are
// dropped whenever the map grows past a bound, so a flood of addresses cannot grow it
// without limit.

namespace korvale::net {

namespace {

constexpr std::size_t pruneAbove = 4096;

// A record may go only when failures, block and creations have all run out; dropping it earlier
// would lift a limit still in force.
bool isStale(const AddressRecord& r, double now)
{
    const bool failuresForgotten = r.failedHellos == 0 || now - r.lastFailure >= failedHelloMemorySeconds;
    const bool creationsOld = r.newCharacters.empty() || now - r.newCharacters.back() >= newCharacterWindowSeconds;
    return failuresForgotten && now >= r.blockedUntil && creationsOld;
}

AddressRecord& recordOf(HandshakeGuard& guard, std::uint32_t address, double now)
{
    // The sweep runs only when an unknown address meets a map of 4096 or more; known addresses
    // skip it.
    if (guard.addresses.size() >= pruneAbove && guard.addresses.find(address) == guard.addresses.end()) {
        std::erase_if(guard.addresses, [now](const auto& entry) { return isStale(entry.second, now); });
    }
    return guard.addresses[address];
}

}  // namespace

bool isHelloBlocked(const HandshakeGuard& guard, std::uint32_t address, double now)
{
    const auto found = guard.addresses.find(address);
    return found != guard.addresses.end() && now < found->second.blockedUntil;
}

void noteFailedHello(HandshakeGuard& guard, std::uint32_t address, double now)
{
    AddressRecord& r = recordOf(guard, address, now);
    if (r.failedHellos > 0 && now - r.lastFailure >= failedHelloMemorySeconds) {
        r.failedHellos = 0;
    }
    r.lastFailure = now;
    // Failures at 10, 20, 30, 40 and 50 s block until 350 s. The count restarts at 0, so after the
    // block five more are needed.
    if (++r.failedHellos >= maxFailedHellos) {
        r.failedHellos = 0;
        r.blockedUntil = now + helloBlockSeconds;
    }
}

void noteAcceptedHello(HandshakeGuard& guard, std::uint32_t address)
{
    // Clears only the count; a running block and the creation times stay.
    const auto found = guard.addresses.find(address);
    if (found != guard.addresses.end()) {
        found->second.failedHellos = 0;
    }
}

bool mayCreateCharacter(HandshakeGuard& guard, std::uint32_t address, double now)
{
    const auto found = guard.addresses.find(address);
    if (found == guard.addresses.end()) {
        return true;
    }
    // Times are appended in order, so the oldest is in front. After creations at 0, 10 and 20 s, a
    // request at 59 s is refused; at 60 s the first drops out and it passes.
    std::deque<double>& times = found->second.newCharacters;
    while (!times.empty() && now - times.front() >= newCharacterWindowSeconds) {
        times.pop_front();
    }
    return times.size() < maxNewCharactersPerWindow;
}

void noteCreatedCharacter(HandshakeGuard& guard, std::uint32_t address, double now)
{
    recordOf(guard, address, now).newCharacters.push_back(now);
}

std::uint32_t peerAddress(int socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET) {
        return 0;
    }
    return ntohl(address.sin_addr.s_addr);
}

}  // namespace korvale::net
