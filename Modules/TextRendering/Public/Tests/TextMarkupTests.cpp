// Rich-text markup: the records of every kind of tag as a table of inputs, the nesting rule that
// drops all markup when one tag is left open or closed wrongly, quoted and bad values, and the
// format stack a layout applies them to.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/TextRendering/TextMarkup.h"

namespace
{
// Feeds short ASCII markup strings to ParseMarkup and checks the records that come back. Parse
// converts the text and makes that call for the first three tests: one compares start, length and
// flags, the next the values read from attributes. The third hands parsed records one by one, in
// text order, to a TextFormatStack, where a closing record undoes the latest opening. The last
// test builds its records by hand for CheckNesting, so it does not depend on the parser.
std::vector<uint16_t> Utf16(const std::string& text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}

// Each char of the literal becomes one unit, so an offset counted in the literal is the start
// expected in a record. This holds for the ASCII inputs used here.
dynamic_array<TextFormatRecord> Parse(const std::string& text)
{
    const std::vector<uint16_t> units = Utf16(text);
    dynamic_array<TextFormatRecord> records(kMemDynamicArray);
    ParseMarkup(units.data(), int32_t(units.size()), records);
    return records;
}

// Start and length count units and cover the whole tag with its brackets. In flags, 0x8000 marks a
// closing: bold opens as 0x1 and closes as 0x8001.
struct Expected
{
    int32_t start, length, flags;
};
} // namespace

