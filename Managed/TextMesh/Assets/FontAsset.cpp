/*
 * Turns a font asset's serialized glyph and kerning records into lookup tables, and finds which
 * font, among one and its fallbacks, has a character. get_characterLookup builds the tables on
 * first use through BuildCharacterTable, which filters the glyphs, supplies missing whitespace,
 * fills in unset face values and then adds kerning and name hashes. HasCharacter follows fallbacks
 * with a list of visited fonts of its own, while TMP_FontFallbackSearch keeps its visited fonts in
 * a static list that lives on between calls. The closing part registers the types with the
 * scripting runtime, reading each member table twice: once to define the members and once to
 * register them.
 */
#include "Managed/TextMesh/Assets/FontAsset.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/TextMesh/Assets/AssetRegistration.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/Assets/TextMeshAssetNames.h"
#include "Managed/TextMesh/Materials/ShaderUtilities.h"
#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilityNames.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace TextMesh
{
namespace
{
struct FontAssetStatics
{
    // Kept between calls and loaded again once the font it refers to is no longer alive.
    TMP_FontAsset* s_DefaultFontAsset;
};

struct FallbackSearchStatics
{
    // The fonts reached through fallbacks by the search of the current code.
    scripting::List<TMP_FontAsset*>* k_searchedFontAssets;
};

// Gives an empty string for a null or destroyed object, so a warning can be put together whatever
// state the font is in.
std::string NameOf(RazezAraruz::Object* object)
{
    std::string name;
    if (RazezAraruz::Object::IsAlive(object))
        scripting::StringToUtf8(object->get_name(), name);
    return name;
}

void Warn(const std::string& message)
{
    RazezAraruz::Debug::LogWarning(scripting::StringNew(message.c_str()));
}

// Without a settings asset the warnings are shown.
bool WarningsSilenced()
{
    TMP_Settings* settings = TMP_Settings::TryGetCurrent();
    return settings != nullptr && settings->m_SilenceMissingCharacterWarnings;
}

bool Finite(float value)
{
    return std::isfinite(value);
}

// Whether a serialized glyph record can be drawn: finite metrics, no negative size or scale, and a
// rectangle that, grown by the padding, stays inside the atlas (a glyph without area samples nothing).
bool UsableGlyph(const TMP_Glyph* g, const TMP_FaceInfo* face)
{
    // Finiteness is tested first because every ordered comparison with NaN is false: a NaN width
    // would slip past the test for negative sizes.
    if (!Finite(g->x) || !Finite(g->y) || !Finite(g->width) || !Finite(g->height) || !Finite(g->xOffset) ||
        !Finite(g->yOffset) || !Finite(g->xAdvance) || !Finite(g->scale))
        return false;
    if (g->width < 0.0f || g->height < 0.0f || g->scale < 0.0f)
        return false;
    // Decided before the atlas test, so a space without area stays usable wherever its rectangle
    // lies.
    if (g->width == 0.0f || g->height == 0.0f)
        return true;
    // A negative or non-finite padding counts as none, so it can neither shrink the tested
    // rectangle nor make every comparison fail.
    const float pad = Finite(face->atlasPadding) && face->atlasPadding > 0.0f ? face->atlasPadding : 0.0f;
    if (!Finite(face->atlasWidth) || !Finite(face->atlasHeight) || face->atlasWidth <= 0.0f ||
        face->atlasHeight <= 0.0f)
        return true; // no atlas size to test against
    // With x 10, width 20 and padding 5 the glyph needs columns 5 to 35: an atlas 35 wide accepts
    // it, one 34 wide doesn't.
    return g->x - pad >= 0.0f && g->y - pad >= 0.0f && g->x + g->width + pad <= face->atlasWidth &&
           g->y + g->height + pad <= face->atlasHeight;
}

TMP_Glyph* NewGlyph(std::int32_t id, float width, float height, float yOffset, float xAdvance)
{
    TMP_Glyph* glyph = TMP_Glyph::New();
    glyph->id = id;
    glyph->width = width;
    glyph->height = height;
    glyph->yOffset = yOffset;
    glyph->xAdvance = xAdvance;
    glyph->scale = 1.0f;
    return glyph;
}

// An entry already present wins, so a made-up glyph never replaces one from the font, and of two
// records with the same code the first is kept.
void AddIfAbsent(TMP_GlyphLookup* lookup, std::int32_t code, TMP_Glyph* glyph)
{
    if (!lookup->ContainsKey(code))
        lookup->Add(code, glyph);
}

// Addresses of the fonts one HasCharacter query has examined (compared only, never followed).
using Examined = std::vector<const void*>;

// Tests and marks in one step: a second call for the same font returns false, so it must be called
// once per visit.
bool FirstVisit(Examined& examined, const TMP_FontAsset* font)
{
    if (std::find(examined.begin(), examined.end(), font) != examined.end())
        return false;
    examined.push_back(font);
    return true;
}

// Depth first: the font's own table, then each fallback with its own fallbacks. If A falls back to
// B and B to A, the second visit to A is turned away by FirstVisit and the recursion ends. Asking
// for the lookup builds a fallback's table if it has none yet.
bool HasCharacterInFallbacks(TMP_FontAsset* font, std::int32_t code, Examined& examined)
{
    if (font == nullptr || !FirstVisit(examined, font))
        return false;
    TMP_GlyphLookup* lookup = font->get_characterLookup();
    if (lookup == nullptr)
        return false;
    if (lookup->ContainsKey(code))
        return true;
    scripting::List<TMP_FontAsset*>* fallbacks = font->fallbackFontAssets;
    if (fallbacks == nullptr)
        return false;
    for (std::int32_t i = 0; i < fallbacks->GetCount(); ++i)
    {
        TMP_FontAsset* fallback = fallbacks->GetItem(i);
        // A null entry ends the list here; the entries behind it are not looked at.
        if (fallback == nullptr)
            return false;
        if (HasCharacterInFallbacks(fallback, code, examined))
            return true;
    }
    return false;
}

// The list is created on first use and then kept in static storage, so one list serves all
// searches and must be emptied when a new one starts.
scripting::List<TMP_FontAsset*>* Searched()
{
    FallbackSearchStatics* statics = scripting::StaticsOf<TMP_FontFallbackSearch, FallbackSearchStatics>();
    if (statics->k_searchedFontAssets == nullptr)
        statics->k_searchedFontAssets = scripting::List<TMP_FontAsset*>::New();
    return statics->k_searchedFontAssets;
}

bool Contains(scripting::List<TMP_FontAsset*>* list, TMP_FontAsset* font)
{
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
        if (list->GetItem(i) == font)
            return true;
    return false;
}

// Returns the font that has the character and stores its glyph, or returns null with the glyph
// null. The starting font is not marked itself: if A falls back to B and B to A, B is marked, A is
// marked and looked at once more, and then B is found in the list and the search ends.
TMP_FontAsset* Search(TMP_FontAsset* font, std::int32_t code, TMP_Glyph** glyph)
{
    *glyph = nullptr;
    if (font == nullptr)
        return nullptr;
    TMP_GlyphLookup* lookup = font->get_characterLookup();
    if (lookup != nullptr && lookup->TryGetValue(code, *glyph))
        return font;
    *glyph = nullptr;
    scripting::List<TMP_FontAsset*>* fallbacks = font->fallbackFontAssets;
    if (fallbacks == nullptr)
        return nullptr;
    scripting::List<TMP_FontAsset*>* searched = Searched();
    for (std::int32_t i = 0; i < fallbacks->GetCount() && *glyph == nullptr; ++i)
    {
        TMP_FontAsset* fallback = fallbacks->GetItem(i);
        // Null entries are stepped over, and a fallback reached earlier by another path is not
        // searched again.
        if (fallback == nullptr || Contains(searched, fallback))
            continue;
        // Marked before the recursion; marking afterwards would let a cycle of fallbacks recurse
        // without end.
        searched->Add(fallback);
        if (TMP_FontAsset* found = Search(fallback, code, glyph))
            return found;
    }
    return nullptr;
}
} // namespace

TMP_FaceInfo* TMP_FaceInfo::New()
{
    return NewManagedObject<TMP_FaceInfo>();
}

TMP_Glyph* TMP_Glyph::New()
{
    return NewManagedObject<TMP_Glyph>();
}

// Gives a glyph that can be changed without touching the source, as the zero-width characters and
// SetGlyphRecords need. The source must not be null.
TMP_Glyph* TMP_Glyph::Copy(TMP_Glyph* source)
{
    TMP_Glyph* glyph = New();
    glyph->id = source->id;
    glyph->x = source->x;
    glyph->y = source->y;
    glyph->width = source->width;
    glyph->height = source->height;
    glyph->xOffset = source->xOffset;
    glyph->yOffset = source->yOffset;
    glyph->xAdvance = source->xAdvance;
    glyph->scale = source->scale;
    return glyph;
}

void TMP_FontAsset::Construct()
{
    ScriptableObject::Construct();
    boldStyle = 0.75f;
    boldSpacing = 7.0f;
    italicStyle = 35;
    tabSize = 10;
    // TryGetFontWeights refuses an array shorter than this count, so the storage is made at full
    // length from the start.
    fontWeights = scripting::collections::NewStorage(
        scripting::collections::ElementClassOf<TMP_FontWeights>(), kFontWeightCount);
}

TMP_FontAsset* TMP_FontAsset::get_defaultFontAsset()
{
    FontAssetStatics* statics = scripting::StaticsOf<TMP_FontAsset, FontAssetStatics>();
    // Tests for a living object rather than for null, because the reference can outlast the
    // destroyed font behind it.
    if (!RazezAraruz::Object::IsAlive(statics->s_DefaultFontAsset))
        statics->s_DefaultFontAsset =
            RazezAraruz::Resources::Load<TMP_FontAsset>(scripting::StringNew(kDefaultFontAssetPath));
    return statics->s_DefaultFontAsset;
}

// Works on copies, so neither the sorting nor the scale of 1 reaches the caller's records. The
// character set keeps the order given while the glyph list ends up sorted: codes 66, 65 leave 66,
// 65 in the set and 65, 66 in the list. Lookup tables already built are not rebuilt here.
void TMP_FontAsset::SetGlyphRecords(scripting::Array* glyphs)
{
    const std::size_t count = scripting::ArrayLength(glyphs);
    glyphList = scripting::List<TMP_Glyph*>::New(static_cast<std::int32_t>(count));
    if (faceInfo != nullptr)
        faceInfo->characterCount = static_cast<std::int32_t>(count);
    characterSet =
        scripting::collections::NewStorage(scripting::collections::ElementClassOf<std::int32_t>(), count);
    for (std::size_t i = 0; i < count; ++i)
    {
        auto* source = static_cast<TMP_Glyph*>(scripting::ArrayGetReference(glyphs, i));
        // The first null record stops the copying with an exception; the records before it are
        // already in the new list.
        if (source == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::NullReferenceException::ManagedClass(), nullptr));
        TMP_Glyph* glyph = TMP_Glyph::Copy(source);
        glyph->scale = 1.0f;
        glyphList->Add(glyph);
        scripting::ArrayData<std::int32_t>(characterSet)[i] = glyph->id;
    }
    SortGlyphRecords();
}

