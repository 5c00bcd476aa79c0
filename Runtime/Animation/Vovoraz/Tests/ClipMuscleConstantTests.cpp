/*
 * Checks the stored, packed and in-memory forms of a clip's muscle constant, and the validation
 * that follows reading. MakeConstant builds one sound sample with every store filled; the tests
 * write, read, pack or spoil it, and ExpectSameConstant compares the result with the source.
 * ClipPair adds the size and allocator that a clip transfers along with its constant, and
 * StoredConstant imitates the layout of older versions. Records and arrays live in chained
 * allocators, which must outlast the constants that point into them.
 */
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "Runtime/Animation/Vovoraz/Tests/VovorazTestTransfers.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Tests/LogCapture.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
// Packing for the narrow target gives 4-byte pointer slots, for the wide one 8-byte slots as in
// memory here.
constexpr int32_t kNarrowTarget = -2;
constexpr int32_t kWideTarget = 19;
// An infinite time marks the final frame of a curve stream.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Copies the values into memory of the allocator. Nothing releases the array on its own; it goes
// with the allocator, so the result must not be used after that.
template <class T>
T* Elements(memory::RuntimeBaseAllocator& allocator, std::initializer_list<T> values)
{
    auto* elements = static_cast<T*>(allocator.Allocate(values.size() * sizeof(T), 16));
    size_t i = 0;
    for (const T& value : values)
        new (elements + i++) T(value);
    return elements;
}

