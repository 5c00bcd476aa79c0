// The layout generator over a font of fixed boxes: the empty text, wrapping at a space, a word broken
// at the box, a trailing line end, tab stops, tags in both modes, a box lower than one line, pixel
// snapping at scale 2, the character limit, alignment, kerning and the material limit; and over a
// dynamic DejaVu font, the glyphs it packs and their texture rectangles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Modules/TextRendering/Public/Tests/TextLayoutFonts.h"
#include "Tests/LogCapture.h"

namespace
{
const float kLeading = kBoxLineSpacing - (kBoxAscent - kBoxDescent);
} // namespace

TEST_F(TextLayoutTest, AnEmptyTextIsOneLineEndOfTheFontsHeight)
{
    Font* font = MakeBoxFont();
    Layout layout(u"", *font, Unbounded());
    EXPECT_TRUE(layout.fits);
    EXPECT_EQ(layout->GetCharacterCount(), 0);
    EXPECT_EQ(layout->GetVertexCount(), 4u);
    ASSERT_EQ(layout->GetPositions().size(), 1u);
    EXPECT_FLOAT_EQ(layout->GetPositions()[0].x, 0.0f);
    EXPECT_FLOAT_EQ(layout->GetPositions()[0].y, 0.0f);
    ASSERT_EQ(layout->GetLines().size(), 1u);
    EXPECT_EQ(layout->GetLines()[0].height, int32_t(kBoxLineSpacing));
    EXPECT_FLOAT_EQ(layout->GetLines()[0].leading, kLeading);
    const Rectf bounds = layout->GetBounds();
    EXPECT_FLOAT_EQ(bounds.height, kBoxAscent - kBoxDescent);
    EXPECT_FLOAT_EQ(bounds.width, 0.0f);
    EXPECT_EQ(layout->GetIndices(0).size(), 0u);
}

TEST_F(TextLayoutTest, AWordPastTheBoxMovesToTheNextLineAndTheSpaceStaysBehind)
{
    Font* font = MakeBoxFont();
    TextMeshSettings settings = Unbounded();
    settings.box.x = 2.5f * kBoxAdvance; // wider than "a", narrower than "a b"
    Layout layout(u"a b", *font, settings);
    EXPECT_TRUE(layout.fits);
    const auto& lines = layout->GetLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].startCharIdx, 2);
    EXPECT_FLOAT_EQ(lines[0].topY, 0.0f);
    EXPECT_FLOAT_EQ(lines[1].topY, kBoxAscent - kBoxDescent + kLeading);
    const auto& positions = layout->GetPositions();
    EXPECT_FLOAT_EQ(positions[2].x, 0.0f);
    EXPECT_FLOAT_EQ(positions[2].y, lines[1].topY);
    // "b"'s quad sits at the start of the second line, on its base line.
    const UIVertex* b = layout.vertices.data() + 8;
    EXPECT_FLOAT_EQ(b[0].position.x, 0.0f);
    EXPECT_FLOAT_EQ(b[3].position.y, lines[1].topY + kBoxAscent);
    // The first line's width counts its trailing space.
    EXPECT_FLOAT_EQ(layout->GetBounds().width, 2.0f * kBoxAdvance);
    EXPECT_FLOAT_EQ(layout->GetBounds().height, 2.0f * (kBoxAscent - kBoxDescent) + kLeading);
    // Two glyph quads, six indices each.
    EXPECT_EQ(layout->GetIndices(0).size(), 12u);
}

TEST_F(TextLayoutTest, AWordWiderThanTheBoxIsBrokenWhereItCrossesAndDoesNotFit)
{
    Font* font = MakeBoxFont();
    TextMeshSettings settings = Unbounded();
    settings.box.x = 3.5f * kBoxAdvance;
    Layout layout(u"abcdefgh", *font, settings);
    EXPECT_FALSE(layout.fits);
    const auto& lines = layout->GetLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].startCharIdx, 3);
    EXPECT_EQ(lines[2].startCharIdx, 6);
    for (int32_t i : {3, 6})
        EXPECT_FLOAT_EQ(layout->GetPositions()[size_t(i)].x, 0.0f) << i;
    EXPECT_FLOAT_EQ(layout->GetBounds().width, 3.0f * kBoxAdvance);
}

