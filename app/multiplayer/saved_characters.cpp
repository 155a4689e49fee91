/*
 * Chooses, forgets and moves the saved characters a player joins with, keeping the App's join
 * fields and the profiles file in step. A change loads the file into a local ConnectionProfiles,
 * edits that copy, writes it and moves it into connectionProfiles. Forgetting takes two calls:
 * forgetSelectedCharacter puts a copy in pendingForgetCharacter and opens the ForgetCharacter
 * screen, then forgetCharacterIdentity does the removal. Recovery checks recoveryChoice against
 * charactersOfOtherServers, attaches that character to the current server and selects that server
 * again.
 */
#include "app/multiplayer/saved_characters.h"

#include "app/core/app.h"
#include "hosting/connection_profiles_file.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace korvale {

namespace {

// The server a saved character belongs to: its key, or its address when older
// profiles left the key empty.
std::string characterKey(const ConnectionProfiles& profiles, const SavedCharacter& character)
{
    return character.key.empty() ? profiles.keyFor(character.address) : character.key;
}

}  // namespace

std::string savedCharacterShownName(const std::string& name)
{
    return name == "Previous character" || name == "Saved character" ? "Wanderer" : name;
}

void App::saveCharacterChoice(const SavedCharacter& character)
{
    // The choice shows at once, whatever the file does.
    selectedIdentity = character.identity;
    joinName = savedCharacterShownName(character.name);
    ConnectionProfiles fresh;
    std::string message;
    if (!readConnectionProfiles(fresh, multiplayerProfilesPath(), message)) {
        showNotice(message);
        return;
    }
    // The key is worked out from the fresh copy, since a character with an empty key is resolved
    // by address in the profiles being changed.
    fresh.selectedIdentities[characterKey(fresh, character)] = character.identity;
    if (!writeConnectionProfiles(fresh, multiplayerProfilesPath(), message)) {
        showNotice(message);
    }
    // Adopted even unwritten: its base still lets the next write merge the choice in.
    connectionProfiles = std::move(fresh);
    newCharacterMode = false;
}

void App::forgetSelectedCharacter()
{
    for (const SavedCharacter& character : connectionProfiles.charactersFor(currentServerKey())) {
        if (character.identity == selectedIdentity) {
            pendingForgetCharacter = character;
            setScreen(Screen::ForgetCharacter);
            return;
        }
    }
    showNotice("Select a saved character first.");
}

// A failed read or write returns with pendingForgetCharacter and the screen untouched, so the call
// can be repeated.
void App::forgetCharacterIdentity()
{
    if (!pendingForgetCharacter) {
        return;
    }
    ConnectionProfiles fresh;
    std::string message;
    if (!readConnectionProfiles(fresh, multiplayerProfilesPath(), message)) {
        showNotice(message);
        return;
    }
    fresh.forgetCharacter(characterKey(fresh, *pendingForgetCharacter), pendingForgetCharacter->identity);
    if (!writeConnectionProfiles(fresh, multiplayerProfilesPath(), message)) {
        showNotice(message);
        return;
    }
    connectionProfiles = std::move(fresh);
    pendingForgetCharacter.reset();
    // With selectedRowKey empty, the next loadMultiplayerProfiles no longer takes a server with a
    // key for the one already shown, and restores its choice from the profiles.
    selectedRowKey.clear();
    selectedIdentity.clear();
    joinIdentity.clear();
    newCharacterMode = true;
    setScreen(Screen::Multiplayer);
    showNotice("Local character identity forgotten. The server character and inventory are unchanged.");
}

std::vector<SavedCharacter> App::charactersOfOtherServers() const
{
    const std::string current = currentServerKey();
    std::vector<SavedCharacter> others;
    for (const SavedCharacter& character : connectionProfiles.characters) {
        // Resolved keys are compared, so a character with an empty key whose address leads to the
        // current server is left out.
        if (characterKey(connectionProfiles, character) != current) {
            others.push_back(character);
        }
    }
    return others;
}

bool App::reassociateMovedServer()
{
    const std::vector<SavedCharacter> others = charactersOfOtherServers();
    // The choice is matched again against the present list. An empty recoveryChoice.key accepts
    // whichever key the character has, but identity and address must still be equal.
    const auto chosen = std::find_if(others.begin(), others.end(), [&](const SavedCharacter& c) {
        return c.identity == recoveryChoice.identity && c.address == recoveryChoice.address &&
               (recoveryChoice.key.empty() || c.key == recoveryChoice.key);
    });
    if (chosen == others.end()) {
        return false;
    }
    std::string key = currentServerKey();
    ConnectionProfiles fresh;
    std::string message;
    if (!readConnectionProfiles(fresh, multiplayerProfilesPath(), message)) {
        showNotice(message);
        return false;
    }
    // currentServerKey looked in connectionProfiles, so the fresh copy may hold no server with
    // that key; one is then added under the join address and its key used.
    if (fresh.findServer(key) == nullptr) {
        key = fresh.rememberServer("Moved server", normalizeEndpoint(joinAddress), "", "");
    }
    if (!fresh.reassociateServer(characterKey(fresh, *chosen), key, chosen->identity)) {
        showNotice("This saved character cannot be associated here. It may have been forgotten.");
        return false;
    }
    if (!writeConnectionProfiles(fresh, multiplayerProfilesPath(), message)) {
        showNotice(message);
        return false;
    }
    connectionProfiles = std::move(fresh);
    selectedServerKey = key;
    selectedRowKey.clear();
    setScreen(Screen::Multiplayer);
    // Must follow the adoption above: selectSavedServer looks the key up in connectionProfiles and
    // returns without effect when it is not there.
    selectSavedServer(key);
    showNotice("Saved character selected for this server. Choose Join Selected to reconnect.");
    return true;
}

}  // namespace korvale
