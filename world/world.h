#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/creatures/bandit.h"
#include "sim/construction/building_lighting.h"
#include "sim/characters/character_state.h"
#include "sim/characters/combat_effect.h"
#include "sim/mechanics/fuel_line.h"
#include "sim/construction/garden.h"
#include "sim/construction/loose_item.h"
#include "sim/vehicles/mechanical_link.h"
#include "sim/mechanics/parking_brake.h"
#include "sim/construction/part.h"
#include "sim/characters/practice_target.h"
#include "sim/construction/radio_beacon.h"
#include "sim/construction/register_search.h"
#include "sim/vehicles/height_function.h"
#include "sim/vehicles/seat.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/mechanics/vehicle_impact.h"
#include "sim/vehicles/part_list_revision.h"
#include "sim/creatures/wildlife.h"
#include "world/finish.h"
#include "world/game_version.h"
#include "world/inventory_grid.h"
#include "world/item.h"
#include "world/storage.h"
#include "world/vec.h"

namespace korvale {

struct PointOfInterest;
struct RestingPose;
struct RoadSegment;

// Limits every World keeps; the save validator and the server refuse a World beyond
// them. Limits kept beside their records: maxParts, maxAssemblies and maxRecordId
// (parts), maxLooseItems, maxRadioBeacons, maxMechanicalLinks,
// maxBuildingLightingRecords, maxCombatEffects, maxCrashEvents.
constexpr std::size_t maxStorages = 2048;
constexpr std::size_t maxDiscoveredVehicles = 4096;
constexpr std::size_t maxWildlife = 512;
constexpr std::size_t maxWildlifeSpawnRecords = 16384;
constexpr std::size_t maxBandits = 512;
constexpr std::size_t maxBanditSpawnRecords = 16384;
constexpr std::size_t maxRemovedResources = 100000;
constexpr std::size_t maxSuppressedSites = 100000;
constexpr std::size_t maxTreeDamageEntries = 100000;
// An id counter names the next new record; it may reach one past maxRecordId, after
// which no record of its kind can be made.
constexpr int32_t minIdCounter = 1;
constexpr int32_t maxIdCounter = 1'000'000'000;
// The built-in jeep's component slots 0..10, one bit each in jeepComponentMask.
constexpr std::size_t jeepComponentSlots = 11;
constexpr uint32_t maxJeepComponentMask = (1u << jeepComponentSlots) - 1u;
constexpr int32_t maxLegacyCount = 100000;
// Fixed resources 0..38, one bit each in collectedMask.
constexpr int collectedMaskBits = 39;
constexpr uint64_t maxCollectedMask = (uint64_t{1} << collectedMaskBits) - 1u;

// The complete state of one world as a single copyable value. Copies are deep; a copy
// may be used on another thread without locking. The members marked [P] belong to the
// acting player; the server swaps exactly those in and out around each per-player
// operation. Members marked "not saved" are rebuilt or restarted after a load.
struct World {
    // Loose-item fixed step: seconds of frame time not yet simulated, 0 <= value < 1/60.
    double looseItemClock = 0.0;           // not saved
    bool looseItemClockRunning = false;    // the loose-item step ran; drawing interpolates; not saved
    uint32_t seed = 1977;                  // every generator mixes it in
    Vec3 playerPosition{0.0, 0.0, 8.0};    // [P] feet; |x|, |z| <= 1e6, |y| <= 1e4
    float playerYaw = 0.0f;                // [P] radians, |yaw| <= 100,000
    float playerPitch = 0.0f;              // [P] radians, |pitch| <= 1.56
    // Feet of every joined player, rebuilt by the dedicated server each tick; while the
    // flag is set the near-player steps measure to these instead of playerPosition.
    std::vector<Vec3> activePlayerPositions;  // not saved
    bool activePlayerPositionsInUse = false;  // never set offline; not saved

    // Built-in jeep; every jeep member is ignored while jeepPresent is clear.
    Vec3 jeepPosition{8.0, 0.0, -4.0};     // origin; same bounds as playerPosition
    float jeepYaw = 0.0f;                  // |yaw| <= 100,000
    float jeepSpeed = 0.0f;                // signed m/s along the jeep, |v| <= 100
    float jeepOdometer = 0.0f;             // m, 0..1e9
    uint32_t jeepComponentMask = 0;        // bit n = component slot n installed; <= maxJeepComponentMask
    float jeepPitch = 0.0f;                // |pitch| <= 3.142
    float jeepRoll = 0.0f;                 // |roll| <= 3.142
    float jeepWheelSpin = 0.0f;            // wheel angle, |a| <= 100,000
    float jeepSteer = 0.0f;                // -1..1
    bool jeepHeadlights = false;
    int32_t jeepRadioChannel = 1;          // radar screen channel 1..99
    bool jeepBonnetOpen = false;           // animation target
    float jeepBonnetAnimation = -1.0f;     // -1 = no animation running
    bool jeepBrakeLamp = false;            // lit during this tick
    bool jeepReverseLamp = false;          // lit during this tick
    Vec3 jeepVelocity;                     // m/s, each component |v| <= 150
    Vec3 jeepAngularVelocity;              // rad/s, each component |w| <= 30
    bool jeepMotionValid = false;          // the two velocities hold a simulated motion
    uint32_t jeepGroundedWheels = 0;       // 0..4
    bool jeepOnGround = false;             // touched ground in its last physics step
    std::array<float, jeepComponentSlots> jeepComponentCondition{
        100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f};  // 0..100
    Finish jeepBodyFinish;
    // Only slot 7 (the bonnet) may leave pristine.
    std::array<Finish, jeepComponentSlots> jeepComponentFinish{};
    VehicleControls jeepControls;
    ParkingBrake jeepParkingBrake;         // kept even while the World has no jeep
    bool campEnabled = true;               // the world has the starting camp
    bool jeepPresent = true;
    Vec3 campPosition;                     // start point, chosen by new-world setup

    // Seat of the acting player: build 0 with part 0 is the jeep's driver seat.
    int32_t seatAssemblyId = 0;            // [P] 0 none
    int32_t seatPartId = 0;                // [P] 0 none
    int32_t seatSlot = 0;                  // [P]
    std::vector<MechanicalLink> mechanicalLinks;  // at most maxMechanicalLinks
    std::vector<FuelLine> fuelLines;
    std::vector<FillHose> fillHoses;
    bool inDriverSeat = false;             // [P] needs a build seat or the jeep's installed driver seat
    bool bedSet = false;                   // [P] bedPosition holds a respawn point
    bool inPassengerSeat = false;          // [P]
    std::vector<SeatOccupancy> seatOccupants;  // seats other players hold; not saved
    int32_t platformOwner = -1;            // [P] -1 nothing, 0 the jeep, > 0 a build id; not saved
    Vec3 platformLocalPosition;            // [P] feet in the platform's frame; not saved
    float platformYaw = 0.0f;              // [P] platform yaw at the last update; not saved
    bool initialStockAdded = false;        // camp vehicle stock placed
    std::set<uint64_t> discoveredVehicles; // sites whose roadside wreck is placed; at most maxDiscoveredVehicles
    CharacterState character;              // [P] clothing, posture, combat state
    bool outfitChestAdded = false;
    bool campLampAdded = false;
    bool weaponsCratePlaced = false;

    // Combat.
    std::map<int32_t, PracticeTarget> practiceTargets;  // by practice dummy part id
    std::vector<CombatEffect> combatEffects;  // oldest first, at most maxCombatEffects; not saved
    int32_t combatAttackerId = 0;          // attacker the weapon hits report; not saved
    uint64_t nextCombatEffectId = 1;       // not saved

    // Vehicle crashes; none of it is saved.
    std::map<int32_t, VehicleImpact> vehicleImpacts;  // by vehicle id, 0 = the jeep
    std::vector<CrashEvent> crashEvents;   // oldest first, at most maxCrashEvents
    uint64_t nextCrashSequence = 1;

    std::map<uint64_t, BuildingLighting> buildingLights;  // by structureLightingKey; at most maxBuildingLightingRecords
    std::map<int32_t, GardenState> gardens;               // by planter or collector part id
    SearchedRegisterMap searchedRegisters;               // register prop id to its container id
    Vec3 bedPosition;                      // [P] respawn point; same bounds as playerPosition
    // Bed 0 is the camp bedroll for beds and sleep, while installCampFurniture reads a
    // claimedBed of 0 as no claim; bedSet tells the two apart there.
    int32_t claimedBed = 0;                // [P] bed claimed, >= 0; 0 the camp bedroll
    int32_t sleepingBed = -1;              // [P] bed part slept in, -1 none
    int32_t legacyPlankCount = 0;          // "Weathered plank" count of a revision-1 world, 0..maxLegacyCount
    int32_t legacySheetCount = 0;          // "Corrugated metal sheet" count likewise
    int32_t nextPartId = 1;                // parts and inventory entries; minIdCounter..maxIdCounter
    uint64_t collectedMask = 0;            // bit n = fixed resource n taken; <= maxCollectedMask
    std::vector<Part> parts;               // at most maxParts
    // Moved by every change to the parts list (notePartListChanged) so that a part
    // lookup index never serves a stale list; never saved, never makes Worlds unequal.
    PartListRevision partListRevision;     // transient; not saved
    InventoryGrid pack;                    // [P] the backpack, 10 x 6
    Hotbar hotbar;                         // [P] held slots; a wrench in slot 0 when new
    std::vector<Storage> storages;         // at most maxStorages
    int32_t nextStorageId = 1;             // minIdCounter..maxIdCounter

