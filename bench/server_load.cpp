// Load measurement, not a test: a server with eight headless bots walking circles over
// real TCP for a number of seconds (the argument; 60 by default). Prints the ticks per
// second held, the tick time median and 99th percentile, the bytes each client received
// per second (on the wire, and as snapshot text) and the process's resident memory.
//
// The server runs its own loop on the main thread as korvale_server does (update, then
// a wait on the sockets until its next tick); the bots run on a second thread, as they
// would in other processes.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "net/client/game_client.h"
#include "net/server/game_server.h"
#include "net/server/game_server_impl.h"
#include "net/client/headless_bot.h"

namespace {

using korvale::net::GameServer;
using korvale::net::HeadlessBot;
using Clock = std::chrono::steady_clock;

// Fixes the length of the join loop and is also the divisor of the per-client averages, so those
// stay shares of eight even when a bot has dropped out.
constexpr int botCount = 8;
// Both the time passed to each bot step and the period of the bots' thread, so that simulated and
// real time agree during the measured run.
constexpr float botFrame = 1.0f / 60.0f;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double residentMiB()
{
    // The second field counts resident pages, hence the page size below: 25,600 pages of 4,096
    // bytes give 100 MiB. If the file can't be read, the result is 0.
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Nearest-rank percentile: no interpolation, so the result is a measured sample. The vector comes
// by value because it is sorted here; the caller's stays in tick order.
double percentile(std::vector<double> sorted, double share)
{
    if (sorted.empty()) {
        return 0.0;
    }
    std::sort(sorted.begin(), sorted.end());
    // Five samples at share 0.5 give ceil(2.5) = 3, the third smallest. The clamp below keeps a
    // share of 0 from indexing before the first element.
    const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size())));
    return sorted[std::min(sorted.size(), std::max<std::size_t>(rank, 1)) - 1];
}