uint32_t Word(float value)
{
    uint32_t word;
    // Copies the bits of the float unchanged, since the stream mixes times, counts and
    // coefficients in one array of 32-bit words.
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

// A constant of two streamed curves (two frames and the final one), one dense curve of three frames and
// one constant curve, with a binding, deltas and a reference pose of four values.
ClipMuscleConstant* MakeConstant(memory::RuntimeBaseAllocator& allocator)
{
    ClipMuscleConstant* constant = CreateClipMuscleConstant(allocator);
    auto* clip = new (allocator.Allocate(sizeof(Clip), 4)) Clip();
    // A frame is a time, a key count and its keys; a key is a curve index and four more words. The
    // first frame takes words 0 to 11, the second 12 to 18 and the final one 19 and 20, so 21 in
    // all. The fault cases below overwrite words by these positions.
    const std::initializer_list<uint32_t> stream = {
        Word(0.0f),      2, 0, Word(1.0f), 0, 0, Word(2.0f), 1,
        Word(3.0f),      0, 0, Word(4.0f),          // frame at 0, two keys
        Word(1.0f),      1, 1, Word(5.0f), 0, 0, 0, // frame at 1, one key
        Word(kInfinity), 0};
    clip->m_StreamedClip.dataSize = uint32_t(stream.size());
    clip->m_StreamedClip.data.Set(Elements(allocator, stream));
    clip->m_StreamedClip.curveCount = 2;
    clip->m_DenseClip.m_FrameCount = 3;
    clip->m_DenseClip.m_CurveCount = 1;
    clip->m_DenseClip.m_SampleRate = 30.0f;
    clip->m_DenseClip.m_BeginTime = 0.5f;
    // One value per curve and frame: 1 curve * 3 frames.
    clip->m_DenseClip.m_SampleArraySize = 3;
    clip->m_DenseClip.m_SampleArray.Set(Elements(allocator, {0.25f, 0.5f, 0.75f}));
    clip->m_ConstantClip.curveCount = 1;
    clip->m_ConstantClip.data.Set(Elements(allocator, {9.0f}));
    auto* binding = new (allocator.Allocate(sizeof(ValueArrayConstant), 4)) ValueArrayConstant();
    // The binding must cover the curves of all three stores: 2 streamed + 1 dense + 1 constant.
    binding->m_Count = 4;
    binding->m_ValueArray.Set(Elements(allocator, {ValueConstant{11, 4, 0}, ValueConstant{12, 4, 1},
                                                   ValueConstant{13, 4, 2}, ValueConstant{14, 5, 0}}));
    clip->m_Binding.Set(binding);
    constant->m_Clip.Set(clip);
    constant->m_StopTime = 2.5f;
    constant->m_AverageSpeed = float3{1.0f, 0.0f, 2.0f};
    // Index table entries count through all stores together, so 0 to 3 are valid. The first and
    // the last slot are used to cover both ends of the table.
    constant->m_IndexArray[0] = 3;
    constant->m_IndexArray[199] = 1;
    constant->m_ValueArrayCount = 4;
    constant->m_ValueArrayDelta.Set(
        Elements(allocator, {ValueDelta{0, 1}, ValueDelta{2, 3}, ValueDelta{4, 5}, ValueDelta{6, 7}}));
    // The reference pose has a count of its own, which a sound constant need not match to the 4
    // curves.
    constant->m_ValueArrayReferencePoseCount = 2;
    constant->m_ValueArrayReferencePose.Set(Elements(allocator, {0.125f, 0.375f}));
    constant->m_LoopTime = true;
    constant->m_HeightFromFeet = true;
    constant->m_DeltaPose.m_DoFArray[54] = 6.0f;
    return constant;
}

// Suits constants made by MakeConstant only, since it reads fixed elements such as sample 2 and
// delta 3. A failed ASSERT leaves just this function; the calling test goes on.
void ExpectSameConstant(const ClipMuscleConstant& a, const ClipMuscleConstant& b)
{
    ASSERT_FALSE(a.m_Clip.IsNull());
    ASSERT_FALSE(b.m_Clip.IsNull());
    const Clip& x = *a.m_Clip;
    const Clip& y = *b.m_Clip;
    // Sizes are asserted before the contents are read, so that a wrong count ends the comparison
    // instead of reading past an array.
    ASSERT_EQ(x.m_StreamedClip.dataSize, y.m_StreamedClip.dataSize);
    EXPECT_EQ(
        std::memcmp(x.m_StreamedClip.data.Get(), y.m_StreamedClip.data.Get(), 4 * x.m_StreamedClip.dataSize),
        0);
    EXPECT_EQ(x.m_StreamedClip.curveCount, y.m_StreamedClip.curveCount);
    EXPECT_EQ(x.m_DenseClip.m_FrameCount, y.m_DenseClip.m_FrameCount);
    EXPECT_EQ(x.m_DenseClip.m_SampleRate, y.m_DenseClip.m_SampleRate);
    EXPECT_EQ(x.m_DenseClip.m_BeginTime, y.m_DenseClip.m_BeginTime);
    ASSERT_EQ(x.m_DenseClip.m_SampleArraySize, y.m_DenseClip.m_SampleArraySize);
    // The last element stands for the array: it is right only if count, stride and start all are.
    EXPECT_EQ(y.m_DenseClip.m_SampleArray[2], x.m_DenseClip.m_SampleArray[2]);
    ASSERT_EQ(x.m_ConstantClip.curveCount, y.m_ConstantClip.curveCount);
    EXPECT_EQ(y.m_ConstantClip.data[0], x.m_ConstantClip.data[0]);
    ASSERT_EQ(x.m_Binding->m_Count, y.m_Binding->m_Count);
    EXPECT_EQ(y.m_Binding->m_ValueArray[3].m_ID, x.m_Binding->m_ValueArray[3].m_ID);
    EXPECT_EQ(y.m_Binding->m_ValueArray[3].m_Type, x.m_Binding->m_ValueArray[3].m_Type);
    EXPECT_EQ(a.m_StopTime, b.m_StopTime);
    EXPECT_EQ(a.m_AverageSpeed.z, b.m_AverageSpeed.z);
    EXPECT_EQ(std::memcmp(a.m_IndexArray, b.m_IndexArray, sizeof(a.m_IndexArray)), 0);
    ASSERT_EQ(a.m_ValueArrayCount, b.m_ValueArrayCount);
    EXPECT_EQ(b.m_ValueArrayDelta[3].m_Stop, a.m_ValueArrayDelta[3].m_Stop);
    ASSERT_EQ(a.m_ValueArrayReferencePoseCount, b.m_ValueArrayReferencePoseCount);
    EXPECT_EQ(b.m_ValueArrayReferencePose[1], a.m_ValueArrayReferencePose[1]);
    EXPECT_EQ(a.m_LoopTime, b.m_LoopTime);
    EXPECT_EQ(a.m_StartAtOrigin, b.m_StartAtOrigin);
    EXPECT_EQ(a.m_HeightFromFeet, b.m_HeightFromFeet);
    EXPECT_EQ(a.m_DeltaPose.m_DoFArray[54], b.m_DeltaPose.m_DoFArray[54]);
}

// A clip's pair of fields as the clip transfers them.
struct ClipPair
{
    // The block size can be made tiny, so that a test can tell ordinary blocks from a block
    // reserved for the constant.
    explicit ClipPair(size_t blockSize = memory::ChainedAllocator::kDefaultBlockSize)
        : allocator(kMemDefault, blockSize)
    {
    }
    // Owns the memory of the constant; the pair never deletes the constant itself.
    memory::ChainedAllocator allocator;
    uint32_t size = 0;
    // May be null before a transfer. Writing such a pair creates a default constant here, so
    // writing can change the pair.
    ClipMuscleConstant* constant = nullptr;

    static const char* GetTypeString() { return "ClipPair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferMuscleClipPair(transfer, size, constant, allocator);
    }
};

bool Within(const void* pointer, size_t bytes, const memory::ChainedAllocator::Block* block)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(pointer);
    // The end may touch the end of the block, since at + bytes is one past the last byte used.
    return at >= block->area && at + bytes <= block->area + block->size;
}
} // namespace

