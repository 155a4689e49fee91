#pragma once
// Hosted-server profiles made through the App's own hosting manager, and the control
// files of a server process that runs, for the hosting screens' tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/types.h>

#include "app/core/app.h"
#include "tests/support/temp_dir.h"

namespace korvale::hostingtest {

inline ManagedServer createServer(App& app, const std::string& name, uint16_t port = 31000)
{
    net::ServerSettings settings;
    settings.name = name;
    settings.config.port = port;
    ManagedServer server;
    std::string message;
    EXPECT_TRUE(app.hostingManager.createServer(settings, server, message)) << message;
    return server;
}

// status.txt of a live process in state ("running", "error", ...) with its error text.
inline void plantStatus(const ManagedServer& server, pid_t pid, const std::string& state,
                        const std::string& error = "")
{
    const std::filesystem::path control = server.profileDirectory / "control";
    std::filesystem::create_directories(control);
    test::plant(control / "process.txt", std::to_string(pid) + " 0\n");
    test::plant(control / "status.txt", "session=s1\npid=" + std::to_string(pid) +
                                            "\nport=31000\nplayers=2\nstate=" + state + "\nerror=\"" + error +
                                            "\"\n");
}

}  // namespace korvale::hostingtest
