#include "sim/construction/light_part_sources.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "sim/construction/light_sources.h"
#include "sim/construction/part.h"
#include "sim/vehicles/part_pose.h"
#include "world/rotation.h"
#include "world/world.h"

// Each light is remembered in steps, each with its inputs: its pose within its build
// (its own angles and place and the bearings of its parent chain), then that pose turned
// by its build, the jeep or nothing, then the listed light made from the pose and the
// part's kind, condition, tubes and switch bit. A light on a build that drives away keeps
// its first step, a bearing turning under it redoes them all, a switch only the last.
// Inputs are compared as bits, so what is reused is what the arithmetic would give again.
//
// Which parts are lights is known from the part-list revision stamp: every change to the
// list takes a new stamp. A listed part found no longer a light makes the list be read
// again; a part made a light in place, without a new stamp, would not be seen.

namespace korvale {

namespace {

bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

bool sameBits(const Vec3& a, const Vec3& b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z); }

// A part whose pose fields a light's pose came from (the light itself or a parent its
// walk read), with every field of it the walk reads.
struct ReadPart {
    std::size_t index = 0;  // position in the part list
    int32_t id = 0;
    int32_t parentPartId = 0;
    int32_t assemblyId = 0;
    int32_t kind = 0;
    bool onJeep = false;
    bool onRotatingFace = false;
    Vec3 position;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    float turnAngle = 0.0f;
};

ReadPart readPartOf(const std::vector<Part>& parts, const Part& part)
{
    return {static_cast<std::size_t>(&part - parts.data()),
            part.id,
            part.parentPartId,
            part.assemblyId,
            part.kind,
            part.onJeep,
            part.onRotatingFace,
            part.position,
            part.yaw,
            part.pitch,
            part.roll,
            part.turnAngle};
}

bool unchanged(const ReadPart& read, const Part& part)
{
    return read.id == part.id && read.parentPartId == part.parentPartId && read.assemblyId == part.assemblyId
        && read.kind == part.kind && read.onJeep == part.onJeep && read.onRotatingFace == part.onRotatingFace
        && sameBits(read.position, part.position) && sameBits(read.yaw, part.yaw) && sameBits(read.pitch, part.pitch)
        && sameBits(read.roll, part.roll) && sameBits(read.turnAngle, part.turnAngle);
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

// What is remembered of one light's pose.
struct Remembered {
    std::size_t index = 0;          // of the light in the part list
    bool known = false;             // false: nothing worked out yet
    ReadPart own;                   // the light's own fields the pose came from
    std::vector<ReadPart> parents;  // the parents its walk read, nearest first
    PartPose local;                 // within its build
    std::size_t frame = 0;          // in Table::frames
    uint64_t frameVersion = 0;      // of the frame the world pose was placed with; 0 = not placed
};

// The light parts of one revision stamp and the frames they are posed in.
struct Table {
    uint64_t revision = 0;  // 0 = free
    std::size_t partCount = 0;
    uint64_t lastUse = 0;
    std::vector<LightSource> lights;
    std::vector<Remembered> remembered;  // one per light
    std::vector<Frame> frames;
    uint64_t frameVersions = 0;
};

constexpr std::size_t tableCount = 4;  // a world, its trial copy and a few others

struct ThreadState {
    std::array<Table, tableCount> tables;
    uint64_t uses = 0;
    std::vector<const Part*> chain;
    Table fresh;  // for lists that are not remembered
};

thread_local ThreadState state;

void listLights(const World& world, Table& table)
{
    table.lights.clear();
    table.remembered.clear();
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
    listLights(world, *oldest);
    return *oldest;
}

// Frames whose build or jeep moved, or that now name another frame, get a new version.
void followFrames(const World& world, Table& table)
{
    for (Frame& frame : table.frames) {
        const FrameKey key = frameKeyOf(world, frame.assemblyId, frame.onJeep);
        if (!sameFrame(key, frame.key)) {
            frame.key = key;
            frame.version = ++table.frameVersions;
            frame.turnKnown = false;
        }
    }
}

bool stillValid(const Remembered& remembered, const Part& part, const std::vector<Part>& parts)
{
    if (!remembered.known || !unchanged(remembered.own, part)) {
        return false;
    }
    for (const ReadPart& read : remembered.parents) {
        if (!unchanged(read, parts[read.index])) {
            return false;
        }
    }
    return true;
}

// The fields of the light the part gives it beside its pose (its id is part of the pose's).
bool sameState(const LightSource& light, const Part& part)
{
    return light.lightKind == part.kind && sameBits(light.condition, part.condition)
        && std::memcmp(light.tubeCondition.data(), part.tubeCondition.data(), sizeof(part.tubeCondition)) == 0
        && light.on == ((part.flags & 1u) != 0);
}

// Brings every light of the table up to date; false, with nothing to trust, when a
// listed part is no longer a light.
bool refreshAll(const World& world, Table& table)
{
    LightSource* light = table.lights.data();
    for (Remembered& remembered : table.remembered) {
        const Part& part = world.parts[remembered.index];
        const bool posed = stillValid(remembered, part, world.parts);
        const bool same = posed && sameState(*light, part);
        if (!same && !isLightPartKind(part.kind)) {
            return false;
        }
        if (!posed) {
            state.chain.clear();
            remembered.local = partPoseInAssemblyReading(world, part, state.chain);
            remembered.known = true;
            remembered.own = readPartOf(world.parts, part);
            remembered.parents.clear();
            for (const Part* parent : state.chain) {
                remembered.parents.push_back(readPartOf(world.parts, *parent));
            }
            remembered.frame = frameIndexOf(table.frames, table.frameVersions, world, part);
            remembered.frameVersion = 0;
        }
        Frame& frame = table.frames[remembered.frame];
        if (remembered.frameVersion != frame.version) {
            *light = partLightSource(part, placed(frame, remembered.local));
            remembered.frameVersion = frame.version;
        } else if (!same) {
            *light = partLightSource(part, {light->position, light->axisX, light->axisY, light->axisZ});
        }
        ++light;
    }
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

const std::vector<LightSource>& lightPartSources(const World& world)
{
    if (world.partListRevision.value == 0) {
        return freshLights(world);
    }
    Table& table = tableFor(world);
    if (table.partCount != world.parts.size()) {
        return freshLights(world);
    }
    followFrames(world, table);
    // After a fresh listing every listed part is a light, so this ends.
    while (!refreshAll(world, table)) {
        listLights(world, table);
    }
    return table.lights;
}

}  // namespace korvale
