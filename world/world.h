#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/bandit.h"
#include "sim/building_lighting.h"
#include "sim/character_state.h"
#include "sim/combat_effect.h"
#include "sim/fuel_line.h"
#include "sim/garden.h"
#include "sim/loose_item.h"
#include "sim/mechanical_link.h"
#include "sim/parking_brake.h"
#include "sim/part.h"
#include "sim/practice_target.h"
#include "sim/radio_beacon.h"
#include "sim/register_search.h"
#include "sim/seat.h"
#include "sim/vehicle_controls.h"
#include "sim/vehicle_impact.h"
#include "sim/wildlife.h"
#include "world/finish.h"
#include "world/inventory_grid.h"
#include "world/item.h"
#include "world/storage.h"
#include "world/vec.h"

namespace korvale {

struct PointOfInterest;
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

    std::map<uint64_t, BuildingLighting> buildingLights;  // by building site id; at most maxBuildingLightingRecords
    std::map<int32_t, GardenState> gardens;               // by planter or collector part id
    SearchedRegisterMap searchedRegisters;               // register prop id to its container id
    Vec3 bedPosition;                      // [P] respawn point; same bounds as playerPosition
    int32_t claimedBed = 0;                // [P] bed part claimed, >= 0; 0 none
    int32_t sleepingBed = -1;              // [P] bed part slept in, -1 none
    int32_t legacyPlankCount = 0;          // "Weathered plank" count of a revision-1 world, 0..maxLegacyCount
    int32_t legacySheetCount = 0;          // "Corrugated metal sheet" count likewise
    int32_t nextPartId = 1;                // parts and inventory entries; minIdCounter..maxIdCounter
    uint64_t collectedMask = 0;            // bit n = fixed resource n taken; <= maxCollectedMask
    std::vector<Part> parts;               // at most maxParts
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
    std::string gameVersion = "0.7.43";    // program that wrote the world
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
    World(const World&) = default;
    World(World&&) = default;
    World& operator=(const World&) = default;
    World& operator=(World&&) = default;
    ~World() = default;
    bool operator==(const World&) const = default;

    // Queries and actions.
    // Terrain plus the thin road surface where a road covers the ground, metres;
    // reads only seed and generation. Bare terrain beyond 1e6 m or for non-finite input.
    float groundHeight(double x, double z) const;
    // Copies of the road segments passing within the radius (metres, at most
    // 1200) of a position; reads only seed and generation. Empty for a position
    // beyond 1e6 m or not finite and for a negative or non-finite radius.
    std::vector<RoadSegment> roadSegmentsNear(float radius, const Vec3& position) const;
    // Fuel ports, lines and fill hoses. Actions: false with one sentence in message,
    // World and the caller's point list unchanged. Vehicle ids: 0 the jeep, > 0 a build, -1 none.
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
    // Appends a support snapped 2.5 cm outside the nearest face of the part to points
    // (the hose tool's pending list, not the World).
    bool addHoseSupport(std::vector<HosePoint>& points, int32_t partId, std::string& message,
                        const Vec3& worldPoint) const;
    void pruneFuelHoses();  // drops invalid and duplicate lines and hoses, keeping order
    bool validateFuelHoses(std::string& message) const;
    // Liquid vessels named by an endpoint.
    const ItemRecord* endpointItem(const LiquidEndpoint& endpoint) const;  // null unless an inventory or dropped item
    ItemRecord* endpointItem(const LiquidEndpoint& endpoint);
    // True for a vessel of capacity above 0, with its effective contents and litres.
    bool resolveLiquidEndpoint(const LiquidEndpoint& endpoint, FluidMixture& contents, float& capacity) const;
    // Parts, fillers and world items: the item and part standing for the vessel and the
    // part or filler id (0 for world items); false when unusable.
    bool resolveVesselObject(const LiquidEndpoint& endpoint, ItemRecord& item, Part& part, int32_t& id) const;
    // Landmarks and tile sites, then cell, area and camp-oasis sites, within
    // the radius (metres, at most 1200) of a position; y is ignored.
    // (PointOfInterest: world/points_of_interest.h.)
    std::vector<PointOfInterest> pointsOfInterestNear(float radius, const Vec3& position) const;
    // False when a site loses the conflict with an overlapping site (content
    // revision 3 on); always true before.
    bool keepsPointOfInterest(const PointOfInterest& site) const;
};

}  // namespace korvale
