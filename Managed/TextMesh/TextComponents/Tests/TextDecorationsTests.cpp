// The finishing walk's word records and decoration runs: apostrophes, a hyphen before a digit, the
// leading empty word, punctuation only; underlines over a line break, a colour change and a
// superscript; strikethroughs split at a size and a font change; highlights of two colours and at
// the visibility limit. The Gen font of the fixture: glyphs 12 x 30 at (1, 28), advance 20,
// ascender 40, descender -10; its underline glyph is its "_".

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Managed/TextMesh/TextComponents/Tests/TextGenerationTestSupport.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace uitests
{
namespace
{
using RazezAraruz::Color32;
using WordSpans = std::vector<std::pair<std::int32_t, std::int32_t>>;
using RazezAraruz::Vector3;

constexpr float kUnderlineOffset = -5.0f;
constexpr float kStrikeOffset = 12.0f;

// One decoration quad group read back from buffer 0: its left and right x, its bottom and top y
// and its colour.
struct Decoration
{
    float left;
    float right;
    float bottom;
    float top;
    Color32 color;
};

class TextDecorationsTest : public TextGenerationTest
{
protected:
    void SetUp() override
    {
        TextGenerationTest::SetUp();
        if (HasFatalFailure())
            return;
        // The fixture's font with the right single quote.
        m_Gen = NewFont("Gen", Range(32, 126), {9, 10, 13, 0xA0, 0x2019});
        m_Gen->faceInfo->underlineOffset = kUnderlineOffset;
        m_Gen->faceInfo->strikethroughOffset = kStrikeOffset;
        m_Serif->faceInfo->strikethroughOffset = kStrikeOffset;
    }

    // The decorations after the character quads of buffer 0, each `vertices` long (12 for a line,
    // 4 for a highlight), up to the first left at the origin.
    static std::vector<Decoration> Decorations(TMP_TextBase* text, std::int32_t vertices)
    {
        std::vector<Decoration> out;
        TextMesh::TMP_MeshInfo& buffer = text->m_TextInfo->MeshBuffers()[0];
        const auto held = static_cast<std::int32_t>(scripting::ArrayLength(buffer.vertices));
        const Vector3* v = scripting::ArrayData<Vector3>(buffer.vertices);
        const Color32* colors = scripting::ArrayData<Color32>(buffer.vertexColors);
        for (std::int32_t at = Reference(text, 0).referenceCount * 4; at + vertices <= held; at += vertices)
        {
            float left = v[at].x;
            float right = v[at].x;
            float bottom = v[at].y;
            float top = v[at].y;
            bool any = false;
            for (std::int32_t k = at; k < at + vertices; ++k)
            {
                any = any || v[k].x != 0.0f || v[k].y != 0.0f;
                left = std::min(left, v[k].x);
                right = std::max(right, v[k].x);
                bottom = std::min(bottom, v[k].y);
                top = std::max(top, v[k].y);
            }
            if (!any)
                break;
            out.push_back(Decoration{left, right, bottom, top, colors[at]});
        }
        return out;
    }

    // The y of a line decoration: its top less the padding at the run's largest scale.
    static float LineY(TMP_TextBase* text, const Decoration& d, float maxScale)
    {
        return d.top - text->m_Padding * maxScale;
    }

    static std::vector<std::pair<std::int32_t, std::int32_t>> Words(TMP_TextBase* text)
    {
        std::vector<std::pair<std::int32_t, std::int32_t>> out;
        const auto* words = scripting::ArrayData<TextMesh::TMP_WordInfo>(text->m_TextInfo->wordInfo);
        for (std::int32_t n = 0; n < text->m_TextInfo->wordCount; ++n)
        {
            EXPECT_EQ(words[n].characterCount,
                      words[n].lastCharacterIndex - words[n].firstCharacterIndex + 1);
            EXPECT_EQ(words[n].textComponent, text);
            out.emplace_back(words[n].firstCharacterIndex, words[n].lastCharacterIndex);
        }
        return out;
    }

    TMP_UIText* Laid(float width = 1000.0f)
    {
        TMP_UIText* text = NewLaidText<TMP_UIText>(width, 1000.0f);
        if (text != nullptr)
            text->m_RichText = true;
        return text;
    }
};

TEST_F(TextDecorationsTest, WordsAreRecordedWithTheirFirstAndLastCharacters)
{
    struct Case
    {
        const char* what;
        std::u16string codes;
        WordSpans words;
        std::int32_t wordCount; // of the text's information
    };
    const Case cases[] = {
        {"two words with apostrophes", u"don't it\u2019s", {{0, 4}, {6, 9}}, 2},
        {"a hyphen before a digit starts the word", u"a -5", {{0, 0}, {2, 3}}, 2},
        {"a leading space records an empty word", u" ab", {{0, -1}, {1, 2}}, 2},
        {"punctuation only records none and counts one", u"!?", {}, 1},
        {"an apostrophe ending the text closes the word before it", u"dogs'", {{0, 3}}, 1},
        {"a word ending the text", u"ab cd", {{0, 1}, {3, 4}}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TMP_UIText* text = Laid();
        ASSERT_NE(text, nullptr);
        Generate(text, c.codes);
        EXPECT_EQ(text->m_TextInfo->wordCount, c.wordCount);
        if (c.words.empty())
            EXPECT_EQ(LineOf(text, 0).wordCount, 0);
        else
            EXPECT_EQ(Words(text), c.words);
    }
}

TEST_F(TextDecorationsTest, EachLineCountsItsWordsAndTheWordArrayGrows)
{
    TMP_UIText* text = Laid(100.0f);
    ASSERT_NE(text, nullptr);
    text->m_WordWrap = true;
    // Six words of two letters, two to a line of 100 (60 with the space): more than the four records.
    Generate(text, u"ab cd ef gh ij kl");
    ASSERT_EQ(text->m_TextInfo->lineCount, 3);
    EXPECT_EQ(text->m_TextInfo->wordCount, 6);
    EXPECT_GE(scripting::ArrayLength(text->m_TextInfo->wordInfo), 6u);
    for (std::int32_t line = 0; line < 3; ++line)
        EXPECT_EQ(LineOf(text, line).wordCount, 2) << "line " << line;
    EXPECT_EQ(Words(text).back(), std::make_pair(15, 16));
}

TEST_F(TextDecorationsTest, AnUnderlineEndsAtEachLineAndAtAColourChange)
{
    struct Case
    {
        const char* what;
        std::u16string codes;
        float width;
        std::vector<std::pair<std::int32_t, std::int32_t>> runs; // first and last character underlined
        std::vector<Color32> colors;
    };
    const Color32 white{255, 255, 255, 255};
    const Color32 red{255, 0, 0, 255};
    const Case cases[] = {
        {"over a line break, without the trailing space",
         u"<u>ab cd</u>",
         50.0f,
         {{0, 1}, {3, 4}},
         {white, white}},
        {"over a colour change",
         u"<u>ab</u><color=#FF0000><u>cd</u>",
         1000.0f,
         {{0, 1}, {2, 3}},
         {white, red}},
        {"stopped by the style", u"<u>ab</u>cd", 1000.0f, {{0, 1}}, {white}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TMP_UIText* text = Laid(c.width);
        ASSERT_NE(text, nullptr);
        text->m_WordWrap = true;
        Generate(text, c.codes);
        const std::vector<Decoration> found = Decorations(text, 12);
        ASSERT_EQ(found.size(), c.runs.size());
        for (std::size_t k = 0; k < found.size(); ++k)
        {
            EXPECT_NEAR(found[k].left, Record(text, c.runs[k].first).bottomLeft.x, kNear) << k;
            EXPECT_NEAR(found[k].right, Record(text, c.runs[k].second).topRight.x, kNear) << k;
            const float y = Record(text, c.runs[k].first).baseline + kUnderlineOffset * Record(text, 0).scale;
            EXPECT_NEAR(LineY(text, found[k], Record(text, 0).scale), y, kNear) << k;
            EXPECT_EQ(found[k].color.r, c.colors[k].r) << k;
            EXPECT_EQ(found[k].color.b, c.colors[k].b) << k;
        }
    }
}

TEST_F(TextDecorationsTest, AnUnderlineOverASuperscriptKeepsTheLowestLine)
{
    TMP_UIText* text = Laid();
    ASSERT_NE(text, nullptr);
    // The superscript opens the run at its own smaller scale; the next letter's lowers the line.
    Generate(text, u"<u><sup>a</sup>bc</u>");
    ASSERT_LT(Record(text, 0).scale, Record(text, 1).scale);
    ASSERT_GT(Record(text, 0).bottomLeft.y, Record(text, 1).bottomLeft.y);
    const std::vector<Decoration> found = Decorations(text, 12);
    ASSERT_EQ(found.size(), 1u);
    const float scale = Record(text, 1).scale;
    EXPECT_NEAR(LineY(text, found[0], scale), Record(text, 1).baseline + kUnderlineOffset * scale, kNear);
    EXPECT_NEAR(found[0].left, Record(text, 0).bottomLeft.x, kNear);
    EXPECT_NEAR(found[0].right, Record(text, 2).topRight.x, kNear);
}

TEST_F(TextDecorationsTest, AStrikethroughSplitsAtASizeAndAFontChange)
{
    AddResource("fonts/serif", m_Serif);
    struct Case
    {
        const char* what;
        std::u16string codes;
        std::size_t quads;
    };
    const Case cases[] = {
        {"one size and font", u"<s>abcd</s>", 1},
        {"a size change", u"<s>ab<size=24>cd</size></s>", 2},
        {"a font change", u"<s>ab<font=\"Serif\">cd</font></s>", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TMP_UIText* text = Laid();
        ASSERT_NE(text, nullptr);
        Generate(text, c.codes);
        const std::vector<Decoration> found = Decorations(text, 12);
        ASSERT_EQ(found.size(), c.quads);
        EXPECT_NEAR(found.front().left, Record(text, 0).bottomLeft.x, kNear);
        EXPECT_NEAR(found.back().right, Record(text, 3).topRight.x, kNear);
        const float scale = Record(text, 0).scale;
        EXPECT_NEAR(LineY(text, found.front(), scale), Record(text, 0).baseline + kStrikeOffset * scale,
                    kNear);
        if (c.quads < 2)
            continue;
        EXPECT_NEAR(found[0].right, Record(text, 1).topRight.x, kNear);
        EXPECT_NEAR(found[1].left, Record(text, 2).bottomLeft.x, kNear);
        const float second = Record(text, 2).scale;
        EXPECT_NEAR(LineY(text, found[1], second), Record(text, 2).baseline + kStrikeOffset * second, kNear);
    }
}

TEST_F(TextDecorationsTest, TwoHighlightColoursMeetHalfwayBetweenTheirCharacters)
{
    TMP_UIText* text = Laid();
    ASSERT_NE(text, nullptr);
    Generate(text, u"<mark=#FF0000FF>ab</mark><mark=#0000FFFF>cd</mark>");
    const std::vector<Decoration> found = Decorations(text, 4);
    ASSERT_EQ(found.size(), 2u);
    const float middle = (Record(text, 1).topRight.x + Record(text, 2).bottomLeft.x) / 2.0f;
    EXPECT_NEAR(found[0].left, Record(text, 0).bottomLeft.x, kNear);
    EXPECT_NEAR(found[0].right, middle, kNear);
    EXPECT_NEAR(found[1].left, middle, kNear);
    EXPECT_NEAR(found[1].right, Record(text, 3).topRight.x, kNear);
    for (const Decoration& d : found)
    {
        EXPECT_NEAR(d.bottom, Record(text, 0).descender, kNear);
        EXPECT_NEAR(d.top, Record(text, 0).ascender, kNear);
    }
    EXPECT_EQ(found[0].color.r, 255);
    EXPECT_EQ(found[0].color.b, 0);
    EXPECT_EQ(found[1].color.r, 0);
    EXPECT_EQ(found[1].color.b, 255);
}

TEST_F(TextDecorationsTest, AHighlightAtTheVisibilityLimitClosesAtTheFirstCharacterPastIt)
{
    TMP_UIText* text = Laid();
    ASSERT_NE(text, nullptr);
    text->m_MaxVisibleCharacters = 3;
    Generate(text, u"<mark=#FF0000FF>abcdef</mark>");
    EXPECT_FALSE(Record(text, 3).isVisible);
    const std::vector<Decoration> found = Decorations(text, 4);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].left, Record(text, 0).bottomLeft.x, kNear);
    // The decorations' limit is inclusive: character 3 is still inside it, character 4 closes the box.
    EXPECT_NEAR(found[0].right, Record(text, 4).topRight.x, kNear);
}
} // namespace
} // namespace uitests
