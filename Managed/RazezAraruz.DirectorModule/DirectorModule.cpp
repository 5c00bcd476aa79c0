// RazezAraruz.Playables.PlayableDirector over its internal calls (DirectorModule.h).

#include "Managed/RazezAraruz.DirectorModule/DirectorModule.h"

#include "Runtime/Definitions/PlayableDirectorCalls.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Interlocked.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz::Playables
{
namespace
{
namespace calls = icall::Playables::PlayableDirector;

SCRIPTING_INTERNAL_CALL(g_SetTime, calls::set_time, void(PlayableDirector*, double));
SCRIPTING_INTERNAL_CALL(g_GetTime, calls::get_time, double(PlayableDirector*));
SCRIPTING_INTERNAL_CALL(g_GetDuration, calls::get_duration, double(PlayableDirector*));
SCRIPTING_INTERNAL_CALL(g_Evaluate, calls::Evaluate, void(PlayableDirector*));
SCRIPTING_INTERNAL_CALL(g_Play, calls::Play, void(PlayableDirector*));
SCRIPTING_INTERNAL_CALL(g_Stop, calls::Stop, void(PlayableDirector*));
SCRIPTING_INTERNAL_CALL(g_Pause, calls::Pause, void(PlayableDirector*));
SCRIPTING_INTERNAL_CALL(g_GetWrapMode, calls::GetWrapMode, DirectorWrapMode(PlayableDirector*));
SCRIPTING_INTERNAL_CALL(g_GetPlayableAsset, calls::Internal_GetPlayableAsset,
                        RazezAraruz::Object*(PlayableDirector*));
SCRIPTING_INTERNAL_CALL(g_GetGraphHandle, calls::GetGraphHandle_Injected,
                        void(PlayableDirector*, PlayableGraph*));
SCRIPTING_INTERNAL_CALL(g_GetReferenceValue, calls::GetReferenceValue_Injected,
                        RazezAraruz::Object*(PlayableDirector*, PropertyName*, std::uint8_t*));
SCRIPTING_INTERNAL_CALL(g_GetGenericBinding, calls::GetGenericBinding,
                        RazezAraruz::Object*(PlayableDirector*, RazezAraruz::Object*));

// The slot is replaced only over the value first read; otherwise the change starts again from the
// newer value, so adds and removes on several threads never lose one another.
template <class Change>
void ChangeSlot(DirectorAction** slot, Change change)
{
    DirectorAction* seen = scripting::InterlockedRead(slot);
    for (;;)
    {
        DirectorAction* next = static_cast<DirectorAction*>(change(seen));
        DirectorAction* found = scripting::InterlockedCompareExchange(slot, next, seen);
        if (found == seen)
            return;
        seen = found;
    }
}
void Add(DirectorAction** slot, DirectorAction* value)
{
    ChangeSlot(slot,
               [&](DirectorAction* current) { return scripting::DelegateCombine(current, value, nullptr); });
}
void Remove(DirectorAction** slot, DirectorAction* value)
{
    ChangeSlot(slot, [&](DirectorAction* current) { return scripting::DelegateRemove(current, value); });
}

void Raise(DirectorAction* const* slot, PlayableDirector* director)
{
    // Read once: a listener removed during the call does not change it.
    if (DirectorAction* action = scripting::InterlockedRead(const_cast<DirectorAction**>(slot)))
        action->Invoke(director);
}
} // namespace

#define SCRIPTING_MEMBERS_DEFINE PlayableDirector
#include "Managed/RazezAraruz.DirectorModule/PlayableDirector.members.inc"
double PlayableDirector::get_time()
{
    return g_GetTime(this);
}
void PlayableDirector::set_time(double value)
{
    g_SetTime(this, value);
}
double PlayableDirector::get_duration()
{
    return g_GetDuration(this);
}
void PlayableDirector::Evaluate()
{
    g_Evaluate(this);
}
void PlayableDirector::Play()
{
    g_Play(this);
}
void PlayableDirector::Stop()
{
    g_Stop(this);
}
void PlayableDirector::Pause()
{
    g_Pause(this);
}
DirectorWrapMode PlayableDirector::get_extrapolationMode()
{
    return g_GetWrapMode(this);
}
PlayableAsset* PlayableDirector::get_playableAsset()
{
    RazezAraruz::Object* asset = g_GetPlayableAsset(this);
    return static_cast<PlayableAsset*>(scripting::ObjectIsInstance(asset, PlayableAsset::ManagedClass()));
}
PlayableGraph PlayableDirector::get_playableGraph()
{
    PlayableGraph graph{nullptr, kNullHandleVersion};
    g_GetGraphHandle(this, &graph);
    return PlayableGraph{graph.m_Pointer, graph.m_Version};
}
RazezAraruz::Object* PlayableDirector::GetReferenceValue(PropertyName id, bool* isValid)
{
    std::uint8_t found = 0;
    RazezAraruz::Object* value = g_GetReferenceValue(this, &id, &found);
    if (isValid != nullptr)
        *isValid = found != 0;
    return value;
}
RazezAraruz::Object* PlayableDirector::GetGenericBinding(RazezAraruz::Object* key)
{
    return g_GetGenericBinding(this, key);
}

void PlayableDirector::add_played(DirectorAction* value)
{
    Add(&played, value);
}
void PlayableDirector::remove_played(DirectorAction* value)
{
    Remove(&played, value);
}
void PlayableDirector::add_paused(DirectorAction* value)
{
    Add(&paused, value);
}
void PlayableDirector::remove_paused(DirectorAction* value)
{
    Remove(&paused, value);
}
void PlayableDirector::add_stopped(DirectorAction* value)
{
    Add(&stopped, value);
}
void PlayableDirector::remove_stopped(DirectorAction* value)
{
    Remove(&stopped, value);
}

void PlayableDirector::SendOnPlayableDirectorPlay()
{
    Raise(&played, this);
}
void PlayableDirector::SendOnPlayableDirectorPause()
{
    Raise(&paused, this);
}
void PlayableDirector::SendOnPlayableDirectorStop()
{
    Raise(&stopped, this);
}
} // namespace RazezAraruz::Playables

using RazezAraruz::PropertyName;
using RazezAraruz::Playables::PlayableDirector;

SCRIPTING_VALUE_TYPE(RazezAraruz::Playables::DirectorWrapMode, "RazezAraruz.Playables", "DirectorWrapMode",
                     RazezAraruz::kDirectorModuleFileName)
{
    builder.Value("Hold", 0);
    builder.Value("Loop", 1);
    builder.Value("None", 2);
}

SCRIPTING_CLASS(PlayableDirector, "RazezAraruz.Playables", "PlayableDirector",
                RazezAraruz::kDirectorModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DirectorModule/PlayableDirector.members.inc"
}
