/*
 * Turns the text of a saved world back into a World, for texts of revision 1 up to the newest.
 * readText() leads one TextReader through its steps, which share the stream, the World being
 * filled, the failure sentence and the current token. The header must come first, because the
 * revision and game version it stores decide which fields and sections the later steps expect.
 * Steps for fixed records read straight from the stream, while section steps start from the token
 * and leave the next untested keyword in it. The first step that returns false ends the load, and
 * the caller's World keeps its old content.
 */
#include "save/save_text_reader.h"

#include <cmath>
#include <iomanip>
#include <istream>
#include <set>
#include <string>

#include "save/bodywork_section.h"
#include "save/identifier_sets.h"
#include "save/inventory_sections.h"
#include "save/kind_limits.h"
#include "save/legacy_items.h"
#include "save/number_text.h"
#include "save/radio_attachments.h"
#include "save/text_tokens.h"
#include "save/world_validator.h"
#include "sim/characters/combat_section.h"
#include "sim/construction/gardening_section.h"
#include "sim/construction/item_size.h"
#include "sim/construction/loose_items_section.h"
#include "sim/construction/part_kind.h"
#include "sim/creatures/bandits_section.h"
#include "sim/creatures/wildlife_section.h"
#include "sim/mechanics/engine_controls_section.h"
#include "sim/mechanics/fluids_section.h"
#include "sim/mechanics/fuel_line.h"
#include "sim/mechanics/parking_brakes_section.h"
#include "sim/mechanics/roadster_assembly.h"
#include "sim/mechanics/vehicle_animation_section.h"
#include "sim/mechanics/vehicle_service_section.h"
#include "sim/mechanics/vehicle_signals_section.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/game_version.h"
#include "world/world.h"

// One pass over one stream into a World local to the call: the header, the records at
// fixed places (what each revision carries), then the keyword sections. The walk keeps
// one current token and tests it against each section keyword in turn, so a section
// out of its place is seen as missing where the next required one is due. After "END"
// come the load repairs in their fixed order, two validations, and only then the move
// into the caller's World. A snapshot from a server skips the repairs and keeps only the
// last validation.

namespace korvale {
namespace {

// The header refuses a revision above this one and marks a lower one as migrated. A field added to
// the format needs its own revision test at the place where it is read, or older texts would lose
// step with the reader there.
constexpr int32_t newestRevision = 23;
// Shared upper limit for parts, containers, assemblies and dropped items. It is tested before
// reserve() is called, so a damaged count cannot ask for a huge block of memory.
constexpr uint64_t maxCountedRecords = 2048;
// Exclusive limit: clothing kinds 0 to 116 are accepted.
constexpr int32_t clothingKindLimit = 117;

// Accepts exactly three runs of digits parted by dots. For "0.7.12" the two dots raise groups to 2
// and the last run leaves digits at 2, so it passes; "1..2" stops at its second dot because digits
// is then 0.
bool isWellFormedVersion(const std::string& v)
{
    if (v.empty() || v.size() > 32) {
        return false;
    }
    int groups = 0;
    std::size_t digits = 0;
    for (char c : v) {
        if (c >= '0' && c <= '9') {
            // The ninth digit of a group passes and the tenth fails, so a group cannot exceed
            // 999999999.
            if (++digits > 9) {
                return false;
            }
        } else if (c == '.' && digits > 0 && groups < 2) {
            ++groups;
            digits = 0;
        } else {
            return false;
        }
    }
    // The loop alone would let through "0.7", which has one dot too few, and "0.7.", whose last
    // group is empty; this test refuses both.
    return groups == 2 && digits > 0;
}

// Compares text, not numbers, with both ends included. Prefix "0.4." with 3 and 21 matches "0.4.3"
// through "0.4.21", but not "0.4.03".
bool isMinorVersion(const std::string& v, const std::string& prefix, int first, int last)
{
    for (int n = first; n <= last; ++n) {
        if (v == prefix + std::to_string(n)) {
            return true;
        }
    }
    return false;
}

// The whole list for revision 8 and the tail of the list for revision 6, so a version added here
// becomes valid for both.
bool isLaterFifthOrSixth(const std::string& v)
{
    return v == "0.5.0" || v == "0.5.1" || v == "0.6.0" || v == "0.6.1" || isMinorVersion(v, "0.7.", 0, 32) ||
           v == gameVersion;
}

// Every version a revision 6 text may carry.
bool isInVersionListL(const std::string& v)
{
    return isMinorVersion(v, "0.4.", 3, 21) || isLaterFifthOrSixth(v);
}

// Ties a revision to the game versions that may appear with it. Revision 1 has no version field
// and does not reach this test; from revision 9 on, any well-formed version passes, since
// requiredFrom() then looks at the revision alone.
bool isAcceptedVersion(int32_t revision, const std::string& v)
{
    switch (revision) {
    case 2:
        return v == "0.2.0";
    case 3:
        return v == "0.3.0";
    case 4:
        return v == "0.4.0" || v == "0.4.1";
    case 5:
        return v == "0.4.2";
    case 6:
        return isInVersionListL(v);
    case 7:
        return v == "0.4.21";
    case 8:
        return isLaterFifthOrSixth(v);
    default:
        return true;
    }
}

// V(0.7.first): that version, every later 0.7.n up to 0.7.32, and this program's own.
bool isFromVersion(const std::string& v, int first)
{
    // With first at 11, "0.7.10" and "0.6.1" give false and "0.7.11" gives true. A version past
    // 0.7.32 counts only when it equals this program's own.
    return isMinorVersion(v, "0.7.", first, 32) || v == gameVersion;
}

// Returns false so that a step can set its sentence and give up in a single return statement. Any
// earlier text in message is overwritten.
bool fail(std::string& message, const char* sentence)
{
    message = sentence;
    return false;
}

// For section readers that may fail without a sentence of their own.
bool failQuietly(std::string& message, const char* sentence)
{
    // Keeps the more exact sentence a section reader may have set. This relies on message being
    // empty when the load starts; text left in it by the caller would be kept and shown as the
    // reason.
    if (message.empty()) {
        message = sentence;
    }
    return false;
}

// The World and the message are references, so both must outlive the reader. readText() fills the
// struct with a brace list, which makes the order of these fields part of that call.
struct TextReader {
    detail::WorldTextInput in;
    World& w;
    std::string& message;
    int32_t revision = 0;
    std::string token;
    // Filled only for the sections whose absence repairs() must make up for: bodywork,
    // inventory_layout, fluids, fuel_lines, vehicle_service and parking_brakes. A new repair that
    // asks has() needs a matching insert in the walk.
    std::set<std::string> present;  // keyword sections read

