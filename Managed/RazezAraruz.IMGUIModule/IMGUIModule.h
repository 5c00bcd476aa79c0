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
// calls (Runtime/Definitions/IMGUICalls.h) except what the managed side keeps: the current event, the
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
    void* m_Ptr;

    // new Event(): a record of display 0; new Event(displayIndex).
    void Construct();
    void ConstructWithDisplay(std::int32_t displayIndex);
    static Event* New(std::int32_t displayIndex);
    void Finalize();
    static void* Internal_Create(std::int32_t displayIndex);
    static void Internal_Destroy(void* record);

    EventType get_rawType();
    // The type as the current GUI state sees it (disabled GUI, the mouse outside the clip).
    EventType get_type();
    void set_type(EventType value);
    EventType GetTypeForControl(std::int32_t controlID);
    Vector2 get_mousePosition();
    Vector2 get_delta();
    EventModifiers get_modifiers();
    void set_modifiers(EventModifiers value);
    bool get_shift();
    bool get_alt();
    std::int32_t get_clickCount();
    std::uint16_t get_character();
    void set_character(std::uint16_t value);
    KeyCode get_keyCode();
    void set_keyCode(KeyCode value);
    void set_displayIndex(std::int32_t value);
    // Below MouseKey... the mouse class: types 0-3, 16, 20 and 21.
    bool get_isMouse();
    bool get_isKey();
    bool get_isScrollWheel();
    // Never null: "" without a command.
    scripting::String* get_commandName();
    // Marks the event used; a repaint or layout event is marked too, with a warning.
    void Use();

    // A key-down event from a description: modifier prefixes ('&' alt, '^' control, '%' command,
    // '#' shift), then a key name of the GUI's table, one character, or a KeyCode member name
    // (ignoring case; an unknown name logs an error and leaves key code 0).
    static Event* FromKeyDescription(scripting::String* description);
    // Key events are equal by type, modifiers (bit 32 aside) and key code; mouse events by type,
    // modifiers and (tolerantly) position; no other events are ever equal.
    bool Equals(scripting::Object* other);
    std::int32_t GetHashCode();
    scripting::String* ToString();

    // The oldest queued input event copied into outEvent (false, untouched, when the queue is empty).
    static bool PopEvent(Event* outEvent);
    static void Internal_SetNativeEvent(void* record);
    // The engine's call before it makes a display's event current: the master event (made on first
    // use) becomes the current event of that display.
    static void Internal_MakeMasterEventCurrent(std::int32_t displayIndex);
    static Event* get_current();
    // Null makes the master event current again.
    static void set_current(Event* value);
};

struct GUIContent : scripting::Object
{
    SCRIPTING_OBJECT(GUIContent, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/GUIContent.members.inc"

    // Empty text and tooltip, no image; the text; the text and tooltip; all three as given (null
    // kept); a copy of another content (null raises NullReferenceException).
    void Construct();
    void ConstructWithText(scripting::String* text);
    void ConstructWithTextAndTooltip(scripting::String* text, scripting::String* tooltip);
    void ConstructWithAll(scripting::String* text, Texture* image, scripting::String* tooltip);
    void ConstructCopy(GUIContent* source);
    static GUIContent* New(scripting::String* text);
};

struct GUIStyle;
struct GUISkin;
struct TextEditor;

struct GUIStyleState : scripting::Object
{
    SCRIPTING_OBJECT(GUIStyleState, scripting::Object)
    void* m_Ptr;
    // The style whose record m_Ptr points into; null for a stand-alone state.
    GUIStyle* m_SourceStyle;

