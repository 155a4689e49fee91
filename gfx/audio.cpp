// OpenAL does the mixing: a sound is one shared OpenAL buffer with a source per
// voice (the sound itself and each alias), counted so the buffer lives until
// its last voice goes. A music stream is a source with a small ring of buffers
// that UpdateMusicStream refills from the file as the device plays them. All
// samples are converted to 16-bit mono: OpenAL positions only mono sources, and
// pan is a position on the unit half-circle in front of the listener.

#include "gfx/audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/log.h"
#include "gfx/types.h"

namespace korvale::detail {

// LoadSound starts the count at 1, each alias adds one and each unload takes one away; the unload
// that reaches 0 deletes both the OpenAL buffer and this struct.
struct SharedSamples {
    ALuint buffer = 0;
    int users = 0;  // voices playing these samples
};

// Sound handles are passed by value and hold a pointer to this, so copies of a handle share one
// voice and none may be used after the voice is unloaded.
struct SoundVoice {
    ALuint source = 0;
    SharedSamples* samples = nullptr;
};

struct MusicVoice {
    SNDFILE* file = nullptr;
    int channels = 1;
    int sampleRate = 0;
    ALuint source = 0;
    ALuint buffers[4] = {};
    // Whether the stream is meant to be playing. The source itself may have stopped for lack of
    // data while this is still true.
    bool playing = false;
    std::vector<short> interleaved;  // scratch for one read
    std::vector<short> mono;         // scratch for one buffer
};

}  // namespace korvale::detail

namespace {

using korvale::detail::MusicVoice;
using korvale::detail::SharedSamples;
using korvale::detail::SoundVoice;

// At 44.1 kHz one buffer lasts about 93 ms and the ring of four about 372 ms at normal pitch;
// updates further apart than that leave the source dry.
constexpr int musicBufferFrames = 4096;
// Longest sound held in memory (about 40 minutes at 44.1 kHz); longer files
// belong in a stream.
constexpr sf_count_t maxSoundFrames = sf_count_t{1} << 26;

struct AudioDevice {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool ready = false;
    bool loopback = false;
};

AudioDevice& audio()
{
    static AudioDevice a;
    return a;
}

// Takes ownership of the device: on failure it is closed here, so callers must not close it again.
// The shared state is filled in only once the context is current, so ready implies a usable device
// and context.
bool finishDeviceSetup(ALCdevice* device, const ALCint* attributes)
{
    AudioDevice& a = audio();
    ALCcontext* context = alcCreateContext(device, attributes);
    if (context == nullptr || alcMakeContextCurrent(context) == ALC_FALSE) {
        if (context != nullptr) {
            alcDestroyContext(context);
        }
        alcCloseDevice(device);
        TraceLog(LOG_WARNING, "AUDIO: Failed to initialize playback device");
        return false;
    }
    // Pan is direction only; sounds are not quieter with distance.
    alDistanceModel(AL_NONE);
    a.device = device;
    a.context = context;
    a.ready = true;
    return true;
}

bool isWav(const SF_INFO& info)
{
    const int major = info.format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
}

SNDFILE* openWav(const char* fileName, SF_INFO& info)
{
    // libsndfile expects the format field to be zero when a file is opened for reading.
    info = SF_INFO{};
    if (fileName == nullptr) {
        return nullptr;
    }
    SNDFILE* file = sf_open(fileName, SFM_READ, &info);
    if (file == nullptr) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] Failed to open file", fileName);
        return nullptr;
    }
    // libsndfile opens many formats, so anything but WAV has to be turned away here.
    if (!isWav(info) || info.channels <= 0 || info.samplerate <= 0) {
        TraceLog(LOG_WARNING, "WAVE: [%s] Not a WAV file", fileName);
        sf_close(file);
        return nullptr;
    }
    return file;
}

// Reads up to frames frames and averages the channels into mono.
int readMono(SNDFILE* file, int channels, std::vector<short>& scratch, short* mono, int frames)
{
    scratch.resize(static_cast<std::size_t>(frames) * channels);
    const sf_count_t got = sf_readf_short(file, scratch.data(), frames);
    for (sf_count_t f = 0; f < got; ++f) {
        // Summed as int because the channels together can exceed a short: 30000 and 32000 make
        // 62000, which averages to 31000.
        int sum = 0;
        for (int c = 0; c < channels; ++c) {
            sum += scratch[static_cast<std::size_t>(f) * channels + c];
        }
        mono[f] = static_cast<short>(sum / channels);
    }
    // Fewer frames than asked for means the file ran out; 0 means nothing was left to read.
    return static_cast<int>(got);
}

