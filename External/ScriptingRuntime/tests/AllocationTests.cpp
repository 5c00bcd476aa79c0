// Small managed objects come from free lists each attached thread keeps for itself. These tests
// check what the collector must never lose sight of: objects waiting on a list are not handed out
// twice, slots never overlap, memory comes back cleared, and lists follow their threads through
// attach and detach.

#include "Fixtures.h"
#include "TestSupport.h"
#include "Tests/DeadStack.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace allocfix
{
using scripting::Object;
using scripting::String;

inline constexpr const char* kImage = "AllocationFixture.dll";

// Pointer-free, three words past the header.
struct Tally : Object
{
    SCRIPTING_OBJECT(Tally, Object)
    std::int32_t m_A, m_B, m_C, m_D, m_E;
};
static_assert(sizeof(Tally) == 40);

// Holds a reference, so it is scanned.
struct Note : Object
{
    SCRIPTING_OBJECT(Note, Object)
    std::int64_t m_Stamp;
    String* m_Text;
    std::int64_t m_Spare;
};
} // namespace allocfix

SCRIPTING_CLASS(allocfix::Tally, "AllocFix", "Tally", allocfix::kImage)
{
    builder.Field<&allocfix::Tally::m_A>("a");
    builder.Field<&allocfix::Tally::m_B>("b");
    builder.Field<&allocfix::Tally::m_C>("c");
    builder.Field<&allocfix::Tally::m_D>("d");
    builder.Field<&allocfix::Tally::m_E>("e");
}

SCRIPTING_CLASS(allocfix::Note, "AllocFix", "Note", allocfix::kImage)
{
    builder.Field<&allocfix::Note::m_Stamp>("stamp");
    builder.Field<&allocfix::Note::m_Text>("text");
    builder.Field<&allocfix::Note::m_Spare>("spare");
}

using namespace scripting;

namespace
{
struct ClassCase
{
    const char* name;
    ClassRecord* (*klass)();
    bool pointerFree;
};

// One pointer-free and one scanned class of the fixtures, and the two of this file.
const ClassCase kClassCases[] = {
    {"Collar", &fixture::Collar::ManagedClass, true},
    {"Tally", &allocfix::Tally::ManagedClass, true},
    {"Animal", &fixture::Animal::ManagedClass, false},
    {"Note", &allocfix::Note::ManagedClass, false},
};

// The object's bytes past the header.
unsigned char* Body(Object* object)
{
    return reinterpret_cast<unsigned char*>(object) + kObjectHeaderSize;
}

std::size_t BodySize(ClassRecord* klass)
{
    return klass->m_InstanceSize - kObjectHeaderSize;
}

// Fills the first word of the body with the index: a pattern unique to the object.
void Stamp(Object* object, std::size_t index)
{
    std::memcpy(Body(object), &index, sizeof(std::int32_t));
}

std::size_t StampOf(Object* object)
{
    std::int32_t index = 0;
    std::memcpy(&index, Body(object), sizeof(index));
    return static_cast<std::size_t>(index);
}

// Allocates `count` objects of the class, each stamped and kept in a managed array, collecting right
// after the first (the thread's list is full then) and every `collectEvery` objects after. Returns the
// number of objects whose address was handed out before or whose stamp changed.
__attribute__((noinline)) std::size_t AllocateKeptObjects(ClassRecord* klass, std::size_t count,
                                                          std::size_t collectEvery)
{
    Exception* exception = nullptr;
    Array* kept = ArrayNew(klass, static_cast<std::intptr_t>(count), &exception);
    if (kept == nullptr)
        return count;
    std::set<Object*> seen;
    std::size_t faults = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        Object* object = ObjectNew(klass);
        if (object == nullptr || !seen.insert(object).second)
        {
            ++faults;
            continue;
        }
        Stamp(object, i);
        ArraySetReference(kept, i, object);
        if (i % collectEvery == 0)
            CollectGarbage();
    }
    CollectGarbage();
    for (std::size_t i = 0; i < count; ++i)
    {
        Object* object = ArrayGetReference(kept, i);
        if (object != nullptr && (ObjectGetClass(object) != klass || StampOf(object) != i))
            ++faults;
    }
    return faults;
}

