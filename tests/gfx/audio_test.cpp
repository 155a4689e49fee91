// Audio on OpenAL Soft without a sound card: the null output for the device
// and sound life cycle, and a loopback device, mixed on demand, for what
// actually comes out (pan, looping streams).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/audio.h"
#include "gfx/log.h"
#include "gfx/types.h"
#include "tests/support/temp_dir.h"

namespace {

using korvale::test::TempDir;

constexpr int sampleRate = 8000;

void put16(std::ofstream& out, int value)
{
    const char bytes[2] = {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff)};
    out.write(bytes, 2);
}

void put32(std::ofstream& out, std::uint32_t value)
{
    put16(out, static_cast<int>(value & 0xffff));
    put16(out, static_cast<int>(value >> 16));
}

// 16-bit PCM WAV of a 500 Hz tone at the given amplitude, frames long.
void writeTone(const std::string& path, int frames, int channels, int amplitude = 12000)
{
    std::ofstream out(path, std::ios::binary);
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * channels * 2);
    out.write("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, channels);
    put32(out, sampleRate);
    put32(out, static_cast<std::uint32_t>(sampleRate * channels * 2));
    put16(out, channels * 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    for (int f = 0; f < frames; ++f) {
        const int value = static_cast<int>(amplitude * std::sin(2.0 * 3.14159265358979 * 500.0 * f / sampleRate));
        for (int c = 0; c < channels; ++c) {
            put16(out, value);
        }
    }
}

class GfxAudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The null output plays in real time into nothing.
        setenv("ALSOFT_DRIVERS", "null", 1);
        SetTraceLogLevel(LOG_WARNING);
        InitAudioDevice();
        ASSERT_TRUE(IsAudioDeviceReady());
    }
    void TearDown() override { CloseAudioDevice(); }
    TempDir dir;
};

TEST_F(GfxAudio, SoundsLoadFromWavAndMissingFilesAreEmpty)
{
    const std::string stereo = dir.file("stereo.wav");
    writeTone(stereo, 4000, 2);
    const std::string text = dir.file("notes.wav");
    std::ofstream(text) << "not a sound";

    Sound sound = LoadSound(stereo.c_str());
    EXPECT_EQ(sound.frameCount, 4000u);

    for (const std::string& bad : {dir.file("missing.wav"), text}) {
        SCOPED_TRACE(bad);
        Sound empty = LoadSound(bad.c_str());
        EXPECT_EQ(empty.frameCount, 0u);
        // The play paths skip it.
        Sound alias = LoadSoundAlias(empty);
        EXPECT_EQ(alias.frameCount, 0u);
        SetSoundVolume(empty, 0.5f);
        SetSoundPitch(empty, 1.2f);
        SetSoundPan(empty, -0.5f);
        PlaySound(empty);
        EXPECT_FALSE(IsSoundPlaying(empty));
        StopSound(empty);
        UnloadSoundAlias(alias);
        UnloadSound(empty);
        Music music = LoadMusicStream(bad.c_str());
        EXPECT_EQ(music.frameCount, 0u);
        PlayMusicStream(music);
        UpdateMusicStream(music);
        EXPECT_FALSE(IsMusicStreamPlaying(music));
        UnloadMusicStream(music);
    }
    UnloadSound(sound);
}

TEST_F(GfxAudio, AliasesShareSamplesAndPlayIndependently)
{
    const std::string path = dir.file("horn.wav");
    writeTone(path, sampleRate * 30, 1);  // long enough to outlast the test
    Sound base = LoadSound(path.c_str());
    ASSERT_GT(base.frameCount, 0u);
    Sound voices[3];
    for (Sound& voice : voices) {
        voice = LoadSoundAlias(base);
        EXPECT_EQ(voice.frameCount, base.frameCount);
    }
    PlaySound(voices[0]);
    PlaySound(voices[2]);
    EXPECT_TRUE(IsSoundPlaying(voices[0]));
    EXPECT_FALSE(IsSoundPlaying(voices[1]));
    EXPECT_TRUE(IsSoundPlaying(voices[2]));
    EXPECT_FALSE(IsSoundPlaying(base));

    StopSound(voices[0]);
    EXPECT_FALSE(IsSoundPlaying(voices[0]));
    EXPECT_TRUE(IsSoundPlaying(voices[2]));

    // The samples outlive the base sound while an alias still uses them.
    UnloadSound(base);
    PlaySound(voices[1]);
    EXPECT_TRUE(IsSoundPlaying(voices[1]));
    for (Sound& voice : voices) {
        UnloadSoundAlias(voice);
    }
}

