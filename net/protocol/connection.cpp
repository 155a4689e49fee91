/*
 * Carries framed messages over a non-blocking TCP socket. Outgoing data goes from queueFrame into
 * the output buffer and leaves it in flush; incoming data enters the input buffer in receive and
 * is cut into frames by nextFrame. An owner therefore calls receive and then nextFrame until it
 * returns false, and calls flush after queueing. Errors are not thrown but recorded in the shared
 * failed state, which stops further sends and reads while frames already buffered can still be
 * taken.
 */
#include "net/protocol/connection.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

// Both buffers are strings with a consumed prefix: frames and sends advance an
// offset, and the prefix is erased once per receive or flush call, so taking many
// small frames off a large buffer does not move the rest every time.
//
// Receive records book the bytes of the input buffer in arrival order, one record
// per receive call at most; nextFrame consumes them with the frame's bytes, so the
// time of the last record touched is when the frame's final byte arrived.

namespace korvale::net {

namespace {

constexpr std::size_t sendChunk = 65536;
constexpr int readsPerReceive = 128;
// With 128 reads of at most 16384 bytes, one receive call takes no more than 2 MiB, so a fast peer
// cannot hold the caller in the loop.
constexpr std::size_t readChunk = 16384;

// These errors mean the socket has nothing to give or no room right now. The caller keeps its
// buffers and tries again on a later call instead of failing the connection.
bool isQuietErrno(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}

}  // namespace

std::string systemMessage(int error)
{
    return std::error_code(error, std::system_category()).message();
}

// Only differences between two results mean anything, since the clock's starting point is
// unspecified; 1,500,000,000 ns gives 1.5.
double steadySeconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) / 1e9;
}

// The state behind one connection, and the sole owner of its descriptor. The byte counts in
// records add up to input.size() - inputStart, so any code that adds or takes input must book it
// there too.
struct Connection::Impl {
    int socket = -1;
    std::string input;
    std::size_t inputStart = 0;  // bytes of input already taken as frames
    std::string output;
    std::size_t outputStart = 0;  // bytes of output already sent
    bool failed = false;
    float silence = 0.0f;  // seconds
    std::uint64_t bytesReceived = 0;
    std::uint64_t bytesSent = 0;
    std::deque<ReceiveRecord> records;
    std::string failureReason;  // why failed was set; empty while not failed

    // Keeps the first reason: later errors are consequences of it.
    void fail(std::string reason)
    {
        if (!failed) {
            failed = true;
            failureReason = std::move(reason);
        }
    }

    ~Impl()
    {
        // 0 is a valid descriptor, so only negative values count as no socket.
        if (socket >= 0) {
            ::close(socket);
        }
    }
};

Connection::Connection() : impl(std::make_unique<Impl>()) {}

Connection::Connection(int socket) : impl(std::make_unique<Impl>())
{
    impl->socket = socket;
}

Connection::~Connection() = default;

Connection::Connection(Connection&& other) : impl(std::move(other.impl))
{
    // The source gets a fresh state because the other methods dereference impl without a null
    // check.
    other.impl = std::make_unique<Impl>();
}

Connection& Connection::operator=(Connection&& other)
{
    // Without this test a self-move would swap the live state for an empty one and close the
    // socket.
    if (this != &other) {
        // The old state (and its socket) is destroyed here.
        impl = std::move(other.impl);
        other.impl = std::make_unique<Impl>();
    }
    return *this;
}

void Connection::queueFrame(char kind, std::string_view payload)
{
    const std::size_t n = payload.size();
    // Only unsent bytes count towards the limit; the sent prefix does not.
    const std::size_t pending = impl->output.size() - impl->outputStart;
    if (n > maxFramePayload) {
        impl->fail("outgoing payload of " + std::to_string(n) + " bytes is too large");
        return;
    }
    if (pending + n + 5 > maxOutputBytes) {
        impl->fail("output buffer would exceed " + std::to_string(maxOutputBytes) + " bytes");
        return;
    }
    // The length counts the kind byte but not itself. A 300-byte payload gives 301, sent as 00 00
    // 01 2D, and takes 305 bytes in the buffer. The size check above keeps the value within 32
    // bits.
    const auto length = static_cast<std::uint32_t>(n + 1);
    const char header[5] = {
        static_cast<char>((length >> 24) & 0xFF),
        static_cast<char>((length >> 16) & 0xFF),
        static_cast<char>((length >> 8) & 0xFF),
        static_cast<char>(length & 0xFF),
        kind,
    };
    impl->output.append(header, sizeof header);
    impl->output.append(payload);
}

void Connection::flush()
{
    Impl& c = *impl;
    while (c.outputStart < c.output.size() && !c.failed) {
        const std::size_t count = std::min(c.output.size() - c.outputStart, sendChunk);
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; otherwise SIGPIPE could
        // end the process. The send may take fewer bytes than offered, so the offset advances by
        // r.
        const ssize_t r = ::send(c.socket, c.output.data() + c.outputStart, count, MSG_NOSIGNAL);
        if (r > 0) {
            c.bytesSent += static_cast<std::uint64_t>(r);
            c.outputStart += static_cast<std::size_t>(r);
        } else if (r == 0) {
            c.fail("send accepted no bytes");
        } else if (errno == EINTR) {
            continue;
        } else {
            if (!isQuietErrno(errno)) {
                c.fail("send failed: " + systemMessage(errno));
            }
            break;
        }
    }
    // Runs after a failure or a full socket as well, so the unsent rest always starts at offset 0
    // afterwards.
    if (c.outputStart == c.output.size()) {
        c.output.clear();
        c.outputStart = 0;
    } else if (c.outputStart > 0) {
        c.output.erase(0, c.outputStart);
        c.outputStart = 0;
    }
}

