#pragma once
// The client's frame loop and its orderly shutdown.

#include <cstdint>
#include <functional>
#include <memory>

namespace korvale {

class App;
struct StartupProfile;

// What the loop asks the window each frame; the window's own answers by default.
struct FrameSource {
    std::function<bool()> closeRequested;  // once per request
    std::function<float()> frameTime;      // seconds the previous frame took
    std::function<bool()> focused;
    FrameSource();
};

// Work a scripted run adds around each frame: before the update and after the draw,
// with the number of frames drawn so far.
struct ScriptedFrameSteps {
    std::function<void(App&, uint64_t)> beforeUpdate;
    std::function<void(App&, uint64_t)> afterDraw;
};

// A frame time above 0.05 s counts as 0.05 s, so one stall never throws the world far.
float cappedFrameTime(float seconds);
// The time the online session and the notice's time step by: the whole frame, so that
// the presented server moment and a notice's seconds keep to the real clock however
// slow the frames; a time that is not finite, or is negative, counts as 0.
float sessionFrameTime(float seconds);

// Runs frames while the App's running flag is set. A close request is answered as
// App::requestClose answers it, and a pass that stops the App neither updates nor
// draws. With scripted steps the run is scripted: the update takes no input and the
// rumble is never driven. Otherwise, after each drawn frame that changed the screen,
// "Screen <number> opened." goes to the standard output.
void runMainLoop(App& app, const FrameSource& source, const ScriptedFrameSteps* scripted);

// Stops the rumble, leaves the server, releases the HUD's textures, the audio and the
// fonts, destroys the App, closes the window and marks "closed". Returns exitCode.
int shutDownClient(std::unique_ptr<App>& app, StartupProfile& profile, int exitCode);

}  // namespace korvale
