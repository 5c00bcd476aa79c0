// The coroutine classes of the core module: the yield instructions the engine recognises by class
// (WaitForSeconds, WaitForFixedUpdate, WaitForEndOfFrame, Coroutine, AsyncOperation), the custom yield
// instruction, SetupCoroutine's two entry points the engine calls to step enumerators and to call a
// script method whose argument it could not match itself, and the image-effect attributes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
// Image-effect markers, read by their presence on OnRenderImage methods.
struct ImageEffectAfterScale : scripting::Attribute
{
    SCRIPTING_OBJECT(ImageEffectAfterScale, scripting::Attribute)
};
struct ImageEffectOpaque : scripting::Attribute
{
    SCRIPTING_OBJECT(ImageEffectOpaque, scripting::Attribute)
};
struct ImageEffectTransformsToLDR : scripting::Attribute
{
    SCRIPTING_OBJECT(ImageEffectTransformsToLDR, scripting::Attribute)
};
struct ImageEffectAllowedInSceneView : scripting::Attribute
{
    SCRIPTING_OBJECT(ImageEffectAllowedInSceneView, scripting::Attribute)
};

// Holds no instance state of its own code: both methods work only on the objects passed in, so one
// step or call leaves nothing behind for the next.
struct SetupCoroutine : scripting::Object
{
    SCRIPTING_OBJECT(SetupCoroutine, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleSetupCoroutine.members.inc"
};

namespace
{
// Chooses by the first letter alone: "MoveNext" starts with 'M' and gets the first record, and
// every other name gets get_Current. The name must not be null or empty of meaning, since a
// misspelt one is not reported.
scripting::MethodRecord* InterfaceMethod(const char* name)
{
    // Function-local statics are initialised once, on the first call, and both lookups run then,
    // whichever name was asked for. Later calls only pick a pointer.
    static scripting::MethodRecord* const moveNext = scripting::ClassGetMethodFromName(
        scripting::ManagedClassOf<scripting::IEnumerator>::Get(), "MoveNext", 0);
    static scripting::MethodRecord* const current = scripting::ClassGetMethodFromName(
        scripting::ManagedClassOf<scripting::IEnumerator>::Get(), "get_Current", 0);
    return name[0] == 'M' ? moveNext : current;
}

constexpr const char* kNullReturnAddressMessage = "The address of the step's result is zero.";

// A null box reads as false, so a call that returned nothing ends an enumeration or a wait. The
// value is read as a byte and compared with zero, so any non-zero byte counts as true.
bool UnboxBool(scripting::Object* box)
{
    if (box == nullptr)
        return false;
    return *static_cast<const unsigned char*>(scripting::ObjectUnbox(box)) != 0;
}

// The release of an operation's reference; bound by the engine.
} // namespace

// Steps the enumerator once and reports through the address whether it has more. The address is
// checked first, so when both arguments are null the argument exception is the one raised; either
// check raises before the enumerator has moved.
void SetupCoroutine::InvokeMoveNext(scripting::Object* enumerator, void* returnValueAddress)
{
    if (returnValueAddress == nullptr)
        scripting::Raise(scripting::ExceptionNewArgument(kNullReturnAddressMessage, "returnValueAddress"));
    if (enumerator == nullptr)
        scripting::RaiseNullReference();
    // The interface's record only names the slot; it has to be resolved against the enumerator's
    // own class to reach the MoveNext that class implements.
    scripting::MethodRecord* method =
        scripting::ObjectGetVirtualMethod(enumerator, InterfaceMethod("MoveNext"));
    scripting::Object* result = scripting::RuntimeInvoke(method, enumerator, nullptr, 0, nullptr);
    // The answer is normalised to exactly 0 or 1 and written as one byte, so the bytes after the
    // address are left alone. A boxed true writes 1; a boxed false or a null result writes 0.
    const unsigned char flag = UnboxBool(result) ? 1 : 0;
    std::memcpy(returnValueAddress, &flag, 1);
}

// Looks the method up by name and argument count on the target's runtime class, then invokes it. A
// null argument means that no argument was given: the lookup then asks for a method with zero
// parameters, not for one that would receive null.
scripting::Object* SetupCoroutine::InvokeMember(scripting::Object* target, scripting::String* name,
                                                scripting::Object* argument)
{
    if (target == nullptr)
        scripting::RaiseNullReference();
    if (name == nullptr)
        scripting::RaiseArgumentNull("name");
    std::string utf8;
    scripting::StringToUtf8(name, utf8);
    const int parameterCount = argument != nullptr ? 1 : 0;
    scripting::MethodRecord* method = scripting::ClassFindMethod(
        scripting::ObjectGetClass(target), utf8.c_str(), parameterCount, scripting::kFindInstanceOnly);
    if (method == nullptr)
    {
        const std::string message = "Method '" + utf8 + "' not found.";
        scripting::RaiseByName(scripting::CorlibImage(), "System", "MissingMethodException", message.c_str());
    }
    // The array and the count must agree: with an argument the call gets this one-element array
    // and 1, without one it gets null and 0.
    scripting::Object* arguments[1] = {argument};
    return scripting::RuntimeInvokeBoxed(method, target, parameterCount != 0 ? arguments : nullptr,
                                         static_cast<std::size_t>(parameterCount), nullptr);
}

// System.Object's finaliser, the base one, does nothing, so a raising release leaves nothing undone.
void Coroutine::Finalize()
{
    void* record = GetCoroutinePtr();
    m_Ptr = nullptr;
    if (record != nullptr)
        Coroutine::s_ReleaseCoroutine(scripting::IntPtr{record});
}

// A null handler is ignored. On a finished operation the handler is called at once and not stored,
// because InvokeCompletionEvent reports only what was stored before it ran; otherwise it joins the
// stored callback.
void AsyncOperation::add_completed(scripting::Delegate* value)
{
    if (value == nullptr)
        return;
    if (get_isDone())
    {
        void* arguments[] = {this};
        scripting::DelegateInvoke(value, arguments, 1, nullptr);
        return;
    }
    // Combining gives back the delegate to keep and does not alter the field itself, so the result
    // must be assigned.
    m_CompletionCallback = scripting::DelegateCombine(m_CompletionCallback, value, nullptr);
}

void AsyncOperation::remove_completed(scripting::Delegate* value)
{
    m_CompletionCallback = scripting::DelegateRemove(m_CompletionCallback, value);
}

void AsyncOperation::InvokeCompletionEvent()
{
    // The local copy keeps the delegate callable after the field is cleared. Clearing before the
    // call also means that a handler stored during the call is not wiped afterwards.
    scripting::Delegate* callback = m_CompletionCallback;
    if (callback == nullptr)
        return;
    // Cleared before the call, so a raising callback still counts as the one report.
    m_CompletionCallback = nullptr;
    void* arguments[] = {this};
    scripting::DelegateInvoke(callback, arguments, 1, nullptr);
}

// Runs once, when the collector finds the operation unreachable; m_Ptr is cleared first so a second
// call releases nothing.
void AsyncOperation::Finalize()
{
    void* operation = m_Ptr;
    m_Ptr = nullptr;
    if (operation != nullptr)
        RazezAraruz::AsyncOperation::s_InternalDestroy(scripting::IntPtr{operation});
}

// Stores a deadline, not a duration: built at 12.0 with a time of 2.5, it resumes at 14.5. The
// wait therefore counts from construction, not from the moment it is yielded, and an instance
// yielded again after its deadline does not wait.
void WaitForSecondsRealtime::Construct(float time)
{
    m_ResumeTime = Time::get_realtimeSinceStartup() + time;
}
bool WaitForSecondsRealtime::get_keepWaiting()
{
    // The comparison is strict, so the wait is over at exactly the deadline: at 14.5 against 14.5
    // this returns false. A zero or negative time never waits.
    return Time::get_realtimeSinceStartup() < m_ResumeTime;
}

// Each step yields null, so the instruction hands the coroutine no further object to wait on; the
// waiting comes from MoveNext alone.
scripting::Object* CustomYieldInstruction::GetCurrent()
{
    return nullptr;
}
// There is no position to rewind, as MoveNext asks keepWaiting afresh on each step.
void CustomYieldInstruction::Reset() {}

// Maps waiting onto enumeration: true while keepWaiting holds, and the first false ends the
// enumerator and with it the wait.
bool CustomYieldInstruction::MoveNext()
{
    // keepWaiting is abstract here: the derived class's override answers.
    static scripting::MethodRecord* const keepWaiting = scripting::ClassGetMethodFromName(
        scripting::ManagedClassOf<CustomYieldInstruction>::Get(), "get_keepWaiting", 0);
    // Only the base record is cached. The override must be resolved for each object, because the
    // static is shared by all derived classes and a cached override would answer for the wrong
    // one.
    scripting::MethodRecord* method = scripting::ObjectGetVirtualMethod(this, keepWaiting);
    return UnboxBool(scripting::RuntimeInvoke(method, this, nullptr, 0, nullptr));
}
} // namespace RazezAraruz

