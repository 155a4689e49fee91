#include "net/protocol/directory_url.h"

#include <string_view>

namespace korvale::net {

bool isValidDirectoryUrl(const std::string& url)
{
    constexpr std::string_view scheme = "https://";
    if (url.size() < 8 || url.size() > 2048) {
        return false;
    }
    if (url.compare(0, scheme.size(), scheme) != 0) {
        return false;
    }
    for (const char c : url) {
        if (c < '!' || c > '~' || c == '\\' || c == '#') {
            return false;
        }
    }
    const std::size_t authorityEnd = url.find_first_of("/?#", scheme.size());
    const std::string_view authority =
        std::string_view(url).substr(scheme.size(), authorityEnd == std::string::npos
                                                        ? std::string::npos
                                                        : authorityEnd - scheme.size());
    if (authority.empty() || authority.find('@') != std::string_view::npos) {
        return false;
    }
    // Brackets and braces are curl's globbing characters; curl runs with globbing off,
    // but an address holding them is refused all the same. The one exception is the
    // pair of brackets around an IPv6 host, which must open the authority.
    std::size_t globFrom = scheme.size();
    if (authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos || close == 1 ||
            authority.substr(1, close - 1).find_first_of("[{}") != std::string_view::npos) {
            return false;
        }
        globFrom += close + 1;
    }
    return url.find_first_of("[]{}", globFrom) == std::string::npos;
}

}  // namespace korvale::net