// One iteration of the program's loop; collects the tick durations written since the last call.
void serverIteration(GameServer& server, Clock::time_point& previous, std::uint64_t& ringNext,
                     std::vector<double>* ticks)
{
    // One reading serves as the end of this step and the start of the next, so the time spent
    // waiting or stepping bots reaches the following update and no time is lost.
    const Clock::time_point now = Clock::now();
    server.update(std::chrono::duration<float>(now - previous).count());
    previous = now;
    server.takeLog();
    const korvale::net::TimingRing& ring = server.state().timingRings[0];
    // ringNext is this reader's own position and must lie within the ring. Without a vector the
    // samples are still passed over, which keeps the ticks of the joins out of the measurement. A
    // full lap of the ring between two calls would look like no new samples.
    for (; ringNext != ring.next; ringNext = (ringNext + 1) % korvale::net::timingRingSize) {
        if (ticks != nullptr) {
            ticks->push_back(ring.samples[ringNext]);
        }
    }
    // Sleeps until a tick is due or a socket needs service, so an iteration may add no tick at
    // all.
    server.waitForActivity(server.secondsUntilDue());
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, which then ends in the usage message.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (seconds < 1) {
        std::fprintf(stderr, "usage: %s [seconds >= 1]\n", argv[0]);
        return 2;
    }
    // A writable array, because mkdtemp replaces the X characters in place and returns a pointer
    // into it.
    char pattern[] = "/tmp/korvale-load-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path directory = made;

    korvale::net::ServerConfig config;
    config.bindAddress = "127.0.0.1";
    // Port 0 lets the system choose a free port; the bots ask the server for the number.
    config.port = 0;
    config.maxPlayers = 0;
    config.worldDirectory = directory / "world";
    GameServer server = GameServer::create(config);
    std::string error;
    if (!server.start(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Clock::time_point previous = Clock::now();
    std::uint64_t ringNext = server.state().timingRings[0].next;
    const double serverOnlyMiB = residentMiB();

    // Joins one bot at a time on this thread. All bots come from one address, so the
    // limit on new characters per address is lifted between joins.
    std::vector<HeadlessBot> bots;
    for (int i = 0; i < botCount; ++i) {
        // The reference holds for this pass only, since the next emplace_back may move the bots.
        HeadlessBot& bot = bots.emplace_back(0.3f + 0.05f * static_cast<float>(i));
        if (!bot.join("127.0.0.1", server.port(), "Bot" + std::to_string(i + 1), "", error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        const Clock::time_point start = Clock::now();
        // Server and bots share this thread here, so the loop must drive both in turn or the join
        // would never advance. Bots that joined earlier are stepped as well.
        while (bot.latestWorld() == nullptr) {
            if (secondsSince(start) > 10.0) {
                std::fprintf(stderr, "Bot %d did not join: %s\n", i + 1, bot.lastMessage().c_str());
                return 1;
            }
            serverIteration(server, previous, ringNext, nullptr);
            for (HeadlessBot& b : bots) {
                b.step(botFrame);
            }
        }
        server.state().handshakeGuard = {};
    }

    // The byte counters run from the connection on; their values here are subtracted at the end to
    // leave out the traffic of the joins.
    std::vector<std::uint64_t> receivedAtStart;
    std::vector<std::uint64_t> snapshotTextAtStart;
    std::vector<std::uint64_t> snapshotFramesAtStart;
    for (HeadlessBot& bot : bots) {
        receivedAtStart.push_back(bot.client().networkStats().bytesReceived);
        snapshotTextAtStart.push_back(bot.client().networkStats().snapshotTextBytesTotal);
        snapshotFramesAtStart.push_back(bot.client().networkStats().snapshotFrameBytesTotal);
    }
    std::atomic<bool> running{true};
    // From here until the join below, the bots belong to this thread and the main thread must not
    // touch them.
    std::thread players([&] {
        Clock::time_point next = Clock::now();
        while (running.load()) {
            for (HeadlessBot& bot : bots) {
                bot.step(botFrame);
            }
            // The deadline advances from the previous deadline, not from now, so the time a step
            // takes causes no drift and a late frame is caught up.
            next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(botFrame));
            std::this_thread::sleep_until(next);
        }
    });

    std::vector<double> ticks;
    const Clock::time_point start = Clock::now();
    double peakMiB = 0.0;
    while (secondsSince(start) < seconds) {
        serverIteration(server, previous, ringNext, &ticks);
        if (ticks.size() % 512 == 0) {
            peakMiB = std::max(peakMiB, residentMiB());
        }
    }
    // Taken before stopping the bots, so the wait for their thread's last frame does not lower the
    // rates.
    const double elapsed = secondsSince(start);
    running.store(false);
    // The bots' counters are plain reads below, so their thread must have ended first.
    players.join();
    peakMiB = std::max(peakMiB, residentMiB());

    int joined = 0;
    std::uint64_t received = 0;
    std::uint64_t snapshotText = 0;
    std::uint64_t snapshotFrames = 0;
    std::uint64_t snapshots = 0;
    for (std::size_t i = 0; i < bots.size(); ++i) {
        const korvale::net::NetworkStats& stats = bots[i].client().networkStats();
        joined += bots[i].isJoined() ? 1 : 0;
        received += stats.bytesReceived - receivedAtStart[i];
        snapshotText += stats.snapshotTextBytesTotal - snapshotTextAtStart[i];
        snapshotFrames += stats.snapshotFrameBytesTotal - snapshotFramesAtStart[i];
        snapshots += stats.snapshotsAccepted;
    }
    const korvale::ServerMetrics metrics = server.performanceSummary();
    std::printf("bots joined at the end      %d of %d\n", joined, botCount);
    std::printf("run                         %.1f s\n", elapsed);
    std::printf("ticks per second held       %.2f (server's own figure %.2f)\n",
                static_cast<double>(ticks.size()) / elapsed, static_cast<double>(metrics.tps));
    std::printf("tick time median            %.3f ms\n", percentile(ticks, 0.5));
    std::printf("tick time 99th percentile   %.3f ms\n", percentile(ticks, 0.99));
    // Share 1 selects the last rank, the longest tick.
    std::printf("tick time peak              %.3f ms\n", percentile(ticks, 1.0));
    std::printf("received per client-second  %.0f bytes (all frames; snapshots accepted %llu)\n",
                static_cast<double>(received) / (elapsed * botCount), static_cast<unsigned long long>(snapshots));
    std::printf("snapshots per client-second %.0f bytes (the 'S' and 'D' frames alone)\n",
                static_cast<double>(snapshotFrames) / (elapsed * botCount));
    std::printf("snapshot text per client-s  %.0f bytes (bodies as decoded)\n",
                static_cast<double>(snapshotText) / (elapsed * botCount));
    std::printf("resident memory             %.1f MiB server alone, %.1f MiB peak with the bots in-process\n",
                serverOnlyMiB, peakMiB);

    for (HeadlessBot& bot : bots) {
        bot.client().disconnect();
    }
    // The world directory lies inside the temporary one, so the server stops before it is removed.
    server.stop();
    std::filesystem::remove_all(directory);
    // A run that lost a bot fails even though its figures were printed.
    return joined == botCount ? 0 : 1;
}
