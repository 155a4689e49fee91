/*
 * Exercises Connection over real loopback TCP sockets, and without a socket where only queueing
 * matters. On the wire a frame is a four-byte big-endian length, which counts the kind byte and
 * the payload, then the kind byte, then the payload. A typical test pushes raw bytes into `far`
 * with sendAll, pumps receive() through receiveUntil until the input buffer reaches a known size,
 * and only then calls nextFrame, so results do not depend on how TCP splits the data. Failure is
 * sticky state read through failed() and failureReason(). Tests close `far` themselves, but leave
 * a descriptor handed to a Connection to that object.
 */
#include "net/protocol/connection.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace korvale::net {
namespace {

// A connected loopback TCP pair: `near` goes into a Connection, `far` is the raw peer.
struct SocketPair {
    // -1 is never a valid descriptor, so an end that was not opened cannot be mistaken for
    // descriptor 0.
    int near = -1;
    int far = -1;
};

// Builds both ends in one thread. This works because the kernel completes the handshake into the
// listen backlog, so connect() returns before accept() is called.
SocketPair loopbackPair()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_GE(listener, 0);
    sockaddr_in address{};
    // Port 0 lets the kernel pick a free port, so tests running side by side do not collide.
    EXPECT_TRUE(makeIPv4Address("127.0.0.1", 0, address));
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    // Overwrites `address` with the port actually chosen; the connect below would otherwise aim at
    // port 0.
    EXPECT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    SocketPair pair;
    pair.far = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(::connect(pair.far, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    pair.near = ::accept(listener, nullptr, nullptr);
    EXPECT_GE(pair.near, 0);
    ::close(listener);
    // Only the near end is configured here. `far` stays blocking, which lets sendAll wait for
    // buffer space instead of failing.
    configureSocket(pair.near);
    return pair;
}

// Loops because send() may accept only part of the bytes. MSG_NOSIGNAL turns a closed peer into an
// error return; without it SIGPIPE could end the whole test process. A failed ASSERT leaves only
// this helper, and the calling test continues.
void sendAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t r = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        ASSERT_GT(r, 0) << std::strerror(errno);
        done += static_cast<std::size_t>(r);
    }
}

// Takes the length separately from the payload so that a test can send a header that does not
// match its body. Each cast keeps the low 8 bits of the shifted value: length 6 becomes the bytes
// 0, 0, 0, 6.
std::string frameBytes(std::uint32_t length, char kind, const std::string& payload)
{
    std::string bytes;
    bytes += static_cast<char>(length >> 24);
    bytes += static_cast<char>(length >> 16);
    bytes += static_cast<char>(length >> 8);
    bytes += static_cast<char>(length);
    bytes += kind;
    return bytes + payload;
}

// The extra 1 is the kind byte: "hello" gives length 6 and 10 bytes on the wire.
std::string frameOf(char kind, const std::string& payload)
{
    return frameBytes(static_cast<std::uint32_t>(payload.size() + 1), kind, payload);
}

// Receives until `done` holds, waiting on the socket between calls; bounded.
bool receiveUntil(Connection& connection, std::uint64_t budget, const std::function<bool()>& done)
{
    // Checks `done` before reading, so a condition that already holds consumes nothing. The bound
    // is 400 waits of up to 50 ms, about 20 seconds, after which a missing byte becomes a test
    // failure instead of a hang.
    for (int i = 0; i < 400 && !done(); ++i) {
        pollfd p{connection.socket(), POLLIN, 0};
        ::poll(&p, 1, 50);
        // Runs even when poll() timed out, so it relies on the socket being non-blocking.
        connection.receive(budget);
    }
    // Asks once more, because the last permitted round may be the one that met the condition.
    return done();
}

// Sums the records so that tests can compare them with the input buffer: together they account for
// exactly the bytes not yet taken as frames.
std::uint64_t recordedBytes(const Connection& connection)
{
    std::uint64_t total = 0;
    for (const ReceiveRecord& record : connection.receiveRecords()) {
        total += record.bytes;
    }
    return total;
}

