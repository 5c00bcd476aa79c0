/*
 * Runs the kit vehicles of the physics scene: registration gives each one a list index, and Update
 * stamps that index into filter words, casts the suspension rays and advances the vehicles. The
 * index ties everything together: `vehicles` and `wheelQueryResults` are parallel lists, and the
 * body and the filter words hold copies that must follow when a vehicle moves.
 * CreateSceneResources must run before Update does any ray work, because it builds the batch and
 * the friction table. At shutdown the vehicles are released before the kit is closed.
 */
#include "Modules/Physics/Public/VehiclesModule.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics/Public/WheelCollider.h"
#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitScene.h"
#include "PhysicsKit/KitShape.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
constexpr uint32_t kShapeFetchCount = 8;
constexpr uint32_t kLayerMask = 0xFF;
constexpr uint32_t kLayerCount = 32;
VehiclesModule* s_Module = nullptr;

// Replaces the upper 16 bits and keeps the lower 16. The + 1 leaves 0 to mean "no vehicle": with
// index 2, 0x00050001 becomes 0x00030001, and index -1 clears the tag. Indices up to 65534 fit in
// the field.
uint32_t WithVehicleIndex(uint32_t word2, int32_t index)
{
    return (word2 & 0xFFFFu) | (uint32_t(index + 1) << kVehicleIndexShift);
}

uint32_t RoundDownToFour(uint32_t value)
{
    return value & ~3u;
}

// Null when the vehicle has no actor or the actor's userData is unset, so callers test the result.
// The cast relies on vehicle actors carrying a Rigidbody there.
Rigidbody* BodyOf(PhysicsKit::KitVehicleNoDrive& vehicle)
{
    PhysicsKit::KitRigidDynamic* actor = vehicle.getRigidDynamicActor();
    return actor != nullptr ? static_cast<Rigidbody*>(actor->userData) : nullptr;
}

// The block's size: the header record, `capacity` results and `capacity` hits.
size_t BatchBlockSize(size_t header, uint32_t capacity)
{
    return header + sizeof(PhysicsKit::KitRaycastQueryResult) * capacity +
           sizeof(PhysicsKit::KitRaycastHit) * capacity;
}
} // namespace

// Decides per shape whether a suspension ray may hit it. Each test can only reject, so a shape
// blocks the ray only after passing them all. The own-vehicle test first needs a non-zero tag on
// the ray; otherwise an untagged ray would match every untagged shape, as both tags are 0.
PhysicsKit::KitQueryHitType SuspensionRayPreFilter(const PhysicsKit::KitFilterData& queryFilter,
                                                   const PhysicsKit::KitFilterData& objectFilter,
                                                   const PhysicsKit::KitShape& shape,
                                                   const PhysicsKit::KitRigidActor&, uint32_t&)
{
    using PhysicsKit::KitQueryHitType;
    // The vehicle's own shapes.
    if (queryFilter.word2 >= (1u << kVehicleIndexShift) &&
        (queryFilter.word2 >> kVehicleIndexShift) == (objectFilter.word2 >> kVehicleIndexShift))
        return KitQueryHitType::kNone;
    if (queryFilter.word1 == 0 && queryFilter.word3 == 0)
        return KitQueryHitType::kNone;
    if (shape.isTrigger())
        return KitQueryHitType::kNone;
    // The collider's own trigger setting counts as well as the shape's flag, so either one is
    // enough to let the ray through.
    const auto* shapeCollider = static_cast<const Collider*>(shape.userData);
    if (shapeCollider != nullptr && shapeCollider->GetIsTriggerSlot())
        return KitQueryHitType::kNone;
    const uint32_t layerA = queryFilter.word0 & kLayerMask;
    const uint32_t layerB = objectFilter.word0 & kLayerMask;
    // The mask lets through values up to 255 while the layer table is asked only about 0 to 31,
    // hence the range checks. A larger value, or no manager, skips this test and goes on to the
    // next one.
    if (const PhysicsManager* manager = GetPhysicsManager())
        if (layerA < kLayerCount && layerB < kLayerCount &&
            manager->GetIgnoreLayerCollision(int32_t(layerA), int32_t(layerB)))
            return KitQueryHitType::kNone;
    if (PhysicsManager::ColliderPairIgnored(queryFilter, objectFilter))
        return KitQueryHitType::kNone;
    // The flag rejects the hit from any of three places: the ray's word, the shape's query word or
    // the shape's simulation word.
    if ((queryFilter.word2 & kFilterDetectCollisionsOff) != 0 ||
        (objectFilter.word2 & kFilterDetectCollisionsOff) != 0 ||
        (shape.getSimulationFilterData().word2 & kFilterDetectCollisionsOff) != 0)
        return KitQueryHitType::kNone;
    return KitQueryHitType::kBlock;
}

