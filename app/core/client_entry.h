#pragma once
// The client program's entry: data directory, command line, start-up profile, window,
// the App through its start-up stages, the join handoff, then the main loop.

#include <filesystem>
#include <functional>
#include <string>

#include "app/core/main_loop.h"
#include "app/core/screen_table.h"
#include "app/core/self_test_dispatch.h"
#include "world/game_version.h"

namespace korvale {

class App;
struct Options;
struct StartupProfile;

// The version literal's own bytes, so the text ends where the version does.
constexpr const char* clientVersion = gameVersion.data();

// What start-up loads from the assets folder: the UI fonts (filtered bilinear), the
// renderer, and the HUD's textures with its atlas as the interface's skin; each stage is
// marked in the profile as it completes (nothing is written while it is closed).
void loadStartupAssets(App& app, const std::string& assetsDirectory, StartupProfile& profile);

// The window's creation flags: always resizable, 4x multisampling when the options ask
// for antialiasing 4, hidden for automated and profile runs.
unsigned int startupWindowFlags(const Options& options, bool hidden);

// The handoff's result applied to the App: on success the Multiplayer screen opens on
// its dedicated-join tab with the server filled in; either way a notice says what
// happened.
void applyJoinHandoff(App& app, bool consumed, const std::string& address, const std::string& password,
                      const std::string& message);

// The scripted smoke run, handed in by the program's main like the fixtures; a build
// without it leaves both empty and refuses --smoke.
struct SmokeHook {
    // The frame steps of a run writing into the smoke directory, made once the App is up.
    std::function<ScriptedFrameSteps(const std::filesystem::path& directory)> frameSteps;
    // The exit code once the loop has ended, whatever ended it.
    std::function<int()> verdict;
};

// The whole program; returns its exit code: 0 quit, finished profile run or passed
// check, 1 no data directory, no window or a failed check, 2 a refused start (profile
// conflicts and failures, a check whose fixtures are not in the table, a smoke run this
// build does not carry). A smoke run returns the hook's verdict. screens: every
// screen's drawing and keys, given to the App.
int runClient(int argc, char** argv, const ScreenTable& screens, const SelfTestTable& fixtures,
              const SmokeHook& smoke = {});

}  // namespace korvale
