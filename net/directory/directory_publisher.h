#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace korvale::net {

struct ServerConfig;
struct ServerListing;

// Announces a publicly listed server to the directory: a heartbeat (public id, token
// and game port) every 30 s, each sent on a task of its own so that the server loop
// never waits on the network. Not copyable.
class DirectoryPublisher {
public:
    // Monotonic nanoseconds; a heartbeat is due when it reaches the next heartbeat time.
    using Clock = std::function<std::int64_t()>;

    // Uses the steady clock.
    DirectoryPublisher();
    explicit DirectoryPublisher(Clock clock);
    // Waits for a running heartbeat to end (at most the transport's six seconds).
    ~DirectoryPublisher();
    DirectoryPublisher(const DirectoryPublisher&) = delete;
    DirectoryPublisher& operator=(const DirectoryPublisher&) = delete;

    // One step of the server loop: collects a finished heartbeat without waiting, then
    // starts the next when listing is on, the token is set and one is due. Returns at
    // once while a heartbeat is outstanding. Throws when the task cannot be started.
    void update(const ServerConfig& config, const ServerListing& listing);
    // The latest result text that differs from the one before, once; then empty.
    std::string takeStatus();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace korvale::net
