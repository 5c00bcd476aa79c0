// The playable handles' members: thin callers of the engine's internal calls, the bounds check, the
// handle comparisons and the type tests, and the class records of RazezAraruz.Playables' value types.

#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz::Playables
{
namespace
{
// Being noreturn lets CheckInputBounds end in a call to this without a return value after it.
[[noreturn]] void RaiseIndexOutOfRange(const std::string& message)
{
    scripting::RaiseByName(scripting::CorlibImage(), "System", "IndexOutOfRangeException", message.c_str());
}

// Whether the type object names exactly the class.
bool TypeIsClass(scripting::SystemType* type, scripting::ClassRecord* klass)
{
    // The null tests come before the lookup, so a handle without a type answers false. Comparing
    // records means a class derived from klass does not match.
    return type != nullptr && klass != nullptr && scripting::ClassFromSystemType(type) == klass;
}

// Mixes the low 32 bits of the address with the version; on a 64-bit platform the upper half is
// dropped. Address 0x123456780 with version 5 gives 0x23456780 ^ 5 = 0x23456785. The work is done
// unsigned and only the result becomes signed.
std::int32_t HashOf(const void* pointer, std::uint32_t version)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer)) ^
                                     version);
}
} // namespace

// ---- PlayableGraph ----

PlayableGraph PlayableGraph::Create(scripting::String* name)
{
    // The graph starts as the null graph, so it holds defined values before the engine writes the
    // real pointer and version through the address.
    PlayableGraph graph{nullptr, kNullHandleVersion};
    s_Create_Injected(name, &graph);
    return graph;
}
PlayableGraph PlayableGraph::Create()
{
    // The unnamed form takes the same path, with null for the name.
    return Create(nullptr);
}
void PlayableGraph::Destroy()
{
    // No field is reset on this side: this value and its copies keep the old pointer and version.
    // IsValid is the way to ask whether the graph still exists.
    s_Destroy_Injected(this);
}
void PlayableGraph::Play()
{
    s_Play_Injected(this);
}
void PlayableGraph::Stop()
{
    s_Stop_Injected(this);
}
void PlayableGraph::SetTimeUpdateMode(DirectorUpdateMode mode)
{
    s_SetTimeUpdateMode_Injected(this, mode);
}
bool PlayableGraph::IsValid()
{
    // The answer comes from the engine and not from a null test, since a pointer that is not null
    // may belong to a graph already destroyed.
    return IsValid_Injected(this);
}
bool PlayableGraph::IsPlaying()
{
    return IsPlaying_Injected(this);
}
scripting::Object* PlayableGraph::GetResolver()
{
    return GetResolver_Injected(this);
}
std::int32_t PlayableGraph::GetPlayableCount()
{
    return GetPlayableCount_Injected(this);
}
std::int32_t PlayableGraph::GetRootPlayableCount()
{
    return GetRootPlayableCount_Injected(this);
}
PlayableHandle PlayableGraph::CreatePlayableHandle()
{
    // Starts as the null handle, so a call that writes nothing yields null and not stray memory.
    // Playable::Create relies on this when a graph gives no handle.
    PlayableHandle handle = PlayableHandle::get_Null();
    CreatePlayableHandle_Injected(this, &handle);
    return handle;
}
// Success is the return value, and the caller's handle goes to the engine as it is. Unlike in
// CreatePlayableHandle it is not set to null first, so a caller that wants a known value after
// false must set it beforehand.
bool PlayableGraph::CreateScriptOutputInternal(scripting::String* name, PlayableOutputHandle& handle)
{
    return CreateScriptOutputInternal_Injected(this, name, &handle);
}
// The index goes to the engine unchecked; GetRootPlayableCount gives the number of roots to loop
// over.
PlayableHandle PlayableGraph::GetRootPlayableInternal(std::int32_t index)
{
    PlayableHandle handle = PlayableHandle::get_Null();
    GetRootPlayableInternal_Injected(this, index, &handle);
    return handle;
}
bool PlayableGraph::ConnectInternal(PlayableHandle source, std::int32_t sourceOutputPort,
                                    PlayableHandle destination, std::int32_t destinationInputPort)
{
    // The addresses are those of this function's own parameter copies, so they are good only until
    // the call returns.
    return ConnectInternal_Injected(this, &source, sourceOutputPort, &destination, destinationInputPort);
}
Playable PlayableGraph::GetRootPlayable(std::int32_t index)
{
    // Only adds the Playable wrapper around the handle, without testing whether the handle is
    // valid.
    return Playable{GetRootPlayableInternal(index)};
}

