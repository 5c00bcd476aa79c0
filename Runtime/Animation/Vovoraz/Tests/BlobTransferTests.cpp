/*
 * Checks how constants linked by self-relative offset slots are measured, packed into one blob,
 * streamed and read back. The tests build small constants, mostly in a chained allocator, and pass
 * them to helpers that work through each record's Transfer method. The packing tests look at raw
 * bytes at computed positions for 4-byte and 8-byte slots. The streaming tests write a record out,
 * read it into a fresh one and compare fields, log messages and allocations. A packed blob keeps
 * pointers as offsets, while streamed bytes hold only values, so a null list comes back as an
 * allocated empty one.
 */
#include "Runtime/Animation/Vovoraz/BlobTransfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Animation/Vovoraz/PoseRecords.h"
#include "Runtime/Animation/Vovoraz/Tests/VovorazTestTransfers.h"
#include "Runtime/Animation/Vovoraz/ValueRecords.h"
#include "Tests/LogCapture.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
constexpr int32_t kNarrowTarget = -2; // packs with 4-byte offset slots
constexpr int32_t kWideTarget = 19;   // packs with 8-byte offset slots

// A constant of two value lists and a delta behind offset pointers.
struct TwoLists
{
    // Packed with 4-byte slots the fields sit at 0, 4, 8 and 12, and with 8-byte slots at 0, 4, 12
    // and 20. The tests below read bytes at the narrow positions directly, so a new or moved field
    // changes their numbers.
    uint32_t m_Flags = 0;
    OffsetPtr<ValueArrayConstant> m_First;
    OffsetPtr<ValueArrayConstant> m_Second;
    OffsetPtr<ValueDelta> m_Delta;

    static const char* GetTypeString() { return "TwoLists"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order here has to match the declaration order, because a wide blob is later viewed
        // directly as a TwoLists.
        transfer.Transfer(m_Flags, "m_Flags");
        transfer.Transfer(m_First, "m_First");
        transfer.Transfer(m_Second, "m_Second");
        transfer.Transfer(m_Delta, "m_Delta");
    }
};

// Builds a list whose record and elements both come from the given allocator. Nothing is freed one
// by one, so the allocator must stay alive as long as the list is used.
ValueArrayConstant* MakeList(memory::RuntimeBaseAllocator& allocator, std::initializer_list<uint32_t> ids)
{
    auto* list = new (allocator.Allocate(sizeof(ValueArrayConstant), alignof(ValueArrayConstant)))
        ValueArrayConstant();
    // An empty list keeps count 0 and a null element slot, with no zero-byte allocation. It is
    // still a real record, unlike a null list pointer.
    if (ids.size() == 0)
        return list;
    auto* values = static_cast<ValueConstant*>(allocator.Allocate(ids.size() * sizeof(ValueConstant), 4));
    uint32_t index = 0;
    for (uint32_t id : ids)
    {
        // The type is fixed at 4 and the index is the position, so {7, 8} gives {7, 4, 0} and {8,
        // 4, 1}. Equal id lists therefore have equal element bytes, which the sharing test depends
        // on.
        values[index] = ValueConstant{id, 4, index};
        ++index;
    }
    list->m_Count = index;
    // The slot stores a distance from its own address, so it is set once the list already sits in
    // its final place.
    list->m_ValueArray.Set(values);
    return list;
}

// Views the bytes in place without a copy: the reference dies when the array is resized or
// destroyed, and the position is not checked against the size. A record with slots can only be
// viewed this way if it was packed with 8-byte slots.
template <class T>
const T& At(const dynamic_array<uint8_t>& bytes, size_t at)
{
    return *reinterpret_cast<const T*>(bytes.data() + at);
}
} // namespace

