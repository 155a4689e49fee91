#include "net/protocol/random_source.h"

#include <cerrno>
#include <stdexcept>

#include <sys/random.h>
#include <sys/types.h>

namespace korvale::net {

void fillRandomBytes(void* out, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    // getrandom waits until the kernel's pool is seeded, then may return short when a
    // signal arrives: ask again for the rest. Any other error is a failure.
    while (done < size) {
        const ssize_t got = ::getrandom(bytes + done, size - done, 0);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (!(got < 0 && errno == EINTR)) {
            throw std::runtime_error("Could not read the system random device.");
        }
    }
}

}  // namespace korvale::net
