/*
 * Puts a fixed scene on the App and then alternates HUD pictures with checks on vitals, save text,
 * cooling, the radar channel and the screenshot toast. HudSection::run calls its steps on one
 * shared World, and their order matters: legacySave reads the save vitalsThroughSave wrote, and
 * the cooling check starts from the staged body temperature. Old-format text goes from
 * legacyHudSaveText to disk, through SaveStore into a separate World, and on to
 * legacyAdditionsHold, which compares it with the App's World and finds the crate through
 * isPortableCampCrate. withInvalidVitals then spoils that text for a load that has to fail.
 */
#include "selftest/smoke/hud_section.h"

// The section stages its own scene on the App's open journey and never stops: every
// failed check only counts. Its captures share the section's report through the HUD
// capture of the shared support. The old save is derived from the journey's newest save
// with the old format's token counts, so that the load migrations run on a real World;
// it is written beside that save and removed again with the throwing removal, whose
// error leaves the section for the smoke run's handler.

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "render/renderer/renderer.h"
#include "save/save_store.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/world_staging.h"
#include "sim/characters/player_input.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/radio_beacon.h"
#include "sim/mechanics/fluid_mixture.h"
#include "world/game_version.h"
#include "world/item_kind.h"
#include "world/jeep_components.h"
#include "world/storage.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// Both the old text and its spoiled variant are written under this one name, so the single removal
// at the end of legacySave covers both.
constexpr const char* legacyFileName = "manual_20000101_000000.sav";

// Tokens an old save's record line holds, by its first token.
int32_t legacyTokenCount(const std::string& keyword)
{
    // The counts include the keyword itself, because the caller resizes the whole token list:
    // "held" with 6 keeps the word and five values.
    static const std::map<std::string, int32_t> counts{
        {"part", 19}, {"item", 10}, {"held", 6}, {"assembly", 10}, {"beacon", 7}, {"chest", 13}, {"drop", 10},
    };
    const auto found = counts.find(keyword);
    // A keyword without an old count gives -1, which the caller's test for a positive count turns
    // into "leave this line as it is".
    return found == counts.end() ? -1 : found->second;
}

// Removes the first line that starts with prefix, with its line feed.
void removeFirstLineStarting(std::string& text, const std::string& prefix)
{
    // The prefix is compared at line starts, so the same words further along a line are passed
    // over. The callers end their prefix with a blank, which keeps a longer keyword with the same
    // beginning from matching.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (text.compare(at, prefix.size(), prefix) == 0) {
            // The + 1 takes the line feed along, so no empty line stays behind. A last line
            // without a feed is erased up to the end of the text.
            text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
            return;
        }
        if (end == std::string::npos) {
            return;
        }
        at = end + 1;
    }
}

bool near(double value, double expected)
{
    // Both sides are narrowed to float first, so a value that went through float storage is not
    // failed for its lost digits. From 512 upwards neighbouring floats lie at least 6.1e-5 apart,
    // which is more than the tolerance, so there the two must be the same float.
    return std::abs(static_cast<float>(value) - static_cast<float>(expected)) <= 5e-5f;
}

bool near(const Vec3& value, const Vec3& expected)
{
    return near(value.x, expected.x) && near(value.y, expected.y) && near(value.z, expected.z);
}

// Centre and full size, not half extents. The crate's floor, centred at -0.8125 and 0.125 thick,
// spans -0.875 to -0.75, so its upper face meets the storage's lower corner at -0.75.
struct Panel {
    Vec3 position;
    Vec3 size;
};

// The crate's six panels in the build's frame: floor, lid, the two x walls, the two z walls.
const std::array<Panel, 6> cratePanels{{
    {Vec3{0.0, -0.8125, 0.0}, Vec3{1.75, 0.125, 1.75}},
    {Vec3{0.0, 0.8125, 0.0}, Vec3{1.75, 0.125, 1.75}},
    {Vec3{-0.8125, 0.0, 0.0}, Vec3{0.125, 1.5, 1.75}},
    {Vec3{0.8125, 0.0, 0.0}, Vec3{0.125, 1.5, 1.75}},
    {Vec3{0.0, 0.0, -0.8125}, Vec3{1.5, 1.5, 0.125}},
    {Vec3{0.0, 0.0, 0.8125}, Vec3{1.5, 1.5, 0.125}},
}};

