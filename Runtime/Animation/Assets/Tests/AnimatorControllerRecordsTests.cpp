#include "Runtime/Animation/Assets/AnimatorControllerRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"

namespace
{
// A controller's string table and behaviour description as it stores them.
struct Stored
{
    ControllerStringTable table;
    StateMachineBehaviourVectorDescription description;

    static const char* GetTypeString() { return "Stored"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferStringTable(transfer, table, "m_TOS");
        transfer.Transfer(description, "m_StateMachineBehaviourVectorDescription");
    }
};

// The same fields with the table as a plain list, to store pairs as older writers did.
struct StoredList
{
    dynamic_array<std::pair<uint32_t, core::string>> table;
    StateMachineBehaviourVectorDescription description;
    static const char* GetTypeString() { return "Stored"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(table, "m_TOS", CommonString::kMap);
        transfer.Transfer(description, "m_StateMachineBehaviourVectorDescription");
    }
};

template <class T>
dynamic_array<uint8_t> Write(T& value)
{
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(WriteValueToMemory(value, bytes));
    return bytes;
}

template <class T>
bool ReadStreamed(const dynamic_array<uint8_t>& bytes, T& value)
{
    MemoryCacheReader backend(bytes);
    StreamedBinaryRead reader;
    reader.GetCachedReader().InitAt(&backend, 0, bytes.size());
    value.Transfer(reader);
    return reader.GetCachedReader().End() == bytes.size() && !reader.GetCachedReader().IsFailed();
}

template <class T>
bool ReadChecked(const TypeTree& tree, const dynamic_array<uint8_t>& bytes, T& value)
{
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, static_cast<int64_t>(bytes.size()), 0, kMemTempAlloc);
    reader.Transfer(value, "Base");
    return !reader.IsFailed();
}

int32_t Int32At(const dynamic_array<uint8_t>& bytes, size_t at)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
} // namespace

TEST(AnimatorControllerRecords, StringTableIsWrittenInHashOrder)
{
    Stored stored;
    stored.table[7] = core::string("Shown");
    stored.table[3] = core::string("Hidden");
    dynamic_array<uint8_t> bytes = Write(stored);
    // Count 2; hash 3 and "Hidden" (6 bytes, 2 of alignment); hash 7 and "Shown" (5, 3); then the
    // description: no ranges, no indices.
    ASSERT_EQ(bytes.size(), 4u + 4 + 4 + 8 + 4 + 4 + 8 + 4 + 4);
    EXPECT_EQ(Int32At(bytes, 0), 2);
    EXPECT_EQ(Int32At(bytes, 4), 3);
    EXPECT_EQ(std::memcmp(bytes.data() + 12, "Hidden", 6), 0);
    EXPECT_EQ(Int32At(bytes, 20), 7);
    EXPECT_EQ(Int32At(bytes, 36), 0);
    EXPECT_EQ(Int32At(bytes, 40), 0);

    EXPECT_STREQ(StringFromID(stored.table, 7), "Shown");
    EXPECT_STREQ(StringFromID(stored.table, 0), "") << "hash 0 is not stored";
    stored.table[0] = core::string("Base Layer");
    EXPECT_STREQ(StringFromID(stored.table, 0), "Base Layer");
}

TEST(AnimatorControllerRecords, ReadKeepsTheFirstTextOfAHash)
{
    StoredList list;
    list.table.push_back({5, core::string("first")});
    list.table.push_back({2, core::string("two")});
    list.table.push_back({5, core::string("second")});
    dynamic_array<uint8_t> bytes = Write(list);
    TypeTree tree;
    BuildTypeTreeOf(list, "Base", tree, 0);
    for (bool checked : {false, true})
    {
        SCOPED_TRACE(checked);
        Stored read;
        read.table[9] = core::string("stale");
        ASSERT_TRUE(checked ? ReadChecked(tree, bytes, read) : ReadStreamed(bytes, read));
        ASSERT_EQ(read.table.size(), 2u) << "the table is emptied first";
        EXPECT_STREQ(StringFromID(read.table, 5), "first");
        EXPECT_STREQ(StringFromID(read.table, 2), "two");
        EXPECT_STREQ(StringFromID(read.table, 9), "");
    }
}

TEST(AnimatorControllerRecords, DescriptionRoundTripsInStoredOrder)
{
    Stored stored;
    stored.description.m_StateMachineBehaviourRanges.push_back({StateKey{900, 1}, StateRange{1, 2}});
    stored.description.m_StateMachineBehaviourRanges.push_back({StateKey{100, 0}, StateRange{0, 1}});
    for (uint32_t index : {2u, 0u, 1u})
        stored.description.m_StateMachineBehaviourIndices.push_back(index);
    dynamic_array<uint8_t> bytes = Write(stored);
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);
    TypeTreeIterator description(&tree, 0);
    description = description.FindChild("m_StateMachineBehaviourVectorDescription");
    TypeTreeIterator pair =
        description.FindChild("m_StateMachineBehaviourRanges").FindChild("Array").FindChild("data");
    EXPECT_STREQ(description.FindChild("m_StateMachineBehaviourRanges").Type(), "map");
    EXPECT_STREQ(pair.FindChild("first").Type(), "StateKey");
    EXPECT_STREQ(pair.FindChild("second").Type(), "StateRange");
    EXPECT_STREQ(pair.FindChild("first").FindChild("m_LayerIndex").Type(), "int");
    EXPECT_NE(description.GetNode().m_MetaFlag & kMetaChildAligns, 0u);
    for (bool checked : {false, true})
    {
        SCOPED_TRACE(checked);
        Stored read;
        ASSERT_TRUE(checked ? ReadChecked(tree, bytes, read) : ReadStreamed(bytes, read));
        const auto& ranges = read.description.m_StateMachineBehaviourRanges;
        ASSERT_EQ(ranges.size(), 2u);
        EXPECT_EQ(ranges[0].first.m_StateID, 900u) << "stored order, not key order";
        EXPECT_EQ(ranges[1].second.m_Count, 1u);
        StateRange range;
        ASSERT_TRUE(read.description.FindRange(900, 1, range));
        EXPECT_EQ(range.m_StartIndex, 1u);
        EXPECT_FALSE(read.description.FindRange(900, 0, range));
    }

    // A range past the index list finds nothing.
    stored.description.m_StateMachineBehaviourRanges[0].second.m_Count = 3;
    StateRange range;
    EXPECT_FALSE(stored.description.FindRange(900, 1, range));
    stored.description.Clear();
    EXPECT_TRUE(stored.description.m_StateMachineBehaviourRanges.empty());
    EXPECT_TRUE(stored.description.m_StateMachineBehaviourIndices.empty());
}
