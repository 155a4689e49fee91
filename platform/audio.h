#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "sim/characters/combat_state.h"
#include "world/vec.h"

namespace korvale {

struct Options;
struct VehicleControls;
struct World;

namespace detail {
class AudioPlayback;
}

// The twenty effects, by index into the effect table; each plays "<name>.wav" of the
// assets' audio folder. Starter to horn and the two parking-brake sounds are in the
// vehicles category, click in the UI category, the rest in the interactions category.
enum class SoundEffect : int32_t {
    Starter = 0,
    Start = 1,
    Stop = 2,
    FailedStart = 3,
    Horn = 4,
    Step0 = 5,
    Step1 = 6,
    Step2 = 7,
    Click = 8,
    Pickup = 9,
    Wood = 10,
    Metal = 11,
    Swing = 12,
    Shotgun = 13,
    Pump = 14,
    Reload = 15,
    DryFire = 16,
    DummyHit = 17,
    ParkingBrakeApply = 18,
    ParkingBrakeRelease = 19,
};
constexpr int32_t soundEffectCount = 20;
// "starter", "start", ... "parking-brake-release"; "" outside the table.
const char* soundEffectName(SoundEffect effect);

struct AudioStats {
    bool ready = false;                 // the audio device opened
    int32_t activeEngineVoices = 0;     // in the last update, 0..6
    uint64_t effectsPlayed = 0;         // since construction or the last shutdown
    bool operator==(const AudioStats&) const = default;
};

// One character whose weapon actions may sound this frame.
struct ActorSound {
    int32_t actorId = 0;  // 0 = the local player
    Vec3 position;        // world metres
    CombatState combat;   // action counter, shot counter and last action are read
};

// A vehicle heard this frame, the working record of Audio::update.
struct VehicleSoundSource {
    int32_t vehicleId = 0;                     // 0 the built-in jeep, else a build
    Vec3 position;                             // world metres
    const VehicleControls* controls = nullptr; // into the World being updated
    float distance = 0.0f;                     // metres to the listener
    float pan = 0.0f;                          // -0.8..0.8
};

// The client's sound: effects through three voices each, the wind and night loops,
// up to six engine voices for the nearest running vehicles, and cues for what changed
// in the World since the last frame. Main thread only. Before init (and when no
// device opens) every call is a harmless no-op.
class Audio {
public:
    Audio();
    // Plays through the given calls instead of the drawing layer's.
    explicit Audio(std::unique_ptr<detail::AudioPlayback> playback);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Shuts down, opens the device and loads every effect and loop from
    // assetsDirectory/audio. A missing file only silences that sound.
    void init(const std::filesystem::path& assetsDirectory);
    // Releases every sound and stream and closes the device; nothing when not ready.
    void shutdown();

    // volume 0..1 before the category and master volumes.
    void playEffect(SoundEffect effect, float volume);
    // pan -1 left .. 1 right; pitch 1 = as recorded.
    void playEffectVoice(SoundEffect effect, float volume, float pan, float pitch);
    AudioStats effectStats() const;

    // Loops, vehicle cues, engine voices and footsteps of one frame. audible: a journey
    // is in view; listenerYaw in radians; dt in seconds; listener in world metres.
    void update(const World& world, const Options& options, bool audible, bool footstepsAllowed, float listenerYaw,
                float dt, const Vec3& listener);
    // Weapon, practice-dummy and impact cues of one frame; the first audible frame
    // after silence only remembers what it sees.
    void updateActorCues(const World& world, const std::vector<ActorSound>& actors, bool audible, float listenerYaw,
                         const Vec3& listener);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace korvale
