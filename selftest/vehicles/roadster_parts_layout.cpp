/*
 * Takes a spawned roadster apart piece by piece, puts each piece back as stock, and photographs
 * the resulting parts on the ground with labels. The stages of LayoutRun run in a fixed order
 * because each reads what the one before stored: the stock, the layout entries, the site and kind
 * totals, the placed parts, and last the views. The count taken from the factory car is the
 * measure for the later stages, so a lost or doubled part shows up as a wrong number. The App's
 * state and the window's size and place are saved before the run and restored after it.
 */
#include "selftest/vehicles/roadster_parts_layout.h"

// Three worlds: the factory world holds only the spawned car; the recovery world loses
// its first leaf part per round; the refit world starts empty and takes each recovered
// part back as stock through the building API. The refitted records are then laid out
// by group on the flattest patch nearby in the App's World, each grounded on its own
// rendered underside found with upward pick rays, and shown in three labelled views.
// Required checks stop the layout; the six checks of each view never do.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/terrain_waits.h"
#include "selftest/support/world_staging.h"
#include "selftest/vehicles/roadster_check_rules.h"
#include "sim/construction/item_size.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

// The size asked for; captureViews reads back what the window really got, and the pictures are
// checked against that.
constexpr int captureWidth = 2560;
constexpr int captureHeight = 1440;
constexpr float quarterTurn = 1.5707964f;

// Indexed by LayoutEntry::group, so a fourth group would need a colour here and a place in
// groupCounts.
const Color groupColours[3] = {Color{214, 181, 109, 255}, Color{147, 189, 177, 255}, Color{174, 186, 212, 255}};

// The App state the layout changes and puts back.
struct SavedLayoutState {
    World world;
    App::Screen screen;
    PlacementState placement;
    bool hudHidden;
    bool worldOpen;
    bool buildMode;
    bool jeepAttachment;
    bool connectionMode;
    int width;
    int height;
    Vector2 position;

    // Has to be built before the layout changes anything, as it reads the current window size and
    // position along with the App's fields.
    explicit SavedLayoutState(const App& app)
        : world(app.world), screen(app.screen), placement(app.placement), hudHidden(app.hudHidden),
          worldOpen(app.worldOpen), buildMode(app.buildMode), jeepAttachment(app.jeepAttachment),
          connectionMode(app.connectionMode), width(GetScreenWidth()), height(GetScreenHeight()),
          position(GetWindowPosition())
    {
    }

    void restore(App& app) const
    {
        app.world = world;
        app.screen = screen;
        app.placement = placement;
        app.hudHidden = hudHidden;
        app.buildMode = buildMode;
        app.jeepAttachment = jeepAttachment;
        app.connectionMode = connectionMode;
        app.worldOpen = worldOpen;
        SetWindowSize(width, height);
        SetWindowPosition(static_cast<int>(position.x), static_cast<int>(position.y));
        // A drag is not among the saved values, so it ends empty whatever it was before the run.
        app.stockDrag = App::StockDrag{};
    }
};

// Without parts, builds, links, fuel lines or fill hoses.
void emptyOfParts(World& world)
{
    // The links, lines and hoses go together with the parts they join, so none is left over from
    // the car. The rest of the World stays as it was copied.
    world.parts.clear();
    world.assemblies.clear();
    world.mechanicalLinks.clear();
    world.fuelLines.clear();
    world.fillHoses.clear();
    // The list was edited directly, so the change must be noted by hand; the other direct edits of
    // a part list in LayoutRun are followed by the same call.
    notePartListChanged(world);
}

