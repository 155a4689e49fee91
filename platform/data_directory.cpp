/*
 * Chooses the folder for saves and, as a separate step, proves that it can be used. The choice is
 * a chain in which the first match wins: the test marker, two environment variables, then the
 * current directory. Choosing only reads the system, so a caller has to run the preparation step
 * before relying on the folder. Both steps report trouble as a sentence in the caller's string.
 */
#include "platform/data_directory.h"

#include "save/save_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace korvale {

namespace {

// A set, non-empty, absolute path; anything else counts as unset.
bool usableDirectoryVariable(const char* name, std::filesystem::path& out)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') {
        return false;
    }
    std::filesystem::path path(value);
    // A relative value such as "data" would make the save location depend on where the program was
    // started.
    if (!path.has_root_directory()) {
        return false;
    }
    out = path;
    return true;
}

}  // namespace

std::filesystem::path resolveDataDirectory(std::filesystem::path& executableDirectory, std::string& failure)
{
    failure.clear();
    std::error_code error;
    // A directory given by the caller is used as it stands. Otherwise a program at
    // /opt/game/korvale yields /opt/game.
    if (executableDirectory.empty()) {
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error) {
            executableDirectory = program.parent_path();
        }
    }
    if (!executableDirectory.empty()) {
        error.clear();
        const std::filesystem::file_status marker =
            std::filesystem::status(executableDirectory / "korvale-test-mode", error);
        // A directory with the marker's name does not switch test mode on, but a symbolic link to
        // a regular file does, since status follows links.
        if (!error && std::filesystem::is_regular_file(marker)) {
            return executableDirectory / "test-data" / "saves";
        }
    }
    std::filesystem::path base;
    if (usableDirectoryVariable("XDG_DATA_HOME", base)) {
        return base / "Korvale" / "saves";
    }
    if (usableDirectoryVariable("HOME", base)) {
        return base / ".local" / "share" / "Korvale" / "saves";
    }
    error.clear();
    const std::filesystem::path current = std::filesystem::current_path(error);
    // An empty path can come without an error code, hence the separate wording for it in the
    // message.
    if (error || current.empty()) {
        failure = "Could not find a folder for saves: the current directory cannot be read (" +
                  (error ? error.message() : std::string("empty path")) + ").";
        return {};
    }
    return current / "saves";
}

bool prepareDataDirectory(const std::filesystem::path& saveRoot, std::string& failure)
{
    failure.clear();
    const std::string opening = "Journeys cannot be saved: the data folder " + saveRoot.string();
    if (const std::error_code error = createPrivateDirectories(saveRoot)) {
        failure = opening + " could not be made (" + error.message() + ").";
        return false;
    }
    // Permissions, a read-only mount or a folder that takes no files all show here.
    const std::filesystem::path probe = saveRoot / (".write-check-" + std::to_string(::getpid()));
    // Without O_EXCL, a probe left behind by an earlier process with the same id is reused instead
    // of failing the check.
    const int file = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) {
        // Copied at once, because building the message may itself change errno.
        const int error = errno;
        failure =
            opening + " could not be written (" + std::error_code(error, std::system_category()).message() + ").";
        return false;
    }
    ::close(file);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace korvale
