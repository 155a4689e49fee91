/*
 * Creates the output folders, then paints and writes the pictures, then synthesizes and writes one
 * WAV for each name in the effect and loop lists. The folders come first because the files are
 * written straight into them. The first failure ends the run with its reason in message and leaves
 * the files already written in place.
 */
#include "assets/generate/asset_writer.h"

#include <filesystem>
#include <system_error>

#include "assets/generate/atlas_painter.h"
#include "assets/generate/effect_sounds.h"
#include "assets/generate/flame_painter.h"
#include "assets/generate/loop_sounds.h"
#include "assets/generate/moon_painter.h"
#include "assets/generate/sound_set.h"
#include "assets/generate/synth.h"
#include "assets/generate/wav_file.h"

namespace korvale::assets {

bool writeGeneratedAssets(const std::string& folder, std::string& message)
{
    const std::filesystem::path root(folder);
    for (const char* sub : {"hud", "textures", "audio"}) {
        std::error_code error;
        // The error_code overload does not throw, and a folder that already exists is no error, so
        // a rerun into the same root works.
        std::filesystem::create_directories(root / sub, error);
        if (error) {
            message = "Could not create " + (root / sub).string() + ": " + error.message();
            return false;
        }
    }
    struct Picture {
        const char* file;
        Canvas (*paint)();
    };
    const Picture pictures[] = {
        {"hud/survival-atlas.png", paintHudAtlas},
        {"hud/flame.png", paintFlame},
        {"textures/moon.png", paintMoon},
    };
    for (const Picture& p : pictures) {
        const std::string path = (root / p.file).string();
        // The canvas is a temporary, freed before the next picture is painted.
        if (!p.paint().writePng(path)) {
            message = "Could not write " + path;
            return false;
        }
    }
    auto writeSound = [&](const char* name, const std::vector<std::int16_t>& samples) {
        const std::string path = (root / "audio" / (std::string(name) + ".wav")).string();
        // A name that yields no samples counts as a failed write, so no empty WAV is produced.
        if (samples.empty() || !writeWav(path, samples, soundSampleRate, soundChannels)) {
            message = "Could not write " + path;
            return false;
        }
        return true;
    };
    for (const char* name : effectSoundNames) {
        if (!writeSound(name, synthesizeEffect(name))) {
            return false;
        }
    }
    for (const char* name : loopSoundNames) {
        if (!writeSound(name, synthesizeLoop(name))) {
            return false;
        }
    }
    message.clear();
    return true;
}

}  // namespace korvale::assets
