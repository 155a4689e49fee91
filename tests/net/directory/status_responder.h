/*
 * Runs a loopback TCP server on one worker thread, so that a test can query it over a real
 * connection. The constructor opens the port and starts the worker; run accepts connections, and
 * serve reads a query, builds the reply and sends it. Each poll also watches a wake pipe, and a
 * held query waits on a condition variable, so the destructor can end either wait.
 */
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/protocol/connection.h"
#include "net/directory/listing_json.h"
#include "net/protocol/server_config.h"
#include "net/directory/status_query.h"

namespace korvale::test {

// A small server on a loopback port that answers status queries one connection at a
// time with the same reply functions the game server uses, or misbehaves as told.
class StatusResponder {
public:
    enum class Mode {
        Answer,       // the proper reply
        WrongNonce,   // a reply echoing another nonce
        WrongKind,    // the reply in a notice frame
        BadListing,   // a reply whose listing is not listing JSON
        CloseAtOnce,  // closes every connection unread
        Hold,         // reads the query, answers only after release()
    };

    explicit StatusResponder(net::ServerListing served, Mode how = Mode::Answer, net::ServerConfig config = {})
        : listing(std::move(served)), mode(how), serverConfig(std::move(config))
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so the system picks a free one and getsockname reads it back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 16) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::pipe2(wake, O_CLOEXEC) != 0) {
            throw std::runtime_error("status responder could not listen");
        }
        boundPort = ntohs(address.sin_port);
        // Started last, because run uses the listener and the wake pipe without a lock.
        worker = std::thread([this] { run(); });
    }

    ~StatusResponder()
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        // The worker may be in either kind of wait, so both are signalled. The byte is never read,
        // which keeps the pipe readable for later polls. The descriptors are closed after join,
        // when nothing polls them any more.
        released.notify_all();
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(wake[1], &byte, 1);
        worker.join();
        ::close(wake[0]);
        ::close(wake[1]);
        ::close(listener);
    }

    StatusResponder(const StatusResponder&) = delete;
    StatusResponder& operator=(const StatusResponder&) = delete;

    std::uint16_t port() const { return boundPort; }
    int answered() const { return replies.load(); }
    // The last '?' payload received.
    std::string lastQuery() const
    {
        const std::lock_guard lock(mutex);
        return query;
    }
    // Lets held queries be answered, now and from then on.
    void release()
    {
        {
            const std::lock_guard lock(mutex);
            holding = false;
        }
        released.notify_all();
    }

private:
    void run()
    {
        while (true) {
            pollfd entries[2] = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0 || entries[1].revents != 0) {
                return;
            }
            const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted >= 0) {
                // Served on this thread, so further connections wait in the listen queue.
                serve(net::Connection(accepted));
            }
        }
    }

    // Waits up to five seconds for the socket; false once the responder is stopping.
    bool waitFor(const net::Connection& connection, short events)
    {
        pollfd entries[2] = {{connection.socket(), events, 0}, {wake[0], POLLIN, 0}};
        // A time-out or a poll error gives false as well.
        return ::poll(entries, 2, 5000) > 0 && entries[1].revents == 0;
    }

    void serve(net::Connection connection)
    {
        if (mode == Mode::CloseAtOnce) {
            return;
        }
        net::configureSocket(connection.socket());
        char kind = 0;
        std::string payload;
        // A frame may arrive in pieces, so buffered input is tried first and more is read only
        // when no frame is complete.
        while (!connection.nextFrame(kind, payload)) {
            if (connection.failed() || !waitFor(connection, POLLIN)) {
                return;
            }
            connection.receive(8192);
        }
        {
            std::unique_lock lock(mutex);
            // Stored before the wait, so lastQuery shows a query that is still held. The wait
            // gives up the lock, which lets release and the destructor change the flags; outside
            // Hold mode it ends at once.
            query = payload;
            released.wait(lock, [this] { return stopping || !holding || mode != Mode::Hold; });
            if (stopping) {
                return;
            }
        }
        std::string reply;
        if (kind != '?' || !net::answerStatusQuery(payload, listing, serverConfig, reply)) {
            return;
        }
        char replyKind = '!';
        if (mode == Mode::WrongNonce) {
            // The reply begins with the nonce. Putting one hex digit in place of another, such as
            // a for 0, keeps the reply well formed, so it can be refused only by comparing nonces.
            reply[0] = reply[0] == 'a' ? 'b' : 'a';
        } else if (mode == Mode::WrongKind) {
            replyKind = 'N';
        } else if (mode == Mode::BadListing) {
            net::StatusReply parts;
            net::readStatusReply(reply, parts);
            parts.listingJson = "{\"id\":\"nothing\"}";
            reply = net::writeStatusReply(parts);
        }
        connection.queueFrame(replyKind, reply);
        // One flush may send part of the frame, so this repeats until the buffer is empty, waiting
        // for room in between.
        while (!connection.outputBytes().empty() && !connection.failed()) {
            connection.flush();
            if (!connection.outputBytes().empty() && !waitFor(connection, POLLOUT)) {
                return;
            }
        }
        ++replies;
    }

    // These three are const, so the worker can read them without the lock.
    const net::ServerListing listing;
    const Mode mode;
    const net::ServerConfig serverConfig;
    int listener = -1;
    int wake[2] = {-1, -1};
    std::uint16_t boundPort = 0;
    mutable std::mutex mutex;  // guards query, holding and stopping
    std::condition_variable released;
    std::string query;
    // Matters in Hold mode alone; once release clears it, it stays false.
    bool holding = true;
    bool stopping = false;
    std::atomic<int> replies{0};
    std::thread worker;
};

}  // namespace korvale::test
