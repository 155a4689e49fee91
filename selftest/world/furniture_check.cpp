/*
 * Swaps a freshly staged camp into the App and checks it step by step, taking a capture of the
 * camp and another of the shelf. The steps share the one World in app.world and depend on their
 * order: the hook changes it before anything is measured, the furniture is counted before the
 * shelf is added, and the save text is written last so that it covers the shelf and its storage.
 * Results gather in the FixtureReport, whose failure count decides the return value.
 */
#include "selftest/world/furniture_check.h"

// The shelf is pushed onto the part list as it stands, so its storage exists only once
// the storage query asks for it; the bay is probed with the renderer's own aim ray.
// The vehicle service crate shares the crate's part kind but is camp stock, not
// furniture: it is told apart by its 2 x 1 x 1 m size, as the camp's load repair does.

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/static_boxes.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {


bool isServiceCrate(const Part& part)
{
    // The 2 mm tolerance absorbs rounding in the stored size: a length of 2.001 m still matches,
    // 2.01 m does not.
    const Vec3 size = partSize(part);
    return part.kind == kindValue(PartKind::StorageCrate) && std::fabs(size.x - 2.0) < 0.002 &&
           std::fabs(size.y - 1.0) < 0.002 && std::fabs(size.z - 1.0) < 0.002;
}

void stage(App& app)
{
    // Comes before the World is replaced, so that nothing held from the old one is carried into
    // the new one.
    app.cancelHeldAssembly();
    World world;
    world.setUpNewWorld(true);
    world.installCampFurniture();
    app.world = std::move(world);
    app.buildMode = false;
    app.connectionMode = false;
    app.placement = PlacementState{};
    app.hudHidden = true;
    app.screen = App::Screen::Playing;
    app.worldOpen = true;
    app.noticeTime = 0.0f;
    app.world.timeOfDay = 10.0f;
}

}  // namespace

int32_t campFurnitureCount(const World& world)
{
    return static_cast<int32_t>(std::count_if(world.parts.begin(), world.parts.end(), [](const Part& part) {
        return isCampFurniturePartKind(part.kind) && !isServiceCrate(part);
    }));
}

bool runFurnitureCheck(App& app, std::ostream& stream, const FurnitureCheckHooks& hooks)
{
    FixtureReport report{stream};
    const auto capture = [&](const std::string& fileName, const WorldCamera& camera) {
        SceneCaptureView view;
        view.frames = 4;
        view.camera = camera;
        renderAndCaptureScene(app, report, view, saveRootParent(app), fileName,
                              CaptureRule{CaptureRecording::FixedSentence, "Furniture screenshot exports"});
    };

    stage(app);
    if (hooks.staged) {
        hooks.staged(app.world);
    }
    // Read after the hook, so a camp position changed there moves the shelf, ray and cameras with
    // it.
    const Vec3 s = app.world.campPosition;

    // An exact count: a missing piece fails, and so does an extra one.
    expect(report, campFurnitureCount(app.world) == 4, "Camp furniture is real construction stock");
    capture("0732-usable-camp-furniture.png",
            stationCamera(s, Vec3{0.5, 2.4, -6.6}, Vec3{0.0, 0.75, 0.0}, 54.0f));

    // With the terrain at 10.0 here, the shelf's position is at 10.925 and the ray below starts at
    // 10.575.
    const float h = terrainHeight(app.world.seed, app.world.generation, s.x - 6.0, s.z + 5.0) + 0.925f;
    AppendedPart shelf;
    shelf.kind = kindValue(PartKind::MetalShelving);
    shelf.position = Vec3{s.x - 6.0, h, s.z + 5.0};
    const int32_t shelfId = appendPart(app.world, shelf);
    expect(report, app.world.ensureFurnitureStorage(shelfId) >= 1, "Salvaged shelf has a real inventory");

    int32_t hitPart = 0;
    // Starts 3 m in front of the shelf's position and looks along +z. Only a hit on the shelf
    // itself fails; hitting nothing, or a part behind it, passes.
    app.renderer.pickAimTarget(app.world, true, nullptr, &hitPart, 4.0f, Vec3{s.x - 6.0, h - 0.35, s.z + 2.0},
                               Vec3{0.0, 0.0, 1.0}, -1, nullptr, nullptr);
    expect(report, hitPart != shelfId, "Visible shelf bay can be targeted through");
    capture("0732-recovered-shelving.png",
            perspectiveCamera(Vec3{s.x - 3.3, h + 0.9, s.z + 8.8}, Vec3{s.x - 6.0, h - 0.1, s.z + 5.0}, 43.0f));

    std::string message;
    const std::string text = serializeWorld(app.world, message);
    // A separate World takes the reread save, so app.world keeps its state.
    World reread;
    expect(report, deserializeWorld(text, reread, message), "Captured furniture world remains a valid save");

    app.hudHidden = false;
    writeSummary(report, SummaryForm::CountFirst, " furniture application");
    return report.failures == 0;
}

}  // namespace korvale
