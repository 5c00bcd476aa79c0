// The type-checked reader's own storage and shortcuts: frame and array stacks deeper than the room held
// inside the reader, array counts at the edge of the bytes left, and stored names in a string buffer that
// lacks its final zero byte. Trees are built node by node so that each case is exactly the shape it needs.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/File/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Tests/LogCapture.h"

namespace
{
// Little-endian bytes of an object that starts at position 0 of a backend of 8-byte blocks.
class Memory
{
public:
    explicit Memory(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes))
    {
        for (size_t at = 0; at < m_Bytes.size(); at += kBlock)
            m_Blocks.push_back(m_Bytes.data() + at);
        m_Backend = std::make_unique<MemoryCacherReadBlocks>(m_Blocks.data(), m_Bytes.size(), kBlock);
    }
    CacheReaderBase* Backend() { return m_Backend.get(); }
    int64_t Size() const { return static_cast<int64_t>(m_Bytes.size()); }

private:
    static constexpr size_t kBlock = 8;
    std::vector<uint8_t> m_Bytes;
    std::vector<const uint8_t*> m_Blocks;
    std::unique_ptr<MemoryCacherReadBlocks> m_Backend;
};

void PutI32(std::vector<uint8_t>& bytes, int32_t value)
{
    uint8_t raw[4];
    std::memcpy(raw, &value, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
}

TypeTreeIterator AddNode(TypeTree& tree, TypeTreeIterator parent, const char* name, const char* type,
                         int32_t byteSize)
{
    TypeTreeIterator node = TypeTreeAddChild(tree, parent);
    TypeTreeSetFieldName(tree, node, name);
    TypeTreeSetTypeName(tree, node, type);
    TypeTreeMutableNode(tree, node).m_ByteSize = byteSize;
    return node;
}

// Base { n { n { ... { v: int } } }, w: int } with `depth` nested "n" nodes.
void BuildNested(TypeTree& tree, size_t depth)
{
    TypeTreeIterator root = TypeTreeRoot(tree);
    TypeTreeSetFieldName(tree, root, "Base");
    TypeTreeSetTypeName(tree, root, "Nest");
    TypeTreeIterator at = root;
    for (size_t i = 0; i < depth; ++i)
        at = AddNode(tree, at, "n", "Level", -1);
    AddNode(tree, at, "v", CommonString::kInt, 4);
    AddNode(tree, TypeTreeRoot(tree), "w", CommonString::kInt, 4);
}

TEST(TypeTreeReaderStack, NestingBeyondTheInlineRoomKeepsEveryOuterFrame)
{
    // Frames: the root, the nested levels and the value: past twice the room held inside the reader.
    const size_t depth = 2 * kTypeTreeReaderInitialStackCapacity + 5;
    TypeTree tree;
    BuildNested(tree, depth);
    std::vector<uint8_t> bytes;
    PutI32(bytes, 1234);
    PutI32(bytes, 5678);
    Memory memory(bytes);

    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), memory.Backend(), 0, memory.Size(), 0, kMemTempAlloc);
    ASSERT_EQ(reader.BeginTransfer("Base", "Nest", nullptr, false), kTypeTreeReaderFound);
    for (size_t i = 0; i < depth; ++i)
        ASSERT_EQ(reader.BeginTransfer("n", "Level", nullptr, false), kTypeTreeReaderFound) << i;
    int32_t v = 0;
    ASSERT_EQ(reader.BeginTransfer("v", CommonString::kInt, nullptr, false), kTypeTreeReaderFoundFixedSize);
    EXPECT_EQ(reader.GetFrameDepth(), depth + 2);
    EXPECT_TRUE(reader.ReadFieldValue(&v, sizeof(v)));
    EXPECT_EQ(v, 1234);
    for (size_t i = 0; i < depth + 1; ++i)
        reader.EndTransfer();

    // The root frame was moved with the others when the stack grew: its resume point still works.
    ASSERT_EQ(reader.GetFrameDepth(), 1u);
    EXPECT_EQ(reader.GetCurrentFrame()->node.GetIndex(), 0u);
    int32_t w = 0;
    ASSERT_EQ(reader.BeginTransfer("w", CommonString::kInt, nullptr, false), kTypeTreeReaderFoundFixedSize);
    EXPECT_EQ(reader.GetCurrentFrame()->bytePosition, 4);
    EXPECT_TRUE(reader.ReadFieldValue(&w, sizeof(w)));
    EXPECT_EQ(w, 5678);
    reader.EndTransfer();
    reader.EndTransfer();
    EXPECT_EQ(reader.GetFrameDepth(), 0u);
    EXPECT_FALSE(reader.IsFailed());

    // A reader used again after growing starts from an empty stack.
    reader.Init(TypeTreeRoot(tree), memory.Backend(), 0, memory.Size(), 0, kMemTempAlloc);
    EXPECT_EQ(reader.GetFrameDepth(), 0u);
    EXPECT_EQ(reader.BeginTransfer("Base", "Nest", nullptr, false), kTypeTreeReaderFound);
    reader.EndTransfer();
}

