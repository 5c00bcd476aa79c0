// Measuring contents in styles over a fixed-advance text generator (8 points a character, 16-point
// lines, wrapping at whole characters): fixed sizes, image positions, one line for empty content,
// padding, images shrunk under constraints, heights at a width, word-wrapped minimum widths, the line
// height with large font sizes, and text measuring nothing without a generator.
#include "Modules/IMGUI/GUIStyleMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Modules/IMGUI/GUIControls.h"
#include "Modules/IMGUI/GUIMaterials.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/Tests/BoxFont.h"
#include "Modules/TextRendering/TextRenderingModule.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Interfaces/Tests/NullTextRendering.h"
#include "Runtime/Mono/Serialization/GUIStyleValues.h"

namespace
{
// Checks how GUI styles size their content and where cursors, selections and range highlights
// land, using text generators whose results can be worked out by hand. The style code gets its
// generator from the text-rendering module, so a test picks its measurements by changing
// `module.generator` or replacing the whole module. GUIStyleMeasureTest sets up the type registry,
// a null device and a font; GUITextCursorTest builds on it with the text module's own generator
// and the box font. Type tables must exist before objects are produced, and the objects must be
// deleted before the tables go.
constexpr float kAdvance = 8.0f;
constexpr float kLine = 16.0f;

class FixedAdvanceGenerator final : public TextRendering::ITextGenerator
{
public:
    void Measure(const TextRendering::TextGenerationRequest& request, float& width, float& height) override
    {
        lastScale = request.scale;
        const float full = float(request.length) * kAdvance;
        // A wrap width of 0 or less means no limit, and text that fits exactly stays on one line.
        if (!request.wordWrap || request.wrapWidth <= 0.0f || full <= request.wrapWidth)
        {
            width = full;
            height = kLine;
            return;
        }
        // At least one character a line, so a wrap width below one advance, such as 5, cannot make
        // the divisor below zero.
        const size_t perLine = std::max<size_t>(1, size_t(request.wrapWidth / kAdvance));
        // Rounds up: 10 characters at 5 a line give (10 + 4) / 5 = 2 lines, and 11 give 3.
        const size_t lines = (request.length + perLine - 1) / perLine;
        // Wrapped text reports the width of a full line, even if the last one is shorter.
        width = float(perLine) * kAdvance;
        height = float(lines) * kLine;
    }
    bool GetFontMetrics(Object&, float& fontSize, float& lineSpacing) override
    {
        // Size and spacing are both 16, so a style's line height comes out equal to the font size
        // it asks for.
        fontSize = 16.0f;
        lineSpacing = kLine;
        return true;
    }
    float lastScale = 0.0f;
};

class TextModule final : public NullTextRendering
{
public:
    TextRendering::ITextGenerator* GetTextGenerator() override { return generator; }
    // May be null; the module is then present but has no generator to offer.
    TextRendering::ITextGenerator* generator = nullptr;
};

// The device, module and generator are members, while the engine holds global pointers to the
// first two. TearDown therefore clears those pointers before the members are destroyed.
class GUIStyleMeasureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        ASSERT_TRUE(Font::RegisterFontClass());
        // Runs once every class is registered, and before Produce asks for a type.
        InitializeAllRuntimeTypes();
        SetGfxDevice(&device);
        module.generator = &generator;
        SetTextRenderingModule(&module);
        font = static_cast<Font*>(Produce(Font::GetClassRuntimeType()));
        // The style refers to its font by instance ID, so changes made later to this same font
        // object, such as MakeIntoBoxFont, reach the style as well.
        style.m_Font.SetInstanceID(font->GetInstanceID());
    }
    void TearDown() override
    {
        // Goes first, because a test may have pointed `module.generator` at a generator local to
        // its body, which no longer exists by now.
        SetTextRenderingModule(nullptr);
        ForgetGUIMaterials();
        // Deletes the newest object first. The index is tested before it is decremented, so an
        // empty list does no step although the type is unsigned.
        for (size_t i = produced.size(); i-- > 0;)
            DeleteObjectInternal(produced[i]);
        produced.clear();
        SetGfxDevice(nullptr);
        ResetTextureGlobalState();
        DestroyObjectTablesAndTypeRegistry();
        ResetTextureIDPool();
    }
    Object* Produce(const RuntimeTypeRecord* type)
    {
        Object* object = ProduceObjectFromType(nullptr, type, 0, kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
        return object;
    }
    // A content with the text and, when side is above 0, a side x side image.
    GUIContent Content(const char16_t* text, int side = 0)
    {
        GUIContent content;
        content.text = text;
        if (side > 0)
        {
            Texture2D* image = static_cast<Texture2D*>(Produce(Texture2D::GetClassRuntimeType()));
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
            // function has to return a content.
            EXPECT_TRUE(image->InitTexture(side, side, kTexFormatRGBA32, 0, 1, -1));
            content.image = image->GetInstanceID();
        }
        return content;
    }
    GfxDeviceNull device;
    std::vector<Object*> produced;
    FixedAdvanceGenerator generator;
    TextModule module;
    Font* font = nullptr;
    GUIStyleValues style;
};

