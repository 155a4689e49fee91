/*
 * Drives the App through its Credits page, then through a staged World with a generated diner and
 * junkyard, and joins both results into one verdict. Each half has its own FixtureReport, so the
 * credits result travels as a bool. The halves run in this order because the second replaces
 * app.world and leaves it in place. Within the second, the pictures come before the stock checks,
 * which take a table out of the World, and the save round trip comes last so that it writes the
 * World with those tables gone.
 */
#include "selftest/world/community_check.h"

// The first half reaches the Credits page only through played input (a click is a mouse
// move, a press and a release around App frames), and its six lines stay out of the
// summary. The second half judges generated sites as they are drawn: each view waits for
// the terrain to settle first, and the stock is counted by its authored ids.

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/state/ui.h"
#include "gfx/input.h"
#include "gfx/window.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/site_items.h"
#include "selftest/support/terrain_waits.h"
#include "sim/mechanics/fluid_mixture.h"
#include "world/building_layout.h"
#include "world/item.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {


// Takes a layout point, not window pixels. The press and the release are each followed by a drawn
// frame, so the page sees the button down in one frame and up in the next; played together, the
// two events would leave no frame with the button down.
void click(App& app, float x, float y)
{
    const ClickPoint point = layoutClickPoint(app.ui, x, y);
    PlayAutomationEvent(AutomationEvent{0, INPUT_MOUSE_POSITION, {point.x, point.y, 0, 0}});
    PlayAutomationEvent(AutomationEvent{0, INPUT_MOUSE_BUTTON_DOWN, {MOUSE_BUTTON_LEFT, 0, 0, 0}});
    app.draw();
    PlayAutomationEvent(AutomationEvent{0, INPUT_MOUSE_BUTTON_UP, {MOUSE_BUTTON_LEFT, 0, 0, 0}});
    app.draw();
}

// Only the update call between the two events sees the key down. The release is played before
// returning so that the key does not stay held for later steps.
void pressKey(App& app, int key)
{
    PlayAutomationEvent(AutomationEvent{0, INPUT_KEY_DOWN, {key, 0, 0, 0}});
    app.update(0.0f, false);
    PlayAutomationEvent(AutomationEvent{0, INPUT_KEY_UP, {key, 0, 0, 0}});
}

// True when all six lines passed.
bool creditsHalf(App& app, const std::filesystem::path& reportDirectory, std::ostream& stream)
{
    // The failure count of this report ends with the function, so passed is what carries a failure
    // to the caller.
    FixtureReport lines{stream};
    bool passed = true;
    // The call stands before "&& passed" here and in line below. Turned round, the first failure
    // would short-circuit the later captures and checks and their lines would be missing.
    const auto capture = [&](const std::string& fileName) {
        passed = communityCapture(app, lines, reportDirectory, fileName) && passed;
    };
    const auto line = [&](bool condition, const std::string& sentence) {
        passed = expect(lines, condition, sentence) && passed;
    };

    // The caller's screen is kept here because the steps below change it several times; it is set
    // again at the end.
    const App::Screen savedScreen = app.screen;
    app.noticeTime = 0.0f;
    app.setScreen(App::Screen::MainMenu);
    capture("0741-main-menu.png");
    // The clicks aim at fixed layout points, so moving either button on its page means changing
    // the numbers here too.
    click(app, 396.0f, 771.0f);
    line(app.screen == App::Screen::Credits, "Main-menu Credits button opens the page");
    capture("0741-credits.png");
    click(app, 288.0f, 784.0f);
    line(app.screen == App::Screen::MainMenu, "Credits Back button returns to main menu");

    // The flag is forced on only while Escape is handled, so the key meets an open world even if
    // none was loaded. It is put back before the result is recorded, since the screen has already
    // changed by then.
    const bool savedWorldOpen = app.worldOpen;
    app.worldOpen = true;
    app.setScreen(App::Screen::Credits);
    pressKey(app, KEY_ESCAPE);
    app.worldOpen = savedWorldOpen;
    line(app.screen == App::Screen::MainMenu, "Credits Escape returns to main even with a loaded world");

    // The size is read before the window shrinks, as it could not be asked for afterwards.
    const int width = GetScreenWidth();
    const int height = GetScreenHeight();
    SetWindowSize(960, 600);
    app.setScreen(App::Screen::Credits);
    capture("0741-credits-960.png");
    SetWindowSize(width, height);
    app.setScreen(savedScreen);
    return passed;
}