TEST(GfxAudioDevice, EveryCallIsHarmlessWithoutADevice)
{
    ASSERT_FALSE(IsAudioDeviceReady());
    TempDir dir;
    const std::string path = dir.file("click.wav");
    writeTone(path, 800, 1);
    Sound sound = LoadSound(path.c_str());
    EXPECT_EQ(sound.frameCount, 0u);
    PlaySound(sound);
    SetSoundPan(sound, 1.0f);
    EXPECT_FALSE(IsSoundPlaying(sound));
    UnloadSound(sound);
    Music music = LoadMusicStream(path.c_str());
    EXPECT_EQ(music.frameCount, 0u);
    PlayMusicStream(music);
    UpdateMusicStream(music);
    SetMusicVolume(music, 1.0f);
    StopMusicStream(music);
    UnloadMusicStream(music);
    CloseAudioDevice();
    EXPECT_FALSE(IsAudioDeviceReady());
}

// Mixes on demand, so playback advances exactly as far as the test renders.
class GfxAudioMix : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTraceLogLevel(LOG_WARNING);
        ASSERT_TRUE(korvale::detail::initAudioLoopbackDevice(sampleRate));
    }
    void TearDown() override { CloseAudioDevice(); }

    struct Energy {
        double left = 0.0;
        double right = 0.0;
        int frames = 1;
        // The mixer dithers and fades out over a few samples, so silence is
        // judged by level, far below the tone's (a mean square near 7e7).
        bool audible() const { return (left + right) / frames > 1e4; }
    };
    // Renders frames and sums the squares of each side.
    static Energy render(int frames)
    {
        std::vector<short> out(static_cast<std::size_t>(frames) * 2);
        korvale::detail::renderAudioFrames(out.data(), frames);
        Energy e;
        e.frames = frames;
        for (int f = 0; f < frames; ++f) {
            e.left += static_cast<double>(out[2 * f]) * out[2 * f];
            e.right += static_cast<double>(out[2 * f + 1]) * out[2 * f + 1];
        }
        return e;
    }
    TempDir dir;
};

TEST_F(GfxAudioMix, PanPlacesTheSoundBetweenTheSpeakers)
{
    const std::string path = dir.file("step.wav");
    writeTone(path, sampleRate * 2, 2);
    Sound sound = LoadSound(path.c_str());
    ASSERT_GT(sound.frameCount, 0u);
    struct Case {
        float pan;
        double minLeftShare;  // left / (left + right)
        double maxLeftShare;
    };
    const Case cases[] = {{-1.0f, 0.9, 1.0}, {0.0f, 0.4, 0.6}, {1.0f, 0.0, 0.1}, {-7.0f, 0.9, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        SetSoundPan(sound, c.pan);
        PlaySound(sound);
        const Energy e = render(2000);
        ASSERT_GT(e.left + e.right, 0.0);
        const double share = e.left / (e.left + e.right);
        EXPECT_GE(share, c.minLeftShare);
        EXPECT_LE(share, c.maxLeftShare);
        StopSound(sound);
    }
    SetSoundVolume(sound, 0.0f);
    PlaySound(sound);
    render(256);  // the gain fades to its new value
    EXPECT_FALSE(render(2000).audible());
    UnloadSound(sound);
}

TEST_F(GfxAudioMix, LoopingStreamsRefillAndOthersRunOut)
{
    // 1,000 frames: far shorter than what the stream keeps queued.
    const std::string path = dir.file("wind.wav");
    writeTone(path, 1000, 1);
    for (bool looping : {true, false}) {
        SCOPED_TRACE(looping ? "looping" : "once");
        Music music = LoadMusicStream(path.c_str());
        ASSERT_EQ(music.frameCount, 1000u);
        EXPECT_TRUE(music.looping);
        music.looping = looping;
        PlayMusicStream(music);
        ASSERT_TRUE(IsMusicStreamPlaying(music));
        // Well past all the buffers queued at the start, updating as a frame loop would.
        Energy last;
        for (int step = 0; step < 300; ++step) {
            last = render(256);
            UpdateMusicStream(music);
        }
        EXPECT_EQ(IsMusicStreamPlaying(music), looping);
        EXPECT_EQ(last.audible(), looping);

        // Stopping rewinds; playing again starts over.
        StopMusicStream(music);
        EXPECT_FALSE(IsMusicStreamPlaying(music));
        render(256);  // fade-out of the stop
        EXPECT_FALSE(render(256).audible());
        PlayMusicStream(music);
        EXPECT_TRUE(render(256).audible());
        UnloadMusicStream(music);
    }
}

}  // namespace