TEST(VovorazClipConstant, InitAppliesEveryDefault)
{
    memory::ChainedAllocator allocator(kMemDefault);
    // Starts from a filled constant, so the defaults checked below have to overwrite real values.
    ClipMuscleConstant* constant = MakeConstant(allocator);
    constant->m_StartAtOrigin = false;
    constant->m_KeepOriginalPositionY = false;
    constant->m_StartX.q.w = 0.0f;
    ASSERT_EQ(ClipMuscleConstantInit(constant), constant);
    // The init only clears the pointers. The clip and arrays they led to stay in the allocator.
    EXPECT_TRUE(constant->m_Clip.IsNull());
    EXPECT_TRUE(constant->m_ValueArrayDelta.IsNull());
    EXPECT_TRUE(constant->m_ValueArrayReferencePose.IsNull());
    EXPECT_EQ(constant->m_ValueArrayCount, 0u);
    EXPECT_EQ(constant->m_StopTime, 1.0f);
    EXPECT_EQ(constant->m_StartX.q.w, 1.0f);
    EXPECT_EQ(constant->m_DeltaPose.m_DoFArray[54], 0.0f);
    for (int32_t index : constant->m_IndexArray)
        ASSERT_EQ(index, -1);
    EXPECT_TRUE(constant->m_StartAtOrigin);
    EXPECT_TRUE(constant->m_KeepOriginalPositionY);
    EXPECT_FALSE(constant->m_LoopTime);
    EXPECT_FALSE(constant->m_HeightFromFeet);
    // The alignment comes from CreateClipMuscleConstant; the init works in place and returns the
    // same address.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(constant) % 16, 0u);
}

