#pragma once
// The client's one application object: everything that lives for the whole run, from
// the single-player World and the options to the renderer, the audio, the network
// client and the state of every screen. Built once in place by the entry and never
// moved; members are constructed in declaration order and destroyed in reverse, which
// is the order the shutdown relies on: the browsers stop their threads, the client
// closes its connection, the audio its device and the renderer joins its worker, each
// before the members declared ahead of it go. Main thread only.

#include <climits>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/cameras.h"
#include "app/core/combat_presentation.h"
#include "app/core/held_vessel.h"
#include "app/core/network_session.h"
#include "app/core/remote_characters.h"
#include "app/core/rumble_rules.h"
#include "app/core/screen_table.h"
#include "app/state/aimed_targets.h"
#include "app/state/browser_row.h"
#include "app/state/gamepads.h"
#include "app/state/hud.h"
#include "app/state/hud_cache.h"
#include "app/state/inspection_rows.h"
#include "app/state/inventory_grid_kind.h"
#include "app/state/performance_monitor.h"
#include "app/state/placement_state.h"
#include "app/state/placement_target.h"
#include "app/state/text_field_state.h"
#include "app/state/text_panel.h"
#include "app/state/trailer_coupling.h"
#include "app/state/ui.h"
#include "gfx/types.h"
#include "gfx/window.h"
#include "hosting/connection_profiles.h"
#include "hosting/hosting_manager.h"
#include "net/client/game_client.h"
#include "net/directory/directory_browser.h"
#include "net/directory/listing_json.h"
#include "net/protocol/server_config.h"
#include "net/protocol/snapshot.h"
#include "platform/audio.h"
#include "platform/process_usage.h"
#include "platform/rumble_controller.h"
#include "render/renderer/aim_picking.h"
#include "render/renderer/placement_preview.h"
#include "render/renderer/renderer.h"
#include "save/options.h"
#include "sim/construction/reframing.h"
#include "sim/mechanics/fuel_line.h"
#include "save/save_store.h"
#include "world/world.h"

namespace korvale {

// The chat log keeps the newest lines.
constexpr std::size_t maxChatLogLines = 64;

class App {
public:
    // One value per screen; exactly one is shown at a time.
    enum class Screen : int32_t {
        MainMenu = 0,
        NewJourney = 1,
        LoadJourney = 2,
        OptionsMenu = 3,
        GraphicsDisplay = 4,
        AudioComfort = 5,
        Playing = 6,
        Pause = 7,
        FieldGuide = 8,
        UnsavedChanges = 9,
        Inventory = 10,
        DeleteSnapshot = 11,
        DeleteWorlds = 12,
        Multiplayer = 13,
        RadioRadar = 14,
        Workbench = 15,
        Character = 16,
        PersonalCrafting = 17,
        BuildingLighting = 18,
        VehicleInspection = 19,
        HostServer = 20,
        ServerSettingsForm = 21,
        ImportServer = 22,
        ServerLog = 23,
        SavedCharacterChoice = 24,
        ForgetCharacter = 25,
        Vessels = 26,
        Credits = 27,
    };

    // The result of the status query run before a join from the server browser.
    struct BrowserJoinCheck {
        net::ServerListing listing;
        bool ok = false;  // a reply came and, when an id was expected, it matched
    };

    // What a join request recorded for the connection, taken when its check succeeds.
    struct PendingJoin {
        std::string serverKey;
        std::string serverAddress;
        std::string characterName;
        std::string identity;  // empty: a new character
        std::string password;
    };

    struct ChatEntry {
        std::string name;
        std::string text;
        double arrival = 0.0;  // seconds of the window clock
    };

    // The character picked on the character recovery screen; empty identity = none.
    struct RecoveryChoice {
        std::string identity;
        std::string address;
        std::string key;  // empty: the address names the character's server
    };

    // How the held assembly is carried; cleared when holding ends. The placement
    // settings (angles, distance and height offsets, snapping) turn and shift it.
    struct AssemblyHold {
        int32_t partId = 0;     // the part aimed at when grabbing: the coupler candidate and the
                                // part named in online commands; 0 = none
        Vec3 point;             // the grab point in the held build's frame
        float distance = 0.0f;  // metres from the eye at the grab, 1..12; the free aim distance
    };

    // The assembly tool's fuel hose sub-tool: the chosen source port and the supports
    // routed from it so far.
    struct FuelHoseTool {
        bool active = false;              // the hose sub-tool is the connection mode's current one
        bool sourceIsTankOutlet = false;  // the source port is a tank outlet (type 1)
        bool armed = false;               // a release over another port connects
        int32_t sourcePart = -1;          // part id of the source port; -1 = none
        int32_t sourceType = 0;           // port type 0..3 of the source
        std::vector<HosePoint> route;     // supports in the order added, at most maxHosePoints
        double selectTime = 0.0;          // GetTime seconds of the last selection or support
    };

    // A left press on the placement that may become a drag, and what pins the preview.
    // A drag reset is a fresh value.
    struct StockDrag {
        bool pressPending = false;
        bool dragged = false;           // the press travelled 4 pixels or more
        bool pinned = false;            // the preview stays where the last drag or turn left it
        Vector2 mouseTravel{0.0f, 0.0f};  // pixels since the press
        Vec3 dragRight;                 // unit, world; screen right at the press, zero when degenerate
        Vec3 dragUp;                    // unit, world; screen up at the press
        float metresPerPixel = 0.005f;  // fixed at the press
        PlacementTarget dragStartTarget;
        Vec3 dragOffset;                // world metres produced by the drag
        bool anchored = false;          // the press began on a valid factory-slot preview
        Vec3 anchorOffset;              // (aim point - preview position + offsets) in the preview's axes
        Vec3 anchorAimPoint;            // world
        Vec3 anchorLocalPoint;          // preview position in the anchor part's frame (or the parent's)
        int32_t anchorPart = 0;
        int32_t anchorJeepSlot = -1;
        bool anchorPivot = true;
        // A click at a given point in place of the aim ray, for the self-tests that
        // stand for a player's click; player input never sets it.
        bool explicitTarget = false;
        PlacementTarget explicitHit;  // point, normal, hit part, hit flag and jeep flag
    };

    // What the mouse-capture rules last applied.
    struct CursorModeCache {
        bool valid = false;
        bool captured = false;
        bool focused = false;
        bool drawnPointer = false;
    };

    // saveRoot: absolute, where options.cfg and the journeys live; its parent is the
    // user data directory. applicationDirectory: the running program's folder. Opens no
    // device and writes no file.
    App(const std::filesystem::path& saveRoot, const std::string& applicationDirectory);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Switches the screen with the entry work of the new one (also when it is already shown).
    void setScreen(Screen next);
    // The one channel for player-facing messages: shown for 5 s with addresses hidden,
    // replacing the current notice.
    void showNotice(std::string text);
    // Applies the mouse-capture and pointer rules; without force only when something
    // they depend on changed.
    void updateCursorMode(bool force);
    // Between the decorated window and an undecorated one covering the current monitor;
    // always sets the fullscreen option, and saves the options when asked.
    void setBorderlessFullscreen(bool on, bool save);
    // The answer to a request to quit: never quits with unsaved single-player progress.
    void requestClose();

