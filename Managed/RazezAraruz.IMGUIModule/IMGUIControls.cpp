// RazezAraruz.GUI, GUIContent, GUIStyle, GUIStyleState, GUISettings and GUISkin (IMGUIModule.h).

#include <cmath>
#include <cwctype>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphics.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIManagedNames.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIObjects.h"
#include "Managed/RazezAraruz.IMGUIModule/TextEditor.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Interop.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StackQueue.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{
namespace
{

// The GUI's managed statics; the hints are the string hashes of the control kinds' names, so ids of
// different kinds never match in the native id list.
struct GUIStatics
{
    // Written by ApplySkin, which puts the default skin in place of a missing one. It can still be
    // null if no default skin could be had.
    GUISkin* s_Skin;
    std::int32_t s_ScrollControlId;
    // -1 is the idle value, not 0, so the static constructor and ReleaseControlStatics both have
    // to write it explicitly.
    std::int32_t s_HotTextField;
    // This hash and the five below are filled once by GUI::StaticConstructor and handed out
    // through the ...Hint() methods.
    std::int32_t s_BoxHash;
    std::int32_t s_RepeatButtonHash;
    std::int32_t s_ToggleHash;
    std::int32_t s_SliderHash;
    std::int32_t s_BeginGroupHash;
    std::int32_t s_ScrollviewHash;
    std::int32_t s_SliderTroughSide;
    scripting::DateTime s_ScrollRepeatDueTime;
    // Made by ScrollViewStates() on first use. Reading the field directly may give null.
    scripting::Stack<ScrollViewState*>* s_ScrollViewStates;
};
GUIStatics* GUIStaticsOf()
{
    return scripting::StaticsOf<GUI, GUIStatics>();
}

// The three temporaries (only sharedText is handed out; the other two are only cleared) and none,
// made on first use.
struct GUIContentStatics
{
    GUIContent* sharedText;
    GUIContent* sharedImage;
    GUIContent* sharedTextImage;
    GUIContent* s_None;
};
GUIContentStatics* ContentStaticsOf()
{
    return scripting::StaticsOf<GUIContent, GUIContentStatics>();
}

struct GUIStyleStatics
{
    // Both shared styles are made by their getters on first use and live until
    // ReleaseControlStatics drops them.
    GUIStyle* s_None;
    GUIStyle* s_Plain;
    // On by default, which zeroed storage would not give. DrawWithTextSelection shows keyboard
    // focus only while this is true.
    bool s_DrawKeyboardFocus;
};
GUIStyleStatics* StyleStaticsOf()
{
    return scripting::StaticsOf<GUIStyle, GUIStyleStatics>();
}

// A control reads its style's record: a null style is a null reference.
void* StylePtr(GUIStyle* style)
{
    if (style == nullptr)
        scripting::RaiseNullReference();
    return style->nativeStyle;
}

// A null skin (none could be made) gives null styles, which the controls refuse.
GUIStyle* SkinStyle(GUIStyle* (GUISkin::*getter)())
{
    // get_skin also checks that a GUI pass is running, so the overloads that take their style from
    // the skin make that check before anything else.
    GUISkin* skin = GUI::get_skin();
    return skin != nullptr ? (skin->*getter)() : nullptr;
}

bool SkinIsMissing(GUISkin* skin)
{
    // Asks the engine whether the object is alive, not only whether the pointer is set: a script
    // can still hold a skin whose engine object has been destroyed.
    return !RazezAraruz::Object::IsAlive(skin);
}

bool IsRepaint()
{
    Event* current = Event::get_current();
    // Having no current event counts as not repainting, so callers need no null check of their
    // own.
    return current != nullptr && current->get_rawType() == EventType::Repaint;
}

// Styles draw in repaints only; another event logs the error and draws nothing.
bool RepaintOrReport()
{
    // Box and DrawTexture test IsRepaint first and skip other events silently. The error below is
    // for code that calls a style's draw methods directly at the wrong time.
    if (IsRepaint())
        return true;
    Debug::LogError(scripting::StringNew("Style.Draw may not be called if it is not a repaint event"));
    return false;
}
} // namespace

// ---- GUIContent ----

void GUIContent::Construct()
{
    // Text and tooltip start as empty strings, not null.
    m_Text = scripting::StringNew("");
    m_Image = nullptr;
    m_Tooltip = scripting::StringNew("");
}
void GUIContent::ConstructWithText(scripting::String* text)
{
    // Construct runs first so that the image and tooltip get their defaults; the text is then
    // replaced. A null text is stored as null.
    Construct();
    m_Text = text;
}
void GUIContent::ConstructWithTextAndTooltip(scripting::String* text, scripting::String* tooltip)
{
    Construct();
    m_Text = text;
    m_Tooltip = tooltip;
}
void GUIContent::ConstructWithAll(scripting::String* text, Texture* image, scripting::String* tooltip)
{
    // Does not call Construct, because all three fields are written here.
    m_Text = text;
    m_Image = image;
    m_Tooltip = tooltip;
}
void GUIContent::ConstructCopy(GUIContent* source)
{
    if (source == nullptr)
        scripting::RaiseNullReference();
    // A shallow copy: both contents refer to the same strings and the same texture, and replacing
    // a field in one does not touch the other.
    m_Text = source->m_Text;
    m_Image = source->m_Image;
    m_Tooltip = source->m_Tooltip;
}
GUIContent* GUIContent::New(scripting::String* text)
{
    auto* content = NewIMGUIObject<GUIContent>();
    content->ConstructWithText(text);
    return content;
}
// The member table is included twice with different modes: here it expands to definitions, and in
// the SCRIPTING_CLASS block at the end of the file to registrations. A member added to the table
// takes part in both.
#define SCRIPTING_MEMBERS_DEFINE GUIContent
#include "Managed/RazezAraruz.IMGUIModule/GUIContent.members.inc"
scripting::String* GUIContent::get_text()
{
    return m_Text;
}
void GUIContent::set_text(scripting::String* value)
{
    m_Text = value;
}
Texture* GUIContent::get_image()
{
    return m_Image;
}
void GUIContent::set_image(Texture* value)
{
    m_Image = value;
}
scripting::String* GUIContent::get_tooltip()
{
    return m_Tooltip;
}
void GUIContent::set_tooltip(scripting::String* value)
{
    m_Tooltip = value;
}
// Every caller gets the same object, and it has setters. Writing to it would change the content of
// each draw that passes no content of its own.
GUIContent* GUIContent::get_none()
{
    GUIContentStatics* statics = ContentStaticsOf();
    if (statics->s_None == nullptr)
        statics->s_None = New(scripting::StringNew(""));
    return statics->s_None;
}
// Hands out one shared object, so the result holds only until the next call: after Temp("A") and
// then Temp("B"), the first pointer also reads "B". Use it for a control drawn at once, and never
// store it or hold two of them together.
GUIContent* GUIContent::Temp(scripting::String* text)
{
    GUIContentStatics* statics = ContentStaticsOf();
    if (statics->sharedText == nullptr)
        statics->sharedText = New(scripting::StringNew(""));
    statics->sharedText->m_Text = text;
    // The tooltip is reset on each call, or one left by an earlier user of the object would show
    // up on this control.
    statics->sharedText->m_Tooltip = scripting::StringNew("");
    return statics->sharedText;
}
// Lets go of the strings and textures that the shared contents still refer to, so they can be
// collected, but keeps the content objects for reuse. After this the shared text is null until the
// next Temp call.
void GUIContent::ClearSharedContents()
{
    GUIContentStatics* statics = ContentStaticsOf();
    if (statics->sharedText != nullptr)
    {
        statics->sharedText->m_Text = nullptr;
        statics->sharedText->m_Tooltip = scripting::StringNew("");
    }
    if (statics->sharedImage != nullptr)
    {
        statics->sharedImage->m_Image = nullptr;
        statics->sharedImage->m_Tooltip = scripting::StringNew("");
    }
    if (statics->sharedTextImage != nullptr)
    {
        statics->sharedTextImage->m_Text = nullptr;
        statics->sharedTextImage->m_Image = nullptr;
    }
}

