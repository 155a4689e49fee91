#include "server/control_directory.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "net/server/admin_text.h"
#include "net/protocol/connection.h"
#include "net/server/game_server.h"
#include "net/protocol/random_hex.h"
#include "net/protocol/request_id.h"
#include "net/protocol/wire_text.h"

// The manager is another process that may run as another user on a shared machine, so
// the server trusts nothing it finds here: request files are inspected without
// following links, parsed only up to 256 bytes, and ignored unless they carry this
// run's session token. Requests are consumed before they are acted on, so a request
// that fails half-way is never repeated.

namespace korvale {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t maxRequestBytes = 256;
constexpr double historySeconds = 3600.0;
constexpr const char* statusFileName = "status.txt";
constexpr const char* readyFileName = "ready.txt";
constexpr const char* dashboardFileName = "dashboard.txt";
constexpr const char* snapshotsFolderName = "snapshots";
constexpr const char* snapshotFileName = "checkpoint.kvs";

// Removed at start-up, in this order: they belong to an earlier run.
constexpr const char* oldControlFiles[] = {
    "stop.request", "snapshot.request", "stop.done", "snapshot.done",
    "ready.txt",    "admin.request",    "admin.done", "dashboard.txt",
};

[[noreturn]] void throwSystemError(int error)
{
    throw std::system_error(error, std::system_category());
}

void printError(const std::string& line)
{
    std::cerr << (line + "\n") << std::flush;
}

enum class RequestFile { Missing, Refused, Regular };

// Missing and refused files are left alone; only a plain regular file is a request.
RequestFile inspectRequestFile(const fs::path& file)
{
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return RequestFile::Missing;
        }
        throwSystemError(errno);
    }
    std::string error;
    if (!net::checkLocalPath(file, error) || !S_ISREG(info.st_mode)) {
        return RequestFile::Refused;
    }
    return RequestFile::Regular;
}

// The file's text when it is a regular file of at most maxRequestBytes; empty for a
// larger one, which is then not parsed at all.
std::string readRequestText(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        throwSystemError(errno);
    }
    std::string text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
        static_cast<std::size_t>(info.st_size) <= maxRequestBytes) {
        char buffer[maxRequestBytes + 1];
        std::size_t got = 0;
        while (got < sizeof buffer) {
            const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                const int error = errno;
                ::close(fd);
                throwSystemError(error);
            }
            if (n == 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        // A file that grew past the limit while we looked is as good as a large one.
        if (got <= maxRequestBytes) {
            text.assign(buffer, got);
        }
    }
    ::close(fd);
    return text;
}

void removeRequest(const fs::path& file)
{
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        throwSystemError(errno);
    }
}

double processCpuSeconds()
{
    timespec used {};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0) {
        return 0.0;
    }
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// Resident memory in bytes; 0 when /proc/self/statm cannot be read as two numbers.
double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double size = 0.0;
    double resident = 0.0;
    if (!(statm >> size >> resident)) {
        return 0.0;
    }
    return resident * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// Copies the world's checkpoint into a snapshot directory that must not exist yet.
