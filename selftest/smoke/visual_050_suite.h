#pragma once

#include <functional>
#include <iosfwd>
#include <vector>

namespace korvale {

class App;
struct AttachFace;

// Photographs a small lit room at day, at night, with only the troffers on and with
// every light off; snaps a handlebar onto a steering bearing and photographs it straight
// and turned; checks every part kind's attachment faces and model; writes the new
// lighting and crafting item icons. Files go to the parent of the save root; the App's
// World is put back on every path. Writes "0.5.0 visual checks=<n>; failures=<n>" last
// and returns the failure count.
int runVisual050Suite(App& app, std::ostream& report);

// A part kind is sound when it has faces, every centre is finite, every face is named,
// and then its model draws (drawModel is not called for unsound faces).
bool partKindSound(const std::vector<AttachFace>& faces, const std::function<bool()>& drawModel);

}  // namespace korvale