TEST(VovorazClipConstant, StreamedFormOfAnEmptyConstant)
{
    ClipMuscleConstant constant;
    dynamic_array<uint8_t> bytes = WriteStreamed(constant);
    // The pose (272 words), four transforms, the speed, the null Clip as empty stores and an empty binding
    // (9 words), six floats, the index table with its count, the two zero counts: 533 words; then the 11
    // flags and one byte of alignment.
    ASSERT_EQ(bytes.size(), 533u * 4 + 12);
    // Byte offset of the Clip: 272 pose words, 4 transforms of 10 words and 3 words of speed,
    // which is 315 words or 1260 bytes.
    const size_t clip = (272 + 40 + 3) * 4;
    const int32_t emptyClip[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + clip, emptyClip, sizeof(emptyClip)), 0);
    // The 9 words of the empty Clip take 36 bytes. m_StartTime follows, and m_StopTime comes 4
    // bytes later.
    EXPECT_EQ(FloatAt(bytes, clip + 36 + 4), 1.0f) << "m_StopTime";
    // The six floats take 24 bytes, then come the length of the index table and its first entry.
    EXPECT_EQ(Int32At(bytes, clip + 36 + 24), 200);
    EXPECT_EQ(Int32At(bytes, clip + 36 + 28), -1);
    // The last two words are the lengths of the delta array and of the reference pose, both empty.
    EXPECT_EQ(Int32At(bytes, 531 * 4), 0);
    EXPECT_EQ(Int32At(bytes, 532 * 4), 0);
    // The two set flags are m_StartAtOrigin at 6 and m_KeepOriginalPositionY at 8. The twelfth
    // byte is padding.
    const uint8_t flags[12] = {0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 533 * 4, flags, sizeof(flags)), 0);

    // Read back, the null Clip and binding come back as allocated, zero-filled records.
    memory::ChainedAllocator allocator(kMemDefault);
    ClipMuscleConstant* read = CreateClipMuscleConstant(allocator);
    // The read needs the allocator, because it has to create the records and arrays behind the
    // pointers.
    ASSERT_TRUE(ReadStreamed(bytes, *read, &allocator));
    ASSERT_FALSE(read->m_Clip.IsNull());
    EXPECT_EQ(read->m_Clip->m_StreamedClip.dataSize, 0u);
    // An empty array leaves its pointer null, unlike the Clip and binding records, which are
    // created even when empty.
    EXPECT_TRUE(read->m_Clip->m_StreamedClip.data.IsNull());
    EXPECT_EQ(read->m_Clip->m_DenseClip.m_SampleArraySize, 0u);
    ASSERT_FALSE(read->m_Clip->m_Binding.IsNull());
    EXPECT_EQ(read->m_Clip->m_Binding->m_Count, 0u);
    EXPECT_EQ(read->m_IndexArray[17], -1);
    EXPECT_TRUE(read->m_KeepOriginalPositionY);
    // A constant read back from an empty one must count as sound, with no curves and no mapped
    // slot.
    EXPECT_EQ(FindClipMuscleConstantFault(*read), nullptr);
}

TEST(VovorazClipConstant, RoundTripsInEveryReadKind)
{
    memory::ChainedAllocator source(kMemDefault);
    ClipMuscleConstant* constant = MakeConstant(source);
    ASSERT_EQ(FindClipMuscleConstantFault(*constant), nullptr);
    dynamic_array<uint8_t> bytes = WriteStreamed(*constant);
    TypeTree tree;
    // The tree describes the layout of the bytes just written; the checked read takes it to match
    // stored fields to the record.
    BuildTypeTreeOf(*constant, "Base", tree, 0);
    // The plain read relies on the present layout, the checked one goes through the type tree.
    // Both must give the same constant.
    for (bool checked : {false, true})
    {
        SCOPED_TRACE(checked);
        memory::ChainedAllocator allocator(kMemDefault);
        ClipMuscleConstant* read = CreateClipMuscleConstant(allocator);
        ASSERT_TRUE(checked ? ReadChecked(tree, bytes, *read, &allocator)
                            : ReadStreamed(bytes, *read, &allocator));
        ExpectSameConstant(*constant, *read);
        EXPECT_EQ(FindClipMuscleConstantFault(*read), nullptr);
        // Writing the copy again and comparing all bytes also covers the fields that
        // ExpectSameConstant does not look at.
        dynamic_array<uint8_t> again = WriteStreamed(*read);
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
    }
}

