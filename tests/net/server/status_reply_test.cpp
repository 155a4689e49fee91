/*
 * Checks how the server answers '?' status queries over loopback connections. A well-formed query
 * gets one '!' reply with the listing and the caller's nonce, and then the connection closes; a
 * malformed one is closed without a word. Replies share one budget per window, while malformed
 * queries are counted by address. The budget tests set or watch statusWindowTimer, because their
 * counts only mean something within a single window.
 */
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/directory/listing_json.h"
#include "net/directory/status_query.h"
#include "tests/net/server/server_harness.h"

namespace korvale::net {
namespace {

using test::Frame;
using test::RawClient;
using test::ServerHarness;

const std::string nonce = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A private server still answers with its listing, but its proof is empty and so does not match
// the token. Waiting for either '!' or 'E' lets an error frame fail the test at once.
TEST(StatusReply, AnswersOnceWithTheListingAndAProofWhilePublic)
{
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "public" : "private");
        ServerHarness h([listed](ServerConfig& c) {
            c.name = "Dune camp";
            c.publicListing = listed;
        });
        RawClient client(h.server.port());
        client.send('?', writeStatusQuery(nonce));
        client.send('?', writeStatusQuery(nonce));  // a second query is not handled
        const std::optional<Frame> answer = h.await(client, "!E");
        ASSERT_TRUE(answer.has_value());
        ASSERT_EQ(answer->kind, '!');
        StatusReply reply;
        ASSERT_TRUE(readStatusReply(answer->payload, reply));
        EXPECT_EQ(reply.nonce, nonce);
        EXPECT_EQ(statusProofMatches(h.state().config.directoryToken, reply), listed);
        EXPECT_EQ(reply.proof.empty(), !listed);
        ServerListing listing;
        ASSERT_TRUE(parseListingReply(reply.listingJson, listing));
        EXPECT_EQ(listing.name, "Dune camp");
        EXPECT_EQ(listing.port, h.server.port());
        ASSERT_TRUE(h.awaitClose(client));
        EXPECT_TRUE(client.frames.empty());
    }

    // The client's blocking query, run beside the server's loop.
    ServerHarness h([](ServerConfig& c) { c.name = "Dune camp"; });
    // The query blocks while the server moves only when stepped, so it needs a thread of its own.
    // std::launch::async is essential: a deferred task would never become ready and the loop below
    // would not end.
    std::future<std::pair<bool, ServerListing>> asked = std::async(std::launch::async, [&h] {
        ServerListing listing;
        std::string error;
        const bool ok = queryServerStatus("127.0.0.1", h.server.port(), listing, error, 3000);
        return std::make_pair(ok, listing);
    });
    while (asked.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        h.step(0.001f);
    }
    const auto [ok, listing] = asked.get();
    EXPECT_TRUE(ok);
    EXPECT_EQ(listing.name, "Dune camp");
}

TEST(StatusReply, MalformedQueriesGetNoReply)
{
    std::string upper = writeStatusQuery(nonce);
    upper[20] = 'A';
    // A query is a 16-character lead and the 64 digits of the nonce. The cases are one character
    // short, one too long, a capital digit inside the nonce and another number in the lead.
    const std::string cases[] = {writeStatusQuery(nonce).substr(0, 79), writeStatusQuery(nonce) + "0", upper,
                                 "KORVALE_QUERY 2 " + nonce};
    ServerHarness h;
    for (const std::string& query : cases) {
        SCOPED_TRACE(query);
        RawClient client(h.server.port());
        client.send('?', query);
        ASSERT_TRUE(h.awaitClose(client));
        EXPECT_TRUE(client.frames.empty());
    }
}

