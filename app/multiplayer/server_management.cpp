#include "app/core/app.h"
#include "app/multiplayer/hosting_screen.h"
#include "gfx/window.h"

// The way into the management view and the view's frame as far as the list view and the
// slide need them: its opening reads, its closing when the server is gone, its title
// block and the way back. The button row, roster, inspection, log and statistics panels
// join it with the rest of the management view.

namespace korvale {

namespace {

const ManagedServer* findSelected(const App& app)
{
    for (const ManagedServer& server : app.hostedServers) {
        if (server.id == app.selectedHostedId) {
            return &server;
        }
    }
    return nullptr;
}

void closeManagementView(App& app)
{
    app.managementOpen = false;
    app.hostingSlideStart = GetTime();
    app.joinViewOpen = false;
    app.pendingActionCharacterId = 0;
}

}  // namespace

void App::openHostedServerManagement()
{
    if (findSelected(*this) == nullptr) {
        return;
    }
    const std::string id = selectedHostedId;
    managementOpen = true;
    hostingSlideStart = GetTime();
    joinViewOpen = false;
    serverLogFollow = true;
    pendingActionCharacterId = 0;
    selectedCharacterId = 0;
    characterListScroll = 0;
    selectedHostedStatus = hostingManager.pollServerStatus(id);
    hostedDashboard = hostingManager.readDashboard(id);
    serverLogText = hostingManager.readServerLog(id, serverLogTailBytes);
    joinAddressText = hostingManager.clientAddress(id);
}

void App::drawServerManagementScreen()
{
    const ManagedServer* server = findSelected(*this);
    if (server == nullptr) {
        if (managementOpen) {
            closeManagementView(*this);
        }
        return;
    }
    const std::string name = server->settings.name;
    ui.label("DEDICATED SERVER", 63.0f, 45.0f);
    ui.text(fitHostingText(name, 880.0f, 43.0f), 60.0f, 72.0f, 43.0f, hostingPrimary, true);
    if (drawListRow("BACK TO SERVER LIST", true, false, 1035.0f, 57.0f, 345.0f, 46.0f)) {
        closeManagementView(*this);
    }
    ui.label(hostingStateLabel(selectedHostedStatus.state), 63.0f, 131.0f);
    ui.text(fitHostingText(selectedHostedStatus.message, 1280.0f, 17.0f), 63.0f, 158.0f, 17.0f,
            selectedHostedStatus.state == ManagedServerState::Error ? hostingAccent : hostingMuted, false);
}

}  // namespace korvale
