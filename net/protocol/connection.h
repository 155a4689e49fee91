#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

struct sockaddr_in;

namespace korvale::net {

// Largest frame length field a peer may send: payload + the kind byte.
constexpr std::uint32_t maxFrameLength = 8388608;
// Largest payload that can be queued (the payload of a maxFrameLength frame).
constexpr std::size_t maxFramePayload = maxFrameLength - 1;
// Output buffer bound, counted with the frame being queued.
constexpr std::size_t maxOutputBytes = 16777216;
// Receive budget of clients and of joined server connections.
constexpr std::uint64_t fullReceiveBudget = 16777216;
// Bound of the receive-record queue; older records merge beyond it.
constexpr std::size_t maxReceiveRecords = 1024;

// Bytes booked by one receive call and the steady time of that call.
struct ReceiveRecord {
    std::uint64_t bytes = 0;
    double time = 0.0;  // steady-clock seconds
};

// The system's description of an errno value.
std::string systemMessage(int error);

// Steady-clock seconds (monotonic nanoseconds / 1e9), the time base of the network code.
double steadySeconds();

// One non-blocking framed TCP stream. Frames are a 4-byte big-endian length
// (payload + 1), a kind byte and the payload. Every error only marks the
// connection failed; the owner closes it. Moving leaves the source empty
// (no socket, no buffered bytes); moving into a connection closes its socket.
class Connection {
public:
    Connection();
    // Takes ownership of the descriptor; -1 means none.
    explicit Connection(int socket);
    ~Connection();
    Connection(Connection&& other);
    Connection& operator=(Connection&& other);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Appends a frame to the output buffer; marks failed and appends nothing when the
    // payload is longer than maxFramePayload or the buffer would exceed maxOutputBytes.
    void queueFrame(char kind, std::string_view payload);
    // Hands what the socket takes now to it, 64 KiB per send.
    void flush();
    // Reads what the socket has now; fails when more than budget bytes are buffered.
    void receive(std::uint64_t budget);
    // Takes the oldest complete frame; receiveTime (when given) gets the steady time
    // of the read that delivered its last byte. False when none is complete or the
    // length field is out of range (which also marks failed).
    bool nextFrame(char& kind, std::string& payload, double* receiveTime = nullptr);

    int socket() const;
    bool failed() const;
    // Never cleared once set; the first reason is kept.
    void markFailed(std::string_view reason);
    // Why the connection failed, for the owner's log; empty while it has not.
    const std::string& failureReason() const;
    // Seconds since bytes last arrived; owners add their elapsed time each step.
    float silence() const;
    void addSilence(float seconds);
    std::uint64_t bytesReceived() const;
    std::uint64_t bytesSent() const;
    // Received bytes not yet taken as frames.
    std::string_view inputBytes() const;
    // Queued bytes not yet handed to the socket.
    std::string_view outputBytes() const;
    // Oldest first; they cover exactly inputBytes().
    const std::deque<ReceiveRecord>& receiveRecords() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// O_NONBLOCK and TCP_NODELAY; failures are ignored.
void configureSocket(int socket);

// Fills an IPv4 address; "localhost" means 127.0.0.1, anything else must be a
// dotted IPv4 address (no host names, no IPv6). False when the text is neither.
bool makeIPv4Address(const std::string& address, std::uint16_t port, sockaddr_in& out);

}  // namespace korvale::net
