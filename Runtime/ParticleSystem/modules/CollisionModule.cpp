#include "Runtime/ParticleSystem/modules/CollisionModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleCollisionVoxelCache.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSubEmitters.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/ParticleSystem/modules/SubModule.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kMinRadiusScale = 0.0001f;
constexpr float kMinVoxelSize = 0.0001f;
// The radius scale version-2 world collision in 3D always had.
constexpr float kLegacyWorldRadiusScale = 0.01f;
constexpr float kNormalEpsilon = 1e-5f;
// The smallest step along the normal a cached hit is accepted for (2^-23).
constexpr float kMinCachedApproach = 1.1920929e-07f;
constexpr uint32_t kLegacyUpperLayersBit = 0x20u;
constexpr uint32_t kUpperLayers = 0xFFFF0000u;

const char* const kPropertyNames[kCollisionModulePropertyCount] = {
    "CollisionModule.enabled",
    "CollisionModule.m_Dampen.scalar",
    "CollisionModule.m_Dampen.minScalar",
    "CollisionModule.m_Bounce.scalar",
    "CollisionModule.m_Bounce.minScalar",
    "CollisionModule.m_EnergyLossOnCollision.scalar",
    "CollisionModule.m_EnergyLossOnCollision.minScalar",
    "CollisionModule.minKillSpeed",
    "CollisionModule.maxKillSpeed",
    "CollisionModule.collidesWithDynamic",
    "CollisionModule.radiusScale",
    "CollisionModule.colliderForce"};

void SeedOfZero(XorshiftRandomX4& random)
{
    const uint32_t seeds[4] = {0, 0, 0, 0};
    RandomX4Seed(random, seeds);
    // RandomX4Seed spreads the lanes apart; the module's first state is seed 0 in every lane.
    for (int lane = 1; lane < 4; ++lane)
    {
        random.x[lane] = random.x[0];
        random.y[lane] = random.y[0];
        random.z[lane] = random.z[0];
        random.w[lane] = random.w[0];
    }
}

// (normal, d) scaled so that the normal has unit length (left as it is when it is shorter than the
// epsilon).
void NormalizePlane(Vector3f& normal, float& d)
{
    const float length = Magnitude(normal);
    if (!(length > kNormalEpsilon))
        return;
    const float inverse = 1.0f / length;
    normal *= inverse;
    d *= inverse;
}

bool IsWorldSpace(const ParticleSystemParameters& p)
{
    return p.moveWithTransform == kParticleSimulationSpaceWorld;
}

Vector3f Reflect(const Vector3f& v, const Vector3f& n)
{
    return v - n * (2.0f * Dot(n, v));
}

// The response to one vector: reflected, dampened, then its normal part scaled by the bounce factor.
Vector3f Respond(const Vector3f& v, const Vector3f& n, float dampenFactor, float bounceFactor)
{
    const Vector3f d = Reflect(v, n) * dampenFactor;
    return d - n * (bounceFactor * Dot(n, d));
}
} // namespace

float CollisionParticleSize(const ParticleStorage& storage, size_t i)
{
    const ParticleFloatArray* size = storage.usesSize ? storage.size : storage.startSize;
    float s = size[0][i];
    if (storage.uses3DSize)
        s = std::max({s, size[1][i], size[2][i]});
    return s;
}

Vector3f CollisionParticleVelocity(const ParticleStorage& storage, size_t i)
{
    Vector3f v(storage.velocity[0][i] + storage.animatedVelocity[0][i],
               storage.velocity[1][i] + storage.animatedVelocity[1][i],
               storage.velocity[2][i] + storage.animatedVelocity[2][i]);
    if (storage.usesSpeedMultiplier)
        v *= storage.speedMultiplier[i];
    return v;
}

// ---- Data ------------------------------------------------------------------------------------------

CollisionModule::CollisionModule(MemLabelId label)
    : m_Dampen(label), m_Bounce(label), m_EnergyLossOnCollision(label)
{
    MinMaxCurveInit(m_Dampen, kCurveModeConstant, 1.0f);
    MinMaxCurveInit(m_Bounce, kCurveModeConstant, 1.0f);
    MinMaxCurveInit(m_EnergyLossOnCollision, kCurveModeConstant, 1.0f);
    SeedOfZero(random);
    Reset();
}

