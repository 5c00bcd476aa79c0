// The text generator: "ab" placed at the upper left of its rectangle with y upward, the best-fit
// search (the largest size that fits, the smallest when none does, no search with both overflows,
// a minimum above the maximum), a static font asked for size 0 with and without best fit, extents
// from the text's own height, and a populate without font.

#include <gtest/gtest.h>

#include <cmath>

#include "Modules/TextRendering/Public/Tests/TextLayoutFonts.h"
#include "Modules/TextRendering/TextGenerator.h"

namespace
{
const float kSlack = 0.0001f;

class TextGeneratorTest : public TextLayoutTest
{
protected:
    static TextGenerationParams Params(const std::u16string& text, Font* font)
    {
        TextGenerationParams params;
        params.text = reinterpret_cast<const uint16_t*>(text.data());
        params.length = int32_t(text.size());
        params.font = font;
        params.extents = Vector2f(1000.0f, 1000.0f);
        params.pivot = Vector2f(0.0f, 1.0f);
        return params;
    }
    // The layout the generator makes at one size, for comparison.
    static Layout LayoutAt(const std::u16string& text, Font& font, const TextGenerationParams& params,
                           int32_t size)
    {
        TextMeshSettings settings;
        settings.fontSize = size;
        settings.box = Vector2f(params.extents.x + kSlack, params.extents.y + kSlack);
        return Layout(text, font, settings);
    }
    static int32_t LineHeightAt(const Font& font, int32_t size)
    {
        return int32_t(font.GetLineSpacing() * float(size) / float(font.GetFontSize()));
    }
};
} // namespace

TEST_F(TextGeneratorTest, ABoxAtTheUpperLeftPutsTheFirstLineTopAtTheOriginWithGlyphsBelow)
{
    Font* font = MakeBoxFont();
    const std::u16string text = u"ab";
    TextGenerator generator;
    uint32_t errors = 99;
    ASSERT_TRUE(generator.Populate(Params(text, font), &errors));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(generator.GetVertices().size(), 12u);
    EXPECT_EQ(generator.GetCharacterCount(), 3);
    ASSERT_EQ(generator.GetLineCount(), 1);
    EXPECT_FLOAT_EQ(generator.GetLines()[0].topY, 0.0f);
    EXPECT_FLOAT_EQ(generator.GetCharacters()[0].cursorPos.x, 0.0f);
    EXPECT_FLOAT_EQ(generator.GetCharacters()[0].cursorPos.y, 0.0f);
    EXPECT_FLOAT_EQ(generator.GetCharacters()[1].cursorPos.x, kBoxAdvance);
    EXPECT_FLOAT_EQ(generator.GetCharacters()[1].charWidth, kBoxAdvance);
    for (size_t v = 0; v < 8; ++v)
        EXPECT_LE(generator.GetVertices()[v].position.y, 0.0f) << v;
    // The base line is the ascent below the top; the glyphs' tops are their height above it.
    EXPECT_FLOAT_EQ(generator.GetVertices()[3].position.y, -kBoxAscent);
    EXPECT_FLOAT_EQ(generator.GetVertices()[0].position.y, -kBoxAscent + kBoxGlyphHeight);
    const Rectf extents = generator.GetRectExtents();
    EXPECT_FLOAT_EQ(extents.width, 1000.0f + kSlack);
    EXPECT_FLOAT_EQ(extents.height, 1000.0f + kSlack);

    // A centred and a right anchor move the line by half and all of the rectangle's width.
    TextGenerationParams params = Params(text, font);
    params.extents = Vector2f(100.0f, 100.0f);
    for (int32_t anchor : {1, 2})
    {
        params.anchor = anchor;
        ASSERT_TRUE(generator.Populate(params, nullptr));
        const float right = anchor == 1 ? 50.0f + kBoxAdvance : 100.0f;
        EXPECT_FLOAT_EQ(generator.GetCharacters()[1].cursorPos.x + kBoxAdvance, right) << anchor;
    }
}

