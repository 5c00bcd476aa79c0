// Script playables and playable assets (ScriptPlayables.h) and their class records.

#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/AsyncResult.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Cloneable.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/Interop.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::Playables
{
namespace
{
// The hide flags a copied template gets (DontSave).
constexpr std::int32_t kTemplateCopyHideFlags = 0x34;

// Does not return, so callers put no return after it: CheckScriptPlayableType simply ends on this
// call, and FromHandle reaches its own return only when the check has passed.
[[noreturn]] void RaiseInvalidCast(const std::string& message)
{
    scripting::RaiseByName(scripting::CorlibImage(), "System", "InvalidCastException", message.c_str());
}

// Builds the class name shown in error texts. A class in namespace "Game" named "Mover" gives
// "Game.Mover"; with an empty namespace the dot is left out and the result is "Mover". A null
// class gives the word "null", so a message can be built even when no type was found.
std::string ClassText(scripting::ClassRecord* klass)
{
    if (klass == nullptr)
        return "null";
    const std::string nameSpace = scripting::ClassGetNamespace(klass);
    return nameSpace.empty() ? scripting::ClassGetName(klass)
                             : nameSpace + "." + scripting::ClassGetName(klass);
}

// Objects kept for the process, reached through strong handles (never from plain statics).
scripting::Object* Kept(scripting::GCHandle& handle)
{
    // The invalid handle means "not made yet" and comes back as null, which tells the caller to
    // create the object and store a new handle.
    return handle != scripting::kInvalidGCHandle ? scripting::GCHandleGetTarget(handle) : nullptr;
}
// Filled on the first call of get_None and reused from then on.
scripting::GCHandle g_NoBindings = scripting::kInvalidGCHandle;
// Filled on the first call of ScriptPlayableBinding::Create; one delegate then serves each later
// binding.
scripting::GCHandle g_ScriptOutputMethod = scripting::kInvalidGCHandle;
} // namespace

// ---- PlayableAsset ----

Playable PlayableAsset::CreatePlayable(PlayableGraph graph, GameObject* owner)
{
    const PlayableAssetVirtuals& slots = scripting::VirtualsOf<PlayableAssetVirtuals>(this);
    // A concrete asset has to fill this slot. The test turns an empty slot into a managed
    // exception instead of a call through a null pointer.
    if (slots.CreatePlayable == nullptr)
        scripting::RaiseByName(scripting::CorlibImage(), "System", "NotImplementedException",
                               "PlayableAsset.CreatePlayable is abstract");
    return slots.CreatePlayable(this, graph, owner);
}
double PlayableAsset::get_duration()
{
    return scripting::VirtualsOf<PlayableAssetVirtuals>(this).Duration(this);
}
scripting::Array* PlayableAsset::get_outputs()
{
    return scripting::VirtualsOf<PlayableAssetVirtuals>(this).Outputs(this);
}
double PlayableAsset::DurationBody()
{
    return PlayableBinding::DefaultDuration;
}
scripting::Array* PlayableAsset::OutputsBody()
{
    return PlayableBinding::get_None();
}

// Entry that hands its result back through raw memory. An asset that fails the object test yields
// Playable::Null and does not raise, whereas the duration entry below raises on a null asset.
void PlayableAsset::Internal_CreatePlayable(PlayableAsset* asset, PlayableGraph graph, GameObject* owner,
                                            void* destination)
{
    const Playable result = Object::op_Implicit(asset) ? asset->CreatePlayable(graph, owner) : Playable::Null;
    // The asset has already run by now, so a null destination drops only the result: whatever the
    // asset added to the graph stays there.
    if (destination != nullptr)
        std::memcpy(destination, &result, sizeof(result));
}

void PlayableAsset::Internal_GetPlayableAssetDuration(PlayableAsset* asset, void* destination)
{
    if (asset == nullptr)
        scripting::RaiseNullReference();
    // Goes through get_duration, and so through the virtual slot, which lets a derived asset's own
    // duration be the one written.
    const double duration = asset->get_duration();
    if (destination != nullptr)
        std::memcpy(destination, &duration, sizeof(duration));
}

// ---- PlayableBehaviour ----

scripting::Object* PlayableBehaviour::Clone()
{
    // The copy is shallow: value fields are duplicated, but reference fields point at the same
    // objects as the source. If a behaviour holds a list, adding to it through the copy also
    // changes what the source sees. A behaviour that needs its own data has to copy it itself.
    scripting::Object* copy = scripting::ObjectMemberwiseClone(this);
    if (copy == nullptr)
        scripting::RaiseByName(scripting::CorlibImage(), "System", "OutOfMemoryException",
                               "Insufficient memory to continue the execution of the program.");
    return copy;
}

// ---- PlayableBinding ----

PlayableOutput CreateOutputMethod::Invoke(PlayableGraph graph, scripting::String* name)
{
    // The graph is a value type, so its address goes into the array; the name is a reference and
    // goes in as it is. Order and count must match the delegate's signature.
    void* arguments[] = {&graph, name};
    scripting::Object* boxed = scripting::DelegateInvoke(this, arguments, 2, nullptr);
    // The output comes back boxed. No box is read as "no output", so the unboxing below never
    // meets a null.
    if (boxed == nullptr)
        return PlayableOutput::Null;
    PlayableOutput output;
    std::memcpy(&output, scripting::ObjectUnbox(boxed), sizeof(output));
    return output;
}

scripting::IAsyncResult* CreateOutputMethod::BeginInvoke(PlayableGraph graph, scripting::String* name,
                                                         scripting::AsyncCallback* callback,
                                                         scripting::Object* object)
{
    // The graph parameter lives only until this function returns, but the call being started may
    // run later. Boxing puts the value in a managed object, and the argument points at the
    // contents of that box, not at this stack frame.
    scripting::Object* boxedGraph =
        scripting::ValueBox(scripting::ManagedClassOf<PlayableGraph>::Get(), &graph);
    void* arguments[] = {scripting::ObjectUnbox(boxedGraph), name};
    scripting::Object* begun = scripting::DelegateBeginInvoke(this, arguments, 2, callback, object, nullptr);
    return static_cast<scripting::IAsyncResult*>(begun);
}

PlayableOutput CreateOutputMethod::EndInvoke(scripting::IAsyncResult* result)
{
    // Takes the result of the call started by BeginInvoke and unboxes it as Invoke does, with a
    // missing box again giving the null output.
    scripting::Object* boxed = scripting::DelegateEndInvoke(this, result, nullptr);
    if (boxed == nullptr)
        return PlayableOutput::Null;
    PlayableOutput output;
    std::memcpy(&output, scripting::ObjectUnbox(boxed), sizeof(output));
    return output;
}

// No conversion takes place in either direction. The record holds a reference field that has no
// native form, so both functions raise and name that field, leaving their arguments untouched.
void PlayableBinding::ConvertToNative(const PlayableBinding&, void*)
{
    scripting::RaiseReferenceFieldNotMarshalable("m_SourceBindingType", "PlayableBinding");
}

void PlayableBinding::ConvertFromNative(const void*, PlayableBinding&)
{
    scripting::RaiseReferenceFieldNotMarshalable("m_SourceBindingType", "PlayableBinding");
}

// Returns the same zero-length array on each call. Callers can share it because it has no elements
// to change.
scripting::Array* PlayableBinding::get_None()
{
    if (scripting::Object* kept = Kept(g_NoBindings))
        return static_cast<scripting::Array*>(kept);
    scripting::Array* none =
        scripting::ArrayNew(scripting::ManagedClassOf<PlayableBinding>::Get(), 0, nullptr);
    // The handle keeps the array alive between calls; without it the collector could reclaim the
    // array, since a plain static is not how these objects are reached.
    g_NoBindings = scripting::GCHandleNew(none, false);
    return none;
}

PlayableOutput PlayableBinding::CreateOutput(PlayableGraph graph)
{
    // A binding without a creation delegate is allowed and gives the null output. Otherwise the
    // delegate receives the graph and this binding's name.
    if (m_CreateOutput == nullptr)
        return PlayableOutput::Null;
    return m_CreateOutput->Invoke(graph, m_Name);
}

PlayableBinding ScriptPlayableBinding::Create(scripting::String* name, RazezAraruz::Object* key,
                                              scripting::SystemType* type)
{
    // The delegate can be shared by all script bindings because it captures nothing: the graph and
    // the name arrive only when CreateOutput invokes it.
    auto* method = static_cast<CreateOutputMethod*>(Kept(g_ScriptOutputMethod));
    if (method == nullptr)
    {
        scripting::MethodRecord* target =
            scripting::ClassFindMethodOf<&ScriptPlayableBinding::CreateScriptOutput>(
                ScriptPlayableBinding::ManagedClass());
        // The target object is null because the delegate wraps a static method.
        method = static_cast<CreateOutputMethod*>(
            scripting::DelegateNew(CreateOutputMethod::ManagedClass(), nullptr, target, nullptr));
        g_ScriptOutputMethod = scripting::GCHandleNew(method, false);
    }
    return PlayableBinding::CreateInternal(name, key, type, method);
}

// End of the path from PlayableBinding::CreateOutput through the shared delegate. The typed output
// is converted to a plain PlayableOutput on return.
PlayableOutput ScriptPlayableBinding::CreateScriptOutput(PlayableGraph graph, scripting::String* name)
{
    return ScriptPlayableOutput::Create(graph, name);
}

// ---- ScriptPlayableOutput ----

ScriptPlayableOutput ScriptPlayableOutput::FromHandle(PlayableOutputHandle handle)
{
    // IsValid must come first: it never raises, while asking a null or stale handle for its type
    // would. An invalid handle is therefore accepted and wrapped, which is how a null output can
    // exist; only a live output of another type is refused.
    if (handle.IsValid() && !handle.IsPlayableOutputOfType<ScriptPlayableOutput>())
        RaiseInvalidCast("Can't set handle: the playable is not an ScriptPlayableOutput.");
    return ScriptPlayableOutput{handle};
}

ScriptPlayableOutput ScriptPlayableOutput::Create(PlayableGraph graph, scripting::String* name)
{
    // Starts as the null handle and is filled in by the graph. If the graph reports failure, the
    // null output is returned and the handle is not used.
    PlayableOutputHandle handle = PlayableOutputHandle::get_Null();
    if (!graph.CreateScriptOutputInternal(name, handle))
        return get_Null();
    return FromHandle(handle);
}

// ---- ScriptPlayable<T> ----

namespace detail
{
// Accepts an invalid handle, the same class, or a class derived from the behaviour class. With a
// behaviour class Game.Mover, a node of type Game.FastMover that derives from it passes, while
// Game.Light raises "Incompatible handle: Game.Light is not assignable to Game.Mover."
void CheckScriptPlayableType(PlayableHandle handle, scripting::ClassRecord* behaviourClass)
{
    if (!handle.IsValid())
        return;
    scripting::ClassRecord* type = scripting::ClassFromSystemType(handle.GetPlayableType());
    // A valid node may still report no type; that falls through to the error, where ClassText
    // prints "null".
    if (type != nullptr &&
        (type == behaviourClass || scripting::ClassIsSubclassOf(type, behaviourClass, true)))
        return;
    RaiseInvalidCast("Incompatible handle: " + ClassText(type) + " is not assignable to " +
                     ClassText(behaviourClass) + ".");
}

// Only logs and does not raise, so CreateScriptHandle can go on to return the null handle.
void LogNoScriptInstance(scripting::ClassRecord* behaviourClass)
{
    const std::string text = "Could not create a script instance of " + ClassText(behaviourClass);
    Debug::LogError(scripting::StringNew(text.c_str()));
}

// Copies a template in one of two ways: a live engine object is instantiated, and everything else
// goes through the cloning interface. An engine object that fails the object test also takes the
// second way.
scripting::Object* CloneScriptInstance(scripting::Object* source)
{
    if (source == nullptr)
        return nullptr;
    if (scripting::ObjectIsInstance(source, RazezAraruz::Object::ManagedClass()) != nullptr)
    {
        auto* original = static_cast<RazezAraruz::Object*>(source);
        if (RazezAraruz::Object::op_Implicit(original))
        {
            RazezAraruz::Object* copy = RazezAraruz::Object::Instantiate(original);
            // The flags are added to those the copy already has: 0x01 becomes 0x35. A copy that
            // fails the test is returned without touching its flags.
            if (RazezAraruz::Object::op_Implicit(copy))
                copy->set_hideFlags(static_cast<HideFlags>(static_cast<std::int32_t>(copy->get_hideFlags()) |
                                                           kTemplateCopyHideFlags));
            return copy;
        }
    }
    // Anything else that says it can copy itself (a behaviour: its shallow copy).
    bool cloneable = false;
    return scripting::ObjectCloneThroughInterface(source, cloneable, nullptr);
}

scripting::Object* NewScriptInstance(scripting::ClassRecord* klass)
{
    scripting::Exception* exception = nullptr;
    scripting::Object* instance = scripting::ObjectNewConstructed(klass, &exception);
    // The constructor's exception is caught in a local and raised again here, so a half-built
    // instance is never returned.
    if (exception != nullptr)
        scripting::Raise(exception);
    return instance;
}

PlayableHandle CreateScriptHandle(PlayableGraph graph, scripting::Object* instance, std::int32_t inputCount,
                                  scripting::ClassRecord* behaviourClass)
{
    // Checked before the graph is touched, so a missing instance leaves no unused node behind in
    // the graph.
    if (instance == nullptr)
    {
        LogNoScriptInstance(behaviourClass);
        return PlayableHandle::get_Null();
    }
    PlayableHandle handle = graph.CreatePlayableHandle();
    // The setters below would raise on a null handle, so a failed creation has to leave here.
    if (!handle.IsValid())
        return PlayableHandle::get_Null();
    handle.SetInputCount(inputCount);
    handle.SetScriptInstance(instance);
    return handle;
}
} // namespace detail
} // namespace RazezAraruz::Playables

