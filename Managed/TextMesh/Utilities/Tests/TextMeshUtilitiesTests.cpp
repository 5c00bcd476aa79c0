// The text package's shared helpers: tag stacks keep their base entry and drop what does not fit,
// growth follows the layout records' rules, style counters wrap and floor, legacy alignments map to
// flags, and the setters store only on a change.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/TextMesh/Utilities/TextMeshRecords.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilities.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using TextMesh::TMP_ArrayGrowth;
using TextMesh::TMP_FontStyleStack;
using TextMesh::TMP_TagStack;

class TextMeshUtilitiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Class records made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    }
};

std::int32_t LengthOf(scripting::Array* array)
{
    return static_cast<std::int32_t>(scripting::ArrayLength(array));
}

TEST_F(TextMeshUtilitiesTest, RemoveAtTheBaseKeepsTheBaseValue)
{
    auto stack = TMP_TagStack<float>::WithLength(16);
    stack.ResetTo(36.0f);
    EXPECT_EQ(stack.Remove(), 36.0f);
    EXPECT_EQ(stack.count, 1);
    EXPECT_EQ(stack.Remove(), 36.0f);
    EXPECT_EQ(stack.count, 1);

    stack.Add(10.0f);
    stack.Add(20.0f);
    EXPECT_EQ(stack.Top(), 20.0f);
    EXPECT_EQ(stack.BelowTop(), 10.0f);
    EXPECT_EQ(stack.Remove(), 10.0f);
    EXPECT_EQ(stack.Remove(), 36.0f);
    EXPECT_EQ(stack.Top(), 36.0f);
    EXPECT_EQ(stack.BelowTop(), 36.0f);
}

TEST_F(TextMeshUtilitiesTest, FifteenAddsAreKeptAndTheSixteenthIsDropped)
{
    auto stack = TMP_TagStack<std::int32_t>::WithLength(16);
    stack.ResetTo(400);
    for (std::int32_t i = 1; i <= 17; ++i)
        stack.Add(400 + i);
    EXPECT_EQ(stack.count, 16);
    EXPECT_EQ(stack.Top(), 415);
    EXPECT_EQ(stack.capacity, 16);
    EXPECT_EQ(LengthOf(stack.items), 16);
    // Walking back: 14 removes reach the outer values, the 15th the base.
    for (std::int32_t i = 14; i >= 1; --i)
        EXPECT_EQ(stack.Remove(), 400 + i);
    EXPECT_EQ(stack.Remove(), 400);
    EXPECT_EQ(stack.count, 1);
}

TEST_F(TextMeshUtilitiesTest, PushDoublesTheCapacityKeepingEntries)
{
    struct Case
    {
        std::int32_t length;
        std::int32_t grown;
    };
    const Case cases[] = {{0, 4}, {16, 32}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        auto stack = TMP_TagStack<std::int32_t>::WithLength(c.length);
        for (std::int32_t i = 0; i < c.length; ++i)
            stack.Push(i * 3);
        EXPECT_EQ(stack.capacity, c.length);
        stack.Push(-7);
        EXPECT_EQ(stack.capacity, c.grown);
        EXPECT_EQ(LengthOf(stack.items), c.grown);
        EXPECT_EQ(stack.count, c.length + 1);
        EXPECT_EQ(stack.Top(), -7);
        for (std::int32_t i = 0; i < c.length; ++i)
            EXPECT_EQ(stack.At(i), i * 3);
    }
}

TEST_F(TextMeshUtilitiesTest, PopEmptiesTheSlotAndStopsAtZero)
{
    auto stack = TMP_TagStack<float>::WithLength(4);
    EXPECT_EQ(stack.Pop(), 0.0f);
    EXPECT_EQ(stack.count, 0);

    stack.resetItem = -1.0f;
    stack.Push(2.5f);
    stack.Push(4.5f);
    EXPECT_EQ(stack.Pop(), 4.5f);
    EXPECT_EQ(stack.At(1), -1.0f);
    EXPECT_EQ(stack.Pop(), 2.5f);
    EXPECT_EQ(stack.At(0), -1.0f);
    EXPECT_EQ(stack.Pop(), 0.0f);
    EXPECT_EQ(stack.count, 0);
}

TEST_F(TextMeshUtilitiesTest, ColourStacksKeepTheirBytes)
{
    auto stack = TMP_TagStack<RazezAraruz::Color32>::WithLength(2);
    stack.ResetTo(RazezAraruz::Color32{255, 255, 255, 255});
    stack.Add(RazezAraruz::Color32{10, 20, 30, 40});
    stack.Add(RazezAraruz::Color32{1, 2, 3, 4}); // no room: dropped
    const RazezAraruz::Color32 top = stack.Top();
    EXPECT_EQ(top.r, 10);
    EXPECT_EQ(top.a, 40);
    EXPECT_EQ(stack.Remove().g, 255);
}

