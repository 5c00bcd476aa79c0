// StreamedResource: its streamed layout, its type tree and its checked read (a field missing from the
// stored layout keeps its value; a byte-swapped stream reverses the 8-byte values).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/File/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/StreamedResource.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"

namespace
{
// Returns the streamed form as a std::vector, so that EXPECT_EQ can compare and print it. A failed
// write is recorded but does not stop the caller: the ASSERT macros need a function that returns
// void.
std::vector<uint8_t> Written(StreamedResource& resource)
{
    dynamic_array<uint8_t> data;
    EXPECT_TRUE(WriteValueToMemory(resource, data));
    return std::vector<uint8_t>(data.begin(), data.end());
}

// Puts the lowest byte first whatever the host's byte order, so the expected bytes do not depend
// on the writer under test: 300 (0x12C) becomes 2C 01 and six zeros.
void Append64(std::vector<uint8_t>& out, uint64_t value)
{
    for (size_t i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

TEST(StreamedResource, StreamedFormPadsTheSourceToFourBytes)
{
    struct Case
    {
        const char* source;
        size_t padding;
    };
    // The padding brings the characters to a multiple of four: "abcde" has 5 and needs 3,
    // "clip.resS" has 9 and needs 3, while lengths 0 and 4 need none.
    const Case cases[] = {{"", 0}, {"a", 3}, {"abcde", 3}, {"abcd", 0}, {"clip.resS", 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        StreamedResource resource;
        resource.m_Source = c.source;
        // Eight different byte values, so a swapped or shifted byte shows up in the comparison.
        resource.m_Offset = 0x0102030405060708ull;
        resource.m_Size = 300;
        std::vector<uint8_t> expected;
        const std::string source(c.source);
        // The character count takes four bytes, lowest first. Only the first is filled in here, so
        // a case's source must stay below 256 characters.
        expected.push_back(static_cast<uint8_t>(source.size()));
        expected.insert(expected.end(), 3, 0);
        expected.insert(expected.end(), source.begin(), source.end());
        expected.insert(expected.end(), c.padding, 0);
        Append64(expected, resource.m_Offset);
        Append64(expected, resource.m_Size);
        const std::vector<uint8_t> bytes = Written(resource);
        EXPECT_EQ(bytes, expected);

        // Reading the same bytes into a fresh object shows that the reader skips the padding too;
        // otherwise m_Offset would start at the wrong byte.
        StreamedResource back;
        dynamic_array<uint8_t> data;
        data.assign(bytes.data(), bytes.data() + bytes.size());
        ASSERT_TRUE(ReadValueFromMemory(back, data));
        EXPECT_EQ(back, resource);
    }
}

TEST(StreamedResource, EqualityComparesEveryField)
{
    StreamedResource a;
    a.m_Source = "x";
    a.m_Offset = 1;
    a.m_Size = 2;
    StreamedResource b = a;
    EXPECT_EQ(a, b);
    b.m_Source = "y";
    EXPECT_NE(a, b);
    // Starting again from a copy leaves one differing field per check, so each inequality can come
    // only from that field.
    b = a;
    b.m_Offset = 3;
    EXPECT_NE(a, b);
    b = a;
    b.m_Size = 3;
    EXPECT_NE(a, b);
}

TEST(StreamedResource, TypeTreeNamesTypesSizesAndFlags)
{
    StreamedResource prototype;
    TypeTree tree;
    BuildTypeTreeOf(prototype, "m_Resource", tree, kNoTransferInstructionFlags);
    TypeTreeIterator root = TypeTreeRoot(tree);
    EXPECT_STREQ(root.Type(), "StreamedResource");
    struct Field
    {
        const char* path;
        const char* type;
        int32_t byteSize;
    };
    // A size of -1 marks a node whose stored length varies; it applies to the string as well as to
    // the array inside it.
    const Field fields[] = {{"m_Source", "string", -1},
                            {"m_Source.Array", "Array", -1},
                            {"m_Offset", "UInt64", 8},
                            {"m_Size", "UInt64", 8}};
    for (const Field& f : fields)
    {
        SCOPED_TRACE(f.path);
        TypeTreeIterator it = root.FindChild(f.path);
        ASSERT_FALSE(it.IsNull());
        EXPECT_STREQ(it.Type(), f.type);
        EXPECT_EQ(it.GetNode().m_ByteSize, f.byteSize);
        // Only the lowest flag bit is compared; the other bits are left open.
        EXPECT_EQ(it.GetNode().m_MetaFlag & 0x1u, 0x1u);
    }
    TypeTreeIterator data = root.FindChild("m_Source.Array.data");
    ASSERT_FALSE(data.IsNull());
    EXPECT_STREQ(data.Type(), "char");
    EXPECT_EQ(data.GetNode().m_ByteSize, 1);
}

// The layout stored by an older writer: no "m_Size".
struct StreamedResourceWithoutSize
{
    core::string m_Source;
    uint64_t m_Offset = 0;
    // Gives the same type name as the real class, so the missing field is the only difference
    // between the two layouts.
    static const char* GetTypeString() { return "StreamedResource"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source", kStreamedResourceFieldFlags);
        transfer.Transfer(m_Offset, "m_Offset", kStreamedResourceFieldFlags);
    }
};

// Reads out from bytes laid out as Stored describes: the tree comes from a default Stored, the
// values from bytes. The block pointers point into bytes, which therefore has to stay unchanged
// until the transfer is done.
template <class Stored>
void ReadChecked(StreamedResource& out, std::vector<uint8_t> bytes, uint32_t options)
{
    Stored prototype;
    TypeTree tree;
    BuildTypeTreeOf(prototype, "Base", tree, kNoTransferInstructionFlags);
    // Blocks of 8 bytes, so the 8-byte values may straddle blocks.
    std::vector<const uint8_t*> blocks;
    for (size_t at = 0; at < bytes.size(); at += 8)
        blocks.push_back(bytes.data() + at);
    MemoryCacherReadBlocks backend(blocks.data(), bytes.size(), 8);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, static_cast<int64_t>(bytes.size()), options, kMemTempAlloc);
    reader.Transfer(out, "Base");
}

TEST(StreamedResource, CheckedReadKeepsAFieldTheStoredLayoutLacks)
{
    // Count 3, the characters "abc" and one padding byte; the offset follows at byte 8 and ends
    // the stored data.
    std::vector<uint8_t> bytes = {3, 0, 0, 0, 'a', 'b', 'c', 0};
    Append64(bytes, 77);
    StreamedResource out;
    // A value that is neither zero nor the field's default would be lost if the read cleared or
    // reset the missing field.
    out.m_Size = 1234;
    ReadChecked<StreamedResourceWithoutSize>(out, bytes, kNoTransferInstructionFlags);
    EXPECT_EQ(out.m_Source, "abc");
    EXPECT_EQ(out.m_Offset, 77u);
    EXPECT_EQ(out.m_Size, 1234u);
}

TEST(StreamedResource, CheckedReadOfASwappedStreamReversesTheValues)
{
    // The count is stored highest byte first, so 0, 0, 0, 1 means one character. Characters are
    // single bytes and keep their order, and the padding is the same as in an unswapped stream.
    std::vector<uint8_t> bytes = {0, 0, 0, 1, 'z', 0, 0, 0};
    // The 1 is the second lowest byte when the highest comes first, giving 256; read without
    // swapping it would be 2 to the power of 48.
    const uint8_t offset[8] = {0, 0, 0, 0, 0, 0, 1, 0};
    const uint8_t size[8] = {0, 0, 0, 0, 0, 0, 0, 9};
    bytes.insert(bytes.end(), offset, offset + 8);
    bytes.insert(bytes.end(), size, size + 8);
    StreamedResource out;
    ReadChecked<StreamedResource>(out, bytes, kTransferSwapBytes);
    EXPECT_EQ(out.m_Source, "z");
    EXPECT_EQ(out.m_Offset, 256u);
    EXPECT_EQ(out.m_Size, 9u);
}
} // namespace