CollisionModule::~CollisionModule()
{
    DeleteWithLabel(voxelCache, kMemParticles);
}

CollisionModule::CollisionModule(const CollisionModule& other)
    : ParticleSystemModule(other), type(other.type), collisionMode(other.collisionMode),
      colliderForce(other.colliderForce),
      multiplyColliderForceByCollisionAngle(other.multiplyColliderForceByCollisionAngle),
      multiplyColliderForceByParticleSpeed(other.multiplyColliderForceByParticleSpeed),
      multiplyColliderForceByParticleSize(other.multiplyColliderForceByParticleSize),
      m_Dampen(other.m_Dampen), m_Bounce(other.m_Bounce),
      m_EnergyLossOnCollision(other.m_EnergyLossOnCollision), minKillSpeed(other.minKillSpeed),
      maxKillSpeed(other.maxKillSpeed), radiusScale(other.radiusScale),
      collidesWithDynamic(other.collidesWithDynamic), maxCollisionShapes(other.maxCollisionShapes),
      interiorCollisions(other.interiorCollisions), collidesWith(other.collidesWith), quality(other.quality),
      voxelSize(other.voxelSize), collisionMessages(other.collisionMessages), random(other.random)
{
    for (int i = 0; i < kCollisionMaxPlanes; ++i)
        planes[i] = other.planes[i];
}

CollisionModule& CollisionModule::operator=(const CollisionModule& other)
{
    if (this == &other)
        return *this;
    ParticleSystemModule::operator=(other);
    type = other.type;
    collisionMode = other.collisionMode;
    colliderForce = other.colliderForce;
    multiplyColliderForceByCollisionAngle = other.multiplyColliderForceByCollisionAngle;
    multiplyColliderForceByParticleSpeed = other.multiplyColliderForceByParticleSpeed;
    multiplyColliderForceByParticleSize = other.multiplyColliderForceByParticleSize;
    m_Dampen = other.m_Dampen;
    m_Bounce = other.m_Bounce;
    m_EnergyLossOnCollision = other.m_EnergyLossOnCollision;
    minKillSpeed = other.minKillSpeed;
    maxKillSpeed = other.maxKillSpeed;
    radiusScale = other.radiusScale;
    collidesWithDynamic = other.collidesWithDynamic;
    maxCollisionShapes = other.maxCollisionShapes;
    interiorCollisions = other.interiorCollisions;
    collidesWith = other.collidesWith;
    quality = other.quality;
    voxelSize = other.voxelSize;
    collisionMessages = other.collisionMessages;
    for (int i = 0; i < kCollisionMaxPlanes; ++i)
        planes[i] = other.planes[i];
    random = other.random;
    return *this;
}

void CollisionModule::Reset()
{
    CollisionModuleReset(*this);
}

void CollisionModuleReset(CollisionModule& m)
{
    m.enabled = false;
    m.type = kParticleCollisionPlanes;
    m.collisionMode = kParticleCollision3D;
    m.colliderForce = 0.0f;
    m.multiplyColliderForceByCollisionAngle = true;
    m.multiplyColliderForceByParticleSpeed = false;
    m.multiplyColliderForceByParticleSize = false;
    MinMaxCurveInit(m.m_Dampen, kCurveModeConstant, 0.0f);
    MinMaxCurveInit(m.m_Bounce, kCurveModeConstant, 1.0f);
    MinMaxCurveInit(m.m_EnergyLossOnCollision, kCurveModeConstant, 0.0f);
    m.minKillSpeed = 0.0f;
    m.maxKillSpeed = 10000.0f;
    m.radiusScale = 1.0f;
    m.collidesWithDynamic = true;
    m.maxCollisionShapes = 256;
    m.interiorCollisions = false;
    m.collidesWith = 0xFFFFFFFFu;
    m.quality = 0;
    m.voxelSize = 0.5f;
    m.collisionMessages = false;
}

