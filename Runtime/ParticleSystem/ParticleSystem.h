#pragma once
// ParticleSystem: the component that emits and simulates a game object's particles. It owns its
// main parameters, its run-time state, its module set and a shared reference to its particle
// storage, with the stored form (the component fields, then the parameters and the 22 modules) and
// the flags a read sets. Play control, stop actions, culling and the script messages live here;
// script emission is in ParticleSystemSpawn.cpp, simulation in one call in ParticleSystemSimulate.cpp,
// and the per-frame update is the particle manager's (ParticleSystemManager.h).
//
// Threads: main thread. A system's update job writes its state and storage while `jobPending` is
// set; every operation here completes that job first.

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/ParticleSystem/ParticleSystemSimulate.h"
#include "Runtime/ParticleSystem/ParticleSystemTransfer.h"

struct ParticleEmitParameters;
struct ParticleFrameTime;
struct ParticleModuleSet;
struct ParticleRecord;
struct ParticleStorage;
struct ParticleSystemParameters;
struct ParticleSystemState;
class Transform;

inline constexpr int32_t kParticleSystemClassID = 198;

// Stop behaviours: stop emitting and remove every particle, or stop emitting only.
inline constexpr int32_t kParticleStopEmittingAndClear = 0;
inline constexpr int32_t kParticleStopEmitting = 1;
// Reserved storage and estimated counts never exceed this.
inline constexpr int32_t kParticleEstimateLimit = 50000;

