// Internal calls of RazezAraruz.GUIText. Every member checks its receiver first (engine-object form);
// a null text is the empty text.

#include "Modules/TextRendering/Public/GUIText.h"
#include "Runtime/Definitions/GUITextCalls.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
GUIText& Self(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<GUIText>(self);
}

ScriptingStringPtr GUIText_get_text(ScriptingObjectPtr self)
{
    const core::string& text = Self(self).GetText();
    return NewManagedStringWithLength(text.c_str(), text.size());
}
void GUIText_set_text(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    GUIText& text = Self(self);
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

ICALL_LIST(GUITextIcalls, ICALL_ENTRY_FOR(icall::GUIText::get_text, GUIText_get_text),
           ICALL_ENTRY_FOR(icall::GUIText::set_text, GUIText_set_text),
           ICALL_ENTRY_FOR(icall::GUIText::get_anchor, GUIText_get_anchor),
           ICALL_ENTRY_FOR(icall::GUIText::set_anchor, GUIText_set_anchor),
           ICALL_ENTRY_FOR(icall::GUIText::get_alignment, GUIText_get_alignment),
           ICALL_ENTRY_FOR(icall::GUIText::set_alignment, GUIText_set_alignment),
           ICALL_ENTRY_FOR(icall::GUIText::get_fontSize, GUIText_get_fontSize),
           ICALL_ENTRY_FOR(icall::GUIText::set_fontSize, GUIText_set_fontSize),
           ICALL_ENTRY_FOR(icall::GUIText::get_color_Injected, GUIText_get_color_Injected),
           ICALL_ENTRY_FOR(icall::GUIText::set_color_Injected, GUIText_set_color_Injected));
