// The property sheet: kinds found in their own ranges, replacement and array caps, colour-space
// conversion, offsets, hashes, flattening, the 1 MiB limit, copies, layout stamps and the global
// state.
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderPropertySheetBuffers.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/LogCapture.h"

// Every ID gets a float and a vector, so one name must resolve in two ranges at once. The two
// kinds are added in turn, and each float that goes in pushes the whole vector range up by one
// place, which a stale index or offset would not survive.
TEST(ShaderPropertySheet, FindsEachKindUnderItsNameThroughGrowth)
{
    ShaderPropertySheet sheet;
    EXPECT_EQ(sheet.Find(1, ShaderPropertyKind::Float), -1);
    for (int id = 0; id < 300; ++id)
    {
        sheet.SetFloat(id, float(id));
        sheet.SetVector(id, float(id), 1, 2, 3);
    }
    for (int id = 0; id < 300; ++id)
    {
        int count = 0, offset = -1;
        // GetValue hands back the count and the offset through pointers that may be null, as the
        // vector look-up below shows.
        const uint32_t* lanes = sheet.GetValue(id, ShaderPropertyKind::Float, &count, &offset);
        ASSERT_NE(lanes, nullptr) << id;
        float value;
        // The lanes are raw 32-bit words, so the bits are copied into a float instead of being
        // read through a cast pointer, which would break the aliasing rules.
        std::memcpy(&value, lanes, 4);
        EXPECT_EQ(value, float(id));
        EXPECT_EQ(count, 1);
        const uint32_t* vector = sheet.GetValue(id, ShaderPropertyKind::Vector, nullptr, nullptr);
        ASSERT_NE(vector, nullptr);
        std::memcpy(&value, vector, 4);
        EXPECT_EQ(value, float(id));
        EXPECT_EQ(sheet.GetValue(id, ShaderPropertyKind::Matrix, nullptr, nullptr), nullptr);
    }
    // 300 is one past the last ID stored, and -1 is what an unset name holds; both must come back
    // as null instead of reaching a neighbour's value.
    EXPECT_EQ(sheet.GetValue(300, ShaderPropertyKind::Float, nullptr, nullptr), nullptr);
    EXPECT_EQ(sheet.GetValue(-1, ShaderPropertyKind::Float, nullptr, nullptr), nullptr);
    EXPECT_EQ(sheet.GetPropertyCount(), 600u);
}

// A reference search: the first name of the kind in its range, as the scan of a small sheet gives.
int ScanFor(const ShaderPropertySheet& sheet, int32_t id, ShaderPropertyKind kind)
{
    // The range of a kind is half-open, from its own bound to the bound of the next kind. Names
    // stand in order of addition within it, so the walk cannot stop early on a larger ID.
    for (int32_t i = sheet.GetBound(int(kind)); i < sheet.GetBound(int(kind) + 1); ++i)
        if (sheet.GetNames()[size_t(i)] == id)
            return i;
    return -1;
}