// ---- GUIStyleState ----

void GUIStyleState::Construct()
{
    // The wrapper makes its own native record here. A null source style is the mark of that
    // ownership, and Finalize frees the record only when it finds it.
    nativeState = Init();
    m_SourceStyle = nullptr;
}
void GUIStyleState::ConstructForStyle(GUIStyle* style, void* record)
{
    // The record lies inside the style's own. Holding the style in m_SourceStyle keeps it
    // reachable for as long as this wrapper is, and tells Finalize to leave the record alone.
    nativeState = record;
    m_SourceStyle = style;
}
GUIStyleState* GUIStyleState::ForStyle(GUIStyle* style, void* record)
{
    auto* state = NewIMGUIObject<GUIStyleState>();
    state->ConstructForStyle(style, record);
    return state;
}
// Only a stand-alone record is this wrapper's to free.
void GUIStyleState::Finalize()
{
    if (m_SourceStyle == nullptr && nativeState != nullptr)
    {
        Cleanup();
        // Clearing the pointer makes a second finalisation do nothing.
        nativeState = nullptr;
    }
}
// Always raises: a state refers to a managed style, which has no native form to be copied to. The
// opposite direction does the same.
void GUIStyleState::ConvertToNative(const GUIStyleState*, void*)
{
    scripting::RaiseReferenceFieldNotMarshalable("m_SourceStyle", "GUIStyleState");
}
void GUIStyleState::ConvertFromNative(const void*, GUIStyleState*)
{
    scripting::RaiseReferenceFieldNotMarshalable("m_SourceStyle", "GUIStyleState");
}
#define SCRIPTING_MEMBERS_DEFINE GUIStyleState
#include "Managed/RazezAraruz.IMGUIModule/GUIStyleState.members.inc"
Color GUIStyleState::get_textColor()
{
    // Structs cross into native code by address, here and in the other _Injected calls: a getter
    // passes a local to be filled, a setter the address of its own parameter copy.
    Color value{};
    GUIStyleState::s_get_textColor_Injected(this, &value);
    return value;
}
void GUIStyleState::set_textColor(Color value)
{
    GUIStyleState::s_set_textColor_Injected(this, &value);
}

// ---- GUIStyle ----

