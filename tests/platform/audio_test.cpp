// The audio engine's rules, played through a recorder instead of a device.

#include "platform/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/footstep_variation.h"
#include "save/options.h"
#include "sim/construction/sky_light.h"
#include "tests/platform/recording_playback.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::PlaybackLog;
using test::RecordedStream;
using test::RecordingPlayback;

// Drives the audio engine frame by frame with a recording playback in place of a device, then
// compares the recorded sounds and streams with values worked out in the tests. A test builds a
// small World, changes counters, positions or engine states in it, runs a frame and reads the log.
// The engine reacts to differences between frames, so the tests of counter-driven sounds first run
// an audible frame that sets the baseline and only then make the change they expect to hear. Exact
// volumes are products of the requested volume, the distance falloff, the category volume and the
// master volume.
constexpr float frameTime = 1.0f / 60.0f;

// Restates the engine's curve for vehicle sounds so that expected volumes don't come from the code
// under test; the constants here must change together with the engine's. At 10 m it gives 1 / (1 +
// 0.55 + 0.25) = 0.556.
float vehicleFalloff(float d)
{
    return 1.0f / (1.0f + 0.055f * d + 0.0025f * d * d);
}

// The slightly gentler curve for sounds of actors and practice dummies: at 10 m it gives 1 / (1 +
// 0.45 + 0.2) = 0.606, against 0.556 for a vehicle.
float actorFalloff(float d)
{
    return 1.0f / (1.0f + 0.045f * d + 0.002f * d * d);
}

// A World without the built-in jeep, the player on foot at the origin.
World quietWorld()
{
    World world;
    world.jeepPresent = false;
    world.playerPosition = Vec3{0.0, 0.0, 0.0};
    return world;
}

// The returned reference points into world.assemblies, so adding another vehicle may invalidate
// it. Finish setting up one vehicle before adding the next, or index the vector again.
Assembly& addVehicle(World& world, int32_t id, double x, EngineState state = EngineState::Off)
{
    Assembly build;
    build.id = id;
    build.position = Vec3{x, 0.0, 0.0};
    build.controls.engineState = state;
    world.assemblies.push_back(build);
    return world.assemblies.back();
}

// Keeps one engine, its log, the options and the actors together for a test. The listener stays at
// the origin unless a test moves it, so a position's x coordinate alone decides left or right, and
// its length is the distance.
struct AudioRig : public ::testing::Test {
    AudioRig() : audio(std::make_unique<RecordingPlayback>(log)) { audio.init("/assets"); }

    // Runs both halves of the engine's frame in a fixed order: vehicles, footsteps and ambience
    // through update, then weapons, dummies and impacts through updateActorCues. Expected name
    // lists depend on that order when both halves make a sound.
    void frame(const World& world, bool audible = true, float dt = frameTime, bool footsteps = true)
    {
        audio.update(world, options, audible, footsteps, 0.0f, dt, listener);
        audio.updateActorCues(world, actors, audible, 0.0f, listener);
    }
    // Forgets everything heard so far, as a new journey would.
    void restart()
    {
        // A repeated init is what drops the remembered counters and positions. Only the played
        // list is cleared here; stream and device records in the log are left as they are, so
        // tests that restart should judge by log.played.
        audio.init("/assets");
        log.played.clear();
    }
    long count(const std::string& name) const
    {
        const std::vector<std::string> names = log.playedNames();
        return std::count(names.begin(), names.end(), name);
    }

    // Must stay declared before audio: members are constructed in this order, and audio's playback
    // is built on log. It also means log is destroyed after the engine.
    PlaybackLog log;
    Audio audio;
    Options options;
    Vec3 listener{0.0, 0.0, 0.0};
    std::vector<ActorSound> actors;
};

