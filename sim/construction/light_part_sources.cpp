#include "sim/construction/light_part_sources.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "sim/construction/light_sources.h"
#include "sim/construction/part.h"
#include "sim/vehicles/part_pose.h"
#include "world/rotation.h"
#include "world/same_bits.h"
#include "world/world.h"

// Each light is remembered in steps, each with its inputs: its pose within its build
// (its own angles and place and the bearings of its parent chain), then that pose turned
// by its build, the jeep or nothing, then the listed light made from the pose and the
// part's kind, condition, tubes and switch bit. A light on a build that drives away keeps
// its first step, a bearing turning under it redoes them all, a switch only the last.
//
// The part fields a light depends on are kept as the words of the part record that hold
// them, masked to those fields (so padding and other fields never count), and compared
// as bits: what is reused is what the arithmetic would give again. While no frame moved
// and every kept word still matches, the kept list is the answer as it stands; that one
// pass over the words is all a frame with nothing changed costs.
//
// Which parts are lights is known from the part-list revision stamp: every change to the
// list takes a new stamp, and so must a part's kind changed in place. A listed part found
// no longer a light shows that Worlds sharing the stamp differ in kinds (a copy changed
// without a note): the list is read again, and from then on every call for that stamp
// checks every part's kind against the list. A part made a light in place without a new
// stamp, while no listed light has stopped being one, would not be seen.

namespace korvale {

namespace {

static_assert(std::is_standard_layout_v<Part> && std::is_trivially_copyable_v<Part>);
static_assert(std::endian::native == std::endian::little, "word masks take byte k as bits 8k..8k+7");

// A field of the part record, as bytes.
struct Span {
    std::size_t offset = 0;
    std::size_t size = 0;
};

// Every field the pose walk reads of the light and of each parent it meets.
constexpr Span poseFields[] = {{offsetof(Part, id), sizeof(Part::id)},
                               {offsetof(Part, kind), sizeof(Part::kind)},
                               {offsetof(Part, position), sizeof(Part::position)},
                               {offsetof(Part, yaw), sizeof(Part::yaw)},
                               {offsetof(Part, onJeep), sizeof(Part::onJeep)},
                               {offsetof(Part, pitch), sizeof(Part::pitch)},
                               {offsetof(Part, roll), sizeof(Part::roll)},
                               {offsetof(Part, assemblyId), sizeof(Part::assemblyId)},
                               {offsetof(Part, parentPartId), sizeof(Part::parentPartId)},
                               {offsetof(Part, turnAngle), sizeof(Part::turnAngle)},
                               {offsetof(Part, onRotatingFace), sizeof(Part::onRotatingFace)}};

// The fields the listed light takes from its part beside the pose (its kind and id are
// pose fields already); the whole flags word, of which the light reads bit 0.
constexpr Span stateFields[] = {{offsetof(Part, flags), sizeof(Part::flags)},
                                {offsetof(Part, condition), sizeof(Part::condition)},
                                {offsetof(Part, tubeCondition), sizeof(Part::tubeCondition)}};

// An 8-byte word of the part record and the bytes of it that count.
struct Word {
    std::size_t offset = 0;
    uint64_t mask = 0;
};

struct Cover {
    std::array<Word, 16> words{};
    std::size_t count = 0;
};

template <std::size_t N>
constexpr bool holds(const Span (&fields)[N], std::size_t byte)
{
    for (const Span& field : fields) {
        if (byte >= field.offset && byte < field.offset + field.size) {
            return true;
        }
    }
    return false;
}

// The fewest words, taken from the first uncovered byte on, that hold every byte of the
// fields, each masked to the fields' bytes.
template <std::size_t N>
constexpr Cover coverOf(const Span (&fields)[N])
{
    Cover cover;
    std::array<bool, sizeof(Part)> covered{};
    for (std::size_t byte = 0; byte < sizeof(Part); ++byte) {
        if (covered[byte] || !holds(fields, byte)) {
            continue;
        }
        const std::size_t start = std::min(byte, sizeof(Part) - sizeof(uint64_t));
        Word word{start, 0};
        for (std::size_t k = 0; k < sizeof(uint64_t); ++k) {
            if (holds(fields, start + k)) {
                word.mask |= uint64_t{0xff} << (8 * k);
                covered[start + k] = true;
            }
        }
        cover.words[cover.count++] = word;
    }
    return cover;
}

constexpr Cover poseCover = coverOf(poseFields);
constexpr Cover stateCover = coverOf(stateFields);
constexpr std::size_t poseWords = poseCover.count;
constexpr std::size_t keyWords = poseCover.count + stateCover.count;

template <std::size_t N>
constexpr bool coversExactly(const Cover& cover, const Span (&fields)[N])
{
    for (std::size_t byte = 0; byte < sizeof(Part); ++byte) {
        bool masked = false;
        for (std::size_t w = 0; w < cover.count; ++w) {
            const Word& word = cover.words[w];
            masked = masked
                || (byte >= word.offset && byte < word.offset + sizeof(uint64_t)
                    && ((word.mask >> (8 * (byte - word.offset))) & 0xff) != 0);
        }
        if (masked != holds(fields, byte)) {
            return false;
        }
    }
    return true;
}
static_assert(coversExactly(poseCover, poseFields) && coversExactly(stateCover, stateFields));

constexpr Word keyWord(std::size_t w) { return w < poseWords ? poseCover.words[w] : stateCover.words[w - poseWords]; }

using Key = std::array<uint64_t, keyWords>;

template <std::size_t W>
uint64_t wordOf(const unsigned char* part)
{
    constexpr Word word = keyWord(W);
    uint64_t value = 0;
    std::memcpy(&value, part + word.offset, sizeof(value));
    return value & word.mask;
}

template <std::size_t... W>
Key keyOf(const Part& part, std::index_sequence<W...>)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&part);
    return {wordOf<W>(bytes)...};
}