TEST(VovorazClipConstant, TypeTreeShape)
{
    ClipMuscleConstant constant;
    TypeTree tree;
    BuildTypeTreeOf(constant, "Base", tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "ClipMuscleConstant");
    EXPECT_EQ(root.GetNode().m_Version, 3);
    std::string fields;
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
        fields += std::string(it.Name()) + ":" + it.Type() + " ";
    // Pins names, types and order. The plain streamed form carries no names, so moving a field
    // here changes the meaning of stored bytes. The element counts have no entry of their own:
    // they travel as the lengths of the vectors.
    EXPECT_EQ(fields, "m_DeltaPose:HumanPose m_StartX:xform m_StopX:xform m_LeftFootStartX:xform "
                      "m_RightFootStartX:xform m_AverageSpeed:float3 m_Clip:OffsetPtr m_StartTime:float "
                      "m_StopTime:float m_OrientationOffsetY:float m_Level:float m_CycleOffset:float "
                      "m_AverageAngularSpeed:float m_IndexArray:staticvector m_ValueArrayDelta:vector "
                      "m_ValueArrayReferencePose:vector m_Mirror:bool m_LoopTime:bool m_LoopBlend:bool "
                      "m_LoopBlendOrientation:bool m_LoopBlendPositionY:bool m_LoopBlendPositionXZ:bool "
                      "m_StartAtOrigin:bool m_KeepOriginalOrientation:bool m_KeepOriginalPositionY:bool "
                      "m_KeepOriginalPositionXZ:bool m_HeightFromFeet:bool ");
    // The 11 flags take one byte each, so the last one asks for alignment to bring the next data
    // back to a multiple of 4.
    EXPECT_NE(root.FindChild("m_HeightFromFeet").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    EXPECT_EQ(root.FindChild("m_LoopTime").GetNode().m_ByteSize, 1);
    // A pointer appears in the tree as a node with a child named data that holds the record it
    // leads to.
    TypeTreeIterator clip = root.FindChild("m_Clip").FindChild("data");
    EXPECT_STREQ(clip.Type(), "Clip");
    std::string stores;
    for (TypeTreeIterator it = clip.FirstChild(); !it.IsNull(); it = it.Next())
        stores += std::string(it.Name()) + ":" + it.Type() + " ";
    EXPECT_EQ(stores, "m_StreamedClip:StreamedClip m_DenseClip:DenseClip m_ConstantClip:ConstantClip "
                      "m_Binding:OffsetPtr ");
    EXPECT_STREQ(clip.FindChild("m_StreamedClip").FindChild("data").Type(), "vector");
    EXPECT_STREQ(clip.FindChild("m_Binding").FindChild("data").Type(), "ValueArrayConstant");
}

namespace
{
// A constant as older files store it: its version, the loop flags and the index table.
struct StoredConstant
{
    // Set by each case and passed to SetVersion, so that the tree of this small record claims an
    // older or the present version.
    int16_t version = 2;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    dynamic_array<int32_t> m_IndexArray;
    // The same type name as the real constant, so that the reader takes the stored record for one.
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        // Name and type string match those of the real constant's tree, which lets the reader find
        // the field.
        transfer.TransferWithTypeString(m_IndexArray, "m_IndexArray", "staticvector");
        transfer.Transfer(m_LoopTime, "m_LoopTime");
        transfer.Transfer(m_LoopBlend, "m_LoopBlend");
        transfer.Align();
    }
};
} // namespace

TEST(VovorazClipConstant, OlderVersionsAreConverted)
{
    struct Case
    {
        int16_t version;
        bool loopTime, loopBlend;
        // Version 1 takes its loop flag from m_LoopBlend whatever was stored: a stored true with
        // no blended loop reads as false.
        bool expectLoopTime;
        bool expectShift;
    };
    const Case cases[] = {
        {3, false, true, false, false}, // the present version: as stored
        {2, false, true, false, true},  // the index table moves, the loop flag stays
        {1, false, true, true, true},   // the loop follows the blended loop
        {1, true, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.loopTime << c.loopBlend);
        StoredConstant stored;
        stored.version = c.version;
        stored.m_LoopTime = c.loopTime;
        stored.m_LoopBlend = c.loopBlend;
        // Each slot stores its own number, so a value read back names the stored slot it came
        // from.
        for (int32_t i = 0; i < 200; ++i)
            stored.m_IndexArray.push_back(i);
        dynamic_array<uint8_t> bytes = WriteStreamed(stored);
        TypeTree tree;
        BuildTypeTreeOf(stored, "Base", tree, 0);
        memory::ChainedAllocator allocator(kMemDefault);
        ClipMuscleConstant* read = CreateClipMuscleConstant(allocator);
        // Only the checked read can do this, since the stored record has fewer fields in another
        // order than the present one.
        ASSERT_TRUE(ReadChecked(tree, bytes, *read, &allocator));
        EXPECT_EQ(read->m_LoopTime, c.expectLoopTime);
        EXPECT_EQ(read->m_LoopBlend, c.loopBlend);
        for (int32_t i = 0; i < 200; ++i)
        {
            // Before version 3, slots from 51 on take the entry three places lower: slot 51 reads
            // 48 and slot 199 reads 196. Slots 0 to 50 read their own number in every version.
            const int32_t expected = c.expectShift && i >= 51 ? i - 3 : i;
            ASSERT_EQ(read->m_IndexArray[i], expected) << i;
        }
        EXPECT_EQ(read->m_StopTime, 1.0f) << "absent fields keep their defaults";
        EXPECT_TRUE(read->m_StartAtOrigin);
    }
}