void Connection::receive(std::uint64_t budget)
{
    Impl& c = *impl;
    // Erasing moves the buffer's contents, so views from inputBytes() must not be kept across this
    // call.
    if (c.inputStart > 0) {
        c.input.erase(0, c.inputStart);
        c.inputStart = 0;
    }
    const double now = steadySeconds();
    // Reads up to one byte more than the budget so that an overrun shows: a budget of 100 reads
    // 101 bytes at a time, a budget of 0 reads 1. Taking the minimum before adding 1 also keeps
    // the largest budget from wrapping to 0.
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(budget, readChunk - 1)) + 1;
    char buffer[readChunk];
    for (int i = 0; i < readsPerReceive && !c.failed; ++i) {
        const ssize_t r = ::recv(c.socket, buffer, chunk, 0);
        if (r > 0) {
            const auto count = static_cast<std::uint64_t>(r);
            c.bytesReceived += count;
            c.silence = 0.0f;
            c.input.append(buffer, static_cast<std::size_t>(r));
            // The time is taken once per call, so all reads of this call fall into one record.
            if (!c.records.empty() && c.records.back().time == now) {
                c.records.back().bytes += count;
            } else {
                c.records.push_back(ReceiveRecord{count, now});
                if (c.records.size() > maxReceiveRecords) {
                    // Folds the oldest record into the next and keeps the older time: 10 bytes at
                    // 1.0 s and 20 at 2.0 s become 30 at 1.0 s. No bytes are lost from the books,
                    // but a frame ending there may report too early a time.
                    c.records[1].bytes += c.records[0].bytes;
                    c.records[1].time = c.records[0].time;
                    c.records.pop_front();
                }
            }
            if (c.input.size() > budget) {
                c.fail("input exceeded the receive budget of " + std::to_string(budget) + " bytes");
            }
        } else if (r == 0) {
            c.fail("peer closed the connection");
        } else if (errno == EINTR) {
            continue;
        } else {
            if (!isQuietErrno(errno)) {
                c.fail("receive failed: " + systemMessage(errno));
            }
            break;
        }
    }
}

bool Connection::nextFrame(char& kind, std::string& payload, double* receiveTime)
{
    Impl& c = *impl;
    const std::size_t available = c.input.size() - c.inputStart;
    if (available <= 3) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.input.data() + c.inputStart);
    const std::uint32_t length = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                                 (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    // Checked as soon as four bytes are in, so a bad length fails at once instead of waiting for
    // data. Nothing is consumed, so later calls stop here too.
    if (length == 0 || length > maxFrameLength) {
        c.fail("frame length " + std::to_string(length) + " is out of range");
        return false;
    }
    const std::size_t frameBytes = std::size_t{length} + 4;
    if (available < frameBytes) {
        return false;
    }
    // A length of at least 1 guarantees that this fifth byte has arrived.
    kind = static_cast<char>(bytes[4]);
    payload.assign(c.input, c.inputStart + 5, length - 1);

    std::uint64_t left = frameBytes;
    double lastTime = 0.0;
    // With records of 6 bytes at 1.0 s and 10 at 2.0 s, an 8-byte frame uses up the first, leaves
    // 8 bytes in the second and reports 2.0 s.
    while (left > 0 && !c.records.empty()) {
        ReceiveRecord& record = c.records.front();
        lastTime = record.time;
        if (record.bytes <= left) {
            left -= record.bytes;
            c.records.pop_front();
        } else {
            record.bytes -= left;
            left = 0;
        }
    }
    if (receiveTime != nullptr) {
        *receiveTime = lastTime;
    }

    c.inputStart += frameBytes;
    if (c.inputStart == c.input.size()) {
        c.input.clear();
        c.inputStart = 0;
    }
    return true;
}

int Connection::socket() const
{
    return impl->socket;
}

bool Connection::failed() const
{
    return impl->failed;
}

void Connection::markFailed(std::string_view reason)
{
    impl->fail(std::string(reason));
}

const std::string& Connection::failureReason() const
{
    return impl->failureReason;
}

float Connection::silence() const
{
    return impl->silence;
}

void Connection::addSilence(float seconds)
{
    impl->silence += seconds;
}

std::uint64_t Connection::bytesReceived() const
{
    return impl->bytesReceived;
}

std::uint64_t Connection::bytesSent() const
{
    return impl->bytesSent;
}

// The view points into the buffer and is valid only until the next receive or nextFrame call.
std::string_view Connection::inputBytes() const
{
    return std::string_view(impl->input).substr(impl->inputStart);
}

std::string_view Connection::outputBytes() const
{
    return std::string_view(impl->output).substr(impl->outputStart);
}

const std::deque<ReceiveRecord>& Connection::receiveRecords() const
{
    return impl->records;
}

void configureSocket(int socket)
{
    // Existing flags are read first so that O_NONBLOCK is added to them. The loops in receive and
    // flush rely on it: on a blocking socket they would wait where they now stop.
    const int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags >= 0) {
        ::fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    }
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool makeIPv4Address(const std::string& address, std::uint16_t port, sockaddr_in& out)
{
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    const std::string text = address == "localhost" ? std::string("127.0.0.1") : address;
    // inet_pton returns 0 for malformed text. By then out has already been overwritten, so its old
    // contents are gone even on false.
    return ::inet_pton(AF_INET, text.c_str(), &out.sin_addr) == 1;
}

}  // namespace korvale::net