bool CollisionModuleStoredEqual(const CollisionModule& a, const CollisionModule& b)
{
    for (int i = 0; i < kCollisionMaxPlanes; ++i)
        if (!(a.planes[i] == b.planes[i]))
            return false;
    return a.enabled == b.enabled && a.type == b.type && a.collisionMode == b.collisionMode &&
           a.colliderForce == b.colliderForce &&
           a.multiplyColliderForceByCollisionAngle == b.multiplyColliderForceByCollisionAngle &&
           a.multiplyColliderForceByParticleSpeed == b.multiplyColliderForceByParticleSpeed &&
           a.multiplyColliderForceByParticleSize == b.multiplyColliderForceByParticleSize &&
           MinMaxCurveEquals(a.m_Dampen, b.m_Dampen) && MinMaxCurveEquals(a.m_Bounce, b.m_Bounce) &&
           MinMaxCurveEquals(a.m_EnergyLossOnCollision, b.m_EnergyLossOnCollision) &&
           a.minKillSpeed == b.minKillSpeed && a.maxKillSpeed == b.maxKillSpeed &&
           a.radiusScale == b.radiusScale && a.collidesWithDynamic == b.collidesWithDynamic &&
           a.maxCollisionShapes == b.maxCollisionShapes && a.interiorCollisions == b.interiorCollisions &&
           a.collidesWith == b.collidesWith && a.quality == b.quality && a.voxelSize == b.voxelSize &&
           a.collisionMessages == b.collisionMessages;
}

void CollisionModuleResetSeed(CollisionModule& module, const ParticleSystemParameters& parameters)
{
    const uint32_t seed = parameters.randomSeed;
    RandomX4Seed(module.random, &seed);
}

// ---- Stored form -----------------------------------------------------------------------------------

template <class TransferFunction>
void CollisionLayerMask::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kCollisionLayerMaskTransferVersion);
    transfer.Transfer(bits, "m_Bits", 0x400001);
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        if (transfer.IsVersionSmallerOrEqual(1) && (bits & kLegacyUpperLayersBit) != 0)
            bits |= kUpperLayers;
    }
}

template <class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kCollisionModuleTransferVersion);
    TransferEnabled(transfer);
    transfer.Transfer(type, "type");
    type = ClampParticleInt(type, kParticleCollisionPlanes, kParticleCollisionWorld);
    transfer.Transfer(collisionMode, "collisionMode");
    collisionMode = ClampParticleInt(collisionMode, kParticleCollision3D, kParticleCollision2D);
    transfer.Transfer(colliderForce, "colliderForce");
    colliderForce = ClampParticleFloatMin(colliderForce, 0.0f);
    transfer.Transfer(multiplyColliderForceByParticleSize, "multiplyColliderForceByParticleSize");
    transfer.Transfer(multiplyColliderForceByParticleSpeed, "multiplyColliderForceByParticleSpeed");
    transfer.Transfer(multiplyColliderForceByCollisionAngle, "multiplyColliderForceByCollisionAngle");
    transfer.Align();
    static const char* const kPlaneNames[kCollisionMaxPlanes] = {"plane0", "plane1", "plane2",
                                                                 "plane3", "plane4", "plane5"};
    for (int i = 0; i < kCollisionMaxPlanes; ++i)
        transfer.Transfer(planes[i], kPlaneNames[i]);
    transfer.Transfer(m_Dampen, "m_Dampen");
    MinMaxCurveSetScalarClampedUnit(m_Dampen);
    transfer.Transfer(m_Bounce, "m_Bounce");
    MinMaxCurveSetScalarClampedBounce(m_Bounce);
    transfer.Transfer(m_EnergyLossOnCollision, "m_EnergyLossOnCollision");
    MinMaxCurveSetScalarClampedUnit(m_EnergyLossOnCollision);
    transfer.Transfer(minKillSpeed, "minKillSpeed");
    minKillSpeed = ClampParticleFloatMin(minKillSpeed, 0.0f);
    transfer.Transfer(maxKillSpeed, "maxKillSpeed");
    maxKillSpeed = ClampParticleFloatMin(maxKillSpeed, 0.0f);
    transfer.Transfer(radiusScale, "radiusScale");
    radiusScale = ClampParticleFloatMin(radiusScale, kMinRadiusScale);
    CollisionLayerMask mask{collidesWith};
    transfer.Transfer(mask, "collidesWith");
    transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
    maxCollisionShapes = std::max(maxCollisionShapes, 0);
    transfer.Transfer(quality, "quality");
    quality = ClampParticleInt(quality, 0, 2);
    transfer.Transfer(voxelSize, "voxelSize");
    voxelSize = ClampParticleFloatMin(voxelSize, kMinVoxelSize);
    transfer.Transfer(collisionMessages, "collisionMessages");
    transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
    transfer.Transfer(interiorCollisions, "interiorCollisions");
    transfer.Align();

    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // That form kept plain numbers; a missing one leaves the curve's scalar as it is.
            const struct
            {
                const char* name;
                MinMaxCurve* curve;
                float hi;
            } kPlain[] = {{"dampen", &m_Dampen, 1.0f},
                          {"bounce", &m_Bounce, kParticleCurveBounceLimit},
                          {"energyLossOnCollision", &m_EnergyLossOnCollision, 1.0f}};
            for (const auto& field : kPlain)
            {
                float value = field.curve->scalar;
                transfer.Transfer(value, field.name);
                field.curve->scalar = value;
                MinMaxCurveUpdateOptimized(*field.curve);
                MinMaxCurveSetScalarClamped(*field.curve, 0.0f, field.hi);
            }
        }
        if (transfer.IsVersionSmallerOrEqual(2) && type == kParticleCollisionWorld &&
            collisionMode == kParticleCollision3D)
            radiusScale = kLegacyWorldRadiusScale;
    }
}

