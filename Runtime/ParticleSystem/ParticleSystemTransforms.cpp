/*
 * Derives the run-time state that depends on a system's surroundings and prepares particle data
 * for drawing. GetTransformSource picks the transform that counts, and RefreshTransformBlock turns
 * it into the matrices, scales and emitter position that velocity and bounds read, so the refresh
 * comes first. The rigid body is likewise sampled before UpdateEmitterVelocity, which works on the
 * differences of the stored positions. UpdateBounds takes its box either from the module curves or
 * from the live particles. BuildRenderColors fills arrays owned by the caller, and the last
 * functions manage one transform-change registration shared by all systems.
 */
#include "Runtime/ParticleSystem/ParticleSystemTransforms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemProcedural.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/modules/ColorKernels.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
// Index of the registration and the bit position in the dispatch masks; negative while not
// registered.
int32_t gTransformInterest = -1;

// Null in gives null out, since dynamic_cast passes null through; an object that is no component,
// or a component without a game object, gives null too.
Transform* TransformOfComponent(Object* object)
{
    Component* component = dynamic_cast<Component*>(object);
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

Transform* OwnTransform(const ParticleSystem& system)
{
    GameObject* gameObject = system.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

// q normalised; the identity when it is (almost) zero.
Quaternionf NormalizedRotation(const Quaternionf& q)
{
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated comparison so that a NaN length also yields the identity. A quaternion
    // (0, 0, 0, 2) has squared length 4, is scaled by 0.5 and becomes (0, 0, 0, 1).
    if (!(lengthSquared > 1e-30f))
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    return Quaternionf(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

Vector3f Min3(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}

Vector3f Max3(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

float& Axis(Vector3f& v, int axis)
{
    return (&v.x)[axis];
}
} // namespace

// ---- The transform block ---------------------------------------------------------------------------

ParticleTransformSource GetTransformSource(const ParticleSystem& system, Transform** sourceTransform,
                                           bool resolve)
{
    // Cleared up front, so a caller reads null on the own-transform path and whenever resolve is
    // false.
    if (sourceTransform != nullptr)
        *sourceTransform = nullptr;
    const ShapeModule& shape = system.GetModules().shape;
    // Tested before the custom space, so a renderer shape wins when a system has both.
    if (shape.enabled && (shape.type == kShapeSpriteRenderer || shape.type == kShapeSkinnedMeshRenderer ||
                          shape.type == kShapeMeshRenderer))
    {
        if (resolve && sourceTransform != nullptr)
        {
            Object* renderer = nullptr;
            if (shape.type == kShapeMeshRenderer)
                renderer = shape.m_MeshRenderer.GetIfLoaded();
            else if (shape.type == kShapeSkinnedMeshRenderer)
                renderer = shape.m_SkinnedMeshRenderer.GetIfLoaded();
            else
                renderer = shape.m_SpriteRenderer.GetIfLoaded();
            *sourceTransform = TransformOfComponent(renderer);
        }
        // Returned even when the renderer is not loaded or has no transform; RefreshTransformBlock
        // then falls back to the system's own transform but keeps the scaling rule for renderer
        // shapes.
        return ParticleTransformSource::kShapeRenderer;
    }
    const ParticleSystemParameters& p = system.GetParameters();
    if (p.moveWithTransform == kParticleSimulationSpaceCustom)
    {
        if (resolve && sourceTransform != nullptr)
            *sourceTransform = p.moveWithCustomTransform;
        return ParticleTransformSource::kCustomSpace;
    }
    return ParticleTransformSource::kOwn;
}

// Rewrites the whole block from one transform: the shape renderer's when there is one, else the
// system's own. A custom space does not replace that transform here; it is applied afterwards as a
// change of space. The inverse and the emitter position come last because they depend on the final
// localToWorld.
void RefreshTransformBlock(ParticleSystem& system, ParticleTransformSource source, Transform& own,
                           Transform* sourceTransform)
{
    ParticleSystemState& s = system.GetState();
    const bool fromRenderer = source == ParticleTransformSource::kShapeRenderer && sourceTransform != nullptr;
    Transform& t = fromRenderer ? *sourceTransform : own;
    const TransformAccess access = t.GetAccess();
    const Quaternionf worldRotation = NormalizedRotation(TransformGetRotation(access));
    const Vector3f worldPosition = TransformGetPosition(access);

    const int32_t mode = system.GetParameters().scalingMode;
    // The mode decides where scale goes. Mode 0, and any renderer shape, takes the full hierarchy
    // matrix and gives the particles the lossy scale. Mode 1 uses the local scale alone for both,
    // ignoring the parents' scale. Any other mode leaves matrix and particles unscaled and hands
    // the lossy scale to the shape only.
    if (mode == 0 || source == ParticleTransformSource::kShapeRenderer)
    {
        TransformGetLocalToWorldMatrix(access, s.localToWorld);
        s.shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
        s.particleScale = TransformGetLossyScale(access);
    }
    else if (mode == 1)
    {
        const Vector3f localScale = TransformGetLocalScale(access);
        Matrix4x4fSetTR(s.localToWorld, worldPosition, worldRotation);
        Matrix4x4fScale(s.localToWorld, localScale);
        s.particleScale = localScale;
        s.shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
    }
    else
    {
        Matrix4x4fSetTR(s.localToWorld, worldPosition, worldRotation);
        s.particleScale = Vector3f(1.0f, 1.0f, 1.0f);
        s.shapeScale = TransformGetLossyScale(access);
    }
    s.emitterRotation = worldRotation;
    s.emitMatrix = s.localToWorld;

    if (source == ParticleTransformSource::kCustomSpace && sourceTransform != nullptr)
    {
        // Particles live in the custom transform's space: new ones are placed through the system's
        // placement within it, and that space maps them to the world.
        Matrix4x4f custom, inverse;
        TransformGetLocalToWorldMatrix(sourceTransform->GetAccess(), custom);
        Matrix4x4InvertAffine(custom, inverse);
        // Has to run while s.localToWorld still holds the emitter's placement, as the next line
        // replaces it. With the custom transform at x = 10 and the emitter at x = 12, both
        // unrotated and unscaled, emitMatrix places particles at x = 2 and localToWorld adds the
        // 10 back.
        Matrix4x4fMultiplyAffine(inverse, s.localToWorld, s.emitMatrix);
        s.localToWorld = custom;
    }

    QuaternionToMatrix(NormalizedRotation(TransformGetLocalRotation(access)), s.rotationBlock);
    // Inverts the final matrix; in a custom space that is the custom transform's, not the
    // emitter's.
    Matrix4x4InvertAffine(s.localToWorld, s.worldToLocal);
    s.emitterPosition = s.localToWorld.GetPosition();
}

void ParticleSystemRefreshTransforms(ParticleSystem& system)
{
    // Without a transform of its own the system keeps its previous block, even if a renderer or
    // custom transform exists.
    Transform* own = OwnTransform(system);
    if (own == nullptr)
        return;
    Transform* sourceTransform = nullptr;
    const ParticleTransformSource source = GetTransformSource(system, &sourceTransform, true);
    RefreshTransformBlock(system, source, *own, sourceTransform);
}

// Covers the three matrices and two scales only. Emitter position, emitter rotation and
// rotationBlock are not part of the save, so a restore leaves them at their current values.
ParticleSystemTransformSave ParticleSystemSaveTransforms(const ParticleSystemState& s)
{
    ParticleSystemTransformSave saved;
    std::memcpy(saved.localToWorld, s.localToWorld.m_Data, sizeof(saved.localToWorld));
    std::memcpy(saved.emitMatrix, s.emitMatrix.m_Data, sizeof(saved.emitMatrix));
    std::memcpy(saved.worldToLocal, s.worldToLocal.m_Data, sizeof(saved.worldToLocal));
    saved.shapeScale = s.shapeScale;
    saved.particleScale = s.particleScale;
    return saved;
}

void ParticleSystemRestoreTransforms(ParticleSystemState& s, const ParticleSystemTransformSave& saved)
{
    std::memcpy(s.localToWorld.m_Data, saved.localToWorld, sizeof(saved.localToWorld));
    std::memcpy(s.emitMatrix.m_Data, saved.emitMatrix, sizeof(saved.emitMatrix));
    std::memcpy(s.worldToLocal.m_Data, saved.worldToLocal, sizeof(saved.worldToLocal));
    s.shapeScale = saved.shapeScale;
    s.particleScale = saved.particleScale;
}

// ---- Emitter velocity ------------------------------------------------------------------------------

void UpdateRigidbodyVelocitySource(ParticleSystem& system, const ParticleSystemParameters& p,
                                   ParticleSystemState& s, bool playerRunning)
{
    const InheritVelocityModule& inherit = system.GetModules().inheritVelocity;
    // Stands before the early returns, so it happens whether or not a rigid body is in use.
    if (inherit.enabled && inherit.m_Mode == kInheritVelocityInitial)
        EnableInitialVelocity(system.GetParticles());
    GameObject* gameObject = system.GetGameObjectPtr();
    if (!playerRunning || !p.useRigidbodyForVelocity || gameObject == nullptr)
    {
        // Dropping the flag also makes a body found later start afresh, without a jump from its
        // old stored position.
        s.hasRigidbody = false;
        return;
    }
    Vector3f velocity(0.0f, 0.0f, 0.0f), position(0.0f, 0.0f, 0.0f);
    bool found = false;
    if (IPhysics* physics = GetIPhysics())
        found = physics->GetParticleEmitterRigidbody(*gameObject, velocity, position);
    // The 2D physics is asked only when the 3D one is absent or reports no body, so a 3D body
    // takes precedence.
    if (!found)
        if (IPhysics2D* physics2D = GetPhysicsManager2D())
            found = physics2D->GetParticleEmitterRigidbody2D(*gameObject, velocity, position);
    if (!found)
    {
        s.hasRigidbody = false;
        return;
    }
    // On the first update, or when a body has just appeared, the previous position equals the
    // current one and the body's motion counts as zero. This line reads both hasRigidbody and the
    // old rigidbodyPosition, so it must stay ahead of the assignments below.
    s.rigidbodyPreviousPosition = s.firstUpdatePending || !s.hasRigidbody ? position : s.rigidbodyPosition;
    s.rigidbodyPosition = position;
    s.rigidbodyVelocity = velocity;
    s.hasRigidbody = true;
}

// Divides by dt, so dt must not be zero. Both emitter positions must already belong to this step.
void UpdateEmitterVelocity(ParticleSystemState& s, float dt)
{
    const Vector3f moved = s.emitterPosition - s.previousEmitterPosition;
    if (!s.hasRigidbody)
    {
        s.emitterVelocity = moved * (1.0f / dt);
        return;
    }
    // The body's own motion is taken from its velocity; only the emitter's motion relative to the
    // body comes from the positions.
    const Vector3f bodyMoved = s.rigidbodyPosition - s.rigidbodyPreviousPosition;
    // Along one axis, with the emitter moved by 3, the body by 2, dt 0.5 and body velocity 4, the
    // result is (3 - 2) / 0.5 + 4 = 6. An emitter fixed to a body that only translates gets
    // exactly the body's velocity.
    s.emitterVelocity = (moved - bodyMoved) * (1.0f / dt) + s.rigidbodyVelocity;
}

// ---- Bounds ----------------------------------------------------------------------------------------

namespace
{
// The last particle copied into the padding entries up to the next multiple of four.
void PadToGroup(ParticleStorage& storage)
{
    const size_t count = storage.GetParticleCount();
    // Nothing to do for an empty or already full group, and no padding when the capacity does not
    // reach the rounded count. With 6 particles, entries 6 and 7 become copies of entry 5, and the
    // particle count stays 6.
    if (count == 0 || count % 4 == 0 || storage.GetCapacity() < ((count + 3) & ~size_t{3}))
        return;
    const size_t last = count - 1;
    const size_t end = (count + 3) & ~size_t{3};
    for (size_t i = count; i < end; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            storage.position[axis].data()[i] = storage.position[axis][last];
            storage.velocity[axis].data()[i] = storage.velocity[axis][last];
            storage.animatedVelocity[axis].data()[i] = storage.animatedVelocity[axis][last];
        }
        storage.startSize[0].data()[i] = storage.startSize[0][last];
        storage.agePercent.data()[i] = storage.agePercent[last];
    }
}

float UpperEnd(const MinMaxCurve& curve)
{
    return MinMaxCurveValueRange(curve).high;
}

// The largest size a particle may reach on any axis.
float ParticleExtent(const ParticleSystem& system, const ParticleStorage& storage,
                     const ParticleRendererBoundsInfo* r)
{
    const ParticleModuleSet& m = system.GetModules();
    const MinMaxCurve* start[3] = {&m.initial.startSize, &m.initial.startSizeY, &m.initial.startSizeZ};
    const MinMaxCurve* size[3] = {&m.size.curve, &m.size.y, &m.size.z};
    const MinMaxCurve* bySpeed[3] = {&m.sizeBySpeed.curve, &m.sizeBySpeed.y, &m.sizeBySpeed.z};
    // Without 3D sizes only the first curve of each kind counts.
    const int axes = storage.uses3DSize ? 3 : 1;
    // Starts from the recorded largest size, so the result never falls below it or below zero,
    // whatever the curves say.
    float extent = std::max(0.0f, system.GetState().maxParticleSize);
    for (int axis = 0; axis < axes; ++axis)
    {
        // Multiplies upper ends, which need not occur together: a start size up to 2 and a size
        // curve up to 1.5 give 3, even if no particle gets there.
        float v = UpperEnd(*start[axis]);
        if (m.size.enabled)
            v *= UpperEnd(*size[axis]);
        if (m.sizeBySpeed.enabled)
            v *= UpperEnd(*bySpeed[axis]);
        if (r != nullptr && r->meshes)
            v *= (&r->meshSize.x)[axis];
        extent = std::max(extent, v);
    }
    return extent;
}

// Bounds every particle the modules could produce, without reading any: each motion is taken at
// its extreme over the longest lifetime and added to the box. The incoming low and high are
// overwritten.
void ProceduralBounds(const ParticleSystem& system, const ParticleSystemState& s, Vector3f& low,
                      Vector3f& high, const ParticleRendererBoundsInfo* r)
{
    const ParticleModuleSet& m = system.GetModules();
    const float lifetime = UpperEnd(m.initial.startLifetime);
    const FloatRange speed = MinMaxCurveValueRange(m.initial.startSpeed);
    float travelLow = speed.low * lifetime, travelHigh = speed.high * lifetime;
    // Zero takes part because particles begin at the origin. Speeds from -2 to 5 over a lifetime
    // of 3 travel from -6 to 15 along z; speeds from 2 to 5 give 0 to 15.
    low = Vector3f(0.0f, 0.0f, std::min({0.0f, travelLow, travelHigh}));
    high = Vector3f(0.0f, 0.0f, std::max({0.0f, travelLow, travelHigh}));
    // The shape puts the particles' start on its own extent and their travel along its directions.
    if (m.shape.enabled)
        m.shape.CalculateBounds(low, high, s.shapeScale, travelLow, travelHigh);

    // Distance fallen from rest, half the acceleration times time squared: 10 downwards with
    // modifier 1 and lifetime 2 gives 20 downwards. Outside world space the vector is then turned
    // into simulation space, where the box lives.
    Vector3f fall = GetGravity(m.initial) * (0.5f * m.initial.gravityModifier.scalar * lifetime * lifetime);
    if (system.GetParameters().moveWithTransform != kParticleSimulationSpaceWorld)
        fall = s.worldToLocal.MultiplyVector3(fall);
    // Clamped against zero, so the fall stretches the box towards its end point without moving the
    // opposite side away from newborn particles.
    low = low + Min3(fall, Vector3f(0.0f, 0.0f, 0.0f));
    high = high + Max3(fall, Vector3f(0.0f, 0.0f, 0.0f));
    if (m.velocity.enabled)
    {
        Vector3f velocityLow, velocityHigh;
        m.velocity.GetDisplacementBounds(velocityLow, velocityHigh, s.worldToLocal, lifetime);
        low = low + velocityLow;
        high = high + velocityHigh;
    }
    if (m.force.enabled)
    {
        Vector3f forceLow, forceHigh;
        ForceModuleDisplacementBounds(m.force, forceLow, forceHigh, s.worldToLocal, lifetime);
        // Joins the box with its shifted copy, so a force range lying wholly on one side cannot
        // pull the other side inwards.
        low = Min3(low, low + forceLow);
        high = Max3(high, high + forceHigh);
    }

    if (r != nullptr && r->stretched)
    {
        const float sizeHigh = UpperEnd(m.initial.size3D ? m.initial.startSizeY : m.initial.startSize);
        // A top speed of 4, velocity scale 0.5, size 1 and length scale 2 give 4 * 0.5 + 1 * 2 =
        // 4, added on every side. The length part is left out when the top speed is practically
        // zero.
        const float e = speed.high > 0.000001f
                            ? speed.high * r->velocityScale + sizeHigh * std::fabs(r->lengthScale)
                            : speed.high * r->velocityScale;
        low = low - Vector3f(e, e, e);
        high = high + Vector3f(e, e, e);
    }
}

// Grows low and high over the live particles, so the caller must pass an inverted, infinite box
// and at least one particle to get a finite one.
void ParticleBounds(const ParticleStorage& storage, Vector3f& low, Vector3f& high,
                    const ParticleRendererBoundsInfo* r)
{
    const size_t count = storage.GetParticleCount();
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f p(storage.position[0][i], storage.position[1][i], storage.position[2][i]);
        low = Min3(low, p);
        high = Max3(high, p);
        if (r == nullptr || !r->stretched)
            continue;
        Vector3f v(storage.velocity[0][i] + storage.animatedVelocity[0][i],
                   storage.velocity[1][i] + storage.animatedVelocity[1][i],
                   storage.velocity[2][i] + storage.animatedVelocity[2][i]);
        const float lengthSquared = v.x * v.x + v.y * v.y + v.z * v.z;
        const float inverse = lengthSquared > 1e-30f ? 1.0f / std::sqrt(lengthSquared) : 0.0f;
        // Dividing the length part by the speed makes it independent of speed once multiplied by
        // v: at speed 2 with velocity scale 0.5, length scale 1 and size 3, the tail lies 2 * 0.5
        // + 3 = 4 behind. A particle at rest has inverse 0 and its tail falls on its position.
        const Vector3f tail = p - v * (r->velocityScale + r->lengthScale * storage.startSize[0][i] * inverse);
        low = Min3(low, tail);
        high = Max3(high, tail);
    }
    if (!storage.usesTrails)
        return;
    const TrailStore& trails = storage.trails;
    const size_t slots = size_t(std::max(trails.slots, 1));
    // The trail arrays may be shorter than the particle list; particles beyond them add no trail
    // point.
    const size_t tracked = std::min(count, trails.pointCount.size());
    for (size_t i = 0; i < tracked; ++i)
    {
        if (trails.pointCount[i] <= 0)
            continue;
        // Each particle owns a run of `slots` points: with 8 slots, particle 3 and oldest 5, the
        // index is 29. The clamp keeps the index within the particle's own run.
        const size_t oldest = i * slots + size_t(std::clamp(trails.oldest[i], 0, int32_t(slots) - 1));
        if (oldest >= trails.points.size())
            continue;
        low = Min3(low, trails.points[oldest].position);
        high = Max3(high, trails.points[oldest].position);
    }
}
} // namespace

void UpdateBounds(const ParticleSystem& system, ParticleStorage& storage, ParticleSystemState& s,
                  const ParticleRendererBoundsInfo* renderer)
{
    PadToGroup(storage);
    const bool world = system.GetParameters().moveWithTransform == kParticleSimulationSpaceWorld;
    Vector3f low(INFINITY, INFINITY, INFINITY), high(-INFINITY, -INFINITY, -INFINITY);
    // The curves describe the particles only while no script has changed them; after that the box
    // has to come from the particles themselves.
    if (s.proceduralCapable && !s.ParticleStateChangedByScript)
    {
        ProceduralBounds(system, s, low, high, renderer);
    }
    else if (storage.GetParticleCount() == 0)
    {
        // A tiny box around the emitter, which is the origin of simulation space unless that is
        // the world. Returning here also keeps the infinite starting values from being stored.
        const Vector3f centre = world ? s.localToWorld.GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        const Vector3f e(0.00001f, 0.00001f, 0.00001f);
        s.boundsMin = centre - e;
        s.boundsMax = centre + e;
        return;
    }
    else
    {
        ParticleBounds(storage, low, high, renderer);
    }

    float extent = ParticleExtent(system, storage, renderer);
    if (renderer != nullptr)
    {
        // Uses the extent before the light and scale factors below, so those do not enlarge the
        // pivot margin.
        const float pivot = extent * renderer->pivotExtent;
        low = low - Vector3f(pivot, pivot, pivot);
        high = high + Vector3f(pivot, pivot, pivot);
    }
    // Particle lights reach beyond the particles: as far as the light's range scaled by the range
    // multiplier (1 without a light).
    const LightsModule& lights = system.GetModules().lights;
    if (lights.enabled)
    {
        const float range = lights.lightTemplate != nullptr ? lights.lightTemplate->m_Range : 1.0f;
        // The floor of 1 keeps a short light range from shrinking the particles' own margin.
        extent *= std::max(1.0f, range * lights.rangeCurve.scalar);
    }
    // A size of 2 with no lights gives a margin of 1.42 on each side, before the world scale
    // below.
    extent *= 0.71f;
    // Only a world-space box includes the particle scale; in the other spaces the box stays in
    // simulation space. The largest axis is used for all three.
    if (world)
        extent *= std::max({s.particleScale.x, s.particleScale.y, s.particleScale.z});
    for (int axis = 0; axis < 3; ++axis)
    {
        Axis(low, axis) -= extent;
        Axis(high, axis) += extent;
    }
    s.boundsMin = low;
    s.boundsMax = high;
}

// ---- Render data -----------------------------------------------------------------------------------

uint8_t ParticleGammaToLinear(uint8_t value)
{
    const float c = float(value) * (1.0f / 255.0f);
    // The standard sRGB decoding curve, linear near black and a power above: 10 becomes about
    // 0.003 and 128 about 0.216, while 0 and 255 map to 0 and 1.
    const float linear = c <= 0.04045f ? c * (1.0f / 12.92f) : std::pow((c + 0.055f) * (1.0f / 1.055f), 2.4f);
    return ColorFromFloat(linear);
}

// Colors must hold one entry per particle. Frames may be null and is left untouched when the uv
// module is off. Tinting works on the gamma values, so the conversion to linear has to come last.
void BuildRenderColors(const ParticleModuleSet& modules, const ParticleStorage& storage, ColorRGBA32* colors,
                       float* frames, bool linear)
{
    const size_t count = storage.GetParticleCount();
    std::copy(storage.color.begin(), storage.color.begin() + count, colors);
    if (frames != nullptr && modules.uv.enabled)
        modules.uv.Update(storage, frames);
    // Colour over lifetime first, then colour by speed.
    if (modules.color.enabled || modules.colorBySpeed.enabled)
    {
        // The kernels write whole groups of four; the caller's array holds `count` entries only, so
        // a partial last group goes through a padded copy.
        const size_t padded = (count + 3) & ~size_t(3);
        dynamic_array<ColorRGBA32> scratch(kMemTempAlloc);
        ColorRGBA32* target = colors;
        // With 6 particles the kernels run over a scratch of 8 and only the first 6 are copied
        // back; with 8 they write straight into the caller's array.
        if (padded != count)
        {
            if (!scratch.resize(padded))
            {
                ErrorString("The particle colours could not be tinted: out of memory");
                return;
            }
            std::copy(colors, colors + count, scratch.data());
            target = scratch.data();
        }
        if (modules.color.enabled)
            ColorModuleUpdate(modules.color, storage, target);
        if (modules.colorBySpeed.enabled)
            ColorBySpeedModuleUpdate(modules.colorBySpeed, storage, target);
        if (target != colors)
            std::copy(target, target + count, colors);
    }
    if (!linear)
        return;
    // Needs 256 conversions however many particles there are, instead of three per particle. Alpha
    // is not looked up, as it is not gamma encoded.
    uint8_t table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = ParticleGammaToLinear(uint8_t(v));
    for (size_t i = 0; i < count; ++i)
    {
        colors[i].r = table[colors[i].r];
        colors[i].g = table[colors[i].g];
        colors[i].b = table[colors[i].b];
    }
}

// ---- Transform-change interest ---------------------------------------------------------------------

uint64_t GetTransformChangeMask()
{
    // Index 3 gives the mask 8; without a registration the mask is 0, which also avoids shifting
    // by a negative amount.
    return gTransformInterest >= 0 ? uint64_t{1} << gTransformInterest : 0;
}

void ParticleSystemRegisterTransformInterest()
{
    // A repeated call keeps the existing registration instead of taking a second index.
    if (gTransformInterest >= 0)
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    gTransformInterest = dispatch.RegisterSystemForClass("gParticleSystemTRSInterest",
                                                         TransformChangeMask::kWorldPosition |
                                                             TransformChangeMask::kWorldRotation |
                                                             TransformChangeMask::kWorldScale,
                                                         ParticleSystem::GetClassRuntimeType());
    // The renderer asks for its changes itself: they never list a hierarchy.
    if (gTransformInterest >= 0)
        dispatch.SetPolledSystems(dispatch.GetPolledSystems() | GetTransformChangeMask());
}

void ParticleSystemUnregisterTransformInterest()
{
    if (gTransformInterest < 0)
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // Has to precede the unregistration: the mask is computed from the index, which is handed over
    // by address below.
    dispatch.SetPolledSystems(dispatch.GetPolledSystems() & ~GetTransformChangeMask());
    dispatch.UnregisterSystem(&gTransformInterest);
}