class ParticleSystem : public Component
{
    DECLARE_OBJECT_CLASS(ParticleSystem, Component)
    DECLARE_OBJECT_TRANSFER(ParticleSystem)
public:
    // The module set, the parameters and the storage under the object's label.
    ParticleSystem(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystem() override;
    // On the main thread before the object's memory goes (which may be on the batch-delete thread):
    // waits for the system's job and leaves the manager's update list.
    void MainThreadCleanup() override;
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    ParticleSystemParameters& GetParameters() { return *m_Parameters; }
    const ParticleSystemParameters& GetParameters() const { return *m_Parameters; }
    ParticleModuleSet& GetModules() { return *m_Modules; }
    const ParticleModuleSet& GetModules() const { return *m_Modules; }
    ParticleStorage& GetParticles() { return *m_Particles; }
    const ParticleStorage& GetParticles() const { return *m_Particles; }
    ParticleSystemState& GetState() { return *m_State; }
    const ParticleSystemState& GetState() const { return *m_State; }
    // What the last reads said: procedural capability, changed by script, renderer to refresh.
    ParticleSystemReadFlags& GetReadFlags() { return m_ReadFlags; }

    // Mode 0 (made from code) or an inactive game object wakes nothing; otherwise the modules wake,
    // a running player plays a system with "playOnAwake", and a system with particles or playing
    // joins the update list.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Default parameters with a new seed from the manager, every module at its defaults.
    void Reset() override;
    // Parameter rules, then the emission module's against the cycle length.
    void CheckConsistency() override;
    // Completes the job, stops and clears at once and leaves the update list.
    void Deactivate(DeactivationMode mode) override;

    // ---- Play control (main thread; each completes the system's job first) ----

    // Nothing on an inactive game object. A fresh start (after a stop) takes a new seed when
    // "autoRandomSeed" is set and starts at time 0; a paused system resumes where it was.
    void Play(bool fromScript = true);
    // Emission stops; behaviour 0, or no particles left, also clears.
    void Stop(int32_t stopBehaviour);
    void Pause();
    // Removes every particle; a stopping system becomes stopped and leaves the update list.
    void Clear();

    bool IsPlaying() const;
    bool IsStopped() const;
    bool IsPaused() const;
    // False once a non-looping cycle or a stop is older than the particles can live.
    bool IsAliveAt(double now) const;
    size_t GetParticleCount() const;
    // Continuous plus the largest burst run within one lifetime, at most 50,000.
    int32_t EstimateParticleCount() const;

    // Written to the topmost system of the chain of parents with systems, and from there down to
    // every descendant system (stopping at children without one).
    void SetPlayOnAwake(bool playOnAwake);
    // The renderer reports the system invisible: a system that may be culled (procedural capable,
    // untouched by scripts) stops updating until it is visible again. True when it was culled now.
    bool TryCull(const ParticleFrameTime& time);

    // The main module's animated properties by index (InitialModulePropertyName); setting one
    // first completes the system's job.
    float GetMainProperty(int index) const;
    void SetMainProperty(int index, float value);

    // "randomSeed" = seed, "autoRandomSeed" off.
    void SetRandomSeed(uint32_t seed);

    // ---- Script emission (ParticleSystemSpawn.cpp; each completes the system's job first) ----

    // count particles from the emitter as timed emission makes them; a system that is not playing
    // plays without emitting. Nothing for count < 1.
    void Emit(int32_t count);
    // One given particle (its remaining lifetime limited to its start lifetime); none when it has no
    // lifetime left.
    void EmitParticle(const ParticleRecord& particle);
    // count particles from the parameters' record, the properties it leaves unset drawn as timed
    // emission draws them. The count is first cut to the room the particle cap leaves.
    void EmitWithParameters(const ParticleEmitParameters& parameters, int32_t count);

    // ---- Simulation in one call (ParticleSystemSimulate.cpp) ----

    // Advances the system by t seconds and leaves it paused there (Play resumes it). A restart
    // simulates only the window in which particles can still be alive. A non-finite t simulates
    // nothing (logged).
    void Simulate(float t, ParticleSimulateFlags flags);
    // The renderer sees a culled system again: it is brought forward by the time it spent culled,
    // or stopped when it would have finished meanwhile.
    void Uncull();

private:
    ParticleStorage* m_Particles = nullptr;
    ParticleSystemParameters* m_Parameters = nullptr;
    ParticleSystemReadFlags m_ReadFlags;
    ParticleModuleSet* m_Modules = nullptr;
    ParticleSystemState* m_State = nullptr;

public:
    // The manager's bookkeeping. The collision quality seen last frame, the frames between full
    // world-collision queries (4 at low quality) and those left, this frame's query budget.
    int32_t collisionQuality = 0;
    int32_t collisionSkipInterval = 0;
    int32_t collisionSkipCountdown = 0;
    int32_t collisionBudget = 0;
    // Position in the manager's update list, -1 when not listed.
    int32_t activeIndex = -1;
    // An update job has been scheduled into jobFence and not completed.
    bool jobPending = false;
    JobFence jobFence;
};

// Operations over the systems of a hierarchy: the transform's system (unless already visited as a
// sub-emitter) and, withChildren, every descendant's, in child order. The sub-emitters of each
// system met are marked visited first: Play leaves them alone, Pause pauses them, Stop stops and
// clears them, Clear clears them.
// The transform's system and, withChildren, every descendant's get Simulate (t, flags); each one's
// sub-emitters are simulated to time 0 when flags restart, and are not simulated again as systems.
void SimulateWithChildren(Transform& transform, bool withChildren, float t, ParticleSimulateFlags flags);
void ParticleSystemPlayWithChildren(Transform& transform, bool withChildren);
void ParticleSystemPauseWithChildren(Transform& transform, bool withChildren);
void ParticleSystemStopWithChildren(Transform& transform, bool withChildren, int32_t stopBehaviour);
void ParticleSystemClearWithChildren(Transform& transform, bool withChildren);

// After a system's job: "OnParticleCollision" in pairs for each run of collision events with one
// collider (collision messages on), "OnParticleTrigger" (trigger module on, ages then capped),
// the trigger lists emptied. Nothing while the game object is being destroyed.
void ParticleSystemSendScriptMessages(ParticleSystem& system);

// A finished system's "stopAction": 1 deactivates the game object, 2 destroys it later, 3 sends
// "OnParticleSystemStopped" to its components.
void ParticleSystemRunStopAction(ParticleSystem& system);

// The type-tree pass of a system as a named field of another value, typed "ParticleSystem".
void ParticleSystemTransferAsField(TypeTreeBuilder& transfer, ParticleSystem& system, const char* name);

// The class with the type registry (module "ParticleSystem"), and its renamed stored field "speed"
// (now "simulationSpeed"). The engine class list calls it; tests may call it on their own registry.
bool RegisterParticleSystemClass();
