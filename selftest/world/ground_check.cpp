/*
 * Opens a saved journey in the App and tests the drawn ground against the terrain picking and the
 * resting places of items, then tests saving. A copy of the World is taken right after loading and
 * serves as the reference: the lamp, terrain and hillside steps alter the App's World, and later
 * steps put the copy back or build a new one. Results go through one counting method into a text
 * report. The outcome combines three things: the journey opened, no check failed, and the report
 * stream stayed good.
 */
#include "selftest/world/ground_check.h"

// Checks only count; only a journey that does not open ends the run early. The report
// is this fixture's own file: a line it could not take makes the run fail, since a lost
// FAIL line must never read as a pass.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "render/renderer/aim_picking.h"
#include "save/save_store.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

namespace fs = std::filesystem;


// Holds the App by reference and changes its World, screen and build state without restoring them,
// so what the App shows afterwards is the last state set here.
class GroundRun {
public:
    // The folder must exist already, because opening an output stream creates the file but no
    // directories. Truncating removes the lines of an earlier run, and unitbuf flushes after each
    // insertion, so lines written before a crash stay readable.
    GroundRun(App& app, const fs::path& directory) : app(app), directory(directory)
    {
        report.open(directory / "ground-report.txt", std::ios::out | std::ios::trunc);
        report.setf(std::ios::unitbuf);
    }

    // A failed write leaves its error bit set on the stream, so asking once after the run covers
    // the earlier lines too.
    bool reportWritten() const { return report.is_open() && report.good(); }

    // False without a journey to check.
    bool run()
    {
        app.continueJourney();
        if (!check(app.worldOpen, "copied 0.4.14 world loads")) {
            return false;
        }
        // Copied before the seat and the time of day are changed, so the reference keeps both as
        // they were saved.
        loaded = app.world;
        app.screen = App::Screen::Playing;
        app.hudHidden = true;
        app.buildMode = false;
        app.placement = PlacementState{};
        standInLoadedWorld(false);
        app.noticeTime = 0.0f;

        recoveredLamp();
        terrainSupport();
        hillside();
        saveAndReload();
        report << "Checks=" << checks << " failures=" << failures << "\n";
        return true;
    }

    int32_t failures = 0;

private:
    bool check(bool passed, const char* sentence)
    {
        ++checks;
        if (!passed) {
            ++failures;
        }
        report << (passed ? "PASS " : "FAIL ") << sentence << "\n";
        return passed;
    }

    // With putBack, the App's World is first replaced by the reference copy, which undoes the lamp
    // pickup. The seat and the hour are set afterwards because the copy would overwrite them.
    void standInLoadedWorld(bool putBack)
    {
        if (putBack) {
            app.world = loaded;
        }
        app.world.inDriverSeat = false;
        app.world.timeOfDay = 11.0f;
    }

    // Both frames are drawn from the state just set, and the screen is read after the second. The
    // image read back belongs to the caller in raylib, hence the unload after the export.
    void picture(const char* fileName)
    {
        app.draw();
        app.draw();
        Image image = LoadImageFromScreen();
        ExportImage(image, (directory / fileName).c_str());
        UnloadImage(image);
    }

    // Finds a dome light within 40 m of the world origin, stands the player beside it and picks it
    // up through the same interaction as the game. Without a lamp the remaining steps have nothing
    // to act on, so it returns after the one failed check.
    void recoveredLamp()
    {
        const std::vector<WorldItem> near = app.world.worldItemsNear(40.0f, Vec3{});
        const auto lamp = std::find_if(near.begin(), near.end(), [](const WorldItem& item) {
            return item.kind == kindValue(ItemKind::DomeLight);
        });
        if (!check(lamp != near.end(), "uncollected lamp recovered from wardrobe exclusion")) {
            return;
        }
        const WorldItem found = *lamp;
        report << "Recovered lamp x=" << found.x << " z=" << found.z << "\n";
        app.world.playerPosition = Vec3{found.x, 0.0, found.z + static_cast<double>(1.1f)};
        app.world.playerYaw = 0.0f;
        app.world.playerPitch = -0.8f;
        picture("recovered-lamp.png");
        // Empties a hotbar slot before the pickup, so a full hotbar cannot be what decides the
        // result.
        app.world.hotbar[4] = ItemRecord{};
        app.interact();
        check(app.world.isResourceRemoved(found.id), "recovered lamp picked up through E interaction");
        const std::vector<WorldItem> after = app.world.worldItemsNear(40.0f, Vec3{});
        // Compares by id rather than by kind, since another dome light nearby would be legitimate.
        check(std::none_of(after.begin(), after.end(), [&](const WorldItem& item) { return item.id == found.id; }),
              "collected lamp disappears without duplication");
    }

