/*
 * Exercises the memory manager from bootstrap to shutdown: which allocator serves a label, where
 * blocks move, what is logged for bad requests and how live blocks are counted. Each fixture test
 * has its own manager; attaching the test's thread takes it from the bootstrap heap to the label
 * allocators, and detaching that thread takes it back. Failures are provoked by binding a
 * RecordingAllocator to a label, and messages are read through LogCapture. Results are compared
 * with a baseline, because start-up itself leaves blocks live. Tests of the global operators and
 * the label macros use the process-wide manager instead.
 */
#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/Tests/AllocatorTestSupport.h"
#include "Tests/LogCapture.h"

using namespace AllocatorTest;

namespace
{

// The format has to take one %p and then one %s, in that order, because the two arguments are
// passed on blindly.
std::string Format(const char* format, const void* pointer, const char* text)
{
    // snprintf cuts the result at 255 characters, which is ample for the messages built here.
    char buffer[256];
    snprintf(buffer, sizeof(buffer), format, pointer, text);
    return buffer;
}

// Takes one "[ name ] used: NB | peak: NB | reserved: NB \n" line off the front of text; the line
// must be exactly in that format (it is formatted again from its parts and compared).
bool TakeOverviewLine(std::string& text, std::string& name, size_t& used)
{
    const size_t end = text.find('\n');
    // The whole separator is searched for, not a space, because a name may hold spaces itself, as
    // "IOS new_delete" does.
    const size_t close = text.find(" ] used: ");
    // A separator found after the newline belongs to a later line, so the first line is malformed.
    // On this path and after a failed scan, text is left as it was.
    if (end == std::string::npos || close == std::string::npos || close > end ||
        text.compare(0, 2, "[ ") != 0)
        return false;
    const std::string line = text.substr(0, end + 1);
    // The name starts behind the two characters of "[ ", so its length is close - 2. In "[ AB ]
    // used: " the separator is found at 4 and the name is 2 characters long.
    name = line.substr(2, close - 2);
    size_t peak = 0;
    size_t reserved = 0;
    // sscanf lets a space match any run of white space and does not tell whether the text after
    // the last number matched. Three conversions therefore do not prove the format; the comparison
    // at the end does.
    if (sscanf(line.c_str() + close, " ] used: %zuB | peak: %zuB | reserved: %zuB", &used, &peak,
               &reserved) != 3)
        return false;
    char again[256];
    snprintf(again, sizeof(again), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", name.c_str(), used,
             peak, reserved);
    // The line is removed even when the comparison below then fails, so a caller should stop at
    // the first false, as the report test does with its assertion.
    text.erase(0, end + 1);
    return line == again;
}

// Wraps another allocator, records each request and fails on demand.
class RecordingAllocator : public BaseAllocator
{
public:
    // Holds a reference to the inner allocator, which must outlive this object. A test that binds
    // the recorder to a label must also unbind it before the recorder goes out of scope, since the
    // manager keeps using the pointer it was given.
    explicit RecordingAllocator(BaseAllocator& inner, const char* name = "recording")
        : BaseAllocator(name), m_Inner(inner)
    {
    }

    void* Allocate(size_t size, size_t alignment) override
    {
        // Recorded before the fail test, so a refused request counts too. That lets a test tell a
        // request that arrived and failed from one the manager stopped earlier.
        Record(size, alignment);
        return fail ? nullptr : m_Inner.Allocate(size, alignment);
    }
    void* Reallocate(void* block, size_t size, size_t alignment) override
    {
        Record(size, alignment);
        // A reallocation raises both counters: calls through Record, and this one for tests that
        // care about the kind of request.
        ++reallocations;
        // On failure the inner allocator is not called at all, so the old block stays live with
        // its bytes unchanged.
        return fail ? nullptr : m_Inner.Reallocate(block, size, alignment);
    }
    // Freeing ignores the fail flag, so a block made before the failure was switched on can still
    // be returned.
    void Deallocate(void* block) override { m_Inner.Deallocate(block); }
    // The inner allocator answers for ownership, so it knows the recorder's blocks as its own.
    // When the inner one is also listed in the manager, a lookup can name it instead of the
    // recorder.
    bool OwnsPointer(const void* pointer) override { return m_Inner.OwnsPointer(pointer); }
    size_t BlockSize(const void* block) override { return m_Inner.BlockSize(block); }

    bool fail = false;
    int calls = 0;
    int reallocations = 0;
    // The size and alignment as they arrive here, after the manager has adjusted them, and not as
    // the test asked for them.
    size_t lastSize = 0;
    size_t lastAlignment = 0;

private:
    void Record(size_t size, size_t alignment)
    {
        ++calls;
        lastSize = size;
        lastAlignment = alignment;
    }

    BaseAllocator& m_Inner;
};

// Every test starts with a manager that is still bootstrapping, so a test can make blocks before
// it calls StartUp and see what becomes of them afterwards.
class MemoryManagerTest : public ::testing::Test
{
protected:
    // The first attach builds the label allocators and gives the calling thread its temporary
    // stack. It has to run on the test's own thread, because TearDown detaches that same thread.
    void StartUp()
    {
        manager.AttachThread(MemoryManager::kMainThreadTempSize);
        ASSERT_TRUE(manager.IsInitialized());
    }
    // Detaching the thread that started the manager shuts the label allocators down, so allocators
    // bound by a test must already have been replaced or released by then.
    void TearDown() override { manager.DetachThread(); }

    // Live allocations and bookkeeping of every listed allocator. After start-up the main thread's
    // stack object is live under the Manager label, so tests compare against this baseline.
    std::vector<std::pair<size_t, size_t>> Holdings()
    {
        std::vector<std::pair<size_t, size_t>> holdings;
        for (size_t i = 0; i < manager.GetAllocatorCount(); ++i)
        {
            BaseAllocator* allocator = manager.GetListedAllocator(i);
            // The first number is the live count and the second the bookkeeping size. Positions
            // match GetListedAllocator, so a test can name the allocator behind a mismatch.
            holdings.emplace_back(allocator->GetNumberOfAllocations(), allocator->GetBookKeepingMemorySize());
        }
        return holdings;
    }

    // Runs the function on a new thread that has not attached and therefore has no temporary
    // stack. The join lets the function capture locals by reference and makes its results visible
    // to the caller.
    template <class F>
    void OnWorkerThread(F&& function)
    {
        std::thread worker(std::forward<F>(function));
        worker.join();
    }

    BaseAllocator* Owner(const void* pointer) { return manager.FindAllocator(pointer); }
    // Returns a printable text when no allocator claims the pointer, so a failed string comparison
    // shows "(none)" and not a null pointer.
    const char* OwnerName(const void* pointer)
    {
        BaseAllocator* owner = Owner(pointer);
        return owner != nullptr ? owner->GetName() : "(none)";
    }

    MemoryManager manager;
};
} // namespace

// Each row makes and frees one block and checks its alignment, its owner and that the owner's used
// bytes return to their earlier value. Labels without an allocator of their own show up as rows
// whose owner label differs, such as CachingManager, which is served by the default allocator.
TEST_F(MemoryManagerTest, RoutesEachLabelToItsAllocator)
{
    StartUp();
    struct Case
    {
        int32_t label;
        size_t size;
        size_t alignment;
        bool onWorker;
        // The owner is compared by pointer as well as by name, because a name does not identify an
        // allocator: NewDelete and Bootstrap both report "IOS new_delete" but are two objects.
        int32_t ownerLabel;
        const char* ownerName;
        // The alignment the block must really have. Requests for 4 or 8 are still expected to give
        // 16, while 32 and 64 are kept.
        size_t servedAlignment;
    };
    const Case cases[] = {
        {kMemDefaultId, 0, 4, false, kMemDefaultId, "ALLOC_DEFAULT", 16},
        {kMemDefaultId, 24, 8, false, kMemDefaultId, "ALLOC_DEFAULT", 16},
        {kMemDefaultId, 24, 32, false, kMemDefaultId, "ALLOC_DEFAULT", 32},
        {kMemDefaultId, 24, 64, false, kMemDefaultId, "ALLOC_DEFAULT", 64},
        {kMemTempLabelsId, 24, 16, false, kMemDefaultId, "ALLOC_DEFAULT", 16},
        {kMemTempOverflowId, 24, 16, false, kMemDefaultId, "ALLOC_DEFAULT", 16},
        {kMemTempAllocId, 24, 16, false, kMemTempAllocId, "ALLOC_TEMP_THREAD", 16},
        {kMemTempAllocId, 24, 64, false, kMemTempAllocId, "ALLOC_TEMP_THREAD", 64},
        {kMemTempJobAllocId, 24, 16, false, kMemTempJobAllocId, "ALLOC_TEMP_JOB", 16},
        {kMemTempBackgroundJobAllocId, 24, 32, false, kMemTempBackgroundJobAllocId,
         "ALLOC_TEMP_BACKGROUND_JOB", 32},
        {kMemRegularLabelsId, 24, 16, false, kMemDefaultId, "ALLOC_DEFAULT", 16},
        {kMemCachingManagerId, 24, 16, false, kMemDefaultId, "ALLOC_DEFAULT", 16},
        {kMemNewDeleteId, 24, 16, false, kMemNewDeleteId, "IOS new_delete", 16},
        {kMemBaseObjectId, 24, 16, false, kMemBaseObjectId, "ALLOC_GAMEOBJECT", 16},
        {kMemDynamicGeometryId, 24, 16, false, kMemDynamicGeometryId, "ALLOC_GFX", 16},
        {kMemBatchedGeometryId, 24, 16, false, kMemBatchedGeometryId, "ALLOC_GFX", 16},
        {kMemTextureId, 24, 16, false, kMemTextureId, "ALLOC_GFX", 16},
        {kMemParticlesId, 24, 16, false, kMemDefaultId, "ALLOC_DEFAULT", 16},
        {kMemProfilerId, 24, 16, false, kMemProfilerId, "ALLOC_PROFILER", 16},
        {kMemMemoryProfilerStringId, 24, 16, false, kMemProfilerId, "ALLOC_PROFILER", 16},
        {kMemBootstrapId, 24, 16, false, kMemBootstrapId, "IOS new_delete", 16},
        // A thread that never attached has no stack: TempAlloc is served and freed by TempOverflow.
        {kMemTempAllocId, 64, 16, true, kMemTempOverflowId, "ALLOC_DEFAULT", 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "label " << c.label << " size " << c.size << " alignment " << c.alignment);
        auto run = [&]
        {
            const MemLabelId label = MakeMemLabel(c.label);
            BaseAllocator* expected = manager.GetAllocator(MakeMemLabel(c.ownerLabel));
            // The allocator may already hold blocks from start-up, so the value after the free is
            // compared with this one and not with zero.
            const size_t usedBefore = expected->GetAllocatedMemorySize();
            void* block = manager.Allocate(c.size, c.alignment, label, 0, __FILE__, __LINE__);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(Address(block) % c.servedAlignment, 0u);
            EXPECT_EQ(Owner(block), expected);
            EXPECT_STREQ(OwnerName(block), c.ownerName);
            // Two zero-size requests must give two distinct blocks, both live at once and both
            // needing their own free.
            if (c.size == 0)
            {
                void* other = manager.Allocate(0, c.alignment, label, 0, __FILE__, __LINE__);
                EXPECT_NE(other, block);
                EXPECT_EQ(Address(other) % 16, 0u);
                manager.Free(other, label);
            }
            manager.Free(block, label);
            EXPECT_EQ(expected->GetAllocatedMemorySize(), usedBefore);
            // A thread-linear block stays inside its allocator's blocks after the free.
            if (c.ownerLabel != kMemTempJobAllocId && c.ownerLabel != kMemTempBackgroundJobAllocId)
            {
                EXPECT_EQ(Owner(block), nullptr);
            }
        };
        // The function allocates and frees on one thread, so a TempAlloc block is returned by the
        // thread it was made on.
        if (c.onWorker)
            OnWorkerThread(run);
        else
            run();
    }
    EXPECT_EQ(manager.GetAllocator(kMemBootstrap), manager.GetBootstrapAllocator());
    EXPECT_NE(manager.GetAllocator(kMemNewDelete), manager.GetBootstrapAllocator());
    // TempAlloc blocks may sit on one thread's stack, so its shared counterpart is TempJobAlloc.
    // The default label and a custom slot with nothing registered come back unchanged.
    EXPECT_EQ(manager.GetSharedLabel(kMemTempAlloc), kMemTempJobAlloc);
    EXPECT_EQ(manager.GetSharedLabel(kMemDefault), kMemDefault);
    EXPECT_EQ(manager.GetSharedLabel(MakeMemLabel(kMemFirstCustomLabelId)).identifier,
              kMemFirstCustomLabelId);
}

