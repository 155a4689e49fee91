/*
 * Checks directoryRequest and isValidDirectoryUrl at three distances from the network. Plain calls
 * cover the address and argument rules, then a shell script named curl stands first on the search
 * path to show exactly what the transport passes and how it judges the answer, and last the real
 * curl talks to a local Python HTTPS server. The helpers at the top change the environment, count
 * descriptors and start programs for the fixtures. The environment is shared by the whole process,
 * so fixtures change it through ScopedEnv members and depend on their declaration order.
 */
#include "net/directory_transport.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvale::net {
namespace {

namespace fs = std::filesystem;
using korvale::test::TempDir;
using korvale::test::readFile;

// Expected when the transfer itself fails: curl exits non-zero, dies by a signal, runs out of time
// or sends too much.
const char* const unavailable = "Directory unavailable. Check the connection and try Refresh.";
// Expected when curl exits with 0 but its output does not end in a status line of 200.
const char* const rejected = "Directory request rejected or unavailable.";


// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The variable name is kept as a bare pointer, so it must outlive the object; the callers pass
    // string literals.
    ScopedEnv(const char* variable, const std::string& value) : name(variable)
    {
        // The old value is copied before setenv runs, because setenv may invalidate the pointer
        // that getenv returned.
        if (const char* old = std::getenv(name)) {
            previous = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (previous) {
            ::setenv(name, previous->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

private:
    const char* name;
    // Empty means the variable was not set at all, which the destructor restores with unsetenv; a
    // variable set to an empty string is put back as such.
    std::optional<std::string> previous;
};

// The directory iterator holds a descriptor of its own while counting, so the result is one too
// high. That cancels out when two counts are compared, which is how FakeCurl::request uses it.
std::size_t openDescriptorCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}


void writeExecutable(const fs::path& path, const std::string& text)
{
    // The temporary stream closes at the end of this statement. The text is then on file and no
    // write descriptor stays open, which matters because Linux refuses to execute a file that is
    // open for writing.
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, fs::perms::owner_all);
}

// A final newline yields no extra empty entry: "a\nb\n" gives two lines. An argument that held a
// newline itself would show up as two entries.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

bool onPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // Empty entries in the search path are skipped, although a shell would read them as the
        // current directory.
        if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// The result points into the caller's strings, so that vector must stay alive and unchanged until
// the program has been started. The closing null pointer is the end mark that posix_spawnp needs.
std::vector<char*> argvOf(std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// Runs a program to its end with its output discarded; its exit status or -1.
int runQuietly(std::vector<std::string> arguments)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = argvOf(arguments);
    pid_t pid = -1;
    // posix_spawnp returns the error number directly instead of setting errno, so anything but 0
    // means no child exists to wait for.
    const int started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return -1;
    }
    int status = 0;
    // A signal can interrupt the wait; without the retry the child would stay a zombie and its
    // status would be lost.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal also gives -1, so a caller comparing with 0 sees it as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A listening loopback socket that never accepts: connections complete in the kernel
// but no byte ever comes back. Closing it turns the port into a refused one.
class SilentListener {
public:
    SilentListener()
    {
        // Close-on-exec keeps programs started later from inheriting the socket, which would hold
        // the port open after close().
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so the kernel picks a free one at bind; getsockname then reads it back
        // into the same structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("loopback listener failed");
        }
        port = ntohs(address.sin_port);
    }
    ~SilentListener() { close(); }
    void close()
    {
        if (fd >= 0) {
            ::close(fd);
            // Marks the socket as closed, so the destructor does nothing after an explicit close()
            // and cannot hit a descriptor number that has been reused.
            fd = -1;
        }
    }
    int fd = -1;
    int port = 0;
};

TEST(DirectoryUrl, FollowsEveryAddressRule)
{
    struct Case {
        const char* name;
        std::string url;
        bool valid;
    };
    const Case cases[] = {
        {"host, port, path and query", "https://dir.example.net:8443/korvale/directory.php?x=1&y=%20", true},
        {"host only", "https://a", true},
        {"host with trailing slash", "https://a/", true},
        {"query right after host", "https://a?x", true},
        {"at sign after the path", "https://a/b@c", true},
        {"scheme alone", "https://", false},
        {"seven characters", "https:/", false},
        {"empty", "", false},
        {"upper-case scheme", "HTTPS://a.example/", false},
        {"plain http", "http://a.example/", false},
        {"other scheme", "ftp://a.example/", false},
        {"no scheme", "a.example/korvale", false},
        {"empty authority before path", "https:///path", false},
        {"empty authority before query", "https://?q", false},
        {"user information", "https://user@a.example/", false},
        {"user and password", "https://u:p@a.example/x", false},
        {"fragment", "https://a.example/x#top", false},
        {"fragment right after host", "https://a#", false},
        {"space", "https://a.example/a b", false},
        {"tab", "https://a.example/a\tb", false},
        {"newline", "https://a.example/\n", false},
        {"delete byte", "https://a.example/\x7f", false},
        {"byte above ASCII", "https://a.example/\xC3\xA9", false},
        {"backslash", "https://a.example\\b", false},
        {"bracketed IPv6 host and port", "https://[::1]:8443/x", true},
        {"bracketed IPv6 host alone", "https://[2001:db8::7]", true},
        {"brace list in the path", "https://host/{a,b}.json", false},
        {"bracket range in the path", "https://host/n[1-20]", false},
        {"lone brace in the query", "https://host/x?a=}", false},
        {"lone bracket in the path", "https://host/x]", false},
        {"brace in the host", "https://{a,b}.example/", false},
        {"bracket after the host name", "https://host[1-2]/", false},
        {"unclosed IPv6 brackets", "https://[::1/x", false},
        {"empty IPv6 brackets", "https://[]/x", false},
        {"bracket inside IPv6 brackets", "https://[::[1]/x", false},
        {"range after IPv6 host", "https://[::1]/n[1-2]", false},
        {"2048 characters", "https://a/" + std::string(2038, 'p'), true},
        {"2049 characters", "https://a/" + std::string(2039, 'p'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidDirectoryUrl(c.url), c.valid);
    }
}

TEST(DirectoryRequest, RefusesBadRequestsBeforeStartingAnything)
{
    struct Case {
        const char* name;
        std::string method;
        std::string url;
        std::size_t bodySize;
        std::size_t limit;
        const char* error;
    };
    const std::string url = "https://127.0.0.1:1/korvale/directory.php";
    // The address is judged first: the second row also has a bad method and a limit of 0, yet
    // expects the address message. The sizes are one past the bounds, 4194305 being 4 * 1024 *
    // 1024 + 1 and 65537 being 64 * 1024 + 1. The body bound holds for GET too, although GET sends
    // no body.
    const Case cases[] = {
        {"bad address", "GET", "http://127.0.0.1/", 0, 1024, "Enter a valid HTTPS directory URL."},
        {"bad address wins over bad method", "PUT", "https://", 0, 0, "Enter a valid HTTPS directory URL."},
        {"lower-case method", "get", url, 0, 1024, "Invalid directory request."},
        {"other method", "PUT", url, 0, 1024, "Invalid directory request."},
        {"limit 0", "GET", url, 0, 0, "Invalid directory request."},
        {"limit above 4 MiB", "GET", url, 0, 4194305, "Invalid directory request."},
        {"body above 64 KiB", "POST", url, 65537, 1024, "Invalid directory request."},
        {"body above 64 KiB on GET", "GET", url, 65537, 1024, "Invalid directory request."},
    };
    // Declared before the ScopedEnv so that the search path is restored before the directory
    // object goes away.
    TempDir emptyPath;
    ScopedEnv path("PATH", emptyPath.path.string());  // nothing could be started anyway
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start with old text, so the checks below prove that a refused request
        // overwrites them.
        std::string response = "stale";
        std::string error = "stale";
        EXPECT_FALSE(directoryRequest(c.method, c.url, std::string(c.bodySize, 'b'), response, error, c.limit));
        EXPECT_EQ(response, "");
        EXPECT_EQ(error, c.error);
    }
}

// Tests against a stand-in for curl: a script first on the search path that records
// what it was given and answers as told.
class FakeCurl : public ::testing::Test {
protected:
    void install(const std::string& answer)
    {
        // The script sets its own search path because the test's one holds nothing but this
        // directory, and cat or sleep would not be found. It records one argument per line,
        // whether descriptor 57 came through, and its process id. It then reads standard input to
        // the end before answering, so the transport has to close its end of the pipe or the
        // answer never comes.
        writeExecutable(dir.path / "curl",
                        "#!/bin/sh\n"
                        "PATH=/usr/bin:/bin\n"
                        "cd \"" + dir.path.string() + "\"\n"
                        "printf '%s\\n' \"$@\" > args\n"
                        "if [ -e /proc/$$/fd/57 ]; then echo leaked > fds; else echo clean > fds; fi\n"
                        "echo $$ > pid\n"
                        "cat > stdin\n" +
                            answer + "\n");
    }
    // Wraps directoryRequest so that successes and failures alike are checked for leaked
    // descriptors. The result lands in the fixture's response and error, which carry over from one
    // call to the next.
    bool request(const std::string& method, const std::string& body, std::size_t limit = 1048576)
    {
        const std::size_t before = openDescriptorCount();
        const bool ok = directoryRequest(method, url, body, response, error, limit);
        EXPECT_EQ(openDescriptorCount(), before) << "descriptor leaked";
        return ok;
    }
    std::vector<std::string> expectedArguments(const std::string& method, bool post, std::size_t limit = 1048576)
    {
        // Order matters as well as content. curl honours --disable, which skips the user's
        // configuration file, when it comes first.
        std::vector<std::string> arguments = {
            "--disable", "--globoff", "--silent", "--fail", "--proto", "=https", "--connect-timeout", "2", "--max-time", "5",
            "--max-filesize", std::to_string(limit), "--request", method,
            "--header", "Content-Type: application/json", "--header", "Accept: application/json",
            "--header", "Cache-Control: no-cache"};
        if (post) {
            // "@-" makes curl read the body from standard input, so it does not appear in the
            // argument list.
            arguments.insert(arguments.end(), {"--data-binary", "@-"});
        }
        // The backslash and n reach curl as two characters, and curl turns them into the newline
        // that puts the status on a last line of its own. The script's printf leaves them alone,
        // so this argument stays on one recorded line. "--" ends the options before the address.
        arguments.insert(arguments.end(), {"--write-out", "\\n%{http_code}", "--", url});
        return arguments;
    }