using namespace RazezAraruz::Playables;
using RazezAraruz::kCoreModuleFileName;

using namespace RazezAraruz;

namespace RazezAraruz::Playables
{
// The member list is read twice: here to define the members, inside the namespace so the bare type
// name resolves, and again in the registration body below. Change a member in the list itself, so
// that both passes stay in step. The other types below follow the same pattern.
#define SCRIPTING_MEMBERS_DEFINE PlayableAsset
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableAsset.members.inc"
} // namespace RazezAraruz::Playables

SCRIPTING_CLASS(RazezAraruz::Playables::PlayableAsset, "RazezAraruz.Playables", "PlayableAsset",
                kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableAsset.members.inc"
}

using namespace RazezAraruz;

namespace RazezAraruz::Playables
{
// Bodies of PlayableBehaviour's members.
auto PlayableBehaviour::OnGraphStart(Playable) -> void {}

// Like its neighbours, an empty body: a call that ends here changes nothing, so an override loses
// nothing by not calling it.
auto PlayableBehaviour::OnGraphStop(Playable) -> void {}

auto PlayableBehaviour::OnPlayableCreate(Playable) -> void {}

auto PlayableBehaviour::OnPlayableDestroy(Playable) -> void {}

// The frame record is passed by value, so an override that alters it changes only its own copy.
auto PlayableBehaviour::OnBehaviourDelay(Playable, FrameData) -> void {}

auto PlayableBehaviour::OnBehaviourPlay(Playable, FrameData) -> void {}

auto PlayableBehaviour::OnBehaviourPause(Playable, FrameData) -> void {}

auto PlayableBehaviour::PrepareData(Playable, FrameData) -> void {}

auto PlayableBehaviour::PrepareFrame(Playable, FrameData) -> void {}

auto PlayableBehaviour::ProcessFrame(Playable, FrameData, scripting::Object*) -> void {}

#define SCRIPTING_MEMBERS_DEFINE PlayableBehaviour
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableBehaviour.members.inc"
} // namespace RazezAraruz::Playables

