/*
 * Checks the rows and totals that describe a vehicle, then the screen that lists them in pages.
 * The row tests build a world by hand, call buildVehicleInspectionRows and compare names, states
 * and counts, for the jeep as well as for a build made of parts. The screen tests put such a world
 * into the app, draw frames and judge them by counting pixels near a colour. Jeep rows come in a
 * fixed order, component slots first, then mounted parts, then storages, and the row and page
 * numbers used throughout rely on it.
 */
#include "app/screens/vehicle_inspection.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/core/app.h"
#include "app/state/ui.h"
#include "gfx/text.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/dashboard_gauges.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/records.h"
#include "world/world.h"

namespace korvale {
namespace {

using uitest::colourDistance;
using uitest::moveMouse;
using uitest::Shot;
using uitest::UiWindow;

constexpr uint32_t everyComponent = maxJeepComponentMask;
// The component mask, the condition array and the first jeep rows share one index: 0 to 3 are the
// wheels, 4 the engine, 6 the passenger seat, 7 the hood and 9 the steering.
constexpr uint32_t wheelBits = 0xFu;

// The part is added with build id 0, and the onJeep flag is what makes it the jeep's. A part added
// the same way without the flag stays out of the rows.
int32_t addJeepPart(World& world, int32_t kind)
{
    const int32_t id = addPartAt(world, kind, 0, world.jeepPosition + Vec3{0.0, 1.0, 0.0});
    world.findPart(id)->onJeep = true;
    return id;
}

TEST(VehicleInspectionRows, JeepSummaryFollowsItsComponents)
{
    struct Case {
        const char* name;
        uint32_t mask;
        float engineCondition;
        int32_t working, driven, engines, seats;
    };
    // Driven wheels need a working engine as well as wheels: with the engine at condition 0 the
    // four wheels still count as working, but none is driven.
    const Case cases[] = {
        {"complete", everyComponent, 100.0f, 4, 4, 1, 2},
        {"no wheels", everyComponent & ~wheelBits, 100.0f, 0, 0, 1, 2},
        {"broken engine", everyComponent, 0.0f, 4, 0, 0, 2},
        {"no passenger seat", everyComponent & ~(1u << 6), 100.0f, 4, 4, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = emptyHandedWorld();
        world.jeepPresent = true;
        world.jeepComponentMask = c.mask;
        world.jeepComponentCondition[4] = c.engineCondition;
        const VehicleInspection v = buildVehicleInspectionRows(world, 0);
        EXPECT_EQ(v.workingWheels, c.working);
        EXPECT_EQ(v.drivenWheels, c.driven);
        EXPECT_EQ(v.workingEngines, c.engines);
        EXPECT_EQ(v.seats, c.seats);
        EXPECT_TRUE(v.steeringLinked);
        // A component taken out of the mask keeps its row, so the count is the same in every case.
        ASSERT_EQ(v.rows.size(), jeepComponentSlots);
        EXPECT_FLOAT_EQ(v.simulatedMass, 420.0f + world.jeepMountedMass() + world.jeepCargoMass());
    }

    World world = emptyHandedWorld();
    world.jeepPresent = true;
    world.jeepComponentMask = everyComponent & ~wheelBits & ~(1u << 9);
    world.jeepComponentCondition[7] = 0.0f;
    // An id of -3 yields the jeep's rows, just as 0 does in the calls above.
    const VehicleInspection v = buildVehicleInspectionRows(world, -3);
    // A slot absent from the mask reads "Missing", while the hood, present but at condition 0,
    // reads "Broken". The engine shows the state of its fuel hose in place of "Installed".
    const std::vector<InspectionRow> expected{
        {"Front left wheel", 0.0f, "Missing"}, {"Front right wheel", 0.0f, "Missing"},
        {"Rear left wheel", 0.0f, "Missing"},  {"Rear right wheel", 0.0f, "Missing"},
        {"Engine", 100.0f, "No fuel hose"},    {"Driver seat", 100.0f, "Installed"},
        {"Passenger seat", 100.0f, "Installed"}, {"Hood", 0.0f, "Broken"},
        {"Rollbar", 100.0f, "Installed"},      {"Steering", 0.0f, "Missing"},
        {"Radar", 100.0f, "Installed"},
    };
    EXPECT_EQ(v.rows, expected);
    EXPECT_FALSE(v.steeringLinked);
    EXPECT_EQ(v.steeringLinks, 0);

    // The rows are built from the world on each call, so the new line shows up in the next result
    // without any refresh.
    world.fuelLines.push_back(FuelLine{5, 0, {}});
    EXPECT_EQ(buildVehicleInspectionRows(world, 0).rows[4].state, "Fuel hose connected");
}

TEST(VehicleInspectionRows, PartStatesAxleTyresAndStorages)
{
    World world = emptyHandedWorld();
    world.jeepPresent = true;
    world.jeepComponentMask = everyComponent;
    world.jeepOdometer = 12345.678f;
    const int32_t odometer = addJeepPart(world, kindValue(PartKind::Odometer));
    const int32_t broken = addJeepPart(world, kindValue(PartKind::Odometer));
    world.findPart(broken)->condition = 0.0f;
    const int32_t engine = addJeepPart(world, 13);
    const int32_t bearing = addJeepPart(world, kindValue(PartKind::Bearing));
    world.findPart(bearing)->bearingMode = 2;
    const int32_t elsewhere =
        addPartAt(world, kindValue(PartKind::CorrugatedMetalSheet), 0, Vec3{0.0, 0.0, 0.0});  // loose, not on the jeep
    Storage& cargo = test::addRegion(world, 9, world.jeepPosition, world.jeepPosition + Vec3{1.0, 1.0, 1.0});
    cargo.onJeep = true;
    cargo.minCorner = Vec3{0.0, 1.0, 0.0};
    cargo.maxCorner = Vec3{1.0, 2.0, 1.0};
    // Three kinds with two items each: the storage row must say 3 stacks, not 6 items.
    for (int32_t kind : {1, 51, 52}) {
        ASSERT_TRUE(cargo.contents.addItems(test::itemOf(kind, 2)));
    }

    const VehicleInspection v = buildVehicleInspectionRows(world, 0);
    // Rows 11 to 15 are the four mounted parts in the order they were added, then the storage. The
    // loose sheet adds none.
    ASSERT_EQ(v.rows.size(), jeepComponentSlots + 5);
    // The row must agree with the dashboard's own reading for the same part. The pattern below
    // then checks the two decimals and the point without relying on formatFixed.
    const GaugeReading reading = world.dashboardReadout(*world.findPart(odometer));
    ASSERT_TRUE(reading.valid);
    EXPECT_EQ(v.rows[11].state, formatFixed(reading.value, 2) + " km");
    EXPECT_TRUE(std::regex_match(v.rows[11].state, std::regex("[0-9]+\\.[0-9]{2} km")));
    EXPECT_EQ(v.rows[11].name, "Odometer / trip #" + std::to_string(odometer));
    EXPECT_EQ(v.rows[12].state, "Disconnected");
    EXPECT_EQ(v.rows[13].state, "No fuel hose");  // a jeep-mounted engine: the hose alone
    EXPECT_EQ(v.rows[14].state, "Powered bearing");
    EXPECT_EQ(v.rows[15], (InspectionRow{"Storage #9", 100.0f, "3 stacks"}));
    EXPECT_EQ(v.containers, 1);
    EXPECT_EQ(v.occupiedStacks, 3);
    float cargoMass = 0.0f;
    for (const InventoryEntry& e : cargo.contents.entries) {
        // The factor 2 is the number of items in each stack.
        cargoMass += itemKindInfo(e.item.kind).weightKg * 2.0f + itemFluidMass(e.item);
    }
    EXPECT_FLOAT_EQ(v.cargoMass, cargoMass);
    EXPECT_GT(v.cargoMass, 0.0f);
    for (const InspectionRow& row : v.rows) {
        EXPECT_EQ(row.name.find("#" + std::to_string(elsewhere)), std::string::npos) << row.name;
    }
    (void)engine;

    // A build: its engine names its links and hose; the trailer axle lists the tyres it has.
    const int32_t build = addBuildAt(world, Vec3{30.0, 0.0, 30.0});
    const int32_t buildEngine = addPartAt(world, kindValue(PartKind::GasolineEngine1600), build, Vec3{30.0, 0.5, 30.0});
    const int32_t axle = addPartAt(world, kindValue(PartKind::TrailerAxle), build, Vec3{30.0, 0.3, 31.0});
    Part& axlePart = *world.findPart(axle);
    // With flags at 2 only the right tyre is fitted. It takes the second condition, 60, while the
    // 80 of the other side gets no row, which leaves engine, axle and one tyre.
    axlePart.flags = 2u;
    axlePart.axleWheelCondition = {80.0f, 60.0f};
    world.mechanicalLinks.push_back(MechanicalLink{buildEngine, axle, mechanicalDriveLink});
    const VehicleInspection b = buildVehicleInspectionRows(world, build);
    ASSERT_EQ(b.rows.size(), 3u);
    EXPECT_EQ(b.rows[0].state, "Engine / drive link / no fuel hose");
    EXPECT_EQ(b.rows[2], (InspectionRow{"Right axle tire #" + std::to_string(axle), 60.0f, "Fitted"}));
    // The engine counts as working even though its row reports no fuel hose.
    EXPECT_EQ(b.workingEngines, 1);
    EXPECT_EQ(b.seats, 0);
}

class InspectionScreen : public UiWindow {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the lines below already use app.
        UiWindow::SetUp();
        app->world = emptyHandedWorld();
        app->world.jeepPresent = true;
        app->world.jeepComponentMask = everyComponent;
        // The two front wheels sit on either side of the limit of 25 and fill the first two rows
        // of the list.
        app->world.jeepComponentCondition[0] = 24.9f;
        app->world.jeepComponentCondition[1] = 25.0f;
        app->inspectedVehicleId = 0;
        app->screen = App::Screen::VehicleInspection;
        moveMouse(2.0f, 2.0f);
    }
    Image draw()
    {
        return frame([&] { app->drawVehicleInspection(); });
    }
    // For frames run only for their effect on the app, such as clamping the page.
    void step() { const Shot shot(draw()); }
    void click(float x, float y)
    {
        clickWith(x, y, [this] { return draw(); });
        // The mouse is parked in the corner again so that later shots show no hover colours.
        moveMouse(2.0f, 2.0f);
    }
    // Pixels of the layout rectangle within tolerance of the colour.
    int pixelsNear(const Shot& shot, Rectangle layout, Color colour, int tolerance)
    {
        // The edges are cut to whole pixels, with the right and bottom ones left out.
        const Rectangle r = app->ui.toScreen(layout);
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y) {
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                n += colourDistance(shot.at(x, y), colour) <= tolerance ? 1 : 0;
            }
        }
        return n;
    }
};