::testing::AssertionResult SizeIs(const Vector2f& got, float x, float y)
{
    // Each axis may be off by up to 1e-4; beyond that the message shows both pairs.
    if (std::fabs(got.x - x) > 1e-4f || std::fabs(got.y - y) > 1e-4f)
        return ::testing::AssertionFailure()
               << "(" << got.x << ", " << got.y << ") instead of (" << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
}

TEST_F(GUIStyleMeasureTest, ImagePositionsCombineTextAndImage)
{
    // "Hello" is 5 x 8 = 40 wide and 16 high, the image 24 x 24. Side by side (0), widths add and
    // the taller one gives the height; stacked (1), heights add and the wider one gives the width.
    // 2 is the image alone, 3 the text alone, and an unknown position such as 7 measures nothing.
    const struct
    {
        int32_t position;
        float width;
        float height;
    } cases[] = {{0, 40 + 24, 24}, {1, 40, 16 + 24}, {2, 24, 24}, {3, 40, 16}, {7, 0, 0}};
    const GUIContent content = Content(u"Hello", 24);
    for (const auto& c : cases)
    {
        style.m_ImagePosition = c.position;
        EXPECT_TRUE(SizeIs(GUIStyleCalcSize(style, content), c.width, c.height)) << c.position;
    }
}

TEST_F(GUIStyleMeasureTest, PaddingAddsAndFixedSizesReplace)
{
    style.m_Padding.m_Left = 3;
    style.m_Padding.m_Right = 5;
    style.m_Padding.m_Top = 2;
    style.m_Padding.m_Bottom = 4;
    const GUIContent content = Content(u"abc", 0);
    // Three characters are 24 wide; the padding adds 3 + 5 across and 2 + 4 down.
    EXPECT_TRUE(SizeIs(GUIStyleCalcSize(style, content), 24 + 8, 16 + 6));
    style.m_FixedWidth = 100;
    // The fixed width stands for the whole, padding included: 100, not 108. The height is still
    // measured.
    EXPECT_TRUE(SizeIs(GUIStyleCalcSize(style, content), 100, 22));
    style.m_FixedHeight = 7;
    // Both fixed: the content is not looked at.
    EXPECT_TRUE(SizeIs(GUIStyleCalcSize(style, Content(u"a much longer text", 64)), 100, 7));
    // The width of 10 has no effect once the height is fixed.
    EXPECT_EQ(GUIStyleCalcHeight(style, content, 10), 7.0f);
    float minWidth = 0, maxWidth = 0;
    GUIStyleCalcMinMaxWidth(style, content, minWidth, maxWidth);
    EXPECT_EQ(minWidth, 100.0f);
    EXPECT_EQ(maxWidth, 100.0f);
}

TEST_F(GUIStyleMeasureTest, EmptyContentMeasuresOneLineUnlessImageOnly)
{
    style.m_Padding.m_Top = 1;
    style.m_Padding.m_Bottom = 1;
    const GUIContent empty = Content(u"", 0);
    for (int32_t position : {0, 1, 3})
    {
        style.m_ImagePosition = position;
        EXPECT_TRUE(SizeIs(GUIStyleCalcSize(style, empty), 0, 16 + 2)) << position;
    }
    style.m_ImagePosition = 2;
    // An image-only style with no image gets no text line, so just the padding of 1 + 1 is left.
    EXPECT_TRUE(SizeIs(GUIStyleCalcSize(style, empty), 0, 2));
}

