/*
 * Builds small serialized files in memory and reads the bytes back at the offsets that Build
 * reports in the layout, so file and layout are checked against each other. The four header words
 * are expected in big-endian order whatever the settings say, while metadata fields follow the
 * bigEndian setting, which is why there are two read helpers. One test crosses three format
 * versions with both byte orders; the other turns type trees off and measures the space left.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
uint32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
           bytes[at + 3];
}

// The little-endian branch copies the bytes in host order, so it gives the stored value only on a
// little-endian host. Neither helper checks bounds: four bytes must exist from the given position.
uint32_t Stored32(const std::vector<uint8_t>& bytes, size_t at, bool bigEndian)
{
    uint32_t little;
    std::memcpy(&little, bytes.data() + at, 4);
    return bigEndian ? BigEndian32(bytes, at) : little;
}

SerializedFileWriterType NamedType(int32_t classID)
{
    SerializedFileWriterType type;
    type.classID = classID;
    TypeTreeSetTypeName(type.tree, TypeTreeRoot(type.tree), "Thing");
    TypeTreeSetFieldName(type.tree, TypeTreeRoot(type.tree), "Base");
    return type;
}

TEST(SerializedFileWriter, LayoutPointsAtTheFieldsInEitherByteOrder)
{
    for (uint32_t version : {9u, 13u, 17u})
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(std::to_string(version) + (bigEndian ? " BE" : " LE"));
            SerializedFileWriterSettings settings;
            settings.formatVersion = version;
            settings.bigEndian = bigEndian;
            settings.dataAlignment = 8;
            SerializedFileWriter writer(settings);
            writer.AddType(NamedType(7));
            writer.AddType(NamedType(8));
            for (int64_t id : {3, 5, 9})
            {
                SerializedFileWriterObject object;
                object.pathID = id;
                // All three IDs are odd, so each object refers to the second type, index 1.
                object.typeIndex = size_t(id % 2);
                // Lengths of 3, 5 and 9 bytes are no multiples of 8, so the next object can start
                // aligned only if padding is written between them.
                object.data.assign(size_t(id), uint8_t(id));
                writer.AddObject(object);
            }
            const uint32_t guid[4] = {1, 2, 3, 4};
            writer.AddExternal("x", guid, 0);
            SerializedFileLayout layout;
            const std::vector<uint8_t> file = writer.Build(&layout);

            EXPECT_EQ(BigEndian32(file, 0), layout.metadataEnd - layout.metadataStart);
            EXPECT_EQ(BigEndian32(file, 4), file.size());
            EXPECT_EQ(BigEndian32(file, 8), version);
            EXPECT_EQ(BigEndian32(file, 12), layout.dataOffset);
            EXPECT_EQ(file[16], bigEndian ? 1 : 0);
            EXPECT_EQ(Stored32(file, layout.targetPlatformOffset, bigEndian), 9u);
            EXPECT_EQ(Stored32(file, layout.typeCountOffset, bigEndian), 2u);
            EXPECT_EQ(layout.typeTreeOffsets.size(), 2u);
            EXPECT_EQ(Stored32(file, layout.objectCountOffset, bigEndian), 3u);
            EXPECT_EQ(Stored32(file, layout.externalCountOffset, bigEndian), 1u);
            // The checks below index up to element 2, so a wrong count has to end the test here.
            ASSERT_EQ(layout.objectRecordOffsets.size(), 3u);
            // Path IDs: 64-bit (low word last in big-endian) from version 14, else 32-bit.
            const size_t low = (version >= 14 && bigEndian) ? 4 : 0;
            EXPECT_EQ(Stored32(file, layout.objectRecordOffsets[2] + low, bigEndian), 9u);
            for (size_t i = 0; i < 3; ++i)
            {
                EXPECT_EQ(layout.objectDataOffsets[i] % 8, 0u);
                EXPECT_EQ(file[layout.objectDataOffsets[i]], uint8_t(i == 0 ? 3 : i == 1 ? 5 : 9));
            }
            // The last object's 9 bytes must reach exactly to the end of the file, with no padding
            // after them.
            EXPECT_EQ(layout.objectDataOffsets[2] + 9, file.size());
        }
}

TEST(SerializedFileWriter, FilesWithoutTypeTreesStoreNoTreesFromVersion13)
{
    SerializedFileWriterSettings settings;
    settings.typeTrees = false;
    SerializedFileWriter writer(settings);
    writer.AddType(NamedType(7));
    SerializedFileLayout layout;
    // In the sum below, the first 4 is the type count itself and the other 23 bytes are the single
    // type.
    const std::vector<uint8_t> file = writer.Build(&layout);
    EXPECT_TRUE(layout.typeTreeOffsets.empty());
    // type: class ID, stripped, script index, hash; then the object count follows at once
    EXPECT_EQ(layout.objectCountOffset, layout.typeCountOffset + 4 + 4 + 1 + 2 + 16);
    EXPECT_EQ(file[layout.typeCountOffset - 1], 0) << "the type-trees byte";
}
} // namespace
