/*
 * Builds a server package, a folder with the program, world, settings and guides. startExport
 * loads the profile, takes its operation lock and then branches on state: a stopped server is
 * packaged before the call returns, while a running one gets a snapshot request and a waiting
 * record in pendingExports. finishExport is then called repeatedly and compares the server's
 * answer with that record until the snapshot is ready, refused, overdue or the server is gone.
 * Both paths end in writeExportPackage. Helpers raise exceptions, which these three methods turn
 * into message text.
 */
#include "hosting/export_package.h"

#include <cctype>
#include <cerrno>
#include <exception>
#include <sstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hosting/checkpoint_inspection.h"
#include "hosting/hosting_files.h"
#include "hosting/hosting_manager.h"
#include "net/protocol/wire_messages.h"
#include "net/protocol/wire_text.h"
#include "save/durable_file.h"

// A package is assembled under "pending-<id>" and renamed to "Korvale-server-<id>" only
// when complete, so nothing exists under the final name until it is whole. Files that
// carry secrets (checkpoints with identity tokens, the server identity, server.cfg with
// the password) are created owner-only from their first byte; nothing is ever copied
// over an existing name.

namespace korvale {

namespace fs = std::filesystem;

namespace {

// The script changes to its own folder first, so the relative paths work from wherever it is
// launched; set -e ends it if that fails. exec replaces the shell, so signals reach the server
// directly.
constexpr const char* startScript =
    "#!/bin/sh\n"
    "set -eu\n"
    "cd -- \"$(dirname -- \"$0\")\"\n"
    "exec ./korvale_server --config ./server.cfg \"$@\"\n";

// guides: the guides the package holds, named in the last line; no line without one.
std::string readMe(const std::vector<std::string>& guides)
{
    const std::string version(net::gameVersion);
    std::string text = "Korvale " + version + " dedicated server\n"
                       "\n"
                       "Run ./Start-Server.sh on Linux. Ctrl+C saves and stops.\n"
                       "Edit server.cfg while stopped. Client and server versions must match.\n"
                       "This package includes the saved world and player roster when available.\n"
                       "Connection identity tokens remain in each player's client profile.\n"
                       "The configured password is included in server.cfg.\n";
    // Names two guides at most: MULTIPLAYER.md and SERVER-MANAGER.md give "See MULTIPLAYER.md and
    // SERVER-MANAGER.md for details."
    if (!guides.empty()) {
        text += "See " + guides[0] + (guides.size() > 1 ? " and " + guides[1] : std::string()) + " for details.\n";
    }
    return text;
}

// Raises if the target exists. copy_file follows a link at the source, so callers test the source
// with requireRegularEntry or isRegularEntry beforehand.
void copyFileOnce(const fs::path& from, const fs::path& to)
{
    fs::copy_file(from, to, fs::copy_options::none);
}

void makeDirectory(const fs::path& directory)
{
    // Unlike create_directories, mkdir fails on an existing name, so success means this call made
    // the folder.
    if (::mkdir(directory.c_str(), 0700) != 0) {
        throw std::system_error(errno, std::generic_category(), "Could not create " + directory.string());
    }
}

// Copies a regular file into a new file that is owner-only from its first byte.
void copyPrivateFile(const fs::path& from, const fs::path& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (in < 0) {
        throw std::system_error(errno, std::generic_category(), "Could not read " + from.string());
    }
    std::string content;
    struct stat info {};
    // The order matters: the size is used only once fstat has succeeded on a regular file. A file
    // that shrank since then reads short and is refused; bytes appended since then are not copied.
    const bool read = ::fstat(in, &info) == 0 && S_ISREG(info.st_mode) &&
                      (content.resize(static_cast<std::size_t>(info.st_size)),
                       readUpTo(in, content.data(), content.size()) == content.size());
    ::close(in);
    if (!read) {
        throw std::runtime_error("Could not read " + from.string());
    }
    // O_EXCL makes an existing target, even a dangling link, an error instead of something to
    // write through.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        throw std::system_error(errno, std::generic_category(), "Could not write " + to.string());
    }
    // write may accept only part of the data. Of 10000 bytes with 4096 taken, the next round
    // starts at offset 4096 with 5904 left.
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(out, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Saved first because close can overwrite errno.
            const int error = errno;
            ::close(out);
            throw std::system_error(error, std::generic_category(), "Could not write " + to.string());
        }
        written += static_cast<std::size_t>(n);
    }
    // The mode is exact whatever the process's file creation mask allowed.
    ::fchmod(out, 0600);
    if (::close(out) != 0) {
        throw std::system_error(errno, std::generic_category(), "Could not write " + to.string());
    }
}

