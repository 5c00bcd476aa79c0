/*
 * Keeps an index from each font to the set of its texts and passes a font's texture rebuild on to
 * that set. The index lives in the class statics, so the local helpers and the static methods all
 * work on one map. Register and Unregister both look the set up by the text's current font, so a
 * text has to be unregistered while it still returns the font it was registered under.
 * OnFontTextureRebuilt is reached through the delegate that Handler makes.
 */
#include "Managed/RazezAraruz.UI/Core/FontTextTracker.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz::UI
{
namespace
{
bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

// A new delegate over the static handler; removal matches it by method, so each change may use a
// new one.
scripting::ActionOf<Font*>* Handler()
{
    // The method lookup runs once and its record is kept for later calls; only the delegate is
    // made anew. It gets no target because the handler is static.
    static scripting::MethodRecord* const method =
        scripting::ClassFindMethodOf<&FontTextTracker::OnFontTextureRebuilt>(FontTextTracker::ManagedClass());
    return static_cast<scripting::ActionOf<Font*>*>(
        scripting::DelegateNew(scripting::ActionOf<Font*>::ManagedClass(), nullptr, method, nullptr));
}
} // namespace

TextsByFont* FontTextTracker::TextsByFontMap()
{
    FontTextTrackerStatics* statics = scripting::StaticsOf<FontTextTracker, FontTextTrackerStatics>();
    if (statics->s_TextsByFont == nullptr)
        statics->s_TextsByFont = TextsByFont::New();
    return statics->s_TextsByFont;
}

namespace
{
// The set registered under the font, or null.
TextsOfFont* TextsOf(Font* font)
{
    TextsOfFont* texts = nullptr;
    if (font == nullptr || !FontTextTracker::TextsByFontMap()->TryGetValue(font, texts))
        return nullptr;
    return texts;
}

// The text's font when it is alive, else null.
Font* LiveFontOf(UIText* text)
{
    Font* font = text != nullptr ? text->get_font() : nullptr;
    return Alive(font) ? font : nullptr;
}
} // namespace

void FontTextTracker::Register(UIText* text)
{
    Font* font = LiveFontOf(text);
    if (font == nullptr)
        return;
    TextsByFont* map = TextsByFontMap();
    TextsOfFont* texts = TextsOf(font);
    if (texts == nullptr)
    {
        // The count is read before Set below, so 0 means this font is about to become the map's
        // first entry. A second font finds 1 and does not subscribe again.
        if (map->GetCount() == 0)
            Font::add_textureRebuilt(Handler());
        texts = TextsOfFont::New();
        map->Set(font, texts);
    }
    // The set holds a text once, so registering it again under the same font changes nothing.
    texts->Add(text);
}

void FontTextTracker::Unregister(UIText* text)
{
    Font* font = LiveFontOf(text);
    TextsOfFont* texts = TextsOf(font);
    if (texts == nullptr)
        return;
    texts->Remove(text);
    if (texts->GetCount() != 0)
        return;
    TextsByFont* map = TextsByFontMap();
    // The emptied set leaves the map before the count is read. If it stayed, the count could not
    // reach 0 and the handler would remain subscribed with no text to serve.
    map->Remove(font);
    if (map->GetCount() == 0)
        Font::remove_textureRebuilt(Handler());
}

void FontTextTracker::OnFontTextureRebuilt(Font* font)
{
    TextsOfFont* texts = TextsOf(font);
    if (texts == nullptr)
        return;
    for (auto it = texts->GetEnumerator(); it.MoveNext();)
        if (UIText* text = it.Current())
            text->OnFontTextureRebuilt();
}

std::int32_t FontTextTracker::TextCount(Font* font)
{
    TextsOfFont* texts = TextsOf(font);
    return texts != nullptr ? texts->GetCount() : 0;
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz::UI;

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE FontTextTracker
#include "Managed/RazezAraruz.UI/Core/FontTextTracker.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(FontTextTracker, kUINamespace, "FontTextTracker", kUIFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);

    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/FontTextTracker.members.inc"
}
