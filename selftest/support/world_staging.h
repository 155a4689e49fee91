#pragma once
// Preparing a fixture's world inside the running App: a fresh default World staged for
// a site or loaded for a scenario, test parts pushed straight onto the part list, and
// items put into the player's hands. Everything here writes the World and the App
// directly, never through a player's action, and runs between frames.

#include <cstdint>

#include "world/vec.h"

namespace korvale {

class App;
struct Finish;
struct ItemRecord;
struct Part;
struct World;

// A default item record of kind holding count.
ItemRecord heldItem(int32_t kind, int32_t count = 1);

// Radius (metres) around the world origin whose generated sites a staged site leaves out.
constexpr float stagedSiteClearRadius = 700.0f;

// The two site stagings: the bus attachment site (build mode on, a held assembly's kept
// World dropped) and the removal site (a wrench in slot 0, the jeep over the origin).
enum class SiteStaging { Attachment, Removal };
// A fresh default World moved into the App and staged; jeepPresent becomes the World's
// jeep-present flag.
void stageWorld(App& app, SiteStaging site, bool jeepPresent);
// Inserts the id of every point of interest within stagedSiteClearRadius of the origin
// into the suppressed-site set (an id already there stays once).
void suppressSitesNearOrigin(World& world);

// A default World without the camp: no starting camp, its origin moved to
// (10000, 0, 10000), the camp stock and the weapons crate marked placed, no heat stress,
// hunger and thirst off; the jeep stays as a default World has it.
World campFreeWorld();

// A default World without the camp or the jeep: no starting camp, its origin moved to
// (10000, 0, 10000), the camp stock marked placed, noon, no heat stress, hunger and
// thirst off.
// The build toggles a staging sets together.
void setBuildToggles(App& app, bool build, bool jeepAttachment, bool surfaceSnap, bool gridSnap);
// Placement yaw, pitch, roll and height offset back to 0.
void resetPlacementAdjustment(App& app);

World campFreeNoonWorld();

// The jeep's showcase World: seed 1977, no camp (its origin and the player at
// (10000, 0, 10000)), 10:30, the whole jeep at (8, groundHeight, -4) with every site
// within 700 m suppressed and every item within 350 m removed.
World jeepShowcaseWorld(float groundHeight);

// The sheet scenes' two finishes: a fresh sheet (weather seed 111, wear 0.15 and 0.05)
// and a rusty one (1437, wear 0.8 and 0.94).
Finish freshSheetFinish();
Finish rustySheetFinish();
// A part of the kind at the position, of the size, condition and finish.
Part stagedPart(int32_t kind, const Vec3& position, const Vec3& size, float condition, const Finish& finish);

// The four scenario loads; each cancels a held assembly before the World is replaced.
enum class StagedLoad { PlacementInventory, WorkshopSmoke, PlacementSmoke, SmokeVisual };
void loadStagedWorld(App& app, StagedLoad load);

// No press, no drag and no explicit placement target.
void resetPlacementDrag(App& app);

// One part record as a fixture appends it; every field not named here stays at the part
// record's default.
struct AppendedPart {
    int32_t kind = 0;
    Vec3 position;          // metres, in the build's frame (world for a free part)
    float yaw = 0.0f;       // radians
    float pitch = 0.0f;     // radians
    Vec3 size;              // metres; all 0 = the kind's default size
    int32_t assemblyId = 0; // 0 = free
    int32_t parentPartId = 0;  // 0 = none
    Vec3 attachPoint;
};
// Pushes the part with the World's next part id and returns that id. No limit, overlap,
// support or attachment rule is applied: the part exists as written.
int32_t appendPart(World& world, const AppendedPart& part);

// The records the fixtures' append members write.
// A plywood floor 9 x 0.125 x 8 m at (35, groundHeight - 0.1, 35), free.
AppendedPart corrugationFloor(double groundHeight);
// Build 1, no parent.
AppendedPart jeepCheckPart(int32_t kind, const Vec3& position, const Vec3& size);
// Build 1 with the given parent (the handlebar trike and the lit test bay).
AppendedPart firstBuildPart(int32_t kind, int32_t parent, const Vec3& position, const Vec3& size);
// The build being spawned, the given parent and orientation; attached at its position.
AppendedPart customVehiclePart(int32_t assemblyId, int32_t kind, int32_t parent, float yaw, float pitch,
                               const Vec3& position, const Vec3& size);
// Free, no parent, the kind's default size.
AppendedPart craftingSmokePart(int32_t kind, const Vec3& position);

// Hotbar slot 4 made to hold an item of the kind: kept when it already does, else its
// item goes to the pack and one is taken from the pack, or a whole held stack moves in.
// False, with the hands unchanged, when the pack cannot take slot 4's item or none of
// the kind is carried.
bool giveItemToSlotFour(World& world, int32_t itemKind);
// An empty pack filled with hammers until it refuses one, a hammer in each of slots 0..3
// and a full stack of corrugated sheets in each of slots 4..6.
void fillHandsWithHammersAndSheets(World& world);

}  // namespace korvale