    // The token is cleared first so that, when the text has run out, no earlier keyword is left to
    // be matched a second time.
    bool next()
    {
        token.clear();
        return static_cast<bool>(in >> token);
    }
    bool ok() const { return !in.fail() && !in.bad(); }
    // A section introduced with game version 0.7.first.
    bool requiredFrom(int first) const { return revision >= 9 || isFromVersion(w.gameVersion, first); }
    bool has(const char* section) const { return present.count(section) != 0; }

    // These steps return false once message has its reason. The first six, through
    // assembliesAndDrops(), leave token alone; sections() loads it and runs the others except
    // repairs(), with storageNames() called from within laterSections().
    bool header();
    bool fixedLines();
    bool parts();
    bool inventories();
    bool historyAndRadios();
    bool assembliesAndDrops();
    bool sections();
    bool bodyAndSettings();
    bool vehicles();
    bool upgradeRecords();
    bool attachedSections();
    bool workstations();
    bool laterSections();
    bool storageNames();
    bool repairs();
};

// Settles revision, game version and generation before anything else is read. Fields the text is
// too old to carry keep the values set here, so a revision 1 text ends up as version "0.1.0" with
// generation 1.
bool TextReader::header()
{
    int32_t r = 0;
    if (!expectKeyword(in, "KORVALE_SAVE") || !(in >> r) || r < 1 || r > newestRevision) {
        return fail(message, "Unsupported or damaged save header. Original save was preserved.");
    }
    revision = r;
    w.saveRevision = r;
    // Stays 0 when the text has no content section; a section that is present must give 1 to 8, so
    // 0 marks a world saved without one.
    w.contentRevision = 0;
    w.gameVersion = "0.1.0";
    w.generation = 1;
    w.migratedOnLoad = r < newestRevision;
    if (r >= 2) {
        std::string version;
        if (!expectKeyword(in, "game") || !(in >> version) || !isWellFormedVersion(version)) {
            return fail(message, "Save game version is malformed; original save was preserved.");
        }
        if (!isAcceptedVersion(r, version)) {
            // Picks between two sentences for a refused pair. Revision 7 with "0.5.0" gets the
            // second one, because that version is known from the revision 6 list and only the
            // pairing is wrong; revision 7 with "0.9.0" gets the first, unless that is this
            // program's own version.
            if (r <= 6 || !isInVersionListL(version)) {
                return fail(message, "Save game version is unsupported; original save was preserved.");
            }
            return fail(message, "Unsupported new save revision.");
        }
        w.gameVersion = version;
    }
    if (r >= 3) {
        int32_t g = 0;
        // Generation 2 is accepted from revision 3, generation 3 from revision 7 and generation 4
        // from revision 8. Revision 2 has no such field and keeps generation 1.
        if (!expectKeyword(in, "generation") || !(in >> g) ||
            !(g == 2 || (g == 3 && r >= 7) || (g == 4 && r >= 8))) {
            return fail(message, "Unsupported world-generation version; original save was preserved.");
        }
        w.generation = g;
    }
    // Set again now that the version is known: a text of the newest revision written by a
    // different game version counts as migrated too.
    w.migratedOnLoad = r < newestRevision || w.gameVersion != korvale::gameVersion;
    return true;
}

// Reads the records that stand at the same place in every text. The reads are chained with ||, so
// they run strictly from left to right and stop at the first mismatch; their order is the file
// format and must not be rearranged.
bool TextReader::fixedLines()
{
    const char* missing = "Save fields are missing or malformed.";
    uint64_t seed = 0;
    // Read as 64 bits and compared with the largest 32-bit value, so a seed that is too big is
    // refused instead of being cut down by the cast below.
    if (!expectKeyword(in, "seed") || !(in >> seed) || seed > 4294967295u) {
        return fail(message, missing);
    }
    w.seed = static_cast<uint32_t>(seed);
    if (!expectKeyword(in, "player") || !readVector3(in, w.playerPosition) || !(in >> w.playerYaw >> w.playerPitch)) {
        return fail(message, missing);
    }
    if (!expectKeyword(in, "vehicle") || !readVector3(in, w.jeepPosition) ||
        !(in >> w.jeepYaw >> w.jeepSpeed >> w.jeepOdometer)) {
        return fail(message, missing);
    }
    if (revision >= 2) {
        // These values continue the vehicle line with no keyword of their own, so a wrong revision
        // test here would shift every read that follows.
        if (!(in >> w.jeepComponentMask >> w.jeepPitch >> w.jeepRoll)) {
            return fail(message, "Vehicle assembly record is malformed.");
        }
        // 1023 is the ten lowest bits set; revision 2 knew no component beyond those. Later
        // revisions are not held to this limit here.
        if (revision == 2 && w.jeepComponentMask > 1023) {
            return fail(message, "Legacy vehicle contains unknown components.");
        }
    }
    if (revision >= 3 &&
        (!(in >> w.jeepWheelSpin >> w.jeepSteer) || !readFlag(in, w.jeepHeadlights) || !(in >> w.jeepRadioChannel))) {
        return fail(message, "Vehicle controls record is malformed.");
    }
    if (revision >= 5 &&
        (!expectKeyword(in, "motion") || !readVector3(in, w.jeepVelocity) ||
         !readVector3(in, w.jeepAngularVelocity) || !readFlag(in, w.jeepMotionValid) ||
         !(in >> w.jeepGroundedWheels) || !readFlag(in, w.jeepOnGround))) {
        return fail(message, "Vehicle motion record is malformed.");
    }
    if (!expectKeyword(in, "driving") || !readFlag(in, w.inDriverSeat) || !expectKeyword(in, "bed") ||
        !readFlag(in, w.bedSet) || !readVector3(in, w.bedPosition) || !expectKeyword(in, "inventory") ||
        !(in >> w.legacyPlankCount >> w.legacySheetCount >> w.nextPartId) || !expectKeyword(in, "collected") ||
        !(in >> w.collectedMask) || !expectKeyword(in, "survival") ||
        !(in >> w.heatSeverity >> w.heatStress >> w.health >> w.timeOfDay >> w.elapsedSeconds)) {
        return fail(message, missing);
    }
    if (revision >= 2 &&
        (!expectKeyword(in, "clock") || !(in >> w.dayMinutes >> w.dayCount) || !expectKeyword(in, "jump") ||
         !(in >> w.heightAboveGround >> w.verticalSpeed) || !expectKeyword(in, "campfire") ||
         !readFlag(in, w.campfireLit))) {
        return fail(message, "World clock, jump or fire record is malformed.");
    }
    return true;
}

// Builds the part list, with the fields growing by revision: rotation from 2, size and connections
// from 4, wear and steering from 7, bearings and tubes from 8. Fields a text does not carry keep
// the defaults of Part, apart from the size, which is worked out below.
bool TextReader::parts()
{
    uint64_t count = 0;
    if (!expectKeyword(in, "parts") || !(in >> count) || count > maxCountedRecords) {
        return fail(message, "Constructed part count is missing or too large.");
    }
    w.parts.reserve(count);
    // Exclusive limit, looked up once because it depends on the revision alone.
    const int32_t kindLimit = savePartKindLimit(revision);
    for (uint64_t i = 0; i < count; ++i) {
        Part p;
        p.onJeep = true;
        if (!expectKeyword(in, "part") || !(in >> p.id >> p.kind) || !readVector3(in, p.position) ||
            !(in >> p.yaw) || !readFlag(in, p.onJeep)) {
            return fail(message, "Constructed part record is malformed.");
        }
        // The second test narrows the first for texts before revision 4, which carry no
        // measurements: only kinds up to the corrugated sheet can be given a size below.
        if (p.kind < 0 || p.kind >= kindLimit || (revision < 4 && p.kind > kindValue(PartKind::CorrugatedMetalSheet))) {
            return fail(message, "Constructed part material is unknown.");
        }
        if (revision >= 2 && !(in >> p.pitch >> p.roll)) {
            return fail(message, "Constructed part rotation is malformed.");
        }
        if (revision < 4) {
            // Old texts hold no size, so the kind decides it: a plank is 0.32 wide, 0.1 thick and
            // 1.6 long, and any other kind gets the sheet's 1.1 by 0.036 by 1.5.
            p.size = p.kind == kindValue(PartKind::WeatheredPlank) ? Vec3{0.32f, 0.1f, 1.6f} : Vec3{1.1f, 0.036f, 1.5f};
        } else if (!readVector3(in, p.size) || !(in >> p.assemblyId >> p.parentPartId) ||
                   !readVector3(in, p.attachPoint) || !(in >> p.flags)) {
            return fail(message, "Constructed part measurements or connections are malformed.");
        }
        if (revision >= 7 &&
            (!(in >> p.condition >> p.turnAngle >> p.spinAngle >> p.steerRatio) || !readFlag(in, p.steerReversed) ||
             !(in >> p.axleWheelCondition[0] >> p.axleWheelCondition[1]))) {
            return fail(message, "Part mechanical state or condition is malformed.");
        }
        if (revision >= 8) {
            // The mode is limited to 0, 1 or 2 before the rest of the bearing fields are read.
            if (!(in >> p.bearingMode) || p.bearingMode < 0 || p.bearingMode > 2 || !readFlag(in, p.onRotatingFace) ||
                !(in >> p.bearingSpeed >> p.bearingMaxSpeed >> p.bearingMaxTorque) ||
                !readFlag(in, p.bearingReversed)) {
                return fail(message, "Bearing mode or motion is malformed.");
            }
            for (float& tube : p.tubeCondition) {
                if (!(in >> tube)) {
                    return fail(message, "Fixture tubes are malformed.");
                }
            }
        }
        w.parts.push_back(p);
    }
    return true;
}

// Reads the pack, the hotbar and the containers, from revision 2 on. The hotbar has no count in
// the text: one "held" record is expected for each slot that World has.
bool TextReader::inventories()
{
    if (!expectKeyword(in, "pack") || !readInventoryGrid(in, w.pack, revision) || !expectKeyword(in, "hotbar")) {
        return fail(message, "Pack inventory is malformed.");
    }
    const int32_t kindLimit = saveItemKindLimit(revision);
    for (ItemRecord& item : w.hotbar) {
        // Kind 0 passes here, unlike in a dropped item, where the kind must be above 0.
        if (!expectKeyword(in, "held") || !(in >> item.kind >> item.count) || item.kind < 0 ||
            item.kind >= kindLimit) {
            return fail(message, "Held-item record is malformed.");
        }
        if (revision < 4) {
            // Older texts have a tighter kind limit: 12 at revision 2 and 16 at revision 3. A kind
            // of 14 is therefore refused at revision 2 but gets through this test at revision 3.
            if (item.kind > (revision == 2 ? 12 : 16)) {
                return fail(message, "Legacy held-item kind is unknown.");
            }
            // The same plank and sheet sizes that parts() uses, but in another axis order: an item
            // has length, width, thickness where a part has width, thickness, length. The plank is
            // 1.6, 0.32, 0.1 here and 0.32, 0.1, 1.6 there. Other kinds keep the size they already
            // have.
            if (item.kind == kindValue(ItemKind::WeatheredPlank)) {
                item.sizeX = 1.6f;
                item.sizeY = 0.32f;
                item.sizeZ = 0.1f;
            } else if (item.kind == kindValue(ItemKind::CorrugatedMetalSheet)) {
                item.sizeX = 1.5f;
                item.sizeY = 1.1f;
                item.sizeZ = 0.036f;
            }
        } else if (!(in >> item.sizeX >> item.sizeY >> item.sizeZ)) {
            return fail(message, "Held-item measurements are malformed.");
        }
        if (revision >= 7 && !(in >> item.condition)) {
            return fail(message, "Held-item condition is malformed.");
        }
    }
    uint64_t count = 0;
    // The next free identifier stands before the count. workstations() later uses it as the bound
    // for the storage identifiers it reads.
    if (!expectKeyword(in, "chests") || !(in >> w.nextStorageId >> count) || count > maxCountedRecords) {
        return fail(message, "Container count is invalid.");
    }
    w.storages.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        Storage s;
        if (!expectKeyword(in, "chest") || !(in >> s.id) || !readFlag(in, s.onJeep) ||
            !readVector3(in, s.minCorner) || !readVector3(in, s.maxCorner)) {
            return fail(message, "Container bounds are malformed.");
        }
        // Attachment, condition and pivot fields lie between the bounds and the contents in the
        // text, so these tests must stay in this order and ahead of the grid.
        if (revision >= 4 && !(in >> s.assemblyId >> s.yaw >> s.pitch >> s.roll)) {
            return fail(message, "Container attachment is malformed.");
        }
        if (revision >= 7 && !(in >> s.condition)) {
            return fail(message, "Container condition is malformed.");
        }
        if (revision >= 8 && (!(in >> s.parentPartId) || !readFlag(in, s.pivotsWithParent))) {
            return fail(message, "Container pivot attachment is malformed.");
        }
        if (!readInventoryGrid(in, s.contents, revision)) {
            return fail(message, "Container contents are malformed.");
        }
        w.storages.push_back(std::move(s));
    }
    return true;
}

// Reads what has changed in the generated world, from revision 3 on: removed resources, suppressed
// sites, tree damage and radio beacons.
bool TextReader::historyAndRadios()
{
    uint64_t count = 0;
    if (!readIdentifierSet(in, "removed", w.removedResources) ||
        !readIdentifierSet(in, "suppressed", w.suppressedSites) || !expectKeyword(in, "trees") || !(in >> count) ||
        count > maxTreeDamageEntries) {
        return fail(message, "World resource history is malformed.");
    }
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t id = 0;
        int32_t damage = 0;
        // emplace() does not replace an entry, so a tree listed twice shows up as a failed insert
        // and ends the load.
        if (!(in >> id >> damage) || !w.treeDamage.emplace(id, damage).second) {
            return fail(message, "Tree damage record is malformed.");
        }
    }
    if (!expectKeyword(in, "beacons") || !(in >> w.nextBeaconId >> count) || count > maxRadioBeacons) {
        return fail(message, "Radio beacon count is malformed.");
    }
    for (uint64_t i = 0; i < count; ++i) {
        RadioBeacon b;
        if (!expectKeyword(in, "beacon") || !(in >> b.id) || !readVector3(in, b.position) || !(in >> b.channel) ||
            !readFlag(in, b.transmitting)) {
            return fail(message, "Radio beacon record is malformed.");
        }
        if (revision >= 7 && !(in >> b.condition)) {
            return fail(message, "Radio condition is malformed.");
        }
        w.beacons.push_back(b);
    }
    return true;
}

