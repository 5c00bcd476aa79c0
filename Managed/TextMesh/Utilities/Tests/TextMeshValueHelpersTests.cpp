// The value helpers: character arrays to strings, colour comparisons, products and tints, and the
// comparisons at a decimal precision.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/TextMesh/Utilities/TextMeshValueHelpers.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace uitests
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Color32;
using RazezAraruz::Quaternion;
using RazezAraruz::Vector3;
using TextMeshValueHelpersTest = UITest;

// Copies the units one by one into a managed array of exactly that length, adding no terminator. A
// case therefore holds a zero only where its row spells one out.
scripting::Array* Chars(const std::vector<char16_t>& units)
{
    scripting::Array* array =
        scripting::collections::NewStorage(scripting::collections::ElementClassOf<char16_t>(), units.size());
    for (std::size_t i = 0; i < units.size(); ++i)
        scripting::ArrayData<char16_t>(array)[i] = units[i];
    return array;
}

// Copies by the string's own length rather than up to a zero, so a zero character left inside a
// result would show up as a mismatch. The length and characters are read straight from the
// argument, so callers check for null first.
std::u16string Text(scripting::String* s)
{
    return std::u16string(scripting::StringChars(s), static_cast<std::size_t>(scripting::StringLength(s)));
}

// EXPECT rather than ASSERT, so one wrong channel doesn't hide the results of the other three.
void ExpectColor(Color32 actual, Color32 expected)
{
    EXPECT_EQ(actual.r, expected.r);
    EXPECT_EQ(actual.g, expected.g);
    EXPECT_EQ(actual.b, expected.b);
    EXPECT_EQ(actual.a, expected.a);
}