// The eight corners of the part's box turned by its angles, relative to its position.
std::array<Vec3, 8> turnedCorners(const Part& part)
{
    const Vec3 size = partSize(part);
    std::array<Vec3, 8> corners;
    int n = 0;
    // Each sign picks one side of the box: a part of 2 x 1 x 4 m has its corners at plus or minus
    // 1, 0.5 and 2 before it is turned.
    for (int i = -1; i <= 1; i += 2) {
        for (int j = -1; j <= 1; j += 2) {
            for (int k = -1; k <= 1; k += 2) {
                corners[n++] = rotateYawPitchRoll(part.yaw, part.pitch, part.roll,
                                                  Vec3{0.5 * i * size.x, 0.5 * j * size.y, 0.5 * k * size.z});
            }
        }
    }
    return corners;
}

// Subtracts in double and narrows only the difference. Near x = 4000 neighbouring floats lie about
// 0.00024 m apart, while a difference of a few metres keeps far finer steps.
Vector3 relativeTo(const Vec3& point, const Vec3& origin)
{
    return Vector3{static_cast<float>(point.x - origin.x), static_cast<float>(point.y - origin.y),
                   static_cast<float>(point.z - origin.z)};
}

// One object serves one run: the stock, the layout and the counts only grow and are not cleared.
// The factory hook is held by reference and must outlive the object.
class LayoutRun {
public:
    LayoutRun(App& app, FixtureReport& report, const std::filesystem::path& directory,
              const std::function<void(World&, int32_t)>& factoryHook)
        : app(app), report(report), directory(directory), factoryHook(factoryHook)
    {
    }

    void run()
    {
        // Kept unchanged through the run because it is used twice: as the source of the recovery
        // and refit worlds, and later as the base of the screenshot world.
        World factory = factoryWorld();
        recoverAndRefit(factory);
        buildLayout();
        stageScreenshotWorld(factory);
        placeEntries();
        captureViews();
    }

private:
    App& app;
    FixtureReport& report;
    std::filesystem::path directory;
    const std::function<void(World&, int32_t)>& factoryHook;
    int factoryCount = 0;  // N
    // In the order the parts came off the car, with the ids given by the refit world and positions
    // in world axes.
    std::vector<Part> stock;
    std::vector<LayoutEntry> layout;
    SiteChoice site;
    double siteHeight = 0.0;
    // Complete before the first part is placed, so the first label of a kind can already show its
    // total.
    std::map<int32_t, int> kindTotals;
    // While parts are being placed, this is the next free place in each group; afterwards it is
    // the group's size, which captureLayout uses as the expected number of labels.
    std::array<int, 3> groupCounts{};
    int viewportWidth = 0;
    int viewportHeight = 0;

    World factoryWorld()
    {
        World world = campFreeNoonWorld();
        const int32_t car = world.spawnRoadster(0.0f, 100.0f, Vec3{0.0, 0.0, 0.0});
        require(report, car > 0, "Parts layout starts from the complete production factory car");
        // The hook runs before the parts are counted, so what it adds or removes is part of
        // factoryCount.
        if (factoryHook) {
            factoryHook(world, car);
        }
        factoryCount = static_cast<int>(world.parts.size());
        return world;
    }

