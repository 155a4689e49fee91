#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

#include "net/protocol/server_config.h"

namespace korvale {

class App;
struct ManagedServer;

// A join password in the shape a player picks: six lower-case letters, a blank and six
// more, drawn from the system's random source for every run.
std::string hostingTestPassword();

// The one-line join handoff for endpoint, naming the server.cfg whose password the
// reader takes; expiry in seconds since the epoch.
std::string hostingHandoffLine(int64_t expiry, const std::string& endpoint, const std::filesystem::path& configPath);

// The live section's settings: the entry's name and rules, any free local port, and a
// listener on the loopback address only, since the server holds the test password.
net::ServerSettings liveDashboardSettings(const ManagedServer& entry);

struct HostingCheckHooks {
    // Runs after each numbered check; a throw here stands for an App failure.
    std::function<void(int check)> afterCheck;
};

// The hosted-server screens and files end to end on one new profile: the settings form,
// the dashboard and its join panel, the join handoff, a moved server's character, the
// import and log screens, a live dashboard of a real dedicated server with a test client
// joined over the loopback address, and the two-step deletion. The profile and its
// server are gone at the end; screen, join address and password are as before. True
// when no check failed.
bool runHostingCheck(App& app, std::ostream& report, const HostingCheckHooks& hooks = {});

}  // namespace korvale
