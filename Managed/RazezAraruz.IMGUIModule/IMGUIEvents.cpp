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

// Equals, GetHashCode and ToString branch on this test and on IsMouseType, so the two sets must
// not overlap: GetHashCode runs both tests, and a shared type would lose its key code to the
// position.
bool IsKeyType(EventType type)
{
    return type == EventType::KeyDown || type == EventType::KeyUp;
}

// The numeric test takes in MouseDown (0) to MouseDrag (3) and so relies on the enum's order.
// ScrollWheel is not a mouse type here and has its own query, get_isScrollWheel.
bool IsMouseType(EventType type)
{
    return std::int32_t(type) < 4 || type == EventType::DragExited || type == EventType::ContextClick ||
           type == EventType::MouseEnterWindow;
}

std::string Utf8Text(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

char16_t LowerUnit(char16_t unit)
{
    // ASCII letters are lowered by hand so that key names do not depend on the C locale, as
    // towlower does.
    if (unit >= u'A' && unit <= u'Z')
        return static_cast<char16_t>(unit - u'A' + u'a');
    // Other ASCII units have no lower case, and half of a surrogate pair is not a character that
    // could be lowered on its own.
    if (unit < 0x80 || (unit >= 0xD800 && unit <= 0xDFFF))
        return unit;
    const std::wint_t lower = std::towlower(static_cast<std::wint_t>(unit));
    // A lower-case form that does not fit in 16 bits would be cut to a different character, so the
    // unit is kept as it was.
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

// Names must be written in lower case, because FromKeyDescription lowers the text before it
// searches here. Two names may share a key: "page up" and "pgup" both give 280.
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
// Adding or removing a row means changing this count as well, or the build stops.
static_assert(std::size(kKeyNameRows) == 49, "the key-name map has 49 rows");

const KeyNameRow* FindKeyNameRow(const std::u16string& name)
{
    // The whole name must match, and the first matching row wins, so a duplicate name further down
    // would never be reached.
    for (const KeyNameRow& row : kKeyNameRows)
        if (name == row.name)
            return &row;
    return nullptr;
}

// Both pointers may refer to the same event: Internal_MakeMasterEventCurrent makes the master
// current, and set_current falls back to it when given null.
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
    // Written by BeginGUI and read by the GetDefaultSkin overload without arguments, so the
    // default skin follows the pass begun last.
    std::int32_t s_SkinMode;
    // EndGUI takes no id of its own and selects the layout state by this one. A second BeginGUI
    // before that EndGUI would therefore change which state is selected.
    std::int32_t passOwnerID;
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

// The map is keyed by control id alone. The type asked for is not part of the key, so GetState has
// to check the class of what it finds.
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
    // The class is compared before unboxing because the cast below reads the boxed bytes as a bool
    // without any check of its own.
    if (result == nullptr || result->m_Class != scripting::ManagedClassOf<bool>::Get())
        return false;
    return *static_cast<const bool*>(scripting::ObjectUnbox(result));
}
} // namespace