    void recoverAndRefit(const World& factory)
    {
        World recovery = factory;
        World refit = factory;
        emptyOfParts(refit);
        // Ids start again at 1, so a refitted part need not have the id it had on the car. The two
        // are compared by kind and item record instead.
        refit.nextPartId = 1;
        refit.nextAssemblyId = 1;
        while (!recovery.parts.empty()) {
            // A leaf is a part that no other part names as its parent. If A carries B and B
            // carries C, the rounds take C, B and A, so no part comes off while another still
            // hangs from it.
            const Part* leaf = nullptr;
            for (const Part& candidate : recovery.parts) {
                const bool parent = std::any_of(recovery.parts.begin(), recovery.parts.end(), [&](const Part& other) {
                    return other.parentPartId == candidate.id;
                });
                if (!parent) {
                    leaf = &candidate;
                    break;
                }
            }
            // A list without a leaf means that the parent ids form a ring; the run has to stop
            // before leaf is read below.
            require(report, leaf != nullptr, "Factory attachment graph has a recoverable leaf");
            // A copy, because leaf points into the list that the removal changes.
            const Part taken = *leaf;
            std::string message;
            require(report, recovery.canRemovePart(taken.id, message),
                    "Every unoccupied factory part permits normal recovery");
            const ItemRecord item = itemFromPart(taken);
            require(report, isValidItemRecord(item), "Each recovered component produces valid native stock");
            recovery.removePart(taken.id);
            recovery.removeConnectionsOfPart(taken.id);
            // Makes sure the id is gone from the list even if removePart left it there, so the
            // list gets shorter each round and the loop ends.
            std::erase_if(recovery.parts, [&](const Part& part) { return part.id == taken.id; });
            notePartListChanged(recovery);
            recovery.pruneConnections();

            // Starts from the taken part and clears what tied it to the car: its id, pose,
            // assembly, parent and flags. Kind, size and condition are read back from the item
            // record, so the comparison below shows whether the record really carries them.
            Part part = taken;
            part.id = 0;
            part.kind = partKindForItem(item.kind);
            // Each part gets its own place 5 m further along x: the first at 0, the second at 5,
            // the 31st at 150.
            part.position = Vec3{5.0 * static_cast<double>(stock.size()), 6.0, 0.0};
            part.yaw = 0.0f;
            part.pitch = 0.0f;
            part.roll = 0.0f;
            part.onJeep = false;
            part.size = itemSize(item);
            part.assemblyId = 0;
            part.parentPartId = 0;
            part.attachPoint = part.position;
            part.flags = 0;
            part.condition = item.condition;
            require(report, refit.placePart(0, message, part),
                    "Recovered native stock can be placed through the normal building API");
            // The newly placed part is the last in the list. The reference holds only until the
            // next placePart, so the part is copied into kept within this round.
            const Part& placed = refit.parts.back();
            require(report, itemRecordsEqual(itemFromPart(placed), item) && placed.kind == taken.kind,
                    "Normal replacement preserves exact part identity, measurements and condition");
            Part kept = placed;
            // The position is turned into world axes before the assembly id is cleared, so the
            // record can stand alone in another World.
            kept.position = refit.partWorldPosition(placed);
            kept.attachPoint = kept.position;
            kept.onJeep = false;
            kept.assemblyId = 0;
            stock.push_back(kept);
        }
        require(report, static_cast<int>(stock.size()) == factoryCount,
                "No factory component is lost or duplicated by recovery/refit");
    }

    void buildLayout()
    {
        for (const LayoutKind& row : roadsterLayoutKinds()) {
            appendLayoutEntries(layout, stock, row.kind, row.group);
        }
        // Fails when a stock kind has no row in the kind table, since its parts are then not
        // appended, and also when a kind has two rows.
        require(report, static_cast<int>(layout.size()) == factoryCount,
                "The labeled ground layout contains every factory part exactly once");
        // The total alone would still match if one part were missing and another present twice, so
        // each id is counted too.
        for (const Part& part : stock) {
            const auto carrying = std::count_if(layout.begin(), layout.end(),
                                                [&](const LayoutEntry& entry) { return entry.part.id == part.id; });
            require(report, carrying == 1, "Each refitted component appears once in the actual render world");
        }
        require(report, kindCount(kindValue(PartKind::SpokedRoadWheel)) == 4,
                "All four actual wire-wheel and tyre assemblies are present");
        require(report, kindCount(kindValue(PartKind::RoadsterSoftTop)) == 1,
                "The convertible top is one raised part, without a duplicate folded asset");
    }

    int kindCount(int32_t kind) const
    {
        return static_cast<int>(
            std::count_if(layout.begin(), layout.end(), [&](const LayoutEntry& entry) { return entry.part.kind == kind; }));
    }

