/*
 * Checks how the HUD's prompt and card texts are cached, which aimed card wins, and which cards
 * the App shows. The cache tests share one path: a key describing the player and world goes to
 * prepareHudInformation, which may empty the texts and says whether a refresh is due, and then
 * runHudInformationPhases rewrites them a few phases per frame. Time is passed in as plain numbers
 * or through a fake clock, so the budgets and gaps are exact. The window tests set state on a
 * fixture App, read what hudCards returns and, in one case, count drawn pixels.
 */
#include "app/screens/hud_information.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/state/ui.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/support/liquid_worlds.h"
#include "tests/support/records.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {
namespace {

// The starting point that the reset cases alter one field at a time. The direction is a unit
// vector along -z, which the turn cases rely on when they build a rotated one.
HudInformationKey baseKey()
{
    HudInformationKey key;
    key.saveSlot = "desert";
    key.seed = 1977;
    key.selectedSlot = 4;
    key.partCount = 10;
    key.looseItemCount = 2;
    key.position = Vec3{5.0, 1.6, -20.0};
    key.direction = Vec3{0.0, 0.0, -1.0};
    return key;
}

// A clock that moves on by step seconds at every reading.
struct SteppingClock {
    double time = 0.0;
    double step = 0.0;
    double operator()()
    {
        // Returns the time before the step, so the first reading equals the start time and the
        // cost shows up from the second reading on.
        const double now = time;
        time += step;
        return now;
    }
};

// Phases that write what they are into the prompt lines (0..3) and the card (5).
std::function<void(int32_t)> recordingPhases(HudInformation& information, std::vector<int32_t>& ran)
{
    // Both references are captured, so the information and the list must outlive the returned
    // function. Phase 4 writes no text here but is still recorded in the list.
    return [&](int32_t phase) {
        ran.push_back(phase);
        if (phase < 4) {
            information.promptLines[static_cast<std::size_t>(phase)] = "line " + std::to_string(phase);
        } else if (phase == 5) {
            information.aimedCard = TextPanel{"Steel barrel", {"Condition: 80%"}};
        }
    };
}

// One frame of the cache at time now: prepare with the key, then run due phases on a
// clock that spends stepSeconds per reading.
void frame(HudInformation& information, double& informationTime, const HudInformationKey& key, double now,
           double stepSeconds, std::vector<int32_t>& ran)
{
    // The false means the HUD information is not switched off. This call has to come before the
    // phases because it may empty the texts that they then fill.
    const HudInformationStatus status = prepareHudInformation(information, false, key, now, informationTime);
    if (!status.due) {
        return;
    }
    SteppingClock clock{now, stepSeconds};
    // This reading takes the clock's first value, now itself, so the next reading is already one
    // step later and stands for the time one phase took.
    const double start = clock();
    // std::ref makes the readings advance this one clock. A copy taken inside would move on
    // separately.
    runHudInformationPhases(information, now, start, std::ref(clock), recordingPhases(information, ran),
                            informationTime);
}

TEST(HudInformationCache, PhasesStopAtTheBudgetAndCyclesWait)
{
    HudInformation information;
    double informationTime = 0.0;
    std::vector<int32_t> ran;
    const HudInformationKey key = baseKey();

    // 1 ms per phase: the budget of 1.5 ms allows two phases a frame.
    frame(information, informationTime, key, 10.0, 0.001, ran);
    // After phase 0 the clock has spent 1 ms, under 1.5, so phase 1 runs. After it 2 ms are spent,
    // so phase 2 waits for the next frame.
    EXPECT_EQ(ran, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(information.phase, 2);
    EXPECT_EQ(informationTime, 10.0);
    frame(information, informationTime, key, 10.016, 0.001, ran);
    frame(information, informationTime, key, 10.033, 0.001, ran);
    // The list keeps growing over the three frames, two phases in each: 0 and 1, then 2 and 3,
    // then 4 and 5. Each frame resumes at the stored phase instead of starting over.
    EXPECT_EQ(ran, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(information.phase, 0);
    // The wait counts from the time given for the frame that ended the cycle, 10.033 + 0.1, and
    // not from the 10.035 that the stepping clock had reached by then.
    EXPECT_DOUBLE_EQ(information.nextRefreshTime, 10.133);
    EXPECT_EQ(information.promptLines[3], "line 3");

    // Fresh: nothing runs until 0.1 s after the cycle ended.
    frame(information, informationTime, key, 10.1, 0.0, ran);
    EXPECT_EQ(ran.size(), 6u);
    // A quick clock runs a whole cycle in one frame and stops at its end.
    frame(information, informationTime, key, 10.14, 0.0, ran);
    // With a step of 0 the budget is never used up, so only the end of the cycle stops the run: 6
    // phases from before plus 6 now.
    EXPECT_EQ(ran.size(), 12u);
    EXPECT_EQ(information.phase, 0);

    // One slow phase still runs alone before the budget is checked.
    HudInformation slow;
    double slowTime = 0.0;
    std::vector<int32_t> slowRan;
    frame(slow, slowTime, key, 1.0, 0.004, slowRan);
    // Phase 0 alone spends 4 ms, well past 1.5. Running it regardless means that a phase longer
    // than the budget cannot stall the cycle for good.
    EXPECT_EQ(slowRan, (std::vector<int32_t>{0}));
}

// Each row changes one thing after a finished cycle. The paired rows sit closely on both sides of
// a limit: 0.74 and 0.76 m walked, 4.9 and 5.2 degrees turned, 0.34 and 0.36 s passed. Changes of
// slot, counts, journey or seed reset at the smallest difference.
TEST(HudInformationCache, NoticeableChangesEmptyTheTextsUntilThePhasesRerun)
{
    struct Case {
        const char* name;
        void (*change)(HudInformationKey&);
        double gap;  // seconds after the cycle's frame
        bool reset;
    };
    const Case cases[] = {
        {"still", [](HudInformationKey&) {}, 0.2, false},
        {"walk 0.74 m", [](HudInformationKey& k) { k.position.x += 0.74; }, 0.2, false},
        {"walk 0.76 m", [](HudInformationKey& k) { k.position.x += 0.76; }, 0.2, true},
        {"turn 4.9 degrees",
         [](HudInformationKey& k) {
             const double a = 4.9 * std::numbers::pi / 180.0;
             // Turns the base direction (0, 0, -1) about the vertical axis by exactly a: the dot
             // product of the two is cos(a), and the length stays 1.
             k.direction = Vec3{std::sin(a), 0.0, -std::cos(a)};
         },
         0.2, false},
        {"turn 5.2 degrees",
         [](HudInformationKey& k) {
             const double a = 5.2 * std::numbers::pi / 180.0;
             k.direction = Vec3{std::sin(a), 0.0, -std::cos(a)};
         },
         0.2, true},
        {"gap 0.34 s", [](HudInformationKey&) {}, 0.34, false},
        {"gap 0.36 s", [](HudInformationKey&) {}, 0.36, true},
        {"other slot", [](HudInformationKey& k) { k.selectedSlot = 5; }, 0.2, true},
        {"part placed", [](HudInformationKey& k) { ++k.partCount; }, 0.2, true},
        {"item dropped", [](HudInformationKey& k) { ++k.looseItemCount; }, 0.2, true},
        {"other journey", [](HudInformationKey& k) { k.saveSlot = "desert2"; }, 0.2, true},
        {"other seed", [](HudInformationKey& k) { k.seed = 1978; }, 0.2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HudInformation information;
        double informationTime = 0.0;
        std::vector<int32_t> ran;
        const HudInformationKey key = baseKey();
        // The zero step lets the whole cycle finish in this frame at 5.0, so both the prompt lines
        // and the card are filled and the gap is counted from 5.0.
        frame(information, informationTime, key, 5.0, 0.0, ran);
        // Without filled texts here, finding them empty later would prove nothing, so the test
        // stops if they are missing.
        ASSERT_EQ(information.promptLines[0], "line 0");
        ASSERT_EQ(information.aimedCard.title, "Steel barrel");

        HudInformationKey changed = key;
        c.change(changed);
        // Inside the cycle gap nothing reruns, so the texts show what the check did.
        information.nextRefreshTime = 100.0;
        const HudInformationStatus status =
            prepareHudInformation(information, false, changed, 5.0 + c.gap, informationTime);
        EXPECT_EQ(status.cleared, c.reset);
        EXPECT_EQ(information.promptLines[0].empty(), c.reset);
        EXPECT_EQ(information.aimedCard.title.empty(), c.reset);
        EXPECT_EQ(status.due, c.reset);  // a reset makes a refresh due at once
        if (c.reset) {
            // The changed key is stored as the new one to compare with, so later movement is
            // measured from the new position.
            EXPECT_EQ(information.key.position, changed.position);
            EXPECT_EQ(information.phase, 0);  // the phase counter carries on
            // Goes through prepare a second time with the same key and time, then runs the phases,
            // which shows that the texts come back after a reset.
            frame(information, informationTime, changed, 5.0 + c.gap, 0.0, ran);
            EXPECT_EQ(information.promptLines[0], "line 0");
        }
    }
}

TEST(HudInformationCache, OffKeepsEverythingEmpty)
{
    HudInformation information;
    information.promptLines[2] = "E  OPEN";
    information.aimedCard.title = "Lantern";
    information.nextRefreshTime = 50.0;
    information.phase = 3;
    // The true switches the information off. The texts and the refresh time are set beforehand so
    // that their clearing can be seen, while the 0.1 s gap is too short to cause a reset by
    // itself.
    const HudInformationStatus status = prepareHudInformation(information, true, baseKey(), 1.0, 0.9);
    EXPECT_TRUE(status.cleared);
    EXPECT_FALSE(status.due);
    EXPECT_TRUE(information.promptLines[2].empty());
    EXPECT_TRUE(information.aimedCard.title.empty());
    // Zero leaves no wait behind, whereas the old value of 50 would have held back refreshes long
    // after time 1.0.
    EXPECT_EQ(information.nextRefreshTime, 0.0);
    EXPECT_EQ(information.phase, 3);
}

// Items and lamps may lie slightly behind the best hit and still win. An item that wins moves best
// to its own distance, even further away: 2.01 replaces 2.0. A lamp that wins takes the card but
// leaves best alone, so a lamp at 2.04 still gives 2.0.
TEST(AimedCardSearch, ItemsAndLampsWinByTheirMargins)
{
    struct Case {
        const char* name;
        float item;  // distance of a dropped item hit; negative = none
        float lamp;  // distance of a lamp hit; negative = none
        const char* title;
        float best;
    };
    // The part was hit at 2.0 m.
    const Case cases[] = {
        {"part alone", -1.0f, -1.0f, "Part", 2.0f},
        {"item in front", 1.5f, -1.0f, "Item", 1.5f},
        {"item 0.01 m behind", 2.01f, -1.0f, "Item", 2.01f},
        {"item 0.02 m behind", 2.02f, -1.0f, "Part", 2.0f},
        {"lamp 0.04 m behind", -1.0f, 2.04f, "Lamp", 2.0f},
        {"lamp 0.05 m behind", -1.0f, 2.05f, "Part", 2.0f},
        {"lamp behind the nearer item", 1.5f, 1.54f, "Lamp", 1.5f},
        {"lamp behind the part, item in front", 1.5f, 2.0f, "Item", 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AimedCardSearch search;
        search.best = 2.0f;
        search.card = TextPanel{"Part", {}};
        // The reach is best plus 0.015, so it lets in the item at 2.01 and shuts out the one at
        // 2.02.
        EXPECT_FLOAT_EQ(search.itemReach(), 2.015f);
        if (c.item >= 0.0f) {
            search.offerItem(c.item, TextPanel{"Item", {}});
        }
        // The lamp is offered after the item and so is measured against the best that the item
        // left. With the item at 1.5, a lamp at 1.54 wins, but one at 2.0 loses although it is
        // level with the part.
        if (c.lamp >= 0.0f) {
            search.offerLamp(c.lamp, TextPanel{"Lamp", {}});
        }
        EXPECT_EQ(search.card.title, c.title);
        EXPECT_FLOAT_EQ(search.best, c.best);
    }
}

// Pixels of the window rectangle within a small distance of the colour.
int countNear(const uitest::Shot& shot, Rectangle box, Color colour)
{
    int count = 0;
    // The bounds are cut to whole pixels and the right and bottom edges are left out, so boxes
    // that share an edge do not count a pixel twice.
    for (int y = static_cast<int>(box.y); y < static_cast<int>(box.y + box.height); ++y) {
        for (int x = static_cast<int>(box.x); x < static_cast<int>(box.x + box.width); ++x) {
            if (uitest::colourDistance(shot.at(static_cast<float>(x), static_cast<float>(y)), colour) <= 12) {
                ++count;
            }
        }
    }
    return count;
}

// The App's item cards and the cache as the HUD drives them, with the UI fonts.
class HudCardsWindow : public uitest::UiWindow {
protected:
    void SetUp() override
    {
        UiWindow::SetUp();
        app->world = vesselWorld();
        app->screen = App::Screen::Playing;
        app->worldOpen = true;
        // Put straight into the cache, so that hudCards has an aimed card to show without any
        // phase having run.
        app->hudInformation.aimedCard = TextPanel{"Steel barrel", {"Condition: 80%"}};
    }
};

TEST_F(HudCardsWindow, AnEmptyBottleHeldHidesTheAimedCard)
{
    app->world.hotbar[4] = test::itemOf(kindValue(ItemKind::WaterBottle), FluidMixture{0.0f, 0.0f, 0.0f, 0.0f, true});
    app->selectedHotbarSlot = 4;
    const HudCards cards = app->hudCards(0);
    // rfind with position 0 can only match at the start, so this checks the prefix whatever
    // follows it in the title.
    EXPECT_EQ(cards.held.title.rfind("HELD / ", 0), 0u);
    // A single card 330 wide is centred on x 720: 720 - 165 = 555.
    EXPECT_EQ(cards.heldX, 555.0f);
    EXPECT_TRUE(cards.looking.title.empty());
    EXPECT_FALSE(cards.arrow);
    EXPECT_TRUE(cards.statusLine.empty());
    EXPECT_TRUE(cards.aimed.title.empty());
    // The bottom edge is held at 783 and the top follows from the text height, so a taller card
    // grows upwards.
    EXPECT_FLOAT_EQ(cards.y, 783.0f - app->textPanelHeight(cards.held, 330.0f));

    // Hands free of vessels: the aimed-thing card instead.
    app->world.hotbar[4] = ItemRecord{};
    const HudCards free = app->hudCards(0);
    EXPECT_TRUE(free.held.title.empty());
    EXPECT_EQ(free.aimed.title, "Steel barrel");
    EXPECT_FLOAT_EQ(free.aimedY, 783.0f - app->textPanelHeight(free.aimed, 380.0f));
}

TEST_F(HudCardsWindow, HeldAndLookingCardsWithTheStatusLine)
{
    app->selectedHotbarSlot = vessels::canSlot;
    app->vesselTarget.present = true;
    app->vesselTarget.key.kind = endpointRemoteFiller;
    app->vesselTarget.item = test::itemOf(kindValue(ItemKind::WaterBottle));
    struct Case {
        const char* name;
        int32_t filler;
        bool aligned;
        bool pouring;
        const char* line;
    };
    const Case cases[] = {
        {"filler waiting", fuelrig::filler, false, false, "Hold LMB: fill | Shift + LMB: siphon"},
        {"filler filling", fuelrig::filler, true, true, "Filling tank"},
        {"vessel pouring", 0, true, true, "Pouring"},
        {"vessel aligned", 0, true, false, "Hold LMB to pour"},
        {"vessel away", 0, false, false, "Move closer to the opening"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags are written in every round, since they would otherwise carry over from the
        // row before.
        app->pourPreview.ready = c.aligned;
        app->pourActive = c.pouring;
        const HudCards cards = app->hudCards(c.filler);
        // Two cards 330 wide with 40 between them are centred on x 720 as a pair: 370 to 700, and
        // 740 to 1070.
        EXPECT_EQ(cards.heldX, 370.0f);
        EXPECT_EQ(cards.lookingX, 740.0f);
        EXPECT_EQ(cards.looking.title.rfind("CONNECTED TANK / ", 0), 0u);
        EXPECT_TRUE(cards.arrow);
        // Pouring takes precedence over alignment: with both set the line reads "Pouring", and the
        // offer to pour appears only when aligned and not yet pouring.
        EXPECT_EQ(cards.statusLine, c.line);
        // The colour follows alignment alone, not pouring. The tolerance of 0 asks for an exact
        // match.
        EXPECT_TRUE(uitest::near(cards.statusColour, c.aligned ? uiSage : uiCream, 0));
        EXPECT_TRUE(cards.aimed.title.empty());
    }
}

TEST_F(HudCardsWindow, AFillerWithoutAHoseSaysSoInOrange)
{
    app->world.hotbar[4] = ItemRecord{};
    app->selectedHotbarSlot = 4;
    const HudCards cards = app->hudCards(fuelrig::filler);
    EXPECT_EQ(cards.statusLine,
              "Filler disconnected / use Fuel Hose to connect its rear port to the tank fill opening");
    EXPECT_TRUE(uitest::near(cards.statusColour, Color{221, 149, 77, 255}, 0));
    EXPECT_TRUE(cards.held.title.empty());

    // Drawn: orange text centred on x 720 above the cards' top line (783 without cards).
    const Rectangle line = app->ui.toScreen(Rectangle{400.0f, 783.0f - 26.0f, 640.0f, 18.0f});
    // The same box 44 units higher, ending at 731, to show that the text does not spread upwards.
    const Rectangle outside = app->ui.toScreen(Rectangle{400.0f, 783.0f - 70.0f, 640.0f, 18.0f});
    const uitest::Shot shot(frame([&] { app->drawHudCards(cards); }));
    EXPECT_GT(countNear(shot, line, uiAccent), 20);
    EXPECT_EQ(countNear(shot, outside, uiAccent), 0);
}

// Each of these modes has to empty the cached texts and target on refresh, and also keep hudCards
// from returning any card or status line.
TEST_F(HudCardsWindow, NothingWhileSeatedBuildingWiringOrHolding)
{
    struct Case {
        const char* name;
        void (*set)(App&);
    };
    const Case cases[] = {
        {"seated", [](App& a) { a.world.inDriverSeat = true; }},
        {"building", [](App& a) { a.buildMode = true; }},
        {"wiring", [](App& a) { a.connectionMode = true; }},
        {"holding an assembly", [](App& a) { a.heldAssembly = fuelrig::truck; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fresh world undoes the seat flag of an earlier row, and the next three lines undo
        // the modes kept on the App, so each row tests its own mode alone.
        app->world = vesselWorld();
        app->buildMode = false;
        app->connectionMode = false;
        app->heldAssembly = 0;
        c.set(*app);
        // Filled before the refresh so that the empty results below come from clearing and not
        // from never having been set.
        app->hudInformation.promptLines[0] = "E  OPEN";
        app->hudInformation.aimedCard = TextPanel{"Steel barrel", {}};
        app->cachedReticleTarget.present = true;
        app->hudClock = [] { return 42.0; };
        app->refreshHudInformation();
        EXPECT_TRUE(app->cachedPromptText().empty());
        EXPECT_TRUE(app->hudInformation.aimedCard.title.empty());
        EXPECT_FALSE(app->cachedReticleTarget.present);
        // A filler with empty hands gives the disconnected warning in the test above, so an empty
        // status line here shows that the mode suppresses it.
        const HudCards cards = app->hudCards(fuelrig::filler);
        EXPECT_TRUE(cards.held.title.empty());
        EXPECT_TRUE(cards.aimed.title.empty());
        EXPECT_TRUE(cards.statusLine.empty());
    }
}

}  // namespace
}  // namespace korvale