void GUIStyle::Construct()
{
    // The managed object is handed to native code along with the request, and the record that
    // comes back is this style's until Finalize destroys it.
    nativeStyle = Internal_Create(this);
}
void GUIStyle::ConstructCopy(GUIStyle* other)
{
    nativeStyle = Internal_Copy(this, other);
}
GUIStyle* GUIStyle::New()
{
    auto* style = NewIMGUIObject<GUIStyle>();
    style->Construct();
    return style;
}
void GUIStyle::ConvertToNative(const GUIStyle*, void*)
{
    // Raises in both directions, naming m_Normal, since the state wrappers a style holds are
    // managed references.
    scripting::RaiseReferenceFieldNotMarshalable("m_Normal", "GUIStyle");
}
void GUIStyle::ConvertFromNative(const void*, GUIStyle*)
{
    scripting::RaiseReferenceFieldNotMarshalable("m_Normal", "GUIStyle");
}
void GUIStyle::Finalize()
{
    if (nativeStyle == nullptr)
        return;
    void* record = nativeStyle;
    // The field is cleared before the record is destroyed, so the style never points at a freed
    // record and a second call returns at the check above.
    nativeStyle = nullptr;
    Internal_Destroy(record);
}
#define SCRIPTING_MEMBERS_DEFINE GUIStyle
#include "Managed/RazezAraruz.IMGUIModule/GUIStyle.members.inc"
// Takes the raw record, not the style, because Finalize has already cleared nativeStyle when it
// calls this.
void GUIStyle::Internal_Destroy(void* record)
{
    GUIStyle::s_Internal_Destroy(scripting::IntPtr{record});
}
// The stored values are copied into the record in place, so the wrappers keep pointing at them.
void GUIStyle::InternalOnAfterDeserialize() {}
ImagePosition GUIStyle::get_imagePosition()
{
    return ImagePosition(GUIStyle::s_get_imagePosition(this));
}
TextAnchor GUIStyle::get_alignment()
{
    return TextAnchor(GUIStyle::s_get_alignment(this));
}
FontStyle GUIStyle::get_fontStyle()
{
    return FontStyle(GUIStyle::s_get_fontStyle(this));
}
Vector2 GUIStyle::get_contentOffset()
{
    Vector2 value{};
    GUIStyle::s_get_contentOffset_Injected(this, &value);
    return value;
}
void GUIStyle::set_contentOffset(Vector2 value)
{
    GUIStyle::s_set_contentOffset_Injected(this, &value);
}
void GUIStyle::set_Internal_clipOffset(Vector2 value)
{
    GUIStyle::s_set_Internal_clipOffset_Injected(this, &value);
}
float GUIStyle::get_lineHeight()
{
    // The native height can have a fraction; callers get whole pixels, with ties going to the even
    // number: 14.5 gives 14 and 15.5 gives 16.
    return RoundLineHeight(GUIStyle::s_Internal_GetLineHeight(scripting::IntPtr{nativeStyle}));
}
float GUIStyle::RoundLineHeight(float nativeLineHeight)
{
    return RoundHalfToEven(nativeLineHeight);
}
bool GUIStyle::get_heightDependsOnWidth()
{
    // The width matters only when text can wrap into more lines. A fixed height other than zero
    // settles the height in advance, and a style that shows only the image has no text to wrap.
    return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != ImagePosition::ImageOnly;
}
// Makes the wrapper for one state on first use and keeps it in the field passed by reference, so
// later calls return the same object. The wrapper points into this style's record, so a colour set
// through it changes the style itself. The index has to be the position of that state in the
// native record.
GUIStyleState* GUIStyle::StateAt(GUIStyleState*& slot, std::int32_t index)
{
    if (slot == nullptr)
        slot = GUIStyleState::ForStyle(this, GetStyleStatePtr(index));
    return slot;
}
// The same scheme as StateAt, for the four offsets. The field is filled only after the wrapper has
// been constructed, so a failure on the way leaves it null and the next call tries again.
RectOffset* GUIStyle::OffsetAt(RectOffset*& slot, std::int32_t index)
{
    if (slot == nullptr)
    {
        auto* offset = NewIMGUIObject<RectOffset>();
        offset->ConstructFromSource(this, GetRectOffsetPtr(index));
        slot = offset;
    }
    return slot;
}
GUIStyleState* GUIStyle::get_normal()
{
    // Indices 0 to 3 are normal, hover, active and focused; 4 to 7 are the same four for a control
    // that is on. So onHover is 1 + 4 = 5. A wrong index would quietly read and write another
    // state.
    return StateAt(m_Normal, 0);
}
GUIStyleState* GUIStyle::get_hover()
{
    return StateAt(m_Hover, 1);
}
GUIStyleState* GUIStyle::get_active()
{
    return StateAt(m_Active, 2);
}
GUIStyleState* GUIStyle::get_focused()
{
    return StateAt(m_Focused, 3);
}
GUIStyleState* GUIStyle::get_onNormal()
{
    return StateAt(m_OnNormal, 4);
}
GUIStyleState* GUIStyle::get_onHover()
{
    return StateAt(m_OnHover, 5);
}
GUIStyleState* GUIStyle::get_onActive()
{
    return StateAt(m_OnActive, 6);
}
GUIStyleState* GUIStyle::get_onFocused()
{
    return StateAt(m_OnFocused, 7);
}
RectOffset* GUIStyle::get_border()
{
    // The offsets have an index range of their own, starting again at 0: border, margin, padding,
    // overflow.
    return OffsetAt(m_Border, 0);
}
RectOffset* GUIStyle::get_margin()
{
    return OffsetAt(m_Margin, 1);
}
RectOffset* GUIStyle::get_padding()
{
    return OffsetAt(m_Padding, 2);
}
RectOffset* GUIStyle::get_overflow()
{
    return OffsetAt(m_Overflow, 3);
}
void GUIStyle::Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    // Draws only the style itself, by passing the shared empty content.
    Draw(position, GUIContent::get_none(), isHover, isActive, on, hasKeyboardFocus);
}
void GUIStyle::Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on,
                    bool hasKeyboardFocus)
{
    if (!RepaintOrReport())
        return;
    GUIStyle::s_Internal_Draw_Injected(this, &position, content, isHover, isActive, on, hasKeyboardFocus);
}
void GUIStyle::Draw(Rect position, GUIContent* content, std::int32_t controlID)
{
    Draw(position, content, controlID, false);
}
void GUIStyle::Draw(Rect position, GUIContent* content, std::int32_t controlID, bool on)
{
    // Checked before the event type, so null content is reported during any event, and a single
    // call never logs both errors.
    if (content == nullptr)
    {
        Debug::LogError(scripting::StringNew("Style.Draw may not be called with GUIContent that is null."));
        return;
    }
    if (!RepaintOrReport())
        return;
    GUIStyle::s_Internal_Draw2_Injected(this, &position, content, controlID, on);
}
void GUIStyle::DrawWithTextSelection(Rect position, GUIContent* content, std::int32_t controlID,
                                     std::int32_t firstSelectedCharacter, std::int32_t lastSelectedCharacter)
{
    DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
}
void GUIStyle::DrawWithTextSelection(Rect position, GUIContent* content, std::int32_t controlID,
                                     std::int32_t firstSelectedCharacter, std::int32_t lastSelectedCharacter,
                                     bool drawSelectionAsComposition)
{
    // Active means that the control holds the mouse, which is separate from keyboard focus. The
    // focus below also depends on the global switch, so turning drawKeyboardFocus off hides it for
    // all text drawn this way.
    const bool isActive = controlID == GUIUtility::get_hotControl();
    const bool hasKeyboardFocus =
        controlID == GUIUtility::get_keyboardControl() && StyleStaticsOf()->s_DrawKeyboardFocus;
    // A stored skin without settings draws with the defaults.
    GUISkin* skin = GUI::get_skin();
    GUISettings* settings = skin != nullptr ? skin->get_settings() : nullptr;
    if (settings == nullptr)
        settings = GUISettings::New();
    // The blink is worked out anew for each draw from the real time. get_cursorFlashPeriod has
    // already replaced a negative stored period with the native speed, so a negative stored value
    // does not reach the formula.
    const Color cursorColor = CursorColorAt(Time::get_realtimeSinceStartup(), Internal_GetCursorFlashOffset(),
                                            settings->get_cursorFlashPeriod(), settings->get_cursorColor());
    Event* current = Event::get_current();
    // Without a current event there is no mouse position, and the text counts as not hovered.
    const bool isHover = current != nullptr && position.Contains(current->get_mousePosition());
    Internal_DrawWithTextSelection(position, content, isHover, isActive, false, hasKeyboardFocus,
                                   drawSelectionAsComposition, firstSelectedCharacter, lastSelectedCharacter,
                                   cursorColor, settings->get_selectionColor());
}
Color GUIStyle::CursorColorAt(float realTime, float flashOffset, float flashPeriod, Color cursorColor)
{
    const float elapsed = realTime - flashOffset;
    // A period of 0 means a steady cursor, and it has to be tested first: fmod by zero gives NaN,
    // which fails the comparison and would hide the cursor for good. If the offset lies ahead of
    // the time, fmod keeps the negative sign and the cursor is shown.
    if (flashPeriod == 0.0f || std::fmod(elapsed, flashPeriod) / flashPeriod < 0.5f)
        return cursorColor;
    return Color{0.0f, 0.0f, 0.0f, 0.0f};
}
void GUIStyle::Internal_DrawWithTextSelection(Rect position, GUIContent* content, bool isHover, bool isActive,
                                              bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                                              std::int32_t first, std::int32_t last, Color cursorColor,
                                              Color selectionColor)
{
    if (!RepaintOrReport())
        return;
    GUIStyle::s_Internal_DrawWithTextSelection_Injected(this, &position, content, isHover, isActive, on,
                                                        hasKeyboardFocus, drawSelectionAsComposition, first,
                                                        last, &cursorColor, &selectionColor);
}
// Takes the colour ready-made. The blink is the caller's business, unlike in
// DrawWithTextSelection, which computes it.
void GUIStyle::Internal_DrawCursor(Rect position, GUIContent* content, std::int32_t pos, Color cursorColor)
{
    if (!RepaintOrReport())
        return;
    GUIStyle::s_Internal_DrawCursor_Injected(this, &position, content, pos, &cursorColor);
}
Vector2 GUIStyle::GetCursorPixelPosition(Rect position, GUIContent* content, std::int32_t cursorStringIndex)
{
    Vector2 out{};
    GUIStyle::s_Internal_GetCursorPixelPosition_Injected(this, &position, content, cursorStringIndex, &out);
    return out;
}
std::int32_t GUIStyle::GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition)
{
    return GUIStyle::s_Internal_GetCursorStringIndex_Injected(this, &position, content, &cursorPixelPosition);
}
Vector2 GUIStyle::CalcSize(GUIContent* content)
{
    Vector2 size{};
    GUIStyle::s_Internal_CalcSize_Injected(this, content, &size);
    return size;
}
Vector2 GUIStyle::CalcSizeWithConstraints(GUIContent* content, Vector2 maxSize)
{
    Vector2 size{};
    GUIStyle::s_Internal_CalcSizeWithConstraints_Injected(this, content, &maxSize, &size);
    return size;
}
// The native call returns both widths in one vector, the minimum in x and the maximum in y. Both
// output pointers are written without a check, so the caller has to pass real addresses.
void GUIStyle::CalcMinMaxWidth(GUIContent* content, float* minWidth, float* maxWidth)
{
    Vector2 widths{};
    GUIStyle::s_Internal_CalcMinMaxWidth_Injected(this, content, &widths);
    *minWidth = widths.x;
    *maxWidth = widths.y;
}
GUIStyle* GUIStyle::get_none()
{
    // One style shared by all callers, so a change made to it is seen wherever no style is asked
    // for. The name tells it apart from get_plain's, which is a separate object without one.
    GUIStyleStatics* statics = StyleStaticsOf();
    if (statics->s_None == nullptr)
    {
        statics->s_None = New();
        statics->s_None->set_name(scripting::StringNew("none"));
    }
    return statics->s_None;
}
GUIStyle* GUIStyle::get_plain()
{
    GUIStyleStatics* statics = StyleStaticsOf();
    if (statics->s_Plain == nullptr)
        statics->s_Plain = New();
    return statics->s_Plain;
}
bool GUIStyle::get_drawKeyboardFocus()
{
    return StyleStaticsOf()->s_DrawKeyboardFocus;
}
void GUIStyle::set_drawKeyboardFocus(bool value)
{
    StyleStaticsOf()->s_DrawKeyboardFocus = value;
}
GUIStyle* GUIStyle::FromName(scripting::String* name)
{
    // Looks in the skin activated last, not in GUI's own skin field, so it needs no running GUI
    // pass. A missing skin and an unknown name both end in the error style, not in null.
    GUISkin* skin = GUISkin::get_current();
    if (SkinIsMissing(skin))
    {
        Debug::LogError(scripting::StringNew("GUIStyle.FromName: there is no current GUISkin to look in."));
        return GUISkin::get_errorStyle();
    }
    return skin->GetStyle(name);
}
scripting::String* GUIStyle::ToString()
{
    std::string name;
    scripting::StringToUtf8(get_name(), name);
    return scripting::StringNew(("GUIStyle '" + name + "'").c_str());
}

