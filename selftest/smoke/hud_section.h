#pragma once
// The smoke run's HUD section: a staged daytime scene drawn at two window sizes, the
// vitals through a save and a reload, an old save without vitals, night cooling, the
// radar channel key and the screenshot toast.

#include <iosfwd>
#include <string>

namespace korvale {

class App;
struct Storage;
struct World;

// Runs the section on the App's open journey, writing its lines and summary into
// report and eight PNG files into the parent of the save root. True when no check
// failed. Not caught: the removal of the old-save file throws when it cannot remove it.
// Leaves the window at (0, 0) with its former size and decoration.
bool runHudSmokeCheck(App& app, std::ostream& report);

// An old save's text from a current one, line by line: blanks collapsed, the header's
// revision 6, the start line turned into the last line "END", each record line padded
// or cut to its old token count; then the first vitals line, the first character line
// and the first mention of the current game version (made "0.4.8") go.
std::string legacyHudSaveText(const std::string& saveText);
// The text with the line "vitals 150 20 37" before the first line that is "END", or at
// the end when no line is.
std::string withInvalidVitals(const std::string& legacyText);

// The storage is the portable camp crate a load adds: a 1.5 m cube of 216 cells on a
// six-panel plywood build at its fixed place by the start point, holding the bus spares.
bool isPortableCampCrate(const World& world, const Storage& storage);
// What a load of the old save may add to the current World: exactly 14 parts, a full
// 60 litre tank with a speedometer and a fuel gauge on a present jeep (none without),
// and the portable camp crate.
bool legacyAdditionsHold(const World& loaded, const World& current);

}  // namespace korvale