// Evaluates both friction curves at their slips, multiplies by the tire load, limits the combined
// force and then applies stiffness. The lateral force is negated, so it opposes the sign of the
// lateral curve value. The unnamed parameters play no part in the result.
void WheelTireForce(const void* tireForceData, float, float longSlip, float latSlip, float, float,
                    float wheelRadius, float, float, float, float tireLoad, float, float, float& wheelTorque,
                    float& tireLongForceMag, float& tireLatForceMag, float& tireAlignMoment)
{
    // All outputs are set before the null test, so a wheel without curves gets zero force instead
    // of leftover values.
    wheelTorque = tireLongForceMag = tireLatForceMag = tireAlignMoment = 0.0f;
    if (tireForceData == nullptr)
        return;
    const auto& curves = *static_cast<const WheelFrictionCurves*>(tireForceData);
    const float lon = EvaluateWheelFrictionCurve(curves.forward, longSlip);
    const float lat = EvaluateWheelFrictionCurve(curves.sideways, latSlip);
    float longForce = lon * tireLoad;
    float latForce = -lat * tireLoad;
    // The friction circle; a curve whose extremum value is 0 (or not finite) has no term, so that
    // no force becomes infinite or NaN.
    float q = 0.0f;
    const float forwardPeak = curves.forward.m_ExtremumValue;
    const float sidewaysPeak = curves.sideways.m_ExtremumValue;
    if (forwardPeak != 0.0f && std::isfinite(forwardPeak))
        q += (lon / forwardPeak) * (lon / forwardPeak);
    if (sidewaysPeak != 0.0f && std::isfinite(sidewaysPeak))
        q += (lat / sidewaysPeak) * (lat / sidewaysPeak);
    if (q > 1.0f && std::isfinite(q))
    {
        // Dividing by the root of q brings the combined force back onto the circle and keeps its
        // direction. With both curves at their peaks of 1, q is 2 and scale about 0.707, so a load
        // of 1000 gives about 707 forward and -707 sideways.
        const float scale = 1.0f / std::sqrt(q);
        longForce *= scale;
        latForce *= scale;
    }
    // Stiffness comes after the limit, so it scales the final force and can take it beyond the
    // circle.
    tireLongForceMag = longForce * curves.forward.m_Stiffness;
    tireLatForceMag = latForce * curves.sideways.m_Stiffness;
    wheelTorque = -(tireLongForceMag * wheelRadius);
    tireAlignMoment = 0.0f;
}

VehiclesModule::VehiclesModule() = default;

// After StopVehiclesModule this finds empty lists and null pointers, so the second release does
// nothing.
VehiclesModule::~VehiclesModule()
{
    ReleaseSceneResources();
}

bool VehiclesModule::HasWork() const
{
    return !dirtyList.empty() || !vehicles.empty();
}

