#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvale::net {

struct ServerConfig;
struct ServerListing;

// '?' payloads are exactly this prefix (with its trailing blank) and a 64-digit nonce.
constexpr std::string_view statusQueryPrefix = "KORVALE_QUERY 1 ";
constexpr std::size_t statusQueryBytes = 80;

// The '?' payload for a nonce.
std::string writeStatusQuery(std::string_view nonce);
// True when the payload is exactly the prefix and 64 lower-case hex digits; nonce then
// holds the digits, else it is unchanged.
bool readStatusQuery(std::string_view payload, std::string& nonce);

// A '!' payload: nonce, LF, proof, LF, listing JSON to the end. The proof is empty
// when the server does not list itself publicly.
struct StatusReply {
    std::string nonce;
    std::string proof;
    std::string listingJson;
    bool operator==(const StatusReply&) const = default;
};

std::string writeStatusReply(const StatusReply& reply);
// Splits a '!' payload: the first LF must be at offset 64 and a second LF must follow.
// Judges neither the nonce nor the listing. On failure out is unchanged.
bool readStatusReply(std::string_view payload, StatusReply& out);

// HMAC-SHA256 keyed with the directory token over the nonce, one LF and the listing JSON.
std::string statusProof(std::string_view token, std::string_view nonce, std::string_view listingJson);
// True when the reply carries the proof made with this token for its own nonce and
// listing; false for an empty token or proof. Compares without an early exit.
bool statusProofMatches(std::string_view token, const StatusReply& reply);

// The server's answer to one '?' payload: the '!' payload carrying the listing and,
// while config.publicListing is on, the proof keyed with config.directoryToken. False
// for a malformed query, which gets no reply; reply is then unchanged. The caller owns
// the reply budget, sends the frame and closes the connection once it is out.
bool answerStatusQuery(std::string_view query, const ServerListing& listing, const ServerConfig& config,
                       std::string& reply);

// Asks the server at host ("localhost" or dotted IPv4) and port for its listing over a
// socket of its own; blocks for at most timeoutMs clamped to 100..5000 (values that
// are negative as signed numbers give 100). True with the server's listing, carrying
// the given host and port, online and statusKnown set and the round trip in pingMs.
// False with one sentence in error; listing then unchanged. Safe on several threads.
// Throws std::runtime_error only when the random device cannot be read.
bool queryServerStatus(const std::string& host, std::uint16_t port, ServerListing& listing, std::string& error,
                       std::uint32_t timeoutMs);

}  // namespace korvale::net
