/*
 * Measures corrugated sheets through the renderer's probe calls and photographs staged ones in the
 * App's World. One FixtureReport runs through all steps: a dropped item, bare item records, a
 * filled model cache, placed parts with a preview and a loose item, and finally sawn sheets. Item
 * records feed the probes and Parts feed the pictures and the saw, and the two order their
 * dimensions differently. The caller's World, screen and HUD flag are copied before stage replaces
 * them and are set again before the summary.
 */
#include "selftest/world/corrugation_check.h"

// Profile figures come from the renderer's own sheet models: crests and depth by rays
// down onto the model each path draws, the cache counted as it stands after the
// requests. The saw cuts run in Worlds of their own so that the scene World never holds
// a half-cut sheet; only their offcuts are copied into the last picture.

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "render/renderer/geometry_probes.h"
#include "render/renderer/placement_preview.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/terrain_waits.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/saw_cuts.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// The x and z of the scene's centre, where the terrain height is sampled. offcutLayoutPosition
// writes the same 35 as a literal for z, so moving the scene means changing both.
constexpr double site = 35.0;
// A tenth of a millimetre, as depths are in metres: 0.04005 passes for 0.04 and 0.0402 does not.
constexpr float envelopeTolerance = 0.0001f;

// An item record holds length, width, depth in x, y, z, while a Part's size holds width,
// thickness, length. The sheet staged below as a Part of 2.0 x 0.04 x 3.0 is therefore
// sheetRecord(kind, 3.0f, 2.0f, 0.04f, ...). Swapping length and width would change the expected
// wave count.
ItemRecord sheetRecord(int32_t kind, float length, float width, float depth, float condition, const Finish& finish)
{
    ItemRecord item;
    item.kind = kind;
    item.count = 1;
    item.sizeX = length;
    item.sizeY = width;
    item.sizeZ = depth;
    item.condition = condition;
    item.finish = finish;
    return item;
}

bool envelopeIs(float depth, float expected)
{
    return std::fabs(depth - expected) <= envelopeTolerance;
}

// Any id already in the Part is overwritten with the World's next free one. The change note has to
// follow each edit of the parts list, which is why code here that clears or fills the list
// directly makes the same call.
void pushPart(World& world, Part part)
{
    part.id = world.nextPartId++;
    world.parts.push_back(part);
    notePartListChanged(world);
}

// Replaces app.world, so the caller must have copied it first. The held assembly is cancelled
// while the old World is still there. The lists are cleared after setUpNewWorld so that whatever
// it put in them goes too, and the finished World is then moved in as a whole.
void stage(App& app)
{
    app.cancelHeldAssembly();
    World world;
    world.setUpNewWorld(false);
    world.jeepPresent = false;
    world.campEnabled = false;
    world.parts.clear();
    world.assemblies.clear();
    world.looseItems.clear();
    world.storages.clear();
    notePartListChanged(world);
    world.timeOfDay = 11.0f;
    app.world = std::move(world);
    app.screen = App::Screen::Playing;
    app.hudHidden = true;
    app.worldOpen = true;
    app.buildMode = false;
    app.connectionMode = false;
    app.placement = PlacementState{};
}

// Prints the raw counts the following checks judge, so a failed line can be traced to a number.
// Here "holes" is parentMisses and "open edge" is edgeHoles.
void writeCutLine(std::ostream& out, const std::string& head, const SheetCropStats& stats)
{
    out << head << "rays=" << stats.samples << " mismatch=" << stats.mismatches << " holes=" << stats.parentMisses
        << " open edge=" << stats.edgeHoles << " max height error=" << stats.maxHeightError << '\n';
}

// Turns each part into an item record, the form in which the renderer compares the pieces with the
// uncut sheet.
std::vector<ItemRecord> offcutsOf(const World& world)
{
    std::vector<ItemRecord> pieces;
    for (const Part& part : world.parts) {
        pieces.push_back(itemFromPart(part));
    }
    return pieces;
}

}  // namespace

