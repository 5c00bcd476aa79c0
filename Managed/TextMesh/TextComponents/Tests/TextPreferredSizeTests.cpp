// Preferred and rendered sizes: the measuring pass's rounding, margins, paragraphs and wrapped lines,
// the justified allowance, the soft hyphen's restart, the automatic size search on its grid, the
// missing font, settings and text, and the bounds of laid-out characters.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Managed/TextMesh/TextComponents/Tests/TextSizingTestSupport.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::Vector2;
using TextMesh::TMP_CharacterInfo;
using TextMesh::TMP_UIText;

// Only its use as m_Alignment in the wrapping cases matters: lines with this alignment may overrun
// the margin by 5 percent before they wrap, while the 257 used beside it gets no allowance.
constexpr std::int32_t kJustified = 520;

// Fixture for the sizing tests. Text builds a component with both dirty flags set, the getters or
// GetPreferredSize run the measuring pass, and CodesOf reads back the converted codes to show
// whether that pass changed them.
class TextPreferredSizeTest : public TextSizingTest
{
protected:
    TMP_UIText* Text(const std::u16string& text)
    {
        TMP_UIText* t = NewText<TMP_UIText>();
        // Null goes back to the caller because gtest's fatal assertions work only in functions
        // returning void. Each test therefore asserts on the result before it uses it.
        if (t == nullptr)
            return nullptr;
        t->set_text(scripting::StringNewUtf16(text.data(), text.size()));
        // A getter returns its stored value while its flag is clear, so both flags are raised here
        // to make the first read measure.
        t->m_PreferredWidthDirty = t->m_PreferredHeightDirty = true;
        return t;
    }
    static std::u16string CodesOf(TMP_UIText* t)
    {
        const std::int32_t* codes = scripting::ArrayData<std::int32_t>(t->m_CharCodes);
        // The length comes from CharacterCodeCount, not from the array's own length. Each 32-bit
        // code is narrowed to char16_t, so the comparison suits only texts whose characters fit
        // one UTF-16 unit.
        return std::u16string(codes, codes + t->CharacterCodeCount());
    }
};

// The rounding is trunc(1 + w x 100) / 100, so an exact value moves up as well: three glyphs of 20
// make 60, then trunc(6001) / 100 = 60.01. Two paragraph lines are 50 + 10 + 50 = 110 high, giving
// 110.01, whereas the carriage return case stays one line high.
TEST_F(TextPreferredSizeTest, LinesParagraphsAndMarginsRoundUpToTheNextHundredth)
{
    struct Case
    {
        const char* what;
        std::u16string text;
        RazezAraruz::Vector4 margin;
        float width;
        float height;
    };
    // Glyphs 20 wide at the face's point size; ascender 40, descender -10, line gap 10.
    const Case cases[] = {
        {"one line", u"abc", {0, 0, 0, 0}, 60.01f, 50.01f},
        {"a single glyph", u"a", {0, 0, 0, 0}, 20.01f, 50.01f},
        {"negative margins count as 0", u"abc", {-5, -5, -5, -5}, 60.01f, 50.01f},
        {"positive margins add", u"abc", {5, 1, 5, 2}, 70.01f, 53.01f},
        {"the wider paragraph, not the sum", u"ab\nabcd", {0, 0, 0, 0}, 80.01f, 110.01f},
        {"a carriage return starts a paragraph too", u"abcd\rab", {0, 0, 0, 0}, 80.01f, 50.01f},
        {"spaces advance", u"a  b", {0, 0, 0, 0}, 80.01f, 50.01f},
        {"a tag is not measured", u"a<i>b</i>", {0, 0, 0, 0}, 40.01f, 50.01f},
        {"bold widens the advance by the font's 7 %", u"a<b>b</b>", {0, 0, 0, 0}, 41.41f, 50.01f},
    };
    for (const Case& c : cases)
    {
        TMP_UIText* t = Text(c.text);
        ASSERT_NE(t, nullptr);
        // Left and right add to the width, top and bottom to the height: {5, 1, 5, 2} turns 60 x
        // 50 into 70 x 53 before rounding. A negative side is dropped, not subtracted.
        t->m_Margin = c.margin;
        EXPECT_FLOAT_EQ(t->get_preferredWidth(), c.width) << c.what;
        EXPECT_FLOAT_EQ(t->get_preferredHeight(), c.height) << c.what;
        EXPECT_FALSE(t->m_PreferredWidthDirty) << c.what;
        EXPECT_FALSE(t->m_PreferredHeightDirty) << c.what;
        EXPECT_FALSE(t->m_InPreferredPass) << c.what;
        // Kept while not dirty.
        t->m_PreferredWidth = 1.0f;
        // The planted 1.0 differs from every expected width, so getting it back proves that the
        // getter did not measure again.
        EXPECT_EQ(t->get_preferredWidth(), 1.0f) << c.what;
    }
}