// Small and large sheets (the latter with a find table) answer what a scan answers through
// additions of every kind, repeated names, clears, copies and unflattening.
TEST(ShaderPropertySheet, FindAgreesWithAScanAtEverySize)
{
    // IDs run from -2 to two past the last, so absent names are asked for as well as stored ones.
    // Textures are stored at id + 1000, which is why callers pass count + 1000. A failed ASSERT
    // leaves the lambda, not the test that called it.
    auto check = [](const ShaderPropertySheet& sheet, int32_t last, const char* when)
    {
        for (int32_t id = -2; id <= last + 2; ++id)
            for (ShaderPropertyKind kind : {ShaderPropertyKind::Float, ShaderPropertyKind::Vector,
                                            ShaderPropertyKind::Matrix, ShaderPropertyKind::Texture})
                ASSERT_EQ(sheet.Find(id, kind), ScanFor(sheet, id, kind))
                    << when << " id " << id << " kind " << int(kind);
    };
    // The total number of properties is larger than the count. With 300 there are 300 floats, 100
    // vectors and 43 textures; the two repeated floats and one matrix added afterwards bring the
    // sheet to 446.
    for (int32_t count : {3, 16, 17, 40, 300})
    {
        SCOPED_TRACE(count);
        ShaderPropertySheet sheet;
        for (int32_t id = 0; id < count; ++id)
        {
            sheet.SetFloat(id, float(id));
            if (id % 3 == 0)
                sheet.SetVector(id, 1, 2, 3, 4); // vectors grow while floats move them up
            if (id % 7 == 0)
                sheet.SetTextureRaw(id + 1000, 1, 2);
        }
        // Repeated names: the first keeps answering.
        sheet.FindOrAdd(1, ShaderPropertyKind::Float, 1, kShaderPropertyAlwaysAdd);
        // The flag skips the search for an existing entry, so the new one goes to the end of the
        // float range, behind the original. A find table that let the later entry overwrite the
        // earlier would answer the wrong index here.
        sheet.FindOrAdd(count - 1, ShaderPropertyKind::Float, 1, kShaderPropertyAlwaysAdd);
        const float matrix[16] = {};
        sheet.SetMatrix(5, matrix);
        check(sheet, count + 1000, "grown");
        // Floats were added in ID order and their range starts at 0, so the original entry for ID
        // 1 is at index 1, well ahead of its repeat.
        EXPECT_EQ(sheet.Find(1, ShaderPropertyKind::Float), 1);

        ShaderPropertySheet copy(sheet, kMemTempAlloc);
        check(copy, count + 1000, "copied");
        // Floats so far have IDs below count, so this is a new name that shifts the copy's later
        // ranges. The source is checked again afterwards, because a find table shared by the two
        // sheets would now be wrong for one of them.
        copy.SetFloat(count + 5, 1.0f);
        check(copy, count + 1000, "copy grown");
        check(sheet, count + 1000, "source after the copy grew");

        // Whole words give the block the alignment that the names and lanes need. The size in
        // bytes is rounded up: 33 bytes would take (33 + 3) / 4 = 9 words.
        std::vector<uint32_t> block((sheet.FlattenedSize() + 3) / 4);
        sheet.Flatten(reinterpret_cast<uint8_t*>(block.data()));
        // An unflattened sheet reads its names and values from the block itself, so the block is
        // declared first and is destroyed after the sheet.
        ShaderPropertySheet unflattened;
        ASSERT_TRUE(
            unflattened.Unflatten(reinterpret_cast<const uint8_t*>(block.data()), sheet.FlattenedSize()));
        check(unflattened, count + 1000, "unflattened");

        for (bool keepMemory : {true, false})
        {
            sheet.Clear(keepMemory);
            check(sheet, count + 1000, "cleared");
            // The refill runs downwards and holds vectors alone, so ID count - 1 lands at index 0.
            // Entries of a find table that survived the clear would point at the old ascending
            // places.
            for (int32_t id = count; id-- > 0;)
                sheet.SetVector(id, 0, 0, 0, 0);
            check(sheet, count + 1000, "refilled");
        }
    }
}

TEST(ShaderPropertySheet, ReplacementKeepsOnePropertyAndItsFirstLength)
{
    ShaderPropertySheet sheet;
    const float two[2][4] = {{1, 1, 1, 1}, {2, 2, 2, 2}};
    const float three[3][4] = {{3, 3, 3, 3}, {4, 4, 4, 4}, {5, 5, 5, 5}};
    // The first write fixes the length of the property at two elements; later writes can change
    // the values but not that length.
    sheet.SetVectors(7, two, 2);
    LogCapture capture;
    sheet.SetVectors(7, three, 3); // capped to the stored two elements
    EXPECT_EQ(capture.Count("exceeds previous array size (3 vs 2)"), 1u);
    EXPECT_EQ(sheet.GetPropertyCount(), 1u);
    int count = 0;
    const uint32_t* lanes = sheet.GetValue(7, ShaderPropertyKind::Vector, &count, nullptr);
    ASSERT_NE(lanes, nullptr);
    EXPECT_EQ(count, 2);
    float last;
    // Four lanes make one vector, so lanes + 4 is x of the second element. It reads 4, from
    // three[1], and the third element with its 5s was dropped.
    std::memcpy(&last, lanes + 4, 4);
    EXPECT_EQ(last, 4.0f);
    sheet.SetVectors(7, nullptr, -4); // a negative count writes nothing
    std::memcpy(&last, sheet.GetValue(7, ShaderPropertyKind::Vector, &count, nullptr) + 4, 4);
    EXPECT_EQ(last, 4.0f);

    sheet.SetTexture(9, 21, 2);
    sheet.SetTexture(9, 22, 3);
    ASSERT_NE(sheet.GetTexture(9), nullptr);
    EXPECT_EQ(sheet.GetTexture(9)->textureID, 22);
    EXPECT_EQ(sheet.GetTexture(9)->dimension, 3);
    EXPECT_EQ(sheet.GetTexture(8), nullptr);
    intptr_t handle = 0;
    // Textures and buffers have ranges of their own. Name 9 holds a texture at this point, yet as
    // a buffer it is still unknown; after SetBuffer it is both.
    EXPECT_FALSE(sheet.GetBuffer(9, &handle));
    sheet.SetBuffer(9, 44);
    EXPECT_TRUE(sheet.GetBuffer(9, &handle));
    EXPECT_EQ(handle, 44);
    sheet.Clear();
    EXPECT_EQ(sheet.GetPropertyCount(), 0u);
    EXPECT_EQ(sheet.GetTexture(9), nullptr);
    // The handle pointer may be null when the caller just wants to know whether the buffer is
    // there.
    EXPECT_FALSE(sheet.GetBuffer(9, nullptr));
}