// Directories are copied recursively; every other entry must be a regular file. No link
// is followed.
void copyTreeStrictly(const fs::path& source, const fs::path& destination)
{
    requireRegularEntry(source, true);
    fs::create_directories(destination);
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        const fs::path target = destination / entry.path().filename();
        // symlink_status does not follow links, so a link to a folder lands in the else branch and
        // raises there.
        if (fs::is_directory(entry.symlink_status())) {
            copyTreeStrictly(entry.path(), target);
        } else {
            requireRegularEntry(entry.path(), false);
            copyFileOnce(entry.path(), target);
        }
    }
}

// Takes up to count whitespace-separated words, fewer when the text ends. The reader is left just
// past the last word found, so the caller can go on parsing from there. The casts are needed
// because isspace is undefined for negative char values.
std::vector<std::string> firstWords(net::WireReader& reader, std::size_t count)
{
    std::vector<std::string> found;
    while (found.size() < count) {
        while (reader.at < reader.text.size() && std::isspace(static_cast<unsigned char>(reader.text[reader.at]))) {
            ++reader.at;
        }
        const std::size_t start = reader.at;
        while (reader.at < reader.text.size() && !std::isspace(static_cast<unsigned char>(reader.text[reader.at]))) {
            ++reader.at;
        }
        if (start == reader.at) {
            break;
        }
        found.emplace_back(reader.text.substr(start, reader.at - start));
    }
    return found;
}

}  // namespace

