// The array-sizing pre-pass of both text components: the records the walk writes (tags, sprites,
// case styles, fallbacks, replacements, uncounted spaces), the material references and their
// 16,383-character cap, the preferred pass's early return, the record array's shrink floor, the mesh
// buffers' growth and the sub-meshes of extra materials, made and emptied.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Managed/TextMesh/TextComponents/SubMesh.h"
#include "Managed/TextMesh/TextComponents/SubMeshUI.h"
#include "Managed/TextMesh/TextComponents/Tests/TextSizingTestSupport.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using TextMesh::TMP_CharacterInfo;
using TextMesh::TMP_SubMesh;
using TextMesh::TMP_SubMeshUI;
using TextMesh::TMP_TextElementKind;
using TextMesh::TMP_UIText;
using TextMesh::TMP_WorldText;

// Every test here drives the pass through the inherited Size helper, whose result is the number of
// records written, and then reads the component's arrays directly. Those arrays can be replaced by
// the next pass, so pointers and references into them hold only until the following Size call.
class TextArraySizingTest : public TextSizingTest
{
protected:
    // Joins the characters of the first count records so that a whole text can be compared at
    // once. The count must not exceed what the last pass wrote, because each index goes to Record
    // unchecked here.
    static std::u16string Characters(TextMesh::TMP_TextBase* text, std::int32_t count)
    {
        std::u16string out;
        for (std::int32_t i = 0; i < count; ++i)
            out += Record(text, i).character;
        return out;
    }
};

// The pre-pass's first run in a process makes the class records and lookups it keeps.
class TextArraySizingWarmUp : public enginetests::WarmUpRun<TextSizingTest>
{
protected:
    // One short text takes a letter, a code outside the basic range and a sprite tag through a
    // single pass. The checks for null only skip a step, so a failed creation does not dereference
    // a null component.
    void Exercise() override
    {
        TMP_UIText* text = NewText<TMP_UIText>();
        if (text != nullptr)
            Size(text, u"a\x4E00<sprite index=0>");
        // This component is added by hand and SizeTextArrays is called on it directly, so the pass
        // also runs once without the set-up that NewText and Size give.
        TMP_UIText* bare = AddScriptTo<TMP_UIText>(NewObject("Bare"));
        if (bare != nullptr)
            bare->SizeTextArrays(Codes(u"a"));
    }
};

void RunTextArraySizingWarmUp()
{
    TextArraySizingWarmUp warm;
    warm.Run();
}

// The call in the initialiser does the work: it runs during static initialisation, so the warm-up
// is registered before main starts the tests.
const bool g_TextArraySizingWarmUpAdded = enginetests::AddTestWarmUp(&RunTextArraySizingWarmUp);