// Empty on success, else the sentence for the acknowledgement.
std::string copyCheckpoint(const fs::path& worldDirectory, const fs::path& target)
{
    try {
        std::string error;
        if (!net::checkLocalPath(target, error)) {
            return error;
        }
        struct stat info {};
        if (::lstat(target.c_str(), &info) == 0) {
            return "Snapshot token already exists; request a new snapshot.";
        }
        if (errno != ENOENT) {
            return std::system_category().message(errno);
        }
        const fs::path source = worldDirectory / "checkpoint.kvs";
        if (!net::checkLocalPath(source, error) || ::lstat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            return "Invalid source checkpoint for snapshot.";
        }
        std::ifstream in(source, std::ios::binary);
        std::ostringstream bytes;
        if (!in || !(bytes << in.rdbuf()) || in.bad()) {
            return "Could not read the completed checkpoint.";
        }
        // The copies hold every character's identity token: their folders are
        // owner-only whatever the umask, as the control directory itself is.
        for (const fs::path& folder : {target.parent_path(), target}) {
            if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
                return std::system_category().message(errno);
            }
            if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
                return "Invalid snapshot folder.";
            }
            if (info.st_uid == ::geteuid() && (info.st_mode & 07777) != 0700) {
                ::chmod(folder.c_str(), 0700);
            }
        }
        if (!net::writeFileAtomically(target / snapshotFileName, bytes.str(), error)) {
            return error;
        }
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Pending copies a snapshot left when the server was killed while writing it: each
// holds identity tokens. Only real folders are looked into, never a link.
void removeStaleSnapshotCopies(const fs::path& snapshots)
{
    std::string error;
    struct stat info {};
    if (!net::checkLocalPath(snapshots, error) || ::lstat(snapshots.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return;
    }
    std::error_code ec;
    for (fs::directory_iterator entry(snapshots, ec), end; !ec && entry != end; entry.increment(ec)) {
        if (entry->is_directory(ec) && !entry->is_symlink(ec)) {
            net::removeStalePendingFiles(entry->path(), snapshotFileName);
        }
    }
}

}  // namespace

void ControlDirectory::open(const fs::path& value)
{
    const fs::path absolute = fs::absolute(value).lexically_normal();
    std::string error;
    if (!net::checkLocalPath(absolute, error)) {
        throw std::runtime_error(error);
    }
    // Created owner-only: status.txt carries the token that lets a writer stop the server.
    std::error_code ec;
    if (absolute.has_parent_path()) {
        fs::create_directories(absolute.parent_path(), ec);
    }
    ::mkdir(absolute.c_str(), 0700);
    if (!lock.acquire(absolute)) {
        throw std::runtime_error("The control directory is already in use or inaccessible.");
    }
    // A directory a manager made before us is tightened too, when it is ours to change.
    struct stat info {};
    if (::lstat(absolute.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 07777) != 0700) {
        ::chmod(absolute.c_str(), 0700);
    }
    sessionToken = net::randomHexNonce();
    for (const char* name : oldControlFiles) {
        const fs::path file = absolute / name;
        if (!net::checkLocalPath(file, error)) {
            throw std::runtime_error(error);
        }
        if (::lstat(file.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                continue;
            }
            throw std::runtime_error("Could not clear old control file: " + std::system_category().message(errno));
        }
        if (!S_ISREG(info.st_mode)) {
            throw std::runtime_error("Invalid control file.");
        }
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
            throw std::runtime_error("Could not clear old control file: " + std::system_category().message(errno));
        }
    }
    removeStaleSnapshotCopies(absolute / snapshotsFolderName);
    path = absolute;
}

bool writeServerStatus(const ControlDirectory& control, const net::GameServer& server, const std::string& state,
                       const std::string& errorText, std::string& error, bool alsoReady)
{
    error.clear();
    if (control.path.empty()) {
        return true;
    }
    const std::string text = "session=" + control.sessionToken + "\npid=" + std::to_string(::getpid()) +
                             "\nport=" + std::to_string(server.port()) +
                             "\nplayers=" + std::to_string(server.connectedPlayerCount()) + "\nstate=" + state +
                             "\nerror=" + net::quotedText(errorText) + "\n";
    if (!net::writeFileAtomically(control.path / statusFileName, text, error)) {
        return false;
    }
    if (alsoReady) {
        return net::writeFileAtomically(control.path / readyFileName, text, error);
    }
    return true;
}

