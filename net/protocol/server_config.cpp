/*
 * Turns the text of server.cfg into a ServerSettings record and back. Loading checks the path,
 * reads a size-limited file, then splits it into lines, each passing through extractValue and
 * applySetting into a working record. Once every line is read, the required keys are checked, the
 * world path is made absolute and validate judges the record before it is moved to the caller.
 * Saving runs validate first, then writes one key per line in a form the loader accepts. Both
 * directions share configDirectory and normalDirectory, so a relative world path means the same
 * place to each.
 */
#include "net/protocol/server_config.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <exception>
#include <locale>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "net/protocol/directory_url.h"
#include "net/protocol/server_files.h"
#include "net/protocol/wire_text.h"

// server.cfg is meant for hand editing, so the reader takes comments, blank lines,
// any key order and quoted or bare values, but refuses anything it cannot read
// exactly: the first bad line ends reading with its line number, and only a
// complete, validated record replaces the caller's. The file may hold the join
// password, so it is written through the server files' atomic replacement, which
// creates it owner-only, and the password is never put into a message.

namespace korvale::net {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t maxConfigBytes = 65536;
constexpr const char* invalidSetting = "invalid or duplicate setting.";
// Also returned when the path is a link, a directory or another non-regular file. The limit is
// spelled out in words here, so it has to change together with maxConfigBytes.
constexpr const char* missingMessage = "Server configuration is missing or exceeds 64 KiB.";
// Keys left out of this list keep the defaults of ServerConfig when the file omits them.
// saveServerConfig must keep writing each one listed, or its own output would no longer load.
constexpr const char* requiredKeys[] = {"format", "world", "day-minutes", "heat", "hunger", "thirst"};

// Counting '\r' as blank is what lets files with CRLF line ends load, because lines are split at
// '\n' only.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A quoted value runs to the first unescaped double quote and may be followed only by
// blanks and a comment; a bare value ends at '#' and must be neither empty nor quoted.
bool extractValue(const std::string& raw, std::string& value)
{
    value.clear();
    // Relies on the caller having trimmed raw, so that an opening quote sits at index 0. An empty
    // raw takes the bare path and is refused there: an empty password has to be written as "".
    if (!raw.empty() && raw[0] == '"') {
        std::size_t at = 1;
        for (;;) {
            if (at >= raw.size()) {
                return false;
            }
            const char c = raw[at++];
            if (c == '"') {
                break;
            }
            if (c == '\\') {
                if (at >= raw.size()) {
                    return false;
                }
                value.push_back(raw[at++]);
            } else {
                value.push_back(c);
            }
        }
        while (at < raw.size() && isBlank(raw[at])) {
            ++at;
        }
        // So "abc" # note yields abc, while "abc"d is refused.
        return at == raw.size() || raw[at] == '#';
    }
    // Without a '#', find gives npos and substr keeps the whole text. A value that itself contains
    // '#' must therefore be quoted, or it is cut there.
    value = trimConfigText(raw.substr(0, raw.find('#')));
    return !value.empty() && value.find('"') == std::string::npos;
}

// Missing and Trailing are kept apart because applySetting answers them with different messages.
enum class DecimalRead { Missing, Trailing, Read };

// Reads like a float extraction from a classic-locale stream, whatever the process's
// locale; only blanks may follow the number.
DecimalRead readDecimal(const std::string& text, float& value)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    float number = 0.0f;
    // A number too large for a float also fails extraction and so counts as Missing, not as out of
    // range.
    if (!(in >> number)) {
        return DecimalRead::Missing;
    }
    char c = 0;
    // get does not skip blanks as >> would, so each remaining character is inspected: "48 min"
    // reads 48, passes the space and stops at 'm' as Trailing.
    while (in.get(c)) {
        if (!isBlank(c)) {
            return DecimalRead::Trailing;
        }
    }
    value = number;
    return DecimalRead::Read;
}

