/*
 * Playback by integer handle: each loaded sound or stream is appended to a list, and its handle is
 * the index there. Later calls look the record up by that index and pass it to the layer. Aliases
 * share the sounds list, so one range of numbers covers both, while streams are counted
 * separately. Unloading blanks a slot instead of erasing it, so the other handles keep their
 * meaning until the device is closed.
 */
#include "platform/audio_playback.h"

#include <cstddef>
#include <vector>

#include "gfx/audio.h"

namespace korvale::detail {

namespace {

class LayerAudioPlayback final : public AudioPlayback {
public:
    ~LayerAudioPlayback() override = default;

    bool openDevice() override
    {
        InitAudioDevice();
        return IsAudioDeviceReady();
    }

    void closeDevice() override
    {
        CloseAudioDevice();
        // Handles do not outlive the device: the next load after this starts again at 0, so a
        // number kept from before would then name a different sound.
        sounds.clear();
        streams.clear();
    }

    int loadSound(const std::string& path) override { return keep(sounds, LoadSound(path.c_str())); }
    int loadSoundAlias(int sound) override { return keep(sounds, LoadSoundAlias(soundAt(sound))); }
    unsigned int soundFrames(int sound) const override { return soundAt(sound).frameCount; }

    void unloadSoundAlias(int alias) override
    {
        // The slot itself must be overwritten, which the copy from soundAt would not allow. A
        // second unload of the same handle then passes only an empty record to the layer.
        if (valid(sounds, alias)) {
            UnloadSoundAlias(sounds[static_cast<std::size_t>(alias)]);
            sounds[static_cast<std::size_t>(alias)] = Sound{};
        }
    }

    void unloadSound(int sound) override
    {
        if (valid(sounds, sound)) {
            UnloadSound(sounds[static_cast<std::size_t>(sound)]);
            sounds[static_cast<std::size_t>(sound)] = Sound{};
        }
    }

    void stopSound(int sound) override { StopSound(soundAt(sound)); }
    void setSoundVolume(int sound, float volume) override { SetSoundVolume(soundAt(sound), volume); }
    void setSoundPitch(int sound, float pitch) override { SetSoundPitch(soundAt(sound), pitch); }
    void setSoundPan(int sound, float pan) override { SetSoundPan(soundAt(sound), pan); }
    void playSound(int sound) override { PlaySound(soundAt(sound)); }

    int loadMusic(const std::string& path) override
    {
        Music music = LoadMusicStream(path.c_str());
        // Set before keep, which stores a copy; a later change to this local would not reach the
        // list.
        music.looping = true;
        return keep(streams, music);
    }

    bool musicLoaded(int music) const override { return musicAt(music).frameCount > 0; }

    void unloadMusic(int music) override
    {
        if (valid(streams, music)) {
            UnloadMusicStream(streams[static_cast<std::size_t>(music)]);
            streams[static_cast<std::size_t>(music)] = Music{};
        }
    }

    void playMusic(int music) override { PlayMusicStream(musicAt(music)); }
    void stopMusic(int music) override { StopMusicStream(musicAt(music)); }
    void updateMusic(int music) override { UpdateMusicStream(musicAt(music)); }
    void setMusicVolume(int music, float volume) override { SetMusicVolume(musicAt(music), volume); }
    void setMusicPitch(int music, float pitch) override { SetMusicPitch(musicAt(music), pitch); }
    void setMusicPan(int music, float pan) override { SetMusicPan(musicAt(music), pan); }

private:
    template <typename T>
    static bool valid(const std::vector<T>& list, int handle)
    {
        // With three entries, handles 0 to 2 pass, while -1 and 3 fail.
        return handle >= 0 && static_cast<std::size_t>(handle) < list.size();
    }

    template <typename T>
    static int keep(std::vector<T>& list, const T& value)
    {
        // Appending to a list of two returns 2; blanked slots are not reused.
        list.push_back(value);
        return static_cast<int>(list.size() - 1);
    }

    // An unknown handle reads as an empty record, which the layer's calls skip.
    Sound soundAt(int handle) const { return valid(sounds, handle) ? sounds[static_cast<std::size_t>(handle)] : Sound{}; }
    Music musicAt(int handle) const { return valid(streams, handle) ? streams[static_cast<std::size_t>(handle)] : Music{}; }

    std::vector<Sound> sounds;
    std::vector<Music> streams;
};

}  // namespace

std::unique_ptr<AudioPlayback> makeLayerAudioPlayback()
{
    return std::make_unique<LayerAudioPlayback>();
}

}  // namespace korvale::detail
