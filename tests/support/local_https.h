#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "tests/support/temp_dir.h"

namespace korvale::test {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* variable, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

// True when an executable of that name is on the search path.
bool onPath(const char* program);
// Runs a program to its end with its output discarded; its exit status or -1.
int runQuietly(std::vector<std::string> arguments);
// Writes a file its owner may run.
void writeExecutable(const std::filesystem::path& path, const std::string& text);

// A listening loopback socket that never accepts: connections complete in the kernel
// but no byte ever comes back. Closing it turns the port into a refused one.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    void close();
    // Takes every connection waiting in the queue; how many there were.
    int acceptWaiting();

    int fd = -1;
    int port = 0;
};

// A local HTTPS directory stand-in (python3) with a certificate made for it, trusted by
// curl while this value lives. Paths: GET /korvale/directory.php an empty list, /big 2000
// bytes, /nothing 204, anything else 404; POST /korvale/directory.php echoes the three
// request headers and the body; POST /accept and /refuse answer {"ok":true} and
// {"ok":false}, /hang never answers; those three append each body as a line to
// postLog(). Throws std::runtime_error when it cannot start.
class LocalHttpsServer {
public:
    // curl, openssl and python3 are all on the search path.
    static bool available();
    LocalHttpsServer();
    ~LocalHttpsServer();
    LocalHttpsServer(const LocalHttpsServer&) = delete;
    LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

    std::filesystem::path postLog() const { return dir.path / "posts"; }

    TempDir dir;
    std::string base;  // "https://127.0.0.1:<port>"

private:
    void stop();

    ScopedEnv trust;
    ScopedEnv direct;
    pid_t server = -1;
    int serverInput = -1;
};

}  // namespace korvale::test