// Can still return null after the attempt, when there is no face info or the point size is
// unusable, so callers have to check. Nothing remembers a failed attempt: the next call tries
// again.
TMP_GlyphLookup* TMP_FontAsset::get_characterLookup()
{
    if (characterLookup == nullptr)
        BuildCharacterTable();
    return characterLookup;
}

// The order of the steps matters: glyphs first, then the space, since the other blanks and the tab
// are derived from it, then the face values, which read finished glyphs. It can be called again to
// rebuild the tables from the current records.
void TMP_FontAsset::BuildCharacterTable()
{
    if (faceInfo == nullptr)
        return;
    const std::string fontName = NameOf(this);
    // The width of a made-up space comes from the point size, so without a positive one no table
    // is made, and earlier tables are dropped rather than left in use.
    if (!Finite(faceInfo->pointSize) || faceInfo->pointSize <= 0.0f)
    {
        Warn("TMP_FontAsset '" + fontName +
             "': the face's point size is not a positive number; the font has no "
             "characters.");
        characterLookup = nullptr;
        kerningLookup = nullptr;
        return;
    }

    // Filled as a local and stored in the field only when complete, so an exception on the way
    // leaves the previous table in place.
    TMP_GlyphLookup* lookup = TMP_GlyphLookup::New();
    const std::int32_t records = glyphList != nullptr ? glyphList->GetCount() : 0;
    if (records > kMaxFontGlyphs)
        Warn("TMP_FontAsset '" + fontName + "': " + std::to_string(records) + " glyph records; those past " +
             std::to_string(kMaxFontGlyphs) + " are ignored.");
    std::int32_t unusable = 0;
    std::int32_t firstUnusable = 0;
    for (std::int32_t i = 0; i < std::min(records, kMaxFontGlyphs); ++i)
    {
        TMP_Glyph* glyph = glyphList->GetItem(i);
        if (glyph == nullptr)
            continue;
        if (!UsableGlyph(glyph, faceInfo))
        {
            // Only the first bad record's code is remembered; all of them share one warning after
            // the loop instead of one each.
            if (unusable++ == 0)
                firstUnusable = glyph->id;
            continue;
        }
        AddIfAbsent(lookup, glyph->id, glyph);
        // A scale of 0 passes the usability test and is taken as unset. It is corrected in the
        // record itself, since the table refers to the same object as the glyph list.
        if (glyph->scale == 0.0f)
            glyph->scale = 1.0f;
    }
    if (unusable > 0)
        Warn("TMP_FontAsset '" + fontName + "': " + std::to_string(unusable) +
             " glyph record(s) with negative or non-finite sizes or metrics, or outside the atlas, are left "
             "out (the first has code " +
             std::to_string(firstUnusable) + ").");

    const float ascender = faceInfo->ascender;
    const float descender = faceInfo->descender;
    TMP_Glyph* space = nullptr;
    // A space from the font keeps its advance, but its box is set from the face: as wide as the
    // advance and from ascender to descender. This too changes the font's own record.
    if (lookup->TryGetValue(32, space))
    {
        space->width = space->xAdvance;
        space->height = ascender - descender;
        space->yOffset = ascender;
        space->scale = 1.0f;
    }
    else
    {
        // For point size 40, ascender 35 and descender -10 the made-up space is 7 wide and 45 high
        // and advances by 10.
        space = NewGlyph(32, ascender / 5.0f, ascender - descender, ascender, faceInfo->pointSize * 0.25f);
        lookup->Add(32, space);
    }
    // The no-break space gets a copy of its own, so a change to one of the two glyphs doesn't show
    // in the other.
    AddIfAbsent(lookup, 160, TMP_Glyph::Copy(space));
    // The zero-width space and the word joiner keep the height of a space but take up no room on
    // the line.
    for (std::int32_t code : {8203, 8288})
        if (!lookup->ContainsKey(code))
        {
            TMP_Glyph* zeroWidth = TMP_Glyph::Copy(space);
            zeroWidth->width = 0.0f;
            zeroWidth->xAdvance = 0.0f;
            lookup->Add(code, zeroWidth);
        }
    // The carriage return is dealt with only when the line feed had to be made. Both codes then
    // share one glyph object, which has a width but no advance.
    if (!lookup->ContainsKey(10))
    {
        TMP_Glyph* lineFeed = NewGlyph(10, 10.0f, space->height, space->yOffset, 0.0f);
        lookup->Add(10, lineFeed);
        AddIfAbsent(lookup, 13, lineFeed);
    }
    TMP_Glyph* tab = nullptr;
    if (!lookup->TryGetValue(9, tab))
    {
        const float spaces = static_cast<float>(tabSize);
        // The tab spans tabSize spaces, with the gap after the last one left out of its width.
        // With 10 spaces of width 7 and advance 10 the width is 70 + 3 * 9 = 97, and the advance
        // is 100.
        tab = NewGlyph(9, space->width * spaces + (space->xAdvance - space->width) * (spaces - 1.0f),
                       space->height, space->yOffset, space->xAdvance * spaces);
        tab->x = space->x;
        tab->y = space->y;
        tab->xOffset = space->xOffset;
        lookup->Add(9, tab);
    }

    // The tab is set on both paths: found in the font or just made.
    faceInfo->tabWidth = tab->xAdvance;
    TMP_Glyph* capital = nullptr;
    // Zero means unset in the face values that follow. The height of capitals is taken from the
    // top of the letter H, if the font has one.
    if (faceInfo->capHeight == 0.0f && lookup->TryGetValue(72, capital))
        faceInfo->capHeight = capital->yOffset;
    if (faceInfo->scale == 0.0f)
        faceInfo->scale = 1.0f;
    // Has to come after the capital height, which it divides: 30 gives an offset of 12.
    if (faceInfo->strikethroughOffset == 0.0f)
        faceInfo->strikethroughOffset = faceInfo->capHeight / 2.5f;
    // An unset padding is taken from the material, one less than its gradient scale: 6 gives 5.
    // The property ids must be initialised before the material is asked for one.
    if (faceInfo->atlasPadding == 0.0f && RazezAraruz::Object::IsAlive(material))
    {
        if (!TMP_ShaderUtilities::IsInitialized)
            TMP_ShaderUtilities::InitializePropertyIds();
        if (material->HasProperty(TMP_ShaderUtilities::GradientScaleId))
            faceInfo->atlasPadding = material->GetFloat(TMP_ShaderUtilities::GradientScaleId) - 1.0f;
    }
    characterLookup = lookup;

    TMP_KerningLookup* kerning = TMP_KerningLookup::New();
    scripting::List<TMP_KerningPair*>* pairs = kerningTable != nullptr ? kerningTable->kerningPairs : nullptr;
    const std::int32_t pairCount = pairs != nullptr ? pairs->GetCount() : 0;
    if (pairCount > kMaxFontKerningPairs)
        Warn("TMP_FontAsset '" + fontName + "': " + std::to_string(pairCount) +
             " kerning pairs; those past " + std::to_string(kMaxFontKerningPairs) + " are ignored.");
    // The settings asset is consulted only when a duplicate pair is there to warn about.
    int silenced = -1;
    for (std::int32_t i = 0; i < std::min(pairCount, kMaxFontKerningPairs); ++i)
    {
        TMP_KerningPair* pair = pairs->GetItem(i);
        if (pair == nullptr)
            continue;
        if (pair->legacyXOffset != 0.0f)
            pair->ApplyLegacyXOffset();
        const std::int32_t key = KerningKeyOf(pair->firstGlyph, pair->secondGlyph);
        if (kerning->ContainsKey(key))
        {
            // -1 means not asked yet, 0 warn, 1 stay quiet. The answer is kept for the rest of the
            // loop, so the settings are consulted at most once per build.
            if (silenced < 0)
                silenced = WarningsSilenced() ? 1 : 0;
            if (silenced == 0)
                Warn("TMP_FontAsset '" + fontName + "': the kerning pair (" +
                     std::to_string(pair->firstGlyph) + ", " + std::to_string(pair->secondGlyph) +
                     ") is listed more than once; the first is kept.");
            continue;
        }
        kerning->Add(key, pair);
    }
    kerningLookup = kerning;

    // A wrapper without its engine object (made outside the engine) has no name: it hashes as empty.
    hashCode = TMP_TextTools::StringHash(RazezAraruz::Object::IsAlive(this) ? get_name() : nullptr);
    // A missing or destroyed material hashes like a null string, so its name is never asked for.
    materialHashCode = RazezAraruz::Object::IsAlive(material)
                           ? TMP_TextTools::StringHash(material->get_name())
                           : TMP_TextTools::StringHash(nullptr);
}