// Empty on success, else the message for this line.
std::string applySetting(const std::string& key, const std::string& value, ServerSettings& settings)
{
    ServerConfig& config = settings.config;
    uint64_t number = 0;
    // Leaves the parsed value in number, and only on success. The range given at each call fits
    // the field's type, so the casts after it cannot lose bits.
    const auto integer = [&](uint64_t minimum, uint64_t maximum) {
        return parseConfigInteger(value, minimum, maximum, number);
    };
    // Writes straight into the setting's field, which parseConfigBoolean leaves alone when the
    // word is not recognised.
    const auto toggle = [&](bool& field, const char* message) -> std::string {
        return parseConfigBoolean(value, field) ? "" : message;
    };

    if (key == "format") {
        // Compared as text, so "01" is refused as well.
        return value == "1" ? "" : "unsupported config format.";
    }
    // Like bind, password, description and directory-url, the name is stored unchecked here.
    // validate judges these after the last line, so their errors carry no line number.
    if (key == "name") {
        settings.name = value;
        return "";
    }
    if (key == "world") {
        config.worldDirectory = fs::path(value);
        return "";
    }
    if (key == "bind") {
        config.bindAddress = value;
        return "";
    }
    if (key == "port") {
        if (!integer(0, 65535)) {
            return "port must be 0 through 65535.";
        }
        config.port = static_cast<uint16_t>(number);
        return "";
    }
    if (key == "password") {
        config.password = value;
        return "";
    }
    if (key == "players") {
        // 0 is the stored form of unlimited and also what saveServerConfig writes. A limit of 1 is
        // refused by the range below.
        if (value == "unlimited" || value == "0") {
            config.maxPlayers = 0;
            return "";
        }
        if (!integer(2, 4)) {
            return "players must be 2 through 4 or unlimited.";
        }
        config.maxPlayers = static_cast<uint32_t>(number);
        return "";
    }
    if (key == "autosave") {
        if (!integer(10, 86400)) {
            return "autosave must be 10 through 86400 seconds.";
        }
        config.autosaveSeconds = static_cast<uint32_t>(number);
        return "";
    }
    if (key == "pause-empty") {
        return toggle(config.pauseWhenEmpty, "pause-empty must be on or off.");
    }
    if (key == "seed") {
        if (!integer(0, 4294967295u)) {
            return "invalid 32-bit world seed.";
        }
        config.seed = static_cast<uint32_t>(number);
        return "";
    }
    if (key == "camp") {
        return toggle(config.experimentalCamp, "camp must be on or off.");
    }
    if (key == "day-minutes") {
        float minutes = 0.0f;
        const DecimalRead read = readDecimal(value, minutes);
        if (read == DecimalRead::Missing) {
            return "invalid day length.";
        }
        // NaN compares false against both limits, so the isfinite test is what keeps it out.
        if (read == DecimalRead::Trailing || !std::isfinite(minutes) || minutes < 10.0f || minutes > 96.0f) {
            return "day length must be 10 through 96 minutes.";
        }
        config.dayLengthMinutes = minutes;
        return "";
    }
    if (key == "night-share") {
        float percent = 0.0f;
        const DecimalRead read = readDecimal(value, percent);
        if (read == DecimalRead::Missing) {
            return "invalid night share.";
        }
        if (read == DecimalRead::Trailing || !std::isfinite(percent) || percent < 0.0f || percent > 100.0f) {
            return "night share must be 0 through 100 percent.";
        }
        // The file holds a percentage and the record a fraction: 25 becomes 0.25. saveServerConfig
        // multiplies by 100 again.
        config.nightShare = percent / 100.0f;
        return "";
    }
    if (key == "heat") {
        if (!integer(0, 3)) {
            return "heat must be 0 through 3.";
        }
        config.heatSeverity = static_cast<int32_t>(number);
        return "";
    }
    if (key == "hunger") {
        return toggle(config.hungerEnabled, "hunger must be on or off.");
    }
    if (key == "thirst") {
        return toggle(config.thirstEnabled, "thirst must be on or off.");
    }
    if (key == "public-listing") {
        return toggle(config.publicListing, "public-listing must be on or off.");
    }
    if (key == "description") {
        config.description = value;
        return "";
    }
    if (key == "directory-url") {
        config.directoryUrl = value;
        return "";
    }
    // Names only the key, never the value, so a misspelled password key does not expose the
    // password.
    return "unknown setting '" + key + "'.";
}