TEST(VovorazClipConstant, PackedConstantIsItsMeasuredLayout)
{
    memory::ChainedAllocator source(kMemDefault);
    ClipMuscleConstant* constant = MakeConstant(source);
    // The record alone measures its in-memory size with 8-byte slots, less with 4-byte ones (five slots).
    EXPECT_EQ(MeasureBlob(*constant, true), sizeof(ClipMuscleConstant));
    EXPECT_LT(MeasureBlob(*constant, false), sizeof(ClipMuscleConstant));

    dynamic_array<uint8_t> wide;
    ASSERT_TRUE(PackBlob(*constant, wide, kWideTarget, false));
    // The wide layout equals the one in memory, and pointers are stored as offsets, so the packed
    // bytes can be used in place without a read.
    const auto& used = *reinterpret_cast<const ClipMuscleConstant*>(wide.data());
    ExpectSameConstant(*constant, used);
    const uint8_t* end = wide.data() + wide.size();
    // The two floats of the reference pose must end inside the buffer.
    EXPECT_LE(reinterpret_cast<const uint8_t*>(used.m_ValueArrayReferencePose.Get() + 2), end);
    // Pointees lie behind the head record, so the Clip cannot start before the head ends.
    EXPECT_GE(reinterpret_cast<const uint8_t*>(used.m_Clip.Get()), wide.data() + sizeof(ClipMuscleConstant));

    // With 4-byte slots every record takes its measured size, pointees after it.
    dynamic_array<uint8_t> narrow;
    ASSERT_TRUE(PackBlob(*constant, narrow, kNarrowTarget, false));
    EXPECT_LT(narrow.size(), wide.size());
    const size_t head = MeasureBlob(*constant, false);
    const size_t clipSlot = offsetof(ClipMuscleConstant, m_Clip); // before the first slot both layouts agree
    // A slot holds the distance from itself to its target. Adding the slot's own position gives
    // where the Clip starts: right after the head, rounded up to 4 bytes.
    EXPECT_EQ(size_t(Int32At(narrow, clipSlot)) + clipSlot, memory::AlignUp(head, 4));
}

TEST(VovorazClipConstant, ReadFillsOneReservedBlock)
{
    ClipPair written;
    written.constant = MakeConstant(written.allocator);
    dynamic_array<uint8_t> packed;
    // The packed size for 4-byte slots is what the pair stores as its size field.
    ASSERT_TRUE(PackBlob(*written.constant, packed, kNarrowTarget, false));
    written.size = uint32_t(packed.size());
    dynamic_array<uint8_t> bytes = WriteStreamed(written);
    // The size comes first in the stream, so it is known before the constant is read and memory
    // can be reserved for it.
    EXPECT_EQ(uint32_t(Int32At(bytes, 0)), written.size);

    TypeTree tree;
    BuildTypeTreeOf(written, "Base", tree, 0);
    for (bool checked : {false, true})
    {
        SCOPED_TRACE(checked);
        ClipPair read(64); // ordinary blocks far too small for the constant
        ASSERT_TRUE(checked ? ReadChecked(tree, bytes, read, nullptr) : ReadStreamed(bytes, read, nullptr));
        EXPECT_EQ(read.size, written.size);
        ASSERT_NE(read.constant, nullptr);
        ExpectSameConstant(*written.constant, *read.constant);
        const memory::ChainedAllocator::Block* block = read.allocator.GetHead();
        ASSERT_NE(block, nullptr);
        // A single block with no successor shows that the reservation was large enough; a record
        // that did not fit would have needed another one.
        EXPECT_EQ(block->next, nullptr) << "every record in the reserved block";
        // Twice the stored size. That size counts 4-byte slots, while the records in memory have
        // wider ones and need more room.
        EXPECT_EQ(block->size, 2 * size_t(written.size));
        EXPECT_TRUE(Within(read.constant, sizeof(ClipMuscleConstant), block));
        // 8 bytes are the two floats of the reference pose, an array read late in the constant.
        EXPECT_TRUE(Within(read.constant->m_ValueArrayReferencePose.Get(), 8, block));
    }

    // A clip without a constant writes a default one.
    ClipPair empty;
    dynamic_array<uint8_t> emptyBytes = WriteStreamed(empty);
    // The write itself filled in the missing constant.
    ASSERT_NE(empty.constant, nullptr);
    ClipMuscleConstant defaults;
    // The extra 4 bytes are the size field before the constant.
    EXPECT_EQ(emptyBytes.size(), 4 + WriteStreamed(defaults).size());
}

