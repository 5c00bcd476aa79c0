// Internal calls of RazezAraruz.ParticleSystem and RazezAraruz.ParticleSystemRenderer. Every system
// call takes the plain entry (a missing system raises NullReferenceException without a message) and
// completes the system's update job first, getters included; only the two emit calls that pass
// particle values mark the system as changed by a script (their operations do). The renderer's mesh
// count does not wait.
//
// Threads: main thread, from managed code.

#include <cstdint>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/modules/InitialModuleStart.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
// The plain entry and the wait.
ParticleSystem& SystemEntry(ScriptingObjectPtr self)
{
    // A missing system leaves by exception here, so the wait below and each caller work on a live
    // system.
    ParticleSystem& system = ParticleSystemFromModuleStruct(self);
    ParticleScriptWait(system);
    return system;
}

// Null when the system has no game object. The callers below test for null and then do nothing,
// raising no error. The cast depends on the query being asked for exactly the Transform type.
Transform* TransformOf(ParticleSystem& system)
{
    GameObject* gameObject = system.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<Transform*>(GameObjectQueryComponent(*gameObject, Transform::GetClassRuntimeType()));
}

bool ParticleSystem_get_isPlaying(ScriptingObjectPtr self)
{
    return SystemEntry(self).IsPlaying();
}
bool ParticleSystem_get_isStopped(ScriptingObjectPtr self)
{
    return SystemEntry(self).IsStopped();
}
// Reads the play state directly, whereas the playing and stopped queries go through the system's
// own methods.
bool ParticleSystem_get_isPaused(ScriptingObjectPtr self)
{
    return SystemEntry(self).GetState().playState == kParticlePlayStatePaused;
}
float ParticleSystem_get_time(ScriptingObjectPtr self)
{
    return SystemEntry(self).GetState().time;
}
// Unclamped: a negative time is kept as given.
void ParticleSystem_set_time(ScriptingObjectPtr self, float value)
{
    SystemEntry(self).GetState().time = value;
}
uint32_t ParticleSystem_get_randomSeed(ScriptingObjectPtr self)
{
    return SystemEntry(self).GetParameters().randomSeed;
}
// The seed goes through the system's own setter, while the automatic seed switch below is stored
// straight into the parameters.
void ParticleSystem_set_randomSeed(ScriptingObjectPtr self, uint32_t value)
{
    SystemEntry(self).SetRandomSeed(value);
}
bool ParticleSystem_get_useAutoRandomSeed(ScriptingObjectPtr self)
{
    return SystemEntry(self).GetParameters().autoRandomSeed;
}
void ParticleSystem_set_useAutoRandomSeed(ScriptingObjectPtr self, bool value)
{
    SystemEntry(self).GetParameters().autoRandomSeed = value;
}

// The two switches are independent bits: restart true with fixedTimeStep false passes kRestart
// alone, both true pass the two combined, and both false pass kNone.
void ParticleSystem_Simulate(ScriptingObjectPtr self, float t, bool withChildren, bool restart,
                             bool fixedTimeStep)
{
    ParticleSystem& system = SystemEntry(self);
    ParticleSimulateFlags flags = ParticleSimulateFlags::kNone;
    if (restart)
        flags |= ParticleSimulateFlags::kRestart;
    if (fixedTimeStep)
        flags |= ParticleSimulateFlags::kFixedTimeStep;
    // The operation starts from the transform even when withChildren is false, so a system without
    // a transform is not simulated at all.
    if (Transform* transform = TransformOf(system))
        SimulateWithChildren(*transform, withChildren, t, flags);
}
// Play, Pause, Stop and Clear share one shape: the entry resolves the system and completes its
// job, then the operation runs on the transform. The entry is evaluated first, so a missing system
// still raises, while a missing transform is passed over in silence.
void ParticleSystem_Play(ScriptingObjectPtr self, bool withChildren)
{
    if (Transform* transform = TransformOf(SystemEntry(self)))
        ParticleSystemPlayWithChildren(*transform, withChildren);
}
void ParticleSystem_Pause(ScriptingObjectPtr self, bool withChildren)
{
    if (Transform* transform = TransformOf(SystemEntry(self)))
        ParticleSystemPauseWithChildren(*transform, withChildren);
}
// The stop behaviour is passed on as given.
void ParticleSystem_Stop(ScriptingObjectPtr self, bool withChildren, int32_t stopBehavior)
{
    if (Transform* transform = TransformOf(SystemEntry(self)))
        ParticleSystemStopWithChildren(*transform, withChildren, stopBehavior);
}
void ParticleSystem_Clear(ScriptingObjectPtr self, bool withChildren)
{
    if (Transform* transform = TransformOf(SystemEntry(self)))
        ParticleSystemClearWithChildren(*transform, withChildren);
}

// A count below 1 changes nothing, not even the play state.
void ParticleSystem_INTERNAL_CALL_Emit(ScriptingObjectPtr self, int32_t count)
{
    // The entry comes before the count test, so a call with count 0 still raises for a missing
    // system and still completes the pending job.
    ParticleSystem& system = SystemEntry(self);
    if (count < 1)
        return;
    system.Emit(count);
}
void ParticleSystem_Internal_EmitOld(ScriptingObjectPtr self, ParticleRecord* particle)
{
    // The system is resolved before the particle pointer is looked at. A null particle raises
    // before anything is emitted and before the change flag is set.
    ParticleSystem& system = SystemEntry(self);
    if (particle == nullptr) [[unlikely]]
        ThrowNullReferenceException();
    system.EmitParticle(*particle);
    ParticleScriptChanged(system);
}
void ParticleSystem_Internal_Emit(ScriptingObjectPtr self, ParticleEmitParameters* parameters, int32_t count)
{
    ParticleSystem& system = SystemEntry(self);
    if (parameters == nullptr) [[unlikely]]
        ThrowNullReferenceException();
    // The count is passed on as given, without the test for values below 1 that the plain emit
    // call makes, and the change flag is then set whatever the count was.
    system.EmitWithParameters(*parameters, count);
    ParticleScriptChanged(system);
}

int32_t ParticleSystemRenderer_Internal_GetMeshCount(ScriptingObjectPtr self)
{
    // The receiver here is the renderer, not a particle system, so it is resolved by class instead
    // of through SystemEntry.
    return ParticleSystemRendererMeshCount(EngineObjectReceiverOfClassOrThrow<ParticleSystemRenderer>(self));
}
} // namespace

// The macro selects whose entries the included list provides. It is defined again below with
// another value, which C++ accepts only after an #undef, so the list has to undefine it.
#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemRenderer
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemRenderer.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystem
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystem.members.inc"