// A request the thread's stack cannot hold goes to the stack's fallback label: TempJobAlloc on the
// main thread, TempOverflow elsewhere; freeing it under TempAlloc hands it back there.
TEST_F(MemoryManagerTest, StackOverflowGoesToTheFallbackLabel)
{
    StartUp();
    // Must run on the thread whose stack is being checked, because GetThreadAllocator gives the
    // stack of the calling thread.
    auto overflow = [&](MemLabelId fallback)
    {
        auto* threadTemp = static_cast<TLSAllocator*>(manager.GetThreadTempAllocator());
        StackAllocator* stack = threadTemp->GetThreadAllocator();
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->GetFallbackLabel(), fallback);
        // A small block first, so that the stack is in use when the oversized request arrives and
        // both kinds have to be told apart when they are freed.
        void* inside = manager.Allocate(256, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        void* outside =
            manager.Allocate(2 * stack->GetBlockSizeBytes(), 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        ASSERT_NE(outside, nullptr);
        EXPECT_TRUE(stack->IsInsideBlock(inside));
        EXPECT_FALSE(stack->IsInsideBlock(outside));
        Fill(outside, 64, 3);
        EXPECT_TRUE(Holds(outside, 64, 3));
        LogCapture capture;
        // Both blocks are freed under TempAlloc although only one lies in the stack. The free must
        // find the right place by the pointer and log nothing, and the stack must end up empty.
        manager.Free(outside, kMemTempAlloc);
        manager.Free(inside, kMemTempAlloc);
        EXPECT_TRUE(capture.entries().empty());
        EXPECT_TRUE(stack->IsEmpty());
    };
    overflow(kMemTempJobAlloc);
    auto* threadTemp = static_cast<TLSAllocator*>(manager.GetThreadTempAllocator());
    StackAllocator* mainStack = threadTemp->GetThreadAllocator();
    // Attaching a thread that is already attached must not build a second stack, which would
    // strand blocks that live in the first.
    manager.AttachThread(MemoryManager::kMainThreadTempSize);
    EXPECT_EQ(threadTemp->GetThreadAllocator(), mainStack) << "a second attach keeps the thread's stack";
    OnWorkerThread(
        [&]
        {
            // The worker asks for its own stack of 0x10000 bytes. Its fallback is TempOverflow,
            // unlike that of the thread which started the manager.
            manager.AttachThread(0x10000);
            overflow(kMemTempOverflow);
            manager.DetachThread();
            // Read on the worker itself, since the answer depends on whether the calling thread
            // has a stack.
            EXPECT_FALSE(manager.GetThreadTempAllocator()->IsUsable());
        });
    EXPECT_TRUE(manager.IsInitialized()) << "a worker's detach does not shut down";
}

// One block is carried through a chain of labels, sizes and alignments. After each step its owner,
// its alignment and the surviving bytes are checked.
TEST_F(MemoryManagerTest, ReallocationAllocatesFreesAndMovesAcrossAllocators)
{
    StartUp();
    BaseAllocator* defaultAllocator = manager.GetAllocator(kMemDefault);
    const auto before = Holdings();

    // With a null block Reallocate acts as a first allocation.
    void* block = manager.Reallocate(nullptr, 100, 16, kMemDefault, 0, __FILE__, __LINE__);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Owner(block), defaultAllocator);
    Fill(block, 100, 1);

    struct Step
    {
        MemLabelIdentifier label;
        size_t size;
        size_t alignment;
        const char* ownerName;
    };
    // Each step after the first moves the block to another allocator, which copies min(old, new).
    const Step steps[] = {{kMemDefaultId, 400, 64, "ALLOC_DEFAULT"},
                          {kMemBaseObjectId, 50, 16, "ALLOC_GAMEOBJECT"},
                          {kMemNewDeleteId, 300, 16, "IOS new_delete"},
                          {kMemTextureId, 20, 32, "ALLOC_GFX"},
                          {kMemDefaultId, 5000, 16, "ALLOC_DEFAULT"}};
    // The number of leading bytes that must still hold the pattern, which is the smallest size so
    // far. From 100 it stays 100 at 400, drops to 50, stays 50 at 300, drops to 20 and stays 20 at
    // 5000, because growing does not bring lost bytes back.
    size_t kept = 100;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.ownerName);
        void* moved = manager.Reallocate(block, step.size, step.alignment, MakeMemLabel(step.label), 0,
                                         __FILE__, __LINE__);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(Address(moved) % step.alignment, 0u);
        EXPECT_STREQ(OwnerName(moved), step.ownerName);
        kept = kept < step.size ? kept : step.size;
        EXPECT_TRUE(Holds(moved, kept, 1));
        // A reallocation within one allocator may keep the address, and then the old pointer is
        // still a live block. The check applies when the address changed.
        if (moved != block)
        {
            EXPECT_EQ(Owner(block), nullptr) << "the old block is freed by its owner";
        }
        block = moved;
    }
    // A new size of 0 frees the block and returns null, so null is not a failure here.
    EXPECT_EQ(manager.Reallocate(block, 0, 16, kMemDefault, 0, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(Owner(block), nullptr);
    const auto after = Holdings();
    // Just the live counts have to match the baseline in this test; the bookkeeping sizes are not
    // compared.
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].first, before[i].first) << manager.GetListedAllocator(i)->GetName();
}

// For each temporary label tried here, a reallocation that its allocator refuses must return null
// after a single request and leave the old block usable.
TEST_F(MemoryManagerTest, FailedTemporaryReallocationIsReportedNotRetried)
{
    StartUp();
    BaseAllocator* defaultAllocator = manager.GetAllocator(kMemDefault);
    for (MemLabelIdentifier id :
         {kMemTempLabelsId, kMemTempJobAllocId, kMemTempOverflowId, kMemTempBackgroundJobAllocId})
    {
        SCOPED_TRACE(id);
        const MemLabelId label = MakeMemLabel(id);
        RecordingAllocator recorder(*defaultAllocator);
        // Returns the allocator that was bound before. It has to be put back before the recorder
        // is destroyed at the end of the iteration, or the label would point at a dead object.
        BaseAllocator* previous = manager.ReplaceLabelAllocator(label, &recorder);
        void* block = manager.Allocate(64, 16, label, 0, __FILE__, __LINE__);
        ASSERT_NE(block, nullptr);
        Fill(block, 64, 6);
        // Switched on after the block exists, so the allocation succeeds and the reallocations
        // below fail.
        recorder.fail = true;
        // With options 0 the failure is reported as out of memory; with 1 the same failure returns
        // null and logs nothing.
        for (uint32_t options : {0u, 1u})
        {
            LogCapture capture;
            EXPECT_EQ(manager.Reallocate(block, 4096, 16, label, options, "f", 7), nullptr);
            EXPECT_EQ(capture.Count("Could not allocate memory: System out of memory!"),
                      options == 0 ? 1u : 0u);
        }
        // Two calls, one for each options value, gave two requests, so neither failure was tried
        // again.
        EXPECT_EQ(recorder.reallocations, 2);
        EXPECT_TRUE(Holds(block, 64, 6));
        // The recorder took the block from the default allocator, and that one is listed, so the
        // lookup names it.
        EXPECT_EQ(Owner(block), defaultAllocator);
        // The recorder is still bound and still failing here, which works because it passes frees
        // on regardless.
        manager.Free(block, label);
        EXPECT_EQ(Owner(block), nullptr);
        manager.ReplaceLabelAllocator(label, previous);
    }
}

