#include "net/protocol/random_hex.h"

#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace korvale::net {

std::string randomHexNonce()
{
    std::uint32_t values[8] = {};
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("Could not read the system random device.");
    }
    auto* bytes = reinterpret_cast<unsigned char*>(values);
    std::size_t done = 0;
    while (done < sizeof values) {
        const ssize_t r = ::read(fd, bytes + done, sizeof values - done);
        if (r > 0) {
            done += static_cast<std::size_t>(r);
        } else if (!(r < 0 && errno == EINTR)) {
            ::close(fd);
            throw std::runtime_error("Could not read the system random device.");
        }
    }
    ::close(fd);

    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (const std::uint32_t value : values) {
        for (int shift = 28; shift >= 0; shift -= 4) {
            text += digits[(value >> shift) & 0xFu];
        }
    }
    return text;
}

}  // namespace korvale::net