TEST_F(InspectionScreen, LowConditionColoursStartBelowTwentyFive)
{
    for (const auto& size : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(::testing::Message() << size.first << "x" << size.second);
        resize(size.first, size.second);
        const Shot shot(draw());
        // Rows are 39 units apart. The condition bar of each lies 23.5 units below the top of its
        // row and starts at x 925.
        const float low = 309.0f, normal = 348.0f;  // rows 0 and 1
        const Vector2 lowBar = app->ui.toScreen(930.0f, low + 23.5f);
        const Vector2 normalBar = app->ui.toScreen(930.0f, normal + 23.5f);
        EXPECT_TRUE(uitest::near(shot.at(lowBar.x, lowBar.y), Color{216, 94, 68, 255}, 30));
        EXPECT_TRUE(uitest::near(shot.at(normalBar.x, normalBar.y), uiSage, 30));
        // The bar of 24.9 % ends a fifth of the way; past it lies the track.
        const Vector2 track = app->ui.toScreen(925.0f + 126.0f * 0.26f, low + 23.5f);
        EXPECT_TRUE(uitest::near(shot.at(track.x, track.y), Color{48, 55, 47, 255}, 20));
        // The percentage: accent for the low row, cream for the other.
        EXPECT_GT(pixelsNear(shot, Rectangle{925.0f, low, 50.0f, 18.0f}, uiAccent, 25), 5);
        // Exactly 25 is not low, so no accent pixel may appear here.
        EXPECT_EQ(pixelsNear(shot, Rectangle{925.0f, normal, 50.0f, 18.0f}, uiAccent, 25), 0);
        EXPECT_GT(pixelsNear(shot, Rectangle{925.0f, normal, 50.0f, 18.0f}, uiCream, 25), 5);
    }
}