// A stable sort by code: records with equal codes keep their order, and that decides which one
// BuildCharacterTable keeps. A null record sorts as code 0. The result goes into a new list, so
// anyone holding the old one sees no change.
void TMP_FontAsset::SortGlyphRecords()
{
    if (glyphList == nullptr || glyphList->GetCount() == 0)
        return;
    // The native vector holds plain pointers; the glyphs stay referenced by glyphList until the
    // new list has taken them over.
    std::vector<TMP_Glyph*> sorted(glyphList->Data(), glyphList->Data() + glyphList->GetCount());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TMP_Glyph* a, const TMP_Glyph* b)
                     {
                         const std::int32_t ia = a != nullptr ? a->id : 0;
                         const std::int32_t ib = b != nullptr ? b->id : 0;
                         return ia < ib;
                     });
    scripting::List<TMP_Glyph*>* copy =
        scripting::List<TMP_Glyph*>::New(static_cast<std::int32_t>(sorted.size()));
    for (TMP_Glyph* glyph : sorted)
        copy->Add(glyph);
    glyphList = copy;
}

// Looks only at a table already built and never builds one, so it answers false for a font not
// used yet. The overload with fallbacks does build it.
bool TMP_FontAsset::HasCharacter(std::int32_t character)
{
    return characterLookup != nullptr && characterLookup->ContainsKey(character);
}