TEST_F(GUIStyleMeasureTest, AnImageLeftOfTextShrinksUnderEitherConstraint)
{
    // A 40 x 40 image left of a text 56 wide: a width of 76 leaves the image 20, and so does a
    // height of 20.
    GUIContent content = Content(u"", 40);
    content.text = std::u16string(7, u'x');
    // A constraint of 0 leaves that axis free.
    EXPECT_TRUE(SizeIs(GUIStyleCalcSizeWithConstraints(style, content, Vector2f(76, 0)), 56 + 20, 20));
    EXPECT_TRUE(SizeIs(GUIStyleCalcSizeWithConstraints(style, content, Vector2f(0, 20)), 56 + 20, 20));
    EXPECT_TRUE(SizeIs(GUIStyleCalcSize(style, content), 56 + 40, 40));
    // Above the text, a width constraint shrinks the image to it.
    style.m_ImagePosition = 1;
    // The image shrinks from 40 to 20, but the text does not: the result is still 56 wide, more
    // than the constraint asked for.
    EXPECT_TRUE(SizeIs(GUIStyleCalcSizeWithConstraints(style, content, Vector2f(20, 0)), 56, 16 + 20));
}

TEST_F(GUIStyleMeasureTest, HeightsAndWidthsFollowWordWrap)
{
    style.m_WordWrap = true;
    const GUIContent content = Content(u"abcdefghij", 0);     // 80 wide unwrapped
    EXPECT_EQ(GUIStyleCalcHeight(style, content, 40), 32.0f); // 5 characters a line, two lines
    EXPECT_EQ(GUIStyleCalcHeight(style, content, 200), 16.0f);
    float minWidth = 0, maxWidth = 0;
    GUIStyleCalcMinMaxWidth(style, content, minWidth, maxWidth);
    // With word wrap the minimum is a constant and does not depend on the text; the maximum is the
    // unwrapped width. Without wrap, both are that width.
    EXPECT_EQ(minWidth, kGUIWordWrapMinWidth);
    EXPECT_EQ(maxWidth, 80.0f);
    style.m_WordWrap = false;
    GUIStyleCalcMinMaxWidth(style, content, minWidth, maxWidth);
    EXPECT_EQ(minWidth, 80.0f);
    // An image beside the text adds to both; above, raises both; alone, is both.
    const GUIContent withImage = Content(u"ab", 30);
    const struct
    {
        int32_t position;
        float min;
        float max;
    } cases[] = {{0, 16 + 30, 16 + 30}, {1, 30, 30}, {2, 30, 30}, {3, 16, 16}};
    for (const auto& c : cases)
    {
        style.m_ImagePosition = c.position;
        GUIStyleCalcMinMaxWidth(style, withImage, minWidth, maxWidth);
        EXPECT_EQ(minWidth, c.min) << c.position;
        EXPECT_EQ(maxWidth, c.max) << c.position;
    }
}

TEST_F(GUIStyleMeasureTest, TheLineHeightScalesWithTheFontSizeUpTo500)
{
    // The height is the spacing times the asked size over the font's own: 16 x 32 / 16 = 32. Size
    // 0 means the font's own size, and 800 is held at 500.
    const struct
    {
        int32_t size;
        float height;
    } cases[] = {{0, 16}, {8, 8}, {32, 32}, {500, 500}, {800, 500}};
    for (const auto& c : cases)
    {
        style.m_FontSize = c.size;
        EXPECT_EQ(GUIStyleGetLineHeight(style), c.height) << c.size;
    }
    // Without a font at all, no line.
    style.m_Font = PPtr<GUIStyleFontTarget>();
    // The fixture sets no default font and no built-in provider, so the fallback finds nothing
    // either.
    EXPECT_EQ(GUIStyleGetLineHeight(style), 0.0f);
}

