#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/protocol/client_command.h"
#include "net/server/game_server.h"
#include "net/server/game_server_impl.h"
#include "net/protocol/wire_messages.h"
#include "save/save_text_writer.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/world.h"

namespace korvale::net::test {

// A stopped server holding a World and two joined characters, 1 (Ann, the acting one
// at the World's player position) and 2 (Bo, 30 m away along +x), each with one
// connection that has no socket: frames are only queued, so tests read them back.
struct CommandRig {
    GameServer server = GameServer::create(ServerConfig{});
    GameServer::Impl& s = server.state();

    explicit CommandRig(World world)
    {
        s.world = std::move(world);
        notePartListChanged(s.world);
        PlayerState ann;
        ann.characterId = 1;
        ann.name = "Ann";
        ann.identityToken = std::string(64, 'a');
        ann.captureFrom(s.world);
        PlayerState bo = ann;
        bo.characterId = 2;
        bo.name = "Bo";
        bo.identityToken = std::string(64, 'b');
        bo.position.x += 30.0;
        s.roster[1] = ann;
        s.roster[2] = bo;
        s.nextCharacterId = 3;
        for (const int32_t id : {1, 2}) {
            ServerConnection c;
            c.characterId = id;
            s.connections.push_back(std::move(c));
        }
    }

    ServerConnection& connection(int32_t id) { return s.connections.at(static_cast<std::size_t>(id - 1)); }
    PlayerState& player(int32_t id) { return s.roster.at(id); }

    // Every frame queued for the character since the last call, as kind and payload.
    std::vector<std::pair<char, std::string>> takeFrames(int32_t id)
    {
        std::vector<std::pair<char, std::string>> frames;
        const std::string bytes(connection(id).connection.outputBytes());
        std::size_t at = 0;
        while (at + 5 <= bytes.size()) {
            const auto b = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
            const uint32_t length = b(at) << 24 | b(at + 1) << 16 | b(at + 2) << 8 | b(at + 3);
            frames.emplace_back(bytes[at + 4], bytes.substr(at + 5, length - 1));
            at += 4 + length;
        }
        connection(id).connection = Connection();
        return frames;
    }

    // Sends the command as character id's 'C' frame; the notice it got, or "" for none.
    std::string send(const ClientCommand& command, int32_t id = 1)
    {
        server.handleCommandFrame(connection(id), writeCommand(command));
        std::string notice;
        for (const auto& [kind, payload] : takeFrames(id)) {
            notice = payload;
        }
        return notice;
    }
};

// A fresh command of a number as it arrives, in range or not.
inline ClientCommand commandOf(int32_t type)
{
    ClientCommand c;
    c.type = type;
    return c;
}

inline ClientCommand commandOf(CommandType type)
{
    return commandOf(commandNumber(type));
}

}  // namespace korvale::net::test