TEST_F(TextLayoutTest, ATrailingLineEndLeavesAnEmptySecondLine)
{
    Font* font = MakeBoxFont();
    Layout layout(u"ab\n", *font, Unbounded());
    EXPECT_TRUE(layout.fits);
    ASSERT_EQ(layout->GetLines().size(), 2u);
    EXPECT_EQ(layout->GetLines()[1].startCharIdx, 3);
    EXPECT_FLOAT_EQ(layout->GetPositions()[3].x, 0.0f);
    EXPECT_FLOAT_EQ(layout->GetBounds().width, 2.0f * kBoxAdvance);
}

TEST_F(TextLayoutTest, ATabMovesThePenToTheNextStopOfAtLeastOnePixel)
{
    Font* font = MakeBoxFont();
    struct Case
    {
        const char16_t* text;
        int32_t tabSize;
        size_t tab;
        float expectedX; // pen after the tab
    };
    const Case cases[] = {
        {u"\tx", 4, 0, 4.0f * kBoxAdvance},
        {u"x\tx", 4, 1, 4.0f * kBoxAdvance},
        {u"x\tx", 1, 1, 2.0f * kBoxAdvance},
        // A stop of 0 pixels counts as 1: the pen moves to the next whole pixel.
        {u"x\tx", 0, 1, kBoxAdvance + 1.0f},
    };
    for (const Case& c : cases)
    {
        TextMeshSettings settings = Unbounded();
        settings.tabSize = c.tabSize;
        Layout layout(c.text, *font, settings);
        const auto& positions = layout->GetPositions();
        EXPECT_FLOAT_EQ(layout->GetWidths()[c.tab], c.expectedX - positions[c.tab].x) << c.tabSize;
        EXPECT_FLOAT_EQ(positions[c.tab + 1].x, c.expectedX) << c.tabSize;
    }
}

TEST_F(TextLayoutTest, ATagTakesNoRoomInRichTextAndIsDrawnInPlainText)
{
    Font* font = MakeBoxFont();
    for (bool rich : {true, false})
    {
        TextMeshSettings settings = Unbounded();
        settings.richText = rich;
        Layout layout(u"<b>x</b>", *font, settings);
        const auto& positions = layout->GetPositions();
        const auto& widths = layout->GetWidths();
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(widths[i], rich ? 0.0f : kBoxAdvance) << rich << i;
            EXPECT_FLOAT_EQ(positions[i].x, rich ? 0.0f : float(i) * kBoxAdvance) << rich << i;
            const UIVertex* q = layout.vertices.data() + 4 * i;
            EXPECT_EQ(q[0].position.x == q[2].position.x, rich) << rich << i;
        }
        EXPECT_FLOAT_EQ(positions[3].x, rich ? 0.0f : 3.0f * kBoxAdvance);
        EXPECT_EQ(layout->GetIndices(0).size(), rich ? 6u : 48u);
        EXPECT_FLOAT_EQ(layout->GetBounds().width, rich ? kBoxAdvance : 8.0f * kBoxAdvance);
    }
}

TEST_F(TextLayoutTest, ABoxLowerThanOneLineKeepsNothingButOneQuad)
{
    Font* font = MakeBoxFont();
    TextMeshSettings settings;
    settings.box = Vector2f(0.0f, (kBoxAscent - kBoxDescent) * 0.5f);
    Layout layout(u"ab", *font, settings);
    EXPECT_FALSE(layout.fits);
    EXPECT_EQ(layout->GetLines().size(), 0u);
    EXPECT_EQ(layout->GetPositions().size(), 0u);
    EXPECT_EQ(layout->GetVertexCount(), 4u);
    // No index names a vertex past the output, and the empty text has empty bounds.
    for (uint16_t index : layout->GetIndices(0))
        EXPECT_LT(index, 4u);
    const Rectf bounds = layout->GetBounds();
    EXPECT_TRUE(std::isfinite(bounds.y) && std::isfinite(bounds.height));
    EXPECT_FLOAT_EQ(bounds.height, 0.0f);

    // Laid out past the box, both characters stay and the layout still reports it did not fit.
    settings.generateOutOfBounds = true;
    Layout outside(u"ab", *font, settings);
    EXPECT_FALSE(outside.fits);
    EXPECT_EQ(outside->GetLines().size(), 1u);
    EXPECT_EQ(outside->GetVertexCount(), 12u);
}