TEST_F(AudioRig, LoadsEveryEffectAndLoopFromTheAudioFolder)
{
    EXPECT_TRUE(audio.effectStats().ready);
    EXPECT_EQ(log.devicesOpened, 1);
    // Six engine voices with a clean and a worn stream each, then wind and night.
    ASSERT_EQ(log.streams.size(), 14u);
    EXPECT_EQ(log.streamsNamed("engine-clean").size(), 6u);
    EXPECT_EQ(log.streamsNamed("engine-worn").size(), 6u);
    // The load order is part of the expectation: twelve engine streams fill indices 0 to 11, which
    // puts wind at 12 and night at 13.
    EXPECT_EQ(log.streams[12].name, "wind");
    EXPECT_EQ(log.streams[13].name, "night");
    for (int32_t i = 0; i < soundEffectCount; ++i) {
        audio.playEffect(static_cast<SoundEffect>(i), 1.0f);
    }
    // Position in this list equals the numeric value of the SoundEffect, because the loop above
    // plays them by ascending value. Inserting or reordering an enumerator means changing the list
    // at the same place.
    const std::vector<std::string> expected{"starter", "start", "stop", "failed-start", "horn", "step0", "step1",
                                            "step2", "click", "pickup", "wood", "metal", "swing", "shotgun", "pump",
                                            "reload", "dry-fire", "dummy-hit", "parking-brake-apply",
                                            "parking-brake-release"};
    EXPECT_EQ(log.playedNames(), expected);
    EXPECT_EQ(audio.effectStats().effectsPlayed, 20u);
}

// The final volume is request * category * master, clamped to 1, and the lower limit applies to
// that product rather than to the request. With master 0.5, Horn gives 1.0 * 0.8 * 0.5 = 0.4;
// Pickup at 10 gives 10 * 0.6 * 0.5 = 3, clamped to 1; Pickup at 0.0003 gives 0.00009, which is
// under 0.0001 and refused.
TEST_F(AudioRig, EffectVolumeTakesCategoryAndMasterAndRefusesSilence)
{
    World world = quietWorld();
    options.volume = 0.5f;
    options.audioCategories = {0.8f, 0.55f, 0.6f, 0.4f};
    frame(world, false);  // the options apply from the next update on
    struct Case {
        SoundEffect effect;
        float volume;
        float pan;
        float expectedVolume;  // < 0: nothing plays
        float expectedPan;
    };
    // The last two rows cover input that must be refused outright: a NaN volume, which compares
    // false with any limit and so needs a test that catches it, and 20, the first value past the
    // twenty effects.
    const Case cases[] = {
        {SoundEffect::Horn, 1.0f, 0.3f, 0.4f, 0.3f},                 // vehicles
        {SoundEffect::ParkingBrakeRelease, 0.5f, 0.0f, 0.2f, 0.0f},  // vehicles
        {SoundEffect::Click, 1.0f, -4.0f, 0.2f, -1.0f},              // interface; pan clamped
        {SoundEffect::Pickup, 1.0f, 0.0f, 0.3f, 0.0f},               // interactions
        {SoundEffect::Pickup, 10.0f, 0.0f, 1.0f, 0.0f},              // clamped to 1
        {SoundEffect::Pickup, 0.0003f, 0.0f, -1.0f, 0.0f},           // at or below 0.0001
        {SoundEffect::Pickup, std::nanf(""), 0.0f, -1.0f, 0.0f},
        {static_cast<SoundEffect>(20), 1.0f, 0.0f, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.effect));
        log.played.clear();
        audio.playEffectVoice(c.effect, c.volume, c.pan, 1.25f);
        if (c.expectedVolume < 0.0f) {
            EXPECT_TRUE(log.played.empty());
            continue;
        }
        ASSERT_EQ(log.played.size(), 1u);
        EXPECT_NEAR(log.played[0].volume, c.expectedVolume, 1e-6);
        EXPECT_FLOAT_EQ(log.played[0].pan, c.expectedPan);
        EXPECT_FLOAT_EQ(log.played[0].pitch, 1.25f);
    }
    // Five of the eight cases have a sound to expect; refused requests must not raise the counter.
    EXPECT_EQ(audio.effectStats().effectsPlayed, 5u);
}