// A pointer into the middle of a stack block is a caller's mistake, and the log must say so.
// Reporting it as exhausted memory would send the reader looking in the wrong place.
TEST_F(MemoryManagerTest, ATemporaryPointerIntoABlockIsRefusedAsMisuseNotAsOutOfMemory)
{
    StartUp();
    char* below = static_cast<char*>(manager.Allocate(128, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    char* top = static_cast<char*>(manager.Allocate(128, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    ASSERT_NE(below, nullptr);
    ASSERT_NE(top, nullptr);
    Fill(below, 128, 4);
    Fill(top, 128, 5);
    // One pointer lies in the buried block and the other in the topmost one, so both positions on
    // the stack are covered.
    for (char* interior : {below + 32, top + 16})
    {
        LogCapture capture;
        EXPECT_EQ(manager.Reallocate(interior, 64, 16, kMemTempAlloc, 0, "f", 9), nullptr);
        manager.Free(interior, kMemTempAlloc);
        // Two messages, one from the reallocation and one from the free.
        EXPECT_EQ(capture.Count("which is not a live block"), 2u);
        EXPECT_EQ(capture.Count("System out of memory"), 0u);
    }
    EXPECT_TRUE(Holds(below, 128, 4));
    EXPECT_TRUE(Holds(top, 128, 5));
    // Freed in the reverse order of allocation, the last block first.
    manager.Free(top, kMemTempAlloc);
    manager.Free(below, kMemTempAlloc);
}

// Sizes so large that adding alignment and margin would wrap round must be refused by the manager
// itself. Had the sum wrapped to a small number, an allocator would return a block far shorter
// than the caller believes.
TEST_F(MemoryManagerTest, OverflowCheckFailsBeforeAnyAllocatorIsCalled)
{
    StartUp();
    RecordingAllocator recorder(*manager.GetAllocator(kMemDefault));
    const MemLabelId label = manager.RegisterCustomLabel(&recorder);
    ASSERT_NE(label, kMemLabelInvalid);
    // A request that gets past the check returns null without asking the heap for an enormous
    // block. The call count then shows which rows got through.
    recorder.fail = true;
    // The largest size that passes: size + ((alignment - 1) | 15) + 0x10001 == SIZE_MAX.
    const size_t largest = SIZE_MAX - MemoryManager::kOverflowMargin - 15;
    struct Case
    {
        size_t size;
        size_t alignment;
        uint32_t options;
        bool overflows;
        // The mode expected on the log entry. The same overflow gives 0x11 normally and 0x200 when
        // the caller accepts null, so it is logged in both cases.
        uint32_t mode;
    };
    // With alignment 32 the sum adds 31 and not 15, sixteen bytes more, so largest - 15 ends one
    // past SIZE_MAX. Alignment 0 makes alignment - 1 wrap to SIZE_MAX, so even 64 bytes overflow.
    // For 48, 47 | 15 is 47 and the size passes the sum, but the alignment is refused.
    const Case cases[] = {
        {SIZE_MAX - 0x100, 16, 0, true, 0x11},
        {SIZE_MAX - 0x100, 16, kAllocateOptionReturnNullIfOutOfMemory, true, 0x200},
        {largest + 1, 16, 0, true, 0x11},
        {largest - 15, 32, 0, true, 0x11},
        {64, 0, 0, true, 0x11},
        {64, 48, 0, true, 0x1}, // rounds to 48, not a power of two
        {largest, 16, kAllocateOptionReturnNullIfOutOfMemory, false, 0},
    };
    // A real block for the reallocation half of the loop. It belongs to the default label, and its
    // bytes must survive all the refused calls.
    void* existing = manager.Allocate(16, 16, kMemDefault, 0, __FILE__, __LINE__);
    Fill(existing, 16, 8);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.size << " alignment " << c.alignment);
        // Allocate and Reallocate have to apply the same check, with the same message and mode.
        for (bool reallocate : {false, true})
        {
            LogCapture capture;
            recorder.calls = 0;
            void* block = reallocate
                              ? manager.Reallocate(existing, c.size, c.alignment, label, c.options, "f", 1)
                              : manager.Allocate(c.size, c.alignment, label, c.options, "f", 1);
            EXPECT_EQ(block, nullptr);
            if (!c.overflows)
            {
                // The row that passes reaches the allocator once. Its failure there is silent
                // because the row asks for null on out of memory.
                EXPECT_EQ(recorder.calls, 1);
                EXPECT_TRUE(capture.entries().empty());
                continue;
            }
            EXPECT_EQ(recorder.calls, 0);
            const std::vector<CapturedLogEntry> entries = capture.entries();
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].mode, c.mode);
            if (c.alignment == 48)
            {
                EXPECT_EQ(entries[0].message, "Memory alignment 48 is not a power of two");
                continue;
            }
            EXPECT_EQ(entries[0].message, "Overflow in memory allocator.");
            EXPECT_EQ(entries[0].file, "");
        }
    }
    EXPECT_TRUE(Holds(existing, 16, 8));
    manager.Free(existing, kMemDefault);
    // The slot has to be released while the recorder still exists, since the manager is shut down
    // later, in TearDown.
    manager.ReleaseCustomLabel(label);
}

// A block made before start-up lives in the bootstrap allocator; after start-up the label's own
// allocator does not know it, so the manager finds the real owner.
TEST_F(MemoryManagerTest, BootstrapBlocksReachTheirOwnerAfterStartUp)
{
    // TempAlloc on a thread without a stack; with a stack, blocks outside it go to its fallback label.
    const MemLabelIdentifier labels[] = {kMemDefaultId, kMemNewDeleteId, kMemBaseObjectId, kMemTempAllocId};
    // Two blocks for each label: one goes through Free and the other through Reallocate after
    // start-up.
    std::vector<void*> freed;
    std::vector<void*> moved;
    for (MemLabelIdentifier label : labels)
    {
        freed.push_back(manager.Allocate(64, 16, MakeMemLabel(label), 0, __FILE__, __LINE__));
        moved.push_back(manager.Allocate(64, 16, MakeMemLabel(label), 0, __FILE__, __LINE__));
        EXPECT_EQ(Owner(freed.back()), manager.GetBootstrapAllocator());
        // The label's number serves as the seed, so the blocks of different labels carry different
        // patterns and a mix-up would be noticed.
        Fill(moved.back(), 64, static_cast<uint32_t>(label));
    }
    StartUp();
    // Started after StartUp, so it covers the frees and reallocations below, which must not log
    // anything.
    LogCapture capture;
    for (size_t i = 0; i < std::size(labels); ++i)
    {
        const MemLabelId label = MakeMemLabel(labels[i]);
        SCOPED_TRACE(labels[i]);
        auto run = [&]
        {
            manager.Free(freed[i], label);
            EXPECT_EQ(Owner(freed[i]), nullptr);
            void* block = manager.Reallocate(moved[i], 128, 16, label, 0, __FILE__, __LINE__);
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(Holds(block, 64, static_cast<uint32_t>(labels[i])));
            // The reallocation also moves the block out of the bootstrap heap, so old blocks leave
            // it as they are resized.
            EXPECT_NE(Owner(block), manager.GetBootstrapAllocator());
            manager.Free(block, label);
        };
        // The starting thread has a stack by now, so the TempAlloc case runs on a worker that
        // never attached.
        if (labels[i] == kMemTempAllocId)
            OnWorkerThread(run);
        else
            run();
    }
    EXPECT_TRUE(capture.entries().empty());
    // The eight blocks made before start-up have been freed or moved, so the bootstrap allocator's
    // registry must have no root left.
    EXPECT_FALSE(static_cast<IphoneNewLabelAllocator*>(manager.GetBootstrapAllocator())->HasRegistryRoot());
}

