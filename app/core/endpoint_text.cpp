/*
 * Turns a typed server address into an IPv4 host and port, and blanks addresses out of text. Both
 * public functions share one loose test for a dotted quad, which looks only for digits and three
 * dots. parseEndpoint then checks the length and range of each part, while hideAddresses stays
 * with the loose shape and so also hides quads that could never be connected to.
 */
#include "app/core/endpoint_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "hosting/connection_profiles.h"

namespace korvale {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '-' || c == '.' || c == ':' ||
           c == '_';
}

bool isDottedQuadShape(const std::string& host)
{
    return std::count(host.begin(), host.end(), '.') == 3 &&
           std::all_of(host.begin(), host.end(), [](char c) { return isDigit(c) || c == '.'; });
}

bool isAddressToken(const std::string& token)
{
    const std::size_t colon = token.rfind(':');
    const std::string host = colon == std::string::npos ? token : token.substr(0, colon);
    // A quad counts whatever follows its last colon, so one with a malformed port is hidden too.
    if (isDottedQuadShape(host)) {
        return true;
    }
    if (colon == std::string::npos) {
        return false;
    }
    const std::string port = token.substr(colon + 1);
    // A clock time such as "12:30" stays readable, because its host part has no dot.
    return !port.empty() && std::all_of(port.begin(), port.end(), isDigit) &&
           (host == "localhost" || host.find('.') != std::string::npos);
}

}  // namespace

bool parseEndpoint(const std::string& text, std::string& host, uint16_t& port)
{
    const std::string normalized = normalizeEndpoint(text);
    const std::size_t colon = normalized.rfind(':');
    host = colon == std::string::npos ? normalized : normalized.substr(0, colon);
    unsigned long value = static_cast<unsigned long>(defaultServerPort);
    if (host.empty()) {
        return false;
    }
    if (colon != std::string::npos) {
        const std::string portText = normalized.substr(colon + 1);
        if (portText.empty()) {
            return false;
        }
        // strtoul reports overflow through errno but never clears it, so an error left by an
        // earlier call would reject a good port.
        errno = 0;
        char* end = nullptr;
        value = std::strtoul(portText.c_str(), &end, 10);
        if (errno != 0 || end == portText.c_str() || *end != '\0' || value < 1 || value > 65535) {
            return false;
        }
    }
    if (host == "localhost") {
        host = "127.0.0.1";
    }
    if (!isDottedQuadShape(host) || host.back() == '.') {
        return false;
    }
    std::size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = part < 3 ? host.find('.', start) : host.size();
        const std::size_t length = dot - start;
        if (length < 1 || length > 3 || std::stoi(host.substr(start, length)) > 255) {
            return false;
        }
        start = dot + 1;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

std::string hideAddresses(std::string text)
{
    constexpr std::string_view hidden = "[address hidden]";
    std::size_t at = 0;
    while (at < text.size()) {
        if (!isTokenChar(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && isTokenChar(text[end])) {
            ++end;
        }
        // A full stop ending a sentence is not part of the address before it.
        std::size_t coreEnd = end;
        while (coreEnd > at && text[coreEnd - 1] == '.') {
            --coreEnd;
        }
        if (coreEnd > at && isAddressToken(text.substr(at, coreEnd - at))) {
            text.replace(at, coreEnd - at, hidden);
            // Steps over the replacement and the full stops kept after it. For "1.2.3.4." end is 8
            // and coreEnd 7, so at becomes 16 + 1 = 17, the end of the new text.
            at += hidden.size() + (end - coreEnd);
        } else {
            at = end;
        }
    }
    return text;
}

}  // namespace korvale
