// The font asset: its defaults, the character table with its synthesised records and face
// completions, the kerning lookup, glyph records and faces from untrusted data, the character tests
// with and without fallbacks, the fallback glyph search, the weight table and the kerning table's
// editing operations.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/TextMesh/Assets/FontAsset.h"
#include "Managed/TextMesh/Assets/KerningTable.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/Assets/Tests/AssetsTestSupport.h"
#include "Managed/TextMesh/Assets/TextMeshAssetNames.h"
#include "Managed/TextMesh/Materials/Tests/TextMaterialTestSupport.h"
#include "Managed/TextMesh/Materials/TextMeshMaterialNames.h"
#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using TextMesh::TMP_FaceInfo;
using TextMesh::TMP_FontAsset;
using TextMesh::TMP_FontFallbackSearch;
using TextMesh::TMP_FontWeights;
using TextMesh::TMP_Glyph;
using TextMesh::TMP_GlyphValueRecord;
using TextMesh::TMP_KerningPair;
using TextMesh::TMP_KerningTable;

// Values no usable record may hold. NaN fails every ordered comparison and infinity passes a plain
// "greater than zero", so the tests try both.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The order matters, since the tests fill this by position: {'H', 40, 10, 20, 30, 1, 33, 22, 1} is
// a 20 x 30 rectangle at (40, 10) with offsets 1 and 33, advance 22 and scale 1.
struct GlyphValues
{
    std::int32_t id;
    float x, y, width, height, xOffset, yOffset, xAdvance, scale;
};

// Builds fonts in memory on top of the material fixture, with a resource manager in place for the
// tests that load settings or a default font.
class TextMeshFontAssetTest : public WithResources<TextMaterialTest>
{
protected:
    static TMP_Glyph* Glyph(const GlyphValues& v)
    {
        TMP_Glyph* g = TMP_Glyph::New();
        g->id = v.id;
        g->x = v.x;
        g->y = v.y;
        g->width = v.width;
        g->height = v.height;
        g->xOffset = v.xOffset;
        g->yOffset = v.yOffset;
        g->xAdvance = v.xAdvance;
        g->scale = v.scale;
        return g;
    }
    // A glyph of the code inside a 256 x 256 atlas.
    static TMP_Glyph* PlainGlyph(std::int32_t id, float advance = 20.0f)
    {
        // Covers 10 to 22 across and 10 to 40 down, so the face's padding of 5 still leaves it
        // well inside the atlas.
        return Glyph({id, 10, 10, 12, 30, 1, 28, advance, 1});
    }

    // A font "Name" at point size 48 (ascender 40, descender -10, atlas 256 x 256, padding 5) with
    // the glyph records in the given order.
    TMP_FontAsset* NewFont(const char* name, const std::vector<TMP_Glyph*>& glyphs)
    {
        // The character lookup is not built here, so a test can still change the face, the
        // material or the kerning table before its first query.
        auto* font = RazezAraruz::ScriptableObject::CreateInstance<TMP_FontAsset>();
        Track(font);
        font->set_name(scripting::StringNew(name));
        font->SetFaceInfo(NewTestFace(name));
        font->glyphList = scripting::List<TMP_Glyph*>::New();
        for (TMP_Glyph* glyph : glyphs)
            font->glyphList->Add(glyph);
        font->SetKerningTable(TMP_KerningTable::New());
        return font;
    }
    static void AddFallback(TMP_FontAsset* font, TMP_FontAsset* fallback)
    {
        // The list is made on the first fallback; fonts that never get one are tested without it.
        if (font->fallbackFontAssets == nullptr)
            font->fallbackFontAssets = scripting::List<TMP_FontAsset*>::New();
        font->fallbackFontAssets->Add(fallback);
    }
    // Null means either that the font has no lookup or that the code is not in it. Asking for the
    // lookup builds it when needed, so a test can call this straight after NewFont.
    static TMP_Glyph* Lookup(TMP_FontAsset* font, std::int32_t code)
    {
        TMP_Glyph* glyph = nullptr;
        if (font->get_characterLookup() == nullptr || !font->get_characterLookup()->TryGetValue(code, glyph))
            return nullptr;
        return glyph;
    }
};

