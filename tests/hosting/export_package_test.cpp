/*
 * Checks how a managed server is turned into a self-contained package folder, by planting files
 * and calling the manager rather than running a real server. An export is started with startExport
 * and then polled with finishExport, which reports either waiting, done with a path, or a message
 * that ends it. For a stopped server the first poll is already final; for a running one the tests
 * play the server's part, reading snapshot.request and planting snapshot.done in its control
 * folder. Refusals and timeouts are matched by their exact text, so rewording a message in the
 * exporter breaks these tests.
 */
#include "hosting/export_package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "hosting/hosting_manager.h"
#include "tests/hosting/hosting_fixture.h"

namespace korvale::test {
namespace {

// Exactly 64 characters: the running-server test cuts the request at 65, which is this session
// plus one space.
const std::string session(64, 'a');

class Export : public HostingFixture {
protected:
    // Plants a small installation for the exporter to copy from. THIRD_PARTY.md is left out on
    // purpose, since the first test expects a package without it, and the fonts subfolder makes
    // the licence copy recurse.
    Export()
    {
        fs::create_directories(app / "licenses" / "fonts");
        plant(app / "licenses" / "engine.txt", "engine licence");
        plant(app / "licenses" / "fonts" / "font.txt", "font licence");
        plant(app / "korvale_server", "#!/bin/sh\nexit 0\n");
        fs::permissions(app / "korvale_server", fs::perms(0755));
        fs::create_directories(app / "docs");
        plant(app / "docs" / "MULTIPLAYER.md", "multiplayer");
        plant(app / "SERVER-MANAGER.md", "manager");
    }

    // Permission bits only, the file type being masked off. lstat reports a symbolic link itself
    // instead of its target, and a failed call records a failure and returns 0 because info starts
    // zeroed.
    static unsigned mode(const fs::path& path)
    {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }

