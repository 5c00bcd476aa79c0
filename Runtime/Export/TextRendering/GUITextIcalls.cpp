// Internal calls of RazezAraruz.GUIText. Every member checks its receiver first (engine-object form);
// a null text is the empty text.

#include "Modules/TextRendering/Public/GUIText.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
// Each native resolves the managed wrapper to its GUIText through Self, then forwards a single
// property read or write to it. Nothing is kept between calls: the component holds all the state.
// Enum-like values cross as plain 32-bit integers and are handed on unchecked, while colours cross
// by pointer.
GUIText& Self(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<GUIText>(self);
}

ScriptingStringPtr GUIText_get_text(ScriptingObjectPtr self)
{
    // Held by reference, so the only copy made is the managed string; its length comes from
    // size(), not from a search for a terminator.
    const core::string& text = Self(self).GetText();
    return NewManagedStringWithLength(text.c_str(), text.size());
}
void GUIText_set_text(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    GUIText& text = Self(self);
    // Converted after the receiver check; the local owns the converted text until SetText has
    // returned.
    MarshalledString utf8(value);
    text.SetText(MarshalledStringGet(utf8));
}
int32_t GUIText_get_anchor(ScriptingObjectPtr self)
{
    return Self(self).GetAnchor();
}
void GUIText_set_anchor(ScriptingObjectPtr self, int32_t value)
{
    Self(self).SetAnchor(value);
}
int32_t GUIText_get_alignment(ScriptingObjectPtr self)
{
    return Self(self).GetAlignment();
}
void GUIText_set_alignment(ScriptingObjectPtr self, int32_t value)
{
    Self(self).SetAlignment(value);
}
int32_t GUIText_get_fontSize(ScriptingObjectPtr self)
{
    return Self(self).GetFontSize();
}
void GUIText_set_fontSize(ScriptingObjectPtr self, int32_t value)
{
    Self(self).SetFontSize(value);
}
void GUIText_get_color_Injected(ScriptingObjectPtr self, ColorRGBAf* out)
{
    *out = Self(self).GetColor();
}
void GUIText_set_color_Injected(ScriptingObjectPtr self, ColorRGBAf* value)
{
    Self(self).SetColor(*value);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES GUIText
#include "Managed/RazezAraruz.TextRenderingModule/GUIText.members.inc"