// The slot sits at byte 16 with 8 bytes of its own. before[1] at byte 4 gives 4 - 16 = -12, and
// after[2] at byte 32 gives 32 - 16 = 16. Distances count from the start of the slot, not its end.
TEST(VovorazOffsetPtr, StoresTheSignedDistanceAndZeroForNull)
{
    struct Slots
    {
        uint32_t before[4];
        OffsetPtr<uint32_t> slot;
        uint32_t after[4];
    } slots{};
    EXPECT_TRUE(slots.slot.IsNull());
    EXPECT_EQ(slots.slot.Get(), nullptr);

    slots.slot.Set(&slots.before[1]);
    EXPECT_LT(slots.slot.GetOffset(), 0);
    EXPECT_EQ(slots.slot.GetOffset(), -int64_t(3 * sizeof(uint32_t)));
    EXPECT_EQ(slots.slot.Get(), &slots.before[1]);

    slots.slot.Set(&slots.after[2]);
    EXPECT_EQ(slots.slot.GetOffset(), int64_t(sizeof(OffsetPtr<uint32_t>) + 2 * sizeof(uint32_t)));
    EXPECT_EQ(slots.slot.Get(), &slots.after[2]);

    // Clearing a slot that was in use must store 0 itself, not the distance to address 0, since 0
    // is what marks null.
    slots.slot.Set(nullptr);
    EXPECT_EQ(slots.slot.GetOffset(), 0);
    EXPECT_EQ(slots.slot.Get(), nullptr);
}

TEST(VovorazOffsetPtr, FarOffsetsKeepAll64Bits)
{
    OffsetPtr<uint8_t> slot;
    // The low 32 bits of this value are just -12, so a slot that kept only 32 bits would return a
    // plausible but different offset.
    const int64_t far = -(int64_t(1) << 40) - 12;
    slot.SetOffset(far);
    EXPECT_EQ(slot.GetOffset(), far);
    // Only the address is compared and nothing is read through it. Unsigned arithmetic wraps, so
    // adding the negative offset is well defined.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(slot.Get()), reinterpret_cast<uintptr_t>(&slot) + uintptr_t(far));
}

TEST(VovorazBlob, MeasuredSizeFollowsTheSlotWidth)
{
    struct Case
    {
        // The slots measured here are all null, so the numbers cover the records alone: 4 + 4 = 8
        // and 4 + 3 * 4 = 16 narrow, 4 + 8 = 12 and 4 + 3 * 8 = 28 wide.
        bool wide;
        size_t valueArray, twoLists, humanGoal, humanPose;
    };
    // A value list: count + slot; two lists record: flags + three slots; the pose records have no slots and
    // take their in-memory size either way.
    const Case cases[] = {{false, 8, 16, sizeof(HumanGoal), sizeof(HumanPose)},
                          {true, 12, 28, sizeof(HumanGoal), sizeof(HumanPose)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wide);
        ValueArrayConstant list;
        TwoLists lists;
        HumanGoal goal;
        HumanPose pose;
        EXPECT_EQ(MeasureBlob(list, c.wide), c.valueArray);
        EXPECT_EQ(MeasureBlob(lists, c.wide), c.twoLists);
        EXPECT_EQ(MeasureBlob(goal, c.wide), c.humanGoal);
        EXPECT_EQ(MeasureBlob(pose, c.wide), c.humanPose);
    }
    // With 8-byte slots the measured size is the record's size in memory.
    ValueArrayConstant list;
    TwoLists lists;
    // This equality is what lets a wide blob be used through a cast. It also means slots need no
    // more than 4-byte alignment: with 8, the list would grow from 12 to 16 bytes in memory.
    EXPECT_EQ(MeasureBlob(list, true), sizeof(ValueArrayConstant));
    EXPECT_EQ(MeasureBlob(lists, true), sizeof(TwoLists));
    // The cases above compare with sizeof and would follow a change of the struct, so the size is
    // pinned as a number here.
    EXPECT_EQ(sizeof(HumanGoal), 96u);
}