// Width sums over the wrapped lines of a paragraph, unlike separate paragraphs, where the widest
// counts. "ab cd" is 5 x 20 = 100 wide including its space, broken or not. With the justified
// allowance 98 x 1.05 = 102.9 still holds it, but 94 x 1.05 = 98.7 does not, so the second line
// appears and the height becomes 110.01.
TEST_F(TextPreferredSizeTest, WrappedLinesOfOneParagraphAddUpAndJustifiedLinesGetFivePercent)
{
    struct Case
    {
        const char* what;
        std::u16string text;
        float marginWidth;
        std::int32_t alignment;
        float width;
        float height;
    };
    const Case cases[] = {
        {"no wrap within the width", u"ab cd", 100.0f, 257, 100.01f, 50.01f},
        {"two wrapped lines add up", u"ab cd", 98.0f, 257, 100.01f, 110.01f},
        {"a justified line reaches 1.05 x the width", u"ab cd", 98.0f, kJustified, 100.01f, 50.01f},
        {"past 1.05 a justified line wraps", u"ab cd", 94.0f, kJustified, 100.01f, 110.01f},
        {"three lines", u"ab cd ef", 60.0f, 257, 160.01f, 170.01f},
    };
    for (const Case& c : cases)
    {
        TMP_UIText* t = Text(c.text);
        ASSERT_NE(t, nullptr);
        t->m_WordWrap = true;
        t->m_Alignment = c.alignment;
        const Vector2 size = t->GetPreferredSize(c.marginWidth, 1000.0f);
        EXPECT_FLOAT_EQ(size.x, c.width) << c.what;
        EXPECT_FLOAT_EQ(size.y, c.height) << c.what;
    }
}

// The measurement counts a hyphen where it breaks at a soft hyphen, and leaves the codes as they were:
// the layout that follows may break elsewhere and must not draw that hyphen inside a line.
TEST_F(TextPreferredSizeTest, ASoftHyphenAtTheBreakIsMeasuredAsAHyphenAndTheCodesKeepIt)
{
    m_Sans->glyphList->Add(TextMesh::TMP_Glyph::Copy(m_Sans->glyphList->GetItem(0)));
    m_Sans->glyphList->GetItem(m_Sans->glyphList->GetCount() - 1)->id = 0xAD;
    // The table has to be rebuilt after the glyph list changes, or the new soft hyphen glyph would
    // not be found by its code. It is a copy of the first glyph with another id, so it is 20 wide
    // too.
    m_Sans->BuildCharacterTable();
    TMP_UIText* t = Text(u"ab\u00ADcd");
    ASSERT_NE(t, nullptr);
    t->m_WordWrap = true;
    // The limit of 60 is exactly "ab" plus a hyphen, 40 + 20. The remaining "cd" adds 40, which
    // makes the 100 expected below, over two lines.
    const Vector2 size = t->GetPreferredSize(60.0f, 1000.0f);
    EXPECT_TRUE(t->m_IsTruncated);
    EXPECT_EQ(CodesOf(t), u"ab\u00ADcd");
    EXPECT_FLOAT_EQ(size.x, 100.01f) << "ab- and cd";
    EXPECT_FLOAT_EQ(size.y, 110.01f);

    // Every soft hyphen chosen in turn: each restart is a loop step, not a deeper call.
    std::u16string many;
    for (int i = 0; i < 400; ++i)
        many += u"a\u00AD";
    TMP_UIText* longer = Text(many);
    ASSERT_NE(longer, nullptr);
    longer->m_WordWrap = true;
    const Vector2 measured = longer->GetPreferredSize(30.0f, 1000.0f);
    EXPECT_GT(measured.y, 50.0f);
    EXPECT_EQ(CodesOf(longer), many) << "every hyphen measured is a soft hyphen again";
}

