/*
 * Lists the functions that carry out single player commands against the state held in
 * GameServer::Impl. Parameters show what each one works from: an actor id where the acting
 * character matters, and a PlayerState where the character's own record is read or changed. The
 * full game_server.h is needed because Impl is nested in GameServer, and C++ cannot
 * forward-declare a nested type from outside its class.
 */
#pragma once

#include <cstdint>
#include <string>

#include "net/server/game_server.h"

namespace korvale {
// Used here only by reference, so a declaration is enough. Code that reads their fields must
// include the full definitions.
struct ClientCommand;
struct Part;
}

namespace korvale::net {

// Belongs to korvale::net, unlike the two types above. Declaring it in korvale would create a
// second, unrelated type.
struct PlayerState;

// The command bodies whose rules go beyond one check and one handler call. Each runs
// on the server's World with the player swapped in, after the dispatcher's gates, and
// answers like applyCommand: false with a sentence or an empty message.
namespace procedures {
bool collectWorldItem(GameServer::Impl& s, const ClientCommand& c, std::string& message);
bool dropItem(GameServer::Impl& s, const ClientCommand& c, std::string& message);
bool placeHeldPart(GameServer::Impl& s, int32_t actor, const ClientCommand& c, std::string& message);
bool recoverPart(GameServer::Impl& s, int32_t actor, const ClientCommand& c, std::string& message);
bool transferItems(GameServer::Impl& s, const ClientCommand& c, std::string& message);
// A query rather than a command: it takes no message, so on false the caller has to supply the
// sentence.
bool hasSawAccess(GameServer::Impl& s, int32_t actor, const Part& log);
bool operateLight(GameServer::Impl& s, int32_t actor, const ClientCommand& c, std::string& message);
bool buildStorage(GameServer::Impl& s, int32_t actor, const ClientCommand& c, std::string& message);
bool recoverStorage(GameServer::Impl& s, const ClientCommand& c, std::string& message);
bool placeRadio(GameServer::Impl& s, int32_t actor, const ClientCommand& c, std::string& message);
bool tuneOrRecoverRadio(GameServer::Impl& s, const ClientCommand& c, std::string& message);
bool moveHeldBuild(GameServer::Impl& s, int32_t actor, const ClientCommand& c, std::string& message);
bool hitchWithoutHold(GameServer::Impl& s, const ClientCommand& c, std::string& message);
bool grabBuild(GameServer::Impl& s, int32_t actor, const ClientCommand& c, std::string& message);
bool toggleHeadlamps(GameServer::Impl& s, const ClientCommand& c, std::string& message);
bool toggleDoor(GameServer::Impl& s, int32_t actor, const ClientCommand& c, std::string& message);
bool attack(GameServer::Impl& s, int32_t actor, const ClientCommand& c, std::string& message);
bool pour(GameServer::Impl& s, const ClientCommand& c, std::string& message);
// The record is passed beside the World because a character's fuel selection is stored in
// PlayerState, where releaseCharacter resets it.
bool connectFuelLine(GameServer::Impl& s, PlayerState& p, const ClientCommand& c, std::string& message);
bool disconnectAtPort(GameServer::Impl& s, PlayerState& p, const ClientCommand& c, std::string& message);
bool selectFuelPoint(GameServer::Impl& s, PlayerState& p, const ClientCommand& c, std::string& message);
bool drink(GameServer::Impl& s, const ClientCommand& c, std::string& message);
bool addHoseSupport(GameServer::Impl& s, int32_t actor, PlayerState& p, const ClientCommand& c,
                    std::string& message);
bool cutHose(GameServer::Impl& s, int32_t actor, PlayerState& p, const ClientCommand& c, std::string& message);
bool connectFillHose(GameServer::Impl& s, PlayerState& p, const ClientCommand& c, std::string& message);
bool fillerTransfer(GameServer::Impl& s, const ClientCommand& c, std::string& message);
}  // namespace procedures

}  // namespace korvale::net
