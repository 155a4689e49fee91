// The engine keeps no game state: each frame it compares the World with small
// memories of the last frame (counters per vehicle, per actor and per practice dummy,
// the newest combat effect) and sounds only the differences. A memory is replaced
// whole by what this frame saw, so anything out of earshot is forgotten and never
// plays a late catch-up cue. Memories are id-sorted vectors swapped with a scratch
// copy, so a steady frame allocates nothing.

#include "platform/audio.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <string>
#include <utility>

#include "platform/audio_playback.h"
#include "platform/footstep_variation.h"
#include "save/options.h"
#include "sim/construction/sky_light.h"
#include "world/world.h"

namespace korvale {

namespace {

// Number of EngineVoice slots, and also the cap on the running list in updateVehicles. Both must
// use this one constant: because no more vehicles are chosen than there are slots, the search for
// a free slot finds one for each chosen vehicle without a voice.
constexpr std::size_t engineVoiceCount = 6;
constexpr std::size_t voicesPerEffect = 3;
constexpr float vehicleRange = 100.0f;      // metres; farther vehicles are not heard
constexpr float actorRange = 90.0f;         // metres for weapon, dummy and impact cues
constexpr float starterRepeat = 0.65f;      // seconds between starter cues while cranking
constexpr std::size_t impactCuesPerCall = 6;
constexpr std::size_t impactCuesPerEffect = 2;
constexpr float combatCueAge = 0.25f;       // seconds; older effects are not sounded

// Indexed by SoundEffect value, so the order must match the enum. Too many names fail to compile,
// but too few leave null pointers at the end, which init would pass to std::string.
constexpr std::array<const char*, soundEffectCount> effectNames{
    "starter", "start",  "stop",  "failed-start", "horn",    "step0",  "step1",    "step2",
    "click",   "pickup", "wood",  "metal",        "swing",   "shotgun", "pump",    "reload",
    "dry-fire", "dummy-hit", "parking-brake-apply", "parking-brake-release"};

// The values are indices into Options::audioCategories, so reordering them would swap the players'
// volume settings.
enum Category : std::size_t { Vehicles = 0, Ambience = 1, Interactions = 2, Interface = 3 };

// Takes a raw effect index that playVoice has already range-checked. The literals follow the enum:
// 0 to 4 run from Starter to Horn, 18 and 19 are the parking brake and 8 is Click, so renumbering
// SoundEffect means changing this too.
Category categoryOf(int32_t effect)
{
    if (effect <= 4 || effect == 18 || effect == 19) {
        return Vehicles;
    }
    return effect == 8 ? Interface : Interactions;
}

// One effect's handles. base owns the loaded sound and is not played itself; playVoice uses the
// aliases in voices, so up to three plays of one effect can overlap. A handle of -1 means nothing
// was loaded.
struct EffectSlot {
    int base = -1;
    std::array<int, voicesPerEffect> voices{-1, -1, -1};
    uint32_t counter = 0;  // round robin over the voices
};

// One engine slot, holding two loops that play together and are mixed by wear. The loop handles
// last from init to shutdown, while vehicleId and playing change as vehicles gain and lose the
// slot.
struct EngineVoice {
    int32_t vehicleId = -1;  // -1 = free
    int clean = -1;
    int worn = -1;
    bool playing = false;
};

// Counter values as last seen for one vehicle. Cues come from a counter being different, not from
// how far it moved, so several horn presses between two frames sound once.
struct VehicleMemory {
    uint32_t engineEvents = 0;
    uint32_t horns = 0;
    uint32_t brakeChanges = 0;
    float starterTimer = 0.0f;  // seconds cranking since the last starter cue
};

struct ActorMemory {
    uint32_t actions = 0;
    uint32_t shots = 0;
};

template <typename T>
using IdMemory = std::vector<std::pair<int32_t, T>>;  // sorted by id

// Binary search, so the memory must be sorted by id. Null means there is no baseline for this id,
// which callers treat as nothing to compare. The pointer goes into the vector and is good only
// until that vector is changed.
template <typename T>
const T* findMemory(const IdMemory<T>& memory, int32_t id)
{
    const auto it = std::lower_bound(memory.begin(), memory.end(), id,
                                     [](const std::pair<int32_t, T>& entry, int32_t key) { return entry.first < key; });
    return it != memory.end() && it->first == id ? &it->second : nullptr;
}

// Sorts by id; of repeated ids the last one listed stays.
template <typename T>
void settleMemory(IdMemory<T>& memory)
{
    // The sort must be stable: equal ids keep their listed order, which lets the later one
    // overwrite the earlier below. For example (3,a), (1,b), (3,c) sorts to (1,b), (3,a), (3,c)
    // and ends as (1,b), (3,c).
    std::stable_sort(memory.begin(), memory.end(),
                     [](const std::pair<int32_t, T>& a, const std::pair<int32_t, T>& b) { return a.first < b.first; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < memory.size(); ++i) {
        if (kept > 0 && memory[kept - 1].first == memory[i].first) {
            memory[kept - 1] = memory[i];
        } else {
            memory[kept++] = memory[i];
        }
    }
    memory.erase(memory.begin() + static_cast<std::ptrdiff_t>(kept), memory.end());
}

// Gain is 1 at distance 0 and falls smoothly without reaching 0, so the range limits do the final
// cut. With the vehicle factors 0.055 and 0.0025, 10 m gives 1 / (1 + 0.55 + 0.25), about 0.56,
// and 100 m gives about 0.03.
float attenuation(float d, float linear, float square)
{
    return 1.0f / (1.0f + linear * d + square * d * d);
}

struct Placement {
    float distance = 0.0f;
    float side = 0.0f;  // -1 left .. 1 right before clamping
};

// Distance and side of a sound from the listener facing along yaw.
Placement place(const Vec3& source, const Vec3& listener, float yaw)
{
    const double dx = source.x - listener.x;
    const double dy = source.y - listener.y;
    const double dz = source.z - listener.z;
    Placement p;
    p.distance = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
    // Closer than 0.1 m the direction means little and the division could be by zero, so the sound
    // stays centred. Otherwise side is the horizontal offset along the listener's right over the
    // full distance: at yaw 0, a source 3 m along +x and 4 m along +z is 5 m away with side 0.6.
    // Height adds distance, so a sound straight overhead is centred too.
    if (p.distance > 0.1f) {
        p.side = (std::cos(yaw) * static_cast<float>(dx) - std::sin(yaw) * static_cast<float>(dz)) / p.distance;
    }
    return p;
}

// Picks the cue from the state the engine is in now, after its change counter moved. States passed
// through between two frames are not heard, and a state not named here sounds as a stop.
SoundEffect engineEventEffect(EngineState state)
{
    switch (state) {
    case EngineState::Cranking:
        return SoundEffect::Starter;
    case EngineState::Running:
        return SoundEffect::Start;
    case EngineState::FailedStart:
        return SoundEffect::FailedStart;
    default:
        return SoundEffect::Stop;
    }
}

// The effect an impact on this surface sounds, or -1 for none.
int32_t impactEffect(SurfaceKind kind)
{
    switch (kind) {
    case SurfaceKind::Ground:
        return static_cast<int32_t>(SoundEffect::Step1);
    case SurfaceKind::Wood:
    case SurfaceKind::Stone:
        return static_cast<int32_t>(SoundEffect::Wood);
    case SurfaceKind::Metal:
    case SurfaceKind::Glass:
        return static_cast<int32_t>(SoundEffect::Metal);
    case SurfaceKind::Rubber:
    case SurfaceKind::Soft:
        return static_cast<int32_t>(SoundEffect::DummyHit);
    default:
        return -1;
    }
}

}  // namespace

const char* soundEffectName(SoundEffect effect)
{
    const int32_t index = static_cast<int32_t>(effect);
    return index >= 0 && index < soundEffectCount ? effectNames[static_cast<std::size_t>(index)] : "";
}

// Everything behind Audio's pointer. The memories hold the last frame, the next lists are built
// during the current one and then swapped in. Handles are usable only while ready is true.
struct Audio::Impl {
    std::unique_ptr<detail::AudioPlayback> playback;
    std::array<EngineVoice, engineVoiceCount> engines{};
    std::array<EffectSlot, soundEffectCount> effects{};
    int wind = -1;
    int night = -1;
    bool ambienceStarted = false;