// Must run while the collider still returns its old shape, since that pointer is what the stored
// contacts are compared with. Matching wheel results lose actor and shape together and count as in
// the air.
void VehiclesModule::OnColliderShapeRemoved(Component& component)
{
    auto* collider = dynamic_cast<Collider*>(&component);
    if (collider == nullptr || collider->GetShape() == nullptr)
        return;
    const PhysicsKit::KitShape* shape = collider->GetShape();
    for (const PhysicsKit::KitVehicleWheelQueryResults& pair : wheelQueryResults)
        for (uint32_t i = 0; i < pair.nbWheelQueryResults && pair.wheelQueryResults != nullptr; ++i)
        {
            PhysicsKit::KitWheelQueryResult& result = pair.wheelQueryResults[i];
            if (result.tireContactShape != shape)
                continue;
            result.tireContactActor = nullptr;
            result.tireContactShape = nullptr;
            result.isInAir = true;
        }
    // The wheels' last ray blocks must not keep the shape either.
    for (PhysicsKit::KitVehicleNoDrive* vehicle : vehicles)
        for (uint32_t i = 0; i < vehicle->getNbWheels(); ++i)
        {
            PhysicsKit::KitVehicleWheelsDynData::Wheel& wheel = vehicle->mWheelsDynData.wheels[i];
            if (wheel.rayHit && wheel.hit.shape == shape)
            {
                wheel.rayHit = false;
                wheel.hit = PhysicsKit::KitRaycastHit();
            }
        }
}

bool VehiclesModule::IsDirty(int32_t index) const
{
    return index >= 0 && size_t(index) < dirtyBits.size() && dirtyBits[size_t(index)];
}

void VehiclesModule::SetDirtyBit(int32_t index, bool value)
{
    if (index < 0)
        return;
    // Doubling keeps growth rare, and index + 1 covers an empty or far too short list: 256 bits
    // grow to 512 for index 256, while an empty list grows to 6 for index 5.
    if (size_t(index) >= dirtyBits.size())
        dirtyBits.resize(std::max(dirtyBits.size() * 2, size_t(index) + 1), false);
    dirtyBits[size_t(index)] = value;
}

// The bit keeps an index from being queued twice, however often its vehicle is marked before the
// next Update.
void VehiclesModule::MarkVehicleDirty(int32_t index)
{
    if (index < 0 || IsDirty(index))
        return;
    dirtyList.push_back(index);
    SetDirtyBit(index, true);
}

// Rewrites the tag in the query words of the actor's shapes and in the wheels' ray words, so both
// sides of the pre-filter's comparison agree. Simulation filter words are left alone.
void VehiclesModule::ApplyDirtyFilters()
{
    for (int32_t index : dirtyList)
    {
        // The list may hold stale entries, because UnregisterVehicle clears a bit but leaves the
        // index queued. If index 3 is dropped and then registered again, the list holds 3 twice:
        // the first pass applies it and clears the bit, the second is skipped.
        if (!IsDirty(index) || size_t(index) >= vehicles.size())
            continue;
        SetDirtyBit(index, false);
        PhysicsKit::KitVehicleNoDrive& vehicle = *vehicles[size_t(index)];
        if (PhysicsKit::KitRigidDynamic* actor = vehicle.getRigidDynamicActor())
        {
            PhysicsKit::KitShape* shapes[kShapeFetchCount];
            // Shapes are fetched in groups of eight to fit the stack array: 19 shapes arrive as 8,
            // 8 and 3.
            for (uint32_t start = 0; start < actor->getNbShapes(); start += kShapeFetchCount)
            {
                const uint32_t count = actor->getShapes(shapes, kShapeFetchCount, start);
                for (uint32_t i = 0; i < count; ++i)
                {
                    PhysicsKit::KitFilterData filter = shapes[i]->getQueryFilterData();
                    filter.word2 = WithVehicleIndex(filter.word2, index);
                    shapes[i]->setQueryFilterData(filter);
                }
            }
        }
        for (uint32_t w = 0; w < vehicle.getNbWheels(); ++w)
        {
            PhysicsKit::KitFilterData filter = vehicle.mWheelsSimData->getSceneQueryFilterData(w);
            filter.word2 = WithVehicleIndex(filter.word2, index);
            vehicle.mWheelsSimData->setSceneQueryFilterData(w, filter);
        }
    }
    dirtyList.clear();
    // Also resets bits of entries skipped for being past the end; left set, they would stop
    // MarkVehicleDirty from queuing that index later.
    std::fill(dirtyBits.begin(), dirtyBits.end(), false);
}

