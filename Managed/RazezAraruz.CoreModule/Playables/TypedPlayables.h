#pragma once
// What the modules' typed playables and outputs share (RazezAraruz.Animations' clip, mixer and
// controller playables, RazezAraruz.Audio's clip and mixer playables, their outputs): a value type of
// one handle that wraps it only when the handle is not valid or its node (output) is exactly the
// kind, else InvalidCastException "Can't set handle: the playable is not an <kind>." ("the output is
// not an <kind>."). Derived is the kind: its class record names it and Derived::kKindName spells it.
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "ScriptingRuntime/Classes.h"

namespace RazezAraruz::Playables
{
namespace detail
{
// InvalidCastException "Can't set handle: the <what> is not an <kindName>.".
[[noreturn]] void RaiseTypedHandleCast(const char* what, const char* kindName);
// Raises the cast error when the handle is valid and its node is not of the class.
void CheckPlayableKind(PlayableHandle handle, scripting::ClassRecord* kind, const char* kindName);
} // namespace detail

template <class Derived>
struct TypedPlayable
{
    PlayableHandle m_Handle;

    static Derived FromHandle(PlayableHandle handle)
    {
        detail::CheckPlayableKind(handle, scripting::ManagedClassOf<Derived>::Get(), Derived::kKindName);
        Derived value;
        value.m_Handle = handle;
        return value;
    }
    static Derived get_Null() { return FromHandle(PlayableHandle::get_Null()); }
    PlayableHandle GetHandle() const { return m_Handle; }
    operator Playable() const { return Playable{m_Handle}; }
    static Playable op_Implicit(Derived value) { return Playable{value.m_Handle}; }
    static Derived op_Explicit(Playable playable) { return FromHandle(playable.GetHandle()); }
    bool Equals(Derived other) { return PlayableHandle::CompareVersion(m_Handle, other.m_Handle); }
};

template <class Derived>
struct TypedPlayableOutput
{
    PlayableOutputHandle m_Handle;

    static Derived FromHandle(PlayableOutputHandle handle)
    {
        if (handle.IsValid() && !handle.template IsPlayableOutputOfType<Derived>())
            detail::RaiseTypedHandleCast("output", Derived::kKindName);
        Derived value;
        value.m_Handle = handle;
        return value;
    }
    // A new value over the null output handle each time.
    static Derived get_Null()
    {
        Derived value;
        value.m_Handle = PlayableOutputHandle::get_Null();
        return value;
    }
    PlayableOutputHandle GetHandle() const { return m_Handle; }
    operator PlayableOutput() const { return PlayableOutput{m_Handle}; }
    static PlayableOutput op_Implicit(Derived output) { return PlayableOutput{output.m_Handle}; }
    static Derived op_Explicit(PlayableOutput output) { return FromHandle(output.GetHandle()); }
};
} // namespace RazezAraruz::Playables
