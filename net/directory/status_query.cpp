/*
 * Builds, reads and answers the status query, and runs its client side. A query is a fixed prefix
 * followed by a nonce; the reply is that nonce, a proof and the listing JSON, separated by
 * newlines. answerStatusQuery turns a query payload into a reply payload, and queryServerStatus
 * sends a query in a '?' frame and expects a '!' frame that repeats its nonce. statusProof ties
 * the nonce to the exact listing text, so writer and checker must use the same bytes.
 */
#include "net/directory/status_query.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "net/protocol/connection.h"
#include "net/directory/listing_json.h"
#include "net/protocol/random_hex.h"
#include "net/protocol/server_config.h"
#include "net/protocol/sha256.h"
#include "net/protocol/wire_messages.h"

// The client side runs on a socket of its own with everything on the caller's stack, so
// the browser can run many queries at once. One steady-clock deadline covers the connect
// and the reply; the first complete frame decides. The proof is not judged here: only
// the directory service, which knows the token, can check it.

namespace korvale::net {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* addressMessage = "Server address is unavailable.";
constexpr const char* socketMessage = "Could not check this server.";
constexpr const char* connectMessage = "Server did not respond.";
constexpr const char* replyMessage = "Server did not respond to the status check.";
constexpr const char* unsupportedMessage = "Server does not support this status query.";

// Also the exact offset at which readStatusReply expects the first newline, so nonces must have
// this length.
constexpr std::size_t nonceLength = 64;
constexpr std::uint64_t replyBudget = 8192;
constexpr int connectPollMilliseconds = 20;
constexpr auto replyPollInterval = std::chrono::milliseconds(2);

std::chrono::milliseconds queryWindow(std::uint32_t timeoutMs)
{
    // Going through a signed 32-bit value makes huge inputs negative: 4294967295 becomes -1 and is
    // raised to 100 ms, while 6000 is lowered to 5000.
    const auto asSigned = static_cast<std::int64_t>(static_cast<std::int32_t>(timeoutMs));
    return std::chrono::milliseconds(std::clamp<std::int64_t>(asSigned, 100, 5000));
}

// Waits for a non-blocking connect to finish; false when it failed or the deadline passed.
bool waitConnected(int fd, Clock::time_point deadline)
{
    while (true) {
        // The cast drops fractions, so less than one full millisecond left counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd entry{fd, POLLOUT, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, connectPollMilliseconds)));
        // A signal only interrupts the wait; the loop then works out the remaining time afresh.
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready > 0) {
            // A socket becomes ready when its connect fails as well as when it succeeds, and
            // SO_ERROR tells the two apart.
            int socketError = 0;
            socklen_t length = sizeof socketError;
            return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &length) == 0 && socketError == 0;
        }
    }
}

}  // namespace

std::string writeStatusQuery(std::string_view nonce)
{
    std::string payload(statusQueryPrefix);
    payload.append(nonce);
    return payload;
}

// Accepts only the exact length, so nothing may follow the nonce. The output is assigned on
// success only.
bool readStatusQuery(std::string_view payload, std::string& nonce)
{
    if (payload.size() != statusQueryBytes || !payload.starts_with(statusQueryPrefix)) {
        return false;
    }
    const std::string_view digits = payload.substr(statusQueryPrefix.size());
    if (!isIdentityToken(digits)) {
        return false;
    }
    nonce.assign(digits);
    return true;
}

// Nothing is escaped, so nonce and proof must not contain a newline. The listing comes last and
// runs to the end of the payload.
std::string writeStatusReply(const StatusReply& reply)
{
    std::string payload;
    payload.reserve(reply.nonce.size() + reply.proof.size() + reply.listingJson.size() + 2);
    payload.append(reply.nonce).append(1, '\n').append(reply.proof).append(1, '\n').append(reply.listingJson);
    return payload;
}

