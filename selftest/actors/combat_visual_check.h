#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "world/vec.h"

namespace korvale {

class App;
struct FirstPersonReport;

// The capture name of a value in tenths or hundredths: truncated toward zero, its sign
// kept ("-12", "0", "43").
std::string scaledName(float value, float scale);

// The model and contact checks, on what the renderer reports.
bool shotgunWithinBudget(const FirstPersonReport& models);     // 701..8999 triangles
bool combatModelsPresent(const FirstPersonReport& models);     // machete, dummy and the five tools
bool crouchedEyeMeetsHead(const Vec3& eye, const Vec3& head);  // within 2 mm, sideways ignored
bool bladeMeetsContact(float tipError);                        // metres, below 0.085

// The weapons, the practice dummy and the tools as the player sees them: model budgets,
// the first-person poses through every shotgun and machete phase, the drawn blade against
// the melee contact, a remote armed survivor, the shotgun's blast and its surface effects
// through the real attack path, and the combat items' thumbnails; 31 pictures in
// "combat-views" beside the save root. The App's World and the state it changes are put
// back. afterStaging (if any) runs once the world is staged. True when no check failed.
bool runCombatVisualCheck(App& app, std::ostream& report, const std::function<void(App&)>& afterStaging = {});

}  // namespace korvale
