// The hosting screen lists its servers and polls every one of them while it is open:
// 20 profiles, each with the control files a running server leaves (status, process,
// a stop request of an earlier run), the recorded process being this one.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "hosting/hosting_manager.h"

namespace {

namespace fs = std::filesystem;
using namespace korvale;

// Owns a temporary folder with the twenty profiles and remembers their ids, so that polling can
// address each server without listing them first. The destructor deletes the folder, which for the
// shared instance happens at program exit.
struct TwentyProfiles {
    fs::path folder;
    std::unique_ptr<HostingManager> manager;
    std::vector<std::string> ids;

    TwentyProfiles()
    {
        folder = fs::temp_directory_path() / ("korvale-hosting-bench-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        manager = std::make_unique<HostingManager>(folder, (folder / "app").string());
        for (int i = 0; i < 20; ++i) {
            net::ServerSettings settings;
            settings.name = "Server " + std::to_string(i);
            ManagedServer server;
            std::string message;
            if (!manager->createServer(settings, server, message)) {
                throw std::runtime_error(message);
            }
            const fs::path control = server.profileDirectory / "control";
            fs::create_directories(control);
            // Using this process's own id means the recorded process exists for as long as the
            // benchmark runs. The same id goes into both process.txt and status.txt.
            const std::string pid = std::to_string(::getpid());
            std::ofstream(control / "process.txt") << pid << " 0\n";
            std::ofstream(control / "status.txt") << "session=" << std::string(64, 'a') << "\npid=" << pid
                                                  << "\nport=27840\nplayers=2\nstate=running\nerror=\"\"\n";
            // The request carries a session of b's while status.txt has one of a's, which is what
            // marks it as belonging to another run.
            std::ofstream(control / "stop.request") << std::string(64, 'b') << " r1\n";
            ids.push_back(server.id);
        }
    }
    ~TwentyProfiles() { fs::remove_all(folder); }
};

// Both benchmarks share this one instance. It is built on the first call, whichever benchmark
// makes it, and each of them calls it before its loop so that creating the profiles is not timed.
TwentyProfiles& profiles()
{
    static TwentyProfiles shared;
    return shared;
}

void listServers20(benchmark::State& state)
{
    TwentyProfiles& p = profiles();
    for (auto _ : state) {
        std::string message;
        std::vector<ManagedServer> servers = p.manager->listServers(message);
        // A listing that drops profiles would look faster than it is, so a wrong count is reported
        // as an error instead of a time.
        if (servers.size() != 20) {
            state.SkipWithError("listing lost a profile");
        }
        benchmark::DoNotOptimize(servers);
    }
}
BENCHMARK(listServers20)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void pollServerStatus20(benchmark::State& state)
{
    TwentyProfiles& p = profiles();
    for (auto _ : state) {
        // One iteration polls all twenty servers, so the reported time is for a whole pass; divide
        // it by 20 for one server.
        for (const std::string& id : p.ids) {
            ManagedServerStatus status = p.manager->pollServerStatus(id);
            benchmark::DoNotOptimize(status);
        }
    }
}
BENCHMARK(pollServerStatus20)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