// Assemblies appear from revision 4 and dropped items from revision 6. The tow links of an
// assembly are not part of this record; vehicles() adds them later by identifier.
bool TextReader::assembliesAndDrops()
{
    uint64_t count = 0;
    if (!expectKeyword(in, "assemblies") || !(in >> w.nextAssemblyId >> count) || count > maxCountedRecords) {
        return fail(message, "Assembly count is malformed.");
    }
    w.assemblies.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        Assembly a;
        if (!expectKeyword(in, "assembly") || !(in >> a.id) || !readVector3(in, a.position) ||
            !(in >> a.yaw >> a.pitch >> a.roll) || !readFlag(in, a.hitched) || !(in >> a.towedWheelAngle)) {
            return fail(message, "Assembly pose is malformed.");
        }
        if (revision >= 7 &&
            (!readVector3(in, a.velocity) || !readVector3(in, a.angularVelocity) ||
             !(in >> a.speed >> a.groundedWheels) || !readFlag(in, a.simulated) || !readFlag(in, a.settled))) {
            return fail(message, "Assembly motion is malformed.");
        }
        w.assemblies.push_back(a);
    }
    // Texts of revisions 4 and 5 have no drops line, so looking for the keyword would use up the
    // first section keyword.
    if (revision < 6) {
        return true;
    }
    if (!expectKeyword(in, "drops") || !(in >> w.nextLooseItemId >> count) || count > maxCountedRecords) {
        return fail(message, "Dropped item count is malformed.");
    }
    w.looseItems.reserve(count);
    const int32_t kindLimit = saveItemKindLimit(revision);
    for (uint64_t i = 0; i < count; ++i) {
        LooseItem item;
        ItemRecord& r = item.item;
        // A dropped item must be a real one: kind 0 is refused along with kinds at or above the
        // limit for this revision.
        if (!expectKeyword(in, "drop") || !(in >> item.id) || !readVector3(in, item.position) ||
            !(in >> r.kind >> r.count >> r.sizeX >> r.sizeY >> r.sizeZ) || r.kind <= 0 || r.kind >= kindLimit) {
            return fail(message, "Dropped item record is malformed.");
        }
        if (revision >= 7 && !(in >> r.condition)) {
            return fail(message, "Dropped item condition is malformed.");
        }
        w.looseItems.push_back(item);
    }
    return true;
}