// ---- PlayableHandle ----

bool PlayableHandle::IsValid()
{
    return IsValid_Injected(this);
}
scripting::SystemType* PlayableHandle::GetPlayableType()
{
    return GetPlayableType_Injected(this);
}
// Attaches the managed object that GetScriptInstance and GetObjectOfClass read back later.
void PlayableHandle::SetScriptInstance(scripting::Object* instance)
{
    SetScriptInstance_Injected(this, instance);
}
scripting::Object* PlayableHandle::GetScriptInstance()
{
    return GetScriptInstance_Injected(this);
}
// The engine's value is returned as it is, so the numbers of PlayState must be the engine's own.
PlayState PlayableHandle::GetPlayState()
{
    return GetPlayState_Injected(this);
}
void PlayableHandle::Play()
{
    Play_Injected(this);
}
void PlayableHandle::Pause()
{
    Pause_Injected(this);
}
void PlayableHandle::SetSpeed(double speed)
{
    SetSpeed_Injected(this, speed);
}
double PlayableHandle::GetTime()
{
    return GetTime_Injected(this);
}
void PlayableHandle::SetTime(double time)
{
    SetTime_Injected(this, time);
}
double PlayableHandle::GetDuration()
{
    return GetDuration_Injected(this);
}
void PlayableHandle::SetDuration(double duration)
{
    SetDuration_Injected(this, duration);
}
void PlayableHandle::SetPropagateSetTime(bool value)
{
    SetPropagateSetTime_Injected(this, value);
}
PlayableGraph PlayableHandle::GetGraph()
{
    // Prepared as the null graph, as in PlayableGraph::Create, before the engine fills it in.
    PlayableGraph graph{nullptr, kNullHandleVersion};
    GetGraph_Injected(this, &graph);
    return graph;
}
std::int32_t PlayableHandle::GetInputCount()
{
    return GetInputCount_Injected(this);
}
// The count is kept by the engine and not in the handle, so a change applies to every copy, and
// CheckInputBounds sees it at the next call.
void PlayableHandle::SetInputCount(std::int32_t count)
{
    SetInputCount_Injected(this, count);
}
// Names the input by its handle, so there is no index to check. The engine gets the address of the
// local copy.
void PlayableHandle::SetInputWeight(PlayableHandle input, float weight)
{
    SetInputWeight_Injected(this, &input, weight);
}
double PlayableHandle::GetPreviousTime()
{
    return GetPreviousTime_Injected(this);
}
void PlayableHandle::SetTraversalMode(PlayableTraversalMode mode)
{
    SetTraversalMode_Injected(this, mode);
}
// Reads the input without CheckInputBounds; the handle is null until the engine writes it.
PlayableHandle PlayableHandle::GetInputHandle(std::int32_t index)
{
    PlayableHandle handle = get_Null();
    GetInputHandle_Injected(this, index, &handle);
    return handle;
}
// The unchecked step under SetInputWeight. Calling it directly skips the bounds check and leaves a
// bad index to the engine.
void PlayableHandle::SetInputWeightFromIndex(std::int32_t index, float weight)
{
    SetInputWeightFromIndex_Injected(this, index, weight);
}
// Unchecked as well; GetInputWeight is the form that tests the index first.
float PlayableHandle::GetInputWeightFromIndex(std::int32_t index)
{
    return GetInputWeightFromIndex_Injected(this, index);
}
void PlayableHandle::SetDelay(double delay)
{
    SetDelay_Injected(this, delay);
}
double PlayableHandle::GetDelay()
{
    return GetDelay_Injected(this);
}

