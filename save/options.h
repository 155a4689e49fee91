#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace korvale {

// The client's settings, kept in options.cfg in the save root.
struct Options {
    int32_t autosaveSeconds = 300;  // single-player autosave interval; 0 = off, else 30..3600
    float sensitivity = 0.1f;       // 0.01..1
    float volume = 0.45f;           // master volume, 0..1
    int32_t quality = 1;            // renderer level, 0..2
    bool fullscreen = false;
    int32_t shadows = 2;            // renderer level, 0..3
    bool vsync = false;
    int32_t fpsLimit = 60;          // frame-rate cap, 0..1000; 0 = unlimited
    int32_t antialiasing = 4;       // multisampling samples, 0 or 4; taken at the next start
    bool dashboardHud = false;
    float headBob = 0.15f;          // 0..1; 0 = none
    std::array<float, 4> audioCategories{0.8f, 0.55f, 0.8f, 0.65f};  // vehicle, ambience, effects, interface; 0..1

    bool operator==(const Options&) const = default;

    // The options in directory/options.cfg (revisions 1 to 6), or every default when
    // the file is missing or not acceptable in any way. Never partial, never reports.
    static Options load(const std::filesystem::path& directory);
    // Writes directory/options.cfg as revision 6, replacing the old file atomically.
    // failure is cleared first; false with one sentence, and the file unchanged.
    static bool save(const std::filesystem::path& directory, const Options& options, std::string& failure);
    // Every field within its valid values (the booleans are not tested).
    static bool isValid(const Options& options);
};

}  // namespace korvale