    // Must come before path, whose initializer reads it; destruction in reverse order restores the
    // search path first.
    TempDir dir;
    ScopedEnv path{"PATH", dir.path.string()};
    const std::string url = "https://127.0.0.1:9/korvale/directory.php?x=1";
    std::string response = "stale";
    std::string error = "stale";
};

TEST_F(FakeCurl, GetSendsNoBodyAndReturnsTheBody)
{
    // Prints "list", two newlines and 200. The last newline belongs to the status line and is cut
    // off, while the one before it is part of the body and must survive.
    install("printf 'list\\n\\n200'");
    ASSERT_TRUE(request("GET", "ignored body"));
    EXPECT_EQ(response, "list\n");
    EXPECT_EQ(error, "");
    EXPECT_EQ(lines(readFile(dir.path / "args")), expectedArguments("GET", false));
    EXPECT_EQ(readFile(dir.path / "stdin"), "");
}

TEST_F(FakeCurl, PostStreamsTheBodyOnStandardInput)
{
    install("printf '{\"ok\":true}\\n200'");
    // This is the largest body allowed. Every 97th byte gets a changing letter, 'a' at 0 and 't'
    // at 97 since 97 % 26 is 19, so lost or swapped pieces would show in the comparison.
    std::string body(65536, 'x');
    for (std::size_t i = 0; i < body.size(); i += 97) {
        body[i] = static_cast<char>('a' + i % 26);
    }
    ASSERT_TRUE(request("POST", body, 16384));
    EXPECT_EQ(response, "{\"ok\":true}");
    EXPECT_EQ(lines(readFile(dir.path / "args")), expectedArguments("POST", true, 16384));
    EXPECT_EQ(readFile(dir.path / "stdin"), body);

    // An empty POST still has to pass --data-binary, otherwise it would differ from a POST with a
    // body in more than its input.
    ASSERT_TRUE(request("POST", ""));
    EXPECT_EQ(lines(readFile(dir.path / "args")), expectedArguments("POST", true));
    EXPECT_EQ(readFile(dir.path / "stdin"), "");
}

TEST_F(FakeCurl, ChildGetsOnlyItsStandardDescriptors)
{
    install("printf '\\n200'");
    // A descriptor opened elsewhere in the process without close-on-exec.
    const int stray = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 0);
    // dup2 leaves close-on-exec off on the copy, so a plain spawn would hand 57 to the child. The
    // number must match the one the script looks for.
    ASSERT_EQ(::dup2(stray, 57), 57);
    ::close(stray);
    // The result is kept until 57 is closed, because a failing ASSERT returns at once and would
    // leave it open for later tests.
    const bool ok = request("GET", "");
    ::close(57);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(response, "");
    EXPECT_EQ(readFile(dir.path / "fds"), "clean\n");
}