// Takes the sections from vitals to wildlife. Each block that is read ends with next(), which
// brings up the keyword the following test compares, so a block without it would leave the walk
// stuck on a value already used.
bool TextReader::bodyAndSettings()
{
    if (token == "vitals") {
        if (!(in >> w.hunger >> w.thirst >> w.bodyTemperature) || !next()) {
            return fail(message, "Malformed vitals.");
        }
    }
    if (token == "character") {
        int32_t version = 0;
        int32_t posture = 0;
        if (!(in >> version) || (version != 1 && version != 2) || !(in >> posture) || posture < 0 || posture > 6 ||
            !readFlag(in, w.outfitChestAdded)) {
            return fail(message, "Character record is malformed.");
        }
        // The range test above must come before this cast, so that only 0 to 6 becomes a Posture.
        w.character.posture = static_cast<Posture>(posture);
        for (int32_t& kind : w.character.clothing) {
            if (!(in >> kind) || kind < 0 || kind >= clothingKindLimit) {
                return fail(message, "Character clothing identifier is invalid.");
            }
        }
        // Version 1 of the record ends after the clothing kinds; the conditions then keep their
        // default values.
        if (version == 2) {
            for (float& condition : w.character.clothingCondition) {
                if (!(in >> condition)) {
                    return fail(message, "Clothing condition is malformed.");
                }
            }
        }
        if (!next()) {
            return fail(message, "Character record is incomplete.");
        }
    } else {
        // A text with no character record is loaded all the same, with the defaults of World, and
        // counts as migrated.
        w.migratedOnLoad = true;
    }
    if (revision >= 7) {
        // From revision 7 this section has no optional form: any other token at this point is an
        // error.
        if (token != "start" || !readFlag(in, w.campEnabled) || !readFlag(in, w.jeepPresent) ||
            !readVector3(in, w.campPosition) || !expectKeyword(in, "component_condition")) {
            return fail(message, "World start settings are malformed.");
        }
        for (float& condition : w.jeepComponentCondition) {
            if (!(in >> condition)) {
                return fail(message, "Vehicle condition is malformed.");
            }
        }
        uint64_t count = 0;
        // The seat slot exists only from revision 15. The test sits inside the chain because the
        // value lies between the seat part and the "links" keyword.
        if (!expectKeyword(in, "custom_driver") || !(in >> w.seatAssemblyId >> w.seatPartId) ||
            (revision >= 15 && !(in >> w.seatSlot)) || !expectKeyword(in, "links") || !(in >> count) ||
            count > maxMechanicalLinks) {
            return fail(message, "Custom controls are malformed.");
        }
        for (uint64_t i = 0; i < count; ++i) {
            MechanicalLink link;
            if (!(in >> link.fromPartId >> link.toPartId >> link.type) || link.type < 0 || link.type > 2) {
                return fail(message, "Mechanical link is malformed.");
            }
            w.mechanicalLinks.push_back(link);
        }
        if (!next()) {
            return fail(message, "World settings are incomplete.");
        }
    }
    if (revision >= 8) {
        uint64_t count = 0;
        if (token != "lighting" || !readFlag(in, w.campLampAdded) || !(in >> count) ||
            count > maxBuildingLightingRecords) {
            return fail(message, "Building lighting state is malformed.");
        }
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t key = 0;
            uint64_t fixtures = 0;
            BuildingLighting light;
            // A building must list at least one fixture, and the upper limit is tested before
            // resize() uses the number.
            if (!expectKeyword(in, "building_light") || !(in >> key) || !readFlag(in, light.on) ||
                !readFlag(in, light.switchRemoved) || !(in >> fixtures) || fixtures < 1 ||
                fixtures > maxBuildingFixtures) {
                return fail(message, "Building light record is malformed.");
            }
            light.fixtures.resize(fixtures);
            for (BuildingFixture& fixture : light.fixtures) {
                if (!expectKeyword(in, "fixture") || !(in >> fixture.condition) || !readFlag(in, fixture.removed)) {
                    return fail(message, "Fixture state is malformed.");
                }
                for (float& tube : fixture.tubeCondition) {
                    if (!(in >> tube)) {
                        return fail(message, "Fixture tubes are malformed.");
                    }
                }
            }
            // The key identifies a building, and a second record for the same key is refused
            // rather than merged. emplace() reports it by returning false in second.
            if (!w.buildingLights.emplace(key, std::move(light)).second) {
                return fail(message, "Duplicate building lighting state.");
            }
        }
        if (!next()) {
            return fail(message, "Lighting record is incomplete.");
        }
    }
    // Required from revision 9. An older text may still have the section, in which case it is read
    // and checked in the same way.
    if (revision >= 9 && token != "content") {
        return fail(message, "Save is missing its content records.");
    }
    if (token == "content") {
        if (!(in >> w.contentRevision) || w.contentRevision < 1 || w.contentRevision > 8 || !next()) {
            return fail(message, "World content revision is unsupported.");
        }
    }
    if (revision >= 9 && token != "survival_rules") {
        return fail(message, "Save is missing its survival settings.");
    }
    if (token == "survival_rules") {
        int32_t version = 0;
        if (!(in >> version) || version != 1 || !readFlag(in, w.hungerEnabled) || !readFlag(in, w.thirstEnabled) ||
            !next()) {
            return fail(message, "Survival settings are malformed.");
        }
    }
    if (revision >= 9 && token != "wildlife") {
        return fail(message, "Save is missing its wildlife records.");
    }
    if (token == "wildlife") {
        // Two failures share this branch: the reader may have set its own sentence, which is kept,
        // or the text ended right after the section, in which case the general sentence is used.
        // Other sections use the same pattern.
        if (!readWildlife(in, w, message) || !next()) {
            return failQuietly(message, "Wildlife record is incomplete.");
        }
    }
    return true;
}

