// Internal calls of RazezAraruz.Input: key, button and axis state from the input manager, touches
// from the host's touch table (HostInput.h), and the device queries of the host (HostDevice.h), which
// answer "absent" for devices the host does not have. What the bindings decide themselves is the range of
// key codes, mouse buttons and touch indices, with their messages.
//
// Main thread, where the input manager and the touch table are updated before scripts run. Without
// an input manager the state queries answer false, 0 or empty.

#include "PlatformDependent/Linux/HostDevice.h"
#include "PlatformDependent/Linux/HostInput.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Interfaces/JoystickNameList.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
constexpr uint32_t kLastKeyCodeMinusOne = static_cast<uint32_t>(kKeyCodeCount - 2); // 669 - 1
constexpr uint32_t kLastMouseButton = 6;

enum class KeyState
{
    kHeldOrDown,
    kDown,
    kUp,
};

bool TestKey(int32_t code, KeyState state)
{
    const InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return false;
    switch (state)
    {
        case KeyState::kHeldOrDown:
            return input->GetHeldKeys()[code] || input->GetPressedKeys()[code];
        case KeyState::kDown:
            return input->GetPressedKeys()[code];
        case KeyState::kUp:
            return input->GetReleasedKeys()[code];
    }
    return false;
}

// Code 0 is no key; the valid codes are 1..669, compared unsigned so negatives fail too.
bool KeyTest(int32_t key, KeyState state)
{
    if (static_cast<uint32_t>(key) - 1u > kLastKeyCodeMinusOne)
    {
        if (key == kKeyCodeNone)
            return false;
        ThrowArgumentException("Invalid KeyCode enum.");
    }
    return TestKey(key, state);
}

bool MouseButtonTest(int32_t button, KeyState state)
{
    if (static_cast<uint32_t>(button) > kLastMouseButton)
        ThrowArgumentException("Invalid mouse button index.");
    return TestKey(kKeyCodeMouse0 + button, state);
}

bool Input_GetKeyInt(int32_t key)
{
    return KeyTest(key, KeyState::kHeldOrDown);
}
bool Input_GetKeyDownInt(int32_t key)
{
    return KeyTest(key, KeyState::kDown);
}
bool Input_GetKeyUpInt(int32_t key)
{
    return KeyTest(key, KeyState::kUp);
}
bool Input_GetMouseButton(int32_t button)
{
    return MouseButtonTest(button, KeyState::kHeldOrDown);
}
bool Input_GetMouseButtonDown(int32_t button)
{
    return MouseButtonTest(button, KeyState::kDown);
}
bool Input_GetMouseButtonUp(int32_t button)
{
    return MouseButtonTest(button, KeyState::kUp);
}

// Unknown names (and the empty name a null string gives) answer 0 or false, without a log line.
float Input_GetAxis(ScriptingStringPtr axisName)
{
    MarshalledString name(axisName);
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetAxis(name.CStr()) : 0.0f;
}
float Input_GetAxisRaw(ScriptingStringPtr axisName)
{
    MarshalledString name(axisName);
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetAxisRaw(name.CStr()) : 0.0f;
}
bool Input_GetButton(ScriptingStringPtr buttonName)
{
    MarshalledString name(buttonName);
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetButton(name.CStr());
}
bool Input_GetButtonDown(ScriptingStringPtr buttonName)
{
    MarshalledString name(buttonName);
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetButtonDown(name.CStr());
}
bool Input_GetButtonUp(ScriptingStringPtr buttonName)
{
    MarshalledString name(buttonName);
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetButtonUp(name.CStr());
}

// The platform's controllers first (none on this host unless a source is installed), then the engine's
// joystick table (an empty name for an entry that is not connected); never null.
ScriptingArrayPtr Input_GetJoystickNames()
{
    dynamic_array<core::string> names(kMemTempAlloc);
    InputGetJoystickNames(names);
    dynamic_array<core::string> extra(kMemTempAlloc);
    GetJoystickNames(extra);
    for (const core::string& name : extra)
        names.push_back(name);
    return StringVectorToManagedStringArray(names);
}

void Input_INTERNAL_get_mousePosition(Vector3f* out)
{
    const InputManager* input = GetInputManagerPtr();
    const Vector3f value = input != nullptr
                               ? Vector3f(input->GetMousePositionX(), input->GetMousePositionY(), 0.0f)
                               : Vector3f(0.0f, 0.0f, 0.0f);
    *out = value;
}
void Input_INTERNAL_get_mouseScrollDelta(Vector2f* out)
{
    const InputManager* input = GetInputManagerPtr();
    const Vector2f value = input != nullptr
                               ? Vector2f(input->GetMouseScrollDeltaX(), input->GetMouseScrollDeltaY())
                               : Vector2f(0.0f, 0.0f);
    *out = value;
}
bool Input_get_mousePresent()
{
    return GetHostDevice().IsMousePresent();
}
bool Input_get_simulateMouseWithTouches()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetSimulateMouseWithTouches();
}
void Input_set_simulateMouseWithTouches(bool value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetSimulateMouseWithTouches(value);
}
void Input_INTERNAL_get_acceleration(Vector3f* out)
{
    Vector3f value(0.0f, 0.0f, 0.0f);
    GetHostDevice().GetAcceleration(value.x, value.y, value.z);
    *out = value;
}

// The record goes through a local first, so a failed copy leaves the managed value untouched.
void Input_INTERNAL_CALL_GetTouch(int32_t index, TouchRecord* out)
{
    if (index < 0 || index >= GetHostInput().TouchCount())
        ThrowArgumentException("Index out of bounds.");
    TouchRecord touch;
    if (!GetHostInput().GetTouchRecord(index, touch))
        ThrowDurezExceptionFormat("Internal error.");
    *out = touch;
}
int32_t Input_get_touchCount()
{
    return GetHostInput().TouchCount();
}
bool Input_get_touchPressureSupported()
{
    return GetHostDevice().IsTouchPressureSupported();
}
bool InputIsTouchSupported()
{
    const InputManager* input = GetInputManagerPtr();
    return input == nullptr || input->IsTouchSupported();
}
bool Input_get_touchSupported()
{
    return InputIsTouchSupported();
}
bool Input_get_multiTouchEnabled()
{
    return GetHostDevice().GetMultiTouchEnabled();
}
void Input_set_multiTouchEnabled(bool value)
{
    GetHostDevice().SetMultiTouchEnabled(value);
}

// Stored as given: the composition mode is not range-checked.
int32_t Input_get_imeCompositionMode()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetIMECompositionMode() : 0;
}
void Input_set_imeCompositionMode(int32_t mode)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetIMECompositionMode(mode);
}
ScriptingStringPtr Input_get_compositionString()
{
    const InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return NewManagedStringWithLength("", 0);
    const core::string& text = input->GetCompositionString();
    return NewManagedStringWithLength(text.c_str(), text.size());
}
void Input_INTERNAL_get_compositionCursorPos(Vector2f* out)
{
    const InputManager* input = GetInputManagerPtr();
    const Vector2f value = input != nullptr
                               ? Vector2f(input->GetCompositionCursorX(), input->GetCompositionCursorY())
                               : Vector2f(0.0f, 0.0f);
    *out = value;
}
void Input_INTERNAL_set_compositionCursorPos(Vector2f* value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetCompositionCursorPos(value->x, value->y);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleInput
#include "Managed/RazezAraruz.CoreModule/CoreModuleInput.members.inc"
