#pragma once

#include <memory>
#include <string>

namespace korvale::detail {

// The sound calls the audio engine makes, by handle, so that tests can record them.
// The production form passes each straight to the drawing layer's call of the same
// name. Handles are >= 0; a file that could not be read still gets a handle, with
// 0 frames (sounds) or not loaded (streams), and every call on it does nothing.
class AudioPlayback {
public:
    virtual ~AudioPlayback() = default;
    // InitAudioDevice; true when the device is ready.
    virtual bool openDevice() = 0;
    // CloseAudioDevice; every handle is forgotten.
    virtual void closeDevice() = 0;

    virtual int loadSound(const std::string& path) = 0;
    virtual int loadSoundAlias(int sound) = 0;
    virtual unsigned int soundFrames(int sound) const = 0;
    virtual void unloadSoundAlias(int alias) = 0;
    virtual void unloadSound(int sound) = 0;
    virtual void stopSound(int sound) = 0;
    virtual void setSoundVolume(int sound, float volume) = 0;
    virtual void setSoundPitch(int sound, float pitch) = 0;
    virtual void setSoundPan(int sound, float pan) = 0;
    virtual void playSound(int sound) = 0;

    // Looping streams.
    virtual int loadMusic(const std::string& path) = 0;
    virtual bool musicLoaded(int music) const = 0;
    virtual void unloadMusic(int music) = 0;
    virtual void playMusic(int music) = 0;
    virtual void stopMusic(int music) = 0;
    virtual void updateMusic(int music) = 0;
    virtual void setMusicVolume(int music, float volume) = 0;
    virtual void setMusicPitch(int music, float pitch) = 0;
    virtual void setMusicPan(int music, float pan) = 0;
};

// Playback on the drawing layer's audio device.
std::unique_ptr<AudioPlayback> makeLayerAudioPlayback();

}  // namespace korvale::detail