TEST_F(MemoryManagerTest, StrayFreesAreReportedAndIgnored)
{
    // Memory on the thread's own stack: aligned like a real block, but handed out by no allocator.
    alignas(16) unsigned char local[64] = {};
    {
        LogCapture capture;
        manager.Free(local, kMemDefault);
        EXPECT_TRUE(capture.entries().empty()) << "while bootstrapped, an unknown pointer is left alone";
    }
    StartUp();
    // A live block that the rows point into. It must come through each refused free with its bytes
    // and its owner unchanged.
    unsigned char* block =
        static_cast<unsigned char*>(manager.Allocate(64, 16, kMemDefault, 0, __FILE__, __LINE__));
    ASSERT_NE(block, nullptr);
    Fill(block, 64, 5);
    struct Case
    {
        void* pointer;
        MemLabelIdentifier label;
        std::string message;
        // False unless a row says otherwise, so just the row that needs a thread without a stack
        // names it.
        bool onWorker = false;
    };
    const char* unknown = "Freeing unknown memory pointer %p under label %s; ignored";
    // Two texts are possible. When no allocator claims the pointer the manager reports it under
    // the label's name; when one claims it but it is not a block start, that allocator refuses it
    // and the text carries the allocator's name.
    const Case cases[] = {
        {local, kMemDefaultId, Format(unknown, local, "Default")},
        {local, kMemNewDeleteId, Format(unknown, local, "NewDelete")},
        // A thread without a stack: the pointer is looked for under TempOverflow, then everywhere.
        {local, kMemTempAllocId, Format(unknown, local, "TempAlloc"), true},
        {block + 32, kMemDefaultId, Format(unknown, block + 32, "Default")},
        // Within the first slot of a live block the owner is found, and refuses what is not a start.
        {block + 4, kMemDefaultId,
         Format("Freeing memory pointer %p not owned by allocator %s; ignored", block + 4, "ALLOC_DEFAULT")},
        // TempOverflow frees straight through its allocator, which checks the pointer itself.
        {local, kMemTempOverflowId,
         Format("Freeing memory pointer %p not owned by allocator %s; ignored", local, "ALLOC_DEFAULT")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        LogCapture capture;
        if (c.onWorker)
            OnWorkerThread([&] { manager.Free(c.pointer, MakeMemLabel(c.label)); });
        else
            manager.Free(c.pointer, MakeMemLabel(c.label));
        const std::vector<CapturedLogEntry> entries = capture.entries();
        // Exactly one entry: a pointer refused at one level must not be reported again by another.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, c.message);
        EXPECT_EQ(entries[0].type, kLogTypeError);
        EXPECT_TRUE(Holds(block, 64, 5));
        EXPECT_STREQ(OwnerName(block), "ALLOC_DEFAULT");
    }
    {
        LogCapture capture;
        // Reallocating an unknown pointer returns null and does not fall back to a fresh block,
        // because there is no known old size to copy.
        EXPECT_EQ(manager.Reallocate(local, 100, 16, kMemDefault, 0, "f", 1), nullptr);
        const std::string message =
            Format("Reallocating unknown memory pointer %p under label %s; returning null", local, "Default");
        EXPECT_EQ(capture.Count(message.c_str()), 1u);
    }
    manager.Free(block, kMemDefault);
    LogCapture capture;
    // Once freed, the block is no longer owned by an allocator, so a second free looks like that
    // of an unknown pointer.
    manager.Free(block, kMemDefault);
    EXPECT_EQ(capture.Count("Freeing unknown memory pointer"), 1u) << "a double free";
}

// Under every label with an allocator of its own kind, a small (size-class) and a large (system-heap)
// block: an interior free, a foreign free, a foreign reallocation, a double free and a reallocation
// after the free are each logged once and change nothing; the one real free is silent.
TEST_F(MemoryManagerTest, EveryLabelRefusesInteriorForeignAndDoubleFrees)
{
    StartUp();
    alignas(16) unsigned char local[64] = {};
    // TempOverflow is added by hand; the loop then takes each label from kMemRegularLabelsId up to
    // the end of the built-in ones, leaving the custom slots out.
    std::vector<int32_t> labels{kMemTempOverflowId};
    for (int32_t id = kMemRegularLabelsId; id < kMemLabelCount; ++id)
        labels.push_back(id);
    for (const int32_t id : labels)
    {
        const MemLabelId label = MakeMemLabel(id);
        // Each size reaches a different part of the allocator, and each part has its own way of
        // recognising a block start.
        for (const size_t size : {size_t(64), size_t(100000)})
        {
            SCOPED_TRACE(testing::Message() << GetMemLabelName(label) << ", " << size << " bytes");
            unsigned char* block =
                static_cast<unsigned char*>(manager.Allocate(size, 16, label, 0, __FILE__, __LINE__));
            ASSERT_NE(block, nullptr);
            Fill(block, 64, 7);
            // Read while the block is alive, so it is included. The refused calls must leave this
            // value and the one real free must lower it by one.
            const int64_t live = manager.GetLiveAllocationCount(label);
            // Reads the count afresh on each call, so it serves both before and after the real
            // free. The capture's own allocations do not disturb it, because they go to the
            // process-wide manager and not to the fixture's.
            const auto refusedOnce = [&](auto&& misuse)
            {
                const int64_t before = manager.GetLiveAllocationCount(label);
                LogCapture capture;
                misuse();
                const std::vector<CapturedLogEntry> entries = capture.entries();
                ASSERT_EQ(entries.size(), 1u);
                EXPECT_EQ(entries[0].type, kLogTypeError);
                EXPECT_EQ(manager.GetLiveAllocationCount(label), before);
            };
            refusedOnce([&] { manager.Free(block + 16, label); });
            refusedOnce([&] { manager.Free(local, label); });
            refusedOnce([&] { EXPECT_EQ(manager.Reallocate(local, 100, 16, label, 0, "f", 1), nullptr); });
            EXPECT_TRUE(Holds(block, 64, 7));
            {
                LogCapture capture;
                manager.Free(block, label);
                EXPECT_TRUE(capture.entries().empty());
            }
            EXPECT_EQ(manager.GetLiveAllocationCount(label), live - 1);
            // Nothing is allocated from this manager between the real free and these two calls.
            // Otherwise the address could be handed out again and would then name a live block.
            refusedOnce([&] { manager.Free(block, label); });
            refusedOnce([&] { EXPECT_EQ(manager.Reallocate(block, 100, 16, label, 0, "f", 1), nullptr); });
        }
    }
}

// The out-of-memory report has a text about the request and then one line for each listed
// allocator. The rows vary the length of the file name to make the whole report fit, the overview
// run out of room, or the text itself be too long.
TEST_F(MemoryManagerTest, OutOfMemoryReportListsTheAllocatorsInCreationOrder)
{
    StartUp();
    // Reached through a custom label and therefore not part of the list, so its name is absent
    // from the expected overview.
    RecordingAllocator failing(*manager.GetAllocator(kMemDefault), "failing");
    failing.fail = true;
    const MemLabelId label = manager.RegisterCustomLabel(&failing);
    ASSERT_NE(label, kMemLabelInvalid);
    // Gives the ALLOC_GAMEOBJECT line known figures that can be looked up in the report.
    void* gameObject = manager.Allocate(1000, 16, kMemBaseObject, 0, __FILE__, __LINE__);

    const char* const names[] = {"ALLOC_DEFAULT",  "ALLOC_TEMP_JOB",   "ALLOC_TEMP_BACKGROUND_JOB",
                                 "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX",
                                 "ALLOC_PROFILER", "ALLOC_TEMP_THREAD"};
    // The loops below index both the names and the allocators by position, so a count that differs
    // has to stop the test.
    ASSERT_EQ(manager.GetAllocatorCount(), std::size(names));
    // The first four lines do not change while the report runs (its buffer is on the thread's stack).
    std::string lines[4];
    for (size_t i = 0; i < std::size(lines); ++i)
    {
        const BaseAllocator* allocator = manager.GetListedAllocator(i);
        char line[256];
        snprintf(line, sizeof(line), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n",
                 allocator->GetName(), allocator->GetAllocatedMemorySize(),
                 allocator->GetPeakAllocatedMemorySize(), allocator->GetReservedMemorySize());
        lines[i] = line;
    }
    ASSERT_GT(lines[2].size(), lines[3].size());

    const std::string prefix = "Could not allocate memory: System out of memory!\n"
                               "Trying to allocate: 100B with 16 alignment. MemoryLabel: Custom\n"
                               "Allocation happened at: Line:42 in ";
    // Leaves room for lines 0, 1 and 3 only: the overview stops at line 2, the first that does not fit.
    const size_t room = lines[0].size() + lines[1].size() + lines[3].size();
    const std::string tightFile(MemoryManager::kOutOfMemoryBufferSize - 18 - room - prefix.size() - 1, 'y');
    const std::string longFile(40000, 'x');
    struct Case
    {
        const char* file;
        std::string text;
        // How many allocator lines the report must hold: eight when there is room, two in the
        // tight row.
        size_t listed;
    };
    const Case cases[] = {
        {"Widget.cpp", prefix + "Widget.cpp\n", std::size(names)},
        {tightFile.c_str(), prefix + tightFile + "\n", 2},
        // A text that does not fit the buffer shrinks to its first line.
        {longFile.c_str(), "Could not allocate memory: System out of memory!\n", std::size(names)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.listed);
        LogCapture capture;
        // Asked for with alignment 8 but reported as 16, since the manager raises the alignment
        // before the request is made.
        EXPECT_EQ(manager.Allocate(100, 8, label, 0, c.file, 42), nullptr);
        const std::vector<CapturedLogEntry> entries = capture.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].mode, 0x8011u);
        EXPECT_EQ(entries[0].file, "");
        const std::string& message = entries[0].message;
        const std::string heading = c.text + "Memory overview\n\n";
        // On a mismatch just the first 300 characters are printed, because a report can be very
        // long.
        ASSERT_EQ(message.compare(0, heading.size(), heading), 0) << message.substr(0, 300);
        std::string rest = message.substr(heading.size());
        for (size_t i = 0; i < c.listed; ++i)
        {
            std::string listed;
            size_t used = 0;
            // Each call removes one line, so the names have to come in the same order as the list.
            ASSERT_TRUE(TakeOverviewLine(rest, listed, used)) << rest;
            EXPECT_EQ(listed, names[i]);
        }
        EXPECT_EQ(rest, "");
        // ALLOC_GAMEOBJECT is the fifth name, so the tight row with its two lines cannot contain
        // it.
        if (c.listed == std::size(names))
        {
            EXPECT_NE(message.find("[ ALLOC_GAMEOBJECT ] used: 1000B | peak: 1000B | reserved: 1023B \n"),
                      std::string::npos);
        }
    }
    {
        LogCapture capture;
        // The same failing allocator, but with the option that accepts null the report is not
        // written at all.
        EXPECT_EQ(manager.Allocate(100, 16, label, kAllocateOptionReturnNullIfOutOfMemory, "f", 1), nullptr);
        EXPECT_TRUE(capture.entries().empty()) << "the caller accepts failure";
    }
    manager.Free(gameObject, kMemBaseObject);
    // The label is released before the allocator behind it goes out of scope.
    manager.ReleaseCustomLabel(label);
}

// Without room for the report under TempAlloc the text goes out from a small stack buffer, and the
// overview is left out.
TEST_F(MemoryManagerTest, OutOfMemoryReportWithoutAHeapBufferHasNoOverview)
{
    StartUp();
    RecordingAllocator failing(*manager.GetAllocator(kMemDefault), "failing");
    failing.fail = true;
    // On a thread without a stack TempAlloc is served by TempOverflow. With that label failing,
    // both the test's request and the request for the report buffer are refused.
    BaseAllocator* previous = manager.ReplaceLabelAllocator(kMemTempOverflow, &failing);
    // An unattached worker is essential: the main thread has a stack that could supply the report
    // buffer, and the overview would then appear.
    OnWorkerThread(
        [&]
        {
            LogCapture capture;
            EXPECT_EQ(manager.Allocate(64, 16, kMemTempOverflow, 0, "Scratch.cpp", 7), nullptr);
            const std::vector<CapturedLogEntry> entries = capture.entries();
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].message,
                      "Could not allocate memory: System out of memory!\n"
                      "Trying to allocate: 64B with 16 alignment. MemoryLabel: TempOverflow\n"
                      "Allocation happened at: Line:7 in Scratch.cpp\n");
            EXPECT_EQ(entries[0].mode, 0x8011u);
        });
    // Put back before the local allocator is destroyed; TearDown still has to shut the manager
    // down.
    manager.ReplaceLabelAllocator(kMemTempOverflow, previous);
}