TEST(VovorazBlob, PackedRecordWithoutPointeesIsItsMeasuredSize)
{
    HumanPose pose;
    // Every element gets a different value, and multiples of 0.5 this small are exact in a float,
    // so plain equality works: element 54 holds 27.0.
    for (size_t i = 0; i < HumanPose::kMuscleCount; ++i)
        pose.m_DoFArray[i] = float(i) * 0.5f;
    // The fourth lane is filled with 99 on purpose; otherwise the later check for 0 could pass on
    // a plain copy.
    pose.m_TDoFArray[20] = float3{1.0f, 2.0f, 3.0f, 99.0f};
    pose.m_LeftHandPose.m_Grab = 7.0f;
    dynamic_array<uint8_t> packed;
    ASSERT_TRUE(PackBlob(pose, packed, kNarrowTarget, false));
    ASSERT_EQ(packed.size(), MeasureBlob(pose, false));
    // The layout is the in-memory one, with the unused lane float packed as 0.
    const HumanPose& copy = At<HumanPose>(packed, 0);
    EXPECT_EQ(copy.m_DoFArray[54], 27.0f);
    EXPECT_EQ(copy.m_TDoFArray[20].z, 3.0f);
    EXPECT_EQ(copy.m_TDoFArray[20].unused, 0.0f);
    EXPECT_EQ(copy.m_LeftHandPose.m_Grab, 7.0f);
    // The test never sets the root transform, so these ones come from the default constructor and
    // show that defaults are packed too.
    EXPECT_EQ(copy.m_RootX.q.w, 1.0f);
    EXPECT_EQ(copy.m_RootX.s.y, 1.0f);
}

TEST(VovorazBlob, PackedListLayoutForBothSlotWidths)
{
    memory::ChainedAllocator allocator(kMemDefault);
    ValueArrayConstant* list = MakeList(allocator, {11, 22});
    struct Case
    {
        int32_t target;
        size_t slotSize;
    };
    // Narrow: the elements start at 8, the slot at 4 holds 4, and the blob is 32 bytes. Wide: they
    // start at 12, the slot holds 8, and the blob is 36 bytes.
    for (const Case& c : {Case{kNarrowTarget, 4}, Case{kWideTarget, 8}})
    {
        SCOPED_TRACE(c.slotSize);
        dynamic_array<uint8_t> packed;
        ASSERT_TRUE(PackBlob(*list, packed, c.target, false));
        const size_t elements = 4 + c.slotSize; // the count, the slot, then the 4-aligned element block
        ASSERT_EQ(packed.size(), elements + 2 * 12);
        EXPECT_EQ(Int32At(packed, 0), 2);
        if (c.slotSize == 8)
            EXPECT_EQ(Int64At(packed, 4), int64_t(elements - 4));
        else
            EXPECT_EQ(Int32At(packed, 4), int32_t(elements - 4));
        // Each element is 12 bytes: id at +0, type at +4, index at +8. So +12 is the second id and
        // +20 the second index.
        EXPECT_EQ(Int32At(packed, elements), 11);
        EXPECT_EQ(Int32At(packed, elements + 4), 4);
        EXPECT_EQ(Int32At(packed, elements + 12), 22);
        EXPECT_EQ(Int32At(packed, elements + 20), 1);
    }
}

TEST(VovorazBlob, WidePackedConstantIsUsableInPlace)
{
    memory::ChainedAllocator allocator(kMemDefault);
    TwoLists lists;
    lists.m_Flags = 5;
    lists.m_First.Set(MakeList(allocator, {1, 2, 3}));
    // An empty list, not a null pointer: packing must keep the record and leave only its element
    // slot null.
    lists.m_Second.Set(MakeList(allocator, {}));
    auto* delta = new (allocator.Allocate(sizeof(ValueDelta), 4)) ValueDelta{0.25f, 0.75f};
    lists.m_Delta.Set(delta);

    dynamic_array<uint8_t> packed;
    // The wide target is required here, since the code below follows the in-memory 8-byte slots
    // straight inside the packed bytes.
    ASSERT_TRUE(PackBlob(lists, packed, kWideTarget, false));
    const TwoLists& used = At<TwoLists>(packed, 0);
    EXPECT_EQ(used.m_Flags, 5u);
    ASSERT_FALSE(used.m_First.IsNull());
    ASSERT_EQ(used.m_First->m_Count, 3u);
    EXPECT_EQ(used.m_First->m_ValueArray[2].m_ID, 3u);
    EXPECT_EQ(used.m_First->m_ValueArray[2].m_Index, 2u);
    ASSERT_FALSE(used.m_Second.IsNull());
    EXPECT_EQ(used.m_Second->m_Count, 0u);
    EXPECT_TRUE(used.m_Second->m_ValueArray.IsNull());
    EXPECT_EQ(used.m_Delta->m_Stop, 0.75f);
    // Every pointee lies inside the blob.
    const uint8_t* end = packed.data() + packed.size();
    // Get() + 1 is the first byte after the delta. It may equal the end of the blob, when the
    // delta is the last block, hence the comparison with end + 1.
    EXPECT_LT(reinterpret_cast<const uint8_t*>(used.m_Delta.Get() + 1), end + 1);
}

