/*
 * Tests the streams that serialize objects to and from a byte array in memory, and the state copy
 * between two objects that is built on the same transfer code. TestPayload streams as many bytes
 * as a test asks for, which lets the tests place the end of the data before, on or after a block
 * boundary. The fixture registers the test classes, and Make records each object it produces so
 * that TearDown can delete it before the type registry goes away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/CachedReader.h"
#include "Runtime/File/CachedWriter.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/LogCapture.h"

namespace
{
// Upper limit for streamedBytes. Transfer does not check the count against it, so a test must not
// ask Make for more.
constexpr size_t kMaxPayload = 512;

// Streams a number of bytes that the test chooses per object.
class TestPayload : public EditorExtension
{
    DECLARE_OBJECT_CLASS(TestPayload, EditorExtension)
    DECLARE_OBJECT_TRANSFER(TestPayload)
public:
    TestPayload(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    // This override and the next one only record their calls, so a test can tell whether, how
    // often and with which mode a copied object was notified.
    void CheckConsistency() override { ++consistencyChecks; }
    void AwakeFromLoad(AwakeFromLoadMode mode) override { awakeModes.push_back(mode); }

    // Not written to the stream itself, so a reading object must be given the same count
    // beforehand or it stops at a different place.
    size_t streamedBytes = 0;
    uint8_t bytes[kMaxPayload] = {};
    int32_t copyOnly = 0; // left out when copying state
    int consistencyChecks = 0;
    std::vector<int> awakeModes;
};

template <class TransferFunction>
void TestPayload::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // One call per byte, so the data can cross a block boundary at any position.
    for (size_t i = 0; i < streamedBytes; ++i)
        transfer.Transfer(bytes[i], "b");
    // Adds four bytes after the payload, except in a state copy. 300 payload bytes therefore take
    // 304 bytes with no options and 300 with kTransferCopyState.
    if (!transfer.HasOption(kTransferCopyState))
        transfer.Transfer(copyOnly, "copyOnly");
}

class TestOtherPayload : public TestPayload
{
    DECLARE_OBJECT_CLASS(TestOtherPayload, TestPayload)
public:
    TestOtherPayload(MemLabelId label, ObjectCreationMode mode) : TestPayload(label, mode) {}
};

// Each object describes its own fields, like a script behaviour.
class TestScripted : public TestPayload
{
    DECLARE_OBJECT_CLASS(TestScripted, TestPayload)
public:
    TestScripted(MemLabelId label, ObjectCreationMode mode) : TestPayload(label, mode) {}
    // Equal classes do not imply equal layouts here, so a copy between two of these objects must
    // also compare what they would stream.
    bool HasPerObjectLayout() const override { return true; }
};

// The two derived classes have no transfer of their own and stream through TestPayload's, so they
// differ from it in class but not in the bytes they produce.
IMPLEMENT_OBJECT_CLASS(TestPayload, 9401, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(TestPayload)
IMPLEMENT_OBJECT_CLASS(TestOtherPayload, 9402, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(TestScripted, 9403, "", kObjectClassNone)

class MemoryStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Base classes are registered before the classes derived from them, and the types are
        // initialized once the whole set is known.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(TestPayload::RegisterClass("Core"));
        ASSERT_TRUE(TestOtherPayload::RegisterClass("Core"));
        ASSERT_TRUE(TestScripted::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
    }
    void TearDown() override
    {
        // The objects have to be deleted while the tables and the registry they belong to still
        // exist.
        for (Object* o : created)
            DeleteObjectInternal(o);
        DestroyObjectTablesAndTypeRegistry();
    }
    template <class T = TestPayload>
    T* Make(size_t streamedBytes, uint8_t seed = 0)
    {
        Object* o = ProduceObjectFromType(Object::GetClassRuntimeType(), T::GetClassRuntimeType(), 0,
                                          kMemBaseObject, kCreateObjectDefault);
        // Recorded at once, so the object is deleted even when a failed assertion ends the test
        // early.
        created.push_back(o);
        T* payload = static_cast<T*>(o);
        payload->streamedBytes = streamedBytes;
        // Fills the whole buffer, not just the streamed part. The cast wraps modulo 256, and
        // different seeds make two objects differ at each index before a copy: with seeds 5 and
        // 99, byte 0 is 5 in one and 99 in the other.
        for (size_t i = 0; i < kMaxPayload; ++i)
            payload->bytes[i] = static_cast<uint8_t>(seed + i * 7);
        return payload;
    }
    std::vector<Object*> created;
};

TEST_F(MemoryStreamTest, Writing300BytesSpansTwoBlocksAndEndsAtExactly300)
{
    std::vector<uint8_t> source(300);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 13);
    dynamic_array<uint8_t> data;
    MemoryCacheWriter backend(data);
    CachedWriter writer;
    writer.Init(&backend);
    // Init already locks the first block, which grows the array to one full block of 256 bytes.
    EXPECT_EQ(data.size(), 256u);
    writer.Write(source.data(), source.size());
    // 300 bytes need a second block, so the array grows to 2 * 256. The first block has been
    // unlocked by then, which leaves one lock.
    EXPECT_EQ(data.size(), 512u);
    EXPECT_EQ(backend.GetLockedBlockCount(), 1);
    EXPECT_TRUE(writer.End());
    EXPECT_EQ(backend.GetLockedBlockCount(), 0);
    // End cuts the unused 212 bytes of the second block off and gives their memory back as well,
    // so the capacity equals the size.
    ASSERT_EQ(data.size(), 300u);
    EXPECT_EQ(data.capacity(), 300u);
    EXPECT_TRUE(std::equal(source.begin(), source.end(), data.begin()));
}

TEST_F(MemoryStreamTest, LockingAnEarlierBlockAgainKeepsLaterBytes)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter backend(data);
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    // Locking block 1 first makes the array 512 bytes long at once. Locking block 0 afterwards
    // must not resize it back to 256, or the byte at 256 + 10 would be lost.
    backend.LockBlock(1, &start, &end);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(end - start, 256);
    start[10] = 0xAB;
    backend.UnlockBlock(1);
    backend.LockBlock(0, &start, &end);
    EXPECT_EQ(data.size(), 512u);
    EXPECT_EQ(data[256 + 10], 0xAB);
    backend.UnlockBlock(0);
    EXPECT_EQ(backend.GetPath(), core::string("MemoryStream"));
}

TEST_F(MemoryStreamTest, ObjectRoundTripsAndEmptyFormLeavesEmptyArray)
{
    LogCapture capture;
    dynamic_array<uint8_t> data;
    // A leftover byte from earlier use, which the write has to discard.
    data.push_back(9);
    TestPayload* empty = Make(0);
    // No payload bytes, and copyOnly is skipped under this option, so nothing at all is written
    // and the array must give up its memory too.
    ASSERT_TRUE(WriteObjectToMemory(*empty, data, kTransferCopyState));
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(data.capacity(), 0u);

    TestPayload* source = Make(300, 5);
    source->copyOnly = 1234;
    ASSERT_TRUE(WriteObjectToMemory(*source, data, 0));
    ASSERT_EQ(data.size(), 304u);
    // Same count as the source, because the stream does not hold it, and another seed, so that
    // equal bytes afterwards can only come from the read.
    TestPayload* target = Make(300, 99);
    ASSERT_TRUE(ReadObjectFromMemory(*target, data, 0));
    EXPECT_EQ(std::memcmp(source->bytes, target->bytes, 300), 0);
    EXPECT_EQ(target->copyOnly, 1234);
    EXPECT_TRUE(capture.entries().empty());
}

TEST_F(MemoryStreamTest, ReadingPastTheArrayIsReported)
{
    dynamic_array<uint8_t> data;
    data.resize(100, 0x11);
    struct Case
    {
        size_t consumed;
        bool reported;
    };
    // The 100-byte array is read exactly to its end, four bytes too far and four bytes short.
    // Stopping short is accepted; reading too far is the error.
    for (const Case& c : {Case{100, false}, Case{104, true}, Case{96, false}})
    {
        LogCapture capture;
        // copyOnly takes the last four bytes, so the payload gets the rest. For 104 the payload
        // uses all 100 bytes and copyOnly lies wholly past the end; its preset -1 shows that the
        // zero came from the read.
        TestPayload* target = Make(c.consumed - 4, 0);
        target->copyOnly = -1;
        EXPECT_EQ(ReadObjectFromMemory(*target, data, 0), !c.reported) << c.consumed;
        EXPECT_EQ(capture.Contains("Error while reading serialized data."), c.reported) << c.consumed;
        if (!c.reported)
            EXPECT_TRUE(capture.entries().empty()) << c.consumed;
        else
            EXPECT_EQ(target->copyOnly, 0) << "bytes past the end read as zeros";
    }
}

TEST_F(MemoryStreamTest, ReaderBlocksEndAtTheData)
{
    dynamic_array<uint8_t> data;
    // One full block and a second one that holds just 44 bytes.
    data.resize(kMemoryCacheReadBlockSize + 44, 7);
    MemoryCacheReader backend(data);
    EXPECT_EQ(backend.GetBlockSize(), kMemoryCacheReadBlockSize);
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;
    backend.LockBlock(1, &start, &end);
    EXPECT_EQ(start, data.data() + kMemoryCacheReadBlockSize);
    EXPECT_EQ(end - start, 44);
    // Block 2 starts past the data and yields null pointers, yet it counts as locked and needs its
    // UnlockBlock like any other.
    backend.LockBlock(2, &start, &end);
    EXPECT_EQ(start, nullptr);
    EXPECT_EQ(end, nullptr);
    EXPECT_EQ(backend.GetLockedBlockCount(), 2);
    backend.UnlockBlock(2);
    backend.UnlockBlock(1);
    EXPECT_EQ(backend.GetAddressOfMemory(), data.data());

    uint8_t out[8];
    std::memset(out, 0xFF, sizeof(out));
    LogCapture capture;
    // Starts four bytes before the end and asks for eight. The four that exist are copied, the
    // other four are overwritten with zeros instead of keeping 0xFF, and one message is logged.
    backend.ReadUncached(out, data.size() - 4, sizeof(out));
    EXPECT_EQ(capture.entries().size(), 1u);
    const uint8_t expected[8] = {7, 7, 7, 7, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out, expected, 8), 0);
}

TEST_F(MemoryStreamTest, CopySerializedStateCopiesWithTheCopyOptions)
{
    TestPayload* source = Make(16, 3);
    source->copyOnly = 55;
    TestPayload* target = Make(16, 200);
    target->copyOnly = 66;
    ASSERT_TRUE(CopySerializedState(*source, *target));
    EXPECT_EQ(std::memcmp(source->bytes, target->bytes, 16), 0);
    EXPECT_EQ(target->copyOnly, 66); // left out under kTransferCopyState
    // The copy finishes the target as a load would: one consistency check, then one awake call
    // with the mode for changes made from code.
    EXPECT_EQ(target->consistencyChecks, 1);
    EXPECT_EQ(target->awakeModes, (std::vector<int>{kAwakeFromCode}));
}

TEST_F(MemoryStreamTest, CopySerializedStateRefusesDifferentClassesAndLayouts)
{
    TestPayload* source = Make(16, 3);
    TestOtherPayload* other = Make<TestOtherPayload>(16, 200);
    TestScripted* scriptedA = Make<TestScripted>(16, 1);
    TestScripted* scriptedB = Make<TestScripted>(8, 2);
    struct Case
    {
        TestPayload* from;
        TestPayload* to;
    };
    // A base and a derived class in both directions, then one class whose two objects stream 16
    // and 8 bytes.
    for (const Case& c : {Case{source, other}, Case{other, source}, Case{scriptedA, scriptedB}})
    {
        // A refused copy must leave the target as it was, so the whole buffer is kept for
        // comparison, not just the streamed bytes.
        const std::vector<uint8_t> before(c.to->bytes, c.to->bytes + kMaxPayload);
        LogCapture capture;
        EXPECT_FALSE(CopySerializedState(*c.from, *c.to));
        EXPECT_EQ(capture.Count("Source and Destination Types do not match"), 1u);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), c.to->bytes));
        EXPECT_EQ(c.to->consistencyChecks, 0);
    }
    // With equal counts the two layouts match, and the same pair that was refused above is now
    // copied.
    scriptedB->streamedBytes = 16;
    EXPECT_TRUE(CopySerializedState(*scriptedA, *scriptedB));
    EXPECT_EQ(std::memcmp(scriptedA->bytes, scriptedB->bytes, 16), 0);
}
} // namespace
