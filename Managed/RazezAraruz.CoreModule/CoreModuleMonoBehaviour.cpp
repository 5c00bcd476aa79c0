// RazezAraruz.MonoBehaviour and RazezAraruz.ScriptableObject: coroutines, the Invoke family and the
// GUI-layout switch for script behaviours; creating scriptable objects. The members check their
// managed arguments here and are otherwise thin callers of their internal calls; the receiver
// checks of those are the native side's. Also the two attributes that describe script classes and
// methods to the authoring tool (CreateAssetMenuAttribute, ContextMenu); the player only builds them.

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScriptAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/StringFormat.h"

namespace RazezAraruz
{
namespace
{

// Raised by InvokeRepeating for a rate that is not 0 and not above kMinimumInvokeRepeatRate;
// Invoke has no rate to check.
constexpr const char* kRepeatRateMessage = "Invoke repeat rate has to be larger than 0.00001F)";
// Shared by starting and stopping, since both go through CheckCoroutineReceiver.
constexpr const char* kNotAScriptBehaviourMessage =
    "Coroutines can only be started and stopped on a MonoBehaviour or a class derived from it.";
constexpr const char* kNullMethodNameMessage = "The coroutine's method name is null or empty.";
constexpr const char* kNullRoutineMessage = "The routine is null.";

// The managed checks before a coroutine start or stop: the argument, then the receiver's kind.
void CheckCoroutineReceiver(MonoBehaviour* self)
{
    // The receiver's kind is asked of an internal call rather than read from the C++ type: a
    // MonoBehaviour pointer alone does not settle it. A failure raises an argument exception, so
    // the callers' own internal call is not reached.
    if (!RazezAraruz::MonoBehaviour::s_IsObjectMonoBehaviour(self))
        scripting::Raise(scripting::ExceptionNewArgument(kNotAScriptBehaviourMessage, nullptr));
}
void CheckCoroutineArgument(MonoBehaviour* self, const void* argument)
{
    // The argument is taken as const void*, so one check serves enumerators and Coroutine handles
    // alike. It comes before the receiver check: with a null routine on a wrong receiver, the null
    // reference error is the one the script sees.
    if (argument == nullptr)
        RaiseNullReferenceWithMessage(kNullRoutineMessage);
    CheckCoroutineReceiver(self);
}
} // namespace

// ---- MonoBehaviour ----

void MonoBehaviour::Invoke(scripting::String* methodName, float time)
{
    // Shares its internal call with InvokeRepeating; a repeat rate of 0 is what makes this the
    // single, delayed form.
    RazezAraruz::MonoBehaviour::s_InvokeDelayed(this, methodName, time, 0.0f);
}
void MonoBehaviour::InvokeRepeating(scripting::String* methodName, float time, float repeatRate)
{
    // A rate of exactly 0 is let through and gives the same internal call as Invoke, so the method
    // is not repeated. Other rates up to the minimum are refused, negative ones included: -1
    // raises, 0 passes, 0.5 passes.
    if (repeatRate <= kMinimumInvokeRepeatRate && repeatRate != 0.0f)
        RaiseDurezException(kRepeatRateMessage);
    RazezAraruz::MonoBehaviour::s_InvokeDelayed(this, methodName, time, repeatRate);
}
void MonoBehaviour::CancelInvoke()
{
    // The form without a name has its own internal call that covers all pending invokes of this
    // behaviour; the overload below passes a name to narrow it down.
    RazezAraruz::MonoBehaviour::s_Internal_CancelInvokeAll(this);
}
void MonoBehaviour::CancelInvoke(scripting::String* methodName)
{
    RazezAraruz::MonoBehaviour::s_CancelInvoke(this, methodName);
}
bool MonoBehaviour::IsInvoking()
{
    // Asks about any pending invoke of this behaviour, while the overload below asks about one
    // method name.
    return RazezAraruz::MonoBehaviour::s_Internal_IsInvokingAll(this);
}
bool MonoBehaviour::IsInvoking(scripting::String* methodName)
{
    return RazezAraruz::MonoBehaviour::s_IsInvoking(this, methodName);
}

Coroutine* MonoBehaviour::StartCoroutine(scripting::String* methodName)
{
    // Forwards with a null value, so the name and receiver checks exist once, in the two-argument
    // form.
    return StartCoroutine(methodName, nullptr);
}
Coroutine* MonoBehaviour::StartCoroutine(scripting::String* methodName, scripting::Object* value)
{
    // The name is checked before the receiver, in the same order as CheckCoroutineArgument, but
    // with its own message because an empty name is refused here as well as a null one.
    if (scripting::StringLength(methodName) == 0)
        RaiseNullReferenceWithMessage(kNullMethodNameMessage);
    CheckCoroutineReceiver(this);
    // The value is passed on unchecked; null is legitimate here, as it is what the one-argument
    // form sends.
    return RazezAraruz::MonoBehaviour::s_StartCoroutineManaged(this, methodName, value);
}
Coroutine* MonoBehaviour::StartCoroutine(scripting::IEnumerator* routine)
{
    // Overload resolution on the argument's type picks between start by name and start by
    // enumerator; this path takes no value, because an enumerator already carries its own state.
    CheckCoroutineArgument(this, routine);
    return RazezAraruz::MonoBehaviour::s_StartCoroutineManaged2(this, routine);
}
void MonoBehaviour::StopCoroutine(scripting::IEnumerator* routine)
{
    // Stops by the enumerator object itself, so the caller has to keep the one it passed to
    // StartCoroutine; a second enumerator from the same method is a different object.
    CheckCoroutineArgument(this, routine);
    RazezAraruz::MonoBehaviour::s_StopCoroutineFromEnumeratorManaged(this, routine);
}
void MonoBehaviour::StopCoroutine(Coroutine* routine)
{
    // Stops by the handle that StartCoroutine returned. A null handle raises here, so a script
    // that keeps one in a field must test it before stopping.
    CheckCoroutineArgument(this, routine);
    RazezAraruz::MonoBehaviour::s_StopCoroutineManaged(this, routine);
}

void MonoBehaviour::print(scripting::Object* message)
{
    // A null message is logged as the text "Null", which keeps ObjectToString from being called on
    // a null object.
    Debug::Log(message != nullptr ? scripting::ObjectToString(message) : scripting::StringNew("Null"));
}

// ---- ScriptableObject ----

void ScriptableObject::Construct()
{
    // The returned statics are not used; the call is made for its effect on Object's statics and
    // stands before the native object is created.
    scripting::StaticsOf<Object, ObjectStatics>();
    CreateScriptableObject(this);
}
void ScriptableObject::CreateScriptableObject(ScriptableObject* self)
{
    RazezAraruz::ScriptableObject::s_CreateScriptableObject(self);
}
ScriptableObject* ScriptableObject::CreateScriptableObjectInstanceFromType(scripting::SystemType* type)
{
    // The cast is unchecked and the type is passed on as given. The generic CreateInstance in the
    // header adds the strict cast that callers wanting a certain class rely on.
    return static_cast<ScriptableObject*>(
        RazezAraruz::ScriptableObject::s_CreateScriptableObjectInstanceFromType(type));
}
ScriptableObject* ScriptableObject::CreateInstance(scripting::SystemType* type)
{
    // The by-name overload and the generic form in the header both end here, so a change to
    // creation by type reaches all three.
    return CreateScriptableObjectInstanceFromType(type);
}
// Names without an assembly are looked up in the core module, then in the class library.
ScriptableObject* ScriptableObject::CreateInstance(scripting::String* className)
{
    // Stays null both for a null className and for a name that is not found, so one branch below
    // handles the two cases.
    scripting::SystemType* type = nullptr;
    if (className != nullptr)
        type = scripting::TypeGetTypeFromName(className, false, scripting::ImageFind(kCoreModuleFileName));
    if (type == nullptr)
    {
        // For a null className the name stays empty and the message is still logged, with nothing
        // between "Instance of" and "couldn't".
        std::string name;
        if (className != nullptr)
            scripting::StringToUtf8(className, name);
        const std::string message =
            "Instance of " + name + " couldn't be created because there is no script with that name.";
        // An unknown name is reported as a logged error and a null result, not as an exception, so
        // callers have to test what they get back.
        Debug::LogError(scripting::StringNew(message.c_str()));
        return nullptr;
    }
    // The argument is a SystemType, so this picks the overload by type and does not recurse.
    return CreateInstance(type);
}

// ---- Script attributes ----

void CreateAssetMenuAttribute::Construct()
{
    menuName = nullptr;
    fileName = nullptr;
    // Both constructors start order at 0; another value comes in through set_order.
    order = 0;
}
void CreateAssetMenuAttribute::Construct(scripting::String* menu, scripting::String* file)
{
    // The references are stored as given, without a check, so either text may be null, as after
    // the constructor without arguments.
    menuName = menu;
    fileName = file;
    order = 0;
}
void ContextMenu::Construct(scripting::String* itemName)
{
    // The shorter constructors forward to the three-argument one, which alone assigns the fields;
    // a new field needs its assignment there.
    Construct(itemName, false, kContextMenuDefaultPriority);
}
void ContextMenu::Construct(scripting::String* itemName, bool isValidateFunction)
{
    Construct(itemName, isValidateFunction, kContextMenuDefaultPriority);
}
void ContextMenu::Construct(scripting::String* itemName, bool isValidateFunction, std::int32_t itemPriority)
{
    menuItem = itemName;
    validate = isValidateFunction;
    priority = itemPriority;
}
} // namespace RazezAraruz

