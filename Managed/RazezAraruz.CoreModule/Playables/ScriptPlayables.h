#pragma once
// The managed half of scripted playables: PlayableAsset (what the engine builds playables from, with
// its two static entry points), PlayableBehaviour (the base of the scripts the engine calls during
// graph evaluation), PlayableBinding and ScriptPlayableBinding (the outputs an asset wants),
// ScriptPlayableOutput and ScriptPlayable<T> (a behaviour object attached to an engine node).
//
// PlayableBehaviour's callbacks: the engine looks up, on the concrete class of each behaviour object
// (stopping below PlayableBehaviour), methods named "PrepareData", "PrepareFrame", "ProcessFrame",
// "OnPlayableCreate", "OnPlayableDestroy", "OnBehaviourDelay", "OnBehaviourPlay",
// "OnBehaviourPause", "OnGraphStart" and "OnGraphStop", and invokes those it finds. A script class
// registers its own under those names; the base bodies here are empty, so an override may call them.
// The handle callbacks take (Playable); the frame callbacks (Playable, FrameData); "ProcessFrame"
// (Playable, FrameData, object) with the output's user object.
//
// ScriptPlayable<T> is a C++ template over the behaviour class T (a PlayableBehaviour subclass, or a
// ScriptableObject one); every T shares the same handle layout and code, and each T has its own class
// record, a closed instantiation of the open definition "ScriptPlayable`1" (made when the first value
// of that T is made, found through the definition, with T as its type argument).
//
// Threads: main thread only.

#include <cstdint>
#include <type_traits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GenericValueTypes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace scripting
{
struct AsyncCallback;
struct IAsyncResult;
} // namespace scripting

namespace RazezAraruz::Playables
{
struct PlayableBinding;

struct PlayableAsset : ScriptableObject
{
    SCRIPTING_OBJECT(PlayableAsset, ScriptableObject)

    // Virtual: CreatePlayable is abstract (a subclass without it raises NotImplementedException);
    // get_duration defaults to PlayableBinding's DefaultDuration, get_outputs to PlayableBinding's
    // None.
    Playable CreatePlayable(PlayableGraph graph, GameObject* owner);
    double get_duration();
    scripting::Array* get_outputs(); // PlayableBinding[]

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableAsset.members.inc"
};
struct PlayableAssetVirtuals
{
    Playable (*CreatePlayable)(PlayableAsset* self, PlayableGraph graph, GameObject* owner);
    double (*Duration)(PlayableAsset* self);
    scripting::Array* (*Outputs)(PlayableAsset* self);
};

struct PlayableBehaviour : scripting::Object
{
    SCRIPTING_OBJECT(PlayableBehaviour, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableBehaviour.members.inc"
};

// The delegate that makes an asset's output in a graph. BeginInvoke boxes the graph as its first
// argument and, as every delegate's, completes on the calling thread (Delegate.h), so the output is
// made on the thread that owns the graph; EndInvoke gives the output or raises what the target raised.
struct CreateOutputMethod : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(CreateOutputMethod, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleCreateOutputMethod.members.inc"
};

struct PlayableBinding
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableBinding.members.inc"

    static constexpr double DefaultDuration = __builtin_inf();

    // No plain native form (the fields are references): both directions raise
    // MarshalDirectiveException naming m_SourceBindingType.
    static void ConvertToNative(const PlayableBinding& binding, void* native);
    static void ConvertFromNative(const void* native, PlayableBinding& binding);
    static void ReleaseNative(void*) {}
};

// Bodies of PlayableBinding's members, inline as before.
inline auto PlayableBinding::CreateInternal(scripting::String* name, RazezAraruz::Object* sourceObject,
                                            scripting::SystemType* type, CreateOutputMethod* createFunction)
    -> PlayableBinding
{
    return PlayableBinding{name, sourceObject, type, createFunction};
}

inline auto PlayableBinding::get_sourceObject() const -> RazezAraruz::Object*
{
    return m_SourceObject;
}

struct ScriptPlayableOutput
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleScriptPlayableOutput.members.inc"

    operator PlayableOutput() const
    {
        return PlayableOutput{m_Handle};
    }
};

// Bodies of ScriptPlayableOutput's members, inline as before.
inline auto ScriptPlayableOutput::get_Null() -> ScriptPlayableOutput
{
    return ScriptPlayableOutput{PlayableOutputHandle::get_Null()};
}

inline auto ScriptPlayableOutput::GetHandle() const -> PlayableOutputHandle
{
    return m_Handle;
}

inline auto ScriptPlayableOutput::op_Implicit(ScriptPlayableOutput output) -> PlayableOutput
{
    return PlayableOutput{output.m_Handle};
}

