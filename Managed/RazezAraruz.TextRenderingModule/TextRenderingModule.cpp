// The text-rendering module's classes (see TextRenderingModule.h).

#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"

#include <atomic>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingManagedNames.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/ObsoleteAttribute.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{
namespace
{
// Static storage of Font, reached through FontStaticsOf. A null textureRebuilt means that nobody
// is subscribed.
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
    // The field is a plain pointer, so this function and InvokeTextureRebuilt_Internal both go
    // through atomic_ref; a plain access beside them would be a data race.
    std::atomic_ref<scripting::ActionOf<Font*>*> slot(FontStaticsOf()->textureRebuilt);
    scripting::ActionOf<Font*>* current = slot.load();
    for (;;)
    {
        auto* next = static_cast<scripting::ActionOf<Font*>*>(change(current));
        // A failed exchange loads the slot's present value into current, so the next pass starts
        // from it. If two threads both read null and the first stores its handler A, the second
        // fails, sees A, and stores A combined with B. The weak form may also fail without a
        // rival, so change can run several times and must have no side effects.
        if (slot.compare_exchange_weak(current, next))
            return;
    }
}
} // namespace

void Font::add_textureRebuilt(scripting::ActionOf<Font*>* handler)
{
    // A null handler leaves the slot untouched.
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
// The static event first, then the font's own callback; a null font raises only after the event ran.
void Font::InvokeTextureRebuilt_Internal(Font* font)
{
    // The slot is loaded once and the local pointer is both tested and invoked, so a removal on
    // another thread cannot turn it null between the two steps.
    if (scripting::ActionOf<Font*>* handler =
            std::atomic_ref<scripting::ActionOf<Font*>*>(FontStaticsOf()->textureRebuilt).load())
        handler->Invoke(font);
    if (font == nullptr)
        scripting::RaiseNullReference();
    // Read once: the callback may replace itself while it runs.
    if (TextureRebuildCallback* callback = font->m_TextureRebuildCallback)
        callback->Invoke();
}

#define SCRIPTING_MEMBERS_DEFINE TextureRebuildCallback
#include "Managed/RazezAraruz.TextRenderingModule/TextureRebuildCallback.members.inc"
void TextureRebuildCallback::Invoke()
{
    // The callback takes no arguments, hence the null argument array with a count of 0.
    scripting::DelegateInvoke(this, nullptr, 0, nullptr);
}

void Font::Construct()
{
    // The constructor without a name shares the internal call with the named one and passes null
    // as the name.
    Font::s_Internal_CreateFont(this, nullptr);
}
void Font::Construct(scripting::String* name)
{
    Font::s_Internal_CreateFont(this, name);
}
// Creates a font from native code in two steps: allocate the managed object, then run its
// constructor, which hands that object to the engine. A failed allocation raises
// OutOfMemoryException, so callers get no null back.
Font* Font::New(scripting::String* name)
{
    auto* font = static_cast<Font*>(scripting::ObjectNew(Font::ManagedClass()));
    if (font == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    font->Construct(name);
    return font;
}
#define SCRIPTING_MEMBERS_DEFINE Font
#include "Managed/RazezAraruz.TextRenderingModule/Font.members.inc"
bool Font::HasCharacter(char16_t c)
{
    // The cast selects the 32-bit overload; without it this overload would match exactly and call
    // itself without end. char16_t is unsigned, so 0xFFFF arrives as 65535, not as -1.
    return HasCharacter(static_cast<std::int32_t>(c));
}
bool Font::GetCharacterInfo(char16_t c, CharacterInfo* info, std::int32_t size, FontStyle style)
{
    return Font::s_GetCharacterInfo(this, c, info, size, style);
}
bool Font::GetCharacterInfo(char16_t c, CharacterInfo* info)
{
    // The short form asks for size 0 and the Normal style.
    return GetCharacterInfo(c, info, 0, FontStyle::Normal);
}
#define SCRIPTING_MEMBERS_DEFINE CharacterInfo
#include "Managed/RazezAraruz.TextRenderingModule/CharacterInfo.members.inc"
std::int32_t CharacterInfo::get_advance() const
{
    // The cast drops a fraction toward zero and does not round: a width of 7.9 gives an advance of
    // 7.
    return static_cast<std::int32_t>(width);
}
std::int32_t CharacterInfo::get_quadWidth() const
{
    // Cut toward zero in the same way, so a quad width of -7.9 becomes -7.
    return static_cast<std::int32_t>(vert.m_Width);
}

#define SCRIPTING_MEMBERS_DEFINE GUIText
#include "Managed/RazezAraruz.TextRenderingModule/GUIText.members.inc"
TextAnchor GUIText::get_anchor()
{
    // The internal call's result is converted by number alone, so the enumerators must keep the
    // engine's numbering. The same holds for get_alignment.
    return static_cast<TextAnchor>(GUIText::s_get_anchor(this));
}
TextAlignment GUIText::get_alignment()
{
    return static_cast<TextAlignment>(GUIText::s_get_alignment(this));
}
Color GUIText::get_color()
{
    // The colour comes back through a pointer, not as a return value. Clearing the local first
    // gives defined contents even if the call writes nothing.
    Color value{};
    GUIText::s_get_color_Injected(this, &value);
    return value;
}
void GUIText::set_color(Color value)
{
    // The address is that of this call's own copy and is valid only until the setter returns.
    GUIText::s_set_color_Injected(this, &value);
}
} // namespace RazezAraruz

using RazezAraruz::CharacterInfo;
using RazezAraruz::Color;
using RazezAraruz::Font;
using RazezAraruz::FontStyle;
using RazezAraruz::GUIText;
using RazezAraruz::Material;
using RazezAraruz::Rect;
using RazezAraruz::TextAlignment;
using RazezAraruz::TextAnchor;

SCRIPTING_IMAGE(RazezAraruz::kTextRenderingModuleFileName)

SCRIPTING_VALUE_TYPE(RazezAraruz::TextAnchor, "RazezAraruz", "TextAnchor",
                     RazezAraruz::kTextRenderingModuleFileName)
{
    // A name's position is its value: index 4 is MiddleCenter, which is 4 in the header's enum. A
    // reordered list would register wrong numbers without any compile error.
    const char* names[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                           "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
    // The bound must equal the length of the list; a larger one reads past the array, a smaller
    // one leaves names unregistered.
    for (std::int64_t i = 0; i < 9; ++i)
        builder.Value(names[i], i);
}

SCRIPTING_VALUE_TYPE(RazezAraruz::FontStyle, "RazezAraruz", "FontStyle",
                     RazezAraruz::kTextRenderingModuleFileName)
{
    // Position gives the value here too. Bold is 1 and Italic 2, so BoldAndItalic at 3 is the two
    // bits together.
    const char* names[] = {"Normal", "Bold", "Italic", "BoldAndItalic"};
    for (std::int64_t i = 0; i < 4; ++i)
        builder.Value(names[i], i);
}

// The row list is included under DECLARE in the header, DEFINE above and REGISTER here, so the
// struct and its registration draw on one source and a row must suit the three passes.
SCRIPTING_VALUE_TYPE(RazezAraruz::CharacterInfo, "RazezAraruz", "CharacterInfo",
                     RazezAraruz::kTextRenderingModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.TextRenderingModule/CharacterInfo.members.inc"
}

SCRIPTING_VALUE_TYPE(RazezAraruz::TextAlignment, "RazezAraruz", "TextAlignment",
                     RazezAraruz::kTextRenderingModuleFileName)
{
    builder.Value("Left", 0);
    builder.Value("Center", 1);
    builder.Value("Right", 2);
}

SCRIPTING_CLASS(RazezAraruz::Font, "RazezAraruz", "Font", RazezAraruz::kTextRenderingModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.TextRenderingModule/Font.members.inc"
}

// Registered with Font as its outer type, hence the nested form of the public flag below.
SCRIPTING_NESTED_CLASS(RazezAraruz::TextureRebuildCallback, RazezAraruz::Font, "TextureRebuildCallback")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.TextRenderingModule/TextureRebuildCallback.members.inc"
}

SCRIPTING_CLASS(GUIText, "RazezAraruz", "GUIText", RazezAraruz::kTextRenderingModuleFileName)
{
    // Sealed, so scripts cannot derive from it.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    // A warning for scripts that still use the legacy component, not an error: they keep building.
    builder.Attribute<scripting::ObsoleteAttribute>(
        "This component is part of the legacy UI system and will be removed in a future release.", false);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.TextRenderingModule/GUIText.members.inc"
}
