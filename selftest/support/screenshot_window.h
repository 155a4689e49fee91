#pragma once
// The window a fixture photographs at a fixed size: 1440 x 900, no VSync, no frame cap
// while the fixture runs, then the recorded size, the VSync hint and the App's own
// frame-rate limit again.

namespace korvale {

class App;

struct ScreenshotWindow {
    int width = 0;   // pixels, as recorded
    int height = 0;
    bool vsync = false;
};

// Records the window, then sets 1440 x 900, clears the VSync hint and uncaps the frames.
ScreenshotWindow enterScreenshotWindow();
// Puts the recorded size and VSync hint back and caps the frames at the App's option.
void leaveScreenshotWindow(const App& app, const ScreenshotWindow& recorded);

}  // namespace korvale
