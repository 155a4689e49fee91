/*
 * Checks both ends of the status query and the payload formats between them. The first tests write
 * and read queries, replies and proofs as plain strings. answerStatusQuery is then called
 * directly, as the serving side. The last tests run queryServerStatus over loopback TCP against
 * StatusResponder, which answers properly or breaks one step of the exchange. Refused input must
 * leave the output argument as it was, so the tests fill it beforehand.
 */
#include "net/directory/status_query.h"

#include <gtest/gtest.h>

#include <string>

#include "net/directory/listing_json.h"
#include "net/protocol/server_config.h"
#include "tests/net/directory/status_responder.h"
#include "tests/support/local_https.h"

namespace korvale::net {
namespace {

using korvale::test::SilentListener;
using korvale::test::StatusResponder;

const std::string nonce = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string token = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// The quotes in the name need escaping in JSON, and 30 and 0.25 have exact float values, so the
// listing can be compared for equality after a round trip.
ServerListing servedListing()
{
    ServerListing listing;
    listing.id = "89abcdef0123456789abcdef01234567";
    listing.name = "Mesa \"Dry\" Wells";
    listing.description = "Long roads.";
    listing.version = "0.7.43";
    listing.protocol = 40;
    listing.players = 2;
    listing.maxPlayers = 4;
    listing.port = 27841;
    listing.passwordRequired = true;
    listing.hungerEnabled = false;
    listing.dayLengthMinutes = 30.0f;
    listing.nightShare = 0.25f;
    listing.heatSeverity = 3;
    return listing;
}

// The token is set in both cases, so a missing proof can come only from publicListing.
ServerConfig listedConfig(bool publicListing)
{
    ServerConfig config;
    config.publicListing = publicListing;
    config.directoryToken = token;
    return config;
}

TEST(StatusPayloads, QueryIsThePrefixAndALowerCaseNonce)
{
    const std::string query = writeStatusQuery(nonce);
    EXPECT_EQ(query, "KORVALE_QUERY 1 " + nonce);
    std::string read;
    ASSERT_TRUE(readStatusQuery(query, read));
    EXPECT_EQ(read, nonce);

    // The prefix has 16 characters and the nonce 64, so a query is 80 long and index 79 is its
    // last digit. Index 40 falls inside the nonce, at 16 + 24. Upper-case hex digits are refused,
    // not converted.
    std::string upper = query;
    upper[79] = 'F';
    std::string blank = query;
    blank[40] = ' ';
    const std::string refused[] = {
        query.substr(0, 79),
        query + "0",
        upper,
        blank,
        "KORVALE_QUERY 2 " + nonce,
        "korvale_query 1 " + nonce,
        "",
    };
    for (const std::string& payload : refused) {
        SCOPED_TRACE(payload);
        std::string kept = "kept";
        EXPECT_FALSE(readStatusQuery(payload, kept));
        EXPECT_EQ(kept, "kept");
    }
}

TEST(StatusPayloads, ReplySplitsAtTheFirstTwoLineFeeds)
{
    // This listing contains a line feed of its own. It must survive, so the reader may split only
    // at the first two and take the rest as it stands.
    const StatusReply withProof{nonce, std::string(64, 'e'), "{\"a\":\"b\nc\"}"};
    StatusReply read;
    ASSERT_TRUE(readStatusReply(writeStatusReply(withProof), read));
    EXPECT_EQ(read, withProof);

    const StatusReply withoutProof{nonce, "", "{}"};
    EXPECT_EQ(writeStatusReply(withoutProof), nonce + "\n\n{}");
    ASSERT_TRUE(readStatusReply(nonce + "\n\n{}", read));
    EXPECT_EQ(read, withoutProof);

    // Nonces of 63 and 65 characters, then replies with fewer than two line feeds.
    const std::string refused[] = {
        nonce.substr(1) + "\n\n{}",
        nonce + "0\n\n{}",
        nonce + "\nproof only",
        nonce,
        "",
    };
    for (const std::string& payload : refused) {
        SCOPED_TRACE(payload);
        StatusReply kept{"n", "p", "l"};
        EXPECT_FALSE(readStatusReply(payload, kept));
        EXPECT_EQ(kept, (StatusReply{"n", "p", "l"}));
    }
}

TEST(StatusPayloads, ProofIsTheTokenKeyedHmacOfNonceAndListing)
{
    const std::string json = "{\"id\":\"x\"}";
    const std::string nonceF(64, 'f');
    const std::string nonce0f = [] {
        std::string text;
        for (int i = 0; i < 32; ++i) {
            text += "0f";
        }
        return text;
    }();
    // A fixed digest pins the algorithm and the order of its inputs. Checking statusProof against
    // statusProofMatches alone would still pass if both changed together.
    EXPECT_EQ(statusProof(token, nonce0f, json), "8c37e402598d1ed35c7c02d26b954e1500b12d2aad7ee62f38419afb9fac1d1e");

    const StatusReply genuine{nonce0f, statusProof(token, nonce0f, json), json};
    EXPECT_TRUE(statusProofMatches(token, genuine));

    struct Case {
        const char* name;
        std::string key;
        StatusReply reply;
    };
    // Each row changes one part and keeps the rest genuine, so a match would mean that this part
    // is not covered. The last proof is a correct prefix of 63 characters and must not count.
    const Case forged[] = {
        {"other token", std::string(64, '1'), genuine},
        {"empty token", "", genuine},
        {"other nonce", token, {nonceF, genuine.proof, json}},
        {"other listing", token, {nonce0f, genuine.proof, "{\"id\":\"y\"}"}},
        {"empty proof", token, {nonce0f, "", json}},
        {"shortened proof", token, {nonce0f, genuine.proof.substr(0, 63), json}},
    };
    for (const Case& c : forged) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(statusProofMatches(c.key, c.reply));
    }
}

TEST(AnswerStatusQuery, RepliesWithTheListingAndAProofOnlyWhenListedPublicly)
{
    const ServerListing listing = servedListing();
    for (const bool publicListing : {true, false}) {
        SCOPED_TRACE(publicListing ? "public" : "private");
        std::string reply;
        ASSERT_TRUE(answerStatusQuery(writeStatusQuery(nonce), listing, listedConfig(publicListing), reply));
        StatusReply parts;
        ASSERT_TRUE(readStatusReply(reply, parts));
        EXPECT_EQ(parts.nonce, nonce);
        EXPECT_EQ(parts.listingJson, writeListingJson(listing));
        EXPECT_EQ(statusProofMatches(token, parts), publicListing);
        // An unlisted server leaves the proof empty, so the two line feeds stand side by side
        // right after the 64 characters of the nonce.
        if (!publicListing) {
            EXPECT_EQ(reply.substr(64, 2), "\n\n");
        }
    }

    std::string upper = writeStatusQuery(nonce);
    upper[70] = 'A';
    for (const std::string& query : {writeStatusQuery(nonce).substr(0, 79), writeStatusQuery(nonce) + "a", upper}) {
        std::string reply = "untouched";
        EXPECT_FALSE(answerStatusQuery(query, listing, listedConfig(true), reply));
        EXPECT_EQ(reply, "untouched");
    }
}

TEST(QueryServerStatus, ReadsTheListingOfALiveServer)
{
    const ServerListing served = servedListing();
    StatusResponder responder(served, StatusResponder::Mode::Answer, listedConfig(true));
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        ServerListing listing;
        std::string error = "stale";
        ASSERT_TRUE(queryServerStatus(host, responder.port(), listing, error, 1800)) << error;
        EXPECT_EQ(error, "");
        EXPECT_GE(listing.pingMs, 0);
        EXPECT_LT(listing.pingMs, 1800);

        // host and port come from the call, not from the reply: the served listing says 27841,
        // while the responder has a port chosen by the system. The ping varies from run to run, so
        // it is range-checked above and then copied.
        ServerListing expected = served;
        expected.host = host;
        expected.port = responder.port();
        expected.campLabel = "Wasteland";
        expected.online = true;
        expected.statusKnown = true;
        expected.pingMs = listing.pingMs;
        EXPECT_EQ(listing, expected);

        // Each call asks with a fresh nonce in the exact query form.
        std::string asked;
        // The responder stores the query before it replies, so it can be read as soon as the call
        // returns.
        EXPECT_TRUE(readStatusQuery(responder.lastQuery(), asked));
    }
    EXPECT_EQ(responder.answered(), 2);
}