TEST_F(TextArraySizingTest, TheWalkWritesOneRecordPerElement)
{
    // Each row pairs an input with the records and the material references it must leave. A
    // consumed tag adds no record, a rejected one adds a record for each of its characters, '<'
    // included, and a sprite tag adds exactly one.
    struct Case
    {
        const char* what;
        // Style bits as the rows use them: 8 lower-cases, 16 upper-cases and 32 is small caps,
        // whose records also hold upper-case letters.
        std::int32_t fontStyle;
        std::u16string codes;
        std::u16string characters;                 // the records' characters
        std::vector<TMP_TextElementKind> kinds;    // empty: all glyphs
        // Reference 0 exists even when nothing uses it: the empty text expects {0}, and the lone
        // star expects {0, 1} because its sprite is counted on the second reference. Spaces, tabs
        // and zero-width spaces have records but no count, so "a b" with a zero-width space and a
        // tab gives five records and a count of 2.
        std::vector<std::int32_t> referenceCounts; // per material reference, in order
    };
    const auto G = TMP_TextElementKind::Glyph;
    const auto S = TMP_TextElementKind::Sprite;
    // The sprite row splits its expected string after \xE001 because a hex escape takes every hex
    // digit that follows, and the letter b is one.
    const Case cases[] = {
        {"an empty text", 0, u"", u"", {}, {0}},
        {"a rejected tag is characters, '<' included", 0, u"a<b", u"a<b", {}, {3}},
        {"an unknown tag is characters", 0, u"<zz>", u"<zz>", {}, {4}},
        {"a style tag is consumed", 0, u"<b>ab</b>", u"ab", {}, {2}},
        {"a sprite tag is one record",
         0,
         u"a<sprite index=1>b",
         u"a\xE001"
         u"b",
         {G, S, G},
         {2, 1}},
        {"the upper-case style", 16, u"aB1", u"AB1", {}, {3}},
        {"the lower-case style", 8, u"aB", u"ab", {}, {2}},
        {"small caps set only in the configured style", 32, u"aB", u"AB", {}, {2}},
        {"spaces and zero-width spaces are not counted", 0, u"a b\u200B\t", u"a b\u200B\t", {}, {2}},
        {"a code of the fallback font", 0, u"a\u0436", u"a\u0436", {}, {1, 1}},
        {"U+2605 from the default sprite set", 0, u"\u2605", u"\u2605", {S}, {0, 1}},
    };
    for (const Case& c : cases)
    {
        // A new text for each row keeps the style, references and sub-meshes of one row from
        // affecting the next.
        TMP_UIText* text = NewText<TMP_UIText>();
        ASSERT_NE(text, nullptr);
        text->m_FontStyle = c.fontStyle;
        const std::int32_t count = Size(text, c.codes);
        // A fatal check, since the loops below use count to index both the records and the row's
        // kinds. A row that lists kinds must list one for each character.
        ASSERT_EQ(count, static_cast<std::int32_t>(c.characters.size())) << c.what;
        EXPECT_EQ(Characters(text, count), c.characters) << c.what;
        for (std::int32_t i = 0; i < count; ++i)
        {
            const TMP_TextElementKind kind = c.kinds.empty() ? G : c.kinds[static_cast<std::size_t>(i)];
            EXPECT_EQ(Record(text, i).elementType, kind) << c.what << " at " << i;
        }
        ASSERT_EQ(text->m_TextInfo->materialCount, static_cast<std::int32_t>(c.referenceCounts.size()))
            << c.what;
        for (std::size_t k = 0; k < c.referenceCounts.size(); ++k)
            EXPECT_EQ(Reference(text, static_cast<std::int32_t>(k)).referenceCount, c.referenceCounts[k])
                << c.what << ": reference " << k;
        // An empty kinds list counts as zero sprites, which agrees with its meaning of all glyphs.
        EXPECT_EQ(text->m_TextInfo->spriteCount,
                  static_cast<std::int32_t>(std::count(c.kinds.begin(), c.kinds.end(), S)))
            << c.what;
    }
}

// The four characters spread over three references: the two letters on 0 with the text's own font,
// U+0436 on 1 with the fallback font, and U+2605 on 2 with the sprite set. An extra material's
// reference index is also its slot in the sub-mesh and mesh buffer arrays, which is what the loop
// over k relies on.
TEST_F(TextArraySizingTest, FallbacksAndSpritesGetTheirOwnReferencesAndSubMeshes)
{
    TMP_UIText* text = NewText<TMP_UIText>();
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(Size(text, u"a\u0436\u2605b"), 4);
    // A reference into the record array. It is last used before the second Size call at the end of
    // the test, which may replace that array.
    const TMP_CharacterInfo& serif = Record(text, 1);
    EXPECT_EQ(serif.fontAsset, m_Serif);
    EXPECT_EQ(serif.material, m_Serif->material);
    EXPECT_EQ(serif.materialReferenceIndex, 1);
    EXPECT_TRUE(Reference(text, 1).isFallbackMaterial);
    EXPECT_EQ(Reference(text, 1).fallbackMaterial, m_Sans->material) << "the material it falls back from";
    EXPECT_EQ(Record(text, 3).fontAsset, m_Sans) << "the font returns after the fallback";
    EXPECT_EQ(Record(text, 3).materialReferenceIndex, 0);

    const TMP_CharacterInfo& star = Record(text, 2);
    EXPECT_EQ(star.elementType, TMP_TextElementKind::Sprite);
    EXPECT_EQ(star.spriteAsset, m_Sprites);
    EXPECT_EQ(star.spriteIndex, 2);
    EXPECT_EQ(star.materialReferenceIndex, 2);
    EXPECT_EQ(Reference(text, 2).material, m_Sprites->material);

    // One sub-mesh per extra material, each with its material and a mesh buffer on its own mesh.
    auto* subMeshes = scripting::ArrayData<TMP_SubMeshUI*>(text->m_SubMeshes);
    EXPECT_EQ(subMeshes[0], nullptr) << "the text draws material 0 itself";
    for (std::int32_t k = 1; k <= 2; ++k)
    {
        ASSERT_TRUE(RazezAraruz::Object::IsAlive(subMeshes[k])) << k;
        EXPECT_EQ(subMeshes[k]->get_sharedMaterial(), Reference(text, k).material) << k;
        EXPECT_EQ(text->m_TextInfo->MeshBuffers()[k].mesh, subMeshes[k]->get_mesh()) << k;
        // Each character takes four vertices, so one character and one spare make 2 x 4 = 8.
        EXPECT_EQ(scripting::ArrayLength(text->m_TextInfo->MeshBuffers()[k].vertices), 8u)
            << "one character and one spare: " << k;
    }
    EXPECT_EQ(subMeshes[1]->get_fallbackMaterial(), m_Serif->material);
    EXPECT_EQ(subMeshes[3], nullptr);
    EXPECT_EQ(text->m_TextInfo->MeshBuffers()[0].mesh, text->m_Mesh) << "material 0 on the text's mesh";

    // A later text reuses the sub-meshes.
    TMP_SubMeshUI* first = subMeshes[1];
    // Without the star the fallback font still comes second, so slot 1 is needed again and must
    // hold the same object, not a new one.
    ASSERT_EQ(Size(text, u"\u0436"), 1);
    EXPECT_EQ(scripting::ArrayData<TMP_SubMeshUI*>(text->m_SubMeshes)[1], first);
}

