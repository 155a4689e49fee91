// The Multiplayer screen's intake of one public-list publication: the profiles file
// read again and every online listing remembered in it. A growing list publishes once
// per finished status check, so this runs up to once a frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/core/app.h"
#include "bench/app_bench_window.h"

namespace korvale {
namespace {

net::DirectoryBrowser::Results onlineListings(int count)
{
    net::DirectoryBrowser::Results results;
    for (int i = 0; i < count; ++i) {
        net::ServerListing listing;
        char id[33];
        std::snprintf(id, sizeof id, "%032x", i + 1);
        listing.id = id;
        listing.name = "Desert server " + std::to_string(i);
        listing.host = "203.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        listing.port = static_cast<uint16_t>(27840 + i % 7);
        listing.version = "0.7.43";
        listing.protocol = 40;
        listing.players = i % 5;
        listing.maxPlayers = 4;
        listing.pingMs = 20 + i % 90;
        listing.online = true;
        listing.statusKnown = true;
        results.servers.push_back(listing);
    }
    return results;
}

// 512 online listings against a file that already holds those 512 servers: nothing new,
// so nothing is written.
void refreshPublicRowsKnown(benchmark::State& state)
{
    ScratchDirectory data;
    std::unique_ptr<App> made = scratchApp(data);
    App& app = *made;
    app.refreshSuspended = true;
    app.currentListUrl = "https://directory.example/korvale/directory.php";
    const net::DirectoryBrowser::Results results = onlineListings(512);
    app.refreshPublicRows(results);  // the first intake writes the file
    if (app.publicRows.size() != 512 || app.connectionProfiles.servers.size() != 512) {
        state.SkipWithError("the public servers were not saved");
        return;
    }
    for (auto _ : state) {
        app.refreshPublicRows(results);
        benchmark::DoNotOptimize(app.publicRows.data());
    }
}
BENCHMARK(refreshPublicRowsKnown)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvale
