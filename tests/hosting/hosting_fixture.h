#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "hosting/hosting_manager.h"
#include "tests/support/temp_dir.h"

// A hosting manager on a fresh data folder, with helpers to make profiles and to plant
// the files a dedicated server would leave in a control folder.

namespace korvale::test {

namespace fs = std::filesystem;

// A child of the test that lives until the value goes.
struct LiveChild {
    pid_t pid = -1;
    LiveChild()
    {
        pid = ::fork();
        if (pid == 0) {
            ::execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~LiveChild()
    {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    LiveChild(const LiveChild&) = delete;
    LiveChild& operator=(const LiveChild&) = delete;
};

// A child that has exited; reaped at once unless keepZombie, when the test keeps it to
// show that nobody else waited for it.
struct EndedChild {
    pid_t pid = -1;
    bool zombie = false;
    explicit EndedChild(bool keepZombie = false) : zombie(keepZombie)
    {
        pid = ::fork();
        if (pid == 0) {
            ::_exit(0);
        }
        if (!zombie) {
            int status = 0;
            ::waitpid(pid, &status, 0);
        } else {
            // Until the child has exited, a probe would see it alive.
            siginfo_t info {};
            ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
        }
    }
    // True when the exit status was still there for the test to take.
    bool reapedByUs()
    {
        int status = 0;
        const bool ours = ::waitpid(pid, &status, WNOHANG) == pid;
        zombie = false;
        return ours;
    }
    ~EndedChild()
    {
        if (zombie) {
            int status = 0;
            ::waitpid(pid, &status, WNOHANG);
        }
    }
    EndedChild(const EndedChild&) = delete;
    EndedChild& operator=(const EndedChild&) = delete;
};

class HostingFixture : public ::testing::Test {
protected:
    explicit HostingFixture(const fs::path& root = {})
        : base(root), data(folder() / "data"), app(folder() / "app"),
          manager(data, app.string(), [this] { return clockSeconds; })
    {
    }

    const fs::path& folder() const { return base.empty() ? temp.path : base; }

    // A new profile through the manager; its settings with the given name and port.
    ManagedServer create(const std::string& name = "Dune", uint16_t port = 31000)
    {
        net::ServerSettings settings;
        settings.name = name;
        settings.config.port = port;
        ManagedServer server;
        std::string message;
        EXPECT_TRUE(manager.createServer(settings, server, message)) << message;
        return server;
    }

    static fs::path control(const ManagedServer& server) { return server.profileDirectory / "control"; }

    // The files of a server process that runs (pid alive) with the given session.
    static void plantRunning(const ManagedServer& server, pid_t pid, const std::string& session,
                             const std::string& state = "running")
    {
        fs::create_directories(control(server));
        plant(control(server) / "process.txt", std::to_string(pid) + " 0\n");
        plant(control(server) / "status.txt", "session=" + session + "\npid=" + std::to_string(pid) +
                                                  "\nport=31000\nplayers=0\nstate=" + state + "\nerror=\"\"\n");
    }

    TempDir temp;
    double clockSeconds = 1000.0;  // the manager's monotonic clock; tests move it
    fs::path base;
    fs::path data;
    fs::path app;
    HostingManager manager;
};

}  // namespace korvale::test