    // Settings, clock and vitals.
    float nightShare = 0.5f;               // share of the day that is night, 0..1
    float dayMinutes = 48.0f;              // length of a day, 10..96 minutes
    float dayCount = 0.0f;                 // days elapsed, 0..1e7
    float verticalSpeed = 0.0f;            // [P] m/s, positive up, -100..100
    float heightAboveGround = 0.0f;        // [P] m, 0..1000
    bool campfireLit = false;
    int32_t heatSeverity = 2;              // 0..3; 0 = no heat stress
    bool hungerEnabled = true;
    bool thirstEnabled = true;
    float hunger = 100.0f;                 // [P] 0..100, 100 = fed
    float thirst = 100.0f;                 // [P] 0..100, 100 = not thirsty
    float bodyTemperature = 37.0f;         // [P] degrees Celsius, -50..70
    float heatStress = 0.0f;               // [P] 0..100; health drains above 80
    float health = 100.0f;                 // [P] 0..100; the player respawns at 0
    float timeOfDay = 9.0f;                // hours, 0..24
    float elapsedSeconds = 0.0f;           // since the world began, 0..1e9

    // Identity.
    int32_t generation = 2;                // world-generator version, 2..4
    int32_t contentRevision = 2;           // 0..8
    std::string gameVersion = std::string(korvale::gameVersion);  // program that wrote the world
    int32_t saveRevision = 23;             // revision read from; saves are written as 23
    bool migratedOnLoad = false;           // a load migration changed the World; not saved

    // Resource history, ids of generated things.
    std::set<uint64_t> removedResources;   // taken out of the world; at most maxRemovedResources
    std::set<uint64_t> suppressedSites;    // left out of this world; at most maxSuppressedSites
    std::map<uint64_t, int32_t> treeDamage;  // standing tree id to chop damage 1..3; at most maxTreeDamageEntries

    std::vector<RadioBeacon> beacons;      // at most maxRadioBeacons
    int32_t nextBeaconId = 1;              // minIdCounter..maxIdCounter
    std::vector<Assembly> assemblies;      // at most maxAssemblies; each holds a part or a container
    int32_t nextAssemblyId = 1;            // minIdCounter..maxIdCounter
    std::vector<LooseItem> looseItems;     // at most maxLooseItems
    int32_t nextLooseItemId = 1;           // minIdCounter..maxIdCounter

    // Creatures, discovered once per region or site.
    std::vector<WildlifeAnimal> wildlife;  // at most maxWildlife
    std::set<uint64_t> wildlifeSpawnRecord;  // regions already spawned; at most maxWildlifeSpawnRecords
    float wildlifeClock = 0.0f;            // discovery clock, 0..1
    std::vector<Bandit> bandits;           // at most maxBandits
    std::set<uint64_t> banditSpawnRecord;  // sites already used; at most maxBanditSpawnRecords
    float banditClock = 0.0f;              // 0..1

    // The default World of a new or loaded world, before any setup or content.
    World();
    // Member-wise, defined in world.cpp: written here they would be compiled again, for
    // every container above, in each file that copies or compares a World.
    World(const World&);
    World(World&&) noexcept;
    World& operator=(const World&);
    World& operator=(World&&) noexcept;
    ~World();
    bool operator==(const World&) const;