TEST_F(MemoryManagerTest, FrameMaintenanceReachesEveryListedAllocator)
{
    StartUp();
    // Kept alive over the frames below, so that the job allocator has something old to complain
    // about.
    void* job = manager.Allocate(100, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__);
    ASSERT_NE(job, nullptr);
    LogCapture capture;
    for (int frame = 0; frame < 4; ++frame)
        manager.FrameMaintenance(false);
    // One warning over four calls, so it is not repeated on each frame.
    EXPECT_EQ(capture.Count("JobTempAlloc has allocations that are more than 4 frames old"), 1u);
    // The warning does not release the block. It remains the caller's to free.
    manager.Free(job, kMemTempJobAlloc);
}

// Walks the table of custom labels through unbound, full, partly released and reused slots, then
// checks that a block is found through a bound slot.
TEST_F(MemoryManagerTest, CustomLabelsBindAllocatorsToFreeSlots)
{
    StartUp();
    // The first and last custom slot, the number just past the end and a negative one. Without a
    // registered allocator each lookup gives null. The casts give the braced list a single element
    // type, which the loop needs.
    for (int32_t id :
         {int32_t(kMemFirstCustomLabelId), kMemLabelIdentifierEnd - 1, int32_t(kMemLabelIdentifierEnd), -1})
        EXPECT_EQ(manager.GetAllocator(MakeMemLabel(id)), nullptr) << id;
    {
        LogCapture capture;
        // A label without an allocator is reported as such, and the out-of-memory text must not
        // appear for it.
        EXPECT_EQ(manager.Allocate(16, 16, MakeMemLabel(kMemFirstCustomLabelId), 0, "f", 1), nullptr);
        EXPECT_EQ(capture.Count("which has no allocator"), 1u);
        EXPECT_EQ(capture.Count("Could not allocate memory"), 0u);
    }

    // Declared before the recorder that refers to it, so it is destroyed after it. Neither is
    // listed in the manager; the custom label is the sole way to reach them.
    DurezDefaultAllocator<LowLevelAllocator> inner("custom");
    RecordingAllocator custom(inner, "custom");
    std::vector<MemLabelId> labels;
    // Registers one allocator under each slot until the table is full. The first registration gets
    // the lowest slot and the last one the highest.
    for (int i = 0; i < kMemCustomLabelCount; ++i)
        labels.push_back(manager.RegisterCustomLabel(&custom));
    EXPECT_EQ(labels.front().identifier, kMemFirstCustomLabelId);
    EXPECT_EQ(labels.back().identifier, kMemLabelIdentifierEnd - 1);
    {
        LogCapture capture;
        // With no slot left, registering gives the invalid label and one message, and existing
        // bindings stay in place.
        EXPECT_EQ(manager.RegisterCustomLabel(&custom), kMemLabelInvalid);
        EXPECT_EQ(capture.Count("custom memory labels are in use"), 1u);
    }
    // Starts at 1 so that slot 0 stays bound for the allocation further down.
    for (size_t i = 1; i < labels.size(); ++i)
        EXPECT_TRUE(manager.ReleaseCustomLabel(labels[i]));
    EXPECT_FALSE(manager.ReleaseCustomLabel(labels[1])) << "already free";
    // The last slot released was labels.back(), so that is the one expected back. The registration
    // also means it has to be released again below.
    EXPECT_EQ(manager.RegisterCustomLabel(&custom), labels.back()) << "the last freed slot is reused first";

    void* block = manager.Allocate(48, 16, labels[0], 0, "f", 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(custom.calls, 1);
    EXPECT_EQ(Owner(block), &custom) << "found through the custom table";
    manager.Free(block, kMemDefault); // the wrong label: freed through its owner
    // The count is read from the inner allocator, which shows that the free under the default
    // label really reached it.
    EXPECT_EQ(inner.GetNumberOfAllocations(), 0u);
    manager.ReleaseCustomLabel(labels[0]);
    manager.ReleaseCustomLabel(labels.back());
    EXPECT_EQ(manager.GetAllocator(labels[0]), nullptr);
}

// Detaching the starting thread tears down the label allocators but leaves the manager able to
// serve requests, so code that runs very late can still allocate and free.
TEST_F(MemoryManagerTest, ShutdownReturnsEveryLabelToTheBootstrapAllocator)
{
    StartUp();
    void* block = manager.Allocate(32, 16, kMemDefault, 0, __FILE__, __LINE__);
    manager.Free(block, kMemDefault);
    // The block was freed just before, so no block of this test outlives its allocator.
    manager.DetachThread();
    EXPECT_FALSE(manager.IsInitialized());
    // Temporary allocations stay possible although the list of allocators is now empty.
    EXPECT_TRUE(manager.IsThreadTempReady());
    EXPECT_EQ(manager.GetAllocatorCount(), 0u);
    for (MemLabelIdentifier label : {kMemTempAllocId, kMemDefaultId, kMemNewDeleteId, kMemTextureId})
        EXPECT_EQ(manager.GetAllocator(MakeMemLabel(label)), manager.GetBootstrapAllocator()) << label;
    // Allocates after shutdown, and the free that follows has to work as well.
    block = manager.Allocate(32, 16, kMemDefault, 0, __FILE__, __LINE__);
    EXPECT_EQ(Owner(block), manager.GetBootstrapAllocator());
    manager.Free(block, kMemDefault);
    // A second attach does not rebuild the allocators. The thread is attached again, though, and
    // TearDown detaches it once more.
    manager.AttachThread(MemoryManager::kMainThreadTempSize);
    EXPECT_FALSE(manager.IsInitialized()) << "the set-up runs once";
}

// The entries behind operator new change the request before it reaches the allocator, and the
// recorder shows what arrives. The second half of each round makes the same request fail.
TEST_F(MemoryManagerTest, OperatorNewEntriesAskForTheirSizeUnderNewDelete)
{
    StartUp();
    BaseAllocator* newDelete = manager.GetAllocator(kMemNewDelete);
    RecordingAllocator recorder(*newDelete);
    ASSERT_EQ(manager.ReplaceLabelAllocator(kMemNewDelete, &recorder), newDelete);
    struct Case
    {
        // A member pointer, so one table can drive the four entry points.
        void* (MemoryManager::*entry)(size_t, size_t);
        size_t size;
        size_t alignment;
        size_t requested;
        size_t requestedAlignment;
        const char* file;
    };
    // Size 0 becomes 4 in the throwing forms and 1 in the no-throw forms. Other sizes are kept, so
    // 3 stays 3, while alignment 8 is raised to 16 and 128 is kept.
    const Case cases[] = {
        {&MemoryManager::OperatorNew, 0, 16, 4, 16, "Overloaded New"},
        {&MemoryManager::OperatorNewArray, 0, 16, 4, 16, "Overloaded New[]"},
        {&MemoryManager::OperatorNewNoThrow, 0, 16, 1, 16, "Overloaded New"},
        {&MemoryManager::OperatorNewArrayNoThrow, 0, 16, 1, 16, "Overloaded New[]"},
        {&MemoryManager::OperatorNew, 3, 8, 3, 16, "Overloaded New"},
        {&MemoryManager::OperatorNew, 100, 128, 100, 128, "Overloaded New"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.size << " " << c.alignment);
        recorder.fail = false;
        void* block = (manager.*c.entry)(c.size, c.alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(recorder.lastSize, c.requested);
        EXPECT_EQ(recorder.lastAlignment, c.requestedAlignment);
        EXPECT_EQ(Address(block) % c.requestedAlignment, 0u);
        manager.OperatorDelete(block);
        // Asked of the allocator behind the recorder, which would still claim the block had the
        // delete not reached it.
        EXPECT_FALSE(newDelete->OwnsPointer(block));

        recorder.fail = true;
        LogCapture capture;
        // The member functions return null on failure, including those for the throwing operators.
        // Turning null into bad_alloc is left to the global operators.
        EXPECT_EQ((manager.*c.entry)(c.size, c.alignment), nullptr);
        char where[128];
        // The report must show the adjusted size and alignment. For a request of 0 bytes through
        // OperatorNew it says 4B with 16 alignment.
        snprintf(where, sizeof(where),
                 "Trying to allocate: %zuB with %zu alignment. MemoryLabel: NewDelete\n"
                 "Allocation happened at: Line:0 in %s\n",
                 c.requested, c.requestedAlignment, c.file);
        EXPECT_EQ(capture.Count(where), 1u);
    }
    manager.ReplaceLabelAllocator(kMemNewDelete, newDelete);
}

// In this mode there are no label allocators: one heap serves the labels, attaching does not start
// anything up, and the general checks still apply.
TEST_F(MemoryManagerTest, PlainMallocModeServesEveryLabelFromTheSystemHeap)
{
    // A separate manager, built in the other mode. The fixture's own manager stays unstarted in
    // this test.
    MemoryManager plain(MemoryManager::HeapMode::kPlainMalloc);
    plain.AttachThread(MemoryManager::kMainThreadTempSize);
    EXPECT_FALSE(plain.IsInitialized());
    BaseAllocator* heap = plain.GetBootstrapAllocator();
    for (MemLabelIdentifier label : {kMemTempAllocId, kMemDefaultId, kMemNewDeleteId, kMemBaseObjectId})
    {
        SCOPED_TRACE(label);
        // A zero-size request still needs a real block. The one byte written below must fit and
        // must survive the reallocation to 4000.
        void* block = plain.Allocate(0, 64, MakeMemLabel(label), 0, __FILE__, __LINE__);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Address(block) % 64, 0u);
        EXPECT_EQ(plain.FindAllocator(block), heap);
        Fill(block, 1, 9);
        block = plain.Reallocate(block, 4000, 16, MakeMemLabel(label), 0, __FILE__, __LINE__);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(Holds(block, 1, 9));
        plain.Free(block, MakeMemLabel(label));
    }
    LogCapture capture;
    // The overflow check belongs to the manager and not to the label allocators, so it holds here
    // too.
    EXPECT_EQ(plain.Allocate(SIZE_MAX - 0x100, 16, kMemDefault, 0, "f", 1), nullptr);
    EXPECT_EQ(capture.Count("Overflow in memory allocator."), 1u);
    // TearDown looks after the fixture's manager alone, so this one is detached by hand.
    plain.DetachThread();
}

TEST(GlobalNewDelete, GoesThroughTheMemoryManager)
{
    // The volatile keeps the compiler from knowing the value, so it cannot warn about the
    // impossible size or drop the allocation.
    volatile size_t huge = SIZE_MAX - 0x100;
    {
        LogCapture capture;
        // The throwing forms turn the manager's null into bad_alloc, and the no-throw forms below
        // pass the null on. Each of the four calls logs the overflow once.
        EXPECT_THROW(static_cast<void>(::operator new(huge)), std::bad_alloc);
        EXPECT_THROW(static_cast<void>(::operator new[](huge)), std::bad_alloc);
        EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
        EXPECT_EQ(::operator new[](huge, std::align_val_t(64), std::nothrow), nullptr);
        EXPECT_EQ(capture.Count("Overflow in memory allocator."), 4u);
    }
    // Memory from the aligned form is given back through the aligned delete with the same
    // alignment, as the language requires.
    void* aligned = ::operator new(100, std::align_val_t(256));
    EXPECT_EQ(Address(aligned) % 256, 0u);
    ::operator delete(aligned, std::align_val_t(256));
    // Zero-size requests must give non-null pointers that differ while both are live.
    void* first = ::operator new(0);
    void* second = ::operator new[](0);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(first, second);
    ::operator delete(first);
    ::operator delete[](second);
    ::operator delete(nullptr);
}

// Eight attached threads allocate under several labels and hand their blocks to a neighbour, who
// reallocates some and frees all of them under another label than the one they were made with.
// TempAlloc blocks live on the thread's own stack, so their thread frees them itself.
TEST_F(MemoryManagerTest, EightThreadsShareTheLabelMap)
{
    StartUp();
    const auto before = Holdings();
    constexpr int kThreads = 8;
    constexpr int kBlocks = 400;
    const MemLabelIdentifier labels[] = {kMemDefaultId, kMemNewDeleteId, kMemBaseObjectId,
                                         kMemTextureId, kMemTempAllocId, kMemProfilerId};
    using Block = SeededBlock;
    // One list for each thread. A thread writes its own list before the barrier and its neighbour
    // reads it afterwards, so no lock is needed. The failure counters are likewise written by
    // their own thread alone.
    std::vector<std::vector<Block>> handOver(kThreads);
    std::vector<int> failures(kThreads, 0);
    std::barrier sync(kThreads);
    auto work = [&](int thread)
    {
        manager.AttachThread(0x10000);
        // The seed depends just on the thread number, giving 3, 10, 17 and so on, so each thread
        // makes the same choices on every run.
        std::mt19937 random(static_cast<uint32_t>(thread) * 7 + 3);
        std::vector<Block> mine;
        std::vector<Block> temporary;
        for (int i = 0; i < kBlocks; ++i)
        {
            const MemLabelId label = MakeMemLabel(labels[random() % std::size(labels)]);
            Block block{nullptr, 1 + random() % 600, static_cast<uint32_t>(random())};
            block.pointer = manager.Allocate(block.size, 16, label, 0, __FILE__, __LINE__);
            if (block.pointer == nullptr)
            {
                ++failures[thread];
                // A failed allocation is counted and left out of the lists, since there is nothing
                // to fill or free.
                continue;
            }
            Fill(block.pointer, block.size, block.seed);
            (label == kMemTempAlloc ? temporary : mine).push_back(block);
        }
        // Published before the barrier. The copy holds the same pointers, and from here on the
        // neighbour owns the blocks.
        handOver[thread] = mine;
        // Waits until each thread has published its list. Without this a neighbour could read a
        // list that is still being written.
        sync.arrive_and_wait();
        // Each list has exactly one reader: thread 0 takes that of thread 1, and thread 7 that of
        // thread 0.
        for (Block block : handOver[(thread + 1) % kThreads])
        {
            // Chosen at random and so often not the label the block was made with; the manager has
            // to find the real owner by the pointer.
            MemLabelId label = MakeMemLabel(labels[random() % std::size(labels)]);
            // TempAlloc is swapped for the default label, because these blocks do not belong to
            // the stack of the thread that frees them.
            label = label == kMemTempAlloc ? kMemDefault : label;
            if (!Holds(block.pointer, block.size, block.seed))
                ++failures[thread];
            if (random() % 3 == 0)
            {
                const size_t size = 1 + random() % 900;
                void* moved = manager.Reallocate(block.pointer, size, 16, label, 0, __FILE__, __LINE__);
                // The smaller of the old and the new size is what a reallocation has to preserve.
                // A block cut from 500 to 200 bytes is checked over 200.
                if (moved == nullptr || !Holds(moved, size < block.size ? size : block.size, block.seed))
                    ++failures[thread];
                block.pointer = moved;
            }
            manager.Free(block.pointer, label);
        }
        // Newest first, which is the order a stack gives its blocks back in.
        for (auto it = temporary.rbegin(); it != temporary.rend(); ++it)
        {
            if (!Holds(it->pointer, it->size, it->seed))
                ++failures[thread];
            manager.Free(it->pointer, kMemTempAlloc);
        }
        // Comes after the temporary blocks are freed, because their stack belongs to this
        // attachment.
        manager.DetachThread();
    };
    LogCapture capture;
    RunOnThreads(kThreads, work);
    ExpectNoFailures(failures);
    EXPECT_TRUE(capture.entries().empty());
    const auto after = Holdings();
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_EQ(after[i].first, before[i].first) << manager.GetListedAllocator(i)->GetName();
        // The bookkeeping has to match as well, so what the threads' caches held must have gone
        // back when they detached.
        EXPECT_EQ(after[i].second, before[i].second) << manager.GetListedAllocator(i)->GetName();
    }
}