// ---- GUISettings ----

void GUISettings::Construct()
{
    m_WordOnDoubleClick = true;
    m_LineOnTripleClick = true;
    m_CursorColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
    // A negative period means "not set": the getter then asks the native side for the flash speed.
    m_CursorFlashPeriod = -1.0f;
    m_SelectionColor = Color{0.5f, 0.5f, 1.0f, 1.0f};
}
GUISettings* GUISettings::New()
{
    auto* settings = NewIMGUIObject<GUISettings>();
    settings->Construct();
    return settings;
}
bool GUISettings::get_wordOnDoubleClick()
{
    return m_WordOnDoubleClick;
}
bool GUISettings::get_lineOnTripleClick()
{
    return m_LineOnTripleClick;
}
Color GUISettings::get_cursorColor()
{
    return m_CursorColor;
}
float GUISettings::get_cursorFlashPeriod()
{
    // Zero counts as a set value and is returned as it is; CursorColorAt then keeps the cursor
    // steady. Only negative values fall back to the native speed.
    return m_CursorFlashPeriod >= 0.0f ? m_CursorFlashPeriod : Internal_GetCursorFlashSpeed();
}
Color GUISettings::get_selectionColor()
{
    return m_SelectionColor;
}
#define SCRIPTING_MEMBERS_DEFINE GUISettings
#include "Managed/RazezAraruz.IMGUIModule/GUISettings.members.inc"

// ---- GUISkin ----

namespace
{
struct GUISkinStatics
{
    // One error style serves all skins; it does not belong to the skin that was searched.
    GUIStyle* ms_Error;
    GUISkin* current;
    scripting::Delegate* m_SkinChanged;
};
GUISkinStatics* SkinStaticsOf()
{
    return scripting::StaticsOf<GUISkin, GUISkinStatics>();
}

// The cache's key of a name: ordinal comparison without regard to case, as upper-case text.
scripting::String* StyleKey(scripting::String* name)
{
    // The length is passed along with the characters, so a name is copied whole even if it
    // contains a zero character. "Button" and "button" both become "BUTTON" and find the same
    // entry.
    const std::int32_t length = scripting::StringLength(name);
    std::u16string folded(scripting::StringChars(name) != nullptr ? scripting::StringChars(name) : u"",
                          std::size_t(length));
    // Works one UTF-16 unit at a time, so the length never changes. The same folding has to be
    // used for storing and for looking up, which is why all access to the cache goes through this
    // function.
    for (char16_t& unit : folded)
        unit = char16_t(std::towupper(wint_t(unit)));
    return scripting::StringNewUtf16(folded.data(), folded.size());
}
} // namespace

