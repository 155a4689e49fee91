/*
 * Takes a client's frames from first contact into play. handleMessage sorts them by the
 * connection's characterId, which stays 0 until handleHello has admitted the client. A hello
 * either finds a roster record by its token or has createCharacter make and save one, and both
 * ways end in joinCharacter, which ties the record to the connection and sends the welcome and the
 * first snapshot. From then on the same dispatcher passes on chat, probe answers, input and
 * commands. Roster, connections and uptime are shared through Impl.
 */
#include "net/server/game_server.h"

#include <exception>
#include <string>

#include "net/server/game_server_impl.h"
#include "net/server/handshake_guard.h"
#include "net/protocol/sha256.h"
#include "net/protocol/random_hex.h"
#include "net/protocol/wire_messages.h"
#include "world/terrain.h"
#include "world/world.h"

// A hello is checked in a fixed order: version, the address's back-off, name, password
// and identity format, the identity's owner, a stale session of that character, ban,
// player limit, then creation of a new character. Each refusal leaves roster and World
// as they were, except that a failed save after a creation uses up its id. The password
// and identity tokens are secrets: they are compared in constant time and never logged
// or sent back.

namespace korvale::net {

namespace {

constexpr std::size_t maxPingBytes = 32;
constexpr std::size_t probeNonceBytes = 64;
// A session silent for longer than this gives up its character to a reconnect.
constexpr float staleConnectionSeconds = 3.0f;
constexpr double chatWindowSeconds = 5.0;
constexpr std::size_t maxChatLinesPerWindow = 4;
constexpr double probeAnswerSeconds = 5.0;
// The largest int32_t. handleHello refuses to create a character once nextCharacterId equals it,
// so the increment in createCharacter cannot overflow and the highest id handed out is 2147483646.
constexpr int32_t lastCharacterId = 2147483647;
constexpr double newCharacterSpacing = 0.75;  // metres along x between joins in a row

const std::string handshakeText = "Expected a bounded connection handshake.";
const std::string versionText = "Client and server must use the same Korvale version.";
// Shared by the back-off and by a bad name, password or token format, so the answer does not tell
// which check failed.
const std::string credentialsText = "Invalid password or player identity.";
const std::string unknownIdentityText =
    "This server does not recognize the saved player identity. Reset the connection identity to join as a new "
    "player.";
const std::string unexpectedText = "Unexpected client message. Only input and action requests are accepted.";

bool isValidName(const std::string& name)
{
    return !name.empty() && isPrintableText(name, maxPlayerName);
}

}  // namespace

void GameServer::sendErrorAndClose(ServerConnection& connection, const std::string& text)
{
    // The text is queued and flushed before the connection is marked failed, because loops such as
    // the chat relay leave failed connections out.
    connection.connection.queueFrame('E', text);
    connection.connection.flush();
    connection.connection.markFailed(text);
}

void GameServer::handleMessage(ServerConnection& connection, char kind, const std::string& payload)
{
    // Until a character is joined only a bounded hello or a status query gets through. The later
    // kinds rely on this gate: handleChat, for one, looks up characterId with roster.at, which
    // throws for an id that is not there.
    if (connection.characterId == 0) {
        if (kind == 'H' && payload.size() <= maxHelloBytes) {
            handleHello(connection, payload);
        } else if (kind == '?' && !connection.closing) {
            handleStatusQuery(connection, payload);
        } else {
            sendErrorAndClose(connection, handshakeText);
        }
        return;
    }
    // A return means the frame was dealt with, a break leads to the error below the switch. So an
    // oversized ping, a 'Q' with a payload and a second 'H' all end the connection.
    switch (kind) {
    case 'P':
        if (payload.size() <= maxPingBytes) {
            connection.connection.queueFrame('P', payload);
            return;
        }
        break;
    case 'p':
        if (payload.size() == probeNonceBytes) {
            handleProbeAnswer(connection, payload);
            return;
        }
        break;
    case 'Q':
        if (payload.empty()) {
            connection.connection.markFailed("left");
            releaseCharacter(connection);
            return;
        }
        break;
    case 'T':
        handleChat(connection, payload);
        return;
    case 'I':
        handleInputFrame(connection, payload);
        return;
    case 'C':
        handleCommandFrame(connection, payload);
        return;
    default:
        break;
    }
    sendErrorAndClose(connection, unexpectedText);
}

void GameServer::handleHello(ServerConnection& connection, const std::string& payload)
{
    Impl& s = *impl;
    Hello hello;
    // The numbers are compared only after a successful parse. An unreadable hello gets the same
    // answer as a wrong version, and neither is noted as a failed hello.
    if (!readHello(payload, hello) || hello.protocol != protocolNumber || hello.version != gameVersion) {
        sendErrorAndClose(connection, versionText);
        return;
    }
    const uint32_t address = peerAddress(connection.connection.socket());
    // An address in back-off is turned away before its password is looked at.
    if (isHelloBlocked(s.handshakeGuard, address, s.uptime)) {
        sendErrorAndClose(connection, credentialsText);
        return;
    }
    // Computed outside the condition below, where || would skip the comparison as soon as the name
    // was bad.
    const bool passwordMatches = constantTimeEquals(hello.password, s.config.password);
    if (!isValidName(hello.name) || !isPrintableText(hello.password, maxPassword) || !passwordMatches ||
        (!hello.identity.empty() && !isIdentityToken(hello.identity))) {
        noteFailedHello(s.handshakeGuard, address, s.uptime);
        sendErrorAndClose(connection, credentialsText);
        return;
    }

    // 0 stands for a new character from here down to the creation step. A recognized token
    // replaces it with the roster id.
    int32_t id = 0;
    if (!hello.identity.empty()) {
        // Every token is compared, so the time taken does not tell how close a guess was.
        for (const auto& [characterId, record] : s.roster) {
            // The comparison stands left of && so that it still runs after a match has been found;
            // id == 0 keeps the first match.
            if (constantTimeEquals(record.identityToken, hello.identity) && id == 0) {
                id = characterId;
            }
        }
        if (id == 0) {
            noteFailedHello(s.handshakeGuard, address, s.uptime);
            sendErrorAndClose(connection, unknownIdentityText);
            return;
        }
        // Two passes: this one ends sessions that have gone silent, the next refuses the newcomer
        // if a live one is left. After 4 s of silence the old session goes; after 2 s it stays and
        // the reconnect is turned away.
        for (ServerConnection& other : s.connections) {
            if (&other != &connection && other.characterId == id && !other.connection.failed() &&
                other.connection.silence() > staleConnectionSeconds) {
                sendErrorAndClose(other, "This stale connection was replaced by your reconnect.");
                releaseCharacter(other);
            }
        }
        for (const ServerConnection& other : s.connections) {
            if (&other != &connection && other.characterId == id && !other.connection.failed()) {
                sendErrorAndClose(connection, "That character is already connected. Choose a different character "
                                              "or disconnect its other game window.");
                return;
            }
        }
        if (s.roster.at(id).banned) {
            sendErrorAndClose(connection, "This character is banned from this server.");
            return;
        }
    }
    const std::size_t connected = connectedCharacterIds().size();
    // A maxPlayers of 0 means no limit. With a limit of 8, a hello is let through at 7 connected
    // and refused at 8.
    if (s.config.maxPlayers != 0 && connected >= s.config.maxPlayers) {
        sendErrorAndClose(connection, "Server full - " + std::to_string(connected) + "/" +
                                          std::to_string(s.config.maxPlayers) + " players connected. Try again shortly.");
        return;
    }
    if (id == 0) {
        if (s.nextCharacterId == lastCharacterId) {
            sendErrorAndClose(connection, "Character identifier space is exhausted.");
            return;
        }
        if (s.roster.size() >= maxRosterCharacters) {
            sendErrorAndClose(connection, "The character roster of this server is full (" +
                                              std::to_string(maxRosterCharacters) +
                                              " characters). Join with a saved character or ask the host to "
                                              "delete one.");
            return;
        }
        if (!mayCreateCharacter(s.handshakeGuard, address, s.uptime)) {
            sendErrorAndClose(connection, "Too many new characters from this address. Try again in a minute.");
            return;
        }
        if (!createCharacter(connection, hello.name, id)) {
            return;
        }
        // Noted only after the save succeeded, so a failed creation does not count against the
        // address.
        noteCreatedCharacter(s.handshakeGuard, address, s.uptime);
    }
    // Reached only when every check has passed. A ban or a full server is noted neither as a
    // failed nor as an accepted hello.
    noteAcceptedHello(s.handshakeGuard, address);
    joinCharacter(connection, id, hello.name);
}

bool GameServer::createCharacter(ServerConnection& connection, const std::string& name, int32_t& id)
{
    Impl& s = *impl;
    PlayerState record;
    try {
        // A failure here comes before the roster and nextCharacterId are touched, so nothing has
        // to be undone.
        record.identityToken = randomHexNonce();
    } catch (const std::exception& e) {
        sendErrorAndClose(connection, std::string("Could not persist this player identity: ") + e.what());
        return false;
    }
    record.characterId = s.nextCharacterId;
    record.name = name;
    // A scratch World with the shared seed supplies the starting state, so captureFrom takes a
    // newcomer's values and not those of whichever player s.world holds at the moment.
    World fresh;
    fresh.seed = s.world.seed;
    fresh.setUpNewWorld(s.world.campEnabled);
    record.captureFrom(fresh);
    // Ids 1 to 4 get offsets of 0, 0.75, 1.5 and 2.25 m, and id 5 starts again at 0. The height is
    // looked up after the shift because it depends on x.
    record.position.x += static_cast<double>((record.characterId - 1) % 4) * newCharacterSpacing;
    record.position.y = terrainHeight(fresh.seed, fresh.generation, record.position.x, record.position.z);

    id = record.characterId;
    ++s.nextCharacterId;
    s.roster.emplace(id, std::move(record));
    s.worldChanged = true;
    std::string message;
    // The save comes before the welcome, so a client is not handed a token that a restart would
    // have forgotten.
    if (!saveCheckpoint(message)) {
        s.roster.erase(id);
        id = 0;
        sendErrorAndClose(connection, "Could not persist this player identity: " + message);
        return false;
    }
    return true;
}

void GameServer::joinCharacter(ServerConnection& connection, int32_t id, const std::string& name)
{
    Impl& s = *impl;
    PlayerState& record = s.roster.at(id);
    // The name in the hello replaces the saved one, so a returning character can change its name
    // by joining.
    record.name = name;
    // Input left from an earlier session is dropped; otherwise the character would act on it until
    // tick found it stale.
    record.inputAge = 0.0f;
    record.carriedLampSlot = -1;
    record.inputMoveX = 0.0f;
    record.inputMoveZ = 0.0f;
    record.inputThirdAxis = 0.0f;
    record.inputFlags = {};
    connection.characterId = id;
    // The last ids already given out, so effects and crashes from before the join lie at or below
    // the cursors.
    connection.combatEffectCursor = s.world.nextCombatEffectId - 1;
    connection.vehicleCrashCursor = s.world.nextCrashSequence - 1;
    connection.connection.queueFrame('W', writeWelcome(Welcome{id, record.identityToken}));
    const std::set<int32_t> joined = connectedCharacterIds();
    sendSnapshot(connection, joined);
    const std::string limit = s.config.maxPlayers == 0 ? "unlimited" : std::to_string(s.config.maxPlayers);
    addLog(s, name + " joined (" + std::to_string(joined.size()) + "/" + limit + ").");
    s.worldChanged = true;
}

void GameServer::handleChat(ServerConnection& connection, const std::string& payload)
{
    Impl& s = *impl;
    std::string text;
    if (!cleanChatText(payload, text)) {
        sendErrorAndClose(connection, "Invalid chat message.");
        return;
    }
    std::deque<double>& times = connection.chatTimes;
    // Lines sent at 0, 1, 2 and 3 s fill the window, so one at 4 s is refused. At 5 s the first
    // has aged out and a line is accepted again. Refused lines are not stored and do not prolong
    // the wait.
    while (!times.empty() && s.uptime - times.front() >= chatWindowSeconds) {
        times.pop_front();
    }
    if (times.size() >= maxChatLinesPerWindow) {
        // At most one warning per window; further lines are dropped silently. The initial -5 lets
        // a warning go out even at uptime 0.
        if (s.uptime - connection.lastChatWarning >= chatWindowSeconds) {
            connection.connection.queueFrame('N', "Chat is moving too quickly. Wait a moment before sending again.");
            connection.lastChatWarning = s.uptime;
        }
        return;
    }
    times.push_back(s.uptime);
    ++s.chatSequence;
    const ChatLine line{s.chatSequence, connection.characterId, s.roster.at(connection.characterId).name, text};
    const std::string relay = writeChatLine(line);
    for (ServerConnection& c : s.connections) {
        if (c.characterId != 0 && !c.connection.failed()) {
            c.connection.queueFrame('T', relay);
        }
    }
}

void GameServer::handleProbeAnswer(ServerConnection& connection, const std::string& payload)
{
    // An accepted answer clears the nonce, so a repeat of it is ignored.
    if (connection.probeNonce.empty() || connection.probeNonce != payload) {
        return;
    }
    const double now = impl->clock();
    const double elapsed = now - connection.lastProbeSent;
    if (now < connection.lastProbeSent || elapsed > probeAnswerSeconds) {
        return;
    }
    const float milliseconds = static_cast<float>(elapsed * 1000.0);
    // The first answer, or one after a gap of more than 5 s, sets the value outright. Otherwise it
    // moves a quarter of the way: 100 ms followed by a 140 ms answer gives 110 ms.
    const bool fresh = connection.lastProbeAnswer < 0.0 || now - connection.lastProbeAnswer > probeAnswerSeconds;
    connection.probeLatency =
        fresh ? milliseconds : connection.probeLatency + 0.25f * (milliseconds - connection.probeLatency);
    connection.lastProbeAnswer = now;
    connection.probeNonce.clear();
}

PlayerState* GameServer::findSeatedDriver(int32_t assemblyId)
{
    return findSeatedDriver(assemblyId, connectedCharacterIds());
}

// tick looks up many builds in one step, so it passes in the joined set it already has. The set is
// walked in ascending id and passengers do not count. The pointer leads into the roster and must
// not outlive the record.
PlayerState* GameServer::findSeatedDriver(int32_t assemblyId, const std::set<int32_t>& joined)
{
    Impl& s = *impl;
    for (const int32_t id : joined) {
        const auto found = s.roster.find(id);
        if (found != s.roster.end() && found->second.driver && found->second.seatVehicle == assemblyId) {
            return &found->second;
        }
    }
    return nullptr;
}

}  // namespace korvale::net