namespace
{
struct TwoDeltas
{
    OffsetPtr<ValueDelta> m_A;
    OffsetPtr<ValueDelta> m_B;
    static const char* GetTypeString() { return "TwoDeltas"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_A, "m_A");
        transfer.Transfer(m_B, "m_B");
    }
};
} // namespace

// Two narrow slots take bytes 0 to 8. Unshared, the deltas lie at 8 and 16, so the slot at 4 holds
// 12. Shared, both slots lead to 8, holding 8 and 4: equal targets still mean different stored
// offsets.
TEST(VovorazBlob, SharingStoresIdenticalBlocksOnce)
{
    memory::ChainedAllocator allocator(kMemDefault);
    TwoDeltas deltas;
    deltas.m_A.Set(new (allocator.Allocate(sizeof(ValueDelta), 4)) ValueDelta{1.0f, 2.0f});
    deltas.m_B.Set(new (allocator.Allocate(sizeof(ValueDelta), 4)) ValueDelta{1.0f, 2.0f});
    dynamic_array<uint8_t> separate;
    ASSERT_TRUE(PackBlob(deltas, separate, kNarrowTarget, false));
    ASSERT_EQ(separate.size(), 8u + 8u + 8u);
    EXPECT_EQ(4 + Int32At(separate, 4), 16);
    dynamic_array<uint8_t> shared;
    ASSERT_TRUE(PackBlob(deltas, shared, kNarrowTarget, true));
    ASSERT_EQ(shared.size(), 8u + 8u);
    EXPECT_EQ(0 + Int32At(shared, 0), 8);
    EXPECT_EQ(4 + Int32At(shared, 4), 8) << "the second slot points at the first copy";
    EXPECT_EQ(FloatAt(shared, 12), 2.0f);

    // Two equal lists: the second list's values fold back into the first list's, so its element slot
    // holds a negative offset; the lists themselves differ by that slot and both stay.
    TwoLists lists;
    lists.m_First.Set(MakeList(allocator, {7, 8}));
    lists.m_Second.Set(MakeList(allocator, {7, 8}));
    dynamic_array<uint8_t> listsSeparate;
    ASSERT_TRUE(PackBlob(lists, listsSeparate, kNarrowTarget, false));
    dynamic_array<uint8_t> listsShared;
    ASSERT_TRUE(PackBlob(lists, listsShared, kNarrowTarget, true));
    // Only one element block of 24 bytes is saved. The first list lies at 16 with its values at
    // 24, and the second list at 48. Its element slot at 52 leads back to 24, so it holds -28,
    // where the first list's slot holds 4.
    EXPECT_EQ(listsSeparate.size() - listsShared.size(), 2u * sizeof(ValueConstant));
    const size_t firstList = 4 + size_t(Int32At(listsShared, 4));
    const size_t secondList = 8 + size_t(Int32At(listsShared, 8));
    const int32_t secondValuesOffset = Int32At(listsShared, secondList + 4);
    EXPECT_LT(secondValuesOffset, 0);
    EXPECT_EQ(int64_t(secondList + 4) + secondValuesOffset,
              int64_t(firstList + 4) + Int32At(listsShared, firstList + 4));
    // The null delta: slot 0, and no zero-filled record is packed for it.
    EXPECT_EQ(Int32At(listsShared, 12), 0);
}