TEST(Connection, FramesOfEverySizeArriveWholeAndInOrder)
{
    const SocketPair pair = loopbackPair();
    // Both ends must be non-blocking here. One thread alternates between sending and receiving,
    // and a blocking send of the 3,000,000-byte payload could wait for a reader that never gets
    // its turn.
    configureSocket(pair.far);
    Connection sender(pair.far);
    Connection receiver(pair.near);
    std::vector<std::pair<char, std::string>> sent = {
        {'Q', ""},
        {'N', "x"},
        {'S', std::string(100000, 'a')},
        {'D', std::string(3000000, 'b')},
        {'T', "last"},
    };
    // One odd byte deep inside a uniform payload, so that chunks put together in the wrong order
    // do not compare equal.
    sent[3].second[1234567] = 'z';
    for (const auto& [kind, payload] : sent) {
        sender.queueFrame(kind, payload);
    }
    std::vector<std::pair<char, std::string>> received;
    // Each round moves whatever the socket buffers allow; the large frame needs many rounds. The
    // count is bounded so that a stall ends the test.
    for (int i = 0; i < 2000 && received.size() < sent.size(); ++i) {
        sender.flush();
        pollfd p{receiver.socket(), POLLIN, 0};
        ::poll(&p, 1, 20);
        receiver.receive(fullReceiveBudget);
        char kind = 0;
        std::string payload;
        // A single receive can complete several small frames, so the buffer is drained before
        // waiting again.
        while (receiver.nextFrame(kind, payload)) {
            received.emplace_back(kind, payload);
        }
        ASSERT_FALSE(sender.failed());
        ASSERT_FALSE(receiver.failed());
    }
    EXPECT_TRUE(received == sent);
    EXPECT_TRUE(sender.outputBytes().empty());
    std::uint64_t total = 0;
    for (const auto& frame : sent) {
        // Four length bytes and one kind byte are added per frame. The payloads sum to 3100005 and
        // the five headers add 25, giving 3100030.
        total += frame.second.size() + 5;
    }
    EXPECT_EQ(sender.bytesSent(), total);
    EXPECT_EQ(receiver.bytesReceived(), total);
    // Records describe unread input only, so none remain once the last frame has been taken.
    EXPECT_TRUE(receiver.receiveRecords().empty());
}

TEST(Connection, SplitFrameWaitsForItsLastByteAndReportsThatReadTime)
{
    const SocketPair pair = loopbackPair();
    Connection connection(pair.near);
    const std::string frame = frameOf('C', "hello");
    char kind = 0;
    std::string payload;
    double previousTime = 0.0;
    // Stops one byte short of the end: the frame has 10 bytes, and after each of the first 9
    // nextFrame must return false without consuming input or failing.
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
        sendAll(pair.far, frame.substr(i, 1));
        // Waiting for each byte before sending the next gives every byte a read of its own, and so
        // a read time of its own.
        ASSERT_TRUE(receiveUntil(connection, fullReceiveBudget, [&] { return connection.inputBytes().size() == i + 1; }));
        EXPECT_FALSE(connection.nextFrame(kind, payload));
        EXPECT_FALSE(connection.failed());
        previousTime = connection.receiveRecords().back().time;
    }
    sendAll(pair.far, frame.substr(frame.size() - 1));
    ASSERT_TRUE(receiveUntil(connection, fullReceiveBudget, [&] { return connection.inputBytes().size() == frame.size(); }));
    const double lastRead = connection.receiveRecords().back().time;
    double time = -1.0;
    ASSERT_TRUE(connection.nextFrame(kind, payload, &time));
    EXPECT_EQ(kind, 'C');
    EXPECT_EQ(payload, "hello");
    // The reported time belongs to the read that completed the frame, not to the one that started
    // it.
    EXPECT_EQ(time, lastRead);
    EXPECT_GT(time, previousTime);
    EXPECT_TRUE(connection.inputBytes().empty());
    ::close(pair.far);
}