Key keyOf(const Part& part) { return keyOf(part, std::make_index_sequence<keyWords>()); }

// Nonzero when a word of the first or the following words differs.
template <std::size_t... W>
uint64_t differenceOf(const Part& part, const Key& key, std::index_sequence<W...>)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&part);
    return ((wordOf<W>(bytes) ^ key[W]) | ...);
}

template <std::size_t First, std::size_t... W>
uint64_t differenceFrom(const Part& part, const Key& key, std::index_sequence<W...>)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&part);
    return ((wordOf<First + W>(bytes) ^ key[First + W]) | ...);
}

bool sameKey(const Part& part, const Key& key) { return differenceOf(part, key, std::make_index_sequence<keyWords>()) == 0; }

bool samePose(const Part& part, const Key& key)
{
    return differenceOf(part, key, std::make_index_sequence<poseWords>()) == 0;
}

bool sameState(const Part& part, const Key& key)
{
    return differenceFrom<poseWords>(part, key, std::make_index_sequence<keyWords - poseWords>()) == 0;
}

// The frame a part's pose within its build is turned into the world with.
struct FrameKey {
    int32_t source = 0;  // 0 the world (no turn), 1 a build, 2 the jeep
    Vec3 origin;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
};

bool sameFrame(const FrameKey& a, const FrameKey& b)
{
    return a.source == b.source && sameBits(a.origin, b.origin) && sameBits(a.yaw, b.yaw) && sameBits(a.pitch, b.pitch)
        && sameBits(a.roll, b.roll);
}

FrameKey frameKeyOf(const World& world, int32_t assemblyId, bool onJeep)
{
    if (const Assembly* build = world.assemblyById(assemblyId)) {
        return {1, build->position, build->yaw, build->pitch, build->roll};
    }
    if (onJeep) {
        return {2, world.jeepPosition, world.jeepYaw, world.jeepPitch, world.jeepRoll};
    }
    return {};
}

// A frame lights are posed in, with its sines and cosines once some pose needs them.
struct Frame {
    int32_t assemblyId = 0;
    bool onJeep = false;
    FrameKey key;
    uint64_t version = 0;  // moves with every change of key
    bool turnKnown = false;
    YawPitchRoll turn;
};

