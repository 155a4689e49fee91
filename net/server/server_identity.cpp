/*
 * Gives a server a lasting public id and private token, kept as three words in one small file.
 * loadOrCreateServerIdentity looks for the file: if it is absent, it draws random values and has
 * createIdentity write them, otherwise readIdentity must accept what is there. The caller's
 * strings are set only after the file has been fully read or durably written.
 */
#include "net/server/server_identity.h"

#include <cerrno>
#include <exception>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "net/protocol/random_hex.h"
#include "net/protocol/server_files.h"
#include "save/durable_file.h"

// The token is a credential: the file is created 0600 through an exclusive,
// no-follow open of a pending sibling, synced, renamed into place and the
// directory synced, so the token never exists in a readable or partial file.
// An existing file is opened without following links and its mode is corrected
// through the open descriptor. Nothing repairs a bad file: the server refuses to start.

namespace korvale::net {

namespace {

constexpr const char* header = "KORVALE_SERVER_ID_1";
// A file written here has 118 bytes: 19 + 32 + 64 characters and three line ends. The limit leaves
// room for extra white space and bounds what is read.
constexpr std::size_t maxIdentityFileBytes = 256;
constexpr const char* saveFailed = "Could not save the private server identity.";
constexpr const char* loadFailed = "Could not load or save the private server identity.";

bool isLowerHex(std::string_view text, std::size_t length)
{
    if (text.size() != length) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// A fixed list, because std::isspace depends on the locale and is undefined for negative char
// values.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The views point into text, which must outlive them. Runs of white space count as one gap, and
// leading or trailing space yields no empty word.
std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> found;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isSpace(text[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && !isSpace(text[at])) {
            ++at;
        }
        if (at > start) {
            found.push_back(text.substr(start, at - start));
        }
    }
    return found;
}

bool readIdentity(const std::filesystem::path& path, std::string& id, std::string& token)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the S_ISREG test then
    // turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    // Type and size are checked before the mode is changed, so a file of the wrong kind keeps its
    // mode.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<std::size_t>(info.st_size) <= maxIdentityFileBytes && ::fchmod(fd, 0600) == 0;
    std::string text;
    // One byte above the limit, so a single read is enough to show that the file is too long.
    char buffer[maxIdentityFileBytes + 1];
    while (ok) {
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r > 0) {
            text.append(buffer, static_cast<std::size_t>(r));
            ok = text.size() <= maxIdentityFileBytes;  // the file grew after fstat
        } else if (r == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
        }
    }
    ::close(fd);
    if (!ok) {
        return false;
    }
    const std::vector<std::string_view> found = words(text);
    if (found.size() != 3 || found[0] != header || !isLowerHex(found[1], 32) || !isLowerHex(found[2], 64)) {
        return false;
    }
    // Copied out, since the views die with text. Both are assigned after the last check, so a
    // refused file changes neither.
    id.assign(found[1]);
    token.assign(found[2]);
    return true;
}

// Creates the file; false on any failure, with the pending file removed.
bool createIdentity(const std::filesystem::path& path, const std::string& pending, const std::string& content)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        return false;
    }
    const int fd = ::open(pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // Held until after the rename: a server locking this directory removes pending
    // identity files that no live writer holds (ServerLock).
    int locked = -1;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    // The pending file can be removed between the open and the lock. Its link count is then 0, and
    // the attempt ends instead of writing to a file without a name.
    struct stat own {};
    int writeFailure = 0;
    // The order matters: the content reaches the disk before the rename makes it visible under the
    // final name.
    const bool ok = locked == 0 && ::fstat(fd, &own) == 0 && own.st_nlink > 0 && writeAll(fd, content, writeFailure) &&
                    ::fsync(fd) == 0 && ::rename(pending.c_str(), path.c_str()) == 0;
    if (ok) {
        ::close(fd);
        return syncDirectory(path.parent_path()) == 0;
    }
    ::unlink(pending.c_str());
    ::close(fd);
    return false;
}

}  // namespace

bool loadOrCreateServerIdentity(const std::filesystem::path& worldDirectory, std::string& id, std::string& token,
                                std::string& error)
{
    error.clear();
    try {
        const std::filesystem::path path =
            std::filesystem::absolute(worldDirectory / serverIdentityFileName).lexically_normal();
        if (!checkLocalPath(path, error)) {
            return false;
        }
        struct stat info {};
        // Only a missing entry leads to creation. lstat does not follow links, so a dangling link
        // counts as present and is refused by readIdentity.
        if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
            std::string newId;
            std::string newToken;
            std::string pending;
            try {
                // Id and token come from separate nonces, so the public id gives away no part of
                // the token. The random suffix keeps the pending files of two starts apart.
                newId = randomHexNonce().substr(0, 32);
                newToken = randomHexNonce();
                pending = path.native() + ".pending-" + randomHexNonce().substr(0, 16);
            } catch (const std::exception&) {
                error = saveFailed;
                return false;
            }
            const std::string content = std::string(header) + "\n" + newId + "\n" + newToken + "\n";
            if (!checkLocalPath(path, error) || !checkLocalPath(pending, error)) {
                return false;
            }
            if (!createIdentity(path, pending, content)) {
                error = saveFailed;
                return false;
            }
            id = newId;
            token = newToken;
            return true;
        }
        // Read into locals, so that a failure leaves id and token as the caller passed them.
        std::string readId;
        std::string readToken;
        if (!readIdentity(path, readId, readToken)) {
            error = loadFailed;
            return false;
        }
        id = std::move(readId);
        token = std::move(readToken);
        return true;
    } catch (const std::exception&) {
        error = loadFailed;
        return false;
    }
}

}  // namespace korvale::net