using RazezAraruz::kCoreModuleFileName;

SCRIPTING_CLASS(RazezAraruz::YieldInstruction, "RazezAraruz", "YieldInstruction", kCoreModuleFileName) {}
using namespace RazezAraruz;

namespace RazezAraruz
{
// Bodies of WaitForSeconds's members.
auto WaitForSeconds::Construct(float seconds) -> void
{
    // Keeps the plain duration without reading a clock or checking its range, unlike
    // WaitForSecondsRealtime, which fixes its deadline when constructed.
    m_Seconds = seconds;
}

// The member list is included twice in this source, here to define the members of the named class
// and again inside the SCRIPTING_CLASS body to register them, so a change to the list reaches
// both.
#define SCRIPTING_MEMBERS_DEFINE WaitForSeconds
#include "Managed/RazezAraruz.CoreModule/CoreModuleWaitForSeconds.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::WaitForSeconds, "RazezAraruz", "WaitForSeconds", kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleWaitForSeconds.members.inc"
} SCRIPTING_CLASS(RazezAraruz::WaitForFixedUpdate, "RazezAraruz", "WaitForFixedUpdate", kCoreModuleFileName)
{
}
SCRIPTING_CLASS(RazezAraruz::WaitForEndOfFrame, "RazezAraruz", "WaitForEndOfFrame", kCoreModuleFileName) {}
using namespace RazezAraruz;

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Coroutine
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutine.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Coroutine, "RazezAraruz", "Coroutine", kCoreModuleFileName)
{
    // Sealed, so scripts cannot derive from it.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutine.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE AsyncOperation
#include "Managed/RazezAraruz.CoreModule/CoreModuleAsyncOperation.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::AsyncOperation, "RazezAraruz", "AsyncOperation", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleAsyncOperation.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE CustomYieldInstruction
#include "Managed/RazezAraruz.CoreModule/CoreModuleCustomYieldInstruction.members.inc"
// The macro takes a new value straight after the previous include. C++ allows that only once the
// old definition is gone, so the included list has to undefine it.
#define SCRIPTING_MEMBERS_DEFINE SetupCoroutine
#include "Managed/RazezAraruz.CoreModule/CoreModuleSetupCoroutine.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::CustomYieldInstruction, "RazezAraruz", "CustomYieldInstruction",
                kCoreModuleFileName)
{
    // Abstract, since keepWaiting has no answer at this level; only derived classes such as
    // WaitForSecondsRealtime can be instantiated.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    // Needed for SetupCoroutine::InvokeMoveNext, which resolves IEnumerator's MoveNext on the
    // object it steps.
    builder.Implements<scripting::IEnumerator>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleCustomYieldInstruction.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE WaitForSecondsRealtime
#include "Managed/RazezAraruz.CoreModule/CoreModuleWaitForSecondsRealtime.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::WaitForSecondsRealtime, "RazezAraruz", "WaitForSecondsRealtime",
                kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleWaitForSecondsRealtime.members.inc"
} SCRIPTING_CLASS(RazezAraruz::SetupCoroutine, "RazezAraruz", "SetupCoroutine", kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleSetupCoroutine.members.inc"
} SCRIPTING_CLASS(RazezAraruz::ImageEffectAfterScale, "RazezAraruz", "ImageEffectAfterScale",
                  kCoreModuleFileName)
{
}
// The image-effect markers declare no members of their own, so their registrations have no list to
// include.
SCRIPTING_CLASS(RazezAraruz::ImageEffectOpaque, "RazezAraruz", "ImageEffectOpaque", kCoreModuleFileName) {}
SCRIPTING_CLASS(RazezAraruz::ImageEffectTransformsToLDR, "RazezAraruz", "ImageEffectTransformsToLDR",
                kCoreModuleFileName)
{
}
SCRIPTING_CLASS(RazezAraruz::ImageEffectAllowedInSceneView, "RazezAraruz", "ImageEffectAllowedInSceneView",
                kCoreModuleFileName)
{
}
