#pragma once
// MemoryLabelLeakListener: test support that fails every test after which a memory label holds a
// different number of live blocks than when the test started. The test main installs it for every
// test program. It reads the process-wide memory manager's live counts (kept in every heap mode,
// plain malloc included), takes a snapshot of every built-in label when a test starts (before the
// fixture is made) and compares when it ends (after the fixture is gone), adding one failure to the
// test for each label that changed, with the label's name and both counts.
//
// State that legitimately outlives the test that first made it is handled this way:
// - Runtime statics (lazily created singletons and the like) are released by the engine's shutdown
//   walk, ReleaseRuntimeStatics, right before each snapshot; they are made again on their next use.
//   So a static a test creates is not reported, and one whose release leaves memory behind is.
// - Label Permanent is never compared: by its contract it holds memory kept until the process ends
//   (state built once and never destroyed allocates under it).
// - The test framework's own per-thread state of the main thread is made before the first test.
// - NewDelete is not compared for a test that recorded results or properties (a failure, a skip, a
//   property): the framework keeps those records in the heap after the test.
// - A test may leave a label out of its own check with ExemptMemoryLabelFromThisTest, giving the
//   reason at the call.
//
// - Work a program must finish before its counts mean anything (the engine's programs collect the
//   managed garbage a test left, and run its finalisers) is installed with
//   SetMemoryLabelSettleFunction and runs before each snapshot, as a call of its own. The listener's
//   frames lie where the test's dead frames were, so those on the way to the settle hold saved
//   registers only (no storage left uninitialised, such as a snapshot still to be taken, which would
//   keep stale copies of the test's pointers for a conservative stack scan); the settle function
//   clears the stack below itself.
//
// Threads: the listener runs on the main thread. A test must have joined the threads it started
// before it ends; blocks a thread frees after that would be reported.

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryLabels.h"

// Live block counts of every built-in label at one moment.
struct MemoryLabelSnapshot
{
    std::array<int64_t, kMemLabelCount> live{};
};

// A set of built-in labels.
struct MemoryLabelSet
{
    std::array<bool, kMemLabelCount> contains{};

    void Add(MemLabelId label);
    bool Contains(MemLabelId label) const;
};

MemoryLabelSnapshot TakeMemoryLabelSnapshot();

// Adds one non-fatal test failure for every label outside ignored whose count differs between the
// snapshots, naming the label and both counts. Returns the number of labels reported.
size_t ExpectMemoryLabelsUnchanged(const MemoryLabelSnapshot& before, const MemoryLabelSnapshot& after,
                                   const MemoryLabelSet& ignored);

// Leaves the label out of the running test's check (until the test ends). Call it from the test
// body or its fixture, on the main thread, with the reason at the call.
void ExemptMemoryLabelFromThisTest(MemLabelId label);

// Runs before each snapshot, start and end, ahead of the runtime statics' release; null for none.
// Returns the function installed before.
using MemoryLabelSettleFunction = void (*)();
MemoryLabelSettleFunction SetMemoryLabelSettleFunction(MemoryLabelSettleFunction settle);

class MemoryLabelLeakListener : public ::testing::EmptyTestEventListener
{
public:
    void OnTestProgramStart(const ::testing::UnitTest& unitTest) override;
    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;

private:
    MemoryLabelSnapshot m_Before;
};
