// RazezAraruz.TouchScreenKeyboard and RazezAraruzInternal.Input.NativeInputSystem as thin callers of
// their internal calls.

#include "Managed/RazezAraruz.CoreModule/CoreModuleInputDevices.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{
namespace
{
using Arguments = TouchScreenKeyboard_InternalConstructorHelperArguments;

} // namespace

// The view set_hideInput takes of TouchScreenKeyboard's static storage. StaticsOf only
// reinterprets that storage, so the field types and order here must agree with the statics the
// class has at run time.
struct KeyboardStatics
{
    bool s_HideInput;
};

// Packs the options into the argument block, creates the native record and keeps it in m_Ptr,
// which Destroy later releases. Meant for one call on a newly allocated object: a second call
// would overwrite m_Ptr and lose the first record.
void TouchScreenKeyboard::Construct(scripting::String* text, TouchScreenKeyboardType keyboardType,
                                    bool autocorrection, bool multiline, bool secure, bool alert,
                                    scripting::String* textPlaceholder, std::int32_t characterLimit)
{
    // The braces fill the block by position, so this order must follow the member list. A
    // multiline NumberPad keyboard with everything else off and no limit gives {4, 0, 1, 0, 0, 0}.
    // It is a named variable because the helper takes a non-const reference.
    Arguments arguments{static_cast<std::uint32_t>(keyboardType),
                        autocorrection ? 1u : 0u,
                        multiline ? 1u : 0u,
                        secure ? 1u : 0u,
                        alert ? 1u : 0u,
                        characterLimit};
    m_Ptr = TouchScreenKeyboard_InternalConstructorHelper(arguments, text, textPlaceholder);
}
// Can be called repeatedly: a second call finds m_Ptr null, skips the native release and only
// suppresses finalisation again.
void TouchScreenKeyboard::Destroy()
{
    void* record = m_Ptr;
    // Cleared before the native call, so that if the release raises, a later Destroy or the
    // finaliser cannot release the same record twice.
    m_Ptr = nullptr;
    if (record != nullptr)
        Internal_Destroy(record);
    // Reached with or without a record: once m_Ptr is null the finaliser has nothing left to do,
    // so the collector need not queue this object.
    scripting::GCSuppressFinalize(this);
}
// Covers a keyboard dropped without an explicit Destroy; sharing that method gives both routes the
// same null check.
void TouchScreenKeyboard::Finalize()
{
    Destroy();
}
// Fills in no alert, a new placeholder string and a character limit of 0, then hands over to the
// eight-argument overload.
TouchScreenKeyboard* TouchScreenKeyboard::Open(scripting::String* text, TouchScreenKeyboardType keyboardType,
                                               bool autocorrection, bool multiline, bool secure)
{
    return Open(text, keyboardType, autocorrection, multiline, secure, false, scripting::StringNew(""), 0);
}
TouchScreenKeyboard* TouchScreenKeyboard::Open(scripting::String* text, TouchScreenKeyboardType keyboardType,
                                               bool autocorrection, bool multiline)
{
    return Open(text, keyboardType, autocorrection, multiline, false);
}
// Changes the managed static alone; no internal call is made from here.
void TouchScreenKeyboard::set_hideInput(bool value)
{
    scripting::StaticsOf<TouchScreenKeyboard, KeyboardStatics>()->s_HideInput = value;
}
bool TouchScreenKeyboard::get_isSupported()
{
    // Read once, so all four comparisons test the same answer. The match is by exact number: 11
    // gives true, 12 gives false.
    const std::int32_t platform = Application::get_platform();
    return platform == 8 || platform == 11 || platform == 31 || platform == 32;
}
// Every other Open overload ends here. The managed object is allocated first and Construct then
// attaches the native record, so an exception from Construct means the caller receives no
// keyboard.
TouchScreenKeyboard* TouchScreenKeyboard::Open(scripting::String* text, TouchScreenKeyboardType keyboardType,
                                               bool autocorrection, bool multiline, bool secure, bool alert,
                                               scripting::String* textPlaceholder,
                                               std::int32_t characterLimit)
{
    auto* keyboard = static_cast<TouchScreenKeyboard*>(scripting::ObjectNew(ManagedClass()));
    // Has to come before Construct, which would otherwise store m_Ptr through a null object.
    if (keyboard == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    keyboard->Construct(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder,
                        characterLimit);
    return keyboard;
}
// The native number is cast without a range check, so a value outside 0 to 3 reaches the caller as
// an unnamed status.
TouchScreenKeyboardStatus TouchScreenKeyboard::get_status()
{
    return static_cast<TouchScreenKeyboardStatus>(RazezAraruz::TouchScreenKeyboard::s_get_status(this));
}
// The internal call writes through the two addresses. It receives no keyboard object, so the
// answer does not depend on which instance asks.
void TouchScreenKeyboard::GetSelection(std::int32_t& start, std::int32_t& length)
{
    RazezAraruz::TouchScreenKeyboard::s_GetSelection(&start, &length);
}
void TouchScreenKeyboard::SetSelection(std::int32_t start, std::int32_t length)
{
    RazezAraruz::TouchScreenKeyboard::s_SetSelection(start, length);
}
IntRange TouchScreenKeyboard::get_selection()
{
    // Starts at (0, 0) so the result is defined even if the call writes neither value.
    IntRange range{0, 0};
    GetSelection(range.start, range.length);
    return range;
}
// Start and length are passed on unclamped, and canSetSelection is not consulted. {2, 3} means the
// run 2, 3, 4, not an end at 3.
void TouchScreenKeyboard::set_selection(IntRange value)
{
    SetSelection(value.start, value.length);
}
void* TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(Arguments& arguments,
                                                                         scripting::String* text,
                                                                         scripting::String* textPlaceholder)
{
    return RazezAraruz::TouchScreenKeyboard::s_TouchScreenKeyboard_InternalConstructorHelper(&arguments, text,
                                                                                             textPlaceholder)
        .m_Value;
}
// Wraps the raw pointer back into the IntPtr form the internal call takes, the reverse of the
// unwrapping in the constructor helper. The null test is left to Destroy.
void TouchScreenKeyboard::Internal_Destroy(void* pointer)
{
    RazezAraruz::TouchScreenKeyboard::s_Internal_Destroy(scripting::IntPtr{pointer});
}
} // namespace RazezAraruz

