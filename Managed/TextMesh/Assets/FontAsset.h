#pragma once
// The signed-distance-field font asset and its records.
// - TMP_Asset: what font and sprite assets share, a scriptable asset: the hash of its name, its
//   default material and the hash of that material's name (both set by BuildCharacterTable).
// - TMP_FaceInfo (reference): the face metrics, in atlas pixels at pointSize.
// - TMP_Glyph: a text element of the atlas (TextElement.h) with nothing added.
// - TMP_FontWeights (value): the alternate typefaces of one weight.
// - TMP_FontAssetCreationSettings (value): what the data builder made the font from, copied whole.
// - TMP_FontAsset: the face, the atlas, the glyph records, the kerning table, fallback fonts,
//   alternate typefaces per hundred of weight and the simulated bold and italic constants. The
//   character and kerning lookups are the only derived state, built by BuildCharacterTable on
//   first use and rebuilt by each call, with the synthesised space, no-break space, zero-width
//   space, word joiner, line feed (and carriage return) and tab.
// - TMP_FontFallbackSearch: the glyph search through fallbacks with one visited list per code.
//
// Data from player data is not trusted: a face with a point size that is not a positive finite
// number gets no lookup; a glyph with a negative or non-finite size or metric, or whose rectangle
// grown by the atlas padding leaves the atlas, stays out of the lookup (one warning naming the font
// per build); past kMaxFontGlyphs glyph records or kMaxFontKerningPairs kerning pairs the rest is
// ignored with a warning; a weight table shorter than ten entries has no alternates.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/TextMesh/Assets/KerningTable.h"
#include "Managed/TextMesh/Assets/TextElement.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Texture2D;
}

namespace TextMesh
{
inline constexpr std::int32_t kMaxFontGlyphs = 65536;
inline constexpr std::int32_t kMaxFontKerningPairs = 1048576;
inline constexpr std::int32_t kFontWeightCount = 10;

struct TMP_Asset : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(TMP_Asset, RazezAraruz::ScriptableObject)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_Asset.members.inc"
};

struct TMP_FaceInfo : scripting::Object
{
    SCRIPTING_OBJECT(TMP_FaceInfo, scripting::Object)

    static TMP_FaceInfo* New();

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_FaceInfo.members.inc"
};

struct TMP_Glyph : TMP_TextElement
{
    SCRIPTING_OBJECT(TMP_Glyph, TMP_TextElement)

    // A zeroed record.
    static TMP_Glyph* New();

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_Glyph.members.inc"
};

struct TMP_FontAsset;

struct TMP_FontWeights
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_FontWeights.members.inc"
};

struct TMP_FontAssetCreationSettings
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_FontAssetCreationSettings.members.inc"
};

enum class TMP_FontAssetKind : std::int32_t
{
    Default = 0,
    SDF = 1,
};

using TMP_GlyphLookup = scripting::Dictionary<std::int32_t, TMP_Glyph*>;
using TMP_KerningLookup = scripting::Dictionary<std::int32_t, TMP_KerningPair*>;

struct TMP_FontAsset : TMP_Asset
{
    SCRIPTING_OBJECT(TMP_FontAsset, TMP_Asset)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_FontAsset.members.inc"

    TMP_FaceInfo* get_faceInfo()
    {
        return faceInfo;
    }
    void SetFaceInfo(TMP_FaceInfo* value)
    {
        faceInfo = value;
    }
    // The records (each copied, scale 1) ordered by code; characterSet keeps the given order.
    void SetGlyphRecords(scripting::Array* glyphs);
    TMP_KerningTable* get_kerningTable()
    {
        return kerningTable;
    }
    void SetKerningTable(TMP_KerningTable* value)
    {
        kerningTable = value;
    }
    TMP_KerningLookup* get_kerningLookup()
    {
        return kerningLookup;
    }
    TMP_FontAssetCreationSettings get_creationSettings() const
    {
        return creationSettings;
    }
    void set_creationSettings(TMP_FontAssetCreationSettings value)
    {
        creationSettings = value;
    }
    // Built on first read; null while the asset has no usable face.
    TMP_GlyphLookup* get_characterLookup();

    // False until the lookup is built (no build here).
    bool HasCharacter(std::int32_t character);
    bool HasCharacter(char16_t character)
    {
        return HasCharacter(static_cast<std::int32_t>(character));
    }
    // Builds the lookup when needed; searchFallbacks walks the own, the global and the default
    // font's fallbacks, each font at most once.
    bool HasCharacter(char16_t character, bool searchFallbacks);
    // Whether the own lookup (not built here) has every unit of the text; `missing` gets the lacking
    // units in order (null when the lookup was never built).
    bool HasCharacters(scripting::String* text, scripting::List<char16_t>** missing);
    bool HasCharacters(scripting::String* text);
    // Each record's code as one UTF-16 unit, in list order.
    static scripting::String* GetCharacters(TMP_FontAsset* font);
    // int[]: each record's code, in list order.
    static scripting::Array* GetCharacterCodes(TMP_FontAsset* font);

    // The weight entry serving `weight` (0 to 999); false outside that range, without a full table or
    // without the entry.
    bool TryGetFontWeights(std::int32_t weight, TMP_FontWeights& out);
};

struct TMP_FontFallbackSearch : scripting::Object
{
    SCRIPTING_OBJECT(TMP_FontFallbackSearch, scripting::Object)

    // Starts a new search for the code: the font itself, then its fallbacks depth first.
    static TMP_FontAsset* SearchForGlyph(TMP_FontAsset* font, std::int32_t character, TMP_Glyph** glyph);
    // Continues the search the single-font form began for the same code over each font of the list.
    static TMP_FontAsset* SearchForGlyph(scripting::List<TMP_FontAsset*>* fonts, std::int32_t character,
                                         TMP_Glyph** glyph);

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_FontFallbackSearch.members.inc"
};
} // namespace TextMesh

SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_FontWeights)
SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_FontAssetCreationSettings)
SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_FontAssetKind)