// Seed and generation are fixed so that the site search meets the same terrain on each run. The
// flags for first-time additions already stand at true, and heat, hunger and thirst are off.
World communityWorld()
{
    World world;
    world.seed = 1977;
    world.generation = 4;
    // The save round trip at the end compares the reloaded World with this same number, so change
    // both together.
    world.contentRevision = 5;
    world.campEnabled = false;
    world.jeepPresent = false;
    // Far outside the site search, which reaches about 5400 + 1100 = 6500 from the origin along
    // each axis.
    world.campPosition = Vec3{100000.0, 0.0, 100000.0};
    world.initialStockAdded = true;
    world.weaponsCratePlaced = true;
    world.outfitChestAdded = true;
    world.campLampAdded = true;
    world.heatSeverity = 0;
    world.hungerEnabled = false;
    world.thirstEnabled = false;
    world.timeOfDay = 10.0f;
    return world;
}

// The two found flags tell whether a site is real; without them a default PointOfInterest would
// look like a result.
struct Sites {
    PointOfInterest diner;
    PointOfInterest junkyard;
    bool dinerFound = false;
    bool junkyardFound = false;
};

// Queries a grid of 7 by 7 centres, 1800 apart from -5400 to 5400, with a radius of 1100. It keeps
// the first site of each kind in scan order, starting at the negative corner, so the result need
// not be the one nearest the origin. Later sites of a kind already found are ignored.
Sites findSites(const World& world)
{
    Sites sites;
    for (int i = -3; i <= 3; ++i) {
        for (int j = -3; j <= 3; ++j) {
            for (const PointOfInterest& site :
                 world.pointsOfInterestNear(1100.0f, Vec3{1800.0 * i, 0.0, 1800.0 * j})) {
                if (site.kind == kindValue(SiteKind::Diner) && !sites.dinerFound) {
                    sites.diner = site;
                    sites.dinerFound = true;
                } else if (site.kind == kindValue(SiteKind::Junkyard) && !sites.junkyardFound) {
                    sites.junkyard = site;
                    sites.junkyardFound = true;
                }
            }
            if (sites.dinerFound && sites.junkyardFound) {
                return sites;
            }
        }
    }
    return sites;
}

Vec3 sitePosition(const PointOfInterest& site)
{
    return Vec3{site.x, site.y, site.z};
}

// Eye and target are offsets from the site, so the framing holds wherever generation puts it. The
// player is moved to the eye before the wait, so that player and camera agree while the terrain
// settles. The floor line sets the site's own height against the terrain height at the same x and
// z.
void photograph(App& app, FixtureReport& report, const std::filesystem::path& views, const PointOfInterest& site,
                const std::string& fileName, float fovy, const Vec3& eyeOffset, const Vec3& targetOffset)
{
    const Vec3 s = sitePosition(site);
    const Vec3 eye = s + eyeOffset;
    app.world.playerPosition = eye;
    TerrainWaitView view;
    view.camera = perspectiveCamera(eye, s + targetOffset, fovy);
    view.readinessSentence = "Destination terrain finishes background preparation before capture";
    waitForTerrain(app, report, view);
    report.report << siteFloorLine(fileName, site.y,
                                   terrainHeight(app.world.seed, app.world.generation, site.x, site.z));
    captureAfterWait(report, views, fileName, "");
}

bool hasProp(const std::vector<WorldProp>& props, uint64_t id)
{
    for (const WorldProp& prop : props) {
        if (prop.id == id) {
            return true;
        }
    }
    return false;
}

// Checks each authored item near the site, then the total, and last takes one table. The item and
// prop lists are read before anything changes, so the recovery cannot affect the count.
void checkSiteStock(App& app, FixtureReport& report, const PointOfInterest& site)
{
    World& world = app.world;
    const Vec3 s = sitePosition(site);
    const std::vector<WorldProp> props = world.propsNear(23.0f, s);
    const std::vector<WorldItem> items = world.worldItemsNear(26.0f, s);
    int32_t counted = 0;
    for (const WorldItem& item : items) {
        if (!isAuthoredSiteStock(world, item.id, site.id)) {
            continue;
        }
        ItemRecord record = itemOfWorldItem(item);
        // Full condition keeps the wear an item was generated with out of the validity result.
        record.condition = 100.0f;
        expect(report, isValidItemRecord(record), "Salvage is actual valid inventory stock");
        const double renderedY = app.renderer.worldItemRestPosition(world, item).y;
        const double difference = std::abs(renderedY - item.y);
        // Written as a negated "less than" so that a NaN height is printed as a mismatch as well.
        // For example, an authored 1.2 drawn at 1.2002 differs by 0.0002 and is reported. The
        // printed line names the item, which the fixed sentence below cannot.
        if (!(difference < static_cast<double>(1e-4f))) {
            report.report << "Pose mismatch: " << itemKindInfo(item.kind).name << " id=" << item.id
                          << " authoredY=" << item.y << " renderedY=" << renderedY << '\n';
        }
        expect(report, difference < static_cast<double>(1e-4f), "Real renderer retains authored shelf and pile heights");
        ++counted;
    }
    expect(report, boundedThematicStock(site.kind, counted), "Destination has bounded thematic stock");

    // Tries only the first table that belongs to this site. The list is a separate copy, so the
    // table reference stays valid after takeProp changes the World.
    for (const WorldProp& table : props) {
        if (table.kind != tablePropKind || !isSiteItem(table.id, site.id)) {
            continue;
        }
        // The player stands at the table with an empty pack and hotbar, so nothing carried from
        // earlier steps can affect the pickup.
        world.playerPosition = table.position;
        world.pack = InventoryGrid{};
        world.hotbar = Hotbar{};
        std::string message;
        expect(report, world.takeProp(table.id, message), "Real table can be recovered without decorative duplicate");
        // Asks the World again, because props still holds the table from before it was taken.
        expect(report, !hasProp(world.propsNear(23.0f, s), table.id), "Recovered table stays removed");
        break;
    }
    report.report << "Site kind=" << site.kind << " seed=" << world.seed << " id=" << site.id << " at " << site.x
                  << ',' << site.y << ',' << site.z << '\n';
}

}  // namespace