// The arithmetic of World::assemblyPointToWorld and World::partVectorToWorld.
PartPose placed(Frame& frame, const PartPose& local)
{
    if (frame.key.source == 0) {
        return local;
    }
    if (!frame.turnKnown) {
        frame.turn = yawPitchRollOf(frame.key.yaw, frame.key.pitch, frame.key.roll);
        frame.turnKnown = true;
    }
    return {frame.key.origin + rotateYawPitchRoll(frame.turn, local.origin), rotateYawPitchRoll(frame.turn, local.xAxis),
            rotateYawPitchRoll(frame.turn, local.yAxis), rotateYawPitchRoll(frame.turn, local.zAxis)};
}

std::size_t frameIndexOf(std::vector<Frame>& frames, uint64_t& versions, const World& world, const Part& part)
{
    for (std::size_t f = 0; f < frames.size(); ++f) {
        if (frames[f].assemblyId == part.assemblyId && frames[f].onJeep == part.onJeep) {
            return f;
        }
    }
    Frame& frame = frames.emplace_back();
    frame.assemblyId = part.assemblyId;
    frame.onJeep = part.onJeep;
    frame.key = frameKeyOf(world, part.assemblyId, part.onJeep);
    frame.version = ++versions;
    return frames.size() - 1;
}

// A part a light depends on (the light itself or a parent its walk read) and the words
// of it that were read.
struct Watched {
    std::size_t index = 0;  // position in the part list
    Key key{};
};

// What is remembered of one light's pose.
struct Remembered {
    std::size_t index = 0;          // of the light in the part list
    bool known = false;             // false: nothing worked out yet
    std::size_t firstWatched = 0;   // in Table::watched: the light itself, then its parents nearest first
    std::size_t watchedCount = 0;
    PartPose local;                 // within its build
    std::size_t frame = 0;          // in Table::frames
    uint64_t frameVersion = 0;      // of the frame the world pose was placed with; 0 = not placed
};

// The light parts of one revision stamp and the frames they are posed in.
struct Table {
    uint64_t revision = 0;  // 0 = free
    std::size_t partCount = 0;
    uint64_t lastUse = 0;
    uint64_t listStamp = 0;  // new with every refresh
    bool current = false;    // every light known and every part it read in watched
    bool checkKinds = false;  // a part of a World with this stamp was found no longer a light
    std::vector<LightSource> lights;
    std::vector<Remembered> remembered;  // one per light
    std::vector<Watched> watched;
    std::vector<Frame> frames;
    uint64_t frameVersions = 0;
};

constexpr std::size_t tableCount = 4;  // a world, its trial copy and a few others

struct ThreadState {
    std::array<Table, tableCount> tables;
    uint64_t uses = 0;
    uint64_t listStamps = 0;
    std::vector<const Part*> chain;
    std::vector<Watched> watched;  // the next Table::watched while one is refreshed
    Table fresh;                   // for lists that are not remembered
};

thread_local ThreadState state;

void listLights(const World& world, Table& table)
{
    table.lights.clear();
    table.remembered.clear();
    table.watched.clear();
    table.current = false;
    for (std::size_t i = 0; i < world.parts.size(); ++i) {
        if (isLightPartKind(world.parts[i].kind)) {
            table.lights.emplace_back();
            table.remembered.emplace_back().index = i;
        }
    }
}

Table& tableFor(const World& world)
{
    const uint64_t revision = world.partListRevision.value;
    Table* oldest = &state.tables[0];
    for (Table& table : state.tables) {
        if (table.revision == revision) {
            table.lastUse = ++state.uses;
            return table;
        }
        if (table.lastUse < oldest->lastUse) {
            oldest = &table;
        }
    }
    oldest->revision = revision;
    oldest->partCount = world.parts.size();
    oldest->lastUse = ++state.uses;
    oldest->frames.clear();
    oldest->checkKinds = false;
    listLights(world, *oldest);
    return *oldest;
}

// Whether the light parts of the list are those listed, at the same places.
bool sameLightParts(const std::vector<Part>& parts, const std::vector<Remembered>& remembered)
{
    auto listed = remembered.begin();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (isLightPartKind(parts[i].kind)) {
            if (listed == remembered.end() || listed->index != i) {
                return false;
            }
            ++listed;
        }
    }
    return listed == remembered.end();
}