// Asks the font itself, then its fallbacks, then the global fallbacks from the settings and last
// the settings' default font, and stops at the first that has the character.
bool TMP_FontAsset::HasCharacter(char16_t character, bool searchFallbacks)
{
    TMP_GlyphLookup* lookup = get_characterLookup();
    if (lookup == nullptr)
        return false;
    const std::int32_t code = character;
    if (lookup->ContainsKey(code))
        return true;
    if (!searchFallbacks)
        return false;
    // Starts with this font and is shared by all the stages below, so a font listed both as its
    // own and as a global fallback is examined once.
    Examined examined{this};
    if (fallbackFontAssets != nullptr)
        for (std::int32_t i = 0; i < fallbackFontAssets->GetCount(); ++i)
        {
            TMP_FontAsset* fallback = fallbackFontAssets->GetItem(i);
            if (fallback == nullptr)
                break;
            if (HasCharacterInFallbacks(fallback, code, examined))
                return true;
        }
    if (TMP_Settings* settings = TMP_Settings::TryGetCurrent())
    {
        scripting::List<TMP_FontAsset*>* global = settings->m_GlobalFallbackFonts;
        if (global != nullptr)
            for (std::int32_t i = 0; i < global->GetCount(); ++i)
            {
                TMP_FontAsset* fallback = global->GetItem(i);
                if (fallback == nullptr)
                    break;
                if (fallback->get_characterLookup() == nullptr)
                    continue;
                if (HasCharacterInFallbacks(fallback, code, examined))
                    return true;
            }
        TMP_FontAsset* defaultFont = settings->m_DefaultFont;
        // The last stage, so its answer is the final one; a default font without a table counts as
        // not having the character.
        if (defaultFont != nullptr)
            return defaultFont->get_characterLookup() != nullptr &&
                   HasCharacterInFallbacks(defaultFont, code, examined);
    }
    return false;
}

