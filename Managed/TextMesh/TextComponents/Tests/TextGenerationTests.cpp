// The generation pass on its records: the layout walk's edge cases (empty text, missing font,
// hidden leading characters, small caps, soft hyphen, bold advance both ways, italic shear, tabs and
// fixed spaces, the world text's perspective factor, sprite codes), line breaking (word and
// character breaks, soft hyphens, no-break spans, East Asian rules, spacing, tag line heights, the
// justified tolerance, a line growing taller), automatic sizing and overflow, and the restart of the
// pass as a loop. The test font has point size 48 (scale 1 at size 48): ascender 40, descender -10,
// line gap 10; every glyph is 12 x 30 at offset (1, 28) and advances 20. Expected values are worked
// out by hand from those numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/TextComponents/Tests/TextGenerationTestSupport.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace uitests
{
std::vector<std::string> g_GenerationClears;

// A world text that records how the pass clears its geometry.
struct ClearProbeWorldText : TextMesh::TMP_WorldText
{
    SCRIPTING_OBJECT(ClearProbeWorldText, TextMesh::TMP_WorldText)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/Tests/ClearProbeWorldText.members.inc"
};

inline void ClearProbeWorldText::ClearMeshesProbe()
{
    g_GenerationClears.push_back("clear");
}
inline void ClearProbeWorldText::ClearMeshesAndUploadProbe(bool upload)
{
    g_GenerationClears.push_back(upload ? "clear(true)" : "clear(false)");
}
} // namespace uitests

using TextMesh::TMP_TextBaseMeshVirtuals;
using uitests::ClearProbeWorldText;

namespace uitests
{
#define SCRIPTING_MEMBERS_DEFINE ClearProbeWorldText
#include "Managed/TextMesh/TextComponents/Tests/ClearProbeWorldText.members.inc"
} // namespace uitests

SCRIPTING_CLASS(ClearProbeWorldText, "TextFixture", "ClearProbeWorldText", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/Tests/ClearProbeWorldText.members.inc"
}

