#pragma once

#include <functional>
#include <iosfwd>

#include "world/finish.h"
#include "world/item.h"

namespace korvale {

class App;
struct World;

// Staging hook a test uses to break the run on purpose; an empty one does nothing.
struct BodyworkTransferCheckHooks {
    // Changes the test hood before it is put into held slot 4.
    std::function<void(ItemRecord&)> hood;
    // Changes the staged World once the hood is in its slot.
    std::function<void(World&)> staged;
};

// The test hood: one "Hood" of condition 64 weathered as identity 19360123, paint wear
// 0.83 and corrosion 0.72, full crop.
ItemRecord bodyworkTestHood();
// The finish is the test hood's: the same identity, paint wear and corrosion each within
// 0.00001; the crop is not compared.
bool carriesTestFinish(const Finish& finish);

// The bodywork transfer check: the test hood through the build preview, free placement,
// recovery, the pack and back, fitting to the built-in jeep, removal, a drop, the E
// pickup and a save round trip, its finish proved after every step. The World, screen,
// placement preview, build-mode flags and selected slot are put back. False when a
// check failed.
bool runBodyworkTransferCheck(App& app, std::ostream& report, const BodyworkTransferCheckHooks& hooks = {});

}  // namespace korvale
