// The plug-in records: every field in the stored order, the contract's offsets without gaps up to the
// record's size, and this build's layout (entries pointer-sized) read from the same table.
#include <gtest/gtest.h>

#include "Runtime/VR/VRDeviceRecords.h"

namespace
{
// Walks one table in stored order and checks two layouts at once: the contract's, where entries
// are 4 bytes wide, and this build's, where they are as wide as a pointer. The table must hold its
// value fields first and its entries after them.
void CheckTable(const VRRecordField* fields, size_t count, uint32_t contractSize, size_t recordSize)
{
    ASSERT_GT(count, 0u);
    // The end of the fields seen so far. Each field has to start exactly here, so a gap and an
    // overlap both show at the field that causes them, and the final value must equal the contract
    // size.
    uint32_t contractEnd = 0;
    // The value count means no entry has been seen yet; the first entry replaces it with its own
    // index.
    size_t firstEntry = count;
    for (size_t i = 0; i < count; ++i)
    {
        const VRRecordField& field = fields[i];
        SCOPED_TRACE(field.name);
        EXPECT_EQ(field.contractOffset, contractEnd) << "gap or overlap before the field";
        contractEnd = field.contractOffset + field.contractWidth;
        if (field.entry)
        {
            if (firstEntry == count)
                firstEntry = i;
            EXPECT_EQ(field.contractWidth, 4u);
            EXPECT_EQ(field.width, sizeof(void*));
            // Entries are packed pointers. With 8-byte pointers the third entry lies 16 bytes
            // after the first, whereas its contract offset is only 8 further on.
            EXPECT_EQ(field.offset, fields[firstEntry].offset + (i - firstEntry) * sizeof(void*));
        }
        else
        {
            // Value fields have the same place and width in both layouts. That holds only while no
            // entry precedes them, since wider pointers would push later values away from their
            // contract offsets.
            EXPECT_EQ(firstEntry, count) << "a value field after the entries";
            EXPECT_EQ(field.offset, field.contractOffset);
            EXPECT_EQ(field.width, field.contractWidth);
        }
        if (sizeof(void*) == 4)
        {
            // With 4-byte pointers the two layouts coincide, entries included.
            EXPECT_EQ(field.offset, field.contractOffset);
        }
    }
    EXPECT_EQ(contractEnd, contractSize);
    ASSERT_LT(firstEntry, count);
    // The record must end right after its last entry, so a member added to the struct at its end
    // but not to the table changes the size and is caught here.
    EXPECT_EQ(recordSize, fields[firstEntry].offset + (count - firstEntry) * sizeof(void*));
    // The first entry is placed at the first pointer-aligned offset after the values.
    const size_t valuesEnd = fields[firstEntry - 1].offset + fields[firstEntry - 1].width;
    // Rounds the end of the values up to pointer alignment. If they ended at byte 785, 8-byte
    // pointers would give (785 + 7) / 8 * 8 = 792.
    EXPECT_EQ(fields[firstEntry].offset, (valuesEnd + alignof(void*) - 1) / alignof(void*) * alignof(void*));
}

TEST(VRDeviceRecords, TheDefinitionTableCoversThe808ByteContract)
{
    CheckTable(kVRDeviceDefinitionFields, kVRDeviceDefinitionFieldCount, kVRDeviceDefinitionContractSize,
               sizeof(VRDeviceDefinition));
}

TEST(VRDeviceRecords, TheBlockTableCoversThe392ByteContract)
{
    CheckTable(kVRDeviceBlockFields, kVRDeviceBlockFieldCount, kVRDeviceBlockContractSize, sizeof(VRDeviceBlock));
}

// The table walk would not notice two fields of equal width trading names. These offsets are
// written out by hand and tie names to places.
TEST(VRDeviceRecords, NamedFieldsSitAtTheirContractOffsets)
{
    struct Case
    {
        const VRRecordField* table;
        size_t count;
        const char* name;
        uint32_t contractOffset;
    };
    // The last entry of each record also agrees with the sizes checked above: 804 + 4 = 808 and
    // 388 + 4 = 392.
    const Case cases[] = {
        {kVRDeviceDefinitionFields, kVRDeviceDefinitionFieldCount, "libraryCount", 448},
        {kVRDeviceDefinitionFields, kVRDeviceDefinitionFieldCount, "noDirectMirror", 785},
        {kVRDeviceDefinitionFields, kVRDeviceDefinitionFieldCount, "fillBlock", 788},
        {kVRDeviceDefinitionFields, kVRDeviceDefinitionFieldCount, "audioInputId", 804},
        {kVRDeviceBlockFields, kVRDeviceBlockFieldCount, "frameIndex", 108},
        {kVRDeviceBlockFields, kVRDeviceBlockFieldCount, "presentMode", 168},
        {kVRDeviceBlockFields, kVRDeviceBlockFieldCount, "followsTrackedHead", 178},
        {kVRDeviceBlockFields, kVRDeviceBlockFieldCount, "renderScaleOffset", 212},
        {kVRDeviceBlockFields, kVRDeviceBlockFieldCount, "onEvent", 228},
        {kVRDeviceBlockFields, kVRDeviceBlockFieldCount, "mustRecreate", 320},
        {kVRDeviceBlockFields, kVRDeviceBlockFieldCount, "eyeRect", 376},
        {kVRDeviceBlockFields, kVRDeviceBlockFieldCount, "compositorTexturesPerLayer", 224},
        {kVRDeviceBlockFields, kVRDeviceBlockFieldCount, "compositorLayersRegistered", 384},
        {kVRDeviceBlockFields, kVRDeviceBlockFieldCount, "compositorSubmit", 388},
    };
    for (const Case& c : cases)
    {
        bool found = false;
        // The search does not stop at the first match, so a name listed twice would have both
        // offsets checked.
        for (size_t i = 0; i < c.count; ++i)
            if (std::string(c.table[i].name) == c.name)
            {
                found = true;
                EXPECT_EQ(c.table[i].contractOffset, c.contractOffset) << c.name;
            }
        // Without this, a renamed field would match nothing and its offset check would be skipped
        // silently.
        EXPECT_TRUE(found) << c.name;
    }
}
} // namespace