// Tests each UTF-16 unit by itself, so a surrogate pair counts as two characters. Null in the list
// means there was no table to test against; otherwise the list is new and holds a missing unit as
// often as it occurs. An empty text gives true with an empty list.
bool TMP_FontAsset::HasCharacters(scripting::String* text, scripting::List<char16_t>** missing)
{
    if (characterLookup == nullptr)
    {
        *missing = nullptr;
        return false;
    }
    *missing = scripting::List<char16_t>::New();
    const char16_t* units = scripting::StringChars(text);
    for (std::int32_t i = 0; i < scripting::StringLength(text); ++i)
        if (!characterLookup->ContainsKey(units[i]))
            (*missing)->Add(units[i]);
    return (*missing)->GetCount() == 0;
}

// Stops at the first missing unit and makes no list, for callers that need only the answer.
bool TMP_FontAsset::HasCharacters(scripting::String* text)
{
    if (characterLookup == nullptr)
        return false;
    const char16_t* units = scripting::StringChars(text);
    for (std::int32_t i = 0; i < scripting::StringLength(text); ++i)
        if (!characterLookup->ContainsKey(units[i]))
            return false;
    return true;
}

// Gives one unit per record in list order, with 0 for a null record, so positions match the glyph
// list.
scripting::String* TMP_FontAsset::GetCharacters(TMP_FontAsset* font)
{
    std::u16string units;
    scripting::List<TMP_Glyph*>* glyphs = font->glyphList;
    for (std::int32_t i = 0; glyphs != nullptr && i < glyphs->GetCount(); ++i)
    {
        TMP_Glyph* glyph = glyphs->GetItem(i);
        units.push_back(static_cast<char16_t>(glyph != nullptr ? glyph->id : 0));
    }
    return scripting::StringNewUtf16(units.data(), units.size());
}