void applyPan(ALuint source, float pan)
{
    // The clamp also keeps the square root's argument from going negative. A pan of 0.5 gives the
    // position (0.5, 0, -0.87), at distance 1; a pan that is not finite becomes centre.
    const float p = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, p, 0.0f, -std::sqrt(1.0f - p * p));
}

void applyVolume(ALuint source, float volume)
{
    // Negative volumes and ones that are not finite become silence; there is no upper limit here.
    alSourcef(source, AL_GAIN, std::isfinite(volume) ? std::max(volume, 0.0f) : 0.0f);
}

void applyPitch(ALuint source, float pitch)
{
    // OpenAL refuses a pitch of zero or below.
    alSourcef(source, AL_PITCH, std::isfinite(pitch) ? std::max(pitch, 0.001f) : 1.0f);
}

ALuint newSource()
{
    ALuint source = 0;
    alGenSources(1, &source);
    applyPan(source, 0.0f);
    return source;
}

// Null without a ready device, which turns the functions built on it into no-ops. Unload sounds
// and music before CloseAudioDevice, because the unload functions return early once it has run.
SoundVoice* voiceOf(const Sound& sound)
{
    return audio().ready ? sound.stream.buffer : nullptr;
}

MusicVoice* voiceOf(const Music& music)
{
    return audio().ready ? music.stream.music : nullptr;
}

// Fills one buffer's worth, starting the file over at its end when looping.
int fillMusic(MusicVoice& v, bool looping)
{
    v.mono.resize(musicBufferFrames);
    int filled = 0;
    // Stops an endless loop when a file yields nothing even from its start. Any successful read
    // clears it, so a looping file of 1000 frames can be rewound four times to fill one buffer of
    // 4096.
    bool rewound = false;
    while (filled < musicBufferFrames) {
        const int got = readMono(v.file, v.channels, v.interleaved, v.mono.data() + filled, musicBufferFrames - filled);
        if (got > 0) {
            filled += got;
            rewound = false;
            continue;
        }
        if (!looping || rewound) {
            break;
        }
        sf_seek(v.file, 0, SEEK_SET);
        rewound = true;
    }
    return filled;
}

// The buffer must not be in the source's queue, since OpenAL refuses new data for a buffer in use.
// When no frames are left it returns false and the buffer stays out of the queue, still owned by
// the voice.
bool queueMusic(MusicVoice& v, ALuint buffer, bool looping)
{
    const int frames = fillMusic(v, looping);
    if (frames == 0) {
        return false;
    }
    alBufferData(buffer, AL_FORMAT_MONO16, v.mono.data(), frames * static_cast<ALsizei>(sizeof(short)), v.sampleRate);
    alSourceQueueBuffers(v.source, 1, &buffer);
    return true;
}

void rewindMusic(MusicVoice& v)
{
    // The order matters: OpenAL rejects a change of AL_BUFFER on a playing source. Setting it to 0
    // then releases the whole queue, so the buffers can be refilled or deleted.
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    sf_seek(v.file, 0, SEEK_SET);
    v.playing = false;
}

}  // namespace

// A second call while ready does nothing. If no device opens, ready stays false, so loads return
// empty handles and the other calls have no effect.
void InitAudioDevice()
{
    AudioDevice& a = audio();
    if (a.ready) {
        return;
    }
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        TraceLog(LOG_WARNING, "AUDIO: Failed to initialize playback device");
        return;
    }
    a.loopback = false;
    finishDeviceSetup(device, nullptr);
}

bool IsAudioDeviceReady()
{
    return audio().ready;
}

void CloseAudioDevice()
{
    AudioDevice& a = audio();
    if (!a.ready) {
        return;
    }
    // A context should not be current when it is destroyed, and the device can close only after
    // its context is gone. Resetting the state then lets a device be opened again.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(a.context);
    alcCloseDevice(a.device);
    a = AudioDevice{};
}

