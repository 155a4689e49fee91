// The two dialogs about characters the connection profiles remember per server:
// choosing one saved for another entry of the same server world, and confirming that
// a character's local reconnect identity is forgotten. Both go back to the
// Multiplayer screen, whose entry reloads the profiles.

#include <algorithm>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/screens/menu_backdrop.h"
#include "app/state/ui.h"

namespace korvale {

namespace {

// Rows start at y 278 and step by 65, so the sixth runs from 603 to 660 and ends above the page
// buttons at 676. A seventh would reach 725 and cover them.
constexpr int32_t savedCharactersPerPage = 6;

// The server a saved character came from, as the profiles name it.
std::string originalServerKey(const SavedCharacter& character)
{
    // An entry without a key is named by its address instead.
    return character.key.empty() ? character.address : character.key;
}

// Zero-based index of the last page: 6 characters give 0, 7 and 12 give 1, 13 gives 2. The early
// return also keeps count - 1 from wrapping round when the list is empty.
int32_t lastSavedCharacterPage(std::size_t count)
{
    if (count <= static_cast<std::size_t>(savedCharactersPerPage)) {
        return 0;
    }
    return static_cast<int32_t>((count - 1) / static_cast<std::size_t>(savedCharactersPerPage));
}

}  // namespace

// Draws the list and acts on its buttons in the same pass. A row click only records
// recoveryChoice; the move to this server waits for USE ON THIS SERVER.
void App::drawSavedCharacterScreen()
{
    drawMenuBackdrop(ui, 247);
    drawScreenHeader("RECOVER A SAVED CHARACTER", "USE A SAVED CHARACTER",
                     "Use this only for the same server world after an address change or new public listing.");
    ui.label("DESTINATION / " + fitListText(serverNameForKey(currentServerKey()), 1000.0f, 16.0f), 100.0f, 240.0f);

    const std::vector<SavedCharacter> candidates = charactersOfOtherServers();
    // The list is fetched anew on each draw and may have shrunk since the page was set: page 2
    // with 7 candidates left falls back to page 1.
    savedCharacterPage = std::clamp(savedCharacterPage, 0, lastSavedCharacterPage(candidates.size()));
    if (candidates.empty()) {
        ui.text("No saved characters from another server address.", 100.0f, 290.0f, 22.0f, uiMuted, false);
    }
    const std::size_t first = static_cast<std::size_t>(savedCharacterPage * savedCharactersPerPage);
    for (std::size_t i = first;
         i < candidates.size() && i < first + static_cast<std::size_t>(savedCharactersPerPage); ++i) {
        const SavedCharacter& candidate = candidates[i];
        // Rows are placed by their position on the page: index 8 on page 1 is row 2, at 278 + 130
        // = 408.
        const float y = 278.0f + 65.0f * static_cast<float>(i - first);
        // Identity and address must both match. The key is compared only if the choice carries
        // one.
        const bool selected = !recoveryChoice.identity.empty() && recoveryChoice.identity == candidate.identity &&
                              recoveryChoice.address == candidate.address &&
                              (recoveryChoice.key.empty() || recoveryChoice.key == candidate.key);
        // Copied before the click acts: the list is rebuilt next frame.
        if (ui.button("", 100.0f, y, 1235.0f, 57.0f, true, selected)) {
            recoveryChoice = RecoveryChoice{candidate.identity, candidate.address, candidate.key};
        }
        // The button has an empty label and paints its own face, so both texts have to be drawn
        // after it.
        ui.text(fitListText(candidate.name, 450.0f, 23.0f), 122.0f, y + 17.0f, 23.0f, uiCream, false);
        ui.text(fitListText("Original server: " + serverNameForKey(originalServerKey(candidate)), 570.0f, 20.0f),
                600.0f, y + 19.0f, 20.0f, uiMuted, false);
    }
    // A disabled button reports no click, so the page cannot drop below 0.
    if (ui.button("<", 100.0f, 676.0f, 70.0f, 44.0f, savedCharacterPage > 0, false)) {
        --savedCharacterPage;
    }
    // Enabled only if a candidate lies beyond this page: on page 0, 6 < 6 fails and 6 < 7 holds.
    if (ui.button(">", 185.0f, 676.0f, 70.0f, 44.0f,
                  static_cast<std::size_t>(savedCharacterPage + 1) * savedCharactersPerPage < candidates.size(),
                  false)) {
        ++savedCharacterPage;
    }
    ui.text("Choose a character from the world's original server. Its original entry is kept.", 100.0f, 738.0f,
            19.0f, uiMuted, false);
    // Turning pages leaves recoveryChoice alone, so this stays enabled while the chosen row is on
    // another page.
    if (ui.button("USE ON THIS SERVER", 100.0f, 780.0f, 400.0f, 50.0f, !recoveryChoice.identity.empty(), false)) {
        reassociateMovedServer();
    }
    if (ui.button("CANCEL", 520.0f, 780.0f, 260.0f, 50.0f, true, false)) {
        setScreen(Screen::Multiplayer);
    }
}

// With no pending character the details and the forget button are left out, and only the way back
// is offered.
void App::drawForgetCharacterScreen()
{
    drawMenuBackdrop(ui, 247);
    drawScreenHeader("REMOVE LOCAL RECONNECT IDENTITY", "FORGET THIS CHARACTER?",
                     "This removes the saved reconnect identity for this server address.");
    if (pendingForgetCharacter) {
        const SavedCharacter& character = *pendingForgetCharacter;
        ui.text(fitListText(character.name, 1120.0f, 32.0f), 100.0f, 260.0f, 32.0f, uiCream, true);
        ui.text(fitListText(serverNameForKey(originalServerKey(character)), 1100.0f, 24.0f), 100.0f, 312.0f, 24.0f,
                uiMuted, false);
        ui.text("You may lose access to this character on this server.", 100.0f, 390.0f, 23.0f, uiAccent, false);
        ui.text("Its server-side character, inventory and world progress are NOT deleted.", 100.0f, 430.0f, 22.0f,
                uiCream, false);
        ui.text("Deleting a server character is a separate action for the host.", 100.0f, 468.0f, 21.0f, uiMuted,
                false);
        if (ui.button("FORGET LOCAL CHARACTER", 100.0f, 780.0f, 400.0f, 50.0f, true, false)) {
            forgetCharacterIdentity();
            // Leaves before KEEP CHARACTER is handled, so its reset and screen change cannot
            // follow in the same frame, and the reference to the pending character is not used
            // again.
            return;
        }
    }
    // Kept outside the check above, so the screen can be left even with nothing pending.
    if (ui.button("KEEP CHARACTER", 520.0f, 780.0f, 300.0f, 50.0f, true, false)) {
        pendingForgetCharacter.reset();
        setScreen(Screen::Multiplayer);
    }
}

}  // namespace korvale
