// Internal calls of RazezAraruz.TouchScreenKeyboard (an owner class: m_Ptr is its native keyboard
// record) and of RazezAraruzInternal.Input.NativeInputSystem.
//
// A keyboard record keeps what the script gave it (type, text, flags, limit) and hands the requests
// to the application layer's keyboard (HostKeyboard.h); a creation queues the keyboard's show for
// the next frame. Without the layer's keyboard the answers are those of an absent keyboard: never
// active, status kKeyboardStatusNone, the selection (0, 0), the record's own text; showing and
// selecting do nothing.
//
// Main thread, like every script call into the input layer.

#include <new>

#include "Modules/Input/InputSystem/InputModule.h"
#include "PlatformDependent/Linux/HostDevice.h"
#include "PlatformDependent/Linux/HostKeyboard.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Interfaces/NewInputSystemModule.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
// The managed TouchScreenKeyboard_InternalConstructorHelperArguments, passed by pointer.
struct KeyboardArguments
{
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
    int32_t characterLimit;
};
static_assert(sizeof(KeyboardArguments) == 24);

// The native keyboard record: label Default, 16-byte aligned, owned by the managed keyboard.
struct KeyboardRecord
{
    int32_t keyboardType = 0;
    uint8_t autocorrection = 0;
    uint8_t multiline = 0;
    uint8_t secure = 0;
    uint8_t alert = 0;
    int32_t characterLimit = 0;
    core::string text{kMemDefault};
};
inline constexpr size_t kKeyboardRecordAlignment = 16;

uint8_t AsFlag(uint32_t value)
{
    return value != 0 ? 1 : 0;
}

// ---- The application layer's keyboard, or none ----

void KeyboardCreate(KeyboardRecord& record, const core::string& text, const core::string& placeholder,
                    const KeyboardArguments& arguments)
{
    record.keyboardType = static_cast<int32_t>(arguments.keyboardType);
    record.autocorrection = AsFlag(arguments.autocorrection);
    record.multiline = AsFlag(arguments.multiline);
    record.secure = AsFlag(arguments.secure);
    record.alert = AsFlag(arguments.alert);
    record.characterLimit = arguments.characterLimit;
    record.text = text;
    if (const HostKeyboardCalls* keyboard = GetHostKeyboardCalls())
    {
        keyboard->create(record.keyboardType, record.autocorrection != 0, record.multiline != 0,
                         record.secure != 0, record.alert != 0, text.c_str(), placeholder.c_str(),
                         record.characterLimit);
        QueueKeyboardShow();
    }
}
bool KeyboardIsActive()
{
    const HostKeyboardCalls* keyboard = GetHostKeyboardCalls();
    return keyboard != nullptr && keyboard->isActive();
}
void KeyboardGetSelection(int32_t& start, int32_t& length)
{
    start = 0;
    length = 0;
    if (const HostKeyboardCalls* keyboard = GetHostKeyboardCalls())
        keyboard->getSelection(start, length);
}

KeyboardRecord& Self(ScriptingObjectPtr self)
{
    return *OwnerReceiverOrThrow<KeyboardRecord>(self);
}

// ---- TouchScreenKeyboard ----

void* TouchScreenKeyboard_InternalConstructorHelper(KeyboardArguments* arguments, ScriptingStringPtr text,
                                                    ScriptingStringPtr textPlaceholder)
{
    MarshalledString textString(text);
    MarshalledString placeholder(textPlaceholder);
    const KeyboardArguments values = arguments != nullptr ? *arguments : KeyboardArguments{};
    void* memory = MALLOC_ALIGNED(kMemDefault, sizeof(KeyboardRecord), kKeyboardRecordAlignment);
    if (memory == nullptr)
        return nullptr;
    auto* record = new (memory) KeyboardRecord();
    KeyboardCreate(*record, MarshalledStringGet(textString), MarshalledStringGet(placeholder), values);
    return record;
}

void TouchScreenKeyboard_Internal_Destroy(void* pointer)
{
    if (pointer == nullptr)
        return;
    auto* record = static_cast<KeyboardRecord*>(pointer);
    record->~KeyboardRecord();
    FREE_WITH_LABEL(kMemDefault, record);
}

ScriptingStringPtr TouchScreenKeyboard_get_text(ScriptingObjectPtr self)
{
    KeyboardRecord& record = Self(self);
    if (const HostKeyboardCalls* keyboard = GetHostKeyboardCalls())
    {
        const std::string text = keyboard->getText();
        record.text.assign(text.c_str(), text.size());
    }
    return NewManagedStringWithLength(record.text.c_str(), record.text.size());
}
void TouchScreenKeyboard_set_text(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    KeyboardRecord& record = Self(self);
    MarshalledString text(value);
    record.text = MarshalledStringGet(text);
    if (const HostKeyboardCalls* keyboard = GetHostKeyboardCalls())
        keyboard->setText(record.text.c_str());
}
bool TouchScreenKeyboard_get_active(ScriptingObjectPtr self)
{
    Self(self);
    return KeyboardIsActive();
}
// True shows the keyboard; false makes its input lose the focus (the keyboard hides).
// True shows the host's keyboard, false hides it.
void KeyboardSetActive(bool active)
{
    if (const HostKeyboardCalls* keyboard = GetHostKeyboardCalls())
        active ? keyboard->show() : keyboard->hide();
}
void TouchScreenKeyboard_set_active(ScriptingObjectPtr self, bool active)
{
    Self(self);
    KeyboardSetActive(active);
}
int32_t TouchScreenKeyboard_get_status(ScriptingObjectPtr self)
{
    Self(self);
    if (const HostKeyboardCalls* keyboard = GetHostKeyboardCalls())
        return keyboard->getStatus();
    return GetHostDevice().GetKeyboardStatus();
}
void TouchScreenKeyboard_set_characterLimit(ScriptingObjectPtr self, int32_t limit)
{
    Self(self).characterLimit = limit;
    if (const HostKeyboardCalls* keyboard = GetHostKeyboardCalls())
        keyboard->setCharacterLimit(limit);
}
void TouchScreenKeyboard_GetSelection(int32_t* start, int32_t* length)
{
    int32_t selectionStart = 0;
    int32_t selectionLength = 0;
    KeyboardGetSelection(selectionStart, selectionLength);
    if (start != nullptr)
        *start = selectionStart;
    if (length != nullptr)
        *length = selectionLength;
}
// Ignored without a keyboard.
void TouchScreenKeyboard_SetSelection(int32_t start, int32_t length)
{
    if (const HostKeyboardCalls* keyboard = GetHostKeyboardCalls())
        keyboard->setSelection(start, length);
}

// ---- NativeInputSystem ----

// Kept in the module record and handed to the input backend, whose pending discoveries wait for it.
void NativeInputSystem_set_hasDeviceDiscoveredCallback(bool value)
{
    GetNewInputSystemModule()->hasDeviceDiscoveredCallback.store(value ? 1 : 0, std::memory_order_relaxed);
    SetInputDeviceDiscoveryFlag(value);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleTouchScreenKeyboard
#include "Managed/RazezAraruz.CoreModule/CoreModuleTouchScreenKeyboard.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleNativeInputSystem
#include "Managed/RazezAraruz.CoreModule/CoreModuleNativeInputSystem.members.inc"