void GUISkin::Construct()
{
    // The built-in style fields are left as they are here; RebuildStyleCache makes the missing
    // ones when a style is first looked up.
    ScriptableObject::Construct();
    m_CustomStyles = scripting::collections::NewStorage(GUIStyle::ManagedClass(), 1);
    m_Settings = GUISettings::New();
}
GUIStyle** GUISkin::BuiltinStyle(std::size_t slot)
{
    // The order is a contract: RebuildStyleCache uses the same index here and in
    // kGUISkinStyleKeys, so moving an entry in one list alone would file styles under the wrong
    // names.
    GUIStyle** fields[kGUISkinBuiltinStyleCount] = {&m_box,
                                                    &m_button,
                                                    &m_toggle,
                                                    &m_label,
                                                    &m_textField,
                                                    &m_textArea,
                                                    &m_window,
                                                    &m_horizontalSlider,
                                                    &m_horizontalSliderThumb,
                                                    &m_verticalSlider,
                                                    &m_verticalSliderThumb,
                                                    &m_horizontalScrollbar,
                                                    &m_horizontalScrollbarThumb,
                                                    &m_horizontalScrollbarLeftButton,
                                                    &m_horizontalScrollbarRightButton,
                                                    &m_verticalScrollbar,
                                                    &m_verticalScrollbarThumb,
                                                    &m_verticalScrollbarUpButton,
                                                    &m_verticalScrollbarDownButton,
                                                    &m_ScrollView};
    // An index past the end gives null. The loops in RebuildStyleCache stay below the count and so
    // use the result unchecked.
    return slot < kGUISkinBuiltinStyleCount ? fields[slot] : nullptr;
}
#define SCRIPTING_MEMBERS_DEFINE GUISkin
#include "Managed/RazezAraruz.IMGUIModule/GUISkin.members.inc"
Font* GUISkin::get_font()
{
    return m_Font;
}
void GUISkin::set_font(Font* value)
{
    m_Font = value;
}
GUIStyle* GUISkin::get_box()
{
    return m_box;
}
void GUISkin::set_box(GUIStyle* value)
{
    m_box = value;
}
GUIStyle* GUISkin::get_button()
{
    return m_button;
}
void GUISkin::set_button(GUIStyle* value)
{
    m_button = value;
}
GUIStyle* GUISkin::get_toggle()
{
    return m_toggle;
}
void GUISkin::set_toggle(GUIStyle* value)
{
    m_toggle = value;
}
GUIStyle* GUISkin::get_label()
{
    return m_label;
}
void GUISkin::set_label(GUIStyle* value)
{
    m_label = value;
}
GUIStyle* GUISkin::get_textField()
{
    return m_textField;
}
void GUISkin::set_textField(GUIStyle* value)
{
    m_textField = value;
}
GUIStyle* GUISkin::get_textArea()
{
    return m_textArea;
}
void GUISkin::set_textArea(GUIStyle* value)
{
    m_textArea = value;
}
GUIStyle* GUISkin::get_window()
{
    return m_window;
}
void GUISkin::set_window(GUIStyle* value)
{
    m_window = value;
}
GUIStyle* GUISkin::get_horizontalSlider()
{
    return m_horizontalSlider;
}
GUIStyle* GUISkin::get_horizontalSliderThumb()
{
    return m_horizontalSliderThumb;
}
GUIStyle* GUISkin::get_verticalSlider()
{
    return m_verticalSlider;
}
GUIStyle* GUISkin::get_verticalSliderThumb()
{
    return m_verticalSliderThumb;
}
GUIStyle* GUISkin::get_horizontalScrollbar()
{
    return m_horizontalScrollbar;
}
GUIStyle* GUISkin::get_horizontalScrollbarThumb()
{
    return m_horizontalScrollbarThumb;
}
GUIStyle* GUISkin::get_horizontalScrollbarLeftButton()
{
    return m_horizontalScrollbarLeftButton;
}
GUIStyle* GUISkin::get_horizontalScrollbarRightButton()
{
    return m_horizontalScrollbarRightButton;
}
GUIStyle* GUISkin::get_verticalScrollbar()
{
    return m_verticalScrollbar;
}
GUIStyle* GUISkin::get_verticalScrollbarThumb()
{
    return m_verticalScrollbarThumb;
}
GUIStyle* GUISkin::get_verticalScrollbarFirstButton()
{
    // The first button of a vertical scrollbar is the up button and the second the down button, so
    // callers can treat both directions alike.
    return m_verticalScrollbarUpButton;
}
GUIStyle* GUISkin::get_verticalScrollbarSecondButton()
{
    return m_verticalScrollbarDownButton;
}
GUIStyle* GUISkin::get_scrollView()
{
    return m_ScrollView;
}
scripting::Array* GUISkin::get_customStyles()
{
    return m_CustomStyles;
}
void GUISkin::set_customStyles(scripting::Array* value)
{
    m_CustomStyles = value;
}
GUISettings* GUISkin::get_settings()
{
    return m_Settings;
}
void GUISkin::Activate()
{
    // The handlers run last, so they already see the new current skin and default font. ApplySkin
    // stores the skin in GUI before calling this, so GUI's own skin is the new one for them as
    // well.
    GUISkinStatics* statics = SkinStaticsOf();
    statics->current = this;
    GUIStyle::SetDefaultFont(m_Font);
    if (statics->m_SkinChanged != nullptr)
        scripting::DelegateInvoke(statics->m_SkinChanged, nullptr, 0, nullptr);
}
void GUISkin::RebuildStyleCache()
{
    // Runs before anything is cached, so that each built-in slot holds a style. The next loop
    // stores and names them without a null check.
    for (std::size_t slot = 0; slot < kGUISkinBuiltinStyleCount; ++slot)
        if (GUIStyle** field = BuiltinStyle(slot); *field == nullptr)
            *field = GUIStyle::New();
    // Starts from an empty dictionary, so styles that have since been removed or renamed don't
    // linger under their old names.
    m_StyleCache = scripting::Dictionary<scripting::String*, GUIStyle*>::New();
    for (std::size_t slot = 0; slot < kGUISkinBuiltinStyleCount; ++slot)
    {
        scripting::String* key = scripting::StringNew(kGUISkinStyleKeys[slot]);
        GUIStyle* style = *BuiltinStyle(slot);
        m_StyleCache->Set(StyleKey(key), style);
        // A built-in style is renamed to its key, whatever name it had before. The name keeps the
        // key's own spelling; only the cache entry is in upper case.
        style->set_name(key);
    }
    // A missing custom array counts as empty, and empty elements in it are passed over below.
    // Custom styles are filed under their own names, and unlike the built-in ones they are not
    // renamed.
    const std::size_t customCount = m_CustomStyles != nullptr ? scripting::ArrayLength(m_CustomStyles) : 0;
    for (std::size_t i = 0; i < customCount; ++i)
    {
        GUIStyle* custom = *static_cast<GUIStyle**>(scripting::ArrayElementAddress(m_CustomStyles, i));
        if (custom != nullptr)
            m_StyleCache->Set(StyleKey(custom->get_name()), custom);
    }
    // The error style gets its look here, not where it is made: red text and a stretching height,
    // so that a control with an unknown style stands out. It is shared, so each skin's rebuild
    // sets the same values again.
    GUIStyle* error = get_errorStyle();
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color{1.0f, 0.0f, 0.0f, 1.0f});
}
GUIStyle* GUISkin::TryFindStyle(scripting::String* styleName)
{
    // The managed skin can still be called after its engine object has been destroyed. That is
    // logged as an error and gives null, where a name that isn't found gives null without a
    // message.
    if (SkinIsMissing(this))
    {
        Debug::LogError(scripting::StringNew("GUISkin is missing: the style cannot be looked up."));
        return nullptr;
    }
    // The cache is built on the first lookup, so a skin that is never searched costs nothing.
    if (m_StyleCache == nullptr)
        RebuildStyleCache();
    GUIStyle* found = nullptr;
    // A null name finds nothing, and folding it is avoided.
    if (styleName != nullptr)
        m_StyleCache->TryGetValue(StyleKey(styleName), found);
    return found;
}
// Never answers with null: a failed lookup logs a warning and gives the shared error style, so
// drawing goes on. Use TryFindStyle where a missing style is expected.
GUIStyle* GUISkin::GetStyle(scripting::String* styleName)
{
    if (GUIStyle* found = TryFindStyle(styleName))
        return found;
    std::string style, skin;
    scripting::StringToUtf8(styleName, style);
    // The skin's name is read only while its engine object is alive. Otherwise the message shows
    // an empty name.
    if (!SkinIsMissing(this))
        scripting::StringToUtf8(get_name(), skin);
    Event* current = Event::get_current();
    // The event type is added because GUI code runs once for each event, so the same lookup may
    // fail several times in a frame. Outside events the text ends in "no event".
    const std::string eventType = current != nullptr ? EventTypeName(current->get_type()) : "no event";
    const std::string text = "Unable to find style '" + style + "' in skin '" + skin + "' " + eventType;
    Debug::LogWarning(scripting::StringNew(text.c_str()));
    return get_errorStyle();
}
GUIStyle* GUISkin::get_errorStyle()
{
    GUISkinStatics* statics = SkinStaticsOf();
    if (statics->ms_Error == nullptr)
    {
        statics->ms_Error = GUIStyle::New();
        statics->ms_Error->set_name(scripting::StringNew(kGUISkinErrorStyleName));
    }
    return statics->ms_Error;
}
GUISkin* GUISkin::get_current()
{
    return SkinStaticsOf()->current;
}
scripting::Delegate* GUISkin::get_skinChanged()
{
    return SkinStaticsOf()->m_SkinChanged;
}
void GUISkin::set_skinChanged(scripting::Delegate* value)
{
    SkinStaticsOf()->m_SkinChanged = value;
}

