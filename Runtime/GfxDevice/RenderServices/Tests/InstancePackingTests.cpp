// Packing explicit instanced draws: values from the call's block, the shared sheet or defaults, the
// conversions (float16, int32 toward zero), light-probe values passed with the call, the block's
// matrices and their inverses, and the properties that are warned about and left unwritten.
#include "Runtime/GfxDevice/RenderServices/InstancePacking.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/RenderServices/Tests/InstancedPropertyTest.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/LogCapture.h"

namespace
{
// Fills the block before packing, so bytes that were left alone differ from zeros that were
// written as a default.
constexpr uint8_t kPoison = 0xCD;

// Packs into one 8,192-byte block and reads it back by byte offset: position in the batch times
// stride, plus the property's offset. A test sets up args with InitDrawAPIArgs before it calls
// Pack.
class PackingTest : public InstancedPropertyTest
{
protected:
    void SetUp() override
    {
        InstancedPropertyTest::SetUp();
        block.assign(8192, kPoison);
    }
    // Instance start of the draw lands at position 0 of the block, so offsets in the checks count
    // from the batch's first instance. The block is not refilled here; a test that looks for
    // untouched bytes after an earlier Pack refills it itself.
    void Pack(const std::vector<InstancedProperty>& properties, uint32_t start, uint32_t count,
              uint32_t groups = 0)
    {
        uint8_t* blocks[1] = {block.data()};
        const uint32_t sizes[1] = {uint32_t(block.size())};
        PackInstancesApi(properties.data(), properties.size(), groups, InstanceBlocks{blocks, sizes, 1},
                         start, count, shared, args);
    }
    // Copies the bytes out, since the block is a byte array and a cast pointer would break the
    // aliasing rules.
    float FloatAt(size_t offset) const
    {
        float f;
        std::memcpy(&f, block.data() + offset, 4);
        return f;
    }
    int32_t IntAt(size_t offset) const
    {
        int32_t v;
        std::memcpy(&v, block.data() + offset, 4);
        return v;
    }
    uint16_t HalfAt(size_t offset) const
    {
        uint16_t v;
        std::memcpy(&v, block.data() + offset, 2);
        return v;
    }
    bool Untouched(size_t offset, size_t size) const
    {
        for (size_t i = 0; i < size; ++i)
            if (block[offset + i] != kPoison)
                return false;
        return true;
    }

    std::vector<uint8_t> block;
    ShaderPropertySheet sheet;
    // Null means that no shared sheet exists, and missing elements then become zero.
    const ShaderPropertySheet* shared = nullptr;
    DrawAPIArgs args;
};
} // namespace

TEST_F(PackingTest, ShortArraysFallBackToTheSharedValueOrZero)
{
    // Each value names its source: element i, component c holds i * 10 + c, so 92 can only be
    // element 9, component 2.
    float colors[10][4];
    for (int i = 0; i < 10; ++i)
        for (int c = 0; c < 4; ++c)
            colors[i][c] = float(i * 10 + c);
    sheet.SetVectors(Id("_Color"), colors, 10);
    InitDrawAPIArgs(args, &sheet, nullptr, nullptr, nullptr, 0);
    // Four floats fill 16 bytes of a 32-byte stride, which leaves a 16-byte gap after each
    // instance.
    const std::vector<InstancedProperty> props = {
        Property("_Color", InstancedDataKind::Float32, InstancedShape::Vector, 4, 0, 32)};
    Pack(props, 0, 12);
    EXPECT_EQ(FloatAt(9 * 32 + 8), 92.0f);
    for (int i : {10, 11})
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(FloatAt(size_t(i) * 32 + size_t(c) * 4), 0.0f) << i;
    EXPECT_TRUE(Untouched(16, 16)); // the gap between instances is left alone
    ShaderPropertySheet sharedSheet;
    sharedSheet.SetVector(Id("_Color"), 0.5f, 0.25f, 0.125f, 1.0f);
    shared = &sharedSheet;
    Pack(props, 0, 12);
    EXPECT_EQ(FloatAt(10 * 32 + 4), 0.25f);
    EXPECT_EQ(FloatAt(11 * 32 + 12), 1.0f);
    EXPECT_EQ(FloatAt(3 * 32), 30.0f);
    // A batch starting at instance 8 takes elements 8 and 9, then the shared value.
    block.assign(block.size(), kPoison);
    Pack(props, 8, 4);
    EXPECT_EQ(FloatAt(0), 80.0f);
    EXPECT_EQ(FloatAt(32), 90.0f);
    // Position 2 is instance 10 of the draw, the first one past the ten elements.
    EXPECT_EQ(FloatAt(64), 0.5f);
}