using RazezAraruz::kCoreModuleFileName;
using RazezAraruz::MonoBehaviour;
using RazezAraruz::ScriptableObject;

using namespace RazezAraruz;

namespace RazezAraruz
{
// Bodies of MonoBehaviour's members.
auto MonoBehaviour::StartCoroutine_Auto(scripting::IEnumerator* routine) -> Coroutine*
{
    // Adds nothing of its own: the null and receiver checks are those of the enumerator overload.
    return StartCoroutine(routine);
}

// The same members.inc is included three times under different macros: to declare in the header,
// to define here and to register below. A member changed in that list changes in all three places,
// and its body must keep the matching signature.
#define SCRIPTING_MEMBERS_DEFINE MonoBehaviour
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.members.inc"
} // namespace RazezAraruz

// Registered under the file name that CreateInstance(className) hands to ImageFind. No flags are
// set here, unlike for the sealed attributes below, since script classes derive from this one.
SCRIPTING_CLASS(RazezAraruz::MonoBehaviour, "RazezAraruz", "MonoBehaviour", kCoreModuleFileName)
{
    using RazezAraruz::Coroutine;
    using scripting::IEnumerator;
    using scripting::String;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.members.inc"
}
// RazezAraruz.ScriptableObject: its constructor binds a `new` object to a native one.
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ScriptableObject
#include "Managed/RazezAraruz.CoreModule/CoreModuleScriptableObject.members.inc"
} // namespace RazezAraruz

