#pragma once
// VehiclesModule: the process-wide list of kit vehicles (one per body that carries wheel
// colliders), their wheel query results, the dirty list that reapplies the vehicles' filter words
// after vehicle indices or shapes change, and the per-step suspension ray casts (one batch for all
// wheels, grown in steps of 32 spare rays, never shrunk while the scene lives) followed by the
// kit's vehicle update.
//
// Filter words: every shape of a vehicle's actor and every wheel ray carry (vehicle index + 1) in
// the upper 16 bits of word2, which the suspension pre-filter uses to keep a wheel off its own
// vehicle. A wheel ray's word0 is the wheel's layer, word1 the wheel collider's instance ID.
//
// The module is created when the physics module starts and registered as the process-wide
// vehicles interface; colliders and bodies call it only while it is registered.
//
// Main thread; Update runs inside the simulation step, before the scene steps.

#include <cstdint>
#include <vector>

#include "PhysicsKit/KitBatchQuery.h"
#include "PhysicsKit/KitVehicle.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"

class WheelCollider;

inline constexpr uint32_t kVehicleBatchInitialCapacity = 128;
inline constexpr uint32_t kVehicleBatchSpareRays = 32;
inline constexpr uint32_t kVehicleListReserve = 256;
inline constexpr uint32_t kVehicleIndexShift = 16;

// The suspension ray pre-filter: the wheel ray's words (queryFilter) against a shape's query words.
PhysicsKit::KitQueryHitType SuspensionRayPreFilter(const PhysicsKit::KitFilterData& queryFilter,
                                                   const PhysicsKit::KitFilterData& objectFilter,
                                                   const PhysicsKit::KitShape& shape,
                                                   const PhysicsKit::KitRigidActor& actor,
                                                   uint32_t& hitFlags);

// The tire-force function of every wheel: the tire-force data is the wheel's two friction curves.
void WheelTireForce(const void* tireForceData, float tireFriction, float longSlip, float latSlip,
                    float camber, float wheelOmega, float wheelRadius, float recipWheelRadius,
                    float restTireLoad, float normalisedTireLoad, float tireLoad, float gravity,
                    float recipGravity, float& wheelTorque, float& tireLongForceMag, float& tireLatForceMag,
                    float& tireAlignMoment);

class VehiclesModule : public IVehicles
{
public:
    VehiclesModule();
    ~VehiclesModule() override;

    bool HasWork() const override;
    void OnColliderShapeRemoved(Component& collider) override;
    void Update(float timeStep) override;
    void UpdateSprungMasses(PhysicsKit::KitVehicleNoDrive& vehicle, float totalMass) override;
    Component* GetWheelCollider(PhysicsKit::KitVehicleNoDrive& vehicle, int32_t wheelIndex) override;
    void MarkVehicleDirty(int32_t vehicleIndex) override;
    void InitKit() override;
    void CreateSceneResources() override;
    void ReleaseSceneResources() override;
    void CloseKit() override;

    // Appends the vehicle; its index (the old vehicle count), marked dirty.
    int32_t RegisterVehicle(PhysicsKit::KitVehicleNoDrive& vehicle, uint32_t wheelCount,
                            PhysicsKit::KitWheelQueryResult* results);
    // Moves the last vehicle into `index` (its body learns the new index) and drops the last slot.
    void UnregisterVehicle(PhysicsKit::KitVehicleNoDrive& vehicle, int32_t index);

    uint32_t GetVehicleCount() const { return uint32_t(vehicles.size()); }
    PhysicsKit::KitVehicleNoDrive* GetVehicle(uint32_t index) const
    {
        return index < vehicles.size() ? vehicles[index] : nullptr;
    }
    uint32_t GetTotalWheelSlots() const { return totalWheelSlots; }
    uint32_t GetBatchCapacity() const { return capacity; }
    const std::vector<int32_t>& GetDirtyList() const { return dirtyList; }
    bool IsDirty(int32_t index) const;
    bool HasSceneResources() const { return batchQuery != nullptr; }

private:
    // The block the batch runs on: this header, then `capacity` results, then `capacity` hits.
    struct BatchHeader
    {
        PhysicsKit::KitRaycastQueryResult* results;
        PhysicsKit::KitRaycastHit* hits;
        PhysicsKit::KitBatchQueryPreFilterShader preFilter;
        void* unused0;
        void* unused1;
        uint32_t capacity;
    };
    void CreateBatch(uint32_t newCapacity);
    void ReleaseBatch();
    void ApplyDirtyFilters();
    void SetDirtyBit(int32_t index, bool value);

    std::vector<PhysicsKit::KitVehicleNoDrive*> vehicles;
    std::vector<PhysicsKit::KitVehicleWheelQueryResults> wheelQueryResults;
    std::vector<int32_t> dirtyList;
    std::vector<bool> dirtyBits;
    uint32_t totalWheelSlots = 0;
    void* batchMemory = nullptr;
    PhysicsKit::KitBatchQuery* batchQuery = nullptr;
    uint32_t capacity = 0;
    PhysicsKit::KitVehicleDrivableSurfaceToTireFrictionPairs* frictionPairs = nullptr;
};

// The registered module as its own class (null while none is registered or another class is).
VehiclesModule* GetVehiclesModuleImpl();
// Creates and registers the module (once); InitKit while the kit runs.
void StartVehiclesModule();
// Closes and unregisters the module.
void StopVehiclesModule();
