/*
 * Checks the byte layout and the error handling of the streamed binary format by writing small
 * structs into memory and reading them back. Write() runs a value's Transfer() into a block-based
 * memory backend and returns the bytes; Read() feeds such bytes, sometimes damaged first, through
 * a matching read backend and returns the position where reading stopped. One templated Transfer()
 * per struct drives both directions, so the order of its calls is the stored order. The fixture
 * sets up the object tables and class registry that object references need, and the tests on file
 * references add fake ID conversion functions that record their calls in globals.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/File/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Tests/LogCapture.h"

namespace
{
// A growable in-memory write backend with small blocks, so that values cross block boundaries.
class TestMemoryWriter : public CacheWriterBase
{
public:
    explicit TestMemoryWriter(size_t blockSize) : m_BlockSize(blockSize) {}
    bool FinishWriting(size_t size) override
    {
        m_Final = size;
        return true;
    }
    void LockBlock(size_t block, uint8_t** outStart, uint8_t** outEnd) override
    {
        // Blocks come into being when first locked. They start as 0xCD, so a padding byte that the
        // writer merely skipped would show up as 0xCD and not as the expected 0. Growing the outer
        // vector moves the inner ones without moving their buffers, so pointers handed out earlier
        // stay valid.
        if (m_Blocks.size() <= block)
            m_Blocks.resize(block + 1, std::vector<uint8_t>(m_BlockSize, 0xCD));
        *outStart = m_Blocks[block].data();
        *outEnd = *outStart + m_BlockSize;
    }
    void UnlockBlock(size_t) override {}
    size_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetPath() const override { return "memory"; }

    // Joins the blocks and cuts off the unused tail of the last one. The cut uses the size given
    // to FinishWriting(), so before that call the result is empty.
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out;
        for (const auto& b : m_Blocks)
            out.insert(out.end(), b.begin(), b.end());
        out.resize(m_Final);
        return out;
    }

private:
    size_t m_BlockSize;
    size_t m_Final = 0;
    std::vector<std::vector<uint8_t>> m_Blocks;
};

// Reads `bytes` back through blocks of blockSize bytes.
class TestMemoryReader
{
public:
    TestMemoryReader(const std::vector<uint8_t>& bytes, size_t blockSize) : m_Bytes(bytes)
    {
        // The `at == 0` test gives empty input one block pointer too. 40 bytes in blocks of 7 give
        // six pointers, at 0, 7, 14, 21, 28 and 35, and the last block holds 5 bytes; the backend
        // learns the real end from the total size.
        for (size_t at = 0; at < m_Bytes.size() || at == 0; at += blockSize)
            m_Pointers.push_back(m_Bytes.data() + at);
        m_Backend.emplace(m_Pointers.data(), m_Bytes.size(), blockSize);
    }
    CacheReaderBase* Backend() { return &*m_Backend; }

private:
    std::vector<uint8_t> m_Bytes;
    // Points into m_Bytes, and the backend is built on this table. Neither vector may change once
    // m_Backend exists.
    std::vector<const uint8_t*> m_Pointers;
    // Optional because the backend can be built only after the constructor body has filled
    // m_Pointers.
    std::optional<MemoryCacherReadBlocks> m_Backend;
};

// The class that Sample::m_Target may refer to. It adds no data of its own: its Transfer() passes
// straight on to the base class.
class StreamTarget : public EditorExtension
{
    DECLARE_OBJECT_CLASS(StreamTarget, EditorExtension)
    DECLARE_OBJECT_TRANSFER(StreamTarget)
public:
    StreamTarget(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
// A sibling of StreamTarget, not derived from it, used where a stored reference leads to an object
// of the wrong class.
class StreamOther : public EditorExtension
{
    DECLARE_OBJECT_CLASS(StreamOther, EditorExtension)
public:
    StreamOther(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

template <class TF>
void StreamTarget::Transfer(TF& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(StreamTarget, 9401, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(StreamOther, 9402, "", kObjectClassNone)
// The four kinds built here; the type-checked read has its own tests.
void StreamTarget::VirtualTransfer(StreamedBinaryWrite& t)
{
    Transfer(t);
}
void StreamTarget::VirtualTransfer(StreamedBinaryRead& t)
{
    Transfer(t);
}
void StreamTarget::VirtualTransfer(ReferenceRemapTransfer& t)
{
    Transfer(t);
}
void StreamTarget::VirtualTransfer(TypeTreeBuilder& t)
{
    Transfer(t);
}
void StreamTarget::VirtualTransfer(TypeTreeReader&) {}
void StreamTarget::VirtualTransfer(JSONWrite&) {}
void StreamTarget::VirtualTransfer(JSONRead&) {}

// Mixes element sizes so that padding matters. Starting at position 0 with the values of
// MakeSample(), m_Values takes bytes 0 to 9, m_Name 10 to 19 with its padding, m_Target 20 to 31,
// m_Flag 32 to 35 with its padding, and m_Scale 36 to 39. Tests that patch or inspect single bytes
// rely on these offsets.
struct Sample
{
    dynamic_array<int16_t> m_Values;
    core::string m_Name;
    PPtr<StreamTarget> m_Target;
    bool m_Flag = false;
    float m_Scale = 0;

    static const char* GetTypeString() { return "Sample"; }
    template <class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Target, "m_Target");
        transfer.Transfer(m_Flag, "m_Flag");
        // A bool takes one byte and brings no padding with it, so m_Scale would start at 33
        // without this call.
        transfer.Align();
        transfer.Transfer(m_Scale, "m_Scale");
    }
};

struct Blob
{
    dynamic_array<uint8_t> m_Bytes;
    int32_t m_After = 0;
    // A switch for the test, not stored in the stream: a read then passes no destination for the
    // bytes.
    bool m_SkipBytes = false;
    static const char* GetTypeString() { return "Blob"; }
    template <class TF>
    void Transfer(TF& transfer)
    {
        // Holds the count to store when writing; when reading, TransferTypeless() replaces it with
        // the stored count.
        uint32_t size = static_cast<uint32_t>(m_Bytes.size());
        transfer.TransferTypeless(&size, "m_Bytes");
        // The resize has to come between the two calls: it needs the count just read, and data()
        // must point at enough room before the bytes arrive.
        if (transfer.IsReading())
            m_Bytes.resize(m_SkipBytes ? 0 : size);
        transfer.TransferTypelessData(size, m_SkipBytes ? nullptr : m_Bytes.data());
        transfer.Transfer(m_After, "m_After");
    }
};

struct ArrayThenInt
{
    dynamic_array<int32_t> m_Items;
    std::vector<core::string> m_Names;
    // Starts at 7, so a 0 found here after a read was put there by the read.
    int32_t m_After = 7;
    static const char* GetTypeString() { return "ArrayThenInt"; }
    template <class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Items, "m_Items");
        transfer.Transfer(m_Names, "m_Names");
        transfer.Transfer(m_After, "m_After");
    }
};

template <class T>
std::vector<uint8_t> Write(T& value, uint32_t options = 0, size_t blockSize = 8,
                           const uint8_t* prefix = nullptr, size_t prefixSize = 0)
{
    // The prefix goes in ahead of the object through the same cached writer, which shifts the
    // object's absolute position. End() must come before Bytes(), which depends on the final size.
    TestMemoryWriter backend(blockSize);
    StreamedBinaryWrite writer(options);
    writer.GetCachedWriter().Init(&backend);
    if (prefixSize != 0)
        writer.GetCachedWriter().Write(prefix, prefixSize);
    value.Transfer(writer);
    EXPECT_TRUE(writer.GetCachedWriter().End());
    return backend.Bytes();
}

// Reads value from bytes[start, end); returns the position where the read stopped.
template <class T>
size_t Read(const std::vector<uint8_t>& bytes, T& value, uint32_t options = 0, size_t start = 0,
            size_t blockSize = 8)
{
    // Declared before the reader so that it outlives it. The backend covers all the bytes,
    // including those before `start`, which keeps positions absolute: reading 40 bytes from start
    // 1 to the end returns 40, not 39.
    TestMemoryReader memory(bytes, blockSize);
    StreamedBinaryRead reader(options);
    reader.GetCachedReader().InitAt(memory.Backend(), start, bytes.size() - start);
    value.Transfer(reader);
    return reader.GetCachedReader().End();
}

class StreamedBinaryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tables must exist before a class is registered, and the base class goes in before
        // the two derived from it. A failed ASSERT here keeps the test body from running.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(StreamTarget::RegisterClass("Core"));
        ASSERT_TRUE(StreamOther::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
    }
    void TearDown() override
    {
        // Objects are deleted while the tables and the type registry still exist. Clearing the
        // services keeps those installed by one test from reaching the next.
        for (Object* o : m_Created)
            DeleteObjectInternal(o);
        InstallPersistentObjectServices(nullptr);
        DestroyObjectTablesAndTypeRegistry();
    }
    // The fixture owns the result and deletes it in TearDown(), so tests must not delete it
    // themselves.
    template <class T>
    T* Make()
    {
        Object* o = ProduceObjectFromType(Object::GetClassRuntimeType(), T::GetClassRuntimeType(), 0,
                                          kMemBaseObject, kCreateObjectDefault);
        m_Created.push_back(o);
        return static_cast<T*>(o);
    }
    std::vector<Object*> m_Created;
};

struct StreamInfoHolder
{
    StreamingInfo m_Info;
    template <class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Info, "m_StreamData");
    }
};

Sample MakeSample(int32_t targetID)
{
    Sample s;
    s.m_Values = {1, -2, 3};
    s.m_Name = "abcde";
    s.m_Target = PPtr<StreamTarget>::FromInstanceID(targetID);
    s.m_Flag = true;
    s.m_Scale = 1.5f;
    return s;
}

// Fake persistent manager: instance ID <-> (file ID, path ID) = (id / 1000, id % 1000 + 100).
std::vector<int32_t> gProducedForRead;
Object* gProduceResult = nullptr;
// For example, 2042 becomes file ID 2 and path ID 142, and FakeToInstance() turns that back into 2
// * 1000 + (142 - 100) = 2042.
bool FakeToLocal(int32_t id, int32_t, LocalIdentifier& out, PersistentLockFlags)
{
    out.fileID = id / 1000;
    out.pathID = id % 1000 + 100;
    return true;
}
int32_t FakeToInstance(const LocalIdentifier& local, int32_t, PersistentLockFlags)
{
    return local.fileID * 1000 + static_cast<int32_t>(local.pathID - 100);
}
// Returns gProduceResult whatever ID is asked for, so a test picks the class of the produced
// object and checks the requested ID separately.
Object* FakeFindOrProduce(int32_t id)
{
    gProducedForRead.push_back(id);
    return gProduceResult;
}
} // namespace

TEST_F(StreamedBinaryTest, GoldenBytesOfASmallClass)
{
    Sample sample = MakeSample(-12);
    // Without file references the instance ID itself is stored as the file ID, here -12 as F4 FF
    // FF FF, and the path ID is 0. m_Values ends at 10 and gets no padding, so the count of m_Name
    // starts unaligned.
    const std::vector<uint8_t> expected = {
        0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFE, 0xFF, 0x03, 0x00,       // m_Values: count, 1, -2, 3
        0x05, 0x00, 0x00, 0x00, 'a',  'b',  'c',  'd',  'e',  0x00,       // m_Name, padded to 20
        0xF4, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // m_Target: file ID -12,
        0x00,                                                             // path ID 0
        0x01, 0x00, 0x00, 0x00,                                           // m_Flag, padded to 36
        0x00, 0x00, 0xC0, 0x3F,                                           // m_Scale 1.5
    };
    // The layout must not depend on the block size. With 7, the file ID at 20 to 23 is split after
    // its first byte; with 256 everything fits in one block.
    for (size_t blockSize : {4u, 8u, 7u, 256u})
    {
        SCOPED_TRACE(blockSize);
        EXPECT_EQ(Write(sample, 0, blockSize), expected);
    }
}

TEST_F(StreamedBinaryTest, ReadBackEqualsWhatWasWritten)
{
    StreamTarget* target = Make<StreamTarget>();
    ASSERT_NE(target, nullptr);
    Sample sample = MakeSample(target->GetInstanceID());
    const std::vector<uint8_t> bytes = Write(sample);
    for (size_t blockSize : {4u, 8u, 7u, 256u})
    {
        Sample back;
        // Longer than the stored array, so the read has to shrink it and not just overwrite the
        // first three values.
        back.m_Values = {9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(Read(bytes, back, 0, 0, blockSize), bytes.size());
        EXPECT_EQ(std::vector<int16_t>(back.m_Values.begin(), back.m_Values.end()),
                  (std::vector<int16_t>{1, -2, 3}));
        EXPECT_EQ(back.m_Name, "abcde");
        EXPECT_EQ(back.m_Target.GetInstanceID(), target->GetInstanceID());
        EXPECT_EQ(back.m_Target.Get(), target);
        EXPECT_TRUE(back.m_Flag);
        EXPECT_EQ(back.m_Scale, 1.5f);
    }

    // A stored ID naming an object of another class reads as null.
    StreamOther* other = Make<StreamOther>();
    Sample wrong = MakeSample(other->GetInstanceID());
    Sample back;
    Read(Write(wrong), back);
    EXPECT_TRUE(back.m_Target.IsNull());
}

TEST_F(StreamedBinaryTest, StoredBoolOtherThanOneReadsAsTrue)
{
    Sample sample = MakeSample(0);
    std::vector<uint8_t> bytes = Write(sample);
    // Byte 32 is m_Flag. Writing the value again must give 1, which shows that the read turned the
    // 2 into a proper bool.
    bytes[32] = 0x02;
    Sample back;
    Read(bytes, back);
    EXPECT_TRUE(back.m_Flag);
    EXPECT_EQ(Write(back)[32], 0x01);
}

TEST_F(StreamedBinaryTest, AlignmentIsOnTheAbsolutePosition)
{
    // One byte before the object: m_Name ends at 1 + 10 + 9 = 20, already aligned, so no padding;
    // m_Flag ends at 33 and pads to 36. Padding counted from the object start would give 41 bytes.
    const uint8_t prefix[] = {0xAA};
    Sample sample = MakeSample(0);
    const std::vector<uint8_t> bytes = Write(sample, 0, 8, prefix, 1);
    ASSERT_EQ(bytes.size(), 40u);
    float scale = 0;
    std::memcpy(&scale, bytes.data() + 36, 4);
    EXPECT_EQ(scale, 1.5f);
    Sample back;
    EXPECT_EQ(Read(bytes, back, 0, 1), 40u);
    EXPECT_EQ(back.m_Name, "abcde");
    EXPECT_EQ(back.m_Scale, 1.5f);
}

TEST_F(StreamedBinaryTest, TypelessData)
{
    // Count 0: neither the write nor the read aligns.
    Blob empty;
    empty.m_After = 0x11223344;
    const uint8_t prefix[] = {0xAA};
    std::vector<uint8_t> bytes = Write(empty, 0, 8, prefix, 1);
    // One prefix byte and a four-byte count end at 5, and m_After follows there directly. Aligning
    // after the empty data would have moved it to 8.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xAA, 0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}));
    Blob back;
    EXPECT_EQ(Read(bytes, back, 0, 1), 9u);
    EXPECT_EQ(back.m_After, 0x11223344);

    // Bytes, then padding to 4.
    Blob three;
    three.m_Bytes = {7, 8, 9};
    three.m_After = -1;
    bytes = Write(three);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{3, 0, 0, 0, 7, 8, 9, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    Blob threeBack;
    Read(bytes, threeBack);
    EXPECT_EQ(std::vector<uint8_t>(threeBack.m_Bytes.begin(), threeBack.m_Bytes.end()),
              (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_EQ(threeBack.m_After, -1);

    // No destination: the bytes are skipped, and what follows still reads.
    Blob skipping;
    // m_After can come out as -1 only if the three bytes and their padding byte are both passed
    // over.
    skipping.m_SkipBytes = true;
    Read(bytes, skipping);
    EXPECT_TRUE(skipping.m_Bytes.empty());
    EXPECT_EQ(skipping.m_After, -1);
}

TEST_F(StreamedBinaryTest, CorruptCountsAreRefusedWithoutAllocating)
{
    ArrayThenInt value;
    value.m_Items = {1, 2};
    std::vector<uint8_t> good = Write(value);
    // -1, far too large, and one element more than the 16 bytes left (2 items, names count, int).
    for (int32_t count : {-1, 0x7FFFFFFF, 0x40000000, 5})
    {
        SCOPED_TRACE(count);
        std::vector<uint8_t> bytes = good;
        // m_Items is transferred first, so its count is the first four bytes.
        std::memcpy(bytes.data(), &count, 4);
        ArrayThenInt back;
        back.m_Items = {5};
        LogCapture capture;
        Read(bytes, back);
        EXPECT_EQ(capture.Count("does not fit"), 1u);
        EXPECT_EQ(back.m_Items.size(), 1u); // left as it was
        EXPECT_EQ(back.m_Items[0], 5);
        EXPECT_EQ(back.m_After, 0); // the rest of the object reads as zeros
    }

    // A count that fits exactly is accepted.
    ArrayThenInt back;
    EXPECT_EQ(Read(good, back), good.size());
    EXPECT_EQ(back.m_Items.size(), 2u);
    EXPECT_EQ(back.m_After, 7);

    // A corrupt typeless count gives 0 bytes.
    std::vector<uint8_t> blob = {0xFF, 0xFF, 0x00, 0x00, 1, 2, 3, 4};
    Blob blobBack;
    LogCapture capture;
    Read(blob, blobBack);
    EXPECT_TRUE(blobBack.m_Bytes.empty());
    EXPECT_EQ(capture.Count("does not fit"), 1u);
}

TEST_F(StreamedBinaryTest, ArraysOfStrings)
{
    ArrayThenInt value;
    value.m_Names = {"a", "", "xyz12"};
    const std::vector<uint8_t> bytes = Write(value);
    // items: 4; names: count 4 + ("a" 4+1+3) + ("" 4) + ("xyz12" 4+5+3); after: 4
    EXPECT_EQ(bytes.size(), 4u + 4u + 8u + 4u + 12u + 4u);
    ArrayThenInt back;
    Read(bytes, back);
    ASSERT_EQ(back.m_Names.size(), 3u);
    EXPECT_EQ(back.m_Names[0], "a");
    EXPECT_EQ(back.m_Names[1], "");
    EXPECT_EQ(back.m_Names[2], "xyz12");
    EXPECT_EQ(back.m_After, 7);
}

TEST_F(StreamedBinaryTest, StreamingInfoLayout)
{
    StreamInfoHolder holder;
    holder.m_Info.offset = 0x10;
    holder.m_Info.size = 0x200;
    holder.m_Info.path = "res.b";
    const std::vector<uint8_t> bytes = Write(holder);
    // Offset and size take four bytes each, then comes the path: its count 5, five characters and
    // three bytes of padding, 20 in all.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x10, 0, 0,   0,   0,   2,   0,   0, 5, 0,
                                           0,    0, 'r', 'e', 's', '.', 'b', 0, 0, 0}));
    StreamInfoHolder back;
    Read(bytes, back);
    EXPECT_EQ(back.m_Info.offset, 0x10u);
    EXPECT_EQ(back.m_Info.size, 0x200u);
    EXPECT_EQ(back.m_Info.path, "res.b");
}

TEST_F(StreamedBinaryTest, FileReferencesGoThroughThePersistentManager)
{
    PersistentObjectServices services;
    services.instanceIDToLocalIdentifierInFile = &FakeToLocal;
    services.localIdentifierToInstanceIDInFile = &FakeToInstance;
    services.findOrProduceObject = &FakeFindOrProduce;
    InstallPersistentObjectServices(&services);

    StreamTarget* target = Make<StreamTarget>();
    Sample sample = MakeSample(2042);
    const std::vector<uint8_t> bytes = Write(sample, kTransferFileReferences);
    int32_t fileID = 0;
    int64_t pathID = 0;
    // m_Target starts at 20 as in the golden layout: a 32-bit file ID, then a 64-bit path ID.
    std::memcpy(&fileID, bytes.data() + 20, 4);
    std::memcpy(&pathID, bytes.data() + 24, 8);
    EXPECT_EQ(fileID, 2);
    EXPECT_EQ(pathID, 142);

    // Produce mode 1 only with both bits: the target is produced through the persistent manager.
    gProducedForRead.clear();
    gProduceResult = target;
    Sample back;
    Read(bytes, back, kTransferFileReferences | kTransferProduceUnreadTargets);
    EXPECT_EQ(gProducedForRead, std::vector<int32_t>{2042});
    EXPECT_EQ(back.m_Target.GetInstanceID(), 2042);

    // Produced object of the wrong class: null.
    gProduceResult = Make<StreamOther>();
    // `back` still holds 2042 from the read before, so the null shows that the reference was
    // actually replaced.
    Read(bytes, back, kTransferFileReferences | kTransferProduceUnreadTargets);
    EXPECT_TRUE(back.m_Target.IsNull());

    // Without 0x800000 the ID is resolved with produce mode 0, which does not produce.
    gProducedForRead.clear();
    Read(bytes, back, kTransferFileReferences);
    EXPECT_TRUE(gProducedForRead.empty());
    EXPECT_TRUE(back.m_Target.IsNull()); // 2042 is neither live nor loadable here

    // Without file references, 0x800000 alone does not produce either: the file ID is the ID.
    Read(Write(sample), back, kTransferProduceUnreadTargets);
    EXPECT_TRUE(gProducedForRead.empty());
    // clear() would keep the vector's storage; the swap hands it to a temporary that frees it at
    // once.
    std::vector<int32_t>().swap(gProducedForRead); // the records go with the test
}

TEST_F(StreamedBinaryTest, ReadingPastTheDataGivesZeros)
{
    Sample sample = MakeSample(0);
    std::vector<uint8_t> bytes = Write(sample);
    // The path ID takes bytes 24 to 31, so it loses its last two bytes, while m_Name before it is
    // complete.
    bytes.resize(30); // cut inside m_Target
    Sample back;
    // Set to something other than 0, so the check below proves that the failed read stored a zero
    // and did not leave the field alone.
    back.m_Scale = 3.0f;
    LogCapture capture;
    Read(bytes, back);
    EXPECT_TRUE(capture.Contains("is corrupted!"));
    EXPECT_EQ(back.m_Name, "abcde");
    EXPECT_FALSE(back.m_Flag);
    EXPECT_EQ(back.m_Scale, 0.0f);
}
