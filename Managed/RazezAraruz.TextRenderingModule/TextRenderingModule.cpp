// The text-rendering module's classes (see TextRenderingModule.h).

#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"

#include <atomic>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Runtime/Definitions/FontCalls.h"
#include "Runtime/Definitions/GUITextCalls.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_GetText, icall::GUIText::get_text, scripting::String*(GUIText*));
SCRIPTING_INTERNAL_CALL(g_SetText, icall::GUIText::set_text, void(GUIText*, scripting::String*));
SCRIPTING_INTERNAL_CALL(g_GetAnchor, icall::GUIText::get_anchor, std::int32_t(GUIText*));
SCRIPTING_INTERNAL_CALL(g_SetAnchor, icall::GUIText::set_anchor, void(GUIText*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_GetAlignment, icall::GUIText::get_alignment, std::int32_t(GUIText*));
SCRIPTING_INTERNAL_CALL(g_SetAlignment, icall::GUIText::set_alignment, void(GUIText*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_GetFontSize, icall::GUIText::get_fontSize, std::int32_t(GUIText*));
SCRIPTING_INTERNAL_CALL(g_SetFontSize, icall::GUIText::set_fontSize, void(GUIText*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_GetColor, icall::GUIText::get_color_Injected, void(GUIText*, Color*));
SCRIPTING_INTERNAL_CALL(g_SetColor, icall::GUIText::set_color_Injected, void(GUIText*, Color*));
SCRIPTING_INTERNAL_CALL(g_CreateFont, icall::Font::Internal_CreateFont, void(Font*, scripting::String*));
SCRIPTING_INTERNAL_CALL(g_GetFontMaterial, icall::Font::get_material, Material*(Font*));
SCRIPTING_INTERNAL_CALL(g_SetFontMaterial, icall::Font::set_material, void(Font*, Material*));
SCRIPTING_INTERNAL_CALL(g_GetFontDynamic, icall::Font::get_dynamic, bool(Font*));
SCRIPTING_INTERNAL_CALL(g_GetFontFontSize, icall::Font::get_fontSize, std::int32_t(Font*));
SCRIPTING_INTERNAL_CALL(g_FontHasCharacter, icall::Font::HasCharacter, bool(Font*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_FontGetCharacterInfo, icall::Font::GetCharacterInfo,
                        bool(Font*, std::uint16_t, CharacterInfo*, std::int32_t, FontStyle));
} // namespace

namespace
{
struct FontStatics
{
    scripting::ActionOf<Font*>* textureRebuilt;
};
FontStatics* FontStaticsOf()
{
    return scripting::StaticsOf<Font, FontStatics>();
}

// Replaces the handler with change(handler) by compare-and-swap, so that concurrent adds and removes
// never lose one another.
template <class Change>
void ChangeTextureRebuilt(Change change)
{
    std::atomic_ref<scripting::ActionOf<Font*>*> slot(FontStaticsOf()->textureRebuilt);
    scripting::ActionOf<Font*>* current = slot.load();
    for (;;)
    {
        auto* next = static_cast<scripting::ActionOf<Font*>*>(change(current));
        if (slot.compare_exchange_weak(current, next))
            return;
    }
}
} // namespace

void Font::add_textureRebuilt(scripting::ActionOf<Font*>* handler)
{
    if (handler == nullptr)
        return;
    ChangeTextureRebuilt([&](scripting::Delegate* current)
                         { return scripting::DelegateCombine(current, handler, nullptr); });
}
void Font::remove_textureRebuilt(scripting::ActionOf<Font*>* handler)
{
    if (handler == nullptr)
        return;
    ChangeTextureRebuilt([&](scripting::Delegate* current)
                         { return scripting::DelegateRemove(current, handler); });
}
void Font::InvokeTextureRebuilt_Internal(Font* font)
{
    if (scripting::ActionOf<Font*>* handler = FontStaticsOf()->textureRebuilt)
        handler->Invoke(font);
}

void Font::Construct(scripting::String* name)
{
    g_CreateFont(this, name);
}
Font* Font::New(scripting::String* name)
{
    auto* font = static_cast<Font*>(scripting::ObjectNew(Font::ManagedClass()));
    if (font == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    font->Construct(name);
    return font;
}
Material* Font::get_material()
{
    return g_GetFontMaterial(this);
}
void Font::set_material(Material* value)
{
    g_SetFontMaterial(this, value);
}
bool Font::get_dynamic()
{
    return g_GetFontDynamic(this);
}
std::int32_t Font::get_fontSize()
{
    return g_GetFontFontSize(this);
}
bool Font::HasCharacter(std::int32_t c)
{
    return g_FontHasCharacter(this, c);
}
bool Font::GetCharacterInfo(std::uint16_t c, CharacterInfo* info, std::int32_t size, FontStyle style)
{
    return g_FontGetCharacterInfo(this, c, info, size, style);
}
bool Font::GetCharacterInfo(std::uint16_t c, CharacterInfo* info)
{
    return GetCharacterInfo(c, info, 0, FontStyle::Normal);
}
std::int32_t CharacterInfo::get_advance() const
{
    return static_cast<std::int32_t>(width);
}

scripting::String* GUIText::get_text()
{
    return g_GetText(this);
}
void GUIText::set_text(scripting::String* value)
{
    g_SetText(this, value);
}
TextAnchor GUIText::get_anchor()
{
    return static_cast<TextAnchor>(g_GetAnchor(this));
}
void GUIText::set_anchor(TextAnchor value)
{
    g_SetAnchor(this, static_cast<std::int32_t>(value));
}
TextAlignment GUIText::get_alignment()
{
    return static_cast<TextAlignment>(g_GetAlignment(this));
}
void GUIText::set_alignment(TextAlignment value)
{
    g_SetAlignment(this, static_cast<std::int32_t>(value));
}
std::int32_t GUIText::get_fontSize()
{
    return g_GetFontSize(this);
}
void GUIText::set_fontSize(std::int32_t value)
{
    g_SetFontSize(this, value);
}
Color GUIText::get_color()
{
    Color value{};
    g_GetColor(this, &value);
    return value;
}
void GUIText::set_color(Color value)
{
    g_SetColor(this, &value);
}
} // namespace RazezAraruz

using RazezAraruz::GUIText;

SCRIPTING_IMAGE(RazezAraruz::kTextRenderingModuleFileName)

SCRIPTING_VALUE_TYPE(RazezAraruz::TextAnchor, "RazezAraruz", "TextAnchor",
                     RazezAraruz::kTextRenderingModuleFileName)
{
    const char* names[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                           "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
    for (std::int64_t i = 0; i < 9; ++i)
        builder.Value(names[i], i);
}

SCRIPTING_VALUE_TYPE(RazezAraruz::FontStyle, "RazezAraruz", "FontStyle",
                     RazezAraruz::kTextRenderingModuleFileName)
{
    const char* names[] = {"Normal", "Bold", "Italic", "BoldAndItalic"};
    for (std::int64_t i = 0; i < 4; ++i)
        builder.Value(names[i], i);
}

SCRIPTING_VALUE_TYPE(RazezAraruz::CharacterInfo, "RazezAraruz", "CharacterInfo",
                     RazezAraruz::kTextRenderingModuleFileName)
{
    SCRIPTING_FIELD(index);
    SCRIPTING_FIELD(uv);
    SCRIPTING_FIELD(vert);
    SCRIPTING_FIELD(width);
    SCRIPTING_FIELD(size);
    SCRIPTING_FIELD(style);
    SCRIPTING_FIELD(flipped);
    SCRIPTING_METHOD(get_advance);
}

SCRIPTING_VALUE_TYPE(RazezAraruz::TextAlignment, "RazezAraruz", "TextAlignment",
                     RazezAraruz::kTextRenderingModuleFileName)
{
    builder.Value("Left", 0);
    builder.Value("Center", 1);
    builder.Value("Right", 2);
}

SCRIPTING_CLASS(RazezAraruz::Font, "RazezAraruz", "Font", RazezAraruz::kTextRenderingModuleFileName)
{
    scripting::StaticField<&RazezAraruz::FontStatics::textureRebuilt>(builder, "textureRebuilt",
                                                                      scripting::kFieldPrivate);
    builder.Constructor<&RazezAraruz::Font::Construct>();
    SCRIPTING_METHOD(get_material);
    SCRIPTING_METHOD(set_material);
    SCRIPTING_METHOD(get_dynamic);
    SCRIPTING_METHOD(get_fontSize);
    SCRIPTING_METHOD(HasCharacter);
    SCRIPTING_METHOD(add_textureRebuilt);
    SCRIPTING_METHOD(remove_textureRebuilt);
    SCRIPTING_METHOD(InvokeTextureRebuilt_Internal, scripting::kMethodPrivate);
    using Font = RazezAraruz::Font;
    using CharacterInfo = RazezAraruz::CharacterInfo;
    builder.Method<static_cast<bool (Font::*)(std::uint16_t, CharacterInfo*, std::int32_t,
                                              RazezAraruz::FontStyle)>(&Font::GetCharacterInfo)>(
        "GetCharacterInfo");
    builder.Method<static_cast<bool (Font::*)(std::uint16_t, CharacterInfo*)>(&Font::GetCharacterInfo)>(
        "GetCharacterInfo");
}

SCRIPTING_CLASS(GUIText, "RazezAraruz", "GUIText", RazezAraruz::kTextRenderingModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    SCRIPTING_METHOD(get_text);
    SCRIPTING_METHOD(set_text);
    SCRIPTING_METHOD(get_anchor);
    SCRIPTING_METHOD(set_anchor);
    SCRIPTING_METHOD(get_alignment);
    SCRIPTING_METHOD(set_alignment);
    SCRIPTING_METHOD(get_fontSize);
    SCRIPTING_METHOD(set_fontSize);
    SCRIPTING_METHOD(get_color);
    SCRIPTING_METHOD(set_color);
}