    void Construct();
    // A wrapper over a state record of the style (no native call; the style keeps the record).
    void ConstructForStyle(GUIStyle* style, void* record);
    static GUIStyleState* ForStyle(GUIStyle* style, void* record);
    void Finalize();
    static void* Init();
    void Cleanup();
    Texture2D* get_background();
    void set_background(Texture2D* value);
    Color get_textColor();
    void set_textColor(Color value);
};

struct GUIStyle : scripting::Object
{
    SCRIPTING_OBJECT(GUIStyle, scripting::Object)
    void* m_Ptr;
    GUIStyleState* m_Normal;
    GUIStyleState* m_Hover;
    GUIStyleState* m_Active;
    GUIStyleState* m_Focused;
    GUIStyleState* m_OnNormal;
    GUIStyleState* m_OnHover;
    GUIStyleState* m_OnActive;
    GUIStyleState* m_OnFocused;
    RectOffset* m_Border;
    RectOffset* m_Padding;
    RectOffset* m_Margin;
    RectOffset* m_Overflow;

    void Construct();
    void ConstructCopy(GUIStyle* other);
    static GUIStyle* New();
    void Finalize();
    static void* Internal_Create(GUIStyle* self);
    static void* Internal_Copy(GUIStyle* self, GUIStyle* other);
    static void Internal_Destroy(void* record);
    void* GetStyleStatePtr(std::int32_t index);
    void* GetRectOffsetPtr(std::int32_t index);
    // Serialization replaced the record's values: the state and offset wrappers are made again.
    void InternalOnAfterDeserialize();

    scripting::String* get_name();
    void set_name(scripting::String* value);
    Font* get_font();
    void set_font(Font* value);
    ImagePosition get_imagePosition();
    TextAnchor get_alignment();
    void set_alignment(TextAnchor value);
    bool get_wordWrap();
    float get_fixedWidth();
    float get_fixedHeight();
    std::int32_t get_fontSize();
    void set_fontSize(std::int32_t value);
    FontStyle get_fontStyle();
    void set_fontStyle(FontStyle value);
    bool get_stretchWidth();
    void set_stretchWidth(bool value);
    bool get_stretchHeight();
    void set_stretchHeight(bool value);
    Vector2 get_contentOffset();
    void set_contentOffset(Vector2 value);
    void set_Internal_clipOffset(Vector2 value);
    // The record's line height rounded to a whole pixel, halves to the even neighbour.
    float get_lineHeight();
    static float RoundLineHeight(float nativeLineHeight);
    // No fixed height, wrapping words and not image-only: the height follows the width.
    bool get_heightDependsOnWidth();

    // The eight states and four offsets, made on first use.
    GUIStyleState* get_normal();
    GUIStyleState* get_hover();
    GUIStyleState* get_active();
    GUIStyleState* get_focused();
    GUIStyleState* get_onNormal();
    GUIStyleState* get_onHover();
    GUIStyleState* get_onActive();
    GUIStyleState* get_onFocused();
    RectOffset* get_border();
    RectOffset* get_margin();
    RectOffset* get_padding();
    RectOffset* get_overflow();

    // Drawing is for repaint events only: another event logs an error and draws nothing. The first
    // form draws the style without content; a null content logs an error and draws nothing.
    void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus);
    void Draw(Rect position, GUIContent* content, std::int32_t controlID);
    void Draw(Rect position, GUIContent* content, std::int32_t controlID, bool on);
    // A text field drawn with its cursor and selection: active and focus from the hot and keyboard
    // controls, the cursor colour flashing with the current skin's settings.
    void DrawWithTextSelection(Rect position, GUIContent* content, std::int32_t controlID,
                               std::int32_t firstSelectedCharacter, std::int32_t lastSelectedCharacter);
    void DrawWithTextSelection(Rect position, GUIContent* content, std::int32_t controlID,
                               std::int32_t firstSelectedCharacter, std::int32_t lastSelectedCharacter,
                               bool drawSelectionAsComposition);
    // The cursor's colour at a real time: the settings' colour in the first half of every flash
    // period (always, for a period of 0), transparent black in the second.
    static Color CursorColorAt(float realTime, float flashOffset, float flashPeriod, Color cursorColor);
    // A text field's cursor, selection or highlighted range drawn with its content (repaint only, as
    // Draw), and the cursor bar alone.
    void Internal_DrawWithTextSelection(Rect position, GUIContent* content, bool isHover, bool isActive,
                                        bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                                        std::int32_t first, std::int32_t last, Color cursorColor,
                                        Color selectionColor);
    void Internal_DrawCursor(Rect position, GUIContent* content, std::int32_t pos, Color cursorColor);
    static float Internal_GetCursorFlashOffset();
    // Where the character at the index lies with the content laid out in the rect, and the index
    // nearest to a point.
    Vector2 GetCursorPixelPosition(Rect position, GUIContent* content, std::int32_t cursorStringIndex);
    std::int32_t GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition);
    Vector2 CalcSize(GUIContent* content);
    // A 0 in a component of maxSize leaves that direction unbounded.
    Vector2 CalcSizeWithConstraints(GUIContent* content, Vector2 maxSize);
    float CalcHeight(GUIContent* content, float width);
    void CalcMinMaxWidth(GUIContent* content, float* minWidth, float* maxWidth);
    static void SetDefaultFont(Font* font);
    // The style named "none", made once.
    static GUIStyle* get_none();
    // A default style, made once and kept.
    static GUIStyle* get_plain();
    static bool get_drawKeyboardFocus();
    static void set_drawKeyboardFocus(bool value);
    // The current skin's style of the name (its error style, with a warning, for a name it lacks);
    // without a current skin an error and the error style.
    static GUIStyle* FromName(scripting::String* name);
    scripting::String* ToString();