    void stageScreenshotWorld(const World& factory)
    {
        app.world = factory;
        emptyOfParts(app.world);
        // Puts the player more than 8 km from any candidate site, well outside the pictures.
        app.world.playerPosition = Vec3{10000.0, 0.0, 10000.0};
        app.screen = App::Screen::Playing;
        app.worldOpen = true;
        app.hudHidden = true;
        app.buildMode = false;
        app.jeepAttachment = false;
        app.connectionMode = false;
        app.placement = PlacementState{};

        const World& world = app.world;
        site = partsLayoutSite([&world](double x, double z) { return world.groundHeight(x, z); });
        // The ground at the middle of the site. It sets the camera height and the height at which
        // parts float for the probe; the final height of each part comes from the ground under it.
        siteHeight = world.groundHeight(site.x, site.z);
        report.report << "Parts layout natural terrain height range=" << site.spread << " m\n";
        // Points of interest around the site are suppressed before any part is placed, so they do
        // not stand among the parts.
        for (const PointOfInterest& poi :
             world.pointsOfInterestNear(150.0f, Vec3{site.x, siteHeight, site.z})) {
            app.world.suppressedSites.insert(poi.id);
        }
        for (const LayoutEntry& entry : layout) {
            ++kindTotals[entry.part.kind];
        }
    }

    void placeEntries()
    {
        std::map<int32_t, int> occurrences;
        int index = 0;
        for (LayoutEntry& entry : layout) {
            ++index;
            // Takes the next free place of the group, counted from 0, and books it. The first
            // wheel is entry 14 of the whole layout when 13 body parts come before it, but o = 0
            // in group 1.
            const int o = groupCounts[static_cast<std::size_t>(entry.group)]++;
            const GroundOffset offset = layoutGroupOffset(entry.group, o);
            Part& part = entry.part;
            // Floats the part 6 m above the site for now, clear of the ground and of the pick
            // rays' start at 2 m.
            part.position = Vec3{site.x + offset.dx, siteHeight + 6.0, site.z + offset.dz};
            part.yaw = 0.0f;
            part.pitch = 0.0f;
            part.roll = 0.0f;
            part.flags = 0;
            // Must come before the envelope and the probe, which both depend on the final angles.
            orient(part);
            double halfX = 0.0;
            double halfZ = 0.0;
            // The box is symmetric about the part's position, so the largest distance in x and in
            // z over its corners is half the envelope.
            for (const Vec3& corner : turnedCorners(part)) {
                halfX = std::max(halfX, std::fabs(corner.x));
                halfZ = std::max(halfZ, std::fabs(corner.z));
            }
            entry.halfX = halfX;
            entry.halfZ = halfZ;

            const double support = supportOffset(part, offset, halfX, halfZ);
            // Stops on the NaN that means no ray met the part, before it can get into the part's
            // position.
            require(report, std::isfinite(support), "Actual production mesh supplies a finite ground support surface");
            // The highest of nine samples under the envelope carries the part, so the ground at
            // the other samples lies at or below that height; on a slope the lower side hangs
            // free.
            double ground = -std::numeric_limits<double>::infinity();
            for (int i = -1; i <= 1; ++i) {
                for (int j = -1; j <= 1; ++j) {
                    ground = std::max(ground, static_cast<double>(app.world.groundHeight(part.position.x + i * halfX,
                                                                                        part.position.z + j * halfZ)));
                }
            }
            // With ground at 20 and a support of -0.3, the part's position is 20.308 and its
            // lowest point 20.008, a gap of 8 mm.
            part.position.y = ground - support + 0.008;
            part.attachPoint = part.position;
            const double clearance = part.position.y + support - ground;
            require(report, clearance > 0.007 && clearance < 0.009,
                    "Visible part support stays just above its natural terrain surface");
            const int occurrence = ++occurrences[part.kind];
            entry.label = layoutLabelText(index, layoutKindLabel(part.kind), occurrence, kindTotals[part.kind]);
            // Joins the World at once, so the probes for later parts see it too; supportOffset
            // therefore checks the part id of each hit.
            app.world.parts.push_back(part);
            notePartListChanged(app.world);
        }
        const World& world = app.world;
        require(report,
                static_cast<int>(world.parts.size()) == factoryCount && world.assemblies.empty() &&
                    world.mechanicalLinks.empty() && world.fuelLines.empty() && world.fillHoses.empty(),
                "Actual screenshot world has all factory components detached and no hidden vehicle links");
    }

