#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "world/vec.h"

namespace korvale {

class App;

// The crafting and lighting section of the smoke run, on a staged camp-less World in the
// App: a fire pit crafted from eight carried stones, placed, lit, doused and recovered;
// a placed troffer's tube slots and a placed wall switch; a building's wall switch
// scavenged; the camp lamp granted once; a save through the open journey; a handlebar
// placed onto a turned bearing and wired to a seat. Screenshots go to the parent of the
// save root. Leaves the bearing World on the playing screen. True when no check failed;
// false without a summary when the pit placement put nothing into the World.
bool runCraftingSmokeCheck(App& app, std::ostream& report);

// What the line after a failed hardware placement tells.
struct AttachmentDiagnostics {
    int32_t targetPart = 0;  // the preview's target part
    int32_t parentPart = 0;  // the last part's parent
    bool rotor = false;      // the last part's rotor flag
    Vec3 ray;                // the aim camera's direction, normalised; 0 where it has no length
    Vec3 normal;             // the preview's face normal
    std::string notice;
};
// "Attachment diagnostics: target=... message=<notice>" with a line feed; numbers in the
// stream's default formatting.
std::string attachmentDiagnosticsLine(const AttachmentDiagnostics& diagnostics);
// to - from divided by its length; (0, 0, 0) when the length is 0.
Vec3 viewDirection(const Vec3& from, const Vec3& to);

}  // namespace korvale
