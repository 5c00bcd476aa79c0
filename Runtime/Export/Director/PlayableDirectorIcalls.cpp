// Internal calls of RazezAraruz.Playables.PlayableDirector. Every member checks its receiver first: a
// null or destroyed director raises NullReferenceException. Objects come back as their wrappers (null
// for none); the graph handle may be invalid.

#include "Modules/Director/PlayableDirector.h"
#include "Runtime/BaseClasses/PPtrDereference.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/MemberTable.h"

namespace
{

// A PropertyName as scripts pass it: its identifier.
struct PropertyNameRecord
{
    // Signed here but looked up as unsigned: an id of -1 reaches the director as 4294967295, the
    // same 32 bits.
    int32_t id;
};

// Raises instead of returning when the check fails, so members can call straight through the
// result.
PlayableDirector& Self(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<PlayableDirector>(self);
}

void PlayableDirector_set_time(ScriptingObjectPtr self, double time)
{
    // No clamping to the duration or to zero happens here; the director receives the value as the
    // script gave it.
    Self(self).SetTime(time);
}
double PlayableDirector_get_time(ScriptingObjectPtr self)
{
    return Self(self).GetTime();
}
double PlayableDirector_get_duration(ScriptingObjectPtr self)
{
    return Self(self).GetDuration();
}
void PlayableDirector_Evaluate(ScriptingObjectPtr self)
{
    Self(self).Evaluate();
}
void PlayableDirector_Play(ScriptingObjectPtr self)
{
    Self(self).Play();
}
void PlayableDirector_Stop(ScriptingObjectPtr self)
{
    Self(self).Stop();
}
void PlayableDirector_Pause(ScriptingObjectPtr self)
{
    Self(self).Pause();
}
int32_t PlayableDirector_GetWrapMode(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(Self(self).GetWrapMode());
}
// The director's asset when it is a scripted object; null otherwise.
Object* PlayableDirectorGetPlayableAsset(const PlayableDirector& director)
{
    // The director holds a reference, not a plain pointer, so it is resolved on each call and may
    // come out null.
    Object* asset = PPtrDereference(director.GetPlayableAsset());
    return asset != nullptr && asset->Is<MonoBehaviour>() ? asset : nullptr;
}
ScriptingObjectPtr PlayableDirector_Internal_GetPlayableAsset(ScriptingObjectPtr self)
{
    // An asset that is set but is not a MonoBehaviour reads as null to the script, just like no
    // asset at all.
    Object* asset = PlayableDirectorGetPlayableAsset(Self(self));
    return asset != nullptr ? ManagedObjectForNative(asset) : nullptr;
}
void PlayableDirector_GetGraphHandle_Injected(ScriptingObjectPtr self, HPlayableGraph* graph)
{
    // Fetched before the pointer test, so a bad receiver raises even if the caller passed no place
    // for the handle.
    const HPlayableGraph handle = Self(self).GetGraphHandle();
    if (graph != nullptr)
        *graph = handle;
}
ScriptingObjectPtr PlayableDirector_GetReferenceValue_Injected(ScriptingObjectPtr self,
                                                               PropertyNameRecord* name, bool* found)
{
    PlayableDirector& director = Self(self);
    bool exists = false;
    // A null name is looked up as identifier 0 rather than raising.
    const int32_t instanceID =
        director.GetReferenceValue(name != nullptr ? static_cast<uint32_t>(name->id) : 0u, exists);
    // Reported apart from the return value, because a null result alone cannot tell a name the
    // director does not know from a known one whose instance ID is 0.
    if (found != nullptr)
        *found = exists;
    return instanceID != 0 ? ManagedObjectFromInstanceID(instanceID) : nullptr;
}
ScriptingObjectPtr PlayableDirector_GetGenericBinding(ScriptingObjectPtr self, ScriptingObjectPtr key)
{
    PlayableDirector& director = Self(self);
    // Bindings are looked up by the key's native object, not its wrapper. Only the receiver goes
    // through the throwing check; the key does not.
    const int32_t instanceID = director.GetGenericBinding(NativePtrFromManagedObject(key));
    // Instance ID 0 means no object, so it is answered with null without a lookup.
    return instanceID != 0 ? ManagedObjectFromInstanceID(instanceID) : nullptr;
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES PlayableDirector
#include "Managed/RazezAraruz.DirectorModule/PlayableDirector.members.inc"