// Lexically normal, without a trailing separator, so that equal directories compare equal.
fs::path normalDirectory(const fs::path& path)
{
    fs::path normal = path.lexically_normal();
    // Normalising "/srv/world/" keeps the final slash, which shows as an empty filename, and
    // parent_path then gives "/srv/world". The root "/" has no relative part and stays as it is.
    if (!normal.has_filename() && normal.has_relative_path()) {
        normal = normal.parent_path();
    }
    return normal;
}

// Resolves a relative config path against the process's current directory, purely by text: with
// /srv as current directory, "conf/server.cfg" gives "/srv/conf".
fs::path configDirectory(const fs::path& configPath)
{
    return fs::absolute(configPath).lexically_normal().parent_path();
}

std::string decimal(uint64_t value)
{
    // The largest 64-bit value has 20 digits, so the conversion always fits and its error code
    // needs no check.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// General format, at most 9 significant digits, no trailing zeros.
std::string general9(float value)
{
    // Nine significant digits are enough to tell any two floats apart. 48.0f is written as "48"
    // and 0.1f as "0.100000001".
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::general, 9);
    return std::string(buffer, result.ptr);
}

const char* onOff(bool value)
{
    return value ? "on" : "off";
}

// Reads the whole file into text: a regular file of at most 64 KiB opened without
// following a link and without blocking on a pipe. Empty on success, else the message.
std::string readConfigFile(const fs::path& path, std::string& text)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) > maxConfigBytes) {
        return missingMessage;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return "Could not open server configuration.";
    }
    // Repeats the checks on the open descriptor, because the path may have come to name another
    // file between lstat and open.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > maxConfigBytes) {
        ::close(fd);
        return missingMessage;
    }
    text.clear();
    char buffer[8192];
    for (;;) {
        // A read may return less than the buffer holds, so only a result of 0 means the end of the
        // file.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return "Could not read server configuration.";
        }
        text.append(buffer, static_cast<std::size_t>(got));
        // Checked after each chunk, so text never exceeds the limit by more than one buffer.
        if (text.size() > maxConfigBytes) {
            ::close(fd);
            return missingMessage;  // grew while being read
        }
    }
    ::close(fd);
    return "";
}

// Path conversions and allocations in here may throw; loadServerConfig turns that into an error
// message. The caller's settings are written only by the final move.
bool loadServerConfigOrThrow(const fs::path& path, ServerSettings& settings, std::string& error)
{
    if (!checkLocalPath(path, error)) {
        return false;
    }
    std::string text;
    error = readConfigFile(path, text);
    if (!error.empty()) {
        return false;
    }

    ServerSettings working;
    // Not a setting in the file, so saveServerConfig does not write it. It does take part in
    // ServerConfig's equality: a record saved with this flag off compares unequal to the one
    // loaded back.
    working.config.rulesFromConfigFile = true;
    std::set<std::string> seen;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    // A last line without '\n' is still read, and a final '\n' adds no extra empty line. An empty
    // file skips the loop and fails below on 'format'.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // what an editor shows.
        ++lineNumber;
        // Some editors put a UTF-8 byte order mark at the start of a file; left in place, it would
        // become part of the first key or hide a leading '#'.
        if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            line.erase(0, 3);
        }
        line = trimConfigText(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // Only the first '=' separates, so password="a=b" has the value a=b.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            error = configLineError(lineNumber, invalidSetting);
            return false;
        }
        const std::string key = trimConfigText(line.substr(0, equals));
        // Recorded before the value is looked at, so a repeated key is refused even when both
        // lines agree.
        if (!seen.insert(key).second) {
            error = configLineError(lineNumber, invalidSetting);
            return false;
        }
        std::string value;
        if (!extractValue(trimConfigText(line.substr(equals + 1)), value)) {
            error = configLineError(lineNumber, invalidSetting);
            return false;
        }
        const std::string problem = applySetting(key, value, working);
        if (!problem.empty()) {
            error = configLineError(lineNumber, problem);
            return false;
        }
    }
    for (const char* key : requiredKeys) {
        if (seen.count(key) == 0) {
            error = std::string("Server configuration is missing required setting '") + key + "'.";
            return false;
        }
    }

    fs::path& world = working.config.worldDirectory;
    // A relative world is taken from the directory of server.cfg, not from the process's current
    // one: "../world" in /srv/conf/server.cfg becomes /srv/world.
    world = normalDirectory(world.is_absolute() ? world : configDirectory(path) / world);
    // validate judges only the outer name, so config.name is made a copy of it here to keep the
    // two equal.
    working.config.name = working.name;
    if (!working.validate(error)) {
        return false;
    }
    settings = std::move(working);
    return true;
}

}  // namespace