private:
    GUIStyleState* StateAt(GUIStyleState*& slot, std::int32_t index);
    RectOffset* OffsetAt(RectOffset*& slot, std::int32_t index);
};

// The text cursor and selection look of a skin and the double- and triple-click selections.
struct GUISettings : scripting::Object
{
    SCRIPTING_OBJECT(GUISettings, scripting::Object)
    bool m_WordOnDoubleClick;
    bool m_LineOnTripleClick;
    Color m_CursorColor;
    float m_CursorFlashPeriod;
    Color m_SelectionColor;

    void Construct();
    static GUISettings* New();
    bool get_wordOnDoubleClick();
    bool get_lineOnTripleClick();
    Color get_cursorColor();
    // The stored period when it is 0 or more, else the engine's (2 seconds here).
    float get_cursorFlashPeriod();
    Color get_selectionColor();
    static float Internal_GetCursorFlashSpeed();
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
    Font* m_Font;
    GUIStyle* m_box;
    GUIStyle* m_button;
    GUIStyle* m_toggle;
    GUIStyle* m_label;
    GUIStyle* m_textField;
    GUIStyle* m_textArea;
    GUIStyle* m_window;
    GUIStyle* m_horizontalSlider;
    GUIStyle* m_horizontalSliderThumb;
    GUIStyle* m_verticalSlider;
    GUIStyle* m_verticalSliderThumb;
    GUIStyle* m_horizontalScrollbar;
    GUIStyle* m_horizontalScrollbarThumb;
    GUIStyle* m_horizontalScrollbarLeftButton;
    GUIStyle* m_horizontalScrollbarRightButton;
    GUIStyle* m_verticalScrollbar;
    GUIStyle* m_verticalScrollbarThumb;
    GUIStyle* m_verticalScrollbarUpButton;
    GUIStyle* m_verticalScrollbarDownButton;
    GUIStyle* m_ScrollView;
    scripting::Array* m_CustomStyles; // GUIStyle[], elements may be null
    GUISettings* m_Settings;
    // Name (folded to upper case) to style; null until the first lookup.
    scripting::Dictionary<scripting::String*, GUIStyle*>* m_StyleCache;

    void Construct();
    // The twenty built-in style fields in order.
    GUIStyle** BuiltinStyle(std::size_t slot);
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/GUISkin.members.inc"
};

// Raised by GUIUtility.ExitGUI to leave the OnGUI pass; the pass's end takes it for a normal end.
struct GUIExitSignal : scripting::Exception
{
    SCRIPTING_OBJECT(GUIExitSignal, scripting::Exception)
    void Construct();
};

