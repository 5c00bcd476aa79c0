/*
 * Checks how vectors set for a single draw are stored in a property sheet, next to the inherited
 * properties it already holds. The setter first looks for an inherited property of that name and
 * writes into it; otherwise it overwrites or adds an entry in the per-draw list, while the append
 * function adds without searching. Descriptors and values sit in separate buffers, linked by the
 * offset packed into each descriptor. The tests cover colour conversion, overwriting against
 * appending, writes to inherited properties, stable storage after a reservation, and the limit on
 * value bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Tests/LogCapture.h"

namespace
{
// Read by the installed query at the time of the call, so one test can step through several colour
// spaces. TearDown puts it back to -1 so that no choice leaks into the next test.
int32_t g_DynamicColorSpace = -1;

class DynamicSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetShaderColorSpaceQuery([] { return g_DynamicColorSpace; });
    }
    void TearDown() override
    {
        SetShaderColorSpaceQuery(nullptr);
        g_DynamicColorSpace = -1;
    }
    static void ExpectVector(const float* got, float x, float y, float z, float w)
    {
        // The tolerance leaves room for expected values rounded to four decimals, such as 0.2140.
        EXPECT_NEAR(got[0], x, 1e-4f);
        EXPECT_NEAR(got[1], y, 1e-4f);
        EXPECT_NEAR(got[2], z, 1e-4f);
        EXPECT_NEAR(got[3], w, 1e-4f);
    }
    // Gives null when the sheet has no inherited vector of that name, which one test relies on.
    // The pointer leads into the sheet's values, so it is fetched again after each write instead
    // of being kept.
    static const float* Inherited(const ShaderPropertySheet& sheet, int32_t id)
    {
        return reinterpret_cast<const float*>(
            sheet.GetValue(id, ShaderPropertyKind::Vector, nullptr, nullptr));
    }
    DynamicPropertySheet sheet;
};

constexpr int32_t kBuiltinVector = (1 << 30) | 35; // vector table, index 35
} // namespace

TEST_F(DynamicSheetTest, ColourConversionFollowsTheColourSpace)
{
    // 1 and 0 are unchanged by the conversion and alpha is never converted, so only the second
    // channel tells the cases apart.
    const float colour[4] = {1.0f, 0.5f, 0.0f, 0.25f};
    struct Case
    {
        int32_t colorSpace;
        uint32_t flags;
        float y;
    };
    // 0.5 -> ((0.5 + 0.055) / 1.055)^2.4 in linear space; gamma space and plain vectors are unconverted.
    const Case cases[] = {{1, kShaderPropertyGammaColor, 0.2140f},
                          {0, kShaderPropertyGammaColor, 0.5f},
                          {1, kShaderPropertyNoFlags, 0.5f},
                          {1, kShaderPropertyGammaColor | kShaderPropertyAlwaysAdd, 0.2140f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "colour space " << c.colorSpace << " flags " << c.flags);
        g_DynamicColorSpace = c.colorSpace;
        // A new sheet for each case, because in a shared one a later case would overwrite or add
        // to the entry of an earlier one.
        DynamicPropertySheet fresh;
        DynamicPropertySheetSetVector(fresh, kBuiltinVector, colour, c.flags);
        ASSERT_EQ(fresh.GetDynamicProperties().size(), 1u);
        ExpectVector(fresh.GetDynamicVector(0), 1.0f, c.y, 0.0f, 0.25f);
        const DynamicPropertyDescriptor& d = fresh.GetDynamicProperties()[0];
        EXPECT_EQ(d.kind, uint32_t(ShaderPropertyKind::Vector));
        EXPECT_EQ(d.nameID, kBuiltinVector);
        EXPECT_EQ((d.packed >> 20) & 0x3FFu, 1u);
        // The colour bit follows the caller's flag and not the colour space: the second case sets
        // it although its value stays at 0.5.
        EXPECT_EQ((d.packed & kShaderPropertyColorBit) != 0, (c.flags & kShaderPropertyGammaColor) != 0);
    }
    // Above 1 a channel takes the 2.2 power.
    g_DynamicColorSpace = 1;
    const float bright[4] = {2.0f, 1.0f, 0.02f, 3.0f};
    DynamicPropertySheetSetVector(sheet, 9, bright, kShaderPropertyGammaColor);
    // Each channel takes another path: 2 becomes 2^2.2, about 4.59; 1 stays 1; 0.02 falls in the
    // linear part of the sRGB curve and is divided by 12.92, giving about 0.0015; alpha stays 3
    // although it is above 1.
    ExpectVector(sheet.GetDynamicVector(0), std::pow(2.0f, 2.2f), 1.0f, 0.02f / 12.92f, 3.0f);
}

TEST_F(DynamicSheetTest, SetTwiceOverwritesAppendTwiceAdds)
{
    const float first[4] = {1, 2, 3, 4};
    const float second[4] = {5, 6, 7, 8};
    DynamicPropertySheetSetVector(sheet, kBuiltinVector, first, 0);
    DynamicPropertySheetSetVector(sheet, kBuiltinVector, second, 0);
    ASSERT_EQ(sheet.GetDynamicProperties().size(), 1u);
    ExpectVector(sheet.GetDynamicVector(0), 5, 6, 7, 8);

    DynamicPropertySheet appended;
    AppendDynamicVector(appended, kBuiltinVector, first);
    AppendDynamicVector(appended, kBuiltinVector, second);
    ASSERT_EQ(appended.GetDynamicProperties().size(), 2u);
    ExpectVector(appended.GetDynamicVector(0), 1, 2, 3, 4);
    ExpectVector(appended.GetDynamicVector(1), 5, 6, 7, 8);
    // Each value has 16 bytes of its own, one after the other.
    EXPECT_EQ(appended.GetDynamicProperties()[1].packed & kShaderPropertyOffsetMask,
              (appended.GetDynamicProperties()[0].packed & kShaderPropertyOffsetMask) + 16u);

    // With the append flag the setter does not search either.
    DynamicPropertySheetSetVector(appended, kBuiltinVector, first, kShaderPropertyAlwaysAdd);
    // The name is already there twice, so a setter that searched would have left the size at 2.
    EXPECT_EQ(appended.GetDynamicProperties().size(), 3u);
}

TEST_F(DynamicSheetTest, InheritedVectorsAreWrittenInPlace)
{
    g_DynamicColorSpace = 1;
    const float colour[4] = {1.0f, 0.5f, 0.0f, 0.25f};
    // Creates the inherited property that the setter has to find; its ID, 20, decides where the
    // writes below go.
    sheet.SetVector(20, 0, 0, 0, 0);
    EXPECT_FALSE(sheet.HasDynamicProperties()) << "inherited properties are not per-draw ones";

    // Found without the colour flag: written unconverted while the property is not a colour.
    DynamicPropertySheetSetVector(sheet, 20, colour, 0);
    ExpectVector(Inherited(sheet, 20), 1.0f, 0.5f, 0.0f, 0.25f);
    // With the flag the property becomes a colour, and stays one for later plain writes.
    DynamicPropertySheetSetVector(sheet, 20, colour, kShaderPropertyGammaColor);
    ExpectVector(Inherited(sheet, 20), 1.0f, 0.2140f, 0.0f, 0.25f);
    // The flags are 0 here, yet 0.5 is again stored as 0.2140, because the colour mark left on the
    // property by the previous write decides.
    DynamicPropertySheetSetVector(sheet, 20, colour, 0);
    ExpectVector(Inherited(sheet, 20), 1.0f, 0.2140f, 0.0f, 0.25f);
    EXPECT_FALSE(sheet.HasDynamicProperties());

    // Another name goes to the per-draw list.
    DynamicPropertySheetSetVector(sheet, 21, colour, 0);
    EXPECT_TRUE(sheet.HasDynamicProperties());
    EXPECT_EQ(Inherited(sheet, 21), nullptr);
}

TEST_F(DynamicSheetTest, ReservedAppendsDoNotMoveTheValues)
{
    const float v[4] = {1, 2, 3, 4};
    AppendDynamicVector(sheet, 1, v);
    // The room has to cover seven entries on top of the one already added. The pointers are taken
    // only after this call, since reserving may itself move the buffers.
    sheet.ReserveDynamicProperties(7);
    const uint8_t* values = sheet.GetValues().data();
    const DynamicPropertyDescriptor* descriptors = sheet.GetDynamicProperties().data();
    for (int32_t i = 0; i < 7; ++i)
        AppendDynamicVector(sheet, 2 + i, v);
    EXPECT_EQ(sheet.GetValues().data(), values);
    EXPECT_EQ(sheet.GetDynamicProperties().data(), descriptors);
    EXPECT_EQ(sheet.GetDynamicProperties().size(), 8u);

    sheet.ClearDynamicProperties();
    EXPECT_FALSE(sheet.HasDynamicProperties());
    // Puts an inherited property back after the per-draw ones were cleared, so that ClearAll has
    // something to remove.
    sheet.SetVector(3, 1, 1, 1, 1);
    sheet.ClearAll(true);
    EXPECT_EQ(sheet.GetPropertyCount(), 0u);
    EXPECT_TRUE(sheet.GetValues().empty());
}

TEST_F(DynamicSheetTest, AppendPastTheValueLimitIsRefused)
{
    // Fill the values to just below 1 MiB with one large array, then append until refused.
    const int32_t arrayCount = 1023; // matrices: 64 KiB each
    // Each array takes 1023 * 64 = 65472 bytes. Sixteen of them make 1047552, and a seventeenth
    // would pass the limit of 1048576, so 1024 bytes remain. The name changes each time so that
    // every call adds a new property.
    for (int32_t name = 100; sheet.GetValues().size() + arrayCount * 64 <= kShaderPropertyMaxValueBytes;
         ++name)
        ASSERT_GE(sheet.AddProperty(name, ShaderPropertyKind::Matrix, arrayCount), 0);
    const float v[4] = {1, 2, 3, 4};
    size_t appended = 0;
    while (sheet.GetValues().size() + 16 <= kShaderPropertyMaxValueBytes)
    {
        AppendDynamicVector(sheet, 1, v);
        ++appended;
    }
    EXPECT_EQ(sheet.GetDynamicProperties().size(), appended);
    // The 1024 bytes left over hold exactly 64 vectors of 16 bytes, so the buffer is now full to
    // the last byte and the next append must fail.
    EXPECT_EQ(appended, 64u);
    // Capturing starts only now, so the single message counted belongs to the refused append and
    // not to the filling.
    LogCapture capture;
    AppendDynamicVector(sheet, 1, v);
    EXPECT_EQ(capture.Count("the values would pass 1048576 bytes"), 1u);
    EXPECT_EQ(sheet.GetDynamicProperties().size(), appended) << "the value past the limit is refused";
    EXPECT_LE(sheet.GetValues().size(), kShaderPropertyMaxValueBytes);
}