    // startExport then one poll; the progress of that poll.
    ExportProgress exportNow(const ManagedServer& server)
    {
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. Callers therefore assert done themselves before they use the path.
        std::string error;
        EXPECT_TRUE(manager.startExport(server.id, error)) << error;
        return manager.finishExport(server.id);
    }
};

TEST_F(Export, AStoppedServerIsPackagedAtOnce)
{
    const ManagedServer server = create("Mesa", 31555);
    plant(server.worldDirectory / "server-identity.txt", "identity");
    // Starts out readable by everyone, so the 0600 found in the package proves the exporter sets
    // the mode instead of copying it.
    fs::permissions(server.worldDirectory / "server-identity.txt", fs::perms(0644));
    const ExportProgress progress = exportNow(server);
    ASSERT_TRUE(progress.done) << progress.message;
    EXPECT_FALSE(progress.waiting);
    const fs::path package = progress.exportPath;
    EXPECT_EQ(package.parent_path(), manager.exportsRoot);
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
    EXPECT_EQ(package.filename().string().rfind("Korvale-server-", 0), 0u);

    // Never run: the world holds no checkpoint, only the identity, made owner-only.
    EXPECT_FALSE(fs::exists(package / "world" / "checkpoint.kvs"));
    EXPECT_EQ(readFile(package / "world" / "server-identity.txt"), "identity");
    EXPECT_EQ(mode(package / "world" / "server-identity.txt"), 0600u);
    EXPECT_NE(readFile(package / "server.cfg").find("world=\"world\"\n"), std::string::npos);
    EXPECT_NE(readFile(package / "server.cfg").find("31555"), std::string::npos);
    EXPECT_EQ(readFile(package / "VERSION.txt"), "0.7.43\n");
    const std::string script = readFile(package / "Start-Server.sh");
    // The four lines are 10 + 8 + 27 + 49 bytes, newlines included. The cd makes the relative
    // paths work from any working directory, and exec replaces the shell, so signals sent to the
    // script's process reach the server.
    EXPECT_EQ(script.size(), 94u);
    EXPECT_EQ(script, "#!/bin/sh\nset -eu\ncd -- \"$(dirname -- \"$0\")\"\n"
                      "exec ./korvale_server --config ./server.cfg \"$@\"\n");
    EXPECT_EQ(mode(package / "Start-Server.sh") & 0111u, 0111u);
    const std::string readMe = readFile(package / "README.txt");
    EXPECT_EQ(readMe.rfind("Korvale 0.7.43 dedicated server\n\nRun ./Start-Server.sh on Linux. Ctrl+C saves and "
                           "stops.\n",
                           0),
              0u);
    EXPECT_EQ(std::count(readMe.begin(), readMe.end(), '\n'), 8);
    EXPECT_EQ(readFile(package / "licenses" / "fonts" / "font.txt"), "font licence");
    EXPECT_EQ(readFile(package / "MULTIPLAYER.md"), "multiplayer");
    EXPECT_EQ(readFile(package / "SERVER-MANAGER.md"), "manager");
    EXPECT_FALSE(fs::exists(package / "THIRD_PARTY.md"));
    EXPECT_EQ(mode(package / "korvale_server") & 0100u, 0100u);
    // The prefix "Korvale-server-" is 15 characters, so substr(15) leaves the unique suffix that
    // the staging folder shares. That folder must be gone once the package has its final name.
    EXPECT_FALSE(fs::exists(manager.exportsRoot / ("pending-" + package.filename().string().substr(15))));

    // A second export makes a second package; both stay, and every later poll repeats.
    const ExportProgress second = exportNow(server);
    ASSERT_TRUE(second.done) << second.message;
    EXPECT_NE(second.exportPath, package);
    EXPECT_TRUE(fs::exists(package / "server.cfg"));
    EXPECT_EQ(manager.finishExport(server.id).exportPath, second.exportPath);
}

TEST_F(Export, TheReadMeNamesOnlyTheGuidesThePackageHolds)
{
    const ManagedServer server = create();
    struct Case {
        const char* name;
        fs::path removed;  // empty: none
        const char* line;  // the last line of README.txt
    };
    // The order matters, as removals add up: the second case deletes the manager guide, and the
    // third deletes the other one too, leaving none.
    const Case cases[] = {
        {"both guides", {}, "See MULTIPLAYER.md and SERVER-MANAGER.md for details."},
        {"one guide", app / "SERVER-MANAGER.md", "See MULTIPLAYER.md for details."},
        {"no guide", app / "docs" / "MULTIPLAYER.md", "The configured password is included in server.cfg."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.removed.empty()) {
            fs::remove(c.removed);
        }
        const ExportProgress progress = exportNow(server);
        ASSERT_TRUE(progress.done) << progress.message;
        std::string readMe = readFile(progress.exportPath / "README.txt");
        // Guards the pop_back below, which is undefined on an empty string.
        ASSERT_FALSE(readMe.empty());
        // Drops the final newline; with it in place, rfind would find that one and the last line
        // would come out empty.
        readMe.pop_back();
        EXPECT_EQ(readMe.substr(readMe.rfind('\n') + 1), c.line);
        for (const char* guide : {"MULTIPLAYER.md", "SERVER-MANAGER.md"}) {
            // Compares both ways: a guide named but absent fails, and so does one present but not
            // named.
            EXPECT_EQ(readMe.find(guide) != std::string::npos, fs::exists(progress.exportPath / guide)) << guide;
        }
    }
}

TEST_F(Export, CopiesTheCheckpointWithItsBackupsOwnerOnly)
{
    const ManagedServer server = create();
    plant(server.worldDirectory / "checkpoint.kvs", "KORVALE_SERVER 1 1 0 \"\"\n");
    plant(server.worldDirectory / "checkpoint.previous.kvs", "previous");
    plant(server.worldDirectory / "checkpoint.before-rules.kvs", "before");
    // An unrelated file in the world folder, to show that the exporter picks files by name and
    // does not copy the whole folder.
    plant(server.worldDirectory / "other.txt", "not copied");
    fs::permissions(server.worldDirectory / "checkpoint.kvs", fs::perms(0644));
    const ExportProgress progress = exportNow(server);
    ASSERT_TRUE(progress.done) << progress.message;
    const fs::path world = progress.exportPath / "world";
    for (const char* name : {"checkpoint.kvs", "checkpoint.previous.kvs", "checkpoint.before-rules.kvs"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readFile(world / name), readFile(server.worldDirectory / name));
        EXPECT_EQ(mode(world / name), 0600u);
    }
    EXPECT_FALSE(fs::exists(world / "other.txt"));
}

TEST_F(Export, RefusalsLeaveTheStagingFolderWhenCopyingHadBegun)
{
    const ManagedServer server = create();
    std::string error;
    EXPECT_FALSE(manager.startExport("..", error));
    EXPECT_EQ(error, "Invalid managed server identifier.");

    fs::rename(app / "licenses", app / "kept-licenses");
    EXPECT_FALSE(manager.startExport(server.id, error));
    EXPECT_EQ(error, "Not a regular directory: " + (app / "licenses").string());
    fs::rename(app / "kept-licenses", app / "licenses");

    // The link leads to a regular file and is still refused, so the entry itself is judged, not
    // what it points to.
    fs::create_symlink(app / "docs" / "MULTIPLAYER.md", app / "licenses" / "fonts" / "linked.txt");
    EXPECT_FALSE(manager.startExport(server.id, error));
    EXPECT_EQ(error, "Not a regular file: " + (app / "licenses" / "fonts" / "linked.txt").string());
    fs::remove(app / "licenses" / "fonts" / "linked.txt");
    // A directory with a library's name: entries ending in .dll beside the server are picked up
    // for the package, but must be regular files.
    fs::create_directory(app / "plugin.dll");
    EXPECT_FALSE(manager.startExport(server.id, error));
    EXPECT_EQ(error, "Not a regular file: " + (app / "plugin.dll").string());
    int staging = 0;
    for (const auto& entry : fs::directory_iterator(manager.exportsRoot)) {
        staging += entry.path().filename().string().rfind("pending-", 0) == 0 ? 1 : 0;
        EXPECT_EQ(entry.path().filename().string().rfind("Korvale-server-", 0), std::string::npos);
    }
    // Four exports have been refused by now, yet only two folders remain: the bad identifier and
    // the missing licences stop before staging, the link and the directory after it.
    EXPECT_EQ(staging, 2);
    fs::remove(app / "plugin.dll");
    plant(app / "helper.dll", "library");
    ASSERT_TRUE(manager.startExport(server.id, error)) << error;
    EXPECT_EQ(readFile(manager.finishExport(server.id).exportPath / "helper.dll"), "library");

    {
        // Held in its own block so that the lock object is gone before the refusals below, which
        // must come from the server's state.
        net::ServerLock world;
        ASSERT_TRUE(world.acquire(server.worldDirectory));
        EXPECT_FALSE(manager.startExport(server.id, error));
        EXPECT_EQ(error, "The world is in use or inaccessible.");
    }
    LiveChild process;
    plantRunning(server, process.pid, session, "booting");
    EXPECT_FALSE(manager.startExport(server.id, error));
    EXPECT_EQ(error, "Wait for startup or Save & Stop to finish before exporting.");
    // Reports running but gives no session line, and without a session no snapshot request can be
    // addressed to the server.
    plant(control(server) / "status.txt", "pid=" + std::to_string(process.pid) + "\nstate=running\n");
    EXPECT_FALSE(manager.startExport(server.id, error));
    EXPECT_EQ(error, "Server snapshot session is unavailable.");
}

TEST_F(Export, ARunningServerIsAskedForASnapshotAndAwaited)
{
    const ManagedServer server = create();
    LiveChild process;
    plantRunning(server, process.pid, session);
    std::string error;
    ASSERT_TRUE(manager.startExport(server.id, error)) << error;
    const std::string request = readFile(control(server) / "snapshot.request");
    ASSERT_EQ(request.substr(0, 65), session + " ");
    // The request is "<session> <id>" and a newline. An id of n characters gives a size of 65 + n
    // + 1, so taking size - 66 characters from 65 yields the id alone.
    const std::string requestId = request.substr(65, request.size() - 66);
    EXPECT_TRUE(isValidServerId(requestId));

    EXPECT_FALSE(manager.startExport(server.id, error));
    EXPECT_EQ(error, "An export is already in progress.");
    // A waiting export holds the server's operation lock across polls, which shuts out Save & Stop
    // as well; the last check of this test shows the lock is released at the end.
    EXPECT_FALSE(manager.requestSaveAndStop(server.id, error));
    EXPECT_EQ(error, "Another hosting operation is in progress for this server.");
    ExportProgress progress = manager.finishExport(server.id);
    EXPECT_TRUE(progress.waiting);
    EXPECT_FALSE(progress.done);

    // An answer to another request is not ours.
    plant(control(server) / "snapshot.done", session + " other ok\n\"\"\n");
    EXPECT_TRUE(manager.finishExport(server.id).waiting);

    const fs::path snapshot = control(server) / "snapshots" / requestId;
    fs::create_directories(snapshot);
    plant(snapshot / "checkpoint.kvs", "snapshot checkpoint");
    // Planted after the checkpoint, because the next poll takes this answer as the sign that the
    // snapshot folder is complete.
    plant(control(server) / "snapshot.done", session + " " + requestId + " ok\n\"\"\n");
    progress = manager.finishExport(server.id);
    ASSERT_TRUE(progress.done) << progress.message;
    EXPECT_FALSE(progress.waiting);
    EXPECT_EQ(readFile(progress.exportPath / "world" / "checkpoint.kvs"), "snapshot checkpoint");
    EXPECT_FALSE(fs::exists(snapshot)) << "the snapshot was not tidied";
    EXPECT_TRUE(manager.requestSaveAndStop(server.id, error)) << "the operation lock was kept: " << error;
}

TEST_F(Export, EndsWithTheReasonWhenNoSnapshotComes)
{
    struct Case {
        const char* name;
        std::string answer;  // after "<session> <id> "; "" none
        bool serverGone;
        double waited;       // seconds
        // Empty means the export is still waiting, which the loop uses to derive the expected
        // waiting flag.
        const char* message;
    };
    const Case cases[] = {
        {"error with message", "error\n\"Could not read the completed checkpoint.\"\n", false, 0.0,
         "Could not read the completed checkpoint."},
        {"error without message", "error\n\"\"\n", false, 0.0, "Server checkpoint snapshot failed."},
        {"server stopped", "", true, 0.0, "Server stopped before completing the export snapshot."},
        {"exactly two minutes", "", false, 120.0, ""},
        {"past two minutes", "", false, 120.001, "Timed out waiting for a consistent server checkpoint."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server for each case, since the two-minute case leaves its export waiting and
        // would block another on the same server.
        const ManagedServer server = create();
        // On the heap so that a case can end the process early, between the request and the poll.
        auto process = std::make_unique<LiveChild>();
        plantRunning(server, process->pid, session);
        std::string error;
        ASSERT_TRUE(manager.startExport(server.id, error)) << error;
        const std::string request = readFile(control(server) / "snapshot.request");
        if (!c.answer.empty()) {
            // Cuts the request's newline to continue the same line, giving "<session> <id> error"
            // followed by the quoted message on the next line.
            plant(control(server) / "snapshot.done", request.substr(0, request.size() - 1) + " " + c.answer);
        }
        if (c.serverGone) {
            process.reset();
        }
        clockSeconds += c.waited;
        const ExportProgress progress = manager.finishExport(server.id);
        EXPECT_EQ(progress.message, c.message);
        EXPECT_EQ(progress.waiting, std::string(c.message).empty());
        EXPECT_FALSE(progress.done);
        // A finished export repeats its outcome.
        EXPECT_EQ(manager.finishExport(server.id).message, c.message);
        // Puts the shared clock back so that each case measures its wait from the same start.
        clockSeconds -= c.waited;
    }
}

}  // namespace
}  // namespace korvale::test