TEST(Connection, MergedFramesShareTheirReadTime)
{
    const SocketPair pair = loopbackPair();
    Connection connection(pair.near);
    const std::string third = frameOf('c', "three");
    // One send carries two whole frames and the first 6 of the third frame's 10 bytes.
    sendAll(pair.far, frameOf('a', "one") + frameOf('b', "") + third.substr(0, 6));
    // 8 bytes for "one" with its header, 5 for the empty frame and 6 of the third: 19 in all.
    const std::size_t firstBatch = 8 + 5 + 6;
    ASSERT_TRUE(receiveUntil(connection, fullReceiveBudget, [&] { return connection.inputBytes().size() == firstBatch; }));
    // The whole batch came in through one read, so it has one record and one time to share.
    ASSERT_EQ(connection.receiveRecords().size(), 1u);
    sendAll(pair.far, third.substr(6));
    ASSERT_TRUE(receiveUntil(connection, fullReceiveBudget,
                             [&] { return connection.inputBytes().size() == firstBatch + third.size() - 6; }));
    ASSERT_EQ(connection.receiveRecords().size(), 2u);
    const double firstRead = connection.receiveRecords().front().time;
    const double secondRead = connection.receiveRecords().back().time;

    char kind = 0;
    std::string payload;
    double times[3] = {};
    std::string kinds;
    for (double& time : times) {
        ASSERT_TRUE(connection.nextFrame(kind, payload, &time));
        kinds += kind;
        // Taking a frame must trim the records along with the buffer. The unread bytes go from 23
        // to 15, then 10, then 0.
        EXPECT_EQ(recordedBytes(connection), connection.inputBytes().size());
    }
    EXPECT_EQ(kinds, "abc");
    EXPECT_EQ(payload, "three");
    EXPECT_EQ(times[0], firstRead);
    EXPECT_EQ(times[1], firstRead);
    // The third frame began in the first read but ended in the second, and the later time counts.
    EXPECT_EQ(times[2], secondRead);
    ::close(pair.far);
}

TEST(Connection, LengthFieldIsCheckedBeforeAnythingIsBuffered)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool failed;
        bool frame;
        const char* reason;
    };
    // The accepted lengths run from 1 to maxFrameLength, which is 8388608. A bad length fails as
    // soon as its four bytes are there, even with no kind byte behind them, as in the huge case.
    // Three bytes do not yet form a length, so they neither fail nor yield a frame. The explicit
    // sizes on the string literals keep their zero bytes.
    const Case cases[] = {
        {"zero length", frameBytes(0, 'H', ""), true, false, "frame length 0 is out of range"},
        {"one past the limit", frameBytes(maxFrameLength + 1, 'S', ""), true, false,
         "frame length 8388609 is out of range"},
        {"largest length waits for its bytes", frameBytes(maxFrameLength, 'S', "abc"), false, false, ""},
        {"length one is an empty frame", frameBytes(1, 'Q', ""), false, true, ""},
        {"three bytes are not yet a frame", std::string("\0\0\0", 3), false, false, ""},
        {"huge length", std::string("\xff\xff\xff\xff", 4), true, false, "frame length 4294967295 is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SocketPair pair = loopbackPair();
        Connection connection(pair.near);
        sendAll(pair.far, c.bytes);
        ASSERT_TRUE(receiveUntil(connection, fullReceiveBudget,
                                 [&] { return connection.inputBytes().size() == c.bytes.size(); }));
        char kind = 0;
        // Starts non-empty so that the empty-frame case proves nextFrame clears the previous
        // contents.
        std::string payload = "untouched";
        EXPECT_EQ(connection.nextFrame(kind, payload), c.frame);
        EXPECT_EQ(connection.failed(), c.failed);
        EXPECT_EQ(connection.failureReason(), c.reason);
        if (c.frame) {
            EXPECT_EQ(kind, 'Q');
            EXPECT_EQ(payload, "");
        }
        ::close(pair.far);
    }
}