float RoundHalfToEven(float value)
{
    const float floor = std::floor(value);
    const float fraction = value - floor;
    if (fraction < 0.5f)
        return floor;
    if (fraction > 0.5f)
        return floor + 1.0f;
    return std::fmod(floor, 2.0f) == 0.0f ? floor : floor + 1.0f;
}

// For code that cannot work without an event: it raises a null reference at once, so callers can
// use the result unchecked.
Event* CurrentEventOrRaise()
{
    Event* current = Event::get_current();
    if (current == nullptr)
        scripting::RaiseNullReference();
    return current;
}
// Like StylePtr but returns the managed style, for callers that go on to use its methods.
GUIStyle* RequireStyle(GUIStyle* style)
{
    if (style == nullptr)
        scripting::RaiseNullReference();
    return style;
}
GUIStyle* PlainStyle()
{
    return GUIStyle::get_none();
}

// ---- GUI ----

Color GUI::get_color()
{
    Color value{};
    GUI::s_get_color_Injected(&value);
    return value;
}
void GUI::set_color(Color value)
{
    GUI::s_set_color_Injected(&value);
}
Color GUI::get_backgroundColor()
{
    Color value{};
    GUI::s_get_backgroundColor_Injected(&value);
    return value;
}
void GUI::set_backgroundColor(Color value)
{
    GUI::s_set_backgroundColor_Injected(&value);
}
Color GUI::get_contentColor()
{
    Color value{};
    GUI::s_get_contentColor_Injected(&value);
    return value;
}
void GUI::set_contentColor(Color value)
{
    GUI::s_set_contentColor_Injected(&value);
}
#define SCRIPTING_MEMBERS_DEFINE GUI
#include "Managed/RazezAraruz.IMGUIModule/GUI.members.inc"
// GUI keeps no matrix of its own: the clip holds it, so changes made through either are one and
// the same.
Matrix4x4 GUI::get_matrix()
{
    return GUIClip::GetMatrix();
}
void GUI::set_matrix(Matrix4x4 value)
{
    GUIClip::SetMatrix(value);
}
std::int32_t GUI::BoxHint()
{
    return GUIStaticsOf()->s_BoxHash;
}
std::int32_t GUI::RepeatButtonHint()
{
    return GUIStaticsOf()->s_RepeatButtonHash;
}
std::int32_t GUI::ToggleHint()
{
    return GUIStaticsOf()->s_ToggleHash;
}
std::int32_t GUI::SliderHint()
{
    return GUIStaticsOf()->s_SliderHash;
}
std::int32_t GUI::BeginGroupHint()
{
    return GUIStaticsOf()->s_BeginGroupHash;
}
std::int32_t GUI::ScrollviewHint()
{
    return GUIStaticsOf()->s_ScrollviewHash;
}
GUISkin* GUI::get_skin()
{
    // Skins can be read only during a GUI pass. GUISkin::get_current has no such check.
    GUIUtility::CheckInsideGUIPass();
    return GUIStaticsOf()->s_Skin;
}
void GUI::set_skin(GUISkin* value)
{
    GUIUtility::CheckInsideGUIPass();
    // The check stands only in this setter. ApplySkin itself can be called when no pass is
    // running.
    ApplySkin(value);
}
void GUI::ApplySkin(GUISkin* value)
{
    // A null or destroyed skin means "use the default". That may be missing too, in which case the
    // field becomes null, nothing is activated, and controls drawn without a style of their own
    // raise a null reference.
    if (SkinIsMissing(value))
        value = GUIUtility::GetDefaultSkin();
    GUIStaticsOf()->s_Skin = value;
    if (value != nullptr)
        value->Activate();
}
void GUI::Label(Rect position, scripting::String* text)
{
    // The text overloads of all the controls wrap their string in the shared Temp content. This
    // works because the control is finished with it before the next one asks.
    Label(position, GUIContent::Temp(text), SkinStyle(&GUISkin::get_label));
}
void GUI::Label(Rect position, GUIContent* content)
{
    Label(position, content, SkinStyle(&GUISkin::get_label));
}
void GUI::Label(Rect position, scripting::String* text, GUIStyle* style)
{
    Label(position, GUIContent::Temp(text), style);
}
void GUI::Label(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckInsideGUIPass();
    GUI::s_DoLabel_Injected(&position, content, scripting::IntPtr{StylePtr(style)});
}
void GUI::Box(Rect position, scripting::String* text)
{
    Box(position, GUIContent::Temp(text), SkinStyle(&GUISkin::get_box));
}
void GUI::Box(Rect position, GUIContent* content)
{
    Box(position, content, SkinStyle(&GUISkin::get_box));
}
void GUI::Box(Rect position, scripting::String* text, GUIStyle* style)
{
    Box(position, GUIContent::Temp(text), style);
}
void GUI::Box(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckInsideGUIPass();
    // The id is taken on every event, not only in repaints, and before the style is checked.
    // Controls are matched between events by the order in which they ask, so skipping it here
    // would shift the ids of the controls after this one.
    const std::int32_t id = GUIUtility::GetControlID(BoxHint(), FocusType::Passive);
    if (style == nullptr)
        scripting::RaiseNullReference();
    // Tested here so that other events pass silently; Draw would log an error for them.
    if (IsRepaint())
        style->Draw(position, content, id);
}
bool GUI::Button(Rect position, scripting::String* text)
{
    return Button(position, GUIContent::Temp(text), SkinStyle(&GUISkin::get_button));
}
bool GUI::Button(Rect position, GUIContent* content)
{
    return Button(position, content, SkinStyle(&GUISkin::get_button));
}
bool GUI::Button(Rect position, scripting::String* text, GUIStyle* style)
{
    return Button(position, GUIContent::Temp(text), style);
}
bool GUI::Button(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckInsideGUIPass();
    // The style is turned into its native pointer before the call, so a null style raises here and
    // never reaches the native button.
    return DoButton(position, content, scripting::IntPtr{StylePtr(style)});
}
bool GUI::DoButton(Rect position, GUIContent* content, scripting::IntPtr style)
{
    return GUI::s_DoButton_Injected(&position, content, style);
}
bool GUI::Toggle(Rect position, bool value, scripting::String* text)
{
    return Toggle(position, value, GUIContent::Temp(text), SkinStyle(&GUISkin::get_toggle));
}
bool GUI::Toggle(Rect position, bool value, GUIContent* content)
{
    return Toggle(position, value, content, SkinStyle(&GUISkin::get_toggle));
}
bool GUI::Toggle(Rect position, bool value, scripting::String* text, GUIStyle* style)
{
    return Toggle(position, value, GUIContent::Temp(text), style);
}
bool GUI::Toggle(Rect position, bool value, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckInsideGUIPass();
    // As in Box, the id is taken on each event. The position goes along with the hint, and the id
    // is handed to the native toggle, which handles input and drawing.
    const std::int32_t id = GUIUtility::GetControlID(ToggleHint(), FocusType::Passive, position);
    return GUI::s_DoToggle_Injected(&position, id, value, content, scripting::IntPtr{StylePtr(style)});
}
void GUI::DrawTexture(Rect position, Texture* image)
{
    // Each short overload fills in the next default and passes on, down to the last one, which
    // does the work. The defaults are stretch to fill, blending on, the image's own aspect, GUI's
    // current colour, and no border or rounding.
    DrawTexture(position, image, ScaleMode::StretchToFill);
}
void GUI::DrawTexture(Rect position, Texture* image, ScaleMode scaleMode)
{
    DrawTexture(position, image, scaleMode, true);
}
void GUI::DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend)
{
    DrawTexture(position, image, scaleMode, alphaBlend, 0.0f);
}
void GUI::DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend, float imageAspect)
{
    DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, get_color(), 0.0f, 0.0f);
}
void GUI::DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend, float imageAspect,
                      Color color, float borderWidth, float borderRadius)
{
    // One width becomes four equal ones: 2 gives (2, 2, 2, 2). The overload below does the same
    // for the radius.
    DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, color,
                Vector4::op_Multiply(Vector4::get_one(), borderWidth), borderRadius);
}
void GUI::DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend, float imageAspect,
                      Color color, Vector4 borderWidths, float borderRadius)
{
    DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, color, borderWidths,
                Vector4::op_Multiply(Vector4::get_one(), borderRadius));
}
void GUI::DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend, float imageAspect,
                      Color color, Vector4 borderWidths, Vector4 borderRadiuses)
{
    GUIUtility::CheckInsideGUIPass();
    // Only repaints draw, and other events return without a message. A missing texture is
    // therefore reported once per repaint and not for each event.
    if (!IsRepaint())
        return;
    if (!RazezAraruz::Object::IsAlive(image))
    {
        Debug::LogWarning(scripting::StringNew("null texture passed to GUI.DrawTexture"));
        return;
    }
    // An aspect of 0 means "take the image's own": 256 x 128 gives 2. The casts matter, since
    // dividing the integers would turn 128 x 256 into 0 instead of 0.5.
    if (imageAspect == 0.0f)
        imageAspect = float(image->get_width()) / float(image->get_height());
    const Vector4 none{0.0f, 0.0f, 0.0f, 0.0f};
    Material* material = nullptr;
    // A single nonzero width or radius is enough to need the rounded-rectangle material, and
    // alphaBlend then has no say. Only plain rectangles choose between blending and copying.
    if (Vector4::op_Inequality(borderWidths, none) || Vector4::op_Inequality(borderRadiuses, none))
        material = get_roundedRectMaterial();
    else
        material = alphaBlend ? get_blendMaterial() : get_blitMaterial();
    // Start as empty rectangles, because ScaleTextureRects leaves its outputs untouched for a mode
    // it does not know and its result is not checked here.
    Rect screenRect{0.0f, 0.0f, 0.0f, 0.0f};
    Rect sourceRect{0.0f, 0.0f, 0.0f, 0.0f};
    ScaleTextureRects(position, scaleMode, imageAspect, &screenRect, &sourceRect);
    Internal_DrawTextureArguments arguments{screenRect,   sourceRect,     0, 0,     0,       0, color,
                                            borderWidths, borderRadiuses, 0, image, material};
    Graphics::s_Internal_DrawTexture(&arguments);
}
// Works out where to draw and which part of the image to use. The source rectangle is in fractions
// of the image, 0 to 1, whatever its size in pixels. Returns false, with both outputs unwritten,
// for an unknown mode.
bool GUI::ScaleTextureRects(Rect position, ScaleMode scaleMode, float imageAspect, Rect* outScreenRect,
                            Rect* outSourceRect)
{
    const float destinationAspect = position.m_Width / position.m_Height;
    switch (scaleMode)
    {
        case ScaleMode::StretchToFill:
            *outScreenRect = position;
            *outSourceRect = Rect{0.0f, 0.0f, 1.0f, 1.0f};
            return true;
        case ScaleMode::ScaleAndCrop:
            *outScreenRect = position;
            // The image is at least as wide in shape as the target, so its sides are cut. A 200 x
            // 100 target has aspect 2; with an image aspect of 4, r is 0.5 and the source is x
            // 0.25, width 0.5: the middle half. Equal aspects give r = 1, the whole image.
            if (!(imageAspect < destinationAspect))
            {
                const float r = destinationAspect / imageAspect;
                *outSourceRect = Rect{0.5f - r * 0.5f, 0.0f, r, 1.0f};
            }
            else
            {
                // The image is narrower than the target, so top and bottom are cut. With target
                // aspect 2 and image aspect 1, r is 0.5 and the source is y 0.25, height 0.5.
                const float r = imageAspect / destinationAspect;
                *outSourceRect = Rect{0.0f, (1.0f - r) * 0.5f, 1.0f, r};
            }
            return true;
        case ScaleMode::ScaleToFit:
            *outSourceRect = Rect{0.0f, 0.0f, 1.0f, 1.0f};
            // The whole image is kept, and the screen rectangle shrinks and is centred. In a 200 x
            // 100 target an image of aspect 4 gets r = 0.5: full width, height 50, moved down by
            // 25.
            if (!(imageAspect < destinationAspect))
            {
                const float r = destinationAspect / imageAspect;
                *outScreenRect =
                    Rect{position.m_XMin, position.m_YMin + (1.0f - r) * position.m_Height * 0.5f,
                         position.m_Width, r * position.m_Height};
            }
            else
            {
                // Here the height is kept: an image of aspect 1 in the same 200 x 100 target
                // becomes 100 wide and is moved right by 50.
                const float r = imageAspect / destinationAspect;
                *outScreenRect = Rect{position.m_XMin + (1.0f - r) * position.m_Width * 0.5f, position.m_YMin,
                                      r * position.m_Width, position.m_Height};
            }
            return true;
    }
    return false;
}
std::int32_t GUI::get_scrollControlId()
{
    return GUIStaticsOf()->s_ScrollControlId;
}
void GUI::set_scrollControlId(std::int32_t value)
{
    GUIStaticsOf()->s_ScrollControlId = value;
}
std::int32_t GUI::get_hotTextField()
{
    return GUIStaticsOf()->s_HotTextField;
}
void GUI::set_hotTextField(std::int32_t value)
{
    GUIStaticsOf()->s_HotTextField = value;
}
std::int32_t GUI::get_sliderTroughSide()
{
    return GUIStaticsOf()->s_SliderTroughSide;
}
void GUI::set_sliderTroughSide(std::int32_t value)
{
    GUIStaticsOf()->s_SliderTroughSide = value;
}
scripting::DateTime GUI::get_scrollRepeatDueTime()
{
    return GUIStaticsOf()->s_ScrollRepeatDueTime;
}
void GUI::set_scrollRepeatDueTime(scripting::DateTime value)
{
    GUIStaticsOf()->s_ScrollRepeatDueTime = value;
}
// Returns the one stack that all scroll views share, making it on first use, so callers never see
// null.
scripting::Stack<ScrollViewState*>* GUI::ScrollViewStates()
{
    GUIStatics* statics = GUIStaticsOf();
    if (statics->s_ScrollViewStates == nullptr)
        statics->s_ScrollViewStates = scripting::Stack<ScrollViewState*>::New();
    return statics->s_ScrollViewStates;
}