void VehiclesModule::Update(float timeStep)
{
    // Comes before the early returns, so tags are refreshed even when there is no batch, and
    // before the casts, which would otherwise filter by outdated indices.
    ApplyDirtyFilters();
    if (batchQuery == nullptr)
        return;
    // Each wheel slot needs a ray in the batch. With 132 slots against a capacity of 128, the new
    // batch holds 164. The rebuild can fail, hence the second null test.
    if (capacity < totalWheelSlots)
    {
        ReleaseBatch();
        CreateBatch(totalWheelSlots + kVehicleBatchSpareRays);
        if (batchQuery == nullptr)
            return;
    }
    PhysicsKit::KitScene* scene = GetPhysicsScene();
    if (vehicles.empty() || scene == nullptr)
        return;
    auto* header = static_cast<BatchHeader*>(batchMemory);
    PhysicsKit::KitVehicleSuspensionRaycasts(*batchQuery, uint32_t(vehicles.size()), vehicles.data(),
                                             capacity, header->results);
    // Both lists go in as raw arrays, so entry i of each must belong to the same vehicle.
    // `frictionPairs` is set whenever a batch exists, since CreateSceneResources makes both.
    PhysicsKit::KitVehicleUpdates(timeStep, scene->getGravity(), *frictionPairs, uint32_t(vehicles.size()),
                                  vehicles.data(), wheelQueryResults.data());
}

// Spreads totalMass over the enabled wheels. These are packed to the front of `positions`, and
// `wheels` maps each packed entry back to its real wheel number for the write at the end.
void VehiclesModule::UpdateSprungMasses(PhysicsKit::KitVehicleNoDrive& vehicle, float totalMass)
{
    PhysicsKit::KitVec3 positions[PhysicsKit::kKitVehicleMaxWheels];
    uint32_t wheels[PhysicsKit::kKitVehicleMaxWheels];
    uint32_t count = 0;
    for (uint32_t i = 0; i < vehicle.getNbWheels() && count < PhysicsKit::kKitVehicleMaxWheels; ++i)
    {
        if (vehicle.mWheelsSimData->getIsWheelDisabled(i))
            continue;
        // The placement is refreshed before the wheel's centre offset is read, as the mass split
        // depends on that offset.
        if (auto* wheel = static_cast<WheelCollider*>(vehicle.mWheelsDynData.getUserData(i)))
            wheel->UpdateWheelPlacement();
        positions[count] = vehicle.mWheelsSimData->getWheelCentreOffset(i);
        wheels[count++] = i;
    }
    if (count == 0)
        return;
    float masses[PhysicsKit::kKitVehicleMaxWheels];
    PhysicsKit::KitVehicleComputeSprungMasses(count, positions, PhysicsKit::KitVec3{}, totalMass, 1, masses);
    // One negative share discards the whole split in favour of equal parts: 700, 700, -100 and
    // -100 from 1200 become 300 each. The kMinWheelMass floor applies either way, so the shares
    // can add up to more than totalMass.
    const bool negative = std::any_of(masses, masses + count, [](float m) { return m < 0.0f; });
    for (uint32_t k = 0; k < count; ++k)
    {
        const float mass = negative ? totalMass / float(count) : masses[k];
        PhysicsKit::KitVehicleSuspensionData suspension =
            vehicle.mWheelsSimData->getSuspensionData(wheels[k]);
        suspension.mSprungMass = std::max(mass, kMinWheelMass);
        vehicle.mWheelsSimData->setSuspensionData(wheels[k], suspension);
    }
}

// Negative indices give null; the caller keeps wheelIndex below the vehicle's wheel count.
Component* VehiclesModule::GetWheelCollider(PhysicsKit::KitVehicleNoDrive& vehicle, int32_t wheelIndex)
{
    if (wheelIndex < 0)
        return nullptr;
    return static_cast<WheelCollider*>(vehicle.mWheelsDynData.getUserData(uint32_t(wheelIndex)));
}