TEST_F(GUIStyleMeasureTest, WithoutAGeneratorTextMeasuresNothing)
{
    module.generator = nullptr;
    // The image still counts; the text adds neither width nor a line of height.
    EXPECT_TRUE(SizeIs(GUIStyleCalcSize(style, Content(u"text", 10)), 10, 10));
    EXPECT_TRUE(SizeIs(GUIStyleCalcSize(style, Content(u"text", 0)), 0, 0));
}
// The text-rendering module's own generator lays the text out in the style's font: a font of 5 x 7
// boxes (BoxFont.h) measures 6 a character and 10 a line, 12 between lines.
TEST_F(GUIStyleMeasureTest, TheTextModulesGeneratorMeasuresTheLaidOutText)
{
    // Takes the fixture's module out, so that the one started next supplies the generator.
    SetTextRenderingModule(nullptr);
    ASSERT_TRUE(StartTextRenderingModule());
    MakeIntoBoxFont(*font);
    EXPECT_TRUE(SizeIs(GUIStyleCalcSize(style, Content(u"abc")), 18, 10));
    style.m_WordWrap = true;
    // A width of 20 holds three characters of 6 but not a fourth, so the text breaks into two
    // lines. The height is one row step of 12 plus the last line's own 10.
    EXPECT_EQ(GUIStyleCalcHeight(style, Content(u"abc abc"), 20.0f), 22.0f);
    // The style's line height follows the spacing between lines, 12, although a single line
    // measures 10.
    EXPECT_EQ(GUIStyleGetLineHeight(style), 12.0f);
    StopTextRenderingModule();
    EXPECT_EQ(GetTextRenderingModule(), nullptr);
}
} // namespace

// Cursor queries and the bars of cursors and selections over the text module's own generator in the
// box font: 6 points a character, rows 12 apart, the style's line height 12.
class GUITextCursorTest : public GUIStyleMeasureTest
{
protected:
    void SetUp() override
    {
        GUIStyleMeasureTest::SetUp();
        // The base fixture has just installed its own module; it makes way for the text module
        // here.
        SetTextRenderingModule(nullptr);
        ASSERT_TRUE(StartTextRenderingModule());
        MakeIntoBoxFont(*font);
    }
    void TearDown() override
    {
        // The module stops while the font still exists, since the base TearDown deletes it.
        StopTextRenderingModule();
        GUIStyleMeasureTest::TearDown();
    }
};

constexpr float kBoxRow = kBoxLineSpacing;

