// Feeds arbitrary bytes through a real stream socket into the frame reader, cut
// into reads of fuzzer-chosen sizes, and checks that frames come out whole and
// that the receive records always cover exactly the buffered bytes. In the second
// mode the bytes are queued as frames by a sending connection instead, and every
// frame must arrive unchanged.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "net/protocol/connection.h"

namespace {

using korvale::net::Connection;

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void checkRecords(const Connection& connection)
{
    std::uint64_t total = 0;
    for (const auto& record : connection.receiveRecords()) {
        total += record.bytes;
    }
    check(total == connection.inputBytes().size());
    check(connection.receiveRecords().size() <= korvale::net::maxReceiveRecords);
}

void writeRaw(int fd, const std::uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t r = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (r <= 0) {
            return;  // the buffer is full; the rest is simply not sent
        }
        done += static_cast<std::size_t>(r);
    }
}

void takeFrames(Connection& reader, std::vector<std::pair<char, std::string>>* out)
{
    char kind = 0;
    std::string payload;
    double time = 0.0;
    for (int i = 0; i < 4096; ++i) {
        const std::size_t before = reader.inputBytes().size();
        if (!reader.nextFrame(kind, payload, &time)) {
            check(reader.inputBytes().size() == before);
            break;
        }
        check(reader.inputBytes().size() == before - payload.size() - 5);
        if (out != nullptr) {
            out->emplace_back(kind, payload);
        }
        checkRecords(reader);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        return 0;
    }
    korvale::net::configureSocket(fds[0]);
    korvale::net::configureSocket(fds[1]);
    const bool framed = (data[0] & 1) != 0;
    const std::uint64_t budget = (data[0] & 2) != 0 ? korvale::net::fullReceiveBudget : 1024;
    Connection reader(fds[0]);
    Connection writer(fds[1]);
    std::vector<std::pair<char, std::string>> queued;
    std::vector<std::pair<char, std::string>> received;

    std::size_t at = 1;
    while (at < size && !reader.failed()) {
        // Each step: one byte chooses the piece length, the piece follows.
        const std::size_t piece = std::min<std::size_t>(data[at] + 1u, size - at - 1);
        ++at;
        if (framed && piece > 0) {
            const char kind = static_cast<char>(data[at]);
            std::string payload(reinterpret_cast<const char*>(data + at + 1), piece - 1);
            writer.queueFrame(kind, payload);
            queued.emplace_back(kind, std::move(payload));
            writer.flush();
            check(!writer.failed());
        } else {
            writeRaw(fds[1], data + at, piece);
        }
        at += piece;
        reader.receive(budget);
        checkRecords(reader);
        takeFrames(reader, framed ? &received : nullptr);
    }
    if (framed) {
        // Frames of at most 256 payload bytes never approach either budget.
        check(!reader.failed());
        for (int i = 0; i < 64 && received.size() < queued.size() && !reader.failed(); ++i) {
            writer.flush();
            reader.receive(budget);
            takeFrames(reader, &received);
        }
        check(received == queued);
    }
    return 0;
}
