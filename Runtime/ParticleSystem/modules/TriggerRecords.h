#pragma once
// The overlap query input of the triggers module: the particles of a system packed four to a
// record, so that the physics side can test them in vector lanes, and the reading of the answer.

#include <cstddef>
#include <cstdint>

#include "Runtime/Geometry/ParticlePhysicsRecords.h"
#include "Runtime/Utilities/DynamicArrayFwd.h"

struct Matrix4x4f;
struct ParticleStorage;
struct ParticleUpdateJob;

// ParticleTriggerRecord (the four particles, their previous and current positions and radii, and
// the result lane the physics side sets) is the physics interfaces' test block.

// The number of records holding particles first .. count - 1.
inline size_t ParticleTriggerRecordCount(size_t first, size_t count)
{
    return first >= count ? 0 : (count - first + 3) / 4;
}

// Fills ParticleTriggerRecordCount(first, count) records from the storage's particles first .. its
// particle count - 1: current position = position, previous = position - (velocity + animated
// velocity) * deltaTime, radius = 0.5 * radiusScale * size (the x size, or the largest of the three
// when sizes are three-dimensional; the current sizes when the storage keeps them, else the start
// sizes). Padding lanes of the last record repeat lane 0's positions and radius and carry the
// particle count as their index. With localToWorld given, both positions are transformed by it.
void BuildParticleTriggerRecords(const ParticleStorage& storage, size_t first, float deltaTime,
                                 float radiusScale, const Matrix4x4f* localToWorld,
                                 ParticleTriggerRecord* records);

// Turns the records of particles first .. count - 1 into count - first results in particle order,
// each (particle index * 2) + inside; the padding lanes are dropped.
void ParticleTriggerResults(const ParticleTriggerRecord* records, size_t first, size_t count,
                            uint32_t* results);

class TriggerModule;

// Fires the trigger sub-emitters for one particle; null fires nothing.
struct TriggerFireHook
{
    void (*fire)(void* user, size_t particleIndex) = nullptr;
    void* user = nullptr;
};

// Appends index to list when one is given (its capacity doubles from 1), then fires the hook for
// the particle. False (error logged by the list) when the list cannot grow; the hook still fires.
template <class List>
bool RecordTriggerEvent(List* list, uint32_t index, const TriggerFireHook& hook)
{
    const bool ok = list == nullptr || list->push_back(index);
    if (hook.fire != nullptr)
        hook.fire(hook.user, index);
    return ok;
}

// True while the enter or exit situation needs each particle's inside state of the last update.
bool TriggerNeedsInsideState(const TriggerModule& module);

// Makes the storage's inside-state bits exist, one per particle, exactly while the module needs
// them, and frees them otherwise. New bits read as clear.
void TriggerUpdateInsideState(const TriggerModule& module, ParticleStorage& storage);

// The update without any collider: particles (from index 0) whose inside bit is set have left; exit
// 2 records them in the exit list, exit 1 kills them, neither firing sub-emitters. Then every inside
// bit is cleared.
void TriggerWithoutColliders(const TriggerModule& module, ParticleStorage& storage);

// Applies the module's four actions over results (each (particle index * 2) + inside), in the
// order: inside records, outside records, enter records, exit records or kills, inside-state
// update, inside (or else enter) kills, outside kills. A kill sets the age percentage to 100.
void ApplyTriggerActions(const TriggerModule& module, ParticleStorage& storage, const uint32_t* results,
                         size_t n, const TriggerFireHook& hook);

class Component;

// The colliders behind the module's six references, in slot order: for each reference loaded in the
// instance-ID map (nothing is loaded), the first component of its game object whose class derives
// from the registered "Collider" (into colliders3D) or "Collider2D" (into colliders2D). References
// that are null, not loaded or whose game object has neither add nothing.
void TriggerGatherColliders(const TriggerModule& module, dynamic_array<Component*>& colliders3D,
                            dynamic_array<Component*>& colliders2D);

// One update of the module over the particles first .. the particle count - 1: the inside and
// outside lists emptied; nothing more when first is the count or all four actions are 0; the inside
// state made or freed; the colliders gathered; without any, TriggerWithoutColliders; otherwise the
// records (positions by localToWorld when given) handed to the 3D and 2D physics interfaces whose
// lists are non-empty, a particle inside when either marks it, and the actions applied.
void TriggerModuleUpdate(const TriggerModule& module, ParticleStorage& storage, size_t first, float deltaTime,
                         const Matrix4x4f* localToWorld, const TriggerFireHook& hook);

// Fires every trigger sub-emitter entry of the job for the particle at index: each from the
// particle's age in seconds (its age percentage clamped to 0..100, over its inverse lifetime), with
// the emission state seeded from the particle's seed plus the first word of the system's generator.
void TriggerFireSubEmitters(ParticleUpdateJob& job, const ParticleStorage& storage, size_t index);

// The step's call: TriggerModuleUpdate over the particles first .. the count - 1 with the step's
// length, positions taken to world space unless the system simulates in world space, and the job's
// trigger sub-emitters fired from each recorded or killed particle.
void TriggerModuleStep(const TriggerModule& module, ParticleUpdateJob& job, ParticleStorage& storage,
                       size_t first, float deltaTime);