TEST_F(TextArraySizingTest, AFontTagGivesAWorldSubMeshAndAnEmptyTextZeroesIt)
{
    // The font tag below loads its asset by name, so the serif font has to be among the resources
    // before the pass runs.
    AddResource("fonts/serif", m_Serif);
    TMP_WorldText* text = NewText<TMP_WorldText>();
    ASSERT_NE(text, nullptr);
    // Both font tags are consumed, leaving two records: a on reference 0 and x on reference 1.
    ASSERT_EQ(Size(text, u"a<font=\"Serif\">x</font>"), 2);
    EXPECT_EQ(Record(text, 1).fontAsset, m_Serif);
    EXPECT_EQ(Record(text, 1).materialReferenceIndex, 1);
    EXPECT_FALSE(Reference(text, 1).isFallbackMaterial) << "chosen by a tag, not a fallback";
    ASSERT_EQ(text->m_TextInfo->materialCount, 2);
    TMP_SubMesh* subMesh = scripting::ArrayData<TMP_SubMesh*>(text->m_SubMeshes)[1];
    ASSERT_TRUE(RazezAraruz::Object::IsAlive(subMesh));
    EXPECT_EQ(subMesh->get_sharedMaterial(), m_Serif->material);

    // Mark the buffer so that the empty text's clearing shows.
    TextMesh::TMP_MeshInfo& buffer = text->m_TextInfo->MeshBuffers()[1];
    auto* positions = scripting::ArrayData<RazezAraruz::Vector3>(buffer.vertices);
    // The values are non-zero so that the zeros expected later can only come from the clearing,
    // not from a buffer that was never written.
    positions[0] = RazezAraruz::Vector3{1.0f, 2.0f, 3.0f};
    ASSERT_EQ(Size(text, u""), 0);
    EXPECT_EQ(text->m_TextInfo->materialCount, 1);
    EXPECT_EQ(scripting::ArrayData<TMP_SubMesh*>(text->m_SubMeshes)[1], subMesh) << "sub-meshes stay";
    // The pointer is fetched again because the pass may have replaced the vertex array, and the
    // old pointer would then show stale data.
    positions = scripting::ArrayData<RazezAraruz::Vector3>(text->m_TextInfo->MeshBuffers()[1].vertices);
    EXPECT_EQ(positions[0].x, 0.0f);
    EXPECT_EQ(positions[0].z, 0.0f);
}