// With a scale of 1.5 and an offset of (10, 20), the layout point (396, 771) gives 604 and 1176.5,
// which is cut to 1176.
ClickPoint layoutClickPoint(const Ui& ui, float x, float y)
{
    return ClickPoint{static_cast<int>(ui.scale * x + ui.offset.x), static_cast<int>(ui.scale * y + ui.offset.y)};
}

// For a junkyard 39 and 41 both fail; for a diner 17 fails and 18 passes. Any kind other than the
// junkyard gets the diner's bound.
bool boundedThematicStock(int32_t siteKind, int32_t count)
{
    return siteKind == kindValue(SiteKind::Junkyard) ? count == 40 : count >= 18;
}

bool runCommunityCheck(App& app, const std::filesystem::path& reportDirectory, std::ostream& stream,
                       const CommunityCheckHooks& hooks)
{
    const bool creditsPassed = creditsHalf(app, reportDirectory, stream);

    FixtureReport report{stream};
    // Must come before the World is replaced, so that it still acts on the old one.
    app.cancelHeldAssembly();
    app.world = communityWorld();
    const Sites sites = findSites(app.world);
    const bool found = expect(report, sites.dinerFound && sites.junkyardFound,
                              "Locate real naturally generated diner and junkyard");
    // Going on would photograph and count around a default-constructed site.
    if (!found) {
        return false;
    }
    // The hook edits app.world itself, so its changes reach the pictures, the stock checks and the
    // save.
    if (hooks.sitesFound) {
        hooks.sitesFound(app.world, sites.diner, sites.junkyard);
    }

    app.screen = App::Screen::Playing;
    app.worldOpen = true;
    app.hudHidden = true;
    app.buildMode = false;
    app.connectionMode = false;
    app.placement = PlacementState{};
    app.noticeTime = 0.0f;

    const std::filesystem::path views = captureFolder(app, "poi-0741-views");
    photograph(app, report, views, sites.diner, "0741-diner-interior.png", 76.0f, Vec3{1.1f, 2.3f, 4.3f},
               Vec3{-0.8f, 1.0f, -2.0f});
    photograph(app, report, views, sites.diner, "0741-diner-exterior.png", 52.0f, Vec3{24.0f, 12.0f, 25.0f},
               Vec3{0.0f, 1.0f, 0.0f});
    photograph(app, report, views, sites.junkyard, "0741-junkyard.png", 53.0f, Vec3{24.0f, 15.0f, 29.0f},
               Vec3{0.0f, 0.7f, 1.3f});
    photograph(app, report, views, sites.junkyard, "0741-junkyard-salvage.png", 66.0f, Vec3{12.8f, 3.8f, 7.2f},
               Vec3{3.0f, 0.5f, -1.4f});
    photograph(app, report, views, sites.junkyard, "0741-junkyard-interior.png", 76.0f, Vec3{3.0f, 2.2f, 11.0f},
               Vec3{0.0f, 0.7f, -2.0f});

    checkSiteStock(app, report, sites.diner);
    checkSiteStock(app, report, sites.junkyard);

    std::string message;
    const std::string text = serializeWorld(app.world, message);
    World reloaded;
    // An empty text skips the read, and a failed read skips the revision comparison, so a default
    // World is never compared.
    const bool read = !text.empty() && deserializeWorld(text, reloaded, message);
    expect(report, read && reloaded.contentRevision == 5, "Revision-five content and collected-state save round trip");

    app.hudHidden = false;
    writeSummary(report, SummaryForm::CountFirst, " POI 0.7.41 application");
    return creditsPassed && report.failures == 0;
}

}  // namespace korvale
