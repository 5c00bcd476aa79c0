// Internal calls of RazezAraruz.GUIStyle and GUIStyleState. A managed style owns a GUIStyleRecord
// (m_OwnedPtr); its eight state records and four offset records live inside it, and the managed
// wrappers of those inner records point into the style instead of owning blocks (the offsets' calls
// are RectOffset's, Runtime/Export). Stand-alone state records are made by GUIStyleState.Init and freed
// by Cleanup. Drawing and measuring act on the current GUI context.

#include <cstdint>

#include "Modules/IMGUI/GUIMaterials.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/GUIStyleMeasure.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtrDereference.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IMGUI/GUIBindingSupport.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

namespace
{
// Resolves a managed style to the values inside its GUIStyleRecord, throwing when the receiver has
// no usable record. The reference points into that record, so it must not be kept past
// GUIStyle_Internal_Destroy.
GUIStyleValues& Self(ScriptingObjectPtr self)
{
    return OwnerReceiverOrThrow<GUIStyleRecord>(self)->values;
}

// Turns a stored instance ID back into a managed wrapper. The ID is looked up on each call and the
// class checked before wrapping, so an ID that names no object, or one of another class, reads as
// null.
template <class T>
ScriptingObjectPtr WrapperOfInstanceID(int32_t instanceID)
{
    Object* object = PPtrDereference(&instanceID);
    return object != nullptr && object->Is<T>() ? ManagedObjectForNative(object) : nullptr;
}
// The reverse of WrapperOfInstanceID, with 0 standing for no object. The class is not checked
// here: a texture's wrapper given to GUIStyle_set_font would have its ID stored, and
// GUIStyle_get_font would then answer null.
int32_t InstanceIDOfWrapper(ScriptingObjectPtr wrapper)
{
    Object* object = NativePtrFromManagedObject(wrapper);
    return object != nullptr ? object->GetInstanceID() : 0;
}

// ---- GUIStyle ----

void* GUIStyle_Internal_Create(ScriptingObjectPtr)
{
    // The caller takes ownership of the block. It has to come back through
    // GUIStyle_Internal_Destroy, which frees with the same kMemEditorGui label.
    return NEW_WITH_LABEL(GUIStyleRecord, kMemEditorGui)();
}
// A new record copy-constructed from source's (the defaults for none).
GUIStyleRecord* GUIStyleCopy(const GUIStyleRecord* source)
{
    if (source == nullptr)
        return NEW_WITH_LABEL(GUIStyleRecord, kMemEditorGui)();
    // The copy is a block of its own, so source and copy are each destroyed separately.
    return NEW_WITH_LABEL(GUIStyleRecord, kMemEditorGui)(*source);
}
// Self is not consulted; a null other, or one without a record, copies the defaults instead.
void* GUIStyle_Internal_Copy(ScriptingObjectPtr, ScriptingObjectPtr other)
{
    // The owned pointer is untyped, and the cast relies on other being a style wrapper, whose
    // pointer leads to a GUIStyleRecord.
    return GUIStyleCopy(static_cast<const GUIStyleRecord*>(OwnedPtrOfManagedObject(other)));
}
// Takes the record itself, not its wrapper, so unlike GUIStyleState_Cleanup it clears no owned
// pointer. Addresses handed out by GUIStyle_GetStyleStatePtr and GUIStyle_GetRectOffsetPtr lie
// inside this block and become invalid with it.
void GUIStyle_Internal_Destroy(void* record)
{
    DeleteWithLabel(static_cast<GUIStyleRecord*>(record), kMemEditorGui);
}
// Indices outside 0 to 7 and 0 to 3 name no record: they answer zero rather than an address past it.
void* GUIStyle_GetStyleStatePtr(ScriptingObjectPtr self, int32_t index)
{
    // The receiver is resolved before the index is looked at, so a style without a record throws
    // even when the index is out of range.
    GUIStyleValues& style = Self(self);
    if (index < 0 || index >= int32_t(kGUIStyleStateCount))
        return nullptr;
    // An address inside the style's own block, for example the fourth state for index 3. It must
    // never reach GUIStyleState_Cleanup, which would delete it as if it were a separate
    // allocation.
    return &style.m_States[index];
}
void* GUIStyle_GetRectOffsetPtr(ScriptingObjectPtr self, int32_t index)
{
    GUIStyleValues& style = Self(self);
    // The offsets are separate fields rather than an array, so this switch alone fixes their
    // numbering: 0 border, 1 margin, 2 padding, 3 overflow. Managed callers depend on these
    // numbers.
    switch (index)
    {
        case 0:
            return &style.m_Border;
        case 1:
            return &style.m_Margin;
        case 2:
            return &style.m_Padding;
        case 3:
            return &style.m_Overflow;
        default:
            return nullptr;
    }
}
ScriptingStringPtr GUIStyle_get_name(ScriptingObjectPtr self)
{
    const core::string& name = Self(self).m_Name;
    // The size is passed with the characters, so the managed string's length comes from m_Name and
    // not from a search for a terminator.
    return NewManagedStringWithLength(name.c_str(), name.size());
}
void GUIStyle_set_name(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    GUIStyleValues& style = Self(self);
    // This local holds the converted text and has to stay in scope until m_Name has been assigned
    // from it.
    MarshalledString utf8(value);
    style.m_Name = MarshalledStringGet(utf8);
}
ScriptingObjectPtr GUIStyle_get_font(ScriptingObjectPtr self)
{
    // The style keeps an instance ID rather than a pointer, so a font that no longer exists reads
    // as null instead of a stale address.
    return WrapperOfInstanceID<Font>(Self(self).m_Font.GetInstanceID());
}
void GUIStyle_set_font(ScriptingObjectPtr self, ScriptingObjectPtr font)
{
    // A wrapper with no native object behind it stores ID 0, which clears the font.
    Self(self).m_Font.SetInstanceID(InstanceIDOfWrapper(font));
}
int32_t GUIStyle_get_imagePosition(ScriptingObjectPtr self)
{
    return Self(self).m_ImagePosition;
}
int32_t GUIStyle_get_alignment(ScriptingObjectPtr self)
{
    return Self(self).m_Alignment;
}
void GUIStyle_set_alignment(ScriptingObjectPtr self, int32_t value)
{
    Self(self).m_Alignment = value;
}
bool GUIStyle_get_wordWrap(ScriptingObjectPtr self)
{
    return Self(self).m_WordWrap;
}
float GUIStyle_get_fixedWidth(ScriptingObjectPtr self)
{
    return Self(self).m_FixedWidth;
}
float GUIStyle_get_fixedHeight(ScriptingObjectPtr self)
{
    return Self(self).m_FixedHeight;
}
int32_t GUIStyle_get_fontSize(ScriptingObjectPtr self)
{
    return Self(self).m_FontSize;
}
// The size is stored as passed, without clamping, so GUIStyle_get_fontSize returns the same
// number.
void GUIStyle_set_fontSize(ScriptingObjectPtr self, int32_t value)
{
    Self(self).m_FontSize = value;
}
int32_t GUIStyle_get_fontStyle(ScriptingObjectPtr self)
{
    return Self(self).m_FontStyle;
}
void GUIStyle_set_fontStyle(ScriptingObjectPtr self, int32_t value)
{
    Self(self).m_FontStyle = value;
}
bool GUIStyle_get_stretchWidth(ScriptingObjectPtr self)
{
    return Self(self).m_StretchWidth;
}
void GUIStyle_set_stretchWidth(ScriptingObjectPtr self, bool value)
{
    Self(self).m_StretchWidth = value;
}
bool GUIStyle_get_stretchHeight(ScriptingObjectPtr self)
{
    return Self(self).m_StretchHeight;
}
void GUIStyle_set_stretchHeight(ScriptingObjectPtr self, bool value)
{
    Self(self).m_StretchHeight = value;
}
// The structure is returned through out. A receiver that throws does so before the write, leaving
// out untouched.
void GUIStyle_get_contentOffset_Injected(ScriptingObjectPtr self, Vector2f* out)
{
    *out = Self(self).m_ContentOffset;
}
void GUIStyle_set_contentOffset_Injected(ScriptingObjectPtr self, Vector2f* value)
{
    Self(self).m_ContentOffset = *value;
}
// The value set here is used by GUIStyle_Internal_DrawWithTextSelection_Injected and
// GUIStyle_Internal_DrawCursor_Injected, which hand it to the drawing as an argument beside the
// style values.
void GUIStyle_set_Internal_clipOffset_Injected(ScriptingObjectPtr self, Vector2f* value)
{
    OwnerReceiverOrThrow<GUIStyleRecord>(self)->values.m_ClipOffset = *value;
}
// Takes the record's address instead of a managed receiver, so the check is StyleArgumentOrThrow.
// No current GUI state is demanded, unlike in the Calc calls below.
float GUIStyle_Internal_GetLineHeight(void* style)
{
    return GUIStyleGetLineHeight(StyleArgumentOrThrow(style).values);
}
void GUIStyle_Internal_Draw_Injected(ScriptingObjectPtr self, Rectf* rect, ScriptingObjectPtr content,
                                     bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    const GUIStyleValues& style = Self(self);
    // Called only for its exception; the state it returns is not used. Standing before the content
    // conversion and the draw, it stops the call before either happens when there is no current
    // GUI state.
    CurrentGUIStateOrThrow();
    DrawGUIStyle(style, *rect, GUIContentFromManagedTemp(content), isHover, isActive, on, hasKeyboardFocus);
}
// Receives a control ID in place of the hover, active and keyboard focus flags that
// GUIStyle_Internal_Draw_Injected takes; only on is still given directly.
void GUIStyle_Internal_Draw2_Injected(ScriptingObjectPtr self, Rectf* rect, ScriptingObjectPtr content,
                                      int32_t controlID, bool on)
{
    const GUIStyleValues& style = Self(self);
    CurrentGUIStateOrThrow();
    GUIStyleDrawWithControlID(style, *rect, GUIContentFromManagedTemp(content), controlID, on);
}
void GUIStyle_Internal_DrawWithTextSelection_Injected(ScriptingObjectPtr self, Rectf* rect,
                                                      ScriptingObjectPtr content, bool isHover, bool isActive,
                                                      bool on, bool hasKeyboardFocus,
                                                      bool drawSelectionAsComposition, int32_t first,
                                                      int32_t last, ColorRGBAf* cursorColor,
                                                      ColorRGBAf* selectionColor)
{
    const GUIStyleRecord& record = *OwnerReceiverOrThrow<GUIStyleRecord>(self);
    CurrentGUIStateOrThrow();
    // The selection ends go through in the order given, with no sorting of first and last here.
    // The rect and both colours are dereferenced, so their pointers must not be null.
    DrawGUIStyleWithTextSelection(record.values, record.values.m_ClipOffset, *rect,
                                  GUIContentFromManagedTemp(content), isHover, isActive, on, hasKeyboardFocus,
                                  drawSelectionAsComposition, first, last, *cursorColor, *selectionColor);
}
void GUIStyle_Internal_DrawCursor_Injected(ScriptingObjectPtr self, Rectf* rect, ScriptingObjectPtr content,
                                           int32_t position, ColorRGBAf* cursorColor)
{
    const GUIStyleRecord& record = *OwnerReceiverOrThrow<GUIStyleRecord>(self);
    CurrentGUIStateOrThrow();
    // Uses the same clip offset as the text selection call, so cursor and selected text drawn from
    // one style are given the same shift.
    DrawCursor(record.values, record.values.m_ClipOffset, *rect, GUIContentFromManagedTemp(content), position,
               *cursorColor);
}
// Maps a string index to a pixel position within rect;
// GUIStyle_Internal_GetCursorStringIndex_Injected goes the other way, from a position to an index.
void GUIStyle_Internal_GetCursorPixelPosition_Injected(ScriptingObjectPtr self, Rectf* rect,
                                                       ScriptingObjectPtr content, int32_t index,
                                                       Vector2f* out)
{
    const GUIStyleValues& style = Self(self);
    CurrentGUIStateOrThrow();
    *out = GUIStyleGetCursorPixelPosition(style, *rect, GUIContentFromManagedTemp(content), index);
}
int32_t GUIStyle_Internal_GetCursorStringIndex_Injected(ScriptingObjectPtr self, Rectf* rect,
                                                        ScriptingObjectPtr content, Vector2f* position)
{
    const GUIStyleValues& style = Self(self);
    CurrentGUIStateOrThrow();
    return GUIStyleGetCursorStringIndex(style, *rect, GUIContentFromManagedTemp(content), *position);
}
void GUIStyle_Internal_CalcSize_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, Vector2f* out)
{
    const GUIStyleValues& style = Self(self);
    CurrentGUIStateOrThrow();
    *out = GUIStyleCalcSize(style, GUIContentFromManagedTemp(content));
}
// Differs from GUIStyle_Internal_CalcSize_Injected in handing the caller's constraints to the
// measuring; the style and GUI state checks are the same.
void GUIStyle_Internal_CalcSizeWithConstraints_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content,
                                                        Vector2f* constraints, Vector2f* out)
{
    const GUIStyleValues& style = Self(self);
    CurrentGUIStateOrThrow();
    *out = GUIStyleCalcSizeWithConstraints(style, GUIContentFromManagedTemp(content), *constraints);
}
float GUIStyle_Internal_CalcHeight(ScriptingObjectPtr self, ScriptingObjectPtr content, float width)
{
    const GUIStyleValues& style = Self(self);
    CurrentGUIStateOrThrow();
    return GUIStyleCalcHeight(style, GUIContentFromManagedTemp(content), width);
}
void GUIStyle_Internal_CalcMinMaxWidth_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content,
                                                Vector2f* out)
{
    const GUIStyleValues& style = Self(self);
    CurrentGUIStateOrThrow();
    // Both results are written straight into out: x receives the minimum width and y the maximum.
    GUIStyleCalcMinMaxWidth(style, GUIContentFromManagedTemp(content), out->x, out->y);
}
void GUIStyle_SetDefaultFont(ScriptingObjectPtr font)
{
    // The default font belongs to the GUI as a whole, so there is no style receiver, and the
    // native font is handed over directly instead of by instance ID.
    SetGUIDefaultFont(static_cast<Font*>(ObjectArgumentOfClass<Font>(font)));
}
// 0 while no GUI states exist.
float GUIGetCursorFlashOffset()
{
    // The shared block can be absent, so it is tested before the read and this call needs no
    // current GUI state.
    const GUIStateShared* shared = GetGUIStateShared();
    return shared != nullptr ? shared->cursorFlashOffset : 0.0f;
}
float GUIStyle_Internal_GetCursorFlashOffset()
{
    return GUIGetCursorFlashOffset();
}

