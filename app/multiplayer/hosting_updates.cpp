/*
 * Polls the servers this player hosts and turns the answers into notices and screen state. One
 * tick of updateHosting first asks about a pending deletion, then about a running export, and last
 * reads statuses, log and dashboard. watchHostedServers takes the frame time itself and follows
 * the one server named by lostHostedId until its end is known or the wait runs out. hostedServerAt
 * links a joined address back to a hosted server, and connectToServer keeps its answer.
 */
#include "app/multiplayer/hosting_updates.h"

#include "app/core/app.h"
#include "app/multiplayer/hosting_screen.h"
#include "gfx/window.h"
#include "hosting/server_process.h"

// The tick paces every file read of the hosting screens to once per 0.75 s of frame
// time. Deletions and exports finish on whatever screen is shown; statuses, the log and
// the dashboard are read only while the hosting screen or the server log is shown.

namespace korvale {

void App::watchHostedServers(float dt)
{
    // Runs ahead of the early return, so it happens on calls with no lost server too.
    reapStartedServers();
    if (lostHostedId.empty()) {
        return;
    }
    // The connection may close a moment before the process is gone.
    const ManagedServerStatus status = hostingManager.pollServerStatus(lostHostedId);
    lostHostedWatch -= dt;
    // The state is tested before the remaining time, so an error seen in the very frame the wait
    // runs out still gives its notice. A normal stop ends the watch silently.
    if (status.state == ManagedServerState::Error || status.state == ManagedServerState::Stopped) {
        if (status.state == ManagedServerState::Error) {
            showNotice("The hosted server stopped unexpectedly. See its log.");
        }
        lostHostedId.clear();
    } else if (lostHostedWatch <= 0.0f) {
        lostHostedId.clear();
    }
}

// The id of the first matching server that is neither stopped nor in error, or an empty string
// when none matches. The list's message is dropped.
std::string App::hostedServerAt(const std::string& host, uint16_t port) const
{
    std::string message;
    for (const ManagedServer& server : hostingManager.listServers(message)) {
        const ManagedServerStatus status = hostingManager.pollServerStatus(server.id);
        if (status.state == ManagedServerState::Stopped || status.state == ManagedServerState::Error ||
            status.port != port) {
            continue;
        }
        const std::string address = hostingManager.clientAddress(server.id);
        // A loopback host matches on the port alone, whatever address the server gives its
        // clients. For other hosts the added colon forces a whole match, so a host ending in .1
        // does not match one ending in .12.
        if (host.rfind("127.", 0) == 0 || address.rfind(host + ":", 0) == 0) {
            return server.id;
        }
    }
    return "";
}

void App::updateHosting(float dt)
{
    hostingTickTimer += dt;
    if (hostingTickTimer < hostingTickSeconds) {
        return;
    }
    // Set to zero rather than reduced by the interval: a frame of 2 s causes one tick, not two.
    hostingTickTimer = 0.0f;

    if (!pendingDeletionId.empty()) {
        const DeletionProgress progress = hostingManager.finishDeletion(pendingDeletionId);
        // Neither deleted nor a message means the deletion is still waiting; the id stays and the
        // next tick asks again. A message without deletion ends the attempt but leaves the
        // management view open.
        if (progress.deleted || !progress.message.empty()) {
            pendingDeletionId.clear();
            deletionDialogOpen = false;
            if (progress.deleted) {
                managementOpen = false;
                hostingSlideStart = -1.0;
                serverLogText.clear();
                hostedDashboard = ServerDashboard{};
            }
            refreshHostedServers();
            showNotice(progress.deleted ? std::string(hostedDeletionDoneNotice) : progress.message);
        }
    }

    if (!exportInProgressId.empty()) {
        const ExportProgress progress = hostingManager.finishExport(exportInProgressId);
        if (progress.done) {
            lastExportFolder = progress.exportPath.string();
            exportInProgressId.clear();
            showNotice(hostedExportReadyNotice);
        } else if (!progress.message.empty()) {
            // A message without done ends the export as failed; with neither, it is asked about
            // again at the next tick.
            showNotice(progress.message);
            exportInProgressId.clear();
        }
    }

    if (screen != Screen::HostServer && screen != Screen::ServerLog) {
        return;
    }
    for (const ManagedServer& server : hostedServers) {
        hostedStatuses[server.id] = hostingManager.pollServerStatus(server.id);
    }
    if (!selectedHostedId.empty()) {
        const ManagedServerState before = selectedHostedStatus.state;
        selectedHostedStatus = hostingManager.pollServerStatus(selectedHostedId);
        // Acting on the change alone keeps a server that stays in error from repeating its notice
        // every 0.75 s.
        if (selectedHostedStatus.state != before) {
            // The refresh polls again; the notice tells what this poll saw.
            const ManagedServerStatus seen = selectedHostedStatus;
            refreshHostedServers();
            if (seen.state == ManagedServerState::Error) {
                showNotice(seen.message);
            }
        }
    }
    if (screen == Screen::ServerLog || managementOpen) {
        // With follow off the text stays as it was, so the player can scroll in it; the dashboard
        // is still read.
        if (serverLogFollow) {
            serverLogText = hostingManager.readServerLog(selectedHostedId, serverLogTailBytes);
        }
        hostedDashboard = hostingManager.readDashboard(selectedHostedId);
    }
}

// Each call undoes only the first layer that applies: dialog, join view, pending character action,
// management view, then the screen itself. A pending deletion blocks them all.
void App::backFromHostingScreen()
{
    if (!pendingDeletionId.empty()) {
        showNotice(deletionStillWaitingNotice);
        return;
    }
    if (deletionDialogOpen) {
        deletionDialogOpen = false;
        return;
    }
    if (joinViewOpen) {
        joinViewOpen = false;
        return;
    }
    if (pendingActionCharacterId != 0) {
        pendingActionCharacterId = 0;
        return;
    }
    if (managementOpen) {
        managementOpen = false;
        hostingSlideStart = GetTime();
        return;
    }
    setScreen(hostingFromMultiplayer ? Screen::Multiplayer : Screen::MainMenu);
}

}  // namespace korvale
