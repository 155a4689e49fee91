/*
 * Keeps the window, with its frame, inside the monitor's work area: fittedWindowSize does the
 * arithmetic alone, and fitWindowToScreen measures, resizes and centres.
 */
#include "app/core/window_fit.h"

#include "gfx/window.h"

#include <algorithm>
#include <cmath>

namespace korvale {

WindowSize fittedWindowSize(int width, int height, int areaWidth, int areaHeight)
{
    const bool unknown = areaWidth <= 0 || areaHeight <= 0 || width <= 0 || height <= 0;
    if (unknown || (width <= areaWidth && height <= areaHeight)) {
        return {width, height};
    }
    // The tighter side sets the scale: 1600 by 1000 in an area of 800 by 600 gives min(0.5, 0.6),
    // so 800 by 500.
    const double scale = std::min(static_cast<double>(areaWidth) / width, static_cast<double>(areaHeight) / height);
    // Rounded down so that neither side passes the area; at least a pixel each.
    return {std::clamp(static_cast<int>(std::floor(width * scale)), 1, areaWidth),
            std::clamp(static_cast<int>(std::floor(height * scale)), 1, areaHeight)};
}

bool fitWindowToScreen(int minimumWidth, int minimumHeight)
{
    const Rectangle area = GetMonitorWorkArea(GetCurrentMonitor());
    const Rectangle frame = GetWindowFrameSize();
    // The sum is the frame's whole width; only its x part shifts the position set below.
    const int frameWidth = static_cast<int>(frame.x + frame.width);
    const int frameHeight = static_cast<int>(frame.y + frame.height);
    const int width = GetScreenWidth();
    const int height = GetScreenHeight();
    const WindowSize fitted = fittedWindowSize(width, height, static_cast<int>(area.width) - frameWidth,
                                               static_cast<int>(area.height) - frameHeight);
    if (fitted == WindowSize{width, height}) {
        return false;
    }
    // Lowered before the resize, since a minimum still in force could hold the window above its
    // new size.
    SetWindowMinSize(std::min(minimumWidth, fitted.width), std::min(minimumHeight, fitted.height));
    SetWindowSize(fitted.width, fitted.height);
    // Neither spare can be negative here, because a changed size was clamped to the area less the
    // frame.
    const int spareWidth = static_cast<int>(area.width) - frameWidth - fitted.width;
    const int spareHeight = static_cast<int>(area.height) - frameHeight - fitted.height;
    SetWindowPosition(static_cast<int>(area.x + frame.x) + spareWidth / 2,
                      static_cast<int>(area.y + frame.y) + spareHeight / 2);
    return true;
}

}  // namespace korvale
