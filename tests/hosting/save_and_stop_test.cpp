/*
 * Checks how a manager asks a running server to save and stop, and how it deletes a server in two
 * steps. beginDeletion takes the server's operation lock and changes no control file; repeated
 * finishDeletion calls then write the stop request, wait for a confirmed stop and remove the
 * profile, or cancel and keep it. The tests stand in for the server by writing status.txt and
 * stop.done under the profile's control folder and by ending a child process at a chosen moment.
 * Request and answer are tied together by the session text and the request id, so an answer has to
 * repeat both. The order of planting, polling and ending the child decides which outcome a test
 * reaches.
 */
#include "hosting/save_and_stop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "hosting/hosting_manager.h"
#include "tests/hosting/hosting_fixture.h"

// The server's side is played by planted control files and a child process that lives
// or has ended; the real program is driven in the real-server tests.

namespace korvale::test {
namespace {

using SaveAndStop = HostingFixture;
using Deletion = HostingFixture;

// Exactly 64 characters long, which the offsets in these tests rely on: with the space after it,
// the session takes up the first 65 characters of a stop request.
const std::string session(64, 'a');

// Returns the whole text, final newline included, so that two calls can be compared to show that a
// request was not rewritten.
std::string stopRequestOf(const ManagedServer& server)
{
    return readFile(server.profileDirectory / "control" / "stop.request");
}

// Walks one server through the refusals in turn, then through the accepted request. Each step
// changes only what the next refusal depends on, so a failure points at one check.
TEST_F(SaveAndStop, WritesOneRequestForARunningServerAndRefusesOtherStates)
{
    const ManagedServer server = create();
    std::string error;
    // A freshly created server has no process, so there is nothing to ask. The next identifier
    // contains a slash and is refused for its form, before it could be used as part of a path.
    EXPECT_FALSE(manager.requestSaveAndStop(server.id, error));
    EXPECT_EQ(error, "This server is not running.");
    EXPECT_FALSE(manager.requestSaveAndStop("a/b", error));
    EXPECT_EQ(error, "Invalid managed server identifier.");

    // Lives until the end of the test, so the recorded pid belongs to a running process in every
    // later step and the refusals come from the planted state or the lock.
    LiveChild process;
    plantRunning(server, process.pid, session, "starting-up");
    EXPECT_FALSE(manager.requestSaveAndStop(server.id, error));
    EXPECT_EQ(error, "Wait for server startup before requesting Save & Stop.");

    plantRunning(server, process.pid, session);
    {
        // Holds the lock file that hosting operations on this server share. The block ends before
        // the next request, because that one needs the lock itself.
        net::ServerLock held;
        ASSERT_TRUE(held.acquire(manager.serversRoot / ".operations" / server.id));
        EXPECT_FALSE(manager.requestSaveAndStop(server.id, error));
        EXPECT_EQ(error, "Another hosting operation is in progress for this server.");
    }
    ASSERT_TRUE(manager.requestSaveAndStop(server.id, error)) << error;
    EXPECT_EQ(error, "");
    // The file is the session, a space, the request id and a newline. The id therefore starts at
    // 65 and is size - 66 long: in a file of 100 characters that is 34, leaving out the 65 before
    // it and the newline after it.
    const std::string request = stopRequestOf(server);
    ASSERT_EQ(request.substr(0, 65), session + " ");
    EXPECT_TRUE(isValidServerId(request.substr(65, request.size() - 66)));
    EXPECT_EQ(request.back(), '\n');
    // The planted status still says running; the request file alone moves the reported state to
    // Stopping.
    EXPECT_EQ(manager.pollServerStatus(server.id).state, ManagedServerState::Stopping);

    // Already stopping: success without a second request.
    ASSERT_TRUE(manager.requestSaveAndStop(server.id, error)) << error;
    EXPECT_EQ(stopRequestOf(server), request);

    // The request goes first so that the call cannot succeed as already stopping. The new status
    // has a matching pid but no session line, and without a session no request can be addressed to
    // this run of the server.
    fs::remove(control(server) / "stop.request");
    plant(control(server) / "status.txt", "pid=" + std::to_string(process.pid) + "\nstate=running\n");
    EXPECT_FALSE(manager.requestSaveAndStop(server.id, error));
    EXPECT_EQ(error, "Server control session is unavailable.");
}

// With no process to wait for, one finishDeletion call removes the profile. The second server and
// the exports folder are there to show that the removal stays within the one profile.
TEST_F(Deletion, AStoppedServerGoesOnTheFirstPollAndExportsStay)
{
    const ManagedServer server = create();
    const ManagedServer other = create("Other");
    fs::create_directories(manager.exportsRoot / "Korvale-server-x");
    plant(server.worldDirectory / "checkpoint.kvs", "kept until removed");
    // Polling before beginDeletion is harmless: it yields an empty message and leaves the profile
    // in place for the steps below.
    EXPECT_EQ(manager.finishDeletion(server.id).message, "");  // nothing known yet

    std::string error;
    ASSERT_TRUE(manager.beginDeletion(server.id, error)) << error;
    // The operation lock is held while the deletion waits.
    EXPECT_FALSE(manager.startServer(server.id, error));
    EXPECT_EQ(error, "Another hosting operation is in progress for this server.");

    // The first poll already finds the server stopped, so it goes straight to the removal and
    // never reports waiting.
    const DeletionProgress progress = manager.finishDeletion(server.id);
    EXPECT_TRUE(progress.deleted) << progress.message;
    EXPECT_FALSE(progress.waiting);
    EXPECT_FALSE(fs::exists(server.profileDirectory));
    EXPECT_TRUE(fs::exists(other.configPath));
    EXPECT_TRUE(fs::exists(manager.exportsRoot / "Korvale-server-x"));
    // The outcome stays on every later poll.
    EXPECT_TRUE(manager.finishDeletion(server.id).deleted);
    EXPECT_TRUE(manager.finishDeletion(server.id).deleted);
}

// Follows the full stop: the first poll writes the request, a later one sees the answer while the
// process lives, and the last one sees the process gone. Only answer and exit together lead to the
// removal.
TEST_F(Deletion, WaitsForARunningServersConfirmedStopThenRemoves)
{
    const ManagedServer server = create();
    // Held by pointer so that the test can end the child in the middle, between two polls, instead
    // of at the end of the scope.
    auto process = std::make_unique<LiveChild>();
    plantRunning(server, process->pid, session);
    std::string error;
    ASSERT_TRUE(manager.beginDeletion(server.id, error)) << error;
    EXPECT_FALSE(fs::exists(control(server) / "stop.request")) << "beginning writes nothing";
    // A second begin is refused with its own sentence rather than the general one about another
    // operation, although the lock is held by the first deletion.
    EXPECT_FALSE(manager.beginDeletion(server.id, error));
    EXPECT_EQ(error, "Deletion is already waiting for this server to stop.");

    DeletionProgress progress = manager.finishDeletion(server.id);
    EXPECT_TRUE(progress.waiting);
    const std::string request = stopRequestOf(server);
    ASSERT_EQ(request.substr(0, 65), session + " ");
    // The id is made up by the manager, so the test has to read it back from the request before it
    // can write an answer that matches.
    const std::string requestId = request.substr(65, request.size() - 66);

    // "ok" while the process still lives: keep waiting.
    plant(control(server) / "stop.done", session + " " + requestId + " ok\n\"\"\n");
    EXPECT_TRUE(manager.finishDeletion(server.id).waiting);
    EXPECT_TRUE(fs::exists(server.profileDirectory));
    // Ends the child. The answer planted above is still in place, so the next poll has both halves
    // of the confirmation.
    process.reset();
    progress = manager.finishDeletion(server.id);
    EXPECT_TRUE(progress.deleted) << progress.message;
    EXPECT_FALSE(fs::exists(server.profileDirectory));
}

// A request that is already there is kept as it is, and its id is the one the deletion waits for.
// Overwriting it would leave the deletion waiting for an id that the server, busy with the first
// request, might not answer.
TEST_F(Deletion, AdoptsAStopRequestThePlayerAlreadyMade)
{
    const ManagedServer server = create();
    auto process = std::make_unique<LiveChild>();
    plantRunning(server, process->pid, session);
    // Planted before the deletion begins, with an id that the test can recognise afterwards.
    plant(control(server) / "stop.request", session + " players-own\n");
    std::string error;
    ASSERT_TRUE(manager.beginDeletion(server.id, error)) << error;
    EXPECT_TRUE(manager.finishDeletion(server.id).waiting);
    EXPECT_EQ(stopRequestOf(server), session + " players-own\n");
    // Answers the adopted id. The removal below shows that the deletion took this id over and did
    // not wait for one of its own.
    plant(control(server) / "stop.done", session + " players-own ok\n\"\"\n");
    process.reset();
    EXPECT_TRUE(manager.finishDeletion(server.id).deleted);
}

// Each case ends the wait without a confirmed save. The files must stay then, because the world on
// disk may lack the latest play.
TEST_F(Deletion, IsCancelledWhenTheServerDoesNotConfirmItsStop)
{
    struct Case {
        const char* name;
        bool requestWritten;  // a poll wrote the stop request before the server went
        std::string done;     // stop.done for the request; "" none
        const char* message;
    };
    const Case cases[] = {
        {"exit after the request", true, "",
         "Deletion cancelled: the server exited without confirming its save. Its files were kept."},
        {"exit before any request", false, "",
         "Deletion cancelled: server exited before a save-and-stop request could be confirmed. Its files were "
         "kept."},
        {"error answer", true, "error",
         "Deletion cancelled: the server could not save and stop. Its files were kept."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ManagedServer server = create();
        auto process = std::make_unique<LiveChild>();
        plantRunning(server, process->pid, session);
        std::string error;
        ASSERT_TRUE(manager.beginDeletion(server.id, error)) << error;
        // This poll is what writes the request. Without it the process ends while the deletion has
        // asked for nothing, which gives the second message instead of the first.
        if (c.requestWritten) {
            ASSERT_TRUE(manager.finishDeletion(server.id).waiting);
        }
        // The answer is the request without its newline, then the result and a quoted text on the
        // next line. The child stays alive in this branch, so the cancellation comes from the
        // answer and not from an exit.
        if (!c.done.empty()) {
            const std::string request = stopRequestOf(server);
            plant(control(server) / "stop.done", request.substr(0, request.size() - 1) + " " + c.done + "\n\"x\"\n");
        } else {
            process.reset();
        }
        const DeletionProgress progress = manager.finishDeletion(server.id);
        EXPECT_FALSE(progress.waiting);
        EXPECT_FALSE(progress.deleted);
        EXPECT_EQ(progress.message, c.message);
        EXPECT_TRUE(fs::exists(server.configPath));
        // The lock went with the outcome; a new deletion starts afresh.
        EXPECT_TRUE(manager.beginDeletion(server.id, error)) << error;
    }
}

// Nothing answers and the child stays alive, so only the fixture's clock can end the wait. The
// test moves that clock by hand and needs no real two minutes.
TEST_F(Deletion, GivesUpAfterTwoMinutesWithoutAConfirmedStop)
{
    const ManagedServer server = create();
    LiveChild process;
    plantRunning(server, process.pid, session);
    std::string error;
    ASSERT_TRUE(manager.beginDeletion(server.id, error)) << error;
    EXPECT_TRUE(manager.finishDeletion(server.id).waiting);
    // The limit itself still counts as waiting: at 120.0 seconds the poll goes on, and at 120.001
    // it cancels.
    clockSeconds += 120.0;
    EXPECT_TRUE(manager.finishDeletion(server.id).waiting);
    clockSeconds += 0.001;
    const DeletionProgress progress = manager.finishDeletion(server.id);
    EXPECT_FALSE(progress.waiting);
    EXPECT_EQ(progress.message,
              "Deletion cancelled: server did not save and stop within two minutes. Its files were kept.");
    EXPECT_TRUE(fs::exists(server.configPath));
}

// Looks at the first poll only, when no request exists yet. An error state or a missing session
// cancels at once, while a state the manager does not know keeps it waiting; in none of the cases
// is a request written.
TEST_F(Deletion, StatusStatesBeforeTheRequestIsWritten)
{
    struct Case {
        const char* name;
        std::string status;  // after "pid=<pid>\n"
        bool waiting;
        const char* message;
    };
    const Case cases[] = {
        {"error", "session=" + session + "\nstate=error\n", false,
         "Deletion cancelled: server reported an error. Its files were kept."},
        {"no session", "state=running\n", false, "Deletion cancelled: server control session is unavailable."},
        {"unknown state", "session=" + session + "\nstate=booting\n", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ManagedServer server = create();
        LiveChild process;
        plantRunning(server, process.pid, session);
        std::string error;
        ASSERT_TRUE(manager.beginDeletion(server.id, error)) << error;
        // Replaces the status after the deletion began on a running server, so it is the poll, and
        // not beginDeletion, that meets the changed state. The pid stays that of the live child.
        plant(control(server) / "status.txt", "pid=" + std::to_string(process.pid) + "\n" + c.status);
        const DeletionProgress progress = manager.finishDeletion(server.id);
        EXPECT_EQ(progress.waiting, c.waiting);
        EXPECT_EQ(progress.message, c.message);
        EXPECT_FALSE(fs::exists(control(server) / "stop.request"));
    }
}

// A server listed as needing attention because its server.cfg does not load is deleted
// by its paths alone, through the same checks; a server.cfg that is a link is never
// listed and its profile is never touched.
TEST_F(Deletion, AServerWhoseSettingsDoNotLoadIsDeletedAsListed)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; they get the
        // server to damage as their argument.
        void (*breakConfig)(const ManagedServer&);
        bool running;  // a live server process: it must save and stop first
    };
    const Case cases[] = {
        {"invalid text", [](const ManagedServer& s) { plant(s.configPath, "format=1\n"); }, false},
        {"a folder in its place",
         [](const ManagedServer& s) {
             // The file has to go first, since a folder cannot be made where a file stands. The
             // inner folder keeps the replacement from being empty, so removing it takes a
             // recursive delete.
             fs::remove(s.configPath);
             fs::create_directories(s.configPath / "inside");
         },
         false},
        {"a world outside the profile",
         [](const ManagedServer& s) {
             std::string text = readFile(s.configPath);
             // The newline in the search text ties the match to the start of a line. The replaced
             // length runs up to the next newline, which stays: for "\nworld=\"x\"\n" with the
             // match at 0 the next newline is at 10, so 10 characters are replaced.
             const std::size_t at = text.find("\nworld=");
             // A failed ASSERT leaves only this lambda, not the test. The settings would then
             // still load, and the loadServer check after breakConfig stops the test.
             ASSERT_NE(at, std::string::npos) << text;
             text.replace(at, text.find('\n', at + 1) - at, "\nworld=\"../elsewhere\"");
             plant(s.configPath, text);
         },
         false},
        {"invalid text, still running", [](const ManagedServer& s) { plant(s.configPath, "format=1\n"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ManagedServer server = create();
        const ManagedServer other = create("Other");
        auto process = c.running ? std::make_unique<LiveChild>() : nullptr;
        if (process) {
            // The running state is planted while the settings are still intact; the damage comes
            // after it, as it would for a server that is already up.
            plantRunning(server, process->pid, session);
        }
        c.breakConfig(server);
        ManagedServer ignored;
        std::string loadMessage;
        ASSERT_FALSE(manager.loadServer(server.id, ignored, loadMessage));
        std::string message;
        bool listed = false;
        // The entry must carry the same reason that loadServer gives, so the list and a direct
        // load cannot drift apart.
        for (const ManagedServer& entry : manager.listServers(message)) {
            listed = listed || (entry.id == server.id && entry.loadProblem == loadMessage);
        }
        ASSERT_TRUE(listed);

        std::string error;
        ASSERT_TRUE(manager.beginDeletion(server.id, error)) << error;
        EXPECT_EQ(error, "");
        DeletionProgress progress = manager.finishDeletion(server.id);
        if (process) {
            // The same stop as for any running server, then the removal.
            EXPECT_TRUE(progress.waiting) << progress.message;
            const std::string request = stopRequestOf(server);
            ASSERT_EQ(request.substr(0, 65), session + " ");
            plant(control(server) / "stop.done", request.substr(0, request.size() - 1) + " ok\n\"\"\n");
            process.reset();
            progress = manager.finishDeletion(server.id);
        }
        EXPECT_TRUE(progress.deleted) << progress.message;
        EXPECT_FALSE(fs::exists(server.profileDirectory));
        EXPECT_TRUE(fs::exists(other.configPath));
        EXPECT_FALSE(fs::exists(server.profileDirectory.parent_path() / "elsewhere"));
    }

    // The link leads to an exact copy of valid settings, so the refusal can only come from the
    // link itself and not from the content.
    const fs::path outside = folder() / "outside.cfg";
    const ManagedServer linked = create();
    fs::copy_file(linked.configPath, outside);
    fs::remove(linked.configPath);
    fs::create_symlink(outside, linked.configPath);
    std::string error;
    EXPECT_FALSE(manager.beginDeletion(linked.id, error));
    EXPECT_EQ(error, "Not a regular file: " + linked.configPath.string());
    EXPECT_TRUE(fs::is_symlink(linked.configPath));
    EXPECT_TRUE(fs::exists(linked.worldDirectory));
    EXPECT_TRUE(fs::exists(outside));
}

// Something that is not a plain file or folder anywhere in the profile stops the deletion as a
// whole. The file behind the links is read at the end to show that nothing was followed.
TEST_F(Deletion, LinksAndSpecialFilesKeepEveryFile)
{
    const fs::path outside = folder() / "outside";
    fs::create_directories(outside);
    plant(outside / "precious.txt", "keep");
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "pipe" : "link");
        const ManagedServer server = create();
        // Placed one level down, so a check of the top folder alone would miss it.
        fs::create_directories(server.worldDirectory / "deep");
        if (fifo) {
            ASSERT_EQ(::mkfifo((server.worldDirectory / "deep" / "pipe").c_str(), 0600), 0);
        } else {
            fs::create_symlink(outside, server.worldDirectory / "deep" / "link");
        }
        std::string error;
        ASSERT_TRUE(manager.beginDeletion(server.id, error)) << error;
        // beginDeletion accepted this server; the poll finds the link or pipe before it removes
        // anything, as server.cfg is still there afterwards.
        EXPECT_EQ(manager.finishDeletion(server.id).message,
                  "Deletion cancelled: linked or special files were found in the server directory.");
        EXPECT_TRUE(fs::exists(server.configPath));
    }
    {
        const ManagedServer server = create();
        std::string error;
        ASSERT_TRUE(manager.beginDeletion(server.id, error)) << error;
        // A world folder turned into a link makes the profile unloadable: cancelled, kept.
        fs::remove_all(server.worldDirectory);
        // Swapped in after beginDeletion succeeded, so the profile has to be checked again at the
        // poll; relying on the earlier check would let the removal run into the outside folder.
        fs::create_symlink(outside, server.worldDirectory);
        const DeletionProgress progress = manager.finishDeletion(server.id);
        EXPECT_FALSE(progress.deleted);
        EXPECT_NE(progress.message, "");
        EXPECT_TRUE(fs::exists(server.configPath));
    }
    {
        const ManagedServer server = create();
        std::string error;
        // This is the world's own lock, separate from the operation lock, which is why
        // beginDeletion still succeeds and only the removal step is refused.
        net::ServerLock world;
        ASSERT_TRUE(world.acquire(server.worldDirectory));
        ASSERT_TRUE(manager.beginDeletion(server.id, error)) << error;
        EXPECT_EQ(manager.finishDeletion(server.id).message,
                  "Deletion cancelled: this world is in use or inaccessible.");
    }
    EXPECT_EQ(readFile(outside / "precious.txt"), "keep");
}

}  // namespace
}  // namespace korvale::test
