// Feeds a stream of 'C' and 'I' frames to the gameplay paths of an in-process server
// without sockets. Commands are mostly built from the bytes (small ids, points around
// the player) so that they reach the handlers; some frames are raw bytes. After every
// frame the World must still pass the full World validation.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/protocol/client_command.h"
#include "net/server/game_server.h"
#include "net/server/game_server_impl.h"
#include "net/protocol/wire_messages.h"
#include "save/world_validator.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/world.h"

namespace {

using korvale::ClientCommand;
using korvale::ItemRecord;
using korvale::Part;
using korvale::Vec3;
using korvale::World;
using korvale::net::GameServer;
using korvale::net::PlayerState;
using korvale::net::ServerConnection;

// A cursor over the fuzzer's input. Reading past the end gives 0 instead of failing, so a short
// input still decodes into a complete command or input sample.
struct Bytes {
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    bool done() const { return at >= size; }
    // Gives -2 to 13, so that negative ids are tried as well as small valid ones; byte 17 gives 17
    // % 16 - 2 = -1.
    int32_t small() { return static_cast<int32_t>(next() % 16) - 2; }
    // Gives -8 to 7.9375 in steps of 1/16. Byte 128 is zero, and exhausted input reads as -8.
    float real() { return (static_cast<float>(next()) - 128.0f) / 16.0f; }
};

ItemRecord item(int32_t kind, int32_t count = 1)
{
    ItemRecord r;
    r.kind = kind;
    r.count = count;
    return r;
}

Part part(int32_t id, int32_t kind, const Vec3& at)
{
    Part p;
    p.id = id;
    p.kind = kind;
    p.position = at;
    return p;
}

// A small valid World: the player at (0, 0, 8) with tools and a few stacks, loose
// parts of several kinds around, a chest and a radio within reach.
World startWorld()
{
    World w;
    w.jeepPosition = Vec3{4.0, 0.0, 8.0};
    w.jeepComponentMask = 0x7FF;
    w.playerPosition = Vec3{0.0, 0.0, 8.0};
    w.hotbar = korvale::Hotbar{};
    w.hotbar[0] = item(18);
    w.hotbar[1] = item(17);
    w.hotbar[2] = item(4);
    w.hotbar[3] = item(13);
    w.hotbar[4] = item(1, 4);
    w.hotbar[5] = item(3);
    w.hotbar[6] = item(16);
    w.pack = korvale::InventoryGrid{};
    w.pack.addItems(item(72, 3));
    w.pack.addItems(item(44, 8));
    w.pack.addItems(item(6));
    // The eleven parts stand in a row from x = -2 to x = 6, 1.5 m from the player's z.
    const int32_t kinds[] = {0, 5, 20, 47, 63, 67, 7, 11, 19, 61, 13};
    double x = -2.0;
    for (const int32_t kind : kinds) {
        w.parts.push_back(part(w.nextPartId++, kind, Vec3{x, 0.2, 9.5}));
        x += 0.8;
    }
    korvale::Storage chest;
    chest.id = w.nextStorageId++;
    chest.minCorner = Vec3{-1.0, 0.0, 6.0};
    chest.maxCorner = Vec3{-0.5, 0.5, 6.5};
    chest.contents = korvale::gridShapeForCells(8);
    w.storages.push_back(chest);
    korvale::RadioBeacon radio;
    radio.id = w.nextBeaconId++;
    radio.position = Vec3{1.0, 0.0, 7.0};
    w.beacons.push_back(radio);
    // The parts were pushed straight into the list, so the change has to be announced by hand.
    korvale::notePartListChanged(w);
    return w;
}

std::string commandFrom(Bytes& in)
{
    ClientCommand c;
    c.type = in.next() % 74;
    // Only 16 of 256 byte values give a nonzero-capable id, and that branch reads one more byte,
    // which shifts the bytes used by the later fields.
    c.worldId = in.next() < 16 ? in.next() : 0;
    c.a0 = in.small();
    c.a1 = in.small();
    // The remainder keeps its sign in C++, so this spans -2 to 7; likewise % 4 below gives -2 to 3
    // and % 5 gives -2 to 4.
    c.a2 = in.small() % 8;
    c.a3 = in.small();
    c.a4 = in.small();
    c.a5 = in.small() % 4;
    c.a6 = in.small() % 5;
    c.a7 = in.small();
    c.a8 = in.small();
    c.float0 = in.real();
    c.float1 = in.real();
    c.flag = (in.next() & 1) != 0;
    // Braced initialisers are evaluated left to right, so x, y and z take their bytes in a fixed
    // order. The point lies within 8 m of the player at z = 8 along x and z, and within 2 m in
    // height.
    c.pointA = Vec3{in.real(), in.real() / 4.0f, 8.0f + in.real()};
    c.pointB = Vec3{in.real(), in.real() / 4.0f, 8.0f + in.real()};
    c.placement.position = Vec3{in.real(), in.real() / 4.0f, 8.0f + in.real()};
    c.placement.yaw = in.real();
    c.placement.onJeep = (in.next() & 1) != 0;
    c.placement.assemblyId = in.small() % 3;
    if (c.type == korvale::renameStorageCommand) {
        c.text = std::string(in.next() % 8, 'a');
    }
    return korvale::net::writeCommand(c);
}

std::string inputFrom(Bytes& in)
{
    korvale::net::InputSample s;
    // The axes take the full -8 to 7.9375 range, well beyond the 1.0 of ordinary forward walking.
    s.input.forward = in.real();
    s.input.right = in.real();
    s.input.steer = in.real();
    s.input.jump = (in.next() & 1) != 0;
    s.yaw = in.real();
    s.pitch = in.real();
    s.posture = in.next() % 8;
    return korvale::net::writeInputSample(s);
}

std::string rawFrom(Bytes& in)
{
    std::string raw;
    // One byte sets the length, up to 255; the frame is shorter if the input ends first.
    const std::size_t n = in.next();
    for (std::size_t i = 0; i < n && !in.done(); ++i) {
        raw.push_back(static_cast<char>(in.next()));
    }
    return raw;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // Built once and copied into a new server for each input, so no World change carries over from
    // one input to the next.
    static const World start = startWorld();
    GameServer server = GameServer::create(korvale::net::ServerConfig{});
    GameServer::Impl& s = server.state();
    s.world = start;
    for (const int32_t id : {1, 2}) {
        PlayerState p;
        p.characterId = id;
        p.captureFrom(s.world);
        // Moves the second player 3 m along x after the capture; the first gets an offset of 0.
        p.position.x += (id - 1) * 3.0;
        s.roster[id] = p;
        ServerConnection c;
        c.characterId = id;
        s.connections.push_back(std::move(c));
    }
    Bytes in{data, size};
    for (int frames = 0; frames < 64 && !in.done(); ++frames) {
        // One byte steers the whole frame. For 0x36, bit 0 picks connection 0, bits 1 and 2 give 3
        // (raw bytes), bit 4 sends them as input, the top three bits advance the clock by 0.01 s,
        // and reservations stay because bit 3 is clear.
        const uint8_t pick = in.next();
        ServerConnection& c = s.connections[pick & 1];
        // Clears what earlier frames left on the connection, so that a close or a used-up command
        // allowance does not stop later frames from being handled.
        c.closing = false;
        c.commandsInWindow = 0;
        s.uptime += 0.01 * (pick >> 5);
        switch ((pick >> 1) % 4) {
        case 0:
        case 1:
            server.handleCommandFrame(c, commandFrom(in));
            break;
        case 2:
            server.handleInputFrame(c, inputFrom(in));
            break;
        default:
            if (pick & 0x10) {
                server.handleInputFrame(c, rawFrom(in));
            } else {
                server.handleCommandFrame(c, rawFrom(in));
            }
            break;
        }
        if ((pick & 0x18) == 0x18) {
            server.expireReservations(60.0f);
        }
        // A new Connection discards any replies queued for this player, since nothing here sends
        // them.
        c.connection = korvale::net::Connection();
        std::string message;
        if (!korvale::validateWorld(s.world, message)) {
            // Aborting makes the fuzzer record the input as a failure.
            std::abort();
        }
    }
    return 0;
}
