#include "Tests/MemoryLabelLeakListener.h"

#include <gtest/gtest-spi.h>

#include <cstring>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Labels the running test left out of its check; main thread only, reset when a test starts.
MemoryLabelSet s_ExemptFromThisTest;
MemoryLabelSettleFunction s_Settle = nullptr;

MemoryLabelSet IgnoredAtEndOf(const ::testing::TestInfo& test)
{
    MemoryLabelSet ignored = s_ExemptFromThisTest;
    // Memory kept until the process ends, by the label's contract.
    ignored.Add(kMemPermanent);
    const ::testing::TestResult& result = *test.result();
    if (result.total_part_count() > 0 || result.test_property_count() > 0)
        ignored.Add(kMemNewDelete);
    return ignored;
}

// The listener's frames lie where the test's dead frames were, and the managed collector scans the
// stack conservatively: storage of a listener frame that is still uninitialised during the settle
// (a snapshot about to be taken) holds stale copies of the test's pointers, and the objects they name
// outlive the test. So the settle is a call of its own, from frames that hold saved registers only,
// and the snapshots are taken in frames made after it returns.
[[gnu::noinline]] void SettleBeforeSnapshot()
{
    if (s_Settle != nullptr)
        s_Settle();
    ReleaseRuntimeStatics();
}

// Clears a stretch of the stack below its caller and returns: the frames the settle makes next (the
// collector's among them) then lie over cleared words, not over what the test's dead frames left in
// storage those frames never write (a test's frames, sanitizer guard areas included, rarely go
// deeper than the stretch).
[[gnu::noinline]] void ClearTheStretchBelow()
{
    unsigned char stretch[64 * 1024];
    std::memset(stretch, 0, sizeof stretch);
    asm volatile("" : : "r"(stretch) : "memory"); // the clearing is kept
}

[[gnu::noinline]] void TakeSnapshotAfterSettling(MemoryLabelSnapshot& snapshot)
{
    snapshot = TakeMemoryLabelSnapshot();
}

[[gnu::noinline]] void CompareWithStart(const MemoryLabelSnapshot& before, const ::testing::TestInfo& test)
{
    const MemoryLabelSnapshot after = TakeMemoryLabelSnapshot();
    ExpectMemoryLabelsUnchanged(before, after, IgnoredAtEndOf(test));
}
} // namespace

void MemoryLabelSet::Add(MemLabelId label)
{
    if (label.identifier >= 0 && label.identifier < kMemLabelCount)
        contains[static_cast<size_t>(label.identifier)] = true;
}

bool MemoryLabelSet::Contains(MemLabelId label) const
{
    return label.identifier >= 0 && label.identifier < kMemLabelCount &&
           contains[static_cast<size_t>(label.identifier)];
}

MemoryLabelSnapshot TakeMemoryLabelSnapshot()
{
    MemoryLabelSnapshot snapshot;
    const MemoryManager& manager = GetMemoryManager();
    for (int32_t id = 0; id < kMemLabelCount; ++id)
        snapshot.live[static_cast<size_t>(id)] = manager.GetLiveAllocationCount(MakeMemLabel(id));
    return snapshot;
}

size_t ExpectMemoryLabelsUnchanged(const MemoryLabelSnapshot& before, const MemoryLabelSnapshot& after,
                                   const MemoryLabelSet& ignored)
{
    size_t reported = 0;
    for (int32_t id = 0; id < kMemLabelCount; ++id)
    {
        const MemLabelId label = MakeMemLabel(id);
        const size_t index = static_cast<size_t>(id);
        if (ignored.Contains(label) || before.live[index] == after.live[index])
            continue;
        ADD_FAILURE() << "Memory label " << GetMemLabelName(label) << " (" << id << ") held "
                      << before.live[index] << " live allocations when the test started and "
                      << after.live[index] << " when it ended";
        ++reported;
    }
    return reported;
}

void ExemptMemoryLabelFromThisTest(MemLabelId label)
{
    s_ExemptFromThisTest.Add(label);
}

MemoryLabelSettleFunction SetMemoryLabelSettleFunction(MemoryLabelSettleFunction settle)
{
    const MemoryLabelSettleFunction previous = s_Settle;
    s_Settle = settle;
    return previous;
}

// The framework makes the main thread's trace stack and failure-reporter slot on first use and
// keeps them; made here, they are in every test's baseline.
void MemoryLabelLeakListener::OnTestProgramStart(const ::testing::UnitTest&)
{
    ::testing::ScopedTrace trace(__FILE__, __LINE__, "");
    ::testing::TestPartResultArray results;
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
}

void MemoryLabelLeakListener::OnTestStart(const ::testing::TestInfo&)
{
    s_ExemptFromThisTest = MemoryLabelSet();
    SettleBeforeSnapshot();
    TakeSnapshotAfterSettling(m_Before);
}

void MemoryLabelLeakListener::OnTestEnd(const ::testing::TestInfo& test)
{
    ClearTheStretchBelow();
    SettleBeforeSnapshot();
    CompareWithStart(m_Before, test);
}