// The type initialisers.
void GUI::StaticConstructor()
{
    GUIStatics* statics = GUIStaticsOf();
    // Needed because zeroed statics would give 0, and -1 is the idle value here.
    statics->s_HotTextField = -1;
    // Hashes the managed string in the same way as the runtime's collections do. The texts are
    // part of the result: changing one changes that control's hint and with it the ids it gets.
    const auto hash = [](const char* name)
    { return scripting::collections::HashString(scripting::StringNew(name)); };
    statics->s_BoxHash = hash("GUI.Box");
    statics->s_RepeatButtonHash = hash("GUI.RepeatButton");
    statics->s_ToggleHash = hash("GUI.Toggle");
    statics->s_SliderHash = hash("GUI.Slider");
    statics->s_BeginGroupHash = hash("GUI.BeginGroup");
    statics->s_ScrollviewHash = hash("GUI.BeginScrollView");
}
void GUIStyle::StaticConstructor()
{
    StyleStaticsOf()->s_DrawKeyboardFocus = true;
}

// The control hints stay: they are the initialiser's own and never change.
void ReleaseControlStatics()
{
    // Puts the statics back to the state they have after the static constructors, and drops the
    // references to managed objects so they can be collected. What was made on first use is then
    // made again when next asked for.
    GUIStatics* gui = GUIStaticsOf();
    gui->s_Skin = nullptr;
    gui->s_ScrollControlId = 0;
    gui->s_HotTextField = -1;
    gui->s_SliderTroughSide = 0;
    gui->s_ScrollRepeatDueTime = scripting::DateTime{};
    gui->s_ScrollViewStates = nullptr;
    *ContentStaticsOf() = GUIContentStatics{};
    // Reset field by field, because the focus switch has to return to true. The content and skin
    // statics hold nothing but references, so an empty struct is enough for them.
    GUIStyleStatics* style = StyleStaticsOf();
    style->s_None = nullptr;
    style->s_Plain = nullptr;
    style->s_DrawKeyboardFocus = true;
    *SkinStaticsOf() = GUISkinStatics{};
}
} // namespace RazezAraruz

