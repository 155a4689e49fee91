// Model drawing under the virtual display: which of a model and its simpler copies
// is drawn at a distance and with which dithered coverage, the near/far cross-fade,
// bodywork values and paints, the troffer's tubes and held weapons; every draw puts
// the per-model values back to neutral.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "render/models/hand_weapon_pose.h"
#include "render/renderer/model_drawing.h"
#include "sim/characters/character_state.h"
#include "tests/render/renderer/draw_watch.h"

namespace korvale {
namespace {

using rendertest::DrawRecord;

// Draws through the renderer's own calls and checks the list of recorded draws instead of pixels.
// A record holds the model, its transform and the per-model values in force when it was drawn. The
// usual path is to clear draws, make one call, compare the records in order, and then let
// expectNeutral confirm that coverage, paint and emission do not carry over to the next draw. The
// paint table test needs no renderer and calls its function directly.
constexpr Color white{255, 255, 255, 255};

class ModelDrawing : public rendertest::LoadedRendererTest {};

TEST_F(ModelDrawing, DistanceChoosesTheModelAndFadesBetweenNeighbours)
{
    Renderer::Impl& r = impl();
    const Model* full = &r.jeepBodyModel.model;
    ASSERT_EQ(r.lodPairs.count(full), 1u);
    const Model* medium = &r.lodPairs.at(full).medium;
    const Model* far = &r.lodPairs.at(full).far;
    ASSERT_GT(medium->meshCount, 0);
    ASSERT_GT(far->meshCount, 0);

    struct Case {
        const char* name;
        float distance;
        float scale;
        bool shadow;
        std::vector<const Model*> drawn;
        // Expected values sit in the middle of a fade, where both draws have a share of one half.
        float coverage;  // of the first draw of a fade; 1 when drawn alone
    };
    // At 75 m the normal pass blends full and medium equally. The shadow pass never blends in
    // these cases: it switches at once, somewhere between 70 and 75 m. Doubling the scale makes
    // the model count as nearer, so at 75 m it is still drawn in full.
    const Case cases[] = {
        {"fade at 75 m", 75.0f, 1.0f, false, {full, medium}, 0.5f},
        {"shadow pass at 75 m", 75.0f, 1.0f, true, {medium}, 1.0f},
        {"shadow pass at 70 m", 70.0f, 1.0f, true, {full}, 1.0f},
        {"scaled by 2 at 75 m", 75.0f, 2.0f, false, {full}, 1.0f},
        {"medium alone at 100 m", 100.0f, 1.0f, false, {medium}, 1.0f},
        {"far fade at 165 m", 165.0f, 1.0f, false, {medium, far}, 0.5f},
        {"far alone at 181 m", 181.0f, 1.0f, false, {far}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draws.clear();
        r.shadowPassActive = c.shadow;
        Matrix m = MatrixScale(c.scale, c.scale, c.scale);
        // m12 is the x translation of the matrix. Writing it after the scale keeps the distance
        // itself unscaled.
        m.m12 = c.distance;
        r.drawModelEntry(full, white, {1.0f, 1.0f, 1.0f}, m);
        ASSERT_EQ(draws.size(), c.drawn.size());
        for (std::size_t i = 0; i < draws.size(); ++i) {
            EXPECT_EQ(draws[i].model, c.drawn[i]) << "draw " << i;
            // The first draw of a pair has complement 0 and the second 1. Both carry the same
            // coverage, so this flag is what tells the two halves of the dither apart.
            EXPECT_EQ(draws[i].complement, static_cast<int>(i));
        }
        EXPECT_NEAR(draws[0].coverage, c.coverage, 1e-6f);
        if (draws.size() == 2) {
            EXPECT_NEAR(draws[1].coverage, c.coverage, 1e-6f);
        }
        rendertest::expectNeutral(r);
    }
}

TEST_F(ModelDrawing, NearAndFarCrossFadeAroundTheSwitchDistance)
{
    Renderer::Impl& r = impl();
    const Model* nearModel = &r.standingTreeModel.model;
    const Model* farModel = &r.farTreeModel.model;
    struct Case {
        float distance;
        bool noFade;
        std::vector<const Model*> drawn;
        float coverage;
    };
    // The whole fade fits between 574 and 626 m, with equal shares at 600. With noFade set, the
    // near model is still drawn alone at 626 m, where the far one would otherwise have taken over.
    const Case cases[] = {
        {574.0f, false, {nearModel}, 1.0f},
        {600.0f, false, {nearModel, farModel}, 0.5f},
        {626.0f, false, {farModel}, 1.0f},
        {626.0f, true, {nearModel}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        draws.clear();
        // Placed close by, so that the models' own detail levels stay full.
        r.drawDetailCrossfade(nearModel, farModel, c.noFade, c.distance, 600.0f, MatrixTranslate(1.0f, 0.0f, 0.0f));
        ASSERT_EQ(draws.size(), c.drawn.size());
        for (std::size_t i = 0; i < draws.size(); ++i) {
            EXPECT_EQ(draws[i].model, c.drawn[i]);
            EXPECT_EQ(draws[i].complement, static_cast<int>(i));
            EXPECT_NEAR(draws[i].coverage, c.coverage, 1e-6f);
        }
        rendertest::expectNeutral(r);
    }
}

TEST_F(ModelDrawing, BodyworkTakesItsPaintOnlyWithAnIdentity)
{
    Renderer::Impl& r = impl();
    const Model* panel = &r.partKindModels[36].model;  // a bus part: key 9
    ASSERT_GT(panel->meshCount, 0);
    // A default finish has no identity, so the paint switch in w stays 0 and the panel keeps its
    // own colour.
    Finish finish;
    r.drawCachedModel(panel, white, 0, {1.0f, 1.0f, 1.0f}, MatrixTranslate(2.0f, 0.0f, 0.0f), finish);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].bodyworkState.w, 0.0f);

    draws.clear();
    finish.weatherSeed = 1;
    finish.wearA = 0.2f;
    finish.wearB = 0.1f;
    r.drawCachedModel(panel, white, 0, {1.0f, 1.0f, 1.0f}, MatrixTranslate(2.0f, 0.0f, 0.0f), finish);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NEAR(draws[0].bodyworkState.x, 0.0137f, 1e-7f);
    // The two wear values pass through unchanged, so exact comparison is right here.
    EXPECT_EQ(draws[0].bodyworkState.y, 0.2f);
    EXPECT_EQ(draws[0].bodyworkState.z, 0.1f);
    EXPECT_EQ(draws[0].bodyworkState.w, 1.0f);
    // This is the colour 179, 143, 55 that the table test below expects for key 9 and identity 1,
    // as fractions of 255.
    EXPECT_NEAR(draws[0].bodyworkPaint.x, 179.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(draws[0].bodyworkPaint.y, 143.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(draws[0].bodyworkPaint.z, 55.0f / 255.0f, 1e-6f);
    rendertest::expectNeutral(r);
}

TEST(BodyworkPaint, KeysChooseTheirTable)
{
    struct Case {
        int32_t key;
        uint32_t identity;
        Color paint;
    };
    // The sheet row can be followed by hand: 0x30 >> 4 is 3, and 3 & 3 is 3, so entry 3 is taken.
    // The other rows pick by h.
    const Case cases[] = {
        {9, 1, {179, 143, 55, 255}},      // bus part: h & 3
        {1, 3, {131, 61, 45, 255}},       // jeep body: h & 7
        {60, 5, {27, 66, 50, 255}},       // roadster
        {1500, 2, {154, 145, 112, 255}},  // the flagged door takes vehicle paints
        {2001, 0x30, {149, 153, 149, 255}},  // sheet: (identity >> 4) & 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const Color paint = bodyworkPaintColor(c.key, c.identity);
        EXPECT_TRUE(gfxtest::colorIs(paint, c.paint));
    }
}

TEST_F(ModelDrawing, TrofferDrawsItsFittedTubesAndDimsTheDeadOne)
{
    Renderer::Impl& r = impl();
    const Color tint{200, 200, 200, 255};
    // The last four numbers belong to the tube slots: 100 is a full tube, -1 an empty slot, 0 a
    // dead tube that is still fitted, and 50 a tube at half. Their sum, 150 of a possible 400, is
    // the total of 0.375 used below.
    r.drawLightFixture(25, {100.0f, 100.0f, -1.0f, 0.0f, 50.0f}, true, tint, 1.0f, MatrixTranslate(1.0f, 0.0f, 0.0f));
    ASSERT_EQ(drawsOf(&r.partKindModels[25].model).size(), 1u);
    const std::vector<DrawRecord> tubes = drawsOf(&r.partKindModels[26].model);
    ASSERT_EQ(tubes.size(), 3u);
    // Slots 0, 2 and 3 hold tubes; x = -0.215 + 0.1433333 i.
    EXPECT_NEAR(tubes[0].transform.m12, 1.0f - 0.215f, 1e-5f);
    // Slot 1 is empty, so the second tube drawn stands two steps from the first, at about 1.072.
    // Tubes keep their slot's place and do not close up.
    EXPECT_NEAR(tubes[1].transform.m12, 1.0f - 0.215f + 2 * 0.1433333f, 1e-5f);
    EXPECT_NEAR(tubes[2].transform.m12, 1.0f - 0.215f + 3 * 0.1433333f, 1e-5f);
    // Total 0.375, brightness 1: the full tube at 2.4, the half one at 1.2.
    EXPECT_NEAR(tubes[0].domeEmission, 2.4f, 1e-5f);
    // The dead tube is drawn but gives no light at all.
    EXPECT_EQ(tubes[1].domeEmission, 0.0f);
    EXPECT_NEAR(tubes[2].domeEmission, 1.2f, 1e-5f);
    rendertest::expectNeutral(r);

    // Switched off, no tube glows.
    draws.clear();
    r.drawLightFixture(25, {100.0f, 100.0f, -1.0f, 0.0f, 50.0f}, false, tint, 1.0f, MatrixIdentity());
    for (const DrawRecord& d : draws) {
        EXPECT_EQ(d.domeEmission, 0.0f);
    }
}

TEST_F(ModelDrawing, HangingLampGlowsOnlyWhileLit)
{
    Renderer::Impl& r = impl();
    r.drawLightFixture(24, {100.0f, -1.0f, -1.0f, -1.0f, -1.0f}, true, white, 0.8f, MatrixIdentity());
    r.drawLightFixture(24, {100.0f, -1.0f, -1.0f, -1.0f, -1.0f}, false, white, 0.8f, MatrixIdentity());
    // Both calls are recorded in order, the lit lamp first, because draws is not cleared between
    // them.
    ASSERT_EQ(draws.size(), 2u);
    // A brightness of 0.8 comes out as an emission of 2.0, a factor of 2.5.
    EXPECT_NEAR(draws[0].domeEmission, 2.0f, 1e-6f);
    EXPECT_EQ(draws[1].domeEmission, 0.0f);
    rendertest::expectNeutral(r);
}

TEST_F(ModelDrawing, HeldWeaponsDrawTheirPieces)
{
    Renderer::Impl& r = impl();
    CharacterState character;
    HandWeaponPose pose;
    pose.handsClosed = true;
    character.combat.weaponKind = 75;
    r.drawHeldItem(character, pose, MatrixIdentity());
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].model, &r.partKindModels[58].model);

    draws.clear();
    character.combat.weaponKind = 76;
    // The loose shell is a separate third draw, made while the hand holds one.
    pose.shellInHand = true;
    pose.pumpTravel = 0.05f;
    r.drawHeldItem(character, pose, MatrixIdentity());
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].model, &r.shotgunReceiverModel.model);
    EXPECT_EQ(draws[1].model, &r.shotgunPumpModel.model);
    // m14 is the z translation, so the pump slides along z by its travel while the receiver stays
    // put.
    EXPECT_NEAR(draws[1].transform.m14, 0.05f, 1e-6f);
    EXPECT_EQ(draws[2].model, &r.shotgunShellModel.model);

    draws.clear();
    // Open hands hold nothing: even the shell is left out, although shellInHand is still set.
    pose.handsClosed = false;
    r.drawHeldItem(character, pose, MatrixIdentity());
    EXPECT_TRUE(draws.empty());
}

}  // namespace
}  // namespace korvale
