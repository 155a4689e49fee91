#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace korvale {
struct ClientCommand;
struct World;
}  // namespace korvale

namespace korvale::net {

class GameClient;

// A player without a window for soak runs and benchmarks: joins through a GameClient,
// walks forward while turning at a fixed rate (so it circles), keeps the newest World
// the server sent and can send gameplay commands.
class HeadlessBot {
public:
    // turnRate in radians per second; the circle's radius is the walking speed over it.
    explicit HeadlessBot(float turnRate = 0.5f);
    ~HeadlessBot();
    HeadlessBot(HeadlessBot&& other) noexcept;
    HeadlessBot& operator=(HeadlessBot&& other) noexcept;
    HeadlessBot(const HeadlessBot&) = delete;
    HeadlessBot& operator=(const HeadlessBot&) = delete;

    // False with the client's sentence when the connect cannot start.
    bool join(const std::string& address, std::uint16_t port, const std::string& name,
              const std::string& password, std::string& message);
    // One frame of dt seconds: updates the client, takes the newest snapshot, turns and
    // sends the walking input (the client keeps it to 30 a second).
    void step(float dt);
    // False when not joined or the connection has failed.
    bool sendCommand(const ClientCommand& command);
    bool isJoined() const;
    // The World of the newest snapshot taken; null before the first.
    const World* latestWorld() const;
    std::uint64_t snapshotsTaken() const;
    float yaw() const;  // radians, -pi..pi
    // The newest notice or status sentence the client reported; empty when none.
    const std::string& lastMessage() const;
    GameClient& client();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace korvale::net