// The height getter runs the size search and the width getter does not, so one component shows
// both paths. At size s the ten glyphs take 200 x s / 48, which reaches the margin width of 100 at
// s = 24.
TEST_F(TextPreferredSizeTest, TheAutomaticSizeSearchEndsOnTheGridWhereTheTextFits)
{
    TMP_UIText* t = Text(u"abcdefghij");
    ASSERT_NE(t, nullptr);
    t->m_AutoSize = true;
    t->m_MinFontSize = 10.0f;
    t->m_MaxFontSize = 100.0f;
    t->m_MarginWidth = 100.0f;
    const float height = t->get_preferredHeight();
    // Ten glyphs of 20 x size / 48 fit 100 up to size 24.
    const float size = t->m_CurrentFontSize;
    EXPECT_LE(size, 24.0f);
    EXPECT_GE(size, 23.5f);
    // On a 0.05 grid, size x 20 is a whole number: 23.95 x 20 = 479.
    EXPECT_FLOAT_EQ(std::round(size * 20.0f), size * 20.0f) << "sizes on a 0.05 grid: " << size;
    // The search may stop once its bounds are about one grid step apart; the small extra term
    // absorbs float error.
    EXPECT_LE(t->m_AutoSizeUpper - t->m_AutoSizeLower, 0.051f + 1e-4f);
    EXPECT_LE(t->m_AutoSizePassCount, 21);
    // The tolerance covers the rounding up by at most a hundredth plus float error: at size 24 the
    // height is 25 and is reported as 25.01.
    EXPECT_NEAR(height, 50.0f * size / 48.0f, 0.011f);
    // The width is measured at the largest size without the search.
    EXPECT_FLOAT_EQ(t->get_preferredWidth(), std::trunc(1.0f + 200.0f * 100.0f / 48.0f * 100.0f) / 100.0f);
}

TEST_F(TextPreferredSizeTest, NoTextNoFontOrNoSettingsMeasureZero)
{
    {
        TMP_UIText* t = Text(u"");
        ASSERT_NE(t, nullptr);
        // The capture starts after the component is built, so only messages from the measurement
        // itself can fail the check for an empty log.
        LogCapture capture;
        const Vector2 size = t->GetPreferredSize(scripting::StringNew(""));
        EXPECT_EQ(size.x, 0.0f);
        EXPECT_EQ(size.y, 0.0f);
        EXPECT_TRUE(capture.entries().empty()) << "an empty text measures without a warning";
    }
    {
        TMP_UIText* t = Text(u"abc");
        ASSERT_NE(t, nullptr);
        t->m_FontAsset = nullptr;
        LogCapture capture;
        const Vector2 size = t->GetPreferredSize(scripting::StringNew("abc"));
        EXPECT_EQ(size.x, 0.0f);
        EXPECT_EQ(size.y, 0.0f);
        EXPECT_TRUE(capture.Contains(std::to_string(t->GetInstanceID()).c_str()))
            << "the warning names the text";
        // Leaving early ends the preferred pass too: the next pre-pass sizes the text's arrays.
        t->m_InPreferredPass = true;
        t->ComputePreferredValues(36.0f, Vector2{100.0f, 100.0f}, true);
        EXPECT_FALSE(t->m_InPreferredPass);
    }
    {
        TMP_UIText* t = Text(u"abc");
        ASSERT_NE(t, nullptr);
        m_Resources->m_Container.clear();
        // This block stands last because it destroys the fixture's settings, which the blocks
        // above still have. The text is created first, while they exist.
        RazezAraruz::Object::DestroyImmediate(m_Settings);
        LogCapture quiet;
        EXPECT_EQ(t->get_preferredWidth(), 0.0f);
        EXPECT_EQ(t->get_preferredHeight(), 0.0f);
    }
}