void writeServerDashboard(ControlDirectory& control, net::GameServer& server)
{
    if (control.path.empty()) {
        return;
    }
    const net::DashboardSample totals = server.dashboardSample();
    const double now = net::steadySeconds();
    const double cpu = processCpuSeconds();
    const double elapsed = control.previousSampleTime > 0.0 ? now - control.previousSampleTime : 0.0;
    net::DashboardSample sample;
    sample.time = std::floor(now);
    sample.tickMs = totals.tickMs;
    sample.connectedPlayers = totals.connectedPlayers;
    if (elapsed > 0.0) {
        sample.cpuPercent = std::max(cpu - control.previousCpuSeconds, 0.0) / elapsed * 100.0;
        sample.bytesReceived = std::max(totals.bytesReceived - control.previousBytesReceived, 0.0) / elapsed;
        sample.bytesSent = std::max(totals.bytesSent - control.previousBytesSent, 0.0) / elapsed;
    }
    sample.residentBytes = residentBytes();
    control.previousSampleTime = now;
    control.previousCpuSeconds = cpu;
    control.previousBytesReceived = totals.bytesReceived;
    control.previousBytesSent = totals.bytesSent;

    // Several writes within one second (after administration requests) keep one sample.
    if (control.history.empty() || control.history.back().time != sample.time) {
        control.history.push_back(sample);
    } else {
        control.history.back() = sample;
    }
    std::erase_if(control.history,
                  [&](const net::DashboardSample& old) { return sample.time - old.time > historySeconds; });
    control.roster = server.rosterSummary();
    std::string error;
    if (!net::writeFileAtomically(control.path / dashboardFileName,
                                  net::writeAdminText(control.roster, control.history, control.sessionToken),
                                  error)) {
        printError("Dashboard: " + error);
    }
}

std::string readControlRequest(const ControlDirectory& control, const std::string& fileName)
{
    if (control.path.empty()) {
        return {};
    }
    try {
        const fs::path file = control.path / fileName;
        if (inspectRequestFile(file) != RequestFile::Regular) {
            return {};
        }
        std::istringstream words(readRequestText(file));
        removeRequest(file);
        std::string token;
        std::string requestId;
        std::string extra;
        words >> token >> requestId >> extra;
        if (token != control.sessionToken || !extra.empty() || !net::isValidRequestId(requestId)) {
            return {};
        }
        return requestId;
    } catch (const std::exception& e) {
        printError(std::string("Control request: ") + e.what());
        return {};
    }
}

void writeControlAcknowledgement(const ControlDirectory& control, const std::string& fileName,
                                 const std::string& requestId, const std::string& message)
{
    if (control.path.empty() || requestId.empty()) {
        return;
    }
    const std::string text = control.sessionToken + " " + requestId + (message.empty() ? " ok" : " error") + "\n" +
                             net::quotedText(message) + "\n";
    std::string error;
    if (!net::writeFileAtomically(control.path / fileName, text, error)) {
        printError("Control acknowledgement: " + error);
    }
}

void ControlDirectory::processAdminRequest(net::GameServer& server)
{
    if (path.empty()) {
        return;
    }
    try {
        const fs::path file = path / "admin.request";
        if (inspectRequestFile(file) != RequestFile::Regular) {
            return;
        }
        std::istringstream words(readRequestText(file));
        removeRequest(file);
        std::string token;
        std::string requestId;
        std::string extra;
        int action = -1;
        int32_t characterId = 0;
        // A number that does not read stops the stream: what follows stays unread.
        words >> token >> requestId >> action >> characterId >> extra;
        if (token != sessionToken || !net::isValidRequestId(requestId) || !extra.empty()) {
            return;
        }
        std::string message;
        if (action >= 0 && action <= 3 && characterId > 0) {
            server.applyHostAction(characterId, static_cast<uint32_t>(action), message);
        } else {
            message = "Invalid administration request.";
        }
        writeControlAcknowledgement(*this, "admin.done", requestId, message);
        writeServerDashboard(*this, server);
    } catch (const std::exception& e) {
        printError(std::string("Administration: ") + e.what());
    }
}

void ControlDirectory::processSnapshotRequest(net::GameServer& server, const fs::path& worldDirectory)
{
    const std::string requestId = readControlRequest(*this, "snapshot.request");
    if (requestId.empty()) {
        return;
    }
    std::string ignored;
    writeServerStatus(*this, server, "saving", "", ignored, false);
    std::string result;
    if (server.saveNow(result)) {
        result = copyCheckpoint(worldDirectory, path / snapshotsFolderName / requestId);
    }
    writeControlAcknowledgement(*this, "snapshot.done", requestId, result);
    writeServerStatus(*this, server, "running", "", ignored, false);
}

}  // namespace korvale
