// RazezAraruz.Event, GUIUtility, GUIClip, GUITargetAttribute, GUIExitSignal and the control states
// (IMGUIModule.h).

#include <cstdio>
#include <cwctype>
#include <iterator>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUILayout.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIManagedNames.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIObjects.h"
#include "Managed/RazezAraruz.IMGUIModule/TextEditor.h"
#include "Runtime/Definitions/IMGUICalls.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StackQueue.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_EventCreate, icall::Event::Internal_Create, void*(std::int32_t));
SCRIPTING_INTERNAL_CALL(g_EventDestroy, icall::Event::Internal_Destroy, void(void*));
SCRIPTING_INTERNAL_CALL(g_EventGetRawType, icall::Event::get_rawType, std::int32_t(Event*));
SCRIPTING_INTERNAL_CALL(g_EventGetType, icall::Event::get_type, std::int32_t(Event*));
SCRIPTING_INTERNAL_CALL(g_EventSetType, icall::Event::set_type, void(Event*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_EventTypeForControl, icall::Event::GetTypeForControl,
                        std::int32_t(Event*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_EventMousePosition, icall::Event::get_mousePosition_Injected,
                        void(Event*, Vector2*));
SCRIPTING_INTERNAL_CALL(g_EventDelta, icall::Event::get_delta_Injected, void(Event*, Vector2*));
SCRIPTING_INTERNAL_CALL(g_EventGetModifiers, icall::Event::get_modifiers, std::int32_t(Event*));
SCRIPTING_INTERNAL_CALL(g_EventSetModifiers, icall::Event::set_modifiers, void(Event*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_EventClickCount, icall::Event::get_clickCount, std::int32_t(Event*));
SCRIPTING_INTERNAL_CALL(g_EventGetCharacter, icall::Event::get_character, std::uint16_t(Event*));
SCRIPTING_INTERNAL_CALL(g_EventSetCharacter, icall::Event::set_character, void(Event*, std::uint16_t));
SCRIPTING_INTERNAL_CALL(g_EventGetKeyCode, icall::Event::get_keyCode, std::int32_t(Event*));
SCRIPTING_INTERNAL_CALL(g_EventSetKeyCode, icall::Event::set_keyCode, void(Event*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_EventSetDisplay, icall::Event::set_displayIndex, void(Event*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_EventCommandName, icall::Event::get_commandName, scripting::String*(Event*));
SCRIPTING_INTERNAL_CALL(g_EventUse, icall::Event::Internal_Use, void(Event*));
SCRIPTING_INTERNAL_CALL(g_EventPop, icall::Event::PopEvent, bool(Event*));
SCRIPTING_INTERNAL_CALL(g_EventSetNative, icall::Event::Internal_SetNativeEvent, void(void*));

bool IsKeyType(EventType type)
{
    return type == EventType::KeyDown || type == EventType::KeyUp;
}

bool IsMouseType(EventType type)
{
    return std::int32_t(type) < 4 || type == EventType::DragExited || type == EventType::ContextClick ||
           type == EventType::MouseEnterWindow;
}

std::string Utf8Text(scripting::String* text)
{
    std::string out;
    if (text != nullptr)
        scripting::StringToUtf8(text, out);
    return out;
}

char16_t LowerUnit(char16_t unit)
{
    if (unit >= u'A' && unit <= u'Z')
        return static_cast<char16_t>(unit - u'A' + u'a');
    if (unit < 0x80 || (unit >= 0xD800 && unit <= 0xDFFF))
        return unit;
    const std::wint_t lower = std::towlower(static_cast<std::wint_t>(unit));
    return lower <= 0xFFFF ? static_cast<char16_t>(lower) : unit;
}

// The GUI's key names: what a key description's name sets (a character of -1 sets none; function
// 1 sets the function-key modifier, -1 clears it, 0 leaves it).
struct KeyNameRow
{
    const char16_t* name;
    std::int32_t character;
    std::int32_t keyCode;
    std::int32_t function;
};

constexpr KeyNameRow kKeyNameRows[] = {
    {u"[0]", '0', 256, 0},      {u"[1]", '1', 257, 0},    {u"[2]", '2', 258, 0},  {u"[3]", '3', 259, 0},
    {u"[4]", '4', 260, 0},      {u"[5]", '5', 261, 0},    {u"[6]", '6', 262, 0},  {u"[7]", '7', 263, 0},
    {u"[8]", '8', 264, 0},      {u"[9]", '9', 265, 0},    {u"[.]", '.', 266, 0},  {u"[/]", '/', 267, 0},
    {u"[-]", '-', 269, 0},      {u"[+]", '+', 270, 0},    {u"[=]", '=', 272, 0},  {u"equals", '=', 272, 0},
    {u"[enter]", 10, 271, 0},   {u"up", -1, 273, 1},      {u"down", -1, 274, 1},  {u"left", -1, 276, 1},
    {u"right", -1, 275, 1},     {u"insert", -1, 277, 1},  {u"home", -1, 278, 1},  {u"end", -1, 279, 1},
    {u"page down", -1, 281, 1}, {u"page up", -1, 280, 1}, {u"pgup", -1, 280, 1},  {u"pgdown", -1, 281, 1},
    {u"backspace", -1, 8, 1},   {u"delete", -1, 127, 1},  {u"tab", -1, 9, 0},     {u"f1", -1, 282, 1},
    {u"f2", -1, 283, 1},        {u"f3", -1, 284, 1},      {u"f4", -1, 285, 1},    {u"f5", -1, 286, 1},
    {u"f6", -1, 287, 1},        {u"f7", -1, 288, 1},      {u"f8", -1, 289, 1},    {u"f9", -1, 290, 1},
    {u"f10", -1, 291, 1},       {u"f11", -1, 292, 1},     {u"f12", -1, 293, 1},   {u"f13", -1, 294, 1},
    {u"f14", -1, 295, 1},       {u"f15", -1, 296, 1},     {u"escape", -1, 27, 0}, {u"return", 10, 13, -1},
    {u"space", ' ', 32, -1},
};
static_assert(std::size(kKeyNameRows) == 49, "the key-name map has 49 rows");

const KeyNameRow* FindKeyNameRow(const std::u16string& name)
{
    for (const KeyNameRow& row : kKeyNameRows)
        if (name == row.name)
            return &row;
    return nullptr;
}

SCRIPTING_INTERNAL_CALL(g_PixelsPerPoint, icall::GUIUtility::get_pixelsPerPoint, float());
SCRIPTING_INTERNAL_CALL(g_GuiDepth, icall::GUIUtility::get_guiDepth, std::int32_t());
SCRIPTING_INTERNAL_CALL(g_SetMouseUsed, icall::GUIUtility::set_mouseUsed, void(bool));
SCRIPTING_INTERNAL_CALL(g_SetTextFieldInput, icall::GUIUtility::set_textFieldInput, void(bool));
SCRIPTING_INTERNAL_CALL(g_GetCopyBuffer, icall::GUIUtility::get_systemCopyBuffer, scripting::String*());
SCRIPTING_INTERNAL_CALL(g_SetCopyBuffer, icall::GUIUtility::set_systemCopyBuffer, void(scripting::String*));
SCRIPTING_INTERNAL_CALL(g_GetControlID, icall::GUIUtility::GetControlID_Injected,
                        std::int32_t(std::int32_t, std::int32_t, Rect*));
SCRIPTING_INTERNAL_CALL(g_GetHotControl, icall::GUIUtility::Internal_GetHotControl, std::int32_t());
SCRIPTING_INTERNAL_CALL(g_SetHotControl, icall::GUIUtility::Internal_SetHotControl, void(std::int32_t));
SCRIPTING_INTERNAL_CALL(g_GetKeyboardControl, icall::GUIUtility::Internal_GetKeyboardControl, std::int32_t());
SCRIPTING_INTERNAL_CALL(g_SetKeyboardControl, icall::GUIUtility::Internal_SetKeyboardControl,
                        void(std::int32_t));
SCRIPTING_INTERNAL_CALL(g_GetDefaultSkin, icall::GUIUtility::Internal_GetDefaultSkin,
                        RazezAraruz::Object*(std::int32_t));
SCRIPTING_INTERNAL_CALL(g_ExitGUI, icall::GUIUtility::Internal_ExitGUI, void());

SCRIPTING_INTERNAL_CALL(g_ClipPush, icall::GUIClip::Internal_Push_Injected,
                        void(Rect*, Vector2*, Vector2*, bool));
SCRIPTING_INTERNAL_CALL(g_ClipPop, icall::GUIClip::Internal_Pop, void());
SCRIPTING_INTERNAL_CALL(g_ClipUnclip, icall::GUIClip::Unclip_Vector2_Injected, void(Vector2*, Vector2*));
SCRIPTING_INTERNAL_CALL(g_ClipGetMatrix, icall::GUIClip::GetMatrix_Injected, void(Matrix4x4*));
SCRIPTING_INTERNAL_CALL(g_ClipSetMatrix, icall::GUIClip::SetMatrix_Injected, void(Matrix4x4*));

struct EventStatics
{
    Event* s_Current;
    Event* s_MasterEvent;
};
EventStatics* EventStaticsOf()
{
    return scripting::StaticsOf<Event, EventStatics>();
}

struct GUIUtilityStatics
{
    std::int32_t s_SkinMode;
    std::int32_t s_OwnerID;
    // The skin made in code while the built-in resources hold none.
    GUISkin* s_MadeSkin;
    // The hooks an embedding container may fill; nothing here does.
    scripting::Delegate* s_TakeCaptureHandler;
    scripting::Delegate* s_ReleaseCaptureHandler;
    scripting::Delegate* s_ProcessEventHandler;
    scripting::Delegate* s_ContainerExceptionHandler;
};
GUIUtilityStatics* UtilityStaticsOf()
{
    return scripting::StaticsOf<GUIUtility, GUIUtilityStatics>();
}

struct ControlStateStatics
{
    scripting::Dictionary<std::int32_t, scripting::Object*>* s_States;
};
ControlStateStatics* ControlStatesOf()
{
    return scripting::StaticsOf<ControlStateStore, ControlStateStatics>();
}

// A hook's bool answer; false for an unset hook or a result that is no bool.
bool HookAnswer(scripting::Delegate* hook, void* const* arguments, std::size_t count)
{
    if (hook == nullptr)
        return false;
    scripting::Object* result = scripting::DelegateInvoke(hook, arguments, count, nullptr);
    if (result == nullptr || result->m_Class != scripting::ManagedClassOf<bool>::Get())
        return false;
    return *static_cast<const bool*>(scripting::ObjectUnbox(result));
}
} // namespace

std::string EventTypeName(EventType type)
{
    static constexpr const char* kNames[] = {"MouseDown", "MouseUp",         "MouseMove",     "MouseDrag",
                                             "KeyDown",   "KeyUp",           "ScrollWheel",   "Repaint",
                                             "Layout",    "DragUpdated",     "DragPerform",   "Ignore",
                                             "Used",      "ValidateCommand", "ExecuteCommand"};
    const std::int32_t value = std::int32_t(type);
    if (value >= 0 && value < 15)
        return kNames[value];
    if (type == EventType::DragExited)
        return "DragExited";
    if (type == EventType::ContextClick)
        return "ContextClick";
    if (type == EventType::MouseEnterWindow)
        return "MouseEnterWindow";
    return std::to_string(value);
}

// ---- Event ----

void Event::Construct()
{
    m_Ptr = Internal_Create(0);
}
void Event::ConstructWithDisplay(std::int32_t displayIndex)
{
    m_Ptr = Internal_Create(displayIndex);
}
Event* Event::New(std::int32_t displayIndex)
{
    auto* event = NewIMGUIObject<Event>();
    event->ConstructWithDisplay(displayIndex);
    return event;
}
void Event::Finalize()
{
    if (m_Ptr == nullptr)
        return;
    void* record = m_Ptr;
    m_Ptr = nullptr;
    Internal_Destroy(record);
}
void* Event::Internal_Create(std::int32_t displayIndex)
{
    return g_EventCreate(displayIndex);
}
void Event::Internal_Destroy(void* record)
{
    g_EventDestroy(record);
}
EventType Event::get_rawType()
{
    return EventType(g_EventGetRawType(this));
}
EventType Event::get_type()
{
    return EventType(g_EventGetType(this));
}
void Event::set_type(EventType value)
{
    g_EventSetType(this, std::int32_t(value));
}
EventType Event::GetTypeForControl(std::int32_t controlID)
{
    return EventType(g_EventTypeForControl(this, controlID));
}
Vector2 Event::get_mousePosition()
{
    Vector2 value{};
    g_EventMousePosition(this, &value);
    return value;
}
Vector2 Event::get_delta()
{
    Vector2 value{};
    g_EventDelta(this, &value);
    return value;
}
EventModifiers Event::get_modifiers()
{
    return EventModifiers(g_EventGetModifiers(this));
}
void Event::set_modifiers(EventModifiers value)
{
    g_EventSetModifiers(this, std::int32_t(value));
}
bool Event::get_shift()
{
    return (g_EventGetModifiers(this) & std::int32_t(EventModifiers::Shift)) != 0;
}
bool Event::get_alt()
{
    return (g_EventGetModifiers(this) & std::int32_t(EventModifiers::Alt)) != 0;
}
std::int32_t Event::get_clickCount()
{
    return g_EventClickCount(this);
}
std::uint16_t Event::get_character()
{
    return g_EventGetCharacter(this);
}
void Event::set_character(std::uint16_t value)
{
    g_EventSetCharacter(this, value);
}
KeyCode Event::get_keyCode()
{
    return KeyCode(g_EventGetKeyCode(this));
}
void Event::set_keyCode(KeyCode value)
{
    g_EventSetKeyCode(this, std::int32_t(value));
}
void Event::set_displayIndex(std::int32_t value)
{
    g_EventSetDisplay(this, value);
}
bool Event::get_isMouse()
{
    return IsMouseType(get_type());
}
bool Event::get_isKey()
{
    return IsKeyType(get_type());
}
bool Event::get_isScrollWheel()
{
    return get_type() == EventType::ScrollWheel;
}
scripting::String* Event::get_commandName()
{
    return g_EventCommandName(this);
}
void Event::Use()
{
    const EventType type = get_type();
    if (type == EventType::Repaint || type == EventType::Layout)
    {
        const std::string message = std::string("Event.Use() should not be called for events of type ") +
                                    (type == EventType::Repaint ? "Repaint" : "Layout");
        Debug::LogWarning(scripting::StringNew(message.c_str()));
    }
    g_EventUse(this);
}
Event* Event::FromKeyDescription(scripting::String* description)
{
    Event* event = New(0);
    event->set_type(EventType::KeyDown);
    const std::int32_t length = description != nullptr ? scripting::StringLength(description) : 0;
    if (length == 0)
        return event;
    const char16_t* units = scripting::StringChars(description);
    std::int32_t modifiers = 0;
    std::int32_t at = 0;
    for (; at < length; ++at)
    {
        const std::int32_t bit = units[at] == u'&'   ? std::int32_t(EventModifiers::Alt)
                                 : units[at] == u'^' ? std::int32_t(EventModifiers::Control)
                                 : units[at] == u'%' ? std::int32_t(EventModifiers::Command)
                                 : units[at] == u'#' ? std::int32_t(EventModifiers::Shift)
                                                     : 0;
        if (bit == 0)
            break;
        modifiers |= bit;
    }
    std::u16string rest(units + at, units + length);
    for (char16_t& unit : rest)
        unit = LowerUnit(unit);
    event->set_modifiers(EventModifiers(modifiers));
    if (const KeyNameRow* row = FindKeyNameRow(rest))
    {
        if (row->character >= 0)
            event->set_character(static_cast<std::uint16_t>(row->character));
        event->set_keyCode(KeyCode(row->keyCode));
        if (row->function > 0)
            modifiers |= std::int32_t(EventModifiers::FunctionKey);
        else if (row->function < 0)
            modifiers &= ~std::int32_t(EventModifiers::FunctionKey);
        event->set_modifiers(EventModifiers(modifiers));
        return event;
    }
    if (rest.size() == 1)
    {
        event->set_character(modifiers != 0 ? 0 : static_cast<std::uint16_t>(rest[0]));
        event->set_keyCode(KeyCode(rest[0]));
        return event;
    }
    std::string name;
    bool ascii = true;
    for (char16_t unit : rest)
    {
        ascii = ascii && unit < 0x80;
        name.push_back(static_cast<char>(unit < 0x80 ? unit : '?'));
    }
    KeyCode code = KeyCode::None;
    if (ascii && KeyCodeFromMemberName(name, code))
    {
        event->set_keyCode(code);
        return event;
    }
    const std::string shown = Utf8Text(scripting::StringNewUtf16(rest.data(), rest.size()));
    Debug::LogError(scripting::StringNew(("Unable to find key name that matches '" + shown + "'").c_str()));
    return event;
}
bool Event::Equals(scripting::Object* other)
{
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    if (other->m_Class != m_Class)
        return false;
    Event* event = static_cast<Event*>(other);
    const EventType type = get_type();
    if (type != event->get_type())
        return false;
    constexpr std::int32_t kIgnoredModifier = std::int32_t(EventModifiers::CapsLock);
    if (((std::int32_t(get_modifiers()) ^ std::int32_t(event->get_modifiers())) & ~kIgnoredModifier) != 0)
        return false;
    if (IsKeyType(type))
        return get_keyCode() == event->get_keyCode();
    if (IsMouseType(type))
        return get_mousePosition() == event->get_mousePosition();
    return false;
}
std::int32_t Event::GetHashCode()
{
    const EventType type = get_type();
    std::int32_t hash = 1;
    if (IsKeyType(type))
        hash = std::int32_t(get_keyCode());
    if (IsMouseType(type))
        hash = get_mousePosition().GetHashCode();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(hash) * 37u) | std::int32_t(get_modifiers());
}
scripting::String* Event::ToString()
{
    const EventType type = get_type();
    const std::string name = EventTypeName(type);
    const std::string modifiers = std::to_string(std::int32_t(get_modifiers()));
    std::string text;
    if (IsKeyType(type))
    {
        const std::uint16_t character = get_character();
        text = "Event:" + name +
               (character != 0 ? "   Character:" + std::to_string(character) : std::string()) +
               "   Modifiers:" + modifiers + "   KeyCode:" + std::to_string(std::int32_t(get_keyCode()));
    }
    else if (IsMouseType(type))
    {
        const Vector2 position = get_mousePosition();
        char buffer[96];
        std::snprintf(buffer, sizeof(buffer), "(%.2f, %.2f)", double(position.x), double(position.y));
        text = "Event: " + name + "   Position: " + buffer + " Modifiers: " + modifiers;
    }
    else if (type == EventType::ValidateCommand || type == EventType::ExecuteCommand)
        text = "Event: " + name + "  \"" + Utf8Text(get_commandName()) + "\"";
    else
        text = name;
    return scripting::StringNew(text.c_str());
}
bool Event::PopEvent(Event* outEvent)
{
    return g_EventPop(outEvent);
}
void Event::Internal_SetNativeEvent(void* record)
{
    g_EventSetNative(record);
}
void Event::Internal_MakeMasterEventCurrent(std::int32_t displayIndex)
{
    EventStatics* statics = EventStaticsOf();
    if (statics->s_MasterEvent == nullptr)
        statics->s_MasterEvent = New(displayIndex);
    statics->s_MasterEvent->set_displayIndex(displayIndex);
    statics->s_Current = statics->s_MasterEvent;
    Internal_SetNativeEvent(statics->s_MasterEvent->m_Ptr);
}
Event* Event::get_current()
{
    return EventStaticsOf()->s_Current;
}
void Event::set_current(Event* value)
{
    EventStatics* statics = EventStaticsOf();
    statics->s_Current = value != nullptr ? value : statics->s_MasterEvent;
    if (statics->s_Current != nullptr)
        Internal_SetNativeEvent(statics->s_Current->m_Ptr);
}

// ---- GUIExitSignal and the control states ----

void GUIExitSignal::Construct() {}

#define SCRIPTING_MEMBERS_DEFINE ControlStateStore
#include "Managed/RazezAraruz.IMGUIModule/ControlStateStore.members.inc"
scripting::Object* ControlStateStore::GetState(scripting::SystemType* type, std::int32_t controlID)
{
    scripting::ClassRecord* klass = type != nullptr ? scripting::ClassFromSystemType(type) : nullptr;
    if (klass == nullptr)
        scripting::RaiseArgumentNull("type");
    ControlStateStatics* statics = ControlStatesOf();
    if (statics->s_States == nullptr)
        statics->s_States = scripting::Dictionary<std::int32_t, scripting::Object*>::New();
    scripting::Object* found = nullptr;
    if (statics->s_States->TryGetValue(controlID, found) && found != nullptr && found->m_Class == klass)
        return found;
    scripting::Object* made = scripting::ActivatorCreateInstance(klass);
    statics->s_States->Set(controlID, made);
    return made;
}

// ---- GUIUtility ----

void GUIUtility::BeginGUI(std::int32_t skinMode, std::int32_t instanceID, std::int32_t useGUILayout)
{
    GUIUtilityStatics* statics = UtilityStaticsOf();
    statics->s_SkinMode = skinMode;
    statics->s_OwnerID = instanceID;
    ResetPassState();
    if (useGUILayout != 0)
        GUILayoutUtility::Begin(instanceID);
}
void GUIUtility::EndGUI(std::int32_t layoutType)
{
    try
    {
        Event* current = Event::get_current();
        if (current != nullptr && current->get_type() == EventType::Layout)
        {
            if (layoutType == 1)
                GUILayoutUtility::ComputeLayout();
            else if (layoutType == 2)
                GUILayoutUtility::ComputeContainerLayout();
        }
        GUILayoutUtility::SelectLayoutState(UtilityStaticsOf()->s_OwnerID, false);
        GUIContent::ClearSharedContents();
    }
    catch (...)
    {
        g_ExitGUI();
        throw;
    }
    g_ExitGUI();
}
bool GUIUtility::EndGUIFromException(scripting::Exception* exception)
{
    g_ExitGUI();
    return IsExitRequest(exception);
}
bool GUIUtility::EndContainerGUIFromException(scripting::Exception* exception)
{
    void* arguments[] = {exception};
    return HookAnswer(UtilityStaticsOf()->s_ContainerExceptionHandler, arguments, 1);
}
bool GUIUtility::ProcessEvent(std::int32_t instanceID, void* nativeEventPtr)
{
    void* arguments[] = {&instanceID, &nativeEventPtr};
    return HookAnswer(UtilityStaticsOf()->s_ProcessEventHandler, arguments, 2);
}
void GUIUtility::TakeCapture()
{
    if (scripting::Delegate* hook = UtilityStaticsOf()->s_TakeCaptureHandler)
        scripting::DelegateInvoke(hook, nullptr, 0, nullptr);
}
void GUIUtility::RemoveCapture()
{
    if (scripting::Delegate* hook = UtilityStaticsOf()->s_ReleaseCaptureHandler)
        scripting::DelegateInvoke(hook, nullptr, 0, nullptr);
}
void GUIUtility::ResetPassState()
{
    GUI::set_skin(nullptr);
    GUI::set_changed(false);
    // A pass that left by an exception inside a scroll view would leave its state behind for good,
    // and a later EndScrollView would take it for its own.
    GUI::ScrollViewStates()->Clear();
}
void GUIUtility::ReleaseStatics()
{
    ReleaseControlStatics();
    ReleaseLayoutStatics();
    TextEditor::ResetKeyActions();
    *ControlStatesOf() = ControlStateStatics{};
    // A native state still reading the master event's record reads its own copy again when the
    // record is freed (Event.Internal_Destroy).
    *EventStaticsOf() = EventStatics{};
    *UtilityStaticsOf() = GUIUtilityStatics{};
}
bool GUIUtility::IsExitRequest(scripting::Exception* exception)
{
    while (exception != nullptr &&
           exception->m_Class == scripting::TargetInvocationException::ManagedClass() &&
           exception->m_InnerException != nullptr)
        exception = exception->m_InnerException;
    return exception != nullptr && exception->m_Class == GUIExitSignal::ManagedClass();
}
void GUIUtility::RotateAboutPoint(float angle, Vector2 pivot)
{
    const Matrix4x4 current = GUI::get_matrix();
    GUI::set_matrix(Matrix4x4::get_identity());
    const Vector2 screen = GUIClip::Unclip(pivot);
    const Matrix4x4 turn = Matrix4x4::TRS(Vector3{screen.x, screen.y, 0.0f},
                                          Quaternion::Euler(0.0f, 0.0f, angle), Vector3{1.0f, 1.0f, 1.0f});
    const Matrix4x4 back = Matrix4x4::TRS(Vector3{-screen.x, -screen.y, 0.0f}, Quaternion::get_identity(),
                                          Vector3{1.0f, 1.0f, 1.0f});
    GUI::set_matrix(turn * back * current);
}
std::int32_t GUIUtility::CheckInsideGUIPass()
{
    const std::int32_t depth = get_guiDepth();
    if (depth <= 0)
        scripting::Raise(
            scripting::ExceptionNewArgument("You can only call GUI functions from inside OnGUI.", nullptr));
    return depth;
}
scripting::Object* GUIUtility::GetControlState(scripting::SystemType* type, std::int32_t controlID)
{
    return ControlStateStore::GetState(type, controlID);
}
std::int32_t GUIUtility::GetControlID(FocusType focus)
{
    return GetControlID(0, focus);
}
std::int32_t GUIUtility::GetControlID(FocusType focus, Rect position)
{
    return GetControlID(0, focus, position);
}
std::int32_t GUIUtility::GetControlID(std::int32_t hint, FocusType focus)
{
    return GetControlID(hint, focus, Rect{0, 0, 0, 0});
}
std::int32_t GUIUtility::GetControlID(std::int32_t hint, FocusType focus, Rect position)
{
    return g_GetControlID(hint, std::int32_t(focus), &position);
}
std::int32_t GUIUtility::get_hotControl()
{
    return g_GetHotControl();
}
void GUIUtility::set_hotControl(std::int32_t value)
{
    g_SetHotControl(value);
}
std::int32_t GUIUtility::get_keyboardControl()
{
    return g_GetKeyboardControl();
}
void GUIUtility::set_keyboardControl(std::int32_t value)
{
    g_SetKeyboardControl(value);
}
float GUIUtility::get_pixelsPerPoint()
{
    return g_PixelsPerPoint();
}
std::int32_t GUIUtility::get_guiDepth()
{
    return g_GuiDepth();
}
void GUIUtility::set_mouseUsed(bool value)
{
    g_SetMouseUsed(value);
}
void GUIUtility::set_textFieldInput(bool value)
{
    g_SetTextFieldInput(value);
}
scripting::String* GUIUtility::get_systemCopyBuffer()
{
    return g_GetCopyBuffer();
}
void GUIUtility::set_systemCopyBuffer(scripting::String* value)
{
    g_SetCopyBuffer(value);
}
GUISkin* GUIUtility::GetDefaultSkin()
{
    return GetDefaultSkin(UtilityStaticsOf()->s_SkinMode);
}
// The engine's built-in skin for every mode; without one, a skin made here once (default styles named
// after their slots).
GUISkin* GUIUtility::GetDefaultSkin(std::int32_t skinMode)
{
    RazezAraruz::Object* builtin = g_GetDefaultSkin(skinMode);
    if (builtin != nullptr && (scripting::ObjectIsInstance(builtin, GUISkin::ManagedClass()) != nullptr))
        return static_cast<GUISkin*>(builtin);
    GUIUtilityStatics* statics = UtilityStaticsOf();
    // Only its managed half: no engine object is made (nor left behind) for a skin nobody stores.
    if (statics->s_MadeSkin == nullptr)
    {
        auto* made = NewIMGUIObject<GUISkin>();
        made->m_Settings = GUISettings::New();
        made->RebuildStyleCache();
        statics->s_MadeSkin = made;
    }
    return statics->s_MadeSkin;
}
void GUIUtility::ExitGUI()
{
    g_ExitGUI();
    scripting::Raise(NewIMGUIObject<GUIExitSignal>());
}
Vector2 GUIUtility::GUIToScreenPoint(Vector2 guiPoint)
{
    return GUIClip::Unclip(guiPoint);
}

// ---- GUIClip ----

void GUIClip::Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
{
    g_ClipPush(&screenRect, &scrollOffset, &renderOffset, resetOffset);
}
void GUIClip::Pop()
{
    g_ClipPop();
}
Vector2 GUIClip::Unclip(Vector2 pos)
{
    Vector2 out{};
    g_ClipUnclip(&pos, &out);
    return out;
}
Matrix4x4 GUIClip::GetMatrix()
{
    Matrix4x4 out{};
    g_ClipGetMatrix(&out);
    return out;
}
void GUIClip::SetMatrix(Matrix4x4 m)
{
    g_ClipSetMatrix(&m);
}

// ---- GUITargetAttribute ----

void GUITargetAttribute::Construct()
{
    displayMask = -1;
}
void GUITargetAttribute::ConstructWithDisplay(std::int32_t displayIndex)
{
    displayMask = 1 << (displayIndex & 31);
}
void GUITargetAttribute::ConstructWithDisplays(std::int32_t displayIndex, std::int32_t displayIndex1)
{
    displayMask = (1 << (displayIndex & 31)) | (1 << (displayIndex1 & 31));
}
#define SCRIPTING_MEMBERS_DEFINE GUITargetAttribute
#include "Managed/RazezAraruz.IMGUIModule/GUITargetAttribute.members.inc"
std::int32_t GUITargetAttribute::GetGUITargetAttrValue(scripting::SystemType* type,
                                                       scripting::String* methodName)
{
    scripting::ClassRecord* klass = type != nullptr ? scripting::ClassFromSystemType(type) : nullptr;
    if (klass == nullptr || methodName == nullptr)
        return -1;
    std::string name;
    scripting::StringToUtf8(methodName, name);
    scripting::MethodRecord* method = scripting::ClassFindMethod(klass, name.c_str(), 0, 0);
    if (method == nullptr)
        return -1;
    for (std::size_t i = 0; i < method->m_Attributes.size(); ++i)
    {
        if (!scripting::ClassIsSubclassOf(method->m_Attributes[i], GUITargetAttribute::ManagedClass(),
                                          false) &&
            method->m_Attributes[i] != GUITargetAttribute::ManagedClass())
            continue;
        scripting::Exception* exception = nullptr;
        auto* attribute =
            static_cast<GUITargetAttribute*>(scripting::MethodNewAttributeInstance(method, i, &exception));
        return attribute != nullptr && exception == nullptr ? attribute->displayMask : -1;
    }
    return -1;
}
#define SCRIPTING_MEMBERS_DEFINE ScrollViewState
#include "Managed/RazezAraruz.IMGUIModule/ScrollViewState.members.inc"
#define SCRIPTING_MEMBERS_DEFINE SliderState
#include "Managed/RazezAraruz.IMGUIModule/SliderState.members.inc"
} // namespace RazezAraruz

using namespace RazezAraruz;

SCRIPTING_IMAGE(RazezAraruz::kIMGUIModuleFileName)

SCRIPTING_VALUE_TYPE(RazezAraruz::EventType, "RazezAraruz", "EventType", RazezAraruz::kIMGUIModuleFileName)
{
    const char* names[] = {"MouseDown",   "MouseUp",     "MouseMove", "MouseDrag",       "KeyDown",
                           "KeyUp",       "ScrollWheel", "Repaint",   "Layout",          "DragUpdated",
                           "DragPerform", "Ignore",      "Used",      "ValidateCommand", "ExecuteCommand"};
    for (std::int64_t i = 0; i < 15; ++i)
        builder.Value(names[i], i);
    builder.Value("DragExited", 16);
    builder.Value("ContextClick", 20);
    builder.Value("MouseEnterWindow", 21);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::EventModifiers, "RazezAraruz", "EventModifiers",
                     RazezAraruz::kIMGUIModuleFileName)
{
    const char* names[] = {"Shift", "Control", "Alt", "Command", "Numeric", "CapsLock", "FunctionKey"};
    builder.Value("None", 0);
    for (std::int64_t i = 0; i < 7; ++i)
        builder.Value(names[i], std::int64_t(1) << i);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::FocusType, "RazezAraruz", "FocusType", RazezAraruz::kIMGUIModuleFileName)
{
    builder.Value("Native", 0);
    builder.Value("Keyboard", 1);
    builder.Value("Passive", 2);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::ImagePosition, "RazezAraruz", "ImagePosition",
                     RazezAraruz::kIMGUIModuleFileName)
{
    builder.Value("ImageLeft", 0);
    builder.Value("ImageAbove", 1);
    builder.Value("ImageOnly", 2);
    builder.Value("TextOnly", 3);
}

SCRIPTING_CLASS(RazezAraruz::Event, "RazezAraruz", "Event", RazezAraruz::kIMGUIModuleFileName)
{
    SCRIPTING_FIELD(m_Ptr, scripting::kFieldPrivate);
    builder.Constructor<&Event::Construct>();
    builder.Constructor<&Event::ConstructWithDisplay>();
    scripting::StaticField<&EventStatics::s_Current>(builder, "s_Current");
    scripting::StaticField<&EventStatics::s_MasterEvent>(builder, "s_MasterEvent");
    SCRIPTING_METHOD(Finalize, scripting::kMethodPrivate | scripting::kMethodVirtual);
    SCRIPTING_METHOD(Internal_Create, scripting::kMethodPrivate);
    SCRIPTING_METHOD(Internal_Destroy, scripting::kMethodPrivate);
    SCRIPTING_METHOD(get_rawType);
    SCRIPTING_METHOD(get_type);
    SCRIPTING_METHOD(set_type);
    SCRIPTING_METHOD(GetTypeForControl);
    SCRIPTING_METHOD(get_mousePosition);
    SCRIPTING_METHOD(get_delta);
    SCRIPTING_METHOD(get_modifiers);
    SCRIPTING_METHOD(set_modifiers);
    SCRIPTING_METHOD(get_shift);
    SCRIPTING_METHOD(get_alt);
    SCRIPTING_METHOD(get_clickCount);
    SCRIPTING_METHOD(get_character);
    SCRIPTING_METHOD(set_character);
    SCRIPTING_METHOD(get_keyCode);
    SCRIPTING_METHOD(set_keyCode);
    SCRIPTING_METHOD(set_displayIndex);
    SCRIPTING_METHOD(get_isMouse);
    SCRIPTING_METHOD(get_isKey);
    SCRIPTING_METHOD(get_isScrollWheel);
    SCRIPTING_METHOD(FromKeyDescription);
    SCRIPTING_METHOD(Equals, scripting::kMethodPublic | scripting::kMethodVirtual);
    SCRIPTING_METHOD(GetHashCode, scripting::kMethodPublic | scripting::kMethodVirtual);
    SCRIPTING_METHOD(ToString, scripting::kMethodPublic | scripting::kMethodVirtual);
    SCRIPTING_METHOD(get_commandName);
    SCRIPTING_METHOD(Use);
    SCRIPTING_METHOD(PopEvent);
    SCRIPTING_METHOD(Internal_SetNativeEvent, scripting::kMethodPrivate);
    SCRIPTING_METHOD(Internal_MakeMasterEventCurrent, scripting::kMethodPrivate);
    SCRIPTING_METHOD(get_current);
    SCRIPTING_METHOD(set_current);
}

SCRIPTING_CLASS(RazezAraruz::GUIExitSignal, "RazezAraruz", "GUIExitSignal", RazezAraruz::kIMGUIModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Constructor<&GUIExitSignal::Construct>();
}

SCRIPTING_CLASS(RazezAraruz::ScrollViewState, "RazezAraruz", "ScrollViewState",
                RazezAraruz::kIMGUIModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/ScrollViewState.members.inc"
    builder.Constructor<&ScrollViewState::Construct>();
}

SCRIPTING_CLASS(RazezAraruz::SliderState, "RazezAraruz", "SliderState", RazezAraruz::kIMGUIModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/SliderState.members.inc"
    builder.Constructor<&SliderState::Construct>();
}

SCRIPTING_CLASS(RazezAraruz::ControlStateStore, "RazezAraruz", "ControlStateStore",
                RazezAraruz::kIMGUIModuleFileName)
{
    scripting::StaticField<&ControlStateStatics::s_States>(builder, "s_States");
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/ControlStateStore.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::GUIUtility, "RazezAraruz", "GUIUtility", RazezAraruz::kIMGUIModuleFileName)
{
    scripting::StaticField<&GUIUtilityStatics::s_SkinMode>(builder, "s_SkinMode");
    scripting::StaticField<&GUIUtilityStatics::s_OwnerID>(builder, "s_OriginalID");
    scripting::StaticField<&GUIUtilityStatics::s_MadeSkin>(builder, "s_MadeSkin");
    scripting::StaticField<&GUIUtilityStatics::s_TakeCaptureHandler>(builder, "takeCaptureHandler");
    scripting::StaticField<&GUIUtilityStatics::s_ReleaseCaptureHandler>(builder, "releaseCaptureHandler");
    scripting::StaticField<&GUIUtilityStatics::s_ProcessEventHandler>(builder, "processEventHandler");
    scripting::StaticField<&GUIUtilityStatics::s_ContainerExceptionHandler>(builder,
                                                                            "containerExceptionHandler");
    const std::uint16_t engine = scripting::kMethodPrivate;
    SCRIPTING_METHOD(BeginGUI, engine);
    SCRIPTING_METHOD(EndGUI, engine);
    SCRIPTING_METHOD(EndGUIFromException, engine);
    SCRIPTING_METHOD(EndContainerGUIFromException, engine);
    SCRIPTING_METHOD(ProcessEvent, engine);
    SCRIPTING_METHOD(TakeCapture, engine);
    SCRIPTING_METHOD(RemoveCapture, engine);
    SCRIPTING_METHOD(ReleaseStatics, engine);
    SCRIPTING_OVERLOAD(GetControlID, std::int32_t(FocusType));
    SCRIPTING_OVERLOAD(GetControlID, std::int32_t(std::int32_t, FocusType));
    SCRIPTING_OVERLOAD(GetControlID, std::int32_t(FocusType, Rect));
    SCRIPTING_OVERLOAD(GetControlID, std::int32_t(std::int32_t, FocusType, Rect));
    SCRIPTING_METHOD(get_hotControl);
    SCRIPTING_METHOD(set_hotControl);
    SCRIPTING_METHOD(get_keyboardControl);
    SCRIPTING_METHOD(set_keyboardControl);
    SCRIPTING_METHOD(get_pixelsPerPoint);
    SCRIPTING_METHOD(get_guiDepth);
    SCRIPTING_METHOD(set_mouseUsed);
    SCRIPTING_METHOD(set_textFieldInput);
    SCRIPTING_METHOD(get_systemCopyBuffer);
    SCRIPTING_METHOD(set_systemCopyBuffer);
    SCRIPTING_OVERLOAD(GetDefaultSkin, GUISkin * (), engine);
    SCRIPTING_OVERLOAD(GetDefaultSkin, GUISkin * (std::int32_t), engine);
    SCRIPTING_METHOD(ExitGUI);
    SCRIPTING_METHOD(GUIToScreenPoint);
    SCRIPTING_METHOD(ResetPassState, scripting::kMethodPrivate);
    SCRIPTING_METHOD(IsExitRequest, scripting::kMethodPrivate);
    SCRIPTING_METHOD(RotateAboutPoint);
    SCRIPTING_METHOD(CheckInsideGUIPass, scripting::kMethodPrivate);
    SCRIPTING_METHOD(GetControlState);
}

SCRIPTING_CLASS(RazezAraruz::GUIClip, "RazezAraruz", "GUIClip", RazezAraruz::kIMGUIModuleFileName)
{
    SCRIPTING_METHOD(Push);
    SCRIPTING_METHOD(Pop);
    SCRIPTING_METHOD(Unclip);
    SCRIPTING_METHOD(GetMatrix);
    SCRIPTING_METHOD(SetMatrix);
}

SCRIPTING_CLASS(RazezAraruz::GUITargetAttribute, "RazezAraruz", "GUITargetAttribute",
                RazezAraruz::kIMGUIModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/GUITargetAttribute.members.inc"
    builder.Constructor<&GUITargetAttribute::Construct>();
    builder.Constructor<&GUITargetAttribute::ConstructWithDisplay>();
    builder.Constructor<&GUITargetAttribute::ConstructWithDisplays>();
}
