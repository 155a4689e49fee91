/*
 * Works out the state of one hosted server from its control files and its process.
 * pollServerStatus loads the profile, parses status.txt and process.txt, and asks whether the
 * process lives; a live one is then judged by the state it reports, a dead one by whether it left
 * an error or a clean stop. The helpers turn damaged or absent values into zeros and empty
 * strings, so bad text leads to a plainer state rather than a failure. Starting a server and
 * saving its settings both rely on this result.
 */
#include "hosting/server_status.h"

#include <charconv>
#include <exception>
#include <sstream>

#include "hosting/hosting_files.h"
#include "hosting/hosting_manager.h"
#include "hosting/server_process.h"
#include "net/protocol/request_id.h"
#include "net/protocol/server_config.h"
#include "net/protocol/wire_text.h"

// The poll combines what three writers leave: process.txt (the start), status.txt and
// stop.done (the server), stop.request (Save & Stop). Each is replaced atomically by
// its writer, so every read sees one whole version; they are read one after another.

namespace korvale {

namespace fs = std::filesystem;

namespace {

// The leading decimal number of text; 0 when there is none or it does not fit.
template <typename Number>
Number leadingNumber(const std::string& text)
{
    // Text after the digits is ignored, text before them is not: "7777 x" gives 7777, " 7777"
    // gives 0. 70000 read as a 16-bit port does not fit and gives 0.
    Number value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : Number{};
}

// A broken quoted string gives an empty result. Without quotes only the first word counts: disk
// full becomes "disk".
std::string unquotedError(const std::string& value)
{
    if (!value.empty() && value.front() == '"') {
        net::WireReader reader(value);
        std::string text;
        reader.readQuoted(text);
        return reader.failed ? std::string() : text;
    }
    std::istringstream words(value);
    std::string first;
    words >> first;
    return first;
}

// Words past count are dropped, so a result of count words means at least that many were there.
std::vector<std::string> words(const std::string& text, std::size_t count)
{
    std::istringstream in(text);
    std::vector<std::string> found;
    std::string word;
    while (found.size() < count && in >> word) {
        found.push_back(word);
    }
    return found;
}

ManagedServerStatus make(ManagedServerState state, const std::string& message, uint16_t port)
{
    ManagedServerStatus status;
    status.state = state;
    status.port = port;
    status.message = message;
    return status;
}

}  // namespace

ProcessFile readProcessFile(const fs::path& path)
{
    ProcessFile record;
    const std::vector<std::string> found = words(readSmallFile(path, controlFileLimit), 2);
    // Stricter than leadingNumber: the whole word must be digits. "123abc" gives 0 here, so a
    // damaged record does not point at process 123.
    auto number = [](const std::string& word) {
        std::uint64_t value = 0;
        const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
        return result.ec == std::errc() && result.ptr == word.data() + word.size() ? value : 0;
    };
    if (!found.empty()) {
        record.pid = number(found[0]);
    }
    if (found.size() > 1) {
        record.reserved = number(found[1]);
    }
    return record;
}

// Takes key=value lines in any order. The first '=' splits, so a value may hold more of them; a
// repeated key keeps its last value, and unknown keys and lines without '=' are skipped.
ServerStatusFile HostingManager::parseStatusFile(const fs::path& path)
{
    ServerStatusFile file;
    std::istringstream lines(readSmallFile(path, controlFileLimit));
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t equals = line.find('=');
        if (line.empty() || equals == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "pid") {
            file.pid = leadingNumber<uint64_t>(value);
        } else if (key == "port") {
            file.port = leadingNumber<uint16_t>(value);
        } else if (key == "players") {
            file.players = leadingNumber<int32_t>(value);
        } else if (key == "state") {
            file.state = value;
        } else if (key == "session") {
            file.session = value;
        } else if (key == "error") {
            file.error = unquotedError(value);
        }
    }
    // An empty session matches no stop.request or stop.done, because the words read from those are
    // never empty. A damaged identifier therefore cannot confirm a stop.
    if (!isValidServerId(file.session)) {
        file.session.clear();
    }
    return file;
}

ManagedServerStatus HostingManager::pollServerStatus(const std::string& id) const
{
    ManagedServer server;
    std::string error;
    if (!loadServer(id, server, error)) {
        // The configured port is unknown without the profile, hence the default one.
        return make(ManagedServerState::Error, error, net::defaultServerPort);
    }
    const uint16_t configuredPort = server.settings.config.port;
    try {
        const fs::path control = server.profileDirectory / "control";
        requireSafePath(control);
        const ServerStatusFile status = parseStatusFile(control / "status.txt");
        const uint64_t recorded = readProcessFile(control / "process.txt").pid;
        // process.txt comes first because startServer writes it right after the fork, before the
        // server need have reported anything. When both numbers are 0, the process counts as dead.
        const uint64_t examined = recorded != 0 ? recorded : status.pid;

        if (serverProcessLives(examined)) {
            // Must come before the state tests. With 4242 recorded and 4100 in status.txt, the
            // file is not from the recorded process, and its "running" would be shown for a server
            // that has not reported yet.
            if (recorded != 0 && status.pid != 0 && recorded != status.pid) {
                return make(ManagedServerState::Starting, "Starting dedicated server...", configuredPort);
            }
            if (status.state == "error") {
                return make(ManagedServerState::Error, status.error, configuredPort);
            }
            if (status.state == "running" || status.state == "saving") {
                const std::vector<std::string> request =
                    words(readSmallFile(control / "stop.request", controlFileLimit), 1);
                ManagedServerStatus result;
                // The request counts only when it names the session now running; one addressed to
                // another session leaves the state at Running.
                if (!request.empty() && request[0] == status.session) {
                    result = make(ManagedServerState::Stopping, "Saving and stopping...", status.port);
                } else {
                    result = make(ManagedServerState::Running,
                                  status.state == "saving" ? "Saving checkpoint..." : "Dedicated server running",
                                  status.port);
                }
                result.players = status.players;
                return result;
            }
            // The process still exists although its work is done. Stopping keeps startServer and
            // saveServerSettings refusing until it is gone.
            if (status.state == "stopped") {
                return make(ManagedServerState::Stopping, "Server is finishing shutdown...", configuredPort);
            }
            return make(ManagedServerState::Starting, "Starting dedicated server...", configuredPort);
        }

        // From here on the process is dead. A reported error is tested first, so it wins over a
        // stop.done as well.
        if (status.state == "error") {
            return make(ManagedServerState::Error,
                        status.error.empty() ? "Server stopped with an error. See its log." : status.error,
                        configuredPort);
        }
        // The session must match, so that an earlier run's confirmation does not vouch for this
        // one. A match means a clean stop even if status.txt still says "saving".
        const std::vector<std::string> done = words(readSmallFile(control / "stop.done", controlFileLimit), 3);
        if (done.size() == 3 && done[0] == status.session && net::isValidRequestId(done[1]) && done[2] == "ok") {
            return make(ManagedServerState::Stopped, "Stopped", configuredPort);
        }
        // With no recorded process there is nothing that could have crashed. What remains is a
        // recorded process that ended without confirming or reporting a stop, for example one
        // killed while "running", and that is an Error.
        if (recorded == 0 || status.state == "stopped") {
            return make(ManagedServerState::Stopped, "Stopped", configuredPort);
        }
        return make(ManagedServerState::Error, "Server process exited. See its log for details.", configuredPort);
    } catch (const std::exception& e) {
        return make(ManagedServerState::Error, e.what(), configuredPort);
    }
}

}  // namespace korvale