bool PlayableHandle::SetInputWeight(std::int32_t inputIndex, float weight)
{
    // Must come before the write: it raises for a bad index, so no weight is changed. That is also
    // why the only value returned is true.
    CheckInputBounds(inputIndex);
    SetInputWeightFromIndex(inputIndex, weight);
    return true;
}
float PlayableHandle::GetInputWeight(std::int32_t inputIndex)
{
    // The check raises instead of returning false, so its result needs no test.
    CheckInputBounds(inputIndex);
    return GetInputWeightFromIndex(inputIndex);
}
// Returns true or raises; it never returns false. With three inputs, 0, 1 and 2 pass while 3
// raises.
bool PlayableHandle::CheckInputBounds(std::int32_t inputIndex, bool acceptAny)
{
    // -1 passes only when the caller asks for it with acceptAny. The test has to stand before the
    // negative one, which would otherwise reject -1 in every case.
    if (inputIndex == -1 && acceptAny)
        return true;
    if (inputIndex < 0)
        RaiseIndexOutOfRange("Index must be greater than 0");
    // The count is fetched from the engine at each call, so the check follows later changes to it.
    // With no inputs, every index that gets this far is rejected.
    if (inputIndex < GetInputCount())
        return true;
    // Reached for an index at or past the count. The count is asked for again to put it in the
    // message, and the raise ends the function.
    RaiseIndexOutOfRange("inputIndex " + std::to_string(inputIndex) +
                         " is greater than the number of available inputs (" +
                         std::to_string(GetInputCount()) + ").");
}

bool PlayableHandle::EqualsObject(scripting::Object* other)
{
    // Null and boxes of other types are unequal, not errors. The class must be known before the
    // contents are read as a PlayableHandle below.
    if (other == nullptr ||
        scripting::ObjectGetClass(other) != scripting::ManagedClassOf<PlayableHandle>::Get())
        return false;
    // The boxed handle is read in place, without copying it to a local first.
    return CompareVersion(*this, *static_cast<PlayableHandle*>(scripting::ObjectUnbox(other)));
}
std::int32_t PlayableHandle::GetHashCode()
{
    // Uses both fields, so handles with the same pointer and version hash alike. A null pointer
    // leaves just the version.
    return HashOf(m_Pointer, m_Version);
}
bool PlayableHandle::IsOfClass(scripting::ClassRecord* klass)
{
    // Tests for the exact class, through the type object the engine reports for this playable.
    return TypeIsClass(GetPlayableType(), klass);
}
scripting::Object* PlayableHandle::GetObjectOfClass(scripting::ClassRecord* klass)
{
    // Validity is tested first, so a dead handle gives null and the engine is not asked for its
    // instance. A missing instance also gives null, while one of the wrong class raises: null
    // means nothing is there, not a mismatch.
    if (!IsValid())
        return nullptr;
    scripting::Object* instance = GetScriptInstance();
    if (instance == nullptr)
        return nullptr;
    // Raises InvalidCastException naming both classes for an instance of another class.
    return scripting::ObjectCastChecked(instance, klass, nullptr);
}

// The _Injected functions take the handle's address as an explicit first argument and pass
// everything on unchanged to the s_ entry for the engine's call. Checks belong in the members
// above, since nothing is tested at this level.
scripting::SystemType* PlayableHandle::GetPlayableType_Injected(PlayableHandle* self)
{
    return RazezAraruz::Playables::PlayableHandle::s_GetPlayableType_Injected(self);
}
void PlayableHandle::SetScriptInstance_Injected(PlayableHandle* self, scripting::Object* instance)
{
    RazezAraruz::Playables::PlayableHandle::s_SetScriptInstance_Injected(self, instance);
}
scripting::Object* PlayableHandle::GetScriptInstance_Injected(PlayableHandle* self)
{
    return RazezAraruz::Playables::PlayableHandle::s_GetScriptInstance_Injected(self);
}
void PlayableHandle::SetInputCount_Injected(PlayableHandle* self, std::int32_t count)
{
    RazezAraruz::Playables::PlayableHandle::s_SetInputCount_Injected(self, count);
}
// input points to the parameter copy in SetInputWeight, so it is valid for the length of this
// call.
void PlayableHandle::SetInputWeight_Injected(PlayableHandle* self, PlayableHandle* input, float weight)
{
    RazezAraruz::Playables::PlayableHandle::s_SetInputWeight_Injected(self, input, weight);
}
void PlayableHandle::SetTraversalMode_Injected(PlayableHandle* self, PlayableTraversalMode mode)
{
    RazezAraruz::Playables::PlayableHandle::s_SetTraversalMode_Injected(self, mode);
}
// handle is where the result goes; GetInputHandle sets it to null beforehand.
void PlayableHandle::GetInputHandle_Injected(PlayableHandle* self, std::int32_t index, PlayableHandle* handle)
{
    RazezAraruz::Playables::PlayableHandle::s_GetInputHandle_Injected(self, index, handle);
}
// index arrives here already checked when the call comes by way of SetInputWeight.
void PlayableHandle::SetInputWeightFromIndex_Injected(PlayableHandle* self, std::int32_t index, float weight)
{
    RazezAraruz::Playables::PlayableHandle::s_SetInputWeightFromIndex_Injected(self, index, weight);
}
float PlayableHandle::GetInputWeightFromIndex_Injected(PlayableHandle* self, std::int32_t index)
{
    return RazezAraruz::Playables::PlayableHandle::s_GetInputWeightFromIndex_Injected(self, index);
}