TEST_F(InspectionScreen, TwentyOneRowsMakeThreePagesAndTheLastHoldsOne)
{
    // Ten parts on top of the eleven component rows make 21, which is pages of 10, 10 and 1.
    for (int i = 0; i < 10; ++i) {
        addJeepPart(app->world, 1);
    }
    ASSERT_EQ(app->buildVehicleInspectionRows().rows.size(), 21u);
    app->inspectionPage = 7;  // clamped to the last page by the draw
    step();
    EXPECT_EQ(app->inspectionPage, 2);
    const Shot last(draw());
    // The background is taken from an empty spot of the same shot, so the comparisons need no
    // fixed panel colour.
    const Color panel = last.at(app->ui.toScreen(900.0f, 300.0f).x, app->ui.toScreen(900.0f, 300.0f).y);
    EXPECT_GT(pixelsNear(last, Rectangle{506.0f, 309.0f, 150.0f, 22.0f}, panel, 6), 0);
    // Width and height are cut to whole pixels, so 22 * 0.8 = 17.6 counts as 17. That is never
    // more than pixelsNear scans, so an empty row reaches this number.
    const int rowTwoPixels = static_cast<int>(app->ui.toScreen(Rectangle{506.0f, 348.0f, 300.0f, 22.0f}).width) *
                             static_cast<int>(app->ui.toScreen(Rectangle{506.0f, 348.0f, 300.0f, 22.0f}).height);
    // Fewer background pixels than the area of an empty row means that something was drawn in this
    // one.
    EXPECT_LT(pixelsNear(last, Rectangle{506.0f, 309.0f, 300.0f, 22.0f}, panel, 6),
              rowTwoPixels);  // the 21st row is drawn
    EXPECT_GE(pixelsNear(last, Rectangle{506.0f, 348.0f, 300.0f, 22.0f}, panel, 6), rowTwoPixels - 2);  // nothing below

    // ">" is disabled on the last page: hovering it changes nothing, and a click stays.
    const Vector2 next = app->ui.toScreen(1252.0f, 708.0f);
    // Compares one pixel of the button with the mouse away and on it. A disabled button ignores
    // the mouse, so the colour stays put, and on page 1 the same test must see a change.
    const auto hoverChanges = [&] {
        moveMouse(2.0f, 2.0f);
        const Shot away(draw());
        moveMouse(next.x, next.y);
        const Shot over(draw());
        return colourDistance(away.at(next.x, next.y), over.at(next.x, next.y)) > 10;
    };
    EXPECT_FALSE(hoverChanges());
    click(1283.0f, 719.0f);
    EXPECT_EQ(app->inspectionPage, 2);
    click(1070.0f, 719.0f);  // "<"
    EXPECT_EQ(app->inspectionPage, 1);
    EXPECT_TRUE(hoverChanges());
    click(1283.0f, 719.0f);
    EXPECT_EQ(app->inspectionPage, 2);
    moveMouse(2.0f, 2.0f);
}

