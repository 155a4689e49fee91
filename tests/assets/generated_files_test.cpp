// The generated assets as the client reads them: every file decodes through the
// drawing layer, loops join without a click, and the generator repeats itself byte
// for byte.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/generate/sound_set.h"
#include "assets/generate/synth.h"
#include "gfx/audio.h"
#include "gfx/image.h"
#include "gfx/log.h"
#include "gfx/types.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using korvale::assets::effectSoundNames;
using korvale::assets::loopSoundNames;
using korvale::assets::soundChannels;
using korvale::assets::soundSampleRate;

const fs::path assetsDir(korvale::test::assetsDir());

std::string audioPath(const char* name)
{
    return (assetsDir / "audio" / (std::string(name) + ".wav")).string();
}

// Zero fields and no samples mean that the file did not open. Samples of several channels lie
// interleaved, so their number is frames times channels.
struct WavContent {
    int channels = 0;
    int sampleRate = 0;
    int format = 0;
    std::vector<short> samples;
};

WavContent readWav(const std::string& path)
{
    WavContent content;
    // libsndfile wants the format field at zero before a file is opened for reading, so the struct
    // is cleared first.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return content;
    }
    content.channels = info.channels;
    content.sampleRate = info.samplerate;
    content.format = info.format;
    content.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    // Counts in frames, not samples. Fewer may arrive than the header promised, and the second
    // resize cuts the unread tail so that no padding zeros are taken for sound.
    const sf_count_t got = sf_readf_short(file, content.samples.data(), info.frames);
    content.samples.resize(static_cast<std::size_t>(got * info.channels));
    sf_close(file);
    return content;
}

struct Picture {
    const char* file;
    int width;   // 0 = any
    int height;
};

TEST(GeneratedImages, DecodeAtTheirSizesWithAlpha)
{
    SetTraceLogLevel(LOG_WARNING);
    const Picture pictures[] = {
        {"hud/survival-atlas.png", 0, 0},
        {"hud/flame.png", 128, 128},
        {"textures/moon.png", 256, 256},
    };
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.file);
        Image image = LoadImage((assetsDir / p.file).string().c_str());
        ASSERT_TRUE(IsImageValid(image));
        EXPECT_EQ(image.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
        if (p.width > 0) {
            EXPECT_EQ(image.width, p.width);
            EXPECT_EQ(image.height, p.height);
        }
        UnloadImage(image);
    }
}

TEST(GeneratedImages, FlameAndMoonStandOnTransparentGround)
{
    SetTraceLogLevel(LOG_WARNING);
    Image flame = LoadImage((assetsDir / "hud/flame.png").string().c_str());
    Image moon = LoadImage((assetsDir / "textures/moon.png").string().c_str());
    ASSERT_TRUE(IsImageValid(flame));
    ASSERT_TRUE(IsImageValid(moon));
    // Works on copies of the two structs; only flame and moon are unloaded, once each, at the end.
    for (Image image : {flame, moon}) {
        const int w = image.width;
        const int h = image.height;
        for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
            EXPECT_EQ(GetImageColor(image, x, y).a, 0) << x << "," << y;
        }
        // The middle column three quarters down: (64, 96) in the 128-pixel flame, (128, 192) in
        // the 256-pixel moon.
        EXPECT_EQ(GetImageColor(image, w / 2, h * 3 / 4).a, 255);
    }
    // The flame: hot and bright at its core, red at its rim.
    const Color core = GetImageColor(flame, 64, 96);
    const Color rim = GetImageColor(flame, 64, 14);
    EXPECT_GT(core.g, 200);
    EXPECT_GT(rim.r, rim.g);
    // The moon: a lit disc whose seas are clearly darker than its bright ground.
    int brightest = 0;
    int darkest = 255;
    // Samples every second pixel of a central square. Its corners lie about 124 pixels from the
    // centre, within the image's half width of 128, which keeps it off the picture's transparent
    // corners.
    for (int y = 40; y < 216; y += 2) {
        for (int x = 40; x < 216; x += 2) {
            const Color c = GetImageColor(moon, x, y);
            brightest = std::max(brightest, static_cast<int>(c.r));
            darkest = std::min(darkest, static_cast<int>(c.r));
        }
    }
    EXPECT_GT(brightest, 200);
    // With a brightest value of 240 the darkest has to be below 180.
    EXPECT_LT(darkest, brightest * 3 / 4);
    UnloadImage(flame);
    UnloadImage(moon);
}

class GeneratedSounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to be set before the device opens, as OpenAL Soft reads it to choose its output; the
        // null output needs no sound card.
        setenv("ALSOFT_DRIVERS", "null", 1);
        SetTraceLogLevel(LOG_WARNING);
        InitAudioDevice();
        // A failure here skips the test body, but TearDown still runs and closes the device.
        ASSERT_TRUE(IsAudioDeviceReady());
    }
    void TearDown() override { CloseAudioDevice(); }
};