// Base { m_List: vector { Array { size: int, data: <element> } } }.
void BuildArray(TypeTree& tree, const char* elementType, int32_t elementSize)
{
    TypeTreeIterator root = TypeTreeRoot(tree);
    TypeTreeSetFieldName(tree, root, "Base");
    TypeTreeSetTypeName(tree, root, "Holder");
    TypeTreeIterator list = AddNode(tree, root, "m_List", CommonString::kVector, -1);
    TypeTreeIterator array = AddNode(tree, list, CommonString::kArray, CommonString::kArray, -1);
    TypeTreeMutableNode(tree, array).m_IsArray = 1;
    AddNode(tree, array, CommonString::kSize, CommonString::kInt, 4);
    AddNode(tree, array, CommonString::kData, elementType, elementSize);
}

TEST(TypeTreeReaderStack, ArrayCountsAreBoundedByTheBytesLeftExactly)
{
    struct Case
    {
        const char* elementType;
        int32_t elementSize;
        size_t bytesAfterCount;
        int32_t storedCount;
        bool accepted;
    };
    const Case cases[] = {
        {CommonString::kInt, 4, 12, 3, true},  // exactly the bytes left
        {CommonString::kInt, 4, 12, 4, false}, // one element more
        {CommonString::kInt, 4, 13, 3, true},  // a partial element left over
        {CommonString::kSInt64, 8, 16, 2, true},
        {CommonString::kSInt64, 8, 16, 3, false},
        {CommonString::kSInt64, 8, 16, 0x7FFFFFFF, false},
        {CommonString::kSInt64, 8, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.elementType << " " << c.storedCount << " in " << c.bytesAfterCount);
        TypeTree tree;
        BuildArray(tree, c.elementType, c.elementSize);
        std::vector<uint8_t> bytes;
        PutI32(bytes, c.storedCount);
        bytes.resize(4 + c.bytesAfterCount, 0x5A);
        Memory memory(bytes);

        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), memory.Backend(), 0, memory.Size(), 0, kMemTempAlloc);
        ASSERT_EQ(reader.BeginTransfer("Base", "Holder", nullptr, false), kTypeTreeReaderFound);
        ASSERT_EQ(reader.BeginTransfer("m_List", CommonString::kVector, nullptr, false),
                  kTypeTreeReaderFound);
        int32_t count = -7;
        LogCapture capture;
        const int result = reader.BeginArrayTransfer(CommonString::kArray, CommonString::kArray, count);
        if (c.accepted)
        {
            EXPECT_EQ(result, kTypeTreeReaderFound);
            EXPECT_EQ(count, c.storedCount);
            EXPECT_FALSE(reader.IsFailed());
            reader.EndArrayTransfer();
        }
        else
        {
            EXPECT_EQ(result, kTypeTreeReaderNotFound);
            EXPECT_EQ(count, -7);
            EXPECT_TRUE(reader.IsFailed());
            EXPECT_EQ(capture.Count("exceeds the bytes left"), 1u);
        }
        EXPECT_EQ(reader.GetFrameDepth(), 2u);
    }
}

TEST(TypeTreeReaderStack, NameWithoutItsZeroByteInTheStoredBufferIsNeverMatched)
{
    for (bool terminated : {true, false})
    {
        SCOPED_TRACE(terminated);
        TypeTree tree;
        TypeTreeIterator root = TypeTreeRoot(tree);
        TypeTreeSetFieldName(tree, root, "Base");
        TypeTreeSetTypeName(tree, root, "Holder");
        TypeTreeIterator value = AddNode(tree, root, "m_Value", CommonString::kInt, 4);
        if (!terminated)
        {
            // Drop the final zero byte: "m_Value" now runs to the end of the buffer.
            ASSERT_EQ(tree.m_StringBuffer.back(), '\0');
            tree.m_StringBuffer.pop_back();
        }
        ASSERT_EQ(TypeTreeIteratorName(value), std::string(terminated ? "m_Value" : ""));
        std::vector<uint8_t> bytes;
        PutI32(bytes, 99);
        Memory memory(bytes);

        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), memory.Backend(), 0, memory.Size(), 0, kMemTempAlloc);
        ASSERT_EQ(reader.BeginTransfer("Base", "Holder", nullptr, false), kTypeTreeReaderFound);
        const int result = reader.BeginTransfer("m_Value", CommonString::kInt, nullptr, false);
        EXPECT_EQ(result, terminated ? kTypeTreeReaderFoundFixedSize : kTypeTreeReaderNotFound);
        if (result != kTypeTreeReaderNotFound)
            reader.EndTransfer();
        reader.EndTransfer();
    }
}
} // namespace
