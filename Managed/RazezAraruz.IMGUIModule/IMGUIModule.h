#pragma once
// The managed immediate-mode GUI module, "RazezAraruz.IMGUIModule.dll": Event (one native event
// record each, the current and master events, PopEvent over the input queue), GUI (Label, Button,
// Toggle, Box, DrawTexture, the repeat button, sliders and scroll bars (IMGUISliders.cpp, over the
// slider handler of IMGUISliderHandler.h), groups, scroll views and the window callback
// (IMGUIScrollViews.cpp), text fields over the text editor (IMGUITextFields.cpp), the colours, enabled
// and changed, the skin, the materials), GUIUtility
// (the pass entry points the engine calls around every OnGUI, control IDs, hot and keyboard control,
// the copy buffer), GUIClip, GUIContent, GUIStyle and GUIStyleState over the native style
// records, GUISkin (twenty styles, custom styles, the name cache) with GUISettings, and
// GUITargetAttribute. The GUI's state is native (the current GUI context's); the members are internal
// calls (rows of each class's members table) except what the managed side keeps: the current event, the
// skin in use, the skin mode, the open scroll views and the repeat timing of held step buttons (on
// DateTime.Now, whose clock tests may replace).
//
// Ownership: Event, GUIStyle and a stand-alone GUIStyleState own their native records through the
// first field and free them when finalised; the state and offset wrappers of a style point into the
// style's record and keep the style alive through m_SourceStyle.
//
// Linking: an OBJECT library whose classes register from static initialisers.
//
// Threads: the main thread (OnGUI passes).

#include <cstddef>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleKeyCode.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "ScriptingRuntime/CollectionTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
inline constexpr const char* kIMGUIModuleFileName = "RazezAraruz.IMGUIModule.dll";

// The engine's event numbering.
enum class EventType : std::int32_t
{
    MouseDown = 0,
    MouseUp = 1,
    MouseMove = 2,
    MouseDrag = 3,
    KeyDown = 4,
    KeyUp = 5,
    ScrollWheel = 6,
    Repaint = 7,
    Layout = 8,
    DragUpdated = 9,
    DragPerform = 10,
    Ignore = 11,
    Used = 12,
    ValidateCommand = 13,
    ExecuteCommand = 14,
    DragExited = 16,
    ContextClick = 20,
    MouseEnterWindow = 21,
};

enum class EventModifiers : std::int32_t
{
    None = 0,
    Shift = 1,
    Control = 2,
    Alt = 4,
    Command = 8,
    Numeric = 16,
    CapsLock = 32,
    FunctionKey = 64,
};

enum class FocusType : std::int32_t
{
    Native = 0,
    Keyboard = 1,
    Passive = 2,
};

enum class ImagePosition : std::int32_t
{
    ImageLeft = 0,
    ImageAbove = 1,
    ImageOnly = 2,
    TextOnly = 3,
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::EventType)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::EventModifiers)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::FocusType)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ImagePosition)

namespace RazezAraruz
{
struct Event : scripting::Object
{
    SCRIPTING_OBJECT(Event, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/Event.members.inc"

    static Event* New(std::int32_t displayIndex);
};

struct GUIContent : scripting::Object
{
    SCRIPTING_OBJECT(GUIContent, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/GUIContent.members.inc"

    static GUIContent* New(scripting::String* text);
};

struct GUIStyle;
struct GUISkin;
struct TextEditor;

struct GUIStyleState : scripting::Object
{
    SCRIPTING_OBJECT(GUIStyleState, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/GUIStyleState.members.inc"

    static GUIStyleState* ForStyle(GUIStyle* style, void* record);

    // No plain native form (the state refers to its style): both directions raise
    // MarshalDirectiveException naming m_SourceStyle.
    [[noreturn]] static void ConvertToNative(const GUIStyleState* state, void* native);
    [[noreturn]] static void ConvertFromNative(const void* native, GUIStyleState* state);
};

struct GUIStyle : scripting::Object
{
    SCRIPTING_OBJECT(GUIStyle, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/GUIStyle.members.inc"
    static GUIStyle* New();

    // No plain native form (the style refers to its states): both directions raise
    // MarshalDirectiveException naming m_Normal.
    [[noreturn]] static void ConvertToNative(const GUIStyle* style, void* native);
    [[noreturn]] static void ConvertFromNative(const void* native, GUIStyle* style);

private:
    GUIStyleState* StateAt(GUIStyleState*& slot, std::int32_t index);
    RectOffset* OffsetAt(RectOffset*& slot, std::int32_t index);
};

// The text cursor and selection look of a skin and the double- and triple-click selections.
struct GUISettings : scripting::Object
{
    SCRIPTING_OBJECT(GUISettings, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/GUISettings.members.inc"

    static GUISettings* New();
};

// The keys of a skin's twenty built-in styles, in field order.
inline constexpr const char* kGUISkinStyleKeys[] = {
    "box",
    "button",
    "toggle",
    "label",
    "textfield",
    "textarea",
    "window",
    "horizontalslider",
    "horizontalsliderthumb",
    "verticalslider",
    "verticalsliderthumb",
    "horizontalscrollbar",
    "horizontalscrollbarthumb",
    "horizontalscrollbarleftbutton",
    "horizontalscrollbarrightbutton",
    "verticalscrollbar",
    "verticalscrollbarthumb",
    "verticalscrollbarupbutton",
    "verticalscrollbardownbutton",
    "scrollview",
};
inline constexpr std::size_t kGUISkinBuiltinStyleCount = 20;
// The name of the style handed out for names a skin does not hold.
inline constexpr char kGUISkinErrorStyleName[] = "StyleNotFoundError";

// A skin: a font, the twenty built-in styles, custom styles and the settings. The first lookup by name
// builds the case-insensitive cache (every built-in style renamed to its key, then the custom styles
// by their names, later ones winning); the cache is kept for the skin's life.
struct GUISkin : ScriptableObject
{
    SCRIPTING_OBJECT(GUISkin, ScriptableObject)
    using StyleCache = scripting::Dictionary<scripting::String*, GUIStyle*>;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/GUISkin.members.inc"

