#pragma once
// Batch object deletion: deleting many objects at once is split in two. The part that touches shared
// engine state (events, the instance-ID map and per-type sets, MainThreadCleanup, the managed wrapper)
// runs on the producing thread under the object-table lock; the destructor and the free run later on
// the "BatchDeleteObjects" thread. Objects travel in batches of at most kBatchDeleteMaxObjects pointers
// through a single-producer, single-consumer stream of kBatchDeleteStreamBytes.
//
// Producers: BatchDeleteObjects (by instance ID) and the hierarchy destruction, which fills a batch
// itself (BeginBatchDelete, store pointers, set length, CommitBatchDelete). The stream has one producer
// side, so every producer runs on the main thread; BeginBatchDelete asserts it and refuses elsewhere
// (nothing is detached or lost: the objects stay live). One batch is open at a time.
//
// Destructors run on the deletion thread at any time after the commit. A class whose destructor needs
// the main thread (or reaches engine tables) does that work in MainThreadCleanup, which runs at the
// commit on the producer, and leaves the destructor only its own memory to release.
//
// While the thread is stopped (before engine start-up, after shutdown, in tests) a committed batch is
// deleted on the calling thread, so no object is ever left undeleted.

#include <cstddef>
#include <cstdint>

class Object;

// At most this many objects per batch.
inline constexpr int32_t kBatchDeleteMaxObjects = 256;
// The stream's ring: 512 KiB.
inline constexpr size_t kBatchDeleteStreamBytes = 0x80000;

// A batch between BeginBatchDelete and CommitBatchDelete. slots points at capacity object pointers
// the producer fills from index 0; length is how many it filled (null entries are skipped).
struct BatchDelete
{
    int32_t capacity = 0;
    int32_t length = 0;
    Object** slots = nullptr;
    // The thread was stopped: slots are a temporary block and the commit deletes on the calling thread.
    bool deleteOnCommit = false;
};

// Starts the deletion thread (priority below normal). False (logged) when it cannot be created or is
// already running.
bool StartBatchDeleteThread();
// Sends the stop message after every batch committed so far and waits for the thread to delete them
// and end. Nothing happens while stopped.
void StopBatchDeleteThread();
bool IsBatchDeleteThreadRunning();
// Whether a batch is open (between BeginBatchDelete and the end of its CommitBatchDelete, whose
// clean-ups may run engine code that destroys further objects). Main thread.
bool IsBatchDeleteOpen();

// Main thread. Opens a batch for min(count, 256) objects (count 0: none, returns false). May wait for
// the deletion thread to free stream space. False (logged) off the main thread or while another batch
// is open; batch is then empty.
bool BeginBatchDelete(BatchDelete& batch, size_t count);
// Detaches the first `length` objects under the object-table lock, nulls the rest and hands the batch
// to the deletion thread. Each object may appear once, and must be unreachable from engine structures
// afterwards. A producer that fills batches itself calls CleanObjectTables when its last batch is
// committed. An empty or already committed handle does nothing.
void CommitBatchDelete(BatchDelete& batch);
// Main thread. Deletes the objects of the given IDs in batches of up to 256; IDs not in the instance-ID
// map (and repeats) are skipped. Cleans the object tables afterwards (CleanObjectTables). Returns the number of
// objects handed over; 0 (logged, nothing deleted) off the main thread.
size_t BatchDeleteObjects(const int32_t* instanceIDs, size_t count);

// Diagnostics: called on the thread that deletes a batch, after the batch, with the batch's slot count
// and the number of objects it deleted. Set while no batch is in flight; null clears it.
using BatchDeleteObserver = void (*)(void* userData, int32_t slotCount, int32_t deletedCount);
void SetBatchDeleteObserver(BatchDeleteObserver observer, void* userData);
