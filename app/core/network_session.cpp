#include "app/core/app.h"

namespace korvale {

// Ends a session in the order the join relies on; also harmless offline.
void App::leaveServer()
{
    chatOpen = false;
    chatDraft.clear();
    chatLog.clear();
    client.disconnect();
    online = false;
    awaitingFirstSnapshot = true;
    newestWorld.reset();
    receivedRemotes.clear();
    worldOpen = false;
    journeyId.clear();
    heldRestoreWorld.reset();
    heldAssembly = 0;
    buildMode = false;
    wireMode = false;
    inventorySelection = -1;
    storeScreen(Screen::MainMenu);
    updateCursorMode(false);
    saveList = SaveStore{saveRoot}.listPlaythroughs();
}

}  // namespace korvale