// Allocates objects of the class, fills their bodies with ones and drops them.
__attribute__((noinline)) void LitterObjects(ClassRecord* klass, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (Object* object = ObjectNew(klass))
            std::memset(Body(object), 0xFF, BodySize(klass));
}

// Objects of the class whose body holds a non-zero byte.
__attribute__((noinline)) std::size_t CountDirtyObjects(ClassRecord* klass, std::size_t count)
{
    std::size_t dirty = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        Object* object = ObjectNew(klass);
        if (object == nullptr || object->m_Sync != 0)
        {
            ++dirty;
            continue;
        }
        const unsigned char* body = Body(object);
        for (std::size_t b = 0; b < BodySize(klass); ++b)
            if (body[b] != 0)
            {
                ++dirty;
                break;
            }
    }
    return dirty;
}
} // namespace

TEST(Allocation, ObjectsWaitingOnTheThreadsListSurviveCollectionsAndAreHandedOutOnce)
{
    if (!CollectionEnabled())
        GTEST_SKIP() << "collection is disabled in this build";
    for (const ClassCase& c : kClassCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AllocateKeptObjects(c.klass(), 3000, 211), 0u);
    }
}

TEST(Allocation, ObjectsComeClearedWhateverTheirMemoryHeldBefore)
{
    for (const ClassCase& c : kClassCases)
    {
        SCOPED_TRACE(c.name);
        EnsureClassDescribed(c.klass());
        ASSERT_EQ(c.klass()->m_HasReferences, !c.pointerFree) << "the case's kind";
        LitterObjects(c.klass(), 5000);
        CollectWithCleanStack();
        EXPECT_EQ(CountDirtyObjects(c.klass(), 5000), 0u);
    }
}

namespace
{
// Large arrays of bytes and of numbers (pointer-free, past the free lists' sizes), each filled with
// 0xFF, then dropped.
__attribute__((noinline)) void LitterLargeArrays(ClassRecord* element, std::intptr_t length, int count)
{
    for (int i = 0; i < count; ++i)
        if (Array* array = ArrayNew(element, length, nullptr))
            std::memset(ArrayElementAddress(array, 0), 0xFF, ArrayLength(array) * ArrayElementSize(array));
}

__attribute__((noinline)) std::size_t CountDirtyLargeArrays(ClassRecord* element, std::intptr_t length, int count)
{
    std::size_t dirty = 0;
    for (int i = 0; i < count; ++i)
    {
        Array* array = ArrayNew(element, length, nullptr);
        if (array == nullptr || ArrayLength(array) != static_cast<std::size_t>(length))
        {
            ++dirty;
            continue;
        }
        const auto* bytes = static_cast<const unsigned char*>(ArrayElementAddress(array, 0));
        const std::size_t size = ArrayLength(array) * ArrayElementSize(array);
        for (std::size_t b = 0; b < size; ++b)
            if (bytes[b] != 0)
            {
                ++dirty;
                break;
            }
    }
    return dirty;
}
} // namespace

// Large pointer-free arrays are cleared apart from the small objects: whatever their memory held,
// every element reads 0, at lengths just past the free lists' largest object and far past it.
TEST(Allocation, LargePointerFreeArraysComeClearedWhateverTheirMemoryHeldBefore)
{
    struct Case
    {
        ClassRecord* element;
        std::intptr_t length;
    };
    // (The free lists hold objects of at most a few hundred bytes.)
    const Case cases[] = {{ByteClass(), 400},
                          {ByteClass(), 65536 + 3},
                          {Int32Class(), 70001},
                          {DoubleClass(), 4099}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        LitterLargeArrays(c.element, c.length, 64);
        CollectWithCleanStack();
        EXPECT_EQ(CountDirtyLargeArrays(c.element, c.length, 64), 0u);
    }
}

