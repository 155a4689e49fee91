/*
 * Appends single lines to a size-limited log file and reports every failure as false.
 * appendDiagnosticLine first checks the log and its predecessor, then builds the cleaned line,
 * moves a full log aside and lets appendText write. The line is built before the size test because
 * its final length decides whether the log must move.
 */
#include "net/protocol/diagnostics_log.h"

#include <cerrno>
#include <ctime>
#include <exception>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Every call opens, appends and closes, so nothing is kept between calls. The
// file is opened without following links and checked again after opening, so a
// link slipped in after the inspection is still refused.

namespace korvale::net {

namespace {

// True when nothing or a regular file lies at path (links are not followed).
bool absentOrRegular(const std::filesystem::path& path, bool& exists, std::uintmax_t& size)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        exists = false;
        size = 0;
        // Any error other than a missing file counts as unusable, so the caller refuses the path.
        return errno == ENOENT;
    }
    exists = true;
    size = static_cast<std::uintmax_t>(info.st_size);
    return S_ISREG(info.st_mode);
}

bool appendText(const std::filesystem::path& path, const std::string& text)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no reader; it fails instead.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t r = ::write(fd, text.data() + done, text.size() - done);
        if (r > 0) {
            done += static_cast<std::size_t>(r);
        } else if (!(r < 0 && errno == EINTR)) {
            ok = false;
        }
    }
    // close comes first in the expression so that the descriptor is released even when a write
    // failed.
    return ::close(fd) == 0 && ok;
}

}  // namespace

bool appendDiagnosticLine(const std::filesystem::path& path, std::string_view line)
{
    if (path.empty()) {
        return false;
    }
    try {
        const std::filesystem::path directory = path.parent_path();
        if (!directory.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(directory, ec);
            if (ec) {
                return false;
            }
        }
        std::filesystem::path previous = path;
        previous += ".previous";
        bool exists = false;
        std::uintmax_t size = 0;
        bool previousExists = false;
        std::uintmax_t previousSize = 0;
        if (!absentOrRegular(path, exists, size) || !absentOrRegular(previous, previousExists, previousSize)) {
            return false;
        }

        std::string text = "utc_seconds=" + std::to_string(static_cast<long long>(std::time(nullptr))) + " ";
        const std::string_view kept = line.substr(0, maxDiagnosticLineChars);
        for (const char c : kept) {
            const auto byte = static_cast<unsigned char>(c);
            // Line feeds become blanks too, so one call adds exactly one line. A two-byte UTF-8
            // character turns into two blanks.
            text += byte >= 0x20 && byte <= 0x7E ? c : ' ';
        }
        text += '\n';

        // A log of 262,100 bytes and a 60-byte line would make 262,160, above 262,144, so the log
        // moves first. Landing exactly on the limit still appends.
        if (exists && size + text.size() > maxDiagnosticLogBytes) {
            if (previousExists && ::unlink(previous.c_str()) != 0 && errno != ENOENT) {
                return false;
            }
            if (::rename(path.c_str(), previous.c_str()) != 0) {
                return false;
            }
        }
        return appendText(path, text);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace korvale::net