TEST(Connection, QueueingRefusesOversizePayloadsAndAFullOutputBuffer)
{
    {
        // No socket is needed, since queueFrame only appends to the output buffer.
        Connection connection;
        connection.queueFrame('S', std::string(maxFramePayload, 'p'));
        EXPECT_FALSE(connection.failed());
        EXPECT_EQ(connection.outputBytes().size(), maxFramePayload + 5);
        // The largest payload is one byte below the largest length: 8388607 plus the kind byte is
        // 8388608, or 0x00800000, written high byte first.
        EXPECT_EQ(connection.outputBytes().substr(0, 5), std::string("\x00\x80\x00\x00S", 5));
    }
    {
        Connection connection;
        connection.queueFrame('S', std::string(maxFramePayload + 1, 'p'));
        EXPECT_TRUE(connection.failed());
        EXPECT_EQ(connection.failureReason(), "outgoing payload of 8388608 bytes is too large");
        // A refused payload leaves nothing behind, not even a header that would break the stream.
        EXPECT_TRUE(connection.outputBytes().empty());
    }
    // Fill the buffer to 16 MiB - 5 - n (two big frames and a filler), then queue n more.
    const std::size_t n = 100;
    for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(extra);
        Connection connection;
        // With extra 0 the buffer holds 16777111 bytes, and the last frame adds 105 to reach
        // exactly 16777216, which is allowed. With extra 1 it would end one byte over and is
        // refused.
        const std::size_t target = maxOutputBytes - 5 - n + extra;
        connection.queueFrame('S', std::string(maxFramePayload, 'a'));
        const std::size_t left = target - connection.outputBytes().size();
        // Subtracts the filler's own 5 header bytes so that the buffer lands exactly on the
        // target.
        connection.queueFrame('S', std::string(left - 5, 'b'));
        ASSERT_EQ(connection.outputBytes().size(), target);
        ASSERT_FALSE(connection.failed());
        connection.queueFrame('N', std::string(n, 'c'));
        EXPECT_EQ(connection.failed(), extra == 1);
        // A refusal leaves the earlier output unchanged; no partial frame is appended.
        EXPECT_EQ(connection.outputBytes().size(), extra == 1 ? target : maxOutputBytes);
    }
}

TEST(Connection, ReceivingMoreThanTheBudgetFails)
{
    const SocketPair pair = loopbackPair();
    Connection connection(pair.near);
    sendAll(pair.far, std::string(1024, 'x'));
    // Exactly the budget is still allowed; the single byte sent afterwards tips it over.
    ASSERT_TRUE(receiveUntil(connection, 1024, [&] { return connection.inputBytes().size() == 1024; }));
    EXPECT_FALSE(connection.failed());
    sendAll(pair.far, "y");
    EXPECT_TRUE(receiveUntil(connection, 1024, [&] { return connection.failed(); }));
    // The excess byte is read and kept, which is how the overrun is noticed.
    EXPECT_EQ(connection.inputBytes().size(), 1025u);
    EXPECT_EQ(connection.failureReason(), "input exceeded the receive budget of 1024 bytes");
    // A later failure does not hide the first reason.
    connection.markFailed("closed by its owner");
    EXPECT_EQ(connection.failureReason(), "input exceeded the receive budget of 1024 bytes");
    ::close(pair.far);
}

TEST(Connection, PeerCloseFailsButKeepsBufferedFrames)
{
    const SocketPair pair = loopbackPair();
    Connection connection(pair.near);
    sendAll(pair.far, frameOf('E', "Go away.") + frameOf('N', "late"));
    ::close(pair.far);
    // Waits for the end of the stream, by which time both frames have been read into the buffer.
    ASSERT_TRUE(receiveUntil(connection, fullReceiveBudget, [&] { return connection.failed(); }));
    EXPECT_EQ(connection.failureReason(), "peer closed the connection");
    char kind = 0;
    std::string payload;
    // nextFrame still hands out complete frames after a failure, so a peer's parting message is
    // not lost.
    ASSERT_TRUE(connection.nextFrame(kind, payload));
    EXPECT_EQ(payload, "Go away.");
    ASSERT_TRUE(connection.nextFrame(kind, payload));
    EXPECT_EQ(payload, "late");
    EXPECT_FALSE(connection.nextFrame(kind, payload));
}

TEST(Connection, SendingToAClosedPeerFailsWithoutASignal)
{
    const SocketPair pair = loopbackPair();
    Connection connection(pair.near);
    ::close(pair.far);
    // Needs several rounds: the first send after the peer closes can still succeed, and the error
    // appears only once the peer's reset has come back.
    for (int i = 0; i < 400 && !connection.failed(); ++i) {
        // Queue only into an empty buffer, so the output limit cannot be what fails.
        if (connection.outputBytes().empty()) {
            connection.queueFrame('M', std::string(65536, 'm'));
        }
        connection.flush();
        pollfd p{connection.socket(), POLLOUT, 0};
        ::poll(&p, 1, 20);
    }
    EXPECT_TRUE(connection.failed());
    // Compares only the start of the reason, since the system error text after it can vary.
    EXPECT_EQ(connection.failureReason().rfind("send failed: ", 0), 0u) << connection.failureReason();
}