TEST_F(TextPreferredSizeTest, AnotherStringIsMeasuredAndTheOwnInputConvertedAgain)
{
    TMP_UIText* t = Text(u"a");
    ASSERT_NE(t, nullptr);
    t->ConvertInput();
    // Without this check the later expectation that the flag is set would prove nothing, since it
    // could have been set from the start.
    ASSERT_FALSE(t->m_ParseRequired);
    const Vector2 size = t->GetPreferredSize(scripting::StringNew("abcd"));
    EXPECT_FLOAT_EQ(size.x, 80.01f);
    EXPECT_FLOAT_EQ(size.y, 50.01f);
    // Measuring a foreign string replaces the converted codes. The raised flag makes the next
    // measurement convert the component's own text again; otherwise its width could come out as
    // 80.01 instead of 20.01.
    EXPECT_TRUE(t->m_ParseRequired);
    EXPECT_FLOAT_EQ(t->get_preferredWidth(), 20.01f) << "its own text again";
}

TEST_F(TextPreferredSizeTest, TextBoundsSpanTheVisibleCharacters)
{
    TMP_UIText* t = Text(u"abc");
    ASSERT_NE(t, nullptr);
    t->m_TextInfo = nullptr;
    EXPECT_EQ(t->ComputeTextBounds().get_size().x, 0.0f) << "no layout: zero bounds";
    t->m_TextInfo = TextMesh::TMP_TextInfo::New(t);
    // Exactly three records are made, which fits the count of 3 set next and lets the count of 4
    // at the end exceed them.
    TextMesh::TMP_ArrayGrowth::ResizeTo<TMP_CharacterInfo>(t->m_TextInfo->characterInfo, 3, false);
    TMP_CharacterInfo* records = t->m_TextInfo->Characters();
    t->m_TextInfo->characterCount = 3;
    const RazezAraruz::Vector3 none = t->ComputeTextBounds().get_size();
    // The value is -2^32. With a centre of 0 the box runs from 2^31 down to -2^31, an inverted box
    // that no visible character has narrowed, so it differs from the zero bounds returned without
    // a layout.
    EXPECT_EQ(none.x, -4294967296.0f) << "nothing visible";
    EXPECT_EQ(none.y, -4294967296.0f);
    EXPECT_EQ(t->ComputeTextBounds().get_center().x, 0.0f);

    // The loop gives origins 1, 9, 29, advances ending at 10, 18, 38 and ascenders 20, 21, 22,
    // with each character on its own line. All edges differ, so a wrong choice of field or record
    // changes the result.
    const float lefts[] = {2.0f, 10.0f, 30.0f};
    for (int i = 0; i < 3; ++i)
    {
        records[i].isVisible = true;
        records[i].bottomLeft.x = lefts[i];
        records[i].origin = lefts[i] - 1.0f;
        records[i].advanceX = lefts[i] + 8.0f;
        records[i].ascender = 20.0f + static_cast<float>(i);
        records[i].descender = -5.0f;
        records[i].lineNumber = i;
    }
    // Hiding the third record keeps its right edge 38 and ascender 22 out of the bounds; counted,
    // it would make them 36 x 27 instead of 16 x 26.
    records[2].isVisible = false;
    const RazezAraruz::Bounds all = t->ComputeTextBounds();
    EXPECT_FLOAT_EQ(all.get_size().x, 16.0f) << "2 .. 18";
    EXPECT_FLOAT_EQ(all.get_size().y, 26.0f) << "-5 .. 21";
    EXPECT_FLOAT_EQ(all.get_center().x, 10.0f);
    EXPECT_FLOAT_EQ(t->GetRenderedSize().x, 16.0f);
    EXPECT_FLOAT_EQ(t->get_renderedHeight(), 26.0f);

    // The visible form measures from the origins and stops at the visibility limits.
    EXPECT_FLOAT_EQ(t->GetRenderedSize(true).x, 17.0f) << "1 .. 18";
    t->m_MaxVisibleLines = 0;
    EXPECT_FLOAT_EQ(t->GetRenderedWidth(true), 9.0f) << "the first line only: 1 .. 10";
    // The line limit is lifted again so that the next check depends on the character limit alone.
    t->m_MaxVisibleLines = 99999;
    t->m_MaxVisibleCharacters = 0;
    EXPECT_FLOAT_EQ(t->GetRenderedWidth(false), 37.0f) << "past the limit every character counts: 1 .. 38";
    t->m_TextInfo->characterCount = 4;
    EXPECT_EQ(t->ComputeTextBounds().get_size().x, 0.0f) << "more characters than records: zero bounds";
}
} // namespace
} // namespace uitests