// The stream has no mark for null: a null list is written as count 0 and a null delta as zeros.
// Reading therefore allocates a record for each slot, and null and empty can't be told apart
// afterwards.
TEST(VovorazBlob, NullValueListReadsBackAsAnAllocatedEmptyList)
{
    TwoLists lists; // every pointer null
    lists.m_Flags = 3;
    dynamic_array<uint8_t> bytes = WriteStreamed(lists);
    // flags, then per list a zero count, then the zero-filled delta (two floats).
    ASSERT_EQ(bytes.size(), 4u + 4u + 4u + 8u);
    EXPECT_EQ(Int32At(bytes, 4), 0);
    EXPECT_EQ(Int32At(bytes, 8), 0);

    memory::ChainedAllocator allocator(kMemDefault);
    TwoLists read;
    ASSERT_TRUE(ReadStreamed(bytes, read, &allocator));
    EXPECT_EQ(read.m_Flags, 3u);
    ASSERT_FALSE(read.m_First.IsNull());
    EXPECT_EQ(read.m_First->m_Count, 0u);
    EXPECT_TRUE(read.m_First->m_ValueArray.IsNull());
    ASSERT_FALSE(read.m_Second.IsNull());
    ASSERT_FALSE(read.m_Delta.IsNull());
    EXPECT_EQ(read.m_Delta->m_Start, 0.0f);
    EXPECT_NE(allocator.GetHead(), nullptr);
}

TEST(VovorazBlob, ValuesRoundTripInEveryReadKind)
{
    memory::ChainedAllocator source(kMemDefault);
    TwoLists lists;
    lists.m_Flags = 9;
    lists.m_First.Set(MakeList(source, {100, 200, 300}));
    lists.m_Second.Set(MakeList(source, {4}));
    lists.m_Delta.Set(new (source.Allocate(sizeof(ValueDelta), 4)) ValueDelta{-1.0f, 2.0f});
    dynamic_array<uint8_t> bytes = WriteStreamed(lists);
    // The checked read also takes a type tree, built here from the same record that was written,
    // so both read kinds face identical data.
    TypeTree tree;
    BuildTypeTreeOf(lists, "Base", tree, 0);

    for (bool checked : {false, true})
    {
        SCOPED_TRACE(checked);
        // A new allocator and target for each pass keep the first read's results from hiding a
        // failure in the second.
        memory::ChainedAllocator allocator(kMemDefault);
        TwoLists read;
        ASSERT_TRUE(checked ? ReadChecked(tree, bytes, read, &allocator)
                            : ReadStreamed(bytes, read, &allocator));
        ASSERT_FALSE(read.m_First.IsNull());
        ASSERT_EQ(read.m_First->m_Count, 3u);
        EXPECT_EQ(read.m_First->m_ValueArray[0].m_ID, 100u);
        EXPECT_EQ(read.m_First->m_ValueArray[2].m_ID, 300u);
        EXPECT_EQ(read.m_First->m_ValueArray[2].m_Index, 2u);
        EXPECT_EQ(read.m_First->m_ValueArray[1].m_Type, 4u);
        ASSERT_EQ(read.m_Second->m_Count, 1u);
        EXPECT_EQ(read.m_Second->m_ValueArray[0].m_ID, 4u);
        EXPECT_EQ(read.m_Delta->m_Start, -1.0f);
        EXPECT_EQ(read.m_Delta->m_Stop, 2.0f);
        // Written again, the read gives the same bytes.
        dynamic_array<uint8_t> again = WriteStreamed(read);
        // The sizes must match before the memcmp, which reads bytes.size() bytes from both arrays.
        // Equal bytes also show that the stream does not depend on where the pointees were
        // allocated.
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
    }
}