    IdMemory<VehicleMemory> vehicles;
    IdMemory<ActorMemory> actors;
    IdMemory<uint32_t> targets;  // practice dummy part id to its hit counter
    uint64_t newestCombatEffect = 0;

    // Copy from the latest update call. playEffect and updateActorCues take no options of their
    // own, so their volumes come from here.
    Options options;
    bool ready = false;
    int32_t activeVoices = 0;
    uint64_t effectsPlayed = 0;

    float stride = 0.0f;  // metres walked since the last step
    Vec3 previousPosition;
    Vec3 previousLocal;
    int32_t previousPlatform = -1;
    bool previousAudible = false;
    uint32_t stepCounter = 0;

    // Scratch lists of one update, kept for their capacity.
    std::vector<VehicleSoundSource> sources;
    // Points into sources, so sources must not be changed between filling this list and the end of
    // updateVehicles.
    std::vector<const VehicleSoundSource*> running;
    IdMemory<VehicleMemory> nextVehicles;
    IdMemory<ActorMemory> nextActors;
    IdMemory<uint32_t> nextTargets;

    void playVoice(int32_t effect, float volume, float pan, float pitch);
    void releaseEngineVoice(EngineVoice& voice);
    void updateVehicles(const World& world, bool audible, float yaw, float dt, const Vec3& listener);
    void updateFootsteps(const World& world, bool audible, bool footstepsAllowed);
};

// The one path by which every one-shot effect is played. It picks the next of the effect's three
// voices, applies category, master and caller volume, and restarts that voice. A fourth play in
// quick succession therefore cuts off the first.
void Audio::Impl::playVoice(int32_t effect, float volume, float pan, float pitch)
{
    if (!ready || effect < 0 || effect >= soundEffectCount) {
        return;
    }
    EffectSlot& slot = effects[static_cast<std::size_t>(effect)];
    const uint32_t n = slot.counter++;
    const int voice = slot.voices[n % voicesPerEffect];
    // A missing sound file leaves the voices at -1, so the effect ends here silently.
    if (voice < 0 || playback->soundFrames(voice) == 0) {
        return;
    }
    float gain = options.audioCategories[categoryOf(effect)] * options.volume * volume;
    // std::clamp would let a NaN through and the threshold test below would not stop it either, so
    // it is dropped here. Infinity is clamped to full volume instead.
    if (std::isnan(gain)) {
        return;
    }
    gain = std::clamp(gain, 0.0f, 1.0f);
    if (gain <= 0.0001f) {
        return;
    }
    // The voice may still be sounding from three plays ago; it is stopped before its volume, pitch
    // and pan are changed for the new play.
    playback->stopSound(voice);
    playback->setSoundVolume(voice, gain);
    playback->setSoundPitch(voice, pitch);
    playback->setSoundPan(voice, std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f));
    playback->playSound(voice);
    ++effectsPlayed;
}

// Frees the slot but keeps its loaded loops, so the next vehicle can take it without loading
// anything. Calling it on a free slot changes nothing.
void Audio::Impl::releaseEngineVoice(EngineVoice& voice)
{
    if (voice.playing) {
        playback->stopMusic(voice.clean);
        playback->stopMusic(voice.worn);
    }
    voice.vehicleId = -1;
    voice.playing = false;
}

// Runs on inaudible frames as well: the source list is then empty, which forgets all vehicles and
// releases all engine voices. When audible, it gathers vehicles in range, sounds their counter
// changes, then gives the nearest running ones an engine voice.
void Audio::Impl::updateVehicles(const World& world, bool audible, float yaw, float dt, const Vec3& listener)
{
    sources.clear();
    if (audible) {
        const auto consider = [&](int32_t id, const VehicleControls* controls, const Vec3& position) {
            const Placement p = place(position, listener, yaw);
            // Written as a negated comparison so that a NaN distance is rejected as well; it would
            // otherwise break the ordering the sort below needs.
            if (controls == nullptr || !(p.distance <= vehicleRange)) {
                return;
            }
            sources.push_back(
                VehicleSoundSource{id, position, controls, p.distance, 0.8f * std::clamp(p.side, -1.0f, 1.0f)});
        };
        if (world.jeepPresent) {
            consider(0, &world.jeepControls, world.jeepPosition);
        }
        for (const Assembly& build : world.assemblies) {
            consider(build.id, &build.controls, build.position);
        }
    }
    // Nearest first decides who gets an engine voice when more than six are running. Being stable,
    // it keeps the jeep ahead of a build at the same distance.
    std::stable_sort(sources.begin(), sources.end(),
                     [](const VehicleSoundSource& a, const VehicleSoundSource& b) { return a.distance < b.distance; });

    nextVehicles.clear();
    for (const VehicleSoundSource& source : sources) {
        const VehicleControls& controls = *source.controls;
        const float f = attenuation(source.distance, 0.055f, 0.0025f);
        const uint32_t brakeChanges = world.parkingBrakeChangeCount(source.vehicleId);
        float timer = 0.0f;
        // A vehicle with no memory, new or just back in range, plays none of the change cues this
        // frame; its counters are only recorded as the baseline.
        if (const VehicleMemory* seen = findMemory(vehicles, source.vehicleId)) {
            if (controls.stateChanges != seen->engineEvents) {
                playVoice(static_cast<int32_t>(engineEventEffect(controls.engineState)), f, source.pan, 1.0f);
            }
            if (controls.hornCount != seen->horns) {
                playVoice(static_cast<int32_t>(SoundEffect::Horn), 1.1f * f, source.pan, 1.0f);
            }
            if (brakeChanges != seen->brakeChanges) {
                const SoundEffect brake = world.isParkingBrakeSet(source.vehicleId) ? SoundEffect::ParkingBrakeApply
                                                                                     : SoundEffect::ParkingBrakeRelease;
                playVoice(static_cast<int32_t>(brake), f, source.pan, 1.0f);
            }
            timer = seen->starterTimer;
        }
        // The timer is carried over through the memory, so the starter repeats about every 0.65 s
        // while cranking goes on. Any other state resets it, and each new cranking waits the full
        // interval before its first repeat.
        if (controls.engineState == EngineState::Cranking) {
            timer += dt;
            if (timer > starterRepeat) {
                playVoice(static_cast<int32_t>(SoundEffect::Starter), f, source.pan, 1.0f);
                timer = 0.0f;
            }
        } else {
            timer = 0.0f;
        }
        nextVehicles.push_back({source.vehicleId, VehicleMemory{controls.stateChanges, controls.hornCount, brakeChanges, timer}});
    }
    settleMemory(nextVehicles);
    vehicles.swap(nextVehicles);

    running.clear();
    for (const VehicleSoundSource& source : sources) {
        if (running.size() < engineVoiceCount && source.controls->engineState == EngineState::Running) {
            running.push_back(&source);
        }
    }
    // Voices are released before any are assigned, so the slots of vehicles that stopped or were
    // outranked are free for newcomers. A vehicle still in the list keeps its slot and its loops
    // run on without a restart.
    for (EngineVoice& voice : engines) {
        const bool kept = std::any_of(running.begin(), running.end(), [&](const VehicleSoundSource* source) {
            return source->vehicleId == voice.vehicleId;
        });
        if (!kept) {
            releaseEngineVoice(voice);
        }
    }
    activeVoices = 0;
    const float n = static_cast<float>(std::max<std::size_t>(running.size(), 1));
    for (const VehicleSoundSource* source : running) {
        EngineVoice* voice = nullptr;
        for (EngineVoice& candidate : engines) {
            if (candidate.vehicleId == source->vehicleId) {
                voice = &candidate;
                break;
            }
        }
        // A free slot must exist here: at most six vehicles are running, and each slot still taken
        // belongs to one of them.
        if (voice == nullptr) {
            for (EngineVoice& candidate : engines) {
                if (candidate.vehicleId < 0) {
                    voice = &candidate;
                    break;
                }
            }
        }
        const VehicleControls& controls = *source->controls;
        // Wear is 0 at an engine output of 100 or more and 1 at 0 or less. At output 50, wear is
        // 0.5, so the clean loop plays at 0.675 of base and the worn one at 0.425.
        const float wear = 1.0f - std::clamp(world.vehicleEngineOutput(source->vehicleId) / 100.0f, 0.0f, 1.0f);
        const float d = source->distance;
        // Idle throttle gives 0.42 and full throttle 0.62, before the volumes and distance.
        // Dividing by the square root of the running count stops many engines from piling up: with
        // four running, each plays at half level.
        const float base = (controls.throttle * 0.2f + 0.42f) * options.volume * options.audioCategories[Vehicles] /
                           ((1.0f + 0.055f * d + 0.0025f * d * d) * std::sqrt(n));
        playback->setMusicVolume(voice->clean, (1.0f - 0.65f * wear) * base);
        playback->setMusicVolume(voice->worn, wear * base * 0.85f);
        // Pitch rises with engine speed: 0.7 at 0 rpm, 1.7 at 2400 and capped at 2.4 from 4080 on.
        const float pitch = std::clamp(controls.rpm / 2400.0f + 0.7f, 0.7f, 2.4f);
        playback->setMusicPitch(voice->clean, pitch);
        playback->setMusicPitch(voice->worn, pitch * 0.98f);
        playback->setMusicPan(voice->clean, source->pan);
        playback->setMusicPan(voice->worn, source->pan);
        // Started only after volume, pitch and pan are set, so the loops do not begin with the
        // values of the slot's previous vehicle. The flag is set even if a loop's file is missing,
        // so this is not retried each frame.
        if (!voice->playing) {
            if (playback->musicLoaded(voice->clean)) {
                playback->playMusic(voice->clean);
            }
            if (playback->musicLoaded(voice->worn)) {
                playback->playMusic(voice->worn);
            }
            voice->playing = true;
        }
        voice->vehicleId = source->vehicleId;
        playback->updateMusic(voice->clean);
        playback->updateMusic(voice->worn);
        ++activeVoices;
    }
}

// Adds up horizontal distance walked and sounds a step each time it passes a threshold. It reads
// the previous positions, so update must store the new ones only after this call.
void Audio::Impl::updateFootsteps(const World& world, bool audible, bool footstepsAllowed)
{
    const CharacterState& body = world.character;
    const bool onFeet = body.posture == Posture::Standing || body.posture == Posture::Crouching;
    // previousAudible keeps the first audible frame silent. Any failed condition drops the partial
    // stride, so after a stop, a jump or a seat the first step needs a full stride again.
    const bool stepping = audible && body.groundSpeed > 0.15f && onFeet && previousAudible && footstepsAllowed &&
                          !world.inDriverSeat && !world.inPassengerSeat && world.heightAboveGround < 0.02f &&
                          std::fabs(world.verticalSpeed) < 0.05f;
    if (!stepping) {
        stride = 0.0f;
        return;
    }
    // Stepping on or off a platform changes which coordinates are compared, so the old position is
    // no use for this frame's distance.
    if (world.platformOwner != previousPlatform) {
        stride = 0.0f;
        return;
    }
    const bool onPlatform = world.platformOwner >= 0;
    // On a platform the local position is used, so that being carried along while standing still
    // adds no steps.
    const Vec3& now = onPlatform ? world.platformLocalPosition : world.playerPosition;
    const Vec3& before = onPlatform ? previousLocal : previousPosition;
    const double dx = now.x - before.x;
    const double dz = now.z - before.z;
    const float h = static_cast<float>(std::sqrt(dx * dx + dz * dz));
    // A move of 2 m or more in one frame is taken as a jump in position, not walking, and is not
    // counted.
    if (h < 2.0f) {
        stride += h;
    }
    const float threshold = body.running ? 1.35f : 0.85f;
    // Walking 0.02 m a frame, the sum first exceeds 0.85 m at frame 43. The remainder is dropped,
    // not carried into the next step.
    if (stride > threshold) {
        stride = 0.0f;
        const uint32_t k = stepCounter++;
        const float loudness = body.running ? 0.62f : (body.posture == Posture::Crouching ? 0.25f : 0.4f);
        const FootstepVariation v = footstepVariation(k, loudness);
        // The variation is added to Step0's index, so it must stay within 0 to 2 to land on a step
        // sound.
        playVoice(static_cast<int32_t>(SoundEffect::Step0) + v.variation, v.volume, 0.0f, v.pitch);
    }
}

Audio::Audio() : Audio(detail::makeLayerAudioPlayback()) {}

// Takes ownership of playback, which init uses without a null check. No device is opened until
// init.
Audio::Audio(std::unique_ptr<detail::AudioPlayback> playback) : impl(std::make_unique<Impl>())
{
    impl->playback = std::move(playback);
}

// Defined here because Impl is complete only in this file. The shutdown comes first because
// unloading still needs the playback object, which dies with impl.
Audio::~Audio()
{
    shutdown();
}

void Audio::init(const std::filesystem::path& assetsDirectory)
{
    // Makes a repeated init release the old handles before they are overwritten.
    shutdown();
    Impl& s = *impl;
    s.ready = s.playback->openDevice();
    if (!s.ready) {
        return;
    }
    const std::filesystem::path base = assetsDirectory / "audio";
    for (std::size_t i = 0; i < s.effects.size(); ++i) {
        EffectSlot& slot = s.effects[i];
        slot.base = s.playback->loadSound((base / (std::string(effectNames[i]) + ".wav")).string());
        if (s.playback->soundFrames(slot.base) > 0) {
            for (int& voice : slot.voices) {
                voice = s.playback->loadSoundAlias(slot.base);
            }
        }
    }
    for (EngineVoice& voice : s.engines) {
        voice.clean = s.playback->loadMusic((base / "engine-clean.wav").string());
        voice.worn = s.playback->loadMusic((base / "engine-worn.wav").string());
    }
    s.wind = s.playback->loadMusic((base / "wind.wav").string());
    s.night = s.playback->loadMusic((base / "night.wav").string());
}

// Unloads in reverse order of dependence: aliases before the sound they were made from, and
// everything before the device closes. Clearing the memories means the first frames after a new
// init set baselines and do not replay old events.
void Audio::shutdown()
{
    Impl& s = *impl;
    if (!s.ready) {
        return;
    }
    for (EffectSlot& slot : s.effects) {
        if (s.playback->soundFrames(slot.base) > 0) {
            for (const int voice : slot.voices) {
                s.playback->unloadSoundAlias(voice);
            }
            s.playback->unloadSound(slot.base);
        }
        slot = EffectSlot{};
    }
    for (EngineVoice& voice : s.engines) {
        for (const int stream : {voice.clean, voice.worn}) {
            if (s.playback->musicLoaded(stream)) {
                s.playback->unloadMusic(stream);
            }
        }
        voice = EngineVoice{};
    }
    for (int* loop : {&s.wind, &s.night}) {
        if (s.playback->musicLoaded(*loop)) {
            s.playback->unloadMusic(*loop);
        }
        *loop = -1;
    }
    s.playback->closeDevice();
    s.ready = false;
    s.activeVoices = 0;
    s.effectsPlayed = 0;
    s.vehicles.clear();
    s.actors.clear();
    s.targets.clear();
    s.newestCombatEffect = 0;
    s.ambienceStarted = false;
    s.previousAudible = false;
}

void Audio::playEffect(SoundEffect effect, float volume)
{
    playEffectVoice(effect, volume, 0.0f, 1.0f);
}

void Audio::playEffectVoice(SoundEffect effect, float volume, float pan, float pitch)
{
    impl->playVoice(static_cast<int32_t>(effect), volume, pan, pitch);
}

AudioStats Audio::effectStats() const
{
    return AudioStats{impl->ready, impl->activeVoices, impl->effectsPlayed};
}

// One frame in a fixed order: ambience, vehicles, footsteps, then the previous positions. Options
// are copied even when no device is open, so they are current if init succeeds later.
void Audio::update(const World& world, const Options& options, bool audible, bool footstepsAllowed, float listenerYaw,
                   float dt, const Vec3& listener)
{
    Impl& s = *impl;
    s.options = options;
    if (!s.ready) {
        return;
    }
    // The loops start at the first audible frame and are not stopped afterwards; inaudible frames
    // set their volume to 0, so they go on from where they are.
    if (audible && !s.ambienceStarted) {
        for (const int loop : {s.wind, s.night}) {
            if (s.playback->musicLoaded(loop)) {
                s.playback->playMusic(loop);
            }
        }
        s.ambienceStarted = true;
    }
    if (s.ambienceStarted) {
        const float a = audible ? options.volume * options.audioCategories[Ambience] : 0.0f;
        const float daylight = world.skyLight().daylight;
        s.playback->setMusicVolume(s.wind, 0.7f * a);
        // Night sound fades out as daylight rises: at daylight 0 it has 0.45 of the ambience
        // level, at 1 it is silent.
        s.playback->setMusicVolume(s.night, (1.0f - daylight) * 0.45f * a);
        s.playback->updateMusic(s.wind);
        s.playback->updateMusic(s.night);
    }
    s.updateVehicles(world, audible, listenerYaw, dt, listener);
    s.updateFootsteps(world, audible, footstepsAllowed);
    s.previousPosition = world.playerPosition;
    s.previousPlatform = world.platformOwner;
    s.previousLocal = world.platformLocalPosition;
    s.previousAudible = audible;
}

// Sounds weapon actions first, then practice dummy hits, then surface impacts, each against its
// own memory. Volumes come from the options given to the last update.
void Audio::updateActorCues(const World& world, const std::vector<ActorSound>& actors, bool audible,
                            float listenerYaw, const Vec3& listener)
{
    Impl& s = *impl;
    if (!s.ready) {
        return;
    }
    if (!audible) {
        s.actors.clear();
        s.targets.clear();
        s.newestCombatEffect = 0;
        return;
    }
    // Taken before the actor memory is swapped below. It is true only if the previous call was
    // audible and listed at least one actor; until then dummy hits and impacts are recorded
    // without sound.
    const bool primed = !s.actors.empty();
    const auto cue = [&](SoundEffect effect, const Placement& p) {
        s.playVoice(static_cast<int32_t>(effect), attenuation(p.distance, 0.045f, 0.002f),
                    std::clamp(p.side, -0.8f, 0.8f), 1.0f);
    };

    s.nextActors.clear();
    for (const ActorSound& actor : actors) {
        const CombatState& combat = actor.combat;
        const Placement p = place(actor.position, listener, listenerYaw);
        const ActorMemory* seen = findMemory(s.actors, actor.actorId);
        if (seen != nullptr && p.distance <= actorRange) {
            // Shots and actions are compared separately, so an actor can sound both in one frame.
            if (combat.shotCounter != seen->shots) {
                cue(SoundEffect::Shotgun, p);
            }
            if (combat.actionCounter != seen->actions) {
                switch (combat.lastAction) {
                case CombatAction::Slash:
                case CombatAction::Stab:
                    cue(SoundEffect::Swing, p);
                    break;
                case CombatAction::Pump:
                    cue(SoundEffect::Pump, p);
                    break;
                case CombatAction::LoadShell:
                    cue(SoundEffect::Reload, p);
                    break;
                case CombatAction::DryFire:
                    cue(SoundEffect::DryFire, p);
                    break;
                default:
                    break;
                }
            }
        }
        // Recorded for distant actors too, so one that comes into range later does not sound
        // actions made out of earshot.
        s.nextActors.push_back({actor.actorId, ActorMemory{combat.actionCounter, combat.shotCounter}});
    }
    settleMemory(s.nextActors);
    s.actors.swap(s.nextActors);

    s.nextTargets.clear();
    for (const auto& [partId, target] : world.practiceTargets) {
        const uint32_t* seen = findMemory(s.targets, partId);
        // A dummy not seen before counts as newly hit if its counter is already above 0, unlike
        // actors, which need a baseline. The flash time limits this to recent hits.
        if (primed && target.hitSequence != 0 && (seen == nullptr || *seen != target.hitSequence) &&
            target.flashTime > 0.05f) {
            if (const Part* part = world.findPart(partId)) {
                const Placement p = place(world.partWorldPosition(*part), listener, listenerYaw);
                if (p.distance <= actorRange) {
                    cue(SoundEffect::DummyHit, p);
                }
            }
        }
        s.nextTargets.push_back({partId, target.hitSequence});
    }
    s.targets.swap(s.nextTargets);  // the World's map is already in id order

    std::size_t impactCues = 0;
    for (const CombatEffect& effect : world.combatEffects) {
        const uint64_t newestBefore = s.newestCombatEffect;
        // Raised for each effect, even one that is then skipped, so nothing passed over this frame
        // sounds in the next. Effects are expected in rising id order: after id 5, an id 3 later
        // in the list counts as old.
        s.newestCombatEffect = std::max(s.newestCombatEffect, effect.id);
        if (!primed || effect.id <= newestBefore || !(effect.age <= combatCueAge) || impactCues >= impactCuesPerCall) {
            continue;
        }
        std::size_t effectCues = 0;
        uint32_t kindsUsed = 0;  // bit per surface kind
        for (const CombatImpact& impact : effect.impacts) {
            // Two caps apply at once: three effects with two cues each use up the six of this
            // call, and later effects stay silent.
            if (effectCues >= impactCuesPerEffect || impactCues >= impactCuesPerCall) {
                break;
            }
            const int32_t sound = impactEffect(impact.surfaceKind);
            if (sound < 0) {
                continue;
            }
            // Only kinds that have a sound get this far. Their enum values must stay below 32 for
            // the shift to be valid. The mask gives each surface kind one cue per effect, so many
            // pellets in one wall sound once.
            const uint32_t kindBit = 1u << static_cast<uint32_t>(impact.surfaceKind);
            if ((kindsUsed & kindBit) != 0) {
                continue;
            }
            // A practice dummy's own hit is already sounded from its hit counter.
            if (impact.surfaceKind == SurfaceKind::Soft && world.practiceTargets.count(impact.partId) != 0) {
                continue;
            }
            kindsUsed |= kindBit;
            ++effectCues;
            ++impactCues;
            const Placement p = place(world.anchoredPointPosition(impact), listener, listenerYaw);
            if (p.distance <= actorRange) {
                cue(static_cast<SoundEffect>(sound), p);
            }
        }
    }
}

}  // namespace korvale
