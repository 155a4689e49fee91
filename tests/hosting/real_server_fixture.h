#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "hosting/server_status.h"
#include "net/client/game_client.h"
#include "tests/hosting/hosting_fixture.h"
#include "tests/support/build_paths.h"

// Tests that start the real dedicated server under one test root; a cleanup test kills
// by pid whatever a failed run left there. Waits are on the server's own files with a
// deadline that only catches a hang: under a sanitizer, on a machine busy with other
// work, one server start has taken over a minute.

namespace korvale::test {

using Clock = std::chrono::steady_clock;
inline constexpr auto deadline = std::chrono::seconds(300);

inline fs::path freshRunFolder()
{
    const fs::path root = korvale::test::hostingTestRoot();
    fs::create_directories(root);
    std::string pattern = (root / "run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a run folder");
    }
    return pattern;
}

class RealServerFixture : public HostingFixture {
protected:
    RealServerFixture() : HostingFixture(freshRunFolder()) { fs::create_directories(app); }
    ~RealServerFixture() override
    {
        for (const auto& [id, pid] : started) {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
            }
        }
        // Polling reaps what this process started.
        for (const auto& [id, pid] : started) {
            waitForState(id, [](const ManagedServerStatus& s) {
                return s.state == ManagedServerState::Error || s.state == ManagedServerState::Stopped;
            });
        }
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }

    // The real program, linked (not symbolically) into the application folder.
    void installServer()
    {
        std::error_code ec;
        fs::create_hard_link(korvale::test::serverProgram(), app / "korvale_server", ec);
        if (ec) {
            fs::copy_file(korvale::test::serverProgram(), app / "korvale_server");
        }
    }
    // A stand-in that only waits, for the checks of what happens before the program runs.
    void installSleeper()
    {
        plant(app / "korvale_server", "#!/bin/sh\nexec sleep 300\n");
        fs::permissions(app / "korvale_server", fs::perms(0700));
    }

    ManagedServer createLocal(const std::string& password = "")
    {
        net::ServerSettings settings;
        settings.name = "Mesa";
        settings.config.port = 0;
        settings.config.bindAddress = "127.0.0.1";
        settings.config.password = password;
        settings.config.autosaveSeconds = 3600;
        ManagedServer server;
        std::string message;
        EXPECT_TRUE(manager.createServer(settings, server, message)) << message;
        return server;
    }

    // startServer's message, "" on success; remembers the process to end it.
    std::string start(const ManagedServer& server)
    {
        std::string error = "stale";
        const bool ok = manager.startServer(server.id, error);
        EXPECT_EQ(ok, error.empty()) << error;
        if (ok) {
            started.emplace_back(server.id, recordedPid(server));
        }
        return error;
    }

    static pid_t recordedPid(const ManagedServer& server)
    {
        return static_cast<pid_t>(readProcessFile(control(server) / "process.txt").pid);
    }

    template <typename Predicate>
    ManagedServerStatus waitForState(const std::string& id, Predicate predicate)
    {
        ManagedServerStatus status = manager.pollServerStatus(id);
        const auto until = Clock::now() + deadline;
        while (!predicate(status) && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            status = manager.pollServerStatus(id);
        }
        return status;
    }
    ManagedServerStatus waitFor(const ManagedServer& server, ManagedServerState state)
    {
        return waitForState(server.id, [state](const ManagedServerStatus& s) { return s.state == state; });
    }

    std::vector<std::pair<std::string, pid_t>> started;
};

// Polls until the predicate holds or the deadline passes; its last answer.
template <typename Predicate>
bool eventually(Predicate predicate)
{
    const auto until = Clock::now() + deadline;
    while (!predicate()) {
        if (Clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Advances a joined client by the real time since this was last called for it (nothing
// the first time, at most a quarter of a second a step), as the game's frame does. Its
// pings then keep to the real clock: a fixed small step per poll let a loaded machine,
// which runs the polls far apart, leave the server hearing nothing for its 30 s silence
// limit, and the server dropped the client in the middle of a test.
inline void updateClient(net::GameClient& client)
{
    static std::map<const net::GameClient*, Clock::time_point> last;
    const Clock::time_point now = Clock::now();
    const auto entry = last.try_emplace(&client, now).first;
    const float elapsed = std::chrono::duration<float>(now - entry->second).count();
    entry->second = now;
    client.update(std::clamp(elapsed, 0.0f, 0.25f));
}

// Connects and waits for the welcome; false when refused or timed out.
inline bool joinServer(net::GameClient& client, uint16_t port, const std::string& name, const std::string& password,
                       const std::string& identity, std::string& message)
{
    if (!client.connect("127.0.0.1", port, name, password, identity, message)) {
        return false;
    }
    const bool joined = eventually([&] {
        client.update(0.01f);
        return client.isConnected() || !client.isConnecting();
    });
    message = client.popMessage();
    return joined && client.isConnected();
}

}  // namespace korvale::test