bool holdsBusSpares(const InventoryGrid& contents)
{
    // Kind value to total count. The comparison below is between whole maps, so a missing kind, a
    // wrong total or an extra kind fails alike.
    static const std::map<int32_t, int32_t> spares{
        {kindValue(ItemKind::DieselEngine5900), 1},    {kindValue(ItemKind::Speedometer), 1},
        {kindValue(ItemKind::FuelGauge), 1},           {kindValue(ItemKind::BusSkirtCompartment), 4},
        {kindValue(ItemKind::BusCompartmentDoor), 4}, {kindValue(ItemKind::BusWheelArch), 2}};
    std::map<int32_t, int32_t> counted;
    for (const InventoryEntry& entry : contents.entries) {
        // Counts are summed over entries, so four doors in one stack and four single doors are
        // judged the same.
        counted[entry.item.kind] += entry.item.count;
    }
    return counted == spares;
}

int32_t jeepMountedCount(const World& world, PartKind kind)
{
    // Both conditions are needed: a part marked onJeep that belongs to a numbered assembly is not
    // counted as one of the jeep's own.
    return static_cast<int32_t>(std::count_if(world.parts.begin(), world.parts.end(), [&](const Part& part) {
        return part.onJeep && part.assemblyId == 0 && part.kind == kindValue(kind);
    }));
}

bool fullSixtyLitreTank(const Part& tank)
{
    // Gasoline and total volume must both be 60, which leaves no room for a second fluid: 60 of
    // gasoline with 1 of something else would total 61 and fail.
    const FluidMixture mixture = partFluidMixture(tank);
    return tank.contents.stored && std::abs(partLiquidCapacity(tank) - 60.0f) <= 0.001f &&
           std::abs(mixture.gasoline - 60.0f) <= 0.001f && std::abs(mixtureVolume(mixture) - 60.0f) <= 0.001f;
}

// One pass of the section. It borrows the App, counts failures in its own report and remembers the
// window state it has to put back.
class HudSection {
public:
    HudSection(App& app, std::ostream& stream) : app(app), report{stream} {}

    bool run()
    {
        stage();
        // Size and decoration are read before the first capture asks for 1920 by 1080, since
        // afterwards the former values could no longer be recovered.
        width = GetScreenWidth();
        height = GetScreenHeight();
        wasUndecorated = IsWindowState(FLAG_WINDOW_UNDECORATED);
        SetWindowState(FLAG_WINDOW_UNDECORATED);
        SetWindowPosition(0, 0);

        hudCapture(app, report, 1920, 1080, "hud-1080p.png");
        hudCapture(app, report, 1280, 720, "hud-720p.png");
        // These two run before the later steps change the scene: the first writes the save, and
        // the second compares a load of its old form with the World still held by the App.
        vitalsThroughSave();
        legacySave();
        nightAndCooling();
        radarKey();
        buildAndScreenshot();

        // The flag is cleared only when this run set it, so a window that was undecorated before
        // stays so.
        if (!wasUndecorated) {
            ClearWindowState(FLAG_WINDOW_UNDECORATED);
        }
        SetWindowSize(width, height);
        writeSummary(report, SummaryForm::Semicolon, "HUD");
        return report.failures == 0;
    }

private:
    App& app;
    FixtureReport report;
    int width = 0;
    int height = 0;
    bool wasUndecorated = false;

    Vec3 standPoint() const
    {
        // The height comes from the current World's seed, so stage() has to replace the World
        // before it asks for this point.
        return Vec3{12.0, terrainHeight(app.world.seed, 2, 12.0, 22.0), 22.0};
    }

