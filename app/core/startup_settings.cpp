#include "app/core/startup_settings.h"

#include <array>
#include <system_error>

namespace korvale {

namespace {

// The check options in the order the dispatch tries them; the vehicle-feedback check
// goes before all of them and the ground check after.
constexpr std::array<const char*, 42> dispatchOrder{
    "--driving-gamepad-check", "--vehicle-immersion-check", "--opening-motion-check", "--prefab-refit-check",
    "--midget-check", "--storage-name-check", "--community-check", "--performance-check", "--vehicle-check",
    "--sheet-metal-check", "--atmosphere-check", "--poi-cleanup-check", "--cargo-ladder-check",
    "--drinking-check", "--furniture-check", "--workstation-check", "--building-check", "--fuel-line-check",
    "--items-check", "--fluid-check", "--removal-check", "--browser-check", "--reference-bus-check",
    "--coyote-check", "--camp-stock-check", "--parking-brake-check", "--corrugation-check",
    "--fuel-filler-check", "--test-bay-check", "--seat-variant-check", "--vehicle-cleanup-check",
    "--bandit-check", "--combat-check", "--patch-check", "--character-check", "--road-check",
    "--bodywork-check", "--jeep-check", "--hosting-check", "--detail-check", "--daynight-check",
    "--menus-check",
};
constexpr const char* vehicleFeedbackCheck = "--vehicle-feedback-check";
constexpr const char* groundCheck = "--ground-check";

bool isCheckOption(const std::string& name)
{
    if (name == vehicleFeedbackCheck || name == groundCheck) {
        return true;
    }
    for (const char* option : dispatchOrder) {
        if (name == option) {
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
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        const std::string& value = arguments[i + 1];
        const bool diagnoseOption = name == "--diagnose" || name == "--perf";
        if (isCheckOption(name) || diagnoseOption) {
            settings.reportDirectory = absoluteOrAsGiven(value);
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
    if (settings.checks.count(vehicleFeedbackCheck) != 0) {
        return vehicleFeedbackCheck;
    }
    for (const char* option : dispatchOrder) {
        if (settings.checks.count(option) != 0) {
            return option;
        }
    }
    if (settings.checks.count(groundCheck) != 0) {
        return groundCheck;
    }
    if (settings.anyCheck) {
        return settings.diagnose ? "--diagnose" : "--perf";
    }
    if (settings.smoke) {
        return "--smoke";
    }
    return {};
}

}  // namespace korvale
