#include "net/directory/directory_publisher.h"

#include <chrono>
#include <future>
#include <utility>

#include "net/directory/directory_transport.h"
#include "net/directory/json_reader.h"
#include "net/directory/listing_json.h"
#include "net/protocol/server_config.h"

// The request task gets its own copies of the body and the address and hands back only
// its result text through the future; the server thread polls that future with a zero
// wait. The token travels in the request body on curl's standard input, never on its
// command line, and no text of this file ever carries it to a log.

namespace korvale::net {

namespace {

constexpr const char* unavailableText =
    "Public listing unavailable. Check the directory service and game-port forwarding.";
constexpr const char* refusedText =
    "Public listing was not accepted. Check the directory service and game-port forwarding.";
constexpr const char* refreshedText = "Public server listing refreshed.";

constexpr std::int64_t heartbeatPeriod = 30'000'000'000;  // nanoseconds
constexpr std::size_t heartbeatResponseLimit = 16384;

std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string heartbeatBody(const ServerConfig& config, const ServerListing& listing)
{
    return "{\"action\":\"heartbeat\",\"id\":" + quoteJson(listing.id) + ",\"token\":" +
           quoteJson(config.directoryToken) + ",\"port\":" + std::to_string(listing.port) + "}";
}

std::string sendHeartbeat(const std::string& url, const std::string& body)
{
    std::string response;
    std::string error;
    if (!directoryRequest("POST", url, body, response, error, heartbeatResponseLimit)) {
        return unavailableText;
    }
    try {
        return parseJsonDocument(response).memberBool("ok") ? refreshedText : refusedText;
    } catch (const JsonError&) {
        return refusedText;
    }
}

}  // namespace

struct DirectoryPublisher::Impl {
    Clock clock;
    std::future<std::string> pending;  // invalid when no heartbeat is outstanding
    std::int64_t nextHeartbeat = 0;    // monotonic nanoseconds; 0 sends on the first eligible call
    std::string status;                // not yet taken; empty when none
    std::string lastResult;
};

DirectoryPublisher::DirectoryPublisher() : DirectoryPublisher(steadyNanoseconds) {}

DirectoryPublisher::DirectoryPublisher(Clock clock) : impl(std::make_unique<Impl>())
{
    impl->clock = std::move(clock);
}

DirectoryPublisher::~DirectoryPublisher()
{
    if (impl->pending.valid()) {
        impl->pending.wait();
    }
}

void DirectoryPublisher::update(const ServerConfig& config, const ServerListing& listing)
{
    Impl& p = *impl;
    if (p.pending.valid()) {
        if (p.pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            return;
        }
        std::string result = p.pending.get();
        if (result != p.lastResult) {
            p.status = result;
            p.lastResult = std::move(result);
        }
    }
    if (!config.publicListing || config.directoryToken.empty()) {
        return;
    }
    const std::int64_t now = p.clock();
    if (now < p.nextHeartbeat) {
        return;
    }
    p.nextHeartbeat = now + heartbeatPeriod;
    p.pending = std::async(std::launch::async, sendHeartbeat, config.directoryUrl, heartbeatBody(config, listing));
}

std::string DirectoryPublisher::takeStatus()
{
    return std::exchange(impl->status, std::string());
}

}  // namespace korvale::net