TEST_F(TextMeshUtilitiesTest, AStackWithoutStorageAnswersZero)
{
    auto stack = TMP_TagStack<std::int32_t>::Over(nullptr);
    stack.ResetTo(5);
    stack.Add(6);
    EXPECT_EQ(stack.count, 0);
    EXPECT_EQ(stack.Top(), 0);
    EXPECT_EQ(stack.Remove(), 0);
    EXPECT_EQ(stack.count, 0);
    EXPECT_EQ(stack.Top(), 0);
    EXPECT_EQ(stack.BelowTop(), 0);
    stack.Push(9);
    EXPECT_EQ(stack.capacity, 4);
    EXPECT_EQ(stack.Top(), 9);
}

TEST_F(TextMeshUtilitiesTest, GrowthFollowsTheLayoutRecordRules)
{
    struct Case
    {
        std::int32_t size;
        std::int32_t grown;
    };
    const Case cases[] = {{5, 8}, {1024, 1024}, {1025, 1281}, {0, 1}, {-3, 1}, {17, 32}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        scripting::Array* array =
            scripting::collections::NewStorage(scripting::collections::ElementClassOf<std::int32_t>(), 3);
        scripting::ArrayData<std::int32_t>(array)[0] = 11;
        scripting::ArrayData<std::int32_t>(array)[2] = 13;
        TMP_ArrayGrowth::GrowTo<std::int32_t>(array, c.size);
        ASSERT_EQ(LengthOf(array), c.grown);
        EXPECT_EQ(scripting::ArrayData<std::int32_t>(array)[0], 11);
        if (c.grown >= 3)
        {
            EXPECT_EQ(scripting::ArrayData<std::int32_t>(array)[2], 13);
        }
    }
    EXPECT_EQ(TMP_ArrayGrowth::GrownLength(std::numeric_limits<std::int32_t>::max()),
              std::numeric_limits<std::int32_t>::max());
}

TEST_F(TextMeshUtilitiesTest, GrowByOneAndExactResize)
{
    scripting::Array* array =
        scripting::collections::NewStorage(scripting::collections::ElementClassOf<float>(), 8);
    scripting::ArrayData<float>(array)[7] = 1.5f;
    TMP_ArrayGrowth::GrowByOne<float>(array);
    ASSERT_EQ(LengthOf(array), 16);
    EXPECT_EQ(scripting::ArrayData<float>(array)[7], 1.5f);

    TMP_ArrayGrowth::ResizeTo<float>(array, 5, false);
    ASSERT_EQ(LengthOf(array), 5);
    scripting::Array* const same = array;
    TMP_ArrayGrowth::ResizeTo<float>(array, 5, false);
    EXPECT_EQ(array, same); // already that length: untouched
    TMP_ArrayGrowth::ResizeTo<float>(array, 5, true);
    EXPECT_EQ(LengthOf(array), 8);

    scripting::Array* none = nullptr;
    TMP_ArrayGrowth::ResizeTo<float>(none, 0, false);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(LengthOf(none), 0);
}

TEST_F(TextMeshUtilitiesTest, StyleCountersWrapAndFloor)
{
    TMP_FontStyleStack styles{};
    EXPECT_EQ(styles.Remove(TextMesh::kFontStyleBold), 0);
    EXPECT_EQ(styles.bold, 0);
    EXPECT_EQ(styles.Add(8), 0);
    EXPECT_EQ(styles.Remove(8), 0);
    EXPECT_EQ(styles.Add(TextMesh::kFontStyleBold | TextMesh::kFontStyleItalic), 0);
    EXPECT_EQ(styles.bold, 0);
    EXPECT_EQ(styles.italic, 0);

    EXPECT_EQ(styles.Add(TextMesh::kFontStyleBold), 1);
    EXPECT_EQ(styles.Add(TextMesh::kFontStyleBold), 2);
    EXPECT_EQ(styles.Remove(TextMesh::kFontStyleBold), 1);
    EXPECT_EQ(styles.bold, 1);
    EXPECT_EQ(styles.Remove(TextMesh::kFontStyleBold), 0);

    for (int i = 0; i < 255; ++i)
        styles.Add(TextMesh::kFontStyleHighlight);
    EXPECT_EQ(styles.highlight, 255);
    EXPECT_EQ(styles.Add(TextMesh::kFontStyleHighlight), 0); // wraps at 256
    EXPECT_EQ(styles.Add(TextMesh::kFontStyleSubscript), 1);
    EXPECT_EQ(styles.subscript, 1);
    EXPECT_EQ(styles.superscript, 0);

    styles.uppercase = 3;
    styles.Clear();
    EXPECT_EQ(styles.subscript, 0);
    EXPECT_EQ(styles.uppercase, 0);
}