// Returns false with the reason in error. The caller must keep checkpointSource from changing
// meanwhile: startExport holds the world lock for this, and finishExport passes a finished
// snapshot.
bool HostingManager::writeExportPackage(const ManagedServer& server, const net::ServerSettings& settings,
                                        const fs::path& checkpointSource, const std::string& requestId,
                                        fs::path& exportPath, std::string& error) const
{
    try {
        requireSafePath(exportsRoot);
        makePrivateDirectories(exportsRoot);
        const fs::path licenses = applicationDirectory / "licenses";
        const fs::path executable = applicationDirectory / "korvale_server";
        requireRegularEntry(licenses, true);
        requireRegularEntry(executable, false);
        // Set before the work starts, so the caller's record can hold this path even when the
        // export fails.
        exportPath = exportsRoot / ("Korvale-server-" + requestId);
        const fs::path staging = exportsRoot / ("pending-" + requestId);
        struct stat info {};
        // lstat also counts a dangling link as a taken name. The final name is tested too because
        // rename can replace an empty directory.
        if (::lstat(staging.c_str(), &info) == 0 || ::lstat(exportPath.c_str(), &info) == 0) {
            error = "Export target already exists.";
            return false;
        }
        makeDirectory(staging);

        copyFileOnce(executable, staging / "korvale_server");
        for (const fs::directory_entry& entry : fs::directory_iterator(applicationDirectory)) {
            if (entry.path().extension() == ".dll") {
                // A linked .dll ends the whole export with an error; it is not skipped.
                requireRegularEntry(entry.path(), false);
                copyFileOnce(entry.path(), staging / entry.path().filename());
            }
        }
        copyTreeStrictly(licenses, staging / "licenses");
        std::vector<std::string> guides;
        // The docs folder is tried first, then the application folder, and a document found in
        // neither is left out. THIRD_PARTY.md is copied but not listed, which keeps guides within
        // the two names readMe can print.
        for (const std::string document : {"MULTIPLAYER.md", "SERVER-MANAGER.md", "THIRD_PARTY.md"}) {
            fs::path source = applicationDirectory / "docs" / document;
            if (!isRegularEntry(source, false)) {
                source = applicationDirectory / document;
            }
            if (isRegularEntry(source, false)) {
                copyFileOnce(source, staging / document);
                if (document != "THIRD_PARTY.md") {
                    guides.push_back(document);
                }
            }
        }
        const fs::path world = staging / "world";
        // hasCheckpoint describes the world folder, so a snapshot source passes true regardless of
        // it.
        const bool snapshot = checkpointSource != server.worldDirectory;
        copyCheckpointFiles(checkpointSource, world, server.hasCheckpoint || snapshot);
        const fs::path identity = server.worldDirectory / "server-identity.txt";
        // The identity comes from the world folder even when the checkpoint is a snapshot. stat
        // follows links, so a link to an existing file enters this block and is then refused with
        // an error, while a missing identity is simply omitted.
        if (::stat(identity.c_str(), &info) == 0) {
            requireSafePath(identity);
            requireRegularEntry(identity, false);
            copyPrivateFile(identity, world / "server-identity.txt");
        }
        // Changes a copy, so the settings kept in the caller's record still name the original
        // world.
        net::ServerSettings written = settings;
        written.config.worldDirectory = world;
        std::string message;
        if (!net::saveServerConfig(staging / "server.cfg", written, message)) {
            error = message;
            return false;
        }
        writeManagedFile(staging / "VERSION.txt", std::string(net::gameVersion) + "\n");
        writeManagedFile(staging / "Start-Server.sh", startScript);
        // writeManagedFile creates files as 0600, so adding the three execute bits gives 0711.
        fs::permissions(staging / "Start-Server.sh",
                        fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add);
        writeManagedFile(staging / "README.txt", readMe(guides));
        // Both names lie in exportsRoot, so the finished folder appears under its final name in
        // one step. Anything added to the package must be written before this.
        if (::rename(staging.c_str(), exportPath.c_str()) != 0) {
            throw std::system_error(errno, std::generic_category(), "Could not finish " + exportPath.string());
        }
        error.clear();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool HostingManager::startExport(const std::string& id, std::string& error)
{
    ManagedServer server;
    std::string message;
    // This first load also validates the id before takeOperationLock builds a path from it.
    if (!loadServer(id, server, message)) {
        error = message;
        return false;
    }
    const auto existing = pendingExports.find(id);
    if (existing != pendingExports.end() && existing->second.waiting) {
        error = "An export is already in progress.";
        return false;
    }
    try {
        PendingExport record;
        record.requestId = makeUniqueSuffix();
        record.startMs = monotonicMs();
        record.operationLock = std::make_unique<net::ServerLock>();
        if (!takeOperationLock(id, *record.operationLock, error)) {
            return false;
        }
        // Loaded again now that the lock is held, since another operation may have changed the
        // profile between the first load and the lock.
        if (!loadServer(id, server, message)) {
            error = message;
            return false;
        }
        record.settings = server.settings;
        switch (pollServerStatus(id).state) {
        case ManagedServerState::Starting:
        case ManagedServerState::Stopping:
            error = "Wait for startup or Save & Stop to finish before exporting.";
            return false;
        case ManagedServerState::Running: {
            const fs::path control = server.profileDirectory / "control";
            requireSafePath(control);
            const std::string session = parseStatusFile(control / "status.txt").session;
            // The session ties the request to this control session; finishExport accepts an answer
            // only if it repeats both session and request id.
            if (session.empty()) {
                error = "Server snapshot session is unavailable.";
                return false;
            }
            record.session = session;
            record.checkpointSource = control / "snapshots" / record.requestId;
            record.waiting = true;
            // Written before the record is stored: if writing raises, no waiting entry is left
            // behind in pendingExports.
            writeManagedFile(control / "snapshot.request", session + " " + record.requestId + "\n");
            pendingExports[id] = std::move(record);
            error.clear();
            return true;
        }
        case ManagedServerState::Stopped:
        case ManagedServerState::Error:
            break;
        }
        // The reported state alone is not enough to copy the files. This lock must be free too,
        // and it is held until the method returns, through the whole copy.
        net::ServerLock world;
        if (!world.acquire(server.worldDirectory)) {
            error = "The world is in use or inaccessible.";
            return false;
        }
        record.checkpointSource = server.worldDirectory;
        if (!writeExportPackage(server, record.settings, record.checkpointSource, record.requestId,
                                record.exportPath, message)) {
            error = message;
            return false;
        }
        record.done = true;
        // Nothing is left to wait for, so the stored record keeps the result but not the lock.
        record.operationLock.reset();
        pendingExports[id] = std::move(record);
        error.clear();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

ExportProgress HostingManager::finishExport(const std::string& id)
{
    const auto found = pendingExports.find(id);
    if (found == pendingExports.end()) {
        return {};
    }
    PendingExport& record = found->second;
    // Reads the record when called, so it reflects what finish has just changed.
    auto outcome = [&record] {
        return ExportProgress{record.waiting, record.done, record.exportPath, record.message};
    };
    if (!record.waiting) {
        return outcome();
    }
    // Ends the wait and drops the operation lock, but leaves done alone, so done must be set
    // beforehand on success. The record stays in the map, and later calls return the same result
    // until a new export replaces it.
    auto finish = [&](const std::string& message) {
        record.waiting = false;
        record.message = message;
        record.operationLock.reset();
        return outcome();
    };
    ManagedServer server;
    std::string message;
    if (!loadServer(id, server, message)) {
        record.done = false;
        record.exportPath.clear();
        return finish(message);
    }
    try {
        const fs::path control = server.profileDirectory / "control";
        requireSafePath(control);
        const std::string answerText = readSmallFile(control / "snapshot.done", controlFileLimit);
        net::WireReader answer(answerText);
        const std::vector<std::string> words = firstWords(answer, 3);
        bool ready = false;
        // A missing file gives no words, and an answer to an earlier request does not match; both
        // count as no answer yet.
        if (words.size() >= 2 && words[0] == record.session && words[1] == record.requestId) {
            if (words.size() == 3 && words[2] == "ok") {
                ready = true;
            } else {
                // The reader stands just past the third word, so readQuoted starts at whatever
                // follows it.
                std::string quoted;
                answer.readQuoted(quoted);
                message = answer.failed || quoted.empty() ? "Server checkpoint snapshot failed." : quoted;
            }
        }
        // The answer is examined before the clock, so one found after the limit still counts. At
        // exactly 120000 ms the wait goes on; at 120001 it ends.
        if (!ready && message.empty()) {
            if (monotonicMs() - record.startMs > exportSnapshotLimitMs) {
                message = "Timed out waiting for a consistent server checkpoint.";
            } else {
                const ManagedServerState state = pollServerStatus(id).state;
                // The record stays waiting and locked, so the caller has to call again.
                if (state == ManagedServerState::Starting || state == ManagedServerState::Running ||
                    state == ManagedServerState::Stopping) {
                    return outcome();
                }
                message = "Server stopped before completing the export snapshot.";
            }
        }
        if (message.empty()) {
            server.hasCheckpoint = true;
            if (writeExportPackage(server, record.settings, record.checkpointSource, record.requestId,
                                   record.exportPath, message)) {
                record.done = true;
                const fs::path snapshot = control / "snapshots" / record.requestId;
                // Removes the snapshot once it is packaged. Both removals are non-recursive and
                // ignore errors, so a folder holding anything else stays and the export still
                // counts as done.
                if (isValidServerId(record.requestId) && record.checkpointSource == snapshot) {
                    requireSafePath(snapshot);
                    std::error_code ignored;
                    if (isRegularEntry(snapshot / "checkpoint.kvs", false)) {
                        fs::remove(snapshot / "checkpoint.kvs", ignored);
                    }
                    fs::remove(snapshot, ignored);
                }
            }
        }
        return finish(message);
    } catch (const std::exception& e) {
        return finish(e.what());
    }
}

}  // namespace korvale
