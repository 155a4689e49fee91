#pragma once

#include <functional>
#include <iosfwd>

#include "gfx/types.h"

namespace korvale {

class App;

// Test hook to break the run on purpose; empty does nothing.
struct AtmosphereCheckHooks {
    // The daylight comparison is fed the start picture twice.
    bool compareDaylightStartWithItself = false;
};

// Sky samples that differ between two pictures: every fourth row and column of the top
// half (rows below height / 2), changed when |dR| + |dG| + |dB| >= 4; alpha is ignored.
// Both pictures must be at least as large as the first; none when it is under 2 rows.
int changedSkySamples(const Image& first, const Image& second);

// The sky check: renders its own noon and moonlit World through the App's renderer from
// a fixed camera and proves that the clouds move with elapsed time, that a repeated
// elapsed time repeats the sky and that the moon lights the night. Five pictures go to
// "atmosphere-views" beside the save root. The App itself is left as it was. False when
// a check failed.
bool runAtmosphereCheck(App& app, std::ostream& report, const AtmosphereCheckHooks& hooks = {});

}  // namespace korvale
