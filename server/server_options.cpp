/*
 * Builds one ProgramOptions from defaults, an optional configuration file and the arguments, which
 * are taken strictly as option and value pairs. readProgramOptions drives the work: its first pass
 * makes sure that every option has a value, and its second sends each pair to applyOption, which
 * converts the text through the parse helpers and stores it. The merged settings are validated
 * once at the end. Errors leave as exceptions whose text main prints.
 */
#include "server/server_options.h"

#include <stdexcept>
#include <string>

#include "net/protocol/server_config.h"
#include "world/game_version.h"

// The command line is read twice: the first pass only finds help and the configuration
// file, the second applies every option over what the file gave, so the command line
// wins whatever the order.

namespace korvale {

namespace {

// Stores one value in the field its option names. A repeated option overwrites the earlier value,
// so the last one wins; only --config is refused a second time, by the first pass.
void applyOption(ProgramOptions& options, const std::string& option, const std::string& value)
{
    net::ServerSettings& settings = options.settings;
    net::ServerConfig& config = settings.config;
    // The file was loaded between the passes, so the pair is skipped here; without this branch it
    // would end in the unknown option error.
    if (option == "--config") {
        return;
    }
    if (option == "--world") {
        config.worldDirectory = pathFromOption(value);
    } else if (option == "--bind") {
        config.bindAddress = value;
    } else if (option == "--port") {
        config.port = static_cast<uint16_t>(parseIntegerOption(value, 0, 65535));
    } else if (option == "--public-listing") {
        config.publicListing = parseOnOffOption(value);
    } else if (option == "--directory-url") {
        config.directoryUrl = value;
    } else if (option == "--name") {
        // Goes to settings.name, not config.name; readProgramOptions copies it across after the
        // last option.
        settings.name = value;
    } else if (option == "--description") {
        config.description = value;
    } else if (option == "--password") {
        config.password = value;
    } else if (option == "--players") {
        // Both spellings of no limit store 0. Any other number must be 2 to 4, so "1" throws.
        config.maxPlayers =
            value == "0" || value == "unlimited" ? 0 : static_cast<uint32_t>(parseIntegerOption(value, 2, 4));
    } else if (option == "--seed") {
        std::size_t used = 0;
        const unsigned long seed = std::stoul(value, &used);
        // stoul stops at the first character that is no digit, so "12x" gives used 2 against size
        // 3 and is refused. It also accepts a minus sign and wraps: with a 64-bit long, "-1"
        // becomes 2^64-1 and fails the bound. The largest seed is 4294967295, the most the
        // uint32_t below can hold.
        if (used != value.size() || seed >= 4294967296ul) {
            throw std::invalid_argument("Invalid seed.");
        }
        config.seed = static_cast<uint32_t>(seed);
    } else if (option == "--camp") {
        config.experimentalCamp = parseOnOffOption(value);
    } else if (option == "--night-share") {
        // Whole percent in, fraction stored: "50" becomes 0.5.
        config.nightShare = static_cast<float>(parseIntegerOption(value, 0, 100)) / 100.0f;
    } else if (option == "--day-minutes") {
        config.dayLengthMinutes = static_cast<float>(parseIntegerOption(value, 10, 96));
    } else if (option == "--hunger") {
        config.hungerEnabled = parseOnOffOption(value);
    } else if (option == "--thirst") {
        config.thirstEnabled = parseOnOffOption(value);
    } else if (option == "--heat") {
        config.heatSeverity = static_cast<int32_t>(parseIntegerOption(value, 0, 3));
    } else if (option == "--autosave") {
        config.autosaveSeconds = static_cast<uint32_t>(parseIntegerOption(value, 10, 86400));
    } else if (option == "--pause-empty") {
        config.pauseWhenEmpty = parseOnOffOption(value);
    } else if (option == "--control-dir") {
        options.controlDirectory = pathFromOption(value);
    } else if (option == "--run-seconds") {
        // The minimum is 1 because a stored 0 means no time limit.
        options.runSeconds = static_cast<int32_t>(parseIntegerOption(value, 1, 86400));
    } else if (option == "--ready-file") {
        options.readyFile = pathFromOption(value);
    } else {
        throw std::invalid_argument("Unknown option: " + option);
    }
}

}  // namespace

// The version and the port come from constants. The other defaults and the ranges are plain text,
// so a changed limit in applyOption needs the same change here.
std::string usageText()
{
    return "Korvale " + std::string(gameVersion) + " dedicated server\n"
           "korvale_server [options]\n"
           "  --config PATH         Editable configuration; CLI overrides it in any order\n"
           "  --world PATH          Dedicated checkpoint directory (default server-world)\n"
           "  --bind IPV4           Listen address (default 0.0.0.0)\n"
           "  --port NUMBER         TCP port (default " + std::to_string(net::defaultServerPort) + ")\n"
           "  --public-listing on|off  Opt in to public server browser (default off)\n"
           "  --directory-url HTTPS   Public directory service address\n"
           "  --name TEXT          Public server name\n"
           "  --description TEXT   Public server description (up to 320 characters)\n"
           "  --password TEXT       Optional join password\n"
           // Other local users can read a process's command line.
           "                        (visible to other local users; prefer --config with a 0600 file)\n"
           "  --players 2..4|unlimited  Connected player limit (default 4)\n"
           "  --seed NUMBER         New-world seed (default 1977)\n"
           "  --camp on|off         New-world experimental camp (default on)\n"
           "  --night-share 0..100 Night percentage (default 50)\n"
           "  --day-minutes 10..96  Day length (default 48)\n"
           "  --hunger on|off       Hunger monitoring (default on)\n"
           "  --thirst on|off       Thirst monitoring (default on)\n"
           "  --heat 0..3           Heat severity (default 2)\n"
           "  --autosave 10..86400  Autosave seconds (default 300)\n"
           "  --pause-empty on|off  Pause simulation when empty (default on)\n"
           "  --control-dir PATH    Local manager status and save/stop requests\n"
           "  --run-seconds N       Stop and save after N seconds (diagnostics)\n"
           "  --ready-file PATH     Write bound port when ready (diagnostics)\n"
           "Use Ctrl+C to save and stop. Seed/camp only apply to new worlds.\n"
           "With --config, saved day/heat/hunger/thirst rules update after a backup.\n"
           "Without --config, existing checkpoints retain all world options.\n";
}

int64_t parseIntegerOption(const std::string& value, uint64_t minimum, uint64_t maximum)
{
    std::size_t used = 0;
    const long number = std::stol(value, &used);
    // used counts skipped leading blanks but not trailing ones: " 80" passes with 3 of 3, "80 "
    // fails with 2 of 3. The sign is tested before the casts, since -1 as uint64_t would be 2^64-1
    // and clear any minimum.
    if (used != value.size() || number < 0 || static_cast<uint64_t>(number) < minimum ||
        static_cast<uint64_t>(number) > maximum) {
        throw std::invalid_argument("Integer option is out of range.");
    }
    return number;
}

bool parseOnOffOption(const std::string& value)
{
    bool on = false;
    if (!net::parseConfigBoolean(value, on)) {
        throw std::invalid_argument("Expected on or off.");
    }
    return on;
}

std::filesystem::path pathFromOption(const std::string& value)
{
    return std::filesystem::path(value);
}

ProgramOptions readProgramOptions(const std::vector<std::string>& arguments)
{
    ProgramOptions options;
    // Steps over values without looking at them, so in "--name -h" the second word is the name and
    // not a call for help.
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string& option = arguments[i];
        // Tested before the missing value check, because help stands alone. Unknown options and
        // bad values surface only in the second pass, so "--port x -h" still prints the usage, and
        // no configuration file is read.
        if (option == "-h" || option == "--help") {
            options.helpOnly = true;
            return options;
        }
        // The second pass relies on this check when it reads arguments[i + 1] unguarded.
        if (i + 1 >= arguments.size()) {
            throw std::invalid_argument("Missing value for " + option);
        }
        if (option == "--config") {
            if (!options.configPath.empty()) {
                throw std::invalid_argument("Specify --config only once.");
            }
            options.configPath = pathFromOption(arguments[i + 1]);
        }
    }
    if (!options.configPath.empty()) {
        std::string error;
        // Fills the same settings that the second pass then writes over, so this has to happen
        // before that loop.
        if (!net::loadServerConfig(options.configPath, options.settings, error)) {
            throw std::runtime_error(error);
        }
    }
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        applyOption(options, arguments[i], arguments[i + 1]);
    }
    // Must follow the loop, when settings.name has its final value from file or command line:
    // runServer creates the server from settings.config alone.
    options.settings.config.name = options.settings.name;
    std::string error;
    // Sees the merged result, so values are judged together after every override is in place.
    if (!options.settings.validate(error)) {
        throw std::runtime_error(error);
    }
    return options;
}

}  // namespace korvale
