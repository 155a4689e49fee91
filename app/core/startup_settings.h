#pragma once
// The client's command line. Every option takes exactly one value, the next argument
// (consumed even when it begins with "--"); an option without a value and every
// unrecognised argument are ignored without a message.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace korvale {

struct StartupSettings {
    std::filesystem::path saveRoot;         // absolute, no trailing separator; empty = none found
    bool saveRootGiven = false;             // --save-root appeared
    std::filesystem::path reportDirectory;  // of the last check option, --diagnose or --perf
    std::set<std::string> checks;           // check options given, as written ("--items-check")
    bool anyCheck = false;                  // a check option, --diagnose or --perf
    bool diagnose = false;                  // --diagnose (true) or --perf (false), whichever came last
    std::filesystem::path fixtureWorld;
    std::filesystem::path profileDirectory;
    std::filesystem::path joinPrefill;
    std::filesystem::path smokeDirectory;
    bool smoke = false;
};

// Reads the arguments after the program name. Paths are made absolute against the
// current directory and lose trailing separators; a path that cannot be made absolute
// is kept as given, except the save root, which is then left empty.
StartupSettings parseCommandLine(const std::vector<std::string>& arguments,
                                 const std::filesystem::path& defaultSaveRoot);

// The save root of the run: a start-up profile's "saves" first, then the smoke run's
// "saves" unless --save-root appeared anywhere, else the parsed one.
std::filesystem::path startupSaveRoot(const StartupSettings& settings);

// The option whose self-test would run (the vehicle-feedback check first, then the
// dispatch order, then the ground check, then --diagnose or --perf, then --smoke);
// empty when none was asked for.
std::string requestedSelfTest(const StartupSettings& settings);

// Absolute, lexically normal, without a trailing separator; empty when the current
// directory is needed and cannot be read.
std::filesystem::path absoluteDirectory(const std::string& text);

}  // namespace korvale
