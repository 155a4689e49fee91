/*
 * Begins a journey with the experimental camp through the App, then checks the stock of the
 * resulting World and photographs it. Installed parts and loose items are counted apart, so a
 * missing or doubled vehicle, bench or filler shows as a wrong number. The save text serves as a
 * fingerprint of the World, once around a second stock call and once through a load. A failed
 * check is counted and the run goes on, except that a missing reference bus ends it early because
 * later steps need its id.
 */
#include "selftest/vehicles/camp_stock_check.h"

// Works on the live App and leaves the new journey open: only the view settings of the
// captures are changed directly, everything else goes through Begin Journey and the
// World's own actions.

#include <string>

#include "app/core/app.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/terrain_waits.h"
#include "sim/construction/part_kind.h"
#include "world/game_version.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {

namespace {


// Counts over all builds of the World; loose items are not included.
int partCount(const World& world, int32_t kind)
{
    int count = 0;
    for (const Part& part : world.parts) {
        if (part.kind == kind) {
            ++count;
        }
    }
    return count;
}

// Adds up the stack counts, not the entries: one entry of 12 and one of 6 give 18, just like
// eighteen single ones.
int looseAmount(const World& world, int32_t itemKind)
{
    int amount = 0;
    for (const LooseItem& loose : world.looseItems) {
        if (loose.item.kind == itemKind) {
            amount += loose.item.count;
        }
    }
    return amount;
}

// The terrain wait comes before the export, or the picture could show unfinished ground. Both
// steps write to the same report, so a terrain that is not ready within the limit counts as a
// failure of its own.
void capture(App& app, FixtureReport& report, const std::filesystem::path& directory, const std::string& fileName,
             const std::string& caption, const Vec3& eye, const Vec3& target)
{
    TerrainWaitView view;
    view.camera = campStockCamera(eye, target);
    view.bar = captionBars::campStock;
    view.caption = caption;
    view.limit = 300;
    view.readinessSentence = "Fresh-camp terrain is ready before the validation capture";
    waitForTerrain(app, report, view);
    captureAfterWait(report, directory, fileName, "Fresh-camp screenshot exports");
}

}  // namespace