// On any failure this returns a zeroed Sound, whose null voice the other functions accept and
// ignore.
Sound LoadSound(const char* fileName)
{
    Sound sound{};
    if (!audio().ready) {
        return sound;
    }
    SF_INFO info;
    SNDFILE* file = openWav(fileName, info);
    if (file == nullptr) {
        return sound;
    }
    // The limit of 67,108,864 frames also keeps the frame count and the byte count, twice as
    // large, within an int.
    if (info.frames > maxSoundFrames) {
        TraceLog(LOG_WARNING, "WAVE: [%s] Too long to hold in memory", fileName);
        sf_close(file);
        return sound;
    }
    std::vector<short> scratch;
    std::vector<short> mono(static_cast<std::size_t>(std::max<sf_count_t>(info.frames, 0)));
    const int frames =
        mono.empty() ? 0 : readMono(file, info.channels, scratch, mono.data(), static_cast<int>(mono.size()));
    sf_close(file);
    // Uses the count actually read, which can be lower than the count in the file's header.
    if (frames <= 0) {
        TraceLog(LOG_WARNING, "WAVE: [%s] No samples", fileName);
        return sound;
    }
    auto* samples = new SharedSamples;
    alGenBuffers(1, &samples->buffer);
    // OpenAL copies the samples, so the local vector can go when the function returns.
    alBufferData(samples->buffer, AL_FORMAT_MONO16, mono.data(), frames * static_cast<ALsizei>(sizeof(short)),
                 info.samplerate);
    samples->users = 1;
    auto* voice = new SoundVoice;
    voice->samples = samples;
    voice->source = newSource();
    alSourcei(voice->source, AL_BUFFER, static_cast<ALint>(samples->buffer));
    // Describes the converted samples, 16 bits and one channel, even when the file was stereo.
    sound.stream = {voice, nullptr, static_cast<unsigned int>(info.samplerate), 16, 1};
    sound.frameCount = static_cast<unsigned int>(frames);
    return sound;
}

// The alias gets a source of its own, so it can overlap the original and have its own volume,
// pitch and pan. These start at the defaults rather than copying the original's.
Sound LoadSoundAlias(Sound source)
{
    SoundVoice* base = voiceOf(source);
    if (base == nullptr) {
        return Sound{};
    }
    auto* voice = new SoundVoice;
    voice->samples = base->samples;
    voice->samples->users += 1;
    voice->source = newSource();
    alSourcei(voice->source, AL_BUFFER, static_cast<ALint>(voice->samples->buffer));
    Sound alias = source;
    alias.stream.buffer = voice;
    return alias;
}

void UnloadSound(Sound sound)
{
    SoundVoice* voice = voiceOf(sound);
    if (voice == nullptr) {
        return;
    }
    // The source goes first, because OpenAL will not delete a buffer that is still attached to
    // one. With one alias the count is 2, so unloading the original leaves 1 and the alias keeps
    // its samples.
    alSourceStop(voice->source);
    alSourcei(voice->source, AL_BUFFER, 0);
    alDeleteSources(1, &voice->source);
    if (--voice->samples->users == 0) {
        alDeleteBuffers(1, &voice->samples->buffer);
        delete voice->samples;
    }
    delete voice;
}

void UnloadSoundAlias(Sound alias)
{
    // The shared count treats the original and its aliases alike, so they can be unloaded in any
    // order.
    UnloadSound(alias);
}

void PlaySound(Sound sound)
{
    if (SoundVoice* voice = voiceOf(sound)) {
        // Playing a source that is already playing restarts it from the beginning; overlapping
        // copies need aliases.
        alSourcePlay(voice->source);
    }
}

void StopSound(Sound sound)
{
    if (SoundVoice* voice = voiceOf(sound)) {
        alSourceStop(voice->source);
    }
}