    void stage()
    {
        // Replacing the World does not reset the App's own state. Build mode, placement, held
        // assembly and notice time are therefore cleared one by one below, or an earlier section's
        // leftovers could enter the captures.
        app.world = World{};
        app.worldOpen = true;
        app.screen = App::Screen::Playing;
        app.buildMode = false;
        app.placement = PlacementState{};
        app.performanceOverlayVisible = false;
        app.noticeTime = 0.0f;
        app.hudHidden = false;
        app.heldAssembly = 0;
        app.hold = App::AssemblyHold{};
        app.heldRestoreWorld.reset();
        // Slots count from 0, so this selects the wrench in the hotbar staged below.
        app.selectedHotbarSlot = 1;

        World& world = app.world;
        world.playerPosition = standPoint();
        world.playerYaw = 0.4f;
        world.playerPitch = -0.08f;
        // The staged vitals differ from the 100, 100 and 37 that a save without vitals must load
        // with. A reload that fell back to those defaults would therefore fail the comparison with
        // 55, 55 and 24.
        world.hunger = 55.0f;
        world.thirst = 55.0f;
        world.bodyTemperature = 24.0f;
        world.heatStress = 64.0f;
        world.health = 72.0f;
        world.timeOfDay = 10.4f;
        world.dayCount = 2.0f;
        world.hotbar = Hotbar{heldItem(kindValue(ItemKind::Hammer)),
                              heldItem(kindValue(ItemKind::Wrench)),
                              heldItem(kindValue(ItemKind::HandSaw)),
                              ItemRecord{},
                              heldItem(kindValue(ItemKind::GasolineEngine1600)),
                              heldItem(kindValue(ItemKind::Wheel)),
                              heldItem(kindValue(ItemKind::SmallChestHardware))};
    }

    // Steps 3 and 4.
    void vitalsThroughSave()
    {
        expect(report, app.saveJourney(false), "Independent HUD vital values save");
        report.report << "HUD save: " << app.notice << '\n';
        const SaveStore store{app.saveRoot};
        bool loaded = false;
        World reloaded;
        for (const PlaythroughEntry& journey : store.listPlaythroughs()) {
            if (journey.id == app.journeyId && !journey.saves.empty()) {
                // The load goes into a fresh World, not the App's, so the values compared below
                // cannot be left over from the running scene.
                reloaded = World{};
                std::string failure;
                loaded = store.load(journey.saves.front().path, reloaded, failure);
            }
        }
        // Exact comparison is possible because 55 and 24 are whole numbers that a float holds
        // exactly and the text form can carry without rounding.
        expect(report, loaded && reloaded.hunger == 55.0f && reloaded.thirst == 55.0f &&
                           reloaded.bodyTemperature == 24.0f,
               "HUD hunger, thirst and body state reload independently");
    }

    // Steps 5 to 8.
    void legacySave()
    {
        const SaveStore store{app.saveRoot};
        std::filesystem::path newest;
        for (const PlaythroughEntry& journey : store.listPlaythroughs()) {
            if (journey.id == app.journeyId && !journey.saves.empty()) {
                newest = journey.saves.front().path;
            }
        }
        // Nothing is counted here, because without a listed save the reload check before this one
        // has already failed.
        if (newest.empty()) {
            return;
        }
        std::ifstream in(newest, std::ios::binary);
        std::ostringstream saved;
        saved << in.rdbuf();
        std::string legacy = legacyHudSaveText(saved.str());
        const std::filesystem::path legacyPath = newest.parent_path() / legacyFileName;
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the load opens the file.
        std::ofstream(legacyPath, std::ios::binary | std::ios::trunc) << legacy;

        World old;
        std::string failure;
        const bool loaded = store.load(legacyPath, old, failure);
        expect(report, loaded && old.hunger == 100.0f && old.thirst == 100.0f && old.bodyTemperature == 37.0f &&
                           legacyAdditionsHold(old, app.world),
               "0.4.8 save without vitals loads with safe defaults and only authorized fuel tank/instrument/retrofit "
               "and portable-camp additions");
        if (!loaded) {
            report.report << "Legacy HUD fixture error: " << failure << '\n';
        }

        // The inserted vitals line is all that separates this text from the one loaded above, so
        // once that load has passed, a refusal here can be put down to that line.
        legacy = withInvalidVitals(legacy);
        std::ofstream(legacyPath, std::ios::binary | std::ios::trunc) << legacy;
        World invalid;
        expect(report, !store.load(legacyPath, invalid, failure), "Invalid saved HUD values are rejected");
        std::filesystem::remove(legacyPath);
    }