// Unlike GetCharacters, this keeps the full 32-bit codes. A font without a glyph list gives an
// empty array.
scripting::Array* TMP_FontAsset::GetCharacterCodes(TMP_FontAsset* font)
{
    scripting::List<TMP_Glyph*>* glyphs = font->glyphList;
    const std::size_t count = glyphs != nullptr ? static_cast<std::size_t>(glyphs->GetCount()) : 0;
    scripting::Array* codes =
        scripting::collections::NewStorage(scripting::collections::ElementClassOf<std::int32_t>(), count);
    for (std::size_t i = 0; i < count; ++i)
    {
        TMP_Glyph* glyph = glyphs->GetItem(static_cast<std::int32_t>(i));
        scripting::ArrayData<std::int32_t>(codes)[i] = glyph != nullptr ? glyph->id : 0;
    }
    return codes;
}

// Hundreds select the entry: 400 to 499 give index 4, and 999 gives 9. The length is checked
// because the array may be shorter than the one Construct made; on false the output is left
// untouched.
bool TMP_FontAsset::TryGetFontWeights(std::int32_t weight, TMP_FontWeights& out)
{
    if (weight < 0 || weight > 999 || scripting::ArrayLength(fontWeights) < kFontWeightCount)
        return false;
    out = scripting::ArrayData<TMP_FontWeights>(fontWeights)[weight / 100];
    return true;
}