INSTANTIATE_TRANSFER(CollisionLayerMask)
INSTANTIATE_TRANSFER(CollisionModule)

// ---- Properties ------------------------------------------------------------------------------------

namespace
{
struct CurveProperty
{
    MinMaxCurve* curve = nullptr;
    bool minSide = false;
    float hi = 1.0f;
};

CurveProperty PropertyCurve(CollisionModule& m, int index)
{
    switch (index)
    {
        case 1:
        case 2:
            return {&m.m_Dampen, index == 2, 1.0f};
        case 3:
        case 4:
            return {&m.m_Bounce, index == 4, kParticleCurveBounceLimit};
        case 5:
        case 6:
            return {&m.m_EnergyLossOnCollision, index == 6, 1.0f};
        default:
            return {};
    }
}
} // namespace

const char* CollisionModulePropertyName(int index)
{
    return index >= 0 && index < kCollisionModulePropertyCount ? kPropertyNames[index] : nullptr;
}

float CollisionModulePropertyGet(const CollisionModule& module, int index)
{
    switch (index)
    {
        case 0:
            return module.enabled ? 1.0f : 0.0f;
        case 7:
            return module.minKillSpeed;
        case 8:
            return module.maxKillSpeed;
        case 9:
            return module.collidesWithDynamic ? 1.0f : 0.0f;
        case 10:
            return module.radiusScale;
        case 11:
            return module.colliderForce;
        default:
            break;
    }
    const CurveProperty p = PropertyCurve(const_cast<CollisionModule&>(module), index);
    if (p.curve == nullptr)
        return 0.0f;
    return p.minSide ? p.curve->minScalar : p.curve->scalar;
}

void CollisionModulePropertySet(CollisionModule& module, int index, float value)
{
    const bool on = value > 0.001f || value < -0.001f;
    switch (index)
    {
        case 0:
            module.enabled = on;
            return;
        case 7:
            module.minKillSpeed = ClampParticleFloatMin(value, 0.0f);
            return;
        case 8:
            module.maxKillSpeed = ClampParticleFloatMin(value, 0.0f);
            return;
        case 9:
            module.collidesWithDynamic = on;
            return;
        case 10:
            module.radiusScale = ClampParticleFloatMin(value, kMinRadiusScale);
            return;
        case 11:
            module.colliderForce = ClampParticleFloatMin(value, 0.0f);
            return;
        default:
            break;
    }
    const CurveProperty p = PropertyCurve(module, index);
    if (p.curve == nullptr)
        return;
    if (p.minSide)
    {
        p.curve->minScalar = value;
    }
    else
    {
        p.curve->scalar = value;
        MinMaxCurveUpdateOptimized(*p.curve);
    }
    MinMaxCurveSetScalarClamped(*p.curve, 0.0f, p.hi);
}

// ---- Step preparation (main thread) ----------------------------------------------------------------

