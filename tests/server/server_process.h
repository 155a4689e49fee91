#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/build_paths.h"
#include "tests/support/temp_dir.h"

// The real korvale_server in a child process, for the tests that run the program. Waits
// are on the program's own files with a generous deadline, never on a fixed delay.

namespace korvale::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline constexpr auto deadline = std::chrono::seconds(30);

// The program with its standard output and error sent to files in the directory.
class ServerProcess {
public:
    ServerProcess(const fs::path& directory, const std::vector<std::string>& arguments)
        : outFile(directory / "stdout.txt"), errFile(directory / "stderr.txt")
    {
        std::vector<std::string> words{korvale::test::serverProgram()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& w : words) {
            argv.push_back(w.data());
        }
        argv.push_back(nullptr);
        const std::string out = outFile.string();
        const std::string err = errFile.string();
        const std::string cwd = directory.string();
        pid = ::fork();
        if (pid == 0) {
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::chdir(cwd.c_str()) != 0) {
                ::_exit(127);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~ServerProcess()
    {
        if (pid > 0 && exitCode < 0) {
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The exit status once the program ended; -1 when it still runs at the deadline.
    int wait()
    {
        const auto until = Clock::now() + deadline;
        while (exitCode < 0 && Clock::now() < until) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return exitCode;
    }
    bool running()
    {
        int status = 0;
        if (exitCode < 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return exitCode < 0;
    }
    int stop(int signal)
    {
        ::kill(pid, signal);
        return wait();
    }
    std::string out() const { return readFile(outFile); }
    std::string err() const { return readFile(errFile); }

    pid_t pid = -1;
    int exitCode = -1;

private:
    fs::path outFile;
    fs::path errFile;
};

// True once the predicate holds, false when the deadline passed or the process ended first.
template <typename Predicate>
inline bool waitFor(ServerProcess& process, Predicate predicate)
{
    const auto until = Clock::now() + deadline;
    while (Clock::now() < until) {
        if (predicate()) {
            return true;
        }
        if (!process.running()) {
            return predicate();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

inline std::string statusField(const fs::path& controlDirectory, const std::string& key)
{
    std::istringstream lines(readFile(controlDirectory / "status.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

// A managed server on a port the system chooses, its world and control directory in dir.
struct ManagedServer {
    explicit ManagedServer(const fs::path& dir, std::vector<std::string> extra = {})
        : world(dir / "world"), control(dir / "control"), ready(dir / "ready.port"),
          process(dir, [&] {
              std::vector<std::string> args{"--port", "0", "--bind", "127.0.0.1", "--world", world.string(),
                                            "--control-dir", control.string(), "--ready-file", ready.string()};
              args.insert(args.end(), extra.begin(), extra.end());
              return args;
          }())
    {
        up = waitFor(process, [&] { return fs::exists(ready) && fs::exists(control / "ready.txt"); });
        token = statusField(control, "session");
    }
    fs::path world;
    fs::path control;
    fs::path ready;
    ServerProcess process;
    bool up = false;
    std::string token;
};

}  // namespace korvale::test