namespace
{
// What the installed query answers: 1 makes colours convert to linear, while 0 and -1 leave them
// as written. Tests set it before they write to a sheet.
int32_t g_ColorSpace = -1;
int32_t TestColorSpace()
{
    return g_ColorSpace;
}

// Installs the colour-space query for one test at a time. The query is global state, so TearDown
// removes it and resets the answer; otherwise the next test would inherit a conversion it did not
// ask for.
class SheetTest : public ::testing::Test
{
protected:
    void SetUp() override { SetShaderColorSpaceQuery(&TestColorSpace); }
    void TearDown() override
    {
        SetShaderColorSpaceQuery(nullptr);
        g_ColorSpace = -1;
    }
    // Reads the stored lane itself, without the conversion back to gamma that GetFloat does. The
    // float must exist, since a null result would go straight into memcpy.
    static float StoredFloat(const ShaderPropertySheet& sheet, int32_t id)
    {
        float v;
        std::memcpy(&v, sheet.GetValue(id, ShaderPropertyKind::Float, nullptr, nullptr), 4);
        return v;
    }
};
} // namespace

TEST_F(SheetTest, GammaConversionFollowsTheColorSpaceAndTheStickyColourBit)
{
    // Each branch of the conversion has a case: up to 0.04045 the value is divided by 12.92, up to
    // 1 the offset curve with exponent 2.4 applies, and above 1 a plain power of 2.2. So 0.5 is
    // stored as about 0.214 and 2 as about 4.59.
    const struct
    {
        int32_t colorSpace;
        float written;
        float stored;
    } cases[] = {
        {1, 0.04045f, 0.04045f / 12.92f},
        {1, 0.5f, std::pow((0.5f + 0.055f) / 1.055f, 2.4f)},
        {1, 1.0f, 1.0f},
        {1, 2.0f, std::pow(2.0f, 2.2f)},
        {0, 0.5f, 0.5f},  // gamma space: nothing converted
        {-1, 0.5f, 0.5f}, // no player settings: nothing converted
    };
    for (const auto& c : cases)
    {
        g_ColorSpace = c.colorSpace;
        ShaderPropertySheet sheet;
        // SetFloat returns the value as stored, after conversion, so its result can be compared
        // with the same expectation as the lane.
        EXPECT_FLOAT_EQ(sheet.SetFloat(1, c.written, kShaderPropertyGammaColor), c.stored) << c.written;
        // Written again without the flag: the colour bit stays and converts again.
        sheet.SetFloat(1, c.written, 0);
        EXPECT_FLOAT_EQ(StoredFloat(sheet, 1), c.stored);
        // Read back through the getter: near the written value in every colour space.
        EXPECT_NEAR(sheet.GetFloat(sheet.Find(1, ShaderPropertyKind::Float)), c.written, 1e-4f);

        const float colour[4] = {c.written, c.written, c.written, 0.5f};
        sheet.SetVector(2, colour, kShaderPropertyGammaColor);
        const uint32_t* lanes = sheet.GetValue(2, ShaderPropertyKind::Vector, nullptr, nullptr);
        float stored[4];
        std::memcpy(stored, lanes, 16);
        EXPECT_FLOAT_EQ(stored[0], c.stored);
        EXPECT_FLOAT_EQ(stored[3], 0.5f); // w never converts
        float back[4];
        // GetVector takes an index, not an ID, and converts x, y and z back for a colour. Alpha
        // was stored as given and must come back the same.
        sheet.GetVector(sheet.Find(2, ShaderPropertyKind::Vector), back);
        EXPECT_NEAR(back[2], c.written, 1e-4f);
        EXPECT_FLOAT_EQ(back[3], 0.5f);
    }
}