TMP_FontAsset* TMP_FontFallbackSearch::SearchForGlyph(TMP_FontAsset* font, std::int32_t character,
                                                      TMP_Glyph** glyph)
{
    // Emptied once here and not in Search, which calls itself and relies on the marks made so far.
    Searched()->Clear();
    return Search(font, character, glyph);
}

// Does not empty the visited list: fallbacks already reached by the single-font search before it
// are not walked again. For a new character that other overload therefore has to come first, or
// marks from the previous one would hide fonts. The marks apply to fallbacks only; each font
// listed here is searched until one has the character.
TMP_FontAsset* TMP_FontFallbackSearch::SearchForGlyph(scripting::List<TMP_FontAsset*>* fonts,
                                                      std::int32_t character, TMP_Glyph** glyph)
{
    *glyph = nullptr;
    Searched();
    for (std::int32_t i = 0; fonts != nullptr && i < fonts->GetCount(); ++i)
        if (TMP_FontAsset* found = Search(fonts->GetItem(i), character, glyph))
            return found;
    return nullptr;
}
} // namespace TextMesh

using TextMesh::FallbackSearchStatics;
using TextMesh::FontAssetStatics;
using TextMesh::TMP_Asset;
using TextMesh::TMP_FaceInfo;
using TextMesh::TMP_FontAsset;
using TextMesh::TMP_FontAssetCreationSettings;
using TextMesh::TMP_FontAssetKind;
using TextMesh::TMP_FontFallbackSearch;
using TextMesh::TMP_FontWeights;
using TextMesh::TMP_Glyph;