using namespace RazezAraruz;

// From here on the classes are registered with the scripting runtime. The member tables are
// included again in their register mode, inside each class's block.
SCRIPTING_CLASS(RazezAraruz::GUIContent, "RazezAraruz", "GUIContent", RazezAraruz::kIMGUIModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/GUIContent.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::GUIStyleState, "RazezAraruz", "GUIStyleState",
                RazezAraruz::kIMGUIModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/GUIStyleState.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::GUIStyle, "RazezAraruz", "GUIStyle", RazezAraruz::kIMGUIModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/GUIStyle.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::GUISettings, "RazezAraruz", "GUISettings", RazezAraruz::kIMGUIModuleFileName)
{
    // The flags make the class sealed and serialisable, so its settings can be stored with a skin.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/GUISettings.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::GUISkin, "RazezAraruz", "GUISkin", RazezAraruz::kIMGUIModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/GUISkin.members.inc"
}

SCRIPTING_VALUE_TYPE(RazezAraruz::ScaleMode, "RazezAraruz", "ScaleMode", RazezAraruz::kIMGUIModuleFileName)
{
    // These names and numbers are what scripts see. They have to agree with the C++ ScaleMode,
    // whose values ScaleTextureRects switches on.
    builder.Value("StretchToFill", 0);
    builder.Value("ScaleAndCrop", 1);
    builder.Value("ScaleToFit", 2);
}

SCRIPTING_CLASS(RazezAraruz::GUI, "RazezAraruz", "GUI", RazezAraruz::kIMGUIModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/GUI.members.inc"
}
