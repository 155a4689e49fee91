#pragma once
// Where each graphic of the HUD atlas ("/hud/survival-atlas.png") lies. The HUD and
// the screens draw from these rectangles and the asset generator paints them, so the
// image and the code that samples it cannot drift apart.

#include <array>
#include <cstddef>

namespace korvale {

// One entry per rectangle that the HUD or a screen draws from the atlas.
enum class HudAtlasEntry {
    DarkPanel,             // nine-patch of every panel, card and menu backdrop
    ButtonFace,            // nine-patch of buttons and hotbar slot faces
    CompassStrip,          // nine-patch behind the compass bearings
    BarTrough,             // nine-patch behind each vitals bar
    HealthFill,            // nine-patch fill of the health bar
    HungerFill,            // nine-patch fill of the hunger bar
    ThirstFill,            // nine-patch fill of the thirst bar
    HeatFill,              // heat bar fill, stretched and clipped to the fill width
    ClockIcon,             // sun beside the day and clock
    HeatIcon,              // sun of the heat row (the same pixels as the clock icon)
    HealthIcon,            // heart
    HungerIcon,            // fork and knife; tinted grey while hunger is off
    ThirstIcon,            // water drop; tinted grey while thirst is off
    TemperatureIcon,       // thermometer
    TemperatureScale,      // cold-to-hot scale, -10 to 50 degrees C left to right
    AirMarker,             // pale needle, tinted light blue for the air temperature
    BodyMarker,            // warm needle of the body temperature
    CompassPointerTop,     // points down at the compass centre from above
    CompassPointerBottom,  // points up at the compass centre from below
    Reticle,               // aiming ring at the screen centre
};

// The picture an entry shows; entries with the same art share their pixels.
enum class HudAtlasArt {
    Panel,
    Button,
    Strip,
    Trough,
    HealthFill,
    HungerFill,
    ThirstFill,
    HeatFill,
    Sun,
    Heart,
    Cutlery,
    Drop,
    Thermometer,
    Scale,
    AirNeedle,
    BodyNeedle,
    PointerDown,
    PointerUp,
    Reticle,
};

struct HudAtlasRect {
    HudAtlasEntry entry;
    HudAtlasArt art;
    int x, y, width, height;       // pixels, from the image's top-left corner
    int left, top, right, bottom;  // nine-patch borders in pixels; all 0 = drawn whole
};

constexpr std::size_t hudAtlasEntryCount = 20;

// Indexed by HudAtlasEntry.
inline constexpr std::array<HudAtlasRect, hudAtlasEntryCount> hudAtlasRects{{
    {HudAtlasEntry::DarkPanel, HudAtlasArt::Panel, 22, 20, 394, 163, 24, 24, 24, 24},
    {HudAtlasEntry::ButtonFace, HudAtlasArt::Button, 1020, 689, 90, 91, 12, 12, 12, 12},
    {HudAtlasEntry::CompassStrip, HudAtlasArt::Strip, 1225, 195, 294, 38, 18, 15, 18, 15},
    {HudAtlasEntry::BarTrough, HudAtlasArt::Trough, 980, 257, 195, 39, 16, 16, 16, 16},
    {HudAtlasEntry::HealthFill, HudAtlasArt::HealthFill, 697, 273, 116, 15, 4, 4, 4, 4},
    {HudAtlasEntry::HungerFill, HudAtlasArt::HungerFill, 698, 331, 108, 15, 4, 4, 4, 4},
    {HudAtlasEntry::ThirstFill, HudAtlasArt::ThirstFill, 698, 400, 109, 15, 4, 4, 4, 4},
    {HudAtlasEntry::HeatFill, HudAtlasArt::HeatFill, 992, 584, 146, 18, 0, 0, 0, 0},
    {HudAtlasEntry::ClockIcon, HudAtlasArt::Sun, 586, 513, 72, 70, 0, 0, 0, 0},
    {HudAtlasEntry::HeatIcon, HudAtlasArt::Sun, 586, 515, 72, 69, 0, 0, 0, 0},
    {HudAtlasEntry::HealthIcon, HudAtlasArt::Heart, 586, 254, 64, 61, 0, 0, 0, 0},
    {HudAtlasEntry::HungerIcon, HudAtlasArt::Cutlery, 590, 317, 55, 63, 0, 0, 0, 0},
    {HudAtlasEntry::ThirstIcon, HudAtlasArt::Drop, 591, 383, 51, 63, 0, 0, 0, 0},
    {HudAtlasEntry::TemperatureIcon, HudAtlasArt::Thermometer, 585, 448, 73, 65, 0, 0, 0, 0},
    {HudAtlasEntry::TemperatureScale, HudAtlasArt::Scale, 993, 461, 161, 21, 0, 0, 0, 0},
    {HudAtlasEntry::AirMarker, HudAtlasArt::AirNeedle, 983, 319, 23, 42, 0, 0, 0, 0},
    {HudAtlasEntry::BodyMarker, HudAtlasArt::BodyNeedle, 1061, 387, 26, 39, 0, 0, 0, 0},
    {HudAtlasEntry::CompassPointerTop, HudAtlasArt::PointerDown, 1317, 46, 42, 48, 0, 0, 0, 0},
    {HudAtlasEntry::CompassPointerBottom, HudAtlasArt::PointerUp, 1385, 46, 44, 49, 0, 0, 0, 0},
    {HudAtlasEntry::Reticle, HudAtlasArt::Reticle, 1289, 246, 83, 82, 0, 0, 0, 0},
}};

constexpr const HudAtlasRect& hudAtlasRect(HudAtlasEntry entry)
{
    return hudAtlasRects[static_cast<std::size_t>(entry)];
}

constexpr int smallestPowerOfTwoAtLeast(int value)
{
    int size = 1;
    while (size < value) {
        size *= 2;
    }
    return size;
}

constexpr int hudAtlasExtent(bool horizontal)
{
    int extent = 0;
    for (const HudAtlasRect& r : hudAtlasRects) {
        const int end = horizontal ? r.x + r.width : r.y + r.height;
        extent = end > extent ? end : extent;
    }
    return smallestPowerOfTwoAtLeast(extent);
}

// Pixels; each the smallest power of two that holds every rectangle.
constexpr int hudAtlasWidth = hudAtlasExtent(true);
constexpr int hudAtlasHeight = hudAtlasExtent(false);

}  // namespace korvale
