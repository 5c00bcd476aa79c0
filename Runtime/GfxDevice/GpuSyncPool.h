#pragma once
// GPU sync records: small records the renderers wrap around a device command so that code on the
// CPU can learn when the GPU has finished it, recycled through one process-wide pool.
//
// A record is taken with AcquireGpuSyncRecord, handed to the device's BeginGpuSyncRecordUse and
// EndGpuSyncRecordUse around the command (the device stores what it needs in the handle), and given
// back with ReleaseGpuSyncRecord. Each frame PollGpuSyncRecords asks the device about every pending
// record; a finished one has its completion count raised (from 1 to 2) and leaves the pending
// stacks. A record carries two references from its acquisition: the caller's and the pending
// stacks'. Whichever of the release and the completion comes last has the device release the
// handle and returns the record to the free stack.
//
// The pool exists while a device that reports GraphicsCaps::hasGpuSyncRecords does: the device's
// creation makes it with 32 free records, its destruction frees it. Records still held by a caller
// then outlive the pool and are freed by their last release.
//
// Threads: any thread may acquire, poll and release at the same time. The stacks are lock-free and
// the counts atomic; records stay allocated while the pool lives, because a thread that lost a race
// on a stack may still read a record that was popped. The device hooks are asked of the real device
// on the thread that owns it and of the current device elsewhere: with a render thread that is the
// device client, which answers "not finished" off the render thread (the render thread's own poll
// at each frame end decides) and hands a handle's release to the render thread.

#include <atomic>
#include <cstdint>

#include "Runtime/Threads/AtomicNode.h"

struct GpuSyncRecord
{
    AtomicNode node; // the stacks' link (first, so a node is its record)
    // What the device stored when the record was used; null while unused.
    std::atomic<void*> handle{nullptr};
    std::atomic<int32_t> refCount{0};
    // 1 while the command may still run on the GPU, 2 once the device reported it finished.
    std::atomic<uint32_t> completionCount{1};

    bool IsComplete() const { return completionCount.load(std::memory_order_acquire) > 1; }
};

inline constexpr int kGpuSyncPoolInitialRecords = 32;

// Makes the pool (nothing when it exists already; an error logged when it cannot be allocated).
void CreateGpuSyncPool();
// Frees the free records and drops the pending stacks' references; nothing without a pool.
void DestroyGpuSyncPool();
bool HasGpuSyncPool();

// A record with the caller's reference, pending; null without a pool.
GpuSyncRecord* AcquireGpuSyncRecord();
// Completes the current pending stack's finished records, moves the others to the second stack
// and makes that one current. Nothing without a pool.
void PollGpuSyncRecords();
// Drops the caller's reference. Nothing for null.
void ReleaseGpuSyncRecord(GpuSyncRecord* record);

// The records the pool has made and those waiting on its free stack.
int GetGpuSyncRecordCount();
int GetFreeGpuSyncRecordCount();
// Which of the two pending stacks is current (0 or 1; 0 without a pool).
int GetCurrentGpuSyncPendingStack();
