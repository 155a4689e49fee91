/*
 * Stages a fixed-seed world in the App, looks for a generated fuel station and tests what stands
 * around it. Props and items are read once near the station, and those two lists feed the stock
 * counts, the pallet height and the sheet checks. The three sheet layers are walked from the
 * bottom up, each handing its top height to the next. Results gather in one FixtureReport, whose
 * failure count decides the return value. The functions outside the unnamed namespace work on
 * plain lists, numbers and callbacks, so they need no App.
 */
#include "selftest/world/poi_cleanup_check.h"

// The station is searched in a fresh World rather than staged, so the check proves what
// the generator and the renderer actually produce there. The sheet stack is judged on the
// drawn models: each layer's box must sit on the pallet or the layer below and keep the
// width its yaw gives. No check stops the run; only a missing station ends it.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "render/renderer/geometry_probes.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/site_items.h"
#include "world/building_layout.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr uint32_t palletSerial = 2723;
// Layer n of the stack has serial 2335 + n, so layers 0 to 2 are 2335, 2336 and 2337.
constexpr uint32_t firstSheetSerial = 2335;
constexpr float propRadius = 22.0f;
constexpr float itemRadius = 25.0f;

// Replaces the App's whole World, so nothing of the earlier one survives. The held assembly is
// cancelled first, while the World it belongs to is still in place.
void stageStationWorld(App& app)
{
    app.cancelHeldAssembly();
    app.world = World{};
    World& world = app.world;
    world.seed = 1977;
    world.generation = 4;
    world.contentRevision = 4;
    world.campEnabled = false;
    world.jeepPresent = false;
    // Well outside the station search, which reaches at most 3600 + 1100 = 4700 m from the origin
    // along either axis.
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    world.initialStockAdded = true;
    world.outfitChestAdded = true;
    world.campLampAdded = true;
    world.weaponsCratePlaced = true;
    world.hungerEnabled = false;
    world.thirstEnabled = false;
    world.heatSeverity = 0;
    world.timeOfDay = 10.0f;
}

// Scans a 5 x 5 grid of centres from -3600 to 3600 m in 1800 m steps. The result is the first
// station in scan order, not the one nearest the origin; on failure the output argument is left
// untouched.
bool findStation(const World& world, PointOfInterest& station)
{
    for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; ++j) {
            for (const PointOfInterest& site :
                 world.pointsOfInterestNear(1100.0f, Vec3{1800.0 * i, 0.0, 1800.0 * j})) {
                if (site.kind == kindValue(SiteKind::FuelStation)) {
                    station = site;
                    return true;
                }
            }
        }
    }
    return false;
}

// Matches site and serial together. The pointer refers into the given vector, so it is valid only
// while that vector is alive and unchanged; null means the item is absent.
const WorldItem* stationItem(const std::vector<WorldItem>& items, uint64_t siteId, uint32_t serial)
{
    for (const WorldItem& item : items) {
        if (isSiteItem(item.id, siteId) && generatedSerial(item.id) == serial) {
            return &item;
        }
    }
    return nullptr;
}

// One layer's three checks and its information line; returns the support height the next
// layer rests on, or the given one when the layer is missing.
float checkSheetLayer(App& app, FixtureReport& report, const std::vector<WorldItem>& items, uint64_t siteId, int layer,
                      float support)
{
    const WorldItem* found = stationItem(items, siteId, firstSheetSerial + static_cast<uint32_t>(layer));
    // A missing layer counts as one failure and passes the old support on, so the layer above is
    // still judged, against the last height known.
    if (found == nullptr) {
        expect(report, false, "Authored sheet exists for render support check");
        return support;
    }
    const WorldItem& item = *found;
    const Vec3 rest = app.renderer.worldItemRestPosition(app.world, item);
    const std::array<double, 6> box = app.renderer.worldItemBounds(app.world, item);
    // The box holds the minimum corner in 0 to 2 and the maximum in 3 to 5, so box[1] is the
    // sheet's underside. It may dip 1 mm below the support, while the resting height must match
    // the stored one within 0.1 mm.
    expect(report, std::abs(rest.y - item.y) < 0.0001 && box[1] >= support - 0.001,
           "Actual rendered sheet remains above its pallet or preceding sheet support");

    // A copy with all turns removed yields the model's own width and depth, which the nominal
    // measurements need not equal.
    WorldItem unrotated = item;
    unrotated.yaw = 0.0f;
    unrotated.pitch = 0.0f;
    unrotated.roll = 0.0f;
    const std::array<double, 6> flat = app.renderer.worldItemBounds(app.world, unrotated);
    const double sourceWidth = flat[3] - flat[0];
    const double yaw = item.yaw;
    // The X extent of a rectangle turned about the vertical axis. With width 2 and depth 1, a yaw
    // of 30 degrees gives 0.866 * 2 + 0.5 * 1 = 2.232. Pitch and roll do not enter, so the formula
    // suits sheets lying flat.
    const double expectedX = std::abs(std::cos(yaw)) * sourceWidth + std::abs(std::sin(yaw)) * (flat[5] - flat[2]);
    const double renderedX = box[3] - box[0];
    const double tolerance = orientationTolerance(item.x);
    report.report << "Sheet layer " << layer << ": nominal width=" << item.measurements.y
                  << " actual source width=" << sourceWidth << " expected yawed X=" << expectedX
                  << " rendered X=" << renderedX << " tolerance=" << tolerance << '\n';
    expect(report, std::abs(renderedX - expectedX) <= tolerance,
           "Actual sheet draw transform preserves the authored stack orientation");

    expect(report,
           showsPerforatedCorrosion(item.finish, [&app, &item] { return app.renderer.modelStatsForKey(0, item.finish); }),
           "Weathered station sheets use the existing perforated corrosion mesh");
    // The item's y is its centre and measurements.z its thickness: a 0.02 m sheet centred at 0.30
    // supports the next one at 0.31. This is the stored size, not the drawn box.
    return static_cast<float>(item.y + static_cast<double>(item.measurements.z) / 2.0);
}

}  // namespace