namespace TextMesh
{
// The member table is included outside the registration body first, to define what the second
// inclusion registers. Each type below that has a table follows this pair.
#define SCRIPTING_MEMBERS_DEFINE TMP_Asset
#include "Managed/TextMesh/Assets/TMP_Asset.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_Asset, TextMesh::kTextMeshUtilityNamespace, "TMP_Asset",
                TextMesh::kTextMeshUtilityFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_Asset.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_FaceInfo
#include "Managed/TextMesh/Assets/TMP_FaceInfo.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_FaceInfo, TextMesh::kTextMeshUtilityNamespace, "TMP_FaceInfo",
                TextMesh::kTextMeshUtilityFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_FaceInfo.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_Glyph
#include "Managed/TextMesh/Assets/TMP_Glyph.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_Glyph, TextMesh::kTextMeshUtilityNamespace, "TMP_Glyph",
                TextMesh::kTextMeshUtilityFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_Glyph.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_FontWeights
#include "Managed/TextMesh/Assets/TMP_FontWeights.members.inc"
} // namespace TextMesh

// A value type, so the weights array holds the structs themselves; TryGetFontWeights reads them
// straight out of the array data.
SCRIPTING_VALUE_TYPE(TMP_FontWeights, TextMesh::kTextMeshUtilityNamespace, "TMP_FontWeights",
                     TextMesh::kTextMeshUtilityFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout |
                  scripting::kTypeSerializable);
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_FontWeights.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_FontAssetCreationSettings
#include "Managed/TextMesh/Assets/TMP_FontAssetCreationSettings.members.inc"
} // namespace TextMesh

SCRIPTING_VALUE_TYPE(TMP_FontAssetCreationSettings, TextMesh::kTextMeshUtilityNamespace,
                     "TMP_FontAssetCreationSettings", TextMesh::kTextMeshUtilityFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout |
                  scripting::kTypeSerializable);
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_FontAssetCreationSettings.members.inc"
}

// Registered by name alone: it has no member table and sets no flags.
SCRIPTING_VALUE_TYPE(TMP_FontAssetKind, TextMesh::kTextMeshUtilityNamespace, "TMP_FontAssetKind",
                     TextMesh::kTextMeshUtilityFileName)
{
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_FontAsset
#include "Managed/TextMesh/Assets/TMP_FontAsset.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_FontAsset, TextMesh::kTextMeshUtilityNamespace, "TMP_FontAsset",
                TextMesh::kTextMeshUtilityFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_FontAsset.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_FontFallbackSearch
#include "Managed/TextMesh/Assets/TMP_FontFallbackSearch.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_FontFallbackSearch, TextMesh::kTextMeshUtilityNamespace, "TMP_FontFallbackSearch",
                TextMesh::kTextMeshUtilityFileName)
{
    // Abstract and sealed together is how .NET marks a static class: it can be neither
    // instantiated nor derived from.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_FontFallbackSearch.members.inc"
}
