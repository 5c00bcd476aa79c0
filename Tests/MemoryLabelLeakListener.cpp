#include "Tests/MemoryLabelLeakListener.h"

#include <gtest/gtest-spi.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Labels the running test left out of its check; main thread only, reset when a test starts.
MemoryLabelSet s_ExemptFromThisTest;
MemoryLabelSettleFunction s_Settle = nullptr;

void SettleBeforeSnapshot()
{
    if (s_Settle != nullptr)
        s_Settle();
    ReleaseRuntimeStatics();
}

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

void SetMemoryLabelSettleFunction(MemoryLabelSettleFunction settle)
{
    s_Settle = settle;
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
    m_Before = TakeMemoryLabelSnapshot();
}

void MemoryLabelLeakListener::OnTestEnd(const ::testing::TestInfo& test)
{
    SettleBeforeSnapshot();
    const MemoryLabelSnapshot after = TakeMemoryLabelSnapshot();
    ExpectMemoryLabelsUnchanged(m_Before, after, IgnoredAtEndOf(test));
}