    // Changes a single angle and leaves the other two, so the caller has to set all three to 0
    // first. Left and right body panels roll in opposite directions, gauges and upright panels
    // pitch, and kinds not listed keep their angles at 0.
    static void orient(Part& part)
    {
        switch (part.kind) {
        case kindValue(PartKind::SpokedRoadWheel):
        case kindValue(PartKind::RoadsterRightFrontWing):
        case kindValue(PartKind::RoadsterDoor):
        case kindValue(PartKind::RoadsterRightRearQuarter):
            part.roll = quarterTurn;
            break;
        case kindValue(PartKind::RoadsterLeftFrontWing):
        case kindValue(PartKind::RoadsterLeftRearQuarter):
        case kindValue(PartKind::RoadsterLeftDoor):
            part.roll = -quarterTurn;
            break;
        case kindValue(PartKind::Speedometer):
        case kindValue(PartKind::FuelGauge):
        case kindValue(PartKind::CompactRadiator):
        case kindValue(PartKind::Tachometer):
        case kindValue(PartKind::OilTemperatureGauge):
        case kindValue(PartKind::OilLevelGauge):
        case kindValue(PartKind::CoolantLevelGauge):
        case kindValue(PartKind::BatteryChargeGauge):
        case kindValue(PartKind::Odometer):
        case kindValue(PartKind::RoadsterTailPanel):
        case kindValue(PartKind::RoadsterWindshield):
        case kindValue(PartKind::RoadsterDashboard):
            part.pitch = -quarterTurn;
            break;
        default:
            break;
        }
    }

    // The smallest (hit height - part height) of the 17 x 17 upward rays that meet this
    // part floating 6 m above the site; NaN when none does.
    double supportOffset(const Part& part, const GroundOffset& offset, double halfX, double halfZ)
    {
        // The floating part goes into a copy, so the App's World does not hold it until its final
        // height is known.
        World probe = app.world;
        probe.parts.push_back(part);
        notePartListChanged(probe);
        double lowest = std::numeric_limits<double>::quiet_NaN();
        // a = 0 starts a ray at one edge of the envelope, a = 8 in the middle and a = 16 at the
        // other edge; b does the same along z.
        for (int a = 0; a <= 16; ++a) {
            for (int b = 0; b <= 16; ++b) {
                const Vec3 origin{site.x + offset.dx - halfX + a * 2.0 * halfX / 16.0, siteHeight + 2.0,
                                  site.z + offset.dz - halfZ + b * 2.0 * halfZ / 16.0};
                int32_t partId = 0;
                const AimHit hit = app.renderer.pickAimTarget(probe, true, nullptr, &partId, 8.0f, origin,
                                                              Vec3{0.0, 1.0, 0.0}, -1, nullptr, nullptr);
                if (!hit.hit || partId != part.id) {
                    continue;
                }
                // Measured from the part's own position, so the value still holds after the part
                // is lowered: an underside 0.3 m below the position gives -0.3.
                const double height = hit.point.y - part.position.y;
                // A comparison with NaN is false, so the first hit has to be let in by the isnan
                // test.
                if (std::isnan(lowest) || height < lowest) {
                    lowest = height;
                }
            }
        }
        return lowest;
    }

    void captureViews()
    {
        SetWindowSize(captureWidth, captureHeight);
        // Gives the window time to take its new size before that size is read.
        WaitTime(0.06);
        viewportWidth = GetScreenWidth();
        viewportHeight = GetScreenHeight();
        report.report << "Available parts capture viewport=" << viewportWidth << "x" << viewportHeight << '\n';
        captureLayout("0742-midget-all-parts-ground.png", "1968 MIDGET | Every factory component laid on the ground",
                      -1, 0.4, 0.6, 15.5f);
        captureLayout("0742-midget-body-parts-ground.png",
                      "BODY AND STRUCTURE | Curved panels, cockpit, frame and raised convertible top", 0, -3.9, -0.1,
                      14.0f);
        captureLayout("0742-midget-mechanical-parts-ground.png",
                      "MECHANICAL PARTS | Four wire wheels, seats, controls and working service components", -2, 6.4,
                      1.2, 13.0f);
    }