bool runCampStockCheck(App& app, std::ostream& stream, const std::filesystem::path& reportDirectory,
                       const CampStockCheckHooks& hooks)
{
    FixtureReport report{stream};
    // Fills in the choices for a new journey before it is begun. The fixed seed and settings give
    // every run the same starting point.
    app.newWorldName = "Midget Workshop - " + std::string(gameVersion);
    app.newSeedText = "1977";
    app.newExperimentalCamp = true;
    app.newHeatLevel = 0;
    app.startNewJourney();
    if (hooks.staged) {
        hooks.staged(app.world);
    }
    World& world = app.world;

    expect(report, app.worldOpen && world.campEnabled && world.initialStockAdded,
           "Production Begin Journey creates and populates a fresh experimental camp");
    expect(report,
           partCount(world, kindValue(PartKind::BusFrame)) == 1 &&
               partCount(world, kindValue(PartKind::ReferenceBusFrame)) == 1 &&
               partCount(world, kindValue(PartKind::TrailerBed)) == 1 &&
               partCount(world, kindValue(PartKind::RoadsterFloor)) == 1,
           "Fresh camp contains both buses, the Midget roadster and trailer");
    expect(report,
           partCount(world, kindValue(PartKind::BusBench)) == 18 &&
               partCount(world, kindValue(PartKind::RemoteFuelFiller)) == 2,
           "Reference bus and Midget each include a linked filler, with eighteen installed bus benches");
    // Counts the loose benches only; with the eighteen installed ones checked above, the World
    // holds 36.
    expect(report, looseAmount(world, kindValue(ItemKind::BusBench)) == 18,
           "Eighteen spare two-person benches are available outside");
    expect(report,
           !world.looseItems.empty() && looseAmount(world, kindValue(ItemKind::DiningChair)) == 2 &&
               looseAmount(world, kindValue(ItemKind::RemoteFuelFiller)) == 2,
           "Two distinct dining chairs and two remote-filler spares are available");

    // The first frame in list order names the bus, also when there are more.
    int32_t bus = 0;
    bool busFound = false;
    for (const Part& part : world.parts) {
        if (part.kind == kindValue(PartKind::ReferenceBusFrame)) {
            bus = part.assemblyId;
            busFound = true;
            break;
        }
    }
    // Nothing of the view settings has been changed yet, so leaving here needs no clean-up.
    if (!expect(report, busFound, "Reference bus exists for normal control inspection")) {
        return false;
    }
    expect(report, world.isParkingBrakeSet(bus), "New reference bus starts parked");
    bool hosed = false;
    for (const FillHose& hose : world.fillHoses) {
        const Part* filler = world.findPart(hose.fillerPart);
        // One hose whose filler sits on this bus is enough; a hose whose filler part cannot be
        // found is passed over.
        hosed = hosed || (filler != nullptr && filler->assemblyId == bus);
    }
    expect(report, hosed, "Factory fuel filler is connected to the tank fill opening");

    std::string message;
    const std::string textA = serializeWorld(world, message);
    // Called directly a second time. Comparing whole save texts also catches additions of kinds
    // that the counts above do not cover.
    world.addInitialStock();
    const std::string textB = serializeWorld(world, message);
    expect(report, textB == textA, "Repeated camp setup does not duplicate vehicles or spare parts");
    {
        // Loaded into a separate World, so the journey open in the App is left alone.
        World loaded;
        const bool loadedOk = deserializeWorld(textA, loaded, message);
        expect(report, loadedOk && serializeWorld(loaded, message) == textA,
               "Fresh experimental journey round-trips exactly");
    }

    // Clears tools, HUD and notice from the pictures. This comes after the save texts were
    // compared, since the time of day belongs to the World. Only the HUD is switched back at the
    // end.
    app.buildMode = false;
    app.jeepAttachment = false;
    app.connectionMode = false;
    app.placement = PlacementState{};
    app.hudHidden = true;
    world.timeOfDay = 12.0f;
    app.noticeTime = 0.0f;

    const Vec3 s = world.campPosition;
    capture(app, report, reportDirectory, "0742-organized-experimental-camp.png",
            "NEW EXPERIMENTAL CAMP | Named workshop supplies / Midget / buses / trailer", s + Vec3{34.0, 32.0, 34.0},
            s + Vec3{0.0, 1.0, 3.0});
    capture(app, report, reportDirectory, "0742-named-workshop-supply-bays.png",
            "WORKSHOP SUPPLIES | Clothing / cooling & batteries / bodywork / weapons", s + Vec3{-2.0, 5.0, 9.0},
            s + Vec3{-9.0, 0.8, 0.0});

    bool labelled = true;
    for (const Storage& storage : world.storages) {
        // One empty name is enough to make the result false, and it stays false.
        labelled = labelled && !storage.name.empty();
    }
    expect(report, labelled, "All factory storage including vehicle compartments has a persistent label");

    const Assembly* build = world.findAssembly(bus);
    // A bus without a build leaves the zero vector, so the two views below would look at the World
    // origin.
    const Vec3 b = build != nullptr ? build->position : Vec3{};
    capture(app, report, reportDirectory, "0742-fresh-camp-reference-bus.png",
            "NEW EXPERIMENTAL CAMP | Full-length bus + complete spare bench set", b + Vec3{19.0, 12.0, -17.0},
            b + Vec3{2.0, 1.0, 0.5});
    capture(app, report, reportDirectory, "0742-fresh-camp-spares.png",
            "18 bus benches | 2 dining chairs | 2 remote fuel fillers", b + Vec3{12.0, 5.2, -6.0},
            b + Vec3{5.5, 0.6, -0.2});

    // Photographs only the first filler spare in list order. With none there is no picture, but
    // the count of two above has then already failed.
    for (const LooseItem& loose : world.looseItems) {
        if (loose.item.kind == kindValue(ItemKind::RemoteFuelFiller)) {
            const Vec3 f = loose.position;
            capture(app, report, reportDirectory, "0742-fresh-camp-filler-spares.png",
                    "REMOTE FUEL FILLER SPARES | Available through ordinary pickup and placement",
                    f + Vec3{1.1, 0.7, 1.1}, f);
            break;
        }
    }

    app.hudHidden = false;
    writeSummary(report, SummaryForm::Semicolon, "Fresh camp App");
    return report.failures == 0;
}

}  // namespace korvale