TEST(VovorazClipConstant, ReserveFollowsTheStoredSizeWithALimit)
{
    struct Case
    {
        uint32_t stored;
        size_t reserved;
    };
    // Twice the stored size, up to 64 MiB. A stored 32 MiB just reaches the limit and one byte
    // more no longer raises it. Without the limit, a damaged size of UINT32_MAX would ask for
    // almost 8 GiB.
    const Case cases[] = {
        {0, 0}, {1000, 2000}, {32u << 20, 64u << 20}, {(32u << 20) + 1, 64u << 20}, {UINT32_MAX, 64u << 20}};
    for (const Case& c : cases)
        EXPECT_EQ(MuscleClipReserveSize(c.stored), c.reserved) << c.stored;

    // A stored size of 0 reads the constant from ordinary blocks.
    ClipPair written;
    dynamic_array<uint8_t> bytes = WriteStreamed(written);
    ClipPair read;
    ASSERT_TRUE(ReadStreamed(bytes, read, nullptr));
    ASSERT_NE(read.constant, nullptr);
    // Nothing was reserved, so the first block has the ordinary default size.
    EXPECT_EQ(read.allocator.GetHead()->size, memory::ChainedAllocator::kDefaultBlockSize);
}

TEST(VovorazClipConstant, ChecksRefuseWhatTheEvaluationCannotTrust)
{
    struct Case
    {
        const char* name;
        // Changes a freshly made sound constant in one respect, so that the named fault is the one
        // found.
        std::function<void(ClipMuscleConstant&, memory::RuntimeBaseAllocator&)> spoil;
        const char* fault; // a word of the expected fault, null for a sound constant
    };
    // Stream positions follow MakeConstant: word 2 is the curve index of the first key, 13 the key
    // count of the second frame and 19 the final time. Three keys of 5 words from word 14 on would
    // end at 29, past the 21 words there are. The stream has 3 keys in all, which bounds its curve
    // count. With 4 curves, an index of 4, a binding of 3 and a delta count of 5 are all refused.
    const Case cases[] = {
        {"sound", [](ClipMuscleConstant&, memory::RuntimeBaseAllocator&) {}, nullptr},
        {"no clip, no indices",
         [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&)
         {
             // Without a clip there are 0 curves, so the constant is sound only when no slot is
             // mapped and the delta count is 0 too.
             c.m_Clip.Set(nullptr);
             for (int32_t& index : c.m_IndexArray)
                 index = -1;
             c.m_ValueArrayCount = 0;
         },
         nullptr},
        {"curve index past the stream's curves",
         [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&) { c.m_Clip->m_StreamedClip.data[2] = 2; },
         "names a curve"},
        {"key count past the stream",
         [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&) { c.m_Clip->m_StreamedClip.data[13] = 3; },
         "pass the end"},
        {"no final frame",
         [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&)
         { c.m_Clip->m_StreamedClip.data[19] = Word(2.0f); },
         "no final frame"},
        {"words after the final frame",
         [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&)
         {
             // The second frame becomes the final one. It ends after word 13, which leaves 7 words
             // behind it.
             c.m_Clip->m_StreamedClip.data[12] = Word(kInfinity);
             c.m_Clip->m_StreamedClip.data[13] = 0;
         },
         "goes on after"},
        {"curves without frames",
         [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&) { c.m_Clip->m_StreamedClip.dataSize = 0; },
         "no frames"},
        {"a size without words",
         [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&)
         { c.m_Clip->m_StreamedClip.data.Set(nullptr); },
         "no words"},
        {"more streamed curves than keys, which would size the sampling cache from the file alone",
         [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&)
         { c.m_Clip->m_StreamedClip.curveCount = 855638016u; },
         "more curves than keys"},
        {"dense curves without frames",
         [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&)
         {
             // The sample count is cleared as well, so that it still equals curves * frames and
             // the missing frames are the only fault.
             c.m_Clip->m_DenseClip.m_FrameCount = 0;
             c.m_Clip->m_DenseClip.m_SampleArraySize = 0;
         },
         "curves but no frames"},
        {"dense samples short of the frames",
         [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&) { c.m_Clip->m_DenseClip.m_FrameCount = 4; },
         "one value per curve and frame"},
        {"negative frame count",
         [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&)
         { c.m_Clip->m_DenseClip.m_FrameCount = -3; },
         "negative"},
        {"dense frames without a rate",
         [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&)
         { c.m_Clip->m_DenseClip.m_SampleRate = 0.0f; },
         "sample rate"},
        {"constant count without values",
         [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&)
         { c.m_Clip->m_ConstantClip.data.Set(nullptr); },
         "constant store"},
        {"binding of another size",
         [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&) { c.m_Clip->m_Binding->m_Count = 3; },
         "binding"},
        {"index past the values",
         [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&) { c.m_IndexArray[100] = 4; },
         "index table"},
        {"index below -1",
         [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&) { c.m_IndexArray[5] = -2; }, "index table"},
        {"delta count of another size",
         [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&) { c.m_ValueArrayCount = 5; },
         "value deltas"},
        {"reference pose without values",
         [](ClipMuscleConstant& c, memory::RuntimeBaseAllocator&)
         { c.m_ValueArrayReferencePose.Set(nullptr); },
         "reference pose"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        memory::ChainedAllocator allocator(kMemDefault);
        // A new constant for each case, as the spoiling changes it for good.
        ClipMuscleConstant* constant = MakeConstant(allocator);
        c.spoil(*constant, allocator);
        const char* fault = FindClipMuscleConstantFault(*constant);
        // Created after the direct query, so only what CheckClipMuscleConstant logs is counted.
        LogCapture log;
        const bool sound = CheckClipMuscleConstant(*constant, "Walk");
        // The two functions must agree: a null fault goes with true and an empty log, a fault text
        // with false and one message that names the clip.
        if (c.fault == nullptr)
        {
            EXPECT_EQ(fault, nullptr) << fault;
            EXPECT_TRUE(sound);
            EXPECT_EQ(log.entries().size(), 0u);
        }
        else
        {
            ASSERT_NE(fault, nullptr);
            // Only a few words of the text are compared, so the rest of the message can change
            // without breaking the test.
            EXPECT_NE(std::string(fault).find(c.fault), std::string::npos) << fault;
            EXPECT_FALSE(sound);
            // One message for each refused constant, however many rules the change breaks.
            ASSERT_EQ(log.entries().size(), 1u);
            EXPECT_EQ(log.Count("\"Walk\""), 1u);
        }
    }
}

TEST(VovorazClipConstant, ReferenceRemapLeavesTheConstantAsItIs)
{
    // The constants hold no object references: remapping a clip's pair visits nothing and changes nothing.
    ClipPair pair;
    pair.constant = MakeConstant(pair.allocator);
    dynamic_array<uint8_t> before = WriteStreamed(pair);
    ReferenceRemapTransfer remap(0, true, nullptr);
    // Runs the pair's own Transfer with the remapper, the same path that reading and writing take.
    pair.Transfer(remap);
    dynamic_array<uint8_t> after = WriteStreamed(pair);
    // The written bytes cover the pair's size and its whole constant, so equal bytes before and
    // after show that no stored field changed.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(std::memcmp(after.data(), before.data(), before.size()), 0);
}