SCRIPTING_CLASS(RazezAraruz::Playables::PlayableBehaviour, "RazezAraruz.Playables", "PlayableBehaviour",
                kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSerializable);
    // This interface is what lets the last step of CloneScriptInstance copy a behaviour, by way of
    // PlayableBehaviour::Clone.
    builder.Implements<scripting::ICloneable>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableBehaviour.members.inc"
}

namespace RazezAraruz::Playables
{
#define SCRIPTING_MEMBERS_DEFINE PlayableBinding
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableBinding.members.inc"
} // namespace RazezAraruz::Playables

SCRIPTING_VALUE_TYPE(RazezAraruz::Playables::PlayableBinding, "RazezAraruz.Playables", "PlayableBinding",
                     kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModulePlayableBinding.members.inc"
}

namespace RazezAraruz::Playables
{
#define SCRIPTING_MEMBERS_DEFINE CreateOutputMethod
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleCreateOutputMethod.members.inc"
} // namespace RazezAraruz::Playables

// A namespace-level type in C++, but registered as nested in PlayableBinding, hence the nested
// visibility flag and the absence of a namespace argument.
SCRIPTING_NESTED_CLASS(RazezAraruz::Playables::CreateOutputMethod, RazezAraruz::Playables::PlayableBinding,
                       "CreateOutputMethod")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleCreateOutputMethod.members.inc"
}