namespace RazezAraruzInternal::Input
{
NativeInputSystemStatics* NativeInputSystem::Statics()
{
    return scripting::StaticsOf<NativeInputSystem, NativeInputSystemStatics>();
}
void NativeInputSystem::StaticConstructor()
{
    set_hasDeviceDiscoveredCallback(false);
}
// Forwards the flag and keeps no managed copy. Storing a delegate in s_DeviceDiscoveredHandler
// does not change it; the two are set separately.
void NativeInputSystem::set_hasDeviceDiscoveredCallback(bool value)
{
    s_set_hasDeviceDiscoveredCallback(value);
}
void NativeInputSystem::NotifyBeforeUpdate(NativeInputUpdateKind kind)
{
    NativeBeforeUpdateCallback* handler = Statics()->s_BeforeUpdateHandler;
    if (handler != nullptr)
        handler->Invoke(kind);
}
// Only the address of the events is passed on, not a copy of them. A count of 0 still reaches the
// handler.
void NativeInputSystem::NotifyUpdate(NativeInputUpdateKind kind, std::int32_t eventCount,
                                     scripting::IntPtr eventData)
{
    NativeUpdateCallback* handler = Statics()->s_UpdateHandler;
    if (handler != nullptr)
        handler->Invoke(kind, eventCount, eventData);
}
void NativeInputSystem::NotifyDeviceDiscovered(std::int32_t deviceId, scripting::String* deviceDescriptor)
{
    NativeDeviceDiscoveredCallback* handler = Statics()->s_DeviceDiscoveredHandler;
    if (handler != nullptr)
        handler->Invoke(deviceId, deviceDescriptor);
}
void NativeUpdateCallback::Invoke(NativeInputUpdateKind kind, std::int32_t eventCount,
                                  scripting::IntPtr eventData)
{
    // Each entry is the address of a parameter, valid only until this method returns. The entries
    // follow the delegate's parameter order, and the count passed below must match the array.
    void* arguments[] = {&kind, &eventCount, &eventData};
    scripting::DelegateInvoke(this, arguments, 3, nullptr);
}
} // namespace RazezAraruzInternal::Input

using RazezAraruz::kCoreModuleFileName;
using RazezAraruz::TouchScreenKeyboard;
using RazezAraruzInternal::Input::NativeInputSystem;