bool IsSoundPlaying(Sound sound)
{
    SoundVoice* voice = voiceOf(sound);
    if (voice == nullptr) {
        return false;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void SetSoundVolume(Sound sound, float volume)
{
    if (SoundVoice* voice = voiceOf(sound)) {
        applyVolume(voice->source, volume);
    }
}

void SetSoundPitch(Sound sound, float pitch)
{
    if (SoundVoice* voice = voiceOf(sound)) {
        applyPitch(voice->source, pitch);
    }
}

void SetSoundPan(Sound sound, float pan)
{
    if (SoundVoice* voice = voiceOf(sound)) {
        applyPan(voice->source, pan);
    }
}

// Opens the file and keeps it open until the stream is unloaded; no samples are decoded before
// PlayMusicStream. Looping is on by default and is read from the handle passed to each play or
// update call, so a change must be made on the copy the caller passes.
Music LoadMusicStream(const char* fileName)
{
    Music music{};
    if (!audio().ready) {
        return music;
    }
    SF_INFO info;
    SNDFILE* file = openWav(fileName, info);
    if (file == nullptr) {
        return music;
    }
    if (info.frames <= 0) {
        TraceLog(LOG_WARNING, "WAVE: [%s] No samples", fileName);
        sf_close(file);
        return music;
    }
    auto* voice = new MusicVoice;
    voice->file = file;
    voice->channels = info.channels;
    voice->sampleRate = info.samplerate;
    voice->source = newSource();
    alGenBuffers(4, voice->buffers);
    music.stream = {nullptr, voice, static_cast<unsigned int>(info.samplerate), 16, 1};
    music.frameCount = static_cast<unsigned int>(std::min<sf_count_t>(info.frames, 0xFFFFFFFF));
    music.looping = true;
    return music;
}

void UnloadMusicStream(Music music)
{
    MusicVoice* voice = voiceOf(music);
    if (voice == nullptr) {
        return;
    }
    // Rewinding detaches the queued buffers, without which OpenAL would refuse to delete them.
    rewindMusic(*voice);
    alDeleteSources(1, &voice->source);
    alDeleteBuffers(4, voice->buffers);
    sf_close(voice->file);
    delete voice;
}

void PlayMusicStream(Music music)
{
    MusicVoice* voice = voiceOf(music);
    if (voice == nullptr || voice->playing) {
        return;
    }
    rewindMusic(*voice);
    for (ALuint buffer : voice->buffers) {
        // A short file that does not loop may not need the whole ring: 10,000 frames fill buffers
        // of 4096, 4096 and 1808, and the fourth is left out.
        if (!queueMusic(*voice, buffer, music.looping)) {
            break;
        }
    }
    alSourcePlay(voice->source);
    voice->playing = true;
}

void StopMusicStream(Music music)
{
    if (MusicVoice* voice = voiceOf(music)) {
        // Goes back to the start of the file, so this is a stop and not a pause.
        rewindMusic(*voice);
    }
}

bool IsMusicStreamPlaying(Music music)
{
    MusicVoice* voice = voiceOf(music);
    // Reports the voice's flag, so a stream that has ended still counts as playing until the next
    // UpdateMusicStream notices.
    return voice != nullptr && voice->playing;
}

// Must be called regularly while music plays, since nothing else refills the ring.
void UpdateMusicStream(Music music)
{
    MusicVoice* voice = voiceOf(music);
    if (voice == nullptr || !voice->playing) {
        return;
    }
    ALint processed = 0;
    alGetSourcei(voice->source, AL_BUFFERS_PROCESSED, &processed);
    // Each finished buffer comes off the front of the queue, is refilled and goes to the back.
    // Once a file that does not loop runs out, buffers are no longer put back and the queue
    // shrinks to nothing.
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(voice->source, 1, &buffer);
        queueMusic(*voice, buffer, music.looping);
    }
    ALint queued = 0;
    // Counted after the refills, so that a source that stopped but has new data is resumed and not
    // taken for finished.
    alGetSourcei(voice->source, AL_BUFFERS_QUEUED, &queued);
    ALint state = AL_STOPPED;
    alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) {
        if (queued > 0) {
            // The device ran dry between updates; carry on with what is queued.
            alSourcePlay(voice->source);
        } else {
            // Everything queued has been heard. The file is left at its end; PlayMusicStream
            // rewinds it before the next start.
            voice->playing = false;
        }
    }
}

void SetMusicVolume(Music music, float volume)
{
    if (MusicVoice* voice = voiceOf(music)) {
        applyVolume(voice->source, volume);
    }
}

void SetMusicPitch(Music music, float pitch)
{
    if (MusicVoice* voice = voiceOf(music)) {
        applyPitch(voice->source, pitch);
    }
}

void SetMusicPan(Music music, float pan)
{
    if (MusicVoice* voice = voiceOf(music)) {
        applyPan(voice->source, pan);
    }
}

namespace korvale::detail {

// Opens a device that renders into memory on request, through renderAudioFrames, instead of to the
// speakers. It fails if a device is already open or the extension is absent.
bool initAudioLoopbackDevice(int sampleRate)
{
    AudioDevice& a = audio();
    if (a.ready || alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_FALSE) {
        return false;
    }
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    if (open == nullptr) {
        return false;
    }
    ALCdevice* device = open(nullptr);
    if (device == nullptr) {
        return false;
    }
    // Pairs of key and value ended by a 0; they fix the output as stereo 16-bit samples at the
    // given rate.
    const ALCint attributes[] = {ALC_FREQUENCY,        sampleRate,     ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, 0};
    a.loopback = true;
    return finishDeviceSetup(device, attributes);
}

// The out array must have room for two shorts per frame, left and right interleaved, so 480 frames
// need 960 shorts. Without a loopback device it is left untouched.
void renderAudioFrames(short* out, int frames)
{
    AudioDevice& a = audio();
    if (!a.ready || !a.loopback || frames <= 0) {
        return;
    }
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(a.device, "alcRenderSamplesSOFT"));
    if (render != nullptr) {
        render(a.device, out, frames);
    }
}

}  // namespace korvale::detail