namespace
{
// Frees its blocks under String when its thread ends. It is made before the thread's first allocator
// cache, so its destructor runs after the thread's caches went back, as a static destructor runs after
// the main thread's at process exit. The first block is freed a second time, as an object that is
// torn down twice frees it.
struct FreedAtThreadExit
{
    // Filled in by the thread after construction. The manager must outlive the thread, which the
    // join in the test ensures.
    MemoryManager* manager = nullptr;
    std::vector<SeededBlock> blocks;
    int* changed = nullptr; // blocks whose bytes changed before their free
    ~FreedAtThreadExit()
    {
        for (const SeededBlock& block : blocks)
        {
            if (!Holds(block.pointer, block.size, block.seed))
                ++*changed;
            manager->Free(block.pointer, kMemString);
        }
        // front() on an empty vector is undefined, so a thread that stopped before its first block
        // must skip the repeated free.
        if (!blocks.empty())
            manager->Free(blocks.front().pointer, kMemString);
    }
};
} // namespace

// Blocks of an attached thread freed after its caches went back (on the thread itself, the way exit
// frees them) and from the main thread after it detached and ended: each is freed exactly once and
// silently, whatever served it (size classes, the system heap); the second free of a block is refused
// once, and its slot is not handed out twice afterwards.
TEST_F(MemoryManagerTest, FreesAfterAThreadsCachesWentBackFreeEachBlockOnce)
{
    StartUp();
    const auto before = Holdings();
    const int64_t live = manager.GetLiveAllocationCount(kMemString);
    // Sizes on both sides of the size-class limit, including the limit itself and one byte more,
    // so both kinds of block are freed late.
    const size_t sizes[] = {24, 1, 100, 2560, kMaxSizeClassBlock, kMaxSizeClassBlock + 1, 100000};
    int changed = 0;
    std::vector<SeededBlock> handOver;
    LogCapture capture;
    std::thread(
        [&]
        {
            // Constructed when control first gets here. Moved below the attach, it could be
            // destroyed before the caches go back, and the late path would no longer be tested.
            thread_local FreedAtThreadExit late;
            late.manager = &manager;
            late.changed = &changed;
            manager.AttachThread(0x10000);
            // Raised before each use, so the fourteen blocks carry the seeds 2 to 15 and no two
            // share a pattern.
            uint32_t seed = 1;
            // The first list is freed by this thread as it ends, the second by the main thread
            // after the join.
            for (std::vector<SeededBlock>* list : {&late.blocks, &handOver})
            {
                for (const size_t size : sizes)
                {
                    SeededBlock block{manager.Allocate(size, 16, kMemString, 0, __FILE__, __LINE__), size,
                                      ++seed};
                    ASSERT_NE(block.pointer, nullptr) << size;
                    Fill(block.pointer, block.size, block.seed);
                    list->push_back(block);
                }
            }
            // Detached while fourteen blocks are still live; their frees come after the thread's
            // caches are gone.
            manager.DetachThread();
        })
        .join();
    // The join returns after the thread's thread-local objects are destroyed, so the counter and
    // the log already include the late frees.
    EXPECT_EQ(changed, 0);
    for (const SeededBlock& block : handOver)
    {
        EXPECT_TRUE(Holds(block.pointer, block.size, block.seed)) << block.size;
        manager.Free(block.pointer, kMemString);
    }
    // A second free taken as a first would have put the slot on a free list twice: stop before any
    // allocation walks such a list.
    ASSERT_EQ(capture.Count("Freeing unknown memory pointer"), 1u) << "the second free alone";
    EXPECT_EQ(capture.entries().size(), 1u);
    // The refused second free must not lower the count; otherwise it would end one below the
    // baseline.
    EXPECT_EQ(manager.GetLiveAllocationCount(kMemString), live);
    EXPECT_EQ(Holdings(), before);
    // Every free slot of the twice-freed block's class is handed out once.
    std::vector<void*> again;
    for (int i = 0; i < 1000; ++i)
        again.push_back(manager.Allocate(sizes[0], 16, kMemString, 0, __FILE__, __LINE__));
    // Sorted as a copy, because the original list is still needed for the frees. A repeated
    // address would end up next to its twin, and unique would then return something before the
    // end.
    std::vector<void*> distinct = again;
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << "a slot handed out twice";
    for (void* block : again)
        manager.Free(block, kMemString);
    EXPECT_EQ(Holdings(), before);
}