namespace uitests
{
namespace
{
using LinePairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

TEST_F(TextGenerationTest, AnEmptyTextClearsAndZeroesThePreferredSizes)
{
    for (const std::u16string& codes : {std::u16string(), std::u16string(u"\0a", 2)})
    {
        TMP_UIText* text = NewLaidText<TMP_UIText>();
        ASSERT_NE(text, nullptr);
        text->m_PreferredWidth = 5.0f;
        text->m_PreferredHeight = 6.0f;
        Generate(text, codes);
        EXPECT_EQ(text->m_PreferredWidth, 0.0f);
        EXPECT_EQ(text->m_PreferredHeight, 0.0f);
        EXPECT_EQ(text->m_TextInfo->characterCount, 0);
    }
}

TEST_F(TextGenerationTest, AMissingFontWarnsAndLeavesTheRecords)
{
    TMP_UIText* text = NewLaidText<TMP_UIText>();
    ASSERT_NE(text, nullptr);
    Generate(text, u"abc");
    ASSERT_EQ(text->m_TextInfo->characterCount, 3);
    const std::int32_t passes = text->m_GenerationPassCount;
    text->m_FontAsset = nullptr;
    LogCapture log;
    text->BuildTextGeometry();
    EXPECT_EQ(log.Count("no font asset"), 1u);
    EXPECT_EQ(text->m_TextInfo->characterCount, 3);
    EXPECT_EQ(text->m_GenerationPassCount, passes);
}

TEST_F(TextGenerationTest, TheLayoutWalkEdgeCases)
{
    struct Case
    {
        const char* what;
        std::u16string codes;
        void (*configure)(TMP_TextBase*);
        void (*check)(TMP_TextBase*);
    };
    const Case cases[] = {
        {"the first three characters hidden", u"abcdef",
         [](TMP_TextBase* t) { t->m_FirstVisibleCharacter = 3; },
         [](TMP_TextBase* t)
         {
             for (std::int32_t n = 0; n < 3; ++n)
             {
                 EXPECT_EQ(Record(t, n).character, u'\u200B');
                 EXPECT_FALSE(Record(t, n).isVisible);
             }
             // No width taken: the fourth starts at the rectangle's left edge.
             EXPECT_NEAR(Record(t, 3).origin, t->get_rectTransform()->get_rect().get_xMin(), kNear);
             EXPECT_NEAR(Record(t, 4).origin - Record(t, 3).origin, 20.0f, kNear);
         }},
        {"small caps", u"a", [](TMP_TextBase* t) { t->m_FontStyle = 32; },
         [](TMP_TextBase* t)
         {
             const TMP_CharacterInfo& c = Record(t, 0);
             EXPECT_EQ(c.character, u'A');
             EXPECT_NEAR(c.scale, 0.8f, kNear);
             EXPECT_NEAR(c.topLeft.y - c.baseline, 28.0f * 0.8f, kNear);
             // The ascender is divided back by 0.8.
             EXPECT_NEAR(c.ascender - c.baseline, 40.0f, kNear);
         }},
        {"a soft hyphen inside a line", u"a\u00ADb", [](TMP_TextBase*) {},
         [](TMP_TextBase* t)
         {
             const TMP_CharacterInfo& h = Record(t, 1);
             EXPECT_NEAR(h.topRight.x - h.topLeft.x, 0.0f, kNear);
             EXPECT_NEAR(Record(t, 2).origin - h.origin, 0.0f, kNear);
             EXPECT_EQ(t->m_TextInfo->Lines()[0].visibleCharacterCount, 2);
         }},
        {"a bold advance", u"ab", [](TMP_TextBase* t) { t->m_FontStyle = 1; },
         [](TMP_TextBase* t) { EXPECT_NEAR(Record(t, 1).origin - Record(t, 0).origin, 22.0f, kNear); }},
        {"a bold advance right to left uses the factor of the character before", u"ab",
         [](TMP_TextBase* t)
         {
             t->m_FontStyle = 1;
             t->m_IsRightToLeft = true;
         },
         [](TMP_TextBase* t)
         {
             // a: pen -20 (factor 1 at the first); b: pen -20 - 22.
             EXPECT_NEAR(Record(t, 1).origin - Record(t, 0).origin, -22.0f, kNear);
         }},
        {"an italic shear", u"a", [](TMP_TextBase* t) { t->m_FontStyle = 2; },
         [](TMP_TextBase* t)
         {
             const TMP_CharacterInfo& c = Record(t, 0);
             // shear 0.2: top edge +5.6, bottom edge -0.4.
             EXPECT_NEAR(c.topLeft.x - c.bottomLeft.x, 6.0f, kNear);
             EXPECT_NEAR(c.aspectRatio, 18.0f / 30.0f, kNear);
         }},
        // The font's tab glyph sets the face's tab width to its advance; here ten glyphs.
        {"a tab goes to the next stop", u"a\tb",
         [](TMP_TextBase* t) { t->m_FontAsset->faceInfo->tabWidth = 200.0f; },
         [](TMP_TextBase* t)
         {
             EXPECT_FALSE(Record(t, 1).isVisible);
             EXPECT_NEAR(Record(t, 2).origin - Record(t, 0).origin, 200.0f, kNear);
             EXPECT_EQ(t->m_TextInfo->spaceCount, 1);
         }},
        {"a figure space and a no-break space", u"a\u2007b\u00A0c", [](TMP_TextBase*) {},
         [](TMP_TextBase* t)
         {
             EXPECT_FALSE(Record(t, 1).isVisible);
             EXPECT_FALSE(Record(t, 3).isVisible);
             EXPECT_NEAR(Record(t, 4).origin - Record(t, 0).origin, 80.0f, kNear);
             EXPECT_EQ(t->m_TextInfo->spaceCount, 2);
             EXPECT_EQ(t->m_TextInfo->Lines()[0].noBreakSpaceCount, 1);
             EXPECT_EQ(t->m_TextInfo->Lines()[0].visibleCharacterCount, 3);
         }},
        {"a sprite from a tag", u"a<sprite index=1>", [](TMP_TextBase*) {},
         [](TMP_TextBase* t)
         {
             EXPECT_EQ(Record(t, 1).elementType, TMP_TextElementKind::Sprite);
             EXPECT_EQ(Record(t, 1).character, static_cast<char16_t>(0xE001));
             EXPECT_NEAR(Record(t, 1).scale, 1.0f, kNear);
             EXPECT_EQ(t->m_TextInfo->spriteCount, 1);
         }},
    };
    m_Gen->boldSpacing = 10.0f;
    m_Gen->italicStyle = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TMP_UIText* text = NewLaidText<TMP_UIText>();
        ASSERT_NE(text, nullptr);
        c.configure(text);
        Generate(text, c.codes);
        ASSERT_GT(text->m_TextInfo->characterCount, 0);
        c.check(text);
    }
}

TEST_F(TextGenerationTest, OnlyThePerspectiveWorldTextScalesByATenth)
{
    struct Case
    {
        bool world;
        bool orthographic;
        float scale;
    };
    for (const Case& c : {Case{true, true, 1.0f}, Case{true, false, 0.1f}, Case{false, false, 1.0f}})
    {
        TMP_TextBase* text = c.world ? static_cast<TMP_TextBase*>(NewLaidText<TMP_WorldText>())
                                     : static_cast<TMP_TextBase*>(NewLaidText<TMP_UIText>());
        ASSERT_NE(text, nullptr);
        text->m_Orthographic = c.orthographic;
        Generate(text, u"ab");
        EXPECT_NEAR(Record(text, 0).scale, c.scale, 1e-5f) << c.world << c.orthographic;
        EXPECT_NEAR(Record(text, 1).origin - Record(text, 0).origin, 20.0f * c.scale, 1e-4f);
    }
}

TEST_F(TextGenerationTest, LinesBreakAtTheirOpportunities)
{
    struct Case
    {
        const char* what;
        std::u16string codes;
        float width;
        LinePairs lines;
        void (*configure)(TextMesh::TMP_BreakRuleSets*, TMP_TextBase*);
    };
    const auto none = [](TextMesh::TMP_BreakRuleSets*, TMP_TextBase*) {};
    const Case cases[] = {
        {"two three-letter words one word wide", u"abc def", 65.0f, {{0, 3}, {4, 6}}, none},
        {"a long word breaks before the character that overflows",
         u"abcdefgh",
         65.0f,
         {{0, 2}, {3, 5}, {6, 7}},
         none},
        {"a no-break span breaks at its spaces once it overflowed",
         u"<nobr>ab cd ef</nobr>",
         65.0f,
         {{0, 2}, {3, 5}, {6, 7}},
         none},
        {"ideographs break between any two", u"\u4E00\u4E01\u4E02\u4E03", 65.0f, {{0, 2}, {3, 3}}, none},
        {"not before a character of the no-break-before set",
         u"\u4E00\u4E01\u4E02\u4E03",
         65.0f,
         {{0, 1}, {2, 3}},
         [](TextMesh::TMP_BreakRuleSets* rules, TMP_TextBase*)
         { rules->noBreakBefore->Add(0x4E03, u'\u4E03'); }},
        {"not after a character of the no-break-after set",
         u"\u4E00\u4E01\u4E02\u4E03",
         65.0f,
         {{0, 1}, {2, 3}},
         [](TextMesh::TMP_BreakRuleSets* rules, TMP_TextBase*)
         { rules->noBreakAfter->Add(0x4E02, u'\u4E02'); }},
        {"a left line wraps at its width", u"abc", 58.0f, {{0, 1}, {2, 2}}, none},
        {"a justified line has 5% more",
         u"abc",
         58.0f,
         {{0, 2}},
         [](TextMesh::TMP_BreakRuleSets*, TMP_TextBase* t) { t->m_Alignment = kTopJustified; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TMP_UIText* text = NewLaidText<TMP_UIText>(c.width);
        ASSERT_NE(text, nullptr);
        text->m_WordWrap = true;
        m_Settings->m_BreakRules = TextMesh::TMP_BreakRuleSets::New();
        c.configure(m_Settings->m_BreakRules, text);
        Generate(text, c.codes);
        EXPECT_EQ(Lines(text), c.lines);
    }
}

TEST_F(TextGenerationTest, AWrappedParagraphsLinesPartitionItAndFit)
{
    const std::u16string paragraph =
        u"the quick brown fox jumps over the lazy dog and keeps running far away until nightfall, "
        u"then rests a while under an enormous oak before going home again";
    struct Case
    {
        std::int32_t alignment;
        float width;
        float tolerance; // the share of the width a line may reach
    };
    for (const Case& c : {Case{kTopLeft, 210.0f, 1.0f}, Case{kTopLeft, 333.0f, 1.0f},
                          Case{kTopJustified, 200.0f, 1.05f}, Case{kTopJustified, 410.0f, 1.05f}})
    {
        SCOPED_TRACE(c.width);
        TMP_UIText* text = NewLaidText<TMP_UIText>(c.width);
        ASSERT_NE(text, nullptr);
        text->m_WordWrap = true;
        text->m_Alignment = c.alignment;
        Generate(text, paragraph);
        const std::int32_t count = text->m_TextInfo->characterCount;
        const std::int32_t lines = text->m_TextInfo->lineCount;
        ASSERT_EQ(count, static_cast<std::int32_t>(paragraph.size()));
        ASSERT_GT(lines, 1);
        const float left = text->get_rectTransform()->get_rect().get_xMin();
        std::int32_t next = 0;
        for (std::int32_t n = 0; n < lines; ++n)
        {
            const TMP_LineInfo& line = LineOf(text, n);
            ASSERT_EQ(line.firstCharacterIndex, next) << "line " << n;
            ASSERT_GE(line.lastCharacterIndex, line.firstCharacterIndex) << "line " << n;
            next = line.lastCharacterIndex + 1;
            for (std::int32_t k = line.firstCharacterIndex; k <= line.lastCharacterIndex; ++k)
            {
                const TMP_CharacterInfo& r = Record(text, k);
                EXPECT_EQ(r.lineNumber, n) << k;
                if (r.isVisible)
                {
                    EXPECT_LE(r.origin + 20.0f, left + c.width * c.tolerance + 1e-3f)
                        << "line " << n << " at " << k;
                }
            }
            // No word is longer than a line, so none is broken: a line ends at a space or at the end.
            if (n + 1 < lines)
            {
                EXPECT_EQ(Record(text, line.lastCharacterIndex).character, u' ') << "line " << n;
            }
        }
        EXPECT_EQ(next, count);
    }
}

TEST_F(TextGenerationTest, TheSecondLineStartsAtTheIndentWithTheNextWord)
{
    TMP_UIText* text = NewLaidText<TMP_UIText>(65.0f);
    ASSERT_NE(text, nullptr);
    text->m_WordWrap = true;
    Generate(text, u"abc def");
    EXPECT_EQ(Record(text, 3).lineNumber, 0);
    EXPECT_EQ(Record(text, 4).lineNumber, 1);
    EXPECT_NEAR(Record(text, 4).origin, Record(text, 0).origin, kNear);
    EXPECT_NEAR(LineOf(text, 0).baseline - LineOf(text, 1).baseline, 60.0f, kNear);
}

TEST_F(TextGenerationTest, ASoftHyphenChosenAsTheBreakBecomesAHyphen)
{
    TMP_UIText* text = NewLaidText<TMP_UIText>(85.0f);
    ASSERT_NE(text, nullptr);
    text->m_WordWrap = true;
    Generate(text, u"abc\u00ADdef");
    EXPECT_TRUE(text->m_IsTruncated);
    EXPECT_EQ(scripting::ArrayData<std::int32_t>(text->m_CharCodes)[3], '-');
    EXPECT_EQ(Record(text, 3).character, u'-');
    EXPECT_EQ(Lines(text), (LinePairs{{0, 3}, {4, 6}}));
}

// A character break just before a soft hyphen starts the next line with the invisible hyphen: a
// justified line must still start at the margin (the spread restarted on its first drawn character)
// rather than carry on from where the previous line's spread ended, which drew it past the box.
TEST_F(TextGenerationTest, AJustifiedLineStartingWithASoftHyphenIsDrawnInsideTheBox)
{
    struct Case
    {
        std::u16string codes;
        float width;
    };
    bool sawALineStartingWithTheHyphen = false;
    for (const Case& c :
         {Case{u"ab cd efgh\u00ADijk lm no", 80.0f}, Case{u"ab cd efgh\u00ADijk lm no", 85.0f},
          Case{u"aaaa\u00ADbbb cc dd ee", 80.0f}, Case{u"x yy zzzz\u00AD\u00ADwww vv u", 80.0f}})
    {
        SCOPED_TRACE(c.width);
        TMP_UIText* text = NewLaidText<TMP_UIText>(c.width);
        ASSERT_NE(text, nullptr);
        text->m_WordWrap = true;
        text->m_Alignment = kTopJustified;
        Generate(text, c.codes);
        const float left = text->get_rectTransform()->get_rect().get_xMin();
        for (std::int32_t n = 0; n < text->m_TextInfo->lineCount; ++n)
        {
            const TMP_LineInfo& line = LineOf(text, n);
            if (n > 0 && Record(text, line.firstCharacterIndex).character == u'\u00AD')
                sawALineStartingWithTheHyphen = true;
            for (std::int32_t k = line.firstCharacterIndex; k <= line.lastCharacterIndex; ++k)
            {
                const TMP_CharacterInfo& r = Record(text, k);
                if (!r.isVisible)
                    continue;
                EXPECT_GE(r.origin, left - 1e-3f) << "line " << n << " at " << k;
                EXPECT_LE(r.advanceX, left + c.width + 1e-3f) << "line " << n << " at " << k;
            }
        }
    }
    EXPECT_TRUE(sawALineStartingWithTheHyphen) << "no case broke just before a soft hyphen";
}

TEST_F(TextGenerationTest, ThousandsOfSoftHyphenBreaksRestartWithoutDeepeningTheStack)
{
    constexpr int kWords = 1000;
    std::u16string codes;
    for (int n = 0; n < kWords; ++n)
        codes += u"ab\u00AD";
    TMP_UIText* text = NewLaidText<TMP_UIText>(65.0f, 1e9f);
    ASSERT_NE(text, nullptr);
    text->m_WordWrap = true;
    text->m_RenderMode = TextMesh::kRenderModeLayoutOnly;
    Generate(text, codes);
    ASSERT_EQ(text->m_TextInfo->lineCount, kWords);
    const std::int32_t* laid = scripting::ArrayData<std::int32_t>(text->m_CharCodes);
    // Every break was at a soft hyphen, rewritten; the last one ends the text unbroken.
    for (int n = 0; n < kWords - 1; ++n)
        ASSERT_EQ(laid[3 * n + 2], '-') << n;
    EXPECT_EQ(laid[3 * kWords - 1], 0xAD);
    EXPECT_EQ(LineOf(text, kWords - 1).firstCharacterIndex, 3 * (kWords - 1));
}

TEST_F(TextGenerationTest, LineAdvancesBySpacingTagHeightAndTallerGlyphs)
{
    struct Case
    {
        const char* what;
        std::u16string codes;
        bool wrap;
        float paragraphSpacing;
        std::vector<float> baselineSteps; // line n - 1 baseline minus line n baseline
    };
    const Case cases[] = {
        {"a line feed adds the paragraph spacing", u"ab\ncd", false, 7.0f, {67.0f}},
        {"a soft wrap does not", u"abc def", true, 7.0f, {60.0f}},
        {"a tag line height", u"<line-height=100>a\nb\nc", false, 0.0f, {100.0f, 100.0f}},
        // Line 1 is placed for ascender 40, then the size-96 glyph (ascender 80) moves it down by 40.
        {"a taller glyph moves its line", u"a\nb<size=96>c", false, 0.0f, {100.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TMP_UIText* text = NewLaidText<TMP_UIText>(65.0f);
        ASSERT_NE(text, nullptr);
        text->m_WordWrap = c.wrap;
        text->m_ParagraphSpacing = c.paragraphSpacing;
        Generate(text, c.codes);
        ASSERT_EQ(text->m_TextInfo->lineCount, static_cast<std::int32_t>(c.baselineSteps.size()) + 1);
        for (std::size_t n = 0; n < c.baselineSteps.size(); ++n)
            EXPECT_NEAR(LineOf(text, static_cast<std::int32_t>(n)).baseline -
                            LineOf(text, static_cast<std::int32_t>(n + 1)).baseline,
                        c.baselineSteps[n], kNear)
                << "line " << n + 1;
    }
    // The glyph before the taller one moved with its line.
    TMP_UIText* text = NewLaidText<TMP_UIText>();
    ASSERT_NE(text, nullptr);
    Generate(text, u"a\nb<size=96>c");
    EXPECT_NEAR(Record(text, 2).baseline, Record(text, 3).baseline, kNear);
}

// ---- Sizing and overflow ----

// Automatic sizing between the two limits, the search's bracket at them.
void AutoSizeBetween(TMP_TextBase* text, float lower, float upper)
{
    text->m_AutoSize = true;
    text->m_MinFontSize = text->m_AutoSizeLower = lower;
    text->m_MaxFontSize = text->m_AutoSizeUpper = upper;
}

bool OnTheGrid(float size)
{
    return std::fabs(size * 20.0f - std::round(size * 20.0f)) < 1e-3f;
}

TEST_F(TextGenerationTest, TheSizeSearchBisectsOnTheGrid)
{
    // The first shrink from 40 in [10, 40] tries 25 (the pass limit ends the search right there).
    {
        TMP_UIText* text = NewLaidText<TMP_UIText>(100.0f);
        ASSERT_NE(text, nullptr);
        text->m_FontSize = 40.0f;
        AutoSizeBetween(text, 10.0f, 40.0f);
        Size(text, u"abcdefghij");
        text->m_GenerationPassCount = 20;
        text->BuildTextGeometry();
        EXPECT_EQ(text->m_FontSize, 25.0f);
        EXPECT_EQ(text->m_AutoSizeUpper, 40.0f);
        EXPECT_EQ(text->m_GenerationPassCount, 21);
    }
    // The whole search: ten glyphs of 20 x size / 48 fit 100 up to size 24.
    {
        TMP_UIText* text = NewLaidText<TMP_UIText>(100.0f);
        ASSERT_NE(text, nullptr);
        text->m_FontSize = 40.0f;
        AutoSizeBetween(text, 10.0f, 40.0f);
        Generate(text, u"abcdefghij");
        EXPECT_TRUE(OnTheGrid(text->m_FontSize)) << text->m_FontSize;
        EXPECT_LE(text->m_FontSize, 24.0f);
        EXPECT_GT(text->m_FontSize, 23.9f);
        EXPECT_LE(text->m_AutoSizeUpper - text->m_AutoSizeLower, 0.051f + 1e-4f);
        EXPECT_LE(text->m_GenerationPassCount, 21);
        EXPECT_EQ(text->m_TextInfo->lineCount, 1);
    }
    // The bracket stop: 0.05 apart grows no more, 0.06 apart grows once by the 0.05 minimum step.
    struct Stop
    {
        float upper;
        float size;
        std::int32_t passes;
    };
    // (The lower end follows the size up: 20 -> 20.05 -> 20.1, then [20.05, 20.06] stops.)
    for (const Stop& stop : {Stop{20.05f, 20.0f, 1}, Stop{20.06f, 20.1f, 3}})
    {
        TMP_UIText* text = NewLaidText<TMP_UIText>();
        ASSERT_NE(text, nullptr);
        text->m_AutoSize = true;
        text->m_FontSize = 20.0f;
        text->m_MinFontSize = 10.0f;
        text->m_MaxFontSize = 40.0f;
        text->m_AutoSizeLower = 20.0f;
        text->m_AutoSizeUpper = stop.upper;
        Generate(text, u"ab");
        EXPECT_NEAR(text->m_FontSize, stop.size, 1e-4f) << stop.upper;
        EXPECT_EQ(text->m_GenerationPassCount, stop.passes) << stop.upper;
    }
}

TEST_F(TextGenerationTest, WidthNarrowsFirstOnlyForHorizontalOverflow)
{
    struct Case
    {
        const char* what;
        std::u16string codes;
        float width;
        float height;
        float widthReduction;
        bool sizeReduced;
    };
    const Case cases[] = {
        {"three steps are enough", u"abcdefghij", 195.0f, 1000.0f, 0.03f, false},
        {"ten steps, then the size", u"abcdefghij", 170.0f, 1000.0f, 0.10f, true},
        {"vertical overflow never narrows", u"a\nb\nc", 1000.0f, 100.0f, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TMP_UIText* text = NewLaidText<TMP_UIText>(c.width, c.height);
        ASSERT_NE(text, nullptr);
        text->m_MaxWidthReduction = 10.0f;
        AutoSizeBetween(text, 10.0f, 48.0f);
        Generate(text, c.codes);
        EXPECT_NEAR(text->m_WidthReduction, c.widthReduction, 1e-4f);
        EXPECT_EQ(text->m_FontSize < 48.0f, c.sizeReduced) << text->m_FontSize;
    }
}

TEST_F(TextGenerationTest, LineSpacingShrinksBeforeTheSize)
{
    // Two lines are 40 + 60 + 10 = 110 high; each spacing step takes 1 off.
    struct Case
    {
        float height;
        float spacing;
        bool sizeReduced;
    };
    for (const Case& c : {Case{105.0f, -5.0f, false}, Case{107.0f, -3.0f, false}, Case{100.0f, -5.0f, true}})
    {
        TMP_UIText* text = NewLaidText<TMP_UIText>(1000.0f, c.height);
        ASSERT_NE(text, nullptr);
        text->m_MaxLineSpacingReduction = -5.0f;
        AutoSizeBetween(text, 10.0f, 48.0f);
        Generate(text, u"a\nb");
        EXPECT_EQ(text->m_LineSpacingReduction, c.spacing) << c.height;
        EXPECT_EQ(text->m_FontSize < 48.0f, c.sizeReduced) << c.height << " " << text->m_FontSize;
    }
}

TEST_F(TextGenerationTest, HugeReductionLimitsStillEndTheSearch)
{
    // A float step of 0.01 (or 1) stops changing a large value: the steps are counted instead.
    TMP_UIText* text = NewLaidText<TMP_UIText>(30.0f, 30.0f);
    ASSERT_NE(text, nullptr);
    text->m_MaxWidthReduction = 1e30f;
    text->m_MaxLineSpacingReduction = -1e30f;
    AutoSizeBetween(text, 10.0f, 48.0f);
    Generate(text, u"abcdefghij\nklm\nnop");
    EXPECT_LE(text->m_WidthReduction, 0.995f);
    EXPECT_GE(text->m_LineSpacingReduction, -1000.0f);
    EXPECT_LT(text->m_FontSize, 48.0f);
}

TEST_F(TextGenerationTest, EllipsisAndTruncateCutTheText)
{
    // Five glyphs fit 100; the sixth overflows.
    {
        TMP_UIText* text = NewLaidText<TMP_UIText>(100.0f);
        ASSERT_NE(text, nullptr);
        text->m_OverflowMode = 1;
        Generate(text, u"abcdefgh");
        EXPECT_TRUE(text->m_IsTruncated);
        ASSERT_EQ(text->m_TextInfo->characterCount, 5);
        EXPECT_EQ(Record(text, 4).character, static_cast<char16_t>(0x2026));
        EXPECT_EQ(text->m_TotalCharacterCount, 5);
    }
    {
        TMP_UIText* text = NewLaidText<TMP_UIText>(100.0f);
        ASSERT_NE(text, nullptr);
        text->m_OverflowMode = 3;
        Generate(text, u"abcdefgh");
        ASSERT_EQ(text->m_TextInfo->characterCount, 8);
        for (std::int32_t n = 0; n < 8; ++n)
            EXPECT_EQ(Record(text, n).isVisible, n < 5) << n;
    }
    // Vertical truncation keeps the lines that fit: two lines are 110 high.
    {
        TMP_UIText* text = NewLaidText<TMP_UIText>(1000.0f, 100.0f);
        ASSERT_NE(text, nullptr);
        text->m_OverflowMode = 3;
        Generate(text, u"ab\ncd");
        EXPECT_TRUE(text->m_IsTruncated);
        // The cut is after the last character that closed a fitting line: the line feed goes too.
        EXPECT_EQ(text->m_TextInfo->lineCount, 1);
        EXPECT_EQ(text->m_TextInfo->characterCount, 2);
    }
}

TEST_F(TextGenerationTest, AWrappedEllipsisTooWideForItsLineStillEndsTheLinesThatFit)
{
    // The ellipsis is twice as wide as a letter. "ab cd " fits 130 and wraps "ef"; two lines are 110
    // high in 100, so the space after "cd" becomes the ellipsis, which no longer fits and wraps: the
    // cut then moves before the overflowing character until the ellipsis closes the first line.
    TextMesh::TMP_Glyph* ellipsis = nullptr;
    for (std::int32_t k = 0; k < m_Gen->glyphList->GetCount(); ++k)
        if (m_Gen->glyphList->GetItem(k)->id == 0x2026)
            ellipsis = m_Gen->glyphList->GetItem(k);
    ASSERT_NE(ellipsis, nullptr);
    ellipsis->xAdvance = 2.0f * kSizingAdvance;
    for (const std::int32_t wrap : {1, 0})
    {
        SCOPED_TRACE(wrap != 0 ? "wrapped" : "not wrapped");
        TMP_UIText* text = NewLaidText<TMP_UIText>(130.0f, 100.0f);
        ASSERT_NE(text, nullptr);
        text->m_WordWrap = wrap != 0;
        text->m_OverflowMode = 1;
        Generate(text, u"ab cd ef gh");
        EXPECT_TRUE(text->m_IsTruncated);
        ASSERT_EQ(text->m_TextInfo->lineCount, 1);
        const std::int32_t count = text->m_TextInfo->characterCount;
        ASSERT_GE(count, 2);
        EXPECT_EQ(Record(text, count - 1).character, static_cast<char16_t>(0x2026));
        EXPECT_LE(Record(text, count - 1).topRight.x - Record(text, 0).bottomLeft.x, 130.0f);
    }
}

TEST_F(TextGenerationTest, AnAreaTooLowClearsTheGeometry)
{
    struct Case
    {
        std::int32_t mode;
        const char* clear;
    };
    // Ellipsis and truncate clear without the upload; a page too low for its first character clears
    // with it, so the world text's old geometry does not stay drawn.
    for (const Case& c : {Case{1, "clear(false)"}, Case{3, "clear(false)"}, Case{5, "clear(true)"}})
    {
        g_GenerationClears.clear();
        auto* text = NewLaidText<ClearProbeWorldText>(1000.0f, 20.0f);
        ASSERT_NE(text, nullptr);
        text->m_OverflowMode = c.mode;
        Generate(text, u"ab");
        EXPECT_EQ(text->m_TextInfo->characterCount, 0) << c.mode;
        EXPECT_EQ(g_GenerationClears, std::vector<std::string>{c.clear}) << c.mode;
    }
}

TEST_F(TextGenerationTest, PagesKeepTheirRecordsAndShowOne)
{
    // One line fits a page of height 60 (40 + 10 below the baseline).
    struct Case
    {
        std::int32_t page;
        std::vector<bool> visible;
    };
    for (const Case& c :
         {Case{1, {true, false, false}}, Case{2, {false, true, false}}, Case{9, {false, false, false}}})
    {
        TMP_UIText* text = NewLaidText<TMP_UIText>(1000.0f, 60.0f);
        ASSERT_NE(text, nullptr);
        text->m_OverflowMode = 5;
        text->m_Page = c.page;
        // The page records exist from an earlier layout, so the shown page is clamped to them.
        Generate(text, u"a\nb\nc");
        Generate(text, u"a\nb\nc");
        EXPECT_EQ(text->m_TextInfo->pageCount, 3);
        const auto* pages = scripting::ArrayData<TextMesh::TMP_PageInfo>(text->m_TextInfo->pageInfo);
        EXPECT_EQ(pages[1].firstCharacterIndex, 2);
        EXPECT_EQ(pages[0].lastCharacterIndex, 1);
        for (std::int32_t n = 0; n < 3; ++n)
            EXPECT_EQ(Record(text, 2 * n).isVisible, c.visible[static_cast<std::size_t>(n)])
                << "page " << c.page << " character " << 2 * n;
    }
}

TEST_F(TextGenerationTest, MaskingModesOnlySwitchMasking)
{
    for (std::int32_t mode : {2, 4})
    {
        TMP_UIText* text = NewLaidText<TMP_UIText>(50.0f, 20.0f);
        ASSERT_NE(text, nullptr);
        text->m_OverflowMode = mode;
        Generate(text, u"abcd\nef");
        EXPECT_FALSE(text->m_IsTruncated) << mode;
        EXPECT_EQ(text->m_TextInfo->characterCount, 7) << mode;
        EXPECT_EQ(text->m_FirstOverflowCharacter, 0) << mode;
        for (std::int32_t n : {0, 3, 5, 6})
            EXPECT_TRUE(Record(text, n).isVisible) << mode << " " << n;
        EXPECT_TRUE(text->m_MaskingEnabled) << mode;
        text->TurnMaskingOff();
    }
}

TEST_F(TextGenerationTest, TheLinkedTextShowsTheRemainder)
{
    TMP_UIText* first = NewLaidText<TMP_UIText>(1000.0f, 60.0f);
    TMP_UIText* second = NewLaidText<TMP_UIText>();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->m_OverflowMode = 6;
    first->m_LinkedText = second;
    first->m_Text = scripting::StringNew("ab\ncd");
    Generate(first, u"ab\ncd");
    EXPECT_TRUE(first->m_IsTruncated);
    EXPECT_EQ(first->m_TextInfo->characterCount, 3);
    EXPECT_EQ(second->m_FirstVisibleCharacter, 3);
    std::string linkedText;
    scripting::StringToUtf8(second->m_Text, linkedText);
    EXPECT_EQ(linkedText, "ab\ncd");
}
} // namespace
} // namespace uitests