// Reads bodywork, discovered vehicles and towing, then settles and checks the tow links before any
// later section is read. The assemblies must be loaded already, since towing records refer to them
// by identifier.
bool TextReader::vehicles()
{
    if (token == "bodywork") {
        // Noted before the records are read; a failed read ends the load, so repairs() sees the
        // name only when the section was read to its end.
        present.insert("bodywork");
        if (!readBodywork(in, w, message) || !next()) {
            return failQuietly(message, "Bodywork record is incomplete.");
        }
    } else if (requiredFrom(4)) {
        return fail(message, "Save is missing its required bodywork records.");
    }
    if (token == "vehicles") {
        int32_t version = 0;
        uint64_t count = 0;
        if (!(in >> version) || version != 1 || !readFlag(in, w.inPassengerSeat) ||
            !readFlag(in, w.initialStockAdded) || !(in >> count) || count > maxDiscoveredVehicles) {
            return fail(message, "Vehicle state is malformed.");
        }
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t id = 0;
            if (!(in >> id) || !w.discoveredVehicles.insert(id).second) {
                return fail(message, "Vehicle discovery identity is invalid.");
            }
        }
        // The count must equal the number of assemblies. As no identifier may repeat and each must
        // be found, no assembly can be left without its record: three assemblies need three
        // different matching identifiers.
        if (!expectKeyword(in, "towing") || !(in >> count) || count != w.assemblies.size()) {
            return fail(message, "Towing records are incomplete.");
        }
        std::set<int32_t> seen;
        for (uint64_t i = 0; i < count; ++i) {
            int32_t id = 0;
            int32_t parent = 0;
            int32_t coupler = 0;
            int32_t hitchBall = 0;
            if (!(in >> id >> parent >> coupler >> hitchBall) || !seen.insert(id).second) {
                return fail(message, "Towing record is malformed.");
            }
            Assembly* a = w.findAssembly(id);
            if (a == nullptr) {
                return fail(message, "Towing assembly is missing.");
            }
            a->towParentId = parent;
            a->couplerPartId = coupler;
            a->hitchBallPartId = hitchBall;
        }
        if (!next()) {
            return fail(message, "Vehicle state is incomplete.");
        }
    } else if (requiredFrom(6)) {
        return fail(message, "Save is missing its required vehicle records.");
    } else {
        // Older texts hitched builds to the jeep's ball without naming a coupler.
        w.assignLegacyJeepCouplers();
    }
    // Adjusts tow links in texts older than 0.7.11, whether or not a vehicles section was read.
    // Revision 8 with "0.7.10" is adjusted and with "0.7.11" is not; revision 9 and later are left
    // as they are.
    if (revision <= 8 && !isFromVersion(w.gameVersion, 11)) {
        w.fixLegacyCouplerLinks();
    }
    // Runs after both legacy steps so that the links are checked in their final form, whichever
    // way they were obtained.
    return w.validateTowing(message);
}