    // -1 takes every group, -2 takes groups 1 and 2, and any other value takes that group alone.
    // The expected label counts in captureLayout have to follow the same codes.
    static bool selected(int selection, int group)
    {
        if (selection == -1) {
            return true;
        }
        if (selection == -2) {
            return group == 1 || group == 2;
        }
        return group == selection;
    }

    // Written by the overlay and read after the last frame. Both flags start true and a single bad
    // corner or label turns them false.
    struct ViewState {
        int labels = 0;
        bool separate = true;
        bool inside = true;
    };

    void drawOverlay(const WorldCamera& camera, const std::string& caption, int selection, ViewState& state)
    {
        // The overlay runs again for each frame drawn while the terrain settles, so the result is
        // reset and only the last frame counts.
        state = ViewState{};
        const int width = GetScreenWidth();
        const int height = GetScreenHeight();
        DrawRectangle(0, 0, width, 84, Color{18, 24, 22, 242});
        DrawText(caption.c_str(), 24, 14, 27, Color{241, 231, 207, 255});
        DrawText("Actual game parts | Native sizes | Recovered and refitted stock | One complete factory complement",
                 25, 52, 18, Color{194, 202, 194, 255});
        // Projected relative to the camera's target so that single precision stays exact.
        const Vec3 origin = camera.target;
        // Moving camera and target by the same amount leaves the picture unchanged, so the labels
        // line up with the world drawn from camera. Field of view and projection must be the same
        // in both.
        const Camera3D view{relativeTo(camera.position, origin), Vector3{0.0f, 0.0f, 0.0f},
                            Vector3{0.0f, 1.0f, 0.0f}, camera.fovy, camera.projection};
        std::vector<Rectangle> drawn;
        for (const LayoutEntry& entry : layout) {
            if (!selected(selection, entry.group)) {
                continue;
            }
            const Part& part = entry.part;
            for (const Vec3& corner : turnedCorners(part)) {
                const Vector2 screen = GetWorldToScreen(relativeTo(part.position + corner, origin), view);
                if (!cornerInsideLayoutView(screen, width, height)) {
                    state.inside = false;
                }
            }
            // The camera stands on the +z side, so a point 0.2 m past the envelope on that side
            // appears below the part in the picture. A part at z = 10 with halfZ = 0.5 has its
            // label anchor at 10.7.
            const double anchorZ = part.position.z + entry.halfZ + 0.2;
            const double ground = app.world.groundHeight(part.position.x, anchorZ);
            const Vector2 anchor =
                GetWorldToScreen(relativeTo(Vec3{part.position.x, ground + 0.015, anchorZ}, origin), view);
            const LabelBox box = layoutLabelBox(anchor.x, anchor.y, MeasureText(entry.label.c_str(), 18), width, height);
            // An unreadable label is neither drawn nor counted, so the label count falls short and
            // the check after the frame fails.
            if (!box.readable) {
                continue;
            }
            // Each label is compared with those drawn before it, which tests every pair once.
            for (const Rectangle& earlier : drawn) {
                if (labelsOverlap(box.rect, earlier)) {
                    state.separate = false;
                }
            }
            drawn.push_back(box.rect);
            // Same place and size as box.rect, so the overlap test judges the box that is really
            // seen.
            DrawRectangle(box.left, box.top + 3, box.width, 25, Color{18, 23, 21, 222});
            DrawRectangle(box.left, box.top + 3, 3, 25, groupColours[entry.group]);
            DrawText(entry.label.c_str(), box.left + 8, box.top + 7, 18, Color{242, 233, 215, 255});
            ++state.labels;
        }
        DrawRectangle(0, height - 52, width, 52, Color{18, 24, 22, 242});
        // The total is counted, but the group figures 13, 7 and 11 are fixed text adding up to 31;
        // they need changing by hand if the factory car gains or loses a part.
        const std::string footer = std::to_string(factoryCount) +
                                   " individual factory parts  |  BODY / STRUCTURE 13    WHEELS / UNDERCARRIAGE 7    "
                                   "SERVICES / CONTROLS / SEATS 11  |  Folding top shown raised";
        DrawText(footer.c_str(), 24, height - 34, 19, Color{220, 215, 199, 255});
    }