// The state of one scroll view, kept per control by GUIUtility.GetControlState: where it is, the part
// of its contents shown and the whole contents area, the scroll position, and whether a position the
// wheel stored is to be taken over by the next BeginScrollView of the control.
struct ScrollViewState : scripting::Object
{
    SCRIPTING_OBJECT(ScrollViewState, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/ScrollViewState.members.inc"
    void Construct() {}
};

// The state of a slider's drag, kept per control by GUIUtility.GetControlState: the mouse coordinate
// along the slider and the value when the drag began, and whether a drag is on.
struct SliderState : scripting::Object
{
    SCRIPTING_OBJECT(SliderState, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/SliderState.members.inc"
    void Construct() {}
};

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

    // The engine's calls around one behaviour's pass: the skin mode and the pass's owner stored and
    // the pass state reset; at the end the shared contents cleared and, always, the native exit.
    static void BeginGUI(std::int32_t skinMode, std::int32_t instanceID, std::int32_t useGUILayout);
    static void EndGUI(std::int32_t layoutType);
    // The native exit, then whether the exception is an exit request (the pass then ends quietly).
    static bool EndGUIFromException(scripting::Exception* exception);
    // The container hook's answer; false without one.
    static bool EndContainerGUIFromException(scripting::Exception* exception);
    // The event hook's answer; false without one.
    static bool ProcessEvent(std::int32_t instanceID, void* nativeEventPtr);
    // The capture hooks, when set.
    static void TakeCapture();
    static void RemoveCapture();
    // The skin back to the default, GUI.changed false and no scroll view open.
    static void ResetPassState();
    // The engine's call when the player stops: every static of the module is back to its value after
    // the type initialisers (the skins and their styles, the shared contents, the current and master
    // events, the layout and control states, the key map and the container hooks dropped), so the
    // collector takes those objects and their finalisers free the native records they own. The next
    // pass makes what it needs anew.
    static void ReleaseStatics();
    // A GUIExitSignal, directly or inside TargetInvocationExceptions.
    static bool IsExitRequest(scripting::Exception* exception);
    // The GUI matrix turned by angle degrees about the clip-space pivot.
    static void RotateAboutPoint(float angle, Vector2 pivot);
    // The GUI depth inside a pass; ArgumentException outside one.
    static std::int32_t CheckInsideGUIPass();
    static scripting::Object* GetControlState(scripting::SystemType* type, std::int32_t controlID);

    static std::int32_t GetControlID(FocusType focus);
    static std::int32_t GetControlID(std::int32_t hint, FocusType focus);
    static std::int32_t GetControlID(FocusType focus, Rect position);
    static std::int32_t GetControlID(std::int32_t hint, FocusType focus, Rect position);
    static std::int32_t get_hotControl();
    static void set_hotControl(std::int32_t value);
    static std::int32_t get_keyboardControl();
    static void set_keyboardControl(std::int32_t value);
    static float get_pixelsPerPoint();
    static std::int32_t get_guiDepth();
    static void set_mouseUsed(bool value);
    static void set_textFieldInput(bool value);
    static scripting::String* get_systemCopyBuffer();
    static void set_systemCopyBuffer(scripting::String* value);
    static GUISkin* GetDefaultSkin();
    static GUISkin* GetDefaultSkin(std::int32_t skinMode);
    [[noreturn]] static void ExitGUI();
    // Clip-space points to screen points (through the clip stack and the GUI matrix).
    static Vector2 GUIToScreenPoint(Vector2 guiPoint);
};

struct GUIClip : scripting::Object
{
    SCRIPTING_OBJECT(GUIClip, scripting::Object)
    static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset);
    static void Pop();
    static Vector2 Unclip(Vector2 pos);
    static Matrix4x4 GetMatrix();
    static void SetMatrix(Matrix4x4 m);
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

    // The control hints: the managed string hashes of the control kinds' names.
    static std::int32_t BoxHint();
    static std::int32_t RepeatButtonHint();
    static std::int32_t ToggleHint();
    static std::int32_t SliderHint();
    static std::int32_t BeginGroupHint();
    static std::int32_t ScrollviewHint();

