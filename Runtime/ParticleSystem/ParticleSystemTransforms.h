#pragma once
// Where a particle system lives in the world: the transform block of its state (simulation space to
// world and back, the matrix new particles are emitted with, the shape and particle scales), the
// rigid body that may supply the emitter velocity, the particles' bounds and the colours the
// renderer draws them with.
//
// Threads: refreshing the block, the rigid-body source and the render colours run on the main
// thread; the bounds are computed in the update job (or on the main thread for immediate updates and
// script emission).

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class ParticleSystem;
class Transform;
struct Matrix4x4f;
struct ParticleModuleSet;
struct ParticleStorage;
struct ParticleSystemParameters;
struct ParticleSystemState;

// Which transform the block is built from.
enum class ParticleTransformSource
{
    // The system's own transform.
    kOwn = 0,
    // The transform of the renderer the shape module emits from (mesh, skinned mesh, sprite).
    kShapeRenderer = 1,
    // The custom simulation-space transform.
    kCustomSpace = 2,
};

ParticleTransformSource GetTransformSource(const ParticleSystem& system, Transform** sourceTransform,
                                           bool resolve);

// Rebuilds the block from the transforms: own is the system's transform, source the one the source
// names (null for the own source or an unresolved reference, which then falls back to own).
void RefreshTransformBlock(ParticleSystem& system, ParticleTransformSource source, Transform& own,
                           Transform* sourceTransform);
// The same from the system's game object; nothing without a transform.
void ParticleSystemRefreshTransforms(ParticleSystem& system);

// The block's matrices and scales, saved around script emission.
struct ParticleSystemTransformSave
{
    float localToWorld[16];
    float emitMatrix[16];
    float worldToLocal[16];
    Vector3f shapeScale;
    Vector3f particleScale;
};
ParticleSystemTransformSave ParticleSystemSaveTransforms(const ParticleSystemState& state);
void ParticleSystemRestoreTransforms(ParticleSystemState& state, const ParticleSystemTransformSave& saved);

// Job preparation: whether a rigid body supplies the emitter velocity, and its positions.
void UpdateRigidbodyVelocitySource(ParticleSystem& system, const ParticleSystemParameters& parameters,
                                   ParticleSystemState& state, bool playerRunning);
// The emitter velocity of a step of dt seconds (dt > 0.0001), from the emitter's motion and the body.
void UpdateEmitterVelocity(ParticleSystemState& state, float dt);

// What the renderer adds to the bounds; null when the system has none.
struct ParticleRendererBoundsInfo
{
    // Stretched billboards reach back along the velocity; meshes extend by the mesh size.
    bool stretched = false;
    bool meshes = false;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    // The largest absolute component of the renderer's pivot.
    float pivotExtent = 0.0f;
    // The size of the renderer's cached mesh bounds (zero without a mesh).
    Vector3f meshSize{0.0f, 0.0f, 0.0f};
};

// Rewrites the state's bounds in simulation space: from the start-value ranges for procedural
// systems, from the particles otherwise, widened by the particle extent.
void UpdateBounds(const ParticleSystem& system, ParticleStorage& storage, ParticleSystemState& state,
                  const ParticleRendererBoundsInfo* renderer = nullptr);

// Render-time colours of every particle (count entries), converted to linear when asked. frames, when
// given, receives each particle's texture-sheet frame while the texture-sheet module is on (else it
// is left as it is); it holds the count rounded up to a multiple of four, padding slots written too.
void BuildRenderColors(const ParticleModuleSet& modules, const ParticleStorage& storage, ColorRGBA32* colors,
                       float* frames, bool linear);
// One 8-bit gamma channel in linear space by the sRGB curve.
uint8_t ParticleGammaToLinear(uint8_t value);

// The bit of the particle systems' transform-change interest (0 while it is not registered).
uint64_t GetTransformChangeMask();
// Registration of that interest at start-up, and its release.
void ParticleSystemRegisterTransformInterest();
void ParticleSystemUnregisterTransformInterest();