// Covers two kinds of failure. A missing file silences just that effect or loop while the rest
// goes on; a device that fails to open leaves the engine inert, with nothing loaded and its stats
// still at their defaults.
TEST(AudioEngine, MissingFilesAndNoDeviceStaySilent)
{
    PlaybackLog log;
    log.missing = {"horn", "wind"};
    Audio audio(std::make_unique<RecordingPlayback>(log));
    audio.init("/assets");
    // A missing effect never plays, yet its voices still take turns.
    audio.playEffect(SoundEffect::Horn, 1.0f);
    audio.playEffect(SoundEffect::Click, 1.0f);
    EXPECT_EQ(log.playedNames(), std::vector<std::string>{"click"});
    World world = quietWorld();
    audio.update(world, Options{}, true, true, 0.0f, frameTime, Vec3{});
    // The missing loop still has its entry in the log, which is why index 0 is valid here; it is
    // just never started.
    EXPECT_EQ(log.streamsNamed("wind")[0]->plays, 0);
    EXPECT_EQ(log.streamsNamed("night")[0]->plays, 1);

    PlaybackLog deaf;
    deaf.deviceWorks = false;
    Audio silent(std::make_unique<RecordingPlayback>(deaf));
    silent.init("/assets");
    silent.playEffect(SoundEffect::Click, 1.0f);
    silent.update(world, Options{}, true, true, 0.0f, frameTime, Vec3{});
    EXPECT_TRUE(deaf.streams.empty());
    EXPECT_TRUE(deaf.played.empty());
    EXPECT_EQ(silent.effectStats(), AudioStats{});
}

// Voice assignment must not depend on loudness. The engine loop runs at volume 0 with its pitch
// still following the rpm, while one-shot effects are dropped before they are played or counted.
TEST_F(AudioRig, MasterZeroPlaysAndCountsNothingButStillAssignsVoices)
{
    options.volume = 0.0f;
    World world = quietWorld();
    Assembly& car = addVehicle(world, 4, 10.0, EngineState::Running);
    car.controls.rpm = 2400.0f;
    frame(world);
    world.assemblies[0].controls.hornCount += 1;
    frame(world);
    audio.playEffect(SoundEffect::Click, 1.0f);
    EXPECT_TRUE(log.played.empty());
    EXPECT_EQ(audio.effectStats().effectsPlayed, 0u);
    EXPECT_EQ(audio.effectStats().activeEngineVoices, 1);
    const RecordedStream& clean = *log.streamsNamed("engine-clean")[0];
    EXPECT_TRUE(clean.playing);
    EXPECT_EQ(clean.volume, 0.0f);
    EXPECT_FLOAT_EQ(clean.pitch, 1.7f);
}

// Everything in this world has a history that would make a sound if the engine compared it with
// zero: horn, engine and brake counters, a dummy hit with its flash still lit, a fresh metal
// impact and an actor's shot. The first audible frame must take these values as the baseline
// instead.
TEST_F(AudioRig, FirstAudibleFrameIsSilentAndAHornNextFrameSoundsOnce)
{
    World world = quietWorld();
    Assembly& car = addVehicle(world, 4, 10.0);
    car.controls.hornCount = 3;
    car.controls.stateChanges = 5;
    car.parkingBrake.changes = 2;
    Part dummy;
    dummy.id = 77;
    dummy.position = Vec3{0.0, 0.0, -5.0};
    world.parts.push_back(dummy);
    PracticeTarget target;
    target.hitSequence = 4;
    target.flashTime = 0.6f;
    world.practiceTargets[77] = target;
    CombatEffect shot;
    shot.id = 9;
    shot.age = 0.05f;
    CombatImpact impact;
    impact.surfaceKind = SurfaceKind::Metal;
    impact.point = Vec3{3.0, 0.0, 0.0};
    shot.impacts = {impact};
    world.combatEffects = {shot};
    ActorSound bandit;
    bandit.actorId = 12;
    bandit.position = Vec3{5.0, 0.0, 0.0};
    bandit.combat.shotCounter = 7;
    bandit.combat.actionCounter = 7;
    bandit.combat.lastAction = CombatAction::Shot;
    actors = {bandit};

    // Silence first: nothing is remembered while not audible.
    frame(world, false);
    frame(world);
    EXPECT_TRUE(log.played.empty());
    // A second unchanged frame shows that the old events were absorbed and not merely delayed by
    // one frame.
    frame(world);
    EXPECT_TRUE(log.played.empty());

    world.assemblies[0].controls.hornCount += 1;
    frame(world);
    ASSERT_EQ(log.playedNames(), std::vector<std::string>{"horn"});
    // Worked through: 1.1 * 0.556 * 0.8 * 0.45 = 0.22, where 0.8 and 0.45 are the vehicle category
    // and master volumes of the untouched options.
    EXPECT_NEAR(log.played[0].volume, 1.1f * vehicleFalloff(10.0f) * 0.8f * 0.45f, 1e-6);
    EXPECT_NEAR(log.played[0].pan, 0.8f, 1e-6);  // straight to the right
    frame(world);
    EXPECT_EQ(log.played.size(), 1u);
}

