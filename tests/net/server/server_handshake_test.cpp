/*
 * Drives a real server over loopback sockets through the connection handshake and the first
 * messages after it. A client sends a hello; the server answers with a welcome, or with an error
 * frame or a bare close, and the tests compare the frame, the roster, the log and the checkpoint
 * on disk. Server and clients share one thread, so nothing arrives until the harness steps the
 * server, and its clock moves only with those steps. Limits on connecting are kept per address,
 * and since the clients share one address, some tests clear that state or push the uptime forward.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/server/checkpoint_files.h"
#include "net/server/handshake_guard.h"
#include "net/protocol/sha256.h"
#include "net/protocol/snapshot_delta.h"
#include "tests/net/server/server_harness.h"

namespace korvale::net {
namespace {

using test::Frame;
using test::RawClient;
using test::ServerHarness;

const std::string credentialsText = "Invalid password or player identity.";
const std::string unexpectedText = "Unexpected client message. Only input and action requests are accepted.";
const std::string versionText = "Client and server must use the same Korvale version.";
const std::string handshakeText = "Expected a bounded connection handshake.";

// Builds a frame by hand: a four-byte length, the kind byte, then the payload. The length is
// passed separately so that a test can send one that does not match the payload.
std::string frameBytes(uint32_t length, char kind, const std::string& payload)
{
    std::string bytes;
    // The highest byte goes first. A length of 514 is written as 0, 0, 2, 2, since 2 * 256 + 2 =
    // 514.
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    bytes.push_back(kind);
    return bytes + payload;
}

// The length counts the kind byte as well as the payload, hence the + 1.
std::string helloFrame(const std::string& payload)
{
    return frameBytes(static_cast<uint32_t>(payload.size() + 1), 'H', payload);
}

// Takes protocol and version as arguments so that a test can send wrong ones; RawClient::sendHello
// fills in the current values.
std::string hello(int32_t protocol, const std::string& version, const std::string& name,
                  const std::string& password, const std::string& identity)
{
    return writeHello(Hello{protocol, version, name, password, identity});
}

// Makes a roster entry without a join, with a token of one digit repeated 64 times, so a test
// knows the identity in advance.
PlayerState rostered(int32_t id, const std::string& name, char tokenDigit)
{
    PlayerState r;
    r.characterId = id;
    r.name = name;
    r.identityToken = std::string(64, tokenDigit);
    return r;
}

TEST(ServerHandshake, RefusesBadFirstFramesAndHellosChangingNothing)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;  // nullptr: closed without a frame
    };
    // known is the token of the character put in the roster below. upper differs from it only in
    // the case of one letter and must still be refused.
    const std::string known(64, 'a');
    std::string upper = known;
    upper[10] = 'A';
    // The refusals come in groups. Bad lengths close the connection without a frame, a first frame
    // that is too long or not a hello gets the handshake text, and an unreadable hello counts as a
    // version mismatch. Malformed names, passwords and identities get the same text as a wrong
    // password, so the client does not learn which part failed. An unknown identity has its own
    // text, here sent with the right password.
    const Case cases[] = {
        {"zero length", frameBytes(0, 'H', ""), nullptr},
        {"oversize length", frameBytes(8388609, 'H', ""), nullptr},
        {"hello of 513 bytes", frameBytes(514, 'H', std::string(513, ' ')), handshakeText.c_str()},
        {"chat before the hello", frameBytes(3, 'T', "hi"), handshakeText.c_str()},
        {"protocol 39", helloFrame(hello(39, "0.7.43", "Ann", "pw", "")), versionText.c_str()},
        {"other version", helloFrame(hello(40, "0.7.42", "Ann", "pw", "")), versionText.c_str()},
        {"unreadable hello", helloFrame("40 abcd"), versionText.c_str()},
        {"name of 25", helloFrame(hello(40, "0.7.43", std::string(25, 'a'), "pw", "")), credentialsText.c_str()},
        {"empty name", helloFrame(hello(40, "0.7.43", "", "pw", "")), credentialsText.c_str()},
        {"password with a tab", helloFrame(hello(40, "0.7.43", "Ann", "p\tw", "")), credentialsText.c_str()},
        {"wrong password", helloFrame(hello(40, "0.7.43", "Ann", "pW", "")), credentialsText.c_str()},
        {"upper-case identity", helloFrame(hello(40, "0.7.43", "Ann", "pw", upper)), credentialsText.c_str()},
        {"unknown identity", helloFrame(hello(40, "0.7.43", "Ann", "pw", std::string(64, 'b'))),
         "This server does not recognize the saved player identity. Reset the connection identity to join as a new "
         "player."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, because failed hellos are counted per address and would end
        // in a block that hides the later answers.
        ServerHarness h([](ServerConfig& config) { config.password = "pw"; });
        // With one known character and the next id at 2, a character created by mistake would show
        // in the roster or in the counter.
        h.state().roster.emplace(1, rostered(1, "Kim", 'a'));
        h.state().nextCharacterId = 2;
        const World world = h.state().world;
        const Roster roster = h.state().roster;
        RawClient client(h.server.port());
        client.sendBytes(c.bytes);
        ASSERT_TRUE(h.awaitClose(client));
        // Frames read before the close stay in the client's queue. Asking for W too makes a
        // wrongly sent welcome show up as the wrong kind.
        const std::optional<Frame> error = client.take("EW");
        if (c.text == nullptr) {
            EXPECT_FALSE(error.has_value());
        } else {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind, 'E');
            EXPECT_EQ(error->payload, c.text);
            // The secret never comes back.
            EXPECT_EQ(error->payload.find("pW"), std::string::npos);
        }
        EXPECT_TRUE(h.state().world == world);
        EXPECT_TRUE(h.state().roster == roster);
        EXPECT_EQ(h.state().nextCharacterId, 2);
        EXPECT_EQ(h.server.takeLog(), "");
        EXPECT_TRUE(h.state().connections.empty());
    }
}

TEST(ServerHandshake, NewCharactersJoinApartAndReturnByToken)
{
    ServerHarness h;
    GameServer::Impl& s = h.state();
    Welcome ann;
    auto first = h.join("Ann", &ann);
    EXPECT_EQ(ann.characterId, 1);
    EXPECT_TRUE(isIdentityToken(ann.identityToken));
    EXPECT_EQ(h.server.takeLog(), "Ann joined (1/4).");
    // The welcome is followed by the first snapshot, a full one with sequence 1.
    const std::optional<Frame> snapshot = h.await(*first, "SD");
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->kind, 'S');
    EXPECT_EQ(readBigEndian64(snapshot->payload), 1u);

    Welcome bo;
    auto second = h.join("Bo", &bo);
    EXPECT_EQ(bo.characterId, 2);
    EXPECT_NE(bo.identityToken, ann.identityToken);
    // New characters are placed 0.75 apart along x, so the second does not stand inside the first.
    EXPECT_EQ(s.roster.at(2).position.x - s.roster.at(1).position.x, 0.75);
    EXPECT_EQ(s.nextCharacterId, 3);
    // Each new character reached the checkpoint at once.
    Roster saved;
    World savedWorld;
    int32_t savedNext = 0;
    bool usedPrevious = false;
    std::string message;
    // Reads the files while the server is still running. The waits so far add up to at most 6 s of
    // server time, less than the 10 s autosave interval, so the characters were saved by the joins
    // themselves.
    ASSERT_TRUE(readCheckpoint(s.config.worldDirectory, savedWorld, saved, savedNext, usedPrevious, message));
    EXPECT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved.at(2).identityToken, bo.identityToken);

    // Ann's first session sent data 1 s ago: a second window is refused.
    for (int i = 0; i < 100; ++i) {
        h.step(0.01f);
        first->poll();
        second->poll();
        // A ping after each step keeps this session active, so it is not stale when the twin
        // arrives with the same token.
        first->send('P', "1");
    }
    RawClient twin(h.server.port());
    twin.sendHello("Ann", "", ann.identityToken);
    std::optional<Frame> answer = h.await(twin, "WE");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->payload, "That character is already connected. Choose a different character or disconnect "
                               "its other game window.");
    EXPECT_EQ(s.roster.size(), 2u);

    // After 4 s of silence the reconnect replaces the stale session, under a new name.
    for (int i = 0; i < 400; ++i) {
        // 400 steps of 0.01 s make 4 s in which the first client sends nothing. Only the second is
        // read, and its snapshots are dropped so that they do not pile up.
        h.step(0.01f);
        second->poll();
        second->frames.clear();
    }
    h.server.takeLog();
    Welcome again;
    auto back = h.join("Annie", &again, ann.identityToken);
    // The token decides which character returns, not the name: the id and token stay and the name
    // in the roster changes.
    EXPECT_EQ(again.characterId, 1);
    EXPECT_EQ(again.identityToken, ann.identityToken);
    EXPECT_EQ(s.roster.at(1).name, "Annie");
    // The replaced session's leave comes first, in the same update.
    EXPECT_EQ(h.server.takeLog(), "Ann disconnected.\nAnnie joined (2/4).");
    // This client was not read during the silence, so poll collects the backlog and take skips the
    // older frames to reach the error.
    first->poll();
    const std::optional<Frame> replaced = first->take("E");
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(replaced->payload, "This stale connection was replaced by your reconnect.");
    EXPECT_EQ(h.server.connectedPlayerCount(), 2);
}

TEST(ServerHandshake, AReturnAndAnAutosaveInOneUpdateAreBothLogged)
{
    ServerHarness h;
    GameServer::Impl& s = h.state();
    Welcome ann;
    auto first = h.join("Ann", &ann);
    // Leaves first, since the return would otherwise be refused as already connected.
    first->send('Q', "");
    ASSERT_TRUE(h.awaitClose(*first));
    h.server.takeLog();

    // The hello is in the server's socket before the update that also finds the
    // autosave due.
    RawClient back(h.server.port());
    back.sendHello("Ann", "", ann.identityToken);
    // Both are needed for the save: a World marked as changed, and a timer that has reached the
    // interval. Setting them by hand makes the save fall into the single step below.
    s.worldChanged = true;
    s.autosaveTimer = static_cast<float>(s.config.autosaveSeconds);
    h.step(0.01f);
    EXPECT_EQ(h.server.takeLog(), "Ann joined (1/4).\nShared world and player inventories saved.");
    EXPECT_EQ(h.server.takeLog(), "");
    const std::optional<Frame> welcome = h.await(back, "WE");
    ASSERT_TRUE(welcome.has_value());
    EXPECT_EQ(welcome->kind, 'W');

    // A log nobody takes keeps only its newest lines.
    for (std::size_t i = 0; i < maxPendingLogLines + 5; ++i) {
        addLog(s, "line " + std::to_string(i));
    }
    const std::string kept = h.server.takeLog();
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // prefix. The newline keeps a longer number such as 50 from matching.
    EXPECT_EQ(kept.rfind("line 5\n", 0), 0u);
    EXPECT_EQ(kept.substr(kept.rfind('\n') + 1), "line " + std::to_string(maxPendingLogLines + 4));
}

TEST(ServerHandshake, PlayerLimitAndBansComeInOrder)
{
    ServerHarness h([](ServerConfig& c) { c.maxPlayers = 2; });
    GameServer::Impl& s = h.state();
    Welcome ann;
    auto a = h.join("Ann", &ann);
    auto b = h.join("Bo");
    a.reset();  // Ann's window closes; the server notices at its next read
    for (int i = 0; i < 5; ++i) {
        // Gives the server updates in which to notice the closed socket and free the place.
        // Without them Cy could meet a full server.
        h.step(0.01f);
    }
    auto c = h.join("Cy");
    EXPECT_EQ(h.server.connectedPlayerCount(), 2);

    const std::string full = "Server full - 2/2 players connected. Try again shortly.";
    // Ann is in the roster but no longer connected. Her saved identity gives her no reserved
    // place, so she gets the same answer as a new player.
    for (const std::string& identity : {std::string(), ann.identityToken}) {
        SCOPED_TRACE(identity.empty() ? "new" : "returning");
        RawClient late(h.server.port());
        late.sendHello("Dee", "", identity);
        const std::optional<Frame> answer = h.await(late, "WE");
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->payload, full);
    }
    // A banned character is refused before the limit is counted.
    s.roster.at(1).banned = true;
    RawClient banned(h.server.port());
    banned.sendHello("Ann", "", ann.identityToken);
    const std::optional<Frame> answer = h.await(banned, "WE");
    ASSERT_TRUE(answer.has_value());
    // The same token got the server-full answer just before and the server is still full, so this
    // text shows that the ban is checked first.
    EXPECT_EQ(answer->payload, "This character is banned from this server.");
    // Ann, Bo and Cy; the refused hellos added nobody.
    EXPECT_EQ(s.roster.size(), 3u);
}

TEST(ServerHandshake, ChatIsRelayedAtFourLinesInFiveSeconds)
{
    ServerHarness h;
    Welcome ann;
    auto a = h.join("Ann", &ann);
    auto b = h.join("Bo");
    const std::string warning = "Chat is moving too quickly. Wait a moment before sending again.";
    std::vector<std::string> relayed;
    int notices = 0;
    // Steps 0.05 s, then sorts what arrived: relayed lines at Bo, warnings at Ann. An ASSERT that
    // fails in here leaves only the lambda, not the test.
    const auto drain = [&] {
        for (int i = 0; i < 5; ++i) {
            h.step(0.01f);
            a->poll();
            b->poll();
        }
        while (const std::optional<Frame> f = b->take("T")) {
            ChatLine line;
            ASSERT_TRUE(readChatLine(f->payload, line));
            EXPECT_EQ(line.senderId, ann.characterId);
            EXPECT_EQ(line.senderName, "Ann");
            // Sequence numbers start at 1 and have no gaps. Refused lines use none up, so the line
            // sent after the pause is number 5.
            EXPECT_EQ(line.sequence, relayed.size() + 1);
            relayed.push_back(line.text);
        }
        while (const std::optional<Frame> f = a->take("N")) {
            EXPECT_EQ(f->payload, warning);
            ++notices;
        }
    };
    for (int line = 1; line <= 6; ++line) {
        // The outer spaces are trimmed before relaying, so the expected texts have none.
        a->send('T', "  line " + std::to_string(line) + "  ");
        drain();
    }
    EXPECT_EQ(relayed, (std::vector<std::string>{"line 1", "line 2", "line 3", "line 4"}));
    // Two of the six lines were refused, but the sender is warned only once.
    EXPECT_EQ(notices, 1);
    // Five seconds after the first line there is room again.
    for (int i = 0; i < 500; ++i) {
        h.step(0.01f);
        a->poll();
        b->poll();
        a->frames.clear();
        b->frames.clear();
        if (i % 100 == 0) {
            // One ping each 100 steps, which is once a second, keeps Ann's session from going
            // silent during the wait.
            a->send('P', "0");
        }
    }
    a->send('T', "later");
    drain();
    ASSERT_EQ(relayed.size(), 5u);
    EXPECT_EQ(relayed.back(), "later");

    // Only spaces, so nothing is left after trimming. Unlike a line sent too quickly, this ends
    // the connection.
    a->send('T', "   ");
    ASSERT_TRUE(h.awaitClose(*a));
    const std::optional<Frame> refused = a->take("E");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->payload, "Invalid chat message.");
}

TEST(ServerHandshake, PingsAreEchoedAndProbesMeasured)
{
    ServerHarness h;
    GameServer::Impl& s = h.state();
    auto a = h.join("Ann");
    // A probe goes out once the join's frames are sent; a wrong nonce is ignored.
    const std::optional<Frame> probe = h.await(*a, "p");
    ASSERT_TRUE(probe.has_value());
    // The nonce has the same form as an identity token.
    ASSERT_TRUE(isIdentityToken(probe->payload));
    // Upper-case P is the client's ping, which the server echoes unchanged; lower-case p is the
    // server's own probe, which the client answers with the nonce.
    a->send('P', "12.5");
    std::optional<Frame> echo = h.await(*a, "P");
    ASSERT_TRUE(echo.has_value());
    EXPECT_EQ(echo->payload, "12.5");

    // Use this reference only up to the checks below. The joins and leaves that follow change the
    // list of connections and could invalidate it.
    ServerConnection& c = s.connections.front();
    EXPECT_EQ(c.probeNonce, probe->payload);
    // This has the right length but not the nonce that was sent. The server ignores it and goes on
    // waiting, and the latency stays at -1, meaning not yet measured.
    a->send('p', std::string(64, '0'));
    h.step(0.01f);
    EXPECT_EQ(c.probeNonce, probe->payload);
    EXPECT_EQ(c.probeLatency, -1.0f);
    a->send('p', probe->payload);
    h.step(0.01f);
    // The matching answer clears the nonce, so the same answer cannot count twice.
    EXPECT_TRUE(c.probeNonce.empty());
    // Latency comes from the hand-moved clock, so the steps taken since the probe make it
    // positive. Only a range is checked because the number of steps spent waiting is not fixed.
    EXPECT_GT(c.probeLatency, 0.0f);
    EXPECT_LT(c.probeLatency, 100.0f);

    struct Case {
        const char* name;
        char kind;
        std::string payload;
    };
    // Each is sent after a successful join, so the refusal comes from the handling of later
    // messages, not from the handshake. The probe answer is one byte short of a nonce, and a leave
    // must have no payload.
    const Case cases[] = {
        {"ping of 33 bytes", 'P', std::string(33, '1')},
        {"probe answer of 63 bytes", 'p', std::string(63, '0')},
        {"leave with a payload", 'Q', "x"},
        {"unknown kind", 'Z', ""},
        {"second hello", 'H', writeHello(Hello{40, "0.7.43", "Ann", "", ""})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        s.handshakeGuard.addresses.clear();  // more new characters than one address may make a minute
        auto client = h.join("Kim");
        client->send(k.kind, k.payload);
        ASSERT_TRUE(h.awaitClose(*client));
        const std::optional<Frame> refused = client->take("E");
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->payload, unexpectedText);
    }

    // Leaving closes without a frame and reports the name.
    h.server.takeLog();
    a->send('Q', "");
    ASSERT_TRUE(h.awaitClose(*a));
    EXPECT_FALSE(a->take("E").has_value());
    EXPECT_EQ(h.server.takeLog(), "Ann disconnected.");
    // Zero also shows that none of the refused clients above is still counted.
    EXPECT_EQ(h.server.connectedPlayerCount(), 0);
}

TEST(ServerHandshake, FailedHellosBlockTheAddressForAWhile)
{
    ServerHarness h([](ServerConfig& c) { c.password = "open sesame"; });
    GameServer::Impl& s = h.state();
    // Makes a new connection for each try and returns the kind and text of the answer in one
    // string, so a refusal reads as E followed by its message.
    const auto attempt = [&](const std::string& password) {
        RawClient client(h.server.port());
        client.sendHello("Ann", password);
        const std::optional<Frame> answer = h.await(client, "WE");
        return answer ? std::string(1, answer->kind) + answer->payload : std::string("none");
    };
    // Four failures are not yet enough for a block, as the success after them shows.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(attempt("guess"), "E" + credentialsText);
    }
    // A success clears the count.
    EXPECT_EQ(attempt("open sesame").substr(0, 1), "W");
    // Refusals before and during the block have the same text, so the client cannot tell when it
    // begins.
    for (int i = 0; i < static_cast<int>(maxFailedHellos); ++i) {
        EXPECT_EQ(attempt("guess"), "E" + credentialsText);
    }
    // Blocked: even the right password gets the same refusal, and nothing is created.
    EXPECT_EQ(attempt("open sesame"), "E" + credentialsText);
    // The one character is from the successful join between the two runs of failures.
    EXPECT_EQ(s.roster.size(), 1u);
    // The block is measured in server uptime, so moving that forward ends it without stepping
    // through the whole time.
    s.uptime += helloBlockSeconds;
    EXPECT_EQ(attempt("open sesame").substr(0, 1), "W");
    // No identity was sent, so the second success creates another character named Ann instead of
    // returning the first.
    EXPECT_EQ(s.roster.size(), 2u);
}

TEST(ServerHandshake, NewCharactersAreLimitedPerAddressAndByTheRoster)
{
    // A limit of 0 does not restrict the number of players: four are connected at once further
    // down.
    ServerHarness h([](ServerConfig& c) { c.maxPlayers = 0; });
    GameServer::Impl& s = h.state();
    // Holding the clients keeps their connections open until the test drops them.
    std::vector<std::unique_ptr<RawClient>> clients;
    Welcome first;
    clients.push_back(h.join("One", &first));
    clients.push_back(h.join("Two"));
    clients.push_back(h.join("Three"));
    RawClient fourth(h.server.port());
    fourth.sendHello("Four");
    std::optional<Frame> answer = h.await(fourth, "WE");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->payload, "Too many new characters from this address. Try again in a minute.");
    EXPECT_EQ(s.roster.size(), 3u);
    // The refused hello used up no id; the next new character still gets 4.
    EXPECT_EQ(s.nextCharacterId, 4);

    s.uptime += newCharacterWindowSeconds;
    clients.push_back(h.join("Four"));
    EXPECT_EQ(s.roster.size(), 4u);

    // A full roster refuses new characters but not returning ones.
    s.handshakeGuard.addresses.clear();
    // Entries go straight into the roster to avoid about a thousand joins. Ids start at 100 to
    // stay clear of the joined characters 1 to 4.
    for (int32_t id = 100; s.roster.size() < maxRosterCharacters; ++id) {
        s.roster.emplace(id, rostered(id, "R", 'f'));
    }
    // Moves the counter past the ids added by hand. With 1000 places, 996 were filled, taking ids
    // 100 to 1095.
    s.nextCharacterId = 5000;
    RawClient extra(h.server.port());
    extra.sendHello("Extra");
    answer = h.await(extra, "WE");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->payload, "The character roster of this server is full (1000 characters). Join with a saved "
                               "character or ask the host to delete one.");
    EXPECT_EQ(s.roster.size(), maxRosterCharacters);
    // The first character must be offline before it can return, and the steps let the server
    // notice that its socket closed.
    clients.front().reset();
    for (int i = 0; i < 5; ++i) {
        h.step(0.01f);
    }
    // join itself expects a welcome, so no further check is needed here.
    clients.push_back(h.join("One", nullptr, first.identityToken));
}

TEST(ServerHandshake, ExhaustedIdsAndFailedSavesCreateNobody)
{
    ServerHarness h;
    GameServer::Impl& s = h.state();
    // The largest int32_t value. Handing it out would leave no valid next id, so the join is
    // refused already at this point.
    s.nextCharacterId = 2147483647;
    RawClient late(h.server.port());
    late.sendHello("Ann");
    std::optional<Frame> answer = h.await(late, "WE");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->payload, "Character identifier space is exhausted.");
    EXPECT_TRUE(s.roster.empty());

    // A failed save removes the character again; its id stays used up.
    s.nextCharacterId = 7;
    // A link under the name of the pending checkpoint makes the save fail, because the server
    // refuses links there. The reason is added to the text the client gets.
    std::filesystem::create_symlink(h.dir.path / "elsewhere", s.config.worldDirectory / pendingCheckpointFileName);
    RawClient unsaved(h.server.port());
    unsaved.sendHello("Ann");
    answer = h.await(unsaved, "WE");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->payload, "Could not persist this player identity: Linked files/directories cannot be used "
                               "for server management.");
    EXPECT_TRUE(s.roster.empty());
    // The id is counted before the save and not given back, so 7 is skipped.
    EXPECT_EQ(s.nextCharacterId, 8);
}

TEST(ServerHandshake, FindSeatedDriverTakesTheLowestConnectedId)
{
    ServerHarness h;
    GameServer::Impl& s = h.state();
    auto a = h.join("Ann");
    auto b = h.join("Bo");
    auto c = h.join("Cy");
    for (const int32_t id : {1, 2, 3}) {
        // All three sit in vehicle 9 but only 2 and 3 drive, so id 1 must be passed over although
        // it is the lowest.
        s.roster.at(id).seatVehicle = 9;
    }
    s.roster.at(2).driver = true;
    s.roster.at(3).driver = true;
    EXPECT_EQ(h.server.findSeatedDriver(9), &s.roster.at(2));
    EXPECT_EQ(h.server.findSeatedDriver(8), nullptr);
    // Marks Bo's connection as failed without a step, so it is still in the list and the search
    // itself has to skip it. Driver 3 is then the lowest connected one.
    s.connections[1].connection.markFailed("gone");
    EXPECT_EQ(h.server.findSeatedDriver(9), &s.roster.at(3));
}

TEST(HandshakeGuard, ConstantTimeEqualsComparesWholeTexts)
{
    EXPECT_TRUE(constantTimeEquals("", ""));
    EXPECT_TRUE(constantTimeEquals("secret", "secret"));
    EXPECT_FALSE(constantTimeEquals("secret", "secreT"));
    EXPECT_FALSE(constantTimeEquals("secret", "secret "));
    EXPECT_FALSE(constantTimeEquals("", "a"));
    // The explicit length of 2 keeps the zero byte in the text. A comparison that stopped at the
    // first zero would wrongly call the two equal.
    EXPECT_FALSE(constantTimeEquals(std::string("a\0", 2), "a"));
}

}  // namespace
}  // namespace korvale::net