std::string trimConfigText(const std::string& text)
{
    // For text made only of blanks, first runs up to last, the second loop does nothing and the
    // result is empty.
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isBlank(text[first])) {
        ++first;
    }
    while (last > first && isBlank(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

bool parseConfigInteger(const std::string& text, uint64_t minimum, uint64_t maximum, uint64_t& value)
{
    if (text.empty()) {
        return false;
    }
    uint64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying that number * 10 + digit still fits. With number at
        // 1844674407370955161, a next digit of 5 gives exactly UINT64_MAX and passes, while 6 is
        // refused.
        if (number > (UINT64_MAX - digit) / 10) {
            return false;
        }
        number = number * 10 + digit;
    }
    if (number < minimum || number > maximum) {
        return false;
    }
    // Reached only after the range check, so a failed call leaves the caller's value as it was.
    value = number;
    return true;
}

bool parseConfigBoolean(const std::string& text, bool& value)
{
    if (text == "on" || text == "true" || text == "1") {
        value = true;
        return true;
    }
    if (text == "off" || text == "false" || text == "0") {
        value = false;
        return true;
    }
    return false;
}

bool isBindAddress(const std::string& text)
{
    if (text == "localhost") {
        return true;
    }
    if (text.empty() || text.back() == '.') {
        return false;
    }
    std::size_t parts = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        const std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        uint64_t value = 0;
        // An empty part, as in "10..0.1", fails the integer parse, and a fifth part is refused
        // before it is parsed.
        if (++parts > 4 || !parseConfigInteger(part, 0, 255, value)) {
            return false;
        }
        if (dot == std::string::npos) {
            return parts == 4;
        }
        start = dot + 1;
    }
}

bool isPrintableUpTo(const std::string& text, std::size_t maxBytes)
{
    if (text.size() > maxBytes) {
        return false;
    }
    for (const char c : text) {
        // Where char is signed, bytes from 128 up would be negative and fail the test below. As
        // unsigned they pass, so UTF-8 text is accepted here and the limit counts bytes, not
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            return false;
        }
    }
    return true;
}

std::string configLineError(std::size_t line, const std::string& message)
{
    return "Server configuration line " + decimal(line) + ": " + message;
}

bool ServerSettings::validate(std::string& error) const
{
    error.clear();
    const auto asciiUpTo = [](const std::string& text, std::size_t maxBytes) {
        if (!isPrintableUpTo(text, maxBytes)) {
            return false;
        }
        for (const char c : text) {
            // 127 is already refused by isPrintableUpTo, so this turns away the bytes from 128 up.
            if (static_cast<unsigned char>(c) > 126) {
                return false;
            }
        }
        return true;
    };
    const char* const printableText =
        "Server name and description must use printable text (description up to 320 characters).";

    if (trimConfigText(name).empty() || !isPrintableUpTo(name, 80)) {
        error = "Server name must contain 1 to 80 printable characters.";
        return false;
    }
    // The name is tested again because the check above lets non-ASCII bytes through; such a name
    // gets this message instead.
    if (!asciiUpTo(name, 80) || !asciiUpTo(config.description, 320)) {
        error = printableText;
        return false;
    }
    if (!isValidDirectoryUrl(config.directoryUrl)) {
        error = "Server directory must be a valid HTTPS address.";
        return false;
    }
    if (!isBindAddress(config.bindAddress)) {
        error = "Bind address must be an IPv4 address.";
        return false;
    }
    if (!asciiUpTo(config.password, 128)) {
        error = "Password must contain at most 128 printable ASCII characters.";
        return false;
    }
    if (config.maxPlayers != 0 && (config.maxPlayers < 2 || config.maxPlayers > 4)) {
        error = "Player limit must be 2, 3, 4, or unlimited (0).";
        return false;
    }
    if (config.autosaveSeconds < 10 || config.autosaveSeconds > 86400) {
        error = "Autosave interval must be between 10 and 86400 seconds.";
        return false;
    }
    if (!std::isfinite(config.dayLengthMinutes) || config.dayLengthMinutes < 10.0f ||
        config.dayLengthMinutes > 96.0f) {
        error = "Day length must be between 10 and 96 minutes.";
        return false;
    }
    // The record holds a fraction, so the limits are 0 and 1 here although the file's own range is
    // 0 to 100.
    if (!std::isfinite(config.nightShare) || config.nightShare < 0.0f || config.nightShare > 1.0f) {
        error = "Night share must be between 0 and 1.";
        return false;
    }
    if (config.heatSeverity < 0 || config.heatSeverity > 3) {
        error = "Heat severity must be between 0 and 3.";
        return false;
    }
    // The one check that looks at the disk: it refuses a world path with a link among its existing
    // components, while components that do not exist yet are accepted. It sets error itself.
    return checkLocalPath(config.worldDirectory, error);
}