    // Steps 9 and 10.
    void nightAndCooling()
    {
        World& world = app.world;
        const float day = world.ambientTemperature();
        // Only the clock moves between the two readings, from the staged 10.4 to midnight, so the
        // difference of more than 15 degrees comes from the time of day alone.
        world.timeOfDay = 0.0f;
        const float night = world.ambientTemperature();
        expect(report, night + 15.0f < day && !std::isnan(world.bodyTemperature),
               "Night changes environment immediately without overwriting core temperature");
        const float before = world.bodyTemperature;
        // Starting from the staged 24 degrees, this quarter-second step has to end below 24 but
        // above 23.9. A body temperature that jumped to the ambient value would fail the upper
        // limit on the drop.
        world.stepSinglePlayer(PlayerInput{}, true, 0.25f);
        const float after = world.bodyTemperature;
        expect(report, after < before && before - after < 0.1f, "Core temperature follows environment gradually");

        // New values on both sides of the staged 55 make the night picture differ from the daytime
        // ones in its gauges too, not just in its light.
        world.hunger = 12.0f;
        world.thirst = 87.0f;
        world.heatStress = 0.0f;
        world.health = 32.0f;
        world.playerYaw = 2.4f;
        app.selectedHotbarSlot = 6;
        hudCapture(app, report, 1920, 1080, "hud-night-values.png");
    }

    // Steps 12 to 15.
    void radarKey()
    {
        World& world = app.world;
        world.inDriverSeat = true;
        world.inPassengerSeat = false;
        world.seatAssemblyId = 0;
        world.seatPartId = 0;
        world.seatSlot = 0;
        // 2047 has bits 0 to 10 set, so component 10, whose offset is aimed at below, is
        // installed.
        world.jeepComponentMask = 2047;
        // Starting on 8 makes the first press show the wrap to 1 and the second the ordinary step
        // to 2.
        world.jeepRadioChannel = 8;
        world.playerPosition = world.jeepPosition;
        world.playerYaw = 0.0f;
        world.playerPitch = -0.1f;
        app.seatedChaseDistance = 0.0f;
        world.timeOfDay = 12.0f;
        const Vec3 eye = app.renderer.driverEyeAnchor(world);
        const Vec3 radar = jeepComponentOffset(10);
        // Yaw 0 looks along negative z, hence eye minus radar: a radar straight ahead at smaller z
        // gives atan2(0, positive), which is 0. Pitch is negative downwards, so a radar 0.5 below
        // the eye at distance 1 gives about -0.46.
        world.playerYaw = static_cast<float>(std::atan2(eye.x - radar.x, eye.z - radar.z));
        world.playerPitch = static_cast<float>(std::atan2(radar.y - eye.y, std::hypot(radar.x - eye.x, radar.z - eye.z)));
        app.cycleRadarChannel();
        expect(report, world.jeepRadioChannel == 1 && app.screen == App::Screen::Playing,
               "K channel action wraps 8 to 1 without opening a screen");
        app.cycleRadarChannel();
        expect(report, world.jeepRadioChannel == 2 && app.screen == App::Screen::Playing,
               "K channel action advances directly");

        RadioBeacon beacon;
        beacon.id = world.nextBeaconId++;
        beacon.position = Vec3{};
        // After the two presses the jeep listens on channel 2, so the beacon has to send on 2 to
        // be a match in the dashboard picture.
        beacon.channel = 2;
        beacon.transmitting = true;
        beacon.condition = 100.0f;
        beacon.onJeep = false;
        beacon.assemblyId = 0;
        beacon.supportPartId = 0;
        beacon.onRotatingFace = true;
        world.beacons.push_back(beacon);
        app.showNotice("Entered jeep");
        hudCapture(app, report, 1920, 1080, "hud-dashboard-commands.png");

        // The mask still has the radar installed, so what is taken away here is the seat and the
        // aim. The channel must then stay at 2.
        world.inDriverSeat = false;
        world.playerPosition = Vec3{500.0, 0.0, 500.0};
        app.cycleRadarChannel();
        expect(report, world.jeepRadioChannel == 2, "Radar channel action does not run without aiming at a receiver");
    }