TEST(StatusReply, FortyRepliesASecondAtMost)
{
    ServerHarness h;
    GameServer::Impl& s = h.state();
    // Opens at most eight connections at a time, so 41 queries take six batches. Each connection
    // must close whether or not it was answered; only the replies are counted.
    const auto askMany = [&](int count) {
        std::vector<std::unique_ptr<RawClient>> clients;
        int answered = 0;
        for (int batch = 0; batch < count; batch += 8) {
            for (int i = batch; i < std::min(batch + 8, count); ++i) {
                clients.push_back(std::make_unique<RawClient>(h.server.port()));
                clients.back()->send('?', writeStatusQuery(nonce));
            }
            for (int i = batch; i < std::min(batch + 8, count); ++i) {
                RawClient& c = *clients[static_cast<std::size_t>(i)];
                answered += h.await(c, "!", 20).has_value() ? 1 : 0;
                EXPECT_TRUE(h.awaitClose(c));
            }
        }
        return answered;
    };
    s.statusWindowTimer = 0.0f;
    EXPECT_EQ(askMany(41), 40);
    EXPECT_LT(s.statusWindowTimer, 1.0f);  // all within one window
    EXPECT_EQ(askMany(1), 0);
    // The timer grows until its window turns and then falls back. A step that does not raise it,
    // such as from 0.9 to 0.15, therefore ends the loop.
    for (float before = -1.0f; s.statusWindowTimer > before;) {  // on into the next window
        before = s.statusWindowTimer;
        h.step(0.25f);
    }
    EXPECT_EQ(askMany(1), 1);
}

TEST(StatusReply, JunkNeverSpendsTheRepliesAndHasABudgetPerAddress)
{
    ServerHarness h;
    GameServer::Impl& s = h.state();
    const std::string junk = "KORVALE_QUERY 2 " + nonce;
    // Sends from 127.0.0.source and updates the server without moving its time until
    // the connection closes; true when the query was answered first.
    const auto ask = [&](uint8_t source, const std::string& query) {
        RawClient client(h.server.port(), source);
        client.send('?', query);
        for (int i = 0; i < 1000 && !client.connection.failed(); ++i) {
            // A step of zero serves the connection without moving the window, so any number of
            // queries falls within the same one. The limit of 1000 rounds keeps a connection that
            // stays open from hanging the test.
            h.server.update(0.0f);
            client.poll();
        }
        EXPECT_TRUE(client.connection.failed());
        return client.take("!").has_value();
    };
    s.statusWindowTimer = 0.0f;
    // More junk than the whole reply budget, from five addresses within their own budget.
    for (uint8_t source = 2; source <= 6; ++source) {
        for (uint32_t i = 0; i < malformedStatusQueriesPerAddress; ++i) {
            EXPECT_FALSE(ask(source, junk));
        }
    }
    int answered = 0;
    for (uint32_t i = 0; i < statusRepliesPerSecond; ++i) {
        answered += ask(1, writeStatusQuery(nonce)) ? 1 : 0;
    }
    EXPECT_EQ(answered, static_cast<int>(statusRepliesPerSecond));
    EXPECT_FALSE(ask(1, writeStatusQuery(nonce)));  // the shared budget still holds

    // An address over its junk budget is dropped unread until the window turns, while
    // the others' queries wait only for the shared budget.
    for (float before = -1.0f; s.statusWindowTimer > before;) {
        before = s.statusWindowTimer;
        h.step(0.25f);
    }
    for (uint32_t i = 0; i < malformedStatusQueriesPerAddress; ++i) {
        EXPECT_FALSE(ask(7, junk));
    }
    // A well-formed query is refused too once its address has used up its junk budget, while
    // address 8 is answered in the same window.
    EXPECT_FALSE(ask(7, writeStatusQuery(nonce)));
    EXPECT_TRUE(ask(8, writeStatusQuery(nonce)));
    for (float before = -1.0f; s.statusWindowTimer > before;) {
        before = s.statusWindowTimer;
        h.step(0.25f);
    }
    EXPECT_TRUE(ask(7, writeStatusQuery(nonce)));

    // The table of junk senders stays bounded.
    for (uint32_t address = 0; address < maxStatusJunkAddresses; ++address) {
        s.malformedStatusQueries.emplace(0x0a000000u + address, 1u);
    }
    EXPECT_FALSE(ask(9, junk));
    EXPECT_EQ(s.malformedStatusQueries.size(), maxStatusJunkAddresses);
}

}  // namespace
}  // namespace korvale::net