TEST_F(TextGeneratorTest, BestFitTakesTheLargestSizeThatFitsAndOnlyWhenAnAxisIsBounded)
{
    Font* font = MakeTexturedFont("DejaVuSans.ttf", 16);
    const std::u16string text = u"The quick brown fox jumps over the lazy dog again";
    struct Case
    {
        Vector2f extents;
        int32_t fontSize, minSize, maxSize;
        TextOverflow overflow; // both axes
        int32_t expectedSize;  // 0: the largest that fits
    };
    const Case cases[] = {
        {{160.0f, 90.0f}, 40, 10, 40, TextOverflow::kWrapOrTruncate, 0},
        {{20.0f, 40.0f}, 40, 10, 40, TextOverflow::kWrapOrTruncate, 10},  // not even 10 fits
        {{20.0f, 8.0f}, 33, 10, 40, TextOverflow::kOverflow, 33},         // no search
        {{160.0f, 90.0f}, 25, 30, 20, TextOverflow::kWrapOrTruncate, 30}, // minimum above maximum
    };
    for (const Case& c : cases)
    {
        TextGenerationParams params = Params(text, font);
        params.extents = c.extents;
        params.fontSize = c.fontSize;
        params.bestFit = true;
        params.minSize = c.minSize;
        params.maxSize = c.maxSize;
        params.horizontalOverflow = params.verticalOverflow = c.overflow;
        TextGenerator generator;
        ASSERT_TRUE(generator.Populate(params, nullptr));
        ASSERT_GE(generator.GetLineCount(), 1);
        const int32_t height = generator.GetLines()[0].height;
        if (c.expectedSize != 0)
        {
            EXPECT_EQ(height, LineHeightAt(*font, c.expectedSize)) << c.expectedSize;
            continue;
        }
        int32_t size = 0;
        for (int32_t s = c.minSize; s <= c.maxSize && size == 0; ++s)
            size = LineHeightAt(*font, s) == height ? s : 0;
        ASSERT_NE(size, 0);
        EXPECT_TRUE(LayoutAt(text, *font, params, size).fits) << size;
        if (size < c.maxSize)
        {
            EXPECT_FALSE(LayoutAt(text, *font, params, size + 1).fits) << size;
        }
        EXPECT_GT(size, c.minSize);
        EXPECT_EQ(generator.GetCharacterCount(),
                  int32_t(LayoutAt(text, *font, params, size)->GetPositions().size()));
    }
}

TEST_F(TextGeneratorTest, AStaticFontAskedForSizeZeroUsesItsOwnAndBestFitSetsTheSizeWarning)
{
    Font* font = MakeBoxFont();
    const std::u16string text = u"abc";
    for (bool bestFit : {false, true})
    {
        TextGenerationParams params = Params(text, font);
        params.bestFit = bestFit;
        TextGenerator generator;
        uint32_t errors = 0;
        ASSERT_TRUE(generator.Populate(params, &errors));
        EXPECT_EQ(errors, bestFit ? uint32_t(kTextGenerationCustomSizeOnNonDynamicFont) : 0u) << bestFit;
        ASSERT_EQ(generator.GetLineCount(), 1);
        EXPECT_EQ(generator.GetLines()[0].height,
                  bestFit ? LineHeightAt(*font, 40) : int32_t(kBoxLineSpacing));
        // The glyphs are the font's own records whatever the size asked.
        EXPECT_FLOAT_EQ(generator.GetCharacters()[1].cursorPos.x, kBoxAdvance) << bestFit;
    }
}

TEST_F(TextGeneratorTest, UpdateBoundsWithVerticalOverflowMakesTheExtentsTheTextsHeight)
{
    Font* font = MakeBoxFont();
    const std::u16string text = u"ab\ncd";
    const float textHeight =
        2.0f * (kBoxAscent - kBoxDescent) + (kBoxLineSpacing - (kBoxAscent - kBoxDescent));
    for (bool update : {true, false})
    {
        TextGenerationParams params = Params(text, font);
        params.extents = Vector2f(100.0f, 30.0f);
        params.anchor = 4;
        params.pivot = Vector2f(0.5f, 1.0f);
        params.verticalOverflow = TextOverflow::kOverflow;
        params.updateBounds = update;
        TextGenerator generator;
        ASSERT_TRUE(generator.Populate(params, nullptr));
        const float height = update ? textHeight : 30.0f + kSlack;
        EXPECT_FLOAT_EQ(generator.GetRectExtents().height, height) << update;
        // The middle row centres the text in that height, hung from the pivot's row.
        EXPECT_FLOAT_EQ(generator.GetLines()[0].topY, -std::floor((height - textHeight) * 0.5f + 0.5f))
            << update;
    }
}

TEST_F(TextGeneratorTest, APopulateWithoutFontKeepsTheArraysButCountsNothing)
{
    Font* font = MakeBoxFont();
    const std::u16string text = u"abc";
    TextGenerator generator;
    ASSERT_TRUE(generator.Populate(Params(text, font), nullptr));
    ASSERT_EQ(generator.GetCharacterCount(), 4);
    uint32_t errors = 0;
    EXPECT_FALSE(generator.Populate(Params(text, nullptr), &errors));
    EXPECT_EQ(errors, uint32_t(kTextGenerationNoFont));
    EXPECT_FALSE(generator.IsValid());
    EXPECT_EQ(generator.GetCharacterCount(), 0);
    EXPECT_EQ(generator.GetLineCount(), 0);
    EXPECT_EQ(generator.GetCharacters().size(), 4u);
    EXPECT_EQ(generator.GetVertices().size(), 16u);
}
