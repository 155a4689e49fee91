// The machete and the shotgun: which weapon slot is equipped and whether the shotgun is
// raised follow the selected slot and the right button every frame. Online both are
// reported only when they change, and a weapon slot the server has not shown after
// 1.5 s is reported again; the carried lamp's slot is reported the same way, afresh
// after every join.

#include "app/core/app.h"
#include "gfx/input.h"
#include "gfx/window.h"
#include "sim/characters/combat_state.h"

namespace korvale {

namespace {

constexpr int32_t machete = 75;
constexpr int32_t shotgun = 76;
constexpr double weaponResendSeconds = 1.5;

ClientCommand ofType(CommandType type)
{
    ClientCommand command;
    command.type = commandNumber(type);
    return command;
}

}  // namespace

// Works out the wanted slot and aim afresh on each call and compares them with what was last sent.
// The sent values change only after a successful send, so a failed command is tried again on the
// next call.
void App::syncWeaponState(bool rightHeld)
{
    const bool joined = online && client.isConnected();
    if (joined) {
        const int32_t lanternSlot = heldLanternLight().kind > 0 ? selectedHotbarSlot : -1;
        // The character is compared as well as the slot, so a new character gets a report even if
        // the same slot is selected.
        if (lanternSlot != sentLanternSlot || client.characterId() != sentLanternCharacter) {
            ClientCommand command = ofType(CommandType::ChooseCarriedLamp);
            command.a2 = lanternSlot;
            if (sendCommand(command)) {
                sentLanternSlot = lanternSlot;
                sentLanternCharacter = client.characterId();
            }
        }
    } else {
        // -2 is neither a hotbar slot nor the -1 for no lamp, so the first comparison after
        // joining always differs and sends.
        sentLanternSlot = -2;
        sentLanternCharacter = 0;
    }

    // Slot -1 with kind 0 means no weapon. It is sent like any other choice, so opening the chat,
    // sitting down or entering build mode puts the weapon away.
    int32_t slot = -1;
    int32_t kind = 0;
    const ItemRecord& selected = world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)];
    const Posture posture = world.character.posture;
    if (screen == Screen::Playing && !chatOpen && !buildMode && heldAssembly == 0 && !connectionMode &&
        !world.isPlayerSeated() && (posture == Posture::Standing || posture == Posture::Crouching) &&
        world.health > 0.0f && selected.count >= 1 && isWeaponKind(selected.kind)) {
        slot = selectedHotbarSlot;
        kind = selected.kind;
    }

    if (online) {
        if (!joined) {
            return;
        }
        const bool remembered = slot == weaponSelectionMemo && kind == sentWeaponKind;
        const CombatState& combat = world.character.combat;
        const bool shown = combat.hotbarSlot == slot && combat.weaponKind == kind;
        // A changed choice goes out at once. An unchanged one is repeated only while the world's
        // combat state disagrees and more than 1.5 s have passed, so the normal delay of an answer
        // causes no flood of commands.
        if (!remembered || (!shown && GetTime() - weaponSentTime > weaponResendSeconds)) {
            ClientCommand command = ofType(CommandType::SelectWeapon);
            command.a2 = slot;
            if (sendCommand(command)) {
                weaponSelectionMemo = slot;
                sentWeaponKind = kind;
                // Choosing a weapon resets the reported aim. With the right button held on the
                // shotgun, the test below then differs and sends the aim straight after the
                // selection.
                sentAim = false;
                weaponSentTime = GetTime();
            }
        }
        const bool aim = slot >= 0 && kind == shotgun && rightHeld;
        if (aim != sentAim) {
            ClientCommand command = ofType(CommandType::AimShotgun);
            command.flag = aim;
            if (sendCommand(command)) {
                sentAim = aim;
            }
        }
        return;
    }

    // Offline the World refuses quietly what the rules above already keep out.
    std::string message;
    world.selectWeapon(slot, message);
    world.setShotgunAim(slot >= 0 && kind == shotgun && rightHeld);
    weaponSelectionMemo = slot;
    sentWeaponKind = kind;
    sentAim = rightHeld;
}

// Returns false when the press is not a weapon's to use. Action 1 reloads and any other value
// attacks.
bool App::useWeapon(int32_t action, bool secondary)
{
    const ItemRecord& selected = world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)];
    if (screen != Screen::Playing || chatOpen || buildMode || heldAssembly != 0 || connectionMode ||
        world.isPlayerSeated() || selected.count < 1 || !isWeaponKind(selected.kind)) {
        return false;
    }
    // Only the machete has a secondary attack.
    if (secondary && selected.kind != machete) {
        return false;
    }
    // Brings the equipped slot and aim up to date before the attack, so a slot changed in this
    // very frame is selected first.
    syncWeaponState(IsMouseButtonDown(MOUSE_BUTTON_RIGHT));
    const bool reload = action == 1;
    if (online) {
        ClientCommand command = ofType(reload ? CommandType::LoadShell : CommandType::Attack);
        command.flag = secondary;
        const bool sent = sendCommand(command);
        if (sent && reload) {
            // The reported aim is cleared after a reload, so a right button still held is reported
            // again at the next sync.
            sentAim = false;
        }
        return sent;
    }
    std::string message;
    const bool done = reload ? world.reloadShotgun(message) : world.attackWithWeapon(message, secondary);
    if (!message.empty()) {
        showNotice(message);
    }
    return done;
}

}  // namespace korvale
