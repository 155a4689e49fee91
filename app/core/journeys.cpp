#include "app/core/app.h"

namespace korvale {

bool App::saveJourney(bool autosave)
{
    if (online) {
        if (!autosave) {
            showNotice("The server owns this world and its autosaves.");
        }
        return false;
    }
    if (heldAssembly != 0) {
        showNotice("Place or cancel the held assembly before saving.");
        return false;
    }
    if (!worldOpen || journeyId.empty()) {
        return false;
    }
    autosaveTimer = 0.0f;
    std::string failure;
    if (!SaveStore{saveRoot}.save(journeyId, world, autosave, failure)) {
        showNotice("Save failed: " + failure);
        return false;
    }
    autosaveTimer = 0.0f;
    world.gameVersion = "0.7.43";
    world.saveRevision = 23;
    showNotice(autosave ? "Autosaved to this journey" : "Manual save created");
    return true;
}

}  // namespace korvale