    // Steps 16 to 20.
    void buildAndScreenshot()
    {
        World& world = app.world;
        app.buildMode = true;
        app.jeepAttachment = false;
        app.selectedHotbarSlot = 4;
        ItemRecord planks;
        planks.kind = kindValue(ItemKind::WeatheredPlank);
        planks.count = 3;
        world.hotbar[4] = planks;
        // The radar step left the player at (500, 500), so the stand point is set again before the
        // preview is worked out from position, pitch and selected slot.
        world.playerPosition = standPoint();
        world.playerPitch = -0.4f;
        app.updateBuildPreview();
        app.showNotice("Board attached to the build.");
        hudCapture(app, report, 1280, 720, "hud-build-commands.png");

        app.buildMode = false;
        // A known notice is put in place first, so the check can tell that the screenshot left it
        // alone and used the toast's separate timer.
        app.notice = "Existing command notice";
        app.noticeTime = 2.0f;
        app.takeScreenshot();
        expect(report, app.screenshotToastTime == 3.0f && app.notice == "Existing command notice",
               "Screenshot success uses its own timer without replacing command notices");
        hudCapture(app, report, 1920, 1080, "hud-screenshot-notice.png");
        app.screen = App::Screen::OptionsMenu;
        hudCapture(app, report, 1280, 720, "options-screenshot-folder.png");
        app.screen = App::Screen::Playing;

        // 3.1 seconds is just more than the toast's 3.0. The check asks for exactly 0, so the
        // timer has to stop there and not run on to -0.1.
        app.update(3.1f, true);
        expect(report, app.screenshotToastTime == 0.0f, "Screenshot success toast expires");

        app.hudHidden = true;
        hudCapture(app, report, 1280, 720, "hud-hidden.png");
        app.hudHidden = false;
    }
};

}  // namespace

std::string legacyHudSaveText(const std::string& saveText)
{
    std::string text;
    std::istringstream lines(saveText);
    std::string line;
    while (std::getline(lines, line)) {
        // Splitting and rejoining the words is what collapses the blanks. A line without words
        // skips the steps below and comes out empty.
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string token; words >> token;) {
            tokens.push_back(token);
        }
        // Everything from the start line on is dropped, so records after it do not reach the old
        // text.
        if (!tokens.empty() && tokens.front() == "start") {
            text += "END\n";
            break;
        }
        if (!tokens.empty() && tokens.front() == "KORVALE_SAVE") {
            // Guarantees a second token to write to, even when the header is a single word.
            tokens.resize(std::max<std::size_t>(tokens.size(), 2));
            tokens[1] = "6";
        }
        if (!tokens.empty()) {
            const int32_t count = legacyTokenCount(tokens.front());
            if (count > 0) {
                // Padding adds empty tokens, and each still gets its blank below: a "drop" line of
                // 3 tokens grows to 10 and so ends in seven blanks.
                tokens.resize(static_cast<std::size_t>(count));
            }
        }
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            text += (i == 0 ? "" : " ") + tokens[i];
        }
        text += '\n';
    }
    removeFirstLineStarting(text, "vitals ");
    removeFirstLineStarting(text, "character ");
    const std::size_t version = text.find(gameVersion);
    if (version != std::string::npos) {
        text.replace(version, gameVersion.size(), "0.4.8");
    }
    return text;
}

std::string withInvalidVitals(const std::string& legacyText)
{
    const std::string vitals = "vitals 150 20 37\n";
    std::size_t at = 0;
    while (at < legacyText.size()) {
        const std::size_t end = legacyText.find('\n', at);
        // The line is cut out without its feed and compared whole, so a longer line that merely
        // begins with END does not count.
        const std::string line = legacyText.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line == "END") {
            return legacyText.substr(0, at) + vitals + legacyText.substr(at);
        }
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    std::string text = legacyText;
    // Without this feed the vitals words would run on from an unfinished last line and not form a
    // record of their own.
    if (!text.empty() && text.back() != '\n') {
        text += '\n';
    }
    return text + vitals;
}