// ---- GUIStyleState ----

GUIStyleStateValues& StateSelf(ScriptingObjectPtr self)
{
    // The owned pointer leads directly to the state values, with no enclosing record as for a
    // style. That lets the same accessors serve stand-alone states and those inside a style.
    return *OwnerReceiverOrThrow<GUIStyleStateValues>(self);
}
void* GUIStyleState_Init()
{
    // Ownership passes to the managed state, and GUIStyleState_Cleanup frees the block under the
    // same label.
    return NEW_WITH_LABEL(GUIStyleStateValues, kMemEditorGui)();
}
void GUIStyleState_Cleanup(ScriptingObjectPtr self)
{
    // The address is fetched first because the next line erases it from the wrapper.
    GUIStyleStateValues* record = &StateSelf(self);
    // Cleared before the delete, so the wrapper never holds the address of a freed record and a
    // repeated cleanup cannot find the old one.
    SetOwnedPtrOfManagedObject(self, nullptr);
    DeleteWithLabel(record, kMemEditorGui);
}
ScriptingObjectPtr GUIStyleState_get_background(ScriptingObjectPtr self)
{
    // Stored by instance ID like the style's font: a background that is gone, or is not a
    // Texture2D, reads as null.
    return WrapperOfInstanceID<Texture2D>(StateSelf(self).m_Background.GetInstanceID());
}
void GUIStyleState_set_background(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    StateSelf(self).m_Background.SetInstanceID(InstanceIDOfWrapper(texture));
}
void GUIStyleState_get_textColor_Injected(ScriptingObjectPtr self, ColorRGBAf* out)
{
    *out = StateSelf(self).m_TextColor;
}
void GUIStyleState_set_textColor_Injected(ScriptingObjectPtr self, ColorRGBAf* value)
{
    // The cast makes this a plain ColorRGBAf assignment, which replaces only the colour part of
    // m_TextColor.
    static_cast<ColorRGBAf&>(StateSelf(self).m_TextColor) = *value;
}

} // namespace

// The rows take the addresses of the natives above, so this has to follow their definitions. Each
// entry also records its native's type as text, so changing a signature here changes what is
// registered.
#define SCRIPTING_MEMBERS_ENTRIES GUIStyle
#include "Managed/RazezAraruz.IMGUIModule/GUIStyle.members.inc"

// The cursor and selection calls of text fields.

#define SCRIPTING_MEMBERS_ENTRIES GUIStyleState
#include "Managed/RazezAraruz.IMGUIModule/GUIStyleState.members.inc"