TEST_F(FakeCurl, JudgesStatusLineExitStatusAndSize)
{
    struct Case {
        const char* name;
        std::string answer;
        std::size_t limit;
        bool ok;
        std::string response;
        const char* error;
    };
    // The limit counts the body alone: ten bytes pass with a limit of 10 even though the newline
    // and status follow. A bad exit outweighs a good status line, as the last two rows print 200
    // and still fail.
    const Case cases[] = {
        {"exactly the limit", "printf '0123456789\\n200'", 10, true, "0123456789", ""},
        {"one byte over the limit", "printf '0123456789X\\n200'", 10, false, "", unavailable},
        {"other status", "printf '\\n204'", 10, false, "", rejected},
        {"no status line", "printf 'body'", 10, false, "", rejected},
        {"empty output", "true", 10, false, "", rejected},
        {"failing exit status", "printf 'x\\n200'; exit 22", 10, false, "", unavailable},
        {"killed by a signal", "printf 'x\\n200'; kill -9 $$", 10, false, "", unavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the script. The first case leaves a body in response, so the empty
        // ones expected later also prove that failures clear it.
        install(c.answer);
        EXPECT_EQ(request("GET", "", c.limit), c.ok);
        EXPECT_EQ(response, c.response);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(FakeCurl, ToolThatNeverAnswersIsKilledAndReaped)
{
    // exec keeps the shell's process id, so the recorded id is that of the sleeping process. The
    // script ignores the --max-time it is given, so the transport has to end the wait by its own
    // deadline.
    install("exec sleep 60");
    EXPECT_FALSE(request("GET", ""));
    EXPECT_EQ(error, unavailable);
    const pid_t child = std::stoi(readFile(dir.path / "pid"));
    // Reaped, not merely killed: no zombie keeps the id.
    EXPECT_EQ(::kill(child, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(FakeCurl, MissingToolIsReported)
{
    // The search path holds no curl at all.
    EXPECT_FALSE(request("GET", ""));
    EXPECT_EQ(response, "");
    EXPECT_EQ(error, "Directory downloads require curl. Direct Connect remains available.");
}

// The real tool against a local HTTPS server with a certificate made for the test.
class LocalHttps : public ::testing::Test {
protected:
    // Builds the certificate, starts the server and waits for its port, in that order. googletest
    // calls TearDown even after a skip or a failed ASSERT here, so the members must always tell
    // what has been started.
    void SetUp() override
    {
        if (!onPath("curl") || !onPath("openssl") || !onPath("python3")) {
            GTEST_SKIP() << "needs curl, openssl and python3";
        }
        const std::string cert = (dir.path / "cert.pem").string();
        const std::string key = (dir.path / "key.pem").string();
        // The address has to be in subjectAltName because curl checks it against the host in the
        // URL. -nodes leaves the key without a passphrase, which the server could not supply.
        ASSERT_EQ(runQuietly({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                              "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1"}),
                  0);
        const fs::path script = dir.path / "server.py";
        std::ofstream(script) << serverScript;

        int toServer[2];
        int fromServer[2];
        // Without close-on-exec the server would inherit the write end of its own input pipe and
        // would not see it end when the test closes its copy. The dup2 actions below give the
        // child plain copies as descriptors 0 and 1.
        ASSERT_EQ(::pipe2(toServer, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(fromServer, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toServer[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromServer[1], 1);
        std::vector<std::string> arguments = {"python3", script.string(), cert, key};
        std::vector<char*> argv = argvOf(arguments);
        const int started = ::posix_spawnp(&server, "python3", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toServer[0]);
        ::close(fromServer[1]);
        // Stored before the check on started, so TearDown closes it even if the spawn failed.
        serverInput = toServer[1];
        ASSERT_EQ(started, 0);

        // The server prints its port once it listens; bounded by the poll time-out.
        std::string line;
        char c = 0;
        pollfd ready{fromServer[0], POLLIN, 0};
        // Reading single bytes stops exactly at the newline. A server that exits early ends the
        // loop too, since read then returns 0.
        while (line.find('\n') == std::string::npos && ::poll(&ready, 1, 20000) == 1 &&
               ::read(fromServer[0], &c, 1) == 1) {
            line.push_back(c);
        }
        ::close(fromServer[0]);
        ASSERT_NE(line.find('\n'), std::string::npos) << "test server did not start";
        base = "https://127.0.0.1:" + line.substr(0, line.size() - 1);
    }
    void TearDown() override
    {
        if (serverInput >= 0) {
            ::close(serverInput);  // the server leaves when its input ends
        }
        // The guard matters: kill with -1 would signal every process the user may signal.
        if (server > 0) {
            ::kill(server, SIGKILL);
            int status = 0;
            while (::waitpid(server, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    // The constructor binds port 0 and listens, so the printed port is ready for connections. A
    // POST is answered with three request headers and the body joined by "|", which lets a test
    // see what curl really sent. The 120 second timer ends a server whose test was stopped without
    // closing its input.
    static constexpr const char* serverScript = R"(
import http.server, ssl, sys, threading, os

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
        seen = "|".join(self.headers.get(h, "") for h in ("Content-Type", "Accept", "Cache-Control"))
        self.reply(200, seen.encode() + b"|" + body)

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
threading.Timer(120, lambda: os._exit(0)).start()
print(server.server_address[1], flush=True)
sys.stdin.read()
os._exit(0)
)";

    TempDir dir;
    // The variable names the certificate before SetUp has created it, which is fine because curl
    // opens the file when it runs.
    ScopedEnv trust{"CURL_CA_BUNDLE", (dir.path / "cert.pem").string()};
    // Keeps a proxy configured in the surrounding environment from taking the loopback requests.
    ScopedEnv direct{"NO_PROXY", "127.0.0.1"};
    pid_t server = -1;
    int serverInput = -1;
    std::string base;
    std::string response = "stale";
    std::string error = "stale";
};

TEST_F(LocalHttps, GetAndPostSucceedWithStatus200)
{
    ASSERT_TRUE(directoryRequest("GET", base + "/korvale/directory.php", "", response, error, 1048576)) << error;
    EXPECT_EQ(response, "{\"format\":1,\"servers\":[]}");
    EXPECT_EQ(error, "");

    ASSERT_TRUE(directoryRequest("POST", base + "/korvale/directory.php", "{\"port\":27840}", response, error, 16384))
        << error;
    EXPECT_EQ(response, "application/json|application/json|no-cache|{\"port\":27840}");
}

TEST_F(LocalHttps, FailuresCarryTheirMessages)
{
    SilentListener silent;
    SilentListener refused;
    // Closing frees the port again, so a connection to it is refused, while silent accepts the
    // connection but leaves the TLS handshake unanswered.
    refused.close();
    struct Case {
        const char* name;
        std::string url;
        std::size_t limit;
        const char* error;
    };
    // A 404 makes curl exit non-zero because of --fail, so it counts as unavailable. A 204 is a
    // success to curl and fails later, at the status line, as rejected.
    const Case cases[] = {
        {"not found", base + "/elsewhere", 1024, unavailable},
        {"no content", base + "/nothing", 1024, rejected},
        {"body over the limit", base + "/big", 1999, unavailable},
        {"server never answers", "https://127.0.0.1:" + std::to_string(silent.port) + "/", 1024, unavailable},
        {"connection refused", "https://127.0.0.1:" + std::to_string(refused.port) + "/", 1024, unavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(directoryRequest("GET", c.url, "", response, error, c.limit));
        EXPECT_EQ(response, "");
        EXPECT_EQ(error, c.error);
    }
    // /big sends 2000 bytes: the limit of 1999 failed above, and exactly 2000 must pass.
    ASSERT_TRUE(directoryRequest("GET", base + "/big", "", response, error, 2000)) << error;
    EXPECT_EQ(response, std::string(2000, 'x'));
}

}  // namespace
}  // namespace korvale::net
