/*
 * Passes a hosted server's address from the hosting client to a second client through a
 * short-lived file. joinInNewClient checks that the server runs, stores the chosen address, writes
 * a one-line file in the profile's client-launch folder and executes the client with that path as
 * an argument. consumeJoinHandoff is the reading side: it checks the file, its text, its expiry
 * and the server.cfg it names, and deletes the file before giving out anything. Both sides share
 * the line format, the name pattern and the lifetime, so a change to one of these must suit both.
 */
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <ctime>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hosting/client_address.h"
#include "hosting/hosting_files.h"
#include "hosting/hosting_manager.h"
#include "net/protocol/wire_text.h"

// The handoff carries no password: the started client reads it from the server.cfg the
// handoff names. So that no other local user can pair an address of theirs with our
// password, a handoff is accepted only when it is our own owner-only file inside a
// "client-launch" folder of ours and names the server.cfg of that very profile.
//
// The second client is started through an intermediate child that exits at once, so it
// is nobody's child here; the grandchild reports a failed exec through a close-on-exec
// pipe, and makes system calls only between the fork and the exec.

namespace korvale {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t handoffLimit = 4096;
// In seconds. It sets the expiry written, the furthest expiry the reader accepts and the age at
// which leftover files are swept.
constexpr int64_t handoffLifetime = 600;
constexpr const char* invalidHandoff = "Invalid client launch handoff.";

// The bare prefix has no extension and fails; "host-join-.cfg" is the shortest name that passes.
bool isHandoffName(const std::string& name)
{
    return name.size() >= 10 && name.compare(0, 10, "host-join-") == 0 && fs::path(name).extension() == ".cfg";
}

// The whole word must be a number that fits: "12x" stops before the x and is refused, as is a
// value too large for the type. Failure goes into reader.failed, so the caller can read several
// fields and test once.
template <typename Number>
bool readNumber(net::WireReader& reader, Number& value)
{
    const std::string_view word = reader.readWord();
    if (reader.failed) {
        return false;
    }
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    if (result.ec != std::errc() || result.ptr != word.data() + word.size()) {
        reader.failed = true;
    }
    return !reader.failed;
}

// A quoted text, or a plain word when it does not start with a double quote.
void readText(net::WireReader& reader, std::string& value)
{
    // Looks ahead on a copy of the position, so the reader has not moved when one of its own calls
    // takes over.
    std::size_t at = reader.at;
    while (at < reader.text.size() && std::isspace(static_cast<unsigned char>(reader.text[at]))) {
        ++at;
    }
    if (at < reader.text.size() && reader.text[at] == '"') {
        reader.readQuoted(value);
    } else {
        value = std::string(reader.readWord());
    }
}

// Our own regular, owner-only file, not a link, inside a folder of ours.
bool isOwnPrivateFile(const fs::path& path)
{
    struct stat file {};
    struct stat folder {};
    const uid_t self = ::geteuid();
    // lstat examines a link itself, so a link fails S_ISREG. The mask makes the mode comparison
    // exact: 0640 fails, and so does 0400.
    return ::lstat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) && file.st_uid == self &&
           (file.st_mode & 07777) == 0600 && static_cast<std::uint64_t>(file.st_size) <= handoffLimit &&
           ::lstat(path.parent_path().c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) && folder.st_uid == self;
}

// Closes every descriptor from 3 up except keep; system calls only.
void closeInheritedDescriptors(int keep)
{
    struct rlimit limit {};
    rlim_t top = 65536;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        top = limit.rlim_cur;
    }
#ifdef SYS_close_range
    // Closes the two ranges around keep. With keep 5 they are 3 to 4 and 6 upward. With keep 3 the
    // first would be 3 to 2, which the kernel rejects, and the loop below does the work.
    if (::syscall(SYS_close_range, 3U, static_cast<unsigned>(keep - 1), 0U) == 0 &&
        ::syscall(SYS_close_range, static_cast<unsigned>(keep + 1), ~0U, 0U) == 0) {
        return;
    }
#endif
    for (rlim_t fd = 3; fd < top; ++fd) {
        if (static_cast<int>(fd) != keep) {
            ::close(static_cast<int>(fd));
        }
    }
}

