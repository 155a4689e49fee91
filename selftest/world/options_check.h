#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace korvale {

class App;
struct FavoriteServer;

// Erases every favourite whose endpoint is the given one; the others keep their order.
void eraseFavoritesAt(std::vector<FavoriteServer>& favorites, const std::string& endpoint);

// Removes the favourite being edited from a fresh read of the profiles file and adopts
// what was written, emptying the favourite form with "Favorite removed; characters are
// kept." as the notice. A failed read or write shows its reason as the notice and
// leaves the App's profiles and the file as they were.
void removeEditedFavorite(App& app);

// The graphics options on the live window (VSync, frame cap, borderless and its toggle,
// the anti-aliasing preference) and the connection profiles (two characters on one
// server, favourites, forgetting an identity). Puts back the options, the screen, the
// endpoint and the shown name; the profiles file keeps what the run wrote.
// afterStaging (if any) runs before the first step. True when no check failed.
bool runOptionsCheck(App& app, std::ostream& report, const std::function<void(App&)>& afterStaging = {});

}  // namespace korvale