TEST(TextMarkup, EachInputGivesItsRecords)
{
    struct Case
    {
        const char* text;
        std::vector<Expected> records;
    };
    // In "<b>bold</b>" the opening takes units 0 to 2 and the word 3 to 6, so the closing starts
    // at 7 with length 4. A quad has no closing tag: its single tag of 56 units gives the opening
    // and then a closing of start 0 and length 0, which keeps the records paired.
    const Case cases[] = {
        {"<b>bold</b>", {{0, 3, 0x1}, {7, 4, 0x8001}}},
        {"<B>x</B>", {{0, 3, 0x1}, {4, 4, 0x8001}}},
        {"<i>a<b>c</b></i>", {{0, 3, 0x2}, {4, 3, 0x1}, {8, 4, 0x8001}, {12, 4, 0x8002}}},
        {"<color=#00ff00ff>x</color>", {{0, 17, 0x4}, {18, 8, 0x8004}}},
        {"<size='20'>a</size>", {{0, 11, 0x8}, {12, 7, 0x8008}}},
        {"<material=2>a</material>", {{0, 12, 0x10}, {13, 11, 0x8010}}},
        {"<quad material=1 size=20 x=0.5 y=0 width=0.5 height=0.5>", {{0, 56, 0x38}, {0, 0, 0x8038}}},
        {"<b=1>x</b>", {{0, 3, 0x1}, {6, 4, 0x8001}}},
        {"<b>x</i>", {}},
        {"<b>x", {}},
        {"<x>a</x>", {}},
        {"a<>b", {}},
        {"a<unknown>b", {}},
        {"<color=red>", {}},
        // A value or attribute list that runs to the end never closes its tag.
        {"a<quad width=0.5 height=0.5", {}},
        {"<b>x</b><quad height=1", {{0, 3, 0x1}, {4, 4, 0x8001}}},
        {"<", {}},
        {"</b>", {}},
        {"plain", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const dynamic_array<TextFormatRecord> records = Parse(c.text);
        // Has to end the test on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(records.size(), c.records.size());
        for (size_t i = 0; i < records.size(); ++i)
        {
            EXPECT_EQ(records[i].start, c.records[i].start) << i;
            EXPECT_EQ(records[i].length, c.records[i].length) << i;
            EXPECT_EQ(records[i].flags, c.records[i].flags) << i;
        }
    }
}

TEST(TextMarkup, ValuesAreReadIntoTheRecords)
{
    const dynamic_array<TextFormatRecord> green = Parse("<color=#00ff00ff>x</color>");
    ASSERT_EQ(green.size(), 2u);
    EXPECT_EQ(green[0].color, ColorRGBA32(0, 255, 0, 255));
    const dynamic_array<TextFormatRecord> bad = Parse("<color=nonsense>x</color>");
    ASSERT_EQ(bad.size(), 2u);
    EXPECT_EQ(bad[0].color, ColorRGBA32(255, 255, 255, 255)) << "white when the colour does not parse";

    struct SizeCase
    {
        const char* text;
        int32_t size;
    };
    const SizeCase sizes[] = {{"<size='20'>a</size>", 20},
                              {"<size=\"7\">a</size>", 7},
                              {"<size=-5>a</size>", 0},
                              {"<size=abc>a</size>", 0},
                              {"<size= 12>a</size>", 12}};
    for (const SizeCase& c : sizes)
    {
        const dynamic_array<TextFormatRecord> records = Parse(c.text);
        ASSERT_EQ(records.size(), 2u) << c.text;
        // Quotes and a leading space are skipped. A negative or non-numeric size reads as 0, yet
        // the tag still counts as markup, hence the two records.
        EXPECT_EQ(records[0].size, c.size) << c.text;
    }

    const dynamic_array<TextFormatRecord> quad =
        Parse("<quad material=1 size=20 x=0.5 y=0 width=0.5 height=0.5>");
    ASSERT_EQ(quad.size(), 2u);
    EXPECT_EQ(quad[0].material, 1);
    EXPECT_EQ(quad[0].size, 20);
    EXPECT_EQ(quad[0].x, 0.5f);
    EXPECT_EQ(quad[0].y, 0.0f);
    EXPECT_EQ(quad[0].width, 0.5f);
    EXPECT_EQ(quad[0].height, 0.5f);
    EXPECT_EQ(quad[1].material, 1) << "the end carries the same fields";

    // A rectangle that cannot be drawn from keeps the whole texture.
    for (const char* text : {"<quad x=0.5 height=0>", "<quad width=inf>", "<quad x=nan y=0.25>"})
    {
        // One bad value resets all four fields: in the first input x=0.5 goes back to 0 because
        // the height is 0, and in the last y=0.25 is lost to the NaN in x.
        const dynamic_array<TextFormatRecord> records = Parse(text);
        ASSERT_EQ(records.size(), 2u) << text;
        EXPECT_EQ(records[0].x, 0.0f) << text;
        EXPECT_EQ(records[0].y, 0.0f) << text;
        EXPECT_EQ(records[0].width, 1.0f) << text;
        EXPECT_EQ(records[0].height, 1.0f) << text;
    }
}

TEST(TextMarkup, TheStackAppliesAndUndoesEachRecord)
{
    const dynamic_array<TextFormatRecord> records =
        Parse("<b><color=#ff0000ff><size=30><material=3>x</material></size></color></b>");
    ASSERT_EQ(records.size(), 8u);
    // The base entry has style 2, so bold must add its bit rather than replace the style: 2 | 1 =
    // 3. Depth counts the base entry too, which makes 5 after four openings.
    TextFormatStack stack(ColorRGBA32(1, 2, 3, 4), 14, 2);
    EXPECT_EQ(stack.Top().style, 2);
    EXPECT_EQ(stack.Top().size, 14);
    for (size_t i = 0; i < 4; ++i)
        stack.Apply(records[i]);
    EXPECT_EQ(stack.Depth(), 5u);
    EXPECT_EQ(stack.Top().style, 3);
    EXPECT_EQ(stack.Top().color, ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(stack.Top().size, 30);
    EXPECT_EQ(stack.Top().material, 3);
    // Record 4 closes the material, the innermost tag, so the size of 30 set just outside it must
    // survive.
    stack.Apply(records[4]);
    EXPECT_EQ(stack.Top().material, 0);
    EXPECT_EQ(stack.Top().size, 30);
    for (size_t i = 5; i < 8; ++i)
        stack.Apply(records[i]);
    EXPECT_EQ(stack.Depth(), 1u);
    EXPECT_EQ(stack.Top().style, 2);
    EXPECT_EQ(stack.Top().color, ColorRGBA32(1, 2, 3, 4));
    // More closings than openings never empty it.
    stack.Apply(records[7]);
    EXPECT_EQ(stack.Depth(), 1u);

    // A quad changes only what its attributes set.
    const dynamic_array<TextFormatRecord> quad = Parse("<quad size=9 x=0.25>");
    // The stack is back at its base entry here, so whatever the quad does not set must show the
    // base values.
    stack.Apply(quad[0]);
    EXPECT_EQ(stack.Top().size, 9);
    EXPECT_EQ(stack.Top().x, 0.25f);
    EXPECT_EQ(stack.Top().color, ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(stack.Top().material, 0);
    stack.Apply(quad[1]);
    EXPECT_EQ(stack.Top().size, 14);
}

TEST(TextMarkup, NestingNeedsEveryFlagToMatch)
{
    dynamic_array<TextFormatRecord> records(kMemDynamicArray);
    EXPECT_TRUE(CheckNesting(records));
    TextFormatRecord open;
    open.flags = kTextFormatColor;
    TextFormatRecord close;
    close.flags = kTextFormatColor | kTextFormatClosing;
    TextFormatRecord wrong;
    wrong.flags = kTextFormatSize | kTextFormatClosing;
    records.push_back(open);
    EXPECT_FALSE(CheckNesting(records));
    records.push_back(wrong);
    EXPECT_FALSE(CheckNesting(records));
    // A colour opening followed by a colour closing pairs up. The second closing pushed after this
    // finds no opening left, so the check fails again.
    records.back() = close;
    EXPECT_TRUE(CheckNesting(records));
    records.push_back(close);
    EXPECT_FALSE(CheckNesting(records));
}