// ---- PlayableOutputHandle ----

bool PlayableOutputHandle::IsValid()
{
    // Asks the engine, as for playables; the other members here do not make this test themselves.
    return IsValid_Injected(this);
}
scripting::SystemType* PlayableOutputHandle::GetPlayableOutputType()
{
    return GetPlayableOutputType_Injected(this);
}
// target is passed on without a null test.
void PlayableOutputHandle::SetReferenceObject(RazezAraruz::Object* target)
{
    SetReferenceObject_Injected(this, target);
}
PlayableHandle PlayableOutputHandle::GetSourcePlayable()
{
    // An output whose source the engine leaves unwritten reports the null handle.
    PlayableHandle handle = PlayableHandle::get_Null();
    GetSourcePlayable_Injected(this, &handle);
    return handle;
}
void PlayableOutputHandle::SetSourcePlayable(PlayableHandle target)
{
    // target is this function's own copy, so its address ends with the call.
    SetSourcePlayable_Injected(this, &target);
}
std::int32_t PlayableOutputHandle::GetSourceOutputPort()
{
    return GetSourceOutputPort_Injected(this);
}
// The port is not compared with the outputs the source has; the engine receives it as given.
void PlayableOutputHandle::SetSourceOutputPort(std::int32_t port)
{
    SetSourceOutputPort_Injected(this, port);
}
void PlayableOutputHandle::SetWeight(float weight)
{
    SetWeight_Injected(this, weight);
}
// The exact class test keeps the two handle kinds apart: a boxed PlayableHandle is never equal to
// an output handle, even with the same pointer and version.
bool PlayableOutputHandle::EqualsObject(scripting::Object* other)
{
    if (other == nullptr ||
        scripting::ObjectGetClass(other) != scripting::ManagedClassOf<PlayableOutputHandle>::Get())
        return false;
    return CompareVersion(*this, *static_cast<PlayableOutputHandle*>(scripting::ObjectUnbox(other)));
}
std::int32_t PlayableOutputHandle::GetHashCode()
{
    // Shares HashOf with PlayableHandle, so both kinds follow one rule.
    return HashOf(m_Pointer, m_Version);
}
bool PlayableOutputHandle::IsOfClass(scripting::ClassRecord* klass)
{
    // An output without a type object gives false, by the null test in TypeIsClass.
    return TypeIsClass(GetPlayableOutputType(), klass);
}

scripting::SystemType* PlayableOutputHandle::GetPlayableOutputType_Injected(PlayableOutputHandle* self)
{
    return RazezAraruz::Playables::PlayableOutputHandle::s_GetPlayableOutputType_Injected(self);
}
void PlayableOutputHandle::SetReferenceObject_Injected(PlayableOutputHandle* self,
                                                       RazezAraruz::Object* target)
{
    RazezAraruz::Playables::PlayableOutputHandle::s_SetReferenceObject_Injected(self, target);
}
// handle receives the result, and GetSourcePlayable has set it to null before the call.
void PlayableOutputHandle::GetSourcePlayable_Injected(PlayableOutputHandle* self, PlayableHandle* handle)
{
    RazezAraruz::Playables::PlayableOutputHandle::s_GetSourcePlayable_Injected(self, handle);
}
void PlayableOutputHandle::SetSourcePlayable_Injected(PlayableOutputHandle* self, PlayableHandle* target)
{
    RazezAraruz::Playables::PlayableOutputHandle::s_SetSourcePlayable_Injected(self, target);
}
std::int32_t PlayableOutputHandle::GetSourceOutputPort_Injected(PlayableOutputHandle* self)
{
    return RazezAraruz::Playables::PlayableOutputHandle::s_GetSourceOutputPort_Injected(self);
}
void PlayableOutputHandle::SetSourceOutputPort_Injected(PlayableOutputHandle* self, std::int32_t port)
{
    RazezAraruz::Playables::PlayableOutputHandle::s_SetSourceOutputPort_Injected(self, port);
}