    // The twenty built-in style fields in order.
    GUIStyle** BuiltinStyle(std::size_t slot);
};

// Raised by GUIUtility.ExitGUI to leave the OnGUI pass; the pass's end takes it for a normal end.
struct GUIExitSignal : scripting::Exception
{
    SCRIPTING_OBJECT(GUIExitSignal, scripting::Exception)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/GUIExitSignal.members.inc"
};

// The state of one scroll view, kept per control by GUIUtility.GetControlState: where it is, the part
// of its contents shown and the whole contents area, the scroll position, and whether a position the
// wheel stored is to be taken over by the next BeginScrollView of the control.
struct ScrollViewState : scripting::Object
{
    SCRIPTING_OBJECT(ScrollViewState, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/ScrollViewState.members.inc"
};

inline void ScrollViewState::Construct() {}

// The state of a slider's drag, kept per control by GUIUtility.GetControlState: the mouse coordinate
// along the slider and the value when the drag began, and whether a drag is on.
struct SliderState : scripting::Object
{
    SCRIPTING_OBJECT(SliderState, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/SliderState.members.inc"
};

inline void SliderState::Construct() {}

// A window's callback: the window's ID in, nothing out; a combined one runs its parts in order.
struct WindowFunction : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(WindowFunction, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/WindowFunction.members.inc"
};

// The per-control state objects: at most one per control ID, replaced when another class is asked
// for under the same ID; nothing removes entries.
struct ControlStateStore : scripting::Object
{
    SCRIPTING_OBJECT(ControlStateStore, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/ControlStateStore.members.inc"
};

struct GUIUtility : scripting::Object
{
    SCRIPTING_OBJECT(GUIUtility, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/GUIUtility.members.inc"
};

struct GUIClip : scripting::Object
{
    SCRIPTING_OBJECT(GUIClip, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/GUIClip.members.inc"
};

// How GUI.DrawTexture fits an image into its rectangle.
enum class ScaleMode : std::int32_t
{
    StretchToFill = 0,
    ScaleAndCrop = 1,
    ScaleToFit = 2,
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ScaleMode)

namespace RazezAraruz
{
struct GUI : scripting::Object
{
    SCRIPTING_OBJECT(GUI, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/GUI.members.inc"

    // DateTime.Now (the clock tests may replace) and that time moved on by milliseconds.
    static scripting::DateTime Now();
    static scripting::DateTime AddMilliseconds(scripting::DateTime time, std::int32_t milliseconds);
    static bool Earlier(scripting::DateTime a, scripting::DateTime b);

    // The open scroll views of the pass, innermost on top.
    static scripting::Stack<ScrollViewState*>* ScrollViewStates();

    // Whether the player is a mobile platform (the touch handling runs): the platforms with an
    // on-screen keyboard, or what a test's reader answers (null reads the platform again).
    using MobilePlatformReader = bool (*)();
    static void SetMobilePlatformReader(MobilePlatformReader reader);
    static bool IsMobilePlatform();
};

// GUILayoutUtility, with the layout's records, is in IMGUILayout.h.

// Which displays a behaviour's OnGUI draws on (a mask of display bits).
struct GUITargetAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(GUITargetAttribute, scripting::Attribute)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/GUITargetAttribute.members.inc"
};
} // namespace RazezAraruz