    // Queries and actions.
    // Containers built into parts (sim/construction/furniture_storage.h): the planter,
    // dew collector, register, shelving and crate, bus skirt compartments and the
    // searched registers' containers. Built-in regions get no collision box of their own.
    bool isBuiltInStorage(const Storage& storage) const;
    bool storagePartOf(const Storage& storage) const;  // its parent is a bus skirt compartment
    const Storage* findStorageOfPart(int32_t partId) const;  // first whose parent is the part, or null
    Storage* findStorageOfPart(int32_t partId);
    const Storage* findStorage(int32_t id) const;  // first with that id, or null (world/storage.cpp)
    Storage* findStorage(int32_t id);
    // Bus skirt compartments (sim/vehicles/bus_compartments.cpp): whether no closed door
    // covers the compartment's open face (false for a missing part or another kind), and
    // its storage, made on demand; false when it cannot be made (World unchanged).
    bool isCompartmentOpen(int32_t partId) const;
    bool ensureCompartmentStorage(int32_t partId);
    // Ready-made vehicles (sim/vehicles/prefab_vehicles.cpp). They check no limits: the
    // caller reserves room for the build and its parts first.
    int32_t addPrefabPart(int32_t assemblyId, int32_t kind, int32_t parentPartId, float condition, float yaw,
                          const Vec3& position, const Vec3& size);  // the new part's id
    // Each returns the new build's id; condition is clamped to 1..100 for the vehicle's
    // own parts. Both buses stand parked with their entry door open.
    int32_t spawnCompactBus(float yaw, float condition, const Vec3& position);
    int32_t spawnReferenceBus(float yaw, float condition, const Vec3& position);
    int32_t spawnUtilityTrailer(float yaw, float condition, const Vec3& position);
    // The factory roadster, all or nothing (sim/mechanics/roadster_assembly.cpp): its
    // build id, or 0 with the World unchanged when the lists or id counters lack room,
    // an input is not finite or the new build fails the mechanical or fuel hose checks.
    // Condition is clamped to 1..100; the top is folded and the parking brake applied.
    int32_t spawnRoadster(float yaw, float condition, const Vec3& position);
    // Factory fitting slots (sim/mechanics/vehicle_catalog.h): where every factory part
    // of the target's vehicle belongs right now, in world coordinates, in catalogue
    // order; empty for a loose part, a part on an absent jeep or a build no catalogue
    // vehicle matches.
    std::vector<struct FittingSlot> factoryFittingSlots(const Part& target) const;
    // One slot for a catalogue part already given its target build: placed on the real
    // support as it sits on its catalogue parent, or on the jeep without a support.
    struct FittingSlot makeFittingSlot(const Part& catalogPart, const Part* support, const Part* catalogParent,
                                       int32_t componentSlot) const;
    // Where the catalogue part belongs in the build whose root stands at anchor.
    static Vec3 catalogPositionInBuild(const Part& anchor, const Part& catalogRoot, const Part& catalogPart);
    // A catalogue-frame vector in world axes: by the jeep's rotation without a support,
    // else through the support's current pose (and a bearing's turn) as if it were the
    // catalogue parent.
    Vec3 catalogVectorToWorld(const Part* support, const Part* catalogParent, const Part& catalogPart,
                              const Vec3& vector) const;
    // The build's remote fuel filler, fitted with its hose to the fuel tank when it has
    // none: its part id, or 0 with the World unchanged when the build lacks a reference
    // bus frame or tank or the hose is refused.
    int32_t fitRemoteFuelFiller(int32_t assemblyId);
    // The furniture part's container, made inside it when missing; 0 when the part has
    // none or the storage list or id counter is spent.
    int32_t ensureFurnitureStorage(int32_t partId);
    // Erases the part's built-in containers (others keep their order) and its garden entry.
    void removeBuiltInStorages(int32_t partId);
    // False with one sentence while a furniture part's container holds anything or its
    // planter still holds growth or water.
    bool checkFurnitureRecovery(int32_t partId, std::string& message) const;
    // Service parts for the jeep and every build, then (in a camp world) a crate of
    // spare service parts beside the camp, all or nothing (sim/mechanics/vehicle_service.h).
    void ensureAllVehicleServiceParts();
    // Liquid vessels (sim/mechanics/fluid_mixture.h). Endpoints arrive in gameplay commands:
    // anything but a usable vessel is refused. Outputs are cleared first.
    bool resolveLiquidEndpoint(const LiquidEndpoint& endpoint, FluidMixture& contents, float& capacity) const;
    // Placed parts, world items and remote fillers only: the vessel's item, the part
    // standing for its body (the part, the filler or a proxy) and the part or filler id
    // (0 for world items); false when the vessel is not usable.
    bool resolveVesselObject(const LiquidEndpoint& endpoint, ItemRecord& item, Part& part, int32_t& id) const;
    // Snaps a hose support aimed at worldPoint to 2.5 cm outside the nearest face of a
    // vehicle part (within 0.1 m) and appends it to the caller's pending list; false with
    // one sentence (none for a non-finite point), list unchanged, when it cannot.
    bool addHoseSupport(std::vector<HosePoint>& points, int32_t partId, std::string& message,
                        const Vec3& worldPoint) const;
    // Generated pickups, items near a point, trees and boulders (world/world_pickups.h,
    // world/world_items_near.h, world/trees_boulders.h). Radii in metres; the queries
    // clamp to 1200 m (the boulders refuse larger radii) and list nothing for a
    // position beyond 1e6 m or not finite.
    std::vector<struct WorldItem> pickupsNear(float radius, const Vec3& position) const;  // radius not clamped
    std::vector<struct WorldItem> worldItemsNear(float radius, const Vec3& position) const;
    struct OccupiedSpots occupiedSpots(bool staticOnly) const;  // staticOnly: leave out what builds carry
    std::vector<struct WorldTree> treesNear(float radius, const Vec3& position) const;
    std::vector<struct Boulder> bouldersNear(float radius, const Vec3& position) const;
    // Colliders (sim/collision/world_colliders.h, sim/collision/part_colliders.h; CollisionBox and Collider in
    // sim/collision/colliders.h). World colliders: structures, props, the camp canopy, trees and
    // boulders near a position (radius in metres), owner -1, part 0.
    std::vector<struct CollisionBox> worldCollidersNear(float radius, const Vec3& position) const;
    std::vector<struct Collider> staticCollidersNear(float radius, const Vec3& position) const;
    std::vector<struct CollisionBox> curvedRoofColliders() const;  // the canopy roof at campPosition
    // Parts, free-standing storages and the jeep near the position, then the world
    // colliders when includeWorld. poses: one per part in list order, or null to compute.
    std::vector<struct CollisionBox> gatherColliders(const std::vector<struct PartPose>* poses, bool includeWorld,
                                                     float radius, const Vec3& position) const;
    void appendColliders(std::vector<struct CollisionBox>& out, const std::vector<struct PartPose>* poses,
                         bool includeWorld, float radius, const Vec3& position) const;  // gatherColliders onto out
    std::vector<struct Collider> collidersNear(float radius, const Vec3& position) const;  // with world colliders
    std::vector<struct Collider> allColliders() const;  // every part, storage and the jeep; no world colliders
    void allCollidersInto(std::vector<struct Collider>& out) const;  // allColliders into out, replacing it
    // collidersNear with these poses; computes its own when the count differs from the parts'.
    std::vector<struct Collider> collidersNearWithPoses(const std::vector<struct PartPose>& poses, float radius,
                                                        const Vec3& position) const;
    // The acting player's body and sight (sim/collision/body_clearance.h); the body takes the
    // posture's height and footprint at playerYaw.
    bool isBodyBlocked(const Vec3& feet) const;  // true for a non-finite position
    // The first surface at most maxDrop (0..50 m) below the feet that the body can stand
    // on; false, surface unchanged, when none. supportOwner (may be null): -1, or the
    // owner of the box stood on.
    bool findStandingSurface(Vec3& surface, int32_t* supportOwner, float maxDrop, const Vec3& feet) const;
    // No collider (except part ignoredPartId when not 0) and no terrain on the segment;
    // false when it is longer than maxLength (metres) or not finite.
    bool isLineClear(int32_t ignoredPartId, float maxLength, const Vec3& from, const Vec3& to) const;
    // The acting player's new posture if the body fits (sim/collision/posture_tables.h); false,
    // nothing changed, when seated, moving vertically or the posture is above 6.
    bool changePosture(Posture posture);
    // An item lying in the world (generated, authored or dropped) has a point of its box
    // or a corner in a clear sight line from the acting player's eye within reach metres.
    bool isItemReachable(const struct WorldItem& item, float reach) const;
    // Clothing (sim/characters/clothing.h). Actions: false with one sentence in message,
    // World unchanged. The chest is not checked for reach: the caller does that.
    bool wearClothingFromInventory(int32_t itemKind, std::string& message);
    bool wearClothingFromChest(int32_t storageId, int32_t itemKind, std::string& message);
    bool removeClothing(int32_t slot, std::string& message);
    // Combat state (sim/characters/combat_state.h). Unarmed and idle; cooldown,
    // counters and the last action stay.
    void clearCombatState();
    // The equipped weapon is in its hotbar slot, alone, and the player is alive, on foot
    // and standing or crouching: what every weapon action and combat step requires.
    bool isWeaponReady() const;
    // Ladders of fixed sites (sim/characters/ladders.h). Positions are feet, metres.
    std::vector<struct Ladder> laddersNear(float radius, const Vec3& position) const;
    std::optional<struct Ladder> usableLadder() const;  // none while seated or not standing
    // One climbing step; false, nothing changed, when the player is not climbing and
    // should walk instead.
    bool stepLadderClimb(const struct PlayerInput& input, float dt);
    // The acting player's body fits at every 4 cm of the straight path (from excluded).
    bool isClimbPathClear(const Vec3& from, const Vec3& to) const;
    // On foot (sim/characters/walking.h). dt in seconds; nothing happens while seated or
    // for a dt that is not finite and above 0.
    void stepWalking(const struct PlayerInput& input, float dt);
    void carryPlayerWithPlatform();   // moves and turns the player with the platform stood on
    void findPlatformUnderPlayer();   // links the player to the build or jeep stood on, or to none
    // Ground speed, running flag and stride phase from the feet's move since previousFeet.
    void updateStride(const struct PlayerInput& input, float dt, const Vec3& previousFeet);
    // Vitals, eating and drinking (sim/characters/vitals.h). dt in seconds; nothing
    // changes for a dt that is not finite and above 0; temperature in degrees Celsius.
    void drainVitals(const struct PlayerInput& input, float dt, float temperature);
    // drainVitals at the ambient temperature (0 while thirst is off): for spans of time
    // the per-substep survival update does not cover, such as sleep.
    void advanceVitals(const struct PlayerInput& input, float dt);
    // Actions: false with one sentence in message, World unchanged. eatCarried: source
    // eatFromPack (id = entry id) or eatFromHotbar (id = slot 4, 5 or 6); a carried
    // vessel is drunk from instead. drinkFrom tests the reach to placed, lying and
    // stored vessels itself.
    bool eatCarried(int32_t source, int32_t id, std::string& message);
    bool drinkFrom(std::string& message, const LiquidEndpoint& vessel);
    // A built part stands between the acting player's eye and the sun.
    bool hasOverheadCover() const;
    // Ambient conditions of the acting player (sim/characters/ambient.h).
    float ambientTemperature() const;               // degrees Celsius
    float ambientTemperature(bool sheltered) const;  // the same with the shelter test already made
    float campfireWarmth(const Vec3& position) const;  // 0..1: 1 at a lit fire, 0 from 5 m
    // Under the camp shelter, inside a site's building or under cover; measured at the
    // jeep while driving it.
    bool isPlayerSheltered() const;
    // Engines, fuel and service of a vehicle (sim/mechanics/vehicle_controls.h,
    // sim/mechanics/vehicle_service.h, sim/mechanics/engine.h); vehicle ids as for vehicleControls.
    std::vector<int32_t> vehicleConnectedEngineIds(int32_t vehicleId) const;  // fed by a line or driving
    int32_t vehicleEngineKind(int32_t vehicleId) const;    // 40 or 80 before 93 before 13
    float vehicleEngineOutput(int32_t vehicleId) const;    // 0..100 health weighted by drive force
    bool hasMixedFuelEngines(int32_t vehicleId) const;
    bool enginesHaveUsableFuel(int32_t vehicleId) const;   // false without connected engines
    FuelSummary vehicleFuelSummary(int32_t vehicleId) const;
    bool isEngineRunning(int32_t vehicleId) const;         // Running, and able to run
    // Fits a fuel tank (full of the engines' fuel when fill) with lines to every engine
    // when the vehicle has none; nothing when the part list or id counter is exhausted.
    void ensureVehicleFuelTank(int32_t vehicleId, bool fill);
    void ensureFuelTanksAfterLoad();       // load fix-up: a full tank for every vehicle with an engine
    void restoreDrivenEngineAfterLoad();   // load fix-up: the driver's working engine runs
    // Draws the starting charge; false with one sentence, World unchanged, when it cannot.
    bool checkStarter(int32_t vehicleId, std::string& message);
    float oilLevelFraction(int32_t vehicleId) const;       // 0..1 of the sump; 0 without a record
    // Pours from the vessel in a hotbar slot (0..6); false with one sentence, World unchanged.
    bool addEngineOil(int32_t vehicleId, int32_t hotbarSlot, std::string& message);
    void stepVehicleService(int32_t vehicleId, float seconds);
    // Start or, while cranking or running, stop; false with one sentence, World unchanged.
    bool startEngine(int32_t vehicleId, std::string& message);
    // One engine step of dt seconds (clamped to 0.25; nothing unless finite and above 0).
    void stepEngine(int32_t vehicleId, float throttleInput, float dt);
    // Mechanical connections (sim/vehicles/mechanical_links.h). Actions: false with one
    // sentence in message, World unchanged.
    bool isMechanicalConnectionValid(const MechanicalLink& link) const;
    bool connectMechanical(int32_t fromPartId, int32_t toPartId, int32_t type, std::string& message);
    void removeConnectionsOfPart(int32_t partId);  // its links, fuel lines and fill hoses
    // After builds change shape: drops invalid links, lines and hoses (keeping order)
    // and unseats the acting player from a seat that is no longer usable.
    void pruneConnections();
    bool setBearingMode(int32_t partId, int32_t mode, std::string& message);
    // Part ids a drive reaches from the build's intact engines (only enginePartId when
    // not 0), ascending.
    std::set<int32_t> mechanicallyConnectedParts(int32_t buildId, int32_t enginePartId) const;
    bool engineDrivesBuild(int32_t enginePartId) const;  // reaches another part of its build
    // The seating, the connections, every part's rotation fields and every build's
    // motion lie within what the build physics can produce (sim/vehicles/motion_validation.h);
    // false with one sentence in message (a diagnostic line for a build's motion).
    bool validateMechanical(std::string& message) const;
    // Wildlife (sim/creatures/wildlife_population.h, sim/creatures/wildlife_behaviour.cpp).
    // One step of dt seconds (at most 1 counts): region discovery and spawning, then each
    // living animal's behaviour as often as its distance to the nearest active observer
    // allows. Nothing for a dt that is not finite and positive or without observers.
    // Bites add to the targets' biteDamage; targets may be null (no one can be bitten).
    void stepWildlife(const std::vector<WildlifeObserver>& observers, std::vector<WildlifeBiteTarget>* targets,
                      float dt);
    // A weapon hit on the living animal with that id; false, nothing changed, for an
    // attacker id of 1e9 or more, a damage that is not finite and above 0, a hit point not
    // finite or beyond 1e7 m, or no such living animal.
    bool damageAnimal(uint64_t animalId, int32_t attackerId, float damage, const Vec3& hit);
    // The body of an animal of the kind standing at the point is clear of sites, boxes and
    // steep bare ground.
    bool isSpotClearForAnimal(const struct WildlifeObstacles& obstacles, int32_t kind, const Vec3& point) const;
    // One behaviour call for an animal of this World: stepTime (seconds) advances timers
    // and movement, decisionTime (seconds, may be 0) drives the decisions.
    void stepAnimalBehaviour(WildlifeAnimal& animal, const std::vector<WildlifeObserver>& observers,
                             std::vector<WildlifeBiteTarget>* targets, float stepTime, float decisionTime);
    // The animal can move 2.1 m away from the point in one of seven directions.
    bool hasEscapeRoute(const WildlifeAnimal& animal, const Vec3& point) const;
    // Retreat 18 m away from the animal's threat position for 3 s.
    static void startRetreat(WildlifeAnimal& animal);
    // Seats (sim/vehicles/seats.h); a seat is (vehicle, part, slot). Actions: false
    // with one sentence in message, World unchanged.
    bool isPlayerSeated() const;  // the acting player holds a driver or passenger seat
    struct SeatPose seatPose(int32_t assemblyId, int32_t partId, int32_t slot) const;
    Vec3 seatAnchorPosition(int32_t partId, int32_t slot) const;  // playerPosition when the part is gone
    // slot -1 chooses the free place nearest the player.
    bool takeSeat(int32_t assemblyId, int32_t partId, std::string& message, int32_t slot);
    bool takeSeatByPart(int32_t partId, std::string& message, int32_t slot);
    // Stands the player beside the seat; true, nothing changed, when not seated.
    bool leaveSeat(std::string& message);
    static bool leaveSeatThunk(World& world, std::string& message);  // leaveSeat, for callers needing a function
    void updateSeatedPlayer();  // keeps a seated player on the seat; unseats, silently, from a lost seat
    void clearPlayerSeat();     // unseated, platform link dropped; position and posture kept
    // Gardens (sim/construction/gardens.h): potted tomato plants and dew collectors.
    const GardenState* findPlanterState(int32_t partId) const;  // null when the part has none
    Vec3 tomatoPosition(const Part& part, int32_t slot) const;  // world position of the slot's tomato
    bool isTomatoRipe(int32_t partId, int32_t slot) const;
    void stepGardens(float seconds);  // nothing for a time that is not finite and above 0
    // Picks a ripe tomato into the pack or a held slot 4..6; false with one sentence in
    // message, World unchanged.
    bool harvestTomato(int32_t partId, int32_t slot, std::string& message);
    // Cash registers (sim/construction/registers.h): the container of the register prop,
    // made and filled by the first search; 0 with one sentence in message, World unchanged.
    int32_t searchRegister(uint64_t propId, std::string& message);
    // Bed ids, garden entries and searched registers are consistent; false with one sentence.
    bool validateFurniture(std::string& message) const;
    // World step (world/world_step.h). dt in seconds; nothing happens for a dt that is
    // not finite and above 0.
    // The server tick's clock: time of day, day count, elapsed time, combat effects,
    // gardens and loose items.
    void advanceTime(float dt);
    // One survival substep: vitals, body temperature and heat stress; respawns the
    // player whose health is or falls to 0.
    void updateSurvival(const struct PlayerInput& input, float dt);
    // Back on their feet with full health, hunger and thirst at the claimed bed or the
    // camp, unseated and unarmed; inventory and body temperature kept.
    void respawnPlayer();
    // The server's per-player step: motion, combat and survival in substeps of at most
    // 1/60 s of a frame clamped to 0.25 s. An axis that is not finite or outside -1..1
    // counts as 0; jump counts in the first substep only. timings (may be null) gains
    // the milliseconds of each phase.
    void stepPlayer(const struct PlayerInput& input, struct StepTimings* timings, float dt);
    void stepPlayerSimple(const struct PlayerInput& input, float dt);  // stepPlayer without timings
    // The offline step of a frame: vehicles, the player and the clock in substeps of at
    // most 1/60 s of a frame clamped to 0.25 s, then the creatures once with the whole
    // clamped frame. Walking ignores an axis that is not finite or outside -1..1 and
    // jumps in the first substep only. With materializePickups, pickups within 24 m of
    // the player become loose items.
    void stepSinglePlayer(const struct PlayerInput& input, bool materializePickups, float dt);
    // Beds and sleep (sim/construction/beds.h). Bed id 0 is the starting camp's bedroll,
    // any other a placed bedroll or camp cot. Actions: false with one sentence in
    // message, World unchanged, except where noted.
    bool bedRestingPlace(int32_t bedId, RestingPose& pose, std::string& message) const;
    bool checkBedReach(int32_t bedId, RestingPose& pose, std::string& message) const;
    bool claimBed(int32_t bedId, std::string& message);  // the bed becomes the respawn point
    bool canSleepInBed(int32_t bedId, std::string& message);  // lays the player in the bed, sleeping
    bool continueSleep(std::string& message);  // false when not sleeping; wakes the player when the bed fails
    void wakeUp();
    float secondsUntilMorning() const;  // game seconds to 07:00; a whole day at exactly 07:00
    void advanceClock(float seconds);   // clock, day count, elapsed time and gardens
    // Single player: runs the clock, gardens and vitals to 07:00 in steps of at most
    // 10 s; what passed before critical vitals stop it is kept. The player ends awake.
    bool sleepUntilMorning(std::string& message);
    // Places the player beside the claimed bed; drops a claim whose bed is no longer
    // usable; false, nothing else changed, when no spot beside the bed has ground.
    bool respawnAtBed();
    bool isSeatTaken(int32_t assemblyId, int32_t partId, int32_t slot) const;  // by anyone
    bool isVehicleOccupied(int32_t assemblyId) const;                         // anyone seated on it
    bool validateSeating(std::string& message) const;
    // Riders on usable seats of the vehicle (0 = the jeep), each seat once: other
    // players in list order, then the acting player.
    std::vector<struct SeatRider> vehicleRiders(int32_t vehicleId) const;
    float riderMass(int32_t vehicleId) const;  // kilograms, their sum
    // Towed load (sim/vehicles/towed_mass.h); kilograms, vehicle 0 = the jeep.
    float cargoMass(int32_t vehicleId) const;       // everything hitched behind, directly or in a chain
    float jeepCargoMass() const;
    bool hasTrailerHitchedTo(int32_t vehicleId) const;
    // Hitch geometry and the towing relation (sim/vehicles/hitch_geometry.h); points in
    // world metres. Vehicle ids: 0 the built-in jeep, > 0 a build.
    Vec3 jeepHitchBallPosition() const;
    // The part's hitch point through its build, else the jeep when onJeep, else as stored.
    Vec3 hitchPointPosition(const Part& part) const;
    // The jeep's ball for (0, 0), else the ball part's hitch point; the origin when that
    // part is missing.
    Vec3 towingHitchPoint(int32_t vehicleId, int32_t ballPartId) const;
    // The working wheels of the build in part order: two per Trailer axle side fitted,
    // and each Wheel or road wheel hung on a Bearing or Trailer axle of the same build.
    std::vector<struct TrailerWheel> trailerWheels(int32_t buildId) const;
    // The coupler (0 = none) and the wheels can carry the build as a trailer; false with
    // one sentence in message.
    bool checkTrailerGeometry(int32_t buildId, int32_t couplerPartId, std::string& message) const;
    // The hitch hardware rule: (0, 0) is the jeep's own ball while the jeep is present;
    // otherwise the part is a working Ball hitch of that build, or one mounted on the
    // present jeep for vehicle 0.
    bool isHitchHardwareValid(int32_t vehicleId, int32_t ballPartId) const;
    // Walking up the towing parents from the build reaches targetId.
    bool towChainReaches(int32_t buildId, int32_t targetId) const;
    // m/s of the vehicle heading the chain the vehicle belongs to; 0 when that cannot be
    // found.
    float towRootSpeed(int32_t vehicleId) const;
    // Some connection uses the part as its ball on that vehicle, or the build is hitched
    // by it as its coupler.
    bool isHitchHardwareInUse(int32_t vehicleId, int32_t partId) const;
    // Gives each build hitched to the jeep's own ball without a named coupler the
    // coupler of its own nearest to that ball; after a load and in every towing step.
    void assignLegacyJeepCouplers();
    // Towing (sim/vehicles/towing.h). One step of dt seconds (clamped to 0.25; nothing
    // unless 0 or finite and above 0) poses every hitched trailer from its towing
    // vehicle and silently unhitches unsound connections; reports (may be null) gains
    // the trailers whose speed had to be limited, at most maxTowingSpeedReports.
    void stepTowing(std::vector<struct TowingSpeedReport>* reports, float dt);
    void stepTowingSinglePlayer(float dt);  // stepTowing without reports
    bool validateTowing(std::string& message) const;  // false with one sentence
    // Hitching (sim/vehicles/hitching.cpp). Actions: false with one sentence in message,
    // World unchanged; coupler 0 chooses the trailer's coupler nearest to the ball.
    bool hitchTrailer(int32_t trailerId, int32_t vehicleId, int32_t couplerPartId, int32_t ballPartId,
                      std::string& message);
    bool unhitchTrailer(int32_t trailerId, std::string& message);
    // Drivetrain of a build (sim/vehicles/drivetrain.h); all in the build's frame.
    // Wheels and mass; with full also corners, body colliders, driven engines, centre of
    // mass and inertia.
    struct DrivetrainModel buildDrivetrainModel(int32_t buildId, bool full = false) const;
    struct DrivetrainSummary analyzeDrivetrain(int32_t buildId) const;   // zero for no build
    // Bearings the driver steers, through seatPartId's links only when not 0; ascending.
    std::set<int32_t> buildSteeringModel(int32_t buildId, int32_t seatPartId) const;
    Vec3 driverForwardInBuild(int32_t buildId) const;  // unit; (0, 0, -1) without a seat
    bool isWheelDriven(const Part& wheel, const std::set<int32_t>& driveSet) const;
    // Awake builds (sim/vehicles/awake_builds.h): the builds the build physics steps and
    // whether the jeep's mechanisms need stepping; bound: metres beyond each radius.
    struct AwakeBuildMap buildBoundingRadii(float bound) const;
    // Bearing mechanisms (sim/vehicles/bearing_mechanisms.h). The part rides on the
    // bearing's rotating face (parts, storage proxies and loose items' carriers alike).
    bool ridesOnBearing(const Part& part, const Part& bearing) const;
    // The intact Free and Powered bearings of the build, part order, with what they carry.
    std::vector<struct BearingRotor> gatherBearingRotors(int32_t buildId) const;
    // One substep of h seconds of the rotors under the apparent gravity (m/s^2): their
    // speeds and turns, a simulated build's reaction, then three ground passes.
    void stepBearingRotors(int32_t buildId, const struct DrivetrainModel& model,
                           std::vector<struct BearingRotor>& rotors, const struct PlayerInput& input, float h,
                           HeightFunction height, const Vec3& gravity);
    // Turns the bearing back so that part (or a storage proxy) riding on it leaves the ground.
    void rotorGroundContact(int32_t bearingId, int32_t buildId, HeightFunction height, const Part& part);
    // Mechanisms of no build, standing free and mounted on the jeep, over dt seconds
    // (clamped to 0.25; nothing unless finite and above 0); each pass runs on a scratch
    // World and only the bearings' turns and speeds come back.
    void stepFreeMechanisms(const struct PlayerInput& input, HeightFunction height, bool jeepAwake, float dt);
    // Custom-vehicle physics (sim/vehicles/build_physics.h) over dt seconds (clamped to
    // 0.25; nothing unless finite and above 0). buildId > 0 steps that build alone (a
    // parked one only loses its throttle demand), below 0 every awake build, then the
    // mechanisms of no build; 0 no build but those mechanisms. Input counts only for the
    // build the acting player drives (forward = throttle, jumpHeld = brake). height:
    // null = World::groundHeight; collide: false gathers no world colliders.
    void stepBuildVehicles(const struct PlayerInput& input, HeightFunction height, bool collide, int32_t buildId,
                           float dt);
    // Resource history (world/resource_history.h): ids 0..38 are bits of collectedMask,
    // tag 4 names a loose item, every other id lives in removedResources.
    bool isResourceRemoved(uint64_t id) const;
    // False, changing nothing, when the id would need a new entry in a full
    // removedResources; every taking action checks this before it changes anything.
    bool markResourceRemoved(uint64_t id);
    // The switched-on beacon on the radar's channel nearest within the range (metres,
    // finite and above 0); a null screen means the jeep's radar-screen component.
    const RadioBeacon* nearestBeaconForScreen(const Part* screen, float range) const;
    struct BeaconSighting nearestBeaconForJeep(float range) const;  // measured from jeepPosition
    // True when a disc on the ground (metres; radius 0..10) touches a wall of a site
    // within 50 m, or the input is unusable (world/structure_contact.h).
    bool touchesStructureWalls(double x, double z, float radius) const;
    // Props within the radius (metres, at most 1200) of a position, y ignored; empty for
    // a position beyond 1e6 m or not finite and for a negative or non-finite radius.
    // (WorldProp: world/building_layout.h; tables: world/world_props.h.)
    std::vector<struct WorldProp> propsNear(float radius, const Vec3& position) const;
    bool isAuthoredPickup(uint64_t id) const;  // placed stock of this content revision
    // Load step for worlds before content revision 2: suppresses the generated sites
    // next to what the player had; a second run changes nothing.
    void migrateContentRevision();
    // New world (world/new_world.h): resets everything but seed, nightShare, dayMinutes
    // and heatSeverity (hunger and thirst switch back on: callers apply their options
    // afterwards), chooses the start site and, with camp, places the player, the jeep
    // and the starting camp.
    void setUpNewWorld(bool camp);
    // Camp vehicle stock (world/vehicle_stock.h): once, in a camp world, the prefab
    // vehicles, loose seats and spares of its content revision, all or nothing; sets
    // initialStockAdded when placed. Nothing without room for the stock's worst case.
    void addInitialStock();
    // The most level spot for a vehicle of about 3.2 x 10 m (yaw radians) among 24
    // candidates around the centre from baseRadius metres out, clear of site walls and
    // 8 m from every part: (x, highest ground sample, z); none when all are rejected.
    std::optional<Vec3> findVehicleSite(float yaw, float baseRadius, const Vec3& centre) const;
    // Roadside wrecks (world/roadside_wrecks.h): the wrecks due at undecided sites within
    // 180 m of the position; each placed site is recorded in discoveredVehicles.
    void spawnRoadsideWrecks(const Vec3& position);
    // Load step for worlds of generation 0 or 1: suppresses the generated sites whose
    // footprint reaches what the player had; leaves generation 2; nothing from 2 on.
    void suppressSitesNearObjects();
    // Suppresses every generated site (not the fixed landmarks) whose footprint reaches
    // the circle (radius metres); stops adding once suppressedSites is full.
    void suppressSitesAround(float radius, const Vec3& position);
    // Camp chests (world/camp_chests.h). True when there is nothing to do or the chest
    // was built; false, World unchanged, when it cannot be built now.
    bool addOutfitChest();
    // True without a camp; false, World unchanged, at a limit or when an item does not
    // fit; else what the repair of the new region reports.
    bool addStarterCrate();
    // Gives every bare starter-crate region its plywood body; false when a limit stopped
    // a repair (repairs made before it stay).
    bool repairStarterCrate();
    bool placeWeaponsCrate();  // as addOutfitChest, with the practice dummy beside it
    // Camp furniture and crate labels (world/camp_furniture.h). A claimedBed of 0 reads
    // as no claim here.
    void installCampFurniture();  // once; later runs only repair the bed claim
    void arrangeCampCrates();     // labels the camp's containers, lines the stocked ones up
    void fixCampCrates();         // load repair: an old crate region back inside its crate
    // Prop salvage (world/prop_salvage.h). Actions: false with one sentence in message,
    // World unchanged; a prop is found within 4 m of the eye and not from a driver seat.
    bool findPropInReach(uint64_t propId, struct WorldProp& prop, std::string& message) const;
    bool hasUsableTool(int32_t itemKind) const;  // held or packed, count >= 1, condition above 0
    bool takeProp(uint64_t propId, std::string& message);       // the prop whole, as one item
    bool dismantleProp(uint64_t propId, std::string& message);  // the prop as materials
    // A placed wooden pallet part as four planks, dismantled on foot with a saw or axe;
    // what rode on it falls, its connections go and an emptied build goes too.
    bool dismantlePlacedPallet(int32_t partId, std::string& message);
    // Terrain plus the thin road surface where a road covers the ground, metres;
    // reads only seed and generation. Bare terrain beyond 1e6 m or for non-finite input.
    float groundHeight(double x, double z) const;
    // Copies of the road segments passing within the radius (metres, at most
    // 1200) of a position; reads only seed and generation. Empty for a position
    // beyond 1e6 m or not finite and for a negative or non-finite radius.
    std::vector<RoadSegment> roadSegmentsNear(float radius, const Vec3& position) const;
    // Vehicle controls, engines and service parts. Vehicle ids: 0 the built-in jeep
    // (while jeepPresent), > 0 a build, < 0 nothing; engine id 0 is the jeep's own engine.
    VehicleControls* vehicleControls(int32_t vehicleId);  // null when the vehicle does not exist
    const VehicleControls* constVehicleControls(int32_t vehicleId) const;
    std::vector<int32_t> vehicleEngineIds(int32_t vehicleId) const;  // intact engines, part order
    float vehicleSpeed(int32_t vehicleId) const;  // m/s, not signed; 0 when the vehicle is missing
    // Load fix-up: feeds every engine no line serves from a tank of its own vehicle.
    void autoConnectFuelLines();
    BatteryState vehicleBatteryState(int32_t vehicleId) const;
    // Charge above 0.01 percent, or an engine already running.
    bool hasStarterPower(int32_t vehicleId) const;
    // Wheels of a reference bus lose condition for every 100 m mark passed; mass in kg.
    void wearReferenceBusWheels(int32_t buildId, double odometerBefore, double odometerAfter,
                                float roughness, float mass);
    // Fits a battery and a full radiator to a vehicle with an engine that lacks them.
    void ensureVehicleServiceParts(int32_t vehicleId);
    // Actions: false with one sentence in message, World unchanged.
    bool resetTripMeter(int32_t vehicleId, std::string& message);
    bool soundHorn(int32_t vehicleId, std::string& message);
    // Part frames and geometry (sim/construction/part_geometry.h). Frame choice: the
    // build when assemblyId > 0 names one, else the jeep when onJeep, else the world.
    Assembly* findAssembly(int32_t id);                  // first with that id; null for id <= 0 or none
    // Erases the first build with that id when no part and no storage region belongs to
    // it any more (radios do not count); nothing for an id <= 0 or a build still in use.
    void removeAssemblyIfEmpty(int32_t assemblyId);
    const Assembly* assemblyById(int32_t id) const;      // the same search for readers
    Vec3 assemblyPointToWorld(bool onJeep, int32_t assemblyId, const Vec3& point) const;
    // Inverse of assemblyPointToWorld; build-frame results are rounded to float.
    Vec3 worldPointToAssembly(bool onJeep, int32_t assemblyId, const Vec3& point) const;
    Vec3 partVectorToWorld(const Part& part, const Vec3& vector) const;  // a direction, no translation
    struct OrientedBox partBox(const Part& part) const;
    bool partsTouch(const Part& a, const Part& b, float margin) const;  // margin metres
    Vec3 radioBeaconPosition(const RadioBeacon& radio) const;
    // Points in a storage's corner coordinates; the region turns about its centre.
    Vec3 storagePointToWorld(const Storage& storage, const Vec3& point) const;
    Vec3 worldPointToStorage(const Storage& storage, const Vec3& point) const;  // float-rounded
    struct OrientedBox storageBox(const Storage& storage) const;
    bool storagesOverlap(const Storage& a, const Storage& b) const;  // interpenetrate by more than 1 mm
    // Part poses through turned bearings (sim/vehicles/part_pose.h).
    Part* findPart(int32_t id);                          // first with that id, or null
    const Part* findPart(int32_t id) const;
    Vec3 partPositionInAssembly(const Part& part) const;  // in its build's, the jeep's or the world frame
    Vec3 partVectorInAssembly(const Part& part, const Vec3& vector) const;
    // Both of the above at once for the origin and the three unit axes, bit for bit.
    struct PartPose partPoseInAssembly(const Part& part) const;
    std::vector<struct PartPose> partPosesInAssemblies() const;  // one per part, in list order
    std::vector<struct PartPose> computePartPoses() const;       // the same in world coordinates
    const Part* wheelSpinBearing(const Part& part) const;        // null when it spins on none
    float partDisplayAngle(const Part& part) const;              // radians
    // Re-framing (sim/construction/reframing.h): each keeps the record where it is in
    // the world and changes only the record it is given.
    void reparentPart(Part& part, bool newOnJeep, int32_t newAssemblyId) const;
    void reparentStorage(Storage& storage, bool newOnJeep, int32_t newAssemblyId) const;
    void reparentRadio(RadioBeacon& radio, bool newOnJeep, int32_t newAssemblyId) const;
    Vec3 vectorToParentFrame(bool onJeep, int32_t assemblyId, const Vec3& vector) const;  // float-rounded
    void unturnPartPose(Part& part, int32_t parentId, bool pivot) const;
    // Attachment faces (sim/construction/attachment_faces.h). Points and normals in world
    // space; the part keeps its orientation.
    std::array<Vec3, 3> partAxes(const Part& part) const;  // unit X, Y, Z; a degenerate axis is the world's
    // Where the part's centre must stand for face faceNumber (wrapped) to sit on target;
    // with grid set a stock part is pushed flush against the surface instead.
    Vec3 attachFacePoint(const Part& part, int32_t faceNumber, bool grid, const Vec3& target,
                         const Vec3& surfaceNormal) const;
    // The stock part's centre with faceCentre over target and its box resting on the plane
    // through target with that normal ((0, 1, 0) when degenerate).
    Vec3 stockFlushPosition(const Part& part, const Vec3& target, const Vec3& surfaceNormal,
                            const Vec3& faceCentre) const;
    // Snapping and placement geometry for the build preview (sim/construction/snapping.h);
    // pure queries in world space. surfaceNormal: the outward normal under the reticle,
    // possibly zero.
    struct PoseAngles partWorldAngles(const Part& part) const;  // single precision
    // The face of the part's box (or of a body panel's nearest collision box) the aim selects.
    struct SnapFrame nearestPartBox(const Part& part, const Vec3& aim, const Vec3& surfaceNormal) const;
    // The target's attachment face near the aim, else the face grid point.
    struct SnapResult snapToAttachFace(const Part& target, bool grid, const Vec3& aim,
                                       const Vec3& surfaceNormal) const;
    // A frame on the aimed face's corner with the target's axes and parent; without a
    // target (null), the default parent frame (the build, else the jeep, else the world).
    struct GridFrame gridFrameOnPart(const Part* target, bool onJeep, int32_t assemblyId, const Vec3& aim,
                                     const Vec3& surfaceNormal) const;
    // A preview region (id 0, empty 10 x 6 grid, condition 100) spanning the frame
    // coordinates a and b, posed in the frame's parent.
    Storage storageRegionFromCorners(const struct GridFrame& frame, const Vec3& a, const Vec3& b) const;
    // The preferred part when it touches the region, else the first part that does; 0 none.
    int32_t findStorageHostPart(const Storage& region, int32_t preferredPartId) const;
    // The factory fitting slot of the target's vehicle nearest the aim that takes the held
    // part, or (on a vehicle without slots) the seam at the end of a bus roof section.
    struct FittingSnap snapToFittingSlot(const Part& held, const Part& target, const Vec3& aim) const;
    // The through-hole two wooden beams share nearest beam a's attach point.
    struct BeamHoleMatch commonBeamHole(const Part& a, const Part& b) const;
    // Build support (sim/construction/build_support.h).
    bool isHangingLampSupported(const Part& lamp) const;  // a free hanging lamp touching the roof or a structure
    void updateAssemblyRest(int32_t assemblyId);  // falling unless a part reaches the ground
    void settleAssembly(int32_t assemblyId);      // after a placement: rest test, then a lamp may hold it
    void recheckAssemblySupport(int32_t assemblyId);  // after an edit; a falling build stays falling
    // After something disappeared near point: rechecks every resting build with a free
    // hanging lamp within radius (metres) plus the lamp's reach.
    void recheckLampSupportsNear(float radius, const Vec3& point);
    // Build moves (sim/construction/build_moves.h). Actions: one sentence in message on
    // failure, World unchanged; no reach is checked here.
    // The build now holding the part, stopped and ready to carry (loose parts and
    // jeep-mounted parts with their touching neighbours become a new build); 0 on failure.
    int32_t grabBuild(int32_t partId, std::string& message);
    bool moveBuild(int32_t assemblyId, std::string& message, float yaw, float pitch, float roll,
                   const Vec3& position);
    // Joins the build rigidly to a part (or the jeep when toJeep); attachPoint is a world
    // point on the contact; memberPartId 0 lets any part of the build make the contact.
    bool attachBuild(int32_t assemblyId, int32_t targetPartId, bool toJeep, std::string& message,
                     int32_t memberPartId, const Vec3& attachPoint, bool pivot);
    // Removing parts (sim/construction/part_removal.h). canRemovePart: false with one
    // sentence in message. removePart prepares the part's disappearance without erasing
    // it: radios on it stay as free radios, a turned bearing's turn is baked into what
    // turns with it, and what hung from it hangs from its parent; nothing for an unknown id.
    bool canRemovePart(int32_t partId, std::string& message) const;
    void removePart(int32_t partId);
    // Woodworking (sim/construction/saw_cuts.h, sim/construction/workstations.h,
    // sim/construction/plywood_panels.h, sim/construction/log_processing.h). Actions:
    // false with one sentence in message, World unchanged; reach, tool and permission
    // checks are the callers'.
    // Cuts stock (cutType a CutType) at position metres from its low end on the cut
    // axis, rounded to the 12.5 cm grid (a filet halves the thickness and ignores it); a
    // non-finite position is refused without a sentence. The piece at the attach point,
    // else the low one, keeps the id; the other becomes a loose build of its own.
    bool sawCut(int32_t partId, int32_t cutType, std::string& message, float position);
    // False with one sentence while the piece is towed or tows, lies within 12 cm of a
    // cargo region of its frame, or holds a part, storage region or radio.
    bool checkCutSupports(const Part& part, std::string& message) const;
    // Usable wood in m3: what the acting player carries, or what a batch of a by b grid
    // cells (1..32 each) and thickness index t (0..2) may use at the workstation (its
    // linked input, else the carried items; plywood only when allowed). 0 for bad
    // parameters or no such part.
    float carriedWoodUnits() const;
    float usableWoodForPanels(int32_t partId, int32_t a, int32_t b, int32_t t, bool allowPlywood) const;
    // The workstation's links are usable (storage id 0 always is).
    bool checkWorkstationLinks(int32_t partId, std::string& message) const;
    bool checkLinkedStorage(const Part& station, int32_t storageId, std::string& message) const;
    // Stores the input and output storage ids (0 unlinks) of the workstation.
    bool linkWorkstationStorage(int32_t partId, int32_t inputId, int32_t outputId, std::string& message);
    // count panels of a x b grid cells, 4 >> t thirty-seconds of a metre thick, from the
    // station's input into its output with every offcut.
    bool makePlywoodPanels(int32_t partId, int32_t a, int32_t b, int32_t t, int32_t count, bool allowPlywood,
                           std::string& message);
    // One chop of a standing dead tree: counted, or the felling one, which leaves a log
    // beside the stump and records the tree as gone.
    bool fellDeadTree(const struct WorldTree& tree, std::string& message);
    // Mills a log (PartKind::DeadwoodLog) into pieces of productKind (a LogProduct), each a loose
    // build of its own.
    bool processLog(int32_t partId, int32_t productKind, std::string& message);
    // Camp radios (sim/construction/camp_radios.h). pose: a part-shaped record with the
    // radio's base point and angles in the frame its assemblyId and onJeep name;
    // supportPartId 0 places it without a support. False with one sentence, World unchanged.
    bool placeRadio(int32_t supportPartId, std::string& message, float condition, const Part& pose);
    // Placing parts (sim/construction/part_placement.h): the offered record, its pose in
    // the frame its assemblyId and onJeep name, joins the world with the next part id;
    // supportPartId <= 0 places it without a support.
    bool placePart(int32_t supportPartId, std::string& message, const Part& part);
    // Timber houses (sim/construction/timber_house_sites.h). Builds the house of that
    // variant (0..2) and site id with its floor's centre-top at position, turned by yaw
    // radians; the id of its build, or 0 with one sentence in message and the World unchanged.
    int32_t placeTimberHouse(uint32_t variant, uint64_t siteId, std::string& message, float yaw,
                             const Vec3& position);
    // Builds, once each, the houses of the unbuilt sites within 160 m of the point whose
    // ground is clear of parts and flat; sites that cannot be built yet are retried later.
    void stepTimberHouses(const Vec3& point);
    bool isTimberHouseBuilt(const PointOfInterest& site) const;  // its built key is recorded
    // The built-in jeep's components and frame (world/jeep_components.h).
    bool hasJeepComponent(uint32_t slot) const;
    // Fills an empty slot 0..9 with a component of the slot's item kind; only painted
    // kinds may carry a non-pristine finish. False, World unchanged, otherwise.
    bool installJeepComponent(uint32_t slot, uint32_t itemKind, float condition, const Finish& finish);
    // Takes an installed component out into `out` (the caller stows it); refused while
    // the player drives or the jeep moves. Removing the engine releases its fuel line.
    bool removeJeepComponent(uint32_t slot, ItemRecord& out, std::string& message);
    Vec3 jeepPointToWorld(const Vec3& point) const;
    Vec3 worldPointToJeep(const Vec3& point) const;
    Vec3 partWorldPosition(const Part& part) const;  // the part's origin through bearings and frame
    float jeepMountedMass() const;                   // kilograms
    bool hasRadar() const;
    int32_t radarChannel(const Part* part) const;    // part null: the jeep's channel
    // Storage containers (world/storage.h). False with one sentence in message, World unchanged.
    bool addStorage(bool onJeep, std::string& message, int32_t assemblyId, float yaw, float pitch,
                    float roll, const Vec3& cornerA, const Vec3& cornerB);
    bool renameStorage(int32_t id, const std::string& name, std::string& message);
    // Hangs the region on a part, or detaches it (partId 0), keeping its world pose
    // (sim/construction/storage_attachment.h); pivot becomes its pivotsWithParent.
    bool attachStorage(int32_t storageId, int32_t partId, bool pivot, std::string& message);
    // Fuel ports, lines and fill hoses. Actions: false with one sentence in message,
    // World unchanged. Vehicle ids: 0 the jeep, > 0 a build, -1 none.
    FluidPort fuelPortPosition(int32_t partId, bool tankOutlet) const;  // else the engine inlet
    int32_t fluidPortVehicle(int32_t partId, bool tankOutlet) const;
    FluidPort fluidPortPosition(uint64_t typedPortId) const;
    bool connectFuelLine(int32_t tankPartId, int32_t enginePartId, std::string& message,
                         const std::vector<HosePoint>& route);
    bool disconnectFuelLine(int32_t portPartId, bool tankSide, std::string& message);
    bool isFuelLineValid(const FuelLine& line) const;
    std::vector<Vec3> fuelLinePath(const FuelLine& line) const;  // world points; empty when broken
    bool connectFillHose(int32_t fillerPartId, int32_t tankPartId, std::string& message,
                         const std::vector<HosePoint>& supports);
    bool disconnectFillHose(int32_t portPartId, bool fillerSide, std::string& message);
    bool isFillHoseValid(const FillHose& hose) const;
    std::vector<Vec3> fillHosePath(const FillHose& hose) const;  // world points; empty when broken
    int32_t fillHoseTarget(int32_t fillerPartId) const;          // tank part id; 0 = none
    void pruneFuelHoses();  // drops invalid and duplicate lines and hoses, keeping order
    bool validateFuelHoses(std::string& message) const;
    // Liquid vessels named by an endpoint.
    const ItemRecord* endpointItem(const LiquidEndpoint& endpoint) const;  // null unless an inventory or dropped item
    ItemRecord* endpointItem(const LiquidEndpoint& endpoint);
    // Pouring, transfers, fillers and drinking (sim/mechanics/pouring.h). Actions: false
    // with one sentence in message, World unchanged; outputs are set first.
    // heldPose: world position, yaw, pitch and roll of the held vessel (a part-shaped record).
    struct PourPlan planPour(const ItemRecord& held, const Part& heldPose, int32_t receiverId,
                             float receiverCapacity, const VesselGeometry& receiver,
                             const FluidMixture& receiverContents) const;
    struct PourPlan planPourRequest(const ItemRecord& held, const Part& heldPose,
                                    const LiquidEndpoint& receiver) const;
    // seconds: flow time of this request, above 0 and at most 0.1 (plus tolerance);
    // pouredLitres (may be null) gets what left the held vessel.
    bool handlePourRequest(const Part& heldPose, float seconds, const LiquidEndpoint& source,
                           const LiquidEndpoint& receiver, std::string& message, float* pouredLitres = nullptr);
    bool transferLiquid(std::string& message, float litres, const LiquidEndpoint& source,
                        const LiquidEndpoint& receiver);
    // Leaves one item at the endpoint and moves the rest of its stack into the pack.
    // False without a sentence for a missing item or a count of 0 or less.
    bool separateHeldVessel(std::string& message, const LiquidEndpoint& endpoint);
    // The live contents of a placed part or of a single item (not a stack) at the
    // endpoint; null for everything else.
    FluidMixture* endpointContentsInPlace(const LiquidEndpoint& endpoint);
    // Writes new contents (stored flag set) to the vessel, splitting stacks and turning
    // a world item into loose items. False, World unchanged, when it cannot; message
    // gets a sentence only when the removed-resource history is full.
    bool storeEndpointContents(const LiquidEndpoint& endpoint, const FluidMixture& contents,
                               std::string& message);
    // direction 0 fills the filler's tank from the carried vessel, any other siphons
    // from it; movedLitres (may be null) gets the change of the carried vessel.
    bool handleFillerTransfer(int32_t fillerPartId, int32_t direction, std::string& message,
                              float* movedLitres, float seconds, const LiquidEndpoint& carried);
    // Takes up to half a litre of pure water; hydration gets the thirst points, which
    // the caller adds. Tests neither reach nor thirst.
    bool drinkFromContainer(float& hydration, std::string& message, const LiquidEndpoint& endpoint);
    // Landmarks and tile sites, then cell, area and camp-oasis sites, within
    // the radius (metres, at most 1200) of a position; y is ignored.
    // (PointOfInterest: world/points_of_interest.h.)
    std::vector<PointOfInterest> pointsOfInterestNear(float radius, const Vec3& position) const;
    // False when a site loses the conflict with an overlapping site (content
    // revision 3 on); always true before.
    bool keepsPointOfInterest(const PointOfInterest& site) const;
    // Sky and lights (sim/construction/sky_light.h, sim/construction/light_sources.h);
    // pure queries. Radii in metres, cut to 1200; a negative or non-finite radius lists nothing.
    struct SkyLight skyLight() const;
    // The stored state of the building's key, else the seeded default.
    BuildingLighting buildingLightingState(const PointOfInterest& structure) const;
    std::vector<struct LightSource> lightSourcesNear(float radius, const Vec3& point) const;
    std::vector<struct LightSwitch> lightSwitchesNear(float radius, const Vec3& point) const;
    // Building and part lighting (sim/construction/building_lighting.h). Actions: false
    // with one sentence in message, World unchanged. Light parts: kinds 11, 23, 24, 25.
    // The building stands where the world generates it (position within 0.03 m), with fixtures.
    bool isLightStructurePresent(const PointOfInterest& structure) const;
    // The aimed fixture (a building's or a light part's) and its light kind; outputs are
    // set only on success.
    bool resolveLightTarget(const LightTarget& target, BuildingFixture& fixture, int32_t& lightKind,
                            std::string& message) const;
    // Writes a resolved fixture back: into the building's stored state (created from the
    // default when missing) or the part's condition and tubes. Callers make sure a new
    // building record has room first.
    void storeLightFixture(const LightTarget& target, const BuildingFixture& fixture);
    bool toggleBuildingSwitch(const PointOfInterest& structure, std::string& message);
    bool takeBuildingSwitch(const PointOfInterest& structure, std::string& message);  // gives a switch item
    // A placed wall switch (kind 27) switches the dome lights, lamps and troffers of its
    // own build, and lone lights within 8 m when it stands alone too.
    bool togglePartSwitch(int32_t switchPartId, std::string& message);
    bool toggleLight(const LightTarget& target, std::string& message);
    // tubeSlot 0..3; hotbarSlot -1 (search the pack, then hotbar slots 4..6) or 0..6.
    bool installFluorescentTube(const LightTarget& target, int32_t tubeSlot, int32_t hotbarSlot,
                                std::string& message);
    bool removeFluorescentTube(const LightTarget& target, int32_t tubeSlot, std::string& message);
    bool removeLightFixture(const LightTarget& target, std::string& message);
    bool validateBuildingLighting(std::string& message) const;
    // Fire pit and camp lamp (sim/construction/fire_pit.h).
    int32_t countCarried(int32_t itemKind) const;  // hotbar and pack together
    // Eight carried stones, held slots first, become one stone fire pit item.
    bool craftFirePit(std::string& message);
    // Hangs one lit camp lamp above a camp world's shelter, once per world; does nothing
    // when already hung (even if taken since), without camp, or the part list or id
    // counter is spent (a later call may then still hang it).
    void addCampLamp();
    // Bandits (sim/creatures/bandit.h). One step of dt seconds (clamped to 0.25; nothing
    // unless finite and above 0): corpses, spawning at sites near the targets, then
    // behaviour. Strikes add to the targets' damageReceived.
    void stepBandits(std::vector<BanditTarget>& targets, float dt);
    // A weapon hit on the living bandit with that id, blamed on the acting player;
    // nothing for an unknown or dead bandit or a damage that is not finite and positive.
    void damageBandit(uint64_t id, float damage);
    // The bandit's one loot drop: marks it looted and may append one loose item.
    void dropBanditLoot(Bandit& bandit);
    // Hinged parts (sim/vehicles/hinged_parts.h). Poses the part at the open fraction
    // 0..1, turning it about its hinge by the change from its current fraction and
    // leaving openAnimation at the fraction; false, nothing changed, for a kind without
    // a hinge or a fraction outside 0..1, and false (animation still set) when the
    // fraction is unchanged.
    static bool startHingeSwing(Part& part, float fraction);
    // Snaps the first part with the id to the other end, at rest; false when there is
    // none or it is not hinged.
    bool toggleHingedPart(int32_t partId);
    // Load fix-ups for parts stored by older revisions: open bus entry doors lose the
    // quarter turn they were stored with; open roadster bonnets and boot lids are
    // re-posed about their current hinge; couplers shaped and placed as the prefab
    // ball hitch, or named as one by a hitched build, become ball hitches.
    void fixLegacyOpenBusDoors();
    void fixLegacyOpenRoadsterLids();
    void fixLegacyCouplerLinks();
    // The jeep's bonnet as a part record on the jeep (id -1, kind Hood, at slot 7),
    // posed at the bonnet's open fraction; for colliders, the hull and drawing.
    Part jeepHoodAsPart() const;
    // Swings (sim/mechanics/hinge_animation.h). Toggles start a swing and return false,
    // nothing changed, for a missing or unhinged part, or (the jeep hood) without the
    // jeep, without its hood, or when the hood already has that open flag.
    bool toggleOpenablePart(int32_t partId);
    bool setJeepHoodOpen(bool open);
    bool toggleJeepHood();
    // Advances every swing by dt seconds (clamped to 0.25, in substeps of at most 0.016;
    // nothing unless finite and above 0), carrying what is mounted on a swinging part.
    // A substep that would push any occupant further into a moving record is undone and
    // retried next substep. An empty list stands for the acting player and seatOccupants.
    void stepMovableParts(const std::vector<struct MovableOccupant>& occupants, float dt);
    // Instruments (sim/vehicles/dashboard_gauges.h). A gauge reads only while it works
    // and its vehicle is usable (a build with a driver seat, or the jeep).
    struct GaugeReading dashboardReadout(const Part& gauge) const;
    // The speedometer and fuel gauge of the vehicle (0 or less = the jeep); of several,
    // the last working one in part order counts.
    struct DashboardReadings dashboardGaugeReadings(int32_t vehicleId) const;
    // Adds the factory speedometer and fuel gauge the vehicle lacks, on the bus
    // dashboard part dashboardPartId, or on the jeep's dash when it is 0. Nothing for a
    // missing vehicle or dashboard, a full part list or a spent part id counter.
    void fitDashboardGauges(int32_t vehicleId, int32_t dashboardPartId);
    // Parking brakes (sim/mechanics/parking_brake.h); vehicle ids as for vehicleControls.
    bool isParkingBrakeSet(int32_t vehicleId) const;           // false for a missing vehicle
    uint32_t parkingBrakeChangeCount(int32_t vehicleId) const;  // 0 for a missing vehicle
    // Applies or releases the brake; false with one sentence, World unchanged, for a
    // missing vehicle.
    bool toggleParkingBrake(int32_t vehicleId, std::string& message);
    // Load fix-up for saves without brake records: a vehicle standing still on its
    // wheels (a build also needs a working driver seat) is braked, the rest released;
    // counters restart at 0.
    void setParkingBrakesFromRest();
    // Crash records (sim/mechanics/vehicle_impact.h). Adds a contact's velocity changes
    // (m/s, rad/s) to the vehicle's impact of this step and raises its peak; returns the
    // impact speed hypot(|dv|, 0.6 |dw|). Nothing is recorded for a negative vehicle id
    // or a speed below 1e-7 or not finite.
    float recordVehicleImpact(int32_t vehicleId, const Vec3& linearChange, const Vec3& angularChange);
    // Start of a step of dt seconds (nothing unless finite and above 0): ages events,
    // drops the records of vanished vehicles, clears the last step's impacts and runs
    // the crash windows down.
    void expireVehicleImpacts(float dt);
    // Turns this step's impacts into crash speeds, occupant damage and, for occupied
    // vehicles, crash events.
    void stepVehicleCrashes();
    // The acting player's seat takes its vehicle's damage of this step; true when that
    // killed and respawned the player.
    bool applySeatedCrashDamage();
    // Origin of every vehicle (0 = the jeep while present); the first build of an id wins.
    std::map<int32_t, Vec3> vehiclePositions() const;
    // Collisions between vehicle bodies (sim/mechanics/body_collisions.h), once per
    // substep after the vehicle physics. positionsBefore: vehiclePositions at the start
    // of the substep; the colliders of excluded bodies (build ids, 0 the jeep) take no part.
    void stepVehicleAssemblies(const std::map<int32_t, Vec3>& positionsBefore, const std::set<int32_t>& excluded);
    // Moves the group's bodies, colliders, bounds, centre and displacement by offset (m).
    void moveContactGroup(struct ContactGroup& group, const Vec3& offset);
    // Hands the group's velocity change since the given velocities to its members,
    // recording each as an impact, capping speeds and marking them awake and in contact.
    void applyContactGroupVelocity(const struct ContactGroup& group, const Vec3& velocityBefore,
                                   const Vec3& angularVelocityBefore);
    // Lamp signals (sim/mechanics/vehicle_signals.h). Brake and reversing lamps last one
    // tick: cleared for every vehicle, then set from each driver's input (throttle
    // forward, brake jumpHeld); a missing vehicle changes nothing.
    void clearVehicleSignals();
    void setVehicleSignals(int32_t vehicleId, const struct PlayerInput& input);
    // Lamp state of the vehicle at the head of the tow chain (bits 0..7 headlights,
    // 8..15 brake, 16..23 reversing); 0 without starter power or for a lamp condition
    // (0..100) that is not finite and above 0.
    uint32_t vehicleLampState(int32_t vehicleId, float lampCondition) const;
    // The built-in jeep (sim/vehicles/jeep_physics.h). One step of dt seconds (clamped
    // to 0.25, in ceil(120 dt) substeps); input counts only while the acting player
    // drives the jeep (forward = throttle, jumpHeld = brake). Nothing without a jeep or
    // for a dt that is not finite and above 0.
    void stepJeep(const struct PlayerInput& input, float dt);
    void stopJeepMotion();      // at rest, with valid motion
    bool isJeepTipped() const;  // the jeep's up axis points less than 0.45 upwards
    // Stands an overturned jeep level on the terrain where it lies, keeping its heading
    // and everything mounted on it (sim/vehicles/jeep_righting.h). False with one
    // sentence in message, World unchanged, when it cannot.
    bool rightJeep(std::string& message);
    // Stands a tipped-over build the acting player stands beside upright on its heading,
    // lifted clear of the terrain and at rest (sim/vehicles/build_righting.cpp). False
    // with one sentence in message, World unchanged, when it cannot.
    bool rightBuild(int32_t buildId, std::string& message);
    // Weapon hit tests (sim/characters/weapon_hits.h); pure reads but applyWeaponHit.
    // Volumes around the centre (radius metres): colliders, loose items, radios, world
    // items, tree trunks, building light fixtures and wall switches, in that order.
    std::vector<struct HitVolume> gatherWeaponTargets(float radius, const Vec3& centre) const;
    // The nearest of the volumes, the ground, practice dummies, living bandits and
    // coyotes along the unit direction within maxDistance metres.
    struct WeaponRayHit castWeaponRay(const std::vector<struct HitVolume>& volumes, float maxDistance,
                                      const Vec3& origin, const Vec3& direction) const;
    // Damages the struck animal or bandit, or scores on the struck practice dummy.
    void applyWeaponHit(const struct WeaponRayHit& hit, bool pellet, float damage);
    // Combat effects (sim/characters/combat_effects.h). An empty impact list records nothing.
    void addCombatEffect(int32_t kind, std::vector<CombatImpact> impacts, const Vec3& position);
    // Ages effects and practice targets by dt seconds; nothing unless finite and above 0.
    void expireCombatEffects(float dt);
    // Where an impact is now: on its part's current pose, else as stored.
    Vec3 anchoredPointPosition(const CombatImpact& impact) const;
    Vec3 anchoredPointDirection(const CombatImpact& impact) const;
    // Weapon actions (sim/characters/weapon_actions.cpp): false with one sentence in
    // message, World unchanged. Slot -1 unequips.
    bool selectWeapon(int32_t hotbarSlot, std::string& message);
    bool setShotgunAim(bool wanted);  // the aiming it set
    // Primary: slash or shot; secondary: stab. An empty shotgun's dry fire succeeds
    // with a sentence.
    bool attackWithWeapon(std::string& message, bool secondary);
    bool reloadShotgun(std::string& message);
    bool hasShotgunShells() const;  // shells in a hotbar slot or the pack
    // Placed tool pickup (sim/characters/placed_tool_pickup.cpp): a placed tool or weapon
    // part within 4 m of the eye, with nothing hanging on it or linked to it, back into
    // the first free held slot or the pack; its emptied build goes with it. False with
    // one sentence in message, World unchanged.
    bool pickUpPlacedTool(int32_t partId, std::string& message);
    // Combat step (sim/characters/combat_step.cpp): phase clock, melee strike, pump and
    // shell loading; nothing unless dt (seconds) is finite and above 0.
    void stepCombat(float dt);
    // The nine pellets of the shot just fired.
    void resolveShotgunBlast();
    // Combat save state (sim/characters/combat_section.h): "Invalid weapon or
    // practice-target state." on failure.
    bool validateCombat(std::string& message) const;
    // Loose items (sim/construction/loose_items.h). Actions: false with one sentence in
    // message, World unchanged. source: 0 the pack, 1 a storage, 2 a held slot (entryId is
    // then the slot); releasing lets a held part go up to 14 m away instead of 4 m.
    bool dropItem(int32_t source, int32_t entryId, int32_t storageId, int32_t count, std::string& message,
                  float yaw, float pitch, float roll, const Vec3& position, bool releasing);
    // Sets one item of a loose-only kind from held slot 0..6 down at rest on a surface.
    bool placeLooseItem(int32_t slot, std::string& message, float yaw, float pitch, float roll,
                        const Vec3& position);
    // Turns at most 8 generated pickups within the radius (metres) into loose items;
    // silently nothing at the item limits or before content revision 3.
    void materializePickupsNear(float radius, const Vec3& centre);
    // Cargo: item is an entry of looseItems. A lost carrier releases the item in place.
    void updateCargoItem(LooseItem& item);
    void updateCargoItems();
    void attachLooseItemToPart(LooseItem& item, int32_t partId);  // nothing when no such part
    void releaseCargoOnPart(int32_t partId);  // its items keep their pose and fall freely
    // Loose-item physics (sim/construction/loose_item_physics.h). Frame time in seconds,
    // run in fixed 1/60 s steps; nothing for a time that is not finite and above 0.
    void stepLooseItems(float dt);
    void stepLooseItemPhysics(float dt);  // one step of items and falling builds, dt <= 0.25 counts
    void stepLooseBuilds(float h);        // falling builds drop straight down, h seconds
    // The falling candidate may ride on collider c as cargo; normal points from c to the item.
    bool canLoadAsCargo(const LooseItem& item, const struct Collider& itemBox, const struct Collider& c,
                        const Vec3& normal) const;
    // Physics fields finite and in range, cargo carriers existing (loose_items_section.h).
    bool validateLooseItems(std::string& message) const;
};

}  // namespace korvale