// Writing one component of a vector that does not exist yet has to fill in the other three. They
// come from the default vector, while a later write starts from what the sheet already stores.
TEST_F(SheetTest, VectorComponentStartsFromTheStoredOrTheDefaultVector)
{
    g_ColorSpace = 1;
    ShaderPropertySheet sheet;
    const float def[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    sheet.SetVectorComponent(3, 3, 0.25f, def, kShaderPropertyGammaColor); // w: the default is not converted
    float v[4];
    std::memcpy(v, sheet.GetValue(3, ShaderPropertyKind::Vector, nullptr, nullptr), 16);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    EXPECT_FLOAT_EQ(v[3], 0.25f);
    // Just the component being written is converted. x becomes about 0.214, while y keeps the raw
    // 0.5 left by the first write, although both belong to the same colour.
    sheet.SetVectorComponent(3, 0, 0.5f, def, 0); // colour bit kept: x converts
    std::memcpy(v, sheet.GetValue(3, ShaderPropertyKind::Vector, nullptr, nullptr), 16);
    EXPECT_FLOAT_EQ(v[0], ShaderGammaToLinear(0.5f));
    EXPECT_FLOAT_EQ(v[1], 0.5f);
    sheet.SetVectorComponent(4, 1, 1.0f, def,
                             kShaderPropertyGammaColor); // a new colour: the default converts
    std::memcpy(v, sheet.GetValue(4, ShaderPropertyKind::Vector, nullptr, nullptr), 16);
    // x came from the default and was converted with the new colour, y is the written 1, which
    // maps to itself, and w keeps the default 0.5 because alpha stays out of the conversion.
    EXPECT_FLOAT_EQ(v[0], ShaderGammaToLinear(0.5f));
    EXPECT_FLOAT_EQ(v[1], 1.0f);
    EXPECT_FLOAT_EQ(v[3], 0.5f);
}

TEST_F(SheetTest, ArrayCapsAndTheirWarnings)
{
    // 1024 elements are one more than an array may hold, so the first write must be cut to 1023.
    std::vector<float> values(1024, 3.0f);
    ShaderPropertySheet sheet;
    LogCapture capture;
    sheet.SetArray(1, ShaderPropertyKind::Float, values.data(), 1024);
    EXPECT_EQ(capture.Count("exceeds maximum allowed array size (1024). Cap to (1023)."), 1u);
    int count = 0;
    ASSERT_NE(sheet.GetValue(1, ShaderPropertyKind::Float, &count, nullptr), nullptr);
    EXPECT_EQ(count, 1023);
    sheet.SetArray(1, ShaderPropertyKind::Float, values.data(), 1000);
    EXPECT_EQ(capture.entries().size(), 1u); // no second warning

    sheet.SetFloat(2, 1.0f);
    // The property was made with a single element, so one of the five values is written and the
    // index of the existing entry is returned. Capping is not a failure; -1 is kept for writes
    // that store nothing.
    EXPECT_EQ(sheet.SetArray(2, ShaderPropertyKind::Float, values.data(), 5),
              sheet.Find(2, ShaderPropertyKind::Float));
    EXPECT_EQ(capture.Count("exceeds previous array size (5 vs 1). Cap to previous size."), 1u);
    EXPECT_EQ(StoredFloat(sheet, 2), 3.0f);
    // A count of zero must not leave an empty property behind, so the name stays unknown to the
    // sheet.
    EXPECT_EQ(sheet.SetArray(3, ShaderPropertyKind::Vector, values.data(), 0), -1);
    EXPECT_FALSE(sheet.HasProperty(3));
    sheet.SetArray(4, ShaderPropertyKind::Vector, nullptr, 2); // null data writes zeros
    const uint32_t* lanes = sheet.GetValue(4, ShaderPropertyKind::Vector, &count, nullptr);
    EXPECT_EQ(count, 2);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(lanes[i], 0u);
}

// A buffer object is stored as its native block's address; clearing it with no buffer leaves the
// entry in place with handle 0 (a bound slot that reads as unset), not a stale handle.
TEST_F(SheetTest, BufferObjectStoresItsBlockAndNoBufferStoresZero)
{
    ShaderPropertySheet sheet;
    int block[4] = {};
    ShaderPropertySheetSetBufferObject(sheet, 21, block);
    intptr_t handle = 0;
    ASSERT_TRUE(sheet.GetBuffer(21, &handle));
    EXPECT_EQ(handle, reinterpret_cast<intptr_t>(block));
    ShaderPropertySheetSetBufferObject(sheet, 21, nullptr);
    ASSERT_TRUE(sheet.GetBuffer(21, &handle));
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(sheet.GetNames().size(), 1u);
}

TEST_F(SheetTest, OffsetsStayValidWhenKindsAreInsertedBefore)
{
    ShaderPropertySheet sheet;
    const float m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    sheet.SetVector(10, 1, 2, 3, 4);
    sheet.SetMatrix(11, m);
    sheet.SetTexture(12, 77, 2);
    sheet.SetBuffer(13, 99);
    sheet.SetFloat(14, 8.5f); // inserted ahead of every other range
    sheet.SetFloat(15, 9.5f);
    // The names now read 14, 15, 10, 11, 12, 13. Bound 1 is 2 because both floats lie in front,
    // and bound 5 equals the total of six properties.
    EXPECT_EQ(sheet.GetBound(0), 0);
    EXPECT_EQ(sheet.GetBound(1), 2);
    EXPECT_EQ(sheet.GetBound(5), 6);
    EXPECT_EQ(sheet.GetNames()[0], 14);
    EXPECT_EQ(sheet.GetNames()[1], 15);
    float v[4];
    // Vector 10 has moved from index 0 to index 2. Its value must still be found, and so must the
    // values of the kinds behind it, whose indices moved by the same two places.
    std::memcpy(v, sheet.GetValue(10, ShaderPropertyKind::Vector, nullptr, nullptr), 16);
    EXPECT_EQ(v[3], 4.0f);
    float back[16];
    std::memcpy(back, sheet.GetValue(11, ShaderPropertyKind::Matrix, nullptr, nullptr), 64);
    EXPECT_EQ(back[15], 16.0f);
    EXPECT_EQ(sheet.GetTexture(12)->textureID, 77);
    intptr_t handle = 0;
    EXPECT_TRUE(sheet.GetBuffer(13, &handle));
    EXPECT_EQ(handle, 99);
    EXPECT_EQ(StoredFloat(sheet, 14), 8.5f);
    EXPECT_EQ(sheet.Find(11, ShaderPropertyKind::Vector), -1); // each kind has its own range
    // A forced addition makes a second entry; look-ups answer the first.
    const int second = sheet.FindOrAdd(15, ShaderPropertyKind::Float, 1, kShaderPropertyAlwaysAdd);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(sheet.Find(15, ShaderPropertyKind::Float), 1);
}

TEST_F(SheetTest, ClearHashesAndFlattening)
{
    ShaderPropertySheet a, b;
    a.UpdateHash();
    EXPECT_EQ(a.GetHash(), 0u);
    EXPECT_EQ(a.GetLayoutHash(), 0u);
    // The same calls in the same order give both sheets one layout and equal values, so both
    // hashes must agree although the sheets are separate objects.
    for (ShaderPropertySheet* s : {&a, &b})
    {
        s->SetFloat(1, 2.0f);
        s->SetVector(2, 1, 2, 3, 4);
        s->SetTexture(3, 12, 2);
        s->UpdateHash();
    }
    EXPECT_NE(a.GetHash(), 0u);
    EXPECT_EQ(a.GetHash(), b.GetHash());
    EXPECT_EQ(a.GetLayoutHash(), b.GetLayoutHash());
    b.SetFloat(1, 3.0f);
    b.UpdateHash();
    EXPECT_NE(a.GetHash(), b.GetHash());
    EXPECT_EQ(a.GetLayoutHash(), b.GetLayoutHash()); // the values differ, not the layout

    std::vector<uint32_t> block((a.FlattenedSize() + 3) / 4);
    // The block is a 32-byte head, then two words for each of the three properties, then the value
    // bytes: 32 + 24 plus the size of the values.
    EXPECT_EQ(a.FlattenedSize(), 32 + 4 * 6 + a.GetValues().size());
    a.Flatten(reinterpret_cast<uint8_t*>(block.data()));
    ShaderPropertySheet view;
    view.SetFloat(9, 1.0f); // owned storage, freed by the unflattening
    ASSERT_TRUE(view.Unflatten(reinterpret_cast<uint8_t*>(block.data()), a.FlattenedSize()));
    // The arrays point into the block instead of owning a copy, so the block has to stay alive and
    // unchanged for as long as the view is read.
    EXPECT_FALSE(view.GetNames().owns_data());
    EXPECT_FALSE(view.GetValues().owns_data());
    for (int k = 0; k <= kShaderPropertyKindCount; ++k)
        EXPECT_EQ(view.GetBound(k), a.GetBound(k));
    EXPECT_EQ(view.GetHash(), a.GetHash());
    EXPECT_EQ(view.GetLayoutHash(), a.GetLayoutHash());
    EXPECT_EQ(std::memcmp(view.GetValues().data(), a.GetValues().data(), a.GetValues().size()), 0);
    EXPECT_EQ(view.GetTexture(3)->textureID, 12);
    view.UpdateHash();
    EXPECT_EQ(view.GetHash(), a.GetHash());

    // A block whose bounds claim more than it holds is refused.
    LogCapture capture;
    // The view borrows from this block, so the damage is done after the last check on it. A
    // refused block leaves the sheet empty and logs one message.
    block[5] = 1000;
    ShaderPropertySheet bad;
    EXPECT_FALSE(bad.Unflatten(reinterpret_cast<uint8_t*>(block.data()), a.FlattenedSize()));
    EXPECT_EQ(bad.GetPropertyCount(), 0u);
    EXPECT_EQ(capture.entries().size(), 1u);

    // The capacities are noted before clearing: Clear(true) must keep them for the next fill,
    // while Clear(false) gives the memory back. Both hashes drop to 0 without a call to
    // UpdateHash.
    const size_t names = a.GetNames().capacity(), values = a.GetValues().capacity();
    a.Clear(true);
    EXPECT_EQ(a.GetPropertyCount(), 0u);
    EXPECT_EQ(a.GetNames().capacity(), names);
    EXPECT_EQ(a.GetValues().capacity(), values);
    EXPECT_EQ(a.GetHash(), 0u);
    EXPECT_EQ(a.GetLayoutHash(), 0u);
    EXPECT_EQ(a.Find(1, ShaderPropertyKind::Float), -1);
    a.Clear(false);
    EXPECT_EQ(a.GetValues().capacity(), 0u);
}

TEST_F(SheetTest, AnAdditionPastOneMebibyteIsRefused)
{
    ShaderPropertySheet sheet;
    std::vector<float> matrices(16 * 1023, 1.0f);
    int id = 0;
    // 1023 matrices take 65472 bytes: sixteen fit in 1 MiB, the seventeenth does not.
    for (; id < 16; ++id)
        ASSERT_GE(sheet.SetArray(id, ShaderPropertyKind::Matrix, matrices.data(), 1023), 0) << id;
    // Sixteen arrays take 16 * 65472 = 1047552 bytes, which leaves 1024 of the 1048576. A refused
    // addition must change neither the values nor the number of properties.
    const size_t used = sheet.GetValues().size();
    LogCapture capture;
    EXPECT_EQ(sheet.SetArray(id, ShaderPropertyKind::Matrix, matrices.data(), 1023), -1);
    EXPECT_EQ(capture.Count("the values would pass 1048576 bytes"), 1u);
    EXPECT_EQ(sheet.GetValues().size(), used);
    EXPECT_EQ(sheet.GetPropertyCount(), 16u);
    // Earlier values are intact: no offset wrapped into another's bytes.
    sheet.SetFloat(100, 5.0f);
    const uint32_t* last = sheet.GetValue(15, ShaderPropertyKind::Matrix, nullptr, nullptr);
    float v;
    // Element 1022 is the last of 1023 and lane 15 the last of its matrix, so this is the very end
    // of the value bytes that the sixteenth array wrote.
    std::memcpy(&v, last + 16 * 1022 + 15, 4);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(StoredFloat(sheet, 100), 5.0f);
}

TEST_F(SheetTest, CopiesAssignmentAndTheReferenceCount)
{
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemShader);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    // The query answers -1 here, so the colour flag is stored but the value stays 4; the assigned
    // sheet is later expected to hold exactly that.
    sheet->SetFloat(1, 4.0f, kShaderPropertyGammaColor);
    sheet->UpdateHash();
    ShaderPropertySheet copy(*sheet, kMemTempAlloc);
    EXPECT_EQ(copy.GetLabel().identifier, kMemTempAlloc.identifier);
    EXPECT_EQ(copy.GetHash(), sheet->GetHash());
    EXPECT_EQ(copy.GetDescriptors()[0], sheet->GetDescriptors()[0]);
    ShaderPropertySheet assigned;
    // Assignment must replace the contents, not merge them, so the target starts with a vector
    // that has to be gone afterwards.
    assigned.SetVector(5, 1, 1, 1, 1);
    assigned = *sheet;
    EXPECT_EQ(assigned.Find(5, ShaderPropertyKind::Vector), -1);
    EXPECT_EQ(StoredFloat(assigned, 1), 4.0f);
    // Create hands over one reference. The added one is given back at once, and the last Release
    // then frees the sheet, after which the pointer must not be used.
    sheet->AddRef();
    sheet->Release();
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->Release(); // freed: the sanitizers see a leak or a double free otherwise

    DynamicPropertySheet dynamicSheet;
    EXPECT_FALSE(dynamicSheet.HasDynamicProperties());
    const float one[4] = {1, 1, 1, 1};
    AppendDynamicVector(dynamicSheet, 7, one);
    EXPECT_TRUE(dynamicSheet.HasDynamicProperties());
}

