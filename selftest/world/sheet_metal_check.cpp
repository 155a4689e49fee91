/*
 * Stages a fresh World around (35, 35), reads the renderer's mesh statistics for the rusty finish,
 * then lays a plywood deck with posts, a wood strip and four metal sheets on it. One rendered
 * capture of that stock comes before the question about the rusty flat sheet's resolved mesh, and
 * a barrel is then added for a second capture. Results gather in one FixtureReport, whose failure
 * count decides the return value. The scene builder works from a deck height and a ground function
 * alone, so it can run without an App.
 */
#include "selftest/world/sheet_metal_check.h"

// The mesh checks read the renderer's own statistics; the scene is pushed straight onto
// the part list, so nothing here depends on placement rules. The resolved-mesh check
// runs after the stock capture because only drawn frames resolve a part's draw model.

#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/app.h"
#include "render/renderer/geometry_probes.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr double site = 35.0;

void stage(App& app)
{
    // The held assembly is cancelled while the outgoing World is still in place; the new World is
    // then prepared as a local and moved in whole.
    app.cancelHeldAssembly();
    World world;
    world.setUpNewWorld(false);
    world.jeepPresent = false;
    world.timeOfDay = 10.0f;
    app.world = std::move(world);
    app.buildMode = false;
    app.connectionMode = false;
    app.placement = PlacementState{};
    app.hudHidden = true;
    app.screen = App::Screen::Playing;
    app.worldOpen = true;
    app.noticeTime = 0.0f;
}

}  // namespace

double sheetPostLength(double deckHeight, double groundHeight)
{
    // With the deck 1.2 m above the ground this gives 1.12 m. Once the gap is under 0.33 m the
    // 0.25 m floor takes over and the post top rises above the 8 cm mark.
    return std::max(deckHeight - 0.08 - groundHeight, 0.25);
}

std::vector<Part> sheetMetalScene(double g, const std::function<double(double, double)>& ground)
{
    const Finish plain;
    std::vector<Part> scene;
    // The panel is 0.0625 thick and centred at g - 0.05, so its underside is at g - 0.08125 and a
    // post top at g - 0.08 just enters it.
    scene.push_back(stagedPart(kindValue(PartKind::PlywoodPanel), Vec3{site, g - 0.05, site}, Vec3{9.0, 0.0625, 5.0},
                               100.0f, plain));
    for (const double dx : {-4.0, 4.0}) {
        for (const double dz : {-2.0, 2.0}) {
            const double x = site + dx;
            const double z = site + dz;
            // Each post samples the ground at its own foot, so on a slope the lengths differ while
            // the tops stay level, short of the minimum length.
            const double h = ground(x, z);
            const double length = sheetPostLength(g, h);
            scene.push_back(stagedPart(kindValue(PartKind::WoodenMbk), Vec3{x, h + length / 2.0, z},
                                       Vec3{0.125, length, 0.125}, 100.0f, plain));
        }
    }
    // The strip spans x 38.5 to 38.75 and the last sheet spans 37.25 to 38.75, with its height
    // inside the strip's as well. This overlap is the contact with wood that the resolved mesh
    // check needs, so move the two together.
    scene.push_back(stagedPart(kindValue(PartKind::PlywoodPanel), Vec3{38.625, g + 0.11625, site},
                               Vec3{0.25, 0.125, 3.0}, 100.0f, plain));
    scene.push_back(stagedPart(kindValue(PartKind::CorrugatedMetalSheet), Vec3{32.0, g + 0.08, site},
                               Vec3{1.5, 0.04, 3.0}, 96.0f, freshSheetFinish()));
    scene.push_back(stagedPart(kindValue(PartKind::CorrugatedMetalSheet), Vec3{34.0, g + 0.08, site},
                               Vec3{1.5, 0.04, 3.0}, 43.0f, rustySheetFinish()));
    scene.push_back(stagedPart(kindValue(PartKind::FlatMetalSheet), Vec3{36.0, g + 0.08, site}, Vec3{1.5, 0.01, 3.0},
                               96.0f, freshSheetFinish()));
    scene.push_back(stagedPart(kindValue(PartKind::FlatMetalSheet), Vec3{38.0, g + 0.08, site}, Vec3{1.5, 0.01, 3.0},
                               43.0f, rustySheetFinish()));
    return scene;
}