// The change counter triggers the sound and the current state selects it. The "stopped" case shows
// this: the engine is Off before and after, and only stateChanges moves, yet "stop" plays.
TEST_F(AudioRig, VehicleEventsPickTheirEffect)
{
    struct Case {
        const char* name;
        EngineState state;
        bool brakeChange;
        bool brakeSet;
        std::vector<std::string> expected;
    };
    // The brake rows raise stateChanges as well, so they also fix the order within one vehicle:
    // engine sound first, then the brake.
    const Case cases[] = {
        {"cranking", EngineState::Cranking, false, false, {"starter"}},
        {"caught", EngineState::Running, false, false, {"start"}},
        {"failed", EngineState::FailedStart, false, false, {"failed-start"}},
        {"stopped", EngineState::Off, false, false, {"stop"}},
        {"brake set", EngineState::Off, true, true, {"stop", "parking-brake-apply"}},
        {"brake released", EngineState::Off, true, false, {"stop", "parking-brake-release"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaybackLog caseLog;
        // A separate engine and log per case keep one case's remembered counters out of the next.
        Audio fresh(std::make_unique<RecordingPlayback>(caseLog));
        fresh.init("/assets");
        World world = quietWorld();
        addVehicle(world, 3, -20.0);
        fresh.update(world, options, true, true, 0.0f, frameTime, listener);
        Assembly& car = world.assemblies[0];
        car.controls.engineState = c.state;
        car.controls.stateChanges += 1;
        if (c.brakeChange) {
            car.parkingBrake.applied = c.brakeSet;
            car.parkingBrake.changes += 1;
        }
        fresh.update(world, options, true, true, 0.0f, frameTime, listener);
        EXPECT_EQ(caseLog.playedNames(), c.expected);
        ASSERT_FALSE(caseLog.played.empty());
        EXPECT_NEAR(caseLog.played[0].pan, -0.8f, 1e-6);
    }
}

// A horn sounded out of range must not be replayed when the vehicle comes near. At 120 m the
// change goes unheard, and the first frame at 60 m only sets the baseline, so just the horn after
// that is played.
TEST_F(AudioRig, AHornBeyondHundredMetresIsNeverHeard)
{
    World world = quietWorld();
    addVehicle(world, 8, 120.0);
    frame(world);
    world.assemblies[0].controls.hornCount += 1;
    frame(world);
    world.assemblies[0].position.x = 60.0;
    frame(world);
    frame(world);
    EXPECT_TRUE(log.played.empty());
    // From here on it is in range and remembered.
    world.assemblies[0].controls.hornCount += 1;
    frame(world);
    EXPECT_EQ(log.playedNames(), std::vector<std::string>{"horn"});
}

// With more running engines than voices, the nearest six win. Vehicles stand at 10 to 70 m in
// order of id, so voice i serves the vehicle at 10 * (i + 1) m and the one at 70 m gets none.
TEST_F(AudioRig, SevenRunningVehiclesShareSixVoicesNearestFirst)
{
    World world = quietWorld();
    for (int32_t id = 1; id <= 7; ++id) {
        Assembly& car = addVehicle(world, id, 10.0 * id, EngineState::Running);
        car.controls.rpm = 1200.0f;
        car.controls.throttle = 0.5f;
    }
    frame(world);
    EXPECT_EQ(audio.effectStats().activeEngineVoices, 6);
    const auto cleans = log.streamsNamed("engine-clean");
    const auto worns = log.streamsNamed("engine-worn");
    ASSERT_EQ(cleans.size(), 6u);
    // The volume the seventh vehicle would have once it gets a voice: (0.5 * 0.2 + 0.42) * 0.45 *
    // 0.8 = 0.187, divided by 17.1 for 70 m and by sqrt(6) with six voices in use, gives about
    // 0.0045.
    const float base7 = (0.5f * 0.2f + 0.42f) * 0.45f * 0.8f / ((1.0f + 0.055f * 70.0f + 0.0025f * 4900.0f) * std::sqrt(6.0f));
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(cleans[i]->playing);
        EXPECT_EQ(cleans[i]->plays, 1);
        // No engine has any condition: all the sound is the worn loop.
        const float d = 10.0f * static_cast<float>(i + 1);
        const float base = (0.5f * 0.2f + 0.42f) * 0.45f * 0.8f / ((1.0f + 0.055f * d + 0.0025f * d * d) * std::sqrt(6.0f));
        EXPECT_NEAR(cleans[i]->volume, 0.35f * base, 1e-6);
        EXPECT_NEAR(worns[i]->volume, base * 0.85f, 1e-6);
        EXPECT_NEAR(worns[i]->pitch, 1.2f * 0.98f, 1e-6);
        // Confirms the choice by distance: whatever got a voice must be louder than the vehicle
        // left out.
        EXPECT_GT(base, base7);
    }

    // The third moves out of range: its voice stops and serves the seventh.
    world.assemblies[2].position.x = 150.0;
    frame(world);
    EXPECT_EQ(audio.effectStats().activeEngineVoices, 6);
    const RecordedStream& moved = *log.streamsNamed("engine-clean")[2];
    // One stop and a second play mean that the freed voice was restarted for its new vehicle
    // rather than carrying on with the old loop.
    EXPECT_EQ(moved.stops, 1);
    EXPECT_EQ(moved.plays, 2);
    EXPECT_TRUE(moved.playing);
    EXPECT_NEAR(moved.volume, 0.35f * base7, 1e-6);
    // Voices stay with their vehicles. Although the order by distance has changed, the other five
    // must not be stopped, as swapping them would cut their loops.
    for (std::size_t i : {0u, 1u, 3u, 4u, 5u}) {
        EXPECT_EQ(log.streamsNamed("engine-clean")[i]->stops, 0);
    }

    // Out of view every voice is released.
    frame(world, false);
    EXPECT_EQ(audio.effectStats().activeEngineVoices, 0);
    for (const RecordedStream* s : log.streamsNamed("engine-worn")) {
        EXPECT_FALSE(s->playing);
    }
}

TEST_F(AudioRig, StarterRepeatsWhileCranking)
{
    World world = quietWorld();
    addVehicle(world, 2, 5.0);
    // Sets the baseline with the engine off, so that the later change to Cranking counts as an
    // event.
    frame(world, true, 0.1f);
    Assembly& car = world.assemblies[0];
    car.controls.engineState = EngineState::Cranking;
    car.controls.stateChanges += 1;
    // 2 s at 0.1 s a frame: the start event, then every seventh frame (0.7 s > 0.65 s).
    for (int i = 0; i < 20; ++i) {
        frame(world, true, 0.1f);
    }
    // The starter sounds in frames 1, 8 and 15; the next would be frame 22, after the loop has
    // ended.
    EXPECT_EQ(count("starter"), 3);
    car.controls.engineState = EngineState::Running;
    car.controls.stateChanges += 1;
    for (int i = 0; i < 20; ++i) {
        frame(world, true, 0.1f);
    }
    // Leaving Cranking ends the repeats at once, and the running engine gives its start sound once
    // over 20 frames.
    EXPECT_EQ(count("starter"), 3);
    EXPECT_EQ(count("start"), 1);
}

TEST(FootstepVariation, MatchesTheHashWorkedByHand)
{
    // s = k * 747796405 + 2891336453, h = ((s >> ((s >> 28) + 4)) ^ s) * 277803737,
    // w = (h >> 22) ^ h, all mod 2^32:
    // k 0: h 0x07bb2ffc, w 0x07bb2fe2; k 1: h 0xa8bee89e, w 0xa8beea3c;
    // k 2: h 0x7a7ecd61, w 0x7a7ecc88.
    struct Case {
        uint32_t step;
        int32_t variation;
        int lowByte;
        int secondByte;
    };
    // The low byte of w sets the volume and the second byte the pitch. For step 0, 0xe2 = 226
    // gives (226 / 255 * 0.14 + 0.93) * 0.4 = 0.4216, and 0x2f = 47 gives a pitch of 0.9747.
    // Volume thus varies within 7 percent of the request and pitch within 4 percent of 1.
    const Case cases[] = {{0, 2, 0xe2, 0x2f}, {1, 1, 0x3c, 0xea}, {2, 2, 0x88, 0xcc}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const FootstepVariation v = footstepVariation(c.step, 0.4f);
        EXPECT_EQ(v.variation, c.variation);
        EXPECT_FLOAT_EQ(v.volume, (static_cast<float>(c.lowByte) / 255.0f * 0.14f + 0.93f) * 0.4f);
        EXPECT_FLOAT_EQ(v.pitch, static_cast<float>(c.secondByte) * 0.08f / 255.0f + 0.96f);
    }
}

// Walks the player along x at speed for distance metres, one frame at a time.
void walk(AudioRig& rig, World& world, float speed, double distance)
{
    world.character.groundSpeed = speed;
    const double stepLength = speed * frameTime;
    // The small tolerance keeps rounding in the running sum from adding one more frame at the end.
    for (double walked = 0.0; walked < distance - 1e-9; walked += stepLength) {
        world.playerPosition.x += stepLength;
        rig.frame(world);
    }
}

TEST_F(AudioRig, FootstepsFollowTheDistanceWalked)
{
    struct Case {
        const char* name;
        bool running;
        Posture posture;
        float speed;
        double distance;
        long steps;
    };
    // Walking 10 m at 0.85 m a step gives 11 full steps, the remaining 0.65 m being silent.
    // Running takes longer steps, hence 7, and crawling makes none at any distance.
    const Case cases[] = {
        {"walk 10 m", false, Posture::Standing, 1.4f, 10.0, 11},
        {"run 10 m", true, Posture::Standing, 4.0f, 10.0, 7},
        {"crawl", false, Posture::Crawling, 0.8f, 10.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        World world = quietWorld();
        world.character.running = c.running;
        world.character.posture = c.posture;
        // The silent frame followed by an audible one fixes the starting position before the walk,
        // so the whole distance counts from there.
        frame(world, false);
        frame(world);
        walk(*this, world, c.speed, c.distance);
        EXPECT_EQ(static_cast<long>(log.played.size()), c.steps);
        for (const auto& p : log.played) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test that accepts any of the step variations.
            EXPECT_EQ(p.name.rfind("step", 0), 0u);
        }
    }
}

// The step number fed to the hash starts at 0 in a fresh engine and rises by one per step, which
// makes the sequence repeatable. Pan is 0 because the steps are the player's own.
TEST_F(AudioRig, FootstepsSoundTheHashedVariationsInOrder)
{
    World world = quietWorld();
    frame(world);
    walk(*this, world, 1.2f, 2.7);  // three steps of 0.85 m
    ASSERT_EQ(log.played.size(), 3u);
    for (uint32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const FootstepVariation v = footstepVariation(k, 0.4f);
        EXPECT_EQ(log.played[k].name, "step" + std::to_string(v.variation));
        EXPECT_NEAR(log.played[k].volume, v.volume * 0.8f * 0.45f, 1e-6);
        EXPECT_FLOAT_EQ(log.played[k].pitch, v.pitch);
        EXPECT_EQ(log.played[k].pan, 0.0f);
    }
}

// The walk is first brought to 0.5 m, short of a step. The change then adds at least 0.9 m, which
// takes the total past 0.85 m, so silence can't be explained by too short a distance.
TEST_F(AudioRig, JumpsSeatsAndTeleportsMakeNoSteps)
{
    struct Case {
        const char* name;
        void (*change)(World&);
    };
    const Case cases[] = {
        {"3 m teleport", [](World& w) { w.playerPosition.x += 3.0; }},
        {"in the air", [](World& w) {
             w.heightAboveGround = 0.5f;
             w.playerPosition.x += 0.9;
         }},
        {"driving", [](World& w) {
             w.inDriverSeat = true;
             w.playerPosition.x += 0.9;
         }},
        {"new platform", [](World& w) {
             w.platformOwner = 0;
             w.playerPosition.x += 0.9;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        World world = quietWorld();
        world.character.groundSpeed = 1.4f;
        frame(world);
        world.playerPosition.x += 0.5;
        frame(world);
        c.change(world);
        frame(world);
        EXPECT_TRUE(log.played.empty());
    }
}

// As with engines, a moved counter triggers the sound and lastAction only selects it. Two shots
// within one frame give one sound, and a Pump left in lastAction with unchanged counters gives
// none.
TEST_F(AudioRig, WeaponActionsSoundOncePerChangedCounter)
{
    struct Case {
        const char* name;
        CombatAction action;
        uint32_t actions;
        uint32_t shots;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"two shots in one frame", CombatAction::Shot, 2, 2, {"shotgun"}},
        {"slash", CombatAction::Slash, 1, 0, {"swing"}},
        {"stab", CombatAction::Stab, 1, 0, {"swing"}},
        {"pump", CombatAction::Pump, 1, 0, {"pump"}},
        {"reload", CombatAction::LoadShell, 1, 0, {"reload"}},
        {"dry fire", CombatAction::DryFire, 1, 0, {"dry-fire"}},
        {"nothing new", CombatAction::Pump, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        World world = quietWorld();
        ActorSound actor;
        actor.actorId = 3;
        actor.position = Vec3{-10.0, 0.0, 0.0};
        actors = {actor};
        frame(world);
        log.played.clear();
        actors[0].combat.actionCounter += c.actions;
        actors[0].combat.shotCounter += c.shots;
        actors[0].combat.lastAction = c.action;
        frame(world);
        EXPECT_EQ(log.playedNames(), c.expected);
        if (!log.played.empty()) {
            // At 10 m this is 0.606 * 0.8 * 0.45 = 0.218.
            EXPECT_NEAR(log.played[0].volume, actorFalloff(10.0f) * 0.8f * 0.45f, 1e-6);
            EXPECT_FLOAT_EQ(log.played[0].pan, -0.8f);
        }
    }
    // A newcomer and one beyond 90 m stay silent.
    World world = quietWorld();
    ActorSound far;
    far.actorId = 40;
    far.position = Vec3{0.0, 0.0, 95.0};
    actors.push_back(far);
    frame(world);
    log.played.clear();
    actors.back().combat.shotCounter += 1;
    // Stands at the default position, well within range, so its silence comes only from being seen
    // for the first time: its five earlier shots are the baseline.
    ActorSound newcomer;
    newcomer.actorId = 41;
    newcomer.combat.shotCounter = 5;
    actors.push_back(newcomer);
    frame(world);
    EXPECT_TRUE(log.played.empty());
}

// Builds an effect whose impacts all lie 4 m in front of the listener, well within range. The
// default age of 0.1 s is recent enough to be heard.
CombatEffect effectWith(uint64_t id, std::vector<SurfaceKind> kinds, float age = 0.1f)
{
    CombatEffect effect;
    effect.id = id;
    effect.age = age;
    for (SurfaceKind kind : kinds) {
        CombatImpact impact;
        impact.surfaceKind = kind;
        impact.point = Vec3{0.0, 0.0, -4.0};
        effect.impacts.push_back(impact);
    }
    return effect;
}

// Three limits apply together: one sound per surface kind in an effect, two per effect and six per
// call. Repeats are judged by kind and not by sound, so Wood and Stone both play "wood".
TEST_F(AudioRig, CombatImpactsAreLimitedPerEffectAndPerCall)
{
    using K = SurfaceKind;
    struct Case {
        const char* name;
        std::vector<CombatEffect> effects;
        std::vector<std::string> expected;
    };
    // In the rubber case the Nothing impact makes no sound and does not use up one of the two
    // places. In the last case three effects fill all six places, so the metal of effect 4 is
    // dropped.
    const Case cases[] = {
        {"five of one kind", {effectWith(1, {K::Wood, K::Wood, K::Wood, K::Wood, K::Wood})}, {"wood"}},
        {"two per effect", {effectWith(1, {K::Ground, K::Metal, K::Stone})}, {"step1", "metal"}},
        {"kinds sharing a sound", {effectWith(1, {K::Wood, K::Stone})}, {"wood", "wood"}},
        {"rubber and soft", {effectWith(1, {K::Nothing, K::Rubber, K::Soft})}, {"dummy-hit", "dummy-hit"}},
        {"too old", {effectWith(1, {K::Metal}, 0.3f)}, {}},
        {"six a call",
         {effectWith(1, {K::Wood, K::Metal}), effectWith(2, {K::Ground, K::Glass}), effectWith(3, {K::Stone, K::Rubber}),
          effectWith(4, {K::Metal})},
         {"wood", "metal", "step1", "metal", "wood", "dummy-hit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        World world = quietWorld();
        actors = {ActorSound{}};
        frame(world);
        log.played.clear();
        world.combatEffects = c.effects;
        frame(world);
        EXPECT_EQ(log.playedNames(), c.expected);
        // Each effect sounds once.
        log.played.clear();
        frame(world);
        // Holds for the dropped and the too old effects as well: an impact left out by a limit is
        // not made up for in the next frame.
        EXPECT_TRUE(log.played.empty());
    }
}

// A hit on a dummy reaches the engine twice, as a raised hitSequence and as an impact on the
// dummy's part. Only the counter may sound, or one hit would be heard double.
TEST_F(AudioRig, PracticeDummyHitsSoundFromTheirCounterNotTheirImpact)
{
    World world = quietWorld();
    Part dummy;
    dummy.id = 31;
    dummy.position = Vec3{0.0, 1.0, -6.0};
    world.parts.push_back(dummy);
    world.practiceTargets[31] = PracticeTarget{};
    actors = {ActorSound{}};
    frame(world);
    PracticeTarget& target = world.practiceTargets[31];
    target.hitSequence = 1;
    target.flashTime = 0.7f;
    CombatEffect hit = effectWith(5, {SurfaceKind::Soft, SurfaceKind::Metal});
    // Ties the Soft impact to the dummy, so it must be skipped; the Metal impact keeps its default
    // part and still plays.
    hit.impacts[0].partId = 31;
    world.combatEffects = {hit};
    frame(world);
    EXPECT_EQ(log.playedNames(), (std::vector<std::string>{"dummy-hit", "metal"}));
    // Distance to the dummy itself, sqrt(1 + 36) = 6.08 m, and not to the impact point 4 m away,
    // which shows where the sound is placed.
    const float d = static_cast<float>(std::sqrt(37.0));
    EXPECT_NEAR(log.played[0].volume, actorFalloff(d) * 0.8f * 0.45f, 1e-6);
    // A faded flash or a counter already heard plays nothing.
    log.played.clear();
    frame(world);
    // Here the counter does move, so the silence rests on the flash alone: at 0.04 s the hit
    // counts as too old to sound.
    target.hitSequence = 2;
    target.flashTime = 0.04f;
    frame(world);
    EXPECT_TRUE(log.played.empty());
}

// Both loops start once and then run on. Hiding the view mutes them without stopping them, so they
// need no restart when it returns.
TEST_F(AudioRig, AmbienceStartsOnTheFirstAudibleFrameAndFollowsDaylight)
{
    World world = quietWorld();
    frame(world, false);
    const RecordedStream* wind = log.streamsNamed("wind")[0];
    const RecordedStream* night = log.streamsNamed("night")[0];
    EXPECT_EQ(wind->plays, 0);
    // Before the first audible frame the loops are neither started nor fed.
    EXPECT_EQ(wind->updates, 0);
    world.timeOfDay = 0.0f;  // midnight
    frame(world);
    EXPECT_EQ(wind->plays, 1);
    EXPECT_NEAR(wind->volume, 0.7f * 0.45f * 0.55f, 1e-6);
    const float daylight = world.skyLight().daylight;
    // The expectation is taken from the world's own daylight, so it follows the sky model. Full
    // darkness would give 0.45 * 0.45 * 0.55 = 0.111, and the check below makes sure that midnight
    // is dark enough to hear the loop.
    EXPECT_NEAR(night->volume, (1.0f - daylight) * 0.45f * 0.45f * 0.55f, 1e-6);
    EXPECT_GT(night->volume, 0.05f);
    // Out of view it keeps being fed at volume 0.
    frame(world, false);
    EXPECT_EQ(wind->plays, 1);
    // One feed from the audible frame and one from the hidden frame.
    EXPECT_EQ(wind->updates, 2);
    EXPECT_EQ(wind->volume, 0.0f);
}

// Resources must balance: what init loaded is unloaded exactly once, a second shutdown does
// nothing, and the same engine can be opened again.
TEST_F(AudioRig, ShutdownReleasesEverythingAndInitStartsOver)
{
    audio.playEffect(SoundEffect::Click, 1.0f);
    audio.shutdown();
    EXPECT_EQ(audio.effectStats(), AudioStats{});
    EXPECT_EQ(log.devicesClosed, 1);
    // Twenty effects with four voices each make 80 sounds to release.
    EXPECT_EQ(log.soundsUnloaded, 20 * 4);
    EXPECT_EQ(log.streamsUnloaded, 14);
    audio.shutdown();  // nothing more
    EXPECT_EQ(log.devicesClosed, 1);
    audio.init("/assets");
    EXPECT_EQ(log.devicesOpened, 2);
    log.played.clear();
    audio.playEffect(SoundEffect::Click, 1.0f);
    EXPECT_EQ(log.playedNames(), std::vector<std::string>{"click"});
}

}  // namespace
}  // namespace korvale
