#pragma once
// Fitting the client's window into the screen it is shown on.

namespace korvale {

struct WindowSize {
    int width = 0;   // pixels
    int height = 0;  // pixels
    bool operator==(const WindowSize&) const = default;
};

// The size a window of width by height takes inside an area of areaWidth by areaHeight
// (pixels): unchanged when it fits or the area is unknown (0 or less); otherwise scaled
// by one factor, so that it keeps its aspect, to the largest size that fits.
WindowSize fittedWindowSize(int width, int height, int areaWidth, int areaHeight);

// Shrinks the open window, frame included, into the work area of its monitor with
// fittedWindowSize and centres it there; the minimum size is lowered to the new size
// where it is larger. A window that fits is left alone. True when it was changed.
bool fitWindowToScreen(int minimumWidth, int minimumHeight);

}  // namespace korvale