// Both codes are absent from the font and its fallbacks. The rows follow the order of choice: the
// configured replacement, with 0 meaning 9633 (U+25A1), then a space if the font lacks that glyph
// too. Only the last resort warns, once for each missing character, unless the settings silence
// it.
TEST_F(TextArraySizingTest, AMissingCodeBecomesTheReplacementOrASpaceWithOneWarningEach)
{
    struct Case
    {
        const char* what;
        std::int32_t configured; // the settings' replacement
        bool fontHasReplacement;
        bool silenced;
        std::u16string expected;
        std::size_t warnings;
    };
    const Case cases[] = {
        {"9633 by default", 0, true, false, u"a\u25A1\u25A1", 0},
        {"the configured replacement", '?', false, false, u"a??", 0},
        {"a space when the replacement is missing too", 0, false, false, u"a  ", 2},
        {"no warning when the settings silence them", 0, false, true, u"a  ", 0},
    };
    for (const Case& c : cases)
    {
        m_Settings->m_MissingCharacterReplacement = c.configured;
        m_Settings->m_SilenceMissingCharacterWarnings = c.silenced;
        // The font is cut down to a space, a and ?, with 9633 added only for the rows that want
        // it, so each row controls which replacement can be found.
        m_Sans->glyphList->Clear();
        for (const std::int32_t code : {32, 97, 63})
        {
            TextMesh::TMP_Glyph* glyph = TextMesh::TMP_Glyph::New();
            glyph->id = code;
            glyph->x = glyph->y = 10;
            glyph->width = glyph->height = glyph->xAdvance = glyph->scale = 1;
            m_Sans->glyphList->Add(glyph);
        }
        if (c.fontHasReplacement)
        {
            TextMesh::TMP_Glyph* glyph = TextMesh::TMP_Glyph::New();
            glyph->id = 9633;
            glyph->x = glyph->y = 10;
            glyph->width = glyph->height = glyph->xAdvance = glyph->scale = 1;
            m_Sans->glyphList->Add(glyph);
        }
        // The table is built from the glyph list, so the rebuild has to follow the last Add;
        // otherwise lookups would still see the previous row's glyphs.
        m_Sans->BuildCharacterTable();
        TMP_UIText* text = NewText<TMP_UIText>();
        ASSERT_NE(text, nullptr);
        // Capturing starts after the font and the text are set up, so only messages from the pass
        // itself are counted.
        LogCapture capture;
        ASSERT_EQ(Size(text, u"a\u4E00\u4E01"), 3) << c.what;
        // The pass writes the replacement back into the input codes as well as into the records,
        // so both are compared with the same string. The codes are 32-bit and are narrowed to 16
        // bits for this, which loses nothing for the values used here.
        const std::int32_t* codes = scripting::ArrayData<std::int32_t>(text->m_CharCodes);
        EXPECT_EQ(std::u16string(codes, codes + 3) == c.expected, true)
            << c.what << ": the codes are rewritten";
        EXPECT_EQ(Characters(text, 3), c.expected) << c.what;
        EXPECT_EQ(capture.Count("The character with code "), c.warnings) << c.what;
        // 19968 is U+4E00 in decimal. The second missing code prints as 19969, so exactly one of
        // the two warnings matches.
        EXPECT_EQ(capture.Count("19968"), c.warnings == 0 ? 0u : 1u) << c.what << ": the code is named";
        EXPECT_NE(Record(text, 1).textElement, nullptr) << c.what << ": every element has a glyph";
    }
}

TEST_F(TextArraySizingTest, AReferenceTakes16383CountedCharactersAndTheNextGoesToACopy)
{
    // One count sits exactly on the cap and the other is one past it, which shows that the limit
    // is inclusive.
    for (const std::int32_t count : {16383, 16384})
    {
        TMP_WorldText* text = NewText<TMP_WorldText>();
        ASSERT_NE(text, nullptr);
        // Spaces between the letters count for nothing.
        std::u16string codes(static_cast<std::size_t>(count), u'a');
        codes += u"    ";
        // The four trailing spaces get records too, so 16,383 letters return 16,387, while the
        // reference count below stays at 16,383.
        ASSERT_EQ(Size(text, codes), count + 4);
        if (count == 16383)
        {
            EXPECT_EQ(text->m_TextInfo->materialCount, 1);
            EXPECT_EQ(Reference(text, 0).referenceCount, 16383);
            continue;
        }
        ASSERT_EQ(text->m_TextInfo->materialCount, 2);
        EXPECT_EQ(Reference(text, 0).referenceCount, 16383);
        EXPECT_EQ(Reference(text, 1).referenceCount, 1);
        RazezAraruz::Material* copy = Reference(text, 1).material;
        ASSERT_TRUE(RazezAraruz::Object::IsAlive(copy));
        // The pass created this material, so it is handed to the fixture's tracking, unlike the
        // font's own material.
        Track(copy);
        EXPECT_NE(copy->GetInstanceID(), m_Sans->material->GetInstanceID());
        // Records are indexed from 0, so 16383 is the 16,384th letter, the first one over the cap,
        // and 16384 is the first space after it.
        EXPECT_EQ(Record(text, 16383).materialReferenceIndex, 1);
        EXPECT_EQ(Record(text, 16383).material, copy);
        EXPECT_EQ(Record(text, 16384).materialReferenceIndex, 1) << "the spaces follow the copy";
        EXPECT_TRUE(RazezAraruz::Object::IsAlive(scripting::ArrayData<TMP_SubMesh*>(text->m_SubMeshes)[1]));
    }
}