namespace
{
// The position in the result is the label's number, which the comparison below uses for indexing.
// Custom labels are not part of it.
std::vector<int64_t> LiveCounts(const MemoryManager& manager)
{
    std::vector<int64_t> counts;
    for (int32_t id = 0; id < kMemLabelCount; ++id)
        counts.push_back(manager.GetLiveAllocationCount(MakeMemLabel(id)));
    return counts;
}

// Every label's count against a baseline, with the expected changes; reports the labels that differ.
void ExpectLiveCounts(const MemoryManager& manager, const std::vector<int64_t>& base,
                      std::initializer_list<std::pair<MemLabelIdentifier, int64_t>> changes)
{
    // Changes are added to a copy of the baseline, so labels that are not named must have kept
    // their count. The identifiers are used as indexes and must lie below kMemLabelCount.
    std::vector<int64_t> expected = base;
    for (const auto& [label, change] : changes)
        expected[static_cast<size_t>(label)] += change;
    const std::vector<int64_t> counts = LiveCounts(manager);
    for (int32_t id = 0; id < kMemLabelCount; ++id)
        EXPECT_EQ(counts[static_cast<size_t>(id)], expected[static_cast<size_t>(id)])
            << GetMemLabelName(MakeMemLabel(id));
}

// The live counts are kept the same way whether the label map is in force or every label is
// served by plain malloc (the sanitizer builds' mode).
class LiveCountTest : public ::testing::TestWithParam<MemoryManager::HeapMode>
{
protected:
    // Attached in the constructor, so the manager is ready in either mode before a test takes its
    // baseline. The destructor detaches the same thread.
    LiveCountTest() : manager(GetParam()) { manager.AttachThread(MemoryManager::kMainThreadTempSize); }
    ~LiveCountTest() override { manager.DetachThread(); }

    void* Allocate(size_t size, MemLabelId label)
    {
        return manager.Allocate(size, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    }

    MemoryManager manager;
};
} // namespace

TEST_P(LiveCountTest, CountFollowsAllocateReallocateAndFree)
{
    // Taken after the attach, which may itself leave blocks live under some labels.
    const std::vector<int64_t> base = LiveCounts(manager);
    void* a = Allocate(40, kMemDefault);
    void* b = Allocate(4000, kMemDefault);
    void* object = manager.OperatorNew(24);
    void* temp = Allocate(64, kMemTempAlloc);
    // Bigger than the main thread's stack: served by the stack's fallback label.
    void* bigTemp = Allocate(2 * MemoryManager::kMainThreadTempSize, kMemTempAlloc);
    void* fromNull = manager.Reallocate(nullptr, 32, 16, kMemBaseObject, 0, __FILE__, __LINE__);
    ASSERT_TRUE(a && b && object && temp && bigTemp && fromNull);
    // Under the label map the stack passes it to TempJobAlloc, which passes it to TempOverflow; each
    // asks the manager, so each label counts it.
    const int64_t passedOn = manager.IsPlainMalloc() ? 0 : 1;
    // The two default blocks give 2, and the small and the oversized temporary block give 2 under
    // TempAlloc. The oversized one adds one more to each label it is passed through.
    ExpectLiveCounts(manager, base,
                     {{kMemDefaultId, 2},
                      {kMemNewDeleteId, 1},
                      {kMemTempAllocId, 2},
                      {kMemTempJobAllocId, passedOn},
                      {kMemTempOverflowId, passedOn},
                      {kMemBaseObjectId, 1}});

    // A reallocation keeps its block counted once, wherever the block moves.
    a = manager.Reallocate(a, 100000, 16, kMemDefault, 0, __FILE__, __LINE__);
    fromNull = manager.Reallocate(fromNull, 5000, 64, kMemBaseObject, 0, __FILE__, __LINE__);
    ASSERT_TRUE(a && fromNull);
    // Growing from 40 to 100000 bytes may change the block's place but not its count, so a and b
    // still make 2.
    EXPECT_EQ(manager.GetLiveAllocationCount(kMemDefault), base[kMemDefaultId] + 2);
    EXPECT_EQ(manager.GetLiveAllocationCount(kMemBaseObject), base[kMemBaseObjectId] + 1);
    // Freeing b by size 0 takes the default label from 2 above the baseline to 1.
    EXPECT_EQ(manager.Reallocate(b, 0, 16, kMemDefault, 0, __FILE__, __LINE__), nullptr) << "size 0 frees";
    EXPECT_EQ(manager.GetLiveAllocationCount(kMemDefault), base[kMemDefaultId] + 1);
    // Out of the thread's stack into its fallback: still one TempAlloc block.
    temp = manager.Reallocate(temp, 2 * MemoryManager::kMainThreadTempSize, 16, kMemTempAlloc, 0, __FILE__,
                              __LINE__);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(manager.GetLiveAllocationCount(kMemTempAlloc), base[kMemTempAllocId] + 2);
    // Both temporary blocks now live outside the stack, so under the label map TempJobAlloc counts
    // two and otherwise none.
    EXPECT_EQ(manager.GetLiveAllocationCount(kMemTempJobAlloc), base[kMemTempJobAllocId] + 2 * passedOn);

    // Requests that fail count nothing.
    LogCapture capture;
    EXPECT_EQ(manager.Allocate(SIZE_MAX - 0x100, 16, kMemDefault, 0, "f", 1), nullptr);
    // A refused reallocation leaves the old block live, so a is still counted and is freed below.
    EXPECT_EQ(manager.Reallocate(a, SIZE_MAX - 0x100, 16, kMemDefault, 0, "f", 1), nullptr);
    manager.Free(nullptr, kMemDefault);

    manager.Free(bigTemp, kMemTempAlloc);
    manager.Free(temp, kMemTempAlloc);
    manager.OperatorDelete(object);
    manager.Free(a, kMemDefault);
    manager.Free(fromNull, kMemBaseObject);
    // An empty list of changes means that each label must be back at its baseline.
    ExpectLiveCounts(manager, base, {});
}

// Counts follow the label the caller names: a block freed under another label than it was made
// under stays on the first and comes off the second.
TEST_P(LiveCountTest, FreeUnderAnotherLabelMovesTheCount)
{
    const std::vector<int64_t> base = LiveCounts(manager);
    void* block = Allocate(48, kMemDefault);
    ASSERT_NE(block, nullptr);
    manager.Free(block, kMemBaseObject);
    // The two errors cancel in the sum over the labels. A single label can go below its baseline,
    // which is one reason the counts are signed.
    ExpectLiveCounts(manager, base, {{kMemDefaultId, 1}, {kMemBaseObjectId, -1}});
}

TEST_P(LiveCountTest, CustomAndUnknownLabelsCountNothing)
{
    // Numbers outside the counted labels must read as 0 and not index past the counters: one below
    // the range, a custom slot and one past the end.
    for (int32_t id : {-1, int32_t(kMemFirstCustomLabelId), int32_t(kMemLabelIdentifierEnd)})
        EXPECT_EQ(manager.GetLiveAllocationCount(MakeMemLabel(id)), 0) << id;
}

// Blocks made on several threads and freed on others: the slots of attached threads and the slot
// the others share add up.
TEST_P(LiveCountTest, ThreadsCountIntoOneTotal)
{
    constexpr int kThreads = 8;
    constexpr int kBlocks = 200;
    constexpr int kTemps = 5;
    const int64_t base = manager.GetLiveAllocationCount(kMemDefault);
    const int64_t baseTemp = manager.GetLiveAllocationCount(kMemTempAlloc);
    std::vector<std::vector<void*>> blocks(kThreads);
    std::vector<int64_t> seen(kThreads, 0);
    std::vector<int64_t> seenTemp(kThreads, 0);
    // Two barriers frame the readings: the first holds them back until all blocks exist, the
    // second holds the frees back until every thread has read. Without either, a thread could see
    // a total still in motion.
    std::barrier allocated(kThreads);
    std::barrier counted(kThreads);
    auto work = [&](int thread)
    {
        // Threads 0, 2, 4 and 6 attach and count in slots of their own; the others stay unattached
        // and share one.
        const bool attached = thread % 2 == 0;
        if (attached)
            manager.AttachThread(0x10000);
        for (int i = 0; i < kBlocks; ++i)
            blocks[thread].push_back(Allocate(16 + i, kMemDefault));
        // Temporary blocks stay with their thread (in its stack, when it has one).
        void* temps[kTemps];
        for (void*& temp : temps)
            temp = Allocate(100, kMemTempAlloc);
        allocated.arrive_and_wait();
        // Each thread reads the total over all threads and not its own share. The results are kept
        // for the main thread to compare after the join.
        seen[thread] = manager.GetLiveAllocationCount(kMemDefault);
        seenTemp[thread] = manager.GetLiveAllocationCount(kMemTempAlloc);
        counted.arrive_and_wait();
        // The neighbour of an attached thread is an unattached one, so blocks are counted up in
        // one slot and down in another. Just the sum is meaningful.
        for (void* block : blocks[(thread + 1) % kThreads])
            manager.Free(block, kMemDefault);
        // Runs from 4 down to 0, so the newest temporary block is freed first.
        for (int i = kTemps; i-- > 0;)
            manager.Free(temps[i], kMemTempAlloc);
        // What a thread counted has to stay in the total after it detaches, or the final
        // comparison would be off.
        if (attached)
            manager.DetachThread();
    };
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread)
        threads.emplace_back(work, thread);
    for (std::thread& thread : threads)
        thread.join();
    for (int thread = 0; thread < kThreads; ++thread)
    {
        // Eight threads with 200 blocks each put the default label 1600 above its baseline. The
        // temporary label is 40 above, from eight times five.
        EXPECT_EQ(seen[thread], base + kThreads * kBlocks) << thread;
        EXPECT_EQ(seenTemp[thread], baseTemp + kThreads * kTemps) << thread;
    }
    EXPECT_EQ(manager.GetLiveAllocationCount(kMemDefault), base);
    EXPECT_EQ(manager.GetLiveAllocationCount(kMemTempAlloc), baseTemp);
}