bool runSheetMetalCheck(App& app, std::ostream& stream, const SheetMetalCheckHooks& hooks)
{
    FixtureReport report{stream};
    const auto capture = [&](const std::string& fileName, const WorldCamera& camera) {
        SceneCaptureView view;
        view.frames = 5;
        view.camera = camera;
        renderAndCaptureScene(app, report, view, saveRootParent(app), fileName,
                              CaptureRule{CaptureRecording::FixedSentence, "Sheet and barrel screenshot exports"});
    };

    stage(app);
    // Taken after staging, so the terrain height below uses the new World's seed and generation.
    World& world = app.world;
    const float h = terrainHeight(world.seed, world.generation, site, site);
    const float g = h + 1.2f;

    // Nothing is laid yet, so 0 is passed where the later call gives a real part id, and only the
    // general mesh fields are read.
    const SheetFinishStats key = app.renderer.modelStatsForKey(0, rustySheetFinish());
    expect(report, key.finite && key.normalsValid, "Sheet meshes contain finite vertices and valid normals");
    expect(report, key.corrugatedTriangles > 0 && key.flatTriangles > 0,
           "Both sheet styles have visible shell geometry");
    expect(report, key.perforations >= 5, "Seeded rusty sheets have actual perforations through both shell faces");
    expect(report, key.barrelCaps, "Barrel body and lid caps have no duplicate fitting caps on their planes");

    int32_t rustyFlatId = 0;
    const std::vector<Part> scene = sheetMetalScene(g, [&world](double x, double z) {
        return static_cast<double>(terrainHeight(world.seed, world.generation, x, z));
    });
    // Parts are copied because the scene is const and its ids are still 0. Ten parts starting at
    // id n end with the rusty flat sheet at n + 9, so a part added after it in sheetMetalScene
    // would break the later lookup.
    for (Part part : scene) {
        part.id = world.nextPartId++;
        world.parts.push_back(part);
        rustyFlatId = part.id;  // the rusty flat sheet is laid last
    }
    // The loop pushed onto the vector directly, so the change is announced once, after the last
    // part and before a frame is drawn.
    notePartListChanged(world);
    if (hooks.laid) {
        hooks.laid(app.world);
    }
    capture("0733-sheet-metal-stock.png", perspectiveCamera(Vec3{41.0, g + 6.0, 41.0}, Vec3{site, g, site}, 48.0f));

    const SheetFinishStats resolved = app.renderer.modelStatsForKey(rustyFlatId, rustySheetFinish());
    expect(report, resolved.resolvedFound && resolved.resolvedIsFlatSheet && resolved.resolvedKeepsHoles,
           "Rusty flat sheet touching wood keeps its perforations and finish in the actual resolved draw mesh");

    // The deck ends at z 37.5, which leaves the barrel at z 41 clear of the stock. Its camera sits
    // 1.25 m above the point it looks at, so the lid is seen from above.
    const double b = static_cast<double>(g) + 0.52;
    AppendedPart barrel;
    barrel.kind = kindValue(PartKind::SteelBarrel);
    barrel.position = Vec3{site, b, 41.0};
    appendPart(app.world, barrel);
    capture("0733-barrel-lid.png", perspectiveCamera(Vec3{36.2, b + 1.7, 42.1}, Vec3{site, b + 0.45, 41.0}, 40.0f));

    app.hudHidden = false;
    writeSummary(report, SummaryForm::CountFirst, " sheet metal application", {});
    return report.failures == 0;
}

}  // namespace korvale