    // One frame of input, timers and audio; dt in seconds, already capped. The online
    // session and the notice's time run by sessionDt, the whole frame (seconds;
    // negative: dt), so that both keep to the real clock however slow the frames.
    void update(float dt, bool scripted, float sessionDt = -1.0f);
    // Draws and presents one frame and waits for the frame-rate target.
    void draw();
    // One frame of gamepad rumble; what the rumble controller returned.
    bool updateRumble(bool windowFocused, float dt);
    // The playing and inventory screens' frames, which the screen table runs as their
    // keys; dt in seconds.
    void updatePlayingScreen(float dt);
    void updateInventoryScreen(float dt);

    // The header block of a full-screen menu page: kicker, title, subtitle and a rule.
    void drawScreenHeader(const std::string& kicker, const std::string& title, const std::string& subtitle);
    // The panel's body lines wrapped to maxWidth layout units, measured unscaled.
    std::vector<std::string> wrapText(const TextPanel& panel, float maxWidth) const;
    // Layout units: 66 plus 21 per wrapped body line.
    float textPanelHeight(const TextPanel& panel, float width) const;
    // Nothing for an empty title.
    void drawTextPanel(const TextPanel& panel, float x, float y, float width);
    // Draws the field and applies this frame's mouse and keyboard input to text.
    // maxLength in bytes; (x, y) is the caption's top-left in layout units.
    void drawTextField(const std::string& label, std::string& text, int32_t id, std::size_t maxLength,
                       bool digitsOnly, float x, float y, float width, bool masked);

    // Journeys.
    // Starts a journey from the new-journey form: a new world directory with its first
    // manual save, then play. A refused seed or a failed start changes nothing but the
    // notice (and stops the rumble).
    void startNewJourney();
    // Saves the open journey (autosave: an automatic save); false with the reason as
    // the notice, silently for an autosave online or with no journey open.
    bool saveJourney(bool autosave);
    // Online only: hands a gameplay command to the server and plays its cue. False, with
    // the reason as the notice and no cue, when not joined or the send fails.
    bool sendCommand(const ClientCommand& command);
    // Drops the fuel hose source and route, also the server's selection while online;
    // the sub-tool choice and the link state stay.
    void cancelFuelHoseTool();
    // Build mode and placement. B: nothing while seated; otherwise flips build mode and
    // ends the connection mode, the hose selection, the first storage corner, both
    // offsets and any drag.
    void toggleBuildMode();
    // Tab: flips surfaceSnap and resets the drag.
    void togglePlacementAltMode();
    // Recomputes the placement state from scratch; while seated it stays reset.
    void updateBuildPreview();
    // Commits the frame's placement preview: offline into the World, online as a command.
    // The outcome, a refusal or the storage's first corner, is the notice.
    void confirmPlacement();
    // What the frame draws of the placement state: the ghost, the slot and snap markers
    // and the saw-cut box.
    PlacementPreview placementPreview() const;
    // After an offline placement: the placement cue, then one item less in the selected slot.
    void consumeSelectedSlotItem();
    // The target a preview is put against, also kept as lastPlacementTarget.
    // excludedAssembly: the held build, 0 none; freeDistance: metres along a missing ray.
    PlacementTarget computePlacementTarget(int32_t excludedAssembly, float freeDistance);
    Vec3 snapPlacementPoint(const PlacementTarget& target) const;
    // The surfaces the aim ray meets within reach (metres) and whether one is an automatic
    // vehicle target. Changes nothing.
    PlacementCandidates placementCandidates(float reach);
    // One build's factory slots against the search; true when the build has any slot.
    bool considerFittingSlots(const Part& part, FittingSlotSearch& search);
    // The nearest free end of a trailer axle under the aim for a held wheel.
    AxleWheelSocket aimedAxleWheelSocket();
    // The frame's mouse delta in build mode; returns what is left for looking.
    Vector2 handlePlacementMouse(Vector2 delta);
    void beginPlacementDrag();
    // On a left release: true once for a press that did not become a drag.
    bool consumeClick();
    // Middle-button turn of the preview, 0.5 degree per pixel about the chosen face axis.
    void rotatePlacementByMouse(Vector2 delta);

    // The assembly tool's connection mode, every frame while it is on.
    void updateFuelHoseTool();
    // Selects the hit as the source, or connects the source to it.
    void connectFuelHose(const AimedFuelPort& hit);
    // Removes the hose at the aimed port; the selection ends in every case.
    void disconnectFuelHose(const AimedFuelPort& hit);
    // First click selects partId as the source, the second links it; 0 = nothing aimed.
    void connectMechanicalLink(int32_t partId);

    // One frame of the session: dt in seconds. Nothing while offline.
    void updateMultiplayer(float dt);
    // Ends the network session and returns to the main menu.
    void leaveServer();
    // Stores a completed join's identity in the connection profiles; retried at most
    // every profilesRetrySeconds while the file cannot be read or written.
    void rememberJoinedServer();
    // Held assemblies, trailer coupling, dropping and the saw.
    // Left press with the assembly tool: offline takes hold of the aimed build, online
    // asks the server to reserve it (holding starts once confirmed). False, with the
    // reason as the notice (none while a request is pending), when nothing was taken.
    bool grabAssembly();
    // Every frame while a build is held, in place of the ordinary interaction; dt seconds.
    void updateHeldAssembly(float dt);
    // Moves the held build after the aim and describes it in the placement state.
    void updateAssemblyMove();
    // Left click (couple false) or T (true): puts the held build down, joins it to the
    // aimed part or the jeep, or hitches it. False, still holding, with the reason as
    // the notice; nothing without a held build and a valid preview.
    bool placeHeldAssembly(bool couple);
    // Puts a held build back where it was grabbed (online: asks the server to), also a
    // pending reservation; the player and loose items stay as they are.
    void cancelHeldAssembly();
    // One frame of play while a build is held: the step neither moves nor collides
    // with any part, and items riding the held build keep riding; dt seconds.
    void stepWorldExcludingHeldAssembly(const PlayerInput& input, float dt);
    // The coupler and hitch ball the trailer build would couple with. requiredCoupler 0
    // allows any of its couplers; aimedPart (0 none) and aimedJeep name the vehicle,
    // or the ball, the player aims at. Changes nothing.
    CouplingChoice checkTrailerCoupling(int32_t trailer, int32_t requiredCoupler, int32_t aimedPart,
                                        bool aimedJeep) const;
    // Weighs one ball (towingBuild 0 = the jeep, hitchPart 0 = the jeep's own ball; ball
    // in world metres) for the coupler against the search.
    void considerHitchBall(HitchSearch& search, const Part& coupler, int32_t towingBuild, int32_t hitchPart,
                           const Vec3& ball) const;
    // T with the assembly tool: unhitches the aimed trailer, else couples it.
    void toggleTrailerHitch();
    // Q: one item of the selected slot, or all of it, into the world as a loose item.
    void dropSelectedItem(bool wholeStack);
    // The saw's cut preview on the aimed stock in the placement state; true when a click
    // would cut.
    bool sawAimedStock();
    // Left click with the saw: the previewed cut, or why there is none.
    void sawCut();
    // Writes the options file; a failure becomes the notice.
    void saveOptions();
    // Above 1000 refused with a notice and nothing changed; else stored, applied to the
    // window's pacing and saved (true also when only the save failed). 0 = no cap.
    bool setFpsLimit(uint32_t limit);
    // 0 or 4 for the next start, kept only once the options file holds it; any other
    // value is refused silently.
    bool setAntiAliasing(int32_t value);

