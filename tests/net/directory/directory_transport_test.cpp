/*
 * Tests directoryRequest, which fetches over HTTPS by running curl, and the address check in front
 * of it. Bad arguments are tried with an empty search path. The FakeCurl tests then put a shell
 * script named curl on PATH and read back the files in which it recorded its arguments, input,
 * process id and descriptors. The LocalHttps tests run the real tool against a local server. Both
 * fixtures start response and error as "stale", so a call that leaves them unset is noticed.
 */
#include "net/directory/directory_transport.h"

#include <gtest/gtest.h>

#include "tests/support/local_https.h"
#include "tests/support/temp_dir.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace korvale::net {
namespace {

namespace fs = std::filesystem;
using korvale::test::LocalHttpsServer;
using korvale::test::ScopedEnv;
using korvale::test::SilentListener;
using korvale::test::TempDir;
using korvale::test::readFile;
using korvale::test::writeExecutable;

// The first message is for a transfer that failed: curl exits with an error, is killed, or the
// body passes the limit. The second is for a curl run that ended well without reporting status
// 200.
const char* const unavailable = "Directory unavailable. Check the connection and try Refresh.";
const char* const rejected = "Directory request rejected or unavailable.";

// The directory iterator holds a descriptor of its own while it counts, so the result is one too
// high. That cancels out when two results are compared, as request does.
std::size_t openDescriptorCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

TEST(DirectoryUrl, FollowsEveryAddressRule)
{
    struct Case {
        const char* name;
        std::string url;
        bool valid;
    };
    // An at sign is refused before the path but allowed after it. Square brackets pass only as a
    // closed, non-empty pair around an IPv6 host, and braces not at all; curl by default expands
    // both as URL patterns. The length rows sit on the boundary: the prefix has 10 characters, so
    // 2038 more give 2048 and 2039 give 2049.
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
    // The second row has three faults and must still report the address, so that check comes
    // first. The size rows go one past the allowed value: 4194305 is 4 * 1024 * 1024 + 1 and 65537
    // is 64 * 1024 + 1. A body that is too long is refused for GET too, although GET does not send
    // it.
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
    TempDir emptyPath;
    // A request that slipped past the checks would end in the missing-curl message and fail the
    // comparison of error below.
    ScopedEnv path("PATH", emptyPath.path.string());  // nothing could be started anyway
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
        // The script resets PATH because the fixture's holds nothing but this directory, and cat
        // would not be found. It changes into the directory so that its records land there. cat
        // runs until standard input ends, so the answer is printed only after the whole body has
        // arrived. The records are made first and exist even when the answer exits with an error.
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
    bool request(const std::string& method, const std::string& body, std::size_t limit = 1048576)
    {
        // Counting in this helper covers failing requests as well as good ones.
        const std::size_t before = openDescriptorCount();
        const bool ok = directoryRequest(method, url, body, response, error, limit);
        EXPECT_EQ(openDescriptorCount(), before) << "descriptor leaked";
        return ok;
    }
    std::vector<std::string> expectedArguments(const std::string& method, bool post, std::size_t limit = 1048576)
    {
        // Order counts, because the recorded list is compared as a whole. curl honours --disable
        // only as its first argument. --fail turns HTTP errors into a failing exit status,
        // --write-out adds a line feed and the status after the body, and -- ends the options so
        // that the address cannot be taken for one.
        std::vector<std::string> arguments = {
            "--disable", "--globoff", "--silent", "--fail", "--proto", "=https", "--connect-timeout", "2", "--max-time", "5",
            "--max-filesize", std::to_string(limit), "--request", method,
            "--header", "Content-Type: application/json", "--header", "Accept: application/json",
            "--header", "Cache-Control: no-cache"};
        if (post) {
            arguments.insert(arguments.end(), {"--data-binary", "@-"});
        }
        arguments.insert(arguments.end(), {"--write-out", "\\n%{http_code}", "--", url});
        return arguments;
    }

    // dir must stay before path, whose initializer reads dir.path.
    TempDir dir;
    ScopedEnv path{"PATH", dir.path.string()};
    const std::string url = "https://127.0.0.1:9/korvale/directory.php?x=1";
    std::string response = "stale";
    std::string error = "stale";
};

TEST_F(FakeCurl, GetSendsNoBodyAndReturnsTheBody)
{
    // The output is list, two line feeds and 200. The last line feed belongs to the status line,
    // so the body keeps the other one.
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
    // 65536 bytes is the largest body accepted. The scattered letters, for instance t at index 97
    // because 97 % 26 is 19, make lost or swapped pieces show up in the comparison.
    std::string body(65536, 'x');
    for (std::size_t i = 0; i < body.size(); i += 97) {
        body[i] = static_cast<char>('a' + i % 26);
    }
    ASSERT_TRUE(request("POST", body, 16384));
    EXPECT_EQ(response, "{\"ok\":true}");
    EXPECT_EQ(lines(readFile(dir.path / "args")), expectedArguments("POST", true, 16384));
    EXPECT_EQ(readFile(dir.path / "stdin"), body);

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
    // dup2 leaves close-on-exec off on the new descriptor, and 57 is the number the script looks
    // for.
    ASSERT_EQ(::dup2(stray, 57), 57);
    ::close(stray);
    // The result is checked later, so that 57 is closed even when the request fails; an ASSERT
    // here would leave the test first.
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
    // The limit counts the body without the status line: ten digits, a line feed and 200 are 14
    // bytes of output and still pass a limit of 10. The last two rows print a valid ending, yet
    // the exit status or the signal decides.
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
        install(c.answer);
        EXPECT_EQ(request("GET", "", c.limit), c.ok);
        EXPECT_EQ(response, c.response);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(FakeCurl, ToolThatNeverAnswersIsKilledAndReaped)
{
    // exec replaces the shell, so the recorded id is that of the sleeping process. Had sleep been
    // left to finish, its empty output and exit status 0 would give the other message.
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
    void SetUp() override
    {
        if (!LocalHttpsServer::available()) {
            GTEST_SKIP() << "needs curl, openssl and python3";
        }
        // GTEST_SKIP returns from SetUp and the test body is then not run, so the tests can use
        // base without checking server.
        server = std::make_unique<LocalHttpsServer>();
        base = server->base;
    }

    std::unique_ptr<LocalHttpsServer> server;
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
    // The reply lists the three headers the server received and then the body, so this shows that
    // curl delivered them.
    EXPECT_EQ(response, "application/json|application/json|no-cache|{\"port\":27840}");
}

TEST_F(LocalHttps, FailuresCarryTheirMessages)
{
    SilentListener silent;
    // Opened to get a port number and closed again, so that a connection to it is refused.
    SilentListener refused;
    refused.close();
    struct Case {
        const char* name;
        std::string url;
        std::size_t limit;
        const char* error;
    };
    // --fail makes curl exit with an error for the missing page, hence the first message. The no
    // content row ends well in curl but without status 200, hence the other one.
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
    // The body at /big has 2000 bytes: a limit of 1999 refused it above, and 2000 lets it through.
    ASSERT_TRUE(directoryRequest("GET", base + "/big", "", response, error, 2000)) << error;
    EXPECT_EQ(response, std::string(2000, 'x'));
}

}  // namespace
}  // namespace korvale::net