TEST(Connection, ReceiveRecordsStayBoundedByMergingTheOldest)
{
    const SocketPair pair = loopbackPair();
    Connection connection(pair.near);
    // One read more than the limit, so exactly one merge takes place.
    const int calls = static_cast<int>(maxReceiveRecords) + 1;
    for (int i = 0; i < calls; ++i) {
        sendAll(pair.far, "r");
        ASSERT_TRUE(receiveUntil(connection, fullReceiveBudget,
                                 [&] { return connection.inputBytes().size() == static_cast<std::size_t>(i + 1); }));
    }
    const auto& records = connection.receiveRecords();
    ASSERT_EQ(records.size(), maxReceiveRecords);
    // The two oldest one-byte records became one of 2 bytes; the newer ones keep their own sizes
    // and times.
    EXPECT_EQ(records.front().bytes, 2u);
    EXPECT_EQ(records[1].bytes, 1u);
    EXPECT_LT(records.front().time, records[1].time);
    // Merging may blur old times but must not lose bytes, or the records would no longer match the
    // buffer.
    EXPECT_EQ(recordedBytes(connection), static_cast<std::uint64_t>(calls));
    ::close(pair.far);
}

TEST(Connection, MovingHandsOverTheSocketAndClosesTheTargets)
{
    const SocketPair first = loopbackPair();
    const SocketPair second = loopbackPair();
    Connection a(first.near);
    a.queueFrame('P', "1");
    Connection b(second.near);

    // Assignment has two duties: close the descriptor `b` held before, and leave `a` without one
    // so that the socket has a single owner.
    b = std::move(a);
    EXPECT_EQ(b.socket(), first.near);
    // Queued output moves too: four length bytes, the kind byte and "1".
    EXPECT_EQ(b.outputBytes().size(), 6u);
    EXPECT_EQ(a.socket(), -1);
    EXPECT_TRUE(a.outputBytes().empty());

    // The target's old socket was closed: its peer sees the end of the stream.
    char byte = 0;
    pollfd p{second.far, POLLIN, 0};
    // The wait is limited to 2 seconds, so a descriptor left open shows up as a failure and not as
    // a blocked recv().
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    // A result of 0 from recv() means the end of the stream.
    EXPECT_EQ(::recv(second.far, &byte, 1, 0), 0);

    Connection c(std::move(b));
    EXPECT_EQ(c.socket(), first.near);
    EXPECT_EQ(b.socket(), -1);
    c.flush();
    // The frame queued on `a` is sent after two moves, so both socket and buffer stayed usable.
    EXPECT_EQ(c.bytesSent(), 6u);
    ::close(first.far);
    ::close(second.far);
}

TEST(Connection, ConfigureSocketMakesItNonBlocking)
{
    const SocketPair pair = loopbackPair();
    // loopbackPair already called configureSocket on this end, so the flag can be read directly.
    EXPECT_NE(::fcntl(pair.near, F_GETFL, 0) & O_NONBLOCK, 0);
    Connection connection(pair.near);
    connection.receive(fullReceiveBudget);  // nothing to read: returns at once
    EXPECT_FALSE(connection.failed());
    ::close(pair.far);
}

TEST(MakeIPv4Address, AcceptsDottedAddressesAndLocalhostOnly)
{
    struct Case {
        const char* text;
        bool ok;
        const char* address;
    };
    const Case cases[] = {
        {"localhost", true, "127.0.0.1"},
        {"127.0.0.1", true, "127.0.0.1"},
        {"0.0.0.0", true, "0.0.0.0"},
        {"10.1.2.3", true, "10.1.2.3"},
        {"LOCALHOST", false, ""},
        {"example.com", false, ""},
        {"::1", false, ""},
        {"", false, ""},
        {"1.2.3", false, ""},
        {"256.1.1.1", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        sockaddr_in address{};
        // The zeroed family and the odd port are there to be overwritten. The two checks below run
        // for refused texts too, so family and port are set whether or not the address parses.
        address.sin_port = 1;
        EXPECT_EQ(makeIPv4Address(c.text, 27840, address), c.ok);
        EXPECT_EQ(address.sin_family, AF_INET);
        EXPECT_EQ(ntohs(address.sin_port), 27840);
        if (c.ok) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
            EXPECT_STREQ(text, c.address);
        }
    }
}

}  // namespace
}  // namespace korvale::net
