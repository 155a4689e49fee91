#include "net/server/game_server.h"

#include "net/server/game_server_impl.h"
#include "net/directory/status_query.h"

// The server's side of the status query: anyone may ask, so answers are budgeted over
// all connections together and a connection gets one answer and is then closed.

namespace korvale::net {

namespace {

constexpr uint32_t statusRepliesPerSecond = 40;

}  // namespace

void GameServer::handleStatusQuery(ServerConnection& connection, const std::string& payload)
{
    Impl& s = *impl;
    if (s.statusRepliesInWindow++ >= statusRepliesPerSecond) {
        connection.connection.markFailed("status query over budget");
        return;
    }
    std::string reply;
    if (!answerStatusQuery(payload, buildListing(), s.config, reply)) {
        connection.connection.markFailed("malformed status query");
        return;
    }
    connection.connection.queueFrame('!', reply);
    connection.closing = true;
}

}  // namespace korvale::net