// Both serial ranges include their ends; 2330 to 2334 lie between them and count as neither. Other
// sites' items are dropped before their serial is read.
StationStock countStationStock(const std::vector<WorldItem>& items, uint64_t siteId)
{
    StationStock stock;
    for (const WorldItem& item : items) {
        if (!isSiteItem(item.id, siteId)) {
            continue;
        }
        const uint32_t serial = generatedSerial(item.id);
        if (serial >= 2300 && serial <= 2329) {
            ++stock.supplies;
        } else if (serial >= firstSheetSerial && serial <= firstSheetSerial + 2) {
            ++stock.sheets;
        }
    }
    return stock;
}

// The prop's position is its centre, so half the height is added: a centre at 0.07 and a height of
// 0.14 give 0.14. Without a pallet the bottom sheet is judged against height 0.
float stackPalletTop(const std::vector<WorldProp>& props)
{
    for (const WorldProp& prop : props) {
        if (prop.kind == palletPropKind && generatedSerial(prop.id) == palletSerial) {
            return static_cast<float>(prop.position.y + prop.size.y / 2.0);
        }
    }
    return 0.0f;
}

// Near x = 1800 neighbouring floats are about 0.000122 apart, giving a tolerance of about 0.00037.
// Near x = 10 three spacings are only about 0.000003, so the 0.00001 floor applies.
double orientationTolerance(double x)
{
    const float magnitude = static_cast<float>(std::abs(x));
    const double spacing = static_cast<double>(std::nextafter(magnitude, std::numeric_limits<float>::infinity())) -
                           static_cast<double>(magnitude);
    return std::max(0.00001, 3.0 * spacing);
}

// The wear test comes first, so below 0.58 the callback is not invoked and may even be empty. From
// 0.58 up it must be callable.
bool showsPerforatedCorrosion(const Finish& finish, const std::function<SheetFinishStats()>& statistics)
{
    return finish.wearB >= 0.58f && statistics().perforations > 0;
}

bool runPoiCleanupCheck(App& app, std::ostream& stream, const PoiCleanupCheckHooks& hooks)
{
    FixtureReport report{stream};
    stageStationWorld(app);
    PointOfInterest station;
    const bool found = findStation(app.world, station);
    expect(report, found, "Find a natural gas station in the current mountain world");
    if (!found) {
        return false;
    }
    // Runs before props and items are read, so whatever the hook changes is seen by the checks
    // below.
    if (hooks.stationFound) {
        hooks.stationFound(app.world, station);
    }
    const Vec3 s{station.x, station.y, station.z};
    app.world.playerPosition = Vec3{s.x, s.y, s.z - 7.0};
    app.screen = App::Screen::Playing;
    app.worldOpen = true;
    app.hudHidden = true;
    app.buildMode = false;
    app.connectionMode = false;
    app.placement = PlacementState{};
    app.noticeTime = 0.0f;

    const std::vector<WorldProp> props = app.world.propsNear(propRadius, s);
    const auto shelves = std::count_if(props.begin(), props.end(),
                                       [](const WorldProp& prop) { return prop.kind == shelvingPropKind; });
    expect(report, shelves == 3, "Station renders three recoverable shop shelves");

    const std::vector<WorldItem> items = app.world.worldItemsNear(itemRadius, s);
    const StationStock stock = countStationStock(items, station.id);
    expect(report, stock.supplies >= 11, "Convenience supplies occupy shelves");
    expect(report, stock.sheets == 3, "Outdoor salvage stack contains three real collectible sheets");

    const std::filesystem::path views = captureFolder(app, "poi-views");
    const auto capture = [&](const std::string& fileName, float fovy, const Vec3& eye, const Vec3& target) {
        SceneCaptureView view;
        view.frames = 5;
        view.camera = stationCamera(s, eye, target, fovy);
        renderAndCaptureScene(app, report, view, views, fileName, CaptureRule{});
    };
    capture("0734-station-shop.png", 70.0f, Vec3{6.65, 2.4, -6.4}, Vec3{-2.4, 0.95, -12.2});
    capture("0734-station-salvage.png", 52.0f, Vec3{17.0, 3.6, -5.6}, Vec3{10.5, 0.4, -10.2});
    capture("0734-station-exterior.png", 52.0f, Vec3{22.0, 12.0, 27.0}, Vec3{0.0, 1.4, -2.0});

    // The order matters: each call returns the height the next layer must rest on, starting from
    // the pallet top.
    float support = stackPalletTop(props);
    for (int layer = 0; layer < 3; ++layer) {
        support = checkSheetLayer(app, report, items, station.id, layer, support);
    }

    std::string message;
    const std::string text = serializeWorld(app.world, message);
    World reloaded;
    // Empty text means nothing was serialized, so parsing is skipped and the check fails. Of the
    // reloaded World only the content revision is compared.
    const bool read = !text.empty() && deserializeWorld(text, reloaded, message);
    expect(report, read && reloaded.contentRevision == 4, "Current station showcase saves and reloads");

    stream << "Natural station: seed=" << app.world.seed << " id=" << station.id << " position=" << station.x << ','
           << station.y << ',' << station.z << '\n';
    app.hudHidden = false;
    writeSummary(report, SummaryForm::CountFirst, " POI application");
    return report.failures == 0;
}

}  // namespace korvale