bool isPortableCampCrate(const World& world, const Storage& storage)
{
    const Assembly* build = nullptr;
    for (const Assembly& assembly : world.assemblies) {
        // An assembly id of 0 or less means the storage stands on no build, so no assembly may
        // match it and the check below refuses the storage.
        if (storage.assemblyId > 0 && assembly.id == storage.assemblyId) {
            build = &assembly;
            break;
        }
    }
    if (build == nullptr || storage.contents.cellCount != 216 || !storage.contents.isValid() ||
        storage.parentPartId == 0 || storage.onJeep || storage.yaw != 0.0f || storage.pitch != 0.0f ||
        storage.roll != 0.0f || !near(storage.minCorner, Vec3{-0.75, -0.75, -0.75}) ||
        !near(storage.maxCorner, Vec3{0.75, 0.75, 0.75}) || build->yaw != 0.0f || build->pitch != 0.0f ||
        build->roll != 0.0f || !holdsBusSpares(storage.contents)) {
        return false;
    }
    std::vector<const Part*> members;
    for (const Part& part : world.parts) {
        if (part.assemblyId == build->id) {
            members.push_back(&part);
        }
    }
    // Sorting by id makes the match with cratePanels independent of the order in the World's part
    // list.
    std::sort(members.begin(), members.end(), [](const Part* a, const Part* b) { return a->id < b->id; });
    if (members.size() != cratePanels.size()) {
        return false;
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Part& panel = *members[i];
        // The floor is the root and the other five hang from it. With a storage parent of 40, the
        // ids must run from 40 to 45, panel 40 has parent 0, and panels 41 to 45 have parent 40.
        const int32_t parent = i == 0 ? 0 : storage.parentPartId;
        if (panel.id != storage.parentPartId + static_cast<int32_t>(i) || panel.kind != kindValue(PartKind::PlywoodPanel) ||
            panel.parentPartId != parent || panel.onJeep || panel.condition != storage.condition ||
            !near(panel.position, cratePanels[i].position) || !near(panel.size, cratePanels[i].size)) {
            return false;
        }
    }
    const Vec3 start = world.campPosition;
    Vec3 place = start + Vec3{5.0, 0.75, 3.0};
    // Both the revision and the name must fit for the second place. With the start point at x 10
    // and z 20 the crate belongs at x 1 and z 21; its centre is 0.93 above the ground and its half
    // height 0.875, so its underside clears the ground by 0.055.
    if (world.contentRevision >= 7 && storage.name == "Bodywork & bus spares") {
        const double x = start.x - 9.0;
        const double z = start.z + 1.0;
        place = Vec3{x, world.groundHeight(x, z) + 0.93, z};
    }
    return near(build->position, place);
}

bool legacyAdditionsHold(const World& loaded, const World& current)
{
    // The crate's six panels, the tank and the two instruments explain nine of the 14 parts when a
    // jeep is present. The other five are held to account by this total alone.
    if (loaded.parts.size() != current.parts.size() + 14) {
        return false;
    }
    int32_t tanks = 0;
    for (const Part& part : loaded.parts) {
        if (part.onJeep && part.assemblyId == 0 && part.kind == kindValue(PartKind::FuelTank)) {
            if (!fullSixtyLitreTank(part)) {
                return false;
            }
            // The count covers the whole loaded World, not just what the load added, so a jeep
            // that ends up with two tanks fails with 2 against 1.
            ++tanks;
        }
    }
    const int32_t expected = loaded.jeepPresent ? 1 : 0;
    if (tanks != expected || jeepMountedCount(loaded, PartKind::Speedometer) != expected ||
        jeepMountedCount(loaded, PartKind::FuelGauge) != expected) {
        return false;
    }
    return std::any_of(loaded.storages.begin(), loaded.storages.end(),
                       [&](const Storage& storage) { return isPortableCampCrate(loaded, storage); });
}

bool runHudSmokeCheck(App& app, std::ostream& report)
{
    return HudSection(app, report).run();
}

}  // namespace korvale
