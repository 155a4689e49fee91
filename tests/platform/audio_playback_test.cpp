// The audio engine on the drawing layer's loopback device, mixed on demand, with
// small WAV files written for the test.

#include "platform/audio_playback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/audio.h"
#include "gfx/log.h"
#include "gfx/types.h"
#include "platform/audio.h"
#include "save/options.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;

constexpr int sampleRate = 8000;

void put(std::ofstream& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>((value >> (8 * i)) & 0xffu));
    }
}

// A mono 16-bit PCM tone of 440 Hz.
void writeTone(const fs::path& path, int frames)
{
    std::ofstream out(path, std::ios::binary);
    const uint32_t dataBytes = static_cast<uint32_t>(frames) * 2u;
    out.write("RIFF", 4);
    put(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, sampleRate, 4);
    put(out, sampleRate * 2, 4);
    put(out, 2, 2);
    put(out, 16, 2);
    out.write("data", 4);
    put(out, dataBytes, 4);
    for (int f = 0; f < frames; ++f) {
        const double value = 12000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * f / sampleRate);
        put(out, static_cast<uint32_t>(static_cast<int16_t>(value)) & 0xffffu, 2);
    }
}

struct Energy {
    double left = 0.0;
    double right = 0.0;
    int frames = 1;
    // Mean square per side far above the mixer's dither.
    bool audible() const { return (left + right) / frames > 1e4; }
};

Energy render(int frames)
{
    std::vector<short> out(static_cast<std::size_t>(frames) * 2);
    detail::renderAudioFrames(out.data(), frames);
    Energy e;
    e.frames = frames;
    for (int f = 0; f < frames; ++f) {
        e.left += static_cast<double>(out[2 * f]) * out[2 * f];
        e.right += static_cast<double>(out[2 * f + 1]) * out[2 * f + 1];
    }
    return e;
}

class AudioOnLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTraceLogLevel(LOG_WARNING);
        fs::create_directories(assets.path / "audio");
        writeTone(assets.path / "audio" / "horn.wav", sampleRate / 2);
        // Loops far shorter than what a stream keeps queued, so they must wrap.
        for (const char* loop : {"engine-clean.wav", "engine-worn.wav", "wind.wav", "night.wav"}) {
            writeTone(assets.path / "audio" / loop, 1500);
        }
        ASSERT_TRUE(detail::initAudioLoopbackDevice(sampleRate));
    }
    void TearDown() override { CloseAudioDevice(); }

    test::TempDir assets;
};

TEST_F(AudioOnLoopback, AnEffectSoundsLouderOnItsPannedSide)
{
    Audio audio;
    audio.init(assets.path);
    ASSERT_TRUE(audio.effectStats().ready);
    struct Case {
        float pan;
        bool louderRight;
    };
    for (const Case& c : {Case{1.0f, true}, Case{-1.0f, false}}) {
        SCOPED_TRACE(c.pan);
        audio.playEffectVoice(SoundEffect::Horn, 1.0f, c.pan, 1.0f);
        const Energy e = render(2000);
        ASSERT_TRUE(e.audible());
        if (c.louderRight) {
            EXPECT_GT(e.right, 4.0 * e.left);
        } else {
            EXPECT_GT(e.left, 4.0 * e.right);
        }
        render(sampleRate);  // let it end
    }
    // An effect without a file plays nothing.
    audio.playEffect(SoundEffect::Click, 1.0f);
    EXPECT_FALSE(render(2000).audible());
    EXPECT_EQ(audio.effectStats().effectsPlayed, 2u);
    audio.shutdown();
    EXPECT_FALSE(IsAudioDeviceReady());
}

TEST_F(AudioOnLoopback, ARunningEngineKeepsSounding)
{
    Audio audio;
    audio.init(assets.path);
    World world;
    world.jeepPresent = false;
    Assembly car;
    car.id = 1;
    car.position = Vec3{4.0, 0.0, 0.0};
    car.controls.engineState = EngineState::Running;
    car.controls.rpm = 900.0f;
    world.assemblies.push_back(car);
    // Only the engine is heard: the ambience category is at 0.
    Options options;
    options.audioCategories[1] = 0.0f;
    // Well past the buffers queued at the start: a loop that stopped would fall silent.
    Energy last;
    for (int frame = 0; frame < 200; ++frame) {
        audio.update(world, options, true, false, 0.0f, 1.0f / 60.0f, Vec3{});
        last = render(256);
    }
    EXPECT_EQ(audio.effectStats().activeEngineVoices, 1);
    EXPECT_TRUE(last.audible());
    // Standing to the right of the listener.
    EXPECT_GT(last.right, last.left);

    // The engine stops: its voice goes quiet.
    world.assemblies[0].controls.engineState = EngineState::Off;
    world.assemblies[0].controls.stateChanges += 1;
    for (int frame = 0; frame < 30; ++frame) {
        audio.update(world, options, true, false, 0.0f, 1.0f / 60.0f, Vec3{});
        last = render(256);
    }
    EXPECT_EQ(audio.effectStats().activeEngineVoices, 0);
    EXPECT_FALSE(last.audible());
}

TEST_F(AudioOnLoopback, ShutdownThenInitPlaysAgain)
{
    Audio audio;
    audio.init(assets.path);
    audio.playEffect(SoundEffect::Horn, 1.0f);
    EXPECT_TRUE(render(1000).audible());
    audio.shutdown();
    EXPECT_FALSE(audio.effectStats().ready);
    ASSERT_TRUE(detail::initAudioLoopbackDevice(sampleRate));
    audio.init(assets.path);
    ASSERT_TRUE(audio.effectStats().ready);
    EXPECT_FALSE(render(1000).audible());
    audio.playEffect(SoundEffect::Horn, 1.0f);
    EXPECT_TRUE(render(1000).audible());
    EXPECT_EQ(audio.effectStats().effectsPlayed, 1u);
}

}  // namespace
}  // namespace korvale