// Ten entries give one for each hundred of weight, from 0 to 900; the weight test below relies on
// that size.
TEST_F(TextMeshFontAssetTest, ANewAssetHasTheStyleDefaultsAndTenWeightEntries)
{
    auto* font = RazezAraruz::ScriptableObject::CreateInstance<TMP_FontAsset>();
    Track(font);
    EXPECT_EQ(font->boldStyle, 0.75f);
    EXPECT_EQ(font->boldSpacing, 7.0f);
    EXPECT_EQ(font->italicStyle, 35);
    EXPECT_EQ(font->tabSize, 10);
    EXPECT_EQ(font->regularStyle, 0.0f);
    EXPECT_EQ(scripting::ArrayLength(font->fontWeights), 10u);
    // Without face metrics no lookup is ever built.
    font->BuildCharacterTable();
    EXPECT_EQ(font->get_characterLookup(), nullptr);
    // Even the searching form, which builds the lookup on demand, has to answer false for a font
    // with no face.
    EXPECT_FALSE(font->HasCharacter(u'A', true));
    EXPECT_FALSE(font->HasCharacters(scripting::StringNew("A")));
}

TEST_F(TextMeshFontAssetTest, AFontWithoutSpaceTabOrLineFeedGetsThemSynthesised)
{
    // Neither record is a space, tab or line feed, so all the control codes checked below must be
    // made from the face. 'H' has a vertical offset of 33, which the cap height is checked
    // against.
    TMP_FontAsset* font = NewFont("Plain", {PlainGlyph('A'), Glyph({'H', 40, 10, 20, 30, 1, 33, 22, 1})});
    ASSERT_NE(font->get_characterLookup(), nullptr);

    // With ascender 40, descender -10 and point size 48 the expected values are 40 / 5 = 8, 40 +
    // 10 = 50 and 48 / 4 = 12.
    TMP_Glyph* space = Lookup(font, 32);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->id, 32);
    EXPECT_EQ(space->width, 8.0f);     // ascender / 5
    EXPECT_EQ(space->height, 50.0f);   // ascender - descender
    EXPECT_EQ(space->yOffset, 40.0f);  // ascender
    EXPECT_EQ(space->xAdvance, 12.0f); // point size / 4
    EXPECT_EQ(space->scale, 1.0f);

    struct Copied
    {
        std::int32_t code;
        float width, xAdvance;
    };
    // These are the no-break space, the zero width space and the word joiner. The first takes the
    // space's width and advance; the other two take neither but keep its height.
    for (const Copied& c : {Copied{160, 8, 12}, Copied{8203, 0, 0}, Copied{8288, 0, 0}})
    {
        SCOPED_TRACE(c.code);
        TMP_Glyph* glyph = Lookup(font, c.code);
        ASSERT_NE(glyph, nullptr);
        // Has to be a separate object: zeroing the advance of a shared record would make the
        // ordinary space zero wide too.
        EXPECT_NE(glyph, space);
        EXPECT_EQ(glyph->id, 32); // a copy of the space record
        EXPECT_EQ(glyph->width, c.width);
        EXPECT_EQ(glyph->xAdvance, c.xAdvance);
        EXPECT_EQ(glyph->height, 50.0f);
    }

    TMP_Glyph* lineFeed = Lookup(font, 10);
    ASSERT_NE(lineFeed, nullptr);
    EXPECT_EQ(lineFeed->width, 10.0f);
    EXPECT_EQ(lineFeed->xAdvance, 0.0f);
    EXPECT_EQ(lineFeed->height, 50.0f);
    // The carriage return shares the line feed's record, unlike the copies of the space above.
    EXPECT_EQ(Lookup(font, 13), lineFeed);

    TMP_Glyph* tab = Lookup(font, 9);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->xAdvance, 120.0f);            // 10 spaces
    // The gap is the space's advance less its width, 12 - 8 = 4. Ten spaces have nine gaps between
    // them, so the width is 80 + 36 = 116.
    EXPECT_EQ(tab->width, 8.0f * 10 + 4.0f * 9); // spaces' width and the gaps between them
    EXPECT_EQ(font->faceInfo->tabWidth, 120.0f);
    // Completions: cap height from 'H', strikethrough from it, scale 1.
    EXPECT_EQ(font->faceInfo->capHeight, 33.0f);
    // The strikethrough is the cap height divided by 2.5, here 13.2.
    EXPECT_EQ(font->faceInfo->strikethroughOffset, 33.0f / 2.5f);
    EXPECT_EQ(font->faceInfo->scale, 1.0f);
    // The synthesised records live only in the lookup.
    EXPECT_EQ(font->glyphList->GetCount(), 2);
}