    static Color get_color();
    static void set_color(Color value);
    static Color get_backgroundColor();
    static void set_backgroundColor(Color value);
    static Color get_contentColor();
    static void set_contentColor(Color value);
    static bool get_changed();
    static void set_changed(bool value);
    static bool get_enabled();
    static void set_enabled(bool value);
    static bool get_usePageScrollbars();
    static Material* get_blendMaterial();
    static Material* get_blitMaterial();
    static Material* get_roundedRectMaterial();
    static Matrix4x4 get_matrix();
    static void set_matrix(Matrix4x4 value);
    // The skin set in this pass (inside a pass only); a null or destroyed skin set is replaced by
    // the default skin of the pass's skin mode, which is then made current.
    static GUISkin* get_skin();
    static void set_skin(GUISkin* value);
    static void ApplySkin(GUISkin* value);

    static void Label(Rect position, scripting::String* text);
    static void Label(Rect position, GUIContent* content);
    static void Label(Rect position, scripting::String* text, GUIStyle* style);
    static void Label(Rect position, GUIContent* content, GUIStyle* style);
    static void Box(Rect position, scripting::String* text);
    static void Box(Rect position, GUIContent* content);
    static void Box(Rect position, scripting::String* text, GUIStyle* style);
    static void Box(Rect position, GUIContent* content, GUIStyle* style);
    static bool Button(Rect position, scripting::String* text);
    static bool Button(Rect position, GUIContent* content);
    static bool Button(Rect position, scripting::String* text, GUIStyle* style);
    static bool Button(Rect position, GUIContent* content, GUIStyle* style);
    static bool Toggle(Rect position, bool value, scripting::String* text);
    static bool Toggle(Rect position, bool value, GUIContent* content);
    static bool Toggle(Rect position, bool value, scripting::String* text, GUIStyle* style);
    static bool Toggle(Rect position, bool value, GUIContent* content, GUIStyle* style);
    // Textures are drawn in repaints only; a null or destroyed texture there warns and draws nothing.
    static void DrawTexture(Rect position, Texture* image);
    static void DrawTexture(Rect position, Texture* image, ScaleMode scaleMode);
    static void DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend);
    static void DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend,
                            float imageAspect);
    static void DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend,
                            float imageAspect, Color color, float borderWidth, float borderRadius);
    static void DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend,
                            float imageAspect, Color color, Vector4 borderWidths, float borderRadius);
    static void DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend,
                            float imageAspect, Color color, Vector4 borderWidths, Vector4 borderRadiuses);
    // The screen and texture-space source rectangles of an image of the aspect in position; false
    // (both left alone) for an unknown mode.
    static bool ScaleTextureRects(Rect position, ScaleMode scaleMode, float imageAspect, Rect* outScreenRect,
                                  Rect* outSourceRect);
    static void InternalRepaintEditorWindow();
    static void SetNextControlName(scripting::String* name);
    static void FocusControl(scripting::String* name);

    // The scroll bar whose step button is held (0 for none), the side of the thumb a page-stepping
    // press is on (0 none, +1 after it, -1 before it) and when the held button or trough steps next.
    static std::int32_t get_scrollControlId();
    static void set_scrollControlId(std::int32_t value);
    static std::int32_t get_sliderTroughSide();
    static void set_sliderTroughSide(std::int32_t value);
    static scripting::DateTime get_scrollRepeatDueTime();
    static void set_scrollRepeatDueTime(scripting::DateTime value);
    // DateTime.Now (the clock tests may replace) and that time moved on by milliseconds.
    static scripting::DateTime Now();
    static scripting::DateTime AddMilliseconds(scripting::DateTime time, std::int32_t milliseconds);
    static bool Earlier(scripting::DateTime a, scripting::DateTime b);

    // True while the button is held with the mouse over it (in repaints) and on the release over it;
    // never on the press itself.
    static bool DoRepeatButton(Rect position, GUIContent* content, GUIStyle* style, FocusType focusType);
    // A slider of the given control (0: one is taken); null styles leave the value as it is.
    static float Slider(Rect position, float value, float size, float start, float end, GUIStyle* slider,
                        GUIStyle* thumb, bool horizontal, std::int32_t id);
    // A slider between two step buttons moving the value by 10 while held; three control IDs per event.
    static float ScrollBarCore(Rect position, float value, float size, float leftValue, float rightValue,
                               GUIStyle* slider, GUIStyle* thumb, GUIStyle* leftButton, GUIStyle* rightButton,
                               bool horizontal);
    static bool ScrollBarStepButton(std::int32_t scrollerID, Rect rect, GUIStyle* style);
    // The bars of a style: its companions are found in the current skin by the style's name followed
    // by "thumb" and "leftbutton"/"rightbutton" or "upbutton"/"downbutton".
    static float HorizontalScrollbar(Rect position, float value, float size, float leftValue,
                                     float rightValue, GUIStyle* style);
    static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                                   GUIStyle* style);
    static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue);

    // A group clips what is drawn until its end to the rect and places it from the rect's corner; its
    // style is drawn unless it is GUIStyle.plain with no content.
    static void BeginGroup(Rect position, GUIStyle* style);
    static void BeginGroup(Rect position, GUIContent* content, GUIStyle* style);
    static void BeginGroup(Rect position, GUIContent* content, GUIStyle* style, Vector2 scrollOffset);
    static void EndGroup();
    // A scroll view: the view rect's contents moved by two scroll bars (drawn when needed or asked for)
    // and, at its end, by the wheel over it (taken over in the next pass). Returns the scroll position.
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                   bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar,
                                   GUIStyle* background);
    // Ends the innermost scroll view; without one the stack's InvalidOperationException.
    static void EndScrollView(bool handleScrollWheel);
    // The open scroll views of the pass, innermost on top.
    static scripting::Stack<ScrollViewState*>* ScrollViewStates();
    // The engine's call for each window and event: the window's own layout state and skin around the
    // callback, the window laid out at the end of a Layout event (sized when forceRect is not 0).
    static void CallWindowDelegate(WindowFunction* function, std::int32_t id, std::int32_t instanceID,
                                   GUISkin* skin, std::int32_t forceRect, float width, float height,
                                   GUIStyle* style);

    // An editable text at a fixed rectangle; returns the text, edited in this event or not. The
    // field's editing state is a TextEditor kept per control (GUIUtility.GetControlState).
    static scripting::String* TextField(Rect position, scripting::String* text);
    static scripting::String* TextField(Rect position, scripting::String* text, GUIStyle* style);
    static scripting::String* TextField(Rect position, scripting::String* text, std::int32_t maxLength,
                                        GUIStyle* style);
    // The field's driver: the content's text cut to maxLength (when it is 0 or more), the editor brought
    // up to date, then the touch handling on a mobile platform (the on-screen keyboard) or the desktop
    // handling (mouse and keys). A secure text is what the keyboard edits and is shown masked.
    static void DoTextField(Rect position, std::int32_t id, GUIContent* content, bool multiline,
                            std::int32_t maxLength, GUIStyle* style);
    static void DoTextField(Rect position, std::int32_t id, GUIContent* content, bool multiline,
                            std::int32_t maxLength, GUIStyle* style, scripting::String* secureText,
                            std::uint16_t maskChar);
    static void TextFieldDesktopInput(Rect position, std::int32_t id, GUIContent* content, bool multiline,
                                      std::int32_t maxLength, GUIStyle* style, TextEditor* editor);
    static void TextFieldTouchInput(Rect position, std::int32_t id, GUIContent* content, bool multiline,
                                    std::int32_t maxLength, GUIStyle* style, scripting::String* secureText,
                                    std::uint16_t maskChar, TextEditor* editor);
    // In repaints and mouse-down events as many mask characters as the password has units; in any
    // other event the password itself.
    static scripting::String* PasswordMaskText(scripting::String* password, std::uint16_t maskChar);
    // The field that owns the on-screen keyboard (-1 for none).
    static std::int32_t get_hotTextField();
    static void set_hotTextField(std::int32_t value);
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

    void Construct();
    void ConstructWithDisplay(std::int32_t displayIndex);
    void ConstructWithDisplays(std::int32_t displayIndex, std::int32_t displayIndex1);
};
} // namespace RazezAraruz
