/*
 * Lets tests run against sound calls that produce no sound and leave a record instead. Handles are
 * indexes into a list of voices or streams, and the setters change the entry behind the handle.
 * Playing an effect copies the voice's settings into the log, while a stream's entry is updated in
 * place. The test owns the log, sets its inputs first and reads the results afterwards.
 */
#pragma once
// A stand-in for the drawing layer's sound calls that records what the audio engine
// asks for: every effect played with its volume, pan and pitch, and the state of
// every stream. Files named in `missing` load empty.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/audio_playback.h"

namespace korvale::test {

// The settings as they were at the moment of playing; later changes to the voice do not reach it.
struct PlayedEffect {
    std::string name;  // file name without ".wav"
    float volume = 0.0f;
    float pan = 0.0f;
    float pitch = 0.0f;
};

struct RecordedStream {
    std::string name;
    bool loaded = true;
    bool playing = false;
    int plays = 0;
    int stops = 0;
    int updates = 0;
    float volume = -1.0f;  // -1 = never set
    float pitch = 1.0f;
    float pan = 0.0f;
};

// `deviceWorks` and `missing` are inputs for the test to set; the rest is filled in by
// RecordingPlayback.
struct PlaybackLog {
    bool deviceWorks = true;
    // Names as stem() gives them: without folder and without ".wav".
    std::set<std::string> missing;
    int devicesOpened = 0;
    int devicesClosed = 0;
    int soundsUnloaded = 0;
    int streamsUnloaded = 0;
    std::vector<PlayedEffect> played;
    std::vector<RecordedStream> streams;

    std::vector<std::string> playedNames() const
    {
        std::vector<std::string> names;
        for (const PlayedEffect& p : played) {
            names.push_back(p.name);
        }
        return names;
    }
    // Streams named `name` (every engine voice has its own pair).
    std::vector<const RecordedStream*> streamsNamed(const std::string& name) const
    {
        // The pointers lead into `streams`, so they become invalid when another stream is loaded
        // or the device is closed.
        std::vector<const RecordedStream*> found;
        for (const RecordedStream& s : streams) {
            if (s.name == name) {
                found.push_back(&s);
            }
        }
        return found;
    }
};

// Keeps a reference to the log, which must outlive it.
class RecordingPlayback final : public detail::AudioPlayback {
public:
    explicit RecordingPlayback(PlaybackLog& log) : log(log) {}

    bool openDevice() override
    {
        // Counts attempts, so a device that fails to open is counted too.
        ++log.devicesOpened;
        return log.deviceWorks;
    }
    void closeDevice() override
    {
        ++log.devicesClosed;
        sounds.clear();
        // Handles start again from 0 after this, and stream states are gone: tests have to read
        // them before closing. Played effects and counters stay.
        log.streams.clear();
    }

    int loadSound(const std::string& path) override
    {
        const std::string name = stem(path);
        // A missing file still gets a handle but has no frames, which is how soundFrames tells the
        // two apart.
        sounds.push_back(Voice{name, log.missing.count(name) != 0 ? 0u : 4000u});
        return static_cast<int>(sounds.size() - 1);
    }
    int loadSoundAlias(int sound) override
    {
        // Copied out first, because push_back may move the list. The alias starts with the sound's
        // current settings and changes on its own from then on.
        Voice alias = sounds.at(static_cast<std::size_t>(sound));
        sounds.push_back(alias);
        return static_cast<int>(sounds.size() - 1);
    }
    unsigned int soundFrames(int sound) const override
    {
        // Answers 0 for a handle out of range, where voice() would throw.
        return sound >= 0 && static_cast<std::size_t>(sound) < sounds.size() ? sounds[static_cast<std::size_t>(sound)].frames
                                                                              : 0u;
    }
    // Aliases and sounds share one list and one counter, so soundsUnloaded covers both.
    void unloadSoundAlias(int alias) override { unload(alias); }
    void unloadSound(int sound) override { unload(sound); }
    void stopSound(int) override {}
    void setSoundVolume(int sound, float volume) override { voice(sound).volume = volume; }
    void setSoundPitch(int sound, float pitch) override { voice(sound).pitch = pitch; }
    void setSoundPan(int sound, float pan) override { voice(sound).pan = pan; }
    void playSound(int sound) override
    {
        const Voice& v = voice(sound);
        log.played.push_back(PlayedEffect{v.name, v.volume, v.pan, v.pitch});
    }

    int loadMusic(const std::string& path) override
    {
        RecordedStream s;
        s.name = stem(path);
        // The entry is added even when the file is missing, so handles and positions in the log
        // stay in step.
        s.loaded = log.missing.count(s.name) == 0;
        log.streams.push_back(s);
        return static_cast<int>(log.streams.size() - 1);
    }
    bool musicLoaded(int music) const override
    {
        return music >= 0 && static_cast<std::size_t>(music) < log.streams.size() &&
               log.streams[static_cast<std::size_t>(music)].loaded;
    }
    void unloadMusic(int music) override
    {
        // The entry stays in the list: other handles keep their meaning and its counts can still
        // be read.
        stream(music).loaded = false;
        ++log.streamsUnloaded;
    }
    void playMusic(int music) override
    {
        stream(music).playing = true;
        ++stream(music).plays;
    }
    void stopMusic(int music) override
    {
        stream(music).playing = false;
        ++stream(music).stops;
    }
    void updateMusic(int music) override { ++stream(music).updates; }
    void setMusicVolume(int music, float volume) override { stream(music).volume = volume; }
    void setMusicPitch(int music, float pitch) override { stream(music).pitch = pitch; }
    void setMusicPan(int music, float pan) override { stream(music).pan = pan; }

private:
    struct Voice {
        std::string name;
        unsigned int frames = 0;
        float volume = 1.0f;
        float pitch = 1.0f;
        float pan = 0.0f;
    };

    static std::string stem(const std::string& path)
    {
        const std::size_t slash = path.find_last_of('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // "sounds/step.wav" becomes "step". The length test keeps a bare ".wav" from turning into
        // an empty name.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0) {
            name.resize(name.size() - 4);
        }
        return name;
    }
    // A negative handle becomes a huge index, so at() throws for it as for one past the end.
    Voice& voice(int handle) { return sounds.at(static_cast<std::size_t>(handle)); }
    RecordedStream& stream(int handle) { return log.streams.at(static_cast<std::size_t>(handle)); }
    void unload(int handle)
    {
        // Marks the voice as unloaded without removing it, which would shift the handles after it.
        voice(handle).frames = 0;
        ++log.soundsUnloaded;
    }

    PlaybackLog& log;
    std::vector<Voice> sounds;
};

}  // namespace korvale::test