TEST_F(GUITextCursorTest, CursorPositionsFollowTheCharactersInThePaddedRect)
{
    style.m_Padding.m_Left = 2;
    style.m_Padding.m_Right = 3;
    style.m_Padding.m_Top = 4;
    style.m_Padding.m_Bottom = 5;
    const Rectf rect(10, 20, 100, 50);
    // The corner inside the padding: 10 + 2 and 20 + 4.
    const float left = 12, top = 24;
    const GUIContent content = Content(u"ab\ncd");
    // The newline takes an index of its own: 2 is before it, at the end of the first row, 3 is the
    // start of the second and 5 the end of the text. Indices beyond either end are clamped, so 99
    // acts as 5 and -3 as 0.
    const struct
    {
        int32_t index;
        float x, y;
    } cases[] = {
        {0, left, top},
        {1, left + kBoxAdvance, top},
        {2, left + 2 * kBoxAdvance, top},
        {3, left, top + kBoxRow},
        {5, left + 2 * kBoxAdvance, top + kBoxRow},
        {99, left + 2 * kBoxAdvance, top + kBoxRow},
        {-3, left, top},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(SizeIs(GUIStyleGetCursorPixelPosition(style, rect, content, c.index), c.x, c.y))
            << c.index;

    // Lower right: the one line ends at the text rect's right edge, its bottom on the rect's bottom.
    style.m_Alignment = 8;
    const GUIContent line = Content(u"abc");
    const float right = 10 + 100 - 3, bottom = 20 + 50 - 5;
    // The line's own height, not the row spacing: a single line has no row after it to be spaced
    // from.
    const float lineHeight = kBoxAscent - kBoxDescent;
    EXPECT_TRUE(SizeIs(GUIStyleGetCursorPixelPosition(style, rect, line, 0), right - 3 * kBoxAdvance,
                       bottom - lineHeight));
    EXPECT_TRUE(SizeIs(GUIStyleGetCursorPixelPosition(style, rect, line, 3), right, bottom - lineHeight));
}

TEST_F(GUITextCursorTest, TheStringIndexIsTheNearestCursorOnTheLineUnderThePosition)
{
    const Rectf rect(0, 0, 100, 50);
    const GUIContent content = Content(u"ab\ncd");
    // Cursors on a row lie at 0, 6 and 12. x = 8 is nearest to 6 and gives 1; x = 10 is nearest to
    // 12 and gives 2. Beyond a row's end the index stays on that row, so x = 90 on the first gives
    // 2 and not 3. Positions above or below the text use the first or last row.
    const struct
    {
        Vector2f position;
        int32_t index;
    } cases[] = {
        {{0, 1}, 0},
        {{kBoxAdvance + 2, 1}, 1},
        {{2 * kBoxAdvance - 2, 1}, 2},
        {{90, 1}, 2},
        {{1, kBoxRow + 1}, 3},
        {{90, kBoxRow + 1}, 5},
        {{1, 200}, 3},
        {{1, -50}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GUIStyleGetCursorStringIndex(style, rect, content, c.position), c.index)
            << c.position.x << ", " << c.position.y;
}

TEST_F(GUITextCursorTest, WithoutAGeneratorOrTextTheCursorIsAtTheTextRectsCorner)
{
    style.m_Padding.m_Left = 3;
    style.m_Padding.m_Top = 2;
    // The fractions show the rounding to whole points: 10.4 + 3 becomes 13 and 20.6 + 2 becomes
    // 23.
    const Rectf rect(10.4f, 20.6f, 50, 20);
    EXPECT_TRUE(SizeIs(GUIStyleGetCursorPixelPosition(style, rect, Content(u""), 4), 13, 23));
    EXPECT_EQ(GUIStyleGetCursorStringIndex(style, rect, Content(u""), Vector2f(30, 30)), 0);
    // With no module at all, text that is not empty gives the same answers.
    SetTextRenderingModule(nullptr);
    EXPECT_TRUE(SizeIs(GUIStyleGetCursorPixelPosition(style, rect, Content(u"abc"), 2), 13, 23));
    EXPECT_EQ(GUIStyleGetCursorStringIndex(style, rect, Content(u"abc"), Vector2f(30, 30)), 0);
}

// Copies the first `count` entries only, so the comparison ignores the rest of the array.
std::vector<Rectf> BarsOf(const GUITextBars& bars)
{
    return std::vector<Rectf>(bars.rects, bars.rects + bars.count);
}

TEST_F(GUITextCursorTest, CursorsAndSelectionsCoverTheirRows)
{
    // Three rows of four characters; the content rect is the whole rect.
    const GUIContent content = Content(u"abcd\nefgh\nijkl");
    const Rectf rect(0, 0, 200, 100);
    const float lh = kBoxRow, w = kBoxAdvance;
    // Rows start at indices 0, 5 and 10. From 1 to 12, the first bar runs from x = 6 to the right
    // edge, 194 wide, the middle row is covered whole, and the last bar covers two characters plus
    // one point, 13 wide. Ending at 10 leaves the third row without a bar, and a swapped pair
    // gives the same bar.
    const struct
    {
        const char* what;
        int32_t a, b;
        Vector2f clipOffset;
        std::vector<Rectf> bars;
    } cases[] = {
        {"a cursor", 1, 1, {0, 0}, {{w, 0, 1, lh}}},
        {"a cursor less the clip offset", 1, 1, {3, 2}, {{w - 3, -2, 1, lh}}},
        {"a one-row selection, either way round", 3, 1, {0, 0}, {{w, 0, 2 * w + 1, lh}}},
        {"three rows", 1, 12, {0, 0}, {{w, 0, 200 - w, lh}, {0, lh, 200, lh}, {0, 2 * lh, 2 * w + 1, lh}}},
        {"ending at a row's start", 1, 10, {0, 0}, {{w, 0, 200 - w, lh}, {0, lh, 200, lh}}},
        {"two rows have nothing between", 1, 7, {0, 0}, {{w, 0, 200 - w, lh}, {0, lh, 2 * w + 1, lh}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BarsOf(GUICursorOrSelectionBars(style, c.clipOffset, rect, rect, content, c.a, c.b)),
                  c.bars)
            << c.what;
}

TEST_F(GUITextCursorTest, ACursorAfterTheLastCharacterAtTheRightEdgeMovesInside)
{
    // Four characters end at 24. In a rect 24 wide, a cursor there moves to 23, and in one 22 wide
    // also to 23: it steps one point back from its own place, not from the rect's edge. In the
    // last row the cursor is on the right edge too, but before the last character, so it stays.
    const struct
    {
        const char16_t* text;
        int32_t index;
        float rectWidth;
        float x;
    } cases[] = {
        {u"abcd", 4, 4 * kBoxAdvance, 4 * kBoxAdvance - 1},
        {u"abcd", 4, 4 * kBoxAdvance - 2, 4 * kBoxAdvance - 1},
        {u"abc", 3, 4 * kBoxAdvance, 3 * kBoxAdvance},
        {u"abcd", 3, 3 * kBoxAdvance, 3 * kBoxAdvance},
    };
    for (const auto& c : cases)
    {
        const Rectf rect(0, 0, c.rectWidth, 20);
        const GUITextBars bars =
            GUICursorOrSelectionBars(style, Vector2f(0, 0), rect, rect, Content(c.text), c.index, c.index);
        ASSERT_EQ(bars.count, 1);
        EXPECT_EQ(bars.rects[0].x, c.x) << c.index << " in " << c.rectWidth;
    }
}

TEST_F(GUITextCursorTest, ARangeHighlightDrawsARowPerLine)
{
    const GUIContent content = Content(u"abcd\nefgh\nijkl");
    const Rectf rect(0, 0, 200, 100);
    const float lh = kBoxRow, w = kBoxAdvance;
    const float h = 0.95f * lh;
    dynamic_array<Rectf> bars(kMemTempAlloc);
    // The ends are given in reverse, and the bars come out as for 1 to 12. Rows reaching the right
    // edge end at 201, one point further than a selection's. Each bar starts 0.36 into its row of
    // 12 and is 11.4 high, so it ends at 11.76, inside the row.
    GUIRangeHighlightBars(style, Vector2f(0, 0), rect, rect, content, 12, 1, bars);
    // Each row's highlight lies inside that row, as the selection's bars do.
    const std::vector<Rectf> expected = {{w, 0.03f * lh, 201 - w, h},
                                         {0, lh + 0.03f * lh, 201, h},
                                         {0, 2 * lh + 0.03f * lh, 2 * w + 1, h}};
    // Stops the test on a mismatch, since the loop indexes both lists by the expected count.
    ASSERT_EQ(bars.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_GE(bars[i].y, float(i) * lh) << i;
        EXPECT_LE(bars[i].y + bars[i].height, float(i + 1) * lh + 1e-4f) << i;
        EXPECT_NEAR(bars[i].x, expected[i].x, 1e-4f) << i;
        EXPECT_NEAR(bars[i].y, expected[i].y, 1e-4f) << i;
        EXPECT_NEAR(bars[i].width, expected[i].width, 1e-4f) << i;
        EXPECT_NEAR(bars[i].height, expected[i].height, 1e-4f) << i;
    }
}

// A generator whose characters lie a long way apart, in a font without line spacing.
class FarApartGenerator final : public TextRendering::ITextGenerator
{
public:
    void Measure(const TextRendering::TextGenerationRequest&, float& width, float& height) override
    {
        width = height = 0.0f;
    }
    bool GetFontMetrics(Object&, float& fontSize, float& lineSpacing) override
    {
        fontSize = 10.0f;
        // No spacing gives the style a line height of 0, so stepping down by it would never get
        // from one row to the next.
        lineSpacing = 0.0f;
        return true;
    }
    void GetCursorPosition(const TextRendering::TextGenerationRequest& request, int32_t index, float& x,
                           float& y) override
    {
        x = request.rectX;
        // Each index lies 1e9 below the one before, so small fixed steps would not get there in
        // reasonable time either.
        y = request.rectY + 1e9f * float(index);
    }
};

TEST_F(GUIStyleMeasureTest, ARangeHighlightWithoutALineHeightStillEnds)
{
    FarApartGenerator far;
    module.generator = &far;
    const GUIContent content = Content(u"abc");
    const Rectf rect(0, 0, 100, 100);
    dynamic_array<Rectf> bars(kMemTempAlloc);
    GUIRangeHighlightBars(style, Vector2f(0, 0), rect, rect, content, 0, 3, bars);
    EXPECT_GE(bars.size(), 1u);
    // At most one bar per character plus one, here 4. The limit follows the text's length, not the
    // distance between the two cursors.
    EXPECT_LE(bars.size(), content.text.size() + 1);
    for (const Rectf& bar : bars)
        EXPECT_EQ(bar.height, 1.0f);
}