struct ScriptPlayableBinding : scripting::Object
{
    SCRIPTING_OBJECT(ScriptPlayableBinding, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleScriptPlayableBinding.members.inc"
};

namespace detail
{
// InvalidCastException unless the handle is invalid or T's class is assignable from its playable type.
void CheckScriptPlayableType(PlayableHandle handle, scripting::ClassRecord* behaviourClass);
// Logs the error for a behaviour that could not be made.
void LogNoScriptInstance(scripting::ClassRecord* behaviourClass);
// The template's copy: an engine object is instantiated (hide flags | 0x34), anything implementing
// ICloneable (a behaviour, for one) gives its Clone; null for anything else.
scripting::Object* CloneScriptInstance(scripting::Object* source);
// A new instance of the class through its parameterless constructor (a constructor's exception is
// raised again).
scripting::Object* NewScriptInstance(scripting::ClassRecord* klass);
PlayableHandle CreateScriptHandle(PlayableGraph graph, scripting::Object* instance, std::int32_t inputCount,
                                  scripting::ClassRecord* behaviourClass);
} // namespace detail

// The open definition "ScriptPlayable`1".
struct ScriptPlayableDefinition : scripting::Object
{
    SCRIPTING_OBJECT(ScriptPlayableDefinition, scripting::Object)
};

template <class T>
struct ScriptPlayable
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleScriptPlayable.members.inc"

    // With no inputs.
    static ScriptPlayable Create(PlayableGraph graph)
    {
        return Create(graph, 0);
    }
    operator Playable() const
    {
        return Playable{m_Handle};
    }
    static ScriptPlayable FromPlayable(Playable playable)
    {
        return FromHandle(playable.GetHandle());
    }

    // The members' registration, after the generic argument and the interface (ManagedClassOf below).
    static void Describe(scripting::ClassBuilder<ScriptPlayable>& builder)
    {
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleScriptPlayable.members.inc"
    }
};

template <class T>
ScriptPlayable<T> ScriptPlayable<T>::get_Null()
{
    return ScriptPlayable{PlayableHandle::get_Null()};
}
template <class T>
ScriptPlayable<T> ScriptPlayable<T>::FromHandle(PlayableHandle handle)
{
    // Every value of this T exists only once its class record does.
    static_cast<void>(scripting::ManagedClassOf<ScriptPlayable>::Get());
    detail::CheckScriptPlayableType(handle, T::ManagedClass());
    return ScriptPlayable{handle};
}
template <class T>
ScriptPlayable<T> ScriptPlayable<T>::Create(PlayableGraph graph, std::int32_t inputCount)
{
    return FromHandle(CreateHandle(graph, nullptr, inputCount));
}
template <class T>
ScriptPlayable<T> ScriptPlayable<T>::Create(PlayableGraph graph, scripting::MemberParam<T*> scriptTemplate,
                                            std::int32_t inputCount)
{
    return FromHandle(CreateHandle(graph, scriptTemplate, inputCount));
}
template <class T>
PlayableHandle ScriptPlayable<T>::CreateHandle(PlayableGraph graph, scripting::MemberParam<T*> scriptTemplate,
                                               std::int32_t inputCount)
{
    scripting::Object* instance =
        scriptTemplate == nullptr ? CreateScriptInstance() : CloneScriptInstance(scriptTemplate);
    return detail::CreateScriptHandle(graph, instance, inputCount, T::ManagedClass());
}
template <class T>
scripting::Object* ScriptPlayable<T>::CreateScriptInstance()
{
    if constexpr (std::is_base_of_v<ScriptableObject, T>)
        return ScriptableObject::CreateInstance(Component::SystemTypeOf(T::ManagedClass()));
    else
        return detail::NewScriptInstance(T::ManagedClass());
}
template <class T>
scripting::Object* ScriptPlayable<T>::CloneScriptInstance(scripting::Object* source)
{
    return detail::CloneScriptInstance(source);
}
template <class T>
PlayableHandle ScriptPlayable<T>::GetHandle() const
{
    return m_Handle;
}
template <class T>
T* ScriptPlayable<T>::GetBehaviour()
{
    return static_cast<T*>(m_Handle.GetObjectOfClass(T::ManagedClass()));
}
template <class T>
Playable ScriptPlayable<T>::op_Implicit(scripting::MemberParam<ScriptPlayable> playable)
{
    return Playable{playable.m_Handle};
}
template <class T>
ScriptPlayable<T> ScriptPlayable<T>::op_Explicit(Playable playable)
{
    return FromPlayable(playable);
}
template <class T>
bool ScriptPlayable<T>::Equals(scripting::MemberParam<ScriptPlayable> other)
{
    return PlayableHandle::CompareVersion(m_Handle, other.m_Handle);
}
} // namespace RazezAraruz::Playables

namespace scripting
{
// The class record of ScriptPlayable<T>: "ScriptPlayable`1" closed over T, a value type holding the
// handle, with the members of the template's table.
template <class T>
struct ManagedClassOf<RazezAraruz::Playables::ScriptPlayable<T>>
{
    using Self = RazezAraruz::Playables::ScriptPlayable<T>;

    static void Describe(ClassBuilder<Self>& builder)
    {
        builder.GenericArguments({ManagedClassOf<T>::Get()});
        builder.template Implements<RazezAraruz::Playables::IPlayable>();
        Self::Describe(builder);
    }
    static ClassRecord* Get()
    {
        static ClassRecord* const record =
            RegisterGenericValueType<Self>(RazezAraruz::Playables::ScriptPlayableDefinition::ManagedClass(),
                                           &ClassBuilder<Self>::template DescribeThunk<&Describe>);
        return record;
    }
};
} // namespace scripting

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Playables::PlayableBinding)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Playables::ScriptPlayableOutput)
