/*
 * Reads a managed server's log and dashboard data and hands character actions to it, all through
 * files in its profile directory. readDashboard takes the session from status.txt, lets
 * parseAdminText check dashboard.txt, and accepts the result only if both name the same session;
 * it then adds an error reported in admin.done. submitCharacterAction goes the other way and
 * leaves one admin.request at a time, marked with that session. The methods keep no state of their
 * own between calls, and report problems as text for the user.
 */
#include "hosting/dashboard.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <fstream>
#include <set>
#include <sstream>

#include <sys/stat.h>

#include "hosting/hosting_files.h"
#include "hosting/hosting_manager.h"
#include "net/protocol/server_files.h"
#include "net/protocol/wire_text.h"
#include "save/save_text_reader.h"
#include "world/world.h"

// The dashboard is taken all or nothing: the declared counts are bounded by the text's
// length before any player's save text is read, and anything left after the last
// sample refuses the whole text. The file itself is read only up to 64 MiB; a larger
// one is as unreadable as a malformed one.

namespace korvale {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t logTailLimit = 65536;
constexpr std::size_t maxPlayerName = 24;
constexpr std::size_t maxSessionToken = 64;

// Returns success directly, so that both counts can be tested in one condition before either is
// used.
bool readCount(net::WireReader& reader, std::uint64_t& value)
{
    reader.read(value);
    return !reader.failed;
}

}  // namespace