TEST_F(TextLayoutTest, PixelCorrectLayoutAtScaleTwoPutsEveryCoordinateOnHalfPixels)
{
    Font* font = MakeBoxFont();
    FontImpl& impl = font->GetImpl();
    impl.m_Ascent = 7.3f;
    impl.m_Descent = -2.2f;
    for (float scale : {1.0f, 2.0f})
    {
        // The records are looked up at the layout's pixel scale.
        for (CharacterInfo& record : impl.m_GlyphLookup)
        {
            record.vert = Rectf{0.3f, 6.8f, 4.6f, -6.9f};
            record.advance = 5.7f;
            record.scale = scale;
        }
        TextMeshSettings settings = Unbounded();
        settings.box.x = 20.0f;
        settings.pixelScale = scale;
        Layout layout(u"ab cd ef", *font, settings);
        for (size_t v = 0; v < layout->GetVertexCount(); ++v)
        {
            const Vector3f& p = layout.vertices[v].position;
            EXPECT_FLOAT_EQ(p.x * scale, std::round(p.x * scale)) << scale << " " << v;
            EXPECT_FLOAT_EQ(p.y * scale, std::round(p.y * scale)) << scale << " " << v;
        }
        EXPECT_GE(layout->GetLines().size(), 2u);
    }
}

// A pixel-correct glyph edge goes to the nearest step of the pixel grid (a tie upward), not merely
// onto the grid: its left edge at x is floor(x * scale + 0.5) / scale; without pixel correction it
// stays where the record puts it.
TEST_F(TextLayoutTest, PixelCorrectEdgesGoToTheNearestStepOfTheGrid)
{
    struct Case
    {
        float left, scale;
        bool pixelCorrect;
        float expected;
    };
    const Case cases[] = {
        {0.3f, 2.0f, true, 0.5f},  {0.2f, 2.0f, true, 0.0f},  {0.26f, 2.0f, true, 0.5f},
        {0.74f, 2.0f, true, 0.5f}, {0.5f, 1.0f, true, 1.0f},  {0.49f, 1.0f, true, 0.0f},
        {1.6f, 1.0f, true, 2.0f},  {0.3f, 2.0f, false, 0.3f},
    };
    Font* font = MakeBoxFont();
    FontImpl& impl = font->GetImpl();
    for (const Case& c : cases)
    {
        for (CharacterInfo& record : impl.m_GlyphLookup)
        {
            record.vert = Rectf{c.left, 7.0f, 4.0f, -7.0f};
            record.advance = 6.0f;
            record.scale = c.scale;
        }
        TextMeshSettings settings = Unbounded();
        settings.pixelScale = c.scale;
        settings.pixelCorrect = c.pixelCorrect;
        Layout layout(u"a", *font, settings);
        ASSERT_GE(layout->GetVertexCount(), 4u);
        float minX = layout.vertices[0].position.x;
        for (size_t v = 1; v < 4; ++v)
            minX = std::min(minX, layout.vertices[v].position.x);
        EXPECT_FLOAT_EQ(minX, c.expected) << c.left << " at " << c.scale << (c.pixelCorrect ? "" : " free");
    }
}

TEST_F(TextLayoutTest, TextPastTheCharacterLimitIsCutWithAnError)
{
    Font* font = MakeBoxFont();
    const std::u16string text(size_t(kMaxTextMeshCharacters) + 1, u'x');
    LogCapture capture;
    Layout layout(text, *font, Unbounded());
    EXPECT_EQ(capture.Count("String too long for TextMeshGenerator. Cutting off characters."), 1u);
    EXPECT_EQ(layout->GetCharacterCount(), kMaxTextMeshCharacters);
    EXPECT_EQ(layout->GetVertexCount(), 65532u);
    EXPECT_EQ(layout->GetIndices(0).size(), size_t(kMaxTextMeshCharacters) * 6);

    // A shorter output array cuts the text silently.
    LogCapture quiet;
    Layout shortOutput(text, *font, Unbounded(), 4 * 10 + 2);
    EXPECT_EQ(quiet.entries().size(), 0u);
    EXPECT_EQ(shortOutput->GetCharacterCount(), 9);
}

