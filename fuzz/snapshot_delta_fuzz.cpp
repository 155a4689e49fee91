#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/protocol/snapshot_delta.h"

// The first input byte splits the rest into a base text and a delta. The delta is
// applied as a client would; then the applied body (or the delta bytes as a body) must
// survive a delta built by the server and applied again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = std::min<std::size_t>(data[0] * rest.size() / 255, rest.size());
    const std::string_view base = rest.substr(0, split);
    const std::string_view delta = rest.substr(split);
    std::string body;
    const bool applied = korvale::net::applyLineDelta(base, 9, delta, body);
    const std::string_view next = applied ? std::string_view(body) : delta;
    std::string rebuilt;
    if (!korvale::net::applyLineDelta(base, 9, korvale::net::buildLineDelta(base, 9, next), rebuilt)
        || rebuilt != next) {
        std::abort();
    }
    return 0;
}