// Returns the last part of the log or, in the same string, a sentence saying why there is none.
// byteLimit can lower the limit but not raise it above logTailLimit.
std::string HostingManager::readServerLog(const std::string& id, std::size_t byteLimit) const
{
    ManagedServer server;
    std::string error;
    if (!loadServer(id, server, error)) {
        return error;
    }
    try {
        const fs::path log = server.profileDirectory / "server.log";
        requireSafePath(log);
        struct stat info {};
        // lstat does not follow a link, so a link in place of the log is treated like a missing
        // file.
        if (::lstat(log.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            return "No server log yet.";
        }
        const auto size = static_cast<std::uint64_t>(info.st_size);
        const std::uint64_t limit = std::min<std::uint64_t>(byteLimit, logTailLimit);
        const std::uint64_t amount = std::min(limit, size);
        std::string text;
        std::ifstream in(log, std::ios::binary);
        if (in) {
            // Example: a log of 100000 bytes with a limit of 65536 is read from offset 34464. A
            // log within the limit is read from 0.
            in.seekg(static_cast<std::streamoff>(size - amount));
            text.resize(static_cast<std::size_t>(amount));
            in.read(text.data(), static_cast<std::streamsize>(amount));
            // If the file became shorter after lstat, the read ends early and sets the fail state.
            // The text is dropped then, because its tail would be only the zero bytes from resize.
            if (!in) {
                text.clear();
            }
        }
        // A cut log most likely starts in the middle of a line, so everything through the first
        // line break is removed. Without a line break in the tail, the piece is kept.
        if (size > limit) {
            const std::size_t newline = text.find('\n');
            if (newline != std::string::npos) {
                text.erase(0, newline + 1);
            }
        }
        return text;
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Fills dashboard and session only on success; a false return leaves both as they were. The text
// starts with a word, a version, a session token and two counts, followed by the players and then
// the samples.
bool HostingManager::parseAdminText(const std::string& text, ServerDashboard& dashboard, std::string& session)
{
    net::WireReader reader(text);
    const std::string_view word = reader.readWord();
    int32_t version = 0;
    reader.read(version);
    const std::string_view token = reader.readWord();
    std::uint64_t playerCount = 0;
    std::uint64_t sampleCount = 0;
    if (!readCount(reader, playerCount) || !readCount(reader, sampleCount) || word != "KORVALE_ADMIN" ||
        version != 1 || token.empty() || token.size() > maxSessionToken) {
        return false;
    }
    // The counts come from the text and size the reserves below, so they are limited first: a text
    // of 640 bytes may declare at most 20 players.
    if (playerCount > text.size() / 32 || sampleCount > maxDashboardSamples) {
        return false;
    }
    ServerDashboard parsed;
    parsed.players.reserve(static_cast<std::size_t>(playerCount));
    std::set<int32_t> ids;
    for (std::uint64_t i = 0; i < playerCount; ++i) {
        DashboardPlayer player;
        std::string saveText;
        reader.read(player.characterId).readQuoted(player.name).read(player.online).read(player.banned);
        reader.read(player.ping).readQuoted(saveText);
        // The read state is tested before any value is used. insert returns false in second for an
        // id already seen, so a repeated character refuses the text.
        if (reader.failed || player.characterId < 1 || !ids.insert(player.characterId).second ||
            player.name.empty() || player.name.size() > maxPlayerName || !std::isfinite(player.ping)) {
            return false;
        }
        // A new World for each player keeps values of one save from showing up in the next. One
        // save that does not load refuses the whole dashboard.
        World world;
        std::string message;
        if (!deserializeWorld(saveText, world, message)) {
            return false;
        }
        player.health = world.health;
        player.food = world.hunger;
        player.water = world.thirst;
        player.bodyTemperature = world.bodyTemperature;
        player.exposure = world.heatStress;
        player.position = world.playerPosition;
        player.inventory = world.pack;
        player.hotbar = world.hotbar;
        player.character = world.character;
        parsed.players.push_back(std::move(player));
    }
    parsed.samples.reserve(static_cast<std::size_t>(sampleCount));
    for (std::uint64_t i = 0; i < sampleCount; ++i) {
        DashboardSample sample;
        reader.read(sample.time).read(sample.bytesReceived).read(sample.bytesSent).read(sample.tickMs);
        reader.read(sample.cpuPercent).read(sample.residentBytes).read(sample.connectedPlayers);
        if (reader.failed) {
            return false;
        }
        const double values[] = {sample.time,       sample.bytesReceived, sample.bytesSent,
                                 sample.tickMs,     sample.cpuPercent,    sample.residentBytes};
        // The finite check must come before the sign checks: a NaN compares false with everything,
        // so NaN < 0.0 would let it through. cpuPercent is tested only here.
        for (const double value : values) {
            if (!std::isfinite(value)) {
                return false;
            }
        }
        if (sample.bytesReceived < 0.0 || sample.bytesSent < 0.0 || sample.tickMs < 0.0 ||
            sample.residentBytes < 0.0 || sample.connectedPlayers < 0) {
            return false;
        }
        // Samples must be in time order, with equal times allowed: 5, 5, 6 passes and 5, 4 is
        // refused.
        if (!parsed.samples.empty() && sample.time < parsed.samples.back().time) {
            return false;
        }
        parsed.samples.push_back(sample);
    }
    if (!reader.atEnd()) {
        return false;
    }
    // valid is set only after the end check, so a dashboard with valid set has passed every test.
    // The token is a view and is copied into a string for the caller.
    parsed.valid = true;
    dashboard = std::move(parsed);
    session = std::string(token);
    return true;
}

ServerDashboard HostingManager::readDashboard(const std::string& id) const
{
    ServerDashboard dashboard;
    ManagedServer server;
    if (!loadServer(id, server, dashboard.message)) {
        return dashboard;
    }
    try {
        const fs::path control = server.profileDirectory / "control";
        requireSafePath(control);
        const std::string session = parseStatusFile(control / "status.txt").session;
        const fs::path file = control / "dashboard.txt";
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            dashboard.message = "Start the server to collect player and performance data.";
            return dashboard;
        }
        std::string textSession;
        ServerDashboard parsed;
        // A dashboard left by an earlier run carries another session and is refused. A missing
        // session in status.txt cannot match either, because parseAdminText refuses an empty
        // token.
        if (!parseAdminText(readSmallFile(file, maxDashboardBytes), parsed, textSession) || textSession != session) {
            dashboard = ServerDashboard{};
            dashboard.message = "Waiting for current server data.";
            return dashboard;
        }
        dashboard = std::move(parsed);
        // The session can still match after the server has stopped. The recorded players are kept,
        // but shown as offline with a ping of -1, since their online flags are no longer true.
        if (pollServerStatus(id).state != ManagedServerState::Running) {
            for (DashboardPlayer& player : dashboard.players) {
                player.online = false;
                player.ping = -1.0f;
            }
            dashboard.message = "Last recorded session. Start the server for live data and actions.";
        }
        const std::string answerText = readSmallFile(control / "admin.done", controlFileLimit);
        // The answer is a session, a word that is skipped here, an outcome and a quoted text. Only
        // an error from the session on display is shown, and it replaces the message about a
        // recorded session set above.
        net::WireReader answer(answerText);
        const std::string_view answerSession = answer.readWord();
        answer.readWord();
        const std::string_view outcome = answer.readWord();
        std::string quoted;
        answer.readQuoted(quoted);
        if (!answer.failed && answerSession == textSession && outcome == "error") {
            dashboard.message = quoted;
        }
    } catch (const std::exception& e) {
        // If the failure comes after the dashboard was taken over, its players and samples remain
        // and only the message changes.
        dashboard.message = e.what();
    }
    return dashboard;
}

bool HostingManager::submitCharacterAction(const std::string& id, int32_t characterId, uint32_t action,
                                           std::string& error) const
{
    ManagedServer server;
    std::string message;
    if (!loadServer(id, server, message)) {
        error = message;
        return false;
    }
    if (pollServerStatus(id).state != ManagedServerState::Running) {
        error = "Start the server before managing characters.";
        return false;
    }
    // action is unsigned, so this one comparison limits it to 0 through 3.
    if (characterId < 1 || action > 3) {
        error = "Invalid character action.";
        return false;
    }
    try {
        const fs::path control = server.profileDirectory / "control";
        requireSafePath(control);
        const std::string session = parseStatusFile(control / "status.txt").session;
        if (session.empty()) {
            error = "Server management session is unavailable.";
            return false;
        }
        net::ServerLock lock;
        // The lock covers both the look for a pending request and the write. Without it two
        // callers could both find none, and the second would overwrite the first one's action.
        if (!acquirePrivateLock(lock, control / "admin-queue")) {
            error = "Another character action is being submitted.";
            return false;
        }
        const fs::path request = control / "admin.request";
        struct stat info {};
        // An existing request file means that the previous action is still pending, so it is never
        // overwritten from here.
        if (::stat(request.c_str(), &info) == 0) {
            error = "Wait for the previous character action to finish.";
            return false;
        }
        // One line of four words: session, unique suffix, action, character id. Action 2 on
        // character 7 ends the line with "2 7".
        writeManagedFile(request, session + " " + makeUniqueSuffix() + " " + std::to_string(action) + " " +
                                      std::to_string(characterId) + "\n");
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace korvale
