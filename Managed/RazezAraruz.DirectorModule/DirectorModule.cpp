// RazezAraruz.Playables.PlayableDirector over its internal calls (DirectorModule.h).

#include "Managed/RazezAraruz.DirectorModule/DirectorModule.h"

#include "Managed/RazezAraruz.DirectorModule/DirectorManagedNames.h"

#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Interlocked.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::Playables
{
namespace
{

// The slot is replaced only over the value first read; otherwise the change starts again from the
// newer value, so adds and removes on several threads never lose one another.
template <class Change>
void ChangeSlot(DirectorAction** slot, Change change)
{
    DirectorAction* seen = scripting::InterlockedRead(slot);
    for (;;)
    {
        // The change may run several times, once per attempt, so it must only compute a new
        // delegate from its argument and have no other effect.
        DirectorAction* next = static_cast<DirectorAction*>(change(seen));
        DirectorAction* found = scripting::InterlockedCompareExchange(slot, next, seen);
        if (found == seen)
            return;
        // Another thread got in first, and found is what it stored. With A in the slot, if one
        // thread stores A+B while this one is adding C, the exchange fails, seen becomes A+B and
        // the next pass stores A+B+C.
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

// A slot without listeners is null and the call then does nothing. The const_cast is there only
// because InterlockedRead takes a non-const slot; nothing is written.
void Raise(DirectorAction* const* slot, PlayableDirector* director)
{
    // Read once: a listener removed during the call does not change it.
    if (DirectorAction* action = scripting::InterlockedRead(const_cast<DirectorAction**>(slot)))
        action->Invoke(director);
}
} // namespace

// The same member table is included three times: to declare the members in the class body, here to
// define them, and in SCRIPTING_CLASS below to register them. A row changed in the table therefore
// changes all three.
#define SCRIPTING_MEMBERS_DEFINE PlayableDirector
#include "Managed/RazezAraruz.DirectorModule/PlayableDirector.members.inc"
double PlayableDirector::get_time()
{
    return s_get_time(this);
}
void PlayableDirector::set_time(double value)
{
    s_set_time(this, value);
}
double PlayableDirector::get_duration()
{
    return s_get_duration(this);
}
void PlayableDirector::Evaluate()
{
    s_Evaluate(this);
}
void PlayableDirector::Play()
{
    s_Play(this);
}
void PlayableDirector::Stop()
{
    s_Stop(this);
}
void PlayableDirector::Pause()
{
    s_Pause(this);
}
DirectorWrapMode PlayableDirector::get_extrapolationMode()
{
    return s_GetWrapMode(this);
}
PlayableAsset* PlayableDirector::get_playableAsset()
{
    // The internal call hands back a plain Object, so the class is checked at run time before the
    // cast; static_cast alone would check nothing.
    RazezAraruz::Object* asset = s_Internal_GetPlayableAsset(this);
    return static_cast<PlayableAsset*>(scripting::ObjectIsInstance(asset, PlayableAsset::ManagedClass()));
}
PlayableGraph PlayableDirector::get_playableGraph()
{
    // The graph comes back through a pointer, so it starts as the null handle: if the call writes
    // nothing, the caller gets that and not stray stack bytes.
    PlayableGraph graph{nullptr, kNullHandleVersion};
    s_GetGraphHandle_Injected(this, &graph);
    return PlayableGraph{graph.m_Pointer, graph.m_Version};
}
RazezAraruz::Object* PlayableDirector::GetReferenceValue(PropertyName id, bool& isValid)
{
    // The call writes to a local, and isValid is set only after it has returned. If the call
    // raises, the caller's flag keeps its old value.
    bool found = false;
    RazezAraruz::Object* value = s_GetReferenceValue_Injected(this, &id, &found);
    isValid = found;
    return value;
}
RazezAraruz::Object* PlayableDirector::GetGenericBinding(RazezAraruz::Object* key)
{
    return s_GetGenericBinding(this, key);
}

void PlayableDirector::add_played(DirectorAction* value)
{
    // The field's address is passed, not its value, because ChangeSlot has to swap the field
    // itself atomically.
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

// The three senders differ only in the slot they read, and each passes this director as the sole
// argument.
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
    // These numbers are written by hand and must stay equal to the DirectorWrapMode enumerators in
    // DirectorModule.h; the compiler does not compare them.
    builder.Value("Hold", 0);
    builder.Value("Loop", 1);
    builder.Value("None", 2);
}

SCRIPTING_CLASS(PlayableDirector, "RazezAraruz.Playables", "PlayableDirector",
                RazezAraruz::kDirectorModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Implements<RazezAraruz::IExposedPropertyTable>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DirectorModule/PlayableDirector.members.inc"
}