TEST_F(InspectionScreen, LongNamesAreCutAtThirtySixBytes)
{
    // This local hides the fixture's frame() for the rest of the test; draw() still reaches it.
    const int32_t frame = addJeepPart(app->world, 79);  // "Full-length reference bus frame and stepwell"
    app->inspectionPage = 1;
    // Row 11 is the first after the component slots. With ten rows a page it is the second row of
    // page 1, at y 348.
    const std::string name = app->buildVehicleInspectionRows().rows[11].name;
    ASSERT_EQ(name, "Full-length reference bus frame and stepwell #" + std::to_string(frame));
    const Shot shot(draw());
    const Color panel = shot.at(app->ui.toScreen(900.0f, 300.0f).x, app->ui.toScreen(900.0f, 300.0f).y);
    // The first 36 bytes end just before "stepwell". They are measured at window size, and the
    // next line divides by the scale to get back to layout units.
    const Vector2 cut = MeasureTextEx(app->ui.font, name.substr(0, 36).c_str(), 20.0f * app->ui.scale, 0.5f * app->ui.scale);
    const float cutEnd = 506.0f + cut.x / app->ui.scale;
    const float y = 348.0f;  // the second row of the second page
    // From 4 units past the cut to 915, short of the percentage at 925. Nothing but background may
    // show here.
    const Rectangle past{cutEnd + 4.0f, y, 915.0f - cutEnd - 4.0f, 22.0f};
    ASSERT_GT(past.width, 20.0f);
    const auto area = [&](Rectangle layout) {
        const Rectangle r = app->ui.toScreen(layout);
        return static_cast<int>(r.width) * static_cast<int>(r.height);
    };
    EXPECT_GE(pixelsNear(shot, past, panel, 6), area(past) - 2);
    // Ends 4 units before the cut, and has to contain at least some text, so a name that was not
    // drawn at all fails.
    const Rectangle prefix{506.0f, y, cutEnd - 510.0f, 22.0f};
    EXPECT_LT(pixelsNear(shot, prefix, panel, 6), area(prefix) - 50);
}

TEST_F(InspectionScreen, AVanishedVehicleLeavesOnlyTheWayBack)
{
    // No vehicle is set up under this id. The draw has to cope with that, and the button back to
    // the game must still respond.
    app->inspectedVehicleId = 44;
    step();
    click(200.0f, 810.0f);
    EXPECT_EQ(app->screen, App::Screen::Playing);
}

}  // namespace
}  // namespace korvale