// Frames whose build or jeep moved, or that now name another frame, get a new version;
// true when one did.
bool followFrames(const World& world, Table& table)
{
    bool moved = false;
    for (Frame& frame : table.frames) {
        const FrameKey key = frameKeyOf(world, frame.assemblyId, frame.onJeep);
        if (!sameFrame(key, frame.key)) {
            frame.key = key;
            frame.version = ++table.frameVersions;
            frame.turnKnown = false;
            moved = true;
        }
    }
    return moved;
}

bool nothingChanged(const std::vector<Part>& parts, const std::vector<Watched>& watched)
{
    for (const Watched& read : watched) {
        if (!sameKey(parts[read.index], read.key)) {
            return false;
        }
    }
    return true;
}

// Brings every light of the table up to date; false, with nothing to trust, when a
// listed part is no longer a light.
bool refreshAll(const World& world, Table& table)
{
    std::vector<Watched>& next = state.watched;
    next.clear();
    LightSource* light = table.lights.data();
    for (Remembered& remembered : table.remembered) {
        const Part& part = world.parts[remembered.index];
        bool posed = remembered.known;
        bool same = posed;
        if (posed) {
            const Watched* own = &table.watched[remembered.firstWatched];
            posed = samePose(part, own->key);
            for (const Watched* read = own + 1; posed && read != own + remembered.watchedCount; ++read) {
                posed = samePose(world.parts[read->index], read->key);
            }
            same = posed && sameState(part, own->key);
        }
        if (!same && !isLightPartKind(part.kind)) {
            return false;
        }
        const std::size_t first = next.size();
        if (posed) {
            for (std::size_t w = 0; w < remembered.watchedCount; ++w) {
                const std::size_t index = table.watched[remembered.firstWatched + w].index;
                next.push_back({index, keyOf(world.parts[index])});
            }
        } else {
            state.chain.clear();
            remembered.local = partPoseInAssemblyReading(world, part, state.chain);
            remembered.known = true;
            next.push_back({remembered.index, keyOf(part)});
            for (const Part* parent : state.chain) {
                next.push_back({static_cast<std::size_t>(parent - world.parts.data()), keyOf(*parent)});
            }
            remembered.frame = frameIndexOf(table.frames, table.frameVersions, world, part);
            remembered.frameVersion = 0;
        }
        remembered.firstWatched = first;
        remembered.watchedCount = next.size() - first;
        Frame& frame = table.frames[remembered.frame];
        if (remembered.frameVersion != frame.version) {
            *light = partLightSource(part, placed(frame, remembered.local));
            remembered.frameVersion = frame.version;
        } else if (!same) {
            *light = partLightSource(part, {light->position, light->axisX, light->axisY, light->axisZ});
        }
        ++light;
    }
    table.watched.swap(next);
    table.current = true;
    table.listStamp = ++state.listStamps;
    return true;
}

const std::vector<LightSource>& freshLights(const World& world)
{
    Table& table = state.fresh;
    table.lights.clear();
    table.frames.clear();
    for (const Part& part : world.parts) {
        if (isLightPartKind(part.kind)) {
            Frame& frame = table.frames[frameIndexOf(table.frames, table.frameVersions, world, part)];
            table.lights.push_back(partLightSource(part, placed(frame, world.partPoseInAssembly(part))));
        }
    }
    return table.lights;
}

}  // namespace

const std::vector<LightSource>& lightPartSources(const World& world, uint64_t& listStamp)
{
    if (world.partListRevision.value == 0) {
        listStamp = ++state.listStamps;
        return freshLights(world);
    }
    Table& table = tableFor(world);
    if (table.partCount != world.parts.size()) {
        listStamp = ++state.listStamps;
        return freshLights(world);
    }
    if (table.checkKinds && !sameLightParts(world.parts, table.remembered)) {
        listLights(world, table);
    }
    const bool moved = followFrames(world, table);
    if (moved || !table.current || !nothingChanged(world.parts, table.watched)) {
        // After a fresh listing every listed part is a light, so this ends.
        while (!refreshAll(world, table)) {
            table.checkKinds = true;
            listLights(world, table);
        }
    }
    listStamp = table.listStamp;
    return table.lights;
}

const std::vector<LightSource>& lightPartSources(const World& world)
{
    uint64_t listStamp = 0;
    return lightPartSources(world, listStamp);
}

}  // namespace korvale
