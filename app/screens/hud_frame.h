#pragma once
// What the HUD overlay shows in one frame: the vitals, clock and heading copied out of
// the World, and the key hints that fit the player's present state. Everything here is
// rebuilt each frame and read only by the overlay.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "world/inventory_grid.h"
#include "world/item.h"
#include "world/vec.h"

namespace korvale {

struct World;

// Mouse pictures drawn beside a hint.
constexpr int32_t mouseGlyphNone = 0;
constexpr int32_t mouseGlyphLeft = 1;
constexpr int32_t mouseGlyphRight = 2;
constexpr int32_t mouseGlyphWheel = 3;
constexpr int32_t mouseGlyphDrag = 4;

struct HudHint {
    std::string key;     // key legend; may be empty
    std::string action;  // what the input does, or a status text
    int32_t mouseGlyph = mouseGlyphNone;
    bool operator==(const HudHint&) const = default;
};

struct HudFrame {
    std::vector<HudHint> hints;    // in display order
    float health = 100.0f;         // 0..100
    float hunger = 100.0f;         // 0..100
    float thirst = 100.0f;         // 0..100
    float airTemperature = 22.0f;  // degrees Celsius
    float bodyTemperature = 37.0f; // degrees Celsius
    float heat = 0.0f;             // 0..100
    float heading = 0.0f;          // degrees; 0 looks toward -z, +90 toward +x
    int32_t day = 1;               // the World's elapsed days plus 1
    int32_t hour = 9;
    int32_t minute = 0;            // 0..59
    int32_t selectedSlot = 0;      // 0..6
    std::string weather = "Clear";
    Hotbar hotbar{};
    bool seated = false;
    bool hungerEnabled = true;
    bool thirstEnabled = true;
};

// Degrees of the view direction from position toward target (see HudFrame::heading).
float hudHeading(const Vec3& position, const Vec3& target);

// The frame's vitals, clock, hotbar and seat from the World, with the given heading and
// selected slot; no hints.
HudFrame makeHudFrame(const World& world, int32_t selectedSlot, float heading);

// Everything besides the World that decides the key hints, gathered by the App.
struct HudHintState {
    // The assembly tool's connection mode.
    bool connectionMode = false;
    bool fuelHoseActive = false;     // the hose sub-tool is the current one
    int32_t hoseSourcePart = -1;     // negative = no source port
    int32_t linkMode = 0;            // a mechanical link type: driver, steering or drive links
    int32_t linkSource = 0;          // 0 = none

    bool buildMode = false;
    int32_t heldAssembly = 0;        // 0 = none

    // The placement preview and the build settings.
    bool placementValid = false;
    bool slotSnapped = false;
    int32_t jeepSlot = -1;           // negative = the held item fits no jeep slot
    bool storageRegion = false;
    bool storageFirstCorner = false;
    int32_t storageCells = 0;        // cells between the region's two corners
    int32_t rotationAxisMode = 0;
    std::string anchorFaceName;      // empty unless the preview part has more than one face
    int32_t targetPart = 0;          // 0 = none
    bool targetIsBearing = false;
    bool previewPivot = false;
    bool gridSnap = false;
    bool surfaceSnap = true;
    bool jeepAttachment = false;
    bool lastTargetHitJeep = false;
    bool sawPreview = false;
    int32_t sawMode = 2;             // 0 rip, 1 filet, 2 crosscut
    float sawCutPosition = 0.0f;     // metres
    bool sawStockIsLog = false;

    int32_t activePad = -1;          // negative = no gamepad drives
    float rightingHold = 0.0f;       // seconds V has been held
    std::string notice;
    float noticeTime = 0.0f;         // seconds left
    bool online = false;
    bool chatOpen = false;

    // Aim answers the App asks for where a branch needs them.
    int32_t aimedHingedPart = -1;    // 0 or above: a part the seated player can open
    bool aimedHingedOpen = false;
    int32_t dashboardControl = 0;    // 0 none, 1 ignition, 2 lights, 3 horn, 4+ parking brake
    int32_t headlightPart = 0;
    std::string radarPrompt;         // empty = no radar screen aimed
    std::string eatDrinkAction;      // empty = no F hint
    bool holdingLiquid = false;
    int32_t aimedFuelFiller = 0;     // 0 = none
    std::string promptText;          // the first cached interaction prompt line
};

// The ordered key hints of the frame.
std::vector<HudHint> buildHudHints(const World& world, int32_t selectedSlot, const HudHintState& state);

// Appends the hints of an interaction prompt: segments split at "|", each read as a
// key and its action.
void appendPromptHints(std::vector<HudHint>& hints, const std::string& prompt);

}  // namespace korvale