    // Back to play when a journey is open, else loads the save with the latest stamp of
    // every journey on disk; nothing when there is none.
    void continueJourney();
    // Loads the save into a fresh World and enters play. directory: the journey's
    // identifier under the save root. On failure only the notice changes.
    void loadJourney(const SaveEntry& save, const std::string& directory);
    // loadJourney with the load screen's selection when it is valid and previewed.
    void loadSelectedSave();
    // Moves to the delete-worlds confirmation with the ticked journeys; stays when none is.
    void requestDeleteSelectedWorlds();
    void deleteSelectedSnapshot();
    // Deletes the confirmed journeys (else the selected one), closing the open one when
    // it is among them; those that could not be deleted stay ticked.
    void deleteSelectedWorlds();
    // The settings of a world before it is created, edited in place this frame. Seed and
    // starting camp only change while editable. fullCycle in minutes, 10..96;
    // nightShare 0..1; heatLevel 0..3.
    void drawWorldSettingsPanel(std::string& worldName, std::string& seedText, int32_t& heatLevel, float& fullCycle,
                                float& nightShare, bool& experimentalCamp, bool& hunger, bool& thirst,
                                bool editable);

    // The Multiplayer screen's loaders, run in this order when it opens.
    void loadDirectorySetting();
    void loadMultiplayerProfiles();
    void refreshServerDirectory();
    std::filesystem::path serverBrowserConfigPath() const;
    std::filesystem::path multiplayerProfilesPath() const;
    // Rebuilds the public rows from the list browser's results, remembering each online
    // listed server in the profiles file (written only when that changed something).
    void refreshPublicRows(const net::DirectoryBrowser::Results& results);
    // Takes what both browsers published since the last call into the public rows and
    // the status map; the Multiplayer screen calls it at the start of each frame.
    void collectDirectoryResults();

    // The text with addresses hidden, cut to end in "..." when wider than maxWidth at
    // fontSize (layout units, unscaled UI font).
    std::string fitListText(const std::string& text, float maxWidth, float fontSize) const;
    // A button with a left-aligned fitted label; true in the frame it is clicked.
    bool listButton(const std::string& label, bool enabled, bool selected, Rectangle bounds);

    // The rows of the current browser tab, already ordered.
    std::vector<BrowserRow> buildBrowserRows() const;
    BrowserRow browserRowForServer(const SavedServer& server) const;
    // One sortable column header at (x, 198), 32 high; a click sorts by its column.
    void drawBrowserColumnHeader(const std::string& label, int32_t column, float x, float width);

    // Writes the profiles and adopts them; false with "Could not save the connection
    // list." as the notice, the App's profiles unchanged.
    bool saveConnectionList(ConnectionProfiles profiles);
    // The selected saved server's key while the address field still names it, else the
    // key of the typed address.
    std::string currentServerKey() const;
    // The saved or listed name under the key (or address); "Saved server" when none.
    std::string serverNameForKey(const std::string& key) const;
    void selectSavedServer(const std::string& key);
    void openConnectionForm(bool editing);
    bool saveDirectConnection();
    void removeSavedConnection();
    void toggleFavoriteServer(const std::string& key);
    void addFavoriteServer();
    // Selects the character at once, then stores the choice; the App adopts the read
    // copy even when it could not be written.
    void saveCharacterChoice(const SavedCharacter& character);
    void forgetSelectedCharacter();
    void forgetCharacterIdentity();
    std::vector<SavedCharacter> charactersOfOtherServers() const;
    // Carries the recovery choice over to the current server; false, with the reason as
    // the notice when there is one, when it cannot.
    bool reassociateMovedServer();

    // A tab button of the Multiplayer screen: the tab (0..3) with its state reset, the
    // endpoint concealed and no field focused.
    void selectBrowserTab(int32_t tab);
    // NEW CHARACTER: a new character named "Wanderer", no reconnect identity, its name
    // field focused.
    void beginNewCharacter();
    // Why the join button is disabled; empty when a join may start.
    std::string joinStatusText() const;
    // A fresh status query of host:port for a join; ok only when it answered and, when
    // expectedId is not empty, with that id. Runs on a worker and touches no App state.
    static BrowserJoinCheck browserJoinCheckJob(std::string host, uint16_t port, std::string expectedId);
    // Opens the game connection from the address, name, password and identity fields;
    // newCharacter sends no identity. The outcome is the notice and the session state.
    void connectToServer(bool newCharacter);
    // Records the selected server's join and starts its check on a thread of its own.
    void requestBrowserJoin();
    // Takes a finished join check without ever waiting for it and acts on it.
    void pollBrowserJoinCheck();
    // The Multiplayer screen's way out (BACK, CANCEL, Escape): abandons a pending join.
    void leaveMultiplayerScreen();
    // The whole Multiplayer screen for this frame, input included.
    void drawMultiplayerScreen();
    void drawServerDetailsPanel();
    void drawDirectorySourcePanel();
    // Stores the directory URL field in server-browser.cfg and switches the public list
    // to it; false with the reason as the notice, the App's URL unchanged.
    bool saveDirectorySetting();

    // The hosting screens. Opens the hosting screen from the current screen (the main
    // menu or the Multiplayer screen, where leaving returns to).
    void openHostingScreen();
    // Re-lists the hosted servers and polls each; keeps the selection while listed.
    void refreshHostedServers();
    // Screen 20: backdrop, then the deletion dialog or the list and management views.
    void drawHostServerScreen();
    // The list view and its controls.
    void drawHostingScreen();
    // The button and list-row widget of the hosting screens; true in the frame clicked.
    bool drawListRow(const std::string& label, bool enabled, bool selected, float x, float y, float width,
                     float height);
    // The text with addresses hidden, shortened with "..." to maxWidth layout units at size.
    std::string fitHostingText(const std::string& text, float maxWidth, float size) const;
    void openHostedServerDeletionDialog();
    // False with the manager's sentence as the notice; the dialog then stays open.
    bool beginHostedServerDeletion();
    // The management view of the selected server.
    void openHostedServerManagement();
    void drawServerManagementScreen();
    // The JOIN IN A NEW CLIENT sub-view, only while the selected server runs.
    void openHostedJoinView();
    // The roster's inspection panel of the selected character and its action buttons.
    void drawCharacterInspection();
    // The selected server's log in a panel at layout (x, y), width x height; collapsed in
    // the management view, expanded on screen 23.
    void drawServerLog(bool expanded, float x, float y, float width, float height);
    // The performance graph at the bottom of the management view.
    void drawServerStatistics();
    // The hosting tick: every 0.75 s of frame time (seconds) finishes waiting deletions and
    // exports and, on screens 20 and 23, polls the hosted servers.
    void updateHosting(float dt);
    // Every frame: reaps the hosted servers that ended and, for a while after the
    // connection to a hosted server was lost, looks whether that server stopped.
    void watchHostedServers(float dt);
    // The hosted server that runs at host:port on this machine; empty for none.
    std::string hostedServerAt(const std::string& host, uint16_t port) const;
    // Escape on the hosting screen: unwinds one level, the last leaves the screen.
    void backFromHostingScreen();
    // Screen 21 for a new server (true) or the selected one.
    void openServerSettingsForm(bool newServer);
    // Parses and checks the form; on success serverFormSettings holds the result.
    bool validateServerForm(std::string& message);
    // CREATE SERVER / SAVE SETTINGS; false with the reason as the notice.
    bool saveServerSettings();
    void drawServerSettingsForm();
    // Screen 22.
    void drawImportForm();
    // IMPORT COPY; false with the reason as the notice and the form unchanged.
    bool importHostedWorld();

