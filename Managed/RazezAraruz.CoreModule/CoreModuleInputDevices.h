#pragma once
// RazezAraruz.TouchScreenKeyboard (an owner class: m_Ptr is the native keyboard record, released by
// the finaliser) and RazezAraruzInternal.Input.NativeInputSystem: thin callers of their internal calls
// (CoreModuleInputDevices.cpp). On a host without an on-screen keyboard the keyboard keeps its text
// and answers as an absent keyboard does (never active, status 2, selection (0, 0)).
//
// Threads: the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
// The creation arguments, passed to the native side by pointer; the flags are 0 or 1.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleTouchScreenKeyboard_InternalConstructorHelperArguments.members.inc"
};
static_assert(sizeof(TouchScreenKeyboard_InternalConstructorHelperArguments) == 24);

// The keyboard layouts, handed to the platform's keyboard unchanged in its own numbering; other
// values pass through as they are.
enum class TouchScreenKeyboardType : std::int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    NumberPad = 4,
    NamePhonePad = 6,
    EmailAddress = 7,
};

enum class TouchScreenKeyboardStatus : std::int32_t
{
    Visible = 0,
    Done = 1,
    Canceled = 2,
    LostFocus = 3,
};

// A run of integers: where it starts and how many it holds (the keyboard's selection).
struct IntRange
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleIntRange.members.inc"
};

struct TouchScreenKeyboard : scripting::Object
{
    SCRIPTING_OBJECT(TouchScreenKeyboard, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleTouchScreenKeyboard.members.inc"
    // never set: false
    // never set: false

    // The selection of the keyboard on screen: (0, 0) and ignored when there is none.
    static void GetSelection(std::int32_t& start, std::int32_t& length);
    static void SetSelection(std::int32_t start, std::int32_t length);

    static void* TouchScreenKeyboard_InternalConstructorHelper(
        TouchScreenKeyboard_InternalConstructorHelperArguments& arguments, scripting::String* text,
        scripting::String* textPlaceholder);
    static void Internal_Destroy(void* pointer);
};
} // namespace RazezAraruz

namespace RazezAraruzInternal
{
namespace Input
{
// The new input system's entry points (image "RazezAraruz.InputModule.dll"): the native input module
// calls NotifyBeforeUpdate, NotifyUpdate and NotifyDeviceDiscovered by name, and each forwards to the
// handler an input package installs in the class's statics (read once per call, so a handler that
// replaces itself during the call does not change the call in progress; a null handler makes the
// call do nothing). The type initialiser tells the native module that no device-discovered handler is
// installed yet; the package sets hasDeviceDiscoveredCallback when it installs one.
inline constexpr const char* kInputModuleFileName = "RazezAraruz.InputModule.dll";

// The kind of input update, passed through from the native module unchanged.
enum class NativeInputUpdateKind : std::int32_t
{
    Dynamic = 1,
    Fixed = 2,
    BeforeRender = 4,
};
} // namespace Input
} // namespace RazezAraruzInternal

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruzInternal::Input::NativeInputUpdateKind)

namespace RazezAraruzInternal
{
namespace Input
{
// The update handler: the update kind, the number of events and the address of the first (the
// events lie one after another, each at a multiple of 4 bytes; null when there are none).
struct NativeUpdateCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(NativeUpdateCallback, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleNativeUpdateCallback.members.inc"
};
using NativeBeforeUpdateCallback = scripting::ActionOf<NativeInputUpdateKind>;
using NativeDeviceDiscoveredCallback = scripting::ActionOf<std::int32_t, scripting::String*>;

// The class's statics, in the managed declaration order.
struct NativeInputSystemStatics
{
    NativeUpdateCallback* s_UpdateHandler;
    NativeBeforeUpdateCallback* s_BeforeUpdateHandler;
    NativeDeviceDiscoveredCallback* s_DeviceDiscoveredHandler;
};

struct NativeInputSystem : scripting::Object
{
    SCRIPTING_OBJECT(NativeInputSystem, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleNativeInputSystem.members.inc"

    // The statics block (made, and the type initialiser run, on first use).
    static NativeInputSystemStatics* Statics();
};
} // namespace Input
} // namespace RazezAraruzInternal

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::TouchScreenKeyboard_InternalConstructorHelperArguments)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::IntRange)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::TouchScreenKeyboardType)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::TouchScreenKeyboardStatus)