TEST_F(TextMeshUtilitiesTest, LegacyAlignmentsMapRowAndColumn)
{
    struct Case
    {
        std::int32_t legacy;
        std::int32_t alignment;
    };
    const Case cases[] = {{0, 257},  {1, 258},   {3, 264},
                          {4, 513},  {12, 2049}, {23, 8200},
                          {24, 257}, {-1, 257},  {std::numeric_limits<std::int32_t>::min(), 257}};
    for (const Case& c : cases)
        EXPECT_EQ(TextMesh::ConvertLegacyAlignment(c.legacy), c.alignment) << c.legacy;
}

TEST_F(TextMeshUtilitiesTest, SettersStoreOnlyOnAChange)
{
    namespace props = TextMesh::SetPropertyUtility;
    RazezAraruz::Color colour{1.0f, 0.5f, 0.25f, 1.0f};
    EXPECT_FALSE(props::SetColor(colour, RazezAraruz::Color{1.0f, 0.5f, 0.25f, 1.0f}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    colour.g = nan;
    EXPECT_TRUE(props::SetColor(colour, RazezAraruz::Color{1.0f, nan, 0.25f, 1.0f}));

    float size = nan;
    EXPECT_FALSE(props::SetValue(size, nan));
    EXPECT_TRUE(props::SetValue(size, 12.0f));
    EXPECT_EQ(size, 12.0f);
    char16_t unit = u'a';
    EXPECT_FALSE(props::SetValue(unit, u'a'));
    EXPECT_TRUE(props::SetValue(unit, u'b'));

    scripting::Array* stored = nullptr;
    EXPECT_FALSE(props::SetClass(stored, static_cast<scripting::Array*>(nullptr)));
    scripting::Array* some =
        scripting::collections::NewStorage(scripting::collections::ElementClassOf<std::int32_t>(), 1);
    EXPECT_TRUE(props::SetClass(stored, some));
    EXPECT_EQ(stored, some);
    EXPECT_FALSE(props::SetClass(stored, some));

    std::int32_t count = 3;
    EXPECT_FALSE(props::SetEquatable(count, 3));
    EXPECT_TRUE(props::SetEquatable(count, 4));
    EXPECT_EQ(count, 4);
}
} // namespace

namespace
{
std::string Utf8Of(scripting::String* text)
{
    std::string out;
    EXPECT_TRUE(scripting::StringToUtf8(text, out));
    return out;
}

TEST_F(TextMeshUtilitiesTest, RecordsPrintTheirFieldsInOrder)
{
    const RazezAraruz::Vector2 low{-1.5f, 2.0f};
    const RazezAraruz::Vector2 high{3.25f, 4.0f};
    EXPECT_EQ(Utf8Of(TextMesh::TMP_Extents::Of(low, high).ToString()), "Min (-1.5, 2)   Max (3.25, 4)");
    EXPECT_EQ(Utf8Of(TextMesh::TMP_MeshExtents::Of(low, high).ToString()), "Min (-1.5, 2)   Max (3.25, 4)");
    EXPECT_EQ(Utf8Of(TextMesh::TMP_FrameRecord{1.0f, 2.0f, 30.0f, 40.0f}.ToString()),
              "x: 1 y: 2 h: 40 w: 30");
    EXPECT_EQ(Utf8Of(TextMesh::TMP_SizeRecord{30.0f, 40.0f}.ToString()), "w: 30 h: 40");
}

TEST_F(TextMeshUtilitiesTest, FrameDataKeepsItsFieldsInOrder)
{
    using TextMesh::TMP_FrameData;
    const std::size_t offsets[] = {offsetof(TMP_FrameData, name),   offsetof(TMP_FrameData, frame),
                                   offsetof(TMP_FrameData, flag1),  offsetof(TMP_FrameData, flag2),
                                   offsetof(TMP_FrameData, frame2), offsetof(TMP_FrameData, size),
                                   offsetof(TMP_FrameData, point)};
    for (std::size_t i = 1; i < std::size(offsets); ++i)
        EXPECT_LT(offsets[i - 1], offsets[i]) << "field " << i;
    const TMP_FrameData data{nullptr, {1, 2, 3, 4}, true, false, {5, 6, 7, 8}, {9, 10}, {11, 12}};
    EXPECT_EQ(Utf8Of(data.frame2.ToString()), "x: 5 y: 6 h: 8 w: 7");
    EXPECT_EQ(Utf8Of(data.size.ToString()), "w: 9 h: 10");
}
} // namespace