    // The workstation screen (15), every frame while it is shown; also does its clicks.
    void drawWorkbenchScreen();
    // Workstation actions: online each sends its command and changes nothing here;
    // offline each calls the World and reports with a notice. mode: 0 boards, 2 wooden
    // MBK beams. Milling leaves the screen online, and offline once it succeeded.
    void millLog(int32_t logPartId, int32_t mode);
    // Clamps one of the selected hotbar stock onto the station; nothing without either.
    void secureStockInVise(int32_t stationPartId);
    // The text of a link button: "NO LINK" for 0, else the storage's name and distance.
    std::string storageLinkLabel(int32_t storageId) const;
    // Steps the station's input (role 0) or output (role 1) link to the next storage in
    // reach in id order, and after the last one back to none.
    void setWorkstationStorageLinks(int32_t role);
    void makePlywoodPanels();
    // The vehicle inspection screen (19), every frame while it is shown.
    void drawVehicleInspection();
    // The inspected vehicle's rows and summary from the App's World.
    VehicleInspection buildVehicleInspectionRows() const;
    // y in layout units.
    void drawInspectionSummaryLine(const std::string& label, const std::string& value, float y);
    // Opens the vessels screen (26), returning to the current one; vesselPartId 0 = no
    // placed vessel to preselect.
    void openVesselScreen(int32_t vesselPartId);

    // Frame drawing, screenshots, the chat overlay and the menus the App draws itself.
    // Writes screenshots/Korvale-<epoch ms>.png of the frame last presented; the
    // outcome is the toast or a notice. Clears the request either way.
    void takeScreenshot();
    // The notice strip of the menus (layout units), while the notice runs.
    void drawNoticeStrip();
    // The playing screen's chat log and, while open, the chat line.
    void drawChatOverlay();
    // In-world markers of play, drawn from camera: rings on the held vessel's and its
    // target's openings with the flow line; the assembly tool's ports, route and links.
    void drawHeldVesselMarkers(const WorldCamera& camera);
    void drawToolMarkers(const WorldCamera& camera);
    void drawMainMenu();
    void drawNewJourneyScreen();
    void drawLoadJourneyScreen();
    void drawPauseScreen();
    void drawFieldGuide();
    void drawUnsavedChangesScreen();
    void drawDeleteSnapshotScreen();
    void drawDeleteWorldsScreen();
    void drawCreditsScreen();

    // Inventory screen, selection and item actions.
    // Screen 10, every frame while it is shown; also does its clicks.
    void drawInventoryScreen();
    // The pack or the open storage's grid with its top at layout y 282: firstRow and
    // maxRows in rows, x and cell in layout units. Draws nothing for another kind or a
    // missing storage.
    void drawInventoryGrid(InventoryGridKind grid, int32_t firstRow, int32_t maxRows, float x, float cell);
    // A copy of the selected stack, looked up afresh; the empty record when none.
    ItemRecord selectedItemRecord() const;
    // The same with the count lowered to moveQuantity when that is above 0 and smaller.
    ItemRecord selectedItemWithQuantity() const;
    // split selects max(1, count / 2) of the stack, else the whole stack.
    void selectInventoryStack(InventoryGridKind grid, int32_t id, bool rotated, bool split);
    void cancelInventorySelection();
    // Each move below is false, with its sentence as the notice where the player needs
    // one, and changes nothing when it cannot. Online each sends the move and changes
    // nothing here. (x, y): the anchor cell.
    bool moveSelectionToCell(InventoryGridKind grid, int32_t x, int32_t y);
    bool moveSelectionToHeldSlot(int32_t slot);
    // The whole stack to the other side: pack and open storage both ways, the pack to
    // the held slots when no storage is open, a held slot to the storage or the pack.
    bool quickTransferStack(InventoryGridKind grid, int32_t id);
    // Offline: takes the selection's count out of its stack.
    bool takeSelectedQuantity();
    // The online form of every move: one inventory-move command. cellX, cellY -1 and
    // heldSlot -1 let the server choose the place. Cancels the selection once sent.
    bool sendInventoryTransfer(InventoryGridKind destination, int32_t cellX, int32_t cellY, int32_t heldSlot);
    // Q on the inventory screen: the selection, or with Shift its whole stack, 1.3 m in
    // front of the aiming camera.
    void dropSelectedInventoryItem();
    // The selection (fromSelection) or the selected held slot: eaten, or drunk from
    // when it holds liquid. False, also online, when nothing was eaten or sent.
    bool eatFood(bool fromSelection);
    bool drinkWater(const LiquidEndpoint& vessel);
    // The garment from the pack or held slots first, else from the open storage in reach.
    bool equipClothing(int32_t itemKind);
    bool unequipClothing(int32_t slot);
    // A held slot or a pack entry holds at least one of the kind.
    bool carriesItem(int32_t itemKind) const;
    // The LABEL button: when the storage exists, the selection is cancelled and its name
    // goes into the label editor with the keyboard focus; otherwise nothing changes.
    void beginStorageLabel(int32_t storageId);
    // Saves labelText as the label of the open storage the editor names.
    bool labelStorage();
    void openCharacterScreen();
    void openCraftingMenu();
    // The open storage exists and its centre lies within 3.5 m of the player, horizontally.
    bool openStorageInReach() const;

    // Options, in-game panels, character and vessels, the server log and the saved
    // character dialogs: each screen's body for this frame, its clicks included.
    void drawOptionsScreen();
    void drawGraphicsScreen();
    void drawAudioComfortScreen();
    void drawRadioScreen();
    void drawCraftingScreen();
    void drawBuildingLightingScreen();
    void drawCharacterScreen();
    void drawVesselsScreen();
    void drawServerLogScreen();
    void drawSavedCharacterScreen();
    void drawForgetCharacterScreen();

