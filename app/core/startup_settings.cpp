/*
 * Turns the argument list into a StartupSettings in one pass from left to right; the other
 * functions then read the finished result to choose the save root and name the self-test. Where
 * options share a field the later one wins, while precedence that ignores the order of arguments
 * is left to startupSaveRoot and requestedSelfTest. The names of the check options come from the
 * self-test dispatch's rows.
 */
#include "app/core/startup_settings.h"

#include <system_error>

#include "app/core/self_test_dispatch.h"

namespace korvale {

namespace {

// Every check option has a row of the dispatch; --diagnose and --perf share the last.
bool isCheckOption(const std::string& name)
{
    const std::vector<SelfTestRow>& rows = selfTestRows();
    // The last row is left out because parseCommandLine recognises its two options itself; with no
    // rows the loop does not run.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        if (rows[i].option == name) {
            return true;
        }
    }
    return false;
}

std::filesystem::path absoluteOrAsGiven(const std::string& text)
{
    std::filesystem::path made = absoluteDirectory(text);
    return made.empty() ? std::filesystem::path(text) : made;
}

}  // namespace

std::filesystem::path absoluteDirectory(const std::string& text)
{
    if (text.empty()) {
        return {};
    }
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(text, error);
    if (error) {
        return {};
    }
    path = path.lexically_normal();
    // "x/saves/" must name "x/saves", whose parent is the data directory.
    if (!path.has_filename() && path != path.root_path()) {
        path = path.parent_path();
    }
    return path;
}

StartupSettings parseCommandLine(const std::vector<std::string>& arguments,
                                 const std::filesystem::path& defaultSaveRoot)
{
    StartupSettings settings;
    settings.saveRoot = defaultSaveRoot;
    // The last argument is never tried as a name, since no value could follow it.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        const std::string& value = arguments[i + 1];
        const bool diagnoseOption = name == "--diagnose" || name == "--perf";
        if (isCheckOption(name) || diagnoseOption) {
            settings.reportDirectory = absoluteOrAsGiven(value);
            // A check moves the save root into its report directory, so a --save-root before it is
            // overridden and one after it wins.
            settings.saveRoot = settings.reportDirectory / "saves";
            settings.anyCheck = true;
            if (diagnoseOption) {
                settings.diagnose = name == "--diagnose";
            } else {
                settings.checks.insert(name);
            }
        } else if (name == "--fixture-world" || name == "--diagnostic-source") {
            settings.fixtureWorld = absoluteOrAsGiven(value);
        } else if (name == "--startup-profile") {
            settings.profileDirectory = absoluteOrAsGiven(value);
        } else if (name == "--save-root") {
            settings.saveRoot = absoluteDirectory(value);
            settings.saveRootGiven = true;
        } else if (name == "--join-prefill") {
            settings.joinPrefill = absoluteOrAsGiven(value);
        } else if (name == "--smoke") {
            settings.smokeDirectory = absoluteOrAsGiven(value);
            settings.smoke = true;
        } else {
            // Only the unknown name is skipped: in "--other --smoke out" the next turn still finds
            // --smoke.
            continue;
        }
        ++i;  // the value is consumed
    }
    return settings;
}

std::filesystem::path startupSaveRoot(const StartupSettings& settings)
{
    if (!settings.profileDirectory.empty()) {
        return settings.profileDirectory / "saves";
    }
    if (settings.smoke && !settings.saveRootGiven) {
        return settings.smokeDirectory / "saves";
    }
    return settings.saveRoot;
}

std::string requestedSelfTest(const StartupSettings& settings)
{
    if (const SelfTestRow* row = selectedSelfTestRow(settings)) {
        // Form 'G' marks the row that two options share, so the diagnose flag decides which name
        // to give.
        if (row->form == 'G') {
            return settings.diagnose ? "--diagnose" : "--perf";
        }
        return row->option;
    }
    if (settings.smoke) {
        return "--smoke";
    }
    return {};
}

}  // namespace korvale