// The crop window is in fractions of the sheet, so 0.5 is its middle. A piece with origin x 0 and
// size 0.25 is centred at 36.4 + 2 x (0.125 - 0.5) = 35.65 and ends at 35.9. Its neighbour, with
// origin 0.25 and size 0.75, is centred at 36.4 + 0.25 + 0.2 = 36.85 and starts at 36.1, which
// leaves the 0.2 m gap. An uncropped sheet lies exactly at the centre.
Vec3 offcutLayoutPosition(const Finish& crop, double level)
{
    const double cx = crop.cropOrigin.x;
    const double cy = crop.cropOrigin.y;
    const double cw = crop.cropSize.x;
    const double ch = crop.cropSize.y;
    return Vec3{36.4 + 2.0 * (cx + cw / 2.0 - 0.5) + (cx > 0.0 ? 0.2 : 0.0), level,
                35.0 + 3.0 * (cy + ch / 2.0 - 0.5) + (cy > 0.0 ? 0.2 : 0.0)};
}

bool runCorrugationCheck(App& app, std::ostream& stream, const std::filesystem::path& reportDirectory,
                         const CorrugationCheckHooks& hooks)
{
    FixtureReport report{stream};
    const World savedWorld = app.world;
    const App::Screen savedScreen = app.screen;
    const bool savedCaptureView = app.hudHidden;
    std::filesystem::create_directories(reportDirectory);
    stage(app);

    // The view keeps a pointer to the preview and a reference to the caption. Both belong to the
    // caller and last until this call returns, so the rendering must finish inside it.
    const auto capture = [&](const std::string& fileName, const std::string& caption, const WorldCamera& camera,
                             const PlacementPreview& preview) {
        SceneCaptureView view;
        view.frames = 4;
        view.camera = camera;
        view.extras.preview = &preview;
        view.extras.overlay = [&caption] { drawCaptionBar(captionBars::corrugation, caption); };
        renderAndCaptureScene(
            app, report, view, reportDirectory, fileName,
            CaptureRule{CaptureRecording::FixedSentence, "Actual production corrugation screenshot exports"});
    };
    const PlacementPreview noPreview{};

    // Stock dropped with no measurements, straight from the hands.
    {
        World drop;
        drop.playerPosition = Vec3{35.0, 3.0, 35.0};
        // Only kind and count are set, so the sizes keep their defaults; the dropped item is
        // expected to carry three zero measurements.
        ItemRecord raw;
        raw.kind = kindValue(ItemKind::CorrugatedMetalSheet);
        raw.count = 1;
        drop.hotbar[4] = raw;
        std::string message;
        const Vec3 at{35.0, 3.0, 36.0};
        expect(report, drop.dropItem(2, 4, 0, 1, message, 0.0f, 0.0f, 0.0f, at, false),
               "Production drop accepts newly created unmeasured sheet stock");
        // Points into the list below, so the two must stay in the same block. The tag test keeps
        // out items of the same kind that the query returns but that were not dropped.
        const WorldItem* dropped = nullptr;
        const std::vector<WorldItem> near = drop.worldItemsNear(3.0f, at);
        for (const WorldItem& item : near) {
            if (identityTag(item.id) == droppedItemTag && item.kind == kindValue(ItemKind::CorrugatedMetalSheet)) {
                dropped = &item;
                break;
            }
        }
        // The null test comes first, so a drop that failed records a failed line here instead of
        // being dereferenced; the probe below is skipped for the same reason.
        expect(report,
               dropped != nullptr && dropped->measurements.x == 0.0f && dropped->measurements.y == 0.0f &&
                   dropped->measurements.z == 0.0f,
               "Dropped unmeasured sheet reaches the renderer through the real raw nearbyLoot path");
        if (dropped != nullptr) {
            const SheetProbeStats stats = app.renderer.itemModelStats(*dropped);
            stream << "raw dropped stock: production crests=" << stats.crests << ", rendered envelope=" << stats.depth
                   << " m\n";
            // At one wave per 125 mm, eight crests make 1 m of width.
            expect(report, stats.crests == 8 && stats.sharedModel && envelopeIs(stats.depth, 0.04f),
                   "Raw unmeasured loose stock renders the same eight waves and 40 mm envelope as new placed stock");
        }
    }

    for (const float width : {0.5f, 1.0f, 3.0f}) {
        const SheetProbeStats stats = app.renderer.itemRecordModelStats(
            sheetRecord(kindValue(ItemKind::CorrugatedMetalSheet), 5.0f, width, 0.04f, 100.0f, Finish{}));
        stream << "width=" << width << " m length=5 m, production crests=" << stats.crests
               << ", envelope=" << stats.depth << " m\n";
        // One wave per 0.125 m is eight per metre, so the three widths must give 4, 8 and 24
        // crests.
        expect(report, stats.crests == static_cast<int32_t>(std::lround(width * 8.0f)),
               "Actual triangle raycasts find one corrugation every 125 mm");
        // The lower bound on hits makes sure the rays really met a surface.
        expect(report, stats.finite && stats.unitNormals && stats.hits > 100,
               "Measured sheet mesh has finite positions, unit normals and a solid clean surface");
        expect(report, stats.sharedModel && envelopeIs(stats.depth, 0.04f),
               "40 mm stock keeps its depth and shares the placed/preview and loose production mesh");
    }

    // Both depths differ from the 0.04 of new stock by far more than the tolerance, so a renderer
    // that forced the new depth would fail. The wave count must still follow the width alone: 0.5
    // x 8 = 4 and 1.0 x 8 = 8.
    const SheetProbeStats narrow = app.renderer.itemRecordModelStats(
        sheetRecord(kindValue(ItemKind::CorrugatedMetalSheet), 1.75f, 0.5f, 0.03125f, 100.0f, Finish{}));
    const SheetProbeStats square = app.renderer.itemRecordModelStats(
        sheetRecord(kindValue(ItemKind::CorrugatedMetalSheet), 1.0f, 1.0f, 0.125f, 100.0f, Finish{}));
    expect(report,
           narrow.crests == 4 && envelopeIs(narrow.depth, 0.03125f) && square.crests == 8 &&
               envelopeIs(square.depth, 0.125f),
           "Explicit older sheet depths and dimensions survive the fixed-pitch renderer");

    const SheetProbeStats offcut = app.renderer.itemRecordModelStats(
        sheetRecord(kindValue(ItemKind::CorrugatedMetalSheet), 1.75f, 0.375f, 0.04f, 100.0f, Finish{}));
    expect(report, offcut.crests == 3 && offcut.sharedModel,
           "A 375 mm offcut has three full corrugations and the same loose/placed profile");

    // The results are dropped on purpose. The 72 lengths from 1.00 to 1.71 m are there to ask for
    // more models than the 64 the cache may hold.
    for (int j = 0; j <= 71; ++j) {
        app.renderer.itemRecordModelStats(sheetRecord(kindValue(ItemKind::CorrugatedMetalSheet),
                                                      1.0f + 0.01f * static_cast<float>(j), 0.5f, 0.04f, 100.0f,
                                                      Finish{}));
    }
    // This size was first requested in the width loop, so it is asked for again after the 72
    // others. The counts must be read from this last request to show the cache as it ends up: at
    // most 64 models and 32 MiB.
    const SheetProbeStats largest = app.renderer.itemRecordModelStats(
        sheetRecord(kindValue(ItemKind::CorrugatedMetalSheet), 5.0f, 3.0f, 0.04f, 100.0f, Finish{}));
    expect(report, largest.sheetModels <= 64 && largest.sheetBytes <= 33554432u && largest.crests == 24,
           "Sheet cache remains bounded after eviction and reconstructs the maximum sheet correctly");

    // A reference, so everything staged below lands in app.world and is gone once the saved World
    // is set again. Heights start 1.2 above the terrain at the centre.
    World& scene = app.world;
    const float level = terrainHeight(scene.seed, scene.generation, site, site) + 1.2f;
    const double l = level;
    appendPart(scene, corrugationFloor(l));
    // Sizes are width, depth, length. The sheets span x 31.75 to 32.25, 32.75 to 33.75 and 34.75
    // to 37.75, so they do not touch, and they run from left to right as the caption says.
    pushPart(scene, stagedPart(kindValue(PartKind::CorrugatedMetalSheet), Vec3{32.0, l, site}, Vec3{0.5, 0.04, 5.0},
                               100.0f, freshSheetFinish()));
    pushPart(scene, stagedPart(kindValue(PartKind::CorrugatedMetalSheet), Vec3{33.25, l, site}, Vec3{1.0, 0.04, 5.0},
                               100.0f, freshSheetFinish()));
    pushPart(scene, stagedPart(kindValue(PartKind::CorrugatedMetalSheet), Vec3{36.25, l, site}, Vec3{3.0, 0.04, 5.0},
                               100.0f, freshSheetFinish()));
    capture("0742-corrugation-widths.png",
            "125 mm pitch | left: 0.5 m / 4 waves | centre: 1 m / 8 | right: 3 m / 24 | all 5 m long",
            perspectiveCamera(Vec3{38.0, l + 7.0, 41.0}, Vec3{site, l, site}, 48.0f), noPreview);

    // The three placed sheets stay in this picture. They end at z 37.5, and the preview, 1.25 long
    // around 38.3, starts at 37.675, just in front of them.
    LooseItem loose;
    loose.id = scene.nextLooseItemId++;
    loose.position = Vec3{site, l, 38.3};
    loose.item = sheetRecord(kindValue(ItemKind::CorrugatedMetalSheet), 1.25f, 1.0f, 0.04f, 100.0f, freshSheetFinish());
    scene.looseItems.push_back(loose);
    PlacementPreview sheetPreview;
    sheetPreview.active = true;
    sheetPreview.allowed = true;
    sheetPreview.part = stagedPart(kindValue(PartKind::CorrugatedMetalSheet), Vec3{33.0, l + 0.12, 38.3},
                                   Vec3{1.0, 0.04, 1.25}, 100.0f, freshSheetFinish());
    capture("0742-corrugation-preview-loose.png",
            "Same 1 m sheet / eight waves | green placement preview and loose item at the front",
            perspectiveCamera(Vec3{38.0, l + 6.0, 42.0}, Vec3{site, l, 36.0}, 48.0f), sheetPreview);
    // Clearing the parts removes the floor as well, so it is laid again for the offcut picture.
    // nextPartId keeps counting.
    scene.looseItems.clear();
    scene.parts.clear();
    notePartListChanged(scene);
    appendPart(scene, corrugationFloor(l));

    for (const int32_t itemKind : {kindValue(ItemKind::CorrugatedMetalSheet), kindValue(ItemKind::FlatMetalSheet)}) {
        const bool corrugated = itemKind == kindValue(ItemKind::CorrugatedMetalSheet);
        const int32_t partKind =
            corrugated ? kindValue(PartKind::CorrugatedMetalSheet) : kindValue(PartKind::FlatMetalSheet);
        const float thickness = corrugated ? 0.04f : 0.01f;
        World cut;
        cut.playerPosition = Vec3{0.0, 1.0, 1.0};
        // This local copy stays whole after the saw has changed the one in the World; the picture
        // below draws it as the original. Its id is set by hand because the first cut asks for
        // part 1, and nextPartId moves on to 2 to match.
        Part sheet = stagedPart(partKind, Vec3{0.0, 1.0, 0.0}, Vec3{2.0, thickness, 3.0}, 47.0f, rustySheetFinish());
        sheet.id = 1;
        cut.parts.push_back(sheet);
        cut.nextPartId = 2;
        notePartListChanged(cut);
        if (hooks.cutStaged) {
            hooks.cutStaged(cut);
        }
        // The reference both cuts are compared with. Size, condition and finish must match the
        // staged sheet, or the pieces would be measured against a different one.
        const ItemRecord uncut = sheetRecord(itemKind, 3.0f, 2.0f, thickness, 47.0f, rustySheetFinish());

        std::string message;
        expect(report, cut.sawCut(1, static_cast<int32_t>(CutType::WidthRip), message, 0.5f),
               "Production saw splits a rusty sheet through an existing hole");
        const SheetCropStats first = app.renderer.sheetMeshStats(offcutsOf(cut), uncut);
        writeCutLine(stream, "kind=" + std::to_string(itemKind) + " first cut: ", first);
        // Zero mismatches alone would also hold for a sheet without holes. The lower bounds make
        // sure that enough rays were cast, that some went through holes and that the cut opened at
        // least one hole at its edge.
        expect(report,
               first.samples >= 801 && first.mismatches == 0 && first.parentMisses >= 6 && first.edgeHoles >= 1,
               "Rejoined offcuts reproduce the original surface and open hole at the saw edge");
        expect(report, first.coordinatesMatch && first.corrosionMatch,
               "Cropped triangles retain original material coordinates and vertex corrosion");

        // Picks the piece with the highest id instead of relying on how the first cut numbers its
        // results.
        int32_t newest = 0;
        for (const Part& part : cut.parts) {
            newest = std::max(newest, part.id);
        }
        expect(report, cut.sawCut(newest, static_cast<int32_t>(CutType::Crosscut), message, 1.0f),
               "A second saw cut composes the existing crop window");
        // All pieces are compared with the uncut sheet again, not with the result of the first
        // cut, so an error from either cut shows.
        const SheetCropStats second = app.renderer.sheetMeshStats(offcutsOf(cut), uncut);
        writeCutLine(stream, "recursive cut: ", second);
        expect(report,
               second.mismatches == 0 && second.edgeHoles >= 1 && second.coordinatesMatch && second.corrosionMatch,
               "Recursive cuts preserve the complete original mask without duplicated or rescaled holes");

        // Only the corrugated sheet is photographed; the flat one is judged by its figures. The
        // original spans x 31.9 to 33.9 and the laid-out pieces begin at 35.4, so they stay apart.
        // pushPart gives the pieces new ids, as those from the cut World could clash with the
        // scene's.
        if (corrugated) {
            pushPart(scene, stagedPart(partKind, Vec3{32.9, l, site}, sheet.size, sheet.condition, sheet.finish));
            for (const Part& piece : cut.parts) {
                pushPart(scene, stagedPart(partKind, offcutLayoutPosition(piece.finish, l), piece.size, 100.0f,
                                          piece.finish));
            }
            capture("0742-corrugation-rust-offcuts.png",
                    "Original rusty sheet on left | the same sheet after two saw cuts on right | hole opens into cut "
                    "edges",
                    perspectiveCamera(Vec3{36.0, l + 5.7, 39.0}, Vec3{site, l, site}, 45.0f), noPreview);
        }
    }

    // Probes the same rusty finish the saw cuts used, which must have at least five holes.
    const SheetFinishStats perforations = app.renderer.modelStatsForKey(0, rustySheetFinish());
    expect(report, perforations.finite && perforations.normalsValid && perforations.perforations >= 5,
           "Existing corrugated and flat rust perforation checks still pass");

    // Ends the life of the staged scene, so nothing may use the scene reference for staged parts
    // after this.
    app.world = savedWorld;
    app.screen = savedScreen;
    app.hudHidden = savedCaptureView;
    writeSummary(report, SummaryForm::CountFirst, " corrugation application");
    return report.failures == 0;
}

}  // namespace korvale