// ---- Playable, PlayableOutput ----

constinit const Playable Playable::Null{PlayableHandle{nullptr, kNullHandleVersion}};
// constinit makes the compiler set both Null values at build time, so other static initializers
// can read them whatever the order in which those run.
constinit const PlayableOutput PlayableOutput::Null{PlayableOutputHandle{nullptr, kNullHandleVersion}};

Playable Playable::Create(PlayableGraph graph, std::int32_t inputCount)
{
    // The handle goes into the wrapper unchecked, because SetInputCount next is what exposes a
    // failed creation.
    Playable playable{graph.CreatePlayableHandle()};
    // The engine checks the handle (a graph that gave none raises here) and the count.
    playable.m_Handle.SetInputCount(inputCount);
    // Reached only when the count was accepted, so the caller gets a playable that already has its
    // inputs.
    return playable;
}
} // namespace RazezAraruz::Playables

using namespace RazezAraruz::Playables;
using RazezAraruz::kCoreModuleFileName;

// The names and numbers are what managed code sees. Native calls pass these enums as bare values,
// so the numbers here, the C++ enum and the engine must agree.
SCRIPTING_VALUE_TYPE(RazezAraruz::Playables::PlayState, "RazezAraruz.Playables", "PlayState",
                     kCoreModuleFileName)
{
    builder.Value("Paused", 0);
    builder.Value("Playing", 1);
    builder.Value("Delayed", 2);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Playables::PlayableTraversalMode, "RazezAraruz.Playables",
                     "PlayableTraversalMode", kCoreModuleFileName)
{
    // SetTraversalMode hands this number straight to the engine.
    builder.Value("Mix", 0);
    builder.Value("Passthrough", 1);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Playables::DirectorUpdateMode, "RazezAraruz.Playables",
                     "DirectorUpdateMode", kCoreModuleFileName)
{
    // The values SetTimeUpdateMode passes on; a new mode needs the same number on both sides.
    builder.Value("DSPClock", 0);
    builder.Value("GameTime", 1);
    builder.Value("UnscaledGameTime", 2);
    builder.Value("Manual", 3);
}

namespace RazezAraruz::Playables
{
// The first of two passes over the table, made inside the namespace so that it can use the short
// type name. The second, in the registration block, stands at global scope and describes the
// members to the runtime.
#define SCRIPTING_MEMBERS_DEFINE IPlayable
#include "Managed/RazezAraruz.CoreModule/Playables/IPlayable.members.inc"
} // namespace RazezAraruz::Playables

// Registered as an interface and not as a value type; the playable structs below name it in
// Implements.
SCRIPTING_INTERFACE(RazezAraruz::Playables::IPlayable, "RazezAraruz.Playables", "IPlayable",
                    kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/IPlayable.members.inc"
}
namespace RazezAraruz::Playables
{
#define SCRIPTING_MEMBERS_DEFINE IPlayableOutput
#include "Managed/RazezAraruz.CoreModule/Playables/IPlayableOutput.members.inc"
} // namespace RazezAraruz::Playables

// The matching interface for outputs, kept apart so that an output is not accepted where a
// playable is required.
SCRIPTING_INTERFACE(RazezAraruz::Playables::IPlayableOutput, "RazezAraruz.Playables", "IPlayableOutput",
                    kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/IPlayableOutput.members.inc"
}

namespace RazezAraruz::Playables
{
#define SCRIPTING_MEMBERS_DEFINE PlayableGraph
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableGraph.members.inc"
} // namespace RazezAraruz::Playables

SCRIPTING_VALUE_TYPE(RazezAraruz::Playables::PlayableGraph, "RazezAraruz.Playables", "PlayableGraph",
                     kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableGraph.members.inc"
}

using namespace RazezAraruz;

namespace RazezAraruz::Playables
{
// The macro gets a new type name before each table, so the include before it must have undefined
// it.
#define SCRIPTING_MEMBERS_DEFINE PlayableHandle
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableHandle.members.inc"
} // namespace RazezAraruz::Playables

SCRIPTING_VALUE_TYPE(RazezAraruz::Playables::PlayableHandle, "RazezAraruz.Playables", "PlayableHandle",
                     kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableHandle.members.inc"
}