void VehiclesModule::InitKit()
{
    if (PhysicsKit::KitPhysics* physics = GetPhysicsSDK())
        PhysicsKit::KitInitVehicleSDK(*physics);
}

// Carves one aligned block into header, results and hits, then builds the query on them. Call
// ReleaseBatch first, since the old pointers are overwritten. On failure `batchQuery` stays null
// and `capacity` 0; a block already allocated is kept until the next ReleaseBatch.
void VehiclesModule::CreateBatch(uint32_t newCapacity)
{
    PhysicsKit::KitScene* scene = GetPhysicsScene();
    if (scene == nullptr || newCapacity == 0)
        return;
    // Rounds the header up to a multiple of 16 so the results start on a 16-byte boundary; a
    // 40-byte header would take 48.
    const size_t header = (sizeof(BatchHeader) + 15) & ~size_t(15);
    batchMemory = MALLOC_ALIGNED(kMemPhysics, BatchBlockSize(header, newCapacity), 16);
    if (batchMemory == nullptr)
        return;
    auto* record = new (batchMemory) BatchHeader();
    unsigned char* bytes = static_cast<unsigned char*>(batchMemory);
    record->results = new (bytes + header) PhysicsKit::KitRaycastQueryResult[newCapacity];
    record->hits = new (bytes + header + sizeof(PhysicsKit::KitRaycastQueryResult) * newCapacity)
        PhysicsKit::KitRaycastHit[newCapacity];
    record->preFilter = &SuspensionRayPreFilter;
    record->unused0 = nullptr;
    record->unused1 = nullptr;
    record->capacity = newCapacity;
    PhysicsKit::KitBatchQueryDesc desc;
    desc.userRaycastResultBuffer = record->results;
    desc.userRaycastHitBuffer = record->hits;
    desc.maxRaycasts = newCapacity;
    desc.preFilterShader = record->preFilter;
    batchQuery = PhysicsKit::KitCreateBatchQuery(*scene, desc);
    capacity = batchQuery != nullptr ? newCapacity : 0;
}

void VehiclesModule::ReleaseBatch()
{
    // The query goes before the block, because it was given buffers that lie inside it. Resetting
    // the fields makes repeated calls harmless.
    if (batchQuery != nullptr)
        batchQuery->release();
    batchQuery = nullptr;
    if (batchMemory != nullptr)
        FREE_WITH_LABEL(kMemPhysics, batchMemory);
    batchMemory = nullptr;
    capacity = 0;
}

// Expects the vehicle lists to be empty, as ReleaseSceneResources leaves them, because the slot
// count restarts at 0. An existing friction table is kept.
void VehiclesModule::CreateSceneResources()
{
    vehicles.reserve(kVehicleListReserve);
    wheelQueryResults.reserve(kVehicleListReserve);
    dirtyList.reserve(kVehicleListReserve);
    dirtyBits.assign(kVehicleListReserve, false);
    totalWheelSlots = 0;
    ReleaseBatch();
    CreateBatch(kVehicleBatchInitialCapacity);
    if (frictionPairs == nullptr)
    {
        frictionPairs = PhysicsKit::KitVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);
        const PhysicsKit::KitMaterial* materials[1] = {nullptr};
        const uint32_t surfaceTypes[1] = {0};
        frictionPairs->setup(1, 1, materials, surfaceTypes);
    }
}