// A font that brings its own records keeps their advances, and only gaps in them are filled in.
TEST_F(TextMeshFontAssetTest, OwnSpaceLineFeedAndTabAreKeptAndNoCarriageReturnIsAdded)
{
    // The space has no size and scale 0, and only its advance of 14 is set, so each other value
    // checked below must come from the build.
    TMP_FontAsset* font =
        NewFont("Own", {Glyph({32, 0, 0, 0, 0, 0, 0, 14, 0}), Glyph({10, 0, 0, 0, 0, 0, 0, 0, 1}),
                        Glyph({9, 0, 0, 0, 0, 0, 0, 70, 1})});
    TMP_Glyph* space = Lookup(font, 32);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->width, 14.0f); // its advance
    EXPECT_EQ(space->height, 50.0f);
    EXPECT_EQ(space->yOffset, 40.0f);
    EXPECT_EQ(space->scale, 1.0f);
    // The carriage return is added only along with a synthesised line feed; a font with its own
    // line feed gets none.
    EXPECT_EQ(Lookup(font, 13), nullptr);
    EXPECT_EQ(Lookup(font, 9)->xAdvance, 70.0f);
    // The tab width follows the font's own tab, 70, and not ten spaces, which would be 140.
    EXPECT_EQ(font->faceInfo->tabWidth, 70.0f);
}

// The two records differ in advance, 20 and 99, but the test compares the objects themselves, so
// the lookup must hold the listed record and not a copy.
TEST_F(TextMeshFontAssetTest, TheFirstRecordOfACodeWinsAndAZeroScaleReadsOne)
{
    TMP_Glyph* first = Glyph({'A', 10, 10, 12, 30, 1, 28, 20, 0});
    TMP_Glyph* second = PlainGlyph('A', 99);
    TMP_FontAsset* font = NewFont("Twice", {first, second});
    EXPECT_EQ(Lookup(font, 'A'), first);
    // The zero scale is replaced in the listed record itself, not only in the lookup.
    EXPECT_EQ(first->scale, 1.0f);
}

// The order of the calls is the point of this test: the forms without a search flag never build
// the lookup, so they answer false until some other call has built it.
TEST_F(TextMeshFontAssetTest, HasCharacterAnswersFalseUntilTheLookupIsBuilt)
{
    TMP_FontAsset* font = NewFont("Late", {PlainGlyph('A')});
    EXPECT_FALSE(font->HasCharacter(std::int32_t{'A'}));
    EXPECT_FALSE(font->HasCharacter(u'A'));
    scripting::List<char16_t>* missing = nullptr;
    EXPECT_FALSE(font->HasCharacters(scripting::StringNew("A"), &missing));
    // Without a lookup no list of missing characters is made, so a caller cannot take a null list
    // to mean that nothing is missing.
    EXPECT_EQ(missing, nullptr);
    // The searching form builds first.
    EXPECT_TRUE(font->HasCharacter(u'A', false));
    EXPECT_TRUE(font->HasCharacter(std::int32_t{'A'}));
    // The space is found because the build synthesised it, though the font lists only 'A'.
    EXPECT_TRUE(font->HasCharacters(scripting::StringNew("A A")));
    EXPECT_FALSE(font->HasCharacters(scripting::StringNew("ABBA"), &missing));
    ASSERT_NE(missing, nullptr);
    // Each occurrence is reported, in text order: "ABBA" lists B twice.
    ASSERT_EQ(missing->GetCount(), 2);
    EXPECT_EQ(missing->GetItem(0), u'B');
    EXPECT_EQ(missing->GetItem(1), u'B');
}

TEST_F(TextMeshFontAssetTest, LegacyKerningBecomesAnAdvanceAndADuplicateKeyKeepsTheFirst)
{
    TMP_FontAsset* font = NewFont("Kerned", {PlainGlyph('A'), PlainGlyph('V')});
    // AddKerningPair answers 0 when it adds the pair and -1 when the pair is already there.
    ASSERT_EQ(font->kerningTable->AddKerningPair('A', 'V', -2.5f), 0);
    TMP_KerningPair* duplicate = TMP_KerningPair::New();
    duplicate->Construct('A', 'V', -9.0f);
    // Added straight to the list, since AddKerningPair would refuse a second pair for the same
    // codes.
    font->kerningTable->kerningPairs->Add(duplicate);
    // Created before the build, so that the warning logged during it is counted.
    LogCapture logs;
    font->BuildCharacterTable();
    TMP_KerningPair* pair = nullptr;
    ASSERT_TRUE(font->get_kerningLookup()->TryGetValue(TextMesh::KerningKeyOf('A', 'V'), pair));
    EXPECT_EQ(pair, font->kerningTable->kerningPairs->GetItem(0));
    // The pair was given a single offset; the build must have carried it over as the first glyph's
    // advance.
    EXPECT_EQ(pair->firstGlyphAdjustments.xAdvance, -2.5f);
    EXPECT_EQ(font->get_kerningLookup()->GetCount(), 1);
    EXPECT_EQ(logs.Count("the kerning pair (65, 86) is listed more than once"), 1u);
    // The first code sits in the low 16 bits and the second above it: 65 + 86 * 65536 = 5636161.
    EXPECT_EQ(TextMesh::KerningKeyOf('A', 'V'), 'A' + ('V' << 16));
}