TEST_F(PackingTest, ConversionsAndUnsupportedShapes)
{
    const float v[4] = {2.7f, -2.7f, 1.5f, 65504.0f};
    // The four floats are passed as an array of one vector, so any instance after the first finds
    // no element.
    sheet.SetVectors(Id("_V"), reinterpret_cast<const float(*)[4]>(v), 1);
    InitDrawAPIArgs(args, &sheet, nullptr, nullptr, nullptr, 0);
    LogCapture capture;
    Pack({Property("_V", InstancedDataKind::Int32, InstancedShape::Vector, 2, 0, 16),
          Property("_V", InstancedDataKind::Float16, InstancedShape::Vector, 3, 1024, 8),
          Property("_V", InstancedDataKind::Float16, InstancedShape::Vector, 5, 2048, 16)},
         0, 2);
    EXPECT_EQ(IntAt(0), 2);
    EXPECT_EQ(IntAt(4), -2);
    // Two Int32 components take 8 of the 16 bytes in the stride; the sheet's other two components
    // are not written.
    EXPECT_TRUE(Untouched(8, 8));
    EXPECT_EQ(HalfAt(1024), FloatToHalf(2.7f));
    EXPECT_EQ(HalfAt(1024 + 2), FloatToHalf(-2.7f));
    EXPECT_EQ(HalfAt(1024 + 4), FloatToHalf(1.5f));
    for (int k = 0; k < 2; ++k)
        EXPECT_TRUE(Untouched(1024 + size_t(k) * 8 + 6, 2)); // three halves per instance, no more
    // The second instance is past the one-element array: zeros.
    EXPECT_EQ(IntAt(16), 0);
    EXPECT_EQ(HalfAt(1032), 0);
    EXPECT_EQ(HalfAt(1036), 0);
    EXPECT_TRUE(Untouched(2048, 64));
    // Two instances were packed, but the message comes once for the property.
    EXPECT_EQ(capture.Count("Instancing: Ignore property '_V' because the data type is not supported."), 1u);
    // NaN stays NaN in float16: all exponent bits and a mantissa bit set.
    sheet.SetFloat(Id("_N"), NAN);
    // No new InitDrawAPIArgs is needed: args refers to the sheet, so a value set after that call
    // is still found.
    Pack({Property("_N", InstancedDataKind::Float16, InstancedShape::Scalar, 1, 4000, 2)}, 0, 1);
    EXPECT_EQ(HalfAt(4000) & 0x7C00, 0x7C00);
    EXPECT_NE(HalfAt(4000) & 0x03FF, 0);
    // A plain cast of NaN or of a float beyond the int range is undefined in C++, so the
    // conversion gives these inputs fixed results: zero, or the nearest limit.
    EXPECT_EQ(InstanceFloatToInt(NAN), 0);
    EXPECT_EQ(InstanceFloatToInt(1e20f), INT32_MAX);
    EXPECT_EQ(InstanceFloatToInt(-1e20f), INT32_MIN);
}

