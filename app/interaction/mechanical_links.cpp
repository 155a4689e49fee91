/*
 * Runs the link tool on the part under the aim, with app.linkSource carrying the first click over
 * to the second; 0 means no source is chosen yet. Online, changes go out as commands and the local
 * World is left alone; offline they are applied to it directly.
 */
#include "app/interaction/mechanical_links.h"

#include <string>

#include "app/core/app.h"
#include "gfx/input.h"
#include "net/protocol/client_command.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/mechanical_link.h"
#include "sim/vehicles/mechanical_links.h"

namespace korvale {

namespace {


}  // namespace

void updateMechanicalLinkTool(App& app)
{
    const int32_t part = app.aimedMechanicalPart(app.linkMode).partId;
    if (IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) {
        app.connectMechanicalLink(part);
    }
    if (IsKeyPressed(KEY_X) && part != 0) {
        if (app.online) {
            ClientCommand remove;
            remove.type = 16;
            remove.a0 = part;
            app.sendCommand(remove);
        } else {
            app.world.removeConnectionsOfPart(part);
        }
        // A pending source is dropped too, even when it is a different part from the one cleared,
        // so the next click on a part picks a new source.
        app.linkSource = 0;
        app.showNotice("Connections to this part removed.");
    }
}

void App::connectMechanicalLink(int32_t partId)
{
    const Part* destination = world.findPart(partId);
    // Checked before linkSource is touched, so a click that finds no part keeps the source already
    // chosen.
    if (destination == nullptr) {
        showNotice("Aim at a constructed mechanical part.");
        return;
    }
    if (linkSource == 0) {
        linkSource = partId;
        showNotice("Source selected. Aim at its destination and click.");
        return;
    }
    const int32_t source = linkSource;
    int32_t kind = linkMode;
    const Part* sourcePart = world.findPart(source);
    // Only the driver mode is refined: a steering assembly or handlebar linked to a bearing
    // becomes a steering link, while the same source linked to any other kind stays a driver link.
    if (kind == mechanicalDriverLink && sourcePart != nullptr) {
        const bool steeringControl = sourcePart->kind == kindValue(PartKind::SteeringAssembly)
                                     || sourcePart->kind == kindValue(PartKind::Handlebar);
        kind = steeringControl && destination->kind == kindValue(PartKind::Bearing) ? mechanicalSteeringLink
                                                                                    : mechanicalDriverLink;
    }
    if (online) {
        ClientCommand link;
        link.type = 15;
        link.a0 = source;
        link.a1 = partId;
        link.a4 = kind;
        sendCommand(link);
        linkSource = 0;
        return;
    }
    const bool toBearing = destination->kind == kindValue(PartKind::Bearing);
    std::string message;
    // A refusal leaves linkSource set, so another destination can be clicked without choosing the
    // source again.
    if (!world.connectMechanical(source, partId, kind, message)) {
        showNotice(message);
        return;
    }
    // The bearing's mode follows the link: a drive link makes it powered, any other kind sets
    // steering. The message from this call is discarded.
    if (toBearing) {
        std::string ignored;
        world.setBearingMode(partId, kind == mechanicalDriveLink ? bearingModePowered : bearingModeSteering, ignored);
    }
    linkSource = 0;
    showNotice("Connection saved. E on the bearing adjusts its mode and direction.");
}

}  // namespace korvale
