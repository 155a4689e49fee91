// Load measurement, not a test: many idle dedicated servers pinned to a few cores, each
// then joined by one headless bot, on loopback only. Prints the processor share the
// servers use idle and joined, and how many of them hold fewer than 59 ticks a second
// while joined (by the ticks-per-second figure each server sends its bot once a second),
// over the whole run and after the first seconds, when the joining is over.
//
//   korvale_idle_servers [servers=50] [cores=0,1] [seconds=30] [korvale_server path]
//
// Every server runs as a child korvale_server on its own temporary world, bound to
// 127.0.0.1 on a port of its choosing, with --run-seconds as a bound should this
// program die; the bots run in this process on the other cores, on a few threads.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "net/client/game_client.h"
#include "net/client/headless_bot.h"

namespace {

using korvale::net::HeadlessBot;
using Clock = std::chrono::steady_clock;

constexpr float botFrame = 1.0f / 60.0f;
constexpr int botThreads = 3;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<int> coresOf(const std::string& list)
{
    std::vector<int> cores;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        cores.push_back(std::stoi(item));
    }
    return cores;
}

// Processor seconds (user and system) a process has used so far; 0 once it is gone.
double processorSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0.0;
    }
    std::stringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) {
            user = std::stoull(field);
        } else if (i == 15) {
            system = std::stoull(field);
        }
    }
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Server {
    std::filesystem::path directory;
    pid_t pid = -1;
    int port = 0;
};