bool loadServerConfig(const std::filesystem::path& path, ServerSettings& settings, std::string& error)
{
    error.clear();
    try {
        return loadServerConfigOrThrow(path, settings, error);
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
}

bool saveServerConfig(const std::filesystem::path& path, const ServerSettings& settings, std::string& error)
{
    error.clear();
    try {
        // Besides refusing bad settings, this guarantees that name, description and password hold
        // no line break, which the line-based reader could not take back.
        if (!settings.validate(error)) {
            return false;
        }
        const ServerConfig& config = settings.config;
        // A relative world is resolved against the current directory here, unlike in the loader.
        // Records that came from loadServerConfig already hold an absolute path.
        const fs::path world = normalDirectory(fs::absolute(config.worldDirectory));
        // Stored relative to server.cfg so that both can be moved together: /srv/world seen from
        // /srv/conf is written as "../world", and the config's own directory as ".".
        const fs::path relative = world.lexically_relative(configDirectory(path));
        // An empty result means no relative form exists, and the absolute path is written instead.
        const fs::path& written = relative.empty() ? world : relative;

        // The keys must be spelled as applySetting expects, since it refuses unknown ones. The
        // server id and directory token are left out on purpose, as they must not appear in
        // server.cfg.
        std::string text;
        text += "# Korvale dedicated server. Restart to apply changes.\n";
        text += "# Seed and camp affect creation only; world rules below also apply on restart.\n";
        text += "format=1\n";
        text += "name=" + quotedText(settings.name) + "\n";
        text += "world=" + quotedText(written.string()) + "\n";
        text += "bind=" + quotedText(config.bindAddress) + "\n";
        text += "port=" + decimal(config.port) + "\n";
        text += "password=" + quotedText(config.password) + "\n";
        text += "players=" + decimal(config.maxPlayers) + "\n";
        text += "autosave=" + decimal(config.autosaveSeconds) + "\n";
        text += std::string("pause-empty=") + onOff(config.pauseWhenEmpty) + "\n";
        text += "seed=" + decimal(config.seed) + "\n";
        text += std::string("camp=") + onOff(config.experimentalCamp) + "\n";
        text += "day-minutes=" + general9(config.dayLengthMinutes) + "\n";
        text += "night-share=" + general9(config.nightShare * 100.0f) + "\n";
        // validate has already limited the severity to 0 through 3, so the cast to unsigned cannot
        // wrap a negative value.
        text += "heat=" + decimal(static_cast<uint64_t>(config.heatSeverity)) + "\n";
        text += std::string("hunger=") + onOff(config.hungerEnabled) + "\n";
        text += std::string("thirst=") + onOff(config.thirstEnabled) + "\n";
        text += std::string("public-listing=") + onOff(config.publicListing) + "\n";
        text += "description=" + quotedText(config.description) + "\n";
        text += "directory-url=" + quotedText(config.directoryUrl) + "\n";
        // Missing parent directories are created by this call, and it reports its own failures
        // through error.
        return writeFileAtomically(path, text, error);
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
}

}  // namespace korvale::net