TEST_F(PackingTest, BuiltinsFromTheCallAndTheirDefaults)
{
    const float band1[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    // The three probe vectors sit at offsets 0, 16 and 32 of a 64-byte stride. Being adjacent,
    // they can be written as one run of twelve floats under the first one's group bit.
    const std::vector<InstancedProperty> probes = {
        Property("durez_SHAr", InstancedDataKind::Float32, InstancedShape::Vector, 4, 0, 64, kInstancingSHAr),
        Property("durez_SHAg", InstancedDataKind::Float32, InstancedShape::Vector, 4, 16, 64,
                 kInstancingSHAg),
        Property("durez_SHAb", InstancedDataKind::Float32, InstancedShape::Vector, 4, 32, 64,
                 kInstancingSHAb),
        Property("durez_ProbesOcclusion", InstancedDataKind::Float32, InstancedShape::Vector, 4, 48, 64,
                 kInstancingProbesOcclusion)};
    // Given band 1, grouped: the twelve floats for every instance; occlusion not given and absent: ones.
    InitDrawAPIArgs(args, &sheet, band1, nullptr, nullptr, 0);
    Pack(probes, 0, 3, 1u << kInstancingSHAr);
    for (int k = 0; k < 3; ++k)
    {
        for (int c = 0; c < 12; ++c)
            EXPECT_EQ(FloatAt(size_t(k) * 64 + size_t(c) * 4), float(c + 1)) << k << " " << c;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(FloatAt(size_t(k) * 64 + 48 + size_t(c) * 4), 1.0f);
    }
    // Occlusion given: its values; band 1 not given: own values (none here: zeros).
    const float occlusion[4] = {0.25f, 0.5f, 0.75f, 0.0f};
    InitDrawAPIArgs(args, &sheet, nullptr, nullptr, occlusion, 3);
    EXPECT_EQ(args.probeSetIndex, -1);
    // The call brought no band 1 values, so there is nothing to copy as a group. The bit marks the
    // property as ungrouped, and the group requested in the next Pack gives way to own values.
    EXPECT_NE(args.ungroupedMask & (1u << kInstancingSHAr), 0u);
    Pack(probes, 0, 1, 1u << kInstancingSHAr);
    EXPECT_EQ(FloatAt(0), 0.0f);
    // Occlusion starts at offset 48, so 52 is its second component.
    EXPECT_EQ(FloatAt(52), 0.5f);
    // Int32 built-ins are unhandled.
    LogCapture capture;
    block.assign(block.size(), kPoison);
    Pack({Property("durez_LODFade", InstancedDataKind::Int32, InstancedShape::Vector, 2, 0, 8,
                   kInstancingLODFade)},
         0, 2);
    EXPECT_EQ(capture.Count("Instancing: Unhandled property 'durez_LODFade'. Values are undefined."), 1u);
    // Two instances with a stride of 8 cover 16 bytes, all still holding the fill.
    EXPECT_TRUE(Untouched(0, 16));
}

TEST_F(PackingTest, MatricesFromTheBlockWithInversesAndZeroPastTheEnd)
{
    std::vector<Matrix4x4f> world(10);
    for (int i = 0; i < 10; ++i)
    {
        Matrix4x4fSetIdentity(world[size_t(i)]);
        world[size_t(i)].Get(0, 0) = 2.0f;
        world[size_t(i)].Get(0, 3) = float(i);
        // The off-diagonal term grows with i, so an inverse that handled just scale and
        // translation would not pass the comparison below.
        world[size_t(i)].Get(1, 0) = 0.125f * float(i);
    }
    world[7].Get(1, 1) = 0.0f; // singular: its inverse is zeros
    sheet.SetMatrices(Id("durez_ObjectToWorldArray"), reinterpret_cast<const float(*)[16]>(world.data()), 10);
    InitDrawAPIArgs(args, &sheet, nullptr, nullptr, nullptr, 0);
    const std::vector<InstancedProperty> pair = {
        Property("durez_ObjectToWorldArray", InstancedDataKind::Float32, InstancedShape::Matrix, 16, 0, 128,
                 kInstancingObjectToWorld),
        Property("durez_WorldToObjectArray", InstancedDataKind::Float32, InstancedShape::Matrix, 16, 64, 128,
                 kInstancingWorldToObject)};
    // Packing the two matrices separately or as a group has to give the same bytes, so every check
    // runs both ways.
    for (uint32_t groups : {0u, 1u << kInstancingObjectToWorld})
    {
        block.assign(block.size(), kPoison);
        Pack(pair, 0, 12, groups);
        EXPECT_EQ(FloatAt(0), 2.0f);
        // Matrices are stored by column: float 12 is row 0 of the fourth column, the translation
        // set through Get(0, 3).
        EXPECT_EQ(FloatAt(5 * 128 + 12 * 4), 5.0f);   // translation x of matrix 5
        EXPECT_EQ(FloatAt(5 * 128 + 64), 0.5f);       // inverse scale
        EXPECT_EQ(FloatAt(5 * 128 + 64 + 48), -2.5f); // inverse translation
        // Past the array both matrices are all zeros, 32 floats in a row. The second is not an
        // inverse of anything.
        for (int i : {10, 11})
            for (int c = 0; c < 32; ++c)
                ASSERT_EQ(FloatAt(size_t(i) * 128 + size_t(c) * 4), 0.0f) << i << " " << c;
        // Every inverse is the single affine inverse's, bit for bit, from any first instance.
        for (uint32_t start : {0u, 3u})
        {
            block.assign(block.size(), kPoison);
            Pack(pair, start, 12 - start, groups);
            for (uint32_t k = 0; start + k < 10; ++k)
            {
                Matrix4x4f inverse;
                Matrix4x4InvertAffine(world[start + k], inverse);
                // Comparing bytes also tells 0.0 from -0.0, which a float comparison treats as
                // equal. Matrix 7 takes part too, so its zeros have to match.
                EXPECT_EQ(std::memcmp(block.data() + k * 128 + 64, inverse.m_Data, 64), 0)
                    << "instance " << start + k << ", groups " << groups;
            }
        }
    }
    // In float16 a matrix takes own values (here the block's array, element by element).
    block.assign(block.size(), kPoison);
    Pack({Property("durez_ObjectToWorldArray", InstancedDataKind::Float16, InstancedShape::Matrix, 16, 0, 32,
                   kInstancingObjectToWorld)},
         0, 2);
    // The stride is 32 bytes and a half takes 2, so this is float 12 of instance 1: its x
    // translation.
    EXPECT_EQ(HalfAt(32 + 12 * 2), FloatToHalf(1.0f));
}

TEST_F(PackingTest, PropertiesOutsideTheirBlockAreSkipped)
{
    sheet.SetVector(Id("_Color"), 1, 2, 3, 4);
    InitDrawAPIArgs(args, &sheet, nullptr, nullptr, nullptr, 0);
    LogCapture capture;
    // Eleven instances reach exactly the end of the 8,192-byte block; a twelfth would pass it.
    Pack({Property("_Color", InstancedDataKind::Float32, InstancedShape::Vector, 4, 8016, 16)}, 0, 11);
    EXPECT_EQ(capture.Count("do not fit the instancing buffer"), 0u);
    EXPECT_EQ(FloatAt(8192 - 4), 0.0f); // instance 10 is past the one-element array: zero
    EXPECT_EQ(FloatAt(8016), 1.0f);
    block.assign(block.size(), kPoison);
    Pack({Property("_Color", InstancedDataKind::Float32, InstancedShape::Vector, 4, 8016, 16)}, 0, 12);
    EXPECT_EQ(capture.Count("do not fit the instancing buffer"), 1u);
    // The twelfth instance would end at 8,016 + 12 * 16 = 8,208, past 8,192. The property is
    // dropped for the whole batch, including the eleven instances that would fit in these 176
    // bytes.
    EXPECT_TRUE(Untouched(8016, 176));
    InstancedProperty wrongBlock =
        Property("_Color", InstancedDataKind::Float32, InstancedShape::Vector, 4, 0, 16);
    // Only one block is passed to Pack, so index 3 names none. The count of 2 below includes the
    // message from the batch of twelve.
    wrongBlock.bufferIndex = 3;
    Pack({wrongBlock}, 0, 1);
    EXPECT_EQ(capture.Count("do not fit the instancing buffer"), 2u);
    EXPECT_TRUE(Untouched(0, 16));
}