TEST_F(GeneratedSounds, EveryEffectAndLoopLoadsAs16BitMono)
{
    std::vector<const char*> names(effectSoundNames.begin(), effectSoundNames.end());
    names.insert(names.end(), loopSoundNames.begin(), loopSoundNames.end());
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string path = audioPath(name);
        // Reads each file twice: through the engine, which has to accept it, and below through
        // libsndfile, which shows the format actually stored in the file.
        Sound sound = LoadSound(path.c_str());
        EXPECT_GT(sound.frameCount, 0u);
        EXPECT_EQ(sound.stream.sampleRate, static_cast<unsigned int>(soundSampleRate));
        UnloadSound(sound);
        const WavContent wav = readWav(path);
        EXPECT_EQ(wav.channels, soundChannels);
        EXPECT_EQ(wav.sampleRate, soundSampleRate);
        EXPECT_EQ(wav.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        EXPECT_FALSE(wav.samples.empty());
    }
    // The audio engine streams the loops.
    for (const char* name : loopSoundNames) {
        SCOPED_TRACE(name);
        Music music = LoadMusicStream(audioPath(name).c_str());
        EXPECT_GT(music.frameCount, 0u);
        UnloadMusicStream(music);
    }
}

// The step from the last sample back to the first is no larger than the ordinary
// steps inside the loop: the 99th percentile of its neighbour differences.
TEST(GeneratedLoops, JoinWithoutAClick)
{
    for (const char* name : loopSoundNames) {
        SCOPED_TRACE(name);
        const WavContent wav = readWav(audioPath(name));
        // Also stops on a file that did not open, for which readWav returns no samples and front()
        // would have nothing to read.
        ASSERT_GT(wav.samples.size(), 1000u);
        std::vector<int> steps;
        // Takes neighbours as successive moments, which holds for one channel only; interleaved
        // stereo would compare left with right.
        for (std::size_t i = 1; i < wav.samples.size(); ++i) {
            // The shorts are promoted to int, so even -32768 against 32767 gives 65535 without
            // overflow.
            steps.push_back(std::abs(wav.samples[i] - wav.samples[i - 1]));
        }
        std::sort(steps.begin(), steps.end());
        // With 1,000 steps this is index 990, which leaves nine steps at or above it, so a few
        // sharp peaks do not loosen the limit.
        const int ordinary = steps[steps.size() * 99 / 100];
        const int seam = std::abs(wav.samples.front() - wav.samples.back());
        EXPECT_LE(seam, ordinary) << "seam step " << seam;
        // Not silence: a loop that is all zeros would pass the seam check trivially.
        EXPECT_GT(*std::max_element(wav.samples.begin(), wav.samples.end()), 8000);
    }
}

TEST(GeneratedEffects, StartAndEndInSilenceAndAreShort)
{
    for (const char* name : effectSoundNames) {
        SCOPED_TRACE(name);
        const WavContent wav = readWav(audioPath(name));
        ASSERT_FALSE(wav.samples.empty());
        // 327 is about 1 percent of the 16-bit full scale.
        EXPECT_LE(std::abs(wav.samples.front()), 327);
        EXPECT_LE(std::abs(wav.samples.back()), 327);
        EXPECT_GT(*std::max_element(wav.samples.begin(), wav.samples.end()), 8000);
        // Two seconds, counted in samples, as the files hold one channel.
        EXPECT_LE(wav.samples.size(), static_cast<std::size_t>(soundSampleRate * 2));
    }
}

// Every regular file under root, relative path first, sorted.
std::vector<fs::path> filesUnder(const fs::path& root)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files.push_back(fs::relative(entry.path(), root));
        }
    }
    // Directory iteration has no set order, so two equal folders are sure to compare equal only
    // after sorting.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(AssetGenerator, TwoRunsWriteTheSameBytesAsTheBuild)
{
    korvale::test::TempDir first;
    korvale::test::TempDir second;
    for (const fs::path& out : {first.path, second.path}) {
        const std::string command = std::string("\"") + korvale::test::assetgenProgram() + "\" \"" + out.string() + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    const std::vector<fs::path> files = filesUnder(first.path);
    // The 3 are the pictures; a new generated image has to raise this number.
    ASSERT_EQ(files.size(), 3 + effectSoundNames.size() + loopSoundNames.size());
    EXPECT_EQ(filesUnder(second.path), files);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string bytes = korvale::test::readFile(first.path / file);
        EXPECT_FALSE(bytes.empty());
        // Plain == inside EXPECT_TRUE keeps a mismatch from printing whole binary files.
        EXPECT_TRUE(bytes == korvale::test::readFile(second.path / file));
        // Looks up only what the generator wrote, so other content of the assets folder, such as
        // the fonts, does not matter.
        EXPECT_TRUE(bytes == korvale::test::readFile(assetsDir / file));
    }
}

TEST(AssetGenerator, RefusesAnUnwritableFolder)
{
    korvale::test::TempDir dir;
    // A plain file already holds the name, so the folder cannot be made, whatever rights the test
    // runs with.
    korvale::test::plant(dir.path / "taken", "a file where the folder should go");
    const std::string command =
        std::string("\"") + korvale::test::assetgenProgram() + "\" \"" + (dir.path / "taken").string() + "\" 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
}

}  // namespace