TEST_F(TextMeshValueHelpersTest, CharactersStopAtTheFirstZero)
{
    // In the first row the zero at index 2 ends the text and the 33 after it is dropped, leaving
    // "Hi". The last row has no zero, so the array's length ends it. An empty array and a leading
    // zero both give an empty string.
    const struct
    {
        std::vector<char16_t> units;
        std::u16string text;
    } cases[] = {
        {{72, 105, 0, 33}, u"Hi"},
        {{}, u""},
        {{0, 72}, u""},
        {{72, 105, 33}, u"Hi!"},
    };
    for (const auto& c : cases)
    {
        scripting::String* text = TextMesh::CharsToText(Chars(c.units));
        // Fatal on null, because Text reads the string on the next line.
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(Text(text), c.text);
    }
    // A null array gives an empty string object, not a null one.
    scripting::String* none = TextMesh::CharsToText(nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(scripting::StringLength(none), 0);
}

TEST(TextMeshColorHelpersTest, ComparisonsTakeTheirChannels)
{
    // The colours differ in alpha only (4 against 99): SameRGB ignores that channel, while
    // SameColor counts it.
    EXPECT_TRUE(TextMesh::SameRGB(Color32{1, 2, 3, 4}, Color32{1, 2, 3, 99}));
    EXPECT_FALSE(TextMesh::SameColor(Color32{1, 2, 3, 4}, Color32{1, 2, 3, 99}));
    EXPECT_TRUE(TextMesh::SameColor(Color32{1, 2, 3, 4}, Color32{1, 2, 3, 4}));
    EXPECT_FALSE(TextMesh::SameRGB(Color32{1, 2, 3, 4}, Color32{1, 2, 4, 4}));
    EXPECT_TRUE(TextMesh::SameRGB(Color{0.1f, 0.2f, 0.3f, 0.4f}, Color{0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_FALSE(TextMesh::SameColor(Color{0.1f, 0.2f, 0.3f, 0.4f}, Color{0.1f, 0.2f, 0.3f, 1.0f}));
    // Floats near 0.3 lie about 0.00000003 apart, so 0.3 and 0.30001 are distinct values and an
    // exact comparison must tell them apart.
    EXPECT_FALSE(TextMesh::SameColor(Color{0.1f, 0.2f, 0.3f, 0.4f}, Color{0.1f, 0.2f, 0.30001f, 0.4f}))
        << "exact, no tolerance";
    // NaN is unequal to itself, so even two identically built colours differ. A bytewise
    // comparison would wrongly report them as the same.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(TextMesh::SameColor(Color{nan, 0, 0, 0}, Color{nan, 0, 0, 0}));
}

TEST(TextMeshColorHelpersTest, ProductsAndTintsTruncateToBytes)
{
    // Each channel is a * b / 255 with the fraction dropped: 255 * 128 / 255 is 128, and 128 * 128
    // / 255 is 64.25, giving 64. The colour form of TintColor must give the same result, alpha
    // included. In the dark colours further down, 2 * 100 / 255 is about 0.78, which rounding
    // would turn into 1.
    ExpectColor(TextMesh::MultiplyColors(Color32{255, 128, 0, 255}, Color32{128, 128, 255, 255}),
                Color32{128, 64, 0, 255});
    ExpectColor(TextMesh::TintColor(Color32{255, 128, 0, 255}, Color32{128, 128, 255, 255}),
                Color32{128, 64, 0, 255});
    // Products below one truncate to zero.
    ExpectColor(TextMesh::MultiplyColors(Color32{0, 1, 2, 0}, Color32{255, 100, 100, 200}),
                Color32{0, 0, 0, 0});
    // The float tint scales alpha too, then limits the result to 0..255 and truncates: 200 * 2 is
    // 400 and becomes 255, -200 becomes 0, and 201 * 0.5 is 100.5 and becomes 100. A NaN tint
    // gives 0. The infinity row has no zero channel, since zero times infinity would be NaN
    // instead.
    const struct
    {
        Color32 color;
        float tint;
        Color32 tinted;
    } tints[] = {
        {{200, 200, 200, 200}, 2.0f, {255, 255, 255, 255}},
        {{200, 200, 200, 200}, -1.0f, {0, 0, 0, 0}},
        {{201, 101, 51, 0}, 0.5f, {100, 50, 25, 0}},
        {{201, 101, 51, 3}, 0.1f, {20, 10, 5, 0}},
        {{200, 100, 51, 9}, std::numeric_limits<float>::quiet_NaN(), {0, 0, 0, 0}},
        {{200, 100, 51, 9}, std::numeric_limits<float>::infinity(), {255, 255, 255, 255}},
    };
    for (const auto& t : tints)
    {
        // Names the row's tint in a failure, which would otherwise point only at the shared checks
        // in ExpectColor.
        SCOPED_TRACE(t.tint);
        ExpectColor(TextMesh::TintColor(t.color, t.tint), t.tinted);
    }
}

TEST(TextMeshColorHelpersTest, PrecisionComparisonsTruncateEachComponent)
{
    // The precision is a multiplier, not a number of digits. At 100, 0.123 and 0.128 become 12.3
    // and 12.8, both cut to 12; at 1000 they become about 123 and 128. Truncation goes towards
    // zero, so -0.9 at precision 1 equals 0, where rounding down would give -1, but -1.1 becomes
    // -1 and differs. At 0 every finite component becomes 0.
    const struct
    {
        Vector3 a;
        Vector3 b;
        std::int32_t precision;
        bool same;
    } cases[] = {
        {{0.123f, 0, 0}, {0.128f, 0, 0}, 100, true},
        {{0.123f, 0, 0}, {0.128f, 0, 0}, 1000, false},
        {{0, 0.5f, 0}, {0, 0.5f, -0.9f}, 1, true},
        {{0, 0.5f, 0}, {0, 0.5f, -1.1f}, 1, false},
        {{1, 2, 3}, {1, 2, 3}, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.precision);
        EXPECT_EQ(TextMesh::SameAtPrecision(c.a, c.b, c.precision), c.same);
    }
    EXPECT_TRUE(TextMesh::SameAtPrecision(Quaternion{0, 0, 0, 0.123f}, Quaternion{0, 0, 0, 0.128f}, 100));
    EXPECT_FALSE(TextMesh::SameAtPrecision(Quaternion{0, 0, 0, 0.123f}, Quaternion{0, 0, 0, 0.128f}, 1000));
    // The pairs above differ in w alone; this one differs in x, 2 against 3 after scaling.
    EXPECT_FALSE(TextMesh::SameAtPrecision(Quaternion{0.2f, 0, 0, 1}, Quaternion{0.3f, 0, 0, 1}, 10));
}

// The character array's class and the first strings stay for the process.
class ValueHelpersWarmUp : public WarmUpRun<UITest>
{
protected:
    void Exercise() override
    {
        TextMesh::CharsToText(Chars({72, 0}));
        TextMesh::CharsToText(nullptr);
    }
};
void RunValueHelpersWarmUp()
{
    ValueHelpersWarmUp warm;
    warm.Run();
}
// The initializer is there for its side effect: it hands the warm-up over during static
// initialization, and the bool itself is only a place to hang the call.
const bool g_ValueHelpersWarmUpAdded = enginetests::AddTestWarmUp(&RunValueHelpersWarmUp);
} // namespace
} // namespace uitests