std::string EventTypeName(EventType type)
{
    // The position in this table is the enum value, so the order must match the enum and the value
    // registration at the end of the file.
    static constexpr const char* kNames[] = {"MouseDown", "MouseUp",         "MouseMove",     "MouseDrag",
                                             "KeyDown",   "KeyUp",           "ScrollWheel",   "Repaint",
                                             "Layout",    "DragUpdated",     "DragPerform",   "Ignore",
                                             "Used",      "ValidateCommand", "ExecuteCommand"};
    const std::int32_t value = std::int32_t(type);
    // Only 0 to 14 are contiguous. The named values after them are tested one by one, and a value
    // without a name is shown as its number, so 15 becomes "15".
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
    // Allocation and construction are separate steps here: the native record behind m_Ptr is
    // created by ConstructWithDisplay, so the event must not be used between the two lines.
    auto* event = NewIMGUIObject<Event>();
    event->ConstructWithDisplay(displayIndex);
    return event;
}
void Event::Finalize()
{
    if (m_Ptr == nullptr)
        return;
    void* record = m_Ptr;
    // The pointer is cleared before the record is destroyed, so a second call finds null and
    // returns instead of freeing the same record twice.
    m_Ptr = nullptr;
    Internal_Destroy(record);
}
#define SCRIPTING_MEMBERS_DEFINE Event
#include "Managed/RazezAraruz.IMGUIModule/Event.members.inc"
void Event::Internal_Destroy(void* record)
{
    Event::s_Internal_Destroy(scripting::IntPtr{record});
}
EventType Event::get_rawType()
{
    return EventType(Event::s_get_rawType(this));
}
EventType Event::get_type()
{
    return EventType(Event::s_get_type(this));
}
EventType Event::GetTypeForControl(std::int32_t controlID)
{
    return EventType(Event::s_GetTypeForControl(this, controlID));
}
Vector2 Event::get_mousePosition()
{
    // The native getter writes its result through a pointer, so a zeroed local is passed in and
    // then returned by value. get_delta, GUIClip::Unclip and GUIClip::GetMatrix work the same way.
    Vector2 value{};
    Event::s_get_mousePosition_Injected(this, &value);
    return value;
}
Vector2 Event::get_delta()
{
    Vector2 value{};
    Event::s_get_delta_Injected(this, &value);
    return value;
}
EventModifiers Event::get_modifiers()
{
    return EventModifiers(Event::s_get_modifiers(this));
}
bool Event::get_shift()
{
    // Only the one bit is tested, so Shift still counts as held when other modifiers are down too.
    return (Event::s_get_modifiers(this) & std::int32_t(EventModifiers::Shift)) != 0;
}
bool Event::get_alt()
{
    return (Event::s_get_modifiers(this) & std::int32_t(EventModifiers::Alt)) != 0;
}
KeyCode Event::get_keyCode()
{
    return KeyCode(Event::s_get_keyCode(this));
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
void Event::Use()
{
    const EventType type = get_type();
    // Using one of these two types logs a warning but does not stop the call: the native use below
    // runs either way.
    if (type == EventType::Repaint || type == EventType::Layout)
    {
        const std::string message = std::string("Event.Use() should not be called for events of type ") +
                                    (type == EventType::Repaint ? "Repaint" : "Layout");
        Debug::LogWarning(scripting::StringNew(message.c_str()));
    }
    Event::s_Internal_Use(this);
}
// Turns text such as "^#f5" into a KeyDown event. Leading signs become modifier bits, and the rest
// is tried as a table name, then as a single character, then as a KeyCode member name. For "^#f5"
// the signs give 2 | 1 = 3, the row for "f5" gives key code 286, and its function flag adds 64, so
// the modifiers end as 67.
Event* Event::FromKeyDescription(scripting::String* description)
{
    Event* event = New(0);
    // The type is set before any early return, so even a null or empty description yields a
    // KeyDown event.
    event->set_type(EventType::KeyDown);
    const std::int32_t length = description != nullptr ? scripting::StringLength(description) : 0;
    if (length == 0)
        return event;
    const char16_t* units = scripting::StringChars(description);
    std::int32_t modifiers = 0;
    std::int32_t at = 0;
    // Signs count only at the front, in any order, and a repeated one changes nothing. The loop
    // stops at the first other unit, so in "a#" the '#' stays part of the name.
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
    // What follows the signs is lowered as a whole, so "F5" and "f5" find the same row.
    std::u16string rest(units + at, units + length);
    for (char16_t& unit : rest)
        unit = LowerUnit(unit);
    // Stored before the lookups because the single-character and member-name branches return
    // without setting the modifiers again.
    event->set_modifiers(EventModifiers(modifiers));
    if (const KeyNameRow* row = FindKeyNameRow(rest))
    {
        // Rows with -1 leave the character untouched. Zero or more is written, as with "return",
        // which sets character 10 along with key code 13.
        if (row->character >= 0)
            event->set_character(static_cast<char16_t>(row->character));
        event->set_keyCode(KeyCode(row->keyCode));
        if (row->function > 0)
            modifiers |= std::int32_t(EventModifiers::FunctionKey);
        else if (row->function < 0)
            modifiers &= ~std::int32_t(EventModifiers::FunctionKey);
        // The first store did not include the function-key bit, so the modifiers are written again
        // once the row has decided it.
        event->set_modifiers(EventModifiers(modifiers));
        return event;
    }
    if (rest.size() == 1)
    {
        // With a modifier the event carries a key but no typed character: "%k" gives character 0
        // and key code 107, while plain "k" gives 107 for both.
        event->set_character(modifiers != 0 ? 0 : static_cast<char16_t>(rest[0]));
        event->set_keyCode(KeyCode(rest[0]));
        return event;
    }
    std::string name;
    bool ascii = true;
    for (char16_t unit : rest)
    {
        ascii = ascii && unit < 0x80;
        // A unit outside ASCII becomes '?' only to keep the string one byte per unit. It also
        // clears the ascii flag, so such a name is never looked up.
        name.push_back(static_cast<char>(unit < 0x80 ? unit : '?'));
    }
    KeyCode code = KeyCode::None;
    // The lookup receives the lowered name, whatever case the description used.
    if (ascii && KeyCodeFromMemberName(name, code))
    {
        event->set_keyCode(code);
        return event;
    }
    // The message is built from the UTF-16 text, not from name, so characters outside ASCII are
    // not shown as '?'.
    const std::string shown = Utf8Text(scripting::StringNewUtf16(rest.data(), rest.size()));
    Debug::LogError(scripting::StringNew(("Unable to find key name that matches '" + shown + "'").c_str()));
    // An unknown name is reported but does not fail the call: the caller still gets a KeyDown
    // event with the parsed modifiers, and no key code has been set on it.
    return event;
}
bool Event::Equals(scripting::Object* other)
{
    if (other == nullptr)
        return false;
    // Identity is tested first because the last line would answer false for an event such as
    // Repaint, even when compared with itself.
    if (other == this)
        return true;
    if (other->m_Class != m_Class)
        return false;
    Event* event = static_cast<Event*>(other);
    const EventType type = get_type();
    if (type != event->get_type())
        return false;
    constexpr std::int32_t kIgnoredModifier = std::int32_t(EventModifiers::CapsLock);
    // XOR leaves the bits in which the two differ, and the mask drops CapsLock. Shift with
    // CapsLock (33) against Shift alone (1) differs by 32, which is masked to 0, so they count as
    // the same.
    if (((std::int32_t(get_modifiers()) ^ std::int32_t(event->get_modifiers())) & ~kIgnoredModifier) != 0)
        return false;
    // Key events are compared by key code alone; a different typed character does not make them
    // unequal.
    if (IsKeyType(type))
        return get_keyCode() == event->get_keyCode();
    if (IsMouseType(type))
        return get_mousePosition() == event->get_mousePosition();
    // For types that are neither key nor mouse, two separate objects are never equal, even with
    // the same type and modifiers.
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
    // The product is taken in unsigned arithmetic because it may overflow, which is undefined for
    // signed integers but wraps for unsigned ones.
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
        // The character is printed as a number and left out when it is 0. An 'a' press without
        // modifiers reads "Event:KeyDown   Character:97   Modifiers:0   KeyCode:97".
        text = "Event:" + name +
               (character != 0 ? "   Character:" + std::to_string(character) : std::string()) +
               "   Modifiers:" + modifiers + "   KeyCode:" + std::to_string(std::int32_t(get_keyCode()));
    }
    else if (IsMouseType(type))
    {
        const Vector2 position = get_mousePosition();
        // The largest finite float prints as at most 43 characters with "%.2f", sign included. Two
        // of them, the four characters around them and the terminator need 91 bytes, so 96 is
        // enough.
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
void Event::Internal_SetNativeEvent(void* record)
{
    Event::s_Internal_SetNativeEvent(scripting::IntPtr{record});
}
void Event::Internal_MakeMasterEventCurrent(std::int32_t displayIndex)
{
    EventStatics* statics = EventStaticsOf();
    // The master event is made on the first call and reused afterwards, so later calls only move
    // it to the given display.
    if (statics->s_MasterEvent == nullptr)
        statics->s_MasterEvent = New(displayIndex);
    statics->s_MasterEvent->set_displayIndex(displayIndex);
    statics->s_Current = statics->s_MasterEvent;
    // The native side must be given the same record that s_Current holds, or managed and native
    // code would read different events.
    Internal_SetNativeEvent(statics->s_MasterEvent->m_Ptr);
}
Event* Event::get_current()
{
    return EventStaticsOf()->s_Current;
}
void Event::set_current(Event* value)
{
    EventStatics* statics = EventStaticsOf();
    // Null means back to the master event, not no event. Before a master exists, s_Current becomes
    // null and the native side is not told.
    statics->s_Current = value != nullptr ? value : statics->s_MasterEvent;
    if (statics->s_Current != nullptr)
        Internal_SetNativeEvent(statics->s_Current->m_Ptr);
}

// ---- GUIExitSignal and the control states ----

#define SCRIPTING_MEMBERS_DEFINE GUIExitSignal
#include "Managed/RazezAraruz.IMGUIModule/GUIExitSignal.members.inc"
void GUIExitSignal::Construct() {}

#define SCRIPTING_MEMBERS_DEFINE ControlStateStore
#include "Managed/RazezAraruz.IMGUIModule/ControlStateStore.members.inc"
scripting::Object* ControlStateStore::GetState(scripting::SystemType* type, std::int32_t controlID)
{
    scripting::ClassRecord* klass = type != nullptr ? scripting::ClassFromSystemType(type) : nullptr;
    // A null type and a type without a class record are reported alike, as a null "type" argument.
    if (klass == nullptr)
        scripting::RaiseArgumentNull("type");
    ControlStateStatics* statics = ControlStatesOf();
    if (statics->s_States == nullptr)
        statics->s_States = scripting::Dictionary<std::int32_t, scripting::Object*>::New();
    scripting::Object* found = nullptr;
    // The class must match exactly; a state of a derived class is not accepted. If id 7 holds a
    // SliderState and a ScrollViewState is asked for, a new object takes its place and the
    // slider's state is dropped from the map.
    if (statics->s_States->TryGetValue(controlID, found) && found != nullptr && found->m_Class == klass)
        return found;
    scripting::Object* made = scripting::ActivatorCreateInstance(klass);
    // Storing the new object is what makes the next call with this id and type return the same
    // state, so changes a control makes to it persist between events.
    statics->s_States->Set(controlID, made);
    return made;
}

// ---- GUIUtility ----

void GUIUtility::BeginGUI(std::int32_t skinMode, std::int32_t instanceID, std::int32_t useGUILayout)
{
    GUIUtilityStatics* statics = UtilityStaticsOf();
    statics->s_SkinMode = skinMode;
    statics->passOwnerID = instanceID;
    // Clears what the previous pass left behind before layout begins, including passes that never
    // reached EndGUI.
    ResetPassState();
    // With useGUILayout at 0 the layout for this owner is not begun here.
    if (useGUILayout != 0)
        GUILayoutUtility::Begin(instanceID);
}
void GUIUtility::EndGUI(std::int32_t layoutType)
{
    // The native exit must run whether or not the layout work throws. The handler runs it and
    // rethrows, and the normal path runs it after the try block, so it happens once on either
    // path.
    try
    {
        Event* current = Event::get_current();
        if (current != nullptr && current->get_type() == EventType::Layout)
        {
            // Sizes are computed only during the Layout event. A layoutType other than 1 or 2
            // computes nothing, but the state selection and content clearing below still happen.
            if (layoutType == 1)
                GUILayoutUtility::ComputeLayout();
            else if (layoutType == 2)
                GUILayoutUtility::ComputeContainerLayout();
        }
        GUILayoutUtility::SelectLayoutState(UtilityStaticsOf()->passOwnerID, false);
        GUIContent::ClearSharedContents();
    }
    catch (...)
    {
        GUIUtility::s_Internal_ExitGUI();
        throw;
    }
    GUIUtility::s_Internal_ExitGUI();
}
// The native pass is closed for whatever exception arrives. The result only tells the caller
// whether it was an exit request, true, or a genuine error, false.
bool GUIUtility::EndGUIFromException(scripting::Exception* exception)
{
    GUIUtility::s_Internal_ExitGUI();
    return IsExitRequest(exception);
}
bool GUIUtility::EndContainerGUIFromException(scripting::Exception* exception)
{
    // An object argument is passed as the object pointer itself, while ProcessEvent passes the
    // addresses of its two plain values. A changed hook signature must keep to this difference.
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
    // Capture hooks are optional: without one nothing happens, and an answer from the hook is
    // ignored.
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
    // Without this, a change noted in an earlier pass would still read as a change in the new one.
    GUI::set_changed(false);
    // A pass that left by an exception inside a scroll view would leave its state behind for good,
    // and a later EndScrollView would take it for its own.
    GUI::ScrollViewStates()->Clear();
}
// Puts the shared state back to its unset form. The state map, the master event and the made skin
// are each created again on next use, but the hooks stay null until someone sets them.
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
// An exit signal raised inside a reflected call arrives wrapped, possibly more than once, so the
// wrappers are peeled off first. A signal inside two TargetInvocationExceptions still gives true;
// a wrapper with no inner exception, or null, gives false.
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
    // The matrix is set to identity so that the pivot is converted by the clip alone, without the
    // current matrix affecting it. The last line replaces this temporary value.
    GUI::set_matrix(Matrix4x4::get_identity());
    const Vector2 screen = GUIClip::Unclip(pivot);
    const Matrix4x4 turn = Matrix4x4::TRS(Vector3{screen.x, screen.y, 0.0f},
                                          Quaternion::Euler(0.0f, 0.0f, angle), Vector3{1.0f, 1.0f, 1.0f});
    const Matrix4x4 back = Matrix4x4::TRS(Vector3{-screen.x, -screen.y, 0.0f}, Quaternion::get_identity(),
                                          Vector3{1.0f, 1.0f, 1.0f});
    // A point goes through the factors from right to left: the current matrix, then the pivot
    // moved to the origin, then the turn and the move back. With the pivot at (100, 50) and 90
    // degrees, (110, 50) becomes (10, 0), then (0, 10), then (100, 60), while the pivot itself
    // stays put.
    GUI::set_matrix(turn * back * current);
}
std::int32_t GUIUtility::CheckInsideGUIPass()
{
    const std::int32_t depth = get_guiDepth();
    // Depth counts the GUI passes in progress, so zero or less means the caller is outside one.
    // Otherwise the depth is handed back to the caller.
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
    // The shorter overloads fill in hint 0 and an empty rectangle and end in the overload with
    // three arguments, which makes the single native call.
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
    return GUIUtility::s_GetControlID_Injected(hint, focus, &position);
}
#define SCRIPTING_MEMBERS_DEFINE GUIUtility
#include "Managed/RazezAraruz.IMGUIModule/GUIUtility.members.inc"
GUISkin* GUIUtility::GetDefaultSkin()
{
    return GetDefaultSkin(UtilityStaticsOf()->s_SkinMode);
}
// The engine's built-in skin for every mode; without one, a skin made here once (default styles named
// after their slots).
GUISkin* GUIUtility::GetDefaultSkin(std::int32_t skinMode)
{
    RazezAraruz::Object* builtin = GUIUtility::s_Internal_GetDefaultSkin(skinMode);
    // A resource of some other class is treated like a missing one, since the cast below would
    // otherwise be invalid.
    if (builtin != nullptr && (scripting::ObjectIsInstance(builtin, GUISkin::ManagedClass()) != nullptr))
        return static_cast<GUISkin*>(builtin);
    GUIUtilityStatics* statics = UtilityStaticsOf();
    // Only its managed half: no engine object is made (nor left behind) for a skin nobody stores.
    if (statics->s_MadeSkin == nullptr)
    {
        auto* made = NewIMGUIObject<GUISkin>();
        made->m_Settings = GUISettings::New();
        made->RebuildStyleCache();
        // The static is set only after the skin is complete, so if a step above throws, the next
        // call starts again instead of returning a half-built skin. The skin mode plays no part
        // here: the modes share this one skin.
        statics->s_MadeSkin = made;
    }
    return statics->s_MadeSkin;
}
void GUIUtility::ExitGUI()
{
    GUIUtility::s_Internal_ExitGUI();
    // Control does not come back to the caller. The raised signal unwinds the GUI code, and
    // IsExitRequest later recognises it by its class.
    scripting::Raise(NewIMGUIObject<GUIExitSignal>());
}
Vector2 GUIUtility::GUIToScreenPoint(Vector2 guiPoint)
{
    return GUIClip::Unclip(guiPoint);
}

// ---- GUIClip ----

void GUIClip::Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
{
    // The native entry takes pointers, and these point to this call's own copies of the arguments.
    GUIClip::s_Internal_Push_Injected(&screenRect, &scrollOffset, &renderOffset, resetOffset);
}
#define SCRIPTING_MEMBERS_DEFINE GUIClip
#include "Managed/RazezAraruz.IMGUIModule/GUIClip.members.inc"
Vector2 GUIClip::Unclip(Vector2 pos)
{
    Vector2 out{};
    GUIClip::s_Unclip_Vector2_Injected(&pos, &out);
    return out;
}
Matrix4x4 GUIClip::GetMatrix()
{
    Matrix4x4 out{};
    GUIClip::s_GetMatrix_Injected(&out);
    return out;
}
void GUIClip::SetMatrix(Matrix4x4 m)
{
    GUIClip::s_SetMatrix_Injected(&m);
}

// ---- GUITargetAttribute ----

void GUITargetAttribute::Construct()
{
    // All 32 bits are set, so no display is excluded. GetGUITargetAttrValue returns the same value
    // when it finds no attribute.
    targetDisplayMask = -1;
}
void GUITargetAttribute::ConstructWithDisplay(std::int32_t displayIndex)
{
    // The mask keeps the shift within 0 to 31, since shifting a 32-bit value by 32 or more is
    // undefined. Display 2 gives 4, and display 33 wraps to bit 1 and gives 2.
    targetDisplayMask = 1 << (displayIndex & 31);
}
void GUITargetAttribute::ConstructWithDisplays(std::int32_t displayIndex, std::int32_t displayIndex1)
{
    // Displays 0 and 2 give 1 | 4 = 5. Naming the same display twice just sets one bit.
    targetDisplayMask = (1 << (displayIndex & 31)) | (1 << (displayIndex1 & 31));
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
    // An instance method of that name, public or not, with any parameters: a static method of the
    // same name is not the GUI callback and carries no display mask for it.
    scripting::MethodRecord* method = scripting::ClassFindMethod(
        klass, name.c_str(), scripting::kAnyParameterCount, scripting::kFindInstanceOnly);
    // The method's own attributes first, then, while it overrides a virtual of a base class, those of
    // the method it overrides (an override inherits the attributes of what it overrides).
    while (method != nullptr)
    {
        // The first attribute that is a GUITargetAttribute, or derives from it, decides the
        // result; later ones on the same method are not read.
        for (std::size_t i = 0; i < method->m_Attributes.size(); ++i)
        {
            if (!scripting::ClassIsSubclassOf(method->m_Attributes[i], GUITargetAttribute::ManagedClass(),
                                              false) &&
                method->m_Attributes[i] != GUITargetAttribute::ManagedClass())
                continue;
            scripting::Exception* exception = nullptr;
            auto* attribute = static_cast<GUITargetAttribute*>(
                scripting::MethodNewAttributeInstance(method, i, &exception));
            // If the attribute cannot be created, the answer is -1 straight away, and the search
            // does not go on to overridden methods.
            return attribute != nullptr && exception == nullptr ? attribute->targetDisplayMask : -1;
        }
        // A method that is not virtual overrides nothing, so there is nothing to inherit from.
        if ((method->m_Flags & scripting::kMethodVirtual) == 0 || method->m_Class == nullptr)
            break;
        scripting::ClassRecord* base = scripting::ClassGetParent(method->m_Class);
        if (base == nullptr)
            break;
        // The search starts at the parent of the class that declares the method, so each round
        // moves up the hierarchy and the loop must end. The parameter count is now fixed, which
        // keeps out overloads of another length; parameter types are not compared.
        scripting::MethodRecord* overridden = scripting::ClassFindMethod(
            base, name.c_str(), int(method->m_Parameters.size()), scripting::kFindInstanceOnly);
        // A base method that is not virtual is merely hidden by the same name, not overridden, so
        // its attributes do not count and the walk stops.
        method = overridden != nullptr && (overridden->m_Flags & scripting::kMethodVirtual) != 0 ? overridden
                                                                                                 : nullptr;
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
    // The index is registered as the value, so this order must stay the same as in EventTypeName.
    for (std::int64_t i = 0; i < 15; ++i)
        builder.Value(names[i], i);
    // These three values are not consecutive with the rest and are given explicitly; 15 and 17 to
    // 19 have no name.
    builder.Value("DragExited", 16);
    builder.Value("ContextClick", 20);
    builder.Value("MouseEnterWindow", 21);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::EventModifiers, "RazezAraruz", "EventModifiers",
                     RazezAraruz::kIMGUIModuleFileName)
{
    const char* names[] = {"Shift", "Control", "Alt", "Command", "Numeric", "CapsLock", "FunctionKey"};
    builder.Value("None", 0);
    // Each name takes the next bit, from Shift at 1 to CapsLock at 32 and FunctionKey at 64, so
    // the values can be combined and the order of the names fixes their bits.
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

// The member list is the same .inc included further up with SCRIPTING_MEMBERS_DEFINE, so one list
// serves both purposes and a member is added in one place. The other classes below follow this
// pattern.
SCRIPTING_CLASS(RazezAraruz::Event, "RazezAraruz", "Event", RazezAraruz::kIMGUIModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/Event.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::GUIExitSignal, "RazezAraruz", "GUIExitSignal", RazezAraruz::kIMGUIModuleFileName)
{
    // Being sealed fits IsExitRequest, which compares the class exactly and would not recognise a
    // derived signal.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/GUIExitSignal.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::ScrollViewState, "RazezAraruz", "ScrollViewState",
                RazezAraruz::kIMGUIModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/ScrollViewState.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::SliderState, "RazezAraruz", "SliderState", RazezAraruz::kIMGUIModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/SliderState.members.inc"
}

// ControlStatesOf finds its static block through this class, so the map that GetState fills
// belongs to it.
SCRIPTING_CLASS(RazezAraruz::ControlStateStore, "RazezAraruz", "ControlStateStore",
                RazezAraruz::kIMGUIModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/ControlStateStore.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::GUIUtility, "RazezAraruz", "GUIUtility", RazezAraruz::kIMGUIModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/GUIUtility.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::GUIClip, "RazezAraruz", "GUIClip", RazezAraruz::kIMGUIModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/GUIClip.members.inc"
}

// GetGUITargetAttrValue compares a method's attribute classes with this one to find the display
// mask.
SCRIPTING_CLASS(RazezAraruz::GUITargetAttribute, "RazezAraruz", "GUITargetAttribute",
                RazezAraruz::kIMGUIModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/GUITargetAttribute.members.inc"
}
