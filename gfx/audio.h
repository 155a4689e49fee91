#pragma once
// Sound on the default audio device: WAV sounds held in memory, aliases that
// share a sound's samples and play on their own voice, and looping music
// streams decoded a little at a time. Everything is mixed as mono so that pan
// places it between the speakers. Without a device every call does nothing.

namespace korvale::detail {
struct SoundVoice;
struct MusicVoice;
}  // namespace korvale::detail

struct AudioStream {
    korvale::detail::SoundVoice* buffer;  // sounds; null = not loaded
    korvale::detail::MusicVoice* music;   // music streams; null = not loaded
    unsigned int sampleRate;  // Hz
    unsigned int sampleSize;  // bits per sample as played
    unsigned int channels;    // as played (1)
};

// frameCount 0 = nothing loaded (missing or unreadable file); playing it does nothing.
struct Sound {
    AudioStream stream;
    unsigned int frameCount;
};

struct Music {
    AudioStream stream;
    unsigned int frameCount;
    bool looping;  // true after loading: the stream starts over at its end
};

void InitAudioDevice();
// False when no device could be opened.
bool IsAudioDeviceReady();
// Sounds and streams must be unloaded first.
void CloseAudioDevice();

// WAV files only.
Sound LoadSound(const char* fileName);
// A sound with a voice of its own that plays source's samples.
Sound LoadSoundAlias(Sound source);
void UnloadSoundAlias(Sound alias);
// The samples stay alive until the last alias sharing them is unloaded.
void UnloadSound(Sound sound);
// From the start, also when already playing.
void PlaySound(Sound sound);
void StopSound(Sound sound);
bool IsSoundPlaying(Sound sound);
// 0..1
void SetSoundVolume(Sound sound, float volume);
// 1 = recorded speed and pitch.
void SetSoundPitch(Sound sound, float pitch);
// -1 left .. 0 centre .. 1 right.
void SetSoundPan(Sound sound, float pan);

Music LoadMusicStream(const char* fileName);
void UnloadMusicStream(Music music);
void PlayMusicStream(Music music);
// Rewinds to the start.
void StopMusicStream(Music music);
bool IsMusicStreamPlaying(Music music);
// Call every frame: refills the buffers the device has played, starting over
// at the end when the stream loops.
void UpdateMusicStream(Music music);
void SetMusicVolume(Music music, float volume);
void SetMusicPitch(Music music, float pitch);
void SetMusicPan(Music music, float pan);

namespace korvale::detail {

// Opens a device that mixes only when renderAudioFrames is called, at
// sampleRate Hz in 16-bit stereo, so tests can advance playback exactly.
// False when the library offers no such device.
bool initAudioLoopbackDevice(int sampleRate);
// Mixes frames stereo frames (left, right interleaved) into out.
void renderAudioFrames(short* out, int frames);

}  // namespace korvale::detail
