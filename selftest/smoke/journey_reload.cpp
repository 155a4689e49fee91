#include "selftest/smoke/journey_reload.h"

#include <string>
#include <vector>

#include "app/core/app.h"
#include "save/save_store.h"
#include "selftest/support/eye_placement.h"
#include "world/world.h"

namespace korvale {

bool reloadOpenJourney(const App& app, World& into)
{
    const SaveStore store{app.saveRoot};
    bool loaded = false;
    for (const PlaythroughEntry& entry : store.listPlaythroughs()) {
        if (entry.id != app.journeyId || entry.saves.empty()) {
            continue;
        }
        into = World{};
        std::string failure;
        loaded = store.load(entry.saves.front().path, into, failure);
    }
    return loaded;
}

void placeEye(App& app, const Vec3& eye)
{
    app.world.playerPosition = Vec3{eye.x, eye.y - eyeHeightOf(app.world), eye.z};
}

void pitchToward(App& app, const Vec3& target)
{
    app.world.playerPitch = viewAnglesToward(app.aimCamera().position, target, false).pitch;
}

}  // namespace korvale