// _exit skips the exit handlers and stream buffers that fork copied from the parent.
[[noreturn]] void reportAndExit(int pipe, int error)
{
    const ssize_t ignored = ::write(pipe, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
}

}  // namespace

bool consumeJoinHandoff(const std::string& handoffPath, std::string& address, std::string& password,
                        std::string& message)
{
    address.clear();
    password.clear();
    message.clear();
    try {
        const fs::path path = normalPath(handoffPath);
        if (!isSafePath(path) || !isHandoffName(path.filename().string()) ||
            path.parent_path().filename() != "client-launch" || !isOwnPrivateFile(path)) {
            message = invalidHandoff;
            return false;
        }
        const std::string text = readSmallFile(path, handoffLimit);
        net::WireReader reader(text);
        const std::string_view word = reader.readWord();
        int32_t version = 0;
        int64_t expiresAt = 0;
        std::string handoffAddress;
        std::string configPath;
        readNumber(reader, version);
        readNumber(reader, expiresAt);
        readText(reader, handoffAddress);
        readText(reader, configPath);
        // The field reads above go unchecked until here; atEnd also refuses trailing text.
        if (text.empty() || reader.failed || word != "KORVALE_JOIN" || version != 1 || !reader.atEnd()) {
            message = invalidHandoff;
            return false;
        }
        const auto now = static_cast<int64_t>(::time(nullptr));
        // A handoff written at time 1000 expires at 1600: reading at 1600 still works, at 1601 it
        // does not. The upper bound refuses an expiry further ahead than the writer sets, such as
        // 1700 at time 1000.
        if (expiresAt < now || expiresAt > now + handoffLifetime) {
            message = "Client launch handoff expired. Join again from the host screen.";
            return false;
        }
        const fs::path config = configPath;
        // Derived from where the handoff lies, not from its text: p/client-launch/host-join-x.cfg
        // allows only p/server.cfg.
        const fs::path ownConfig = path.parent_path().parent_path() / "server.cfg";
        if (config.filename() != "server.cfg" || !isSafePath(config) || !config.is_absolute() ||
            config.lexically_normal() != ownConfig) {
            message = "Invalid server configuration in client handoff.";
            return false;
        }
        net::ServerSettings settings;
        if (!net::loadServerConfig(config, settings, message)) {
            return false;
        }
        std::string canonical;
        if (!parseClientAddress(handoffAddress, settings.config.port, canonical)) {
            message = "Invalid server address in client handoff.";
            return false;
        }
        // The deletion is the claim: when two clients read the same file, unlink succeeds for one,
        // and the other gets ENOENT and no password. It follows the other checks so that a refused
        // handoff stays on disk.
        if (::unlink(path.c_str()) != 0) {
            if (errno == ENOENT) {
                message = "Could not consume client launch handoff.";
            } else {
                message = std::system_category().message(errno);
            }
            return false;
        }
        address = canonical;
        password = settings.config.password;
        message.clear();
        return true;
    } catch (const std::exception& e) {
        // An exception could come between the two assignments above, so both outputs are emptied
        // again.
        address.clear();
        password.clear();
        message = e.what();
        return false;
    }
}

