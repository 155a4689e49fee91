/*
 * Lets a test play both ends of a game connection on one thread. joinClient connects a client and
 * answers its hello, after which the test sends frames and calls pumpUntil, which updates the
 * clients and steps the server in turn until a condition holds. The writers above FakeServer build
 * snapshot payloads from a World, field by field, in the order the client reads them. A peer index
 * from accept selects both the connection and the list of frames received on it.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "net/protocol/connection.h"
#include "net/client/game_client.h"
#include "net/protocol/snapshot.h"
#include "net/protocol/snapshot_delta.h"
#include "net/protocol/wire_messages.h"
#include "net/protocol/wire_text.h"
#include "save/save_text_writer.h"
#include "world/item_kind.h"
#include "world/world.h"

// A scripted stand-in for the dedicated server over loopback: it accepts clients,
// collects what they send and sends whatever frames a test builds, including snapshot
// bodies written the way the server writes them.

namespace korvale::test {

inline std::string tokenOf(char digit)
{
    return std::string(64, digit);
}

// The other-character record: 47 fields in the server's order.
inline void writeRemotePlayer(net::WireWriter& w, const net::RemotePlayer& p)
{
    // Fields have no names on the wire, so their order is the format. Thirty-five are fixed and
    // clothing adds two per slot, which makes 47 with six slots.
    w.integer(p.id).quoted(p.name).real(p.position.x).real(p.position.y).real(p.position.z);
    w.real(p.yaw).real(p.pitch).real(p.jumpHeight).boolean(p.driver).boolean(p.passenger);
    w.integer(p.seatAssemblyId).integer(p.seatPartId).integer(p.seatSlot).integer(p.platform);
    w.real(p.platformOffset.x).real(p.platformOffset.y).real(p.platformOffset.z).real(p.platformYaw);
    const CharacterState& c = p.character;
    w.integer(static_cast<int32_t>(c.posture)).real(c.stridePhase).real(c.groundSpeed).boolean(c.running);
    for (std::size_t slot = 0; slot < clothingSlotCount; ++slot) {
        w.integer(c.clothing[slot]).real(c.clothingCondition[slot]);
    }
    const CombatState& s = c.combat;
    w.integer(s.weaponKind).integer(s.hotbarSlot).boolean(s.aiming).integer(static_cast<int32_t>(s.phase));
    w.real(s.phaseTime).real(s.phaseDuration).real(s.cooldown).unsignedInteger(s.actionCounter);
    w.unsignedInteger(s.shotCounter).boolean(s.meleeHitDone).integer(static_cast<int32_t>(s.lastAction));
    if (p.carriedLamp.kind != kindValue(ItemKind::Empty)) {
        w.integer(p.carriedLamp.kind).real(p.carriedLamp.condition);
    } else {
        // Without a lamp the record still writes a kind and a condition, so the fields of the next
        // character stay in step.
        w.integer(0).real(100.0);
    }
}

// A snapshot body as the server writes it for the World's acting player.
inline std::string snapshotBody(const World& world, const std::vector<net::RemotePlayer>& others = {})
{
    net::WireWriter header;
    header.real(world.character.stridePhase).real(world.character.groundSpeed).boolean(world.character.running);
    header.integer(world.platformOwner).real(world.platformLocalPosition.x).real(world.platformLocalPosition.y);
    header.real(world.platformLocalPosition.z).real(world.platformYaw);
    std::string message;
    net::WireWriter middle;
    // The whole world travels as one quoted string, followed by the number of other characters so
    // that the reader knows how many records to take.
    middle.quoted(serializeWorld(world, message)).unsignedInteger(others.size());
    EXPECT_EQ(message, "");
    for (const net::RemotePlayer& p : others) {
        writeRemotePlayer(middle, p);
    }
    std::string body = header.text + "\n" + middle.text;
    net::WireWriter effects;
    // Each section opens with its name and a 1, then the next id and the number of entries; the
    // entries follow on lines of their own.
    effects.unsignedInteger(world.nextCombatEffectId).unsignedInteger(world.combatEffects.size());
    body += "\ncombat_effects 1 " + effects.text;
    for (const CombatEffect& e : world.combatEffects) {
        net::WireWriter w;
        w.unsignedInteger(e.id).integer(e.ownerId).integer(e.kind).real(e.age);
        w.real(e.position.x).real(e.position.y).real(e.position.z).unsignedInteger(e.impacts.size());
        for (const CombatImpact& i : e.impacts) {
            // An impact is 14 fields: point and normal in world space, surface and part, then the
            // same two vectors in local space.
            for (const Vec3* v : {&i.point, &i.normal}) {
                w.real(v->x).real(v->y).real(v->z);
            }
            w.integer(static_cast<int32_t>(i.surfaceKind)).integer(i.partId);
            for (const Vec3* v : {&i.localPoint, &i.localNormal}) {
                w.real(v->x).real(v->y).real(v->z);
            }
        }
        body += "\n" + w.text;
    }
    net::WireWriter crashes;
    crashes.unsignedInteger(world.nextCrashSequence).unsignedInteger(world.crashEvents.size());
    body += "\nvehicle_crashes 1 " + crashes.text;
    for (const CrashEvent& c : world.crashEvents) {
        net::WireWriter w;
        w.unsignedInteger(c.sequence).integer(c.vehicleId).real(c.age).real(c.speed);
        body += "\n" + w.text;
    }
    return body;
}

// The 16-byte envelope and what follows it.
inline std::string snapshotPayload(std::uint64_t sequence, std::uint64_t serverMicros, const std::string& rest)
{
    std::string payload;
    // Two 8-byte binary numbers with the high byte first: sequence 1 is seven zero bytes and then
    // a 1. The payload can therefore contain zero bytes and must not be handled as a C string.
    net::appendBigEndian64(payload, sequence);
    net::appendBigEndian64(payload, serverMicros);
    return payload + rest;
}

// A combat effect that passes the client's checks: one impact 2 m ahead on the ground.
inline CombatEffect groundEffect(std::uint64_t id, const Vec3& at, float age)
{
    CombatEffect effect;
    effect.id = id;
    effect.ownerId = 3;
    effect.kind = 1;
    effect.age = age;
    effect.position = at;
    CombatImpact impact;
    // The distance is along negative z at the effect's own height, with the normal pointing up to
    // match the Ground surface.
    impact.point = {at.x, at.y, at.z - 2.0};
    impact.normal = {0.0, 1.0, 0.0};
    impact.surfaceKind = SurfaceKind::Ground;
    effect.impacts = {impact};
    return effect;
}

class FakeServer {
public:
    FakeServer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        // Port 0 lets the system choose a free port, so tests running side by side do not collide.
        // getsockname reads the chosen number back below.
        net::makeIPv4Address("127.0.0.1", 0, address);
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Once the socket listens, the system completes connections by itself, which lets a client
        // connect before accept is called on the same thread.
        EXPECT_EQ(::listen(listener, 8), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        listenPort = ntohs(address.sin_port);
    }
    ~FakeServer() { ::close(listener); }
    // A copy would close the same listener a second time.
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    std::uint16_t port() const { return listenPort; }

    // Waits (bounded) for the next client and returns its index.
    std::size_t accept()
    {
        pollfd p{listener, POLLIN, 0};
        ::poll(&p, 1, 2000);
        const int fd = ::accept(listener, nullptr, nullptr);
        EXPECT_GE(fd, 0);
        net::configureSocket(fd);
        peers.emplace_back(net::Connection(fd));
        // Grows together with peers, so one index is valid for both.
        received.emplace_back();
        return peers.size() - 1;
    }

    // Sends what is queued and collects every frame that arrived.
    void step()
    {
        for (std::size_t i = 0; i < peers.size(); ++i) {
            peers[i].flush();
            peers[i].receive(net::fullReceiveBudget);
            char kind = 0;
            std::string payload;
            // One receive can bring several frames, so they are all taken out before moving on;
            // the kind and payload are copied because both variables are reused.
            while (peers[i].nextFrame(kind, payload)) {
                received[i].emplace_back(kind, payload);
            }
        }
    }

    void send(std::size_t peer, char kind, const std::string& payload)
    {
        peers[peer].queueFrame(kind, payload);
        peers[peer].flush();
        // Expects one flush to hand the whole frame to the socket. A frame too large for that
        // fails the test here, and not later as a timeout.
        EXPECT_TRUE(peers[peer].outputBytes().empty());
    }

    // Payloads of one kind received from a peer, in order.
    std::vector<std::string> payloads(std::size_t peer, char kind) const
    {
        // Reading does not use the frames up: a later call returns the same payloads and any new
        // ones after them, so a test waiting for another frame has to compare the count.
        std::vector<std::string> out;
        for (const auto& [k, payload] : received[peer]) {
            if (k == kind) {
                out.push_back(payload);
            }
        }
        return out;
    }

    std::vector<net::Connection> peers;
    std::vector<std::vector<std::pair<char, std::string>>> received;

private:
    int listener = -1;
    std::uint16_t listenPort = 0;
};

// Updates the clients (with frame time dt) and the server until done holds; bounded.
inline bool pumpUntil(const std::vector<net::GameClient*>& clients, FakeServer& server,
                      const std::function<bool()>& done, float dt = 0.0f)
{
    // With quiet sockets, 400 rounds of 5 ms make about two seconds. dt is passed in every round,
    // so a client's clock can advance by up to 400 times dt.
    for (int i = 0; i < 400; ++i) {
        for (net::GameClient* client : clients) {
            // Clients go first so that what they send can reach the server's step in the same
            // round.
            client->update(dt);
        }
        server.step();
        if (done()) {
            return true;
        }
        // Only the server's sockets can end the wait early; data on its way to a client is picked
        // up by the next update, at most about 5 ms later.
        std::vector<pollfd> sockets;
        for (const net::Connection& peer : server.peers) {
            sockets.push_back(pollfd{peer.socket(), POLLIN, 0});
        }
        ::poll(sockets.data(), sockets.size(), 5);
    }
    // Asks once more after the last wait, for conditions that do not depend on another update.
    return done();
}

inline bool pumpUntil(net::GameClient& client, FakeServer& server, const std::function<bool()>& done)
{
    // Leaves dt at 0, so no frame time passes for the client while it waits.
    return pumpUntil({&client}, server, done);
}

// Connects the client, takes its hello and welcomes it; returns the peer index.
inline std::size_t joinClient(net::GameClient& client, FakeServer& server, const std::string& name,
                              std::int32_t characterId)
{
    std::string message;
    EXPECT_TRUE(client.connect("127.0.0.1", server.port(), name, "", "", message)) << message;
    // Must follow connect, since it takes the connection that connect has opened.
    const std::size_t peer = server.accept();
    // The welcome is sent after the hello has arrived, which keeps the order of a real handshake.
    EXPECT_TRUE(pumpUntil(client, server, [&] { return !server.payloads(peer, 'H').empty(); }));
    server.send(peer, 'W', net::writeWelcome(net::Welcome{characterId, tokenOf('a')}));
    EXPECT_TRUE(pumpUntil(client, server, [&] { return client.isConnected(); }));
    // Takes the greeting off the client's messages, so the next popMessage in a test does not
    // return it.
    EXPECT_EQ(client.popMessage(), "Connected to dedicated server.");
    return peer;
}

// Updates the client until it holds a snapshot or has dropped the connection.
inline bool pumpSnapshot(net::GameClient& client, FakeServer& server)
{
    // A true result can also mean that the connection was dropped, so the caller has to check
    // which of the two happened. False means that neither came in time.
    return pumpUntil(client, server, [&] { return client.hasSnapshot() || !client.isConnected(); });
}

}  // namespace korvale::test
