#include "net/server/game_server.h"

#include "net/server/game_server_impl.h"
#include "net/server/handshake_guard.h"
#include "net/directory/status_query.h"

// The server's side of the status query: anyone may ask, so answers are budgeted over
// all connections together and a connection gets one answer and is then closed. Only
// well-formed queries count against that budget, so junk cannot hide the server from
// the browsers; junk has a budget of its own per source address instead.

namespace korvale::net {

void GameServer::handleStatusQuery(ServerConnection& connection, const std::string& payload)
{
    Impl& s = *impl;
    const uint32_t address = peerAddress(connection.connection.socket());
    const auto junk = s.malformedStatusQueries.find(address);
    if (junk != s.malformedStatusQueries.end() && junk->second >= malformedStatusQueriesPerAddress) {
        connection.connection.markFailed("malformed status queries over budget");
        return;
    }
    std::string nonce;
    if (!readStatusQuery(payload, nonce)) {
        // A full table leaves further addresses uncounted: junk gets no reply either way.
        if (junk != s.malformedStatusQueries.end()) {
            ++junk->second;
        } else if (s.malformedStatusQueries.size() < maxStatusJunkAddresses) {
            s.malformedStatusQueries.emplace(address, 1u);
        }
        connection.connection.markFailed("malformed status query");
        return;
    }
    if (s.statusRepliesInWindow >= statusRepliesPerSecond) {
        connection.connection.markFailed("status query over budget");
        return;
    }
    ++s.statusRepliesInWindow;
    std::string reply;
    if (!answerStatusQuery(payload, buildListing(), s.config, reply)) {
        connection.connection.markFailed("malformed status query");
        return;
    }
    connection.connection.queueFrame('!', reply);
    connection.closing = true;
}

}  // namespace korvale::net