void VehiclesModule::ReleaseSceneResources()
{
    ReleaseBatch();
    if (frictionPairs != nullptr)
        frictionPairs->release();
    frictionPairs = nullptr;
    // Bodies and wheels forget the vehicles that go here.
    for (PhysicsKit::KitVehicleNoDrive* vehicle : vehicles)
    {
        // Wheels and body are reached through the vehicle, so they are detached before it is
        // freed. The query result array held by the body is deleted here, before SetVehicleState
        // drops the pointer to it.
        for (uint32_t i = 0; i < vehicle->getNbWheels(); ++i)
            if (auto* wheel = static_cast<WheelCollider*>(vehicle->mWheelsDynData.getUserData(i)))
                wheel->ForgetVehicle();
        if (Rigidbody* body = BodyOf(*vehicle))
        {
            delete[] body->GetVehicleQueryResults();
            body->SetVehicleState(nullptr, nullptr, -1);
        }
        vehicle->free();
    }
    vehicles.clear();
    wheelQueryResults.clear();
    dirtyList.clear();
    dirtyBits.clear();
    totalWheelSlots = 0;
}

// Clears the lists without freeing any vehicle, so ReleaseSceneResources has to come first.
void VehiclesModule::CloseKit()
{
    vehicles.clear();
    wheelQueryResults.clear();
    dirtyList.clear();
    PhysicsKit::KitCloseVehicleSDK();
}

int32_t VehiclesModule::RegisterVehicle(PhysicsKit::KitVehicleNoDrive& vehicle, uint32_t wheelCount,
                                        PhysicsKit::KitWheelQueryResult* results)
{
    // Adding 3 and rounding down reserves wheels in whole groups of four: 6 wheels on top of 4
    // slots give 13, rounded to 12.
    totalWheelSlots = RoundDownToFour(wheelCount + totalWheelSlots + 3);
    const int32_t index = int32_t(vehicles.size());
    vehicles.push_back(&vehicle);
    wheelQueryResults.push_back(PhysicsKit::KitVehicleWheelQueryResults{results, wheelCount});
    MarkVehicleDirty(index);
    return index;
}

// Does nothing unless `index` really holds this vehicle. The vehicle itself is not freed here.
void VehiclesModule::UnregisterVehicle(PhysicsKit::KitVehicleNoDrive& vehicle, int32_t index)
{
    if (index < 0 || size_t(index) >= vehicles.size() || vehicles[size_t(index)] != &vehicle)
        return;
    const uint32_t wheels = vehicle.getNbWheels();
    // Rounding down after the subtraction gives back the whole group: 12 slots less 6 wheels is 6,
    // rounded to 4, which undoes the registration.
    totalWheelSlots = RoundDownToFour(totalWheelSlots > wheels ? totalWheelSlots - wheels : 0);
    const size_t last = vehicles.size() - 1;
    if (size_t(index) != last)
    {
        vehicles[size_t(index)] = vehicles[last];
        wheelQueryResults[size_t(index)] = wheelQueryResults[last];
        if (Rigidbody* body = BodyOf(*vehicles[size_t(index)]))
            body->SetVehicleIndex(index);
        // The moved vehicle's shapes and rays still carry the old tag. If index 1 of 4 is removed,
        // vehicle 3 takes its place and its tag must change from 4 to 2.
        MarkVehicleDirty(index);
    }
    SetDirtyBit(int32_t(last), false);
    vehicles.pop_back();
    wheelQueryResults.pop_back();
}

VehiclesModule* GetVehiclesModuleImpl()
{
    return s_Module != nullptr && GetVehiclesModule() == s_Module ? s_Module : nullptr;
}

// Repeated calls reuse the module and run InitKit again. An interface that is already registered
// is not replaced.
void StartVehiclesModule()
{
    if (s_Module == nullptr)
        s_Module = new VehiclesModule();
    if (GetVehiclesModule() == nullptr)
        SetVehiclesModule(s_Module);
    s_Module->InitKit();
}

void StopVehiclesModule()
{
    if (s_Module == nullptr)
        return;
    // Vehicles are freed while the kit is still open, and the registration is withdrawn before the
    // delete so that it never points to a destroyed module.
    s_Module->ReleaseSceneResources();
    s_Module->CloseKit();
    if (GetVehiclesModule() == s_Module)
        SetVehiclesModule(nullptr);
    delete s_Module;
    s_Module = nullptr;
}