// A null kerning table must still give a lookup that is empty but not null, so callers can query
// it without a check.
TEST_F(TextMeshFontAssetTest, AFontWithoutAKerningTableHasAnEmptyKerningLookup)
{
    TMP_FontAsset* font = NewFont("Bare", {PlainGlyph('A')});
    font->SetKerningTable(nullptr);
    font->BuildCharacterTable();
    ASSERT_NE(font->get_kerningLookup(), nullptr);
    EXPECT_EQ(font->get_kerningLookup()->GetCount(), 0);
}

// Each case spoils one value of an otherwise good record and sits beside a good 'A', which must
// survive in the same font.
TEST_F(TextMeshFontAssetTest, UnusableGlyphRecordsStayOutWithOneWarningNamingTheFont)
{
    struct Case
    {
        const char* what;
        GlyphValues values;
    };
    // The edge cases miss by one with the padding of 5: 4 - 5 = -1 on the left and at the top, 240
    // + 12 + 5 = 257 on the right, and 222 + 30 + 5 = 257 at the bottom.
    const Case cases[] = {
        {"non-finite width", {'B', 10, 10, kNaN, 30, 1, 28, 20, 1}},
        {"negative height", {'C', 10, 10, 12, -1, 1, 28, 20, 1}},
        {"infinite advance", {'D', 10, 10, 12, 30, 1, 28, kInf, 1}},
        {"non-finite bearing", {'E', 10, 10, 12, 30, kNaN, 28, 20, 1}},
        {"negative scale", {'F', 10, 10, 12, 30, 1, 28, 20, -1}},
        {"padding leaves the left edge", {'G', 4, 10, 12, 30, 1, 28, 20, 1}},
        {"padding leaves the top edge", {'H', 10, 4, 12, 30, 1, 28, 20, 1}},
        {"leaves the right edge", {'I', 240, 10, 12, 30, 1, 28, 20, 1}},
        {"leaves the bottom edge", {'J', 10, 222, 12, 30, 1, 28, 20, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new font for every case, so each build sees exactly one unusable record and the
        // warning's count of 1 is exact.
        TMP_FontAsset* font = NewFont("Broken Font", {PlainGlyph('A'), Glyph(c.values)});
        LogCapture logs;
        font->BuildCharacterTable();
        EXPECT_NE(Lookup(font, 'A'), nullptr);
        EXPECT_EQ(Lookup(font, c.values.id), nullptr);
        EXPECT_EQ(logs.Count("TMP_FontAsset 'Broken Font': 1 glyph record(s)"), 1u);
    }
    // Just inside every edge with the padding: kept.
    TMP_FontAsset* font = NewFont("Edge", {Glyph({'K', 5, 5, 246, 246, 0, 0, 1, 1})});
    // A capture of its own, because the cases above have logged the same warning. The record spans
    // 5 - 5 = 0 to 5 + 246 + 5 = 256, which touches every edge without crossing.
    LogCapture logs;
    font->BuildCharacterTable();
    EXPECT_NE(Lookup(font, 'K'), nullptr);
    EXPECT_EQ(logs.Count("glyph record"), 0u);
}

TEST_F(TextMeshFontAssetTest, AFaceWithoutAPositivePointSizeGetsNoLookup)
{
    // Zero and the negative size fail a test for "positive", NaN fails any comparison, and
    // infinity has to be refused on its own account.
    for (float pointSize : {0.0f, -12.0f, kNaN, kInf})
    {
        SCOPED_TRACE(pointSize);
        TMP_FontAsset* font = NewFont("Sizeless", {PlainGlyph('A')});
        font->faceInfo->pointSize = pointSize;
        LogCapture logs;
        EXPECT_EQ(font->get_characterLookup(), nullptr);
        EXPECT_FALSE(font->HasCharacter(u'A', true));
        // At least one and not exactly one: with no lookup to keep, each of the two queries may
        // try the build and warn again.
        EXPECT_GE(logs.Count("TMP_FontAsset 'Sizeless': the face's point size"), 1u);
    }
}

TEST_F(TextMeshFontAssetTest, GlyphRecordsPastTheLimitAreIgnoredWithAWarning)
{
    std::vector<TMP_Glyph*> glyphs;
    // The bound is inclusive, so this makes one record more than the limit. The records have no
    // area and sit at (0, 0); they are expected in the lookup although the padding would reach
    // past the edge.
    for (std::int32_t i = 0; i <= TextMesh::kMaxFontGlyphs; ++i)
        glyphs.push_back(Glyph({i + 100, 0, 0, 0, 0, 0, 0, 1, 1}));
    TMP_FontAsset* font = NewFont("Huge", glyphs);
    LogCapture logs;
    font->BuildCharacterTable();
    // Codes start at 100, so the last one kept is 65635 and the one dropped is 65636.
    EXPECT_NE(Lookup(font, 100 + TextMesh::kMaxFontGlyphs - 1), nullptr);
    EXPECT_EQ(Lookup(font, 100 + TextMesh::kMaxFontGlyphs), nullptr);
    EXPECT_EQ(logs.Count("those past 65536 are ignored"), 1u);
}

TEST_F(TextMeshFontAssetTest, KerningPairsPastTheLimitAreIgnoredWithAWarning)
{
    TMP_FontAsset* font = NewFont("Dense", {PlainGlyph('A')});
    // 1,048,577 distinct pairs: (first, second) over 1,024 x 1,025 codes, in key order of the list.
    for (std::int32_t i = 0; i <= TextMesh::kMaxFontKerningPairs; ++i)
    {
        TMP_KerningPair* pair = TMP_KerningPair::New();
        // The remainder is the first code and the quotient the second, so index 1048575 gives
        // (1023, 1023), the last pair kept, and index 1048576 gives (0, 1024), the one dropped.
        pair->Construct(static_cast<std::uint32_t>(i % 1024), static_cast<std::uint32_t>(i / 1024), 1.0f);
        // Appended directly, so the table's own check for duplicates plays no part; the pairs are
        // distinct by construction.
        font->kerningTable->kerningPairs->Add(pair);
    }
    LogCapture logs;
    font->BuildCharacterTable();
    EXPECT_EQ(font->get_kerningLookup()->GetCount(), TextMesh::kMaxFontKerningPairs);
    TMP_KerningPair* pair = nullptr;
    EXPECT_TRUE(font->get_kerningLookup()->TryGetValue(TextMesh::KerningKeyOf(1023, 1023), pair));
    EXPECT_FALSE(font->get_kerningLookup()->TryGetValue(TextMesh::KerningKeyOf(0, 1024), pair));
    EXPECT_EQ(logs.Count("1048577 kerning pairs; those past 1048576 are ignored"), 1u);
}

// Two orders are checked at once: the glyph list must come out sorted by code, while the character
// set keeps the order in which the records were given.
TEST_F(TextMeshFontAssetTest, SetGlyphRecordsCopiesSortsAndKeepsTheGivenOrderInTheCharacterSet)
{
    TMP_FontAsset* font = NewFont("Set", {});
    scripting::Array* records = scripting::collections::NewStorage(TMP_Glyph::ManagedClass(), 3);
    const std::int32_t codes[] = {'C', 'A', 'B'};
    // Scale 3 is given on purpose: the stored records must read 1 whatever the source says.
    for (std::size_t i = 0; i < 3; ++i)
        scripting::ArraySetReference(records, i, Glyph({codes[i], 0, 0, 1, 1, 0, 0, 1, 3}));
    font->SetGlyphRecords(records);
    ASSERT_EQ(font->glyphList->GetCount(), 3);
    EXPECT_EQ(font->faceInfo->characterCount, 3);
    for (std::int32_t i = 0; i < 3; ++i)
    {
        // Given as C, A, B, the list must read A, B, C, so place i holds 'A' + i.
        EXPECT_EQ(font->glyphList->GetItem(i)->id, 'A' + i);
        EXPECT_EQ(font->glyphList->GetItem(i)->scale, 1.0f);
        EXPECT_NE(font->glyphList->GetItem(i),
                  scripting::ArrayGetReference(records, static_cast<std::size_t>(2 - i)));
        EXPECT_EQ(scripting::ArrayData<std::int32_t>(font->characterSet)[i], codes[i]);
    }
    // Both listings follow the sorted glyph list and not the given order.
    EXPECT_TRUE(scripting::StringEqualsUtf8(TMP_FontAsset::GetCharacters(font), "ABC"));
    scripting::Array* listed = TMP_FontAsset::GetCharacterCodes(font);
    ASSERT_EQ(scripting::ArrayLength(listed), 3u);
    EXPECT_EQ(scripting::ArrayData<std::int32_t>(listed)[2], 'C');
}

TEST_F(TextMeshFontAssetTest, PaddingComesFromTheMaterialAndTheHashesFromTheNames)
{
    RazezAraruz::Shader* shader = NewShader("Text SDF", {TextMesh::kGradientScalePropertyName});
    RazezAraruz::Material* material = NewMaterial(shader);
    material->set_name(scripting::StringNew("Face Material"));
    // A gradient scale of 6 is expected to give a padding of 5.
    Set(material, TextMesh::kGradientScalePropertyName, 6.0f);
    TMP_FontAsset* font = NewFont("Hashed", {PlainGlyph('A')});
    // Clears the padding NewTestFace sets, so the 5 checked below can only come from the material.
    font->faceInfo->atlasPadding = 0;
    font->material = material;
    font->BuildCharacterTable();
    EXPECT_EQ(font->faceInfo->atlasPadding, 5.0f);
    // Both hashes are filled in by the build, from the names of the font and of its material.
    EXPECT_EQ(font->hashCode, TextMesh::TMP_TextTools::StringHash(scripting::StringNew("Hashed")));
    EXPECT_EQ(font->materialHashCode,
              TextMesh::TMP_TextTools::StringHash(scripting::StringNew("Face Material")));
}

// A search that did not remember the fonts it had walked would go round between these two for
// ever. 'z' is in neither font, so it forces a full walk.
TEST_F(TextMeshFontAssetTest, FontsThatListEachOtherAsFallbacksEndEverySearch)
{
    TMP_FontAsset* a = NewFont("A", {PlainGlyph('a')});
    TMP_FontAsset* b = NewFont("B", {PlainGlyph('b')});
    AddFallback(a, b);
    AddFallback(b, a);
    EXPECT_TRUE(a->HasCharacter(u'b', true));
    // The same code without the search flag: only the font's own lookup counts, and fallbacks stay
    // out of it.
    EXPECT_FALSE(a->HasCharacter(u'b', false));
    EXPECT_FALSE(a->HasCharacter(u'z', true));
    EXPECT_TRUE(b->HasCharacter(u'a', true));

    TMP_Glyph* glyph = nullptr;
    EXPECT_EQ(TMP_FontFallbackSearch::SearchForGlyph(a, 'b', &glyph), b);
    EXPECT_EQ(glyph, Lookup(b, 'b'));
    EXPECT_EQ(TMP_FontFallbackSearch::SearchForGlyph(a, 'z', &glyph), nullptr);
    // A miss also clears the output, which still pointed at B's glyph from the search above.
    EXPECT_EQ(glyph, nullptr);
    // The cast picks the overload for a single font, since a bare nullptr would fit the list
    // overload as well.
    EXPECT_EQ(TMP_FontFallbackSearch::SearchForGlyph(static_cast<TMP_FontAsset*>(nullptr), 'a', &glyph),
              nullptr);
}

// A search that starts at a font forgets the fonts walked before, while one that starts at a list
// carries on from them. A caller can so try a text's font first and the global list next without
// walking shared fallbacks twice.
TEST_F(TextMeshFontAssetTest, TheListSearchDoesNotWalkAFallbackTheSingleSearchWalked)
{
    TMP_FontAsset* text = NewFont("Text", {PlainGlyph('t')});
    TMP_FontAsset* shared = NewFont("Shared", {PlainGlyph('s')});
    TMP_FontAsset* global = NewFont("Global", {PlainGlyph('g')});
    AddFallback(text, shared);
    AddFallback(global, shared);
    auto* list = scripting::List<TMP_FontAsset*>::New();
    list->Add(global);

    TMP_Glyph* glyph = nullptr;
    EXPECT_EQ(TMP_FontFallbackSearch::SearchForGlyph(text, 'x', &glyph), nullptr);
    // Give the shared font the code now: the continued search has already walked it for 'x'.
    shared->glyphList->Add(PlainGlyph('x'));
    // The glyph list alone is not searched; the rebuild puts 'x' into the lookup, so the miss that
    // follows can only come from the record of walked fonts.
    shared->BuildCharacterTable();
    EXPECT_EQ(TMP_FontFallbackSearch::SearchForGlyph(list, 'x', &glyph), nullptr);
    // A new single-font search starts over and finds it.
    EXPECT_EQ(TMP_FontFallbackSearch::SearchForGlyph(text, 'x', &glyph), shared);
    // Global was walked by the earlier list search. It is found now because the single search in
    // between started the record over.
    EXPECT_EQ(TMP_FontFallbackSearch::SearchForGlyph(list, 'g', &glyph), global);
}

TEST_F(TextMeshFontAssetTest, HasCharacterSearchesTheGlobalFallbacksAndTheDefaultFont)
{
    auto* settings = RazezAraruz::ScriptableObject::CreateInstance<TextMesh::TMP_Settings>();
    Track(settings);
    // The settings have to be listed under the path they are loaded from, or the search would find
    // no global fallbacks and no default font.
    AddResource("textmesh/settings", settings);
    TMP_FontAsset* own = NewFont("Own", {PlainGlyph('o')});
    TMP_FontAsset* global = NewFont("Global", {PlainGlyph('g')});
    TMP_FontAsset* fallbackOfDefault = NewFont("Deep", {PlainGlyph('d')});
    TMP_FontAsset* defaultFont = NewFont("Default", {PlainGlyph('f')});
    AddFallback(defaultFont, fallbackOfDefault);
    settings->m_GlobalFallbackFonts = scripting::List<TMP_FontAsset*>::New();
    settings->m_GlobalFallbackFonts->Add(global);
    settings->m_DefaultFont = defaultFont;
    // One code for each stage: the font itself, the global fallbacks, the default font, and the
    // default font's own fallback.
    for (char16_t code : {u'o', u'g', u'f', u'd'})
        EXPECT_TRUE(own->HasCharacter(code, true)) << static_cast<char>(code);
    EXPECT_FALSE(own->HasCharacter(u'q', true));
}

TEST_F(TextMeshFontAssetTest, TheDefaultFontAssetIsLoadedFromTheResources)
{
    TMP_FontAsset* font = NewFont("Default SDF", {PlainGlyph('A')});
    AddResource("fonts/default sdf", font);
    // Asked twice, since the second answer must be the same font whether it is kept or loaded
    // again.
    EXPECT_EQ(TMP_FontAsset::get_defaultFontAsset(), font);
    EXPECT_EQ(TMP_FontAsset::get_defaultFontAsset(), font);
}

TEST_F(TextMeshFontAssetTest, WeightEntriesServeHundredsFromZeroTo999)
{
    TMP_FontAsset* font = NewFont("Weighted", {});
    TMP_FontAsset* bold = NewFont("Bold", {});
    // The entry is the weight divided by 100, so 700 to 799 all read entry 7.
    scripting::ArrayData<TMP_FontWeights>(font->fontWeights)[7].regularTypeface = bold;
    struct Case
    {
        std::int32_t weight;
        bool found;
        TMP_FontAsset* regular;
    };
    // 400 is found with no typeface, which differs from a weight that is not found. -1 needs its
    // own check, since -1 / 100 is 0 in integer division and would pass for entry 0.
    for (const Case& c :
         {Case{700, true, bold}, Case{799, true, bold}, Case{400, true, nullptr}, Case{-1, false, nullptr},
          Case{1000, false, nullptr}, Case{-100000, false, nullptr}})
    {
        SCOPED_TRACE(c.weight);
        TMP_FontWeights weights{};
        EXPECT_EQ(font->TryGetFontWeights(c.weight, weights), c.found);
        EXPECT_EQ(weights.regularTypeface, c.regular);
    }
    // A table of nine entries is refused as a whole: weight 100 would read entry 1, which exists,
    // yet the answer must be false.
    font->fontWeights =
        scripting::collections::NewStorage(scripting::collections::ElementClassOf<TMP_FontWeights>(), 9);
    TMP_FontWeights weights{};
    EXPECT_FALSE(font->TryGetFontWeights(100, weights));
}

TEST_F(TextMeshFontAssetTest, TheKerningTableAddsRemovesAndSortsPairs)
{
    TMP_KerningTable* table = TMP_KerningTable::New();
    // On an empty table the default pair has code 0 on both sides.
    table->AddDefaultKerningPair();
    ASSERT_EQ(table->kerningPairs->GetCount(), 1);
    EXPECT_EQ(table->kerningPairs->GetItem(0)->firstGlyph, 0u);
    EXPECT_EQ(table->AddKerningPair('V', 'A', -3), 0);
    // The pair (V, A) is present already, so nothing is added and the offset stays -3. The order
    // of the codes counts: (A, V) below is another pair.
    EXPECT_EQ(table->AddKerningPair('V', 'A', -5), -1);
    const TMP_GlyphValueRecord first{1, 2, 3, 4};
    const TMP_GlyphValueRecord second{0, 0, -1, 0};
    EXPECT_EQ(table->AddGlyphPairAdjustmentRecord('A', first, 'V', second), 0);
    // Both ways of adding share one check, so a pair added with an offset also blocks an
    // adjustment record for the same codes.
    EXPECT_EQ(table->AddGlyphPairAdjustmentRecord('V', first, 'A', second), -1);
    EXPECT_EQ(table->AddKerningPair('A', 'T', -1), 0);
    table->AddDefaultKerningPair(); // copies the last pair's codes and offset
    ASSERT_EQ(table->kerningPairs->GetCount(), 5);
    EXPECT_EQ(table->kerningPairs->GetItem(4)->secondGlyph, static_cast<std::uint32_t>('T'));
    EXPECT_EQ(table->kerningPairs->GetItem(4)->legacyXOffset, -1.0f);

    // No pair has this first code, so the call must leave the table as it was.
    table->RemoveKerningPair(-1, 'T');
    EXPECT_EQ(table->kerningPairs->GetCount(), 5);
    table->RemoveKerningPair('A', 'T'); // the first of the two
    EXPECT_EQ(table->kerningPairs->GetCount(), 4);
    table->SortKerningPairs();
    // Sorted by the first code, then by the second. The copy of (A, T) that the removal left
    // behind is still there.
    const std::uint32_t expected[][2] = {{0, 0}, {'A', 'T'}, {'A', 'V'}, {'V', 'A'}};
    for (std::int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(table->kerningPairs->GetItem(i)->firstGlyph, expected[i][0]);
        EXPECT_EQ(table->kerningPairs->GetItem(i)->secondGlyph, expected[i][1]);
    }
    // The adjustments moved with their pair: (A, V) still has the 4 it was added with.
    EXPECT_EQ(table->kerningPairs->GetItem(2)->firstGlyphAdjustments.yAdvance, 4.0f);
    table->RemoveKerningPairAt(0);
    EXPECT_EQ(table->kerningPairs->GetCount(), 3);
    // Adds field by field: the advances are 3 - 1 = 2 and 4 + 0 = 4.
    const TMP_GlyphValueRecord sum = TMP_GlyphValueRecord::op_Addition(first, second);
    EXPECT_EQ(sum.xAdvance, 2.0f);
    EXPECT_EQ(sum.yAdvance, 4.0f);
}

// The first lookups, kerning table, searched-font list and logged warning make class records that
// stay for the process; made here, before the first test's memory baseline.
class FontAssetWarmUp : public enginetests::WarmUpRun<TextMeshFontAssetTest>
{
protected:
    // Goes through each kind of first use once: a build, a kerning lookup, a fallback search and a
    // logged warning.
    void Exercise() override
    {
        TMP_FontAsset* font = NewFont("WarmUp", {PlainGlyph('A')});
        TMP_FontAsset* fallback = NewFont("WarmUp Fallback", {PlainGlyph('B')});
        AddFallback(font, fallback);
        font->kerningTable->AddKerningPair('A', 'A', 1);
        // Two new pairs have the same codes, so the build below meets a duplicate and logs its
        // warning.
        font->kerningTable->kerningPairs->Add(TMP_KerningPair::New());
        font->kerningTable->kerningPairs->Add(TMP_KerningPair::New());
        LogCapture logs;
        scripting::List<char16_t>* missing = nullptr;
        font->BuildCharacterTable();
        // 'B' is missing from the font itself, so this call also makes the list of missing
        // characters.
        font->HasCharacters(scripting::StringNew("AB"), &missing);
        font->HasCharacter(u'B', true);
        TMP_Glyph* glyph = nullptr;
        TMP_FontFallbackSearch::SearchForGlyph(font, 'B', &glyph);
    }
};
void RunFontAssetWarmUp()
{
    FontAssetWarmUp warm;
    warm.Run();
}
// Initialising this constant registers the warm-up when the program starts; the value itself is
// not read here.
const bool g_FontAssetWarmUpAdded = enginetests::AddTestWarmUp(&RunFontAssetWarmUp);
} // namespace
} // namespace uitests