TEST(VovorazBlob, TypeTreeOfTheValueRecords)
{
    ValueArrayConstant list;
    TypeTree tree;
    BuildTypeTreeOf(list, "Base", tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "ValueArrayConstant");
    // The list's count shows up as the size of the array node, and the element slot as a plain
    // vector rather than an OffsetPtr.
    TypeTreeIterator values = root.FindChild("m_ValueArray");
    ASSERT_FALSE(values.IsNull());
    EXPECT_STREQ(values.Type(), "vector");
    TypeTreeIterator array = values.FindChild("Array");
    ASSERT_FALSE(array.IsNull());
    EXPECT_STREQ(array.FindChild("size").Type(), "int");
    TypeTreeIterator element = array.FindChild("data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "ValueConstant");
    std::string names;
    // Joining all children into one string checks their names, types, sizes and order together,
    // and a missing or extra field fails as well.
    for (TypeTreeIterator it = element.FirstChild(); !it.IsNull(); it = it.Next())
        names +=
            std::string(it.Name()) + ":" + it.Type() + ":" + std::to_string(it.GetNode().m_ByteSize) + " ";
    EXPECT_EQ(names, "m_ID:unsigned int:4 m_Type:unsigned int:4 m_Index:unsigned int:4 ");

    TwoLists lists;
    TypeTree listsTree;
    BuildTypeTreeOf(lists, "Base", listsTree, 0);
    TypeTreeIterator slot = TypeTreeIterator(&listsTree, 0).FindChild("m_Delta");
    ASSERT_FALSE(slot.IsNull());
    EXPECT_STREQ(slot.Type(), "OffsetPtr");
    TypeTreeIterator data = slot.FindChild("data");
    ASSERT_FALSE(data.IsNull());
    EXPECT_STREQ(data.Type(), "ValueDelta");
    EXPECT_TRUE(data.Next().IsNull()) << "a slot holds only its pointee";
}

namespace
{
// A value list as a file can store it: any count.
struct StoredList
{
    // With only this array to transfer, the stream starts with the 4-byte count, followed by the
    // elements. The same bytes can be read as a ValueArrayConstant.
    dynamic_array<ValueConstant> m_ValueArray;
    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ValueArray, "m_ValueArray");
    }
};
} // namespace

// Two elements give 4 + 24 = 28 good bytes. Each case overwrites just the count, so 24 bytes of
// elements remain whatever the count claims.
TEST(VovorazBlob, CountPastTheBytesLeftFailsTheReadNamingTheField)
{
    StoredList stored;
    stored.m_ValueArray.resize(2);
    dynamic_array<uint8_t> good = WriteStreamed(stored);
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);

    struct Case
    {
        int32_t count;
        bool refused;
    };
    // 2 fits; 3 would need 12 bytes more than are left; 0x15555556 × 12 wraps to 8 in 32 bits; negative.
    const Case cases[] = {{2, false}, {3, true}, {0x15555556, true}, {-1, true}, {0x7FFFFFFF, true}};
    for (const Case& c : cases)
    {
        for (bool checked : {false, true})
        {
            SCOPED_TRACE(std::to_string(c.count) + (checked ? " checked" : " streamed"));
            dynamic_array<uint8_t> bytes = good;
            std::memcpy(bytes.data(), &c.count, sizeof(c.count));
            memory::ChainedAllocator allocator(kMemDefault);
            ValueArrayConstant read;
            // The capture is created inside the loop, before the read, so each case counts only
            // its own messages.
            LogCapture log;
            const bool ok =
                checked ? ReadChecked(tree, bytes, read, &allocator) : ReadStreamed(bytes, read, &allocator);
            if (c.refused)
            {
                // The return value is pinned for the checked read only. Both kinds must leave the
                // record empty, allocate nothing and log the field name exactly once.
                if (checked)
                {
                    EXPECT_FALSE(ok) << "the checked read fails";
                }
                EXPECT_EQ(read.m_Count, 0u);
                EXPECT_TRUE(read.m_ValueArray.IsNull());
                EXPECT_EQ(allocator.GetHead(), nullptr) << "nothing is allocated for a refused count";
                EXPECT_EQ(log.Count("\"m_ValueArray\""), 1u);
            }
            else
            {
                EXPECT_TRUE(ok);
                EXPECT_EQ(read.m_Count, 2u);
                EXPECT_EQ(log.entries().size(), 0u);
            }
        }
    }
}

// Without an allocator there is nowhere to put pointees, so the slots stay null, even for the
// delta, which was null when written and would otherwise come back as zeros.
TEST(VovorazBlob, ReadWithoutAnAllocatorIsRefused)
{
    memory::ChainedAllocator source(kMemDefault);
    TwoLists lists;
    lists.m_First.Set(MakeList(source, {1}));
    dynamic_array<uint8_t> bytes = WriteStreamed(lists);
    TwoLists read;
    LogCapture log;
    ReadStreamed(bytes, read, nullptr);
    EXPECT_TRUE(read.m_First.IsNull());
    EXPECT_TRUE(read.m_Delta.IsNull());
    // At least one message is asked for, not an exact number, so the test does not depend on
    // whether each of the three slots reports separately.
    EXPECT_GE(log.Count("without an allocator"), 1u);
}