// Three sections that travel together under the keyword of the first. Without them, the old layout
// is converted at once; that path leaves the token untouched, since it still holds a keyword for
// attachedSections() to test.
bool TextReader::upgradeRecords()
{
    if (token == "inventory_layout") {
        present.insert("inventory_layout");
        // Only the first keyword is optional. Once it is seen, loose_physics and gardening must
        // follow in this order.
        if (!readInventoryLayout(in, w, message) || !expectKeyword(in, "loose_physics") ||
            !readLooseItemSections(in, w, message) || !expectKeyword(in, "gardening") ||
            !readGardeningSection(in, w, message) || !next()) {
            return failQuietly(message, "Upgrade records are incomplete.");
        }
        return true;
    }
    if (requiredFrom(8)) {
        return fail(message, "Save is missing its required upgrade records.");
    }
    // The pack and every container are converted, and the first grid that cannot be converted ends
    // the load.
    if (!applyLegacyInventoryLayout(w.pack, message)) {
        return false;
    }
    for (Storage& s : w.storages) {
        if (!applyLegacyInventoryLayout(s.contents, message)) {
            return false;
        }
    }
    for (LooseItem& item : w.looseItems) {
        // Lifts a dropped item by half its height: one that is 0.1 high at y 2.0 moves to 2.05.
        // Clearing resting then marks it as not at rest.
        item.position.y += itemSize(item.item).y * 0.5;
        item.resting = false;
    }
    w.fixLegacyOpenBusDoors();
    return true;
}

// Reads ignition, beacon attachments, combat, day and night, fluids and fuel lines. A missing one
// is an error only for texts from the game version that brought it in, as requiredFrom() decides.
bool TextReader::attachedSections()
{
    if (token == "engine_controls") {
        if (!readEngineControlsSection(in, w, message) || !next()) {
            return failQuietly(message, "Vehicle ignition records are incomplete.");
        }
    } else if (requiredFrom(14)) {
        return fail(message, "Save is missing its required ignition records.");
    } else {
        // This happens during the walk and not in repairs(), so it also applies to a snapshot
        // without ignition records.
        w.restoreDrivenEngineAfterLoad();
    }
    if (token == "beacon_attachments") {
        if (!readRadioAttachments(in, w, message) || !next()) {
            return failQuietly(message, "Beacon attachment records are incomplete.");
        }
    } else if (requiredFrom(14)) {
        return fail(message, "Save is missing its required beacon attachment records.");
    }
    if (token == "combat_state") {
        if (!readCombatSection(in, w, message) || !next()) {
            return failQuietly(message, "Combat records are incomplete.");
        }
    } else if (requiredFrom(15)) {
        return fail(message, "Save is missing its required combat records.");
    }
    if (token == "day_night") {
        int32_t version = 0;
        float share = 0.0f;
        // The isfinite() test is needed because a NaN compares false with both bounds and would
        // pass them.
        if (!(in >> version) || version != 1 || !(in >> share) || !std::isfinite(share) || share < 0.0f ||
            share > 1.0f || !next()) {
            return fail(message, "Day and night settings are malformed.");
        }
        w.nightShare = share;
    } else if (requiredFrom(20)) {
        return fail(message, "Save is missing its day and night settings.");
    }
    if (token == "fluids") {
        present.insert("fluids");
        if (!readFluidsSection(in, w, message) || !next()) {
            return failQuietly(message, "Fluid records are incomplete.");
        }
    } else if (requiredFrom(25)) {
        return fail(message, "Save is missing its required fluid records.");
    }
    if (token == "fuel_lines") {
        present.insert("fuel_lines");
        if (!readFuelLinesSection(in, w, message) || !next()) {
            return failQuietly(message, "Fuel line records are incomplete.");
        }
    } else if (requiredFrom(29)) {
        return fail(message, "Save is missing its required fuel line records.");
    }
    return true;
}