    void captureLayout(const std::string& fileName, const std::string& caption, int selection, double offsetX,
                       double offsetZ, float viewHeight)
    {
        WorldCamera camera;
        // 20 m back and 21.75 m above the target, so the view looks down at about 47 degrees.
        camera.position = Vec3{site.x + offsetX, siteHeight + 22.0, site.z + offsetZ + 20.0};
        camera.target = Vec3{site.x + offsetX, siteHeight + 0.25, site.z + offsetZ};
        camera.up = Vec3{0.0, 1.0, 0.0};
        // Projection 1 is orthographic, where fovy is the height of the view in metres and not an
        // angle. With 15.5 m over 1440 pixels, one metre upright in the picture takes about 93
        // pixels.
        camera.fovy = viewHeight;
        camera.projection = 1;
        ViewState state;
        SceneFrameExtras extras;
        // The lambda refers to locals of this method, which is sound because the frames are drawn
        // before the method returns.
        extras.overlay = [&] { drawOverlay(camera, caption, selection, state); };
        const TerrainWaitOutcome outcome = waitForSettledTerrain(
            300, [&] { drawSceneFrame(app, camera, SceneFrameSettings{}, extras); },
            [this] { return app.renderer.streamingStats(); }, [](double seconds) { WaitTime(seconds); });
        expect(report, outcome.ready, "Parts-layout terrain stream completes before capture");
        // With the group sizes in the footer, the full view expects 31 labels, the body view 13
        // and the mechanical view 7 + 11 = 18.
        int expected = factoryCount;
        if (selection == 0) {
            expected = groupCounts[0];
        } else if (selection == -2) {
            expected = groupCounts[1] + groupCounts[2];
        }
        expect(report, state.labels == expected, "Every part in the selected actual view has an on-screen readable label");
        expect(report, state.separate, "Every actual screenshot label is separate from the other labels");
        expect(report, state.inside, "All selected native part envelopes clear the screenshot header, footer and edges");
        // Taken after the last overlay frame, so the picture shows what the checks above judged.
        // The pixels must be released with UnloadImage, which is reached even after a failed
        // check.
        const Image image = LoadImageFromScreen();
        expect(report,
               image.width == viewportWidth && image.height == viewportHeight && image.width >= 1600 &&
                   image.height >= 900,
               "Parts screenshot exports the actual available desktop viewport without scaling");
        const bool written = ExportImage(image, (directory / fileName).string().c_str());
        expect(report, written, fileName);
        UnloadImage(image);
    }
};

}  // namespace

bool checkRoadsterPartsLayout(App& app, std::ostream& stream, const std::filesystem::path& reportDirectory,
                              const std::function<void(World&, int32_t)>& factoryHook)
{
    // Declared before the guarded run and restored after it, so a run cut short by a required
    // check still gives the App its own World back.
    const SavedLayoutState saved(app);
    FixtureReport report{stream};
    runGuarded(report, stops::midgetPartsLayout, [&] { LayoutRun(app, report, reportDirectory, factoryHook).run(); });
    saved.restore(app);
    writeSummary(report, SummaryForm::Semicolon, "Midget ground-parts App");
    return report.failures == 0;
}

}  // namespace korvale
