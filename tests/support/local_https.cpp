/*
 * Runs small network peers on the loopback address for tests, with the process helpers they need.
 * The HTTPS server makes its own certificate and starts a Python script as a child over two pipes:
 * one reports the chosen port, the other keeps the child alive while open. Environment variables
 * changed for the life of the object make curl accept the certificate. A silent listener plays a
 * peer that takes connections and never answers.
 */
#include "tests/support/local_https.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvale::test {

namespace fs = std::filesystem;

namespace {

// The pointers lead into the caller's strings, which must stay alive and unchanged until the spawn
// call; the closing null ends the list.
std::vector<char*> argvOf(std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// Takes the certificate, key and log paths. Posts to /accept, /refuse and /hang are logged before
// the reply, so a test can see a body whose answer is still held back for 60 s by /hang. Port 0
// lets the system choose a free port, printed only once the socket listens. The process exits when
// its input ends, or after 120 s at the latest.
constexpr const char* serverScript = R"(
import http.server, ssl, sys, threading, os, time

log_lock = threading.Lock()

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def reply(self, code, body):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        if self.path == "/korvale/directory.php":
            self.reply(200, b'{"format":1,"servers":[]}')
        elif self.path == "/big":
            self.reply(200, b"x" * 2000)
        elif self.path == "/nothing":
            self.send_response(204)
            self.end_headers()
        else:
            self.reply(404, b"missing")
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path in ("/accept", "/refuse", "/hang"):
            with log_lock, open(sys.argv[3], "ab") as log:
                log.write(body + b"\n")
            if self.path == "/hang":
                time.sleep(60)
            self.reply(200, b'{"ok":true}' if self.path == "/accept" else b'{"ok":false}')
            return
        seen = "|".join(self.headers.get(h, "") for h in ("Content-Type", "Accept", "Cache-Control"))
        self.reply(200, seen.encode() + b"|" + body)

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
threading.Timer(120, lambda: os._exit(0)).start()
print(server.server_address[1], flush=True)
sys.stdin.read()
os._exit(0)
)";

}  // namespace

ScopedEnv::ScopedEnv(const char* variable, const std::string& value) : name(variable)
{
    if (const char* old = std::getenv(name)) {
        // Copied because setenv may invalidate the text getenv returned.
        previous = old;
    }
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    // A variable that was unset is removed again, not left empty. Scopes on the same variable must
    // end in reverse order to bring back the first value.
    if (previous) {
        ::setenv(name, previous->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

bool onPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// Returns the exit code, or -1 both when the program cannot start and when a signal ends it.
int runQuietly(std::vector<std::string> arguments)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = argvOf(arguments);
    pid_t pid = -1;
    const int started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void writeExecutable(const fs::path& path, const std::string& text)
{
    // The temporary stream closes at the end of this statement; Linux refuses to execute a file
    // still open for writing.
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, fs::perms::owner_all);
}

SilentListener::SilentListener()
{
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // With port 0 in the zeroed address the system picks a port, and getsockname reads it back.
    // The kernel completes connections without accept, so clients connect and then wait.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // A constructor that throws gets no destructor call, so the socket is closed here.
        close();
        throw std::runtime_error("loopback listener failed");
    }
    port = ntohs(address.sin_port);
}

SilentListener::~SilentListener()
{
    close();
}

void SilentListener::close()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

int SilentListener::acceptWaiting()
{
    int count = 0;
    while (true) {
        pollfd entry{fd, POLLIN, 0};
        // The zero time-out returns at once when no connection waits, so a call drains the queue
        // and counts it without waiting for more.
        if (::poll(&entry, 1, 0) != 1) {
            return count;
        }
        const int accepted = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted < 0) {
            return count;
        }
        ::close(accepted);
        ++count;
    }
}

bool LocalHttpsServer::available()
{
    return onPath("curl") && onPath("openssl") && onPath("python3");
}

LocalHttpsServer::LocalHttpsServer()
    : trust("CURL_CA_BUNDLE", (dir.path / "cert.pem").string()), direct("NO_PROXY", "127.0.0.1")
{
    const std::string cert = (dir.path / "cert.pem").string();
    const std::string key = (dir.path / "key.pem").string();
    // The key is left unencrypted so that the server loads it without a passphrase, and the
    // address goes into subjectAltName, where clients check it.
    if (runQuietly({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                    "subjectAltName=IP:127.0.0.1"}) != 0) {
        throw std::runtime_error("test certificate could not be made");
    }
    const fs::path script = dir.path / "server.py";
    std::ofstream(script) << serverScript;

    int toServer[2];
    int fromServer[2];
    // Close-on-exec keeps spare pipe ends out of the child, while the dup2 copies at 0 and 1 stay
    // open. If the child held toServer[1], its input would never end.
    if (::pipe2(toServer, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (::pipe2(fromServer, O_CLOEXEC) != 0) {
        ::close(toServer[0]);
        ::close(toServer[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toServer[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromServer[1], 1);
    std::vector<std::string> arguments = {"python3", script.string(), cert, key, postLog().string()};
    std::vector<char*> argv = argvOf(arguments);
    const int started = ::posix_spawnp(&server, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toServer[0]);
    ::close(fromServer[1]);
    serverInput = toServer[1];
    if (started != 0) {
        server = -1;
        ::close(fromServer[0]);
        ::close(serverInput);
        throw std::runtime_error("test server could not be started");
    }

    // The server prints its port once it listens; bounded by the poll time-out.
    std::string line;
    char c = 0;
    pollfd ready{fromServer[0], POLLIN, 0};
    // Reads one byte at a time, waiting up to 20 s for each; a child that dies makes read return
    // 0, which ends the loop without a newline.
    while (line.find('\n') == std::string::npos && ::poll(&ready, 1, 20000) == 1 &&
           ::read(fromServer[0], &c, 1) == 1) {
        line.push_back(c);
    }
    ::close(fromServer[0]);
    if (line.find('\n') == std::string::npos) {
        stop();
        throw std::runtime_error("test server did not start");
    }
    // Drops the newline: 43210 and its newline are six characters, of which the first five are
    // kept.
    base = "https://127.0.0.1:" + line.substr(0, line.size() - 1);
}

LocalHttpsServer::~LocalHttpsServer()
{
    stop();
}

void LocalHttpsServer::stop()
{
    if (serverInput >= 0) {
        ::close(serverInput);  // the server leaves when its input ends
        serverInput = -1;
    }
    // kill with -1 would signal every process it may reach, so the id is tested first and reset
    // after. SIGKILL ends even a server busy in /hang, and waitpid then reaps it. A second call
    // does nothing.
    if (server > 0) {
        ::kill(server, SIGKILL);
        int status = 0;
        while (::waitpid(server, &status, 0) < 0 && errno == EINTR) {
        }
        server = -1;
    }
}

}  // namespace korvale::test
