/*
 * Tests how a host's "join" reaches a new game client: parsing and storing the address, writing a
 * short-lived handoff file, starting the client and consuming the handoff. The Join fixture plants
 * servers, live processes and a shell script in place of the client, then calls the manager and
 * consumeJoinHandoff on them. A join needs a running server, an executable client and a valid
 * address, and the tests supply these one at a time to see which refusal comes first.
 */
#include "hosting/client_address.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hosting/hosting_manager.h"
#include "net/protocol/wire_text.h"
#include "tests/hosting/hosting_fixture.h"

namespace korvale::test {
namespace {

// Shared by plantRunning and the hand-written status file, which have to name the same session.
const std::string session(64, 'a');

TEST(ClientAddress, ParsesToTheCanonicalFormOrRefuses)
{
    struct Case {
        const char* text;
        uint16_t defaultPort;
        const char* canonical;  // nullptr = refused
    };
    // A missing port is filled from the default, so the last case is refused because that default
    // is 0. Leading zeros are dropped from a port, 02784 becoming 2784, but "00" as an address
    // part is refused. Of names, localhost alone is accepted here, in either case.
    const Case cases[] = {
        {"  localhost\t", 27840, "127.0.0.1:27840"},
        {"LOCALHOST:4000", 27840, "127.0.0.1:4000"},
        {"10.0.0.5", 31000, "10.0.0.5:31000"},
        {"192.168.1.20:02784", 27840, "192.168.1.20:2784"},
        {"0.0.0.0:1", 27840, "0.0.0.0:1"},
        {"255.255.255.255:65535", 27840, "255.255.255.255:65535"},
        {"", 27840, nullptr},
        {" \t ", 27840, nullptr},
        {"1.2.3.4:123456", 27840, nullptr},
        {"1.2.3.4:0", 27840, nullptr},
        {"1.2.3.4:65536", 27840, nullptr},
        {"1.2.3.00:80", 27840, nullptr},
        {"1.2.3.256:80", 27840, nullptr},
        {"1.2.3:80", 27840, nullptr},
        {"1.2.3.4.:80", 27840, nullptr},
        {"1.2.3.4:80:90", 27840, nullptr},
        {":80", 27840, nullptr},
        {"1.2.3.4:", 27840, nullptr},
        {"1.2.3.4:8a", 27840, nullptr},
        {"example.com:80", 27840, nullptr},
        {"1.2.3.4", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A refusal must leave the output as it was, so the preset word is expected back in those
        // cases.
        std::string canonical = "untouched";
        EXPECT_EQ(parseClientAddress(c.text, c.defaultPort, canonical), c.canonical != nullptr);
        EXPECT_EQ(canonical, c.canonical != nullptr ? c.canonical : "untouched");
    }
}

TEST(ClientAddress, LaunchTokensAreHexTimeAndTwoRandomWords)
{
    const std::string a = makeLaunchToken();
    const std::string b = makeLaunchToken();
    EXPECT_NE(a, b);
    const std::size_t dash = a.find('-');
    ASSERT_NE(dash, std::string::npos);
    // The part before the dash is read as a hexadecimal count of seconds. Dividing both sides by
    // ten drops the last decimal digit, so a small difference within the same ten seconds does not
    // matter.
    EXPECT_EQ(std::stoull(a.substr(0, dash), nullptr, 16) / 10, static_cast<unsigned long long>(::time(nullptr)) / 10);
    // Sixteen hex digits hold two 32-bit values; a shorter tail is accepted too.
    EXPECT_LE(a.size() - dash - 1, 16u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef-"), std::string::npos);
}

class Join : public HostingFixture {
protected:
    // The application folder has to exist before a test plants a client in it.
    Join() { fs::create_directories(app); }

    // Creates the client-launch folder as a side effect, but not the file. A test that checks the
    // folder is absent must do so before calling this.
    fs::path handoffIn(const ManagedServer& server, const std::string& name = "host-join-test.cfg")
    {
        fs::create_directories(server.profileDirectory / "client-launch");
        return server.profileDirectory / "client-launch" / name;
    }

    // A handoff as joinInNewClient writes it, owner-only.
    static void writeHandoff(const fs::path& path, int64_t expiresAt, const std::string& address,
                             const std::string& config)
    {
        writeClientFile(path, "KORVALE_JOIN 1 " + std::to_string(expiresAt) + " " + net::quotedText(address) + " " +
                                  net::quotedText(config) + "\n");
    }

    static int64_t now() { return static_cast<int64_t>(::time(nullptr)); }

    // A stand-in client that records its arguments and its parent.
    void installRecordingClient()
    {
        // The script writes to a .part file and renames it when complete, so a reader that sees
        // client-args.txt finds all the lines. Each argument gets its own line, followed by the
        // parent's process id and the working directory.
        const fs::path record = folder() / "client-args.txt";
        plant(app / "korvale", "#!/bin/sh\nprintf '%s\\n' \"$@\" \"parent=$PPID\" \"dir=$(pwd)\" > \"" +
                                   record.string() + ".part\"\nmv \"" + record.string() + ".part\" \"" +
                                   record.string() + "\"\n");
        fs::permissions(app / "korvale", fs::perms(0700));
    }

    std::string waitForClientRecord()
    {
        const fs::path record = folder() / "client-args.txt";
        // The client runs detached and cannot be waited for as a child, so its record is polled
        // for, with a limit that keeps a failed start from hanging the test.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(record) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return readFile(record);
    }
};

TEST_F(Join, TheAddressFileIsKeptOnlyWhenItDiffersFromTheDefault)
{
    const ManagedServer server = create("Dune", 27840);
    const fs::path file = server.profileDirectory / "client-address.cfg";
    EXPECT_EQ(manager.clientAddress(server.id), "127.0.0.1:27840");
    EXPECT_EQ(manager.clientAddress("bad id"), "");
    std::string message;
    ASSERT_TRUE(manager.saveClientAddress(server.id, " localhost ", message)) << message;
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(manager.saveClientAddress(server.id, "LOCALHOST:4000", message)) << message;
    EXPECT_EQ(readFile(file), "127.0.0.1:4000\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(manager.clientAddress(server.id), "127.0.0.1:4000");
    // A refused address leaves the stored one in place.
    EXPECT_FALSE(manager.saveClientAddress(server.id, "example.com", message));
    EXPECT_EQ(message, "Enter localhost or an IPv4 address and port, for example 127.0.0.1:27840.");
    EXPECT_EQ(readFile(file), "127.0.0.1:4000\n");

    // Several lines: the first counts; 513 bytes or a link: the default.
    plant(file, "10.1.1.1:5000\n10.2.2.2:6000\n");
    EXPECT_EQ(manager.clientAddress(server.id), "10.1.1.1:5000");
    // The first line takes 14 bytes with its newline, so 499 more make 513. The address in it is
    // valid, which shows that the size alone brings back the default.
    plant(file, "10.1.1.1:5000\n" + std::string(513 - 14, '#'));
    EXPECT_EQ(manager.clientAddress(server.id), "127.0.0.1:27840");
    plant(folder() / "elsewhere.cfg", "10.1.1.1:5000\n");
    fs::remove(file);
    fs::create_symlink(folder() / "elsewhere.cfg", file);
    EXPECT_EQ(manager.clientAddress(server.id), "127.0.0.1:27840");
    // The default address would need no file, yet saving it is still refused while a link stands
    // in the file's place.
    EXPECT_FALSE(manager.saveClientAddress(server.id, "127.0.0.1:27840", message));
    EXPECT_EQ(message, "Linked client settings are not supported.");
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_FALSE(manager.saveClientAddress(server.id, "127.0.0.1", message));
    EXPECT_EQ(message, "Invalid client connection settings.");

    // Port 0 configured: the running server's port.
    const ManagedServer any = create("Any", 0);
    // The manager is given the id of a process that really runs. The status file repeats the same
    // session and pid, and its port 40000 takes the place of the configured 0.
    LiveChild process;
    plantRunning(any, process.pid, session);
    plant(control(any) / "status.txt", "session=" + session + "\npid=" + std::to_string(process.pid) +
                                           "\nport=40000\nstate=running\n");
    EXPECT_EQ(manager.clientAddress(any.id), "127.0.0.1:40000");
}

TEST_F(Join, AHandoffIsConsumedOnceWithTheCurrentPassword)
{
    ManagedServer server = create("Dune", 27840);
    net::ServerSettings settings = server.settings;
    settings.config.password = "old";
    std::string message;
    ASSERT_TRUE(net::saveServerConfig(server.configPath, settings, message)) << message;
    const fs::path handoff = handoffIn(server);
    // 600 seconds ahead is the furthest expiry the tests expect to be accepted; the refusal cases
    // below try 660.
    writeHandoff(handoff, now() + 600, "127.0.0.1:27840", server.configPath.string());
    // The password changed after the handoff was written: the current one is given.
    settings.config.password = "new";
    ASSERT_TRUE(net::saveServerConfig(server.configPath, settings, message)) << message;

    // Preset values show that success overwrites both outputs, and the second call shows that a
    // refusal empties them.
    std::string address = "x";
    std::string password = "x";
    ASSERT_TRUE(consumeJoinHandoff(handoff.string(), address, password, message)) << message;
    EXPECT_EQ(address, "127.0.0.1:27840");
    EXPECT_EQ(password, "new");
    EXPECT_EQ(message, "");
    EXPECT_FALSE(fs::exists(handoff));
    // Consuming removes the file, so a second use of the same path is refused.
    EXPECT_FALSE(consumeJoinHandoff(handoff.string(), address, password, message));
    EXPECT_EQ(message, "Invalid client launch handoff.");
    EXPECT_EQ(address, "");
    EXPECT_EQ(password, "");
}

TEST_F(Join, RefusedHandoffsStayOnDisk)
{
    const ManagedServer server = create("Dune", 27840);
    const ManagedServer other = create("Other", 27841);
    const std::string config = server.configPath.string();
    const std::string invalid = "Invalid client launch handoff.";
    const std::string expired = "Client launch handoff expired. Join again from the host screen.";
    const std::string badConfig = "Invalid server configuration in client handoff.";
    // The content is identical to the real configuration, so only the file name can be the reason
    // for the refusal.
    plant(server.profileDirectory / "other.cfg", readFile(server.configPath));

    struct Case {
        const char* name;
        std::string fileName;
        std::string content;  // written owner-only
        unsigned mode;
        std::string message;
    };
    auto line = [](int64_t expiry, const std::string& address, const std::string& path) {
        return "KORVALE_JOIN 1 " + std::to_string(expiry) + " " + net::quotedText(address) + " " +
               net::quotedText(path) + "\n";
    };
    // Most cases change one property of a valid handoff. The expiry of 660 leaves room for the
    // clock: 601 could shrink to an acceptable 600 before the file is read. For version 2,
    // substr(15) cuts off "KORVALE_JOIN 1 ", which is 15 characters, so that a new start can be
    // put in front.
    const Case cases[] = {
        {"expired a second ago", "host-join-a.cfg", line(now() - 1, "127.0.0.1:1", config), 0600, expired},
        {"beyond 600 s", "host-join-b.cfg", line(now() + 660, "127.0.0.1:1", config), 0600, expired},
        {"other file name", "host-join-c.cfg",
         line(now() + 600, "127.0.0.1:1", (server.profileDirectory / "other.cfg").string()), 0600, badConfig},
        {"another profile's server.cfg", "host-join-d.cfg", line(now() + 600, "127.0.0.1:1", other.configPath),
         0600, badConfig},
        {"readable by others", "host-join-e.cfg", line(now() + 600, "127.0.0.1:1", config), 0644, invalid},
        {"wrong name", "join-f.cfg", line(now() + 600, "127.0.0.1:1", config), 0600, invalid},
        {"wrong extension", "host-join-g.txt", line(now() + 600, "127.0.0.1:1", config), 0600, invalid},
        {"version 2", "host-join-h.cfg", "KORVALE_JOIN 2 " + line(now() + 600, "1", config).substr(15), 0600,
         invalid},
        {"trailing item", "host-join-i.cfg", line(now() + 600, "127.0.0.1:1", config) + " extra\n", 0600,
         invalid},
        {"bad address", "host-join-j.cfg", line(now() + 600, "example.com", config), 0600,
         "Invalid server address in client handoff."},
        {"too large", "host-join-k.cfg", line(now() + 600, "127.0.0.1:1", config) + std::string(4096, ' '), 0600,
         invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = handoffIn(server, c.fileName);
        // The file is written owner-only first, then given the mode of the case, so 0644 is not
        // undone by the write.
        writeClientFile(path, c.content);
        fs::permissions(path, fs::perms(c.mode));
        std::string address;
        std::string password;
        std::string message;
        EXPECT_FALSE(consumeJoinHandoff(path.string(), address, password, message));
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(fs::exists(path));
    }

    // A valid handoff outside a client-launch folder, or reached through a link.
    const fs::path loose = server.profileDirectory / "host-join-l.cfg";
    writeClientFile(loose, line(now() + 600, "127.0.0.1:1", config));
    const fs::path launch = handoffIn(server, "host-join-m.cfg");
    writeClientFile(launch, line(now() + 600, "127.0.0.1:1", config));
    // The handoff is a real file in a real client-launch folder, but a folder above it is reached
    // through a link, which is enough for a refusal.
    fs::create_symlink(server.profileDirectory, folder() / "linked-profile");
    for (const fs::path& path : {loose, folder() / "linked-profile" / "client-launch" / "host-join-m.cfg"}) {
        SCOPED_TRACE(path.string());
        std::string address;
        std::string password;
        std::string message;
        EXPECT_FALSE(consumeJoinHandoff(path.string(), address, password, message));
        EXPECT_EQ(message, invalid);
    }
    EXPECT_TRUE(fs::exists(loose));
    EXPECT_TRUE(fs::exists(launch));
}

TEST_F(Join, StartsADetachedClientWithTheHandoffAndTheSaveRoot)
{
    const ManagedServer server = create("Dune", 27840);
    std::string message;
    // The address is valid, yet it is not stored while the server is stopped.
    EXPECT_FALSE(manager.joinInNewClient(server.id, "10.0.0.9", message, ""));
    EXPECT_EQ(message, "Start this server before joining.");
    EXPECT_FALSE(fs::exists(server.profileDirectory / "client-address.cfg"));

    LiveChild process;
    plantRunning(server, process.pid, session);
    EXPECT_FALSE(manager.joinInNewClient(server.id, "10.0.0.9", message, ""));
    EXPECT_EQ(message, "The game client executable is missing.");
    installRecordingClient();
    EXPECT_FALSE(manager.joinInNewClient(server.id, "nowhere", message, ""));
    EXPECT_EQ(message, "Enter localhost or an IPv4 address and port, for example 127.0.0.1:27840.");
    // The bad address is refused before anything is created. This check must come before
    // handoffIn, which would make the folder.
    EXPECT_FALSE(fs::exists(server.profileDirectory / "client-launch"));

    // A stale handoff is swept; a fresh one is not.
    const fs::path stale = handoffIn(server, "host-join-stale.cfg");
    const fs::path fresh = handoffIn(server, "host-join-fresh.cfg");
    plant(stale, "old");
    plant(fresh, "new");
    // Age is taken from the file's modification time, as neither planted file holds a readable
    // expiry. 601 seconds is just past the 600 a handoff lasts.
    fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::seconds(601));

    ASSERT_TRUE(manager.joinInNewClient(server.id, "10.0.0.9", message, "/saves/root")) << message;
    EXPECT_EQ(message, "");
    // Joining also stores the address, completed with the server's port.
    EXPECT_EQ(manager.clientAddress(server.id), "10.0.0.9:27840");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh));
    const std::string record = waitForClientRecord();
    const std::string prefix = "--join-prefill\n";
    ASSERT_EQ(record.rfind(prefix, 0), 0u) << record;
    // The path runs from the end of the prefix, 15 characters in, to the next newline. With a
    // newline at position 60 it would be the 45 characters from 15 on.
    const std::string handoff = record.substr(prefix.size(), record.find('\n', prefix.size()) - prefix.size());
    EXPECT_EQ(fs::path(handoff).parent_path(), server.profileDirectory / "client-launch");
    EXPECT_NE(record.find("\n--save-root\n/saves/root\n"), std::string::npos) << record;
    // The client's parent must not be this process, or the client would be tied to the host that
    // started it.
    EXPECT_EQ(record.find("parent=" + std::to_string(::getpid()) + "\n"), std::string::npos) << record;
    EXPECT_NE(record.find("dir=" + app.string() + "\n"), std::string::npos) << record;
    int status = 0;
    // With WNOHANG, waitpid returns 0 when children exist but none has ended. A helper process
    // left unreaped would give its own id instead, and having no children at all would give -1.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), 0) << "only the test's own sleeper is a child";

    std::string address;
    std::string password;
    // Reads back the handoff the manager itself wrote, so the writing and reading sides are
    // checked against each other.
    ASSERT_TRUE(consumeJoinHandoff(handoff, address, password, message)) << message;
    EXPECT_EQ(address, "10.0.0.9:27840");
}

TEST_F(Join, AClientThatCannotRunLeavesNoHandoff)
{
    const ManagedServer server = create();
    LiveChild process;
    plantRunning(server, process.pid, session);
    // The file exists, so the check for a missing client passes, but without an execute bit the
    // start itself fails.
    plant(app / "korvale", "#!/bin/sh\nexit 0\n");
    fs::permissions(app / "korvale", fs::perms(0600));
    std::string message;
    EXPECT_FALSE(manager.joinInNewClient(server.id, "127.0.0.1", message, ""));
    EXPECT_EQ(message, "Could not execute the game client.");
    // The handoff is written before the start is known to have failed, so it has to be removed
    // again; the folder may stay.
    EXPECT_TRUE(fs::is_empty(server.profileDirectory / "client-launch"));
    int status = 0;
    // The failed start must leave no ended child behind; the sleeper is still running, hence 0.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), 0);
}

}  // namespace
}  // namespace korvale::test