    // World interaction: aim queries, use handlers and recovery. The queries cast the
    // aim camera's centre ray (the eye's for aimedPickup and aimedDashboardControl) and
    // change nothing; reaches in metres.
    // The part the drawn scene shows first within reach; all zero when that is no part.
    AimHit pickAimed(float reach);
    // Jeep component slot 0..10 within 5 m; -1 for none or without the jeep.
    int32_t aimedJeepComponent();
    // An openable part's id, 0 the jeep hood, -1 none; requireOwnVehicle limits it to
    // the vehicle the player sits in.
    int32_t aimedHingedPart(bool requireOwnVehicle);
    // The headlight part (kinds 32, 84) the L key works; 0 means the jeep's.
    int32_t headlightPart();
    // A radar part's id, -1 the jeep's radar screen, 0 none.
    int32_t aimedRadarScreen();
    // 0 none, 1 ignition, 2 headlight switch, 3 horn, 4 parking-brake lever.
    int32_t aimedDashboardControl();
    // Index into candidates of the world item aimed at within 3.2 m of the eye; -1 none.
    int32_t aimedPickup(const std::vector<WorldItem>& candidates);
    // Radio id, 0 none.
    int32_t aimedRadioBeacon();
    AimedTree aimedTree();
    bool aimedCampfire();
    // Free-standing storage id, 0 none.
    int32_t aimedStorage();
    // 0 driver seat, -1 passenger seat, -2 none.
    int32_t aimedJeepSeat();
    // The reticle on the built-in jeep's empty driver-seat slot; false while a seat is fitted.
    bool aimedJeepDriverSeatSpot();
    AimedFurnishing aimedFurnishing();
    // Assembly id of a drivable build, 0 the jeep, -1 none.
    int32_t aimedDrivableBuild();
    // The vehicle whose drawn model the aim ray meets first within 5 m, engine or not:
    // 0 the built-in jeep, a build id for a build with wheels, -1 none.
    int32_t aimedVehicle();
    AimedLight aimedLight(float reach);
    AimedFuelPort pickFuelPort();
    // linkKind: the assembly tool's mechanical link kind (mechanicalDriveLink, else steering).
    AimedMechanicalPart aimedMechanicalPart(int32_t linkKind);
    // The use and recover handlers. Online each sends its command and changes nothing
    // here; offline each calls the World and reports with a notice. The bool results
    // say whether the press found its target, whatever came of it.
    bool toggleAimedOpening(bool requireOwnVehicle);
    void toggleHeadlights();
    bool toggleAimedLight();
    bool useAimedPart();
    bool inspectAimedDrivableBuild();
    bool useAimedProp(bool dismantle);
    // type 19, 39, 40 or 41 on the aimed light; value2 and value4 as the type needs.
    void sendLightCommand(int32_t type, const AimedLight& light, int32_t value2, int32_t value4);
    // Online: whether the command went out; offline: whether the pit was crafted.
    bool craftFirePit();
    // Opens the inventory screen on the storage, the selection cleared.
    void openStorage(int32_t storageId);
    // The X key.
    void recoverAimed();
    // The whole stack into the held slots and the pack (all or nothing), with its cue.
    bool addItemToInventory(const ItemRecord& item);
    // partId 0: the part aimed at within 5 m.
    void recoverConstructionPiece(int32_t partId);
    // True when a light fixture or switch was aimed (within 5 m), whatever came of it.
    bool recoverAimedFixture();
    AimedLight lightingTarget;         // what the building lighting screen is about

    // Frame input, seated controls, righting, weapons, the use key, personal actions and
    // prompts. Online each action sends its command and changes nothing here; offline
    // each calls the World and shows its sentence.
    // Reads the four pads, chooses the active one and returns its state (all zero: none).
    GamepadState pollGamepads();
    // The keyboard's values with the active pad's stick and buttons merged in while the
    // player drives (padPresent: an active pad exists); X starts the engine, Y sets the
    // parking brake.
    DrivingValues applyGamepadDriving(const DrivingValues& keyboard, const GamepadState& pad, bool padPresent);
    // Online: the frame's input with the pending or current posture, yaw and pitch.
    void sendPlayerInput(const PlayerInput& input);
    // Any integer, wrapped into 0..6; resets the per-tool state and lets build mode follow
    // the new item.
    void selectHotbarSlot(int32_t slot);
    // The driver's controls; nothing unless the player sits in a driver seat.
    void useIgnition();
    void toggleParkingBrake();
    void soundHorn();
    void useDashboardControl();
    // The new channel offline, whether it was sent online, 0 when no radar is aimed.
    int32_t cycleRadarChannel();
    // "Radar Channel (CH: n)" for the aimed radar screen; empty when none is aimed.
    std::string radarPromptText();
    // Every frame while playing; dt in seconds.
    void rightOverturnedVehicle(bool vHeld, float dt);
    void chopDeadTree();
    // Every frame while playing (rightHeld false while the chat line is open).
    void syncWeaponState(bool rightHeld);
    // action 0 attack, 1 reload; secondary: the machete's stab. False when refused or
    // not sent.
    bool useWeapon(int32_t action, bool secondary);
    // E.
    void interact();
    // F: the selected food or drink, else the aimed vessel. The result of that call.
    bool eatOrDrink();
    // Mouse movement in pixels turns the held vessel.
    void rotateHeldItem(float dx, float dy);
    // True when the wheel moved the held vessel nearer or farther (and so not the slot).
    bool adjustHeldVessel(bool shiftHeld, float wheel);
    // Every frame while a vessel is held; leftHeld false when the click went elsewhere.
    void useLiquidVessel(bool leftHeld, bool shiftHeld, float dt);
    // posture 0..6; false, with the reason as the notice, when refused.
    bool changePosture(int32_t posture);
    // R at a bed.
    void sleepUntilMorning();
    // send: send the chat line (it stays open when the send fails); else only close it.
    void sendChat(bool send);
    // The line under the reticle: group 0 pickups, radar and vessels; 1 furniture,
    // vehicles and props; 2 lights and building; 3 seats and vehicles; negative all four
    // in that order. Empty: no prompt.
    std::string interactionPrompt(int32_t group);
    std::string vesselPrompt();
    std::string furniturePrompt();
    std::string vehicleInspectPrompt();
    std::string salvagePropPrompt();
    std::string buildingPrompt();
    // R starts sleep at a bed (rather than serving the saw, a weapon or a vessel).
    bool sleepKeyAvailable();

    // Cameras and aim. Each is worked out anew from the World and the view settings.
    // The camera the player sees through.
    ViewCamera viewCamera();
    // The view from the seat of a player-built vehicle, or behind that vehicle.
    ViewCamera vehicleSeatCamera();
    // The camera whose centre ray the hands aim with; in third person on foot it runs
    // from the character's eyes to what the screen centre shows.
    ViewCamera aimCamera();
    ViewRay viewRay();
    // The liquid vessel under the reticle within 4.5 m; none while seated, building,
    // wiring or holding an assembly.
    VesselTarget pickReticleTarget();
    // The salvage prop under the reticle within reach (metres), unless a drawn surface
    // lies more than 0.06 m in front of it.
    AimedProp aimedSalvageProp(float reach);

    // Performance monitor, overlay and recording.
    // Takes a process sample and the client's update counters at most once a second and
    // turns them into the CPU percentage and per-second rates (none at the first sample).
    void sampleProcessStats();
    // The F3 panel of the current page; reads only.
    void drawPerformanceOverlay();
    // F6: starts a new recording file or closes the open one; the outcome is the notice.
    void togglePerformanceRecording();
    // Once a frame after the frame is committed: a row when a second has passed since the
    // last; a failed write ends the recording with a notice.
    void updatePerformanceRecording();

    // Held vessels and hand light.
    // Playing on foot with the hands free of tools and builds, the selected slot holding
    // a liquid container (empty or not).
    bool isHoldingLiquid() const;
    // The tilt and hold offset return to zero when the selected slot or its item kind
    // changes; the pour timer and flowing flag then too, and whenever no vessel is held.
    void resetHeldVesselState();
    // Poses the held vessel, finds its target and fills the pour preview.
    void updateHeldVesselTarget();
    // The carried lamp that lights the scene (a copy of the selected item, count 1), or
    // the empty item record.
    ItemRecord heldLanternLight() const;