TEST(QueryServerStatus, TinyTimeOutsStillAllowTheMinimumWait)
{
    StatusResponder responder(servedListing());
    // The two ends of the range. Without a minimum, 0 would leave no time for a reply, and
    // 0xFFFFFFFF becomes -1 if it is narrowed to a signed 32-bit integer.
    for (const std::uint32_t timeout : {0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(timeout);
        ServerListing listing;
        std::string error;
        EXPECT_TRUE(queryServerStatus("127.0.0.1", responder.port(), listing, error, timeout)) << error;
    }
}

TEST(QueryServerStatus, FailuresSayWhyAndLeaveTheListingUnchanged)
{
    using Mode = StatusResponder::Mode;
    const ServerListing served = servedListing();
    StatusResponder wrongNonce(served, Mode::WrongNonce);
    StatusResponder wrongKind(served, Mode::WrongKind);
    StatusResponder badListing(served, Mode::BadListing);
    StatusResponder closing(served, Mode::CloseAtOnce);
    SilentListener silent;
    SilentListener refused;
    const int refusedPort = refused.port;
    refused.close();

    const char* const address = "Server address is unavailable.";
    const char* const noConnect = "Server did not respond.";
    const char* const noReply = "Server did not respond to the status check.";
    const char* const unsupported = "Server does not support this status query.";
    struct Case {
        const char* name;
        std::string host;
        int port;
        const char* error;
    };
    // The message tells how far the call got. An unusable port or host fails before connecting,
    // and that includes a host name, although localhost is accepted above. A server that accepts
    // and then stays silent or closes gives the no-reply message, and a reply that arrives but
    // does not fit gives the last one.
    const Case cases[] = {
        {"port 0", "127.0.0.1", 0, address},
        {"host name", "example.com", 27840, address},
        {"IPv6", "::1", 27840, address},
        {"empty host", "", 27840, address},
        {"refused", "127.0.0.1", refusedPort, noConnect},
        {"never answers", "127.0.0.1", silent.port, noReply},
        {"closes unanswered", "127.0.0.1", closing.port(), noReply},
        {"other nonce", "127.0.0.1", wrongNonce.port(), unsupported},
        {"other frame kind", "127.0.0.1", wrongKind.port(), unsupported},
        {"unreadable listing", "127.0.0.1", badListing.port(), unsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a full listing, so that a field cleared or half filled on failure would show.
        ServerListing listing = served;
        std::string error;
        EXPECT_FALSE(queryServerStatus(c.host, static_cast<std::uint16_t>(c.port), listing, error, 300));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(listing, served);
    }
}

}  // namespace
}  // namespace korvale::net