using namespace RazezAraruz;

namespace RazezAraruz::Playables
{
#define SCRIPTING_MEMBERS_DEFINE ScriptPlayableBinding
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleScriptPlayableBinding.members.inc"
} // namespace RazezAraruz::Playables

SCRIPTING_CLASS(RazezAraruz::Playables::ScriptPlayableBinding, "RazezAraruz.Playables",
                "ScriptPlayableBinding", kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleScriptPlayableBinding.members.inc"
}

// The suffix "`1" is the runtime's notation for one type parameter. Only the open generic
// definition is registered here, with no member list.
SCRIPTING_CLASS(RazezAraruz::Playables::ScriptPlayableDefinition, "RazezAraruz.Playables", "ScriptPlayable`1",
                kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout);
    builder.GenericDefinition();
}

namespace RazezAraruz::Playables
{
#define SCRIPTING_MEMBERS_DEFINE ScriptPlayableOutput
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleScriptPlayableOutput.members.inc"
} // namespace RazezAraruz::Playables

SCRIPTING_VALUE_TYPE(RazezAraruz::Playables::ScriptPlayableOutput, "RazezAraruz.Playables",
                     "ScriptPlayableOutput", kCoreModuleFileName)
{
    builder.Implements<IPlayableOutput>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Playables/CoreModuleScriptPlayableOutput.members.inc"
}