TEST_F(TextArraySizingTest, APreferredPassReturnsTheCountAndSizesNothing)
{
    TMP_UIText* text = NewText<TMP_UIText>();
    ASSERT_NE(text, nullptr);
    // An ordinary pass first, to give the state that the preferred pass must leave alone: one
    // material, no sub-mesh and a known number of mesh buffers.
    ASSERT_EQ(Size(text, u"ab"), 2);
    const std::size_t buffers = scripting::ArrayLength(text->m_TextInfo->meshInfo);
    text->m_InPreferredPass = true;
    // Cleared beforehand so that finding it true afterwards proves that the pass set it.
    text->m_ParseRequired = false;
    // The middle character needs the fallback font, so an ordinary pass would store two materials
    // and make a sub-mesh. Here only the records show the second font.
    EXPECT_EQ(Size(text, u"a\u0436b"), 3);
    EXPECT_TRUE(text->m_ParseRequired) << "the component's own input is converted again";
    EXPECT_FALSE(text->m_InPreferredPass);
    EXPECT_EQ(text->m_TextInfo->materialCount, 1) << "not stored";
    EXPECT_EQ(scripting::ArrayLength(text->m_TextInfo->meshInfo), buffers);
    EXPECT_EQ(scripting::ArrayData<TMP_SubMeshUI*>(text->m_SubMeshes)[1], nullptr) << "no sub-mesh made";
    EXPECT_EQ(Record(text, 1).fontAsset, m_Serif) << "the records are written";
}

TEST_F(TextArraySizingTest, RecordsShrinkOnlyWithMoreThan256SpareAndNeverBelow256)
{
    struct Step
    {
        std::int32_t characters;
        std::size_t records; // the array's length after the pass
    };
    // The steps run in order on one text, and each starts from the length the last one left. At 10
    // characters 1,014 of 1,024 records are spare, so the array shrinks, but only to 256. At 200
    // the 512 left by the step before have 312 spare, again more than 256. The last step grows to
    // 1,538, which is not a power of two.
    const Step steps[] = {
        {3, 8},     {600, 1024}, {800, 1024}, // 224 spare: kept
        {10, 256},                            // the floor
        {300, 512}, {200, 256},  {1500, 1538},
    };
    TMP_UIText* text = NewText<TMP_UIText>();
    ASSERT_NE(text, nullptr);
    for (const Step& step : steps)
    {
        ASSERT_EQ(Size(text, std::u16string(static_cast<std::size_t>(step.characters), u'a')),
                  step.characters);
        EXPECT_EQ(scripting::ArrayLength(text->m_TextInfo->characterInfo), step.records)
            << "after " << step.characters << " characters";
    }
}

