// The management view reads the dashboard every 0.75 s: a full roster of 8 characters,
// each carried as a save text the reader turns into a World, and the hour of samples
// (3601) the server keeps. Goal: median under 8 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "hosting/hosting_manager.h"
#include "net/protocol/wire_text.h"
#include "save/save_text_writer.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;
using namespace korvale;

// Puts one stopped server profile on disk and keeps the manager and id needed to read it. The
// constructor throws if the server cannot be created or its dashboard does not read back as valid,
// so no timing starts on a broken fixture.
struct FullDashboard {
    fs::path folder;
    std::unique_ptr<HostingManager> manager;
    std::string id;

    FullDashboard()
    {
        // The process id keeps simultaneous runs in separate folders; the removal that follows
        // clears what an earlier process with the same id may have left.
        folder = fs::temp_directory_path() / ("korvale-dashboard-bench-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        manager = std::make_unique<HostingManager>(folder, (folder / "app").string());
        ManagedServer server;
        std::string message;
        if (!manager->createServer(net::ServerSettings{}, server, message)) {
            throw std::runtime_error(message);
        }
        id = server.id;
        const std::string session(64, 'a');
        const fs::path control = server.profileDirectory / "control";
        fs::create_directories(control);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the manager reads it.
        std::ofstream(control / "status.txt") << "session=" << session << "\nstate=stopped\n";

        World character;
        ItemRecord board;
        board.kind = 1;
        board.count = 5;
        for (int i = 0; i < 6; ++i) {
            character.pack.addItems(board);
        }
        const std::string save = serializeWorld(character, message);
        // The 8 and the 3601 repeat the counts of the two loops below, so change them together.
        std::string text = "KORVALE_ADMIN 1 " + session + " 8 3601\n";
        for (int player = 1; player <= 8; ++player) {
            text += std::to_string(player) + " " + net::quotedText("Player " + std::to_string(player)) +
                    " 1 0 35.5 " + net::quotedText(save) + "\n";
        }
        // An hour with both ends included: the first column runs from 1000 to 4600, which is 3600
        // steps and 3601 lines.
        for (int second = 0; second < 3601; ++second) {
            text += std::to_string(1000 + second) + " 15321.5 88412.25 1.23456789012 12.5 183500800 8\n";
        }
        std::ofstream(control / "dashboard.txt") << text;
        if (!manager->readDashboard(id).valid) {
            throw std::runtime_error("the bench dashboard does not parse");
        }
    }
    ~FullDashboard() { fs::remove_all(folder); }
};

void readDashboard8Players3601Samples(benchmark::State& state)
{
    // The library calls this function several times, for its repetitions and to settle the
    // iteration count; the static builds the fixture once, ahead of the timed loop.
    static FullDashboard shared;
    for (auto _ : state) {
        ServerDashboard dashboard = shared.manager->readDashboard(shared.id);
        benchmark::DoNotOptimize(dashboard);
    }
}
BENCHMARK(readDashboard8Players3601Samples)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