bool HostingManager::joinInNewClient(const std::string& id, const std::string& address, std::string& message,
                                     const std::string& saveRoot) const
{
    ManagedServer server;
    if (!loadServer(id, server, message)) {
        return false;
    }
    if (pollServerStatus(id).state != ManagedServerState::Running) {
        message = "Start this server before joining.";
        return false;
    }
    const fs::path client = applicationDirectory / "korvale";
    if (!isSafePath(client) || !isRegularEntry(client, false)) {
        message = "The game client executable is missing.";
        return false;
    }
    // Stored before the launch because the handoff is filled from clientAddress(id), not from the
    // argument. Nothing below undoes it when the launch fails.
    if (!saveClientAddress(id, address, message)) {
        return false;
    }
    fs::path handoff;
    try {
        const fs::path launch = server.profileDirectory / "client-launch";
        if (!isSafePath(launch)) {
            message = "Linked client launch folders are not supported.";
            return false;
        }
        makePrivateDirectories(launch);
        const auto now = fs::file_time_type::clock::now();
        std::error_code ec;
        // Sweeps handoffs older than their lifetime. A folder that cannot be opened gives an empty
        // loop, and a failed removal is ignored, since the leftover has expired anyway.
        for (const fs::directory_entry& entry : fs::directory_iterator(launch, ec)) {
            const fs::path candidate = entry.path();
            if (!isHandoffName(candidate.filename().string()) || !isSafePath(candidate) ||
                !isRegularEntry(candidate, false)) {
                continue;
            }
            std::error_code timeError;
            const auto written = fs::last_write_time(candidate, timeError);
            if (!timeError && now - written > std::chrono::seconds(handoffLifetime)) {
                std::error_code ignored;
                fs::remove(candidate, ignored);
            }
        }
        // Set before the file is written, so that the handler below can remove a partly written
        // one.
        handoff = launch / ("host-join-" + makeLaunchToken() + ".cfg");
        const auto expiresAt = static_cast<int64_t>(::time(nullptr)) + handoffLifetime;
        writeClientFile(handoff, "KORVALE_JOIN 1 " + std::to_string(expiresAt) + " " +
                                     net::quotedText(clientAddress(id)) + " " +
                                     net::quotedText(normalPath(server.configPath).string()) + "\n");

        const fs::path root = saveRoot.empty() ? serversRoot.parent_path() / "saves" : fs::path(saveRoot);
        // Built before the fork, because argv points into these strings and the child must not
        // allocate.
        std::string executable = client.string();
        std::string workingDirectory = applicationDirectory.string();
        std::string prefillOption = "--join-prefill";
        std::string handoffText = handoff.string();
        std::string rootOption = "--save-root";
        std::string rootText = root.string();
        std::vector<char*> argv = {executable.data(), prefillOption.data(), handoffText.data(),
                                   rootOption.data(), rootText.data(),      nullptr};

        int pipe[2] = {-1, -1};
        bool launched = false;
        if (::pipe2(pipe, O_CLOEXEC) != 0) {
            message = "Could not prepare the game client.";
        } else {
            const pid_t child = ::fork();
            if (child < 0) {
                ::close(pipe[0]);
                ::close(pipe[1]);
                message = "Could not fork the game client.";
            } else {
                if (child == 0) {
                    ::close(pipe[0]);
                    const pid_t grandchild = ::fork();
                    if (grandchild < 0) {
                        reportAndExit(pipe[1], errno);
                    }
                    if (grandchild > 0) {
                        ::_exit(0);
                    }
                    ::setsid();
                    // The pipe stays open so that a failure after this point can still be
                    // reported.
                    closeInheritedDescriptors(pipe[1]);
                    if (::chdir(workingDirectory.c_str()) != 0) {
                        reportAndExit(pipe[1], errno);
                    }
                    ::execv(executable.c_str(), argv.data());
                    // Reached only when execv has returned, which means that it failed.
                    reportAndExit(pipe[1], errno);
                }
                ::close(pipe[1]);
                int status = 0;
                // Reaps the intermediate child so that it does not linger as a zombie; an
                // interrupted wait is repeated.
                while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
                }
                int reported = 0;
                ssize_t got = 0;
                // Blocks until the grandchild has executed or reported. The parent had to close
                // its own write end first, or end of file would never arrive.
                do {
                    got = ::read(pipe[0], &reported, sizeof reported);
                } while (got < 0 && errno == EINTR);
                ::close(pipe[0]);
                // No bytes means that the write ends closed without an error number, as a
                // successful exec leaves them.
                if (got == 0) {
                    launched = true;
                } else {
                    message = "Could not execute the game client.";
                }
            }
        }
        // After a launch the file stays for the started client to consume; otherwise it is removed
        // here.
        if (!launched) {
            std::error_code ignored;
            fs::remove(handoff, ignored);
            return false;
        }
        message.clear();
        return true;
    } catch (const std::exception& e) {
        message = e.what();
        // Empty means that the failure came before a file name was chosen.
        if (!handoff.empty()) {
            std::error_code ignored;
            fs::remove(handoff, ignored);
        }
        return false;
    }
}

}  // namespace korvale