using namespace RazezAraruz;

namespace RazezAraruz
{
// The same member list is expanded three times: as declarations in the header, as definitions here
// and as registrations below. A member is therefore changed in the list, not in one expansion.
#define SCRIPTING_MEMBERS_DEFINE TouchScreenKeyboard_InternalConstructorHelperArguments
#include "Managed/RazezAraruz.CoreModule/CoreModuleTouchScreenKeyboard_InternalConstructorHelperArguments.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::TouchScreenKeyboard_InternalConstructorHelperArguments, "RazezAraruz",
                     "TouchScreenKeyboard_InternalConstructorHelperArguments", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleTouchScreenKeyboard_InternalConstructorHelperArguments.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE IntRange
#include "Managed/RazezAraruz.CoreModule/CoreModuleIntRange.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::IntRange, "RazezAraruz", "IntRange", kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleIntRange.members.inc"
} SCRIPTING_VALUE_TYPE(RazezAraruz::TouchScreenKeyboardType, "RazezAraruz", "TouchScreenKeyboardType",
                       kCoreModuleFileName)
{
    // Names and numbers repeat the C++ enum and must change together with it. 3 and 5 are unnamed,
    // so the numbers cannot be derived from position.
    builder.Value("Default", 0);
    builder.Value("ASCIICapable", 1);
    builder.Value("NumbersAndPunctuation", 2);
    builder.Value("NumberPad", 4);
    builder.Value("NamePhonePad", 6);
    builder.Value("EmailAddress", 7);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::TouchScreenKeyboardStatus, "RazezAraruz", "TouchScreenKeyboardStatus",
                     kCoreModuleFileName)
{
    builder.Value("Visible", 0);
    builder.Value("Done", 1);
    builder.Value("Canceled", 2);
    builder.Value("LostFocus", 3);
}
namespace RazezAraruz
{
// Bodies of TouchScreenKeyboard's members.
auto TouchScreenKeyboard::get_canGetSelection() -> bool
{
    // Answered from the managed field, without a call to the native side.
    return m_CanGetSelection;
}

auto TouchScreenKeyboard::get_canSetSelection() -> bool
{
    return m_CanSetSelection;
}

#define SCRIPTING_MEMBERS_DEFINE TouchScreenKeyboard
#include "Managed/RazezAraruz.CoreModule/CoreModuleTouchScreenKeyboard.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::TouchScreenKeyboard, "RazezAraruz", "TouchScreenKeyboard", kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleTouchScreenKeyboard.members.inc"
}
using namespace RazezAraruzInternal;

using namespace RazezAraruzInternal::Input;

namespace RazezAraruzInternal::Input
{
#define SCRIPTING_MEMBERS_DEFINE NativeInputSystem
#include "Managed/RazezAraruz.CoreModule/CoreModuleNativeInputSystem.members.inc"
} // namespace RazezAraruzInternal::Input

namespace RazezAraruzInternal::Input
{
#define SCRIPTING_MEMBERS_DEFINE NativeUpdateCallback
#include "Managed/RazezAraruz.CoreModule/CoreModuleNativeUpdateCallback.members.inc"
} // namespace RazezAraruzInternal::Input

// Registered under the input module's image name, unlike the keyboard types above, so a lookup by
// image must use that one.
SCRIPTING_VALUE_TYPE(RazezAraruzInternal::Input::NativeInputUpdateKind, "RazezAraruzInternal.Input",
                     "NativeInputUpdateKind", RazezAraruzInternal::Input::kInputModuleFileName)
{
    builder.Value("Dynamic", 1);
    builder.Value("Fixed", 2);
    builder.Value("BeforeRender", 4);
}

SCRIPTING_CLASS(RazezAraruzInternal::Input::NativeUpdateCallback, "RazezAraruzInternal.Input",
                "NativeUpdateCallback", RazezAraruzInternal::Input::kInputModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleNativeUpdateCallback.members.inc"
}

SCRIPTING_CLASS(RazezAraruzInternal::Input::NativeInputSystem, "RazezAraruzInternal.Input",
                "NativeInputSystem", RazezAraruzInternal::Input::kInputModuleFileName)
{
    // Abstract and sealed together are how .NET metadata marks a static class: it can be neither
    // instantiated nor derived from.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleNativeInputSystem.members.inc"
}