TEST_F(SheetTest, LayoutStampsChangeWithTheLayoutAndAreNeverShared)
{
    ShaderPropertySheet a, b;
    const uint64_t emptyA = a.GetLayoutStamp();
    EXPECT_NE(emptyA, 0u);
    EXPECT_EQ(a.GetLayoutStamp(), emptyA) << "asked again without a change";
    // A stamp identifies one sheet in one layout state, so equal stamps mean nothing has moved.
    // Two empty sheets must therefore differ.
    EXPECT_NE(b.GetLayoutStamp(), emptyA) << "two sheets of the same layout";

    a.SetFloat(1, 2.0f);
    const uint64_t added = a.GetLayoutStamp();
    EXPECT_NE(added, emptyA);
    a.SetFloat(1, 3.0f); // a value, not the layout
    EXPECT_EQ(a.GetLayoutStamp(), added);
    const uint32_t version = a.GetLayoutVersion();

    // Every kind of layout change draws a new stamp, each one unseen before.
    std::vector<uint64_t> seen = {emptyA, b.GetLayoutStamp(), added};
    // Compares the current stamp with each one recorded so far and then records it, so a value
    // that returned several steps later would still be caught.
    const auto expectNew = [&](const char* what)
    {
        const uint64_t stamp = a.GetLayoutStamp();
        for (uint64_t earlier : seen)
            EXPECT_NE(stamp, earlier) << what;
        seen.push_back(stamp);
    };
    a.SetVector(2, 1, 1, 1, 1);
    expectNew("an addition");
    a.Clear(true);
    expectNew("a clear");
    // The stamp of b is already among those seen, so an assignment that copied it along with the
    // contents would fail the check.
    a = b;
    expectNew("a copy into it");
    ShaderPropertySheet copy(a);
    EXPECT_NE(copy.GetLayoutStamp(), a.GetLayoutStamp()) << "a copy is another sheet";
    EXPECT_NE(a.GetLayoutVersion(), version);
}

TEST_F(SheetTest, GlobalStateHoldsTheGlobalSheet)
{
    EXPECT_EQ(GetGlobalShaderState(), nullptr);
    ASSERT_TRUE(GlobalShaderStateCreate());
    GlobalShaderState* state = GetGlobalShaderState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(&GetGlobalShaderProperties(), &state->properties);
    EXPECT_EQ(state->trailing, 1);
    SetGlobalShaderTexture(3, 40, 2);
    // The assignment must copy the sheet and not share it: clearing texture 40 in the global state
    // sets its ID to 0 there, while the saved state still holds 40.
    GlobalShaderState saved;
    saved = *state;
    saved.header[0] = 7;
    GetGlobalShaderProperties().ClearTextureReferences(40);
    EXPECT_EQ(state->properties.GetTexture(3)->textureID, 0);
    EXPECT_EQ(saved.properties.GetTexture(3)->textureID, 40);
    *state = saved;
    EXPECT_EQ(state->header[0], 7u);
    EXPECT_EQ(GetGlobalShaderProperties().GetTexture(3)->textureID, 40);
    GlobalShaderStateDestroy();
    EXPECT_EQ(GetGlobalShaderState(), nullptr);
}
