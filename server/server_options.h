#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "net/protocol/server_config.h"

namespace korvale {

// What the command line and the configuration file make of one run. Paths stay as
// given; the control directory is made absolute when it is opened.
struct ProgramOptions {
    net::ServerSettings settings;
    std::filesystem::path configPath;        // empty unless --config
    std::filesystem::path controlDirectory;  // empty unless --control-dir
    std::filesystem::path readyFile;         // empty unless --ready-file
    int32_t runSeconds = 0;                  // 0 = no limit
    bool helpOnly = false;                   // -h or --help: print the usage and end
};

// The usage text, every line ending in LF.
std::string usageText();

// A signed decimal (leading blanks and one sign allowed) that must be the whole value
// and lie in minimum..maximum. Throws std::invalid_argument "Integer option is out of
// range."; a value that is no number, or beyond 64 bits, throws the conversion's own.
int64_t parseIntegerOption(const std::string& value, uint64_t minimum, uint64_t maximum);

// "1", "on", "true" or "0", "off", "false"; throws std::invalid_argument "Expected on
// or off." otherwise.
bool parseOnOffOption(const std::string& value);

// The value's text as a path, unchanged.
std::filesystem::path pathFromOption(const std::string& value);

// Both passes over the arguments (argv[0] excluded) with the configuration file read
// between them, then the validation. Throws std::exception with the sentence to print;
// stops early with helpOnly set when help is asked for before any error.
ProgramOptions readProgramOptions(const std::vector<std::string>& arguments);

}  // namespace korvale