// Ties workstation parts to their two storage identifiers. It needs the parts and nextStorageId
// from earlier steps and changes the parts in place.
bool TextReader::workstations()
{
    if (token != "workstations") {
        return requiredFrom(32) ? fail(message, "Save is missing its workstation storage records.") : true;
    }
    int32_t version = 0;
    uint64_t count = 0;
    // There can be no more records than parts, since a part may appear only once.
    if (!(in >> version) || version != 1 || !(in >> count) || count > w.parts.size()) {
        return fail(message, "Workstation storage records are malformed.");
    }
    std::set<int32_t> seen;
    for (uint64_t i = 0; i < count; ++i) {
        int32_t partId = 0;
        int32_t a = 0;
        int32_t b = 0;
        if (!(in >> partId >> a >> b) || !seen.insert(partId).second) {
            return fail(message, "Workstation storage record is malformed or repeated.");
        }
        Part* part = nullptr;
        for (Part& candidate : w.parts) {
            if (candidate.id == partId) {
                part = &candidate;
                break;
            }
        }
        // Both identifiers must be at least 0 and below the next free one: with nextStorageId at
        // 5, 0 to 4 pass. Whether a container with that number exists is not looked up here.
        if (part == nullptr || !isWorkstationPartKind(part->kind) || a < 0 || a >= w.nextStorageId || b < 0 ||
            b >= w.nextStorageId) {
            return fail(message, "Workstation storage identity is invalid.");
        }
        part->workstationStorageA = a;
        part->workstationStorageB = b;
    }
    if (!next()) {
        return fail(message, "Workstation storage records are incomplete.");
    }
    return true;
}

// Gives containers their names, from revision 19 on. A container may go without a record, but a
// record must not hold an empty name.
bool TextReader::storageNames()
{
    if (token != "storage_names") {
        return revision >= 19 ? fail(message, "Container name records are missing.") : true;
    }
    int32_t version = 0;
    uint64_t count = 0;
    if (!(in >> version) || version != 1 || !(in >> count) || count > w.storages.size()) {
        return fail(message, "Container name records are malformed.");
    }
    std::set<int32_t> seen;
    for (uint64_t i = 0; i < count; ++i) {
        int32_t id = 0;
        std::string name;
        // std::quoted takes a name in quotation marks as one value, so spaces inside it do not
        // split it into several tokens.
        if (!(in >> id >> std::quoted(name)) || name.empty() || !isValidContainerName(name) ||
            !seen.insert(id).second) {
            return fail(message, "Container name is invalid or repeated.");
        }
        Storage* target = nullptr;
        for (Storage& s : w.storages) {
            if (s.id == id) {
                target = &s;
                break;
            }
        }
        if (target == nullptr) {
            return fail(message, "Container name refers to missing storage.");
        }
        target->name = std::move(name);
    }
    if (!next()) {
        return fail(message, "Container name records are incomplete.");
    }
    return true;
}

// From here on the revision alone decides what is required, not the game version. Bandits, service
// and brake records are still read when an older text has them.
bool TextReader::laterSections()
{
    if (token == "bandits") {
        if (!readBanditsSection(in, w, message) || !next()) {
            return failQuietly(message, "Bandit records are incomplete.");
        }
    } else if (revision >= 10) {
        return fail(message, "Save is missing bandit records.");
    }
    if (token == "vehicle_service") {
        present.insert("vehicle_service");
        if (!readVehicleServiceSection(in, w, message) || !next()) {
            return failQuietly(message, "Vehicle service records are incomplete.");
        }
    } else if (revision >= 12) {
        return fail(message, "Vehicle service records are missing.");
    }
    if (token == "parking_brakes") {
        present.insert("parking_brakes");
        if (!readParkingBrakesSection(in, w, message) || !next()) {
            return failQuietly(message, "Parking brake records are incomplete.");
        }
    } else if (revision >= 17) {
        return fail(message, "Parking brake records are missing.");
    }
    if (!storageNames()) {
        return false;
    }
    if (token == "vehicle_animation") {
        // Unlike the sections above, animation and signals are refused in an older text instead of
        // being accepted early.
        if (revision < 21) {
            return fail(message, "Vehicle animation records are not part of this save revision.");
        }
        if (!readVehicleAnimationSection(in, w, message) || !next()) {
            return failQuietly(message, "Vehicle animation records are incomplete.");
        }
    } else if (revision >= 21) {
        return fail(message, "Vehicle animation records are missing.");
    }
    if (token == "vehicle_signals") {
        if (revision < 21) {
            return fail(message, "Vehicle signal records are not part of this save revision.");
        }
        if (!readVehicleSignalsSection(in, w, message) || !next()) {
            return failQuietly(message, "Vehicle signal records are incomplete.");
        }
    } else if (revision >= 21) {
        return fail(message, "Vehicle signal records are missing.");
    }
    std::string trailing;
    // The extra read has to fail: white space after "END" is fine, but one more word means the
    // text is not what was saved. A token left over from an unknown or misplaced section also ends
    // up here.
    if (token != "END" || (in >> trailing)) {
        return fail(message, "Save is incomplete or has unexpected trailing data.");
    }
    return true;
}