void CollisionModulePrepareStep(CollisionModule& module, ParticleUpdateJob& job)
{
    job.collisionPlanes.resize(0);
    if (module.type == kParticleCollisionWorld && module.quality >= 1 && module.voxelCache == nullptr)
        module.voxelCache = NEW_WITH_LABEL(ParticleCollisionVoxelCache, kMemParticles)(kMemParticles);
    if (module.type != kParticleCollisionPlanes)
        return;
    for (const PPtr<Transform>& reference : module.planes)
    {
        Transform* transform = reference;
        if (transform == nullptr)
            continue;
        CollisionPlane plane;
        plane.normal = RotateVector(transform->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
        plane.d = -Dot(plane.normal, transform->GetPosition());
        NormalizePlane(plane.normal, plane.d);
        plane.instanceID = transform->GetInstanceID();
        job.collisionPlanes.push_back(plane);
    }
}

void CollisionModuleTransformPlanes(const CollisionModule& module, ParticleUpdateJob& job)
{
    if (module.type != kParticleCollisionPlanes || IsWorldSpace(*job.parameters) ||
        job.collisionPlanes.empty())
        return;
    const Matrix4x4f& w = job.state->worldToLocal;
    for (CollisionPlane& plane : job.collisionPlanes)
    {
        Vector3f n = w.MultiplyVector3(plane.normal);
        const float length = Magnitude(n);
        n = length > kNormalEpsilon ? n * (1.0f / length) : Vector3f(0.0f, 0.0f, 1.0f);
        const Vector3f point = w.MultiplyPoint3(plane.normal * -plane.d);
        plane.normal = n;
        plane.d = -Dot(n, point);
        NormalizePlane(plane.normal, plane.d);
    }
}

void CollisionModuleReleasePlanes(ParticleUpdateJob& job)
{
    job.collisionPlanes.clear();
}

// ---- The step's pass -------------------------------------------------------------------------------

CollisionParameters CollisionModuleMakeParameters(CollisionModule& module, const ParticleUpdateJob& job,
                                                  const ParticleStorage& storage, size_t first)
{
    CollisionParameters c;
    c.bounce = &module.m_Bounce;
    c.energyLoss = &module.m_EnergyLossOnCollision;
    c.dampen = &module.m_Dampen;
    c.minKillSpeedSquared = module.minKillSpeed * module.minKillSpeed;
    c.maxKillSpeedSquared = module.maxKillSpeed * module.maxKillSpeed;
    for (float& lane : c.radiusScale)
        lane = module.radiusScale * 0.5f;
    c.world = module.type != kParticleCollisionPlanes;
    c.voxelCache = c.world && module.quality >= 1 ? module.voxelCache : nullptr;
    c.raycast = module.collisionMode == kParticleCollision3D ? GetIRaycast() : nullptr;
    c.physics2D = module.collisionMode == kParticleCollision2D ? GetPhysicsManager2D() : nullptr;
    const ParticleSystemState& s = *job.state;
    const size_t count = storage.GetParticleCount();
    c.budget = std::max(s.collisionQueryBudget, 0);
    const size_t next = size_t(std::max(s.nextCollisionIndex, 0));
    c.firstBudgetIndex = next < count ? std::max(next, first) : first;
    c.voxelSize = module.voxelSize;
    c.layerMask = module.collidesWith;
    c.maxCollisionShapes = module.maxCollisionShapes;
    c.colliderForce = module.colliderForce;
    c.dynamicColliders = module.quality == 0 && module.collidesWithDynamic;
    c.multiplyColliderForceByParticleSize = module.multiplyColliderForceByParticleSize;
    c.multiplyColliderForceByParticleSpeed = module.multiplyColliderForceByParticleSpeed;
    c.multiplyColliderForceByCollisionAngle = module.multiplyColliderForceByCollisionAngle;
    return c;
}

void CollisionModuleUpdate(CollisionModule& module, ParticleUpdateJob& job, ParticleStorage& storage,
                           size_t first, const float deltaTime[4])
{
    const size_t count = storage.GetParticleCount();
    if (first >= count)
        return;
    SetCollectCollisionEvents(storage, module.collisionMessages);
    const CollisionParameters parameters = CollisionModuleMakeParameters(module, job, storage, first);
    ParticleCollisionRecords records(kMemTempJobAlloc);
    records.reserve(std::min<size_t>(count, 32));
    CollisionModuleFindCollisions(records, job, parameters, storage, first, deltaTime);
    if (records.empty())
        return;
    CollisionModuleRespond(records, job, storage, parameters, module.random, deltaTime);
    if (storage.collectCollisionEvents)
        SortCollisionEvents(storage);
}

void CollisionModuleFindCollisions(ParticleCollisionRecords& records, ParticleUpdateJob& job,
                                   const CollisionParameters& parameters, ParticleStorage& storage,
                                   size_t first, const float deltaTime[4])
{
    if (!parameters.world)
        CollisionModuleFindPlaneCollisions(records, job, storage, parameters, first);
    else if (parameters.raycast != nullptr || parameters.physics2D != nullptr)
        CollisionModuleFindWorldCollisions(records, job, storage, parameters, first, deltaTime);
}

void CollisionModuleFindPlaneCollisions(ParticleCollisionRecords& records, const ParticleUpdateJob& job,
                                        const ParticleStorage& storage, const CollisionParameters& parameters,
                                        size_t first)
{
    const CollisionPlane* planes = job.collisionPlanes.data();
    const size_t planeCount = job.collisionPlanes.size();
    if (planeCount == 0)
        return;
    const size_t count = storage.GetParticleCount();
    for (size_t i = first; i < count; ++i)
    {
        const Vector3f p(storage.position[0][i], storage.position[1][i], storage.position[2][i]);
        const Vector3f v = CollisionParticleVelocity(storage, i);
        const float radius = CollisionParticleSize(storage, i) * parameters.radiusScale[0];
        for (size_t k = 0; k < planeCount; ++k)
        {
            const CollisionPlane& plane = planes[k];
            const float dist = Dot(plane.normal, p) + plane.d;
            if (dist > radius)
                continue;
            const float u = Dot(plane.normal, v);
            if (u == 0.0f)
                continue;
            ParticleCollisionRecord record;
            record.particle = uint32_t(i);
            record.position = p;
            record.velocity = v;
            record.normal = plane.normal;
            record.contact = p + v * ((radius - dist) / u);
            record.colliderInstanceID = plane.instanceID;
            record.otherInstanceID = plane.instanceID;
            records.push_back(record);
            break;
        }
    }
}

void SortCollisionEvents(ParticleStorage& storage)
{
    std::sort(storage.collisionEvents.begin(), storage.collisionEvents.end(),
              [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b)
              { return a.otherInstanceID < b.otherInstanceID; });
}

// ---- The response ----------------------------------------------------------------------------------

namespace
{
// The three per-record curve values at normalised time 0, four records at a time: the generator
// advances three times per group whatever the curve modes.
void EvaluateResponseCurves(const CollisionParameters& parameters, XorshiftRandomX4& random, size_t padded,
                            float* bounceFactor, float* lifetimeLoss, float* dampenFactor)
{
    const MinMaxCurve* curves[3] = {parameters.bounce, parameters.energyLoss, parameters.dampen};
    float* outputs[3] = {bounceFactor, lifetimeLoss, dampenFactor};
    for (size_t k = 0; k < padded; k += 4)
    {
        for (int c = 0; c < 3; ++c)
        {
            alignas(16) uint32_t words[4];
            RandomX4Step(random, words);
            const MinMaxCurve& curve = *curves[c];
            float* out = outputs[c] + k;
            if (curve.GetMode() == kCurveModeConstant)
            {
                // No draw is read: the value is the scalar in every lane.
                const float value = c == 1 ? curve.scalar : 1.0f - curve.scalar;
                out[0] = out[1] = out[2] = out[3] = value;
                continue;
            }
            for (int lane = 0; lane < 4; ++lane)
            {
                const float r = float(words[lane] & 0x7FFFFFu) * (1.0f / 8388607.0f);
                const float value = MinMaxCurveEvaluate(curve, 0.0f, r);
                out[lane] = c == 1 ? value : 1.0f - value;
            }
        }
    }
}
} // namespace

void CollisionModuleRespond(const ParticleCollisionRecords& records, ParticleUpdateJob& job,
                            ParticleStorage& storage, const CollisionParameters& parameters,
                            XorshiftRandomX4& random, const float deltaTime[4])
{
    const size_t n = records.size();
    if (n == 0)
        return;
    const size_t padded = (n + 3) & ~size_t{3};
    alignas(16) float stackScratch[3 * kCollisionStackRecords];
    float* scratch = stackScratch;
    if (padded > kCollisionStackRecords)
    {
        scratch = static_cast<float*>(MALLOC_ALIGNED(kMemTempJobAlloc, 3 * padded * sizeof(float), 16));
        if (scratch == nullptr)
            return;
    }
    float* bounceFactor = scratch;
    float* lifetimeLoss = scratch + padded;
    float* dampenFactor = scratch + 2 * padded;
    EvaluateResponseCurves(parameters, random, padded, bounceFactor, lifetimeLoss, dampenFactor);

    const size_t count = storage.GetParticleCount();
    const float dt = deltaTime[0];
    const bool worldSpace = IsWorldSpace(*job.parameters);
    const Matrix4x4f& localToWorld = job.state->localToWorld;
    const size_t collisionEntries = job.subEmitters[kSubEmitterCollision].size();
    for (size_t r = n; r-- > 0;)
    {
        const ParticleCollisionRecord& record = records[r];
        const size_t i = record.particle;
        if (i >= count)
            continue;
        const Vector3f p(storage.position[0][i], storage.position[1][i], storage.position[2][i]);
        const Vector3f v = CollisionParticleVelocity(storage, i);
        const Vector3f& normal = record.normal;
        Vector3f contact = record.contact;
        if (parameters.voxelCache != nullptr)
        {
            // A remembered hit counts only when this step's path crossed the remembered surface.
            const Vector3f step = v * dt;
            const float s = Dot(normal, step);
            if (!(s < 0.0f) || std::fabs(s) < kMinCachedApproach)
                continue;
            const Vector3f p0 = p - step;
            const float t = Dot(normal, contact - p0) / s;
            if (!(t >= 0.0f && t <= 1.0f))
                continue;
            contact = p0 + step * t;
        }

        const float old = storage.agePercent[i];
        const float aged = old + lifetimeLoss[r] * 100.0f;
        storage.agePercent[i] = aged;
        const float speedSquared = SqrMagnitude(v);
        if (aged > 100.0f || speedSquared < parameters.minKillSpeedSquared ||
            speedSquared > parameters.maxKillSpeedSquared)
            storage.agePercent[i] = kParticleMaxAgePercent;

        const Vector3f position = contact + Respond(p - contact, normal, dampenFactor[r], bounceFactor[r]);
        Vector3f velocity = Respond(v, normal, dampenFactor[r], bounceFactor[r]);
        // A multiplier of 0 leaves nothing to divide by: the velocity stays as answered.
        if (storage.usesSpeedMultiplier && storage.speedMultiplier[i] != 0.0f)
            velocity *= 1.0f / storage.speedMultiplier[i];
        for (int axis = 0; axis < 3; ++axis)
        {
            storage.position[axis][i] = position[axis];
            storage.velocity[axis][i] = velocity[axis] - storage.animatedVelocity[axis][i];
        }
        if (old > 100.0f)
            continue;

        if (collisionEntries != 0)
        {
            const float a = std::clamp(aged * 0.01f, 0.0f, 1.0f);
            const float inverse = storage.invStartLifetime[i];
            const float ageSeconds = inverse > 0.0f ? a / inverse : 0.0f;
            for (size_t e = 0; e < collisionEntries; ++e)
            {
                EmissionState state;
                SubEmitterEventEmissionState(state, storage.randomSeed[i], job.state->emissionState.random.x);
                SubEmitterEvent(state, job, storage, ParticleSubEmitterEvent::kCollision, e, i, ageSeconds,
                                ageSeconds, a, 0.0f);
            }
        }

        if (storage.collectCollisionEvents && record.colliderInstanceID != 0)
        {
            ParticleCollisionEvent event;
            event.intersection = worldSpace ? contact : localToWorld.MultiplyPoint3(contact);
            event.normal = worldSpace ? normal : localToWorld.MultiplyVector3(normal);
            event.velocity = worldSpace ? v : localToWorld.MultiplyVector3(v);
            event.colliderInstanceID = record.colliderInstanceID;
            event.otherInstanceID = record.otherInstanceID;
            storage.collisionEvents.push_back(event);
        }
    }
    ParticleStorageResize(storage, count);
    if (scratch != stackScratch)
        FREE_WITH_LABEL(kMemTempJobAlloc, scratch);
}