TEST_F(TextArraySizingTest, MeshBuffersGrowByPowersOfTwoAndShrinkOnlyFarTooLarge)
{
    struct Step
    {
        std::int32_t characters;
        std::size_t vertices;
    };
    // Lengths are in vertices, four to a character, and each step depends on the one before. For
    // 2000 characters (2000 + 256) x 4 = 9,024. At 1800, 9,024 - 7,200 leaves 1,824 spare and the
    // buffer shrinks; at 1990, 8,224 - 7,960 leaves 264 and it stays. These rows place the shrink
    // threshold only somewhere between those two.
    const Step steps[] = {
        {3, 16},      // a new buffer: 3 + 1 characters
        {10, 64},     // too small: 16 characters
        {12, 64},     // fits
        {2000, 9024}, // 2000 + 256 characters
        {1800, 8224}, // 1,824 spare vertices: 1800 + 256 characters
        {1990, 8224}, // 264 spare vertices: kept
        {100, 1024},  // 256 characters at least
    };
    TMP_WorldText* text = NewText<TMP_WorldText>();
    ASSERT_NE(text, nullptr);
    for (const Step& step : steps)
    {
        ASSERT_EQ(Size(text, std::u16string(static_cast<std::size_t>(step.characters), u'a')),
                  step.characters);
        EXPECT_EQ(scripting::ArrayLength(text->m_TextInfo->MeshBuffers()[0].vertices), step.vertices)
            << "after " << step.characters << " characters";
    }
}

TEST_F(TextArraySizingTest, AUISubMeshFollowsTheTextsPivotAndLosesItsCanvasMeshWhenUnused)
{
    TMP_UIText* text = NewText<TMP_UIText>();
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(Size(text, u"\u0436"), 1);
    TMP_SubMeshUI* subMesh = scripting::ArrayData<TMP_SubMeshUI*>(text->m_SubMeshes)[1];
    ASSERT_TRUE(RazezAraruz::Object::IsAlive(subMesh));
    RazezAraruz::RectTransform* rect = text->get_rectTransform();
    ASSERT_NE(rect, nullptr);
    // The pivot changes after the sub-mesh exists, so the next pass has to copy it to an existing
    // object. The two values differ, which would expose swapped axes, and both are exact in
    // binary, so the float comparisons need no tolerance.
    rect->set_pivot(RazezAraruz::Vector2{0.25f, 0.75f});
    ASSERT_EQ(Size(text, u"\u0436"), 1);
    EXPECT_EQ(subMesh->get_rectTransform()->get_pivot().x, 0.25f);
    EXPECT_EQ(subMesh->get_rectTransform()->get_pivot().y, 0.75f);
    // Emptied without an error when its material is no longer in use.
    ASSERT_EQ(Size(text, u"a"), 1);
    // Dropping back to one material leaves the sub-mesh object alive, so only its contents go.
    EXPECT_EQ(text->m_TextInfo->materialCount, 1);
    EXPECT_TRUE(RazezAraruz::Object::IsAlive(subMesh));
}
TEST_F(TextArraySizingTest, TheLinkedTextIsEmptiedBeforeTheWalk)
{
    TMP_UIText* text = NewText<TMP_UIText>();
    TMP_UIText* linked = NewText<TMP_UIText>();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(linked, nullptr);
    // The linked text starts with content of its own, so finding it empty after the pass shows
    // that sizing the first text cleared it.
    linked->set_text(scripting::StringNew("overflow"));
    text->m_LinkedText = linked;
    ASSERT_EQ(Size(text, u"ab"), 2);
    EXPECT_TRUE(scripting::StringEqualsUtf8(linked->get_text(), "")) << "the overflow starts again";
}

TEST_F(TextArraySizingTest, AComponentOutsideAnyObjectSizesItsRecordsOnly)
{
    // Creates the script object without attaching it to anything, so the constructor, the font and
    // the material have to be supplied by hand here.
    auto* text = static_cast<TMP_UIText*>(scripting::ObjectNew(TMP_UIText::ManagedClass()));
    ASSERT_NE(text, nullptr);
    text->Construct();
    text->m_FontAsset = m_Sans;
    text->m_SharedMaterial = m_Sans->material;
    ASSERT_EQ(Size(text, u"a\u0436"), 2);
    // The fallback is still found and its reference stored; only the sub-mesh, which would need an
    // object of its own under the text, is left out.
    EXPECT_EQ(text->m_TextInfo->materialCount, 2);
    EXPECT_EQ(Record(text, 1).fontAsset, m_Serif);
    EXPECT_EQ(scripting::ArrayData<TMP_SubMeshUI*>(text->m_SubMeshes)[1], nullptr)
        << "no object to hang it on";
    // The mesh may not exist for a component like this one, so it is tracked only when it is
    // alive.
    if (RazezAraruz::Object::IsAlive(text->m_Mesh))
        Track(text->m_Mesh);
}
} // namespace
} // namespace uitests
