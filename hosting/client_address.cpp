/*
 * Keeps the address a client uses to reach a managed server, as one line in the server's profile
 * directory. Saving and loading both pass the text through the same parser, which reduces it to a
 * plain IPv4 address and port. The server's port, found first, completes an address given without
 * one and forms the loopback fallback. That fallback is not stored: saving it deletes the file,
 * and loading yields it whenever no usable line is found.
 */
#include "hosting/client_address.h"

#include <cerrno>
#include <charconv>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hosting/connection_profiles.h"
#include "hosting/hosting_files.h"
#include "hosting/hosting_manager.h"
#include "net/protocol/random_source.h"
#include "net/protocol/server_config.h"
#include "save/durable_file.h"

namespace korvale {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t addressFileLimit = 512;

std::string hex(std::uint64_t value)
{
    // 64 bits need at most 16 hex digits. to_chars writes no terminator, so the string is cut at
    // the returned end.
    char buffer[17];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, 16).ptr;
    return std::string(buffer, end);
}

// Empty text passes, so callers test for that first. A minus sign is refused here, which
// from_chars would accept.
bool allDigits(std::string_view text)
{
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool isCanonicalIpv4(std::string_view host)
{
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = host.find('.', start);
        const std::string_view part = host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
        if (part.empty() || part.size() > 3 || !allDigits(part) || (part.size() > 1 && part[0] == '0')) {
            return false;
        }
        int value = 0;
        std::from_chars(part.data(), part.data() + part.size(), value);
        if (value > 255) {
            return false;
        }
        ++parts;
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    return parts == 4;
}

std::string trimBlanksAndTabs(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

bool parseClientAddress(const std::string& text, uint16_t defaultPort, std::string& canonical)
{
    std::string value = trimBlanksAndTabs(text);
    if (value.empty()) {
        return false;
    }
    if (value.find(':') == std::string::npos) {
        value += ":" + std::to_string(defaultPort);
    }
    value = normalizeEndpoint(value);
    const std::size_t colon = value.find(':');
    if (value.empty() || value.size() > 100 || colon == 0 || colon == std::string::npos ||
        value.find(':', colon + 1) != std::string::npos) {
        return false;
    }
    const std::string port = value.substr(colon + 1);
    const std::string host = value.substr(0, colon);
    // A host name gets through only if normalizeEndpoint has turned it into an IPv4 address. Five
    // digits at most keep the number within an int.
    if (port.empty() || port.size() > 5 || !allDigits(port) || !isCanonicalIpv4(host)) {
        return false;
    }
    int number = 0;
    std::from_chars(port.data(), port.data() + port.size(), number);
    if (number < 1 || number > 65535) {
        return false;
    }
    // Rebuilt from the number, so port "00080" comes out as "80". The output is written only on
    // success.
    canonical = host + ":" + std::to_string(number);
    return true;
}

bool isSafePath(const fs::path& path)
{
    try {
        requireSafePath(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void writeClientFile(const fs::path& path, const std::string& content)
{
    if (!isSafePath(path)) {
        throw std::runtime_error("Linked or special hosting files are not supported.");
    }
    const fs::path target = normalPath(path);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const fs::path pending =
            target.parent_path() / (target.filename().native() + ".pending-" + makeLaunchToken());
        const DurableWriteResult written = writeFileDurably(pending, target, content, CommitMode::Replace);
        switch (written.step) {
        case DurableWriteStep::Committed:
            return;
        // The only result that is tried again, with a fresh pending name; after four such turns
        // the loop ends in the error below.
        case DurableWriteStep::Vanished:
            continue;
        case DurableWriteStep::Open:
        case DurableWriteStep::Write:
            throw std::runtime_error("Could not write client connection settings.");
        case DurableWriteStep::Commit:
            throw std::system_error(written.error, std::generic_category());
        }
    }
    throw std::runtime_error("Could not write client connection settings.");
}

// Unix seconds in hex, a dash, then two random 32-bit values in hex. Nothing is padded, so the
// length varies: 0x1 and 0xab give "1ab".
std::string makeLaunchToken()
{
    std::uint32_t values[2] = {0, 0};
    net::fillRandomBytes(values, sizeof values);
    const auto seconds = static_cast<std::uint64_t>(::time(nullptr));
    return hex(seconds) + "-" + hex(values[0]) + hex(values[1]);
}

// A configured port of 0 means the port is taken from the polled status, and from the default when
// that reports 0 as well.
uint16_t HostingManager::addressPort(const ManagedServer& server) const
{
    if (server.settings.config.port != 0) {
        return server.settings.config.port;
    }
    const uint16_t polled = pollServerStatus(server.id).port;
    return polled != 0 ? polled : net::defaultServerPort;
}

// Empty only when the server cannot be loaded; an unsafe path, a read that raises or a line that
// does not parse gives the loopback fallback.
std::string HostingManager::clientAddress(const std::string& id) const
{
    ManagedServer server;
    std::string error;
    if (!loadServer(id, server, error)) {
        return {};
    }
    const uint16_t port = addressPort(server);
    const std::string fallback = "127.0.0.1:" + std::to_string(port);
    try {
        const fs::path file = server.profileDirectory / "client-address.cfg";
        if (!isSafePath(file)) {
            return fallback;
        }
        const std::string text = readSmallFile(file, addressFileLimit);
        const std::string firstLine = text.substr(0, text.find('\n'));
        std::string canonical;
        if (!text.empty() && parseClientAddress(firstLine, port, canonical)) {
            return canonical;
        }
    } catch (const std::exception&) {
    }
    return fallback;
}

bool HostingManager::saveClientAddress(const std::string& id, const std::string& address,
                                       std::string& message) const
{
    ManagedServer server;
    if (!loadServer(id, server, message)) {
        return false;
    }
    try {
        const uint16_t port = addressPort(server);
        std::string canonical;
        if (!parseClientAddress(address, port, canonical)) {
            message = "Enter localhost or an IPv4 address and port, for example 127.0.0.1:" + std::to_string(net::defaultServerPort) + ".";
            return false;
        }
        const fs::path file = server.profileDirectory / "client-address.cfg";
        if (canonical == "127.0.0.1:" + std::to_string(port)) {
            if (!isSafePath(file)) {
                message = "Linked client settings are not supported.";
                return false;
            }
            struct stat info {};
            // lstat looks at the entry itself, not at a link's target. When it fails there is
            // taken to be nothing to remove, and saving succeeds.
            if (::lstat(file.c_str(), &info) == 0) {
                if (!S_ISREG(info.st_mode)) {
                    message = "Invalid client connection settings.";
                    return false;
                }
                // A file that vanished since lstat is already the wanted result. Other errors are
                // raised to the catch below, which puts their text in message.
                if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
                    throw std::system_error(errno, std::generic_category());
                }
            }
        } else {
            writeClientFile(file, canonical + "\n");
        }
        message.clear();
        return true;
    } catch (const std::exception& e) {
        message = e.what();
        return false;
    }
}

}  // namespace korvale