// Left without the sealed flag for the same reason as MonoBehaviour: scripts derive their own
// classes from it.
SCRIPTING_CLASS(RazezAraruz::ScriptableObject, "RazezAraruz", "ScriptableObject", kCoreModuleFileName)
{
    using scripting::String;
    using scripting::SystemType;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleScriptableObject.members.inc"
}

using RazezAraruz::ContextMenu;
using RazezAraruz::CreateAssetMenuAttribute;

namespace RazezAraruz
{
// Bodies of CreateAssetMenuAttribute's members.
auto CreateAssetMenuAttribute::get_menuName() -> scripting::String*
{
    return menuName;
}

auto CreateAssetMenuAttribute::set_menuName(scripting::String* value) -> void
{
    menuName = value;
}

auto CreateAssetMenuAttribute::get_fileName() -> scripting::String*
{
    return fileName;
}

auto CreateAssetMenuAttribute::set_fileName(scripting::String* value) -> void
{
    fileName = value;
}

auto CreateAssetMenuAttribute::get_order() -> std::int32_t
{
    return order;
}

auto CreateAssetMenuAttribute::set_order(std::int32_t value) -> void
{
    order = value;
}

#define SCRIPTING_MEMBERS_DEFINE CreateAssetMenuAttribute
#include "Managed/RazezAraruz.CoreModule/CoreModuleCreateAssetMenuAttribute.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::CreateAssetMenuAttribute, "RazezAraruz", "CreateAssetMenuAttribute",
                kCoreModuleFileName)
{
    // Sealed, so managed code cannot derive from the attribute.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleCreateAssetMenuAttribute.members.inc"
}
using namespace RazezAraruz;

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ContextMenu
#include "Managed/RazezAraruz.CoreModule/CoreModuleContextMenu.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::ContextMenu, "RazezAraruz", "ContextMenu", kCoreModuleFileName)
{
    using scripting::String;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleContextMenu.members.inc"
}