TEST_F(TextLayoutTest, LinesAreAlignedByTheirLeftEdgeCentreOrRightEdgeAtZero)
{
    Font* font = MakeBoxFont();
    struct Case
    {
        TextLineAlignment alignment;
        float firstX; // of "ab"
        float boundsX;
    };
    const float w = 2.0f * kBoxAdvance;
    const Case cases[] = {{TextLineAlignment::kLeft, 0.0f, 0.0f},
                          {TextLineAlignment::kCenter, -w * 0.5f, -w * 0.5f},
                          {TextLineAlignment::kRight, -w, -w}};
    for (const Case& c : cases)
    {
        TextMeshSettings settings = Unbounded();
        settings.alignment = c.alignment;
        Layout layout(u"ab", *font, settings);
        EXPECT_FLOAT_EQ(layout->GetPositions()[0].x, c.firstX);
        EXPECT_FLOAT_EQ(layout->GetBounds().x, c.boundsX);
        EXPECT_FLOAT_EQ(layout->GetBounds().width, w);
    }
}

TEST_F(TextLayoutTest, KerningMovesThePenAlsoAcrossASpace)
{
    Font* font = MakeBoxFont();
    font->GetImpl().m_KerningValues.push_back(KerningEntry{{uint16_t('A'), uint16_t('V')}, -2.0f});
    Layout pair(u"AV", *font, Unbounded());
    EXPECT_FLOAT_EQ(pair.vertices[4].position.x, kBoxAdvance - 2.0f);
    Layout spaced(u"A V", *font, Unbounded());
    EXPECT_FLOAT_EQ(spaced.vertices[8].position.x, 2.0f * kBoxAdvance - 2.0f);
    Layout other(u"VA", *font, Unbounded());
    EXPECT_FLOAT_EQ(other.vertices[4].position.x, kBoxAdvance);
}

TEST_F(TextLayoutTest, AMaterialPastTheLimitIsWarnedOnceAndDrawnWithTheFirst)
{
    Font* font = MakeBoxFont();
    LogCapture capture;
    Layout layout(u"<material=9>a</material><material=2>b</material>", *font, Unbounded());
    EXPECT_EQ(capture.Count("Only 8 materials are allowed per TextMesh."), 1u);
    EXPECT_EQ(layout->GetMaterialCount(), 3);
    EXPECT_EQ(layout->GetIndices(0).size(), 6u);
    EXPECT_EQ(layout->GetIndices(2).size(), 6u);
}

TEST_F(TextLayoutTest, ADynamicFontPacksTheTextAndItsQuadsPointIntoTheTexture)
{
    Font* font = MakeTexturedFont("DejaVuSans.ttf", 16);
    Layout layout(u"Hi there", *font, Unbounded());
    EXPECT_TRUE(layout.fits);
    FontImpl& impl = font->GetImpl();
    for (char16_t c : std::u16string(u"Hi there"))
        EXPECT_NE(impl.FindRecord(impl.MakeKey(c, 16, 0, 1.0f, nullptr)), nullptr) << char(c);
    // 'H' is drawn with a quad of positive area whose texture rectangle lies inside the texture.
    const UIVertex* h = layout.vertices.data();
    EXPECT_GT(h[1].position.x, h[0].position.x);
    EXPECT_GT(h[3].position.y, h[0].position.y);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_GE(h[k].uv0.x, 0.0f);
        EXPECT_LE(h[k].uv0.x, 1.0f);
        EXPECT_GE(h[k].uv0.y, 0.0f);
        EXPECT_LE(h[k].uv0.y, 1.0f);
    }
    // The line is as high as the font's own spacing at its size.
    ASSERT_EQ(layout->GetLines().size(), 1u);
    EXPECT_EQ(layout->GetLines()[0].height, int32_t(font->GetLineSpacing()));
}