namespace RazezAraruz::Playables
{
#define SCRIPTING_MEMBERS_DEFINE PlayableOutputHandle
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableOutputHandle.members.inc"
} // namespace RazezAraruz::Playables

SCRIPTING_VALUE_TYPE(RazezAraruz::Playables::PlayableOutputHandle, "RazezAraruz.Playables",
                     "PlayableOutputHandle", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableOutputHandle.members.inc"
}

namespace RazezAraruz::Playables
{
#define SCRIPTING_MEMBERS_DEFINE Playable
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayable.members.inc"
} // namespace RazezAraruz::Playables

SCRIPTING_VALUE_TYPE(RazezAraruz::Playables::Playable, "RazezAraruz.Playables", "Playable",
                     kCoreModuleFileName)
{
    // Declares the interface in the class record, since the plain C++ struct carries no such
    // relation by itself. Without it the runtime would not treat a boxed Playable as an IPlayable.
    builder.Implements<IPlayable>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayable.members.inc"
}
namespace RazezAraruz::Playables
{
#define SCRIPTING_MEMBERS_DEFINE PlayableOutput
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableOutput.members.inc"
} // namespace RazezAraruz::Playables

SCRIPTING_VALUE_TYPE(RazezAraruz::Playables::PlayableOutput, "RazezAraruz.Playables", "PlayableOutput",
                     kCoreModuleFileName)
{
    // Outputs declare IPlayableOutput where playables declare IPlayable.
    builder.Implements<IPlayableOutput>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableOutput.members.inc"
}
namespace RazezAraruz::Playables
{
#define SCRIPTING_MEMBERS_DEFINE FrameData
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleFrameData.members.inc"
} // namespace RazezAraruz::Playables

// FrameData is registered without an interface: it has no Implements line, unlike the playables
// around it.
SCRIPTING_VALUE_TYPE(RazezAraruz::Playables::FrameData, "RazezAraruz.Playables", "FrameData",
                     kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleFrameData.members.inc"
}

namespace RazezAraruz::Playables
{
#define SCRIPTING_MEMBERS_DEFINE CameraPlayable
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleCameraPlayable.members.inc"
} // namespace RazezAraruz::Playables

// The managed namespace differs from the C++ one: the type lives in RazezAraruz::Playables here
// but is registered under RazezAraruz.Experimental.Playables. Lookups by name must use the
// registered string.
SCRIPTING_VALUE_TYPE(RazezAraruz::Playables::CameraPlayable, "RazezAraruz.Experimental.Playables",
                     "CameraPlayable", kCoreModuleFileName)
{
    builder.Implements<IPlayable>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleCameraPlayable.members.inc"
}
namespace RazezAraruz::Playables
{
#define SCRIPTING_MEMBERS_DEFINE MaterialEffectPlayable
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleMaterialEffectPlayable.members.inc"
} // namespace RazezAraruz::Playables

SCRIPTING_VALUE_TYPE(RazezAraruz::Playables::MaterialEffectPlayable, "RazezAraruz.Experimental.Playables",
                     "MaterialEffectPlayable", kCoreModuleFileName)
{
    // Lets managed code pass this type wherever an IPlayable is accepted, next to the untyped
    // Playable.
    builder.Implements<IPlayable>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleMaterialEffectPlayable.members.inc"
}
namespace RazezAraruz::Playables
{
#define SCRIPTING_MEMBERS_DEFINE TextureMixerPlayable
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleTextureMixerPlayable.members.inc"
} // namespace RazezAraruz::Playables

// Also registered under the Experimental namespace, like the other two special playables above.
SCRIPTING_VALUE_TYPE(RazezAraruz::Playables::TextureMixerPlayable, "RazezAraruz.Experimental.Playables",
                     "TextureMixerPlayable", kCoreModuleFileName)
{
    builder.Implements<IPlayable>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleTextureMixerPlayable.members.inc"
}
namespace RazezAraruz::Playables
{
#define SCRIPTING_MEMBERS_DEFINE TexturePlayableOutput
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleTexturePlayableOutput.members.inc"
} // namespace RazezAraruz::Playables

SCRIPTING_VALUE_TYPE(RazezAraruz::Playables::TexturePlayableOutput, "RazezAraruz.Experimental.Playables",
                     "TexturePlayableOutput", kCoreModuleFileName)
{
    // The one output among the Experimental types, so it takes the output interface.
    builder.Implements<IPlayableOutput>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleTexturePlayableOutput.members.inc"
}