    // HUD.
    // The play HUD after the world view: information cache, overlay, gauge strip, item
    // cards and, on F3, the performance overlay on top.
    void drawHud();
    // The occupied vehicle's gauge strip while seated with the gauge HUD option on.
    void drawVehicleGauges();
    // The F hint's action: drinking or eating what is held, drinking from the aimed
    // vessel; empty when F does neither.
    std::string eatDrinkActionText();
    // The Fuel filler under the reticle within 3.5 m; 0 none, and always 0 while
    // building, wiring, holding an assembly or seated.
    int32_t aimedFuelFiller();
    // The first non-empty cached prompt line; empty when all are.
    std::string cachedPromptText() const;
    // The cache refresh that opens each HUD frame: due phases run within 1.5 ms.
    void refreshHudInformation();
    // One phase 0..5 of the cache.
    void runHudInformationPhase(int32_t phase);
    // The held and looking cards, the filler line and the aimed-thing card for the Fuel
    // filler aimed at (0 none); nothing shown off the playing screen or off foot.
    HudCards hudCards(int32_t fillerId) const;
    // The cards for the filler under the reticle.
    void drawHudCards();
    void drawHudCards(const HudCards& cards);

    World world;
    Options options;
    std::filesystem::path saveRoot;  // absolute, no trailing separator
    Renderer renderer;
    Ui ui;
    Hud hud;
    Screen screen = Screen::MainMenu;
    // Each screen's drawing and keys, from the program's entry; an App without it shows
    // the world alone and reacts to no screen's keys.
    ScreenTable screenTable{};
    Screen optionsReturnScreen = Screen::MainMenu;  // where the options pages go back to
    // Where the journeys' BACK goes while a journey is open: the main menu when they were
    // opened from it, else the pause screen.
    Screen loadJourneyReturnScreen = Screen::Pause;
    bool running = true;                            // cleared to quit; only self-tests set it again
    bool worldOpen = false;      // a single-player journey, or online the server's world, is shown
    std::string journeyId;       // save-slot identifier of the open journey; empty = none
    std::string notice;
    std::string newWorldName = "Wanderer";
    std::string newSeedText = "1977";
    float noticeTime = 0.0f;           // seconds left; shown while above 0
    unsigned long long noticeFirstFrame = 0;  // presented frame that first shows the notice
    float autosaveTimer = 0.0f;        // seconds since the last autosave attempt
    // The open journey as this session last saved it (journey id and World); a close
    // that finds the World unchanged writes no second, identical save.
    std::string lastSavedJourneyId;    // empty = nothing saved yet
    World lastSavedWorld;
    float screenshotToastTime = 0.0f;  // seconds left
    bool buildMode = false;
    bool newExperimentalCamp = true;
    bool newHunger = true;
    bool newThirst = true;
    float seatedChaseDistance = 0.0f;   // metres
    float thirdPersonDistance = 0.0f;   // metres
    float newDayMinutes = 48.0f;        // a full day and night
    float newNightShare = 0.5f;         // 0..1
    int32_t selectedHotbarSlot = 4;     // 0..6
    int32_t lastWreckCellX = INT_MAX;   // 64 m cell last scanned; INT_MAX = none
    int32_t lastWreckCellZ = INT_MAX;
    int32_t selectedSnapshot = -1;      // into the selected journey's saves; -1 none
    bool snapshotChosen = false;
    World savePreviewWorld;
    bool selectedSnapshotValid = false;
    std::string selectedSnapshotError;
    int32_t selectedJourney = 0;        // into saveList
    int32_t snapshotListScroll = 0;
    int32_t focusedFieldId = -1;        // text field with the keyboard focus; -1 none
    int32_t newHeatLevel = 2;           // 0..3
    std::vector<PlaythroughEntry> saveList;
    std::set<std::string> tickedJourneys;             // journey ids ticked for deletion
    std::vector<PlaythroughEntry> journeysToDelete;  // awaiting the confirmation, in list order
    int32_t deleteListScroll = 0;
    Audio audio;
    std::string assetsDirectory;  // no trailing separator
    bool hudHidden = false;            // F10
    bool screenshotRequested = false;  // F12, taken by the draw
    int32_t heldAssembly = 0;          // assembly id; 0 = nothing held
    int32_t placementAttachTarget = 0;  // the part aimed at on the first storage corner; 0 none
    int32_t sawMode = 2;               // 0 rip, 1 filet, 2 crosscut; R cycles it
    float sawOffset = 0.0f;            // metres added along the cut axis, 0.125 per wheel step; 0 after a cut or R
    std::optional<World> heldRestoreWorld;  // the World as it was when the assembly was grabbed offline
    AssemblyHold hold;
    // Build mode settings, kept between frames.
    bool jeepAttachment = true;   // a miss attaches the preview to the built-in jeep
    bool surfaceSnap = true;      // surface and factory-slot snapping
    bool gridSnap = false;        // the 0.125 m grid
    float placementYaw = 0.0f;    // radians
    float placementPitch = 0.0f;
    float placementRoll = 0.0f;
    float heightOffset = 0.0f;      // metres, -4..6
    float freeAimDistance = 6.0f;   // metres along the aim ray when it hits nothing
    float distanceOffset = 0.0f;    // metres along the aim ray, -11..11
    int32_t attachFaceIndex = 0;    // wrapped by the preview part's face count
    int32_t rotationAxisMode = 0;   // 0 face normal, 1 face edge A, 2 face edge B
    // The first storage corner: its build and its point in storageFrame (0.125 m grid).
    bool storageFirstCorner = false;
    bool storageFirstCornerOnJeep = false;
    int32_t storageFirstCornerAssembly = 0;
    // The first click's preview turned with a bearing face; the region hangs the same way.
    // The part aimed at then is kept in placementAttachTarget.
    bool storageFirstCornerPivot = true;
    Vec3 storageFirstCornerPoint;
    GridFrame storageFrame;
    PlacementState placement;        // recomputed by every updateBuildPreview
    PlacementTarget lastPlacementTarget;
    StockDrag stockDrag;
    // The assembly tool's connection mode.
    bool connectionMode = false;
    int32_t linkSource = 0;          // mechanical link source part; 0 = none
    int32_t linkMode = 0;            // mechanicalDriverLink (steering links) or mechanicalDriveLink
    FuelHoseTool fuelHoseTool;
    RumbleController rumble;
    RumbleRules rumbleRules;
    TextFieldState textField;  // belongs to the field with the focus
    net::GameClient client;
    bool online = false;
    bool awaitingFirstSnapshot = true;
    std::string joinAddress = "127.0.0.1:" + std::to_string(net::defaultServerPort);
    std::string joinName = "Wanderer";
    std::string joinPassword;
    std::string joinEndpoint;
    std::string joinIdentity;
    std::vector<RemoteCharacterView> remoteCharacters;  // presented this frame
    std::vector<net::RemotePlayer> receivedRemotes;     // of the newest snapshot
    std::optional<World> newestWorld;  // the newest snapshot's World exactly as received
    std::deque<net::Snapshot> snapshotQueue;  // oldest first, at most net::maxQueuedSnapshots
    CombatPresentation combatPresentation;
    std::string joinedServerKey;       // the joined server's key in the connection profiles
    std::string joinedHostedId;        // the hosted server the session joined; empty for none
    std::string lostHostedId;          // the hosted server whose connection was lost; empty for none
    float lostHostedWatch = 0.0f;      // seconds left to see whether lostHostedId stopped
    double timeSinceSnapshot = 0.0;    // seconds of frame time since a snapshot was taken in
    double displayTime = 0.0;          // seconds of server time the presented World shows
    bool displayTimeValid = false;
    float interpolationDelayMs = 100.0f;
    float displayDelayMs = 0.0f;       // how far the display lags the estimated server time
    BuildReservation buildReservation;
    PostureRequest postureRequest;
    // Steady seconds before which a failed profiles read or write is not tried again,
    // and whether its notice was shown since the last success.
    double profilesRetryTime = 0.0;
    bool profilesFailureShown = false;
    ConnectionProfiles connectionProfiles;
    std::string selectedIdentity;
    std::string selectedServerKey;
    std::string recordedName;
    int32_t browserTab = 0;  // 0 public, 1 history, 2 favourites, 3 join dedicated
    int32_t sortColumn = 0;  // 0 name, 1 status, 2 world, 3 players, 4 ping; others sort by name
    bool sortDescending = false;
    bool recencyOrder = true;         // the history tab keeps join order until a header is clicked
    bool showPasswordServers = true;  // public servers that need a password are listed
    int32_t listScroll = 0;
    bool newCharacterMode = true;
    int32_t savedCharacterScroll = 0;  // first visible character of the Multiplayer screen's panel
    std::string favoriteName;         // addFavoriteServer's inputs; no screen draws them
    std::string editingFavorite;      // address of the favourite being edited; empty = a new one
    std::optional<SavedCharacter> pendingForgetCharacter;
    RecoveryChoice recoveryChoice;
    bool connectionFormOpen = false;
    bool addressShown = false;
    bool directoryPanelOpen = false;
    bool scrollbarDragging = false;
    bool joinPending = false;
    std::string editingServerKey;
    std::string selectedRowKey;
    std::string connectionName = "Private server";
    std::string directoryUrl = net::defaultDirectoryUrl;
    bool directorySettingLoaded = false;  // server-browser.cfg is read once per App
    std::string currentListUrl;           // the directory URL of the latest refresh
    std::string directoryStatusText;
    bool refreshSuspended = false;
    std::map<std::string, net::ServerListing> statusMap;  // by server key
    std::vector<BrowserRow> publicRows;  // the public tab's rows in result order
    double lastRefreshTime = -1.0;       // GetTime seconds of the last applied results; -1 = none
    // Steady seconds before which a public-list write that failed is not tried again,
    // and whether its notice was shown since the last success.
    double publicRowsRetryTime = 0.0;
    bool publicRowsFailureShown = false;
    net::DirectoryBrowser listBrowser;    // the public list
    net::DirectoryBrowser statusBrowser;  // status checks of saved servers
    std::shared_future<BrowserJoinCheck> browserJoinCheck;  // invalid = none; released only once finished
    PendingJoin pendingJoin;
    float scrollbarGrabOffset = 0.0f;  // layout units below the thumb's top
    std::string directoryUrlText;      // the directory panel's field
    bool browserJoinCheckPending = false;
    std::string fpsLimitText = "60";
    int32_t startupAntiAliasing = 4;  // 0 or 4, fixed when the window opens
    bool borderless = false;
    Vector2 savedWindowPosition{0.0f, 0.0f};
    int32_t savedWindowWidth = 1440;
    int32_t savedWindowHeight = 900;
    CursorModeCache cursorMode;
    bool skipNextMouseDelta = false;  // the first motion after a capture does not turn the view
    // Performance monitor, overlay and recording.
    PerformanceMonitor performance;
    ProcessUsageSample processUsage;       // the last process sample
    int64_t lastProcessSampleTime = 0;     // monotonic ns of that sample; 0 = never sampled
    double cpuPercent = 0.0;               // of one core over the last interval
    double decodedPerSecond = 0.0;         // world updates per second, over the last interval
    double receivedPerSecond = 0.0;
    double coalescedPerSecond = 0.0;
    uint64_t previousDecodedTotal = 0;     // the client's running totals at the last sample
    uint64_t previousReceivedTotal = 0;
    uint64_t previousCoalescedTotal = 0;
    bool performanceOverlayVisible = false;  // F3
    int32_t performancePage = 0;             // overlay page 0..3
    std::ofstream performanceRecording;      // open while a recording runs
    std::filesystem::path performanceRecordingPath;  // of the current or last recording
    int64_t recordingStartTime = 0;          // monotonic ns
    int64_t lastRecordingRowTime = 0;        // monotonic ns of the last row, or of the start
    // HUD information cache figures the overlay and the recording show.
    float hudQueryMs = 0.0f;            // wall time of the last refresh loop
    double hudInformationTime = 0.0;    // GetTime seconds of the last phase computed
    // HUD.
    HudInformation hudInformation;
    VesselTarget cachedReticleTarget;  // the reticle target of the cache's last phase 4
    // The clock of the HUD information cache, GetTime seconds; tests set their own.
    std::function<double()> hudClock = [] { return GetTime(); };
    // While set, sendCommand hands every command here instead of to the connection and
    // returns its answer, with no cue and no notice: self-tests read what the online
    // branch of an action would send without a server.
    std::function<bool(const ClientCommand&)> commandRecorder;
    HostingManager hostingManager;
    std::vector<ManagedServer> hostedServers;  // as listServers last returned them, in its order
    std::map<std::string, ManagedServerStatus> hostedStatuses;  // by profile identifier
    std::string pendingDeletionId;   // server whose deletion waits for it to save and stop; empty none
    std::string deletionDialogName;
    bool deletionDialogOpen = false;
    std::string selectedHostedId;    // empty = none
    std::string importPathText;
    std::string importNameText = "Imported desert";
    std::string exportInProgressId;  // empty = none
    std::string serverLogText;
    std::string lastExportFolder;
    ManagedServerStatus selectedHostedStatus;
    ServerDashboard hostedDashboard;
    int32_t hostedListPage = 0;      // six rows a page
    float hostingTickTimer = 0.0f;   // seconds toward the next hosting tick at 0.75; 1.0 = next frame
    bool managementOpen = false;
    bool joinViewOpen = false;
    bool serverLogFollow = true;
    bool hostingInputBlocked = false;  // while the slide draws both views
    bool showJoinAddress = false;      // the hosting screens' address fields unmasked
    bool hostingFromMultiplayer = false;
    double hostingSlideStart = -1.0;   // seconds of the window clock; -1 = no slide
    int32_t selectedCharacterId = 0;   // 0 = none
    int32_t characterListScroll = 0;
    int32_t statsMetric = 0;
    int32_t statsWindowSeconds = 60;
    std::string joinAddressText;
    std::string pendingActionName;
    int32_t pendingActionCharacterId = 0;  // 0 = none
    int32_t characterInspectionTab = 0;    // 0 inventory, 1 clothing
    int32_t characterInspectionScroll = 0; // first visible line
    int32_t serverLogScroll = 0;           // first visible visual line
    std::string serverLogWrapText;         // the log text serverLogLines were built from
    float serverLogWrapWidth = 0.0f;       // layout units they were built for
    float serverLogWrapFontSize = 0.0f;
    std::vector<std::string> serverLogLines;
    CharacterAction pendingAction = CharacterAction::Kick;
    net::ServerSettings serverFormSettings;
    std::string serverFormEditedId;  // empty while a new server is being created
    std::string serverSeedText = "1977";
    std::string serverPortText = std::to_string(net::defaultServerPort);
    std::string serverAutosaveText = "300";
    bool serverFormHasWorld = false;  // the edited server already has a world checkpoint
    int32_t serverFormTab = 0;        // 0 WORLD, 1 CONNECTION, 2 PUBLIC LISTING
    bool chatOpen = false;
    std::string chatDraft;
    std::deque<ChatEntry> chatLog;  // newest last, at most 64
    int32_t weaponSelectionMemo = -2;  // weapon slot last reported or applied; -1 none, -2 none known
    int32_t pendingStoragePart = 0;    // 0 none
    uint64_t pendingPropStorageKey = 0;  // 0 none
    int32_t waitedStoragePart = 0;       // the pending openings the wait below belongs to
    uint64_t waitedPropStorageKey = 0;
    float pendingStorageWait = 0.0f;     // seconds the pending opening has waited
    uint64_t pendingStorageNoticeMark = 0;  // serverNoticeCount when the wait began
    uint64_t serverNoticeCount = 0;      // notices received from the server, ever
    std::vector<ActorSound> actorSounds;  // this frame's positional cue sources; kept to reuse its storage
    int32_t workstationPartId = 0;     // the part the workstation screen is about
    bool plywoodPageOpen = false;
    bool storagePageOpen = false;
    int32_t plywoodLengthUnits = 16;     // 1..32 units of 0.125 m
    int32_t plywoodWidthUnits = 16;      // 1..32 units of 0.125 m
    int32_t plywoodThicknessIndex = 2;   // 0..2: 0.125 m halved per step
    int32_t plywoodQuantity = 1;         // 1..99 panels
    bool plywoodUseExisting = false;     // existing plywood may be used as material
    Part bearingDraft;                   // online working copy of the bearing being set
    bool bearingDraftValid = false;
    int32_t inspectedVehicleId = 0;      // build id; 0 or less = the built-in jeep
    int32_t inspectionPage = 0;          // clamped to the row pages every frame
    Screen vesselReturnScreen = Screen::Playing;  // where the vessels screen goes back to
    LiquidEndpoint selectedVessel;       // the vessel whose contents the vessels screen shows
    bool selectedVesselValid = false;
    int32_t vesselListPage = 0;          // first row = page x 8
    bool fieldGuideWorkshop = false;     // the field guide's page: false basic controls; kept between visits
    // Held vessels.
    Part heldVesselPart;                 // the selected vessel as a part, posed every frame
    PoseAngles heldTilt;                 // radians, turned by the middle button
    float holdOffset = 0.0f;             // metres nearer (-) or farther (+), -1.5..1.5
    VesselTarget vesselTarget;           // the vessel the held one is aimed at
    PourPreview pourPreview;
    int32_t pourSlot = -1;               // hotbar slot the pour state belongs to; -1 none
    int32_t pourItemKind = 0;            // item kind seen in that slot
    float pourTimer = 0.0f;              // seconds gathered toward the next pour request
    bool pourActive = false;             // liquid is flowing
    // Frame input, seated controls, righting, weapons and personal actions.
    GamepadStates padStates{};         // the previous frame's pads
    int32_t activePad = -1;            // gamepad driving the player; negative = none
    float rightingHold = 0.0f;         // seconds V has been held; 0 otherwise
    float chopCooldown = 0.0f;         // seconds until the next chop may start
    float chopSwing = 0.0f;            // seconds left of an offline chop's swing
    uint64_t lastChoppedTree = 0;      // tree chopped last offline
    int32_t sentLanternSlot = -2;      // lit lantern's slot last reported; -1 none, -2 not joined
    int32_t sentLanternCharacter = 0;  // the character it was reported for
    int32_t sentWeaponKind = 0;        // item kind of weaponSelectionMemo's weapon; 0 none
    bool sentAim = false;              // shotgun aim last reported or applied
    double weaponSentTime = 0.0;       // GetTime seconds of the last weapon-slot command
    bool siphonMode = false;           // the held vessel draws from the aimed filler
    int32_t radioTarget = 0;           // the radio screen's camp radio id; 0 = the jeep's radar
    // Inventory screen, selection and item actions.
    int32_t openStorageId = 0;           // storage shown beside the pack; 0 = the pack alone
    InventoryGridKind selectionGrid = InventoryGridKind::None;
    int32_t selectionId = 0;             // grid entry id, or the held slot 0..6
    int32_t moveQuantity = 0;            // units of the selected stack meant; 0 = all of it
    bool placeRotated = false;           // the selection goes down turned a quarter
    int32_t storageScrollRow = 0;        // first shown row of the open storage's grid
    int32_t labelStorageId = 0;          // storage whose label is edited; 0 = editor closed
    std::string labelText;               // the label editor's text
    bool rightClickConsumed = false;     // this frame's right click cancelled the selection
    std::optional<TextPanel> hoverCard;  // the card of the item under the pointer, this frame
    int32_t selectedClothingSlot = 0;    // character screen: 0..5
    int32_t characterPreviewPosture = 0; // character screen: 0..8
    float characterPreviewYaw = 0.0f;    // character screen: radians, turned by dragging the portrait
    int32_t savedCharacterPage = 0;      // saved-character chooser: first row = page x 6

private:
    // The parts of update, in the order it runs them; dt in seconds.
    // The listener, the audio engine and the actors' cues, timed into the audio scope.
    void updateAudio(float dt);
    // Online, opens the storage a use of a part or a register asked the server for once
    // the World has it; gives up when the part is gone, the server sent a notice (its
    // refusal) since the request, or after 5 s. noticesBeforeSession: serverNoticeCount
    // before this frame's session update.
    void updatePendingStorages(float dt, uint64_t noticesBeforeSession);
    // The inventory screen on the storage, the selection cleared.
    void openPendingStorage(int32_t storageId);
    // The keys of the current screen through the screen table; on the playing and
    // inventory screens their frame.
    void updateScreenKeys(float dt);
    void updateBuildModeKeys(float dt);
    // seatClickUsed: this frame's left press opened or closed something from the seat.
    void updateOrdinaryTools(float dt, bool seatClickUsed);
    // Counts the frame toward the autosave interval and saves offline once it is reached.
    void autosaveStep(float dt);
    // The assembly tool's connection mode off with its link and hose selections.
    void resetConnectionTool();
    // Build mode, the assembly tool's connection mode and the placement preview end
    // when the player sits down.
    void leaveBuildingForSeat();
    // Stores the screen with the common steps of every screen change.
    void storeScreen(Screen next);
    // The full-layout backdrop of the workstation and inspection screens.
    void drawWorkstationBackdrop();
    void drawWorkbenchMissingPage();
    void drawWorkbenchMainPage(const Part& part);
    void drawViseOrInspectionPage(const Part& part);
    void drawPlywoodPage(const Part& station);
    void drawStorageLinkPage(const Part& station);
    void drawBearingPage(const Part& bearing);
};

}  // namespace korvale