bool readStatusReply(std::string_view payload, StatusReply& out)
{
    // One comparison checks two things: the nonce has 64 characters and contains no newline. A
    // payload without a newline gives npos and fails too.
    if (payload.find('\n') != nonceLength) {
        return false;
    }
    // The proof may have any length, even none. With an empty proof the second newline is at 65
    // and the length below is 65 - 64 - 1 = 0; with 64 characters it is at 129 and the listing
    // starts at 130.
    const std::size_t second = payload.find('\n', nonceLength + 1);
    if (second == std::string_view::npos) {
        return false;
    }
    StatusReply reply;
    reply.nonce.assign(payload.substr(0, nonceLength));
    reply.proof.assign(payload.substr(nonceLength + 1, second - nonceLength - 1));
    reply.listingJson.assign(payload.substr(second + 1));
    out = std::move(reply);
    return true;
}

// Because the nonce is part of the message, a proof made for one query does not fit a query with
// another nonce.
std::string statusProof(std::string_view token, std::string_view nonce, std::string_view listingJson)
{
    std::string message;
    message.reserve(nonce.size() + 1 + listingJson.size());
    message.append(nonce).append(1, '\n').append(listingJson);
    return hmacSha256Hex(token, message);
}

bool statusProofMatches(std::string_view token, const StatusReply& reply)
{
    // A missing token or proof counts as no match, without computing anything.
    if (token.empty() || reply.proof.empty()) {
        return false;
    }
    // Recomputes over the listing text as received; parsing and rewriting it first could change
    // bytes and break the match.
    return constantTimeEquals(statusProof(token, reply.nonce, reply.listingJson), reply.proof);
}

bool answerStatusQuery(std::string_view query, const ServerListing& listing, const ServerConfig& config,
                       std::string& reply)
{
    StatusReply answer;
    if (!readStatusQuery(query, answer.nonce)) {
        return false;
    }
    answer.listingJson = writeListingJson(listing);
    // Without a public listing the proof stays empty, and the reply then has an empty second line.
    if (config.publicListing) {
        answer.proof = statusProof(config.directoryToken, answer.nonce, answer.listingJson);
    }
    reply = writeStatusReply(answer);
    return true;
}

bool queryServerStatus(const std::string& host, std::uint16_t port, ServerListing& listing, std::string& error,
                       std::uint32_t timeoutMs)
{
    error.clear();
    sockaddr_in address{};
    if (port == 0 || !makeIPv4Address(host, port, address)) {
        error = addressMessage;
        return false;
    }
    // Taken before the socket exists, so the reported ping includes connecting and the polling
    // delays, not just the reply.
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + queryWindow(timeoutMs);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = socketMessage;
        return false;
    }
    Connection connection(fd);  // closes the socket on every return
    configureSocket(fd);
    // A connect that succeeds at once skips the wait.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // An interrupted non-blocking connect goes on in the background like one in progress.
        if (errno != EINPROGRESS && errno != EAGAIN && errno != EINTR) {
            error = connectMessage;
            return false;
        }
        if (!waitConnected(fd, deadline)) {
            error = connectMessage;
            return false;
        }
    }

    const std::string nonce = randomHexNonce();
    connection.queueFrame('?', writeStatusQuery(nonce));
    while (Clock::now() < deadline) {
        connection.flush();
        connection.receive(replyBudget);
        char kind = 0;
        std::string payload;
        if (connection.nextFrame(kind, payload)) {
            StatusReply reply;
            ServerListing found;
            // The order matters: the nonce and listing are meaningful only after readStatusReply
            // has filled reply. Any mismatch ends the query at once instead of waiting for another
            // frame.
            if (kind != '!' || !readStatusReply(payload, reply) || reply.nonce != nonce ||
                !parseListingReply(reply.listingJson, found)) {
                error = unsupportedMessage;
                return false;
            }
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            // host is not in the JSON, and the port there is only what the server states, so both
            // are set to the address that actually answered.
            found.host = host;
            found.port = port;
            found.online = true;
            found.statusKnown = true;
            found.pingMs = static_cast<std::int32_t>(std::min<std::int64_t>(elapsed.count(), INT32_MAX));
            listing = std::move(found);
            return true;
        }
        // Checked after nextFrame, so a complete reply is still used when the connection failed
        // right behind it.
        if (connection.failed()) {
            break;
        }
        // Keeps the loop from spinning while nothing has arrived.
        std::this_thread::sleep_for(replyPollInterval);
    }
    // Reached both when the deadline passes and when the connection fails; the caller's listing is
    // untouched in either case.
    error = replyMessage;
    return false;
}

}  // namespace korvale::net