    // Samples on both sides of the 0 m and 128 m tile borders, from cameras on both sides.
    void terrainSupport()
    {
        // Five camera positions, five x and three z samples make 75 checks.
        standInLoadedWorld(true);
        const float cameraXs[] = {-128.1f, -0.1f, 0.1f, 127.9f, 128.1f};
        const float sampleXs[] = {-10.0f, -6.0f, 25.0f, 30.0f, 100.0f};
        const float sampleZs[] = {16.4f, 24.0f, 33.0f};
        for (float cameraX : cameraXs) {
            app.world.playerPosition = Vec3{cameraX, 5.0, 25.0};
            app.world.playerYaw = 0.0f;
            app.world.playerPitch = -0.4f;
            // A frame is drawn from the new position before any height is read, so the samples
            // belong to this camera and not to the one before.
            app.draw();
            for (float x : sampleXs) {
                for (float z : sampleZs) {
                    // Widening 16.4f to double gives about 16.3999996, so the height is asked at
                    // the exact double 16.4 while the ray below keeps the widened float. The other
                    // z samples are whole numbers and convert exactly.
                    const double askedZ = z == 16.4f ? 16.4 : static_cast<double>(z);
                    const float h = app.renderer.renderedTerrainHeight(app.world.seed, 2, x, askedZ);
                    // The ray starts 50 m above the drawn height and reaches 100 m down. For a
                    // height of 3 it runs from 53 to -47, so it crosses the surface with room on
                    // both sides.
                    const Vec3 origin{x, static_cast<double>(h + 50.0f), z};
                    const AimHit hit = app.renderer.pickAimTarget(app.world, true, nullptr, nullptr, 100.0f, origin,
                                                                  Vec3{0.0, -1.0, 0.0}, -1, nullptr, nullptr);
                    check(terrainSupportAgrees(hit, h),
                          "loose-item support agrees with actual terrain raycast across camera tiles");
                }
            }
        }
    }

    // Uses a new World with the same seed, so the terrain matches the journey's while its
    // collected items and builds play no part.
    void hillside()
    {
        World fresh;
        fresh.seed = loaded.seed;
        app.world = std::move(fresh);
        app.world.timeOfDay = 11.0f;
        app.world.playerPosition =
            Vec3{-10.0, static_cast<double>(terrainHeight(app.world.seed, 2, -10.0, 19.0)), 19.0};
        app.world.playerYaw = 0.0f;
        app.world.playerPitch = -0.7f;
        picture("hillside-vise.png");

        const Vec3 spot{-10.0, 0.0, static_cast<double>(16.4f)};
        for (const WorldItem& item : app.world.worldItemsNear(0.1f, Vec3{-10.0, 0.0, 16.4})) {
            if (item.kind != kindValue(ItemKind::BenchVise)) {
                continue;
            }
            const float rendered = app.renderer.renderedTerrainHeight(app.world.seed, 2, item.x, item.z);
            const double origin = app.renderer.worldItemRestPosition(app.world, item).y;
            report << "Vise analytic=" << terrainHeight(app.world.seed, 2, item.x, item.z)
                   << " rendered=" << rendered << " model_origin=" << origin << "\n";
            check(origin >= rendered, "vise is above visible hill");
        }

        // This lamp is handed straight to the rest position query and is not added to the World.
        // Its id carries the dropped item tag in the high bits and the number 1 below.
        WorldItem lamp;
        lamp.id = 1u | (droppedItemTag << identityTagShift);
        lamp.partKind = kindValue(PartKind::DomeLight);
        lamp.x = spot.x;
        lamp.y = -20.0;
        lamp.z = spot.z;
        lamp.kind = kindValue(ItemKind::DomeLight);
        lamp.count = 1;
        lamp.condition = 100.0f;
        const float rendered = app.renderer.renderedTerrainHeight(app.world.seed, 2, -10.0, 16.4);
        check(app.renderer.worldItemRestPosition(app.world, lamp).y >= rendered,
              "old buried dropped lamp rests above rendered terrain");
        // The counterpart of the buried case: a saved y of -20 must be raised to the ground, but a
        // saved y of 20 must not be lowered to it.
        lamp.y = 20.0;
        check(app.renderer.worldItemRestPosition(app.world, lamp).y >= 20.0, "elevated saved drop is not pulled down");
    }

    void saveAndReload()
    {
        // Drops the hillside World, so that the journey is saved from the reference copy.
        app.world = loaded;
        check(app.saveJourney(false), "copied world saves successfully");
        const SaveStore store{app.saveRoot};
        for (const PlaythroughEntry& journey : store.listPlaythroughs()) {
            if (journey.id != app.journeyId || journey.saves.empty()) {
                continue;
            }
            World reloaded;
            std::string failure;
            check(store.load(journey.saves.front().path, reloaded, failure), "0.4.15 snapshot reloads");
            check(reloaded.parts.size() == loaded.parts.size() &&
                      reloaded.assemblies.size() == loaded.assemblies.size() &&
                      reloaded.removedResources == loaded.removedResources &&
                      reloaded.collectedMask == loaded.collectedMask &&
                      reloaded.character.clothing == loaded.character.clothing,
                  "saved builds, collection state and equipped outfit preserved");
            // Limits the loop to the shorter list. With 12 parts reloaded against 14, the size
            // check above has already failed and 12 pairs are still compared without reading past
            // the end.
            const std::size_t shared = std::min(reloaded.parts.size(), loaded.parts.size());
            for (std::size_t i = 0; i < shared; ++i) {
                const Vec3 a = reloaded.partWorldPosition(reloaded.parts[i]);
                const Vec3 b = loaded.partWorldPosition(loaded.parts[i]);
                // Exact equality is intended: a position must survive saving and loading without
                // any rounding.
                check(a.x == b.x && a.y == b.y && a.z == b.z, "existing build position unchanged");
            }
            break;
        }
    }

    App& app;
    fs::path directory;
    std::ofstream report;
    World loaded;
    int32_t checks = 0;
};

}  // namespace

// A miss fails whatever point it carries. With a drawn height of 12, a hit at 12.002 agrees and
// one at 12.004 does not.
bool terrainSupportAgrees(const AimHit& hit, float renderedHeight)
{
    return hit.hit && std::fabs(hit.point.y - static_cast<double>(renderedHeight)) < 0.003;
}

bool runGroundCheck(App& app, const fs::path& directory)
{
    GroundRun run(app, directory);
    const bool finished = run.run();
    return finished && run.failures == 0 && run.reportWritten();
}

}  // namespace korvale