namespace
{
__attribute__((noinline)) void LitterArraysForWriting(ClassRecord* element, std::intptr_t length, int count)
{
    for (int i = 0; i < count; ++i)
        if (Array* array = detail::ArrayNewForWriting(element, length, nullptr))
            std::memset(ArrayElementAddress(array, 0), 0xFF, ArrayLength(array) * ArrayElementSize(array));
}

__attribute__((noinline)) std::size_t CountDirtyArraysForWriting(ClassRecord* element, std::intptr_t length,
                                                                 int count)
{
    std::size_t dirty = 0;
    for (int i = 0; i < count; ++i)
    {
        Array* array = detail::ArrayNewForWriting(element, length, nullptr);
        if (array == nullptr || ArrayLength(array) != static_cast<std::size_t>(length))
        {
            ++dirty;
            continue;
        }
        const auto* bytes = static_cast<const unsigned char*>(ArrayElementAddress(array, 0));
        for (std::size_t b = 0; b < ArrayLength(array) * ArrayElementSize(array); ++b)
            if (bytes[b] != 0)
            {
                ++dirty;
                break;
            }
    }
    return dirty;
}
} // namespace

// Arrays for a caller that writes every element skip the clearing only where it is a pass of its
// own (large pointer-free ones): the blocks they leave behind, reused, still come cleared to every
// other allocation; small ones and ones that hold references come cleared to the writer too; the
// lengths are checked as for ArrayNew.
TEST(Allocation, ArraysForWritingLeaveEveryOtherAllocationCleared)
{
    struct Case
    {
        ClassRecord* element;
        std::intptr_t length;
    };
    const Case large[] = {{ByteClass(), 65536 + 3}, {Int32Class(), 70001}};
    for (const Case& c : large)
    {
        SCOPED_TRACE(c.length);
        LitterArraysForWriting(c.element, c.length, 64);
        CollectWithCleanStack();
        EXPECT_EQ(CountDirtyLargeArrays(c.element, c.length, 64), 0u);
    }
    // Small byte arrays and arrays of references come cleared from ArrayNewForWriting itself.
    LitterLargeArrays(ByteClass(), 24, 256);
    CollectWithCleanStack();
    EXPECT_EQ(CountDirtyArraysForWriting(ByteClass(), 24, 256), 0u);
    Array* references = detail::ArrayNewForWriting(ObjectClass(), 20000, nullptr);
    ASSERT_NE(references, nullptr);
    std::size_t set = 0;
    for (std::size_t i = 0; i < ArrayLength(references); ++i)
        set += ArrayGetReference(references, i) != nullptr ? 1 : 0;
    EXPECT_EQ(set, 0u);

    Exception* error = nullptr;
    EXPECT_EQ(detail::ArrayNewForWriting(ByteClass(), -1, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(ObjectGetClass(error), OverflowException::ManagedClass());
}

// Byte arrays of every length that takes an object across the sizes kept on free lists and past
// them: each is filled with its own byte, and every one must still hold only that byte at the end,
// so no two slots overlap whatever the size.
TEST(Allocation, ObjectsOfEverySmallSizeDoNotOverlap)
{
    constexpr std::size_t kLongest = 420;
    constexpr std::size_t kPerLength = 3;
    std::vector<GCHandle> handles;
    for (std::size_t length = 0; length <= kLongest; ++length)
        for (std::size_t copy = 0; copy < kPerLength; ++copy)
        {
            Exception* exception = nullptr;
            Array* array = ArrayNew(ByteClass(), static_cast<std::intptr_t>(length), &exception);
            ASSERT_NE(array, nullptr);
            const auto fill = static_cast<unsigned char>(handles.size() % 251 + 1);
            std::memset(ArrayData<unsigned char>(array), fill, length);
            handles.push_back(GCHandleNew(array, false));
        }
    CollectGarbage();
    std::size_t damaged = 0;
    for (std::size_t i = 0; i < handles.size(); ++i)
    {
        auto* array = static_cast<Array*>(GCHandleGetTarget(handles[i]));
        const std::size_t length = i / kPerLength;
        const auto fill = static_cast<unsigned char>(i % 251 + 1);
        bool intact = array != nullptr && ArrayLength(array) == length;
        for (std::size_t b = 0; intact && b < length; ++b)
            intact = ArrayData<unsigned char>(array)[b] == fill;
        damaged += intact ? 0 : 1;
        GCHandleFree(handles[i]);
    }
    EXPECT_EQ(damaged, 0u);
}

// The collector marks the lists of every attached thread, not only the collecting one's: a worker
// whose lists are full while another thread collects gets no object twice afterwards.
TEST(Allocation, AnotherThreadsListsSurviveCollectionsItDidNotRun)
{
    if (!CollectionEnabled() || !CollectionStopsOtherThreads())
        GTEST_SKIP() << "collections cannot run while another thread is attached in this build";
    Handshake handshake;
    std::size_t faults = 0;
    std::thread worker(
        [&]
        {
            ThreadAttach(DomainGet());
            for (const ClassCase& c : kClassCases)
                ObjectNew(c.klass()); // fills this thread's lists
            handshake.Advance(1);
            handshake.WaitFor(2);
            for (const ClassCase& c : kClassCases)
                faults += AllocateKeptObjects(c.klass(), 1500, 100000);
        });
    handshake.WaitFor(1);
    CollectWithCleanStack();
    CollectWithCleanStack();
    handshake.Advance(2);
    worker.join();
    EXPECT_EQ(faults, 0u);
}

// A thread that detaches gives its lists up and gets fresh ones when it attaches again; collections
// after it has ended do not reach for them.
TEST(Allocation, ListsFollowTheirThreadThroughDetachAndReattach)
{
    std::size_t faults = 0;
    bool reattached = false;
    std::thread worker(
        [&]
        {
            for (int round = 0; round < 3; ++round)
            {
                ThreadAttach(DomainGet());
                reattached = ThreadIsAttached();
                for (const ClassCase& c : kClassCases)
                    faults += AllocateKeptObjects(c.klass(), 300, 100000);
                ThreadDetach();
            }
            RuntimeLogCapture log;
            EXPECT_EQ(ObjectNew(fixture::Collar::ManagedClass()), nullptr)
                << "a detached thread has no list to take from";
            EXPECT_TRUE(log.Contains("not attached"));
        });
    worker.join();
    EXPECT_TRUE(reattached);
    EXPECT_EQ(faults, 0u);
    if (CollectionEnabled())
    {
        const std::size_t before = CollectionCount();
        CollectWithCleanStack();
        EXPECT_GT(CollectionCount(), before);
    }
    for (const ClassCase& c : kClassCases)
        EXPECT_EQ(AllocateKeptObjects(c.klass(), 300, 50), 0u) << c.name;
}

// Blocks that stay free for a few collections go back to the system (torture runs reach that after a
// few hundred allocations); they are still the heap's, so the heap size and the growth requests
// count them: a reserve of the size already held maps nothing new.
TEST(Allocation, TheHeapSizeCountsBlocksHandedBackToTheSystem)
{
    if (!CollectionEnabled())
        GTEST_SKIP() << "collection is disabled in this build";
    ASSERT_TRUE(ReserveHeap(HeapSize() + (std::size_t{4} << 20)));
    const std::size_t held = HeapSize();
    LitterObjects(allocfix::Tally::ManagedClass(), 2000);
    ClobberStack();
    for (int i = 0; i < 8; ++i) // the collector hands a block back after six collections unused
        CollectGarbage();
    if (GC_get_unmapped_bytes() == 0)
        GTEST_SKIP() << "the collector returns no memory to the system in this build";
    EXPECT_GE(HeapSize(), held);
    const std::size_t obtained = GC_get_obtained_from_os_bytes();
    EXPECT_TRUE(ReserveHeap(held));
    EXPECT_EQ(GC_get_obtained_from_os_bytes(), obtained) << "nothing new for a size already held";
}

// ---- The first object of a block the collector's lists reach ----

namespace
{
constexpr std::uintptr_t kBlockBytes = 4096;
// An object array of this length and a coroutine frame of this size take slots of one size: 24
// granules, the largest size kept on lists.
constexpr std::intptr_t kSlotArrayLength = 44;
constexpr std::size_t kSlotFrameBytes = 376;
constexpr std::uintptr_t kSlotBytes = 384;
constexpr std::uintptr_t kSlotsPerBlock = kBlockBytes / kSlotBytes;

// A block's address as the test keeps it: mixed with a pattern, so no copy of it on the stack or in
// a register (nor its complement, which is how the register scrub keeps the caller's registers) is a
// reference to the object at the block's start.
constexpr std::uintptr_t kHidingPattern = 0x5555555555555555u;

struct BlockStart
{
    GCHandle strong = 0;
    GCHandle weak = 0;
    std::uintptr_t hiddenBlock = 0;
};

// Allocates object arrays until one of them starts a block whose other slots all went to arrays made
// here too, and keeps only that one (a strong handle, watched by a weak one): after the next
// collection its block holds one live object, at its start, and free slots behind it. Partly used
// blocks of that size left by earlier tests are filled first, so it allocates in batches until it
// finds one (or gives up: no handles then).
__attribute__((noinline)) BlockStart MakeBlockStartObject()
{
    BlockStart found;
    std::vector<GCHandle> kept;
    std::set<std::uintptr_t> addresses;
    // The block before it must hold these arrays too, so it is not the first block of a stretch of
    // heap the collector took from the system: the collector's own records of a stretch hold that
    // block's address, and were seen to keep the object at its start alive by themselves.
    const auto ours = [&](std::uintptr_t block)
    {
        for (std::uintptr_t k = 0; k < kSlotsPerBlock; ++k)
            if (addresses.count(block + k * kSlotBytes) == 0)
                return false;
        return true;
    };
    for (int batch = 0; batch < 100 && found.weak == 0; ++batch)
    {
        for (std::uintptr_t i = 0; i < 10 * kSlotsPerBlock; ++i)
        {
            Exception* exception = nullptr;
            Array* array = ArrayNew(ObjectClass(), kSlotArrayLength, &exception);
            if (array == nullptr)
                break;
            kept.push_back(GCHandleNew(array, false));
            addresses.insert(reinterpret_cast<std::uintptr_t>(array));
        }
        for (std::uintptr_t address : addresses)
        {
            if (address % kBlockBytes != 0 || !ours(address) || !ours(address - kBlockBytes))
                continue;
            auto* object = reinterpret_cast<Object*>(address);
            found = {GCHandleNew(object, false), GCHandleNewWeak(object, false), address ^ kHidingPattern};
            break;
        }
    }
    for (GCHandle handle : kept)
        GCHandleFree(handle);
    addresses.clear();
    return found;
}

// Coroutine frames of the block's slot size until one lands in the block (its free slots are being
// handed out then), the rest of the block's free slots left waiting; the frames are freed again.
// False when none landed there.
__attribute__((noinline)) bool TakeFramesFromBlock(std::uintptr_t hiddenBlock)
{
    std::vector<void*> frames;
    bool landed = false;
    for (int i = 0; i < 4000 && !landed; ++i)
    {
        void* frame = detail::AllocateCoroutineFrame(kSlotFrameBytes);
        if (frame == nullptr)
            break;
        frames.push_back(frame);
        landed = reinterpret_cast<std::uintptr_t>(frame) - (hiddenBlock ^ kHidingPattern) < kBlockBytes;
    }
    for (void* frame : frames)
        detail::FreeCoroutineFrame(frame);
    return landed;
}

// A few dozen frames of the slot size, freed again: past the first frames of a size, which the
// collector serves one by one, to where it hands them out from lists it fills a block at a time.
__attribute__((noinline)) void WarmUpFrames()
{
    std::vector<void*> frames;
    for (int i = 0; i < 64; ++i)
        if (void* frame = detail::AllocateCoroutineFrame(kSlotFrameBytes))
            frames.push_back(frame);
    for (void* frame : frames)
        detail::FreeCoroutineFrame(frame);
}

// Whether a weak handle's target is still there. Its address stays in this frame, which the next
// collection's dead-stack clearing reaches, not in the test's own (where an unoptimised build keeps
// the values it compared).
__attribute__((noinline)) bool StillThere(GCHandle weak)
{
    return GCHandleGetTarget(weak) != nullptr;
}

void CollectWithScrubbedStackAndRegisters()
{
    ClobberDeadStack();
    CallWithScrubbedRegisters(&CollectGarbage);
}
} // namespace

// Coroutine frames share slots, and so blocks, with objects. While frames take a block's free slots,
// the object at its start, once nothing refers to it, goes at the next collection like any other.
TEST(Allocation, AnObjectStartingABlockWhoseFreeSlotsFramesTakeIsReclaimed)
{
    if (!CollectionEnabled())
        GTEST_SKIP() << "collection is disabled in this build";
    WarmUpFrames();
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        const BlockStart start = MakeBlockStartObject();
        ASSERT_NE(start.weak, 0u) << "no array started a block of its own";
        CollectWithScrubbedStackAndRegisters();
        EXPECT_TRUE(TakeFramesFromBlock(start.hiddenBlock)) << "no frame came from the block";
        GCHandleFree(start.strong);
        CollectWithScrubbedStackAndRegisters();
        EXPECT_FALSE(StillThere(start.weak)) << "the object at the block's start is still kept";
        GCHandleFree(start.weak);
    }
}

// The allocation stamp moves with every way managed memory is handed out: an object taken from the
// thread's list (pointer-free or scanned), a list refilled, an object too large for the lists, an
// allocation on another attached thread; and it stays put while nothing is handed out, whatever the
// caller reads or collects.
TEST(Allocation, TheAllocationStampMovesWithEachWayMemoryIsHandedOut)
{
    for (const ClassCase& c : kClassCases)
    {
        ObjectNew(c.klass()); // the list is filled, so the next one is taken from it
        const std::uint64_t before = ManagedAllocationStamp();
        EXPECT_EQ(ManagedAllocationStamp(), before) << c.name << ": nothing was handed out";
        ASSERT_NE(ObjectNew(c.klass()), nullptr);
        EXPECT_NE(ManagedAllocationStamp(), before) << c.name << " taken from the thread's list";
    }
    // Enough objects of one size to empty the list and refill it, one stamp per object.
    std::set<std::uint64_t> stamps;
    for (int i = 0; i < 2000; ++i)
    {
        ObjectNew(allocfix::Tally::ManagedClass());
        stamps.insert(ManagedAllocationStamp());
    }
    EXPECT_EQ(stamps.size(), 2000u) << "every allocation gives a new stamp, refills included";

    std::uint64_t before = ManagedAllocationStamp();
    Exception* exception = nullptr;
    ASSERT_NE(ArrayNew(fixture::Collar::ManagedClass(), 1 << 16, &exception), nullptr);
    EXPECT_NE(ManagedAllocationStamp(), before) << "an array too large for the lists";

    before = ManagedAllocationStamp();
    if (CollectionEnabled())
    {
        CollectWithCleanStack();
        EXPECT_EQ(ManagedAllocationStamp(), before) << "a collection hands nothing out";
    }
    // Another attached thread: its first object fills its list, the second is taken from it while the
    // stamp is read between the two.
    Handshake handshake;
    std::thread worker(
        [&]
        {
            ThreadAttach(DomainGet());
            ObjectNew(fixture::Animal::ManagedClass());
            handshake.Advance(1);
            handshake.WaitFor(2);
            ObjectNew(fixture::Animal::ManagedClass());
            handshake.Advance(3);
            handshake.WaitFor(4);
            ThreadDetach();
        });
    handshake.WaitFor(1);
    EXPECT_NE(ManagedAllocationStamp(), before) << "another thread's list filled";
    before = ManagedAllocationStamp();
    handshake.Advance(2);
    handshake.WaitFor(3);
    EXPECT_NE(ManagedAllocationStamp(), before) << "an object taken from another thread's list";
    handshake.Advance(4);
    worker.join();
}
