#include "server/server_run.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <algorithm>
#include <string>
#include <utility>

#include "net/server/game_server.h"
#include "net/protocol/server_files.h"
#include "server/control_directory.h"
#include "world/game_version.h"

// One thread does everything: network polling, ticks, saves and the control files.
// A stop signal only clears the running flag; the loop sees it at its next iteration,
// so the final save always runs here on the main thread.

namespace korvale {

std::atomic<unsigned char> serverRunning{1};

void onStopSignal(int)
{
    serverRunning.exchange(0);
}

namespace {

using net::GameServer;

constexpr int64_t controlPollNanoseconds = 100'000'000;
constexpr int64_t statusNanoseconds = 1'000'000'000;

int64_t monotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void printError(const std::string& line)
{
    std::cerr << (line + "\n") << std::flush;
}

void printOutput(const std::string& line)
{
    std::cout << line << '\n' << std::flush;
}

std::string playerLimit(uint32_t maxPlayers)
{
    return maxPlayers == 0 ? "unlimited (experimental)" : std::to_string(maxPlayers);
}

// After the loop ended normally: the final save, the stop acknowledgement and the
// last status. Returns the exit status.
int shutDown(GameServer& server, ControlDirectory& control, const std::string& stopRequestId)
{
    std::string ignored;
    writeServerStatus(control, server, "saving", "", ignored, false);
    std::string message;
    if (!server.saveNow(message)) {
        writeControlAcknowledgement(control, "stop.done", stopRequestId, message);
        writeServerStatus(control, server, "error", message, ignored, false);
        printError("Final save failed: " + message);
        return 1;
    }
    server.stop();
    const std::string log = server.takeLog();
    if (log.rfind("Shutdown save failed:", 0) == 0) {
        writeControlAcknowledgement(control, "stop.done", stopRequestId, log);
        writeServerStatus(control, server, "error", log, ignored, false);
        printError(log);
        return 1;
    }
    writeServerDashboard(control, server);
    writeControlAcknowledgement(control, "stop.done", stopRequestId, "");
    std::string error;
    if (!writeServerStatus(control, server, "stopped", "", error, false)) {
        printError("Final server status: " + error);
    }
    printOutput("Server stopped. Shared world and players saved.");
    return 0;
}

// After an exception left the loop: the world may still be worth keeping, so the
// final save is tried, but the run counts as failed whatever it gives.
int shutDownAfterFault(GameServer& server, ControlDirectory& control, const std::string& fault)
{
    const std::string reason = "Server loop failed: " + fault;
    printError(reason);
    std::string ignored;
    writeServerStatus(control, server, "error", reason, ignored, false);
    try {
        std::string message;
        if (!server.saveNow(message)) {
            printError("Final save failed: " + message);
        }
        server.stop();
    } catch (const std::exception& e) {
        printError(std::string("Final save failed: ") + e.what());
    }
    return 1;
}

}  // namespace

int runServer(const ProgramOptions& options, ControlDirectory& control, std::function<double()> clock)
{
    const net::ServerSettings& settings = options.settings;
    GameServer server = GameServer::create(settings.config, std::move(clock));
    std::string error;
    if (!server.start(error)) {
        std::string ignored;
        writeServerStatus(control, server, "error", error, ignored, false);
        printError(error);
        return 1;
    }
    std::cout << "Korvale " << gameVersion << " | " << settings.name << " | " << playerLimit(settings.config.maxPlayers)
              << " players | TCP " << server.port() << '\n'
              << "World: " << std::filesystem::absolute(settings.config.worldDirectory).string() << '\n'
              << "Empty-server simulation: " << (settings.config.pauseWhenEmpty ? "paused" : "running")
              << ". Ctrl+C saves and stops." << '\n'
              << std::flush;
    if (!options.readyFile.empty() &&
        !net::writeFileAtomically(options.readyFile, std::to_string(server.port()) + "\n", error)) {
        printError(error);
        return 1;
    }
    if (!writeServerStatus(control, server, "running", "", error, true)) {
        printError(error);
        return 1;
    }
    const int64_t start = monotonicNanoseconds();
    int64_t previous = start;
    int64_t lastControlPoll = start;
    int64_t lastStatusWrite = start;
    std::string stopRequestId;
    try {
        writeServerDashboard(control, server);
        while (serverRunning.load() != 0) {
            const int64_t now = monotonicNanoseconds();
            server.update(static_cast<float>(static_cast<double>(now - previous) / 1e9));
            previous = now;
            const std::string log = server.takeLog();
            if (!log.empty()) {
                printOutput(log);
            }
            if (now - lastControlPoll >= controlPollNanoseconds) {
                control.processAdminRequest(server);
                stopRequestId = readControlRequest(control, "stop.request");
                if (!stopRequestId.empty()) {
                    break;
                }
                control.processSnapshotRequest(server, settings.config.worldDirectory);
                lastControlPoll = now;
            }
            if (now - lastStatusWrite >= statusNanoseconds) {
                writeServerDashboard(control, server);
                if (!writeServerStatus(control, server, "running", "", error, false)) {
                    printError(error);
                }
                lastStatusWrite = now;
            }
            const int64_t end = start + int64_t{options.runSeconds} * 1'000'000'000;
            if (options.runSeconds > 0 && now >= end) {
                break;
            }
            // Asleep on the sockets until the next thing due: a tick or the server's own
            // timers, the control poll, the status write or the end of the run; a frame
            // or a signal wakes it at once.
            int64_t due = std::min(lastControlPoll + controlPollNanoseconds, lastStatusWrite + statusNanoseconds);
            if (options.runSeconds > 0) {
                due = std::min(due, end);
            }
            const double untilLoop = static_cast<double>(due - monotonicNanoseconds()) / 1e9;
            server.waitForActivity(std::min(untilLoop, server.secondsUntilDue()));
        }
    } catch (const std::exception& e) {
        return shutDownAfterFault(server, control, e.what());
    }
    return shutDown(server, control, stopRequestId);
}

}  // namespace korvale