// Runs each LiveCountTest once for each mode, so the counts have to come out the same with and
// without label allocators.
INSTANTIATE_TEST_SUITE_P(HeapModes, LiveCountTest,
                         ::testing::Values(MemoryManager::HeapMode::kLabelMap,
                                           MemoryManager::HeapMode::kPlainMalloc),
                         [](const ::testing::TestParamInfo<MemoryManager::HeapMode>& info) {
                             // gtest appends these to the test names, so they must be unique and
                             // hold no spaces or punctuation.
                             return info.param == MemoryManager::HeapMode::kLabelMap ? "LabelMap"
                                                                                     : "PlainMalloc";
                         });

// The process-wide manager counts the temporary label's inlined paths too.
TEST(ProcessLiveCounts, EntryPointsCountEveryLabel)
{
    MemoryManager& manager = GetMemoryManager();
    // Other code in the process allocates from this manager as well, so just the differences from
    // these readings are checked.
    const int64_t temp = manager.GetLiveAllocationCount(kMemTempAlloc);
    const int64_t utility = manager.GetLiveAllocationCount(kMemUtility);
    void* first = MALLOC_WITH_LABEL(kMemTempAlloc, 32);
    void* second = MALLOC_WITH_LABEL(kMemTempAlloc, 64);
    void* other = MALLOC_WITH_LABEL(kMemUtility, 64);
    ASSERT_TRUE(first && second && other);
    EXPECT_EQ(manager.GetLiveAllocationCount(kMemTempAlloc), temp + 2);
    EXPECT_EQ(manager.GetLiveAllocationCount(kMemUtility), utility + 1);
    // Growing the block from 64 to 9000 bytes must leave the label's count as it is.
    other = REALLOC_ALIGNED(kMemUtility, other, 9000, 16);
    EXPECT_EQ(manager.GetLiveAllocationCount(kMemUtility), utility + 1);
    FREE_WITH_LABEL(kMemTempAlloc, first); // not the top: the full path
    // The order is deliberate: first lies below second on the stack, so the earlier free is not
    // that of the top block and this one is.
    FREE_WITH_LABEL(kMemTempAlloc, second);
    FREE_WITH_LABEL(kMemUtility, other);
    EXPECT_EQ(manager.GetLiveAllocationCount(kMemTempAlloc), temp);
    EXPECT_EQ(manager.GetLiveAllocationCount(kMemUtility), utility);
}

// Attached threads allocate through the entry points and free half of their blocks on the neighbour
// thread: every block keeps its bytes, and the label's live count (kept per thread) returns to where
// it was.
TEST(ProcessLiveCounts, CrossThreadFreesThroughTheEntryPointsKeepTheCount)
{
    constexpr int kThreads = 4;
    constexpr int kBlocks = 200;
    MemoryManager& manager = GetMemoryManager();
    const int64_t before = manager.GetLiveAllocationCount(kMemUtility);
    using Block = SeededBlock;
    std::vector<std::vector<Block>> handOver(kThreads);
    // Used twice by each thread, first when the lists are ready and again when the frees are done.
    std::barrier sync(kThreads);
    std::vector<int> failures(kThreads, 0);
    auto work = [&](int thread)
    {
        MemoryManagerAttachThread(0x10000);
        std::mt19937 random(static_cast<uint32_t>(thread) + 11);
        std::vector<Block> mine;
        for (int i = 0; i < kBlocks; ++i)
        {
            // Mostly size classes, some system-heap blocks.
            const size_t size = i % 16 == 0 ? 40000 + random() % 1000 : 1 + random() % 300;
            Block block{MALLOC_WITH_LABEL(kMemUtility, size), size, static_cast<uint32_t>(random())};
            if (block.pointer == nullptr)
            {
                ++failures[thread];
                continue;
            }
            Fill(block.pointer, block.size, block.seed);
            mine.push_back(block);
        }
        // The upper half is copied out before the list is cut to its lower half, so each block has
        // exactly one thread to free it.
        handOver[thread].assign(mine.begin() + mine.size() / 2, mine.end());
        mine.resize(mine.size() / 2);
        sync.arrive_and_wait();
        // The thread's own half first and then the neighbour's, so both local and cross-thread
        // frees go through the macro.
        for (const std::vector<Block>* list : {&mine, &handOver[(thread + 1) % kThreads]})
        {
            for (const Block& block : *list)
            {
                if (!Holds(block.pointer, block.size, block.seed))
                    ++failures[thread];
                FREE_WITH_LABEL(kMemUtility, block.pointer);
            }
        }
        // No thread detaches before the others have finished, so each cross-thread free happens
        // while the thread that made the block is still attached.
        sync.arrive_and_wait();
        MemoryManagerDetachThread();
    };
    RunOnThreads(kThreads, work);
    ExpectNoFailures(failures);
    EXPECT_EQ(manager.GetLiveAllocationCount(kMemUtility), before);
}

// The entry points' own fast paths on the process-wide manager (the label macros and global delete)
// refuse what is not a live block of the label's heap just as the manager does: an interior pointer,
// a stack pointer, a system-heap pointer and a second free are each logged once and change neither
// the block nor the label's live count; the real free is silent.
TEST(ProcessEntryPoints, RefuseInteriorForeignAndDoubleFrees)
{
    MemoryManager& manager = GetMemoryManager();
    // With plain malloc behind the labels, the pointer from malloc used below would belong to the
    // same heap, so its refusal could not be expected.
    if (manager.IsPlainMalloc())
        GTEST_SKIP() << "every label is served by the system heap in this run";
    struct Case
    {
        const char* name;
        MemLabelId label;
        // Plain function pointers, which the lambdas without captures convert to. They are needed
        // because a macro has no address and the operators take different forms.
        void* (*allocate)(size_t);
        void (*release)(void*);
    };
    const Case cases[] = {
        {"Default", kMemDefault, [](size_t size) { return MALLOC_WITH_LABEL(kMemDefault, size); },
         [](void* pointer) { FREE_WITH_LABEL(kMemDefault, pointer); }},
        {"Utility", kMemUtility, [](size_t size) { return MALLOC_WITH_LABEL(kMemUtility, size); },
         [](void* pointer) { FREE_WITH_LABEL(kMemUtility, pointer); }},
        {"NewDelete", kMemNewDelete, [](size_t size) { return ::operator new(size); },
         [](void* pointer) { ::operator delete(pointer); }},
    };
    alignas(16) unsigned char local[64] = {};
    // A genuine heap block, but one the manager did not hand out, so its free has to be refused
    // too.
    void* system = malloc(64);
    ASSERT_NE(system, nullptr);
    for (const Case& c : cases)
    {
        for (const size_t size : {size_t(48), size_t(4000)})
        {
            SCOPED_TRACE(testing::Message() << c.name << ", " << size << " bytes");
            unsigned char* block = static_cast<unsigned char*>(c.allocate(size));
            ASSERT_NE(block, nullptr);
            Fill(block, size, 3);
            // Includes the block just made, so the refused frees must keep this value and the real
            // one must leave it one lower.
            const int64_t live = manager.GetLiveAllocationCount(c.label);
            // The capture's own records are new/delete blocks, so counts are read once it is gone.
            const auto refusedOnce = [&](void* pointer)
            {
                {
                    LogCapture capture;
                    c.release(pointer);
                    EXPECT_EQ(capture.Count("Freeing unknown memory pointer"), 1u) << pointer;
                    // The unknown-pointer message must be the sole entry, so the fast path and the
                    // full path do not both report.
                    EXPECT_EQ(capture.entries().size(), 1u);
                }
                EXPECT_EQ(manager.GetLiveAllocationCount(c.label), live);
            };
            refusedOnce(block + 16);
            refusedOnce(local);
            refusedOnce(system);
            // An interior pointer behind a copy of the block's own header is still not a block start.
            unsigned char forged[48];
            memcpy(block + 16, block - 16, 16);
            memcpy(forged, block + 16, sizeof(forged));
            refusedOnce(block + 32);
            EXPECT_EQ(memcmp(forged, block + 16, sizeof(forged)), 0);
            // Restores the bytes that the copied header overwrote, because the whole block is
            // compared further down.
            Fill(block, size, 3);
            {
                LogCapture capture;
                EXPECT_EQ(REALLOC_ALIGNED(c.label, local, 100, 16), nullptr);
                EXPECT_EQ(capture.Count("Reallocating unknown memory pointer"), 1u);
            }
            EXPECT_TRUE(Holds(block, size, 3));
            {
                LogCapture capture;
                // Freed outside refusedOnce because this one must be silent; the count is again
                // read after the capture has gone.
                c.release(block);
                EXPECT_TRUE(capture.entries().empty());
            }
            EXPECT_EQ(manager.GetLiveAllocationCount(c.label), live - 1);
            {
                LogCapture capture;
                c.release(block);
                EXPECT_EQ(capture.Count("Freeing unknown memory pointer"), 1u) << "a double free";
            }
            // Still one lower and not two: the refused second free is not counted.
            EXPECT_EQ(manager.GetLiveAllocationCount(c.label), live - 1);
        }
    }
    // The refused frees must have left this block alone, so it is still valid here and goes back
    // to the heap it came from.
    free(system);
}