bool TextReader::sections()
{
    // The result is not tested. If the text ends here the token is empty, matches no keyword, and
    // the walk fails at the first required section or at "END".
    next();
    return bodyAndSettings() && vehicles() && upgradeRecords() && attachedSections() && workstations() &&
           laterSections();
}

// Brings an older world up to what the current game expects. Some steps depend on a section that
// was absent and others on the revision; they build on one another's results, so their order
// matters.
bool TextReader::repairs()
{
    if (!migrateLegacyItems(w, message)) {
        return false;
    }
    // Generation 1 worlds are raised only by the site suppression below; the check
    // takes them as generation 2.
    const int32_t generation = w.generation;
    w.generation = generation <= 1 ? 2 : generation;
    const bool valid = validateWorld(w, message);
    // Put back before the result is looked at, because the site suppression below must see the
    // real generation.
    w.generation = generation;
    if (!valid) {
        return false;
    }
    w.suppressSitesNearObjects();
    w.migrateContentRevision();
    // A text may lack fluids and fuel lines independently. The tanks are dealt with first, so that
    // the lines are connected on the part list this step leaves behind.
    if (!has("fluids")) {
        w.ensureFuelTanksAfterLoad();
    }
    if (!has("fuel_lines")) {
        w.autoConnectFuelLines();
        w.migratedOnLoad = true;
    }
    if (!has("bodywork")) {
        weatherLegacyBodywork(w);
    }
    if (!has("inventory_layout")) {
        w.fitDashboardGauges(0, 0);
        // A world without the upgrade sections gets a starter crate. When it does not fit, the
        // whole load is refused, so no half-upgraded world reaches the caller.
        if (!w.addStarterCrate()) {
            return fail(message,
                        "There is no room to add the testing-camp upgrade kit; original save was preserved.");
        }
    }
    // Runs for every text that gets this far, including one of the newest revision.
    if (!w.repairStarterCrate()) {
        return fail(message, "No room to restore the camp parts chest shell; original save preserved.");
    }
    for (Part& p : w.parts) {
        // Fills in a radar screen whose flags are still 0: on the jeep it takes the jeep's radio
        // channel, elsewhere it becomes 1. A value already set is kept.
        if (p.kind == kindValue(PartKind::RadarScreen) && p.flags == 0) {
            p.flags = p.onJeep ? static_cast<uint32_t>(w.jeepRadioChannel) : 1u;
        }
    }
    if (revision < 9) {
        w.installCampFurniture();
    }
    if (!has("vehicle_service")) {
        w.ensureAllVehicleServiceParts();
    }
    if (!has("parking_brakes")) {
        w.setParkingBrakesFromRest();
    }
    // The roadster steps add up with age: revision 19 goes through this block and both below it,
    // revision 20 through the last two, revision 21 only through the last, and revisions 22 and 23
    // through none.
    if (revision <= 19) {
        w.fixLegacyOpenRoadsterLids();
        if (!restoreSavedRoadsterTop(w, message)) {
            return false;
        }
    }
    if (revision <= 20 && !refitSavedRoadsterCockpit(w, message)) {
        return false;
    }
    if (revision <= 21) {
        if (!turnSavedRoadsterFiller(w, message)) {
            return false;
        }
        w.fixCampCrates();
    }
    // The first validation saw the world before most of the steps above. This one checks what they
    // made of it, now with the generation as it really is.
    return validateWorld(w, message);
}

// Common path of the loaders below. The fixed records depend on the revision: inventories from 2,
// history and radios from 3, assemblies from 4, so a revision 1 text goes from its parts straight
// to the sections.
bool readText(std::string_view text, World& destination, std::string& message, bool runRepairs)
{
    World world;
    // The reader refers to the local World, which is why it is declared after it. The 0 is the
    // revision, which header() replaces, and the two empty braces are the token and the set of
    // sections.
    TextReader reader{detail::WorldTextInput(text.data(), text.size()), world, message, 0, {}, {}};
    if (!reader.header() || !reader.fixedLines() || !reader.parts()) {
        return false;
    }
    if (reader.revision >= 2 && !reader.inventories()) {
        return false;
    }
    if (reader.revision >= 3 && !reader.historyAndRadios()) {
        return false;
    }
    if (reader.revision >= 4 && !reader.assembliesAndDrops()) {
        return false;
    }
    if (!reader.sections()) {
        return false;
    }
    // With repairs, validation happens inside repairs(); without them this is the only full check,
    // so one of the two must run before the move.
    if (runRepairs ? !reader.repairs() : !validateWorld(world, message)) {
        return false;
    }
    // The first write to the caller's World. It replaces everything there at once, and the reader
    // must not be used after this line because its World has been moved from.
    destination = std::move(world);
    // Called on the destination after the move, so that the change is noted for the World the
    // caller goes on using.
    notePartListChanged(destination);
    return true;
}

}  // namespace

// Loads with repairs, so the World may differ from the text; migratedOnLoad tells the caller when
// the text came from another revision or game version.
bool readWorldText(std::string_view text, World& destination, std::string& message)
{
    return readText(text, destination, message, true);
}

bool deserializeWorld(std::string_view text, World& destination, std::string& message)
{
    return readWorldText(text, destination, message);
}

// Keeps the world as the sender wrote it, apart from the conversions made during the walk itself.
// A text that needs repairs() to become valid is therefore refused here even though
// deserializeWorld() may accept it.
bool deserializeSnapshotWorld(std::string_view text, World& destination, std::string& message)
{
    return readText(text, destination, message, false);
}

}  // namespace korvale