Server startServer(const std::filesystem::path& program, const std::vector<int>& cores, int runSeconds)
{
    char pattern[] = "/tmp/korvale-idle-servers-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    Server server;
    server.directory = made;
    const std::string world = (server.directory / "world").string();
    const std::string ready = (server.directory / "ready").string();
    const std::string log = (server.directory / "log").string();
    const std::string seconds = std::to_string(runSeconds);
    const std::string path = program.string();
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (const int core : cores) {
            CPU_SET(core, &set);
        }
        ::sched_setaffinity(0, sizeof set, &set);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::execl(path.c_str(), path.c_str(), "--bind", "127.0.0.1", "--port", "0", "--world", world.c_str(),
                "--ready-file", ready.c_str(), "--run-seconds", seconds.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    server.pid = pid;
    return server;
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 50;
    const std::vector<int> cores = coresOf(argc > 2 ? argv[2] : "0,1");
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 30;
    std::filesystem::path program = argc > 4 ? std::filesystem::path(argv[4])
                                              : std::filesystem::read_symlink("/proc/self/exe").parent_path()
                                                    .parent_path() / "korvale_server";
    if (count < 1 || seconds < 1 || cores.empty() || !std::filesystem::exists(program)) {
        std::fprintf(stderr, "usage: %s [servers >= 1] [cores, e.g. 0,1] [seconds >= 1] [korvale_server]\n", argv[0]);
        return 2;
    }
    constexpr double idleSeconds = 10.0;
    constexpr int startBound = 120;  // seconds for all to start and all bots to join
    const int runSeconds = startBound + static_cast<int>(idleSeconds) + seconds + 30;

    // The bots keep off the servers' cores where the machine has others.
    cpu_set_t others;
    CPU_ZERO(&others);
    const int processors = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
    for (int core = 0; core < processors; ++core) {
        if (std::find(cores.begin(), cores.end(), core) == cores.end()) {
            CPU_SET(core, &others);
        }
    }
    if (CPU_COUNT(&others) > 0) {
        ::sched_setaffinity(0, sizeof others, &others);
    }

    std::vector<Server> servers;
    int failures = 0;
    const auto finish = [&servers](int code) {
        for (const Server& s : servers) {
            ::kill(s.pid, SIGTERM);
        }
        for (const Server& s : servers) {
            int status = 0;
            ::waitpid(s.pid, &status, 0);
            std::error_code ignored;
            std::filesystem::remove_all(s.directory, ignored);
        }
        return code;
    };
    for (int i = 0; i < count; ++i) {
        servers.push_back(startServer(program, cores, runSeconds));
    }
    const Clock::time_point started = Clock::now();
    for (Server& s : servers) {
        while (s.port == 0) {
            std::ifstream ready(s.directory / "ready");
            if (!(ready >> s.port)) {
                s.port = 0;
                if (secondsSince(started) > startBound) {
                    std::fprintf(stderr, "A server did not start within %d s (log in %s).\n", startBound,
                                 s.directory.c_str());
                    return finish(1);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    std::printf("servers started             %d on cores %s in %.1f s\n", count, argc > 2 ? argv[2] : "0,1",
                secondsSince(started));

    // Idle: nobody connected.
    std::vector<double> before;
    for (const Server& s : servers) {
        before.push_back(processorSeconds(s.pid));
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    double idleUsed = 0.0;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        idleUsed += processorSeconds(servers[i].pid) - before[i];
    }
    std::printf("idle, all servers together  %.1f %% of one core\n", 100.0 * idleUsed / idleSeconds);

    std::vector<HeadlessBot> bots;
    bots.reserve(servers.size());
    std::string error;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        HeadlessBot& bot = bots.emplace_back(0.3f + 0.01f * static_cast<float>(i % 20));
        if (!bot.join("127.0.0.1", static_cast<std::uint16_t>(servers[i].port), "Bot", "", error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return finish(1);
        }
    }
    const Clock::time_point joining = Clock::now();
    for (;;) {
        bool all = true;
        for (HeadlessBot& bot : bots) {
            bot.step(botFrame);
            all = all && bot.latestWorld() != nullptr;
        }
        if (all) {
            break;
        }
        if (secondsSince(joining) > startBound) {
            std::fprintf(stderr, "Not every bot joined within %d s.\n", startBound);
            return finish(1);
        }
        std::this_thread::sleep_for(std::chrono::duration<float>(botFrame));
    }
    std::printf("bots joined                 %d in %.1f s\n", count, secondsSince(joining));

    // Joined: the bots walk on a few threads; each samples its server's figure once a second.
    std::vector<std::vector<float>> rates(servers.size());
    std::vector<double> tickMs(servers.size());      // sums of the samples' tick means
    std::vector<double> snapshotMs(servers.size());  // and of their snapshot times
    std::atomic<bool> running{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < botThreads; ++t) {
        threads.emplace_back([&, t] {
            Clock::time_point next = Clock::now();
            Clock::time_point sample = next + std::chrono::seconds(2);  // the first window after joining
            while (running.load()) {
                const bool sampling = Clock::now() >= sample;
                for (std::size_t i = static_cast<std::size_t>(t); i < bots.size(); i += botThreads) {
                    bots[i].step(botFrame);
                    const korvale::ServerMetrics& m = bots[i].client().networkStats().serverMetrics;
                    if (sampling && m.stats_available) {
                        rates[i].push_back(m.tps);
                        tickMs[i] += m.tick_mean_ms;
                        snapshotMs[i] += m.snapshot_ms;
                    }
                }
                if (sampling) {
                    sample += std::chrono::seconds(1);
                }
                next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(botFrame));
                std::this_thread::sleep_until(next);
            }
        });
    }
    before.clear();
    for (const Server& s : servers) {
        before.push_back(processorSeconds(s.pid));
    }
    const Clock::time_point measuring = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds + 2));
    double joinedUsed = 0.0;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        joinedUsed += processorSeconds(servers[i].pid) - before[i];
    }
    const double measured = secondsSince(measuring);
    running.store(false);
    for (std::thread& t : threads) {
        t.join();
    }

    // The first seconds after all bots join at once are their joining; after them, the lasting load.
    constexpr std::size_t settling = 6;
    int settledBelowOnAverage = 0;
    int settledBelowInSomeSecond = 0;
    int belowOnAverage = 0;
    int belowInSomeSecond = 0;
    int stillJoined = 0;
    float lowest = 1.0e9f;
    double tickSum = 0.0;
    double snapshotSum = 0.0;
    std::size_t samples = 0;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        stillJoined += bots[i].isJoined() ? 1 : 0;
        if (rates[i].empty()) {
            ++failures;
            continue;
        }
        tickSum += tickMs[i];
        snapshotSum += snapshotMs[i];
        samples += rates[i].size();
        double sum = 0.0;
        for (const float r : rates[i]) {
            sum += r;
            lowest = std::min(lowest, r);
        }
        const float least = *std::min_element(rates[i].begin(), rates[i].end());
        belowOnAverage += sum / static_cast<double>(rates[i].size()) < 59.0 ? 1 : 0;
        belowInSomeSecond += least < 59.0f ? 1 : 0;
        if (rates[i].size() > settling) {
            double settled = 0.0;
            for (std::size_t k = settling; k < rates[i].size(); ++k) {
                settled += rates[i][k];
            }
            settledBelowOnAverage += settled / static_cast<double>(rates[i].size() - settling) < 59.0 ? 1 : 0;
            settledBelowInSomeSecond +=
                *std::min_element(rates[i].begin() + settling, rates[i].end()) < 59.0f ? 1 : 0;
        }
    }
    std::printf("joined, all servers         %.1f %% of one core over %.1f s\n", 100.0 * joinedUsed / measured,
                measured);
    std::printf("server's tick, snapshot     %.3f ms mean tick, %.3f ms per snapshot (their own figures)\n",
                samples == 0 ? 0.0 : tickSum / static_cast<double>(samples),
                samples == 0 ? 0.0 : snapshotSum / static_cast<double>(samples));
    std::printf("bots still joined           %d of %d (%d sent no figure)\n", stillJoined, count, failures);
    std::printf("below 59 ticks/s on average %d of %d\n", belowOnAverage, count);
    std::printf("below 59 in some second     %d of %d (lowest one-second figure %.2f)\n", belowInSomeSecond,
                count, static_cast<double>(lowest));
    std::printf("after the first %zu seconds   %d of %d below 59 on average, %d in some second\n", settling,
                settledBelowOnAverage, count, settledBelowInSomeSecond);
    // Per second of the run, how many servers sent a figure below 59: a rush at the start
    // is the joining, one spread over the run the lasting load.
    std::printf("below 59, second by second ");
    for (std::size_t k = 0;; ++k) {
        int below = 0;
        bool any = false;
        for (const std::vector<float>& r : rates) {
            if (k < r.size()) {
                any = true;
                below += r[k] < 59.0f ? 1 : 0;
            }
        }
        if (!any) {
            break;
        }
        std::printf(" %d", below);
    }
    std::printf("\n");
    for (HeadlessBot& bot : bots) {
        bot.client().disconnect();
    }
    return finish(failures == 0 && stillJoined == count ? 0 : 1);
}
